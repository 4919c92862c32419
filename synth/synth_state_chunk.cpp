/*
 * Reads and writes the synthesizer's state header around one moving byte position. The first four
 * bytes decide the route: a retired tag ends the read at once, the current tag leads through two
 * texts, and anything else leaves the position at the start. Both remaining routes end in the same
 * check that the parameter values fit. The values are located, not decoded, so the caller goes on
 * from paramsPos.
 */
#include "synth/synth_state_chunk.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kCurrentTag[4] = {'K', 'v', 'b', '3'};
constexpr char kRetiredTags[2][4] = {{'K', 'v', 'b', '1'}, {'K', 'v', 'b', '2'}};
constexpr int kParamValueBytes = 8;

bool SameTag(const char* a, const char* b) { return std::memcmp(a, b, 4) == 0; }

// Without a NUL, find gives npos and substr keeps the whole text.
std::string UpToFirstNul(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// Reads an int32 length and the text behind it; returns the position behind
// the text, or -1 when the length word or the text is cut short. `text` is
// set only for a length of 1 to maxBytes.
int ReadText(const plugkit::StateChunk& chunk, int pos, int maxBytes, std::optional<std::string>& text) {
  std::int32_t length = 0;
  pos = chunk.ReadValue(length, pos);
  if (pos < 0) return -1;
  if (length <= 0) return pos;
  // pos <= Size() here, so neither side can overflow.
  if (length > chunk.Size() - pos) return -1;
  // An oversized text is left unset, yet the position still moves behind it, so what follows stays
  // readable.
  if (length <= maxBytes) {
    text = UpToFirstNul({reinterpret_cast<const char*>(chunk.Bytes() + pos), static_cast<std::size_t>(length)});
  }
  return pos + length;
}

}  // namespace

SynthStateContents ReadSynthStateChunk(const plugkit::StateChunk& chunk, int startPos, int paramCount) {
  char tag[4];
  if (chunk.ReadBytes(tag, 4, startPos) < 0) return {};
  if (SameTag(tag, kRetiredTags[0]) || SameTag(tag, kRetiredTags[1])) {
    return {SynthStateKind::kRetired, std::nullopt, std::string(), -1};
  }
  SynthStateContents contents;
  int pos = startPos;
  const bool current = SameTag(tag, kCurrentTag);
  if (current) {
    std::optional<std::string> samplePath;
    pos = ReadText(chunk, pos + 4, kMaxPageStateBytes, contents.pageState);
    if (pos >= 0) pos = ReadText(chunk, pos, kMaxSamplePathBytes, samplePath);
    if (pos < 0) return {};
    contents.samplePath = samplePath.value_or(std::string());
  }
  // Three parameters need 24 bytes; more bytes may follow. The 64-bit product cannot overflow, and
  // a negative count needs none.
  const std::int64_t paramBytes = static_cast<std::int64_t>(paramCount > 0 ? paramCount : 0) * kParamValueBytes;
  if (paramBytes > static_cast<std::int64_t>(chunk.Size()) - pos) return {};
  contents.kind = current ? SynthStateKind::kCurrent : SynthStateKind::kBareParams;
  contents.paramsPos = pos;
  return contents;
}

bool WriteSynthStateHeader(plugkit::StateChunk& chunk, std::string_view pageState, std::string_view samplePath) {
  const int sizeBefore = chunk.Size();
  return chunk.AppendBytes(kCurrentTag, 4) == static_cast<std::int64_t>(sizeBefore) + 4 &&
         chunk.AppendText(pageState.substr(0, pageState.find('\0'))) && chunk.AppendText(samplePath);
}
