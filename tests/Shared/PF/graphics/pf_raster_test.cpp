/*
 * Exercises a polygon rasteriser by drawing small polygons into a tiny image that starts zeroed,
 * then comparing pixels, counts and return values with figures worked out by hand. The fixture
 * owns the image and the raster, and its helpers turn pixel positions into the normalised
 * coordinates the raster takes. A test first calls Target, which sizes and clears the image and
 * makes it the destination, then sets a colour or texture and draws. Two drawing calls are
 * covered, DrawPoly and DrawPoly_f, which place pixels and treat texel alpha differently.
 */
#include "pf_raster.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_palette.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

// What Pixel returns where nothing was drawn, because Target zeroes every byte.
constexpr rgb_color kClear{0, 0, 0, 0};

class Raster : public ::testing::Test {
protected:
    // The tables and the system palette are shared static data, so they are prepared before each
    // test body; Pixel and the shading tests read the palette directly.
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        PF_Palette::SystemPalette();
    }

    // Can be called again within a test to start from an empty image. It returns void because
    // ASSERT_EQ cannot be used in a function that returns a value.
    void Target(int w, int h, int depth = 32)
    {
        ASSERT_EQ(fImage.Initialize(w, h, depth), 0);
        // Rows are cleared one at a time through PixelAddress, so nothing is assumed about the
        // spacing between rows.
        for (int y = 0; y < h; ++y)
            std::memset(fImage.PixelAddress(0, y), 0, static_cast<size_t>(w * fImage.fBytesPerPixel));
        fRaster.SetDest(&fImage, nullptr);
    }

    // A vertex at target pixel (px, py), in the normalised form the rasteriser takes.
    PF_vertex At(float px, float py) const
    {
        // Both axes are divided by half the height, so x leaves the range -1 to 1 on wide targets:
        // at 64 by 4, px = 64 gives (64 - 32) / 2 = 16. The y axis points up, so py = 0 gives 1
        // and py = fHeight gives -1.
        const float half = static_cast<float>(fImage.fHeight) * 0.5f;
        PF_vertex v{};
        v.x = (px - static_cast<float>(fImage.fWidth) * 0.5f) / half;
        v.y = (half - py) / half;
        return v;
    }

    // Corners run top left, top right, bottom right, bottom left. Tests rely on this order: points
    // 0 and 3 form the left edge, 1 and 2 the right.
    PF_poly Quad(float left, float top, float right, float bottom, uint8_t type) const
    {
        PF_poly poly;
        poly.type = type;
        poly.count = 4;
        poly.pts[0] = At(left, top);
        poly.pts[1] = At(right, top);
        poly.pts[2] = At(right, bottom);
        poly.pts[3] = At(left, bottom);
        return poly;
    }

    rgb_color Pixel(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(fImage.ReadColor(x, y, &c, PF_Palette::gSysPalette.fColors));
        return c;
    }

    // The stored bytes without any colour conversion. Only fBytesPerPixel bytes are copied into a
    // zeroed value, so narrow pixels leave the rest at 0.
    uint32_t Raw(int x, int y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, fImage.PixelAddress(x, y), static_cast<size_t>(fImage.fBytesPerPixel));
        return value;
    }

    // Counts non-zero pixels, not writes. At 32 bits opaque black still counts, since its alpha
    // byte is 255.
    int CountPainted() const
    {
        int painted = 0;
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                painted += Raw(x, y) != 0;
        return painted;
    }

    // Declared before fRaster, so it is destroyed after the raster that was given its address.
    PF_BaseImage fImage;
    PF_Raster fRaster;
};

}  // namespace

TEST_F(Raster, FillsRowsAndColumnsWhoseCentresLieInsideTopAndLeftExclusive)
{
    Target(16, 16);
    PF_poly poly = Quad(1.5f, 0.5f, 4.5f, 2.5f, 0);
    ASSERT_TRUE(fRaster.DrawPoly(&poly));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Pixel 1 has its centre at 1.5, exactly on the left edge, and is left out; pixel 4
            // has its centre at 4.5, on the right edge, and is painted. Rows behave alike: 0.5
            // drops row 0 and 2.5 keeps row 2.
            const bool inside = (y == 1 || y == 2) && x >= 2 && x <= 4;
            EXPECT_EQ(Raw(x, y) != 0, inside);
        }
}

