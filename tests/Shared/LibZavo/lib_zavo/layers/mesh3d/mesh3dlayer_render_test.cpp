// The 3D layer's software render: the rasteriser's conventions pinned first,
// then the pixels a quad covers, oversampling, layers sharing one depth
// buffer, shading, edges, subdivision, hatching and picking.
#include "mesh3dlayer.h"
#include "meshlayer.h"

#include "grouplayer.h"
#include "pf_imageops.h"
#include "pf_raster3d.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void DrawCanvas(Mesh3DLayer& layer, XGraphics* g, ZavoLayerDrawMode mode, ZavoLayer* current, ZavoDrawStatus status)
{
    layer.DrawMe(nullptr, g, nullptr, &mode, current, &status, nullptr);
}

constexpr int kW = 200;
constexpr int kH = 100;

struct Frame {
    PF_BaseImage target;
    PF_BaseImage quality;
    XGraphics g;
    ZavoRenderOptions options;

    explicit Frame(int w = kW, int h = kH)
    {
        PF_ImageOps::InitAlphaTables();
        EXPECT_EQ(target.Initialize(w, h, 32), PF_BaseImage::kOK);
        // The render's context: world units of half the target height, y up, origin at the centre.
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        options.antialiasing = false;
        options.qualityImage = &quality;
    }
    void Render(Mesh3DLayer& layer) { layer.RenderMe(nullptr, &g, &target, nullptr, 0, &options); }
    std::array<int, 4> Pixel(int x, int y) const
    {
        const uint8_t* p = target.fPixels + y * target.fRowBytes + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int Covered() const
    {
        int n = 0;
        for (int y = 0; y < target.fHeight; ++y)
            for (int x = 0; x < target.fWidth; ++x)
                n += Pixel(x, y)[0] != 0;
        return n;
    }
    // left, top, right, bottom of the covered pixels.
    std::array<int, 4> Bounds() const
    {
        std::array<int, 4> b{target.fWidth, target.fHeight, -1, -1};
        for (int y = 0; y < target.fHeight; ++y)
            for (int x = 0; x < target.fWidth; ++x)
                if (Pixel(x, y)[0] != 0)
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    }
};

// A flat layer of one quad from (x0, y0) to (x1, y1) at depth z, counter-clockwise seen from +z.
void Quad(Mesh3DLayer& layer, float x0, float y0, float x1, float y1, float z, rgb_color colour)
{
    M_Mesh3D& mesh = *layer.Mesh();
    const int first = mesh.CountPoints();
    mesh.AddPoint(PF_Vector3(x0, y0, z));
    mesh.AddPoint(PF_Vector3(x1, y0, z));
    mesh.AddPoint(PF_Vector3(x1, y1, z));
    mesh.AddPoint(PF_Vector3(x0, y1, z));
    mesh.CreateNewMaterial(nullptr)->color = colour;
    mesh.AddFace(first, first + 1, first + 2, first + 3);
    layer.f3DOptions.fShadingMode = 0;
    layer.f3DOptions.fSilhouetteEdges = layer.f3DOptions.fMaterialEdges = layer.f3DOptions.fCreaseEdges = false;
    mesh.RebuildEdgeList();
}

constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};

}  // namespace

// The rasteriser's conventions, as the pipeline uses them: corners are x,
// shade, u, v, z, y, w; y grows upwards; x and y are in half target heights
// about the centre; a larger z is nearer; counter-clockwise faces (seen with
// y up) are the front ones.
TEST(Mesh3DRaster, TwoQuadsPinTheConventions)
{
    PF_ImageOps::InitAlphaTables();
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
    PF_Raster3D raster;
    raster.SetDest(&target, nullptr);
    raster.ClearDepth();
    raster.fCullBackFaces = true;
    auto quad = [&](float x0, float y0, float x1, float y1, float z, rgb_color c, bool ccw) {
        PF_poly p{};
        p.type = 0;
        p.count = 4;
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            PF_vertex& v = p.pts[ccw ? i : 3 - i];
            v.x = xs[i], v.y = ys[i], v.z = z, v.w = 1.0f, v.shade = 1.0f;
        }
        raster.SetColor(c.r, c.g, c.b);
        return raster.DrawPoly(&p);
    };
    EXPECT_TRUE(quad(-0.5f, 0.0f, 0.5f, 1.0f, 0.5f, kRed, true));    // upper half, nearer
    EXPECT_TRUE(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.2f, kBlue, true));  // drawn later, farther
    EXPECT_FALSE(quad(-1.5f, -1.0f, -0.6f, 1.0f, 0.9f, kRed, false));  // clockwise: culled
    auto at = [&](int x, int y) {
        const uint8_t* p = target.fPixels + y * target.fRowBytes + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(100, 30), (std::array<int, 4>{255, 255, 0, 0}));  // the nearer red above the centre
    EXPECT_EQ(at(100, 70), (std::array<int, 4>{255, 0, 0, 255}));  // blue below it
    EXPECT_EQ(at(10, 50), (std::array<int, 4>{0, 0, 0, 0}));
}

