// Random sequences of additions, welds, deletions and re-orderings, with the
// mesh checked after every step. Fixed seeds: a failure names its seed and step.
// The same source also builds into a small AddressSanitizer executable.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "meshtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>

namespace {

// Makes random edits from one seeded generator. Each choice depends only on that generator and on
// what the mesh holds, so two editors with the same seed make the same edits on two meshes for as
// long as the meshes agree. The comparison tests below rest on this.
class RandomEditor {
public:
    explicit RandomEditor(unsigned seed) : fRandom(seed) {}

    // One random edit; returns its name for the failure message.
    std::string Step(M_Mesh& mesh)
    {
        // Drawn before the kind of edit, even for edits that use no frame. Frame 0 is listed twice
        // and so comes up half the time.
        const int frame = Pick({0, 0, 5, 12});
        // Kinds with two case labels are twice as likely as the others. The value 15 has no label
        // and falls to the default.
        switch (Below(16)) {
        case 0:
        case 1: {
            PF_Vector2 pos = Position();
            // -1 gives the new point no point to start from. It is used for an empty mesh, where
            // Below would have no range to draw from, and otherwise one time in four.
            const int from = mesh.CountPoints() > 0 && Below(4) != 0 ? Below(mesh.CountPoints()) : -1;
            mesh.AddPoint(pos, from, frame);
            return "add point from " + std::to_string(from);
        }
        case 2: {
            if (mesh.CountCurves() == 0)
                return "no curve to insert into";
            const int c = Below(mesh.CountCurves());
            // Below needs at least 1, so this relies on each curve in the mesh having a segment.
            // The one-point curves of the later tests are added only after the random edits are
            // done.
            const int segment = Below(mesh.Curve(c)->CountSegments());
            PF_Vector2 pos = Position();
            mesh.AddPoint(pos, c, segment, frame, Below(2) == 0, Below(2) == 0);
            return "insert into " + std::to_string(c) + ":" + std::to_string(segment);
        }
        case 3: {
            PF_Vector2 pos = Position();
            if (Below(3) == 0) {
                PF_Vector2 lone = Position();
                mesh.AddLonePoint(lone, frame);
            }
            mesh.AppendPoint(pos, frame);
            return "append";
        }
        case 4:
        case 5: {
            if (mesh.CountPoints() < 2)
                return "nothing to weld";
            const int a = Below(mesh.CountPoints());
            const int b = Below(mesh.CountPoints());
            // Equal indices leave the mesh alone, yet the step still reports a weld. Both indices
            // have been drawn by then, so the generator moves on the same way in either case.
            if (a != b)
                mesh.WeldPoints(a, b, frame);
            return "weld " + std::to_string(a) + " onto " + std::to_string(b);
        }
        case 6: {
            // Dead-end marks are refreshed in half of these steps, even if no curve is left to
            // cut. In the others the deletion meets whatever marks earlier steps left.
            if (Below(2) == 0)
                mesh.EvaluateDeadEnds(Below(2) == 0);
            if (mesh.CountCurves() == 0)
                return "no edge to delete";
            const int c = Below(mesh.CountCurves());
            const int segment = Below(mesh.Curve(c)->CountSegments());
            mesh.DeleteEdge(c, segment, frame, Below(2) == 0);
            return "delete edge " + std::to_string(c) + ":" + std::to_string(segment);
        }
        case 7: {
            if (mesh.CountPoints() == 0)
                return "no point to delete";
            const int p = Below(mesh.CountPoints());
            mesh.DeletePoint(p, Below(2) == 0);
            return "delete point " + std::to_string(p);
        }
        case 8: {
            if (mesh.CountCurves() == 0)
                return "no curve to delete";
            mesh.DeleteCurve(Below(mesh.CountCurves()));
            mesh.CleanupStrays();
            return "delete curve";
        }
        case 9:
        case 10:
            return AddShape(mesh);
        case 11: {
            if (mesh.CountShapes() == 0)
                return "no shape to delete";
            mesh.DeleteShape(Below(mesh.CountShapes()));
            return "delete shape";
        }
        case 12:
            return Reorder(mesh);
        case 13:
            mesh.SetAnimatedShapeOrder(Below(3) != 0);
            // The frame has to be set before SortShapes, which orders the list by the channel's
            // value at its current frame.
            mesh.fShapeOrder.SetCurFrame(frame, kMuteHonoured);
            mesh.SortShapes();
            return "animated order at frame " + std::to_string(frame);
        case 14: {
            for (int p = 0; p < mesh.CountPoints(); ++p)
                mesh.Point(p)->fSelected = Below(3) == 0;
            // AddGroup is given only a name, so the selection has to be made first. With just two
            // names, adding a group under a name already in use comes up often.
            mesh.AddGroup(Pick({0, 1}) ? "arm" : "leg");
            mesh.SelectConnected();
            return "group";
        }
        default: {
            // A round trip through a second mesh. The copy is destroyed at the end of this block,
            // so nothing in the refilled mesh may still point into it.
            M_Mesh copy;
            copy.Copy(mesh);
            mesh.Empty();
            mesh.Copy(copy);
            return "copy";
        }
        }
    }

