// The factory tools that draw and pick whole shapes: Draw Shape's kinds and
// options, Select Shape's picks checked against Cairo's fill of the same
// outline, and the options kept in the preferences.
#include "factorytoolsfixture.h"

#include "pf_message.h"
#include "zavoglobals.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// A Cairo path of the shape's edges as the renderer fills them: the edges,
// in any order and direction, joined end to end into closed contours.
void AddShapePath(cairo_t* cr, const M_Mesh& mesh, const M_Shape& shape)
{
    struct Edge {
        PF_Vector2 c[4];
    };
    std::vector<Edge> edges;
    for (int e = 0; e < shape.CountEdges(); ++e) {
        int curve = 0, segment = 0;
        shape.GetEdge(e, curve, segment);
        Edge edge;
        mesh.Curve(curve)->GetControlPoints(segment, edge.c, true, true);
        edges.push_back(edge);
    }
    const auto same = [](PF_Vector2 a, PF_Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-6; };
    while (!edges.empty()) {
        PF_Vector2 at = edges.front().c[0];
        cairo_move_to(cr, at.x, at.y);
        for (bool found = true; found;) {
            found = false;
            for (auto edge = edges.begin(); edge != edges.end(); ++edge) {
                Edge e = *edge;
                if (same(e.c[3], at))
                    std::reverse(std::begin(e.c), std::end(e.c));
                if (!same(e.c[0], at))
                    continue;
                cairo_curve_to(cr, e.c[1].x, e.c[1].y, e.c[2].x, e.c[2].y, e.c[3].x, e.c[3].y);
                at = e.c[3];
                edges.erase(edge);
                found = true;
                break;
            }
        }
        cairo_close_path(cr);
    }
}

// A Cairo context for inside tests in document units, scaled up so that
// Cairo's fixed-point device space resolves them finely.
struct CairoProbe {
    CairoProbe()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), cr(cairo_create(surface))
    {
        cairo_scale(cr, 4096, 4096);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_tolerance(cr, 0.01);
    }
    ~CairoProbe()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};


class FactoryShapesTest : public FactoryToolsTest {
protected:
    void Draw(int kind, PF_Vector2 from, PF_Vector2 to)
    {
        SetOption("PF_DrawShape", "shape", static_cast<double>(kind));
        DragWith("PF_DrawShape", {from, to});
    }
    std::vector<bool> Selection()
    {
        std::vector<bool> picked;
        for (int i = 0; i < Mesh().CountShapes(); ++i)
            picked.push_back(Mesh().Shape(i)->fSelected);
        return picked;
    }
};

constexpr int kRectangle = 1, kOval = 2, kTriangle = 3, kStar = 4, kPolygon = 5, kArrow = 6;

// Each kind gives one closed, filled shape of its point count, inside the
// box, as one undo step.
TEST_F(FactoryShapesTest, EachKindDrawsOneClosedFilledShapeInTheBox)
{
    SetOption("PF_DrawShape", "points", 6.0);
    const struct {
        int kind;
        int points;
    } cases[] = {{kRectangle, 4}, {kOval, 4}, {kTriangle, 3}, {kStar, 12}, {kPolygon, 6}, {kArrow, 7}};
    for (const auto& c : cases) {
        Mesh().Empty();
        const std::string before = State();
        Draw(c.kind, {-0.4f, -0.2f}, {0.4f, 0.3f});
        ASSERT_EQ(Mesh().CountCurves(), 1) << c.kind;
        EXPECT_EQ(Mesh().CountPoints(), c.points) << c.kind;
        EXPECT_TRUE(Mesh().Curve(0)->fClosed) << c.kind;
        ASSERT_EQ(Mesh().CountShapes(), 1) << c.kind;
        EXPECT_TRUE(Mesh().Shape(0)->fHasFill) << c.kind;
        PF_Vector2 low, high;
        Mesh().Shape(0)->ShapeBounds(&low, &high);
        EXPECT_GE(low.x, -0.4f - 1e-5f) << c.kind;
        EXPECT_LE(high.x, 0.4f + 1e-5f) << c.kind;
        EXPECT_GE(low.y, -0.2f - 1e-5f) << c.kind;
        EXPECT_LE(high.y, 0.3f + 1e-5f) << c.kind;
        fDoc.Undo();
        ExpectState(before, "undoing the drawing");
    }
}

