// The script interface's layer calls and typed views, made by scripts.
#include "scriptapitest.h"

#include "animbool.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

class ScriptLayersTest : public ScriptApiTest {
protected:
    MeshLayer* Vector(const char* name)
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
    // A square of side 1 from (x, 0) as the layer's drawing.
    static void Square(MeshLayer* layer, float x)
    {
        AddCurve(*layer->Mesh(), {{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}, true, {});
        layer->SetCurFrame(0, false, kMuteHonoured);
    }
};

}  // namespace

// The copy takes the number after the last space plus one, or " 2"; it sits
// directly above the source and is selected.
TEST_F(ScriptLayersTest, DuplicateLayerNamesAndPlacesTheCopy)
{
    const struct {
        const char* name;
        const char* copy;
    } cases[] = {{"Layer 1", "Layer 2"}, {"Layer", "Layer 2"}, {"Layer 2 copy", "Layer 2 copy 2"},
                 {"Arm 2", "Arm 3"},     {"Arm 9", "Arm 10"},  {"Arm x", "Arm x 2"},
                 {"Arm 10", "Arm 11"},   {"Arm 7b", "Arm 8"},  {"Arm ", "Arm  2"},
                 {"Arm 2147483647", "Arm 2147483648"}, {"Arm 99999999999", "Arm 100000000000"},
                 {"Arm 99999999999999999999", "Arm 99999999999999999999 2"},
                 {"Arm \t5", "Arm 6"},  {"Arm -1", "Arm 0"},   {"Arm +4", "Arm 5"},
                 {"Arm \t", "Arm \t 2"}, {"Arm -", "Arm - 2"}};
    for (const auto& c : cases) {
        ZavoDoc doc;
        doc.AddLayer(Vector("below"));
        doc.AddLayer(Vector(c.name));
        doc.AddLayer(Vector("above"));
        ScriptInterface context(&doc, nullptr);
        context.fLayer = doc.Layer(1);
        RunWith(context, "copy = si:DuplicateLayer(si.layer):Name()");
        EXPECT_EQ(Text("copy"), c.copy);
        EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"below", c.name, c.copy, "above"}));
        EXPECT_STREQ(doc.SelLayer()->Name(), c.copy);
        EXPECT_EQ(context.fLayer, doc.SelLayer());
        EXPECT_TRUE(doc.fDirty);
    }
    Run("nothing = tostring(si:DuplicateLayer(nil))");
    EXPECT_EQ(Text("nothing"), "nil");
    // Neither the root group nor a layer of another document has a place
    // beside it among the document's layers.
    ZavoDoc doc, other;
    doc.AddLayer(Vector("only"));
    other.AddLayer(Vector("elsewhere"));
    ScriptInterface context(&doc, nullptr);
    context.fLayer = other.Layer(0);
    RunWith(context, "root = tostring(si:DuplicateLayer(si.document:LayerByAbsoluteID(-100)))  "
                     "foreign = tostring(si:DuplicateLayer(si.layer))");
    EXPECT_EQ(Text("root"), "nil");
    EXPECT_EQ(Text("foreign"), "nil");
    EXPECT_EQ(Names(doc.Root()), (std::vector<std::string>{"only"}));
    EXPECT_EQ(Names(other.Root()), (std::vector<std::string>{"elsewhere"}));
}

