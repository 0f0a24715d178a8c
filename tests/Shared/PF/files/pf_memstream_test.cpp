#include "pf_memstream.h"

#include <string>

#include <gtest/gtest.h>

TEST(PF_MemStream, CapacityDoublesKeepingTwoSpareBytes)
{
    PF_MemStream stream;
    EXPECT_FALSE(stream.IsOpen());
    stream.OpenWrite(0);
    EXPECT_EQ(stream.Capacity(), 2048);

    const std::string bytes(200, 'b');
    stream.OpenWrite(128);
    stream.WriteBytes(bytes.data(), 126);
    EXPECT_EQ(stream.Capacity(), 128);
    stream.OpenWrite(128);
    stream.WriteBytes(bytes.data(), 127);
    EXPECT_EQ(stream.Capacity(), 256);
    stream.OpenWrite(128);
    EXPECT_EQ(stream.WriteBytes(bytes.data(), 200), 200);
    EXPECT_EQ(stream.Capacity(), 256);
    EXPECT_EQ(stream.FileSize(), 200);
}

TEST(PF_MemStream, RewindThenReadOrOverwrite)
{
    PF_MemStream stream;
    stream.OpenWrite(4);
    stream.WriteBytes("hello", 5);
    stream.Rewind();
    char c = 0;
    ASSERT_TRUE(stream.ReadChar(&c));
    EXPECT_EQ(c, 'h');
    stream.Rewind();
    stream.WriteBytes("J", 1);
    EXPECT_EQ(std::string(stream.Data(), 5), "Jello");
    EXPECT_EQ(stream.FileSize(), 5);

    char dest[10];
    stream.SetFilePos(2);
    EXPECT_EQ(stream.ReadBytes(dest, 10), 3);
    EXPECT_EQ(std::string(dest, 3), "llo");
    EXPECT_EQ(stream.ReadBytes(dest, 10), 0);
    EXPECT_TRUE(stream.AtEOF());
    EXPECT_FALSE(stream.ReadChar(&c));
}

TEST(PF_MemStream, SetFilePosIsClampedToTheData)
{
    const char bytes[] = "0123456789";
    PF_MemStream stream;
    stream.OpenRead(bytes, 10);
    stream.SetFilePos(100);
    EXPECT_EQ(stream.FilePos(), 9);
    char c = 0;
    ASSERT_TRUE(stream.ReadChar(&c));
    EXPECT_EQ(c, '9');
    stream.SetFilePos(-4);
    EXPECT_EQ(stream.FilePos(), 0);
}

TEST(PF_MemStream, ReadOnlyStreamsRefuseWritesAndLeaveTheBytesAlone)
{
    char bytes[] = "abc";
    {
        PF_MemStream stream;
        stream.OpenRead(bytes, 3);
        EXPECT_TRUE(stream.fReadOnly);
        EXPECT_EQ(stream.WriteBytes("x", 1), 0);
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());
    }
    EXPECT_STREQ(bytes, "abc");  // still ours: neither written nor freed
}

TEST(PF_MemStream, ClosedStreamsDoNothing)
{
    PF_MemStream stream;
    char c = 0;
    EXPECT_EQ(stream.WriteBytes("x", 1), 0);
    EXPECT_FALSE(stream.ReadChar(&c));
    EXPECT_EQ(stream.FileSize(), 0);
    EXPECT_EQ(stream.FilePos(), 0);
    EXPECT_TRUE(stream.IsSubClassOf("PF_IoStream"));
    EXPECT_STREQ(stream.ClassName(), "PF_MemStream");
}

namespace {

// A read-only stream over a text it keeps alive.
class TextStream {
public:
    explicit TextStream(std::string text) : fText(std::move(text)) { fStream.OpenRead(fText.data(), static_cast<int>(fText.size())); }
    PF_MemStream* operator->() { return &fStream; }

private:
    std::string fText;
    PF_MemStream fStream;
};

} // namespace

