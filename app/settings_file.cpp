/*
 * Derives the settings file's path and moves device settings between memory and that file. Both
 * directions go through a ProfileText: loading reads the settings out of the parsed lines, storing
 * parses the file afresh, merges the settings in and writes the resulting text back whole. With an
 * empty path loading does nothing, while storing fails with a message.
 */
#include "app/settings_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "app/device_settings_file.h"
#include "app/profile_text.h"
#include "platform/file_io.h"
#include "platform/path_in_folder.h"
#include "synth/product_data_folder.h"

namespace plugkit {
namespace {

// Far above what the program writes; a larger file is not read.
constexpr std::int64_t kMaxSettingsFileBytes = 1 << 20;

bool Exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

// Cuts at the last slash: "/a/b/settings.ini" gives "/a/b". A bare name gives an empty string, and
// so does "/x"; LoadSettings then returns without touching anything.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The file's lines; none when it cannot be read.
ProfileText ReadProfile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadRegularFile(path, kMaxSettingsFileBytes, bytes)) return ProfileText();
  return ProfileText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string SettingsFilePath(const std::string& localAppData) {
  return platform::PathInFolder(ProductDataFolder(localAppData), "settings.ini");
}

void LoadSettings(const std::string& path, DeviceSettings& settings) {
  const std::string folder = FolderOf(path);
  if (folder.empty()) return;
  // A folder made just now holds no file yet, so settings keep the values the caller passed in.
  if (!Exists(folder)) {
    platform::CreateFolderWithParents(folder);
  } else if (Exists(path)) {
    ReadDeviceSettings(ReadProfile(path), settings);
  }
}

bool StoreSettings(const std::string& path, const DeviceSettings& settings, std::string* failure) {
  if (path.empty()) {
    if (failure) *failure = "No folder for the settings is known";
    return false;
  }
  // Read again, so that lines written meanwhile by hand stay.
  ProfileText file = ReadProfile(path);
  WriteDeviceSettings(settings, file);
  const std::string text = file.Text();
  return platform::WriteFileReplacing(path, text.data(), text.size(), failure);
}

}  // namespace plugkit
