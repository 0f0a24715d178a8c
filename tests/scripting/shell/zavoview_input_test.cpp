// Pointer, wheel, gesture and touch input on a canvas view: what reaches the
// current tool, and how the view's pan, zoom and rotation follow the user.
#include "zavoview.h"

#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_menu.h"
#include "pf_messageids.h"
#include "switchlayer.h"
#include "pf_alert.h"
#include "pf_beep.h"
#include "pf_clock.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "scriptapitest.h"
#include "scriptinterface.h"
#include "toolscript.h"
#include "xgraphics.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <malloc.h>  // scribbling over freed memory

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Freed blocks are filled with a pattern while it lives, so that a view read
// after it closed fails at once, not only in the address sanitizer's builds.
class ScribbledFreedMemory {
public:
    ScribbledFreedMemory() { mallopt(M_PERTURB, 0xa5); }
    ~ScribbledFreedMemory() { mallopt(M_PERTURB, 0); }
    ScribbledFreedMemory(const ScribbledFreedMemory&) = delete;
    ScribbledFreedMemory& operator=(const ScribbledFreedMemory&) = delete;
};

int gAlerts = 0;
int gBeeps = 0;

// Notes the commands that travel up from the view.
class RecordingLayer : public PF_Layer {
public:
    void HandleMessage(PF_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int> fWhats;
};

// Writes every call as one line of integers: the method, the point, the
// layer point in thousandths, the start point, the pressure in hundredths
// and the flags.
const char* const kRecordingTool = R"(
ScriptName = "RecordingTool"
RecordingTool = {}
calls = {}
local function note(name, ev)
  calls[#calls + 1] = string.format("%s %d %d %d %d %d %d %d %s %s %s", name, ev.pt.x, ev.pt.y,
    math.floor(ev.vec.x * 1000 + 0.5), math.floor(ev.vec.y * 1000 + 0.5), ev.startPt.x, ev.startPt.y,
    math.floor(ev.penPressure * 100 + 0.5), tostring(ev.shiftKey), tostring(ev.doubleClick), tostring(ev.eraser))
end
function RecordingTool:OnMouseDown(si, ev) note("down", ev) end
function RecordingTool:OnMouseMoved(si, ev) note("move", ev) end
function RecordingTool:OnMouseUp(si, ev)
  note("up", ev)
  if frameOnUp then si:SetCurFrame(frameOnUp) end
end
function RecordingTool:HideConstructionCurves(si) return true end
function RecordingTool:OnInputDeviceEvent(si, ev)
  calls[#calls + 1] = "touch " .. tostring(ev.inputData ~= nil and ev.view ~= nil)
  return consumeTouches == true
end
)";

class ZavoViewInputTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        std::setlocale(LC_NUMERIC, "C");
        fDoc.SetShape(800, 600);
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
        fDoc.SetSelLayer(fLayer, false, false);
        fTool = fHost->LoadToolScript(Write("recording.lua", kRecordingTool).c_str());
        ASSERT_TRUE(fTool);
        fView = new ZavoView(PF_Rect(0, 0, 799, 599), &fDoc, 0, false);
        fWindowLayer.SetShape(800, 600);
        fWindowLayer.AddChild(fView);
        fView->ResetView(2);
        fView->fTool = fTool.get();
        gAlerts = gBeeps = 0;
        ZavoGlobals::ZoomBox = ZavoGlobals::InvertZoom = false;
        fAlertHook = PF_SetAlertHook([](PF_AlertInfo&) { return ++gAlerts, 0; });
        fBeepHook = PF_SetBeepHook([] { ++gBeeps; });
    }
    void TearDown() override
    {
        PF_SetAlertHook(fAlertHook);
        PF_SetBeepHook(fBeepHook);
        ZavoGlobals::ZoomBox = fZoomBox;
        ZavoGlobals::InvertZoom = fInvertZoom;
        ZavoGlobals::MultitouchForNavigationOnly = false;
        ZavoView::sSpaceBarHeld = nullptr;
        CloseView();
        ScriptApiTest::TearDown();
    }

    std::vector<std::string> Calls()
    {
        std::vector<std::string> lines;
        lua_State* state = fHost->State();
        lua_getglobal(state, "calls");
        for (int i = 1; i <= static_cast<int>(lua_rawlen(state, -1)); ++i) {
            lua_rawgeti(state, -1, i);
            lines.emplace_back(lua_tostring(state, -1));
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        luaL_dostring(state, "calls = {}");
        return lines;
    }
    static PF_Message Pressure(float pressure)
    {
        PF_Message details;
        details.Set("pressure", pressure);
        return details;
    }
    void Lua(const char* code) { ASSERT_EQ(luaL_dostring(fHost->State(), code), LUA_OK); }
public:
    // As the user closing the document window: the view goes with it.
    void CloseView()
    {
        if (!fView)
            return;
        fWindowLayer.RemoveChild(fView);
        delete fView;
        fView = nullptr;
    }

protected:

    MeshLayer* fLayer = nullptr;
    const bool fZoomBox = ZavoGlobals::ZoomBox, fInvertZoom = ZavoGlobals::InvertZoom;
    std::unique_ptr<ToolScript> fTool;
    RecordingLayer fWindowLayer;
    ZavoView* fView = nullptr;  // a child of the window layer
    PF_AlertHook fAlertHook = nullptr;
    PF_BeepHook fBeepHook = nullptr;
};

}  // namespace

// A press, drag and release of the primary button reach the tool with the
// view point, the point in the layer's coordinates (the view shows the
// 4:3 frame at zoom 0.9: 270 pixels a unit, y upwards) and the press point.
TEST_F(ZavoViewInputTest, ADragReachesTheToolInLayerCoordinates)
{
    fLayer->fTranslation.value = PF_Vector3(0.5f, 0.0f, 0.0f);
    fLayer->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.0f, 0.0f));
    PF_Message press = Pressure(1.0f);
    press.Set("doubleclick", true);
    fView->OnMouseDown(PF_Point(400, 300), 1, 1, &press);
    fView->OnMouseMove(PF_Point(670, 300), 0, nullptr);
    fView->OnMouseMove(PF_Point(400, 30), 0, nullptr);
    fView->OnMouseUp(PF_Point(535, 165), 1, 0, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "down 400 300 -500 0 400 300 100 true true false",
                           "move 670 300 500 0 400 300 0 false false false",
                           "move 400 30 -500 1000 400 300 0 false false false",
                           "up 535 165 0 500 400 300 0 false false false",
                       }));
    EXPECT_TRUE(ZavoGlobals::CurToolHidesCurves);
    EXPECT_EQ(ZavoView::sLastUsedTool, fTool.get());
    // The release asks the other viewports and the menus to catch up.
    EXPECT_EQ(fWindowLayer.fWhats, (std::vector<int>{MainCommand::kRedrawOtherViews, AppMessage::kRefreshMainLayer}));
}

// A layer keyed to no width or height (popping in from nothing) has no point
// under the pointer; the tool gets the layer's origin, not a point of no
// number to draw with.
TEST_F(ZavoViewInputTest, APressOnALayerScaledToNothingGivesTheToolItsOrigin)
{
    const PF_Vector3 scales[] = {{0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    for (const PF_Vector3& scale : scales) {
        SCOPED_TRACE(::testing::Message() << scale.x << " " << scale.y);
        fLayer->fScale.value = scale;
        fLayer->fScale.SetValue(0, scale);
        fView->OnMouseDown(PF_Point(670, 165), 1, 0, nullptr);
        fView->OnMouseUp(PF_Point(670, 165), 1, 0, nullptr);
        const std::vector<std::string> calls = Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].rfind("down 670 165 0 0 670 165 ", 0), 0u) << calls[0];
        EXPECT_EQ(gAlerts, 0);
    }
}

