// The vector layer drawn on an OpenGL canvas (a headless context) and in
// software covers the same pixels: concave shapes and a hole through GLU's
// tessellator, a convex one as one polygon, strokes; and a layer nobody edits
// is drawn from its cached picture.
#include "meshlayer.h"

#include "gl_test_context.h"
#include "m_style.h"
#include "meshrendersupport.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "pf_texturecache.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

const rgb_color kWhite{255, 255, 255, 255};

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

void FillScene(MeshScene& scene)
{
    SetFill(scene.AddShape({scene.AddCurve(Star({-0.6f, 0.3f}, 0.45f, 0.18f, 5), true, 0.0f)}, true, false),
            rgb_color{220, 30, 40, 255});
    const int outer = scene.AddCurve(Star({0.55f, 0.3f}, 0.5f, 0.25f, 7), true, 0.0f);
    const int hole = scene.AddCurve({{0.45f, 0.2f}, {0.65f, 0.2f}, {0.65f, 0.4f}, {0.45f, 0.4f}}, true, 0.0f);
    SetFill(scene.AddShape({outer, hole}, true, false), rgb_color{30, 60, 200, 255});
    const int box = scene.AddCurve({{-0.7f, -0.8f}, {0.3f, -0.8f}, {0.3f, -0.3f}, {-0.7f, -0.3f}}, true, 0.0f);
    M_Shape* stroked = scene.AddShape({box}, true, true);
    SetFill(stroked, rgb_color{40, 170, 60, 255});
    SetLine(stroked, rgb_color{0, 0, 0, 255}, 0.01f);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
}

bool Covered(const PF_image& image, int x, int y)
{
    rgb_color c{};
    return image.ReadColor(x, y, &c) && !(c.r > 250 && c.g > 250 && c.b > 250);
}

class MeshLayerGL : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fContext.Create(kSceneWidth, kSceneHeight)) << fContext.Error();
        fSavedQuality = ZavoGlobals::QualityFlags;
        ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES | LDQ_IMAGES | LDQ_IMAGES_HQ | LDQ_TRANSPARENCY;
        PF_ImageOps::InitAlphaTables();
    }
    void TearDown() override
    {
        ZavoGlobals::QualityFlags = fSavedQuality;
        PF_TextureCache::Shutdown();
    }

    // `zoom` below 1 shows the layer smaller than the frame.
    static void Draw(XGraphics& g, MeshScene& scene, ZavoLayer* current, float zoom)
    {
        g.SetViewMode(2);
        g.BeginDraw();
        g.ResetTransformMatrix();
        PF_Matrix scale;
        scale.Identity();
        scale.Scale(zoom, zoom, 1.0f);
        g.ApplyMatrix(scale);
        ZavoLayerDrawMode mode = 0;
        ZavoDrawStatus status = 0;
        scene.layer->DrawMe(&scene.doc, &g, nullptr, &mode, current, &status, nullptr);
    }

    static void DrawSoftware(MeshScene& scene, ZavoLayer* current, PF_BaseImage* out, float zoom = 1.0f)
    {
        ASSERT_EQ(out->Initialize(kSceneWidth, kSceneHeight, 32), 0);
        PF_ImageOps::Clear(out, kWhite);
        XGraphics g;
        ASSERT_EQ(g.AttachToImage(out), 0);
        Draw(g, scene, current, zoom);
    }

    void DrawOpenGL(MeshScene& scene, ZavoLayer* current, PF_BaseImage* out, float zoom = 1.0f)
    {
        PF_GL_SetViewport(kSceneWidth, kSceneHeight, 1.0);
        PF_GL_PrepareViewDrawing(kSceneWidth, kSceneHeight, false);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        PF_BaseImage attached;
        ASSERT_EQ(attached.Initialize(kSceneWidth, kSceneHeight, 32), 0);
        XGraphics g;
        ASSERT_EQ(g.AttachToImage(&attached), 0);
        g.fUseOpenGL = true;
        Draw(g, scene, current, zoom);
        glFinish();
        fContext.ReadPixels(out);
    }

    // Pixels covered by both over pixels covered by either.
    static double Overlap(const PF_image& a, const PF_image& b)
    {
        int both = 0, either = 0;
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x) {
                const bool p = Covered(a, x, y), q = Covered(b, x, y);
                both += p && q;
                either += p || q;
            }
        EXPECT_GT(either, kSceneWidth * kSceneHeight / 20);
        return either ? static_cast<double>(both) / either : 0.0;
    }

    GLTestContext fContext;
    int fSavedQuality = 0;
};

