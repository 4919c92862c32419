# Run by `cmake --install` before every component's rules (install(SCRIPT
# ... ALL_COMPONENTS)): the prefix is known only now, since --prefix may
# override the configured one. An install into the home folder gets the
# folders a user's hosts and desktop search there; any other prefix gets the
# system layout a distribution ships. The rules name these folders relative
# to the prefix (DESTINATION "\${ORRINVALE_INSTALL_...}"), so DESTDIR still
# applies to them.
function(orrinvale_comparable_path path out)
  file(REAL_PATH "${path}" real)
  string(REGEX REPLACE "(.)/+$" "\\1" real "${real}")
  set(${out} "${real}" PARENT_SCOPE)
endfunction()
orrinvale_comparable_path("${CMAKE_INSTALL_PREFIX}" orrinvale_prefix)
set(orrinvale_home "")
if(NOT "$ENV{HOME}" STREQUAL "")
  orrinvale_comparable_path("$ENV{HOME}" orrinvale_home)
endif()

if(orrinvale_prefix STREQUAL orrinvale_home)
  set(ORRINVALE_INSTALL_LAYOUT "per-user")
  set(ORRINVALE_INSTALL_VST3_DIR ".vst3")
  set(ORRINVALE_INSTALL_CLAP_DIR ".clap/Orrinvale")
  set(ORRINVALE_INSTALL_PROGRAM_DIR ".local/lib/orrinvale")
  set(ORRINVALE_INSTALL_BIN_DIR ".local/bin")
  set(ORRINVALE_INSTALL_DATA_DIR ".local/share")
else()
  set(ORRINVALE_INSTALL_LAYOUT "system")
  set(ORRINVALE_INSTALL_VST3_DIR "lib/vst3")
  set(ORRINVALE_INSTALL_CLAP_DIR "lib/clap/Orrinvale")
  set(ORRINVALE_INSTALL_PROGRAM_DIR "lib/orrinvale")
  set(ORRINVALE_INSTALL_BIN_DIR "bin")
  set(ORRINVALE_INSTALL_DATA_DIR "share")
endif()
message(STATUS "Layout: ${ORRINVALE_INSTALL_LAYOUT}, below ${CMAKE_INSTALL_PREFIX}")
