/*
 * Checks parameter records in three stages: the fields a definition fills in, the conversion
 * between plain values and normalized positions, and the text shown for a value. Tests build their
 * own IParam, so no state passes between them. The later stages rest on the first, since the step
 * and options of a definition decide both how values are rounded and how many decimals the text
 * has.
 */
#include "core/iparam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace plugkit {
namespace {

// Copies the text into a string before the buffer goes out of scope. One test's formatter writes a
// single character without a terminator, so the rest of the buffer has to be zero already.
std::string Shown(const IParam& p, double v, bool normalized = false) {
  ParamText out;
  p.FormatValue(v, normalized, out);
  return out.c_str();
}

TEST(IParamDefinition, DefaultRecordIsALinearUnitRange) {
  IParam p;
  EXPECT_EQ(p.kind, ParamKind::None);
  EXPECT_EQ(p.unitCode, 21);
  EXPECT_EQ(p.value.load(), 0.0);
  EXPECT_EQ(p.minValue, 0.0);
  EXPECT_EQ(p.maxValue, 1.0);
  EXPECT_EQ(p.step, 1.0);
  EXPECT_EQ(p.decimals, 0);
  EXPECT_EQ(p.options, 0);
  EXPECT_STREQ(p.name, "");
  EXPECT_EQ(p.shape->DisplayTypeCode(), DisplayCurve::Linear);
  EXPECT_FALSE(p.formatter);
  EXPECT_TRUE(p.valueLabels.empty());
}

TEST(IParamDefinition, ToggleIsAQuantizedOffOnChoiceOfKindBool) {
  IParam p;
  p.DefineToggle("Mute", false);
  EXPECT_EQ(p.kind, ParamKind::Bool);
  EXPECT_EQ(p.minValue, 0.0);
  EXPECT_EQ(p.maxValue, 1.0);
  EXPECT_EQ(p.step, 1.0);
  EXPECT_EQ(p.options, Quantized);
  EXPECT_EQ(p.decimals, 0);
  EXPECT_EQ(p.value.load(), 0.0);
  ASSERT_EQ(p.valueLabels.size(), 2u);
  EXPECT_EQ(p.valueLabels[0].value, 0.0);
  EXPECT_STREQ(p.valueLabels[0].text, "off");
  EXPECT_EQ(p.valueLabels[1].value, 1.0);
  EXPECT_STREQ(p.valueLabels[1].text, "on");
  EXPECT_EQ(Shown(p, 0, false), "off");
  EXPECT_EQ(Shown(p, 1, true), "on");

  IParam on;
  on.DefineToggle("Power", true);
  EXPECT_EQ(on.value.load(), 1.0);
}

TEST(IParamDefinition, ChoiceSpansItsEntriesAndRoundsToThem) {
  IParam p;
  p.DefineChoice("Mode", 1, 5, "", 0, "Grp", {"a", "b", "c", "d", "e"});
  EXPECT_EQ(p.kind, ParamKind::Enum);
  EXPECT_EQ(p.minValue, 0.0);
  EXPECT_EQ(p.maxValue, 4.0);
  EXPECT_EQ(p.step, 1.0);
  EXPECT_TRUE(p.options & Quantized);
  EXPECT_STREQ(p.group, "Grp");
  EXPECT_EQ(p.value.load(), 1.0);
  // 0.6 of the range 0 to 4 is 2.4, which rounds to entry 2.
  EXPECT_EQ(p.Denormalize(0.6), 2.0);
  ASSERT_EQ(p.valueLabels.size(), 5u);
  EXPECT_EQ(p.valueLabels[4].value, 4.0);
  EXPECT_STREQ(p.valueLabels[4].text, "e");
  EXPECT_EQ(Shown(p, 3), "d");
}

TEST(IParamDefinition, ChoiceWithoutTextsHasNoLabels) {
  IParam p;
  p.DefineChoice("Steps", 0, 3, "st", 0, "");
  EXPECT_TRUE(p.valueLabels.empty());
  EXPECT_EQ(Shown(p, 2), "2");
}

TEST(IParamDefinition, ListChoiceTakesItsSizeFromTheTexts) {
  IParam p;
  p.DefineChoice("Wave", {"sine", "saw", "square"});
  EXPECT_EQ(p.kind, ParamKind::Enum);
  EXPECT_EQ(p.maxValue, 2.0);
  EXPECT_EQ(p.options, Quantized);
  ASSERT_EQ(p.valueLabels.size(), 3u);
  EXPECT_STREQ(p.valueLabels[1].text, "saw");
}

// The second definition leaves the kind at Double, though DefineToggle on a fresh record gives
// Bool, so redefining a parameter can't change its kind.
TEST(IParamDefinition, KindIsSetOnlyByTheFirstDefinition) {
  IParam p;
  p.DefineNumber("Gain", 0, 0, 1, 0.01);
  p.DefineToggle("Gain", false);
  EXPECT_EQ(p.kind, ParamKind::Double);
}

TEST(IParamDefinition, MaximumIsAtLeastOneStepAboveTheMinimum) {
  IParam empty;
  // Minimum 0 plus step 1 gives 1, which replaces the given maximum of 0. The 100 below is already
  // more than one step above its minimum and stays.
  empty.DefineNumber("Empty", 0, 0, 0, 1);
  EXPECT_EQ(empty.maxValue, 1.0);

  IParam percent;
  percent.DefineNumber("Mix", 50, 0, 100, 0.01, "%");
  EXPECT_EQ(percent.maxValue, 100.0);
  EXPECT_EQ(percent.decimals, 2);
  EXPECT_STREQ(percent.label, "%");
}

// The count is the decimals needed to write the step, so 0.05 needs two and 0.005 three. It stops
// at six, which is where one third and NaN end up, and a step of 0 gives none.
TEST(IParamDefinition, DecimalsFollowTheStep) {
  const struct {
    double step;
    int decimals;
  } cases[] = {
      {0.01, 2}, {0.05, 2}, {0.005, 3}, {0.1, 1}, {1, 0}, {0, 0}, {1.0 / 3.0, 6},
      {std::numeric_limits<double>::quiet_NaN(), 6},
  };
  for (const auto& c : cases) {
    IParam p;
    p.DefineNumber("x", 0, 0, 10, c.step);
    EXPECT_EQ(p.decimals, c.decimals) << "step " << c.step;
  }
}

TEST(IParamDefinition, TextsAreCutTo31Bytes) {
  IParam p;
  const std::string longName(40, 'n');
  p.DefineNumber(longName.c_str(), 0, 0, 1, 1, "", 0, "");
  p.AddValueLabel(0, longName.c_str());
  EXPECT_EQ(std::string(p.name), std::string(31, 'n'));
  EXPECT_EQ(std::string(p.valueLabels[0].text), std::string(31, 'n'));
}

TEST(IParamDefinition, DefinitionReplacesShapeAndFormatter) {
  IParam p;
  p.DefineNumber("Freq", 440, 20, 20000, 1, "Hz", 0, "", IParam::ShapeExp(), 12,
                 [](double v, ParamText& out) { out.chars[0] = v > 1000 ? 'k' : 'h'; });
  EXPECT_EQ(p.unitCode, 12);
  EXPECT_EQ(p.shape->DisplayTypeCode(), DisplayCurve::Exponential);
  EXPECT_EQ(Shown(p, 5000), "k");
  // The shorter call resets what it doesn't name: the curve goes back to linear and the formatter
  // is gone, so 5000 prints as a number and not as "k".
  p.DefineNumber("Freq", 440, 20, 20000, 1);
  EXPECT_EQ(p.shape->DisplayTypeCode(), DisplayCurve::Linear);
  EXPECT_EQ(Shown(p, 5000), "5000");
}

// Rounding comes before clamping. 7.0 lies on the 0.5 grid and is then clamped to 1.1; clamping
// first would give 1.1 and round it down to 1.0. 0.74 is 1.48 steps, so it goes to one step, 0.5.
// NaN passes through here, and it is Store that turns it away.
TEST(IParamValues, ConformRoundsHalvesAwayFromZeroThenClamps) {
  IParam p;
  p.DefineNumber("x", 0, -1.0, 1.1, 0.5, "", Quantized);
  EXPECT_EQ(p.Conform(0.25), 0.5);
  EXPECT_EQ(p.Conform(-0.25), -0.5);
  EXPECT_EQ(p.Conform(0.74), 0.5);
  EXPECT_EQ(p.Conform(7.0), 1.1);  // maxValue is off the grid and still wins
  EXPECT_EQ(p.Conform(-3.0), -1.0);
  EXPECT_TRUE(std::isnan(p.Conform(std::nan(""))));
}

TEST(IParamValues, NormalizedPositionsStayInTheUnitRange) {
  IParam p;
  p.DefineNumber("x", 0, 10, 20, 0.1);
  EXPECT_EQ(p.Normalize(15), 0.5);
  EXPECT_EQ(p.Normalize(-100), 0.0);
  EXPECT_EQ(p.Normalize(100), 1.0);
  EXPECT_EQ(p.Denormalize(1.5), 20.0);
  EXPECT_EQ(p.Denormalize(-0.5), 10.0);
  EXPECT_EQ(p.Denormalize(0.25), 12.5);
  EXPECT_EQ(p.DefaultValueAs(false), 0.0);
  EXPECT_EQ(p.DefaultValueAs(true), 0.0);  // the default 0 lies below the range
}

TEST(IParamValues, StoreConformsAndKeepsThePreviousValueForNonFinite) {
  IParam p;
  p.DefineNumber("x", 0.5, 0, 1, 0.01);
  p.Store(3.0);
  EXPECT_EQ(p.value.load(), 1.0);
  p.Store(0.25);
  // The infinities are refused like NaN and not clamped to an end of the range, as the finite 3.0
  // is.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    p.Store(bad);
    EXPECT_EQ(p.value.load(), 0.25);
  }
}

