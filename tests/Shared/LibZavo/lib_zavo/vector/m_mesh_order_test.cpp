// The stacking order of shapes and its animated form.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A mesh of `count` shapes with ids 0 .. count-1 over one closed triangle.
void AddShapes(M_Mesh& mesh, int count)
{
    // The points are (0,0), (1,1) and (2,4), which do not lie on one line, so the closed curve
    // encloses an area.
    for (int i = 0; i < 3; ++i)
        AddTestPoint(mesh, float(i), float(i * i));
    AddTestCurve(mesh, {0, 1, 2}, true);
    for (int s = 0; s < count; ++s) {
        // Every shape is built with id 0; the ids 0 .. count-1 that the tests rely on come from
        // AddShape. The mesh keeps the pointer, and nothing here deletes it.
        M_Shape* shape = new M_Shape(0);
        for (int e = 0; e < 3; ++e)
            shape->AddEdge(0, e);
        mesh.AddShape(shape);
    }
}

// Ids from the back of the stack to the front: raising a shape moves it towards the end of this
// list.
std::vector<int> Order(const M_Mesh& mesh)
{
    std::vector<int> ids;
    for (int s = 0; s < mesh.CountShapes(); ++s)
        ids.push_back(mesh.Shape(s)->ShapeID());
    return ids;
}

std::string KeyAt(M_Mesh& mesh, int frame)
{
    return mesh.fShapeOrder.GetValue(frame);
}

TEST(MMeshOrder, OrderTextsApplyToTheList)
{
    struct Case {
        const char* text;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"2|0", {2, 0, 1}},      // unnamed shapes follow in their old order
        {"x|1", {0, 1, 2}},      // a piece that is no number is id 0
        {"1||0", {1, 0, 2}},     // an empty piece ends the list
        {"2|7|2|1", {2, 1, 0}},  // missing ids are skipped, repeats used once
        {"", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        M_Mesh mesh;
        AddShapes(mesh, 3);
        // The flag goes first: switching it on writes the present order at frame 0, which would
        // replace the text under test.
        mesh.SetAnimatedShapeOrder(true);
        mesh.fShapeOrder.SetValue(0, c.text);
        mesh.SortShapes();
        EXPECT_EQ(Order(mesh), c.order);
        ASSERT_TRUE(MeshIsClean(mesh));
    }
}

TEST(MMeshOrder, WithoutTheFlagTheChannelIsIgnored)
{
    M_Mesh mesh;
    AddShapes(mesh, 3);
    mesh.fShapeOrder.SetValue(0, "2|1|0");
    mesh.SortShapes();
    EXPECT_EQ(Order(mesh), (std::vector<int>{0, 1, 2}));
}

