// Point keys, shapes made of selected segments and the style of new shapes,
// through the script interface's calls.
#include "scriptapitest.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_colorvector.h"
#include "pf_baseimage.h"
#include "pf_graphics.h"
#include "workersettings.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <tuple>

namespace {

class ScriptShapesTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        fDoc.SetShape(640, 480);
        fLayer = new MeshLayer;
        fLayer->SetName("drawing");
        fDoc.AddLayer(fLayer);
        fDoc.SetSelLayer(fLayer, false, true);
    }
    void TearDown() override
    {
        gSelectedStyle = nullptr;
        ZavoGlobals::NewShapeProperties = nullptr;
        ScriptApiTest::TearDown();
    }
    M_Mesh* Mesh() { return fLayer->Mesh(); }
    // A closed triangle and an open two-point line, every point selected as listed.
    void Triangle(std::vector<int> selected = {0, 1, 2})
    {
        AddCurve(*Mesh(), {{0, 0}, {1, 0}, {0, 1}}, true, selected);
    }
    static PF_ColorVector Colour(AnimColor& channel, int frame) { return channel.GetValue(frame); }

    MeshLayer* fLayer = nullptr;
};

// Counts what a shape's outline is made of.
class RecordingGraphics : public PF_Graphics {
public:
    void BeginShape() override { ++fBegun; }
    void _AddBezier(PF_Vector2*) override { ++fBeziers; }
    bool EndShape() override { return ++fEnded, true; }
    int fBegun = 0, fBeziers = 0, fEnded = 0;
};

}  // namespace

// The outline of a closed shape has one piece per edge; an open curve's
// pieces that run into its ends are left out; a shape out of range draws nothing.
TEST_F(ScriptShapesTest, DrawShapeDrawsTheOutline)
{
    Triangle();
    AddCurve(*Mesh(), {{2, 0}, {3, 0}, {3, 1}}, false, {});
    for (const auto& edges : {std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}},
                              std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}}) {
        auto* shape = new M_Shape(0);
        for (const auto& [c, s] : edges)
            shape->AddEdge(c, s);
        Mesh()->AddShape(shape);
    }
    Mesh()->EvaluateDeadEnds(false);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 64, 32), PF_BaseImage::kOK);
    for (const auto& [id, beziers, begun] : {std::tuple{0, 3, 1}, std::tuple{1, 0, 1}, std::tuple{5, 0, 0}}) {
        RecordingGraphics graphics;
        graphics.AttachToImage(&image);
        Give("g", &graphics, "PF_Graphics");
        Give("mesh", Mesh(), "M_Mesh");
        fConsoleExpected = id == 5;
        Run("si:DrawShape(g, mesh, " + std::to_string(id) + ")");
        EXPECT_EQ(graphics.fBeziers, beziers) << id;
        EXPECT_EQ(graphics.fBegun, begun) << id;
        EXPECT_EQ(graphics.fEnded, begun) << id;
    }
    EXPECT_EQ(Console(), (std::vector<std::string>{"M_Mesh:Shape - out of range"}));
}

// Edges past their curve's points, which a script can add, and a curve
// without points draw nothing: the outline used to read beyond the curve.
TEST_F(ScriptShapesTest, DrawShapeSkipsEdgesPastTheirCurve)
{
    Triangle();
    Mesh()->AddCurve();
    auto* shape = new M_Shape(0);
    for (const auto& [c, s] : {std::pair{0, 0}, std::pair{0, 99}, std::pair{0, -1}, std::pair{1, 0}})
        shape->AddEdge(c, s);
    Mesh()->AddShape(shape);
    Mesh()->EvaluateDeadEnds(false);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 64, 32), PF_BaseImage::kOK);
    RecordingGraphics graphics;
    graphics.AttachToImage(&image);
    Give("g", &graphics, "PF_Graphics");
    Give("mesh", Mesh(), "M_Mesh");
    Run("si:DrawShape(g, mesh, 0)");
    EXPECT_EQ(graphics.fBeziers, 1);
    EXPECT_EQ(graphics.fEnded, 1);
}

