#include "synth/grain_voices.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "synth/vector_math.h"
#include "tests/synth/plain_engines.h"
#include "tests/synth/vector_math_levels.h"

namespace {

// A repeatable source of numbers from 0 to just below 1. It uses the upper 24 bits, since the
// lowest bits of such a generator repeat after very few steps.
struct Lcg {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) * 0x1p-24;
  }
};

// A bank with the given voices sounding and mixed states: rising and falling,
// about to end, silent (span 0), reading before the start and past the end.
std::unique_ptr<GrainVoices> MixedBank(uint64_t active, uint32_t seed) {
  auto bank = std::make_unique<GrainVoices>();
  Lcg random{seed};
  for (int i = 0; i < GrainVoices::kCount; ++i) {
    Grain g;
    // Bit i of the mask decides whether voice i sounds. Idle voices get random states as well, so
    // a render that touched them would show.
    g.active = (active >> i) & 1;
    g.phase = random.Next();
    // About one voice in five advances by half a grain, so it ends in this frame if its phase is
    // already 0.5 or more.
    g.phaseInc = random.Next() < 0.2 ? 0.5 : random.Next() * 0.01;
    g.peak = 0.05 + 0.9 * random.Next();
    g.gainLeft = random.Next();
    g.gainRight = random.Next();
    g.span = random.Next() < 0.15 ? 0.0 : random.Next() * 3000.0;
    // Starts lie between -200 and 1200, so with the 1000-frame sample some reads fall before the
    // beginning and others past the end.
    g.startPos = random.Next() * 1400.0 - 200.0;
    bank->Set(i, g);
  }
  return bank;
}

// One frame of the voices written out from their formulas, summed in the
// order the bank promises (eight interleaved partial sums, then pairwise).
struct Expected {
  double left = 0, right = 0;
  int sounding = 0;
  std::vector<Grain> after;
};

Expected Reference(const GrainVoices& bank, const std::vector<float>& data) {
  Expected out;
  double partialLeft[8] = {}, partialRight[8] = {};
  for (int i = 0; i < GrainVoices::kCount; ++i) {
    Grain g = bank.Get(i);
    if (g.active) {
      ++out.sounding;
      const double w = plain::VoiceFrame(g, &data);
      partialLeft[i % 8] += w * g.gainLeft;
      partialRight[i % 8] += w * g.gainRight;
    }
    out.after.push_back(g);
  }
  auto combine = [](const double* p) { return ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7])); };
  out.left = combine(partialLeft);
  out.right = combine(partialRight);
  return out;
}

class GrainVoicesLevels : public AtVectorMathLevel<VectorMathLevel> {};

// Every count of sounding voices from 0 to 64, in scattered positions, so
// that both the one-by-one and the side-by-side ways and every lane mask run;
// with samples of 1000, 2 and 1 frames and with none.
TEST_P(GrainVoicesLevels, RenderAFrameAsTheFormulasSayForEveryNumberOfVoices) {
  Lcg random{77};
  for (int sounding = 0; sounding <= GrainVoices::kCount; ++sounding) {
    // Sets random bits until enough are set; hitting a bit twice changes nothing and the loop just
    // draws again.
    uint64_t active = 0;
    while (std::popcount(active) < sounding) active |= uint64_t{1} << static_cast<int>(random.Next() * 64);
    for (const int frames : {1000, 2, 1, 0}) {
      std::vector<float> data(frames);
      for (float& v : data) v = static_cast<float>(random.Next() * 2 - 1);
      const bool withSample = frames > 0;
      // The seed depends only on the voice count, so the four sample lengths meet the same voice
      // states.
      auto bank = MixedBank(active, 1000u + sounding);
      const Expected expected = Reference(*bank, data);
      // Starting at -1 shows whether the outputs are written even when no voice sounds and 0 is
      // expected.
      double left = -1, right = -1;
      const int n = bank->RenderFrame(withSample ? data.data() : nullptr, frames, left, right);
      const std::string what = std::to_string(sounding) + " voices, " + std::to_string(frames) + " frames";
      EXPECT_EQ(n, expected.sounding) << what;
      EXPECT_NEAR(left, expected.left, 1e-12) << what;
      EXPECT_NEAR(right, expected.right, 1e-12) << what;
      for (int i = 0; i < GrainVoices::kCount; ++i) {
        const Grain g = bank->Get(i);
        ASSERT_EQ(g.active, expected.after[i].active) << what << ", voice " << i;
        // The phase is a single addition, so it must match exactly at any vector level, for idle
        // voices as well.
        ASSERT_EQ(g.phase, expected.after[i].phase) << what << ", voice " << i;
      }
      if (!withSample) {
        EXPECT_EQ(left, 0.0);
        EXPECT_EQ(right, 0.0);
      }
    }
  }
}

