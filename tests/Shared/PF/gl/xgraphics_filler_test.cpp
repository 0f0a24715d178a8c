/*
 * Checks how XGraphics fills textured polygons, first in software and then with OpenGL drawing
 * switched on. In the software tests UseTexture loads texels, Quad turns pixel corners into
 * normalised ones, and Fill sends the polygon to DrawPoly, the fixed-point walker, or to
 * DrawPoly_f, the float walker; the result is read back from the target as raw 32-bit words. The
 * OpenGL fixture has both a framebuffer and an image, so a test can tell which path a polygon
 * took. Corners are computed from the half sizes of the attached image, so attaching must come
 * before building a polygon.
 */
#include "xgraphics.h"

#include "gl_test_context.h"
#include "pf_baseimage.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "pf_mipmap.h"
#include "pf_raster.h"
#include "pf_texturecache.h"
#include "pf_textureobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The two textured types filled here. Type 12 copies a texel unchanged once its alpha reaches 128
// and skips it below that; type 14 weights the texel by its alpha over the existing pixel.
constexpr unsigned char kAlphaTest = 12;
constexpr unsigned char kBlend = 14;

// Packs alpha into the lowest byte, then red, green and blue. Word(255, 10, 20, 30) is 0x1E140AFF,
// stored on a little-endian machine as the bytes 255, 10, 20, 30.
uint32_t Word(int a, int r, int g, int b)
{
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(r) << 8 | static_cast<uint32_t>(g) << 16 |
           static_cast<uint32_t>(b) << 24;
}

uint32_t At(const PF_image& image, int x, int y)
{
    uint32_t w;
    std::memcpy(&w, image.PixelAddress(x, y), 4);
    return w;
}

void Put(const PF_image& image, int x, int y, uint32_t w)
{
    std::memcpy(image.PixelAddress(x, y), &w, 4);
}

// A software context drawing into a 16 x 8 image; quads are given in pixels of
// the attached target and converted to the filler's normalised coordinates.
class TexturedPolygon : public ::testing::Test {
protected:
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        ASSERT_EQ(target.Initialize(16, 8, 32), 0);
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.BeginDraw();
    }

    // Expects w * h texels row by row; in a 2 x 2 texture, texel (1, 1) is texels[1 * 2 + 1]. A
    // failed ASSERT leaves this helper but not the test that called it.
    void UseTexture(int w, int h, std::vector<uint32_t> texels)
    {
        ASSERT_EQ(texture.Initialize(w, h, 32), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(texture, x, y, texels[static_cast<size_t>(y * w + x)]);
        g.SetTexture(&texture);
    }

    // Corners (left, top), (right, top), (right, bottom), (left, bottom) in
    // pixels, with u running left to right from u0 to u1 and v from 0 to 1.
    PF_poly Quad(unsigned char type, float left, float top, float right, float bottom, float u0 = 0, float u1 = 1) const
    {
        PF_poly p;
        p.type = type;
        p.count = 4;
        const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {0, 0, 1, 1};
        // Both axes are divided by the half height, so a pixel is equally large in x and y. On the
        // 16 x 8 target the halves are 8 and 4: x runs from -2 to 2, and y from 1 at the top to -1
        // at the bottom.
        const float half = g.fHalfHeight, halfWidth = g.fHalfWidth;
        for (int i = 0; i < 4; ++i) {
            p.pts[i].x = (xs[i] - halfWidth) / half;
            p.pts[i].y = (half - ys[i]) / half;
            p.pts[i].u = us[i];
            p.pts[i].v = vs[i];
        }
        return p;
    }

    // The float path reports true whatever was painted, so the result says something about the
    // fixed-point walker alone. Tests of the float walker have to look at the pixels.
    bool Fill(PF_poly p, bool floatWalker = false)
    {
        if (floatWalker) {
            g.DrawPoly_f(&p, true);
            return true;
        }
        return g.DrawPoly(&p, true);
    }

    // Counts words that are not zero, so the figure is meaningful only over a zeroed target and
    // with texels that are not zero themselves.
    int PaintedPixels() const
    {
        int count = 0;
        for (int y = 0; y < target.fHeight; ++y)
            for (int x = 0; x < target.fWidth; ++x)
                count += At(target, x, y) != 0;
        return count;
    }

    PF_BaseImage target, texture;
    XGraphics g;
};