// A pen pressing harder between two moves is reported a step of 0.05 at a
// time; the release reports the pen as it is.
TEST_F(ZavoViewInputTest, PenPressureRisesByAStepPerMove)
{
    PF_Message light = Pressure(0.2f), hard = Pressure(0.9f), eraser = Pressure(0.4f);
    eraser.Set("eraser", true);
    fView->OnMouseDown(PF_Point(10, 10), 1, 0, &light);
    fView->OnMouseMove(PF_Point(11, 10), 0, &hard);
    fView->OnMouseMove(PF_Point(12, 10), 0, &hard);
    fView->OnMouseUp(PF_Point(12, 10), 1, 0, &eraser);
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    const char* const expected[] = {" 20 false false false", " 25 false false false", " 30 false false false",
                                    " 40 false false true"};
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_NE(calls[i].find(expected[i]), std::string::npos) << calls[i];
}

// Secondary-button presses and presses with the space bar held navigate and
// never reach the tool; the modifiers choose the gesture. Each workspace
// tool is so at hand for one drag, the current tool staying the tool.
TEST_F(ZavoViewInputTest, NavigationPressesChooseTheirGesture)
{
    static bool space = false;
    ZavoView::sSpaceBarHeld = [](const ZavoView&) { return space; };
    const struct {
        int button;
        unsigned modifiers;
        bool spaceHeld;
        bool pan, zoom, rotate, orbit;
    } cases[] = {
        {2, 1, false, false, true, false, false},  // Shift zooms
        {2, 8, false, true, false, false, false},  // Control alone (Meta here) pans
        {2, 0, false, true, false, false, false},
        {2, 2, false, false, false, true, false},  // Command rotates
        {1, 0, true, true, false, false, false},   // the space bar makes any press navigate
        {1, 1, true, false, true, false, false},
        {1, 2, true, false, false, true, false},
        {1, 3, true, false, false, false, true},   // Shift and Command orbit
        {1, 7, true, false, false, false, true},   // with Option, nearer or further
        {1, 11, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.modifiers << " " << c.spaceHeld);
        space = c.spaceHeld;
        fView->OnMouseDown(PF_Point(100, 100), c.button, c.modifiers, nullptr);
        EXPECT_EQ(fView->fPanDrag, c.pan);
        EXPECT_EQ(fView->fZoomDrag, c.zoom);
        EXPECT_EQ(fView->fRotateDrag, c.rotate);
        EXPECT_EQ(fView->fOrbitDrag, c.orbit);
        EXPECT_FALSE(fView->fToolMouseDown);
        fView->OnMouseUp(PF_Point(100, 100), c.button, c.modifiers, nullptr);
        EXPECT_FALSE(fView->fPanDrag || fView->fZoomDrag || fView->fRotateDrag || fView->fOrbitDrag);
    }
    EXPECT_TRUE(Calls().empty());
}

// An orbit drag with the space bar held turns the outside view, with Option
// it changes only the distance: up by the whole height doubles it.
TEST_F(ZavoViewInputTest, SpaceOrbitDragsTurnOrMoveTheOutsideView)
{
    static bool space = true;
    ZavoView::sSpaceBarHeld = [](const ZavoView&) { return space; };
    const auto slot = static_cast<size_t>(fDoc.fCurViewport);
    const int height = 600;  // the view's
    fView->OnMouseDown(PF_Point(100, height), 1, 3, nullptr);
    fView->OnMouseMove(PF_Point(100, 0), 3, nullptr);
    fView->OnMouseUp(PF_Point(100, 0), 1, 3, nullptr);
    EXPECT_TRUE(fDoc.fOutsideViewEnabled[slot]);
    EXPECT_FLOAT_EQ(fDoc.fOutsideViewPitch[slot], 1.5607964f);
    const float pitch = fDoc.fOutsideViewPitch[slot], yaw = fDoc.fOutsideViewYaw[slot];
    const float radius = fDoc.fOutsideViewRadius[slot];
    fView->OnMouseDown(PF_Point(100, height), 1, 7, nullptr);
    fView->OnMouseMove(PF_Point(300, 0), 7, nullptr);
    fView->OnMouseUp(PF_Point(300, 0), 1, 7, nullptr);
    EXPECT_FLOAT_EQ(fDoc.fOutsideViewRadius[slot], 2 * radius);
    EXPECT_EQ(fDoc.fOutsideViewPitch[slot], pitch);
    EXPECT_EQ(fDoc.fOutsideViewYaw[slot], yaw);
    EXPECT_TRUE(Calls().empty());
}

// The snapshot a tool keeps of the canvas shows the view as it was: an orbit
// drag, turning the outside view or changing its distance, drops it as the
// other navigation does.
TEST_F(ZavoViewInputTest, OrbitDragsDropTheToolsSnapshotOfTheCanvas)
{
    for (const bool distance : {false, true}) {
        SCOPED_TRACE(distance);
        fView->OrbitDown(PF_Point(100, 300), distance);
        ASSERT_EQ(fView->fSavedCanvas.Initialize(4, 4, 32), PF_BaseImage::kOK);
        fView->fSavedCanvasTool = fDoc.fCurrentTool;
        fView->OrbitMoved(PF_Point(150, 200));
        EXPECT_EQ(fView->fSavedCanvas.fPixels, nullptr);
    }
}

// A tool that moves to another frame at the release makes the view tell its
// layer (1004); a tool that changed the current layer tells the main window.
TEST_F(ZavoViewInputTest, AReleaseOnAnotherFrameSaysSo)
{
    Lua("frameOnUp = 7");
    fView->OnMouseDown(PF_Point(10, 10), 1, 0, nullptr);
    fView->OnMouseUp(PF_Point(10, 10), 1, 0, nullptr);
    EXPECT_EQ(fDoc.CurrentFrame(), 7);
    EXPECT_EQ(fWindowLayer.fWhats, (std::vector<int>{MainCommand::kRedrawOtherViews, AppMessage::kRefreshMainLayer,
                                                     AppMessage::kCurrentFrameChanged}));
    Lua("frameOnUp = nil");
    fWindowLayer.fWhats.clear();
    fWindow.fReceived.clear();
    fView->OnMouseDown(PF_Point(10, 10), 1, 0, nullptr);
    auto* other = new MeshLayer;
    fDoc.AddLayer(other);
    fDoc.SetSelLayer(other, false, false);
    fView->OnMouseUp(PF_Point(10, 10), 1, 0, nullptr);
    EXPECT_EQ(fWindowLayer.fWhats, (std::vector<int>{MainCommand::kRedrawOtherViews, AppMessage::kRefreshMainLayer}));
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{AppMessage::kCurrentLayerChanged}));
}

// On a locked layer the tool hears nothing; each release says so, the first
// time with an alert, then with a beep.
TEST_F(ZavoViewInputTest, ALockedLayerAlertsOnceThenBeeps)
{
    fLayer->SetLocked(true);
    for (int i = 0; i < 3; ++i) {
        fView->OnMouseDown(PF_Point(10, 10), 1, 0, nullptr);
        fView->OnMouseMove(PF_Point(20, 10), 0, nullptr);
        fView->OnMouseUp(PF_Point(20, 10), 1, 0, nullptr);
    }
    EXPECT_EQ(gAlerts, 1);
    EXPECT_EQ(gBeeps, 2);
    EXPECT_TRUE(Calls().empty());
    fLayer->SetLocked(false);
    fView->OnMouseDown(PF_Point(10, 10), 1, 0, nullptr);
    EXPECT_EQ(Calls().size(), 1u);
}

