// The image layer's software render beside Cairo: exact pixels for a picture
// filling the frame, rotations against Cairo's affine composite, anti-aliasing
// against a box filter of Cairo's picture at the enlarged size.
#include "imagelayertestsupport.h"
#include "bonelayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavoscripthost.h"
#include "zavothreadedrendermgr.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

namespace {

// Grid cells of whole pixels (40 cells a side): 3 x 2 pixels.
constexpr int kWidth = 120;
constexpr int kHeight = 80;

// A document of kWidth x kHeight holding one image layer of the pattern picture.
struct Scene {
    explicit Scene(int pictureWidth, int pictureHeight)
    {
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        const std::string path = WritePicture(folder, "picture.png", pictureWidth, pictureHeight);
        layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->fSamplingMode = 0;
        layer->SetSourceImage(path.c_str());
    }
    ScratchFolder folder;
    ZavoDoc doc;
    ImageLayer* layer;
};

// Renders `layer` at the document's frame onto an opaque white frame of the
// document's size. With `stale`, the scratch image starts out full of that
// colour, as another layer's drawing may leave it. `givenWork`, when set, is
// the work image handed to the layer (of the frame's size).
void RenderLayer(ZavoDoc& doc, ImageLayer* layer, PF_BaseImage& frame, bool antialiasing, bool extra,
                 const rgb_color* stale = nullptr, PF_BaseImage* givenWork = nullptr)
{
    ASSERT_EQ(frame.Initialize(doc.fWidth, doc.fHeight, 32), 0);
    PF_ImageOps::Clear(&frame, rgb_color{255, 255, 255, 255});
    PF_BaseImage ownWork, quality;
    PF_BaseImage& work = givenWork ? *givenWork : ownWork;
    if (!givenWork) {
        ASSERT_EQ(work.Initialize(doc.fWidth, doc.fHeight, 32), 0);
    }
    if (stale) {
        const int factor = extra ? 4 : 2;
        ASSERT_EQ(quality.Initialize(doc.fWidth * factor, doc.fHeight * factor, 32), 0);
        PF_ImageOps::Clear(&quality, *stale);
    }
    ZavoRenderOptions options;
    options.antialiasing = antialiasing;
    options.extraImageQuality = extra;
    options.qualityImage = &quality;
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&frame), 0);
    g.ResetTransformMatrix();
    doc.SetCurFrame(doc.CurrentFrame(), false, kMuteHonoured);
    g.BeginDraw();
    layer->RenderMe(&doc, &g, &frame, &work, 0, &options);
    g.EndDraw();
}

void Render(Scene& scene, PF_BaseImage& frame, bool antialiasing, bool extra, const rgb_color* stale = nullptr,
            PF_BaseImage* work = nullptr)
{
    RenderLayer(scene.doc, scene.layer, frame, antialiasing, extra, stale, work);
}

constexpr rgb_color kStaleScratch{200, 10, 90, 255};

// Cairo's picture of the pattern rotated by `radians` (counter-clockwise, y up)
// about the frame centre, at `scale` times the frame size, over white.
// The pattern picture as a Cairo surface; the caller destroys it.
cairo_surface_t* CairoPattern(int width, int height)
{
    PF_BaseImage picture;
    FillPattern(picture, width, height);
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    const int stride = cairo_image_surface_get_stride(source);
    cairo_surface_flush(source);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = PixelAt(picture, x, y);  // opaque: premultiplied equals straight
            const uint32_t argb = 0xFF000000u | (((p >> 8) & 255) << 16) | (((p >> 16) & 255) << 8) | (p >> 24);
            reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(source) + y * stride)[x] = argb;
        }
    cairo_surface_mark_dirty(source);
    return source;
}

// A Cairo surface's pixels as ARGB words, row after row.
std::vector<uint32_t> CairoPixels(cairo_surface_t* target)
{
    cairo_surface_flush(target);
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * w + x] =
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target) + y * stride)[x];
    return out;
}

std::vector<uint32_t> CairoReference(int pictureWidth, int pictureHeight, float radians, int scale, bool white,
                                     cairo_filter_t filter = CAIRO_FILTER_NEAREST)
{
    cairo_surface_t* source = CairoPattern(pictureWidth, pictureHeight);
    const int w = kWidth * scale, h = kHeight * scale;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(target);
    if (white) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    cairo_translate(cr, w / 2.0, h / 2.0);
    cairo_rotate(cr, -radians);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -pictureWidth / 2.0, -pictureHeight / 2.0);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, 0, 0, pictureWidth, pictureHeight);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<uint32_t> out = CairoPixels(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return out;
}

// The box filter: each f x f block of the premultiplied picture averaged, over white.
std::vector<uint32_t> BoxFilter(const std::vector<uint32_t>& big, int f)
{
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < f; ++j)
                for (int i = 0; i < f; ++i) {
                    const uint32_t p = big[static_cast<size_t>(y * f + j) * kWidth * f + x * f + i];
                    a += p >> 24;
                    r += (p >> 16) & 255;
                    g += (p >> 8) & 255;
                    b += p & 255;
                }
            const double n = f * f;
            // Over white: premultiplied colour plus white times the uncovered part.
            const auto over = [&](double c) { return static_cast<uint32_t>(std::lround((c + (255.0 * n - a)) / n)); };
            out[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | (over(r) << 16) | (over(g) << 8) | over(b);
        }
    return out;
}

// Per channel differences of our frame (bytes a, r, g, b) and Cairo's ARGB words.
struct Difference {
    int worst = 0;
    double mean = 0.0;
    double beyond = 0.0;  // share of pixels differing by more than `limit`
};
Difference Compare(const PF_image& ours, const std::vector<uint32_t>& cairo, int limit)
{
    Difference d;
    int over = 0;
    double sum = 0.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = PixelAt(ours, x, y);
            const uint32_t q = cairo[static_cast<size_t>(y) * kWidth + x];
            int pixel = 0;
            for (int c = 0; c < 3; ++c) {
                const int a = static_cast<int>((p >> (8 * (c + 1))) & 255);
                const int b = static_cast<int>((q >> (16 - 8 * c)) & 255);
                pixel = std::max(pixel, std::abs(a - b));
                sum += std::abs(a - b);
            }
            d.worst = std::max(d.worst, pixel);
            over += pixel > limit;
        }
    d.mean = sum / (3.0 * kWidth * kHeight);
    d.beyond = static_cast<double>(over) / (kWidth * kHeight);
    return d;
}

}  // namespace