    // Links a random curve's width profile to a random curve of this mesh or of
    // another layer, or unlinks it.
    void LinkProfile(M_Mesh& mesh)
    {
        // With no curves it returns before drawing a number, so twin editors stay in step only if
        // both meshes are without curves.
        if (mesh.CountCurves() == 0)
            return;
        M_Curve* curve = mesh.Curve(Below(mesh.CountCurves()));
        curve->SetProfileLayerUUID(Below(4) == 0 ? "another layer" : "");
        // One link in five is removed with -1. Otherwise the target is any curve of this mesh, the
        // curve itself included. With another layer's id set, the number is merely some index that
        // edits here must leave alone.
        curve->SetProfileCurveID(Below(5) == 0 ? -1 : Below(mesh.CountCurves()));
    }

private:
    // Uniform over 0 .. n-1. n must be at least 1, because the distribution requires its lower
    // bound not to exceed its upper one; callers check for empty lists first.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(fRandom); }
    // A value listed more than once is that much more likely: {0, 0, 5, 12} gives 0 in half the
    // draws.
    int Pick(std::initializer_list<int> values) { return values.begin()[Below(int(values.size()))]; }
    PF_Vector2 Position()
    {
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        return PF_Vector2(coordinate(fRandom), coordinate(fRandom));
    }

    std::string AddShape(M_Mesh& mesh)
    {
        if (mesh.CountCurves() == 0)
            return "no curve for a shape";
        M_Shape* shape = new M_Shape(0);
        shape->fHasOutline = Below(2) == 0;
        // A shape without an outline always gets a fill, so no shape has neither. Half come out
        // with fill only, a quarter with outline only and a quarter with both.
        shape->fHasFill = !shape->fHasOutline || Below(2) == 0;
        const int c = Below(mesh.CountCurves());
        const int segments = mesh.Curve(c)->CountSegments();
        // Taking all segments of the curve gives a full boundary when the curve is closed and a
        // plain stroke when it is open.
        for (int s = 0; s < segments; ++s)
            shape->AddEdge(c, s);
        // Half the shapes get one more edge from any curve. It may lie apart from the others, or
        // repeat an edge added above.
        if (Below(2) == 0) {
            const int other = Below(mesh.CountCurves());
            shape->AddEdge(other, Below(mesh.Curve(other)->CountSegments()));
        }
        mesh.AddShape(shape);
        mesh.CleanupStrays();
        return "add shape on " + std::to_string(c);
    }

    std::string Reorder(M_Mesh& mesh)
    {
        if (mesh.CountShapes() == 0)
            return "no shape to move";
        // Both indices are drawn for every kind of move and may be equal, so placing a shape above
        // or behind itself is covered too.
        const int s = Below(mesh.CountShapes());
        const int t = Below(mesh.CountShapes());
        switch (Below(4)) {
        case 0: mesh.RaiseShape(s, Below(2) == 0); break;
        case 1: mesh.LowerShape(s, Below(2) == 0); break;
        case 2: mesh.PlaceShapeAbove(s, t); break;
        default: mesh.PlaceShapeBehind(s, t); break;
        }
        return "reorder";
    }

    // The one source of all choices. An extra draw anywhere in this class changes every later edit
    // of a seed, so seeds noted in the tests below would then stand for other meshes.
    std::mt19937 fRandom;
};

TEST(MMeshRandomEdits, EveryStepLeavesTheMeshClean)
{
    ConsoleCapture console;  // expected range reports stay out of the test log
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomEditor editor(seed);
        M_Mesh mesh;
        for (int step = 0; step < 300; ++step) {
            // The step's name is kept first so that a failed check can say which edit came just
            // before it.
            const std::string what = editor.Step(mesh);
            ASSERT_TRUE(MeshIsClean(mesh)) << "step " << step << ": " << what;
        }
    }
}

