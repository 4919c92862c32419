/*
 * Checks single samples of the saw oscillator against values written out from its formula, then
 * runs it over many cycles to check its range. NextSample first moves the phase on by frequency
 * over rate and wraps it, then computes the sample from the new phase, so each table row gives the
 * phase after the step.
 */
#include "synth/blep_saw_oscillator.h"

#include <gtest/gtest.h>

namespace {

struct SawCase {
  const char* what;
  double startPhase;
  double frequencyHz;
  double sampleRate;
  double expectedPhase;
  double expectedSample;
};

// At rate 100 and 10 Hz the step dt is 0.1: the correction works within one
// step either side of the wrap and nowhere else.
TEST(BlepSawOscillator, StepsThePhaseAndCorrectsOnlyNextToTheWrap) {
  // In the first row 0.95 + 0.1 wraps to 0.05, so t = 0.05 / 0.1 = 0.5, the correction is -0.25
  // and the sample is -0.9 + 0.25 = -0.65.
  const SawCase cases[] = {
      {"just after the wrap (t = 0.5)", 0.95, 10.0, 100.0, 0.05, (2 * 0.05 - 1) - (1.0 - 0.25 - 1.0)},
      {"just before the wrap (t = -0.5)", 0.85, 10.0, 100.0, 0.95, (2 * 0.95 - 1) - (0.25 - 1.0 + 1.0)},
      {"mid cycle", 0.4, 10.0, 100.0, 0.5, 0.0},
      {"frequency 0 keeps the phase, no correction", 0.3, 0.0, 44100.0, 0.3, 2 * 0.3 - 1},
      {"frequency 0 at phase 0 is not corrected", 0.0, 0.0, 44100.0, 0.0, -1.0},
  };
  for (const SawCase& c : cases) {
    BlepSawOscillator saw;
    saw.sampleRate = c.sampleRate;
    saw.phase = c.startPhase;
    const double sample = saw.NextSample(c.frequencyHz);
    EXPECT_NEAR(saw.phase, c.expectedPhase, 1e-12) << c.what;
    EXPECT_NEAR(sample, c.expectedSample, 1e-12) << c.what;
    EXPECT_EQ(saw.phaseInc, c.frequencyHz / c.sampleRate) << c.what;
  }
}

TEST(BlepSawOscillator, StaysWithinFullScaleOverManyCycles) {
  BlepSawOscillator saw;
  for (int i = 0; i < 100000; ++i) {
    const double sample = saw.NextSample(3520.0);
    ASSERT_GE(sample, -1.0) << i;
    ASSERT_LE(sample, 1.0) << i;
    ASSERT_GE(saw.phase, 0.0) << i;
    ASSERT_LT(saw.phase, 1.0) << i;
  }
}

}  // namespace
