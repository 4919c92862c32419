# The editor page (resources/web: HTML, CSS and scripts, no build step) goes
# beside every module that shows it, as Resources/web/. The copy is redone
# whenever a page file changes, and files the page no longer has go too.
set(ORRINVALE_PAGE_DIR "${CMAKE_SOURCE_DIR}/resources/web")
file(GLOB_RECURSE ORRINVALE_PAGE_FILES CONFIGURE_DEPENDS "${ORRINVALE_PAGE_DIR}/*")

# A target that keeps <module dir>/Resources/web a copy of the page.
function(orrinvale_page_copy_target name module_dir)
  set(page_dir "${module_dir}/Resources/web")
  string(MAKE_C_IDENTIFIER "${page_dir}" stamp_name)
  set(stamp "${CMAKE_BINARY_DIR}/page-stamps/${stamp_name}.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${page_dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${ORRINVALE_PAGE_DIR}" "${page_dir}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${ORRINVALE_PAGE_FILES}
    COMMENT "Copying the editor page to ${page_dir}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${stamp}")
endfunction()

# orrinvale_copy_page(<target> <module dir>): whenever <target> is built,
# <module dir>/Resources/web holds the page; <module dir> is the folder of
# the module's own file (the plug-in's shared library, the program).
function(orrinvale_copy_page target module_dir)
  orrinvale_page_copy_target(${target}_page "${module_dir}")
  add_dependencies(${target} ${target}_page)
endfunction()

# The page on its own, staged as build/<tree>/Resources/web.
orrinvale_page_copy_target(orrinvale_page "${CMAKE_BINARY_DIR}")
