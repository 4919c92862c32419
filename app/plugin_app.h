#pragma once

#include "core/midi_records.h"
#include "core/plugin_config.h"
#include "core/spsc_ring.h"
#include "framework/audio_step.h"
#include "framework/instance_context.h"
#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"

namespace plugkit {

class StandaloneHost;

// The API class of the standalone program: the plug-in runs on the blocks
// the StandaloneHost's audio callback hands in, takes MIDI and SysEx from
// the host's MIDI input thread through two lock-free queues, sends MIDI
// through the host's output client and resizes the main window when the
// editor asks. Its 50 ms service timer runs from construction on.
class PluginAPP : public PluginAPIBase, public PluginProcessor {
 public:
  // The standalone program keeps the plug-in's state across runs.
  static constexpr bool kKeepsAutosave = true;
  static constexpr int kMidiInQueueSlots = 33;
  static constexpr int kSysExInQueueSlots = 5;

  // UI thread, under the host's creation lock.
  PluginAPP(const PluginConfig& config, const InstanceContext& context);
  ~PluginAPP() override;

  // Audio thread, once per sub-block of 1 .. blockFrames frames: MIDI and
  // SysEx from the device (also to the view) and from the view reach the
  // plug-in at the block's start, then the block renders. Either pointer
  // array may be null when it has no entries. Allocates nothing.
  void ProcessDeviceBlock(double** inputs, double** outputs, int nFrames);

  // Audio thread, from the render: three bytes at once through the host's
  // output client; false when the plug-in sends no MIDI or there is no
  // client.
  bool EmitMidi(const MidiMessage& message) override;
  // The message's bytes likewise; an empty one sends nothing. The audio
  // thread from the render, or the UI thread from the view: SysEx from the
  // view skips the ring and goes out at once.
  bool EmitSysEx(const SysExMessage& message) override;
  // UI thread, like the view's other calls below: straight on to EmitSysEx.
  void HandleSysExFromView(const SysExMessage& message) override;
  // Counts the loads, then the handshake of the bases.
  void HandlePageLoaded() override;
  // Sizes the main window so that its client area holds the new editor
  // size at the window's scale; false for the size it has.
  bool ResizeHostWindow(int width, int height) override;

  StandaloneHost* const host;
  // Filled by the MIDI input thread, drained by the audio thread.
  SpscRing<MidiMessage> midiInQueue{kMidiInQueueSlots};
  SpscRing<SysExCopy> sysexInQueue{kSysExInQueueSlots};
  AudioStep audioStep{*this, *this, kStandaloneAudioStep};
  // Completed loads of the editor page; UI thread.
  int pageLoads = 0;

 private:
  bool MayEmit() const;

  // Where a device SysEx is copied out of its queue while the plug-in reads
  // it.
  SysExCopy sysexFromDevice_{};
};

}  // namespace plugkit
