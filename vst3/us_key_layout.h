#pragma once

namespace plugkit {

// The key that types the character byte on a US keyboard, as Windows'
// VkKeyScan packs it: the virtual key in the low byte, the shift state in
// the high byte (1 shift, 2 ctrl); -1 when the layout has no such key. Any
// thread: a fixed table.
int UsLayoutKeyScan(unsigned char character);

}  // namespace plugkit
