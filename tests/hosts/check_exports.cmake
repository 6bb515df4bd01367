# Fails unless the library's dynamic symbol table defines exactly the expected
# names: EXPECTED (a list), or every function that HEADER declares with the
# API macro MACRO at the start of a line (each declaration's name is the word
# before its '(').
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)

if(HEADER)
  file(READ ${HEADER} text)
  string(REGEX MATCHALL "\n${MACRO} [^;(]*[ *]([A-Za-z_0-9]+)[ ]*\\(" declarations "${text}")
  set(EXPECTED "")
  foreach(d IN LISTS declarations)
    string(REGEX REPLACE ".*[ *]([A-Za-z_0-9]+)[ ]*\\($" "\\1" name "${d}")
    list(APPEND EXPECTED "${name}")
  endforeach()
  if(NOT EXPECTED)
    message(FATAL_ERROR "${HEADER} declares no function with ${MACRO}")
  endif()
endif()
list(SORT EXPECTED)
if(NOT names STREQUAL EXPECTED)
  message(FATAL_ERROR "exported symbols are [${names}], expected [${EXPECTED}]")
endif()
message(STATUS "exported: ${names}")