// A copy by reference follows its source within the document; a plain copy
// stands on its own.
TEST_F(ScriptLayersTest, ACopyByReferenceFollowsItsSource)
{
    fDoc.AddLayer(Vector("Arm"));
    ZavoLayer* source = fDoc.Layer(0);
    Give("source", source, "ZavoLayer");
    Run("plain = si:DuplicateLayer(source)  linked = si:DuplicateLayer(source, true)");
    const auto* plain = static_cast<ZavoLayer*>(Object("plain"));
    const auto* linked = static_cast<ZavoLayer*>(Object("linked"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(Names(fDoc.Root()), (std::vector<std::string>{"Arm", "Arm 2", "Arm 2"}));
    EXPECT_EQ(fDoc.Layer(1), linked);  // each copy goes directly above the source
    EXPECT_FALSE(plain->IsReferencedLayer());
    ASSERT_TRUE(linked->IsReferencedLayer());
    EXPECT_FALSE(linked->IsReferenceExternal());
    EXPECT_EQ(linked->LayerRef().fSourceLayer, source);
    EXPECT_EQ(fDoc.SelLayer(), linked);
}

// A switch layer shows the copy of its child from the document frame on.
TEST_F(ScriptLayersTest, ADuplicatedSwitchChildIsKeyedOnTheSwitch)
{
    auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    fDoc.AddLayer(switcher);
    switcher->AddLayer(Vector("Arm 2"));
    switcher->AddLayer(Vector("Arm 10"));
    switcher->SetValue(0, "Arm 2");
    fDoc.SetCurFrame(30, false, kMuteHonoured);
    ScriptInterface context(&fDoc, nullptr);
    context.fLayer = switcher->Layer(0);
    RunWith(context, "si:DuplicateLayer(si.layer)");
    EXPECT_EQ(Names(switcher), (std::vector<std::string>{"Arm 2", "Arm 3", "Arm 10"}));
    EXPECT_STREQ(switcher->ActiveChild(30)->Name(), "Arm 3");
    EXPECT_STREQ(switcher->ActiveChild(29)->Name(), "Arm 2");
}

// Into a group at its end or its start; never into the layer's own descendant.
TEST_F(ScriptLayersTest, PlaceLayerInGroupAndBehindAnother)
{
    auto* group = new GroupLayer;
    group->SetName("group");
    auto* inner = new GroupLayer;
    inner->SetName("inner");
    fDoc.AddLayer(Vector("a"));
    fDoc.AddLayer(group);
    group->AddLayer(Vector("g1"));
    group->AddLayer(inner);
    fDoc.AddLayer(Vector("b"));
    fDoc.SetSelLayer(fDoc.Layer(0), false, true);
    ZavoLayer* g1 = group->Layer(0);
    ZavoLayer* a = fDoc.Layer(0);
    ZavoLayer* b = fDoc.Layer(2);
    Give("a", a, "ZavoLayer");
    Give("b", b, "ZavoLayer");
    Give("g1", g1, "ZavoLayer");
    Give("group", group, "ZavoLayer");
    Give("inner", inner, "ZavoLayer");
    Run(R"(
si:PlaceLayerInGroup(a, group)
si:PlaceLayerInGroup(b, group, false)
si:PlaceLayerInGroup(group, inner)
si:PlaceLayerInGroup(g1, a)
si:PlaceLayerInGroup(nil, group))");
    EXPECT_EQ(Names(fDoc.Root()), (std::vector<std::string>{"group"}));
    EXPECT_EQ(Names(group), (std::vector<std::string>{"b", "g1", "inner", "a"}));
    EXPECT_TRUE(fDoc.IsUndoable());

    Run(R"(
si:PlaceLayerBehindAnother(g1)
first = si.document:Layer(0):Name()
si:PlaceLayerBehindAnother(g1)
si:PlaceLayerBehindAnother(a, b)
si:PlaceLayerBehindAnother(group, inner))");
    EXPECT_EQ(Text("first"), "g1");
    EXPECT_EQ(Names(fDoc.Root()), (std::vector<std::string>{"g1", "group"}));
    EXPECT_EQ(Names(group), (std::vector<std::string>{"a", "b", "inner"}));

    // An empty document has no back to move to, and the script is told so.
    fConsoleExpected = true;
    ZavoDoc empty;
    ScriptInterface context(&empty, nullptr);
    RunWith(context, "si:PlaceLayerBehindAnother()");
    ASSERT_FALSE(Console().empty());
    EXPECT_EQ(Console().back(), "ZavoDoc:Layer - out of range");
}

// Layers move to the common box; a locked one stays but still widens it.
TEST_F(ScriptLayersTest, AlignLayersMovesAllButLockedLayers)
{
    MeshLayer* left = Vector("left");
    MeshLayer* right = Vector("right");
    MeshLayer* locked = Vector("locked");
    Square(left, 0);
    Square(right, 2);
    Square(locked, -3);
    locked->SetLocked(true);
    auto* group = new GroupLayer;  // inside a group the camera takes no part
    fDoc.AddLayer(group);
    group->AddLayer(left);
    group->AddLayer(right);
    fDoc.SetSelLayer(left, false, true);
    fDoc.SetSelLayer(right, true, true);
    fDoc.SetCurFrame(10, false, kMuteHonoured);
    right->fTimingOffset = 2;
    Run("si:AlignLayers(0)");
    EXPECT_FLOAT_EQ(right->fTranslation.GetValue(12).x, -2.0f);
    EXPECT_FLOAT_EQ(left->fTranslation.GetValue(10).x, 0.0f);
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{AppMessage::kRedrawViews}));
    EXPECT_EQ(fMainLayer.Whats(), (std::vector<int>{AppMessage::kRefreshMainLayer}));

    group->AddLayer(locked);
    fDoc.SetSelLayer(locked, true, true);
    Run("si:AlignLayers(0)");
    EXPECT_FLOAT_EQ(left->fTranslation.GetValue(10).x, -3.0f);
    EXPECT_FLOAT_EQ(locked->fTranslation.GetValue(10).x, 0.0f);

    MeshLayer* empty = Vector("empty");  // nothing drawn, no box: it stays where it is
    group->AddLayer(empty);
    fDoc.SetSelLayer(empty, true, true);
    Run("si:AlignLayers(0)");
    EXPECT_FLOAT_EQ(empty->fTranslation.GetValue(10).x, 0.0f);
    EXPECT_FLOAT_EQ(left->fTranslation.GetValue(10).x, -3.0f);

    // A drawing that reaches infinity, or a point that is not a number, has
    // no box either: no layer is sent after it.
    MeshLayer* broken = Vector("broken");
    AddCurve(*broken->Mesh(), {{0, 0}, {1, 0}, {NAN, 1}, {0, INFINITY}}, true, {});
    broken->SetCurFrame(0, false, kMuteHonoured);
    group->AddLayer(broken);
    fDoc.SetSelLayer(broken, true, true);
    for (const char* call : {"si:AlignLayers(3)", "si:AlignLayers(2)", "si:AlignLayers(5)"}) {
        Run(call);
        for (MeshLayer* layer : {left, right, broken}) {
            const PF_Vector3 at = layer->fTranslation.GetValue(12);
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << call << " " << layer->Name();
        }
    }
    EXPECT_FLOAT_EQ(broken->fTranslation.GetValue(10).y, 0.0f);

    fWindow.fReceived.clear();
    for (const char* refused : {"si:AlignLayers(6)", "si:AlignLayers(-1)"})
        Run(refused);
    fDoc.SetSelLayer(left, false, true);
    Run("si:AlignLayers(0)");
    EXPECT_TRUE(fWindow.fReceived.empty());
}

