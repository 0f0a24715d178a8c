/*
 * Saves meshes as JSON text, loads that text into new or filled meshes and compares the results,
 * next to hand-written JSON that is incomplete or damaged. SnapshotText and FileText produce the
 * two kinds of text and LoadText reads either, with the document path passed to Save and Load
 * telling a file from a snapshot. A snapshot keeps editor state and empty shapes, a file leaves
 * them out. BuildDrawing supplies the common drawing, and its indices and shape IDs are what the
 * appending tests count on. After a load, inherited styles must be linked with ResolveStyles
 * before the mesh is saved again for comparison.
 */
#include "m_mesh.h"

#include "m_curve.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "meshtestsupport.h"
#include "pf_error.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kDocPath = "/tmp/zavo-mesh-json-test/drawing.zavo";

// Passing null as the path to Save is what makes this a snapshot.
std::string SnapshotText(M_Mesh& mesh)
{
    ZavoDocWriter writer(true);
    mesh.Save(writer, nullptr);
    return std::string(writer.text(), writer.length());
}

std::string FileText(M_Mesh& mesh)
{
    ZavoDocWriter writer(kDocPath, nullptr, true);
    mesh.Save(writer, kDocPath);
    // A failed expectation here marks the test as failed but still returns the text, so the
    // caller's comparison runs too.
    EXPECT_TRUE(writer.isComplete());
    return std::string(writer.text(), writer.length());
}

// Reads `text` into `mesh` as a snapshot, or as a document file when `fromFile`.
bool LoadText(M_Mesh& mesh, const std::string& text, bool fromFile = false, bool skipCleanup = false,
              std::string* error = nullptr)
{
    ZavoDocReader reader;
    // Text that cannot be parsed returns false here and leaves error untouched. Only failures
    // during Load itself fill it in.
    if (!reader.load(text.data(), text.size(), nullptr))
        return false;
    if (fromFile)
        reader.fDocPath = kDocPath;
    PF_Error* failure = nullptr;
    // Load reports bad data by breaking off, and catchReadFailures turns that into a false result
    // and an error object.
    const bool read = ZavoDocReader::catchReadFailures(
        [&] { mesh.Load(reader, skipCleanup, fromFile ? kDocPath : nullptr, nullptr); }, &failure);
    // The reason is copied into the caller's string before the error object, which this function
    // has to delete, goes away. After a successful load the pointer is null and the delete does
    // nothing.
    if (failure && error)
        *error = failure->Reason().Buffer();
    delete failure;
    return read;
}

// What the document does after a load: it resolves the inherited style references.
void ResolveStyles(M_Mesh& mesh, M_Style* documentStyle)
{
    // Matches by UUID, so a shape that inherits from some other style, or from none, keeps its
    // pointer as it is.
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        M_Shape* shape = mesh.Shape(s);
        if (shape->fInheritedStyleName == documentStyle->fUUID)
            shape->fInheritedStyle = documentStyle;
    }
}

// Open and closed curves, styled shapes (one of them neither filled nor
// outlined), a hidden point, a group and an animated shape order.
void BuildDrawing(M_Mesh& mesh, M_Style* documentStyle)
{
    // The order in which things are made fixes the numbers used by the tests: points 0 to 5, a
    // closed curve 0 on points 0 to 2, an open curve 1 on points 3 to 5, and shapes 0 to 2.
    for (int i = 0; i < 6; ++i)
        AddTestPoint(mesh, float(i), float(i % 2));
    mesh.Point(1)->SetPos(PF_Vector2(4.5f, -2.0f), 10);
    mesh.Point(4)->fHidden = true;
    mesh.Point(5)->fColored = true;
    AddTestCurve(mesh, {0, 1, 2}, true);
    AddTestCurve(mesh, {3, 4, 5}, false);
    mesh.Curve(0)->SetCurvature(1, 0.0f, 0);
    mesh.Curve(1)->SetSegmentOn(1, false);
    mesh.Curve(1)->fEndPercent.SetValue(20, 0.5f);

    M_Shape* filled = new M_Shape(0);
    // The shape is given to the mesh before its edges are added, and this function never deletes
    // it.
    mesh.TakeShape(filled);
    filled->SetName("body");
    for (int s = 0; s < 3; ++s)
        filled->AddEdge(0, s);
    filled->fInheritedStyleName = documentStyle->fUUID;
    filled->fInheritedStyle = documentStyle;
    filled->fInheritedStyleName2 = "Old Named Style";
    filled->fMyStyle.fDefineFillCol = true;
    filled->fMyStyle.fFillCol.SetValue(5, PF_ColorVector{0.1f, 0.2f, 0.3f, 1.0f});
    filled->fMyStyle.fFillStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleGradient2);
    filled->fEffectRotation.SetValue(8, 1.25f);

    M_Shape* line = new M_Shape(0);
    mesh.TakeShape(line);
    line->SetName("stroke");
    line->fHasFill = false;
    line->fHasOutline = true;
    line->fHidden = true;
    line->fSelected = true;
    line->AddEdge(1, 0);
    line->AddEdge(1, 1);
    // Both edges end on an end of the open curve: their dead-end bit is set.
    line->fEdgeFlags[0] = 1;
    // Sets the whole byte and not just the dead-end bit, so a round trip that lost or masked other
    // bits would show.
    line->fEdgeFlags[1] = 0xFF;

    // Has neither fill nor outline, so it draws nothing. A document file drops it, while a
    // snapshot keeps it.
    M_Shape* stray = new M_Shape(0);
    mesh.TakeShape(stray);
    stray->fHasFill = false;
    stray->AddEdge(1, 0);
    stray->fEdgeFlags[0] = 1;

    // AddGroup takes the selected points, which makes the group {0, 5}.
    mesh.Point(0)->fSelected = true;
    mesh.Point(5)->fSelected = true;
    mesh.AddGroup("ends");
    mesh.fAnimatedShapeOrder = true;
    // The order strings list shape IDs and rely on the three shapes having been given 0, 1 and 2.
    mesh.fShapeOrder.SetValue(0, "0|1|2");
    mesh.fShapeOrder.SetValue(12, "2|0|1");
    mesh.SetCurveInterpretation(CURVE_INTERP_V7);
}

