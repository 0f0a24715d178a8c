/*
 * Checks how a shape keeps its list of (curve, segment) edges in step with its mesh, and what is
 * worked out from that list, such as points, bounds and warp corners. The fixtures build a mesh,
 * hand it the shape and then add edges, because an edge is only a pair of numbers into the mesh's
 * curves. While fCleanupEnabled is on, added edges read back sorted; tests that need a fixed
 * starting order switch it off, add the edges, switch it on and call SortEdges themselves.
 */
#include "m_shape.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <vector>
#include <utility>

namespace {

using Edge = std::pair<int, int>;

std::vector<Edge> EdgesOf(const M_Shape& shape)
{
    std::vector<Edge> edges;
    for (int i = 0; i < shape.CountEdges(); ++i) {
        int c = -1, s = -1;
        shape.GetEdge(i, c, s);
        edges.emplace_back(c, s);
    }
    return edges;
}

// A mesh with one curve through `count` points on a zigzag, and one shape.
struct OneCurve {
    M_Mesh mesh;
    M_Shape* shape = new M_Shape(0);
    OneCurve(int count, bool closed)
    {
        for (int i = 0; i < count; ++i)
            AddTestPoint(mesh, float(i), float(i % 2) + (closed && i == count - 1 ? 5.0f : 0.0f));
        M_Curve* curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = closed;
        for (int i = 0; i < count; ++i)
            curve->AddPoint(mesh.Point(i), i, 0);
        mesh.TakeShape(shape);
    }
};

TEST(MShape, NewShapeDefaults)
{
    M_Shape shape(0);
    EXPECT_EQ(shape.CountEdges(), 0);
    EXPECT_EQ(shape.ShapeID(), -1);
    EXPECT_TRUE(shape.fHasFill);
    EXPECT_FALSE(shape.fHasOutline);
    PF_Vector2 min, max;
    shape.ShapeBounds(&min, &max);
    // Without edges the box stays inside out, its minimum above its maximum, which tells it apart
    // from a box around real points.
    EXPECT_EQ(min.x, 1000000.0f);
    EXPECT_EQ(max.y, -1000000.0f);
    shape.SetName("a\"b");
    EXPECT_STREQ(shape.Name(), "ab");
    M_Shape later(12);
    ASSERT_EQ(later.f3DThickness.CountKeys(), 1);
    EXPECT_EQ(later.f3DThickness.GetKeyWhen(0), 12);
}

TEST(MShape, SortEdgesJoinsLoopsAndMarksSingleCurves)
{
    OneCurve f(3, true);
    // Segment 0 ends at point 1, where segment 1 starts, so 1 has to move ahead of 2.
    for (int s : {0, 2, 1})
        f.shape->AddEdge(0, s);
    EXPECT_EQ(EdgesOf(*f.shape), (std::vector<Edge>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_TRUE(f.shape->fSingleCurve);

    OneCurve g(3, true);
    g.shape->AddEdge(0, 0);
    g.shape->AddEdge(0, 2);
    EXPECT_FALSE(g.shape->fSingleCurve);
}

TEST(MShape, DeadEndEdgesNeverBecomeSuccessors)
{
    OneCurve f(3, true);
    // With cleanup off the edges stay in the order added, so index 2 is still segment 1 when its
    // flag is set. That flag bars it from being pulled up behind segment 0.
    f.mesh.fCleanupEnabled = false;
    for (int s : {0, 2, 1})
        f.shape->AddEdge(0, s);
    EXPECT_TRUE(f.shape->fEdgesNeedSort);
    f.shape->fEdgeFlags[2] = 1;
    f.mesh.fCleanupEnabled = true;
    f.shape->SortEdges();
    EXPECT_EQ(EdgesOf(*f.shape), (std::vector<Edge>{{0, 0}, {0, 2}, {0, 1}}));
    EXPECT_FALSE(f.shape->fEdgesNeedSort);
}

namespace {

// Edges of one-segment curves between positions that lie within the
// tolerance of each other across the edges of the sort's search cells: each
// edge is followed by the first later edge that starts where it ends, as a
// plain search from it finds that edge. The plain search's order goes to `plain`.

std::vector<Edge> SortedRandomEdges(unsigned seed, std::vector<Edge>* plain)
{
    // The values form four groups per axis, around 0, 4e-6, 8e-6 and 1. Inside a group they differ
    // by less than the 1e-6 tolerance, as 3.9996e-6 and 4.0004e-6 do, and so count as the same
    // place.
    const float kSpots[] = {0.0f, 3.9996e-6f, 4.0004e-6f, -1.0e-7f, 1.0f, 1.0000005f, 7.99998e-6f, 8.00005e-6f};
    M_Mesh mesh;
    M_Shape* shape = new M_Shape(0);
    mesh.TakeShape(shape);
    struct Ends {
        PF_Vector2 start, end;
    };
    std::vector<Ends> ends;
    const auto spot = [&] {
        seed = seed * 1103515245u + 12345u;
        return kSpots[(seed >> 16) % std::size(kSpots)];
    };
    for (int c = 0; c < 60; ++c) {
        const PF_Vector2 a(spot(), spot()), b(spot(), spot());
        const int first = mesh.CountPoints();
        // Each curve gets two points of its own, so edges can be joined by position only and never
        // by a shared point number.
        AddTestPoint(mesh, a.x, a.y);
        AddTestPoint(mesh, b.x, b.y);
        AddTestCurve(mesh, {first, first + 1}, false);
        ends.push_back({a, b});
    }
    mesh.fCleanupEnabled = false;
    for (int c = 0; c < 60; ++c)
        shape->AddEdge(c, 0);
    mesh.fCleanupEnabled = true;
    shape->SortEdges();
    std::vector<int> order(60);
    for (int i = 0; i < 60; ++i)
        order[static_cast<size_t>(i)] = i;
    const auto same = [](PF_Vector2 p, PF_Vector2 q) {
        return std::fabs(p.x - q.x) < 1e-6f && std::fabs(p.y - q.y) < 1e-6f;
    };
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (same(ends[static_cast<size_t>(order[j])].start, ends[static_cast<size_t>(order[i])].end)) {
                // The match is swapped into place, not inserted: if edge 3 follows edge 0, then 0
                // 1 2 3 becomes 0 3 2 1. SortEdges has to displace edges the same way for the
                // orders to agree.
                std::swap(order[i + 1], order[j]);
                break;
            }
    for (int c : order)
        plain->emplace_back(c, 0);
    return EdgesOf(*shape);
}

}  // namespace

TEST(MShape, SortEdgesChainsToTheFirstLaterMatchingStart)
{
    for (unsigned seed : {7u, 11u, 23u, 91u}) {
        std::vector<Edge> plain;
        EXPECT_EQ(SortedRandomEdges(seed, &plain), plain) << seed;
    }
}

TEST(MShape, InsertAndDeletePointRenumberEdges)
{
    OneCurve f(5, false);
    f.shape->AddEdge(0, 1);
    f.shape->AddEdge(0, 3);
    // The new point 2 splits segment 1 into 1 and 2, and the old segment 3 becomes 4. The
    // comparison goes through sets because the order does not matter here.
    f.shape->InsertPoint(0, 2);
    const std::vector<Edge> edges = EdgesOf(*f.shape);
    EXPECT_EQ(std::set<Edge>(edges.begin(), edges.end()), (std::set<Edge>{{0, 1}, {0, 2}, {0, 4}}));

    OneCurve open(4, false);
    for (int s : {0, 1, 2})
        open.shape->AddEdge(0, s);
    // An open curve loses its last segment with its last point. On the closed one below, segments
    // 2 and 3 merge instead into a single segment 2 that leads back to point 0.
    open.shape->DeletePoint(0, 3);
    EXPECT_EQ(EdgesOf(*open.shape), (std::vector<Edge>{{0, 0}, {0, 1}}));

    OneCurve closed(4, true);
    for (int s : {0, 1, 2, 3})
        closed.shape->AddEdge(0, s);
    closed.shape->DeletePoint(0, 3);
    EXPECT_EQ(EdgesOf(*closed.shape), (std::vector<Edge>{{0, 0}, {0, 1}, {0, 2}}));
}

TEST(MShape, PointsOfTheShape)
{
    OneCurve f(4, true);
    f.shape->AddEdge(0, 3);
    // Segment 3 of a closed four-point curve runs from point 3 to point 0. Adding segment 0 later
    // brings in only point 1, as point 0 is counted once.
    EXPECT_EQ(f.shape->GetNumPoints(), 2);
    EXPECT_EQ(f.shape->GetPoint(0), 3);
    EXPECT_EQ(f.shape->GetPoint(1), 0);
    EXPECT_TRUE(f.shape->ContainsPoint(0));
    EXPECT_TRUE(f.shape->ContainsPoint(3));
    EXPECT_FALSE(f.shape->ContainsPoint(1));
    f.shape->AddEdge(0, 0);
    EXPECT_EQ(f.shape->GetNumPoints(), 3);
    EXPECT_FALSE(f.shape->AllPointsSelected());
    for (int i = 0; i < 4; ++i)
        f.mesh.Point(i)->fSelected = i != 2;
    EXPECT_TRUE(f.shape->AllPointsSelected());
    ConsoleCapture console;
    EXPECT_EQ(f.shape->GetPoint(3), -1);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"M_Shape::GetPoint - out of range"}));
}

