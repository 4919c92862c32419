# Targets for every dependency. The sources that tools/bootstrap downloads
# live under ORRINVALE_DEPS_DIR; the rest are Debian packages.
if(NOT EXISTS "${ORRINVALE_DEPS_DIR}/vst3sdk/pluginterfaces")
  message(FATAL_ERROR "Dependencies are missing in ${ORRINVALE_DEPS_DIR}: run tools/bootstrap first")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

include(deps/SystemLibraries)
# The sanitizer tree builds only fuzz targets and thread tests, which need
# neither the VST3 SDK nor the audio device libraries.
if(NOT ORRINVALE_SANITIZE)
  include(deps/Vst3Sdk)
  include(deps/RtAudioRtMidi)
endif()
