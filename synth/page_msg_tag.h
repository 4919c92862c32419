#pragma once

#include <cstdint>

namespace plugkit {

// The msgTag values of the messages between the synthesizer and its page.
// Numbers in the payloads are little-endian. Any other tag is not part of
// the protocol.
enum class PageMsgTag : std::int32_t {
  // To the page: the parameter description in JSON, after a page load.
  kMsgParamDescription = -1,
  // From the page: the complete bytes of an audio file.
  kMsgSampleData = 0,
  // To the page: 1 byte, 1 when the sample was loaded, 0 when not.
  kMsgSampleLoaded = 1,
  // To the page: int32 grains started since the last report (above 0), then
  // float32 pan of the last one (-1 left .. +1 right).
  kMsgGrainActivity = 2,
  // From the page, payload ignored: open the open-audio-file dialog.
  kMsgOpenSampleDialog = 3,
  // To the page: the loaded sample's file name, UTF-8, no NUL.
  kMsgSampleName = 4,
  // From the page: its view state as text; the bytes before the first NUL
  // are kept.
  kMsgStorePageState = 5,
  // To the page: the view state restored from a state chunk, no NUL.
  kMsgRestorePageState = 6,
  // From the page, payload ignored: open the save-project dialog.
  kMsgSaveProjectDialog = 7,
  // From the page, payload ignored: open the open-project dialog.
  kMsgOpenProjectDialog = 8,
  // To the page: 1600 float32 of the left scope ring, then 1600 of the
  // right, each oldest first.
  kMsgScopeData = 9,
  // From the page, payload ignored: open the maker's instruments page.
  kMsgOpenProductPage = 14,
  // From the page: 1 byte, 1 when the page is shown, 0 when it is hidden.
  // A hidden page gets no spectrum, grain or scope messages.
  kMsgPageVisibility = 16,
};

constexpr int MsgTagValue(PageMsgTag tag) { return static_cast<int>(tag); }

}  // namespace plugkit
