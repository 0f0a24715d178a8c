// The cached picture drawn through OpenGL (a headless context) and in
// software gives the same picture, face-on, turned away and translucent, and
// its texture is made on first use and given back.
#include "zavolayer.h"

#include "gl_test_context.h"
#include "meshrendersupport.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "pf_texturecache.h"
#include "pf_textureobject.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Matches the glClearColor call below; a different background would count as a difference in every
// uncovered pixel.
const rgb_color kWhite{255, 255, 255, 255};

// Colour channels only: OpenGL blends the destination alpha otherwise than the software filler.
double PSNR(const PF_image& a, const PF_image& b)
{
    // Both images must have the same size, since the loops run over the first one's. Byte 0 of a
    // pixel is alpha, hence k from 1. Equal pictures return 100, which avoids dividing by a zero
    // error.
    double squares = 0.0;
    for (int y = 0; y < a.fHeight; ++y)
        for (int x = 0; x < a.fWidth; ++x)
            for (int k = 1; k < 4; ++k) {
                const double d = a.PixelAddress(x, y)[k] - b.PixelAddress(x, y)[k];
                squares += d * d;
            }
    const double mse = squares / (3.0 * a.fWidth * a.fHeight);
    return mse == 0.0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A red square under a blue star with a black outline: edges, colours, overlap.
void FillScene(MeshScene& scene)
{
    const int square = scene.AddCurve({{-0.6f, -0.4f}, {0.5f, -0.4f}, {0.5f, 0.4f}, {-0.6f, 0.4f}}, true, 0.0f);
    SetFill(scene.AddShape({square}, true, false), rgb_color{220, 30, 40, 255});
    std::vector<PF_Vector2> star;
    // Ten points 36 degrees apart (0.6283185 radians) switch between radius 0.4 and 0.18, which
    // gives five tips.
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? 0.18f : 0.4f, angle = 0.6283185f * i;
        star.emplace_back(0.25f + r * std::cos(angle), 0.05f + r * std::sin(angle));
    }
    const int outline = scene.AddCurve(star, true, 0.0f);
    M_Shape* shape = scene.AddShape({outline}, true, true);
    SetFill(shape, rgb_color{30, 60, 200, 255});
    SetLine(shape, rgb_color{0, 0, 0, 255}, 0.01f);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
}

// Both renderers go through this one function, so the view mode, transform and draw arguments are
// the same and only the graphics context differs.
void Draw(XGraphics& g, MeshScene& scene)
{
    g.SetViewMode(2);
    g.BeginDraw();
    g.ResetTransformMatrix();
    ZavoLayerDrawMode mode = 0;
    ZavoDrawStatus status = 0;
    scene.layer->DrawMeWithCachedImage(&scene.doc, &g, nullptr, &mode, nullptr, &status, nullptr);
}

// Gives each test an OpenGL context and known quality flags. The drawing helpers return void
// because ASSERT macros need that, so their pictures come back through a pointer; a failed ASSERT
// leaves only the helper, not the test that called it.
class CachedPictureGL : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fContext.Create(kSceneWidth, kSceneHeight)) << fContext.Error();
        fSavedQuality = ZavoGlobals::QualityFlags;
        ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES | LDQ_IMAGES | LDQ_IMAGES_HQ;
        PF_ImageOps::InitAlphaTables();
    }
    void TearDown() override
    {
        ZavoGlobals::QualityFlags = fSavedQuality;
        // The cache is shared between tests. It is shut down here, while fContext still exists,
        // because the fixture's members are destroyed only after TearDown.
        PF_TextureCache::Shutdown();
    }

    static void DrawSoftware(MeshScene& scene, PF_BaseImage* software)
    {
        ASSERT_EQ(software->Initialize(kSceneWidth, kSceneHeight, 32), 0);
        PF_ImageOps::Clear(software, kWhite);
        XGraphics soft;
        ASSERT_EQ(soft.AttachToImage(software), 0);
        Draw(soft, scene);
    }

    void DrawOpenGL(MeshScene& scene, PF_BaseImage* screen)
    {
        PF_GL_SetViewport(kSceneWidth, kSceneHeight, 1.0);
        PF_GL_PrepareViewDrawing(kSceneWidth, kSceneHeight, false);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // This image only gives the context something to attach to. The picture that is compared
        // is read from the OpenGL context at the end, after glFinish has completed the drawing.
        PF_BaseImage attached;
        ASSERT_EQ(attached.Initialize(kSceneWidth, kSceneHeight, 32), 0);
        XGraphics gl;
        ASSERT_EQ(gl.AttachToImage(&attached), 0);
        gl.fUseOpenGL = true;
        Draw(gl, scene);
        glFinish();
        fContext.ReadPixels(screen);
    }

    GLTestContext fContext;
    int fSavedQuality = 0;
};