// Everything an edit can change, as text: ids, order, flags, references and the
// current values of the curve channels.
std::string Describe(M_Mesh& mesh)
{
    // Floats are written with the stream's default six significant digits, so a smaller difference
    // between two meshes does not show.
    std::ostringstream text;
    for (int p = 0; p < mesh.fNumPoints; ++p) {
        const M_Point* point = mesh.fPoints[p];
        text << "p" << p << " " << point->fPos.x << "," << point->fPos.y << " sel " << point->fSelected << " dead "
             << point->fDeadEnd << " parent " << point->fParent << " width " << point->fWidth.value << " curves";
        // Entries are written in stored order, so two meshes whose points list the same curves in
        // a different order count as different.
        for (int e = 0; e < point->fNumCurves; ++e)
            text << " " << point->fCurveIDs[e] << ":" << point->fCurvePointIndices[e];
        text << "\n";
    }
    for (int c = 0; c < mesh.fNumCurves; ++c) {
        const M_Curve* curve = mesh.fCurves[c];
        text << "c" << c << (curve->fClosed ? " closed" : " open") << " profile " << curve->ProfileCurveID() << ":";
        for (int k = 0; k < curve->fNumPoints; ++k) {
            text << " " << curve->fPointIDs[k] << (curve->fSegmentOn[k] ? "" : "off") << "/"
                 << curve->fCurvature[k]->value;
            // Each point has two weights and two offsets, one per side, stored at 2k and 2k + 1.
            for (int side = 0; side < 2; ++side)
                text << "/" << curve->fWeights[2 * k + side]->value << "/" << curve->fOffsets[2 * k + side]->value;
        }
        text << "\n";
    }
    for (int s = 0; s < mesh.fNumShapes; ++s) {
        const M_Shape* shape = mesh.fShapes[s];
        text << "s" << s << " id " << shape->fShapeID << " " << shape->Name() << " fill " << shape->fHasFill
             << " outline " << shape->fHasOutline << " allowed " << shape->fFillAllowed << " edges";
        for (int e = 0; e < shape->fNumEdges; ++e)
            text << " " << shape->fEdgeCurveIDs[e] << ":" << shape->fEdgeSegments[e] << ":"
                 << int(shape->fEdgeFlags[e]);
        text << "\n";
    }
    for (int g = 0; g < mesh.fNumGroups; ++g) {
        text << "g" << g << " " << mesh.fGroups[g]->Name() << ":";
        for (int id : mesh.fGroups[g]->fPointIDs)
            text << " " << id;
        text << "\n";
    }
    // Only the key text in force at frame 0 is compared, and a null value is written as nothing.
    // The next id is included so that both meshes must also have given out the same number of
    // shape ids.
    const char* order = mesh.fShapeOrder.GetValue(0);
    text << "order " << (order ? order : "") << " next id " << mesh.fNextShapeID << "\n";
    return text.str();
}

// The repair that ends each edit looks only where the edit worked; the full
// pass over the whole mesh is the reference. The same random edits go to a mesh
// that tracks its edits and to one made to forget them before every step (so it
// runs the full pass and the full renumbering): both must agree after each step.
TEST(MMeshRandomEdits, LocalRepairsMatchTheFullPass)
{
    ConsoleCapture console;
    int trackedSteps = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomEditor editor(seed);
        RandomEditor reference(seed);
        M_Mesh mesh;
        M_Mesh full;
        for (int step = 0; step < 300; ++step) {
            // Read before the step, as it is the state at the start of an edit that decides
            // whether a local repair can be used.
            trackedSteps += mesh.EditsTracked() ? 1 : 0;
            // Needed before every step, because the mesh may be tracking its edits again once a
            // step has ended with a full pass.
            full.ForgetEditTracking();
            const std::string what = editor.Step(mesh);
            // Comparing the names also runs the reference's step, exactly once. A mismatch means
            // the two editors chose different edits, so comparing the meshes after that would say
            // little.
            ASSERT_EQ(what, reference.Step(full)) << "step " << step;
            ASSERT_TRUE(MeshIsClean(mesh)) << "step " << step << ": " << what;
            ASSERT_EQ(Describe(mesh), Describe(full)) << "step " << step << ": " << what;
        }
    }
    // Most steps start from a tracked mesh: the local repairs really ran.
    EXPECT_GT(trackedSteps, 40 * 300 / 2);
}

// Width-profile links name curves by index; the mesh renumbers them through
// its index of linked curves when a curve goes. The reference follows each
// link by the identity of the curve it names: every curve carries a tag in
// fProfileRepeat (new curves start from the default), so after any edit a link
// within the mesh must name its target's new place, or -1 once the target is
// gone; links into another layer keep their number.
TEST(MMeshRandomEdits, ProfileLinksFollowTheCurvesTheyName)
{
    constexpr int kUntagged = 16;  // a new curve's repeat count
    // What one curve's link should mean after the edit, noted before it.
    struct Link {
        int targetTag;  // -1: no link within the mesh
        bool otherLayer;
        int otherCurve;
    };
    ConsoleCapture console;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomEditor editor(seed);
        M_Mesh mesh;
        int nextTag = 1000;
        for (int step = 0; step < 300; ++step) {
            // Curves made by the previous step still have the default count and get their tags
            // here. Tags start at 1000, so none can equal the default.
            for (int c = 0; c < mesh.CountCurves(); ++c) {
                if (mesh.Curve(c)->fProfileRepeat == kUntagged)
                    mesh.Curve(c)->fProfileRepeat = nextTag++;
            }
            // Links change before the expectations are noted, so a link set in this round is
            // already followed through this round's edit.
            if (step % 3 == 0)
                editor.LinkProfile(mesh);
            std::map<int, Link> expected;
            for (int c = 0; c < mesh.CountCurves(); ++c) {
                const M_Curve* curve = mesh.Curve(c);
                const int target = curve->ProfileCurveID();
                Link link{-1, !curve->ProfileInSameMesh(), target};
                // A number outside the list names no curve here, so it gets no tag and is expected
                // to become -1.
                if (!link.otherLayer && target >= 0 && target < mesh.CountCurves())
                    link.targetTag = mesh.Curve(target)->fProfileRepeat;
                expected[curve->fProfileRepeat] = link;
            }
            const std::string what = editor.Step(mesh);
            // Where each tagged curve ended up. Curves new in this step share the default count
            // and so one entry, which does no harm since no link has that as its target.
            std::map<int, int> placeOfTag;
            for (int c = 0; c < mesh.CountCurves(); ++c)
                placeOfTag[mesh.Curve(c)->fProfileRepeat] = c;
            for (int c = 0; c < mesh.CountCurves(); ++c) {
                const M_Curve* curve = mesh.Curve(c);
                const auto before = expected.find(curve->fProfileRepeat);
                // A tag that was not there before the step belongs to a new curve, which must
                // start without a link.
                if (before == expected.end()) {
                    EXPECT_EQ(curve->ProfileCurveID(), -1) << "step " << step << ": " << what << ", new curve " << c;
                    continue;
                }
                const Link& link = before->second;
                // Say curve 0 links to curve 2, tagged 1002, and the edit deletes curve 1. Tag
                // 1002 is now found at place 1, so the link must read 1. Had curve 2 been deleted,
                // the tag would be missing and the link must read -1.
                const auto target = placeOfTag.find(link.targetTag);
                int want = -1;
                if (link.otherLayer)
                    want = link.otherCurve;
                else if (link.targetTag >= 0 && target != placeOfTag.end())
                    want = target->second;
                ASSERT_EQ(curve->ProfileCurveID(), want) << "step " << step << ": " << what << ", curve " << c;
            }
        }
    }
}

