/*
 * Describes a shape as a list of edges, each a curve index, a segment and a flag held in three
 * parallel arrays. Edits change those arrays, then drop the collected point list and call
 * SortEdges, which chains edges end to end when the mesh allows cleanup. GetNumPoints rebuilds the
 * point list on demand, and the colour, width and warp queries rely on it. Bounds, effect handles
 * and warp corners are worked out from the mesh's curves, so edges whose curve is missing are
 * skipped there.
 */
#include "m_shape.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "workersettings.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Starting value for the bounding boxes: a minimum at +kFar and a maximum at -kFar are replaced by
// the first ordinary point.
constexpr float kFar = 1000000.0f;
// Tolerance per axis for equal positions, reused as the smallest usable box side and warp value.
constexpr float kSame = 1e-6f;

bool SamePosition(PF_Vector2 a, PF_Vector2 b)
{
    return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame;
}

// The edges whose start may still be chained to, by grid cell of their
// start, in index order. A cell is four tolerances wide, so that a start
// within the tolerance of a position lies in the position's cell or a
// neighbour: the first chainable edge is found among those, not by a search
// through every later edge.
class StartCells {
public:
    void Add(PF_Vector2 start, int index)
    {
        // A NaN cell key would never compare equal to itself, so Remove could not find the entry
        // again.
        if (std::isfinite(start.x) && std::isfinite(start.y))
            fCells[Cell(start)].insert(index);
    }
    void Remove(PF_Vector2 start, int index)
    {
        if (std::isfinite(start.x) && std::isfinite(start.y))
            fCells[Cell(start)].erase(index);
    }
    // The lowest index held whose start is the same position as `p`
    // according to `same`, or -1.
    template <typename Same>
    int First(PF_Vector2 p, const Same& same) const
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return -1;  // a position that is not finite is the same as none
        // Looks at the 3 by 3 block of cells around p, since a start within the tolerance may lie
        // just across a cell border.
        const Key centre = Cell(p);
        int best = -1;
        for (double dx = -1; dx <= 1; ++dx) {
            for (double dy = -1; dy <= 1; ++dy) {
                const auto found = fCells.find({centre.first + dx, centre.second + dy});
                if (found == fCells.end())
                    continue;
                // The indices in a cell ascend, so its first match is its lowest, and the scan can
                // stop once it reaches the best found in another cell.
                for (int index : found->second) {
                    if (best >= 0 && index >= best)
                        break;
                    if (same(index)) {
                        best = index;
                        break;
                    }
                }
            }
        }
        return best;
    }

private:
    using Key = std::pair<double, double>;
    struct Hash {
        size_t operator()(const Key& k) const
        {
            return std::hash<double>()(k.first) * 31 + std::hash<double>()(k.second);
        }
    };
    static Key Cell(PF_Vector2 p)
    {
        // Cell numbers stay doubles because they can exceed the int range: a coordinate of 1000000
        // gives about 2.5e11. A coordinate of 0.00001 gives 2.5 and so cell 2.
        constexpr double kWidth = 4.0 * kSame;
        return {std::floor(p.x / kWidth), std::floor(p.y / kWidth)};
    }
    std::unordered_map<Key, std::set<int>, Hash> fCells;
};

struct EdgeEndPositions {
    bool valid;
    PF_Vector2 start, end;
};

// Whether every edge already starts where the one before it ends, as a path
// read in order has them: then no later edge can come closer, and the sort
// has nothing to move.
template <typename Chainable>
bool EachEdgeChainsToTheNext(const std::vector<EdgeEndPositions>& ends, const Chainable& chainable)
{
    for (int i = 0; i + 1 < static_cast<int>(ends.size()); ++i) {
        // An edge without a valid curve segment has no end to chain from, so whatever follows it
        // is accepted, just as the sorting walk skips it.
        if (ends[i].valid && !(chainable(i + 1) && SamePosition(ends[i + 1].start, ends[i].end)))
            return false;
    }
    return true;
}

int Wrapped(int i, int n)
{
    // The remainder of a negative number is negative or zero in C++: -1 with n = 5 gives -1, then
    // 4. n must not be zero.
    int k = i % n;
    return k < 0 ? k + n : k;
}

}  // namespace

