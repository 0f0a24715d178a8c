#include "pf_iostream.h"

#include "pf_memstream.h"
#include "pf_point.h"
#include "pf_rgbcolor.h"
#include "pf_vector2.h"

#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// A read-only memory stream over a text that lives as long as the stream.
class TextStream {
public:
    explicit TextStream(std::string text) : fText(std::move(text)) { fStream.OpenRead(fText.data(), static_cast<int>(fText.size())); }
    PF_MemStream* operator->() { return &fStream; }
    PF_MemStream* get() { return &fStream; }

private:
    std::string fText;
    PF_MemStream fStream;
};

std::string Written(PF_MemStream& stream)
{
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

} // namespace

TEST(PF_IoStream, TheBaseReadsAndWritesNothing)
{
    PF_IoStream stream;
    char c = 'x';
    char buffer[8] = "keep";
    PF_String text("keep");
    EXPECT_FALSE(stream.ReadChar(&c));
    EXPECT_EQ(stream.ReadBytes(buffer, 4), 0);
    EXPECT_FALSE(stream.ReadQuoteString(sizeof buffer, buffer));
    EXPECT_FALSE(stream.ReadQuoteString(&text));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(stream.WriteBytes("abc", 3), 0);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_FALSE(stream.IsDiskFile());
    EXPECT_EQ(stream.fVersion, 1);
    EXPECT_TRUE(stream.fEscapes);
    EXPECT_EQ(stream.fIndent, 0);
    EXPECT_TRUE(stream.IsSubClassOf("PF_IoStream"));
}

TEST(PF_IoStream, QuotedReadsFollowTheEscapeFlag)
{
    const std::string source = "\"a\\\"b\\\\c\\d\"";
    TextStream escaped(source);
    PF_String text;
    ASSERT_TRUE(escaped->ReadQuoteString(&text));
    EXPECT_EQ(text, "a\"b\\c\\d");

    TextStream plain(source);
    plain->fEscapes = false;
    ASSERT_TRUE(plain->ReadQuoteString(&text));
    EXPECT_EQ(text, "a\\");
    char next = 0;
    ASSERT_TRUE(plain->ReadChar(&next));
    EXPECT_EQ(next, 'b');
}

