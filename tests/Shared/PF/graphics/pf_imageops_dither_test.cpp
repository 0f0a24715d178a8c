/*
 * Checks the reduction of 32-bit images to 16, 15 and 8 bits. Each test fills a source, runs a
 * Dither function into a prepared target and inspects the stored words or indices directly instead
 * of reading colours back. Exact colours must survive, noise and error diffusion must keep the
 * average, and unsuitable targets must stay untouched.
 */
#include "pf_imageops.h"

#include "pf_baseimage.h"
#include "pf_imagedump.h"
#include "pf_palette.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace {

void Make(PF_BaseImage& image, int w, int h, int depth)
{
    ASSERT_EQ(image.Initialize(w, h, depth), 0);
}

void Fill(PF_BaseImage& image, rgb_color c)
{
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            ASSERT_TRUE(image.WriteColor(x, y, c));
}

uint16_t Word(const PF_image& image, int x, int y)
{
    // Joins the bytes low byte first, so the result does not depend on the host's byte order.
    const uint8_t* p = image.fPixels + y * image.fRowBytes + x * 2;
    return uint16_t(p[0] | (p[1] << 8));
}

uint8_t Index(const PF_image& image, int x, int y)
{
    return image.fPixels[y * image.fRowBytes + x];
}

bool SamePixels(const PF_image& a, const PF_image& b)
{
    // Compares only the visible bytes of each row, leaving out padding. Size and depth come from
    // a, so b must match them.
    for (int y = 0; y < a.fHeight; ++y)
        if (std::memcmp(a.fPixels + y * a.fRowBytes, b.fPixels + y * b.fRowBytes, size_t(a.fWidth) * a.fBytesPerPixel))
            return false;
    return true;
}

}  // namespace

TEST(Dither, WhiteSurvivesTheNoiseInBothSixteenBitForms)
{
    PF_BaseImage src, dst;
    Make(src, 9, 4, 32);
    Fill(src, {255, 255, 255, 255});
    Make(dst, 9, 4, 16);
    PF_ImageOps::Dither32To16(&src, &dst);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(Word(dst, x, 3), 0xFFFF);
    PF_ImageOps::Dither32To15(&src, &dst);
    // The 15-bit form keeps alpha in bit 15: opaque white is 0xFFFF, while an alpha of 127 below
    // clears the bit and gives 0x7FFF. Both are written into a 16-bit image.
    EXPECT_EQ(Word(dst, 8, 3), 0xFFFF);
    Fill(src, {255, 255, 255, 127});
    PF_ImageOps::Dither32To15(&src, &dst);
    EXPECT_EQ(Word(dst, 8, 3), 0x7FFF);
}

TEST(Dither, NoiseKeepsTheMeanAndRepeatsFromCallToCall)
{
    PF_BaseImage src, first, second;
    Make(src, 64, 64, 32);
    Fill(src, {100, 100, 100, 255});
    Make(first, 64, 64, 16);
    Make(second, 64, 64, 16);
    PF_ImageOps::Dither32To16(&src, &first);
    PF_ImageOps::Dither32To16(&src, &second);
    // Equal results mean that the noise carries no state over from one call to the next.
    EXPECT_TRUE(SamePixels(first, second));
    // Noise of 0..7 before truncation to 5 bits keeps the red mean near 100 + 3.5 - 3.5.
    double sum = 0;
    // Noise of 0..3 leaves 100 to 103, cut to 96, and 4..7 gives 104 to 107, cut to 104; in equal
    // shares the mean is 100. The shifts take the red field and scale it back to 0..248.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            sum += (Word(first, x, y) >> 11) << 3;
    EXPECT_NEAR(sum / (64 * 64), 100.0, 4.0);
}