M_Shape::M_Shape(int frame)
    : fMyStyle(frame), fEdgeCurveIDs(8), fEdgeSegments(8), fEdgeFlags(8)
{
    fMyStyle.fShapesOwn = true;
    // A new shape takes all three basic properties from its inherited styles.
    fMyStyle.fDefineFillCol = false;
    fMyStyle.fDefineLineWidth = false;
    fMyStyle.fDefineLineCol = false;
    fEffectScale.SetValue(frame, 1.0f);
    fEffectRotation.SetValue(frame, 0.0f);
    fEffectOffset.SetValue(frame, PF_Vector2());
    f3DThickness.SetValue(frame, 0.125f);
    // As in a point, the keys at 0 are dropped when the shape begins on another frame.
    if (frame != 0) {
        fEffectScale.DeleteKey(0);
        fEffectRotation.DeleteKey(0);
        fEffectOffset.DeleteKey(0);
        f3DThickness.DeleteKey(0);
    }
}

M_Shape::~M_Shape()
{
    fScriptMark.Release(this, sizeof(*this));
    // Clears the global pointer when this object is the application template, so that it does not
    // outlive the shape.
    if (WorkerSettings::IsApplicationTemplate(this))
        ZavoGlobals::NewShapeProperties = nullptr;
}

M_Shape* M_Shape::CopyFor(M_Mesh* mesh) const
{
    M_Shape* copy = new M_Shape(0);
    copy->fName = fName;
    copy->fShapeID = fShapeID;
    copy->fSelected = fSelected;
    copy->fHidden = fHidden;
    copy->fSingleCurve = fSingleCurve;
    copy->fEdgesNeedSort = fEdgesNeedSort;
    copy->fHasFill = fHasFill;
    copy->fHasOutline = fHasOutline;
    copy->fFillAllowed = fFillAllowed;
    copy->fEffectScale = fEffectScale;
    copy->fEffectRotation = fEffectRotation;
    copy->fEffectOffset = fEffectOffset;
    copy->f3DThickness = f3DThickness;
    copy->fNumEdges = fNumEdges;
    // The capacity travels with the three arrays, since AddEdge trusts it as their size.
    copy->fEdgeCapacity = fEdgeCapacity;
    copy->fEdgeCurveIDs = fEdgeCurveIDs;
    copy->fEdgeSegments = fEdgeSegments;
    copy->fEdgeFlags = fEdgeFlags;
    copy->fMyStyle.Copy(fMyStyle);
    copy->fInheritedStyleName = fInheritedStyleName;
    copy->fInheritedStyleName2 = fInheritedStyleName2;
    // A style pointer is carried over only together with a style name; without a name it becomes
    // null.
    copy->fInheritedStyle = fInheritedStyleName.Length() > 0 ? fInheritedStyle : nullptr;
    copy->fInheritedStyle2 = fInheritedStyleName2.Length() > 0 ? fInheritedStyle2 : nullptr;
    copy->fMesh = mesh;
    // Sorting comes last because it needs fMesh and the edges, and it reads the curves of the new
    // mesh, which should be in place before this call.
    copy->SortEdges();
    return copy;
}

// ---- Edges ---------------------------------------------------------------------

void M_Shape::InvalidatePoints()
{
    // -1 marks the list as stale. GetNumPoints collects anew for zero or less, and GetPoint
    // refuses every index until then.
    fNumPoints = -1;
    fPointIDs.clear();
}

// An index out of range leaves both outputs as the caller had them.
void M_Shape::GetEdge(int i, int& curve, int& segment) const
{
    if (i < 0 || i >= fNumEdges) {
        ZavoConsole::PrintError("M_Shape::GetEdge - out of range");
        return;
    }
    curve = fEdgeCurveIDs[i];
    segment = fEdgeSegments[i];
}

void M_Shape::ExpandEdgeList(int extra)
{
    if (extra < 1)
        return;
    fEdgeCapacity += extra;
    fEdgeCurveIDs.resize(fEdgeCapacity);
    fEdgeSegments.resize(fEdgeCapacity);
    fEdgeFlags.resize(fEdgeCapacity);
}