TEST_F(Raster, FloatWalkerPlacesPixelsAtIntegerPositions)
{
    Target(16, 16);
    PF_poly poly = Quad(2.0f, 0.5f, 5.0f, 1.5f, 3);
    for (PF_vertex& v : poly.pts)
        v.r = v.g = v.b = v.a = 1.0f;
    ASSERT_TRUE(fRaster.DrawPoly_f(&poly));
    for (int x = 0; x < 16; ++x) {
        SCOPED_TRACE(x);
        // Columns are tested at whole positions here: 2 lies on the left edge and is out, 5 lies
        // on the right edge and is in. Testing centres would have painted 2 to 4 instead.
        EXPECT_EQ(Raw(x, 1) != 0, x >= 3 && x <= 5);
    }
    EXPECT_EQ(CountPainted(), 3);
}

TEST_F(Raster, PolygonsOutsideTheTargetAreRejected)
{
    Target(10, 10);
    struct Case {
        uint8_t type;
        bool fixed;
        // The return value depends on the type: type 2 reports true although the quad lies wholly
        // left of the target. A true result therefore does not mean that pixels were painted.
        bool expected;
    } cases[] = {{0, true, false}, {2, true, true}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        PF_poly poly = Quad(-20.0f, 1.0f, -5.0f, 5.0f, c.type);
        EXPECT_EQ(c.fixed ? fRaster.DrawPoly(&poly) : fRaster.DrawPoly_f(&poly), c.expected);
        EXPECT_EQ(CountPainted(), 0);
    }
}

TEST_F(Raster, MalformedPolygonsPaintNothing)
{
    Target(10, 10);
    PF_poly tooMany = Quad(1, 1, 8, 8, 0);
    tooMany.count = 9;
    EXPECT_FALSE(fRaster.DrawPoly(&tooMany));
    PF_poly none = Quad(1, 1, 8, 8, 0);
    none.count = 0;
    EXPECT_FALSE(fRaster.DrawPoly_f(&none));
    PF_poly notANumber = Quad(1, 1, 8, 8, 0);
    // One bad coordinate among four good ones is enough to reject the whole polygon.
    notANumber.pts[2].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(fRaster.DrawPoly(&notANumber));
    EXPECT_EQ(CountPainted(), 0);
}

TEST_F(Raster, HugeCoordinatesAreLimitedNotWrapped)
{
    Target(16, 8);
    PF_poly poly;
    poly.type = 0;
    poly.count = 3;
    // A triangle with its wide side far above the target and its tip far below. Around the target
    // it is still about 1e9 pixels wide, so all 128 pixels must be painted; coordinates that
    // wrapped would leave gaps.
    poly.pts[0] = At(-1e9f, -1e9f);
    poly.pts[1] = At(1e9f, -1e9f);
    poly.pts[2] = At(0.0f, 1e9f);
    ASSERT_TRUE(fRaster.DrawPoly(&poly));
    EXPECT_EQ(CountPainted(), 16 * 8);
}

TEST_F(Raster, ShadeLevelsRunFromBlackThroughTheColourToWhite)
{
    Target(4, 4);
    fRaster.SetColor(255, 0, 0);
    // Shading starts from the palette entry nearest to hand, fColor8, not from the exact colour
    // set, so the expectation is read from the palette. An entry holds red, green and blue from
    // bit 8 upwards.
    const rgb_color plain = [&] {
        const uint32_t v = PF_Palette::gSysPalette.fColors[fRaster.fColor8];
        return rgb_color{uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), 255};
    }();
    struct Case {
        float shade;
        // Level 128 of 255 is the unchanged colour; lower levels go towards black and higher ones
        // towards white.
        rgb_color expected;
    } cases[] = {{0.0f, {0, 0, 0, 255}}, {1.0f, {255, 255, 255, 255}}, {128.0f / 255.0f, plain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shade);
        PF_poly poly = Quad(0, 0, 4, 4, 1);
        for (PF_vertex& v : poly.pts)
            v.shade = c.shade;
        ASSERT_TRUE(fRaster.DrawPoly(&poly));
        EXPECT_EQ(Pixel(2, 2), c.expected);
    }
}

