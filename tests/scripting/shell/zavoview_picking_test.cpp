// Picking on a canvas view: what lies under a point, as the user sees it,
// asked by the canvas itself and by tools through their view.
#include "zavoview.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_mesh3d.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "offscreenwindowapplication.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "scriptapitest.h"
#include "scriptlock.h"
#include "toolscript.h"
#include "xgraphics.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <clocale>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The view shows the 800 by 600 frame at zoom 0.9: a unit is 270 pixels,
// the origin at (400, 300), y upwards.
PF_Point ViewPoint(float x, float y)
{
    return PF_Point(400 + static_cast<int>(std::lround(270 * x)), 300 - static_cast<int>(std::lround(270 * y)));
}

// A closed square curve of half-width h about (cx, cy) with a shape of its four edges.
M_Shape* AddSquare(MeshLayer* layer, float cx, float cy, float h)
{
    M_Mesh& mesh = *layer->Mesh();
    const int curve = mesh.CountCurves();
    AddCurve(mesh, {{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}}, true, {});
    for (int i = 0; i < 4; ++i)
        mesh.Curve(curve)->SetCurvature(i, 0.0f, 0);  // corners: straight edges
    auto* shape = new M_Shape(0);
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(curve, s);
    mesh.AddShape(shape);
    return shape;
}

class ZavoViewPickingTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        std::setlocale(LC_NUMERIC, "C");
        fDoc.SetShape(800, 600);
        fView = std::make_unique<ZavoView>(PF_Rect(0, 0, 799, 599), &fDoc, 0, false);
    }
    void TearDown() override
    {
        fView.reset();
        ScriptApiTest::TearDown();
    }
    MeshLayer* AddVectorLayer(GroupLayer* group = nullptr)
    {
        auto* layer = new MeshLayer;
        if (group)
            group->AddLayer(layer);
        else
            fDoc.AddLayer(layer);
        fDoc.SetSelLayer(layer, false, false);
        fView->ResetView(2);
        return layer;
    }

    std::unique_ptr<ZavoView> fView;
};

}  // namespace

// Of two overlapping layers the later one wins; a layer the picker ignores
// is never found, nor anything inside an ignored group.
TEST_F(ZavoViewPickingTest, TheLayerOnTopIsPicked)
{
    MeshLayer* back = AddVectorLayer();
    AddSquare(back, 0, 0, 0.5f);
    MeshLayer* front = AddVectorLayer();
    AddSquare(front, 0.25f, 0, 0.5f);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    MeshLayer* grouped = AddVectorLayer(group);
    AddSquare(grouped, -0.4f, -0.3f, 0.05f);
    fView->ResetView(2);
    const struct {
        PF_Point pt;
        ZavoLayer* expected;
    } cases[] = {
        {ViewPoint(0.1f, 0), front}, {ViewPoint(-0.4f, 0), back}, {ViewPoint(0.9f, 0.9f), nullptr},
        {ViewPoint(-0.4f, -0.3f), grouped},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fView->PickGlobalLayer(c.pt, 3), c.expected) << c.pt.x << " " << c.pt.y;
    front->fIgnoredByLayerPicker = true;
    EXPECT_EQ(fView->PickGlobalLayer(ViewPoint(0.1f, 0), 3), back);
    group->fIgnoredByLayerPicker = true;
    EXPECT_EQ(fView->PickGlobalLayer(ViewPoint(-0.4f, -0.3f), 3), back);
}

