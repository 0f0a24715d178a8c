/*
 * Builds a constrained Delaunay triangulation inside a large helper triangle whose corners are
 * vertices 0 to 2. insertVertices finds the triangle around each point, splits it and flips sides
 * until the Delaunay rule holds again; insertConstraintEdges then cuts out the triangles an edge
 * crosses and refills the gap on both sides. eraseOuterTrianglesAndHoles or keepConvexHull comes
 * last, since it removes the helper triangle and renumbers the vertices, after which no points can
 * be added. Triangles link to their neighbours and vertices list their triangles, so every change
 * has to update both. Dropped triangles stay as free slots in dummyTriangles until eraseDummies
 * closes the gaps.
 */
#include "cdt_triangulation.h"

#include "cdt_random.h"
#include "predicates.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace CDT {

namespace detail {

std::mt19937 randGen(9001);
std::mutex randGenMutex;

} // namespace detail

namespace {

// The super-triangle's corners are the first vertices pushed, so they are vertices 0, 1 and 2 and
// the caller's vertex k is stored at k + 3 until they are erased.
constexpr Index kSuperVertexCount = 3;

constexpr const char* kNoTriangleAtPosition = "No triangle was found at position";
constexpr const char* kNoOpposedTriangle = "Could not find opposed triangle index";
constexpr const char* kNoOpposedVertex = "Could not find opposed vertex index";
constexpr const char* kNoNeighbourTriangle = "Could not find neighbor triangle index";
constexpr const char* kNoEdgeStartTriangle =
    "Could not find vertex triangle intersected by edge. Note: can be caused by duplicate points.";
constexpr const char* kNoVertexInTriangle = "Could not find vertex index in triangle";
constexpr const char* kNoOpposedToEdgeTriangle = "Could not find opposed-to-edge triangle index";
constexpr const char* kNoSuchVertex = "Constraint edge refers to a vertex that does not exist";

// The noreturn mark matters in linkToSide, where the last branch calls this instead of giving the
// side a value.
[[noreturn]] void Fail(const char* message)
{
    throw std::runtime_error(message);
}

Index Next(Index i)
{
    return (i + 1) % 3;
}

// Adds 2 instead of subtracting 1 because Index is unsigned: position 0 gives 2 rather than
// wrapping round.
Index Previous(Index i)
{
    return (i + 2) % 3;
}

// One past the valid positions 0 to 2, so it has to be tested for before it is used as an index.
constexpr Index kNotFound = 3;

Index CornerPosition(const Triangle& t, Index vertex)
{
    for (Index i = 0; i < 3; ++i)
        if (t.vertexIndices[i] == vertex)
            return i;
    return kNotFound;
}

// Also finds the first free side when asked for noNeighbour, which linkFirstFreeSide relies on.
Index NeighbourPosition(const Triangle& t, Index neighbour)
{
    for (Index i = 0; i < 3; ++i)
        if (t.neighbourIndices[i] == neighbour)
            return i;
    return kNotFound;
}

// Position of the corner of t that faces its neighbour across their shared side.
Index OpposedVertexPosition(const Triangle& t, Index neighbour)
{
    // Neighbour i lies across the side from corner i to corner i + 1, so the corner facing it is i
    // + 2, the one before i. For neighbour 0 that is corner 2.
    const Index i = NeighbourPosition(t, neighbour);
    if (i == kNotFound)
        Fail(kNoOpposedVertex);
    return Previous(i);
}

// Holds only while the super-triangle exists; once it is erased, 0 to 2 are ordinary points.
bool IsSuper(Index vertex)
{
    return vertex < kSuperVertexCount;
}

bool IsFinite(const V2d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The next 32-bit draw of the shared generator, modulo n. The caller holds
// randGenMutex.
Index RandomBelow(Index n)
{
    // n must not be zero. The cast pins the draw to 32 bits even where the generator's result type
    // is wider.
    return static_cast<Index>(static_cast<std::uint32_t>(detail::randGen())) % n;
}

// Only ranks the candidates in startVertex, so rounding changes where a walk starts and not which
// side of a line a point is on.
float Distance(const V2d& a, const V2d& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Only the signs matter; they are exact for every finite input. (Kept in
// double precision: the determinants of tiny coordinates are below the
// smallest float.)
double Orient(const V2d& a, const V2d& b, const V2d& c)
{
    // Positive when c lies left of the line from a to b, negative when it lies right of it, and
    // zero when the three are in line.
    return predicates::wide::orient2d(a.x, a.y, b.x, b.y, c.x, c.y);
}

// With a, b and c counterclockwise, positive means d lies strictly inside their circle. Given
// clockwise corners the sign turns round, so callers must keep the order.
double InCircle(const V2d& a, const V2d& b, const V2d& c, const V2d& d)
{
    return predicates::wide::incircle(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

int SideClass(double orientation)
{
    return orientation < 0.0 ? -1 : (orientation > 0.0 ? 1 : 0);
}

// Below this radius, relative to the magnitude of the centre, rounding the
// super-triangle's corners could leave points outside it or make it flat (one
// distinct point gives a radius of zero). Far above the subnormal floats, so
// that points only a few of their spacings apart still get a proper triangle.
float MinimumSuperTriangleRadius(float cx, float cy)
{
    // A centre coordinate of 65536 asks for a radius of at least 1. A centre at the origin has no
    // magnitude to scale by and gets 1 outright.
    const float scale = std::max(std::fabs(cx), std::fabs(cy));
    return scale > 0.0f ? std::max(scale * 0x1p-16f, 0x1p-100f) : 1.0f;
}

// The grid level with about one cell per point.
int FinestGridLevel(std::size_t points)
{
    // Level n has 2^n cells a side. For 100 points the limits 4, 16 and 64 are passed and 256 is
    // not, which gives level 3 with 64 cells. The cap of 12 keeps the grid at 4096 cells a side.
    int level = 0;
    while (level < 12 && (std::size_t{4} << (2 * level)) <= points)
        ++level;
    return level;
}

} // namespace

Triangulation::Triangulation(Index randomSampleCount) : randomSampleCount(randomSampleCount) { }

// ---- Slots -------------------------------------------------------------------

Index Triangulation::addTriangle()
{
    // A reused slot still holds its old corners and neighbours, so the caller must overwrite it.
    // When there is no free slot the array grows and may move, which ends the life of references
    // into it.
    if (!dummyTriangles.empty()) {
        const Index t = dummyTriangles.back();
        dummyTriangles.pop_back();
        return t;
    }
    triangles.emplace_back();
    return triangles.size() - 1;
}

Index Triangulation::addTriangle(const Triangle& triangle)
{
    // The argument must not refer into the triangles array, because taking the slot may move that
    // array before the copy is made.
    const Index t = addTriangle();
    triangles[t] = triangle;
    return t;
}

// Adds without looking for duplicates. A triangle has to be listed once per corner, since
// removeAdjacentTriangle takes out a single entry.
void Triangulation::addAdjacentTriangle(Index vertex, Index triangle)
{
    vertices[vertex].incidentTriangles.push_back(triangle);
}

void Triangulation::removeAdjacentTriangle(Index vertex, Index triangle)
{
    std::vector<Index>& list = vertices[vertex].incidentTriangles;
    const auto it = std::find(list.begin(), list.end(), triangle);
    if (it != list.end())
        list.erase(it);
}

// Accepts noNeighbour for t, so callers can pass a side on the outer boundary without testing it.
// A real triangle that does not have oldNeighbour beside it means the links are broken, and that
// throws.
void Triangulation::replaceNeighbour(Index t, Index oldNeighbour, Index newNeighbour)
{
    if (t == noNeighbour)
        return;
    const Index i = NeighbourPosition(triangles[t], oldNeighbour);
    if (i == kNotFound)
        Fail(kNoNeighbourTriangle);
    triangles[t].neighbourIndices[i] = newNeighbour;
}

// Takes a triangle out of its corners' lists and its neighbours' links and frees the slot. If two
// adjacent triangles are dropped in turn, the first has already cleared the second's link to it,
// so that side is skipped. Dropping the same triangle twice would list its slot twice and later
// hand it to two triangles.
void Triangulation::makeDummy(Index t)
{
    const Triangle& triangle = triangles[t];
    for (const Index v : triangle.vertexIndices)
        removeAdjacentTriangle(v, t);
    for (const Index n : triangle.neighbourIndices)
        replaceNeighbour(n, t, noNeighbour);
    dummyTriangles.push_back(t);
}

// Closes the gaps left by dropped triangles, which changes triangle indices, so no index from
// before the call may be used after it.
void Triangulation::eraseDummies()
{
    if (dummyTriangles.empty())
        return;
    std::vector<bool> isDummy(triangles.size(), false);
    for (const Index t : dummyTriangles)
        isDummy[t] = true;

    std::vector<Index> newIndex(triangles.size(), noNeighbour);
    Index kept = 0;
    for (Index t = 0; t < triangles.size(); ++t) {
        if (isDummy[t])
            continue;
        // kept is at most t, so the move overwrites nothing still needed. Of five slots with 1 and
        // 3 free, triangles 0, 2 and 4 become 0, 1 and 2.
        triangles[kept] = triangles[t];
        newIndex[t] = kept++;
    }
    triangles.resize(kept);

    // noNeighbour is no valid index into the table, so it has to be passed through as it is.
    const auto remap = [&newIndex](Index t) { return t == noNeighbour ? noNeighbour : newIndex[t]; };
    for (Vertex& vertex : vertices)
        for (Index& t : vertex.incidentTriangles)
            t = remap(t);
    for (Triangle& triangle : triangles)
        for (Index& n : triangle.neighbourIndices)
            n = remap(n);

    dummyTriangles.clear();
    dummyTriangles.shrink_to_fit();
}

// ---- Point insertion -----------------------------------------------------------

double Triangulation::orient(Index a, Index b, const V2d& p) const
{
    return Orient(vertices[a].position, vertices[b].position, p);
}

void Triangulation::insertVertices(const std::vector<V2d>& points)
{
    if (points.empty())
        return;
    // An offset of zero with vertices present means the super-triangle is gone, and with it the
    // enclosing area that insertion needs.
    if (!vertices.empty() && vertexIndexOffset == 0)
        throw std::logic_error("Cannot insert vertices after the super-triangle was erased");
    // All points are checked before anything changes, so a bad one leaves the triangulation as it
    // was.
    if (!std::all_of(points.begin(), points.end(), IsFinite))
        throw std::invalid_argument("Vertex position is not finite");

    // One batch draws its whole sequence at once, whatever other threads do.
    const std::lock_guard<std::mutex> lock(detail::randGenMutex);
    // Only the first batch sizes the super-triangle. A point of a later batch that falls outside
    // it ends its walk in a triangle that does not contain it, and insertVertex throws.
    if (vertices.empty()) {
        createSuperTriangle(points);
        vertexIndexOffset = kSuperVertexCount;
    }
    vertices.reserve(vertices.size() + points.size());
    buildStartGrid(points);
    for (const V2d& point : points)
        insertVertex(point);
    // The grid's bounds and cells belong to this batch, so it is dropped here and built anew for
    // the next one.
    m_startGrid = StartGrid();
}

// Places an equilateral triangle around a circle that holds the points' bounding box with a tenth
// to spare. A box from (0, 0) to (8, 6) has centre (4, 3) and diagonal 10, so r is 5.5 and the
// corners are about (-5.5, -2.5), (13.5, -2.5) and (4, 14).
void Triangulation::createSuperTriangle(const std::vector<V2d>& points)
{
    const float big = std::numeric_limits<float>::max();
    V2d lo{big, big};
    V2d hi{-big, -big};
    for (const V2d& p : points) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    const float cx = (lo.x + hi.x) * 0.5f;
    const float cy = (lo.y + hi.y) * 0.5f;
    const float w = hi.x - lo.x;
    const float h = hi.y - lo.y;
    const float squared = h * h + w * w;
    float r = std::sqrt(squared) * 0.5f * 1.1f;
    // The squares of a very wide or very small spread overflow or lose their
    // digits long before the radius itself would.
    if (std::isinf(squared) || (squared > 0.0f && squared < std::numeric_limits<float>::min()))
        r = static_cast<float>(std::hypot(double(w), double(h)) * 0.5 * 1.1);
    r = std::max(r, MinimumSuperTriangleRadius(cx, cy));
    const float bigR = r + r;
    const float shift = 1.7320508f * bigR * 0.5f;

    // Listed counterclockwise, as Triangle requires.
    const V2d corners[3] = {{cx - shift, cy - r}, {cx + shift, cy - r}, {cx, cy + bigR}};
    // The centre is tested too, since adding two large coordinates can overflow. The test comes
    // before any vertex is stored, so a refusal leaves the triangulation empty.
    if (!std::all_of(std::begin(corners), std::end(corners), IsFinite) || !std::isfinite(cx) || !std::isfinite(cy))
        throw std::invalid_argument("Vertex positions span too wide a range to triangulate");
    // Each corner starts with triangle 0 in its list, the slot that the push below fills.
    for (const V2d& corner : corners)
        vertices.push_back(Vertex{corner, {0}});
    Triangle super;
    super.vertexIndices = {0, 1, 2};
    triangles.push_back(super);
}

// The sampled vertex nearest to the point. Vertices that are corners of no
// triangle (repeated points) cannot start a walk, so they never win.
Index Triangulation::startVertex(const V2d& point) const
{
    const Index count = vertices.size();
    const auto distanceTo = [&](Index v) {
        return vertices[v].incidentTriangles.empty() ? std::numeric_limits<float>::infinity()
                                                     : Distance(point, vertices[v].position);
    };
    // One draw comes on top of randomSampleCount, so there is a candidate even when that count is
    // zero. On equal distances the earlier draw stays.
    Index best = RandomBelow(count);
    float bestDistance = distanceTo(best);
    for (Index i = 0; i < randomSampleCount; ++i) {
        const Index candidate = RandomBelow(count);
        const float d = distanceTo(candidate);
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // A super-triangle corner is a corner of some triangle as long as it exists.
    return vertices[best].incidentTriangles.empty() ? 0 : best;
}

// Walks towards the point over sides it lies strictly right of, trying the
// sides from a random one on, and never entering a triangle twice.
Index Triangulation::walkToTriangle(Index start, const V2d& point)
{
    if (m_walkVisit.size() < triangles.size())
        m_walkVisit.resize(triangles.size(), 0);
    // A new stamp for each walk makes all older marks void without clearing them. Zero is the mark
    // of fresh entries, so when the counter wraps to it the marks are wiped and counting restarts
    // at 1.
    if (++m_walkStamp == 0) {
        std::fill(m_walkVisit.begin(), m_walkVisit.end(), 0);
        m_walkStamp = 1;
    }
    // The start vertex must be a corner of some triangle, since front() needs an entry.
    // startVertex and the grid supply only such vertices.
    Index t = vertices[start].incidentTriangles.front();
    for (;;) {
        const Index first = RandomBelow(3);
        Index next = noNeighbour;
        for (Index k = 0; k < 3 && next == noNeighbour; ++k) {
            const Index i = (first + k) % 3;
            const Triangle& triangle = triangles[t];
            // A point exactly on the side's line does not count as beyond it, so the walk can stop
            // in a triangle that has the point on its border.
            if (!(orient(triangle.vertexIndices[i], triangle.vertexIndices[Next(i)], point) < 0.0f))
                continue;
            const Index u = triangle.neighbourIndices[i];
            if (u == noNeighbour || m_walkVisit[u] == m_walkStamp)
                continue;
            m_walkVisit[u] = m_walkStamp;
            next = u;
        }
        // No side leads on, either because the point is in this triangle or because the ways out
        // were visited already. insertVertex repeats the side tests and throws in the second case.
        if (next == noNeighbour)
            return t;
        t = next;
    }
}

// Prepares a stack of grids over the batch's bounding box, from one cell at level 0 to about one
// per point at the finest. Each cell will hold the latest vertex inserted in it, as a nearby start
// for the next walk.
void Triangulation::buildStartGrid(const std::vector<V2d>& points)
{
    V2d lo = points.front();
    V2d hi = points.front();
    for (const V2d& p : points) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    StartGrid& grid = m_startGrid;
    grid.finestLevel = FinestGridLevel(points.size());
    const double side = double(std::size_t{1} << grid.finestLevel);
    // Subtracts in double, where the spread of two large floats cannot overflow.
    const double w = double(hi.x) - lo.x;
    const double h = double(hi.y) - lo.y;
    grid.lowX = lo.x;
    grid.lowY = lo.y;
    // Without any width the scale is 0 and all points fall into column 0, which avoids a division
    // by zero; the height works the same way.
    grid.cellsPerUnitX = w > 0.0 ? side / w : 0.0;
    grid.cellsPerUnitY = h > 0.0 ? side / h : 0.0;
    grid.cells.resize(grid.finestLevel + 1);
    for (int level = 0; level <= grid.finestLevel; ++level)
        grid.cells[level].assign(std::size_t{1} << (2 * level), noNeighbour);
}

// Finds the cell at the finest level and shifts it down for coarser ones, so every coarse cell
// covers exactly two by two finer ones. With finest level 3, a point in column 5 of row 2 has
// index 21 there; at level 1 the shift by 2 gives column 1 of row 0, index 1.
std::size_t Triangulation::startCell(const V2d& point, int level) const
{
    const StartGrid& grid = m_startGrid;
    const std::size_t finestSide = std::size_t{1} << grid.finestLevel;
    const auto finestCell = [finestSide](double offset, double cellsPerUnit) {
        const double cell = offset * cellsPerUnit;
        // A point on the upper edge computes to finestSide, one past the last cell, and is brought
        // back into it.
        return cell <= 0.0 ? std::size_t{0} : std::min(static_cast<std::size_t>(cell), finestSide - 1);
    };
    const int shift = grid.finestLevel - level;
    const std::size_t x = finestCell(double(point.x) - grid.lowX, grid.cellsPerUnitX) >> shift;
    const std::size_t y = finestCell(double(point.y) - grid.lowY, grid.cellsPerUnitY) >> shift;
    return (y << level) + x;
}

// Overwrites the cell at every level, so level 0 holds the last vertex recorded in the batch.
void Triangulation::recordStart(const V2d& point, Index vertex)
{
    for (int level = 0; level <= m_startGrid.finestLevel; ++level)
        m_startGrid.cells[level][startCell(point, level)] = vertex;
}

void Triangulation::insertVertex(const V2d& point)
{
    // Looks from the finest cell outwards, so the first hit is the closest the grid can offer.
    // Level 0 is one cell for everything, so random sampling is needed only until the batch's
    // first vertex is recorded.
    Index start = noNeighbour;
    for (int level = m_startGrid.finestLevel; level >= 0 && start == noNeighbour; --level)
        start = m_startGrid.cells[level][startCell(point, level)];
    const Index t = walkToTriangle(start != noNeighbour ? start : startVertex(point), point);

    // Checks that the walk really ended around the point and counts the sides it lies on: none
    // means inside, one means on that side.
    Index sideCount = 0;
    Index side = kNotFound;
    for (Index i = 0; i < 3; ++i) {
        const Triangle& triangle = triangles[t];
        const double o = orient(triangle.vertexIndices[i], triangle.vertexIndices[Next(i)], point);
        if (o < 0.0f)
            Fail(kNoTriangleAtPosition);
        if (o == 0.0f) {
            ++sideCount;
            side = i;
        }
    }

    // Stored even if the point turns out to be a repeat, so that the caller's indices keep
    // matching the order of its points.
    const Index v = vertices.size();
    vertices.push_back(Vertex{point, {}});
    // On two sides at once means on a corner: the point repeats an earlier one.
    // Splitting there would leave triangles without area, so the repeated
    // vertex stays a corner of no triangle.
    if (sideCount >= 2)
        return;

    std::vector<Index> flipStack;
    const Index across = side == kNotFound ? noNeighbour : triangles[t].neighbourIndices[side];
    if (across == noNeighbour)
        splitInside(t, v, flipStack);
    else
        splitSharedSide(t, across, v, flipStack);
    // The split leaves valid links but possibly sides that break the Delaunay rule; the stack
    // names the new triangles from which to check.
    restoreDelaunay(v, flipStack);
    // Repeated points have returned by now, so grid cells name only vertices that have a triangle
    // to start a walk from.
    if (m_startGrid.finestLevel >= 0)
        recordStart(point, v);
}

void Triangulation::splitInside(Index t, Index v, std::vector<Index>& flipStack)
{
    // A copy, because addTriangle may move the array and slot t is overwritten below.
    const Triangle old = triangles[t];
    const Index c1 = old.vertexIndices[0], c2 = old.vertexIndices[1], c3 = old.vertexIndices[2];
    const Index e1 = old.neighbourIndices[0], e2 = old.neighbourIndices[1], e3 = old.neighbourIndices[2];

    const Index a = addTriangle();
    const Index b = addTriangle();
    // Each new triangle takes one old side as its side 0 and v as its last corner. Slot t keeps
    // the side c1-c2, so the neighbour e1 needs no new link, while e2 and e3 must be pointed at a
    // and b.
    triangles[a] = Triangle{{c2, c3, v}, {e2, b, t}};
    triangles[b] = Triangle{{c3, c1, v}, {e3, t, a}};
    triangles[t] = Triangle{{c1, c2, v}, {e1, a, b}};

    vertices[v].incidentTriangles = {t, a, b};
    addAdjacentTriangle(c1, b);
    addAdjacentTriangle(c2, a);
    // c3 is the one old corner that slot t loses; c1 and c2 stay in it.
    removeAdjacentTriangle(c3, t);
    addAdjacentTriangle(c3, a);
    addAdjacentTriangle(c3, b);
    replaceNeighbour(e2, t, a);
    replaceNeighbour(e3, t, b);

    flipStack.insert(flipStack.end(), {t, a, b});
}

void Triangulation::splitSharedSide(Index t, Index u, Index v, std::vector<Index>& flipStack)
{
    const Triangle oldT = triangles[t];
    const Triangle oldU = triangles[u];
    // a1 and a3 are the corners facing the shared side in t and u, and a2 and a4 are its ends. The
    // old triangles read a1, a2, a4 and a3, a4, a2.
    const Index i = OpposedVertexPosition(oldT, u);
    const Index j = OpposedVertexPosition(oldU, t);
    const Index a1 = oldT.vertexIndices[i], a2 = oldT.vertexIndices[Next(i)];
    const Index m1 = oldT.neighbourIndices[i], m4 = oldT.neighbourIndices[Previous(i)];
    const Index a3 = oldU.vertexIndices[j], a4 = oldU.vertexIndices[Next(j)];
    const Index m3 = oldU.neighbourIndices[j], m2 = oldU.neighbourIndices[Previous(j)];

    const Index a = addTriangle();
    const Index b = addTriangle();
    // Four triangles now meet at v. Slots t and u keep their outer sides towards m1 and m3, so
    // only m4 and m2 get a new neighbour.
    triangles[t] = Triangle{{a1, a2, v}, {m1, b, a}};
    triangles[u] = Triangle{{a3, a4, v}, {m3, a, b}};
    triangles[a] = Triangle{{a1, v, a4}, {t, u, m4}};
    triangles[b] = Triangle{{a3, v, a2}, {u, t, m2}};

    vertices[v].incidentTriangles = {t, b, u, a};
    replaceNeighbour(m4, t, a);
    replaceNeighbour(m2, u, b);
    addAdjacentTriangle(a1, a);
    addAdjacentTriangle(a3, b);
    // a2 and a4 were corners of both old triangles. Each leaves one of them and joins one of the
    // new slots.
    removeAdjacentTriangle(a2, u);
    addAdjacentTriangle(a2, b);
    removeAdjacentTriangle(a4, t);
    addAdjacentTriangle(a4, a);

    flipStack.insert(flipStack.end(), {t, b, u, a});
}

void Triangulation::restoreDelaunay(Index v, std::vector<Index>& flipStack)
{
    // Every triangle on the stack has v as a corner, and the side facing v is the one that may
    // break the rule. A flip gives both triangles v as a corner and a new facing side each, so
    // both go back on the stack.
    while (!flipStack.empty()) {
        const Index t = flipStack.back();
        flipStack.pop_back();
        const Index iv = CornerPosition(triangles[t], v);
        if (iv == kNotFound)
            Fail(kNoOpposedTriangle);
        // The side facing corner iv runs between the other two corners, which makes it side
        // Next(iv).
        const Index u = triangles[t].neighbourIndices[Next(iv)];
        if (u == noNeighbour)
            continue;
        const Triangle& other = triangles[u];
        const Index k = OpposedVertexPosition(other, t);
        const Index o = other.vertexIndices[k];
        const Index cw = other.vertexIndices[Previous(k)];
        const Index ccw = other.vertexIndices[Next(k)];
        if (isFlipNeeded(v, o, cw, ccw)) {
            flipSharedSide(t, u);
            flipStack.push_back(t);
            flipStack.push_back(u);
        }
    }
}

// Whether the side cw-ccw, shared by the new vertex's triangle and the one
// beyond it with apex o, gives way to o-v. Super-triangle corners lie at no
// real place: a side to one of them is tested against the line through the
// two real corners instead of a circle.
bool Triangulation::isFlipNeeded(Index v, Index o, Index cw, Index ccw) const
{
    const V2d& p = vertices[v].position;
    const V2d& po = vertices[o].position;
    const V2d& pcw = vertices[cw].position;
    const V2d& pccw = vertices[ccw].position;
    // With o at a super-triangle corner and cw and ccw both real points, the side between them
    // stays whatever the circle says.
    if (IsSuper(o) || IsSuper(v))
        return (IsSuper(cw) || IsSuper(ccw)) && InCircle(pcw, po, pccw, p) > 0.0f;
    // Flips when the new point and the super corner cw lie on the same side of the line through o
    // and ccw, or both on it. The test for ccw below is its mirror image.
    if (IsSuper(cw))
        return SideClass(Orient(po, pccw, pcw)) == SideClass(Orient(po, pccw, p));
    if (IsSuper(ccw))
        return SideClass(Orient(pcw, po, pccw)) == SideClass(Orient(pcw, po, p));
    // A point exactly on the circle keeps the existing side.
    return InCircle(pcw, po, pccw, p) > 0.0f;
}

// Swaps the diagonal b2-b4 of the quadrilateral formed by t and u for b1-b3. The quadrilateral
// must be convex, or the new triangles would overlap. No slot is added or freed, so indices held
// by callers stay valid, though they now stand for other corners.
void Triangulation::flipSharedSide(Index t, Index u)
{
    const Triangle oldT = triangles[t];
    const Triangle oldU = triangles[u];
    const Index i = OpposedVertexPosition(oldT, u);
    const Index j = OpposedVertexPosition(oldU, t);
    const Index b1 = oldT.vertexIndices[i], b2 = oldT.vertexIndices[Next(i)];
    const Index k1 = oldT.neighbourIndices[i], k3 = oldT.neighbourIndices[Previous(i)];
    const Index b3 = oldU.vertexIndices[j], b4 = oldU.vertexIndices[Next(j)];
    const Index k4 = oldU.neighbourIndices[j], k2 = oldU.neighbourIndices[Previous(j)];

    // k3 stays beside t and k2 beside u; k1 and k4 change hands, so only those two are told of
    // their new neighbour.
    triangles[t] = Triangle{{b4, b1, b3}, {k3, u, k4}};
    triangles[u] = Triangle{{b2, b3, b1}, {k2, t, k1}};
    replaceNeighbour(k1, t, u);
    replaceNeighbour(k4, u, t);
    addAdjacentTriangle(b1, u);
    addAdjacentTriangle(b3, t);
    removeAdjacentTriangle(b2, t);
    removeAdjacentTriangle(b4, u);
}

// ---- Constraint edges ----------------------------------------------------------

void Triangulation::insertConstraintEdges(const std::vector<Edge>& edges)
{
    // Callers number their own points from 0, so the limit leaves out the super-triangle's corners
    // while they exist. Once they are erased the offset is 0 and the indices are used as they are.
    const Index callerVertexCount = vertices.size() - vertexIndexOffset;
    // All edges are checked before the first is inserted, so a bad index changes nothing. Testing
    // the higher end covers both.
    for (const Edge& edge : edges)
        if (edge.high() >= callerVertexCount)
            throw std::out_of_range(kNoSuchVertex);
    for (const Edge& edge : edges)
        insertEdge(Edge(edge.low() + vertexIndexOffset, edge.high() + vertexIndexOffset));
    eraseDummies();
}

void Triangulation::insertEdge(Edge edge)
{
    // Parts of an edge that runs through vertices are forced one after another.
    Edge rest = edge;
    // If edge 4-9 runs through vertex 6, the first pass records 4-6 and leaves 6-9. Edge sorts its
    // ends, so through vertex 12 the rest is 9-12 and the next pass starts from the far end.
    while (insertEdgePart(edge, rest))
        edge = rest;
}

// Returns one triangle that has both vertices as corners, which means that a-b is a side already.
// On a side between two triangles it is the one listed first at a.
Index Triangulation::sharedTriangle(Index a, Index b) const
{
    const std::vector<Index>& ofB = vertices[b].incidentTriangles;
    for (const Index t : vertices[a].incidentTriangles)
        if (std::find(ofB.begin(), ofB.end(), t) != ofB.end())
            return t;
    return noNeighbour;
}

bool Triangulation::insertEdgePart(Edge edge, Edge& rest)
{
    // Inserts the edge up to the first vertex lying on it. Returns true with the remainder in rest
    // if such a vertex cut it short, and false when the whole edge is in.
    const Index a = edge.low();
    Index b = edge.high();
    if (b >= vertices.size())
        throw std::out_of_range(kNoSuchVertex);
    if (a == b)
        return false;
    // A repeated point is a corner of no triangle, so there is nothing to start from.
    if (vertices[a].incidentTriangles.empty())
        Fail(kNoEdgeStartTriangle);
    // The edge is a side already, so recording it is enough.
    if (sharedTriangle(a, b) != noNeighbour) {
        constraintEdges.insert(edge);
        return false;
    }

    // Side tests use the line to the original end throughout, even after b is moved to a nearer
    // vertex below.
    const V2d pa = vertices[a].position;
    const V2d pb = vertices[b].position;

    // The triangle at a that the segment leaves through the side opposite a.
    Index start = noNeighbour;
    Index left = noNeighbour;
    Index right = noNeighbour;
    for (const Index t : vertices[a].incidentTriangles) {
        const Triangle& triangle = triangles[t];
        const Index i = CornerPosition(triangle, a);
        if (i == kNotFound)
            Fail(kNoVertexInTriangle);
        const Index p1 = triangle.vertexIndices[Previous(i)];
        const Index p2 = triangle.vertexIndices[Next(i)];
        // Corners run counterclockwise, so p2 right of the line and p1 left of it means that the
        // segment leaves between them. From (0, 0) towards (4, 0), p2 at (1, -1) and p1 at (1, 1)
        // fit; behind a the two have changed places and fail here.
        if (!(Orient(pa, pb, vertices[p2].position) < 0.0f))
            continue;
        const double side = Orient(pa, pb, vertices[p1].position);
        if (side > 0.0f) {
            start = t;
            left = p1;
            right = p2;
            break;
        }
        // p1 lies on the segment, and a-p1 is a side of this triangle, so that part is recorded at
        // once and the rest goes on from p1.
        if (side == 0.0f) {
            constraintEdges.insert(Edge(a, p1));
            rest = Edge(p1, b);
            return true;
        }
    }
    if (start == noNeighbour)
        Fail(kNoEdgeStartTriangle);

    // Walk along the segment, collecting the crossed triangles and the
    // vertices on either side of it, until a vertex on the segment is reached.
    std::vector<Index> crossed{start};
    std::vector<Index> leftPolygon{left};
    std::vector<Index> rightPolygon{right};
    Index apex = a;
    Index current = start;
    const Index target = b;
    // Ends when the triangle just entered has b as a corner. That also happens once b has been
    // moved to a vertex found on the segment.
    while (CornerPosition(triangles[current], b) == kNotFound) {
        // apex is the corner facing the side crossed next, so the triangle beyond is the neighbour
        // across Next(ia).
        const Index ia = CornerPosition(triangles[current], apex);
        if (ia == kNotFound)
            Fail(kNoOpposedTriangle);
        const Index next = triangles[current].neighbourIndices[Next(ia)];
        if (next == noNeighbour)
            Fail(kNoOpposedTriangle);
        const Index o = triangles[next].vertexIndices[OpposedVertexPosition(triangles[next], current)];
        crossed.push_back(next);
        current = next;
        const double side = Orient(pa, pb, vertices[o].position);
        if (side > 0.0f) {
            leftPolygon.push_back(o);
            // The new vertex becomes the left end of the next side to cross, which leaves the old
            // left corner facing that side. The right-hand case mirrors this.
            apex = left;
            left = o;
        } else if (side < 0.0f) {
            rightPolygon.push_back(o);
            apex = right;
            right = o;
        } else {
            b = o;
        }
    }

    // All crossed triangles go before the refill, so that sharedTriangle below finds the one
    // outside the gap. Crossing k triangles collects k polygon vertices, and each becomes the apex
    // of one new triangle, so the refill uses up exactly the freed slots.
    for (const Index t : crossed)
        makeDummy(t);
    const Index tl = triangulatePseudopolygon(a, b, leftPolygon);
    // The right polygon was collected from a to b. Reversed and given the base b-a, it also lies
    // left of its base, so the same code yields counterclockwise triangles.
    std::reverse(rightPolygon.begin(), rightPolygon.end());
    const Index tr = triangulatePseudopolygon(b, a, rightPolygon);
    // Both results have the new edge as side 0, still free. The search starts at 0, so it finds
    // that side even if another one lies on the outer boundary.
    if (tl != noNeighbour)
        linkFirstFreeSide(tl, tr);
    if (tr != noNeighbour)
        linkFirstFreeSide(tr, tl);

    // b is the end actually reached, which may be nearer than the one asked for.
    constraintEdges.insert(Edge(a, b));
    if (b == target)
        return false;
    rest = Edge(b, target);
    return true;
}

void Triangulation::linkFirstFreeSide(Index t, Index neighbour)
{
    const Index i = NeighbourPosition(triangles[t], noNeighbour);
    if (i == kNotFound)
        Fail(kNoNeighbourTriangle);
    triangles[t].neighbourIndices[i] = neighbour;
}

// Links the outside triangle across a-c to the new triangle inside.
void Triangulation::linkToSide(Index outside, Index a, Index c, Index inside)
{
    Triangle& triangle = triangles[outside];
    const auto onSide = [&](Index corner) { return corner == a || corner == c; };
    // The side is found from the corner that is neither a nor c, not by looking for a free one,
    // since the outside triangle may have several free sides.
    Index side;
    if (!onSide(triangle.vertexIndices[0]))
        side = 1;
    else if (!onSide(triangle.vertexIndices[1]))
        side = 2;
    else if (!onSide(triangle.vertexIndices[2]))
        side = 0;
    else
        Fail(kNoOpposedToEdgeTriangle);
    triangle.neighbourIndices[side] = inside;
}

// The vertex of the polygon range whose circle with the base is empty of the
// others: each later vertex strictly inside the current circle replaces it.
Index Triangulation::chooseApex(Index a, Index b, const std::vector<Index>& polygon, std::size_t begin,
    std::size_t end) const
{
    // Needs at least one vertex in the range and the polygon on the left of a-b. The result is a
    // position in the polygon, not a vertex index.
    const V2d& pa = vertices[a].position;
    const V2d& pb = vertices[b].position;
    std::size_t chosen = begin;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (InCircle(pa, pb, vertices[polygon[chosen]].position, vertices[polygon[i]].position) > 0.0f)
            chosen = i;
    }
    return chosen;
}

Index Triangulation::storePseudopolygonTriangle(Index a, Index b, Index c, Index t1, bool t1Outside, Index t2,
    bool t2Outside)
{
    // Side 0 is the base a-b, left free for the triangle on its other side to be linked later.
    // Side 1, b-c, borders t2 and side 2, c-a, borders t1.
    const Index t = addTriangle(Triangle{{a, b, c}, {noNeighbour, t2, t1}});
    // A triangle made by the refill has its base as side 0, so it is linked there directly. One
    // outside the gap can have the side at any position and goes through linkToSide. noNeighbour
    // means that the side lies on the outer boundary.
    if (t1 != noNeighbour) {
        if (t1Outside)
            linkToSide(t1, a, c, t);
        else
            triangles[t1].neighbourIndices[0] = t;
    }
    if (t2 != noNeighbour) {
        if (t2Outside)
            linkToSide(t2, c, b, t);
        else
            triangles[t2].neighbourIndices[0] = t;
    }
    addAdjacentTriangle(a, t);
    addAdjacentTriangle(b, t);
    addAdjacentTriangle(c, t);
    return t;
}

// Splits at the apex c into the sub-polygons on c-b and a-c, the one on c-b
// first, and stores the triangle a-b-c after both. Kept iterative: a long
// constraint edge can detach thousands of triangles, too deep for recursion on
// a render thread's stack.
Index Triangulation::triangulatePseudopolygon(Index a, Index b, const std::vector<Index>& polygon)
{
    // One pending sub-polygon: its base, its range of polygon positions and how far it has come.
    // Stage 0 picks the apex and descends to c-b, stage 1 keeps that result in t2 and descends to
    // a-c, and stage 2 stores the triangle.
    struct Frame {
        Index a, b;
        std::size_t begin, end, apex;
        Index t2;
        int stage;
    };
    std::vector<Frame> frames{{a, b, 0, polygon.size(), 0, noNeighbour, 0}};
    Index result = noNeighbour;
    while (!frames.empty()) {
        // Works on a copy and writes it back before pushing, since a push may move the stack.
        Frame f = frames.back();
        if (f.stage == 0) {
            // With no vertices left the base is a side of the gap itself, so the result is the
            // existing triangle beyond it, or noNeighbour on the outer boundary.
            if (f.begin == f.end) {
                result = sharedTriangle(f.a, f.b);
                frames.pop_back();
                continue;
            }
            f.apex = chooseApex(f.a, f.b, polygon, f.begin, f.end);
            f.stage = 1;
            frames.back() = f;
            // The ranges leave out the apex itself. For positions 0 to 4 with the apex at 2, this
            // half gets 3 and 4 and the other gets 0 and 1.
            frames.push_back({polygon[f.apex], f.b, f.apex + 1, f.end, 0, noNeighbour, 0});
        } else if (f.stage == 1) {
            f.t2 = result;
            f.stage = 2;
            frames.back() = f;
            frames.push_back({f.a, polygon[f.apex], f.begin, f.apex, 0, noNeighbour, 0});
        } else {
            const Index t1 = result;
            // An empty sub-range means that its result came from outside the gap, which is what
            // the two comparisons tell storePseudopolygonTriangle.
            result = storePseudopolygonTriangle(f.a, f.b, polygon[f.apex], t1, f.apex == f.begin, f.t2,
                f.apex + 1 == f.end);
            frames.pop_back();
        }
    }
    return result;
}

// ---- Erasure -------------------------------------------------------------------

void Triangulation::eraseOuterTrianglesAndHoles()
{
    if (vertexIndexOffset == 0)
        return;
    constexpr std::uint16_t kUnvisited = std::numeric_limits<std::uint16_t>::max();
    // The unvisited mark is larger than the layers counted, so it also passes for a depth not
    // reached yet in the comparison below.
    std::vector<std::uint16_t> depth(triangles.size(), kUnvisited);
    // A triangle at a super-triangle corner lies outside the caller's shapes, which makes it layer
    // 0.
    std::vector<Index> stack{vertices[0].incidentTriangles.front()};
    std::unordered_set<Index> behindConstraint;
    std::uint16_t layer = 0;

    // Flood fill one nesting layer at a time: a triangle's depth is the least
    // number of constraint edges crossed on the way from outside.
    while (!stack.empty()) {
        while (!stack.empty()) {
            const Index t = stack.back();
            stack.pop_back();
            depth[t] = layer;
            // The triangle was reached without crossing a constraint, so it belongs to this layer
            // after all. A constraint that closes off no area therefore separates nothing: the
            // fill goes round its end.
            behindConstraint.erase(t);
            const Triangle& triangle = triangles[t];
            for (const Index i : {Index{1}, Index{2}, Index{0}}) {
                const Index n = triangle.neighbourIndices[i];
                if (n == noNeighbour || depth[n] <= layer)
                    continue;
                const Edge side(triangle.vertexIndices[i], triangle.vertexIndices[Next(i)]);
                if (constraintEdges.count(side))
                    behindConstraint.insert(n);
                else
                    stack.push_back(n);
            }
        }
        // What is left lies behind a constraint on every way tried so far, and becomes the start
        // of the next layer.
        stack.assign(behindConstraint.begin(), behindConstraint.end());
        behindConstraint.clear();
        ++layer;
    }

    // Free slots are in the list already and must not be dropped a second time.
    std::vector<bool> detached(triangles.size(), false);
    for (const Index t : dummyTriangles)
        detached[t] = true;
    // For an outline with a hole that holds an island, the outside is 0, the body 1, the hole 2
    // and the island 3. Even depths go, so body and island stay.
    for (Index t = 0; t < triangles.size(); ++t)
        if (!detached[t] && depth[t] % 2 == 0)
            makeDummy(t);
    // The free slots must be gone first, because the renumbering that follows expects no remaining
    // triangle to have a super-triangle corner.
    eraseDummies();
    eraseSuperTriangleVertices();
}

void Triangulation::keepConvexHull()
{
    if (vertexIndexOffset == 0)
        return;
    // Comes before the removal, so that the triangles at the super-triangle's corners hold no part
    // of the hull.
    completeConvexHull();
    std::vector<bool> detached(triangles.size(), false);
    for (const Index t : dummyTriangles)
        detached[t] = true;
    for (Index t = 0; t < triangles.size(); ++t) {
        const auto& corners = triangles[t].vertexIndices;
        if (!detached[t] && std::any_of(corners.begin(), corners.end(), IsSuper))
            makeDummy(t);
    }
    eraseDummies();
    eraseSuperTriangleVertices();
}

// The super-triangle is only a little larger than the points, so the flips
// at its corners can leave a corner joined to a point inside the hull, and
// the triangles there would go with the super-triangle. Forcing every hull
// side in as an edge (without recording it as a constraint) separates the
// inside from the outside; Delaunay flips then restore the empty-circle rule
// inside. Where the hull was complete already, this changes nothing.
void Triangulation::completeConvexHull()
{
    const std::vector<Index> corners = hullCorners();
    // Points all on one line have no hull with an area, so there is nothing to complete.
    if (corners.size() < 3)
        return;
    // insertEdge records whatever it forces in, so the caller's constraints are kept aside and put
    // back before the flips, which would otherwise treat the hull sides as fixed.
    const std::unordered_set<Edge, EdgeHash> recorded = constraintEdges;
    for (std::size_t i = 0; i < corners.size(); ++i)
        insertEdge(Edge(corners[i], corners[(i + 1) % corners.size()]));
    constraintEdges = recorded;
    // flipToDelaunayInside goes through every slot, so none of them may be free.
    eraseDummies();
    flipToDelaunayInside();
}

// Corners of the convex hull of the points that are triangle corners,
// counterclockwise, without points in the middle of a side.
std::vector<Index> Triangulation::hullCorners() const
{
    std::vector<Index> points;
    for (Index v = kSuperVertexCount; v < vertices.size(); ++v)
        if (!vertices[v].incidentTriangles.empty())
            points.push_back(v);
    // Sorts by x and then by y, the order that the two chain passes need.
    std::sort(points.begin(), points.end(), [this](Index a, Index b) {
        const V2d& pa = vertices[a].position;
        const V2d& pb = vertices[b].position;
        return pa.x != pb.x ? pa.x < pb.x : pa.y < pb.y;
    });
    if (points.size() < 3)
        return {};
    // Strict, so a point in the middle of a straight side is dropped as well as one on a right
    // turn.
    const auto turnsLeft = [this](Index a, Index b, Index c) { return orient(a, b, vertices[c].position) > 0.0f; };
    std::vector<Index> hull;
    // The first pass builds the lower chain from left to right, the second the upper one on the
    // way back. For the square (0, 0), (2, 0), (2, 2), (0, 2) they leave (0, 0), (2, 0) and then
    // (2, 2), (0, 2). Points all in line leave just their two ends.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t chainStart = hull.size();
        for (const Index p : points) {
            // chainStart keeps the second pass from removing points of the first chain.
            while (hull.size() >= chainStart + 2 && !turnsLeft(hull[hull.size() - 2], hull.back(), p))
                hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back(); // the chain's last point starts the other chain
        std::reverse(points.begin(), points.end());
    }
    return hull;
}

// Flips every side between two triangles of the points that is neither a
// constraint nor locally Delaunay, until none is left.
void Triangulation::flipToDelaunayInside()
{
    const auto hasSuperCorner = [this](Index t) {
        const auto& corners = triangles[t].vertexIndices;
        return std::any_of(corners.begin(), corners.end(), IsSuper);
    };
    // Starts with every triangle, since the forced hull sides may have disturbed the rule anywhere
    // inside.
    std::vector<Index> pending(triangles.size());
    for (Index t = 0; t < triangles.size(); ++t)
        pending[t] = t;
    while (!pending.empty()) {
        const Index t = pending.back();
        pending.pop_back();
        if (hasSuperCorner(t))
            continue;
        for (Index i = 0; i < 3; ++i) {
            const Triangle& triangle = triangles[t];
            const Index n = triangle.neighbourIndices[i];
            if (n == noNeighbour || hasSuperCorner(n)
                || constraintEdges.count(Edge(triangle.vertexIndices[i], triangle.vertexIndices[Next(i)])))
                continue;
            const Index opposite = triangles[n].vertexIndices[OpposedVertexPosition(triangles[n], t)];
            const V2d& a = vertices[triangle.vertexIndices[0]].position;
            const V2d& b = vertices[triangle.vertexIndices[1]].position;
            const V2d& c = vertices[triangle.vertexIndices[2]].position;
            if (InCircle(a, b, c, vertices[opposite].position) > 0.0f) {
                flipSharedSide(t, n);
                // The flipped pair owns all four outer sides of its quadrilateral, so checking
                // these two again covers every side affected. The loop over the old sides ends
                // here because t has new corners now.
                pending.push_back(t);
                pending.push_back(n);
                break;
            }
        }
    }
}

void Triangulation::eraseSuperTriangleVertices()
{
    if (vertexIndexOffset == 0)
        return;
    for (Triangle& triangle : triangles) {
        for (Index& v : triangle.vertexIndices) {
            // Index is unsigned, so subtracting from a super-triangle corner would wrap to a huge
            // index.
            assert(!IsSuper(v) && "a triangle with a super-triangle corner is still live");
            v -= kSuperVertexCount;
        }
    }
    // The ends of an edge decide its place in the set, so the renumbered edges go into a new set
    // instead of being changed in place.
    std::unordered_set<Edge, EdgeHash> renumbered;
    renumbered.max_load_factor(1.0f);
    for (const Edge& edge : constraintEdges)
        renumbered.insert(Edge(edge.low() - kSuperVertexCount, edge.high() - kSuperVertexCount));
    constraintEdges = std::move(renumbered);
    // Triangle indices do not change here, so the triangle lists of the remaining vertices stay
    // valid.
    vertices.erase(vertices.begin(), vertices.begin() + kSuperVertexCount);
    // Marks the triangulation as finished: insertVertices now refuses points, and both erasing
    // methods return at once.
    vertexIndexOffset = 0;
}

} // namespace CDT
