// The JSON "Mesh" object: reading (appending to what the mesh holds) and writing.
#include "m_mesh.h"

#include "m_curve.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <functional>

namespace {

// Room for `adding` more objects after `count`: when count + adding reaches the
// capacity, the capacity becomes twice their sum.
template <class T>
void Reserve(std::vector<T*>& slots, int count, int& capacity, int adding)
{
    if (count + adding >= capacity) {
        capacity = 2 * (count + adding);
        slots.resize(capacity, nullptr);
    }
}

template <class T>
void WriteArray(ZavoDocWriter& writer, const char* key, const std::vector<T*>& items, int count)
{
    writer.writeKey(key);
    writer.startArray();
    for (int i = 0; i < count; ++i)
        items[i]->Save(writer);
    writer.endArray();
}

}  // namespace

void M_Mesh::Save(ZavoDocWriter& writer, const char* documentPath)
{
    for (int s = 0; s < fNumShapes; ++s)
        fShapes[s]->CleanupStrays();
    CleanupStrays();
    writer.startObject();
    writer.writeValue("type", "Mesh");
    writer.writeValue("curve_interpretation", fCurveInterpretation);
    writer.writeValue("next_shape_id", fNextShapeID);
    writer.writeValue("anim_shape_order", fAnimatedShapeOrder);
    writer.writeKey("shape_order");
    fShapeOrder.Save(writer, true, false);
    WriteArray(writer, "points", fPoints, fNumPoints);
    WriteArray(writer, "curves", fCurves, fNumCurves);
    // A shape with neither fill nor outline draws nothing and is not stored in a
    // document file. It stays in the open mesh: a save (an autosave on a worker
    // thread among them) must not change the drawing outside undo.
    const bool toFile = !writer.fDocPath.IsEmpty();
    writer.writeKey("shapes");
    writer.startArray();
    for (int s = 0; s < fNumShapes; ++s) {
        if (!toFile || fShapes[s]->fHasFill || fShapes[s]->fHasOutline)
            fShapes[s]->Save(writer, documentPath);
    }
    writer.endArray();
    writer.writeKey("groups");
    writer.startArray();
    for (int g = 0; g < fNumGroups; ++g)
        fGroups[g]->Save(writer);
    writer.endArray();
    writer.endObject();
}

// A curve may only name points of the mesh: references past them are dropped.
void M_Mesh::DropMissingCurvePoints(int curveBase)
{
    for (int c = curveBase; c < fNumCurves; ++c) {
        M_Curve* curve = fCurves[c];
        for (int k = curve->fNumPoints - 1; k >= 0; --k) {
            if (curve->fPointIDs[k] < 0 || curve->fPointIDs[k] >= fNumPoints)
                curve->DeletePoint(k, false);
        }
    }
}

// Each object is counted in as soon as it has its slot, so that a read failure
// (an exception of the reader) leaves nothing unowned.
void M_Mesh::ReadJSONArrays(const ZavoDocReader& reader, int p0, int c0, int s0, int g0, const char* documentPath,
                            ZavoDoc* document)
{
    Reserve(fPoints, p0, fPointCapacity, reader.arraySize("points"));
    reader.readArray("points", false, [&](unsigned int i) {
        M_Point* point = new M_Point(0);
        point->fMesh = this;
        fPoints[p0 + i] = point;
        fNumPoints = p0 + i + 1;
        const auto readPoint = [&] { point->Load(reader, c0); };
        reader.readObject(true, std::cref(readPoint));  // by reference: std::function allocates nothing
    });
    Reserve(fCurves, c0, fCurveCapacity, reader.arraySize("curves"));
    reader.readArray("curves", false, [&](unsigned int i) {
        M_Curve* curve = new M_Curve();
        curve->fMesh = this;
        fCurves[c0 + i] = curve;
        fNumCurves = c0 + i + 1;
        const auto readCurve = [&] { curve->Load(reader, p0); };
        reader.readObject(true, std::cref(readCurve));
    });
    DropMissingCurvePoints(c0);
    const int shapeCount = reader.arraySize("shapes");
    if (s0 + shapeCount >= fShapeCapacity)
        ExpandShapeList(2 * (s0 + shapeCount));
    if (!reader.fDocPath.IsEmpty())
        MarkDeadEndsForShapes();
    reader.readArray("shapes", false, [&](unsigned int i) {
        M_Shape* shape = new M_Shape(0);
        shape->fMesh = this;
        fShapes[s0 + i] = shape;
        fNumShapes = s0 + i + 1;
        reader.readObject(true, [&] { shape->Load(reader, c0, documentPath, document); });
        if (p0 != 0)
            shape->fShapeID = fNextShapeID++;
    });
    Reserve(fGroups, g0, fGroupCapacity, reader.arraySize("groups"));
    reader.readArray("groups", false, [&](unsigned int i) {
        M_PointGroup* group = new M_PointGroup(this);
        fGroups[g0 + i] = group;
        fNumGroups = g0 + i + 1;
        reader.readObject(true, [&] { group->Load(reader, p0); });
    });
}

void M_Mesh::Load(const ZavoDocReader& reader, bool skipCleanup, const char* documentPath, ZavoDoc* document)
{
    const int keptInterpretation = fCurveInterpretation;
    const bool keptAnimatedOrder = fAnimatedShapeOrder;
    fEditsUntracked = true;  // a read that throws half way leaves what it read
    // A document that does not store its interpretation predates the current
    // rule; snapshots keep the mesh's own.
    if (!reader.fDocPath.IsEmpty())
        fCurveInterpretation = CURVE_INTERP_LEGACY;
    const int p0 = fNumPoints, c0 = fNumCurves, s0 = fNumShapes, g0 = fNumGroups;
    int nextShapeID = 0;
    reader.readValue("curve_interpretation", fCurveInterpretation, false);
    reader.readValue("next_shape_id", nextShapeID, false);
    reader.readValue("anim_shape_order", fAnimatedShapeOrder, false);
    if (p0 == 0) {
        fNextShapeID = nextShapeID;
        reader.readObject("shape_order", false, [&] { fShapeOrder.Load(reader, true, false); });
    }
    ReadJSONArrays(reader, p0, c0, s0, g0, documentPath, document);
    if (p0 != 0) {
        fCurveInterpretation = keptInterpretation;
        fAnimatedShapeOrder = keptAnimatedOrder;
    }
    FinishLoad(skipCleanup, s0);
}
