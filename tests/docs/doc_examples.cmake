# The documentation's examples for tests in CMake script mode: the fenced code
# block that follows "<!-- KIND: NAME -->" in README.md or one of docs/*.md
# (KIND "example" for the code or command, "output" for what it prints). Names
# are unique across the pages, so a test names an example and not its page.
get_filename_component(QUARN_DOCS_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

# Sets `out_var` to the block's text, ending in a line break.
function(doc_example name kind out_var)
  file(GLOB pages ${QUARN_DOCS_ROOT}/docs/*.md)
  set(found "")
  foreach(page ${QUARN_DOCS_ROOT}/README.md ${pages})
    file(READ ${page} text)
    string(FIND "${text}" "<!-- ${kind}: ${name} -->\n```" at)
    if(at EQUAL -1)
      continue()
    endif()
    if(found)
      message(FATAL_ERROR "the ${kind} '${name}' is in both ${found} and ${page}")
    endif()
    set(found ${page})
    string(SUBSTRING "${text}" ${at} -1 text)
    string(REGEX MATCH "\n```[a-z+]*\n(.*)" tail "${text}")
    string(FIND "${CMAKE_MATCH_1}" "\n```" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "the ${kind} '${name}' in ${page} is not closed")
    endif()
    string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} body)
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "no page of the documentation (README.md, docs/*.md) has the ${kind} '${name}'")
  endif()
  set(${out_var} "${body}\n" PARENT_SCOPE)
endfunction()

# A documented quarn-dump command as arguments: the block's one line without
# its program (`quarn-dump` or a path ending in it) and without a trailing
# comment.
function(doc_dump_arguments name out_var)
  doc_example(${name} example command)
  string(STRIP "${command}" command)
  string(REGEX REPLACE " +#.*$" "" command "${command}")
  if(NOT command MATCHES "^([^ ]*/)?quarn-dump (.*)$")
    message(FATAL_ERROR "the example '${name}' is not one quarn-dump command: ${command}")
  endif()
  separate_arguments(arguments UNIX_COMMAND "${CMAKE_MATCH_2}")
  set(${out_var} "${arguments}" PARENT_SCOPE)
endfunction()
