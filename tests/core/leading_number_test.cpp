/*
 * Runs LeadingNumber over the shared table of texts and then over views that end inside a longer
 * string, comparing the numbers exactly.
 */
#include "core/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "tests/support/leading_number_cases.h"

namespace {

using testsupport::LeadingNumberCase;

class LeadingNumber : public testing::TestWithParam<LeadingNumberCase> {};

TEST_P(LeadingNumber, ReadsDecimalFormsOnly) {
  const LeadingNumberCase& c = GetParam();
  const double number = plugkit::LeadingNumber(c.text);
  EXPECT_EQ(number, c.number) << '"' << c.text << '"';
  EXPECT_FALSE(std::isnan(number));
}

INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumber, testing::ValuesIn(testsupport::kLeadingNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeadingNumberText, StopsAtTheEndOfAView) {
  EXPECT_EQ(plugkit::LeadingNumber(std::string_view("12345", 2)), 12.0);
  // The view is cut to "1e", and an exponent without digits is left out, so 1 remains; reading on
  // to the 5 would give 100000.
  EXPECT_EQ(plugkit::LeadingNumber(std::string_view("1e5", 2)), 1.0);
}

}  // namespace
