/*
 * Checks how a key event of the page becomes a key stroke: the key code is mapped by a table of
 * cases, while text and modifiers are carried over on their own.
 */
#include "webview/page_key_map.h"

#include <cstring>

#include <gtest/gtest.h>

namespace plugkit {
namespace {

TEST(MapPageKey, VirtualKeysFromDomKeyCodes) {
  struct Case {
    int keyCode;
    int virtualKey;
  };
  // Digits of the number pad become plain digits, 96 - 48 = 48 up to 105 - 48 = 57. Codes just
  // outside each accepted range, and negative ones, give 0.
  const Case cases[] = {
      {8, 8},    {9, 9},    {13, 13},  {16, 16},  {20, 20},   {27, 27},   {32, 32},  {40, 40},
      {45, 45},  {46, 46},  {48, 48},  {57, 57},  {65, 65},   {90, 90},   {96, 48},  {97, 49},
      {105, 57}, {112, 112}, {123, 123}, {7, 0},   {10, 0},    {21, 0},    {26, 0},   {28, 0},
      {31, 0},   {41, 0},   {44, 0},   {47, 0},   {58, 0},    {64, 0},    {91, 0},   {95, 0},
      {106, 0},  {111, 0},  {124, 0},  {186, 0},  {-1, 0},    {-32, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapPageKey(c.keyCode, "", false, false, false).virtualKey, c.virtualKey) << c.keyCode;
  }
}

TEST(MapPageKey, TextAndModifiers) {
  const KeyStroke a = MapPageKey(65, "a", true, false, true);
  EXPECT_STREQ(a.utf8, "a");
  EXPECT_TRUE(a.shift);
  EXPECT_FALSE(a.ctrl);
  EXPECT_TRUE(a.alt);

  EXPECT_STREQ(MapPageKey(0, "\xF0\x9F\x8E\xB9", false, true, false).utf8, "\xF0\x9F\x8E\xB9");  // 4 bytes fit
  EXPECT_TRUE(MapPageKey(0, "\xF0\x9F\x8E\xB9", false, true, false).ctrl);
  // A longer text (a key name) is left out rather than cut.
  EXPECT_STREQ(MapPageKey(16, "Shift", true, false, false).utf8, "");
  // Nine bytes do not fit, and a null text likewise gives an empty one.
  EXPECT_STREQ(MapPageKey(37, "ArrowLeft", false, false, false).utf8, "");
  EXPECT_STREQ(MapPageKey(32, nullptr, false, false, false).utf8, "");
}

}  // namespace
}  // namespace plugkit
