#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/key_stroke.h"
#include "core/midi_records.h"

namespace plugkit {

// The messages the page posts, read in full before anything acts on them.
struct ParamValueFromPage {  // "SPVFUI"
  int paramIdx = 0;
  double normalizedValue = 0.0;
};
struct BeginEditFromPage {  // "BPCFUI"
  int paramIdx = 0;
};
struct EndEditFromPage {  // "EPCFUI"
  int paramIdx = 0;
};
struct ArbitraryMessageFromPage {  // "SAMFUI"
  int msgTag = 0;
  int ctrlTag = 0;
  std::vector<std::uint8_t> data;
  // "data" was a text that is not valid base64; `data` is then empty.
  bool dataUndecodable = false;
};
struct MidiFromPage {  // "SMMFUI"
  MidiMessage message;
};
struct KeyFromPage {  // "SKPFUI"
  KeyStroke key;
  bool isUp = false;
};

using PageMessage = std::variant<ParamValueFromPage, BeginEditFromPage, EndEditFromPage, ArbitraryMessageFromPage,
                                 MidiFromPage, KeyFromPage>;

// Reads one message posted by the page (UTF-8 JSON text). Empty when the
// text is not a JSON object, names no known kind, lacks a key its kind reads
// or holds a value the key's conversion refuses. Parameter indices are not
// checked here. Throws only std::bad_alloc.
std::optional<PageMessage> ReadPageMessage(const char* jsonText);

}  // namespace plugkit
