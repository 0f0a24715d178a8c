/*
 * Checks where a curve's drawn handles lie and what is computed from them: lengths, percent
 * positions, tangents and closest points. Polyline builds a mesh with one curve through the given
 * positions, and the tests then change curvature, weight, offset or a handle and compare the
 * control points with worked values. Array entries 0 and 3 are a segment's ends, 1 and 2 its
 * handles. Lengths are cached, so a point moved by hand does not count until the cache is
 * invalidated.
 */
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct Polyline {
    M_Mesh mesh;
    M_Curve* curve = nullptr;
    Polyline(std::initializer_list<PF_Vector2> points, bool closed, int interpretation = CURVE_INTERP_V7)
    {
        // The interpretation rule is set before the mesh has any points or a curve, so the whole
        // build runs under it.
        mesh.SetCurveInterpretation(interpretation);
        int id = 0;
        for (PF_Vector2 p : points) {
            AddTestPoint(mesh, p.x, p.y);
            ++id;
        }
        curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = closed;
        // Points and curve positions share their indices, and fClosed is already set while the
        // points go in.
        for (int i = 0; i < id; ++i)
            curve->AddPoint(mesh.Point(i), i, 0);
    }
};

void ExpectNear(PF_Vector2 actual, PF_Vector2 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(MCurveGeometry, TwoPointCurveIsAChordWhateverItsSmoothness)
{
    for (float smoothness : {0.0f, 0.3f, 2.0f}) {
        SCOPED_TRACE(smoothness);
        Polyline f({{0, 0}, {3, 0}}, false);
        f.curve->SetCurvature(0, smoothness, 0);
        f.curve->SetCurvature(1, smoothness, 0);
        PF_Vector2 c[4];
        f.curve->GetControlPoints(0, c, true, true);
        // The handles sit 0.333333 of the chord from each end: 3 * 0.333333 = 0.999999, and 3
        // minus that is 2.000001. The smoothness makes no difference with two points.
        ExpectNear(c[1], {0.999999f, 0});
        ExpectNear(c[2], {2.000001f, 0});
    }
}

TEST(MCurveGeometry, BothEndsSharpGiveAStraightSegmentUnderBothRules)
{
    for (int rule : {CURVE_INTERP_LEGACY, CURVE_INTERP_V7}) {
        SCOPED_TRACE(rule);
        Polyline f({{0, 0}, {3, 0}, {3, 6}}, false, rule);
        f.curve->SetCurvature(1, 0.0f, 0);
        f.curve->SetCurvature(2, 0.0f, 0);
        PF_Vector2 c[4];
        f.curve->GetControlPoints(1, c, false, true);
        // Segment 1 runs 6 units up from (3,0), so its handles are at 6 * 0.333333 = 1.999998 and
        // the mirror of that, 4.000002.
        ExpectNear(c[1], {3, 1.999998f});
        ExpectNear(c[2], {3, 4.000002f});
    }
}

TEST(MCurveGeometry, FirstPointHandleDependsOnTheNextPoint)
{
    Polyline f({{0, 0}, {3, 0}, {3, 3}}, false);
    PF_Vector2 c[4];
    f.curve->SetCurvature(1, 0.0f, 0);
    f.curve->GetControlPoints(0, c, false, true);
    // With a sharp next point the handle takes a third of the chord of 3. With a smooth one it
    // shrinks to 0.0001 of the chord, 0.0003, which is short but not zero.
    ExpectNear(c[1], {0.999999f, 0});
    f.curve->SetCurvature(1, 0.3f, 0);
    f.curve->GetControlPoints(0, c, false, true);
    ExpectNear(c[1], {0.0003f, 0});
}

TEST(MCurveGeometry, SharpInteriorPointDiffersInTheUntransformedForm)
{
    Polyline f({{0, 0}, {4, 0}, {8, 0}, {8, 4}}, false);
    f.curve->SetCurvature(1, 0.0f, 0);
    PF_Vector2 c[4];
    f.curve->GetControlPoints(1, c, false, true);
    // Again 0.0001 of a chord, here 4 units long. The untransformed form instead places the handle
    // a quarter of the way from the point to the other handle, more than half a unit out.
    ExpectNear(c[1], {4.0004f, 0});
    PF_Vector2 u[4];
    f.curve->GetControlPointsUntransformed(1, u, 0, false);
    ExpectNear(u[1], PF_Vector2(4, 0) * 0.75f + u[2] * 0.25f);
    EXPECT_GT(u[1].x - 4.0f, 0.5f);
}

TEST(MCurveGeometry, SetControlHandlePutsTheHandleWhereAsked)
{
    Polyline f({{0, 0}, {4, 2}, {8, 0}, {10, 5}}, false);
    const PF_Vector2 targets[] = {{5.5f, 3.5f}, {2.0f, 3.0f}, {9.0f, -1.0f}};
    // The same curve serves all six rounds, so each target is set from the state the last one
    // left. Some targets lie behind the point for the side being set, such as (2,3) for the
    // outgoing handle of (4,2).
    for (bool incoming : {false, true}) {
        for (PF_Vector2 target : targets) {
            SCOPED_TRACE(incoming);
            f.curve->SetControlHandle(1, target, 0, incoming, false);
            ExpectNear(f.curve->GetControlHandle(1, 0, incoming), target, 1e-3f);
        }
    }
}

TEST(MCurveGeometry, SetControlHandleOnTheFirstPointsIncomingSideOnlySmooths)
{
    Polyline f({{0, 0}, {4, 2}, {8, 0}}, false);
    // The point starts sharp so that the change to 0.3 shows. An open curve has no segment before
    // its first point, so the target (5,5) has no effect on weight or offset.
    f.curve->SetCurvature(0, 0.0f, 0);
    f.curve->SetControlHandle(0, {5, 5}, 0, true, false);
    EXPECT_FLOAT_EQ(f.curve->GetCurvature(0, 0), 0.3f);
    EXPECT_FLOAT_EQ(f.curve->GetWeight(0, 0, true), 1.0f);
    EXPECT_FLOAT_EQ(f.curve->GetOffset(0, 0, true), 0.0f);
}

TEST(MCurveGeometry, KeptAlignmentTurnsTheOtherHandle)
{
    Polyline f({{0, 0}, {4, 0}, {8, 0}}, false);
    // The last argument asks for the opposite handle to turn too. Taking the point's position away
    // leaves directions, and a dot product of -1 between unit vectors means they are exactly
    // opposed.
    f.curve->SetControlHandle(1, {6, 2}, 0, false, true);
    const PF_Vector2 out = f.curve->GetControlHandle(1, 0, false) - PF_Vector2(4, 0);
    const PF_Vector2 in = f.curve->GetControlHandle(1, 0, true) - PF_Vector2(4, 0);
    EXPECT_NEAR(out.Norm().Dot(in.Norm()), -1.0f, 1e-4f);
    EXPECT_FALSE(f.curve->AreHandlesSharp(1));
    // Without keeping the alignment the outgoing handle swings down alone, and the pair no longer
    // forms a straight line.
    f.curve->SetControlHandle(1, {6, -2}, 0, false, false);
    EXPECT_TRUE(f.curve->AreHandlesSharp(1));
}

TEST(MCurveGeometry, OffsetKeysStayWithinHalfATurnOfTheKeyBefore)
{
    Polyline f({{0, 0}, {4, 0}, {8, 0}}, false);
    f.curve->SetOffset(1, 0.5f, 0, true);
    // Two whole turns are taken off, leaving 0.5 as at frame 0, so interpolation between the keys
    // does not spin the handle.
    f.curve->SetOffset(1, 0.5f + 2.0f * 6.2831855f, 10, true);
    EXPECT_NEAR(f.curve->GetOffset(1, 10, true), 0.5f, 1e-4f);
    // 4 is more than half a turn (about 3.14), so one turn is taken off, leaving about -2.28.
    f.curve->SetOffset(1, 4.0f, 0, false);
    EXPECT_NEAR(f.curve->GetOffset(1, 0, false), 4.0f - 6.2831855f, 1e-4f);
}

TEST(MCurveGeometry, LengthsAndPercentPositionsOfAStraightLine)
{
    Polyline f({{0, 0}, {10, 0}}, false);
    EXPECT_NEAR(f.curve->CurveLength(), 10.0f, 1e-3f);
    ExpectNear(f.curve->GetPercentLocation(0.5f, false), {5, 0}, 1e-3f);
    ExpectNear(f.curve->GetPercentLocation(0.0f, false), {0, 0});
    ExpectNear(f.curve->GetPercentLocation(1.0f, false), {10, 0});
    ExpectNear(f.curve->GetPercentTangent(0.0f, false), {1, 0});
    ExpectNear(f.curve->GetPercentTangent(0.5f, false), {1, 0});
}

// At its start a curve leaves along its first handle, or where that handle has
// no length toward the next control point: a unit vector either way, which a
// layer rotating to follow the curve turns by.
TEST(MCurveGeometry, TheTangentAtTheStartIsAUnitVector)
{
    for (float weight : {1.0f, 0.0f}) {
        SCOPED_TRACE(weight);
        Polyline f({{0, 0}, {4, 0}, {4, 4}}, false);
        f.curve->SetWeight(0, weight, 0, false);
        PF_Vector2 c[4];
        f.curve->GetControlPoints(0, c, false, true);
        // At weight 0 the first handle falls on the start point and c[1] - c[0] has no direction,
        // so the next control point is used.
        const PF_Vector2 along = (weight > 0.0f ? c[1] : c[2]) - c[0];
        const PF_Vector2 tangent = f.curve->GetPercentTangent(0.0f, false);
        EXPECT_NEAR(tangent.Mag(), 1.0f, 1e-4f);
        EXPECT_NEAR(tangent.Dot(along.Norm()), 1.0f, 1e-4f);
    }
}

TEST(MCurveGeometry, ClosedSquareLengthsRangesAndEnds)
{
    Polyline f({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
    // Sharp corners make the sides straight, which gives a length of exactly 4 * 4. Segment 2 then
    // covers 8 to 12 of 16, or 0.5 to 0.75, and 0.375 is 6 units along, halfway up the second
    // side.
    for (int i = 0; i < 4; ++i)
        f.curve->SetCurvature(i, 0.0f, 0);
    EXPECT_NEAR(f.curve->CurveLength(), 16.0f, 1e-3f);
    float start = 0, end = 0;
    f.curve->GetSegmentRange(2, &start, &end);
    EXPECT_NEAR(start, 0.5f, 1e-5f);
    EXPECT_NEAR(end, 0.75f, 1e-5f);
    // On a closed curve the end at 1 is the first point again.
    ExpectNear(f.curve->GetPercentLocation(1.0f, false), {0, 0});
    ExpectNear(f.curve->GetPercentLocation(0.375f, false), {4, 2}, 1e-3f);
}

TEST(MCurveGeometry, LengthsStayCachedUntilInvalidated)
{
    Polyline f({{0, 0}, {10, 0}}, false);
    EXPECT_NEAR(f.curve->CurveLength(), 10.0f, 1e-3f);
    // Writing fPos directly does not tell the curve, so both lengths still answer 10. Code that
    // moves points this way must call InvalidateLength before it reads a length.
    f.mesh.Point(1)->fPos = PF_Vector2(20, 0);
    EXPECT_NEAR(f.curve->CurveLength(), 10.0f, 1e-3f);
    EXPECT_NEAR(f.curve->SegmentLength(0), 10.0f, 1e-3f);
    f.curve->InvalidateLength();
    EXPECT_NEAR(f.curve->CurveLength(), 20.0f, 1e-3f);
}

TEST(MCurveGeometry, ClosestPointOnASegment)
{
    Polyline f({{0, 0}, {10, 0}}, false);
    // The search moves in parameter steps of 0.01, here 0.1 units, so a target at x = 3.02 gives
    // the step at 3 and not 3.02 itself.
    ExpectNear(f.curve->ClosestPointOnSegment(0, {3.02f, 5}, 0.01f, false), {3, 0}, 1e-3f);
    ExpectNear(f.curve->PointOnSegment(0, 0.25f, false), {2.5f, 0}, 1e-3f);
}

}  // namespace
