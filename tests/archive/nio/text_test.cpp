#include <gtest/gtest.h>

#include "basic/buffer.h"
#include "crc/bzip2_crc.h"
#include "crc/crc32.h"
#include "memory_streams.h"
#include "nio/text.h"
#include "zlib_reference.h"

#include <random>

using archive_test::string_input;
using archive_test::vector_output;

namespace {

TEST(ArchiveText, ReadStringReadsAllAndCutsAtNul)
{
    string_input in(std::string("ab\0cdefg", 8));
    EXPECT_EQ(nio::read_string(in, 4, 8, true), "ab");
    EXPECT_EQ(in.tell(), 8u);
    string_input short_input("abc");
    EXPECT_THROW(nio::read_string(short_input, 4), basic::exception);
}

TEST(ArchiveText, Utf8DecodingReplacesBadSequences)
{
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
    EXPECT_EQ(std::string(line.data(), line.size()), "def");
    line.reset(16);
    EXPECT_FALSE(nio::read_line(in, line, false));
}

TEST(ArchiveText, WrittenSizeHonoursMinimumAndMaximum)
{
    EXPECT_EQ(nio::written_size("abc", nio::utf8_codepage, 8), 8u);
    EXPECT_EQ(nio::written_size("abc", nio::utf8_codepage, 0, 2), 2u);
    vector_output out;
    nio::write_string(out, "abc", 5);
    EXPECT_EQ(out.data.size(), 5u);
}

TEST(ArchiveCrc, KnownValuesAndContinuation)
{
    EXPECT_EQ(crc::crc32(0, "abc", 3), 0x352441C2u);
    EXPECT_EQ(crc::crc32(crc::crc32(0, "ab", 2), "c", 1), 0x352441C2u);
    EXPECT_EQ(crc::crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc::crc32(0, "", 0), 0u);
    std::string long_text(1000, 'q');
    std::uint32_t piecewise = 0;
    for (int i = 0; i < 1000; i += 7) piecewise = crc::crc32(piecewise, long_text.data() + i, std::min(7, 1000 - i));
    EXPECT_EQ(piecewise, crc::crc32(0, long_text.data(), 1000));

    crc::bzip2_digest b;
    b.begin();
    b.update("abc", 3);
    b.end();
    EXPECT_EQ(b.value(), 0x648CBB73u);
    crc::zip_digest z;
    z.begin();
    z.end();
    z.update("x", 1);
    z.end();  // the first end() holds
    EXPECT_EQ(z.value(), 0u);
}

// The folding path takes runs of 64 bytes and more in 16-byte steps, the table
// the rest: every length around those edges, at every alignment, against zlib.
TEST(ArchiveCrc, MatchesZlibAtEveryLengthAndAlignment)
{
    std::mt19937 rng(32);
    std::string bytes(70000, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t length = 0; length < 300; ++length) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " length " + std::to_string(length));
            std::string part = bytes.substr(offset, length);
            ASSERT_EQ(crc::crc32(0, part.data(), part.size()), zlib_reference::crc32(0, part));
            ASSERT_EQ(crc::crc32(0x12345678u, part.data(), part.size()), zlib_reference::crc32(0x12345678u, part));
        }
    }
    for (std::size_t length : {4096u, 65535u, 65536u, 69999u}) {
        std::string part = bytes.substr(1, length);
        EXPECT_EQ(crc::crc32(0, part.data(), part.size()), zlib_reference::crc32(0, part)) << length;
    }
}

}  // namespace
