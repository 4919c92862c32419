# Installs the CLAP component under a scratch prefix and checks the layout
# hosts find: .clap/Orrinvale/Orrinvale.clap with the page beside it.
set(prefix "${SCRATCH}/prefix")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --component clap
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(expected "${prefix}/.clap/Orrinvale/Orrinvale.clap" "${prefix}/.clap/Orrinvale/orrinvale-webhost"
    "${prefix}/.clap/Orrinvale/Resources/web/index.html")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing after install: ${file}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
foreach(file IN LISTS installed)
  if(NOT file MATCHES "^\\.clap/Orrinvale/")
    message(FATAL_ERROR "installed outside .clap/Orrinvale/: ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${prefix}")
message(STATUS "installed: ${expected}")
