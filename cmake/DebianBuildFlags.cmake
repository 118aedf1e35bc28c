# With QUOLVERT_DEBIAN_FLAGS, as the release preset has it, whose build the
# Debian packages are made from: the compiler's and the linker's flags as
# dpkg-buildflags gives them to a Debian package with all of Debian's
# hardening (hardening=+all): fortified functions, the stack protector,
# format checks, a read-only GOT bound at start (relro, bindnow). They come
# before the build type's own, so Release keeps its -O3.
option(QUOLVERT_DEBIAN_FLAGS
  "Compile and link with dpkg-buildflags' flags and all of Debian's hardening" OFF)
if(NOT QUOLVERT_DEBIAN_FLAGS)
  return()
endif()
find_program(QUOLVERT_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QUOLVERT_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "QUOLVERT_DEBIAN_FLAGS needs dpkg-buildflags: apt-get install dpkg-dev, "
    "or configure with -DQUOLVERT_DEBIAN_FLAGS=OFF")
endif()
# All of them in one call, as NAME="VALUE" pairs; from the top of the tree,
# which its -ffile-prefix-map names.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
    ${QUOLVERT_DPKG_BUILDFLAGS} --export=cmdline
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  OUTPUT_VARIABLE debianFlags COMMAND_ERROR_IS_FATAL ANY)
foreach(flags CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  if(NOT debianFlags MATCHES "(^| )${flags}=\"([^\"]*)\"")
    message(FATAL_ERROR "dpkg-buildflags --export=cmdline gives no ${flags}: ${debianFlags}")
  endif()
  set(debian${flags} "${CMAKE_MATCH_2}")
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${debianCPPFLAGS} ${debianCXXFLAGS}")
string(APPEND CMAKE_C_FLAGS " ${debianCPPFLAGS} ${debianCFLAGS}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${debianLDFLAGS}")
endforeach()
