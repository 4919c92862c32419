/*
 * Describes one IParam to the host and converts its values and texts. The constructor copies
 * names, range and flags into the SDK's info record once, while later conversions ask the IParam
 * again, so host and plug-in share one mapping between normalized and plain values.
 */
#include "vst3/plugin_vst3_parameter.h"

#include <cmath>
#include <string>

#include "core/leading_number.h"
#include "vst3/vst3_text.h"

namespace plugkit {

PluginVST3Parameter::PluginVST3Parameter(IParam* param, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitId)
    : param_(param) {
  info.id = id;
  info.unitId = unitId;
  Utf8ToString128(param->name, info.title);
  info.shortTitle[0] = 0;
  Utf8ToString128(param->LabelForDisplay(), info.units);
  // VST3 counts steps, not positions, and 0 means continuous: a choice from 0 to 3 gives 3 steps
  // for its four values, a toggle from 0 to 1 gives 1.
  info.stepCount = param->kind == ParamKind::Double ? 0 : static_cast<Steinberg::int32>(param->maxValue - param->minValue);
  info.defaultNormalizedValue = param->Normalize(param->defaultValue);
  valueNormalized = info.defaultNormalizedValue;
  precision = param->decimals;
  info.flags = (param->options & NoAutomation) != 0 ? 0 : Steinberg::Vst::ParameterInfo::kCanAutomate;
  if (param->kind == ParamKind::Enum) info.flags |= Steinberg::Vst::ParameterInfo::kIsList;
}

void PluginVST3Parameter::toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const {
  ParamText text;
  param_->FormatValue(normalized, true, text);
  Utf8ToString128(text.c_str(), string);
}

bool PluginVST3Parameter::fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const {
  const std::string text = HostTextToUtf8(string);
  for (const ValueLabel& label : param_->valueLabels) {
    // Labels are matched whole and before any number is read, so a label that looks like a number
    // still gives its own value.
    if (text == label.text) {
      normalized = param_->Normalize(label.value);
      return true;
    }
  }
  double v = 0.0;
  if (param_->kind != ParamKind::Enum && param_->kind != ParamKind::Bool) {
    v = LeadingNumber(text);
    // Sign first, since step and range are in plain values. With step 0.5, 1.3 becomes round(2.6)
    // * 0.5 = 1.5; clamping comes last because rounding can pass a limit.
    if ((param_->options & InvertedDisplay) != 0) v = -v;
    if ((param_->options & Quantized) != 0 && param_->step != 0.0) v = std::round(v / param_->step) * param_->step;
    if (v < param_->minValue) v = param_->minValue;
    if (v > param_->maxValue) v = param_->maxValue;
  }
  normalized = param_->Normalize(v);
  return true;
}

Steinberg::Vst::ParamValue PluginVST3Parameter::toPlain(Steinberg::Vst::ParamValue normalized) const {
  return param_->Denormalize(normalized);
}

Steinberg::Vst::ParamValue PluginVST3Parameter::toNormalized(Steinberg::Vst::ParamValue plain) const {
  return param_->Normalize(plain);
}

}  // namespace plugkit