TEST(ImageLayerRender, PictureFillingTheFrameKeepsItsPixels)
{
    Scene scene(kWidth, kHeight);
    PF_BaseImage frame;
    Render(scene, frame, false, false);
    PF_BaseImage picture;
    FillPattern(picture, kWidth, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += PixelAt(frame, x, y) != PixelAt(picture, x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(ImageLayerRender, RotationsMatchCairo)
{
    for (float degrees : {0.0f, 30.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        Scene scene(40, 30);
        const float radians = degrees * static_cast<float>(M_PI) / 180.0f;
        scene.layer->fRotationZ.SetValue(0, radians);
        PF_BaseImage frame;
        Render(scene, frame, false, false);
        const Difference d = Compare(frame, CairoReference(40, 30, radians, 1, true), 24);
        // Nearest sampling may pick the neighbouring texel where a pixel centre
        // lies on a texel edge; the pattern's neighbours differ by 3 to 7, edges by more.
        EXPECT_LT(d.beyond, 0.02) << "worst " << d.worst;
        EXPECT_LT(d.mean, 1.5);
    }
}

// Smooth sampling mixes the four texels around each pixel's position as Cairo's
// bilinear filter does; along the picture's border the two treat the outside
// differently.
TEST(ImageLayerRender, SmoothRotationsMatchCairosBilinearFilter)
{
    for (float degrees : {0.0f, 30.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        Scene scene(40, 30);
        scene.layer->fSamplingMode = 1;
        const float radians = degrees * static_cast<float>(M_PI) / 180.0f;
        scene.layer->fRotationZ.SetValue(0, radians);
        PF_BaseImage frame;
        Render(scene, frame, false, false);
        // Weights in 256ths against Cairo's 128ths differ by a level or two
        // inside; the border, about one pixel in a hundred, by more.
        const Difference d = Compare(frame, CairoReference(40, 30, radians, 1, true, CAIRO_FILTER_BILINEAR), 3);
        EXPECT_LT(d.beyond, 0.015) << "worst " << d.worst;
        EXPECT_LT(d.mean, 0.8);
    }
}

TEST(ImageLayerRender, AntialiasingMatchesABoxFilter)
{
    struct Case {
        bool extra;
        int quality;
        int factor;
    };
    for (const Case& c : {Case{false, 1, 2}, Case{true, 1, 2}, Case{true, 2, 4}}) {
        SCOPED_TRACE(c.factor);
        Scene scene(40, 30);
        const float radians = 0.4f;
        scene.layer->fRotationZ.SetValue(0, radians);
        scene.layer->fQualityLevel = c.quality;
        PF_BaseImage frame;
        Render(scene, frame, true, c.extra);
        const Difference d = Compare(frame, BoxFilter(CairoReference(40, 30, radians, c.factor, false), c.factor), 24);
        EXPECT_LT(d.beyond, 0.02) << "worst " << d.worst;
        EXPECT_LT(d.mean, 1.5);
    }
}

TEST(ImageLayerRender, WarpMeshFollowsTheGrid)
{
    Scene scene(40, 30);
    scene.layer->GenerateWarpMesh(20);
    const auto& mesh = scene.layer->WarpMesh();
    ASSERT_EQ(mesh.size(), 441u);
    const float w = scene.layer->fWidth, h = scene.layer->fHeight;
    EXPECT_NEAR(mesh.front().x, -w / 2, 1e-5);
    EXPECT_NEAR(mesh.front().y, h / 2, 1e-5);
    EXPECT_NEAR(mesh.back().x, w / 2, 1e-4);
    EXPECT_NEAR(mesh.back().y, -h / 2, 1e-4);
    EXPECT_NEAR(mesh.back().u, 1.0f, 1e-4);
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.25f, 0.5f, 0.0f);
    crop.fMax = PF_Vector3(0.75f, 1.0f, 0.0f);
    scene.layer->SetCroppingBounds(crop);
    const PF_BBox box = scene.layer->Bounds(0, false);
    EXPECT_NEAR(box.fMin.x, -w / 4, 1e-5);
    EXPECT_NEAR(box.fMax.x, w / 4, 1e-5);
    EXPECT_NEAR(box.fMin.y, -h / 2, 1e-5);
    EXPECT_NEAR(box.fMax.y, 0.0f, 1e-5);
}

TEST(ImageLayerRender, BoundsOfAPictureNotYetSizedAreNotInverted)
{
    ImageLayer layer;
    ASSERT_LT(layer.fWidth, 0.0f);
    const PF_BBox box = layer.Bounds(0, false);
    EXPECT_FLOAT_EQ(box.fMin.x, -0.5f);
    EXPECT_FLOAT_EQ(box.fMax.x, 0.5f);
    EXPECT_FLOAT_EQ(box.fMin.y, -0.5f);
    EXPECT_FLOAT_EQ(box.fMax.y, 0.5f);
}

// The crop of a picture not sized yet narrows its box as it does a sized one's.
TEST(ImageLayerRender, TheCropOfAPictureNotYetSizedNarrowsItsBounds)
{
    ImageLayer layer;
    ASSERT_LT(layer.fWidth, 0.0f);
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.25f, 0.5f, 0.0f);
    crop.fMax = PF_Vector3(0.75f, 1.0f, 0.0f);
    layer.SetCroppingBounds(crop);
    const PF_BBox box = layer.Bounds(0, false);
    EXPECT_FLOAT_EQ(box.fMin.x, -0.25f);
    EXPECT_FLOAT_EQ(box.fMax.x, 0.25f);
    EXPECT_FLOAT_EQ(box.fMin.y, -0.5f);
    EXPECT_FLOAT_EQ(box.fMax.y, 0.0f);
}

namespace {

int DifferingPixels(const PF_image& a, const PF_image& b)
{
    int n = 0;
    for (int y = 0; y < a.fHeight; ++y)
        for (int x = 0; x < a.fWidth; ++x)
            n += PixelAt(a, x, y) != PixelAt(b, x, y);
    return n;
}

}  // namespace

// A file may hold any sampling number: all but 0 are smooth, as the canvas and
// the layer settings show them, and render as 1 does.
TEST(ImageLayerRender, EverySamplingButNearestRendersSmooth)
{
    for (const bool antialiasing : {false, true}) {
        SCOPED_TRACE(antialiasing);
        PF_BaseImage frames[2];
        for (const int sampling : {1, 2}) {
            Scene scene(40, 30);
            scene.layer->fSamplingMode = sampling;
            scene.layer->fRotationZ.SetValue(0, 0.5f);
            Render(scene, frames[sampling - 1], antialiasing, false);
        }
        EXPECT_EQ(DifferingPixels(frames[0], frames[1]), 0);
    }
}

TEST(ImageLayerRender, SmartWarpMovesThePictureWithItsShapes)
{
    Scene warped(40, 30);
    MeshLayer* warp = AddWarpQuad(warped.doc, warped.layer->fWidth / 2, warped.layer->fHeight / 2, 0.25f);
    warped.layer->fDistortionMeshLayer = warp;
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.0f, 0.0f, 0.0f);
    crop.fMax = PF_Vector3(0.5f, 1.0f, 0.0f);
    warped.layer->SetCroppingBounds(crop);
    Scene moved(40, 30);
    moved.layer->fTranslation.SetValue(1, PF_Vector3(0.25f, 0.0f, 0.0f));
    PF_BaseImage a, b;
    // Frame 0 draws the plain (cropped) grid; frame 1 the whole picture through the quad.
    Render(warped, a, false, false);
    warped.layer->ClearCroppingBounds();
    Render(moved, b, false, false);
    EXPECT_GT(DifferingPixels(a, b), 100);
    warped.layer->SetCroppingBounds(crop);
    warped.doc.SetCurFrame(1, false, kMuteHonoured);
    moved.doc.SetCurFrame(1, false, kMuteHonoured);
    Render(warped, a, false, false);
    Render(moved, b, false, false);
    EXPECT_LT(DifferingPixels(a, b), kWidth * kHeight / 100);
    // The crop is ignored while warping and kept for saving.
    EXPECT_TRUE(warped.layer->fImageCropped);
}

// The scratch image of an anti-aliased render holds whatever the layer before
// left there: a smart-warped picture must clear all it reads back.
TEST(ImageLayerRender, SmartWarpClearsTheScratchItReads)
{
    Scene warped(40, 30);
    warped.layer->fSamplingMode = 1;
    warped.layer->fDistortionMeshLayer =
        AddWarpQuad(warped.doc, warped.layer->fWidth / 2, warped.layer->fHeight / 2, 0.25f);
    warped.doc.SetCurFrame(1, false, kMuteHonoured);
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra);
        PF_BaseImage clean, frame;
        Render(warped, clean, true, extra);
        Render(warped, frame, true, extra, &kStaleScratch);
        EXPECT_EQ(DifferingPixels(clean, frame), 0);
    }
}

