// Taking a mesh apart: deleting curve segments, points, curves and shapes, the
// repair pass that most edits end with, and the dead-end marks that segment
// deletion reads.
#include "m_mesh.h"

#include "m_curve.h"
#include "m_mesh_edit_p.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "workersettings.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

using mesh_edit::AppendCopiedSlot;
using mesh_edit::CurveEntry;
using mesh_edit::IsZero;
using mesh_edit::MoveCurveEntry;

namespace {

// A curve point's handles, recorded before an edit moves or renumbers it.
struct KeptHandles {
    int point;     // mesh point index
    int position;  // position in the curve when recorded
    PF_Vector2 in, out;
};

int Wrapped(int i, int n)
{
    const int k = i % n;
    return k < 0 ? k + n : k;
}

M_Point* PointOrNull(const M_Mesh& mesh, int id)
{
    return id >= 0 && id < mesh.fNumPoints ? mesh.fPoints[id] : nullptr;
}

int FirstEdge(const M_Shape* shape, int curve, int segment)
{
    for (int e = 0; e < shape->fNumEdges; ++e) {
        if (shape->fEdgeCurveIDs[e] == curve && shape->fEdgeSegments[e] == segment)
            return e;
    }
    return -1;
}

bool HasEdgeOnCurve(const M_Shape* shape, int curve)
{
    return std::find(shape->fEdgeCurveIDs.begin(), shape->fEdgeCurveIDs.begin() + shape->fNumEdges, curve) !=
           shape->fEdgeCurveIDs.begin() + shape->fNumEdges;
}

void ForgetShape(std::vector<M_Shape*>& shapes, const M_Shape* shape)
{
    shapes.erase(std::remove(shapes.begin(), shapes.end(), shape), shapes.end());
}

void InvalidateShapePoints(M_Shape* shape)
{
    shape->fNumPoints = -1;
    shape->fPointIDs.clear();
}

// Shapes lose the deleted segment (curve, segment). A shape that keeps other
// edges and is outlined (or the segment is a dead end) stays as an unfilled
// outline and remembers its remaining edges as point pairs; any other shape on
// the segment is deleted, and with `onWholeCurve` so is every shape with an
// edge elsewhere on the curve.
void DetachShapes(M_Mesh& mesh, int curve, int segment, bool dead, bool onWholeCurve,
                  std::vector<M_Shape*>& touched)
{
    for (int s = 0; s < mesh.fNumShapes;) {
        M_Shape* shape = mesh.fShapes[s];
        const int e = FirstEdge(shape, curve, segment);
        if (e >= 0) {
            if (shape->fNumEdges >= 2 && (dead || shape->fHasOutline)) {
                shape->DeleteEdge(e);
                shape->fHasFill = false;
                shape->fFillAllowed = false;
                shape->SaveEdgesAsPointList();
                if (std::find(touched.begin(), touched.end(), shape) == touched.end())
                    touched.push_back(shape);
                ++s;
                continue;
            }
        } else if (!onWholeCurve || !HasEdgeOnCurve(shape, curve)) {
            ++s;
            continue;
        }
        ForgetShape(touched, shape);
        mesh.DeleteShape(s);
    }
}

std::vector<KeptHandles> RecordHandlesAround(const M_Curve& curve, int segment, int frame)
{
    std::vector<KeptHandles> kept;
    const int n = curve.fNumPoints;
    for (int position = segment - 1; position <= segment + 2; ++position) {
        int k = position;
        if (curve.fClosed)
            k = Wrapped(position, n);
        else if (k < 0 || k >= n)
            continue;
        kept.push_back({curve.fPointIDs[k], position, curve.GetControlHandle(k, frame, true),
                        curve.GetControlHandle(k, frame, false)});
    }
    return kept;
}

void RestoreHandles(M_Curve& curve, const KeptHandles& kept, int position, int frame)
{
    curve.SetControlHandle(position, kept.in, frame, true, false);
    curve.SetControlHandle(position, kept.out, frame, false, false);
}

int PositionOfPoint(const M_Curve& curve, int point)
{
    for (int k = 0; k < curve.fNumPoints; ++k) {
        if (curve.fPointIDs[k] == point)
            return k;
    }
    return -1;
}

void RestoreHandlesByPoint(M_Curve& curve, const KeptHandles& kept, int frame)
{
    const int position = PositionOfPoint(curve, kept.point);
    if (position >= 0)
        RestoreHandles(curve, kept, position, frame);
}

// Opens a closed curve so that it starts at position `first`: references, segment
// flags, channels and cached lengths move with their points.
void OpenCurveAt(M_Mesh& mesh, int c, int first)
{
    M_Curve* curve = mesh.fCurves[c];
    const int n = curve->fNumPoints;
    std::vector<int> oldIDs(curve->fPointIDs.begin(), curve->fPointIDs.begin() + n);
    std::rotate(curve->fPointIDs.begin(), curve->fPointIDs.begin() + first, curve->fPointIDs.begin() + n);
    std::rotate(curve->fSegmentOn.begin(), curve->fSegmentOn.begin() + first, curve->fSegmentOn.begin() + n);
    std::rotate(curve->fCurvature.begin(), curve->fCurvature.begin() + first, curve->fCurvature.begin() + n);
    std::rotate(curve->fWeights.begin(), curve->fWeights.begin() + 2 * first, curve->fWeights.begin() + 2 * n);
    std::rotate(curve->fOffsets.begin(), curve->fOffsets.begin() + 2 * first, curve->fOffsets.begin() + 2 * n);
    std::rotate(curve->fSegmentLengths.begin(), curve->fSegmentLengths.begin() + first,
                curve->fSegmentLengths.begin() + n);
    std::rotate(curve->fSegmentSpacing.begin(), curve->fSegmentSpacing.begin() + first,
                curve->fSegmentSpacing.begin() + n);
    curve->fClosed = false;
    curve->fCurveLength = -1.0f;
    // Every entry is rewritten once: a point listed at several positions has
    // already moved entries that must not be matched again.
    std::vector<std::pair<M_Point*, int>> moved;
    for (int old = 0; old < n; ++old) {
        M_Point* point = PointOrNull(mesh, oldIDs[old]);
        const int e = point ? CurveEntry(point, c, old) : -1;
        if (e >= 0)
            moved.emplace_back(point, e);
    }
    for (auto& [point, e] : moved)
        point->fCurvePointIndices[e] = Wrapped(point->fCurvePointIndices[e] - first, n);
}


// The segment between two points for many pairs at once, with the answers of
// M_Mesh::GetSegmentFromPointPair (the first segment in curve order running
// from a to b, else the first from b to a) without a search of every curve per pair.
class SegmentsByPoints {
public:
    explicit SegmentsByPoints(const M_Mesh& mesh)
    {
        for (int c = 0; c < mesh.fNumCurves; ++c) {
            const M_Curve& curve = *mesh.fCurves[c];
            const int n = curve.fNumPoints;
            for (int j = 0; j < n; ++j) {
                if (j == n - 1 && !curve.fClosed)
                    break;
                fFirst.emplace(Key(curve.fPointIDs[j], curve.fPointIDs[(j + 1) % n]), std::make_pair(c, j));
            }
        }
    }