// A corner that is not a number puts a polygon nowhere; an infinitely deep
// one is clipped at the far end of the view volume.
TEST(Mesh3DRaster, CornersThatAreNotNumbersDrawNothing)
{
    PF_ImageOps::InitAlphaTables();
    const float nan = std::nanf("");
    const struct {
        const char* what;
        int word;  // x, y, z, w
        float value;
        bool drawn;
    } cases[] = {
        {"x", 0, nan, false}, {"y", 1, nan, false}, {"z", 2, nan, false}, {"w", 3, nan, false},
        {"z infinitely deep", 2, -INFINITY, true}, {"healthy", 2, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
        PF_Raster3D raster;
        raster.SetDest(&target, nullptr);
        raster.ClearDepth();
        for (int count : {4, 2}) {
            PF_poly p{};
            p.count = count;
            const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
            for (int i = 0; i < count; ++i)
                p.pts[i].x = xs[i], p.pts[i].y = ys[i], p.pts[i].w = 1.0f, p.pts[i].shade = 1.0f;
            float* words[4] = {&p.pts[1].x, &p.pts[1].y, &p.pts[1].z, &p.pts[1].w};
            *words[c.word] = c.value;
            raster.SetColor(255, 0, 0);
            raster.DrawPoly(&p);
        }
        int covered = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                covered += target.fPixels[y * target.fRowBytes + x * 4] != 0;
        EXPECT_EQ(covered > 0, c.drawn) << covered;
    }
}

// With the default camera a unit quad covers the pixels whose centres lie in
// x = 0.5 * H/2 .. about W/2, y likewise: 50 by 50 pixels on a 200 x 100 target.
TEST(Mesh3DRender, UnitQuadCoversExactlyItsPixels)
{
    Frame frame;
    Mesh3DLayer layer;
    Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
    frame.Render(layer);
    EXPECT_EQ(frame.Covered(), 50 * 50);
    EXPECT_EQ(frame.Bounds(), (std::array<int, 4>{75, 25, 124, 74}));
    EXPECT_EQ(frame.Pixel(100, 50), (std::array<int, 4>{255, 255, 0, 0}));
}

// The buffer margin shrinks the mesh about the centre by (H - 2 margin) / H
// when the render's context spans the buffer drawn into: the frame image, or
// the oversampling image; a context of another size is left as it is.
TEST(Mesh3DRender, TheBufferMarginShrinksTheMeshWhenTheContextSpansTheBuffer)
{
    const struct {
        const char* what;
        int padding;
        bool oversampled;
        int contextWidth, contextHeight;
        int side;  // of the covered square, in frame pixels, partly covered ones included
    } cases[] = {
        {"no margin", 0, false, kW, kH, 50},
        {"context of the frame's size", 10, false, kW, kH, 40},
        {"context of another size", 10, false, kW + 20, kH + 20, 50},
        // 45 pixels across, edges half-way through pixels.
        {"context of the oversampling image's size", 10, true, 2 * kW, 2 * kH, 46},
        {"oversampled, context of the frame's size", 10, true, kW, kH, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame;
        PF_BaseImage canvas;
        ASSERT_EQ(canvas.Initialize(c.contextWidth, c.contextHeight, 32), PF_BaseImage::kOK);
        ASSERT_EQ(frame.g.AttachToImage(&canvas), 0);
        frame.g.ResetTransformMatrix();
        frame.options.bufferPadding = c.padding;
        frame.options.antialiasing = c.oversampled;
        frame.options.extraImageQuality = false;
        Mesh3DLayer layer;
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
        frame.Render(layer);
        const int left = (kW - c.side) / 2, top = (kH - c.side) / 2;
        EXPECT_EQ(frame.Bounds(), (std::array<int, 4>{left, top, left + c.side - 1, top + c.side - 1}));
    }
}

// Oversampled, a quad whose edges fall inside pixels keeps its inside opaque,
// its outside empty, and only the ring of edge pixels partial.
TEST(Mesh3DRender, OversamplingFoldsDownWithOnlyEdgesPartial)
{
    for (bool extra : {false, true}) {
        SCOPED_TRACE(extra);
        Frame frame;
        frame.options.antialiasing = true;
        frame.options.extraImageQuality = extra;
        Mesh3DLayer layer;
        // Edges at pixel x 75.3 .. 124.7 and y 25.3 .. 74.7.
        const float a = 49.4f / 100.0f;
        Quad(layer, -a, -a, a, a, 0.0f, kRed);
        frame.Render(layer);
        EXPECT_EQ(frame.quality.fWidth, kW * (extra ? 4 : 2));
        int partial = 0, full = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int alpha = frame.Pixel(x, y)[0];
                const bool inside = x >= 76 && x <= 123 && y >= 26 && y <= 73;
                const bool edge = !inside && x >= 75 && x <= 124 && y >= 25 && y <= 74;
                if (inside) {
                    EXPECT_EQ(alpha, 255) << x << "," << y;
                } else if (!edge) {
                    EXPECT_EQ(alpha, 0) << x << "," << y;
                }
                partial += alpha > 0 && alpha < 255;
                full += alpha == 255;
                if (alpha > 0) {
                    // The folded work image holds straight colour; the frame keeps
                    // the red blended over its transparent black.
                    EXPECT_EQ(frame.quality.fPixels[y * frame.quality.fRowBytes + x * 4 + 1], 255);
                    EXPECT_NEAR(frame.Pixel(x, y)[1], alpha, 1);
                }
            }
        EXPECT_EQ(full, 48 * 48);
        EXPECT_EQ(partial, 4 * 49);
    }
}

// The work image is reused from frame to frame: the next frame starts clear.
TEST(Mesh3DRender, OversampledFramesDoNotKeepTheLastPicture)
{
    Frame frame;
    frame.options.antialiasing = true;
    Mesh3DLayer left, right;
    Quad(left, -1.5f, -0.5f, -0.5f, 0.5f, 0.0f, kRed);
    Quad(right, 0.5f, -0.5f, 1.5f, 0.5f, 0.0f, kBlue);
    frame.Render(left);
    frame.options.raster3D->ClearDepth();
    ASSERT_EQ(frame.target.Initialize(kW, kH, 32), 0);
    std::memset(frame.target.fPixels, 0, static_cast<size_t>(frame.target.fRowBytes) * kH);
    frame.Render(right);
    EXPECT_EQ(frame.Pixel(50, 50)[0], 0);
    EXPECT_EQ(frame.Pixel(150, 50)[3], 255);
}

// Oversampling touches only the blocks the layer can reach, yet gives what
// rendering the layer at the large size and folding it as a whole gives: a
// turned box off the centre with hatching strokes and extended edges (both
// reach past the points), over a patterned frame, with a work image full of
// what an earlier user left in it.
TEST(Mesh3DRender, OversamplingEqualsFoldingALargeRender)
{
    PF_ImageOps::InitAlphaTables();
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? 0.3f : -0.3f, y = (i & 2) ? 0.3f : -0.3f, z = (i & 4) ? 0.3f : -0.3f;
        const float x1 = c * x + s * z, z1 = -s * x + c * z;
        mesh.AddPoint(PF_Vector3(x1 + 0.8f, c * y - s * z1 - 0.3f, s * y + c * z1));
    }
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : sides)
        mesh.AddFace(q[0], q[1], q[2], q[3]);
    mesh.SetDefaultColor(kRed);
    mesh.SetDefaultEdgeWidth(0.03f);
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
    layer.f3DOptions.fShadingMode = 2;
    layer.f3DOptions.fShadingDensity = 200;
    layer.f3DOptions.fEdgeExtension = 0.3f;
    layer.f3DOptions.fCreaseAngle = 0.1f;
    auto pattern = [](PF_BaseImage& image) {
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x) {
                uint8_t* p = image.fPixels + y * image.fRowBytes + x * 4;
                p[0] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
                p[1] = static_cast<uint8_t>(x), p[2] = static_cast<uint8_t>(y * 2), p[3] = 90;
            }
    };
    for (int k : {2, 4}) {
        SCOPED_TRACE(k);
        // The layer drawn at k times the size, without oversampling.
        Frame large(kW * k, kH * k);
        large.Render(layer);
        // Folded and straightened as the oversampled render does it, blended over the pattern.
        PF_BaseImage expected;
        ASSERT_EQ(expected.Initialize(kW, kH, 32), 0);
        pattern(expected);
        PF_BaseImage folded;
        ASSERT_EQ(folded.Initialize(kW, kH, 32), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int dy = 0; dy < k; ++dy)
                    for (int dx = 0; dx < k; ++dx)
                        for (int ch = 0; ch < 4; ++ch)
                            sum[ch] += large.Pixel(x * k + dx, y * k + dy)[ch];
                uint8_t* out = folded.fPixels + y * folded.fRowBytes + x * 4;
                out[0] = static_cast<uint8_t>(sum[0] / (k * k));
                for (int ch = 1; ch < 4; ++ch)
                    out[ch] = PF_ImageOps::gAlphaBlack[out[0]][sum[ch] / (k * k)];
            }
        PF_ImageOps::BlitAlpha(&folded, &expected, 0, 0, true);

        Frame frame;
        pattern(frame.target);
        frame.options.antialiasing = true;
        frame.options.extraImageQuality = k == 4;
        ASSERT_EQ(frame.quality.Initialize(kW * k, kH * k, 32), 0);
        std::memset(frame.quality.fPixels, 0xAB, static_cast<size_t>(frame.quality.fRowBytes) * kH * k);
        frame.Render(layer);
        int different = 0, painted = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                different += std::memcmp(frame.target.fPixels + y * frame.target.fRowBytes + x * 4,
                                         expected.fPixels + y * expected.fRowBytes + x * 4, 4) != 0;
                painted += folded.fPixels[y * folded.fRowBytes + x * 4] != 0;
            }
        EXPECT_GT(painted, 1000);
        EXPECT_EQ(different, 0);
    }
}

