/*
 * Draws Bezier curves through a PF_Graphics subclass that notes the edges and thick-stroke calls
 * passing through its overrides, then judges the result from those notes or from pixel alpha. The
 * curves are straight with evenly spaced handles, so expected lengths, areas and parameters follow
 * from plain arithmetic. Target has to run first: it blanks the image, attaches the context and
 * empties the notes. Running it again within a test starts over from a blank image.
 */
#include "pf_graphics.h"

#include "pf_baseimage.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records the outline edges and thick-stroke calls that reach the context.
class RecordingGraphics : public PF_Graphics {
public:
    struct Edge {
        PF_Vector2 a, b;
        float t0, t1;
    };
    struct ThickCall {
        float w1, w2, rangeStart, rangeEnd;
    };

    // The two points are copied before the base class gets the pointer, so a recorded edge keeps
    // the values as they were passed.
    void _AddLine(PF_Vector2* p, float t0, float t1) override
    {
        fEdges.push_back({p[0], p[1], t0, t1});
        PF_Graphics::_AddLine(p, t0, t1);
    }

    // Being virtual, this also catches calls the base class makes back to DrawBezierThick, so one
    // outer call can leave several records, the outermost first.
    void DrawBezierThick(PF_Vector2* p, float w1, float w2, float rangeStart, float rangeEnd) override
    {
        fThickCalls.push_back({w1, w2, rangeStart, rangeEnd});
        PF_Graphics::DrawBezierThick(p, w1, w2, rangeStart, rangeEnd);
    }

    std::vector<Edge> fEdges;
    std::vector<ThickCall> fThickCalls;
};

class Bezier : public ::testing::Test {
protected:
    // An ASSERT in here leaves only this helper, not the calling test. The notes are cleared last,
    // so they hold nothing from the setup.
    void Target(int w, int h)
    {
        ASSERT_EQ(fImage.Initialize(w, h, 32), 0);
        for (int y = 0; y < h; ++y)
            std::memset(fImage.PixelAddress(0, y), 0, static_cast<size_t>(w) * 4);
        ASSERT_EQ(fG.AttachToImage(&fImage), 0);
        fG.BeginDraw();
        fG.SetColor(rgb_color{0, 0, 0, 255});
        fG.fEdges.clear();
        fG.fThickCalls.clear();
    }

    // Reads the first byte of the 32-bit pixel, which holds its alpha.
    uint8_t Alpha(int x, int y) const { return *fImage.PixelAddress(x, y); }

    // Sums alpha as fractions of a pixel, so partly covered edge pixels count in part: an alpha of
    // 51 adds 0.2.
    double CoveredArea() const
    {
        double sum = 0.0;
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                sum += Alpha(x, y) / 255.0;
        return sum;
    }

    PF_BaseImage fImage;
    RecordingGraphics fG;
};

// A straight curve along y = 20 with handles at thirds.
void StraightCurve(float x0, float length, PF_Vector2* p)
{
    // Control points at thirds make x linear in the parameter: from x0 = 20 with length 60 they
    // are 20, 40, 60 and 80, and t = 0.5 lies at x = 50.
    for (int i = 0; i < 4; ++i)
        p[i] = PF_Vector2(x0 + length * static_cast<float>(i) / 3.0f, 20.0f);
}

}  // namespace

