// The layer tools driven as the canvas drives them: the pointer given in
// the layer's coordinates as they stand at each event. Where a layer ends up
// is checked against matrices built here from the gesture, with plain
// numbers, not the application's matrix type.
#include "factorytoolsfixture.h"

#include "pf_matrix.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A 3 x 3 affine matrix of the plane, row major.
using Affine = std::array<double, 9>;

Affine Multiply(const Affine& a, const Affine& b)
{
    Affine m {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return m;
}
Affine Translation(double x, double y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }
Affine Scaling(double x, double y) { return {x, 0, 0, 0, y, 0, 0, 0, 1}; }
Affine Turn(double a) { return {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; }
// `m` about the point (x, y).
Affine About(double x, double y, const Affine& m)
{
    return Multiply(Translation(x, y), Multiply(m, Translation(-x, -y)));
}
PF_Vector2 Apply(const Affine& m, PF_Vector2 p)
{
    return PF_Vector2(static_cast<float>(m[0] * p.x + m[1] * p.y + m[2]), static_cast<float>(m[3] * p.x + m[4] * p.y + m[5]));
}

class FactoryLayersTest : public FactoryToolsTest {
protected:
    // A square from (-0.2, -0.2) to (0.2, 0.2) in the layer at frame 0, its
    // origin at (0.1, 0).
    void DrawSquare()
    {
        PF_Vector2 first(-0.2f, -0.2f);
        Mesh().AddLonePoint(first, 0);
        for (PF_Vector2 next : {PF_Vector2(0.2f, -0.2f), PF_Vector2(0.2f, 0.2f), PF_Vector2(-0.2f, 0.2f)})
            Mesh().AppendPoint(next, 0);
        Mesh().SelectNone();
        fLayer->SetOrigin(PF_Vector2(0.1f, 0.0f));
    }
    // The drag with its points given in the parent's coordinates, each taken
    // into the layer's as the layer stands at that moment; it moves through
    // `path` (halfway when empty) to its end.
    void DragInParent(const char* tool, const Drag& drag, std::vector<PF_Vector2> path = {})
    {
        if (path.empty())
            path.push_back({(drag.from.x + drag.to.x) / 2, (drag.from.y + drag.to.y) / 2});
        path.push_back(drag.to);
        MouseEvent event;
        event.shiftKey = drag.shift;
        event.startVec = event.drawingStartVec = InLayer(drag.from);
        Call(tool, "OnMouseDown", event, InLayer(drag.from));
        for (PF_Vector2 at : path)
            Call(tool, "OnMouseMoved", event, InLayer(at));
        Call(tool, "OnMouseUp", event, InLayer(drag.to));
        ASSERT_TRUE(Console().empty()) << Console().front();
    }
    PF_Vector2 InLayer(PF_Vector2 p)
    {
        PF_Matrix m;
        fDoc.Layer(0)->GetLayerTransform(fDoc.CurrentFrame(), &m, nullptr);
        m.Invert();
        m.Transform(p);
        return p;
    }
    PF_Vector2 InParent(PF_Vector2 p, int frame)
    {
        PF_Matrix m;
        fDoc.Layer(0)->GetLayerTransform(frame, &m, nullptr);
        m.Transform(p);
        return p;
    }
};

constexpr double kQuarter = 1.5707963267948966;

// Each drag at frame 24 keys its channel there, leaves frame 0 alone, puts
// the square where the gesture says, and is one undo step.
TEST_F(FactoryLayersTest, TransformLayerMovesScalesAndTurnsAboutTheOrigin)
{
    const struct {
        const char* what;
        Drag drag;
        Affine expected;
    } cases[] = {
        {"move", {{0.0f, 0.0f}, {0.1f, 0.05f}}, Translation(0.1, 0.05)},
        {"a move kept straight by Shift", {{0.0f, 0.0f}, {0.1f, 0.03f}, false, true}, Translation(0.1, 0)},
        {"scale by the top right corner", {{0.2f, 0.2f}, {0.25f, 0.25f}}, About(0.1, 0, Scaling(1.5, 1.25))},
        {"scale in proportion", {{0.2f, 0.2f}, {0.25f, 0.22f}, false, true}, About(0.1, 0, Scaling(1.5, 1.5))},
        {"a quarter turn outside the box", {{0.4f, 0.0f}, {0.1f, 0.3f}}, About(0.1, 0, Turn(kQuarter))},
        {"a turn kept to steps by Shift", {{0.4f, 0.0f}, {0.1f + 0.3f * 0.62f, 0.3f * 0.78f}, false, true},
         About(0.1, 0, Turn(kQuarter / 2))},
    };
    const std::array<PF_Vector2, 4> corners {
        PF_Vector2(-0.2f, -0.2f), PF_Vector2(0.2f, -0.2f), PF_Vector2(0.2f, 0.2f), PF_Vector2(-0.2f, 0.2f)};
    DrawSquare();
    for (const auto& c : cases) {
        fDoc.SetCurFrame(24, false, kMuteHonoured);
        const std::string before = State();
        DragInParent("PF_TransformLayer", c.drag);
        ZavoLayer* layer = fDoc.Layer(0);
        for (const PF_Vector2& corner : corners) {
            ExpectNear(InParent(corner, 24), Apply(c.expected, corner), c.what, 1e-4f);
            ExpectNear(InParent(corner, 0), corner, c.what);
        }
        const bool keyed = layer->fTranslation.HasKey(24) || layer->fScale.HasKey(24) || layer->fRotationZ.HasKey(24);
        EXPECT_TRUE(keyed) << c.what;
        fDoc.Undo();
        ExpectState(before, c.what);
    }
}

// A turn past half a turn keys the angle the drag went through: dragged
// anticlockwise from 0 to 225 degrees about the origin at frame 24, the layer
// keys 225 degrees there, not -135, so that at frame 12 it has turned about
// half-way the same way. Shift's steps count from the whole turn as well.
TEST_F(FactoryLayersTest, TransformLayerKeysATurnPastHalfATurnWhole)
{
    const PF_Vector2 origin(0.1f, 0.0f);
    const auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return PF_Vector2(origin.x + 0.3f * static_cast<float>(std::cos(a)), 0.3f * static_cast<float>(std::sin(a)));
    };
    const struct {
        double to, keyed;  // degrees
        bool shift;
    } cases[] = {
        {225, 225, false},
        {-250, -250, false},
        {227, 225, true},
        {400, 400, false},  // more than a whole turn
    };
    DrawSquare();
    const std::string before = State();
    for (const auto& c : cases) {
        SCOPED_TRACE("to " + std::to_string(c.to) + (c.shift ? " with Shift" : ""));
        fDoc.SetCurFrame(24, false, kMuteHonoured);
        std::vector<PF_Vector2> way;
        const double step = c.to > 0 ? 20 : -20;
        for (double d = step; std::fabs(d) < std::fabs(c.to); d += step)
            way.push_back(at(d));
        DragInParent("PF_TransformLayer", {at(0), at(c.to), false, c.shift}, way);
        ZavoLayer* layer = fDoc.Layer(0);
        EXPECT_NEAR(layer->fRotationZ.GetValue(24), c.keyed * M_PI / 180.0, 1e-3);
        const double middle = layer->fRotationZ.GetValue(12) * 180.0 / M_PI;
        EXPECT_NEAR(middle, c.keyed / 2, std::fabs(c.keyed) / 6);
        fDoc.Undo();
        ExpectState(before, "undone");
    }
}

// At frame 0 a drag sets the layer's rest state: no key is added.
TEST_F(FactoryLayersTest, TransformLayerAtFrameZeroMovesTheRestState)
{
    DrawSquare();
    DragInParent("PF_TransformLayer", {{0.0f, 0.0f}, {-0.1f, 0.2f}});
    ZavoLayer* layer = fDoc.Layer(0);
    ExpectNear(InParent(PF_Vector2(0, 0), 0), PF_Vector2(-0.1f, 0.2f), "rest");
    ExpectNear(InParent(PF_Vector2(0, 0), 24), PF_Vector2(-0.1f, 0.2f), "later frames follow");
    EXPECT_FALSE(layer->fTranslation.HasKey(24));
}

// The box of blue overlay pixels the tool draws on a canvas view, in view
// pixels: left, top, right, bottom; all -1 when it draws none.
std::array<int, 4> OverlayBox(ScriptManager& host, ZavoDoc& doc, ZavoView& view)
{
    view.DrawViewContents();
    {
        // Only the tool's own marks: the canvas under them is cleared.
        const PF_image& image = view.Graphics()->fImage;
        for (int y = 0; y < image.fHeight; ++y)
            std::memset(image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes, 0, 4 * static_cast<size_t>(image.fWidth));
    }
    ScriptInterface context(&doc, &view);
    EXPECT_TRUE(host.CallDrawMe("PF_TransformLayer", context, view));
    const PF_image& image = view.Graphics()->fImage;
    std::array<int, 4> box {-1, -1, -1, -1};
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            const uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + 4 * x;
            if (p[3] < 128 || p[1] > p[3] / 2)
                continue;  // not the tool's blue
            box = box[0] < 0 ? std::array<int, 4> {x, y, x, y}
                             : std::array<int, 4> {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                                                   std::max(box[3], y)};
        }
    return box;
}

