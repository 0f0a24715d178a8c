/*
 * Checks the dabs that BrushBezier stamps along a curve, and the joining of recorded path segments
 * when a shape ends. For most stroke tests DabRecorder overrides DrawPoly, so polygons are stored
 * instead of filled and are measured after mapping their corners back to pixels. The segment tests
 * add the sides of squares out of order or reversed, then compare the fill with a reference image
 * or probe an OpenGL framebuffer. Contexts start from an identity matrix, so world units equal
 * pixels, and the expected numbers rely on that.
 */
#include "xgraphics.h"

#include "gl_test_context.h"
#include "pf_baseimage.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "pf_mipmap.h"
#include "pf_randomnumbergenerator.h"
#include "pf_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// Keeps the dabs a brush stamps instead of filling them.
class DabRecorder : public XGraphics {
public:
    // Called by BrushBezier for each dab through the virtual function. Copies are appended, so a
    // test that strokes twice must clear dabs in between if it wants the second stroke alone.
    bool DrawPoly(PF_poly* poly, bool normalised) override
    {
        EXPECT_TRUE(normalised);
        dabs.push_back(*poly);
        return true;
    }

    // Undoes the normalisation: with halves of 100 and 50, x = -2 is column 0 and y = 1 is row 0.
    PF_Vector2 Pixel(const PF_vertex& v) const
    {
        return PF_Vector2(v.x * fHalfHeight + fHalfWidth, fHalfHeight - v.y * fHalfHeight);
    }
    PF_Vector2 Centre(const PF_poly& dab) const
    {
        PF_Vector2 sum;
        for (int i = 0; i < 4; ++i)
            sum = sum + Pixel(dab.pts[i]);
        return PF_Vector2(sum.x / 4, sum.y / 4);
    }
    float Side(const PF_poly& dab) const { return (Pixel(dab.pts[1]) - Pixel(dab.pts[0])).Mag(); }

    std::vector<PF_poly> dabs;
};

// A 200 x 100 target whose world coordinates are its pixels (y down), with an
// opaque 32 x 32 brush.
class BrushStroke : public ::testing::Test {
protected:
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        ASSERT_EQ(target.Initialize(200, 100, 32), 0);
        ASSERT_EQ(brush.Initialize(32, 32, 32), 0);
        PF_ImageOps::Clear(&brush, {255, 255, 255, 255});
        Prepare(g);
    }

    void Prepare(XGraphics& graphics)
    {
        ASSERT_EQ(graphics.AttachToImage(&target), 0);
        graphics.BeginDraw();
        graphics.fMatrices[graphics.fMatrixIndex].Identity();
        graphics.SetTexture(&brush);
    }

    // A straight curve from (x, y) along `direction`, evenly parametrised.
    static std::vector<PF_Vector2> Line(PF_Vector2 from, PF_Vector2 to)
    {
        // Control points at thirds make the cubic linear in t, so equal steps of t are equal
        // distances. On the line from x = 10 to x = 110, t = 0.3 lies at x = 40.
        std::vector<PF_Vector2> p;
        for (int i = 0; i < 4; ++i)
            p.push_back(from + (to - from) * (static_cast<float>(i) / 3.0f));
        return p;
    }

    // The last two arguments passed on bound the curve parameter. The range -1 to 2 takes in the
    // whole curve, so no dab is held back by it.
    void Stroke(XGraphics& graphics, std::vector<PF_Vector2> points, float w0, float w1, float spacing,
                bool align = false, float jitter = 0.0f, float drift = 0.0f, bool randomOrder = false)
    {
        graphics.BrushBezier(points.data(), w0, w1, align, jitter, drift, spacing, randomOrder, 0.0f, 1.0f, -1.0f,
                             2.0f);
    }

    PF_BaseImage target, brush;
    DabRecorder g;
};

