/*
 * Drives the OpenGL drawing backend and checks what reaches the context: state through glGet
 * calls, shapes through pixels, coverage and stencil values read back. Tests on the Backend
 * fixture draw through its fG onto a white target, while the image-mode test compares the backend
 * byte for byte with the software one in memory. Clip, draw mode and tessellation stay in force
 * until changed, so the order of calls within a test matters. Where a picture has to be measured
 * alone the colour buffer is cleared first, because coverage takes in everything painted so far.
 */
#include "pf_graphics_opengl_fixed.h"

#include "gl_drawing_fixture.h"

#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_raster.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {

using Backend = GLDrawing;

// Sends one edge per corner. The modulo joins the last corner to the first, so callers list each
// corner once: four corners give the edges 0-1, 1-2, 2-3 and 3-0.
void FillPolygon(PF_Graphics& g, const std::vector<PF_Vector2>& corners)
{
    g.BeginShape();
    for (size_t i = 0; i < corners.size(); ++i) {
        PF_Vector2 edge[2] = {corners[i], corners[(i + 1) % corners.size()]};
        g.AddLine(edge, -1.0f, -1.0f);
    }
    g.EndShape();
}

// A cubic that is a straight segment.
PF_bezierSegment Straight(PF_Vector2 a, PF_Vector2 b)
{
    PF_bezierSegment s;
    s.pts[0] = a;
    // Control points at one and two thirds keep the cubic straight and evenly paced: from x 10 to
    // 50 they lie at about 23.3 and 36.7.
    s.pts[1] = a + (b - a) * (1.0f / 3.0f);
    s.pts[2] = a + (b - a) * (2.0f / 3.0f);
    // Both end points are copied rather than computed, so tests can compare them for exact
    // equality.
    s.pts[3] = b;
    return s;
}

}  // namespace

TEST_F(Backend, StateGoesToTheContextLineWidthInDevicePixels)
{
    fG.SetColor(10, 20, 30, 40);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The context keeps the colour as floats from 0 to 1, hence the scaling by 255 and the small
    // tolerance.
    EXPECT_NEAR(colour[0] * 255.0f, 10.0f, 0.01f);
    EXPECT_NEAR(colour[3] * 255.0f, 40.0f, 0.01f);

    // The scaling is a global that other drawing reads, so it is raised only around this one call.
    // A pen of 3 becomes 6 device pixels in the context, while fPenWidth keeps the caller's 3.
    PF_GL_PixelScaling = 2;
    fG.SetPenWidth(3);
    PF_GL_PixelScaling = 1;
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 6.0f);
    EXPECT_EQ(fG.fPenWidth, 3);

    fG.SetSmoothing(true);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    fG.SetSmoothing(false);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

