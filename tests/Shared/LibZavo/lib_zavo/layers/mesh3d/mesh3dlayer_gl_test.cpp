// The 3D layer on an OpenGL canvas (Mesa on a headless EGL context) against
// its software render: the same faces cover the same pixels, depth decides the
// same way, a face with a corner behind the eye is dropped, toon shading
// takes its three levels, and a material's texture shows on each of its faces
// that has texture coordinates.
#include "mesh3dlayer.h"

#include "gl_test_context.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "pf_raster3d.h"
#include "xgraphics.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The scenes are laid out in units of half the canvas height about its centre, so one unit is 60
// pixels here: a quad from -0.5 to 0.5 covers 60 by 60 pixels around pixel (80, 60), the pixel
// most tests look at. Changing the size moves the pixel numbers worked out in the comments below.
constexpr int kW = 160;
constexpr int kH = 120;

// A box turned so that three of its sides face the viewer, over a plane
// that passes through it: shaded faces, hidden faces, back faces and depth.
void FillScene(Mesh3DLayer& layer)
{
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.SetDefaultColor(rgb_color{200, 120, 40, 255});
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    // The bits of i pick the signs of a corner: i = 5 (bits 1 and 4) is x = 0.4, y = -0.4, z = 0.4
    // before turning. The side table below relies on this numbering.
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? 0.4f : -0.4f, y = (i & 2) ? 0.4f : -0.4f, z = (i & 4) ? 0.4f : -0.4f;
        // About y, then about x.
        const float x1 = c * x + s * z, z1 = -s * x + c * z;
        mesh.AddPoint(PF_Vector3(x1, c * y - s * z1, s * y + c * z1));
    }
    // Each side is listed counter-clockwise as seen from outside the box. Back faces are removed
    // in this scene, so a side listed the other way round would vanish from the front and show
    // from behind.
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : sides)
        mesh.AddFace(q[0], q[1], q[2], q[3]);
    // The plane's corners follow the box's eight, so p is 8 and the face below names points 8 to
    // 11.
    const int p = mesh.CountPoints();
    mesh.AddPoint(PF_Vector3(-1.2f, -0.7f, -0.1f));
    mesh.AddPoint(PF_Vector3(1.1f, -0.7f, 0.1f));
    mesh.AddPoint(PF_Vector3(1.1f, 0.2f, 0.1f));
    mesh.AddPoint(PF_Vector3(-1.2f, 0.2f, -0.1f));
    // Made only after the box's faces are added, so that those stay with the default orange and
    // the plane alone is blue. The comparison of the two renders tells box from plane by these
    // colours.
    mesh.CreateNewMaterial("plane")->color = rgb_color{40, 90, 220, 255};
    mesh.AddFace(p, p + 1, p + 2, p + 3);
    // Normals and edges are derived from the faces, so both steps come after the last AddFace.
    // Points or faces changed later need them built again.
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
    layer.f3DOptions.fBackfaceRemoval = true;
}

// A pixel that cannot be read, such as one outside the image, counts as not covered.
bool Covered(const PF_image& image, int x, int y, rgb_color background)
{
    rgb_color c{};
    return image.ReadColor(x, y, &c) && !(c == background);
}

}  // namespace

