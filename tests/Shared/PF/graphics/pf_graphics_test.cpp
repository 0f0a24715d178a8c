/*
 * Draws into small in-memory images through PF_Graphics and checks the resulting pixels, along
 * with state such as the clip, masks, transform stack and draw mode. Most tests go through one
 * fixture: Target clears and attaches an image, the test sets colour and modes and draws, and the
 * helpers then read the image memory directly. Shapes follow a fixed order: BeginShape, then edges
 * or curves, then EndShape, which fills the outline and returns whether it closed. Expected
 * results come from exact polygon areas, hand-worked pixel sets, or a second drawing to compare
 * with. The last test aims random input at a target surrounded by guard bytes.
 */
#include "pf_graphics.h"

#include "pf_baseimage.h"
#include "pf_font.h"
#include "pf_imagedump.h"
#include "pf_imageops.h"
#include "pf_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr rgb_color kClear{0, 0, 0, 0};
// Its colour bytes are zero, so on a cleared target only the alpha of 255 tells a painted black
// pixel from a blank one.
constexpr rgb_color kBlack{0, 0, 0, 255};

// Holds one image and one drawing context per test. Target has to run before the pixel helpers,
// which read whatever memory fImage currently has. A blank pixel is defined as all zero bytes, and
// both Raw and CountPainted rest on that.
class Graphics : public ::testing::Test {
protected:
    // May be called again within a test to start from a blank picture. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void Target(int w, int h, int depth = 32)
    {
        ASSERT_EQ(fImage.Initialize(w, h, depth), 0);
        // Clears w pixels in each row through that row's own address, so it does not assume that
        // rows follow each other without padding.
        for (int y = 0; y < h; ++y)
            std::memset(fImage.PixelAddress(0, y), 0, static_cast<size_t>(w * fImage.fBytesPerPixel));
        ASSERT_EQ(fG.AttachToImage(&fImage), 0);
        fG.BeginDraw();
    }

    // Reads a pixel of any depth up to 32 bits. Only fBytesPerPixel bytes are copied and the rest
    // of the value stays zero; on a little-endian machine the first byte in memory ends up in the
    // low eight bits.
    uint32_t Raw(int x, int y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, fImage.PixelAddress(x, y), static_cast<size_t>(fImage.fBytesPerPixel));
        return value;
    }

    // Meaningful for 32-bit targets only, where alpha is the first byte of the pixel in memory.
    // Red, green and blue follow it in bits 8, 16 and 24.
    uint8_t Alpha(int x, int y) const { return static_cast<uint8_t>(Raw(x, y) & 0xFF); }

    // Counts nonzero pixels, so paint that leaves all bytes at zero does not count, while opaque
    // black does.
    int CountPainted() const
    {
        int painted = 0;
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                painted += Raw(x, y) != 0;
        return painted;
    }

    // The outline p[0] -> ... -> p[n-1] -> p[0] in target pixels (identity transform).
    void AddPolygon(const std::vector<PF_Vector2>& p)
    {
        // The modulo joins the last point back to the first. Call it between BeginShape and
        // EndShape; calling it twice puts two outlines into the same shape.
        for (size_t i = 0; i < p.size(); ++i) {
            PF_Vector2 edge[2] = {p[i], p[(i + 1) % p.size()]};
            fG.AddLine(edge, -1.0f, -1.0f);
        }
    }

    // Members are destroyed in reverse order, so fG goes away before the image it was attached to.
    PF_BaseImage fImage;
    PF_Graphics fG;
};

