/*
 * Checks the chord engine frame by frame against a plain reference, and checks its pitches,
 * silence and allocations on their own. The pitch tests set the engine's public fields, render one
 * frame so that the voices take up their frequencies, and then read each voice's phase increment.
 * Voices i and 4 + i play the same note on the two sides, and kSubVoice plays below them.
 */
#include "synth/chord_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "synth/vector_math.h"
#include "tests/support/allocation_guard.h"
#include "tests/synth/plain_engines.h"
#include "tests/synth/vector_math_levels.h"

namespace {

// The suite below fills this by position, so a new or moved field shifts the values there.
struct ChordSetting {
  const char* name;
  double sampleRate, volume, rootHz;
  int chordIndex;
  double detune, lfoRate;
  int inversion;
  double cutoffHz, resonance;
};

// Every setting has to reach both sides, or the comparison fails for a reason outside the
// rendering. The engine's rate goes through SetSampleRate because its voices hold a copy of it;
// the reference takes a plain field.
void Apply(const ChordSetting& s, ChordEngine& engine, plain::Chord& reference) {
  engine.SetSampleRate(s.sampleRate);
  engine.volume = s.volume;
  engine.rootHz = s.rootHz;
  engine.chordIndex = s.chordIndex;
  engine.detune = s.detune;
  engine.lfoRate = s.lfoRate;
  engine.inversion = s.inversion;
  engine.cutoffHz = s.cutoffHz;
  engine.resonance = s.resonance;
  reference.sampleRate = s.sampleRate;
  reference.volume = s.volume;
  reference.rootHz = s.rootHz;
  reference.chordIndex = s.chordIndex;
  reference.detune = s.detune;
  reference.lfoRate = s.lfoRate;
  reference.inversion = s.inversion;
  reference.cutoffHz = s.cutoffHz;
  reference.resonance = s.resonance;
}

// GoogleTest finds this by its argument type and shows the setting's name in failure messages
// instead of raw bytes.
void PrintTo(const ChordSetting& setting, std::ostream* os) { *os << setting.name; }

class ChordGolden : public AtVectorMathLevel<std::tuple<ChordSetting, VectorMathLevel>> {};

// The first 64 frames and a window about a second later, where the LFO and
// the filters have moved far from their start: exact at the scalar level,
// within the vector functions' few ulp at the vector levels.
TEST_P(ChordGolden, MatchesTheReferenceFrameForFrame) {
  ChordEngine engine;
  plain::Chord reference;
  Apply(std::get<0>(GetParam()), engine, reference);
  const bool exact = std::get<1>(GetParam()) == VectorMathLevel::kScalar;
  // Both sides render every frame to stay in step, but only frames 0 to 63 and 48000 to 48063 are
  // compared.
  for (int frame = 0; frame < 48064; ++frame) {
    double left = 0.0, right = 0.0, refLeft = 0.0, refRight = 0.0;
    engine.RenderFrame(left, right);
    reference.Frame(refLeft, refRight);
    if (frame < 64 || frame >= 48000) {
      if (exact) {
        ASSERT_EQ(left, refLeft) << "frame " << frame;
        ASSERT_EQ(right, refRight) << "frame " << frame;
      } else {
        // The tolerance is relative above 1 and absolute below: a reference of 4 allows 4e-12, one
        // of 0.25 allows 1e-12. A purely relative bound would be too tight near zero.
        ASSERT_NEAR(left, refLeft, 1e-12 * std::max(1.0, std::fabs(refLeft))) << "frame " << frame;
        ASSERT_NEAR(right, refRight, 1e-12 * std::max(1.0, std::fabs(refRight))) << "frame " << frame;
      }
    }
  }
}

// Combine runs each setting at each supported level.
INSTANTIATE_TEST_SUITE_P(
    Settings, ChordGolden,
    testing::Combine(testing::Values(ChordSetting{"ParameterDefaults", 48000.0, 1.0, 110.0, 0, 0.3, 0.02 * std::pow(50.0, 0.3), 0, 2000.0, 0.3},
                    ChordSetting{"BrightResonantInverted", 48000.0, 0.8, 261.6, 4, 0.9, 1.0, 3, 9000.0, 0.95},
                    ChordSetting{"LowCutoffFullLimit", 44100.0, 0.5, 55.0, 2, 0.0, 0.02, 1, 25000.0, 0.0}),
                     testing::ValuesIn(SupportedVectorMathLevels())),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores and must be unique, hence the
      // setting's name joined to the level's.
      return std::string(std::get<0>(info.param).name) + "_" + VectorMathLevelName(std::get<1>(info.param));
    });

struct NoteCase {
  int chordIndex;
  int inversion;
  int halfSteps[4];
};