// Moves without a press reach only tools that ask for them.
TEST_F(ZavoViewInputTest, MovesWithoutAPressReachOnlyToolsThatWantThem)
{
    for (bool wants : {false, true}) {
        fTool->fNonDragMouseMove = wants;
        fView->OnMouseMove(PF_Point(5, 5), 0, nullptr);
        EXPECT_EQ(Calls().size(), wants ? 1u : 0u);
    }
    fShell.fPlaying = true;  // never while the animation plays
    fView->OnMouseMove(PF_Point(5, 5), 0, nullptr);
    EXPECT_TRUE(Calls().empty());
}

// The record a tool keeps between calls names the view that hears the input,
// whatever the script pointed it at meanwhile.
TEST_F(ZavoViewInputTest, TheMouseRecordAlwaysNamesItsOwnView)
{
    Lua(R"(function RecordingTool:OnMouseDown(si, ev) ev.view = nil end
function RecordingTool:OnMouseMoved(si, ev) calls[#calls + 1] = tostring(ev.view and ev.view:QualityFlags()) end)");
    fView->SetQualityFlags(4242);
    fView->OnMouseDown(PF_Point(10, 10), 1, 0, nullptr);
    fView->OnMouseMove(PF_Point(11, 10), 0, nullptr);
    fView->OnMouseUp(PF_Point(11, 10), 1, 0, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"4242", "up 11 10 -1441 1074 10 10 0 false false false"}));
}

// A tool may keep the view's mouse record, and the points inside it, from
// one call to the next: they show the latest event, and go with the view.
TEST_F(ZavoViewInputTest, AKeptMouseRecordShowsTheLatestEvent)
{
    Lua(R"(function RecordingTool:OnMouseDown(si, ev) kept, keptPt = ev, ev.pt end
function RecordingTool:OnMouseUp(si, ev)
  calls[#calls + 1] = string.format("%d %d %d %d", kept.pt.x, keptPt.y, kept.startPt.x, kept.startPt.y)
end)");
    fView->OnMouseDown(PF_Point(10, 20), 1, 0, nullptr);
    fView->OnMouseUp(PF_Point(30, 40), 1, 0, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"30 40 10 20"}));
    CloseView();
    Lua(R"(calls[1] = tostring(pcall(function() return kept.pt.x end)) .. " " ..
               tostring(pcall(function() return keptPt.x end)))");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"false false"}));
}

// A kept record a tool pointed at another view names its own view once that
// other view goes, not the freed one.
TEST_F(ZavoViewInputTest, AKeptMouseRecordOutlivesTheViewAToolPutInIt)
{
    Lua(R"(function RecordingTool:DrawMe(si, view) other = view end
function RecordingTool:OnMouseUp(si, ev) kept = ev ev.view = other end)");
    auto* other = new ZavoView(PF_Rect(0, 0, 99, 99), &fDoc, 0, false);
    {
        ScriptInterface context(&fDoc, other);
        fTool->DrawMe(&context, other);
    }
    fView->SetQualityFlags(4242);
    fView->OnMouseDown(PF_Point(10, 20), 1, 0, nullptr);
    fView->OnMouseUp(PF_Point(10, 20), 1, 0, nullptr);
    delete other;
    Lua(R"(calls = {tostring(kept.view and kept.view:QualityFlags())})");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"4242"}));
}

// --- Navigation ---

