#pragma once

#include "core/key_stroke.h"
#include "pluginterfaces/base/ftypes.h"

namespace plugkit {

// Any thread, both: fixed tables.
//
// The Windows virtual key of a VST3 key code; for code 0 (none) and 57
// (equals) the US-layout key of the character byte, with its shift state in
// the high byte (-1 when the layout has none). Codes 128 and up are the
// ASCII codes plus 80.
int VirtualKeyFromVST3Key(int keyCode, unsigned char character);

// The editor's key stroke for a host key event: the character (or the one a
// code stands for) as one-byte text when it is ASCII, its virtual key, and
// shift (bit 0), alt (bit 1) and ctrl (bit 2, the VST3 command key).
KeyStroke KeyStrokeFromVST3Key(Steinberg::char16 character, Steinberg::int16 keyCode, Steinberg::int16 modifiers);

}  // namespace plugkit