// A star's points lie alternately on the outer circle and on the inner one
// at the chosen fraction of it, evenly turned, the first at the top.
TEST_F(FactoryShapesTest, AStarHasItsPointCountAndInnerRadius)
{
    SetOption("PF_DrawShape", "points", 5.0);
    SetOption("PF_DrawShape", "inner", 40.0);
    SetOption("PF_DrawShape", "fromCentre", true);
    Draw(kStar, {0.1f, 0.1f}, {0.4f, 0.4f});
    const std::vector<PF_Vector2> points = Positions();
    ASSERT_EQ(points.size(), 10u);
    for (size_t i = 0; i < points.size(); ++i) {
        const double angle = M_PI / 2 + 2 * M_PI * static_cast<double>(i) / 10;
        const double radius = i % 2 == 0 ? 0.3 : 0.12;
        ExpectNear(points[i], {static_cast<float>(0.1 + radius * std::cos(angle)),
                               static_cast<float>(0.1 + radius * std::sin(angle))}, "star point");
    }
}

// Options reach the preferences when the tools are released and come back
// with the next load; values out of range are brought into it.
TEST_F(FactoryShapesTest, OptionsAreKeptBetweenRuns)
{
    SetOption("PF_DrawShape", "shape", static_cast<double>(kPolygon));
    SetOption("PF_DrawShape", "points", 200.0);
    SetOption("PF_DrawShape", "even", true);
    fHost.ReleaseScripts();
    fHost.ReloadScripts();
    Draw(kPolygon, {0.0f, 0.0f}, {0.3f, 0.1f});  // even: a regular polygon in a square box
    EXPECT_EQ(Mesh().CountPoints(), 64);  // the most the option allows
    RunLua("assert(PF_DrawShape.options.even == true and PF_DrawShape.options.shape == 5)");
}

// Shift (or the Even option) makes the box square; Alt makes an oval of any kind.
TEST_F(FactoryShapesTest, ModifiersAndTheirOptionsShapeTheBox)
{
    const struct {
        bool alt, shift, evenOption;
        int points;
    } cases[] = {
        {false, false, false, 3},  // a triangle
        {false, true, false, 3},
        {false, false, true, 3},
        {true, false, false, 4},  // an oval
    };
    for (const auto& c : cases) {
        Mesh().Empty();
        SetOption("PF_DrawShape", "even", c.evenOption);
        SetOption("PF_DrawShape", "shape", static_cast<double>(kTriangle));
        DragWith("PF_DrawShape", {{0.0f, 0.0f}, {0.3f, 0.1f}, c.alt, c.shift});
        ASSERT_EQ(Mesh().CountPoints(), c.points);
        PF_Vector2 low, high;
        Mesh().Shape(0)->ShapeBounds(&low, &high);
        EXPECT_NEAR(high.y - low.y, c.shift || c.evenOption ? 0.3f : 0.1f, 0.005f);  // an oval bulges a little
    }
}

// With grid snapping on, the box's corners go to the grid (24 pixels of a
// 480-pixel document: a tenth of its half height).
TEST_F(FactoryShapesTest, DrawShapeSnapsToTheGrid)
{
    const bool snapping = ZavoGlobals::GridSnapping, on = ZavoGlobals::GridOn;
    const int size = ZavoGlobals::GridSize;
    ZavoGlobals::GridSnapping = ZavoGlobals::GridOn = true;
    ZavoGlobals::GridSize = 24;
    Draw(kRectangle, {0.03f, 0.02f}, {0.47f, 0.28f});
    ZavoGlobals::GridSnapping = snapping;
    ZavoGlobals::GridOn = on;
    ZavoGlobals::GridSize = size;
    const std::vector<PF_Vector2> points = Positions();
    ASSERT_EQ(points.size(), 4u);
    ExpectNear(points[0], {0.0f, 0.0f}, "first corner");
    ExpectNear(points[2], {0.5f, 0.3f}, "opposite corner");
}

