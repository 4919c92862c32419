// The autosave: the whole state in "autosave.orrinvale", written about once
// a second while something changes and read back at every page load.
#include <chrono>

#include "core/state_chunk.h"
#include "platform/file_io.h"
#include "platform/path_in_folder.h"
#include "synth/orrinvale.h"
#include "synth/product_data_folder.h"
#include "synth/project_file.h"

namespace {

constexpr double kAutosaveIntervalMs = 1000.0;

const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

}  // namespace

std::string AutosaveFilePath(const platform::UserFolders* folders) {
  if (folders == nullptr) return std::string();
  return platform::PathInFolder(ProductDataFolder(folders->LocalAppData()), "autosave.orrinvale");
}

double ProcessClockMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
}

void Orrinvale::LoadAutosave() {
  plugkit::StateChunk chunk;
  const std::string path = AutosaveFilePath(services.userFolders);
  // Missing, empty or unreadable: the plug-in keeps what it has.
  if (path.empty() || !ReadProjectFile(path, chunk)) return;
  LoadState(chunk, 0);
}

void Orrinvale::WriteAutosaveWhenDue() {
  if (!autosaveDirty) return;
  if (autosaveClockMs() - lastAutosaveMs <= kAutosaveIntervalMs) return;
  WritePendingAutosave();
}

void Orrinvale::WritePendingAutosave() {
  if (!autosaveDirty) return;
  autosaveDirty = false;
  lastAutosaveMs = autosaveClockMs();
  const std::string path = AutosaveFilePath(services.userFolders);
  if (path.empty()) return;
  platform::CreateFolderWithParents(path.substr(0, path.rfind('/')));
  plugkit::StateChunk chunk;
  std::string failure = "The state could not be saved";
  if (SaveState(chunk) && WriteProjectFile(path, chunk, &failure)) {
    autosaveFailureLogged = false;
    return;
  }
  // The previous file stays whole. The attempt counts as the last write, so
  // the next one comes a second later, not on every tick of a full disk.
  autosaveDirty = true;
  if (!autosaveFailureLogged) {
    autosaveFailureLogged = true;
    log.Write(platform::LogLevel::Error, "the autosave could not be written to \"%s\": %s", path.c_str(),
              failure.c_str());
  }
}
