/*
 * Checks reading, converting and writing text: fixed-size and zero-ended strings, malformed UTF-8,
 * a legacy code page, lines, and padded or cut output. Input comes from in-memory strings, so
 * tell() shows exactly how much each call consumed.
 */
#include <gtest/gtest.h>

#include "basic/buffer.h"
#include "memory_streams.h"
#include "nio/text.h"

#include <string>

using archive_test::string_input;
using archive_test::vector_output;

namespace {

TEST(ArchiveText, ReadStringReadsAllAndCutsAtNul)
{
    string_input in(std::string("ab\0cdefg", 8));
    EXPECT_EQ(nio::read_string(in, 4, 8, true), "ab");
    // The text stops at the NUL, but all 8 bytes of the field are consumed.
    EXPECT_EQ(in.tell(), 8u);
    string_input short_input("abc");
    EXPECT_THROW(nio::read_string(short_input, 4), basic::exception);
    // A zero-ended UTF-8 name comes back as its bytes, like a fixed-size one.
    string_input ended(std::string("a\xFF" "b\0c", 5));
    EXPECT_EQ(nio::read_c(ended, nio::utf8_codepage), "a\xFF" "b");
    // The terminating NUL is consumed too, leaving only c unread.
    EXPECT_EQ(ended.tell(), 4u);
}

TEST(ArchiveText, Utf8DecodingReplacesBadSequences)
{
    // Each bad sequence yields one replacement character. C3 lacks its continuation byte, so the
    // parenthesis after it survives; C0 80 is an overlong zero and ED A0 80 a surrogate. U+FFFF is
    // replaced although its encoding is well formed.
    struct Case {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"\xC3\x28", L"\xFFFD("},
        {"\xC0\x80", L"\xFFFD"},
        {"\xED\xA0\x80", L"\xFFFD"},
        {"\xEF\xBF\xBF", L"\xFFFD"},
        {"\xE2\x82\xAC", L"\x20AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(nio::from_utf8(c.bytes, true), c.expected);
    }
    EXPECT_EQ(nio::to_utf8(L"\x20AC"), "\xE2\x82\xAC");
    // A 31-bit value needs the old six-byte form, whose lead byte is 0xFC plus the top bit, giving
    // 0xFD. This relies on a 32-bit wchar_t.
    std::string big = nio::to_utf8(std::wstring(1, static_cast<wchar_t>(0x7FFFFFFF)));
    ASSERT_EQ(big.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(big[0]), 0xFD);
}

TEST(ArchiveText, LegacyNamesDecodeFromCodePage437)
{
    string_input in("\x84\x94\x81");  // a, o, u with diaeresis in code page 437
    EXPECT_EQ(nio::read(in, nio::system_codepage, 3), "\xC3\xA4\xC3\xB6\xC3\xBC");
}

TEST(ArchiveText, ReadLineSkipsEmptyLines)
{
    string_input in("\r\n\r\nabc\r\ndef");
    basic::buffer<char> line(16);
    ASSERT_TRUE(nio::read_line(in, line, false));
    EXPECT_EQ(std::string(line.data(), line.size()), "abc");
    line.reset(16);
    ASSERT_TRUE(nio::read_line(in, line, false));
    // The last line counts even without a line ending; only the call after it returns false.
    EXPECT_EQ(std::string(line.data(), line.size()), "def");
    line.reset(16);
    EXPECT_FALSE(nio::read_line(in, line, false));
}

TEST(ArchiveText, WrittenSizeHonoursMinimumAndMaximum)
{
    EXPECT_EQ(nio::written_size("abc", nio::utf8_codepage, 8), 8u);
    // The fourth argument is a maximum, cutting 3 bytes to 2; the third, above, is a minimum that
    // raises 3 to 8.
    EXPECT_EQ(nio::written_size("abc", nio::utf8_codepage, 0, 2), 2u);
    vector_output out;
    nio::write_string(out, "abc", 5);
    EXPECT_EQ(out.data.size(), 5u);
}

}  // namespace