// Later shapes lie on top: a click picks the topmost shape under it, Shift
// adds or takes away, Tab passes the pick down through the overlap and
// round again, and the script interface's selected shape is the pick.
TEST_F(FactoryShapesTest, SelectShapePicksTheTopmostAndTabCycles)
{
    Draw(kRectangle, {-0.5f, -0.3f}, {0.1f, 0.3f});
    Draw(kOval, {-0.1f, -0.3f}, {0.5f, 0.3f});
    const struct {
        PF_Vector2 at;
        bool shift;
        std::vector<bool> picked;
    } clicks[] = {
        {{0.0f, 0.0f}, false, {false, true}},    // the overlap: the oval on top
        {{-0.4f, 0.0f}, false, {true, false}},   // the rectangle alone
        {{0.4f, 0.0f}, true, {true, true}},      // Shift adds the oval
        {{-0.4f, 0.0f}, true, {false, true}},    // and takes the rectangle away
        {{0.0f, 0.45f}, false, {false, false}},  // empty canvas
    };
    for (const auto& c : clicks) {
        Click("PF_SelectShape", c.at, c.shift);
        EXPECT_EQ(Selection(), c.picked) << c.at.x << "," << c.at.y;
    }
    Click("PF_SelectShape", {0.0f, 0.0f});
    const std::vector<std::vector<bool>> tabs = {{true, false}, {false, true}};
    for (const auto& expected : tabs) {
        EXPECT_TRUE(Key("PF_SelectShape", -3));
        EXPECT_EQ(Selection(), expected);
    }
    ScriptInterface context(&fDoc, nullptr);
    EXPECT_EQ(context.SelectedShape(), Mesh().Shape(1));
}

// Away from the outline (beyond the pick reach and a margin) a click picks a
// shape exactly where Cairo's even-odd fill of its edges covers the point.
TEST_F(FactoryShapesTest, SelectShapeHitsWhereCairoFills)
{
    SetOption("PF_DrawShape", "points", 7.0);
    SetOption("PF_DrawShape", "inner", 30.0);
    const struct {
        int kind;
    } cases[] = {{kStar}, {kOval}, {kArrow}};
    const double reach = 6.0 / 480 + 0.004;
    for (const auto& c : cases) {
        Mesh().Empty();
        Draw(c.kind, {-0.4f, -0.35f}, {0.4f, 0.35f});
        ASSERT_EQ(Mesh().CountShapes(), 1);
        CairoProbe probe;
        AddShapePath(probe.cr, Mesh(), *Mesh().Shape(0));
        cairo_set_line_width(probe.cr, 2 * reach);
        int compared = 0;
        for (int iy = 0; iy <= 24; ++iy) {
            for (int ix = 0; ix <= 24; ++ix) {
                const double x = -0.45 + 0.9 * ix / 24, y = -0.4 + 0.8 * iy / 24;
                if (cairo_in_stroke(probe.cr, x, y))
                    continue;
                Click("PF_SelectShape", {static_cast<float>(x), static_cast<float>(y)});
                EXPECT_EQ(Mesh().Shape(0)->fSelected, static_cast<bool>(cairo_in_fill(probe.cr, x, y)))
                    << c.kind << " at " << x << "," << y;
                ++compared;
            }
        }
        EXPECT_GT(compared, 400);
    }
}

// Delete takes the picked shapes away as one undo step; the drawing's
// points stay.
TEST_F(FactoryShapesTest, DeletingPickedShapesIsOneUndoStep)
{
    Draw(kRectangle, {-0.5f, -0.3f}, {0.1f, 0.3f});
    Draw(kOval, {-0.1f, -0.3f}, {0.5f, 0.3f});
    Click("PF_SelectShape", {0.4f, 0.0f});
    const std::string before = State();
    EXPECT_TRUE(Key("PF_SelectShape", -5));
    ASSERT_EQ(Mesh().CountShapes(), 1);
    EXPECT_EQ(Mesh().CountPoints(), 8);
    fDoc.Undo();
    ExpectState(before);
}

