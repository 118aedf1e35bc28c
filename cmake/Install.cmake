# What `cmake --install` puts under the prefix: the program and its documents
# (component "program"), and the core as a library that other projects find
# with find_package(quolvert) and link as quolvert::disassembler, or find with
# pkg-config as quolvert (component "dev"). doc/ installs the man page.
include(CMakePackageConfigHelpers)

# A bare libdisassembler.a in a shared lib/ would not say whose it is.
set_target_properties(disassembler PROPERTIES OUTPUT_NAME quolvert)
# The same name for projects that add this tree as a subdirectory.
add_library(quolvert::disassembler ALIAS disassembler)

install(TARGETS quolvert COMPONENT program)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
# Debian's packages carry the licence as their copyright file instead.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

install(TARGETS disassembler EXPORT quolvertTargets COMPONENT dev)
# Only the public header: the instruction list and the table are internal.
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
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quolvert.pc
  DESTINATION ${pkgconfigDir} COMPONENT dev)
