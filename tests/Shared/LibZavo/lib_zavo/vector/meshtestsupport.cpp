/*
 * Test helpers that walk a mesh's raw arrays and report the first disagreement as a gtest result,
 * build small meshes by hand, and catch console errors. The checks are layered: slot ownership
 * comes first, then the links between curves and points, then shape edges and groups, because the
 * later loops dereference pointers and indices that the earlier ones have proved. MeshIsClean runs
 * all of that before adding its stricter demands. The console half works through one buffer in
 * this unit, which the sink function fills and a ConsoleCapture object empties and reads.
 */
#include "meshtestsupport.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "zavoconsole.h"

#include <map>
#include <set>
#include <utility>

namespace {

// The vector may be longer than the count in use, so slots from count up to capacity are not
// looked at and may hold anything. The kind text only labels the failure message.
template <class T>
::testing::AssertionResult SlotsOwned(const M_Mesh& mesh, const std::vector<T*>& slots, int count, int capacity,
                                      const char* kind)
{
    // Passing this test gives count <= capacity <= slots.size(), which is what keeps slots[i] in
    // the loop below within the vector.
    if (count < 0 || count > capacity || static_cast<int>(slots.size()) < capacity)
        return ::testing::AssertionFailure() << kind << ": count " << count << " capacity " << capacity
                                             << " slots " << slots.size();
    for (int i = 0; i < count; ++i) {
        if (!slots[i] || slots[i]->fMesh != &mesh)
            return ::testing::AssertionFailure() << kind << " " << i << " is missing or not owned by the mesh";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult CurvesAndPointsAgree(const M_Mesh& mesh)
{
    // The first pass adds one for each position a curve lists, and the second takes one away for
    // each entry a point lists. If a curve visits point 3 at positions 0 and 4 the tally is 2, so
    // a third entry on the point brings it to -1 and fails.
    std::map<std::pair<int, int>, int> expected;  // (point, curve) -> positions listed
    for (int c = 0; c < mesh.fNumCurves; ++c) {
        const M_Curve* curve = mesh.fCurves[c];
        // Curvature must have exactly one element per slot of capacity and weights exactly two, so
        // a capacity of 4 needs 4 and 8. Sizes are tied to the capacity and not to the number of
        // points in use.
        if (curve->fNumPoints < 0 || curve->fNumPoints > curve->fPointCapacity ||
            static_cast<int>(curve->fCurvature.size()) != curve->fPointCapacity ||
            static_cast<int>(curve->fWeights.size()) != 2 * curve->fPointCapacity)
            return ::testing::AssertionFailure() << "curve " << c << " arrays disagree with its capacity";
        for (int k = 0; k < curve->fNumPoints; ++k) {
            const int id = curve->fPointIDs[k];
            if (id < 0 || id >= mesh.fNumPoints)
                return ::testing::AssertionFailure() << "curve " << c << " names missing point " << id;
            // Asks in the direction from curve to point, for this exact position. As each position
            // is confirmed here, the loop over points only has to look for entries that are wrong
            // or surplus.
            if (!mesh.fPoints[id]->IsPointOnCurve(c, k))
                return ::testing::AssertionFailure() << "point " << id << " does not list curve " << c << " at "
                                                     << k;
            ++expected[{id, c}];
        }
    }
    for (int p = 0; p < mesh.fNumPoints; ++p) {
        const M_Point* point = mesh.fPoints[p];
        for (int e = 0; e < point->fNumCurves; ++e) {
            const int c = point->fCurveIDs[e];
            const int k = point->fCurvePointIndices[e];
            // The order of the tests matters: c must be known to be valid before fCurves[c] is
            // read, and k before fPointIDs[k].
            if (c < 0 || c >= mesh.fNumCurves || k < 0 || k >= mesh.fCurves[c]->fNumPoints ||
                mesh.fCurves[c]->fPointIDs[k] != p)
                return ::testing::AssertionFailure() << "point " << p << " lists (" << c << ", " << k
                                                     << ") which is not on it";
            // operator[] creates a zero for a pair that was not counted, so an unexpected entry
            // goes straight to -1. A repeated entry passes the position test above and is caught
            // only by this tally.
            if (--expected[{p, c}] < 0)
                return ::testing::AssertionFailure() << "point " << p << " lists curve " << c << " too often";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult EdgesExist(const M_Mesh& mesh)
{
    for (int s = 0; s < mesh.fNumShapes; ++s) {
        const M_Shape* shape = mesh.fShapes[s];
        if (shape->fNumEdges < 0 || shape->fNumEdges > shape->fEdgeCapacity ||
            static_cast<int>(shape->fEdgeCurveIDs.size()) < shape->fEdgeCapacity)
            return ::testing::AssertionFailure() << "shape " << s << " edge arrays disagree with its capacity";
        for (int e = 0; e < shape->fNumEdges; ++e) {
            const int c = shape->fEdgeCurveIDs[e];
            const int seg = shape->fEdgeSegments[e];
            // The segment is measured against the number of points, which is the looser limit.
            // MeshIsClean compares it with CountSegments instead.
            if (c < 0 || c >= mesh.fNumCurves || seg < 0 || seg >= mesh.fCurves[c]->fNumPoints)
                return ::testing::AssertionFailure() << "shape " << s << " edge " << e << " names (" << c << ", "
                                                     << seg << ") which does not exist";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult GroupsCounted(const M_Mesh& mesh)
{
    for (int g = 0; g < mesh.fNumGroups; ++g) {
        const M_PointGroup* group = mesh.fGroups[g];
        if (group->fNumPoints != static_cast<int>(group->fPointIDs.size()))
            return ::testing::AssertionFailure() << "group " << g << " count disagrees with its indices";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult MeshIsConsistent(const M_Mesh& mesh)
{
    // All four results are computed before the loop starts, which is harmless because each call
    // reads only its own array. They must all pass before the checks below, which follow the
    // object pointers without testing them for null.
    for (auto result : {SlotsOwned(mesh, mesh.fPoints, mesh.fNumPoints, mesh.fPointCapacity, "point"),
                        SlotsOwned(mesh, mesh.fCurves, mesh.fNumCurves, mesh.fCurveCapacity, "curve"),
                        SlotsOwned(mesh, mesh.fShapes, mesh.fNumShapes, mesh.fShapeCapacity, "shape"),
                        SlotsOwned(mesh, mesh.fGroups, mesh.fNumGroups, mesh.fGroupCapacity, "group")}) {
        if (!result)
            return result;
    }
    if (auto result = CurvesAndPointsAgree(mesh); !result)
        return result;
    if (auto result = EdgesExist(mesh); !result)
        return result;
    return GroupsCounted(mesh);
}

::testing::AssertionResult MeshIsClean(const M_Mesh& mesh)
{
    // This has to come first: the loops below index curves through edge ids and read object
    // pointers with no range or null test of their own.
    if (auto result = MeshIsConsistent(mesh); !result)
        return result;
    for (int p = 0; p < mesh.fNumPoints; ++p) {
        if (mesh.fPoints[p]->fNumCurves == 0)
            return ::testing::AssertionFailure() << "point " << p << " lies on no curve";
    }
    for (int c = 0; c < mesh.fNumCurves; ++c) {
        if (mesh.fCurves[c]->fNumPoints < 2)
            return ::testing::AssertionFailure() << "curve " << c << " has " << mesh.fCurves[c]->fNumPoints
                                                 << " points";
    }
    // Collects the shape ids seen so far. insert reports false in second when the id is already
    // there, so the second of two namesakes is the one named in the failure.
    std::set<int> ids;
    for (int s = 0; s < mesh.fNumShapes; ++s) {
        const M_Shape* shape = mesh.fShapes[s];
        // A shape without fill can do with a single edge, while a filled one needs at least two.
        // No edges at all fails either way.
        if (shape->fNumEdges == 0 || (shape->fNumEdges < 2 && shape->fHasFill))
            return ::testing::AssertionFailure() << "shape " << s << " lacks edges";
        if (shape->fShapeID < 0 || !ids.insert(shape->fShapeID).second)
            return ::testing::AssertionFailure() << "shape " << s << " has id " << shape->fShapeID;
        for (int e = 0; e < shape->fNumEdges; ++e) {
            // Only the upper limit is tested, since EdgesExist has already ruled out negative
            // segments and unknown curves.
            if (shape->fEdgeSegments[e] >= mesh.fCurves[shape->fEdgeCurveIDs[e]]->CountSegments())
                return ::testing::AssertionFailure() << "shape " << s << " edge " << e << " names segment "
                                                     << shape->fEdgeSegments[e] << " past its curve's end";
        }
    }
    for (int g = 0; g < mesh.fNumGroups; ++g) {
        const M_PointGroup* group = mesh.fGroups[g];
        if (group->fNumPoints == 0)
            return ::testing::AssertionFailure() << "group " << g << " is empty";
        for (int id : group->fPointIDs) {
            if (id < 0 || id >= mesh.fNumPoints)
                return ::testing::AssertionFailure() << "group " << g << " names missing point " << id;
        }
    }
    return ::testing::AssertionSuccess();
}

// Returns the same object that was handed to the mesh, so a caller can go on changing it in place.
// Its index is the number of points the mesh held before the call.
M_Point* AddTestPoint(M_Mesh& mesh, float x, float y)
{
    M_Point* point = new M_Point(0);
    point->SetPos(PF_Vector2(x, y), 0);
    mesh.TakePoint(point);
    return point;
}

// The curve joins the mesh before it gets any points, and each point is appended at the current
// end by asking CountPoints again. The ids must name points already in the mesh, so call
// AddTestPoint for them first.
M_Curve* AddTestCurve(M_Mesh& mesh, std::initializer_list<int> points, bool closed)
{
    M_Curve* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = closed;
    for (int id : points)
        curve->AddPoint(mesh.Point(id), curve->CountPoints(), 0);
    return curve;
}

namespace {

// The sink is a plain function with no object to carry along, so the lines are kept here. All
// captures share this buffer, and a second one started while another lives would empty it.
std::vector<std::string> gCapturedLines;

void CaptureLine(const char* text)
{
    gCapturedLines.emplace_back(text);
}

}  // namespace

// Old lines are dropped before the sink is installed, so a capture starts empty whatever an
// earlier test left behind.
ConsoleCapture::ConsoleCapture()
{
    gCapturedLines.clear();
    ZavoConsole::SetErrorSink(CaptureLine);
}

// Only the sink is removed. The collected lines stay in the buffer until the next capture clears
// them.
ConsoleCapture::~ConsoleCapture()
{
    ZavoConsole::SetErrorSink(nullptr);
}

// The reference is to the shared buffer itself, so it also shows lines that arrive after this
// call.
const std::vector<std::string>& ConsoleCapture::Lines() const
{
    return gCapturedLines;
}