// A rectangle from (-0.5, -0.3) to (0.5, 0.3) split down the middle by a
// line welded to its top and bottom, without shapes: two closed regions.
class FactoryFillTest : public FactoryShapesTest {
protected:
    void SetUp() override
    {
        FactoryShapesTest::SetUp();
        fStyle.fMyStyle.fFillCol.SetValue(0, rgb_color {200, 40, 20, 255});
        fStyle.fMyStyle.fLineCol.SetValue(0, rgb_color {10, 20, 200, 255});
        fSavedStyle = ZavoGlobals::NewShapeProperties;
        ZavoGlobals::NewShapeProperties = &fStyle;
        Draw(kRectangle, {-0.5f, -0.3f}, {0.5f, 0.3f});
        Mesh().DeleteShape(0);
        SetOption("PF_AddPoint", "sharp", true);
        Click("PF_AddPoint", {0.0f, -0.3f});  // point 4 into the bottom
        Click("PF_AddPoint", {0.0f, 0.3f});   // point 5 into the top
        PF_Vector2 bottom(0.0f, -0.3f);
        Mesh().AddPoint(bottom, -1, 0);  // points 6 and 7: the divider
        Mesh().Point(7)->SetPos(PF_Vector2(0.0f, 0.3f), 0);
        Mesh().WeldPoints(6, 4, 0);
        Mesh().WeldPoints(6, 5, 0);
        Mesh().SelectNone();
    }
    void TearDown() override
    {
        ZavoGlobals::NewShapeProperties = fSavedStyle;
        FactoryShapesTest::TearDown();
    }