// The rasteriser fills flat, smooth and toon faces through spans of their
// own; they paint exactly what its general per-pixel painter paints. A
// smooth sphere of many faces, partly outside the frame, in each shading.
TEST(Mesh3DRender, FastSpansPaintWhatTheGeneralPainterPaints)
{
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    constexpr int kRings = 24, kSegments = 32;
    for (int r = 0; r <= kRings; ++r)
        for (int k = 0; k < kSegments; ++k) {
            const float a = 3.14159265f * r / kRings, b = 6.2831853f * k / kSegments;
            mesh.AddPoint(PF_Vector3(0.7f * std::sin(a) * std::cos(b) + 1.4f, 0.7f * std::cos(a),
                                     0.7f * std::sin(a) * std::sin(b)));
        }
    for (int r = 0; r < kRings; ++r)
        for (int k = 0; k < kSegments; ++k) {
            const int a = r * kSegments + k, b = r * kSegments + (k + 1) % kSegments;
            mesh.AddFace(a, b, b + kSegments, a + kSegments);
        }
    mesh.SetDefaultColor(rgb_color{200, 150, 90, 255});
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
    for (int shading : {0, 1, 3}) {
        SCOPED_TRACE(shading);
        layer.f3DOptions.fShadingMode = shading;
        Frame general, fast;
        general.options.raster3D = std::make_unique<PF_Raster3D>();
        general.options.raster3D->fGeneralSpans = true;
        general.Render(layer);
        fast.Render(layer);
        ASSERT_GT(fast.Covered(), 2000);
        EXPECT_EQ(std::memcmp(general.target.fPixels, fast.target.fPixels,
                              static_cast<size_t>(fast.target.fRowBytes) * kH),
                  0);
    }
}

// A script that removes a point leaves faces naming -1 and edges naming
// faces that are gone: they are skipped, the rest is drawn.
TEST(Mesh3DRender, FacesLeftInvalidByEditsAreSkipped)
{
    Frame frame;
    Mesh3DLayer layer;
    Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
    Quad(layer, 0.6f, -0.5f, 1.5f, 0.5f, 0.0f, kBlue);
    layer.f3DOptions.fSilhouetteEdges = layer.f3DOptions.fCreaseEdges = true;
    layer.Mesh()->RemovePoint(1);
    layer.Mesh()->RemoveFace(1);
    frame.Render(layer);
    EXPECT_EQ(frame.Covered(), 0);
    layer.Mesh()->RebuildEdgeList();
    frame.Render(layer);
    EXPECT_EQ(frame.Covered(), 0);
}

// Removing a point leaves the edge list as it was until it is built again:
// an edge whose faces no longer both hold its two points is not drawn, be it
// beside a face left without a point or between points renumbered since.
TEST(Mesh3DRender, EdgesLeftBehindByEditsAreNotDrawn)
{
    // Two quads folded along their shared side at x = 0 (a crease), behind
    // one point no face uses; `removed` is taken out before the render.
    auto greenPixels = [](int removed) {
        Frame frame;
        Mesh3DLayer layer;
        M_Mesh3D& mesh = *layer.Mesh();
        mesh.SetDefaultColor(kRed);
        mesh.SetDefaultEdgeColor(rgb_color{0, 255, 0, 255});
        mesh.SetDefaultEdgeWidth(0.03f);
        mesh.AddPoint(PF_Vector3(0.9f, 0.9f, 0));
        for (const PF_Vector3& p : {PF_Vector3(-1, -0.5f, -0.5f), PF_Vector3(0, -0.5f, 0), PF_Vector3(0, 0.5f, 0),
                                    PF_Vector3(-1, 0.5f, -0.5f), PF_Vector3(1, -0.5f, -0.5f), PF_Vector3(1, 0.5f, -0.5f)})
            mesh.AddPoint(p);
        mesh.AddFace(1, 2, 3, 4);
        mesh.AddFace(2, 5, 6, 3);
        mesh.RebuildEdgeList();
        layer.f3DOptions.fShadingMode = 0;
        layer.f3DOptions.fBackfaceRemoval = false;
        if (removed >= 0)
            mesh.RemovePoint(removed);
        frame.Render(layer);
        int green = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                green += frame.Pixel(x, y)[2] == 255 && frame.Pixel(x, y)[1] == 0;
        return green;
    };
    EXPECT_GT(greenPixels(-1), 0);  // the crease
    EXPECT_EQ(greenPixels(6), 0);   // beside the second quad, which lost a corner
    EXPECT_EQ(greenPixels(0), 0);   // the faces renumbered, the edges not
}

TEST(Mesh3DRender, LayersShareTheDepthBufferUnlessOneResetsIt)
{
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        Frame frame;
        Mesh3DLayer nearer, farther;
        Quad(nearer, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, kRed);
        Quad(farther, -0.25f, -0.25f, 0.75f, 0.25f, 0.0f, kBlue);
        farther.f3DOptions.fResetZ = reset;
        frame.Render(nearer);
        frame.Render(farther);
        EXPECT_EQ(frame.Pixel(110, 50)[3], reset ? 255 : 0);
        EXPECT_EQ(frame.Pixel(130, 50)[3], 255);  // beyond the nearer quad
    }
}

TEST(Mesh3DRender, ToonAndSmoothShadingAndTransparentMaterials)
{
    // A quad turned to face the light (1, 2, -1) fully, and one facing away.
    struct Case {
        int mode;
        bool normals;
        PF_Vector3 normal;
        int red;
    };
    const PF_Vector3 towards(1.0f / std::sqrt(6.0f), 2.0f / std::sqrt(6.0f), -1.0f / std::sqrt(6.0f));
    const Case cases[] = {
        {1, true, towards, 200},                 // toon: full colour
        {1, true, PF_Vector3(0, 0, 1), 100},     // toon, shade 0.1: half
        {3, true, PF_Vector3(0, 0, 1), 20},      // smooth: 0.1 of the colour
        {1, false, PF_Vector3(0, 0, 1), 200},    // no normals: flat, not toon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.normals);
        Frame frame;
        Mesh3DLayer layer;
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, rgb_color{200, 0, 0, 255});
        layer.f3DOptions.fShadingMode = c.mode;
        if (c.normals)
            for (int i = 0; i < 4; ++i)
                layer.Mesh()->fNormals.push_back(c.normal);
        layer.Mesh()->fFaces[0].n1 = 0, layer.Mesh()->fFaces[0].n2 = 1;
        layer.Mesh()->fFaces[0].n3 = 2, layer.Mesh()->fFaces[0].n4 = 3;
        frame.Render(layer);
        EXPECT_NEAR(frame.Pixel(100, 50)[1], c.red, 1);
    }
    Frame frame;
    Mesh3DLayer see;
    Quad(see, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, rgb_color{200, 0, 0, 100});
    frame.Render(see);
    EXPECT_EQ(frame.Covered(), 0);  // alpha below 128 and no opacity map: not drawn
    // With an opacity map the map decides where it shows: all over here.
    Frame masked;
    Mesh3DLayer through;
    Quad(through, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, rgb_color{200, 0, 0, 100});
    M_Material3D& m = *through.Mesh()->fMaterials[1];
    ASSERT_EQ(m.opacityImage.Initialize(4, 4, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&m.opacityImage, rgb_color{255, 255, 255, 255});
    masked.Render(through);
    EXPECT_EQ(masked.Covered(), 50 * 50);  // the whole quad
}

