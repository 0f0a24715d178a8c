// Growing a mesh: adding points and curves, inserting a point into a segment,
// extending the curve being drawn, welding two points into one, shapes, and the
// selection helpers the drawing tools call around these edits.
#include "m_mesh.h"

#include "m_curve.h"
#include "m_mesh_edit_p.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

using mesh_edit::IsZero;
using mesh_edit::KeyAtFrameOnly;

namespace {

constexpr float kNewSmoothness = 0.3f;

// A vector shorter than kZero has no usable direction, so straight up (0, 1) stands in for it.
// That keeps the division finite and gives ChoosePlacement a unit vector to compare even when two
// points coincide.
PF_Vector2 Unit(PF_Vector2 v)
{
    const float length = v.Mag();
    return length < mesh_edit::kZero ? PF_Vector2(0.0f, 1.0f) : v / length;
}

// The % operator keeps the sign of the dividend, so -1 % 5 is -1, and adding n turns it into 4,
// the last position. n must not be zero; callers pass the count of a curve that has points.
int Wrapped(int i, int n)
{
    const int k = i % n;
    return k < 0 ? k + n : k;
}

// Positions wrap at both ends, so k = -1 reads the last point and k = fNumPoints the first,
// whether or not the curve is closed. An ID outside the mesh gives a default vector instead of a
// bad read. The curve must have at least one point.
PF_Vector2 PositionAt(const M_Mesh& mesh, const M_Curve& curve, int k)
{
    const int id = curve.fPointIDs[Wrapped(k, curve.fNumPoints)];
    return id >= 0 && id < mesh.fNumPoints ? mesh.fPoints[id]->fPos : PF_Vector2();
}

// Every point an edit adds is made here: selected, at `pos`, its position keyed
// at the frame only.
M_Point* MakePoint(M_Mesh& mesh, PF_Vector2 pos, int frame)
{
    // The array grows as soon as fewer than four slots are free. With capacity 8 and 5 points, 3
    // are free and the capacity becomes max(16, 9) = 16; from an empty array it becomes max(0, 4)
    // = 4, where doubling alone would stay at 0. New slots are null until a point is stored.
    if (mesh.fPointCapacity - mesh.fNumPoints < 4) {
        mesh.fPointCapacity = std::max(2 * mesh.fPointCapacity, mesh.fNumPoints + 4);
        mesh.fPoints.resize(mesh.fPointCapacity, nullptr);
    }
    M_Point* point = new M_Point(frame);
    point->fMesh = &mesh;
    mesh.NoteTouchedPoint(mesh.fNumPoints);  // on no curve until the edit gives it one
    mesh.fPoints[mesh.fNumPoints++] = point;
    point->fSelected = true;
    point->fPos = pos;
    KeyAtFrameOnly(point->fAnimPos, frame, pos);
    // The position has its key at the edit frame only, so away from frame 0 the colour channels
    // must not keep a key at 0 either. At frame 0 that key is at the edit frame itself and stays.
    if (frame != 0) {
        point->fColor.DeleteKey(0);
        point->fColorStrength.DeleteKey(0);
    }
    return point;
}

// Takes back the latest MakePoint. As the last slot is the one freed, no other point changes its
// index. No curve may name the point yet, because nothing here cleans up references to it.
void RemoveLastPoint(M_Mesh& mesh)
{
    delete mesh.fPoints[--mesh.fNumPoints];
    mesh.fPoints[mesh.fNumPoints] = nullptr;
}

// Where a point joined to P goes: the curve through P and the position in it
// whose neighbouring segment best follows the direction d from P to the new
// point. An open curve that ends at P takes the point beyond its end.
struct Placement {
    // A curve of -1 means that no usable curve passes through P; the caller then leaves the new
    // point on no curve.
    int curve = -1;
    int position = -1;
};

// Walks P's own curve list, so that list must be up to date. Each entry offers two candidates:
// position k + 1 puts the new point after P, position k puts it before P. They are scored by the
// dot product with d, which the caller passes as a unit vector, so scores lie between -1 and 1 and
// the starting best of -10 loses to the first candidate.
Placement ChoosePlacement(const M_Mesh& mesh, const M_Point& p, PF_Vector2 d)
{
    Placement chosen;
    float best = -10.0f;
    bool atEnd = false;
    for (int e = 0; e < p.fNumCurves; ++e) {
        const int c = p.fCurveIDs[e];
        if (c < 0 || c >= mesh.fNumCurves || mesh.fCurves[c]->fNumPoints < 1)
            continue;
        const M_Curve& curve = *mesh.fCurves[c];
        const int n = curve.fNumPoints;
        const int k = p.fCurvePointIndices[e];
        PF_Vector2 v;
        if (k < n - 1 || curve.fClosed) {
            v = Unit(PositionAt(mesh, curve, k + 1) - p.fPos);
        } else {
            // Past the last point of an open curve there is no next neighbour, so the direction of
            // the last segment is extended beyond P instead.
            v = Unit(p.fPos - PositionAt(mesh, curve, k - 1));
            atEnd = true;
        }
        if (const float s = v.Dot(d); s > best) {
            chosen = {c, k + 1};
            // A score of 100 is out of reach for a dot product of unit vectors, so a chosen open
            // end is not displaced by an ordinary neighbour compared later.
            best = atEnd ? 100.0f : s;
        }
        // P starts an open curve. The candidate just scored, position 1, would put the new point
        // inside the first segment, so best is reset and position 0 wins, whatever the angle.
        if (k == 0 && !curve.fClosed) {
            v = Unit(p.fPos - PositionAt(mesh, curve, 1));
            atEnd = true;
            best = -10.0f;
        } else {
            v = Unit(PositionAt(mesh, curve, k - 1) - p.fPos);
        }
        if (const float s = v.Dot(d); s > best) {
            chosen = {c, k};
            best = atEnd ? 100.0f : s;
        }
    }
    return chosen;
}

// Weights and offsets hold two channels per position, one for each side of the point, so position
// 3 owns slots 6 and 7. All five channels of the position move to the frame together, which keeps
// their current values consistent with each other.
void SetCurvePointFrame(M_Curve& curve, int k, int frame)
{
    curve.fCurvature[k]->SetCurFrame(frame, kMuteHonoured);
    for (int side = 0; side < 2; ++side) {
        curve.fWeights[2 * k + side]->SetCurFrame(frame, kMuteHonoured);
        curve.fOffsets[2 * k + side]->SetCurFrame(frame, kMuteHonoured);
    }
}

// Appends a reference to point `pointID` without touching the point's own
// curve list; its channels hold one key at frame 0.
void AppendBareReference(M_Curve& curve, int pointID, float smoothness)
{
    const int slot = curve.fNumPoints;
    // Room must exist before the slots are written below. On a curve without points slot is 0, and
    // the max keeps the request at 1 or more.
    if (slot >= curve.fPointCapacity)
        curve.ExpandPointList(std::max(slot, 1));
    auto channel = [](float value) {
        auto made = std::make_unique<AnimVal>();
        made->SetValue(0, value);
        made->SetCurFrame(0, kMuteHonoured);
        return made;
    };
    curve.fCurvature[slot] = channel(smoothness);
    for (int side = 0; side < 2; ++side) {
        curve.fWeights[2 * slot + side] = channel(1.0f);
        curve.fOffsets[2 * slot + side] = channel(0.0f);
    }
    curve.fPointIDs[slot] = pointID;
    curve.fSegmentOn[slot] = true;
    curve.fSegmentLengths[slot] = 0.0f;
    // The count rises only once every slot of the new position is filled. The length stored so far
    // no longer fits the curve, and -1, which no real length can be, replaces it.
    curve.fNumPoints = slot + 1;
    curve.fCurveLength = -1.0f;
}

void InvalidateShapePoints(M_Shape* shape)
{
    shape->fNumPoints = -1;
    shape->fPointIDs.clear();
}

// A closed curve's last segment ends at its first point.
bool HasEdgeEndingAt(const M_Shape& shape, const M_Curve& curve, int c, int k)
{
    for (int e = 0; e < shape.fNumEdges; ++e) {
        if (shape.fEdgeCurveIDs[e] != c)
            continue;
        // On a closed curve of 4 points, the edge on segment 3 gives end = 4, which is no position
        // of the curve but stands for position 0.
        const int end = shape.fEdgeSegments[e] + 1;
        if (end == k || (curve.fClosed && end == curve.fNumPoints && k == 0))
            return true;
    }
    return false;
}

// The curves whose point lists name each point, read from the curves
// themselves: the points' own curve lists may lag behind an edit.
class CurvesOfPoints {
public:
    // Builds the lists in two passes over the same entries: the first counts the entries of each
    // point, the running sum turns counts into start offsets, and the second fills the slots. With
    // curves {0, 1} and {1, 2}, fStart becomes 0, 1, 3, 4 and fCurves 0, 0, 1, 1, so point 1 gets
    // curves 0 and 1. A later change to the curves is not seen.
    explicit CurvesOfPoints(const M_Mesh& mesh) : fStart(static_cast<size_t>(mesh.fNumPoints) + 1, 0)
    {
        ForEachEntry(mesh, [&](size_t id, int) { ++fStart[id + 1]; });
        for (size_t i = 1; i < fStart.size(); ++i)
            fStart[i] += fStart[i - 1];
        fCurves.resize(fStart.back());
        std::vector<size_t> next(fStart.begin(), fStart.end() - 1);
        ForEachEntry(mesh, [&](size_t id, int c) { fCurves[next[id]++] = c; });
    }
    // For a point of the mesh.
    std::span<const int> Of(int id) const
    {
        // The span views fCurves, so it must not outlive this object. A curve that names the point
        // twice appears twice, which callers have to tolerate.
        const size_t p = static_cast<size_t>(id);
        return {fCurves.data() + fStart[p], fStart[p + 1] - fStart[p]};
    }

private:
    template <typename Visit>
    static void ForEachEntry(const M_Mesh& mesh, Visit visit)
    {
        for (int c = 0; c < mesh.fNumCurves; ++c) {
            const M_Curve* curve = mesh.fCurves[c];
            // IDs outside the mesh are skipped here, in the one place both passes go through. If
            // the passes differed in what they visit, the offsets would no longer match the
            // entries.
            for (int k = 0; k < curve->fNumPoints; ++k)
                if (const int id = curve->fPointIDs[k]; id >= 0 && id < mesh.fNumPoints)
                    visit(static_cast<size_t>(id), c);
        }
    }
    std::vector<size_t> fStart;  // the curves of point p are fCurves[fStart[p], fStart[p + 1])
    std::vector<int> fCurves;
};

}  // namespace

