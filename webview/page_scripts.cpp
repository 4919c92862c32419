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

// The base64 text of the data, empty without data.
std::string EncodedData(int dataSize, const void* data) {
  if (!HasData(dataSize, data)) {
    return {};
  }
  std::string text(Base64EncodedSize(static_cast<std::size_t>(dataSize)), '\0');
  Base64Encode(data, text.data(), dataSize);
  text.pop_back();
  return text;
}

std::string Cut(std::string script, std::size_t maxLength) {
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
  const std::string encoded = EncodedData(dataSize, data);
  std::string script = "SCMFD(";
  script.reserve(encoded.size() + 48);
  AppendInteger(script, ctrlTag);
  script += ", ";
  AppendInteger(script, msgTag);
  script += ", ";
  AppendInteger(script, HasData(dataSize, data) ? dataSize : 0);
  script += ", '";
  script += encoded;
  script += "')";
  return Cut(std::move(script), maxLength);
}

std::string ArbitraryMessageScript(int msgTag, int dataSize, const void* data, std::size_t maxLength) {
  const std::string encoded = EncodedData(dataSize, data);
  std::string script = "SAMFD(";
  script.reserve(encoded.size() + 48);
  AppendInteger(script, msgTag);
  script += ", ";
  AppendInteger(script, HasData(dataSize, data) ? static_cast<long long>(encoded.size() + 1) : 0);
  script += ", '";
  script += encoded;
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
