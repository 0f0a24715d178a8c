// The script interface's own editing steps: frames, locks, keys, making and
// deleting layers, and grid snapping.
#include "scriptinterface.h"

#include "grouplayer.h"
#include "meshlayer.h"
#include "mouseevent.h"
#include "particlelayer.h"
#include "pf_alert.h"
#include "pf_beep.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_message.h"
#include "pf_vector2.h"
#include "scriptmanager.h"
#include "scripttestsupport.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands in for the main window or its content layer: notes what it is sent.
class RecordingHandler : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        fWhats.push_back(message->fWhat);
        if (message->FindText("undo"))
            fUndoFlags.push_back(message->GetBool("undo"));
    }
    std::vector<int> fWhats;
    std::vector<bool> fUndoFlags;
};

int gAlerts = 0;
int gBeeps = 0;

class ScriptInterfaceTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        PF_Lua::gMainWnd = &fWindow;
        PF_Lua::gMainLayer = &fMainLayer;
        fAlertHook = PF_SetAlertHook([](PF_AlertInfo&) { return ++gAlerts, 0; });
        fBeepHook = PF_SetBeepHook([] { ++gBeeps; });
        gAlerts = gBeeps = 0;
    }
    void TearDown() override
    {
        PF_SetAlertHook(fAlertHook);
        PF_SetBeepHook(fBeepHook);
        PF_Lua::gMainWnd = nullptr;
        PF_Lua::gMainLayer = nullptr;
        ZavoGlobals::AutoFreezeKeys = false;
        ZavoGlobals::GridStyle = 0;
        ScriptTest::TearDown();
    }
    // A named vector layer.
    static MeshLayer* Named(const char* name)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        return layer;
    }
    static std::vector<std::string> Names(const GroupLayer* group)
    {
        std::vector<std::string> names;
        for (int i = 0; i < group->CountLayers(); ++i)
            names.emplace_back(group->Layer(i)->Name());
        return names;
    }

    RecordingHandler fWindow;
    RecordingHandler fMainLayer;
    PF_AlertHook fAlertHook = nullptr;
    PF_BeepHook fBeepHook = nullptr;
};

}  // namespace

// The constructor takes the selected layer with its own frame: offsets of the
// layer and its groups up to a particle layer, 0 at frame 0 and while the
// layer plays another action; a switch drawn frame by frame is drawn into
// through its active child at frame 0.
TEST_F(ScriptInterfaceTest, TheSelectedLayerComesWithItsOwnFrames)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    auto* particles = new ParticleLayer;
    auto* inner = Named("inner");
    auto* leaf = Named("leaf");
    group->fTimingOffset = 2;
    leaf->fTimingOffset = 3;
    particles->fTimingOffset = 50;
    inner->fTimingOffset = 4;
    doc.AddLayer(group);
    group->AddLayer(leaf);
    group->AddLayer(particles);
    particles->AddLayer(inner);
    const struct {
        int frame;
        ZavoLayer* layer;
        int layerFrame;
    } cases[] = {{0, leaf, 0}, {10, leaf, 15}, {10, inner, 14}, {10, particles, 62}};
    for (const auto& c : cases) {
        doc.SetCurFrame(c.frame, false, kMuteHonoured);
        doc.SetSelLayer(c.layer, false, true);
        const ScriptInterface context(&doc, nullptr);
        EXPECT_EQ(context.fFrame, c.frame);
        EXPECT_EQ(context.fLayer, c.layer);
        EXPECT_EQ(context.fDrawingLayer, c.layer);
        EXPECT_EQ(context.fLayerFrame, c.layerFrame) << c.layer->Name() << " at " << c.frame;
        EXPECT_EQ(context.fDrawingLayerFrame, c.layerFrame);
    }
    doc.SetSelLayer(leaf, false, true);
    leaf->fCurrentAction = "walk";
    EXPECT_EQ(ScriptInterface(&doc, nullptr).fLayerFrame, 0);

    auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    switcher->fTimingOffset = 1;
    doc.AddLayer(switcher);
    switcher->AddLayer(Named("a"));
    switcher->AddLayer(Named("b"));
    switcher->SetFBFLayer(true);
    doc.SetCurFrame(12, false, kMuteHonoured);
    doc.SetSelLayer(switcher, false, true);
    const ScriptInterface context(&doc, nullptr);
    EXPECT_EQ(context.fLayer, switcher);
    EXPECT_EQ(context.fDrawingLayer, switcher->ActiveChild(12));
    EXPECT_NE(context.fDrawingLayer, switcher);
    EXPECT_EQ(context.fFrame, 12);
    EXPECT_EQ(context.fLayerFrame, 13);
    EXPECT_EQ(context.fDrawingFrame, 0);
    EXPECT_EQ(context.fDrawingLayerFrame, 0);
}

