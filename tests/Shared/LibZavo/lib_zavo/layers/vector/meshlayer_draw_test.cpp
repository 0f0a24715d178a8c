// The vector layer on the editing canvas, in software: what each draw mode
// shows, the masking table, fills against Cairo, curves, point markers and
// handles, that a redraw leaves points and the context as it found them, and
// that one brush draws in several colours on several threads at once.
#include "meshlayer.h"

#include "bonelayer.h"
#include "layertestsupport.h"
#include "m_brush.h"
#include "m_shapestyle.h"
#include "meshrendersupport.h"
#include "meshtestsupport.h"
#include "pf_colorops.h"
#include "pf_imageops.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr rgb_color kRed{220, 30, 40, 255};
// The interface colours are set to plain values that differ from the fill, so the colour of a
// pixel tells which part of the drawing code produced it. Handles share the inactive colour.
constexpr rgb_color kInactive{0, 0, 255, 255};
constexpr rgb_color kElement{0, 200, 0, 255};
constexpr rgb_color kSelected{255, 0, 0, 255};
constexpr rgb_color kOnion{255, 0, 255, 255};
constexpr rgb_color kNone{0, 0, 0, 0};

// The settings a test changes, put back afterwards.
class CanvasSettings {
public:
    // The initialiser list saves the old values before the body overwrites them. The settings are
    // global, so an instance has to outlive the drawing it is meant for.
    explicit CanvasSettings(int quality)
        : fQuality(ZavoGlobals::QualityFlags), fInac(ZavoGlobals::InacCol), fElem(ZavoGlobals::ElemCol),
          fSel(ZavoGlobals::SelCol), fOnion(ZavoGlobals::OnionSkinColor), fHandle(ZavoGlobals::HandleCol)
    {
        ZavoGlobals::QualityFlags = quality;
        ZavoGlobals::InacCol = kInactive;
        ZavoGlobals::ElemCol = kElement;
        ZavoGlobals::SelCol = kSelected;
        ZavoGlobals::HandleCol = kInactive;
        ZavoGlobals::OnionSkinColor = kOnion;
    }
    ~CanvasSettings()
    {
        ZavoGlobals::QualityFlags = fQuality;
        ZavoGlobals::InacCol = fInac;
        ZavoGlobals::ElemCol = fElem;
        ZavoGlobals::SelCol = fSel;
        ZavoGlobals::OnionSkinColor = fOnion;
        ZavoGlobals::HandleCol = fHandle;
    }

private:
    int fQuality;
    rgb_color fInac, fElem, fSel, fOnion, fHandle;
};

// Notes the markers and curve pieces it is asked for.
class MarkRecorder : public XGraphics {
public:
    // The colour is noted before the call is passed on, so the marker is still drawn and pixel
    // counts stay valid beside the recorded ones.
    void DrawMarker(float x, float y) override
    {
        markers.push_back(fColor);
        XGraphics::DrawMarker(x, y);
    }
    void DrawFatMarker(float x, float y, float size) override
    {
        fatMarkers.push_back(fColor);
        XGraphics::DrawFatMarker(x, y, size);
    }
    void _DrawBezier(PF_Vector2* p) override
    {
        ++beziers;
        XGraphics::_DrawBezier(p);
    }
    std::vector<rgb_color> markers, fatMarkers;
    int beziers = 0;
};

struct Canvas {
    Canvas()
    {
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(image.Initialize(kSceneWidth, kSceneHeight, 32), 0);
        // Starts from transparent black. Count skips pixels with zero alpha, so the untouched
        // background does not pass for black drawing.
        PF_ImageOps::Clear(&image, kNone);
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&image), 0);
        g.EnableExternalRaster(true);
        g.BeginDraw();
        g.ResetTransformMatrix();
    }
    // mode and status are copies whose addresses go to DrawMe, so anything it writes into them
    // ends with this call.
    void Draw(MeshScene& scene, ZavoLayerDrawMode mode, ZavoLayer* current, ZavoDrawStatus status = 0)
    {
        scene.layer->DrawMe(&scene.doc, &g, &image, &mode, current, &status, nullptr);
    }
    // Matches the colour exactly. Blended edge pixels have other values and are missed, so the
    // tests compare the result with a threshold such as 1000 instead of an exact area.
    int Count(rgb_color c) const
    {
        int n = 0;
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x) {
                rgb_color p{};
                (void)image.ReadColor(x, y, &p);
                n += p.r == c.r && p.g == c.g && p.b == c.b && p.a != 0;
            }
        return n;
    }
    // The image is declared before the context attached to it, so the context is destroyed first.
    PF_BaseImage image;
    MarkRecorder g;
};

