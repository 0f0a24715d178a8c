/*
 * Forces given edges into a triangulation and checks what is left after the outside is cut away.
 * The order is fixed: insert the vertices, insert the constraint edges, then either erase the
 * outer triangles and holes or keep the convex hull. Until that last step three extra vertices
 * stand in front, so the caller's vertex 0 is 3 inside; afterwards the caller's numbers hold
 * again. Integer points let areas, sides and nesting be worked out exactly and apart from the
 * triangulation. The checks named as problems return an empty string when they find none.
 */
#include "cdt_triangulation.h"

#include "cdt_test_support.h"
#include "exact_arithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <unordered_set>

using CDT::Edge;
using CDT::Index;
using CDT::noNeighbour;
using CDT::Triangulation;
using CDT::V2d;
using namespace zavo_test;

namespace {

// Joins consecutive vertices and wraps from the last to the first: first 4 and count 4 give 4-5,
// 5-6, 6-7 and 7-4. Both ends are offset by `first`, so several loops can share one point list.
std::vector<Edge> LoopEdges(Index first, Index count)
{
    std::vector<Edge> edges;
    for (Index i = 0; i < count; ++i)
        edges.emplace_back(first + i, first + (i + 1) % count);
    return edges;
}

// The pieces a constraint segment is split into at the points lying on it.
std::vector<Edge> SegmentParts(const std::vector<IntPoint>& points, Index a, Index b)
{
    std::vector<Index> on{a, b};
    const IntPoint &pa = points[a], &pb = points[b];
    for (Index i = 0; i < points.size(); ++i) {
        const IntPoint& p = points[i];
        if (i == a || i == b || IntOrientSign(pa.x, pa.y, pb.x, pb.y, p.x, p.y) != 0)
            continue;
        // The dot product measures how far the point lies along the segment, scaled so that the
        // far end equals the squared length. On (0, 0) to (9, 0) the point (3, 0) gives 27 of 81.
        const std::int64_t along = (p.x - pa.x) * (pb.x - pa.x) + (p.y - pa.y) * (pb.y - pa.y);
        const std::int64_t length = (pb.x - pa.x) * (pb.x - pa.x) + (pb.y - pa.y) * (pb.y - pa.y);
        // The strict bounds drop points beyond the ends and also repeats of the end points, which
        // would make parts of no length.
        if (along > 0 && along < length)
            on.push_back(i);
    }
    // In this order a comes first with 0 and b last with the full length, so neighbours in the
    // list are the ends of one part.
    std::sort(on.begin(), on.end(), [&](Index i, Index j) {
        return (points[i].x - pa.x) * (pb.x - pa.x) + (points[i].y - pa.y) * (pb.y - pa.y)
            < (points[j].x - pa.x) * (pb.x - pa.x) + (points[j].y - pa.y) * (pb.y - pa.y);
    });
    std::vector<Edge> parts;
    for (std::size_t i = 0; i + 1 < on.size(); ++i)
        parts.emplace_back(on[i], on[i + 1]);
    return parts;
}

// Requires two things of every part: that it is a side of a triangle and that it is recorded as a
// constraint. Point indices are compared directly with those of the triangulation, so call it
// after the erasure, when the extra vertices are gone. The first part that fails is reported.
std::string MissingConstraintProblem(const Triangulation& tr, const std::vector<IntPoint>& points,
    const std::vector<Edge>& constraints)
{
    for (const Edge& c : constraints) {
        for (const Edge& part : SegmentParts(points, c.low(), c.high())) {
            if (!HasSide(tr, part.low(), part.high()))
                return "constraint part " + std::to_string(part.low()) + "-" + std::to_string(part.high())
                    + " is no triangle side";
            if (!tr.constraintEdges.count(part))
                return "constraint part " + std::to_string(part.low()) + "-" + std::to_string(part.high())
                    + " is not recorded";
        }
    }
    return {};
}

// A simple polygon with integer corners: a star around the origin with
// strictly increasing angles.
std::vector<IntPoint> RandomStarPolygon(std::mt19937& rng, std::size_t corners)
{
    // The lower bound keeps neighbouring corners apart after rounding: with 40 corners they are 9
    // degrees apart, about 31 units at radius 200.
    std::uniform_real_distribution<double> radius(200.0, 1000.0);
    std::vector<IntPoint> polygon;
    for (std::size_t i = 0; i < corners; ++i) {
        const double angle = 2 * M_PI * (i + 0.5) / corners;
        const double r = radius(rng);
        // Corners run counterclockwise, which makes the area computed from them positive.
        polygon.push_back({std::llround(r * std::cos(angle)), std::llround(r * std::sin(angle))});
    }
    return polygon;
}

// Sums the cross products of successive corners. Leaving the result doubled keeps it an integer:
// the unit square gives 2. Counterclockwise polygons come out positive.
std::int64_t DoubledPolygonArea(const std::vector<IntPoint>& polygon)
{
    std::int64_t area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const IntPoint &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

// Finds a triangle whatever order its corners are stored in, by sorting both sides. The corners
// are compared with the stored numbers, so before an erasure they must include the shift by 3.
// Throwing when there is no match keeps a changed fixture from passing as a valid index.
Index TriangleWithCorners(const Triangulation& tr, std::array<Index, 3> corners)
{
    std::sort(corners.begin(), corners.end());
    for (Index t = 0; t < tr.triangles.size(); ++t) {
        std::array<Index, 3> c = tr.triangles[t].vertexIndices;
        std::sort(c.begin(), c.end());
        if (c == corners)
            return t;
    }
    throw std::logic_error("fixture triangle missing");
}

} // namespace

TEST(EdgeTest, IsNormalisedAndHashesSymmetrically)
{
    const Edge e(7, 3);
    EXPECT_EQ(e.low(), 3u);
    EXPECT_EQ(e.high(), 7u);
    EXPECT_EQ(e, Edge(3, 7));
    // Edges that compare equal must hash equally, or a hashed set could hold the same side twice.
    EXPECT_EQ(CDT::EdgeHash()(e), CDT::EdgeHash()(Edge(3, 7)));
    // The mixing step on 0 then 3 then 7, against 0 then 7 then 3: the smaller.
    const auto mix = [](std::uint64_t h, std::uint64_t k) { return h ^ (k + 0x9e3779b9u + (h << 6) + (h >> 2)); };
    EXPECT_EQ(CDT::EdgeHash()(e), std::min(mix(mix(0, 3), 7), mix(mix(0, 7), 3)));
}

TEST(ConstraintTest, NestedLoopsAreErasedByEvenOddDepth)
{
    // A square, a hole in it and an island in the hole: depth 1 and 3 are kept, depth 2 and the
    // outside are erased.
    const std::vector<std::vector<IntPoint>> loops = {
        {{0, 0}, {12, 0}, {12, 12}, {0, 12}},
        {{3, 3}, {9, 3}, {9, 9}, {3, 9}},
        {{5, 5}, {7, 5}, {7, 7}, {5, 7}},
    };
    std::vector<IntPoint> points;
    std::vector<Edge> edges;
    for (const auto& loop : loops) {
        // The size of the point list is this loop's first index only as long as the loop's own
        // points have not been added.
        const std::vector<Edge> loopEdges = LoopEdges(points.size(), loop.size());
        edges.insert(edges.end(), loopEdges.begin(), loopEdges.end());
        points.insert(points.end(), loop.begin(), loop.end());
    }
    // Points in every region and one outside all loops.
    const Index outsider = points.size();
    // After the outsider, (1, 6), (10, 2) and (2, 11) lie in the outer ring, (4, 4) and (8, 6) in
    // the hole, and (6, 6) on the island.
    points.insert(points.end(), {{20, 5}, {1, 6}, {10, 2}, {4, 4}, {8, 6}, {6, 6}, {2, 11}});

    Triangulation tr;
    tr.insertVertices(ToV2d(points));
    tr.insertConstraintEdges(edges);
    tr.eraseOuterTrianglesAndHoles();

    ASSERT_EQ(StructureProblem(tr), "");
    EXPECT_EQ(LocalDelaunayProblem(tr), "");
    EXPECT_EQ(MissingConstraintProblem(tr, points, edges), "");
    // The outer square less the hole plus the island, 112, doubled to 224.
    EXPECT_EQ(DoubledArea(tr, points), 2 * (144 - 36 + 4));
    for (const CDT::Triangle& t : tr.triangles) {
        const IntPoint &a = points[t.vertexIndices[0]], &b = points[t.vertexIndices[1]], &c = points[t.vertexIndices[2]];
        // The sum of the corners is three times the centroid. Testing at that scale avoids
        // fractions, and an odd depth means the triangle belongs to the kept area.
        EXPECT_EQ(NestingDepth(loops, a.x + b.x + c.x, a.y + b.y + c.y) % 2, 1);
    }
    // The erased point loses its triangles but keeps its place in the vertex list, so the caller's
    // indices stay valid.
    EXPECT_TRUE(tr.vertices[outsider].incidentTriangles.empty());
    EXPECT_EQ(tr.vertices.size(), points.size());
    for (const Edge& e : tr.constraintEdges)
        EXPECT_LT(e.high(), points.size());
    EXPECT_EQ(tr.constraintEdges.size(), edges.size());
}

TEST(ConstraintTest, WithoutConstraintsOnlyTheHullErasureKeepsTriangles)
{
    const std::vector<V2d> points = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {2, 3}};
    Triangulation outer;
    outer.insertVertices(points);
    outer.insertConstraintEdges({});
    outer.eraseOuterTrianglesAndHoles();
    // With no constraint to stop it, the erasure takes everything from the outside inwards.
    EXPECT_TRUE(outer.triangles.empty());
    EXPECT_EQ(outer.vertices.size(), points.size());