// A damaged file's timing offset at the end of the int range keys the move at
// the layer's last frame instead of a frame wrapped below zero.
TEST_F(ScriptLayersTest, AlignLayersKeysOffsetsAtTheEndsOfTimeWithoutWrapping)
{
    MeshLayer* left = Vector("left");
    MeshLayer* far = Vector("far");
    Square(left, 0);
    Square(far, 2);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    group->AddLayer(left);
    group->AddLayer(far);
    fDoc.SetSelLayer(left, false, true);
    fDoc.SetSelLayer(far, true, true);
    fDoc.SetCurFrame(10, false, kMuteHonoured);
    far->fTimingOffset = INT_MAX;
    Run("si:AlignLayers(0)");
    ASSERT_EQ(far->fTranslation.CountKeys(), 2);
    EXPECT_EQ(far->fTranslation.GetKeyWhen(1), INT_MAX);
}

// A layer whose timing offset shifts its animation is aligned where it is at
// the document's frame, and keyed at its own frame.
TEST_F(ScriptLayersTest, AlignLayersTakesAnOffsetLayerWhereItIsNow)
{
    MeshLayer* left = Vector("left");
    MeshLayer* late = Vector("late");
    Square(left, 0);
    Square(late, 2);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    group->AddLayer(left);
    group->AddLayer(late);
    fDoc.SetSelLayer(left, false, true);
    fDoc.SetSelLayer(late, true, true);
    late->fTimingOffset = 2;
    late->fTranslation.SetValue(12, PF_Vector3(0, 0, 0));  // shown at document frame 10
    late->fTranslation.SetValue(14, PF_Vector3(5, 0, 0));  // shown at document frame 12
    fDoc.SetCurFrame(10, false, kMuteHonoured);
    Run("si:AlignLayers(0)");
    EXPECT_FLOAT_EQ(late->fTranslation.GetValue(12).x, -2.0f);
    EXPECT_FLOAT_EQ(late->fTranslation.GetValue(14).x, 5.0f);
}

