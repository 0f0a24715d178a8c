/*
 * Checks the conversions between numbers and text that keep to the point as decimal sign, and the
 * clamping of values too large for their type. The Parse functions return a plain value and report
 * through an end pointer where reading stopped, while the ReadTyped functions return an optional,
 * or a bool for pairs, that tells a typed zero from no number. The tables list the texts with the
 * results that scanf's %f and %d would suggest, apart from NaN, which is refused, and overflow,
 * which is clamped.
 */
#include "pf_numbertext.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

TEST(PF_NumberText, FormatsWithAPointWhateverTheProcessLocale)
{
    char text[64];
    // The result counts characters without the terminator: 8 for 0.500000, 4 for 1.25, 5 for -3.00
    // and two bars make 19.
    EXPECT_EQ(PF_NumberText::Format(text, sizeof text, "%f|%g|%.2f", 0.5, 1.25, -3.0), 19);
    EXPECT_STREQ(text, "0.500000|1.25|-3.00");
}

TEST(PF_NumberText, FormatReportsTheFullLengthWhenCut)
{
    char text[4];
    // As with snprintf, the return value is the length needed, 6, although the four bytes hold
    // only three digits and the terminator. A result not below the buffer size means the text was
    // cut.
    EXPECT_EQ(PF_NumberText::Format(text, sizeof text, "%d", 123456), 6);
    EXPECT_STREQ(text, "123");
}

TEST(PF_NumberText, ParsesPointDecimalsAndStopsAtAComma)
{
    const char* end = nullptr;
    EXPECT_DOUBLE_EQ(PF_NumberText::ParseDouble("  2.75e1x", &end), 27.5);
    EXPECT_STREQ(end, "x");
    EXPECT_FLOAT_EQ(PF_NumberText::ParseFloat("1,5", &end), 1.0f);
    EXPECT_STREQ(end, ",5");
}

TEST(PF_NumberText, ReportsWhenNoNumberWasRead)
{
    const char* text = "abc";
    const char* end = nullptr;
    EXPECT_EQ(PF_NumberText::ParseDouble(text, &end), 0.0);
    // An end pointer equal to the start is what tells "nothing read" from a real 0.
    EXPECT_EQ(end, text);
    EXPECT_EQ(PF_NumberText::ParseInt(text, &end), 0);
    EXPECT_EQ(end, text);
    EXPECT_EQ(PF_NumberText::ParseInt(nullptr, &end), 0);
    // The pointer still held the earlier text, so a null input has to write null to it.
    EXPECT_EQ(end, nullptr);
}

TEST(PF_NumberText, IntegersSaturateInsteadOfWrapping)
{
    // The values sit on both sides of the int limits. 4294967296 is 2^32, which wrapping would
    // turn into 0.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {" -17 apples", -17},
        {"+8", 8},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483649", INT_MIN},
        {"4294967296", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PF_NumberText::ParseInt(c.text, nullptr), c.expected);
    }
    EXPECT_EQ(PF_NumberText::ParseLongLong("-99999999999999999999999", nullptr), LLONG_MIN);
}

TEST(PF_NumberText, FloatsToIntSaturate)
{
    EXPECT_EQ(PF_NumberText::SaturatedInt(1e10), INT_MAX);
    EXPECT_EQ(PF_NumberText::SaturatedInt(-1e10), INT_MIN);
    EXPECT_EQ(PF_NumberText::SaturatedInt(INFINITY), INT_MAX);
    EXPECT_EQ(PF_NumberText::SaturatedInt(-INFINITY), INT_MIN);
    // NaN has no nearest limit and gives 0. Converting it, or an out-of-range double, with a plain
    // cast is undefined in C++.
    EXPECT_EQ(PF_NumberText::SaturatedInt(NAN), 0);
    // The fraction is dropped towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(PF_NumberText::SaturatedInt(-2.9), -2);
    EXPECT_EQ(PF_NumberText::SaturatedInt(2147483646.5), 2147483646);
}