// A filled square on a closed curve of four smooth points.
void SquareScene(MeshScene& scene)
{
    const int c = scene.AddCurve({{-0.5f, -0.4f}, {0.4f, -0.4f}, {0.4f, 0.5f}, {-0.5f, 0.5f}}, true, 0.0f);
    SetFill(scene.AddShape({c}, true, false), kRed);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
}

TEST(MeshLayerDraw, EachDrawModeShowsWhatItIsFor)
{
    const CanvasSettings settings(LDQ_WIREFRAME | LDQ_FILLS | LDQ_OUTLINES | LDQ_TRANSPARENCY);
    struct Case {
        ZavoLayerDrawMode mode;
        bool current;  // the layer is the current layer (else another one is)
        bool shapes, curves, markers;
        rgb_color curveColour;
    };
    // Modes 1 and 4 show the shapes alone, 0 and 3 add the curves in the inactive colour, and 2
    // swaps the shapes for curves in the element colour with markers. Modes 5 and 9 draw nothing
    // here; 9 is asked while another layer is current.
    const Case cases[] = {
        {0, false, true, true, false, kInactive},  {1, true, true, false, false, kNone},
        {2, true, false, true, true, kElement},     {3, false, true, true, false, kInactive},
        {4, false, true, false, false, kNone},      {5, true, false, false, false, kNone},
        {9, false, false, false, false, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        MeshScene scene;
        SquareScene(scene);
        scene.layer->fQualityFlags |= LDQ_WIREFRAME;  // its curves show while another layer is current
        auto* other = new MeshLayer();
        scene.doc.AddLayer(other);
        ZavoLayer* current = c.current ? static_cast<ZavoLayer*>(scene.layer) : other;
        scene.doc.SetSelLayer(current, false, false);
        Canvas canvas;
        canvas.Draw(scene, c.mode, current);
        EXPECT_EQ(canvas.Count(kRed) > 1000, c.shapes);
        if (c.curves)
            EXPECT_GT(canvas.Count(c.curveColour), 100);
        else
            EXPECT_EQ(canvas.Count(kInactive) + canvas.Count(kElement), 0);
        // One marker for each of the square's four points.
        EXPECT_EQ(canvas.g.markers.size(), c.markers ? 4u : 0u);
        // DrawMe has to leave the matrix stack and the draw mode as they were, or whatever is
        // drawn next on the same context would be displaced or masked.
        EXPECT_EQ(canvas.g.fMatrixIndex, 0);
        EXPECT_EQ(canvas.g.fDrawMode, 1u);
    }
}

TEST(MeshLayerDraw, OnionSkinsTintTheFills)
{
    const CanvasSettings settings(LDQ_WIREFRAME | LDQ_FILLS | LDQ_TRANSPARENCY);
    MeshScene scene;
    SquareScene(scene);
    scene.doc.fOnionsColored = true;
    Canvas canvas;
    canvas.Draw(scene, 8, nullptr);
    EXPECT_EQ(canvas.Count(kRed), 0);
    // The onion colour scaled by the fill's brightness: (220 + 30 + 40) / 3 = 96.67 of 255.
    const float k = (220.0f + 30.0f + 40.0f) / 3.0f / 255.0f;
    // 255 x 0.379 is 96.67, which rounds to 97, so the expected tint is (97, 0, 97). The onion
    // colour has no green, so that channel stays 0 at any brightness.
    const rgb_color tinted{static_cast<uint8_t>(std::lround(255 * k)), 0, static_cast<uint8_t>(std::lround(255 * k)),
                           255};
    EXPECT_GT(canvas.Count(tinted), 1000);
}

TEST(MeshLayerDraw, MaskingModesChooseTheShapeDrawMode)
{
    // Indexed by fMasking, 0 to 8: value 2 must give draw mode 12 and value 3 gives 20. Without
    // LDQ_MASKING the layer's setting is ignored and the mode is 1 for all nine values.
    const unsigned int table[] = {4, 1, 12, 20, 8, 16, 12, 8, 4};
    for (bool shown : {true, false}) {
        const CanvasSettings settings(LDQ_FILLS | (shown ? LDQ_MASKING : 0));
        for (int masking = 0; masking <= 8; ++masking) {
            SCOPED_TRACE(testing::Message() << "masking " << masking << (shown ? " shown" : " off"));
            MeshScene scene;
            SquareScene(scene);
            scene.layer->fMasking = masking;
            Canvas canvas;
            canvas.g.PushMask(true);
            // Taken before the drawing and read after it, so the check relies on DrawShapes
            // changing the mask in place and not replacing its buffer.
            const uint8_t* mask = canvas.g.fMask.get();
            ASSERT_NE(mask, nullptr);
            scene.layer->DrawShapes(&scene.doc, &canvas.g, &canvas.image, 0, nullptr, nullptr);
            EXPECT_EQ(static_cast<unsigned int>(scene.layer->fShapeDrawMode), shown ? table[masking] : 1u);
            EXPECT_EQ(canvas.g.fDrawMode, 1u);
            // Modes 6 and 7 start a new mask: only the shape is in it then.
            const bool cleared = shown && (masking == 6 || masking == 7);
            // The square does not reach the corner, so that pixel turns to zero only if the mask
            // was emptied first; otherwise it keeps the non-zero value it had after PushMask.
            EXPECT_EQ(mask[0] == 0, cleared) << "corner pixel of the mask";
        }
    }
}

TEST(MeshLayerDraw, FillsAgreeWithCairoFillingTheSameControlPoints)
{
    const CanvasSettings settings(LDQ_FILLS | LDQ_ANTIALIASING | LDQ_TRANSPARENCY);
    MeshScene scene(1.0f / 2.15f);
    // Concave stars, one with a square hole, and a smooth blob.
    std::vector<PF_Vector2> star, outer;
    // Ten points a tenth of a turn apart with radii alternating between 0.95 and 0.38 give five
    // spikes. The second star does the same with fourteen points and seven spikes.
    for (int i = 0; i < 10; ++i) {
        const float a = 0.6283185f * i + 0.3f;
        star.emplace_back(-1.3f + (i % 2 ? 0.38f : 0.95f) * std::cos(a), 0.6f + (i % 2 ? 0.38f : 0.95f) * std::sin(a));
    }
    for (int i = 0; i < 14; ++i) {
        const float a = 0.448799f * i + 0.3f;
        outer.emplace_back(1.1f + (i % 2 ? 0.52f : 1.05f) * std::cos(a), 0.6f + (i % 2 ? 0.52f : 1.05f) * std::sin(a));
    }
    SetFill(scene.AddShape({scene.AddCurve(star, true, 0.0f)}, true, false), kRed);
    const int o = scene.AddCurve(outer, true, 0.0f);
    const int hole = scene.AddCurve({{0.9f, 0.4f}, {1.3f, 0.4f}, {1.3f, 0.8f}, {0.9f, 0.8f}}, true, 0.0f);
    SetFill(scene.AddShape({o, hole}, true, false), rgb_color{30, 60, 200, 255});
    const int blob = scene.AddCurve({{-0.8f, -1.4f}, {0.2f, -1.0f}, {0.6f, -1.6f}, {-0.4f, -1.9f}}, true, 0.8f);
    SetFill(scene.AddShape({blob}, true, false), rgb_color{40, 170, 60, 255});
    // Moves the layer off the origin so that its own transform is part of the comparison. The
    // frame is set afterwards, once the value is in the channel.
    scene.layer->fTranslation.SetValue(0, PF_Vector3(0.1f, -0.05f, 0.0f));
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    scene.doc.SetSelLayer(scene.layer, false, false);

    Canvas canvas;
    // Mode 1 on the current layer draws shapes without curves or markers, so nothing but fills
    // adds coverage.
    canvas.Draw(scene, 1, scene.layer);
    const std::unique_ptr<PF_BaseImage> reference = CairoFill(scene);
    DumpImage(canvas.image, "draw-fills");
    // The limit is below 1 because two rasterisers may differ along antialiased edges.
    EXPECT_GE(AlphaOverlap(canvas.image, *reference), 0.99);
}

TEST(MeshLayerDraw, ShapesOfNoDrawingDrawNothing)
{
    const CanvasSettings settings(LDQ_FILLS | LDQ_OUTLINES | LDQ_TRANSPARENCY);
    MeshScene scene;
    SquareScene(scene);
    M_Shape* shape = scene.Mesh().Shape(0);
    auto drawnPixels = [&] {
        Canvas canvas;
        // DrawShape is called directly here, without DrawShapes, which is what chooses this mode
        // from the masking setting, so the test has to set it.
        scene.layer->fShapeDrawMode = 1;
        scene.layer->DrawShape(0, &scene.doc, &canvas.g, &canvas.image, 0, false, nullptr, nullptr);
        int drawn = 0;
        for (int y = 0; y < canvas.image.fHeight; ++y)
            for (int x = 0; x < canvas.image.fWidth; ++x)
                drawn += canvas.image.PixelAddress(x, y)[0] != 0;
        return drawn;
    };
    EXPECT_GT(drawnPixels(), 1000);
    shape->fHidden = true;
    EXPECT_EQ(drawnPixels(), 0);
    // Put back so that the next case fails to draw for one reason alone, the missing fill.
    shape->fHidden = false;
    shape->fHasFill = false;  // and no line width
    EXPECT_EQ(drawnPixels(), 0);
    // A damaged document's point never reaches the rasteriser.
    shape->fHasFill = true;
    scene.Mesh().Point(0)->fPos = PF_Vector2(std::nanf(""), 0.0f);
    EXPECT_EQ(drawnPixels(), 0);
}

TEST(MeshLayerDraw, CurvesDrawTheSegmentsBetweenVisiblePoints)
{
    const CanvasSettings settings(LDQ_WIREFRAME);
    struct Case {
        int points;
        bool closed;
        int hidden;  // -1 none
        int segments;
    };
    // A closed curve has as many segments as points, an open one has one fewer. A hidden point
    // removes the segments that touch it: the closed curve of four loses 1-2 and 2-3 and keeps 2,
    // while the open one has 3 and loses only 0-1 because point 0 is its end.
    const Case cases[] = {{2, false, -1, 1}, {2, true, -1, 2}, {4, true, -1, 4}, {4, true, 2, 2}, {4, false, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << (c.closed ? " closed" : " open") << " hidden " << c.hidden);
        MeshScene scene;
        std::vector<PF_Vector2> points;
        for (int i = 0; i < c.points; ++i)
            points.emplace_back(0.5f * std::cos(1.5f * i), 0.5f * std::sin(1.5f * i));
        scene.AddCurve(points, c.closed, 0.0f);
        if (c.hidden >= 0)
            scene.Mesh().Point(c.hidden)->fHidden = true;
        Canvas canvas;
        scene.layer->DrawCurves(&canvas.g, 0);
        EXPECT_EQ(canvas.g.beziers, c.segments);
        // The pen width is expected to be 1 again afterwards, since the context is shared with
        // later drawing.
        EXPECT_EQ(canvas.g.fPenWidth, 1);
    }
}

TEST(MeshLayerDraw, HandlesShowAroundSmoothPointsOnly)
{
    const CanvasSettings settings(LDQ_WIREFRAME);
    MeshScene scene;
    const int c = scene.AddCurve({{-0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.0f}, {0.0f, -0.5f}}, true, 0.3f);
    scene.Mesh().Curve(c)->SetCurvature(3, 0.0f, 0);  // a corner
    scene.layer->fQualityFlags |= LDQ_WIREFRAME;
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    scene.Mesh().Point(1)->fSelected = true;
    {
        Canvas canvas;
        scene.layer->DrawHandles(&canvas.g, true);
        // With the flag set only the selected point shows its handles, one on either side of it,
        // drawn as fat markers.
        EXPECT_EQ(canvas.g.fatMarkers.size(), 2u);
        EXPECT_TRUE(canvas.g.markers.empty());
    }
    {
        Canvas canvas;
        scene.layer->DrawHandles(&canvas.g);
        EXPECT_EQ(canvas.g.fatMarkers.size(), 2u);
        // Points 0 and 2 give two plain markers each. Point 3 has curvature 0 and gives none, and
        // the selected point 1 keeps its two fat ones.
        EXPECT_EQ(canvas.g.markers.size(), 4u);  // two more smooth points, not the corner
    }
}

TEST(MeshLayerDraw, AFreehandStrokeHidesItsOwnPointsUntilItEnds)
{
    const CanvasSettings settings(LDQ_WIREFRAME | LDQ_FILLS);
    MeshScene scene;
    std::vector<PF_Vector2> ten, five;
    for (int i = 0; i < 10; ++i)
        ten.emplace_back(-0.8f + 0.15f * i, 0.3f);
    for (int i = 0; i < 5; ++i)
        five.emplace_back(-0.8f + 0.15f * i, -0.3f);
    scene.AddCurve(ten, false, 0.0f);
    scene.doc.SetSelLayer(scene.layer, false, false);
    scene.doc.fCurrentTool = "PF_Freehand";
    // A fresh canvas for each call keeps the marker counts apart, while the layer carries what it
    // remembers of the stroke from one call to the next.
    auto markers = [&](ZavoDrawStatus status) {
        Canvas canvas;
        canvas.Draw(scene, 2, scene.layer, status);
        return canvas.g.markers.size();
    };
    EXPECT_EQ(markers(1), 10u);  // the stroke starts
    // The draw above must come before these points are added: it fixes where the stroke begins, at
    // point 10, so the five new ones stay unmarked while the status is 1.
    scene.AddCurve(five, false, 0.0f);
    EXPECT_EQ(markers(1), 10u);
    scene.doc.fCurrentTool = "PF_SelectPoints";
    // With another tool and status 0 the stroke is over: 10 + 5 markers appear, and the remembered
    // start goes back to 0.
    EXPECT_EQ(markers(0), 15u);
    EXPECT_EQ(scene.layer->fFreehandFirstPoint, 0);
}

TEST(MeshLayerDraw, BindingShowsEachBonesColour)
{
    const CanvasSettings settings(LDQ_WIREFRAME);
    ZavoDoc doc;
    doc.fWidth = kSceneWidth;
    doc.fHeight = kSceneHeight;
    auto* bones = new BoneLayer();
    doc.AddLayer(bones);
    for (int i = 0; i < 3; ++i)
        AddTestBone(bones->fSkeleton, "b", -1);
    bones->fSkeleton.Bone(1)->SetTags(4);
    auto* layer = new MeshLayer();
    // The vector layer has to be a child of the bone layer, because the points' fParent indexes
    // refer to that layer's skeleton.
    bones->AddLayer(layer);
    M_Mesh& mesh = layer->fMesh;
    // Deliberately not in point order: the middle point, index 1, is bound to bone 2, so colouring
    // by point index instead of bone index would be noticed.
    const int bound[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        M_Point* p = AddTestPoint(mesh, -0.5f + 0.5f * i, 0.0f);
        p->fParent = bound[i];
    }
    AddTestCurve(mesh, {0, 1, 2}, false);
    layer->fOrigin = PF_Vector2(0.0f, 0.6f);  // its arrows clear of the markers
    doc.SetSelLayer(layer, false, false);
    doc.fCurrentTool = "PF_BindPoints";
    doc.SetCurFrame(0, false, kMuteHonoured);

    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(kSceneWidth, kSceneHeight, 32), 0);
    PF_ImageOps::Clear(&image, kNone);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&image), 0);
    g.BeginDraw();
    g.ResetTransformMatrix();
    ZavoLayerDrawMode mode = 2;
    ZavoDrawStatus status = 0;
    layer->DrawMe(&doc, &g, &image, &mode, layer, &status, nullptr);
    auto colourAt = [&](float x) {
        rgb_color c{};
        // One layer unit is half the image height on both axes, measured from the centre, so x =
        // -0.5 is a quarter of the height left of the middle. The points have y = 0 and lie on the
        // centre row.
        EXPECT_TRUE(image.ReadColor(kSceneWidth / 2 + static_cast<int>(x * kSceneHeight / 2), kSceneHeight / 2, &c));
        return c;
    };
    // Hues (index x 47 + 47) for untagged bones; tag 4 is green.
    rgb_color hue0{}, hue2{};
    // Bone 0 gives 0 x 47 + 47 = 47 and bone 2 gives 2 x 47 + 47 = 141. Bone 1 carries a tag,
    // which takes the place of the hue from its index.
    PF_ColorOps::Hsv2Rgb(47, 255, 255, &hue0.r, &hue0.g, &hue0.b);
    PF_ColorOps::Hsv2Rgb(141, 255, 255, &hue2.r, &hue2.g, &hue2.b);
    const rgb_color green{64, 220, 64, 255};
    for (const auto& [x, want] : {std::pair{-0.5f, hue0}, std::pair{0.0f, hue2}, std::pair{0.5f, green}}) {
        const rgb_color got = colourAt(x);
        EXPECT_EQ(got.r, want.r) << x;
        EXPECT_EQ(got.g, want.g) << x;
        EXPECT_EQ(got.b, want.b) << x;
    }
}

