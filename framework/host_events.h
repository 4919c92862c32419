#pragma once

#include "core/midi_records.h"
#include "framework/audio_step_rules.h"

namespace plugkit {

class PluginAPIBase;
class PluginProcessor;

// Applies one block's input events, which a wrapper reads from its own
// host's event list (or device queues) and hands over one by one in the
// host's order. Audio thread (a CLAP parameter flush: the thread that runs
// it); allocates nothing, locks nothing.
class HostEvents {
 public:
  HostEvents(PluginAPIBase& plugin, PluginProcessor& processor, const AudioStepRules& rules);

  // The host's value of paramIdx at sampleOffset: a position within 0..1
  // when normalized, else a plain value. Stored, queued for the view when
  // the rules say so, then applied with origin Host. An index that names no
  // parameter, or a value that is not finite, changes nothing.
  void ParamValue(int paramIdx, double value, bool normalized, int sampleOffset);
  // MIDI from the host or a device: to the processor, then to the view
  // (dropped there when its ring is full).
  void Midi(const MidiMessage& message);
  // SysEx from the host or a device: to the processor, then to the view when
  // the rules say so and it fits a ring entry.
  void SysEx(const SysExMessage& message);

 private:
  PluginAPIBase& plugin_;
  PluginProcessor& processor_;
  const AudioStepRules& rules_;
};

}  // namespace plugkit
