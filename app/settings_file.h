#pragma once

#include <string>

#include "app/device_settings.h"

namespace plugkit {

// Load and store run on the UI thread, which owns the host's settings; the
// path is text only, for any thread.
//
// "settings.ini" in the product's folder under localAppData; empty when
// localAppData is empty.
std::string SettingsFilePath(const std::string& localAppData);

// Reads the file's keys into settings when the file exists (one that
// cannot be read gives the read defaults, as an empty one); creates the
// product folder, with its parents, when it is missing.
void LoadSettings(const std::string& path, DeviceSettings& settings);
// Writes the thirteen keys into the file, keeping its other lines, by
// replacing the whole file in one step. False when it could not be written;
// then `failure`, when given, says why.
bool StoreSettings(const std::string& path, const DeviceSettings& settings, std::string* failure = nullptr);

}  // namespace plugkit