// The scene is drawn once by RenderMe into an image and once by DrawMe into the OpenGL buffer,
// with the same size and view mode, so that a point falls on the same pixel in both. The pictures
// are compared by proportions, not byte by byte, because two rasterisers may settle edge pixels
// differently.
TEST(Mesh3DLayerGL, CanvasAndSoftwareRenderCoverTheSamePixels)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kW, kH)) << context.Error();
    PF_ImageOps::InitAlphaTables();
    const int savedQuality = ZavoGlobals::QualityFlags;
    // The canvas draws only what these global flags ask for. They outlive the test, hence the
    // saved copy.
    ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES | LDQ_IMAGES;

    Mesh3DLayer layer;
    FillScene(layer);

    // Software.
    PF_BaseImage software;
    ASSERT_EQ(software.Initialize(kW, kH, 32), 0);
    {
        XGraphics g;
        g.SetViewMode(2);
        ASSERT_EQ(g.AttachToImage(&software), 0);
        g.ResetTransformMatrix();
        ZavoRenderOptions options;
        // With antialiasing on, partly covered edge pixels would differ from the background too
        // and widen the software's outline against the canvas.
        options.antialiasing = false;
        layer.RenderMe(nullptr, &g, &software, nullptr, 0, &options);
    }

    // The canvas through OpenGL.
    PF_GL_SetViewport(kW, kH, 1.0);
    PF_GL_PrepareViewDrawing(kW, kH, false);
    // Cleared to zero in all four channels, the value the comparison takes for an untouched pixel.
    // The depth buffer is cleared with it, because depth left from before could hide faces.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The attached image gives the graphics its size; the picture itself goes to OpenGL and is
    // read back from there into canvas.
    PF_BaseImage attached, canvas;
    ASSERT_EQ(attached.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&attached), 0);
    g.fUseOpenGL = true;
    g.BeginDraw();
    g.ResetTransformMatrix();
    ZavoLayerDrawMode mode = 1;
    ZavoDrawStatus status = 0;
    layer.DrawMe(nullptr, &g, nullptr, &mode, &layer, &status, nullptr);
    // The drawing has to be complete before its pixels are read back.
    glFinish();
    context.ReadPixels(&canvas);
    // Put back before the comparison, whose ASSERTs leave the test early when they fail.
    ZavoGlobals::QualityFlags = savedQuality;

    const rgb_color none{0, 0, 0, 0};
    int both = 0, either = 0, sameFace = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool a = Covered(software, x, y, none), b = Covered(canvas, x, y, rgb_color{0, 0, 0, 0});
            // Counts the pixels covered in both pictures and those covered in at least one; their
            // quotient is 1 when the outlines agree exactly.
            both += a && b;
            either += a || b;
            if (a && b) {
                rgb_color p{}, q{};
                ASSERT_TRUE(software.ReadColor(x, y, &p));
                ASSERT_TRUE(canvas.ReadColor(x, y, &q));
                // Which of the two colours (box or plane) wins by depth.
                sameFace += (p.b > p.r) == (q.b > q.r);
            }
        }
    // At least 3840 of the 19200 pixels. The plane alone spans about 138 by 54 pixels, some 7450,
    // so a lower count means the scene is missing. It also keeps the division below from having a
    // zero divisor.
    ASSERT_GT(either, kW * kH / 5);
    // Two in a hundred may differ: with 10000 pixels covered in either picture, up to 200 may be
    // covered in only one.
    EXPECT_GE(static_cast<double>(both) / either, 0.98) << both << " of " << either;
    EXPECT_GE(static_cast<double>(sameFace) / both, 0.98) << sameFace << " of " << both;
}