// A stroke is dropped when both ends are too thin; widths 0.2 and 0.3 still stamp, as one end is
// above a quarter pixel.
TEST_F(BrushStroke, WidthsBelowAQuarterPixelStampNothing)
{
    Stroke(g, Line({10, 50}, {110, 50}), 0.2f, 0.2f, 1.0f);
    EXPECT_TRUE(g.dabs.empty());
    Stroke(g, Line({10, 50}, {110, 50}), 0.2f, 0.3f, 1.0f);
    EXPECT_FALSE(g.dabs.empty());
}

TEST_F(BrushStroke, DabsAreSpacedByWidthOrByTheSegmentLimit)
{
    struct Case {
        float spacing;
        float gap;
        size_t count;
    };
    // Dabs advance by spacing times width: spacing 1 gives gaps of 10 and 100 / 10 = 10 dabs,
    // spacing 2 gives 5. Spacing 0 runs into the limit of 128 steps, about 0.78 pixels each. The
    // side is 1.25 times the width, hence 12.5.
    for (const Case c : {Case{1.0f, 10.0f, 10}, Case{0.0f, 100.0f / 128.0f, 128}, Case{2.0f, 20.0f, 5}}) {
        SCOPED_TRACE(c.spacing);
        g.dabs.clear();
        Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, c.spacing);
        ASSERT_EQ(g.dabs.size(), c.count);
        // A dab sits at the start of its step, so the first is at the start of the curve and none
        // lies at x = 110.
        EXPECT_NEAR(g.Centre(g.dabs[0]).x, 10.0f, 1e-3f);
        for (size_t i = 0; i < g.dabs.size(); ++i) {
            EXPECT_NEAR(g.Side(g.dabs[i]), 12.5f, 1e-3f);
            EXPECT_NEAR(g.Centre(g.dabs[i]).y, 50.0f, 1e-3f);
            if (i > 0) {
                EXPECT_NEAR(g.Centre(g.dabs[i]).x - g.Centre(g.dabs[i - 1]).x, c.gap, 1e-2f);
            }
        }
    }
}

TEST_F(BrushStroke, WidthEasesFromStartToEnd)
{
    Stroke(g, Line({10, 50}, {190, 50}), 4.0f, 20.0f, 0.0f);
    ASSERT_GT(g.dabs.size(), 10u);
    EXPECT_NEAR(g.Side(g.dabs.front()), 1.25f * 4.0f, 1e-3f);
    // The last dab lies one step before the end. With 128 steps, a width growing linearly would
    // leave its side 1.25 x 16 / 128 = 0.16 short, outside the tolerance; an eased width is nearly
    // flat there and passes.
    EXPECT_NEAR(g.Side(g.dabs.back()), 1.25f * 20.0f, 0.1f);
    // Half way along the width is half way between the two.
    const PF_poly& middle = g.dabs[g.dabs.size() / 2];
    EXPECT_NEAR(g.Side(middle), 1.25f * 12.0f, 0.5f);
}

TEST_F(BrushStroke, ReseededJitterRepeatsAndDriftDrawsNoRandomNumber)
{
    g.fRandom.Seed(7);
    Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, 1.0f, false, 1.0f, 0.0f);
    const std::vector<PF_poly> first = g.dabs;
    g.dabs.clear();
    g.fRandom.Seed(7);
    Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, 1.0f, false, 1.0f, 0.0f);
    ASSERT_EQ(first.size(), g.dabs.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&first[i], &g.dabs[i], sizeof(PF_poly))) << "dab " << i;

    g.fRandom.Seed(7);
    Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, 1.0f, false, 1.0f, 0.5f);
    PF_RandomNumberGenerator fresh;
    fresh.Seed(7);
    // The next number equals the first one of a new generator with the same seed, so the stroke
    // with drift consumed none, although its jitter was still 1. A single draw would have shifted
    // the sequence.
    EXPECT_EQ(g.fRandom.genrand_int32(), fresh.genrand_int32());
}

