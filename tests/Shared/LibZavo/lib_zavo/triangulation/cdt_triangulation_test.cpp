/*
 * Tests building a triangulation from batches of points, cutting it down to the convex hull, and
 * the slot bookkeeping beneath. Most tests insert points, call keepConvexHull and run
 * StructureProblem before any check that indexes through the result. Before that call the
 * super-triangle's corners hold vertices 0 to 2 and n distinct points give 2n + 1 triangles.
 * Afterwards vertex k is input point k, and n distinct points, not all collinear, with h on the
 * hull boundary give 2n - h - 2 triangles. Many expected counts below come from these two
 * formulas.
 */
#include "cdt_triangulation.h"

#include "cdt_random.h"
#include "cdt_test_support.h"
#include "exact_arithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

using CDT::Index;
using CDT::noNeighbour;
using CDT::Triangulation;
using CDT::V2d;
using namespace zavo_test;

namespace {

// The Delaunay property over every pair of triangle and point, exactly.
std::string GlobalDelaunayProblem(const Triangulation& tr, const std::vector<IntPoint>& points)
{
    // Corner indices are used directly on points, so this works only after keepConvexHull. A
    // triangle's own corners, and repeats of them, give sign 0 and pass. The cost is triangles
    // times points: for 1500 points, up to about 4.5 million tests.
    for (Index t = 0; t < tr.triangles.size(); ++t) {
        const auto& c = tr.triangles[t].vertexIndices;
        const IntPoint &a = points[c[0]], &b = points[c[1]], &d = points[c[2]];
        for (const IntPoint& p : points)
            if (IntInCircleSign(a.x, a.y, b.x, b.y, d.x, d.y, p.x, p.y) > 0)
                return "point strictly inside the circumcircle of triangle " + std::to_string(t);
    }
    return {};
}

} // namespace

// Combines independent checks: sound links, no point inside any circumcircle, the right number of
// triangles and the right area. The seed's parity picks the grid for the larger sets, with range
// 60 for odd seeds and 600 for even ones.
TEST(TriangulationTest, RandomGridPointsGiveTheDelaunayTriangulationOfTheirHull)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng = SeededGenerator(seed);
        for (const std::size_t count : {3u, 10u, 200u, 1500u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << count << " points");
            // A narrow grid makes collinear and co-circular points common.
            const std::vector<IntPoint> points = RandomGridPoints(rng, count, count < 100 ? 6 : (seed % 2 ? 60 : 600));
            Triangulation tr;
            tr.insertVertices(ToV2d(points));
            tr.keepConvexHull();

            // Asserted first and fatally, since the checks after it index by corner without
            // testing the range.
            ASSERT_EQ(StructureProblem(tr), "");
            ASSERT_EQ(GlobalDelaunayProblem(tr, points), "");
            const std::size_t hull = HullBoundaryPointCount(points);
            // Collinear points have no triangles, yet the formula would give 2 * 3 - 3 - 2 = 1 for
            // three of them.
            if (DoubledHullArea(points) > 0) {
                EXPECT_EQ(tr.triangles.size(), 2 * count - hull - 2);
            }
            EXPECT_EQ(DoubledArea(tr, points), DoubledHullArea(points));
            // Equality with count also shows that the three super-triangle corners are gone.
            ASSERT_EQ(tr.vertices.size(), count);
            for (Index v = 0; v < count; ++v)
                EXPECT_FALSE(tr.vertices[v].incidentTriangles.empty()) << "vertex " << v;
        }
    }
}