TEST(MMeshJSON, SnapshotRoundTripsByteForByte)
{
    M_Style documentStyle(0);
    M_Mesh source;
    BuildDrawing(source, &documentStyle);
    ASSERT_TRUE(MeshIsConsistent(source));
    const std::string text = SnapshotText(source);
    EXPECT_NE(text.find("\"inherited_style_uuid\":\"" + std::string(documentStyle.fUUID.Buffer())), std::string::npos);
    EXPECT_NE(text.find("\"hidden\":true"), std::string::npos);

    M_Mesh read;
    ASSERT_TRUE(LoadText(read, text));
    ASSERT_TRUE(MeshIsConsistent(read));
    // The load restores only the reference by UUID. The pointer is set here so that the second
    // snapshot is taken from a mesh in the same state as the source.
    ResolveStyles(read, &documentStyle);
    EXPECT_EQ(SnapshotText(read), text);
    EXPECT_EQ(read.CountShapes(), 3);
    EXPECT_TRUE(read.Point(4)->fHidden);
    EXPECT_TRUE(read.Shape(1)->fHidden);
    EXPECT_EQ(read.Shape(1)->fEdgeFlags[1], 0xFF);
    EXPECT_STREQ(read.fShapeOrder.GetValue(12), "2|0|1");
    EXPECT_TRUE(read.AnimatedShapeOrder());
    EXPECT_EQ(read.fNextShapeID, 3);
    EXPECT_EQ(read.CurveInterpretation(), CURVE_INTERP_V7);
    EXPECT_EQ(read.Shape(0)->fMyStyle.fFillStyle->StyleID(), kShapeStyleGradient2);
    EXPECT_FLOAT_EQ(read.Point(1)->fAnimPos.GetValue(10).x, 4.5f);
}

// Point 4 and shape 1 are hidden in the source, yet the key must not appear anywhere in the file
// text. The stray shape is left out of the text only: the source still has three shapes after
// saving, a second save gives the same text, and the mesh read back has two.
TEST(MMeshJSON, DocumentFileLeavesOutEditorStateAndEmptyShapes)
{
    M_Style documentStyle(0);
    M_Mesh source;
    BuildDrawing(source, &documentStyle);
    const std::string text = FileText(source);
    EXPECT_EQ(text.find("\"hidden\""), std::string::npos);
    EXPECT_EQ(source.CountShapes(), 3);  // the open drawing keeps its shape
    EXPECT_EQ(FileText(source), text);

    M_Mesh read;
    ASSERT_TRUE(LoadText(read, text, true));
    ASSERT_TRUE(MeshIsConsistent(read));
    ResolveStyles(read, &documentStyle);
    EXPECT_EQ(read.CountShapes(), 2);
    EXPECT_FALSE(read.Point(4)->fHidden);
    EXPECT_FALSE(read.Shape(1)->fHidden);
    EXPECT_EQ(FileText(read), text);
}