// The layer's box in view pixels: its corners where the layer puts them.
std::array<int, 4> ExpectedBox(ZavoView& view, ZavoLayer& layer, int frame, PF_Vector2 low, PF_Vector2 high)
{
    PF_Matrix m;
    layer.GetFullTransform(frame, &m, nullptr);
    // The view's mapping from the document points under two of its pixels.
    PF_Matrix document;
    const PF_Vector2 origin = view.Point2Vec(PF_Point(0, 0), &document);
    const PF_Vector2 far = view.Point2Vec(PF_Point(100, 100), &document);
    std::array<int, 4> box {1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (PF_Vector2 corner : {low, PF_Vector2(high.x, low.y), high, PF_Vector2(low.x, high.y)}) {
        m.Transform(corner);
        const int x = static_cast<int>(std::lround((corner.x - origin.x) * 100 / (far.x - origin.x)));
        const int y = static_cast<int>(std::lround((corner.y - origin.y) * 100 / (far.y - origin.y)));
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
    return box;
}

void ExpectBoxNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected, const char* what)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << what << " edge " << i;
}

// The box the tool draws follows the layer: after a drag it stands where the
// layer went, and after another layer is chosen it is that layer's.
TEST_F(FactoryLayersTest, TransformLayerDrawsTheBoxWhereTheCurrentLayerStands)
{
    ZavoGlobals::DisableAllOpenGL = true;
    ZavoView view(PF_Rect(0, 0, 319, 239), &fDoc, 0, false);
    view.ResetView(2);
    DrawSquare();
    auto* other = new MeshLayer;
    other->SetName("Other");
    PF_Vector2 first(-0.6f, 0.3f), second(-0.4f, 0.5f);
    other->Mesh()->AddLonePoint(first, 0);
    other->Mesh()->AppendPoint(second, 0);
    fDoc.AddLayer(other);
    fDoc.DepthSort();
    fDoc.SetSelLayer(fDoc.Layer(0), false, true);
    const PF_Vector2 low(-0.2f, -0.2f), high(0.2f, 0.2f);
    const auto drawn = [&] { return OverlayBox(fHost, fDoc, view); };
    std::array<int, 4> box = drawn();
    ExpectBoxNear(box, ExpectedBox(view, *fDoc.Layer(0), 0, low, high), "at rest");

    DragInParent("PF_TransformLayer", {{0.0f, 0.0f}, {0.3f, -0.1f}});
    box = drawn();
    ExpectBoxNear(box, ExpectedBox(view, *fDoc.Layer(0), 0, low, high), "moved");
    ExpectBoxNear(box, ExpectedBox(view, *other, 0, PF_Vector2(0.1f, -0.3f), PF_Vector2(0.5f, 0.1f)),
                  "the square moved by hand");

    DragInParent("PF_TransformLayer", {{0.6f, -0.1f}, {0.4f, 0.1f}});  // a quarter turn about the origin
    box = drawn();
    ExpectBoxNear(box, ExpectedBox(view, *fDoc.Layer(0), 0, low, high), "turned");

    fDoc.SetSelLayer(other, false, true);
    box = drawn();
    ExpectBoxNear(box, ExpectedBox(view, *other, 0, first, second), "the other layer");
    ASSERT_TRUE(Console().empty()) << Console().front();
    ZavoView::sSingleViewport = nullptr;
    ZavoGlobals::AssignFreshValues();
}

