#pragma once

#include <cstdint>
#include <vector>

#include "clap/stream.h"

namespace clapharness {

// A host's state stream that takes at most `bytesPerWrite` bytes per call
// and fails (returns -1) once `failAfter` bytes have been taken.
class ByteOutStream {
 public:
  explicit ByteOutStream(std::uint64_t bytesPerWrite = UINT64_MAX, std::uint64_t failAfter = UINT64_MAX);
  const clap_ostream* Stream() const { return &stream_; }

  std::vector<std::uint8_t> bytes;
  int writeCalls = 0;

 private:
  std::uint64_t bytesPerWrite_;
  std::uint64_t failAfter_;
  clap_ostream stream_;
};

// A host's state stream over given bytes that gives at most `bytesPerRead`
// per call and fails (returns -1) once `failAfter` bytes have been given.
class ByteInStream {
 public:
  explicit ByteInStream(std::vector<std::uint8_t> bytes, std::uint64_t bytesPerRead = UINT64_MAX,
                        std::uint64_t failAfter = UINT64_MAX);
  const clap_istream* Stream() const { return &stream_; }

  int readCalls = 0;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
  std::uint64_t bytesPerRead_;
  std::uint64_t failAfter_;
  clap_istream stream_;
};

}  // namespace clapharness
