// Adding, inserting, appending and welding points, triangle edges and shapes.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "meshtestsupport.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads only the first fNumPoints entries of fPointIDs, so whatever the array holds past that
// count never reaches a comparison.
std::vector<int> PointsOf(const M_Curve* curve)
{
    return std::vector<int>(curve->fPointIDs.begin(), curve->fPointIDs.begin() + curve->fNumPoints);
}

PF_Vector2 At(const M_Mesh& mesh, int p)
{
    return mesh.Point(p)->fPos;
}

// With -1 as the starting point and an empty mesh, AddPoint makes two points on the same spot and
// joins them with one open curve. Point 1 comes out selected and point 0 does not, so the newer
// end is the one ready to be moved.
TEST(MMeshEdit, FirstPointMakesATwoPointCurve)
{
    M_Mesh mesh;
    PF_Vector2 pos(3, 4);
    mesh.AddPoint(pos, -1, 0);
    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountPoints(), 2);
    EXPECT_FALSE(mesh.Point(0)->fSelected);
    EXPECT_TRUE(mesh.Point(1)->fSelected);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(At(mesh, p).x, 3.0f);
        EXPECT_EQ(At(mesh, p).y, 4.0f);
    }
    ASSERT_EQ(mesh.CountCurves(), 1);
    const M_Curve* curve = mesh.Curve(0);
    EXPECT_FALSE(curve->fClosed);
    EXPECT_EQ(PointsOf(curve), (std::vector<int>{0, 1}));
    // An open curve of two points draws a single segment, yet the on flag is kept per point, so
    // entry 1 has to be set up as well.
    EXPECT_TRUE(curve->fSegmentOn[0] && curve->fSegmentOn[1]);
    EXPECT_FLOAT_EQ(curve->fCurvature[0]->GetValue(0), 0.3f);
    EXPECT_FLOAT_EQ(curve->fCurvature[1]->GetValue(0), 0.3f);
}

// The first key has to land on the frame passed in, 12, with no second key added at frame 0. A
// count of one together with HasKey(12) shows both, for the two positions and for the curvature.
TEST(MMeshEdit, PointsMadeAtALaterFrameHoldOneKeyThere)
{
    M_Mesh mesh;
    PF_Vector2 pos(1, 1);
    mesh.AddPoint(pos, -1, 12);
    ASSERT_TRUE(MeshIsClean(mesh));
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(mesh.Point(p)->fAnimPos.CountKeys(), 1);
        EXPECT_TRUE(mesh.Point(p)->fAnimPos.HasKey(12));
    }
    EXPECT_EQ(mesh.Curve(0)->fCurvature[0]->CountKeys(), 1);
    EXPECT_TRUE(mesh.Curve(0)->fCurvature[0]->HasKey(12));
}

TEST(MMeshEdit, ALonePointStartsTheNextCurve)
{
    M_Mesh mesh;
    AddTestPoint(mesh, 5, 6);
    PF_Vector2 pos(50, 60);
    // AddPoint takes the position by reference and may rewrite it. Point 0 belongs to no curve, so
    // the new point is laid on top of it and pos comes back as (5, 6) in place of (50, 60).
    mesh.AddPoint(pos, 0, 0);
    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_EQ(pos.x, 5.0f);
    EXPECT_EQ(pos.y, 6.0f);
    ASSERT_EQ(mesh.CountPoints(), 2);
    EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1}));
    EXPECT_EQ(At(mesh, 1).x, 5.0f);
}

