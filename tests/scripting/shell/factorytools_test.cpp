// The factory tool scripts, loaded as the application loads them and driven
// with the canvas's mouse records on a new document: a shape drawn, moved and
// keyed at frame 24, a bone added and the layer bound to it.
#include "factorytoolsfixture.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_skeleton.h"
#include "pf_keybindingmanager.h"
#include "pf_matrix.h"
#include "pf_path.h"
#include "switchlayer.h"
#include "toolscript.h"
#include "zavoglobals.h"

#include <sys/stat.h>

#include <charconv>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

TEST_F(FactoryToolsTest, ThePaletteHoldsTheToolsInTheirGroupsWithIcons)
{
    EXPECT_TRUE(Console().empty());
    std::vector<std::string> tables, groups;
    for (const auto& tool : fHost.ToolScripts()) {
        tables.emplace_back(tool->fTableName.Buffer());
        groups.emplace_back(tool->fGroupDisplayName.Buffer());
        EXPECT_FALSE(tool->fButton) << tool->fTableName.Buffer();
        EXPECT_NE(tool->fIcon.fPixels, nullptr) << tool->fTableName.Buffer();
        EXPECT_EQ(tool->fIcon.fWidth, 24);
        EXPECT_NE(std::string(tool->fLabel.Buffer()), "<No Label>");
    }
    EXPECT_EQ(tables, (std::vector<std::string> {
                          "PF_SelectPoints", "PF_TransformPoints", "PF_AddPoint", "PF_DrawShape", "PF_Freehand",
                          "PF_DeleteEdge", "PF_Curvature", "PF_Magnet", "PF_SelectShape", "PF_PaintBucket",
                          "PF_CreateShape", "PF_DeleteShape", "PF_Eyedropper", "PF_LineWidth", "PF_HideEdge",
                          "PF_StrokeExposure", "PF_SelectBone", "PF_TransformBone", "PF_AddBone", "PF_BindLayer", "PF_BindPoints", "PF_ManipulateBones",
                          "PF_ReparentBone", "PF_BoneStrength", "PF_OffsetBone", "PF_BonePhysics",
                          "PF_TransformLayer", "PF_SetOrigin", "PF_RotateLayerXY",
                          "PF_ShearLayer", "PF_SwitchLayer", "PF_ParticleLayer", "PF_TrackCamera",
                          "PF_ZoomCamera", "PF_RollCamera", "PF_PanTiltCamera", "PF_Pan", "PF_Zoom",
                          "PF_RotateWorkspace", "PF_OrbitWorkspace"}));
    const std::vector<std::string> draw(8, "Draw"), fill(8, "Fill"), bone(10, "Bone"), layer(6, "Layer"),
        camera(4, "Camera"), workspace(4, "Workspace");
    std::vector<std::string> expectedGroups = draw;
    for (const auto* group : {&fill, &bone, &layer, &camera, &workspace})
        expectedGroups.insert(expectedGroups.end(), group->begin(), group->end());
    EXPECT_EQ(groups, expectedGroups);
}

