/*
 * Builds level chains with PF_MipMap from small in-memory images and checks their count, sizes and
 * pixels. Each test initialises a PF_BaseImage, passes it to PF_MipMap::Initialize and reads the
 * result through fLevelCount and Level. The fixture fills the PF_ImageOps alpha tables once,
 * before the first of these tests runs.
 */
#include "pf_mipmap.h"

#include "pf_imagedump.h"
#include "pf_imageops.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class MipMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PF_ImageOps::InitAlphaTables(); }
};

rgb_color At(const PF_image& image, int x, int y)
{
    rgb_color c{};
    EXPECT_TRUE(image.ReadColor(x, y, &c));
    return c;
}

}  // namespace

TEST_F(MipMap, LevelsHalveDownToAboutFivePixels)
{
    // Both sides decide where the chain ends, not just the width: 640x480 reaches 5x3 at its
    // eighth level and stops there, while 5x5 is still halved to 2x2.
    const struct {
        int w, h, levels, smallestWidth;
    } cases[] = {{4, 100, 1, 4}, {5, 5, 2, 2}, {10, 10, 3, 2}, {640, 480, 8, 5}, {9, 300, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(c.w, c.h, 32), 0);
        PF_MipMap mipmap;
        mipmap.Initialize(&image);
        ASSERT_EQ(mipmap.fLevelCount, c.levels);
        EXPECT_EQ(mipmap.Level(0)->fWidth, c.w);
        EXPECT_EQ(mipmap.Level(c.levels - 1)->fWidth, c.smallestWidth);
        for (int i = 1; i < c.levels; ++i) {
            EXPECT_EQ(mipmap.Level(i)->fWidth, mipmap.Level(i - 1)->fWidth / 2);
            EXPECT_EQ(mipmap.Level(i)->fHeight, mipmap.Level(i - 1)->fHeight / 2);
            EXPECT_EQ(mipmap.Level(i)->fDepth, 32);
        }
        EXPECT_EQ(mipmap.Level(c.levels), nullptr);
    }
}

TEST_F(MipMap, ImagesWithoutPixelsGiveNoLevels)
{
    PF_MipMap mipmap;
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(20, 20, 32), 0);
    mipmap.Initialize(&image);
    ASSERT_EQ(mipmap.fLevelCount, 4);  // 20, 10, 5 and 2 pixels wide
    PF_image record = image;
    record.fWidth = 0;
    // The chain still holds four levels from the call before, so a zero count shows that they are
    // dropped.
    mipmap.Initialize(&record);
    EXPECT_EQ(mipmap.fLevelCount, 0);
    mipmap.Initialize(nullptr);
    EXPECT_EQ(mipmap.fLevelCount, 0);
}

TEST_F(MipMap, LevelsKeepStraightColourAndAverageDetail)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 64, 32), 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Left half: a half-transparent flat orange; right half: a black and white checkerboard.
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            ASSERT_TRUE(image.WriteColor(x, y, x < 32 ? rgb_color{240, 120, 0, 128} : rgb_color{v, v, v, 255}));
        }
    PF_MipMap mipmap;
    mipmap.Initialize(&image);
    ASSERT_EQ(mipmap.fLevelCount, 5);
    const PF_BaseImage& level2 = *mipmap.Level(2);
    DumpForInspection(level2, "mipmap_level2");
    // Level 2 is 16 pixels wide, so this pixel stands for source columns 12 to 15, inside the
    // orange half. Red must stay near 240; multiplied by its alpha it would be about 120.
    const rgb_color flat = At(level2, 3, 8);
    EXPECT_NEAR(flat.r, 240, 3);
    EXPECT_NEAR(flat.g, 120, 3);
    EXPECT_EQ(flat.b, 0);
    EXPECT_NEAR(flat.a, 128, 2);
    const rgb_color checker = At(level2, 12, 8);
    EXPECT_NEAR(checker.r, 127, 10);
    EXPECT_EQ(checker.a, 255);
}
