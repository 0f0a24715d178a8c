// The count badge on drag images: a red disc with the count in white, in the
// bottom-right corner, on a copy; none where no badge text fits.
#include "pf_drag.h"

#include "pf_baseimage.h"
#include "pf_font.h"
#include "pf_imageops.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// Each test puts a badge on a plain blue image and reads the result back pixel by pixel, so no
// reference picture is needed. The fixture makes the badged copy, FindBadge turns it into red
// bounds and a white flag, and IsBlue proves which pixels stayed untouched. Bounds are compared
// with small tolerances, as the disc's edge may blend into the blue.
constexpr rgb_color kBlue {0, 0, 255, 255};

std::unique_ptr<PF_BaseImage> BlueImage(int width, int height)
{
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(width, height, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(image.get(), kBlue);
    return image;
}

// Reads red, green and blue from bytes 1 to 3 of the pixel; byte 0 is not compared.
bool IsBlue(const PF_image& image, int x, int y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return p[1] == 0 && p[2] == 0 && p[3] == 255;
}

// The bounds of the clearly red pixels, and whether clearly white ones lie inside.
struct Badge {
    // Start values that the first red pixel replaces; with no red pixel, right stays -1, which the
    // tests read as "no badge".
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool white = false;
};

Badge FindBadge(const PF_image& image)
{
    Badge badge;
    for (int y = 0; y < image.fHeight; ++y) {
        for (int x = 0; x < image.fWidth; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            if (p[1] > 200 && p[2] < 60 && p[3] < 60) {
                badge.left = std::min(badge.left, x);
                badge.top = std::min(badge.top, y);
                badge.right = std::max(badge.right, x);
                badge.bottom = std::max(badge.bottom, y);
            }
            // Looked for in the whole image, not just within the red bounds; the blue background
            // has red 0 and cannot match.
            badge.white = badge.white || (p[1] > 200 && p[2] > 200 && p[3] > 200);
        }
    }
    return badge;
}

class PF_DragBadgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        // A fatal failure here keeps the test body from running without fonts.
        ASSERT_TRUE(PF_Font::InitFreeType());
    }
    static std::unique_ptr<PF_BaseImage> Badged(const PF_image& image, int count, int scale)
    {
        PF_BaseImage* out = nullptr;
        PF_Drag::AddItemCountBadgeToDragImage(count, &image, scale, &out);
        EXPECT_NE(out, nullptr);
        // The caller owns the image handed out through the pointer, so it is wrapped at once.
        return std::unique_ptr<PF_BaseImage>(out);
    }
};

TEST_F(PF_DragBadgeTest, OnALargeImageTheBadgeSitsFourPixelsInFromTheCorner)
{
    auto image = BlueImage(200, 100);
    auto badged = Badged(*image, 3, 1);
    ASSERT_TRUE(badged->HasPixels());
    EXPECT_NE(badged->fPixels, image->fPixels);
    EXPECT_TRUE(IsBlue(*image, 190, 90)) << "the original is left alone";
    const Badge badge = FindBadge(*badged);
    EXPECT_TRUE(badge.white) << "the count is drawn in white";
    EXPECT_GE(badge.right, 200 - 5);
    EXPECT_LE(badge.right, 200 - 4);
    EXPECT_GE(badge.bottom, 100 - 5);
    EXPECT_LE(badge.bottom, 100 - 4);
    // The bounds above only see clear red; this exact comparison also catches faint edge pixels in
    // the last three columns.
    for (int y = 0; y < 100; ++y) {
        for (int x = 197; x < 200; ++x)
            ASSERT_TRUE(IsBlue(*badged, x, y)) << x << "," << y;
    }
    EXPECT_TRUE(IsBlue(*badged, 0, 0));
    EXPECT_TRUE(IsBlue(*badged, 100, 50));

    // At scale 2 the badge is twice the size.
    const Badge twice = FindBadge(*Badged(*image, 3, 2));
    // A disc w pixels across gives right - left = w - 1, and its double 2w - 1 rather than 2w - 2,
    // so one pixel of difference is expected even before edge blending.
    EXPECT_NEAR(twice.right - twice.left, 2 * (badge.right - badge.left), 3);
}

TEST_F(PF_DragBadgeTest, ASmallImageTakesTheFirstFontThatFitsAndATinyOneGetsNoBadge)
{
    auto small = BlueImage(20, 20);
    const Badge fitted = FindBadge(*Badged(*small, 7, 1));
    ASSERT_GE(fitted.right, 0) << "a font fits a 20 x 20 image";
    EXPECT_LE(fitted.right - fitted.left + 1, 11) << "at most 10 pixels across";
    EXPECT_LE(fitted.bottom, 19);

    auto tiny = BlueImage(12, 12);
    auto plain = Badged(*tiny, 7, 1);
    ASSERT_TRUE(plain->HasPixels());
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x)
            ASSERT_TRUE(IsBlue(*plain, x, y)) << x << "," << y;
    }

    // Starts as a non-null dummy, so finding null afterwards proves that the call itself cleared
    // it.
    PF_BaseImage* out = reinterpret_cast<PF_BaseImage*>(1);
    PF_Drag::AddItemCountBadgeToDragImage(2, nullptr, 1, &out);
    EXPECT_EQ(out, nullptr);
    PF_Drag::AddItemCountBadgeToDragImage(2, tiny.get(), 1, nullptr);  // nowhere to put it: nothing happens
}

TEST_F(PF_DragBadgeTest, ScalesAtTheEndsOfTheIntRangeNeverWrapTheBadge)
{
    auto image = BlueImage(200, 100);
    const Badge atOne = FindBadge(*Badged(*image, 3, 1));
    struct Case {
        int scale;
        bool badged;  // a badge as at scale 1, or the plain copy
    };
    // Scales below 1 must act like 1. The huge ones would overflow an int when multiplied: 16 * (1
    // << 28) is already 2^32.
    for (const Case& c : {Case{0, true}, Case{-5, true}, Case{INT_MIN, true}, Case{1 << 28, false}, Case{INT_MAX, false}}) {
        // INT_MIN as the count gives the longest text, 11 characters with its sign.
        const Badge badge = FindBadge(*Badged(*image, INT_MIN, c.scale));
        if (!c.badged) {
            EXPECT_EQ(badge.right, -1) << "scale " << c.scale << " needs more room than the image has";
            continue;
        }
        EXPECT_GE(badge.right, 200 - 5) << c.scale;
        EXPECT_LE(badge.right, 200 - 4) << c.scale;
        EXPECT_GT(badge.right - badge.left, atOne.right - atOne.left) << "the long count widens it, scale " << c.scale;
    }
}

}  // namespace
