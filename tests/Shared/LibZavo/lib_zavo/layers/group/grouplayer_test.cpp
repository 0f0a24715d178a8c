/*
 * Builds small layer trees and checks that GroupLayer keeps its two lists in step: the child
 * order, read with Layer, and the drawing order, read with LayerByDepth. Layers are created on the
 * heap and handed to a group with AddLayer or InsertLayer; a test deletes one itself only after
 * RemoveLayer has given it back. Later tests drive the drawing order through depth sorting and
 * through animated UUID lists, then step physics through subclasses that record the calls instead
 * of simulating. The last ones save, export and load groups as text and compare the results,
 * including old block formats whose meaning depends on the document version.
 */
#include "grouplayer.h"

#include "layertestsupport.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "otherlayerstestsupport.h"
#include "pf_memstream.h"
#include "zavolayerfactory.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// Returns a layer that nothing owns yet, so each caller has to pass it to a group or delete it.
TestLayer* Named(const char* name)
{
    auto* layer = new TestLayer();
    layer->fName = name;
    return layer;
}

// Builds a value in the format of fLayerOrdering: a bar follows each UUID, the last one too, so
// two results can simply be joined. No layers give an empty string.
std::string Uuids(std::initializer_list<const ZavoLayer*> layers)
{
    std::string out;
    for (const ZavoLayer* layer : layers)
        out += std::string(layer->UUID()) + "|";
    return out;
}

// Counts with CountDepthLayers and not CountLayers, so an entry missing from the drawing list or
// left behind in it shows up as a difference in length.
std::vector<const ZavoLayer*> DrawingOrder(const GroupLayer& group)
{
    std::vector<const ZavoLayer*> order;
    for (int i = 0; i < group.CountDepthLayers(); ++i)
        order.push_back(group.LayerByDepth(i));
    return order;
}

// A group A (children x, y) and a top-level z under one root.
struct Tree {
    // The member initialisers below run before this body, so a, x, y and z already exist when they
    // are added.
    Tree()
    {
        root.AddLayer(a);
        a->AddLayer(x);
        a->AddLayer(y);
        root.AddLayer(z);
        a->fName = "A";
    }
    GroupLayer root;
    GroupLayer* a = new GroupLayer();
    TestLayer* x = Named("x");
    TestLayer* y = Named("y");
    TestLayer* z = Named("z");
};

TEST(GroupLayerTree, AbsoluteIdsAndLookups)
{
    // Ids number the tree depth first, a group before its children: A is 0, x 1, y 2 and z 3,
    // although z is only the second child of the root.
    Tree t;
    const struct {
        const ZavoLayer* layer;
        int id;
    } ids[] = {{t.a, 0}, {t.x, 1}, {t.y, 2}, {t.z, 3}};
    for (const auto& e : ids) {
        // The counter is passed by reference and moves on with each layer visited, so it has to
        // start at -1 again before each lookup for the first layer to get id 0.
        int counter = -1;
        EXPECT_EQ(t.root.LayerAbsoluteID(e.layer, counter), e.id);
        counter = -1;
        EXPECT_EQ(t.root.LayerByAbsoluteID(e.id, counter), e.layer);
    }
    // A layer outside the tree makes the walk pass all four layers: the result is -1 and the
    // counter goes from -1 to 3.
    int counter = -1;
    TestLayer stranger;
    EXPECT_EQ(t.root.LayerAbsoluteID(&stranger, counter), -1);
    EXPECT_EQ(counter, 3);  // grown by the layers below, so walks can go on

    // The flag lets the search enter nested groups. y lies inside A, so the root finds it with
    // true and not with false; LayerByName has no such flag and looks at direct children only.
    EXPECT_EQ(t.root.LayerByUUID(t.y->UUID(), true), t.y);
    EXPECT_EQ(t.root.LayerByUUID(t.y->UUID(), false), nullptr);
    EXPECT_TRUE(t.root.IsLayerValid(t.y->UUID()));
    EXPECT_TRUE(t.root.IsLayerValid(t.y));
    EXPECT_FALSE(t.root.IsLayerValid(&stranger));
    EXPECT_EQ(t.a->LayerByName("y"), t.y);
    EXPECT_EQ(t.root.LayerByName("y"), nullptr);
    EXPECT_EQ(t.root.Layer(5), nullptr);
    EXPECT_EQ(t.root.LayerByDepth(-1), nullptr);

    std::vector<ZavoLayer*> all;
    t.root.GetAllLayers(all);
    EXPECT_EQ(all, (std::vector<ZavoLayer*>{t.a, t.x, t.y, t.z}));

    GroupLayer empty;
    // An empty group leaves the counter as it was, which shows that a group counts the layers
    // below it and not itself.
    counter = 7;
    EXPECT_EQ(empty.LayerAbsoluteID(t.x, counter), -1);
    EXPECT_EQ(counter, 7);
    EXPECT_TRUE(empty.LayersDescription().IsEmpty());
}

