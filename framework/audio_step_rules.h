#pragma once

namespace plugkit {

// Where the wrappers' audio steps differ; everything else is the same step.
struct AudioStepRules {
  // Host parameter values are queued for the view, which the service timer
  // shows; the VST3 controller shows them itself.
  bool hostParamsToView = true;
  // Host SysEx is queued for the view too; VST3 gives it to the processor
  // only.
  bool hostSysExToView = true;
  // SysEx from the view goes to EmitSysEx before rendering; the VST3 build
  // sends it with its output events after rendering instead.
  bool viewSysExToEmitSysEx = true;
};

inline constexpr AudioStepRules kVst3AudioStep{false, false, false};
inline constexpr AudioStepRules kClapAudioStep{true, true, true};
// The standalone program's parameters have no host, and its SysEx from the
// view goes straight out without the ring.
inline constexpr AudioStepRules kStandaloneAudioStep{true, true, true};

}  // namespace plugkit
