#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ieditor_delegate.h"
#include "synth/page_msg_tag.h"
#include "synth/scope_rings.h"

namespace plugkit {

// The payloads of the synthesizer's page messages, and their sends through
// the editor delegate's PushMessageToView.

inline constexpr int kScopeWindowFrames = 1600;
// The left ring's last frames, then the right ring's, each oldest first.
using ScopeWindow = std::array<float, 2 * kScopeWindowFrames>;

// kMsgSampleLoaded with the byte 1 or 0.
void PushSampleLoaded(IEditorDelegate& view, bool loaded);
// A text message (kMsgSampleName, kMsgRestorePageState) without a NUL.
void PushPageText(IEditorDelegate& view, PageMsgTag tag, std::string_view text);
// kMsgGrainActivity with {grainsStarted, lastPan}.
void PushGrainActivity(IEditorDelegate& view, std::int32_t grainsStarted, float lastPan);
// kMsgScopeData, 12800 bytes.
void PushScopeWindow(IEditorDelegate& view, const ScopeWindow& window);

// The kScopeWindowFrames frames of each ring before its write index (read
// once), oldest first, wrapping around the rings' start.
void CopyScopeWindow(const ScopeRings& rings, ScopeWindow& out);

// The text of a kMsgStorePageState payload: its bytes up to the first NUL;
// empty for no data or a size of 0 or below.
std::string PageStateFromPayload(const void* data, int dataSize);

}  // namespace plugkit