TEST(GroupLayerTree, InsertWithAReferenceThatIsNoChild)
{
    GroupLayer group;
    TestLayer* a = Named("a");
    TestLayer* b = Named("b");
    group.AddLayer(a);
    group.AddLayer(b);
    TestLayer stranger;
    TestLayer* top = Named("top");
    // The third argument picks the side. For a real child, true puts the new layer directly after
    // it; for a stranger, true means the front of the list and false the end. The list grows from
    // a, b to a, b, top, then bottom, a, b, top, and at last bottom, a, middle, b, top, so middle
    // lands at index 2.
    group.InsertLayer(top, &stranger, false, true);
    EXPECT_EQ(group.Layer(2), top);
    TestLayer* bottom = Named("bottom");
    group.InsertLayer(bottom, &stranger, true, true);
    EXPECT_EQ(group.Layer(0), bottom);
    TestLayer* middle = Named("middle");
    group.InsertLayer(middle, a, true, true);
    EXPECT_EQ(group.Layer(2), middle);
    EXPECT_EQ(middle->Parent(), &group);
    EXPECT_EQ(group.CountDepthLayers(), 5);
}

TEST(GroupLayerTree, RemovedLayerLeavesBothLists)
{
    // With fullSort false the drawing order must lose the layer just the same, because the layer
    // is deleted before DepthSort runs over the list again.
    for (bool fullSort : {false, true}) {
        GroupLayer group;
        TestLayer* a = Named("a");
        TestLayer* b = Named("b");
        TestLayer* c = Named("c");
        group.AddLayer(a);
        group.AddLayer(b);
        group.AddLayer(c);
        ASSERT_TRUE(group.RemoveLayer(b, fullSort));
        // Ownership is taken only once the removal has succeeded. The ASSERT above leaves the test
        // otherwise, so the layer cannot end up with two owners.
        std::unique_ptr<ZavoLayer> owned(b);
        EXPECT_EQ(b->Parent(), nullptr);
        EXPECT_EQ(DrawingOrder(group), (std::vector<const ZavoLayer*>{a, c}));
        owned.reset();  // deleting it before a rebuild leaves nothing dangling
        group.DepthSort(nullptr);
        EXPECT_EQ(group.CountDepthLayers(), 2);
    }
}

// Returns a copy of the child order, so a list taken before a removal can be compared with the one
// after it.
std::vector<const ZavoLayer*> Children(const GroupLayer& group)
{
    std::vector<const ZavoLayer*> children;
    for (int i = 0; i < group.CountLayers(); ++i)
        children.push_back(group.Layer(i));
    return children;
}

