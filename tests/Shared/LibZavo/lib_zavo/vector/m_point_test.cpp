#include "m_point.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_pointgroup.h"
#include "meshtestsupport.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

namespace {

// Three open curves through point 0 of the mesh: 0-1, 2-0-3 and 4-0.
struct ThreeCurves {
    M_Mesh mesh;
    ThreeCurves()
    {
        for (int i = 0; i < 5; ++i)
            AddTestPoint(mesh, float(i), 0.0f);
        AddTestCurve(mesh, {0, 1}, false);
        AddTestCurve(mesh, {2, 0, 3}, false);
        AddTestCurve(mesh, {4, 0}, false);
    }
};

TEST(MPoint, NewPointHasOneKeyAtItsFrame)
{
    for (int frame : {0, 12}) {
        SCOPED_TRACE(frame);
        M_Point point(frame);
        for (AnimChannel* channel : std::initializer_list<AnimChannel*>{&point.fAnimPos, &point.fWidth,
                                                                        &point.fColor, &point.fColorStrength}) {
            ASSERT_EQ(channel->CountKeys(), 1);
            EXPECT_EQ(channel->GetKeyWhen(0), frame);
        }
        EXPECT_EQ(point.fWidth.GetValue(frame), 1.0f);
        EXPECT_EQ(point.fColorStrength.GetValue(frame), 1.0f);
        EXPECT_EQ(point.fColor.GetValue(frame).AsColorStruct(), ZavoGlobals::FillCol);
        EXPECT_EQ(point.fParent, -2);
        EXPECT_EQ(point.CountCurves(), 0);
    }
}

TEST(MPoint, CurveEntriesWrapAndReportAnEmptyList)
{
    ThreeCurves f;
    M_Point* shared = f.mesh.Point(0);
    ASSERT_EQ(shared->CountCurves(), 3);
    int where = -1;
    EXPECT_EQ(shared->Curve(-1, &where), f.mesh.Curve(2));
    EXPECT_EQ(where, 1);
    EXPECT_EQ(shared->Curve(5, &where), f.mesh.Curve(2));
    EXPECT_TRUE(shared->IsPointOnCurve(1));
    EXPECT_TRUE(shared->IsPointOnCurve(1, 1));
    EXPECT_FALSE(shared->IsPointOnCurve(1, 0));

    ConsoleCapture console;
    M_Point lone(0);
    where = 7;
    EXPECT_EQ(lone.Curve(0, &where), nullptr);
    EXPECT_EQ(where, 7);
    lone.DeleteCurve(0);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::string>{"M_Point:Curve - out of range", "M_Point:DeleteCurve - out of range"}));
}

TEST(MPoint, EndpointsOfOpenCurvesOnly)
{
    M_Mesh mesh;
    for (int i = 0; i < 9; ++i)
        AddTestPoint(mesh, float(i), float(i % 2));
    AddTestCurve(mesh, {0, 1, 2, 3, 4, 5}, false);
    AddTestCurve(mesh, {6, 7, 8}, true);
    int curve = 0, edge = 0;
    mesh.Point(5)->GetEndpointEdge(&curve, &edge);
    EXPECT_EQ(curve, 0);
    EXPECT_EQ(edge, 4);
    mesh.Point(0)->GetEndpointEdge(&curve, &edge);
    EXPECT_EQ(edge, 0);
    EXPECT_FALSE(mesh.Point(2)->IsEndpoint());
    EXPECT_FALSE(mesh.Point(6)->IsEndpoint());
    mesh.Point(6)->GetEndpointEdge(&curve, &edge);
    EXPECT_EQ(curve, -1);
    EXPECT_EQ(edge, -1);
    EXPECT_FALSE(ThreeCurves().mesh.Point(0)->IsEndpoint());
    EXPECT_TRUE(MeshIsConsistent(mesh));
}

TEST(MPoint, DeleteCurveKeepsTheOrderOfTheRest)
{
    ThreeCurves f;
    M_Point* shared = f.mesh.Point(0);
    shared->DeleteCurve(1);
    ASSERT_EQ(shared->CountCurves(), 2);
    EXPECT_EQ(shared->fCurveIDs[0], 0);
    EXPECT_EQ(shared->fCurveIDs[1], 2);
    f.mesh.RelinkCurvesAndPoints();
    EXPECT_TRUE(MeshIsConsistent(f.mesh));
}

TEST(MPoint, FlipControlHandlesNegatesBothOffsets)
{
    M_Mesh mesh;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(mesh, float(i), float(i % 2));
    M_Curve* curve = AddTestCurve(mesh, {0, 1, 2}, false);
    curve->fOffsets[2]->SetValue(0, 0.3f);
    curve->fOffsets[3]->SetValue(0, -0.2f);
    mesh.Point(1)->FlipControlHandles(0);
    EXPECT_FLOAT_EQ(curve->GetOffset(1, 0, true), -0.3f);
    EXPECT_FLOAT_EQ(curve->GetOffset(1, 0, false), 0.2f);
}

TEST(MPointGroup, AddGroupCollectsTheSelectionByCleanName)
{
    M_Mesh mesh;
    for (int i = 0; i < 5; ++i)
        AddTestPoint(mesh, float(i), 0.0f);
    mesh.AddGroup("none");
    EXPECT_EQ(mesh.CountGroups(), 0);

    for (int i : {4, 1, 3})
        mesh.Point(i)->fSelected = true;
    mesh.AddGroup("a\"b");
    mesh.AddGroup("other");
    ASSERT_EQ(mesh.CountGroups(), 2);
    M_PointGroup* group = mesh.Group(0);
    EXPECT_STREQ(group->Name(), "ab");
    EXPECT_EQ(group->fPointIDs, (std::vector<int>{1, 3, 4}));

    mesh.Point(3)->fSelected = false;
    mesh.AddGroup("ab");
    ASSERT_EQ(mesh.CountGroups(), 2);
    EXPECT_EQ(mesh.Group(0)->fPointIDs, (std::vector<int>{1, 4}));

    for (int i = 0; i < 5; ++i)
        mesh.Point(i)->fSelected = false;
    mesh.SelectGroup("ab");
    EXPECT_TRUE(mesh.Point(1)->fSelected && mesh.Point(4)->fSelected);
    EXPECT_FALSE(mesh.Point(3)->fSelected);

    mesh.Group(0)->AddPointID(4);
    EXPECT_EQ(mesh.Group(0)->CountPoints(), 3);
    EXPECT_TRUE(mesh.Group(0)->ContainsPointID(4));
    mesh.DeleteGroup("ab");
    ASSERT_EQ(mesh.CountGroups(), 1);
    EXPECT_STREQ(mesh.Group(0)->Name(), "other");
    EXPECT_TRUE(MeshIsConsistent(mesh));
}

TEST(MPointGroup, PointReportsIndicesOutsideTheGroupOrTheMesh)
{
    M_Mesh mesh;
    AddTestPoint(mesh, 0.0f, 0.0f);
    M_PointGroup group(&mesh);
    group.AddPointID(0);
    group.AddPointID(9);
    ConsoleCapture console;
    EXPECT_EQ(group.Point(0), mesh.Point(0));
    EXPECT_EQ(group.Point(1), nullptr);
    EXPECT_EQ(group.Point(2), nullptr);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::string>{"M_Mesh:Point - out of range", "M_PointGroup:Point - out of range"}));
}

}  // namespace