// A zoom drag the width of the view to the right zooms by 4; to the left it
// would go negative and stops at 0.01. An unmoved zoom box zooms all the way in.
TEST_F(ZavoViewInputTest, ZoomDrags)
{
    const float start = fView->Zoom();
    const struct {
        int dx;
        bool box;
        float zoom;
    } cases[] = {{800, false, 4.0f * start}, {-800, false, 0.01f}, {100, false, start * 1.375f},
                 {-100, false, start * 0.8125f}, {0, true, 10000.0f}, {200, true, 2.0f / (200.0f / 270.0f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        fView->ResetView(2);
        ZavoGlobals::ZoomBox = c.box;
        fView->OnMouseDown(PF_Point(400, 300), 2, 1, nullptr);
        if (c.dx != 0)
            fView->OnMouseMove(PF_Point(400 + c.dx, 300), 1, nullptr);
        if (c.box) {
            EXPECT_EQ(fView->Zoom(), start);  // the box only shows until the release
        }
        fView->OnMouseUp(PF_Point(400 + c.dx, 300), 2, 1, nullptr);
        EXPECT_NEAR(fView->Zoom(), c.zoom, c.zoom * 1e-5f);
    }
}

// Three wheel steps zoom by 0.8 each (1.25 inverted), three steps back undo
// them, and the world point under the pointer stays within a pixel of it.
TEST_F(ZavoViewInputTest, WheelStepsZoomAboutThePointer)
{
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        ZavoGlobals::InvertZoom = inverted;
        fView->ResetView(2);
        const float start = fView->Zoom();
        const PF_Point pointer(613, 117);
        const PF_Vector2 before = fView->Point2Vec(pointer, nullptr);
        for (int i = 0; i < 3; ++i)
            fView->OnMouseWheel(1.0f, pointer, 0, nullptr);
        EXPECT_NEAR(fView->Zoom() / start, inverted ? 1.953125f : 0.512f, 1e-4f);
        // The world point under the pointer is shown within a pixel of it.
        PF_Point now;
        fView->Graphics()->BeginDraw();
        fView->Graphics()->WorldToScreen(before, now);
        EXPECT_LE(std::abs(now.x - pointer.x), 1) << now.x;
        EXPECT_LE(std::abs(now.y - pointer.y), 1) << now.y;
        for (int i = 0; i < 3; ++i)
            fView->OnMouseWheel(-1.0f, pointer, 0, nullptr);
        EXPECT_NEAR(fView->Zoom() / start, 1.0f, 1e-5f);
    }
    // Two-finger scrolling pans by 0.02 units a step at zoom 1.
    fView->SetViewTransform(1.0f, PF_Vector2(0, 0), 0.0f);
    PF_Message trackpad;
    trackpad.Set("trackpadEvent", true);
    fView->OnMouseWheel(3.0f, PF_Point(1, 1), 0, &trackpad);
    EXPECT_NEAR(fView->Pan().y, 0.06f, 1e-6f);
    EXPECT_NEAR(fView->Pan().x, 0.0f, 1e-6f);
}

// A rotate drag with Shift snaps to eighth turns: 30 degrees becomes 45, 20
// becomes 0; without Shift it follows the pointer.
TEST_F(ZavoViewInputTest, ShiftRotateSnapsToEighthTurns)
{
    const float kPi = 3.14159265f;
    const struct {
        float degrees;
        unsigned moveModifiers;
        float expected;
    } cases[] = {{30, 3, kPi / 4}, {20, 3, 0.0f}, {20, 2, 20 * kPi / 180}, {-60, 3, -kPi / 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        fView->ResetView(2);
        const float a = c.degrees * kPi / 180;
        fView->OnMouseDown(PF_Point(600, 300), 2, 2, nullptr);
        // Turning about the centre (400, 300), y downwards on the screen.
        const PF_Point turned(400 + static_cast<int>(std::lround(200 * std::cos(a))),
                              300 - static_cast<int>(std::lround(200 * std::sin(a))));
        fView->OnMouseMove(turned, c.moveModifiers, nullptr);
        fView->OnMouseUp(turned, 2, c.moveModifiers, nullptr);
        EXPECT_NEAR(std::fabs(fView->Rotation()), std::fabs(c.expected), 0.01f);
    }
}

// Pinches and turns of the trackpad; a pinch of -2 or less stops at 0.01.
TEST_F(ZavoViewInputTest, Gestures)
{
    fView->SetViewTransform(1.0f, PF_Vector2(0, 0), 0.0f);
    fView->OnGestureMagnification(0.5f, PF_Point(1, 1), 0, nullptr);
    EXPECT_FLOAT_EQ(fView->Zoom(), 1.25f);
    fView->OnGestureMagnification(-2.0f, PF_Point(1, 1), 0, nullptr);
    EXPECT_FLOAT_EQ(fView->Zoom(), 0.01f);
    fView->fDragStartValue = 0.0f;
    fView->OnGestureRotation(90.0f, PF_Point(1, 1), 0, nullptr);
    EXPECT_NEAR(fView->Rotation(), 3.14159265f / 2, 1e-5f);
}

// A twist turns the view from the angle it shows: a zoom drag keeps its zoom
// where twists keep their total, and a reset turned the view upright.
TEST_F(ZavoViewInputTest, ATwistTurnsTheViewFromTheAngleItShows)
{
    constexpr float kTenDegrees = 3.14159265f / 18;
    fView->OnGestureRotation(60.0f, PF_Point(1, 1), 0, nullptr);
    fView->ResetView(2);
    fView->OnGestureRotation(10.0f, PF_Point(1, 1), 0, nullptr);
    EXPECT_NEAR(fView->Rotation(), kTenDegrees, 1e-5f);
    fView->OnMouseDown(PF_Point(400, 300), 2, 1, nullptr);
    fView->OnMouseMove(PF_Point(500, 300), 1, nullptr);
    fView->OnMouseUp(PF_Point(500, 300), 2, 0, nullptr);  // Shift let go: the twist does not snap
    fView->OnGestureRotation(10.0f, PF_Point(1, 1), 0, nullptr);
    EXPECT_NEAR(fView->Rotation(), 2 * kTenDegrees, 1e-5f);
}

// --- Touches ---

class ZavoViewTouchTest : public ZavoViewInputTest {
protected:
    // Two fingers on a touch pad at fractions of the view, the second turned
    // `degrees` about the first.
    PF_Message TwoFingers(float degrees, bool change, int state = 2)
    {
        PF_Message frame(PF_MessageId::kInputDeviceEvent);
        frame.Set("DeviceType", "Wacom Multitouch");
        frame.Set("FingerCount", 2);
        frame.Set("FingersTouching", 2);
        frame.Set("FingerChange", change);
        const float a = degrees * 3.14159265f / 180;
        const float x[2] = {0.5f, 0.5f + 0.25f * std::cos(a)}, y[2] = {0.5f, 0.5f + 0.25f * std::sin(a) * 800 / 600};
        for (int i = 0; i < 2; ++i) {
            frame.Set(("X_" + std::to_string(i)).c_str(), x[i]);
            frame.Set(("Y_" + std::to_string(i)).c_str(), y[i]);
            frame.Set(("TouchState_" + std::to_string(i)).c_str(), state);
            frame.Set(("FingerID_" + std::to_string(i)).c_str(), i);
        }
        return frame;
    }
    // `count` fingers on a touch pad from id `firstId` on, all in one touch state.
    static PF_Message Fingers(int firstId, int count, int state)
    {
        PF_Message touches(PF_MessageId::kInputDeviceEvent);
        touches.Set("DeviceType", "Wacom Multitouch");
        touches.Set("FingerCount", count);
        touches.Set("FingersTouching", state == 3 ? 0 : count);
        for (int i = 0; i < count; ++i) {
            touches.Set(("X_" + std::to_string(i)).c_str(), 0.1f * static_cast<float>(i + 1));
            touches.Set(("Y_" + std::to_string(i)).c_str(), 0.5f);
            touches.Set(("TouchState_" + std::to_string(i)).c_str(), state);
            touches.Set(("FingerID_" + std::to_string(i)).c_str(), firstId + i);
        }
        return touches;
    }
};

// Two fingers turning 20 degrees do not rotate the view, 35 degrees do.
TEST_F(ZavoViewTouchTest, TwoFingersRotateOnlyPastThirtyDegrees)
{
    ZavoGlobals::MultitouchForNavigationOnly = true;
    for (const auto& [degrees, rotates] : {std::pair{20.0f, false}, std::pair{35.0f, true}}) {
        SCOPED_TRACE(degrees);
        fView->ResetView(2);
        PF_Message start = TwoFingers(0, true), turned = TwoFingers(degrees, false);
        fView->HandleMessage(&start);
        fView->HandleMessage(&turned);
        EXPECT_EQ(std::fabs(fView->Rotation()) > 0.5f, rotates) << fView->Rotation();
    }
    EXPECT_TRUE(Calls().empty());
}

// A tool that consumes touches keeps them from navigating; other device
// types change nothing at all, not even the touch state.
TEST_F(ZavoViewTouchTest, TheToolHearsTouchesFirst)
{
    Lua("consumeTouches = true");
    PF_Message start = TwoFingers(0, true), turned = TwoFingers(90, false);
    fView->HandleMessage(&start);
    fView->HandleMessage(&turned);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"touch true", "touch true"}));
    EXPECT_FLOAT_EQ(fView->Rotation(), 0.0f);
    PF_Message pen = TwoFingers(45, true);
    pen.Set("DeviceType", "Pen");
    const PF_Message* kept = fView->fTouchState.get();
    fView->HandleMessage(&pen);
    EXPECT_EQ(fView->fTouchState.get(), kept);
    EXPECT_TRUE(Calls().empty());
}

// Five fingers held for two seconds and lifted reset the view; the tool does
// not hear that frame.
TEST_F(ZavoViewTouchTest, AFiveFingerHoldResetsTheView)
{
    PF_ManualClock clock(100.0);
    PF_ClockSource* previous = PF_SetClockSource(&clock);
    fView->SetViewTransform(3.0f, PF_Vector2(1, 1), 1.0f);
    PF_Message none(PF_MessageId::kInputDeviceEvent), down = Fingers(10, 5, 1), up = Fingers(10, 5, 3);
    none.Set("DeviceType", "Wacom Multitouch");
    fView->HandleMessage(&none);  // the recogniser's clock starts here
    clock.Advance(1.0);
    fView->HandleMessage(&down);
    Calls();
    clock.Advance(2.0);
    fView->HandleMessage(&up);
    PF_SetClockSource(previous);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FLOAT_EQ(fView->Zoom(), 0.9f);
    EXPECT_FLOAT_EQ(fView->Rotation(), 0.0f);
}

// A touch held longer than a hold may last, as a slow pan is, spoils no later
// five-finger hold: each new touch comes with a new id.
TEST_F(ZavoViewTouchTest, AFiveFingerHoldResetsTheViewAfterALongTouch)
{
    PF_ManualClock clock(100.0);
    PF_ClockSource* previous = PF_SetClockSource(&clock);
    PF_Message none(PF_MessageId::kInputDeviceEvent);
    none.Set("DeviceType", "Wacom Multitouch");
    fView->HandleMessage(&none);  // the recogniser's clock starts here
    clock.Advance(1.0);
    PF_Message press = Fingers(1, 1, 1), lift = Fingers(1, 1, 3);
    fView->HandleMessage(&press);
    clock.Advance(6.0);
    fView->HandleMessage(&lift);
    fView->SetViewTransform(3.0f, PF_Vector2(1, 1), 1.0f);
    PF_Message down = Fingers(10, 5, 1), up = Fingers(10, 5, 3);
    fView->HandleMessage(&down);
    clock.Advance(2.0);
    fView->HandleMessage(&up);
    PF_SetClockSource(previous);
    Calls();
    EXPECT_FLOAT_EQ(fView->Zoom(), 0.9f);
}