// The absolute value makes the winding direction irrelevant. For the square (10,10) to (20,20) the
// terms are -100, 200, 200 and -100, so twice is 200 and the area 100. It holds only for outlines
// that do not cross themselves.
double ShoelaceArea(const std::vector<PF_Vector2>& p)
{
    double twice = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PF_Vector2& a = p[i];
        const PF_Vector2& b = p[(i + 1) % p.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(twice) / 2.0;
}

// Includes the closing edge. The area tests scale their tolerance by it, because rasterising
// errors arise along the outline.
double Perimeter(const std::vector<PF_Vector2>& p)
{
    double length = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
        length += (p[(i + 1) % p.size()] - p[i]).Mag();
    return length;
}

// Turns a blend weight written by the anti-aliasing rasteriser back into the
// pixel coverage that produced it: the middle of the coverages the gamma curve
// maps to that weight.
std::vector<double> CoverageOfWeight()
{
    // The weight curve given for the rasteriser, by coverage.
    static const int kCurve[256] = {
        0,   0,   1,   1,   2,   2,   3,   4,   4,   5,   5,   6,   7,   7,   8,   8,   9,   10,  10,  11,  11,  12,
        13,  13,  14,  14,  15,  16,  16,  17,  18,  18,  19,  19,  20,  21,  21,  22,  22,  23,  24,  24,  25,  25,
        26,  27,  27,  28,  29,  29,  30,  30,  31,  32,  32,  33,  34,  34,  35,  36,  36,  37,  37,  38,  39,  39,
        40,  41,  41,  42,  43,  43,  44,  45,  45,  46,  47,  47,  48,  49,  49,  50,  51,  51,  52,  53,  53,  54,
        55,  55,  56,  57,  57,  58,  59,  60,  60,  61,  62,  62,  63,  64,  65,  65,  66,  67,  68,  68,  69,  70,
        71,  71,  72,  73,  74,  74,  75,  76,  77,  78,  78,  79,  80,  81,  82,  83,  83,  84,  85,  86,  87,  88,
        89,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 101, 102, 103, 104, 105, 106, 107, 108,
        109, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 127, 128, 129, 130, 131, 132,
        134, 135, 136, 137, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 153, 154, 155, 157, 158, 159, 161,
        162, 164, 165, 166, 168, 169, 171, 172, 174, 175, 177, 178, 180, 181, 183, 184, 186, 188, 189, 191, 192, 194,
        195, 197, 199, 200, 202, 204, 205, 207, 209, 210, 212, 214, 215, 217, 219, 220, 222, 224, 225, 227, 229, 230,
        232, 234, 236, 237, 239, 241, 242, 244, 246, 248, 249, 251, 253, 255};
    // Several coverages can share one weight, so they are summed and counted per weight. Coverages
    // 2 and 3 both give weight 1, which therefore maps back to 2.5 / 255.
    std::vector<double> sum(256, 0.0), count(256, 0.0);
    for (int c = 0; c < 256; ++c) {
        sum[static_cast<size_t>(kCurve[c])] += c;
        count[static_cast<size_t>(kCurve[c])] += 1;
    }
    std::vector<double> coverage(256, 0.0);
    // Weights the curve never produces, such as 113, become -1, so a pixel holding one pulls the
    // summed area down instead of passing as blank. Weight 0 is skipped and stays at coverage 0,
    // although coverage 1 also maps to it.
    for (int w = 1; w < 256; ++w)
        coverage[static_cast<size_t>(w)] = count[static_cast<size_t>(w)] > 0 ? sum[static_cast<size_t>(w)] / count[static_cast<size_t>(w)] / 255.0 : -1.0;
    return coverage;
}

// A star polygon around (cx, cy) with `points` tips.
std::vector<PF_Vector2> Star(float cx, float cy, float outer, float inner, int points, float turn)
{
    // Even vertices lie on the outer radius and odd ones on the inner, giving 2 * points vertices.
    // Equal radii turn the star into a regular polygon: 10 tips with both radii 40 make a 20-gon.
    std::vector<PF_Vector2> p;
    for (int i = 0; i < 2 * points; ++i) {
        const float angle = turn + static_cast<float>(i) * 3.14159265f / static_cast<float>(points);
        const float radius = (i & 1) ? inner : outer;
        p.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return p;
}

// An empty variable counts as unset. A configured folder is returned as it stands; only the
// fallback under the temporary directory is created here, and creating it again when it exists is
// no error.
std::string PictureFolder()
{
    const char* configured = std::getenv("ZAVO_TEST_IMAGE_DIR");
    if (configured && *configured)
        return configured;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zavo_graphics_pictures";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

// Clip edges are inclusive pixels, so a right edge of -1 on an unattached context means an empty
// clip, and a width of 100 gives 99. Attaching null reports an error and also drops the previous
// target's pixel pointer.
TEST_F(Graphics, AttachingSetsTheClipToTheWholeTarget)
{
    PF_Graphics fresh;
    EXPECT_EQ(fresh.fClipRect.right, -1);
    EXPECT_EQ(fresh.fClipRect.bottom, -1);
    Target(100, 50);
    EXPECT_EQ(fG.fClipRect.left, 0);
    EXPECT_EQ(fG.fClipRect.top, 0);
    EXPECT_EQ(fG.fClipRect.right, 99);
    EXPECT_EQ(fG.fClipRect.bottom, 49);
    EXPECT_EQ(fG.AttachToImage(nullptr), PF_Graphics::kErrNoImage);
    EXPECT_EQ(fG.fImage.fPixels, nullptr);
}

// At 70000 x 70000 the pixel count, 4.9 billion, no longer fits in 32 bits. The drawing and mask
// calls that follow the refusal must do nothing, since only one real byte stands behind fPixels.
TEST_F(Graphics, TargetsBeyondTheBufferLimitAreRefused)
{
    uint8_t byte = 0;
    PF_image huge;
    huge.fPixels = &byte;  // never read: the size alone is refused
    huge.fWidth = 70000;
    huge.fHeight = 70000;
    huge.fDepth = 32;
    huge.fBytesPerPixel = 4;
    huge.fRowBytes = 280000;
    EXPECT_EQ(fG.AttachToImage(&huge), PF_Graphics::kErrNoImage);
    fG.BeginDraw();
    fG.FillRect(PF_Rect(0, 0, 10, 10));
    fG.PushMask(true);
    EXPECT_EQ(fG.fMaskDepth, 0);
    EXPECT_EQ(byte, 0);
}

// The mode is a set of bits, of which only the low two survive without a mask; if none is left,
// mode 1 is used. So 12 is kept while a mask exists, and popping the last mask leaves 12 & 3 = 0,
// which becomes 1.
TEST_F(Graphics, DrawModesAreReducedWithoutAMask)
{
    Target(8, 8);
    struct Case {
        unsigned mode;
        bool masked;
        unsigned stored;
    } cases[] = {{8, false, 1}, {4, false, 1}, {2, false, 2}, {0, false, 1}, {12, true, 12}, {0, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mask has to exist before the mode is set, because SetDrawMode reduces the mode at
        // once.
        if (c.masked)
            fG.PushMask(true);
        fG.SetDrawMode(c.mode);
        EXPECT_EQ(fG.fDrawMode, c.stored);
        if (c.masked) {
            fG.PopMask();
            EXPECT_EQ(fG.fDrawMode, c.stored & 3 ? c.stored & 3 : 1u);
        }
    }
}

// Masks stop at their eight levels; transforms nest as deep as the groups of
// a document do, each pop giving back what its push kept.
TEST_F(Graphics, MasksStopAtTheirLimitAndTransformsNestAtAnyDepth)
{
    Target(8, 8);
    // Each level owns one bit of every mask byte. Pushes 0, 2, 4 and 6 start filled, giving 1 + 4
    // + 16 + 64 = 0x55; the ninth push finds all eight bits taken and changes nothing.
    for (int i = 0; i < 9; ++i)
        fG.PushMask(i % 2 == 0);
    EXPECT_EQ(fG.fMaskDepth, 8);
    EXPECT_EQ(fG.fMaskAllBits, 0xFF);
    EXPECT_EQ(fG.fMask[0], 0x55);  // levels 0, 2, 4, 6 filled
    // Two pops more than there are levels: the depth must stop at zero rather than go negative.
    for (int i = 0; i < 10; ++i)
        fG.PopMask();
    EXPECT_EQ(fG.fMaskDepth, 0);

    constexpr int kLevels = 1000;
    std::vector<float> kept{fG.CurrentTransform().m[12]};  // each level's translation
    for (int i = 0; i < kLevels; ++i) {
        fG.Push();
        fG.Translate(1.0f, 0.0f);
        kept.push_back(fG.CurrentTransform().m[12]);
    }
    EXPECT_EQ(fG.fMatrixIndex, kLevels);
    // The translations have to differ between levels, or the comparisons below would pass even if
    // a pop restored the wrong matrix.
    EXPECT_NE(kept.back(), kept[kLevels - 31]);
    // Walks from the innermost level to the base, checking before each pop. The pop at level 0 and
    // the one after the loop have nothing to undo and must leave the index at 0.
    for (int i = kLevels; i >= 0; --i) {
        ASSERT_EQ(fG.CurrentTransform().m[12], kept[static_cast<size_t>(i)]) << "level " << i;
        fG.Pop();
    }
    fG.Pop();
    EXPECT_EQ(fG.fMatrixIndex, 0);
}

// A context reused by another drawer starts from the defaults, without the
// font (not owned) that the previous drawer left in it.
TEST_F(Graphics, ResettingTheStateForgetsTheFont)
{
    Target(20, 10);
    // The test owns the font and fG only borrows the pointer. The font is freed when the test body
    // ends, while fG lives on in the fixture.
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    fG.fFont = font.get();
    fG.SetColor(10, 20, 30, 40);
    fG.SetPenWidth(5);
    fG.SetSmoothing(true);
    fG.SetClipRect(PF_Rect(2, 2, 5, 5));
    fG.ResetState();
    EXPECT_EQ(fG.fFont, nullptr);
    // The packed colour has alpha in its low byte, so 255 is black with full alpha.
    EXPECT_EQ(fG.fColor32, 255u);  // opaque black
    EXPECT_EQ(fG.fPenWidth, 1);
    EXPECT_FALSE(fG.fSmoothing);
    EXPECT_EQ(fG.fClipRect.right, 19);
    EXPECT_EQ(fG.fClipRect.bottom, 9);
}

// With a height of 100 one unit is 50 pixels, the origin sits at the centre (100, 50) and y points
// up. So (1, 1) lands at x = 100 + 50 = 150 and y = 50 - 50 = 0.
TEST_F(Graphics, CentredViewMapsUnitsToHalfTheHeight)
{
    Target(200, 100);
    fG.SetViewMode(2);
    fG.BeginDraw();
    PF_Point p;
    ASSERT_TRUE(fG.WorldToScreen(PF_Vector2(0, 0), p));
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);
    ASSERT_TRUE(fG.WorldToScreen(PF_Vector2(1, 1), p));
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 0);
    PF_Vector2 world;
    fG.ScreenToWorld(PF_Point(150, 0), world);
    EXPECT_NEAR(world.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 1.0f, 1e-5f);
    EXPECT_NEAR(fG.CurrentScale(false, PF_Vector2(0, 0)), 1.0f, 1e-3f);
}

// A failed conversion still writes the point, as (-10, -10), so callers must test the return
// value. The line has both ends behind the plane and is dropped whole.
TEST_F(Graphics, PointsBehindTheViewPlaneAreReported)
{
    Target(20, 20);
    PF_Matrix flip;
    flip.m[15] = -1.0f;  // every point gets W = -1
    fG.ApplyMatrix(flip);
    PF_Point p;
    EXPECT_FALSE(fG.WorldToScreen(PF_Vector2(3, 3), p));
    EXPECT_EQ(p.x, -10);
    EXPECT_EQ(p.y, -10);
    fG.DrawLine(1, 1, 10, 10);
    EXPECT_EQ(CountPainted(), 0);
}

TEST_F(Graphics, ClipRectanglesAreClampedToTheTarget)
{
    Target(40, 30);
    // The vertical edges are given in reverse and get ordered first, then clamped: rows 5 to 20
    // are 16 inclusive rows, and columns -10 to 100 become 0 to 39.
    fG.SetClipRect(PF_Rect(-10, 20, 100, 5));
    EXPECT_EQ(fG.fClipRect.left, 0);
    EXPECT_EQ(fG.fClipRect.top, 5);
    EXPECT_EQ(fG.fClipRect.right, 39);
    EXPECT_EQ(fG.fClipRect.bottom, 20);
    // The clip image is a view into the same pixels that starts at the clip's first row, so its
    // row 0 is row 5 of the target.
    EXPECT_EQ(fG.fClipImage.fPixels, fImage.PixelAddress(0, 5));
    EXPECT_EQ(fG.fClipImage.fHeight, 16);
    fG.SetColor(kBlack);
    fG.FillRect(PF_Rect(0, 0, 39, 29));
    EXPECT_EQ(CountPainted(), 40 * 16);
}

TEST_F(Graphics, PixelColorReadsTheFirstPixelOutsideTheTarget)
{
    Target(4, 4);
    ASSERT_TRUE(fImage.WriteColor(0, 0, {10, 20, 30, 40}));
    // The result packs red in the low byte and alpha in the high one, unlike the pixel in memory,
    // which starts with alpha.
    EXPECT_EQ(fG.PixelColor(-5, -5, true), 10u + (20u << 8) + (30u << 16) + (40u << 24));
}

TEST_F(Graphics, PickingReportsAndUndoesChangesInThePickSquare)
{
    Target(20, 20);
    fG.BeginPicking(PF_Point(10, 10), 2);
    fG.SetColor(kBlack);
    fG.FillRect(PF_Rect(0, 0, 3, 3));  // away from the pick square
    EXPECT_FALSE(fG.Pick());
    fG.FillRect(PF_Rect(9, 9, 9, 9));
    // Pick compares the pixels in the square with those kept by BeginPicking and puts the old ones
    // back when they differ. That is why (9, 9) is blank again and the next Pick finds nothing.
    EXPECT_TRUE(fG.Pick());
    EXPECT_EQ(Raw(9, 9), 0u);
    EXPECT_FALSE(fG.Pick());

    // A pick point left of the target matches nothing, and what is drawn meanwhile stays in the
    // picture.
    fG.BeginPicking(PF_Point(-3, 4), 2);
    fG.FillRect(PF_Rect(0, 0, 19, 19));
    EXPECT_FALSE(fG.Pick());
    EXPECT_NE(Raw(0, 4), 0u);
}

// A pick square as wide as a script may ask covers the whole target at any
// pixel scaling, and a point far outside it picks nothing.
TEST_F(Graphics, TheWidestPickSquareCoversTheTarget)
{
    Target(20, 20);
    for (const int scaling : {1, 2}) {
        SCOPED_TRACE(scaling);
        fG.SetViewPixelScaling(scaling);
        fG.BeginPicking(PF_Point(1, 1), std::numeric_limits<int>::max());
        // Written through fImage rather than fG: a pick detects changed pixels, not drawing calls.
        ASSERT_TRUE(fImage.WriteColor(19, 19, {10, 20, 30, 40}));
        EXPECT_TRUE(fG.Pick());
        // At a scaling of 2 this coordinate no longer fits in an int when multiplied, so the
        // scaling must not wrap it back into the target. The colour differs from the previous one
        // so that the pixel really changes.
        fG.BeginPicking(PF_Point(std::numeric_limits<int>::max(), 1), 2);
        ASSERT_TRUE(fImage.WriteColor(19, 19, {50, 20, 30, 40}));
        EXPECT_FALSE(fG.Pick());
    }
}

TEST_F(Graphics, SquareCoversThePixelsRightOfAndBelowItsEdges)
{
    Target(32, 32);
    fG.SetColor(kBlack);
    fG.BeginShape();
    AddPolygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    EXPECT_TRUE(fG.EndShape());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // A column equal to the left edge is left out and one equal to the right edge is
            // painted, while rows include the top and leave out the bottom. That makes 10 x 10
            // pixels, the exact area, and shapes sharing an edge neither overlap nor leave a gap.
            EXPECT_EQ(Raw(x, y) != 0, x >= 11 && x <= 20 && y >= 10 && y <= 19);
        }
}

// Rectangle edges are inclusive on all four sides, so 5 to 9 is five columns and 25 pixels in
// total. On a blank target the colour's alpha is stored unchanged, and an alpha of 0 paints
// nothing.
TEST_F(Graphics, FillRectCoversTheSamepixelsOpaqueOrTranslucent)
{
    for (uint8_t alpha : {255, 128}) {
        SCOPED_TRACE(int(alpha));
        Target(16, 16);
        fG.SetColor(rgb_color{200, 0, 0, alpha});
        fG.FillRect(PF_Rect(5, 5, 9, 9));
        EXPECT_EQ(CountPainted(), 25);
        EXPECT_NE(Raw(5, 5), 0u);
        EXPECT_NE(Raw(9, 9), 0u);
        EXPECT_EQ(Alpha(7, 7), alpha);
    }
    Target(16, 16);
    fG.SetColor(rgb_color{200, 0, 0, 0});
    fG.FillRect(PF_Rect(5, 5, 9, 9));
    EXPECT_EQ(CountPainted(), 0);
}

// Both outlines belong to one shape, which is filled by the even-odd rule: (16, 10) lies inside
// both rectangles, is crossed into twice and stays blank.
TEST_F(Graphics, FigureEightLeavesItsOverlapUnpaintedInBothRasterisers)
{
    for (bool external : {false, true}) {
        SCOPED_TRACE(external);
        Target(40, 20);
        fG.EnableExternalRaster(external);
        fG.SetColor(kBlack);
        fG.BeginShape();
        AddPolygon({{2, 2}, {22, 2}, {22, 18}, {2, 18}});
        AddPolygon({{12, 4}, {36, 4}, {36, 16}, {12, 16}});
        fG.EndShape();
        EXPECT_EQ(Alpha(5, 10), 255);
        EXPECT_EQ(Alpha(16, 10), 0);  // inside both outlines
        EXPECT_EQ(Alpha(30, 10), 255);
        fG.EnableExternalRaster(false);
    }
}

TEST_F(Graphics, OpenOutlinesAreReportedAndNotHatched)
{
    Target(20, 20);
    fG.SetColor(kBlack);
    fG.BeginShape();
    PF_Vector2 edge[2] = {{5, 2}, {8, 15}};
    fG.AddLine(edge, -1, -1);
    EXPECT_FALSE(fG.EndShape());

    // This flag is global and drawing only raises it, so it is cleared first; otherwise a value
    // left by earlier drawing could satisfy the check.
    gBadSelectedShape = 0;
    fG.SetDrawMode(2);
    fG.BeginShape();
    fG.AddLine(edge, -1, -1);
    fG.EndShape();
    EXPECT_EQ(gBadSelectedShape, 1);
    EXPECT_EQ(CountPainted(), 0);

    // Mode 2 is still set, since the draw mode persists from shape to shape. A closed outline is
    // hatched with a checkerboard instead of being filled solid.
    fG.BeginShape();
    AddPolygon({{0, 0}, {16, 0}, {16, 16}, {0, 16}});
    EXPECT_TRUE(fG.EndShape());
    EXPECT_NE(Raw(1, 1), 0u);   // cell (0, 0) of the checkerboard
    EXPECT_EQ(Raw(5, 1), 0u);   // cell (1, 0)
    EXPECT_NE(Raw(5, 5), 0u);   // cell (1, 1)
}

TEST_F(Graphics, MaskedPaintStaysInsideTheMask)
{
    Target(20, 20);
    // The mask starts empty, so mode 4 would paint nothing until mode 8 has put a shape into it.
    fG.PushMask(false);
    fG.SetDrawMode(8);  // the shape goes into the mask only
    fG.BeginShape();
    AddPolygon({{4, 4}, {10, 4}, {10, 10}, {4, 10}});
    fG.EndShape();
    EXPECT_EQ(CountPainted(), 0);
    fG.SetDrawMode(4);
    fG.SetColor(kBlack);
    fG.FillRect(PF_Rect(0, 0, 19, 19));
    // The square from 4 to 10 covers columns 5 to 10 and rows 4 to 9, which is 6 x 6 = 36 pixels.
    EXPECT_EQ(CountPainted(), 36);
    EXPECT_NE(Raw(5, 5), 0u);
    EXPECT_EQ(Raw(15, 15), 0u);

    fG.SetDrawMode(16);  // remove part of it again
    fG.BeginShape();
    AddPolygon({{4, 4}, {10, 4}, {10, 7}, {4, 7}});
    fG.EndShape();
    // The mask holds one byte per pixel, row by row, with bit 0 for the first level. The removed
    // shape covers rows 4 to 6, so the bit at (5, 5) is cleared and the one at (5, 8) stays.
    EXPECT_EQ(fG.fMask[static_cast<size_t>(5 * 20 + 5)] & 1, 0);
    EXPECT_EQ(fG.fMask[static_cast<size_t>(8 * 20 + 5)] & 1, 1);
}

TEST_F(Graphics, FilledPolygonsAgreeWithTheirExactArea)
{
    const std::vector<double> coverageOf = CoverageOfWeight();
    const std::vector<std::vector<PF_Vector2>> shapes = {
        Star(60.3f, 50.7f, 40.0f, 17.0f, 5, 0.3f),
        Star(70.0f, 55.0f, 45.5f, 44.0f, 24, 0.0f),
        {{10.25f, 10.5f}, {110.75f, 20.125f}, {50.5f, 90.875f}},
        {{5.5f, 5.5f}, {130.0f, 5.5f}, {130.0f, 6.25f}, {5.5f, 6.25f}},  // a sliver thinner than a pixel
    };
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        const double area = ShoelaceArea(shapes[i]);
        for (bool external : {true, false}) {
            SCOPED_TRACE(external);
            Target(140, 110);
            fG.EnableExternalRaster(external);
            fG.SetColor(kBlack);
            fG.BeginShape();
            AddPolygon(shapes[i]);
            fG.EndShape();
            fG.EnableExternalRaster(false);
            // Opaque black on a cleared target leaves the blend weight itself in the alpha byte,
            // so it can be turned back into coverage. The other rasteriser paints whole pixels,
            // each counted as 1.
            double covered = 0.0;
            for (int y = 0; y < fImage.fHeight; ++y)
                for (int x = 0; x < fImage.fWidth; ++x)
                    covered += external ? coverageOf[Alpha(x, y)] : (Alpha(x, y) ? 1.0 : 0.0);
            // Anti-aliased coverage is exact up to the weight steps along the
            // edges; whole pixels err by up to half a pixel along them.
            const double tolerance = external ? 0.01 * area + 0.02 * Perimeter(shapes[i])
                                              : 0.5 * Perimeter(shapes[i]);
            // For the sliver, the area is 93.375 and the perimeter 250.5, so the anti-aliased sum
            // may be off by 0.93 + 5.01, about 5.9 pixels.
            EXPECT_NEAR(covered, area, tolerance);
        }
    }
}