// The bar's fields key the position, the scale (in percent) and the angle
// (in degrees) at the current frame, each one undo step.
TEST_F(FactoryLayersTest, TransformLayerFieldsKeyTheTypedValues)
{
    DrawSquare();
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    const struct {
        const char* key;
        double value;
        Affine expected;
    } cases[] = {
        {"x", 0.3, Translation(0.3, 0)},
        {"y", -0.2, Translation(0, -0.2)},
        {"scaleX", 200.0, About(0.1, 0, Scaling(2, 1))},
        {"scaleY", 50.0, About(0.1, 0, Scaling(1, 0.5))},
        {"angle", 90.0, About(0.1, 0, Turn(kQuarter))},
    };
    for (const auto& c : cases) {
        const std::string before = State();
        Type("PF_TransformLayer", c.key, c.value);
        for (PF_Vector2 corner : {PF_Vector2(-0.2f, -0.2f), PF_Vector2(0.2f, 0.2f)})
            ExpectNear(InParent(corner, 24), Apply(c.expected, corner), c.key, 1e-4f);
        ExpectNear(InParent(PF_Vector2(0.2f, 0.2f), 0), PF_Vector2(0.2f, 0.2f), c.key);
        fDoc.Undo();
        ExpectState(before, c.key);
    }
}

