/*
 * Converts text between UTF-8 and the UTF-16 units of VST3. Utf8ToString128 takes one code point
 * at a time from NextCodePoint, which moves the position on by at least one byte, so broken input
 * cannot stall the loop.
 */
#include "vst3/vst3_text.h"

#include <cstddef>
#include <cstdint>

#include "core/wide_to_utf8.h"

namespace plugkit {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at text[pos]; advances pos past it. A malformed
// sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // A sequence cut off by the end of the text yields one replacement per byte: E2 82 at the end
  // gives two.
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // least refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogate values are refused as
  // well, since they are no characters of their own.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return cp;
}

}  // namespace

void Utf8ToString128(std::string_view text, Steinberg::Vst::String128 out) {
  constexpr std::size_t kMaxUnits = 127;
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] != '\0') {
    const char32_t cp = NextCodePoint(text, pos);
    if (cp < 0x10000) {
      if (units + 1 > kMaxUnits) break;
      out[units++] = static_cast<Steinberg::Vst::TChar>(cp);
    } else {
      // Both units must fit or neither is written. U+1F600 leaves v = 0xF600, which gives D83D and
      // DE00.
      if (units + 2 > kMaxUnits) break;
      const char32_t v = cp - 0x10000;
      out[units++] = static_cast<Steinberg::Vst::TChar>(0xD800 + (v >> 10));
      out[units++] = static_cast<Steinberg::Vst::TChar>(0xDC00 + (v & 0x3FF));
    }
  }
  // units is at most 127 here, so the zero still fits in the 128 units.
  out[units] = 0;
}

std::string HostTextToUtf8(const Steinberg::Vst::TChar* text) {
  std::string out;
  WideToUtf8(out, text);
  return out;
}

}  // namespace plugkit
