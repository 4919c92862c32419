/*
 * Moves plug-in state between a host stream and memory in loops that accept partial transfers.
 * Both functions check the byte count the host reports before they use it.
 */
#include "vst3/vst3_state_stream.h"

namespace plugkit {

bool ReadStateStream(Steinberg::IBStream& stream, StateChunk& chunk, bool readPastErrors) {
  constexpr Steinberg::int32 kPieceBytes = 128;
  std::uint8_t piece[kPieceBytes];
  for (;;) {
    Steinberg::int32 delivered = 0;
    const Steinberg::tresult result = stream.read(piece, kPieceBytes, &delivered);
    if (delivered < 0 || delivered > kPieceBytes) delivered = 0;
    if (delivered == 0) return true;
    const int before = chunk.Size();
    // Subtracting from the limit keeps the sum from overflowing, and the test runs before the
    // append, so an oversized piece is never added.
    if (delivered > kMaxStateStreamBytes - before || chunk.AppendBytes(piece, delivered) != before + delivered) {
      return false;
    }
    // Bytes that came with the error are already in the chunk, and the result is still true.
    if (result != Steinberg::kResultOk && !readPastErrors) return true;
  }
}

bool WriteStateStream(Steinberg::IBStream& stream, const void* data, int n) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    Steinberg::int32 written = 0;
    if (stream.write(const_cast<std::uint8_t*>(bytes), n, &written) != Steinberg::kResultOk || written <= 0 ||
        written > n) {
      return false;
    }
    bytes += written;
    n -= written;
  }
  return true;
}

}  // namespace plugkit