TEST(MeshLayerDraw, ModeNineDrawsOnlyTheCurrentLayerAndEveryRedrawRestoresThePoints)
{
    const CanvasSettings settings(LDQ_WIREFRAME | LDQ_FILLS);
    MeshScene scene;
    SquareScene(scene);
    std::vector<PF_Vector2> before;
    for (int i = 0; i < scene.Mesh().CountPoints(); ++i)
        before.push_back(scene.Mesh().Point(i)->fPos);
    {
        Canvas canvas;
        // With no current layer, mode 9 must leave the canvas without the fill and still balance
        // the matrix stack.
        canvas.Draw(scene, 9, nullptr);
        EXPECT_EQ(canvas.Count(kRed), 0);
        EXPECT_EQ(canvas.g.fMatrixIndex, 0);
    }
    {
        // A preview without a document shows the shapes alone.
        Canvas canvas;
        ZavoLayerDrawMode mode = 4;
        scene.layer->DrawMe(nullptr, &canvas.g, &canvas.image, &mode, nullptr, nullptr, nullptr);
        EXPECT_GT(canvas.Count(kRed), 1000);
    }
    scene.doc.fCurrentTool = "PF_FollowCurve";
    for (ZavoLayerDrawMode mode : {0, 1, 2, 9}) {
        Canvas canvas;
        canvas.Draw(scene, mode, scene.layer);
        // Compared for exact equality: the positions have to be the same floats as before, not
        // values recalculated to nearly the same, or repeated redraws could make points drift.
        for (int i = 0; i < scene.Mesh().CountPoints(); ++i) {
            EXPECT_EQ(scene.Mesh().Point(i)->fPos.x, before[static_cast<size_t>(i)].x);
            EXPECT_EQ(scene.Mesh().Point(i)->fPos.y, before[static_cast<size_t>(i)].y);
        }
    }
}

