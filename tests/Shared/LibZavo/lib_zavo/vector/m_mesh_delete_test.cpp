// Deleting segments, points, curves and shapes, the repair pass and the dead-end marks.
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

// Points 0 .. count-1 along a gentle arc, so curves through them are not straight.
void AddPoints(M_Mesh& mesh, int count)
{
    // Numbered from 0 when the mesh is empty, which the tests rely on. The heights cycle through
    // 0, 4 and 8.
    for (int i = 0; i < count; ++i)
        AddTestPoint(mesh, float(10 * i), float((i % 3) * 4));
}

// Copies just the first fNumPoints entries, because the list may hold spare slots after them.
std::vector<int> PointsOf(const M_Curve* curve)
{
    return std::vector<int>(curve->fPointIDs.begin(), curve->fPointIDs.begin() + curve->fNumPoints);
}

// Each edge is a pair of curve index and segment index. The mesh keeps this very object, so the
// returned pointer stays comparable with mesh.Shape(), but it dangles once the shape is deleted.
M_Shape* AddTestShape(M_Mesh& mesh, std::initializer_list<std::pair<int, int>> edges, bool outline)
{
    M_Shape* shape = new M_Shape(0);
    shape->fHasOutline = outline;
    for (auto [curve, segment] : edges)
        shape->AddEdge(curve, segment);
    mesh.AddShape(shape);
    return shape;
}

// Keeps the stored order, so the comparisons below also pin down the order of a shape's edges.
std::vector<std::pair<int, int>> EdgesOf(const M_Shape* shape)
{
    std::vector<std::pair<int, int>> edges;
    for (int e = 0; e < shape->fNumEdges; ++e)
        edges.emplace_back(shape->fEdgeCurveIDs[e], shape->fEdgeSegments[e]);
    return edges;
}

using Edges = std::vector<std::pair<int, int>>;

TEST(MMeshDelete, InnerSegmentSplitsTheCurveAndOutlinesFindTheirEdgesAgain)
{
    M_Mesh mesh;
    AddPoints(mesh, 5);
    AddTestCurve(mesh, {0, 1, 2, 3, 4}, false);
    // Two shapes with the same edges, one outlined and one not, show that the outline decides
    // which one survives.
    M_Shape* outlined = AddTestShape(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, true);
    AddTestShape(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, false);

    // Segment 2 joins points 2 and 3. Points 3 and 4 move to a new curve, so the old segment 3 is
    // now segment 0 of curve 1. The outlined shape loses the deleted edge and its fill, while the
    // other shape goes.
    mesh.DeleteEdge(0, 2, 0, false);

    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountCurves(), 2);
    EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(PointsOf(mesh.Curve(1)), (std::vector<int>{3, 4}));
    ASSERT_EQ(mesh.CountShapes(), 1);
    EXPECT_EQ(mesh.Shape(0), outlined);
    EXPECT_FALSE(outlined->fHasFill);
    EXPECT_FALSE(outlined->fFillAllowed);
    EXPECT_EQ(EdgesOf(outlined), (Edges{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(outlined->fNumSavedEdgePoints, -1);
}

TEST(MMeshDelete, DeadSegmentKeepsUnoutlinedShapes)
{
    M_Mesh mesh;
    AddPoints(mesh, 4);
    AddTestCurve(mesh, {0, 1, 2, 3}, false);
    M_Shape* shape = AddTestShape(mesh, {{0, 0}, {0, 1}, {0, 2}}, false);
    // The marks must be up to date before DeleteEdge. They are what keeps this shape without an
    // outline, which the previous test saw deleted.
    mesh.EvaluateDeadEnds(false);  // an open curve alone: every point is a dead end

    mesh.DeleteEdge(0, 2, 0, false);

    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountShapes(), 1);
    EXPECT_EQ(EdgesOf(shape), (Edges{{0, 0}, {0, 1}}));
    EXPECT_FALSE(shape->fHasFill);
}

TEST(MMeshDelete, EndSegmentsShortenTheCurveAndDropLonePoints)
{
    // Each expected list is in the numbering after the deletion. Removing the first segment leaves
    // point 0 on no curve, so it goes and points 1 and 2 become 0 and 1, the same list as for the
    // last segment. Removing the only segment strands both points and leaves an empty mesh.
    struct Case {
        const char* name;
        std::initializer_list<int> curve;
        int segment;
        std::vector<int> left;  // the remaining curve's points, empty: no curve left
        int pointsLeft;
    };
    const Case cases[] = {
        {"last segment of three points", {0, 1, 2}, 1, {0, 1}, 2},
        {"first segment of three points", {0, 1, 2}, 0, {0, 1}, 2},
        {"the only segment", {0, 1}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh mesh;
        AddPoints(mesh, int(c.curve.size()));
        AddTestCurve(mesh, c.curve, false);
        mesh.DeleteEdge(0, c.segment, 0, true);
        ASSERT_TRUE(MeshIsClean(mesh));
        EXPECT_EQ(mesh.CountPoints(), c.pointsLeft);
        // An empty list stands for no curve, so Curve(0) must not be read in that case.
        if (c.left.empty()) {
            EXPECT_EQ(mesh.CountCurves(), 0);
        } else {
            ASSERT_EQ(mesh.CountCurves(), 1);
            EXPECT_EQ(PointsOf(mesh.Curve(0)), c.left);
        }
    }
}

TEST(MMeshDelete, EndPointOnAnotherCurveStays)
{
    M_Mesh mesh;
    AddPoints(mesh, 4);
    AddTestCurve(mesh, {0, 1, 2}, false);
    AddTestCurve(mesh, {2, 3}, false);
    // Point 2 drops off the first curve but still starts the second one, so no point is removed
    // and nothing is renumbered.
    mesh.DeleteEdge(0, 1, 0, false);
    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_EQ(mesh.CountPoints(), 4);
    EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1}));
}

