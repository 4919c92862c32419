/*
 * Checks the script texts that carry parameter values, controls, MIDI and binary data to the page.
 * Each builder takes a length limit as its last argument, and the tests cover the exact text, the
 * counts written for binary data, the cut at the limit and the number format under a foreign
 * locale.
 */
#include "webview/page_scripts.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plugkit {
namespace {

// Larger than the longest script built here, about 17,000 characters, so nothing is cut.
constexpr std::size_t kUnlimited = 262144;

TEST(PageScripts, ExactTexts) {
  const unsigned char four[] = {1, 2, 3, 4};
  // SAMFD carries the size of the base64 text with its terminator: 4 bytes make 8 characters,
  // written as 9. Empty data is written as 0, not 1. SCMFD carries the plain byte count.
  const std::pair<std::string, std::string> cases[] = {
      {ParamValueScript(3, 0.5, kUnlimited), "SPVFD(3, 0.500000)"},
      {ParamValueScript(0, 0.25, kUnlimited), "SPVFD(0, 0.250000)"},
      {ParamValueScript(1, 1.0 / 3.0, kUnlimited), "SPVFD(1, 0.333333)"},
      {ControlValueScript(-2, -1.5, kUnlimited), "SCVFD(-2, -1.500000)"},
      {MidiMessageScript(MidiMessage{99, 176, 7, 100}, kUnlimited), "SMMFD(176, 7, 100)"},
      {ArbitraryMessageScript(7, 0, nullptr, kUnlimited), "SAMFD(7, 0, '')"},
      {ArbitraryMessageScript(-1, 4, four, kUnlimited), "SAMFD(-1, 9, 'AQIDBA==')"},
      {ArbitraryMessageScript(2, 3, "ABC", kUnlimited), "SAMFD(2, 5, 'QUJD')"},
      {ControlMessageScript(1, 2, 0, nullptr, kUnlimited), "SCMFD(1, 2, 0, '')"},
      {ControlMessageScript(0, 5, 4, four, kUnlimited), "SCMFD(0, 5, 4, 'AQIDBA==')"},
  };
  for (const auto& [script, text] : cases) {
    EXPECT_EQ(script, text);
  }
}

TEST(PageScripts, DataCountsDifferBetweenControlAndArbitraryMessages) {
  const std::vector<unsigned char> spectrum(4108, 0x5a);
  const std::string control = ControlMessageScript(0, 0, 4108, spectrum.data(), kUnlimited);
  const std::string prefix = "SCMFD(0, 0, 4108, '";
  ASSERT_EQ(control.compare(0, prefix.size(), prefix), 0) << control.substr(0, 40);
  // 4108 bytes make 1370 groups of 4 characters, 5480 in all, and the 2 are the closing quote and
  // bracket.
  EXPECT_EQ(control.size(), prefix.size() + 5480 + 2);

  const std::vector<unsigned char> scope(12800, 0x11);
  const std::string arbitrary = ArbitraryMessageScript(3, 12800, scope.data(), kUnlimited);
  EXPECT_EQ(arbitrary.compare(0, 16, "SAMFD(3, 17069, "), 0) << arbitrary.substr(0, 40);
  EXPECT_EQ(arbitrary.size(), std::string("SAMFD(3, 17069, '')").size() + 17068);
}

TEST(PageScripts, LongScriptsAreCutToTheLimit) {
  const std::vector<unsigned char> data(6700, 0x33);  // 8936 base64 characters
  const std::string whole = ArbitraryMessageScript(1, 6700, data.data(), kUnlimited);
  ASSERT_GT(whole.size(), 8192u);
  const std::string cut = ArbitraryMessageScript(1, 6700, data.data(), 8192);
  EXPECT_EQ(cut, whole.substr(0, 8192));
  // The limit counts characters and cuts anywhere, even inside the call. 18 is the full length, so
  // a script that just fits stays whole.
  EXPECT_EQ(ParamValueScript(3, 0.5, 8), "SPVFD(3,");
  EXPECT_EQ(ParamValueScript(3, 0.5, 0), "");
  EXPECT_EQ(ParamValueScript(3, 0.5, 18), "SPVFD(3, 0.500000)");
}

// GTK sets the user's locale in the standalone program; scripts must still
// carry a point. Builds a German locale when the machine has none.
bool UseCommaLocale() {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    const std::string folder = ::testing::TempDir() + "orrinvale-locales";
    const std::string command =
        "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      return false;
    }
    // glibc looks for locales in this folder from now on, so the second setlocale can find the one
    // just built.
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      return false;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%f", 0.5);
  return std::string(text) == "0,500000";
}

TEST(PageScripts, DecimalPointWhateverTheLocale) {
  if (!UseCommaLocale()) {
    // A failed setup may still have switched the locale, so it is put back here too.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale with a decimal comma could be set up (localedef missing?)";
  }
  const std::string param = ParamValueScript(3, 0.5, kUnlimited);
  const std::string control = ControlValueScript(1, 1234.5, kUnlimited);
  // Restored before the checks, so a failure cannot leave the comma locale to later tests.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(param, "SPVFD(3, 0.500000)");
  EXPECT_EQ(control, "SCVFD(1, 1234.500000)");
}

}  // namespace
}  // namespace plugkit
