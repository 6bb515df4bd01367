# Run by CTest: installs the build into WORK_DIR/prefix, checks what landed
# there, then builds and runs hosts against the installed tree:
#   - through the CMake package: consumer/ (the C hosts of README.md and
#     docs/c.md with quarn_engine::quarn_engine, the C++ hosts of README.md
#     and docs/cpp.md with quarn_engine::cpp, the C example of the companion
#     library with quarn_engine::analysis, its C++ example with
#     quarn_engine::cpp and quarn_engine::analysis, a C++17 host of the C
#     header, a C program checking the version macros), with find_package
#     version checks;
#   - through pkg-config: the C hosts and the C example of the companion
#     library, compiled by hand with an rpath.
# Each host parses the example file and must print what the documentation
# shows under its example.
# The prefix is not on the loader's path: the consumer's installed hosts run
# through their rpath, and one without an rpath fails to start until
# LD_LIBRARY_PATH names the prefix's library directory.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../docs/doc_examples.cmake)

# Writes the documentation's block KIND ("example" or "output") named NAME to FILE.
function(extract_example name file)
  set(kind example)
  if(ARGC GREATER 2)
    set(kind ${ARGV2})
  endif()
  doc_example(${name} ${kind} body)
  file(WRITE ${file} "${body}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# ---- the installed tree -----------------------------------------------------
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
set(library ${prefix}/${LIBDIR}/libquarn_engine_neon.so)
set(expected_files
  ${prefix}/${INCLUDEDIR}/quarn_engine.h
  ${prefix}/${INCLUDEDIR}/quarn_engine.hpp
  ${prefix}/${INCLUDEDIR}/quarn_analysis.h
  ${library}.${VERSION}
  ${prefix}/${LIBDIR}/libquarn_analysis.so.${VERSION}
  ${prefix}/${LIBDIR}/cmake/quarn_engine/quarn_engine-config.cmake
  ${prefix}/${LIBDIR}/cmake/quarn_engine/quarn_engine-config-version.cmake
  ${prefix}/${LIBDIR}/cmake/quarn_engine/quarn_engine-targets.cmake
  ${prefix}/${LIBDIR}/pkgconfig/quarn_engine.pc)
if(WITH_DUMP)
  list(APPEND expected_files ${prefix}/${BINDIR}/quarn-dump)
endif()
foreach(f IN LISTS expected_files)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The development link names the SONAME, which names the real file.
foreach(link_and_target "${library}|libquarn_engine_neon.so.${major}"
                        "${library}.${major}|libquarn_engine_neon.so.${VERSION}")
  string(REPLACE "|" ";" pair "${link_and_target}")
  list(GET pair 0 link)
  list(GET pair 1 target)
  file(READ_SYMLINK ${link} points_to)
  if(NOT points_to STREQUAL target)
    message(FATAL_ERROR "${link} points to '${points_to}', expected '${target}'")
  endif()
endforeach()
if(OBJDUMP)
  run(${OBJDUMP} -p ${library}.${VERSION})
  if(NOT run_output MATCHES "SONAME +libquarn_engine_neon\\.so\\.${major}\n")
    message(FATAL_ERROR "the installed library's SONAME is not libquarn_engine_neon.so.${major}")
  endif()
endif()

# ---- hosts built from the documentation ---------------------------------------
# Each by its example's name, with what the documentation says it prints for
# the example file; the sources are written as readme_c.c, c_host.c, ...
set(hosts readme-c readme-cpp c-host cpp-host c-analysis cpp-analysis)
set(parsing_hosts readme_c c_host readme_cpp cpp_host)
foreach(name ${hosts})
  string(REPLACE "-" "_" host ${name})
  if(host MATCHES "cpp")
    extract_example(${name} ${WORK_DIR}/${host}.cpp)
  else()
    extract_example(${name} ${WORK_DIR}/${host}.c)
  endif()
  extract_example(${name} ${WORK_DIR}/${host}.out output)
  list(APPEND host_programs ${host})
endforeach()

set(flags "")
set(link_flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE} -fno-omit-frame-pointer")
  set(link_flags "${flags}")
  # The library is C++: a C host linked by clang needs the sanitizers' C++
  # runtime, and the C++ library that runtime uses (gcc's runtimes need
  # neither).
  if(C_COMPILER_ID MATCHES "Clang")
    string(APPEND link_flags " -fsanitize-link-c++-runtime -lstdc++")
  endif()
endif()
# Runs a host built from the documentation on the example file and compares
# its output with the page's.
function(check_host program host)
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${program} ${EXAMPLE})
  file(READ ${WORK_DIR}/${host}.out documented)
  if(NOT run_output STREQUAL documented)
    message(FATAL_ERROR "${program} (the documentation's ${host}) printed\n${run_output}\ninstead of\n${documented}")
  endif()