TEST(MMeshDelete, ClosedCurvesOpen)
{
    {
        SCOPED_TRACE("closing segment: nothing renumbers");
        M_Mesh mesh;
        AddPoints(mesh, 4);
        AddTestCurve(mesh, {0, 1, 2, 3}, true);
        M_Shape* outline = AddTestShape(mesh, {{0, 1}, {0, 2}, {0, 3}}, true);
        // Segment 3 runs from point 3 back to 0. Clearing fClosed is enough to remove it, so the
        // other edges keep their numbers.
        mesh.DeleteEdge(0, 3, 0, true);
        ASSERT_TRUE(MeshIsClean(mesh));
        EXPECT_FALSE(mesh.Curve(0)->fClosed);
        EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(EdgesOf(outline), (Edges{{0, 1}, {0, 2}}));
    }
    {
        SCOPED_TRACE("another segment: the curve starts after it");
        M_Mesh mesh;
        AddPoints(mesh, 4);
        M_Curve* curve = AddTestCurve(mesh, {0, 1, 2, 3}, true);
        curve->SetCurvature(2, 0.7f, 0);
        M_Shape* outline = AddTestShape(mesh, {{0, 0}, {0, 1}, {0, 2}}, true);
        // Segment 1 joins points 1 and 2, so the opened curve has to begin at 2 and end at 1. Old
        // segments 2, 3 and 0 become 0, 1 and 2, which turns the edges (0,0) and (0,2) into (0,2)
        // and (0,0).
        mesh.DeleteEdge(0, 1, 0, false);
        ASSERT_TRUE(MeshIsClean(mesh));
        EXPECT_FALSE(curve->fClosed);
        EXPECT_EQ(PointsOf(curve), (std::vector<int>{2, 3, 0, 1}));
        EXPECT_FLOAT_EQ(curve->GetCurvature(0, 0), 0.7f);  // the channels moved with their points
        EXPECT_EQ(EdgesOf(outline), (Edges{{0, 2}, {0, 0}}));
    }
}

TEST(MMeshDelete, ShapesOnTheCurveButNotTheSegmentAreDeleted)
{
    M_Mesh mesh;
    AddPoints(mesh, 6);
    AddTestCurve(mesh, {0, 1, 2, 3}, false);
    AddTestCurve(mesh, {3, 4, 5}, false);
    // This shape uses curve 0 but not segment 2, and it is removed although it is outlined. The
    // shape on the other curve is untouched, and so is point 3, which both curves share.
    AddTestShape(mesh, {{0, 0}, {0, 1}}, true);
    M_Shape* elsewhere = AddTestShape(mesh, {{1, 0}, {1, 1}}, false);
    mesh.DeleteEdge(0, 2, 0, false);
    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountShapes(), 1);
    EXPECT_EQ(mesh.Shape(0), elsewhere);
}