void M_Shape::AddEdge(int curve, int segment)
{
    // Growing by the present count doubles the room: 8 full edges lead to space for 16, and an
    // empty list without room grows by 1.
    if (fNumEdges >= fEdgeCapacity)
        ExpandEdgeList(std::max(fNumEdges, 1));
    fEdgeCurveIDs[fNumEdges] = curve;
    fEdgeSegments[fNumEdges] = segment;
    fEdgeFlags[fNumEdges] = 0;
    ++fNumEdges;
    InvalidatePoints();
    // The sort may move the new edge, so its index need not be the last one afterwards.
    SortEdges();
}

namespace {
std::atomic<long> gEdgeSearches{0};
}

long M_Shape::EdgeSearches()
{
    return gEdgeSearches.load();
}

bool M_Shape::ContainsEdge(int curve, int segment) const
{
    // Counts calls for EdgeSearches; relaxed order is enough because no other data depends on the
    // counter.
    gEdgeSearches.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < fNumEdges; ++i) {
        if (fEdgeCurveIDs[i] == curve && fEdgeSegments[i] == segment)
            return true;
    }
    return false;
}

// Closes the gap and keeps the order of the rest. It checks no range, drops no point list and does
// not sort: callers do that, once after a whole batch of removals.
void M_Shape::RemoveEdgeAt(int i)
{
    for (int k = i; k + 1 < fNumEdges; ++k) {
        fEdgeCurveIDs[k] = fEdgeCurveIDs[k + 1];
        fEdgeSegments[k] = fEdgeSegments[k + 1];
        fEdgeFlags[k] = fEdgeFlags[k + 1];
    }
    --fNumEdges;
}

void M_Shape::DeleteEdge(int i)
{
    if (i < 0 || i >= fNumEdges) {
        ZavoConsole::PrintError("M_Shape:DeleteEdge - out of range");
        return;
    }
    RemoveEdgeAt(i);
    InvalidatePoints();
    SortEdges();
}

// Each DeleteEdge sorts the edges anew, which would move later edges of the
// curve past a loop over the list.
bool M_Shape::DeleteEdgesOfCurve(int curve)
{
    bool removed = false;
    // Going backwards, a removal shifts only edges that were already examined.
    for (int e = fNumEdges - 1; e >= 0; --e) {
        if (fEdgeCurveIDs[e] == curve) {
            RemoveEdgeAt(e);
            removed = true;
        }
    }
    if (removed) {
        InvalidatePoints();
        SortEdges();
    }
    return removed;
}

void M_Shape::SwapEdges(int a, int b)
{
    std::swap(fEdgeCurveIDs[a], fEdgeCurveIDs[b]);
    std::swap(fEdgeSegments[a], fEdgeSegments[b]);
    std::swap(fEdgeFlags[a], fEdgeFlags[b]);
}

