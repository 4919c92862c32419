#pragma once

#include "core/iparam.h"
#include "synth/chord_engine.h"
#include "synth/grain_cloud_engine.h"
#include "synth/relaxed_atomic.h"

// What the sound parameters (indices 0..20) drive.
struct SoundParamTargets {
  ChordEngine& chord;
  GrainCloudEngine& grains;
  RelaxedAtomic<bool>& mute;
};

// Maps the stored value of sound parameter paramIdx into its one engine
// field; any other index changes nothing. A value that would map to
// something not finite leaves the field as it was.
//
// Runs on whichever thread changed the parameter: the UI thread for the page
// and state loads, the audio thread for host automation. When both change
// the same parameter at once, the field still ends with the mapping of the
// value the parameter holds last. Allocates nothing, locks nothing.
void ApplySoundParam(const plugkit::IParam& param, int paramIdx, const SoundParamTargets& targets);
