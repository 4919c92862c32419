/*
 * Checks how the plug-in base turns its parameters into a block of bytes and back, and how preset
 * slots build on that. Saving writes one double per parameter in index order. Loading reads them
 * from a given position, conforms them, and then announces each parameter as a preset change, even
 * when reading broke off early. The first recall of a slot captures the current state into it,
 * while later recalls load that state again. The test plug-in records each announcement and each
 * value sent to the view, so tests can check side effects as well as values.
 */
#include "framework/plugin_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace plugkit {
namespace {

// As doubles these take 55 * 8 = 440 bytes, the number behind the sizes and end positions below.
constexpr int kProductParams = 55;

// The smallest complete plug-in base: n numbers 0..100 (step 0.01); records
// every change that reaches the sound engine and every value sent to the view.
class StatePlugin final : public PluginBase {
 public:
  StatePlugin(int paramCount, int presetCount) : PluginBase(paramCount, presetCount) {
    for (int i = 0; i < paramCount; ++i) GetParam(i)->DefineNumber("P", 0.0, 0.0, 100.0, 0.01);
  }
  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}
  void OnParamChange(int paramIdx, ChangeOrigin source, int sampleOffset) override {
    origins.push_back(source);
    offsets.push_back(sampleOffset);
    // The change still goes to the base class after it is recorded; this override only listens.
    PluginBase::OnParamChange(paramIdx, source, sampleOffset);
  }
  void ApplyParamChange(int paramIdx) override { appliedIdx.push_back(paramIdx); }
  void PushParamToView(int paramIdx, double, bool) override { pushedToView.push_back(paramIdx); }
  void OnPresetRestored() override { ++presetsRestored; }

  // Writes the value directly, with no range check and no announcement, so preparing a test leaves
  // the records empty.
  void Set(int idx, double v) { GetParam(idx)->value.store(v); }
  double Get(int idx) const { return GetParam(idx)->value.load(); }
  // Leaves presetsRestored alone, which therefore counts from construction on.
  void ClearRecords() {
    origins.clear();
    offsets.clear();
    appliedIdx.clear();
    pushedToView.clear();
  }

  std::vector<ChangeOrigin> origins;
  std::vector<int> offsets;
  std::vector<int> appliedIdx;
  std::vector<int> pushedToView;
  int presetsRestored = 0;
};

std::vector<int> Indices(int n) {
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  return v;
}

// p filler bytes, then the values.
StateChunk ChunkAt(int p, const std::vector<double>& values) {
  StateChunk chunk;
  // The explicit type makes each filler exactly one byte, so the values start at position p even
  // where that is not a multiple of eight.
  for (int i = 0; i < p; ++i) chunk.AppendValue(std::uint8_t{0xAA});
  for (double v : values) chunk.AppendValue(v);
  return chunk;
}

std::vector<double> Ramp(int n, double start) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = start + i;
  return v;
}

TEST(PluginBase, StartsWithEmptyPresetsAndAnUnknownHost) {
  StatePlugin plugin(2, 3);
  EXPECT_EQ(plugin.activePreset, 0);
  EXPECT_EQ(plugin.hostCode, HostCode::NotIdentified);
  EXPECT_EQ(plugin.hostVersionCode, 0);
  EXPECT_EQ(plugin.hostName, "");
  EXPECT_EQ(plugin.displayName, "");
  EXPECT_TRUE(plugin.groupNames.empty());
  ASSERT_EQ(plugin.PresetCount(), 3);
  for (const auto& slot : plugin.presetSlots) {
    EXPECT_FALSE(slot->initialized);
    EXPECT_STREQ(slot->name, "empty");
    EXPECT_EQ(slot->chunk.Size(), 0);
  }
}

TEST(PluginBase, SerializesPlainValuesInIndexOrderWithNothingElse) {
  StatePlugin plugin(kProductParams, 0);
  for (int i = 0; i < kProductParams; ++i) plugin.Set(i, i * 1.5);
  StateChunk chunk;
  chunk.AppendText("before");
  ASSERT_TRUE(plugin.SerializeParams(chunk));
  // The text takes 10 bytes, four more than its six characters, and saving appends after it
  // instead of starting over.
  ASSERT_EQ(chunk.Size(), 10 + 440);
  for (int i = 0; i < kProductParams; ++i) {
    double v = -1.0;
    // Reading returns the position after the value, so value 0 is read at 10 and gives 18.
    ASSERT_EQ(chunk.ReadValue(v, 10 + 8 * i), 18 + 8 * i);
    EXPECT_EQ(v, i * 1.5);
  }
}