TEST(MShape, VariableWidthsNeedAThousandthOfDifference)
{
    const struct {
        float second;
        bool variable;
    } cases[] = {{1.0f, false}, {1.0005f, false}, {1.002f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        OneCurve f(2, false);
        f.shape->AddEdge(0, 0);
        f.mesh.Point(1)->fWidth.SetValue(0, c.second);
        EXPECT_EQ(f.shape->HasVariableWidths(), c.variable);
    }
}

TEST(MShape, CleanupStraysDropsEdgesThatNoLongerExist)
{
    OneCurve f(3, false);
    f.shape->AddEdge(0, 0);
    f.shape->AddEdge(4, 0);
    f.shape->AddEdge(0, 7);
    f.shape->AddEdge(0, 1);
    f.shape->CleanupStrays();
    EXPECT_EQ(EdgesOf(*f.shape), (std::vector<Edge>{{0, 0}, {0, 1}}));
    EXPECT_TRUE(MeshIsConsistent(f.mesh));
}

TEST(MShape, BoundsFollowTheOutline)
{
    OneCurve f(2, false);
    f.shape->AddEdge(0, 0);
    PF_Vector2 min, max;
    f.shape->ShapeBounds(&min, &max);
    EXPECT_NEAR(min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(max.x, 1.0f, 1e-5f);
    EXPECT_NEAR(max.y, 1.0f, 1e-5f);
    const PF_Vector2 centre = f.shape->ShapeCenter();
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
}

}  // namespace

namespace {

// A square of side 4 made of four separate two-point curves, one reversed.
struct Quad {
    M_Mesh mesh;
    M_Shape* shape = new M_Shape(0);
    Quad()
    {
        for (PF_Vector2 p : {PF_Vector2(0, 0), PF_Vector2(4, 0), PF_Vector2(4, 4), PF_Vector2(0, 4)})
            AddTestPoint(mesh, p.x, p.y);
        AddTestCurve(mesh, {0, 1}, false);
        AddTestCurve(mesh, {2, 1}, false);
        AddTestCurve(mesh, {2, 3}, false);
        AddTestCurve(mesh, {3, 0}, false);
        mesh.TakeShape(shape);
        for (int c = 0; c < 4; ++c)
            shape->AddEdge(c, 0);
    }
};

TEST(MShapeWarp, CornersOfSeparateCurvesComeInWalkingOrder)
{
    Quad f;
    M_Point* corners[4] = {};
    // Curve 1 runs from point 2 to point 1, so taking each curve's first point would give 0, 2, 2,
    // 3. The walk has to enter that curve from its far end.
    f.shape->GetCornersForQuadWarp(corners);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(corners[k], f.mesh.Point(k)) << k;
}

TEST(MShapeWarp, MatrixMapsTheRestQuadOntoTheCurrentOne)
{
    Quad f;
    f.mesh.Point(2)->fPos = PF_Vector2(6, 5);
    f.shape->UpdateMeshWarpMatrix();
    EXPECT_TRUE(f.shape->fWarpMatrixValid);
    EXPECT_TRUE(f.shape->fWarpCornerShared);
    // The map works on (x, y, 1) with the weight in the third row.
    const float* m = f.shape->fWarpMatrix.m;
    // The corner that rests at (4, 4) must land on (6, 5). The weight comes from the third row for
    // the input (4, 4, 1), and both sums below are divided by it.
    const float w = m[2] * 4 + m[6] * 4 + m[10] + m[14];
    EXPECT_NEAR((m[0] * 4 + m[4] * 4 + m[8] + m[12]) / w, 6.0f, 1e-3f);
    EXPECT_NEAR((m[1] * 4 + m[5] * 4 + m[9] + m[13]) / w, 5.0f, 1e-3f);
    const float w0 = m[10] + m[14];
    EXPECT_NEAR((m[8] + m[12]) / w0, 0.0f, 1e-3f);

    // Swapping these corners makes the outline cross itself at (2, 2), and such a quad yields no
    // valid matrix.
    f.mesh.Point(1)->fPos = PF_Vector2(4, 4);
    f.mesh.Point(2)->fPos = PF_Vector2(4, 0);
    f.shape->UpdateMeshWarpMatrix();
    EXPECT_FALSE(f.shape->fWarpMatrixValid);
}

TEST(MShapeWarp, EffectHandlesSitOnTheControlPointBox)
{
    Quad f;
    const PF_Vector2 centre = f.shape->EffectHandle1();
    EXPECT_NEAR(centre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 2.0f, 1e-5f);
    PF_Vector2 handle = f.shape->EffectHandle2();
    EXPECT_NEAR(handle.x, 2.0f, 1e-5f);
    EXPECT_NEAR(handle.y, 4.0f, 1e-5f);
    // The handle stands at (0, 2) from the centre. A quarter turn makes that (-2, 0), doubling
    // gives (-4, 0), and from (2, 2) this lands on (-2, 2).
    f.shape->fEffectRotation.SetValue(0, 1.5707964f);
    f.shape->fEffectScale.SetValue(0, 2.0f);
    handle = f.shape->EffectHandle2();
    EXPECT_NEAR(handle.x, -2.0f, 1e-4f);
    EXPECT_NEAR(handle.y, 2.0f, 1e-4f);
}

}  // namespace