TEST(Mesh3DLayerGL, AQuadWithACornerBehindTheEyeIsDropped)
{
    // DrawPolyGPU is called directly here, without DrawMe, so the test sets the matrices itself
    // and leaves the quality flags alone.
    GLTestContext context;
    ASSERT_TRUE(context.Create(kW, kH)) << context.Error();
    PF_BaseImage attached;
    ASSERT_EQ(attached.Initialize(kW, kH, 32), 0);
    XGraphics g;
    ASSERT_EQ(g.AttachToImage(&attached), 0);
    g.fUseOpenGL = true;
    Mesh3DLayer layer;
    layer.f3DOptions.fBackfaceRemoval = false;
    PF_GL_SetViewport(kW, kH, 1.0);
    PF_GL_PrepareViewDrawing(kW, kH, false);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Pixel coordinates with the origin at the top left: kH is given as the bottom and 0 as the
    // top, so y grows downwards.
    glOrtho(0.0, kW, kH, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Only the last corner's w varies between calls; position and colour stay the same, so a
    // difference in the picture comes from w alone.
    auto quad = [&](float lastW) {
        PF_poly poly{};
        poly.count = 4;
        const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        for (int i = 0; i < 4; ++i)
            poly.pts[i].x = xs[i], poly.pts[i].y = ys[i], poly.pts[i].w = i == 3 ? lastW : 1.0f;
        g.Raster3D()->fColor = rgb_color{255, 255, 255, 255};
        layer.DrawPolyGPU(&g, g.Raster3D(), &poly);
    };
    PF_BaseImage pixels;
    quad(-1.0f);
    glFinish();
    context.ReadPixels(&pixels);
    EXPECT_FALSE(Covered(pixels, kW / 2, kH / 2, rgb_color{0, 0, 0, 0}));
    // The same quad with a healthy w is the control: it shows that this setup can draw at all. The
    // canvas need not be cleared in between, since the check above found this pixel empty.
    quad(1.0f);
    glFinish();
    context.ReadPixels(&pixels);
    EXPECT_TRUE(Covered(pixels, kW / 2, kH / 2, rgb_color{0, 0, 0, 0}));

    // A corner that is not a number, or infinitely far, has no place on the
    // screen either: the polygon is dropped rather than handed to OpenGL.
    const float nan = std::nanf(""), inf = INFINITY;
    // Each row damages one value and keeps the others at what corner 1 has in the healthy quad: x
    // = 0.5, z = 0, w = 1.
    const struct {
        const char* what;
        float x, z, w;
    } damaged[] = {{"x not a number", nan, 0.0f, 1.0f}, {"w not a number", 0.5f, 0.0f, nan},
                   {"x infinite", inf, 0.0f, 1.0f},    {"z infinite", 0.5f, -inf, 1.0f}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        // Removes the white control quad, and whatever an earlier row may have drawn.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        PF_poly poly{};
        poly.count = 4;
        const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        for (int i = 0; i < 4; ++i)
            poly.pts[i].x = xs[i], poly.pts[i].y = ys[i], poly.pts[i].w = 1.0f;
        poly.pts[1].x = d.x, poly.pts[1].z = d.z, poly.pts[1].w = d.w;
        layer.DrawPolyGPU(&g, g.Raster3D(), &poly);
        glFinish();
        context.ReadPixels(&pixels);
        // The whole canvas is counted, not just the centre, because a damaged corner could throw
        // the polygon anywhere.
        int covered = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                covered += Covered(pixels, x, y, rgb_color{0, 0, 0, 0});
        EXPECT_EQ(covered, 0);
    }
}

// Picking on the OpenGL canvas: of two faces under the pick rectangle the
// nearer one is found, whichever is drawn first; a layer hidden there behind
// a layer drawn before it finds none.
TEST(Mesh3DLayerGL, PickingFindsTheNearerFace)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kW, kH)) << context.Error();
    const int savedQuality = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES;
    auto quad = [](Mesh3DLayer& layer, float z) {
        M_Mesh3D& mesh = *layer.Mesh();
        // Lets a second quad added to the same layer name its own four points instead of the first
        // quad's.
        const int first = mesh.CountPoints();
        mesh.AddPoint(PF_Vector3(-0.5f, -0.5f, z));
        mesh.AddPoint(PF_Vector3(0.5f, -0.5f, z));
        mesh.AddPoint(PF_Vector3(0.5f, 0.5f, z));
        mesh.AddPoint(PF_Vector3(-0.5f, 0.5f, z));
        mesh.AddFace(first, first + 1, first + 2, first + 3);
        mesh.RebuildEdgeList();
        layer.f3DOptions.fShadingMode = 0;
        // The layer carries quality flags of its own beside the global ones, so both are set.
        layer.fQualityFlags = LDQ_FILLS | LDQ_OUTLINES;
    };
    PF_BaseImage attached;
    ASSERT_EQ(attached.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&attached), 0);
    g.fUseOpenGL = true;
    // Returns the index of the face found, or -1. Without clear, the depth left by the previous
    // pick stays in the buffer, which is how one layer can hide another.
    auto pick = [&](Mesh3DLayer& layer, bool clear) {
        if (clear) {
            PF_GL_SetViewport(kW, kH, 1.0);
            PF_GL_PrepareViewDrawing(kW, kH, false);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        g.BeginDraw();
        g.ResetTransformMatrix();
        g.fPickPoint3D = PF_Point(kW / 2, kH / 2);
        // The two x bounds come first, then the two y bounds: 78, 82, 58, 62.
        const int32_t rect[4] = {kW / 2 - 2, kW / 2 + 2, kH / 2 - 2, kH / 2 + 2};
        std::copy(rect, rect + 4, g.fPickRect3D);
        ZavoLayerDrawMode mode = Mesh3DLayer::kDrawPick;
        ZavoDrawStatus status = 0;
        layer.DrawMe(nullptr, &g, nullptr, &mode, &layer, &status, nullptr);
        return layer.fPickedFace;
    };
    for (bool nearFirst : {false, true}) {
        SCOPED_TRACE(nearFirst);
        Mesh3DLayer layer;
        // A larger z is nearer. Faces are numbered in the order they are added, so the expected
        // index is 0 when the nearer quad comes first and 1 when it comes second.
        quad(layer, nearFirst ? 0.5f : 0.0f);
        quad(layer, nearFirst ? 0.0f : 0.5f);
        EXPECT_EQ(pick(layer, true), nearFirst ? 0 : 1);
    }
    Mesh3DLayer front, back;
    quad(front, 0.5f);
    quad(back, 0.0f);
    EXPECT_EQ(pick(front, true), 0);
    // Not cleared, so the front layer's depth still stands and hides this quad.
    EXPECT_EQ(pick(back, false), -1);
    // Away from every face nothing is picked.
    Mesh3DLayer aside;
    quad(aside, 0.0f);
    // Points 0 and 3 are the left corners, 1 and 2 the right ones. The quad now spans x = 0.6 to
    // 0.9, pixels 116 to 134, well clear of the pick rectangle that ends at 82.
    aside.Mesh()->fPoints[0].x = aside.Mesh()->fPoints[3].x = 0.6f;
    aside.Mesh()->fPoints[1].x = aside.Mesh()->fPoints[2].x = 0.9f;
    EXPECT_EQ(pick(aside, true), -1);
    ZavoGlobals::QualityFlags = savedQuality;
}

