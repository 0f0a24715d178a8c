// The factory tools that edit points: Transform Points' moves, scales, turns,
// nudges and welds, each keyed at the current frame and one undo step.
#include "factorytoolsfixture.h"

#include "pf_graphics.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class FactoryPointsTest : public FactoryToolsTest {
protected:
    // A selected square from (-0.2, -0.2) to (0.2, 0.2), corners counter-clockwise
    // from the bottom left.
    void DrawSquare() { DragWith("PF_DrawShape", {{-0.2f, -0.2f}, {0.2f, 0.2f}}); }

    // An open curve through the points, none selected.
    void AddOpenCurve(const std::vector<PF_Vector2>& points)
    {
        PF_Vector2 first = points.front();
        Mesh().AddLonePoint(first, 0);
        for (size_t i = 1; i < points.size(); ++i) {
            PF_Vector2 next = points[i];
            Mesh().AppendPoint(next, 0);
        }
        Mesh().SelectNone();
    }
};

// Scale handles sit a pick reach and a half out from the corners (8 pixels
// of 480 a reach); a press a little further out turns the points.
constexpr float kHandle = 0.2f + 1.5f * 8.0f / 480.0f;

// Each drag at frame 24 keys the points there (frame 0 keeps the drawing)
// and is one undo step that restores the document byte for byte.
TEST_F(FactoryPointsTest, DragsMoveScaleAndTurnTheSelectionAtTheCurrentFrame)
{
    const float sx = 1.5f, sy = 1.25f, span = kHandle + 0.2f;
    const struct {
        const char* what;
        Drag drag;
        std::vector<PF_Vector2> expected;  // the four corners afterwards
    } cases[] = {
        {"move", {{0.0f, 0.0f}, {0.1f, 0.05f}}, {{-0.1f, -0.15f}, {0.3f, -0.15f}, {0.3f, 0.25f}, {-0.1f, 0.25f}}},
        {"scale from the top right handle", {{kHandle, kHandle}, {-0.2f + span * sx, -0.2f + span * sy}},
         {{-0.2f, -0.2f}, {0.4f, -0.2f}, {0.4f, 0.3f}, {-0.2f, 0.3f}}},
        {"a quarter turn", {{0.25f, 0.2f}, {-0.2f, 0.25f}}, {{0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}, {-0.2f, -0.2f}}},
    };
    for (const auto& c : cases) {
        Mesh().Empty();
        fDoc.SetCurFrame(0, false, kMuteHonoured);
        DrawSquare();
        const std::vector<PF_Vector2> drawn = Positions();
        fDoc.SetCurFrame(24, false, kMuteHonoured);
        const std::string before = State();
        DragWith("PF_TransformPoints", c.drag);
        for (int i = 0; i < 4; ++i) {
            M_Point* point = Mesh().Point(i);
            ExpectNear(point->fAnimPos.GetValue(24), c.expected[static_cast<size_t>(i)], c.what, 1e-4f);
            ExpectNear(point->fAnimPos.GetValue(0), drawn[static_cast<size_t>(i)], c.what);
            EXPECT_TRUE(point->fAnimPos.HasKey(24)) << c.what;
        }
        fDoc.Undo();
        ExpectState(before, c.what);
    }
}

// A Ctrl-drag (or a drag in the "Place pivot" mode) puts the pivot where it
// ends, leaving the document as it was; turns then go about it.
TEST_F(FactoryPointsTest, TurnsGoAboutThePivotPlacedByCtrlOrTheOption)
{
    for (const bool byOption : {false, true}) {
        Mesh().Empty();
        DrawSquare();
        SetOption("PF_TransformPoints", "mode", byOption ? 5.0 : 1.0);
        const std::string before = State();
        DragWith("PF_TransformPoints", {{0.0f, 0.0f}, {-0.2f, -0.2f}, false, false, !byOption});
        ExpectState(before, "placing the pivot");
        SetOption("PF_TransformPoints", "mode", 1.0);
        DragWith("PF_TransformPoints", {{0.25f, 0.2f}, {-0.6f, 0.25f}});  // a quarter turn about (-0.2, -0.2)
        ExpectNear(Mesh().Point(1)->fPos, {-0.2f, 0.2f}, byOption ? "option" : "ctrl", 1e-4f);
        ExpectNear(Mesh().Point(2)->fPos, {-0.6f, 0.2f}, byOption ? "option" : "ctrl", 1e-4f);
    }
}

