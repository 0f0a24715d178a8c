// The image layer drawn through OpenGL (a headless context) beside the same
// drawing in software, and the texture state it leaves for each case.
#include "imagelayertestsupport.h"

#include "gl_test_context.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "grouplayer.h"
#include "pf_texturecache.h"
#include "pf_textureobject.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;
const rgb_color kWhite{255, 255, 255, 255};

struct GLCanvas {
    GLCanvas()
    {
        fQuality = ZavoGlobals::QualityFlags;
        ZavoGlobals::QualityFlags = 0xFFE & ~LDQ_GRAY_UNSELECTED;
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->fSamplingMode = 0;
        layer->SetSourceImage(WritePicture(folder, "picture.png", kWidth, kHeight).c_str());
        doc.SetSelLayer(layer, false, false);
    }
    ~GLCanvas()
    {
        doc.Root()->RemoveLayer(layer, true);
        delete layer;  // gives its texture back while the context is current
        ZavoGlobals::QualityFlags = fQuality;
    }
    // Draws in mode 1 on white; through OpenGL into the context's framebuffer,
    // else into `software`.
    void Draw(bool gl, PF_BaseImage* software, ImageLayer* drawn = nullptr)
    {
        if (!drawn)
            drawn = layer;
        XGraphics g;
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
        PF_ImageOps::Clear(&target, kWhite);
        ASSERT_EQ(g.AttachToImage(gl ? &target : software), 0);
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        if (gl) {
            PF_GL_SetViewport(kWidth, kHeight, 1.0);
            PF_GL_PrepareViewDrawing(kWidth, kHeight, false);
            glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            g.fUseOpenGL = true;
        }
        g.BeginDraw();
        int mode = 1, status = 0;
        drawn->DrawMe(&doc, &g, &target, &mode, drawn, &status, nullptr);
        if (gl)
            glFinish();
        EXPECT_EQ(g.fMatrixIndex, 0);
    }
    static GLint TextureValue(GLenum name)
    {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
    static GLint EnvironmentMode()
    {
        GLint value = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
        return value;
    }

    ScratchFolder folder;
    ZavoDoc doc;
    ImageLayer* layer;
    int fQuality;
};

int Distance(rgb_color a, rgb_color b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The largest colour difference over all pixels, and how many differ by more than `tolerance`.
int Differing(const PF_BaseImage& a, const PF_BaseImage& b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            rgb_color p{}, q{};
            EXPECT_TRUE(a.ReadColor(x, y, &p));
            EXPECT_TRUE(b.ReadColor(x, y, &q));
            n += Distance(p, q) > tolerance;
        }
    return n;
}

}  // namespace

TEST(ImageLayerGL, OpenGLAndSoftwareShowTheSamePicture)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    GLCanvas canvas;
    PF_BaseImage software, screen;
    ASSERT_EQ(software.Initialize(kWidth, kHeight, 32), 0);
    PF_ImageOps::Clear(&software, kWhite);
    canvas.Draw(false, &software);
    EXPECT_EQ(canvas.layer->fTexture, nullptr) << "software drawing makes no texture";
    canvas.Draw(true, nullptr);
    context.ReadPixels(&screen);
    ASSERT_NE(canvas.layer->fTexture, nullptr);
    // OpenGL samples texel centres: every pixel is its own texel. The
    // software filler may land a texel one pixel off (the draw suite checks
    // that), so the two pictures differ only there.
    int exact = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            rgb_color p{};
            ASSERT_TRUE(screen.ReadColor(x, y, &p));
            exact += p == rgb_color{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5),
                                    static_cast<uint8_t>((x + y) * 3), 255};
        }
    EXPECT_EQ(exact, kWidth * kHeight);
    EXPECT_LT(Differing(software, screen, 7), kWidth * kHeight / 20);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(GLCanvas::EnvironmentMode(), GL_REPLACE);
    EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_WRAP_S), GL_CLAMP);

    // The texture is made once and kept for the next draws.
    PF_TextureObject* texture = canvas.layer->fTexture;
    canvas.Draw(true, nullptr);
    EXPECT_EQ(canvas.layer->fTexture, texture);
}