// Greedy chaining: for each place i, the lowest later edge that starts where edge i ends is
// swapped into place i + 1. With edges running 0-1, 2-3 and 1-2, place 0 finds the edge at place 2
// and swaps it with place 1, giving 0-1, 1-2, 2-3. Edges with bit 0 of their flag set are not
// pulled forward, though a swap can still move them back.
void M_Shape::SortEdges()
{
    // These values remain if sorting is not possible now; InsertPoint and DeletePoint see
    // fEdgesNeedSort later and sort then.
    fEdgesNeedSort = true;
    fSingleCurve = false;
    if (!fMesh || !fMesh->fCleanupEnabled)
        return;
    fSingleCurve = true;
    // The ends of every edge are computed once up front and travel with their
    // edge, so the walk compares stored positions instead of re-deriving them.
    std::vector<EdgeEndPositions> ends(fNumEdges);
    for (int i = 0; i < fNumEdges; ++i) {
        const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[i]);
        // An unusable edge stays in the list but is neither chained from nor chained to.
        ends[i].valid = curve && fEdgeSegments[i] >= 0 && fEdgeSegments[i] < curve->fNumPoints;
        if (ends[i].valid) {
            PF_Vector2 c[4];
            curve->GetControlPoints(fEdgeSegments[i], c, false, true);
            ends[i].start = c[0];
            ends[i].end = c[3];
        }
        if (fEdgeCurveIDs[i] != fEdgeCurveIDs[0])
            fSingleCurve = false;
    }
    // Each edge is followed by the first later edge that starts where it ends.
    const auto chainable = [&](int i) { return ends[i].valid && !(fEdgeFlags[i] & 1); };
    // Saves building the cell index for edges already in order. FinishEdgeSort must still run, as
    // it settles fSingleCurve and clears the pending mark.
    if (EachEdgeChainsToTheNext(ends, chainable))
        return FinishEdgeSort();
    StartCells later;
    for (int i = 0; i < fNumEdges; ++i)
        if (chainable(i))
            later.Add(ends[i].start, i);
    for (int i = 0; i < fNumEdges; ++i) {
        // From here `later` holds just the chainable edges after place i, so an edge cannot be
        // chained to itself or to a settled one.
        if (chainable(i))
            later.Remove(ends[i].start, i);
        if (!ends[i].valid)
            continue;
        const PF_Vector2 end = ends[i].end;
        const int j = later.First(end, [&](int k) { return SamePosition(ends[k].start, end); });
        // -1 means nothing starts here, and i + 1 means the right edge already follows. Beyond
        // this test j is larger than i + 1, so place i + 1 exists.
        if (j <= i + 1)
            continue;
        // Both leave their places before either takes the other's: the two
        // may share a cell.
        const bool nextChainable = chainable(i + 1);
        if (nextChainable)
            later.Remove(ends[i + 1].start, i + 1);
        later.Remove(ends[j].start, j);
        if (nextChainable)
            later.Add(ends[i + 1].start, j);
        later.Add(ends[j].start, i + 1);
        SwapEdges(i + 1, j);
        // The stored ends must move with the edge, since chainable and the comparisons look both
        // up by place.
        std::swap(ends[i + 1], ends[j]);
    }
    FinishEdgeSort();
}

void M_Shape::FinishEdgeSort()
{
    // Being on one curve is not enough: segments must also rise by one. Segments 2, 3, 4 pass,
    // while 2, 3, 0 fail because 0 is not 4. No edges or a single edge pass.
    for (int i = 1; fSingleCurve && i < fNumEdges; ++i) {
        if (fEdgeSegments[i] != fEdgeSegments[i - 1] + 1)
            fSingleCurve = false;
    }
    fEdgesNeedSort = false;
}

// ---- Points of the shape -------------------------------------------------------------

int M_Shape::GetNumPoints()
{
    // A positive count means the list is current. An empty result is not cached and is collected
    // again on the next call.
    if (fNumPoints > 0)
        return fNumPoints;
    fPointIDs.clear();
    fNumPoints = 0;
    if (!fMesh)
        return 0;
    // The curves hold mesh point indices already, and a seen-mark per mesh point
    // keeps the collection linear in the edge count.
    std::vector<char> seen(fMesh->fNumPoints, 0);
    for (int i = 0; i < fNumEdges; ++i) {
        const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[i]);
        if (!curve)
            continue;
        if (curve->fNumPoints <= 0) {
            ZavoConsole::PrintError("M_Curve:Point - out of range");
            continue;
        }
        const int n = curve->fNumPoints;
        // Wrapping first keeps the next index from overflowing at the top of the int range.
        const int start = Wrapped(fEdgeSegments[i], n);
        // Takes both ends of the segment, wrapping the second: segment 4 of a 5-point curve joins
        // positions 4 and 0. Points end up in the order in which the edges first reach them.
        const int ids[2] = {curve->fPointIDs[start], curve->fPointIDs[Wrapped(start + 1, n)]};
        for (int id : ids) {
            if (id < 0 || id >= fMesh->fNumPoints || seen[id])
                continue;
            seen[id] = 1;
            fPointIDs.push_back(id);
        }
    }
    fNumPoints = static_cast<int>(fPointIDs.size());
    return fNumPoints;
}

// Reads the list as last collected, so GetNumPoints has to be called first after an edit.
int M_Shape::GetPoint(int i) const
{
    if (i < 0 || i >= fNumPoints) {
        ZavoConsole::PrintError("M_Shape::GetPoint - out of range");
        return -1;
    }
    return fPointIDs[i];
}

