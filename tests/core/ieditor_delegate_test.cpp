/*
 * Tests the default behaviour of IEditorDelegate through subclasses that record the hooks it
 * calls. A change made by the view is stored and then reflected, while an announced change goes
 * through OnParamChange to ApplyParamChange. Pushes run the other way, from the delegate to the
 * view. The remaining tests cover the size limits of the editor and the names of the change
 * origins.
 */
#include "core/ieditor_delegate.h"

#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/allocation_guard.h"

namespace plugkit {
namespace {

using ::testing::ElementsAre;

// Records the hooks the defaults call, with the stored value at that moment.
class RecordingDelegate : public IEditorDelegate {
 public:
  using IEditorDelegate::IEditorDelegate;

  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}

  // Forwards to the base after recording, because the base version is what calls ApplyParamChange;
  // without that call, applied would stay empty.
  void OnParamChange(int paramIdx, ChangeOrigin source, int sampleOffset) override {
    changes.push_back({paramIdx, source, sampleOffset});
    IEditorDelegate::OnParamChange(paramIdx, source, sampleOffset);
  }
  void ApplyParamChange(int paramIdx) override { applied.push_back(paramIdx); }
  // This hook gets no sample offset, so 0 is filled in to reuse Change. The value is read during
  // the call, which lets a test tell whether it was stored before or after reflecting.
  void ReflectParamInEditor(int paramIdx, ChangeOrigin source) override {
    reflected.push_back({paramIdx, source, 0});
    valueWhenReflected.push_back(params[paramIdx]->value.load());
  }
  void PushParamToView(int paramIdx, double value, bool normalized) override {
    pushed.push_back({paramIdx, value, normalized});
  }
  bool HandleMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override {
    messages.push_back({msgTag, ctrlTag, dataSize, data});
    return true;
  }

  struct Change {
    int paramIdx;
    ChangeOrigin source;
    int sampleOffset;
    bool operator==(const Change&) const = default;
  };
  struct Push {
    int paramIdx;
    double value;
    bool normalized;
    bool operator==(const Push&) const = default;
  };
  // The data pointer is kept as it came and compared by address, not by content. A match therefore
  // means the same buffer was passed through.
  struct Message {
    int msgTag, ctrlTag, dataSize;
    const void* data;
    bool operator==(const Message&) const = default;
  };
  std::vector<Change> changes;
  std::vector<int> applied;
  std::vector<Change> reflected;
  std::vector<double> valueWhenReflected;
  std::vector<Push> pushed;
  std::vector<Message> messages;
};

TEST(IEditorDelegate, NewParametersAreDefaultRecords) {
  RecordingDelegate d(3);
  ASSERT_EQ(d.ParamCount(), 3);
  for (const auto& p : d.params) {
    EXPECT_EQ(p->kind, ParamKind::None);
    EXPECT_EQ(p->unitCode, 21);
    EXPECT_EQ(p->minValue, 0.0);
    EXPECT_EQ(p->maxValue, 1.0);
    EXPECT_EQ(p->step, 1.0);
  }
  EXPECT_EQ(d.GetParam(-1), nullptr);
  EXPECT_EQ(d.GetParam(3), nullptr);
  EXPECT_EQ(d.GetParam(2), d.params[2].get());
}

TEST(IEditorDelegate, AnnounceAllParamsAppliesEveryParameterInIndexOrder) {
  RecordingDelegate d(55);
  d.AnnounceAllParams(ChangeOrigin::Preset);

  // Stops the test on a wrong count, since the loop below would otherwise index past the end of
  // these vectors.
  ASSERT_EQ(d.applied.size(), 55u);
  ASSERT_EQ(d.changes.size(), 55u);
  for (int i = 0; i < 55; ++i) {
    EXPECT_EQ(d.applied[i], i);
    // The -1 is the offset AnnounceAllParams passes on; the 0 in the next check comes from the
    // recorder itself.
    EXPECT_EQ(d.changes[i], (RecordingDelegate::Change{i, ChangeOrigin::Preset, -1}));
    EXPECT_EQ(d.reflected[i], (RecordingDelegate::Change{i, ChangeOrigin::Preset, 0}));
  }
}

TEST(IEditorDelegate, SetParamFromViewStoresBeforeReflecting) {
  RecordingDelegate d(2);
  d.params[1]->DefineNumber("Cutoff", 100.0, 0.0, 1000.0, 1.0);

  // Position 0.25 in the range 0 to 1000 becomes the value 250, which doubles hold exactly, so
  // EXPECT_EQ is enough.
  d.SetParamFromView(1, 0.25);

  EXPECT_EQ(d.params[1]->value.load(), 250.0);
  EXPECT_THAT(d.reflected, ElementsAre(RecordingDelegate::Change{1, ChangeOrigin::UI, 0}));
  EXPECT_THAT(d.valueWhenReflected, ElementsAre(250.0));
  EXPECT_TRUE(d.applied.empty()) << "the default reaches the sound only through the API base";
}

TEST(IEditorDelegate, SetParamFromViewIgnoresNonFinitePositionsAndUnknownIndices) {
  RecordingDelegate d(1);
  d.params[0]->DefineNumber("Cutoff", 100.0, 0.0, 1000.0, 1.0);

  // NaN compares false with every bound, so a range check alone can let it through; it needs its
  // own case beside the infinities.
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    d.SetParamFromView(0, bad);
  }
  // With a single parameter, 1 is the first index past the end and -1 lies before the start.
  d.SetParamFromView(1, 0.5);
  d.SetParamFromView(-1, 0.5);

