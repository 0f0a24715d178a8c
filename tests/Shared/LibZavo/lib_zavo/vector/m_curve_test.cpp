/*
 * Exercises a curve as an ordered list of references to mesh points: how positions wrap, how
 * inserting and deleting keep the points' back references and the per-point channels in step, and
 * what bad indices answer. The curves are built with AddTestCurve on a small mesh from
 * MeshOfPoints, and MeshIsConsistent checks both sides of the link after edits. Positions on a
 * curve and indices in the mesh are different numbers, and most tests depend on keeping them
 * apart.
 */
#include "m_curve.h"

#include "m_mesh.h"
#include "m_point.h"
#include "meshtestsupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Point i sits at (i, i²), so no three points are in line. The caller owns the mesh; the tests
// here wrap it in a unique_ptr.
M_Mesh* MeshOfPoints(int count)
{
    M_Mesh* mesh = new M_Mesh();
    for (int i = 0; i < count; ++i)
        AddTestPoint(*mesh, float(i), float(i * i));
    return mesh;
}

TEST(MCurve, NewCurveDefaults)
{
    M_Curve curve;
    EXPECT_EQ(curve.fPointCapacity, 16);
    EXPECT_EQ(curve.CountPoints(), 0);
    EXPECT_FLOAT_EQ(curve.fStartPercent.GetValue(0), -0.1f);
    EXPECT_FLOAT_EQ(curve.fEndPercent.GetValue(0), 1.1f);
    EXPECT_EQ(curve.fProfileRepeat, 16);
    // No real length can be negative, so a new curve cannot be mistaken for a measured one.
    EXPECT_EQ(curve.fCurveLength, -1.0f);
}

TEST(MCurve, PointIndicesWrapBothWays)
{
    std::unique_ptr<M_Mesh> mesh(MeshOfPoints(4));
    // Mesh points 2, 0 and 3 take positions 0, 1 and 2. Position -1 is then mesh point 3, position
    // 3 wraps to mesh point 2, and -4 becomes 2, mesh point 3 again. PointID goes the other way
    // and gives -1 for a point not on the curve.
    M_Curve* curve = AddTestCurve(*mesh, {2, 0, 3}, false);
    EXPECT_EQ(curve->Point(-1), mesh->Point(3));
    EXPECT_EQ(curve->Point(3), mesh->Point(2));
    EXPECT_EQ(curve->Point(-4), mesh->Point(3));
    EXPECT_EQ(curve->PointID(mesh->Point(0)), 1);
    EXPECT_EQ(curve->PointID(mesh->Point(1)), -1);
    EXPECT_EQ(curve->CountSegments(), 2);
    // Closing adds the segment from the last point back to the first.
    curve->fClosed = true;
    EXPECT_EQ(curve->CountSegments(), 3);
}

TEST(MCurve, AddPointInTheMiddleKeepsBackReferences)
{
    std::unique_ptr<M_Mesh> mesh(MeshOfPoints(20));
    M_Curve* curve = AddTestCurve(*mesh, {0, 1, 2}, false);
    // The position is where the new point ends up: 0,1,2 becomes 0,3,1,2 and then 4,0,3,1,2. Later
    // points shift by one, and their back references have to follow.
    curve->AddPoint(mesh->Point(3), 1, 0);
    curve->AddPoint(mesh->Point(4), 0, 0);
    // fPointIDs can be longer than the curve, so just the used part is compared.
    EXPECT_EQ(std::vector<int>(curve->fPointIDs.begin(), curve->fPointIDs.begin() + 5),
              (std::vector<int>{4, 0, 3, 1, 2}));
    EXPECT_TRUE(MeshIsConsistent(*mesh));
    // Fifteen more points make 20, past the initial 16 slots, and the capacity doubles to 32.
    for (int i = 5; i < 20; ++i)
        curve->AddPoint(mesh->Point(i), curve->CountPoints(), 0);
    EXPECT_EQ(curve->fPointCapacity, 32);
    EXPECT_TRUE(MeshIsConsistent(*mesh));
}

TEST(MCurve, AddPointAtALaterFrameKeysOnlyThatFrame)
{
    std::unique_ptr<M_Mesh> mesh(MeshOfPoints(2));
    M_Curve* curve = AddTestCurve(*mesh, {0}, false);
    // The new point's curvature channel gets its single key at frame 24 and none at frame 0, with
    // the default values 0.3 and 1.
    curve->AddPoint(mesh->Point(1), 1, 24);
    ASSERT_EQ(curve->fCurvature[1]->CountKeys(), 1);
    EXPECT_EQ(curve->fCurvature[1]->GetKeyWhen(0), 24);
    EXPECT_FLOAT_EQ(curve->GetCurvature(1, 24), 0.3f);
    EXPECT_FLOAT_EQ(curve->GetWeight(1, 24, true), 1.0f);
}