// Deleting the selected points one at a time, with the clean-up off until the
// end: the reference for the batch deletion, which must leave the same mesh.
int ReferenceOutlineNeighbour(const M_Mesh& mesh, const M_Shape& outline, const M_Point& point, int entry)
{
    // Finds the point at the other end of an outline edge that meets this point through one of its
    // curve entries, or -1 if there is none. The entry gives the curve and the point's position
    // along it.
    int position = 0;
    M_Curve* curve = point.Curve(entry, &position);
    if (!curve || curve->fNumPoints <= 0)
        return -1;
    const int c = mesh.CurveID(curve);
    const int n = curve->fNumPoints;
    // Segment i runs from point i to point i + 1, so this is the edge leaving the point. It is
    // tried first: if the arriving edge is on the outline as well, one entry still yields a single
    // neighbour.
    if (outline.ContainsEdge(c, position))
        return curve->PointIndexAt((position + 1) % n);
    // Adding n keeps the index from going negative: at position 0 of a curve with 4 points, the
    // arriving segment is 3 and starts at point 3.
    if (outline.ContainsEdge(c, (position - 1 + n) % n))
        return curve->PointIndexAt((position - 1 + n) % n);
    return -1;
}

void ReferenceDeleteSelectedPoints(M_Mesh& mesh)
{
    mesh.fCleanupEnabled = false;
    M_Shape* outline = mesh.UserEdgeShape();
    // Goes from the highest id down, so a deletion does not shift the ids still to be visited. A
    // deletion may take more points than the one asked for; if 4 remain after id 6, the next id is
    // min(6, 4) - 1 = 3.
    for (int id = mesh.fNumPoints - 1; id >= 0; id = std::min(id, mesh.fNumPoints) - 1) {
        M_Point* point = mesh.fPoints[id];
        if (!point->fSelected)
            continue;
        // Before an outline point goes, its two neighbours on the outline are joined, which has to
        // happen while the point still lists its curves.
        if (outline && outline->ContainsPoint(id)) {
            int first = -1;
            for (int entry = 0; entry < point->CountCurves(); ++entry) {
                const int neighbour = ReferenceOutlineNeighbour(mesh, *outline, *point, entry);
                if (neighbour < 0 || neighbour >= mesh.fNumPoints)
                    continue;
                if (first < 0) {
                    first = neighbour;
                    continue;
                }
                // With neighbours 3 and then 8, a new curve of one segment runs from 8 to 3 and
                // joins the outline. If both entries lead to the same point there is nothing to
                // bridge.
                if (neighbour != first) {
                    M_Curve* bridge = mesh.AddCurve();
                    bridge->AddPoint(mesh.fPoints[neighbour], 0, 0);
                    bridge->AddPoint(mesh.fPoints[first], 0, 0);
                    outline->AddEdge(mesh.CurveID(bridge), 0);
                }
                break;
            }
        }
        mesh.DeletePoint(id, true);
        // Fetched again because the deletion may have removed the shape, which would leave the old
        // pointer dangling.
        outline = mesh.UserEdgeShape();
    }
    // The work held back during the loop is done once here: links between curves and points first,
    // then the edge order of the shapes marked for it, then the sweep for strays.
    mesh.fCleanupEnabled = true;
    mesh.RelinkCurvesAndPoints();
    for (int s = 0; s < mesh.fNumShapes; ++s)
        if (mesh.fShapes[s]->fEdgesNeedSort)
            mesh.fShapes[s]->SortEdges();
    mesh.CleanupStrays();
}