TEST_F(TexturedPolygon, WholeTargetQuadPaintsEveryPixelOnce)
{
    UseTexture(1, 1, {Word(255, 10, 20, 30)});
    for (bool floatWalker : {false, true}) {
        SCOPED_TRACE(floatWalker);
        // Clearing here keeps the second walker from being credited with pixels of the first. The
        // float walker leaves out column 0, whose left edges lie on the quad's side: 15 x 8 = 120
        // pixels against 128.
        PF_ImageOps::Clear(&target, {0, 0, 0, 0});
        EXPECT_TRUE(Fill(Quad(kBlend, 0, 0, 16, 8), floatWalker));
        // The fixed-point walker paints the pixels whose centres lie inside;
        // the float walker those whose left edges lie right of the left side.
        EXPECT_EQ(PaintedPixels(), floatWalker ? 15 * 8 : 16 * 8);
        EXPECT_EQ(At(target, 0, 3), floatWalker ? 0u : Word(255, 10, 20, 30));
        EXPECT_EQ(At(target, 15, 7), Word(255, 10, 20, 30));
    }
}

TEST_F(TexturedPolygon, PolygonsOutsideTheTargetAreRejected)
{
    UseTexture(1, 1, {Word(255, 1, 2, 3)});
    EXPECT_FALSE(Fill(Quad(kBlend, -20, 0, -1, 8)));
    EXPECT_FALSE(Fill(Quad(kBlend, 0, 9, 16, 20)));
    EXPECT_EQ(PaintedPixels(), 0);
    PF_poly empty;
    EXPECT_FALSE(g.DrawPoly(&empty, true));
}

TEST_F(TexturedPolygon, WorldVertexBehindTheViewerRejectsThePolygon)
{
    UseTexture(1, 1, {Word(255, 1, 2, 3)});
    PF_Matrix& m = g.fMatrices[g.fMatrixIndex];
    m.Identity();
    m.m[3] = -0.1f;  // w = 1 - x / 10
    PF_poly p;
    p.type = kBlend;
    p.count = 3;
    // The vertices get w = 0.9, 0.5 and -0.2. One vertex behind the viewer is enough to drop the
    // whole polygon; it is not cut at the view plane.
    p.pts[0].x = 1, p.pts[0].y = 1;
    p.pts[1].x = 5, p.pts[1].y = 1;
    p.pts[2].x = 12, p.pts[2].y = 6;
    EXPECT_FALSE(g.DrawPoly(&p, false));
    EXPECT_EQ(PaintedPixels(), 0);
}

TEST_F(TexturedPolygon, WorldPolygonsGoThroughTheCurrentTransform)
{
    UseTexture(1, 1, {Word(255, 1, 2, 3)});
    g.fMatrices[g.fMatrixIndex].Identity();
    PF_poly p;
    p.type = kBlend;
    p.count = 4;
    const float xs[4] = {2, 6, 6, 2}, ys[4] = {1, 1, 5, 5};
    for (int i = 0; i < 4; ++i)
        p.pts[i].x = xs[i], p.pts[i].y = ys[i];
    EXPECT_TRUE(g.DrawPoly(&p, false));
    EXPECT_EQ(PaintedPixels(), 16);
    EXPECT_NE(At(target, 2, 1), 0u);
    EXPECT_NE(At(target, 5, 4), 0u);
    EXPECT_EQ(At(target, 6, 4), 0u);
}

// The two alphas sit on either side of the threshold. At 128 the expected word equals the texel,
// alpha included, because this type copies; blending would have halved the colours.
TEST_F(TexturedPolygon, AlphaTestDrawsTexelsFromHalfAlphaOpaque)
{
    for (int alpha : {127, 128}) {
        SCOPED_TRACE(alpha);
        PF_ImageOps::Clear(&target, {0, 0, 0, 0});
        UseTexture(1, 1, {Word(alpha, 200, 100, 50)});
        for (bool floatWalker : {false, true}) {
            Fill(Quad(kAlphaTest, 0, 0, 16, 8), floatWalker);
            EXPECT_EQ(At(target, 3, 3), alpha == 128 ? Word(128, 200, 100, 50) : 0u);
        }
    }
}

