/*
 * Sets up the plug-in and passes parameter changes on to the engines. The constructor defines the
 * parameters before anything else; the editor page loads later, when viewReadyCallback runs.
 * Destruction writes out any pending autosave.
 */
#include "synth/orrinvale.h"

#include <cstdint>

#include "core/iparam.h"
#include "synth/orrinvale_config.h"
#include "synth/orrinvale_params.h"
#include "synth/sound_param_mapping.h"
#include "webview/own_module_folder.h"

namespace {

constexpr std::int32_t kMaxScriptLength = 0x40000;

}  // namespace

Orrinvale::Orrinvale(const plugkit::InstanceContext& context)
    : OrrinvaleApiBase(OrrinvaleConfig(kOrrinvaleReceivesMidi), context) {
  DefineOrrinvaleParams(*this);
  // The engine holds a pointer to this member, which is declared before it and so destroyed after
  // it.
  grainEngine.samples = &sampleSlots;
  grainEngine.rngState = kGrainSeed;
  ReadDialogDirs();
  allowDevTools = true;
  maxScriptLength = kMaxScriptLength;
  viewReadyCallback = [this] { LoadEditorPage(); };
}

Orrinvale::~Orrinvale() {
  if constexpr (kOrrinvaleKeepsAutosave) WritePendingAutosave();
}

void Orrinvale::ApplyParamChange(int paramIdx) {
  if constexpr (kOrrinvaleKeepsAutosave) {
    // Marked before the lookup, so parameters that drive no engine field are saved too.
    if (autosaveArmed) autosaveDirty = true;
  }
  const plugkit::IParam* param = GetParam(paramIdx);
  if (param == nullptr) return;
  ApplySoundParam(*param, paramIdx, SoundParamTargets{chordEngine, grainEngine, mute});
}

void Orrinvale::LoadEditorPage() {
  plugkit::WebViewHost* host = Host();
  if (host == nullptr) return;
  std::string folder;
  if (plugkit::GetOwnModuleFolder(folder)) {
    host->NavigateToFile((folder + "/Resources/web/index.html").c_str());
  } else {
    host->NavigateToFile("index.html");
  }
}