TEST_F(Backend, ClearSetsTheColourWithZeroAlphaAndClearsDepth)
{
    // Differs from OpenGL's default of 1, so reading 0.25 back shows that Clear wiped the depth
    // buffer too, using the context's own depth value.
    glClearDepth(0.25);
    fG.Clear(10, 20, 30, 200);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_NEAR(clear[0], 10.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(clear[1], 20.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(clear[2], 30.0f / 255.0f, 1e-6f);
    // The alpha of 200 passed in is dropped: both the clear value and the stored pixel have alpha
    // 0.
    EXPECT_EQ(clear[3], 0.0f);
    EXPECT_EQ(PixelAt(5, 5), (rgb_color{10, 20, 30, 0}));
    // Starts at 1 so that a read that delivers nothing fails the check below.
    GLfloat depth = 1.0f;
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-5f);
}

TEST_F(Backend, DrawModesSetColourMaskAndStencilState)
{
    // The expected state for each mode. Modes 8 and 16 change the mask without painting; 4 paints
    // only where the mask is 1; 12 paints and sets the mask, while 17 and 20 paint and zero it.
    // The zeros in the last two rows are placeholders that the loop does not compare.
    struct Case {
        unsigned mode;
        bool paints;
        bool stencilTest;
        GLint func;
        GLint op;
    } cases[] = {
        {4, true, true, GL_EQUAL, GL_KEEP},      {8, false, true, GL_ALWAYS, GL_REPLACE},
        {12, true, true, GL_ALWAYS, GL_REPLACE}, {16, false, true, GL_ALWAYS, GL_ZERO},
        {17, true, true, GL_ALWAYS, GL_ZERO},    {20, true, true, GL_ALWAYS, GL_ZERO},
        {1, true, false, 0, 0},                  {2, true, false, 0, 0},
    };
    // The mask modes need an open level; without one, mode 4 falls back to 1, as the end of this
    // test shows.
    fG.PushMask(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fG.SetDrawMode(c.mode);
        EXPECT_EQ(fG.fDrawMode, c.mode);
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        for (GLboolean channel : mask)
            EXPECT_EQ(channel == GL_TRUE, c.paints);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, c.stencilTest);
        if (!c.stencilTest)
            continue;
        GLint func = 0, ref = 0, valueMask = 0, fail = 0, depthFail = 0, pass = 0;
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &depthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
        EXPECT_EQ(func, c.func);
        EXPECT_EQ(ref, 1);
        // Only the lowest bit has to take part in the comparison, so a value mask of 1 and one of
        // all ones both pass.
        EXPECT_EQ(valueMask & 1, 1);
        // The same operation is expected for all three outcomes, so what happens to the mask does
        // not depend on the stencil or depth test.
        EXPECT_EQ(fail, c.op);
        EXPECT_EQ(depthFail, c.op);
        EXPECT_EQ(pass, c.op);
    }
    fG.PopMask();
    fG.SetDrawMode(4);  // no level pushed: the mask bits are dropped
    EXPECT_EQ(fG.fDrawMode, 1u);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(Backend, OnlyTheOuterMaskLevelTouchesTheStencilBuffer)
{
    // Reads the whole buffer back on each call; rows run from the top, so pixel (x, y) is byte y *
    // kWidth + x.
    auto stencilAt = [this](int x, int y) { return static_cast<int>(fContext.ReadStencil()[y * kWidth + x]); };
    fG.PushMask(true);
    EXPECT_EQ(stencilAt(7, 9), 1);
    glClearStencil(0);  // a deeper push must not clear again
    fG.PushMask(false);
    EXPECT_EQ(fG.fMaskDepth, 2);
    EXPECT_EQ(stencilAt(7, 9), 1);
    fG.PopMask();
    EXPECT_EQ(stencilAt(7, 9), 1);
    // Gives the last pop a mask mode to undo: fDrawMode must return to 1 by itself, although the
    // stencil test in the context stays on.
    fG.SetDrawMode(12);
    fG.PopMask();
    EXPECT_EQ(fG.fMaskDepth, 0);
    EXPECT_EQ(stencilAt(7, 9), 0);
    EXPECT_EQ(fG.fDrawMode, 1u);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));  // until the caller sets a mode again
    fG.SetDrawMode(1);

    // The pops above brought the depth back to 0; pushes beyond the limit must leave it at
    // kMaxMaskLevels.
    for (int i = 0; i < 9; ++i)
        fG.PushMask(true);
    EXPECT_EQ(fG.fMaskDepth, PF_Graphics::kMaxMaskLevels);
}

