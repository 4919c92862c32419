#pragma once

#include <cstdint>
#include <string>
#include <vector>

// First: the SDK's edit controller header must come before any other
// inclusion of the controller interface.
#include "vst3/plugin_vst3.h"

#include "framework/instance_context.h"
#include "pluginterfaces/base/ibstream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "tests/vst3/vst3_host_harness.h"

namespace testsupport {

// An in-memory host stream that can act like the awkward ones: it moves at
// most maxBytesPerCall bytes per call, and can report an error on chosen
// reads (delivering their bytes all the same) or fail every write.
class ScriptedStream : public Steinberg::IBStream {
 public:
  explicit ScriptedStream(std::string bytes = {}) : bytes(std::move(bytes)) {}
  virtual ~ScriptedStream() = default;

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;
  DECLARE_FUNKNOWN_METHODS

  std::string bytes;
  std::int64_t cursor = 0;
  int maxBytesPerCall = 1 << 30;
  // 0-based numbers of the reads that report kResultFalse.
  std::vector<int> failingReads;
  bool failWrites = false;
  int reads = 0;
};

// A plug-in over PluginVST3 that the product is not: its kind, layouts and
// MIDI flags come from the configuration. Parameters: 0 "Gain" (0..100 %,
// group "Amp"), 1 "Freq" (exponential 20..20000 Hz, group "Amp"), 2 "Shape"
// (choice of "Sine", "Saw", "Square", group "Osc"), 3 "Offset" (-10..10 in
// halves, inverted display, quantized, no automation, no group).
class Vst3TestPlugin final : public plugkit::PluginVST3 {
 public:
  // With an editor of 800 x 600 (400..1600 by 300..1200) that the host may
  // resize.
  static plugkit::PluginConfig Config(plugkit::PluginKind kind, const char* ioLayouts, bool receivesMidi,
                                      bool sendsMidi);

  explicit Vst3TestPlugin(const plugkit::PluginConfig& config,
                          const plugkit::InstanceContext& context = plugkit::InstanceContext{});

  // Copies inputs to outputs and adds the frame count to renderedFrames.
  void RenderAudioBlock(double** inputs, double** outputs, int nFrames) override;
  // Records the message (room for 1024), then passes it on to EmitMidi.
  void ConsumeMidi(const plugkit::MidiMessage& message) override;

  // Records the stroke and takes it.
  bool HandleKeyDown(const plugkit::KeyStroke& key) override;
  // Counts the service timer's ticks.
  void OnIdleTick() override { ++idleTicks; }
  // Throws std::bad_alloc when saveThrows is set.
  bool SaveState(plugkit::StateChunk& chunk) override;

  bool saveThrows = false;
  int idleTicks = 0;
  std::vector<plugkit::KeyStroke> keysDown;
  std::vector<plugkit::MidiMessage> consumedMidi;
  int renderedFrames = 0;
};

}  // namespace testsupport