// From another thread than the main one, nothing reaches the main window.
TEST_F(ScriptShapesTest, OtherThreadsDoNotReachTheWindow)
{
    Triangle();
    ScriptInterface context(&fDoc, nullptr);
    fShell.fPlaying = true;
    bool playing = true;
    std::thread([&] {
        playing = context.IsPlaying();
        context.Copy(nullptr);
        context.UpdateUI();
        context.ScriptCreateShape(true, false, -1, true, false, false, false);
    }).join();
    EXPECT_FALSE(playing);
    EXPECT_TRUE(fWindow.fReceived.empty());
    EXPECT_TRUE(fMainLayer.fReceived.empty());
    EXPECT_EQ(Mesh()->CountShapes(), 1);  // the model work itself is done
}

// Three selected points of a closed triangle make a filled shape of three
// edges; the same selection again restyles that shape; a shape made at 10
// is hidden by a transparent step key at 0.
TEST_F(ScriptShapesTest, CreateShapeMakesOrFindsTheShape)
{
    Triangle();
    AddCurve(*Mesh(), {{2, 0}, {3, 0}}, false, {});
    ZavoGlobals::FillCol = rgb_color{200, 10, 10, 255};
    Run("first = si:CreateShape(true) second = si:CreateShape(true, false, -1, false)");
    EXPECT_EQ(Number("first"), 0);
    EXPECT_EQ(Number("second"), 0);
    ASSERT_EQ(Mesh()->CountShapes(), 1);
    M_Shape* shape = Mesh()->Shape(0);
    EXPECT_EQ(shape->CountEdges(), 3);
    EXPECT_TRUE(shape->fFillAllowed && shape->fHasFill && shape->fHasOutline && shape->fSelected);
    EXPECT_EQ(shape->fMyStyle.fFillCol.value, (rgb_color{200, 10, 10, 255}));
    EXPECT_NEAR(shape->fMyStyle.fLineWidth, 1.0f / 480, 1e-6);
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{AppMessage::kRedrawViews}));
    EXPECT_TRUE(fDoc.fDirty);

    for (int i = 0; i < 3; ++i)
        Mesh()->Point(i)->fSelected = false;
    Mesh()->Point(3)->fSelected = Mesh()->Point(4)->fSelected = true;
    Run("line = si:CreateShape(true) outline = si:CreateShape(false, false, 10, false)");
    EXPECT_EQ(Number("line"), -1);
    EXPECT_EQ(Number("outline"), 1);
    M_Shape* late = Mesh()->Shape(1);
    EXPECT_FALSE(late->fHasFill);
    EXPECT_FALSE(late->fFillAllowed);
    for (AnimColor* channel : {&late->fMyStyle.fFillCol, &late->fMyStyle.fLineCol}) {
        ASSERT_EQ(channel->CountKeys(), 2);
        EXPECT_EQ(channel->GetKeyWhen(0), 0);
        EXPECT_EQ(channel->GetKeyWhen(1), 10);
        EXPECT_FLOAT_EQ(Colour(*channel, 5).a, 0.0f);
        EXPECT_FLOAT_EQ(Colour(*channel, 10).a, 1.0f);
        EXPECT_EQ(channel->GetKeyInterpMode(0), INTERP_STEP);
    }
    for (int i = 0; i < Mesh()->CountPoints(); ++i)
        Mesh()->Point(i)->fSelected = false;
    Run("none = si:CreateShape(false)");
    EXPECT_EQ(Number("none"), -1);
    EXPECT_EQ(Mesh()->CountShapes(), 2);
}

