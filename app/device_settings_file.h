#pragma once

#include "app/device_settings.h"
#include "app/profile_text.h"

namespace plugkit {

// The thirteen keys of "settings.ini": section "audio" with "driver",
// "indev", "outdev", "in1", "in2", "out1", "out2", "buffer", "sr", section
// "midi" with "indev", "outdev", "inchan", "outchan". Both any thread: they
// touch only the records they are given.

// Reads every key into its field; a missing key gives its read default
// ("Built-in Input", "Built-in Output", "no input", "no output", the
// numbers of a new record). A number that is not a plain decimal number
// within its range counts as missing; "buffer" and "sr" are signed 32-bit
// numbers kept in their unsigned fields by their bits ("-1" reads as
// 4294967295), the others unsigned.
void ReadDeviceSettings(const ProfileText& file, DeviceSettings& settings);
// Writes the thirteen keys in their order, numbers in decimal, "buffer" and
// "sr" as signed numbers, so that every field reads back as it was.
void WriteDeviceSettings(const DeviceSettings& settings, ProfileText& file);

}  // namespace plugkit