    Triangulation hull;
    hull.insertVertices(points);
    hull.keepConvexHull();
    // Five points with four on the hull give 2 * 5 - 4 - 2 = 4 triangles.
    EXPECT_EQ(hull.triangles.size(), 4u);
    EXPECT_EQ(StructureProblem(hull), "");
}

TEST(ConstraintTest, TrivialAndRepeatedEdgesAreRecordedOnce)
{
    Triangulation tr;
    tr.insertVertices({{0, 0}, {4, 0}, {2, 3}, {2, 1}});
    const std::vector<CDT::Triangle> before = tr.triangles;
    // An edge from a vertex to itself has no length and is passed over without being recorded.
    tr.insertConstraintEdges({Edge(2, 2)});
    EXPECT_TRUE(tr.constraintEdges.empty());

    // 0-3 already is a side: recorded, nothing else changes.
    tr.insertConstraintEdges({Edge(0, 3), Edge(3, 0), Edge(0, 3)});
    EXPECT_EQ(tr.constraintEdges.size(), 1u);
    // Nothing has been erased yet, so the caller's edge 0-3 is stored as 3-6.
    EXPECT_EQ(tr.constraintEdges.count(Edge(3, 6)), 1u);
    ASSERT_EQ(tr.triangles.size(), before.size());
    // Compared index by index: recording an existing side must not even reorder the triangles.
    for (Index t = 0; t < before.size(); ++t)
        EXPECT_EQ(tr.triangles[t].vertexIndices, before[t].vertexIndices);
}