// Shift, or the option, keeps proportions: the larger factor wins.
TEST_F(FactoryPointsTest, ProportionalScalingTakesTheLargerFactor)
{
    for (const bool byOption : {false, true}) {
        Mesh().Empty();
        DrawSquare();
        SetOption("PF_TransformPoints", "proportional", byOption);
        const float span = kHandle + 0.2f;
        DragWith("PF_TransformPoints", {{kHandle, kHandle}, {-0.2f + span * 2, -0.2f + span * 1.5f}, false, !byOption});
        ExpectNear(Mesh().Point(2)->fPos, {0.6f, 0.6f}, byOption ? "option" : "shift", 1e-4f);
    }
}

// The arrow keys nudge the selection a pixel (ten with Shift); other keys
// are not the tool's.
TEST_F(FactoryPointsTest, ArrowKeysNudgeTheSelection)
{
    DrawSquare();
    const float pixel = 1.0f / 480.0f;
    const struct {
        int code, modifiers;
        bool handled;
        PF_Vector2 corner;
    } cases[] = {{-12, 0, true, {-0.2f + pixel, -0.2f}},
                 {-11, 1, true, {-0.2f + pixel, -0.2f + 10 * pixel}},
                 {'x', 0, false, {-0.2f + pixel, -0.2f + 10 * pixel}}};
    for (const auto& c : cases) {
        EXPECT_EQ(Key("PF_TransformPoints", c.code, c.modifiers), c.handled) << c.code;
        ExpectNear(Mesh().Point(0)->fPos, c.corner, "first corner");
    }
    const std::string nudged = State();
    EXPECT_TRUE(Key("PF_TransformPoints", -10));  // left: one step back
    fDoc.Undo();
    ExpectState(nudged, "undoing a nudge");
}

// A dragged end point dropped on another point becomes it when auto-weld is
// on: the open curve closes and loses a point.
TEST_F(FactoryPointsTest, ADroppedEndPointWeldsWhenAutoWeldIsOn)
{
    for (const bool weld : {true, false}) {
        Mesh().Empty();
        AddOpenCurve({{-0.3f, 0.0f}, {0.0f, 0.3f}, {0.3f, 0.0f}, {0.0f, -0.3f}});
        SetOption("PF_TransformPoints", "autoWeld", weld);
        const std::string before = State();
        DragWith("PF_TransformPoints", {{0.0f, -0.3f}, {-0.3f, 0.003f}});
        EXPECT_EQ(Mesh().CountPoints(), weld ? 3 : 4);
        EXPECT_EQ(Mesh().Curve(0)->fClosed, weld);
        fDoc.Undo();
        ExpectState(before);
    }
}

// The bar's fields move the selection's middle to a position, scale it by a
// percentage and turn it by degrees.
TEST_F(FactoryPointsTest, TypedValuesTransformTheSelection)
{
    DrawSquare();
    const struct {
        const char* key;
        double value;
        PF_Vector2 corner;
    } cases[] = {{"x", 0.5, {0.3f, -0.2f}}, {"scale", 50.0, {0.4f, -0.1f}}, {"angle", 180.0, {0.6f, 0.1f}}};
    for (const auto& c : cases) {
        ScriptInterface context(&fDoc, nullptr);
        ASSERT_EQ(fHost.PrepareToCallObject("PF_TransformPoints", "ApplyOption"), 0);
        fHost.PushUserTypeArg(&context, "ScriptInterface");
        lua_pushstring(fHost.State(), c.key);
        fHost.AddArgument();
        fHost.PushNumberArg(c.value);
        fHost.CompleteCall();
        ASSERT_TRUE(Console().empty()) << Console().front();
        ExpectNear(Mesh().Point(0)->fPos, c.corner, c.key, 1e-4f);
    }
}