TEST(PF_IoStream, QuotedReadFailures)
{
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "no data"},
        {"   \n\t", "only white space"},
        {"word", "no opening quote"},
        {"\"unterminated", "no closing quote"},
        {"\"ends in an escape\\", "ends right after a backslash"},
        {"\"", "a lone opening quote as the last byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TextStream stream(c.text);
        PF_String text("unchanged");
        EXPECT_FALSE(stream->ReadQuoteString(&text));
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(PF_IoStream, QuotedReadIntoABufferIsBounded)
{
    char buffer[5];
    TextStream three(" \"abc\"");
    EXPECT_TRUE(three->ReadQuoteString(sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "abc");
    TextStream four("\"abcd\"");
    EXPECT_FALSE(four->ReadQuoteString(sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "abcd");
    TextStream empty("\"\"");
    EXPECT_TRUE(empty->ReadQuoteString(sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "");
}

TEST(PF_IoStream, LongQuotedTextsUpToTheLimit)
{
    const std::string longest(PF_IoStream::kMaxQuotedLength, 'x');
    TextStream fits("\"" + longest + "\"");
    PF_String text;
    ASSERT_TRUE(fits->ReadQuoteString(&text));
    EXPECT_EQ(text.Length(), PF_IoStream::kMaxQuotedLength);

    TextStream tooLong("\"" + longest + "x\"");
    EXPECT_FALSE(tooLong->ReadQuoteString(&text));
}

TEST(PF_IoStream, WriteQuoteStringEscapesWhenAsked)
{
    PF_MemStream stream;
    stream.OpenWrite(16);
    stream.WriteQuoteString("say \"hi\" \\ now");
    EXPECT_EQ(Written(stream), "\"say \\\"hi\\\" \\\\ now\"");

    stream.OpenWrite(16);
    stream.fEscapes = false;
    stream.WriteQuoteString("a\"b\\");
    EXPECT_EQ(Written(stream), "\"a\"b\\\"");

    stream.OpenWrite(16);
    stream.fReadOnly = true;  // refuses writes; the buffer stays the stream's own
    stream.WriteQuoteString("x");
    stream.fReadOnly = false;
    EXPECT_EQ(stream.FileSize(), 0);
}

TEST(PF_IoStream, TheBaseFailsEveryTokenRead)
{
    PF_IoStream stream;
    int i = 5;
    unsigned int u = 5;
    float f = 5;
    bool b = true;
    char buffer[8] = "keep";
    rgb_color color {1, 2, 3, 4};
    PF_String path("keep");
    EXPECT_EQ(stream.BufSize(), 65536);
    EXPECT_FALSE(stream.ReadInt(&i));
    EXPECT_FALSE(stream.ReadUint(&u));
    EXPECT_FALSE(stream.ReadFloat(&f));
    EXPECT_FALSE(stream.ReadBool(&b));
    EXPECT_FALSE(stream.ReadString(sizeof buffer, buffer));
    EXPECT_FALSE(stream.ReadLine(sizeof buffer, buffer));
    EXPECT_FALSE(stream.SkipLine());
    EXPECT_FALSE(stream.ReadToNextChar('x'));
    EXPECT_FALSE(stream.ReadColor(&color));
    EXPECT_FALSE(stream.ReadPath(&path, false));
    EXPECT_EQ(i, 5);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(color, (rgb_color {1, 2, 3, 4}));
    EXPECT_EQ(path, "keep");
}

TEST(PF_IoStream, AFailedQuotedReadIsRetriedWithEverLargerBuffers)
{
    const std::string hundredThousand(100000, 'q');
    TextStream quoted("\"" + hundredThousand + "\"");
    PF_String text;
    ASSERT_TRUE(quoted->ReadQuoteString(&text));
    EXPECT_EQ(text.Length(), 100000);
    EXPECT_EQ(quoted->BufSize(), 131072);

    TextStream word("notquoted");
    text = "unchanged";
    EXPECT_FALSE(word->ReadQuoteString(&text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(word->BufSize(), PF_IoStream::kMaxBufSize);
}

TEST(PF_IoStream, LinesEndAtEitherLineEnd)
{
    TextStream stream("ab\r\ncd");
    char line[16];
    ASSERT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "ab");
    ASSERT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "");
    ASSERT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "cd");
    EXPECT_FALSE(stream->ReadLine(sizeof line, line));

    TextStream longLine("abcdef\nx");
    char shortBuffer[4];
    EXPECT_FALSE(longLine->ReadLine(sizeof shortBuffer, shortBuffer));
    EXPECT_STREQ(shortBuffer, "abc");
    ASSERT_TRUE(longLine->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "def");
}

TEST(PF_IoStream, ColoursAreClampedToBytes)
{
    TextStream stream("300 -4 20 255 1 2");
    rgb_color color {};
    ASSERT_TRUE(stream->ReadColor(&color));
    EXPECT_EQ(color, (rgb_color {255, 0, 20, 255}));
    rgb_color kept {9, 9, 9, 9};
    EXPECT_FALSE(stream->Read(&kept));
    EXPECT_EQ(kept, (rgb_color {9, 9, 9, 9}));
}

TEST(PF_IoStream, WriteFloatForms)
{
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {3.0f, "3"},
        {100.0f, "100"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {0.0000001f, "0"},
        {-0.0000001f, "0"},
        {1234.5678f, "1234.567749"},
        {3e9f, "3000000000"},
        {-3e9f, "-3000000000"},
        {2147483648.0f, "2147483648"},
        {1e20f, "100000002004087734272"},
        {std::numeric_limits<float>::infinity(), "1000000"},
        {-std::numeric_limits<float>::infinity(), "1000000"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PF_MemStream stream;
        stream.OpenWrite(16);
        stream.WriteFloat(c.value);
        EXPECT_EQ(Written(stream), c.text);
    }
}

TEST(PF_IoStream, JSQuoteStringSurvivesTwoLevelsOfQuoting)
{
    PF_MemStream stream;
    stream.OpenWrite(16);
    stream.fEscapes = false;  // ignored by this writer
    stream.WriteJSQuoteString("a\\b'c\"d");
    EXPECT_EQ(Written(stream), "\"a\\\\\\\\b\\'c\\\\\"d\"");
}

TEST(PF_IoStream, EmbeddedJSONMembers)
{
    PF_MemStream stream;
    stream.OpenWrite(16);
    stream.JSONWrite("n", 42, true);
    stream.JSONWrite("m", -1, false);
    stream.JSONWrite("b", false, false);
    stream.JSONWrite("c", static_cast<unsigned char>(200), true);
    stream.JSONWrite("v", PF_Vector2(1.0f, -0.25f), false);
    stream.Write(PF_Point(-3, 7));
    EXPECT_EQ(Written(stream), "\"n\":42,\\\n\"m\":-1\"b\":false,\\\n\"c\":200\"v\":{\"x\":1,\"y\":-0.25},\\\n-3 7");
}
