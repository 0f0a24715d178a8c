/*
 * Checks the reduction of a dense run of points to fewer points joined by cubics. Stroke puts a
 * point list on a curve in its own mesh, the routines under test mark the points that may go in
 * fPrevSelected, and Marked() reads those marks back. Fitted handles come back through a caller's
 * array with two entries per point: 2*i is the incoming handle of point i and 2*i+1 the outgoing
 * one. Fits are judged by sampling the cubics densely, apart from the parameters the fitter used.
 * The last test runs the whole simplification on a mesh.
 */
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Curve position i and mesh point i are the same point here, even when positions repeat, because
// each input gets a mesh point of its own. Tests can therefore use one index for both.
struct Stroke {
    M_Mesh mesh;
    M_Curve* curve = nullptr;
    explicit Stroke(const std::vector<PF_Vector2>& points)
    {
        curve = new M_Curve();
        // The curve goes to the mesh before it gets points, and Stroke itself never deletes it.
        mesh.TakeCurve(curve);
        for (const PF_Vector2& p : points) {
            AddTestPoint(mesh, p.x, p.y);
            // AddTestPoint appends, so the new point is the mesh's last one. Passing CountPoints()
            // as the position appends it to the curve as well.
            curve->AddPoint(mesh.Point(mesh.CountPoints() - 1), curve->CountPoints(), 0);
        }
    }
    // A marked point is one that may be dropped, so an empty set means that the whole stroke is
    // kept.
    std::set<int> Marked() const
    {
        std::set<int> marked;
        for (int i = 0; i < curve->CountPoints(); ++i) {
            if (curve->Point(i)->fPrevSelected)
                marked.insert(i);
        }
        return marked;
    }
    PF_Vector2 Pos(int i) const { return curve->Point(i)->fPos; }
};

// Weights the four control points by the Bernstein polynomials; at t = 0.5 they are 1/8, 3/8, 3/8
// and 1/8. The sums run in double and are rounded to float once, at the end.
PF_Vector2 CubicAt(const PF_Vector2* c, double t)
{
    const double s = 1.0 - t;
    const double w0 = s * s * s, w1 = 3 * t * s * s, w2 = 3 * t * t * s, w3 = t * t * t;
    return PF_Vector2(static_cast<float>(w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x),
                      static_cast<float>(w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y));
}

// Distance from p to a cubic, by dense sampling (independent of the fitter's
// parameters).
double DistanceToCubic(const PF_Vector2* c, PF_Vector2 p)
{
    // The minimum over 4001 samples can be a little above the true distance but not below it,
    // apart from rounding, so a bound that holds here holds for the curve too.
    double best = 1e30;
    for (int k = 0; k <= 4000; ++k) {
        const PF_Vector2 q = CubicAt(c, k / 4000.0);
        best = std::min(best, std::hypot(double(q.x) - p.x, double(q.y) - p.y));
    }
    return best;
}