// Random groups in child order, depth sorted or in an animated order, emptied
// in a random order by index or by pointer. The reference is what removing did
// before: the first match out of the children, every match out of the drawing
// order.
TEST(GroupLayerTree, RemovalsInAnyOrderLeaveBothListsAsTheReferenceDoes)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generator is seeded with the number shown in the trace, so a failing round can be
        // repeated alone.
        std::mt19937 random(seed);
        GroupLayer group;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i) {
            TestLayer* layer = Named("child");
            // Only five depths for up to twelve children, so equal depths are common and the sort
            // has ties to deal with.
            layer->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, float(random() % 5)));
            // The reference is one of the i children already there. The test for i > 0 comes first
            // because with no children there is nothing to pick and the remainder by zero would be
            // undefined.
            if (i > 0 && random() % 3 == 0)
                group.InsertLayer(layer, group.Layer(int(random() % unsigned(i))), random() % 2 == 0, false);
            else
                group.AddLayer(layer);
        }
        const unsigned mode = random() % 3;
        if (mode == 1)
            group.SetDepthSorted(true);
        if (mode == 2) {
            std::vector<const ZavoLayer*> order = Children(group);
            std::shuffle(order.begin(), order.end(), random);
            // Cuts off between 0 and size - 1 entries, so at least one UUID stays and the list
            // often names only some of the children.
            order.resize(order.size() - random() % order.size());
            std::string value;
            for (const ZavoLayer* layer : order)
                value += std::string(layer->UUID()) + "|";
            group.fLayerOrderingEnabled = true;
            group.fLayerOrdering.SetValue(0, value.c_str());
            // Evaluating the frame applies the ordering value to the drawing list, so the removals
            // below start from the animated order.
            group.SetCurFrame(0, false, kMuteHonoured);
        }
        TestLayer stranger;
        EXPECT_FALSE(group.RemoveLayer(&stranger, false));
        while (group.CountLayers() > 0) {
            // Both lists are copied before the removal and then edited by hand, which makes them
            // the expected result for this step.
            std::vector<const ZavoLayer*> children = Children(group);
            std::vector<const ZavoLayer*> depth = DrawingOrder(group);
            const int i = int(random() % unsigned(group.CountLayers()));
            ZavoLayer* layer = group.Layer(i);
            if (random() % 2 == 0)
                ASSERT_EQ(group.RemoveLayer(i), layer);
            else
                ASSERT_TRUE(group.RemoveLayer(layer, false));
            std::unique_ptr<ZavoLayer> owned(layer);
            children.erase(std::find(children.begin(), children.end(), layer));
            depth.erase(std::remove(depth.begin(), depth.end(), layer), depth.end());
            EXPECT_EQ(Children(group), children);
            EXPECT_EQ(DrawingOrder(group), depth);
            EXPECT_EQ(layer->Parent(), nullptr);
        }
        EXPECT_EQ(group.RemoveLayer(0), nullptr);
    }
}

TEST(GroupLayerTree, RepairAndResetUUIDs)
{
    GroupLayer group;
    TestLayer* low = Named("low");
    TestLayer* high = Named("high");
    group.AddLayer(low);
    group.AddLayer(high);
    // Forces a duplicate UUID. After the repair the list of seen ids holds one entry and it is
    // that of high, the upper child, while low has a different one.
    low->fUUID = high->fUUID;
    std::vector<PF_String> seen;
    group.RepairInvalidLayerUUIDs(seen);
    EXPECT_NE(low->fUUID, high->fUUID);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], high->fUUID);

    group.fLayerOrderingEnabled = true;
    // The entry in the middle names no child. Resetting gives the children new UUIDs and rewrites
    // the ordering to match, dropping that entry; the expected text is built after the reset, so
    // it holds the new UUIDs.
    group.fLayerOrdering.SetValue(0, (Uuids({low}) + "X-NOT-A-CHILD|" + Uuids({high})).c_str());
    group.ResetChildLayerUUIDs();
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0), Uuids({low, high}).c_str());

    GroupLayer empty;
    empty.fLayerOrdering.SetValue(0, "A|B|");
    empty.ResetChildLayerUUIDs();
    EXPECT_STREQ(empty.fLayerOrdering.GetValue(0), "");
}

TEST(GroupLayerTree, UserTagsAndCopies)
{
    GroupLayer group;
    group.fLayerUserTags = "a,b";
    TestLayer* child = Named("c");
    child->fLayerUserTags = "b";
    group.AddLayer(child);
    std::vector<PF_String> tags;
    // The group's own tags come first, split at the comma, then those of the child. Duplicates
    // stay: "a,b" and "b" give a, b, b.
    group.GetAllUserTags(tags);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0], PF_String("a"));
    EXPECT_EQ(tags[2], PF_String("b"));

    // The track already has a key at frame 0, so this one makes two.
    group.fLayerOrdering.SetValue(10, "x|");
    std::unique_ptr<ZavoLayer> copy(group.Clone());
    auto* g = static_cast<GroupLayer*>(copy.get());
    EXPECT_TRUE(g->fLayerOrderingEnabled);  // two keys turn the order on
    ASSERT_EQ(g->CountLayers(), 1);
    // The copied child must point to the copy as its parent, not to the source group. It keeps its
    // UUID, so an ordering value that names it still finds it in the copy.
    EXPECT_EQ(g->Layer(0)->Parent(), g);
    EXPECT_STREQ(g->Layer(0)->UUID(), child->UUID());
}