TEST_F(Backend, MaskedShapesPaintInsideTheMaskAndModeTwentyClearsItWherePainted)
{
    // The mask starts out empty, so only what mode 8 draws next lets later shapes through.
    fG.PushMask(false);
    fG.SetDrawMode(8);
    FillPolygon(fG, {{10, 10}, {40, 10}, {40, 40}, {10, 40}});
    EXPECT_EQ(PixelAt(20, 20), (rgb_color{255, 255, 255, 255}));  // the mask alone paints nothing
    fG.SetDrawMode(4);
    fG.SetColor(255, 0, 0, 255);
    // Spans x 30 to 60 while the mask ends at x 40. So (35, 20) turns red, (50, 20) lies outside
    // the mask, and (20, 20) is inside the mask but outside this shape.
    FillPolygon(fG, {{30, 5}, {60, 5}, {60, 50}, {30, 50}});
    EXPECT_EQ(PixelAt(35, 20), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(50, 20), (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(20, 20), (rgb_color{255, 255, 255, 255}));

    fG.SetDrawMode(20);
    fG.SetColor(0, 0, 255, 255);
    // Mode 20 paints without consulting the mask and zeroes it under the shape: (20, 20) drops to
    // 0, while (35, 35), in the mask but not in this square, keeps its 1.
    FillPolygon(fG, {{15, 15}, {25, 15}, {25, 25}, {15, 25}});
    EXPECT_EQ(PixelAt(20, 20), (rgb_color{0, 0, 255, 255}));
    const std::string stencil = fContext.ReadStencil();
    EXPECT_EQ(stencil[20 * kWidth + 20], 0);
    EXPECT_EQ(stencil[35 * kWidth + 35], 1);
    fG.PopMask();
    fG.SetDrawMode(1);
}

TEST_F(Backend, TessellatedOutlinesShowOddlyCoveredRegionsAndPlainOnesAreOnePolygon)
{
    const std::vector<PF_Vector2> square = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    FillPolygon(fG, square);
    GLCoverage plain = Covered();
    // With corners on whole coordinates and sampling at pixel centres, exactly pixels 10 to 49 are
    // covered each way.
    EXPECT_EQ(plain.Count(), 40 * 40);

    // A bow tie crossing itself at (30, 30): with the tessellator both wings.
    glClear(GL_COLOR_BUFFER_BIT);
    fG.EnableOpenGLTesselation(true);
    ASSERT_NE(fG.fTessellator, nullptr);
    // The two diagonals and the two upright sides enclose a left and a right wing; the areas above
    // and below the crossing stay outside.
    FillPolygon(fG, {{10, 10}, {50, 50}, {50, 10}, {10, 50}});
    GLCoverage bow = Covered();
    EXPECT_TRUE(bow.At(45, 30));
    EXPECT_TRUE(bow.At(15, 30));
    EXPECT_FALSE(bow.At(30, 15));
    EXPECT_FALSE(bow.At(30, 45));

    // A square traced twice over a quarter of it: the doubled quarter is left.
    glClear(GL_COLOR_BUFFER_BIT);
    fG.BeginShape();
    // Nine points make eight edges, and the last point repeats the first, so this loop needs no
    // modulo. The quarter from (10, 10) to (30, 30) is enclosed twice, an even count, and so stays
    // empty.
    const PF_Vector2 loop[] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
    for (int i = 0; i + 1 < 9; ++i) {
        PF_Vector2 edge[2] = {loop[i], loop[i + 1]};
        fG.AddLine(edge, -1.0f, -1.0f);
    }
    fG.EndShape();
    GLCoverage holed = Covered();
    EXPECT_FALSE(holed.At(20, 20));
    EXPECT_TRUE(holed.At(40, 40));
    EXPECT_TRUE(holed.At(40, 20));
    fG.EnableOpenGLTesselation(false);
    EXPECT_FALSE(fG.fTessellate);
}

TEST_F(Backend, TessellatedRingsKeepTheirLoopsApart)
{
    fG.EnableOpenGLTesselation(true);
    // Two closed loops of straight edges: 60 x 40 around a 30 x 20 hole. Joined
    // into one contour they would leave a seam from one loop to the other.
    const PF_Vector2 outer[] = {{10, 10}, {70, 10}, {70, 50}, {10, 50}};
    const PF_Vector2 inner[] = {{25, 20}, {25, 40}, {55, 40}, {55, 20}};
    fG.BeginShape();
    // The inner loop's first corner is not the outer loop's last point; that jump is what must
    // start a new contour.
    for (const PF_Vector2* loop : {outer, inner})
        for (int i = 0; i < 4; ++i) {
            PF_Vector2 edge[2] = {loop[i], loop[(i + 1) % 4]};
            fG.AddLine(edge, -1.0f, -1.0f);
        }
    fG.EndShape();
    const GLCoverage squares = Covered();
    // 2400 pixels less the 600 of the hole; a seam between the loops would change this count.
    EXPECT_EQ(squares.Count(), 60 * 40 - 30 * 20);
    EXPECT_FALSE(squares.At(40, 30));

    // The same with curves: two circles of quarter arcs, radii 24 and 12.
    glClear(GL_COLOR_BUFFER_BIT);
    fG.BeginShape();
    for (float r : {24.0f, 12.0f}) {
        // 0.5523 times the radius is the usual control distance for a quarter circle drawn as a
        // cubic, about 13.3 for radius 24.
        const float k = 0.5523f * r, cx = 48, cy = 32;
        PF_Vector2 arcs[4][4] = {{{cx - r, cy}, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}},
                                 {{cx, cy - r}, {cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}},
                                 {{cx + r, cy}, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}},
                                 {{cx, cy + r}, {cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}}};
        for (auto& arc : arcs)
            fG.AddBezier(arc);
    }
    fG.EndShape();
    const GLCoverage circles = Covered();
    const double ring = M_PI * (24 * 24 - 12 * 12);
    // The ring's area is about 1357, so 2% leaves room for some 27 pixels of error along the
    // curved edges.
    EXPECT_NEAR(circles.Count(), ring, 0.02 * ring);
    // The hole of radius 12 around x 48 runs from 36 to 60; one pixel is left out at each end to
    // stay clear of the edge.
    for (int x = 37; x <= 59; ++x)
        EXPECT_FALSE(circles.At(x, 32)) << x;  // the hole, seam included
    fG.EnableOpenGLTesselation(false);
}