// These coordinates are not integers, so the exact integer checks cannot be used and the local
// test takes their place. The shift puts x between 2 and 4 times the scale, which keeps the points
// away from the origin.
TEST(TriangulationTest, RandomFloatPointsAreLocallyDelaunay)
{
    std::mt19937 rng = SeededGenerator(31337);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    for (const float scale : {1.0f, 1e-3f, 5000.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        std::vector<V2d> points(3000);
        for (V2d& p : points)
            p = {coordinate(rng) * scale + 3.0f * scale, coordinate(rng) * scale};
        Triangulation tr;
        tr.insertVertices(points);
        tr.keepConvexHull();
        ASSERT_EQ(StructureProblem(tr), "");
        ASSERT_EQ(LocalDelaunayProblem(tr), "");
        for (Index v = 0; v < points.size(); ++v)
            ASSERT_FALSE(tr.vertices[v].incidentTriangles.empty()) << "vertex " << v;
    }
}

TEST(TriangulationTest, FirstBatchKeepsTheSuperTriangleCorners)
{
    const std::vector<V2d> points = {{0, 0}, {4, 1}, {1, 3}, {2, 1}, {3, 3}, {-1, 2}};
    Triangulation tr;
    tr.insertVertices(points);
    EXPECT_EQ(tr.vertexIndexOffset, 3u);
    ASSERT_EQ(tr.vertices.size(), points.size() + 3);
    // One triangle to begin with and two more for each point: 2 * 6 + 1 = 13.
    EXPECT_EQ(tr.triangles.size(), 2 * points.size() + 1);
    EXPECT_EQ(StructureProblem(tr), "");
    // Points follow the three corners in input order and keep their coordinates bit for bit.
    for (Index k = 0; k < points.size(); ++k) {
        EXPECT_EQ(tr.vertices[3 + k].position.x, points[k].x);
        EXPECT_EQ(tr.vertices[3 + k].position.y, points[k].y);
    }
    // The super-triangle encloses every point strictly.
    const V2d s0 = tr.vertices[0].position, s1 = tr.vertices[1].position, s2 = tr.vertices[2].position;
    for (const V2d& p : points) {
        // Strictly left of all three sides, taken counterclockwise, means strictly inside.
        EXPECT_GT(ExactOrientSign(s0.x, s0.y, s1.x, s1.y, p.x, p.y), 0);
        EXPECT_GT(ExactOrientSign(s1.x, s1.y, s2.x, s2.y, p.x, p.y), 0);
        EXPECT_GT(ExactOrientSign(s2.x, s2.y, s0.x, s0.y, p.x, p.y), 0);
    }
}

TEST(TriangulationTest, PointOnASideSplitsBothNeighbours)
{
    // The last point lies on the diagonal between the first two.
    Triangulation tr;
    // The first four points form a diamond with co-circular corners, so either diagonal may split
    // it. Both pass through (1, 0), so the last point meets a side in either case.
    tr.insertVertices({{0, 0}, {2, 0}, {1, 1}, {1, -1}, {1, 0}});
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    // 2 * 5 - 4 - 2 = 4, and each triangle must have the centre, vertex 4, as a corner.
    ASSERT_EQ(tr.triangles.size(), 4u);
    for (const CDT::Triangle& t : tr.triangles)
        EXPECT_NE(std::find(t.vertexIndices.begin(), t.vertexIndices.end(), 4u), t.vertexIndices.end());
}

TEST(TriangulationTest, CocircularPointsGiveTwoTriangles)
{
    Triangulation tr;
    tr.insertVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    EXPECT_EQ(tr.triangles.size(), 2u);
    // Both diagonals of the square are equally Delaunay, so the test accepts either one, but
    // exactly one.
    EXPECT_TRUE(HasSide(tr, 0, 2) != HasSide(tr, 1, 3));
}

TEST(TriangulationTest, SameGeneratorStateGivesTheSameNumbering)
{
    std::mt19937 rng = SeededGenerator(555);
    const std::vector<IntPoint> points = RandomGridPoints(rng, 500, 1000);
    // A copy of the library's shared generator. Putting it back before the second run makes both
    // runs draw the same numbers, so even slots and neighbour order must agree, not just the set
    // of triangles.
    const std::mt19937 saved = CDT::detail::randGen;
    Triangulation first;
    first.insertVertices(ToV2d(points));
    first.keepConvexHull();
    CDT::detail::randGen = saved;
    Triangulation second;
    second.insertVertices(ToV2d(points));
    second.keepConvexHull();
    ASSERT_EQ(first.triangles.size(), second.triangles.size());
    for (Index t = 0; t < first.triangles.size(); ++t) {
        EXPECT_EQ(first.triangles[t].vertexIndices, second.triangles[t].vertexIndices) << t;
        EXPECT_EQ(first.triangles[t].neighbourIndices, second.triangles[t].neighbourIndices) << t;
    }
}

// Unlike the test above, the library's generator is not put back between the runs, so only the
// canonical triangles are compared and slot numbers may differ. The Delaunay triangulation is
// unique when no four points are co-circular, which random floats can be expected to satisfy.
TEST(TriangulationTest, RandomFloatPointsTriangulateTheSameFromRunToRun)
{
    std::mt19937 rng = SeededGenerator(8080);
    std::uniform_real_distribution<float> coordinate(0.0f, 100.0f);
    std::vector<V2d> points(2000);
    for (V2d& p : points)
        p = {coordinate(rng), coordinate(rng)};
    Triangulation first;
    first.insertVertices(points);
    first.keepConvexHull();
    Triangulation second(3);
    second.insertVertices(points);
    second.keepConvexHull();
    EXPECT_EQ(CanonicalTriangles(first), CanonicalTriangles(second));
}

TEST(TriangulationTest, RepeatedPointsGetVerticesWithoutTriangles)
{
    std::mt19937 rng = SeededGenerator(4711);
    std::vector<IntPoint> points = RandomGridPoints(rng, 300, 30);
    std::vector<IntPoint> withRepeats = points;
    for (int i = 0; i < 60; ++i)
        withRepeats.push_back(points[rng() % points.size()]);
    Triangulation tr;
    tr.insertVertices(ToV2d(withRepeats));
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    // Must take the list with repeats, because vertex indices refer to that list.
    ASSERT_EQ(GlobalDelaunayProblem(tr, withRepeats), "");
    ASSERT_EQ(tr.vertices.size(), withRepeats.size());
    // The first occurrence of a point carries the triangles. Its copies keep a vertex, so that
    // input indices stay valid, but have an empty incident list.
    for (Index v = 0; v < withRepeats.size(); ++v)
        EXPECT_EQ(tr.vertices[v].incidentTriangles.empty(), v >= points.size()) << "vertex " << v;
    // Repeats do not change the hull, so the area of the original points is the reference.
    EXPECT_EQ(DoubledArea(tr, withRepeats), DoubledHullArea(points));
}

TEST(TriangulationTest, DegenerateInputsLeaveNoTrianglesInTheHull)
{
    const struct {
        const char* name;
        std::vector<V2d> points;
    } cases[] = {
        {"one point", {{5, 5}}},
        {"one point at the origin", {{0, 0}}},
        {"two points", {{0, 0}, {3, 4}}},
        {"the same point thrice", {{2, 7}, {2, 7}, {2, 7}}},
        {"collinear", {{0, 0}, {1, 1}, {5, 5}, {2, 2}, {-3, -3}, {4, 4}}},
        {"collinear vertical", {{7, 0}, {7, -1}, {7, 9}, {7, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Triangulation tr;
        tr.insertVertices(c.points);
        // The super-triangle is still there, so even one point or a collinear run has proper
        // triangles around it at this stage.
        EXPECT_EQ(StructureProblem(tr), "");
        // Works on a copy so that both ways of erasing start from the same triangulation. Without
        // constraint edges everything counts as outside, so the second one must leave nothing
        // either.
        Triangulation hull = tr;
        hull.keepConvexHull();
        EXPECT_TRUE(hull.triangles.empty());
        EXPECT_EQ(hull.vertices.size(), c.points.size());
        tr.eraseOuterTrianglesAndHoles();
        EXPECT_TRUE(tr.triangles.empty());
    }
}

// Whole lattices and lattice circles are full of co-circular quadruples and
// collinear runs; the inserted order is shuffled with a printed seed.
TEST(TriangulationTest, HighlyDegeneratePointFamilies)
{
    std::vector<IntPoint> lattice, circle, lineAndApex, farClusters;
    for (std::int64_t x = 0; x < 25; ++x)
        for (std::int64_t y = 0; y < 25; ++y)
            lattice.push_back({x, y});
    const std::int64_t r = 1105; // 5 * 13 * 17: many lattice points on the circle
    for (std::int64_t x = -r; x <= r; ++x) {
        const std::int64_t y = std::llround(std::sqrt(static_cast<double>(r * r - x * x)));
        // The rounded square root is only a candidate; this integer test decides whether the point
        // is really on the circle.
        if (y * y == r * r - x * x) {
            circle.push_back({x, y});
            // At x = -r and x = r the mirrored point would be the same one, and a repeat would
            // break the count below.
            if (y != 0)
                circle.push_back({x, -y});
        }
    }
    // 300 points on one line, 7 across and 3 up from each to the next. With the apex all 301
    // points are on the hull boundary, leaving 2 * 301 - 301 - 2 = 299 triangles in a fan.
    for (std::int64_t i = 0; i < 300; ++i)
        lineAndApex.push_back({i * 7 - 1000, i * 3 + 5});
    lineAndApex.push_back({0, 100000});
    // Two small grids, 17 and 13 points wide, about 100000 apart, so the triangles between them
    // are very long and thin.
    for (std::int64_t i = 0; i < 200; ++i) {
        farClusters.push_back({i % 17, i / 17});
        farClusters.push_back({100000 + i % 13, 50000 + i / 13});
    }
    const struct {
        const char* name;
        std::vector<IntPoint> points;
    } cases[] = {{"lattice", lattice}, {"circle", circle}, {"line and apex", lineAndApex}, {"far clusters", farClusters}};
    std::mt19937 rng = SeededGenerator(2718);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IntPoint> points = c.points;
        std::shuffle(points.begin(), points.end(), rng);
        Triangulation tr;
        tr.insertVertices(ToV2d(points));
        tr.keepConvexHull();
        ASSERT_EQ(StructureProblem(tr), "");
        EXPECT_EQ(LocalDelaunayProblem(tr), "");
        // For the lattice this is 2 * 625 - 96 - 2 = 1152, two triangles for each of its 24 * 24
        // cells.
        EXPECT_EQ(tr.triangles.size(), 2 * points.size() - HullBoundaryPointCount(points) - 2);
        EXPECT_EQ(DoubledArea(tr, points), DoubledHullArea(points));
    }
}

// The super-triangle's corner next to these points ends up joined to the one
// inside the hull; the hull must still be covered.
TEST(TriangulationTest, ConvexHullIsCompleteWhereTheSuperTriangleReachesInside)
{
    // The second point lies just inside the hull side from (-8, -6) to (1, 9), so the hull has
    // three corners and 2 * 4 - 3 - 2 = 3 triangles.
    const std::vector<IntPoint> points = {{1, 9}, {-7, -5}, {3, -8}, {-8, -6}};
    Triangulation tr;
    tr.insertVertices(ToV2d(points));
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    EXPECT_EQ(LocalDelaunayProblem(tr), "");
    EXPECT_EQ(tr.triangles.size(), 3u);
    EXPECT_EQ(DoubledArea(tr, points), DoubledHullArea(points));
    // Cutting down to the hull must leave no constraint edges behind.
    EXPECT_TRUE(tr.constraintEdges.empty());
}

TEST(TriangulationTest, CollinearPointsWithOneAsideMakeAFan)
{
    Triangulation tr;
    tr.insertVertices({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 5}});
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    // All six points are on the hull boundary: 2 * 6 - 6 - 2 = 4, one triangle for each gap on the
    // line.
    EXPECT_EQ(tr.triangles.size(), 4u);
    for (Index v = 0; v < 4; ++v)
        EXPECT_TRUE(HasSide(tr, v, v + 1));
}

// Points a few units in the last place apart, far from the origin: the
// enclosing triangle must still contain them after rounding.
TEST(TriangulationTest, TinyClusterFarFromTheOrigin)
{
    std::vector<V2d> points;
    float x = 5000.0f;
    // Each step moves to the next float, so the points form a 4 by 4 grid with nothing
    // representable between its columns. Steps are 2^-11 in x and 2^-12 in y.
    for (int i = 0; i < 4; ++i, x = std::nextafter(x, INFINITY)) {
        float y = -3000.0f;
        for (int j = 0; j < 4; ++j, y = std::nextafter(y, INFINITY))
            points.push_back({x, y});
    }
    Triangulation tr;
    tr.insertVertices(points);
    tr.keepConvexHull();
    ASSERT_EQ(StructureProblem(tr), "");
    EXPECT_EQ(LocalDelaunayProblem(tr), "");
    // 12 of the 16 points are on the boundary, which gives 18 triangles, two for each of the nine
    // cells.
    EXPECT_EQ(tr.triangles.size(), 2 * points.size() - 12 - 2);
}

TEST(TriangulationTest, NonFiniteCoordinatesAreRefusedBeforeAnyChange)
{
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        Triangulation tr;
        // The bad value is the very last coordinate, so code that added points while checking them
        // would leave vertices behind.
        EXPECT_THROW(tr.insertVertices({{0, 0}, {1, 0}, {0, bad}}), std::invalid_argument);
        EXPECT_TRUE(tr.vertices.empty());
        EXPECT_TRUE(tr.triangles.empty());
    }
}

// The triangulation is decided exactly for any finite coordinates: integer
// points scaled by a power of two and moved by an offset (both exact in single
// precision here) give the triangles of the integer points themselves, which the
// first test checks against exact integer arithmetic. Scales reach the
// subnormal floats, spacings of 1e-21, and magnitudes of 1e15, 1e19 and 1e30,
// where single-precision products overflow or underflow.
TEST(TriangulationTest, ScaledAndMovedCopiesGiveTheTrianglesOfTheIntegerPoints)
{
    struct Case {
        int exponent;       // scale 2^exponent
        float offsetX, offsetY;
    };
    const Case cases[] = {
        {-140, 0.0f, 0.0f},         // subnormal coordinates
        {-80, 0.0f, 0.0f},          // points 1e-24 apart
        {-70, 0x1p-50f, 0.0f},      // about 1e-21 apart, away from the origin
        {26, 0x1p49f, -0x1p49f},    // near 1e15, 6.7e7 apart
        {40, 0x1p63f, 0x1p63f},     // near 1e19
        {90, -0x1p100f, 0x1p100f},  // near 1e30
        {110, 0.0f, 0.0f},          // up to about 1e36
    };
    std::mt19937 rng = SeededGenerator(2323);
    const std::vector<IntPoint> points = RandomGridPoints(rng, 400, 1000);  // below 2^10: exact in every case
    Triangulation reference;
    reference.insertVertices(ToV2d(points));
    reference.keepConvexHull();
    ASSERT_EQ(GlobalDelaunayProblem(reference, points), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale 2^" << c.exponent << ", offset " << c.offsetX << ", " << c.offsetY);
        std::vector<V2d> moved;
        for (const IntPoint& p : points) {
            const V2d q{std::ldexp(float(p.x), c.exponent) + c.offsetX, std::ldexp(float(p.y), c.exponent) + c.offsetY};
            // Compares with the same sum in double precision, so a case that rounds stops the test
            // instead of comparing different points. For scale 2^26 and offset 2^49, floats from
            // the offset upwards are 2^26 apart, exactly one grid step.
            ASSERT_EQ(double(q.x), std::ldexp(double(p.x), c.exponent) + c.offsetX) << "not exact";
            ASSERT_EQ(double(q.y), std::ldexp(double(p.y), c.exponent) + c.offsetY) << "not exact";
            moved.push_back(q);
        }
        Triangulation tr;
        tr.insertVertices(moved);
        tr.keepConvexHull();
        ASSERT_EQ(StructureProblem(tr), "");
        EXPECT_EQ(LocalDelaunayProblem(tr), "");
        // The copies go in with the same order as the integer points, so equal indices mean the
        // same point and the corner triples can be compared directly.
        EXPECT_EQ(CanonicalTriangles(tr), CanonicalTriangles(reference));
    }
}

TEST(TriangulationTest, PointsTooFarApartForAnEnclosingTriangleAreRefused)
{
    Triangulation tr;
    // Each coordinate is finite, but the width of 6e38 exceeds the largest float, about 3.4e38.
    EXPECT_EQ(FailureMessage([&] { tr.insertVertices({{-3e38f, 0}, {3e38f, 1}, {0, 3e38f}}); }),
        "Vertex positions span too wide a range to triangulate");
    EXPECT_TRUE(tr.vertices.empty());
    EXPECT_TRUE(tr.triangles.empty());
}

// The points with the least and the greatest x and y first: a first batch of
// them gets the super-triangle of the whole set.
std::vector<V2d> ExtremesFirst(std::vector<V2d> points)
{
    // Rounds 0 to 3 bring forward the least x, least y, greatest x and greatest y. Each round
    // searches from slot i on, so earlier picks stay; a point extreme in two ways is already in
    // front. Needs at least four points.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto better = [i](const V2d& a, const V2d& b) {
            const float ka = i % 2 ? a.y : a.x;
            const float kb = i % 2 ? b.y : b.x;
            return i < 2 ? ka < kb : ka > kb;
        };
        std::iter_swap(points.begin() + i, std::min_element(points.begin() + i, points.end(), better));
    }
    return points;
}

