// The profile (INI) rules "settings.ini" is read and written by.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/profile_text.h"

namespace {

using plugkit::ProfileText;

// The optional keeps two results apart: an empty string for a key without a value, and nullopt for
// a key that is not there.
struct ReadCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

class ProfileReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, ReadsByTheProfileRules) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(ProfileText(c.text).Read(c.section, c.key), c.expected);
}

// Some cases look alike but differ. Blanks around a value are dropped, yet those inside quotes
// stay, which is how a name can begin with a space. A header without its closing bracket still
// opens the section. A key ahead of the first header belongs to no section.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    testing::Values(
        ReadCase{"Plain", "[audio]\r\ndriver=1\r\n", "audio", "driver", "1"},
        ReadCase{"LineFeedsOnly", "[audio]\nsr=48000\n", "audio", "sr", "48000"},
        ReadCase{"NoFinalLineEnd", "[audio]\nsr=48000", "audio", "sr", "48000"},
        ReadCase{"NamesIgnoreCase", "[AUDIO]\r\nOutDev=Speakers\r\n", "audio", "outdev", "Speakers"},
        ReadCase{"ValueKeepsItsCase", "[audio]\r\noutdev=MiXeD\r\n", "Audio", "OUTDEV", "MiXeD"},
        ReadCase{"BlanksAroundNamesAndValues", "  [ audio ]  \r\n  outdev =  Speakers  \r\n", "audio", "outdev",
                 "Speakers"},
        ReadCase{"QuotesTakenOff", "[audio]\r\noutdev=\" Speakers\"\r\n", "audio", "outdev", " Speakers"},
        ReadCase{"SingleQuotesTakenOff", "[audio]\r\noutdev='x'\r\n", "audio", "outdev", "x"},
        ReadCase{"UnmatchedQuoteStays", "[audio]\r\noutdev=\"x\r\n", "audio", "outdev", "\"x"},
        ReadCase{"EmptyValue", "[audio]\r\noutdev=\r\n", "audio", "outdev", ""},
        ReadCase{"EqualsInValue", "[audio]\r\noutdev=a=b\r\n", "audio", "outdev", "a=b"},
        ReadCase{"MissingKey", "[audio]\r\ndriver=1\r\n", "audio", "sr", std::nullopt},
        ReadCase{"MissingSection", "[audio]\r\ndriver=1\r\n", "midi", "driver", std::nullopt},
        ReadCase{"KeyOfAnotherSection", "[audio]\r\nindev=a\r\n[midi]\r\nindev=b\r\n", "midi", "indev", "b"},
        ReadCase{"KeyBeforeAnySection", "driver=1\r\n[audio]\r\n", "audio", "driver", std::nullopt},
        ReadCase{"FirstOfTwoKeys", "[audio]\r\nsr=1\r\nsr=2\r\n", "audio", "sr", "1"},
        ReadCase{"CommentIsNoKey", "[audio]\r\n;sr=1\r\n", "audio", ";sr", std::nullopt},
        ReadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[audio]\r\nsr=1\r\n", "audio", "sr", "1"},
        ReadCase{"JunkLinesIgnored", "\x01\x02garbage\r\n[audio\r\nsr=5\r\n", "audio", "sr", "5"},
        ReadCase{"Utf8Value", "[midi]\r\nindev=Caf\xC3\xA9 Port\r\n", "midi", "indev", "Caf\xC3\xA9 Port"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ProfileWriteTest, ReplacesInPlaceAddsToTheSectionAndAppendsNewSections) {
  // The three writes take three paths. "Driver=0" is replaced where it stands, with the key
  // spelled as written now, while the header keeps its capital. "sr" is new and goes after the
  // section's last entry, before the blank line. "midi" has no section yet, so one is added at the
  // end.
  ProfileText file("; mine\r\n[Audio]\r\nDriver=0\r\nother=keep\r\n\r\n[extra]\r\nx=1\r\n");
  file.Write("audio", "driver", "2");
  file.Write("audio", "sr", "48000");
  file.Write("midi", "indev", "off");
  EXPECT_EQ(file.Text(),
            "; mine\r\n[Audio]\r\ndriver=2\r\nother=keep\r\nsr=48000\r\n\r\n[extra]\r\nx=1\r\n[midi]\r\nindev=off\r\n");
}

TEST(ProfileWriteTest, EveryValueReadsBackAsItWasWritten) {
  // The reader trims blanks and takes off one pair of quotes, so values with either at their ends
  // need extra quotes when written. The last value checks that length does not matter.
  for (const std::string& value : {std::string(" Speakers"), std::string("Speakers "), std::string("\"quoted\""),
                                  std::string("'q'"), std::string("a;b"), std::string(""), std::string(300, 'n')}) {
    ProfileText file;
    file.Write("audio", "outdev", value);
    // The value is read from a new object, so it has to survive as text and not just in memory.
    EXPECT_EQ(ProfileText(file.Text()).Read("audio", "outdev"), value) << "[" << value << "]";
  }
}

TEST(ProfileWriteTest, ALineBreakInAValueCannotStartALine) {
  ProfileText file;
  // Each CR and each LF turns into one space, so "\r\n" leaves two and "\n" one. Otherwise
  // "[midi]" would open a section of its own.
  file.Write("audio", "outdev", "a\r\n[midi]\nindev=x");
  const ProfileText read(file.Text());
  EXPECT_EQ(read.Read("midi", "indev"), std::nullopt);
  EXPECT_EQ(read.Read("audio", "outdev"), "a  [midi] indev=x");
}

}  // namespace
