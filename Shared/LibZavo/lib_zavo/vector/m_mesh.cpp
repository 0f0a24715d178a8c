/*
 * Builds, copies, appends, searches and reads a mesh whose objects name each other by array index,
 * so whatever lands behind existing objects has its indices shifted by the counts held before.
 * Those counts, not the vector sizes, tell which slots are live. The legacy text read runs through
 * Load, which hands each keyword to a helper, counts the new records in, and ends in FinishLoad to
 * relink points, repair strays and update the stacking order. Taking raw points or curves,
 * relinking and reading set fEditsUntracked, which makes the next repair scan the whole mesh.
 */
#include "m_mesh.h"

#include "channeltextio.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "pf_iostream.h"
#include "workersettings.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The source path and step lines that legacy read errors name; documents and
// their support tooling match on these texts.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/m_mesh.cpp";
enum StepLine {
    kLineNextToken = 573,
    kLineCurveInterpretation = 587,
    kLinePointCount = 593,
    kLinePointRecord = 603,
    kLineCurveCount = 610,
    kLineCurveRecord = 620,
    kLineNextShapeID = 627,
    kLineAnimShapeOrder = 635,
    kLineShapeOrder = 643,
    kLineShapeOrderDiscarded = 649,
    kLineShapeCount = 663,
    kLineShapeRecord = 673,
    kLineGroupCount = 686,
    kLineGroupRecord = 696,
};

bool ReadError(PF_IoStream* stream, StepLine line)
{
    return ChannelTextIo::ReadError(stream, kSourceFile, line);
}

// Deletes just the live slots and nulls them, but leaves the vector at its size, so the separate
// capacity field stays true and the slots can be reused.
template <class T>
void DeleteAll(std::vector<T*>& slots, int& count)
{
    for (int i = 0; i < count; ++i) {
        delete slots[i];
        slots[i] = nullptr;
    }
    count = 0;
}

// A keyword read twice replaces the records of its first reading.
template <class T>
void DeleteSlots(std::vector<T*>& slots, int base, int count)
{
    // Starting at the base spares the objects the mesh held before the read began.
    for (int i = base; i < base + count; ++i) {
        delete slots[i];
        slots[i] = nullptr;
    }
}

// Room for `adding` more objects after `count`: when count + adding reaches the
// capacity, the capacity becomes twice their sum.
template <class T>
void Reserve(std::vector<T*>& slots, int count, int& capacity, int adding)
{
    // With a capacity of 16, 10 objects and 5 more leave it alone, while 10 and 6 reach it and
    // raise it to 32.
    if (count + adding >= capacity) {
        capacity = 2 * (count + adding);
        slots.resize(capacity, nullptr);
    }
}

// Grows only when full, by doubling, so a long run of appends stays cheap. The floor of 2 lets a
// capacity of 0 grow as well. The list owns the item from here on.
template <class T>
void Append(std::vector<T*>& slots, int& count, int& capacity, T* item)
{
    if (count >= capacity) {
        capacity = std::max(2 * capacity, 2);
        slots.resize(capacity, nullptr);
    }
    slots[count++] = item;
}

// Searched from the end: the item asked about is most often the one just added
// (a curve being drawn or read asks for its newest point), so building a mesh
// stays linear. Every item stands in its list once.
template <class T>
int IndexOf(const std::vector<T*>& slots, int count, const T* item)
{
    for (int i = count - 1; i >= 0; --i) {
        if (slots[i] == item)
            return i;
    }
    return -1;
}

// A count of records that each take at least `minBytes` of text must fit in
// what is left of the stream.
bool CountFits(PF_IoStream* stream, int count, int minBytes)
{
    // Refuses a damaged count before any memory is reserved for it. With 100 bytes left and 8 per
    // record, 12 records pass and 13 do not; a negative count fails too.
    const int left = std::max(0, stream->FileSize() - stream->FilePos());
    return count >= 0 && count <= left / minBytes;
}

}  // namespace

// The starting sizes must equal the defaults of the capacity fields, 16 for points and 2 for the
// rest, because growth is decided by those fields and not by the vectors' own sizes.
M_Mesh::M_Mesh()
    : fCurveInterpretation(ZavoGlobals::CurveInterpretation),
      fPoints(16, nullptr),
      fCurves(2, nullptr),
      fShapes(2, nullptr),
      fGroups(2, nullptr)
{
}