// The distance from `p` to the curve, the segments sampled finely.
double DistanceToCurve(const M_Curve& curve, PF_Vector2 p)
{
    double best = 1e9;
    for (int s = 0; s < curve.CountSegments(); ++s) {
        PF_Vector2 c[4];
        curve.GetControlPoints(s, c, true, true);
        for (int k = 0; k <= 400; ++k) {
            const double t = k / 400.0, u = 1 - t;
            const double x = u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x;
            const double y = u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y;
            best = std::min(best, std::hypot(x - p.x, y - p.y));
        }
    }
    return best;
}

// A stroke of `count` points along `at(t)`, t from 0 to 1.
template <typename Course>
std::vector<PF_Vector2> Stroke(int count, Course at)
{
    std::vector<PF_Vector2> points;
    for (int i = 0; i < count; ++i)
        points.push_back(at(static_cast<double>(i) / (count - 1)));
    return points;
}

PF_Vector2 Wave(double t)
{
    return {static_cast<float>(-0.5 + t), static_cast<float>(0.2 * std::sin(3 * M_PI * t))};
}

PF_Vector2 Circle(double t)
{
    return {static_cast<float>(0.3 * std::cos(2 * M_PI * t)), static_cast<float>(0.3 * std::sin(2 * M_PI * t))};
}

class FactoryFreehandTest : public FactoryPointsTest {
protected:
    void Draw(const std::vector<PF_Vector2>& stroke, float pressure = 1)
    {
        DragWith("PF_Freehand", {stroke.front(), stroke.back()}, {stroke.begin() + 1, stroke.end() - 1}, pressure);
    }
};

// Whatever the tolerance, every point of the stroke lies within it of the
// curve, and the curve has fewer points than the stroke.
TEST_F(FactoryFreehandTest, TheReducedCurveStaysWithinTheToleranceOfTheStroke)
{
    const struct {
        const char* what;
        std::vector<PF_Vector2> stroke;
        double tolerancePixels;
        int fewerThan;
    } cases[] = {{"wave", Stroke(120, Wave), 3.0, 30}, {"wave, coarse", Stroke(120, Wave), 12.0, 20},
                 {"wave, fine", Stroke(120, Wave), 0.5, 120}, {"circle", Stroke(150, Circle), 2.0, 40}};
    for (const auto& c : cases) {
        Mesh().Empty();
        SetOption("PF_Freehand", "tolerance", c.tolerancePixels);
        Draw(c.stroke);
        ASSERT_EQ(Mesh().CountCurves(), 1) << c.what;
        const M_Curve& curve = *Mesh().Curve(0);
        EXPECT_LT(curve.CountPoints(), c.fewerThan) << c.what;
        double worst = 0;
        for (const PF_Vector2& p : c.stroke)
            worst = std::max(worst, DistanceToCurve(curve, p));
        EXPECT_LE(worst, c.tolerancePixels / 480.0) << c.what;
    }
}

// A stroke ending at its start closes and is filled and outlined as the
// options say; an open one is never filled. Each stroke is one undo step.
TEST_F(FactoryFreehandTest, ClosedStrokesAreFilledAsTheOptionsSay)
{
    const struct {
        const char* what;
        bool closedStroke, autoFill, autoStroke;
        int shapes;
        bool fill, outline, closedCurve;
    } cases[] = {
        {"closed, both", true, true, true, 1, true, true, true},
        {"closed, fill only", true, true, false, 1, true, false, true},
        {"closed, outline only", true, false, true, 1, false, true, true},
        {"closed, neither", true, false, false, 0, false, false, true},
        {"open, both", false, true, true, 1, false, true, false},
    };
    for (const auto& c : cases) {
        Mesh().Empty();
        SetOption("PF_Freehand", "autoFill", c.autoFill);
        SetOption("PF_Freehand", "autoStroke", c.autoStroke);
        const std::string before = State();
        Draw(c.closedStroke ? Stroke(150, Circle) : Stroke(120, Wave));
        ASSERT_EQ(Mesh().CountShapes(), c.shapes) << c.what;
        EXPECT_EQ(Mesh().Curve(0)->fClosed, c.closedCurve) << c.what;
        if (c.shapes == 1) {
            EXPECT_EQ(Mesh().Shape(0)->fHasFill, c.fill) << c.what;
            EXPECT_EQ(Mesh().Shape(0)->fHasOutline, c.outline) << c.what;
        }
        fDoc.Undo();
        ExpectState(before, c.what);
    }
}