// Typed views answer the same object, or nil.
TEST_F(ScriptLayersTest, CastsNarrowOrGiveNil)
{
    auto* switcher = ZavoLayer::CreateLayer(LT_SWITCH);
    switcher->SetName("switch");
    fDoc.AddLayer(switcher);
    fDoc.AddLayer(Vector("vector"));
    fDoc.AddLayer(ZavoLayer::CreateLayer(LT_IMAGE));
    fDoc.AddLayer(ZavoLayer::CreateLayer(LT_PARTICLE));
    Run(R"(
local doc = si.document
local s, v, i, p = doc:Layer(0), doc:Layer(1), doc:Layer(2), doc:Layer(3)
local function t(x) return x and tolua.type(x) or "nil" end
answers = table.concat({t(si:LayerAsGroup(s)), t(si:LayerAsBone(s)), t(si:LayerAsSwitch(s)), t(si:LayerAsVector(s)),
  t(si:LayerAsVector(v)), t(si:LayerAsImage(i)), t(si:LayerAsAudio(i)), t(si:LayerAsGroup(p)), t(si:LayerAsParticle(p)),
  t(si:LayerAs3D(v)), t(si:LayerAsNote(v)), t(si:LayerAsBone(nil))}, " ")
local ch = v.fTranslation
channels = table.concat({t(si:ChannelAsAnimVec3(ch)), t(si:ChannelAsAnimVal(ch)), t(si:ChannelAsAnimBool(v.fVisibility)),
  t(si:ChannelAsAnimVec2(nil))}, " ")
same = tostring(si:LayerAsSwitch(s) == s)
si:EditLayerSettings())");
    EXPECT_EQ(Text("answers"),
              "GroupLayer BoneLayer SwitchLayer nil MeshLayer ImageLayer nil GroupLayer ParticleLayer nil nil nil");
    EXPECT_EQ(Text("channels"), "AnimVec3 nil AnimBool nil");
}

// Selecting through the interface draws into a switch layer's active child.
TEST_F(ScriptLayersTest, SetSelLayerTakesTheDrawingLayer)
{
    auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    fDoc.AddLayer(Vector("plain"));
    fDoc.AddLayer(switcher);
    switcher->AddLayer(Vector("child"));
    switcher->SetFBFLayer(true);
    fDoc.SetCurFrame(6, false, kMuteHonoured);
    const auto context = Run("si:SetSelLayer(si.document:Layer(1))");
    EXPECT_EQ(fDoc.SelLayer(), switcher);
    EXPECT_EQ(context->fLayer, switcher);
    EXPECT_STREQ(context->fDrawingLayer->Name(), "child");
    EXPECT_EQ(context->fDrawingFrame, 0);
    const auto cleared = Run("si:SetSelLayer()");
    EXPECT_EQ(cleared->fLayer, nullptr);
    EXPECT_EQ(cleared->fDrawingLayer, nullptr);
}

