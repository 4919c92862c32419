/*
 * Checks the grain engine against a plain reference and against values worked out by hand from the
 * same formulas. The golden test feeds one table of settings to both and compares outputs, start
 * counts, random state and playhead. The other tests use a fixture whose engine reads the shared
 * sample slots, render frame by frame, and look at the public state of the engine after each call.
 * Many force a start by setting the countdown to 0, and they rely on the fixed seed and on voices
 * being taken from index 0 up in a fresh engine. Settings must be in place before the frame that
 * starts a grain, because a grain fixes its length, peak, rate and gains then.
 */
#include "synth/grain_cloud_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "synth/sample_slots.h"
#include "synth/vector_math.h"
#include "tests/support/allocation_guard.h"
#include "tests/synth/plain_engines.h"
#include "tests/synth/vector_math_levels.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Repeats the random step expected of the engine, so a test can work out its state without reading
// it first. A state of 0 would stay 0 forever, so searches and seeds must start from another
// value.
uint32_t XorShift(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Gives the state after a number of draws, which lets a test count how many the engine made: a
// missing or extra draw changes the result.
uint32_t AfterDraws(uint32_t state, int draws) {
  for (int i = 0; i < draws; ++i) state = XorShift(state);
  return state;
}

// Makes repeatable noise between -1 and 1 by reading each 32-bit state as signed and dividing by 2
// to the 31st. Zero frames give an empty vector, which the settings without a sample use.
std::vector<float> Noise(int frames, uint32_t seed) {
  std::vector<float> out(frames);
  for (float& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  return out;
}

// Puts a sample in a slot and makes it the active one. The length is taken before the move, which
// may leave the vector empty, and the index is stored last with release order, so a reader that
// acquires it also sees the data and length.
void Load(SampleSlots& slots, int slot, std::vector<float> frames, double fileRate) {
  slots.length[slot] = static_cast<int32_t>(frames.size());
  slots.data[slot] = std::move(frames);
  slots.fileSampleRate = fileRate;
  slots.activeIndex.store(slot, std::memory_order_release);
}

struct GrainSetting {
  const char* name;
  double sampleRate, volume, density, densitySpread, durationMs, durationSpread, pitchHz, envShape;
  double stereoSpread, jitter, doublingMix, doublingTimeMs, doublingFeedback;
  int sampleFrames;  // 0: no sample
  double fileRate;
};

// Works on the engine and the reference alike because both use the same field names, so neither
// can be given a setting the other lacks.
template <typename Engine>
void ApplySettings(const GrainSetting& s, Engine& e) {
  e.sampleRate = s.sampleRate;
  e.volume = s.volume;
  e.density = s.density;
  e.densitySpread = s.densitySpread;
  e.durationMs = s.durationMs;
  e.durationSpread = s.durationSpread;
  e.pitchHz = s.pitchHz;
  e.envShape = s.envShape;
  e.stereoSpread = s.stereoSpread;
  e.jitter = s.jitter;
  e.doublingMix = s.doublingMix;
  e.doublingTimeMs = s.doublingTimeMs;
  e.doublingFeedback = s.doublingFeedback;
}

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const GrainSetting& setting, std::ostream* os) { *os << setting.name; }

class GrainGolden : public AtVectorMathLevel<std::tuple<GrainSetting, VectorMathLevel>> {};

// The first 64 frames and a window a second later, where the cloud, the
// playhead and the delay lines are in full swing, on every vector level this
// processor has. The engine adds its voices in another order than the
// reference and its vector levels use vector cosines, hence the tolerance.
TEST_P(GrainGolden, MatchesTheReferenceFrameForFrame) {
  const GrainSetting& setting = std::get<0>(GetParam());
  SampleSlots slots;
  const std::vector<float> sample = Noise(setting.sampleFrames, 12345);
  auto engine = std::make_unique<GrainCloudEngine>();
  auto reference = std::make_unique<plain::GrainCloud>();
  ApplySettings(setting, *engine);
  ApplySettings(setting, *reference);
  engine->samples = &slots;
  if (setting.sampleFrames > 0) {
    // Slot 1 rather than 0, so the engine must follow the active index. Load takes its vector by
    // value, which leaves the local sample intact for the reference to point at.
    Load(slots, 1, sample, setting.fileRate);
    reference->sample = &sample;
    reference->fileRate = setting.fileRate;
  }
  // Frames between the two windows are rendered but not compared, since both sides must still
  // advance together to reach the second window in the same state.
  for (int frame = 0; frame < 48064; ++frame) {
    double out[4] = {}, ref[6] = {};
    engine->RenderFrame(out[0], out[1], out[2], out[3]);
    reference->Frame(ref[0], ref[1], ref[2], ref[3], ref[4], ref[5]);
    if (frame < 64 || frame >= 48000) {
      for (int i = 0; i < 4; ++i) {
        ASSERT_NEAR(out[i], ref[i], 1e-12 * std::max(1.0, std::fabs(ref[i]))) << "frame " << frame << " output " << i;
      }
    }
  }
  // These totals cover the unchecked stretch too: one start or draw too many anywhere in the run
  // shows here.
  EXPECT_EQ(engine->grainCount.load(), reference->started);
  EXPECT_EQ(engine->rngState, reference->rng);
  EXPECT_EQ(engine->playhead, reference->playhead);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GrainGolden,
    testing::Combine(testing::Values(
        GrainSetting{"ParameterDefaults", 48000, 1, 8, 0.5, 120, 0.33, 440, 0.5, 0.6, 0.35, 0, 20, 0, 48000, 48000},
        GrainSetting{"DenseDoubledOtherFileRate", 48000, 0.7, 60, 1, 300, 0.8, 600, 0.2, 1, 0.8, 0.6, 45, 0.8, 30000, 44100},
        GrainSetting{"AllVoicesBusyFullFeedback", 48000, 1, 120, 0.3, 800, 0.1, 880, 0.9, 0.5, 1, 1, 150, 0.95, 20000, 96000},
        GrainSetting{"NoSampleEchoesNothing", 44100, 1, 30, 0.5, 200, 0.5, 300, 0.5, 0.6, 0.5, 0.5, 30, 0.5, 0, 44100}),
                     testing::ValuesIn(SupportedVectorMathLevels())),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + VectorMathLevelName(std::get<1>(info.param));
    });