// A user's own palette from before these tools takes them in when the tools
// are loaded (with the upgrade setting on), keeping the user's own order.
TEST_F(FactoryToolsTest, AnOlderUserPaletteTakesInTheNewTools)
{
    const bool autoUpdate = ZavoGlobals::AutoUpdateToolList;
    ZavoGlobals::AutoUpdateToolList = true;
    ASSERT_EQ(mkdir((fFolder + "/Tool").c_str(), 0700), 0);
    Write("Tool/_tool_list.txt", "/* orvia_version 1 */\n\ngroup \"/Tools/Group/Bone=Bone\"\ntool\tzv_add_bone\t...\n"
                                 "tool\tzv_retired\t...\ngroup \"/Tools/Group/Draw=Draw\"\ntool\tzv_draw_shape\t...\n");
    fHost.SetScriptFolders(ZAVO_FACTORY_SCRIPTS, fFolder.c_str());
    fHost.ReloadScripts();
    ZavoGlobals::AutoUpdateToolList = autoUpdate;
    std::vector<std::string> tables;
    for (const auto& tool : fHost.ToolScripts())
        tables.emplace_back(tool->fTableName.Buffer());
    ASSERT_GE(tables.size(), 3u);
    EXPECT_EQ(tables[0], "PF_SelectBone");     // the user's first group stays first, the new
    EXPECT_EQ(tables[1], "PF_TransformBone");  // bone tools at its head as in the factory list
    EXPECT_EQ(tables[2], "PF_AddBone");
    for (const char* added : {"PF_SelectShape", "PF_PaintBucket", "PF_Freehand", "PF_TransformPoints"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), added), tables.end()) << added;
    // A factory tool the factory list no longer names leaves the user's list.
    std::ifstream kept(fFolder + "/Tool/_tool_list.txt");
    const std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_NE(keptText.find("zv_add_bone"), std::string::npos);
    EXPECT_EQ(keptText.find("zv_retired"), std::string::npos);
}

// The shipped shortcuts give every factory tool a key of its own.
TEST_F(FactoryToolsTest, TheShippedShortcutsGiveEachToolItsKey)
{
    const PF_Path bindings(ZAVO_FACTORY_KEY_BINDINGS);
    PF_KeyBindingManager manager("Zavo", PF_KeyBindingManager::GetBindingsVersion(bindings));
    ASSERT_TRUE(manager.UpdateBindings(bindings));
    PF_KeyBindingManager::sSharedMgr = &manager;
    fHost.UpdateToolKeyBindings();
    PF_KeyBindingManager::sSharedMgr = nullptr;
    // Where the plain letters ran out, the camera tools take Shift.
    std::string keys;
    for (const auto& tool : fHost.ToolScripts()) {
        keys += tool->fModifiers == 1 ? "^" : tool->fModifiers == 0 ? "" : "?";
        keys += static_cast<char>(std::tolower(tool->fKey));
    }
    EXPECT_EQ(keys, "tvarfdcgqpuxiwhes^tbl^lmj^bo^jyk^y^s^w^an^z^r^p^hz^e^o");
}

TEST_F(FactoryToolsTest, ADragDrawsAFilledOutlinedRectangle)
{
    DragWith("PF_DrawShape", {{-0.5f, -0.25f}, {0.5f, 0.25f}});
    const std::vector<PF_Vector2> points = Positions();
    ASSERT_EQ(points.size(), 4u);
    ExpectNear(points[0], {-0.5f, -0.25f}, "first corner");
    ExpectNear(points[1], {0.5f, -0.25f}, "second corner");
    ExpectNear(points[2], {0.5f, 0.25f}, "third corner");
    ExpectNear(points[3], {-0.5f, 0.25f}, "fourth corner");
    ASSERT_EQ(Mesh().CountShapes(), 1);
    EXPECT_TRUE(Mesh().Shape(0)->fHasFill);
    EXPECT_TRUE(Mesh().Shape(0)->fHasOutline);
    EXPECT_TRUE(Mesh().Curve(0)->fClosed);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Mesh().Point(i)->fSelected);  // ready for the select tool
}

// With Alt the four points sit at the middles of the box's sides and the
// curve runs round: halfway along a quarter it lies on the circle.
TEST_F(FactoryToolsTest, AltDrawsAnOvalAndShiftARoundOne)
{
    DragWith("PF_DrawShape", {{0.0f, 0.0f}, {0.4f, 0.2f}, true, true});
    const std::vector<PF_Vector2> points = Positions();
    ASSERT_EQ(points.size(), 4u);
    ExpectNear(points[0], {0.2f, 0.0f}, "top middle");
    ExpectNear(points[1], {0.4f, 0.2f}, "right middle");
    const PF_Vector2 halfway = Mesh().Curve(0)->PointOnSegment(0, 0.5f, false);
    const float radius = std::hypot(halfway.x - 0.2f, halfway.y - 0.2f);
    EXPECT_NEAR(radius, 0.2f, 0.2f * 0.01f);
    EXPECT_EQ(Mesh().CountShapes(), 1);
}