// Touches the system cancels never lift: a finger held when the sequence was
// cancelled, then a long touch, spoil no later five-finger hold.
TEST_F(ZavoViewTouchTest, AFiveFingerHoldResetsTheViewAfterACancelledTouch)
{
    PF_ManualClock clock(100.0);
    PF_ClockSource* previous = PF_SetClockSource(&clock);
    PF_Message none(PF_MessageId::kInputDeviceEvent);
    none.Set("DeviceType", "Wacom Multitouch");
    fView->HandleMessage(&none);  // the recogniser's clock starts here
    clock.Advance(1.0);
    PF_Message held = Fingers(1, 1, 1), cancel = Fingers(0, 0, 3);
    cancel.Set("FingerChange", true);
    cancel.Set("TouchCancelled", true);
    fView->HandleMessage(&held);
    fView->HandleMessage(&cancel);
    PF_Message press = Fingers(2, 1, 1), lift = Fingers(2, 1, 3);
    fView->HandleMessage(&press);
    clock.Advance(6.0);
    fView->HandleMessage(&lift);
    fView->SetViewTransform(3.0f, PF_Vector2(1, 1), 1.0f);
    PF_Message down = Fingers(10, 5, 1), up = Fingers(10, 5, 3);
    fView->HandleMessage(&down);
    clock.Advance(2.0);
    fView->HandleMessage(&up);
    PF_SetClockSource(previous);
    Calls();
    EXPECT_FLOAT_EQ(fView->Zoom(), 0.9f);
}

// --- What tools do with their view ---

// Tools drive the same drags through their view: a zoom drag of 100 pixels
// in an 800-pixel view from zoom 1 gives 1.375 or 0.8125, an unmoved zoom
// box 10000, each shown on the canvas; Shift at the press snaps a turn of 50 degrees to 45 even when
// released during the drag; an orbit upwards by the whole height stops short
// of a right angle.
TEST_F(ZavoViewInputTest, ToolsNavigateThroughTheirView)
{
    Give("view", fView, "ZavoView");
    const auto run = [&](const std::string& body) {
        Lua(("local function P(x, y) local p = PF.Point:new_local() tolua.takeownership(p) p:Set(x, y) return p end\n" +
             body)
                .c_str());
    };
    const struct {
        const char* drag;
        bool box;
        float zoom;
    } zooms[] = {
        {"view:ZoomDown(P(400, 300)) view:ZoomMoved(P(500, 300)) view:ZoomUp(P(500, 300))", false, 1.375f},
        {"view:ZoomDown(P(400, 300)) view:ZoomMoved(P(300, 300)) view:ZoomUp(P(300, 300))", false, 0.8125f},
        {"view:ZoomDown(P(100, 100)) view:ZoomUp(P(100, 100))", true, 10000.0f},
    };
    for (const auto& c : zooms) {
        SCOPED_TRACE(c.drag);
        fView->SetViewTransform(1.0f, PF_Vector2(0, 0), 0.0f);
        ZavoGlobals::ZoomBox = c.box;
        const int passes = fView->PassesDrawn();
        run(c.drag);
        EXPECT_NEAR(fView->Zoom(), c.zoom, c.zoom * 1e-5f);
        EXPECT_GT(fView->PassesDrawn(), passes) << "the canvas shows the new zoom";
    }
    ZavoGlobals::ZoomBox = false;

    fView->ResetView(2);
    fView->OnMouseDown(PF_Point(600, 300), 1, 1, nullptr);  // Shift held at the press
    fView->OnMouseMove(PF_Point(600, 300), 0, nullptr);     // and let go
    const float a = 50.0f * 3.14159265f / 180.0f;
    run("view:RotateDown(P(600, 300)) view:RotateMoved(P(" + std::to_string(400 + std::lround(200 * std::cos(a))) +
        ", " + std::to_string(300 - std::lround(200 * std::sin(a))) + ")) view:RotateUp(P(0, 0))");
    EXPECT_NEAR(fView->Rotation(), 3.14159265f / 4, 1e-5f);
    fView->OnMouseUp(PF_Point(600, 300), 1, 0, nullptr);

    run("view:OrbitDown(P(400, 600)) view:OrbitMoved(P(400, 0)) view:OrbitUp(P(400, 0))");
    const auto slot = static_cast<size_t>(fDoc.fCurViewport);
    EXPECT_TRUE(fDoc.fOutsideViewEnabled[slot]);
    EXPECT_FLOAT_EQ(fDoc.fOutsideViewPitch[slot], 1.5607964f);
    EXPECT_FLOAT_EQ(fView->Zoom(), 1.0f);
}

// An Option-click selects the layer drawn under the pointer, Shift-Option
// its group; on the current layer's own pixels nothing changes. A
// Command-Option click offers the enclosing switch layer's children, and a
// choice keys the switch.
TEST_F(ZavoViewInputTest, OptionClicksPickLayers)
{
    auto* group = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    fDoc.AddLayer(group);
    auto* inner = new MeshLayer;
    inner->SetName("inner");
    auto* other = new MeshLayer;
    other->SetName("other");
    group->AddLayer(other);
    group->AddLayer(inner);
    AddCurve(*inner->Mesh(), {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}, true, {});
    auto* shape = new M_Shape(0);
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(0, s);
    inner->Mesh()->AddShape(shape);
    fView->ResetView(2);
    fView->OnMouseDown(PF_Point(400, 300), 2, 4, nullptr);
    EXPECT_EQ(fDoc.SelLayer(), inner);
    const std::vector<int> told = fWindow.Whats();
    EXPECT_EQ(told.back(), AppMessage::kRefreshPanels);  // the panels refresh
    fView->OnMouseDown(PF_Point(400, 300), 2, 4, nullptr);
    EXPECT_EQ(fWindow.Whats(), told);  // the current layer already
    fView->OnMouseDown(PF_Point(400, 300), 2, 5, nullptr);
    EXPECT_EQ(fDoc.SelLayer(), group);
    fView->OnMouseDown(PF_Point(750, 550), 2, 4, nullptr);  // nothing drawn there
    EXPECT_EQ(fDoc.SelLayer(), group);

    fView->OnMouseDown(PF_Point(400, 300), 2, 6, nullptr);
    EXPECT_EQ(fView->fSwitchMenuLayer, group);
    ASSERT_TRUE(fView->fSwitchMenu);
    ASSERT_EQ(fView->fSwitchMenu->CountItems(), 2);
    EXPECT_STREQ(fView->fSwitchMenu->ItemAt(0)->fText.Buffer(), "inner");  // last child first
    PF_Message choice(ZavoView::kFirstSwitchChoice + 0);
    fView->HandleMessage(&choice);
    EXPECT_STREQ(group->ActiveChild(fDoc.CurrentFrame())->Name(), "other");
    EXPECT_EQ(fWindowLayer.fWhats, (std::vector<int>{AppMessage::kRedrawViews, AppMessage::kRefreshPanels}));
    fConsoleExpected = true;
    PF_Message beyond(ZavoView::kFirstSwitchChoice + 5);
    fView->HandleMessage(&beyond);  // reported, nothing keyed
}