TEST_F(Graphics, AntiAliasedShapeBlendsByCoverageAndAlpha)
{
    Target(10, 10);
    ASSERT_TRUE(fImage.WriteColor(2, 2, {0, 0, 0, 255}));
    fG.EnableExternalRaster(true);
    fG.SetColor(rgb_color{255, 255, 255, 204});
    fG.BeginShape();
    AddPolygon({{1, 1}, {6, 1}, {6, 6}, {1, 6}});
    fG.EndShape();
    // A fully covered pixel moves 0.8 of the way from black to white.
    const uint32_t p = Raw(2, 2);
    // Red goes from 0 to 255 * 204 / 255 = 204, while the alpha of the opaque backdrop stays at
    // 255.
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 204, 1);
    EXPECT_EQ(p & 0xFF, 255u);
    // Half-covered edge pixels are lighter than full ones.
    Target(10, 10);
    fG.EnableExternalRaster(true);
    fG.SetColor(kBlack);
    fG.BeginShape();
    // The left edge at 1.5 cuts column 1 in half, and the other edges lie on pixel borders.
    AddPolygon({{1.5f, 1}, {6, 1}, {6, 6}, {1.5f, 6}});
    fG.EndShape();
    EXPECT_EQ(Alpha(1, 3), 85);  // coverage 128 through the weight curve
    EXPECT_EQ(Alpha(3, 3), 255);
}

