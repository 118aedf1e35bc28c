# Builds and runs the consumer project with the same compilers and flags as
# the build tree, and compares the output of its listing programs, C++ on
# the shared library and C on the static one, with consumer.out, and the
# records consumer's with records.out.
# With MODE=installed, installs the build tree into a scratch DESTDIR first,
# checks what landed there, and builds the consumer against that; with
# MODE=subdirectory, the consumer adds the source tree TREE instead, which
# must build the libraries alone and install nothing.
# cmake -D MODE=installed|subdirectory -D BUILD=... -D TREE=...
#       -D SOURCE=... -D WORK=... -D GENERATOR=... -D MAKE_PROGRAM=...
#       -D CC=... -D CXX=... -D CXX_FLAGS=... -D LINKER_FLAGS=... -D BUILD_TYPE=...
#       -D INCLUDEDIR=... -D LIBDIR=... -D VERSION=... -D VERSION_MAJOR=...
#       [-D PYTHON=... -D PYTHON_DIR_SCRIPT=...] -P run.cmake
# Where the build installs the Python package (PYTHON, the interpreter it
# installs for), the installed examples/disassemble.py must list the example
# from the install tree with the package installed there, and an install
# to /usr/local must put the package where that interpreter looks.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
if(MODE STREQUAL "installed")
  # An absolute prefix under DESTDIR: the installed package must find itself
  # wherever the tree is moved to.
  set(prefix ${WORK}/stage/opt/quolvert)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/stage
      ${CMAKE_COMMAND} --install ${BUILD} --prefix /opt/quolvert
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  # All of it and nothing else: LICENSE rather than the Debian packages'
  # copyright files.
  string(TOLOWER "${BUILD_TYPE}" config)
  if(config STREQUAL "")
    set(config noconfig)
  endif()
  set(want
    bin/quolvert
    ${INCLUDEDIR}/quolvert/dasm8039.h
    ${INCLUDEDIR}/quolvert/quolvert.h
    ${LIBDIR}/cmake/quolvert/quolvertConfig.cmake
    ${LIBDIR}/cmake/quolvert/quolvertConfigVersion.cmake
    ${LIBDIR}/cmake/quolvert/quolvertTargets-${config}.cmake
    ${LIBDIR}/cmake/quolvert/quolvertTargets.cmake
    ${LIBDIR}/libquolvert.a
    ${LIBDIR}/libquolvert-dasm8039.a
    ${LIBDIR}/libquolvert.so
    ${LIBDIR}/libquolvert.so.${VERSION_MAJOR}
    ${LIBDIR}/libquolvert.so.${VERSION}
    ${LIBDIR}/pkgconfig/quolvert-dasm8039.pc
    ${LIBDIR}/pkgconfig/quolvert-static.pc
    ${LIBDIR}/pkgconfig/quolvert.pc
    share/doc/quolvert/LICENSE
    share/doc/quolvert/README.md
    share/doc/quolvert/doc/analysis.md
    share/doc/quolvert/doc/design.md
    share/doc/quolvert/doc/install.md
    share/doc/quolvert/doc/library.md
    share/doc/quolvert/doc/python.md
    share/doc/quolvert/doc/web-page.png
    share/doc/quolvert/doc/web.md
    share/doc/quolvert/examples/README.md
    share/doc/quolvert/examples/blinker.asm
    share/doc/quolvert/examples/blinker.bin
    share/doc/quolvert/examples/blinker.ctl
    share/doc/quolvert/examples/blinker.lst
    share/doc/quolvert/examples/disassemble.py
    share/man/man1/quolvert.1.gz)
  # The Python package, where the build installs it (QUOLVERT_PYTHON).
  if(PYTHON)
    execute_process(COMMAND ${PYTHON} ${PYTHON_DIR_SCRIPT} /opt/quolvert
      OUTPUT_VARIABLE pythonDir OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    foreach(module __init__.py __main__.py _analysis.py _buffer.py _chips.py _control.py
        _files.py
        _layout.py _library.py _listing.py _messages.py py.typed)
      list(APPEND want ${pythonDir}/quolvert/${module})
    endforeach()
  endif()
  file(GLOB_RECURSE got RELATIVE ${prefix} ${prefix}/*)
  list(SORT want)
  list(SORT got)
  if(NOT got STREQUAL want)
    list(JOIN got "\n  " got)
    list(JOIN want "\n  " want)
    message(NOTICE "installed:\n  ${got}\ninstead of:\n  ${want}")
    message(FATAL_ERROR "the install holds other files")
  endif()
  if(PYTHON)
    # The example as installed, with the package as installed: nothing of
    # the source tree on its path.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/${pythonDir}
        QUOLVERT_LIBRARY=${prefix}/${LIBDIR}/libquolvert.so.${VERSION_MAJOR}
        ${PYTHON} -B ${prefix}/share/doc/quolvert/examples/disassemble.py
        ${prefix}/share/doc/quolvert/examples/blinker.bin
      WORKING_DIRECTORY ${WORK}
      OUTPUT_VARIABLE got COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${TREE}/examples/blinker.lst want)
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "the installed examples/disassemble.py printed another listing")
    endif()
    # Under /usr/local, the package goes where the interpreter looks.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/local
        ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr/local --component python
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE got RELATIVE ${WORK}/local ${WORK}/local/*/__init__.py)
    execute_process(
      COMMAND ${PYTHON} -c "import sys; print('\\n'.join(sys.path))"
      OUTPUT_VARIABLE searched COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" searched "${searched}")
    list(TRANSFORM got PREPEND /)
    list(TRANSFORM got REPLACE "/quolvert/__init__.py$" "")
    if(NOT got IN_LIST searched)
      message(FATAL_ERROR "under /usr/local the package went to ${got}, "
        "where ${PYTHON} does not look: ${searched}")
    endif()
  endif()
  set(where -D CMAKE_PREFIX_PATH=${prefix})
elseif(MODE STREQUAL "subdirectory")
  set(where -D QUOLVERT_SOURCE_DIR=${TREE})
else()
  message(FATAL_ERROR "MODE is installed or subdirectory, not '${MODE}'")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR}
    -D CMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -D CMAKE_C_COMPILER=${CC}
    -D CMAKE_CXX_COMPILER=${CXX}
    -D CMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_C_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    -D CMAKE_COMPILE_WARNING_AS_ERROR=ON
    ${where}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
if(MODE STREQUAL "installed")
  # A copy installed on the system must not stand in for the scratch one.
  load_cache(${WORK}/build READ_WITH_PREFIX consumer_ quolvert_DIR)
  if(NOT consumer_quolvert_DIR STREQUAL "${prefix}/${LIBDIR}/cmake/quolvert")
    message(FATAL_ERROR "found quolvert in ${consumer_quolvert_DIR}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

foreach(program consumer consumer_c consumer_dasm8039 consumer_records)
  if(program STREQUAL "consumer_records")
    file(READ ${SOURCE}/records.out want)
  else()
    file(READ ${SOURCE}/consumer.out want)
  endif()
  execute_process(COMMAND ${WORK}/build/${program}
    OUTPUT_VARIABLE got COMMAND_ERROR_IS_FATAL ANY)
  if(NOT got STREQUAL want)
    # NOTICE prints the texts as they are; FATAL_ERROR would reflow them.
    message(NOTICE "${program} printed:\n${got}instead of:\n${want}")
    message(FATAL_ERROR "${program}'s output differs")
  endif()
endforeach()

if(MODE STREQUAL "subdirectory")
  # Only the core's libraries were built of it: no program, no man page.
  foreach(made quolvert doc/quolvert.1.gz)
    if(EXISTS ${WORK}/build/quolvert/${made})
      message(FATAL_ERROR "the subdirectory built ${made}")
    endif()
  endforeach()
  # The parent's install holds its own programs and nothing of quolvert.
  execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${WORK}/build --prefix ${WORK}/installed
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE got RELATIVE ${WORK}/installed ${WORK}/installed/*)
  list(SORT got)
  if(NOT got STREQUAL "bin/consumer;bin/consumer_c;bin/consumer_dasm8039;bin/consumer_records")
    list(JOIN got "\n  " got)
    message(NOTICE "the parent installed:\n  ${got}")
    message(FATAL_ERROR "the subdirectory installed files of its own")
  endif()
endif()
