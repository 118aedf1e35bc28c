# `cpack -G TGZ` and `cpack -G DEB` in a build tree package what
# cmake/Install.cmake installs; the Debian package installs under /usr.

# A project that adds this tree as a subdirectory packages itself.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_VENDOR "the quolvert authors")
set(CPACK_PACKAGE_CONTACT "the quolvert authors <quolvert@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "disassembler for the Intel 8039 (MCS-48) microcontroller")
# Broken into lines as a Debian control file wants them.
set(CPACK_PACKAGE_DESCRIPTION [[
quolvert prints a stretch of a ROM image, or of any other file of raw 8039
program code, as assembler text, one instruction per line.
The package also holds the disassembler core as a static C++ library, with
a CMake package, for embedding in emulators and debuggers.]])
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
