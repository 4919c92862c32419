// The plug-in side of the VST3 SDK links and behaves as our parameters rely on.
#include <gtest/gtest.h>

#include <string>

#include "pluginterfaces/base/funknown.h"
#include "public.sdk/source/vst/vstparameters.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

// Checks three SDK pieces without a host: a list parameter that maps a value from 0 to 1 to a text
// entry and back, a container that finds parameters by id and whose parameters clamp what they are
// given, and a class id that converts to text and back.
TEST(Vst3Sdk, StringListParameterMapsNormalizedValuesToEntries)
{
    StringListParameter mode(STR16("Mode"), 7);
    mode.appendString(STR16("Off"));
    mode.appendString(STR16("Chord"));
    mode.appendString(STR16("Cloud"));
    // stepCount counts the intervals between entries, so three entries give 2.
    EXPECT_EQ(mode.getInfo().stepCount, 2);
    EXPECT_EQ(mode.getInfo().id, 7u);

    // The SDK floors norm * (steps + 1): 0.5 is the middle entry, 0.67 the last.
    const struct { ParamValue normalized; ParamValue plain; std::u16string text; } cases[] = {
        {0.0, 0, u"Off"}, {0.33, 0, u"Off"}, {0.5, 1, u"Chord"},
        {0.67, 2, u"Cloud"}, {1.0, 2, u"Cloud"},
    };
    // 0.33 * 3 = 0.99 floors to entry 0 and 0.67 * 3 = 2.01 to entry 2; 1.0 would give 3 and is
    // capped at 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normalized);
        EXPECT_EQ(mode.toPlain(c.normalized), c.plain);
        String128 text{};
        mode.toString(c.normalized, text);
        EXPECT_EQ(std::u16string(text), c.text);
    }
    // The way back divides by stepCount: 1 / 2 = 0.5.
    EXPECT_DOUBLE_EQ(mode.toNormalized(1), 0.5);

    ParamValue parsed = -1;
    ASSERT_TRUE(mode.fromString(STR16("Cloud"), parsed));
    EXPECT_DOUBLE_EQ(parsed, 1.0);
    EXPECT_FALSE(mode.fromString(STR16("Grain"), parsed));
}

TEST(Vst3Sdk, ParameterContainerClampsNormalizedValues)
{
    ParameterContainer params;
    params.addParameter(STR16("Gain"), STR16("dB"), 0, 0.25, ParameterInfo::kCanAutomate, 3);
    Parameter* gain = params.getParameter(3);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(params.getParameter(4), nullptr);
    EXPECT_DOUBLE_EQ(gain->getNormalized(), 0.25);
    // Clamping comes before the comparison: 1.5 becomes 1.0, which differs from 0.25.
    EXPECT_TRUE(gain->setNormalized(1.5));
    EXPECT_DOUBLE_EQ(gain->getNormalized(), 1.0);
    EXPECT_FALSE(gain->setNormalized(1.0)) << "an unchanged value reports no change";
    EXPECT_TRUE(gain->setNormalized(-2.0));
    EXPECT_DOUBLE_EQ(gain->getNormalized(), 0.0);
}

TEST(Vst3Sdk, FuidTextIsTheFourWordsInHexOnLinux)
{
    // moduleinfo.json and the factory name classes by this text.
    const FUID uid(0x4F727269, 0x6E76616C, 0x65536D6B, 0x00000001);
    // 32 hex digits and the terminator.
    char8 text[33] = {};
    uid.toString(text);
    EXPECT_STREQ(text, "4F7272696E76616C65536D6B00000001");

    FUID back;
    ASSERT_TRUE(back.fromString(text));
    EXPECT_EQ(back, uid);
    EXPECT_FALSE(back.fromString("4F72"));
}
