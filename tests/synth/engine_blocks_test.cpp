// Ten seconds of both engines rendered in blocks of uneven sizes, against the
// same engines frame by frame and against the plain transcription of the
// formulas, at every vector level this processor has. The scalar level is
// bit for bit; the vector levels keep the chord and the dry grain sums within
// 1e-12 (relative, or absolute below 1) of the formulas, and what comes back
// through the float32 delay lines within kThroughLinesTolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "synth/chord_engine.h"
#include "synth/grain_cloud_engine.h"
#include "synth/sample_slots.h"
#include "synth/vector_math.h"
#include "tests/synth/plain_engines.h"
#include "tests/synth/vector_math_levels.h"

namespace {

constexpr int kTenSeconds = 480000;
// Block sizes taken in turn: single frames, chunk edges, host-sized blocks.
constexpr int kBlockSizes[] = {1, 7, 63, 64, 65, 200, 512, 1000, 4096};
// A few ulp of a vector sine, cosine or tanh, circulating through a float32
// line with up to 0.95 feedback for ten seconds, stays below this (measured:
// at most 3.2e-12 in the settings below).
constexpr double kThroughLinesTolerance = 1e-9;

double Relative(double reference) { return 1e-12 * std::max(1.0, std::fabs(reference)); }

struct ChordSetting {
  const char* name;
  double sampleRate, volume, rootHz;
  int chordIndex;
  double detune, lfoRate;
  int inversion;
  double cutoffHz, resonance;
};

void PrintTo(const ChordSetting& setting, std::ostream* os) { *os << setting.name; }

template <typename Chord>
void ApplyChord(const ChordSetting& s, Chord& c) {
  c.volume = s.volume;
  c.rootHz = s.rootHz;
  c.chordIndex = s.chordIndex;
  c.detune = s.detune;
  c.lfoRate = s.lfoRate;
  c.inversion = s.inversion;
  c.cutoffHz = s.cutoffHz;
  c.resonance = s.resonance;
}

class ChordBlocks : public AtVectorMathLevel<std::tuple<ChordSetting, VectorMathLevel>> {};

TEST_P(ChordBlocks, MatchFramesAndTheFormulasForTenSeconds) {
  const ChordSetting& setting = std::get<0>(GetParam());
  const bool exact = std::get<1>(GetParam()) == VectorMathLevel::kScalar;
  ChordEngine blocks, frames;
  plain::Chord formulas;
  for (ChordEngine* engine : {&blocks, &frames}) {
    engine->SetSampleRate(setting.sampleRate);
    ApplyChord(setting, *engine);
  }
  formulas.sampleRate = setting.sampleRate;
  ApplyChord(setting, formulas);

  std::vector<double> left(4096), right(4096);
  double worst = 0.0;
  for (int done = 0, turn = 0; done < kTenSeconds; ++turn) {
    const int n = std::min(kBlockSizes[turn % std::size(kBlockSizes)], kTenSeconds - done);
    blocks.RenderBlock(left.data(), right.data(), n);
    for (int i = 0; i < n; ++i) {
      double frameLeft = 0.0, frameRight = 0.0, refLeft = 0.0, refRight = 0.0;
      frames.RenderFrame(frameLeft, frameRight);
      formulas.Frame(refLeft, refRight);
      if (exact) {
        ASSERT_EQ(left[i], frameLeft) << "frame " << done + i;
        ASSERT_EQ(right[i], frameRight) << "frame " << done + i;
        ASSERT_EQ(left[i], refLeft) << "frame " << done + i;
        ASSERT_EQ(right[i], refRight) << "frame " << done + i;
      } else {
        // A frame alone takes the four-lane vector functions where a chunk
        // takes the eight-lane ones, so the two may differ by what the
        // formulas allow each.
        ASSERT_NEAR(left[i], frameLeft, Relative(frameLeft)) << "frame " << done + i;
        ASSERT_NEAR(right[i], frameRight, Relative(frameRight)) << "frame " << done + i;
        ASSERT_NEAR(left[i], refLeft, Relative(refLeft)) << "frame " << done + i;
        ASSERT_NEAR(right[i], refRight, Relative(refRight)) << "frame " << done + i;
      }
      worst = std::max({worst, std::fabs(left[i] - refLeft) / std::max(1.0, std::fabs(refLeft)),
                        std::fabs(right[i] - refRight) / std::max(1.0, std::fabs(refRight))});
    }
    done += n;
  }
  RecordProperty("worst_difference", testing::PrintToString(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChordBlocks,
    testing::Combine(
        testing::Values(
            ChordSetting{"ParameterDefaults", 48000.0, 1.0, 110.0, 0, 0.3, 0.02 * std::pow(50.0, 0.3), 0, 2000.0, 0.3},
            ChordSetting{"BrightResonantInverted", 48000.0, 0.8, 261.6, 4, 0.9, 1.0, 3, 9000.0, 0.95},
            ChordSetting{"LowCutoffFullLimit", 44100.0, 0.5, 55.0, 2, 0.0, 0.02, 1, 25000.0, 0.0}),
        testing::ValuesIn(SupportedVectorMathLevels())),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + VectorMathLevelName(std::get<1>(info.param));
    });

struct GrainSetting {
  const char* name;
  double sampleRate, density, durationMs, pitchHz, jitter, doublingMix, doublingTimeMs, doublingFeedback;
  int sampleFrames;  // 0: no sample
  double fileRate;
};

void PrintTo(const GrainSetting& setting, std::ostream* os) { *os << setting.name; }

template <typename Grains>
void ApplyGrains(const GrainSetting& s, Grains& g) {
  g.sampleRate = s.sampleRate;
  g.volume = 0.8;
  g.density = s.density;
  g.durationMs = s.durationMs;
  g.pitchHz = s.pitchHz;
  g.jitter = s.jitter;
  g.doublingMix = s.doublingMix;
  g.doublingTimeMs = s.doublingTimeMs;
  g.doublingFeedback = s.doublingFeedback;
}

std::vector<float> Noise(int frames) {
  std::vector<float> out(frames);
  uint32_t seed = 777;
  for (float& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  return out;
}

class GrainBlocks : public AtVectorMathLevel<std::tuple<GrainSetting, VectorMathLevel>> {};

// Without doubling the raw output is the dry grain sum itself; with it, the
// output carries what the float32 lines bring back.
TEST_P(GrainBlocks, MatchFramesAndTheFormulasForTenSeconds) {
  const GrainSetting& setting = std::get<0>(GetParam());
  const bool dry = setting.doublingMix == 0.0;
  const double tolerance = dry ? 1e-12 : kThroughLinesTolerance;
  SampleSlots slots;
  const std::vector<float> sample = Noise(setting.sampleFrames);
  if (setting.sampleFrames > 0) {
    slots.data[0] = sample;
    slots.length[0] = setting.sampleFrames;
    slots.fileSampleRate = setting.fileRate;
  }
  auto blocks = std::make_unique<GrainCloudEngine>();
  auto frames = std::make_unique<GrainCloudEngine>();
  auto formulas = std::make_unique<plain::GrainCloud>();
  for (GrainCloudEngine* engine : {blocks.get(), frames.get()}) {
    ApplyGrains(setting, *engine);
    engine->samples = &slots;
  }
  ApplyGrains(setting, *formulas);
  formulas->volume = 0.8;
  if (setting.sampleFrames > 0) {
    formulas->sample = &sample;
    formulas->fileRate = setting.fileRate;
  }

  std::vector<double> out[4];
  for (std::vector<double>& o : out) o.resize(4096);
  double worst = 0.0;
  for (int done = 0, turn = 0; done < kTenSeconds; ++turn) {
    const int n = std::min(kBlockSizes[(turn * 5) % std::size(kBlockSizes)], kTenSeconds - done);
    blocks->RenderBlock(out[0].data(), out[1].data(), out[2].data(), out[3].data(), n);
    for (int i = 0; i < n; ++i) {
      double frame[4], ref[6];
      frames->RenderFrame(frame[0], frame[1], frame[2], frame[3]);
      formulas->Frame(ref[0], ref[1], ref[2], ref[3], ref[4], ref[5]);
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(out[k][i], frame[k]) << "frame " << done + i << " output " << k;
        ASSERT_NEAR(out[k][i], ref[k], dry ? Relative(ref[k]) : tolerance)
            << "frame " << done + i << " output " << k;
        worst = std::max(worst, std::fabs(out[k][i] - ref[k]));
      }
    }
    done += n;
  }
  EXPECT_EQ(blocks->grainCount.load(), formulas->started);
  EXPECT_EQ(blocks->rngState, formulas->rng);
  EXPECT_EQ(blocks->playhead, formulas->playhead);
  RecordProperty("worst_difference", testing::PrintToString(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GrainBlocks,
    testing::Combine(testing::Values(GrainSetting{"ParameterDefaultsDry", 48000, 8, 120, 440, 0.35, 0, 20, 0, 48000, 48000},
                                     GrainSetting{"ShortGrainsHighPitchDry", 44100, 90, 6, 1700, 1, 0, 20, 0, 300, 96000},
                                     GrainSetting{"AllVoicesBusyDry", 48000, 120, 800, 440, 0.35, 0, 20, 0, 48000, 48000},
                                     GrainSetting{"HalfTheVoicesDry", 48000, 40, 400, 700, 0.6, 0, 20, 0, 48000, 44100},
                                     GrainSetting{"AllVoicesBusyFullFeedback", 48000, 120, 800, 880, 1, 1, 150, 0.95, 20000, 96000},
                                     GrainSetting{"DenseDoubledShortDelay", 48000, 60, 300, 600, 0.8, 0.6, 10, 0.8, 30000, 44100},
                                     GrainSetting{"LowRateDelayShorterThanAChunk", 6000, 30, 200, 300, 0.5, 0.5, 10, 0.9, 4000, 6000},
                                     GrainSetting{"NoSampleEchoesNothing", 44100, 30, 200, 300, 0.5, 0.5, 30, 0.5, 0, 44100}),
                     testing::ValuesIn(SupportedVectorMathLevels())),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + VectorMathLevelName(std::get<1>(info.param));
    });

}  // namespace
