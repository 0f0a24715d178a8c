// Layer pixels into the toolkit's order, both forms, against a plain byte
// reading of each pixel: every width up to three batches of eight and any
// offset of the rows in memory.
#include "pf_toolkitpixels_qt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// a, r, g, b bytes read one by one.
uint32_t Expected(const uint8_t* pixel)
{
    return 0xff000000u | uint32_t(pixel[1]) << 16 | uint32_t(pixel[2]) << 8 | uint32_t(pixel[3]);
}

TEST(ToolkitPixels, BothFormsGiveEveryPixelOfEveryWidthAndOffset)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(4 * 40 + 3);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    for (auto convert : {PFi_ToToolkitPixels, PFi_ToToolkitPixelsPortable}) {
        for (int offset = 0; offset < 4; ++offset) {
            for (int count = 0; count <= 25; ++count) {
                SCOPED_TRACE(testing::Message() << "offset " << offset << ", count " << count);
                std::vector<uint32_t> out(27, 0x12345678u);
                convert(bytes.data() + offset, out.data() + 1, count);
                EXPECT_EQ(out[0], 0x12345678u);
                for (int x = 0; x < count; ++x)
                    ASSERT_EQ(out[1 + x], Expected(bytes.data() + offset + 4 * x)) << "pixel " << x;
                EXPECT_EQ(out[1 + count], 0x12345678u) << "written past the end";
            }
        }
    }
}

}  // namespace
