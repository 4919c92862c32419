#pragma once

#include "core/ieditor_delegate.h"

inline constexpr int kOrrinvaleParamCount = 55;

// The parameters that drive the sound, by index. Indices from
// kFirstVisualizerParam on only feed the page's visualizers.
enum OrrinvaleParam : int {
  kParamVolume = 0,
  kParamRoot,
  kParamChord,
  kParamDetune,
  kParamMovement,
  kParamFilterCutoff,
  kParamFilterResonance,
  kParamInversion,
  kParamCh2Volume,
  kParamCh2Density,
  kParamCh2Duration,
  kParamCh2Pitch,
  kParamCh2EnvShape,
  kParamCh2DensitySpread,
  kParamCh2DurationSpread,
  kParamCh2StereoSpread,
  kParamCh2Jitter,
  kParamCh2Doubling,
  kParamCh2DblTime,
  kParamCh2DblFeedback,
  kParamMute,
  kFirstVisualizerParam,
};

// Defines all 55 parameters of the delegate, which must hold at least that
// many records, in index order.
void DefineOrrinvaleParams(plugkit::IEditorDelegate& delegate);