TEST_F(Backend, TessellatorSlotsWrapAndLongerOutlinesStillDrawTheirShape)
{
    fG.EnableOpenGLTesselation(true);
    // Draws a regular polygon of count sides and radius 25 around (48, 32) on a cleared target, so
    // each coverage belongs to one disc alone.
    auto disc = [this](int count) {
        glClear(GL_COLOR_BUFFER_BIT);
        fG.BeginShape();
        for (int i = 0; i < count; ++i) {
            const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(count);
            const float b = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i + 1) / static_cast<float>(count);
            PF_Vector2 edge[2] = {{48 + 25 * std::cos(a), 32 + 25 * std::sin(a)},
                                  {48 + 25 * std::cos(b), 32 + 25 * std::sin(b)}};
            fG.AddLine(edge, -1.0f, -1.0f);
        }
        fG.EndShape();
        return Covered();
    };
    const int slots = PF_Graphics_OpenGL_Fixed::kTessVertexSlots;
    const GLCoverage fewer = disc(slots - 1);
    // The index advances by three for each vertex, and each edge adds one vertex. One edge short
    // of the slot count it has not wrapped yet; with exactly as many edges as slots it is back at
    // 0.
    EXPECT_EQ(fG.fTessVertexIndex, (slots - 1) * 3);  // the next vertex would take the last slot
    disc(slots);
    EXPECT_EQ(fG.fTessVertexIndex, 0);
    // Twice the slots: the second half must not overwrite vertices GLU still reads.
    const GLCoverage longer = disc(2 * slots);
    // The disc's area is about 1963, so 2% allows about 39 pixels. The longer outline must match
    // the shorter one exactly, since overwritten vertices would distort it.
    EXPECT_NEAR(fewer.Count(), M_PI * 25 * 25, 0.02 * M_PI * 25 * 25);
    EXPECT_EQ(longer.Count(), fewer.Count());
    EXPECT_TRUE(longer.At(48, 32));
}

TEST_F(Backend, RecordedCurvesAreChainedFirstRecordFirstBackwardRecordsTurned)
{
    // A, C, B recorded; B starts at A's end, C was recorded backwards from B's end.
    const PF_bezierSegment a = Straight({10, 10}, {50, 10});
    const PF_bezierSegment b = Straight({50, 10}, {50, 50});
    const PF_bezierSegment c = Straight({10, 50}, {50, 50});
    fG.BeginShape();
    for (const PF_bezierSegment* s : {&a, &c, &b}) {
        PF_Vector2 pts[4];
        // AddBezier needs an array it may write to, and the segments are const, so the points are
        // copied first.
        std::copy(s->pts, s->pts + 4, pts);
        fG.AddBezier(pts);
    }
    ASSERT_EQ(fG.fSegments.size(), 3u);
    fG.EndShape();
    // EndShape reorders the records in place and keeps them, which is why the chain can still be
    // inspected here.
    ASSERT_EQ(fG.fSegments.size(), 3u);
    EXPECT_EQ(fG.fSegments[0].pts[0].x, 10.0f);
    EXPECT_EQ(fG.fSegments[1].pts[3].y, 50.0f);  // B
    EXPECT_EQ(fG.fSegments[1].pts[0].x, 50.0f);
    // C was recorded from (10, 50) to (50, 50). The chain has reached (50, 50) at the end of B, so
    // C must now run from there back to x 10.
    EXPECT_EQ(fG.fSegments[2].pts[0].x, 50.0f);  // C turned round
    EXPECT_EQ(fG.fSegments[2].pts[3].x, 10.0f);
    EXPECT_FALSE(fG.fRecordSegments);
    // The closed outline fills the triangle (10,10) (50,10) (50,50) plus the
    // strip back along the bottom edge: the square's upper-right half at least.
    GLCoverage filled = Covered();
    EXPECT_TRUE(filled.At(45, 15));
    EXPECT_TRUE(filled.At(45, 45));
}

TEST_F(Backend, ThickCurvesAreNeverRecordedAsShapeSegments)
{
    PF_Vector2 pts[4] = {{10, 30}, {30, 10}, {60, 50}, {85, 30}};
    // The curve parameter runs from 0 to 1, so the range from -1 to 2 takes in the whole stroke.
    fG.DrawBezierThick(pts, 8, 8, -1.0f, 2.0f);
    // Recording must be allowed again once the stroke is done, and no part of the stroke may
    // remain among the segments.
    EXPECT_TRUE(fG.fSegmentsAllowed);
    EXPECT_TRUE(fG.fSegments.empty());
    EXPECT_GT(Covered().Count(), 400);
}

