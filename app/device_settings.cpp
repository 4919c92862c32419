/*
 * Maps driver types to their dialog labels and, for stored numbers, to the platform's audio API.
 */
#include "app/device_settings.h"

namespace plugkit {

const char* DriverLabel(DriverKind kind) {
  switch (kind) {
    case DriverKind::Alsa:
      return "ALSA";
    case DriverKind::Jack:
      return "JACK";
    case DriverKind::Pulse:
      return "PulseAudio";
  }
  return "";
}

// Takes the raw number, not a DriverKind, because a settings file can hold any value: 2 gives
// Pulse, 3 gives nothing.
std::optional<platform::AudioApi> AudioApiOfDriver(std::uint32_t driverType) {
  switch (driverType) {
    case static_cast<std::uint32_t>(DriverKind::Alsa):
      return platform::AudioApi::Alsa;
    case static_cast<std::uint32_t>(DriverKind::Jack):
      return platform::AudioApi::Jack;
    case static_cast<std::uint32_t>(DriverKind::Pulse):
      return platform::AudioApi::Pulse;
    default:
      return std::nullopt;
  }
}

}  // namespace plugkit