// The extruded-side colour: faces a conversion tagged as sides take the
// shading colour; the rest of the same material keep its colour, also when
// the two kinds take turns.
TEST(Mesh3DRender, ExtrudedSidesTakeTheShadingColour)
{
    Frame frame;
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.CreateNewMaterial(nullptr)->color = kRed;
    const int tags[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const float x0 = -1.5f + static_cast<float>(i);
        const int first = mesh.CountPoints();
        mesh.AddPoint(PF_Vector3(x0, -0.5f, 0.0f));
        mesh.AddPoint(PF_Vector3(x0 + 1.0f, -0.5f, 0.0f));
        mesh.AddPoint(PF_Vector3(x0 + 1.0f, 0.5f, 0.0f));
        mesh.AddPoint(PF_Vector3(x0, 0.5f, 0.0f));
        mesh.AddFace(first, first + 1, first + 2, first + 3);
        mesh.fFaces.back().groupTag = tags[i];
    }
    layer.f3DOptions.fShadingMode = 4;
    layer.f3DOptions.fShadingColor = rgb_color{0, 255, 0, 255};
    layer.f3DOptions.fSilhouetteEdges = layer.f3DOptions.fMaterialEdges = layer.f3DOptions.fCreaseEdges = false;
    frame.Render(layer);
    EXPECT_EQ(frame.Pixel(50, 50), (std::array<int, 4>{255, 0, 255, 0}));
    EXPECT_EQ(frame.Pixel(100, 50), (std::array<int, 4>{255, 255, 0, 0}));
    EXPECT_EQ(frame.Pixel(150, 50), (std::array<int, 4>{255, 0, 255, 0}));
}

TEST(Mesh3DRender, BackFacesFollowTheWindingAndTheFlips)
{
    for (int flips = 0; flips < 4; ++flips) {
        SCOPED_TRACE(flips);
        Frame frame;
        Mesh3DLayer layer;
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
        layer.f3DOptions.fBackfaceRemoval = true;
        layer.fFlipH.value = flips & 1;
        layer.fFlipV.value = (flips & 2) != 0;
        layer.Mesh()->SetClockwise(false);
        frame.Render(layer);
        // One flip mirrors the picture and the winding with it: the same side
        // of the face stays its front.
        EXPECT_GT(frame.Covered(), 0);
        EXPECT_FALSE(layer.Mesh()->Clockwise());
    }
}

// Silhouette, material and crease edges; border edges never.
TEST(Mesh3DRender, EdgesByKind)
{
    // Two triangles of a quad along the diagonal 0-2, folded by `angle` about it.
    // `turned` moves the fold's corner across the diagonal: the first face then turns away.
    auto render = [](float fold, int materialOfSecond, bool drawsEdges, int materialOfFirst = 0,
                     ZavoLayer* owner = nullptr, bool turned = false) {
        Frame frame;
        Mesh3DLayer layer;
        layer.fOwner = owner;
        M_Mesh3D& mesh = *layer.Mesh();
        mesh.SetDefaultColor(rgb_color{255, 255, 255, 255});
        mesh.SetDefaultEdgeColor(rgb_color{0, 255, 0, 255});
        mesh.SetDefaultEdgeWidth(0.03f);
        mesh.AddPoint(PF_Vector3(-0.5f, -0.5f, 0));
        mesh.AddPoint(turned ? PF_Vector3(-0.6f, 0.4f, fold) : PF_Vector3(0.5f, -0.5f, fold));
        mesh.AddPoint(PF_Vector3(0.5f, 0.5f, 0));
        mesh.AddPoint(PF_Vector3(-0.5f, 0.5f, 0));
        M_Material3D* other = mesh.CreateNewMaterial("other");
        other->edgeColor = rgb_color{0, 0, 255, 255};
        other->drawEdges = drawsEdges;
        mesh.SetCurMaterial(0);
        mesh.AddFace(0, 1, 2);
        mesh.fFaces[0].matID = materialOfFirst;
        mesh.AddFace(0, 2, 3);
        mesh.fFaces[1].matID = materialOfSecond;
        mesh.RebuildEdgeList();
        layer.f3DOptions.fShadingMode = 0;
        layer.f3DOptions.fBackfaceRemoval = false;
        frame.Render(layer);
        return frame.Pixel(100, 50);  // on the diagonal
    };
    const std::array<int, 4> white{255, 255, 255, 255}, green{255, 0, 255, 0}, blue{255, 0, 0, 255};
    EXPECT_EQ(render(0.0f, 0, true), white);         // flat: no crease
    const float at31 = std::tan(31.0f * 3.14159265f / 180.0f) * std::sqrt(0.5f);
    const float at29 = std::tan(29.0f * 3.14159265f / 180.0f) * std::sqrt(0.5f);
    // Folded away from the viewer, so that the edge lies in front of both faces.
    EXPECT_EQ(render(-at31, 0, true), green);         // a crease beyond 30 degrees
    EXPECT_EQ(render(-at29, 0, true), white);         // not below
    EXPECT_EQ(render(0.0f, 1, true), blue);           // a material border in the later face's edge colour
    EXPECT_EQ(render(0.0f, 1, false), white);         // neither material draws edges (the first never does)
    EXPECT_EQ(render(0.0f, 0, true, 1), green);       // only the earlier face's draws edges: still the later's colour
    EXPECT_EQ(render(0.0f, 1, true, 0, nullptr, true), green);  // a silhouette takes the first material's colour
    // The 3D form of a vector layer draws every edge as the earlier face's
    // material says, the first material when that face has none.
    MeshLayer owner;
    EXPECT_EQ(render(0.0f, 1, true, 0, &owner), green);
    EXPECT_EQ(render(0.0f, 1, true, -1, &owner), green);
}

TEST(Mesh3DRender, EdgeWidthsAndZeroLengthEdges)
{
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias);
        Frame frame;
        frame.options.antialiasing = antialias;
        frame.options.extraImageQuality = true;
        Mesh3DLayer layer;
        M_Mesh3D& mesh = *layer.Mesh();
        mesh.SetDefaultColor(rgb_color{255, 255, 255, 255});
        mesh.SetDefaultEdgeColor(rgb_color{0, 255, 0, 255});
        mesh.SetDefaultEdgeWidth(0.1f);  // 10 pixels of the 100-pixel document height
        // Two faces folded back from a vertical edge at x = 0: a crease.
        mesh.AddPoint(PF_Vector3(0, -0.5f, 0));
        mesh.AddPoint(PF_Vector3(0, 0.5f, 0));
        mesh.AddPoint(PF_Vector3(-0.3f, 0, -0.9f));
        mesh.AddPoint(PF_Vector3(0.3f, 0, -0.9f));
        mesh.AddFace(0, 1, 2);
        mesh.AddFace(1, 0, 3);
        mesh.RebuildEdgeList();
        layer.f3DOptions.fShadingMode = 0;
        layer.f3DOptions.fBackfaceRemoval = false;
        frame.Render(layer);
        int width = 0;
        for (int x = 0; x < kW; ++x)
            width += frame.Pixel(x, 50)[2] == 255 && frame.Pixel(x, 50)[1] == 0;
        EXPECT_NEAR(width, 10, antialias ? 1 : 0);
    }
    // Two faces sharing an edge whose ends coincide, drawn with extension:
    // the edge has no direction, and nothing goes wrong.
    Frame frame;
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(0.5f, 0.2f, 0));
    mesh.AddPoint(PF_Vector3(-0.5f, 0.2f, 0.3f));
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(1, 0, 3);
    mesh.RebuildEdgeList();
    layer.f3DOptions.fEdgeExtension = 0.5f;
    layer.f3DOptions.fBackfaceRemoval = false;
    frame.Render(layer);
    EXPECT_LT(frame.Covered(), kW * kH / 4);
}