// A shape drawn with neither fill nor outline is still found; of two
// overlapping shapes the higher wins; maxID limits the search.
TEST_F(ZavoViewPickingTest, ShapesArePickedAsDrawnInWhite)
{
    MeshLayer* layer = AddVectorLayer();
    M_Shape* lower = AddSquare(layer, 0, 0, 0.5f);
    M_Shape* upper = AddSquare(layer, 0.3f, 0, 0.5f);
    upper->fHasFill = upper->fHasOutline = false;
    const PF_Point overlap = ViewPoint(0.1f, 0), lowerOnly = ViewPoint(-0.4f, 0);
    const struct {
        PF_Point pt;
        int maxID;
        int expected;
    } cases[] = {{overlap, -1, 1}, {overlap, 0, 0}, {overlap, 1, 1}, {overlap, 7, 1},
                 {lowerOnly, -1, 0}, {ViewPoint(0.95f, 0.9f), -1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(fView->PickShape(c.pt, c.maxID, 3), c.expected) << c.pt.x << " " << c.maxID;
    EXPECT_EQ(fView->ScriptPickGlobalShape(overlap, -1, 3), upper);
    EXPECT_EQ(fView->ScriptPickGlobalShape(lowerOnly, -1, 3), lower);
    EXPECT_FALSE(upper->fHasFill || upper->fHasOutline);  // put back after the pick
}

// A stroke is found as far as it reaches, also where the points' widths
// make it many times wider than its line width: here 0.005 frame heights,
// 2.7 pixels at width 1 and 54 at width 20.
TEST_F(ZavoViewPickingTest, AStrokeIsPickedAsFarAsItReaches)
{
    MeshLayer* layer = AddVectorLayer();
    M_Mesh& mesh = *layer->Mesh();
    AddCurve(mesh, {{-0.5f, 0.0f}, {0.5f, 0.0f}}, false, {});
    auto* shape = new M_Shape(0);
    shape->AddEdge(0, 0);
    mesh.AddShape(shape);
    shape->fHasFill = false;
    shape->fMyStyle.fLineWidth = 0.005f;
    const struct {
        float width;
        int above;  // view pixels above the line
        int expected;
    } cases[] = {{1.0f, 0, 0}, {1.0f, 22, -1}, {20.0f, 22, 0}, {20.0f, 40, -1}};
    for (const auto& c : cases) {
        for (int i = 0; i < mesh.CountPoints(); ++i)
            mesh.Point(i)->fWidth.value = c.width;
        const PF_Point on = ViewPoint(0, 0);
        EXPECT_EQ(fView->PickShape(PF_Point(on.x, on.y - c.above), -1, 1), c.expected) << c.width << " " << c.above;
    }
}

// A curve is found as far as its handles take it, far outside its points:
// here heavy handles bulge each side of a triangle out.
TEST_F(ZavoViewPickingTest, ACurveIsPickedAsFarAsItsHandlesTakeIt)
{
    MeshLayer* layer = AddVectorLayer();
    M_Mesh& mesh = *layer->Mesh();
    AddCurve(mesh, {{-0.3f, -0.2f}, {0.3f, -0.2f}, {0.0f, 0.3f}}, true, {});
    M_Curve& curve = *mesh.Curve(0);
    for (int i = 0; i < 3; ++i)
        for (const bool incoming : {false, true})
            curve.SetWeight(i, 2.5f, 0, incoming);
    auto* shape = new M_Shape(0);
    for (int s = 0; s < 3; ++s)
        shape->AddEdge(0, s);
    mesh.AddShape(shape);
    PF_Vector2 c[4];
    curve.GetControlPoints(0, c, true, true);
    const PF_Vector2 bulge = (c[0] + c[1] * 3.0f + c[2] * 3.0f + c[3]) * 0.125f;  // the bottom side's middle
    ASSERT_LT(bulge.y, -0.3f) << "well below the points, past the pick's room";
    const struct {
        float inward;  // towards the triangle, in units
        int expected;
    } cases[] = {{0.02f, 0}, {-0.1f, -1}};
    for (const auto& row : cases)
        EXPECT_EQ(fView->PickShape(ViewPoint(bulge.x, bulge.y + row.inward), -1, 1), row.expected) << row.inward;
}

// The first visible segment under the point; a hidden point hides both
// segments that meet at it; an excluded curve is never returned.
TEST_F(ZavoViewPickingTest, EdgesAreSegmentsOfVisiblePoints)
{
    MeshLayer* layer = AddVectorLayer();
    AddSquare(layer, 0, 0, 0.5f);
    AddSquare(layer, 0, 0, 0.5f);  // curve 1 lies on curve 0
    const PF_Point right = ViewPoint(0.5f, 0), corner = ViewPoint(0.5f, 0.5f);
    const struct {
        PF_Point pt;
        int curve, segment;
        int expectedCurve, expectedSegment;
    } cases[] = {{right, 5, 5, 0, 1}, {right, 0, -1, 1, 1}, {right, 0, 1, 1, 1}, {corner, -1, -1, 0, 1},
                 {ViewPoint(0, 0), -1, -1, -1, -1}};
    for (const auto& c : cases) {
        int curve = c.curve, segment = c.segment;
        fView->ScriptPickEdge(c.pt, &curve, &segment, 3);
        EXPECT_EQ(curve, c.expectedCurve) << c.curve << " " << c.segment;
        EXPECT_EQ(segment, c.expectedSegment) << c.curve << " " << c.segment;
    }
    // Point 2 of curve 0 (the corner at (0.5, 0.5)) hidden: its segments 1 and 2 go.
    layer->Mesh()->Curve(0)->Point(2)->fHidden = true;
    int curve = 1, segment = -1;
    fView->ScriptPickEdge(right, &curve, &segment, 3);
    EXPECT_EQ(curve, -1);
    curve = 1, segment = -1;
    fView->ScriptPickEdge(ViewPoint(0.5f, -0.5f), &curve, &segment, 3);
    EXPECT_EQ(curve, 0);
    EXPECT_EQ(segment, 0);
}

// Of overlapping points the first visible one.
TEST_F(ZavoViewPickingTest, PointsArePickedLowestVisibleFirst)
{
    MeshLayer* layer = AddVectorLayer();
    AddCurve(*layer->Mesh(), {{0, 0}, {-0.5f, 0}, {0.5f, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}}, false, {});
    layer->Mesh()->Point(0)->fHidden = true;
    EXPECT_EQ(fView->PickPoint(ViewPoint(0, 0), 3), 3);
    EXPECT_EQ(fView->PickPoint(ViewPoint(0.5f, 0.5f), 3), 4);
    EXPECT_EQ(fView->PickPoint(ViewPoint(-0.9f, -0.9f), 3), -1);
}

// Walking a line finds the first edge it crosses; a walk that crosses none
// gives its start back; a far end point does not keep the walk going.
TEST_F(ZavoViewPickingTest, WalksAlongALineStopAtTheFirstEdge)
{
    MeshLayer* layer = AddVectorLayer();
    AddSquare(layer, 0, 0, 0.5f);
    const struct {
        PF_Point start, end;
        int expectedX;
        int curve, segment;
    } cases[] = {
        {ViewPoint(0, 0), ViewPoint(0.9f, 0), ViewPoint(0.5f, 0).x, 0, 1},
        {ViewPoint(0, 0), ViewPoint(0, 0), ViewPoint(0, 0).x, -1, -1},
        {ViewPoint(0, 0), ViewPoint(0.2f, 0), ViewPoint(0, 0).x, -1, -1},
        {ViewPoint(0, 0), PF_Point(2000000000, 300), ViewPoint(0.5f, 0).x, 0, 1},
    };
    for (const auto& c : cases) {
        int curve = 0, segment = 0;
        const PF_Point hit = fView->PickEdgeAlongLine(c.start, c.end, &curve, &segment, 0, 0);
        EXPECT_NEAR(hit.x, c.expectedX, 2) << c.end.x;
        EXPECT_EQ(curve, c.curve) << c.end.x;
        EXPECT_EQ(segment, c.segment) << c.end.x;
    }
}

// A click inside a closed outline selects its points; outside every outline
// the fill leaks to the border and nothing is selected.
TEST_F(ZavoViewPickingTest, FloodSelectFindsTheEnclosingSegments)
{
    MeshLayer* layer = AddVectorLayer();
    AddSquare(layer, 0, 0, 0.5f);
    M_Mesh* mesh = layer->Mesh();
    fView->FloodSelect(ViewPoint(0, 0), 3, true, 20);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(mesh->Point(i)->fSelected) << i;
    fView->FloodSelect(ViewPoint(0.9f, 0.9f), 3, true, 20);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(mesh->Point(i)->fSelected) << i;
}

// What the view showed under a point, opaque; outside the view white.
TEST_F(ZavoViewPickingTest, SampleColorReadsTheShownPicture)
{
    fView->Graphics()->Clear(rgb_color{10, 20, 30, 40});
    const struct {
        PF_Point pt;
        rgb_color expected;
    } cases[] = {{PF_Point(5, 5), {10, 20, 30, 255}}, {PF_Point(-1, 5), {255, 255, 255, 255}},
                 {PF_Point(800, 5), {255, 255, 255, 255}}, {PF_Point(5, 600), {255, 255, 255, 255}}};
    for (const auto& c : cases) {
        const rgb_color got = fView->SampleColor(c.pt);
        EXPECT_EQ((std::vector<int>{got.r, got.g, got.b, got.a}),
                  (std::vector<int>{c.expected.r, c.expected.g, c.expected.b, c.expected.a}))
            << c.pt.x << " " << c.pt.y;
    }
}

// Tools reach the picks through their view, with the defaults of the calls.
TEST_F(ZavoViewPickingTest, ToolsPickThroughTheirView)
{
    MeshLayer* layer = AddVectorLayer();
    AddSquare(layer, 0, 0, 0.5f);
    Give("view", fView.get(), "ZavoView");
    Run(R"(
local function P(x, y) local p = PF.Point:new_local() tolua.takeownership(p) p:Set(x, y) return p end
local inside, edge = P(400, 300), P(535, 300)
shape = view:PickShape(inside)
curve, segment = view:PickEdge(edge)
layerHit = view:PickGlobalLayer(inside) ~= nil
globalShape = view:PickGlobalShape(inside) ~= nil
local hit
hit, walkCurve, walkSegment = view:PickEdgeAlongLine(inside, P(700, 300), -1, -1, -1, -1)
walkX = hit.x
point = view:PickPoint(P(535, 165))
white = view:SampleColor(P(-5, -5)).r
)");
    EXPECT_EQ(Number("shape"), 0);
    EXPECT_EQ(Number("curve"), 0);
    EXPECT_EQ(Number("segment"), 1);
    EXPECT_EQ(Text("layerHit"), "true");
    EXPECT_EQ(Text("globalShape"), "true");
    EXPECT_EQ(Number("walkCurve"), 0);
    EXPECT_NEAR(Number("walkX"), 535, 2);
    EXPECT_EQ(Number("point"), 2);
    EXPECT_EQ(Number("white"), 255);
}

// A bone is picked by its drawn outline; between bones the nearest one to the
// layer point, unless the pick must be exact.
TEST_F(ZavoViewPickingTest, BonesArePickedOrTheNearestOne)
{
    auto* bones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    fDoc.AddLayer(bones);
    fView->ResetView(2);
    M_Skeleton* skeleton = bones->Skeleton();
    for (float x : {-0.5f, 0.3f}) {
        M_Bone* bone = skeleton->AddBone(0);
        bone->fLength = 0.2f;
        bone->fRestMatrix.Identity();
        bone->fRestMatrix.Translate(x, 0.0f, 0.0f);
    }
    const struct {
        PF_Point pt;
        PF_Vector2 vec;
        bool exact;
        int expected;
    } cases[] = {
        {ViewPoint(-0.4f, 0), {-0.4f, 0}, true, 0},  {ViewPoint(0.45f, 0), {0.45f, 0}, true, 1},
        {ViewPoint(0.1f, 0.3f), {0.1f, 0.3f}, true, -1}, {ViewPoint(0.1f, 0.3f), {0.1f, 0.3f}, false, 1},
        {ViewPoint(-0.2f, 0.3f), {-0.2f, 0.3f}, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fView->PickBone(c.pt, c.vec, bones, c.exact, 3, -1), c.expected) << c.vec.x << " " << c.exact;
    EXPECT_EQ(fView->PickBone(ViewPoint(-0.4f, 0), PF_Vector2(-0.4f, 0), bones, true, 3, 0), -1);  // left out
    EXPECT_EQ(fView->PickBone(ViewPoint(0, 0), PF_Vector2(0, 0), nullptr, false, 3, -1), -1);
}

// Every face of a 3D layer can be picked, also in a mesh large enough for
// the canvas to thin it while the user drags.
TEST_F(ZavoViewPickingTest, EveryFaceOfALarge3DLayerIsPickable)
{
    auto* layer = new Mesh3DLayer;
    fDoc.AddLayer(layer);
    fDoc.SetSelLayer(layer, false, false);
    fView->ResetView(2);
    M_Mesh3D& mesh = *layer->Mesh();
    for (const PF_Vector3& p : {PF_Vector3(-0.6f, 0.5f, 0), PF_Vector3(-0.55f, 0.5f, 0), PF_Vector3(-0.6f, 0.45f, 0),
                                PF_Vector3(-0.1f, -0.1f, 0), PF_Vector3(0.1f, -0.1f, 0), PF_Vector3(0.1f, 0.1f, 0)})
        mesh.AddPoint(p);
    const int picked = 7;  // past the share of faces a thinned mesh draws
    for (int i = 0; i < 10; ++i)
        i == picked ? mesh.AddFace(3, 4, 5) : mesh.AddFace(0, 1, 2);  // the others: a sliver in a corner
    layer->fMaxDrawFaces = 5;
    layer->f3DOptions.fShadingMode = 0;
    EXPECT_EQ(fView->PickFace(ViewPoint(0.05f, -0.05f), 3), picked);
    EXPECT_EQ(fView->PickFace(ViewPoint(0.5f, -0.5f), 3), -1);
}

// A 3D layer in a moved group is picked where the group shows it.
TEST_F(ZavoViewPickingTest, AFaceIsPickedWhereItsGroupPlacesIt)
{
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    group->fTranslation.value = PF_Vector3(0.5f, 0.0f, 0.0f);
    group->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.0f, 0.0f));
    auto* solid = new Mesh3DLayer;
    group->AddLayer(solid);
    fDoc.SetSelLayer(solid, false, false);
    fView->ResetView(2);
    M_Mesh3D& faces = *solid->Mesh();
    for (const PF_Vector3& p : {PF_Vector3(-0.1f, -0.1f, 0), PF_Vector3(0.1f, -0.1f, 0), PF_Vector3(0.1f, 0.1f, 0)})
        faces.AddPoint(p);
    faces.AddFace(0, 1, 2);
    solid->f3DOptions.fShadingMode = 0;
    EXPECT_EQ(fView->PickFace(ViewPoint(0.55f, -0.05f), 3), 0);
    EXPECT_EQ(fView->PickFace(ViewPoint(0.05f, -0.05f), 3), -1);
}

// On a canvas of two pixels to the point the picks draw in the finer pixels:
// a walk finds every upright edge it crosses, wherever the edge falls between
// two of the points it samples; a gap in an outline is measured in the view's
// pixels; a face is picked where the point shows it.
TEST_F(ZavoViewPickingTest, PicksOnADoubleDensityCanvasFindWhatThePointShows)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    const bool openGL = ZavoGlobals::DisableAllOpenGL;
    ZavoGlobals::DisableAllOpenGL = true;
    {
        int argc = 1;
        char name[] = "picking";
        char* argv[] = {name};
        QApplication application(argc, argv);
        auto* window = new PF_Wnd("canvas", PF_Rect(0, 0, 799, 599), false, 0, nullptr);
        auto* layer = new PF_Layer();
        layer->SetShape(800, 600);
        auto* view = new ZavoView(PF_Rect(0, 0, 799, 599), &fDoc, 0, false);
        layer->AddChild(view);
        window->AddLayer(layer);
        window->Show();
        EXPECT_EQ(window->PixelScale(), 2);  // going on, the test leaves the settings as it found them
        M_Mesh& mesh = *AddVectorLayer()->Mesh();
        constexpr int kEdges = 8;
        for (int i = 0; i < kEdges; ++i) {
            const float x = (150.0f + 60.25f * static_cast<float>(i) - 400.0f) / 270.0f;
            AddCurve(mesh, {{x, -0.5f}, {x, 0.5f}}, false, {});
        }
        view->ResetView(2);
        for (int i = 0; i < kEdges; ++i) {
            const int x = 150 + 60 * i;
            int curve = -1, segment = -1;
            view->PickEdgeAlongLine(PF_Point(x - 20, 300), PF_Point(x + 20, 300), &curve, &segment, -1, -1);
            EXPECT_EQ(curve, i);
            curve = segment = -1;
            view->PickEdgeAlongCurve(PF_Point(x - 20, 300), PF_Point(x - 7, 305), PF_Point(x + 7, 295),
                                     PF_Point(x + 20, 300), &curve, &segment, -1, -1, false, false);
            EXPECT_EQ(curve, i);
        }
        M_Mesh& outline = *AddVectorLayer()->Mesh();
        // Three sides of a square, open at the top by 15 pixels.
        AddCurve(outline, {{-0.4f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.344f, 0.5f}},
                 false, {});
        for (int i = 0; i < outline.Curve(0)->CountPoints(); ++i)
            outline.Curve(0)->SetCurvature(i, 0.0f, 0);
        view->ResetView(2);
        view->FloodSelect(ViewPoint(0, 0), 3, true, 20);
        EXPECT_TRUE(outline.Point(2)->fSelected);
        auto* solid = new Mesh3DLayer;
        fDoc.AddLayer(solid);
        fDoc.SetSelLayer(solid, false, false);
        M_Mesh3D& faces = *solid->Mesh();
        for (const PF_Vector3& p : {PF_Vector3(0.2f, -0.4f, 0), PF_Vector3(0.4f, -0.4f, 0), PF_Vector3(0.4f, -0.2f, 0)})
            faces.AddPoint(p);
        faces.AddFace(0, 1, 2);
        solid->f3DOptions.fShadingMode = 0;
        EXPECT_EQ(view->PickFace(ViewPoint(0.35f, -0.35f), 3), 0);
        EXPECT_EQ(view->PickFace(ViewPoint(-0.35f, 0.35f), 3), -1);
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ZavoGlobals::DisableAllOpenGL = openGL;
    qunsetenv("QT_SCALE_FACTOR");
}

// An outline with a gap narrower than the gap size still encloses; walking a
// curve past an edge near its start skips that edge when asked.
TEST_F(ZavoViewPickingTest, GapsAndSkippedStarts)
{
    MeshLayer* layer = AddVectorLayer();
    M_Mesh& mesh = *layer->Mesh();
    // Three sides of a square, open at the top by 10 pixels (0.037 units).
    AddCurve(mesh, {{-0.4f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.363f, 0.5f}}, false,
             {});
    for (int i = 0; i < mesh.Curve(0)->CountPoints(); ++i)
        mesh.Curve(0)->SetCurvature(i, 0.0f, 0);
    fView->FloodSelect(ViewPoint(0, 0), 3, true, 20);
    EXPECT_TRUE(mesh.Point(2)->fSelected);
    fView->FloodSelect(ViewPoint(0, 0), 3, true, 0);
    EXPECT_FALSE(mesh.Point(2)->fSelected);  // without the gap the fill leaks

    const PF_Point start = ViewPoint(-0.52f, 0), end = ViewPoint(0.9f, 0);  // 5 pixels left of the left edge
    for (const auto& [skip, x] : {std::pair{false, -0.5f}, std::pair{true, 0.5f}}) {
        int curve = -1, segment = -1;
        const PF_Point hit = fView->PickEdgeAlongCurve(start, start, end, end, &curve, &segment, -1, -1, skip, false);
        EXPECT_NEAR(hit.x, ViewPoint(x, 0).x, 2) << skip;
        EXPECT_EQ(curve, 0) << skip;
    }
}

// Sizes, radii and points at the ends of the int range, as a script may name
// them: each pick searches only what lies in the view, and finds what is there.
TEST_F(ZavoViewPickingTest, PicksHoldAtTheEndsOfTheIntRange)
{
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    MeshLayer* layer = AddVectorLayer();
    AddSquare(layer, 0, 0, 0.5f);
    M_Mesh* mesh = layer->Mesh();
    for (int radius : {kMax, 1000000}) {
        fView->FloodSelect(ViewPoint(0, 0), radius, true, 20);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(mesh->Point(i)->fSelected) << radius << " " << i;
    }
    for (const PF_Point& far : {PF_Point(kMax, kMax), PF_Point(kMin, kMin)}) {
        fView->FloodSelect(far, 3, false, 20);
        EXPECT_FALSE(mesh->Point(0)->fSelected) << far.x;
    }
    // A curve out to the ends of the range is walked where it crosses the view.
    for (const bool skipNearStart : {false, true}) {
        int curve = -1, segment = -1;
        const PF_Point hit = fView->PickEdgeAlongCurve(PF_Point(kMin, 300), PF_Point(kMin, 300), PF_Point(kMax, 300),
                                                       PF_Point(kMax, 300), &curve, &segment, -1, -1, skipNearStart,
                                                       false);
        EXPECT_EQ(curve, 0) << skipNearStart;
        EXPECT_NEAR(hit.x, ViewPoint(-0.5f, 0).x, 2) << skipNearStart;
    }

    auto* solid = new Mesh3DLayer;
    fDoc.AddLayer(solid);
    fDoc.SetSelLayer(solid, false, false);
    fView->ResetView(2);
    M_Mesh3D& faces = *solid->Mesh();
    for (const PF_Vector3& p : {PF_Vector3(-0.1f, -0.1f, 0), PF_Vector3(0.1f, -0.1f, 0), PF_Vector3(0.1f, 0.1f, 0)})
        faces.AddPoint(p);
    faces.AddFace(0, 1, 2);
    solid->f3DOptions.fShadingMode = 0;
    EXPECT_EQ(fView->PickFace(ViewPoint(0.05f, -0.05f), kMax), 0);
}

// The preview of the shape the selection makes: nothing without a selected
// segment; a selected closed outline is filled in the selection colour.
TEST_F(ZavoViewPickingTest, ThePreviewShapeFillsTheSelection)
{
    MeshLayer* layer = AddVectorLayer();
    AddSquare(layer, 0, 0, 0.5f);
    XGraphics* g = fView->Graphics();
    // The fill is hatched: some pixels of a small block around the centre change.
    const auto changedAtCentre = [&] {
        int changed = 0;
        for (int y = 296; y < 304; ++y)
            for (int x = 396; x < 404; ++x)
                changed += g->PixelColor(x, y, false) != g->PixelColor(5, 5, false) ? 1 : 0;
        return changed;
    };
    for (bool selected : {false, true}) {
        for (int i = 0; i < 4; ++i)
            layer->Mesh()->Point(i)->fSelected = selected;
        g->Clear(rgb_color{1, 2, 3, 255});
        g->BeginDraw();
        fView->DrawPreviewShape(true, true);
        EXPECT_EQ(changedAtCentre() > 0, selected);
    }
}

// A curve that takes its shape from a profile curve previews along the path
// it is drawn with, not along its plain spine.
TEST_F(ZavoViewPickingTest, ThePreviewShapeFollowsACurvesProfile)
{
    MeshLayer* layer = AddVectorLayer();
    M_Mesh& mesh = *layer->Mesh();
    AddCurve(mesh, {{-0.5f, 0.0f}, {0.5f, 0.0f}}, false, {0, 1});
    AddCurve(mesh, {{-0.5f, -0.8f}, {0.0f, -0.5f}, {0.5f, -0.8f}}, false, {});  // a bump 0.3 high
    mesh.Curve(0)->fProfileRepeat = 1;
    const rgb_color selection = ZavoGlobals::SelCol;
    ZavoGlobals::SelCol = rgb_color{255, 0, 0, 255};
    XGraphics* g = fView->Graphics();
    const auto paintedNear = [&](PF_Point at) {
        int changed = 0;
        for (int y = at.y - 3; y <= at.y + 3; ++y)
            for (int x = at.x - 3; x <= at.x + 3; ++x)
                changed += g->PixelColor(x, y, false) != g->PixelColor(5, 5, false) ? 1 : 0;
        return changed > 0;
    };
    for (bool profiled : {false, true}) {
        SCOPED_TRACE(profiled ? "profiled" : "plain");
        mesh.Curve(0)->SetProfileCurveID(profiled ? 1 : -1);
        g->Clear(rgb_color{1, 2, 3, 255});
        g->BeginDraw();
        fView->DrawPreviewShape(false, true);
        EXPECT_EQ(paintedNear(ViewPoint(0, 0.3f)), profiled);
        EXPECT_EQ(paintedNear(ViewPoint(0, 0)), !profiled);
    }
    ZavoGlobals::SelCol = selection;
}

// A script may name a negative pick size: it picks at the point alone. A
// curve whose points are not numbers is never under the point, and a pick
// among groups nested deeper than a file would ever hold still answers.
TEST_F(ZavoViewPickingTest, HostilePickSizesAndLayersPickSoundly)
{
    MeshLayer* layer = AddVectorLayer();
    AddSquare(layer, 0, 0, 0.5f);
    const PF_Point inside = ViewPoint(0.1f, 0), edge = ViewPoint(0.5f, 0);
    for (const int size : {-100, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(fView->PickGlobalLayer(inside, size), layer);
        EXPECT_EQ(fView->PickShape(inside, -1, size), 0);
        EXPECT_EQ(fView->PickShape(ViewPoint(0.9f, 0.9f), -1, size), -1);
        int curve = -1, segment = -1;
        fView->ScriptPickEdge(edge, &curve, &segment, size);
        EXPECT_EQ(curve, 0);
    }
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    MeshLayer* broken = AddVectorLayer();
    AddSquare(broken, kNaN, kNaN, 0.5f);
    int curve = -1, segment = -1;
    fView->PickEdge(ViewPoint(0.9f, 0.9f), broken, &curve, &segment, 3, -1, -1);
    EXPECT_EQ(curve, -1);
    EXPECT_EQ(fView->PickGlobalLayer(ViewPoint(0.9f, 0.9f), 3), nullptr);

    auto* outer = new GroupLayer;
    fDoc.AddLayer(outer);
    GroupLayer* inner = outer;
    for (size_t level = 2; level < ZavoDocLimits::kMaxLayerDepth; ++level) {
        auto* group = new GroupLayer;
        inner->AddLayer(group);
        inner = group;
    }
    MeshLayer* deepest = AddVectorLayer(inner);
    AddSquare(deepest, 0.8f, 0.8f, 0.1f);
    fView->ResetView(2);
    EXPECT_EQ(fView->PickGlobalLayer(ViewPoint(0.8f, 0.8f), 3), deepest);
    EXPECT_EQ(fView->ScriptPickGlobalShape(ViewPoint(0.8f, 0.8f), -1, 3), deepest->Mesh()->Shape(0));
}

// The pass a pick waits for runs the tool's script, which may delete the layer
// the pick works on: the pick then looks at what the document holds after it.
TEST_F(ZavoViewPickingTest, APickLooksAtTheDocumentAsThePassItWaitsForLeftIt)
{
    const OffscreenWindowApplication application("picking");
    {
        ScriptLock lock;
        // The document keeps its last top-level layer.
        ASSERT_EQ(luaL_dostring(fHost->State(), "Tool = {} function Tool:DrawMe(si) si:DeleteLayer(si.layer) end"), 0);
    }
    ToolScript tool(fHost.get());
    tool.fTableName = "Tool";
    const struct {
        const char* name;
        bool (*pickGivesNothing)(ZavoView&, PF_Point, ZavoLayer*);
        bool bones = false;
    } picks[] = {
        {"PickBone", [](ZavoView& v, PF_Point p, ZavoLayer* l) { return v.PickBone(p, {0, 0}, l, false, 3, -1) < 0; },
         true},
        {"PickPoint", [](ZavoView& v, PF_Point p, ZavoLayer*) { return v.PickPoint(p, 3) < 0; }},
        {"PickShape", [](ZavoView& v, PF_Point p, ZavoLayer*) { return v.PickShape(p, -1, 3) < 0; }},
        {"ScriptPickEdge", [](ZavoView& v, PF_Point p, ZavoLayer*) {
             int curve = -1, segment = -1;
             v.ScriptPickEdge(p, &curve, &segment, 3);
             return curve < 0 && segment < 0;
         }},
        {"PickEdgeAlongLine", [](ZavoView& v, PF_Point p, ZavoLayer*) {
             int curve = -1, segment = -1;
             v.PickEdgeAlongLine(PF_Point(0, p.y), PF_Point(799, p.y), &curve, &segment, 0, 0);
             return curve < 0 && segment < 0;
         }},
        {"FloodSelect", [](ZavoView& v, PF_Point p, ZavoLayer*) { return v.FloodSelect(p, 2, true, 20), true; }},
    };
    AddVectorLayer();
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.name);
        auto* window = new PF_Wnd("canvas", PF_Rect(0, 0, 799, 599), false, 0, nullptr);
        auto* layer = new PF_Layer();
        layer->SetShape(800, 600);
        auto* view = new ZavoView(PF_Rect(0, 0, 799, 599), &fDoc, 0, false);
        layer->AddChild(view);
        window->AddLayer(layer);
        ZavoLayer* doomed = nullptr;
        if (pick.bones) {
            auto* bones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
            bones->Skeleton()->AddBone(0)->fLength = 0.5f;
            fDoc.AddLayer(bones);
            fDoc.SetSelLayer(bones, false, false);
            doomed = bones;
        } else {
            MeshLayer* vector = AddVectorLayer();
            AddSquare(vector, 0, 0, 0.5f);
            doomed = vector;
        }
        view->ResetView(2);
        view->fTool = &tool;
        view->DrawMe();  // waits for the window's paint
        EXPECT_TRUE(pick.pickGivesNothing(*view, ViewPoint(0.5f, 0), doomed));
        EXPECT_EQ(fDoc.CountLayers(), 1);
        delete window;
    }
}