// A scratch image left full of another layer's drawing: the grid render reads
// only what it drew itself there, turned, mirrored when unwrapped, at both
// factors and with both samplings, so the frame matches a render with a fresh
// scratch image.
TEST(ImageLayerRender, GridRenderIgnoresStaleScratchPixels)
{
    struct Case {
        bool unwrapped;
        int sampling;
        float turn;  // radians
    };
    const Case cases[] = {{false, 0, 0.4f}, {false, 1, 0.4f}, {true, 1, -0.7f}, {true, 0, 2.0f}};
    for (const Case& c : cases) {
        for (const bool extra : {false, true}) {
            SCOPED_TRACE(testing::Message() << "unwrapped " << c.unwrapped << " sampling " << c.sampling
                                            << " extra " << extra);
            Scene scene(40, 30);
            scene.layer->fSamplingMode = c.sampling;
            scene.layer->fUnwrapped = c.unwrapped;
            scene.layer->fImageCropped = c.unwrapped;
            scene.layer->fCroppingBounds.fMin = PF_Vector3(0.25f, 0.25f, 0.0f);
            scene.layer->fCroppingBounds.fMax = PF_Vector3(0.75f, 0.75f, 0.0f);
            scene.layer->fQualityLevel = extra ? 2 : 1;
            scene.layer->fRotationZ.SetValue(0, c.turn);
            PF_BaseImage clean, frame;
            Render(scene, clean, true, extra);
            Render(scene, frame, true, extra, &kStaleScratch);
            EXPECT_EQ(DifferingPixels(clean, frame), 0);
            // The picture did reach the frame.
            PF_BaseImage white;
            ASSERT_EQ(white.Initialize(kWidth, kHeight, 32), 0);
            PF_ImageOps::Clear(&white, rgb_color{255, 255, 255, 255});
            EXPECT_GT(DifferingPixels(white, frame), 100);
        }
    }
}

// A frame whose scratch image at four times its size would pass the 2 GB an
// image may take is anti-aliased at twice its size instead.
TEST(ImageLayerRender, AScratchTooLargeAtFourTimesIsTakenAtTwice)
{
    constexpr int kSide = 5800;
    Scene scene(40, 30);
    scene.doc.fWidth = scene.doc.fHeight = kSide;
    scene.layer->fWidth = 0.04f;  // about 116 x 87 pixels at the centre
    scene.layer->fHeight = 0.03f;
    scene.layer->fQualityLevel = 2;
    PF_BaseImage frame, quality;
    ASSERT_EQ(frame.Initialize(kSide, kSide, 32), 0);  // transparent black
    ZavoRenderOptions options;
    options.antialiasing = true;
    options.extraImageQuality = true;
    options.qualityImage = &quality;
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&frame), 0);
    g.ResetTransformMatrix();
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    g.BeginDraw();
    scene.layer->RenderMe(&scene.doc, &g, &frame, nullptr, 0, &options);
    g.EndDraw();
    EXPECT_EQ(quality.fWidth, 2 * kSide);
    EXPECT_EQ(PixelAt(frame, kSide / 2, kSide / 2) & 255, 255u);
    EXPECT_EQ(PixelAt(frame, kSide / 2 + 70, kSide / 2), 0u);
}