// The same random edits, with width-profile links now and then, made to two
// meshes: the one the code under test changes and its reference.
void EditTwins(unsigned seed, int steps, std::mt19937& random, M_Mesh& mesh, M_Mesh& twin)
{
    // Both editors start from the same seed, and each keeps to its own mesh throughout.
    RandomEditor editor(seed);
    RandomEditor reference(seed);
    for (int step = 0; step < steps; ++step) {
        editor.Step(mesh);
        reference.Step(twin);
        // The caller's generator decides this, about one step in eight, and one draw serves both
        // meshes. It is passed by reference, so the caller's later draws carry on from where this
        // leaves off.
        if (random() % 8 == 0) {
            editor.LinkProfile(mesh);
            reference.LinkProfile(twin);
        }
    }
}

// Random meshes (shapes, groups, profile links, closed and split curves, an
// outlined triangulation or none) and random selections, from none to all.
TEST(MMeshRandomEdits, DeletingTheSelectionAtOnceMatchesOnePointAtATime)
{
    ConsoleCapture console;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        M_Mesh mesh;
        M_Mesh old;
        std::mt19937 random(seed);
        // Between 0 and 79 steps, so some seeds test an empty mesh.
        EditTwins(seed, int(random() % 80), random, mesh, old);
        const bool outlined = random() % 3 == 0;
        mesh.fContinuousTriangulation = old.fContinuousTriangulation = outlined;
        const unsigned share = random() % 5;  // none, a quarter ... all
        for (int p = 0; p < mesh.CountPoints(); ++p) {
            // A share of 1, 2 or 3 selects about that many points in four, 0 selects none and 4
            // selects all without drawing. One result is written to both meshes.
            const bool selected = share == 4 || random() % 4 < share;
            mesh.Point(p)->fSelected = old.Point(p)->fSelected = selected;
        }
        // The twins must agree beforehand, or a difference found after the deletion could not be
        // put down to it.
        ASSERT_EQ(Describe(mesh), Describe(old));
        mesh.DeleteSelectedPoints();
        ReferenceDeleteSelectedPoints(old);
        ASSERT_EQ(Describe(mesh), Describe(old));
    }
}

// Two curves sharing point 2 (0-1-2-3 and 4-2-5), a closed triangle 6-7-8
// filled by a shape, a shape across both open curves, points bound to bones
// and keys on another frame.
void BuildSmallMesh(M_Mesh& mesh)
{
    for (int p = 0; p < 9; ++p) {
        M_Point* point = AddTestPoint(mesh, float(p), float(p % 3));
        // Even points get parents 0, 1, 2, 3 and 4, odd ones -2. Describe prints the parent, which
        // helps tell points apart once they are renumbered.
        point->fParent = p % 2 == 0 ? p / 2 : -2;
        // Keyed at frame 7 only, away from the values Describe prints; Keys reads these back.
        point->SetPos(PF_Vector2(float(p), 10.0f), 7);
    }
    AddTestCurve(mesh, {0, 1, 2, 3}, false);
    AddTestCurve(mesh, {4, 2, 5}, false);
    AddTestCurve(mesh, {6, 7, 8}, true);
    auto shape = [&mesh](std::initializer_list<std::pair<int, int>> edges, bool outline) {
        M_Shape* made = new M_Shape(0);
        made->fHasOutline = outline;
        made->fHasFill = true;
        for (auto [c, segment] : edges)
            made->AddEdge(c, segment);
        mesh.AddShape(made);
    };
    // The first shape fills the triangle without an outline. The second covers segments 1-2, 2-3,
    // 4-2 and 2-5, all of which meet at the shared point 2, and leaves 0-1 outside any shape.
    shape({{2, 0}, {2, 1}, {2, 2}}, false);
    shape({{0, 1}, {0, 2}, {1, 0}, {1, 1}}, true);
    mesh.CleanupStrays();
}

std::string Keys(const M_Mesh& mesh)
{
    // The heights at frame 7, which Describe does not cover. A deletion that lost or altered this
    // key on a remaining point would show here.
    std::ostringstream text;
    for (int p = 0; p < mesh.fNumPoints; ++p)
        text << " " << mesh.fPoints[p]->fAnimPos.GetValue(7).y;
    return text.str();
}

TEST(MMeshRandomEdits, DeletingSmallSelectionsAtOnceMatchesOnePointAtATime)
{
    // The point ids are those of BuildSmallMesh. Selecting 4, 2 and 5 removes one curve whole and
    // also takes the shared point out of the other.
    const struct {
        const char* what;
        std::vector<int> selected;
    } cases[] = {
        {"nothing", {}},
        {"inside a curve", {1}},
        {"a curve's ends", {0, 3}},
        {"a whole curve", {4, 2, 5}},
        {"the shared point", {2}},
        {"a closed curve's point", {7}},
        {"a filled closed curve", {6, 7, 8}},
        {"a shape's every curve", {0, 1, 2, 3, 4, 5}},
        {"everything", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        // With the outline on, the reference also bridges gaps in the outline shape, if the mesh
        // has one.
        for (bool outlined : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (outlined ? ", outlined" : ""));
            M_Mesh mesh, old;
            BuildSmallMesh(mesh);
            BuildSmallMesh(old);
            mesh.fContinuousTriangulation = old.fContinuousTriangulation = outlined;
            for (int p : c.selected)
                mesh.Point(p)->fSelected = old.Point(p)->fSelected = true;
            mesh.DeleteSelectedPoints();
            ReferenceDeleteSelectedPoints(old);
            EXPECT_EQ(Describe(mesh), Describe(old));
            EXPECT_EQ(Keys(mesh), Keys(old));
        }
    }
}