// "Close" closes a stroke whose ends lie apart: the closing segment bends its
// neighbours away from the stroke, so the curve is made again with more
// points, quietly, for the first shape of the layer as for the next ones.
TEST_F(FactoryFreehandTest, CloseJoinsTheEndsOfAStrokeThatEndsAwayFromItsStart)
{
    SetOption("PF_Freehand", "close", true);
    const struct {
        const char* what;
        std::vector<PF_Vector2> stroke;
    } cases[] = {{"wave", Stroke(120, Wave)}, {"half circle", Stroke(90, [](double t) { return Circle(t / 2); })}};
    for (const auto& c : cases) {
        Mesh().Empty();
        for (int shape = 1; shape <= 2; ++shape) {
            Draw(c.stroke);  // fails on any line the tool printed on the console
            ASSERT_EQ(Mesh().CountCurves(), shape) << c.what;
            const M_Curve& curve = *Mesh().Curve(shape - 1);
            EXPECT_TRUE(curve.fClosed) << c.what;
            double worst = 0;
            for (const PF_Vector2& p : c.stroke)
                worst = std::max(worst, DistanceToCurve(curve, p));
            EXPECT_LE(worst, 3.0 / 480.0) << c.what;  // the default tolerance, 3 pixels
        }
    }
}

// With variable width the pen's pressure becomes the width of every point.
TEST_F(FactoryFreehandTest, PressureSetsTheWidthWithVariableWidth)
{
    for (const bool variable : {true, false}) {
        Mesh().Empty();
        SetOption("PF_Freehand", "variableWidth", variable);
        Draw(Stroke(60, Wave), 0.4f);
        for (int i = 0; i < Mesh().CountPoints(); ++i)
            EXPECT_NEAR(Mesh().Point(i)->fWidth.value, variable ? 0.4f : 1.0f, 1e-6f) << i;
    }
}

