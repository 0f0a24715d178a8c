// Renders one 1920 x 1080 frame of ten image layers (640 x 480 pictures; eight
// rotated, one bent by a bone, one drawn through a smart-warp quad of 256 x 256
// cells) through ImageLayer::RenderMe, without anti-aliasing and at 2x and 4x,
// and the same pictures through Cairo's bilinear affine composite, at 2x and
// 4x drawn at twice and four times the size and averaged by Cairo's box filter
// (the same samples a pixel), and prints the ratio per frame. Also times the toon effect on a 1024 x 1024 picture: a full run and
// a re-run during a preview (smoothing and edges kept). And the time the
// calling thread spends taking a new document frame while scrubbing: over a
// 1280 x 720 movie layer, beside the same over a still picture of that size.
#include "benchprocess.h"
#include "benchratio.h"
#include "bonelayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "imagelayer.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kLayers = 10;
constexpr float kBoneAngle = 0.3f;
constexpr float kWarpScaleX = 2.0f;
constexpr float kWarpScaleY = 1.5f;

struct Placement {
    float x, y;   // layer units
    float angle;  // radians
};

Placement PlacementOf(int i)
{
    return {-1.2f + 0.27f * static_cast<float>(i), 0.5f - 0.1f * static_cast<float>(i),
            0.15f + 0.31f * static_cast<float>(i)};
}

void FillPicture(PF_BaseImage& image, int width, int height)
{
    (void)image.Initialize(width, height, 32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes);
        for (int x = 0; x < width; ++x)
            row[x] = PF_image::PixelValue32(rgb_color{static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                                      static_cast<uint8_t>((x ^ y) & 255), 255});
    }
}

std::string PicturePath()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "imagelayer_bench.png").string();
        PF_BaseImage picture;
        FillPicture(picture, kPictureWidth, kPictureHeight);
        (void)PF_ImageIo::SaveImage(file.c_str(), &picture);
        return file;
    }();
    return path;
}

struct Scene {
    ZavoDoc doc;
    std::vector<ImageLayer*> layers;  // owned by doc
    PF_BaseImage frame, work, quality;
    XGraphics g;
    ZavoRenderOptions options;
};

// A vector layer with one filled quad over the picture's rest rectangle whose
// corners stand twice as far out at frame 1: over 1024 pixels wide, 256 cells a side.
MeshLayer* AddWarpQuad(ZavoDoc& doc, float halfWidth, float halfHeight)
{
    auto* warp = new MeshLayer;
    doc.AddLayer(warp);
    M_Mesh& mesh = warp->fMesh;
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    const PF_Vector2 corners[4] = {{-halfWidth, halfHeight}, {halfWidth, halfHeight}, {halfWidth, -halfHeight},
                                   {-halfWidth, -halfHeight}};
    for (const PF_Vector2& p : corners) {
        auto* point = new M_Point(0);
        point->SetPos(p, 0);
        point->SetPos(PF_Vector2(p.x * kWarpScaleX, p.y * kWarpScaleY), 1);
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int i = 0; i < curve->CountPoints(); ++i)
        curve->SetCurvature(i, 0.0f, 0);
    mesh.RelinkCurvesAndPoints();
    auto* shape = new M_Shape(0);
    shape->fMesh = &mesh;
    for (int s = 0; s < curve->CountSegments(); ++s)
        shape->AddEdge(0, s);
    shape->fHasFill = true;
    mesh.TakeShape(shape);
    warp->fVisible = false;
    return warp;
}