TEST_F(BrushStroke, JitterTurnsDabsWithinHalfItsAngle)
{
    g.fRandom.Seed(11);
    Stroke(g, Line({10, 50}, {190, 50}), 10.0f, 10.0f, 1.0f, false, 0.8f, 0.0f);
    ASSERT_GT(g.dabs.size(), 5u);
    bool turned = false;
    for (const PF_poly& dab : g.dabs) {
        // Without a turn the first corner lies at 45 degrees up and right of the centre.
        const PF_Vector2 c = g.Pixel(dab.pts[0]) - g.Centre(dab);
        // The y offset is negated because pixel rows grow downwards, and the unturned corner's 45
        // degrees are taken off. Jitter 0.8 then allows turns from -0.4 to 0.4.
        const float turn = std::atan2(-c.y, c.x) - kPi / 4;
        EXPECT_LE(std::fabs(turn), 0.4f + 1e-4f);
        turned = turned || std::fabs(turn) > 0.01f;
    }
    EXPECT_TRUE(turned);
}

TEST_F(BrushStroke, FrameStripShowsFramesInTurn)
{
    PF_BaseImage strip;
    // The strip holds 128 / 32 = 4 square frames one below the other, each a quarter of v. Dab 5
    // shows frame 5 % 4 = 1, from v = 0.25 to 0.5.
    ASSERT_EQ(strip.Initialize(32, 128, 32), 0);
    g.SetTexture(&strip);
    Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, 1.0f);
    ASSERT_GE(g.dabs.size(), 6u);
    for (size_t i = 0; i < g.dabs.size(); ++i) {
        SCOPED_TRACE(i);
        const float top = static_cast<float>(i % 4) * 0.25f;
        EXPECT_FLOAT_EQ(g.dabs[i].pts[0].v, top);
        EXPECT_FLOAT_EQ(g.dabs[i].pts[1].v, top);
        EXPECT_FLOAT_EQ(g.dabs[i].pts[2].v, top + 0.25f);
        EXPECT_FLOAT_EQ(g.dabs[i].pts[3].v, top + 0.25f);
    }
}

TEST_F(BrushStroke, RandomFrameOrderStaysWithinTheStrip)
{
    PF_BaseImage strip;
    ASSERT_EQ(strip.Initialize(16, 48, 32), 0);
    g.SetTexture(&strip);
    // The strip has 48 / 16 = 3 frames. A fixed seed makes the final check, that each of them
    // turns up, repeatable.
    g.fRandom.Seed(3);
    Stroke(g, Line({10, 50}, {190, 50}), 4.0f, 4.0f, 1.0f, false, 0.0f, 0.0f, true);
    std::vector<int> seen(3, 0);
    for (const PF_poly& dab : g.dabs) {
        const float frame = dab.pts[0].v * 3.0f;
        const int index = static_cast<int>(std::lround(frame));
        ASSERT_NEAR(frame, static_cast<float>(index), 1e-4f);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
        ++seen[static_cast<size_t>(index)];
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
}

TEST_F(BrushStroke, MirroredTransformSwapsTextureColumns)
{
    // World y down on screen is a mirror of the usual y-up world.
    Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, 1.0f);
    ASSERT_FALSE(g.dabs.empty());
    EXPECT_EQ(g.dabs[0].pts[0].u, 0.0f);
    EXPECT_EQ(g.dabs[0].pts[1].u, 1.0f);
    g.dabs.clear();
    // Translation and scale together map y to 100 - y, so the stroke at y = 50 stays in place and
    // only the handedness changes. Corners 0 and 1 then trade their u values.
    g.fMatrices[g.fMatrixIndex].Translate(0, 100, 0);
    g.fMatrices[g.fMatrixIndex].Scale(1, -1, 1);
    Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, 1.0f);
    ASSERT_FALSE(g.dabs.empty());
    EXPECT_EQ(g.dabs[0].pts[0].u, 1.0f);
    EXPECT_EQ(g.dabs[0].pts[1].u, 0.0f);
}

