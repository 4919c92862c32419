#pragma once

#include <array>
#include <cstdint>

#include "core/midi_records.h"
#include "core/plugin_config.h"
#include "core/timed_event_queue.h"
#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

namespace plugkit {

// The audio half of the VST3 wrapper: the plug-in's channel layouts as VST3
// buses, the host's bus-arrangement proposals, and the VST3 steps of one
// process call (host parameter changes, input events, output events).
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
  // (stored, then applied with origin Host), or a MIDI parameter turned into
  // a MIDI message for the view ring and ConsumeMidi. Other ids and values
  // that are not finite are ignored.
  void ReadParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  // The host's notes, poly pressure and SysEx, then the view's MIDI. Events
  // with a channel, pitch or size out of range are skipped.
  void ReadInputEvents(Steinberg::Vst::IEventList* events);
  // Every queued MIDI message, then the view's SysEx, as host events.
  void WriteOutputEvents(Steinberg::Vst::IEventList* events, int nFrames);

  // Queues the message for the host when the plug-in sends MIDI and the
  // queue has room; false otherwise.
  bool EmitMidi(const MidiMessage& message) override;

  std::int32_t sideChainStart;
  PluginAPIBase* const plugin;
  Steinberg::Vst::ProcessContext processContext{};
  TimedEventQueue<MidiMessage> midiOutQueue{kMidiOutQueueEntries};
  bool sidechainActive = false;

 private:
  void AddAudioBuses(Steinberg::Vst::SingleComponentEffect& busOwner, BusDirection direction,
                     const IoLayout& layout);
  void ReadMidiParameter(std::uint32_t id, int sampleOffset, double value);

  // As many as the view's SysEx ring can hold at once.
  std::array<SysExCopy, 4> sysexOutScratch_{};
};

}  // namespace plugkit
