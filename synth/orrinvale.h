#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/instance_context.h"
#include "core/state_chunk.h"
#include "platform/file_dialog.h"
#include "platform/single_file_dialog.h"
#include "platform/user_folders.h"
#include "synth/chord_engine.h"
#include "synth/grain_cloud_engine.h"
#include "synth/pending_dialog.h"
#include "synth/relaxed_atomic.h"
#include "synth/sample_slots.h"
#include "synth/scope_rings.h"
#include "synth/spectrum_sender.h"

// Each deliverable puts its own "orrinvale_api_base.h" on the include path:
// it names the wrapper base (`OrrinvaleApiBase`, an API class over
// PluginAPIBase and PluginProcessor, constructed from a PluginConfig and an
// InstanceContext) and whether that build declares MIDI input
// (`kOrrinvaleReceivesMidi`).
#include "orrinvale_api_base.h"

// Whether a wrapper base keeps the plug-in's state across runs itself, as
// the standalone program's says with kKeepsAutosave; hosts keep it in the
// plug-in builds.
template <class WrapperBase>
constexpr bool WrapperKeepsAutosave() {
  if constexpr (requires { WrapperBase::kKeepsAutosave; }) {
    return WrapperBase::kKeepsAutosave;
  } else {
    return false;
  }
}
inline constexpr bool kOrrinvaleKeepsAutosave = WrapperKeepsAutosave<OrrinvaleApiBase>();

// "autosave.orrinvale" in the product's folder of the per-user application
// data; empty without the folders.
std::string AutosaveFilePath(const platform::UserFolders* folders);
// Milliseconds since the process started, on a clock that never goes back.
double ProcessClockMs();

// The synthesizer: two sound channels (chord voices, grain cloud) under a
// smoothed master gain, 55 parameters, a web page as its editor, and its
// state as one byte chunk.
class Orrinvale final : public OrrinvaleApiBase {
 public:
  static constexpr int kMonoFeedFrames = 8192;
  // Every spectrum packet passes, silence included.
  static constexpr double kSpectrumThresholdDb = -100.0;

  explicit Orrinvale(const plugkit::InstanceContext& context);
  ~Orrinvale() override;

  // Maps the stored value of a sound parameter (0..20) into its engine
  // field; every other index changes nothing. Runs on whichever thread
  // reports the change.
  void ApplyParamChange(int paramIdx) override;
  // Installed as viewReadyCallback: shows the page from the module's
  // resources folder.
  void LoadEditorPage();

  // Page messages and the idle tick (orrinvale_page.cpp).
  bool HandleMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  void OnIdleTick() override;
  void HandlePageLoaded() override;
  bool AllowDownloadType(const char* mimeType) override;
  void ChooseDownloadPath(const char* fileName, std::string& outPath) override;
  void HandleDownloadDone(const char* path) override;
  void HandleDownloadFailed(const char* path) override;

  // State chunk, project files, file dialogs, remembered folders
  // (orrinvale_state.cpp).
  bool SaveState(plugkit::StateChunk& chunk) override;
  int LoadState(const plugkit::StateChunk& chunk, int startPos) override;
  void RunPendingDialog();
  bool RunFileDialog(bool save, const std::vector<platform::FileFilter>& filters, const char* defaultExtension,
                     const std::string& fallbackFolder, std::string& rememberedFolder,
                     std::function<void(const std::string& chosenPath)> onChosen);
  // False when nothing was loaded or saved; then `failure`, when given,
  // says why in words for the user.
  bool LoadProjectFile(const char* utf8Path, std::string* failure = nullptr);
  bool SaveProjectFile(const char* utf8Path, std::string* failure = nullptr);
  void LoadSampleFile(const char* utf8Path);
  bool DialogDirsPath(std::string& path);
  // Writes "dialogdirs.txt"; a write that fails is reported.
  bool SaveDialogDirs();
  // A file operation the user asked for failed: an error line in the log
  // and, where the deliverable gives one, a message box naming the file and
  // why.
  void ReportFileFailure(const char* action, const std::string& path, const std::string& reason);
  // Fills audioFolder and projectFolder from "dialogdirs.txt" when it opens.
  void ReadDialogDirs();

  // The autosave of the builds that keep one (orrinvale_autosave.cpp), all
  // on the UI thread. LoadAutosave restores the file, when there is one.
  void LoadAutosave();
  // The idle tick's writer: a change is written on the first tick more
  // than a second after the last attempt.
  void WriteAutosaveWhenDue();
  // Writes a change still unwritten at once (before a page reload reads
  // the file again, and at the end). A failed write stays due.
  void WritePendingAutosave();

  // Audio thread (orrinvale_render.cpp): renders both channels through tanh
  // under the master gain; allocates nothing, locks nothing. The whole block
  // is one SampleSlots::AudioBlock, so a sample load never rewrites a slot
  // the block may still read.
  void RenderAudioBlock(double** inputs, double** outputs, int nFrames) override;
  // Gives the engines the processor's sample rate when it is usable.
  void ResetAudioState() override;

  std::int32_t focusCountdown = 0;
  ChordEngine chordEngine;
  SampleSlots sampleSlots;
  GrainCloudEngine grainEngine;
  RelaxedAtomic<bool> mute = false;
  double masterGain = 1.0;
  double monoFeed[kMonoFeedFrames] = {};
  plugkit::ISpectrumSender<1, 4, 1024> spectrumSender{kSpectrumThresholdDb};
  bool pageLoaded = false;
  // As the page last said; a page that was not shown is sent no feeds.
  bool pageShown = true;
  ScopeRings scopeRings;
  std::string pageState;
  std::string pageStateResend;
  std::string samplePath;
  bool pageResyncPending = false;
  PendingDialog pendingDialog = kDialogNone;
  std::string audioFolder;
  std::string projectFolder;
  platform::SingleFileDialog fileDialog;
  // Changes count for the autosave once it has been loaded.
  bool autosaveArmed = false;
  bool autosaveDirty = false;
  // The time of the last write attempt, failed or not, on autosaveClockMs.
  double lastAutosaveMs = 0.0;
  std::function<double()> autosaveClockMs = &ProcessClockMs;
  // A failed write is logged once until a write succeeds again.
  bool autosaveFailureLogged = false;

 private:
  // RenderAudioBlock renders a host's block in chunks of this many frames.
  static constexpr int kRenderChunkFrames = 256;
  // Both channels of one chunk and the master mix, meaningless between calls.
  struct RenderBuffers {
    alignas(64) double chordLeft[kRenderChunkFrames];
    alignas(64) double chordRight[kRenderChunkFrames];
    alignas(64) double grainLeft[kRenderChunkFrames];
    alignas(64) double grainRight[kRenderChunkFrames];
    alignas(64) double rawGrainLeft[kRenderChunkFrames];
    alignas(64) double rawGrainRight[kRenderChunkFrames];
    alignas(64) double gain[kRenderChunkFrames];
  } renderBuffers_;
};