// Trimming to the selection one segment at a time, each edit with its own
// repair: the reference for the trim that compacts once.
void ReferenceTrimToSelection(M_Mesh& mesh, int frame)
{
    for (int c = 0; c < mesh.CountCurves(); ++c) {
        // A cut can split, shorten or remove the curve, so after each one the curve at this place
        // is fetched and scanned afresh until nothing is left to cut. The count is checked again
        // because the last curve may be gone.
        for (bool trimmed = true; trimmed && c < mesh.CountCurves();) {
            trimmed = false;
            M_Curve* curve = mesh.Curve(c);
            const int n = curve->CountPoints();
            for (int s = 0; s < curve->CountSegments(); ++s) {
                // A segment stays only if both its ends are selected; the modulo gives the closing
                // segment of a closed curve its end. On 0-1-2-3 with 1 and 2 selected, 0-1 is cut
                // first, then 2-3, and 1-2 remains.
                if (curve->Point(s)->fSelected && curve->Point((s + 1) % n)->fSelected)
                    continue;
                mesh.DeleteEdge(c, s, frame, false);
                trimmed = true;
                break;
            }
        }
    }
    // Backwards, so that a deletion does not change the ids of points still to be looked at.
    for (int i = mesh.CountPoints() - 1; i >= 0; --i) {
        if (!mesh.Point(i)->fSelected)
            mesh.DeletePoint(i, false);
    }
    // No group outlives a trim, not even one whose points were all selected.
    while (mesh.CountGroups() > 0)
        mesh.DeleteGroup(mesh.Group(mesh.CountGroups() - 1)->Name());
    mesh.RelinkCurvesAndPoints();
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        if (mesh.Shape(s)->fEdgesNeedSort)
            mesh.Shape(s)->SortEdges();
    }
    mesh.CleanupStrays();
}

// Random meshes as above, some untracked, with dead ends marked now and then,
// trimmed to random selections at a random frame.
TEST(MMeshRandomEdits, TrimmingToTheSelectionMatchesEdgeByEdge)
{
    ConsoleCapture console;
    // The first 3,000 seeds, and later ones that found a fault.
    std::vector<unsigned> seeds(3000);
    std::iota(seeds.begin(), seeds.end(), 1u);
    seeds.push_back(14687);  // a stray first point gave the repeats' merge its frame
    for (unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        M_Mesh mesh;
        M_Mesh old;
        std::mt19937 random(seed);
        EditTwins(seed, int(random() % 80), random, mesh, old);
        if (random() % 4 == 0) {
            // Drawn once into a variable, so both meshes get the same argument and the generator
            // advances only once.
            const bool unselectedAreDead = random() % 2 == 0;
            mesh.EvaluateDeadEnds(unselectedAreDead);
            old.EvaluateDeadEnds(unselectedAreDead);
        }
        // Without tracking, the trim has to work on a mesh for which it has no record of recent
        // edits.
        if (random() % 6 == 0) {
            mesh.ForgetEditTracking();
            old.ForgetEditTracking();
        }
        const unsigned share = random() % 5;
        for (int p = 0; p < mesh.CountPoints(); ++p) {
            const bool selected = share == 4 || random() % 4 < share;
            mesh.Point(p)->fSelected = old.Point(p)->fSelected = selected;
        }
        // Frame 0, 6 or 12. Of these, 0 and 12 are also frames the random edits use, while 6 lies
        // between their keys.
        const int frame = int(random() % 3) * 6;
        ASSERT_EQ(Describe(mesh), Describe(old));
        mesh.TrimToSelection(frame);
        ReferenceTrimToSelection(old, frame);
        ASSERT_EQ(Describe(mesh), Describe(old));
    }
}

