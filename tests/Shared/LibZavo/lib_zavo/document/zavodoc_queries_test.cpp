/*
 * Checks the questions a document answers about its layers and its time line, mostly on a small
 * tree with one group, so that nested and top-level layers can give different answers. Lookups,
 * selection, gathering by kind, duration and physics are asked of the document, then asked again
 * after a layer or a key has changed. Time codes and smart warp candidates run from tables
 * instead, with a new document for each case where the frame rate or the layers differ.
 */
#include "zavodoc.h"

#include "channeltestsupport.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layertestsupport.h"
#include "m_shape.h"
#include "meshlayer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Top-level A (a group of B and C) and D.
struct Tree {
    ZavoDoc doc;
    // Plain pointers, because the document and the group take the layers over. RemoveLayer() hands
    // one back to its caller, who then has to delete it.
    GroupLayer* a = new GroupLayer;
    TestLayer* b = new TestLayer;
    TestLayer* c = new TestLayer;
    TestLayer* d = new TestLayer;
    Tree()
    {
        a->SetName("A");
        b->SetName("B");
        c->SetName("C");
        d->SetName("D");
        doc.AddLayer(a);
        a->AddLayer(b);
        a->AddLayer(c);
        doc.AddLayer(d);
    }
};

}  // namespace

TEST(ZavoDocQueries, NamesAndRunningIds)
{
    Tree t;
    EXPECT_EQ(t.doc.LayerByName("A"), t.a);
    EXPECT_EQ(t.doc.LayerByName("B"), nullptr);  // inside a group
    EXPECT_EQ(t.doc.LayerByName(nullptr), nullptr);
    t.d->SetName("");
    // Set directly as well, so that the name is empty whatever SetName() makes of an empty string.
    // A null name is looked up as an empty one: it found nothing while all top-level layers had
    // names, and now finds D.
    t.d->fName = "";
    EXPECT_EQ(t.doc.LayerByName(nullptr), t.d);

    // Ids count down the tree with a group before its children: A 0, B 1, C 2, D 3. The root has
    // the special id -100, and -1 stands for a layer that is not in the document.
    const ZavoLayer* layers[] = {t.a, t.b, t.c, t.d};
    for (int id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(t.doc.LayerAbsoluteID(layers[id]), id);
        EXPECT_EQ(t.doc.LayerByAbsoluteID(id), layers[id]);
    }
    EXPECT_EQ(t.doc.LayerAbsoluteID(t.doc.Root()), -100);
    EXPECT_EQ(t.doc.LayerByAbsoluteID(-100), t.doc.Root());
    EXPECT_EQ(t.doc.LayerByAbsoluteID(4), nullptr);
    EXPECT_EQ(t.doc.LayerByAbsoluteID(-1), nullptr);
    std::unique_ptr<ZavoLayer> removed(t.a->RemoveLayer(1));
    EXPECT_EQ(t.doc.LayerAbsoluteID(removed.get()), -1);
    // Ids are positions and not lasting handles: with C gone, D moves from 3 to 2.
    EXPECT_EQ(t.doc.LayerAbsoluteID(t.d), 2);
}

TEST(ZavoDocQueries, SelectionAndTheTimelineFallback)
{
    Tree t;
    t.doc.SetSelLayer(t.d, false, true);
    EXPECT_EQ(t.doc.SelLayer(), t.d);
    EXPECT_EQ(t.doc.CountSelectedLayers(nullptr), 1);
    // With true as the second argument the layer joins the selection instead of replacing it, and
    // it becomes the current layer.
    t.doc.SetSelLayer(t.b, true, false);
    EXPECT_TRUE(t.d->fSecondarySelection);
    EXPECT_EQ(t.doc.SelLayer(), t.b);
    ASSERT_EQ(t.doc.CountSelectedLayers(nullptr), 2);
    // The order follows the tree and not the order of selecting: D was selected first but B comes
    // first.
    EXPECT_EQ(t.doc.SelectedLayer(0), t.b);
    EXPECT_EQ(t.doc.CountTimelineLayers(nullptr), 2);  // nobody on the timeline: the selection

    // Toggling the current layer off hands the current role to the other selected layer.
    t.doc.SetSelLayer(t.b, true, true);
    EXPECT_EQ(t.doc.SelLayer(), t.d);
    EXPECT_FALSE(t.b->fSecondarySelection);

    // A selected group comes after its selected children.
    t.doc.SetSelLayer(t.c, true, false);
    t.doc.SetSelLayer(t.a, true, false);
    // The selection is C, A and D. Children come before their group here, the reverse of the order
    // of the running ids.
    ASSERT_EQ(t.doc.CountSelectedLayers(nullptr), 3);
    EXPECT_EQ(t.doc.SelectedLayer(0), t.c);
    EXPECT_EQ(t.doc.SelectedLayer(1), t.a);

    t.doc.SetSelLayer(t.b, false, true);
    EXPECT_EQ(t.doc.CountSelectedLayers(nullptr), 1);
    t.c->fShownInTimeline = true;
    // Once a layer is shown in the timeline, the selected layer is still listed beside it: B is
    // selected but not marked, C is marked but not selected.
    ASSERT_EQ(t.doc.CountTimelineLayers(nullptr), 2);
    EXPECT_EQ(t.doc.TimelineLayer(0), t.b);
    EXPECT_EQ(t.doc.TimelineLayer(1), t.c);
}

