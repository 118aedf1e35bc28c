# The core as it ships: libquolvert.so.MAJOR and libquolvert.a, made from the
# same objects, coreObjects. Both export the C API and the one-instruction
# interface and nothing else; tests/symbols/check.sh holds them to it.

# The names that leave the libraries, as the linker spells them.
set(quolvertExports
  quolvert_*
  codebuf codelen OpInizialized
  _Z12InitDasm8039v    # InitDasm8039()
  _Z8Dasm8039Pci)      # Dasm8039(char*, int)

# Hidden visibility keeps quolvert::detail in; the version script keeps in
# as well what the standard headers instantiate with default visibility
# (std::span and std::min out of line in a debug build, for one).
list(JOIN quolvertExports "; " exports)
set(versionScript ${CMAKE_CURRENT_BINARY_DIR}/quolvert.map)
file(CONFIGURE OUTPUT ${versionScript}
  CONTENT "{\n  global: ${exports};\n  local: *;\n};\n")

add_library(quolvert_shared SHARED ${coreObjects})
target_include_directories(quolvert_shared INTERFACE ${coreIncludes})
target_link_options(quolvert_shared PRIVATE
  -Wl,--version-script=${versionScript} -Wl,--as-needed)
set_target_properties(quolvert_shared PROPERTIES
  OUTPUT_NAME quolvert EXPORT_NAME quolvert LINKER_LANGUAGE CXX
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${versionScript})
add_library(quolvert::quolvert ALIAS quolvert_shared)

# An archive of separate objects would offer quolvert::detail and every
# inline function of the standard library that they instantiate as global
# names to the program that links it. So the objects are linked into one,
# with their section groups resolved there, and every name in it but the
# exports made local to it.
# GNU ld resolves the groups in a relocatable link (lld does from LLVM 18
# on), whichever linker the compiler is paired with.
find_program(QUOLVERT_GNU_LD NAMES ld.bfd ld
  DOC "GNU ld, which links the static library's objects into one")
if(NOT QUOLVERT_GNU_LD OR NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "The static library needs GNU ld and objcopy. "
    "On Debian or Ubuntu: apt-get install binutils")
endif()
list(TRANSFORM quolvertExports PREPEND "--keep-global-symbol=" OUTPUT_VARIABLE keep)
set(prelinked ${CMAKE_CURRENT_BINARY_DIR}/quolvert_static.o)
add_custom_command(OUTPUT ${prelinked}
  COMMAND ${QUOLVERT_GNU_LD} -r --force-group-allocation -o ${prelinked}
    ${coreObjects}
  COMMAND ${CMAKE_OBJCOPY} --wildcard ${keep} ${prelinked}
  DEPENDS ${coreObjects}
  COMMENT "Linking the static library's objects into one"
  COMMAND_EXPAND_LISTS VERBATIM)
add_library(quolvert_static STATIC ${prelinked})
target_include_directories(quolvert_static INTERFACE ${coreIncludes})
set_target_properties(quolvert_static PROPERTIES
  OUTPUT_NAME quolvert EXPORT_NAME quolvert_static LINKER_LANGUAGE CXX)
add_library(quolvert::quolvert_static ALIAS quolvert_static)