M_Mesh::~M_Mesh()
{
    Empty();
}

// A shape that new shapes take their style from outlives its mesh as a
// stand-alone copy of its style properties.
void M_Mesh::KeepNewShapeTemplate()
{
    for (int s = 0; s < fNumShapes; ++s) {
        if (!WorkerSettings::IsApplicationTemplate(fShapes[s]))
            continue;
        // Made on first need and then reused, so later calls overwrite the style held in the same
        // object.
        if (!ZavoGlobals::NewShapePropertiesWhenNULL)
            ZavoGlobals::NewShapePropertiesWhenNULL = new M_Shape(0);
        ZavoGlobals::NewShapePropertiesWhenNULL->CopyStyleProperties(fShapes[s], false, false, nullptr, nullptr);
        // Points the global at the copy, since the shape it was taken from is about to be deleted
        // with its mesh.
        ZavoGlobals::NewShapeProperties = ZavoGlobals::NewShapePropertiesWhenNULL;
    }
}

void M_Mesh::Empty()
{
    // Must come first: it reads the shapes, which are deleted further down.
    KeepNewShapeTemplate();
    DeleteAll(fPoints, fNumPoints);
    DeleteAll(fCurves, fNumCurves);
    // The set holds bare pointers to the curves just deleted, so it may not outlive them.
    fProfileLinkedCurves.clear();
    DeleteAll(fShapes, fNumShapes);
    DeleteAll(fGroups, fNumGroups);
    fTouchedCurves.clear();
    fTouchedPoints.clear();
    fEditsUntracked = false;
}

// The copy keeps the source's array positions, so the index references between objects need no
// shifting here. Settings and capacities come along too.
void M_Mesh::Copy(const M_Mesh& src)
{
    Empty();
    fShapeOrder = src.fShapeOrder;
    fCleanupEnabled = src.fCleanupEnabled;
    fLonePointPending = src.fLonePointPending;
    fLonePoint = src.fLonePoint;
    fCurveInterpretation = src.fCurveInterpretation;
    fAnimatedShapeOrder = src.fAnimatedShapeOrder;
    fPointCapacity = src.fPointCapacity;
    fPoints.assign(fPointCapacity, nullptr);
    // The member count is the loop variable, so at each step it covers exactly the objects already
    // copied. The curve, shape and group loops work the same way.
    for (fNumPoints = 0; fNumPoints < src.fNumPoints; ++fNumPoints)
        fPoints[fNumPoints] = src.fPoints[fNumPoints]->CopyFor(this);
    fCurveCapacity = src.fCurveCapacity;
    fCurves.assign(fCurveCapacity, nullptr);
    for (fNumCurves = 0; fNumCurves < src.fNumCurves; ++fNumCurves)
        fCurves[fNumCurves] = src.fCurves[fNumCurves]->CopyFor(this);
    fShapeCapacity = src.fShapeCapacity;
    fShapes.assign(fShapeCapacity, nullptr);
    for (fNumShapes = 0; fNumShapes < src.fNumShapes; ++fNumShapes)
        fShapes[fNumShapes] = src.fShapes[fNumShapes]->CopyFor(this);
    fNextShapeID = src.fNextShapeID;
    fGroupCapacity = src.fGroupCapacity;
    fGroups.assign(fGroupCapacity, nullptr);
    for (fNumGroups = 0; fNumGroups < src.fNumGroups; ++fNumGroups) {
        const M_PointGroup* from = src.fGroups[fNumGroups];
        M_PointGroup* group = new M_PointGroup(this);
        group->fName = from->fName;
        group->fNumPoints = from->fNumPoints;
        group->fPointIDs = from->fPointIDs;
        fGroups[fNumGroups] = group;
    }
    fContinuousTriangulation = src.fContinuousTriangulation;
    // The source's lists of touched curves and points are not copied. If it has edits waiting for
    // repair, the copy falls back to a full scan instead.
    fEditsUntracked = src.fEditsUntracked || !src.fTouchedCurves.empty() || !src.fTouchedPoints.empty();
}