// The curve runs through x = 0, 10 and 20, and the added point gets index 3. From an end the new
// point goes outside that end, wherever it lies. From inner point 1 the side decides: (15, 1)
// leans towards point 2 and gives {0, 1, 3, 2}, while (5, 1) leans towards point 0 and gives {0,
// 3, 1, 2}.
TEST(MMeshEdit, AddingFromAnEndExtendsTheCurve)
{
    struct Case {
        const char* name;
        int from;
        PF_Vector2 pos;
        std::vector<int> curve;
    };
    const Case cases[] = {
        {"from the last point", 2, PF_Vector2(30, 0), {0, 1, 2, 3}},
        {"from the first point", 0, PF_Vector2(-10, 0), {3, 0, 1, 2}},
        {"from the first point, even pointing inwards", 0, PF_Vector2(5, 1), {3, 0, 1, 2}},
        {"from an inner point, towards its next neighbour", 1, PF_Vector2(15, 1), {0, 1, 3, 2}},
        {"from an inner point, towards its previous neighbour", 1, PF_Vector2(5, 1), {0, 3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh mesh;
        for (int i = 0; i < 3; ++i)
            AddTestPoint(mesh, float(10 * i), 0);
        AddTestCurve(mesh, {0, 1, 2}, false);
        // A copy is needed because the case is const and AddPoint wants a position it can write
        // to.
        PF_Vector2 pos = c.pos;
        mesh.AddPoint(pos, c.from, 0);
        ASSERT_TRUE(MeshIsClean(mesh));
        ASSERT_EQ(mesh.CountCurves(), 1);
        EXPECT_EQ(PointsOf(mesh.Curve(0)), c.curve);
    }
}

// The position (5, 5) lies halfway along the straight segment from (0, 0) to (10, 10). The new
// point 3 enters at index 1 and must take curvature 0 like its neighbours, otherwise the straight
// run would bend there. The weights on both sides of the four points must read 1 afterwards.
TEST(MMeshEdit, InsertingBetweenCornersMakesACorner)
{
    M_Mesh mesh;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(mesh, float(10 * i), float(i % 2) * 10);
    M_Curve* curve = AddTestCurve(mesh, {0, 1, 2}, false);
    for (int k = 0; k < 3; ++k)
        curve->SetCurvature(k, 0.0f, 0);
    PF_Vector2 pos(5, 5);
    // This form of AddPoint names the place to insert: curve 0, segment 0, then frame 0. The other
    // form, used above, takes a starting point and finds the segment itself.
    mesh.AddPoint(pos, 0, 0, 0, true, true);
    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_EQ(PointsOf(curve), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_FLOAT_EQ(curve->GetCurvature(1, 0), 0.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(curve->GetWeight(k, 0, true), 1.0f) << k;
        EXPECT_FLOAT_EQ(curve->GetWeight(k, 0, false), 1.0f) << k;
    }
}

// Samples of a curve's drawn segments from `first` for `count` segments.
std::vector<PF_Vector2> Samples(const M_Curve* curve, int first, int count)
{
    std::vector<PF_Vector2> samples;
    // Gives eleven samples per segment, at 0, 0.1 and so on up to 1. The end of one segment and
    // the start of the next are the same place on the curve, so neighbouring samples can coincide.
    for (int s = first; s < first + count; ++s) {
        for (int i = 0; i <= 10; ++i)
            samples.push_back(curve->PointOnSegment(s, i / 10.0f, false));
    }
    return samples;
}

// Measures to the line through the samples, not to the nearest sample, so the spacing of the
// samples adds little to the result. With fewer than two samples there is no line and the result
// stays 1e9, which fails a closeness check.
float DistanceToSamples(PF_Vector2 p, const std::vector<PF_Vector2>& samples)
{
    float best = 1e9f;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const PF_Vector2 a = samples[i], b = samples[i + 1];
        const PF_Vector2 d = b - a;
        // Coinciding samples give a step of length zero. Taking t as 0 then measures to the point
        // itself and avoids dividing by zero.
        float t = d.SquaredMag() > 0 ? (p - a).Dot(d) / d.SquaredMag() : 0.0f;
        // Without the clamp the projection could fall beyond the ends of the step and report a
        // distance to a line that is not drawn.
        t = std::min(1.0f, std::max(0.0f, t));
        best = std::min(best, (a + d * t - p).Mag());
    }
    return best;
}

// Splitting segment 1 at 0.37 turns three segments into four, so samples taken before and after no
// longer pair up by index. The new samples are therefore measured against the old line, with half
// a unit allowed for the sampling and the refitted handles.
TEST(MMeshEdit, InsertingWithKeepShapeLeavesTheDrawnCurve)
{
    M_Mesh mesh;
    const float xs[] = {0, 40, 80, 120};
    const float ys[] = {0, 30, -20, 10};
    for (int i = 0; i < 4; ++i)
        AddTestPoint(mesh, xs[i], ys[i]);
    M_Curve* curve = AddTestCurve(mesh, {0, 1, 2, 3}, false);
    const std::vector<PF_Vector2> before = Samples(curve, 0, 3);
    PF_Vector2 on = curve->PointOnSegment(1, 0.37f, false);
    mesh.AddPoint(on, 0, 1, 0, true, false);
    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(curve->CountPoints(), 5);
    for (const PF_Vector2& p : Samples(curve, 0, 4))
        EXPECT_LT(DistanceToSamples(p, before), 0.5f) << p.x << ", " << p.y;
}

// The new point sits midway between its neighbours, so width 1 and 3 give 2, and a colour channel
// going from 255 to 0 gives 127.5, stored as 128. It joins the group because both neighbours
// belong to it.
TEST(MMeshEdit, InsertedPointsBlendWidthColourAndGroups)
{
    M_Mesh mesh;
    AddTestPoint(mesh, 0, 0)->fWidth.SetValue(0, 1.0f);
    AddTestPoint(mesh, 10, 0)->fWidth.SetValue(0, 3.0f);
    for (int p = 0; p < 2; ++p) {
        mesh.Point(p)->fColored = true;
        // AddGroup collects the selected points, so the selection has to be made before the group.
        mesh.Point(p)->fSelected = true;
    }
    mesh.Point(0)->fColor.SetValue(0, rgb_color{255, 0, 0, 255});
    mesh.Point(1)->fColor.SetValue(0, rgb_color{0, 0, 255, 255});
    mesh.AddGroup("both");
    AddTestCurve(mesh, {0, 1}, false);
    PF_Vector2 pos(5, 0);
    mesh.AddPoint(pos, 0, 0, 0, false, false);
    ASSERT_TRUE(MeshIsClean(mesh));
    M_Point* added = mesh.Point(2);
    EXPECT_FLOAT_EQ(added->fWidth.GetValue(0), 2.0f);
    EXPECT_TRUE(added->fColored);
    EXPECT_EQ(added->fColor.value.r, 128);
    EXPECT_EQ(added->fColor.value.b, 128);
    EXPECT_EQ(mesh.Group(0)->fPointIDs, (std::vector<int>{0, 1, 2}));
}

TEST(MMeshEdit, AppendingExtendsTheLastCurveOrMakesTheLonePoint)
{
    M_Mesh mesh;
    PF_Vector2 pos(1, 1);
    mesh.AppendPoint(pos, 0);  // nothing to extend
    EXPECT_EQ(mesh.CountPoints(), 0);

    PF_Vector2 lone(2, 2);
    // The lone point stays pending until the next append. That append pairs it with the new point
    // in one curve and clears the flag, so the mesh ends with two points, at x = 2 and x = 8.
    mesh.AddLonePoint(lone, 0);
    PF_Vector2 next(8, 2);
    mesh.AppendPoint(next, 0);
    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_FALSE(mesh.fLonePointPending);
    ASSERT_EQ(mesh.CountPoints(), 2);
    EXPECT_EQ(At(mesh, 0).x, 2.0f);
    EXPECT_EQ(At(mesh, 1).x, 8.0f);

    PF_Vector2 third(8, 9);
    // Now there is a curve to extend, and the third point goes on its end as index 2.
    mesh.AppendPoint(third, 0);
    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1, 2}));
}

