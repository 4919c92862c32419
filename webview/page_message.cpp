/*
 * Turns one JSON text from the page into a typed PageMessage. ReadPageMessage parses the text,
 * picks a reader by the "msg" string, and the reader fetches its fields through Key and the As...
 * conversions. Those return an empty result for a wrong type, and a reader that lacks a required
 * field drops the whole message, so no half-filled message gets out. The one softer case is the
 * data of an arbitrary message, which may be absent or undecodable.
 */
#include "webview/page_message.h"

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "webview/base64.h"
#include "webview/page_key_map.h"

namespace plugkit {
namespace {

using Json = nlohmann::json;

// A missing key reads as null, which every conversion below refuses.
const Json& Key(const Json& object, const char* name) {
  // Static, because the function returns a reference to it. The object passed in must outlive the
  // returned reference as well.
  static const Json missing;
  const auto found = object.find(name);
  return found == object.end() ? missing : *found;
}

// Any JSON number; a boolean is not one.
std::optional<double> AsNumber(const Json& v) {
  if (!v.is_number()) {
    return std::nullopt;
  }
  return v.get<double>();
}

// A boolean, integer or number truncated toward zero. A value outside the
// int32 range is refused rather than wrapped (or, for a float, converted
// with undefined behaviour).
std::optional<std::int32_t> AsInteger(const Json& v) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (v.is_boolean()) {
    return v.get<bool>() ? 1 : 0;
  }
  // Must come before the signed test, because is_number_integer is also true for unsigned values.
  // Read as int64, 18446744073709551615 would turn into -1 and pass the range check.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    return n <= static_cast<std::uint64_t>(kMax) ? std::optional<std::int32_t>(static_cast<std::int32_t>(n))
                                                 : std::nullopt;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    return n >= kMin && n <= kMax ? std::optional<std::int32_t>(static_cast<std::int32_t>(n)) : std::nullopt;
  }
  if (v.is_number_float()) {
    // Truncating before the comparison lets 2147483647.9 through as 2147483647. NaN fails both
    // comparisons and is refused.
    const double t = std::trunc(v.get<double>());
    return t >= kMin && t <= kMax ? std::optional<std::int32_t>(static_cast<std::int32_t>(t)) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> AsByte(const Json& v) {
  const auto n = AsInteger(v);
  // Keeps the low eight bits instead of refusing larger values: 300 gives 44 and -1 gives 255.
  // Only what AsInteger refuses gives nothing.
  return n ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(*n) & 0xFF))
           : std::nullopt;
}

std::optional<bool> AsBool(const Json& v) {
  // Stricter than AsInteger: the numbers 0 and 1 are not taken as booleans.
  return v.is_boolean() ? std::optional<bool>(v.get<bool>()) : std::nullopt;
}

// The pointer leads into the JSON value itself, so it is valid only while the parsed message
// lives.
const std::string* AsString(const Json& v) { return v.is_string() ? v.get_ptr<const std::string*>() : nullptr; }

std::optional<PageMessage> ReadParamValue(const Json& m) {
  const auto value = AsNumber(Key(m, "value"));
  const auto paramIdx = AsInteger(Key(m, "paramIdx"));
  // An infinite position would be clamped into the range; the page may not
  // move a parameter with it.
  if (!value || !std::isfinite(*value) || !paramIdx) {
    return std::nullopt;
  }
  return ParamValueFromPage{*paramIdx, *value};
}

// Begin and end of an edit carry the same single field, so the message type is the only
// difference.
template <typename Edit>
std::optional<PageMessage> ReadEdit(const Json& m) {
  const auto paramIdx = AsInteger(Key(m, "paramIdx"));
  if (!paramIdx) {
    return std::nullopt;
  }
  return Edit{*paramIdx};
}

std::optional<PageMessage> ReadArbitraryMessage(const Json& m) {
  std::vector<std::uint8_t> data;
  bool undecodable = false;
  // Data that is missing or not a string leaves the bytes empty and undecodable false; only a
  // string that fails to decode sets the flag. An empty string decodes to no bytes and is not
  // flagged.
  if (const std::string* text = AsString(Key(m, "data"))) {
    auto decoded = DecodePageMessageData(*text);
    // Keeps the size within int32, so a receiver can hold it in an int.
    if (decoded && decoded->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return std::nullopt;
    }
    // The message still arrives, so that its receiver can refuse it (a
    // sample upload is answered as not loaded).
    undecodable = !decoded;
    if (decoded) {
      data = std::move(*decoded);
    }
  }
  const auto ctrlTag = AsInteger(Key(m, "ctrlTag"));
  const auto msgTag = AsInteger(Key(m, "msgTag"));
  // The tags are required even though the data is not: without both, the message is dropped.
  if (!ctrlTag || !msgTag) {
    return std::nullopt;
  }
  return ArbitraryMessageFromPage{*msgTag, *ctrlTag, std::move(data), undecodable};
}

std::optional<PageMessage> ReadMidi(const Json& m) {
  const auto status = AsByte(Key(m, "statusByte"));
  const auto data1 = AsByte(Key(m, "dataByte1"));
  const auto data2 = AsByte(Key(m, "dataByte2"));
  // Tests whether the values are present, not what they are, so a data byte of 0 is accepted.
  if (!status || !data1 || !data2) {
    return std::nullopt;
  }
  MidiFromPage midi;
  midi.message = MidiMessage{0, *status, *data1, *data2};
  return midi;
}

std::optional<PageMessage> ReadKey(const Json& m) {
  const auto alt = AsBool(Key(m, "A"));
  const auto ctrl = AsBool(Key(m, "C"));
  const auto shift = AsBool(Key(m, "S"));
  const std::string* utf8 = AsString(Key(m, "utf8"));
  const auto keyCode = AsInteger(Key(m, "keyCode"));
  const auto isUp = AsBool(Key(m, "isUp"));
  // An empty key text is accepted, since only a missing or non-string "utf8" gives null.
  if (!alt || !ctrl || !shift || utf8 == nullptr || !keyCode || !isUp) {
    return std::nullopt;
  }
  return KeyFromPage{MapPageKey(*keyCode, utf8->c_str(), *shift, *ctrl, *alt), *isUp};
}

}  // namespace

std::optional<PageMessage> ReadPageMessage(const char* jsonText) {
  if (jsonText == nullptr) {
    return std::nullopt;
  }
  // With exceptions off, malformed text gives a discarded value, which is no object and so fails
  // the next test. That test also ensures that Key searches an object.
  const Json m = Json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
  if (!m.is_object()) {
    return std::nullopt;
  }
  const std::string* kind = AsString(Key(m, "msg"));
  if (kind == nullptr) {
    return std::nullopt;
  }
  if (*kind == "SPVFUI") return ReadParamValue(m);
  if (*kind == "BPCFUI") return ReadEdit<BeginEditFromPage>(m);
  if (*kind == "EPCFUI") return ReadEdit<EndEditFromPage>(m);
  if (*kind == "SAMFUI") return ReadArbitraryMessage(m);
  if (*kind == "SMMFUI") return ReadMidi(m);
  if (*kind == "SKPFUI") return ReadKey(m);
  // An unknown kind is dropped just like a malformed message, so the caller cannot tell the two
  // apart.
  return std::nullopt;
}

}  // namespace plugkit
