# The web page in a native build, for `cmake --install` and the quolvert-web
# package: this same tree configured again with emscripten's toolchain in
# web-wasm/ of the build folder, and built with the native build, as the
# wasm preset builds it. Its web/ is the site; quolvertWebSite names it.
# Only where QUOLVERT_WEB asks for it, as the release preset does, for the
# packages: the other builds would each compile the core a second time.
# Where emscripten is missing the page is left out, and QUOLVERT_WEB says so.

find_program(QUOLVERT_EMCC emcc DOC "emscripten's compiler, for the web page")
set(emscriptenToolchain "")
if(QUOLVERT_EMCC)
  # Beside emcc's real file, as in Debian's package and in emsdk.
  get_filename_component(emscriptenDir ${QUOLVERT_EMCC} REALPATH)
  get_filename_component(emscriptenDir ${emscriptenDir} DIRECTORY)
  set(emscriptenToolchain ${emscriptenDir}/cmake/Modules/Platform/Emscripten.cmake)
  if(NOT EXISTS ${emscriptenToolchain})
    set(emscriptenToolchain "")
  endif()
endif()
set(QUOLVERT_WEB_TOOLCHAIN ${emscriptenToolchain} CACHE FILEPATH
  "emscripten's CMake toolchain file, for the web page")
option(QUOLVERT_WEB "Build the web page with emscripten too, to install and package"
  OFF)
if(NOT QUOLVERT_WEB)
  return()
endif()
# Without emscripten the release build still builds and packages the rest,
# as a newcomer's first release build must.
if(NOT EXISTS "${QUOLVERT_WEB_TOOLCHAIN}")
  message(STATUS "The web page is left out: no emscripten toolchain "
    "(apt-get install emscripten, or set QUOLVERT_WEB_TOOLCHAIN to its Emscripten.cmake)")
  set(QUOLVERT_WEB OFF CACHE BOOL "Build the web page with emscripten too, to install and package" FORCE)
  return()
endif()

# Debian keeps the JavaScript modules that emscripten's tools need in
# /usr/share/nodejs, where a newer node does not look.
set(nodePath $ENV{NODE_PATH})
if(NOT nodePath AND EXISTS /usr/share/nodejs)
  set(nodePath /usr/share/nodejs)
endif()
set(QUOLVERT_WEB_NODE_PATH "${nodePath}" CACHE STRING
  "NODE_PATH for emscripten's tools while the web page builds")

include(ExternalProject)
set(webBuild ${CMAKE_BINARY_DIR}/web-wasm)
set(quolvertWebSite ${webBuild}/web)
set(withNodePath ${CMAKE_COMMAND} -E env NODE_PATH=${QUOLVERT_WEB_NODE_PATH})
set(webOptions)
if(DEFINED CMAKE_COMPILE_WARNING_AS_ERROR)
  list(APPEND webOptions -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR})
endif()
# Built every time, so that its own build sees what changed in the tree.
ExternalProject_Add(quolvert_web_page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${webBuild}
  CONFIGURE_COMMAND ${withNodePath} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -G ${CMAKE_GENERATOR}
    -DCMAKE_TOOLCHAIN_FILE=${QUOLVERT_WEB_TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_TESTING=OFF
    ${webOptions}
  BUILD_COMMAND ${withNodePath} ${CMAKE_COMMAND} --build <BINARY_DIR>
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${quolvertWebSite}/quolvert.html ${quolvertWebSite}/quolvert.wasm.gz)