TEST_F(Bezier, CurvesFlattenIntoAnEvenNumberOfChordsByLength)
{
    struct Case {
        float length;
        size_t chords;
    } cases[] = {{12, 2}, {22, 4}, {16, 4}, {1, 2}, {5000, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Target(64, 40);
        PF_Vector2 p[4];
        StraightCurve(2, c.length, p);
        fG.BeginShape();
        fG._AddBezier(p);
        // Counted before EndShape, so the number holds just what _AddBezier added.
        EXPECT_EQ(fG.fEdges.size(), c.chords);
        fG.EndShape();
    }
}

TEST_F(Bezier, WidePensAndThinUnsmoothedStrokesBecomeThickCurves)
{
    Target(64, 40);
    PF_Vector2 p[4];
    StraightCurve(5, 40, p);
    fG.SetPenWidth(2);
    fG.DrawBezier(p);
    ASSERT_EQ(fG.fThickCalls.size(), 1u);
    EXPECT_EQ(fG.fThickCalls[0].w1, 2.0f);
    // The range -1 to 2 encloses the curve's whole 0 to 1, so neither end is trimmed.
    EXPECT_EQ(fG.fThickCalls[0].rangeStart, -1.0f);
    EXPECT_EQ(fG.fThickCalls[0].rangeEnd, 2.0f);

    fG.fThickCalls.clear();
    fG.DrawBezierThick(p, 1.0f, 1.0f, -1.0f, 2.0f);
    // The direct call is record 0 with width 1; the base class then calls again with the width
    // raised to 1.5, which is record 1.
    ASSERT_EQ(fG.fThickCalls.size(), 2u);
    EXPECT_EQ(fG.fThickCalls[1].w1, 1.5f);
    EXPECT_EQ(fG.fThickCalls[1].w2, 1.5f);
}

TEST_F(Bezier, ThickStrokeCoversItsWidthAlongTheCurve)
{
    Target(100, 40);
    fG.EnableExternalRaster(true);
    PF_Vector2 p[4];
    StraightCurve(20, 60, p);
    fG._DrawBezierThick(p, 10.0f, 10.0f, -1.0f, 2.0f);
    // 60 x 10, plus the 0.7-pixel pull-back of the start.
    EXPECT_NEAR(CoveredArea(), 607.0, 6.0);
    // The band is centred on y = 20 and reaches 5 to each side, so row 20 is full and row 26 lies
    // beyond it.
    EXPECT_EQ(Alpha(50, 20), 255);
    EXPECT_EQ(Alpha(50, 26), 0);
}

// Without the external rasteriser, unsmoothed, a band fills the rows whose
// centres it covers: as many as its width, as the external rasteriser does.
TEST_F(Bezier, ThickStrokeCoversItsWidthWithoutTheExternalRasteriser)
{
    for (const float width : {3.0f, 7.0f, 10.0f, 18.0f}) {
        SCOPED_TRACE(width);
        Target(100, 40);
        PF_Vector2 p[4];
        StraightCurve(20, 60, p);
        fG._DrawBezierThick(p, width, width, -1.0f, 2.0f);
        int rows = 0;
        for (int y = 0; y < 40; ++y)
            rows += Alpha(50, y) == 255;
        // Both values are whole numbers, so a tolerance of 0.5 demands exactly as many full rows
        // as the width.
        EXPECT_NEAR(rows, width, 0.5f);
    }
}

TEST_F(Bezier, RangesOutsideEveryTestParameterDrawNothing)
{
    Target(100, 40);
    PF_Vector2 p[4];
    StraightCurve(20, 60, p);
    // With both end discs switched on, an empty range must not leave a lone disc behind either.
    fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 1;
    // With the 256 steps this stroke uses, 0.3 falls at 76.8, between two test parameters.
    fG._DrawBezierThick(p, 10.0f, 10.0f, 0.3f, 0.3f);
    EXPECT_EQ(CoveredArea(), 0.0);
}

TEST_F(Bezier, TrimmedStrokesStartOneSampleAhead)
{
    Target(100, 40);
    PF_Vector2 p[4];
    StraightCurve(20, 60, p);
    fG._DrawBezierThick(p, 10.0f, 10.0f, 0.5f, 1.0f);
    ASSERT_FALSE(fG.fEdges.empty());
    // The first parameter inside the range is 128 / 256, and the edge begins two 256ths before it,
    // at about x = 49.5.
    EXPECT_FLOAT_EQ(fG.fEdges[0].t0, 126.0f / 256.0f);  // n = 256, u = 128 / 256
    // Only the second half of the line is painted.
    EXPECT_EQ(Alpha(35, 20), 0);
    EXPECT_NE(Alpha(65, 20), 0);
}

TEST_F(Bezier, EndDiscsRoundBothEnds)
{
    for (bool discs : {false, true}) {
        SCOPED_TRACE(discs);
        Target(100, 40);
        fG.EnableExternalRaster(true);
        PF_Vector2 p[4];
        StraightCurve(20, 60, p);
        fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = discs ? 1 : 0;
        fG._DrawBezierThick(p, 10.0f, 10.0f, 0.0f, 1.0f);
        // The curve runs from x = 20 to 80. Columns 82 and 17 lie past its ends but within the
        // disc radius of 5, so only discs can paint them.
        EXPECT_EQ(Alpha(82, 20) != 0, discs);
        EXPECT_EQ(Alpha(17, 20) != 0, discs);
    }
    fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 0;
}

TEST_F(Bezier, EndCapsAreDiscsOfTheGivenDiameter)
{
    Target(100, 100);
    fG.EnableExternalRaster(true);
    fG.DrawEndCap(PF_Vector2(50.0f, 50.0f), 60.0f);
    // A diameter of 60 gives radius 30 and an area of about 2827, checked to 2 percent; row 85 is
    // 35 below the centre and stays empty.
    EXPECT_NEAR(CoveredArea(), 3.14159265 * 30.0 * 30.0, 0.02 * 3.14159265 * 900.0);
    EXPECT_EQ(Alpha(50, 50), 255);
    EXPECT_EQ(Alpha(50, 85), 0);
}

TEST_F(Bezier, ThinCurvesDrawTheirChordsAsLines)
{
    Target(64, 40);
    PF_Vector2 p[4];
    StraightCurve(5, 40, p);
    fG.DrawBezier(p);
    int painted = 0;
    for (int x = 0; x < 64; ++x)
        painted += Alpha(x, 20) != 0;
    // Both end pixels are painted: columns 5 to 45 make 41.
    EXPECT_EQ(painted, 41);
    // A curve wholly outside the clip draws nothing.
    Target(64, 40);
    StraightCurve(200, 40, p);
    fG.DrawBezier(p);
    EXPECT_EQ(CoveredArea(), 0.0);
}

TEST_F(Bezier, CurvesBehindTheViewPlaneAreCutThere)
{
    Target(64, 40);
    PF_Matrix m;
    m.m[3] = -0.05f;  // W = 1 - 0.05 x: behind the plane beyond x = 20
    fG.ApplyMatrix(m);
    PF_Vector2 p[4];
    // The control points get W = 1, 0.33, -0.33 and -1, so the curve crosses the plane halfway, at
    // x = 20.
    StraightCurve(0, 40, p);
    for (PF_Vector2& v : p)
        v.y = 10.0f;
    fG.DrawBezier(p);
    EXPECT_NE(Alpha(0, 10), 0);  // the visible start, projected to (0, 10)
    Target(64, 40);
    fG.ApplyMatrix(m);
    fG.SetPenWidth(6);
    fG.DrawBezier(p);  // as a strip of uniform pieces
    EXPECT_NE(Alpha(1, 10), 0);
}

TEST_F(Bezier, CurvesFarBeyondTheIntRangeOrNotANumberDrawNothing)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x, y;  // where the straight curve starts; it runs 40 pixels right
    } cases[] = {
        {"right of the int range", 3e9f, 20}, {"left of the int range", -3e9f, 20},
        {"huge", 1e30f, 1e30f},               {"huge negative", -1e30f, -1e30f},
        {"infinite", inf, 20},                {"not a number", nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool antialiased : {false, true}) {
            Target(64, 40);
            fG.EnableExternalRaster(antialiased);
            PF_Vector2 p[4];
            StraightCurve(0, 40, p);
            for (PF_Vector2& v : p)
                v = PF_Vector2(v.x + c.x, c.y);
            fG.SetPenWidth(1);
            fG.DrawBezier(p);
            fG.SetPenWidth(5);
            fG.DrawBezier(p);
            fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 1;
            fG.DrawBezierThick(p, 3, 9, 0.2f, 0.8f);
            fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 0;
            fG.FillCircle(p[0], 12);
            fG.BeginShape();
            fG.AddBezier(p);
            fG.EndShape();
            EXPECT_EQ(CoveredArea(), 0.0);
        }
    }
}
