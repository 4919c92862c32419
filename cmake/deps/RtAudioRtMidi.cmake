# RtAudio 6.0.1 and RtMidi 6.0.0, built from the sources tools/bootstrap
# unpacks (Debian 12's packages are the version-5 API).
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse-simple libpulse)

set(RTAUDIO_DIR "${ORRINVALE_DEPS_DIR}/rtaudio")
set(RTMIDI_DIR "${ORRINVALE_DEPS_DIR}/rtmidi")

add_library(rtaudio STATIC "${RTAUDIO_DIR}/RtAudio.cpp")
target_include_directories(rtaudio SYSTEM PUBLIC "${RTAUDIO_DIR}")
target_compile_definitions(rtaudio PRIVATE __UNIX_JACK__ __LINUX_ALSA__ __LINUX_PULSE__)
# HAVE_GETTIMEOFDAY adds a member to a struct declared in RtAudio.h, so every
# includer must see the same value as RtAudio.cpp.
target_compile_definitions(rtaudio PUBLIC HAVE_GETTIMEOFDAY)
target_link_libraries(rtaudio PRIVATE PkgConfig::JACK PkgConfig::ALSA PkgConfig::PULSE
  PUBLIC Threads::Threads)

add_library(rtmidi STATIC "${RTMIDI_DIR}/RtMidi.cpp")
target_include_directories(rtmidi SYSTEM PUBLIC "${RTMIDI_DIR}")
target_compile_definitions(rtmidi PRIVATE __UNIX_JACK__ __LINUX_ALSA__)
# Without it setPortName does nothing under JACK.
include(CheckSymbolExists)
set(CMAKE_REQUIRED_INCLUDES ${JACK_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${JACK_LINK_LIBRARIES})
check_symbol_exists(jack_port_rename "jack/jack.h" ORRINVALE_JACK_HAS_PORT_RENAME)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
if(ORRINVALE_JACK_HAS_PORT_RENAME)
  target_compile_definitions(rtmidi PRIVATE JACK_HAS_PORT_RENAME)
endif()
target_link_libraries(rtmidi PRIVATE PkgConfig::JACK PkgConfig::ALSA PUBLIC Threads::Threads)

foreach(lib rtaudio rtmidi)
  set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