// A closed curve has no free end, so the appended point has to go between the last point and the
// first. The closing segment becomes two, and a shape that held the three old edges must gain a
// fourth to stay closed.
TEST(MMeshEdit, AppendingToAClosedCurveSplitsItsClosingEdge)
{
    M_Mesh mesh;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(mesh, float(10 * i), float(i * i));
    AddTestCurve(mesh, {0, 1, 2}, true);
    M_Shape* shape = new M_Shape(0);
    for (int e = 0; e < 3; ++e)
        shape->AddEdge(0, e);
    mesh.AddShape(shape);
    PF_Vector2 pos(-5, 5);
    mesh.AppendPoint(pos, 0);
    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_EQ(shape->CountEdges(), 4);  // the outline still goes all the way round
}

// A point added from a closed curve's first point, back towards its last
// point, goes into the closing segment: a shape round the curve still has
// every segment, the two halves of the closing one included.
TEST(MMeshEdit, AddingIntoAClosedCurvesClosingSegmentKeepsTheShapeWhole)
{
    M_Mesh mesh;
    AddTestPoint(mesh, 0, 0);
    AddTestPoint(mesh, 10, 0);
    AddTestPoint(mesh, 5, 10);
    AddTestCurve(mesh, {0, 1, 2}, true);
    M_Shape* shape = new M_Shape(0);
    for (int e = 0; e < 3; ++e)
        shape->AddEdge(0, e);
    mesh.AddShape(shape);
    PF_Vector2 pos(2, 4);
    // Seen from point 0, (2, 4) lies in the direction of point 2 at (5, 10) and not of point 1 at
    // (10, 0), so the closing segment is the one to split.
    mesh.AddPoint(pos, 0, 0);
    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountCurves(), 1);
    // The new point 3 takes index 0, which moves the old segments 0 and 1 up to 1 and 2. The
    // closing segment becomes segment 3, from point 2 to point 3, and segment 0, from point 3 to
    // point 0. The shape's edges have to be renumbered to match.
    ASSERT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{3, 0, 1, 2}));
    ASSERT_EQ(shape->CountEdges(), 4);
    for (int segment = 0; segment < 4; ++segment)
        EXPECT_TRUE(shape->ContainsEdge(0, segment)) << segment;
}

