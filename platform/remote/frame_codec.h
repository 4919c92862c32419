#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The frames between a plug-in and its editor helper: a header of the
// payload's size and the frame's kind (two little-endian uint32), then the
// payload.
inline constexpr std::size_t kFrameHeaderBytes = 8;
// The largest payload either side sends or accepts. The page's own messages
// carry audio files as base64 inside their JSON text, so the limit leaves
// room for a file of about 190 MiB; scripts into the page are cut at 256 KiB
// long before. A peer that announces more is broken or hostile and loses
// its connection.
inline constexpr std::uint32_t kMaxFramePayloadBytes = 256u << 20;

struct Frame {
  std::uint32_t kind = 0;
  std::string payload;
};

// Appends one frame to out; false, appending nothing, when the payload is
// over kMaxFramePayloadBytes.
bool AppendFrame(std::string& out, std::uint32_t kind, std::string_view payload);

// Cuts a byte stream into frames, whatever pieces the bytes arrive in.
class FrameDecoder {
 public:
  enum class Result {
    kNeedMore,
    kFrame,
    // A header announced a payload over the limit; the stream cannot be
    // followed any further, and every later call says so again.
    kOversized,
  };

  void Feed(const char* bytes, std::size_t count);
  // Takes out the next whole frame when one is there.
  Result Next(Frame& frame);
  // Bytes of a frame begun but not finished: a stream that ends now is cut
  // short.
  bool MidFrame() const { return buffer_.size() > consumed_; }

 private:
  std::string buffer_;
  std::size_t consumed_ = 0;
  bool oversized_ = false;
};

}  // namespace platform