// Evaluating the image layer is enough for its smart warp to know it: the
// (hidden) vector layer is then evaluated with the document and brings the
// picture along after each of its own frames.
TEST(ImageLayerRender, SmartWarpKeepsItsImageLayerAmongItsDependents)
{
    Scene scene(40, 30);
    MeshLayer* warp = AddWarpQuad(scene.doc, scene.layer->fWidth / 2, scene.layer->fHeight / 2, 0.25f);
    scene.layer->fDistortionMeshLayer = warp;
    EXPECT_FALSE(warp->fUsedAsDistortionMesh);
    for (int frame : {1, 2, 2}) {
        scene.doc.SetCurFrame(frame, false, kMuteHonoured);
        EXPECT_TRUE(warp->fUsedAsDistortionMesh);
        EXPECT_EQ(warp->fDistortedLayers, std::vector<ZavoLayer*>{scene.layer});
    }
    // The warp's own evaluation takes the picture to its frame.
    warp->SetCurFrame(5, false, kMuteHonoured);
    EXPECT_EQ(scene.layer->CurFrame(), 5);
}

// Render threads evaluate copies of the document at the same time: each copy's
// warp lists its own image layer, and the document's list is left alone.
TEST(ImageLayerRender, SmartWarpDependentsStayWithTheirDocumentCopy)
{
    Scene scene(40, 30);
    MeshLayer* warp = AddWarpQuad(scene.doc, scene.layer->fWidth / 2, scene.layer->fHeight / 2, 0.25f);
    scene.layer->fDistortionMeshLayer = warp;
    scene.doc.SetCurFrame(1, false, kMuteHonoured);
    std::vector<std::unique_ptr<ZavoDoc>> copies;
    for (int i = 0; i < 3; ++i)
        copies.push_back(std::make_unique<ZavoDoc>(scene.doc, true));
    std::vector<std::thread> threads;
    for (auto& copy : copies)
        threads.emplace_back([&copy] {
            for (int frame = 1; frame <= 8; ++frame)
                copy->SetCurFrame(frame, false, kMuteHonoured);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(warp->fDistortedLayers, std::vector<ZavoLayer*>{scene.layer});
    for (auto& copy : copies) {
        ASSERT_EQ(copy->CountLayers(), 2);
        auto* copiedLayer = copy->Layer(0);
        auto* copiedWarp = static_cast<MeshLayer*>(copy->Layer(1));
        ASSERT_EQ(copiedLayer->LayerType(), LT_IMAGE);
        ASSERT_EQ(copiedWarp->LayerType(), LT_VECTOR);
        EXPECT_EQ(copiedWarp->fDistortedLayers, std::vector<ZavoLayer*>{copiedLayer});
        EXPECT_EQ(copiedLayer->CurFrame(), 8);
    }
}

namespace {

// A document of w x h holding a bone layer with an image layer of the pattern
// picture (pw x ph) inside.
struct BoneScene {
    BoneScene(int w, int h, int pw, int ph)
    {
        doc.fWidth = w;
        doc.fHeight = h;
        bones = new BoneLayer;
        doc.AddLayer(bones);
        bent = new ImageLayer;
        bones->AddLayer(bent);
        bent->fSamplingMode = 0;
        bent->SetSourceImage(WritePicture(folder, "picture.png", pw, ph).c_str());
    }
    ScratchFolder folder;
    ZavoDoc doc;
    BoneLayer* bones;  // owned by doc
    ImageLayer* bent;  // owned by bones
};

}  // namespace

TEST(ImageLayerRender, BonesBendThePictureThroughTheGrid)
{
    // One bone turning everything bound to it by 0.5 radians: the bent picture is
    // the picture turned by 0.5, as a rotated layer draws it.
    BoneScene scene(kWidth, kHeight, 40, 30);
    ZavoDoc& doc = scene.doc;
    BoneLayer* bones = scene.bones;
    ImageLayer* bent = scene.bent;
    Scene turned(40, 30);
    turned.layer->fRotationZ.SetValue(1, 0.5f);
    doc.SetCurFrame(1, false, kMuteHonoured);
    turned.doc.SetCurFrame(1, false, kMuteHonoured);
    PF_Matrix turn;
    turn.Rotate(2, 0.5f);
    bones->fSkeleton.AddBone(0)->fPtMatrix = turn;

    PF_BaseImage a, b, work, quality;
    for (PF_BaseImage* image : {&a, &b, &work})
        ASSERT_EQ(image->Initialize(kWidth, kHeight, 32), 0);
    ZavoRenderOptions options;
    options.antialiasing = false;
    options.qualityImage = &quality;
    for (auto [layer, frame, document] : {std::tuple{bent, &a, &doc}, std::tuple{turned.layer, &b, &turned.doc}}) {
        PF_ImageOps::Clear(frame, rgb_color{255, 255, 255, 255});
        XGraphics g;
        g.SetViewMode(2);
        ASSERT_EQ(g.AttachToImage(frame), 0);
        g.ResetTransformMatrix();
        layer->RenderMe(document, &g, frame, &work, 0, &options);
    }
    EXPECT_LT(DifferingPixels(a, b), kWidth * kHeight / 100);
    // The warp mesh follows the same bones.
    bent->GenerateWarpMesh(20);
    const auto& first = bent->WarpMesh().front();
    const float x = -bent->fWidth / 2, y = bent->fHeight / 2;
    EXPECT_NEAR(first.x, x * std::cos(0.5f) - y * std::sin(0.5f), 1e-4);
    EXPECT_NEAR(first.y, x * std::sin(0.5f) + y * std::cos(0.5f), 1e-4);
}

namespace {

// Cairo's picture of a pattern filling a w x h frame, left of column `kink` as
// it is and right of it stretched to twice its width from the kink.
std::vector<uint32_t> CairoStretchedRight(int w, int h, int kink)
{
    cairo_surface_t* source = CairoPattern(w, h);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(target);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int side = 0; side < 2; ++side) {
        cairo_save(cr);
        cairo_rectangle(cr, side ? kink : 0, 0, side ? w - kink : kink, h);
        cairo_clip(cr);
        if (side) {
            cairo_translate(cr, kink, 0);
            cairo_scale(cr, 2, 1);
            cairo_translate(cr, -kink, 0);
        }
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    std::vector<uint32_t> out = CairoPixels(target);
    for (uint32_t& argb : out)
        argb = PF_image::PixelValue32(
            rgb_color{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb), 255});
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return out;
}

}  // namespace

// A bone subset marked as an elbow bends as one smooth joint, which the render
// follows on a grid twice as fine. Here the joint does not turn but the child
// bone's side is stretched to twice its length: a kink halfway across a cell of
// the coarse grid, on a line of the fine one.
TEST(ImageLayerRender, ElbowSubsetRendersOnTheFineGrid)
{
    constexpr int w = 320, h = 80;
    BoneScene scene(w, h, w, h);
    ZavoDoc& doc = scene.doc;
    BoneLayer* bones = scene.bones;
    ImageLayer* bent = scene.bent;
    ASSERT_FLOAT_EQ(bent->fWidth, 8.0f);
    // The joint at x = 0.1: column 164, 41 cells of 0.1 units from the left edge.
    constexpr float joint = 0.1f;
    M_Bone* parent = bones->fSkeleton.AddBone(0);
    M_Bone* child = bones->fSkeleton.AddBone(0);
    for (M_Bone* bone : {parent, child}) {
        const bool isChild = bone == child;
        bone->fAnimParent.SetValue(0, isChild ? 0.0f : -1.0f);
        bone->fAnimPos.SetValue(0, PF_Vector2(isChild ? joint : 0.0f, 0.0f));
        bone->fAnimAngle.SetValue(0, 0.0f);
        bone->fLength = isChild ? 1.0f : joint;
    }
    child->fAnimScale.SetValue(1, 2.0f);
    bent->AddToFlexiBoneSubset(0);
    bent->AddToFlexiBoneSubset(1);
    bent->fFlexiBoneElbow = true;
    doc.SetCurFrame(1, false, kMuteHonoured);

    // The premise: the joint stretches the child's side and leaves the rest.
    const int ids[] = {0, 1, -1};
    bones->fSkeleton.EnableFlexiBoneSet(ids, true);
    ASSERT_TRUE(bones->fSkeleton.fFlexiElbow);
    for (PF_Vector2 p : {PF_Vector2(-1.0f, 0.5f), PF_Vector2(0.3f, -0.7f), PF_Vector2(2.0f, 0.2f)}) {
        PF_Vector2 moved = p;
        bones->fSkeleton.FlexiTransform(p, moved);
        EXPECT_NEAR(moved.x, p.x < joint ? p.x : joint + 2.0f * (p.x - joint), 1e-5f);
        EXPECT_NEAR(moved.y, p.y, 1e-5f);
    }
    bones->fSkeleton.EnableFlexiBoneSet(nullptr, false);

    PF_BaseImage frame;
    RenderLayer(doc, bent, frame, false, false);
    const std::vector<uint32_t> reference = CairoStretchedRight(w, h, 164);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differing += PixelAt(frame, x, y) != reference[static_cast<size_t>(y) * w + x];
    // A coarse cell across the kink shows the picture up to two columns off in
    // six columns of the frame; the fine grid keeps to the reference.
    EXPECT_LT(differing, w * h / 400);
    // The skeleton is given back its whole bone set.
    EXPECT_FALSE(bones->fSkeleton.fFlexiElbow);
}

namespace {

// A document of a picture filling the frame and an image sequence above it.
std::unique_ptr<ZavoDoc> MediaDocument(const ScratchFolder& folder)
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fWidth = kWidth;
    doc->fHeight = kHeight;
    auto* still = new ImageLayer;
    doc->AddLayer(still);
    still->SetSourceImage(WritePicture(folder, "still.png", kWidth, kHeight).c_str());
    std::string sequence;
    for (int i = 0; i < 3; ++i) {
        PF_BaseImage frame;
        EXPECT_EQ(frame.Initialize(8, 8, 32), 0);
        PF_ImageOps::Clear(&frame, rgb_color{static_cast<uint8_t>(60 * i), 200, 30, 255});
        const std::string path = folder.File("seq" + std::to_string(i) + ".png");
        EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &frame), 0);
        sequence += (i ? "|" : "") + path;
    }
    auto* moving = new ImageLayer;
    doc->AddLayer(moving);
    moving->SetSourceImage(sequence.c_str());
    return doc;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