// The cached picture is made once for each case and then drawn by both renderers, so a difference
// can come only from the drawing and not from the picture.
TEST_F(CachedPictureGL, OpenGLAndSoftwareDrawTheSamePicture)
{
    struct Case {
        const char* name;
        float turn;     // about the vertical axis: the grid
        float opacity;  // below 1 the texture is modulated
    };
    const Case cases[] = {{"face-on quad", 0.0f, 1.0f}, {"turned grid", 0.7f, 1.0f}, {"translucent", 0.0f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshScene scene;
        FillScene(scene);
        scene.layer->fTranslation.SetValue(0, PF_Vector3(0.2f, -0.1f, 0.0f));
        scene.layer->fRotationY.SetValue(0, c.turn);
        scene.layer->fAlpha.SetValue(0, c.opacity);
        // The new translation, turn and opacity are keys at frame 0; setting the frame again
        // brings the layer up to date with them before it is cached and drawn.
        scene.doc.SetCurFrame(0, false, kMuteHonoured);
        scene.layer->CacheLayerImage(0, 32, 512, true);
        ASSERT_TRUE(scene.layer->HasCachedImage());

        PF_BaseImage software, screen;
        // Software goes first: a software draw gives the texture back, so the other order would
        // leave fCachedTexture empty for the check below.
        DrawSoftware(scene, &software);
        DrawOpenGL(scene, &screen);
        ASSERT_TRUE(scene.layer->fCachedTexture) << "the OpenGL draw made a texture";
        int drawn = 0;
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x) {
                rgb_color p{};
                ASSERT_TRUE(software.ReadColor(x, y, &p));
                // Counts the pixels that are not white. More than a twentieth of the canvas must
                // be drawn, or two blank pictures would pass with a perfect score.
                drawn += p.r != 255 || p.g != 255 || p.b != 255;
            }
        EXPECT_GT(drawn, kSceneWidth * kSceneHeight / 20);
        // 35 dB allows a mean squared error of about 20.6, or roughly 4.5 levels per channel,
        // enough for small differences along the edges.
        EXPECT_GT(PSNR(software, screen), 35.0);
        DumpImage(software, std::string("cache-soft-") + c.name);
        DumpImage(screen, std::string("cache-gl-") + c.name);
    }
}

// Follows one texture through its life, with the cache's count as the witness: it is 1 after each
// OpenGL draw, however often that is repeated, and 0 after each step that gives the texture back.
TEST_F(CachedPictureGL, TheTextureIsMadeOnceAndGivenBack)
{
    MeshScene scene;
    FillScene(scene);
    scene.layer->CacheLayerImage(0, 64, 128, true);
    PF_BaseImage screen;
    DrawOpenGL(scene, &screen);
    PF_TextureCache* cache = PF_TextureCache::Instance();
    // Kept only to compare addresses: the same pointer after a second draw shows that the texture
    // was used again and not replaced.
    const PF_TextureObject* texture = scene.layer->fCachedTexture.get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->Count(), 1);
    DrawOpenGL(scene, &screen);
    EXPECT_EQ(scene.layer->fCachedTexture.get(), texture) << "drawn again from the same texture";
    EXPECT_EQ(cache->Count(), 1);

    // A texture the cache marks out of date is loaded again.
    scene.layer->fCachedTexture->fOversized = true;
    // The reload replaces the stale texture instead of adding a second one: the flag is clear
    // again and the count is still 1.
    DrawOpenGL(scene, &screen);
    ASSERT_TRUE(scene.layer->fCachedTexture);
    EXPECT_FALSE(scene.layer->fCachedTexture->fOversized);
    EXPECT_EQ(cache->Count(), 1);

    // A software draw gives it back.
    PF_BaseImage software;
    DrawSoftware(scene, &software);
    EXPECT_FALSE(scene.layer->fCachedTexture);
    EXPECT_EQ(cache->Count(), 0);

    // So do a fresh picture made with releaseTexture, and freeing the picture.
    DrawOpenGL(scene, &screen);
    EXPECT_EQ(cache->Count(), 1);
    scene.layer->CacheLayerImage(0, 64, 128, true);
    EXPECT_FALSE(scene.layer->fCachedTexture);
    EXPECT_EQ(cache->Count(), 0);
    DrawOpenGL(scene, &screen);
    EXPECT_EQ(cache->Count(), 1);
    // Unlike the steps before, this drops the picture as well as its texture.
    scene.layer->FreeCachedImage();
    EXPECT_EQ(cache->Count(), 0);
    EXPECT_FALSE(scene.layer->HasCachedImage());
}

}  // namespace