TEST(ZavoDocQueries, SelectingALayerInAnotherActionLeavesTheAction)
{
    Tree t;
    t.doc.SetSelLayer(t.b, false, true);
    t.b->ActivatePose("walk", true);
    t.doc.SetCurrentDocAction("walk");
    // C was never given the "walk" action, so selecting it takes both the document and B back to
    // the main action, whose name is empty.
    t.doc.SetSelLayer(t.c, false, true);
    EXPECT_STREQ(t.doc.CurrentDocAction().Buffer(), "");
    EXPECT_STREQ(t.b->fCurrentAction.Buffer(), "");
    EXPECT_FALSE(t.b->fSecondarySelection);
}

TEST(ZavoDocQueries, GatheringByKind)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* movie = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
    movie->fImagePath = PF_Path("/media/clip.mp4");
    group->AddLayer(movie);
    doc.AddLayer(ImageLayer::newImageLayer());
    auto* flat = new MeshLayer;
    auto* deep = new MeshLayer;
    deep->f3DMode = 1;
    doc.AddLayer(flat);
    group->AddLayer(deep);

    // Starts with a layer that is no movie, to show that gathering replaces what the list held.
    std::vector<ZavoLayer*> list{flat};
    doc.GatherVideoLayers(list, nullptr);
    EXPECT_EQ(list, std::vector<ZavoLayer*>{movie});
    doc.GatherImageLayers(list, nullptr);
    // Movies count as images too, so both the clip and the image layer without a path are found.
    EXPECT_EQ(list.size(), 2u);
    doc.Gather3DLayers(list, nullptr);
    EXPECT_EQ(list, std::vector<ZavoLayer*>{deep});
    EXPECT_EQ(doc.CountMovies(nullptr), 1);
    EXPECT_EQ(doc.CountMovies(group), 1);
}

TEST(ZavoDocQueries, TimeCodes)
{
    // The last field is what remains after the whole seconds. At 29.97, frame 1800 is 60 seconds
    // (1798.2 frames) and 1.8 more, given as 02, while frame 30 leaves 0.03, given as 00. Seconds
    // round down for a negative frame: -1 is second -1 plus 23 frames.
    const struct {
        float fps;
        int frame;
        const char* text;
    } cases[] = {
        {24.0f, 0, "00:00:00:00"},       {24.0f, 23, "00:00:00:23"},      {24.0f, 24, "00:00:01:00"},
        {24.0f, 1440, "00:01:00:00"},    {24.0f, 86400, "01:00:00:00"},   {24.0f, 86423, "01:00:00:23"},
        {24.0f, -1, "00:00:-1:23"},      {29.97f, 30, "00:00:01:00"},     {29.97f, 1800, "00:01:00:02"},
        {29.97f, 29, "00:00:00:29"},     {29.97f, 107892, "01:00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, frame " << c.frame);
        ZavoDoc doc;
        doc.SetFps(c.fps);
        PF_String text;
        doc.FrameToSMPTE(c.frame, text);
        EXPECT_STREQ(text.Buffer(), c.text);
        if (c.frame >= 0) {
            int frame = 0;
            doc.SMPTEToFrame(c.text, frame);
            EXPECT_EQ(frame, c.frame);
        }
    }
}

TEST(ZavoDocQueries, TimeCodeTextForms)
{
    // Fields count from the right, at the default 24 frames a second: "1:2:3:4" is 86400 + 2880 +
    // 72 + 4 = 89356. A space separates like a colon, so "2 5" is 48 + 5, but reading stops at the
    // semicolon. A negative frame field gives -5 and not 24 - 5. Text without a number gives -1,
    // and too large a value stops at INT_MAX.
    const struct {
        const char* text;
        int frame;
    } cases[] = {
        {"1:00", 24},          {"12", 12},          {"", -1},           {"no number", -1},
        {"00:00:01:-5", -5},   {"1:2:3:4", 89356},  {"2 5", 53},        {"0:1;7", 1},
        {"99999999999:0:0:0", INT_MAX},
    };
    ZavoDoc doc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 0, so the -1 expected for unreadable text has to be written by the call.
        int frame = 0;
        doc.SMPTEToFrame(c.text, frame);
        EXPECT_EQ(frame, c.frame);
    }
    // Frames beyond any time code still give a text rather than wrapping around.
    PF_String text;
    doc.FrameToSMPTE(INT_MAX, text);
    EXPECT_EQ(std::string(text.Buffer()).find('-'), std::string::npos) << text.Buffer();
    doc.FrameToSMPTE(INT_MIN, text);
    EXPECT_FALSE(text.IsEmpty());
}