// Which existing shape a new one matches: any shape with matchAnyShape,
// else only filled ones; after a failed preview fill only the first shape, and
// a filled shape in an empty mesh is refused.
TEST_F(ScriptShapesTest, CreateShapeMatchesExistingShapes)
{
    const struct {
        const char* name;
        bool existingFilled;  // the triangle's shape already there (none when false and absent)
        bool present;
        bool filled;
        bool matchAny;
        uint8_t badFill;
        int result;
        int shapes;
    } cases[] = {
        {"new", false, false, true, false, 0, 0, 1},
        {"filled twin", true, true, true, false, 0, 0, 1},
        {"outline twin, filled only", false, true, true, false, 0, 1, 2},
        {"outline twin, any", false, true, false, true, 0, 0, 1},
        {"bad fill, empty mesh", false, false, true, false, 1, -1, 0},
        {"bad fill, filled twin first", true, true, true, false, 1, 0, 1},
        {"bad fill, outline first", false, true, true, false, 1, -1, 1},
    };
    for (const auto& c : cases) {
        M_Mesh mesh;
        AddCurve(mesh, {{0, 0}, {1, 0}, {0, 1}}, true, {0, 1, 2});
        if (c.present) {
            auto* shape = new M_Shape(0);
            for (int s = 0; s < 3; ++s)
                shape->AddEdge(0, s);
            shape->fHasFill = c.existingFilled;
            mesh.AddShape(shape);
        }
        gBadSelectedShape = c.badFill;
        ScriptInterface context(&fDoc, nullptr);
        EXPECT_EQ(context.CreateShape(c.filled, nullptr, &mesh, false, 0, 480, 0, c.matchAny, false, false), c.result)
            << c.name;
        EXPECT_EQ(mesh.CountShapes(), c.shapes) << c.name;
    }
    gBadSelectedShape = 0;
}

// A square of four two-point curves, listed out of walking order (bottom,
// top, right, left), with the corners shared: the mesh walks a shape's edges
// round the outline, so the twin of a shape made earlier must be found in that
// order too.
TEST_F(ScriptShapesTest, ATwinOfCurvesListedOutOfOrderIsFound)
{
    M_Mesh& mesh = *Mesh();
    const PF_Vector2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const PF_Vector2& at : corners) {
        auto* point = new M_Point(0);
        point->SetPos(at, 0);
        point->fSelected = true;
        mesh.TakePoint(point);
    }
    for (const auto& [from, to] : {std::pair{0, 1}, {2, 3}, {1, 2}, {3, 0}}) {
        auto* curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->AddPoint(mesh.Point(from), 0, 0);
        curve->AddPoint(mesh.Point(to), 1, 0);
    }
    Run("first = si:CreateShape(true) second = si:CreateShape(true)");
    EXPECT_EQ(Number("first"), 0);
    EXPECT_EQ(Number("second"), 0);
    EXPECT_EQ(mesh.CountShapes(), 1);
}

// A filled shape over outlined edges goes beneath them and shows no outline.
TEST_F(ScriptShapesTest, LowerBelowOutlinesPutsTheFillUnderTheLines)
{
    Triangle();
    Run("si:CreateShape(false) filled = si:CreateShape(true, true)");
    EXPECT_EQ(Number("filled"), 0);
    ASSERT_EQ(Mesh()->CountShapes(), 2);
    EXPECT_TRUE(Mesh()->Shape(0)->fHasFill);
    EXPECT_FALSE(Mesh()->Shape(0)->fHasOutline);
    EXPECT_FALSE(Mesh()->Shape(1)->fHasFill);
    EXPECT_TRUE(Mesh()->Shape(1)->fHasOutline);
}

// Without a vector layer to draw into there is no shape; the frame default
// is the layer's own frame, and keyed frames reach the timeline.
TEST_F(ScriptShapesTest, CreateShapeWorksOnTheDrawingLayerAtItsFrame)
{
    Triangle();
    fLayer->fTimingOffset = 10;
    fDoc.SetCurFrame(5, false, kMuteHonoured);
    Run("made = si:CreateShape(true)");
    EXPECT_EQ(Number("made"), 0);
    EXPECT_EQ(Mesh()->Shape(0)->fMyStyle.fFillCol.GetKeyWhen(1), 15);
    EXPECT_EQ(Mesh()->Shape(0)->fMyStyle.fFillCol.GetKeyWhen(0), 10);
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{AppMessage::kRedrawViews, 10034, 10036}));
    fDoc.AddLayer(ZavoLayer::CreateLayer(LT_IMAGE));
    fDoc.SetSelLayer(fDoc.Layer(1), false, true);
    Run("refused = si:CreateShape(true)");
    EXPECT_EQ(Number("refused"), -1);
}