// Long strokes drawn at random frames, handles bent by inserted points, some
// welded into one another, without shapes: the trim cuts such strokes a piece
// at a time. Selections of every kind of run and gap.
TEST(MMeshRandomEdits, TrimmingLongStrokesMatchesEdgeByEdge)
{
    ConsoleCapture console;
    // Each rule picks by point id. Strokes have random lengths, so a repeating pattern starts at a
    // different place in each of them.
    const struct {
        const char* what;
        bool (*selected)(int p, std::mt19937& random);
    } selections[] = {
        {"two in four", [](int p, std::mt19937&) { return p % 4 < 2; }},
        {"long runs, short gaps", [](int p, std::mt19937&) { return p % 9 != 4; }},
        {"lone points between runs", [](int p, std::mt19937&) { return (p % 5 != 2 && p % 5 != 3) || p % 10 == 2; }},
        {"random halves", [](int, std::mt19937& random) { return random() % 2 == 0; }},
        {"random, mostly", [](int, std::mt19937& random) { return random() % 5 != 0; }},
    };
    for (const auto& selection : selections) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            SCOPED_TRACE(std::string(selection.what) + ", seed " + std::to_string(seed));
            M_Mesh mesh, old;
            // Each mesh is built with a fresh generator of the same seed, so both get the same
            // strokes without being copied from one another.
            for (M_Mesh* m : {&mesh, &old}) {
                std::mt19937 random(seed);
                for (int stroke = 0; stroke < 3; ++stroke) {
                    const int first = m->CountPoints();
                    const int length = 8 + int(random() % 40);
                    while (m->CountPoints() < first + length) {
                        const int p = m->CountPoints();
                        PF_Vector2 pos(float(random() % 200) - 100.0f, float(random() % 200) - 100.0f);
                        // The first point of a stroke starts from nothing, and each later one
                        // continues from the point before it. The random frame is 0, 6 or 12.
                        m->AddPoint(pos, p == first ? -1 : p - 1, int(random() % 3) * 6);
                    }
                }
                for (int insert = int(random() % 6); insert > 0; --insert) {
                    const int c = int(random() % unsigned(m->CountCurves()));
                    PF_Vector2 pos(float(random() % 200) - 100.0f, 0.0f);
                    m->AddPoint(pos, c, int(random() % unsigned(m->Curve(c)->CountSegments())), int(random() % 3) * 6,
                                true, random() % 2 == 0);
                }
                for (int weld = int(random() % 3); weld > 0; --weld) {
                    const int a = int(random() % unsigned(m->CountPoints()));
                    const int b = int(random() % unsigned(m->CountPoints()));
                    if (a != b)
                        m->WeldPoints(a, b, int(random() % 3) * 6);
                }
                if (random() % 4 == 0)
                    m->ForgetEditTracking();
            }
            // Started afresh, apart from the two used for building. The rule is called once per
            // point and its answer goes to both meshes, so random rules select alike.
            std::mt19937 random(seed);
            for (int p = 0; p < mesh.CountPoints(); ++p)
                mesh.Point(p)->fSelected = old.Point(p)->fSelected = selection.selected(p, random);
            const int frame = int(random() % 3) * 6;
            ASSERT_EQ(Describe(mesh), Describe(old));
            mesh.TrimToSelection(frame);
            ReferenceTrimToSelection(old, frame);
            ASSERT_EQ(Describe(mesh), Describe(old));
        }
    }
}

