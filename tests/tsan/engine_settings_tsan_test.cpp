// Parameter changes applied on the UI thread while the audio thread renders
// both engines and applies host automation of its own, under
// ThreadSanitizer: any data race on an engine setting is a report.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "core/ieditor_delegate.h"
#include "synth/chord_engine.h"
#include "synth/grain_cloud_engine.h"
#include "synth/orrinvale_params.h"
#include "synth/relaxed_atomic.h"
#include "synth/sound_param_mapping.h"

namespace {

// The parameters and engines of the synthesizer without its framework: a
// change is stored, then mapped into the engines, as Orrinvale does it.
class SoundParams : public plugkit::IEditorDelegate {
 public:
  SoundParams() : IEditorDelegate(kOrrinvaleParamCount), grains(std::make_unique<GrainCloudEngine>()) {
    DefineOrrinvaleParams(*this);
    chord.SetSampleRate(48000.0);
    grains->sampleRate = 48000.0;
  }

  void ApplyParamChange(int paramIdx) override {
    ApplySoundParam(*GetParam(paramIdx), paramIdx, SoundParamTargets{chord, *grains, mute});
  }
  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}

  void Change(int paramIdx, double normalized, plugkit::ChangeOrigin origin) {
    plugkit::IParam& param = *GetParam(paramIdx);
    param.Store(param.Denormalize(normalized));
    OnParamChange(paramIdx, origin, 0);
  }

  ChordEngine chord;
  std::unique_ptr<GrainCloudEngine> grains;
  RelaxedAtomic<bool> mute = false;
};

TEST(EngineSettingsUnderLoad, ParameterChangesRaceNothingWhileBothEnginesRender) {
  SoundParams params;
  params.AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  params.Change(kParamVolume, 1.0, plugkit::ChangeOrigin::UI);
  params.Change(kParamCh2Volume, 1.0, plugkit::ChangeOrigin::UI);

  std::atomic<bool> stop{false};
  std::atomic<int> framesRendered{0};
  bool outputFinite = true;
  static double block[6][64];
  std::thread audio([&] {
    for (int frame = 0; !stop.load(std::memory_order_acquire); ++frame) {
      // Host automation at the start of every "block" of 64 frames.
      if (frame % 64 == 0) {
        params.Change(kParamFilterCutoff, (frame / 64 % 100) / 100.0, plugkit::ChangeOrigin::Host);
        params.Change(kParamCh2Doubling, (frame / 64 % 7) / 7.0, plugkit::ChangeOrigin::Host);
      }
      double left = 0.0, right = 0.0, out[4] = {};
      params.chord.RenderFrame(left, right);
      params.grains->RenderFrame(out[0], out[1], out[2], out[3]);
      // And a block now and then, which reads the settings once for all its
      // frames.
      if (frame % 64 == 32) {
        params.chord.RenderBlock(block[0], block[1], 64);
        params.grains->RenderBlock(block[2], block[3], block[4], block[5], 64);
      }
      const double gain = params.mute ? 0.0 : 1.0;
      outputFinite = outputFinite && std::isfinite(left * gain) && std::isfinite(right * gain) &&
                     std::isfinite(out[0] * gain) && std::isfinite(out[1] * gain);
      framesRendered.store(frame + 1, std::memory_order_release);
    }
  });

  // At least 200 rounds over every sound parameter, and on until the audio
  // thread has rendered a good while alongside.
  for (int round = 0; round < 200 || framesRendered.load(std::memory_order_acquire) < 20000; ++round) {
    for (int i = 0; i < kFirstVisualizerParam; ++i) {
      params.Change(i, ((round * 7 + i * 3) % 11) / 10.0, plugkit::ChangeOrigin::UI);
    }
  }
  stop.store(true, std::memory_order_release);
  audio.join();

  EXPECT_TRUE(outputFinite);
  // Every field holds the mapping of its parameter's last value, those that
  // both threads changed included.
  SoundParams fresh;
  for (int i = 0; i < kFirstVisualizerParam; ++i) {
    fresh.GetParam(i)->value.store(params.GetParam(i)->value.load());
    fresh.ApplyParamChange(i);
  }
  const ChordEngine::Settings chord = params.chord.ReadSettings(), freshChord = fresh.chord.ReadSettings();
  const GrainCloudEngine::Settings grains = params.grains->ReadSettings(), freshGrains = fresh.grains->ReadSettings();
  EXPECT_EQ(std::memcmp(&chord, &freshChord, sizeof chord), 0);
  EXPECT_EQ(std::memcmp(&grains, &freshGrains, sizeof grains), 0);
  EXPECT_EQ(params.mute, fresh.mute);
}

}  // namespace
