/*
 * Checks the text helpers by running them on in-memory streams, either comparing the bytes written
 * or reading tokens back in sequence. The reading tests share one stream position across their
 * calls, so the order of the reads is part of each test.
 */
#include "channeltextio.h"

#include "pf_memstream.h"
#include "pf_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string Written(void (*write)(PF_IoStream*, float), float v)
{
    PF_MemStream stream;
    stream.OpenWrite(64);
    write(&stream, v);
    return std::string(stream.Data(), stream.FileSize());
}

TEST(ChannelTextIo, FloatsAreWrittenShortAndInTheCLocale)
{
    struct Case {
        float value;
        const char* text;
    };
    // Infinity of either sign becomes positive 1000000, NaN and negative zero become 0, and large
    // values are written without an exponent.
    const Case cases[] = {{0.1f, "0.1"}, {1.0f, "1"}, {-2.5f, "-2.5"}, {2.0000004f, "2"}, {0.25f, "0.25"},
                          {NAN, "0"},    {INFINITY, "1000000"}, {-INFINITY, "1000000"}, {-0.0f, "0"},
                          {3e9f, "3000000000"}};
    for (const Case& c : cases)
        EXPECT_EQ(Written(ChannelTextIo::WriteFloat, c.value), c.text) << c.value;
}

TEST(ChannelTextIo, TokensAreReadAcrossWhiteSpace)
{
    const std::string text = "  -12\t3.5e1\n[ true 0 99999999999 word";
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    int i = 0;
    float f = 0;
    bool b = false;
    PF_String word;
    ASSERT_TRUE(ChannelTextIo::ReadInt(&stream, &i));
    EXPECT_EQ(i, -12);
    ASSERT_TRUE(ChannelTextIo::ReadFloat(&stream, &f));
    EXPECT_EQ(f, 35.0f);
    ASSERT_TRUE(ChannelTextIo::ReadWord(&stream, &word));
    EXPECT_EQ(word, "[");
    ASSERT_TRUE(ChannelTextIo::ReadBool(&stream, &b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(ChannelTextIo::ReadBool(&stream, &b));
    EXPECT_FALSE(b);
    // 99999999999 does not fit an int; the read still succeeds and gives the largest int.
    ASSERT_TRUE(ChannelTextIo::ReadInt(&stream, &i));
    EXPECT_EQ(i, 2147483647);
    // Neither failed number read may consume "word", because the `ReadWord` after them must still
    // return it whole.
    EXPECT_FALSE(ChannelTextIo::ReadInt(&stream, &i));
    EXPECT_FALSE(ChannelTextIo::ReadFloat(&stream, &f));
    ASSERT_TRUE(ChannelTextIo::ReadWord(&stream, &word));
    EXPECT_EQ(word, "word");
    EXPECT_FALSE(ChannelTextIo::ReadWord(&stream, &word));
}

TEST(ChannelTextIo, ScriptQuotedText)
{
    PF_MemStream stream;
    stream.OpenWrite(64);
    ChannelTextIo::WriteJSQuoteString(&stream, "it's \"a\\b\"");
    // The apostrophe gains one backslash, each inner double quote two, and the single backslash
    // becomes four.
    EXPECT_EQ(std::string(stream.Data(), stream.FileSize()), R"("it\'s \\"a\\\\b\\"")");
}

TEST(ChannelTextIo, ErrorsNameTheLineAndKeepTheFirst)
{
    const std::string text = "a\nb\nc";
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    PF_String word;
    for (int i = 0; i < 3; ++i)
        ChannelTextIo::ReadWord(&stream, &word);
    EXPECT_EQ(ChannelTextIo::CurrentLine(&stream), 3);
    EXPECT_FALSE(ChannelTextIo::UnknownKeyword(&stream, "c"));
    // The second report also returns false but leaves the first message in `fError`.
    EXPECT_FALSE(ChannelTextIo::ReadError(&stream, "Shared/x.cpp", 9));
    EXPECT_EQ(stream.fError, "Unknown keyword: c at line 3");
}

}  // namespace
