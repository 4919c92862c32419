#include "platform/remote/frame_codec.h"

namespace platform {
namespace {

void AppendUint32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

std::uint32_t ReadUint32(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

bool AppendFrame(std::string& out, std::uint32_t kind, std::string_view payload) {
  if (payload.size() > kMaxFramePayloadBytes) {
    return false;
  }
  out.reserve(out.size() + kFrameHeaderBytes + payload.size());
  AppendUint32(out, static_cast<std::uint32_t>(payload.size()));
  AppendUint32(out, kind);
  out.append(payload);
  return true;
}

void FrameDecoder::Feed(const char* bytes, std::size_t count) {
  if (oversized_) {
    return;
  }
  // Drop what earlier frames used once it is the larger part, so a long
  // stream of small frames never grows the buffer and a large frame is
  // copied only once more.
  if (consumed_ > 0 && consumed_ >= buffer_.size() - consumed_) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(bytes, count);
}

FrameDecoder::Result FrameDecoder::Next(Frame& frame) {
  if (oversized_) {
    return Result::kOversized;
  }
  const std::size_t available = buffer_.size() - consumed_;
  if (available < kFrameHeaderBytes) {
    return Result::kNeedMore;
  }
  const char* header = buffer_.data() + consumed_;
  const std::uint32_t size = ReadUint32(header);
  if (size > kMaxFramePayloadBytes) {
    oversized_ = true;
    buffer_.clear();
    buffer_.shrink_to_fit();
    consumed_ = 0;
    return Result::kOversized;
  }
  // Memory grows with the bytes that arrive, never with what a header
  // announces.
  if (available - kFrameHeaderBytes < size) {
    return Result::kNeedMore;
  }
  frame.kind = ReadUint32(header + 4);
  frame.payload.assign(header + kFrameHeaderBytes, size);
  consumed_ += kFrameHeaderBytes + size;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return Result::kFrame;
}

}  // namespace platform