TEST(MMeshEdit, WeldingClosesOrJoinsCurves)
{
    {
        SCOPED_TRACE("last point of an open three-point curve onto its first");
        M_Mesh mesh;
        for (int i = 0; i < 3; ++i)
            AddTestPoint(mesh, float(10 * i), float(i * i));
        AddTestCurve(mesh, {0, 1, 2}, false);
        // The first argument is the point that disappears and the second is the one that stays.
        // Point 2 merges into point 0, leaving a closed curve of two points.
        EXPECT_TRUE(mesh.WeldPoints(2, 0, 0));
        ASSERT_TRUE(MeshIsClean(mesh));
        ASSERT_EQ(mesh.CountCurves(), 1);
        EXPECT_TRUE(mesh.Curve(0)->fClosed);
        EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1}));
    }
    {
        SCOPED_TRACE("the ends of a two-point curve");
        M_Mesh mesh;
        AddTestPoint(mesh, 0, 0);
        AddTestPoint(mesh, 1, 0);
        AddTestCurve(mesh, {0, 1}, false);
        // Welding these ends would leave a curve with a single point, so the call returns false
        // and changes neither the points nor the curve.
        EXPECT_FALSE(mesh.WeldPoints(1, 0, 0));
        EXPECT_EQ(mesh.CountPoints(), 2);
        EXPECT_FALSE(mesh.Curve(0)->fClosed);
    }
    {
        SCOPED_TRACE("the end of one curve onto the end of another");
        M_Mesh mesh;
        for (int i = 0; i < 6; ++i)
            AddTestPoint(mesh, float(10 * i), float(i % 2));
        AddTestCurve(mesh, {0, 1, 2}, false);
        AddTestCurve(mesh, {3, 4, 5}, false);
        M_Shape* shape = new M_Shape(0);
        shape->fHasOutline = true;
        shape->fHasFill = false;
        shape->AddEdge(0, 1);
        shape->AddEdge(1, 0);
        mesh.AddShape(shape);
        // Point 3 goes, so points 4 and 5 become 3 and 4, and the second curve is attached after
        // point 2. Its segment 0 now starts at index 2 of the joined curve, so the shape's edge
        // (1, 0) turns into (0, 2) while (0, 1) stays as it was.
        EXPECT_TRUE(mesh.WeldPoints(3, 2, 0));
        ASSERT_TRUE(MeshIsClean(mesh));
        ASSERT_EQ(mesh.CountCurves(), 1);
        EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1, 2, 3, 4}));
        ASSERT_EQ(mesh.CountShapes(), 1);
        ASSERT_EQ(shape->CountEdges(), 2);
        EXPECT_EQ(shape->fEdgeCurveIDs[0], 0);
        EXPECT_EQ(shape->fEdgeSegments[0], 1);
        EXPECT_EQ(shape->fEdgeSegments[1], 2);
    }
    {
        SCOPED_TRACE("first points of two curves: the runs meet at the target");
        M_Mesh mesh;
        for (int i = 0; i < 5; ++i)
            AddTestPoint(mesh, float(10 * i), float(i % 2));
        AddTestCurve(mesh, {0, 1, 2}, false);
        AddTestCurve(mesh, {3, 4}, false);
        // Two first points can meet only if one run is reversed, here {3, 4} into 4, 3. Removing
        // point 0 then moves the later indices down by one.
        EXPECT_TRUE(mesh.WeldPoints(0, 3, 0));
        ASSERT_TRUE(MeshIsClean(mesh));
        ASSERT_EQ(mesh.CountCurves(), 1);
        EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{3, 2, 0, 1}));  // renumbered 4, 3, 1, 2
    }
    {
        SCOPED_TRACE("onto an inner point: only the references move");
        M_Mesh mesh;
        for (int i = 0; i < 5; ++i)
            AddTestPoint(mesh, float(10 * i), float(i % 2));
        AddTestCurve(mesh, {0, 1, 2}, false);
        AddTestCurve(mesh, {3, 4}, false);
        // Point 1 already has a neighbour on both sides, so the curves cannot be joined end to
        // end. Curve 1 refers to point 1 in place of 3, old point 4 becomes 3, and point 1 is now
        // listed on two curves.
        EXPECT_TRUE(mesh.WeldPoints(3, 1, 0));
        ASSERT_TRUE(MeshIsClean(mesh));
        ASSERT_EQ(mesh.CountCurves(), 2);
        EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(PointsOf(mesh.Curve(1)), (std::vector<int>{1, 3}));
        EXPECT_EQ(mesh.Point(1)->CountCurves(), 2);
    }
}

