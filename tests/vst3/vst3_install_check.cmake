# `cmake --install` with a prefix puts the bundle, whole, at
# <prefix>/.vst3/Orrinvale.vst3 (the module, its page and editor helper, its
# moduleinfo.json), and moduleinfotool accepts it there.
#   cmake -DBUILD_DIR=<build tree> -DTOOL=<moduleinfotool> -P this
set(prefix "$ENV{TMPDIR}/install-prefix")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install exited with ${rc}")
endif()
set(bundle "${prefix}/.vst3/Orrinvale.vst3")
foreach(part "Contents/x86_64-linux/Orrinvale.so" "Contents/x86_64-linux/orrinvale-webhost"
             "Contents/x86_64-linux/Resources/web/index.html" "Contents/Resources/moduleinfo.json")
  if(NOT EXISTS "${bundle}/${part}")
    message(FATAL_ERROR "the installed bundle lacks ${part}")
  endif()
endforeach()
execute_process(COMMAND test -x "${bundle}/Contents/x86_64-linux/orrinvale-webhost" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed editor helper cannot be run")
endif()
execute_process(COMMAND "${TOOL}" -validate -path "${bundle}" -infopath "${bundle}/Contents/Resources/moduleinfo.json"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "moduleinfotool rejects the installed bundle (${rc})")
endif()
