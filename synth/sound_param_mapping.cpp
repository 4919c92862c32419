#include "synth/sound_param_mapping.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "synth/clamp_or_midpoint.h"
#include "synth/orrinvale_params.h"

namespace {

// Sequentially consistent, so that the read of the parameter that follows
// cannot be ordered before this store (see ApplySoundParam).
template <typename T>
void Publish(RelaxedAtomic<T>& field, T value) {
  field.store(value, std::memory_order_seq_cst);
}

// A value that maps to something not finite leaves the engine's previous
// setting in place, so a NaN or infinite parameter value never reaches the
// sound.
void PublishIfFinite(RelaxedAtomic<double>& field, double mapped) {
  if (std::isfinite(mapped)) Publish(field, mapped);
}

// The nearest index of a choice from its normalized position; a NaN
// position keeps the previous index, so the index stays in 0..lastIndex for
// every input.
void PublishChoiceIndex(RelaxedAtomic<int32_t>& field, double normalized, int lastIndex) {
  if (std::isnan(normalized)) return;
  Publish(field, static_cast<int32_t>(std::clamp(normalized, 0.0, 1.0) * lastIndex + 0.5));
}

void Map(const plugkit::IParam& param, int paramIdx, double v, const SoundParamTargets& targets) {
  ChordEngine& chord = targets.chord;
  GrainCloudEngine& grains = targets.grains;
  const double p = v / 100.0;
  switch (paramIdx) {
    case kParamVolume:
      PublishIfFinite(chord.volume, std::clamp(p, 0.0, 1.0));
      break;
    case kParamRoot:
      PublishIfFinite(chord.rootHz, v);
      break;
    case kParamChord:
      PublishChoiceIndex(chord.chordIndex, param.Normalize(v), 4);
      break;
    case kParamDetune:
      PublishIfFinite(chord.detune, std::clamp(p, 0.0, 1.0));
      break;
    case kParamMovement:
      PublishIfFinite(chord.lfoRate, std::pow(50.0, std::clamp(p, 0.0, 1.0)) * 0.02);
      break;
    case kParamFilterCutoff:
      PublishIfFinite(chord.cutoffHz, v);
      break;
    case kParamFilterResonance:
      PublishIfFinite(chord.resonance, std::clamp(p, 0.0, 1.0));
      break;
    case kParamInversion:
      PublishChoiceIndex(chord.inversion, param.Normalize(v), 3);
      break;
    case kParamCh2Volume:
      Publish(grains.volume, ClampOrMidpoint(p, 0.0, 1.0));
      break;
    case kParamCh2Density:
      Publish(grains.density, ClampOrMidpoint(v, 0.2, 120.0));
      break;
    case kParamCh2Duration:
      PublishIfFinite(grains.durationMs, v > 1.0 ? v : 1.0);
      break;
    case kParamCh2Pitch:
      PublishIfFinite(grains.pitchHz, std::clamp(p + 1.0, 0.05, 4.0) * 440.0);
      break;
    case kParamCh2EnvShape:
      Publish(grains.envShape, ClampOrMidpoint(p, 0.0, 1.0));
      break;
    case kParamCh2DensitySpread:
      Publish(grains.densitySpread, ClampOrMidpoint(p, 0.0, 1.0));
      break;
    case kParamCh2DurationSpread:
      Publish(grains.durationSpread, ClampOrMidpoint(p, 0.0, 1.0));
      break;
    case kParamCh2StereoSpread:
      Publish(grains.stereoSpread, ClampOrMidpoint(p, 0.0, 1.0));
      break;
    case kParamCh2Jitter:
      Publish(grains.jitter, ClampOrMidpoint(p, 0.0, 1.0));
      break;
    case kParamCh2Doubling:
      Publish(grains.doublingMix, ClampOrMidpoint(p, 0.0, 1.0));
      break;
    case kParamCh2DblTime:
      Publish(grains.doublingTimeMs, ClampOrMidpoint(v, 10.0, 150.0));
      break;
    case kParamCh2DblFeedback:
      Publish(grains.doublingFeedback, ClampOrMidpoint(p, 0.0, 0.95));
      break;
    case kParamMute:
      Publish(targets.mute, v >= 0.5);
      break;
    default:
      break;
  }
}

}  // namespace

// Two threads may each store a value and then map it. Should the mapping of
// the older value land last in the field, its writer reads the parameter
// again after that store and finds the newer value (the stores to the
// parameter and to the field, and this read, are all sequentially
// consistent), so it maps again. Each repetition means that another store
// to the parameter came in meanwhile: the loop ends once the parameter holds
// still.
void ApplySoundParam(const plugkit::IParam& param, int paramIdx, const SoundParamTargets& targets) {
  if (paramIdx < 0 || paramIdx >= kFirstVisualizerParam) return;
  double v = param.value.load(std::memory_order_seq_cst);
  for (;;) {
    Map(param, paramIdx, v, targets);
    const double now = param.value.load(std::memory_order_seq_cst);
    if (std::bit_cast<uint64_t>(now) == std::bit_cast<uint64_t>(v)) return;
    v = now;
  }
}
