// nlohmann-json 3.11: round trips, and the errors it reports by type.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;

// Pins the JSON library behaviour by example: values survive a parse, a dump and a second parse,
// and a failed lookup, conversion or parse is told apart by its exception type.
TEST(NlohmannJson, ParseDumpRoundTripKeepsValues)
{
    const std::string text = R"({"name":"Grain \u00e9","slots":[1,2.5,null],"on":true})";
    const json j = json::parse(text);
    EXPECT_EQ(j.at("name").get<std::string>(), "Grain \xC3\xA9");
    EXPECT_DOUBLE_EQ(j.at("slots").at(1).get<double>(), 2.5);
    EXPECT_TRUE(j.at("slots").at(2).is_null());
    EXPECT_EQ(json::parse(j.dump()), j);
    EXPECT_EQ(j.dump(), R"({"name":"Grain é","on":true,"slots":[1,2.5,null]})") << "keys sorted, UTF-8 kept";
}

TEST(NlohmannJson, ErrorsAreTypedExceptions)
{
    const json j = json::parse(R"({"name":"x"})");
    try {
        (void)j.at("name").get<int>();
        FAIL() << "no type_error";
    } catch (const json::type_error& e) {
        EXPECT_EQ(e.id, 302);
    }
    EXPECT_THROW((void)j.at("missing"), json::out_of_range);
    // Trailing commas (as moduleinfotool writes them) are a parse error.
    json parsed;
    EXPECT_THROW(parsed = json::parse("[1,]"), json::parse_error);
    // With exceptions turned off by the third argument, a failed parse returns a discarded value
    // that the caller has to test for.
    EXPECT_TRUE(json::parse("{", nullptr, false).is_discarded());
}