// A point bound to a bone, moved on the canvas at frame 24, is keyed where
// the bone then shows it there; its selected key at 12 moves by the same
// rest-space offset while its key at 0 stays. Frame 0 ignores the bones.
TEST_F(ScriptShapesTest, PointKeysUndoTheBones)
{
    auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    fDoc.AddLayer(bones);
    fDoc.Root()->RemoveLayer(fLayer, true);
    bones->AddLayer(fLayer);
    for (int i = 0; i < 3; ++i) {
        M_Bone* bone = bones->fSkeleton.AddBone(0);
        bone->fAnimPos.SetValue(0, PF_Vector2(0.5f * static_cast<float>(i), 0));
        bone->fAnimAngle.SetValue(0, 0);
    }
    bones->fSkeleton.Bone(2)->fAnimAngle.SetValue(24, std::numbers::pi_v<float> / 2);
    AddCurve(*Mesh(), {{1.2f, 0}, {1.5f, 0.5f}}, false, {0});
    M_Point* point = Mesh()->Point(0);
    point->fParent = 2;
    Mesh()->Point(1)->fParent = 2;
    point->fAnimPos.SetValue(12, PF_Vector2(1.2f, 0.1f));
    point->fAnimPos.SetKeySelected(12, true);
    point->fAnimPos.SetKeySelected(0, true);
    fDoc.SetCurFrame(24, true, kMuteHonoured);
    const PF_Vector2 shown = point->fPos;
    EXPECT_GT((shown - PF_Vector2(1.2f, 0.1f)).Mag(), 0.5f);  // the bone moves it
    const PF_Vector2 target = shown + PF_Vector2(0.05f, -0.1f);
    point->fTempPos = shown;
    point->fPos = target;
    const PF_Vector2 restBefore = point->fAnimPos.GetValue(24);
    const auto context = Run("si:AddPointKeyframe(24, nil, true)");
    const PF_Vector2 restAfter = point->fAnimPos.GetValue(24);
    fDoc.SetCurFrame(23, true, kMuteHonoured);
    fDoc.SetCurFrame(24, true, kMuteHonoured);
    EXPECT_NEAR(point->fPos.x, target.x, 1e-4);
    EXPECT_NEAR(point->fPos.y, target.y, 1e-4);
    const PF_Vector2 at12 = point->fAnimPos.GetValue(12);
    EXPECT_NEAR(at12.x, 1.2f + (restAfter.x - restBefore.x), 1e-4);
    EXPECT_NEAR(at12.y, 0.1f + (restAfter.y - restBefore.y), 1e-4);
    EXPECT_NEAR(point->fAnimPos.GetValue(0).x, 1.2f, 1e-6);
    EXPECT_NEAR(point->fAnimPos.GetValue(0).y, 0.0f, 1e-6);
    EXPECT_NEAR(Mesh()->Point(1)->fAnimPos.GetValue(24).x, 1.5f, 1e-6);  // not selected
    EXPECT_TRUE(fLayer->fNeedsWarpMeshUpdate);

    fDoc.SetCurFrame(0, true, kMuteHonoured);
    point->fPos = PF_Vector2(2, 2);
    Run("si:AddPointKeyframe(0)");
    EXPECT_NEAR(point->fAnimPos.GetValue(0).x, 2.0f, 1e-6);
    EXPECT_NEAR(point->fAnimPos.GetValue(0).y, 2.0f, 1e-6);
}