// Render threads read their own copies of the document from JSON: image layers
// must load their media there and draw the same frames.
TEST(ImageLayerRender, RenderManagersDrawImageLayersAlike)
{
    ScratchFolder media, single, threaded;
    const int saved = ZavoGlobals::MaxRenderThreads;
    ZavoGlobals::MaxRenderThreads = 3;
    for (auto [folder, threads] : {std::pair{&single, false}, std::pair{&threaded, true}}) {
        auto doc = MediaDocument(media);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
        options.document = doc.get();
        options.targetImage = &target;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path(folder->File("r.png").c_str());
        options.startFrame = 1;
        options.endFrame = 3;
        std::unique_ptr<ZavoRenderMgrBase> manager;
        if (threads)
            manager = std::make_unique<ZavoThreadedRenderMgr>();
        else
            manager = std::make_unique<ZavoRenderMgr>();
        manager->SetOptions(&options);
        while (manager->Tick()) {
        }
    }
    ZavoGlobals::MaxRenderThreads = saved;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(single.Path()))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names)
        EXPECT_EQ(FileBytes(single.File(name)), FileBytes(threaded.File(name))) << name;
    // Frame 2 shows the second picture of the sequence over the still.
    std::sort(names.begin(), names.end());
    PF_BaseImage frame;
    ASSERT_EQ(PF_ImageIo::LoadImage(single.File(names[1]).c_str(), &frame, 0, false), 0);
    EXPECT_EQ(PixelAt(frame, kWidth / 2, kHeight / 2), PF_image::PixelValue32(rgb_color{60, 200, 30, 255}));
}