// The redraw after an Option-click runs the tool's overlay, which may delete
// the layer just picked: the click then ends with the panels told, and the
// freed layer is not read.
TEST_F(ZavoViewInputTest, AnOptionClickWhoseRedrawDeletesThePickedLayerGoesOn)
{
    auto* picked = new MeshLayer;
    fDoc.AddLayer(picked);
    AddCurve(*picked->Mesh(), {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}, true, {});
    auto* shape = new M_Shape(0);
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(0, s);
    picked->Mesh()->AddShape(shape);
    Lua("function RecordingTool:DrawMe(si) if doomed then local l = doomed doomed = nil si:DeleteLayer(l) end end");
    fView->ResetView(2);
    Give("doomed", picked, "ZavoLayer");
    const ScribbledFreedMemory scribbled;
    fView->OnMouseDown(PF_Point(400, 300), 2, 4, nullptr);
    EXPECT_FALSE(fDoc.IsLayerValid(picked));
    EXPECT_EQ(fDoc.SelLayer(), fLayer);
    const std::vector<int> told = fWindow.Whats();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), AppMessage::kRefreshPanels);
}

// A switch of more children than the menu has commands offers the first
// thousand, each of which keys the switch when chosen, the topmost as well.
TEST_F(ZavoViewInputTest, EveryChildTheSwitchMenuOffersKeysTheSwitch)
{
    auto* group = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    fDoc.AddLayer(group);
    for (int i = 0; i < 1000; ++i) {
        auto* child = new MeshLayer;
        child->SetName(("c" + std::to_string(i)).c_str());
        group->AddLayer(child);
    }
    auto* top = new MeshLayer;
    top->SetName("top");
    group->AddLayer(top);
    AddCurve(*top->Mesh(), {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}, true, {});
    auto* shape = new M_Shape(0);
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(0, s);
    top->Mesh()->AddShape(shape);
    group->SetValue(fDoc.CurrentFrame(), "top");
    fView->ResetView(2);
    fView->OnMouseDown(PF_Point(400, 300), 2, 6, nullptr);
    ASSERT_TRUE(fView->fSwitchMenu);
    ASSERT_GT(fView->fSwitchMenu->CountItems(), 1);
    for (int i : {1, 0}) {
        const PF_MenuItem* item = fView->fSwitchMenu->ItemAt(i);
        const std::string name = item->fText.Buffer();
        PF_Message choice(item->fCommand);
        fView->HandleMessage(&choice);
        EXPECT_EQ(group->ActiveChild(fDoc.CurrentFrame())->Name(), name);
    }
}

// Children a file or a script named oddly are offered under their own names,
// an unnamed one as "(Untitled)", and each can be chosen.
TEST_F(ZavoViewInputTest, TheSwitchMenuOffersChildrenOfAnyName)
{
    auto* group = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    fDoc.AddLayer(group);
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"", "(Untitled)"}, {"-", "-"}, {"---", "---"}, {"&x", "&x"}, {" -", " -"}, {"top", "top"}};
    std::vector<ZavoLayer*> children;
    for (const auto& c : cases) {
        auto* child = new MeshLayer;
        child->SetName(c.name);
        group->AddLayer(child);
        children.push_back(child);
    }
    auto* top = static_cast<MeshLayer*>(children.back());
    AddCurve(*top->Mesh(), {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}, true, {});
    auto* shape = new M_Shape(0);
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(0, s);
    top->Mesh()->AddShape(shape);
    group->SetValue(fDoc.CurrentFrame(), "top");
    fView->ResetView(2);
    fView->OnMouseDown(PF_Point(400, 300), 2, 6, nullptr);
    ASSERT_TRUE(fView->fSwitchMenu);
    const int count = static_cast<int>(std::size(cases));
    ASSERT_EQ(fView->fSwitchMenu->CountItems(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].shown);
        const PF_MenuItem* item = fView->fSwitchMenu->ItemAt(count - 1 - i);  // last child first
        EXPECT_STREQ(item->fText.Buffer(), cases[i].shown);
        EXPECT_TRUE(item->fEnabled);
        EXPECT_EQ(item->fCommand, ZavoView::kFirstSwitchChoice + i);
    }
}

// A choice made once the switch layer has left the document (the menu
// stays open while other windows change the document) keys nothing.
TEST_F(ZavoViewInputTest, TheSwitchMenuKeysNothingOnceItsLayerIsGone)
{
    auto* group = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    fDoc.AddLayer(group);
    for (const char* name : {"a", "b"}) {
        auto* child = new MeshLayer;
        child->SetName(name);
        AddCurve(*child->Mesh(), {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}, true, {});
        auto* shape = new M_Shape(0);
        for (int s = 0; s < 4; ++s)
            shape->AddEdge(0, s);
        child->Mesh()->AddShape(shape);
        group->AddLayer(child);
    }
    group->SetValue(fDoc.CurrentFrame(), "b");
    fView->ResetView(2);
    fView->OnMouseDown(PF_Point(400, 300), 2, 6, nullptr);
    ASSERT_TRUE(fView->fSwitchMenu);
    ASSERT_EQ(fView->fSwitchMenu->CountItems(), 2);
    ASSERT_TRUE(fDoc.Root()->RemoveLayer(group, true));
    const std::unique_ptr<ZavoLayer> removed(group);
    fDoc.fDirty = false;
    PF_Message choice(fView->fSwitchMenu->ItemAt(1)->fCommand);  // "a"
    fView->HandleMessage(&choice);
    EXPECT_STREQ(group->ActiveChild(fDoc.CurrentFrame())->Name(), "b");
    EXPECT_FALSE(fDoc.fDirty);
}