TEST(ConstraintTest, EdgeThroughPointsIsRecordedAsItsParts)
{
    // Points 1 and 2 lie on the edge from 0 to 3, so it is stored as 0-1, 1-2 and 2-3 and the
    // whole edge is not recorded.
    const std::vector<IntPoint> points = {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {4, 5}, {5, -5}, {1, 2}, {8, -2}};
    const std::vector<Edge> edges = {Edge(0, 3)};
    Triangulation tr;
    tr.insertVertices(ToV2d(points));
    tr.insertConstraintEdges(edges);
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    EXPECT_EQ(MissingConstraintProblem(tr, points, edges), "");
    EXPECT_EQ(tr.constraintEdges.size(), 3u);
    EXPECT_EQ(tr.constraintEdges.count(Edge(0, 3)), 0u);
}

TEST(ConstraintTest, RandomPolygonsWithPointsInsideAndOutside)
{
    for (const unsigned seed : {11u, 12u, 13u, 14u, 15u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng = SeededGenerator(seed);
        const std::vector<IntPoint> polygon = RandomStarPolygon(rng, 40);
        std::vector<IntPoint> points = polygon;
        for (const IntPoint& p : RandomGridPoints(rng, 800, 1100)) {
            // Grid points that fall on a polygon corner are left out, because an edge to a
            // repeated point cannot be inserted.
            const bool repeated = std::any_of(polygon.begin(), polygon.end(),
                [&](const IntPoint& q) { return q.x == p.x && q.y == p.y; });
            if (!repeated)
                points.push_back(p);
        }
        // The corners were put first in the point list, so the polygon's edges start at index 0.
        const std::vector<Edge> edges = LoopEdges(0, polygon.size());

        Triangulation tr;
        tr.insertVertices(ToV2d(points));
        tr.insertConstraintEdges(edges);
        // Checked before the erasure as well, so a failure shows which of the two steps broke the
        // links.
        ASSERT_EQ(StructureProblem(tr), "");
        tr.eraseOuterTrianglesAndHoles();

        ASSERT_EQ(StructureProblem(tr), "");
        EXPECT_EQ(LocalDelaunayProblem(tr), "");
        EXPECT_EQ(MissingConstraintProblem(tr, points, edges), "");
        // The corners are integers, so the kept area must equal the polygon's exactly, with no
        // tolerance.
        EXPECT_EQ(DoubledArea(tr, points), DoubledPolygonArea(polygon));
        for (Index v = 0; v < points.size(); ++v) {
            const IntPoint& p = points[v];
            // The coordinates are tripled to match the scale NestingDepth is given for centroids.
            // Corners are included by index, as they lie on the boundary; for the other points
            // nothing is asserted.
            const bool inside = NestingDepth({polygon}, 3 * p.x, 3 * p.y) == 1;
            if (inside || v < polygon.size()) {
                EXPECT_FALSE(tr.vertices[v].incidentTriangles.empty()) << "vertex " << v;
            }
        }
    }
}

TEST(ConstraintTest, RandomNonCrossingSegmentsBecomeSides)
{
    for (const unsigned seed : {21u, 22u, 23u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng = SeededGenerator(seed);
        // A coarse grid puts many points exactly on the segments.
        const std::vector<IntPoint> points = RandomGridPoints(rng, 500, 40);
        std::vector<Edge> edges;
        // The limit on attempts ends the loop even when the grid is too crowded to take 60
        // segments.
        for (int attempt = 0; attempt < 400 && edges.size() < 60; ++attempt) {
            const Index a = rng() % points.size(), b = rng() % points.size();
            if (a == b)
                continue;
            const IntPoint &p = points[a], &q = points[b];
            const bool crosses = std::any_of(edges.begin(), edges.end(), [&](const Edge& e) {
                const IntPoint &r = points[e.low()], &s = points[e.high()];
                const int o1 = IntOrientSign(p.x, p.y, q.x, q.y, r.x, r.y);
                const int o2 = IntOrientSign(p.x, p.y, q.x, q.y, s.x, s.y);
                const int o3 = IntOrientSign(r.x, r.y, s.x, s.y, p.x, p.y);
                const int o4 = IntOrientSign(r.x, r.y, s.x, s.y, q.x, q.y);
                // Any touching or overlapping counts: only fully separate segments are kept.
                if (o1 == 0 && o2 == 0)
                    return true;
                // The segments meet when each has its ends on different sides of the other, or on
                // it. (0, 0)-(4, 0) and (4, 0)-(4, 3) share an end, both products are 0, and the
                // new one is refused. Segments on one line are refused above even when they are
                // apart.
                return o1 * o2 <= 0 && o3 * o4 <= 0;
            });
            if (!crosses)
                edges.emplace_back(a, b);
        }
        Triangulation tr;
        tr.insertVertices(ToV2d(points));
        tr.insertConstraintEdges(edges);
        tr.keepConvexHull();
        ASSERT_EQ(StructureProblem(tr), "");
        EXPECT_EQ(LocalDelaunayProblem(tr), "");
        EXPECT_EQ(MissingConstraintProblem(tr, points, edges), "");
        EXPECT_EQ(DoubledArea(tr, points), DoubledHullArea(points));
        // A full triangulation of n points with h on the hull boundary has 2n - h - 2 triangles.
        // Points lying on a hull side count in h, which matters on a grid this coarse.
        EXPECT_EQ(tr.triangles.size(), 2 * points.size() - HullBoundaryPointCount(points) - 2);
    }
}

// A constraint along a long thin strip detaches thousands of triangles at once.
TEST(ConstraintTest, LongEdgeAcrossManyTriangles)
{
    std::vector<IntPoint> points;
    // One row lies at y 1 to 3 and the other at -1 to -2, so the constraint along y = 0 runs
    // between them, passes through no point and stays a single edge.
    for (std::int64_t i = 0; i < 3000; ++i) {
        points.push_back({2 * i + 1, 1 + (i % 3)});
        points.push_back({2 * i, -1 - (i % 2)});
    }
    // Taken before the two end points are added, so it is the index of the left one and left + 1
    // that of the right.
    const Index left = points.size();
    points.push_back({-3, 0});
    points.push_back({6003, 0});
    Triangulation tr;
    tr.insertVertices(ToV2d(points));
    tr.insertConstraintEdges({Edge(left, left + 1)});
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    EXPECT_TRUE(HasSide(tr, left, left + 1));
    EXPECT_EQ(LocalDelaunayProblem(tr), "");
    EXPECT_EQ(tr.triangles.size(), 2 * points.size() - HullBoundaryPointCount(points) - 2);
}

TEST(ConstraintTest, EdgesToRepeatedPointsReportDuplicatePoints)
{
    const std::string duplicates =
        "Could not find vertex triangle intersected by edge. Note: can be caused by duplicate points.";
    // Index 4 repeats the position of index 2. The two edges use it once as the higher and once as
    // the lower end, so the failure does not depend on which end it is.
    const std::vector<V2d> points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {4, 4}, {2, 1}};
    for (const Edge edge : {Edge(0, 4), Edge(4, 5)}) {
        SCOPED_TRACE(testing::Message() << edge.low() << "-" << edge.high());
        Triangulation tr;
        tr.insertVertices(points);
        EXPECT_EQ(FailureMessage([&] { tr.insertConstraintEdges({edge}); }), duplicates);
    }
}

TEST(ConstraintTest, EdgeToAMissingVertexIsRefused)
{
    Triangulation tr;
    tr.insertVertices({{0, 0}, {4, 0}, {2, 3}});
    // The first edge is valid, yet nothing is recorded: all indices have to be checked before any
    // edge is inserted.
    EXPECT_THROW(tr.insertConstraintEdges({Edge(0, 1), Edge(0, 3)}), std::out_of_range);
    EXPECT_TRUE(tr.constraintEdges.empty());
    // The marker for a missing neighbour is not accepted as a vertex number either.
    EXPECT_THROW(tr.insertConstraintEdges({Edge(0, noNeighbour)}), std::out_of_range);
    Triangulation empty;
    EXPECT_THROW(empty.insertConstraintEdges({Edge(0, 1)}), std::out_of_range);
}

// Links that contradict each other are reported, not followed.
TEST(ConstraintTest, BrokenLinksAreReported)
{
    // Inside, these points are 3, 4, 5 and 6. The side 5-6 lies across the way from 3 to 4,
    // between triangles 3-5-6 and 4-5-6. The cases call the inner steps directly, so they use the
    // shifted numbers.
    const std::vector<V2d> points = {{0, 0}, {10, 0}, {5, -1}, {5, 1}};
    const struct {
        const char* message;
        std::function<void(Triangulation&)> breakAndUse;
    } cases[] = {
        {"Could not find vertex index in triangle",
            [](Triangulation& tr) {
                // The first point claims a triangle it is not a corner of; the
                // edge to the second point is blocked by the other two.
                const auto touches = [&](Index t) {
                    const auto& c = tr.triangles[t].vertexIndices;
                    return std::count(c.begin(), c.end(), 3u) + std::count(c.begin(), c.end(), 4u) > 0;
                };
                Index foreign = 0;
                // The loop has no end test and relies on this fixture having a triangle that
                // touches neither point.
                while (touches(foreign))
                    ++foreign;
                auto& incident = tr.vertices[3].incidentTriangles;
                // Put at the front so that the search around the vertex comes to the wrong
                // triangle before the right ones.
                incident.insert(incident.begin(), foreign);
                tr.insertEdge(Edge(3, 4));
            }},
        {"Could not find opposed vertex index",
            [](Triangulation& tr) {
                // The triangle beyond the blocking side no longer lists the start triangle.
                const Index start = TriangleWithCorners(tr, {3, 5, 6});
                const Index beyond = TriangleWithCorners(tr, {4, 5, 6});
                // Only one direction of the link is cut: the start triangle still names the one
                // beyond, which no longer names it back.
                std::replace(tr.triangles[beyond].neighbourIndices.begin(), tr.triangles[beyond].neighbourIndices.end(),
                    start, noNeighbour);
                tr.insertEdge(Edge(3, 4));
            }},
        {"Could not find opposed triangle index",
            [](Triangulation& tr) {
                // The walk along the edge finds no triangle beyond the blocking side.
                const Index start = TriangleWithCorners(tr, {3, 5, 6});
                const Index beyond = TriangleWithCorners(tr, {4, 5, 6});
                // The reverse of the previous case: here the start triangle loses its link to the
                // one beyond.
                std::replace(tr.triangles[start].neighbourIndices.begin(), tr.triangles[start].neighbourIndices.end(),
                    beyond, noNeighbour);
                tr.insertEdge(Edge(3, 4));
            }},
        {"Could not find neighbor triangle index",
            [](Triangulation& tr) {
                // Picks the first neighbour that triangle 0 has. That neighbour then forgets
                // triangle 0, so dissolving triangle 0 finds no link to clear in it.
                const Index n = tr.triangles[0].neighbourIndices[0] != noNeighbour
                    ? tr.triangles[0].neighbourIndices[0]
                    : tr.triangles[0].neighbourIndices[1] != noNeighbour ? tr.triangles[0].neighbourIndices[1]
                                                                          : tr.triangles[0].neighbourIndices[2];
                std::replace(tr.triangles[n].neighbourIndices.begin(), tr.triangles[n].neighbourIndices.end(),
                    Index{0}, noNeighbour);
                tr.makeDummy(0);
            }},
        {"Could not find opposed-to-edge triangle index",
            [](Triangulation& tr) {
                // A triangle whose three corners all lie on the joining side.
                const Index t = tr.addTriangle(CDT::Triangle{{3, 4, 3}, {noNeighbour, noNeighbour, noNeighbour}});
                tr.vertices[3].incidentTriangles.insert(tr.vertices[3].incidentTriangles.begin(), t);
                tr.vertices[4].incidentTriangles.insert(tr.vertices[4].incidentTriangles.begin(), t);
                tr.triangulatePseudopolygon(3, 5, {4});
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new triangulation for every case, since each one leaves its links broken.
        Triangulation tr;
        tr.insertVertices(points);
        EXPECT_EQ(FailureMessage([&] { c.breakAndUse(tr); }), c.message);
    }
}

TEST(ConstraintTest, ConvexHullKeepsConstraintsInCallerNumbering)
{
    const std::vector<IntPoint> points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 2}, {7, 8}, {2, 8}, {8, 3}};
    // One edge is the diagonal of the square; the other lies wholly below it, so the two do not
    // cross.
    const std::vector<Edge> edges = {Edge(0, 2), Edge(4, 7)};
    Triangulation tr;
    tr.insertVertices(ToV2d(points));
    tr.insertConstraintEdges(edges);
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    EXPECT_EQ(MissingConstraintProblem(tr, points, edges), "");
    // An offset of 0 means the extra vertices are gone and the stored numbers are the caller's
    // own.
    EXPECT_EQ(tr.vertexIndexOffset, 0u);
    for (const CDT::Triangle& t : tr.triangles)
        for (const Index v : t.vertexIndices)
            EXPECT_LT(v, points.size());
    // Twice the area of the 10 by 10 square, so the hull is covered without gaps.
    EXPECT_EQ(DoubledArea(tr, points), 200);
}
