/*
 * Draws curves along which a second curve, the profile, is laid a number of times, and compares
 * the outline, thin line, thick band and brush dabs with values worked out by hand. Recorder
 * overrides the calls that receive edges and brush polygons, so the outline and dab tests read
 * geometry from its vectors, while the line and band tests read pixels back from the target. The
 * last fixture fills a closed shape from pieces added in different orders and directions and
 * demands identical pixels.
 */
#include "xgraphics.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshtestsupport.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A curve of straight segments through the given points.
struct Polyline {
    M_Mesh mesh;
    M_Curve* curve = nullptr;
    // The points go into the mesh first, because AddPoint is then handed each one by its index.
    // Curve point i refers to mesh point i, and curvature 0 keeps the segments straight. A closed
    // polyline does not list its first point again.
    Polyline(std::initializer_list<PF_Vector2> points, bool closed)
    {
        int count = 0;
        for (PF_Vector2 p : points) {
            AddTestPoint(mesh, p.x, p.y);
            ++count;
        }
        curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = closed;
        for (int i = 0; i < count; ++i) {
            curve->AddPoint(mesh.Point(i), i, 0);
            curve->SetCurvature(i, 0.0f, 0);
        }
    }
};

// Keeps the outline edges (target pixels) and the dabs instead of filling them.
class Recorder : public XGraphics {
public:
    // Edges are kept in the order they arrive; the outline test relies on this to check that each
    // one starts where the one before ended.
    void _AddLine(PF_Vector2* p, float, float) override { edges.push_back({p[0], p[1]}); }
    bool DrawPoly(PF_poly* poly, bool) override
    {
        PF_Vector2 sum;
        // Corners arrive with y upwards and both axes measured in half heights from the centre, so
        // this turns them back into pixels. With half sizes of 160 and 60, a corner at (-1, 0.5)
        // lands on (100, 30).
        for (int i = 0; i < 4; ++i)
            sum = sum + PF_Vector2(poly->pts[i].x * fHalfHeight + fHalfWidth, fHalfHeight - poly->pts[i].y * fHalfHeight);
        dabCentres.push_back(PF_Vector2(sum.x / 4, sum.y / 4));
        const PF_Vector2 side(poly->pts[1].x - poly->pts[0].x, poly->pts[1].y - poly->pts[0].y);
        // A length needs only the scale, since the offset to the centre cancels out in the
        // difference.
        dabSides.push_back(side.Mag() * fHalfHeight);
        return true;
    }

    struct Edge {
        PF_Vector2 from, to;
    };
    std::vector<Edge> edges;
    std::vector<PF_Vector2> dabCentres;
    std::vector<float> dabSides;
};

// The zigzag a tent profile (0, 0) (1, 1) (2, 0) makes along the straight curve
// from (0, 0) to (300, 0) when laid three times: 50 high at each peak.
float ZigzagHeight(float x)
{
    // Each repeat covers 100 units, and u runs from 0 to 1 within it. At x 25 u is 0.25 and the
    // height 25, at 150 u is 0.5 and the height 50, and at 300 u is back at 0.
    const float repeated = x / 100.0f;
    const float u = repeated - std::floor(repeated);
    return 50.0f * (1.0f - std::fabs(2.0f * u - 1.0f));
}

// The fixture is built anew for each test, so the recorder starts out without edges or dabs.
class ProfileStroke : public ::testing::Test {
protected:
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        ASSERT_EQ(target.Initialize(320, 120, 32), 0);
        Prepare(g);
    }

    // Used for the recorder and for a second, painting XGraphics on the same target. The identity
    // matrix makes one world unit one pixel, on which the expected coordinates rest.
    void Prepare(XGraphics& graphics)
    {
        ASSERT_EQ(graphics.AttachToImage(&target), 0);
        graphics.BeginDraw();
        graphics.fMatrices[graphics.fMatrixIndex].Identity();
    }

    PF_BaseImage target;
    Recorder g;
    Polyline straight{{{0, 0}, {300, 0}}, false};
    Polyline tent{{{0, 0}, {1, 1}, {2, 0}}, false};
};

