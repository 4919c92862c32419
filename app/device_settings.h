#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio_driver.h"

namespace plugkit {

// The audio driver types, by their number in "settings.ini" and their place
// in the preferences dialog's driver list.
enum class DriverKind : std::uint32_t { Alsa = 0, Jack = 1, Pulse = 2 };
inline constexpr int kDriverKindCount = 3;

// The driver list's label of a driver type. Both any thread: fixed tables.
const char* DriverLabel(DriverKind kind);
// The audio API of a stored driver type; nothing for a number that names
// no driver.
std::optional<platform::AudioApi> AudioApiOfDriver(std::uint32_t driverType);

// The standalone program's choice of audio driver, devices, buffer, rate,
// channels and MIDI ports. Texts are UTF-8 and compared byte for byte.
struct DeviceSettings {
  std::string audioInputDevice = "Default Device";
  std::string audioOutputDevice = "Default Device";
  std::string midiInputPort = "off";
  std::string midiOutputPort = "off";
  std::uint32_t driverType = static_cast<std::uint32_t>(DriverKind::Alsa);
  std::uint32_t sampleRate = 44100;
  std::uint32_t bufferSize = 512;
  std::uint32_t midiInputChannel = 0;   // 0 = all, 1..16
  std::uint32_t midiOutputChannel = 0;  // 0 = all, 1..16
  // Device channels chosen for the plug-in's channels, counted from 1.
  std::uint32_t inputLeft = 1;
  std::uint32_t inputRight = 2;
  std::uint32_t outputLeft = 1;
  std::uint32_t outputRight = 2;

  bool operator==(const DeviceSettings&) const = default;
};

}  // namespace plugkit
