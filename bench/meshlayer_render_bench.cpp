// Also times Update3D of 50 shapes in each 3D mode and BuildPhysicsBodies of a
// 200-shape layer (no reference: absolute times).
//
// Renders one 1920 x 1080 frame of a vector layer with 1,000 filled and stroked
// Bezier shapes through MeshLayer::RenderMe, and the same paths through Cairo
// (fill, then stroke), and prints the ratio of the two times per frame. Opaque
// shapes go straight into the frame; translucent ones through the layer's
// coverage image, which is where clearing only what the last shape drew counts.
//
// And 10,000 opaque shapes in one layer beside Cairo drawing them (goal: within
// 2x): a pass per shape must not cost in proportion to the shapes before it.
//
// And the headless render of a document of 100 vector layers of one seeded
// shape each, a frame at a time through the render manager on one thread, as
// `zavo -r -multithread no` renders it, beside Cairo filling and stroking the
// same 100 curves (goal: within 2x). --write-scene=PATH saves that document
// for a render from the command line.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavophysicsworld.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "benchratio.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kShapes = 1000;
constexpr int kManyShapes = 10000;
constexpr int kCorners = 5;
constexpr float kLineWidth = 0.002f;  // of the frame height: about 2 pixels

struct Scene {
    ZavoDoc doc;
    MeshLayer* layer = nullptr;  // owned by doc
    std::vector<std::vector<PF_Vector2>> pixelCurves;  // per shape: 3 n + 1 control points in pixels
    std::vector<rgb_color> colours;
};

void PrepareContext(XGraphics& g, const PF_image* image)
{
    g.SetViewMode(2);
    (void)g.AttachToImage(image);
    g.SetSmoothing(true);
    g.SetBezierTolerance(2.0f);
    g.EnableExternalRaster(true);
    g.ResetTransformMatrix();
}

// A closed shape of kCorners smooth corners at a seeded place, filled with a
// seeded colour of the given alpha and stroked in black, into `mesh`.
rgb_color AddSeededShape(M_Mesh& mesh, std::mt19937& random, uint8_t alpha)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float halfWidth = static_cast<float>(kWidth) / kHeight;  // the default camera shows 1 unit above the centre
    const float cx = (unit(random) * 2.0f - 1.0f) * halfWidth, cy = unit(random) * 2.0f - 1.0f;
    const float size = 0.025f + unit(random) * 0.12f;  // 25 to 160 pixels across
    M_Curve* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    for (int k = 0; k < kCorners; ++k) {
        const float angle = static_cast<float>(k) * 6.2831853f / kCorners;
        const float radius = size * (0.6f + 0.8f * unit(random));
        M_Point* point = new M_Point(0);
        const PF_Vector2 at(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        point->SetPos(at, 0);
        point->fPos = at;
        point->fWidth.value = 1.0f;
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int k = 0; k < kCorners; ++k)
        curve->SetCurvature(k, 0.6f, 0);
    curve->SetCurFrame(0, false, kMuteHonoured);
    M_Shape* shape = new M_Shape(0);
    shape->fMesh = &mesh;
    for (int s = 0; s < kCorners; ++s)
        shape->AddEdge(mesh.CountCurves() - 1, s);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    const rgb_color fill{static_cast<uint8_t>(unit(random) * 255), static_cast<uint8_t>(unit(random) * 255),
                         static_cast<uint8_t>(unit(random) * 255), alpha};
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    shape->fMyStyle.fFillCol.value = fill;
    shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
    shape->fMyStyle.fLineCol.value = rgb_color{0, 0, 0, 255};
    shape->fMyStyle.fLineWidth = kLineWidth;
    shape->f3DThickness.SetValue(0, 0.05f);
    shape->f3DThickness.value = 0.05f;
    mesh.TakeShape(shape);
    return fill;
}

// The curves of `layer`'s mesh in pixels of the frame, through the map the
// render uses, appended to `curves`.
void AddPixelCurves(const ZavoDoc& doc, MeshLayer& layer, std::vector<std::vector<PF_Vector2>>& curves)
{
    PF_BaseImage full;
    (void)full.Initialize(kWidth, kHeight, 32);
    XGraphics map;
    PrepareContext(map, &full);
    PF_Matrix m;
    layer.GetLayerTransform(0, &m, const_cast<ZavoDoc*>(&doc));
    map.ApplyMatrix(m);
    M_Mesh& mesh = layer.fMesh;
    for (int i = 0; i < mesh.CountCurves(); ++i) {
        std::vector<PF_Vector2> pixels;
        for (int s = 0; s < kCorners; ++s) {
            PF_Vector2 p[4];
            mesh.Curve(i)->GetControlPoints(s, p, true, true);
            for (int k = s == 0 ? 0 : 1; k < 4; ++k) {
                PF_Vector2 n;
                map.WorldToScreen(p[k], n);
                pixels.emplace_back(kWidth / 2.0f + n.x * kHeight / 2.0f, kHeight / 2.0f - n.y * kHeight / 2.0f);
            }
        }
        curves.push_back(std::move(pixels));
    }
}

