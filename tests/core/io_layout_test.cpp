/*
 * Checks how a layout string such as "1-1 2-2" becomes a list of layouts with input and output
 * buses, plus the largest channel sums. Each case runs through the same parameterized test, which
 * reduces the parsed layouts to bare channel counts and compares them with the expected ones.
 */
#include "core/io_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace plugkit {
namespace {

// Channel counts of one layout's buses.
struct Counts {
  std::vector<int> inputs;
  std::vector<int> outputs;
  bool operator==(const Counts&) const = default;
};

struct Grammar {
  const char* layoutText;
  std::vector<Counts> layouts;
  int maxIn;
  int maxOut;
};

// Found by GoogleTest when it prints a parameter. Null is replaced, because streaming a null char
// pointer is undefined.
void PrintTo(const Grammar& g, std::ostream* os) { *os << '"' << (g.layoutText ? g.layoutText : "(null)") << '"'; }

// Also checks that each bus carries the direction of the list it is in, which the bare counts
// would lose.
std::vector<Counts> CountsOf(const std::vector<IoLayout>& layouts) {
  std::vector<Counts> counts;
  for (const IoLayout& layout : layouts) {
    Counts c;
    for (const BusSpec& bus : layout.inputs) {
      EXPECT_EQ(bus.direction, BusDirection::Input);
      c.inputs.push_back(bus.channelCount);
    }
    for (const BusSpec& bus : layout.outputs) {
      EXPECT_EQ(bus.direction, BusDirection::Output);
      c.outputs.push_back(bus.channelCount);
    }
    counts.push_back(c);
  }
  return counts;
}

class IoLayoutGrammar : public testing::TestWithParam<Grammar> {};

TEST_P(IoLayoutGrammar, ParsesLayoutsBusesAndChannelSums) {
  const Grammar g = GetParam();
  std::vector<IoLayout> layouts;
  // Starts at -1 so that the parser has to write both sums, even for null or empty text.
  int maxIn = -1;
  int maxOut = -1;
  ParseIoLayouts(g.layoutText, layouts, maxIn, maxOut);
  EXPECT_EQ(CountsOf(layouts), g.layouts);
  EXPECT_EQ(maxIn, g.maxIn);
  EXPECT_EQ(maxOut, g.maxOut);
}

// The maxima are taken per side: "2.2-4.2" gives 2+2=4 in and 4+2=6 out. "*-*" sums to -64 yet
// reports 0, so a maximum does not drop below zero, while "66.*" gives 66-64=2.
INSTANTIATE_TEST_SUITE_P(
    Valid, IoLayoutGrammar,
    testing::Values(Grammar{"0-2", {{{}, {2}}}, 0, 2}, Grammar{"1-1 2-2", {{{1}, {1}}, {{2}, {2}}}, 2, 2},
                    Grammar{"2.2-2", {{{2, 2}, {2}}}, 4, 2}, Grammar{"*-*", {{{-64}, {-64}}}, 0, 0},
                    Grammar{"1-1 0-2 2.2-4.2", {{{1}, {1}}, {{}, {2}}, {{2, 2}, {4, 2}}}, 4, 6},
                    // A "*" counts -64 in the sum.
                    Grammar{"66.*-2", {{{66, -64}, {2}}}, 2, 2}));

// A count of 0 makes no bus, so "0.0-0" is one layout with both sides empty. Parts after the
// second are ignored, as in "2-2-8".
INSTANTIATE_TEST_SUITE_P(
    Malformed, IoLayoutGrammar,
    testing::Values(Grammar{"", {}, 0, 0}, Grammar{nullptr, {}, 0, 0}, Grammar{"   ", {}, 0, 0},
                    Grammar{"  0-2   1-1 ", {{{}, {2}}, {{1}, {1}}}, 1, 2},
                    // One piece is the input part: "-2" has two inputs and no outputs.
                    Grammar{"-2", {{{2}, {}}}, 2, 0}, Grammar{"2-", {{{2}, {}}}, 2, 0},
                    Grammar{"2--2", {{{2}, {2}}}, 2, 2}, Grammar{"2-2-8", {{{2}, {2}}}, 2, 2},
                    Grammar{"2..2-.2.", {{{2, 2}, {2}}}, 4, 2},
                    // "%d" rules: text after the digits is ignored, no digits count 0.
                    Grammar{"2ch-x", {{{2}, {}}}, 2, 0}, Grammar{"+3-1", {{{3}, {1}}}, 3, 1},
                    Grammar{"**-2", {{{}, {2}}}, 0, 2}, Grammar{"0.0-0", {{{}, {}}}, 0, 0},
                    // Counts beyond the int range saturate instead of overflowing.
                    Grammar{"99999999999-1", {{{INT_MAX}, {1}}}, INT_MAX, 1},
                    Grammar{"2147483647.1-1", {{{INT_MAX, 1}, {1}}}, INT_MAX, 1}));

}  // namespace
}  // namespace plugkit