// A flexibly bound point moved at frame 10 is keyed where the bone's
// deformation shows it there.
TEST_F(ScriptShapesTest, PointKeysUndoFlexibleBinding)
{
    auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    fDoc.AddLayer(bones);
    fDoc.Root()->RemoveLayer(fLayer, true);
    bones->AddLayer(fLayer);
    M_Bone* bone = bones->fSkeleton.AddBone(0);
    bone->fAnimPos.SetValue(0, PF_Vector2(0, 0));
    bone->fAnimAngle.SetValue(0, 0);
    bone->fLength = 1;
    bone->fStrength = 2;
    bone->fAnimAngle.SetValue(10, 0.6f);
    AddCurve(*Mesh(), {{0.6f, 0.1f}, {0.8f, 0.3f}}, false, {0});
    Mesh()->Point(0)->fParent = Mesh()->Point(1)->fParent = -2;
    fDoc.SetCurFrame(10, true, kMuteHonoured);
    M_Point* point = Mesh()->Point(0);
    const PF_Vector2 shown = point->fPos;
    ASSERT_GT((shown - PF_Vector2(0.6f, 0.1f)).Mag(), 0.05f);  // the bone moves it
    const PF_Vector2 target = shown + PF_Vector2(-0.05f, 0.07f);
    point->fTempPos = shown;
    point->fPos = target;
    Run("si:AddPointKeyframe(10)");
    fDoc.SetCurFrame(9, true, kMuteHonoured);
    fDoc.SetCurFrame(10, true, kMuteHonoured);
    EXPECT_NEAR(point->fPos.x, target.x, 1e-4);
    EXPECT_NEAR(point->fPos.y, target.y, 1e-4);
}

// A point distorted by another layer's mesh and moved at frame 10 keeps the
// user's move on its undistorted position.
TEST_F(ScriptShapesTest, PointKeysUndoADistortionMesh)
{
    auto* warp = new MeshLayer;
    fDoc.AddLayer(warp);
    AddCurve(*warp->Mesh(), {{-2, -2}, {3, -2}, {-2, 3}}, true, {});
    auto* triangle = new M_Shape(0);
    for (int s = 0; s < 3; ++s)
        triangle->AddEdge(0, s);
    warp->Mesh()->AddShape(triangle);
    const PF_Vector2 stretched[] = {{-2, -2}, {4, -2}, {-2, 3.5f}};
    for (int i = 0; i < 3; ++i)
        warp->Mesh()->Point(i)->fAnimPos.SetValue(10, stretched[i]);
    fLayer->fDistortionMeshLayer = warp;
    AddCurve(*Mesh(), {{0.5f, 0.5f}, {1, 0.2f}}, false, {0});
    fDoc.SetSelLayer(fLayer, false, true);
    fDoc.SetCurFrame(10, true, kMuteHonoured);
    M_Point* point = Mesh()->Point(0);
    const PF_Vector2 shown = point->fPos;
    ASSERT_GT((shown - PF_Vector2(0.5f, 0.5f)).Mag(), 0.1f);  // the mesh moves it
    const PF_Vector2 target = shown + PF_Vector2(0.2f, -0.1f);
    point->fTempPos = shown;
    point->fPos = target;
    Run("si:AddPointKeyframe(10)");
    const PF_Vector2 keyed = point->fAnimPos.GetValue(10);
    EXPECT_NEAR(keyed.x, 0.5f + (target.x - shown.x), 1e-5);
    EXPECT_NEAR(keyed.y, 0.5f + (target.y - shown.y), 1e-5);
    EXPECT_NEAR(point->fAnimPos.GetValue(0).x, 0.5f, 1e-6);
}

