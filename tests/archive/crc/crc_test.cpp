/*
 * Compares the zip and bzip2 checksums with published values, and the zip one with zlib over many
 * lengths. The crc32 function takes the value so far as its first argument, while the digest
 * classes keep it between begin and end.
 */
#include <gtest/gtest.h>

#include "crc/bzip2_crc.h"
#include "crc/crc32.h"
#include "zlib_reference.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace {

TEST(ArchiveCrc, KnownValuesAndContinuation)
{
    EXPECT_EQ(crc::crc32(0, "abc", 3), 0x352441C2u);
    // Passing the CRC of "ab" as the start and adding "c" gives the CRC of "abc".
    EXPECT_EQ(crc::crc32(crc::crc32(0, "ab", 2), "c", 1), 0x352441C2u);
    EXPECT_EQ(crc::crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc::crc32(0, "", 0), 0u);
    std::string long_text(1000, 'q');
    std::uint32_t piecewise = 0;
    // The last piece, at 994, has 6 bytes.
    for (int i = 0; i < 1000; i += 7) piecewise = crc::crc32(piecewise, long_text.data() + i, std::min(7, 1000 - i));
    EXPECT_EQ(piecewise, crc::crc32(0, long_text.data(), 1000));

    crc::bzip2_digest b;
    b.begin();
    b.update("abc", 3);
    b.end();
    // bzip2 feeds bits highest first, so "abc" differs from the zip value above.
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
            // A nonzero start checks continuation from an arbitrary earlier value.
            ASSERT_EQ(crc::crc32(0x12345678u, part.data(), part.size()), zlib_reference::crc32(0x12345678u, part));
        }
    }
    // From offset 1, 69,999 bytes reach exactly to the end.
    for (std::size_t length : {4096u, 65535u, 65536u, 69999u}) {
        std::string part = bytes.substr(1, length);
        EXPECT_EQ(crc::crc32(0, part.data(), part.size()), zlib_reference::crc32(0, part)) << length;
    }
}

}  // namespace
