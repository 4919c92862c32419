/*
 * Checks how HostCodeFromName turns a host's name into a HostCode, mostly by running one
 * parameterised test over lists of name and code pairs. The lists cover plain names, names that
 * contain more than one known word, and names that must stay unknown. Separate tests cover the
 * length limit and the null pointer.
 */
#include "core/host_code.h"

#include <gtest/gtest.h>

#include <string>

namespace plugkit {
namespace {

struct Named {
  std::string name;
  HostCode code;
};

// GoogleTest finds this overload through the namespace of Named and uses it to print the
// parameter. Without it, a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Named& n, std::ostream* os) { *os << '"' << n.name << '"'; }

// The fixture has no state; it exists to carry the parameter type that TEST_P and the
// instantiations below share.
class HostCodeFromNameTest : public testing::TestWithParam<Named> {};

TEST_P(HostCodeFromNameTest, IdentifiesTheHost) {
  const Named n = GetParam();
  EXPECT_EQ(HostCodeFromName(n.name.c_str()), n.code) << n.name;
}

// Every entry of the table, written as hosts write their names.
INSTANTIATE_TEST_SUITE_P(
    Table, HostCodeFromNameTest,
    testing::Values(
        Named{"REAPER", HostCode::Reaper}, Named{"ProTools", HostCode::ProTools}, Named{"Cubase", HostCode::Cubase},
        Named{"Nuendo", HostCode::Nuendo}, Named{"Cakewalk", HostCode::Cakewalk}, Named{"Vegas", HostCode::Vegas},
        Named{"Fruity", HostCode::FruityLoops}, Named{"Samplitude", HostCode::Samplitude},
        Named{"Live", HostCode::AbletonLive}, Named{"Tracktion", HostCode::Tracktion},
        Named{"nTracks", HostCode::NTracks}, Named{"Melodyne", HostCode::Melodyne},
        Named{"VstManLib", HostCode::VstManLib}, Named{"AULab", HostCode::AuLab}, Named{"Forte", HostCode::Forte},
        Named{"Chainer", HostCode::Chainer}, Named{"Audition", HostCode::Audition}, Named{"Orion", HostCode::Orion},
        Named{"BIAS", HostCode::Bias}, Named{"SAWStudio", HostCode::SawStudio}, Named{"Logic", HostCode::Logic},
        Named{"GarageBand", HostCode::GarageBand}, Named{"Digital", HostCode::DigitalPerformer},
        Named{"AudioMulch", HostCode::AudioMulch}, Named{"PreSonus", HostCode::Presonus},
        Named{"VST3PluginTestHost", HostCode::Vst3PluginTestHost}, Named{"Ardour", HostCode::Ardour},
        Named{"Renoise", HostCode::Renoise}, Named{"OpenMPT", HostCode::OpenMpt},
        Named{"WaveLab Elements", HostCode::WaveLabElements}, Named{"WaveLab", HostCode::WaveLab},
        Named{"TwistedWave", HostCode::TwistedWave}, Named{"Bitwig Studio", HostCode::BitwigStudio},
        Named{"Reason", HostCode::Reason}, Named{"GWVST", HostCode::GwVst}, Named{"Waveform", HostCode::Waveform},
        Named{"Audacity", HostCode::Audacity}, Named{"Acoustica", HostCode::Acoustica},
        Named{"PluginDoctor", HostCode::PluginDoctor}, Named{"iZotope RX", HostCode::IzotopeRx},
        Named{"SAVIHost", HostCode::SaviHost}, Named{"Blue Cat's VST Host", HostCode::BlueCatVstHost},
        Named{"Mixbus", HostCode::Mixbus}, Named{"Standalone", HostCode::Standalone}, Named{"WWW", HostCode::Www}));

// A name may hold extra text around the known word, and letter case does not matter. Both "Cubase
// Live" and "Live Cubase" give Cubase, so the order of the table decides, not the position in the
// name. For the same reason "WaveLab Elements" has to be tried before "WaveLab", which would match
// it too.
INSTANTIATE_TEST_SUITE_P(
    FirstMatchWins, HostCodeFromNameTest,
    testing::Values(Named{"WaveLab Elements 12", HostCode::WaveLabElements}, Named{"WaveLab Pro", HostCode::WaveLab},
                    Named{"Ableton Live 11", HostCode::AbletonLive}, Named{"My Standalone", HostCode::Standalone},
                    Named{"Cubase Live", HostCode::Cubase}, Named{"Live Cubase", HostCode::Cubase},
                    Named{"Harrison Mixbus 32C", HostCode::Mixbus}, Named{"Studio One (PreSonus)", HostCode::Presonus},
                    // "bitwig studio" needs its blank.
                    Named{"BitwigStudio", HostCode::Unknown}));

// Letters must be adjacent to match, so the spaced-out name finds nothing. In the last name the
// 'Ä' is written as its two UTF-8 bytes; the escape ends at 'r', which is not a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Unknown, HostCodeFromNameTest,
    testing::Values(Named{"", HostCode::Unknown}, Named{"FooHost", HostCode::Unknown},
                    Named{"r e a p e r", HostCode::Unknown},
                    // Only ASCII letters are lowered: the 'Ä' stays as it is.
                    Named{"\xc3\x84rdour", HostCode::Unknown}));

TEST(HostCodeFromName, ReadsOnlyTheFirst255Characters) {
  // 249 blanks plus six letters make exactly 255 characters, so the word is still read whole. With
  // 250 blanks the final 'r' is character 256 and is cut off, leaving "reape", which matches
  // nothing.
  EXPECT_EQ(HostCodeFromName((std::string(249, ' ') + "reaper").c_str()), HostCode::Reaper);
  EXPECT_EQ(HostCodeFromName((std::string(250, ' ') + "reaper").c_str()), HostCode::Unknown);
}

TEST(HostCodeFromName, NullNameIsUnknown) { EXPECT_EQ(HostCodeFromName(nullptr), HostCode::Unknown); }

}  // namespace
}  // namespace plugkit