TEST_F(Raster, FlatColourMatchesEveryTargetDepth)
{
    struct Case {
        int depth;
        uint32_t expected;
    };
    // Supplies the 15-bit and 8-bit forms of the colour without needing an image.
    PF_Raster probe;
    probe.SetDest(nullptr, nullptr);
    probe.SetColor(200, 100, 50);
    // At 32 bits alpha is the lowest byte, then red, green and blue, which makes 0x3264C8FF here.
    // Depths 15 and 16 share one value.
    const Case cases[] = {{32, 255u + (200u << 8) + (100u << 16) + (50u << 24)},
                          {16, probe.fColor15},
                          {15, probe.fColor15},
                          {8, probe.fColor8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Target(6, 6, c.depth);
        fRaster.SetColor(200, 100, 50);
        PF_poly poly = Quad(0, 0, 6, 6, 0);
        ASSERT_TRUE(fRaster.DrawPoly(&poly));
        EXPECT_EQ(Raw(3, 3), c.expected);
    }
}

TEST_F(Raster, VertexColoursInterpolateAcrossTheSpan)
{
    Target(64, 4);
    PF_poly poly = Quad(0, 0, 64, 4, 2);
    poly.pts[0].r = poly.pts[3].r = 1.0f;  // red on the left
    poly.pts[1].b = poly.pts[2].b = 1.0f;  // blue on the right
    ASSERT_TRUE(fRaster.DrawPoly(&poly));
    for (int x : {0, 16, 32, 48, 63}) {
        SCOPED_TRACE(x);
        const rgb_color c = Pixel(x, 2);
        // Colour is taken at the pixel centre: for x = 16, t = 16.5 / 64 = 0.258, so red is about
        // 189 and blue about 66. The tolerance of 5 leaves room for rounding in the walker.
        const float t = (static_cast<float>(x) + 0.5f) / 64.0f;
        EXPECT_NEAR(c.r, 255.0f * (1.0f - t), 5.0f);
        EXPECT_NEAR(c.b, 255.0f * t, 5.0f);
        EXPECT_EQ(c.a, 255);
    }
}

TEST_F(Raster, VertexColoursOnTwoByteTargetsAreFiveFiveFive)
{
    Target(4, 4, 16);
    PF_poly poly = Quad(0, 0, 4, 4, 2);
    for (PF_vertex& v : poly.pts)
        v.g = 1.0f;
    ASSERT_TRUE(fRaster.DrawPoly(&poly));
    // Full green is 31 in five bits, starting at bit 5, which is 992. A six-bit green would give
    // 63 << 5.
    EXPECT_EQ(Raw(1, 1), 31u << 5);
}

TEST_F(Raster, TexelTransparencyRulesOfTheTwoWalkers)
{
    Target(4, 1);
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(4, 1, 32), 0);
    // Values on either side of both thresholds: 0 against 1 for the fixed-point walker, 127
    // against 128 for the float one.
    const uint8_t alphas[4] = {1, 127, 128, 0};
    for (int x = 0; x < 4; ++x)
        ASSERT_TRUE(texture.WriteColor(x, 0, {200, 10, 10, alphas[x]}));
    fRaster.SetTexture(&texture);
    auto texturedQuad = [&](float left, float right) {
        PF_poly poly = Quad(left, 0, right, 1, 12);
        poly.pts[0].u = poly.pts[3].u = 0.0f;
        poly.pts[1].u = poly.pts[2].u = 1.0f;
        return poly;
    };
    PF_poly fixedQuad = texturedQuad(0, 4);
    ASSERT_TRUE(fRaster.DrawPoly(&fixedQuad));
    EXPECT_EQ(Pixel(0, 0).a, 1);  // the fixed-point walker writes any non-zero alpha
    EXPECT_EQ(Pixel(3, 0), kClear);

    // Clears the result of the first draw, which would otherwise still show at pixel 1. The
    // texture set on fRaster stays in use.
    Target(4, 1);
    PF_poly floatQuad = texturedQuad(-0.5f, 3.5f);  // texel k lands on pixel k
    ASSERT_TRUE(fRaster.DrawPoly_f(&floatQuad));
    // Pixel 1 sits at u = 1.5 / 4, inside texel 1, whose alpha of 127 is just too low for the
    // float walker.
    EXPECT_EQ(Pixel(1, 0), kClear);
    EXPECT_EQ(Pixel(2, 0).a, 128);
}

