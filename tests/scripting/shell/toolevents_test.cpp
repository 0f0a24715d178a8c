// The event records and the script interface as a tool's methods see them.
#include "keyevent.h"
#include "mouseevent.h"
#include "scriptinterface.h"
#include "scriptmanager.h"

#include "grouplayer.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "scripttestsupport.h"
#include "toolscript.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoscripthost.h"
#include "zavoview.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// A tool may give the key another text; anything else it assigns, nil too,
// leaves the key without one instead of stopping the tool with an error.
TEST_F(ToolEventsTest, AToolSetsTheKeysTextOrClearsIt)
{
    Load(R"(
Tool = {}
function Tool:OnKeyDown(si, ev)
  results = ''
  for _, value in ipairs({'b', 7, true, {}}) do
    ev.key = value
    results = results .. '[' .. ev.key .. ']'
  end
  ev.key = 'c'
  ev.key = nil
  results = results .. '[' .. ev.key .. ']'
  return true
end)");
    ZavoDoc doc;
    ScriptInterface context(&doc, nullptr);
    KeyEvent event(nullptr, 'a', 0);
    bool handled = false;
    ASSERT_TRUE(fHost.CallMethod("Tool", "OnKeyDown", context, event, "KeyEvent", &handled));
    EXPECT_TRUE(handled);
    EXPECT_EQ(Text("results"), "[b][][][][]");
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

// A tool draws its overlay with the interface and the canvas view it is drawn
// on, the view's context in drawing mode 1; the stack stays as it was.
TEST_F(ToolEventsTest, DrawMeGetsTheInterfaceAndTheView)
{
    Load(R"(
ScriptName = 'Tool'
Tool = {}
function Tool:DrawMe(si, view)
  calls = (calls or 0) + 1
  quality, frame = view:QualityFlags(), si.frame
  throughInterface = si.view:QualityFlags()
  hasGraphics = tostring(view:Graphics() ~= nil)
end)");
    ZavoDoc doc;
    doc.SetCurFrame(7, false, kMuteHonoured);
    ZavoView view(PF_Rect(0, 0, 99, 99), &doc, 15, false);
    view.fQualityFlags = 0x1234;
    view.Graphics()->fDrawMode = 4;
    ToolScript tool(&fHost);
    tool.Load("Tool");
    const int top = lua_gettop(fHost.State());
    ScriptInterface context(&doc, &view);
    tool.DrawMe(&context, &view);
    EXPECT_EQ(lua_gettop(fHost.State()), top);
    EXPECT_EQ(Global(fHost.State(), "calls"), 1);
    EXPECT_EQ(Global(fHost.State(), "quality"), 0x1234);
    EXPECT_EQ(Global(fHost.State(), "throughInterface"), 0x1234);
    EXPECT_EQ(Global(fHost.State(), "frame"), 7);
    EXPECT_EQ(Text("hasGraphics"), "true");
    EXPECT_EQ(view.Graphics()->fDrawMode, 1u);
    EXPECT_TRUE(Console().empty()) << Console().front();
}

// Without "DrawMe" nothing is called and the context keeps its mode; an error
// in "DrawMe" reaches the console as one line and the next redraw calls again.
TEST_F(ToolEventsTest, DrawMeIsOptionalAndItsErrorsAreReported)
{
    const struct {
        const char* methods;
        uint32_t mode;
        std::size_t errors;
    } cases[] = {
        {"function Tool:OnMouseDown(si, ev) calls = -1 end", 4, 0},
        {"function Tool:DrawMe(si, view) calls = (calls or 0) + 1 error('boom') end", 1, 2},
    };
    ZavoDoc doc;
    ZavoView view(PF_Rect(0, 0, 99, 99), &doc, 15, false);
    for (const auto& c : cases) {
        Load((std::string("ScriptName = 'Tool'\nTool = {}\ncalls = 0\n") + c.methods).c_str());
        const std::size_t before = Console().size();
        view.Graphics()->fDrawMode = 4;
        ToolScript tool(&fHost);
        tool.Load("Tool");
        const int top = lua_gettop(fHost.State());
        ScriptInterface context(&doc, &view);
        tool.DrawMe(&context, &view);
        tool.DrawMe(&context, &view);
        EXPECT_EQ(lua_gettop(fHost.State()), top) << c.methods;
        EXPECT_EQ(Global(fHost.State(), "calls"), static_cast<lua_Integer>(c.errors)) << c.methods;
        EXPECT_EQ(view.Graphics()->fDrawMode, c.mode) << c.methods;
        const std::vector<std::string> console = Console();
        ASSERT_EQ(console.size() - before, c.errors) << c.methods;
        for (std::size_t i = before; i < console.size(); ++i)
            EXPECT_NE(console[i].find("boom"), std::string::npos) << console[i];
    }
}

// A tool that keeps the view, or its drawing context, past the view's end finds it gone: a script
// error, not a read of freed memory.
TEST_F(ToolEventsTest, AViewAToolKeptIsGoneWithIt)
{
    Load(R"(
ScriptName = 'Tool'
Tool = {}
function Tool:DrawMe(si, view) kept = view keptGraphics = view:Graphics() end)");
    ZavoScriptHost::Install(&fHost);  // as the program does; the manager takes itself out when it goes
    ZavoDoc doc;
    ToolScript tool(&fHost);
    tool.Load("Tool");
    {
        ZavoView view(PF_Rect(0, 0, 99, 99), &doc, 15, false);
        ScriptInterface context(&doc, &view);
        tool.DrawMe(&context, &view);
    }
    ASSERT_EQ(luaL_dostring(fHost.State(), "gone = tostring(not pcall(function() return kept:QualityFlags() end))"),
              LUA_OK);
    EXPECT_EQ(Text("gone"), "true");
    ASSERT_EQ(luaL_dostring(fHost.State(), "gone = tostring(not pcall(function() return keptGraphics:Width() end))"),
              LUA_OK);
    EXPECT_EQ(Text("gone"), "true");
}

namespace {

ZavoView* gClosingView = nullptr;

// Stands in for the user closing the view's window while the tool asks a question.
int CloseView(lua_State*)
{
    delete std::exchange(gClosingView, nullptr);
    return 0;
}

}  // namespace

// A key event whose view closes during the tool's call (the user closing its
// window while the tool asks a question) names no view afterwards.
TEST_F(ToolEventsTest, AKeyEventNamesNoViewThatClosedDuringTheCall)
{
    Load(R"(
ScriptName = 'Tool'
Tool = {}
function Tool:OnKeyDown(si, ev)
  CloseView()
  results = tostring(ev.view)
end)");
    lua_register(fHost.State(), "CloseView", CloseView);
    ZavoScriptHost::Install(&fHost);  // as the program does
    ZavoDoc doc;
    gClosingView = new ZavoView(PF_Rect(0, 0, 99, 99), &doc, 0, false);
    ScriptInterface context(&doc, gClosingView);
    KeyEvent event(gClosingView, 'a', 0);
    EXPECT_TRUE(fHost.CallMethod("Tool", "OnKeyDown", context, event, "KeyEvent"));
    ZavoScriptHost::Install(nullptr);
    EXPECT_EQ(Text("results"), "nil");
    EXPECT_EQ(event.view, nullptr);
}