TEST(MMeshJSON, AppendingRenumbersPointsCurvesAndShapeIDs)
{
    M_Style documentStyle(0);
    M_Mesh source;
    BuildDrawing(source, &documentStyle);
    const std::string text = SnapshotText(source);

    M_Mesh target;
    // Ten points, one curve and a next shape ID of 7 shift the incoming numbers by 10, 1 and 7.
    for (int i = 0; i < 10; ++i)
        AddTestPoint(target, float(i), 0.0f);
    AddTestCurve(target, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
    target.fNextShapeID = 7;
    target.SetCurveInterpretation(CURVE_INTERP_LEGACY);
    target.fShapeOrder.SetValue(0, "mine");
    ASSERT_TRUE(LoadText(target, text));
    ASSERT_TRUE(MeshIsConsistent(target));
    EXPECT_EQ(target.CountPoints(), 16);
    EXPECT_EQ(target.CountCurves(), 3);
    // Source curve 1 starts at point 3, so after the shift it is curve 2 and starts at point 13.
    // In the same way source point 2 on curve 0 becomes point 12 on curve 1, and the group {0, 5}
    // becomes {10, 15}.
    EXPECT_EQ(target.Curve(2)->fPointIDs[0], 13);
    EXPECT_EQ(target.Point(12)->fCurveIDs[0], 1);
    EXPECT_EQ(target.Group(0)->fPointIDs, (std::vector<int>{10, 15}));
    int curve = -1, segment = -1;
    target.Shape(1)->GetEdge(0, curve, segment);
    EXPECT_EQ(curve, 2);
    // Shape IDs 0 to 2 become 7 to 9, which leaves 10 as the next free one.
    EXPECT_EQ(target.Shape(0)->ShapeID(), 7);
    EXPECT_EQ(target.Shape(2)->ShapeID(), 9);
    EXPECT_EQ(target.fNextShapeID, 10);
    // A mesh that already has content keeps its own curve interpretation and shape order. The
    // values in the snapshot are not taken over.
    EXPECT_EQ(target.CurveInterpretation(), CURVE_INTERP_LEGACY);
    EXPECT_FALSE(target.AnimatedShapeOrder());
    EXPECT_STREQ(target.fShapeOrder.GetValue(0), "mine");
}

// Links read from a file are known to the mesh: removing a curve afterwards
// renumbers them like links made in place.
TEST(MMeshJSON, ReadProfileLinksFollowARemovedCurve)
{
    M_Mesh source;
    for (int i = 0; i < 8; ++i)
        AddTestPoint(source, float(i), float(i % 2));
    for (int c = 0; c < 4; ++c)
        AddTestCurve(source, {2 * c, 2 * c + 1}, false);
    // Curves 0 and 2 point at a curve behind the one to be removed, and curve 3 points at the
    // removed one itself. Deleting curve 1 turns link 3 into 2, moves curves 2 and 3 down to 1 and
    // 2, and has to clear the last link to -1.
    source.Curve(0)->SetProfileCurveID(3);
    source.Curve(2)->SetProfileCurveID(3);
    source.Curve(3)->SetProfileCurveID(1);

    M_Mesh read;
    ASSERT_TRUE(LoadText(read, SnapshotText(source)));
    read.DeleteCurve(1);

    ASSERT_EQ(read.CountCurves(), 3);
    EXPECT_EQ(read.Curve(0)->ProfileCurveID(), 2);   // the former curve 3 moved down
    EXPECT_EQ(read.Curve(1)->ProfileCurveID(), 2);
    EXPECT_EQ(read.Curve(2)->ProfileCurveID(), -1);  // its profile curve is gone
}

// The expected capacities fit twice the number of points with a minimum of 16: 3 gives 16, 16
// gives 32 and 20 gives 40. With exactly 16 points the array must already have grown, so there is
// room for another.
TEST(MMeshJSON, ArraysGrowAsTheyAreRead)
{
    const struct {
        int points;
        int capacity;
    } cases[] = {{3, 16}, {16, 32}, {20, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        std::string text = R"({"points":[)";
        for (int i = 0; i < c.points; ++i)
            text += i ? ",{}" : "{}";
        M_Mesh mesh;
        ASSERT_TRUE(LoadText(mesh, text + "]}", false, true));  // pointless points stay only in a paste
        EXPECT_EQ(mesh.CountPoints(), c.points);
        EXPECT_EQ(mesh.fPointCapacity, c.capacity);
    }
}

// A file that does not state its curve interpretation is read as legacy, even into a mesh set to
// V7, while a snapshot without it leaves the mesh's setting alone. The next shape ID is replaced
// in both cases, and falls to 0 when the text has none.
TEST(MMeshJSON, CurveInterpretationOfFilesAndSnapshots)
{
    const std::string text = R"({"next_shape_id":4})";
    M_Mesh file;
    file.SetCurveInterpretation(CURVE_INTERP_V7);
    ASSERT_TRUE(LoadText(file, text, true));
    EXPECT_EQ(file.CurveInterpretation(), CURVE_INTERP_LEGACY);
    EXPECT_EQ(file.fNextShapeID, 4);
    M_Mesh snapshot;
    snapshot.SetCurveInterpretation(CURVE_INTERP_V7);
    snapshot.fNextShapeID = 9;
    ASSERT_TRUE(LoadText(snapshot, "{}"));
    EXPECT_EQ(snapshot.CurveInterpretation(), CURVE_INTERP_V7);
    EXPECT_EQ(snapshot.fNextShapeID, 0);
}

// The entries in the list decide the length and num_points does not, whether it is too high, too
// low or absent. With three points in the mesh, the references 7 and -3 are out of range and are
// dropped, and the remaining ones close up.
TEST(MMeshJSON, CurvesTakeThePointsActuallyStored)
{
    const std::string points = R"("points":[{},{},{}])";
    const struct {
        const char* name;
        std::string curve;
        std::vector<int> ids;
    } cases[] = {
        {"count above the entries", R"({"num_points":40,"points":[{"point":0},{"point":1}]})", {0, 1}},
        {"count below the entries", R"({"num_points":1,"points":[{"point":2},{"point":1},{"point":0}]})", {2, 1, 0}},
        {"no count", R"({"points":[{"point":1}]})", {1}},
        {"missing points dropped", R"({"points":[{"point":0},{"point":7},{"point":-3},{"point":2}]})", {0, 2}},
        {"empty", R"({"num_points":0})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh mesh;
        ASSERT_TRUE(LoadText(mesh, "{" + points + R"(,"curves":[)" + c.curve + "]}", false, true));
        ASSERT_TRUE(MeshIsConsistent(mesh));
        const M_Curve* curve = mesh.Curve(0);
        EXPECT_EQ(std::vector<int>(curve->fPointIDs.begin(), curve->fPointIDs.begin() + curve->fNumPoints), c.ids);
        // Adding a point straight after the load would overrun the arrays if they had been sized
        // to the stored points exactly, the empty curve included.
        mesh.Curve(0)->AddPoint(mesh.Point(0), 0, 0);  // room for one more always
        EXPECT_TRUE(MeshIsConsistent(mesh));
    }
}

TEST(MMeshJSON, ShapeEdgesOffsetsFlagsAndDeadEnds)
{
    const std::string text =
        R"({"edges":{"curve":[3,4],"segment":[1,0,9],"flag":[-1]},"style":{},"name":null,"hidden":true})";
    ZavoDocReader reader;
    ASSERT_TRUE(reader.load(text.data(), text.size(), nullptr));
    M_Shape shape(0);  // without a mesh: edges are kept as read
    shape.SetName("x");
    // The second argument is added to the curve numbers, so curve 3 is stored as 8. The null name
    // replaces the x set above with an empty string.
    ASSERT_TRUE(ZavoDocReader::catchReadFailures([&] { shape.Load(reader, 5, nullptr, nullptr); }, nullptr));
    ASSERT_EQ(shape.CountEdges(), 2);
    EXPECT_EQ(shape.fEdgeCurveIDs[0], 8);
    EXPECT_EQ(shape.fEdgeSegments[0], 1);
    EXPECT_EQ(shape.fEdgeFlags[0], 0xFF);
    EXPECT_EQ(shape.fEdgeFlags[1], 0);
    EXPECT_EQ(shape.fEdgeCapacity, 4);
    EXPECT_STREQ(shape.Name(), "");
    EXPECT_TRUE(shape.fHidden);

    M_Mesh mesh;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(mesh, float(i), 0.0f);
    AddTestCurve(mesh, {0, 1, 2}, false);
    // Segment 1 runs from point 1 to point 2 and so touches the dead end, while segment 0 does
    // not. The stored flag 4 gains bit 1 and becomes 5, and the first flag stays 0.
    mesh.Point(2)->fDeadEnd = true;
    const std::string edges = R"({"edges":{"curve":[0,0],"segment":[0,1],"flag":[0,4]},"style":{}})";
    ZavoDocReader edgeReader;
    ASSERT_TRUE(edgeReader.load(edges.data(), edges.size(), nullptr));
    M_Shape* touching = new M_Shape(0);
    // The shape must belong to the mesh before Load, since the dead-end bit is worked out from the
    // mesh's points.
    mesh.TakeShape(touching);
    ASSERT_TRUE(
        ZavoDocReader::catchReadFailures([&] { touching->Load(edgeReader, 0, nullptr, nullptr); }, nullptr));
    EXPECT_EQ(touching->fEdgeFlags[0], 0);
    EXPECT_EQ(touching->fEdgeFlags[1], 5);
}

// The messages are compared in full. The mesh must also be consistent after a load that broke off
// partway, because the caller still holds it and will destroy it.
TEST(MMeshJSON, DamagedMeshesAreReadErrors)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"points":[3]})", "Type mismatch: got INT expected OBJECT"},
        {R"({"shapes":[{"edges":{}}]})", "Missing parameter: style"},
        {R"({"curves":{"points":[]}})", "Type mismatch: got OBJECT expected ARRAY"},
        {R"({"groups":[{"points":[1.5]}]})", "Type mismatch: got DOUBLE expected INT"},
        {R"({"shape_order":"0|1"})", "Type mismatch: got STRING expected OBJECT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        M_Mesh mesh;
        std::string error;
        EXPECT_FALSE(LoadText(mesh, c.text, false, false, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(MeshIsConsistent(mesh));
    }
}

// The second edge names curve 6 in a mesh with a single curve. Skipping cleanup keeps both edges
// as stored, and a normal load removes the one without a curve and keeps the shape with the other.
TEST(MMeshJSON, SkippedCleanupKeepsStrayEdges)
{
    const std::string text =
        R"({"points":[{},{}],"curves":[{"points":[{"point":0},{"point":1}]}],)"
        R"("shapes":[{"has_fill":false,"has_outline":true,"edges":{"curve":[0,6],"segment":[0,0],"flag":[0,0]},)"
        R"("style":{}}]})";
    M_Mesh pasted;
    ConsoleCapture console;
    ASSERT_TRUE(LoadText(pasted, text, false, true));
    EXPECT_EQ(pasted.Shape(0)->CountEdges(), 2);
    M_Mesh loaded;
    ASSERT_TRUE(LoadText(loaded, text));
    ASSERT_EQ(loaded.CountShapes(), 1);
    EXPECT_EQ(loaded.Shape(0)->CountEdges(), 1);
    EXPECT_TRUE(MeshIsConsistent(loaded));
}

}  // namespace

namespace {

TEST(MMeshJSON, DocumentFilesMarkEdgesAtDeadEnds)
{
    // An outline on an open curve of three points: both of its edges end at an end.
    const std::string text =
        R"({"points":[{},{},{}],"curves":[{"points":[{"point":0},{"point":1},{"point":2}]}],)"
        R"("shapes":[{"has_fill":false,"has_outline":true,"edges":{"curve":[0,0],"segment":[0,1],"flag":[0,0]},)"
        R"("style":{}}]})";
    M_Mesh snapshot, file;
    // The same text is read both ways. The stored flags are 0, and only the file load works out
    // the dead ends and sets the bit on both edges.
    ASSERT_TRUE(LoadText(snapshot, text));
    ASSERT_TRUE(LoadText(file, text, true));
    ASSERT_EQ(file.CountShapes(), 1);
    EXPECT_EQ(snapshot.Shape(0)->fEdgeFlags[0] & 1, 0);
    EXPECT_EQ(file.Shape(0)->fEdgeFlags[0] & 1, 1);
    EXPECT_EQ(file.Shape(0)->fEdgeFlags[1] & 1, 1);
    EXPECT_TRUE(file.Point(2)->fDeadEnd);
}

TEST(MMeshJSON, AppendedShapesJoinTheAnimatedOrder)
{
    M_Style documentStyle(0);
    M_Mesh source;
    BuildDrawing(source, &documentStyle);
    const std::string text = SnapshotText(source);
    M_Mesh target;
    M_Style unused(0);
    // The target is a full drawing with an animated order of its own and shape IDs 0 to 2, so the
    // incoming shapes clash with it in both IDs and names.
    BuildDrawing(target, &unused);
    ASSERT_TRUE(LoadText(target, text));
    ASSERT_TRUE(MeshIsConsistent(target));
    ASSERT_EQ(target.CountShapes(), 6);
    const std::string order = target.fShapeOrder.GetValue(0);
    for (int s = 3; s < 6; ++s) {
        const std::string id = std::to_string(target.Shape(s)->ShapeID());
        // Bars are put round both strings so that an ID matches only as a whole entry. Without
        // them, 3 would also be found inside 13.
        EXPECT_NE(("|" + order + "|").find("|" + id + "|"), std::string::npos) << order;
    }
    EXPECT_STRNE(target.Shape(3)->Name(), target.Shape(0)->Name());  // names are made distinct
}

}  // namespace
