// The model rules the character builders lean on: a drift here would change
// every generated character silently.
#include "animval.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A closed curve as the builders draw it: a lone start, appended points and a
// closing point welded onto the start.
void DrawClosed(M_Mesh& mesh, const std::vector<PF_Vector2>& points)
{
    const int first = mesh.CountPoints();
    PF_Vector2 start = points[0];
    mesh.AddLonePoint(start, 0);
    for (size_t i = 1; i < points.size(); ++i) {
        PF_Vector2 p = points[i];
        mesh.AppendPoint(p, 0);
    }
    PF_Vector2 closing = points[0];
    mesh.AppendPoint(closing, 0);
    ASSERT_TRUE(mesh.WeldPoints(mesh.CountPoints() - 1, first, 0));
}

}  // namespace

TEST(WizardMeshContract, AClosedOutlineNumbersItsPointsInDrawingOrderWithOneSegmentEach)
{
    M_Mesh mesh;
    DrawClosed(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    DrawClosed(mesh, {{5, 5}, {6, 5}, {6, 6}});
    ASSERT_EQ(mesh.CountPoints(), 7);
    ASSERT_EQ(mesh.CountCurves(), 2);
    const M_Curve* square = mesh.Curve(0);
    EXPECT_TRUE(square->fClosed);
    EXPECT_EQ(square->CountPoints(), 4);
    EXPECT_EQ(square->CountSegments(), 4);
    EXPECT_EQ(mesh.Curve(1)->CountSegments(), 3);
    const float expected[7][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 5}, {6, 5}, {6, 6}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.x, expected[i][0]);
        EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.y, expected[i][1]);
    }
    // Appended points are selected; a lone start alone is not a curve point yet.
    EXPECT_TRUE(mesh.Point(5)->fSelected);
}

TEST(WizardMeshContract, APointAddedIntoASegmentBecomesTheMeshsLastAndSplitsTheSegment)
{
    M_Mesh mesh;
    DrawClosed(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    PF_Vector2 middle(0.5f, 1.0f);
    mesh.AddPoint(middle, 0, 2, 0, true, false);
    ASSERT_EQ(mesh.CountPoints(), 5);
    const M_Curve* curve = mesh.Curve(0);
    EXPECT_EQ(curve->CountSegments(), 5);
    EXPECT_EQ(curve->Point(3), mesh.Point(4));  // between the old points 2 and 3
    EXPECT_EQ(curve->Point(4), mesh.Point(3));
}

TEST(WizardKeyContract, KeysAtFrameZeroReplaceTheRestValueAndSetValueAddsAKey)
{
    AnimVal angle;
    angle.SetValue(0, 1.5f);
    EXPECT_EQ(angle.CountKeys(), 1);
    angle.SetValue(8, 2.0f);
    angle.SetValue(15, 2.5f);
    EXPECT_EQ(angle.CountKeys(), 3);
    EXPECT_FLOAT_EQ(angle.GetValue(0), 1.5f);
    const float between = angle.GetValue(12);
    angle.AddKey(12);  // keeps the interpolated value
    EXPECT_EQ(angle.CountKeys(), 4);
    EXPECT_FLOAT_EQ(angle.GetValue(12), between);
    angle.SetKeyInterp(15, 5, 6, -1);
    InterpSetting setting;
    angle.GetKeyInterp(15, setting);
    EXPECT_EQ(setting.interpMode, 5);
    EXPECT_FLOAT_EQ(setting.val1, 6);
    EXPECT_FLOAT_EQ(setting.val2, -1);
}