// With two points, index 2 is just past the end. Both refusals return false and write one console
// line, compared word for word and in order.
TEST(MMeshEdit, WeldingReportsBadArguments)
{
    M_Mesh mesh;
    AddTestPoint(mesh, 0, 0);
    AddTestPoint(mesh, 1, 0);
    AddTestCurve(mesh, {0, 1}, false);
    ConsoleCapture console;
    EXPECT_FALSE(mesh.WeldPoints(0, 2, 0));
    EXPECT_FALSE(mesh.WeldPoints(1, 1, 0));
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"M_Mesh:WeldPoints - out of range",
                                                         "M_Mesh:WeldPoints - can't weld a point to itself"}));
}

TEST(MMeshEdit, SegmentsAndTriangleEdgesAreFoundByTheirPoints)
{
    M_Mesh mesh;
    for (int i = 0; i < 4; ++i)
        AddTestPoint(mesh, float(i), float(i * i));
    AddTestCurve(mesh, {0, 1, 2}, true);
    // Starting from 0 makes a failed search visible, since it has to overwrite both values with
    // -1.
    int curve = 0, segment = 0;
    mesh.GetSegmentFromPointPair(2, 0, &curve, &segment);
    EXPECT_EQ(curve, 0);
    EXPECT_EQ(segment, 2);
    // The order of the pair does not matter: (1, 0) finds segment 0, which runs from 0 to 1. The
    // closing segment of this curve has index 2.
    mesh.GetSegmentFromPointPair(1, 0, &curve, &segment);
    EXPECT_EQ(segment, 0);
    mesh.GetSegmentFromPointPair(3, 0, &curve, &segment);
    EXPECT_EQ(curve, -1);
    EXPECT_EQ(segment, -1);

    // AddTriangleEdge does not update the points' lists of curves, so cleanup stays off until
    // RelinkCurvesAndPoints has run. Point 3 has no curve in its list before that.
    mesh.fCleanupEnabled = false;
    const int edge = mesh.AddTriangleEdge(3, 1, 0);
    EXPECT_EQ(edge, 1);
    // Asking for the same pair the other way round returns the existing curve and adds no
    // duplicate.
    EXPECT_EQ(mesh.AddTriangleEdge(1, 3, 0), edge);
    EXPECT_EQ(mesh.Point(3)->CountCurves(), 0);  // relinked by the caller
    mesh.RelinkCurvesAndPoints();
    mesh.fCleanupEnabled = true;
    EXPECT_TRUE(MeshIsClean(mesh));
    EXPECT_FLOAT_EQ(mesh.Curve(1)->GetCurvature(0, 0), 0.0f);
}

