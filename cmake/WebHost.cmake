# orrinvale_place_webhost_beside(target [DESTINATION dir])
# Copies the editor helper orrinvale-webhost into the folder of target's
# file (or into dir) after every build of target: a plug-in module finds its
# helper beside itself. Install it the same way, beside the installed
# module: install(PROGRAMS $<TARGET_FILE:orrinvale-webhost> DESTINATION ...),
# with the folder of the install layout (cmake/InstallLayout.cmake).
function(orrinvale_place_webhost_beside target)
  cmake_parse_arguments(W "" "DESTINATION" "" ${ARGN})
  if(W_DESTINATION)
    set(destination "${W_DESTINATION}")
  else()
    set(destination "$<TARGET_FILE_DIR:${target}>")
  endif()
  add_dependencies(${target} orrinvale-webhost)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:orrinvale-webhost>" "${destination}/"
    VERBATIM)
endfunction()