void M_Mesh::AppendCopyOf(const M_Mesh& src)
{
    // Both bases are taken before anything is appended. With 10 points held, point 2 of src
    // becomes point 12, and each curve and group that names it must be shifted by the same 10. src
    // must be another mesh, as the loops run to its live counts.
    const int pointBase = fNumPoints;
    const int curveBase = fNumCurves;
    for (int i = 0; i < src.fNumPoints; ++i) {
        M_Point* point = src.fPoints[i]->CopyFor(this);
        for (int k = 0; k < point->fNumCurves; ++k)
            point->fCurveIDs[k] += curveBase;
        TakePoint(point);
    }
    for (int i = 0; i < src.fNumCurves; ++i) {
        // Copied without a mesh and attached by TakeCurve, so the profile link is noted only after
        // its curve id has been shifted.
        M_Curve* curve = src.fCurves[i]->CopyFor(nullptr);
        for (int k = 0; k < curve->fNumPoints; ++k)
            curve->fPointIDs[k] += pointBase;
        // Only a link to a curve of the same mesh moves with the curves. A link into another layer
        // keeps its id, and a negative id stays as it is.
        if (curve->ProfileInSameMesh() && curve->ProfileCurveID() >= 0)
            curve->SetProfileCurveID(curve->ProfileCurveID() + curveBase);
        TakeCurve(curve);
    }
    for (int i = 0; i < src.fNumShapes; ++i) {
        // Copied without a mesh: its edges are sorted once they name this mesh's curves.
        M_Shape* shape = src.fShapes[i]->CopyFor(nullptr);
        for (int e = 0; e < shape->fNumEdges; ++e)
            shape->fEdgeCurveIDs[e] += curveBase;
        // Clearing the id makes TakeShape hand out a fresh one, so the copy can't share an id with
        // a shape already here.
        shape->fShapeID = -1;
        TakeShape(shape);
        // Takes an index, so the shape must already stand in the array; it is the last one.
        AddShapeToOrdering(fNumShapes - 1);
    }
    for (int i = 0; i < src.fNumGroups; ++i) {
        const M_PointGroup* from = src.fGroups[i];
        auto* group = new M_PointGroup(this);
        group->fName = from->fName;
        for (int id : from->fPointIDs)
            group->AddPointID(id + pointBase);
        Append(fGroups, fNumGroups, fGroupCapacity, group);
    }
}

void M_Mesh::TakePoint(M_Point* point)
{
    fEditsUntracked = true;
    point->fMesh = this;
    Append(fPoints, fNumPoints, fPointCapacity, point);
}

void M_Mesh::TakeCurve(M_Curve* curve)
{
    fEditsUntracked = true;
    // Set before the link is noted, so the curve already belongs to this mesh when it enters the
    // index.
    curve->fMesh = this;
    NoteProfileLink(curve);
    Append(fCurves, fNumCurves, fCurveCapacity, curve);
}

void M_Mesh::TakeShape(M_Shape* shape)
{
    shape->fMesh = this;
    // An id the caller has set is kept as it is; fNextShapeID moves on only when one is handed
    // out.
    if (shape->fShapeID < 0)
        shape->fShapeID = fNextShapeID++;
    Append(fShapes, fNumShapes, fShapeCapacity, shape);
    shape->SortEdges();
}

// ---- Accessors -------------------------------------------------------------------

M_Point* M_Mesh::Point(int i) const
{
    // Compared with the live count and not the vector's size, so a spare slot counts as out of
    // range. The three accessors below do the same.
    if (i < 0 || i >= fNumPoints) {
        ZavoConsole::PrintError("M_Mesh:Point - out of range");
        return nullptr;
    }
    return fPoints[i];
}

M_Curve* M_Mesh::Curve(int i) const
{
    if (i < 0 || i >= fNumCurves) {
        ZavoConsole::PrintError("M_Mesh:Curve - out of range");
        return nullptr;
    }
    return fCurves[i];
}

M_Shape* M_Mesh::Shape(int i) const
{
    if (i < 0 || i >= fNumShapes) {
        ZavoConsole::PrintError("M_Mesh:Shape - out of range");
        return nullptr;
    }
    return fShapes[i];
}

M_PointGroup* M_Mesh::Group(int i) const
{
    if (i < 0 || i >= fNumGroups) {
        ZavoConsole::PrintError("M_Mesh:Group - out of range");
        return nullptr;
    }
    return fGroups[i];
}

