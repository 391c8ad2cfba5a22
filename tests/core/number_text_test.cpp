/*
 * Checks which texts parse as numbers and how numbers are written back as text.
 */
#include "core/common/number_text.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(ParseNumber, AcceptsDecimalTextsOnly) {
    // Surrounding spaces, a bare leading or trailing point and an exponent are all accepted.
    const std::vector<std::pair<const char*, double>> good = {
        {"7", 7},    {"-3", -3},      {"+2.5", 2.5}, {" 0.085 ", 0.085},
        {".5", 0.5}, {"1e-3", 0.001}, {"37.", 37}};
    for (const auto& [text, value] : good) {
        ASSERT_TRUE(ParseNumber(text).has_value()) << text;
        EXPECT_EQ(*ParseNumber(text), value) << text;
    }
    // Hex, inf, nan, a decimal comma, an overflowing exponent and a sign apart from its digits are
    // refused, as are empty and blank texts.
    for (const char* bad :
         {"", "  ", "abc", "7abc", "0x10", "inf", "nan", "--1", "1,5", "1e999", "- 1"})
        EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
}

TEST(NumberText, ShortestAndGeneralForms) {
    EXPECT_EQ(ShortestNumberText(0.085), "0.085");
    EXPECT_EQ(ShortestNumberText(7), "7");
    EXPECT_EQ(ShortestNumberText(-3), "-3");
    EXPECT_EQ(ShortestNumberText(7.5), "7.5");
    EXPECT_EQ(ShortestNumberText(0), "0");
    EXPECT_EQ(GeneralNumberText(37.0), "37");
    // The sum is not exactly 0.3 in binary, so the general form rounds it away.
    EXPECT_EQ(GeneralNumberText(0.1 + 0.2), "0.3");
    EXPECT_EQ(GeneralNumberText(-12.5), "-12.5");
    EXPECT_EQ(CLocaleFormatter{}.Fixed(0.46, 1), "0.5");
    EXPECT_EQ(CLocaleFormatter{}.Fixed(-2.5, 2), "-2.50");
}

}  // namespace
}  // namespace vantrel