    bool Find(int a, int b, int* curve, int* segment) const
    {
        auto found = fFirst.find(Key(a, b));
        if (found == fFirst.end())
            found = fFirst.find(Key(b, a));
        if (found == fFirst.end())
            return false;
        *curve = found->second.first;
        *segment = found->second.second;
        return true;
    }

private:
    static uint64_t Key(int from, int to)
    {
        return (uint64_t(uint32_t(from)) << 32) | uint32_t(to);
    }

    std::unordered_map<uint64_t, std::pair<int, int>> fFirst;  // first (curve, segment) of each run
};

// Shapes that kept part of an outline across the edit find their remaining
// edges again from the point pairs they saved.
void RebuildTouchedShapes(M_Mesh& mesh, const std::vector<M_Shape*>& touched)
{
    if (touched.empty())
        return;
    const SegmentsByPoints segments(mesh);
    for (M_Shape* shape : touched) {
        if (mesh.ShapeID(shape) < 0)
            continue;  // deleted along the way
        if (shape->fNumSavedEdgePoints > 1 && shape->fMesh) {
            shape->fNumEdges = 0;
            for (int i = 0; i + 1 < shape->fNumSavedEdgePoints; i += 2) {
                int c = -1, segment = -1;
                if (!segments.Find(shape->fSavedEdgePoints[i], shape->fSavedEdgePoints[i + 1], &c, &segment))
                    continue;
                if (shape->fNumEdges >= shape->fEdgeCapacity)
                    shape->ExpandEdgeList(std::max(shape->fNumEdges, 1));
                shape->fEdgeCurveIDs[shape->fNumEdges] = c;
                shape->fEdgeSegments[shape->fNumEdges] = segment;
                shape->fEdgeFlags[shape->fNumEdges] = 0;
                ++shape->fNumEdges;
            }
            InvalidateShapePoints(shape);
            shape->SortEdges();
        }
        shape->fSavedEdgePoints.clear();
        shape->fNumSavedEdgePoints = -1;
    }
}

// Takes position k out of curve c: later positions' point entries, the shapes'
// edges and the curve's own slots follow. The point at k keeps its entry.
void RemoveCurvePosition(M_Mesh& mesh, int c, int k, bool keepShape)
{
    M_Curve* curve = mesh.fCurves[c];
    for (int j = k + 1; j < curve->fNumPoints; ++j) {
        if (M_Point* later = PointOrNull(mesh, curve->fPointIDs[j]))
            MoveCurveEntry(later, c, j, c, j - 1);
    }
    for (int s = 0; s < mesh.fNumShapes; ++s)
        mesh.fShapes[s]->DeletePoint(c, k);
    curve->DeletePoint(k, keepShape);
}

}  // namespace

// ---- Segments ---------------------------------------------------------------------