TEST_F(TexturedPolygon, WrapClampsToEdgeTexelsOrLeavesPixelsAlone)
{
    const uint32_t red = Word(255, 255, 0, 0), blue = Word(255, 0, 0, 255);
    UseTexture(2, 1, {red, blue});
    // u from -0.5 to 1.5 of the texture width across the target.
    g.fTextureWrap = 0;
    Fill(Quad(kBlend, 0, 0, 16, 8, -0.5f, 1.5f));
    for (int x = 0; x < 16; ++x)
        EXPECT_TRUE(At(target, x, 4) == red || At(target, x, 4) == blue) << x;
    EXPECT_EQ(At(target, 0, 4), red);
    EXPECT_EQ(At(target, 15, 4), blue);

    PF_ImageOps::Clear(&target, {0, 0, 0, 0});
    g.fTextureWrap = 2;
    Fill(Quad(kBlend, 0, 0, 16, 8, -0.5f, 1.5f));
    // Wrap mode 2 skips pixels outside the texture. With u growing by about 0.13 per pixel, pixels
    // 0 and 15 fall outside, pixel 5 lands near 0.17 in the red half and pixel 10 near 0.83 in the
    // blue half.
    EXPECT_EQ(At(target, 0, 4), 0u);
    EXPECT_EQ(At(target, 15, 4), 0u);
    EXPECT_EQ(At(target, 5, 4), red);
    EXPECT_EQ(At(target, 10, 4), blue);
}

// Spans that start or end outside the texture are limited where they lie
// outside, whichever end that is, and spans wholly inside read their texels as
// they are: row 0 of the texture shows red and blue only. Past the right edge
// of row 0 lies row 1 in memory: a position not limited there would read its
// green.
TEST_F(TexturedPolygon, SpansLeavingTheTextureAreLimitedAtEitherEnd)
{
    const uint32_t red = Word(255, 255, 0, 0), blue = Word(255, 0, 0, 255), green = Word(255, 0, 255, 0);
    // For each wrap mode, one span ends outside on the right, one starts outside on the left and
    // one stays inside.
    const struct {
        int wrap;
        float u0, u1;
    } cases[] = {{0, 0.0f, 1.5f}, {0, -0.5f, 1.0f}, {0, 0.2f, 0.9f}, {2, 0.0f, 1.5f}, {2, -0.5f, 1.0f}, {2, 0.2f, 0.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << ", u " << c.u0 << " to " << c.u1);
        UseTexture(2, 2, {red, blue, green, green});
        PF_ImageOps::Clear(&target, {0, 0, 0, 0});
        g.fTextureWrap = c.wrap;
        Fill(Quad(kBlend, 0, 0, 16, 8, c.u0, c.u1));
        bool painted = false;
        for (int x = 0; x < 16; ++x) {
            // Target row 1 of 8 lies in the upper half of the quad, so v selects texture row 0,
            // the one without green.
            const uint32_t pixel = At(target, x, 1);
            EXPECT_TRUE(pixel == red || pixel == blue || (c.wrap == 2 && pixel == 0u)) << x << ": " << pixel;
            painted = painted || pixel != 0u;
        }
        // Mode 2 accepts untouched pixels above, so this makes sure the whole span was not
        // skipped.
        EXPECT_TRUE(painted);
    }
}