TEST(MMeshDelete, KeptHandlesLeaveTheRemainingSegmentsAsDrawn)
{
    M_Mesh mesh;
    AddPoints(mesh, 6);
    M_Curve* curve = AddTestCurve(mesh, {0, 1, 2, 3, 4, 5}, false);
    // The segments beside the deleted one: 1 stays on this curve, 3 becomes the new curve's 0.
    PF_Vector2 before[2][4];
    curve->GetControlPoints(1, before[0], false, true);
    curve->GetControlPoints(3, before[1], false, true);
    // The last argument asks for the handles to be kept. Handles depend on the neighbouring
    // points, so without it the cut could bend the segments on either side.
    mesh.DeleteEdge(0, 2, 0, true);
    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountCurves(), 2);
    PF_Vector2 after[2][4];
    mesh.Curve(0)->GetControlPoints(1, after[0], false, true);
    mesh.Curve(1)->GetControlPoints(0, after[1], false, true);
    // Entries 0 and 3 are the segment's ends, so this checks that the points stayed in place as
    // well as the handles.
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(after[side][k].x, before[side][k].x, 1e-3f) << side << " " << k;
            EXPECT_NEAR(after[side][k].y, before[side][k].y, 1e-3f) << side << " " << k;
        }
    }
}

TEST(MMeshDelete, PointOnTwoCurvesTakesItsFilledShapes)
{
    M_Mesh mesh;
    AddPoints(mesh, 6);
    // Point 1 lies on all three curves. Without it the first two still have two points each, while
    // the third has just point 5 left and goes together with it. Points 0, 2, 3 and 4 remain and
    // are renumbered 0 to 3.
    AddTestCurve(mesh, {0, 1, 2}, false);
    AddTestCurve(mesh, {3, 1, 4}, false);
    AddTestCurve(mesh, {5, 1}, false);
    AddTestShape(mesh, {{0, 0}, {1, 1}}, false);
    // This edge ends at point 1 too, yet the shape outlives the point: it is outlined, and both
    // fill flags are cleared below. Its segment then runs straight from old point 3 to old point 4
    // and is still segment 0 of curve 1.
    M_Shape* away = AddTestShape(mesh, {{1, 0}}, true);
    away->fFillAllowed = false;
    away->fHasFill = false;
    AddTestShape(mesh, {{1, 1}, {0, 0}}, false);

    mesh.DeletePoint(1, false);

    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_EQ(mesh.CountPoints(), 4);  // the far end of the two-point curve went too
    ASSERT_EQ(mesh.CountCurves(), 2);
    EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1}));
    EXPECT_EQ(PointsOf(mesh.Curve(1)), (std::vector<int>{2, 3}));
    ASSERT_EQ(mesh.CountShapes(), 1);  // the filled shapes through the point are gone
    EXPECT_EQ(mesh.Shape(0), away);
    EXPECT_EQ(EdgesOf(away), (Edges{{1, 0}}));
}

TEST(MMeshDelete, PointDeletionRenumbersGroups)
{
    M_Mesh mesh;
    AddPoints(mesh, 4);
    AddTestCurve(mesh, {0, 1, 2, 3}, false);
    // AddGroup collects the points selected at that moment, so the selection is set anew before
    // each call: "pair" holds 1 and 3, "one" holds 1.
    mesh.Point(1)->fSelected = true;
    mesh.Point(3)->fSelected = true;
    mesh.AddGroup("pair");
    mesh.Point(0)->fSelected = false;
    mesh.Point(1)->fSelected = true;
    mesh.Point(3)->fSelected = false;
    mesh.AddGroup("one");
    mesh.DeletePoint(1, true);
    ASSERT_TRUE(MeshIsClean(mesh));
    ASSERT_EQ(mesh.CountGroups(), 1);  // the emptied group is removed
    // Point 3 has become point 2, and the group's list must say so.
    EXPECT_EQ(mesh.Group(0)->fPointIDs, (std::vector<int>{2}));
}

TEST(MMeshDelete, OutOfRangeIndicesOnlyReport)
{
    M_Mesh mesh;
    AddPoints(mesh, 3);
    AddTestCurve(mesh, {0, 1, 2}, false);
    AddTestShape(mesh, {{0, 0}, {0, 1}}, false);
    // Capturing starts after the setup, so the expected lines come from the five calls below, in
    // their order.
    ConsoleCapture console;
    mesh.DeleteEdge(0, 2, 0, false);  // open: only two segments
    mesh.DeleteEdge(1, 0, 0, false);
    mesh.DeletePoint(3, false);
    mesh.DeleteCurve(-1);
    mesh.DeleteShape(1);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{
                                   "M_Mesh:DeleteEdge - out of range", "M_Mesh:DeleteEdge - out of range",
                                   "M_Mesh:DeletePoint - out of range", "M_Mesh:DeleteCurve - out of range",
                                   "M_Mesh:DeleteShape - out of range"}));
    EXPECT_EQ(mesh.CountPoints(), 3);
    EXPECT_EQ(mesh.CountShapes(), 1);
}