TEST(PF_MemStream, TokensWrittenAreReadBack)
{
    PF_MemStream stream;
    stream.OpenWrite(8);
    const std::string text = "12 -7 3.5 true truex 10 word";
    stream.WriteBytes(text.data(), static_cast<int>(text.size()));
    stream.Rewind();
    int i = 0;
    ASSERT_TRUE(stream.ReadInt(&i));
    EXPECT_EQ(i, 12);
    ASSERT_TRUE(stream.ReadInt(&i));
    EXPECT_EQ(i, -7);
    float f = 0;
    ASSERT_TRUE(stream.ReadFloat(&f));
    EXPECT_FLOAT_EQ(f, 3.5f);
    bool b = false;
    for (int n = 0; n < 3; ++n) {
        b = false;
        ASSERT_TRUE(stream.ReadBool(&b));
        EXPECT_TRUE(b);
    }
    EXPECT_FALSE(stream.ReadBool(&b));  // "word"
    EXPECT_TRUE(stream.AtEOF());
}

TEST(PF_MemStream, NumbersTakeNoPlusSignAndNoExponent)
{
    TextStream plus("+5");
    int i = 3;
    EXPECT_FALSE(plus->ReadInt(&i));
    EXPECT_EQ(i, 3);

    TextStream exponent("1e-3");
    float f = 0;
    ASSERT_TRUE(exponent->ReadFloat(&f));
    EXPECT_FLOAT_EQ(f, 1.0f);
    char rest[8];
    ASSERT_TRUE(exponent->ReadString(sizeof rest, rest));
    EXPECT_STREQ(rest, "e-3");

    TextStream unsignedText("-1 4294967295 x");
    unsigned int u = 0;
    ASSERT_TRUE(unsignedText->ReadUint(&u));
    EXPECT_EQ(u, 4294967295u);
    ASSERT_TRUE(unsignedText->ReadUint(&u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(unsignedText->ReadUint(&u));
}

TEST(PF_MemStream, BooleansByPrefixOrFirstByte)
{
    struct Case {
        const char* word;
        bool read;
        bool value;
    } cases[] = {{"true", true, true}, {"truex", true, true}, {"10", true, true}, {"false", true, false},
                 {"0x", true, false}, {"TRUE", false, false}, {"yes", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        TextStream stream(c.word);
        bool value = !c.value;
        EXPECT_EQ(stream->ReadBool(&value), c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_TRUE(stream->AtEOF());  // consumed either way
    }
}

TEST(PF_MemStream, ATokenThatFillsTheBufferFails)
{
    const std::string longest(PF_IoStream::kInitialBufSize - 1, '7');
    TextStream number(longest);
    int i = 0;
    EXPECT_FALSE(number->ReadInt(&i));
    TextStream word(longest);
    char dest[8];
    EXPECT_FALSE(word->ReadString(sizeof dest, dest));
    TextStream fits(longest.substr(1));
    EXPECT_TRUE(fits->ReadString(sizeof dest, dest));
    EXPECT_STREQ(dest, "7777777");
}

TEST(PF_MemStream, LinesSkipsMarksAndQuotes)
{
    TextStream stream("one\ntwo;three \"q\\\"t\" \"");
    ASSERT_TRUE(stream->SkipLine());
    stream->Mark();
    ASSERT_TRUE(stream->ReadToNextChar(';'));
    char line[32];
    stream->GoToMark();
    ASSERT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "two;three \"q\\\"t\" \"");
    stream->GoToMark();
    ASSERT_TRUE(stream->ReadToNextChar(' '));
    PF_String quoted;
    ASSERT_TRUE(stream->ReadQuoteString(&quoted));
    EXPECT_EQ(quoted, "q\"t");
    char dest[8] = "x";
    EXPECT_FALSE(stream->ReadQuoteString(sizeof dest, dest));  // a lone opening quote at the end
    EXPECT_FALSE(stream->SkipLine());
    EXPECT_EQ(stream->FilePos(), stream->FileSize());
}

TEST(PF_MemStream, ReadPathNeverMakesPathsRelative)
{
    TextStream stream("\"img/a.png\"");
    PF_String path;
    ASSERT_TRUE(stream->ReadPath(&path, false));
    EXPECT_EQ(path, "img/a.png");
    PF_MemStream out;
    out.OpenWrite(16);
    out.WritePath("/docs/proj/img/a.png");
    EXPECT_EQ(std::string(out.Data(), static_cast<size_t>(out.FileSize())), "\"/docs/proj/img/a.png\"");
}
