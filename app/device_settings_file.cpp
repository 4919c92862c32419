/*
 * Carries the device settings between their record and the text of an INI file. Reading and
 * writing use the same section and key names, so a key changed on one side must change on the
 * other. Reading goes through two helpers, one for texts and one for numbers, which put a default
 * in the field when the file gives nothing usable. The key "indev" or "outdev" stands in both
 * sections, and the section tells audio from MIDI.
 */
#include "app/device_settings_file.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace plugkit {
namespace {

constexpr const char* kAudio = "audio";
constexpr const char* kMidi = "midi";

// "buffer" and "sr" are written as signed numbers.
constexpr std::uint32_t kSignedMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
constexpr std::uint32_t kUnsignedMax = std::numeric_limits<std::uint32_t>::max();

// The default replaces a missing key only: a key that is present with an empty value gives an
// empty text.
void ReadText(const ProfileText& file, const char* section, const char* key, const char* readDefault,
              std::string& field) {
  field = file.Read(section, key).value_or(readDefault);
}

void ReadNumber(const ProfileText& file, const char* section, const char* key, std::uint32_t max,
                std::uint32_t& field, std::uint32_t readDefault) {
  // The default goes in first, so each way out below leaves a defined value and nothing of the
  // field's earlier content.
  field = readDefault;
  const std::optional<std::string> text = file.Read(section, key);
  if (!text || text->empty()) return;
  std::uint32_t value = 0;
  const char* end = text->data() + text->size();
  // For an unsigned target from_chars takes no sign and no leading blank, and reports overflow as
  // an error. "512x" parses as 512 but stops before the end, so it is refused by the comparison
  // with end.
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error == std::errc() && stop == end && value <= max) field = value;
}

}  // namespace

void ReadDeviceSettings(const ProfileText& file, DeviceSettings& settings) {
  // Supplies the numeric defaults from the record itself, so they follow a change there. The text
  // defaults differ from the record's: a missing "indev" gives "Built-in Input", not "Default
  // Device".
  const DeviceSettings fresh;
  ReadNumber(file, kAudio, "driver", kUnsignedMax, settings.driverType, fresh.driverType);
  ReadText(file, kAudio, "indev", "Built-in Input", settings.audioInputDevice);
  ReadText(file, kAudio, "outdev", "Built-in Output", settings.audioOutputDevice);
  ReadNumber(file, kAudio, "in1", kUnsignedMax, settings.inputLeft, fresh.inputLeft);
  ReadNumber(file, kAudio, "in2", kUnsignedMax, settings.inputRight, fresh.inputRight);
  ReadNumber(file, kAudio, "out1", kUnsignedMax, settings.outputLeft, fresh.outputLeft);
  ReadNumber(file, kAudio, "out2", kUnsignedMax, settings.outputRight, fresh.outputRight);
  // The signed limit applies here: 2147483647 is taken, 2147483648 falls back to 512.
  ReadNumber(file, kAudio, "buffer", kSignedMax, settings.bufferSize, fresh.bufferSize);
  ReadNumber(file, kAudio, "sr", kSignedMax, settings.sampleRate, fresh.sampleRate);
  ReadText(file, kMidi, "indev", "no input", settings.midiInputPort);
  ReadText(file, kMidi, "outdev", "no output", settings.midiOutputPort);
  ReadNumber(file, kMidi, "inchan", kUnsignedMax, settings.midiInputChannel, fresh.midiInputChannel);
  ReadNumber(file, kMidi, "outchan", kUnsignedMax, settings.midiOutputChannel, fresh.midiOutputChannel);
}

// Each Write replaces a key's line where it stands or adds one, so other keys and comments already
// in the file stay.
void WriteDeviceSettings(const DeviceSettings& settings, ProfileText& file) {
  const auto number = [](std::uint32_t value) { return std::to_string(value); };
  file.Write(kAudio, "driver", number(settings.driverType));
  file.Write(kAudio, "indev", settings.audioInputDevice);
  file.Write(kAudio, "outdev", settings.audioOutputDevice);
  file.Write(kAudio, "in1", number(settings.inputLeft));
  file.Write(kAudio, "in2", number(settings.inputRight));
  file.Write(kAudio, "out1", number(settings.outputLeft));
  file.Write(kAudio, "out2", number(settings.outputRight));
  file.Write(kAudio, "buffer", number(settings.bufferSize));
  file.Write(kAudio, "sr", number(settings.sampleRate));
  file.Write(kMidi, "indev", settings.midiInputPort);
  file.Write(kMidi, "outdev", settings.midiOutputPort);
  file.Write(kMidi, "inchan", number(settings.midiInputChannel));
  file.Write(kMidi, "outchan", number(settings.midiOutputChannel));
}

}  // namespace plugkit
