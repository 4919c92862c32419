# Targets for every dependency. The sources that tools/bootstrap downloads
# live under ORRINVALE_DEPS_DIR; the rest are Debian packages.
if(NOT EXISTS "${ORRINVALE_DEPS_DIR}/vst3sdk/pluginterfaces")
  message(FATAL_ERROR "Dependencies are missing in ${ORRINVALE_DEPS_DIR}: run tools/bootstrap first")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

include(deps/SystemLibraries)
include(deps/Vst3Sdk)
include(deps/RtAudioRtMidi)