bool M_Shape::ContainsPoint(int pointID) const
{
    if (!fMesh)
        return false;
    const M_Point* point = fMesh->Point(pointID);
    if (!point)
        return false;
    for (int e = 0; e < fNumEdges; ++e) {
        for (int k = 0; k < point->fNumCurves; ++k) {
            if (point->fCurveIDs[k] != fEdgeCurveIDs[e])
                continue;
            const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[e]);
            const int where = point->fCurvePointIndices[k];
            // A point at position p touches the segment that starts there and the one before it.
            // Position 0 of a 5-point curve therefore matches segments 0 and 4.
            const int before = where == 0 ? (curve ? curve->fNumPoints - 1 : -1) : where - 1;
            if (fEdgeSegments[e] == where || fEdgeSegments[e] == before)
                return true;
        }
    }
    return false;
}

bool M_Shape::HasPointColors()
{
    if (!fMesh)
        return false;
    const int n = GetNumPoints();
    for (int i = 0; i < n; ++i) {
        if (fMesh->fPoints[fPointIDs[i]]->fColored)
            return true;
    }
    return false;
}

// Edges without a usable curve are passed over, so a shape with a mesh but no edges counts as
// fully selected. It works from the edges and leaves the collected list alone.
bool M_Shape::AllPointsSelected() const
{
    if (!fMesh)
        return false;
    for (int e = 0; e < fNumEdges; ++e) {
        const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[e]);
        if (!curve || curve->fNumPoints <= 0)
            continue;
        const int start = Wrapped(fEdgeSegments[e], curve->fNumPoints);
        const M_Point* a = curve->Point(start);
        const M_Point* b = curve->Point(start + 1);
        if (!a || !b || !a->fSelected || !b->fSelected)
            return false;
    }
    return true;
}

bool M_Shape::HasVariableWidths()
{
    if (!fMesh)
        return false;
    const int n = GetNumPoints();
    if (n <= 0)
        return false;
    // Compares current widths with that of the first point, not with each neighbour: 1.0 and
    // 1.0005 count as equal, 1.0 and 1.01 do not.
    const float first = fMesh->fPoints[fPointIDs[0]]->fWidth.value;
    for (int i = 1; i < n; ++i) {
        if (std::fabs(fMesh->fPoints[fPointIDs[i]]->fWidth.value - first) >= 0.001f)
            return true;
    }
    return false;
}

void M_Shape::SetName(const char* text)
{
    std::string cleaned;
    for (const char* c = text ? text : ""; *c; ++c) {
        // Double quotes are dropped from the name, and null text gives an empty name.
        if (*c != '"')
            cleaned += *c;
    }
    fName = cleaned.c_str();
}

// ---- Geometry ------------------------------------------------------------------------

void M_Shape::SampleBounds(const PF_Vector2* c, PF_Vector2* min, PF_Vector2* max) const
{
    // Evaluates the cubic Bezier in steps of 0.01. The limit lies a little above 1 because the
    // summed float steps may not land exactly on 1, and the end point must not be lost. The box is
    // widened, never reset, so callers set its start values and can pass one edge after another.
    for (float t = 0.0f; t < 1.001f; t += 0.01f) {
        const float u = 1.0f - t;
        const PF_Vector2 p = c[0] * (u * u * u) + c[1] * (3.0f * u * u * t) + c[2] * (3.0f * u * t * t) +
                             c[3] * (t * t * t);
        min->x = std::min(min->x, p.x);
        min->y = std::min(min->y, p.y);
        max->x = std::max(max->x, p.x);
        max->y = std::max(max->y, p.y);
    }
}

void M_Shape::ShapeBounds(PF_Vector2* min, PF_Vector2* max) const
{
    *min = PF_Vector2(kFar, kFar);
    *max = PF_Vector2(-kFar, -kFar);
    // Without a usable edge the box stays inverted, with min above max; callers can recognise an
    // empty shape by that.
    for (int e = 0; fMesh && e < fNumEdges; ++e) {
        const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[e]);
        if (!curve || fEdgeSegments[e] < 0 || fEdgeSegments[e] >= curve->fNumPoints)
            continue;
        PF_Vector2 c[4];
        curve->GetControlPoints(fEdgeSegments[e], c, false, true);
        SampleBounds(c, min, max);
    }
}