TEST_F(Backend, FatMarkersAreQuadsFromTheRoundedSizeAndMarkersHonourTheClipWithSlack)
{
    fG.DrawFatMarker(20, 20, 2.4f);
    PF_Rect r = Covered().Bounds();
    EXPECT_EQ(Box(r), Box(PF_Rect(18, 18, 20, 20)));  // the quad (18, 18)-(21, 21) covers pixels 18..20

    glClear(GL_COLOR_BUFFER_BIT);
    // Even a size that rounds to zero leaves a visible marker, the single pixel (19, 19).
    fG.DrawFatMarker(20, 20, 0.4f);
    r = Covered().Bounds();
    EXPECT_EQ(Box(r), Box(PF_Rect(19, 19, 19, 19)));

    fG.SetClipRect(PF_Rect(10, 10, 50, 50));
    // The slack is one pixel beyond the clip of 10 to 50: 51 and 9 are still drawn, 52 and 8 are
    // not.
    struct Case {
        float x, y;
        bool drawn;
    } cases[] = {{51, 30, true}, {52, 30, false}, {9, 30, true}, {8, 30, false}, {30, 51, true}, {30, 52, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        glClear(GL_COLOR_BUFFER_BIT);
        fG.DrawMarker(c.x, c.y);
        EXPECT_EQ(Covered().Count() > 0, c.drawn);
    }
}

TEST_F(Backend, PolygonsOfThreeOrFourVerticesAreDrawnOthersAreRefusedButStillMapped)
{
    PF_poly poly;
    poly.count = 5;
    const PF_Vector2 corners[5] = {{10, 10}, {40, 10}, {50, 30}, {40, 50}, {10, 50}};
    for (int i = 0; i < 5; ++i) {
        poly.pts[i].x = corners[i].x;
        poly.pts[i].y = corners[i].y;
    }
    // With false the corners are mapped in place, even though the count of 5 is refused: x becomes
    // (x - 48) / 32 and y becomes (32 - y) / 32, so (10, 10) turns into (-1.1875, 0.6875).
    EXPECT_FALSE(fG.DrawPoly(&poly, false));
    EXPECT_EQ(Covered().Count(), 0);
    EXPECT_FLOAT_EQ(poly.pts[0].x, (10.0f - 48.0f) / 32.0f);
    EXPECT_FLOAT_EQ(poly.pts[0].y, (32.0f - 10.0f) / 32.0f);

    poly.count = 4;
    // The corners are already mapped by the refused call, so true is passed to keep them from
    // being mapped twice.
    EXPECT_TRUE(fG.DrawPoly(&poly, true));
    // The first four mapped corners, (10, 10) (40, 10) (50, 30) (40, 50).
    GLCoverage quad = Covered();
    EXPECT_TRUE(quad.At(45, 30));
    EXPECT_TRUE(quad.At(20, 15));
    // Inside the pentagon but outside the quad: without the fifth corner, the closing edge runs
    // straight from (40, 50) to (10, 10).
    EXPECT_FALSE(quad.At(12, 45));
    EXPECT_FALSE(quad.At(5, 30));
}

TEST_F(Backend, BlitsAreOpaqueAndLeaveBlendingAsTheyFoundIt)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(6, 4, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&image, rgb_color{200, 100, 50, 0});  // transparent, but a blit copies it
    ASSERT_TRUE(glIsEnabled(GL_BLEND));
    fG.Blit(&image, 10, 20);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(PixelAt(10, 20), (rgb_color{200, 100, 50, 0}));
    EXPECT_EQ(PixelAt(15, 23), (rgb_color{200, 100, 50, 0}));
    // Bounds include their last pixel, so 6 x 4 pixels at (10, 20) end at (15, 23).
    EXPECT_EQ(Box(Covered().Bounds()), Box(PF_Rect(10, 20, 15, 23)));

    // Repeated with blending off, to tell a blit that restores the state from one that simply
    // switches blending on.
    glDisable(GL_BLEND);
    fG.Blit(&image, 30, 20);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);

    glClear(GL_COLOR_BUFFER_BIT);
    fG.BlitAlpha(&image, 10, 20, false);  // blended: fully transparent leaves white
    EXPECT_EQ(Covered().Count(), 0);

    fG.StretchBlit(&image, 40, 10, 12, 12, false);
    EXPECT_EQ(Box(Covered().Bounds()), Box(PF_Rect(40, 10, 51, 21)));
}

TEST_F(Backend, BlitsReadViewsWithTheirOwnRowStrideAndRefuseOtherDepths)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(10, 6, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&image, rgb_color{0, 0, 255, 255});
    ASSERT_TRUE(image.WriteColor(3, 2, rgb_color{255, 0, 0, 255}));
    // The view copies the description, not the pixels: it keeps the row stride of the
    // 10-pixel-wide image, and its pixel pointer stays valid only as long as that image does.
    PF_image view = image;  // the 4 x 3 rectangle from (2, 1)
    view.fPixels = image.PixelAddress(2, 1);
    view.fWidth = 4;
    view.fHeight = 3;
    fG.Blit(&view, 20, 20);
    EXPECT_EQ(Box(Covered().Bounds()), Box(PF_Rect(20, 20, 23, 22)));
    // The red pixel (3, 2) of the image is (1, 1) in the view. Stepping rows by the view's width
    // of 4 would put it somewhere else.
    EXPECT_EQ(PixelAt(21, 21), (rgb_color{255, 0, 0, 255}));

    glClear(GL_COLOR_BUFFER_BIT);
    PF_BaseImage shallow;
    ASSERT_EQ(shallow.Initialize(4, 4, 16), PF_BaseImage::kOK);
    fG.Blit(&shallow, 20, 20);
    EXPECT_EQ(Covered().Count(), 0);
}

