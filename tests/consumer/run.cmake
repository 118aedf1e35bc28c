# Installs the build tree into a scratch DESTDIR, checks what landed there,
# then configures, builds and runs the consumer project against it with the
# same compiler and flags.
# cmake -D BUILD=... -D SOURCE=... -D WORK=... -D GENERATOR=...
#       -D MAKE_PROGRAM=... -D CXX=...
#       -D CXX_FLAGS=... -D LINKER_FLAGS=... -D BUILD_TYPE=...
#       -D INCLUDEDIR=... -D LIBDIR=... -P run.cmake
cmake_minimum_required(VERSION 3.25)

# An absolute prefix under DESTDIR: the installed package must find itself
# wherever the tree is moved to.
set(prefix ${WORK}/stage/opt/quolvert)
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/stage
    ${CMAKE_COMMAND} --install ${BUILD} --prefix /opt/quolvert
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

foreach(path IN ITEMS
    bin/quolvert
    share/man/man1/quolvert.1
    share/doc/quolvert/README.md
    share/doc/quolvert/LICENSE
    ${LIBDIR}/libquolvert.a
    ${LIBDIR}/cmake/quolvert/quolvertConfig.cmake
    ${LIBDIR}/cmake/quolvert/quolvertConfigVersion.cmake
    ${LIBDIR}/cmake/quolvert/quolvertTargets.cmake)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE ${prefix}/${INCLUDEDIR}
  ${prefix}/${INCLUDEDIR}/*)
if(NOT headers STREQUAL "quolvert/dasm8039.h")
  message(FATAL_ERROR "installed headers are '${headers}', "
    "not just quolvert/dasm8039.h")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR}
    -D CMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -D CMAKE_CXX_COMPILER=${CXX}
    -D CMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    -D CMAKE_COMPILE_WARNING_AS_ERROR=ON
    -D CMAKE_PREFIX_PATH=${prefix}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# A copy installed on the system must not stand in for the scratch one.
load_cache(${WORK}/build READ_WITH_PREFIX consumer_ quolvert_DIR)
if(NOT consumer_quolvert_DIR STREQUAL "${prefix}/${LIBDIR}/cmake/quolvert")
  message(FATAL_ERROR "found quolvert in ${consumer_quolvert_DIR}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${WORK}/build/consumer
  OUTPUT_VARIABLE got COMMAND_ERROR_IS_FATAL ANY)
file(READ ${SOURCE}/consumer.out want)
if(NOT got STREQUAL want)
  # NOTICE prints the texts as they are; FATAL_ERROR would reflow them.
  message(NOTICE "consumer printed:\n${got}instead of:\n${want}")
  message(FATAL_ERROR "consumer output differs")
endif()