// A picture narrower than a hundredth of the frame's half height (here 3 of
// 2000 pixels) still maps whole onto a warp quad that stands where it does.
TEST(ImageLayerRender, ANarrowPictureMapsWholeOntoItsSmartWarp)
{
    ScratchFolder folder;
    const std::string path = WritePicture(folder, "narrow.png", 3, 400);
    struct Tall {
        explicit Tall(const std::string& picture)
        {
            doc.fWidth = 40;
            doc.fHeight = 2000;
            layer = new ImageLayer;
            doc.AddLayer(layer);
            layer->fSamplingMode = 0;
            layer->SetSourceImage(picture.c_str());
        }
        ZavoDoc doc;
        ImageLayer* layer;
    };
    Tall warped(path), plain(path);
    ASSERT_LT(warped.layer->fWidth, 0.01f);
    warped.layer->fDistortionMeshLayer =
        AddWarpQuad(warped.doc, warped.layer->fWidth / 2, warped.layer->fHeight / 2, 0.0f);
    warped.doc.SetCurFrame(1, false, kMuteHonoured);
    plain.doc.SetCurFrame(1, false, kMuteHonoured);
    PF_BaseImage a, b;
    RenderLayer(warped.doc, warped.layer, a, false, false);
    RenderLayer(plain.doc, plain.layer, b, false, false);
    EXPECT_LT(DifferingPixels(a, b), 3 * 400 / 20);
}

namespace {

// ImageMagick's distortion `method` of the scene's picture onto the frame
// (nearest texel, over white): `corners` are where the picture's top-left,
// top-right, bottom-right and bottom-left corners land, in whole frame pixels
// (written as integers, whatever the locale's decimal mark).
std::vector<uint32_t> MagickDistortion(const std::string& picture, const char* method, int width, int height,
                                       const PF_Vector2* corners, const ScratchFolder& folder)
{
    std::string points;
    const int source[4][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    for (int i = 0; i < 4; ++i)
        points += std::to_string(source[i][0]) + "," + std::to_string(source[i][1]) + " " +
                  std::to_string(std::lround(corners[i].x)) + "," + std::to_string(std::lround(corners[i].y)) + " ";
    const std::string raw = folder.File("distorted.rgb");
    const std::string command = "convert '" + picture +
                                "' -virtual-pixel transparent -filter point -interpolate nearest-neighbor "
                                "-define distort:viewport=" +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + "+0+0 -distort " + method +
                                " '" + points + "' -background white -alpha remove -depth 8 rgb:'" + raw + "'";
    EXPECT_TRUE(RunCommand(command)) << command;
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    if (bytes.size() != out.size() * 3) {
        ADD_FAILURE() << "ImageMagick wrote " << bytes.size() << " bytes";
        return out;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + i * 3;
        out[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return out;
}

// A second curve through point `index` of the warp mesh: a corner on two curves.
void ShareCorner(MeshLayer& warp, int index)
{
    M_Mesh& mesh = warp.fMesh;
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    auto* spur = new M_Point(0);
    spur->SetPos(PF_Vector2(-0.9f, 0.9f), 0);
    spur->fPos = spur->fAnimPos.GetValue(0);
    mesh.TakePoint(spur);
    curve->AddPoint(mesh.Point(index), 0, 0);
    curve->AddPoint(spur, 1, 0);
    mesh.RelinkCurvesAndPoints();
}

}  // namespace

// A quad of the smart warp whose corners move into a trapezoid: drawn in
// perspective, as ImageMagick's projective distortion does (the rows crowd
// towards the narrow side); with a corner shared by two curves, its grid is
// spread bilinearly between the corners instead, as ImageMagick's forward
// bilinear distortion does (rows of equal height).
TEST(ImageLayerRender, SmartWarpQuadsMatchImageMagicksDistortions)
{
    struct Case {
        bool shared;
        const char* method;
    };
    for (const Case& c : {Case{false, "Perspective"}, Case{true, "BilinearForward"}}) {
        SCOPED_TRACE(c.method);
        Scene scene(40, 30);
        const float hw = scene.layer->fWidth / 2, hh = scene.layer->fHeight / 2;
        ASSERT_FLOAT_EQ(hw, 0.5f);  // 40 pixels a layer unit
        const PF_Vector2 moved[4] = {{-0.4f, 0.6f}, {0.4f, 0.6f}, {0.9f, -0.7f}, {-0.9f, -0.7f}};
        MeshLayer* warp = AddWarpQuad(scene.doc, hw, hh, moved);
        if (c.shared)
            ShareCorner(*warp, 0);
        scene.layer->fDistortionMeshLayer = warp;
        scene.doc.SetCurFrame(1, false, kMuteHonoured);
        PF_BaseImage frame;
        Render(scene, frame, false, false);
        PF_Vector2 pixels[4];
        for (int i = 0; i < 4; ++i)
            pixels[i] = PF_Vector2(kWidth / 2.0f + 40.0f * moved[i].x, kHeight / 2.0f - 40.0f * moved[i].y);
        const std::vector<uint32_t> reference =
            MagickDistortion(scene.folder.File("picture.png"), c.method, 40, 30, pixels, scene.folder);
        const Difference d = Compare(frame, reference, 24);
        // Along the trapezoid's slanted edges the two may cover a pixel differently.
        EXPECT_LT(d.beyond, 0.02) << "worst " << d.worst;
        EXPECT_LT(d.mean, 1.5);
    }
}

// The work image beside the frame: an anti-aliased render with nearest
// sampling leaves it alone; with smooth sampling its sharpening pass writes
// only the rectangle round the drawn picture (plus the margin of the reduction).
TEST(ImageLayerRender, AntialiasingWritesTheWorkImageOnlyWhereItSharpens)
{
    constexpr rgb_color kKept{1, 2, 3, 4};
    for (const int sampling : {0, 1}) {
        SCOPED_TRACE(sampling);
        Scene scene(20, 16);  // 20 x 16 frame pixels at the frame's centre: x 50 to 69, y 32 to 47
        scene.layer->fSamplingMode = sampling;
        PF_BaseImage frame, work;
        ASSERT_EQ(work.Initialize(kWidth, kHeight, 32), 0);
        PF_ImageOps::Clear(&work, kKept);
        Render(scene, frame, true, false, nullptr, &work);
        const uint32_t kept = PF_image::PixelValue32(kKept);
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool changed = PixelAt(work, x, y) != kept;
                const bool nearPicture = x >= 50 - 6 && x < 70 + 6 && y >= 32 - 6 && y < 48 + 6;
                (nearPicture ? inside : outside) += changed;
            }
        EXPECT_EQ(outside, 0);
        if (sampling == 0)
            EXPECT_EQ(inside, 0);
        else
            EXPECT_GE(inside, 20 * 16);
    }
}

// A triangle of the smart warp is one piece of the picture mapped affinely;
// with a corner on two curves in a mesh that also holds a quad it is cut into
// G x G small triangles, which must draw the same piece in the same place.
TEST(ImageLayerRender, ASubdividedSmartWarpTriangleDrawsAsTheWholeOne)
{
    const PF_Vector2 quad[4] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, -0.375f}, {0.0f, -0.375f}};
    const PF_Vector2 rest[3] = {{-0.5f, 0.375f}, {0.0f, 0.375f}, {-0.5f, 0.0f}};
    const PF_Vector2 moved[3] = {{-1.2f, 0.8f}, {-0.3f, 0.6f}, {-1.0f, -0.1f}};
    PF_BaseImage frames[2];
    for (const bool shared : {false, true}) {
        Scene scene(40, 30);
        auto* warp = new MeshLayer;
        scene.doc.AddLayer(warp);
        warp->fVisible = false;
        AddWarpShape(*warp, quad, quad, 4);  // the quad stays where it is
        AddWarpShape(*warp, rest, moved, 3);
        if (shared)
            ShareCorner(*warp, 4);  // the triangle's first corner
        scene.layer->fDistortionMeshLayer = warp;
        scene.doc.SetCurFrame(1, false, kMuteHonoured);
        Render(scene, frames[shared], false, false);
    }
    PF_BaseImage white;
    ASSERT_EQ(white.Initialize(kWidth, kHeight, 32), 0);
    PF_ImageOps::Clear(&white, rgb_color{255, 255, 255, 255});
    const int drawn = DifferingPixels(white, frames[0]);
    EXPECT_GT(drawn, 20 * 15 + 300);  // the quad's piece and the moved triangle
    // The small triangles' corners are snapped to whole pixels one by one: a
    // pixel may change hands along their edges, not more.
    EXPECT_LT(DifferingPixels(frames[0], frames[1]), drawn / 20);
}