// Each of these misses its value by an ulp or so on the way through its own
// normalized position.
TEST(IParamValues, StoreNormalizedLeavesAValueAtItsOwnPositionAsItIs) {
  IParam root;
  root.DefineNumber("Root", 110, 20, 2000, 0.1, "Hz", 0, "", IParam::ShapeExp());
  IParam angle;
  angle.DefineNumber("Angle", 20, -90, 90, 1);
  for (IParam* p : {&root, &angle}) {
    const double stored = p->value.load();
    // Checks the premise: if the round trip gave the exact value back, the checks below would pass
    // even for a plain denormalize and store.
    ASSERT_NE(p->Denormalize(p->Normalize(stored)), stored) << p->name;
    p->StoreNormalized(p->Normalize(stored));
    EXPECT_EQ(p->value.load(), stored) << p->name;
    p->StoreNormalized(static_cast<float>(p->Normalize(stored)));
    EXPECT_EQ(p->value.load(), stored) << p->name;
    // A real move must still get through, so the value can't simply be held. The comparison allows
    // a few ulps because the exponential curve may not land exactly on the maximum.
    p->StoreNormalized(1.0);
    const double moved = p->value.load();
    EXPECT_DOUBLE_EQ(moved, p->maxValue) << p->name;
    p->StoreNormalized(std::nan(""));
    EXPECT_EQ(p->value.load(), moved) << p->name;
  }
}