// ---- New points and curves -----------------------------------------------------------

void M_Mesh::AddLonePoint(PF_Vector2& pos, int)
{
    // No M_Point is made yet. The position waits until AppendPoint turns it into the start of a
    // curve, and a second call before that replaces the first position.
    fLonePoint = pos;
    fLonePointPending = true;
}

// The new curve is empty and sits at index fNumCurves - 1. Callers read that index straight after
// the call, before anything else can change the curve list.
M_Curve* M_Mesh::AddCurve()
{
    M_Curve* curve = new M_Curve();
    const bool untracked = fEditsUntracked;
    TakeCurve(curve);
    fEditsUntracked = untracked;  // a curve of our own: the repair checks it below
    NoteTouchedCurve(fNumCurves - 1);
    return curve;
}

// Without a valid connectTo, two points and a curve between them are made. If connectTo is on no
// curve, it serves as the first of the two; if it is on one, the single new point is inserted
// beside it. Both points of a new curve start at the same position, with only the second selected,
// so that it can then be moved away from the first.
void M_Mesh::AddPoint(PF_Vector2& pos, int connectTo, int frame)
{
    M_Point* first = MakePoint(*this, pos, frame);
    int firstIndex = fNumPoints - 1;
    // The new point is already in the mesh, so the bound is fNumPoints - 1; this rules out
    // connecting the point to itself.
    if (connectTo >= 0 && connectTo < fNumPoints - 1) {
        M_Point* p = fPoints[connectTo];
        if (p->fNumCurves == 0) {
            // A lone point becomes the start of the new curve.
            RemoveLastPoint(*this);
            // pos is a reference, so the caller sees it snap to the existing point. The second
            // point below is made at this position too.
            pos = p->fPos;
            first = p;
            firstIndex = connectTo;
        } else {
            M_Point* added = first;
            added->fParent = p->fParent;
            // The new point goes next to the neighbour whose direction is closest to its own.
            // Shapes hear of the insertion while the curve still has its old point count, the same
            // order as in the other edits that insert into a curve.
            const Placement place = ChoosePlacement(*this, *p, Unit(pos - p->fPos));
            if (place.curve >= 0) {
                for (int s = 0; s < fNumShapes; ++s)
                    fShapes[s]->InsertPoint(place.curve, place.position);
                fCurves[place.curve]->AddPointAt(added, place.position, frame, fNumPoints - 1, place.curve);
            }
            RepairAfterEdit();
            return;
        }
    }
    first->fSelected = false;
    first->ClearCurveList();
    M_Point* second = MakePoint(*this, pos, frame);
    M_Curve* curve = AddCurve();
    const int c = fNumCurves - 1;
    curve->AddPointAt(first, 0, frame, firstIndex, c);
    curve->AddPointAt(second, 1, frame, fNumPoints - 1, c);
    // While an outline is being built, the new curve joins it. Two points on an open curve leave a
    // single segment, hence segment 0.
    if (M_Shape* outline = UserEdgeShape())
        outline->AddEdge(c, 0);
    curve->SetCurFrame(frame, false, kMuteHonoured);
    RepairAfterEdit();
}

