#pragma once

#include <cstdint>
#include <vector>

namespace plugkit {

enum class BusDirection : std::int32_t {
  Input = 0,
  Output = 1,
};

// Channel count of a bus that takes any number of channels ("*").
inline constexpr std::int32_t kAnyChannelCount = -64;

struct BusSpec {
  BusDirection direction = BusDirection::Input;
  std::int32_t channelCount = 0;  // positive, or kAnyChannelCount
};

// One channel layout the plug-in accepts: its buses in the order written.
struct IoLayout {
  std::vector<BusSpec> inputs;
  std::vector<BusSpec> outputs;
};

// Parses a channel-I/O text into `out` (appending) and gives the most input
// and output channels any layout sums to.
//
// Grammar: layouts separated by blanks; in each, the input part, '-', the
// output part (further parts ignored; a layout with one part has no outputs);
// in each part, buses separated by '.'. A bus is "*" (any number of channels)
// or a decimal count read as "%d" reads it (text after the digits ignored, no
// digits counts 0); a count of 0 adds no bus. Empty pieces are skipped
// everywhere. A layout's sums count -64 for each "*".
// Examples: "0-2" one layout, no inputs, one stereo output; "2.2-2" a main
// and an auxiliary stereo input; "*-*" no fixed channels at all.
// Any thread, but it allocates: the processor parses once, at construction.
void ParseIoLayouts(const char* layoutText, std::vector<IoLayout>& out, int& maxIn, int& maxOut);

}  // namespace plugkit
