# Settings every target of the project's own code gets; dependencies stay
# outside these so their warnings never reach our builds.
function(orrinvale_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()
