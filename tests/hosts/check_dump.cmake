# quarn-dump end to end: whole records, byte for byte, as indented JSON and as
# a JSON line (tests/dump/expected/: the example, and precision.beatmap whose
# numbers are read at single and at double precision), and one clear line on
# stderr with a non-zero exit for each kind of bad invocation and for output
# that cannot be written.

function(run_dump)
  execute_process(COMMAND ${DUMP} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(fail message)
  message(FATAL_ERROR "${message}\nexit status ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endfunction()

# A failure: exit status `status` and exactly one line on stderr, from quarn-dump.
function(expect_one_error_line status what)
  string(REGEX MATCHALL "\n" breaks "${err}")
  list(LENGTH breaks lines)
  if(NOT (rc EQUAL status AND lines EQUAL 1 AND err MATCHES "^quarn-dump: "))
    fail("${what}: expected exit status ${status} and one error line")
  endif()
endfunction()

file(READ ${EXPECTED_DIR}/complete.json expected_json)
file(READ ${EXPECTED_DIR}/complete.jsonl expected_line)
string(REPLACE "@PATH@" "${EXAMPLE}" expected_line "${expected_line}")

run_dump(${EXAMPLE})
if(NOT (rc EQUAL 0 AND err STREQUAL "" AND out STREQUAL expected_json))
  fail("the example's JSON differs from tests/dump/expected/complete.json")
endif()
file(READ ${EXPECTED_DIR}/precision.json expected_precision)
run_dump(${EXPECTED_DIR}/../precision.beatmap)
if(NOT (rc EQUAL 0 AND out STREQUAL expected_precision))
  fail("the JSON of precision.beatmap differs from tests/dump/expected/precision.json")
endif()
run_dump(--jsonl ${EXAMPLE})
if(NOT (rc EQUAL 0 AND out STREQUAL expected_line))
  fail("the example's JSON line differs from tests/dump/expected/complete.jsonl")
endif()

# Only the requested sections: the title is read, the hit objects are not.
run_dump(${EXAMPLE} --sections metadata)
string(JSON title GET "${out}" title)
string(JSON hit_objects LENGTH "${out}" hit_objects)
if(NOT rc EQUAL 0 OR NOT title STREQUAL "Harbour Lights" OR NOT hit_objects EQUAL 0)
  fail("--sections metadata: title=${title} hit_objects=${hit_objects}")
endif()

foreach(bad_args IN ITEMS "${WORK_DIR}/no-such-file" "${WORK_DIR}")
  run_dump(${bad_args})
  expect_one_error_line(1 "quarn-dump ${bad_args}")
endforeach()
foreach(bad_args IN ITEMS "${EXAMPLE};--sections;general,bogus" "${EXAMPLE};--version-default;x")
  run_dump(${bad_args})
  expect_one_error_line(2 "quarn-dump ${bad_args}")
endforeach()

# Output that cannot be written is a failure, not a silent loss.
if(EXISTS /dev/full)
  foreach(args IN ITEMS "${EXAMPLE}" "--jsonl;${EXAMPLE}" "--summary;${EXAMPLE}")
    execute_process(COMMAND ${DUMP} ${args} OUTPUT_FILE /dev/full RESULT_VARIABLE rc ERROR_VARIABLE err)
    set(out "")
    expect_one_error_line(1 "quarn-dump ${args} > /dev/full")
    if(NOT err MATCHES "cannot write the output: No space left on device")
      fail("the write error is named")
    endif()
  endforeach()
endif()
message(STATUS "quarn-dump behaves")
