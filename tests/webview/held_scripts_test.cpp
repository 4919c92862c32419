/*
 * Checks which scripts HeldScripts merges while they wait and in which order TakeAll hands them
 * back.
 */
#include "webview/held_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugkit {
namespace {

// Taking the scripts also empties held, so a test can read them this way once.
std::vector<std::string> Texts(HeldScripts& held) {
  std::vector<std::string> texts;
  for (const HeldScripts::Script& script : held.TakeAll()) texts.push_back(script.text);
  return texts;
}

TEST(HeldScripts, ALaterCallForTheSameFirstNumberSupersedesTheHeldOne) {
  HeldScripts held;
  for (int tick = 0; tick < 100; ++tick) {
    held.Hold("SAMFD(9, 4, 'scope" + std::to_string(tick) + "')", {});
    held.Hold("SCMFD(0, 0, 4108, 'spectrum" + std::to_string(tick) + "')", {});
  }
  // The function name and the whole first number decide what is superseded: 31 does not replace 3,
  // and SAMFD(-1 leaves SAMFD(9 alone. The newer script goes to the end instead of into the old
  // one's place, so SPVFD(3, 0.500000) comes out last.
  held.Hold("SPVFD(3, 0.250000)", {});
  held.Hold("SPVFD(31, 0.750000)", {});
  held.Hold("SAMFD(-1, 2, 'e30=')", {});
  held.Hold("SPVFD(3, 0.500000)", {});
  EXPECT_EQ(Texts(held), (std::vector<std::string>{"SAMFD(9, 4, 'scope99')", "SCMFD(0, 0, 4108, 'spectrum99')",
                                                   "SPVFD(31, 0.750000)", "SAMFD(-1, 2, 'e30=')",
                                                   "SPVFD(3, 0.500000)"}));
  EXPECT_EQ(held.Count(), 0u);
}

TEST(HeldScripts, ScriptsWithACompletionOrOfAnotherFormAreAllKeptInOrder) {
  HeldScripts held;
  int answered = 0;
  const auto count = [&](const char*) { ++answered; };
  // The first two would merge but for their completions, which both need an answer. The rest lack
  // a name, a numeric first argument or a second argument, so even the equal pair stays double.
  const char* const scripts[] = {"SPVFD(3, 0.1)", "SPVFD(3, 0.2)", "SetVersionLabel('1.0.8')", "SetVersionLabel('1.0.8')",
                                 "SPVFD(x, 1)",   "SPVFD(3)",      "(3, 1)",                   ""};
  held.Hold(scripts[0], count);
  held.Hold(scripts[1], count);
  for (int i = 2; i < 8; ++i) held.Hold(scripts[i], {});
  std::vector<HeldScripts::Script> taken = held.TakeAll();
  ASSERT_EQ(taken.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(taken[i].text, scripts[i]) << i;
  taken[0].completion("1");
  taken[1].completion("2");
  EXPECT_EQ(answered, 2);
}

}  // namespace
}  // namespace plugkit