double Distance(PF_Vector2 a, PF_Vector2 b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Samples y = 2 sin x at even steps of x from 0 to length, both ends included. It needs a count of
// at least 2, since it divides by count - 1.
std::vector<PF_Vector2> SineStroke(int count, float length)
{
    std::vector<PF_Vector2> points;
    for (int i = 0; i < count; ++i) {
        const float x = length * i / (count - 1);
        points.emplace_back(x, 2.0f * std::sin(x));
    }
    return points;
}

TEST(MCurveFitting, DouglasPeuckerMarksPointsWithinToleranceOfTheChord)
{
    struct Case {
        const char* name;
        std::vector<PF_Vector2> points;
        std::vector<int> sharp;
        float tolerance;
        int first, last;
        std::set<int> marked;
    };
    // First and last of -1 mean the whole curve. In the far-corner case the chord runs from (0,0)
    // to (2,2) and point 2 at (2,0) is about 1.41 away, over 0.1, so the run splits there; points
    // 1 and 3 then lie on the two new chords and are marked. With a zero-length chord even a
    // tolerance of 100 marks nothing. In the last case index 3 is past the end of three points,
    // and the call leaves the curve alone.
    const Case cases[] = {
        {"straight run", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}, 0.0f, -1, -1, {1, 2}},
        {"a corner on a straight run stays", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {2}, 0.0f, -1, -1, {1}},
        {"distance equal to the tolerance", {{0, 0}, {1, 1}, {2, 0}}, {}, 1.0f, -1, -1, {1}},
        {"distance just above the tolerance", {{0, 0}, {1, 1}, {2, 0}}, {}, 0.999f, -1, -1, {}},
        {"split at the far corner, both sides straight", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, {}, 0.1f, -1, -1,
         {1, 3}},
        {"zero-length chord", {{0, 0}, {1, 1}, {2, 2}, {0, 0}}, {}, 100.0f, -1, -1, {}},
        {"part of the curve only", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {}, 0.0f, 1, 3, {2}},
        {"range outside the curve", {{0, 0}, {1, 0}, {2, 0}}, {}, 1.0f, 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stroke stroke(c.points);
        // Curvature 0 makes a point a corner, which must survive even at distance 0 from the
        // chord. It has to be set before the simplification reads it.
        for (int i : c.sharp)
            stroke.curve->SetCurvature(i, 0.0f, 0);
        stroke.curve->DouglasPeucker(c.tolerance, c.first, c.last);
        EXPECT_EQ(stroke.Marked(), c.marked);
    }
}

TEST(MCurveFitting, DouglasPeuckerOnTheWholeCurveClearsOldMarks)
{
    // A zigzag in which no inner point comes within 0.1 of a chord it is tested against, so a
    // correct run marks nothing and any mark left over would be an old one.
    Stroke stroke({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
    for (int i = 0; i < 5; ++i)
        stroke.curve->Point(i)->fPrevSelected = true;
    // A first index of -1 selects the whole curve even though the last index, 5, is one past the
    // end.
    stroke.curve->DouglasPeucker(0.1f, -1, 5);
    EXPECT_TRUE(stroke.Marked().empty());

    for (int i = 0; i < 5; ++i)
        stroke.curve->Point(i)->fPrevSelected = true;
    stroke.curve->DouglasPeucker(0.1f, 0, 2);  // a given range only adds marks
    EXPECT_EQ(stroke.Marked().size(), 5u);
}

TEST(MCurveFitting, TwoPointRunGetsHandlesAtAThirdOfTheChord)
{
    // The chord is 5 long (3-4-5), so each handle lies 5/3 from its end point along the tangent
    // given, whatever the chord's direction: (5/3, 0) and (3, 4 - 5/3).
    Stroke stroke({{0, 0}, {3, 4}});
    // The -7 filling shows which entries the fitter wrote.
    std::vector<PF_Vector2> handles(4, PF_Vector2(-7, -7));
    stroke.curve->FitCubic(0, 1, PF_Vector2(1, 0), PF_Vector2(0, -1), 0.5f, handles.data());
    EXPECT_NEAR(handles[1].x, 5.0f / 3.0f, 1e-6);
    EXPECT_NEAR(handles[1].y, 0.0f, 1e-6);
    EXPECT_NEAR(handles[2].x, 3.0f, 1e-6);
    EXPECT_NEAR(handles[2].y, 4.0f - 5.0f / 3.0f, 1e-6);
    EXPECT_EQ(handles[0].x, -7.0f);  // entries of other runs stay
    EXPECT_EQ(handles[3].x, -7.0f);
    EXPECT_TRUE(stroke.Marked().empty());
}

TEST(MCurveFitting, SampledCubicIsReproducedInOneSegment)
{
    const PF_Vector2 control[4] = {{0, 0}, {20, 60}, {80, 60}, {100, 0}};
    std::vector<PF_Vector2> samples;
    const int count = 21;
    for (int i = 0; i < count; ++i)
        samples.push_back(CubicAt(control, double(i) / (count - 1)));
    Stroke stroke(samples);
    std::vector<PF_Vector2> handles(2 * count);
    // Both tangents point into the run, so the one at the end is taken backwards, from the last
    // control point to the third.
    const PF_Vector2 tHat1 = (control[1] - control[0]).Norm();
    const PF_Vector2 tHat2 = (control[2] - control[3]).Norm();
    // A squared distance: every sample within 2 units, 2% of the chord. Samples
    // at even parameters are not where chord lengths put them, so this also
    // takes the reparameterisation.
    const float error = 4.0f;
    stroke.curve->FitCubic(0, count - 1, tHat1, tHat2, error, handles.data());

    std::set<int> interior;
    for (int i = 1; i < count - 1; ++i)
        interior.insert(i);
    // With all 19 inner samples marked, one cubic spans the run, and its two handles are entries 1
    // and 40.
    EXPECT_EQ(stroke.Marked(), interior);
    const PF_Vector2 fitted[4] = {control[0], handles[1], handles[2 * (count - 1)], control[3]};
    for (const PF_Vector2& sample : samples)
        EXPECT_LE(DistanceToCubic(fitted, sample), 2.0);
    // The handles of the sampled cubic come back to within 1.5% of its chord.
    EXPECT_LT(Distance(handles[1], control[1]), 1.5);
    EXPECT_LT(Distance(handles[2 * (count - 1)], control[2]), 1.5);
}

TEST(MCurveFitting, FittedSegmentsStayWithinTheRequestedError)
{
    // The error is a squared distance, so these four allow 0.05, 0.1, about 0.32 and about 1.41
    // units.
    for (const float error : {0.0025f, 0.01f, 0.1f, 2.0f}) {
        SCOPED_TRACE(error);
        const std::vector<PF_Vector2> points = SineStroke(120, 12.566371f);
        const int n = static_cast<int>(points.size());
        Stroke stroke(points);
        std::vector<PF_Vector2> handles(2 * n);
        const PF_Vector2 tHat1 = (points[1] - points[0]).Norm();
        const PF_Vector2 tHat2 = (points[n - 2] - points[n - 1]).Norm();
        stroke.curve->FitCubic(0, n - 1, tHat1, tHat2, error, handles.data());

        const std::set<int> marked = stroke.Marked();
        // The ends of the run are never marked. Fewer than n - 2 marks means that at least one
        // inner point was kept, so the wave was split.
        EXPECT_FALSE(marked.count(0));
        EXPECT_FALSE(marked.count(n - 1));
        EXPECT_LT(marked.size(), size_t(n - 2));
        EXPECT_GT(marked.size(), size_t(n / 2));  // a smooth wave needs far fewer points

        // The square root turns the error back into a distance, and the small factor leaves room
        // for float rounding and for the sampled distance reading slightly high.
        const double limit = std::sqrt(double(error)) * 1.001;
        int segmentStart = 0;
        // Unmarked points are the segment ends. Each one closes the cubic begun at the previous
        // kept point, using that point's outgoing handle and its own incoming one, and the dropped
        // points between are measured against it. The last point is unmarked, so the final segment
        // is checked too.
        for (int i = 1; i < n; ++i) {
            if (marked.count(i))
                continue;
            const PF_Vector2 cubic[4] = {points[segmentStart], handles[2 * segmentStart + 1], handles[2 * i], points[i]};
            for (int k = segmentStart + 1; k < i; ++k)
                EXPECT_LE(DistanceToCubic(cubic, points[k]), limit) << "point " << k;
            segmentStart = i;
        }
    }
}

TEST(MCurveFitting, ZeroErrorSplitsDownToPairs)
{
    const std::vector<PF_Vector2> points = SineStroke(10, 6.0f);
    Stroke stroke(points);
    std::vector<PF_Vector2> handles(20);
    stroke.curve->FitCubic(0, 9, (points[1] - points[0]).Norm(), (points[8] - points[9]).Norm(), 0.0f, handles.data());
    // No run of three or more points fits with zero error here, so all ten points stay and each
    // neighbouring pair becomes a run of its own, with handles at a third of that pair's distance.
    EXPECT_TRUE(stroke.Marked().empty());
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const double third = Distance(points[i], points[i + 1]) / 3.0;
        EXPECT_NEAR(Distance(handles[2 * i + 1], points[i]), third, 1e-5);
        EXPECT_NEAR(Distance(handles[2 * i + 2], points[i + 1]), third, 1e-5);
    }
}

TEST(MCurveFitting, DegenerateRunsNeverFail)
{
    {
        SCOPED_TRACE("all points at one place");
        Stroke stroke(std::vector<PF_Vector2>(7, PF_Vector2(1, 1)));
        std::vector<PF_Vector2> handles(14, PF_Vector2(-7, -7));
        stroke.curve->FitCubic(0, 6, PF_Vector2(0, 1), PF_Vector2(0, 1), 1.0f, handles.data());
        EXPECT_TRUE(stroke.Marked().empty());
        // A third of a zero chord is zero, so entries 1 to 12 all land on the point itself.
        // Entries 0 and 13 face out of the run and are not checked.
        for (int i = 1; i < 13; ++i) {
            EXPECT_EQ(handles[i].x, 1.0f) << i;
            EXPECT_EQ(handles[i].y, 1.0f) << i;
        }
    }
    {
        SCOPED_TRACE("range outside the curve");
        Stroke stroke({{0, 0}, {1, 1}, {2, 0}});
        std::vector<PF_Vector2> handles(6, PF_Vector2(-7, -7));
        // The first call ends past the last index, 2, and the second starts after its end. Neither
        // may write a handle or a mark.
        stroke.curve->FitCubic(0, 3, PF_Vector2(1, 0), PF_Vector2(-1, 0), 1.0f, handles.data());
        stroke.curve->FitCubic(2, 1, PF_Vector2(1, 0), PF_Vector2(-1, 0), 1.0f, handles.data());
        for (const PF_Vector2& h : handles)
            EXPECT_EQ(h.x, -7.0f);
        EXPECT_TRUE(stroke.Marked().empty());
    }
}

TEST(MCurveFitting, SingularLeastSquaresFallsBackToAThirdOfTheChord)
{
    Stroke stroke({{0, 0}, {1, 1}, {3, 0}});
    // At u = 0 both middle Bernstein weights are zero, so the least-squares system has no solution
    // to offer. The chord is 3 long, which puts the handles 1 unit from each end, at (1,0) and
    // (2,0).
    const float u[3] = {0, 0, 0};
    PF_Vector2 bezier[4];
    stroke.curve->GenerateBezier(0, 2, u, PF_Vector2(1, 0), PF_Vector2(-1, 0), bezier);
    EXPECT_EQ(bezier[0].x, 0.0f);
    EXPECT_EQ(bezier[1].x, 1.0f);
    EXPECT_EQ(bezier[1].y, 0.0f);
    EXPECT_EQ(bezier[2].x, 2.0f);
    EXPECT_EQ(bezier[2].y, 0.0f);
    EXPECT_EQ(bezier[3].x, 3.0f);
}

TEST(MCurveFitting, NewtonStepFindsTheNearestParameter)
{
    // Evenly spaced control points on a line: the curve is x = 3u, so the point
    // nearest to (1.5, 0.5) is at u = 0.5, reached in one step.
    const PF_Vector2 line[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // The step divides (Q - P) · Q' by its derivative: at 0.3 that is (0.9 - 1.5) * 3 / 9 = -0.2,
    // and 0.3 + 0.2 = 0.5.
    EXPECT_NEAR(M_Curve::NewtonRaphsonRootFind(line, PF_Vector2(1.5f, 0.5f), 0.3f), 0.5f, 1e-6);
    // Beyond the end the step is not clamped.
    EXPECT_NEAR(M_Curve::NewtonRaphsonRootFind(line, PF_Vector2(4.5f, 0), 0.9f), 1.5f, 1e-6);
    // A curve that does not move gives no step.
    const PF_Vector2 still[4] = {{2, 2}, {2, 2}, {2, 2}, {2, 2}};
    // Q' is zero everywhere on this curve, so there is nothing to divide by and the start value
    // comes back exactly.
    EXPECT_EQ(M_Curve::NewtonRaphsonRootFind(still, PF_Vector2(0, 0), 0.25f), 0.25f);
}

}  // namespace

namespace {

// The largest distance from the drawn curve (sampled densely) to `nearest`,
// which gives the distance of a point to the shape the points were taken from.
template <class Distance>
double LargestDeviation(const M_Curve& curve, Distance nearest)
{
    // Measures from the curve to the shape, with 201 samples per segment. For a closed curve
    // CountSegments includes the closing segment. The template parameter hides the function
    // Distance above.
    double largest = 0;
    for (int s = 0; s < curve.CountSegments(); ++s) {
        PF_Vector2 c[4];
        curve.GetControlPoints(s, c, true, true);
        for (int k = 0; k <= 200; ++k)
            largest = std::max(largest, nearest(CubicAt(c, k / 200.0)));
    }
    return largest;
}

}  // namespace

// The simplification of a script: the points go, and the drawn curve keeps the
// shape it had, corners and the closing segment of a closed curve included
// (that segment keeps its drawn handles: fitted ones mirrored through its ends
// and as long as its chord would bulge it 0.38 off the circle).
TEST(MeshCurveSimplification, TheSimplifiedCurveKeepsItsShape)
{
    // An L: ten steps along x to a corner, ten steps up.
    std::vector<PF_Vector2> ell;
    for (int i = 0; i <= 10; ++i)
        ell.emplace_back(float(i), 0.0f);
    // Starting at 1 keeps the corner (10,0) from being added twice; it is point 10 of 21.
    for (int i = 1; i <= 10; ++i)
        ell.emplace_back(10.0f, float(i));
    // A circle of radius 10 in 32 points.
    std::vector<PF_Vector2> circle;
    // 32 steps make a full turn, so the loop stops before repeating the first point and the
    // closing segment completes the circle.
    for (int i = 0; i < 32; ++i)
        circle.emplace_back(10.0f * std::cos(i * 0.19634954f), 10.0f * std::sin(i * 0.19634954f));
    // Clamps the point onto each leg and takes the nearer one: (4,1) is 1 from the horizontal leg
    // and 6 from the upright one, giving 1.
    const auto toEll = [](PF_Vector2 p) {
        const double alongX = std::hypot(std::max(0.0, std::min(10.0, double(p.x))) - p.x, double(p.y));
        const double alongY = std::hypot(10.0 - p.x, std::max(0.0, std::min(10.0, double(p.y))) - p.y);
        return std::min(alongX, alongY);
    };
    const auto toCircle = [](PF_Vector2 p) { return std::fabs(std::hypot(double(p.x), double(p.y)) - 10.0); };

    // The points are held by reference, so ell and circle must outlive the table. The unary plus
    // turns each captureless lambda into the plain function pointer that nearest needs.
    const struct {
        const char* what;
        const std::vector<PF_Vector2>& points;
        bool closed;
        int corner;
        double (*nearest)(PF_Vector2);
    } kCases[] = {
        {"a corner", ell, false, 10, +toEll},
        {"a closed curve", circle, true, -1, +toCircle},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Stroke stroke(c.points);
        stroke.curve->fClosed = c.closed;
        if (c.corner >= 0)
            stroke.curve->SetCurvature(c.corner, 0.0f, 0);
        for (int i = 0; i < stroke.mesh.CountPoints(); ++i)
            stroke.mesh.Point(i)->fSelected = true;
        stroke.mesh.RelinkCurvesAndPoints();
        const int before = stroke.curve->CountPoints();
        stroke.mesh.AdvancedCurveSimplification(0, 0, 0.01f, 0.002f, 0.0f);
        ASSERT_TRUE(MeshIsClean(stroke.mesh));
        // Read back from the mesh by index, so the check does not rely on stroke.curve still being
        // the curve in use.
        const M_Curve& simplified = *stroke.mesh.Curve(0);
        EXPECT_LT(simplified.CountPoints(), before);
        EXPECT_LT(LargestDeviation(simplified, c.nearest), 0.3);
    }
}
