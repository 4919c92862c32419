#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace plugkit {

// Control tag of every queued spectrum packet; the page keys its drawing on it.
inline constexpr int32_t kSpectrumCtrlTag = 0;

// One visualizer packet. Its bytes, as they lie in memory, are the payload the
// page decodes: little-endian int32 and IEEE float32, no padding.
template <typename Values>
struct SenderPacket {
  int32_t ctrlTag = -1;  // -1 while unset
  int32_t channelCount = 1;
  int32_t firstChannel = 0;
  Values values{};
};

static_assert(std::endian::native == std::endian::little, "the page reads the packet bytes as little-endian");
static_assert(std::numeric_limits<float>::is_iec559, "the page reads the packet values as IEEE float32");
namespace sender_packet_layout {
using SpectrumPacket = SenderPacket<std::array<float, 1024>>;
static_assert(sizeof(SpectrumPacket) == 4108);
static_assert(offsetof(SpectrumPacket, values) == 12);
}  // namespace sender_packet_layout

}  // namespace plugkit
