// The mesh's selection, lookups and moves of the selected points, as tools and
// scripts use them.
#include "m_mesh.h"

#include "m_curve.h"
#include "m_mesh_edit_p.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kFar = 1000000.0f;

PF_Vector2 Rotated(PF_Vector2 v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return PF_Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The frame the mesh is shown at: the one its first point was evaluated at.
int ShownFrame(const M_Mesh& mesh)
{
    return mesh.fNumPoints > 0 ? mesh.fPoints[0]->fAnimPos.EditedChannel()->fCurFrame : 0;
}

// The neighbour of position p on the curve one step in `direction`; -1 past an open end.
int Neighbour(const M_Curve& curve, int p, int direction)
{
    const int n = curve.fNumPoints;
    const int q = p + direction;
    if (q >= 0 && q < n)
        return q;
    return curve.fClosed && n > 0 ? (q + n) % n : -1;
}

}  // namespace

M_Shape* M_Mesh::UserEdgeShape() const
{
    if (!fContinuousTriangulation || fNumShapes < 1 || fNumCurves < 1 || fNumPoints < 2)
        return nullptr;
    M_Shape* shape = fShapes[fNumShapes - 1];
    const M_Style& style = shape->fMyStyle;
    if (!shape->fHasOutline || style.fLineWidth < kTiny || style.fLineCol.value.a == 0)
        return nullptr;
    return shape;
}