namespace {

// The control points of the segment's two halves when it is split at t.
struct Split {
    // The first half of the split runs c[0], h, i1 to the split point and the second from there
    // over i2 and g to c[3]. r is an intermediate value needed for i1 and i2.
    PF_Vector2 h, r, g, i1, i2;
};

Split SplitClosestTo(const PF_Vector2* c, PF_Vector2 pos)
{
    float bestT = 0.5f;
    float bestDistance = 1000000.0f;
    // Adding 0.01 a hundred times in float need not land exactly on 1, so the limit lies slightly
    // above it; otherwise the end of the segment could be missed.
    for (float t = 0.0f; t < 1.001f; t += 0.01f) {
        const float u = 1.0f - t;
        const PF_Vector2 b = c[0] * (u * u * u) + c[1] * (3.0f * t * u * u) + c[2] * (3.0f * t * t * u) +
                             c[3] * (t * t * t);
        const float distance = (b - pos).SquaredMag();
        if (distance < bestDistance) {
            bestDistance = distance;
            bestT = t;
        }
    }
    const float t = bestT;
    Split s;
    s.h = c[0] + (c[1] - c[0]) * t;
    s.r = c[1] + (c[2] - c[1]) * t;
    s.g = c[2] + (c[3] - c[2]) * t;
    s.i1 = s.h + (s.r - s.h) * t;
    s.i2 = s.r + (s.g - s.r) * t;
    return s;
}

PF_ColorVector ColorOf(const M_Point& point)
{
    const rgb_color c = point.fColor.value;
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Width and colour of a point placed between a and b, weighted by closeness.
void BlendNeighbours(M_Point& added, const M_Point& a, const M_Point& b, PF_Vector2 pos, int frame)
{
    const float dA = (a.fPos - pos).Mag();
    const float dB = (b.fPos - pos).Mag();
    // Each end is weighted by the distance to the other one, so the nearer end counts more. With
    // dA = 1 and dB = 3, wA is 0.75 and wB 0.25; widths 2 and 6 then give (2 * 3 + 6 * 1) / 4 = 3.
    const float sum = dA + dB;
    // Coincident ends weigh equally; the plain formula would divide by zero.
    const float wA = sum > mesh_edit::kZero ? dB / sum : 0.5f;
    const float wB = sum > mesh_edit::kZero ? dA / sum : 0.5f;
    const float width = sum > mesh_edit::kZero ? (a.fWidth.value * dB + b.fWidth.value * dA) / sum
                                               : (a.fWidth.value + b.fWidth.value) * 0.5f;
    KeyAtFrameOnly(added.fWidth, frame, width);
    // A point without a colour of its own has nothing meaningful to mix, so unless both ends are
    // coloured the new point is left uncoloured by this step.
    if (a.fColored && b.fColored) {
        const PF_ColorVector ca = ColorOf(a);
        const PF_ColorVector cb = ColorOf(b);
        added.fColored = true;
        KeyAtFrameOnly(added.fColor, frame,
                       PF_ColorVector{ca.r * wA + cb.r * wB, ca.g * wA + cb.g * wB, ca.b * wA + cb.b * wB,
                                      ca.a * wA + cb.a * wB});
    }
}

}  // namespace

// Splits a segment between its two ends a and b. Whatever depends on the old layout (handles,
// control points, the segment's on flag) is read first, then the point is inserted and the handles
// are written back to the shifted positions. keepShape holds the outline; matchCorners makes the
// new point a corner between two corners.
void M_Mesh::AddPoint(PF_Vector2& pos, int c, int segment, int frame, bool keepShape, bool matchCorners)
{
    if (c < 0 || c >= fNumCurves || segment < 0 || segment >= fCurves[c]->fNumPoints) {
        ZavoConsole::PrintError("M_Mesh:Curve - out of range");
        return;
    }
    for (int s = 0; s < fNumShapes; ++s)
        fShapes[s]->InsertPoint(c, segment + 1);
    M_Point* added = MakePoint(*this, pos, frame);
    const int addedIndex = fNumPoints - 1;
    M_Curve* curve = fCurves[c];
    const int n = curve->fNumPoints;
    const bool segmentOn = curve->fSegmentOn[segment];
    const int aIndex = curve->fPointIDs[segment];
    const int bIndex = curve->fPointIDs[(segment + 1) % n];
    const M_Point& a = *fPoints[aIndex];
    const M_Point& b = *fPoints[bIndex];
    added->fParent = a.fParent;

    PF_Vector2 aIn, bOut;
    Split split;
    if (keepShape) {
        const int bPosition = (segment + 1) % n;
        // Incoming handle of a and outgoing handle of b belong to the neighbouring segments. They
        // are saved so that those segments can be given back their old shape after the insertion.
        aIn = curve->GetControlHandle(segment, frame, true);
        // The last point of an open curve has no following segment to ask for a handle, so its own
        // position serves as the outgoing one.
        if (bPosition == n - 1 && !curve->fClosed) {
            bOut = b.fPos;
        } else {
            PF_Vector2 out[4];
            curve->GetControlPoints(bPosition, out, true, true);
            bOut = out[1];
        }
        PF_Vector2 control[4];
        curve->GetControlPointsUntransformed(segment, control, frame, false);
        split = SplitClosestTo(control, pos);
    }
    const int at = segment + 1;
    curve->AddPointAt(added, at, frame, addedIndex, c);
    // b has moved up by one. Splitting segment 1 gives at = 2 and bAt = 3; splitting the closing
    // segment 3 of a 4-point curve gives at = 4 and bAt = 5 % 5 = 0, as b is the first point.
    const int bAt = (segment + 2) % curve->fNumPoints;
    // If the segment was off, the half that starts at the new point must be off as well, or part
    // of it would reappear.
    if (!segmentOn)
        curve->fSegmentOn[at] = false;
    BlendNeighbours(*added, a, b, pos, frame);
    // Between two corners the new point becomes a corner too. Clearing keepShape is needed, since
    // the handles written below would apply to a point that now has zero curvature.
    if (matchCorners && IsZero(curve->GetCurvature(segment, frame)) && IsZero(curve->GetCurvature(bAt, frame))) {
        curve->SetCurvature(at, 0.0f, frame);
        keepShape = false;
    }
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&added->fAnimPos), static_cast<AnimChannel*>(&added->fWidth),
                                 static_cast<AnimChannel*>(&added->fColor),
                                 static_cast<AnimChannel*>(&added->fColorStrength)})
        channel->SetCurFrame(frame, kMuteHonoured);
    // fPos is read back from the channel after it has moved to the frame, so the current position
    // and the animated one agree.
    added->fPos = added->fAnimPos.value;
    SetCurvePointFrame(*curve, at, frame);
    if (keepShape) {
        // Corners on either side keep their zero curvature and get no handles. Other neighbours
        // get the shortened handle facing the new point, h for a and g for b, and the saved handle
        // on their far side.
        if (!IsZero(curve->fCurvature[segment]->value)) {
            curve->SetControlHandle(segment, aIn, frame, true, false);
            curve->SetControlHandle(segment, split.h, frame, false, false);
        }
        curve->SetControlHandle(at, split.i1, frame, true, false);
        curve->SetControlHandle(at, split.i2, frame, false, false);
        if (!IsZero(curve->fCurvature[bAt]->value)) {
            curve->SetControlHandle(bAt, split.g, frame, true, false);
            curve->SetControlHandle(bAt, bOut, frame, false, false);
        }
    }
    for (int g = 0; g < fNumGroups; ++g) {
        M_PointGroup* group = fGroups[g];
        // The new point joins a group only if both ends of the segment are in it, so a group that
        // merely touches the segment does not spread.
        if (group->ContainsPointID(aIndex) && group->ContainsPointID(bIndex))
            group->AddPointID(addedIndex);
    }
    RepairAfterEdit();
}

