#pragma once

#include <cstdint>

namespace plugkit {

// Granularity of growable byte buffers (state chunks, lists, work buffers);
// growable strings use 128.
inline constexpr std::int64_t kPageGranularity = 4096;

// The capacity a growable buffer takes when it must hold `needed` bytes and
// holds fewer. The increment is the larger of the granularity and needed / 2.
// Below page granularity the capacity is needed + increment. At page
// granularity the increment is cut to whole pages and kept within one page
// and 4 MiB, and the capacity is (needed + 96 + increment) cut to whole
// pages, less 96 bytes, so that the block with its allocator header fills
// whole pages. Any thread: arithmetic only.
std::int64_t GrownCapacity(std::int64_t needed, std::int64_t granularity);

}  // namespace plugkit