// Voices reading a sample of ones at gain 1 sound about e * 0.5 each, so
// every frame of their whole life shows the envelope itself: the formulas' value
// at the scalar level, within a few ulp of it at the vector levels (a
// cosine or an angle off by more shows here long before 1e-12). One voice
// steps alone, five step as a group.
TEST_P(GrainVoicesLevels, EnvelopesFollowTheFormulasWithinAFewUlpThroughTheirLives) {
  const bool exact = GetParam() == VectorMathLevel::kScalar;
  const std::vector<float> ones(4000, 1.0f);
  for (const int voices : {1, 5}) {
    for (const double peak : {0.05, 0.3, 0.5, 0.95}) {
      GrainVoices bank;
      std::vector<Grain> formulas;
      for (int i = 0; i < voices; ++i) {
        Grain g;
        g.active = true;
        g.phaseInc = 1.0 / (997 + 10 * i);
        g.peak = peak;
        g.gainLeft = 1.0;
        g.gainRight = 0.5;
        g.span = 3000.0;
        bank.Set(i, g);
        formulas.push_back(g);
      }
      int frame = 0;
      while (bank.Sounding() > 0) {
        double left[64], right[64];
        int sounding[64];
        bank.RenderFrames(ones.data(), static_cast<int32_t>(ones.size()), 64, left, right, sounding);
        for (int f = 0; f < 64; ++f, ++frame) {
          double partial[8] = {};
          for (int i = 0; i < voices; ++i) {
            if (formulas[i].active) partial[i] += plain::VoiceFrame(formulas[i], &ones);
          }
          const double expected = ((partial[0] + partial[1]) + (partial[2] + partial[3])) + partial[4];
          const std::string what = std::to_string(voices) + " voices, peak " + std::to_string(peak) + ", frame " +
                                   std::to_string(frame);
          if (exact) {
            ASSERT_EQ(left[f], expected) << what;
          } else {
            ASSERT_NEAR(left[f], expected, 4e-15) << what;
          }
          ASSERT_EQ(right[f], left[f] * 0.5) << what;
        }
      }
      EXPECT_GT(frame, 997);
    }
  }
}

// A phase that is not a number never reaches 1, so by the formulas its voice
// sounds on, alone or in a group, and counts in every frame.
TEST_P(GrainVoicesLevels, AVoiceWhosePhaseIsNotANumberSoundsOn) {
  const std::vector<float> noise(1000, 0.25f);
  for (const int voices : {1, 5}) {
    GrainVoices bank;
    for (int i = 0; i < voices; ++i) {
      Grain g;
      g.active = true;
      g.phase = i == 0 ? std::numeric_limits<double>::quiet_NaN() : 0.5;
      g.phaseInc = 1e-3;
      g.span = 500.0;
      bank.Set(i, g);
    }
    double left[64], right[64];
    int sounding[64];
    bank.RenderFrames(noise.data(), static_cast<int32_t>(noise.size()), 64, left, right, sounding);
    EXPECT_EQ(bank.Sounding(), voices) << voices << " voices";
    EXPECT_TRUE(bank.Get(0).active) << voices << " voices";
    for (int f = 0; f < 64; ++f) ASSERT_EQ(sounding[f], voices) << voices << " voices, frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, GrainVoicesLevels, testing::ValuesIn(SupportedVectorMathLevels()),
                         [](const auto& info) { return std::string(VectorMathLevelName(info.param)); });

TEST(GrainVoices, MovesVoicesAsRecordsAndFindsTheFirstFreeOne) {
  GrainVoices bank;
  EXPECT_EQ(bank.FirstFree(), 0);
  EXPECT_EQ(bank.Sounding(), 0);
  const Grain idle = bank.Get(5);
  EXPECT_FALSE(idle.active);
  EXPECT_EQ(idle.rateHz, 440.0);
  EXPECT_EQ(idle.gainLeft, 0.7071);
  EXPECT_EQ(idle.peak, 0.5);
  EXPECT_EQ(idle.span, 0.0);

  Grain g;
  g.active = true;
  g.startPos = 12.5;
  // Leaves a gap in the middle, so the search has to pass 40 busy voices and stop before the busy
  // ones behind it.
  for (int i = 0; i < GrainVoices::kCount; ++i) {
    if (i != 40) bank.Set(i, g);
  }
  EXPECT_EQ(bank.FirstFree(), 40);
  EXPECT_EQ(bank.Get(63).startPos, 12.5);
  bank.Set(40, g);
  // A full bank answers -1, which is not a valid voice number, so a caller has to check for it
  // before storing a grain.
  EXPECT_EQ(bank.FirstFree(), -1);
  EXPECT_EQ(bank.Sounding(), 64);
}

}  // namespace