namespace {

// A layer whose outside file changed: it answers every refresh with true.
class RefreshedLayer : public TestLayer {
public:
    bool UpdateExternalDependencies(bool force) override
    {
        fForced.push_back(force);
        return true;
    }
    std::vector<bool> fForced;
};

}  // namespace

// Refreshing media reaches every layer at any depth, not only the groups, and a
// group answers true when a child did.
TEST(GroupLayerTree, RefreshingMediaAsksEveryChild)
{
    GroupLayer root;
    auto* group = new GroupLayer();
    auto* top = new RefreshedLayer();
    auto* nested = new RefreshedLayer();
    root.AddLayer(top);
    root.AddLayer(group);
    group->AddLayer(nested);
    // top is asked first and answers true, yet nested must still be asked: a loop that stopped at
    // the first true would leave it unrefreshed. The force flag reaches the nested layer
    // unchanged.
    EXPECT_TRUE(root.UpdateExternalDependencies(true));
    EXPECT_EQ(top->fForced, std::vector<bool>{true});
    EXPECT_EQ(nested->fForced, std::vector<bool>{true});
    EXPECT_TRUE(group->UpdateExternalDependencies(false));
    EXPECT_EQ(nested->fForced, (std::vector<bool>{true, false}));
}

TEST(GroupLayerOrder, DepthSortDrawsTheFarthestFirst)
{
    GroupLayer group;
    TestLayer* layers[3];
    // A smaller z is farther away here, so the depths 1, 3, 2 are drawn as 1, 2, 3, which is
    // layers 0, 2, 1.
    const float zs[] = {1.0f, 3.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        layers[i] = Named("z");
        layers[i]->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, zs[i]));
        group.AddLayer(layers[i]);
    }
    group.SetDepthSorted(true);
    EXPECT_EQ(DrawingOrder(group), (std::vector<const ZavoLayer*>{layers[0], layers[2], layers[1]}));

    // Distance: the camera sits between z = 3 and z = 4.5.
    layers[1]->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, 4.5f));
    group.fDistanceSort = true;
    // The keys and the sort mode changed after the last sort, so the list is rebuilt here. With
    // the camera near z = 3.73 the distances are 2.73, 1.73 and 0.77, which leaves layers[2] in
    // the middle.
    group.FullDepthSort(nullptr);
    EXPECT_EQ(group.LayerByDepth(0), layers[0]);  // 2.73 away
    EXPECT_EQ(group.LayerByDepth(2), layers[1]);  // 0.77 away

    // Keys closer than the tolerance keep their order.
    GroupLayer ties;
    TestLayer* first = Named("first");
    TestLayer* second = Named("second");
    first->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, 1.0f));
    second->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, 1.0000002f));
    ties.AddLayer(first);
    ties.AddLayer(second);
    ties.SetDepthSorted(true);
    EXPECT_EQ(DrawingOrder(ties), (std::vector<const ZavoLayer*>{first, second}));
}

struct Ordered {
    Ordered()
    {
        for (TestLayer* layer : {a, b, c})
            group.AddLayer(layer);
        // Switched on after the three children are in, so their AddLayer calls run without the
        // ordering while later ones in the tests run with it.
        group.fLayerOrderingEnabled = true;
    }
    GroupLayer group;
    TestLayer* a = Named("a");
    TestLayer* b = Named("b");
    TestLayer* c = Named("c");
};