TEST_F(MeshLayerGL, OpenGLAndSoftwareCoverTheSamePixels)
{
    MeshScene scene;
    FillScene(scene);
    scene.doc.SetSelLayer(scene.layer, false, false);
    PF_BaseImage software, screen;
    DrawSoftware(scene, scene.layer, &software);
    DrawOpenGL(scene, scene.layer, &screen);
    DumpImage(software, "drawgl-soft");
    DumpImage(screen, "drawgl-gl");
    EXPECT_GE(Overlap(software, screen), 0.98);
    EXPECT_FALSE(scene.layer->HasCachedImage()) << "the layer being edited is drawn directly";
}

// Shown no larger than its picture is sharp (here at half size), a layer
// nobody edits is drawn from the picture (shown larger, it is drawn from its
// shapes, whose outlines the picture would thin: see the canvas's tests).
TEST_F(MeshLayerGL, ALayerNobodyEditsIsDrawnFromItsPictureWhileThePictureIsSharp)
{
    MeshScene scene;
    FillScene(scene);
    auto* other = new MeshLayer();
    scene.doc.AddLayer(other);
    scene.doc.SetSelLayer(other, false, false);
    PF_BaseImage software, screen;
    DrawSoftware(scene, other, &software, 0.5f);
    EXPECT_FALSE(scene.layer->HasCachedImage()) << "software contexts draw the shapes";
    DrawOpenGL(scene, other, &screen, 0.5f);
    ASSERT_TRUE(scene.layer->HasCachedImage());
    EXPECT_TRUE(scene.layer->fCachedTexture);
    EXPECT_GE(Overlap(software, screen), 0.95);

    // Once it becomes the current layer it is drawn directly and its picture goes.
    scene.doc.SetSelLayer(scene.layer, false, false);
    DrawOpenGL(scene, scene.layer, &screen);
    EXPECT_FALSE(scene.layer->HasCachedImage());
    EXPECT_FALSE(scene.layer->fCachedTexture);
}

// A document style being edited in the style panel changes the shapes of
// every layer that uses it, and the outside view looks at the layers from
// anywhere: a picture taken before would show them as they were.
TEST_F(MeshLayerGL, WhileAStyleIsEditedOrTheOutsideViewIsOnNoLayerIsDrawnFromAPicture)
{
    M_Style edited(0);
    const struct {
        const char* what;
        std::function<void(ZavoDoc&, bool)> set;
    } cases[] = {
        {"a style selected in the style panel", [&](ZavoDoc&, bool on) { gSelectedStyle = on ? &edited : nullptr; }},
        {"the outside view", [](ZavoDoc& doc, bool on) { doc.EnableOutsideView(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshScene scene;
        FillScene(scene);
        auto* other = new MeshLayer();
        scene.doc.AddLayer(other);
        scene.doc.SetSelLayer(other, false, false);
        PF_BaseImage screen;
        DrawOpenGL(scene, other, &screen, 0.5f);
        ASSERT_TRUE(scene.layer->HasCachedImage());
        c.set(scene.doc, true);
        DrawOpenGL(scene, other, &screen, 0.5f);
        EXPECT_FALSE(scene.layer->HasCachedImage()) << "drawn from its shapes";
        c.set(scene.doc, false);
        DrawOpenGL(scene, other, &screen, 0.5f);
        EXPECT_TRUE(scene.layer->HasCachedImage()) << "from its picture again";
    }
}

}  // namespace
