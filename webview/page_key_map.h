#pragma once

#include "core/key_stroke.h"

namespace plugkit {

// The KeyStroke for a key event of the page: keyCode is the DOM key code,
// utf8 the event's key text. Codes without a virtual key give 0; a text of
// more than 4 bytes (a key name such as "Shift") gives an empty text.
KeyStroke MapPageKey(int keyCode, const char* utf8, bool shift, bool ctrl, bool alt);

}  // namespace plugkit
