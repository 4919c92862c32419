#include "vst3/us_key_layout.h"

#include <cstring>

namespace plugkit {
namespace {

constexpr int kShift = 0x100;
constexpr int kCtrl = 0x200;

// Punctuation keys of the US layout: the unshifted and the shifted character
// of each, and its virtual key.
struct PunctuationKey {
  char plain;
  char shifted;
  int virtualKey;
};
constexpr PunctuationKey kPunctuation[] = {
    {';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD}, {'.', '>', 0xBE}, {'/', '?', 0xBF},
    {'`', '~', 0xC0}, {'[', '{', 0xDB}, {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE},
};
// The shifted characters of the digit keys 0..9.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

int UsLayoutKeyScan(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return kShift | c;
  if (c >= '0' && c <= '9') return c;
  if (const char* digit = c != 0 ? std::strchr(kShiftedDigits, c) : nullptr) {
    return kShift | ('0' + static_cast<int>(digit - kShiftedDigits));
  }
  for (const PunctuationKey& key : kPunctuation) {
    if (c == static_cast<unsigned char>(key.plain)) return key.virtualKey;
    if (c == static_cast<unsigned char>(key.shifted)) return kShift | key.virtualKey;
  }
  switch (c) {
    case ' ': return 0x20;
    case '\b': return 0x08;
    case '\t': return 0x09;
    case '\r': return 0x0D;
    case '\n': return kCtrl | 0x0D;
    case 0x1B: return 0x1B;
    case 0x7F: return kCtrl | 0x08;
    default: break;
  }
  // Ctrl with a letter types 0x01 .. 0x1A.
  if (c >= 0x01 && c <= 0x1A) return kCtrl | ('A' + c - 1);
  return -1;
}

}  // namespace plugkit
