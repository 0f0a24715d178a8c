// The workspace tools on a canvas view drawing in software: the view moves
// and zooms as the pointer asks, the document stays as it was and no undo
// step is made.
#include "factorytoolsfixture.h"

#include "zavoglobals.h"
#include "zavoview.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kViewWidth = 320, kViewHeight = 180;

class FactoryWorkspaceTest : public FactoryToolsTest {
protected:
    void SetUp() override
    {
        FactoryToolsTest::SetUp();
        ZavoGlobals::DisableAllOpenGL = true;
        fView = std::make_unique<ZavoView>(PF_Rect(0, 0, kViewWidth - 1, kViewHeight - 1), &fDoc, 0, false);
        fView->ResetView(2);
        fBefore = State();
    }
    void TearDown() override
    {
        // Nothing the view shows is the document's: no change, no undo step.
        ExpectState(fBefore, "document");
        EXPECT_FALSE(fDoc.IsUndoable());
        fView.reset();
        ZavoView::sSingleViewport = nullptr;
        ZavoGlobals::AssignFreshValues();
        FactoryToolsTest::TearDown();
    }
    // A press at `from`, a move halfway, a release at `to`, in view pixels.
    void Gesture(const char* tool, PF_Point from, PF_Point to, bool alt = false, bool shift = false)
    {
        MouseEvent event;
        event.view = fView.get();
        event.altKey = alt;
        event.shiftKey = shift;
        event.startPt = from;
        event.startVec = event.drawingStartVec = At(from);
        const PF_Point halfway((from.x + to.x) / 2, (from.y + to.y) / 2);
        const struct {
            const char* method;
            PF_Point pt;
        } steps[] = {{"OnMouseDown", from}, {"OnMouseMoved", halfway}, {"OnMouseMoved", to}, {"OnMouseUp", to}};
        for (const auto& step : steps) {
            ScriptInterface context(&fDoc, fView.get());
            event.pt = step.pt;
            event.vec = event.drawingVec = At(step.pt);
            EXPECT_TRUE(fHost.CallMethod(tool, step.method, context, event, "MouseEvent")) << step.method;
        }
        ASSERT_TRUE(Console().empty()) << Console().front();
    }
    // The document point under a view pixel.
    PF_Vector2 At(PF_Point pt) { return fView->Point2Vec(pt, nullptr); }
    // How far apart the document points under two pixels 100 apart lie.
    float Span() { return (At(PF_Point(200, 90)) - At(PF_Point(100, 90))).Mag(); }
    // The bar's Reset pressed.
    void PressReset(const char* tool)
    {
        ScriptLock lock;
        const std::string find = std::string("for _, o in ipairs(") + tool +
                                 ".optionList) do if o.key == 'reset' then return o.message end end";
        ASSERT_EQ(luaL_dostring(fHost.State(), find.c_str()), 0);
        const int message = static_cast<int>(lua_tointeger(fHost.State(), -1));
        lua_pop(fHost.State(), 1);
        ScriptInterface context(&fDoc, fView.get());
        EXPECT_TRUE(fHost.CallMethod(tool, "HandleMessage", context, fView.get(), message));
    }

    std::unique_ptr<ZavoView> fView;
    std::string fBefore;
};

// The point under the press stays under the pointer; Reset brings back the
// view as it was fitted.
TEST_F(FactoryWorkspaceTest, PanDragsTheViewAndResetFitsItAgain)
{
    const PF_Vector2 fitted = At(PF_Point(0, 0)), fittedSpan(Span(), 0);
    const PF_Point from(100, 60), to(160, 100);
    const PF_Vector2 grabbed = At(from);
    Gesture("PF_Pan", from, to);
    ExpectNear(At(to), grabbed, "under the pointer", 2 * Span() / 100);
    EXPECT_GT((At(from) - grabbed).Mag(), 0.1f);
    PressReset("PF_Pan");
    ExpectNear(At(PF_Point(0, 0)), fitted, "reset");
    EXPECT_NEAR(Span(), fittedSpan.x, 1e-5);
}

