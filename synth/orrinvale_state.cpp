/*
 * Moves the synthesizer's state between memory, state chunks and files, and runs the file dialogs
 * the page asks for. A page message only records a pending dialog; the idle tick calls
 * RunPendingDialog, whose callbacks load a sample or save or open a project. SaveState and
 * LoadState are shared by project files and the autosave. Loading a current state does not touch
 * the page or the sample directly: it sets pageResyncPending, and a later idle tick sends the
 * values and loads the sample from samplePath.
 */
#include "synth/orrinvale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/change_origin.h"
#include "platform/file_io.h"
#include "platform/log_sink.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"
#include "synth/dialog_dirs.h"
#include "synth/page_messages.h"
#include "synth/project_file.h"
#include "synth/synth_state_chunk.h"

namespace {

// An audio file of 2 GiB or more is not loaded by path: its size must fit a
// signed 32-bit count.
constexpr std::int64_t kMaxSampleFileBytes = INT32_MAX;

// Built on first use and kept for the life of the process, so the returned reference stays valid.
const std::vector<platform::FileFilter>& AudioFilters() {
  static const std::vector<platform::FileFilter> filters = {
      {"Audio files (wav, aiff, mp3, flac)", {"*.wav", "*.aif", "*.aiff", "*.aifc", "*.mp3", "*.flac"}},
      {"All files", {"*.*"}},
  };
  return filters;
}

const std::vector<platform::FileFilter>& ProjectFilters() {
  static const std::vector<platform::FileFilter> filters = {
      {"Orrinvale project (*.orrinvale)", {"*.orrinvale"}},
  };
  return filters;
}

// Takes the folder getter as a member pointer, so the dialogs share one check for a missing folder
// service. The empty result leaves the dialog without an initial folder.
std::string FallbackFolder(const platform::UserFolders* folders,
                           std::string (platform::UserFolders::*folder)() const) {
  return folders ? (folders->*folder)() : std::string();
}

// The folder of a chosen file with its trailing separator; empty when the
// path names none.
std::string FolderOf(const std::string& path) {
  // Only forward slashes count here: "C:/Music/a.wav" gives "C:/Music/", while a bare "a.wav"
  // gives an empty string, and the caller then keeps the folder it had.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

constexpr const char* kNoFileNamed = "No file was named";
constexpr const char* kDamagedProject = "The project is cut short or damaged";

// Returns false in every case, so a caller can set the reason and leave in one statement. The
// reason is optional.
bool Fail(std::string* failure, const char* reason) {
  if (failure) *failure = reason;
  return false;
}

// What the page shows: the text after the last separator of either kind.
std::string SampleName(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

// The header with the two texts comes first and the parameter values follow. LoadState relies on
// that order when it continues at paramsPos. If the header cannot be written, the parameters are
// not attempted.
bool Orrinvale::SaveState(plugkit::StateChunk& chunk) {
  return WriteSynthStateHeader(chunk, pageState, samplePath) && SerializeParams(chunk);
}

// Returns the position after what was read, or -1 for an unreadable chunk. A retired chunk counts
// as fully consumed, although nothing is taken from it.
int Orrinvale::LoadState(const plugkit::StateChunk& chunk, int startPos) {
  SynthStateContents contents = ReadSynthStateChunk(chunk, startPos, ParamCount());
  switch (contents.kind) {
    case SynthStateKind::kRetired:
      return chunk.Size();
    case SynthStateKind::kCurrent:
      // The texts are set before the values are announced.
      if (contents.pageState) {
        // Copied first and moved second, because the move empties the source. pageState is what
        // the next save writes; pageStateResend is what the idle tick sends to the page.
        pageState = *contents.pageState;
        pageStateResend = std::move(*contents.pageState);
      }
      samplePath = std::move(contents.samplePath);
      // The idle tick does nothing until the page has loaded, so the flag simply waits if a host
      // restores the state before the editor is open.
      pageResyncPending = true;
      return UnserializeParams(chunk, contents.paramsPos);
    // Bare values carry no texts, so the page state and the sample path stay as they are.
    case SynthStateKind::kBareParams:
      return UnserializeParams(chunk, contents.paramsPos);
    case SynthStateKind::kUnreadable:
      break;
  }
  // A chunk that is not whole changes nothing; every parameter is still
  // announced, as after any load.
  AnnounceAllParams(plugkit::ChangeOrigin::Preset);
  return -1;
}

void Orrinvale::RunPendingDialog() {
  const PendingDialog dialog = pendingDialog;
  // Cleared before the dialog opens: a tick that runs while it is open must not start it again,
  // and a request made in the meantime must not be wiped afterwards.
  pendingDialog = kDialogNone;
  const platform::UserFolders* folders = services.userFolders;
  switch (dialog) {
    case kDialogOpenSample:
      RunFileDialog(false, AudioFilters(), "wav", FallbackFolder(folders, &platform::UserFolders::Music), audioFolder,
                    [this](const std::string& path) {
                      LoadSampleFile(path.c_str());
                      SaveDialogDirs();
                    });
      break;
    case kDialogSaveProject:
      RunFileDialog(true, ProjectFilters(), kProjectFileExtension,
                    FallbackFolder(folders, &platform::UserFolders::Documents), projectFolder,
                    [this](const std::string& path) {
                      // Saved before the project is written, so the folder is remembered even if
                      // the write fails.
                      SaveDialogDirs();
                      std::string failure;
                      if (!SaveProjectFile(path.c_str(), &failure)) {
                        ReportFileFailure("Failed to save the project", path, failure);
                      }
                    });
      break;
    case kDialogOpenProject:
      RunFileDialog(false, ProjectFilters(), kProjectFileExtension,
                    FallbackFolder(folders, &platform::UserFolders::Documents), projectFolder,
                    [this](const std::string& path) {
                      SaveDialogDirs();
                      std::string failure;
                      if (!LoadProjectFile(path.c_str(), &failure)) {
                        ReportFileFailure("Failed to open the project", path, failure);
                      }
                    });
      break;
    case kDialogNone:
      break;
  }
}

bool Orrinvale::RunFileDialog(bool save, const std::vector<platform::FileFilter>& filters,
                              const char* defaultExtension, const std::string& fallbackFolder,
                              std::string& rememberedFolder,
                              std::function<void(const std::string& chosenPath)> onChosen) {
  platform::FileDialog* dialog = services.fileDialog;
  if (!dialog) return false;
  platform::FileDialogRequest request;
  request.save = save;
  request.filters = filters;
  // The folder of the last chosen file wins; the fallback serves only until one has been
  // remembered.
  request.initialFolder = rememberedFolder.empty() ? fallbackFolder : rememberedFolder;
  request.defaultExtension = defaultExtension ? defaultExtension : "";
  // fileDialog drops the answer once this object is gone, so the folder it
  // refers to still exists whenever this runs.
  return fileDialog.Show(*dialog, request,
                         [&rememberedFolder, onChosen = std::move(onChosen)](std::optional<std::string> chosenPath) {
                           // No path or an empty one means nothing was chosen: the remembered
                           // folder stays and onChosen does not run.
                           if (!chosenPath || chosenPath->empty()) return;
                           std::string folder = FolderOf(*chosenPath);
                           // Updated before onChosen, whose callbacks call SaveDialogDirs and
                           // would otherwise write the old folder.
                           if (!folder.empty()) rememberedFolder = std::move(folder);
                           onChosen(*chosenPath);
                         });
}

// Classifies the chunk before applying it, so a file refused by the switch changes neither
// parameters nor texts.
bool Orrinvale::LoadProjectFile(const char* utf8Path, std::string* failure) {
  plugkit::StateChunk chunk;
  if (!utf8Path) return Fail(failure, kNoFileNamed);
  if (!ReadProjectFile(utf8Path, chunk, failure)) return false;
  // A project file holds a state chunk with its tag; anything else would be
  // taken for bare parameter values, so it is refused whole.
  switch (ReadSynthStateChunk(chunk, 0, ParamCount()).kind) {
    case SynthStateKind::kCurrent:
      break;
    // LoadState would return the chunk's size here, which reads as success, so the older format
    // has to be refused before that call.
    case SynthStateKind::kRetired:
      return Fail(failure, "It was saved in an older format that holds nothing to open");
    case SynthStateKind::kBareParams:
      return Fail(failure, "It is not an Orrinvale project");
    case SynthStateKind::kUnreadable:
      return Fail(failure, kDamagedProject);
  }
  return LoadState(chunk, 0) >= 0 || Fail(failure, kDamagedProject);
}

bool Orrinvale::SaveProjectFile(const char* utf8Path, std::string* failure) {
  plugkit::StateChunk chunk;
  if (!utf8Path) return Fail(failure, kNoFileNamed);
  // The chunk is complete in memory before the file is written, so a failure here leaves an
  // existing project untouched.
  if (!SaveState(chunk)) return Fail(failure, "There is not enough memory to save it");
  return WriteProjectFile(utf8Path, chunk, failure);
}

void Orrinvale::LoadSampleFile(const char* utf8Path) {
  // Copied first: the caller may pass samplePath itself.
  const std::string path = utf8Path ? utf8Path : "";
  bool loaded = false;
  {
    // Scoped so that the file's bytes, possibly close to 2 GiB, are released before the page is
    // told.
    std::vector<std::uint8_t> image;
    loaded = platform::ReadRegularFile(path, kMaxSampleFileBytes, image) && !image.empty() &&
             sampleSlots.LoadFromMemory(image.data(), image.size());
  }
  plugkit::PushSampleLoaded(*this, loaded);
  if (!loaded) {
    // The active slot is untouched: the previous sample keeps playing.
    samplePath.clear();
    return;
  }
  // Set only after a successful load. SaveState stores this path rather than the audio itself, so
  // a restored state needs the file to be still there.
  samplePath = path;
  plugkit::PushPageText(*this, plugkit::PageMsgTag::kMsgSampleName, SampleName(path));
}

bool Orrinvale::DialogDirsPath(std::string& path) {
  const platform::UserFolders* folders = services.userFolders;
  path = folders ? DialogDirsFilePath(folders->LocalAppData()) : std::string();
  return !path.empty();
}

// Writes both folders at once. A failed write is reported here, so callers can ignore the result;
// having no path for the file returns false without a report.
bool Orrinvale::SaveDialogDirs() {
  std::string path;
  if (!DialogDirsPath(path)) return false;
  std::string failure;
  if (WriteDialogDirsFile(path, {audioFolder, projectFolder}, &failure)) return true;
  ReportFileFailure("Failed to save the remembered folders", path, failure);
  return false;
}

void Orrinvale::ReportFileFailure(const char* action, const std::string& path, const std::string& reason) {
  log.Write(platform::LogLevel::Error, "%s %s: %s", action, path.c_str(), reason.c_str());
  if (services.messageBox) {
    services.messageBox->Show(editorWindow, std::string(action) + "\n" + path + "\n\n" + reason, "Error",
                              platform::MessageBoxButtons::Ok);
  }
}

void Orrinvale::ReadDialogDirs() {
  std::string path;
  if (!DialogDirsPath(path)) return;
  // Without a readable file both folders keep their values, and a folder that is empty makes its
  // dialog open at the fallback.
  if (std::optional<DialogDirs> dirs = ReadDialogDirsFile(path)) {
    audioFolder = std::move(dirs->audioFolder);
    projectFolder = std::move(dirs->projectFolder);
  }
}
