#pragma once

#include "core/iparam.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace plugkit {

// The VST3 face of one IParam: its title, units, steps and flags for the
// host, and its value texts in both directions through the IParam. The
// IParam belongs to the plug-in, which outlives the parameter container.
// UI thread, as every edit controller call is; the IParam's atomic value is
// what the audio thread shares.
class PluginVST3Parameter : public Steinberg::Vst::Parameter {
 public:
  PluginVST3Parameter(IParam* param, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitId);

  // The IParam's value text, without a unit label.
  void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
  // A value label's text gives its value; other texts of numbers are read
  // as decimal numbers (0 without one); choices and toggles without a
  // matching label give 0. Always true.
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

  OBJ_METHODS(PluginVST3Parameter, Parameter)

 private:
  IParam* param_;
};

}  // namespace plugkit
