/*
 * Exercises the stream base class on its own and then its quoted text functions through memory
 * streams. Reading and writing both follow fEscapes, so the flag has to be set before the call it
 * should affect. The cases cover escapes, failures, length limits and refused writes.
 */
#include "pf_iostream.h"

#include "pf_memstream.h"

#include <cstring>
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
    // Declared before fStream, so it is built first and destroyed last; the constructor hands its
    // bytes to the stream.
    std::string fText;
    PF_MemStream fStream;
};

std::string Written(PF_MemStream& stream)
{
    // The length comes from FileSize, so the result holds the bytes written and not the capacity
    // given to OpenWrite.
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
        // A failed read into a string leaves the old value, unlike the buffer form, which may
        // leave partial text.
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(PF_IoStream, QuotedReadIntoABufferIsBounded)
{
    // Five bytes take three characters successfully. Four characters and the terminator fill the
    // buffer, so that call returns false although "abcd" is stored and terminated.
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
    // The limit counts the characters between the quotes: exactly kMaxQuotedLength passes, one
    // more fails.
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
    // The escaped result is 19 bytes long, so the stream must take more than the 16 given here.
    stream.OpenWrite(16);
    stream.WriteQuoteString("say \"hi\" \\ now");
    EXPECT_EQ(Written(stream), "\"say \\\"hi\\\" \\\\ now\"");

    stream.OpenWrite(16);
    stream.fEscapes = false;
    stream.WriteQuoteString("a\"b\\");
    // The inner quote goes out bare, so reading this back would stop after a.
    EXPECT_EQ(Written(stream), "\"a\"b\\\"");

    stream.OpenWrite(16);
    stream.fReadOnly = true;  // refuses writes; the buffer stays the stream's own
    stream.WriteQuoteString("x");
    stream.fReadOnly = false;
    // Zero shows that not even the opening quote was written.
    EXPECT_EQ(stream.FileSize(), 0);
}
