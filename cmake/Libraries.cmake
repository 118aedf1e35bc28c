# The core as it ships, made from the same objects, coreObjects:
# libquolvert.so.MAJOR, which exports the C API alone, and libquolvert.a, a
# plain archive whose only global names are the C API's and those inside
# namespace quolvert, which no C caller's name can clash with. The
# one-instruction interface is libquolvert-dasm8039.a, on top of the static
# library. tests/symbols/check.sh holds each to its list.

# Hidden visibility keeps quolvert::detail in; the version script keeps in
# as well what the standard headers instantiate with default visibility
# (std::span and std::min out of line in a debug build, for one).
list(JOIN QUOLVERT_EXPORTS ";\n    " exports)
set(versionScript ${CMAKE_CURRENT_BINARY_DIR}/quolvert.map)
file(CONFIGURE OUTPUT ${versionScript}
  CONTENT "{\n  global:\n    ${exports};\n  local: *;\n};\n")

# The same names a line each, for packaging/check-packages.
list(JOIN QUOLVERT_EXPORTS "\n" exportLines)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quolvert.exports
  CONTENT "${exportLines}\n")

add_library(quolvert_shared SHARED ${coreObjects})
target_include_directories(quolvert_shared INTERFACE ${coreIncludes})
target_link_options(quolvert_shared PRIVATE
  -Wl,--version-script=${versionScript} -Wl,--as-needed)
set_target_properties(quolvert_shared PROPERTIES
  OUTPUT_NAME quolvert EXPORT_NAME quolvert LINKER_LANGUAGE CXX
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${versionScript})
add_library(quolvert::quolvert ALIAS quolvert_shared)

add_library(quolvert_static STATIC ${coreObjects})
target_include_directories(quolvert_static INTERFACE ${coreIncludes})
set_target_properties(quolvert_static PROPERTIES
  OUTPUT_NAME quolvert EXPORT_NAME quolvert_static LINKER_LANGUAGE CXX)
add_library(quolvert::quolvert_static ALIAS quolvert_static)

# The one-instruction interface keeps module state under names of its own
# (codebuf, codelen), so it is a library apart: a program that takes only
# the C API never meets those names.
add_library(quolvert_dasm8039 STATIC ${dasm8039Objects})
target_include_directories(quolvert_dasm8039 INTERFACE ${coreIncludes})
target_link_libraries(quolvert_dasm8039 INTERFACE quolvert_static)
set_target_properties(quolvert_dasm8039 PROPERTIES
  OUTPUT_NAME quolvert-dasm8039 EXPORT_NAME dasm8039 LINKER_LANGUAGE CXX)
add_library(quolvert::dasm8039 ALIAS quolvert_dasm8039)