// A refused edit alerts once; refused again on the same layer it only beeps,
// and an unlocked layer in between brings the alert back.
TEST_F(ScriptInterfaceTest, ALockedLayerAlertsOnceThenBeeps)
{
    MeshLayer locked;
    MeshLayer open;
    locked.fLocked = true;
    EXPECT_FALSE(ScriptInterface::CheckIfLocked(nullptr, true));
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, false));
    EXPECT_EQ(gAlerts + gBeeps, 0);
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, true));
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, true));
    EXPECT_EQ(gAlerts, 1);
    EXPECT_EQ(gBeeps, 1);
    EXPECT_FALSE(ScriptInterface::CheckIfLocked(&open, true));
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, true));
    EXPECT_EQ(gAlerts, 2);
    EXPECT_EQ(gBeeps, 1);
    // A new layer at the address of the one refused last is told too: its
    // key differs, as here.
    locked.fUUID = ZavoLayer::NewUUID();
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, true));
    EXPECT_EQ(gAlerts, 3);
    EXPECT_EQ(gBeeps, 1);
}

// A layer script on a render thread learns that a layer is locked, but no one
// is alerted and the main thread's remembered layer stays: the worker used to
// write it while the main thread's alerts read it.
TEST_F(ScriptInterfaceTest, ALockedLayerOnAWorkerTellsNoOneAndKeepsTheAlertState)
{
    MeshLayer locked;
    MeshLayer other;
    MeshLayer open;
    locked.fLocked = other.fLocked = true;
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, true));
    bool answers[3] = {};
    std::thread([&] {
        answers[0] = ScriptInterface::CheckIfLocked(&other, true);
        answers[1] = ScriptInterface::CheckIfLocked(&open, true);
        answers[2] = ScriptInterface::CheckIfLocked(nullptr, true);
    }).join();
    EXPECT_TRUE(answers[0]);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(answers[2]);
    EXPECT_EQ(gAlerts, 1);
    EXPECT_EQ(gBeeps, 0);
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, true));
    EXPECT_EQ(gAlerts, 1);
    EXPECT_EQ(gBeeps, 1);
}

// A key reaches the main window only for a channel id, away from frame 0, in
// the layer's own action; with automatic freezing the main layer freezes
// points or the pose outside the undo history.
TEST_F(ScriptInterfaceTest, NewKeyframeAsksTheMainWindowForAKey)
{
    ZavoDoc doc;
    MeshLayer* layer = Named("L");
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, true);
    ScriptInterface atZero(&doc, nullptr);
    atZero.NewKeyframe(10030);
    doc.SetCurFrame(5, false, kMuteHonoured);
    ScriptInterface context(&doc, nullptr);
    context.NewKeyframe(9999);
    context.NewKeyframe(10135);
    EXPECT_TRUE(fWindow.fWhats.empty());
    context.NewKeyframe(10030);
    ZavoGlobals::AutoFreezeKeys = true;
    context.NewKeyframe(10031);
    context.NewKeyframe(10060);
    context.NewKeyframe(10120);
    EXPECT_EQ(fWindow.fWhats, (std::vector<int>{10030, 10031, 10060, 10120}));
    EXPECT_EQ(fMainLayer.fWhats, (std::vector<int>{MainCommand::kDrawFreezePoints, MainCommand::kBoneFreezePose}));
    EXPECT_EQ(fMainLayer.fUndoFlags, (std::vector<bool>{false, false}));
    layer->fCurrentAction = "walk";
    context.NewKeyframe(10030);
    EXPECT_EQ(fWindow.fWhats.size(), 4u);
}

