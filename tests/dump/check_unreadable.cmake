# A subdirectory that cannot be read, met while quarn-dump walks a directory,
# is reported on stderr and fails the batch; the files it can read are still
# printed. Permissions bind only users other than root, so as root quarn-dump
# runs as the user nobody (setpriv), from copies of itself and its libraries in
# a fresh directory under /tmp that this user can reach. When that cannot be
# arranged the test says why and is skipped.

function(skip reason)
  message(STATUS "SKIPPED: ${reason}")
  execute_process(COMMAND chmod -R u+rwx ${dir})
  file(REMOVE_RECURSE ${dir})
endfunction()

execute_process(COMMAND mktemp -d /tmp/quarn-dump-unreadable.XXXXXX OUTPUT_VARIABLE dir OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make a directory under /tmp")
endif()
file(MAKE_DIRECTORY ${dir}/bin ${dir}/archive/locked)
file(COPY ${DUMP} DESTINATION ${dir}/bin)
file(COPY_FILE ${LIBRARY} ${dir}/bin/${LIBRARY_SONAME})
file(COPY_FILE ${ANALYSIS_LIBRARY} ${dir}/bin/${ANALYSIS_LIBRARY_SONAME})
file(COPY_FILE ${EXAMPLE} ${dir}/archive/readable.beatmap)
file(COPY_FILE ${EXAMPLE} ${dir}/archive/locked/hidden.beatmap)
execute_process(COMMAND chmod -R a+rX ${dir})
execute_process(COMMAND chmod 000 ${dir}/archive/locked)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user "")
if(uid EQUAL 0)
  find_program(SETPRIV setpriv)
  if(NOT SETPRIV)
    skip("running as root and setpriv (util-linux) is not installed, so no user without root's rights can be had")
    return()
  endif()
  set(as_user ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups --)
endif()
# The user must be unable to list the directory, and able to run the copy.
execute_process(COMMAND ${as_user} ls ${dir}/archive/locked RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  skip("the user the test runs as (uid ${uid}) can read a directory of mode 000")
  return()
endif()
set(dump ${as_user} env LD_LIBRARY_PATH=${dir}/bin ${dir}/bin/quarn-dump)
execute_process(COMMAND ${dump} --summary ${dir}/archive/readable.beatmap RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  skip("the unprivileged user cannot run quarn-dump from ${dir}: ${err}")
  return()
endif()

foreach(jobs 1 2)
  execute_process(COMMAND ${dump} --summary -j ${jobs} ${dir}/archive RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT (rc EQUAL 1 AND out MATCHES "^[^\n]*/archive/readable.beatmap\tformat_version=14 [^\n]*\n$"
          AND err STREQUAL "quarn-dump: ${dir}/archive/locked: Permission denied\nquarn-dump: 1 of 2 inputs could not be read\n"))
    execute_process(COMMAND chmod -R u+rwx ${dir})
    file(REMOVE_RECURSE ${dir})
    message(FATAL_ERROR "an unreadable subdirectory (-j ${jobs}): exit status ${rc}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endforeach()
execute_process(COMMAND chmod -R u+rwx ${dir})
file(REMOVE_RECURSE ${dir})
message(STATUS "an unreadable subdirectory is reported and fails the batch")