TEST(PF_NumberText, TypedNumbersReadAsPercentFReadsThemAndNaNNeverReads)
{
    constexpr double kInf = INFINITY;
    const struct Case {
        const char* text;
        // Empty braces mean that no number was read. Overflow still counts as read and gives an
        // infinity, and underflow gives 0.
        std::optional<double> decimal;
        // "0x10" reads as 0 in decimal, stopping at the x, but as 16 here. "-0X1p4" is minus 1
        // times 2^4, so -16.
        std::optional<double> alsoHexadecimal;
    } cases[] = {
        {" 7 ", 7, 7},         {"\t-2.5x", -2.5, -2.5}, {"+3", 3, 3},           {"+", {}, {}},
        {"-", {}, {}},         {"+-", {}, {}},          {"+-5", {}, {}},        {"", {}, {}},
        {"abc", {}, {}},       {"12abc", 12, 12},       {"1,5", 1, 1},          {"1e400", kInf, kInf},
        {"-1e400", -kInf, -kInf}, {"1e-400", 0, 0},     {"inf", kInf, kInf},    {"-Infinity", -kInf, -kInf},
        {"nan", {}, {}},       {"-nan(1)", {}, {}},     {"0x10", 0, 16},        {"-0X1p4", 0, -16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PF_NumberText::ReadTypedDouble(c.text), c.decimal);
        EXPECT_EQ(PF_NumberText::ReadTypedDouble(c.text, PF_NumberText::Digits::kAlsoHexadecimal), c.alsoHexadecimal);
        const std::optional<float> asFloat = PF_NumberText::ReadTypedFloat(c.text);
        // Fatal on a mismatch, because the comparison below dereferences the expected optional.
        ASSERT_EQ(asFloat.has_value(), c.decimal.has_value());
        if (asFloat) {
            EXPECT_FLOAT_EQ(*asFloat, static_cast<float>(*c.decimal));
        }
    }
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the limit applied is that
    // of the float.
    EXPECT_EQ(PF_NumberText::ReadTypedFloat("1e39"), INFINITY);
    EXPECT_EQ(PF_NumberText::ReadTypedFloat("1e-50"), 0.0f);
    // -0.0 equals 0.0 in a comparison, so only signbit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(*PF_NumberText::ReadTypedDouble(" -0x10")));
    EXPECT_EQ(PF_NumberText::ReadTypedDouble(nullptr), std::nullopt);
}

TEST(PF_NumberText, TypedWholeNumbersReadAsPercentDReadsThemAndSaturate)
{
    const struct Case {
        const char* text;
        // %d knows no exponent, so "1e400" stops at the e and gives 1.
        std::optional<int> read;
    } cases[] = {
        {" 7 ", 7}, {"+3", 3},   {"+", {}},    {"-", {}},     {"+-", {}},       {"+-5", {}},
        {"", {}},   {"abc", {}}, {"12abc", 12}, {"1,5", 1},    {"1e400", 1},     {"0x10", 0},
        {"inf", {}}, {"nan", {}}, {"99999999999999999999", INT_MAX},             {"-2147483649", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PF_NumberText::ReadTypedInt(c.text), c.read);
    }
    EXPECT_EQ(PF_NumberText::ReadTypedInt(nullptr), std::nullopt);
}

TEST(PF_NumberText, TypedPairsReadAsPercentDPercentDReadsThem)
{
    // A sign can start the second number without a space, but a comma cannot separate the two. In
    // the last row both numbers would wrap to 100 in 32 bits, so clamping is visible.
    const struct Case {
        const char* text;
        bool read;
        int first, second;
    } cases[] = {
        {"300 200", true, 300, 200},   {" +300  -200 x", true, 300, -200}, {"300-200", true, 300, -200},
        {"300", false, 0, 0},          {"300,200", false, 0, 0},          {"+-300 200", false, 0, 0},
        {"", false, 0, 0},             {"4294967396 -4294967196", true, INT_MAX, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int first = 0, second = 0;
        EXPECT_EQ(PF_NumberText::ReadTypedIntPair(c.text, &first, &second), c.read);
        // A failed read leaves both outputs at 0, even for "300", where the first number alone
        // could be read.
        EXPECT_EQ(std::pair(first, second), std::pair(c.first, c.second));
    }
    int first = 0, second = 0;
    EXPECT_FALSE(PF_NumberText::ReadTypedIntPair(nullptr, &first, &second));
}
