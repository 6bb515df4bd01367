# quarn-dump end to end: whole records, byte for byte, as indented JSON and as
# a JSON line (tests/dump/expected/: the example, and precision.beatmap whose
# numbers are read at single and at double precision); standard input,
# --fields, --derived, --version and --help; and one clear line on stderr with
# a non-zero exit for each kind of bad invocation and for output that cannot be
# written.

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

# An empty list asks for no section at all.
execute_process(COMMAND ${DUMP} ${EXAMPLE} --sections "" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(JSON title TYPE "${out}" title)
string(JSON hit_objects LENGTH "${out}" hit_objects)
if(NOT (rc EQUAL 0 AND title STREQUAL "NULL" AND hit_objects EQUAL 0))
  fail("--sections with an empty list")
endif()
run_dump(${EXAMPLE} --sections metadata)

# --name=value is --name value.
set(sections_apart "${out}")
run_dump(${EXAMPLE} --sections=metadata)
if(NOT (rc EQUAL 0 AND out STREQUAL sections_apart))
  fail("--sections=metadata differs from --sections metadata")
endif()

# - is standard input: the same record; its path in JSON lines is "-".
execute_process(COMMAND ${DUMP} - INPUT_FILE ${EXAMPLE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT (rc EQUAL 0 AND out STREQUAL expected_json))
  fail("the example read from standard input")
endif()
execute_process(COMMAND ${DUMP} --jsonl ${EXAMPLE} - INPUT_FILE ${EXAMPLE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
string(REPLACE "\"path\":\"${EXAMPLE}\"" "\"path\":\"-\"" from_stdin "${expected_line}")
if(NOT (rc EQUAL 0 AND out STREQUAL "${expected_line}${from_stdin}"))
  fail("a file and standard input as JSON lines")
endif()

# --fields: only the members named, in record order, as JSON and JSON lines.
run_dump(--jsonl --fields circle_size,title,format_version ${EXAMPLE})
if(NOT (rc EQUAL 0 AND out STREQUAL "{\"path\":\"${EXAMPLE}\",\"format_version\":14,\"title\":\"Harbour Lights\",\"circle_size\":4.2}\n"))
  fail("--jsonl --fields circle_size,title,format_version")
endif()
run_dump(--fields hit_objects,invalid_line_count,artist ${EXAMPLE})
set(members "")
string(JSON count LENGTH "${out}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name MEMBER "${out}" ${i})
  list(APPEND members ${name})
endforeach()
string(JSON chosen GET "${out}" hit_objects)
string(JSON whole GET "${expected_json}" hit_objects)
string(JSON same EQUAL "${chosen}" "${whole}")
if(NOT (rc EQUAL 0 AND members STREQUAL "artist;hit_objects;invalid_line_count" AND same))
  fail("--fields hit_objects,invalid_line_count,artist gave members ${members}")
endif()

# --derived: the companion library's values after the record's members.
# tests/dump/derived.beatmap is small enough to work them out by hand
# (expected/derived.json): 120 BPM (500 ms a beat), 100 px a beat (slider
# multiplier 1), velocity 2 from 2000 ms on. The slider at 1000 ms runs 100 px
# in 500 ms with one tick inside (one every 50 px at tick rate 2) and ends at
# its far end; the one at 3000 ms is cut from 200 to 100 px and runs there and
# back at 250 ms a slide, ending at its head at 3500 ms with no tick inside;
# the spinner ends at 5000 ms. Drain time: 0 to 5000 ms less the break's
# 1300 ms.
file(READ ${EXPECTED_DIR}/derived.json expected_derived)
get_filename_component(derived_example ${EXPECTED_DIR}/../derived.beatmap ABSOLUTE)
run_dump(--fields object_timings,slider_ends,statistics ${derived_example})
if(NOT (rc EQUAL 0 AND out STREQUAL expected_derived))
  fail("the derived members of derived.beatmap differ from tests/dump/expected/derived.json")
endif()
run_dump(--jsonl --derived --fields statistics,title ${derived_example})
string(JSON line_statistics GET "${out}" statistics)
string(JSON expected_statistics GET "${expected_derived}" statistics)
string(JSON same EQUAL "${line_statistics}" "${expected_statistics}")
if(NOT (rc EQUAL 0 AND same AND out MATCHES "^{\"path\":\"[^\"]*derived.beatmap\",\"title\":null,\"statistics\":{[^\n]*}\n$"))
  fail("--jsonl --derived --fields statistics,title")
endif()
# The documentation's quarn-dump commands print what the pages show under
# them, run from the checkout as a reader runs them: the derived members
# (docs/command-line.md) and the README's example.
include(${CMAKE_CURRENT_LIST_DIR}/../docs/doc_examples.cmake)
foreach(name derived-output readme-cli)
  doc_dump_arguments(${name} arguments)
  doc_example(${name} output documented)
  execute_process(COMMAND ${DUMP} ${arguments} WORKING_DIRECTORY ${QUARN_DOCS_ROOT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT (rc EQUAL 0 AND out STREQUAL documented))
    fail("the documentation's ${name} command printed other than its page shows:\n${documented}")
  endif()
endforeach()

# Without --fields, --derived adds its three members after the whole record.
# (CMake's JSON parser lists members sorted by name: the order is read from
# the text, whose top-level members are the lines indented by two spaces.)
run_dump(--derived ${EXAMPLE})
string(JSON count LENGTH "${out}")
string(JSON whole_count LENGTH "${expected_json}")
math(EXPR added "${count} - ${whole_count}")
string(REGEX MATCHALL "\n  \"[a-z_]+\"" top_level "${out}")
list(SUBLIST top_level ${whole_count} -1 derived_members)
string(JSON with_derived GET "${out}" control_points)
string(JSON whole GET "${expected_json}" control_points)
string(JSON same EQUAL "${with_derived}" "${whole}")
string(JSON timings LENGTH "${out}" object_timings)
string(JSON ends LENGTH "${out}" slider_ends)
if(NOT (rc EQUAL 0 AND added EQUAL 3 AND same AND timings EQUAL 11 AND ends EQUAL 4
        AND derived_members STREQUAL "\n  \"object_timings\";\n  \"slider_ends\";\n  \"statistics\""))
  fail("--derived on the example: ${added} members added, the last ones ${derived_members}")
endif()

# --version names the release, the file of the loaded library and its
# interface version, and the backend.
run_dump(--version)
if(NOT (rc EQUAL 0 AND out MATCHES "^quarn-dump ${VERSION}\nlibrary: /[^\n]*/libquarn_engine_neon[^\n]*\\.so\\.${VERSION}, interface version 2\nvector backend: ${BACKEND}\n$"))
  fail("--version")
endif()
# --help lists the names --sections and --fields take.
run_dump(--help)
foreach(name general editor metadata difficulty events timing_points colours hit_objects unknown_sections
             circle_size velocity_presets ignored_event_line_count object_timings slider_ends statistics)
  if(NOT (rc EQUAL 0 AND out MATCHES "[ \n]${name}[,\n]"))
    fail("--help does not name '${name}'")
  endif()
endforeach()

foreach(bad_args IN ITEMS "${WORK_DIR}/no-such-file" "${WORK_DIR}")
  run_dump(${bad_args})
  expect_one_error_line(1 "quarn-dump ${bad_args}")
endforeach()
foreach(bad_args IN ITEMS "${EXAMPLE};--sections;general,bogus" "${EXAMPLE};--version-default;x"
                          "--fields;title,bogus;${EXAMPLE}" "--summary;--fields;title;${EXAMPLE}" "-;-"
                          "--summary=yes;${EXAMPLE}" "--summary;--derived;${EXAMPLE}" "--check;--derived;${EXAMPLE}"
                          "--derived=yes;${EXAMPLE}")
  run_dump(${bad_args})
  expect_one_error_line(2 "quarn-dump ${bad_args}")
endforeach()
run_dump(--fields bogus ${EXAMPLE})
if(NOT err MATCHES "unknown field name 'bogus' \\(known: format_version, audio_filename, .*, ignored_event_line_count, object_timings, slider_ends, statistics\\)")
  fail("an unknown field is named with the known ones")
endif()
execute_process(COMMAND ${DUMP} --summary "" ${EXAMPLE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_one_error_line(2 "an empty path")
if(NOT err MATCHES "argument 2 is an empty path")
  fail("an empty path is named as such")
endif()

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