// A click puts the origin under the pointer; the drawing stays put at the
// current frame, also on a turned and scaled layer, and turns then go about
// the new origin. One undo step.
TEST_F(FactoryLayersTest, SetOriginMovesTheOriginNotTheDrawing)
{
    DrawSquare();
    Type("PF_TransformLayer", "angle", 30.0);
    Type("PF_TransformLayer", "scaleX", 150.0);
    const std::array<PF_Vector2, 2> corners {PF_Vector2(-0.2f, -0.2f), PF_Vector2(0.2f, 0.2f)};
    const std::string before = State();
    std::vector<PF_Vector2> placed;
    for (PF_Vector2 corner : corners)
        placed.push_back(InParent(corner, 0));
    Click("PF_SetOrigin", {-0.15f, 0.05f});
    ExpectNear(fDoc.Layer(0)->Origin(), PF_Vector2(-0.15f, 0.05f), "origin");
    for (size_t i = 0; i < corners.size(); ++i)
        ExpectNear(InParent(corners[i], 0), placed[i], "the drawing stays", 1e-5f);

    const PF_Vector2 pivot = InParent(PF_Vector2(-0.15f, 0.05f), 0);
    Type("PF_TransformLayer", "angle", 120.0);  // a further quarter turn
    const Affine quarter = About(pivot.x, pivot.y, Turn(kQuarter));
    for (size_t i = 0; i < corners.size(); ++i)
        ExpectNear(InParent(corners[i], 0), Apply(quarter, placed[i]), "turned about the new origin", 1e-4f);
    fDoc.Undo();
    fDoc.Undo();
    ExpectState(before, "set origin");
}

Affine Shear(double x, double y) { return {1, x, 0, y, 1, 0, 0, 0, 1}; }

