/*
 * Builds the two-entry bypass list, ready for the host to show and automate.
 */
#include "vst3/plugin_vst3_bypass_parameter.h"

#include "vst3/vst3_param_ids.h"
#include "vst3/vst3_text.h"

namespace plugkit {

PluginVST3BypassParameter::PluginVST3BypassParameter()
    : StringListParameter(u"Bypass", kVST3BypassParamId, nullptr,
                          Steinberg::Vst::ParameterInfo::kCanAutomate | Steinberg::Vst::ParameterInfo::kIsList |
                              Steinberg::Vst::ParameterInfo::kIsBypass,
                          Steinberg::Vst::kRootUnitId) {
  // The order of the entries sets their values: "off" becomes 0.0 and "on" 1.0, as the state code
  // expects.
  Steinberg::Vst::String128 text;
  Utf8ToString128("off", text);
  appendString(text);
  Utf8ToString128("on", text);
  appendString(text);
}

}  // namespace plugkit