// The steps build on each other: each mode starts from the mask the previous one left, so their
// order matters. Mode 12 is 8 and 4 combined.
TEST_F(TexturedPolygon, DrawModesPaintAndMaskWithSolidTexels)
{
    // One texel per target column: the left half solid, the right half clear.
    const uint32_t solid = Word(255, 0, 255, 0);
    std::vector<uint32_t> texels(16, 0);
    std::fill(texels.begin(), texels.begin() + 8, solid);
    UseTexture(16, 1, texels);
    auto maskAt = [&](int x, int y) { return g.fMask[static_cast<size_t>(y * 16 + x)]; };
    g.PushMask(false);
    const uint8_t bit = g.fMaskBit;

    g.SetDrawMode(8);  // adds solid texels, paints nothing
    Fill(Quad(kAlphaTest, 0, 0, 16, 8));
    EXPECT_EQ(PaintedPixels(), 0);
    EXPECT_EQ(maskAt(2, 2) & bit, bit);
    EXPECT_EQ(maskAt(13, 2) & bit, 0);

    g.SetDrawMode(4);  // paints only inside the mask
    // With u held at 0, column 13 samples a solid texel as well. Its staying clear therefore
    // proves that the mask stopped it, not that the texel was transparent.
    Fill(Quad(kBlend, 0, 0, 16, 8, 0.0f, 0.0f));  // every pixel samples the solid texel
    EXPECT_EQ(At(target, 2, 2), solid);
    EXPECT_EQ(At(target, 13, 2), 0u);

    g.SetDrawMode(16);  // removes solid texels from the mask
    Fill(Quad(kAlphaTest, 0, 0, 8, 8, 0.0f, 0.0f));
    EXPECT_EQ(maskAt(2, 2) & bit, 0);

    // Mode 4 painted the left half and mode 16 emptied its mask, so after this clear both results
    // of mode 12 have to come from its own fill.
    PF_ImageOps::Clear(&target, {0, 0, 0, 0});
    g.SetDrawMode(12);  // paints and adds
    Fill(Quad(kAlphaTest, 0, 0, 16, 8));
    EXPECT_EQ(At(target, 2, 2), solid);
    EXPECT_EQ(At(target, 13, 2), 0u);
    EXPECT_EQ(maskAt(2, 2) & bit, bit);
    EXPECT_EQ(maskAt(13, 2) & bit, 0);
    g.PopMask();
}

TEST_F(TexturedPolygon, FloatWalkerPaintsOnceOrNotByDrawMode)
{
    UseTexture(1, 1, {Word(128, 200, 100, 50)});
    g.PushMask(true);
    struct Case {
        unsigned mode;
        uint32_t expected;
    };
    // Half alpha over transparent black: half the colour, alpha 64 + 128; a
    // second pass would change it again.
    for (const Case c : {Case{4, 0u}, Case{8, 0u}, Case{12, Word(192, 100, 50, 25)}}) {
        SCOPED_TRACE(c.mode);
        PF_ImageOps::Clear(&target, {0, 0, 0, 0});
        g.SetDrawMode(c.mode);
        Fill(Quad(kBlend, 0, 0, 16, 8), true);
        EXPECT_EQ(At(target, 5, 5), c.expected);
    }
    g.PopMask();
}

