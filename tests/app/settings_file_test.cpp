// "settings.ini": what each file gives the device settings, and what is
// written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/device_settings.h"
#include "app/device_settings_file.h"
#include "app/settings_file.h"
#include "tests/support/folder_fixture.h"

namespace {

using plugkit::DeviceSettings;

// The exact bytes of a first save: the order of sections and keys, CRLF line ends, and the values
// of a new DeviceSettings. A changed default or a new key has to be entered here too.
constexpr const char* kDefaultsFile =
    "[audio]\r\ndriver=0\r\nindev=Default Device\r\noutdev=Default Device\r\nin1=1\r\nin2=2\r\nout1=1\r\nout2=2\r\n"
    "buffer=512\r\nsr=44100\r\n[midi]\r\nindev=off\r\noutdev=off\r\ninchan=0\r\noutchan=0\r\n";

}  // namespace

namespace plugkit {

// Readable failures.
void PrintTo(const DeviceSettings& s, std::ostream* out) {
  *out << "{" << s.audioInputDevice << "|" << s.audioOutputDevice << "|" << s.midiInputPort << "|" << s.midiOutputPort
       << "|" << s.driverType << " " << s.sampleRate << " " << s.bufferSize << " " << s.midiInputChannel << " "
       << s.midiOutputChannel << " " << s.inputLeft << " " << s.inputRight << " " << s.outputLeft << " "
       << s.outputRight << "}";
}

}  // namespace plugkit

