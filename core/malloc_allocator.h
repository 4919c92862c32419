#pragma once

#include <cstddef>
#include <cstdlib>

namespace plugkit {

// Raw storage for containers of trivially copyable entries that must be able
// to fail a growth and keep what they had. Reallocate(nullptr, n) allocates;
// a null result means failure and leaves the old block untouched.
struct MallocAllocator {
  void* Reallocate(void* block, std::size_t bytes) { return std::realloc(block, bytes); }
  void Free(void* block) { std::free(block); }
};

}  // namespace plugkit