// A batch's walks start from its grid of recent vertices; a batch of one point
// has no grid and starts from sampled vertices as before. Both must give the
// same triangles, also on narrow integer grids full of co-circular points,
// where the choice among equally Delaunay triangles depends on the history of
// flips.
TEST(TriangulationTest, GridStartsGiveTheTrianglesOfSampledStarts)
{
    std::mt19937 rng = SeededGenerator(77);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::vector<V2d> floats(3000);
    for (V2d& p : floats)
        p = {coordinate(rng), coordinate(rng)};
    // The braces fix the order of the two random draws. The narrow grids have 81 * 81 and 31 * 31
    // positions, enough for 2000 and 600 distinct points.
    const std::vector<std::vector<V2d>> inputs = {ExtremesFirst(floats),
        ExtremesFirst(ToV2d(RandomGridPoints(rng, 2000, 40))), ExtremesFirst(ToV2d(RandomGridPoints(rng, 600, 15)))};
    for (const std::vector<V2d>& points : inputs) {
        SCOPED_TRACE(testing::Message() << points.size() << " points");
        Triangulation batch;
        batch.insertVertices(points);
        Triangulation single;
        // These four carry the extremes, so both triangulations get the same super-triangle.
        // Without that, the comparison before the erasure would be meaningless.
        single.insertVertices(std::vector<V2d>(points.begin(), points.begin() + 4));
        for (std::size_t i = 4; i < points.size(); ++i)
            single.insertVertices({points[i]});
        // The same triangles before the erasure, super-triangle corners included,
        // and after it.
        ASSERT_EQ(batch.triangles.size(), single.triangles.size());
        EXPECT_EQ(CanonicalTriangles(batch), CanonicalTriangles(single));
        batch.keepConvexHull();
        single.keepConvexHull();
        ASSERT_EQ(StructureProblem(batch), "");
        EXPECT_EQ(LocalDelaunayProblem(batch), "");
        EXPECT_EQ(CanonicalTriangles(batch), CanonicalTriangles(single));
    }
}