TEST(MMeshDelete, CurveDeletionRenumbersSameMeshProfiles)
{
    M_Mesh mesh;
    AddPoints(mesh, 8);
    for (int c = 0; c < 4; ++c)
        AddTestCurve(mesh, {2 * c, 2 * c + 1}, false);
    // Profiles refer to curves by index. Once curve 2 is gone, the reference to 3 must become 2
    // and the reference to 2 must become -1.
    mesh.Curve(0)->SetProfileCurveID(3);
    mesh.Curve(1)->SetProfileCurveID(2);
    mesh.Curve(3)->SetProfileCurveID(3);
    // Naming another layer takes this reference out of the renumbering, although its number is
    // also 3. The curve holding it moves to index 2, where it is read below.
    mesh.Curve(3)->SetProfileLayerUUID("another layer");
    M_Shape* shape = AddTestShape(mesh, {{3, 0}, {1, 0}}, true);

    mesh.DeleteCurve(2);

    ASSERT_TRUE(MeshIsConsistent(mesh));  // its points stay until the repair pass
    ASSERT_EQ(mesh.CountCurves(), 3);
    EXPECT_EQ(mesh.Curve(0)->ProfileCurveID(), 2);
    EXPECT_EQ(mesh.Curve(1)->ProfileCurveID(), -1);
    EXPECT_EQ(mesh.Curve(2)->ProfileCurveID(), 3);  // another layer's curve numbers are not ours
    EXPECT_EQ(EdgesOf(shape), (Edges{{2, 0}, {1, 0}}));
}

TEST(MMeshDelete, DeletingTheTemplateShapeLeavesAStandAloneTemplate)
{
    M_Mesh mesh;
    AddPoints(mesh, 3);
    AddTestCurve(mesh, {0, 1, 2}, true);
    M_Shape* shape = AddTestShape(mesh, {{0, 0}, {0, 1}, {0, 2}}, false);
    // The global points straight at a shape the mesh is about to delete, so DeleteShape has to
    // redirect it to a template that belongs to no mesh.
    ZavoGlobals::NewShapeProperties = shape;
    mesh.DeleteShape(0);
    ASSERT_NE(ZavoGlobals::NewShapePropertiesWhenNULL, nullptr);
    EXPECT_EQ(ZavoGlobals::NewShapeProperties, ZavoGlobals::NewShapePropertiesWhenNULL);
    // Global state outlives the test, so it is reset for the tests that follow.
    ZavoGlobals::NewShapeProperties = nullptr;
}

TEST(MMeshCleanup, RepeatedReferencesMerge)
{
    {
        SCOPED_TRACE("first and last of four references: the curve closes");
        M_Mesh mesh;
        AddPoints(mesh, 3);
        // The repeated end becomes a closing segment: the fourth reference is dropped and three
        // points remain.
        AddTestCurve(mesh, {0, 1, 2, 0}, false);
        mesh.CleanupStrays();
        ASSERT_TRUE(MeshIsClean(mesh));
        EXPECT_TRUE(mesh.Curve(0)->fClosed);
        EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1, 2}));
    }
    {
        SCOPED_TRACE("three references are left alone");
        M_Mesh mesh;
        AddPoints(mesh, 2);
        // Closing this one would leave a loop of two points, so it stays open with its repeat.
        AddTestCurve(mesh, {0, 1, 0}, false);
        mesh.CleanupStrays();
        ASSERT_TRUE(MeshIsConsistent(mesh));
        EXPECT_FALSE(mesh.Curve(0)->fClosed);
        EXPECT_EQ(mesh.Curve(0)->CountPoints(), 3);
    }
    {
        SCOPED_TRACE("neighbours naming one point");
        M_Mesh mesh;
        AddPoints(mesh, 4);
        AddTestCurve(mesh, {0, 1, 1, 2, 3}, false);
        // Edge (0,1) runs from point 1 to itself and disappears when the two references merge,
        // which leaves three of the four edges.
        M_Shape* shape = AddTestShape(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, true);
        mesh.CleanupStrays();
        ASSERT_TRUE(MeshIsClean(mesh));
        EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(shape->CountEdges(), 3);
    }
}