TEST_F(ProfileStroke, ScreenLengthOfAStretch)
{
    // Curve length per profile unit 300 / 3 / 2 = 50, profile length 2 sqrt 2,
    // three repeats: 424.26 world units, measured across the diagonal square.
    EXPECT_NEAR(g.ComputeProfileCurveLength(straight.curve, tent.curve, 3, 0.0f, 1.0f), 2 * 424.26f, 1.5f);
    // The middle half of the curve has half the length, since the zigzag is equally steep
    // throughout.
    EXPECT_NEAR(g.ComputeProfileCurveLength(straight.curve, tent.curve, 3, 0.25f, 0.75f), 424.26f, 1.5f);
    // The measure follows the current matrix, so the whole curve at half size counts as much as
    // half the curve at full size.
    g.fMatrices[g.fMatrixIndex].Scale(0.5f, 0.5f, 1.0f);
    EXPECT_NEAR(g.ComputeProfileCurveLength(straight.curve, tent.curve, 3, 0.0f, 1.0f), 424.26f, 1.5f);
}

TEST_F(ProfileStroke, RepeatedProfileBecomesAZigzagOutline)
{
    g.BeginShape();
    g.AddBezierWithProfile(straight.curve, tent.curve, 3, 0.0f, 1.0f);
    ASSERT_GE(g.edges.size(), 100u);
    EXPECT_EQ(g.edges.size() % 2, 0u);
    float highest = 0.0f;
    for (size_t i = 0; i < g.edges.size(); ++i) {
        const PF_Vector2 p = g.edges[i].to;
        EXPECT_NEAR(p.y, ZigzagHeight(p.x), 0.5f) << "vertex " << i << " at x " << p.x;
        // The comparison is exact: an edge has to reuse the very x at which the last one ended,
        // without any rounding.
        if (i > 0) {
            EXPECT_EQ(g.edges[i].from.x, g.edges[i - 1].to.x);
        }
        // Vertices that all missed the peaks would still lie on the zigzag, so the highest one is
        // checked as well.
        highest = std::max(highest, p.y);
    }
    EXPECT_NEAR(highest, 50.0f, 1.0f);
    EXPECT_NEAR(g.edges.front().from.x, 0.0f, 1e-3f);
    EXPECT_NEAR(g.edges.back().to.x, 300.0f, 1e-2f);
    EXPECT_NEAR(g.edges.back().to.y, 0.0f, 1e-2f);
}

TEST_F(ProfileStroke, PartOfTheCurveAndAThinLine)
{
    g.BeginShape();
    // The range 0.5 to 0.75 of 300 starts at x 150, halfway through the second repeat, and ends at
    // 225, a quarter into the third, where the height is 25.
    g.AddBezierWithProfile(straight.curve, tent.curve, 3, 0.5f, 0.75f);
    ASSERT_FALSE(g.edges.empty());
    EXPECT_NEAR(g.edges.front().from.x, 150.0f, 1e-2f);
    EXPECT_NEAR(g.edges.front().from.y, 50.0f, 0.5f);  // a peak
    EXPECT_NEAR(g.edges.back().to.x, 225.0f, 1e-2f);
    EXPECT_NEAR(g.edges.back().to.y, 25.0f, 0.5f);

    // The thin line runs through the same points, drawn with the pen.
    PF_ImageOps::Clear(&target, {0, 0, 0, 0});
    g.SetColor(255, 255, 255, 255);
    // Shifts the line by 10 rows, so at x 25, 75 and 125 it passes row 25 + 10 = 35. At x 50 it
    // peaks at row 60, far from the row 30 probed there.
    g.fMatrices[g.fMatrixIndex].Translate(0, 10, 0);
    g.DrawBezierWithProfile(straight.curve, tent.curve, 3, 0.0f, 1.0f);
    // A hit one row off still counts, which leaves room for rounding in the rasterised line. A
    // read that fails counts as unpainted.
    auto paintedNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            rgb_color c;
            if (target.ReadColor(x, y + dy, &c) && c.a == 255)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(paintedNear(25, 35));   // rising
    EXPECT_TRUE(paintedNear(75, 35));   // falling
    EXPECT_TRUE(paintedNear(125, 35));  // rising again
    EXPECT_FALSE(paintedNear(50, 30));
}

TEST_F(ProfileStroke, ProfilesWithoutProgressDrawThePlainCurve)
{
    // A closed profile returns to its first point, as does one whose ends share their x.
    Polyline loop({{0, 0}, {1, 1}, {2, 0}}, true);
    Polyline upright({{0, 0}, {1, 1}, {0, 2}}, false);
    // Neither profile advances in x from start to end, so there is no width by which repeats could
    // be fitted. What remains is the straight line at y 0 up to x 300.
    for (M_Curve* profile : {loop.curve, upright.curve}) {
        // Without this the first profile's edges would still be there, and a second call that drew
        // nothing would pass unnoticed.
        g.edges.clear();
        g.BeginShape();
        g.AddBezierWithProfile(straight.curve, profile, 3, 0.0f, 1.0f);
        ASSERT_FALSE(g.edges.empty());
        for (const Recorder::Edge& e : g.edges)
            EXPECT_NEAR(e.to.y, 0.0f, 1e-3f);
        EXPECT_NEAR(g.edges.back().to.x, 300.0f, 1e-2f);
    }
}