// Draw mode 2 leaves out alternate 4 x 4 blocks. Bit 2 of x ^ y decides: (0, 0) gives 0 and is
// painted, (4, 0) gives 4 and stays clear, (4, 4) gives 0 again.
TEST_F(TexturedPolygon, HatchModeShowsTheCheckerboard)
{
    UseTexture(1, 1, {Word(255, 9, 9, 9)});
    g.SetDrawMode(2);
    Fill(Quad(kBlend, 0, 0, 16, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(At(target, x, y) != 0, ((x ^ y) & 4) == 0) << x << "," << y;
}

TEST_F(TexturedPolygon, HalfWeightAddsHalvesAndAlpha)
{
    UseTexture(1, 1, {Word(128, 200, 100, 50)});
    Fill(Quad(kBlend, 0, 0, 16, 8));
    EXPECT_EQ(At(target, 4, 4), Word(192, 100, 50, 25));
}

// The drawing colour's alpha multiplies the weight of the texel. Its black RGB plays no part, or
// the red byte would come out as 0 instead of 40.
TEST_F(TexturedPolygon, ColourAlphaScalesTheTexelWeight)
{
    UseTexture(1, 1, {Word(255, 200, 0, 0)});
    PF_ImageOps::Clear(&target, {0, 0, 0, 255});
    g.SetColor(0, 0, 0, 51);  // weight 51 of 255
    Fill(Quad(kBlend, 0, 0, 16, 8));
    const uint32_t p = At(target, 4, 4);
    EXPECT_EQ(p & 0xFF, 255u);
    EXPECT_EQ((p >> 8) & 0xFF, 40u);  // 200 x 51 / 255
}

// The grey is the mean of 90, 30 and 60. The alpha of fTintColor sets how far it moves: 255 gives
// the full tint colour, 0 leaves plain grey. The pixel's own alpha is 255 either way.
TEST_F(TexturedPolygon, TintMixesTheTexelsGreyTowardsTheTintColour)
{
    UseTexture(1, 1, {Word(255, 90, 30, 60)});  // grey 60
    g.fTint = true;
    g.fTintColor = {255, 0, 0, 255};
    Fill(Quad(kBlend, 0, 0, 16, 8));
    EXPECT_EQ(At(target, 1, 1), Word(255, 255, 0, 0));
    g.fTintColor = {0, 0, 0, 0};
    Fill(Quad(kAlphaTest, 0, 0, 16, 8));
    EXPECT_EQ(At(target, 1, 1), Word(255, 60, 60, 60));
    g.fTint = false;
}

TEST_F(TexturedPolygon, OwnColourSamplingLetsTransparentTexelsBorrowColour)
{
    UseTexture(2, 1, {Word(255, 255, 0, 0), Word(0, 0, 0, 0)});
    g.fTextureOwnColor = true;
    // Pixels 1, 2 and 3 of each row sample u = 0, 0.5 and 1 texel.
    ASSERT_EQ(target.Initialize(5, 2, 32), 0);
    // The new size changes the half sizes, so the image is attached again before Quad reads them.
    ASSERT_EQ(g.AttachToImage(&target), 0);
    Fill(Quad(kBlend, 1, 0, 4, 2, 0.0f, 0.5f));
    EXPECT_EQ(At(target, 0, 0), 0u);
    EXPECT_EQ(At(target, 1, 0), Word(255, 255, 0, 0));
    EXPECT_EQ(At(target, 2, 0), Word(128, 255, 0, 0));  // red at half alpha, not dark red
    EXPECT_EQ(At(target, 3, 1), 0u);
    g.fTextureOwnColor = false;
}

TEST_F(TexturedPolygon, SixteenAndEightBitTargetsCopySolidTexels)
{
    for (int depth : {16, 8}) {
        SCOPED_TRACE(depth);
        PF_BaseImage small, tex;
        ASSERT_EQ(small.Initialize(4, 4, depth), 0);
        ASSERT_EQ(tex.Initialize(2, 1, depth), 0);
        const int bpp = depth / 8;
        const uint16_t solid = depth == 16 ? 0x8421 : 0x21;
        std::memcpy(tex.PixelAddress(0, 0), &solid, static_cast<size_t>(bpp));
        ASSERT_EQ(g.AttachToImage(&small), 0);
        g.SetTexture(&tex);
        PF_poly p = Quad(kBlend, 0, 0, 4, 4);
        EXPECT_TRUE(g.DrawPoly(&p, true));
        // Both start at zero because depth 8 fills just one of their two bytes, and the other must
        // match the zero upper byte of solid.
        uint16_t left = 0, right = 0;
        std::memcpy(&left, small.PixelAddress(0, 1), static_cast<size_t>(bpp));
        std::memcpy(&right, small.PixelAddress(3, 1), static_cast<size_t>(bpp));
        EXPECT_EQ(left, solid);
        EXPECT_EQ(right, 0);
    }
}

TEST_F(TexturedPolygon, TextureOfAnotherDepthPaintsNothing)
{
    PF_BaseImage grey;
    ASSERT_EQ(grey.Initialize(4, 4, 8), 0);
    // With 0xFF in each byte, row padding included, 8-bit data misread as 32-bit words would show
    // up as non-zero pixels.
    std::memset(grey.fPixels, 0xFF, static_cast<size_t>(grey.fRowBytes) * 4);
    g.SetTexture(&grey);
    Fill(Quad(kAlphaTest, 0, 0, 16, 8));
    Fill(Quad(kBlend, 0, 0, 16, 8), true);
    EXPECT_EQ(PaintedPixels(), 0);
}

TEST_F(TexturedPolygon, FloatWalkerPicksTheMipLevelBySize)
{
    PF_BaseImage large;
    ASSERT_EQ(large.Initialize(64, 64, 32), 0);
    PF_ImageOps::Clear(&large, {0, 0, 255, 255});
    PF_MipMap mip;
    mip.Initialize(&large);
    ASSERT_EQ(mip.fLevelCount, 5);
    ASSERT_EQ(target.Initialize(100, 100, 32), 0);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.fTextureMipMap = &mip;
    struct Case {
        float side;
        int width;
    };
    // The levels are 64, 32, 16, 8 and 4 wide, and the float walker takes the smallest one not
    // narrower than the quad: 10 gives 16, 40 gives 64. A side of 70 exceeds them all and gets the
    // largest. The draw leaves its choice in fTexture.
    for (const Case c : {Case{10, 16}, Case{70, 64}, Case{3, 4}, Case{40, 64}}) {
        SCOPED_TRACE(c.side);
        Fill(Quad(kBlend, 10, 10, 10 + c.side, 10 + c.side), true);
        EXPECT_EQ(g.fTexture.fWidth, c.width);
    }
    // The fixed-point walker always takes the full-size level.
    Fill(Quad(kBlend, 10, 10, 13, 13));
    EXPECT_EQ(g.fTexture.fWidth, 64);
    // g belongs to the fixture and outlives mip, so the pointer must be dropped before mip goes
    // out of scope.
    g.fTextureMipMap = nullptr;
}

TEST_F(TexturedPolygon, UntexturedTypesPaintNothingInSoftware)
{
    UseTexture(1, 1, {Word(255, 1, 2, 3)});
    for (unsigned char type : {0, 1, 3, 9, 13}) {
        SCOPED_TRACE(static_cast<int>(type));
        Fill(Quad(type, 0, 0, 16, 8));
        Fill(Quad(type, 0, 0, 16, 8), true);
    }
    EXPECT_EQ(PaintedPixels(), 0);
}

}  // namespace

// --- Through OpenGL ---

namespace {

// A 32 x 32 framebuffer prepared as the OpenGL view prepares its own, and a
// context in OpenGL mode attached to a same-size image.
class TexturedPolygonOpenGL : public ::testing::Test {
protected:
    static constexpr int kSize = 32;

    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        ASSERT_TRUE(fContext.Create(kSize, kSize)) << fContext.Error();
        PF_GL_SetViewport(kSize, kSize, 1.0);
        PF_GL_PrepareViewDrawing(kSize, kSize, false);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(fTarget.Initialize(kSize, kSize, 32), 0);
        ASSERT_EQ(fG.AttachToImage(&fTarget), 0);
        fG.fUseOpenGL = true;
        fG.BeginDraw();
        // White leaves texels unchanged under GL_MODULATE, which multiplies the two.
        fG.SetColor(255, 255, 255, 255);
    }

    // Runs before the fixture's members are destroyed, so the cache is shut down while the OpenGL
    // context still exists.
    void TearDown() override { PF_TextureCache::Shutdown(); }

    // Normalised corners of the square from (left, top) to (right, bottom) pixels.
    PF_poly Square(float left, float top, float right, float bottom) const
    {
        PF_poly p;
        p.type = 14;
        p.count = 4;
        const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            p.pts[i].x = (xs[i] - fG.fHalfWidth) / fG.fHalfHeight;
            p.pts[i].y = (fG.fHalfHeight - ys[i]) / fG.fHalfHeight;
            p.pts[i].u = us[i];
            p.pts[i].v = vs[i];
        }
        return p;
    }

    // Reads the whole framebuffer back on each call, so it suits a few probes rather than a loop
    // over pixels. Row 0 is the top, as in the target image.
    rgb_color Framebuffer(int x, int y)
    {
        fContext.ReadPixels(&fPixels);
        rgb_color c{};
        EXPECT_TRUE(fPixels.ReadColor(x, y, &c));
        return c;
    }

    bool TargetUntouched() const
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (At(fTarget, x, y) != 0)
                    return false;
        return true;
    }

    GLTestContext fContext;
    PF_BaseImage fTarget, fPixels;
    XGraphics fG;
};

