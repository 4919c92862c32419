#include "synth/orrinvale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/iparam.h"
#include "synth/clamp_or_midpoint.h"
#include "synth/orrinvale_config.h"
#include "synth/orrinvale_params.h"
#include "webview/own_module_folder.h"

namespace {

constexpr std::int32_t kMaxScriptLength = 0x40000;

// A value that maps to something not finite leaves the engine's previous
// setting in place, so a NaN or infinite parameter value never reaches the
// sound.
void StoreIfFinite(double& field, double mapped) {
  if (std::isfinite(mapped)) field = mapped;
}

// The nearest index of a choice from its normalized position; a NaN
// position keeps the previous index, so the index stays in 0..lastIndex for
// every input.
void StoreChoiceIndex(std::int32_t& field, double normalized, int lastIndex) {
  if (std::isnan(normalized)) return;
  field = static_cast<std::int32_t>(std::clamp(normalized, 0.0, 1.0) * lastIndex + 0.5);
}

}  // namespace

Orrinvale::Orrinvale(const plugkit::InstanceContext& context)
    : OrrinvaleApiBase(OrrinvaleConfig(kOrrinvaleReceivesMidi), context) {
  DefineOrrinvaleParams(*this);
  grainEngine.samples = &sampleSlots;
  grainEngine.rngState = kGrainSeed;
  ReadDialogDirs();
  allowDevTools = true;
  maxScriptLength = kMaxScriptLength;
  viewReadyCallback = [this] { LoadEditorPage(); };
}

Orrinvale::~Orrinvale() = default;

void Orrinvale::ApplyParamChange(int paramIdx) {
  const plugkit::IParam* param = GetParam(paramIdx);
  if (param == nullptr) return;
  const double v = param->value.load();
  const double p = v / 100.0;
  switch (paramIdx) {
    case kParamVolume:
      StoreIfFinite(chordEngine.volume, std::clamp(p, 0.0, 1.0));
      break;
    case kParamRoot:
      StoreIfFinite(chordEngine.rootHz, v);
      break;
    case kParamChord:
      StoreChoiceIndex(chordEngine.chordIndex, param->Normalize(v), 4);
      break;
    case kParamDetune:
      StoreIfFinite(chordEngine.detune, std::clamp(p, 0.0, 1.0));
      break;
    case kParamMovement:
      StoreIfFinite(chordEngine.lfoRate, std::pow(50.0, std::clamp(p, 0.0, 1.0)) * 0.02);
      break;
    case kParamFilterCutoff:
      StoreIfFinite(chordEngine.cutoffHz, v);
      break;
    case kParamFilterResonance:
      StoreIfFinite(chordEngine.resonance, std::clamp(p, 0.0, 1.0));
      break;
    case kParamInversion:
      StoreChoiceIndex(chordEngine.inversion, param->Normalize(v), 3);
      break;
    case kParamCh2Volume:
      grainEngine.volume = ClampOrMidpoint(p, 0.0, 1.0);
      break;
    case kParamCh2Density:
      grainEngine.density = ClampOrMidpoint(v, 0.2, 120.0);
      break;
    case kParamCh2Duration:
      StoreIfFinite(grainEngine.durationMs, v > 1.0 ? v : 1.0);
      break;
    case kParamCh2Pitch:
      StoreIfFinite(grainEngine.pitchHz, std::clamp(p + 1.0, 0.05, 4.0) * 440.0);
      break;
    case kParamCh2EnvShape:
      grainEngine.envShape = ClampOrMidpoint(p, 0.0, 1.0);
      break;
    case kParamCh2DensitySpread:
      grainEngine.densitySpread = ClampOrMidpoint(p, 0.0, 1.0);
      break;
    case kParamCh2DurationSpread:
      grainEngine.durationSpread = ClampOrMidpoint(p, 0.0, 1.0);
      break;
    case kParamCh2StereoSpread:
      grainEngine.stereoSpread = ClampOrMidpoint(p, 0.0, 1.0);
      break;
    case kParamCh2Jitter:
      grainEngine.jitter = ClampOrMidpoint(p, 0.0, 1.0);
      break;
    case kParamCh2Doubling:
      grainEngine.doublingMix = ClampOrMidpoint(p, 0.0, 1.0);
      break;
    case kParamCh2DblTime:
      grainEngine.doublingTimeMs = ClampOrMidpoint(v, 10.0, 150.0);
      break;
    case kParamCh2DblFeedback:
      grainEngine.doublingFeedback = ClampOrMidpoint(p, 0.0, 0.95);
      break;
    case kParamMute:
      mute = v >= 0.5;
      break;
    default:
      break;
  }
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
