/*
 * Renders small mesh scenes into images and compares the pixels with a second image: a Cairo fill
 * of the same control points, another render path, a repeated render, or a cleared canvas. Scene
 * builders add curves first and then shapes that refer to them by the returned index, and
 * RenderRun draws the result into its target. Exact byte equality is demanded where two renders
 * should take the same steps, and a small tolerance is left where the rasteriser or the path
 * differs.
 */
#include "meshlayer.h"

#include "m_brush.h"
#include "meshrendersupport.h"
#include "pf_arraylist.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "zavoglobals.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr rgb_color kRed{220, 30, 40, 255};
constexpr rgb_color kBlue{30, 60, 200, 255};
constexpr rgb_color kGreen{40, 170, 60, 255};
constexpr rgb_color kBlack{0, 0, 0, 255};

// Alternates outer and inner radii over 2 * spikes points, so 5 spikes give 10 points 36 degrees
// apart. The 0.3 radian offset turns the whole star, keeping its tips off the axes.
std::vector<PF_Vector2> Star(PF_Vector2 centre, float outer, float inner, int spikes)
{
    std::vector<PF_Vector2> points;
    for (int i = 0; i < 2 * spikes; ++i) {
        const float angle = 3.14159265f * i / spikes + 0.3f;
        const float r = i % 2 ? inner : outer;
        points.emplace_back(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
    }
    return points;
}

std::vector<PF_Vector2> Square(PF_Vector2 centre, float half)
{
    return {{centre.x - half, centre.y - half},
            {centre.x + half, centre.y - half},
            {centre.x + half, centre.y + half},
            {centre.x - half, centre.y + half}};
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
    // Both axes scale by half the height, which keeps the aspect ratio, and y is flipped because
    // Cairo counts rows downwards. A mapped (0, 0) lands in the middle of the image and a mapped y
    // of 1 lands on row 0.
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
        // Starting at -1 makes the first edge open a contour. A later change of curve closes the
        // contour and opens the next within the same path, so the even-odd rule can cut holes.
        // This relies on the edges of a curve being listed together.
        int lastCurve = -1;
        for (int e = 0; e < shape->CountEdges(); ++e) {
            int c = 0, s = 0;
            shape->GetEdge(e, c, s);
            PF_Vector2 p[4];
            mesh.Curve(c)->GetControlPoints(s, p, true, true);
            if (c != lastCurve) {
                cairo_close_path(cr);
                cairo_move_to(cr, px(p[0]).first, px(p[0]).second);
                lastCurve = c;
            }
            // Only p[1] to p[3] are passed, since Cairo continues from the current point, which is
            // the end of the previous segment.
            cairo_curve_to(cr, px(p[1]).first, px(p[1]).second, px(p[2]).first, px(p[2]).second, px(p[3]).first,
                           px(p[3]).second);
        }
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_fill(cr);
    }
    // Pending drawing must be flushed before the pixel memory is read directly.
    cairo_surface_flush(surface);
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(kSceneWidth, kSceneHeight, 32), 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x) {
            // Cairo stores ARGB32 as native-endian words with alpha in the top byte, so shifting
            // by 24 finds it on either byte order. Rows advance by the stride, which may exceed
            // four bytes per pixel times the width.
            const uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            uint8_t* p = image->PixelAddress(x, y);
            // The fill is opaque white, so alpha is the coverage; writing it to all four bytes
            // gives a grey image of it.
            p[0] = static_cast<uint8_t>(word >> 24);
            p[1] = p[2] = p[3] = p[0];
        }
    // The pixel pointer belongs to the surface, so both are released only after the copy.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

// Concave stars, a star with a square hole, and a smooth blob.
// (The default camera shows about 2.15 units above and below the centre.)
void FillScene(MeshScene& scene)
{
    const int star = scene.AddCurve(Star({-1.3f, 0.6f}, 0.95f, 0.38f, 5), true, 0.0f);
    SetFill(scene.AddShape({star}, true, false), kRed);
    const int outer = scene.AddCurve(Star({1.1f, 0.6f}, 1.05f, 0.52f, 7), true, 0.0f);
    const int hole = scene.AddCurve(Square({1.1f, 0.6f}, 0.2f), true, 0.0f);
    // Outer star and hole share one shape, which is what makes the square a hole. Its corners are
    // about 0.28 from the centre, well inside the star's inner radius of 0.52.
    SetFill(scene.AddShape({outer, hole}, true, false), kBlue);
    const int blob = scene.AddCurve({{-0.8f, -1.4f}, {0.2f, -1.0f}, {0.6f, -1.6f}, {-0.4f, -1.9f}}, true, 0.8f);
    SetFill(scene.AddShape({blob}, true, false), kGreen);
}

TEST(MeshLayerRender, OpaqueFillsAgreeWithCairoFillingTheSameControlPoints)
{
    MeshScene scene;
    FillScene(scene);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "offscreen");
        RenderRun run;
        // A transparent background leaves the fills as the source of alpha; an opaque one would
        // cover the whole target and make the overlap meaningless.
        run.background = rgb_color{0, 0, 0, 0};
        run.useDirect = direct;
        run.Render(scene);
        const std::unique_ptr<PF_BaseImage> reference = CairoFill(scene);
        DumpImage(run.target, direct ? "fills-direct" : "fills");
        DumpImage(*reference, "fills-cairo");
        // The remaining 1% leaves room for the two rasterisers to antialias edges differently.
        EXPECT_GE(AlphaOverlap(run.target, *reference), 0.99);
    }
}

