#include "synth/doubling_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// line[i] = i, exact in float32, so a tap reads back its own position.
std::unique_ptr<DoublingStage> StageWithRampLines() {
  auto stage = std::make_unique<DoublingStage>();
  for (int i = 0; i < DoublingStage::kLineLength; ++i) {
    stage->delayLeft[i] = static_cast<float>(i);
    stage->delayRight[i] = static_cast<float>(i);
  }
  return stage;
}

TEST(DoublingStage, TapsInterpolateAndWrapAroundTheLine) {
  struct Case {
    const char* what;
    int32_t writeIndex;
    double delay;
    double expected;
  };
  const Case cases[] = {
      {"inside the line", 1000, 10.25, 989.75},
      {"across the start", 5, 10.5, 65530.5},
      {"between the last and the first frame", 0, 0.5, 65535 * 0.5 + 0 * 0.5},
      {"longer than three lines", 100, 3.0 * 65536 + 2, 98.0},
      {"negative delay past the end", 65535, -2.5, 1.5},
      {"not finite: NaN", 1000, kNaN, 0.0},
      {"not finite: +inf", 1000, kInf, 0.0},
      {"not finite: -inf", 1000, -kInf, 0.0},
  };
  auto stage = StageWithRampLines();
  for (const Case& c : cases) {
    stage->writeIndex = c.writeIndex;
    EXPECT_EQ(stage->ReadTap(stage->delayLeft, c.delay), c.expected) << c.what;
  }
}

// The wrap is bounded: an absurd but finite delay still reads a line value.
TEST(DoublingStage, HugeDelaysStillReadInsideTheLine) {
  auto stage = StageWithRampLines();
  stage->writeIndex = 7;
  for (double delay : {1e300, -1e300, 1e17, 4294967296.5}) {
    const double tap = stage->ReadTap(stage->delayLeft, delay);
    EXPECT_GE(tap, 0.0) << delay;
    EXPECT_LE(tap, 65535.0) << delay;
  }
}

TEST(DoublingStage, MixWeightsDryAndTapAndFeedbackIsSaturated) {
  struct Case {
    double mix;
    double feedback;
  };
  for (const Case c : {Case{0.0, 0.7}, Case{1.0, 0.0}, Case{0.5, 0.95}}) {
    auto stage = std::make_unique<DoublingStage>();
    for (int i = 0; i < DoublingStage::kLineLength; ++i) {
      stage->delayLeft[i] = 0.5f;
      stage->delayRight[i] = -0.25f;
    }
    stage->writeIndex = 65535;
    double rawLeft = 0.0, rawRight = 0.0;
    stage->Process(0.3, 0.1, 48000.0, 20.0, c.mix, c.feedback, rawLeft, rawRight);
    const double k = 1.0 / std::sqrt(c.mix * c.mix + 1.0);
    EXPECT_DOUBLE_EQ(rawLeft, (c.mix * 0.5 + 0.3) * k) << c.mix;
    EXPECT_DOUBLE_EQ(rawRight, (c.mix * -0.25 + 0.1) * k) << c.mix;
    if (c.mix == 0.0) {
      EXPECT_EQ(rawLeft, 0.3);
    }
    EXPECT_EQ(stage->delayLeft[65535], static_cast<float>(std::tanh(0.5 * c.feedback + 0.3)));
    EXPECT_EQ(stage->delayRight[65535], static_cast<float>(std::tanh(-0.25 * c.feedback + 0.1)));
    EXPECT_EQ(stage->writeIndex, 0);
  }
}

// An impulse comes back once on each side: left after the set time, right
// after 1.35 times it, each moved by 1.6 ms x sin of its LFO phase (the right
// one a third of a cycle ahead).
TEST(DoublingStage, AnImpulseEchoesAtTheSetTimeLeftAndAtOnePointThreeFiveTimesRight) {
  auto stage = std::make_unique<DoublingStage>();
  const double rate = 48000.0;
  double echoLeft = 0.0, echoRight = 0.0, elsewhere = 0.0;
  for (int frame = 0; frame < 4000; ++frame) {
    const double dry = frame == 0 ? 1.0 : 0.0;
    double rawLeft = 0.0, rawRight = 0.0;
    stage->Process(dry, dry, rate, 20.0, 1.0, 0.0, rawLeft, rawRight);
    if (frame == 0) continue;
    const bool nearLeft = std::abs(frame - 962) <= 2;
    const bool nearRight = std::abs(frame - 1362) <= 2;
    echoLeft += nearLeft ? rawLeft : 0.0;
    echoRight += nearRight ? rawRight : 0.0;
    elsewhere += (nearLeft ? 0.0 : std::fabs(rawLeft)) + (nearRight ? 0.0 : std::fabs(rawRight));
  }
  // The two interpolation weights of an echo add up to 1 only while the delay
  // stands still; the LFO moves it by about 0.002 frames per frame.
  EXPECT_NEAR(echoLeft, std::tanh(1.0) / std::sqrt(2.0), 5e-3);
  EXPECT_NEAR(echoRight, std::tanh(1.0) / std::sqrt(2.0), 5e-3);
  EXPECT_EQ(elsewhere, 0.0);
}

}  // namespace