TEST(GroupLayerOrder, AnimatedOrderPlacesNamedChildrenFirst)
{
    const struct {
        const char* name;
        // Functions rather than plain values, because the UUIDs exist only once the Ordered of
        // that case has been made.
        std::function<std::string(Ordered&)> value;
        std::function<std::vector<const ZavoLayer*>(Ordered&)> order;
    } cases[] = {
        {"only B", [](Ordered& o) { return Uuids({o.b}); },
         [](Ordered& o) { return std::vector<const ZavoLayer*>{o.b, o.a, o.c}; }},
        {"empty", [](Ordered&) { return std::string(); },
         [](Ordered& o) { return std::vector<const ZavoLayer*>{o.a, o.b, o.c}; }},
        {"twice", [](Ordered& o) { return Uuids({o.c, o.c, o.a}); },
         [](Ordered& o) { return std::vector<const ZavoLayer*>{o.c, o.a, o.b}; }},
    };
    // Named children come first in the order given, a repeated name counts once, and the rest
    // follow in child order: c, c, a is drawn as c, a, b.
    for (const auto& e : cases) {
        Ordered o;
        o.group.fLayerOrdering.SetValue(0, e.value(o).c_str());
        o.group.SetCurFrame(0, false, kMuteHonoured);
        EXPECT_EQ(DrawingOrder(o.group), e.order(o)) << e.name;
    }
}

TEST(GroupLayerOrder, NewChildEntersEveryKeyAtItsPlace)
{
    Ordered o;
    // The child order is a, b, c while both keys say a, c, b. d is added on top of c in the child
    // order, so it goes directly after c in each key, giving a, c, d, b and not a place at the
    // end.
    o.group.fLayerOrdering.SetValue(0, Uuids({o.a, o.c, o.b}).c_str());
    o.group.fLayerOrdering.SetValue(12, Uuids({o.a, o.c, o.b}).c_str());
    TestLayer* d = Named("d");
    o.group.AddLayer(d);
    for (int frame : {0, 12})
        EXPECT_STREQ(o.group.fLayerOrdering.GetValue(frame), Uuids({o.a, o.c, d, o.b}).c_str());
    // Removing takes it out of every key again.
    ASSERT_TRUE(o.group.RemoveLayer(d, true));
    delete d;
    EXPECT_STREQ(o.group.fLayerOrdering.GetValue(12), Uuids({o.a, o.c, o.b}).c_str());
}

TEST(GroupLayerOrder, LegacyIdsConvertBothWays)
{
    Ordered o;
    auto* inner = new GroupLayer();
    TestLayer* deep = Named("deep");
    o.group.AddLayer(inner);
    inner->AddLayer(deep);
    // The ids are positions among the direct children: a is 0, b 1 and c 2. deep belongs to inner,
    // so it becomes -1, and converting back drops that entry, leaving c, a, b.
    o.group.fLayerOrdering.SetValue(0, (Uuids({o.c, o.a, deep}) + Uuids({o.b})).c_str());
    o.group.ConvertLayerOrderingToIDs();
    EXPECT_STREQ(o.group.fLayerOrdering.GetValue(0), "2|0|-1|1|");
    o.group.ConvertLayerOrderingToUUIDs();
    EXPECT_STREQ(o.group.fLayerOrdering.GetValue(0), Uuids({o.c, o.a, o.b}).c_str());

    o.group.EnableLayerOrdering(false);
    EXPECT_EQ(o.group.fLayerOrdering.CountKeys(), 1);
}

// Records the physics loop of a group whose world always builds.
class SteppingGroup : public GroupLayer {
public:
    // Sets the flag that tells the frame loop a world exists, so the loop goes on to step it, and
    // notes the frame the world was built at. No real world is created.
    void InitializePhysics(int frame) override
    {
        fHasPhysicsWorld = true;
        fBuiltAt.push_back(frame);
    }
    // One entry is stored per simulated frame, holding its number of sub-steps; fDt keeps just the
    // latest step length.
    void StepPhysicsWorld(int steps, float dt) override
    {
        fSteps.push_back(steps);
        fDt = dt;
    }
    std::vector<int> fBuiltAt;
    std::vector<int> fSteps;
    float fDt = 0.0f;
};