// A small fixture: an engine at 48000 Hz reading `slots`.
class GrainCloud : public testing::Test {
 protected:
  GrainCloud() : engine(std::make_unique<GrainCloudEngine>()) {
    engine->sampleRate = 48000.0;
    engine->samples = &slots;
  }

  void Render(int frames) {
    for (int i = 0; i < frames; ++i) RenderOne();
  }

  void RenderOne() { engine->RenderFrame(outLeft, outRight, rawLeft, rawRight); }

  // Declared before the engine, so it is destroyed after the engine that points to it.
  SampleSlots slots;
  std::unique_ptr<GrainCloudEngine> engine;
  double outLeft = 0, outRight = 0, rawLeft = 0, rawRight = 0;
};

TEST_F(GrainCloud, WithoutSpreadAGrainStartsEvery6000FramesFromTheFirstFrame) {
  for (bool withSample : {false, true}) {
    engine = std::make_unique<GrainCloudEngine>();
    engine->sampleRate = 48000.0;
    engine->samples = &slots;
    engine->densitySpread = 0.0;
    if (withSample) Load(slots, 0, Noise(48000, 1), 48000.0);
    std::vector<int> startFrames;
    for (int frame = 1; frame <= 20000; ++frame) {
      // A start is seen as a change of the count across one frame. Frames are numbered from 1, and
      // 48000 / 8 = 6000 frames separate the starts.
      const int before = engine->grainCount.load();
      RenderOne();
      if (engine->grainCount.load() != before) startFrames.push_back(frame);
    }
    EXPECT_EQ(startFrames, (std::vector<int>{1, 6001, 12001, 18001})) << "with sample " << withSample;
  }
}

// Each start draws three numbers without a sample and four with one, then
// the interval takes one more.
TEST_F(GrainCloud, DrawsInAFixedOrderFromTheFixedSeed) {
  EXPECT_EQ(engine->rngState, kGrainSeed);
  RenderOne();
  // Three draws for the start without a sample and one for the interval make 4.
  EXPECT_EQ(engine->rngState, AfterDraws(kGrainSeed, 4));

  Load(slots, 0, Noise(1000, 2), 48000.0);
  // A countdown of 0 makes the next frame start a grain. With a sample that frame takes 4 + 1
  // draws, so the total goes from 4 to 9.
  engine->spawnCountdown = 0.0;
  RenderOne();
  EXPECT_EQ(engine->rngState, AfterDraws(kGrainSeed, 9));

  // An active slot of length 0 counts as no sample, so this start is back to 3 + 1 draws and the
  // total is 13.
  slots.length[1] = 0;
  slots.activeIndex.store(1);
  engine->spawnCountdown = 0.0;
  RenderOne();
  EXPECT_EQ(engine->rngState, AfterDraws(kGrainSeed, 13));
  EXPECT_EQ(engine->grainCount.load(), 3);

  // The interval draw is the last of the frame, so the current state yields it. The top 24 bits
  // scaled by 2 to the -24 give a value from 0 up to but not including 1, and with a spread of 0.5
  // the interval lies between 3000 and 9000 frames.
  const double u = (AfterDraws(kGrainSeed, 13) >> 8) * 0x1p-24;
  EXPECT_EQ(engine->spawnCountdown, std::max((2 * u - 1) * 0.5 + 1, 0.05) * (48000.0 / 8.0));
}