// A point that a smart-bone action pushes aside, moved at frame 10, is keyed
// without the push, so that the action puts it back where it was dropped.
TEST_F(ScriptShapesTest, PointKeysTakeOffTheSmartBonePush)
{
    auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    fDoc.AddLayer(bones);
    fDoc.Root()->RemoveLayer(fLayer, true);
    bones->AddLayer(fLayer);
    M_Bone* bone = bones->fSkeleton.AddBone(0);
    bone->fName = "B1";
    bone->fAnimPos.SetValue(0, PF_Vector2(0, 0));
    bone->fAnimAngle.SetValue(0, 0);
    AddCurve(*Mesh(), {{0.5f, 0.5f}, {1, 0.2f}}, false, {0});
    Mesh()->Point(0)->fParent = Mesh()->Point(1)->fParent = -1;  // the bone itself moves neither
    M_Point* point = Mesh()->Point(0);
    constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;
    bones->ActivatePose("B1", true);
    bone->fAnimAngle.SetValue(1, kQuarterTurn);
    point->fAnimPos.SetValue(1, PF_Vector2(0.8f, 0.5f));
    bones->ActivatePose(nullptr, false);
    bone->fAnimAngle.SetValue(10, kQuarterTurn);  // the action in full at frame 10
    fDoc.SetCurFrame(10, true, kMuteHonoured);
    const PF_Vector2 shown = point->fPos;
    ASSERT_NEAR(shown.x, 0.8f, 1e-4);  // the action pushes it
    const PF_Vector2 target = shown + PF_Vector2(0.1f, -0.2f);
    point->fTempPos = shown;
    point->fPos = target;
    Run("si:AddPointKeyframe(10)");
    EXPECT_NEAR(point->fAnimPos.GetValue(10).x, 0.6f, 1e-4);
    EXPECT_NEAR(point->fAnimPos.GetValue(10).y, 0.3f, 1e-4);
    fDoc.SetCurFrame(9, true, kMuteHonoured);
    fDoc.SetCurFrame(10, true, kMuteHonoured);
    EXPECT_NEAR(point->fPos.x, target.x, 1e-4);
    EXPECT_NEAR(point->fPos.y, target.y, 1e-4);
}

// Without a template the fallbacks; a selected style that defines what the
// template does not wins.
TEST_F(ScriptShapesTest, TheStyleOfNewShapes)
{
    ZavoGlobals::FillCol = rgb_color{1, 2, 3, 255};
    ZavoGlobals::LineCol = rgb_color{4, 5, 6, 255};
    Run(R"(
local f, l = si:NewShapeFillColor(), si:NewShapeLineColor()
plain = f.r .. f.g .. f.b .. " " .. l.r .. l.g .. l.b
width = si:NewShapeLineWidth()
si:SetNewShapeLineWidth(0.5))");
    EXPECT_EQ(Text("plain"), "123 456");
    EXPECT_NEAR(Number("width"), 1.0 / 480, 1e-7);

    M_Shape templ(0);
    templ.fMyStyle.fDefineLineCol = false;
    templ.fMyStyle.fDefineLineWidth = true;
    templ.fMyStyle.fLineCol.SetValue(0, PF_ColorVector{0, 0, 0, 1});
    templ.fMyStyle.fLineWidth = 0.01f;
    ZavoGlobals::NewShapeProperties = &templ;
    M_Style selected(0);
    selected.fLineCol.SetValue(0, PF_ColorVector{1, 0, 0, 1});
    selected.fLineWidth = 0.2f;
    gSelectedStyle = &selected;
    Run(R"(
local l = si:NewShapeLineColor()
chosen = l.r .. " " .. string.format("%.2f", si:NewShapeLineWidth())
si:SetNewShapeLineWidth(0.03))");
    EXPECT_EQ(Text("chosen"), "255 0.01");
    EXPECT_FLOAT_EQ(templ.fMyStyle.fLineWidth, 0.03f);
    templ.fMyStyle.fDefineLineWidth = false;
    Run("si:SetNewShapeLineWidth(0.04) width = si:NewShapeLineWidth()");
    EXPECT_FLOAT_EQ(selected.fLineWidth, 0.04f);
    EXPECT_NEAR(Number("width"), 0.04, 1e-7);
}