TEST_F(BrushStroke, AlignedDabsTurnWithTheCurve)
{
    Stroke(g, Line({10, 50}, {110, 50}), 10.0f, 10.0f, 1.0f, true);
    ASSERT_FALSE(g.dabs.empty());
    const PF_Vector2 acrossHorizontal = g.Pixel(g.dabs[1].pts[1]) - g.Pixel(g.dabs[1].pts[0]);
    g.dabs.clear();
    Stroke(g, Line({100, 0}, {100, 100}), 10.0f, 10.0f, 1.0f, true);
    ASSERT_FALSE(g.dabs.empty());
    const PF_Vector2 acrossVertical = g.Pixel(g.dabs[1].pts[1]) - g.Pixel(g.dabs[1].pts[0]);
    // The texture's u axis turns by the quarter turn between the two strokes.
    const float dot = acrossHorizontal.x * acrossVertical.x + acrossHorizontal.y * acrossVertical.y;
    EXPECT_NEAR(dot, 0.0f, 1e-2f);
    EXPECT_NEAR(acrossHorizontal.Mag(), acrossVertical.Mag(), 1e-3f);
}

TEST_F(BrushStroke, DabsOnlyInTheCurveParameterRange)
{
    auto points = Line({10, 50}, {110, 50});
    // Calls BrushBezier directly because Stroke fixes the range. A step is 10 pixels or 0.1 of t,
    // so dabs whose next parameter lies in 0.3 to 0.6 have centres from 10 + 30 - 10 = 30 to 10 +
    // 60 - 10 = 60.
    g.BrushBezier(points.data(), 10, 10, false, 0, 0, 1, false, 0, 1, 0.3f, 0.6f);
    ASSERT_FALSE(g.dabs.empty());
    // A dab is stamped when the parameter after it lies in the range.
    for (const PF_poly& dab : g.dabs) {
        EXPECT_GE(g.Centre(dab).x, 10.0f + 100.0f * 0.3f - 10.0f - 1e-3f);
        EXPECT_LE(g.Centre(dab).x, 10.0f + 100.0f * 0.6f - 10.0f + 1e-3f);
    }
}

TEST_F(BrushStroke, CulledWhenOutsideTheClip)
{
    Stroke(g, Line({-300, 50}, {-100, 50}), 10.0f, 10.0f, 1.0f);
    EXPECT_TRUE(g.dabs.empty());
}

TEST_F(BrushStroke, CurveThroughTheViewPlaneStampsOnlyInFront)
{
    // w = 1 - x / 200: control points beyond x = 200 lie behind the eye.
    g.fMatrices[g.fMatrixIndex].m[3] = -1.0f / 200.0f;
    // The control points lie at x = 0, 100, 200 and 300, with w = 1, 0.5, 0 and -0.5. The tenth
    // step ends at 10 / 16 = 0.625; the eleventh would end at 0.6875, past 2/3.
    Stroke(g, Line({0, 50}, {300, 50}), 4.0f, 4.0f, 1.0f);
    // Steps of 1/16 whose end lies before t = 2/3 (x = 200).
    EXPECT_EQ(g.dabs.size(), 10u);
}