namespace {

// Starts from a new record, so a number the text does not give shows the record's own default.
DeviceSettings ReadFrom(const std::string& text) {
  DeviceSettings settings;
  plugkit::ReadDeviceSettings(plugkit::ProfileText(text), settings);
  return settings;
}

// Each case pairs a text with a function that edits a new record. The lambdas capture nothing,
// which lets them convert to a plain function pointer.
struct ReadCase {
  const char* name;
  const char* text;
  // Applies what the file should change to a new record.
  void (*expect)(DeviceSettings&);
};

class SettingsReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, GivesTheFieldsOrTheirReadDefaults) {
  DeviceSettings expected;
  // Only the differences from a new record are listed in a case, so a field it leaves out is still
  // checked, against its default.
  GetParam().expect(expected);
  EXPECT_EQ(ReadFrom(GetParam().text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTest,
    testing::Values(
        ReadCase{"EmptyFileGivesTheReadDefaults", "",
                 [](DeviceSettings& s) {
                   // There are two sets of default names. A new record says "Default Device" and
                   // "off"; a file that lacks the keys gives these names instead. The numbers are
                   // the same in both sets, so they are not listed.
                   s.audioInputDevice = "Built-in Input";
                   s.audioOutputDevice = "Built-in Output";
                   s.midiInputPort = "no input";
                   s.midiOutputPort = "no output";
                 }},
        ReadCase{"OnlyTheAudioSection",
                 "[audio]\r\ndriver=1\r\nindev=system\r\noutdev=system\r\nbuffer=96\r\nsr=48000\r\n",
                 [](DeviceSettings& s) {
                   // The defaults apply key by key: the audio values come from the file, and the
                   // two MIDI ports fall back because their section is absent.
                   s.driverType = 1;
                   s.audioInputDevice = s.audioOutputDevice = "system";
                   s.bufferSize = 96;
                   s.sampleRate = 48000;
                   s.midiInputPort = "no input";
                   s.midiOutputPort = "no output";
                 }},
        ReadCase{"UnknownDriverNumberStays", "[audio]\r\ndriver=7\r\nindev=a\r\noutdev=b\r\n[midi]\r\nindev=c\r\noutdev=d\r\n",
                 [](DeviceSettings& s) {
                   // The number is kept as it is. Reading does not check that such a driver
                   // exists.
                   s.driverType = 7;
                   s.audioInputDevice = "a";
                   s.audioOutputDevice = "b";
                   s.midiInputPort = "c";
                   s.midiOutputPort = "d";
                 }},
        ReadCase{"NumbersThatAreNotPlainDecimalsCountAsMissing",
                 "[audio]\r\ndriver=-1\r\nindev=a\r\noutdev=b\r\nin1=0x3\r\nin2=3x\r\nout1= \r\nout2=+2\r\n"
                 "buffer=2147483648\r\nsr=4294967296\r\n[midi]\r\nindev=c\r\noutdev=d\r\ninchan=1.5\r\noutchan=junk\r\n",
                 [](DeviceSettings& s) {
                   // Only the names change, so every number was refused: signs, hex, trailing
                   // letters, a blank and a fraction. 2147483648 is one above the largest buffer
                   // value accepted, and 4294967296 is one more than 32 bits can hold.
                   s.audioInputDevice = "a";
                   s.audioOutputDevice = "b";
                   s.midiInputPort = "c";
                   s.midiOutputPort = "d";
                 }},
        ReadCase{"LargestNumbers", "[audio]\r\ndriver=4294967295\r\nindev=a\r\noutdev=b\r\nbuffer=2147483647\r\n"
                                   "[midi]\r\nindev=c\r\noutdev=d\r\noutchan=16\r\n",
                 [](DeviceSettings& s) {
                   // The upper bounds differ: the driver may use all 32 bits, the buffer size only
                   // 31.
                   s.driverType = 4294967295u;
                   s.bufferSize = 2147483647u;
                   s.audioInputDevice = "a";
                   s.audioOutputDevice = "b";
                   s.midiInputPort = "c";
                   s.midiOutputPort = "d";
                   s.midiOutputChannel = 16;
                 }},
        ReadCase{"JunkGivesTheReadDefaults", "\x7f\x45LF\x02\x01\x01\x00\x00\x00garbage\r\n===\r\n[[[\r\n",
                 [](DeviceSettings& s) {
                   // The same result as for an empty file, so unreadable content is no error of
                   // its own.
                   s.audioInputDevice = "Built-in Input";
                   s.audioOutputDevice = "Built-in Output";
                   s.midiInputPort = "no input";
                   s.midiOutputPort = "no output";
                 }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct SignedFieldCase {
  const char* name;
  std::uint32_t field;
  const char* text;
};

class SignedFieldRoundTripTest : public testing::TestWithParam<SignedFieldCase> {};

// The buffer size and the sample rate are signed numbers in the file.
TEST_P(SignedFieldRoundTripTest, IsWrittenAsASignedDecimalAndReadsBackAsItWas) {
  DeviceSettings written;
  written.bufferSize = GetParam().field;
  written.sampleRate = GetParam().field;
  plugkit::ProfileText file;
  plugkit::WriteDeviceSettings(written, file);
  const std::string text = file.Text();
  EXPECT_NE(text.find(std::string("\r\nbuffer=") + GetParam().text + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("\r\nsr=") + GetParam().text + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(ReadFrom(text), written);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignedFieldRoundTripTest,
                         testing::Values(SignedFieldCase{"MinusOne", 0xFFFFFFFFu, "-1"},
                                         SignedFieldCase{"Lowest", 0x80000000u, "-2147483648"},
                                         SignedFieldCase{"MinusTwo", 0xFFFFFFFEu, "-2"},
                                         SignedFieldCase{"Zero", 0u, "0"},
                                         SignedFieldCase{"One", 1u, "1"},
                                         SignedFieldCase{"Highest", 0x7FFFFFFFu, "2147483647"}),
                         [](const testing::TestParamInfo<SignedFieldCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SettingsReadLongTest, LongNamesReadWhole) {
  // 300 characters are more than a 256-byte buffer could take.
  const std::string name(300, 'n');
  const DeviceSettings settings = ReadFrom("[audio]\r\noutdev=" + name + "\r\n[midi]\r\nindev=" + name + "\r\n");
  EXPECT_EQ(settings.audioOutputDevice, name);
  EXPECT_EQ(settings.midiInputPort, name);
}

TEST(DeviceSettingsTest, EqualityComparesTextsByteForByte) {
  DeviceSettings a;
  DeviceSettings b;
  EXPECT_EQ(a, b);
  // Differs from the default in capitals alone. Key and section names ignore case, but device
  // names do not.
  b.audioOutputDevice = "default device";
  EXPECT_NE(a, b);
  // Makes the two equal again, so that the channel is the only difference in the last check.
  b = a;
  b.outputRight = 3;
  EXPECT_NE(a, b);
}

class SettingsFileTest : public testsupport::FolderFixture {
 protected:
  SettingsFileTest() : FolderFixture("settings-file-") {}

  std::string PathIn(const std::string& localAppData) const { return plugkit::SettingsFilePath(localAppData); }
};

TEST_F(SettingsFileTest, FirstStartCreatesTheFolderAndWritesTheDefaults) {
  // Neither "data" nor "share" exists yet, so loading has to create the whole chain of folders.
  const std::string path = PathIn(PathOf("data/share"));
  EXPECT_EQ(path, PathOf("data/share") + "/Orrinvale/settings.ini");
  DeviceSettings settings;
  plugkit::LoadSettings(path, settings);
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("data/share/Orrinvale")));
  // Without a file the record is left alone. An empty file would give the other set of names, such
  // as "Built-in Output".
  EXPECT_EQ(settings, DeviceSettings());
  ASSERT_TRUE(plugkit::StoreSettings(path, settings));
  EXPECT_EQ(Content("data/share/Orrinvale/settings.ini"), kDefaultsFile);
}

TEST_F(SettingsFileTest, AFolderWithoutTheFileKeepsTheRecordDefaults) {
  std::filesystem::create_directories(PathOf("Orrinvale"));
  DeviceSettings settings;
  plugkit::LoadSettings(PathIn(folder.string()), settings);
  EXPECT_EQ(settings, DeviceSettings());
}

TEST_F(SettingsFileTest, RewritesKeyByKeyAndKeepsWhatItDoesNotKnow) {
  std::filesystem::create_directories(PathOf("Orrinvale"));
  // The input has LF line ends, a key and a section the program does not use, and a quoted name
  // that starts with a space.
  Put("Orrinvale/settings.ini", "[audio]\nmine=1\ndriver=1\noutdev=\" system\"\n[user]\nnote=hello\n");
  const std::string path = PathIn(folder.string());
  DeviceSettings settings;
  plugkit::LoadSettings(path, settings);
  EXPECT_EQ(settings.driverType, 1u);
  EXPECT_EQ(settings.audioOutputDevice, " system");
  EXPECT_EQ(settings.midiInputPort, "no input");
  ASSERT_TRUE(plugkit::StoreSettings(path, settings));
  const std::string text = Content("Orrinvale/settings.ini");
  // Lines already there keep their places, the unused key included. "indev" was missing, so it
  // follows them with the name that loading gave it. The leading space needs its quotes again, and
  // all line ends are now CRLF.
  EXPECT_EQ(text.find("[audio]\r\nmine=1\r\ndriver=1\r\noutdev=\" system\"\r\nindev=Built-in Input\r\n"), 0u) << text;
  // The new section goes to the end of the file, after the one that is not the program's own.
  EXPECT_NE(text.find("[user]\r\nnote=hello\r\n[midi]\r\nindev=no input\r\n"), std::string::npos) << text;
  DeviceSettings again;
  plugkit::LoadSettings(path, again);
  // The names filled in on the first load are now in the file, so a second load gives the same
  // record.
  EXPECT_EQ(again, settings);
}

TEST_F(SettingsFileTest, AFileThatCannotBeReplacedFailsAndLosesNothing) {
  // A folder in the file's place cannot be replaced, whatever the user's
  // rights.
  std::filesystem::create_directories(PathOf("Orrinvale/settings.ini"));
  // A file inside shows whether a failed save has removed or emptied the folder.
  Put("Orrinvale/settings.ini/kept", "x");
  DeviceSettings settings;
  plugkit::LoadSettings(PathIn(folder.string()), settings);
  // Something exists at the path but gives no text, so it counts as an empty file and not as a
  // first start.
  EXPECT_EQ(settings.audioOutputDevice, "Built-in Output");
  EXPECT_FALSE(plugkit::StoreSettings(PathIn(folder.string()), settings));
  EXPECT_EQ(Content("Orrinvale/settings.ini/kept"), "x");
  // The folder named "settings.ini" is the single entry, so whatever was written beside it during
  // the attempt is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("Orrinvale")), {}), 1) << "a partial file stayed";
  // An empty path is reported as a failure as well.
  EXPECT_FALSE(plugkit::StoreSettings("", settings));
}

}  // namespace