// The first call after AddLonePoint makes the whole first curve; later calls extend the last curve
// in the list. With no pending point and no curve, nothing happens.
void M_Mesh::AppendPoint(PF_Vector2& pos, int frame)
{
    if (fLonePointPending) {
        fLonePointPending = false;
        // AddPoint takes its position by reference and may write to it, so it gets a copy. It
        // leaves the second point last in the list, and that one is then moved to pos.
        PF_Vector2 lone = fLonePoint;
        AddPoint(lone, -1, frame);
        fPoints[fNumPoints - 1]->SetPos(pos, frame);
        return;
    }
    if (fNumCurves == 0)
        return;
    M_Point* added = MakePoint(*this, pos, frame);
    const int c = fNumCurves - 1;
    M_Curve* curve = fCurves[c];
    // On a closed curve the new point splits the closing segment, which shapes
    // may use as an edge.
    for (int s = 0; s < fNumShapes; ++s)
        fShapes[s]->InsertPoint(c, curve->fNumPoints);
    curve->AddPointAt(added, curve->fNumPoints, frame, fNumPoints - 1, c);
    RepairAfterEdit();
}

// ---- Welding -------------------------------------------------------------------------

namespace {

// The first curve (in the point's list) that the point ends while open.
struct CurveEnd {
    int curve = -1;
    int position = -1;
};

// Relies on the point's own curve list being current. Closed curves and interior positions do not
// count, and a curve of -1 says that no open end was found.
CurveEnd OpenEndOf(const M_Mesh& mesh, const M_Point& point)
{
    for (int e = 0; e < point.fNumCurves; ++e) {
        const int c = point.fCurveIDs[e];
        if (c < 0 || c >= mesh.fNumCurves)
            continue;
        const M_Curve& curve = *mesh.fCurves[c];
        const int k = point.fCurvePointIndices[e];
        if (!curve.fClosed && (k == 0 || k == curve.fNumPoints - 1))
            return {c, k};
    }
    return {};
}

// Tells WeldPoints whether handles were adjusted by weight: if both sides are 1 at both ends, it
// does not save and restore the handles.
bool WeightsAreOne(const M_Curve& curve, int k)
{
    return IsZero(curve.fWeights[2 * k]->value - 1.0f) && IsZero(curve.fWeights[2 * k + 1]->value - 1.0f);
}

// Moves the point's entry e to `to`: the curve names `to` at that position.
void MoveEntryTo(M_Mesh& mesh, M_Point* from, int e, int to)
{
    const int c = from->fCurveIDs[e];
    const int k = from->fCurvePointIndices[e];
    if (c < 0 || c >= mesh.fNumCurves || k < 0 || k >= mesh.fCurves[c]->fNumPoints)
        return;  // an entry naming no curve position has nothing to move
    // The entry stays in the list of `from`, so a caller can loop over that list by index while
    // moving entries, and clears it afterwards with ClearCurveList.
    mesh.fCurves[c]->fPointIDs[k] = to;
    mesh.fPoints[to]->AppendCurve(c, k);
    mesh.NoteTouchedCurve(c);
}

// Copies position k of `source` to the end of curve `targetIndex`, keyed at the
// frame only, as M_Curve::AddPoint would add it; the point lists the new
// position. (AddPoint searches the mesh for the point and the curve: a join of
// long curves would be quadratic.)
void CopyCurvePoint(M_Mesh& mesh, int targetIndex, M_Curve& source, int k, int frame, bool reversed)
{
    M_Curve& target = *mesh.fCurves[targetIndex];
    const int at = target.fNumPoints;
    const int point = source.fPointIDs[k];
    AppendBareReference(target, point, 0.0f);
    SetCurvePointFrame(target, at, frame);
    KeyAtFrameOnly(*target.fCurvature[at], frame, source.fCurvature[k]->GetValue(frame));
    for (int side = 0; side < 2; ++side) {
        // Running a curve backwards swaps the sides of a point: what led in now leads out. For k =
        // 2 reversed, side 0 reads slot 5 and side 1 slot 4.
        const int from = 2 * k + (reversed ? 1 - side : side);
        KeyAtFrameOnly(*target.fWeights[2 * at + side], frame, source.fWeights[from]->GetValue(frame));
        KeyAtFrameOnly(*target.fOffsets[2 * at + side], frame, source.fOffsets[from]->GetValue(frame));
    }
    mesh.fPoints[point]->AppendCurve(targetIndex, at);
}

// Edges on the two joined curves move to the segment of the new curve between
// the same two points.
void MoveEdgesToJoined(M_Mesh& mesh, int ca, int cb, int joined, int moving, int target)
{
    // Must run while both old curves still exist at their indices, because each edge is resolved
    // to its two points through them. An edge whose pair is not on the joined curve is left alone.
    const M_Curve& curve = *mesh.fCurves[joined];
    std::map<std::pair<int, int>, int> segments;
    // Keys are ordered pairs, so an edge is found even if the joined curve runs the other way.
    // Going from the end down lets the lowest segment win when the same pair occurs twice.
    for (int j = curve.fNumPoints - 2; j >= 0; --j) {
        const int x = curve.fPointIDs[j];
        const int y = curve.fPointIDs[j + 1];
        segments[{std::min(x, y), std::max(x, y)}] = j;
    }
    for (int s = 0; s < mesh.fNumShapes; ++s) {
        M_Shape* shape = mesh.fShapes[s];
        bool moved = false;
        for (int e = 0; e < shape->fNumEdges; ++e) {
            const int c = shape->fEdgeCurveIDs[e];
            if (c != ca && c != cb)
                continue;
            const M_Curve& old = *mesh.fCurves[c];
            const int n = old.fNumPoints;
            if (n <= 0)
                continue;
            int x = old.fPointIDs[Wrapped(shape->fEdgeSegments[e], n)];
            int y = old.fPointIDs[Wrapped(shape->fEdgeSegments[e] + 1, n)];
            x = x == moving ? target : x;
            y = y == moving ? target : y;
            const auto found = segments.find({std::min(x, y), std::max(x, y)});
            if (found == segments.end())
                continue;
            shape->fEdgeCurveIDs[e] = joined;
            shape->fEdgeSegments[e] = found->second;
            moved = true;
        }
        if (moved) {
            InvalidateShapePoints(shape);
            shape->SortEdges();
        }
    }
}

}  // namespace

