# Runs the SDK's validator on the bundle and passes only when it exits 0 and
# its summary counts no failed test; the summary line is printed last.
#   cmake -DVALIDATOR=<validator> -DBUNDLE=<Name.vst3> [-DEXTENSIVE=ON] -P this
set(args)
if(EXTENSIVE)
  list(APPEND args -e)
endif()
execute_process(COMMAND "${VALIDATOR}" ${args} "${BUNDLE}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCH "Result: [0-9]+ tests passed, [0-9]+ tests failed" summary "${out}")
if(NOT rc EQUAL 0 OR NOT summary MATCHES ", 0 tests failed$")
  message("${out}${err}")
  message(FATAL_ERROR "validator${args}: exit ${rc}, ${summary}")
endif()
message(STATUS "validator${args}: ${summary}")