void M_Shape::ShapeBounds(PF_Vector2* min, PF_Vector2* max, int frame) const
{
    *min = PF_Vector2(kFar, kFar);
    *max = PF_Vector2(-kFar, -kFar);
    for (int e = 0; fMesh && e < fNumEdges; ++e) {
        const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[e]);
        if (!curve || fEdgeSegments[e] < 0 || fEdgeSegments[e] >= curve->fNumPoints)
            continue;
        PF_Vector2 c[4];
        // Unlike the overload above, this takes the untransformed control points at the given
        // frame, so the result does not follow the current deformation.
        curve->GetControlPointsUntransformed(fEdgeSegments[e], c, frame, false);
        SampleBounds(c, min, max);
    }
}

PF_Vector2 M_Shape::ShapeCenter() const
{
    PF_Vector2 min, max;
    ShapeBounds(&min, &max, 0);
    // For an empty shape the two start values cancel out and the centre is (0, 0).
    return (min + max) * 0.5f;
}

void M_Shape::ControlPointBox(PF_Vector2* min, PF_Vector2* max) const
{
    *min = PF_Vector2(kFar, kFar);
    *max = PF_Vector2(-kFar, -kFar);
    for (int e = 0; fMesh && e < fNumEdges; ++e) {
        const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[e]);
        if (!curve || fEdgeSegments[e] < 0 || fEdgeSegments[e] >= curve->fNumPoints)
            continue;
        PF_Vector2 c[4];
        curve->GetControlPointsUntransformed(fEdgeSegments[e], c, 0, false);
        // Encloses the control points themselves. A Bezier curve lies within the hull of its
        // control points, so this box can be larger than the sampled one but not smaller in
        // principle.
        for (const PF_Vector2& p : c) {
            min->x = std::min(min->x, p.x);
            min->y = std::min(min->y, p.y);
            max->x = std::max(max->x, p.x);
            max->y = std::max(max->y, p.y);
        }
    }
}

PF_Vector2 M_Shape::EffectHandle1() const
{
    PF_Vector2 min, max;
    ControlPointBox(&min, &max);
    return (min + max) * 0.5f + fEffectOffset.value;
}

PF_Vector2 M_Shape::EffectHandle2() const
{
    PF_Vector2 min, max;
    ControlPointBox(&min, &max);
    const PF_Vector2 centre = (min + max) * 0.5f + fEffectOffset.value;
    const float w = max.x - min.x;
    const float h = max.y - min.y;
    // The longer side sets the size, with 0.001 when neither side is usable, as in the inverted
    // box of an empty shape. A box 4 wide and 2 high at scale 1 and angle 0 gives r = 2 and a
    // handle at centre + (0, 2).
    float size = h > kSame && h > w ? h : (w > kSame ? w : 0.001f);
    size *= fEffectScale.value;
    const float r = size * 0.5f;
    const float angle = fEffectRotation.value;
    // The angle is in radians; a positive one turns the handle from +y towards -x.
    return centre + PF_Vector2(-r * std::sin(angle), r * std::cos(angle));
}

// ---- Warping ---------------------------------------------------------------------------

bool M_Shape::EdgeEnds(int e, int* start, int* end) const
{
    const M_Curve* curve = fMesh ? fMesh->Curve(fEdgeCurveIDs[e]) : nullptr;
    if (!curve || curve->fNumPoints <= 0)
        return false;
    *start = curve->fPointIDs[Wrapped(fEdgeSegments[e], curve->fNumPoints)];
    *end = curve->fPointIDs[Wrapped(fEdgeSegments[e] + 1, curve->fNumPoints)];
    return true;
}

