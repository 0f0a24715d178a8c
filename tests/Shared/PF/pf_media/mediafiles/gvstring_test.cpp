/*
 * Checks GVString through its public calls: splitting and cutting, searching and comparing without
 * case, strict number reading, and conversion to wide text. The tests share no state, so they can
 * run in any order. Expected values are spelled out by hand, which makes the edge cases here
 * (empty, null, too long, overflowing) the rules that callers can rely on.
 */
#include "gvstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(GVString, SplitsAroundFirstAndLastCharacter)
{
    const GVString text("a/b/c");
    EXPECT_STREQ(text.AfterFirst('/').c_str(), "b/c");
    EXPECT_STREQ(text.AfterLast('/').c_str(), "c");
    EXPECT_STREQ(text.BeforeFirst('/').c_str(), "a");
    EXPECT_STREQ(text.BeforeLast('/').c_str(), "a/b");
    // Without the character: nothing after it, everything before it.
    const GVString plain("abc");
    EXPECT_STREQ(plain.AfterFirst('/').c_str(), "");
    EXPECT_STREQ(plain.AfterLast('/').c_str(), "");
    EXPECT_STREQ(plain.BeforeFirst('/').c_str(), "abc");
    EXPECT_STREQ(plain.BeforeLast('/').c_str(), "abc");
    EXPECT_STREQ(plain.Left(2).c_str(), "ab");
    EXPECT_STREQ(plain.Right(2).c_str(), "bc");
    // A count past the end is cut down to the length: nine of three characters gives all three.
    EXPECT_STREQ(plain.Left(9).c_str(), "abc");
    EXPECT_STREQ(plain.Right(9).c_str(), "abc");
}

TEST(GVString, SearchesAndComparesWithoutCase)
{
    EXPECT_EQ(GVString("ab/").FindNoCase("/"), 2);
    EXPECT_EQ(GVString("Video").FindNoCase("Video"), 0);
    // "MediaPreset/" is 12 characters long, so the match starts at index 12.
    EXPECT_EQ(GVString("MediaPreset/VIDEO").FindNoCase("video"), 12);
    // An empty search text counts as not found, unlike std::string::find, which would give 0.
    EXPECT_EQ(GVString("abc").FindNoCase(""), -1);
    EXPECT_EQ(GVString("abc").FindNoCase("abcd"), -1);
    EXPECT_EQ(GVString("abc").FindNoCase("x"), -1);

    EXPECT_EQ(GVString("Name").CmpNoCase("nAME"), 0);
    EXPECT_EQ(GVString("Name").CmpNoCase(nullptr), -1);
    EXPECT_EQ(GVString("Name").CmpNoCase(""), -1);
    EXPECT_EQ(GVString("Name").CmpNoCase("Names"), -1);
    // A longer text against its own beginning need only differ; no sign is fixed here.
    EXPECT_NE(GVString("Names").CmpNoCase("Name"), 0);
    EXPECT_LT(GVString("abc").CmpNoCase("abd"), 0);
    EXPECT_GT(GVString("abd").CmpNoCase("ABC"), 0);

    EXPECT_TRUE(GVString("ab") < GVString("abc"));
    EXPECT_FALSE(GVString("abc") < GVString("ab"));
    EXPECT_TRUE(GVString("abc") == "abc");
    EXPECT_TRUE(GVString("abc") != "ABC");
}

TEST(GVString, ReadsWholeTextsAsNumbers)
{
    struct Case {
        const char* text;
        bool reads;
        unsigned long value;
    };
    // Ten times ULONG_MAX overflows whatever the width of unsigned long. The string must outlive
    // the table, which keeps its c_str().
    const std::string tooLarge = std::to_string(ULONG_MAX) + "0";
    const Case cases[] = {
        {"5000000", true, 5000000}, {"  42", true, 42},    {"+7", true, 7},     {"", false, 0},
        {"12abc", false, 0},        {"abc", false, 0},     {"5000 ", false, 0}, {tooLarge.c_str(), false, 0},
        {"-1", false, 0},           {"-0", true, 0},       {"-18446744073709551615", false, 0},
    };
    for (const Case& c : cases) {
        // 99 is a marker: a failed read must leave the caller's value alone, so failing rows end
        // with 99, not 0.
        unsigned long value = 99;
        EXPECT_EQ(GVString(c.text).ToULong(&value), c.reads) << c.text;
        EXPECT_EQ(value, c.reads ? c.value : 99ul) << c.text;
    }
    double rate = 0.0;
    EXPECT_TRUE(GVString("29.97").ToDouble(&rate));
    EXPECT_DOUBLE_EQ(rate, 29.97);
    EXPECT_FALSE(GVString("30fps").ToDouble(&rate));
    EXPECT_FALSE(GVString("29,97").ToDouble(&rate));
    EXPECT_FALSE(GVString("1e999").ToDouble(&rate));
}

TEST(GVString, WideTextIsUtf16AndSurvivesInvalidBytes)
{
    EXPECT_EQ(std::wstring(GVString("a\xC3\xA9\xF0\x9F\x8E\xAC").WideText()), std::wstring(L"a\u00E9\xD83C\xDFAC"));
    // Broken sequences become replacement characters, one per byte, never a crash.
    EXPECT_EQ(std::wstring(GVString("x\xC3").WideText()), std::wstring(L"x\uFFFD"));
    EXPECT_EQ(std::wstring(GVString("\xE0\x80\x80y").WideText()), std::wstring(L"\uFFFD\uFFFD\uFFFDy"));
    // Converting before and after the append shows that the wide text follows the change.
    GVString changing("a");
    EXPECT_EQ(std::wstring(changing.WideText()), L"a");
    changing += GVString("b");
    EXPECT_EQ(std::wstring(changing.WideText()), L"ab");
}