// Picking a shape's style hands it to the template and to every other selected shape.
TEST_F(ScriptShapesTest, PickAndPushStyleProperties)
{
    Triangle();
    for (int i = 0; i < 3; ++i) {
        auto* shape = new M_Shape(0);
        shape->AddEdge(0, i);
        shape->fSelected = i > 0;
        Mesh()->AddShape(shape);
    }
    Mesh()->Shape(0)->fMyStyle.fFillCol.SetValue(0, PF_ColorVector{0, 1, 0, 1});
    Mesh()->Shape(0)->fMyStyle.SetCurFrame(0, false, kMuteHonoured);
    M_Shape templ(0);
    ZavoGlobals::NewShapeProperties = &templ;
    Give("picked", Mesh()->Shape(0), "M_Shape");
    Run("si:PickStyleProperties(picked)");
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(Mesh()->Shape(i)->fMyStyle.fFillCol.value, (rgb_color{0, 255, 0, 255})) << i;
    EXPECT_EQ(templ.fMyStyle.fFillCol.value, (rgb_color{0, 255, 0, 255}));

    auto* fresh = new M_Shape(0);
    fresh->AddEdge(0, 0);
    Mesh()->AddShape(fresh);
    Give("fresh", fresh, "M_Shape");
    Run("si:PushStyleProperties(fresh) si:PushStyleProperties(nil) si:PickStyleProperties(nil)");
    EXPECT_EQ(fresh->fMyStyle.fFillCol.value, (rgb_color{0, 255, 0, 255}));
}

// With a style selected, picking gives that style the shape's look and
// pushing gives the shape the style's look; each keeps its own name and key.
// The selected style used to take the shape's empty name and its key, so that
// the document's shapes no longer found it once the document was saved and read.
TEST_F(ScriptShapesTest, PickAndPushWithASelectedStyleKeepTheStylesNames)
{
    Triangle();
    auto* shape = new M_Shape(0);
    shape->AddEdge(0, 0);
    shape->fMyStyle.fFillCol.SetValue(0, PF_ColorVector{0, 1, 0, 1});
    shape->fMyStyle.SetCurFrame(0, false, kMuteHonoured);
    Mesh()->AddShape(shape);
    auto* style = new M_Style(0);
    style->fName = "Ink";
    fDoc.AddStyle(style);
    const std::string key = style->fUUID.Buffer();
    ASSERT_FALSE(key.empty());
    gSelectedStyle = style;
    Give("shape", shape, "M_Shape");
    Run("si:PickStyleProperties(shape)");
    EXPECT_STREQ(style->fName.Buffer(), "Ink");
    EXPECT_EQ(style->fUUID.Buffer(), key);
    EXPECT_EQ(style->fFillCol.GetValue(0).AsColorStruct(), (rgb_color{0, 255, 0, 255}));

    const std::string ownKey = shape->fMyStyle.fUUID.Buffer();
    style->fFillCol.SetValue(0, PF_ColorVector{0, 0, 1, 1});
    Run("si:PushStyleProperties(shape)");
    EXPECT_STREQ(shape->fMyStyle.fName.Buffer(), "");
    EXPECT_EQ(shape->fMyStyle.fUUID.Buffer(), ownKey);
    EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), (rgb_color{0, 0, 255, 255}));
    EXPECT_STREQ(style->fName.Buffer(), "Ink");
    EXPECT_EQ(style->fUUID.Buffer(), key);
}

