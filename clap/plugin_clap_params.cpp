/*
 * Answers the host's parameter and state calls. A parameter's id is its index, so each query
 * checks it against ParamsCount before the lookup. Double-kind parameters cross this boundary as
 * positions from 0 to 1, the others as plain values; the info, value and text methods must all
 * keep to that split, or the host would misread its own numbers. State passes through a
 * StateChunk, with loops that let the host's stream take or give it in pieces.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "clap/plugin_clap.h"
#include "core/iparam.h"
#include "core/leading_number.h"
#include "core/state_chunk.h"

namespace plugkit {
namespace {

constexpr int kStateReadBytes = 256;

bool IsDouble(const IParam& param) { return param.kind == ParamKind::Double; }

// Hands the bytes to the host's stream, as many calls as it takes.
bool WriteAll(const clap_ostream& stream, const std::uint8_t* bytes, std::int64_t size) {
  std::int64_t written = 0;
  while (written < size) {
    const std::int64_t n = stream.write(&stream, bytes + written, static_cast<std::uint64_t>(size - written));
    // Zero counts as failure, since a stream that takes nothing would keep the loop running
    // forever. A count above what was offered would carry written past size.
    if (n <= 0 || n > size - written) return false;
    written += n;
  }
  return true;
}

}  // namespace

std::uint32_t PluginCLAP::ParamsCount() { return static_cast<std::uint32_t>(ParamCount()); }

bool PluginCLAP::ParamsGetInfo(std::uint32_t index, clap_param_info& info) {
  const IParam* param = index < ParamsCount() ? GetParam(static_cast<int>(index)) : nullptr;
  if (param == nullptr) return false;
  const bool isDouble = IsDouble(*param);
  info.id = index;
  info.flags = CLAP_PARAM_REQUIRES_PROCESS;
  if ((param->options & NoAutomation) == 0) info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
  if (!isDouble) info.flags |= CLAP_PARAM_IS_STEPPED;
  info.cookie = nullptr;
  // snprintf cuts a long name to the host's field and still terminates it.
  std::snprintf(info.name, sizeof info.name, "%s", param->name);
  std::snprintf(info.module, sizeof info.module, "%s", param->group);
  info.min_value = isDouble ? 0.0 : param->minValue;
  info.max_value = isDouble ? 1.0 : param->maxValue;
  info.default_value = param->DefaultValueAs(isDouble);
  return true;
}

bool PluginCLAP::ParamsGetValue(clap_id id, double& value) {
  const IParam* param = id < ParamsCount() ? GetParam(static_cast<int>(id)) : nullptr;
  if (param == nullptr) return false;
  const double current = param->value.load();
  value = IsDouble(*param) ? param->Normalize(current) : current;
  return true;
}

bool PluginCLAP::ParamsValueToText(clap_id id, double value, char* display, std::uint32_t size) {
  const IParam* param = id < ParamsCount() ? GetParam(static_cast<int>(id)) : nullptr;
  if (param == nullptr) return false;
  ParamText formatted;
  param->FormatValue(value, IsDouble(*param), formatted);
  std::string text = formatted.c_str();
  const char* label = param->LabelForDisplay();
  if (label[0] != '\0') text = text + " " + label;
  // The terminator needs a byte too: a text of 5 characters fits a size of 6 but not 5. A text
  // that does not fit is refused whole, never cut.
  if (text.size() >= size) return false;
  std::memcpy(display, text.c_str(), text.size() + 1);
  return true;
}

bool PluginCLAP::ParamsTextToValue(clap_id id, const char* display, double& value) {
  const IParam* param = id < ParamsCount() ? GetParam(static_cast<int>(id)) : nullptr;
  if (param == nullptr) return false;
  double plain = 0.0;
  const auto label = std::find_if(param->valueLabels.begin(), param->valueLabels.end(),
                                  [display](const ValueLabel& entry) { return std::strcmp(entry.text, display) == 0; });
  if (label != param->valueLabels.end()) {
    plain = label->value;
  } else if (param->kind != ParamKind::Bool && param->kind != ParamKind::Enum) {
    plain = LeadingNumber(display);
    // FormatValue shows such a parameter negated, so a typed -12 stands for the plain value 12.
    if ((param->options & InvertedDisplay) != 0) plain = -plain;
    // With step 0.5, a typed 1.3 becomes round(2.6) * 0.5 = 1.5.
    if ((param->options & Quantized) != 0 && param->step > 0.0) plain = std::round(plain / param->step) * param->step;
    // std::clamp requires its low bound not to exceed its high one, hence the min and max of the
    // two limits.
    plain = std::clamp(plain, std::min(param->minValue, param->maxValue), std::max(param->minValue, param->maxValue));
  }
  value = IsDouble(*param) ? param->Normalize(plain) : plain;
  return true;
}

bool PluginCLAP::StateSave(const clap_ostream& stream) {
  StateChunk chunk;
  if (!SaveState(chunk)) return false;
  return WriteAll(stream, chunk.Bytes(), chunk.Size());
}

bool PluginCLAP::StateLoad(const clap_istream& stream) {
  StateChunk chunk;
  std::uint8_t buffer[kStateReadBytes];
  for (;;) {
    const std::int64_t n = stream.read(&stream, buffer, sizeof buffer);
    if (n < 0 || n > static_cast<std::int64_t>(sizeof buffer)) return false;
    // Zero marks the end of the stream. The whole state is gathered before LoadState runs, so a
    // failed read changes no parameter.
    if (n == 0) break;
    const int before = chunk.Size();
    // AppendBytes must report the new total: 256 bytes held plus 100 read has to give 356.
    if (chunk.AppendBytes(buffer, static_cast<int>(n)) != before + n) return false;
  }
  const int pos = LoadState(chunk, 0);
  if (pos < 0) return false;
  OnStateLoaded();
  return true;
}

}  // namespace plugkit