void M_Mesh::DeleteEdge(int c, int t, int frame, bool keepHandles)
{
    if (c < 0 || c >= fNumCurves || t < 0 || t >= fCurves[c]->CountSegments()) {
        ZavoConsole::PrintError("M_Mesh:DeleteEdge - out of range");
        return;
    }
    M_Curve* curve = fCurves[c];
    const int n = curve->fNumPoints;
    NoteTouchedCurve(c);
    const M_Point* from = PointOrNull(*this, curve->fPointIDs[t]);
    const M_Point* to = PointOrNull(*this, curve->fPointIDs[(t + 1) % n]);
    const bool dead = (from && from->fDeadEnd) || (to && to->fDeadEnd);
    std::vector<M_Shape*> touched;
    DetachShapes(*this, c, t, dead, true, touched);
    std::vector<KeptHandles> kept;
    if (keepHandles)
        kept = RecordHandlesAround(*curve, t, frame);

    // A shape listing the segment twice loses the second copy too: on an
    // opened curve it would name a segment that no longer exists.
    DetachShapes(*this, c, t, dead, false, touched);
    if (curve->fClosed && t == n - 1) {
        // The closing segment: the curve opens in place and nothing renumbers.
        curve->fClosed = false;
        for (const KeptHandles& k : kept)
            RestoreHandles(*curve, k, Wrapped(k.position, n), frame);
        return;
    }
    if (curve->fClosed) {
        OpenCurveAt(*this, c, t + 1);
        for (const KeptHandles& k : kept)
            RestoreHandlesByPoint(*curve, k, frame);
    } else if (t == 0 || t == n - 2) {
        if (t == n - 2) {
            NoteTouchedPoint(curve->fPointIDs[n - 1]);
            if (M_Point* last = PointOrNull(*this, curve->fPointIDs[n - 1]))
                last->DeleteCurve(CurveEntry(last, c, n - 1));
            curve->DeletePoint(n - 1, true);
            for (const KeptHandles& k : kept) {
                if (k.position < curve->fNumPoints)
                    RestoreHandles(*curve, k, k.position, frame);
            }
        }
        if (t == 0) {
            NoteTouchedPoint(curve->fPointIDs[0]);
            if (M_Point* first = PointOrNull(*this, curve->fPointIDs[0]))
                first->DeleteCurve(CurveEntry(first, c, 0));
            curve->DeletePoint(0, true);
            for (int j = 0; j < curve->fNumPoints; ++j) {
                if (M_Point* point = PointOrNull(*this, curve->fPointIDs[j]))
                    MoveCurveEntry(point, c, j + 1, c, j);
            }
            if (curve->fNumPoints > 1) {
                for (const KeptHandles& k : kept) {
                    if (k.position >= 1 && k.position <= curve->fNumPoints)
                        RestoreHandles(*curve, k, k.position - 1, frame);
                }
            } else {
                RemoveEmptiedCurve(c);
            }
        }
    } else {
        // An inner segment splits the curve: the points after it move to a new curve.
        M_Curve* tail = AddCurve();
        const int tailIndex = fNumCurves - 1;
        for (int k = t + 1; k < n; ++k) {
            AppendCopiedSlot(*tail, *curve, k, frame);
            if (M_Point* point = PointOrNull(*this, curve->fPointIDs[k]))
                MoveCurveEntry(point, c, k, tailIndex, k - t - 1);
        }
        for (const KeptHandles& k : kept) {
            if (k.position == t + 1 || k.position == t + 2)
                RestoreHandlesByPoint(*tail, k, frame);
        }
        for (int k = n - 1; k > t; --k)
            curve->DeletePoint(k, true);
        for (const KeptHandles& k : kept) {
            if (k.position == t - 1 || k.position == t)
                RestoreHandlesByPoint(*curve, k, frame);
        }
    }
    RebuildTouchedShapes(*this, touched);
    RepairAfterEdit();
}

// ---- Points, curves and shapes ---------------------------------------------------

// A filled region that turns at a junction point cannot survive losing it.
void M_Mesh::DeleteShapesTurningAt(const M_Point& point)
{
    if (point.fNumCurves >= 2) {
        for (int e = 0; e < point.fNumCurves; ++e) {
            const int c = point.fCurveIDs[e];
            const int k = point.fCurvePointIndices[e];
            if (c < 0 || c >= fNumCurves || fCurves[c]->fNumPoints <= 0)
                continue;
            const int n = fCurves[c]->fNumPoints;
            for (int s = fNumShapes - 1; s >= 0; --s) {
                const M_Shape* shape = fShapes[s];
                if (!shape->fFillAllowed)
                    continue;
                for (int i = 0; i < shape->fNumEdges; ++i) {
                    const int segment = shape->fEdgeSegments[i];
                    if (shape->fEdgeCurveIDs[i] == c && (segment == k || Wrapped(segment + 1, n) == k)) {
                        DeleteShape(s);
                        break;
                    }
                }
            }
        }
    }
}

void M_Mesh::DeletePoint(int p, bool keepShape)
{
    if (p < 0 || p >= fNumPoints) {
        ZavoConsole::PrintError("M_Mesh:DeletePoint - out of range");
        return;
    }
    M_Point* point = fPoints[p];
    DeleteShapesTurningAt(*point);
    while (point->fNumCurves > 0) {
        const int c = point->fCurveIDs[0];
        const int k = point->fCurvePointIndices[0];
        if (c < 0 || c >= fNumCurves || k < 0 || k >= fCurves[c]->fNumPoints) {
            point->DeleteCurve(0);
            continue;
        }
        NoteTouchedCurve(c);
        RemoveCurvePosition(*this, c, k, keepShape);
        point->DeleteCurve(0);
        if (fCurves[c]->fNumPoints <= 1)
            DeleteCurve(c);
    }
    for (int g = 0; g < fNumGroups; ++g) {
        M_PointGroup* group = fGroups[g];
        auto first = std::find(group->fPointIDs.begin(), group->fPointIDs.end(), p);
        if (first != group->fPointIDs.end()) {
            group->fPointIDs.erase(first);
            --group->fNumPoints;
        }
        for (int& id : group->fPointIDs) {
            if (id > p)
                --id;
        }
    }
    delete point;
    std::move(fPoints.begin() + p + 1, fPoints.begin() + fNumPoints, fPoints.begin() + p);
    fPoints[--fNumPoints] = nullptr;
    ForgetIndex(fTouchedPoints, p);
    FollowRemovedPoints({p});
    RepairAfterEdit();
}

