# `cpack -G TGZ` and `cpack -G DEB` in a build tree package what
# cmake/Install.cmake installs. The tarball holds all of it, the web page
# too; Debian gets three packages, quolvert (component "program"),
# libquolvertN ("runtime") and libquolvert-dev ("dev"), under /usr, each
# with the copyright file and changelog that Debian wants, and the web
# page's and the Python package's where the build makes them.

# A project that adds this tree as a subdirectory packages itself, even
# when it installs the core.
if(NOT PROJECT_IS_TOP_LEVEL OR NOT QUOLVERT_INSTALL)
  return()
endif()

set(CPACK_PACKAGE_VENDOR "the quolvert authors")
set(CPACK_PACKAGE_CONTACT "the quolvert authors <quolvert@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# LICENSE goes into the tarball only; the Debian copyright files hold it.
set(CPACK_COMPONENTS_ALL program runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE quolvert)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quolvert)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
# The first line is the synopsis; the others are broken as a Debian control
# file wants them.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION [[
disassembler for the Intel 8039 (MCS-48) microcontroller
quolvert prints a stretch of a ROM image, or of any other file of raw 8039
program code, as assembler text, one instruction per line, for reading or
for other tools to process.]])

# Named for the SONAME, as Debian names shared libraries, so that a new
# major version installs beside this one. Its shlibs file tells
# dpkg-shlibdeps which package a program linked with it needs, and its
# ldconfig trigger updates the loader's cache.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquolvert${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Any 3.x from this one on will do for a program linked with this one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Its symbols file, from the names the library exports, each as old as this
# version, so that it follows the API by itself; dpkg-shlibdeps takes it
# before the shlibs file.
set(symbols ${QUOLVERT_EXPORTS})
list(SORT symbols)
list(TRANSFORM symbols REPLACE "^(.+)$" " \\1@Base ${PROJECT_VERSION}")
list(JOIN symbols "\n" symbols)
file(CONFIGURE OUTPUT debian/symbols CONTENT
  "libquolvert.so.${PROJECT_VERSION_MAJOR} ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} #MINVER#
* Build-Depends-Package: libquolvert-dev
${symbols}
")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/triggers
  ${CMAKE_CURRENT_BINARY_DIR}/debian/symbols)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianTriggers.cmake)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION [[
Intel 8039 (MCS-48) disassembler core, shared library
The disassembler core of quolvert, for emulators, debuggers, ROM tools and
scripts in any language that can call C: it turns 8039 program code into
assembler text, one instruction or a whole stretch per call, with no state
and safe from any number of threads. This package holds the shared library.]])

# The static library needs nothing at run time; the headers and the .so
# link are for this very version of the shared library.
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquolvert-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION [[
Intel 8039 (MCS-48) disassembler core, development files
The disassembler core of quolvert, for embedding in emulators and debuggers:
it turns 8039 program code into assembler text. This package holds the C
API's header <quolvert/quolvert.h>, the static library, the link to the
shared one, the one-instruction interface <quolvert/dasm8039.h> and its
static library, a CMake package for find_package(quolvert) and the
pkg-config files quolvert, quolvert-static and quolvert-dasm8039.]])

# The web page, where the build makes it (QUOLVERT_WEB): quolvert-web
# ("web"), for every architecture, as its files are the same on all; and in
# the tarball.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/TarballComponents.cmake)
set(CPACK_QUOLVERT_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_QUOLVERT_WEB ${QUOLVERT_WEB})
if(QUOLVERT_WEB)
  list(APPEND CPACK_COMPONENTS_ALL web)
  set(CPACK_DEBIAN_WEB_PACKAGE_NAME quolvert-web)
  set(CPACK_DEBIAN_WEB_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_WEB_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_WEB_DESCRIPTION [[
Intel 8039 (MCS-48) disassembler as a web page
The disassembler core of quolvert compiled to WebAssembly, in a page that
lists a ROM image picked or dropped on it exactly as the quolvert program
does, reading the file in the browser and sending it nowhere. The single
file /usr/share/quolvert-web/quolvert.html works opened straight from the
disk; the folder around it is the same page to serve with any web server.]])
endif()

# python3-quolvert (component "python", with QUOLVERT_PYTHON): the Python
# package, which loads the shared library through ctypes and so needs its
# package and python3, and no architecture of its own.
if(QUOLVERT_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quolvert)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (>= ${PROJECT_VERSION}), python3")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION [[
Intel 8039 (MCS-48) disassembler, Python 3 package
The Python package quolvert, over the shared library of the quolvert
disassembler core: the listing of 8039 program code as text, exactly as the
quolvert program prints it, the instructions as records (address, bytes,
cycles, mnemonic, operands, flow of control, target), and the code-flow
analysis with its labels, cross-references and annotated listing, for
scripts and notebooks. python3 -m quolvert lists a file from the shell.]])
endif()

include(cmake/DebianFiles.cmake)
include(CPack)