TEST_F(Graphics, ShapesFarOutsideOrMalformedStayInsideTheTarget)
{
    for (bool external : {false, true}) {
        SCOPED_TRACE(external);
        Target(16, 16);
        fG.EnableExternalRaster(external);
        fG.SetColor(kBlack);
        fG.BeginShape();
        // These coordinates are far beyond the range of int, so they have to be clipped while
        // still floating point; converting them directly is undefined in C++.
        AddPolygon({{-1e30f, -1e30f}, {1e30f, -1e30f}, {1e30f, 1e30f}, {-1e30f, 1e30f}});
        fG.EndShape();
        EXPECT_EQ(CountPainted(), 256);
        // Ordered comparisons with NaN are false, so a range check can let it through. No pixels
        // are checked after these calls; the point is that they return without touching memory
        // outside the target.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        fG.BeginShape();
        AddPolygon({{nan, 2}, {5, nan}, {8, 8}});
        fG.EndShape();
        fG.DrawLine(nan, 0, 5, 5);
        fG.EnableExternalRaster(false);
    }
}

TEST_F(Graphics, DrawPolyMapsWorldVerticesThroughTheTransform)
{
    Target(32, 16);
    fG.SetColor(kBlack);
    PF_poly poly;
    poly.type = 0;
    poly.count = 4;
    const float corners[4][2] = {{4, 2}, {12, 2}, {12, 10}, {4, 10}};
    for (int i = 0; i < 4; ++i) {
        poly.pts[i].x = corners[i][0];
        poly.pts[i].y = corners[i][1];
    }
    fG.Translate(10, 3);
    ASSERT_TRUE(fG.DrawPoly(&poly, false));
    // The translation moves the square to 14..22 by 5..13. DrawPoly paints columns 14 to 21,
    // including the left edge and leaving out the right one, unlike outlines filled through
    // BeginShape.
    EXPECT_EQ(CountPainted(), 64);
    EXPECT_NE(Raw(14, 5), 0u);
    EXPECT_NE(Raw(21, 12), 0u);
    EXPECT_EQ(Raw(22, 12), 0u);
}