void M_Mesh::DeselectPoints()
{
    for (int p = 0; p < fNumPoints; ++p)
        fPoints[p]->fSelected = false;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

void M_Mesh::SelectAll()
{
    for (int p = 0; p < fNumPoints; ++p)
        fPoints[p]->fSelected = true;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

void M_Mesh::SelectInverse()
{
    for (int p = 0; p < fNumPoints; ++p)
        fPoints[p]->fSelected = !fPoints[p]->fSelected;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

namespace {

// The outline neighbour of point `id` along the edges of `outline` on the
// point's curve entry `entry`: the next point when the edge starts at the
// point, the previous when it ends there; -1 when no edge touches it there.
int OutlineNeighbour(const M_Mesh& mesh, const M_Shape& outline, const M_Point& point, int entry)
{
    int position = 0;
    M_Curve* curve = point.Curve(entry, &position);
    if (!curve || curve->fNumPoints <= 0)
        return -1;
    const int c = mesh.CurveID(curve);
    const int n = curve->fNumPoints;
    if (outline.ContainsEdge(c, position))
        return curve->PointIndexAt((position + 1) % n);
    if (outline.ContainsEdge(c, (position - 1 + n) % n))
        return curve->PointIndexAt((position - 1 + n) % n);
    return -1;
}

}  // namespace

// A long open curve is trimmed a piece at a time, so that no edit copies or
// shifts the whole rest of it: what follows its first kept run and the point
// after that waits here, copied as a split copies it, and each piece becomes
// the curve the split before it would have left, when that split would have
// made it. The waiting points still name their old place on the cut curve.
struct M_Mesh::TrimPiece {
    int curve = -1;
    std::unique_ptr<M_Curve> slots;
    std::vector<int> positions;  // each slot's place on `curve`
    int next = 0;                // the first slot not handed on yet
};

namespace {

bool KeptSegment(const M_Mesh& mesh, const M_Curve& curve, int k)
{
    return mesh.fPoints[curve.fPointIDs[k]]->fSelected && mesh.fPoints[curve.fPointIDs[k + 1]]->fSelected;
}

// The last position of the first run of kept segments from `from` on; -1 when none.
int FirstRunEnd(const M_Mesh& mesh, const M_Curve& curve, int from)
{
    const int n = curve.fNumPoints;
    int k = from;
    while (k + 1 < n && !KeptSegment(mesh, curve, k))
        ++k;
    if (k + 1 >= n)
        return -1;
    while (k + 1 < n && KeptSegment(mesh, curve, k))
        ++k;
    return k;
}

// Each point once, every one in the mesh: a piece's points then have one entry for it.
bool ListsEachPointOnce(const M_Mesh& mesh, const M_Curve& curve, int c)
{
    for (int k = 0; k < curve.fNumPoints; ++k) {
        const int id = curve.fPointIDs[k];
        if (id < 0 || id >= mesh.fNumPoints)
            return false;
        const M_Point* point = mesh.fPoints[id];
        if (std::count(point->fCurveIDs.begin(), point->fCurveIDs.begin() + point->fNumCurves, c) != 1)
            return false;
    }
    return true;
}

}  // namespace

// Shapes follow segments by their points through the whole mesh, which a
// waiting piece is not part of: only a mesh without shapes is cut.
void M_Mesh::CutOffRest(int c, int frame, std::map<int, TrimPiece>& waiting)
{
    M_Curve* curve = fCurves[c];
    const int n = curve->fNumPoints;
    if (!fDeferredCurves || fNumShapes > 0 || curve->fClosed || waiting.count(c) > 0)
        return;
    const int end = FirstRunEnd(*this, *curve, 0);
    if (end < 0 || end + 2 >= n || !ListsEachPointOnce(*this, *curve, c))
        return;
    TrimPiece piece;
    piece.curve = c;
    piece.slots = std::make_unique<M_Curve>();
    for (int k = end + 1; k < n; ++k) {
        mesh_edit::AppendCopiedSlot(*piece.slots, *curve, k, frame);
        piece.positions.push_back(k);
    }
    // The point after the run stays: its segment goes as the split would take it.
    for (int k = n - 1; k > end + 1; --k)
        curve->DeletePoint(k, false);
    waiting.emplace(c, std::move(piece));
}

// The curve the split of curve c would have made: the next piece, up to the
// point after its first kept run, the rest waiting for this one's turn.
void M_Mesh::TakeNextPiece(int c, int frame, std::map<int, TrimPiece>& waiting)
{
    const auto found = waiting.find(c);
    if (found == waiting.end())
        return;
    TrimPiece piece = std::move(found->second);
    waiting.erase(found);
    M_Curve& slots = *piece.slots;
    const int n = slots.fNumPoints;
    const int end = FirstRunEnd(*this, slots, piece.next);
    const int last = end >= 0 && end + 2 < n ? end + 1 : n - 1;
    M_Curve* tail = AddCurve();
    const int t = fNumCurves - 1;
    for (int k = piece.next; k <= last; ++k) {
        // The next piece starts with this one's last point too.
        if (k == last && last < n - 1)
            mesh_edit::AppendCopiedSlot(*tail, slots, k, frame);
        else
            mesh_edit::AppendMovedSlot(*tail, slots, k);
        const int id = slots.fPointIDs[k];
        const int position = tail->fNumPoints - 1;
        if (!mesh_edit::MoveCurveEntry(fPoints[id], piece.curve, piece.positions[k], t, position)) {
            // The first point: the curve before let go of it, the split would have handed it on.
            fPoints[id]->AppendCurve(t, position);
            fFirstKeptPoint = std::min(fFirstKeptPoint, id);
        }
    }
    if (last < n - 1) {
        piece.next = last;
        waiting.emplace(t, std::move(piece));
    }
}

// Segment by segment, as deleting each edge would; on a mesh that tracks its
// edits, the strays and emptied curves wait for one compaction instead of
// renumbering the mesh after every segment.
void M_Mesh::TrimToSelection(int frame)
{
    // The groups go in the end anyway; gone first, no removal has to follow them.
    while (CountGroups() > 0)
        DeleteGroup(Group(CountGroups() - 1)->Name());
    std::vector<int> detachedCurves;
    std::map<int, TrimPiece> waiting;
    for (int c = 0; c < CountCurves(); ++c) {
        for (bool trimmed = true; trimmed && c < CountCurves();) {
            trimmed = false;
            M_Curve* curve = Curve(c);
            const int n = curve->CountPoints();
            for (int s = 0; s < curve->CountSegments(); ++s) {
                if (curve->Point(s)->fSelected && curve->Point((s + 1) % n)->fSelected)
                    continue;
                // An untracked mesh is made clean by the first edit's full repair.
                if (!fDeferredCurves && fCleanupEnabled && EditsTracked()) {
                    fDeferredCurves = &detachedCurves;
                    fFirstKeptPoint = 0;
                }
                CutOffRest(c, frame, waiting);
                DeleteEdge(c, s, frame, false);
                trimmed = true;
                break;
            }
        }
        TakeNextPiece(c, frame, waiting);
    }
    if (fDeferredCurves) {
        fDeferredCurves = nullptr;
        CompactDeferred(detachedCurves);
    }
    for (int i = CountPoints() - 1; i >= 0; --i) {
        if (!Point(i)->fSelected)
            DeletePoint(i, false);
    }
    RepairDeferredCleanup();
}

void M_Mesh::DeleteSelectedPoints()
{
    fCleanupEnabled = false;
    M_Shape* outline = UserEdgeShape();
    std::vector<int> detachedPoints, detachedCurves;
    for (int id = fNumPoints - 1; id >= 0; --id) {
        M_Point* point = fPoints[id];
        if (!point->fSelected)
            continue;
        if (outline && outline->ContainsPoint(id)) {
            int first = -1;
            for (int entry = 0; entry < point->CountCurves(); ++entry) {
                const int neighbour = OutlineNeighbour(*this, *outline, *point, entry);
                if (neighbour < 0 || neighbour >= fNumPoints)
                    continue;
                if (first < 0) {
                    first = neighbour;
                    continue;
                }
                if (neighbour != first) {
                    // Bridge the outline over the point about to go.
                    M_Curve* bridge = AddCurve();
                    bridge->AddPoint(fPoints[neighbour], 0, 0);
                    bridge->AddPoint(fPoints[first], 0, 0);
                    outline->AddEdge(CurveID(bridge), 0);
                }
                break;
            }
        }
        DetachPoint(id, detachedCurves);
        detachedPoints.push_back(id);
        outline = UserEdgeShape();
    }
    CompactDetached({detachedPoints.rbegin(), detachedPoints.rend()}, detachedCurves);
    fCleanupEnabled = true;
    RepairDeferredCleanup();
}

int M_Mesh::ClosestPoint(const PF_Vector2& pos, int skip, int last, bool endsOnly) const
{
    const int end = last >= 0 && last < fNumPoints ? last + 1 : fNumPoints;
    int closest = -1;
    float best = kFar;
    for (int id = 0; id < end; ++id) {
        const M_Point* point = fPoints[id];
        if (id == skip || point->fHidden || (endsOnly && !point->IsEndpoint()))
            continue;
        const float d = (point->fPos - pos).SquaredMag();
        if (d < best) {
            best = d;
            closest = id;
        }
    }
    return closest;
}

void M_Mesh::SelectedBounds(PF_Vector2* min, PF_Vector2* max) const
{
    *min = PF_Vector2(kFar, kFar);
    *max = PF_Vector2(-kFar, -kFar);
    for (int id = 0; id < fNumPoints; ++id) {
        const M_Point* point = fPoints[id];
        if (!point->fSelected)
            continue;
        min->x = std::min(min->x, point->fPos.x);
        min->y = std::min(min->y, point->fPos.y);
        max->x = std::max(max->x, point->fPos.x);
        max->y = std::max(max->y, point->fPos.y);
    }
}

PF_Vector2 M_Mesh::SelectedCenter() const
{
    PF_Vector2 min, max;
    SelectedBounds(&min, &max);
    if (min.x > max.x)
        return PF_Vector2();
    return (min + max) * 0.5f;
}

void M_Mesh::TranslatePoints(PF_Vector2 offset)
{
    for (int id = 0; id < fNumPoints; ++id)
        if (fPoints[id]->fSelected)
            fPoints[id]->fPos = fPoints[id]->fTempPos + offset;
}

void M_Mesh::ScalePoints(float sx, float sy, PF_Vector2 centre, bool flipHandles)
{
    const int frame = ShownFrame(*this);
    for (int id = 0; id < fNumPoints; ++id) {
        M_Point* point = fPoints[id];
        if (!point->fSelected)
            continue;
        const PF_Vector2 d = point->fTempPos - centre;
        point->fPos = centre + PF_Vector2(d.x * sx, d.y * sy);
        if (flipHandles)
            point->FlipControlHandles(frame);
    }
}

void M_Mesh::RotatePoints(float angle, PF_Vector2 centre)
{
    for (int id = 0; id < fNumPoints; ++id)
        if (fPoints[id]->fSelected)
            fPoints[id]->fPos = centre + Rotated(fPoints[id]->fTempPos - centre, angle);
}

void M_Mesh::TransformPoints(PF_Vector2 offset, float sx, float sy, float angle, PF_Vector2 centre)
{
    for (int id = 0; id < fNumPoints; ++id) {
        M_Point* point = fPoints[id];
        if (!point->fSelected)
            continue;
        const PF_Vector2 d = point->fTempPos - centre;
        point->fPos = centre + offset + Rotated(PF_Vector2(d.x * sx, d.y * sy), angle);
    }
}

// The handle ends are kept in the scratch values of the handle's weight (x)
// and offset (y) channels: slot 2j before the point, 2j + 1 after it.
void M_Mesh::PrepFixedHandles()
{
    for (int c = 0; c < fNumCurves; ++c) {
        M_Curve* curve = fCurves[c];
        for (int j = 0; j < curve->fNumPoints; ++j) {
            const PF_Vector2 before = curve->GetControlHandle(j, 0, true);
            const PF_Vector2 after = curve->GetControlHandle(j, 0, false);
            curve->fWeights[2 * j]->fTempValue = before.x;
            curve->fOffsets[2 * j]->fTempValue = before.y;
            curve->fWeights[2 * j + 1]->fTempValue = after.x;
            curve->fOffsets[2 * j + 1]->fTempValue = after.y;
        }
    }
}

void M_Mesh::PreserveHandlePositions()
{
    const int frame = ShownFrame(*this);
    for (int id = 0; id < fNumPoints; ++id) {
        M_Point* point = fPoints[id];
        if (point->fSelected)
            continue;
        for (int entry = 0; entry < point->CountCurves(); ++entry) {
            int d = 0;
            M_Curve* curve = point->Curve(entry, &d);
            if (!curve || d < 0 || d >= curve->fNumPoints)
                continue;
            const int previous = Neighbour(*curve, d, -1);
            const int next = Neighbour(*curve, d, 1);
            const bool movedBeside = (previous >= 0 && curve->Point(previous)->fSelected) ||
                                     (next >= 0 && curve->Point(next)->fSelected);
            if (!movedBeside || std::fabs(curve->fCurvature[d]->value) < kTiny)
                continue;
            for (const bool incoming : {true, false}) {
                const int slot = 2 * d + (incoming ? 0 : 1);
                const PF_Vector2 kept(curve->fWeights[slot]->fTempValue, curve->fOffsets[slot]->fTempValue);
                curve->SetControlHandle(d, kept, frame, incoming, false);
            }
        }
    }
}

bool M_Mesh::ArePointsAdjacent(int a, int b) const
{
    if (fContinuousTriangulation)
        return false;
    if (a < 0 || a >= fNumPoints || b < 0 || b >= fNumPoints) {
        ZavoConsole::PrintError("M_Mesh:ArePointsAdjacent - out of range");
        return false;
    }
    for (int c = 0; c < fNumCurves; ++c) {
        const M_Curve* curve = fCurves[c];
        const int n = curve->fNumPoints;
        for (int pa = 0; pa < n; ++pa) {
            if (curve->fPointIDs[pa] != a)
                continue;
            for (int pb = 0; pb < n; ++pb) {
                if (curve->fPointIDs[pb] != b)
                    continue;
                const int nextA = curve->fClosed ? (pa + 1) % n : pa + 1;
                const int nextB = curve->fClosed ? (pb + 1) % n : pb + 1;
                if (pb == nextA || pa == nextB)
                    return true;
            }
        }
    }
    return false;
}

void M_Mesh::MakePointConsistentWithNeighbors(int id, int frame)
{
    if (id < 0 || id >= fNumPoints) {
        ZavoConsole::PrintError("M_Mesh:MakePointConsistentWithNeighbors - out of range");
        return;
    }
    M_Point* point = fPoints[id];
    int p = 0;
    M_Curve* curve = point->CountCurves() > 0 ? point->Curve(0, &p) : nullptr;
    if (!curve)
        return;
    const int previous = Neighbour(*curve, p, -1);
    const int next = Neighbour(*curve, p, 1);
    if (previous < 0 || next < 0)
        return;
    AnimVec2& a = curve->Point(previous)->fAnimPos;
    AnimVec2& b = curve->Point(next)->fAnimPos;
    const PF_Vector2 p0 = point->fAnimPos.GetValue(frame);
    const PF_Vector2 aNow = a.GetValue(frame);
    const PF_Vector2 bNow = b.GetValue(frame);
    const float dA = (p0 - aNow).Mag();
    const float dB = (p0 - bNow).Mag();
    const float s = dA + dB;
    const float wA = s < kTiny ? 0.5f : 1.0f - dA / s;
    const float wB = s < kTiny ? 0.5f : 1.0f - dB / s;
    const auto follow = [&](AnimVec2& source, bool onlyNew) {
        for (int k = 0; k < source.CountKeys(); ++k) {
            const int when = source.GetKeyWhen(k);
            if (onlyNew && point->fAnimPos.HasKey(when))
                continue;
            const PF_Vector2 value = (a.GetValue(when) - aNow) * wA + (b.GetValue(when) - bNow) * wB + p0;
            point->fAnimPos.SetValue(when, value);
            InterpSetting interp;
            source.GetKeyInterpByID(k, interp);
            point->fAnimPos.SetKeyInterp(when, interp);
        }
    };
    follow(a, false);
    follow(b, true);
}