TEST(Dither, PaletteColoursAreReproducedExactly)
{
    PF_BaseImage src, dst;
    Make(src, 6, 5, 32);
    Make(dst, 6, 5, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_TRUE(src.WriteColor(x, y, (x + y) % 2 ? rgb_color{255, 0, 0, 255} : rgb_color{255, 255, 255, 255}));
    // White and red are palette entries, so there is no error to spread and both settings must
    // give the same indices.
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        PF_ImageOps::Dither32To8(&src, &dst, dither, nullptr, -1);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(Index(dst, x, y), (x + y) % 2 ? 35 : 0) << x << "," << y;
    }
}

TEST(Dither, TransparentIndexIsKeptForTransparentPixelsOnly)
{
    PF_BaseImage src, dst;
    Make(src, 3, 3, 32);
    Make(dst, 3, 3, 8);
    Fill(src, {0, 0, 0, 255});
    // The hidden red must not matter: alpha 0 alone decides that this pixel gets the transparent
    // index.
    ASSERT_TRUE(src.WriteColor(1, 1, {200, 0, 0, 0}));
    PF_ImageOps::Dither32To8(&src, &dst, true, nullptr, 0);
    EXPECT_EQ(Index(dst, 1, 1), 0);
    EXPECT_EQ(Index(dst, 0, 0), 255);
    PF_ImageOps::Dither32To8(&src, &dst, true, nullptr, 255);
    EXPECT_EQ(Index(dst, 1, 1), 255);
    // Black normally lands on 255. With that index reserved, opaque black must move to 0 so that
    // it does not turn transparent.
    EXPECT_EQ(Index(dst, 0, 0), 0);
    EXPECT_EQ(Index(dst, 2, 2), 0);
}

TEST(Dither, ErrorDiffusionKeepsTheAverageColour)
{
    // A grey between two palette greys comes out as a mixture with the same mean.
    PF_Palette palette;
    const rgb_color greys[] = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    palette.InitializeFromColors(2, greys);
    PF_BaseImage src, dst;
    Make(src, 40, 40, 32);
    Make(dst, 40, 40, 8);
    Fill(src, {64, 64, 64, 255});
    PF_ImageOps::Dither32To8(&src, &dst, true, &palette, -1);
    DumpForInspection(dst, "dither_grey64");
    int white = 0, inner = 0;
    // The first and last columns and the last row are left out of the average, which leaves 39 *
    // 38 = 1482 pixels.
    for (int y = 0; y < 39; ++y)
        for (int x = 1; x < 39; ++x, ++inner)
            white += Index(dst, x, y) == 1;
    // About a quarter of the pixels must be white: 1482 * 64 / 255 is roughly 372, and the
    // tolerance of 6 allows some 35 either way.
    EXPECT_NEAR(255.0 * white / inner, 64.0, 6.0);
    // Without dither every pixel takes the nearest colour.
    PF_ImageOps::Dither32To8(&src, &dst, false, &palette, -1);
    // 64 is closer to 0 than to 255, so plain matching gives index 0.
    EXPECT_EQ(Index(dst, 20, 20), 0);
}

TEST(Dither, OneRowImagesUseNoiseAndBadTargetsAreLeftAlone)
{
    PF_BaseImage src, dst, small;
    Make(src, 5, 1, 32);
    Fill(src, {255, 255, 255, 255});
    Make(dst, 5, 1, 8);
    PF_ImageOps::Dither32To8(&src, &dst, true, nullptr, -1);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Index(dst, x, 0), 0);
    // A target smaller than the source, or of the wrong depth, is not written.
    Make(small, 4, 1, 8);
    // The 7s reveal a write: small is one pixel narrower than the source, and its 8 bits are also
    // the wrong depth for Dither32To16.
    std::memset(small.fPixels, 7, 4);
    PF_ImageOps::Dither32To8(&src, &small, true, nullptr, -1);
    PF_ImageOps::Dither32To16(&src, &small);
    EXPECT_EQ(Index(small, 3, 0), 7);
    // A 32-bit target is the wrong depth here; the call only has to return.
    PF_ImageOps::Dither32To8(&src, &src, true, nullptr, -1);
}
