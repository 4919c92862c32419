#pragma once

#include <string>
#include <string_view>

#include "pluginterfaces/vst/vsttypes.h"

namespace plugkit {

// Any thread, both: they read only their arguments.
//
// A UTF-8 text as a VST3 128-unit text: ASCII byte by byte, other
// characters as UTF-16 (a broken sequence becomes U+FFFD), at most 127 units
// and never half a surrogate pair, then a terminating zero.
void Utf8ToString128(std::string_view text, Steinberg::Vst::String128 out);

// A host's zero-terminated text as UTF-8; null gives the empty text.
std::string HostTextToUtf8(const Steinberg::Vst::TChar* text);

}  // namespace plugkit
