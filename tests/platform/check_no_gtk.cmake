# Fails when MODULE needs a GTK, GDK or WebKit library, directly or through
# the libraries it needs.
execute_process(COMMAND ldd "${MODULE}" OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd could not read ${MODULE}")
endif()
string(REGEX MATCHALL "lib(gtk|gdk|webkit|javascriptcore)[^ ]*" toolkit "${needed}")
if(toolkit)
  list(REMOVE_DUPLICATES toolkit)
  message(FATAL_ERROR "${MODULE} would load into its host: ${toolkit}")
endif()
message(STATUS "${MODULE} loads no GTK or WebKit")