// Each drag is one undo step: undoing the second drawing leaves the first.
TEST_F(FactoryToolsTest, UndoTakesBackOneDrawingAtATime)
{
    DragWith("PF_DrawShape", {{-0.5f, -0.25f}, {0.0f, 0.25f}});
    DragWith("PF_DrawShape", {{0.1f, 0.1f}, {0.4f, 0.4f}});
    ASSERT_EQ(Mesh().CountShapes(), 2);
    ASSERT_TRUE(fDoc.IsUndoable());
    fDoc.Undo();
    auto* layer = static_cast<MeshLayer*>(fDoc.Layer(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Mesh()->CountShapes(), 1);
    EXPECT_EQ(layer->Mesh()->CountPoints(), 4);
}

// The first bone and the bone layer it brought go in one undo step.
TEST_F(FactoryToolsTest, UndoTakesBackTheFirstBoneAndItsBoneLayer)
{
    DragWith("PF_AddBone", {{0.0f, 0.0f}, {0.5f, 0.0f}});
    ASSERT_EQ(fDoc.Layer(0)->LayerType(), LT_BONE);
    fDoc.Undo();
    ASSERT_EQ(fDoc.CountLayers(), 1);
    EXPECT_EQ(fDoc.Layer(0)->LayerType(), LT_VECTOR);
}

TEST_F(FactoryToolsTest, AClickWithoutADragDrawsNothing)
{
    Click("PF_DrawShape", {0.1f, 0.1f});
    EXPECT_EQ(Mesh().CountPoints(), 0);
    EXPECT_EQ(Mesh().CountShapes(), 0);
}

// The shape drawn at frame 0 moves at frame 24: its points get keys there,
// frame 0 keeps the drawing.
TEST_F(FactoryToolsTest, MovingTheSelectionKeysItAtTheCurrentFrame)
{
    DragWith("PF_DrawShape", {{-0.5f, -0.25f}, {0.5f, 0.25f}});
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    DragWith("PF_SelectPoints", {{0.0f, 0.0f}, {0.3f, 0.1f}});  // inside the selection
    for (int i = 0; i < 4; ++i) {
        M_Point* point = Mesh().Point(i);
        const PF_Vector2 drawn = point->fAnimPos.GetValue(0);
        const PF_Vector2 moved = point->fAnimPos.GetValue(24);
        EXPECT_NEAR(moved.x - drawn.x, 0.3f, 1e-5) << i;
        EXPECT_NEAR(moved.y - drawn.y, 0.1f, 1e-5) << i;
        EXPECT_TRUE(point->fAnimPos.HasKey(24)) << i;
    }
    ExpectNear(Mesh().Point(0)->fAnimPos.GetValue(0), {-0.5f, -0.25f}, "frame 0");
}

TEST_F(FactoryToolsTest, ClicksAndBoxesChooseWhatMoves)
{
    DragWith("PF_DrawShape", {{-0.5f, -0.25f}, {0.5f, 0.25f}});
    Click("PF_SelectPoints", {0.9f, 0.9f});  // empty canvas: nothing selected
    EXPECT_EQ(CountSelected(), 0);
    DragWith("PF_SelectPoints", {{0.0f, -0.5f}, {0.8f, 0.0f}});  // a box around the second corner
    EXPECT_TRUE(Mesh().Point(1)->fSelected);
    EXPECT_EQ(CountSelected(), 1);
    DragWith("PF_SelectPoints", {{-0.5f, 0.25f}, {-0.6f, 0.35f}});  // grabs the fourth corner alone
    EXPECT_FALSE(Mesh().Point(1)->fSelected);
    ExpectNear(Mesh().Point(3)->fPos, {-0.6f, 0.35f}, "moved corner");
    ExpectNear(Mesh().Point(1)->fPos, {0.5f, -0.25f}, "corner left alone");
}

// On the vector layer of a new document the first bone brings a bone layer
// around it; the layer stays current and binds to the bone it is clicked on.
TEST_F(FactoryToolsTest, ABoneIsAddedAndTheLayerBoundToIt)
{
    DragWith("PF_DrawShape", {{-0.5f, -0.25f}, {0.5f, 0.25f}});
    DragWith("PF_AddBone", {{0.0f, 0.0f}, {0.0f, 0.5f}});
    ASSERT_NE(fLayer->Parent(), nullptr);
    ASSERT_EQ(fLayer->Parent()->LayerType(), LT_BONE);
    auto* boneLayer = static_cast<BoneLayer*>(fLayer->Parent());
    EXPECT_EQ(fDoc.SelLayer(), fLayer);
    M_Skeleton* skeleton = boneLayer->Skeleton();
    ASSERT_EQ(skeleton->CountBones(), 1);
    M_Bone* bone = skeleton->Bone(0);
    ExpectNear(bone->fAnimPos.GetValue(0), {0.0f, 0.0f}, "base");
    EXPECT_NEAR(bone->fLength, 0.5f, 1e-5);
    EXPECT_NEAR(bone->fAnimAngle.GetValue(0), static_cast<float>(M_PI / 2), 1e-5);

    DragWith("PF_AddBone", {{0.2f, 0.0f}, {0.6f, 0.0f}});  // the layer inside: the same skeleton
    ASSERT_EQ(skeleton->CountBones(), 2);
    EXPECT_EQ(fLayer->LayerParentBone(), -1);

    Click("PF_BindLayer", {0.001f, 0.3f});  // on the first bone
    EXPECT_EQ(fLayer->LayerParentBone(), 0);
    Click("PF_BindLayer", {0.5f, 0.001f});  // on the second
    EXPECT_EQ(fLayer->LayerParentBone(), 1);
    Click("PF_BindLayer", {-0.9f, -0.9f});  // away from both: free again
    EXPECT_EQ(fLayer->LayerParentBone(), -1);
}

// A bone turned at frame 24 keys its angle there and keeps its rest angle.
TEST_F(FactoryToolsTest, TurningABoneKeysItsAngleAtTheCurrentFrame)
{
    DragWith("PF_AddBone", {{0.0f, 0.0f}, {0.5f, 0.0f}});
    M_Skeleton* skeleton = static_cast<BoneLayer*>(fLayer->Parent())->Skeleton();
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    DragWith("PF_ManipulateBones", {{0.4f, 0.0f}, {0.0f, 0.4f}});  // a quarter turn
    M_Bone* bone = skeleton->Bone(0);
    EXPECT_NEAR(bone->fAnimAngle.GetValue(24), static_cast<float>(M_PI / 2), 1e-5);
    EXPECT_TRUE(bone->fAnimAngle.HasKey(24));
    EXPECT_NEAR(bone->fAnimAngle.GetValue(0), 0.0f, 1e-6);
    Click("PF_ManipulateBones", {-0.9f, 0.9f});  // away from the bone: nothing turns
    EXPECT_NEAR(bone->fAnimAngle.GetValue(24), static_cast<float>(M_PI / 2), 1e-5);

    // Bound to the bone (where it stands at frame 24), the layer turns with it
    // at frame 24 only.
    Click("PF_BindLayer", {0.0f, 0.25f});
    ASSERT_EQ(fLayer->LayerParentBone(), 0);
    const struct {
        int frame;
        PF_Vector2 expected;
    } cases[] = {{0, {0.4f, 0.0f}}, {24, {0.0f, 0.4f}}};
    for (const auto& c : cases) {
        fDoc.SetCurFrame(c.frame, false, kMuteHonoured);
        PF_Matrix full;
        fLayer->GetFullTransform(c.frame, &full, &fDoc);
        PF_Vector2 point(0.4f, 0.0f);
        full.Transform(point);
        ExpectNear(point, c.expected, "a point of the bound layer");
    }
}

// Delete and Backspace take the selected points away; other keys are not the tool's.
TEST_F(FactoryToolsTest, TheDeleteKeyTakesTheSelectedPointsAway)
{
    DragWith("PF_DrawShape", {{-0.5f, -0.25f}, {0.5f, 0.25f}});
    DragWith("PF_DrawShape", {{0.6f, 0.6f}, {0.8f, 0.8f}});  // selected now: the second shape's points
    const struct {
        int code;
        bool handled;
        int pointsLeft;
    } cases[] = {{'x', false, 8}, {-5, true, 4}, {-4, true, 4}};
    for (const auto& c : cases) {
        ScriptInterface context(&fDoc, nullptr);
        KeyEvent key(nullptr, c.code, 0);
        bool handled = !c.handled;
        ASSERT_TRUE(fHost.CallMethod("PF_SelectPoints", "OnKeyDown", context, key, "KeyEvent", &handled));
        EXPECT_EQ(handled, c.handled) << c.code;
        EXPECT_EQ(Mesh().CountPoints(), c.pointsLeft) << c.code;
    }
}

// On a frame-by-frame switch layer the drawing tools draw into its active
// child, at the child's own frame 0.
TEST_F(FactoryToolsTest, DrawingGoesIntoTheActiveChildOfAFrameByFrameSwitch)
{
    const struct {
        const char* tool;
        std::vector<PF_Vector2> path;
    } cases[] = {{"PF_DrawShape", {}}, {"PF_Freehand", {{0.1f, 0.0f}, {0.2f, 0.05f}, {0.25f, 0.15f}}}};
    for (const auto& c : cases) {
        auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        switchLayer->SetFBFLayer(true);
        fDoc.AddLayer(switchLayer);
        auto* child = new MeshLayer;
        switchLayer->AddLayer(child);
        fDoc.SetSelLayer(switchLayer, false, false);
        fDoc.SetCurFrame(10, false, kMuteHonoured);
        DragWith(c.tool, {{0.0f, 0.0f}, {0.3f, 0.2f}}, c.path);
        ASSERT_GT(child->Mesh()->CountPoints(), 0) << c.tool;
        EXPECT_TRUE(child->Mesh()->Point(0)->fAnimPos.HasKey(0)) << c.tool;
        EXPECT_FALSE(child->Mesh()->Point(0)->fAnimPos.HasKey(10)) << c.tool;
        EXPECT_EQ(Mesh().CountPoints(), 0) << c.tool;  // the first layer is left alone
    }
}

// On a vector layer every drawing tool works; on a group layer none does.
TEST_F(FactoryToolsTest, ToolsSayWhenTheyCannotWork)
{
    const struct {
        const char* tool;
        bool onVector, onGroup;
    } cases[] = {{"PF_DrawShape", true, false},      {"PF_SelectPoints", true, false}, {"PF_TransformPoints", true, false},
                 {"PF_AddPoint", true, false},       {"PF_Freehand", true, false},     {"PF_DeleteEdge", true, false},
                 {"PF_Curvature", true, false},      {"PF_Magnet", true, false},       {"PF_SelectShape", true, false},
                 {"PF_PaintBucket", true, false},    {"PF_CreateShape", true, false},  {"PF_DeleteShape", true, false},
                 {"PF_Eyedropper", true, false},     {"PF_LineWidth", true, false},    {"PF_HideEdge", true, false},
                 {"PF_StrokeExposure", true, false}, {"PF_AddBone", true, true},       {"PF_BindLayer", false, false},
                 {"PF_ManipulateBones", false, false}, {"PF_OffsetBone", false, false},
                 {"PF_RotateWorkspace", true, true}, {"PF_OrbitWorkspace", true, true}};
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    for (const bool onGroup : {false, true}) {
        fDoc.SetSelLayer(onGroup ? static_cast<ZavoLayer*>(group) : fLayer, false, true);
        for (const auto& c : cases) {
            ScriptInterface context(&fDoc, nullptr);
            const bool expected = onGroup ? c.onGroup : c.onVector;
            bool enabled = !expected;
            ASSERT_EQ(fHost.PrepareToCallObject(c.tool, "IsEnabled"), 0) << c.tool;
            fHost.PushUserTypeArg(&context, "ScriptInterface");
            fHost.CompleteCall(&enabled);
            EXPECT_EQ(enabled, expected) << c.tool << (onGroup ? " on a group" : " on a vector layer");
        }
    }
}

// Stand-ins for the bar's widgets: each holds the text a person typed, as a
// field does; the tool's own HandleMessage reads them.
constexpr const char* kStubWidgets = R"(
function StubWidgets(tool)
  tool.widgets = {}
  for _, o in ipairs(tool.optionList) do
    local w = {text = ""}
    function w:Value() return self.text end
    function w:FloatValue() return tonumber(self.text) or 0 end
    function w:SetValue(v) self.text = tostring(v) end
    function w:Menu() return {UncheckAll = function() end, SetChecked = function() end} end
    function w:Redraw() end
    tool.widgets[o.key] = w
  end
end
-- The tool's number fields: key, message, transient, the number to type.
function NumberFields(tool)
  local text = ""
  for _, o in ipairs(tool.optionList or {}) do
    if o.kind == "int" or o.kind == "float" then
      local typed = 0
      if o.min ~= nil then typed = tool.options[o.key] ~= o.min and o.min or o.max end
      text = text .. o.key .. " " .. o.message .. " " .. tostring(o.transient == true) .. " " .. typed .. "\n"
    end
  end
  return text
end
)";