// A click on a shape's fill picks the shape's points; a lasso (Alt, or the
// option) picks the points inside the loop drawn.
TEST_F(FactoryPointsTest, SelectPointsPicksByFillAndByLasso)
{
    DrawSquare();
    DragWith("PF_DrawShape", {{0.4f, 0.4f}, {0.6f, 0.6f}});
    Click("PF_SelectPoints", {0.8f, -0.8f});
    ASSERT_EQ(CountSelected(), 0);
    Click("PF_SelectPoints", {0.05f, 0.02f});  // inside the square, away from its corners
    EXPECT_EQ(CountSelected(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Mesh().Point(i)->fSelected) << i;

    // A loop round the square's two right corners, as a triangle pointing left.
    const std::vector<PF_Vector2> loop = {{-0.05f, 0.0f}, {0.3f, -0.35f}};
    for (const bool byOption : {false, true}) {
        Click("PF_SelectPoints", {0.8f, -0.8f});
        SetOption("PF_SelectPoints", "lasso", byOption);
        DragWith("PF_SelectPoints", {{0.3f, 0.35f}, {0.35f, 0.0f}, !byOption, false}, loop);
        EXPECT_EQ(CountSelected(), 2) << byOption;
        EXPECT_TRUE(Mesh().Point(1)->fSelected && Mesh().Point(2)->fSelected) << byOption;
    }
}

// Select Points scales and turns the selection by the same handles as
// Transform Points, as one undo step.
TEST_F(FactoryPointsTest, SelectPointsScalesAndTurnsByTheHandles)
{
    const float handle = 0.2f + 1.5f * 12.0f / 480.0f, span = handle + 0.2f;
    const struct {
        const char* what;
        Drag drag;
        PF_Vector2 corner;  // the top right corner afterwards
    } cases[] = {{"scale, Shift", {{handle, handle}, {-0.2f + span * 2, -0.2f + span * 1.5f}, false, true}, {0.6f, 0.6f}},
                 {"turn", {{0.25f, 0.2f}, {-0.2f, 0.25f}}, {-0.2f, 0.2f}}};
    for (const auto& c : cases) {
        Mesh().Empty();
        DrawSquare();
        const std::string before = State();
        DragWith("PF_SelectPoints", c.drag);
        ExpectNear(Mesh().Point(2)->fPos, c.corner, c.what, 1e-4f);
        fDoc.Undo();
        ExpectState(before, c.what);
    }
}

// Transform Points on a canvas view, the pointer given in view pixels.
class FactoryPointsOnCanvasTest : public FactoryPointsTest {
protected:
    void SetUp() override
    {
        FactoryPointsTest::SetUp();
        ZavoGlobals::DisableAllOpenGL = true;
        fView = std::make_unique<ZavoView>(PF_Rect(0, 0, 319, 239), &fDoc, 0, false);
        fView->ResetView(2);
    }
    void TearDown() override
    {
        fView.reset();
        ZavoView::sSingleViewport = nullptr;
        ZavoGlobals::AssignFreshValues();
        FactoryPointsTest::TearDown();
    }
    // The view pixel over a point of the drawing, and back.
    PF_Point PixelOf(PF_Vector2 p) const
    {
        const PF_Vector2 origin = fView->Point2Vec(PF_Point(0, 0), nullptr);
        const PF_Vector2 far = fView->Point2Vec(PF_Point(100, 100), nullptr);
        return PF_Point(static_cast<int>(std::lround((p.x - origin.x) * 100 / (far.x - origin.x))),
                        static_cast<int>(std::lround((p.y - origin.y) * 100 / (far.y - origin.y))));
    }
    // A press at `from`, moves through `path`, a release at its end, in view pixels.
    void Gesture(PF_Point from, const std::vector<PF_Point>& path)
    {
        MouseEvent event;
        event.view = fView.get();
        event.startPt = event.pt = from;
        event.startVec = event.drawingStartVec = fView->Point2Vec(from, nullptr);
        const auto call = [&](const char* method, PF_Point at) {
            ScriptInterface context(&fDoc, fView.get());
            event.pt = at;
            event.vec = event.drawingVec = fView->Point2Vec(at, nullptr);
            fHost.CallMethod("PF_TransformPoints", method, context, event, "MouseEvent");
        };
        call("OnMouseDown", from);
        for (PF_Point at : path)
            call("OnMouseMoved", at);
        call("OnMouseUp", path.back());
        ASSERT_TRUE(Console().empty()) << Console().front();
    }
    // What the bar's field `key` shows.
    double Shown(const char* key)
    {
        ScriptInterface context(&fDoc, fView.get());
        EXPECT_EQ(fHost.PrepareToCallObject("PF_TransformPoints", "TransientValue"), 0);
        fHost.PushUserTypeArg(&context, "ScriptInterface");
        lua_pushstring(fHost.State(), key);
        fHost.AddArgument();
        PF_String value;
        fHost.CompleteCall(&value);
        return std::strtod(value.Buffer(), nullptr);
    }

    std::unique_ptr<ZavoView> fView;
};

// A press 12 to 25 view pixels out from a corner of the selection, straight
// out or slanting, starts a turn about the box's middle, whatever the zoom;
// the selection stays. The bar's Angle then shows the turn.
TEST_F(FactoryPointsOnCanvasTest, APressJustOutsideACornerTurnsTheSelection)
{
    const struct {
        const char* what;
        int dx, dy;  // from the top right corner, in view pixels (y down)
    } cases[] = {{"12 right", 12, 0}, {"25 right", 25, 0}, {"18 up", 0, -18}, {"20 right, 6 up", 20, -6},
                 {"slanting past the scale handle", 20, -20}};
    for (const float zoom : {1.0f, 2.5f}) {
        fView->Graphics()->SetViewZoom(zoom);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at zoom " + std::to_string(zoom));
            Mesh().Empty();
            DrawSquare();
            const PF_Point corner = PixelOf(PF_Vector2(0.2f, 0.2f));
            const PF_Point centre = PixelOf(PF_Vector2(0, 0));
            const PF_Point from(corner.x + c.dx, corner.y + c.dy);
            // A quarter turn counter-clockwise about the middle.
            const PF_Point to(centre.x + (from.y - centre.y), centre.y - (from.x - centre.x));
            Mesh().SelectNone();
            EXPECT_NEAR(Shown("angle"), 0.0, 1e-6) << "no selection";
            Mesh().SelectAll();
            Gesture(from, {PF_Point((from.x + to.x) / 2 + (from.y - to.y) / 4, (from.y + to.y) / 2), to});
            EXPECT_EQ(CountSelected(), 4);
            ExpectNear(Mesh().Point(2)->fPos, PF_Vector2(-0.2f, 0.2f), "the top right corner turned", 0.02f);
            EXPECT_NEAR(Shown("angle"), 90.0, 2.0);
            EXPECT_NEAR(Shown("scale"), 100.0, 1e-6);
        }
    }
}

