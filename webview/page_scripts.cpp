/*
 * Builds the script texts that carry values, messages and MIDI from the plug-in to the page. Each
 * builder appends its arguments to one string and passes the whole through Cut at the end, so the
 * limit applies to the finished call and not to its parts. Binary data travels as base64 between
 * single quotes and needs no escaping, because that alphabet has neither quotes nor backslashes.
 * The functions share no state.
 */
#include "webview/page_scripts.h"

#include <cstdint>

#include "core/number_format.h"
#include "webview/base64.h"

namespace plugkit {
namespace {

// Room for any "%.6f" of a double: 309 integer digits, sign, point, decimals.
constexpr std::size_t kNumberTextBytes = 330;

void AppendInteger(std::string& out, long long n) {
  char text[32];
  out.append(text, FormatInteger(text, sizeof text, n));
}

void AppendFixed(std::string& out, double v) {
  char text[kNumberTextBytes];
  out.append(text, FormatFixed(text, sizeof text, v, 6));
}

bool HasData(int dataSize, const void* data) { return dataSize > 0 && data != nullptr; }

// Appends the base64 text of the data (nothing without data) in place, so
// the script is allocated once and the text is not copied.
void AppendEncodedData(std::string& out, int dataSize, const void* data) {
  if (!HasData(dataSize, data)) {
    return;
  }
  const std::size_t start = out.size();
  const std::size_t encodedSize = Base64EncodedSize(static_cast<std::size_t>(dataSize));
  out.resize(start + encodedSize);
  Base64Encode(data, out.data() + start, dataSize);
  // Base64EncodedSize counts one byte more than the text has, so the last byte goes before the
  // closing quote is added. Three data bytes give size 5, of which 4 characters stay.
  out.pop_back();
}

// Room for a script's head and tail around its data.
constexpr std::size_t kScriptFrameBytes = 64;

// The frame constant covers the longest head and tail, that of ControlMessageScript: two tags of
// up to 11 characters, a size of up to 10 digits and 15 fixed characters make 47 bytes.
std::size_t ScriptCapacity(int dataSize, const void* data) {
  return kScriptFrameBytes + (HasData(dataSize, data) ? Base64EncodedSize(static_cast<std::size_t>(dataSize)) : 0);
}

std::string Cut(std::string script, std::size_t maxLength) {
  // The limit counts bytes of the complete script; a limit of 0 leaves an empty text.
  if (script.size() > maxLength) {
    script.resize(maxLength);
  }
  return script;
}

}  // namespace

std::string ControlValueScript(int ctrlTag, double value, std::size_t maxLength) {
  std::string script = "SCVFD(";
  AppendInteger(script, ctrlTag);
  script += ", ";
  AppendFixed(script, value);
  script += ')';
  return Cut(std::move(script), maxLength);
}

std::string ControlMessageScript(int ctrlTag, int msgTag, int dataSize, const void* data, std::size_t maxLength) {
  std::string script;
  script.reserve(ScriptCapacity(dataSize, data));
  script += "SCMFD(";
  AppendInteger(script, ctrlTag);
  script += ", ";
  AppendInteger(script, msgTag);
  script += ", ";
  // This is the count of raw bytes, while ArbitraryMessageScript prints the encoded size: 3 bytes
  // of data print 3 here and 5 there.
  AppendInteger(script, HasData(dataSize, data) ? dataSize : 0);
  script += ", '";
  AppendEncodedData(script, dataSize, data);
  script += "')";
  return Cut(std::move(script), maxLength);
}

std::string ArbitraryMessageScript(int msgTag, int dataSize, const void* data, std::size_t maxLength) {
  std::string script;
  script.reserve(ScriptCapacity(dataSize, data));
  script += "SAMFD(";
  AppendInteger(script, msgTag);
  script += ", ";
  AppendInteger(script, HasData(dataSize, data) ? static_cast<long long>(Base64EncodedSize(dataSize)) : 0);
  script += ", '";
  AppendEncodedData(script, dataSize, data);
  script += "')";
  return Cut(std::move(script), maxLength);
}

std::string ParamValueScript(int paramIdx, double normalized, std::size_t maxLength) {
  std::string script = "SPVFD(";
  AppendInteger(script, paramIdx);
  script += ", ";
  AppendFixed(script, normalized);
  script += ')';
  return Cut(std::move(script), maxLength);
}

std::string MidiMessageScript(const MidiMessage& message, std::size_t maxLength) {
  std::string script = "SMMFD(";
  AppendInteger(script, message.status);
  script += ", ";
  AppendInteger(script, message.data1);
  script += ", ";
  AppendInteger(script, message.data2);
  script += ')';
  return Cut(std::move(script), maxLength);
}

}  // namespace plugkit