// Merges `moving` into `target`, whose position remains. Two open ends of one curve close it, open
// ends of two curves join them into one new curve, and in other cases the curves through `moving`
// simply name `target`. False means nothing was changed. On success `moving` is deleted, so
// callers must not go on using its index.
bool M_Mesh::WeldPoints(int moving, int target, int frame)
{
    if (moving < 0 || moving >= fNumPoints || target < 0 || target >= fNumPoints) {
        ZavoConsole::PrintError("M_Mesh:WeldPoints - out of range");
        return false;
    }
    if (moving == target) {
        ZavoConsole::PrintError("M_Mesh:WeldPoints - can't weld a point to itself");
        return false;
    }
    M_Point* a = fPoints[moving];
    M_Point* b = fPoints[target];
    const CurveEnd endA = OpenEndOf(*this, *a);
    const CurveEnd endB = OpenEndOf(*this, *b);

    if (endA.curve < 0 || endB.curve < 0) {
        // Not two curve ends: the curves through A now pass through B instead.
        for (int e = 0; e < a->fNumCurves; ++e)
            MoveEntryTo(*this, a, e, target);
        a->ClearCurveList();
        DeletePoint(moving, true);
    } else if (endA.curve == endB.curve) {
        M_Curve* curve = fCurves[endA.curve];
        const int n = curve->fNumPoints;
        // Closing a curve of two points would leave a single point, so the weld is refused before
        // anything has been touched.
        if (n == 2)
            return false;
        const int wA = endA.position;
        // Positions 0 and n - 1 become one point, whichever of them is moving. It takes its
        // incoming handle from the end of the curve and its outgoing handle from the start, both
        // read before the curve is closed.
        const bool restore = !WeightsAreOne(*curve, wA) || !WeightsAreOne(*curve, endB.position);
        PF_Vector2 in, out;
        if (restore) {
            in = curve->GetControlHandle(n - 1, frame, true);
            PF_Vector2 control[4];
            curve->GetControlPoints(0, control, true, true);
            out = control[1];
        }
        // When A is the first point, its segment 0 becomes the closing segment, which starts at B.
        // Edges on it are renumbered before A is deleted: with 5 points, from 0 to 4.
        if (wA == 0) {
            for (int s = 0; s < fNumShapes; ++s) {
                M_Shape* shape = fShapes[s];
                for (int e = 0; e < shape->fNumEdges; ++e) {
                    if (shape->fEdgeCurveIDs[e] == endA.curve && shape->fEdgeSegments[e] == 0) {
                        shape->fEdgeSegments[e] = n - 1;
                        break;
                    }
                }
                shape->SortEdges();
            }
        }
        // The entry for the end being welded stays with A while the others pass to the target. A's
        // list is then rebuilt with just that entry, so that deleting A concerns this one
        // position.
        for (int e = 0; e < a->fNumCurves; ++e) {
            if (a->fCurveIDs[e] != endA.curve || a->fCurvePointIndices[e] != wA)
                MoveEntryTo(*this, a, e, target);
        }
        a->ClearCurveList();
        a->AppendCurve(endA.curve, wA);
        curve->fClosed = true;
        NoteTouchedCurve(endA.curve);
        // Read before the deletion, since afterwards wA and endB.position no longer name the same
        // points.
        const bool bothCorners = IsZero(curve->fCurvature[wA]->value) &&
                                 IsZero(curve->fCurvature[endB.position]->value);
        DeletePoint(moving, true);
        // Where B is now: if A was last, B was first and remains at 0; if A was first, B is the
        // last of the remaining points.
        const int at = wA == n - 1 ? 0 : curve->fNumPoints - 1;
        if (CurveID(curve) >= 0 && at < curve->fNumPoints) {
            if (restore) {
                curve->SetControlHandle(at, in, frame, true, false);
                curve->SetControlHandle(at, out, frame, false, false);
            } else {
                // With plain weights on both ends the merged point starts from neutral handles and
                // has its angles corrected for its new neighbours. The corner is set last, so that
                // two corners weld into a corner.
                for (int side = 0; side < 2; ++side) {
                    curve->fWeights[2 * at + side]->SetValue(frame, 1.0f);
                    curve->fOffsets[2 * at + side]->SetValue(frame, 0.0f);
                }
                SetCurvePointFrame(*curve, at, frame);
                curve->CorrectControlHandleAngles(at, frame, true);
                if (bothCorners)
                    curve->fCurvature[at]->SetValue(frame, 0.0f);
            }
        }
    } else {
        M_Curve* curveA = fCurves[endA.curve];
        M_Curve* curveB = fCurves[endB.curve];
        const int wA = endA.position;
        const int wB = endB.position;
        const int countA = curveA->fNumPoints;
        const int countB = curveB->fNumPoints;
        const bool restore = !WeightsAreOne(*curveA, wA) || !WeightsAreOne(*curveB, wB);
        PF_Vector2 hB, hA;
        if (restore) {
            // Takes the handle on the side where the curve lies: incoming if the point ends its
            // curve, outgoing if it starts it. At the weld, B's handle becomes the incoming one
            // and A's the outgoing one.
            hB = curveB->GetControlHandle(wB, frame, wB >= 1);
            hA = curveA->GetControlHandle(wA, frame, wA >= 1);
        }
        for (int e = 0; e < a->fNumCurves; ++e)
            MoveEntryTo(*this, a, e, target);
        a->ClearCurveList();
        // The joined curve runs along B's curve up to B, then on along A's curve
        // from the neighbour of A.
        M_Curve* joined = AddCurve();
        const int joinedIndex = fNumCurves - 1;
        // B's curve is copied so that it finishes at B, reversed if B was its first point. A's
        // curve follows without A itself. With 3 points on B's curve and 4 on A's, the joined
        // curve has 3 + 3 = 6 points.
        for (int i = 0; i < countB; ++i) {
            const bool forward = wB >= 1;
            CopyCurvePoint(*this, joinedIndex, *curveB, forward ? i : countB - 1 - i, frame, !forward);
        }
        for (int i = 0; i < countA - 1; ++i) {
            const bool forward = wA < 1;
            CopyCurvePoint(*this, joinedIndex, *curveA, forward ? i + 1 : countA - 2 - i, frame, !forward);
        }
        MoveEdgesToJoined(*this, endA.curve, endB.curve, joinedIndex, moving, target);
        DeletePoint(moving, true);
        // Indices are looked up again because deleting the point may have changed them, and -1
        // marks a curve already gone. The higher index is deleted first so that the lower one
        // still holds.
        const int first = std::max(CurveID(curveA), CurveID(curveB));
        const int second = std::min(CurveID(curveA), CurveID(curveB));
        if (first >= 0)
            DeleteCurve(first);
        if (second >= 0)
            DeleteCurve(second);
        // B was the last of the countB points copied first, so the weld sits at countB - 1,
        // position 2 for a 3-point curve.
        const int at = countB - 1;
        if (restore && CurveID(joined) >= 0 && at < joined->fNumPoints) {
            joined->SetControlHandle(at, hB, frame, true, false);
            joined->SetControlHandle(at, hA, frame, false, false);
        }
    }
    for (int s = 0; s < fNumShapes; ++s)
        InvalidateShapePoints(fShapes[s]);
    RepairAfterEdit();
    return true;
}