TEST_F(Graphics, ThinLinesWritePixelsAlongBresenhamSteps)
{
    Target(16, 16);
    fG.SetColor(kBlack);
    // _DrawLine takes pixel coordinates and includes both ends, so a line of no length still
    // paints one pixel, and one that is six columns long paints seven.
    fG._DrawLine(3, 3, 3, 3);
    EXPECT_EQ(CountPainted(), 1);
    Target(16, 16);
    fG._DrawLine(1, 1, 7, 4);
    // The error starts at 2|dy| - |dx| = 0, so the first step already moves a row.
    const int expected[][2] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}};
    EXPECT_EQ(CountPainted(), 7);
    for (const auto& p : expected) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        EXPECT_NE(Raw(p[0], p[1]), 0u);
    }
}

TEST_F(Graphics, ThickLinesSweepSquareOutlines)
{
    Target(16, 16);
    fG.SetColor(kBlack);
    fG.SetPenWidth(4);
    fG._DrawLine(8, 8, 8, 8);
    EXPECT_EQ(CountPainted(), 1);
    Target(16, 16);
    fG.SetPenWidth(4);
    fG._DrawLine(8, 8, 9, 8);
    // The outlines cover columns 6..9 and 7..10 of rows 6 to 9. Together they paint five pixels in
    // the top and bottom rows and four in each of the two middle rows, where only column 8 stays
    // blank: 10 + 8 = 18.
    EXPECT_EQ(CountPainted(), 18);  // two 4 x 4 outlines one pixel apart
    EXPECT_EQ(Raw(8, 7), 0u);       // inside both
    EXPECT_EQ(Raw(8, 8), 0u);
    EXPECT_NE(Raw(7, 7), 0u);
}

