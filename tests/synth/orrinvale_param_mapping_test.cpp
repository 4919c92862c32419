#include <gtest/gtest.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "core/iparam.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The engine field of every sound parameter, in parameter order.
using SoundFields = std::array<double, kFirstVisualizerParam>;

SoundFields ReadSoundFields(const Orrinvale& plugin) {
  const ChordEngine& chord = plugin.chordEngine;
  const GrainCloudEngine& grain = plugin.grainEngine;
  return {chord.volume,        chord.rootHz,         static_cast<double>(chord.chordIndex),
          chord.detune,        chord.lfoRate,        chord.cutoffHz,
          chord.resonance,     static_cast<double>(chord.inversion),
          grain.volume,        grain.density,        grain.durationMs,
          grain.pitchHz,       grain.envShape,       grain.densitySpread,
          grain.durationSpread, grain.stereoSpread,  grain.jitter,
          grain.doublingMix,   grain.doublingTimeMs, grain.doublingFeedback,
          plugin.mute ? 1.0 : 0.0};
}

class OrrinvaleParamMappingTest : public ::testing::Test {
 protected:
  // Stores a plain value the way every caller does, then reports the change.
  void Set(int paramIdx, double value) {
    plugin.GetParam(paramIdx)->Store(value);
    plugin.OnParamChange(paramIdx, plugkit::ChangeOrigin::UI, 0);
  }
  // A value that Store would refuse, as a corrupted caller might leave it.
  void ForceAndApply(int paramIdx, double value) {
    plugin.GetParam(paramIdx)->value.store(value);
    plugin.ApplyParamChange(paramIdx);
  }

  Orrinvale plugin{plugkit::InstanceContext{}};
};

struct MappingCase {
  int paramIdx;
  double value;
  double stored;
};

TEST_F(OrrinvaleParamMappingTest, EachSoundParameterReachesOnlyItsOwnField) {
  const MappingCase cases[] = {
      {kParamVolume, 50, 0.5},
      {kParamVolume, 100, 1.0},
      {kParamRoot, 440, 440},
      {kParamChord, 2, 2},
      {kParamChord, 4, 4},
      {kParamDetune, 75, 0.75},
      {kParamMovement, 0, 0.02},
      {kParamMovement, 100, 1.0},
      {kParamMovement, 30, 0.02 * std::pow(50.0, 0.3)},
      {kParamFilterCutoff, 5000, 5000},
      {kParamFilterResonance, 80, 0.8},
      {kParamInversion, 3, 3},
      {kParamInversion, 1, 1},
      {kParamCh2Volume, 100, 1.0},
      {kParamCh2Density, 0.2, 0.2},
      {kParamCh2Density, 120, 120},
      {kParamCh2Duration, 300, 300},
      {kParamCh2Pitch, -100, 22},
      {kParamCh2Pitch, 100, 880},
      {kParamCh2Pitch, 50, 660},
      {kParamCh2EnvShape, 10, 0.1},
      {kParamCh2DensitySpread, 90, 0.9},
      {kParamCh2DurationSpread, 90, 0.9},
      {kParamCh2StereoSpread, 20, 0.2},
      {kParamCh2Jitter, 70, 0.7},
      {kParamCh2Doubling, 40, 0.4},
      {kParamCh2DblTime, 80, 80},
      {kParamCh2DblFeedback, 95, 0.95},
      {kParamMute, 1, 1},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "param " << c.paramIdx << " = " << c.value);
    const SoundFields before = ReadSoundFields(plugin);
    Set(c.paramIdx, c.value);
    const SoundFields after = ReadSoundFields(plugin);
    EXPECT_NEAR(after[c.paramIdx], c.stored, 1e-12);
    for (int i = 0; i < kFirstVisualizerParam; ++i) {
      if (i == c.paramIdx) continue;
      EXPECT_EQ(after[i], before[i]) << "field of param " << i;
    }
  }
  // Every sound parameter has a row above.
  std::vector<bool> covered(kFirstVisualizerParam, false);
  for (const MappingCase& c : cases) covered[c.paramIdx] = true;
  EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0);
}

TEST_F(OrrinvaleParamMappingTest, VisualizerParametersChangeNoEngineField) {
  plugin.AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  const SoundFields before = ReadSoundFields(plugin);
  for (int i = kFirstVisualizerParam; i < kOrrinvaleParamCount; ++i) {
    const plugkit::IParam& param = *plugin.GetParam(i);
    Set(i, param.value.load() == param.maxValue ? param.minValue : param.maxValue);
    ForceAndApply(i, kNaN);
  }
  EXPECT_EQ(ReadSoundFields(plugin), before);
  const SoundFields unchanged = ReadSoundFields(plugin);
  plugin.ApplyParamChange(-1);
  plugin.ApplyParamChange(kOrrinvaleParamCount);
  EXPECT_EQ(ReadSoundFields(plugin), unchanged);
}