// ---- Segments, triangle edges and shapes -----------------------------------------------

void M_Mesh::GetSegmentFromPointPair(int a, int b, int* curve, int* segment) const
{
    // A segment running from a to b on any curve is preferred; only if there is none does the
    // second pass look for b to a. Without a match both outputs are -1.
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? a : b;
        const int to = pass == 0 ? b : a;
        for (int c = 0; c < fNumCurves; ++c) {
            const M_Curve& candidate = *fCurves[c];
            const int n = candidate.fNumPoints;
            for (int j = 0; j < n; ++j) {
                // The segment after the last position exists only on a closed curve and leads back
                // to position 0.
                const bool closing = j == n - 1;
                if (closing && !candidate.fClosed)
                    continue;
                if (candidate.fPointIDs[j] == from && candidate.fPointIDs[closing ? 0 : j + 1] == to) {
                    *curve = c;
                    *segment = j;
                    return;
                }
            }
        }
    }
    *curve = -1;
    *segment = -1;
}

// Triangles that share an edge share its curve, since the order of a and b does not matter. Only
// two-point curves are reused; a matching segment inside a longer curve does not count.
int M_Mesh::AddTriangleEdge(int a, int b, int)
{
    for (int c = 0; c < fNumCurves; ++c) {
        const M_Curve& candidate = *fCurves[c];
        if (candidate.fNumPoints != 2)
            continue;
        const int x = candidate.fPointIDs[0];
        const int y = candidate.fPointIDs[1];
        if ((x == a && y == b) || (x == b && y == a))
            return c;
    }
    return AddTwoPointCurve(a, b);
}