// Curve references follow the points that moved down past the removed ones
// (ascending indices; the points are already compacted). A consistent mesh
// finds them through the moved points' own curve lists, which is the shorter
// way while fewer points moved than there are curves to search (each way visits
// one object per step).
void M_Mesh::FollowRemovedPoints(const std::vector<int>& removed)
{
    const int first = removed.front();
    if (first >= fNumPoints)
        return;  // the last points went: none moved (a weld that closes a contour)
    if (EditsTracked() && fNumPoints - first < fNumCurves) {
        for (int q = first; q < fNumPoints; ++q) {
            const M_Point* moved = fPoints[q];
            for (int e = 0; e < moved->fNumCurves; ++e)
                fCurves[moved->fCurveIDs[e]]->fPointIDs[moved->fCurvePointIndices[e]] = q;
        }
        return;
    }
    for (int c = 0; c < fNumCurves; ++c) {
        M_Curve* curve = fCurves[c];
        for (int k = 0; k < curve->fNumPoints; ++k) {
            int& id = curve->fPointIDs[k];
            if (id > first)
                id -= static_cast<int>(std::lower_bound(removed.begin(), removed.end(), id) - removed.begin());
        }
    }
}

// Shapes lose their edges on curve c; those left without edges are deleted.
void M_Mesh::DropCurveFromShapes(int c)
{
    for (int s = 0; s < fNumShapes;) {
        M_Shape* shape = fShapes[s];
        if (shape->DeleteEdgesOfCurve(c) && shape->fNumEdges == 0) {
            DeleteShape(s);
            continue;
        }
        ++s;
    }
}

void M_Mesh::DeleteCurve(int c)
{
    if (c < 0 || c >= fNumCurves) {
        ZavoConsole::PrintError("M_Mesh:DeleteCurve - out of range");
        return;
    }
    DropCurveFromShapes(c);
    const M_Curve* removed = fCurves[c];
    for (int k = 0; k < removed->fNumPoints; ++k)
        NoteTouchedPoint(removed->fPointIDs[k]);
    if (EditsTracked()) {
        for (int k = 0; k < removed->fNumPoints; ++k) {
            M_Point* point = fPoints[removed->fPointIDs[k]];
            point->DeleteCurve(CurveEntry(point, c, k));
        }
    } else {
        // One pass over every point's entries: references to the curve go, and
        // those to later curves follow them down one place.
        for (int p = 0; p < fNumPoints; ++p) {
            M_Point* point = fPoints[p];
            for (int e = point->fNumCurves - 1; e >= 0; --e) {
                if (point->fCurveIDs[e] == c)
                    point->DeleteCurve(e);
                else if (point->fCurveIDs[e] > c)
                    --point->fCurveIDs[e];
            }
        }
    }
    ForgetProfileLink(fCurves[c]);
    delete fCurves[c];
    std::move(fCurves.begin() + c + 1, fCurves.begin() + fNumCurves, fCurves.begin() + c);
    fCurves[--fNumCurves] = nullptr;
    ForgetIndex(fTouchedCurves, c);
    if (EditsTracked())
        RenumberCurveEntriesFrom(c);
    for (int s = 0; s < fNumShapes; ++s) {
        M_Shape* shape = fShapes[s];
        for (int e = 0; e < shape->fNumEdges; ++e) {
            if (shape->fEdgeCurveIDs[e] > c)
                --shape->fEdgeCurveIDs[e];
        }
    }
    RenumberProfileLinks(c);
}

void M_Mesh::DeleteCurves(const std::vector<int>& curves)
{
    if (curves.empty())
        return;
    if (curves.front() < 0 || curves.back() >= fNumCurves || !std::is_sorted(curves.begin(), curves.end()) ||
        std::adjacent_find(curves.begin(), curves.end()) != curves.end()) {
        ZavoConsole::PrintError("M_Mesh:DeleteCurves - out of range");
        return;
    }
    // The touched lists as deleting one curve at a time leaves them: the deleted
    // curves' points noted in order, the curves gone and the later ones moved down.
    std::vector<int> touchedPoints = fTouchedPoints;
    std::vector<int> touchedCurves;
    for (int c : fTouchedCurves) {
        const auto below = std::lower_bound(curves.begin(), curves.end(), c);
        if (below == curves.end() || *below != c)
            touchedCurves.push_back(c - static_cast<int>(below - curves.begin()));
    }
    const bool tracked = EditsTracked();
    std::vector<int> detached;
    for (int c : curves) {
        const M_Curve* curve = fCurves[c];
        touchedPoints.insert(touchedPoints.end(), curve->fPointIDs.begin(), curve->fPointIDs.begin() + curve->fNumPoints);
        if (tracked) {
            DetachCurve(c, detached);
            continue;
        }
        DropCurveFromShapes(c);
        ForgetProfileLink(fCurves[c]);
        detached.push_back(c);
    }
    if (!tracked) {
        // The points' lists may disagree with the curves: every entry naming a
        // deleted curve goes, as DeleteCurve's pass over all points does.
        for (int p = 0; p < fNumPoints; ++p) {
            M_Point* point = fPoints[p];
            for (int e = point->fNumCurves - 1; e >= 0; --e) {
                if (std::binary_search(curves.begin(), curves.end(), point->fCurveIDs[e]))
                    point->DeleteCurve(e);
            }
        }
    }
    CompactDetached({}, detached);
    fTouchedPoints = std::move(touchedPoints);
    fTouchedCurves = std::move(touchedCurves);
    fEditsUntracked = !tracked;
}

// DeletePoint with curve positions kept: the point stays in its slot without
// curves, and a curve left with one point or none stays as a detached slot.
void M_Mesh::DetachPoint(int p, std::vector<int>& detachedCurves)
{
    M_Point* point = fPoints[p];
    DeleteShapesTurningAt(*point);
    while (point->fNumCurves > 0) {
        const int c = point->fCurveIDs[0];
        const int k = point->fCurvePointIndices[0];
        if (c < 0 || c >= fNumCurves || k < 0 || k >= fCurves[c]->fNumPoints) {
            point->DeleteCurve(0);
            continue;
        }
        RemoveCurvePosition(*this, c, k, true);
        point->DeleteCurve(0);
        if (fCurves[c]->fNumPoints <= 1)
            DetachCurve(c, detachedCurves);
    }
}

