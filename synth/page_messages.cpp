/*
 * Builds the byte payloads sent to the page and decodes the view state that comes back. For the
 * scope, CopyScopeWindow first fills a window from the rings, then PushScopeWindow sends that
 * window's memory as it lies. No function here keeps state between calls.
 */
#include "synth/page_messages.h"

#include <bit>
#include <cstring>

namespace plugkit {

// Payloads are little-endian; the values are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

static_assert((ScopeRings::kFrames & ScopeRings::kIndexMask) == 0, "the ring index wraps with a mask");
static_assert(kScopeWindowFrames <= ScopeRings::kFrames);

namespace {

// Bytes 0-3 the count, bytes 4-7 the pan.
std::array<unsigned char, 8> EncodeGrainActivity(std::int32_t grainsStarted, float lastPan) {
  std::array<unsigned char, 8> payload{};
  std::memcpy(payload.data(), &grainsStarted, 4);
  std::memcpy(payload.data() + 4, &lastPan, 4);
  return payload;
}

}  // namespace

void PushSampleLoaded(IEditorDelegate& view, bool loaded) {
  const unsigned char byte = loaded ? 1 : 0;
  view.PushMessageToView(MsgTagValue(PageMsgTag::kMsgSampleLoaded), 1, &byte);
}

void PushPageText(IEditorDelegate& view, PageMsgTag tag, std::string_view text) {
  // The length travels with the pointer, so the view need not end in a NUL.
  view.PushMessageToView(MsgTagValue(tag), static_cast<int>(text.size()), text.data());
}

void PushGrainActivity(IEditorDelegate& view, std::int32_t grainsStarted, float lastPan) {
  const auto payload = EncodeGrainActivity(grainsStarted, lastPan);
  view.PushMessageToView(MsgTagValue(PageMsgTag::kMsgGrainActivity), static_cast<int>(payload.size()), payload.data());
}

void PushScopeWindow(IEditorDelegate& view, const ScopeWindow& window) {
  view.PushMessageToView(MsgTagValue(PageMsgTag::kMsgScopeData), static_cast<int>(sizeof(window)), window.data());
}

void CopyScopeWindow(const ScopeRings& rings, ScopeWindow& out) {
  // One load serves both halves, so left and right stay frame-aligned even if the index moves
  // during the copy.
  const std::int32_t writeIndex = rings.writeIndex.load(std::memory_order_relaxed);
  // Unsigned, so going below zero wraps and the mask still finds the right slot: with write index
  // 100, k = 0 reads 1500 frames before the ring's end and k = 1500 reads index 0.
  const std::uint32_t first = static_cast<std::uint32_t>(writeIndex) - kScopeWindowFrames;
  const auto mask = static_cast<std::uint32_t>(ScopeRings::kIndexMask);
  for (std::uint32_t k = 0; k < kScopeWindowFrames; ++k) {
    const std::uint32_t index = (first + k) & mask;
    rings.ReadFrame(static_cast<std::int32_t>(index), out[k], out[kScopeWindowFrames + k]);
  }
}

std::string PageStateFromPayload(const void* data, int dataSize) {
  // Tested before the cast to size_t, which would turn a negative size into a huge one.
  if (data == nullptr || dataSize <= 0) {
    return {};
  }
  const auto* bytes = static_cast<const char*>(data);
  const auto size = static_cast<std::size_t>(dataSize);
  // The search stops at size, so a payload without a NUL is taken whole.
  const void* nul = std::memchr(bytes, '\0', size);
  return std::string(bytes, nul ? static_cast<const char*>(nul) - bytes : size);
}

}  // namespace plugkit