namespace {

// ImageMagick's convolution of a frame-sized picture (ARGB words, opaque) with
// the 3 x 3 kernel `weights` (rows top to bottom) times `scale` (a C-locale
// number, as ImageMagick reads it).
std::vector<uint32_t> MagickConvolve(const std::vector<uint32_t>& argb, const char* weights, const char* scale,
                                     const ScratchFolder& folder)
{
    const std::string in = folder.File("unsharpened.ppm"), out = folder.File("sharpened.rgb");
    {
        std::ofstream ppm(in, std::ios::binary);
        ppm << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (const uint32_t p : argb)
            ppm << static_cast<char>((p >> 16) & 255) << static_cast<char>((p >> 8) & 255)
                << static_cast<char>(p & 255);
    }
    const std::string command = "convert '" + in + "' -define convolve:scale=" + scale +
                                " -morphology Convolve '3x3: " + weights + "' -depth 8 rgb:'" + out + "'";
    EXPECT_TRUE(RunCommand(command)) << command;
    std::ifstream raw(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> result(argb.size());
    if (bytes.size() != result.size() * 3) {
        ADD_FAILURE() << "ImageMagick wrote " << bytes.size() << " bytes";
        return result;
    }
    for (size_t i = 0; i < result.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + i * 3;
        result[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return result;
}

}  // namespace

// Anti-aliased with smooth sampling, the reduced picture is sharpened before it
// reaches the frame: Cairo's bilinear picture at twice the size, box-filtered,
// then ImageMagick's convolution with the kernel 0 -2 0 / -2 20 -2 / 0 -2 0
// over 12. The frame's outermost pixels are left out: there Cairo samples
// outside the picture.
TEST(ImageLayerRender, SmoothAntialiasingSharpensTheReducedPicture)
{
    Scene scene(kWidth, kHeight);
    scene.layer->fSamplingMode = 1;
    PF_BaseImage frame;
    Render(scene, frame, true, false);
    const std::vector<uint32_t> reduced =
        BoxFilter(CairoReference(kWidth, kHeight, 0.0f, 2, false, CAIRO_FILTER_BILINEAR), 2);
    const std::vector<uint32_t> reference =
        MagickConvolve(reduced, "0,-2,0 -2,20,-2 0,-2,0", "0.0833333333", scene.folder);
    int worst = 0, over = 0, compared = 0;
    for (int y = 2; y < kHeight - 2; ++y)
        for (int x = 2; x < kWidth - 2; ++x) {
            const uint32_t p = PixelAt(frame, x, y);
            const uint32_t q = reference[static_cast<size_t>(y) * kWidth + x];
            int pixel = 0;
            for (int c = 0; c < 3; ++c)
                pixel = std::max(pixel, std::abs(static_cast<int>((p >> (8 * (c + 1))) & 255) -
                                                 static_cast<int>((q >> (16 - 8 * c)) & 255)));
            worst = std::max(worst, pixel);
            over += pixel > 6;
            ++compared;
        }
    // Weights in 256ths against Cairo's 128ths, sharpened about 2.3 times.
    EXPECT_LT(over, compared / 100) << "worst " << worst;
}

// A crop reaching far past the picture (a file may hold any number) shows the
// picture's edge beyond it, as a crop a little past it does, whatever the sampling.
TEST(ImageLayerRender, ACropFarPastThePictureShowsItsEdge)
{
    const struct {
        float cropRight;
        int sampling;
    } kCases[] = {{2.0f, 0}, {1e30f, 0}, {2.0f, 1}, {1e30f, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "crop to " << c.cropRight << ", sampling " << c.sampling);
        Scene scene(40, 30);
        scene.layer->fSamplingMode = c.sampling;
        PF_BBox crop;
        crop.fMin = PF_Vector3(0.0f, 0.0f, 0.0f);
        crop.fMax = PF_Vector3(c.cropRight, 1.0f, 0.0f);
        scene.layer->SetCroppingBounds(crop);
        PF_BaseImage frame;
        Render(scene, frame, false, false);
        // Right of the picture's left edge: its last column, red 39 x 7 as a byte.
        const uint32_t p = PixelAt(frame, kWidth - 2, kHeight / 2);
        EXPECT_EQ((p >> 8) & 255, (39u * 7u) & 255u);
    }
}

// A damaged warp point (its rest place or its place now not a number) leaves
// out the pieces it belongs to: the frame is the one the warp draws without
// that shape, whether the triangle is drawn whole or cut beside a quad, and
// never a sliver stretched to the frame's corner.
TEST(ImageLayerRender, SmartWarpLeavesOutPiecesWhoseCornersAreNotNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PF_Vector2 quad[4] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, -0.375f}, {0.0f, -0.375f}};
    const PF_Vector2 rest[3] = {{-0.5f, 0.375f}, {0.0f, 0.375f}, {-0.5f, 0.0f}};
    const PF_Vector2 moved[3] = {{-1.2f, 0.8f}, {-0.3f, 0.6f}, {-1.0f, -0.1f}};
    struct Case {
        bool damagedRest;  // else its place at frame 1
        bool cut;          // a corner on two curves: cut into small triangles
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        for (const bool antialiasing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "rest " << c.damagedRest << " cut " << c.cut << " aa "
                                            << antialiasing);
            PF_BaseImage frames[2];
            for (const bool withTriangle : {false, true}) {
                Scene scene(40, 30);
                auto* warp = new MeshLayer;
                scene.doc.AddLayer(warp);
                warp->fVisible = false;
                AddWarpShape(*warp, quad, quad, 4);
                if (withTriangle) {
                    PF_Vector2 r[3] = {rest[0], rest[1], rest[2]};
                    PF_Vector2 m[3] = {moved[0], moved[1], moved[2]};
                    (c.damagedRest ? r : m)[1] = PF_Vector2(nan, 0.2f);
                    AddWarpShape(*warp, r, m, 3);
                }
                if (c.cut && withTriangle)
                    ShareCorner(*warp, 4);  // the triangle's first corner
                scene.layer->fDistortionMeshLayer = warp;
                scene.doc.SetCurFrame(1, false, kMuteHonoured);
                Render(scene, frames[withTriangle], antialiasing, false);
            }
            EXPECT_EQ(DifferingPixels(frames[0], frames[1]), 0);
        }
    }
}