TEST_F(BrushStroke, FloatDabsUseTheMipLevelThatSuitsTheirSize)
{
    PF_BaseImage large;
    ASSERT_EQ(large.Initialize(64, 64, 32), 0);
    PF_ImageOps::Clear(&large, {255, 0, 0, 255});
    PF_MipMap mip;
    mip.Initialize(&large);
    ASSERT_EQ(mip.fLevelCount, 5);  // 64, 32, 16, 8 and 4 wide
    // A plain XGraphics, because this test reads painted pixels and DabRecorder paints none.
    XGraphics painter;
    Prepare(painter);
    painter.fTextureMipMap = &mip;
    painter.fFloatBrushRaster = true;
    struct Case {
        float width;  // the dab's side is 1.25 times this
        int level;
    };
    // The sides are 10, 70 and 2.5. No expected level is 32 wide, the size of the brush set by
    // Prepare, so a texture left unchanged would be noticed.
    for (const Case c : {Case{8.0f, 16}, Case{56.0f, 64}, Case{2.0f, 4}}) {
        SCOPED_TRACE(c.width);
        PF_ImageOps::Clear(&target, {0, 0, 0, 0});
        // The curve is half a pixel long, which keeps the dabs over the pixel read below.
        auto points = Line({100, 50}, {100.5f, 50});
        painter.BrushBezier(points.data(), c.width, c.width, false, 0, 0, 1, false, 0, 1, -1, 2);
        EXPECT_EQ(painter.fTexture.fWidth, c.level);
        rgb_color centre;
        ASSERT_TRUE(target.ReadColor(100, 50, &centre));
        EXPECT_EQ(centre.r, 255);
        EXPECT_EQ(centre.a, 255);
    }
    painter.fTextureMipMap = nullptr;
}

// --- Replay of recorded segments ---

class SegmentReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        ASSERT_EQ(inOrder.Initialize(64, 64, 32), 0);
        ASSERT_EQ(shuffled.Initialize(64, 64, 32), 0);
    }

    // The square (8, 8) - (56, 56) from four straight cubic segments, filled
    // through the anti-aliasing rasteriser, which records them first.
    static void FillSquare(PF_BaseImage* image, const std::vector<int>& order, const std::vector<bool>& backwards)
    {
        const PF_Vector2 corners[5] = {{8, 8}, {56, 8}, {56, 56}, {8, 56}, {8, 8}};
        XGraphics g;
        ASSERT_EQ(g.AttachToImage(image), 0);
        g.BeginDraw();
        g.fMatrices[g.fMatrixIndex].Identity();
        g.EnableExternalRaster(true);
        g.SetColor(0, 0, 255, 255);
        g.BeginShape();
        for (size_t k = 0; k < order.size(); ++k) {
            PF_Vector2 a = corners[order[k]], b = corners[order[k] + 1];
            // The flag goes with the position in order, not with the side: order {0, 3, 2, 1} with
            // flags {false, true, true, false} reverses sides 3 and 2.
            if (backwards[k])
                std::swap(a, b);
            PF_Vector2 p[4] = {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b};
            g.AddBezier(p);
        }
        // Segments are held back until EndShape, which can then join them into one outline.
        // Afterwards the list is empty and recording is off.
        EXPECT_EQ(g.fSegments.size(), order.size());
        g.EndShape();
        EXPECT_TRUE(g.fSegments.empty());
        EXPECT_FALSE(g.fRecordSegments);
    }

    static int BluePixels(const PF_BaseImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x) {
                rgb_color c;
                if (image.ReadColor(x, y, &c) && c.b == 255 && c.a == 255)
                    ++count;
            }
        return count;
    }

    PF_BaseImage inOrder, shuffled;
};

TEST_F(SegmentReplay, SegmentsOutOfOrderOrBackwardsFillTheSameShape)
{
    FillSquare(&inOrder, {0, 1, 2, 3}, {false, false, false, false});
    // The sides lie on pixel borders, so no pixel is partly covered and the count is exact: 56 - 8
    // = 48 each way.
    EXPECT_EQ(BluePixels(inOrder), 48 * 48);
    struct Case {
        std::vector<int> order;
        std::vector<bool> backwards;
    };
    for (const Case& c : {Case{{0, 2, 1, 3}, {false, false, false, false}}, Case{{0, 3, 2, 1}, {false, true, true, false}},
                          Case{{1, 0, 3, 2}, {false, false, false, true}}}) {
        // Without this, the square of the previous case would still be there and a fill that
        // paints nothing could pass.
        PF_ImageOps::Clear(&shuffled, {0, 0, 0, 0});
        FillSquare(&shuffled, c.order, c.backwards);
        EXPECT_EQ(0, std::memcmp(inOrder.fPixels, shuffled.fPixels, static_cast<size_t>(64 * inOrder.fRowBytes)));
    }
}

}  // namespace