std::unique_ptr<Scene> MakeScene(uint8_t alpha, int shapes = kShapes)
{
    auto scene = std::make_unique<Scene>();
    scene->doc.fWidth = kWidth;
    scene->doc.fHeight = kHeight;
    scene->layer = new MeshLayer();
    scene->layer->fScaleCompensation = false;
    scene->doc.AddLayer(scene->layer);
    scene->doc.SetCurFrame(0, false, kMuteHonoured);
    std::mt19937 random(12345);
    for (int i = 0; i < shapes; ++i)
        scene->colours.push_back(AddSeededShape(scene->layer->fMesh, random, alpha));
    scene->layer->fMesh.RelinkCurvesAndPoints();
    AddPixelCurves(scene->doc, *scene->layer, scene->pixelCurves);
    return scene;
}

// The document of the headless render: kDocumentLayers vector layers of one
// seeded opaque shape each, which every frame renders through the renderer's
// padded coverage image.
struct LayeredScene {
    std::unique_ptr<ZavoDoc> doc = std::make_unique<ZavoDoc>();
    std::vector<std::vector<PF_Vector2>> pixelCurves;
    std::vector<rgb_color> colours;
};

constexpr int kDocumentLayers = 100;
constexpr int kDocumentFrames = 48;

std::unique_ptr<LayeredScene> MakeLayeredScene()
{
    auto scene = std::make_unique<LayeredScene>();
    ZavoDoc& doc = *scene->doc;
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    doc.SetStartFrame(1);
    doc.SetEndFrame(kDocumentFrames);
    std::mt19937 random(2468);
    for (int i = 0; i < kDocumentLayers; ++i) {
        auto* layer = new MeshLayer();
        layer->fScaleCompensation = false;
        doc.AddLayer(layer);
        layer->SetName(PF_String::StringWithFormat("Shape %d", i + 1));
        scene->colours.push_back(AddSeededShape(layer->fMesh, random, 255));
        layer->fMesh.RelinkCurvesAndPoints();
        AddPixelCurves(doc, *layer, scene->pixelCurves);
    }
    doc.SetCurFrame(0, false, kMuteHonoured);
    return scene;
}

LayeredScene& TheLayeredScene()
{
    static const std::unique_ptr<LayeredScene> kScene = MakeLayeredScene();
    return *kScene;
}

const Scene& SceneOf(bool opaque)
{
    static const std::unique_ptr<Scene> kOpaque = MakeScene(255);
    static const std::unique_ptr<Scene> kTranslucent = MakeScene(204);
    return opaque ? *kOpaque : *kTranslucent;
}

const Scene& ManyShapes()
{
    static const std::unique_ptr<Scene> kScene = MakeScene(255, kManyShapes);
    return *kScene;
}

void RenderMe(benchmark::State& state, const Scene& shown)
{
    Scene& scene = const_cast<Scene&>(shown);
    PF_BaseImage target, offscreen, scratch;
    for (PF_BaseImage* image : {&target, &offscreen, &scratch})
        if (image->Initialize(kWidth, kHeight, 32) != 0) {
            state.SkipWithError("no image");
            return;
        }
    XGraphics g, direct;
    PrepareContext(g, &offscreen);
    PrepareContext(direct, &target);
    ZavoRenderOptions options;
    options.secondaryGraphics = &direct;
    for (auto _ : state) {
        PF_ImageOps::Clear(&target, rgb_color{255, 255, 255, 255});
        for (int pass = 0; pass < scene.layer->CountRenderPasses(); ++pass)
            scene.layer->RenderMe(&scene.doc, &g, &target, &scratch, pass, &options);
        benchmark::DoNotOptimize(target.fPixels);
        benchmark::ClobberMemory();
    }
}