endfunction()

# Through the CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_C_FLAGS=${flags}" "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${link_flags}"
    -DQUARN_EXPECTED_VERSION=${VERSION} -DQUARN_EXPECTED_PREFIX=${prefix} -DHOSTS_DIR=${WORK_DIR})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/version_check)
if(NOT run_output STREQUAL "quarn_engine ${VERSION}, interface 2\n")
  message(FATAL_ERROR "version_check printed '${run_output}'")
endif()
run(${WORK_DIR}/consumer/cpp17_c_header)

# Every host in the build tree, run without LD_LIBRARY_PATH: their run path
# finds the libraries; installed, the parsing hosts again.
foreach(host ${host_programs})
  check_host(${WORK_DIR}/consumer/${host} ${host})
endforeach()
run(${CMAKE_COMMAND} --install ${WORK_DIR}/consumer --prefix ${WORK_DIR}/hosts)
foreach(host ${parsing_hosts})
  check_host(${WORK_DIR}/hosts/bin/${host} ${host})
endforeach()

# An installed host without a run path: the loader does not search the prefix
# (unless a library of this name is already in its cache, as after an install
# to /usr/local and ldconfig), and LD_LIBRARY_PATH lets it start.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/hosts/bin/version_check
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
find_program(LDCONFIG ldconfig PATHS /sbin /usr/sbin)
set(cached "")
if(LDCONFIG)
  execute_process(COMMAND ${LDCONFIG} -p OUTPUT_VARIABLE cached ERROR_QUIET)
endif()
if(cached MATCHES "libquarn_engine_neon\\.so\\.${major} ")
  message(STATUS "the loader's cache lists libquarn_engine_neon.so.${major}: not checking that a host without "
                 "a run path fails to start")
elseif(rc EQUAL 0 OR NOT err MATCHES "libquarn_engine_neon\\.so\\.${major}: cannot open shared object file")
  message(FATAL_ERROR "a host without a run path started (${rc}): ${out}${err}")
endif()
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${WORK_DIR}/hosts/bin/version_check)
if(NOT run_output STREQUAL "quarn_engine ${VERSION}, interface 2\n")
  message(FATAL_ERROR "version_check with LD_LIBRARY_PATH printed '${run_output}'")
endif()

# Through pkg-config, with nothing but the compiler and its flags.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --modversion quarn_engine)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config reports version '${pc_version}', expected ${VERSION}")
endif()
run(${PKG_CONFIG} --variable=libdir quarn_engine)
string(STRIP "${run_output}" pc_libdir)
run(${PKG_CONFIG} --cflags --libs quarn_engine)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
if(NOT pc_flags MATCHES "-lquarn_engine_neon")
  message(FATAL_ERROR "pkg-config gives no -lquarn_engine_neon: ${pc_flags}")
endif()
separate_arguments(sanitize_flags UNIX_COMMAND "${link_flags}")
foreach(host readme_c c_host)
  run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror -pedantic ${sanitize_flags} ${WORK_DIR}/${host}.c
      -o ${WORK_DIR}/${host}_pc ${pc_flags} -Wl,-rpath,${pc_libdir})
  check_host(${WORK_DIR}/${host}_pc ${host})
endforeach()
# The companion library's C example with quarn_analysis's flags alone (which
# require the parser's).
run(${PKG_CONFIG} --cflags --libs quarn_analysis)
separate_arguments(pc_analysis_flags UNIX_COMMAND "${run_output}")
if(NOT pc_analysis_flags MATCHES "-lquarn_analysis" OR NOT pc_analysis_flags MATCHES "-lquarn_engine_neon")
  message(FATAL_ERROR "pkg-config quarn_analysis gives '${pc_analysis_flags}'")
endif()
run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror -pedantic ${sanitize_flags} ${WORK_DIR}/c_analysis.c
    -o ${WORK_DIR}/c_analysis_pc ${pc_analysis_flags} -Wl,-rpath,${pc_libdir})
check_host(${WORK_DIR}/c_analysis_pc c_analysis)

# The installed quarn-dump finds the installed library by its relative run path.
if(WITH_DUMP)
  run(${prefix}/${BINDIR}/quarn-dump --summary ${EXAMPLE})
  if(NOT run_output MATCHES "\thit_objects=|hit_objects=11 ")
    message(FATAL_ERROR "the installed quarn-dump printed '${run_output}'")
  endif()
endif()
message(STATUS "installed into ${prefix}; the CMake package and pkg-config both build working hosts")