// Edge extension 0.1 on a mesh whose box is 2 x 1 x 1 reaches 0.2: each end
// of a crease 1 long goes on past its point by a random length from a quarter
// of that to all of it, another length at each end and at each frame.
TEST(Mesh3DRender, ExtendedEdgesReachAQuarterToAllOfTheExtension)
{
    struct Lines : PF_Raster3D {
        std::vector<std::array<PF_vertex, 2>> drawn;
        bool DrawPoly(PF_poly* poly) override
        {
            if (poly->count == 2)
                drawn.push_back({poly->pts[0], poly->pts[1]});
            return PF_Raster3D::DrawPoly(poly);
        }
    };
    // The crease from point 0 to point 1, between a face in z = 0 and one in y = 0.
    auto render = [](float extension, int at) {
        Frame frame;
        auto* lines = new Lines;
        frame.options.raster3D.reset(lines);
        Mesh3DLayer layer;
        layer.SetCurFrame(at, false, kMuteHonoured);
        M_Mesh3D& mesh = *layer.Mesh();
        for (const PF_Vector3& p : {PF_Vector3(0, 0, 0), PF_Vector3(1, 0, 0), PF_Vector3(0.5f, 1, 0), PF_Vector3(2, 0, 1)})
            mesh.AddPoint(p);
        mesh.AddFace(0, 1, 2);
        mesh.AddFace(1, 0, 3);
        mesh.RebuildEdgeList();
        layer.f3DOptions.fShadingMode = 0;
        layer.f3DOptions.fBackfaceRemoval = false;
        layer.f3DOptions.fSilhouetteEdges = layer.f3DOptions.fMaterialEdges = false;
        layer.f3DOptions.fCreaseEdges = true;
        layer.f3DOptions.fEdgeExtension = extension;
        frame.Render(layer);
        EXPECT_EQ(lines->drawn.size(), 1u);
        return lines->drawn.empty() ? std::array<PF_vertex, 2>{} : lines->drawn[0];
    };
    const std::array<PF_vertex, 2> plain = render(0.0f, 0);
    const PF_vertex& a = plain[0];
    const PF_vertex& b = plain[1];
    const float length = std::hypot(b.x - a.x, b.y - a.y);  // of the 1 long crease, in view space
    ASSERT_GT(length, 0.0f);
    ASSERT_EQ(a.w, 1.0f);  // no perspective: view lengths are model lengths times one scale
    std::vector<float> reaches;
    for (int at = 0; at < 8; ++at) {
        SCOPED_TRACE(at);
        const std::array<PF_vertex, 2> extended = render(0.1f, at);
        // The first corner lies beyond point 1, the second beyond point 0.
        const float beyondB = std::hypot(extended[0].x - b.x, extended[0].y - b.y) / length;
        const float beyondA = std::hypot(extended[1].x - a.x, extended[1].y - a.y) / length;
        for (float reach : {beyondB, beyondA}) {
            EXPECT_GE(reach, 0.05f - 1e-4f);
            EXPECT_LE(reach, 0.2f + 1e-4f);
            reaches.push_back(reach);
        }
        EXPECT_GT((extended[0].x - b.x) * (b.x - a.x) + (extended[0].y - b.y) * (b.y - a.y), 0.0f);
        EXPECT_GT((extended[1].x - a.x) * (a.x - b.x) + (extended[1].y - a.y) * (a.y - b.y), 0.0f);
    }
    std::sort(reaches.begin(), reaches.end());
    EXPECT_GT(reaches.back() - reaches.front(), 0.05f);
}

TEST(Mesh3DRender, SubdivisionFollowsTheDepthRange)
{
    // A quad whose depth range is 0.25: split at the render's 0.1, not at the canvas's 0.3.
    struct Counter : PF_Raster3D {
        int polygons = 0;
        bool DrawPoly(PF_poly* poly) override
        {
            ++polygons;
            return PF_Raster3D::DrawPoly(poly);
        }
    };
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
    for (float threshold : {0.3f, 0.1f}) {
        Counter raster;
        raster.SetDest(&target, nullptr);
        PF_poly poly{};
        poly.count = 4;
        const float zs[4] = {0.0f, 0.0f, 0.25f, 0.25f};
        for (int i = 0; i < 4; ++i) {
            poly.pts[i].x = (i == 1 || i == 2) ? 0.5f : -0.5f;
            poly.pts[i].y = i >= 2 ? 0.5f : -0.5f;
            poly.pts[i].z = zs[i];
            poly.pts[i].w = 1.0f;
        }
        Mesh3DLayer layer;
        layer.DrawPoly(nullptr, &raster, &poly, 0, threshold);
        // 0.25 -> four pieces of 0.125 -> sixteen of 0.0625.
        EXPECT_EQ(raster.polygons, threshold > 0.2f ? 1 : 16);
    }
}

TEST(Mesh3DRender, HatchingIsStableAndHiddenStrokesStayHidden)
{
    // The pixels the strokes darken, at a frame of the layer.
    auto strokePixels = [](bool covered, int at) {
        Frame frame;
        Mesh3DLayer layer;
        layer.SetCurFrame(at, false, kMuteHonoured);
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, rgb_color{255, 255, 255, 255});
        layer.f3DOptions.fShadingMode = 2;
        layer.f3DOptions.fShadingDensity = 150;
        layer.f3DOptions.fShadingColor = rgb_color{0, 0, 0, 255};
        for (int i = 0; i < 4; ++i)
            layer.Mesh()->fNormals.push_back(PF_Vector3(0, 0, 1));
        layer.Mesh()->fFaces[0].n1 = 0, layer.Mesh()->fFaces[0].n2 = 1;
        layer.Mesh()->fFaces[0].n3 = 2, layer.Mesh()->fFaces[0].n4 = 3;
        if (covered)
            Quad(layer, -1.0f, -1.0f, 1.0f, 1.0f, 0.5f, rgb_color{0, 0, 255, 255});
        frame.Render(layer);
        std::vector<int> dark;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (frame.Pixel(x, y) == std::array<int, 4>{255, 0, 0, 0})
                    dark.push_back(y * kW + x);
        return dark;
    };
    const std::vector<int> strokes = strokePixels(false, 0);
    EXPECT_FALSE(strokes.empty());
    EXPECT_EQ(strokePixels(false, 0), strokes);  // a frame always looks the same
    // The strokes are drawn anew from frame to frame, as hand-drawn hatching is
    // (a time offset can make the layer's frame negative).
    for (int at : {1, -1}) {
        SCOPED_TRACE(at);
        const std::vector<int> other = strokePixels(false, at);
        EXPECT_FALSE(other.empty());
        EXPECT_NE(other, strokes);
        EXPECT_EQ(strokePixels(false, at), other);
    }
    EXPECT_TRUE(strokePixels(true, 0).empty());  // under a nearer face, every stroke is hidden
}

