/*
 * Checks the helpers that copy a scope window out of the ring, send it to the page, and cut stored
 * page state to text. The first test fills the ring with values that name their own index, copies
 * windows at several write positions, then passes one through a recording delegate and compares
 * bytes. The second tries payloads with an embedded NUL, short or negative sizes and a null
 * pointer.
 */
#include "synth/page_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace plugkit {
namespace {

// Keeps every message the payload helpers send.
class MessageRecorder final : public IEditorDelegate {
 public:
  struct Message {
    int msgTag;
    std::vector<unsigned char> bytes;
  };

  MessageRecorder() : IEditorDelegate(0) {}
  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}
  void PushMessageToView(int msgTag, int dataSize, const void* data) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    messages.push_back({msgTag, std::vector<unsigned char>(bytes, bytes + dataSize)});
  }

  std::vector<Message> messages;
};

TEST(PageMessages, ScopeWindowHoldsTheFramesBeforeTheWriteIndexOldestFirstAcrossTheWrap) {
  auto rings = std::make_unique<ScopeRings>();
  for (int i = 0; i < ScopeRings::kFrames; ++i) {
    // The right channel holds the negated index, so a shifted frame or swapped channels show in
    // the value itself.
    rings->left[i] = static_cast<float>(i);
    rings->right[i] = static_cast<float>(-i);
  }
  ScopeWindow window{};
  for (const int writeIndex : {100, 1600, 0, ScopeRings::kFrames - 1}) {
    SCOPED_TRACE(writeIndex);
    rings->writeIndex = writeIndex;
    CopyScopeWindow(*rings, window);
    for (int k = 0; k < kScopeWindowFrames; ++k) {
      // The mask wraps a negative index: at writeIndex 100 and k 0, 100 - 1600 = -1500 becomes
      // 14884, the literal checked below.
      const int ringIndex = (writeIndex - kScopeWindowFrames + k) & ScopeRings::kIndexMask;
      ASSERT_EQ(window[k], static_cast<float>(ringIndex)) << k;
      ASSERT_EQ(window[kScopeWindowFrames + k], static_cast<float>(-ringIndex)) << k;
    }
  }
  rings->writeIndex = 100;
  CopyScopeWindow(*rings, window);
  EXPECT_EQ(window[0], 14884.0f);
  EXPECT_EQ(window[1499], 16383.0f);
  EXPECT_EQ(window[1500], 0.0f);
  EXPECT_EQ(window[1599], 99.0f);

  MessageRecorder view;
  PushScopeWindow(view, window);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].msgTag, 9);
  // Two channels of 1600 four-byte floats make 12800 bytes, left channel first.
  ASSERT_EQ(view.messages[0].bytes.size(), 12800u);
  EXPECT_EQ(std::memcmp(view.messages[0].bytes.data(), window.data(), 12800), 0);
}

TEST(PageMessages, StoredPageStateEndsAtTheFirstNul) {
  const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
  EXPECT_EQ(PageStateFromPayload(withNul, 5), "ab");
  EXPECT_EQ(PageStateFromPayload("abcd", 4), "abcd");
  EXPECT_EQ(PageStateFromPayload("abcd", 2), "ab");
  EXPECT_EQ(PageStateFromPayload("abcd", 0), "");
  EXPECT_EQ(PageStateFromPayload("abcd", -3), "");
  EXPECT_EQ(PageStateFromPayload(nullptr, 4), "");
}

}  // namespace
}  // namespace plugkit
