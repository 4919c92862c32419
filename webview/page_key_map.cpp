#include "webview/page_key_map.h"

#include <cstring>

namespace plugkit {
namespace {

// DOM key codes agree with the Windows virtual keys for these keys, except
// the keypad digits, which the editor treats as the digit keys.
int VirtualKeyFor(int keyCode) {
  const auto in = [keyCode](int low, int high) { return keyCode >= low && keyCode <= high; };
  if (keyCode == 8 || keyCode == 9 || keyCode == 13 || keyCode == 27 || in(16, 20) || in(32, 40) ||
      in(45, 46) || in(48, 57) || in(65, 90) || in(112, 123)) {
    return keyCode;
  }
  if (in(96, 105)) {
    return keyCode - 96 + 48;
  }
  return 0;
}

}  // namespace

KeyStroke MapPageKey(int keyCode, const char* utf8, bool shift, bool ctrl, bool alt) {
  KeyStroke key;
  key.virtualKey = VirtualKeyFor(keyCode);
  const std::size_t length = utf8 != nullptr ? std::strlen(utf8) : 0;
  if (length > 0 && length < sizeof key.utf8) {
    std::memcpy(key.utf8, utf8, length);
  }
  key.shift = shift;
  key.ctrl = ctrl;
  key.alt = alt;
  return key;
}

}  // namespace plugkit
