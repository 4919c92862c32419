// The editor helper's frame decoder and message records on arbitrary bytes,
// fed in pieces whose size the first byte picks.
#include <cstddef>
#include <cstdint>

#include "platform/remote/frame_codec.h"
#include "platform/remote/message_codec.h"
#include "platform/remote/webhost_protocol.h"

namespace {

using namespace platform::webhost;

// Folds over the message list: a frame whose kind equals a message's kKind has its payload decoded
// as that message, and a kind that matches none decodes nothing. Both arms are void, so the
// decoded result is dropped and just the decoding itself is exercised.
template <class... Messages>
void DecodeAs(const platform::Frame& frame) {
  ((frame.kind == static_cast<std::uint32_t>(Messages::kKind) ? (void)platform::DecodeMessage<Messages>(frame.payload)
                                                              : void()),
   ...);
}

void DecodeRecord(const platform::Frame& frame) {
  DecodeAs<Hello, Ping, Pong, CreateEnvironment, EnvironmentCreated, CreateController, ControllerCreated,
           CloseController, SetVisible, SetBounds, SetTransparentBackground, MoveFocus, ApplySettings,
           AddStartScript, ExecuteScript, ScriptDone, Navigate, NavigateToString, MapHostToFolder, ParentGeometry,
           WebMessage, NavigationStarting, NavigationDecided, NavigationCompleted, NewWindowRequested,
           PermissionRequested, PermissionDecided, DownloadStarting, DownloadDecided, DownloadProgress, DownloadEnded,
           ShowFileDialog, FileDialogClosed, PostKeyDown, OpenWebAddress>(frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The piece size runs from 1 to 256, so the loop below moves forward even when the first byte is
  // 0.
  const std::size_t piece = std::size_t{data[0]} + 1;
  platform::FrameDecoder decoder;
  platform::Frame frame;
  for (std::size_t at = 1; at < size; at += piece) {
    // The last piece is cut to what is left: 10 bytes starting with 3 are fed as 4, 4 and 1.
    const std::size_t count = size - at < piece ? size - at : piece;
    decoder.Feed(reinterpret_cast<const char*>(data + at), count);
    // One piece can complete several frames or none, so the decoder is drained before the next
    // piece goes in.
    platform::FrameDecoder::Result result;
    while ((result = decoder.Next(frame)) == platform::FrameDecoder::Result::kFrame) DecodeRecord(frame);
    if (result == platform::FrameDecoder::Result::kOversized) break;
  }
  (void)decoder.MidFrame();
  return 0;
}