// A choice made once the switch's children changed under the open menu (a
// script or an undo deleted or moved the chosen one) keys nothing rather than
// the child that now stands at the chosen place.
TEST_F(ZavoViewInputTest, TheSwitchMenuKeysNothingOnceItsChildrenMoved)
{
    std::vector<std::unique_ptr<ZavoLayer>> removed;
    const struct {
        const char* what;
        std::function<void(SwitchLayer*)> meanwhile;
    } cases[] = {
        {"the chosen child deleted",
         [&removed](SwitchLayer* group) {
             ZavoLayer* first = group->Layer(0);
             ASSERT_TRUE(group->RemoveLayer(first, true));
             removed.emplace_back(first);
         }},
        {"the chosen child moved to the end",
         [](SwitchLayer* group) {
             ZavoLayer* first = group->Layer(0);
             ASSERT_TRUE(group->RemoveLayer(first, true));
             group->AddLayer(first);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* group = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        fDoc.AddLayer(group);
        for (const char* name : {"a", "b", "c"}) {
            auto* child = new MeshLayer;
            child->SetName(name);
            AddCurve(*child->Mesh(), {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}, true, {});
            auto* shape = new M_Shape(0);
            for (int s = 0; s < 4; ++s)
                shape->AddEdge(0, s);
            child->Mesh()->AddShape(shape);
            group->AddLayer(child);
        }
        group->SetValue(fDoc.CurrentFrame(), "c");
        fView->ResetView(2);
        fView->OnMouseDown(PF_Point(400, 300), 2, 6, nullptr);
        ASSERT_TRUE(fView->fSwitchMenu);
        ASSERT_EQ(fView->fSwitchMenu->CountItems(), 3);
        const PF_MenuItem* a = fView->fSwitchMenu->ItemAt(2);
        ASSERT_STREQ(a->fText.Buffer(), "a");
        const int command = a->fCommand;
        c.meanwhile(group);
        fDoc.fDirty = false;
        PF_Message choice(command);
        fView->HandleMessage(&choice);
        EXPECT_STREQ(group->ActiveChild(fDoc.CurrentFrame())->Name(), "c");
        EXPECT_FALSE(fDoc.fDirty);
    }
}

// Wheel steps, pinches and turns of any size, or not numbers at all, leave
// the view a transform it can draw: a zoom within 0.01 to 10000 times and a
// finite pan and turn.
TEST_F(ZavoViewInputTest, HostileNavigationKeepsTheViewDrawable)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const struct {
        float amount;
        float wheelZoom;  // the zoom after one wheel step of that distance
    } cases[] = {{1e6f, 0.01f}, {-1e6f, 10000.0f}, {-3e38f, 10000.0f}, {inf, 0.01f}, {-inf, 10000.0f}, {nan, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        fView->ResetView(2);
        const float start = fView->Zoom();
        fView->OnMouseWheel(c.amount, PF_Point(613, 117), 0, nullptr);
        EXPECT_FLOAT_EQ(fView->Zoom(), c.wheelZoom < 0.0f ? start : c.wheelZoom);
        PF_Message trackpad;
        trackpad.Set("trackpadEvent", true);
        trackpad.Set("wheelHorizontalDistance", c.amount);
        fView->OnMouseWheel(c.amount, PF_Point(613, 117), 0, &trackpad);
        fView->OnGestureMagnification(c.amount, PF_Point(1, 1), 0, nullptr);
        fView->OnGestureRotation(c.amount, PF_Point(1, 1), 0, nullptr);
        EXPECT_GE(fView->Zoom(), 0.01f);
        EXPECT_LE(fView->Zoom(), 10000.0f);
        EXPECT_TRUE(std::isfinite(fView->Pan().x) && std::isfinite(fView->Pan().y));
        EXPECT_TRUE(std::isfinite(fView->Rotation()));
    }
    // Zooming in step by step stops at the same bound.
    fView->ResetView(2);
    for (int i = 0; i < 500; ++i)
        fView->OnMouseWheel(-1.0f, PF_Point(400, 300), 0, nullptr);
    EXPECT_FLOAT_EQ(fView->Zoom(), 10000.0f);
    EXPECT_TRUE(std::isfinite(fView->Pan().x) && std::isfinite(fView->Pan().y));
}

// A frame of no size or of a negative one (a damaged document, a script's
// SetShape) is fitted as a square frame: the view keeps a pan and a zoom it
// can draw with.
TEST_F(ZavoViewInputTest, AFrameWithoutAUsableSizeIsFittedAsASquare)
{
    const int width = fDoc.Width(), height = fDoc.Height();
    const struct {
        int width, height;
    } cases[] = {{1920, 0}, {0, 0}, {-640, 480}, {640, -480}, {std::numeric_limits<int>::min(), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        fDoc.SetShape(c.width, c.height);
        fView->ResetView(2);
        EXPECT_FLOAT_EQ(fView->Zoom(), 0.9f);  // the 800 by 600 view fits a square's height
        EXPECT_EQ(fView->Pan().x, 0.0f);
        EXPECT_EQ(fView->Pan().y, 0.0f);
    }
    fDoc.SetShape(width, height);
}

// A tool may drag between the ends of the int range: the drag goes its whole
// way instead of wrapping round to a step of one pixel.
TEST_F(ZavoViewInputTest, DragsFromEndToEndOfTheIntRangeGoAllTheWay)
{
    const bool zoomBox = ZavoGlobals::ZoomBox;
    ZavoGlobals::ZoomBox = false;
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    fView->ResetView(2);
    fView->ZoomDown(PF_Point(lo, 300));
    fView->ZoomMoved(PF_Point(hi, 300));
    EXPECT_FLOAT_EQ(fView->Zoom(), 10000.0f);
    EXPECT_TRUE(std::isfinite(fView->Pan().x) && std::isfinite(fView->Pan().y));
    fView->OrbitDown(PF_Point(400, lo), true);
    const float radius = fDoc.fOutsideViewRadius[static_cast<size_t>(fDoc.fCurViewport)];
    ASSERT_GT(radius, 0.01f);
    fView->OrbitMoved(PF_Point(400, hi));
    EXPECT_FLOAT_EQ(fDoc.fOutsideViewRadius[static_cast<size_t>(fDoc.fCurViewport)], 0.01f);
    ZavoGlobals::ZoomBox = zoomBox;
}

// A pressure that is not a number reaches the tool as none, and the next
// moves rise from there by the usual steps.
TEST_F(ZavoViewInputTest, APressureThatIsNotANumberReadsAsNone)
{
    PF_Message nan = Pressure(std::nanf(""));
    PF_Message half = Pressure(0.5f);
    fView->OnMouseDown(PF_Point(400, 300), 1, 0, &nan);
    fView->OnMouseMove(PF_Point(401, 300), 0, &nan);
    fView->OnMouseMove(PF_Point(402, 300), 0, &half);
    fView->OnMouseUp(PF_Point(402, 300), 1, 0, &nan);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"down 400 300 0 0 400 300 0 false false false",
                                                 "move 401 300 4 0 400 300 0 false false false",
                                                 "move 402 300 7 0 400 300 5 false false false",
                                                 "up 402 300 7 0 400 300 0 false false false"}));
}

// A touch notice that arrives while the tool waits on a question replaces the
// view's touch state; the message the tool was handed still reads as delivered.
TEST_F(ZavoViewTouchTest, ATouchArrivingDuringAToolCallLeavesItsMessageWhole)
{
    static ZavoView* view = nullptr;
    static PF_Message* later = nullptr;
    PF_Message second = TwoFingers(0, false, 3);
    second.Set("Marker", 9);
    view = fView;
    later = &second;
    const lua_CFunction touchAgain = [](lua_State*) { return view->HandleMessage(later), 0; };
    lua_register(fHost->State(), "touchAgain", touchAgain);
    Lua(R"(function RecordingTool:OnInputDeviceEvent(si, ev)
  if inside then return false end
  inside = true
  kept = ev.inputData
  local before = ev.inputData:GetInt("Marker")
  touchAgain()
  calls[#calls + 1] = before .. " " .. ev.inputData:GetInt("Marker") .. " " .. tostring(ev.inputData:HasKey("DeviceType"))
  return true
end)");
    PF_Message first = TwoFingers(0, true);
    first.Set("Marker", 7);
    fView->HandleMessage(&first);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"7 7 true"}));
    Lua("keptReads = pcall(function() return kept:GetInt('Marker') end)");  // the message ended with the call
    lua_getglobal(fHost->State(), "keptReads");
    EXPECT_FALSE(lua_toboolean(fHost->State(), -1));
    lua_pop(fHost->State(), 1);
}

