# Fails when the shared library imports any function that allocates or frees
# heap memory (or throws, which allocates the exception): parse must not
# allocate, so no such function may even be reachable from the library.
#   cmake -DNM=nm -DLIBRARY=libquarn_engine_neon.so -P check_imports.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^ *[A-Za-z] " "" name "${line}")
  string(REGEX REPLACE "@.*" "" name "${name}")
  # C allocation functions; operator new, new[] and delete in every form
  # (_Znw, _Zna, _Zdl, _Zda); the exception allocation of throw.
  if(name MATCHES "^(malloc|calloc|realloc|reallocarray|free|aligned_alloc|posix_memalign|memalign|valloc|pvalloc|strdup|strndup|__cxa_allocate_exception|__cxa_throw)$"
     OR name MATCHES "^_Z(nw|na|dl|da)")
    list(APPEND found "${name}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "the library imports allocation functions: ${found}")
endif()
list(LENGTH lines count)
message(STATUS "none of the library's ${count} imported symbols allocates")
