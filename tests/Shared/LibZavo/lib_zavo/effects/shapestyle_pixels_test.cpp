// The pixels of the shaded, shadow, halo and spots effects, called as the final
// render calls them: the drawing context's image holds the shape, the area is
// in its pixels and the scratch image covers it.
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_randomnumbergenerator.h"
#include "shapeeffectpixels.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_shadow.h"
#include "ss_spots.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Angles in this file are in radians and name where the light comes from: 0 is the right, a
// quarter turn is above.
constexpr float kPi = 3.14159265f;

// A drawing context on a transparent image, a scratch image of the same size
// and a document `height` pixels high.
struct Canvas {
    // Effect sizes are fractions of the document's height, which is independent of the image's
    // size. With the default of 240, a test divides a pixel count by 240 to get the value to pass,
    // whatever image it draws on.
    Canvas(int width, int height, int docHeight = 240)
    {
        EXPECT_EQ(image.Initialize(width, height, 32), 0);
        EXPECT_EQ(scratch.Initialize(width, height, 32), 0);
        PF_ImageOps::Clear(&image, rgb_color{0, 0, 0, 0});
        // The scratch image starts with non-zero bytes, so an effect that reads it before writing
        // to it gives different pixels.
        PF_ImageOps::Clear(&scratch, rgb_color{9, 9, 9, 9});
        g.AttachToImage(&image);
        doc.fHeight = docHeight;
        doc.fWidth = docHeight * 4 / 3;
    }
    void Fill(PF_Rect r, rgb_color c)
    {
        // PF_Rect includes its right and bottom edges: (10, 10, 19, 19) is 10 x 10 pixels. A
        // failed ASSERT leaves just this function, and the calling test goes on.
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                ASSERT_TRUE(image.WriteColor(x, y, c));
    }
    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(image.ReadColor(x, y, &c));
        return c;
    }
    void Run(M_ShapeStyle& effect, PF_Rect area, bool finalPass = true, float scale = 1.0f)
    {
        // The tests look at `image` afterwards, so what the effect draws has to arrive there,
        // through the drawing context or through the region made from the image.
        PF_image region;
        ASSERT_EQ(PF_ImageOps::FillImage(&image, area, &region, true), 0);
        effect.Process2(&g, &region, area, PF_BBox(), &scratch, &doc, nullptr, scale, nullptr, finalPass, nullptr);
    }
    PF_BaseImage image, scratch;
    XGraphics g;
    ZavoDoc doc;
};

// The pixels whose alpha is not 0, outside the rectangle.
std::vector<std::pair<int, int>> VisibleOutside(const Canvas& c, PF_Rect r)
{
    std::vector<std::pair<int, int>> out;
    // The scan goes row by row, so the list is ordered by y and then x. With one pixel expected,
    // its entry is directly the place the effect moved it to.
    for (int y = 0; y < c.image.fHeight; ++y)
        for (int x = 0; x < c.image.fWidth; ++x)
            if ((x < r.left || x > r.right || y < r.top || y > r.bottom) && c.At(x, y).a != 0)
                out.emplace_back(x, y);
    return out;
}

}  // namespace

