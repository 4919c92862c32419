/*
 * Translates host key events into key strokes and VST3 key codes into Windows virtual keys.
 * KeyStrokeFromVST3Key settles the character first, from the event or else from the code, because
 * VirtualKeyFromVST3Key looks up the US layout with it for codes 0 and 57.
 */
#include "vst3/vst3_key_mapping.h"

#include "vst3/us_key_layout.h"

namespace plugkit {
namespace {

constexpr int kFirstAsciiCode = 128;
constexpr int kAsciiCodeOffset = 80;
constexpr int kSpaceCode = 7;

// VST3 codes 1..56 (back .. alt) to Windows virtual keys.
constexpr int kNamedKeys[] = {
    0x08, 0x09, 0x0C, 0x0D, 0x13, 0x1B, 0x20, 0x22, 0x23, 0x24,                          // back .. home
    0x25, 0x26, 0x27, 0x28, 0x21, 0x22, 0x29, 0x2A, 0x0D, 0x2C, 0x2D, 0x2E, 0x2F,        // left .. help
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,                          // numeric pad 0-9
    0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,                                                  // multiply .. divide
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,              // F1-F12
    0x90, 0x91, 0x10, 0x11, 0x12,                                                        // num lock .. alt
};
// VirtualKeyFromVST3Key checks the code against 1..56 and indexes without a further check, so the
// table must keep this length and order.
static_assert(sizeof kNamedKeys / sizeof kNamedKeys[0] == 56);

}  // namespace

int VirtualKeyFromVST3Key(int keyCode, unsigned char character) {
  if (keyCode == 0 || keyCode == 57) return UsLayoutKeyScan(character);
  if (keyCode >= 1 && keyCode <= 56) return kNamedKeys[keyCode - 1];
  // Code 145, for example, gives 65, the virtual key of A.
  if (keyCode >= kFirstAsciiCode) return keyCode - kAsciiCodeOffset;
  return 0;
}

KeyStroke KeyStrokeFromVST3Key(Steinberg::char16 character, Steinberg::int16 keyCode, Steinberg::int16 modifiers) {
  char32_t c = character;
  if (c == 0) {
    const int lowByte = keyCode & 0xFF;
    // Without a character the code's low byte supplies one: 128 gives 48, the digit 0. Low bytes
    // from 208 up land at 128 or above, so the ASCII test below leaves them without text.
    if (lowByte >= kFirstAsciiCode) {
      c = static_cast<char32_t>(lowByte - kAsciiCodeOffset);
    } else if (keyCode == kSpaceCode) {
      c = U' ';
    }
  }
  KeyStroke key;
  if (c != 0 && c < 0x80) key.utf8[0] = static_cast<char>(c);
  key.virtualKey = VirtualKeyFromVST3Key(keyCode, static_cast<unsigned char>(key.utf8[0]));
  key.shift = (modifiers & 1) != 0;
  key.alt = (modifiers & 2) != 0;
  key.ctrl = (modifiers & 4) != 0;
  return key;
}

}  // namespace plugkit