TEST(GroupLayerFrame, SubStepsPerFrameRate)
{
    // The sub-steps of a frame add up to its duration: 8 at 30 frames a second make 240 a second,
    // 16 at 24 make 384. Rates that are zero, negative, infinite or not a number get the same
    // result as 24.
    const struct {
        float fps;
        int n;
        float dt;
    } cases[] = {
        {30.0f, 8, 1.0f / 240.0f}, {24.0f, 16, 1.0f / 384.0f}, {60.0f, 4, 1.0f / 240.0f},
        {0.0f, 16, 1.0f / 384.0f}, {-5.0f, 16, 1.0f / 384.0f}, {INFINITY, 16, 1.0f / 384.0f},
        {NAN, 16, 1.0f / 384.0f},
    };
    for (const auto& c : cases) {
        float dt = 0.0f;
        EXPECT_EQ(GroupLayer::PhysicsSubSteps(c.fps, &dt), c.n) << c.fps;
        EXPECT_FLOAT_EQ(dt, c.dt) << c.fps;
    }
}

TEST(GroupLayerFrame, PhysicsLoopStepsFrameByFrameAndRebuildsGoingBack)
{
    ZavoDoc doc;
    doc.fFps = 30.0f;
    auto* group = new SteppingGroup();
    doc.AddLayer(group);
    group->fEnablePhysics.SetValue(0, true);
    TestLayer* child = Named("child");
    group->AddLayer(child);
    // Frame 0 is stepped as well, so reaching frame 3 takes four calls. Going on to 5 steps only 4
    // and 5 in the same world, whereas going back to 2 cannot undo steps and builds it again from
    // the key.
    group->SetCurFrame(3, false, kMuteHonoured);  // built at key 0, frames 0 to 3
    EXPECT_EQ(group->fBuiltAt, std::vector<int>{0});
    EXPECT_EQ(group->fSteps.size(), 4u);
    group->fSteps.clear();
    group->SetCurFrame(5, false, kMuteHonoured);
    EXPECT_EQ(group->fBuiltAt.size(), 1u);
    EXPECT_EQ(group->fSteps, (std::vector<int>{8, 8}));
    EXPECT_FLOAT_EQ(group->fDt, 1.0f / 240.0f);
    EXPECT_EQ(child->CurFrame(), 5);
    group->SetCurFrame(2, false, kMuteHonoured);  // backwards: rebuilt
    EXPECT_EQ(group->fBuiltAt, (std::vector<int>{0, 0}));

    // Without a world the children are evaluated without physics.
    GroupLayer plain;
    plain.fEnablePhysics.SetValue(0, true);
    TestLayer* leaf = Named("leaf");
    plain.AddLayer(leaf);
    plain.SetCurFrame(4, false, kMuteHonoured);
    EXPECT_EQ(leaf->CurFrame(), 4);
}

// Counts the frames a physics walk steps.
class CountingGroup : public SteppingGroup {
public:
    // Only counts, since the longest walk below has more than a million frames. The base class
    // would store an entry for each.
    void StepPhysicsWorld(int, float) override { ++fFrames; }
    long long fFrames = 0;
};

