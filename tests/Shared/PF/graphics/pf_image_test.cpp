/*
 * Checks how PF_image turns colours into pixel bytes and back, over small arrays owned by the
 * tests. RecordOver points a record at such an array, a test writes or reads through it, and the
 * raw bytes are compared with values worked out by hand, which fixes the byte order in memory as
 * well as the round trip. The later tests cover views into a parent's bytes, the byte-reversed
 * form, and the points and records that must be refused.
 */
#include "pf_image.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// A record over caller-owned bytes, laid out as a buffer of the given row bytes.
PF_image RecordOver(uint8_t* bytes, int width, int height, int depth, int rowBytes)
{
    PF_image record;
    // Nothing is copied: the array must outlive the record, and writes through the record show up
    // in it.
    record.fPixels = bytes;
    record.fWidth = width;
    record.fHeight = height;
    record.fDepth = depth;
    // Derived from the depth so that the two agree; WriteColor refuses a record in which they
    // differ.
    record.fBytesPerPixel = PF_image::BytesPerPixelForDepth(depth);
    record.fRowBytes = rowBytes;
    return record;
}

}  // namespace

TEST(PFImage, ANewRecordDescribesNoImage)
{
    const PF_image record;
    EXPECT_FALSE(record.HasPixels());
    EXPECT_EQ(record.fWidth, 0);
    EXPECT_EQ(record.fHiRes, nullptr);
}

