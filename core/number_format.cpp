/*
 * Formats numbers with std::to_chars, which ignores the locale, into a stack buffer, then copies
 * what fits to the caller. CopyCut makes the cut for both functions, so the returned length is
 * what was kept, not the full length.
 */
#include "core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace plugkit {
namespace {

// Large enough for any double in fixed notation with up to 17 decimals, a
// sign and the terminating NUL: 309 integer digits + '.' + 17 + 2.
constexpr int kMaxDecimals = 17;
constexpr std::size_t kScratchSize = 330;

std::size_t CopyCut(char* out, std::size_t size, const char* text, std::size_t length) {
  // With size 0 there is no room even for the NUL, and size - 1 would wrap.
  if (size == 0) {
    return 0;
  }
  const std::size_t kept = std::min(length, size - 1);
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  return kept;
}

}  // namespace

std::size_t FormatFixed(char* out, std::size_t size, double v, int decimals, bool explicitSign) {
  char scratch[kScratchSize];
  char* cursor = scratch;
  if (explicitSign && !std::signbit(v)) {
    *cursor++ = '+';
  }
  // The limit of 17 keeps the longest double within scratch, so to_chars cannot run out of room.
  const int precision = std::clamp(decimals, 0, kMaxDecimals);
  const auto result = std::to_chars(cursor, scratch + kScratchSize, v, std::chars_format::fixed, precision);
  return CopyCut(out, size, scratch, static_cast<std::size_t>(result.ptr - scratch));
}

std::size_t FormatInteger(char* out, std::size_t size, long long n) {
  char scratch[24];
  const auto result = std::to_chars(scratch, scratch + sizeof scratch, n);
  return CopyCut(out, size, scratch, static_cast<std::size_t>(result.ptr - scratch));
}

}  // namespace plugkit