// "Layer 4" goes right after the selected layer of a group of three, in one
// undo step that takes it away again; without a selection the new layer is
// the first, back-most top-level layer.
TEST_F(ScriptInterfaceTest, CreateNewLayerNamesAndPlacesItInOneUndoStep)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    group->SetName("G");
    doc.AddLayer(group);
    MeshLayer* second = Named("B");
    group->AddLayer(Named("A"));
    group->AddLayer(second);
    group->AddLayer(Named("C"));
    doc.SetSelLayer(second, false, true);
    ASSERT_FALSE(doc.IsUndoable());
    ScriptInterface context(&doc, nullptr);
    ZavoLayer* layer = context.CreateNewLayer(LT_VECTOR, true);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Names(group), (std::vector<std::string>{"A", "B", "Layer 4", "C"}));
    EXPECT_EQ(layer->Parent(), group);
    EXPECT_EQ(doc.SelLayer(), layer);
    EXPECT_EQ(context.fLayer, layer);
    EXPECT_EQ(context.fDrawingLayer, layer);
    EXPECT_FLOAT_EQ(static_cast<MeshLayer*>(layer)->fNoiseAmp, 6.0f / static_cast<float>(doc.Height()));
    EXPECT_FLOAT_EQ(layer->fShadowOffset.GetValue(0), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(layer->fShadingBlur.GetValue(0), 1.0f / 15.0f);
    EXPECT_TRUE(doc.IsUndoable());
    doc.Undo();
    ASSERT_EQ(doc.CountLayers(), 1);
    ASSERT_EQ(doc.Layer(0)->LayerType(), LT_GROUP);
    EXPECT_EQ(Names(static_cast<GroupLayer*>(doc.Layer(0))), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(doc.IsUndoable());

    ZavoDoc empty;
    ScriptInterface top(&empty, nullptr);
    ZavoLayer* bones = top.CreateNewLayer(LT_BONE, false);
    ZavoLayer* first = top.CreateNewLayer(LT_GROUP, false);
    EXPECT_EQ(Names(empty.Root()), (std::vector<std::string>{"Layer 1", "Layer 2"}));
    EXPECT_EQ(bones->Parent(), nullptr);
    EXPECT_TRUE(static_cast<GroupLayer*>(first)->IsExpanded());
    EXPECT_FALSE(empty.IsUndoable());
}

// A document a script shaped without height gives a new drawing finite noise
// measures; they were the infinite or negative quotients of its height.
TEST_F(ScriptInterfaceTest, CreateNewLayerWithoutADocumentHeightKeepsTheNoiseFinite)
{
    for (const int height : {0, -240}) {
        ZavoDoc doc;
        doc.SetShape(320, height);
        ScriptInterface context(&doc, nullptr);
        auto* layer = static_cast<MeshLayer*>(context.CreateNewLayer(LT_VECTOR, false));
        ASSERT_NE(layer, nullptr);
        const MeshLayer plain;
        EXPECT_EQ(layer->fNoiseAmp, plain.fNoiseAmp) << height;
        EXPECT_EQ(layer->fNoiseScale, plain.fNoiseScale) << height;
    }
}

// Deleting selects the neighbour below (or the group once it is empty), keeps
// the only top-level layer, and the interface forgets what it deleted, also a
// layer inside a deleted group.
TEST_F(ScriptInterfaceTest, DeleteLayerSelectsTheNeighbourAndForgetsTheLayer)
{
    ZavoDoc doc;
    MeshLayer* a = Named("A");
    auto* b = new GroupLayer;
    b->SetName("B");
    MeshLayer* c = Named("C");
    MeshLayer* inside = Named("inside");
    doc.AddLayer(a);
    doc.AddLayer(b);
    doc.AddLayer(c);
    b->AddLayer(inside);
    doc.SetSelLayer(inside, false, true);
    ScriptInterface context(&doc, nullptr);
    ASSERT_EQ(context.fLayer, inside);
    context.DeleteLayer(nullptr);
    context.DeleteLayer(b);
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(doc.SelLayer(), a);
    EXPECT_EQ(context.fLayer, nullptr);
    EXPECT_EQ(context.fDrawingLayer, nullptr);
    EXPECT_EQ(fWindow.fWhats, (std::vector<int>{AppMessage::kCurrentLayerChanged, AppMessage::kRedrawViews,
                                                AppMessage::kRefreshPanels}));
    EXPECT_EQ(fMainLayer.fWhats, (std::vector<int>{MainCommand::kPlayStop}));
    EXPECT_TRUE(doc.IsUndoable());
    context.DeleteLayer(a);
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"C"}));
    EXPECT_EQ(doc.SelLayer(), c);
    context.DeleteLayer(c);
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"C"}));
    MeshLayer stray;
    context.DeleteLayer(&stray);  // not the document's: left alone
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"A", "B", "C"}));

    auto* group = new GroupLayer;
    MeshLayer* only = Named("only");
    doc.AddLayer(group);
    group->AddLayer(only);
    ScriptInterface inGroup(&doc, nullptr);
    inGroup.DeleteLayer(only);
    EXPECT_EQ(group->CountLayers(), 0);
    EXPECT_EQ(doc.SelLayer(), group);

    // A layer in another document's group stays there.
    ZavoDoc other;
    auto* otherGroup = new GroupLayer;
    MeshLayer* elsewhere = Named("elsewhere");
    other.AddLayer(otherGroup);
    otherGroup->AddLayer(elsewhere);
    inGroup.DeleteLayer(elsewhere);
    EXPECT_EQ(otherGroup->CountLayers(), 1);
}