TEST(MMeshEdit, NewShapesAreNamedAndStacked)
{
    M_Mesh mesh;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(mesh, float(i), float(i * i));
    AddTestCurve(mesh, {0, 1, 2}, true);
    // A global switch that stays set between tests, so it is turned off again after the loop.
    ZavoGlobals::AutoNaming = true;
    // The names S2 and S3 are taken by the first two shapes, so the unnamed third one becomes S4.
    // The shape IDs are counted separately, from 0 to 2.
    const char* names[] = {"S2", "S3", ""};
    for (const char* name : names) {
        M_Shape* shape = new M_Shape(0);
        shape->SetName(name);
        for (int e = 0; e < 3; ++e)
            shape->AddEdge(0, e);
        mesh.AddShape(shape);
    }
    ZavoGlobals::AutoNaming = false;
    EXPECT_STREQ(mesh.Shape(2)->Name(), "S4");
    EXPECT_EQ(mesh.Shape(2)->ShapeID(), 2);
    EXPECT_EQ(mesh.fNextShapeID, 3);
    ASSERT_TRUE(MeshIsClean(mesh));
}

TEST(MMeshEdit, SelectionHelpers)
{
    M_Mesh mesh;
    for (int i = 0; i < 6; ++i)
        AddTestPoint(mesh, float(i), 0);
    AddTestCurve(mesh, {0, 1, 2}, false);
    AddTestCurve(mesh, {2, 3}, false);
    AddTestCurve(mesh, {4, 5}, false);
    // Point 0 reaches points 1 and 2 along its own curve, then point 3 through the second curve,
    // which shares point 2. Points 4 and 5 have no link to them and stay unselected.
    mesh.Point(0)->fSelected = true;
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    mesh.SelectConnected();
    EXPECT_FALSE(ZavoGlobals::ActiveSelectionIsKeyframes);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(mesh.Point(p)->fSelected, p < 4) << p;
    mesh.SelectNone();
    for (int p = 0; p < 6; ++p)
        EXPECT_FALSE(mesh.Point(p)->fSelected) << p;

    mesh.Point(1)->fPos = PF_Vector2(7, 7);
    mesh.Curve(0)->fOffsets[1]->value = 0.25f;
    // Copies the current positions and offsets into the temporary fields, so it has to run after
    // the values above are set.
    mesh.PrepMovePoints();
    EXPECT_EQ(mesh.Point(1)->fTempPos.x, 7.0f);
    EXPECT_FLOAT_EQ(mesh.Curve(0)->fOffsets[1]->fTempValue, 0.25f);
}