// A click zooms in about the pointer, Alt or the option out, both together
// in; the clicked point keeps its pixel.
TEST_F(FactoryWorkspaceTest, ZoomClicksZoomInOrOutAboutThePointer)
{
    const struct {
        bool out, alt;
        float factor;
    } cases[] = {{false, false, 2.0f}, {false, true, 0.5f}, {true, false, 0.5f}, {true, true, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.out) + " " + std::to_string(c.alt));
        SetOption("PF_Zoom", "out", c.out);
        const PF_Point at(220, 50);
        const PF_Vector2 clicked = At(at);
        const float span = Span();
        Gesture("PF_Zoom", at, at, c.alt);
        EXPECT_NEAR(Span(), span / c.factor, span * 1e-3);
        ExpectNear(At(at), clicked, "clicked point", 2 * Span() / 100);
    }
}

// A dragged box comes to the middle of the view, its diagonal filling the
// view's height.
TEST_F(FactoryWorkspaceTest, ZoomDragsABoxToFillTheView)
{
    const PF_Point from(40, 30), to(120, 90);
    const PF_Vector2 a = At(from), b = At(to);
    Gesture("PF_Zoom", from, to);
    const PF_Vector2 middle((a.x + b.x) / 2, (a.y + b.y) / 2);
    const float pixel = Span() / 100;
    ExpectNear(At(PF_Point(kViewWidth / 2, kViewHeight / 2)), middle, "middle", 2 * pixel);
    const float height = (At(PF_Point(kViewWidth / 2, kViewHeight)) - At(PF_Point(kViewWidth / 2, 0))).Mag();
    EXPECT_NEAR(height, (b - a).Mag(), 2 * pixel);
}

// The direction from the middle of the view to a view pixel, in the document.
float Bearing(PF_Vector2 middle, PF_Vector2 at)
{
    return std::atan2(at.y - middle.y, at.x - middle.x);
}

// A drag round the middle turns the view so that the point under the press
// lies in the pointer's direction at the release; Reset sets it upright.
TEST_F(FactoryWorkspaceTest, RotateWorkspaceTurnsTheViewAboutItsMiddle)
{
    const PF_Point middle(kViewWidth / 2, kViewHeight / 2), from(260, 90), to(180, 30);
    const PF_Vector2 centre = At(middle), grabbed = At(from);
    const float span = Span();
    Gesture("PF_RotateWorkspace", from, to);
    ExpectNear(At(middle), centre, "middle", span / 100);
    EXPECT_NEAR(std::remainder(Bearing(centre, At(to)) - Bearing(centre, grabbed), 2 * M_PI), 0.0, 0.02);
    EXPECT_GT(std::fabs(fView->Rotation()), 0.5f);
    EXPECT_NEAR(Span(), span, span * 1e-4);
    PressReset("PF_RotateWorkspace");
    EXPECT_EQ(fView->Rotation(), 0.0f);
    EXPECT_NEAR(At(PF_Point(kViewWidth, middle.y)).y, centre.y, span / 100);  // upright
}

// A drag up the whole view tilts the outside view to look from above, short
// of a right angle; with Alt or the option it moves twice as far away
// instead. Reset looks through the camera again.
TEST_F(FactoryWorkspaceTest, OrbitWorkspaceCirclesTheSceneFromOutside)
{
    const auto slot = static_cast<size_t>(fDoc.fCurViewport);
    Gesture("PF_OrbitWorkspace", PF_Point(100, kViewHeight), PF_Point(100, 0));
    EXPECT_TRUE(fDoc.fOutsideViewEnabled[slot]);
    EXPECT_FLOAT_EQ(fDoc.fOutsideViewPitch[slot], 1.5607964f);
    const float yaw = fDoc.fOutsideViewYaw[slot];
    const struct {
        bool option, alt;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.alt));
        SetOption("PF_OrbitWorkspace", "distance", c.option);
        const float radius = fDoc.fOutsideViewRadius[slot];
        Gesture("PF_OrbitWorkspace", PF_Point(100, kViewHeight), PF_Point(200, 0), c.alt);
        EXPECT_FLOAT_EQ(fDoc.fOutsideViewRadius[slot], 2 * radius);
        EXPECT_FLOAT_EQ(fDoc.fOutsideViewPitch[slot], 1.5607964f);
        EXPECT_EQ(fDoc.fOutsideViewYaw[slot], yaw);
    }
    SetOption("PF_OrbitWorkspace", "distance", false);
    Gesture("PF_OrbitWorkspace", PF_Point(0, 0), PF_Point(kViewWidth / 2, 0));
    EXPECT_NEAR(fDoc.fOutsideViewYaw[slot], yaw - M_PI, 1e-5);
    PressReset("PF_OrbitWorkspace");
    EXPECT_FALSE(fDoc.fOutsideViewEnabled[slot]);
}

}  // namespace