// Turning OpenGL off or rebuilding the views gives the document's textures
// back: the picture's goes too, its pixels stay, and the next OpenGL drawing
// makes a fresh texture that shows the same picture.
TEST(ImageLayerGL, GivingTheTexturesBackKeepsThePicture)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    GLCanvas canvas;
    PF_TextureCache* cache = PF_TextureCache::Instance();
    const int held = cache->Count();
    canvas.Draw(true, nullptr);
    ASSERT_NE(canvas.layer->fTexture, nullptr);
    canvas.doc.ReleaseGPUTextures();
    EXPECT_EQ(canvas.layer->fTexture, nullptr);
    EXPECT_EQ(cache->Count(), held) << "the texture went back to the cache";
    EXPECT_NE(canvas.layer->Image()->fPixels, nullptr);
    canvas.Draw(true, nullptr);
    ASSERT_NE(canvas.layer->fTexture, nullptr);
    PF_BaseImage screen;
    context.ReadPixels(&screen);
    rgb_color p{};
    ASSERT_TRUE(screen.ReadColor(10, 20, &p));
    EXPECT_EQ(p, (rgb_color{70, 100, 90, 255}));
}

// The layer settings change the sampling of a picture already on the canvas:
// the next drawing filters it the new way, from the pixels already decoded.
TEST(ImageLayerGL, ChangedSamplingShowsAtTheNextDrawing)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    GLCanvas canvas;
    canvas.Draw(true, nullptr);
    ASSERT_NE(canvas.layer->fTexture, nullptr);
    const uint8_t* pixels = canvas.layer->Image()->fPixels;
    for (const int sampling : {1, 1, 0}) {
        SCOPED_TRACE(sampling);
        PF_TextureObject* before = canvas.layer->fTexture;
        const bool changed = sampling != canvas.layer->SamplingMode();
        canvas.layer->SetSamplingMode(sampling);
        canvas.Draw(true, nullptr);
        ASSERT_NE(canvas.layer->fTexture, nullptr);
        EXPECT_EQ(canvas.layer->fTexture->fSmooth, sampling != 0);
        EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_MAG_FILTER), sampling != 0 ? GL_LINEAR : GL_NEAREST);
        if (!changed) {
            EXPECT_EQ(canvas.layer->fTexture, before) << "the same sampling keeps its texture";
        }
        EXPECT_EQ(canvas.layer->Image()->fPixels, pixels) << "the picture is not decoded again";
    }
}

// A duplicated layer shares its picture with the original through the image
// cache, and so the texture made from it; each still shows its own sampling and
// fades when it is not the current layer.
TEST(ImageLayerGL, LayersSharingAPictureEachShowItTheirOwnWay)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    GLCanvas canvas;
    ZavoGlobals::QualityFlags |= LDQ_GRAY_UNSELECTED;
    auto* copy = new ImageLayer;
    canvas.doc.AddLayer(copy);
    copy->fSamplingMode = 1;
    copy->SetSourceImage(canvas.layer->SourceImage().Buffer());
    ImageLayer* const layers[] = {canvas.layer, copy};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (ImageLayer* drawn : layers) {
            canvas.Draw(true, nullptr, drawn);
            ASSERT_NE(drawn->fTexture, nullptr);
            EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_MAG_FILTER), drawn == copy ? GL_LINEAR : GL_NEAREST);
        }
        EXPECT_EQ(canvas.layer->Image()->fPixels, copy->Image()->fPixels) << "one decoded picture";
        EXPECT_FALSE(canvas.layer->fTexture->fGrey);
        EXPECT_FALSE(canvas.layer->fTexture->fSmooth);
        EXPECT_TRUE(copy->fTexture->fGrey);
        EXPECT_TRUE(copy->fTexture->fSmooth);
    }
    // The current layer changes: the other one fades now.
    canvas.doc.SetSelLayer(copy, false, false);
    for (ImageLayer* drawn : layers)
        canvas.Draw(true, nullptr, drawn);
    EXPECT_TRUE(canvas.layer->fTexture->fGrey);
    EXPECT_FALSE(copy->fTexture->fGrey);
}

