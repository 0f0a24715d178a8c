/*
 * Builds vector scenes in memory, renders one layer through the layer's own passes and measures
 * how far two images differ. Curves go in before shapes, because a shape names its edges by curve
 * and segment index. Adding, rendering and the Cairo reference all go through the scene's current
 * layer pointer, so after AddLayer they act on the new layer. Render resets images, contexts and
 * random seed on every call, so one RenderRun can serve several renders.
 */
#include "meshrendersupport.h"

#include "animchannel.h"
#include "pf_imageio.h"
#include "pf_imageops.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

MeshScene::MeshScene(float positionScale) : fPositionScale(positionScale)
{
    doc.fWidth = kSceneWidth;
    doc.fHeight = kSceneHeight;
    layer = new MeshLayer();
    doc.AddLayer(layer);
}

MeshLayer* MeshScene::AddLayer()
{
    // Curve indices count within one layer's mesh, so those returned before this call do not name
    // curves of the new layer.
    layer = new MeshLayer();
    doc.AddLayer(layer);
    return layer;
}

int MeshScene::AddCurve(const std::vector<PF_Vector2>& points, bool closed, float smoothness)
{
    M_Mesh& mesh = Mesh();
    M_Curve* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = closed;
    for (PF_Vector2 p : points) {
        // With a scale of 0.5, a point given at (1, -0.4) is stored at (0.5, -0.2).
        p = PF_Vector2(p.x * fPositionScale, p.y * fPositionScale);
        M_Point* point = new M_Point(0);
        point->SetPos(p, 0);
        point->fPos = p;
        point->fWidth.value = 1.0f;
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    // A second loop, so that all points are on the curve before any smoothness is set.
    for (int i = 0; i < curve->CountPoints(); ++i)
        curve->SetCurvature(i, smoothness, 0);
    mesh.RelinkCurvesAndPoints();
    curve->SetCurFrame(0, false, kMuteHonoured);
    // An open curve has two ends, reached by index 0 and -1; their flags are cleared after the
    // relink, as the last word on them.
    if (!closed) {
        mesh.Point(curve->PointIndexAt(0))->fDeadEnd = false;
        mesh.Point(curve->PointIndexAt(-1))->fDeadEnd = false;
    }
    return mesh.CountCurves() - 1;
}

M_Shape* MeshScene::AddShapeOnEdges(const std::vector<std::pair<int, int>>& edges, bool fill, bool outline)
{
    M_Shape* shape = new M_Shape(0);
    shape->fMesh = &Mesh();
    for (const auto& [curve, segment] : edges)
        shape->AddEdge(curve, segment);
    shape->fHasFill = fill;
    shape->fHasOutline = outline;
    Mesh().TakeShape(shape);
    return shape;
}

// Lists the edges curve by curve: curves 0 and 2 with two segments and one give (0,0), (0,1),
// (2,0). CairoFill relies on a curve's edges being consecutive, as it starts a new outline
// whenever the curve changes.
M_Shape* MeshScene::AddShape(const std::vector<int>& curves, bool fill, bool outline)
{
    std::vector<std::pair<int, int>> edges;
    for (int c : curves)
        for (int s = 0; s < Mesh().Curve(c)->CountSegments(); ++s)
            edges.emplace_back(c, s);
    return AddShapeOnEdges(edges, fill, outline);
}

// Writes both the value at frame 0 and the current value, so the width holds before and after the
// document is next set to a frame.
void SetWidth(M_Point* point, float width)
{
    point->fWidth.SetValue(0, width);
    point->fWidth.value = width;
}

void SetFill(M_Shape* shape, rgb_color colour)
{
    shape->fMyStyle.fFillCol.SetValue(0, colour);
    shape->fMyStyle.fFillCol.value = colour;
}

void SetLine(M_Shape* shape, rgb_color colour, float width)
{
    shape->fMyStyle.fLineCol.SetValue(0, colour);
    shape->fMyStyle.fLineCol.value = colour;
    shape->fMyStyle.fLineWidth = width;
}

RenderRun::RenderRun()
{
    style.fMinimizeRandomness = false;  // the goldens show frame-to-frame randomness
    // EXPECT and not ASSERT, because a fatal assertion returns from its function, which a
    // constructor does not allow.
    for (PF_BaseImage* image : {&target, &offscreen, &scratch})
        EXPECT_EQ(image->Initialize(kSceneWidth, kSceneHeight, 32), 0);
}

namespace {

void PrepareContext(XGraphics& g, const PF_image* image)
{
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(image), 0);
    g.SetSmoothing(true);
    g.SetBezierTolerance(2.0f);
    g.EnableExternalRaster(true);
    g.ResetTransformMatrix();
}

}  // namespace

void RenderRun::Render(MeshScene& scene)
{
    scene.doc.SetCurFrame(scene.doc.CurrentFrame(), false, kMuteHonoured);  // camera values
    // The target starts as the background and the layer's image fully transparent, so only what
    // the layer draws is composited over the background.
    PF_ImageOps::Clear(&target, background);
    PF_ImageOps::Clear(&offscreen, rgb_color{0, 0, 0, 0});
    PrepareContext(g, &offscreen);
    g.fRandom.Seed(12345);  // a render never depends on what the context drew before
    PrepareContext(direct, &target);
    // Both options are rewritten on each call, so the flags may be changed between two renders of
    // the same run.
    options.secondaryGraphics = useDirect ? &direct : nullptr;
    options.renderStyle = useStyle ? &style : nullptr;
    // After a render the lists hold the strokes of that render alone.
    g.strokes.clear();
    direct.strokes.clear();
    g.BeginDraw();
    direct.BeginDraw();
    for (int pass = 0; pass < scene.layer->CountRenderPasses(); ++pass)
        scene.layer->RenderMe(&scene.doc, &g, &target, &scratch, pass, &options);
    direct.EndDraw();
    g.EndDraw();
}

