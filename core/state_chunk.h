#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace plugkit {

// The bytes of a plug-in state, exactly as appended and in one contiguous
// block, with no header. Numbers are stored in the machine's byte order,
// which is little-endian, without padding. The block grows by the page rule
// of growable buffers (core/buffer_growth.h). An append that cannot grow the
// block leaves the chunk as it was.
//
// A chunk has no lock: one thread uses it at a time, in practice the UI
// thread, where states, presets and project files are read and written.
// Appends allocate, so the audio thread never touches one.
class StateChunk {
 public:
  // Where the bytes live. Reallocate(nullptr, n) allocates; a null result is
  // a failure that leaves the old block as it was.
  class Storage {
   public:
    virtual ~Storage() = default;
    virtual void* Reallocate(void* block, std::size_t bytes) = 0;
    virtual void Free(void* block) = 0;
  };

  // Heap storage.
  StateChunk();
  // Storage that outlives the chunk; tests use it to make growth fail.
  explicit StateChunk(Storage& storage);
  ~StateChunk();
  StateChunk(StateChunk&& other) noexcept;
  StateChunk& operator=(StateChunk&& other) noexcept;
  StateChunk(const StateChunk&) = delete;
  StateChunk& operator=(const StateChunk&) = delete;

  int Size() const { return size_; }
  // Null when empty.
  const std::uint8_t* Bytes() const { return size_ > 0 ? bytes_ : nullptr; }
  std::size_t Capacity() const { return capacity_; }

  // Appends n bytes and returns the size afterwards; on failure (no room,
  // n < 0, or no data for n > 0) the size stays as it was.
  int AppendBytes(const void* data, int n);

  // Appends the raw bytes of a number (int32: 4 bytes, double: 8, IEEE 754).
  template <typename T>
    requires std::is_arithmetic_v<T>
  bool AppendValue(const T& value) {
    return AppendRaw(&value, sizeof(T));
  }

  // Appends the text's byte length as int32, then its bytes without a
  // terminator; all or nothing.
  bool AppendText(std::string_view text);

  // Copies the number at pos into out and returns pos + its size; returns -1
  // and leaves out unchanged when pos is negative or the number does not lie
  // wholly within the chunk.
  template <typename T>
    requires std::is_arithmetic_v<T>
  int ReadValue(T& out, int pos) const {
    if (!Holds(pos, sizeof(T))) return -1;
    std::memcpy(&out, bytes_ + pos, sizeof(T));
    return pos + static_cast<int>(sizeof(T));
  }

  // Copies the n bytes at pos into out and returns pos + n; returns -1 and
  // copies nothing when pos or n is negative or the bytes do not lie wholly
  // within the chunk.
  int ReadBytes(void* out, int n, int pos) const;

 private:
  static_assert(std::endian::native == std::endian::little, "state chunks are little-endian");

  bool AppendRaw(const void* data, std::size_t n);
  // Room for `needed` bytes; false leaves the block as it was.
  bool MakeRoom(std::int64_t needed);
  // Whether n bytes at pos lie within the chunk; checked so that no sum can
  // overflow.
  bool Holds(std::int64_t pos, std::int64_t n) const {
    return pos >= 0 && n >= 0 && pos <= size_ && n <= size_ - pos;
  }

  Storage* storage_;
  std::uint8_t* bytes_ = nullptr;
  std::size_t capacity_ = 0;
  int size_ = 0;
};

}  // namespace plugkit