TEST(ImageLayerGL, OpacityWrappingAndSmoothing)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    GLCanvas canvas;
    struct Case {
        float opacity;
        bool unwrapped;
        int sampling;
        GLint environment, wrap, magnify;
    };
    const Case cases[] = {
        {0.5f, false, 0, GL_MODULATE, GL_CLAMP, GL_NEAREST},
        {0.9999995f, false, 0, GL_REPLACE, GL_CLAMP, GL_NEAREST},
        {1.0f, true, 0, GL_REPLACE, GL_REPEAT, GL_NEAREST},
        {1.0f, false, 1, GL_REPLACE, GL_CLAMP, GL_LINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        canvas.layer->fAlpha.SetValue(0, c.opacity);
        canvas.layer->fUnwrapped = c.unwrapped;
        if (canvas.layer->fSamplingMode != c.sampling) {
            canvas.layer->fSamplingMode = c.sampling;
            canvas.layer->UnloadImage();  // as changing the sampling does: a new texture
        }
        canvas.Draw(true, nullptr);
        ASSERT_NE(canvas.layer->fTexture, nullptr);
        EXPECT_EQ(GLCanvas::EnvironmentMode(), c.environment);
        EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_WRAP_T), c.wrap);
        EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_MAG_FILTER), c.magnify);
    }
    // Half opacity over white.
    canvas.layer->fAlpha.SetValue(0, 0.5f);
    canvas.layer->fUnwrapped = false;
    canvas.layer->fSamplingMode = 0;
    canvas.layer->UnloadImage();
    canvas.Draw(true, nullptr);
    PF_BaseImage screen;
    context.ReadPixels(&screen);
    rgb_color p{};
    ASSERT_TRUE(screen.ReadColor(60, 40, &p));
    const int red = (60 * 7) % 256;
    EXPECT_NEAR(p.r, (red + 255) / 2, 8);

    // Fading unselected layers makes the texture again, greyed.
    ZavoGlobals::QualityFlags |= LDQ_GRAY_UNSELECTED;
    auto* other = new ImageLayer;
    canvas.doc.AddLayer(other);
    canvas.doc.SetSelLayer(other, false, false);
    canvas.Draw(true, nullptr);
    ASSERT_NE(canvas.layer->fTexture, nullptr);
    EXPECT_TRUE(canvas.layer->fTexture->fGrey);
}

// Under a smart warp the texture ends in a transparent border, not its edge
// texels; at frame 0, where the warp does not apply, it is clamped as usual.
TEST(ImageLayerGL, ASmartWarpedPictureEndsInATransparentBorder)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    GLCanvas canvas;
    ImageLayer& layer = *canvas.layer;
    layer.fDistortionMeshLayer = AddWarpQuad(canvas.doc, layer.fWidth / 2, layer.fHeight / 2, 0.25f);
    for (const int frame : {0, 1}) {
        SCOPED_TRACE(frame);
        canvas.doc.SetCurFrame(frame, false, kMuteHonoured);
        canvas.Draw(true, nullptr);
        const GLint wrap = frame == 0 ? GL_CLAMP : GL_CLAMP_TO_BORDER;
        EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_WRAP_S), wrap);
        EXPECT_EQ(GLCanvas::TextureValue(GL_TEXTURE_WRAP_T), wrap);
    }
    GLfloat border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_EQ(std::count(std::begin(border), std::end(border), 0.0f), 4);
    // At frame 1 the quad stands 0.25 units (10 pixels) to the right.
    PF_BaseImage screen;
    context.ReadPixels(&screen);
    rgb_color p{};
    ASSERT_TRUE(screen.ReadColor(5, 40, &p));
    EXPECT_EQ(Distance(p, kWhite), 0) << "left of the moved picture";
    ASSERT_TRUE(screen.ReadColor(70, 40, &p));
    EXPECT_LE(Distance(p, rgb_color{static_cast<uint8_t>(60 * 7), static_cast<uint8_t>(40 * 5),
                                    static_cast<uint8_t>(100 * 3), 255}),
              14);
}

// While the layer settings preview the toon effect, each change of its values
// shows on the canvas: the changed pixels reach the texture.
TEST(ImageLayerGL, AToonPreviewShowsEachChangeOnTheCanvas)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    GLCanvas canvas;
    ImageLayer& layer = *canvas.layer;
    auto centre = [&] {
        canvas.Draw(true, nullptr);
        PF_BaseImage screen;
        context.ReadPixels(&screen);
        rgb_color p{};
        EXPECT_TRUE(screen.ReadColor(kWidth / 2, kHeight / 2, &p));
        return p;
    };
    layer.fToonPreview = true;  // as the settings dialog begins its preview
    layer.SetToonEffect(true, 0, 0, 0, 0, 0, 0, 0);
    const rgb_color before = centre();
    layer.SetToonEffect(true, 0, 0, 0, 0, 0, 120, 0);  // lighter
    const rgb_color after = centre();
    EXPECT_GT(after.r + after.g + after.b, before.r + before.g + before.b + 60);
    layer.EndToonPreview();
}