// The curve knows its points, but the points do not know the curve until a repair brings their
// lists up to date. Code that reads fCurveIDs must not rely on it before then.
int M_Mesh::AddTwoPointCurve(int a, int b)
{
    M_Curve* curve = AddCurve();
    AppendBareReference(*curve, a, 0.0f);
    AppendBareReference(*curve, b, 0.0f);
    curve->SetCurFrame(0, false, kMuteHonoured);
    ForgetEditTracking();  // the points do not list the new curve yet
    return fNumCurves - 1;
}

void M_Mesh::AddShape(M_Shape* shape)
{
    if (fNumShapes >= fShapeCapacity)
        ExpandShapeList(std::max(2 * fNumShapes, 2));
    if (ZavoGlobals::AutoNaming && shape->fName.Length() == 0) {
        // The search starts one past the current count and skips names in use: with 3 shapes it
        // tries S4, then S5 if S4 is taken. A shape that already has a name keeps it.
        for (int k = fNumShapes + 1;; ++k) {
            const std::string name = "S" + std::to_string(k);
            if (!ShapeByName(name.c_str())) {
                shape->fName = name.c_str();
                break;
            }
        }
    }
    shape->fMesh = this;
    fShapes[fNumShapes++] = shape;
    shape->SortEdges();
    // A shape that arrives with an ID keeps it; a negative ID means none has been given yet. The
    // ID is set before the order is stored.
    if (shape->fShapeID < 0)
        shape->fShapeID = fNextShapeID++;
    StoreShapeOrder();
    AddShapeToOrdering(fNumShapes - 1);
}

