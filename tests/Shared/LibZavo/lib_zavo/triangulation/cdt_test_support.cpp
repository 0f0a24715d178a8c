/*
 * Checks a triangulation from scratch, trusting none of its links, and builds the integer point
 * sets that tests feed to it. StructureProblem has to pass first, because the other checks index
 * by corner and neighbour without testing the range. The integer helpers compute the hull's area
 * and boundary count from the points alone, so a test can compare them with what the triangles
 * cover. They expect vertex k to be point k, which holds once the super-triangle's corners are
 * gone.
 */
#include "cdt_test_support.h"

#include "exact_arithmetic.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <set>
#include <sstream>
#include <utility>

namespace zavo_test {

using CDT::Index;
using CDT::noNeighbour;

// Floats hold integers exactly only up to 2^24 in magnitude. Larger coordinates could round, and
// the integer checks would then judge other points than the ones triangulated.
std::vector<CDT::V2d> ToV2d(const std::vector<IntPoint>& points)
{
    std::vector<CDT::V2d> result;
    for (const IntPoint& p : points)
        result.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return result;
}

// Draws until enough distinct points are found, so count must not exceed (2 * range + 1)^2 or the
// loop never ends; range 6 offers 169 positions. The set only filters repeats, and the result
// keeps the order of drawing.
std::vector<IntPoint> RandomGridPoints(std::mt19937& rng, std::size_t count, std::int64_t range)
{
    std::uniform_int_distribution<std::int64_t> coordinate(-range, range);
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    std::vector<IntPoint> points;
    while (points.size() < count) {
        // Braces evaluate left to right, so x is always drawn before y and a seed gives the same
        // points again.
        const IntPoint p{coordinate(rng), coordinate(rng)};
        if (seen.insert({p.x, p.y}).second)
            points.push_back(p);
    }
    return points;
}

namespace {

const CDT::V2d& PositionOf(const CDT::Triangulation& tr, Index v)
{
    return tr.vertices[v].position;
}

std::string Describe(const char* rule, Index t)
{
    std::ostringstream text;
    text << rule << " (triangle " << t << ")";
    return text.str();
}

} // namespace

std::string StructureProblem(const CDT::Triangulation& tr)
{
    const Index triangleCount = tr.triangles.size();
    // Rebuilt from the corners alone. Triangles are visited in rising order, so each list comes
    // out sorted.
    std::vector<std::vector<Index>> expectedIncident(tr.vertices.size());
    for (Index t = 0; t < triangleCount; ++t) {
        const CDT::Triangle& triangle = tr.triangles[t];
        for (const Index v : triangle.vertexIndices) {
            // Must precede every use of v as an index, here and in PositionOf.
            if (v >= tr.vertices.size())
                return Describe("corner out of range", t);
            expectedIncident[v].push_back(t);
        }
        const CDT::V2d& a = PositionOf(tr, triangle.vertexIndices[0]);
        const CDT::V2d& b = PositionOf(tr, triangle.vertexIndices[1]);
        const CDT::V2d& c = PositionOf(tr, triangle.vertexIndices[2]);
        // Zero is refused along with negative signs, so a flat triangle fails as well as a
        // clockwise one.
        if (ExactOrientSign(a.x, a.y, b.x, b.y, c.x, c.y) <= 0)
            return Describe("corners not strictly counterclockwise", t);
        for (int i = 0; i < 3; ++i) {
            // Neighbour i lies across the side from corner i to corner i + 1. A side without a
            // neighbour is accepted as boundary.
            const Index n = triangle.neighbourIndices[i];
            if (n == noNeighbour)
                continue;
            if (n >= triangleCount)
                return Describe("neighbour out of range", t);
            const Index from = triangle.vertexIndices[i];
            const Index to = triangle.vertexIndices[(i + 1) % 3];
            const CDT::Triangle& other = tr.triangles[n];
            bool mutual = false;
            // Two counterclockwise triangles run along their shared side in opposite directions.
            // If this one has the side 0 to 1, the neighbour must have 1 to 0, with its link for
            // that very side leading back to t.
            for (int j = 0; j < 3; ++j)
                mutual |= other.neighbourIndices[j] == t && other.vertexIndices[j] == to
                    && other.vertexIndices[(j + 1) % 3] == from;
            if (!mutual)
                return Describe("neighbour link not mutual across the same side", t);
        }
    }
    for (Index v = 0; v < tr.vertices.size(); ++v) {
        // Sorted as a copy, since the order inside an incident list is free. A missing, stale or
        // doubled entry still makes the lists differ.
        std::vector<Index> actual = tr.vertices[v].incidentTriangles;
        std::sort(actual.begin(), actual.end());
        if (actual != expectedIncident[v]) {
            std::ostringstream text;
            text << "incident list of vertex " << v << " differs from its triangles";
            return text.str();
        }
    }
    return {};
}

// Run StructureProblem first: neighbour indices are used unchecked here, and a positive in-circle
// sign means "inside" only for counterclockwise corners.
std::string LocalDelaunayProblem(const CDT::Triangulation& tr)
{
    for (Index t = 0; t < tr.triangles.size(); ++t) {
        const CDT::Triangle& triangle = tr.triangles[t];
        for (int i = 0; i < 3; ++i) {
            const Index n = triangle.neighbourIndices[i];
            if (n == noNeighbour)
                continue;
            // Constrained sides stay whether or not they are Delaunay, so nothing is demanded
            // across them.
            if (tr.constraintEdges.count(CDT::Edge(triangle.vertexIndices[i], triangle.vertexIndices[(i + 1) % 3])))
                continue;
            const CDT::Triangle& other = tr.triangles[n];
            // All three corners are tried instead of searching for the opposite one. The two
            // shared corners lie on the circle and give sign 0, as does a co-circular fourth
            // point, and all of these pass.
            for (const Index d : other.vertexIndices) {
                const CDT::V2d& pa = PositionOf(tr, triangle.vertexIndices[0]);
                const CDT::V2d& pb = PositionOf(tr, triangle.vertexIndices[1]);
                const CDT::V2d& pc = PositionOf(tr, triangle.vertexIndices[2]);
                const CDT::V2d& pd = PositionOf(tr, d);
                if (ExactInCircleSign(pa.x, pa.y, pb.x, pb.y, pc.x, pc.y, pd.x, pd.y) > 0)
                    return Describe("neighbour corner strictly inside the circumcircle", t);
            }
        }
    }
    return {};
}

bool HasSide(const CDT::Triangulation& tr, Index a, Index b)
{
    for (const CDT::Triangle& triangle : tr.triangles)
        for (int i = 0; i < 3; ++i)
            if (CDT::Edge(triangle.vertexIndices[i], triangle.vertexIndices[(i + 1) % 3]) == CDT::Edge(a, b))
                return true;
    return false;
}

std::vector<std::array<Index, 3>> CanonicalTriangles(const CDT::Triangulation& tr)
{
    std::vector<std::array<Index, 3>> result;
    for (const CDT::Triangle& triangle : tr.triangles) {
        std::array<Index, 3> corners = triangle.vertexIndices;
        // Rotating keeps the winding, which sorting the corners would lose: (5, 2, 9) becomes (2,
        // 9, 5). Together with the final sort this makes results comparable whatever slots the
        // triangles occupy.
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        result.push_back(corners);
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::int64_t DoubledArea(const CDT::Triangulation& tr, const std::vector<IntPoint>& points)
{
    std::int64_t area = 0;
    for (const CDT::Triangle& triangle : tr.triangles) {
        const IntPoint& a = points[triangle.vertexIndices[0]];
        const IntPoint& b = points[triangle.vertexIndices[1]];
        const IntPoint& c = points[triangle.vertexIndices[2]];
        // Cross product of two sides, positive for counterclockwise corners. (0,0), (4,0), (0,3)
        // give 4 * 3 - 0 * 0 = 12, twice the area of 6, so no fraction arises.
        area += (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    }
    return area;
}

namespace {

// Hull corners counterclockwise, collinear boundary points left out.
std::vector<IntPoint> HullCorners(std::vector<IntPoint> points)
{
    // The two passes below build the lower and then the upper chain, and both rely on this order
    // by x, then y.
    std::sort(points.begin(), points.end(),
        [](const IntPoint& a, const IntPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    if (points.size() < 3)
        return points;
    std::vector<IntPoint> hull(2 * points.size());
    std::size_t k = 0;
    const auto turn = [](const IntPoint& o, const IntPoint& a, const IntPoint& b) {
        return IntOrientSign(o.x, o.y, a.x, a.y, b.x, b.y);
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Drops the last corner unless it makes a strict left turn, which also removes points in
        // the middle of a straight run.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // Goes back from the last point but one. The bound lower keeps the finished lower chain from
    // being popped.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The upper chain ends on the starting point again, so that copy is cut off. Collinear input
    // leaves just the two end points.
    hull.resize(k - 1);
    return hull;
}

} // namespace

std::size_t HullBoundaryPointCount(const std::vector<IntPoint>& points)
{
    const std::vector<IntPoint> hull = HullCorners(points);
    std::size_t count = 0;
    for (const IntPoint& p : points) {
        for (std::size_t i = 0; i < hull.size(); ++i) {
            const IntPoint& a = hull[i];
            const IntPoint& b = hull[(i + 1) % hull.size()];
            // A zero orientation only puts p on the endless line through a and b; the box limits
            // it to the segment.
            const bool between = std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)
                && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
            if (between && IntOrientSign(a.x, a.y, b.x, b.y, p.x, p.y) == 0) {
                ++count;
                // A corner lies on two sides and must count once.
                break;
            }
        }
    }
    return count;
}

std::int64_t DoubledHullArea(const std::vector<IntPoint>& points)
{
    const std::vector<IntPoint> hull = HullCorners(points);
    std::int64_t area = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const IntPoint& a = hull[i];
        const IntPoint& b = hull[(i + 1) % hull.size()];
        // Shoelace sum. For a two-corner hull the two terms cancel, so collinear points give 0.
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

// The point comes with its coordinates already multiplied by three, and the loops are scaled to
// match. A triangle's centroid can thus be given as the plain sum of its corners, without
// division.
int NestingDepth(const std::vector<std::vector<IntPoint>>& loops, std::int64_t x3, std::int64_t y3)
{
    int depth = 0;
    for (const std::vector<IntPoint>& loop : loops) {
        bool inside = false;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const IntPoint u{loop[i].x * 3, loop[i].y * 3};
            const IntPoint v{loop[(i + 1) % loop.size()].x * 3, loop[(i + 1) % loop.size()].y * 3};
            const int side = IntOrientSign(u.x, u.y, v.x, v.y, x3, y3);
            // Counts crossings of a ray towards greater x. The half-open range of y counts a
            // vertex shared by two rising sides once and skips horizontal sides.
            if (u.y <= y3 && y3 < v.y && side > 0)
                inside = !inside;
            else if (v.y <= y3 && y3 < u.y && side < 0)
                inside = !inside;
        }
        depth += inside;
    }
    return depth;
}

std::mt19937 SeededGenerator(unsigned seed)
{
    // Printed so that the output of a failing run names the seed needed to repeat it.
    std::printf("random seed %u\n", seed);
    return std::mt19937(seed);
}

// Only exceptions derived from std::exception are turned into text; others pass through to the
// caller.
std::string FailureMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

} // namespace zavo_test