void M_Mesh::RemoveEmptiedCurve(int c)
{
    if (!fDeferredCurves) {
        DeleteCurve(c);
        return;
    }
    DetachCurve(c, *fDeferredCurves);
    fTouchedCurves.erase(std::remove(fTouchedCurves.begin(), fTouchedCurves.end(), c), fTouchedCurves.end());
}

// DeleteCurve without the renumbering: the shapes and the points let go of the
// curve now, its slot goes in CompactDetached.
void M_Mesh::DetachCurve(int c, std::vector<int>& detachedCurves)
{
    DropCurveFromShapes(c);
    M_Curve* curve = fCurves[c];
    for (int k = 0; k < curve->fNumPoints; ++k) {
        M_Point* point = fPoints[curve->fPointIDs[k]];
        point->DeleteCurve(CurveEntry(point, c, k));
    }
    ForgetProfileLink(curve);
    detachedCurves.push_back(c);
}

void M_Mesh::DeleteShape(int s)
{
    if (s < 0 || s >= fNumShapes) {
        ZavoConsole::PrintError("M_Mesh:DeleteShape - out of range");
        return;
    }
    M_Shape* shape = fShapes[s];
    if (WorkerSettings::IsApplicationTemplate(shape)) {
        // New shapes keep a template after this one is gone.
        if (!ZavoGlobals::NewShapePropertiesWhenNULL)
            ZavoGlobals::NewShapePropertiesWhenNULL = new M_Shape(0);
        ZavoGlobals::NewShapePropertiesWhenNULL->CopyStyleProperties(shape, false, false, nullptr, nullptr);
        ZavoGlobals::NewShapeProperties = ZavoGlobals::NewShapePropertiesWhenNULL;
    }
    delete shape;
    std::move(fShapes.begin() + s + 1, fShapes.begin() + fNumShapes, fShapes.begin() + s);
    fShapes[--fNumShapes] = nullptr;
    StoreShapeOrder();
}

void M_Mesh::NoteProfileLink(M_Curve* curve)
{
    if (curve->ProfileCurveID() >= 0)
        fProfileLinkedCurves.insert(curve);
    else
        fProfileLinkedCurves.erase(curve);
}

void M_Mesh::ForgetProfileLink(M_Curve* curve)
{
    fProfileLinkedCurves.erase(curve);
}

// Links within this mesh to the removed curve end; those to later curves
// follow them down one place. Links into other layers keep their numbers.
void M_Mesh::RenumberProfileLinks(int removed)
{
    const std::vector<M_Curve*> linked(fProfileLinkedCurves.begin(), fProfileLinkedCurves.end());  // unlinking edits the index
    for (M_Curve* curve : linked) {
        const int target = curve->ProfileCurveID();
        if (target < removed || !curve->ProfileInSameMesh())
            continue;
        curve->SetProfileCurveID(target == removed ? -1 : target - 1);
    }
}

// The points of the curves that moved down to `curve` and beyond list them
// under their new index: each position names its point, which lists it once.
void M_Mesh::RenumberCurveEntriesFrom(int curve)
{
    for (int d = curve; d < fNumCurves; ++d) {
        const M_Curve* moved = fCurves[d];
        for (int k = 0; k < moved->fNumPoints; ++k)
            MoveCurveEntry(fPoints[moved->fPointIDs[k]], d + 1, k, d, k);
    }
}

// ---- Repair ---------------------------------------------------------------------------