TEST(ShadowPixels, TheShadowFallsAwayFromTheLightByTheLimitedOffset)
{
    // With y pointing down, the expected shift is -cos(angle) x offset across and sin(angle) x
    // offset down. The default angle is 135 degrees, so 1.975 x 0.707 = 1.4 on both axes, which
    // lands on 1, 1. An offset of 300 is held at 256.
    const struct {
        const char* name;
        float angle;
        float offsetPixels;  // at a document 240 pixels high
        int dx, dy;          // expected; 0, 0: hidden under the shape
    } cases[] = {
        {"defaults: 1.975 pixels up-left light", 2.3561945f, 240.0f * 0.008230452f, 1, 1},
        {"light from the right", 0.0f, 10.0f, -10, 0},
        {"light from above, beyond the limit", kPi / 2, 300.0f, 0, 256},
        {"negative offset counts as 0", 0.0f, -5.0f, 0, 0},
        {"offset 0", 1.0f, 0.0f, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The shape is a single pixel, so another visible pixel can only be its shadow. The image
        // is large enough for the longest shift: 300 + 256 = 556 is still inside 700.
        Canvas c(700, 700);
        const PF_Rect shape(350, 300, 350, 300);
        c.Fill(shape, rgb_color{200, 20, 20, 255});
        // Blur 0 keeps the shadow one pixel large, and the opaque blue tells it from the red
        // shape.
        SS_Shadow effect(k.angle, k.offsetPixels / 240.0f, 0.0f, rgb_color{0, 0, 255, 255});
        c.Run(effect, PF_Rect(0, 0, 699, 699));
        const auto outside = VisibleOutside(c, shape);
        EXPECT_EQ(c.At(350, 300).r, 200);  // an opaque shape pixel hides its shadow
        if (k.dx == 0 && k.dy == 0) {
            EXPECT_TRUE(outside.empty());
            continue;
        }
        // This must stop the case, because the next lines read element 0, which an empty list does
        // not have.
        ASSERT_EQ(outside.size(), 1u);
        EXPECT_EQ(outside[0].first, 350 + k.dx);
        EXPECT_EQ(outside[0].second, 300 + k.dy);
        const rgb_color s = c.At(outside[0].first, outside[0].second);
        EXPECT_EQ(s.b, 255);
        EXPECT_EQ(s.a, 255);
    }
}

TEST(ShadowPixels, PaddingCoversOffsetAndTwiceTheBlur)
{
    SS_Shadow shadow;
    EXPECT_FLOAT_EQ(shadow.Padding(), 0.008230452f + 2.0f * 0.002057613f);
    SS_Shadow moved(0.0f, 0.1f, 0.02f, rgb_color{0, 0, 0, 255});
    EXPECT_FLOAT_EQ(moved.Padding(), 0.14f);
    SS_Shaded shaded;
    EXPECT_FLOAT_EQ(shaded.Padding(), 0.033333335f);
    SS_Halo halo;
    EXPECT_EQ(halo.Padding(), 0.0f);
}

TEST(ShadowPixels, PartlyCoveredShapePixelsMixOverTheShadowAndOnlyTheAreaChanges)
{
    Canvas c(60, 40);
    c.Fill(PF_Rect(10, 10, 19, 19), rgb_color{255, 255, 255, 128});
    c.Fill(PF_Rect(40, 10, 45, 15), rgb_color{0, 255, 0, 255});  // outside the area
    // Offset 0, black at alpha 96: the shadow sits under the shape.
    SS_Shadow effect(0.0f, 0.0f, 0.0f, rgb_color{0, 0, 0, 96});
    c.Run(effect, PF_Rect(5, 5, 30, 30));
    const rgb_color p = c.At(15, 15);
    // The shadow takes the copy's alpha scaled by the colour's: 128 x 96/255 =
    // 48. Mixed: 255 x 128/255 + 0 = 128; alpha 128 + 48 x 127/255 = 151.9.
    EXPECT_EQ(p.r, 128);
    // The alpha of 151.9 is rounded. The red of 128 is weighted by the shape's alpha and not
    // divided by the resulting one; divided, it would be 128 x 255 / 152 = 215.
    EXPECT_EQ(p.a, 152);
    EXPECT_EQ(c.At(25, 25).a, 0);          // no shadow where the copy is not
    EXPECT_EQ(c.At(42, 12).g, 255);        // beyond the area nothing changes
}

// The tinted column is the one that a copy of the square, moved one pixel towards the light,
// leaves uncovered. Moved right, the copy covers 11 to 20 and leaves column 10; moved left, it
// covers 9 to 18 and leaves 19. Offsets 0 and 0.4 both count as a whole pixel.
TEST(ShadedPixels, TheShadingLiesOnTheSideAwayFromTheLightAndStaysInside)
{
    const struct {
        const char* name;
        float angle, offsetPixels;
        int column;  // the one column tinted (blur 0, shift 1)
    } cases[] = {
        {"light from the right, offset 0 still moves one pixel", 0.0f, 0.0f, 10},
        {"light from the left, half a pixel", kPi, 0.4f, 19},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(40, 40);
        const PF_Rect square(10, 10, 19, 19);
        c.Fill(square, rgb_color{200, 200, 200, 255});
        SS_Shaded effect(k.angle, k.offsetPixels / 240.0f, 0.0f, rgb_color{0, 0, 0, 255});
        c.Run(effect, PF_Rect(0, 0, 39, 39));
        EXPECT_TRUE(VisibleOutside(c, square).empty());
        // The light is level in both cases, so there is no vertical shift and each row must look
        // the same, the top and bottom rows included.
        for (int y = 10; y <= 19; ++y)
            for (int x = 10; x <= 19; ++x)
                EXPECT_EQ(c.At(x, y).r, x == k.column ? 0 : 200) << x << "," << y;
    }
}

TEST(ShadedPixels, ShadingAlphaNeverExceedsTheColoursAlphaAndShadowOnlyReplacesTheShape)
{
    for (const bool shadowOnly : {false, true}) {
        SCOPED_TRACE(shadowOnly);
        Canvas c(60, 60);
        c.Fill(PF_Rect(10, 10, 49, 49), rgb_color{250, 250, 250, 255});
        SS_Shaded effect;  // 8 pixels up-left, blurred, black at 128
        effect.fShadowOnly = shadowOnly;
        c.Run(effect, PF_Rect(0, 0, 59, 59));
        // The search for the darkest pixel covers the whole square, so one pixel mixed with too
        // much black anywhere is enough to fail the exact check below.
        int darkest = 255;
        for (int y = 10; y <= 49; ++y)
            for (int x = 10; x <= 49; ++x)
                darkest = std::min<int>(darkest, c.At(x, y).r);
        // The integer division gives 32000 / 255 = 125, so the darkest value is 125. Because it is
        // compared for equality, the shading must reach its full alpha somewhere as well as not
        // exceed it.
        if (!shadowOnly) {
            // 250 mixed with black at 128/255 at most.
            EXPECT_EQ(darkest, 250 - 250 * 128 / 255);
            EXPECT_EQ(c.At(12, 12).r, 250);  // the lit corner is untouched
            EXPECT_LT(c.At(48, 48).r, 130);   // the far corner is shaded
        } else {
            // The light grey of the shape is gone and the shading stands alone, so the pixel is
            // pure black. Its alpha may fall a little short of 128 because the blur softens the
            // shading near the edges.
            EXPECT_EQ(c.At(48, 48).r, 0);
            EXPECT_GE(c.At(48, 48).a, 120);
            EXPECT_LE(c.At(48, 48).a, 128);
            EXPECT_EQ(c.At(12, 12).a, 0);
        }
    }
}

// The three areas lie to the left of, below and to the right of the image and share no pixel with
// it. The process call is made directly, since Run first asserts that a region can be made from
// the area.
TEST(ShadedPixels, AnAreaBesideTheImageDrawsNothing)
{
    Canvas c(20, 20);
    c.Fill(PF_Rect(0, 0, 19, 19), rgb_color{10, 20, 30, 255});
    SS_Shaded effect(0.0f, 0.0f, 0.0f, rgb_color{255, 0, 0, 255});
    PF_image region = c.image;
    for (const PF_Rect& area : {PF_Rect(-10, 0, -1, 19), PF_Rect(0, 20, 19, 30), PF_Rect(25, 0, 30, 5)}) {
        effect.Process2(&c.g, &region, area, PF_BBox(), &c.scratch, &c.doc, nullptr, 1.0f, nullptr, true, nullptr);
        // With the light on the right, the leftmost column is the one that gets tinted, so an
        // effect that ran over the whole image in spite of the area would turn this red from 10 to
        // 255.
        EXPECT_EQ(c.At(0, 0).r, 10);
    }
}

// The smallest alpha over the square, or 0 where it leaves the image; 255 for r < 0.
int BruteForceMinimum(const PF_image& src, int x, int y, int r)
{
    // For r = 14 in a 40 x 30 image, rows 14 and 15 still have their whole square inside; for r =
    // 15 no row has, so the minimum is 0 everywhere and the mask is full.
    if (x - r < 0 || y - r < 0 || x + r >= src.fWidth || y + r >= src.fHeight)
        return 0;
    int m = 255;
    // With r = -1 the loops run from y + 1 to y - 1 and do nothing, which leaves 255 and so an
    // empty mask. Byte 0 of a pixel is its alpha, followed by red, green and blue.
    for (int v = y - r; v <= y + r; ++v)
        for (int u = x - r; u <= x + r; ++u)
            m = std::min<int>(m, src.PixelAddress(u, v)[0]);
    return m;
}

TEST(HaloPixels, TheMaskIsTheInvertedSquareMinimumOfTheShapesAlpha)
{
    PF_RandomNumberGenerator rng;
    // The fixed seed gives the same shapes on each run, so a failing case can be repeated.
    rng.Seed(77);
    const struct {
        int width, height, r;
    } cases[] = {{40, 30, 0}, {40, 30, 1}, {40, 30, 3}, {41, 29, 7}, {40, 30, 14}, {40, 30, 15},
                 {40, 30, 40}, {40, 30, -1}, {1, 1, 0}, {97, 5, 2}, {5, 97, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " r " << k.r);
        PF_BaseImage shape, scratch;
        EXPECT_EQ(shape.Initialize(k.width, k.height, 32), 0);
        // The scratch image is wider and higher than the shape, so its rows cannot be addressed
        // with the shape's row length.
        EXPECT_EQ(scratch.Initialize(k.width + 9, k.height + 6, 32), 0);
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x) {
                // Mostly opaque with holes, so minima vary.
                const uint32_t n = rng.genrand_int32();
                uint8_t* p = shape.PixelAddress(x, y);
                // About one pixel in seven takes the top byte of the random number as its alpha,
                // which can be any value from 0 to 255.
                p[0] = static_cast<uint8_t>(n % 7 == 0 ? n >> 24 : 255);
                p[1] = p[2] = p[3] = 100;
            }
        PF_BaseImage expected;
        EXPECT_EQ(expected.Initialize(k.width, k.height, 32), 0);
        // The effect writes its result over the shape, so the alphas that the expected values are
        // computed from have to be copied first.
        PF_ImageOps::Blit(&shape, &expected, 0, 0);
        SS_Halo halo(k.r / 240.0f, 0.0f, rgb_color{255, 255, 0, 255}, true);
        ZavoDoc doc;
        doc.fHeight = 240;
        halo.Process2(nullptr, &shape, PF_Rect(), PF_BBox(), &scratch, &doc, nullptr, 1.0f, nullptr, true, nullptr);
        int wrong = 0;
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x) {
                const int mask = 255 - BruteForceMinimum(expected, x, y, k.r);
                // The halo's alpha is the mask limited by the shape's own alpha. With a minimum of
                // 60 the mask is 195: a pixel of alpha 200 gets 195, one of alpha 100 stays at
                // 100. Colour is compared just where something is visible.
                const int a = std::min<int>(mask, expected.PixelAddress(x, y)[0]);
                const uint8_t* p = shape.PixelAddress(x, y);
                wrong += p[0] != a || (a != 0 && (p[1] != 255 || p[2] != 255 || p[3] != 0));
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(HaloPixels, AnOpaqueSquareGetsABandInsideItsEdge)
{
    // Defaults at 240 pixels: r = 4, blur about 1.98, opaque yellow.
    Canvas c(60, 60);
    c.Fill(PF_Rect(10, 10, 49, 49), rgb_color{0, 0, 255, 255});
    PF_image region;
    ASSERT_EQ(PF_ImageOps::FillImage(&c.image, PF_Rect(5, 5, 54, 54), &region, true), 0);
    SS_Halo halo;
    halo.Process2(&c.g, &region, PF_Rect(5, 5, 54, 54), PF_BBox(), &c.scratch, &c.doc, nullptr, 1.0f, nullptr, true,
                  nullptr);
    // Squares of radius 4 centred on columns 10 to 13 reach past the left edge, so the mask is
    // full there. Around (30, 30) the square covers 26 to 34, all opaque, and the blur of about 2
    // does not carry the band that far.
    EXPECT_GT(c.At(10, 30).r, 240);  // the edge is yellow
    EXPECT_EQ(c.At(30, 30).r, 0);    // the middle keeps its colour
    EXPECT_EQ(c.At(30, 30).b, 255);
    EXPECT_EQ(c.At(4, 30).a, 0);     // nothing outside the shape
    EXPECT_EQ(c.At(10, 30).a, 255);
}

TEST(SpotsPixels, DefaultSpotsAreRedOnTheShapeOnlyAndRepeatExactly)
{
    // It lives outside the loop to carry the first run's pixels into the second, while canvas and
    // effect are built anew, so that no state kept in them can explain equal results.
    PF_BaseImage first;
    for (int run = 0; run < 2; ++run) {
        Canvas c(120, 90);
        // The lower 30 rows stay transparent although they belong to the area, which shows whether
        // spots are held to the shape.
        c.Fill(PF_Rect(0, 0, 119, 59), rgb_color{255, 255, 255, 255});
        SS_Spots spots;
        c.Run(spots, PF_Rect(0, 0, 119, 89));
        int red = 0, white = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
                const rgb_color p = c.At(x, y);
                red += p.r == 255 && p.g == 0 && p.b == 0;
                white += p.r == 255 && p.g == 255;
            }
        // 16 x 4 ellipses every 32 x 8 pixels: about a fifth of the area.
        EXPECT_GT(red, 120 * 60 / 10);
        // An ellipse of 16 x 4 covers about 50 of the 256 pixels in its cell, or some 1410 of
        // 7200. The bounds of 720 and 2400 leave room for moved spots and soft edges, whose mixed
        // pixels count as neither red nor white.
        EXPECT_LT(red, 120 * 60 / 3);
        EXPECT_GT(white, 120 * 60 / 2);
        EXPECT_TRUE(VisibleOutside(c, PF_Rect(0, 0, 119, 59)).empty());
        if (run == 0) {
            EXPECT_EQ(first.Initialize(120, 90, 32), 0);
            PF_ImageOps::Blit(&c.image, &first, 0, 0);
        } else {
            EXPECT_EQ(0, std::memcmp(first.fPixels, c.image.fPixels, static_cast<size_t>(first.fRowBytes) * 90));
        }
    }
}

TEST(SpotsPixels, AColourWithAlphaZeroLeavesTheShapeAndBadSizesDrawNothingWrong)
{
    // Spacings of 0 or below give no grid to lay spots on. The call must still return and keep the
    // shape opaque; its colour is left open here.
    for (float size : {0.0f, -1.0f}) {
        Canvas c(30, 30);
        c.Fill(PF_Rect(0, 0, 29, 29), rgb_color{1, 2, 3, 255});
        SS_Spots spots;
        spots.fLengthSpacing = size;
        spots.fWidthSpacing = size;
        spots.fSpotLength = size;
        c.Run(spots, PF_Rect(0, 0, 29, 29));
        EXPECT_EQ(c.At(15, 15).a, 255);
    }
    Canvas c(30, 30);
    c.Fill(PF_Rect(0, 0, 29, 29), rgb_color{1, 2, 3, 255});
    SS_Spots spots;
    // The sizes keep their defaults here, so the spots' alpha of 0 is the one reason for the shape
    // to come out unchanged.
    spots.fSpotColor.a = 0;
    c.Run(spots, PF_Rect(0, 0, 29, 29));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(c.At(x, y).r, 1);
}
