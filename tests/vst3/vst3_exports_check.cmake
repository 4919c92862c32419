# The module's dynamic symbol table defines exactly the factory and the
# module entry, so nothing of ours reaches the host's symbol space.
#   cmake -DNM=<nm> -DMODULE=<Orrinvale.so> -P this
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed (${rc}) on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "GetPluginFactory;ModuleEntry;ModuleExit")
  message(FATAL_ERROR "the module defines other dynamic symbols than the three entries:\n${table}")
endif()
message(STATUS "exports: ${names}")
