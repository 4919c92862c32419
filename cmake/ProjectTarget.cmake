# Settings every target of the project's own code gets; dependencies stay
# outside these so their warnings never reach our builds.
function(orrinvale_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC gives some objects of inline functions a binding of its own that
  # keeps the shared object holding them loaded for good: a plug-in module
  # would then never unload, nor end its editor helper.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()