TEST_F(Graphics, AntiAliasedLineSpreadsOverThreeRows)
{
    Target(40, 20);
    fG.SetColor(kBlack);
    fG.SetSmoothing(true);
    fG._DrawLine(10, 10, 30, 10);
    // Filter weights 40, 255 and 45 scaled by the level-line factor 181/256.
    EXPECT_EQ(Alpha(20, 9), 28);
    // The scaled weights are truncated, not rounded: 255 * 181 / 256 = 180.3 gives 180 and 45 *
    // 181 / 256 = 31.8 gives 31.
    EXPECT_EQ(Alpha(20, 10), 180);
    EXPECT_EQ(Alpha(20, 11), 31);
    EXPECT_EQ(Alpha(20, 8), 0);
    EXPECT_EQ(Alpha(20, 12), 0);
}

TEST_F(Graphics, LinesIntoTwentyFourBitTargetsDrawNothing)
{
    Target(16, 16, 24);
    // White rather than black, because black in a pixel without alpha could be stored as zero and
    // pass for unpainted.
    fG.SetColor(rgb_color{255, 255, 255, 255});
    fG._DrawLine(1, 1, 12, 9);
    fG._HLine(0, 15, 3);
    fG._VLine(0, 15, 3);
    fG.SetSmoothing(true);
    fG._DrawLine(1, 1, 12, 9);
    fG.DarkenRect(PF_Rect(0, 0, 15, 15));
    EXPECT_EQ(CountPainted(), 0);
}

TEST_F(Graphics, SelectionRectScalesByThePixelScaling)
{
    Target(16, 16);
    // Each unit becomes two pixels and the edges are inclusive, so 1 turns into 2 and 3 turns into
    // 3 * 2 + 1 = 7.
    fG.SetViewPixelScaling(2);
    fG.SelectionRect(PF_Rect(1, 1, 3, 3), false);
    // The frame runs from (2, 2) to (7, 7), dotted every second pixel; the
    // corner (2, 2) is inverted by both of its lines and so comes back.
    EXPECT_EQ(Raw(2, 2), 0u);
    // Inverting flips the three colour bytes and leaves alpha alone, which is why the low byte is
    // still 0.
    EXPECT_EQ(Raw(4, 2), 0xFFFFFF00u);
    EXPECT_EQ(Raw(3, 2), 0u);
    EXPECT_EQ(Raw(2, 4), 0xFFFFFF00u);
    EXPECT_EQ(Raw(7, 4), 0xFFFFFF00u);
    EXPECT_EQ(Raw(8, 4), 0u);
    EXPECT_EQ(Raw(1, 1), 0u);
}

TEST_F(Graphics, DarkenRectDividesColourByEight)
{
    Target(4, 4);
    ASSERT_TRUE(fImage.WriteColor(1, 1, {200, 80, 16, 10}));
    fG.DarkenRect(PF_Rect(9, 0, 5, 3));  // ordered, it lies right of the target
    EXPECT_EQ(Raw(0, 0), 0u);
    fG.DarkenRect(PF_Rect(3, 3, -2, 0));  // ordered: -2..3 x 0..3
    rgb_color c{};
    ASSERT_TRUE(fImage.ReadColor(1, 1, &c));
    // 200, 80 and 16 divided by eight give 25, 10 and 2. Alpha is set to 255 whatever it was, so
    // the blank pixel (0, 0) becomes opaque black.
    EXPECT_EQ(c, (rgb_color{25, 10, 2, 255}));
    EXPECT_EQ(Raw(0, 0), 0xFFu);
}

TEST_F(Graphics, ContextsOnSeparateThreadsDrawTheSamePicture)
{
    // Each run has its own context on its own stack, so a difference between pictures points to
    // state shared between contexts.
    auto scene = [](PF_BaseImage* image) {
        PF_Graphics g;
        if (g.AttachToImage(image) != 0)
            return;
        g.BeginDraw();
        g.EnableExternalRaster(true);
        for (int i = 0; i < 20; ++i) {
            g.SetColor(rgb_color{uint8_t(i * 12), 80, uint8_t(255 - i * 12), 204});
            g.BeginShape();
            // The curve ends where it starts, so it closes the shape without a further edge.
            PF_Vector2 curve[4] = {{5.0f + i * 3, 10}, {90, 5.0f + i * 4}, {10, 90}, {5.0f + i * 3, 10}};
            g.AddBezier(curve);
            g.EndShape();
        }
    };
    // Sized before the threads start and not changed afterwards, because they hold pointers to its
    // elements.
    std::vector<PF_BaseImage> images(4);
    for (PF_BaseImage& image : images)
        ASSERT_EQ(image.Initialize(100, 100, 32), 0);
    PF_BaseImage reference;
    ASSERT_EQ(reference.Initialize(100, 100, 32), 0);
    scene(&reference);
    std::vector<std::thread> threads;
    for (PF_BaseImage& image : images)
        threads.emplace_back(scene, &image);
    for (std::thread& t : threads)
        t.join();
    for (const PF_BaseImage& image : images)
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(std::memcmp(image.PixelAddress(0, y), reference.PixelAddress(0, y), 400), 0);
}