// A tool script, or the user answering the locked-layer alert, may close the
// document window and the view with it: the view then sends and draws no more.
TEST_F(ZavoViewTouchTest, AViewClosedDuringAToolCallHearsNoMore)
{
    static ZavoViewTouchTest* closing = nullptr;
    closing = this;
    const lua_CFunction closeView = [](lua_State*) { return closing->CloseView(), 0; };
    lua_register(fHost->State(), "closeView", closeView);
    const char* const cases[] = {"move", "up", "alert", "touch"};
    for (const std::string when : cases) {
        SCOPED_TRACE(when);
        fView = new ZavoView(PF_Rect(0, 0, 799, 599), &fDoc, 0, false);
        fWindowLayer.AddChild(fView);
        fView->ResetView(2);
        fView->fTool = fTool.get();
        fWindowLayer.fWhats.clear();
        fLayer->SetLocked(when == "alert");
        ScriptInterface::CheckIfLocked(nullptr, false);  // forgets the last alert
        const PF_AlertHook hook =
            PF_SetAlertHook([](PF_AlertInfo&) { return closing->CloseView(), 0; });
        Lua(("closeOn = '" + when + "'").c_str());
        Lua(R"(function RecordingTool:OnMouseMoved(si, ev) if closeOn == "move" then closeView() end end
function RecordingTool:OnMouseUp(si, ev) if closeOn == "up" then closeView() end end
function RecordingTool:OnInputDeviceEvent(si, ev)
  if closeOn == "touch" then closeView() touchView = tostring(ev.view) end
  return false
end)");
        if (when == "touch") {
            PF_Message touches = TwoFingers(0, true);
            fView->HandleMessage(&touches);
        } else {
            fView->OnMouseDown(PF_Point(10, 10), 1, 0, nullptr);
            fView->OnMouseMove(PF_Point(20, 10), 0, nullptr);
            if (fView)
                fView->OnMouseUp(PF_Point(20, 10), 1, 0, nullptr);
        }
        PF_SetAlertHook(hook);
        EXPECT_EQ(fView, nullptr);
        EXPECT_TRUE(fWindowLayer.fWhats.empty());
    }
    EXPECT_EQ(Text("touchView"), "nil");  // the device event names no freed view
    fLayer->SetLocked(false);
}

// A view without a window draws as it is asked to: a tool whose overlay
// closes the view as the release, a pick of a frame-by-frame switch layer or
// a double touch redraws it ends the event there, the picked layer current.
TEST_F(ZavoViewTouchTest, ARedrawThatClosesTheViewEndsTheEvent)
{
    const ScribbledFreedMemory scribbled;
    static ZavoViewTouchTest* closing = nullptr;
    closing = this;
    const lua_CFunction closeView = [](lua_State*) { return closing->CloseView(), 0; };
    lua_register(fHost->State(), "closeView", closeView);
    Lua("function RecordingTool:DrawMe(si) if closeOnDraw then closeView() end end");
    auto* picked = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    picked->SetFBFLayer(true);
    fDoc.AddLayer(picked);
    auto* drawing = new MeshLayer;
    picked->AddLayer(drawing);
    AddCurve(*drawing->Mesh(), {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}, true, {});
    auto* shape = new M_Shape(0);
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(0, s);
    drawing->Mesh()->AddShape(shape);
    ZavoGlobals::MultitouchForNavigationOnly = true;
    const char* const cases[] = {"tool release", "pan release", "layer pick", "double touch"};
    for (const std::string when : cases) {
        SCOPED_TRACE(when);
        CloseView();
        fDoc.SetSelLayer(fLayer, false, false);
        fView = new ZavoView(PF_Rect(0, 0, 799, 599), &fDoc, 0, false);
        fWindowLayer.AddChild(fView);
        fView->ResetView(2);
        fView->fTool = fTool.get();
        Lua("closeOnDraw = true");
        if (when == "double touch") {
            PF_Message touches = TwoFingers(0, false);
            touches.Set("DoubleTouch", true);
            fView->HandleMessage(&touches);
        } else if (when == "layer pick") {
            fView->OnMouseDown(PF_Point(400, 300), 2, 5, nullptr);  // the drawing's parent group
        } else {
            fView->OnMouseDown(PF_Point(400, 300), when == "pan release" ? 2 : 1, 0, nullptr);
            fView->OnMouseUp(PF_Point(410, 300), 1, 0, nullptr);
        }
        Lua("closeOnDraw = false");
        EXPECT_EQ(fView, nullptr);
        if (when == "layer pick") {
            EXPECT_EQ(fDoc.SelLayer(), picked);
        }
    }
}

// The first orbit press shows the outside view at once, and a tool that
// closes the view as it draws there ends the press: nothing more is kept.
TEST_F(ZavoViewInputTest, AnOrbitPressWhoseDrawingClosesTheViewKeepsNothing)
{
    static ZavoViewInputTest* closing = nullptr;
    closing = this;
    const lua_CFunction closeView = [](lua_State*) { return closing->CloseView(), 0; };
    lua_register(fHost->State(), "closeView", closeView);
    Give("view", fView, "ZavoView");
    Lua("function RecordingTool:DrawMe(si) closeView() end\n"
        "local p = PF.Point:new_local() tolua.takeownership(p) p:Set(10, 10) view:OrbitDown(p)");
    EXPECT_EQ(fView, nullptr);
    EXPECT_TRUE(fDoc.fOutsideViewEnabled[static_cast<size_t>(fDoc.fCurViewport)]);
}

// Touch notices with counts and coordinates no device sends still give a
// centre, angle and spread in range, and read only the fingers they carry.
TEST_F(ZavoViewTouchTest, HostileTouchNoticesStayInRange)
{
    ZavoGlobals::MultitouchForNavigationOnly = true;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int count, touching;
        float x0, x1;
    } cases[] = {
        {std::numeric_limits<int>::max(), 2, 0.5f, 0.6f},
        {2, 2, -1e30f, 1e30f},
        {2, 1, 1e30f, 1e30f},
        {2, 2, kNaN, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        PF_Message touches = TwoFingers(0, true);
        touches.Set("FingerCount", c.count);
        touches.Set("FingersTouching", c.touching);
        touches.Set("X_0", c.x0);
        touches.Set("X_1", c.x1);
        fView->HandleMessage(&touches);
        PF_Point centre;
        float scale = -1.0f, angle = kNaN;
        ASSERT_TRUE(fView->fTouchState->Get("MultitouchCenterPoint", &centre));
        fView->fTouchState->Get("MultitouchScale", &scale);
        fView->fTouchState->Get("MultitouchAngle", &angle);
        EXPECT_GE(scale, 0.0f);
        EXPECT_TRUE(std::isfinite(angle));
        EXPECT_FALSE(fView->fTouchState->HasKey("Mouse_40"));
        EXPECT_TRUE(std::isfinite(fView->Zoom()));
    }
    // A touch screen's points pass through the window and the view, which
    // lie away from the screen's and the window's corners.
    fWindowLayer.SetLocation(300, 400);
    for (const float far : {-1e30f, 1e30f}) {
        SCOPED_TRACE(far);
        PF_Message touches = TwoFingers(0, true);
        touches.Set("IntegratedDisplay", true);
        touches.Set("DeviceHeight", 600.0f);
        touches.Set("X_0", far);
        touches.Set("Y_0", -far);
        fView->HandleMessage(&touches);
        PF_Point finger;
        ASSERT_TRUE(fView->fTouchState->Get("Mouse_0", &finger));
        EXPECT_EQ(finger.x > 0, far > 0) << finger.x;
        EXPECT_EQ(finger.y > 0, far > 0) << finger.y;
    }
}

// A view made narrower (the window or the layout resized it) fits the frame
// to its new size, before any pass has drawn it at that size.
TEST_F(ZavoViewInputTest, AResetFitsTheFrameToTheViewsSizeNow)
{
    fWindowLayer.SetShape(400, 600);
    fView->SetShape(400, 600);
    fView->ResetView(2);
    EXPECT_NEAR(fView->Zoom(), 0.9f * (400.0f / 600.0f) / (800.0f / 600.0f), 1e-5f);
}
