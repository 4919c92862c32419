# moduleinfotool against a real module: -create writes the module's classes,
# -validate accepts that file and rejects one that names the class otherwise.
#   cmake -DTOOL=<moduleinfotool> -DMODULE=<Name.vst3> -DCID=<hex> -DNAME=<class> -P this
set(work "$ENV{TMPDIR}")
if(NOT work)
  set(work "${CMAKE_CURRENT_BINARY_DIR}")
endif()
set(json "${work}/moduleinfo.json")

execute_process(COMMAND "${TOOL}" -create -version 1.0.0 -path "${MODULE}" -output "${json}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "moduleinfotool -create exited with ${rc}")
endif()

# The tool writes trailing commas, which string(JSON) refuses: match the text.
file(READ "${json}" info)
foreach(expected "\"CID\": \"${CID}\"" "\"Name\": \"${NAME}\"" "\"SDKVersion\": \"VST 3.7.10\"")
  string(FIND "${info}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "moduleinfo.json lacks ${expected}:\n${info}")
  endif()
endforeach()

execute_process(COMMAND "${TOOL}" -validate -path "${MODULE}" -infopath "${json}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "moduleinfotool -validate rejected its own output (${rc})")
endif()

string(REPLACE "\"${NAME}\"" "\"Someone Else\"" tampered "${info}")
file(WRITE "${work}/tampered.json" "${tampered}")
execute_process(COMMAND "${TOOL}" -validate -path "${MODULE}" -infopath "${work}/tampered.json"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "moduleinfotool -validate accepted a wrong class name")
endif()