// Every frame the window reaches is walked to frame by frame from a key at 0;
// farther ahead the world starts over 10,000 frames before the frame.
TEST(GroupLayerFrame, PhysicsFarAheadStartsOverShortlyBeforeTheFrame)
{
    constexpr int kLongestWalk = 1000000;
    constexpr int kLeadIn = 10000;
    // Both ends of a walk are stepped, hence the + 1: from 0 to 1,000,000 makes 1,000,001 frames.
    // One frame farther, the world is built at 990,001 and 10,001 frames are stepped. The cases
    // ending at INT_MAX also reach the point where one more frame no longer fits an int.
    const struct {
        const char* name;
        int key;
        int from;  // the frame evaluated before, 0 for none
        int to;
        std::vector<int> builtAt;
        long long frames;
    } kCases[] = {
        {"the farthest frame the window reaches", 0, 0, kLongestWalk, {0}, kLongestWalk + 1LL},
        {"just past it", 0, 0, kLongestWalk + 1, {kLongestWalk + 1 - kLeadIn}, kLeadIn + 1},
        {"the last int frame", 0, 0, INT_MAX, {INT_MAX - kLeadIn}, kLeadIn + 1},
        {"a key near the start of the range", -2000000000, 0, 10, {10 - kLeadIn}, kLeadIn + 1},
        {"on from a frame already simulated", 0, 5, INT_MAX, {INT_MAX - kLeadIn}, kLeadIn + 1},
        {"one frame on at the end", 0, INT_MAX - 1, INT_MAX, {}, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZavoDoc doc;
        auto* group = new CountingGroup();
        doc.AddLayer(group);
        group->fEnablePhysics.SetValue(c.key, true);
        // The track starts out with a key at frame 0. Without removing it the key under test would
        // not be the only one.
        if (c.key != 0)
            group->fEnablePhysics.DeleteKey(0);
        if (c.from != 0)
            group->SetCurFrame(c.from, false, kMuteHonoured);
        // Forgets what the earlier evaluation recorded, so the checks see only the move from
        // c.from to c.to.
        group->fBuiltAt.clear();
        group->fFrames = 0;
        group->SetCurFrame(c.to, false, kMuteHonoured);
        EXPECT_EQ(group->fBuiltAt, c.builtAt);
        EXPECT_EQ(group->fFrames, c.frames);
    }
}

// While the document holds its simulation (onion skins look at another
// frame), a layer that a physics body moves is placed by its keys; the body
// stands where the current frame put it.
TEST(GroupLayerFrame, AHeldSimulationPlacesBodiesByTheirKeys)
{
    ZavoDoc doc;
    auto* group = new GroupLayer();
    doc.AddLayer(group);
    group->fEnablePhysics.SetValue(0, true);
    MeshLayer* box = FilledSquareLayer("box", rgb_color{0, 0, 255, 255}, 0.1f);
    group->AddLayer(box);
    // The frames are evaluated one after another so that the body has fallen for 24 frames before
    // its transform is read.
    for (int frame = 0; frame <= 24; ++frame)
        doc.SetCurFrame(frame, false, kMuteHonoured);
    PF_Matrix m;
    // Element 13 is the vertical shift. It is negative while the simulation places the box and 0
    // while it is held, which is where its keys put it.
    box->GetLayerTransform(24, &m, nullptr);
    EXPECT_LT(m.m[13], -0.01f) << "the box falls";
    doc.HoldSimulation(true);
    box->GetLayerTransform(24, &m, nullptr);
    doc.HoldSimulation(false);
    EXPECT_FLOAT_EQ(m.m[13], 0.0f);
}

std::string SaveJSON(ZavoLayer& layer)
{
    ZavoDocWriter writer(false);
    layer.Save(writer, nullptr);
    return writer.text();
}

TEST(GroupLayerStorage, JSONRoundTripIsByteIdentical)
{
    GroupLayer group;
    group.fName = "outer";
    group.fGroupMask = 2;
    group.fDepthSort = true;
    auto* inner = new GroupLayer();
    inner->fName = "inner";
    group.AddLayer(inner);
    inner->AddLayer(ZavoLayerFactory::createObject("NoteLayer"));
    const std::string first = SaveJSON(group);
    // The camera tracks are left out while nothing in them is animated. The second key set below
    // makes all three appear, including roll, which has no animation of its own.
    EXPECT_EQ(first.find("camera_track"), std::string::npos);
    GroupLayer loaded;
    ASSERT_TRUE(LoadLayerJSON(loaded, first));
    EXPECT_EQ(SaveJSON(loaded), first);

    group.fCameraZoom.SetValue(20, 3.0f);
    const std::string animated = SaveJSON(group);
    for (const char* key : {"camera_track", "camera_zoom", "camera_roll"})
        EXPECT_NE(animated.find(key), std::string::npos) << key;
    GroupLayer again;
    ASSERT_TRUE(LoadLayerJSON(again, animated));
    EXPECT_EQ(again.fCameraZoom.CountKeys(), 2);
    EXPECT_EQ(SaveJSON(again), animated);

    group.fShallowSnapshot = true;
    EXPECT_EQ(SaveJSON(group).find("\"layers\""), std::string::npos);
}

// Ids are XML names made from the layer names, unique through the layer's UUID.
TEST(GroupLayerStorage, SVGGroupIdsAreValidNamesFromTheLayerNames)
{
    GroupLayer group;
    // Quotes are dropped, while each space, ampersand and angle bracket becomes an underscore. One
    // more underscore joins the name to eight hexadecimal digits, so "in ner" becomes in_ner_ and
    // the digits.
    group.fName = "a \"b\" & <c>";
    auto* inner = new GroupLayer();
    inner->fName = "in ner";
    group.AddLayer(inner);
    PF_MemStream stream;
    stream.OpenWrite(256);
    PF_Message message;
    group.Export(&stream, 7, message);
    const std::string text(stream.Data(), static_cast<size_t>(stream.FileSize()));
    EXPECT_TRUE(std::regex_match(
        text, std::regex("<g id=\"a_b____c__[0-9A-F]{8}\">\n<g id=\"in_ner_[0-9A-F]{8}\">\n</g>\n</g>\n")))
        << text;
}

}  // namespace

