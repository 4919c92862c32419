#pragma once

#include <cstdint>

#include "core/state_chunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace plugkit {

// Both run on the UI thread, in the host's state calls, and allocate.
//
// The most bytes a state stream may bring; a longer one is refused.
inline constexpr int kMaxStateStreamBytes = 64 << 20;

// Reads the stream from its current position to its end into chunk, in
// pieces of 128 bytes, appending whatever each read delivers (hosts may
// deliver fewer bytes than asked). Stops at a read that delivers nothing,
// and at a read error unless readPastErrors. False when the stream is longer
// than kMaxStateStreamBytes or the chunk cannot grow.
bool ReadStateStream(Steinberg::IBStream& stream, StateChunk& chunk, bool readPastErrors);

// Writes all n bytes, however few each write of the host takes. False at a
// write error or a write that takes nothing.
bool WriteStateStream(Steinberg::IBStream& stream, const void* data, int n);

}  // namespace plugkit