std::unique_ptr<Scene> MakeScene(int sampling)
{
    auto scene = std::make_unique<Scene>();
    scene->doc.fWidth = kWidth;
    scene->doc.fHeight = kHeight;
    auto* bones = new BoneLayer;
    scene->doc.AddLayer(bones);
    for (int i = 0; i < kLayers; ++i) {
        auto* layer = new ImageLayer;
        if (i == kLayers - 2)
            bones->AddLayer(layer);
        else
            scene->doc.AddLayer(layer);
        scene->layers.push_back(layer);
        layer->fSamplingMode = sampling;
        layer->SetSourceImage(PicturePath().c_str());
        if (i == kLayers - 1)
            continue;  // the smart-warped picture stays at the origin: its quad places it
        const Placement p = PlacementOf(i);
        layer->fTranslation.SetValue(0, PF_Vector3(p.x, p.y, 0.0f));
        layer->fRotationZ.SetValue(0, p.angle);
    }
    ImageLayer* warped = scene->layers.back();
    warped->fDistortionMeshLayer = AddWarpQuad(scene->doc, warped->fWidth / 2.0f, warped->fHeight / 2.0f);
    (void)scene->frame.Initialize(kWidth, kHeight, 32);
    (void)scene->work.Initialize(kWidth, kHeight, 32);
    scene->options.qualityImage = &scene->quality;
    scene->g.SetViewMode(2);
    (void)scene->g.AttachToImage(&scene->frame);
    scene->g.ResetTransformMatrix();
    // Bones and smart warp bend the pictures away from frame 0.
    scene->doc.SetCurFrame(1, false, kMuteHonoured);
    PF_Matrix bend;
    bend.Rotate(2, kBoneAngle);
    bones->fSkeleton.AddBone(0)->fPtMatrix = bend;
    return scene;
}

void RenderFrame(Scene& scene)
{
    PF_ImageOps::Clear(&scene.frame, rgb_color{255, 255, 255, 255});
    for (ImageLayer* layer : scene.layers)
        layer->RenderMe(&scene.doc, &scene.g, &scene.frame, &scene.work, 0, &scene.options);
}

void BM_Layers_RenderMe(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    auto scene = MakeScene(static_cast<int>(state.range(1)));
    scene->options.antialiasing = factor > 1;
    scene->options.extraImageQuality = factor == 4;
    for (ImageLayer* layer : scene->layers)
        layer->fQualityLevel = factor == 4 ? 2 : 1;
    for (auto _ : state) {
        RenderFrame(*scene);
        benchmark::DoNotOptimize(scene->frame.fPixels);
    }
}
// Arguments: anti-aliasing factor (1 off), sampling mode (0 nearest, 1 smooth).
BENCHMARK(BM_Layers_RenderMe)->Args({1, 1})->Args({1, 0})->Args({2, 1})->Args({4, 1})->Unit(benchmark::kMillisecond);

// The picture as a Cairo surface: opaque, in Cairo's pixel order.
cairo_surface_t* CairoPicture()
{
    PF_BaseImage picture;
    FillPicture(picture, kPictureWidth, kPictureHeight);
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureWidth, kPictureHeight);
    const int stride = cairo_image_surface_get_stride(source);
    cairo_surface_flush(source);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const uint32_t p =
                reinterpret_cast<const uint32_t*>(picture.fPixels + static_cast<size_t>(y) * picture.fRowBytes)[x];
            reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(source) + y * stride)[x] =
                0xFF000000u | (((p >> 8) & 255) << 16) | (((p >> 16) & 255) << 8) | (p >> 24);
        }
    cairo_surface_mark_dirty(source);
    return source;
}

// The ten layers with Cairo's bilinear affine composite over white, on a
// target `factor` times the frame's size each way.
void DrawCairoLayers(cairo_surface_t* target, cairo_surface_t* source, int factor)
{
    const double unit = kHeight / 2.0;
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, factor, factor);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int i = 0; i < kLayers; ++i) {
        const Placement p = PlacementOf(i);
        cairo_save(cr);
        cairo_translate(cr, kWidth / 2.0, kHeight / 2.0);
        if (i == kLayers - 1) {
            cairo_scale(cr, kWarpScaleX, kWarpScaleY);  // the smart warp's quad
        } else {
            if (i == kLayers - 2)
                cairo_rotate(cr, -kBoneAngle);  // the bone turns the layer about the origin
            cairo_translate(cr, p.x * unit, -p.y * unit);
            cairo_rotate(cr, -p.angle);
        }
        cairo_translate(cr, -kPictureWidth / 2.0, -kPictureHeight / 2.0);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, kPictureWidth, kPictureHeight);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
}