TEST(MeshLayerDraw, ALayerWithA3DFormRendersInTheFormsPasses)
{
    MeshScene scene;
    SquareScene(scene);
    EXPECT_EQ(scene.layer->CountRenderPasses(), 1);
    const int c = scene.AddCurve({{0.6f, 0.6f}, {0.8f, 0.6f}, {0.8f, 0.8f}}, true, 0.0f);
    scene.AddShape({c}, true, false);
    // The count follows the number of shapes, one pass for each, until a 3D form exists; after
    // Update3D the form gives the count and the two shapes no longer matter.
    EXPECT_EQ(scene.layer->CountRenderPasses(), 2);
    scene.layer->f3DMode = 1;
    scene.layer->Update3D(false, nullptr);
    ASSERT_TRUE(scene.layer->f3DLayer);
    EXPECT_EQ(scene.layer->CountRenderPasses(), 1);
}

// The shipped brush "Brush502.png" in the application's brush list while it lives.
class ListedBrush {
public:
    ListedBrush() : fBrush((std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Brushes/Brush502.png").c_str(), 0)
    {
        // The list receives the address of the member, so this object must outlive every drawing
        // that looks the brush up.
        ZavoGlobals::BrushList.Add(&fBrush);
    }
    // Removes the last entry, not this brush by address, so nothing may be added to the list and
    // left there while this object lives.
    ~ListedBrush() { ZavoGlobals::BrushList.RemoveAt(ZavoGlobals::BrushList.Count() - 1); }
    // A copy would hold a brush of its own that was never listed, yet its destructor would still
    // remove an entry.
    ListedBrush(const ListedBrush&) = delete;
    ListedBrush& operator=(const ListedBrush&) = delete;

private:
    M_Brush fBrush;
};

// A wave stroked with the brush in `colour`, the same dabs on every drawing.
void BrushedWaveScene(MeshScene& scene, rgb_color colour)
{
    const int wave = scene.AddCurve({{-1.6f, 0.2f}, {-0.6f, 0.9f}, {0.4f, -0.5f}, {1.5f, 0.3f}}, false, 0.6f);
    M_Shape* shape = scene.AddShape({wave}, false, true);
    SetLine(shape, colour, 0.06f);
    shape->fMyStyle.fBrushName = "Brush502.png";
    // Random dabs would differ from one drawing to the next and make the byte comparison with the
    // reference meaningless.
    shape->fMyStyle.fBrushRandomize = false;
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
}

// Render threads draw documents that share one brush. Each drawing tints the
// brush for its own line colour, so two threads drawing it in two colours at
// once must each get what drawing alone gives.
TEST(MeshLayerDraw, OneBrushDrawsInTwoColoursOnTwoThreadsAsOnOne)
{
    const CanvasSettings settings(LDQ_OUTLINES | LDQ_TRANSPARENCY | LDQ_ANTIALIASING | LDQ_BRUSHES);
    const ListedBrush brush;
    const rgb_color colours[2] = {kRed, rgb_color{20, 60, 230, 255}};
    std::vector<std::unique_ptr<MeshScene>> scenes;
    std::vector<std::unique_ptr<Canvas>> alone;
    // Both references are drawn one after the other on this thread. Each colour has its own scene,
    // so the threads later share the brush but no document.
    for (const rgb_color colour : colours) {
        scenes.push_back(std::make_unique<MeshScene>());
        BrushedWaveScene(*scenes.back(), colour);
        alone.push_back(std::make_unique<Canvas>());
        alone.back()->Draw(*scenes.back(), 0, scenes.back()->layer);
    }
    for (const auto& canvas : alone) {
        int drawn = 0;
        for (int y = 0; y < canvas->image.fHeight; ++y)
            for (int x = 0; x < canvas->image.fWidth; ++x)
                drawn += canvas->image.PixelAddress(x, y)[0] != 0;
        // Two blank images would also agree, so a missing brush or stroke has to stop the test
        // here. The return happens before any thread has started; leaving with a joinable one
        // would end the program.
        ASSERT_GT(drawn, 1000) << "the stroke is stamped";
    }

    constexpr int kRounds = 12;
    // A thread adds to its own element alone, and the totals are read after both joins, so the
    // counters need no lock.
    int differing[2] = {0, 0};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the thread is already
    // running; the rest is shared by reference and outlives the threads.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                Canvas canvas;
                canvas.Draw(*scenes[static_cast<size_t>(t)], 0, scenes[static_cast<size_t>(t)]->layer);
                // A round counts as differing if a single byte is off. Twelve rounds give the two
                // threads repeated chances to tint the brush at the same moment.
                differing[t] += MaxByteDifference(canvas.image, alone[static_cast<size_t>(t)]->image) != 0;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(differing[0], 0);
    EXPECT_EQ(differing[1], 0);
}

}  // namespace