// Summed in 64 bits from the first addition on. Two shapes with 4 and 5 edges and one group of 3
// points give 3 + 9 + 3 = 15.
long long M_Mesh::CountShapesAndGroupsHeld() const
{
    long long held = static_cast<long long>(fNumShapes) + fNumGroups;
    for (int s = 0; s < fNumShapes; ++s)
        held += fShapes[s]->fNumEdges;
    for (int g = 0; g < fNumGroups; ++g)
        held += fGroups[g]->fNumPoints;
    return held;
}

int M_Mesh::CountVisiblePoints() const
{
    return static_cast<int>(std::count_if(fPoints.begin(), fPoints.begin() + fNumPoints,
                                          [](const M_Point* p) { return !p->fHidden; }));
}

M_Point* M_Mesh::VisiblePoint(int i) const
{
    if (i < 0)
        return nullptr;
    for (int k = 0; k < fNumPoints; ++k) {
        // The index counts down on visible points alone, because the hidden test cuts the
        // expression short. For visible, hidden, visible and i = 1, the first point lowers i to 0,
        // the second is passed over and the third is returned.
        if (!fPoints[k]->fHidden && i-- == 0)
            return fPoints[k];
    }
    return nullptr;
}

M_Shape* M_Mesh::ShapeByName(const char* name) const
{
    for (int i = 0; i < fNumShapes; ++i) {
        // A null name is searched for as an empty one, and the first match in stored order wins.
        if (std::strcmp(fShapes[i]->Name(), name ? name : "") == 0)
            return fShapes[i];
    }
    return nullptr;
}

M_Shape* M_Mesh::ShapeByID(int id) const
{
    for (int i = 0; i < fNumShapes; ++i) {
        if (fShapes[i]->fShapeID == id)
            return fShapes[i];
    }
    return nullptr;
}

int M_Mesh::PointID(const M_Point* point) const
{
    return IndexOf(fPoints, fNumPoints, point);
}

int M_Mesh::CurveID(const M_Curve* curve) const
{
    return IndexOf(fCurves, fNumCurves, curve);
}

int M_Mesh::ShapeID(const M_Shape* shape) const
{
    return IndexOf(fShapes, fNumShapes, shape);
}

int M_Mesh::GroupID(const M_PointGroup* group) const
{
    return IndexOf(fGroups, fNumGroups, group);
}

// ---- Groups ----------------------------------------------------------------------

void M_Mesh::AddGroup(const char* name)
{
    if (fNumGroups == fGroupCapacity && fGroupCapacity != 0) {
        fGroupCapacity *= 2;
        fGroups.resize(fGroupCapacity, nullptr);
    }
    std::string cleaned;
    for (const char* c = name ? name : ""; *c; ++c) {
        if (*c != '"')
            cleaned += *c;
    }
    bool anySelected = false;
    for (int i = 0; i < fNumPoints && !anySelected; ++i)
        anySelected = fPoints[i]->fSelected;
    // Without a selection nothing is made, and an existing group of that name stays untouched.
    if (!anySelected)
        return;
    M_PointGroup* group = new M_PointGroup(this);
    group->fName = cleaned.c_str();
    for (int i = 0; i < fNumPoints; ++i) {
        if (fPoints[i]->fSelected)
            group->AddPointID(i);
    }
    for (int g = 0; g < fNumGroups; ++g) {
        if (std::strcmp(fGroups[g]->Name(), cleaned.c_str()) == 0) {
            delete fGroups[g];
            // The namesake is replaced in its own slot, so the indices of the other groups don't
            // move.
            fGroups[g] = group;
            return;
        }
    }
    Append(fGroups, fNumGroups, fGroupCapacity, group);
}

void M_Mesh::SelectGroup(const char* name)
{
    for (int g = 0; g < fNumGroups; ++g) {
        const M_PointGroup* group = fGroups[g];
        if (std::strcmp(group->Name(), name ? name : "") != 0)
            continue;
        // Adds to the present selection without clearing it. Ids that name no live point are
        // passed over.
        for (int id : group->fPointIDs) {
            if (id >= 0 && id < fNumPoints)
                fPoints[id]->fSelected = true;
        }
        return;
    }
}