TEST(PluginBase, DefaultSaveStateWithoutParametersWritesNothingAndSucceeds) {
  StatePlugin plugin(0, 0);
  StateChunk chunk;
  EXPECT_TRUE(plugin.SaveState(chunk));
  EXPECT_EQ(chunk.Size(), 0);
}

TEST(PluginBase, SerializeStopsAtTheFirstFailedAppendKeepingWhatWentIn) {
  // Room for one block only: the first 4000 bytes.
  class OneBlock final : public StateChunk::Storage {
   public:
    void* Reallocate(void* block, std::size_t bytes) override {
      // The first allocation, with no old block, succeeds; each attempt to grow fails, and the old
      // block stays valid as with realloc.
      return block == nullptr ? std::realloc(block, bytes) : nullptr;
    }
    void Free(void* block) override { std::free(block); }
  } storage;
  StatePlugin plugin(kProductParams, 0);
  StateChunk chunk(storage);
  const std::vector<std::uint8_t> filler(3700, 0);
  chunk.AppendBytes(filler.data(), 3700);
  EXPECT_FALSE(plugin.SerializeParams(chunk));
  // 300 bytes are left after the filler. 37 values take 296 of them; the 38th would end at 4004
  // and needs a larger block.
  EXPECT_EQ(chunk.Size(), 3700 + 37 * 8);  // 37 values fit below 4000
}

TEST(PluginBase, UnserializeAtAnyPositionRestoresAllAndReturnsTheEnd) {
  // Position 1 puts each double at an unaligned address, so values have to be copied out bytewise
  // and not read through a pointer.
  for (int p : {0, 1, 452}) {
    StatePlugin plugin(kProductParams, 0);
    const StateChunk chunk = ChunkAt(p, Ramp(kProductParams, 10.0));
    EXPECT_EQ(plugin.UnserializeParams(chunk, p), p + 440) << "p " << p;
    for (int i = 0; i < kProductParams; ++i) EXPECT_EQ(plugin.Get(i), 10.0 + i);
    EXPECT_EQ(plugin.appliedIdx, Indices(kProductParams));
    EXPECT_EQ(plugin.origins, std::vector<ChangeOrigin>(kProductParams, ChangeOrigin::Preset));
    EXPECT_EQ(plugin.offsets, std::vector<int>(kProductParams, -1));
  }
}

TEST(PluginBase, ChunkOneByteShortSetsAllButTheLastAndStillAnnouncesAll) {
  const int p = 12;
  StateChunk full = ChunkAt(p, Ramp(kProductParams, 10.0));
  StateChunk cut;
  // Leaves 54 whole values, 432 bytes, and 7 bytes of the last one.
  cut.AppendBytes(full.Bytes(), p + 439);

  StatePlugin plugin(kProductParams, 0);
  plugin.Set(54, 99.0);
  EXPECT_EQ(plugin.UnserializeParams(cut, p), -1);
  for (int i = 0; i < 54; ++i) EXPECT_EQ(plugin.Get(i), 10.0 + i);
  EXPECT_EQ(plugin.Get(54), 99.0);
  // The first 54 parameters have changed although the call fails, so the sound engine must hear of
  // them. A failed load is not rolled back.
  EXPECT_EQ(plugin.appliedIdx, Indices(kProductParams));
  EXPECT_EQ(plugin.origins, std::vector<ChangeOrigin>(kProductParams, ChangeOrigin::Preset));
}

TEST(PluginBase, BadStartPositionsReadNothingButAnnounceAll) {
  const StateChunk chunk = ChunkAt(0, Ramp(4, 1.0));
  // The chunk has 32 bytes, so 33 lies just past its end. With the largest int, adding the size of
  // a value to the position would overflow unless the bounds check avoids it.
  for (int start : {-1, -7, std::numeric_limits<int>::min(), 33, std::numeric_limits<int>::max()}) {
    StatePlugin plugin(4, 0);
    // A negative start comes back unchanged, while a start beyond the data gives -1.
    const int expected = start < 0 ? start : -1;
    EXPECT_EQ(plugin.UnserializeParams(chunk, start), expected) << "start " << start;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plugin.Get(i), 0.0);
    EXPECT_EQ(plugin.appliedIdx, Indices(4));
  }
  StatePlugin empty(4, 0);
  EXPECT_EQ(empty.UnserializeParams(StateChunk(), 0), -1);
  EXPECT_EQ(empty.appliedIdx, Indices(4));
}