// A textured face whose picture OpenGL cannot take (here a 16-bit one) keeps
// its textured mode and shows white: not its material's colour, and not the
// texture of the face drawn before it.
TEST(Mesh3DLayerGL, ATextureOpenGLCannotTakeShowsWhite)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kW, kH)) << context.Error();
    const int savedQuality = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_IMAGES;
    auto texturedQuad = [](Mesh3DLayer& layer, int depth) {
        M_Mesh3D& mesh = *layer.Mesh();
        for (const PF_Vector3& p : {PF_Vector3(-0.5f, -0.5f, 0), PF_Vector3(0.5f, -0.5f, 0), PF_Vector3(0.5f, 0.5f, 0),
                                    PF_Vector3(-0.5f, 0.5f, 0)}) {
            mesh.AddPoint(p);
            mesh.AddTexturePoint(PF_Vector2(p.x + 0.5f, p.y + 0.5f));
        }
        M_Material3D* m = mesh.CreateNewMaterial("m");
        // Red material, green texture and the expected white differ from one another, so the
        // colour seen tells which of the three was used.
        m->color = rgb_color{220, 30, 30, 255};
        ASSERT_EQ(m->textureImage.Initialize(4, 4, depth), PF_BaseImage::kOK);
        if (depth == 32)
            PF_ImageOps::Clear(&m->textureImage, rgb_color{30, 220, 30, 255});
        mesh.AddFaceWithTexture(0, 1, 2, 3);
        mesh.Face(0)->matID = mesh.CountMaterials() - 1;
        layer.f3DOptions.fShadingMode = 0;
        layer.f3DOptions.fBackfaceRemoval = false;
    };
    Mesh3DLayer usable, unusable;
    texturedQuad(usable, 32);
    texturedQuad(unusable, 16);
    PF_GL_SetViewport(kW, kH, 1.0);
    PF_GL_PrepareViewDrawing(kW, kH, false);
    PF_BaseImage attached, canvas;
    ASSERT_EQ(attached.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&attached), 0);
    g.fUseOpenGL = true;
    g.BeginDraw();
    g.ResetTransformMatrix();
    ZavoLayerDrawMode mode = 1;
    ZavoDrawStatus status = 0;
    rgb_color seen[2];
    // The usable layer comes first, so that its green texture has just been in use when the other
    // is drawn; a texture carried over would show as green.
    Mesh3DLayer* layers[2] = {&usable, &unusable};
    for (int i = 0; i < 2; ++i) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layers[i]->DrawMe(nullptr, &g, nullptr, &mode, layers[i], &status, nullptr);
        glFinish();
        context.ReadPixels(&canvas);
        ASSERT_TRUE(canvas.ReadColor(kW / 2, kH / 2, &seen[i]));
    }
    ZavoGlobals::QualityFlags = savedQuality;
    // Released while the context that holds the textures still exists.
    for (Mesh3DLayer* layer : layers)
        layer->ReleaseGPUTextures();
    // Exact values can be asked for: shading is off and the texture has one colour throughout, so
    // filtering cannot change it.
    EXPECT_EQ(seen[0].g, 220);
    EXPECT_EQ(seen[0].r, 30);
    EXPECT_EQ(seen[1].r, 255);
    EXPECT_EQ(seen[1].g, 255);
    EXPECT_EQ(seen[1].b, 255);
}

