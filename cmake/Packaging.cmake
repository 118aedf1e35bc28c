# `cpack -G TGZ` and `cpack -G DEB` in a build tree package what
# cmake/Install.cmake installs. The tarball holds all of it; Debian gets two
# packages, quolvert (component "program") and libquolvert-dev ("dev"),
# under /usr, each with the copyright file and changelog that Debian wants.

# A project that adds this tree as a subdirectory packages itself.
if(NOT PROJECT_IS_TOP_LEVEL)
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
set(CPACK_COMPONENTS_ALL program dev)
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

# Static: nothing to depend on at run time, and the consumer's C++ compiler
# brings the standard library that the core links with.
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquolvert-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION [[
Intel 8039 (MCS-48) disassembler core, static C++ library
The disassembler core of quolvert, for embedding in emulators and debuggers:
it turns 8039 program code into assembler text, one instruction per call.
This package holds the static library, its header <quolvert/dasm8039.h>, a
CMake package for find_package(quolvert) and a pkg-config file, quolvert.]])

include(cmake/DebianFiles.cmake)
include(CPack)
