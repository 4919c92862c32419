// The command line, split at spaces without quoting.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One command line and the options expected from it. The name becomes part of the test's name, so
// it must be unique and made of letters, digits or underscores.
struct Case {
  const char* name;
  const char* text;
  const char* screenshotPath;
  bool noAudioIO;
};

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, GivesTheOptions) {
  const plugkit::CommandLineOptions options = plugkit::ParseCommandLine(GetParam().text);
  EXPECT_EQ(options.screenshotPath, GetParam().screenshotPath);
  EXPECT_EQ(options.noAudioIO, GetParam().noAudioIO);
}

// The token after --screenshot is consumed as the path without a look at it, which is why
// "--screenshot --no-io" leaves noAudioIO false.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(Case{"Empty", "", "", false}, Case{"NoIo", "--no-io", "", true},
                    Case{"Screenshot", "--screenshot /tmp/a.png", "/tmp/a.png", false},
                    Case{"RunsOfSpaces", "   --screenshot    /tmp/a.png   --no-io  ", "/tmp/a.png", true},
                    Case{"ScreenshotLastIsIgnored", "--no-io --screenshot", "", true},
                    Case{"ScreenshotTakesTheNextTokenWhatever", "--screenshot --no-io", "--no-io", false},
                    Case{"APathIsCutAtItsSpace", "--screenshot /tmp/my shot.png", "/tmp/my", false},
                    Case{"QuotesStay", "--screenshot \"/tmp/a.png\"", "\"/tmp/a.png\"", false},
                    Case{"OnlyTheWholeToken", "--no-io2 -no-io --NO-IO", "", false},
                    Case{"OtherTokensIgnored", "a b --verbose", "", false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The program's own name is dropped. The space inside the path is not marked in any way, so
// parsing this line would yield just "/tmp/my", as in APathIsCutAtItsSpace.
TEST(CommandLineJoinTest, ArgumentsBecomeOneLine) {
  const char* argv[] = {"orrinvale", "--screenshot", "/tmp/my shot.png"};
  EXPECT_EQ(plugkit::JoinArguments(3, argv), "--screenshot /tmp/my shot.png");
  EXPECT_EQ(plugkit::JoinArguments(1, argv), "");
}

}  // namespace