void M_Mesh::DeleteGroup(const char* name)
{
    // Group names never hold double quotes (AddGroup drops them), so neither does the search.
    std::string cleaned;
    for (const char* c = name ? name : ""; *c; ++c) {
        if (*c != '"')
            cleaned += *c;
    }
    for (int g = 0; g < fNumGroups; ++g) {
        if (std::strcmp(fGroups[g]->Name(), cleaned.c_str()) != 0)
            continue;
        delete fGroups[g];
        // Closes the gap by moving the later pointers down one slot, which keeps the order of the
        // groups. The old last slot then holds a second copy of a pointer, or the deleted one, and
        // has to be nulled so that nothing frees it again.
        std::move(fGroups.begin() + g + 1, fGroups.begin() + fNumGroups, fGroups.begin() + g);
        fGroups[--fNumGroups] = nullptr;
        return;
    }
}

void M_Mesh::RelinkCurvesAndPoints()
{
    fEditsUntracked = true;  // a point may lose entries no curve backed
    // All lists are emptied before any is filled, because one curve can add entries to many
    // points.
    for (int i = 0; i < fNumPoints; ++i)
        fPoints[i]->ClearCurveList();
    for (int c = 0; c < fNumCurves; ++c) {
        const M_Curve* curve = fCurves[c];
        for (int k = 0; k < curve->fNumPoints; ++k) {
            const int id = curve->fPointIDs[k];
            // Records the curve and the position on it: if curve 2 runs through points 5 and 7,
            // point 5 gets (2, 0) and point 7 gets (2, 1). Ids outside the live points are
            // skipped.
            if (id >= 0 && id < fNumPoints)
                fPoints[id]->AppendCurve(c, k);
        }
    }
}

// ---- Legacy text ------------------------------------------------------------------

bool M_Mesh::LoadPoints(PF_IoStream* stream, int pointBase, int curveBase, int* added)
{
    int count = 0;
    if (!stream->ReadInt(&count) || !CountFits(stream, count, 8))
        return ReadError(stream, kLinePointCount);
    // Makes room for the whole block at once. The new points go into slots past fNumPoints, which
    // Load raises later.
    Reserve(fPoints, pointBase, fPointCapacity, count);
    for (int i = 0; i < count; ++i) {
        M_Point* point = new M_Point(0);
        point->fMesh = this;
        delete fPoints[pointBase + i];
        fPoints[pointBase + i] = point;
        *added = i + 1;
        // The record is stored and counted in *added before it is read, so one that fails half way
        // still reaches the mesh's count and is freed with it. The other three readers follow the
        // same order.
        if (!point->Load(stream, curveBase))
            return ReadError(stream, kLinePointRecord);
    }
    *added = count;
    return true;
}

bool M_Mesh::LoadCurves(PF_IoStream* stream, int pointBase, int curveBase, int* added)
{
    int count = 0;
    if (!stream->ReadInt(&count) || !CountFits(stream, count, 4))
        return ReadError(stream, kLineCurveCount);
    Reserve(fCurves, curveBase, fCurveCapacity, count);
    for (int i = 0; i < count; ++i) {
        M_Curve* curve = new M_Curve();
        curve->fMesh = this;
        ForgetProfileLink(fCurves[curveBase + i]);
        delete fCurves[curveBase + i];
        fCurves[curveBase + i] = curve;
        *added = i + 1;
        // Shifts the point ids by pointBase but leaves their range to Load, since the points may
        // not have been read yet.
        if (!curve->Load(stream, pointBase))
            return ReadError(stream, kLineCurveRecord);
    }
    *added = count;
    return true;
}

bool M_Mesh::LoadGroups(PF_IoStream* stream, int pointBase, int groupBase, int* added)
{
    int count = 0;
    if (!stream->ReadInt(&count) || !CountFits(stream, count, 4))
        return ReadError(stream, kLineGroupCount);
    Reserve(fGroups, groupBase, fGroupCapacity, count);
    for (int i = 0; i < count; ++i) {
        M_PointGroup* group = new M_PointGroup(this);
        delete fGroups[groupBase + i];
        fGroups[groupBase + i] = group;
        *added = i + 1;
        if (!group->Load(stream, pointBase))
            return ReadError(stream, kLineGroupRecord);
    }
    *added = count;
    return true;
}

