#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/state_chunk.h"

// The synthesizer's state as bytes: the tag "Kvb3", the page's view state
// and the sample path (each an int32 length and its bytes, no NUL), then the
// parameter values as PluginBase::SerializeParams writes them (one float64
// each). Numbers are little-endian, without padding.

// The longest texts a chunk gives back; longer ones are skipped.
inline constexpr int kMaxPageStateBytes = 0xFFFFF;
inline constexpr int kMaxSamplePathBytes = 8191;

enum class SynthStateKind {
  // "Kvb3".
  kCurrent,
  // "Kvb1" or "Kvb2": recognised, with nothing to restore.
  kRetired,
  // Any other first four bytes: parameter values from the first byte on.
  kBareParams,
  // Fewer than four bytes, a text cut short, or not every parameter value
  // present.
  kUnreadable,
};

// What a chunk holds at a position, found without changing anything.
struct SynthStateContents {
  SynthStateKind kind = SynthStateKind::kUnreadable;
  // kCurrent: the page state, cut at its first NUL, when the chunk brings
  // one (1 to kMaxPageStateBytes bytes).
  std::optional<std::string> pageState;
  // kCurrent: the sample path, cut at its first NUL; empty when the chunk
  // names none or one longer than kMaxSamplePathBytes.
  std::string samplePath;
  // kCurrent and kBareParams: where the parameter values begin.
  int paramsPos = -1;
};

// Reads the chunk from startPos. Lengths of 0 or below stand for no text;
// every length is checked against the bytes that are there.
SynthStateContents ReadSynthStateChunk(const plugkit::StateChunk& chunk, int startPos, int paramCount);

// Appends the tag, the page state (up to its first NUL) and the sample path;
// the parameter values follow from the caller. False when the chunk could
// not grow; what was appended before stays.
bool WriteSynthStateHeader(plugkit::StateChunk& chunk, std::string_view pageState, std::string_view samplePath);