TEST_F(GrainCloud, TheIntervalIsNeverShorterThanFivePercentOfTheMean) {
  // A state whose interval draw, the fifth of the frame, is below 0.025.
  uint32_t state = 1;
  while ((AfterDraws(state, 5) >> 8) * 0x1p-24 >= 0.025) ++state;
  // The sample matters: it makes the start take four draws, which leaves the fifth, the one
  // searched for above, to the interval.
  Load(slots, 0, Noise(1000, 3), 48000.0);
  // With full spread the factor is 2u - 1 + 1 = 2u, which falls below 0.05 when u is below 0.025.
  engine->densitySpread = 1.0;
  engine->rngState = state;
  RenderOne();
  EXPECT_EQ(engine->spawnCountdown, 0.05 * (48000.0 / 8.0));
}

// 800 ms grains at 120 Hz: after 64 starts every voice sounds; the next due
// start is skipped without a draw or a count, and the interval is re-armed.
TEST_F(GrainCloud, AStartWhileAllVoicesSoundIsSkippedButTheIntervalIsRearmed) {
  Load(slots, 0, Noise(96000, 4), 48000.0);
  engine->density = 120.0;
  engine->densitySpread = 0.0;
  engine->durationMs = 800.0;
  engine->durationSpread = 0.0;
  // One start every 48000 / 120 = 400 frames, the first on frame 1, puts the 64th on frame 1 + 63
  // x 400 = 25201. A grain lasts 38400 frames, so none has ended by then.
  Render(1 + 63 * 400);
  ASSERT_EQ(engine->grainCount.load(), 64);
  ASSERT_EQ(engine->grains.Sounding(), 64);

  // Runs the countdown to just before the next due start, so the single frame after it holds the
  // skipped start and nothing else.
  Render(399);
  const uint32_t stateBefore = engine->rngState;
  RenderOne();
  EXPECT_EQ(engine->grainCount.load(), 64);
  // The one draw is the interval's, taken even when the spread is 0.
  EXPECT_EQ(engine->rngState, AfterDraws(stateBefore, 1));
  EXPECT_EQ(engine->spawnCountdown, 400.0);
}

TEST_F(GrainCloud, A120MsGrainWithoutSpreadLasts5760Frames) {
  engine->durationSpread = 0.0;
  engine->density = 1.0;
  RenderOne();
  EXPECT_DOUBLE_EQ(engine->grains.Get(0).phaseInc, 1.0 / 5760.0);
  // Starts at 1 for the frame already rendered. At one grain a second the next start is far beyond
  // 5760 frames, so voice 0 is not reused while the loop waits for it to end.
  int sounding = 1;
  while (engine->grains.Get(0).active) {
    RenderOne();
    ++sounding;
  }
  // The phase is a running sum of 1 / 5760, whose rounding may end the grain a frame early or
  // late.
  EXPECT_NEAR(sounding, 5760, 1);
}

// The settings reach each new grain through their guards.
TEST_F(GrainCloud, EnvelopePeakAndPitchAreGuardedPerGrain) {
  struct Case {
    double envShape, expectedPeak, pitchHz, expectedRate;
  };
  // The peak is held between 0.05 and 0.95 and the pitch between 20 and 8000 Hz. NaN gives the
  // middle of each range: 0.5, and (20 + 8000) / 2 = 4010.
  const Case cases[] = {
      {0.0, 0.05, 440.0, 440.0}, {1.0, 0.95, 22.0, 22.0}, {0.5, 0.5, 1.0, 20.0},
      {kNaN, 0.5, kNaN, 4010.0}, {-3.0, 0.05, 9000.0, 8000.0},
  };
  for (const Case& c : cases) {
    // A fresh engine per case makes its first grain land in voice 0.
    engine = std::make_unique<GrainCloudEngine>();
    engine->envShape = c.envShape;
    engine->pitchHz = c.pitchHz;
    RenderOne();
    EXPECT_DOUBLE_EQ(engine->grains.Get(0).peak, c.expectedPeak) << c.envShape;
    EXPECT_EQ(engine->grains.Get(0).rateHz, c.expectedRate) << c.pitchHz;
  }
}