// Where the turns start is drawn: outside each corner of the selection's box,
// beyond its scale handle, the overlay marks the zone.
TEST_F(FactoryPointsOnCanvasTest, TheRotateZoneIsDrawnOutsideEachCorner)
{
    DrawSquare();
    fView->DrawViewContents();
    const PF_image& image = fView->Graphics()->fImage;
    for (int y = 0; y < image.fHeight; ++y)
        std::memset(image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes, 0, 4 * static_cast<size_t>(image.fWidth));
    ScriptInterface context(&fDoc, fView.get());
    ASSERT_TRUE(fHost.CallDrawMe("PF_TransformPoints", context, *fView));
    for (const PF_Vector2 corner : {PF_Vector2(0.2f, 0.2f), PF_Vector2(-0.2f, -0.2f)}) {
        const PF_Point at = PixelOf(corner);
        const int sx = corner.x > 0 ? 1 : -1, sy = corner.y > 0 ? -1 : 1;  // outwards, in view pixels
        int marked = 0;
        for (int dy = 0; dy <= 40; ++dy)
            for (int dx = 0; dx <= 40; ++dx) {
                const double distance = std::hypot(dx, dy);
                const int x = at.x + sx * dx, y = at.y + sy * dy;
                if (distance < 24 || distance > 36 || x < 0 || y < 0 || x >= image.fWidth || y >= image.fHeight)
                    continue;
                marked += image.fPixels[static_cast<ptrdiff_t>(y) * image.fRowBytes + 4 * x] > 128;
            }
        EXPECT_GT(marked, 10) << corner.x << ", " << corner.y;
    }
}

// After a scale by a corner handle the bar's Scale % shows it; typing an
// angle turns the selection until the field reads it, and a new selection
// starts again from 0 and 100.
TEST_F(FactoryPointsOnCanvasTest, TheBarShowsTheTurnAndTheScaleOfTheSelection)
{
    DrawSquare();
    const PF_Point handle = PixelOf(PF_Vector2(0.2f, 0.2f));
    const PF_Point low = PixelOf(PF_Vector2(-0.2f, -0.2f));
    const int out = static_cast<int>(std::lround(1.5 * 8));  // the handle sits off the corner
    const PF_Point from(handle.x + out, handle.y - out);
    const PF_Point to(low.x + (from.x - low.x) * 3 / 2, low.y + (from.y - low.y) * 3 / 2);
    SetOption("PF_TransformPoints", "proportional", true);
    Gesture(from, {to});
    EXPECT_NEAR(Shown("scale"), 150.0, 1.0);
    EXPECT_NEAR(Shown("angle"), 0.0, 1e-6);
    Type("PF_TransformPoints", "angle", 30.0);
    EXPECT_NEAR(Shown("angle"), 30.0, 1e-6);
    const PF_Vector2 turned = Mesh().Point(2)->fPos;
    Type("PF_TransformPoints", "angle", 30.0);  // the field reads 30 already: nothing turns
    ExpectNear(Mesh().Point(2)->fPos, turned, "typed again", 1e-5f);
    Mesh().SelectNone();
    Mesh().Point(0)->fSelected = Mesh().Point(1)->fSelected = true;
    EXPECT_NEAR(Shown("scale"), 100.0, 1e-6);
    EXPECT_NEAR(Shown("angle"), 0.0, 1e-6);
}

