/*
 * Plays a host's state streams over byte vectors, handing data on in small pieces and failing at a
 * chosen point, so that save and load code meets short transfers and errors. Each constructor
 * installs a captureless callback that finds its object through ctx, so the object must stay where
 * it was built.
 */
#include "tests/clap/harness/byte_streams.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace clapharness {

ByteOutStream::ByteOutStream(std::uint64_t bytesPerWrite, std::uint64_t failAfter)
    : bytesPerWrite_(bytesPerWrite), failAfter_(failAfter) {
  stream_.ctx = this;
  stream_.write = [](const clap_ostream* stream, const void* buffer, std::uint64_t size) -> std::int64_t {
    auto* self = static_cast<ByteOutStream*>(stream->ctx);
    ++self->writeCalls;
    // Checked first, which also keeps the subtraction below from wrapping.
    if (self->bytes.size() >= self->failAfter_) return -1;
    // With 4 bytes per write and failure after 10, writing 100 bytes takes 4, 4 and 2, then
    // returns -1.
    const std::uint64_t n = std::min({size, self->bytesPerWrite_, self->failAfter_ - self->bytes.size()});
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    self->bytes.insert(self->bytes.end(), data, data + n);
    return static_cast<std::int64_t>(n);
  };
}

ByteInStream::ByteInStream(std::vector<std::uint8_t> bytes, std::uint64_t bytesPerRead, std::uint64_t failAfter)
    : bytes_(std::move(bytes)), bytesPerRead_(bytesPerRead), failAfter_(failAfter) {
  stream_.ctx = this;
  stream_.read = [](const clap_istream* stream, void* buffer, std::uint64_t size) -> std::int64_t {
    auto* self = static_cast<ByteInStream*>(stream->ctx);
    ++self->readCalls;
    // Failure comes before the end of the data: with failAfter equal to the size, the last read
    // returns -1, not 0.
    if (self->position_ >= self->failAfter_) return -1;
    // Zero once all is read, so the call returns 0, CLAP's end of stream.
    const std::uint64_t left = self->bytes_.size() - self->position_;
    const std::uint64_t n = std::min({size, left, self->bytesPerRead_, self->failAfter_ - self->position_});
    // An empty vector's data() may be null, which memcpy must never get.
    const auto from = self->bytes_.begin() + static_cast<std::ptrdiff_t>(self->position_);
    std::copy_n(from, n, static_cast<std::uint8_t*>(buffer));
    self->position_ += n;
    return static_cast<std::int64_t>(n);
  };
}

}  // namespace clapharness
