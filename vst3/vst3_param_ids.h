#pragma once

#include <cstdint>

namespace plugkit {

// VST3 parameter ids: 0 .. paramCount - 1 are the plug-in's parameters.
inline constexpr std::uint32_t kVST3BypassParamId = 0x10000;
// Reserved for a preset selector and the program-list id; nothing is
// published under it.
inline constexpr std::uint32_t kVST3PresetParamId = 0x10001;
// MIDI parameters of channel c: base + c * kVST3MidiParamsPerChannel + k,
// with k 0..127 a controller, 128 channel aftertouch, 129 pitch bend.
inline constexpr std::uint32_t kVST3MidiCCParamBase = 0x10002;
inline constexpr std::uint32_t kVST3MidiParamsPerChannel = 130;
inline constexpr std::uint32_t kVST3MidiAftertouchIndex = 128;
inline constexpr std::uint32_t kVST3MidiPitchBendIndex = 129;

}  // namespace plugkit