TEST(MMeshCleanup, StraysGoAndSwitchingCleanupOffKeepsThem)
{
    M_Mesh mesh;
    AddPoints(mesh, 5);
    // Points 0 and 2 are on no curve, and point 4 is alone on a curve without segments. Just 1 and
    // 3 survive a cleanup, as points 0 and 1.
    AddTestCurve(mesh, {1, 3}, false);
    AddTestCurve(mesh, {4}, false);
    mesh.Point(0)->fSelected = true;
    mesh.AddGroup("lone");
    mesh.Point(0)->fSelected = false;
    mesh.Point(3)->fSelected = true;
    mesh.AddGroup("kept");
    // A shape without edges, which the cleanup must drop.
    mesh.TakeShape(new M_Shape(0));

    mesh.fCleanupEnabled = false;
    mesh.CleanupStrays();
    EXPECT_EQ(mesh.CountPoints(), 5);

    mesh.fCleanupEnabled = true;
    mesh.CleanupStrays();
    ASSERT_TRUE(MeshIsClean(mesh));
    EXPECT_EQ(mesh.CountPoints(), 2);
    EXPECT_EQ(mesh.CountCurves(), 1);
    EXPECT_EQ(PointsOf(mesh.Curve(0)), (std::vector<int>{0, 1}));
    EXPECT_EQ(mesh.CountShapes(), 0);
    ASSERT_EQ(mesh.CountGroups(), 1);
    EXPECT_STREQ(mesh.Group(0)->Name(), "kept");
    // Point 3 was renumbered to 1 in the group as well. The other group held just the stray point
    // 0, so it emptied and was removed.
    EXPECT_EQ(mesh.Group(0)->fPointIDs, (std::vector<int>{1}));
}

TEST(MMeshCleanup, RelinkListsEveryOccurrence)
{
    M_Mesh mesh;
    AddPoints(mesh, 3);
    AddTestCurve(mesh, {0, 1, 2, 1}, false);
    // Emptying the list first proves that the entries checked below come from the relink. Each
    // entry pairs a curve with a position, so the point's two places on one curve count
    // separately.
    mesh.Point(1)->ClearCurveList();
    mesh.RelinkCurvesAndPoints();
    EXPECT_EQ(mesh.Point(1)->CountCurves(), 2);
    EXPECT_TRUE(mesh.Point(1)->IsPointOnCurve(0, 1));
    EXPECT_TRUE(mesh.Point(1)->IsPointOnCurve(0, 3));
}

std::vector<bool> DeadMarks(const M_Mesh& mesh)
{
    std::vector<bool> marks;
    for (int p = 0; p < mesh.CountPoints(); ++p)
        marks.push_back(mesh.Point(p)->fDeadEnd);
    return marks;
}

TEST(MMeshDeadEnds, MarksSpreadFromOpenEnds)
{
    {
        SCOPED_TRACE("a branch: its junction is marked once all its neighbours are");
        M_Mesh mesh;
        AddPoints(mesh, 5);
        AddTestCurve(mesh, {0, 1, 2}, false);
        AddTestCurve(mesh, {1, 3, 4}, false);
        // Points 0, 2 and 4 are open ends. The mark passes from 4 to 3, and then point 1 has no
        // unmarked neighbour left.
        mesh.EvaluateDeadEnds(false);
        EXPECT_EQ(DeadMarks(mesh), (std::vector<bool>{true, true, true, true, true}));
    }
    {
        SCOPED_TRACE("a loop with a tail: only the tail");
        M_Mesh mesh;
        AddPoints(mesh, 5);
        AddTestCurve(mesh, {0, 1, 2}, true);
        AddTestCurve(mesh, {2, 3, 4}, false);
        // The mark spreads from 4 to 3 and stops at 2, which still has the unmarked loop points 0
        // and 1 beside it.
        mesh.EvaluateDeadEnds(false);
        EXPECT_EQ(DeadMarks(mesh), (std::vector<bool>{false, false, false, true, true}));
    }
    {
        SCOPED_TRACE("unselected points are dead when asked");
        M_Mesh mesh;
        AddPoints(mesh, 3);
        AddTestCurve(mesh, {0, 1, 2}, true);
        mesh.EvaluateDeadEnds(true);
        EXPECT_EQ(DeadMarks(mesh), (std::vector<bool>{true, true, true}));
        // A single selected point has two unselected neighbours, both dead, so it is marked as
        // well.
        mesh.Point(1)->fSelected = true;
        mesh.EvaluateDeadEnds(true);
        EXPECT_EQ(DeadMarks(mesh), (std::vector<bool>{true, true, true}));  // reached along the curve
        // Each run starts afresh: marks from the earlier calls are cleared, and a closed loop has
        // no open end to start new ones.
        mesh.EvaluateDeadEnds(false);
        EXPECT_EQ(DeadMarks(mesh), (std::vector<bool>{false, false, false}));
    }
}

}  // namespace