TEST_F(ProfileStroke, ThickBandCoversOnlyItsRangeAndEasesItsWidth)
{
    // The recorder keeps edges and polygons to itself, but this test counts painted pixels, so it
    // needs a plain XGraphics.
    XGraphics painter;
    Prepare(painter);
    painter.fMatrices[painter.fMatrixIndex].Translate(0, 60, 0);
    painter.SetColor(0, 0, 255, 255);
    Polyline flat({{0, 0}, {1, 0}}, false);
    // The band covers the middle third, x 100 to 200, and widens from 4 to 20. Halfway, at x 150,
    // it should be (4 + 20) / 2 = 12 rows high.
    painter.DrawBezierThickWithProfile(straight.curve, flat.curve, 1, 0.0f, 1.0f, 4.0f, 20.0f, 1.0f / 3.0f,
                                       2.0f / 3.0f);
    auto columnHeight = [&](int x) {
        int count = 0;
        for (int y = 0; y < target.fHeight; ++y) {
            rgb_color c;
            if (target.ReadColor(x, y, &c) && c.b == 255)
                ++count;
        }
        return count;
    };
    EXPECT_EQ(columnHeight(95), 0);
    EXPECT_EQ(columnHeight(215), 0);
    EXPECT_NEAR(columnHeight(101), 4, 1);
    EXPECT_NEAR(columnHeight(150), 12, 1);
    EXPECT_NEAR(columnHeight(198), 20, 1);
}

TEST_F(ProfileStroke, BrushDabsFollowTheProfileAtTheirSpacing)
{
    const float length = g.ComputeProfileCurveLength(straight.curve, tent.curve, 3, 0.0f, 1.0f);
    // The last two arguments, -1 and 2, span more than the whole curve, so they cut off no dabs;
    // the next test narrows them.
    g.BrushBezierWithProfile(straight.curve, tent.curve, 3, 0.0f, 1.0f, 10.0f, 10.0f, false, 0.0f, 0.0f, 4.0f, false,
                             -1.0f, 2.0f);
    ASSERT_GE(g.dabCentres.size(), 20u);
    // Each step moves on by half the spacing times the width over the stretch's
    // screen measure; along this curve a fraction is 300 pixels.
    const float gap = 0.5f * 4.0f * 10.0f / length * 300.0f;
    // With a length near 848.5 the gap comes to 20 / 848.5 * 300, about 7.07 pixels in x, which is
    // 10 pixels along the 45 degree slopes.
    for (size_t i = 0; i < g.dabCentres.size(); ++i) {
        const PF_Vector2 c = g.dabCentres[i];
        EXPECT_NEAR(c.y, ZigzagHeight(c.x), 0.5f) << "dab " << i;
        // The square drawn for a dab is a quarter larger than the brush width: 10 * 1.25 = 12.5.
        EXPECT_NEAR(g.dabSides[i], 12.5f, 1e-3f);
        if (i > 0) {
            EXPECT_NEAR(c.x - g.dabCentres[i - 1].x, gap, 0.6f) << "dab " << i;
        }
    }
    EXPECT_NEAR(g.dabCentres.front().x, 0.0f, 1e-3f);
}

TEST_F(ProfileStroke, BrushDabsStayInTheirRangeAndNeverExceedTheSegmentLimit)
{
    // With a spacing of 0 the step worked out from it would be 0 too, so the segment limit
    // decides: 300 / 128, about 2.34 pixels a step.
    g.BrushBezierWithProfile(straight.curve, tent.curve, 3, 0.0f, 1.0f, 10.0f, 10.0f, false, 0.0f, 0.0f, 0.0f, false,
                             0.5f, 0.75f);
    ASSERT_FALSE(g.dabCentres.empty());
    EXPECT_LE(g.dabCentres.size(), 33u);  // a quarter of 128 steps
    for (const PF_Vector2& c : g.dabCentres) {
        // The first dab may fall up to one step before the range, at about x 147.66; the far end
        // has no such allowance.
        EXPECT_GE(c.x, 150.0f - 300.0f / 128.0f - 1e-2f);
        EXPECT_LE(c.x, 225.0f + 1e-2f);
    }
    g.dabCentres.clear();
    // A range from 0.5 to 0.5 is empty and must not leave even a single dab.
    g.BrushBezierWithProfile(straight.curve, tent.curve, 3, 0.5f, 0.5f, 10.0f, 10.0f, false, 0, 0, 1, false, -1, 2);
    EXPECT_TRUE(g.dabCentres.empty());
}