// Finds the four corners in walking order. It writes nothing unless the shape has four edges and a
// mesh, so callers preset the array; a corner that cannot be found becomes null.
void M_Shape::GetCornersForQuadWarp(M_Point** corners) const
{
    if (fNumEdges != 4 || !fMesh)
        return;
    bool oneCurve = true;
    for (int e = 1; e < 4; ++e)
        oneCurve = oneCurve && fEdgeCurveIDs[e] == fEdgeCurveIDs[0];
    if (oneCurve) {
        // On a single curve the collected list already has the corner order, which requires
        // GetNumPoints to have run before.
        for (int k = 0; k < 4; ++k)
            corners[k] = k < static_cast<int>(fPointIDs.size()) ? fMesh->Point(fPointIDs[k]) : nullptr;
        return;
    }
    int ids[4] = {-1, -1, -1, -1};
    int current = -1;
    if (!EdgeEnds(0, &ids[0], &current))
        ids[0] = -1;
    // Corner k may not return to the two corners before it (corner 3 may close on corner 0).
    for (int k = 1; k < 4 && current >= 0; ++k) {
        int next = -1;
        for (int e = 0; e < 4 && next < 0; ++e) {
            int a = -1, b = -1;
            if (!EdgeEnds(e, &a, &b) || (a != current && b != current))
                continue;
            const int other = a == current ? b : a;
            const bool earlier = other == ids[k - 1] || (k >= 2 && other == ids[k - 2]);
            if (!earlier)
                next = other;
        }
        if (next < 0)
            break;
        ids[k] = current;
        current = next;
    }
    for (int k = 0; k < 4; ++k)
        corners[k] = ids[k] >= 0 ? fMesh->Point(ids[k]) : nullptr;
}

void M_Shape::UpdateMeshWarpMatrix()
{
    fWarpCornerShared = false;
    fWarpMatrixValid = false;
    if (!fMesh)
        return;
    // GetNumPoints stands in the condition to fill the point list that GetCornersForQuadWarp may
    // read.
    if (fHasFill && fNumEdges == 4 && GetNumPoints() == 4) {
        M_Point* corners[4] = {nullptr, nullptr, nullptr, nullptr};
        GetCornersForQuadWarp(corners);
        PF_Vector2 rest[4], now[4];
        for (int k = 0; k < 4; ++k) {
            // A missing corner leaves the matrix marked invalid.
            if (!corners[k])
                return;
            fWarpCornerShared = fWarpCornerShared || corners[k]->fNumCurves > 1;
            // Rest positions come from frame 0 and current ones from fPos, so the combined matrix
            // carries the rest quad onto its deformed state.
            rest[k] = corners[k]->fAnimPos.GetValue(0);
            now[k] = corners[k]->fPos;
        }
        PF_Matrix toRest;
        toRest.BasisToPoints(rest);
        toRest.Invert();
        fWarpMatrix.BasisToPoints(now);
        fWarpMatrix.Multiply(toRest);
        const float* m = fWarpMatrix.m;
        // All four rest corners must reach kSame here. One zero or negative value is enough to
        // leave the matrix invalid, and so is a NaN, since the comparison is then false.
        fWarpMatrixValid = std::all_of(rest, rest + 4, [m](const PF_Vector2& p) {
            return m[2] * p.x + m[6] * p.y + m[10] + m[14] >= kSame;
        });
        return;
    }
    // Three edges get no matrix, only the mark that a corner lies on more than one curve. This
    // uses the point list as already collected.
    if (fNumEdges == 3 && fNumPoints == 3) {
        for (int id : fPointIDs)
            fWarpCornerShared = fWarpCornerShared || fMesh->fPoints[id]->fNumCurves > 1;
    }
}

void M_Shape::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    fMyStyle.SetCurFrame(frame, reuse, muted);
    fEffectScale.SetCurFrame(frame, reuse, muted);
    fEffectRotation.SetCurFrame(frame, reuse, muted);
    fEffectOffset.SetCurFrame(frame, reuse, muted);
    f3DThickness.SetCurFrame(frame, reuse, muted);
}

// ---- Editing hooks ---------------------------------------------------------------------