TEST(PFImage, EachDepthHasItsBytesPerPixel)
{
    // Depths without a pixel format give 0, negative ones included, and 15 bits take the same two
    // bytes as 16.
    const struct {
        int depth;
        int bytes;
    } cases[] = {{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}, {0, 0}, {1, 0}, {12, 0}, {64, 0}, {-32, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(PF_image::BytesPerPixelForDepth(c.depth), c.bytes);
    }
}

// Known pixel bytes for the colour (r, g, b, a) = (255, 128, 64, 32) at every depth.
TEST(PFImage, WritesTheKnownBytesOfEachDepth)
{
    const rgb_color colour{255, 128, 64, 32};
    std::array<uint8_t, 32768> inverse{};
    // The index packs the top five bits of each channel: 255 >> 3 = 31, 128 >> 3 = 16, 64 >> 3 =
    // 8, together 32264. The other slots are zero, so a lookup anywhere else would store 0 instead
    // of 7.
    inverse[(31 << 10) + (16 << 5) + 8] = 7;  // the slot of (255, 128, 64)
    const struct {
        int depth;
        std::array<uint8_t, 4> bytes;
        int count;
    } cases[] = {
        {32, {0x20, 0xFF, 0x80, 0x40}, 4},  // a, r, g, b
        {24, {0x40, 0x80, 0xFF}, 3},        // b, g, r
        {16, {0x08, 0xFC}, 2},              // 0xFC08 = 11111 100000 01000
        {15, {0x08, 0x7E}, 2},              // 0x7E08 = 0 11111 10000 01000
        {8, {7}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // The 0xEE filler shows stray writes; eight bytes hold two pixels even at 32 bits.
        uint8_t bytes[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        PF_image record = RecordOver(bytes, 2, 1, c.depth, 8);
        ASSERT_TRUE(record.WriteColor(1, 0, colour, inverse.data()));
        const int bytesPerPixel = record.fBytesPerPixel;
        EXPECT_EQ(std::memcmp(bytes + bytesPerPixel, c.bytes.data(), c.count), 0);
        for (int i = 0; i < 8; ++i) {
            // Pixel 1 starts one pixel width in. At 24 bits it fills bytes 3 to 5, so bytes 0 to 2
            // and 6 to 7 must still be 0xEE.
            if (i < bytesPerPixel || i >= 2 * bytesPerPixel) {
                EXPECT_EQ(bytes[i], 0xEE) << "byte " << i << " lies outside the pixel";
            }
        }
    }
}

TEST(PFImage, The32BitWordIsAlphaInTheLowByte)
{
    // Stored low byte first, 0x33221144 becomes 44 11 22 33, which is the a, r, g, b order of
    // 32-bit pixels.
    EXPECT_EQ(PF_image::PixelValue32({0x11, 0x22, 0x33, 0x44}), 0x33221144u);
    EXPECT_EQ(PF_image::PixelValue16({255, 255, 255, 255}), 0xFFFF);
    EXPECT_EQ(PF_image::PixelValue15({255, 255, 255, 255}), 0x7FFF);
    EXPECT_EQ(PF_image::PixelValue16({7, 3, 7, 255}), 0);  // below one step of every field
}

TEST(PFImage, ReadsPixelsBackAsColours)
{
    // 16-bit white reads back with the low bits of each field clear; 15-bit gives
    // 248 in every channel.
    EXPECT_EQ(PF_image::ColorFromPixel16(0xFFFF), (rgb_color{248, 252, 248, 255}));
    // Bit 15 is no part of a colour field, so 15-bit white is 0x7FFF, and alpha reads back as 255
    // because the pixel has no room for it.
    EXPECT_EQ(PF_image::ColorFromPixel15(0x7FFF), (rgb_color{248, 248, 248, 255}));
    EXPECT_EQ(PF_image::ColorFromPixel16(0xFC08), (rgb_color{248, 128, 64, 255}));
    EXPECT_EQ(PF_image::ColorFromPixel15(0x7E08), (rgb_color{248, 128, 64, 255}));

    // Palette entries are 32-bit pixels: bytes a, r, g, b.
    uint32_t palette[256] = {};
    const uint8_t entry[4] = {9, 10, 20, 30};
    // Copying bytes rather than assigning a word keeps the a, r, g, b order whatever the byte
    // order of the host. The entry's alpha of 9 must not come through: the 8-bit case expects 255.
    std::memcpy(&palette[5], entry, 4);

    const struct {
        int depth;
        std::array<uint8_t, 4> bytes;
        rgb_color expected;
    } cases[] = {
        {32, {0x20, 0xFF, 0x80, 0x40}, {255, 128, 64, 32}},
        {24, {0x40, 0x80, 0xFF}, {255, 128, 64, 255}},
        {16, {0x08, 0xFC}, {248, 128, 64, 255}},
        {15, {0x08, 0x7E}, {248, 128, 64, 255}},
        {8, {5}, {10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // The table is const and a record needs writable bytes, hence the copy.
        std::array<uint8_t, 4> bytes = c.bytes;
        const PF_image record = RecordOver(bytes.data(), 1, 1, c.depth, 4);
        rgb_color colour{};
        ASSERT_TRUE(record.ReadColor(0, 0, &colour, palette));
        EXPECT_EQ(colour, c.expected);
    }
}

TEST(PFImage, EightBitPixelsNeedAPalette)
{
    uint8_t bytes[4] = {3, 0, 0, 0};
    PF_image record = RecordOver(bytes, 1, 1, 8, 4);
    rgb_color colour{1, 2, 3, 4};
    EXPECT_FALSE(record.ReadColor(0, 0, &colour));
    // A failed read leaves the caller's colour as it was.
    EXPECT_EQ(colour, (rgb_color{1, 2, 3, 4}));
    // Without an inverse table every colour becomes index 0.
    ASSERT_TRUE(record.WriteColor(0, 0, {200, 100, 50, 255}));
    // The byte started as 3, so a 0 here proves that the write took place.
    EXPECT_EQ(bytes[0], 0);
}

TEST(PFImage, AViewAddressesItsParentsRows)
{
    // A 4 x 3 image of 24-bit pixels (12 bytes a row) and a 2 x 2 view at (1, 1).
    uint8_t bytes[36] = {};
    PF_image parent = RecordOver(bytes, 4, 3, 24, 12);
    // Copying the record keeps the parent's fRowBytes of 12. The view is only two pixels wide, but
    // its rows must still step by the parent's row length.
    PF_image view = parent;
    view.fPixels = parent.PixelAddress(1, 1);
    view.fWidth = 2;
    view.fHeight = 2;
    // One row of 12 bytes plus one pixel of 3 bytes gives 15.
    EXPECT_EQ(view.fPixels, bytes + 15);
    ASSERT_TRUE(view.WriteColor(1, 1, {1, 2, 3, 255}));
    // View pixel (1, 1) is parent pixel (2, 2), at 2 * 12 + 2 * 3 = 30.
    EXPECT_EQ(bytes[30], 3);
    EXPECT_EQ(bytes[31], 2);
    EXPECT_EQ(bytes[32], 1);
    rgb_color colour{};
    ASSERT_TRUE(parent.ReadColor(2, 2, &colour));
    EXPECT_EQ(colour, (rgb_color{1, 2, 3, 255}));
}

TEST(PFImage, ByteReversedRecordsHoldBGRAInPackedRows)
{
    // 2 x 2 pixels, rows of exactly 8 bytes, each pixel's bytes reversed: b, g, r, a.
    uint8_t bytes[16] = {};
    // Row bytes of 0 at depth 32 mark the byte-reversed form. The row length then comes from the
    // width, 2 * 4 = 8, which puts pixel (1, 1) at byte 8 + 4 = 12.
    PF_image record = RecordOver(bytes, 2, 2, 32, 0);
    ASSERT_TRUE(record.IsByteReversed());
    ASSERT_TRUE(record.WriteColor(1, 1, {10, 20, 30, 40}));
    const uint8_t expected[4] = {30, 20, 10, 40};
    EXPECT_EQ(std::memcmp(bytes + 12, expected, 4), 0);
    rgb_color colour{};
    ASSERT_TRUE(record.ReadColor(1, 1, &colour));
    EXPECT_EQ(colour, (rgb_color{10, 20, 30, 40}));
}

TEST(PFImage, RefusesPointsOutsideAndBrokenRecords)
{
    uint8_t bytes[16] = {};
    PF_image record = RecordOver(bytes, 2, 2, 32, 8);
    const struct {
        int x, y;
    } outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MAX, 0}, {0, INT32_MIN}};
    // The points include the first one past each edge and the extremes of int, where multiplying
    // by the pixel size before checking the range would overflow.
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        rgb_color colour{};
        EXPECT_FALSE(record.ReadColor(p.x, p.y, &colour));
        EXPECT_FALSE(record.WriteColor(p.x, p.y, {255, 255, 255, 255}));
    }
    for (uint8_t b : bytes)
        EXPECT_EQ(b, 0);

    // Each broken record is a copy of the good one with a single field changed, so a refusal can
    // be traced to that field.
    PF_image noPixels = record;
    noPixels.fPixels = nullptr;
    EXPECT_FALSE(noPixels.WriteColor(0, 0, {1, 1, 1, 1}));
    PF_image badDepth = record;
    badDepth.fDepth = 12;
    EXPECT_FALSE(badDepth.WriteColor(0, 0, {1, 1, 1, 1}));
    PF_image mismatched = record;
    // With 8 bytes a pixel, (1, 1) would lie at 8 + 8 = 16, just past the end of the 16-byte
    // array.
    mismatched.fBytesPerPixel = 8;
    EXPECT_FALSE(mismatched.WriteColor(1, 1, {1, 1, 1, 1}));
}