// Fills and strokes the curves as the render does, a frame per iteration.
void CairoCurves(benchmark::State& state, const std::vector<std::vector<PF_Vector2>>& curves,
                 const std::vector<rgb_color>& colours)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cr, kLineWidth * kHeight);
    for (auto _ : state) {
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_paint(cr);
        for (size_t i = 0; i < curves.size(); ++i) {
            const std::vector<PF_Vector2>& p = curves[i];
            const rgb_color c = colours[i];
            cairo_move_to(cr, p[0].x, p[0].y);
            for (size_t k = 1; k + 2 < p.size(); k += 3)
                cairo_curve_to(cr, p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[k + 2].x, p[k + 2].y);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void Cairo(benchmark::State& state, bool opaque)
{
    const Scene& scene = SceneOf(opaque);
    CairoCurves(state, scene.pixelCurves, scene.colours);
}

// The headless render of the layered document on one thread, as the command
// line renders it: one frame per iteration through the render manager, with
// every pass of every layer, the frame handed over in memory.
void BM_Document100Layers_Render(benchmark::State& state)
{
    LayeredScene& scene = TheLayeredScene();
    PF_BaseImage target;
    (void)target.Initialize(kWidth, kHeight, 32);
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = scene.doc.get();
    options.targetImage = &target;
    options.renderingForParentMovie = true;
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.startFrame = 0;
    options.endFrame = 1 << 30;  // as many frames as the benchmark asks for
    ZavoRenderMgr manager;
    manager.SetFrameHandOver([](int, const PF_image& frame) {
        benchmark::DoNotOptimize(frame.fPixels);
        return true;
    });
    manager.SetOptions(&options);
    for (auto _ : state) {
        const int frame = manager.CurFrame();
        while (manager.CurFrame() == frame && manager.Tick()) {
        }
    }
    scene.doc->SetCurFrame(0, false, kMuteHonoured);
}

void BM_Document100Layers_Cairo(benchmark::State& state)
{
    const LayeredScene& scene = TheLayeredScene();
    CairoCurves(state, scene.pixelCurves, scene.colours);
}

void BM_Opaque_RenderMe(benchmark::State& state) { RenderMe(state, SceneOf(true)); }
void BM_Opaque_Cairo(benchmark::State& state) { Cairo(state, true); }
void BM_Translucent_RenderMe(benchmark::State& state) { RenderMe(state, SceneOf(false)); }
void BM_Translucent_Cairo(benchmark::State& state) { Cairo(state, false); }
void BM_ManyShapes_RenderMe(benchmark::State& state) { RenderMe(state, ManyShapes()); }
void BM_ManyShapes_Cairo(benchmark::State& state)
{
    CairoCurves(state, ManyShapes().pixelCurves, ManyShapes().colours);
}

// Update3D of 50 shapes at final quality, mode 1 extrude, 2 lathe, 3 inflate.
void BM_Update3D(benchmark::State& state)
{
    const std::unique_ptr<Scene> scene = MakeScene(255, 50);
    PF_BaseImage scratch;
    (void)scratch.Initialize(512, 512, 32);
    scene->layer->f3DMode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        scene->layer->f3DBuiltMode = 0;  // a rebuild every time
        scene->layer->Update3D(true, &scratch);
        benchmark::DoNotOptimize(scene->layer->fMesh3D);
    }
}

void BM_BuildPhysicsBodies(benchmark::State& state)
{
    const std::unique_ptr<Scene> scene = MakeScene(255, 200);
    for (auto _ : state) {
        ZavoPhysicsWorld world(PF_Vector2(0.0f, -9.8f));
        scene->layer->BuildPhysicsBodies(0, &world, 1, 0);
        benchmark::DoNotOptimize(scene->layer->fPhysicsBody);
    }
}

BENCHMARK(BM_Update3D)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPhysicsBodies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Opaque_RenderMe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Opaque_Cairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Translucent_RenderMe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Translucent_Cairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyShapes_RenderMe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyShapes_Cairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Document100Layers_Render)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Document100Layers_Cairo)->Unit(benchmark::kMillisecond);

}  // namespace

// Saves the layered document as a plain JSON project; false on failure.
bool WriteScene(const char* path)
{
    PF_String error;
    if (ZavoRenderDocument::Get().Save(TheLayeredScene().doc.get(), path, 3, ZavoDoc::kJSONVersion, false, &error))
        return true;
    std::fprintf(stderr, "%s: %s\n", path, error.Buffer());
    return false;
}

int main(int argc, char** argv)
{
    constexpr const char kWriteScene[] = "--write-scene=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kWriteScene, sizeof kWriteScene - 1) == 0)
            return WriteScene(argv[i] + sizeof kWriteScene - 1) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("RenderMe / Cairo, 1,000 opaque shapes", "BM_Opaque_RenderMe", "BM_Opaque_Cairo", 2.0);
    reporter.PrintRatio("RenderMe / Cairo, 1,000 translucent shapes", "BM_Translucent_RenderMe",
                        "BM_Translucent_Cairo", 2.0);
    reporter.PrintRatio("RenderMe / Cairo, 10,000 opaque shapes in one layer", "BM_ManyShapes_RenderMe",
                        "BM_ManyShapes_Cairo", 2.0);
    reporter.PrintRatio("headless frame / Cairo, 100 layers of one shape", "BM_Document100Layers_Render",
                        "BM_Document100Layers_Cairo", 2.0);
    benchmark::Shutdown();
    return 0;
}