bool M_Mesh::LoadShapes(PF_IoStream* stream, int pointBase, int curveBase, int shapeBase, int* added,
                        const char* documentPath, ZavoDoc* document)
{
    int count = 0;
    if (!stream->ReadInt(&count) || !CountFits(stream, count, 16))
        return ReadError(stream, kLineShapeCount);
    // Shapes grow through ExpandShapeList rather than Reserve, by the same rule: 2 slots and 2 new
    // shapes in an empty mesh lead to 4.
    if (shapeBase + count >= fShapeCapacity)
        ExpandShapeList(2 * (shapeBase + count));
    for (int i = 0; i < count; ++i) {
        M_Shape* shape = new M_Shape(0);
        shape->fMesh = this;
        delete fShapes[shapeBase + i];
        fShapes[shapeBase + i] = shape;
        *added = i + 1;
        if (!shape->Load(stream, curveBase, documentPath, document))
            return ReadError(stream, kLineShapeRecord);
        // When the mesh held points before the read, the stored ids could clash with those of its
        // shapes, so new ones are given out. Otherwise the ids stay as read.
        if (pointBase != 0)
            shape->fShapeID = fNextShapeID++;
    }
    *added = count;
    return true;
}

// Looks only at the curves from curveBase on, and fails on the first point id that is negative or
// not below pointCount.
bool M_Mesh::CurvePointsExist(int curveBase, int curveCount, int pointCount) const
{
    for (int c = curveBase; c < curveBase + curveCount; ++c) {
        const M_Curve* curve = fCurves[c];
        for (int k = 0; k < curve->fNumPoints; ++k) {
            if (curve->fPointIDs[k] < 0 || curve->fPointIDs[k] >= pointCount)
                return false;
        }
    }
    return true;
}

// Takes the keyword blocks in whatever order they come, until "]" or an empty token. On failure
// the records read so far stay in the mesh, which owns them.
bool M_Mesh::Load(PF_IoStream* stream, bool, const char* documentPath, ZavoDoc* document)
{
    const int keptInterpretation = fCurveInterpretation;
    const bool keptAnimatedOrder = fAnimatedShapeOrder;
    fEditsUntracked = true;  // a read that fails half way leaves what it read
    // A disk file starts from the legacy rules and leaves them only if it carries its own
    // curve_interpretation.
    if (stream->IsDiskFile())
        fCurveInterpretation = CURVE_INTERP_LEGACY;
    // The bases stay fixed for the whole read.
    const int p0 = fNumPoints, c0 = fNumCurves, s0 = fNumShapes, g0 = fNumGroups;
    int points = 0, curves = 0, shapes = 0, groups = 0;
    // Objects read so far are kept in their slots past the counts; a failed read
    // must not leave them unowned, so they are counted in before returning.
    auto adopt = [&](bool ok) {
        // Each count is set from its base and not added to, so calling this more than once is
        // harmless: 10 points held and 4 read give 14 each time.
        fNumPoints = p0 + points;
        fNumCurves = c0 + curves;
        fNumShapes = s0 + shapes;
        fNumGroups = g0 + groups;
        return ok;
    };
    char token[256];
    for (;;) {
        if (!stream->ReadString(sizeof token, token))
            return adopt(ReadError(stream, kLineNextToken));
        if (std::strcmp(token, "[") == 0)
            continue;
        if (token[0] == '\0' || std::strcmp(token, "]") == 0)
            break;
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        if (std::strcmp(token, "curve_interpretation") == 0) {
            if (!stream->ReadInt(&fCurveInterpretation))
                return adopt(ReadError(stream, kLineCurveInterpretation));
        } else if (std::strcmp(token, "points") == 0) {
            DeleteSlots(fPoints, p0, points);
            points = 0;
            if (!LoadPoints(stream, p0, c0, &points))
                return adopt(false);
        } else if (std::strcmp(token, "curves") == 0) {
            DeleteSlots(fCurves, c0, curves);
            curves = 0;
            if (!LoadCurves(stream, p0, c0, &curves))
                return adopt(false);
        } else if (std::strcmp(token, "next_shape_id") == 0) {
            int id = 0;
            if (!stream->ReadInt(&id))
                return adopt(ReadError(stream, kLineNextShapeID));
            // The number is read in either case to move the stream past it, but it is used only if
            // the mesh had no points before.
            if (p0 == 0)
                fNextShapeID = id;
        } else if (std::strcmp(token, "anim_shape_order") == 0) {
            if (!stream->ReadBool(&fAnimatedShapeOrder))
                return adopt(ReadError(stream, kLineAnimShapeOrder));
        } else if (std::strcmp(token, "shape_order") == 0) {
            if (p0 == 0) {
                if (!fShapeOrder.Load(stream, true, false))
                    return adopt(ReadError(stream, kLineShapeOrder));
            } else {
                // The stored order can't replace that of a mesh with content, yet its text must
                // still be consumed. FinishLoad adds the new shapes to the existing order instead.
                AnimString discarded;
                if (!discarded.Load(stream, true, false))
                    return adopt(ReadError(stream, kLineShapeOrderDiscarded));
            }
        } else if (std::strcmp(token, "shapes") == 0) {
            DeleteSlots(fShapes, s0, shapes);
            shapes = 0;
            // Shapes see the points and curves announced so far.
            adopt(true);
            // Dead ends are worked out only once each curve read names live points; curves that
            // come ahead of their points fail this test and the marking is skipped.
            if (stream->IsDiskFile() && CurvePointsExist(c0, curves, fNumPoints))
                MarkDeadEndsForShapes();
            if (!LoadShapes(stream, p0, c0, s0, &shapes, documentPath, document))
                return adopt(false);
        } else if (std::strcmp(token, "groups") == 0) {
            DeleteSlots(fGroups, g0, groups);
            groups = 0;
            if (!LoadGroups(stream, p0, g0, &groups))
                return adopt(false);
        } else {
            ChannelTextIo::UnknownKeyword(stream, token);
            return adopt(false);
        }
    }
    adopt(true);
    // Checked at the end because a points block may follow the curves that use it. The counts are
    // already raised, so a failure here leaves nothing unowned.
    if (!CurvePointsExist(c0, curves, fNumPoints))
        return ReadError(stream, kLineCurveRecord);
    // Text appended to a mesh with points must not change that mesh's own settings, so the values
    // saved at the start come back.
    if (p0 != 0) {
        fCurveInterpretation = keptInterpretation;
        fAnimatedShapeOrder = keptAnimatedOrder;
    }
    FinishLoad(false, s0);
    return true;
}