// The bar's Scale % and Angle follow Undo and Redo: they show what the
// changes still in the drawing did, and a value typed after an Undo counts
// from there.
TEST_F(FactoryPointsOnCanvasTest, TheBarsScaleAndAngleFollowUndoAndRedo)
{
    DrawSquare();
    Type("PF_TransformPoints", "scale", 150.0);
    Type("PF_TransformPoints", "angle", 30.0);
    const struct {
        const char* what;
        double scale, angle;
    } kSteps[] = {{"undo", 150, 0}, {"undo", 100, 0}, {"redo", 150, 0}, {"redo", 150, 30}, {"undo", 150, 0}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.what);
        if (std::string(step.what) == "undo")
            fDoc.Undo();
        else
            fDoc.Redo();
        EXPECT_NEAR(Shown("scale"), step.scale, 1e-3);
        EXPECT_NEAR(Shown("angle"), step.angle, 1e-3);
    }
    Type("PF_TransformPoints", "scale", 200.0);
    ExpectNear(Mesh().Point(2)->fPos, PF_Vector2(0.4f, 0.4f), "twice the drawn square", 1e-4f);
    EXPECT_NEAR(Shown("scale"), 200.0, 1e-3);
}

// A drag on empty canvas draws a segment (a click there adds nothing: the
// drawing holds no lone points); a drag from an end point extends the curve,
// one from a segment inserts a point, and a drop on the curve's other end
// closes it (auto-weld), which auto-fill fills.
TEST_F(FactoryPointsTest, AddPointAddsExtendsInsertsAndWelds)
{
    SetOption("PF_AddPoint", "autoFill", true);
    SetOption("PF_AddPoint", "sharp", true);  // straight segments: the press at (0.15, 0.15) lies on one
    Click("PF_AddPoint", {-0.3f, 0.0f});
    EXPECT_EQ(Mesh().CountPoints(), 0);
    const struct {
        const char* what;
        Drag drag;
        int points, curvePoints;
        bool closed;
        int shapes;
    } steps[] = {
        {"a segment", {{-0.3f, 0.0f}, {0.0f, 0.3f}}, 2, 2, false, 0},
        {"extended", {{0.0f, 0.3f}, {0.3f, 0.0f}}, 3, 3, false, 0},
        {"inserted", {{0.15f, 0.15f}, {0.2f, 0.25f}}, 4, 4, false, 0},
        {"extended again", {{0.3f, 0.0f}, {0.0f, -0.3f}}, 5, 5, false, 0},
        {"closed by a weld", {{0.0f, -0.3f}, {-0.3f, 0.002f}}, 5, 5, true, 1},
    };
    for (const auto& step : steps) {
        const std::string before = State();
        DragWith("PF_AddPoint", step.drag);
        ASSERT_EQ(Mesh().CountCurves(), 1) << step.what;
        EXPECT_EQ(Mesh().CountPoints(), step.points) << step.what;
        EXPECT_EQ(Mesh().Curve(0)->CountPoints(), step.curvePoints) << step.what;
        EXPECT_EQ(Mesh().Curve(0)->fClosed, step.closed) << step.what;
        EXPECT_EQ(Mesh().CountShapes(), step.shapes) << step.what;
        fDoc.Undo();
        ExpectState(before, step.what);
        fDoc.Redo();
    }
}

}  // namespace