namespace {

// Reads a legacy group block of the given document version.
bool LoadLegacy(GroupLayer& group, const std::string& text, int version, PF_String* error = nullptr)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    // Has to be set before Load, which reads the block according to this version.
    stream.fVersion = version;
    const bool ok = group.Load(&stream);
    if (error)
        *error = stream.fError;
    return ok;
}

TEST(GroupLayerLegacy, VersionGates)
{
    const std::string block =
        "{\n\texpanded true\n\tgroup_mask 2\n\tenable_physics true\n\tgravity 1 -5\n"
        "\tlayer_type 1\n\t{\n\t\tname \"low\"\n\t}\n\tlayer_type 1\n\t{\n\t\tname \"high\"\n\t}\n}\n";
    GroupLayer old;
    ASSERT_TRUE(LoadLegacy(old, block, 22));
    EXPECT_TRUE(old.fExpanded);
    EXPECT_EQ(old.fEnablePhysics.CountKeys(), 1);
    EXPECT_TRUE(old.fEnablePhysics.GetValue(0));
    EXPECT_FLOAT_EQ(old.fGravity.y, -5.0f);
    ASSERT_EQ(old.CountLayers(), 2);
    EXPECT_EQ(old.Layer(0)->Parent(), &old);
    // Under the same group mask the lowest layer becomes the mask itself in version 22, while in
    // version 32, loaded below, it stays an ordinary masked layer.
    EXPECT_EQ(old.Layer(0)->fMasking, MM_ADD_MASK);  // version 31 or lower
    EXPECT_EQ(old.GetGroupMask(), GroupLayer::GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(old.CountDepthLayers(), 2);

    GroupLayer newer;
    const std::string plainMask = "{\n\tgroup_mask 2\n\tlayer_type 1\n\t{\n\t}\n}\n";
    ASSERT_TRUE(LoadLegacy(newer, plainMask, 32));
    EXPECT_EQ(newer.Layer(0)->fMasking, MM_MASKED);
}

TEST(GroupLayerLegacy, ErrorsNameTheKeywordCode)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\n\tgroup_mask x\n}\n", "Read error at line 2. In code file lib_zavo/grouplayer, line 223."},
        {"{\n\texpanded 7\n}\n", "Read error at line 2. In code file lib_zavo/grouplayer, line 222."},
        {"{\n\tgravity 1\n}\n", "In code file lib_zavo/grouplayer, line 244."},
        {"{\n\tlayer_type x\n}\n", "In code file lib_zavo/grouplayer, line 253."},
        {"{\n\tfrobnicate 1\n}\n", "Unknown keyword: frobnicate at line 2"},
        {"{\n\texpanded true\n", "In code file lib_zavo/grouplayer, line 210."},
    };
    for (const auto& c : cases) {
        GroupLayer group;
        PF_String error;
        EXPECT_FALSE(LoadLegacy(group, c.text, 56, &error)) << c.text;
        EXPECT_NE(std::string(error.Buffer()).find(c.error), std::string::npos) << error.Buffer();
        // A failed load must clear the loading flag as well, or the group would go on as if it
        // were still being read.
        EXPECT_FALSE(group.fLoading);
    }
}

}  // namespace