TEST_F(Backend, HatchModeStipplesAFourPixelCheckerboard)
{
    fG.SetDrawMode(2);
    // 32 x 32 pixels hold one full OpenGL stipple pattern.
    FillPolygon(fG, {{0, 0}, {32, 0}, {32, 32}, {0, 32}});
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    GLCoverage hatch = Covered();
    // A pixel is painted when bit 2 of x and y agree, which gives squares of four pixels: (0, 0)
    // is on, (4, 0) off and (4, 4) on again.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(hatch.At(x, y), ((x ^ y) & 4) == 0) << x << ", " << y;
    fG.SetDrawMode(1);
}

TEST(BackendImageMode, DrawsAsTheSoftwareBackendAndMakesNoTessellator)
{
    PF_BaseImage a, b;
    ASSERT_EQ(a.Initialize(64, 48, 32), PF_BaseImage::kOK);
    ASSERT_EQ(b.Initialize(64, 48, 32), PF_BaseImage::kOK);
    // No context is created in this test, so the backend attached to an image must do all its work
    // in memory; the requests for a tessellator and a stipple pattern have to be ignored.
    PF_Graphics plain(&a);
    PF_Graphics_OpenGL_Fixed backend;
    ASSERT_EQ(backend.AttachToImage(&b), 0);
    backend.EnableOpenGLTesselation(true);
    EXPECT_FALSE(backend.fTessellate);
    EXPECT_EQ(backend.fTessellator, nullptr);
    backend.EnableGPUStipple();
    EXPECT_EQ(backend.fStipplePattern, nullptr);
    // The cast gives both list entries the same pointer type, which the loop over a braced list
    // requires.
    for (PF_Graphics* g : {&plain, static_cast<PF_Graphics*>(&backend)}) {
        g->BeginDraw();
        g->SetColor(200, 30, 40, 255);
        g->FillCircle(PF_Vector2(30, 20), 12);
        g->SetColor(0, 0, 200, 128);
        PF_Vector2 pts[4] = {{2, 40}, {20, 2}, {40, 46}, {62, 8}};
        g->DrawBezierThick(pts, 3, 9, -1.0f, 2.0f);
        g->DrawMarker(50, 30);
        g->DrawFatMarker(10, 10, 3);
        g->EndDraw();
    }
    // Compares whole rows by their stride, so any padding at the row ends has to match as well.
    EXPECT_EQ(std::memcmp(a.fPixels, b.fPixels, static_cast<size_t>(a.fRowBytes) * 48), 0);
}

TEST_F(Backend, LinesAndThinCurvesAreDrawnInTargetCoordinatesAndSpansSkipRowsOutsideTheClip)
{
    // _LineTo draws from this pen position and then moves it to the line's end.
    fG.fPixelPen[0] = 10;
    fG.fPixelPen[1] = 10;
    fG._LineTo(40, 40);
    EXPECT_EQ(fG.fPixelPen[0], 40);
    EXPECT_EQ(fG.fPixelPen[1], 40);
    GLCoverage line = Covered();
    // An exact diagonal runs through pixel corners, so either neighbour of (25, 25) is accepted.
    EXPECT_TRUE(line.At(25, 25) || line.At(24, 25) || line.At(25, 24));
    EXPECT_NEAR(line.Bounds().left, 10, 1);
    EXPECT_NEAR(line.Bounds().right, 40, 1);

    fG.SetClipRect(PF_Rect(20, 20, 60, 60));
    struct Span {
        // The clip includes its edges: rows 19 and 61 are outside and row 20 is inside. On row 30,
        // the spans 0..10 and 70..90 miss the clip sideways, while 0..90 crosses it.
        int x1, x2, y;
        bool drawn;
    } spans[] = {{0, 90, 19, false}, {0, 90, 61, false}, {0, 10, 30, false},
                 {70, 90, 30, false}, {0, 90, 30, true},  {25, 30, 20, true}};
    for (const Span& s : spans) {
        SCOPED_TRACE(testing::Message() << s.x1 << ".." << s.x2 << " on row " << s.y);
        glClear(GL_COLOR_BUFFER_BIT);
        fG._HLine(s.x1, s.x2, s.y);
        // The clip is the same in x and y, so one expected result serves both directions.
        fG._VLine(s.x1, s.x2, s.y);  // the same span turned upright: x and y exchanged
        EXPECT_EQ(Covered().Count() > 0, s.drawn);
    }
    // The curve below reaches from x 10 to 80 and up to row 12, beyond the clip used for the
    // spans.
    fG.SetClipRect(PF_Rect(0, 0, kWidth - 1, kHeight - 1));

    glClear(GL_COLOR_BUFFER_BIT);
    PF_Vector2 curve[4] = {{10, 50}, {30, 0}, {60, 0}, {80, 50}};
    fG._DrawBezier(curve);
    GLCoverage thin = Covered();
    EXPECT_TRUE(thin.At(45, 12) || thin.At(45, 13));  // B(0.5) = (45, 12.5)
    // Lies between the curve and its chord, so it would be painted if the curve were filled.
    EXPECT_FALSE(thin.At(45, 30));
    glClear(GL_COLOR_BUFFER_BIT);
    // A cubic stays within the hull of its control points, and all of these lie right of the
    // 96-pixel-wide target.
    PF_Vector2 outside[4] = {{120, 10}, {130, 0}, {140, 20}, {150, 10}};
    fG._DrawBezier(outside);
    EXPECT_EQ(Covered().Count(), 0);
}