TEST(MMeshOrder, NewShapesJoinEveryKey)
{
    struct Case {
        const char* name;
        const char* key;
        int index;  // where the new shape (id 5) sits in the list
        const char* result;
    };
    const Case cases[] = {
        {"on top", "0|1", 2, "0|1|5"},
        {"at the back", "0|1", 0, "5|0|1"},
        {"into an empty key", "", 2, "5"},
        {"in the middle", "1|0", 1, "1|5|0"},
        {"missing ids are dropped", "0|9|1", 2, "0|1|5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh mesh;
        AddShapes(mesh, 3);
        // An id that differs from the list index shows that the keys hold ids, not positions.
        mesh.Shape(2)->fShapeID = 5;
        // Index 2 needs no move, as the new shape is already last. The moves come before the keys
        // are set, so each key still lacks id 5 when AddShapeToOrdering runs.
        if (c.index == 0)
            mesh.PlaceShapeBehind(2, 0);
        else if (c.index == 1)
            mesh.PlaceShapeBehind(2, 1);
        mesh.fAnimatedShapeOrder = true;
        mesh.fShapeOrder.SetValue(0, c.key);
        mesh.fShapeOrder.SetValue(20, c.key);
        // The index counts places in the key, not neighbours in the list. For "in the middle" the
        // list is 0, 5, 1 and the key "1|0"; 5 goes in at place 1, giving "1|5|0". Missing ids
        // must go before the count: with 9 still in "0|9|1", place 2 would put 5 ahead of 1.
        mesh.AddShapeToOrdering(c.index);
        EXPECT_EQ(KeyAt(mesh, 0), c.result);
        EXPECT_EQ(KeyAt(mesh, 20), c.result);
    }
}

TEST(MMeshOrder, CleanupNamesEveryShapeOnce)
{
    M_Mesh mesh;
    AddShapes(mesh, 3);
    mesh.fAnimatedShapeOrder = true;
    mesh.fShapeOrder.SetValue(0, "0|7|1");
    // The repeated 2 is dropped and the unnamed shape 1 is added at the end. At frame 0 the same
    // happens with the missing id 7 and shape 2.
    mesh.fShapeOrder.SetValue(12, "2|2|0");
    mesh.fShapeOrder.SetRefClean(true);
    mesh.CleanupShapeOrdering();
    EXPECT_EQ(KeyAt(mesh, 0), "0|1|2");
    EXPECT_EQ(KeyAt(mesh, 12), "2|0|1");
    EXPECT_TRUE(mesh.fShapeOrder.fRefClean);
}

TEST(MMeshOrder, RaisingAnimatesTheOrder)
{
    M_Mesh mesh;
    AddShapes(mesh, 3);
    mesh.SetAnimatedShapeOrder(true);
    EXPECT_EQ(KeyAt(mesh, 0), "0|1|2");
    // Frame 10 has no key yet, so the raise has to add a second one.
    mesh.fShapeOrder.SetCurFrame(10, kMuteHonoured);
    mesh.RaiseShape(0, true);
    EXPECT_EQ(Order(mesh), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(mesh.fShapeOrder.CountKeys(), 2);
    EXPECT_EQ(KeyAt(mesh, 10), "1|2|0");

    // The list still holds 1, 2, 0 from frame 10; SortShapes brings it back to the order keyed at
    // frame 0.
    mesh.fShapeOrder.SetCurFrame(0, kMuteHonoured);
    mesh.SortShapes();
    EXPECT_EQ(Order(mesh), (std::vector<int>{0, 1, 2}));

    mesh.SetAnimatedShapeOrder(false);
    EXPECT_EQ(mesh.fShapeOrder.CountKeys(), 1);
}

TEST(MMeshOrder, MovesChangeTheListAndKeyIt)
{
    struct Case {
        const char* name;
        void (*move)(M_Mesh&);
        std::vector<int> order;
        // Whether the move writes a key at frame 5. Raising the top or lowering the bottom shape
        // writes none, while the Place calls write one even if the order stays the same.
        bool keyed;
    };
    // Placing shape 1 above itself lifts it one place: without it the list is 0, 2, 3, and it goes
    // back in at place 2. Shape 3 is already on top, so the same call leaves it there.
    const Case cases[] = {
        {"raise one", [](M_Mesh& m) { m.RaiseShape(1, false); }, {0, 2, 1, 3}, true},
        {"raise to top", [](M_Mesh& m) { m.RaiseShape(0, true); }, {1, 2, 3, 0}, true},
        {"raise the top", [](M_Mesh& m) { m.RaiseShape(3, true); }, {0, 1, 2, 3}, false},
        {"lower one", [](M_Mesh& m) { m.LowerShape(2, false); }, {0, 2, 1, 3}, true},
        {"lower to bottom", [](M_Mesh& m) { m.LowerShape(3, true); }, {3, 0, 1, 2}, true},
        {"lower the bottom", [](M_Mesh& m) { m.LowerShape(0, false); }, {0, 1, 2, 3}, false},
        {"above a later shape", [](M_Mesh& m) { m.PlaceShapeAbove(0, 2); }, {1, 2, 0, 3}, true},
        {"above an earlier shape", [](M_Mesh& m) { m.PlaceShapeAbove(3, 0); }, {0, 3, 1, 2}, true},
        {"above itself", [](M_Mesh& m) { m.PlaceShapeAbove(1, 1); }, {0, 2, 1, 3}, true},
        {"top above itself", [](M_Mesh& m) { m.PlaceShapeAbove(3, 3); }, {0, 1, 2, 3}, true},
        {"behind a later shape", [](M_Mesh& m) { m.PlaceShapeBehind(0, 3); }, {1, 2, 0, 3}, true},
        {"behind an earlier shape", [](M_Mesh& m) { m.PlaceShapeBehind(3, 1); }, {0, 3, 1, 2}, true},
        {"behind itself", [](M_Mesh& m) { m.PlaceShapeBehind(2, 2); }, {0, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh mesh;
        AddShapes(mesh, 4);
        mesh.SetAnimatedShapeOrder(true);
        mesh.fShapeOrder.SetCurFrame(5, kMuteHonoured);
        c.move(mesh);
        EXPECT_EQ(Order(mesh), c.order);
        EXPECT_EQ(mesh.fShapeOrder.HasKey(5), c.keyed);
    }
}

TEST(MMeshOrder, OutOfRangeMovesOnlyReport)
{
    M_Mesh mesh;
    AddShapes(mesh, 2);
    ConsoleCapture console;
    mesh.RaiseShape(2, false);
    mesh.LowerShape(-1, false);
    // With two shapes the valid indices are 0 and 1. Either argument being out of range is enough
    // to refuse the move.
    mesh.PlaceShapeAbove(0, 2);
    mesh.PlaceShapeBehind(5, 0);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{
                                   "M_Mesh:RaiseShape - out of range", "M_Mesh:LowerShape - out of range",
                                   "M_Mesh:PlaceShapeAbove - out of range", "M_Mesh:PlaceShapeBehind - out of range"}));
    EXPECT_EQ(Order(mesh), (std::vector<int>{0, 1}));
}

TEST(MMeshOrder, ShapeListCapacity)
{
    M_Mesh mesh;
    AddShapes(mesh, 5);
    EXPECT_EQ(mesh.fShapeCapacity, 8);  // 2, 4, 8 as shapes were added
    // A request is met exactly rather than rounded up to the next doubling.
    mesh.ExpandShapeList(20);
    EXPECT_EQ(mesh.fShapeCapacity, 20);
    mesh.ExpandShapeList(3);  // never below the count
    EXPECT_EQ(mesh.fShapeCapacity, 5);
    ASSERT_TRUE(MeshIsClean(mesh));
}

TEST(MMeshOrder, RepeatedNamesAreNumbered)
{
    M_Mesh mesh;
    AddShapes(mesh, 6);
    const char* names[] = {"Fill", "Fill", "", "Fill", "", "Fill 2"};
    for (int s = 0; s < 6; ++s)
        mesh.Shape(s)->SetName(names[s]);
    // Shapes are numbered from the end of the list, so shape 1 finds 2 and 3 both taken and gets
    // 4. Shape 0 keeps its name, and empty names do not count as repeats.
    mesh.IncrementShapeNames();
    // The last "Fill" becomes "Fill 3"; the second skips the "Fill 2" a later shape has.
    const char* expected[] = {"Fill", "Fill 4", "", "Fill 3", "", "Fill 2"};
    for (int s = 0; s < 6; ++s)
        EXPECT_STREQ(mesh.Shape(s)->Name(), expected[s]) << s;
}

}  // namespace