// Leaves a picture for people to look at and checks only that the file was written. Its path is
// recorded as a property in the test report.
TEST_F(Graphics, TestScenePicturesAreWritten)
{
    // In view mode 2 a height of 200 makes one unit 100 pixels, so the view spans -1.6 to 1.6
    // across, and shifts of 0.6 put the two flowers 60 pixels either side of the centre.
    Target(320, 200);
    fG.Clear(rgb_color{240, 240, 235, 255});
    fG.SetViewMode(2);
    fG.BeginDraw();
    for (bool external : {false, true}) {
        fG.EnableExternalRaster(external);
        fG.SetSmoothing(!external);
        fG.SetColor(rgb_color{uint8_t(external ? 30 : 200), 90, uint8_t(external ? 200 : 30), 204});
        fG.Push();
        fG.Translate(external ? 0.6f : -0.6f, 0.0f);
        fG.BeginShape();
        PF_Vector2 petals[4][4] = {{{0, 0}, {0.9f, 0.3f}, {0.3f, 0.9f}, {0, 0}},
                                   {{0, 0}, {-0.3f, 0.9f}, {-0.9f, 0.3f}, {0, 0}},
                                   {{0, 0}, {-0.9f, -0.3f}, {-0.3f, -0.9f}, {0, 0}},
                                   {{0, 0}, {0.3f, -0.9f}, {0.9f, -0.3f}, {0, 0}}};
        for (auto& petal : petals)
            fG.AddBezier(petal);
        fG.EndShape();
        fG.Pop();
    }
    fG.SetSmoothing(true);
    fG.SetColor(kBlack);
    fG.DrawLine(-1.5f, -0.9f, 1.5f, -0.7f);
    fG.SetSmoothing(false);
    fG.DrawLine(-1.5f, 0.9f, 1.5f, 0.7f);
    const std::string path = PictureFolder() + "/graphics_scene.pam";
    ASSERT_TRUE(WritePAM(fImage, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    RecordProperty("picture", path);
}

TEST_F(Graphics, ScrambledSegmentsAreChainedIntoOneOutline)
{
    // Twenty straight segments around a 20-gon, stored out of order and half of
    // them reversed; unchained, each would close on itself and cover nothing.
    std::vector<PF_Vector2> ring = Star(50.0f, 50.0f, 40.0f, 40.0f, 10, 0.1f);
    std::vector<std::array<PF_Vector2, 4>> segments;
    for (size_t i = 0; i < ring.size(); ++i) {
        const PF_Vector2 a = ring[i], b = ring[(i + 1) % ring.size()];
        // Control points at one and two thirds of the way make the cubic curve a straight line.
        std::array<PF_Vector2, 4> s = {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b};
        if (i % 2)
            std::reverse(s.begin(), s.end());
        segments.push_back(s);
    }
    std::mt19937 random(7);
    // The first segment keeps its place and direction; the others are shuffled with a fixed seed,
    // so the order repeats from run to run with the same library.
    std::shuffle(segments.begin() + 1, segments.end(), random);
    Target(100, 100);
    fG.EnableExternalRaster(true);
    fG.SetColor(kBlack);
    fG.BeginShape();
    for (auto& s : segments)
        fG.AddBezier(s.data());
    EXPECT_TRUE(fG.EndShape());
    const std::vector<double> coverageOf = CoverageOfWeight();
    double covered = 0.0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            covered += coverageOf[Alpha(x, y)];
    // The 20-gon of radius 40 has an area of about 4944 pixels, so about 99 may be lost or gained
    // along the edges.
    EXPECT_NEAR(covered, ShoelaceArea(ring), 0.02 * ShoelaceArea(ring));
}

TEST_F(Graphics, ShapesReachingBehindTheViewPlaneAreClosedThere)
{
    for (bool external : {false, true}) {
        SCOPED_TRACE(external);
        Target(64, 40);
        fG.EnableExternalRaster(external);
        PF_Matrix perspective;
        perspective.m[3] = -0.02f;  // W = 1 - 0.02 x: the view plane at x = 50
        fG.ApplyMatrix(perspective);
        fG.SetColor(kBlack);
        // At x = 80 W is 1 - 1.6 = -0.6, so two corners lie behind the view plane. The top and
        // bottom edges are cut there, and the open side has to be joined up or EndShape would
        // report an open outline.
        PF_Vector2 corners[4] = {{2, 2}, {80, 2}, {80, 20}, {2, 20}};
        fG.BeginShape();
        for (int i = 0; i < 4; ++i) {
            const PF_Vector2 a = corners[i], b = corners[(i + 1) % 4];
            PF_Vector2 curve[4] = {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b};
            fG.AddBezier(curve);
        }
        EXPECT_TRUE(fG.EndShape());
        EXPECT_TRUE(fG.fBehindView);
        // Screen column 10 shows x = 8.33, where W is 0.833. The rectangle's y range of 2 to 20 is
        // divided by that and becomes 2.4 to 24, so row 10 is inside and row 30 outside.
        EXPECT_EQ(Alpha(10, 10), 255);
        EXPECT_EQ(Alpha(10, 30), 0);
        fG.EnableExternalRaster(false);
    }
}

TEST_F(Graphics, NoisyOutlinesAreDisplacedButStayClosed)
{
    Target(100, 100);
    fG.SetColor(kBlack);
    fG.fNoisy = true;
    fG.fNoiseAmp = 4.0f;
    fG.fNoiseScale = 10.0f;
    std::vector<PF_Vector2> square = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    fG.BeginShape();
    AddPolygon(square);
    // Two edges meet at each corner and both must move it by the same amount, or the outline would
    // come apart there.
    EXPECT_TRUE(fG.EndShape());
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // The pixels the undisturbed square would cover, by the same edge rule as the plain
            // square test.
            const bool plain = x >= 21 && x <= 80 && y >= 20 && y <= 79;
            differing += (Alpha(x, y) != 0) != plain;
        }
    EXPECT_GT(differing, 20);
    // The square alone has 60 x 60 = 3600 pixels. An allowance of 600 over its perimeter of 240 is
    // a net shift of 2.5 pixels along the whole outline, while the amplitude is 4.
    EXPECT_NEAR(CountPainted(), 3600, 600);
}

namespace {

// A drawing target inside a buffer with a fence of known bytes on every side.
struct FencedTarget {
    // Measured in pixels on the left and right and in rows above and below.
    static constexpr int kFence = 16;
    static constexpr uint8_t kFenceByte = 0xA5;

    FencedTarget(int width, int height, int depth)
    {
        record.fWidth = width;
        record.fHeight = height;
        record.fDepth = depth;
        record.fBytesPerPixel = PF_image::BytesPerPixelForDepth(depth);
        // The row stride includes both side fences, so a write just past the right edge hits fence
        // bytes instead of the next row. For 61 pixels at 32 bits it is (61 + 32) * 4 = 372 bytes.
        record.fRowBytes = (width + 2 * kFence) * record.fBytesPerPixel;
        buffer.assign(static_cast<size_t>(record.fRowBytes) * (height + 2 * kFence), kFenceByte);
        // Points into the struct's own buffer, so a copy of the struct would still refer to the
        // buffer of the one it was copied from.
        record.fPixels = buffer.data() + static_cast<size_t>(kFence) * record.fRowBytes
                         + static_cast<size_t>(kFence) * record.fBytesPerPixel;
        // Only the target's own bytes are cleared; clearing by stride would wipe the side fences.
        for (int y = 0; y < height; ++y)
            std::memset(record.PixelAddress(0, y), 0, static_cast<size_t>(width * record.fBytesPerPixel));
    }

    bool FenceIsIntact() const
    {
        const uint8_t* first = record.PixelAddress(0, 0);
        const size_t rowBytes = static_cast<size_t>(record.fWidth * record.fBytesPerPixel);
        for (size_t i = 0; i < buffer.size(); ++i) {
            // Offsets count from the target's first pixel, so the fence above it and left of its
            // first row is negative and counts as row -1. In later rows the left fence shows up as
            // the tail of the row before, past rowBytes.
            const ptrdiff_t offset = buffer.data() + i - first;
            const ptrdiff_t row = offset >= 0 ? offset / record.fRowBytes : -1;
            // The test for a negative offset comes first, so the remainder is only taken of
            // offsets from 0 upwards.
            const bool inside = offset >= 0 && row < record.fHeight
                                && static_cast<size_t>(offset % record.fRowBytes) < rowBytes;
            if (!inside && buffer[i] != kFenceByte)
                return false;
        }
        return true;
    }

    PF_image record;
    std::vector<uint8_t> buffer;
};

}  // namespace

TEST_F(Graphics, RandomDrawingNeverLeavesTheTarget)
{
    // The target is a window onto a larger buffer whose fence bytes around it
    // must come through wild input untouched (the address sanitizer also checks
    // every write).
    std::mt19937 random(20240601);
    // Every third round draws from the wide range, where most points are far outside; the others
    // stay around the 61 x 47 target, so that its borders are hit often.
    std::uniform_real_distribution<float> wild(-3000.0f, 3000.0f), near(-20.0f, 80.0f);
    for (int depth : {32, 16, 15, 8}) {
        SCOPED_TRACE(depth);
        FencedTarget target(61, 47, depth);
        ASSERT_EQ(fG.AttachToImage(&target.record), 0);
        fG.BeginDraw();
        // A mask is needed for the modes from 4 upwards, which SetDrawMode would otherwise reduce.
        fG.PushMask(true);
        const unsigned modes[] = {1, 2, 4, 8, 12, 16, 17, 20};
        for (int i = 0; i < 300; ++i) {
            auto pick = [&] { return i % 3 == 0 ? wild(random) : near(random); };
            fG.SetDrawMode(modes[i % 8]);
            fG.SetColor(rgb_color{uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())});
            fG.SetSmoothing(i % 2 == 0);
            fG.SetPenWidth(1 + i % 5);
            // The anti-aliasing rasteriser is switched on for 32-bit targets only, in one round
            // out of four.
            fG.EnableExternalRaster(depth == 32 && i % 4 == 0);
            // The edges may come in reverse order or lie outside the target, so this leans on
            // SetClipRect to order and clamp them.
            fG.SetClipRect(PF_Rect(int(near(random)), int(near(random)), int(near(random)), int(near(random))));
            PF_Vector2 curve[4] = {{pick(), pick()}, {pick(), pick()}, {pick(), pick()}, {pick(), pick()}};
            fG.BeginShape();
            fG.AddBezier(curve);
            // Joins the end of the curve to its start, so that the shape is closed and reaches the
            // filling code.
            PF_Vector2 back[2] = {curve[3], curve[0]};
            fG.AddLine(back, -1, -1);
            fG.EndShape();
            fG.DrawLine(pick(), pick(), pick(), pick());
            fG.DrawBezier(curve);
            fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = static_cast<uint8_t>(i % 2);
            // The two end widths are independent and can be negative, and the joins alternate
            // between plain and round with the flags set above.
            fG.DrawBezierThick(curve, pick() / 100.0f, pick() / 100.0f, -1.0f, 2.0f);
            fG.FillRect(PF_Rect(int(pick()), int(pick()), int(pick()), int(pick())));
            fG.DrawMarker(pick(), pick());
            fG.DrawFatMarker(pick(), pick(), near(random) / 4.0f);
            fG.FillCircle(PF_Vector2(pick(), pick()), near(random));
            fG.SelectionRect(PF_Rect(int(pick()), int(pick()), int(pick()), int(pick())), true);
            fG.FloodFillScanline(int(near(random)), int(near(random)), rgb_color{0, 0, 0, 0});
            PF_poly poly;
            // Runs through the type values 0 to 15, with 3 to 8 vertices.
            poly.type = static_cast<uint8_t>(i % 16);
            poly.count = 3 + i % 6;
            for (int k = 0; k < poly.count; ++k)
                poly.pts[k] = PF_vertex{pick(), 0.5f, 0.5f, 0.5f, 0, pick(), 1, 1, 0, 0, 0.5f};
            fG.DrawPoly(&poly, false);
        }
        // fG goes on to the next depth with a new target, so the mask, join flags and rasteriser
        // choice are undone here.
        fG.PopMask();
        fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 0;
        fG.EnableExternalRaster(false);
        EXPECT_TRUE(target.FenceIsIntact());
    }
}