// Every number field of every tool's bar refuses a text that holds no number
// (or one too large to be finite): the option keeps its value, the document
// is left alone and the field shows the value again. A number is taken.
TEST_F(FactoryToolsTest, NumberFieldsRefuseTextsThatHoldNoNumber)
{
    RunLua(kStubWidgets);
    const auto text = [&](const std::string& code) {
        ScriptLock lock;
        EXPECT_EQ(luaL_dostring(fHost.State(), ("return tostring(" + code + ")").c_str()), 0);
        std::string result = lua_tostring(fHost.State(), -1) ? lua_tostring(fHost.State(), -1) : "";
        lua_pop(fHost.State(), 1);
        return result;
    };
    int fields = 0;
    for (const auto& tool : fHost.ToolScripts()) {
        const std::string name = tool->fTableName.Buffer();
        std::istringstream list(text("NumberFields(" + name + ")"));
        std::string key, transient, typed;
        int message = 0;
        while (list >> key >> message >> transient >> typed) {
            SCOPED_TRACE(name + "." + key);
            ++fields;
            RunLua("StubWidgets(" + name + ")");
            const std::string field = name + ".widgets." + key;
            const std::string option = name + ".options." + key;
            const std::string before = State(), value = text(option);
            for (const char* refused : {"abc", "", "nan", "-inf", "1e999", "-"}) {
                RunLua(field + ".text = '" + refused + "'");
                ScriptInterface context(&fDoc, nullptr);
                EXPECT_TRUE(fHost.CallMethod(name.c_str(), "HandleMessage", context, nullptr, message));
                EXPECT_TRUE(Console().empty()) << Console().front();
                EXPECT_EQ(text(option), value) << refused;
                EXPECT_NE(text(field + ".text"), refused);
                ExpectState(before, refused);
            }
            if (transient == "false") {
                RunLua(field + ".text = ' +" + typed + "'");
                ScriptInterface context(&fDoc, nullptr);
                fHost.CallMethod(name.c_str(), "HandleMessage", context, nullptr, message);
                const auto number = [](const std::string& written) {
                    double value = 0.0;
                    std::from_chars(written.data(), written.data() + written.size(), value);
                    return value;
                };
                EXPECT_EQ(number(text(option)), number(typed));
            }
        }
    }
    EXPECT_GT(fields, 20);
}

}  // namespace
