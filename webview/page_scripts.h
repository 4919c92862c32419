#pragma once

#include <cstddef>
#include <string>

#include "core/midi_records.h"

namespace plugkit {

// The scripts that call the page's functions, as the senders of
// WebViewEditorDelegate send them. Numbers use a point as decimal separator
// whatever the process locale; "%f" values carry six decimals. A text longer
// than maxLength bytes is cut to its first maxLength bytes.

// "SCVFD(ctrlTag, value)".
std::string ControlValueScript(int ctrlTag, double value, std::size_t maxLength);
// "SCMFD(ctrlTag, msgTag, dataSize, 'base64')". No data (dataSize 0 or
// below, or data null) prints 0 and an empty text.
std::string ControlMessageScript(int ctrlTag, int msgTag, int dataSize, const void* data, std::size_t maxLength);
// "SAMFD(msgTag, base64 length + 1, 'base64')"; no data prints 0 and an empty
// text.
std::string ArbitraryMessageScript(int msgTag, int dataSize, const void* data, std::size_t maxLength);
// "SPVFD(paramIdx, normalized)".
std::string ParamValueScript(int paramIdx, double normalized, std::size_t maxLength);
// "SMMFD(status, data1, data2)".
std::string MidiMessageScript(const MidiMessage& message, std::size_t maxLength);

}  // namespace plugkit