TEST(PluginBase, StoredValuesAreConformedAndNonFiniteOnesKeepThePreviousValue) {
  StatePlugin plugin(6, 0);
  plugin.GetParam(1)->DefineChoice("Choice", 0, 5, "", 0, "");
  for (int i = 0; i < 6; ++i) plugin.Set(i, 7.0);
  // A choice of five entries ends at 4, so the 7 stored by the loop would lie outside its range.
  plugin.Set(1, 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const StateChunk chunk = ChunkAt(0, {250.0, 2.6, -3.0, nan, inf, -inf});
  // Values that are not finite still use up their eight bytes, so later parameters keep their
  // places: 6 * 8 = 48.
  EXPECT_EQ(plugin.UnserializeParams(chunk, 0), 48);
  EXPECT_EQ(plugin.Get(0), 100.0);  // above the maximum
  EXPECT_EQ(plugin.Get(1), 3.0);    // a choice rounds to its step
  EXPECT_EQ(plugin.Get(2), 0.0);    // below the minimum
  EXPECT_EQ(plugin.Get(3), 7.0);
  EXPECT_EQ(plugin.Get(4), 7.0);
  EXPECT_EQ(plugin.Get(5), 7.0);
  EXPECT_EQ(plugin.appliedIdx, Indices(6));
}

TEST(PluginBase, FirstRecallCapturesTheStateAndLaterRecallsRestoreIt) {
  StatePlugin plugin(3, 1);
  plugin.Set(0, 1.0);
  plugin.Set(1, 2.0);
  plugin.Set(2, 3.0);

  ASSERT_TRUE(plugin.RecallPreset(0));
  const PresetSlot& slot = *plugin.presetSlots[0];
  EXPECT_TRUE(slot.initialized);
  EXPECT_STREQ(slot.name, "user preset 1");
  EXPECT_EQ(slot.chunk.Size(), 24);
  EXPECT_EQ(plugin.activePreset, 0);
  EXPECT_EQ(plugin.presetsRestored, 1);
  // The view is refreshed even when the recall only captured, although no value has changed.
  EXPECT_EQ(plugin.pushedToView, Indices(3));
  EXPECT_TRUE(plugin.appliedIdx.empty());  // capturing applies nothing

  plugin.Set(0, 50.0);
  plugin.Set(2, 60.0);
  plugin.ClearRecords();
  ASSERT_TRUE(plugin.RecallPreset(0));
  EXPECT_EQ(plugin.Get(0), 1.0);
  EXPECT_EQ(plugin.Get(1), 2.0);
  EXPECT_EQ(plugin.Get(2), 3.0);
  EXPECT_EQ(plugin.appliedIdx, Indices(3));
  EXPECT_EQ(plugin.pushedToView, Indices(3));
  EXPECT_EQ(plugin.presetsRestored, 2);
  // Loading a captured slot neither renames nor recaptures it; the changed values 50 and 60 are
  // not written into it.
  EXPECT_STREQ(slot.name, "user preset 1");
}

TEST(PluginBase, RecallOutOfRangeFailsWithoutSideEffects) {
  StatePlugin plugin(2, 1);
  // With one preset, 0 is the only valid index.
  for (int idx : {1, -1, 1000}) {
    EXPECT_FALSE(plugin.RecallPreset(idx));
  }
  EXPECT_FALSE(plugin.presetSlots[0]->initialized);
  EXPECT_EQ(plugin.activePreset, 0);
  EXPECT_EQ(plugin.presetsRestored, 0);
  EXPECT_TRUE(plugin.pushedToView.empty());
}

TEST(PluginBase, NewPresetsAreNumberedInTheOrderTheyAreFirstRecalled) {
  StatePlugin plugin(1, 3);
  ASSERT_TRUE(plugin.RecallPreset(2));
  ASSERT_TRUE(plugin.RecallPreset(0));
  // The number counts the slots captured so far and has nothing to do with the slot's index.
  EXPECT_STREQ(plugin.presetSlots[2]->name, "user preset 1");
  EXPECT_STREQ(plugin.presetSlots[0]->name, "user preset 2");
  EXPECT_STREQ(plugin.presetSlots[1]->name, "empty");
  EXPECT_EQ(plugin.activePreset, 0);
}

TEST(PluginBase, PresetWhoseStateCannotBeReadFailsAndKeepsTheActivePreset) {
  // Without parameters a captured state is empty, and reading it gives 0.
  StatePlugin plugin(0, 2);
  ASSERT_TRUE(plugin.RecallPreset(1));
  ASSERT_EQ(plugin.activePreset, 1);
  EXPECT_TRUE(plugin.RecallPreset(0));
  // Slot 1 was captured earlier, so this recall has to load it. A load that ends at position 0
  // counts as failed, and slot 0 stays active.
  EXPECT_FALSE(plugin.RecallPreset(1));
  EXPECT_EQ(plugin.activePreset, 0);
  // The failed recall is not counted; the two that captured are.
  EXPECT_EQ(plugin.presetsRestored, 2);
}

}  // namespace
}  // namespace plugkit
