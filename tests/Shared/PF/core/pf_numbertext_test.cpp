#include "pf_numbertext.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

TEST(PF_NumberText, FormatsWithAPointWhateverTheProcessLocale)
{
    char text[64];
    EXPECT_EQ(PF_NumberText::Format(text, sizeof text, "%f|%g|%.2f", 0.5, 1.25, -3.0), 19);
    EXPECT_STREQ(text, "0.500000|1.25|-3.00");
}

TEST(PF_NumberText, FormatReportsTheFullLengthWhenCut)
{
    char text[4];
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
    EXPECT_EQ(end, text);
    EXPECT_EQ(PF_NumberText::ParseInt(text, &end), 0);
    EXPECT_EQ(end, text);
    EXPECT_EQ(PF_NumberText::ParseInt(nullptr, &end), 0);
    EXPECT_EQ(end, nullptr);
}

TEST(PF_NumberText, IntegersSaturateInsteadOfWrapping)
{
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
    EXPECT_EQ(PF_NumberText::SaturatedInt(NAN), 0);
    EXPECT_EQ(PF_NumberText::SaturatedInt(-2.9), -2);
    EXPECT_EQ(PF_NumberText::SaturatedInt(2147483646.5), 2147483646);
}