TEST(TriangulationTest, LaterBatchesJoinTheSameTriangulation)
{
    Triangulation tr;
    tr.insertVertices({{0, 0}, {10, 0}, {0, 10}, {10, 10}});
    tr.insertVertices({{5, 5}, {2, 7}});
    // Six points and the three super-triangle corners make 9 vertices, and 2 * 6 + 1 = 13
    // triangles. The later batch adds no new corners, and the empty one changes nothing.
    EXPECT_EQ(tr.vertices.size(), 9u);
    EXPECT_EQ(tr.triangles.size(), 13u);
    tr.insertVertices({});
    EXPECT_EQ(tr.vertices.size(), 9u);
    tr.keepConvexHull();
    EXPECT_EQ(StructureProblem(tr), "");
    EXPECT_EQ(LocalDelaunayProblem(tr), "");
    EXPECT_EQ(tr.triangles.size(), 2u * 6 - 4 - 2);

    Triangulation outside;
    // The first batch fixes the super-triangle. It does not grow for later points, so one far
    // outside finds no triangle to go into.
    outside.insertVertices({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_EQ(FailureMessage([&] { outside.insertVertices({{1000, 1000}}); }), "No triangle was found at position");

    // Once keepConvexHull has removed the super-triangle, further points are refused.
    EXPECT_THROW(tr.insertVertices({{1, 1}}), std::logic_error);
}

TEST(TriangulationTest, EraseDummiesCompactsSlotsAndIndices)
{
    Triangulation tr;
    tr.insertVertices({{0, 0}, {4, 0}, {2, 3}, {2, 1}});
    const std::vector<CDT::Triangle> before = tr.triangles;
    // With no detached slots this must change nothing, not even the order.
    tr.eraseDummies();
    ASSERT_EQ(tr.triangles.size(), before.size());
    for (Index t = 0; t < before.size(); ++t)
        EXPECT_EQ(tr.triangles[t].vertexIndices, before[t].vertexIndices);

    tr.makeDummy(0);
    tr.makeDummy(4);
    EXPECT_EQ(tr.dummyTriangles, (std::vector<Index>{0, 4}));
    tr.eraseDummies();
    EXPECT_TRUE(tr.dummyTriangles.empty());
    // Nine triangles become seven, so old indices 7 and 8 would now point past the end. The loops
    // below catch lists and links that were not renumbered.
    ASSERT_EQ(tr.triangles.size(), before.size() - 2);
    for (const CDT::Vertex& v : tr.vertices)
        for (const Index t : v.incidentTriangles)
            EXPECT_LT(t, tr.triangles.size());
    for (const CDT::Triangle& t : tr.triangles)
        for (const Index n : t.neighbourIndices)
            EXPECT_TRUE(n == noNeighbour || n < tr.triangles.size());
    // Slot 0 was detached, so the old triangle 1 moves down into it.
    EXPECT_EQ(tr.triangles[0].vertexIndices, before[1].vertexIndices);
}

TEST(TriangulationTest, AddTriangleReusesDetachedSlotsFromTheBack)
{
    Triangulation tr;
    tr.insertVertices({{0, 0}, {4, 0}, {2, 3}});
    const Index count = tr.triangles.size();
    tr.makeDummy(1);
    tr.makeDummy(3);
    // The slot detached last is handed out first. When none is left the array grows, so the third
    // call returns the old size, 7.
    EXPECT_EQ(tr.addTriangle(), 3u);
    EXPECT_EQ(tr.addTriangle(), 1u);
    EXPECT_EQ(tr.addTriangle(), count);
    // A slot added at the end starts without corners, marked by the same value as a missing
    // neighbour.
    EXPECT_EQ(tr.triangles.back().vertexIndices[0], noNeighbour);
}

TEST(TriangulationTest, ConcurrentTriangulationsStayValid)
{
    // Sized before any thread starts and never resized, and each thread writes only its own
    // element, so no lock is needed.
    std::vector<std::string> problems(4);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < problems.size(); ++i) {
        // i is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([i, &problems] {
            std::mt19937 rng(100 + i);
            const std::vector<IntPoint> points = RandomGridPoints(rng, 1500, 500);
            for (int round = 0; round < 3; ++round) {
                Triangulation tr;
                tr.insertVertices(ToV2d(points));
                tr.keepConvexHull();
                std::string problem = StructureProblem(tr);
                if (problem.empty())
                    problem = LocalDelaunayProblem(tr);
                if (problem.empty() && tr.triangles.size() != 2 * points.size() - HullBoundaryPointCount(points) - 2)
                    problem = "wrong triangle count";
                if (!problem.empty()) {
                    // Failures are kept as text and checked on the main thread; the first one ends
                    // that thread's rounds.
                    problems[i] = problem;
                    return;
                }
            }
        });
    }
    // Joining comes before reading the results, so that every write is finished and visible.
    // Destroying a thread that is still joinable would end the program.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& problem : problems)
        EXPECT_EQ(problem, "");
}