// A damaged document's density asks for millions of strokes a corner: the
// layer draws as many as the greatest density it takes.
TEST(Mesh3DRender, AHugeHatchingDensityDrawsAsTheGreatestItTakes)
{
    auto render = [](int density) {
        Frame frame;
        Mesh3DLayer layer;
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, rgb_color{255, 255, 255, 255});
        layer.f3DOptions.fShadingMode = 2;
        layer.f3DOptions.fShadingDensity = density;
        layer.f3DOptions.fShadingColor = rgb_color{0, 0, 0, 255};
        for (int i = 0; i < 4; ++i)
            layer.Mesh()->fNormals.push_back(PF_Vector3(0, 0, 1));
        M_Face3D& face = layer.Mesh()->fFaces[0];
        face.n1 = 0, face.n2 = 1, face.n3 = 2, face.n4 = 3;
        frame.Render(layer);
        return std::vector<uint8_t>(frame.target.fPixels, frame.target.fPixels + frame.target.fRowBytes * kH);
    };
    const std::vector<uint8_t> greatest = render(1000);
    EXPECT_NE(render(150), greatest);
    EXPECT_EQ(render(INT_MAX), greatest);
}

TEST(Mesh3DCanvas, PickingFindsTheNearerFace)
{
    for (bool nearFirst : {false, true}) {
        SCOPED_TRACE(nearFirst);
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
        XGraphics g;
        g.SetViewMode(2);
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        g.BeginDraw();
        Mesh3DLayer layer;
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, nearFirst ? 0.5f : 0.0f, kRed);
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, nearFirst ? 0.0f : 0.5f, kBlue);
        const int savedQuality = ZavoGlobals::QualityFlags;
        layer.fQualityFlags = ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES;
        g.fPickPoint3D = PF_Point(100, 50);
        const int32_t rect[4] = {98, 102, 48, 52};
        std::copy(rect, rect + 4, g.fPickRect3D);
        g.fPickDepth3D = static_cast<float>(PF_Raster3D::kFarthestDepth);
        DrawCanvas(layer, &g, Mesh3DLayer::kDrawPick, &layer, 0);
        ZavoGlobals::QualityFlags = savedQuality;
        EXPECT_EQ(layer.fPickedFace, nearFirst ? 0 : 1);
    }
}

// Hatching strokes follow each face on the canvas only in a draw that is
// neither a pick nor one made while the user drags or plays: a face of
// lightness 0.1 at a density of 50 asks for one stroke at each corner.
TEST(Mesh3DCanvas, HatchingWaitsForAStillDrawThatPicksNothing)
{
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.ResetTransformMatrix();
    g.fPickPoint3D = PF_Point(-1, -1);
    struct Strokes : PF_Raster3D {
        int count = 0;
        bool DrawPoly(PF_poly* poly) override
        {
            count += poly->count == 2;
            return PF_Raster3D::DrawPoly(poly);
        }
    };
    auto* strokes = new Strokes;
    g.fDepthRaster.reset(strokes);
    Mesh3DLayer layer;
    Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
    layer.f3DOptions.fShadingMode = 2;
    layer.f3DOptions.fShadingDensity = 50;
    for (int i = 0; i < 4; ++i)
        layer.Mesh()->fNormals.push_back(PF_Vector3(0, 0, 1));  // away from the light (1, 2, -1)
    M_Face3D& face = layer.Mesh()->fFaces[0];
    face.n1 = 0, face.n2 = 1, face.n3 = 2, face.n4 = 3;
    const int savedQuality = ZavoGlobals::QualityFlags;
    layer.fQualityFlags = ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES;
    const struct {
        const char* what;
        ZavoLayerDrawMode mode;
        ZavoDrawStatus status;
        int strokes;
    } cases[] = {{"a still draw", 1, 0, 4}, {"while dragging", 1, 1, 0}, {"a pick", Mesh3DLayer::kDrawPick, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        strokes->count = 0;
        g.BeginDraw();
        DrawCanvas(layer, &g, c.mode, &layer, c.status);
        EXPECT_EQ(strokes->count, c.strokes);
    }
    ZavoGlobals::QualityFlags = savedQuality;
}

// On the canvas the quality flags choose what is drawn: fills the faces,
// outlines the edges (here the crease between two triangles), both or neither.
TEST(Mesh3DCanvas, FillsAndOutlinesShowOnlyWhereTheQualityAsks)
{
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.ResetTransformMatrix();
    struct Counter : PF_Raster3D {
        int faces = 0, lines = 0;
        bool DrawPoly(PF_poly* poly) override
        {
            (poly->count == 2 ? lines : faces) += 1;
            return PF_Raster3D::DrawPoly(poly);
        }
    };
    auto* counter = new Counter;
    g.fDepthRaster.reset(counter);
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    for (const PF_Vector3& p : {PF_Vector3(-0.5f, -0.5f, 0), PF_Vector3(0.5f, -0.5f, 0.2f), PF_Vector3(0.5f, 0.5f, 0),
                                PF_Vector3(-0.5f, 0.5f, 0)})
        mesh.AddPoint(p);
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(0, 2, 3);
    mesh.RebuildEdgeList();
    layer.f3DOptions.fShadingMode = 0;
    layer.f3DOptions.fBackfaceRemoval = false;
    layer.f3DOptions.fSilhouetteEdges = layer.f3DOptions.fMaterialEdges = false;
    layer.f3DOptions.fCreaseEdges = true;
    layer.f3DOptions.fCreaseAngle = 0.1f;  // the triangles meet at 16 degrees
    const int savedQuality = ZavoGlobals::QualityFlags;
    const struct {
        int quality;
        int faces, lines;
    } cases[] = {{LDQ_FILLS | LDQ_OUTLINES, 2, 1}, {LDQ_OUTLINES, 0, 1}, {LDQ_FILLS, 2, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        layer.fQualityFlags = ZavoGlobals::QualityFlags = c.quality;
        counter->faces = counter->lines = 0;
        g.BeginDraw();
        DrawCanvas(layer, &g, 1, &layer, 0);
        EXPECT_EQ(counter->faces, c.faces);
        EXPECT_EQ(counter->lines, c.lines);
    }
    ZavoGlobals::QualityFlags = savedQuality;
}

// Each corner asks for (1 - lightness) x density / 50 strokes, rounded, none
// below one half: lightness 0.1 gives one stroke at density 50 and three at
// 150, lightness 0.6 none at 50 and one at 150.
TEST(Mesh3DCanvas, HatchingStrokesFollowTheDarknessAndTheDensity)
{
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.ResetTransformMatrix();
    struct Strokes : PF_Raster3D {
        int count = 0;
        bool DrawPoly(PF_poly* poly) override
        {
            count += poly->count == 2;
            return PF_Raster3D::DrawPoly(poly);
        }
    };
    auto* strokes = new Strokes;
    g.fDepthRaster.reset(strokes);
    const float r6 = std::sqrt(6.0f), r2 = std::sqrt(2.0f);
    const PF_Vector3 light(1.0f / r6, 2.0f / r6, -1.0f / r6), across(1.0f / r2, 0.0f, 1.0f / r2);
    const struct {
        float cosine;  // of the normals' angle to the light: the lightness less 0.1
        int density;
        int perCorner;
    } cases[] = {{-1.0f, 50, 1}, {-1.0f, 150, 3}, {0.5f, 50, 0}, {0.5f, 150, 1}};
    const int savedQuality = ZavoGlobals::QualityFlags;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cosine * 1000 + c.density);
        Mesh3DLayer layer;
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
        layer.f3DOptions.fShadingMode = 2;
        layer.f3DOptions.fShadingDensity = c.density;
        const float sine = std::sqrt(1.0f - c.cosine * c.cosine);
        for (int i = 0; i < 4; ++i)
            layer.Mesh()->fNormals.push_back(PF_Vector3(c.cosine * light.x + sine * across.x,
                                                        c.cosine * light.y + sine * across.y,
                                                        c.cosine * light.z + sine * across.z));
        M_Face3D& face = layer.Mesh()->fFaces[0];
        face.n1 = 0, face.n2 = 1, face.n3 = 2, face.n4 = 3;
        layer.fQualityFlags = ZavoGlobals::QualityFlags = LDQ_FILLS;
        strokes->count = 0;
        g.BeginDraw();
        DrawCanvas(layer, &g, 1, &layer, 0);
        EXPECT_EQ(strokes->count, 4 * c.perCorner);
    }
    ZavoGlobals::QualityFlags = savedQuality;
}