// While the mode is on, the curve made by the second AddPoint is also added to the existing
// outline shape, as edge (1, 0). The first call made points 0 and 1, the second makes 2 and 3.
TEST(MMeshEdit, ContinuousTriangulationGrowsTheTopOutline)
{
    M_Mesh mesh;
    PF_Vector2 first(0, 0);
    mesh.AddPoint(first, -1, 0);
    M_Shape* outline = new M_Shape(0);
    outline->fHasOutline = true;
    outline->fHasFill = false;
    outline->fMyStyle.fLineWidth = 0.01f;
    outline->fMyStyle.fLineCol.value.a = 255;
    outline->AddEdge(0, 0);
    mesh.AddShape(outline);
    mesh.fContinuousTriangulation = true;

    PF_Vector2 second(10, 0);
    mesh.AddPoint(second, -1, 0);
    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountCurves(), 2);
    EXPECT_TRUE(outline->ContainsEdge(1, 0));

    // Selection now spreads only along the outline's own segments.
    AddTestPoint(mesh, 20, 5);
    AddTestPoint(mesh, 30, 5);
    AddTestCurve(mesh, {4, 5}, false);
    mesh.SelectNone();
    mesh.Point(2)->fSelected = true;
    mesh.Point(4)->fSelected = true;
    mesh.SelectConnected();
    EXPECT_TRUE(mesh.Point(3)->fSelected);   // along the outline's edge (1, 0)
    EXPECT_FALSE(mesh.Point(5)->fSelected);  // curve 2 is not part of the outline
}

// Switches off one condition per case: the outline flag, the line width or the line's alpha. The
// second curve is made regardless, but the shape keeps its single edge.
TEST(MMeshEdit, ContinuousTriangulationLeavesAnOutlineThatDrawsNothing)
{
    const struct {
        const char* what;
        bool hasOutline;
        float width;
        unsigned char alpha;
    } kCases[] = {
        {"no outline", false, 0.01f, 255},
        {"no line width", true, 0.0f, 255},
        {"transparent line", true, 0.01f, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        M_Mesh mesh;
        PF_Vector2 first(0, 0);
        mesh.AddPoint(first, -1, 0);
        M_Shape* outline = new M_Shape(0);
        outline->fHasOutline = c.hasOutline;
        outline->fMyStyle.fLineWidth = c.width;
        outline->fMyStyle.fLineCol.value.a = c.alpha;
        outline->AddEdge(0, 0);
        mesh.AddShape(outline);
        mesh.fContinuousTriangulation = true;
        PF_Vector2 second(10, 0);
        mesh.AddPoint(second, -1, 0);
        ASSERT_EQ(mesh.CountCurves(), 2);
        EXPECT_FALSE(outline->ContainsEdge(1, 0));
        EXPECT_EQ(outline->fNumEdges, 1);
    }
}

TEST(MMeshEdit, GroupsAreDeletedByNameWithoutQuotes)
{
    M_Mesh mesh;
    // The point is selected so that the group has a member.
    AddTestPoint(mesh, 0, 0)->fSelected = true;
    mesh.AddGroup("arm");
    // The quotes round the name are part of the string passed in, and the group stored as arm is
    // still found.
    mesh.DeleteGroup("\"arm\"");
    EXPECT_EQ(mesh.CountGroups(), 0);
}

}  // namespace