// --- Recorded profile stretches ---

class RecordedProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        ASSERT_EQ(inOrder.Initialize(120, 120, 32), 0);
        ASSERT_EQ(shuffled.Initialize(120, 120, 32), 0);
    }

    struct Piece {
        int index;  // 0 the profile stretch, 1 to 3 straight sides
        bool backwards;
    };

    // A shape whose bottom side is the zigzag along (10, 20) - (110, 20) and
    // whose other sides are straight, filled through the anti-aliasing
    // rasteriser, which records the pieces first.
    void FillShape(PF_BaseImage* image, const std::vector<Piece>& pieces)
    {
        // The first corner is repeated at the end so that side 3 can read corners[index + 1] like
        // the others.
        const PF_Vector2 corners[5] = {{10, 20}, {110, 20}, {110, 100}, {10, 100}, {10, 20}};
        XGraphics g;
        ASSERT_EQ(g.AttachToImage(image), 0);
        g.BeginDraw();
        g.fMatrices[g.fMatrixIndex].Identity();
        g.EnableExternalRaster(true);
        g.SetColor(0, 128, 0, 255);
        g.BeginShape();
        for (const Piece& piece : pieces) {
            if (piece.index == 0) {
                // Swapping the ends of the range runs the same zigzag from right to left.
                g.AddBezierWithProfile(bottom.curve, tent.curve, 2, piece.backwards ? 1.0f : 0.0f,
                                       piece.backwards ? 0.0f : 1.0f);
                continue;
            }
            PF_Vector2 a = corners[piece.index], b = corners[piece.index + 1];
            if (piece.backwards)
                std::swap(a, b);
            // Control points at the thirds make the Bezier a straight line, traversed at even
            // speed.
            PF_Vector2 p[4] = {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b};
            g.AddBezier(p);
        }
        // One call must leave one recorded segment: a profile stretch stays a single piece of kind
        // 1 instead of being split into lines at this stage, and a straight side has kind 0.
        ASSERT_EQ(g.fSegments.size(), pieces.size());
        EXPECT_EQ(g.fSegments[0].kind, pieces[0].index == 0 ? 1 : 0);
        g.EndShape();
    }

    static int GreenPixels(const PF_image& image)
    {
        int count = 0;
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x) {
                rgb_color c;
                // Any green counts, so partly covered pixels along the edges are included.
                if (image.ReadColor(x, y, &c) && c.g > 0)
                    ++count;
            }
        return count;
    }

    Polyline bottom{{{10, 20}, {110, 20}}, false};
    Polyline tent{{{0, 0}, {1, 1}, {2, 0}}, false};
    PF_BaseImage inOrder, shuffled;
};

TEST_F(RecordedProfile, StretchesReplayInChainOrderAndReverseWithTheirProfile)
{
    FillShape(&inOrder, {{0, false}, {1, false}, {2, false}, {3, false}});
    // The zigzag (two tents 25 high across 100) cuts the rectangle's bottom band.
    const int plainRectangle = 100 * 80;
    // Each tent covers 50 * 25 / 2 = 625 pixels, so two of them take 1250 from the rectangle's
    // 8000. The expected 6750 lies midway between the limits 6500 and 7000.
    const int filled = GreenPixels(inOrder);
    EXPECT_LT(filled, plainRectangle - 1000);
    EXPECT_GT(filled, plainRectangle - 1500);
    // Both lists are out of chain order and have pieces running backwards, so the outline closes
    // only if the pieces are sorted and turned by their end points.
    for (const std::vector<Piece>& pieces :
         {std::vector<Piece>{{2, false}, {0, true}, {3, false}, {1, false}},
          std::vector<Piece>{{1, false}, {3, true}, {0, false}, {2, true}}}) {
        // The second list would otherwise be painted over the result of the first.
        PF_ImageOps::Clear(&shuffled, {0, 0, 0, 0});
        FillShape(&shuffled, pieces);
        EXPECT_EQ(0, std::memcmp(inOrder.fPixels, shuffled.fPixels, static_cast<size_t>(120 * inOrder.fRowBytes)));
    }
}

}  // namespace