TEST(MCurve, DeletePointKeepsTheNeighboursHandles)
{
    std::unique_ptr<M_Mesh> mesh(new M_Mesh());
    for (PF_Vector2 p : {PF_Vector2(0, 0), PF_Vector2(4, 3), PF_Vector2(8, 1), PF_Vector2(12, 5), PF_Vector2(9, 9)})
        AddTestPoint(*mesh, p.x, p.y);
    M_Curve* curve = AddTestCurve(*mesh, {0, 1, 2, 3, 4}, false);
    // These are the handles facing away from point 2: the incoming one of point 1 and the outgoing
    // one of point 3. After the deletion point 3 is position 2, hence the changed index below.
    const PF_Vector2 in = curve->GetControlHandle(1, 0, true);
    const PF_Vector2 out = curve->GetControlHandle(3, 0, false);
    curve->DeletePoint(2, true);
    ASSERT_EQ(curve->CountPoints(), 4);
    EXPECT_NEAR(curve->GetControlHandle(1, 0, true).x, in.x, 1e-3);
    EXPECT_NEAR(curve->GetControlHandle(1, 0, true).y, in.y, 1e-3);
    EXPECT_NEAR(curve->GetControlHandle(2, 0, false).x, out.x, 1e-3);
    EXPECT_NEAR(curve->GetControlHandle(2, 0, false).y, out.y, 1e-3);
    // Rebuilds the points' curve lists before the two sides are compared.
    mesh->RelinkCurvesAndPoints();
    EXPECT_TRUE(MeshIsConsistent(*mesh));
}

TEST(MCurve, IndexErrorsAnswerTheTableValues)
{
    // Point wraps its index, so it takes a curve without points to put it out of range. The
    // per-point getters do not wrap: position 2 of a two-point curve is already an error and
    // answers with the default.
    M_Curve empty;
    std::unique_ptr<M_Mesh> mesh(MeshOfPoints(2));
    M_Curve* curve = AddTestCurve(*mesh, {0, 1}, false);
    ConsoleCapture console;
    EXPECT_EQ(empty.Point(0), nullptr);
    EXPECT_EQ(empty.Curvature(0), nullptr);
    EXPECT_FLOAT_EQ(curve->GetCurvature(2, 0), 0.3f);
    EXPECT_FLOAT_EQ(curve->GetWeight(-1, 0), 1.0f);
    EXPECT_FLOAT_EQ(curve->GetOffset(2, 0), 0.0f);
    EXPECT_FALSE(curve->IsSegmentOn(2));
    // Position 2 would append, so 3 is the first bad one; the range report comes without the null
    // point being an issue.
    curve->AddPoint(nullptr, 3, 0);
    curve->DeletePoint(2, false);
    EXPECT_EQ(curve->SegmentLength(1), 0.0f);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{
                                   "M_Curve:Point - out of range", "M_Curve:Curvature - out of range",
                                   "M_Curve:GetCurvature - out of range", "M_Curve:GetWeight - out of range",
                                   "M_Curve:GetOffset - out of range", "M_Curve:IsSegmentOn - out of range",
                                   "M_Curve:AddPoint - out of range", "M_Curve:DeletePoint - out of range",
                                   "M_Curve:SegmentLength - out of range"}));
}

TEST(MCurve, SelectionFollowsThePoints)
{
    std::unique_ptr<M_Mesh> mesh(MeshOfPoints(3));
    M_Curve* curve = AddTestCurve(*mesh, {0, 1, 2}, false);
    EXPECT_FALSE(curve->IsPartiallySelected());
    mesh->Point(1)->fSelected = true;
    mesh->Point(2)->fSelected = true;
    EXPECT_TRUE(curve->IsSegmentSelected(1));
    EXPECT_FALSE(curve->IsSegmentSelected(0));
    // Positions wrap, the largest int's (position 1) without running past it.
    EXPECT_TRUE(curve->IsSegmentSelected(-2));
    EXPECT_TRUE(curve->IsSegmentSelected(std::numeric_limits<int>::max()));
    EXPECT_TRUE(curve->IsPartiallySelected());
    EXPECT_FALSE(curve->IsSelected());
    curve->SelectCurvePoints();
    EXPECT_TRUE(curve->IsSelected());
    EXPECT_TRUE(curve->IsPointOnSegment(2, 1));
    // Segment 2 joins the last point to the first and exists just while the curve is closed.
    EXPECT_FALSE(curve->IsPointOnSegment(0, 2));
    curve->fClosed = true;
    EXPECT_TRUE(curve->IsPointOnSegment(0, 2));
}

}  // namespace