TEST_F(GrainCloud, TheEnvelopeRisesFromZeroToItsPeakAndFallsBack) {
  // A constant sample leaves the envelope as the only thing that changes the output.
  Load(slots, 0, std::vector<float>(48000, 0.5f), 48000.0);
  engine->envShape = 0.0;
  engine->stereoSpread = 0.0;
  engine->durationSpread = 0.0;
  engine->density = 1.0;
  RenderOne();
  EXPECT_EQ(rawLeft, 0.0);  // the first envelope value of a grain
  double loudest = 0.0;
  int loudestFrame = 0;
  for (int frame = 1; frame < 5760; ++frame) {
    RenderOne();
    if (rawLeft > loudest) {
      loudest = rawLeft;
      loudestFrame = frame;
    }
  }
  // e peaks at 2, so the peak is 0.5 x 2 x 0.5 x cos(pi / 4).
  EXPECT_NEAR(loudest, 0.5 * std::cos(kPi / 4), 1e-6);
  // A peak at 0.05 of 5760 frames is frame 288.
  EXPECT_NEAR(loudestFrame, 0.05 * 5760, 1);
}

TEST_F(GrainCloud, WithoutStereoSpreadEveryGrainIsCentred) {
  engine->stereoSpread = 0.0;
  // A mean interval of 96 frames, at most 144 with the spread, gives more than 10 starts in 2000
  // frames.
  engine->density = 500.0;
  for (int frame = 0; frame < 2000; ++frame) {
    RenderOne();
    EXPECT_EQ(engine->lastGrainPan.load(), 0.0f);
  }
  ASSERT_GT(engine->grainCount.load(), 10);
  for (int i = 0; i < GrainCloudEngine::kGrainCount; ++i) {
    const Grain grain = engine->grains.Get(i);
    if (!grain.active) continue;
    EXPECT_DOUBLE_EQ(grain.gainLeft, std::cos(kPi / 4));
    EXPECT_DOUBLE_EQ(grain.gainRight, std::cos(kPi / 4));
  }
}

TEST_F(GrainCloud, WithoutJitterAGrainStartsAtThePlayheadKeptInsideTheFile) {
  Load(slots, 0, Noise(48000, 5), 48000.0);
  engine->jitter = 0.0;
  engine->durationSpread = 0.0;
  RenderOne();
  EXPECT_EQ(engine->grains.Get(0).startPos, 1.0);  // the playhead moved one frame first
  // At 440 Hz and equal file and output rates a grain reads one sample frame per output frame.
  EXPECT_NEAR(engine->grains.Get(0).span, 5760.0, 1e-9);

  // The playhead moves to 47000 before the start. A span of 5760 from there would end at 52760, so
  // the start is pulled back to 48000 - 5760 = 42240.
  engine->playhead = 46999.0;
  engine->spawnCountdown = 0.0;
  RenderOne();
  ASSERT_TRUE(engine->grains.Get(1).active);
  EXPECT_EQ(engine->grains.Get(1).startPos, 48000.0 - engine->grains.Get(1).span);
}

// A sample shorter than the grain: every grain starts at 0 and reads past
// the end as the last frame, exactly like a sample made of that frame only.
TEST_F(GrainCloud, ReadsPastAShortSampleHoldItsLastFrame) {
  std::vector<float> ramp(100);
  // The ramp ends at exactly 1.0, the value of every frame in the flat sample, so holding the last
  // frame makes both engines equal.
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<float>(i) / 99.0f;
  SampleSlots flatSlots;
  Load(flatSlots, 0, std::vector<float>(100, 1.0f), 48000.0);
  Load(slots, 0, ramp, 48000.0);
  auto flat = std::make_unique<GrainCloudEngine>();
  flat->sampleRate = 48000.0;
  flat->samples = &flatSlots;
  engine->durationSpread = flat->durationSpread = 0.0;
  engine->density = flat->density = 1.0;

  for (int frame = 0; frame < 5760; ++frame) {
    double flatOut[4];
    RenderOne();
    flat->RenderFrame(flatOut[0], flatOut[1], flatOut[2], flatOut[3]);
    if (frame == 0) {
      EXPECT_EQ(engine->grains.Get(0).startPos, 0.0);
    }
    // The phase has already moved on after rendering, so one increment is taken off to get the
    // position just read.
    const double pos = engine->grains.Get(0).span * (engine->grains.Get(0).phase - engine->grains.Get(0).phaseInc);
    // Positions fall close to whole frames. The margin of half a frame leaves out frame 99, where
    // rounding could read slightly before the end.
    if (pos >= 99.5) {
      ASSERT_EQ(rawLeft, flatOut[2]) << frame;
      ASSERT_EQ(rawRight, flatOut[3]) << frame;
    } else if (frame > 1 && pos < 90.0) {
      // Below position 90 the ramp is at most about 0.91, so equal outputs would mean the flat
      // sample's value was read too early.
      ASSERT_NE(rawLeft, flatOut[2]) << frame;
    }
  }
}

