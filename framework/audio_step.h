#pragma once

#include <vector>

#include "core/midi_records.h"
#include "framework/audio_step_rules.h"
#include "framework/channel_slot.h"
#include "framework/host_audio_block.h"
#include "framework/host_events.h"
#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"

namespace plugkit {

// The audio step all wrappers share, one call per host block. In order:
// the host's input events as the wrapper reads them (parameter values,
// MIDI, SysEx), the MIDI from the view, the SysEx from the view (by the
// rules), the channel slots bound to the host's buffers (32-bit ones
// converted into the 64-bit work buffers; missing ones left to the work
// buffers), bypass through the latency line or rendering, and the 32-bit
// outputs converted back. A block longer than the processor's block size
// renders in pieces of at most that size; without work buffers (no block
// size yet) the host's outputs get silence.
//
// Audio thread: allocates nothing, locks nothing, makes no system call, and
// the object's log refuses lines while it runs. The wrapper keeps
// everything of its format outside: transport, offline mode, a VST3 bypass
// parameter, output events, tail reports.
//
// A wrapper holds one as a member and fills a HostAudioBlock from its
// format's process data each block (a CLAP sketch; VST3 binds its buses
// the same way, the standalone program its device pointers as one bus):
//
//   plugkit::AudioStep audioStep{*this, *this, plugkit::kClapAudioStep};
//
//   plugkit::HostBus outs[kMaxPorts];
//   for (uint32_t i = 0, slot = 0; i < p->audio_outputs_count; slot += p->audio_outputs[i++].channel_count)
//     outs[i] = {int(p->audio_outputs[i].channel_count), p->audio_outputs[i].data32, p->audio_outputs[i].data64,
//                int(slot)};
//   audioStep.Process({int(p->frames_count), size, ins, nIns, outs, nOuts}, [&](plugkit::HostEvents& events) {
//     for (uint32_t i = 0; i < p->in_events->size(p->in_events); ++i)
//       ...  // events.ParamValue(id, value, isDouble, time), events.Midi(...), events.SysEx(...)
//   });
class AudioStep {
 public:
  // Made with the wrapper, on the thread that creates it; it keeps only
  // references, so it is ready before the first block.
  AudioStep(PluginAPIBase& plugin, PluginProcessor& processor, const AudioStepRules& rules);
  AudioStep(const AudioStep&) = delete;
  AudioStep& operator=(const AudioStep&) = delete;

  // Audio thread: one block. readHostEvents(HostEvents&) hands over the
  // block's input events; it must not allocate either.
  template <typename ReadHostEvents>
  void Process(const HostAudioBlock& block, ReadHostEvents&& readHostEvents) {
    const InstanceLog::AudioStepScope onAudioStep(plugin_.log);
    readHostEvents(events_);
    TakeViewEventsAndRender(block);
  }
  // Audio thread: one block without host events (a device callback).
  void Process(const HostAudioBlock& block);
  // The host's input events alone, for a CLAP parameter flush outside
  // process: on the audio thread while active, else on the main thread,
  // which CLAP lets flush only while process cannot run.
  template <typename ReadHostEvents>
  void ApplyHostEvents(ReadHostEvents&& readHostEvents) {
    const InstanceLog::AudioStepScope onAudioStep(plugin_.log);
    readHostEvents(events_);
  }

  const AudioStepRules rules;

 private:
  void TakeViewEventsAndRender(const HostAudioBlock& block);
  void RenderBlock(const HostAudioBlock& block);
  // Binds the slots of one direction to frames [start, start + n) of the
  // buses; 32-bit inputs are converted here.
  void Bind(std::vector<ChannelSlot>& slots, const HostBus* buses, int busCount, SampleSize size, bool inputs,
            int start, int n);
  void RenderPiece(const HostAudioBlock& block, int start, int n);
  void SilenceHostOutputs(const HostAudioBlock& block);

  PluginAPIBase& plugin_;
  PluginProcessor& processor_;
  HostEvents events_;
  // Where SysEx from the view is copied while EmitSysEx reads it.
  SysExCopy sysexFromView_{};
};

}  // namespace plugkit
