/*
 * Builds the factory and class descriptions that a VST3 host reads, taking names, codes and
 * version from the plug-in's configuration. Each is a function-local static, built on the first
 * call and shared afterwards.
 */
#include "vst3/orrinvale_vst3_class_info.h"

#include <cstdint>
#include <cstdio>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"
#include "synth/maker_page.h"
#include "synth/orrinvale_config.h"

namespace {

// The class id's fixed first half; the maker and plug-in codes follow.
constexpr std::uint8_t kClassIdPrefix[8] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F};

// Writes the highest byte first, whatever the machine's byte order: 0x41424344 gives "ABCD".
void PutCode(std::int32_t code, char* out) {
  const auto bits = static_cast<std::uint32_t>(code);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

const Steinberg::PFactoryInfo& OrrinvaleFactoryInfo() {
  static const Steinberg::PFactoryInfo info(OrrinvaleConfig(true).makerName, plugkit::kMakerWebAddress,
                                            plugkit::kMakerContactMail, Steinberg::PFactoryInfo::kUnicode);
  return info;
}

const Steinberg::PClassInfo2& OrrinvaleClassInfo() {
  static const Steinberg::PClassInfo2 info = [] {
    const plugkit::PluginConfig config = OrrinvaleConfig(true);
    Steinberg::TUID classId;
    for (int i = 0; i < 8; ++i) classId[i] = static_cast<char>(kClassIdPrefix[i]);
    // The maker code fills bytes 8 to 11 and the plug-in code 12 to 15. Hosts find the class by
    // this id, so changing either code makes it a different plug-in to saved projects.
    PutCode(config.makerId, classId + 8);
    PutCode(config.pluginId, classId + 12);
    char version[64];
    // The code packs minor and patch in eight bits each: 0x010203 gives "1.2.3".
    std::snprintf(version, sizeof version, "%d.%d.%d", config.versionCode >> 16, (config.versionCode >> 8) & 0xFF,
                  config.versionCode & 0xFF);
    return Steinberg::PClassInfo2(classId, Steinberg::PClassInfo::kManyInstances, kVstAudioEffectClass,
                                  config.displayName, Steinberg::Vst::kSimpleModeSupported,
                                  Steinberg::Vst::PlugType::kInstrumentSynth, "", version, kVstVersionString);
  }();
  return info;
}
