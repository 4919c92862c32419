/*
 * Decodes UTF-16 into code points and appends each as one to four UTF-8 bytes. Surrogates are
 * joined or replaced before encoding, so AppendUtf8 has no check for them.
 */
#include "core/wide_to_utf8.h"

namespace plugkit {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void WideToUtf8(std::string& out, const char16_t* text) {
  out.clear();
  if (text == nullptr) return;
  for (const char16_t* p = text; *p != 0; ++p) {
    char32_t c = *p;
    // Reading p[1] stays inside the text: *p is not zero here, so p[1] is at worst the terminator,
    // which is no low surrogate.
    if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((char32_t(*p) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
      ++p;
    } else if (IsHighSurrogate(*p) || IsLowSurrogate(*p)) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
}

}  // namespace plugkit