// The range 10 to 10000 is three decades, so a third of the way is one decade up, at 100, and 1000
// lies two decades up, at 2/3.
TEST(IParamShapes, ExponentialShapeMapsRatiosEvenly) {
  IParam p;
  p.DefineNumber("Cutoff", 1000, 10, 10000, 0.01, "Hz", 0, "", IParam::ShapeExp(), 12);
  EXPECT_NEAR(p.Denormalize(0.0), 10.0, 1e-9);
  EXPECT_NEAR(p.Denormalize(1.0 / 3.0), 100.0, 1e-9);
  EXPECT_NEAR(p.Denormalize(1.0), 10000.0, 1e-9);
  EXPECT_NEAR(p.Normalize(1000.0), 2.0 / 3.0, 1e-12);
}

// A logarithm needs a minimum above zero, so the curve starts at 1e-8 when the range starts at 0.
// Position 0 therefore gives 1e-8, and both 1e-8 and 0 come back as position 0.
TEST(IParamShapes, ExponentialShapeFromZeroStartsJustAboveIt) {
  IParam p;
  p.DefineNumber("x", 0, 0, 1000, 1e-9, "", 0, "", IParam::ShapeExp());
  EXPECT_NEAR(p.shape->Denormalize(0.0, p), 1e-8, 1e-20);
  EXPECT_EQ(p.Normalize(1e-8), 0.0);
  EXPECT_EQ(p.Normalize(0.0), 0.0);  // log(0) is minus infinity, clamped
  EXPECT_NEAR(p.Normalize(1000.0), 1.0, 1e-12);
}