TEST(MMeshRandomEdits, TrimmingSmallSelectionsMatchesEdgeByEdge)
{
    const struct {
        const char* what;
        std::vector<int> selected;
    } cases[] = {
        {"nothing", {}},
        {"a lone point of a curve", {1}},
        {"one segment", {1, 2}},
        {"a curve's two ends", {0, 3}},
        {"a whole curve", {4, 2, 5}},
        {"both open curves", {0, 1, 2, 3, 4, 5}},
        {"two points of the closed curve", {6, 7}},
        {"the filled closed curve", {6, 7, 8}},
        {"every other point", {0, 2, 4, 6, 8}},
        {"everything", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    // The state of the mesh when the trim begins. The trace shows its number, so 0 is tracked and
    // 4 has a lone point.
    enum State { kTracked, kUntracked, kDeadEnds, kCleanupOff, kLonePoint };
    for (const auto& c : cases) {
        for (State state : {kTracked, kUntracked, kDeadEnds, kCleanupOff, kLonePoint}) {
            SCOPED_TRACE(std::string(c.what) + ", state " + std::to_string(state));
            M_Mesh mesh, old;
            for (M_Mesh* m : {&mesh, &old}) {
                BuildSmallMesh(*m);
                m->SelectNone();
                // Points 0, 1 and 2 are selected just to make the group, which the trim must then
                // remove, and are cleared again before the case's own selection.
                for (int p : {0, 1, 2})
                    m->Point(p)->fSelected = true;
                m->AddGroup("arm");
                m->SelectNone();
                if (state == kUntracked)
                    m->ForgetEditTracking();
                if (state == kDeadEnds)
                    m->EvaluateDeadEnds(false);
                if (state == kCleanupOff)
                    m->fCleanupEnabled = false;
                // This becomes point 9, which no case lists, so the trim meets a point that lies
                // on no curve.
                if (state == kLonePoint) {
                    PF_Vector2 lone(50.0f, 50.0f);
                    m->AddLonePoint(lone, 0);
                }
                for (int p : c.selected)
                    m->Point(p)->fSelected = true;
            }
            // Frame 7 is where BuildSmallMesh keyed the positions, so the cuts happen at a frame
            // that already has keys.
            mesh.TrimToSelection(7);
            ReferenceTrimToSelection(old, 7);
            EXPECT_EQ(Describe(mesh), Describe(old));
            EXPECT_EQ(Keys(mesh), Keys(old));
        }
    }
}

void ReferenceDeleteCurves(M_Mesh& mesh, const std::vector<int>& curves)
{
    // Each deletion moves the later curves down by one, hence the minus i: for 1 and 3 it deletes
    // curve 1 and then curve 2. This holds only for a list in rising order without repeats.
    for (std::size_t i = 0; i < curves.size(); ++i)
        mesh.DeleteCurve(curves[i] - int(i));
}

// Random meshes, some with one-point curves and some untracked, lose a random
// set of curves; deleting a few points then shows that the touched lists agree too.
TEST(MMeshRandomEdits, DeletingCurvesAtOnceMatchesOneAtATime)
{
    ConsoleCapture console;
    // The first 2,000 seeds, and later ones that found a fault.
    std::vector<unsigned> seeds(2000);
    std::iota(seeds.begin(), seeds.end(), 1u);
    seeds.push_back(15969);  // a shape kept an edge of a deleted curve
    for (unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        M_Mesh mesh;
        M_Mesh old;
        std::mt19937 random(seed);
        EditTwins(seed, int(random() % 60), random, mesh, old);
        // About one point in four gets a curve of its own with a single point and so without a
        // segment, something the random edits are not expected to leave behind.
        for (int p = 0; p < mesh.CountPoints(); ++p) {
            if (random() % 4 == 0) {
                mesh.AddCurve()->AddPoint(mesh.Point(p), 0, 0);
                old.AddCurve()->AddPoint(old.Point(p), 0, 0);
            }
        }
        if (random() % 3 == 0) {
            mesh.ForgetEditTracking();
            old.ForgetEditTracking();
        }
        // Filled in rising order with no repeats, as both ways of deleting need it.
        std::vector<int> curves;
        const unsigned share = random() % 5;
        for (int c = 0; c < mesh.CountCurves(); ++c) {
            // A share of 0 picks only the curves with fewer than two points; 4 picks every curve.
            if (share == 4 || random() % 4 < share || (share == 0 && mesh.Curve(c)->CountPoints() < 2))
                curves.push_back(c);
        }
        ASSERT_EQ(Describe(mesh), Describe(old));
        mesh.DeleteCurves(curves);
        ReferenceDeleteCurves(old, curves);
        ASSERT_EQ(Describe(mesh), Describe(old));
        // The count is checked each time, since the modulo needs at least one point and a deletion
        // can empty the mesh.
        for (int step = 0; step < 3 && mesh.CountPoints() > 0; ++step) {
            const int p = int(random() % unsigned(mesh.CountPoints()));
            mesh.DeletePoint(p, true);
            old.DeletePoint(p, true);
            ASSERT_EQ(Describe(mesh), Describe(old)) << "then deleting point " << p;
        }
    }
}

TEST(MMeshRandomEdits, DeletingListedCurvesMatchesOneAtATime)
{
    const struct {
        const char* what;
        std::vector<int> curves;
        // Whether DeleteCurves must turn the list down. Valid lists are strictly rising and within
        // range; the small mesh here has curves 0 to 4.
        bool refused;
    } cases[] = {
        {"none", {}, false},
        {"the first", {0}, false},
        {"the last", {4}, false},
        {"the closed curve under a filled shape", {2}, false},
        {"both curves of a shape", {0, 1}, false},
        {"the one-point curves", {3, 4}, false},
        {"all", {0, 1, 2, 3, 4}, false},
        {"out of range", {1, 5}, true},
        {"unsorted", {2, 1}, true},
        {"repeated", {1, 1}, true},
    };
    ConsoleCapture console;
    for (const auto& c : cases) {
        // Untracked, a point may also list a curve position the curve lacks.
        for (const char* state : {"tracked", "untracked", "stale entry"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + state);
            M_Mesh mesh, old;
            for (M_Mesh* m : {&mesh, &old}) {
                BuildSmallMesh(*m);
                m->Curve(1)->SetProfileCurveID(2);
                // Curve 4 does not exist yet; the next two lines add curves 3 and 4. Deleting
                // curve 0 must then turn the link of old curve 1 from 2 into 1, and deleting curve
                // 4 must end this link.
                m->Curve(0)->SetProfileCurveID(4);
                m->AddCurve()->AddPoint(m->Point(3), 0, 0);
                m->AddCurve()->AddPoint(m->Point(6), 0, 0);
                // The comparison goes through std::string so that the text is compared and not the
                // addresses of the two literals.
                if (state != std::string("tracked"))
                    m->ForgetEditTracking();
                if (state == std::string("stale entry"))
                    m->Point(5)->AppendCurve(1, 7);
            }
            const std::string before = Describe(mesh);
            mesh.DeleteCurves(c.curves);
            // A refused list must change nothing at all, including for the entries in it that are
            // valid by themselves.
            if (c.refused) {
                EXPECT_EQ(Describe(mesh), before);
                continue;
            }
            ReferenceDeleteCurves(old, c.curves);
            EXPECT_EQ(Describe(mesh), Describe(old));
            // One more deletion, made with whatever records the two ways left behind, shows
            // differences that the description alone would not.
            mesh.DeletePoint(0, true);
            old.DeletePoint(0, true);
            EXPECT_EQ(Describe(mesh), Describe(old));
        }
    }
}

}  // namespace