TEST(Mesh3DCanvas, DrawModesAndThinning)
{
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.ResetTransformMatrix();
    Mesh3DLayer layer, other;
    // 30000 small faces; a nonzero status keeps 7 in 10.
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(0.05f, 0, 0));
    mesh.AddPoint(PF_Vector3(0, 0.05f, 0));
    for (int i = 0; i < 30000; ++i)
        mesh.AddFace(0, 1, 2);
    layer.f3DOptions.fShadingMode = 0;
    const int savedQuality = ZavoGlobals::QualityFlags;
    const rgb_color savedElem = ZavoGlobals::ElemCol;
    layer.fQualityFlags = ZavoGlobals::QualityFlags = LDQ_FILLS;
    struct Counter : PF_Raster3D {
        int polygons = 0;
        bool DrawPoly(PF_poly* poly) override
        {
            ++polygons;
            return PF_Raster3D::DrawPoly(poly);
        }
    };
    auto* counter = new Counter;
    g.fDepthRaster.reset(counter);
    DrawCanvas(layer, &g, 1, &layer, 1);
    EXPECT_EQ(counter->polygons, 21000);
    counter->polygons = 0;
    DrawCanvas(layer, &g, 1, &layer, 0);
    EXPECT_EQ(counter->polygons, 30000);
    counter->polygons = 0;
    layer.fPickedFace = 5;
    DrawCanvas(layer, &g, Mesh3DLayer::kDrawInactive, &other, 0);
    DrawCanvas(layer, &g, Mesh3DLayer::kDrawNothing, &layer, 0);
    EXPECT_EQ(counter->polygons, 0);
    EXPECT_EQ(layer.fPickedFace, -1);

    // The overlay: markers at the points, no faces.
    layer.fQualityFlags = ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_WIREFRAME;
    ZavoGlobals::ElemCol = rgb_color{0, 200, 0, 255};
    g.BeginDraw();
    DrawCanvas(layer, &g, Mesh3DLayer::kDrawOverlay, &layer, 0);
    EXPECT_EQ(counter->polygons, 0);
    int marked = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            marked += target.fPixels[y * target.fRowBytes + x * 4 + 2] == 200;
    EXPECT_GT(marked, 0);

    // At the limit nothing is thinned; just past it 9 in 10 are kept, never all.
    const struct {
        int faces, drawn;
    } limits[] = {{20000, 20000}, {20001, 18001}};
    ZavoGlobals::QualityFlags = LDQ_FILLS;
    for (const auto& c : limits) {
        SCOPED_TRACE(c.faces);
        Mesh3DLayer big;
        M_Mesh3D& many = *big.Mesh();
        many.AddPoint(PF_Vector3(0, 0, 0));
        many.AddPoint(PF_Vector3(0.05f, 0, 0));
        many.AddPoint(PF_Vector3(0, 0.05f, 0));
        for (int i = 0; i < c.faces; ++i)
            many.AddFace(0, 1, 2);
        big.f3DOptions.fShadingMode = 0;
        big.fQualityFlags = LDQ_FILLS;
        counter->polygons = 0;
        DrawCanvas(big, &g, 1, &big, 1);
        EXPECT_EQ(counter->polygons, c.drawn);
    }
    ZavoGlobals::QualityFlags = savedQuality;
    ZavoGlobals::ElemCol = savedElem;
}

// The overlay's origin cross shows for the layer being edited: the document's
// current layer, the active child of a current frame-by-frame switch layer,
// or, while neither fills nor strokes show, a child of the current layer.
TEST(Mesh3DCanvas, TheOriginCrossShowsWhereTheOverlayShows)
{
    enum class Current { kLayer, kParent, kFrameByFrameSwitch, kPlainSwitch };
    const struct {
        const char* what;
        Current current;
        int quality;
        bool shown;
    } cases[] = {
        {"the layer itself", Current::kLayer, LDQ_WIREFRAME | LDQ_FILLS, true},
        {"without paths shown", Current::kLayer, LDQ_FILLS, false},
        {"its group, fills shown", Current::kParent, LDQ_WIREFRAME | LDQ_FILLS, false},
        {"its group, paths only", Current::kParent, LDQ_WIREFRAME, true},
        {"a frame-by-frame switch showing it", Current::kFrameByFrameSwitch, LDQ_WIREFRAME | LDQ_FILLS, true},
        {"a plain switch showing it", Current::kPlainSwitch, LDQ_WIREFRAME | LDQ_FILLS, false},
    };
    const int savedQuality = ZavoGlobals::QualityFlags;
    const rgb_color savedInac = ZavoGlobals::InacCol;
    ZavoGlobals::InacCol = kRed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        doc.fWidth = kW;
        doc.fHeight = kH;
        const bool switched = c.current == Current::kFrameByFrameSwitch || c.current == Current::kPlainSwitch;
        GroupLayer* parent = switched ? static_cast<GroupLayer*>(SwitchLayer::newSwitchLayer()) : new GroupLayer;
        parent->fQualityFlags = 0;
        doc.AddLayer(parent);
        auto* layer = new Mesh3DLayer;
        parent->AddLayer(layer);
        if (switched)
            static_cast<SwitchLayer*>(parent)->SetFBFLayer(c.current == Current::kFrameByFrameSwitch);
        doc.SetSelLayer(c.current == Current::kLayer ? static_cast<ZavoLayer*>(layer) : parent, false, false);
        ZavoGlobals::QualityFlags = c.quality;
        layer->fQualityFlags = LDQ_FILLS | LDQ_OUTLINES;  // no construction curves of its own

        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
        PF_ImageOps::Clear(&target, rgb_color{255, 255, 255, 255});
        XGraphics g;
        g.SetViewMode(2);
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        g.BeginDraw();
        ZavoLayerDrawMode mode = Mesh3DLayer::kDrawOverlay;
        ZavoDrawStatus status = 0;
        layer->DrawMe(&doc, &g, &target, &mode, doc.SelLayer(), &status, nullptr);
        int red = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = target.fPixels + y * target.fRowBytes + x * 4;
                red += p[1] > 200 && p[2] < 100 && p[3] < 100;
            }
        EXPECT_EQ(red > 0, c.shown) << red << " red pixels";
    }
    ZavoGlobals::QualityFlags = savedQuality;
    ZavoGlobals::InacCol = savedInac;
}