TEST_F(OrrinvaleParamMappingTest, ChoiceIndicesStayInRangeForEveryValue) {
  const double values[] = {kNaN, kInf, -kInf, -5, 99, 2.4, 2.6, 1e300};
  for (const double value : values) {
    SCOPED_TRACE(value);
    ForceAndApply(kParamChord, value);
    ForceAndApply(kParamInversion, value);
    EXPECT_GE(plugin.chordEngine.chordIndex, 0);
    EXPECT_LE(plugin.chordEngine.chordIndex, 4);
    EXPECT_GE(plugin.chordEngine.inversion, 0);
    EXPECT_LE(plugin.chordEngine.inversion, 3);
  }
  ForceAndApply(kParamChord, 2.4);
  EXPECT_EQ(plugin.chordEngine.chordIndex, 2);
  ForceAndApply(kParamChord, 2.6);
  EXPECT_EQ(plugin.chordEngine.chordIndex, 3);
  ForceAndApply(kParamChord, kNaN);
  EXPECT_EQ(plugin.chordEngine.chordIndex, 3);  // the previous index stays
}

TEST_F(OrrinvaleParamMappingTest, NonFiniteValuesNeverReachTheEngines) {
  plugin.AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  const SoundFields before = ReadSoundFields(plugin);
  // The fields the mapping table gives a value for a NaN (the middle of the
  // range; 1 ms for the duration); every other field keeps its previous value.
  const std::array<std::pair<int, double>, 10> midpoints = {{{kParamCh2Volume, 0.5},
                                                             {kParamCh2Density, 60.1},
                                                             {kParamCh2Duration, 1.0},
                                                             {kParamCh2EnvShape, 0.5},
                                                             {kParamCh2DensitySpread, 0.5},
                                                             {kParamCh2DurationSpread, 0.5},
                                                             {kParamCh2StereoSpread, 0.5},
                                                             {kParamCh2Jitter, 0.5},
                                                             {kParamCh2Doubling, 0.5},
                                                             {kParamCh2DblTime, 80.0}}};
  for (int i = 0; i < kFirstVisualizerParam; ++i) ForceAndApply(i, kNaN);
  SoundFields expected = before;
  for (const auto& [paramIdx, stored] : midpoints) expected[paramIdx] = stored;
  expected[kParamCh2DblFeedback] = 0.475;
  expected[kParamMute] = 0.0;
  const SoundFields afterNaN = ReadSoundFields(plugin);
  for (int i = 0; i < kFirstVisualizerParam; ++i) EXPECT_NEAR(afterNaN[i], expected[i], 1e-12) << "param " << i;

  for (const double infinite : {kInf, -kInf}) {
    for (int i = 0; i < kFirstVisualizerParam; ++i) ForceAndApply(i, infinite);
    for (const double field : ReadSoundFields(plugin)) EXPECT_TRUE(std::isfinite(field)) << infinite;
  }
}

TEST_F(OrrinvaleParamMappingTest, HostAutomationOnTheAudioSideAppliesForTheBlock) {
  plugin.AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  const testsupport::OrrinvaleTestApi::HostChange changes[] = {{kParamVolume, 0.25}, {kParamMute, 1.0}};
  plugin.ProcessBlock(changes, 2, 16);
  EXPECT_DOUBLE_EQ(plugin.chordEngine.volume, 0.25);
  EXPECT_TRUE(plugin.mute);
}

// Host automation (audio thread) and the page (UI thread) change the same
// parameter at the same moment, round after round: once both are done, the
// engine field must hold the mapping of the value the parameter holds, so
// mapping it again changes nothing.
TEST_F(OrrinvaleParamMappingTest, SimultaneousHostAndPageChangesLeaveTheFieldAgreeingWithTheParameter) {
  plugin.AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  constexpr int kRounds = 2000;
  const int raced[] = {kParamVolume, kParamFilterCutoff, kParamCh2Density, kParamCh2DblTime, kParamChord, kParamMute};
  // Each thread spins at a meeting until the other has come as far: both
  // changes of a round start together, and the check runs once both ended.
  std::atomic<int> arrived{0};
  const auto meet = [&arrived](int meeting) {
    arrived.fetch_add(1, std::memory_order_acq_rel);
    while (arrived.load(std::memory_order_acquire) < 2 * (meeting + 1)) {
    }
  };
  // One side or the other starts a little later, by a different amount
  // every round, so that the rounds sweep the two changes across each other.
  const auto stagger = [](int round, bool audioSide) {
    const int delay = round % 32;
    if ((round / 32 % 2 == 0) != audioSide) return;
    for (int i = 0; i < delay; ++i) _mm_pause();
  };
  std::thread audio([&] {
    for (int round = 0; round < kRounds; ++round) {
      const testsupport::OrrinvaleTestApi::HostChange change[] = {{raced[round % std::size(raced)], 0.25}};
      meet(2 * round);
      stagger(round, true);
      plugin.ProcessBlock(change, 1, 0);
      meet(2 * round + 1);
    }
  });
  int disagreements = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int paramIdx = raced[round % std::size(raced)];
    plugkit::IParam& param = *plugin.GetParam(paramIdx);
    const double pageValue = param.Denormalize(0.75);
    meet(2 * round);
    stagger(round, false);
    param.Store(pageValue);
    plugin.OnParamChange(paramIdx, plugkit::ChangeOrigin::UI, 0);
    meet(2 * round + 1);
    const SoundFields afterBoth = ReadSoundFields(plugin);
    plugin.ApplyParamChange(paramIdx);
    if (ReadSoundFields(plugin) != afterBoth) ++disagreements;
  }
  audio.join();
  EXPECT_EQ(disagreements, 0) << "of " << kRounds << " rounds";
}

}  // namespace
