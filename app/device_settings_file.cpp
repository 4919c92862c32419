/*
 * Carries a DeviceSettings record to and from the "audio" and "midi" sections of a profile text
 * held in memory; loading and saving the file itself is left to the caller. Reading takes the keys
 * one at a time, each with its own fallback, so one bad entry costs that field and leaves the
 * others intact. Writing mirrors it key by key, so a key or number format changed on one side must
 * change on the other.
 */
#include "app/device_settings_file.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace plugkit {
namespace {

constexpr const char* kAudio = "audio";
constexpr const char* kMidi = "midi";

void ReadText(const ProfileText& file, const char* section, const char* key, const char* readDefault,
              std::string& field) {
  // The fallback stands in for a missing key; a key that is there with an empty value gives an
  // empty text.
  field = file.Read(section, key).value_or(readDefault);
}

// A plain decimal number of type Number (a leading '-' only for a signed
// one) into the unsigned field, a signed one by its two's complement bits.
template <class Number>
void ReadNumber(const ProfileText& file, const char* section, const char* key, std::uint32_t& field,
                std::uint32_t readDefault) {
  // Set first, so that each way out that rejects the text leaves the default in place.
  field = readDefault;
  const std::optional<std::string> text = file.Read(section, key);
  if (!text || text->empty()) return;
  Number value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // from_chars stops at the first character it cannot use, so "512x" is rejected because stop
  // falls short of the end; a number too large for Number sets error.
  if (error == std::errc() && stop == end) field = static_cast<std::uint32_t>(value);
}

std::string UnsignedText(std::uint32_t value) { return std::to_string(value); }
// 3000000000 becomes "-1294967296": its unsigned form would be out of range for the signed read
// and come back as the default.
std::string SignedText(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }

}  // namespace

void ReadDeviceSettings(const ProfileText& file, DeviceSettings& settings) {
  // Number defaults come from a new record, not from what settings held before; the text defaults
  // below differ from a new record's own texts.
  const DeviceSettings fresh;
  ReadNumber<std::uint32_t>(file, kAudio, "driver", settings.driverType, fresh.driverType);
  ReadText(file, kAudio, "indev", "Built-in Input", settings.audioInputDevice);
  ReadText(file, kAudio, "outdev", "Built-in Output", settings.audioOutputDevice);
  ReadNumber<std::uint32_t>(file, kAudio, "in1", settings.inputLeft, fresh.inputLeft);
  ReadNumber<std::uint32_t>(file, kAudio, "in2", settings.inputRight, fresh.inputRight);
  ReadNumber<std::uint32_t>(file, kAudio, "out1", settings.outputLeft, fresh.outputLeft);
  ReadNumber<std::uint32_t>(file, kAudio, "out2", settings.outputRight, fresh.outputRight);
  ReadNumber<std::int32_t>(file, kAudio, "buffer", settings.bufferSize, fresh.bufferSize);
  ReadNumber<std::int32_t>(file, kAudio, "sr", settings.sampleRate, fresh.sampleRate);
  ReadText(file, kMidi, "indev", "no input", settings.midiInputPort);
  ReadText(file, kMidi, "outdev", "no output", settings.midiOutputPort);
  ReadNumber<std::uint32_t>(file, kMidi, "inchan", settings.midiInputChannel, fresh.midiInputChannel);
  ReadNumber<std::uint32_t>(file, kMidi, "outchan", settings.midiOutputChannel, fresh.midiOutputChannel);
}

void WriteDeviceSettings(const DeviceSettings& settings, ProfileText& file) {
  file.Write(kAudio, "driver", UnsignedText(settings.driverType));
  file.Write(kAudio, "indev", settings.audioInputDevice);
  file.Write(kAudio, "outdev", settings.audioOutputDevice);
  file.Write(kAudio, "in1", UnsignedText(settings.inputLeft));
  file.Write(kAudio, "in2", UnsignedText(settings.inputRight));
  file.Write(kAudio, "out1", UnsignedText(settings.outputLeft));
  file.Write(kAudio, "out2", UnsignedText(settings.outputRight));
  file.Write(kAudio, "buffer", SignedText(settings.bufferSize));
  file.Write(kAudio, "sr", SignedText(settings.sampleRate));
  file.Write(kMidi, "indev", settings.midiInputPort);
  file.Write(kMidi, "outdev", settings.midiOutputPort);
  file.Write(kMidi, "inchan", UnsignedText(settings.midiInputChannel));
  file.Write(kMidi, "outchan", UnsignedText(settings.midiOutputChannel));
}

}  // namespace plugkit
