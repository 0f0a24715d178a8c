// Images the window system shows: sizes, the alpha flag, copies, and the
// conversion to and from the toolkit's images, read back through the
// toolkit's own pixel access.
#include "pf_platformimage.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Writes the four bytes of one pixel in the order alpha, red, green, blue, which is the order the
// byte indexes in the tests below rely on: index 0 is alpha and index 3 is blue. The image must
// already hold pixels and the point must lie inside it, since nothing is checked here.
void SetPixel(PF_image& image, int x, int y, uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* p = image.PixelAddress(x, y);
    p[0] = a;
    p[1] = r;
    p[2] = g;
    p[3] = b;
}

TEST(PF_PlatformImage, SizesBelowOneAreRefusedAndEveryImageIs32Bit)
{
    struct Case {
        int width, height, depth, result;
    };
    // The depth asked for does not decide the depth made: 3 x 2 at 8 bits is accepted and still
    // gives 32 bits and rows of 3 * 4 = 12 bytes. A width or height of zero or less gives -3 and
    // leaves no pixels.
    const Case cases[] = {{0, 10, 32, -3}, {10, 0, 32, -3}, {-1, 5, 32, -3}, {3, 2, 8, 0}, {3, 2, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.depth));
        PF_PlatformImage image;
        EXPECT_EQ(image.InitializeWithAlpha(c.width, c.height, c.depth, true), c.result);
        EXPECT_EQ(image.HasPixels(), c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(image.fDepth, 32);
            EXPECT_EQ(image.fBytesPerPixel, 4);
            EXPECT_EQ(image.fRowBytes, c.width * 4);
        }
    }
}

TEST(PF_PlatformImage, TheSameSizeKeepsThePixelsAnotherSizeLosesThem)
{
    PF_PlatformImage image;
    ASSERT_EQ(image.InitializeWithAlpha(32, 32, 32, false), 0);
    SetPixel(image, 5, 5, 255, 1, 2, 3);
    // Only the alpha flag differs from the first call, so the flag changes while the blue byte
    // written above stays 3.
    ASSERT_EQ(image.InitializeWithAlpha(32, 32, 32, true), 0);
    EXPECT_EQ(image.PixelAddress(5, 5)[3], 3);
    EXPECT_TRUE(image.HasAlpha());
    // One more row counts as another size: the pixel reads 0 afterwards, so the new pixels start
    // out cleared.
    ASSERT_EQ(image.Initialize(32, 33, 32), 0);
    EXPECT_EQ(image.PixelAddress(5, 5)[3], 0);
    EXPECT_FALSE(image.HasAlpha()) << "a plain Initialize is without alpha";
    // A refused size also drops the pixels the image held before the call.
    EXPECT_EQ(image.InitializeWithAlpha(0, 10, 32, false), -3);
    EXPECT_FALSE(image.HasPixels());
}

TEST(PF_PlatformImage, ACopyHasTheSizeAlphaAndPixelsOfTheOriginal)
{
    PF_PlatformImage original;
    ASSERT_EQ(original.InitializeWithAlpha(4, 3, 32, true), 0);
    SetPixel(original, 3, 2, 10, 20, 30, 40);
    PF_PlatformImage copy;
    copy = original;
    ASSERT_TRUE(copy.HasPixels());
    // The copy has its own buffer, so writing to one image cannot change the other.
    EXPECT_NE(copy.fPixels, original.fPixels);
    EXPECT_EQ(copy.fWidth, 4);
    EXPECT_EQ(copy.fHeight, 3);
    EXPECT_TRUE(copy.HasAlpha());
    EXPECT_EQ(copy.PixelAddress(3, 2)[1], 20);
    // Going through a reference makes this a self-assignment that must not free or clear the
    // pixels before reading them.
    PF_PlatformImage& same = copy;
    copy = same;
    EXPECT_EQ(copy.PixelAddress(3, 2)[2], 30);
    PF_PlatformImage empty;
    copy = empty;
    EXPECT_FALSE(copy.HasPixels());
}

TEST(PF_PlatformImage, ToolkitImagesCarryThePixelsAndTheAlphaOnlyWhenAsked)
{
    PF_PlatformImage image;
    ASSERT_EQ(image.InitializeWithAlpha(2, 2, 32, true), 0);
    // The colours survive a trip through premultiplied alpha: at alpha 128 the channels are just
    // 255 and 0, and 128 appears only in an opaque pixel. That is why exact equality can be asked
    // for below.
    SetPixel(image, 0, 0, 128, 255, 0, 0);
    SetPixel(image, 1, 0, 255, 0, 128, 255);
    SetPixel(image, 0, 1, 0, 9, 9, 9);
    SetPixel(image, 1, 1, 255, 255, 255, 255);
    const QImage withAlpha = PF_PlatformImage::NSImageFromPF_image(&image, true);
    ASSERT_FALSE(withAlpha.isNull());
    EXPECT_EQ(withAlpha.pixel(0, 0), qRgba(255, 0, 0, 128));
    EXPECT_EQ(withAlpha.pixel(1, 0), qRgba(0, 128, 255, 255));
    EXPECT_EQ(qAlpha(withAlpha.pixel(0, 1)), 0);
    // Without alpha the stored alpha byte is ignored: the pixel at (0, 1), with alpha 0, comes out
    // as opaque 9, 9, 9.
    const QImage opaque = PF_PlatformImage::NSImageFromPF_image(&image, false);
    EXPECT_EQ(opaque.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(opaque.pixel(0, 1), qRgba(9, 9, 9, 255));

    PF_BaseImage back;
    ASSERT_TRUE(PF_PlatformImage::NSImageToBaseImage(withAlpha, &back));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            if (image.PixelAddress(x, y)[0] == 0)
                continue;  // fully transparent: no colour to keep
            for (int byte = 0; byte < 4; ++byte)
                EXPECT_EQ(back.PixelAddress(x, y)[byte], image.PixelAddress(x, y)[byte]) << x << "," << y;
        }
    }
    // An image of 8 bits has no conversion, and the result is a null QImage, the same as for a
    // null pointer.
    PF_BaseImage grey;
    ASSERT_EQ(grey.Initialize(2, 2, 8), 0);
    EXPECT_TRUE(PF_PlatformImage::NSImageFromPF_image(&grey, false).isNull());
    EXPECT_TRUE(PF_PlatformImage::NSImageFromPF_image(nullptr, false).isNull());
}

}  // namespace