TEST_F(TexturedPolygonOpenGL, QuadsDrawTheBoundTextureOfTheCache)
{
    PF_BaseImage quarters;
    ASSERT_EQ(quarters.Initialize(2, 2, 32), 0);
    Put(quarters, 0, 0, Word(255, 255, 0, 0));
    Put(quarters, 1, 0, Word(255, 0, 255, 0));
    Put(quarters, 0, 1, Word(255, 0, 0, 255));
    Put(quarters, 1, 1, Word(255, 0, 0, 0));
    PF_TextureObject* texture = PF_TextureCache::Instance()->LoadTexture(&quarters, false, false, false);
    ASSERT_NE(texture, nullptr);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->fTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    PF_poly quad = Square(0, 0, kSize, kSize);
    EXPECT_TRUE(fG.DrawPoly(&quad, true));
    glDisable(GL_TEXTURE_2D);
    // Each texel covers 16 pixels, so 4 and 27 lie well away from the border between texels, where
    // filtering could mix colours.
    EXPECT_EQ(Framebuffer(4, 4), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(Framebuffer(27, 4), (rgb_color{0, 255, 0, 255}));
    EXPECT_EQ(Framebuffer(4, 27), (rgb_color{0, 0, 255, 255}));
    EXPECT_EQ(Framebuffer(27, 27), (rgb_color{0, 0, 0, 255}));
    EXPECT_TRUE(TargetUntouched());
    PF_TextureCache::Instance()->ReleaseTexture(texture);
}

TEST_F(TexturedPolygonOpenGL, TrianglesAndQuadsGoToOpenGLEvenOutsideTheTarget)
{
    fG.SetColor(0, 0, 255, 255);
    // The software filler returns false for a polygon wholly left of the target. Here it is handed
    // on, and OpenGL does the clipping.
    PF_poly outside = Square(-20, 4, -4, 12);
    EXPECT_TRUE(fG.DrawPoly(&outside, true));
    PF_poly triangle = Square(4, 4, 20, 20);
    // The top left, top right and bottom right corners remain. Pixel (16, 6) lies above the
    // diagonal and is painted; (6, 16) lies below it and keeps the white background.
    triangle.count = 3;
    EXPECT_TRUE(fG.DrawPoly(&triangle, true));
    EXPECT_EQ(Framebuffer(16, 6), (rgb_color{0, 0, 255, 255}));
    EXPECT_EQ(Framebuffer(6, 16), (rgb_color{255, 255, 255, 255}));
    EXPECT_TRUE(TargetUntouched());
}

TEST_F(TexturedPolygonOpenGL, OtherVertexCountsFillTheImageInSoftware)
{
    PF_BaseImage texel;
    ASSERT_EQ(texel.Initialize(1, 1, 32), 0);
    Put(texel, 0, 0, Word(255, 10, 20, 30));
    fG.SetTexture(&texel);
    PF_poly pentagon = Square(0, 0, kSize, kSize);
    // The bottom left corner moves to index 4, and index 3 slides to the middle of the bottom
    // side, where x is (16 - 16) / 16 = 0. The outline is still the same square, and with a single
    // texel u and v do not matter.
    pentagon.count = 5;
    pentagon.pts[4] = pentagon.pts[3];
    pentagon.pts[3].x = (kSize / 2 - fG.fHalfWidth) / fG.fHalfHeight;  // a fifth corner on the bottom side
    EXPECT_TRUE(fG.DrawPoly(&pentagon, true));
    EXPECT_EQ(At(fTarget, 16, 16), Word(255, 10, 20, 30));
    EXPECT_EQ(Framebuffer(16, 16), (rgb_color{255, 255, 255, 255}));
}

// Stipple is OpenGL state that stays on until it is disabled, so one left over from the hatch
// mode, 2, would punch holes into later polygons. It is checked after each stroke.
TEST_F(TexturedPolygonOpenGL, BrushDabsGoToOpenGLAndLeaveNoStippleBehind)
{
    PF_BaseImage brush;
    ASSERT_EQ(brush.Initialize(4, 4, 32), 0);
    fG.SetTexture(&brush);
    fG.fMatrices[fG.fMatrixIndex].Identity();
    fG.SetColor(255, 0, 0, 255);
    for (unsigned mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        fG.SetDrawMode(mode);
        PF_Vector2 points[4] = {{4, 16}, {12, 16}, {20, 16}, {28, 16}};
        fG.BrushBezier(points, 6, 6, false, 0, 0, 1, false, 0, 1, -1, 2);
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    }
    EXPECT_EQ(Framebuffer(16, 16), (rgb_color{255, 0, 0, 255}));
    EXPECT_TRUE(TargetUntouched());
}

}  // namespace