    // Over a grid, away from the expected region's outline, the shape covers
    // exactly the points inside the rectangle `low`-`high`, as Cairo fills both.
    void ExpectShapeCovers(const M_Shape& shape, PF_Vector2 low, PF_Vector2 high)
    {
        CairoProbe made, expected;
        AddShapePath(made.cr, Mesh(), shape);
        cairo_rectangle(expected.cr, low.x, low.y, high.x - low.x, high.y - low.y);
        cairo_set_line_width(expected.cr, 0.01);
        int inside = 0;
        for (int iy = 0; iy <= 30; ++iy) {
            for (int ix = 0; ix <= 30; ++ix) {
                const double x = -0.6 + 1.2 * ix / 30, y = -0.4 + 0.8 * iy / 30;
                if (cairo_in_stroke(expected.cr, x, y))
                    continue;
                const bool want = cairo_in_fill(expected.cr, x, y);
                EXPECT_EQ(static_cast<bool>(cairo_in_fill(made.cr, x, y)), want) << x << "," << y;
                inside += want ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 50);
    }

    M_Shape fStyle {0};
    M_Shape* fSavedStyle = nullptr;
};

TEST_F(FactoryFillTest, TheSplitRectangleIsBuiltOfSharedPoints)
{
    EXPECT_EQ(Mesh().CountPoints(), 6);
    EXPECT_EQ(Mesh().CountCurves(), 2);
    EXPECT_EQ(Mesh().Point(4)->CountCurves(), 2);
    EXPECT_EQ(Mesh().Point(5)->CountCurves(), 2);
    EXPECT_EQ(Mesh().CountShapes(), 0);
}

// A click fills the smallest closed region around it, in the current style,
// as one undo step; outside every region nothing happens.
TEST_F(FactoryFillTest, PaintBucketFillsTheRegionAroundThePointer)
{
    const struct {
        PF_Vector2 at;
        PF_Vector2 low, high;
    } cases[] = {{{-0.25f, 0.1f}, {-0.5f, -0.3f}, {0.0f, 0.3f}}, {{0.3f, -0.2f}, {0.0f, -0.3f}, {0.5f, 0.3f}}};
    for (const auto& c : cases) {
        while (Mesh().CountShapes() > 0)
            Mesh().DeleteShape(0);
        const std::string before = State();
        Click("PF_PaintBucket", c.at);
        ASSERT_EQ(Mesh().CountShapes(), 1);
        M_Shape& shape = *Mesh().Shape(0);
        EXPECT_TRUE(shape.fHasFill);
        EXPECT_FALSE(shape.fHasOutline);  // the option's default: the fill alone
        EXPECT_EQ(shape.fMyStyle.fFillCol.GetValue(0).AsColorStruct(), (rgb_color {200, 40, 20, 255}));
        ExpectShapeCovers(shape, c.low, c.high);
        fDoc.Undo();
        ExpectState(before);
    }
    Click("PF_PaintBucket", {0.55f, 0.35f});
    EXPECT_EQ(Mesh().CountShapes(), 0);
}

// Between a square and a square inside it (not joined) the bucket fills the
// ring: the inner square stays a hole, also when the ray from the pointer
// meets it first.
TEST_F(FactoryShapesTest, PaintBucketLeavesClosedCurvesInsideAsHoles)
{
    Draw(kRectangle, {-0.4f, -0.4f}, {0.4f, 0.4f});
    Draw(kRectangle, {-0.15f, -0.15f}, {0.15f, 0.15f});
    Mesh().DeleteShape(1);
    Mesh().DeleteShape(0);
    Click("PF_PaintBucket", {-0.3f, 0.0f});
    ASSERT_EQ(Mesh().CountShapes(), 1);
    CairoProbe made, expected;
    AddShapePath(made.cr, Mesh(), *Mesh().Shape(0));
    cairo_rectangle(expected.cr, -0.4, -0.4, 0.8, 0.8);
    cairo_rectangle(expected.cr, -0.15, -0.15, 0.3, 0.3);
    cairo_set_line_width(expected.cr, 0.01);
    int inside = 0, outside = 0;
    for (int iy = 0; iy <= 24; ++iy) {
        for (int ix = 0; ix <= 24; ++ix) {
            const double x = -0.5 + ix / 24.0, y = -0.5 + iy / 24.0;
            if (cairo_in_stroke(expected.cr, x, y))
                continue;
            const bool want = cairo_in_fill(expected.cr, x, y);
            EXPECT_EQ(static_cast<bool>(cairo_in_fill(made.cr, x, y)), want) << x << "," << y;
            (want ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

// A fill made inside an outline goes under it, as a fill goes under its
// strokes: drawn first, it covers no part of the line; a fill that brings its
// own outline stays on top.
TEST_F(FactoryShapesTest, PaintBucketPutsANewFillUnderTheOutlineItIsMadeFrom)
{
    for (const double paint : {1.0, 3.0}) {
        SCOPED_TRACE(paint);
        Mesh().Empty();
        Draw(kRectangle, {-0.4f, -0.4f}, {0.4f, 0.4f});
        Draw(kRectangle, {0.5f, 0.1f}, {0.7f, 0.3f});  // another shape above, elsewhere
        ASSERT_EQ(Mesh().CountShapes(), 2);
        Mesh().Shape(0)->fHasFill = false;  // the rectangle's outline alone
        M_Shape* outline = Mesh().Shape(0);
        SetOption("PF_PaintBucket", "paint", paint);
        Click("PF_PaintBucket", {-0.3f, 0.0f});
        ASSERT_EQ(Mesh().CountShapes(), 3);
        const int fill = paint == 1.0 ? 0 : 2;
        EXPECT_TRUE(Mesh().Shape(fill)->fHasFill);
        EXPECT_NE(Mesh().Shape(fill), outline);
        EXPECT_EQ(Mesh().Shape(paint == 1.0 ? 1 : 0), outline);
    }
    SetOption("PF_PaintBucket", "paint", 1.0);
}

// On a filled shape the bucket gives it the current style: the fill, the
// outline or both as the option says.
TEST_F(FactoryFillTest, PaintBucketRestylesTheShapeUnderIt)
{
    const rgb_color plain {128, 128, 128, 255};
    const struct {
        int paint;
        bool fillTaken, lineTaken;
    } cases[] = {{1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        SetOption("PF_PaintBucket", "paint", 1.0);
        while (Mesh().CountShapes() > 0)
            Mesh().DeleteShape(0);
        Click("PF_PaintBucket", {-0.25f, 0.1f});
        M_Shape& shape = *Mesh().Shape(0);
        shape.fMyStyle.fFillCol.SetValue(0, plain);
        shape.fMyStyle.fLineCol.SetValue(0, plain);
        SetOption("PF_PaintBucket", "paint", static_cast<double>(c.paint));
        Click("PF_PaintBucket", {-0.25f, 0.1f});
        ASSERT_EQ(Mesh().CountShapes(), 1);
        EXPECT_EQ(Mesh().Shape(0)->fMyStyle.fFillCol.GetValue(0).AsColorStruct() != plain, c.fillTaken) << c.paint;
        EXPECT_EQ(Mesh().Shape(0)->fMyStyle.fLineCol.GetValue(0).AsColorStruct() != plain, c.lineTaken) << c.paint;
    }
}

// Create Shape fills what the selected points bound; without a selection,
// the closed curve around the pointer.
TEST_F(FactoryFillTest, CreateShapeFillsTheSelectionOrTheCurveAround)
{
    for (int i = 0; i < Mesh().CountPoints(); ++i)
        Mesh().Point(i)->fSelected = Mesh().Point(i)->fPos.x > -0.1f;
    const std::string before = State();
    Click("PF_CreateShape", {0.9f, 0.9f});
    ASSERT_EQ(Mesh().CountShapes(), 1);
    EXPECT_TRUE(Mesh().Shape(0)->fHasFill);
    EXPECT_TRUE(Mesh().Shape(0)->fHasOutline);
    ExpectShapeCovers(*Mesh().Shape(0), {0.0f, -0.3f}, {0.5f, 0.3f});
    fDoc.Undo();
    ExpectState(before);

    Mesh().Empty();
    Mesh().SelectNone();
    Draw(kRectangle, {-0.2f, -0.2f}, {0.2f, 0.1f});
    Mesh().DeleteShape(0);
    Mesh().SelectNone();
    SetOption("PF_CreateShape", "stroke", false);
    Click("PF_CreateShape", {0.0f, 0.0f});
    ASSERT_EQ(Mesh().CountShapes(), 1);
    EXPECT_FALSE(Mesh().Shape(0)->fHasOutline);
    ExpectShapeCovers(*Mesh().Shape(0), {-0.2f, -0.2f}, {0.2f, 0.1f});
}

// Delete Shape takes the topmost shape under the pointer away as one undo
// step and leaves the points; a click on empty canvas changes nothing.
TEST_F(FactoryShapesTest, DeleteShapeRemovesTheTopmostShapeUnderThePointer)
{
    Draw(kRectangle, {-0.5f, -0.3f}, {0.1f, 0.3f});
    Draw(kOval, {-0.1f, -0.3f}, {0.5f, 0.3f});
    const std::string before = State();
    Click("PF_DeleteShape", {0.0f, 0.0f});
    ASSERT_EQ(Mesh().CountShapes(), 1);
    EXPECT_EQ(Mesh().Shape(0)->CountEdges(), 4);
    EXPECT_EQ(Mesh().CountPoints(), 8);
    fDoc.Undo();
    ExpectState(before);
    Click("PF_DeleteShape", {0.0f, 0.45f});
    EXPECT_EQ(Mesh().CountShapes(), 2);
}

// The eyedropper takes a shape's style into the current style; with picked
// shapes (or Shift) it gives it to them as one undo step.
TEST_F(FactoryShapesTest, TheEyedropperCopiesAStyle)
{
    M_Shape current(0);
    M_Shape* saved = ZavoGlobals::NewShapeProperties;
    ZavoGlobals::NewShapeProperties = &current;
    Draw(kRectangle, {-0.5f, -0.3f}, {-0.1f, 0.3f});
    Draw(kOval, {0.1f, -0.3f}, {0.5f, 0.3f});
    const rgb_color red {220, 0, 0, 255};
    Mesh().Shape(0)->fMyStyle.fFillCol.SetValue(0, red);
    Click("PF_Eyedropper", {-0.3f, 0.0f});
    EXPECT_EQ(current.fMyStyle.fFillCol.GetValue(0).AsColorStruct(), red);

    Click("PF_SelectShape", {0.3f, 0.0f});
    const std::string before = State();
    Click("PF_Eyedropper", {-0.3f, 0.0f});
    EXPECT_EQ(Mesh().Shape(1)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), red);
    fDoc.Undo();
    ExpectState(before);
    ZavoGlobals::NewShapeProperties = saved;
}

}  // namespace