namespace {

// A layer script that lets its layer's picture go each time it runs, as a
// document's script may (ImageLayer:UnloadImage).
class UnloadingScriptHost : public ZavoScriptHost {
public:
    int DoFile(const char*) override { return 0; }
    bool AliasGlobalFunction(const char*, const char*) override { return true; }
    void ForgetGlobal(const char*) override {}
    bool CallLayerFunction(const char*, ZavoDoc*, ZavoLayer* layer) override
    {
        if (layer->LayerType() == LT_IMAGE)
            static_cast<ImageLayer*>(layer)->UnloadImage();
        ++fRuns;
        return true;
    }
    void ReleaseObject(const void*, std::size_t) override {}
    int fRuns = 0;
};

// Installs a script host for the time of a test.
struct ScriptHostScope {
    explicit ScriptHostScope(ZavoScriptHost* host) : fPrevious(ZavoScriptHost::Installed())
    {
        ZavoScriptHost::Install(host);
    }
    ~ScriptHostScope() { ZavoScriptHost::Install(fPrevious); }
    ZavoScriptHost* fPrevious;
};

}  // namespace

// A smart-warp layer that is not yet at the document's frame is brought there
// by the render, and evaluates the picture it warps once more: a layer script
// that lets the picture go then leaves the render nothing it still reads. The
// picture shows as it does where the warp layer was at the frame already.
TEST(ImageLayerRender, APictureLetGoWhileItsSmartWarpCatchesUpStillShows)
{
    UnloadingScriptHost host;
    const ScriptHostScope installed(&host);
    PF_BaseImage frames[2];
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale);
        Scene scene(40, 30);
        // Frames past the size that the allocator keeps for itself once freed:
        // the pixels a render read after they went fault at once.
        const std::string still = scene.folder.File("large.png");
        {
            PF_BaseImage picture;  // of one colour, a small file
            ASSERT_EQ(picture.Initialize(2900, 2900, 32), 0);
            PF_ImageOps::Clear(&picture, rgb_color{40, 120, 200, 255});
            ASSERT_EQ(PF_ImageIo::SaveImage(still.c_str(), &picture), 0);
        }
        scene.layer->SetSourceImage((still + "|" + still).c_str());
        scene.layer->fWidth = scene.layer->fHeight = 1.0f;
        const std::string script = scene.folder.File("letgo.lua");
        std::ofstream(script) << "function LayerScript(moho) end\n";
        scene.layer->SetLayerScript(script.c_str());
        MeshLayer* warp = AddWarpQuad(scene.doc, scene.layer->fWidth / 2, scene.layer->fHeight / 2, 0.25f);
        scene.layer->fDistortionMeshLayer = warp;
        scene.doc.SetCurFrame(1, false, kMuteHonoured);
        ASSERT_EQ(warp->CurFrame(), 1);
        if (stale)
            warp->SetCurFrame(0, false, kMuteHonoured);
        ASSERT_EQ(frames[stale].Initialize(scene.doc.fWidth, scene.doc.fHeight, 32), 0);
        PF_ImageOps::Clear(&frames[stale], rgb_color{255, 255, 255, 255});
        ZavoRenderOptions options;
        XGraphics g;
        g.SetViewMode(2);
        ASSERT_EQ(g.AttachToImage(&frames[stale]), 0);
        g.ResetTransformMatrix();
        g.BeginDraw();
        host.fRuns = 0;
        scene.layer->RenderMe(&scene.doc, &g, &frames[stale], nullptr, 0, &options);
        g.EndDraw();
        EXPECT_EQ(host.fRuns > 0, stale) << "the picture was let go during the render";
        EXPECT_EQ(warp->CurFrame(), 1);
    }
    EXPECT_EQ(DifferingPixels(frames[0], frames[1]), 0);
}
