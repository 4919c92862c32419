# The CLAP host harness's sources, for the test trees that build it.
set(ORRINVALE_CLAP_HARNESS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/audio_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clap_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strict_host.cpp
)