// The selected layers go in one undo step; one inside a deleted group is
// skipped, and the last top-level layer stays.
TEST_F(ScriptInterfaceTest, DeleteMultipleLayersIsOneStepAndKeepsTheLastTopLevelLayer)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    group->SetName("G");
    MeshLayer* inside = Named("inside");
    MeshLayer* a = Named("A");
    MeshLayer* b = Named("B");
    doc.AddLayer(group);
    group->AddLayer(inside);
    doc.AddLayer(a);
    doc.AddLayer(b);
    doc.SetSelLayer(inside, false, true);
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(group), static_cast<ZavoLayer*>(a), static_cast<ZavoLayer*>(b)})
        doc.SetSelLayer(layer, true, false);
    ScriptInterface context(&doc, nullptr);
    context.DeleteMultipleLayers();
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(doc.SelLayer(), b);
    EXPECT_EQ(context.fLayer, b);
    doc.Undo();
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"G", "A", "B"}));
    EXPECT_FALSE(doc.IsUndoable());
}

// Square, polar and staggered grids; halves round away from zero, and an
// unknown style leaves the point.
TEST_F(ScriptInterfaceTest, SnapToGridFollowsTheGridStyle)
{
    ZavoDoc doc;
    ScriptInterface context(&doc, nullptr);
    context.fGridSize = 0.1f;
    const float t = 0.1f / 0.8660254f;
    const struct {
        int style;
        PF_Vector2 point, expected;
    } cases[] = {
        {0, {0.26f, -0.25f}, {0.3f, -0.3f}},
        {0, {0.04f, 0.05f}, {0.0f, 0.1f}},
        {1, {0.26f, 0.02f}, {0.3f, 0.0f}},
        {1, {0.0f, -0.19f}, {0.0f, -0.2f}},
        {2, {0.21f, 0.3f}, {0.2f, 3 * t}},
        {2, {0.11f, 0.3f}, {0.1f, 2 * t + t / 2}},
        {7, {0.123f, 0.456f}, {0.123f, 0.456f}},
    };
    for (const auto& c : cases) {
        ZavoGlobals::GridStyle = c.style;
        PF_Vector2 point = c.point;
        context.SnapToGrid(&point);
        EXPECT_NEAR(point.x, c.expected.x, 1e-5) << c.style << ": " << c.point.x << ", " << c.point.y;
        EXPECT_NEAR(point.y, c.expected.y, 1e-5) << c.style << ": " << c.point.x << ", " << c.point.y;
    }
}

