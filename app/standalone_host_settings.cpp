// The standalone host's "settings.ini".
#include "app/plugin_app.h"
#include "app/settings_file.h"
#include "app/standalone_host.h"
#include "platform/user_folders.h"

namespace plugkit {

bool StandaloneHost::LoadSettingsFile() {
  const platform::UserFolders* folders = services_.plugin.userFolders;
  // Without user folders the path is empty: loading then leaves currentSettings as they are, and
  // the store below takes the failure route.
  settingsFilePath = folders != nullptr ? SettingsFilePath(folders->LocalAppData()) : std::string();
  LoadSettings(settingsFilePath, currentSettings);
  StoreSettingsFile();
  return true;
}

void StandaloneHost::StoreSettingsFile() {
  std::string failure;
  if (StoreSettings(settingsFilePath, currentSettings, &failure)) return;
  plugin->log.Write(platform::LogLevel::Error, "the settings could not be saved to \"%s\": %s",
                    settingsFilePath.c_str(), failure.c_str());
  // The log line above is written at each failed save; the flag limits only the message box. It is
  // set before the box opens, so a save failing meanwhile opens no second one.
  if (settingsFailureReported_) return;
  settingsFailureReported_ = true;
  services_.messageBox.Show(MessageOwner(), "The settings could not be saved to:\n" + settingsFilePath + "\n\n" + failure,
                            "Error", platform::MessageBoxButtons::Ok);
}

}  // namespace plugkit
