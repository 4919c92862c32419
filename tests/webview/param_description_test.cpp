/*
 * Checks the JSON text that describes the parameters to the page. Most tests make blank
 * parameters, define some of them and either compare the whole text or parse it again and look at
 * single fields. Whole-text comparison fixes the key order as well as the values.
 */
#include "webview/param_description.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace plugkit {
namespace {

std::vector<std::unique_ptr<IParam>> MakeParams(int count) {
  std::vector<std::unique_ptr<IParam>> params;
  for (int i = 0; i < count; ++i) {
    params.push_back(std::make_unique<IParam>());
  }
  return params;
}

TEST(ParamDescription, NoParameters) {
  EXPECT_EQ(BuildParamDescription({}), R"({"id":"params","params":[]})");
}

TEST(ParamDescription, EachKindWithKeysInByteOrder) {
  auto params = MakeParams(5);
  params[0]->DefineToggle("Power", true);
  params[1]->DefineChoice("Mode", {"Saw", "Grain", "Both"});
  // Starts at 4 with 8 choices, so the maximum is 8 - 1 = 7. Setting the kind afterwards turns
  // "enum" into "int". params[3] stays undefined and is written without a "type".
  params[2]->DefineChoice("Voices", 4, 8, "", Quantized, "");
  params[2]->kind = ParamKind::Int;
  params[4]->DefineNumber("Cutoff", 1000.0, 0.0, 20000.0, 1.0, "Hz");

  const std::string expected =
      R"({"id":"params","params":[)"
      R"({"default":1.0,"display_type":0,"id":0,"max":1.0,"min":0.0,"name":"Power","rate":"control","type":"bool"},)"
      R"({"default":0.0,"display_type":0,"id":1,"max":2.0,"min":0.0,"name":"Mode","rate":"control","type":"enum"},)"
      R"({"default":4.0,"display_type":0,"id":2,"max":7.0,"min":0.0,"name":"Voices","rate":"control","type":"int"},)"
      R"({"default":0.0,"display_type":0,"id":3,"max":1.0,"min":0.0,"name":"","rate":"control"},)"
      R"({"default":1000.0,"display_type":0,"id":4,"max":20000.0,"min":0.0,"name":"Cutoff","rate":"control","type":"float"}]})";
  EXPECT_EQ(BuildParamDescription(params), expected);
}

TEST(ParamDescription, NumbersRoundedToSixDecimalsAndShapeCode) {
  auto params = MakeParams(4);
  params[0]->DefineNumber("Third", 1.0 / 3.0, 0.000001, 1.0, 0.0);
  // The minimum rounds to zero but keeps its sign, giving -0.0.
  params[1]->DefineNumber("Fine", 0.1234567, -0.0000001, 1.0, 0.0);
  params[2]->DefineNumber("Freq", 440.0, 20.0, 20000.0, 1.0, "Hz", 0, "", IParam::ShapeExp());
  params[3]->DefineNumber("Half", 0.5, -1.0, 1.0, 0.5);

  const auto description = nlohmann::json::parse(BuildParamDescription(params));
  const auto& list = description["params"];
  // The dumped text is compared because as numbers -0.0 and 0.0 would be equal.
  EXPECT_EQ(list[0]["default"].dump(), "0.333333");
  EXPECT_EQ(list[0]["min"].dump(), "1e-06");
  EXPECT_EQ(list[1]["default"].dump(), "0.123457");
  EXPECT_EQ(list[1]["min"].dump(), "-0.0");
  EXPECT_EQ(list[2]["display_type"], 1);
  EXPECT_EQ(list[3]["default"].dump(), "0.5");
  EXPECT_EQ(list[3]["min"].dump(), "-1.0");
}

TEST(ParamDescription, NamesThatJsonMustEscapeAndBrokenUtf8StayReadable) {
  auto params = MakeParams(2);
  params[0]->DefineNumber("Say \"hi\" \\ now", 0.0, 0.0, 1.0, 0.1);
  // 31 bytes: the last character is cut inside its UTF-8 sequence.
  params[1]->DefineNumber("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                          "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                          0.0, 0.0, 1.0, 0.1);

  // Parsing throws on invalid UTF-8, so reaching the next line already shows the text is valid.
  // The 16 characters take 32 bytes; cutting to 31 leaves 15 whole ones and a lone 0xC3, which
  // becomes the replacement character EF BF BD.
  const auto description = nlohmann::json::parse(BuildParamDescription(params));
  EXPECT_EQ(description["params"][0]["name"], "Say \"hi\" \\ now");
  const std::string broken = description["params"][1]["name"];
  EXPECT_EQ(broken.substr(broken.size() - 3), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace plugkit