// A grid size a script wrote as zero, infinite or not a number leaves the
// point where it is in every style; the point used to become not-a-number.
TEST_F(ScriptInterfaceTest, SnapToGridWithoutAFiniteSpacingLeavesThePoint)
{
    ZavoDoc doc;
    ScriptInterface context(&doc, nullptr);
    const int style = ZavoGlobals::GridStyle;
    for (const float size : {0.0f, INFINITY, -INFINITY, NAN}) {
        context.fGridSize = size;
        for (int gridStyle = 0; gridStyle <= 2; ++gridStyle) {
            ZavoGlobals::GridStyle = gridStyle;
            PF_Vector2 point(0.26f, -0.02f);
            context.SnapToGrid(&point);
            EXPECT_EQ(point.x, 0.26f) << size << " " << gridStyle;
            EXPECT_EQ(point.y, -0.02f) << size << " " << gridStyle;
        }
    }
    ZavoGlobals::GridStyle = style;
}

// A far point over a fine grid, both of which scripts may write, snaps to a
// finite point near it in every style; the division overflowed and the point
// came back infinite.
TEST_F(ScriptInterfaceTest, SnapToGridKeepsAFarPointFinite)
{
    ZavoDoc doc;
    ScriptInterface context(&doc, nullptr);
    const int style = ZavoGlobals::GridStyle;
    const struct {
        float size;
        PF_Vector2 point;
    } cases[] = {
        {1e-30f, {1e30f, -1e30f}},
        {0.1f, {3e38f, -3e38f}},
        {1e-44f, {1e-5f, 1e-5f}},
    };
    for (const auto& c : cases) {
        context.fGridSize = c.size;
        for (int gridStyle = 0; gridStyle <= 2; ++gridStyle) {
            ZavoGlobals::GridStyle = gridStyle;
            PF_Vector2 point = c.point;
            context.SnapToGrid(&point);
            SCOPED_TRACE(testing::Message() << c.size << " " << gridStyle);
            ASSERT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << point.x << ", " << point.y;
            EXPECT_NEAR(point.x / c.point.x, 1.0, 1e-3);
            EXPECT_NEAR(point.y / c.point.y, 1.0, 1e-3);
        }
    }
    ZavoGlobals::GridStyle = style;
}

TEST_F(ScriptInterfaceTest, SnapToGridKeepsAPointFiniteWhenTheNearestLineLiesBeyondSinglePrecision)
{
    ZavoDoc doc;
    ScriptInterface context(&doc, nullptr);
    const int style = ZavoGlobals::GridStyle;
    context.fGridSize = 2e38f;
    for (int gridStyle = 0; gridStyle <= 2; ++gridStyle) {
        ZavoGlobals::GridStyle = gridStyle;
        PF_Vector2 point{3e38f, 3e38f};
        context.SnapToGrid(&point);
        SCOPED_TRACE(gridStyle);
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << point.x << ", " << point.y;
    }
    ZavoGlobals::GridStyle = style;
}

// Tools reach the operations through the interface object they are given.
TEST_F(ScriptInterfaceTest, ToolsCallTheOperationsThroughTheirInterface)
{
    ScriptManager host;
    ASSERT_EQ(host.PF_Lua::DoFile(Write("tool.lua", R"(
Tool = {}
function Tool:OnMouseDown(si, ev)
  local layer = si:CreateNewLayer(3)
  made = tolua.type(layer)
  locked = tostring(si:CheckIfLocked(layer))
  local v = PF.Vector2:new()
  v.x, v.y = 0.26, 0.02
  si:SnapToGrid(v)
  snapped = tostring(math.abs(v.x - 0.3) < 1e-6 and math.abs(v.y) < 1e-6)
  v:delete()
  si:DeleteLayer(nil)
end)")
                                       .c_str()),
              0);
    ZavoDoc doc;
    MeshLayer* first = Named("first");
    doc.AddLayer(first);
    doc.SetSelLayer(first, false, true);
    ScriptInterface context(&doc, nullptr);
    context.fGridSize = 0.1f;
    MouseEvent event;
    ASSERT_TRUE(host.CallMethod("Tool", "OnMouseDown", context, event, "MouseEvent"));
    EXPECT_TRUE(Console().empty()) << Console().front();
    lua_State* state = host.State();
    const auto text = [&](const char* name) {
        lua_getglobal(state, name);
        const std::string value = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(none)";
        lua_pop(state, 1);
        return value;
    };
    EXPECT_EQ(text("made"), "ZavoLayer");
    EXPECT_EQ(text("locked"), "false");
    EXPECT_EQ(text("snapped"), "true");
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"first", "Layer 2"}));
}