void M_Shape::InsertPoint(int curve, int where)
{
    const M_Curve* target = fMesh ? fMesh->Curve(curve) : nullptr;
    const int n = target ? target->fNumPoints : 0;
    const bool closed = target && target->fClosed;
    // The closing segment comes from the present point count, so this fits a curve that has not
    // gained the point yet. With 4 points and where = 0 that is segment 3, which becomes 4 while
    // edge 0 is added. On an open curve a new first point splits nothing.
    const int splitSegment = where != 0 ? where - 1 : (closed ? n - 1 : -1);
    uint8_t flag = 0;
    bool split = false;
    bool touched = false;
    for (int e = 0; e < fNumEdges; ++e) {
        if (fEdgeCurveIDs[e] != curve)
            continue;
        touched = true;
        if (splitSegment >= 0 && fEdgeSegments[e] == splitSegment) {
            split = true;
            // When an inner segment is split, the second half inherits bit 0 of the flag.
            if (where != 0 && (fEdgeFlags[e] & 1))
                flag = 1;
        }
        // A point put in front of a closed curve's first point moves every
        // point up, the closing segment's end included: that segment's first
        // half is the new last one, its second half the new segment 0.
        if (fEdgeSegments[e] >= where && (where == 0 || fEdgeSegments[e] != splitSegment))
            ++fEdgeSegments[e];
    }
    if (split) {
        if (fNumEdges >= fEdgeCapacity)
            ExpandEdgeList(std::max(fNumEdges, 1));
        // Stored here and not through AddEdge, which would set the flag to 0 and sort before it
        // could be corrected; the sort reads bit 0.
        fEdgeCurveIDs[fNumEdges] = curve;
        fEdgeSegments[fNumEdges] = where;
        fEdgeFlags[fNumEdges] = flag;
        ++fNumEdges;
    }
    InvalidatePoints();
    if (touched || fEdgesNeedSort)  // as for a lost point, below
        SortEdges();
}

void M_Shape::DeletePoint(int curve, int where)
{
    const M_Curve* target = fMesh ? fMesh->Curve(curve) : nullptr;
    const bool open = target && !target->fClosed;
    // Compares with the count that still includes the point, so the curve must not have lost it
    // yet.
    const bool lastOfOpen = open && target->fNumPoints == where + 1;
    bool touched = false;
    for (int e = 0; e < fNumEdges;) {
        if (fEdgeCurveIDs[e] != curve) {
            ++e;
            continue;
        }
        touched = true;
        // The segment that starts at the point goes, and the one before it now reaches to the next
        // point. Deleting point 2 of a closed 5-point curve removes segment 2 and turns 3 and 4
        // into 2 and 3. At the end of an open curve no next point exists, so the segment before
        // goes too.
        if (fEdgeSegments[e] == where || (lastOfOpen && fEdgeSegments[e] == where - 1)) {
            RemoveEdgeAt(e);
            // e stays where it is because the next edge has moved into this place.
            continue;
        }
        if (fEdgeSegments[e] >= where)
            --fEdgeSegments[e];
        ++e;
    }
    // The mesh renumbers its points either way. Edges on other curves keep
    // their order: sorting them again for every point a mesh gains or loses
    // made building a long text take time growing with the square of its length.
    InvalidatePoints();
    if (touched || fEdgesNeedSort)
        SortEdges();
}

void M_Shape::CleanupStrays()
{
    bool removed = false;
    for (int e = 0; e < fNumEdges;) {
        const int c = fEdgeCurveIDs[e];
        // Checks the curve index before fCurves is read with it. Without a mesh no edge counts as
        // existing, and the list is emptied.
        const bool exists = fMesh && c >= 0 && c < fMesh->fNumCurves && fEdgeSegments[e] >= 0 &&
                            fEdgeSegments[e] < fMesh->fCurves[c]->fNumPoints;
        if (exists) {
            ++e;
            continue;
        }
        RemoveEdgeAt(e);
        removed = true;
    }
    if (removed) {
        InvalidatePoints();
        SortEdges();
    }
}

void M_Shape::SaveEdgesAsPointList()
{
    // Stores two mesh point indices per edge, its start at 2e and its end at 2e + 1, so edges can
    // be told by their points even when curve numbers change. The count stays -1 when there is
    // nothing to save.
    fSavedEdgePoints.clear();
    fNumSavedEdgePoints = -1;
    if (!fMesh || fNumEdges == 0)
        return;
    for (int e = 0; e < fNumEdges; ++e) {
        const M_Curve* curve = fMesh->Curve(fEdgeCurveIDs[e]);
        const int n = curve ? curve->fNumPoints : 0;
        // An edge without a usable curve still takes two entries, both -1, which keeps the 2e
        // positions right for the edges after it.
        fSavedEdgePoints.push_back(n > 0 ? curve->fPointIDs[Wrapped(fEdgeSegments[e], n)] : -1);
        fSavedEdgePoints.push_back(n > 0 ? curve->fPointIDs[Wrapped(fEdgeSegments[e] + 1, n)] : -1);
    }
    fNumSavedEdgePoints = static_cast<int>(fSavedEdgePoints.size());
}