// --- Replay through OpenGL ---

namespace {

// Fills shapes in black over a white framebuffer, so a red value of 0 is enough to tell a painted
// pixel from the background.
class SegmentReplayOpenGL : public ::testing::Test {
protected:
    static constexpr int kSize = 32;

    void SetUp() override
    {
        ASSERT_TRUE(fContext.Create(kSize, kSize)) << fContext.Error();
        PF_GL_SetViewport(kSize, kSize, 1.0);
        PF_GL_PrepareViewDrawing(kSize, kSize, false);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(fTarget.Initialize(kSize, kSize, 32), 0);
        ASSERT_EQ(fG.AttachToImage(&fTarget), 0);
        fG.fUseOpenGL = true;
        fG.BeginDraw();
        fG.fMatrices[fG.fMatrixIndex].Identity();
        fG.SetColor(0, 0, 0, 255);
    }

    // The four sides of a square as straight cubics, in the given order.
    void AddSquare(float from, float to, std::initializer_list<int> order)
    {
        const PF_Vector2 c[5] = {{from, from}, {to, from}, {to, to}, {from, to}, {from, from}};
        for (int side : order) {
            const PF_Vector2 a = c[side], b = c[side + 1];
            PF_Vector2 p[4] = {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b};
            fG.AddBezier(p);
        }
    }

    bool Painted(int x, int y)
    {
        fContext.ReadPixels(&fPixels);
        rgb_color c{};
        EXPECT_TRUE(fPixels.ReadColor(x, y, &c));
        return c.r == 0;
    }

    GLTestContext fContext;
    PF_BaseImage fTarget, fPixels;
    XGraphics fG;
};

TEST_F(SegmentReplayOpenGL, PiecesThatDoNotMeetBecomeSeparateContours)
{
    fG.EnableOpenGLTesselation(true);
    fG.BeginShape();
    // The corners at 4 and 28 never coincide with those at 12 and 20, so the pieces form two
    // closed outlines. Both squares are given in the same direction, yet the inner one must come
    // out as a hole.
    AddSquare(4, 28, {2, 0, 3, 1});
    AddSquare(12, 20, {1, 3, 0, 2});
    EXPECT_TRUE(fG.EndShape());
    EXPECT_TRUE(Painted(6, 6));
    EXPECT_TRUE(Painted(25, 16));
    EXPECT_FALSE(Painted(16, 16));  // the hole
    EXPECT_FALSE(Painted(30, 30));
    EXPECT_TRUE(fG.fSegments.empty());
}

TEST_F(SegmentReplayOpenGL, RoundedRectanglesJoinSidesAndCornersInOutlineOrder)
{
    // Corners of radius 6 on the square (4, 4) - (27, 27): its area less four
    // times the square-minus-quarter-disc of each corner.
    const double area = 23.0 * 23.0 - (4.0 - M_PI) * 36.0;
    for (bool tessellated : {false, true}) {
        SCOPED_TRACE(tessellated);
        glClear(GL_COLOR_BUFFER_BIT);
        fG.EnableOpenGLTesselation(tessellated);
        fG.FillRoundedRect(PF_Rect(4, 4, 27, 27), 6);
        // One read-back serves the whole count; Painted would fetch the framebuffer again for each
        // of the 1024 pixels.
        fContext.ReadPixels(&fPixels);
        int painted = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                rgb_color c{};
                painted += fPixels.ReadColor(x, y, &c) && c.r == 0;
            }
        // The area is 529 - 0.858 x 36, about 498 pixels. The margin of 3 percent, about 15
        // pixels, leaves room for pixels cut by the arcs.
        EXPECT_NEAR(painted, area, 0.03 * area);
        EXPECT_TRUE(Painted(15, 5));  // the straight top side
        EXPECT_FALSE(Painted(4, 4));  // outside the corner's arc
    }
    fG.EnableOpenGLTesselation(false);
}

}  // namespace