// With the LFO held where note i's wobble is zero, voice i runs at the note's
// own frequency; the table lists each note in half steps above the root.
TEST(ChordEngine, PlaysTheChordTonesOfEachInversion) {
  // Inversion n moves the first n notes to the end and raises them by 12. Chord 4 is {0, 4, 11,
  // 14}, so its inversion 3 is {14, 12, 16, 23}; the order is by voice, not by pitch.
  const NoteCase cases[] = {
      {0, 0, {0, 4, 7, 12}},   {0, 1, {4, 7, 12, 12}},  {0, 3, {12, 12, 16, 19}},
      {1, 2, {7, 11, 12, 16}}, {2, 0, {0, 4, 7, 14}},   {3, 1, {4, 7, 16, 12}},
      {4, 0, {0, 4, 11, 14}},  {4, 3, {14, 12, 16, 23}},
  };
  for (const NoteCase& c : cases) {
    for (int note = 0; note < 4; ++note) {
      ChordEngine engine;
      engine.SetSampleRate(48000.0);
      engine.rootHz = 110.0;
      engine.detune = 0.0;
      engine.lfoRate = 0.0;
      engine.chordIndex = c.chordIndex;
      engine.inversion = c.inversion;
      // The phase depends on the note, so each note gets a fresh engine. Note 2 uses 1 - 0.38 =
      // 0.62, which its offset of 0.38 brings to a full cycle; note 0 uses 0 rather than 1.
      engine.lfoPhase = note == 0 ? 0.0 : 1.0 - 0.19 * note;
      double left = 0.0, right = 0.0;
      engine.RenderFrame(left, right);
      // The increment is in cycles per sample, so multiplying by the rate gives Hz.
      const double hz = engine.voices[note].phaseInc * 48000.0;
      // Seven half steps above 110 Hz give 110 * 2^(7/12), about 164.81 Hz.
      EXPECT_NEAR(hz, 110.0 * std::exp2(c.halfSteps[note] / 12.0), 1e-9)
          << "chord " << c.chordIndex << " inversion " << c.inversion << " note " << note;
      EXPECT_EQ(engine.voices[4 + note].phaseInc, engine.voices[note].phaseInc);
    }
  }
}

TEST(ChordEngine, RootPositionOfMajorAt110HzWithItsSubOctave) {
  // Rounded to two decimals, hence the tolerance of 0.005 below. Chord and inversion are not set,
  // so the test also depends on the engine's defaults for them.
  const double expected[4] = {110.0, 138.59, 164.81, 220.0};
  for (int note = 0; note < 4; ++note) {
    ChordEngine engine;
    engine.rootHz = 110.0;
    engine.detune = 0.0;
    engine.lfoRate = 0.0;
    engine.lfoPhase = note == 0 ? 0.0 : 1.0 - 0.19 * note;
    double left = 0.0, right = 0.0;
    engine.RenderFrame(left, right);
    EXPECT_NEAR(engine.voices[note].phaseInc * engine.sampleRate, expected[note], 0.005) << note;
    // Half the root's 110 Hz, expected unchanged at each of the four LFO phases.
    EXPECT_NEAR(engine.voices[ChordEngine::kSubVoice].phaseInc * engine.sampleRate, 55.0, 1e-9);
  }
}

TEST(ChordEngine, FullDetuneMovesTheSidesTwentyCentsApartEachWay) {
  ChordEngine engine;
  engine.detune = 1.0;
  double left = 0.0, right = 0.0;
  engine.RenderFrame(left, right);
  for (int note = 0; note < 4; ++note) {
    // 20 cents up on one side and 20 down on the other are 40 between them, a ratio of about
    // 1.0234. The ratio cancels the note's own pitch and wobble, so the LFO need not be held.
    EXPECT_NEAR(engine.voices[4 + note].phaseInc / engine.voices[note].phaseInc, std::exp2(40.0 / 1200.0), 1e-12)
        << note;
  }
}

TEST(ChordEngine, WithoutDetuneBothSidesAreIdentical) {
  ChordEngine engine;
  engine.SetSampleRate(48000.0);
  engine.detune = 0.0;
  engine.resonance = 0.9;
  engine.lfoRate = 1.0;
  for (int frame = 0; frame < 20000; ++frame) {
    double left = 0.0, right = 0.0;
    engine.RenderFrame(left, right);
    ASSERT_EQ(left, right) << frame;
  }
}

// Volume 0 gives exact zeros while the voices and filters keep running, so
// raising it later continues the same sound.
TEST(ChordEngine, VolumeZeroIsExactSilenceWhileTheVoicesRunOn) {
  ChordEngine muted;
  ChordEngine audible;
  muted.volume = 0.0;
  for (int frame = 0; frame < 5000; ++frame) {
    // Starting from 1 shows that RenderFrame writes the zeros itself.
    double left = 1.0, right = 1.0, ignoredLeft = 0.0, ignoredRight = 0.0;
    muted.RenderFrame(left, right);
    audible.RenderFrame(ignoredLeft, ignoredRight);
    ASSERT_EQ(left, 0.0);
    ASSERT_EQ(right, 0.0);
  }
  muted.volume = 1.0;
  double left = 0.0, right = 0.0, refLeft = 0.0, refRight = 0.0;
  // Both engines now render their 5001st frame; equal output means muting left the state
  // untouched.
  muted.RenderFrame(left, right);
  audible.RenderFrame(refLeft, refRight);
  EXPECT_EQ(left, refLeft);
  EXPECT_EQ(right, refRight);
  // Rules out that the two match merely because both are silent.
  EXPECT_NE(left, 0.0);
}

TEST(ChordEngine, SampleRateReachesAllNineVoices) {
  ChordEngine engine;
  engine.SetSampleRate(96000.0);
  EXPECT_EQ(engine.sampleRate, 96000.0);
  for (const BlepSawOscillator& voice : engine.voices) EXPECT_EQ(voice.sampleRate, 96000.0);
}

TEST(ChordEngine, RenderingAllocatesNothing) {
  ChordEngine engine;
  double left = 0.0, right = 0.0;
  // Made after the engine, so that only rendering is counted.
  testsupport::AllocationGuard guard;
  for (int frame = 0; frame < 10000; ++frame) engine.RenderFrame(left, right);
  EXPECT_EQ(guard.Allocations(), 0);
  EXPECT_EQ(guard.Deallocations(), 0);
}

}  // namespace
