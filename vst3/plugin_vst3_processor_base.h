#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/midi_records.h"
#include "core/plugin_config.h"
#include "core/timed_event_queue.h"
#include "framework/host_audio_block.h"
#include "framework/host_events.h"
#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

namespace plugkit {

// The audio half of the VST3 wrapper: the plug-in's channel layouts as VST3
// buses, the host's bus-arrangement proposals, and the VST3 steps around the
// shared audio step of one process call (transport, the host's buses and
// events in the framework's terms, output events).
//
// Threads: CreateBuses and ApplyBusArrangements run on the UI thread while
// processing is off; the read and write steps run on the audio thread and
// allocate nothing.
class PluginVST3ProcessorBase : public PluginProcessor {
 public:
  // Messages midiOutQueue holds before setupProcessing sizes it.
  static constexpr int kMidiOutQueueEntries = 512;

  PluginVST3ProcessorBase(const PluginConfig& config, PluginAPIBase* plugin);
  ~PluginVST3ProcessorBase() override;

  // Audio buses of the layouts with the most buses of each direction, and
  // the event buses the plug-in's MIDI flags ask for.
  void CreateBuses(Steinberg::Vst::SingleComponentEffect& busOwner);
  // Accepts the proposal when a layout has exactly its channel counts and
  // rebuilds the audio buses from that layout; Ardour and Mixbus have every
  // proposal accepted unchanged. Null arrays with counts above 0, and
  // negative counts, are refused.
  bool ApplyBusArrangements(Steinberg::Vst::SingleComponentEffect& busOwner,
                            const Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 inputCount,
                            const Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 outputCount);

  // Keeps the host's context when it gives one, and fills the transport
  // from the kept one either way.
  void ReadProcessContext(const Steinberg::Vst::ProcessContext* context);
  // The last point of each changed queue: the bypass switch, a parameter
  // value, or a MIDI parameter as a MIDI message. Other ids and values that
  // are not finite are ignored.
  void ReadParameterChanges(Steinberg::Vst::IParameterChanges* changes, HostEvents& events);
  // The host's notes, poly pressure and SysEx. Events with a channel, pitch
  // or size out of range are skipped.
  void ReadInputEvents(Steinberg::Vst::IEventList* events, HostEvents& hostEvents);
  // The block in the shared audio step's terms: input bus 0 from slot 0 and
  // an active side chain from sideChainStart; output buses one after the
  // other, each bound only while the host keeps the wrapper's bus active.
  // Null or negative counts and missing buffers leave work buffers in
  // place. False when the block's sample size is neither 32 nor 64 bits.
  bool DescribeHostBlock(const Steinberg::Vst::ProcessData& data, const Steinberg::Vst::BusList& audioInputs,
                         const Steinberg::Vst::BusList& audioOutputs, HostAudioBlock& block);
  // Every queued MIDI message, then the view's SysEx, as host events.
  void WriteOutputEvents(Steinberg::Vst::IEventList* events, int nFrames);

  // Audio thread, from the render: queues the message for the host when the
  // plug-in sends MIDI and the queue has room; false otherwise.
  bool EmitMidi(const MidiMessage& message) override;

  std::int32_t sideChainStart;
  PluginAPIBase* const plugin;
  Steinberg::Vst::ProcessContext processContext{};
  TimedEventQueue<MidiMessage> midiOutQueue{kMidiOutQueueEntries};

 private:
  void AddAudioBuses(Steinberg::Vst::SingleComponentEffect& busOwner, BusDirection direction,
                     const IoLayout& layout);
  void ReadMidiParameter(std::uint32_t id, int sampleOffset, double value, HostEvents& events);

  // Where the view's SysEx goes for the host's output events, which the host
  // reads after process returns: one record per entry of a block, as many as
  // the view's ring holds at once.
  std::array<SysExCopy, 4> sysexOutScratch_{};
  // Sized at construction for the most buses a layout has.
  std::vector<HostBus> hostInputs_;
  std::vector<HostBus> hostOutputs_;
};

}  // namespace plugkit
