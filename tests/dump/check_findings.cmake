# quarn-dump --check end to end: the documented example output is what it
# prints for examples/broken.beatmap (run from the source tree, so that the
# path prints as on the page), errors give exit status 1 and a clean file 0,
# --jsonl gives one JSON object per finding, and --sections and
# --version-default reach the check.

function(run_dump)
  execute_process(COMMAND ${DUMP} ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(fail message)
  message(FATAL_ERROR "${message}\nexit status ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endfunction()

# The documented command (docs/check.md) and what the page shows it prints.
include(${CMAKE_CURRENT_LIST_DIR}/../docs/doc_examples.cmake)
doc_dump_arguments(check-output arguments)
doc_example(check-output output expected)
string(REGEX REPLACE "\n$" "" expected "${expected}")

run_dump(${arguments})
if(NOT rc EQUAL 1)
  fail("--check of a file with errors must exit with 1")
endif()
if(NOT out STREQUAL "${expected}\n")
  fail("--check output differs from the documentation's example:\n${expected}")
endif()

# Messages hold ';', so lines are counted, not split into CMake lists.
run_dump(--check --jsonl examples/broken.beatmap)
string(REGEX MATCHALL "\n" breaks "${out}")
string(REGEX MATCHALL "\\[[a-z0-9-]+\\]\n" codes "${expected}\n")
list(LENGTH breaks got)
list(LENGTH codes want)
if(NOT rc EQUAL 1 OR NOT got EQUAL want)
  fail("--check --jsonl must give one object per finding (${want})")
endif()
string(STRIP "${out}" stripped)
string(FIND "${stripped}" "\n" last_break REVERSE)
math(EXPR last_start "${last_break} + 1")
string(SUBSTRING "${stripped}" ${last_start} -1 last)
string(JSON path GET "${last}" path)
string(JSON line GET "${last}" line)
string(JSON code GET "${last}" code)
string(JSON text GET "${last}" text)
if(NOT path STREQUAL "examples/broken.beatmap" OR NOT line EQUAL 38 OR NOT code STREQUAL "not-a-header"
   OR NOT text STREQUAL " [HitObjects]")
  fail("the last JSON finding is not the documented last one")
endif()

# A clean file: exit status 0, only its unread storyboard lines noted.
run_dump(--check examples/complete.beatmap)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^examples/complete.beatmap:[0-9]+: info: [^\n]*\\[ignored-event-lines\\]\n")
  fail("--check of the complete example must note only its unread [Events] lines")
endif()

# Options reach the check: only [Metadata] asked for, the broken example has
# nothing wrong there; the default version matters only without a version line.
run_dump(--check --sections metadata examples/broken.beatmap)
if(NOT rc EQUAL 0 OR out MATCHES "error")
  fail("--check --sections metadata must find no error in the broken example")
endif()
file(WRITE ${WORK_DIR}/no-version.beatmap "[General]\nMode: 1\n")
run_dump(--check --sections general --version-default 3 ${WORK_DIR}/no-version.beatmap)
if(NOT rc EQUAL 0 OR NOT out MATCHES "default version 3 applies \\[no-version-line\\]"
   OR NOT out MATCHES "\\[time-shift\\]")
  fail("--version-default must reach the check")
endif()

run_dump(--check --summary examples/broken.beatmap)
if(NOT rc EQUAL 2)
  fail("--check with --summary is a usage error")
endif()