// No layer of the script's document goes into or beside another open
// document's layers, and a layer of that document joins no selection here:
// both documents keep their trees and selections.
TEST_F(ScriptLayersTest, LayersOfAnotherDocumentStayWhereTheyAre)
{
    const char* const calls[] = {
        "si:SetSelLayer(foreign, true)",
        "si:PlaceLayerInGroup(mine, foreignGroup)",
        "si:PlaceLayerBehindAnother(mine, foreign)",
    };
    ZavoDoc other;
    auto* foreignGroup = new GroupLayer;
    foreignGroup->SetName("their group");
    other.AddLayer(foreignGroup);
    other.AddLayer(Vector("theirs"));
    other.SetSelLayer(other.Layer(1), false, true);
    auto* group = new GroupLayer;
    group->SetName("group");
    fDoc.AddLayer(group);
    fDoc.AddLayer(Vector("mine"));
    fDoc.SetSelLayer(fDoc.Layer(1), false, true);
    Give("foreign", other.Layer(1), "ZavoLayer");
    Give("foreignGroup", foreignGroup, "ZavoLayer");
    Give("group", group, "ZavoLayer");
    Give("mine", fDoc.Layer(1), "ZavoLayer");
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const auto context = Run(call);
        EXPECT_EQ(Names(fDoc.Root()), (std::vector<std::string>{"group", "mine"}));
        EXPECT_EQ(Names(other.Root()), (std::vector<std::string>{"their group", "theirs"}));
        EXPECT_EQ(group->CountLayers(), 0);
        EXPECT_EQ(foreignGroup->CountLayers(), 0);
        EXPECT_STREQ(fDoc.SelLayer()->Name(), "mine");
        EXPECT_EQ(fDoc.CountSelectedLayers(nullptr), 1);
        EXPECT_STREQ(context->fLayer->Name(), "mine");
        EXPECT_EQ(other.Layer(1)->Doc(), &other);
    }
}

// A document at both limits takes no layer more and no level deeper: each
// call is refused with a console line, and the tree stays as it was, so the
// document still saves and opens again.
TEST_F(ScriptLayersTest, CallsThatWouldOutgrowADocumentAreRefused)
{
    auto* deepest = new GroupLayer;
    fDoc.AddLayer(deepest);
    for (size_t level = 2; level <= ZavoDocLimits::kMaxLayerDepth; ++level) {
        auto* group = new GroupLayer;
        deepest->AddLayer(group, false);
        deepest = group;
    }
    auto* pair = new GroupLayer;
    pair->AddLayer(Vector("inside"), false);
    fDoc.AddLayer(pair);
    while (ZavoDoc::MeasureLayerTree(*fDoc.Root()).count - 1 < ZavoDocLimits::kMaxLayers)
        fDoc.AddLayer(Vector("top"));
    ZavoLayer* top = fDoc.Layer(fDoc.CountLayers() - 1);
    fDoc.SetSelLayer(top, false, true);
    Give("top", top, "ZavoLayer");
    Give("pair", pair, "ZavoLayer");
    Give("deepest", deepest, "ZavoLayer");
    const std::string drawing = std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/import/drawing.ai";
    const std::string importDrawing = "si:ImportEPS('" + drawing + "')";
    struct Case {
        const char* call;
        const char* refusal;
    };
    const Case cases[] = {
        {"si:CreateNewLayer(ZAVO.LT_VECTOR)", "ScriptInterface:CreateNewLayer - a document holds at most 20000 layers"},
        {importDrawing.c_str(), "ScriptInterface:ImportEPS - a document holds at most 20000 layers"},
        {"si:DuplicateLayer(top)", "ScriptInterface:DuplicateLayer - a document holds at most 20000 layers"},
        {"si.document:DuplicateLayer(top)", "DuplicateLayer - a document holds at most 20000 layers"},
        {"si:PlaceLayerInGroup(top, deepest)",
         "ScriptInterface:PlaceLayerInGroup - a document nests its layers at most 1000 levels deep"},
        {"si:PlaceLayerBehindAnother(pair, deepest)",
         "ScriptInterface:PlaceLayerBehindAnother - a document nests its layers at most 1000 levels deep"},
    };
    fConsoleExpected = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Run(c.call);
        ASSERT_FALSE(Console().empty());
        EXPECT_EQ(Console().back(), c.refusal);
        EXPECT_EQ(fDoc.ReasonAFileWouldNotReopen().Buffer(), std::string());
        EXPECT_EQ(top->Parent(), nullptr);
        EXPECT_EQ(pair->Parent(), nullptr);
    }
}