// A load swaps the slot under a sounding grain: it keeps its start and span,
// reads the new data clamped to the new length, and the playhead is brought
// back into the new length one length per frame.
TEST_F(GrainCloud, ASampleLoadSwapsTheSlotUnderSoundingGrains) {
  Load(slots, 0, std::vector<float>(48000, 0.5f), 48000.0);
  engine->durationSpread = 0.0;
  engine->density = 1.0;
  engine->stereoSpread = 0.0;
  Render(500);
  // A copy, so it keeps the values from before the load.
  const Grain before = engine->grains.Get(0);
  const double playheadBefore = engine->playhead;

  Load(slots, 1, std::vector<float>(10, 0.25f), 48000.0);
  // Read before rendering, because the next frame uses this phase and then advances it.
  const double phase = engine->grains.Get(0).phase;
  const double e = phase < before.peak ? 1.0 - std::cos(kPi * phase / before.peak)
                                       : 1.0 + std::cos(kPi * (phase - before.peak) / (1.0 - before.peak));
  RenderOne();
  EXPECT_EQ(engine->grains.Get(0).startPos, before.startPos);
  EXPECT_EQ(engine->grains.Get(0).span, before.span);
  // The factor 0.25 is the new sample's value. Reading the old slot would give twice as much.
  EXPECT_NEAR(rawLeft, e * 0.5 * 0.25 * engine->grains.Get(0).gainLeft, 1e-12);
  // The playhead goes from 500 to 501 and loses one length of 10, leaving 491, still past the new
  // end.
  EXPECT_EQ(engine->playhead, playheadBefore + 1.0 - 10.0);
}

// A frame's step longer than the whole sample (a tiny sample at a high file
// rate or pitch) wraps by the exact remainder: the playhead stays inside the
// sample, and grains without jitter start inside it too.
TEST_F(GrainCloud, ThePlayheadStaysInsideASampleShorterThanOneFramesStep) {
  const struct {
    int frames;
    double fileRate, pitchHz;
  } cases[] = {{2, 1e6, 440.0}, {3, 48000.0, 1760.0}, {1, 96000.0, 440.0}, {5, 10e6, 22.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.fileRate << " Hz, pitch " << c.pitchHz);
    engine = std::make_unique<GrainCloudEngine>();
    engine->sampleRate = 48000.0;
    engine->samples = &slots;
    engine->pitchHz = c.pitchHz;
    engine->jitter = 0.0;
    engine->density = 2000.0;
    Load(slots, 0, Noise(c.frames, 10), c.fileRate);
    const double step = (c.pitchHz / 440.0) * (c.fileRate / 48000.0);
    // Keeps the table honest: each case must step over the whole sample. The steps are about 20.8,
    // 4, 2 and 10.4 frames.
    ASSERT_GT(step, c.frames);
    double expected = 0.0;
    for (int frame = 0; frame < 2000; ++frame) {
      RenderOne();
      // fmod is exact, so only the addition rounds and the playhead can be compared for equality.
      expected = std::fmod(expected + step, static_cast<double>(c.frames));
      ASSERT_EQ(engine->playhead, expected) << "frame " << frame;
    }
    for (int i = 0; i < GrainCloudEngine::kGrainCount; ++i) {
      const Grain grain = engine->grains.Get(i);
      if (grain.active) {
        EXPECT_LT(grain.startPos, c.frames);
      }
    }
  }
}