  EXPECT_EQ(d.params[0]->value.load(), 100.0);
  EXPECT_TRUE(d.reflected.empty());
}

TEST(IEditorDelegate, EditorShownAndStateLoadedPushEveryNormalizedValue) {
  RecordingDelegate d(2);
  d.params[0]->DefineNumber("A", 250.0, 0.0, 1000.0, 1.0);
  d.params[1]->DefineToggle("B", true);

  d.OnEditorShown();
  d.OnStateLoaded();
  EXPECT_EQ(d.AttachEditor(1234), 0u);

  const RecordingDelegate::Push a{0, 0.25, true};
  const RecordingDelegate::Push b{1, 1.0, true};
  // Each of the three calls pushes both parameters in index order, giving six entries: 250 of 1000
  // is 0.25, and a toggle that is on is 1.0.
  EXPECT_THAT(d.pushed, ElementsAre(a, b, a, b, a, b));
}

// Host automation reaches OnParamChange on the audio thread.
class SoundDelegate : public IEditorDelegate {
 public:
  using IEditorDelegate::IEditorDelegate;
  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}
  // Adds to a plain int because growing a vector here would itself allocate and spoil the count.
  void ApplyParamChange(int paramIdx) override { appliedSum += paramIdx; }
  int appliedSum = 0;
};

TEST(IEditorDelegate, OnParamChangeAllocatesNothing) {
  SoundDelegate d(4);
  // Built after the delegate, so the parameter records made by its constructor fall outside the
  // guarded stretch.
  testsupport::AllocationGuard guard;
  for (int i = 0; i < 4; ++i) {
    d.OnParamChange(i, ChangeOrigin::Host, 17);
  }
  EXPECT_EQ(guard.Allocations(), 0);
  // 0 + 1 + 2 + 3 makes 6, which shows that the calls did reach ApplyParamChange and the zero
  // above is not from doing nothing.
  EXPECT_EQ(d.appliedSum, 6);
}

// Each side is clamped by itself, with no regard for the aspect ratio: 5000x500 becomes 3984x500,
// as 500 already lies within 249 to 2241. The limits themselves count as inside, and the result is
// true only when neither side had to change.
TEST(IEditorDelegate, ClampEditorSize) {
  struct Case {
    int width, height;
    bool inside;
    int clampedWidth, clampedHeight;
  };
  const Case cases[] = {
      {1328, 747, true, 1328, 747},
      {100, 5000, false, 442, 2241},
      {5000, 500, false, 3984, 500},
      {442, 249, true, 442, 249},
      {3984, 2241, true, 3984, 2241},
      {441, 2242, false, 442, 2241},
  };
  RecordingDelegate d(0);
  d.viewMinWidth = 442;
  d.viewMaxWidth = 3984;
  d.viewMinHeight = 249;
  d.viewMaxHeight = 2241;
  for (const Case& c : cases) {
    // ClampEditorSize writes its result back into its arguments, so it gets copies and the table
    // stays intact.
    int w = c.width;
    int h = c.height;
    EXPECT_EQ(d.ClampEditorSize(w, h), c.inside) << c.width << "x" << c.height;
    EXPECT_EQ(w, c.clampedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.clampedHeight) << c.width << "x" << c.height;
  }
}

TEST(IEditorDelegate, NewDelegateAcceptsTenToOneHundredThousand) {
  RecordingDelegate d(0);
  EXPECT_EQ(d.viewWidth, 0);
  EXPECT_EQ(d.viewHeight, 0);
  int w = 10, h = 100000;
  EXPECT_TRUE(d.ClampEditorSize(w, h));
  w = 100000, h = 10;
  EXPECT_TRUE(d.ClampEditorSize(w, h));
  // One step outside the limit on both sides: 9 rises to 10 and 100001 falls to 100000.
  w = 9, h = 100001;
  EXPECT_FALSE(d.ClampEditorSize(w, h));
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 100000);
}

TEST(IEditorDelegate, DefaultPushesToTheViewReachHandleMessage) {
  RecordingDelegate d(0);
  const char bytes[] = "xy";
  d.PushMessageToView(7, 2, bytes);
  d.PushControlMessageToView(3, 8, 1, bytes);
  // A message without a control arrives with control tag -1. PushControlMessageToView takes the
  // control tag first, whereas HandleMessage gets the message tag first, so 3 and 8 change places
  // here.
  EXPECT_THAT(d.messages,
              ElementsAre(RecordingDelegate::Message{7, -1, 2, bytes}, RecordingDelegate::Message{8, 3, 1, bytes}));
}

TEST(ChangeOrigin, NamesByValue) {
  EXPECT_STREQ(ChangeOriginNames[0], "Reset");
  EXPECT_STREQ(ChangeOriginNames[1], "Host");
  EXPECT_STREQ(ChangeOriginNames[2], "Preset");
  EXPECT_STREQ(ChangeOriginNames[3], "UI");
  EXPECT_STREQ(ChangeOriginNames[4], "Editor Delegate");
  EXPECT_STREQ(ChangeOriginNames[5], "Recompile");
  EXPECT_STREQ(ChangeOriginNames[6], "Unknown");
  EXPECT_STREQ(ChangeOriginName(ChangeOrigin::EditorDelegate), "Editor Delegate");
  // 7 is just past the last name and -1 is before the first, so both would read outside the array
  // if ChangeOriginName indexed it unchecked.
  EXPECT_STREQ(ChangeOriginName(static_cast<ChangeOrigin>(7)), "Unknown");
  EXPECT_STREQ(ChangeOriginName(static_cast<ChangeOrigin>(-1)), "Unknown");
}

}  // namespace
}  // namespace plugkit