// ---- Selection ---------------------------------------------------------------------------

void M_Mesh::PrepMovePoints()
{
    // Records positions and handle offsets as they are before a move, so that a drag can be worked
    // out from its start instead of from the previous step. Offsets have two entries per curve
    // position.
    for (int p = 0; p < fNumPoints; ++p)
        fPoints[p]->fTempPos = fPoints[p]->fPos;
    for (int c = 0; c < fNumCurves; ++c) {
        M_Curve* curve = fCurves[c];
        for (int k = 0; k < 2 * curve->fNumPoints; ++k)
            curve->fOffsets[k]->fTempValue = curve->fOffsets[k]->value;
    }
}

void M_Mesh::SelectNone()
{
    for (int p = 0; p < fNumPoints; ++p)
        fPoints[p]->fSelected = false;
    for (int s = 0; s < fNumShapes; ++s)
        fShapes[s]->fSelected = false;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

// Spreads the selection through shared points with a list of pending curves. For the chain {0, 1},
// {1, 2}, {2, 3} with point 0 selected, the first curve selects point 1, which brings in the
// second curve, and so on to point 3. The reached flags let a curve in once, so loops end.
void M_Mesh::SelectConnected()
{
    // While a triangulation grows an outline, only the outline's own segments
    // carry the selection along.
    const M_Shape* outline = UserEdgeShape();
    // Each curve is worked once, when the selection first reaches it: passes
    // over every curve until nothing grew took a pass per curve of a chain.
    const CurvesOfPoints through(*this);
    std::vector<char> reached(fNumCurves, 0);
    std::vector<int> pending;
    for (int c = 0; c < fNumCurves; ++c) {
        if (fCurves[c]->IsPartiallySelected()) {
            reached[c] = 1;
            pending.push_back(c);
        }
    }
    while (!pending.empty()) {
        const int c = pending.back();
        pending.pop_back();
        const M_Curve* curve = fCurves[c];
        for (int k = 0; k < curve->fNumPoints; ++k) {
            M_Point* point = Point(curve->fPointIDs[k]);
            if (!point || point->fSelected)
                continue;
            // During a triangulation a point is taken only if an outline edge on this curve starts
            // or ends at it. Otherwise the selection would leak along inner triangle edges.
            if (outline && !outline->ContainsEdge(c, k) && !HasEdgeEndingAt(*outline, *curve, c, k))
                continue;
            point->fSelected = true;
            for (int d : through.Of(curve->fPointIDs[k])) {
                if (!reached[d]) {
                    reached[d] = 1;
                    pending.push_back(d);
                }
            }
        }
    }
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}