// Averages a supersampled frame down to the frame's size: Cairo's box filter
// over factor x factor samples a pixel.
void ReduceCairoFrame(cairo_surface_t* samples, cairo_surface_t* target, int factor)
{
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, 1.0 / factor, 1.0 / factor);
    cairo_set_source_surface(cr, samples, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// Argument: samples a pixel each way (1 one bilinear pass; 2 and 4 the same
// samples a pixel as our 2x and 4x anti-aliasing, drawn large and averaged).
void BM_Layers_Cairo(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    cairo_surface_t* source = CairoPicture();
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* samples =
        factor > 1 ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * factor, kHeight * factor) : nullptr;
    for (auto _ : state) {
        DrawCairoLayers(samples ? samples : target, source, factor);
        if (samples)
            ReduceCairoFrame(samples, target, factor);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    if (samples)
        cairo_surface_destroy(samples);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
}
BENCHMARK(BM_Layers_Cairo)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Toon(benchmark::State& state)
{
    const bool rerun = state.range(0) != 0;
    ImageLayer layer;
    PF_BaseImage source, image;
    FillPicture(source, 1024, 1024);
    layer.fToonPreview = rerun;
    if (rerun) {
        (void)image.Initialize(1024, 1024, 32);
        PF_ImageOps::Blit(&source, &image, 0, 0);
        layer.ApplyToonEffect(&image);  // fills the preview's smoothing and edges
    }
    for (auto _ : state) {
        state.PauseTiming();
        (void)image.Initialize(1024, 1024, 32);
        PF_ImageOps::Blit(&source, &image, 0, 0);
        state.ResumeTiming();
        layer.ApplyToonEffect(&image);
        benchmark::DoNotOptimize(image.fPixels);
    }
}
// Argument: 0 a full run, 1 a re-run during a preview.
BENCHMARK(BM_Toon)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kScrubFrames = 96;

// A 1280 x 720 MPEG-4 movie of four seconds at 24 frames a second (a key frame
// every 12), or a picture of its size; made once.
std::string ScrubSource(bool movie)
{
    const std::string path = BenchScratchFile("imagelayer_bench", movie ? "scrub.mp4" : "scrub.png");
    if (std::filesystem::exists(path))
        return path;
    if (!movie) {
        PF_BaseImage picture;
        FillPicture(picture, 1280, 720);
        return PF_ImageIo::SaveImage(path.c_str(), &picture) == PF_ImageIo::kOK ? path : "";
    }
    const bool made = RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=1280x720:rate=24:duration=4", "-c:v", "mpeg4", "-g", "12",
                                  "-pix_fmt", "yuv420p", path});
    return made ? path : "";
}

// The document's frame jumps as a drag along the timeline does, to frames not
// shown just before; each jump is the operation.
void BM_Scrub(benchmark::State& state)
{
    const std::string source = ScrubSource(state.range(0) != 0);
    if (source.empty()) {
        state.SkipWithError("no source to scrub over");
        return;
    }
    ZavoDoc doc;
    doc.SetFps(24.0f);
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    layer->SetSourceImage(source.c_str());
    layer->LoadImage(32, &doc);
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 37) % kScrubFrames;
        doc.SetCurFrame(frame, false, kMuteHonoured);
        benchmark::DoNotOptimize(layer->Image());
    }
}
// Argument: 1 a movie layer, 0 a still picture layer.
BENCHMARK(BM_Scrub)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("RenderMe / Cairo, 10 layers, no anti-aliasing, smooth", "BM_Layers_RenderMe/1/1",
                        "BM_Layers_Cairo/1", 2.0);
    reporter.PrintRatio("RenderMe / Cairo, 10 layers, no anti-aliasing, nearest", "BM_Layers_RenderMe/1/0",
                        "BM_Layers_Cairo/1", 2.0);
    reporter.PrintRatio("RenderMe / Cairo, 10 layers, 2x (4 samples a pixel each)", "BM_Layers_RenderMe/2/1",
                        "BM_Layers_Cairo/2", 2.0);
    reporter.PrintRatio("RenderMe / Cairo, 10 layers, 4x (16 samples a pixel each)", "BM_Layers_RenderMe/4/1",
                        "BM_Layers_Cairo/4", 2.0);
    // The canvas waits for each new movie frame to decode; shown meanwhile, the
    // last decoded one would cost what a still picture does.
    reporter.PrintRatio("scrubbing: a new frame over a movie layer / over a still picture", "BM_Scrub/1",
                        "BM_Scrub/0", 2.0, RatioReporter::Clock::Real);
    benchmark::Shutdown();
    return 0;
}
