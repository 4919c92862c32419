#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/channel_slot.h"
#include "core/io_layout.h"
#include "framework/latency_line.h"
#include "core/midi_records.h"
#include "core/plugin_config.h"
#include "core/plugin_kind.h"
#include "framework/transport_info.h"

namespace plugkit {

// The audio side of every API class: the processing context, the channel
// layouts parsed from the plug-in's channel-I/O text, one channel slot per
// possible input and output channel, and the operations the audio thread
// calls. The wrappers bind host buffers to the slots and call
// RenderAudioBlock with the pointer arrays.
//
// Threads: construction, AdoptBlockSize and ChangeLatency run while audio is
// not processing, since they size buffers; RenderAudioBlock, BypassAudio and
// the MIDI and SysEx operations run on the audio thread and allocate
// nothing. The layout queries read what construction fixed, so any thread
// may ask them.
class PluginProcessor {
 public:
  explicit PluginProcessor(const PluginConfig& config);
  virtual ~PluginProcessor();
  PluginProcessor(const PluginProcessor&) = delete;
  PluginProcessor& operator=(const PluginProcessor&) = delete;

  // The most buses of that direction any layout has; outLayoutIdx, when
  // given, receives the last layout that has that many (0 without layouts).
  int MostBuses(BusDirection direction, int* outLayoutIdx = nullptr) const;
  // The first layout whose buses have exactly these channel counts, in
  // order, on both sides; -1 when none. A "*" bus matches only a requested
  // kAnyChannelCount.
  int FindIoLayout(const std::vector<int>& inputCounts, const std::vector<int>& outputCounts) const;
  // -1 when the first layout has a "*" input bus; otherwise the widest first
  // input bus over all layouts (a layout without inputs counts 0).
  int MaxChannelsOnBus() const;
  // Sizes and zeroes every work buffer when nFrames differs from blockFrames.
  void AdoptBlockSize(int nFrames);
  // Inputs to outputs, delayed by the latency when a latency line exists.
  void BypassAudio(int nFrames);

  int InputSlotCount() const { return static_cast<int>(inputChannels.size()); }
  int OutputSlotCount() const { return static_cast<int>(outputChannels.size()); }
  // The arrays the slots' bufferRef entries live in; never resized.
  double** InputPointers() { return inputPointers_.data(); }
  double** OutputPointers() { return outputPointers_.data(); }

  // Default: output i copies input i where there is one, else silence.
  virtual void RenderAudioBlock(double** inputs, double** outputs, int nFrames);
  // Default: the message passes through to EmitMidi.
  virtual void ConsumeMidi(const MidiMessage& message);
  virtual void ConsumeSysEx(const SysExMessage& message);
  // While audio is not processing, or on the audio thread between blocks
  // (CLAP reset, a VST3 host's setProcessing): it must not allocate.
  virtual void ResetAudioState();
  // While audio is not processing (activation and deactivation).
  virtual void SetAudioActive(bool active);
  virtual bool EmitMidi(const MidiMessage& message) = 0;
  // EmitMidi for every message in order, all of them; true when all succeeded.
  virtual bool EmitMidiList(const MidiMessageList& messages);
  virtual bool EmitSysEx(const SysExMessage& message);
  // UI thread, for the hosts' port queries: "Input", "Main"/"Aux",
  // "Input <idx>", "Output", "Output <idx>" by count.
  virtual void DescribeBus(BusDirection direction, int busIdx, int busCount, std::string& outName) const;
  virtual void ChangeLatency(int frames);
  // UI thread: hosts ask for the tail there, and it is a plain field.
  virtual void ChangeTailLength(int frames);

  PluginKind pluginKind;
  bool receivesMidi;
  bool sendsMidi;
  bool usesMpe;  // kept, not used
  std::int32_t latencyFrames;
  double sampleRate = 48000.0;
  std::int32_t blockFrames = 0;
  std::int32_t tailLength = 0;
  // Set by the host's bypass on the audio thread, read by the state calls
  // on the UI thread.
  std::atomic<bool> isBypassed{false};
  bool isOffline = false;
  std::vector<IoLayout> ioLayouts;
  std::vector<ChannelSlot> inputChannels;
  std::vector<ChannelSlot> outputChannels;
  // Created by the VST3 processor base only, when there are input slots.
  std::unique_ptr<LatencyLine> latencyLine;
  TransportInfo transport;

 private:
  std::vector<double*> inputPointers_;
  std::vector<double*> outputPointers_;
};

}  // namespace plugkit
