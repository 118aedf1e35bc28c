# What `cmake --install` puts under the prefix: the program, its man page and
# documents, and the core as a library that other projects find with
# find_package(quolvert) and link as quolvert::disassembler.
include(CMakePackageConfigHelpers)

# A bare libdisassembler.a in a shared lib/ would not say whose it is.
set_target_properties(disassembler PROPERTIES OUTPUT_NAME quolvert)
# The same name for projects that add this tree as a subdirectory.
add_library(quolvert::disassembler ALIAS disassembler)

install(TARGETS quolvert)
install(TARGETS disassembler EXPORT quolvertTargets)
# Only the public header: the instruction list and the table are internal.
install(FILES disassembler/include/quolvert/dasm8039.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quolvert)
install(FILES doc/quolvert.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(quolvertConfigDir ${CMAKE_INSTALL_LIBDIR}/cmake/quolvert)
install(EXPORT quolvertTargets NAMESPACE quolvert::
  DESTINATION ${quolvertConfigDir})
configure_package_config_file(cmake/quolvertConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfig.cmake
  INSTALL_DESTINATION ${quolvertConfigDir})
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/quolvertConfigVersion.cmake
  DESTINATION ${quolvertConfigDir})
