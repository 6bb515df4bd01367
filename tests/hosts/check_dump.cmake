# quarn-dump end to end: valid JSON for the example, and one clear line on
# stderr with a non-zero exit for each kind of bad invocation.
execute_process(COMMAND ${DUMP} ${EXAMPLE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quarn-dump failed on the example: ${err}")
endif()
string(JSON version GET "${out}" format_version)
string(JSON title GET "${out}" title)
string(JSON hit_objects LENGTH "${out}" hit_objects)
string(JSON first_sample GET "${out}" hit_objects 0 hit_sample)
string(JSON invalid GET "${out}" invalid_line_count)
if(NOT version EQUAL 14 OR NOT title STREQUAL "Harbour Lights" OR NOT hit_objects EQUAL 11
   OR NOT first_sample STREQUAL "0:0:0:0:" OR NOT invalid EQUAL 0)
  message(FATAL_ERROR "unexpected record: version=${version} title=${title} hit_objects=${hit_objects} "
                      "sample=${first_sample} invalid=${invalid}")
endif()

# Only the requested sections: the title is read, the hit objects are not.
execute_process(COMMAND ${DUMP} ${EXAMPLE} --sections metadata RESULT_VARIABLE rc OUTPUT_VARIABLE out)
string(JSON title GET "${out}" title)
string(JSON hit_objects LENGTH "${out}" hit_objects)
if(NOT rc EQUAL 0 OR NOT title STREQUAL "Harbour Lights" OR NOT hit_objects EQUAL 0)
  message(FATAL_ERROR "--sections metadata: rc=${rc} title=${title} hit_objects=${hit_objects}")
endif()

foreach(bad_args IN ITEMS "${WORK_DIR}/no-such-file" "${WORK_DIR}" "${EXAMPLE};--sections;general,bogus"
                          "${EXAMPLE};--version-default;x")
  execute_process(COMMAND ${DUMP} ${bad_args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "\n" breaks "${err}")
  list(LENGTH breaks lines)
  if(rc EQUAL 0 OR NOT lines EQUAL 1 OR NOT err MATCHES "^quarn-dump: ")
    message(FATAL_ERROR "quarn-dump ${bad_args}: expected one error line and a failure, got rc=${rc} stderr=[${err}]")
  endif()
endforeach()
message(STATUS "quarn-dump behaves")