// A layer script on a render thread works on its job's copy of the style
// chosen in the style panel: picking a shape's style or setting the width of
// new shapes there used to write into the document's style while the main
// thread drew and edited it.
TEST_F(ScriptShapesTest, ARenderThreadKeepsToItsCopyOfTheSelectedStyle)
{
    Triangle();
    auto* shape = new M_Shape(0);
    shape->AddEdge(0, 0);
    shape->fMyStyle.fFillCol.SetValue(0, PF_ColorVector{0, 1, 0, 1});
    shape->fMyStyle.SetCurFrame(0, false, kMuteHonoured);
    shape->fMyStyle.fDefineFillCol = shape->fMyStyle.fDefineLineWidth = true;
    Mesh()->AddShape(shape);
    auto* style = new M_Style(0);
    style->fFillCol.SetValue(0, PF_ColorVector{1, 0, 0, 1});
    style->fLineWidth = 0.2f;
    fDoc.AddStyle(style);
    gSelectedStyle = style;
    M_Shape templ(0);
    templ.fMyStyle.fDefineFillCol = false;
    templ.fMyStyle.fDefineLineWidth = false;
    ZavoGlobals::NewShapeProperties = &templ;
    WorkerSettings settings;  // taken on the main thread, as a job's are
    rgb_color fill{};
    float width = 0;
    std::thread([&] {
        const WorkerSettings::Scope scope(settings);
        ScriptInterface context(&fDoc, nullptr);
        context.PickStyleProperties(shape);
        context.SetNewShapeLineWidth(0.5f);
        fill = context.NewShapeFillColor();
        width = context.NewShapeLineWidth();
    }).join();
    EXPECT_EQ(fill, (rgb_color{0, 255, 0, 255}));
    EXPECT_FLOAT_EQ(width, 0.5f);
    EXPECT_EQ(style->fFillCol.GetValue(0).AsColorStruct(), (rgb_color{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(style->fLineWidth, 0.2f);
}

// A layer script's CreateShape on a render thread neither clears nor heeds
// the mark the canvas's preview leaves on an outline it cannot fill: the
// worker used to wipe the main thread's mark, and the tool then filled it.
TEST_F(ScriptShapesTest, ARenderThreadLeavesTheCanvasMarkOfABadFill)
{
    Triangle();
    gBadSelectedShape = 1;
    WorkerSettings settings;
    int made = -2;
    std::thread([&] {
        const WorkerSettings::Scope scope(settings);
        ScriptInterface context(&fDoc, nullptr);
        made = context.ScriptCreateShape(true, false, 0, false, false, false, false);
    }).join();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(gBadSelectedShape, 1);
    gBadSelectedShape = 0;
}

// The interface's new and restyled shapes copy the template's or a picked
// shape's style links, which may name a style of another open document; the
// shape would keep it freed once that document goes. They take this
// document's style of the same name instead, or none.
TEST_F(ScriptShapesTest, ShapesLinkNoStyleOfAnotherDocument)
{
    auto* near = new M_Style(0);
    near->fName = "Ink";
    fDoc.AddStyle(near);
    struct Route {
        const char* script;
        const char* farName;  // the other document's style
        bool linksNear;       // else links nothing
    } routes[] = {  // on the shape s of this document, o of the other
        {"si:PushStyleProperties(s)", "Ink", true},
        {"s.fSelected = true  si:PickStyleProperties(o)", "Ink", true},
        {"si:CreateShape(true)", "Ink", true},
        {"si:CreateShape(true)", "Elsewhere", false},
    };
    Triangle();
    for (const Route& route : routes) {
        SCOPED_TRACE(std::string(route.script) + " " + route.farName);
        auto other = std::make_unique<ZavoDoc>();
        auto* far = new M_Style(0);
        far->fName = route.farName;
        other->AddStyle(far);
        auto* otherLayer = new MeshLayer;
        other->AddLayer(otherLayer);
        auto* o = new M_Shape(0);
        otherLayer->Mesh()->AddShape(o);
        o->fInheritedStyle = far;
        o->fInheritedStyleName = far->fUUID;
        M_Shape templ(0);
        templ.fInheritedStyle = far;
        templ.fInheritedStyleName = far->fUUID;
        ZavoGlobals::NewShapeProperties = &templ;
        while (Mesh()->CountShapes() > 0)
            Mesh()->DeleteShape(0);
        auto* s = new M_Shape(0);
        s->AddEdge(0, 0);
        Mesh()->AddShape(s);
        Give("o", o, "M_Shape");
        Give("s", s, "M_Shape");
        Run(std::string("ok, why = pcall(function() ") + route.script + " end)  why = tostring(why)");
        EXPECT_EQ(Text("ok"), "true") << Text("why");
        const M_Shape* linked = Mesh()->Shape(Mesh()->CountShapes() - 1);  // s, or the shape made after it
        EXPECT_EQ(linked->fInheritedStyle, route.linksNear ? near : nullptr);
        EXPECT_STREQ(linked->fInheritedStyleName.Buffer(), route.linksNear ? near->fUUID.Buffer() : "");
        EXPECT_EQ(linked->fInheritedStyle2, nullptr);
        ZavoGlobals::NewShapeProperties = nullptr;
        other.reset();
        EXPECT_EQ(fDoc.IsStyleUsed(nullptr, nullptr), route.linksNear);
    }
}