TEST_F(GrainCloud, WithoutASampleGrainsStartAndCountButTheOutputIsSilent) {
  for (const bool emptySlot : {false, true}) {
    engine = std::make_unique<GrainCloudEngine>();
    engine->sampleRate = 48000.0;
    // Covers both ways of having no sample: no slots at all, and slots that were never loaded.
    engine->samples = emptySlot ? &slots : nullptr;
    engine->density = 100.0;
    // With the doubling fully on, silence also shows that the delay lines bring nothing back.
    engine->doublingMix = 1.0;
    engine->doublingFeedback = 0.9;
    for (int frame = 0; frame < 20000; ++frame) {
      RenderOne();
      ASSERT_EQ(rawLeft, 0.0);
      ASSERT_EQ(rawRight, 0.0);
      ASSERT_EQ(outLeft, 0.0);
    }
    EXPECT_GT(engine->grainCount.load(), 30);
    EXPECT_EQ(engine->playhead, 0.0);
  }
}

// Mix 0 gives exactly the grain sum while the lines fill; raising the mix
// later brings in what they hold.
TEST_F(GrainCloud, DoublingMixZeroIsTheDrySumAndTheLinesStillFill) {
  Load(slots, 0, Noise(48000, 6), 48000.0);
  auto dry = std::make_unique<GrainCloudEngine>();
  dry->sampleRate = 48000.0;
  dry->samples = &slots;
  // The two engines differ in delay time and feedback, neither of which may reach the raw output
  // while the mix is 0.
  dry->doublingTimeMs = 80.0;
  engine->doublingFeedback = 0.9;
  for (int frame = 0; frame < 10000; ++frame) {
    double dryOut[4];
    RenderOne();
    dry->RenderFrame(dryOut[0], dryOut[1], dryOut[2], dryOut[3]);
    ASSERT_EQ(rawLeft, dryOut[2]) << frame;
    ASSERT_EQ(rawRight, dryOut[3]) << frame;
  }
  const float* line = engine->doubling.delayLeft;
  EXPECT_TRUE(std::any_of(line, line + 10000, [](float v) { return v != 0.0f; }));

  engine->doublingMix = 1.0;
  double dryOut[4];
  // Both engines render one more frame, so the same frame is compared with and without the tap.
  RenderOne();
  dry->RenderFrame(dryOut[0], dryOut[1], dryOut[2], dryOut[3]);
  EXPECT_NE(rawLeft, dryOut[2]);
}

// An absurd file rate or output rate must neither hang the audio thread nor
// read outside the sample: positions that are not finite read silence and
// delays that are not finite read 0.
TEST_F(GrainCloud, AbsurdRatesNeitherHangNorReadOutsideTheSample) {
  for (const double fileRate : {kInf, kNaN, 1e308}) {
    engine = std::make_unique<GrainCloudEngine>();
    engine->sampleRate = 48000.0;
    engine->samples = &slots;
    engine->density = 200.0;
    Load(slots, 0, Noise(1000, 7), fileRate);
    for (int frame = 0; frame < 5000; ++frame) {
      RenderOne();
      ASSERT_TRUE(std::isfinite(rawLeft)) << fileRate << " frame " << frame;
      // An infinite or NaN file rate gives no finite position and must be silent. 1e308 is finite,
      // so only a finite output is asked for.
      if (fileRate != 1e308) {
        ASSERT_EQ(rawLeft, 0.0) << fileRate << " frame " << frame;
      }
    }
    EXPECT_GT(engine->grainCount.load(), 0);
  }
  // Restores a normal file rate, so that only the output rate is absurd in the second loop.
  Load(slots, 0, Noise(1000, 8), 48000.0);
  for (const double rate : {0.0, -48000.0, kNaN, kInf}) {
    engine = std::make_unique<GrainCloudEngine>();
    engine->samples = &slots;
    engine->sampleRate = rate;
    engine->doublingMix = 1.0;
    engine->doublingFeedback = 0.9;
    // No output value is checked here: the case passes when the call returns.
    Render(5000);
    SUCCEED() << "rendered at rate " << rate;
  }
}

TEST_F(GrainCloud, RenderingAllocatesNothing) {
  Load(slots, 0, Noise(48000, 9), 48000.0);
  engine->density = 120.0;
  engine->durationMs = 800.0;
  engine->doublingMix = 1.0;
  engine->doublingFeedback = 0.95;
  // Created after the loading and settings, since building the sample allocates. About 75 starts
  // fall due in the 30000 frames, more than the 64 voices, so skipped starts can be covered as
  // well.
  testsupport::AllocationGuard guard;
  Render(30000);
  EXPECT_EQ(guard.Allocations(), 0);
  EXPECT_EQ(guard.Deallocations(), 0);
}

}  // namespace
