/*
 * Checks which texts core::parseNumber and core::parseInteger accept and what values they give.
 * Both report refused text through an empty result, so the tables pair each text with a flag and a
 * value. Accepted numbers are compared without tolerance, which makes correct rounding part of the
 * contract.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

namespace {

// value is read only when isNumber is true; the refused rows carry a 0 that nothing compares.
struct NumberCase {
    const char* text;
    bool isNumber;
    double value;
};

TEST(ParseNumber, AcceptsOnlyPlainDecimalNotation)
{
    // Comma and point both serve as the decimal separator, at most one per number, with digits
    // needed on one side only. Overflow is refused, while underflow is accepted as zero.
    const NumberCase cases[] = {
        {"0", true, 0.0},
        {"-3", true, -3.0},
        {"+2.5", true, 2.5},
        {"2,5", true, 2.5},
        {"1234,5", true, 1234.5},
        {",5", true, 0.5},
        {"5.", true, 5.0},
        {"1e3", true, 1000.0},
        {"1,5E-2", true, 0.015},
        {"0.1", true, 0.1},
        {"1e-400", true, 0.0},
        {"", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"1 234,5", false, 0},
        {" 1", false, 0},
        {"1.2.3", false, 0},
        {"1,2,3", false, 0},
        {"1e", false, 0},
        {"e5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1e400", false, 0},
        {"Temp,A", false, 0},
        {"2010", true, 2010.0},
    };
    for (const auto& c : cases) {
        const auto v = core::parseNumber(c.text);
        EXPECT_EQ(v.has_value(), c.isNumber) << c.text;
        // The result may be dereferenced only when it holds a value; a wrong has_value is already
        // recorded above.
        if (v && c.isNumber)
            EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(ParseNumber, RoundsCorrectlyToTheLastDigit)
{
    EXPECT_EQ(*core::parseNumber("0,1"), 0.1);
    EXPECT_EQ(*core::parseNumber("0.7114019619560757"), 0.7114019619560757);
    EXPECT_EQ(*core::parseNumber("-0.0621610960530794"), -0.0621610960530794);
}

TEST(ParseNumber, ValuesAtTheEdgesOfTheRange)
{
    // 0,00001e312 is 1e-5 times 1e312, so it fits. 12345e-330 is about 1.2e-326, under half the
    // smallest subnormal, and rounds to zero.
    const NumberCase cases[] = {
        {"4.9406564584124654e-324", true, 4.9406564584124654e-324},  // smallest subnormal
        {"2.2250738585072014e-308", true, 2.2250738585072014e-308},
        {"1,7976931348623157e308", true, 1.7976931348623157e308},
        {"1,8e308", false, 0},             // beyond the largest double
        {"0,00001e312", true, 1e307},      // the exponent alone does not decide
        {"12345e-330", true, 0.0},         // underflows to zero
        {"0,0001e-320", true, 0.0},
        {"-1e-400", true, -0.0},
        {"100000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000,5", true, 1e100},  // longer than any cell buffer
    };
    for (const auto& c : cases) {
        const auto v = core::parseNumber(c.text);
        EXPECT_EQ(v.has_value(), c.isNumber) << c.text;
        if (v && c.isNumber)
            EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(ParseInteger, WholeNumbersOnly)
{
    EXPECT_EQ(core::parseInteger("42"), 42);
    EXPECT_EQ(core::parseInteger("-1"), -1);
    // Surrounding spaces are allowed here, whereas parseNumber refuses " 1".
    EXPECT_EQ(core::parseInteger(" 7 "), 7);
    EXPECT_EQ(core::parseInteger("300"), 300);
    EXPECT_FALSE(core::parseInteger("1.5"));
    EXPECT_FALSE(core::parseInteger(""));
    EXPECT_FALSE(core::parseInteger("abc"));
    // Above 2147483647, the largest 32-bit int, the text is refused rather than wrapped or cut.
    EXPECT_FALSE(core::parseInteger("99999999999"));
    EXPECT_FALSE(core::parseInteger("++1"));
    EXPECT_FALSE(core::parseInteger("+-1"));
}

}  // namespace