namespace {

float CurrentSmoothness(const M_Curve& curve, int k)
{
    return curve.fCurvature[k]->value;
}

// Position 0 and the last position name the same point: the curve closes on it.
void MergeFirstAndLast(M_Mesh& mesh, int c, int frame)
{
    M_Curve* curve = mesh.fCurves[c];
    const int n = curve->fNumPoints;
    const bool keep = !IsZero(CurrentSmoothness(*curve, 0)) || !IsZero(CurrentSmoothness(*curve, n - 1));
    PF_Vector2 in, out;
    if (keep) {
        in = curve->GetControlHandle(n - 1, frame, true);
        out = curve->GetControlHandle(0, frame, false);
    }
    M_Point* point = PointOrNull(mesh, curve->fPointIDs[n - 1]);
    if (point)
        point->DeleteCurve(CurveEntry(point, c, n - 1));
    curve->DeletePoint(n - 1, true);
    curve->fCurvature[0]->SetValue(0, keep ? 0.3f : 0.0f);
    if (point)
        MoveCurveEntry(point, c, n - 1, c, 0);
    curve->fClosed = true;
    if (keep) {
        curve->SetControlHandle(0, in, frame, true, false);
        curve->SetControlHandle(0, out, frame, false, false);
    }
}

// Positions k and k + 1 name the same point: the second reference goes.
void MergeRepeat(M_Mesh& mesh, int c, int k, int frame)
{
    M_Curve* curve = mesh.fCurves[c];
    const bool keep = !IsZero(CurrentSmoothness(*curve, k)) || !IsZero(CurrentSmoothness(*curve, k + 1));
    PF_Vector2 in, out;
    if (keep) {
        in = curve->GetControlHandle(k, frame, true);
        out = curve->GetControlHandle(k + 1, frame, false);
    }
    if (M_Point* point = PointOrNull(mesh, curve->fPointIDs[k + 1]))
        point->DeleteCurve(CurveEntry(point, c, k + 1));
    // The shapes see the curve as it is before the removal, as their hook expects.
    RemoveCurvePosition(mesh, c, k + 1, true);
    curve->fCurvature[k]->SetValue(0, keep ? 0.3f : 0.0f);
    if (keep) {
        curve->SetControlHandle(k, in, frame, true, false);
        curve->SetControlHandle(k, out, frame, false, false);
    }
}

// One repair of a repeated reference in curve c; false when there is none.
bool MergeOneRepeat(M_Mesh& mesh, int c, int frame)
{
    const M_Curve* curve = mesh.fCurves[c];
    const int n = curve->fNumPoints;
    if (n <= 3)
        return false;
    if (curve->fPointIDs[0] == curve->fPointIDs[n - 1]) {
        MergeFirstAndLast(mesh, c, frame);
        return true;
    }
    for (int k = 1; k <= n - 2; ++k) {
        if (curve->fPointIDs[k] == curve->fPointIDs[k + 1]) {
            MergeRepeat(mesh, c, k, frame);
            return true;
        }
    }
    return false;
}

// Every group loses the first occurrence of each removed point (ascending
// indices), and its other indices move down past the removed ones, as deleting
// the points one at a time would leave them.
void RemoveFromGroups(M_Mesh& mesh, const std::vector<int>& removed)
{
    for (int g = 0; g < mesh.fNumGroups; ++g) {
        M_PointGroup* group = mesh.fGroups[g];
        for (int p : removed) {
            auto first = std::find(group->fPointIDs.begin(), group->fPointIDs.end(), p);
            if (first != group->fPointIDs.end())
                *first = -1;  // marked: the first occurrence goes
        }
        std::vector<int> ids;
        ids.reserve(group->fPointIDs.size());
        for (int id : group->fPointIDs) {
            if (id == -1)
                continue;
            // Indices outside the point list are lowered as a deletion would,
            // and the group check below removes their group.
            const auto below = std::lower_bound(removed.begin(), removed.end(), id);
            ids.push_back(id - static_cast<int>(below - removed.begin()));
        }
        group->fPointIDs = std::move(ids);
        group->fNumPoints = static_cast<int>(group->fPointIDs.size());
    }
}

// Deletes the points at the ascending indices `removed` (at least one) and
// closes the gaps.
void DeleteAndCompact(M_Mesh& mesh, const std::vector<int>& removed)
{
    RemoveFromGroups(mesh, removed);
    for (int p : removed) {
        delete mesh.fPoints[p];
        mesh.fPoints[p] = nullptr;
    }
    const auto first = mesh.fPoints.begin() + removed.front();
    const auto end = mesh.fPoints.begin() + mesh.fNumPoints;
    const auto kept = std::remove(first, end, nullptr);
    std::fill(kept, end, nullptr);
    mesh.fNumPoints -= static_cast<int>(removed.size());
}

// Removes every point without curve references in one pass. The result is the
// same as deleting them one at a time, first index first, without the quadratic
// cost or the nested repair passes.
void RemoveStrayPoints(M_Mesh& mesh)
{
    // Almost every repair pass finds none: look before building the renumbering.
    const auto points = mesh.fPoints.begin();
    if (std::none_of(points, points + mesh.fNumPoints, [](const M_Point* p) { return p->fNumCurves == 0; }))
        return;
    std::vector<int> newIndex(mesh.fNumPoints, -1);
    std::vector<int> removed;
    int kept = 0;
    for (int p = 0; p < mesh.fNumPoints; ++p) {
        if (mesh.fPoints[p]->fNumCurves == 0)
            removed.push_back(p);
        else
            newIndex[p] = kept++;
    }
    DeleteAndCompact(mesh, removed);
    for (int c = 0; c < mesh.fNumCurves; ++c) {
        M_Curve* curve = mesh.fCurves[c];
        for (int k = 0; k < curve->fNumPoints; ++k) {
            int& id = curve->fPointIDs[k];
            id = id >= 0 && id < static_cast<int>(newIndex.size()) ? newIndex[id] : -1;
        }
        // A reference to no point can only come from a mesh that was already
        // inconsistent; it is dropped rather than left to be followed.
        for (int k = curve->fNumPoints - 1; k >= 0; --k) {
            if (curve->fPointIDs[k] < 0) {
                ZavoConsole::PrintError("M_Mesh:Point - out of range");
                RemoveCurvePosition(mesh, c, k, false);
            }
        }
    }
}

// The touched indices that are still in range, ascending, each once.
std::vector<int> InRangeAscending(std::vector<int>& touched, int count)
{
    std::vector<int> indices;
    indices.swap(touched);
    indices.erase(std::remove_if(indices.begin(), indices.end(), [count](int i) { return i < 0 || i >= count; }),
                  indices.end());
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// Each curve position names a valid point that lists it, and the points list
// no other positions: the curve lists and the curves agree one to one.
bool ReferencesAgree(const M_Mesh& mesh)
{
    long references = 0;
    for (int c = 0; c < mesh.fNumCurves; ++c) {
        const M_Curve* curve = mesh.fCurves[c];
        for (int k = 0; k < curve->fNumPoints; ++k) {
            const M_Point* point = PointOrNull(mesh, curve->fPointIDs[k]);
            if (!point || CurveEntry(point, c, k) < 0)
                return false;
        }
        references += curve->fNumPoints;
    }
    long entries = 0;
    for (int p = 0; p < mesh.fNumPoints; ++p)
        entries += mesh.fPoints[p]->fNumCurves;
    return entries == references;
}

bool ShapeLacksEdges(const M_Shape* shape)
{
    return shape->fNumEdges == 0 || (shape->fNumEdges < 2 && shape->fHasFill);
}

bool GroupIsBroken(const M_PointGroup* group, int pointCount)
{
    if (group->fNumPoints == 0)
        return true;
    return std::any_of(group->fPointIDs.begin(), group->fPointIDs.end(),
                       [pointCount](int id) { return id < 0 || id >= pointCount; });
}

}  // namespace

// Frees the detached points and curves (ascending indices) and closes their gaps
// in one pass, leaving every index as deleting them one at a time would.
void M_Mesh::CompactDetached(const std::vector<int>& points, const std::vector<int>& curves)
{
    if (points.empty() && curves.empty())
        return;
    fTouchedCurves.clear();
    fTouchedPoints.clear();
    fEditsUntracked = true;
    std::vector<int> sortedCurves = curves;
    std::sort(sortedCurves.begin(), sortedCurves.end());
    const auto below = [](const std::vector<int>& removed, int id) {
        return static_cast<int>(std::lower_bound(removed.begin(), removed.end(), id) - removed.begin());
    };
    if (!sortedCurves.empty()) {
        for (int c : sortedCurves) {
            delete fCurves[c];
            fCurves[c] = nullptr;
        }
        const auto end = fCurves.begin() + fNumCurves;
        std::fill(std::remove(fCurves.begin(), end, nullptr), end, nullptr);
        fNumCurves -= static_cast<int>(sortedCurves.size());
        for (int p = 0; p < fNumPoints; ++p) {
            M_Point* point = fPoints[p];
            for (int e = 0; e < point->fNumCurves; ++e)
                point->fCurveIDs[e] -= below(sortedCurves, point->fCurveIDs[e]);
        }
        for (int s = 0; s < fNumShapes; ++s) {
            M_Shape* shape = fShapes[s];
            for (int e = 0; e < shape->fNumEdges; ++e)
                shape->fEdgeCurveIDs[e] -= below(sortedCurves, shape->fEdgeCurveIDs[e]);
        }
        const std::vector<M_Curve*> linked(fProfileLinkedCurves.begin(), fProfileLinkedCurves.end());
        for (M_Curve* curve : linked) {
            const int target = curve->ProfileCurveID();
            if (target < sortedCurves.front() || !curve->ProfileInSameMesh())
                continue;
            const bool gone = std::binary_search(sortedCurves.begin(), sortedCurves.end(), target);
            curve->SetProfileCurveID(gone ? -1 : target - below(sortedCurves, target));
        }
    }
    if (!points.empty()) {
        DeleteAndCompact(*this, points);
        FollowRemovedPoints(points);
    }
}

// The end of a batch of edits: the points they left without curves and the
// curves they emptied go at once, as the edits' own repairs would have removed
// them. The references all agree again.
void M_Mesh::CompactDeferred(const std::vector<int>& detachedCurves)
{
    std::vector<int> strays;
    for (int p = 0; p < fNumPoints; ++p) {
        if (fPoints[p]->fNumCurves == 0)
            strays.push_back(p);
    }
    CompactDetached(strays, detachedCurves);
    fEditsUntracked = false;
}

void M_Mesh::RepairDeferredCleanup()
{
    RelinkCurvesAndPoints();
    for (int s = 0; s < fNumShapes; ++s)
        if (fShapes[s]->fEdgesNeedSort)
            fShapes[s]->SortEdges();
    CleanupStrays();
}

void M_Mesh::CleanupStrays()
{
    if (!fCleanupEnabled)
        return;
    const int frame = fNumPoints > 0 ? fPoints[0]->fAnimPos.EditedChannel()->fCurFrame : 0;
    for (int c = 0; c < fNumCurves; ++c) {
        while (MergeOneRepeat(*this, c, frame)) {
        }
    }
    RemoveStrayPoints(*this);
    std::vector<int> shortCurves;
    for (int c = 0; c < fNumCurves; ++c) {
        if (fCurves[c]->fNumPoints < 2)
            shortCurves.push_back(c);
    }
    DeleteCurves(shortCurves);
    // A deleted one-point curve leaves its point without curves.
    if (!shortCurves.empty())
        RemoveStrayPoints(*this);
    RepairShapesAndGroups();
    fTouchedCurves.clear();
    fTouchedPoints.clear();
    fEditsUntracked = !ReferencesAgree(*this);
}

// CleanupStrays for a mesh that was clean before the edit: strays can only be
// where the edit worked, so only the curves it changed and the points that lost
// curves are looked at, in the order of the full pass.
void M_Mesh::RepairAfterEdit()
{
    if (!fCleanupEnabled) {
        // The strays stay until a full pass; later edits must not assume otherwise.
        fTouchedCurves.clear();
        fTouchedPoints.clear();
        fEditsUntracked = true;
        return;
    }
    if (fEditsUntracked) {
        CleanupStrays();
        return;
    }
    const int frame = RepairFrame();
    std::vector<int> curves = InRangeAscending(fTouchedCurves, fNumCurves);
    for (int c : curves) {
        while (MergeOneRepeat(*this, c, frame)) {
        }
    }
    fTouchedCurves = std::move(curves);
    if (fDeferredCurves) {
        DeleteShortTouchedCurves();
        while (fFirstKeptPoint < fNumPoints && fPoints[fFirstKeptPoint]->fNumCurves == 0)
            ++fFirstKeptPoint;
    } else {
        RemoveTouchedStrayPoints();
        if (DeleteShortTouchedCurves())
            RemoveTouchedStrayPoints();
    }
    RepairShapesAndGroups();
    fTouchedCurves.clear();
    fTouchedPoints.clear();
}

// The repeats merge at the frame of the first point, as the mesh is shown; in a
// batch, the strays of its earlier edits are not there any more.
int M_Mesh::RepairFrame() const
{
    const int first = fDeferredCurves ? fFirstKeptPoint : 0;
    return first < fNumPoints ? fPoints[first]->fAnimPos.EditedChannel()->fCurFrame : 0;
}

// The touched points that lie on no curve go, as RemoveStrayPoints removes
// them; the references to the points after the first one follow through their
// own curve lists.
void M_Mesh::RemoveTouchedStrayPoints()
{
    std::vector<int> removed = InRangeAscending(fTouchedPoints, fNumPoints);
    removed.erase(std::remove_if(removed.begin(), removed.end(), [this](int p) { return fPoints[p]->fNumCurves > 0; }),
                  removed.end());
    if (removed.empty())
        return;
    DeleteAndCompact(*this, removed);
    FollowRemovedPoints(removed);
}

// Touched curves of fewer than two points are deleted, lowest index first.
bool M_Mesh::DeleteShortTouchedCurves()
{
    std::vector<int> shortCurves = InRangeAscending(fTouchedCurves, fNumCurves);
    shortCurves.erase(std::remove_if(shortCurves.begin(), shortCurves.end(),
                                     [this](int c) { return fCurves[c]->fNumPoints >= 2; }),
                      shortCurves.end());
    // Each deletion lowers the later indices; a detached curve keeps its slot.
    const int shift = fDeferredCurves ? 0 : 1;
    for (std::size_t i = 0; i < shortCurves.size(); ++i)
        RemoveEmptiedCurve(shortCurves[i] - shift * static_cast<int>(i));
    return !shortCurves.empty();
}

void M_Mesh::RepairShapesAndGroups()
{
    for (int s = 0; s < fNumShapes;) {
        fShapes[s]->CleanupStrays();
        if (ShapeLacksEdges(fShapes[s])) {
            DeleteShape(s);
            s = 0;
            continue;
        }
        ++s;
    }
    for (int s = 0; s < fNumShapes; ++s) {
        if (fShapes[s]->fShapeID < 0)
            fShapes[s]->fShapeID = fNextShapeID++;
    }
    for (int g = 0; g < fNumGroups;) {
        if (GroupIsBroken(fGroups[g], fNumPoints)) {
            delete fGroups[g];
            std::move(fGroups.begin() + g + 1, fGroups.begin() + fNumGroups, fGroups.begin() + g);
            fGroups[--fNumGroups] = nullptr;
            g = 0;
            continue;
        }
        ++g;
    }
    for (int s = 0; s < fNumShapes; ++s)
        InvalidateShapePoints(fShapes[s]);
}

// ---- Dead ends --------------------------------------------------------------------------

namespace {

// Marks the points after `start` along curve c in direction `step` while they lie
// on fewer than two curves; true when any mark is new. Stops at a point already
// marked: its own walk covers what lies beyond.
bool WalkDeadEnd(M_Mesh& mesh, int c, int start, int step)
{
    const M_Curve* curve = mesh.fCurves[c];
    const int n = curve->fNumPoints;
    bool changed = false;
    for (int walked = 1, k = start + step; walked < n; ++walked, k += step) {
        if (curve->fClosed)
            k = Wrapped(k, n);
        else if (k < 0 || k >= n)
            break;
        M_Point* point = PointOrNull(mesh, curve->fPointIDs[k]);
        if (!point || point->fNumCurves >= 2 || point->fDeadEnd)
            break;
        point->fDeadEnd = true;
        changed = true;
    }
    return changed;
}

bool NeighboursAllDead(const M_Mesh& mesh, const M_Point* point)
{
    for (int e = 0; e < point->fNumCurves; ++e) {
        const int c = point->fCurveIDs[e];
        if (c < 0 || c >= mesh.fNumCurves)
            continue;
        const M_Curve* curve = mesh.fCurves[c];
        const int n = curve->fNumPoints;
        const int k = point->fCurvePointIndices[e];
        for (int side : {-1, 1}) {
            int j = k + side;
            if (curve->fClosed)
                j = Wrapped(j, n);
            else if (j < 0 || j >= n)
                continue;
            const M_Point* neighbour = PointOrNull(mesh, curve->fPointIDs[j]);
            if (neighbour && !neighbour->fDeadEnd)
                return false;
        }
    }
    return true;
}

}  // namespace

void M_Mesh::EvaluateDeadEnds(bool unselectedAreDead)
{
    for (int p = 0; p < fNumPoints; ++p) {
        M_Point* point = fPoints[p];
        point->fDeadEnd = point->IsEndpoint() || (unselectedAreDead && !point->fSelected);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int p = 0; p < fNumPoints; ++p) {
            M_Point* point = fPoints[p];
            if (!point->fDeadEnd)
                continue;
            for (int e = 0; e < point->fNumCurves; ++e) {
                const int c = point->fCurveIDs[e];
                if (c < 0 || c >= fNumCurves)
                    continue;
                changed = WalkDeadEnd(*this, c, point->fCurvePointIndices[e], 1) || changed;
                changed = WalkDeadEnd(*this, c, point->fCurvePointIndices[e], -1) || changed;
            }
        }
        for (int p = 0; p < fNumPoints; ++p) {
            M_Point* point = fPoints[p];
            if (!point->fDeadEnd && point->fNumCurves >= 2 && NeighboursAllDead(*this, point)) {
                point->fDeadEnd = true;
                changed = true;
            }
        }
    }
}
