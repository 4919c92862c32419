/*
 * Works out the capacity a growing buffer takes, with spare room so that repeated appends
 * reallocate less often.
 */
#include "core/buffer_growth.h"

#include <algorithm>

namespace plugkit {
namespace {

constexpr std::int64_t kLargestPageIncrement = 4 * 1024 * 1024;
constexpr std::int64_t kAllocatorHeaderBytes = 96;

std::int64_t WholePages(std::int64_t bytes) { return bytes / kPageGranularity * kPageGranularity; }

}  // namespace

std::int64_t GrownCapacity(std::int64_t needed, std::int64_t granularity) {
  const std::int64_t increment = std::max(granularity, needed / 2);
  if (granularity < kPageGranularity) return needed + increment;
  // For needed 10000 at granularity 4096, the increment 5000 becomes 4096, and 14192 cut to whole
  // pages, less 96, gives 12192.
  const std::int64_t pageIncrement = std::clamp(WholePages(increment), kPageGranularity, kLargestPageIncrement);
  return WholePages(needed + kAllocatorHeaderBytes + pageIncrement) - kAllocatorHeaderBytes;
}

}  // namespace plugkit