// A pick waits for the pass the canvas asked for; a tool whose script closes
// the canvas window, and the view with it, while that pass draws its overlay
// leaves the pick nothing to give and no view to touch.
TEST_F(ZavoViewPickingTest, APickGivesNothingWhenThePassItWaitsForClosesTheView)
{
    const OffscreenWindowApplication application("picking");
    AddSquare(AddVectorLayer(), 0, 0, 0.5f);
    static PF_Wnd* window = nullptr;
    {
        ScriptLock lock;
        const lua_CFunction closeWindow = [](lua_State*) {
            delete window;
            window = nullptr;
            return 0;
        };
        lua_register(fHost->State(), "closeWindow", closeWindow);
        ASSERT_EQ(luaL_dostring(fHost->State(), "Tool = {} function Tool:DrawMe(si) closeWindow() end"), 0);
    }
    ToolScript tool(fHost.get());
    tool.fTableName = "Tool";
    const PF_Point inside = ViewPoint(0, 0);
    const struct {
        const char* name;
        bool (*pickGivesNothing)(ZavoView&, PF_Point);
    } picks[] = {
        {"PickGlobalLayer", [](ZavoView& v, PF_Point p) { return v.PickGlobalLayer(p, 3) == nullptr; }},
        {"PickShape", [](ZavoView& v, PF_Point p) { return v.PickShape(p, -1, 3) < 0; }},
        {"ScriptPickGlobalShape", [](ZavoView& v, PF_Point p) { return v.ScriptPickGlobalShape(p, -1, 3) == nullptr; }},
        {"SampleColor", [](ZavoView& v, PF_Point p) { return v.SampleColor(p) == rgb_color{255, 255, 255, 255}; }},
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.name);
        window = new PF_Wnd("canvas", PF_Rect(0, 0, 799, 599), false, 0, nullptr);
        auto* layer = new PF_Layer();
        layer->SetShape(800, 600);
        auto* view = new ZavoView(PF_Rect(0, 0, 799, 599), &fDoc, 0, false);
        layer->AddChild(view);
        window->AddLayer(layer);
        view->ResetView(2);
        view->fTool = &tool;
        view->DrawMe();  // waits for the window's paint
        EXPECT_TRUE(pick.pickGivesNothing(*view, inside));
        EXPECT_EQ(window, nullptr);
        delete window;
        window = nullptr;
    }
}
