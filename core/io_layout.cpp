/*
 * Turns a channel-I/O text into IoLayout records by splitting it three times with one helper: at
 * blanks, at '-' and at '.'. ParsePart fills one side's bus list and returns its channel sum, from
 * which ParseIoLayouts keeps the largest per direction. Layouts are appended to the caller's list,
 * while both maxima restart at 0.
 */
#include "core/io_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace plugkit {
namespace {

// Calls visit(piece) for each non-empty piece of text between separators.
template <typename Visit>
void ForEachPiece(std::string_view text, char separator, Visit visit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) visit(text.substr(start, end - start));
    start = end + 1;
  }
}

// "%d" rules without its undefined overflow: out-of-range counts saturate.
std::int32_t TokenCount(std::string_view token) {
  if (token == "*") return kAnyChannelCount;
  // strtol needs a NUL, which a string_view does not promise, so the token is copied.
  const std::string text(token);
  const long parsed = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long>(parsed, INT32_MIN, INT32_MAX));
}

int Saturated(long long sum) { return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX)); }

// Appends the part's buses and returns its channel sum.
int ParsePart(std::string_view part, BusDirection direction, std::vector<BusSpec>& buses) {
  // Summed in 64 bits: two counts of 2147483647 would overflow an int; Saturated cuts them to
  // INT_MAX.
  long long sum = 0;
  ForEachPiece(part, '.', [&](std::string_view token) {
    const std::int32_t count = TokenCount(token);
    if (count != 0) buses.push_back(BusSpec{direction, count});
    sum += count;
  });
  return Saturated(sum);
}

}  // namespace

void ParseIoLayouts(const char* layoutText, std::vector<IoLayout>& out, int& maxIn, int& maxOut) {
  maxIn = 0;
  maxOut = 0;
  if (layoutText == nullptr) return;
  ForEachPiece(layoutText, ' ', [&](std::string_view entry) {
    IoLayout layout;
    int part = 0;
    int inputSum = 0;
    int outputSum = 0;
    // An empty piece does not advance part, so "0-2" needs its 0: "-2" would read the 2 as inputs.
    ForEachPiece(entry, '-', [&](std::string_view piece) {
      if (part == 0) inputSum = ParsePart(piece, BusDirection::Input, layout.inputs);
      if (part == 1) outputSum = ParsePart(piece, BusDirection::Output, layout.outputs);
      ++part;
    });
    // The maxima are independent: "1-2 2-1" gives 2 and 2. The -64 of a lone "*" leaves them at 0
    // or above.
    maxIn = std::max(maxIn, inputSum);
    maxOut = std::max(maxOut, outputSum);
    out.push_back(std::move(layout));
  });
}

}  // namespace plugkit
