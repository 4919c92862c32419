# Fails unless the library calls into each named runtime, i.e. was compiled
# with that instrumentation.
#   cmake -DNM=<nm> -DLIBRARY=<archive> -DPREFIXES=__asan_,__ubsan_handle_ -P instrumentation_check.cmake
execute_process(COMMAND "${NM}" --undefined-only "${LIBRARY}"
  OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "," ";" prefixes "${PREFIXES}")
foreach(prefix IN LISTS prefixes)
  string(FIND "${undefined}" " ${prefix}" found)
  if(found LESS 0)
    message(FATAL_ERROR "${LIBRARY} makes no call named ${prefix}*: it was built without that instrumentation")
  endif()
endforeach()