// Toon shading on the OpenGL canvas: a lightness below one half gives half the
// colour, below three quarters three quarters, and the whole colour above.
// The corners' normals lie at a chosen angle to the light (1, 2, -1), so the
// lightness is that angle's cosine plus 0.1.
TEST(Mesh3DLayerGL, ToonShadingTakesThreeLevels)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kW, kH)) << context.Error();
    const int savedQuality = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = LDQ_FILLS;
    const float r6 = std::sqrt(6.0f), r2 = std::sqrt(2.0f);
    // Both vectors have length 1 and are at right angles (1 x 1 + 2 x 0 - 1 x 1 = 0), so cosine x
    // light + sine x across is a unit normal at exactly the chosen angle to the light.
    const PF_Vector3 light(1.0f / r6, 2.0f / r6, -1.0f / r6), across(1.0f / r2, 0.0f, 1.0f / r2);
    // The cases lie on both sides of each step: 0.35 gives lightness 0.45 and half of 200, 0.45
    // gives 0.55 and three quarters, 0.6 gives 0.7 and still three quarters, 0.7 gives 0.8 and the
    // full 200. A normal turned away from the light, at -0.5, still gets half.
    const struct {
        float cosine;
        int red;
    } cases[] = {{-0.5f, 100}, {0.35f, 100}, {0.45f, 150}, {0.6f, 150}, {0.7f, 200}, {1.0f, 200}};
    PF_BaseImage attached, canvas;
    ASSERT_EQ(attached.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&attached), 0);
    g.fUseOpenGL = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cosine);
        Mesh3DLayer layer;
        M_Mesh3D& mesh = *layer.Mesh();
        const float sine = std::sqrt(1.0f - c.cosine * c.cosine);
        const PF_Vector3 normal(c.cosine * light.x + sine * across.x, c.cosine * light.y + sine * across.y,
                                c.cosine * light.z + sine * across.z);
        for (const PF_Vector3& p : {PF_Vector3(-0.5f, -0.5f, 0), PF_Vector3(0.5f, -0.5f, 0), PF_Vector3(0.5f, 0.5f, 0),
                                    PF_Vector3(-0.5f, 0.5f, 0)}) {
            mesh.AddPoint(p);
            mesh.fNormals.push_back(normal);
        }
        mesh.SetDefaultColor(rgb_color{200, 0, 0, 255});
        mesh.AddFace(0, 1, 2, 3);
        M_Face3D& face = *mesh.Face(0);
        // Ties each corner to its normal. A face without normals is shaded flat, and the toon
        // levels would not show.
        face.n1 = 0, face.n2 = 1, face.n3 = 2, face.n4 = 3;
        layer.f3DOptions.fShadingMode = 1;
        layer.f3DOptions.fBackfaceRemoval = false;
        PF_GL_SetViewport(kW, kH, 1.0);
        PF_GL_PrepareViewDrawing(kW, kH, false);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g.BeginDraw();
        g.ResetTransformMatrix();
        ZavoLayerDrawMode mode = 1;
        ZavoDrawStatus status = 0;
        layer.DrawMe(nullptr, &g, nullptr, &mode, &layer, &status, nullptr);
        glFinish();
        context.ReadPixels(&canvas);
        rgb_color seen{};
        ASSERT_TRUE(canvas.ReadColor(kW / 2, kH / 2, &seen));
        // One step of tolerance for rounding to whole colour values.
        EXPECT_NEAR(seen.r, c.red, 1);
        EXPECT_EQ(seen.g, 0);
    }
    ZavoGlobals::QualityFlags = savedQuality;
}