// Shapes read from a document file take their edges' dead-end marks from the
// points. The marks follow the points' curve lists, so those are rebuilt from
// the curves first: the stored lists are not trusted.
void M_Mesh::MarkDeadEndsForShapes()
{
    RelinkCurvesAndPoints();
    EvaluateDeadEnds(false);
}

// The end of every read: the repairs, distinct shape names, the points' curve
// lists rebuilt from the curves, and the stacking order brought up to date.
void M_Mesh::FinishLoad(bool skipCleanup, int shapeBase)
{
    // The repairs below rely on the points' curve lists, so these must match the curves first.
    RelinkCurvesAndPoints();
    if (!skipCleanup) {
        for (int s = 0; s < fNumShapes; ++s)
            fShapes[s]->CleanupStrays();
        CleanupStrays();
        EvaluateDeadEnds(false);
    }
    IncrementShapeNames();
    // Done again because the repairs can remove points and curves, which shifts the indices the
    // lists hold.
    RelinkCurvesAndPoints();
    const char* order = fShapeOrder.GetValue(0);
    // With no order text yet, the present array order becomes the stacking order.
    if (!order || !*order)
        StoreShapeOrder();
    if (shapeBase > 0) {
        for (int s = shapeBase; s < fNumShapes; ++s)
            AddShapeToOrdering(s);
        CleanupShapeOrdering();
    }
    // Relinking a clean mesh makes no strays.
    fEditsUntracked = skipCleanup || !fCleanupEnabled;
}

// ---- Edit tracking ------------------------------------------------------------------

void M_Mesh::NoteTouchedCurve(int curve)
{
    fTouchedCurves.push_back(curve);
}

void M_Mesh::NoteTouchedPoint(int point)
{
    fTouchedPoints.push_back(point);
}

// A removed object leaves the list; later indices move down with their objects.
void M_Mesh::ForgetIndex(std::vector<int>& indices, int removed)
{
    // Erases each occurrence, as an index may have been noted several times. It comes before the
    // shift, so no remaining entry equals the removed one: taking 3 out of 2, 5, 3, 7 leaves 2, 4,
    // 6.
    indices.erase(std::remove(indices.begin(), indices.end(), removed), indices.end());
    for (int& index : indices) {
        if (index > removed)
            --index;
    }
}