TEST_F(Backend, SelectionAndDarkenedRectanglesAndTheStateTheyPutBack)
{
    fG.SetColor(10, 200, 30, 255);
    fG.SetPenWidth(3);
    fG.SelectionRect(PF_Rect(10, 10, 40, 30), false);
    const rgb_color inside = PixelAt(25, 20);
    // 255 * (1 - 64 / 255) = 191.
    EXPECT_NEAR(inside.r, 191, 1);  // black at alpha 64 over white
    EXPECT_EQ(inside.r, inside.b);
    GLCoverage frame = Covered();
    EXPECT_NEAR(frame.Bounds().left, 10, 1);
    EXPECT_NEAR(frame.Bounds().bottom, 30, 1);
    // The frame and the shading use other colours and widths, so both the members and the
    // context's own state must be back at the caller's values.
    EXPECT_EQ(fG.fColor, (rgb_color{10, 200, 30, 255}));
    EXPECT_EQ(fG.fPenWidth, 3);
    GLfloat colour[4] = {}, width = 0;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_NEAR(colour[1] * 255.0f, 200.0f, 0.01f);
    EXPECT_FLOAT_EQ(width, 3.0f);

    glClear(GL_COLOR_BUFFER_BIT);
    fG.SelectionRect(PF_Rect(10, 10, 40, 30), true);
    EXPECT_NEAR(PixelAt(25, 20).g, 127, 1);  // black at alpha 128, no frame

    glClear(GL_COLOR_BUFFER_BIT);
    // The clip does not touch the rectangle below, so anything painted there shows that the clip
    // was ignored.
    fG.SetClipRect(PF_Rect(0, 0, 5, 5));  // not consulted
    fG.DarkenRect(PF_Rect(12, 14, 30, 20));
    EXPECT_EQ(Box(Covered().Bounds()), Box(PF_Rect(12, 14, 30, 20)));
    // DarkenRect fills with the current colour, still the opaque green set at the start, and
    // includes the rectangle's right and bottom edges.
    EXPECT_EQ(PixelAt(20, 17), (rgb_color{10, 200, 30, 255}));
}

TEST_F(Backend, ThickCurveRangeThatAdmitsNoSampleDrawsNothingNotEvenItsDiscs)
{
    PF_Vector2 pts[4] = {{10, 30}, {30, 10}, {60, 50}, {85, 30}};
    // These flags ask for round ends, which must disappear together with the stroke when no sample
    // falls in the range.
    fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 1;
    // In steps of 1/256 the range runs from 128.26 to 128.51, with no whole step in between.
    fG.DrawBezierThick(pts, 10, 10, 0.501f, 0.502f);  // samples are 1/256 apart
    EXPECT_EQ(Covered().Count(), 0);
    fG.DrawBezierThick(pts, 10, 10, 0.4f, 0.6f);
    const GLCoverage middle = Covered();
    fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 0;
    EXPECT_GT(middle.Count(), 100);
    // Both points lie near the ends of the full curve, at x 10 and 85, which the range from 0.4 to
    // 0.6 leaves out.
    EXPECT_FALSE(middle.At(12, 30));
    EXPECT_FALSE(middle.At(83, 30));
}

