// The event records and the script interface as a tool's methods see them.
#include "keyevent.h"
#include "mouseevent.h"
#include "scriptinterface.h"
#include "scriptmanager.h"

#include "grouplayer.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "scripttestsupport.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace {

class ToolEventsTest : public ScriptTest {
protected:
    // Tools are the application's own scripts, not a document's.
    void Load(const char* text) { ASSERT_EQ(fHost.PF_Lua::DoFile(Write("tool.lua", text).c_str()), 0); }
    std::string Text(const char* global)
    {
        lua_State* state = fHost.State();
        lua_getglobal(state, global);
        std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(none)";
        lua_pop(state, 1);
        return text;
    }

    ScriptManager fHost;
};

}  // namespace

TEST_F(ToolEventsTest, PressureRisesByAtMostAStepPerMove)
{
    const struct {
        float last, pressure, expected;
    } cases[] = {
        {0.2f, 0.9f, 0.25f}, {0.25f, 0.9f, 0.3f}, {0.9f, 0.2f, 0.85f},
        {0.5f, 0.52f, 0.52f}, {0.98f, 1.5f, 1.0f}, {0.0f, -1.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MouseEvent::LimitedPressure(c.last, c.pressure), c.expected) << c.last << " " << c.pressure;
}

TEST_F(ToolEventsTest, KeysArriveAsTheirCharacterAndCode)
{
    Load(R"(
Tool = {}
function Tool:OnKeyDown(si, ev)
  key, code, shift, alt = ev.key, ev.keyCode, tostring(ev.shiftKey), tostring(ev.altKey)
  kept = ev
  return true
end)");
    const struct {
        int code;
        int modifiers;
        const char* key;
    } cases[] = {
        {233, 1, "\xC3\xA9"}, {97, 4, "a"}, {-1, 0, ""}, {0x20AC, 0, "\xE2\x82\xAC"},
    };
    ZavoDoc doc;
    for (const auto& c : cases) {
        ScriptInterface context(&doc, nullptr);
        KeyEvent event(nullptr, c.code, c.modifiers);
        bool handled = false;
        ASSERT_TRUE(fHost.CallMethod("Tool", "OnKeyDown", context, event, "KeyEvent", &handled));
        EXPECT_TRUE(handled);
        EXPECT_EQ(Text("key"), c.key);
        EXPECT_EQ(Text("code"), std::to_string(c.code));
        EXPECT_EQ(Text("shift"), (c.modifiers & 1) ? "true" : "false");
        EXPECT_EQ(Text("alt"), (c.modifiers & 4) ? "true" : "false");
    }
    // The event died with its call: a kept box reaches nothing.
    ASSERT_EQ(luaL_dostring(fHost.State(), "ok = tostring(pcall(function() return kept.keyCode end))"), LUA_OK);
    EXPECT_EQ(Text("ok"), "false");
    ScriptInterface context(&doc, nullptr);
    MouseEvent mouse;
    EXPECT_FALSE(fHost.CallMethod("Tool", "OnMouseDown", context, mouse, "MouseEvent"));  // no such method
}

TEST_F(ToolEventsTest, MouseFieldsAreTheEventsOwn)
{
    Load(R"(
Tool = {}
function Tool:OnMouseDown(si, ev)
  x, pressure = ev.pt.x, ev.penPressure
  ev.startPt.x = 40
  ev.ctrlKey = 1
  ev.penPressure = '0.5'
end)");
    ZavoDoc doc;
    ScriptInterface context(&doc, nullptr);
    MouseEvent event;
    event.pt.Set(12, 34);
    event.penPressure = MouseEvent::LimitedPressure(0.2f, 0.9f);
    ASSERT_TRUE(fHost.CallMethod("Tool", "OnMouseDown", context, event, "MouseEvent"));
    EXPECT_EQ(Text("x"), "12");
    EXPECT_EQ(event.startPt.x, 40);
    EXPECT_TRUE(event.ctrlKey);
    EXPECT_FLOAT_EQ(event.penPressure, 0.5f);
}

// A layer's frame adds the offsets of the layer and its groups, up to the
// first particle layer, and is 0 while the layer plays another action.
TEST_F(ToolEventsTest, TheInterfaceGivesTheLayersOwnFrame)
{
    ZavoDoc doc;
    auto* outer = new GroupLayer;
    auto* particles = new ParticleLayer;
    auto* inner = new GroupLayer;
    auto* leaf = new MeshLayer;
    outer->fTimingOffset = 100;
    particles->fTimingOffset = 20;
    inner->fTimingOffset = 3;
    leaf->fTimingOffset = -1;
    doc.AddLayer(outer);
    outer->AddLayer(particles);
    particles->AddLayer(inner);
    inner->AddLayer(leaf);
    doc.SetCurFrame(10, false, kMuteHonoured);
    const struct {
        ZavoLayer* layer;
        int frame;
    } cases[] = {{outer, 110}, {particles, 130}, {inner, 13}, {leaf, 12}};
    for (const auto& c : cases) {
        ScriptInterface context(&doc, nullptr);
        context.SetLayer(c.layer);
        EXPECT_EQ(context.fFrame, 10);
        EXPECT_EQ(context.fLayerFrame, c.frame) << c.layer->ClassName();
    }
    leaf->fCurrentAction = "walk";
    ScriptInterface context(&doc, nullptr);
    context.SetLayer(leaf);
    EXPECT_EQ(context.fLayerFrame, 0);
}