TEST(IParamShapes, DuplicateKeepsPreparedState) {
  IParam p;
  p.DefineNumber("x", 1, 1, 100, 1, "", 0, "", IParam::ShapeExp());
  // The copy gets no definition of its own, so it has to carry what the shape worked out from the
  // range 1 to 100. Halfway is 1 times the square root of 100, which is 10.
  const auto copy = p.shape->Duplicate();
  EXPECT_EQ(copy->Denormalize(0.5, p), p.shape->Denormalize(0.5, p));
  EXPECT_NEAR(copy->Denormalize(0.5, p), 10.0, 1e-9);
}

struct FormatCase {
  const char* what;
  double step;
  int options;
  double value;
  const char* text;
};

class IParamFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(IParamFormat, PlainValues) {
  const FormatCase& c = GetParam();
  IParam p;
  p.DefineNumber("x", 0, -1e12, 1e12, c.step, "", c.options);
  EXPECT_EQ(Shown(p, c.value), c.text);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, IParamFormat,
    testing::Values(FormatCase{"half up", 1, 0, 2.5, "3"}, FormatCase{"half down", 1, 0, -2.5, "-3"},
                    FormatCase{"negative zero whole", 1, 0, -0.4, "0"},
                    FormatCase{"inverted", 0.01, InvertedDisplay, 0.25, "-0.25"},
                    FormatCase{"inverted zero", 0.01, InvertedDisplay, 0.0, "0.00"},
                    FormatCase{"negative zero", 0.01, 0, -0.0, "0.00"},
                    FormatCase{"sign positive", 0.1, ShowSign, 5, "+5.0"},
                    FormatCase{"sign negative", 0.1, ShowSign, -5, "-5.0"},
                    FormatCase{"sign zero", 0.1, ShowSign, 0, "0.0"},
                    FormatCase{"sign nan", 0.1, ShowSign, kNaN, "+nan"},
                    FormatCase{"nan whole", 1, 0, kNaN, "nan"}, FormatCase{"inf whole", 1, 0, kInf, "inf"},
                    FormatCase{"minus inf whole", 1, 0, -kInf, "-inf"},
                    FormatCase{"beyond int", 1, 0, 3e9 + 0.5, "3000000001"},
                    FormatCase{"below int", 1, 0, -5e10, "-50000000000"},
                    FormatCase{"six decimals", 1e-6, 0, 0.1234564, "0.123456"}),
    [](const testing::TestParamInfo<FormatCase>& info) {
      // GoogleTest refuses spaces in a test name, so "half up" becomes half_up. Two cases that
      // gave the same name would be refused as well.
      std::string name = info.param.what;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(IParamDisplay, LabelsMatchExactValuesOnly) {
  IParam p;
  p.DefineNumber("x", 0, 0, 10, 0.0000001);
  p.AddValueLabel(1, "one");
  p.AddValueLabel(1, "second one");
  p.AddValueLabel(2, "");
  EXPECT_EQ(Shown(p, 1.0), "one");
  EXPECT_EQ(Shown(p, 1.0000001), "1.000000");  // six decimals at most
  EXPECT_EQ(Shown(p, 2.0), "2.000000");  // an empty label falls through to the number
}

TEST(IParamDisplay, NormalizedValuesAreDenormalizedFirst) {
  IParam p;
  p.DefineNumber("x", 0, 0, 200, 0.5, "ms");
  EXPECT_EQ(Shown(p, 0.25, true), "50.0");
}

TEST(IParamDisplay, LabelForDisplayIsEmptyWhenAValueLabelNamesTheValue) {
  IParam p;
  p.DefineNumber("x", 0, 0, 2, 0.1, "dB");
  p.AddValueLabel(1, "on");
  p.AddValueLabel(2, "");
  // Writing value directly skips Store, so 1.9 arrives unrounded. It is answered by the label at 1
  // and not by the empty one at 2, so this lookup drops the fraction, while FormatValue compares
  // exact values.
  p.value.store(1.9);
  EXPECT_STREQ(p.LabelForDisplay(), "");
  p.value.store(2.0);
  EXPECT_STREQ(p.LabelForDisplay(), "dB");
  p.value.store(0.5);
  EXPECT_STREQ(p.LabelForDisplay(), "dB");

  IParam plain;
  plain.DefineNumber("y", 0, 0, 2, 0.1, "Hz");
  EXPECT_STREQ(plain.LabelForDisplay(), "Hz");
}

}  // namespace
}  // namespace plugkit