// Alphas 255 and 0 against 128 and 64 give (128 + 0) / (255 + 64), about 0.40. Two fully
// transparent images count as equal, which also avoids dividing by zero. The loops follow the size
// of a, so b must be at least as large.
double AlphaOverlap(const PF_image& a, const PF_image& b)
{
    double low = 0.0, high = 0.0;
    for (int y = 0; y < a.fHeight; ++y)
        for (int x = 0; x < a.fWidth; ++x) {
            const int pa = a.PixelAddress(x, y)[0], pb = b.PixelAddress(x, y)[0];
            low += std::min(pa, pb);
            high += std::max(pa, pb);
        }
    return high > 0.0 ? low / high : 1.0;
}

int MaxByteDifference(const PF_image& a, const PF_image& b)
{
    int worst = 0;
    for (int y = 0; y < a.fHeight; ++y) {
        const uint8_t* pa = a.PixelAddress(0, y);
        const uint8_t* pb = b.PixelAddress(0, y);
        // The bytes are widened to int before subtracting, so 10 against 250 gives -240 and counts
        // as 240.
        for (int i = 0; i < a.fWidth * 4; ++i)
            worst = std::max(worst, std::abs(pa[i] - pb[i]));
    }
    return worst;
}

bool SameBytes(const PF_image& a, const PF_image& b)
{
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight)
        return false;
    // Compares row by row over the pixels' own bytes, so any padding between rows has no say.
    for (int y = 0; y < a.fHeight; ++y)
        if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<size_t>(a.fWidth) * 4) != 0)
            return false;
    return true;
}

std::string FixturePath(const std::string& name)
{
    return std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/meshlayer/" + name;
}

void DumpImage(PF_BaseImage& image, const std::string& name)
{
    // The result of saving is ignored: a dump that fails does not fail the test.
    if (std::getenv("ZAVO_DUMP_RENDERS"))
        (void)PF_ImageIo::SaveImage((std::string(std::getenv("ZAVO_DUMP_RENDERS")) + "/" + name + ".png").c_str(),
                                    &image);
}

// Cairo fills the shapes' own control points by the even-odd rule: the
// outside reference for plain fills.
std::unique_ptr<PF_BaseImage> CairoFill(MeshScene& scene)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSceneWidth, kSceneHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    // The layer's world-to-pixel map from a context set up as the render's (normalised: y up, half the height is 1).
    PF_BaseImage canvas;
    EXPECT_EQ(canvas.Initialize(kSceneWidth, kSceneHeight, 32), 0);
    XGraphics map;
    map.SetViewMode(2);
    (void)map.AttachToImage(&canvas);
    map.ResetTransformMatrix();
    PF_Matrix layerTransform;
    scene.doc.SetCurFrame(scene.doc.CurrentFrame(), false, kMuteHonoured);
    scene.layer->GetLayerTransform(scene.doc.CurrentFrame(), &layerTransform, &scene.doc);
    map.ApplyMatrix(layerTransform);
    // Both axes are scaled by half the height, and y is turned because Cairo's runs down: (0, 0)
    // lands on (320, 240) and (1, 1) on (560, 0).
    auto px = [&](PF_Vector2 p) {
        PF_Vector2 out;
        EXPECT_TRUE(map.WorldToScreen(p, out));
        return std::pair<double, double>(kSceneWidth / 2.0 + out.x * kSceneHeight / 2.0,
                                         kSceneHeight / 2.0 - out.y * kSceneHeight / 2.0);
    };
    M_Mesh& mesh = scene.Mesh();
    for (int i = 0; i < mesh.CountShapes(); ++i) {
        M_Shape* shape = mesh.Shape(i);
        cairo_new_path(cr);
        int lastCurve = -1;
        for (int e = 0; e < shape->CountEdges(); ++e) {
            int c = 0, s = 0;
            shape->GetEdge(e, c, s);
            PF_Vector2 p[4];
            mesh.Curve(c)->GetControlPoints(s, p, true, true);
            // Each curve becomes an outline of its own within one path, so the even-odd rule can
            // cut holes. Closing before the first outline does nothing, as the path is still
            // empty.
            if (c != lastCurve) {
                cairo_close_path(cr);
                cairo_move_to(cr, px(p[0]).first, px(p[0]).second);
                lastCurve = c;
            }
            cairo_curve_to(cr, px(p[1]).first, px(p[1]).second, px(p[2]).first, px(p[2]).second, px(p[3]).first,
                           px(p[3]).second);
        }
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        // Filled shape by shape, so overlapping shapes add up instead of cancelling out under the
        // even-odd rule.
        cairo_fill(cr);
    }
    // Cairo requires the flush before the pixels are read directly.
    cairo_surface_flush(surface);
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(kSceneWidth, kSceneHeight, 32), 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x) {
            // ARGB32 is a native-endian word with alpha in the top eight bits, so the shift finds
            // it on either byte order.
            const uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            uint8_t* p = image->PixelAddress(x, y);
            p[0] = static_cast<uint8_t>(word >> 24);
            p[1] = p[2] = p[3] = p[0];
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}