// Damaged geometry (points that are not numbers or lie beyond any frame,
// faces without area) leaves the healthy faces beside it drawn, in the final
// render, oversampled or not, and on the canvas.
TEST(Mesh3DRender, DamagedPointsLeaveTheHealthyFacesDrawn)
{
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* what;
        PF_Vector3 corner;
    } cases[] = {
        {"not a number", PF_Vector3(nan, 0.2f, 0.0f)},
        {"infinite", PF_Vector3(inf, 0.2f, 0.0f)},
        {"infinitely deep", PF_Vector3(0.2f, 0.2f, -inf)},
        {"beyond any frame", PF_Vector3(1e30f, -1e30f, 1e30f)},
        {"no area", PF_Vector3(0.8f, 0.8f, 0.0f)},
    };
    for (const auto& c : cases) {
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(std::string(c.what) + " pass " + std::to_string(pass));
            Frame frame;
            frame.options.antialiasing = pass == 1;
            Mesh3DLayer layer;
            Quad(layer, -0.5f, -0.5f, 0.0f, 0.5f, 0.0f, kRed);
            M_Mesh3D& mesh = *layer.Mesh();
            const int first = mesh.CountPoints();
            mesh.AddPoint(PF_Vector3(0.8f, 0.8f, 0.0f));
            mesh.AddPoint(PF_Vector3(0.8f, 0.8f, 0.0f));
            mesh.AddPoint(c.corner);
            mesh.AddFace(first, first + 1, first + 2);
            mesh.AddFace(0, first + 2, 1);
            for (int i = 0; i < mesh.CountPoints(); ++i)
                mesh.fNormals.push_back(i == first + 2 ? c.corner : PF_Vector3(0, 0, 1));
            for (M_Face3D& f : mesh.fFaces)
                f.n1 = f.p1, f.n2 = f.p2, f.n3 = f.p3, f.n4 = f.numP > 3 ? f.p4 : -1;
            mesh.RebuildEdgeList();
            layer.f3DOptions.fShadingMode = 2;
            layer.f3DOptions.fSilhouetteEdges = layer.f3DOptions.fCreaseEdges = true;
            layer.f3DOptions.fEdgeExtension = 0.2f;
            layer.f3DOptions.fBackfaceRemoval = false;
            if (pass < 2) {
                frame.Render(layer);
            } else {
                layer.fQualityFlags = LDQ_FILLS | LDQ_OUTLINES;
                const int savedQuality = ZavoGlobals::QualityFlags;
                ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES;
                frame.g.BeginDraw();
                DrawCanvas(layer, &frame.g, 1, &layer, 0);
                ZavoGlobals::QualityFlags = savedQuality;
            }
            EXPECT_EQ(frame.Pixel(75, 50)[0], 255);  // inside the healthy quad
        }
    }
}

// Shading densities and edge widths far beyond the layer dialog's, as a
// damaged file holds them: the hatching stays a bounded number of strokes
// (a density that already asks for more draws the same), and an edge too wide
// for any frame covers the frame instead of shrinking to a hairline.
TEST(Mesh3DRender, ExtremeDensitiesAndWidthsStayBounded)
{
    struct LineCounter : PF_Raster3D {
        int lines = 0;
        bool DrawPoly(PF_poly* poly) override
        {
            lines += poly->count == 2;
            return PF_Raster3D::DrawPoly(poly);
        }
    };
    auto strokes = [](int density) {
        Frame frame;
        auto* counter = new LineCounter;
        frame.options.raster3D.reset(counter);
        Mesh3DLayer layer;
        Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, rgb_color{255, 255, 255, 255});
        layer.f3DOptions.fShadingMode = 2;
        layer.f3DOptions.fShadingDensity = density;
        frame.Render(layer);
        return counter->lines;
    };
    const int dense = strokes(10000);
    EXPECT_GT(dense, strokes(100));
    EXPECT_EQ(strokes(INT_MAX), dense);

    for (float width : {1e30f, INFINITY, std::nanf("")}) {
        SCOPED_TRACE(width);
        Frame frame;
        Mesh3DLayer layer;
        M_Mesh3D& mesh = *layer.Mesh();
        mesh.SetDefaultColor(rgb_color{255, 255, 255, 255});
        mesh.SetDefaultEdgeColor(rgb_color{0, 255, 0, 255});
        mesh.SetDefaultEdgeWidth(width);
        mesh.AddPoint(PF_Vector3(0, -0.5f, 0));
        mesh.AddPoint(PF_Vector3(0, 0.5f, 0));
        mesh.AddPoint(PF_Vector3(-0.3f, 0, -0.9f));
        mesh.AddPoint(PF_Vector3(0.3f, 0, -0.9f));
        mesh.AddFace(0, 1, 2);
        mesh.AddFace(1, 0, 3);
        mesh.RebuildEdgeList();
        layer.f3DOptions.fShadingMode = 0;
        layer.f3DOptions.fBackfaceRemoval = false;
        frame.Render(layer);
        const std::array<int, 4> green{255, 0, 255, 0};
        if (std::isnan(width)) {
            EXPECT_EQ(frame.Pixel(100, 50), green);  // the thinnest line
            EXPECT_NE(frame.Pixel(90, 50), green);
        } else {
            EXPECT_EQ(frame.Pixel(0, 0), green);
            EXPECT_EQ(frame.Pixel(kW - 1, kH - 1), green);
        }
    }
}

// Texture coordinates that are not numbers or lie far outside the picture,
// in every textured mode of the render and of the canvas, paint the texture's
// colour or nothing, never memory beside it.
TEST(Mesh3DRender, DamagedTextureCoordinatesStayInsideThePicture)
{
    const float nan = std::nanf(""), inf = INFINITY;
    const PF_Vector2 coordinates[] = {{nan, 0.5f}, {inf, -inf}, {1e30f, -1e30f}, {-2.1e9f, 2.1e9f}, {0.5f, 0.5f}};
    for (int shading : {0, 1, 3}) {
        for (bool canvas : {false, true}) {
            for (const PF_Vector2& uv : coordinates) {
                SCOPED_TRACE(std::to_string(shading) + (canvas ? " canvas " : " render ") + std::to_string(uv.x));
                Frame frame;
                Mesh3DLayer layer;
                Quad(layer, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
                M_Mesh3D& mesh = *layer.Mesh();
                M_Material3D* material = mesh.Material(mesh.fFaces[0].matID);
                ASSERT_EQ(material->textureImage.Initialize(4, 4, 32), PF_BaseImage::kOK);
                PF_ImageOps::Clear(&material->textureImage, rgb_color{0, 255, 0, 255});
                for (int i = 0; i < 4; ++i) {
                    mesh.AddTexturePoint(i == 2 ? uv : PF_Vector2(i & 1 ? 1.0f : 0.0f, i < 2 ? 0.0f : 1.0f));
                    mesh.AddNormal(PF_Vector3(0, 0, 1));
                    mesh.fFaces[0].SetTextureIndex(i, i);
                    mesh.fFaces[0].SetNormalIndex(i, i);
                }
                layer.f3DOptions.fShadingMode = shading;
                if (canvas) {
                    const int savedQuality = ZavoGlobals::QualityFlags;
                    layer.fQualityFlags = ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_IMAGES;
                    frame.g.BeginDraw();
                    DrawCanvas(layer, &frame.g, 1, &layer, 0);
                    ZavoGlobals::QualityFlags = savedQuality;
                } else {
                    frame.Render(layer);
                }
                const std::array<int, 4> centre = frame.Pixel(100, 50);
                EXPECT_TRUE(centre[2] == 0 || (centre[1] == 0 && centre[3] == 0)) << centre[1] << " " << centre[2];
                if (uv.x == 0.5f) {
                    EXPECT_GT(centre[2], 0);  // the healthy face shows its texture
                }
            }
        }
    }
}
