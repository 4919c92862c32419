/*
 * Grows, fills and reads one contiguous byte block obtained from a Storage. Appends go through
 * AppendRaw, which has MakeRoom find space before it copies and raises size_ only afterwards, so a
 * failure leaves the content intact. Reads check their range with Holds first and return the next
 * position, which lets a caller chain them. The chunk owns its block, and a move carries block and
 * storage together, because only the storage that gave a block may free it.
 */
#include "core/state_chunk.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <utility>

#include "core/buffer_growth.h"

namespace plugkit {
namespace {

class HeapStorage final : public StateChunk::Storage {
 public:
  void* Reallocate(void* block, std::size_t bytes) override { return std::realloc(block, bytes); }
  void Free(void* block) override { std::free(block); }
};

HeapStorage& Heap() {
  static HeapStorage heap;
  return heap;
}

}  // namespace

StateChunk::StateChunk() : storage_(&Heap()) {}

StateChunk::StateChunk(Storage& storage) : storage_(&storage) {}

StateChunk::~StateChunk() {
  if (bytes_ != nullptr) storage_->Free(bytes_);
}

// The source ends up empty but keeps its storage pointer, so it can still be appended to.
StateChunk::StateChunk(StateChunk&& other) noexcept
    : storage_(other.storage_),
      bytes_(std::exchange(other.bytes_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

StateChunk& StateChunk::operator=(StateChunk&& other) noexcept {
  if (this != &other) {
    // The old block has to go back to the old storage, so this comes before storage_ is replaced.
    if (bytes_ != nullptr) storage_->Free(bytes_);
    storage_ = other.storage_;
    bytes_ = std::exchange(other.bytes_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

int StateChunk::AppendBytes(const void* data, int n) {
  if (n < 0 || (n > 0 && data == nullptr)) return size_;
  // The result can be dropped because a failed append leaves size_ unchanged, which is what the
  // caller sees.
  AppendRaw(data, static_cast<std::size_t>(n));
  return size_;
}

bool StateChunk::AppendText(std::string_view text) {
  if (text.size() > INT32_MAX) return false;
  const auto length = static_cast<std::int32_t>(text.size());
  // Reserves prefix and text in one step, so that a length is never stored without its text: 5
  // bytes of text need 9.
  if (!MakeRoom(static_cast<std::int64_t>(size_) + sizeof(length) + text.size())) return false;
  AppendRaw(&length, sizeof(length));
  AppendRaw(text.data(), text.size());
  return true;
}

int StateChunk::ReadBytes(void* out, int n, int pos) const {
  // Reading 0 bytes at pos == Size() succeeds, returns pos and does not touch out.
  if (!Holds(pos, n)) return -1;
  if (n > 0) std::memcpy(out, bytes_ + pos, static_cast<std::size_t>(n));
  return pos + n;
}

bool StateChunk::AppendRaw(const void* data, std::size_t n) {
  if (n == 0) return true;
  // The bytes may be this chunk's own, which growing moves.
  const auto* source = static_cast<const std::uint8_t*>(data);
  // std::less orders pointers into unrelated blocks too, where the result of a plain < is
  // unspecified.
  const std::less<const std::uint8_t*> before;
  const bool own = bytes_ != nullptr && !before(source, bytes_) && before(source, bytes_ + size_);
  // Taken before MakeRoom, since afterwards the old address may be gone: a source 4 bytes into the
  // block is found again at the new bytes_ + 4.
  const std::ptrdiff_t offset = own ? source - bytes_ : 0;
  if (!MakeRoom(static_cast<std::int64_t>(size_) + static_cast<std::int64_t>(n))) return false;
  if (own) source = bytes_ + offset;
  std::memcpy(bytes_ + size_, source, n);
  size_ += static_cast<int>(n);
  return true;
}

bool StateChunk::MakeRoom(std::int64_t needed) {
  if (needed <= static_cast<std::int64_t>(capacity_)) return true;
  // Size() is an int: a chunk never holds more.
  if (needed > INT_MAX) return false;
  const auto capacity = static_cast<std::size_t>(GrownCapacity(needed, kPageGranularity));
  void* grown = storage_->Reallocate(bytes_, capacity);
  if (grown == nullptr) return false;
  bytes_ = static_cast<std::uint8_t*>(grown);
  capacity_ = capacity;
  return true;
}

}  // namespace plugkit