// Pressed above the origin a sideways drag slants the layer so that the
// pressed point follows the pointer; pressed beside it, an up or down drag.
TEST_F(FactoryLayersTest, ShearLayerSlantsAboutTheOrigin)
{
    DrawSquare();
    const struct {
        const char* what;
        Drag drag;
        Affine expected;
    } cases[] = {
        {"sideways", {{0.1f, 0.2f}, {0.2f, 0.2f}}, About(0.1, 0, Shear(0.5, 0))},
        {"up", {{0.3f, 0.0f}, {0.3f, -0.1f}}, About(0.1, 0, Shear(0, -0.5))},
    };
    for (const auto& c : cases) {
        fDoc.SetCurFrame(24, false, kMuteHonoured);
        const std::string before = State();
        DragInParent("PF_ShearLayer", c.drag);
        for (PF_Vector2 corner : {PF_Vector2(-0.2f, -0.2f), PF_Vector2(0.2f, 0.2f)}) {
            ExpectNear(InParent(corner, 24), Apply(c.expected, corner), c.what, 1e-4f);
            ExpectNear(InParent(corner, 0), corner, c.what);
        }
        EXPECT_TRUE(fDoc.Layer(0)->fShear.HasKey(24)) << c.what;
        fDoc.Undo();
        ExpectState(before, c.what);
    }
}

// A drag in pixels turns the layer in depth; a point of it lands where the
// turns about X and then Y (about the origin) put it.
TEST_F(FactoryLayersTest, RotateLayerXYTurnsInDepth)
{
    DrawSquare();
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    const std::string before = State();
    MouseEvent event;
    event.startPt = event.pt = PF_Point(100, 100);
    Call("PF_RotateLayerXY", "OnMouseDown", event, {});
    event.pt = PF_Point(130, 80);  // 30 degrees about Y, -20 about X
    Call("PF_RotateLayerXY", "OnMouseUp", event, {});
    ASSERT_TRUE(Console().empty()) << Console().front();
    const double rx = -20 * kQuarter / 90, ry = 30 * kQuarter / 90;
    for (std::array<double, 2> p : {std::array<double, 2> {-0.2, -0.2}, std::array<double, 2> {0.2, 0.1}}) {
        // To the origin, about X, about Y, back.
        const double x = p[0] - 0.1, y = p[1];
        const double y1 = std::cos(rx) * y, z1 = std::sin(rx) * y;
        const double x2 = std::cos(ry) * x + std::sin(ry) * z1, z2 = -std::sin(ry) * x + std::cos(ry) * z1;
        PF_Matrix m;
        fDoc.Layer(0)->GetLayerTransform(24, &m, nullptr);
        PF_Vector3 v(static_cast<float>(p[0]), static_cast<float>(p[1]), 0);
        m.Transform(v);
        EXPECT_NEAR(v.x, x2 + 0.1, 1e-5);
        EXPECT_NEAR(v.y, y1, 1e-5);
        EXPECT_NEAR(v.z, z2, 1e-5);
    }
    EXPECT_NEAR(fDoc.Layer(0)->fRotationY.GetValue(0), 0, 1e-9);
    fDoc.Undo();
    ExpectState(before, "turned in depth");
}

// A click shows the switch layer's next child at the current frame, Shift
// the one before, round the ends; frame 0 keeps its choice; each click is
// one undo step.
TEST_F(FactoryLayersTest, SwitchLayerClicksCycleTheShownChild)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    fDoc.AddLayer(switchLayer);
    for (const char* name : {"A", "B", "C"}) {
        auto* child = new MeshLayer;
        child->SetName(name);
        switchLayer->AddLayer(child);
    }
    switchLayer->SetValue(0, "A");
    fDoc.SetSelLayer(switchLayer, false, false);
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    const struct {
        bool shift;
        const char* shown;
    } clicks[] = {{false, "B"}, {false, "C"}, {false, "A"}, {true, "C"}, {true, "B"}};
    for (const auto& click : clicks) {
        auto* shown = static_cast<SwitchLayer*>(fDoc.Layer(1));
        const std::string before = State();
        Click("PF_SwitchLayer", {0.0f, 0.0f}, click.shift);
        shown = static_cast<SwitchLayer*>(fDoc.Layer(1));
        EXPECT_STREQ(shown->GetValue(24), click.shown);
        EXPECT_TRUE(shown->SwitchValues()->HasKey(24));
        EXPECT_STREQ(shown->GetValue(0), "A");
        fDoc.Undo();
        ExpectState(before, click.shown);
        Click("PF_SwitchLayer", {0.0f, 0.0f}, click.shift);  // again, for the next click
    }
}

}  // namespace