TEST_F(Raster, AveragedTexelOverClearAndOpaquePixels)
{
    Target(2, 1);
    ASSERT_TRUE(fImage.WriteColor(1, 0, {100, 100, 100, 255}));
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(1, 1, 32), 0);
    ASSERT_TRUE(texture.WriteColor(0, 0, {200, 0, 50, 255}));
    fRaster.SetTexture(&texture);
    PF_poly poly = Quad(0, 0, 2, 1, 10);
    ASSERT_TRUE(fRaster.DrawPoly(&poly));
    EXPECT_EQ(Pixel(0, 0), (rgb_color{200, 0, 50, 255}));
    // Red is 100 + 50 and blue 25 + 50. Alpha is 254 rather than 255 because each side is halved
    // before adding: 127 + 127. Over the clear pixel the texel is taken whole.
    EXPECT_EQ(Pixel(1, 0), (rgb_color{150, 50, 75, 254}));
}

TEST_F(Raster, SampledTransparentTexelsBorrowColourInsteadOfDarkening)
{
    Target(2, 2);
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(2, 1, 32), 0);
    ASSERT_TRUE(texture.WriteColor(0, 0, {255, 0, 0, 255}));
    fRaster.SetTexture(&texture);
    fRaster.fTextureWrap = 1;
    rgb_color s{};
    fRaster.SampleTexture(0x8000, 0, &s);  // halfway between the two texels
    // Only alpha is halved. Averaging red with the empty neighbour as well would give a dark
    // fringe of about 128.
    EXPECT_EQ(s, (rgb_color{255, 0, 0, 128}));

    fRaster.fTextureWrap = 2;
    fRaster.SampleTexture(-0x8000, 0, &s);
    // s still holds the red sample, so this also shows that a read beyond the edge overwrites the
    // output.
    EXPECT_EQ(s, kClear);
}

TEST_F(Raster, TextureReadsStayInsideTheTextureInEveryWrapMode)
{
    Target(8, 8);
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(2, 2, 32), 0);
    PF_ImageOps::Clear(&texture, {0, 255, 0, 255});
    fRaster.SetTexture(&texture);
    for (int wrap : {0, 1, 2})
        for (uint8_t type : {9, 12, 13, 14}) {
            SCOPED_TRACE(testing::Message() << "wrap " << wrap << " type " << int(type));
            fRaster.fTextureWrap = wrap;
            PF_poly poly = Quad(0, 0, 8, 8, type);
            // u runs from -3 to 5 and v up to 7, far past the texture on several sides. The draws
            // in this loop assert nothing, so a stray read would show only as a crash or in a
            // memory checker.
            poly.pts[0].u = poly.pts[3].u = -3.0f;
            poly.pts[1].u = poly.pts[2].u = 5.0f;
            poly.pts[2].v = poly.pts[3].v = 7.0f;
            fRaster.DrawPoly(&poly);
            PF_poly floatPoly = Quad(0, 0, 8, 8, type);
            floatPoly.pts[1].u = floatPoly.pts[2].u = 9.0f;
            fRaster.DrawPoly_f(&floatPoly);
        }
    // A texture of another depth than the type reads paints nothing.
    PF_BaseImage eightBit;
    ASSERT_EQ(eightBit.Initialize(2, 2, 8), 0);
    // The loop above left paint behind, and the count below needs an empty target.
    Target(8, 8);
    fRaster.SetTexture(&eightBit);
    PF_poly poly = Quad(0, 0, 8, 8, 9);
    ASSERT_TRUE(fRaster.DrawPoly(&poly));
    EXPECT_EQ(CountPainted(), 0);
}

TEST_F(Raster, ShadingTablesKeepTheFirstPalette)
{
    Target(2, 2);
    // Read after Target has set a destination without a palette. The table is static and outlasts
    // each test, so a later SetDest with another palette must leave it alone.
    const uint32_t before = PF_Raster::gShadingTable32[10][128];
    PF_Palette grey;
    rgb_color colours[1] = {{128, 128, 128, 255}};
    grey.InitializeFromColors(1, colours);
    grey.FinishInitialize();
    fRaster.SetDest(&fImage, &grey);
    EXPECT_TRUE(PF_Raster::gTablesInit);
    EXPECT_EQ(PF_Raster::gShadingTable32[10][128], before);
    // Level 128 is the palette colour with its alpha byte forced to 255.
    EXPECT_EQ(before, PF_Palette::gSysPalette.fColors[10] | 0xFF);
}