TEST(ZavoDocQueries, DurationAndUserText)
{
    Tree t;
    t.c->fTranslation.SetValue(72, PF_Vector3(1.0f, 0.0f, 0.0f));
    t.doc.fCameraRoll.SetValue(48, 1.0f);
    // The duration is the latest key anywhere, also inside a group: C's key at 72 outlasts the
    // camera's at 48, until another camera channel reaches 120.
    EXPECT_EQ(t.doc.AnimDuration(), 72);
    t.doc.fCameraPanTilt.SetValue(120, PF_Vector2(0.1f, 0.0f));
    EXPECT_EQ(t.doc.AnimDuration(), 120);

    t.doc.SetUserTags("doc");
    t.b->fLayerUserTags = "b";
    t.d->fLayerUserComments = "d";
    t.doc.StripUserTags();
    EXPECT_STREQ(t.doc.UserTags().Buffer(), "");
    EXPECT_STREQ(t.b->fLayerUserTags.Buffer(), "");
    // Tags and comments are stripped separately, so D's comment survives the first call.
    EXPECT_STREQ(t.d->fLayerUserComments.Buffer(), "d");
    EXPECT_TRUE(t.doc.fDirty);
    t.doc.StripUserComments();
    EXPECT_STREQ(t.d->fLayerUserComments.Buffer(), "");
}

namespace {

void AddShapeWithEdges(MeshLayer* layer, int edges, bool filled)
{
    auto* shape = new M_Shape(0);
    shape->fHasFill = filled;
    for (int i = 0; i < edges; ++i)
        shape->AddEdge(0, i);
    layer->fMesh.AddShape(shape);
}

}  // namespace

TEST(ZavoDocQueries, SmartWarpCandidates)
{
    // Only filled shapes decide: three or four edges qualify a layer, five do not, and an open
    // pentagon beside a filled triangle does no harm. A layer without any filled shape is no
    // candidate.
    const struct {
        const char* what;
        std::vector<std::pair<int, bool>> shapes;  // edges, filled
        bool candidate;
    } cases[] = {
        {"filled triangle and open pentagon", {{3, true}, {5, false}}, true},
        {"filled quad", {{4, true}}, true},
        {"filled pentagon", {{5, true}}, false},
        {"no filled shape", {{3, false}}, false},
        {"no shape", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        auto* layer = new MeshLayer;
        ChannelConsoleCapture console;  // the shapes' edges name no real curves
        for (auto [edges, filled] : c.shapes)
            AddShapeWithEdges(layer, edges, filled);
        doc.AddLayer(layer);
        std::vector<ZavoLayer*> list;
        doc.GatherSmartWarpLayers(list, nullptr);
        EXPECT_EQ(list.size(), c.candidate ? 1u : 0u);
    }
}

TEST(ZavoDocQueries, PhysicsInGroups)
{
    Tree t;
    auto* inner = new GroupLayer;
    t.a->AddLayer(inner);
    // Frame -1 asks about the whole animation instead of one frame. Neither group has physics
    // switched on yet.
    EXPECT_FALSE(t.doc.UsesPhysics(-1, nullptr));
    t.a->fEnablePhysics.SetValue(0, false);
    t.a->fEnablePhysics.SetValue(30, true);
    EXPECT_TRUE(t.doc.UsesPhysics(-1, nullptr));
    // The key at 30 switches physics on, so frame 10 is still without it and frame 40 has it.
    EXPECT_FALSE(t.doc.UsesPhysics(10, nullptr));
    EXPECT_TRUE(t.doc.UsesPhysics(40, nullptr));
    t.a->fTimingOffset = 25;
    EXPECT_TRUE(t.doc.UsesPhysics(10, nullptr));  // the group's own frame is 35

    t.a->fUseBakedPhysics = true;
    EXPECT_FALSE(t.doc.UsesPhysics(-1, nullptr));
    inner->fEnablePhysics.SetValue(0, true);
    EXPECT_TRUE(t.doc.UsesPhysics(-1, nullptr));  // a child group still counts
    EXPECT_TRUE(t.doc.UsesPhysics(-1, inner));

    // Unlike setting the field on A alone, this call reaches the nested group as well, and no live
    // physics is left.
    t.doc.UseBakedPhysics(true, nullptr);
    EXPECT_TRUE(inner->fUseBakedPhysics);
    EXPECT_FALSE(t.doc.UsesPhysics(-1, nullptr));
}
