/*
 * Identifies the host by searching its lower-cased name for known fragments. HostCodeFromName
 * copies the name into a local buffer, then walks kKnownHosts from the top and returns the code of
 * the first fragment contained in it. The order of the table, not the position within the name,
 * settles which of several matches counts.
 */
#include "core/host_code.h"

#include <array>
#include <string_view>

namespace plugkit {
namespace {

// nameFragment must be lower case, because it is compared with the lowered name; a capital letter
// in it would never match.
struct KnownHost {
  std::string_view nameFragment;
  HostCode code;
};

// Order matters: the first fragment found wins, so longer names that contain
// a shorter one come first ("wavelab elements" before "wavelab").
constexpr std::array<KnownHost, 45> kKnownHosts{{
    {"reaper", HostCode::Reaper},
    {"protools", HostCode::ProTools},
    {"cubase", HostCode::Cubase},
    {"nuendo", HostCode::Nuendo},
    {"cakewalk", HostCode::Cakewalk},
    {"vegas", HostCode::Vegas},
    {"fruity", HostCode::FruityLoops},
    {"samplitude", HostCode::Samplitude},
    {"live", HostCode::AbletonLive},
    {"tracktion", HostCode::Tracktion},
    {"ntracks", HostCode::NTracks},
    {"melodyne", HostCode::Melodyne},
    {"vstmanlib", HostCode::VstManLib},
    {"aulab", HostCode::AuLab},
    {"forte", HostCode::Forte},
    {"chainer", HostCode::Chainer},
    {"audition", HostCode::Audition},
    {"orion", HostCode::Orion},
    {"bias", HostCode::Bias},
    {"sawstudio", HostCode::SawStudio},
    {"logic", HostCode::Logic},
    {"garageband", HostCode::GarageBand},
    {"digital", HostCode::DigitalPerformer},
    {"audiomulch", HostCode::AudioMulch},
    {"presonus", HostCode::Presonus},
    {"vst3plugintesthost", HostCode::Vst3PluginTestHost},
    {"ardour", HostCode::Ardour},
    {"renoise", HostCode::Renoise},
    {"openmpt", HostCode::OpenMpt},
    {"wavelab elements", HostCode::WaveLabElements},
    {"wavelab", HostCode::WaveLab},
    {"twistedwave", HostCode::TwistedWave},
    {"bitwig studio", HostCode::BitwigStudio},
    {"reason", HostCode::Reason},
    {"gwvst", HostCode::GwVst},
    {"waveform", HostCode::Waveform},
    {"audacity", HostCode::Audacity},
    {"acoustica", HostCode::Acoustica},
    {"plugindoctor", HostCode::PluginDoctor},
    {"izotope rx", HostCode::IzotopeRx},
    {"savihost", HostCode::SaviHost},
    {"blue cat's vst host", HostCode::BlueCatVstHost},
    {"mixbus", HostCode::Mixbus},
    {"standalone", HostCode::Standalone},
    {"www", HostCode::Www},
}};

constexpr int kLongestName = 255;

}  // namespace

HostCode HostCodeFromName(const char* hostName) {
  char lowered[kLongestName + 1];
  int length = 0;
  if (hostName != nullptr) {
    // Stops at 255 characters, so a longer name cannot overrun the buffer.
    for (; length < kLongestName && hostName[length] != '\0'; ++length) {
      const char c = hostName[length];
      // Changes A to Z alone, independent of the locale; bytes of UTF-8 sequences pass unchanged.
      lowered[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  // The buffer has no terminating zero, so the view takes its length from the loop; a null name
  // gives an empty view.
  const std::string_view name(lowered, static_cast<std::size_t>(length));
  for (const KnownHost& host : kKnownHosts) {
    // A fragment matches anywhere, even inside a word: "Ableton Live 11" is found through "live",
    // but so would "Olive" be. Short new fragments need care for that reason.
    if (name.find(host.nameFragment) != std::string_view::npos) return host.code;
  }
  return HostCode::Unknown;
}

}  // namespace plugkit