TEST_F(Backend, TextOutOfReachIsNotDrawnAndTheTextImageOnlyGrows)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularLarge));
    ASSERT_NE(font, nullptr);
    fG.fFont = font.get();
    const int line = font->LineToLineHeight();
    // One pixel more than a line height above the target, so no row of the text can reach it.
    fG.fPenPos = PF_Vector2(5, static_cast<float>(-line - 1));
    fG.DrawString("gone", TEXT_RIGHT, TEXT_TOP);
    EXPECT_EQ(Covered().Count(), 0);
    // The text must be rejected before any image is allocated for it.
    EXPECT_EQ(fG.fTextImage.fPixels, nullptr);

    fG.fPenPos = PF_Vector2(5, 30);
    fG.DrawString("a longer line of text", TEXT_RIGHT, TEXT_TOP);
    EXPECT_GT(Covered().Count(), 0);
    const int width = fG.fTextImage.fWidth;
    EXPECT_EQ(width, font->StringWidth("a longer line of text", false));
    // The shorter string has to reuse the image already there, whose width therefore stays that of
    // the longer one.
    fG.DrawString("short", TEXT_RIGHT, TEXT_TOP);
    EXPECT_EQ(fG.fTextImage.fWidth, width);
    // fG outlives the local font and holds only a plain pointer to it, so the pointer is cleared
    // before the font is freed.
    fG.fFont = nullptr;
}

TEST_F(Backend, ImagesAndTextReachingPastTheTopLeftEdgeShowTheirVisiblePart)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(6, 5, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&image, rgb_color{0, 0, 255, 255});
    ASSERT_TRUE(image.WriteColor(3, 2, rgb_color{255, 0, 0, 255}));
    // Cuts off three columns and two rows, so the red pixel (3, 2) lands on (0, 0) and a 3 x 3
    // part remains. A start outside the target must not drop the whole image.
    fG.Blit(&image, -3, -2);
    EXPECT_EQ(Box(Covered().Bounds()), Box(PF_Rect(0, 0, 2, 2)));
    EXPECT_EQ(PixelAt(0, 0), (rgb_color{255, 0, 0, 255}));

    glClear(GL_COLOR_BUFFER_BIT);
    fG.Blit(&image, 92, 61);  // past the bottom right: drawn up to the edge
    EXPECT_EQ(Box(Covered().Bounds()), Box(PF_Rect(92, 61, kWidth - 1, kHeight - 1)));

    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularLarge));
    ASSERT_NE(font, nullptr);
    fG.fFont = font.get();
    glClear(GL_COLOR_BUFFER_BIT);
    fG.fPenPos = PF_Vector2(-10, 30);
    fG.DrawString("Wide text", TEXT_RIGHT, TEXT_TOP);
    const PF_Rect text = Covered().Bounds();
    // Allows one empty column at the edge, since a gap inside or between letters may fall there.
    EXPECT_LE(text.left, 1);
    EXPECT_GT(text.right, 20);
    fG.fFont = nullptr;
}

TEST_F(Backend, TexturedPolygonsTakeTheCallersBoundTextureAndTheirTextureCoordinates)
{
    PF_BaseImage texels;
    ASSERT_EQ(texels.Initialize(2, 2, 32), PF_BaseImage::kOK);
    const rgb_color colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(texels.WriteColor(i % 2, i / 2, colours[i]));
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // This format and type match the layout of a 32-bit image, as in GLTestContext::ReadPixels, so
    // the colours arrive unswapped.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, texels.fPixels);
    // The default minifying filter expects mipmaps and only level 0 is supplied; nearest sampling
    // also keeps each quarter a single pure colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Takes the texel as it is; the default mode would multiply it by the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);

    // The whole target in normalised coordinates: x over +-1.5 (96 / 64), y over +-1, y up.
    PF_poly poly;
    poly.type = 9;
    poly.count = 4;
    // Each row holds x, y, u and v. The top corners take v 0, the first row uploaded, so the image
    // stands upright although y points up.
    const float corners[4][4] = {{-1.5f, 1, 0, 0}, {1.5f, 1, 1, 0}, {1.5f, -1, 1, 1}, {-1.5f, -1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        poly.pts[i].x = corners[i][0];
        poly.pts[i].y = corners[i][1];
        poly.pts[i].u = corners[i][2];
        poly.pts[i].v = corners[i][3];
    }
    EXPECT_TRUE(fG.DrawPoly(&poly, true));
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &name);
    // One sample in each quarter; the texels meet at x 48 and y 32, well away from all four
    // points.
    EXPECT_EQ(PixelAt(10, 10), colours[0]);
    EXPECT_EQ(PixelAt(85, 10), colours[1]);
    EXPECT_EQ(PixelAt(10, 55), colours[2]);
    EXPECT_EQ(PixelAt(85, 55), colours[3]);
}