TEST(MeshLayerRender, OpaquePlainShapesGiveTheSamePixelsDirectlyAndThroughTheOffscreen)
{
    MeshScene scene;
    FillScene(scene);
    const int ring = scene.AddCurve(Star({0.0f, 0.0f}, 0.6f, 0.56f, 9), true, 0.6f);
    SetLine(scene.AddShape({ring}, false, true), kBlack, 0.01f);
    RenderRun offscreen;
    offscreen.Render(scene);
    RenderRun direct;
    direct.useDirect = true;
    direct.Render(scene);
    // One step per byte allows for rounding when the layer passes through an intermediate image.
    EXPECT_LE(MaxByteDifference(offscreen.target, direct.target), 1);
}

// Noise, sketch lines, per-point widths and textures all in one layer.
void SketchScene(MeshScene& scene)
{
    // The fills have to come first: the loop below reaches them as shapes 0 to 2, and the wave's
    // line becomes shape 3.
    FillScene(scene);
    const int wave = scene.AddCurve({{-1.8f, -0.2f}, {-0.8f, 0.2f}, {0.2f, -0.4f}, {1.6f, 0.0f}}, false, 0.7f);
    M_Shape* line = scene.AddShape({wave}, false, true);
    SetLine(line, kBlack, 0.012f);
    // PointIndexAt turns a position on the curve into a mesh index. The fills already put 10 + 14
    // + 4 + 4 = 32 points in the mesh, so position 1 is not mesh point 1.
    scene.Mesh().Point(scene.Mesh().Curve(wave)->PointIndexAt(1))->fWidth.value = 2.5f;
    // The comma makes both calls the loop's single statement. The outline flag is set here because
    // FillScene adds its shapes with a fill only.
    for (int i = 0; i < 3; ++i)
        SetLine(scene.Mesh().Shape(i), rgb_color{20, 20, 20, 160}, 0.006f), scene.Mesh().Shape(i)->fHasOutline = true;
    scene.layer->fNoisyLines = true;
    scene.layer->fNoisyShapes = true;
    scene.layer->fExtraSketchy = true;
    scene.layer->fExtraLines = 3;
    scene.layer->fAnimatedNoise = true;
}

TEST(MeshLayerRender, RenderingTheSameFrameTwiceIsByteIdentical)
{
    MeshScene scene;
    SketchScene(scene);
    scene.layer->fFillTexturePath = PF_Path(FixturePath("paper.png").c_str());
    RenderRun first, second;
    first.Render(scene);
    // Another context history in between must not matter either.
    second.g.fRandom.Seed(999);
    second.Render(scene);
    DumpImage(first.target, "sketch");
    // Equality after the reseed means the noise can't depend on the random state the context held
    // before Render.
    EXPECT_TRUE(SameBytes(first.target, second.target));
}

TEST(MeshLayerRender, NoiseIntervalBelowOneCountsAsOne)
{
    MeshScene a, b;
    SketchScene(a);
    SketchScene(b);
    // Both documents stand at the same frame, leaving the noise interval as the sole difference
    // between the scenes.
    a.doc.SetCurFrame(5, false, kMuteHonoured);
    b.doc.SetCurFrame(5, false, kMuteHonoured);
    a.layer->fNoiseInterval = 0;  // as a damaged document may hold it
    b.layer->fNoiseInterval = 1;
    RenderRun ra, rb;
    ra.Render(a);
    rb.Render(b);
    EXPECT_TRUE(SameBytes(ra.target, rb.target));
}

TEST(MeshLayerRender, ShapesWithNonFinitePointsDrawNothing)
{
    // NaN is listed beside the infinities because it fails every ordered comparison, so a range
    // test that stops an infinity may let it through.
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (float bad : kBad) {
        SCOPED_TRACE(bad);
        MeshScene clean, damaged;
        FillScene(clean);
        FillScene(damaged);
        // One bad coordinate among three points must suppress the whole shape, its fill and
        // outline alike, while the shapes added before it stay byte-identical.
        const int broken = damaged.AddCurve({{0.0f, 0.0f}, {bad, 0.2f}, {0.3f, 0.3f}}, true, 0.5f);
        M_Shape* shape = damaged.AddShape({broken}, true, true);
        SetLine(shape, kBlack, 0.01f);
        RenderRun ra, rb;
        ra.Render(clean);
        rb.Render(damaged);
        EXPECT_TRUE(SameBytes(ra.target, rb.target));
    }
}

TEST(MeshLayerRender, ATextureOnAShapeOutsideTheImageIsSkipped)
{
    MeshScene scene;
    // The square spans 39.6 to 40.4 on both axes, far beyond the roughly 2.15 units visible above
    // the centre, so none of its pixels fall in the image.
    const int far = scene.AddCurve(Square({40.0f, 40.0f}, 0.4f), true, 0.0f);
    SetFill(scene.AddShape({far}, true, false), rgb_color{10, 20, 30, 128});
    scene.layer->fFillTexturePath = PF_Path(FixturePath("paper.png").c_str());
    RenderRun run;
    run.Render(scene);
    PF_BaseImage blank;
    ASSERT_EQ(blank.Initialize(kSceneWidth, kSceneHeight, 32), 0);
    // Clearing to the run's own background keeps the comparison valid whatever colour the run
    // starts with.
    PF_ImageOps::Clear(&blank, run.background);
    EXPECT_TRUE(SameBytes(run.target, blank));
}

}  // namespace