// One textured material over three faces side by side, of which the middle
// one has no texture coordinates: the outer two show the texture, the middle
// one the material's colour.
TEST(Mesh3DLayerGL, FacesOfOneMaterialWithAndWithoutTextureCoordinates)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kW, kH)) << context.Error();
    const int savedQuality = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_IMAGES;
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    M_Material3D* m = mesh.CreateNewMaterial("m");
    m->color = rgb_color{220, 30, 30, 255};
    ASSERT_EQ(m->textureImage.Initialize(4, 4, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&m->textureImage, rgb_color{30, 220, 30, 255});
    // The quads start at x = -1.2, -0.4 and 0.4 and are 0.7 wide, which leaves gaps of 0.1, or 6
    // pixels, between them.
    for (int i = 0; i < 3; ++i) {
        const float left = -1.2f + 0.8f * static_cast<float>(i), right = left + 0.7f;
        for (const PF_Vector3& p : {PF_Vector3(left, -0.4f, 0), PF_Vector3(right, -0.4f, 0), PF_Vector3(right, 0.4f, 0),
                                    PF_Vector3(left, 0.4f, 0)}) {
            mesh.AddPoint(p);
            mesh.AddTexturePoint(PF_Vector2(0.5f, 0.5f));
        }
        const int first = 4 * i;
        mesh.AddFaceWithTexture(first, first + 1, first + 2, first + 3);
        M_Face3D& face = *mesh.Face(i);
        face.matID = 1;
        // An index of -1 means no texture coordinate. The middle face keeps the textured material,
        // so the choice must be made for each face; standing between two textured ones, it also
        // checks that the texture comes back after it.
        if (i == 1)
            face.t1 = face.t2 = face.t3 = face.t4 = -1;
    }
    layer.f3DOptions.fShadingMode = 0;
    layer.f3DOptions.fBackfaceRemoval = false;
    PF_GL_SetViewport(kW, kH, 1.0);
    PF_GL_PrepareViewDrawing(kW, kH, false);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PF_BaseImage attached, canvas;
    ASSERT_EQ(attached.Initialize(kW, kH, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&attached), 0);
    g.fUseOpenGL = true;
    g.BeginDraw();
    g.ResetTransformMatrix();
    ZavoLayerDrawMode mode = 1;
    ZavoDrawStatus status = 0;
    layer.DrawMe(nullptr, &g, nullptr, &mode, &layer, &status, nullptr);
    glFinish();
    context.ReadPixels(&canvas);
    layer.ReleaseGPUTextures();
    ZavoGlobals::QualityFlags = savedQuality;
    // The faces' middles: x = -0.85, -0.05 and 0.75 of the half height.
    const rgb_color want[3] = {{30, 220, 30, 255}, {220, 30, 30, 255}, {30, 220, 30, 255}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float x = -0.85f + 0.8f * static_cast<float>(i);
        rgb_color seen{};
        // The samples fall at about x = 29, 77 and 125, each well inside its face, so truncating
        // to a whole pixel does no harm.
        ASSERT_TRUE(canvas.ReadColor(static_cast<int>(kW / 2 + x * kH / 2), kH / 2, &seen));
        EXPECT_EQ(seen.r, want[i].r);
        EXPECT_EQ(seen.g, want[i].g);
    }
}
