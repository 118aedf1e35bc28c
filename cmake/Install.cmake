# What `cmake --install` puts under the prefix: the program and its documents
# (component "program"), the shared library ("runtime"), and for building
# against the core its headers, the static libraries and the .so link, a CMake
# package and three pkg-config files ("dev"). Other projects find the core with
# find_package(quolvert) and link quolvert::quolvert (shared) or
# quolvert::quolvert_static, or with pkg-config as quolvert (shared) or
# quolvert-static; the one-instruction interface as quolvert::dasm8039 or
# quolvert-dasm8039. doc/ installs the man page.
include(CMakePackageConfigHelpers)

# A project that adds this tree as a subdirectory installs it only when it
# asks to.
option(QUOLVERT_INSTALL "Install the core (and, at top level, the program)"
  ${PROJECT_IS_TOP_LEVEL})
if(NOT QUOLVERT_INSTALL)
  return()
endif()

if(TARGET quolvert)
  install(TARGETS quolvert COMPONENT program)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
  # What the README links to, beside it, so that its links hold where it is
  # installed: the examples as Debian ships a package's, and the manual
  # pages, design.md and the picture of doc/.
  install(FILES examples/README.md examples/blinker.bin examples/blinker.lst
      examples/blinker.asm examples/blinker.ctl examples/disassemble.py
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT program)
  install(FILES doc/install.md doc/library.md doc/python.md doc/analysis.md
      doc/web.md doc/design.md doc/web-page.png
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc COMPONENT program)
  # Debian's packages carry the licence as their copyright file instead.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
endif()

# The .so link goes with the headers, as Debian splits them.
install(TARGETS quolvert_shared EXPORT quolvertTargets
  LIBRARY COMPONENT runtime NAMELINK_COMPONENT dev)
install(TARGETS quolvert_static quolvert_dasm8039 EXPORT quolvertTargets
  COMPONENT dev)
# Only the public headers: the instruction list and the tables are internal.
install(FILES disassembler/include/quolvert/quolvert.h
    disassembler/include/quolvert/dasm8039.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quolvert COMPONENT dev)

set(quolvertConfigDir ${CMAKE_INSTALL_LIBDIR}/cmake/quolvert)
install(EXPORT quolvertTargets NAMESPACE quolvert::
  DESTINATION ${quolvertConfigDir} COMPONENT dev)
configure_package_config_file(cmake/quolvertConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfig.cmake
  INSTALL_DESTINATION ${quolvertConfigDir})
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfigVersion.cmake
  DESTINATION ${quolvertConfigDir} COMPONENT dev)

# The pkg-config file finds the prefix from where it lies, so it holds for
# the prefix given at install time and for a tarball unpacked anywhere.
# Folders given as absolute paths stay where they are.
set(pkgconfigDir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH toPrefix /prefix/${pkgconfigDir} /prefix)
string(REGEX REPLACE "/$" "" toPrefix ${toPrefix})
set(pcPrefix "\${pcfiledir}/${toPrefix}")
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(pcPrefix ${CMAKE_INSTALL_PREFIX})
endif()
foreach(dir INCLUDEDIR LIBDIR)
  set(pc${dir} ${CMAKE_INSTALL_${dir}})
  if(NOT IS_ABSOLUTE ${pc${dir}})
    set(pc${dir} "\${prefix}/${pc${dir}}")
  endif()
endforeach()
configure_file(cmake/quolvert.pc.in quolvert.pc @ONLY)
configure_file(cmake/quolvert-static.pc.in quolvert-static.pc @ONLY)
configure_file(cmake/quolvert-dasm8039.pc.in quolvert-dasm8039.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quolvert.pc
    ${CMAKE_CURRENT_BINARY_DIR}/quolvert-static.pc
    ${CMAKE_CURRENT_BINARY_DIR}/quolvert-dasm8039.pc
  DESTINATION ${pkgconfigDir} COMPONENT dev)

# Where emscripten is there, the web page ("web"), from its own build with
# emscripten (web/WasmBuild.cmake): the folder to serve, with the single
# file quolvert.html in it, as share/quolvert-web. Only its package and
# `cmake --install BUILD --component web` take it, and the tarball, through
# a component of its own ("tarball-web") that lacks the package's Debian
# files (cmake/TarballComponents.cmake). A project that adds this tree as a
# subdirectory does without it.
if(PROJECT_IS_TOP_LEVEL)
  include(web/WasmBuild.cmake)
  if(QUOLVERT_WEB)
    foreach(component web tarball-web)
      install(DIRECTORY ${quolvertWebSite}/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/quolvert-web
        COMPONENT ${component} EXCLUDE_FROM_ALL
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
  endif()
endif()

# The Python package quolvert (component "python"), beside the library when
# asked for with QUOLVERT_PYTHON: its modules as they are, nothing compiled,
# where the interpreter looks for the packages of the prefix given at
# install time, which cmake/python_dir.py asks it then: for Debian's
# python3, lib/python3/dist-packages under /usr, as its packages have it,
# and lib/python3.X/dist-packages under /usr/local. Under a prefix it does
# not search, such as the tarball's, the folder that pip install --prefix
# takes, for PYTHONPATH to name.
option(QUOLVERT_PYTHON "Install the Python package quolvert" OFF)
if(QUOLVERT_PYTHON)
  # Debian's own where it is there: its packages are the ones made here.
  if(EXISTS /usr/bin/python3)
    set(python /usr/bin/python3)
  else()
    find_program(python NAMES python3 REQUIRED)
  endif()
  set(QUOLVERT_PYTHON_EXECUTABLE ${python} CACHE FILEPATH
    "The python3 whose search path the Python package is installed into")
  set(quolvertPythonDirScript ${CMAKE_CURRENT_SOURCE_DIR}/cmake/python_dir.py)
  install(CODE "execute_process(
      COMMAND \"${QUOLVERT_PYTHON_EXECUTABLE}\" \"${quolvertPythonDirScript}\"
        \"\${CMAKE_INSTALL_PREFIX}\"
      OUTPUT_VARIABLE quolvertPythonDir OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT python)
  install(DIRECTORY python/quolvert DESTINATION "\${quolvertPythonDir}"
    COMPONENT python
    FILES_MATCHING PATTERN "*.py" PATTERN "py.typed"
    PATTERN "__pycache__" EXCLUDE)
endif()
