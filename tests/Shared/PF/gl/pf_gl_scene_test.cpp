// One scene of shapes, masks, thick curves, blits and text, drawn element by
// element through the software backend and through OpenGL: each element must
// cover nearly the same pixels in both pictures.
#include "gl_drawing_fixture.h"

#include "pf_font.h"
#include "pf_imageops.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr rgb_color kWhite{255, 255, 255, 255};

// How an element meets the pixel grid. The software filler samples a pixel at
// its integer corner, OpenGL at its centre, so filled areas are compared with
// the software picture moved by half a pixel: then both sample the same
// points. Blits, text and markers are placed on whole pixels in both.
//
// The software filler places the crossing of an edge flatter than one row at
// the edge's midpoint, half a row from where it places steeper edges, so the
// thin strokes of the scene run mostly diagonally: long flat runs of a thin
// stroke would land half a row apart in the two pictures.
enum class Sampling { kArea, kWholePixels };

struct Element {
    const char* name;
    bool tessellate;  // the outline may be concave or cross itself
    Sampling sampling;
    std::function<void(PF_Graphics_OpenGL_Fixed&)> draw;
};

void Outline(PF_Graphics& g, std::initializer_list<PF_Vector2> corners)
{
    const std::vector<PF_Vector2> c(corners);
    g.BeginShape();
    for (size_t i = 0; i < c.size(); ++i) {
        PF_Vector2 edge[2] = {c[i], c[(i + 1) % c.size()]};
        g.AddLine(edge, -1.0f, -1.0f);
    }
    g.EndShape();
}

// A world transform that is not the identity, so that mapping is compared too.
void Tilt(PF_Graphics& g)
{
    g.Translate(80.0f, 60.0f);
    g.Rotate(0.3f);
    g.Scale(1.2f, 0.9f);
    g.Translate(-80.0f, -60.0f);
}

class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularLarge));
        ASSERT_NE(fFont, nullptr);
        ASSERT_TRUE(fContext.Create(kWidth, kHeight)) << fContext.Error();
        ASSERT_EQ(fImage.Initialize(kWidth, kHeight, 32), PF_BaseImage::kOK);
        ASSERT_EQ(fTexture.Initialize(30, 20, 32), PF_BaseImage::kOK);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_TRUE(fTexture.WriteColor(x, y, rgb_color{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 12), 90, 255}));
    }

    // The element drawn in software into a white image.
    GLCoverage Software(const Element& e)
    {
        PF_ImageOps::Clear(&fImage, kWhite);
        PF_Graphics_OpenGL_Fixed g;
        EXPECT_EQ(g.AttachToImage(&fImage), 0);
        g.fFont = fFont.get();
        g.BeginDraw();
        if (e.sampling == Sampling::kArea) {
            PF_Matrix moved;
            moved.Translate(-0.5f, -0.5f, 0.0f);
            moved.Multiply(g.fMatrices[0]);
            g.fMatrices[0] = moved;
        }
        g.SetColor(0, 0, 0, 255);
        e.draw(g);
        g.EndDraw();
        return GLCoverage::Of(fImage, kWhite);
    }

    // The same through OpenGL into the white framebuffer of a prepared view.
    GLCoverage OpenGL(const Element& e)
    {
        PF_GL_SetViewport(kWidth, kHeight, 1.0);
        PF_GL_PrepareViewDrawing(kWidth, kHeight, false);
        glDisable(GL_LINE_SMOOTH);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        PF_Graphics_OpenGL_Fixed g;
        EXPECT_EQ(g.AttachToImage(&fImage), 0);
        g.fFont = fFont.get();
        g.fUseOpenGL = true;
        g.BeginDraw();
        g.EnableOpenGLTesselation(e.tessellate);
        g.SetColor(0, 0, 0, 255);
        e.draw(g);
        g.EndDraw();
        fContext.ReadPixels(&fPixels);
        return GLCoverage::Of(fPixels, kWhite);
    }

    std::unique_ptr<PF_Font> fFont;
    GLTestContext fContext;
    PF_BaseImage fImage;
    PF_BaseImage fPixels;
    PF_BaseImage fTexture;
};

}  // namespace

TEST_F(Scene, EveryElementCoversNearlyTheSamePixelsInSoftwareAndOpenGL)
{
    const Element elements[] = {
        {"convex polygon", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(200, 40, 40, 255);
             Outline(g, {{20, 20}, {120, 15}, {140, 80}, {30, 100}});
         }},
        {"concave polygon, tilted", true, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             Tilt(g);
             g.SetColor(40, 160, 40, 255);
             Outline(g, {{20, 20}, {140, 20}, {140, 100}, {80, 50}, {20, 100}});
         }},
        {"self-crossing star", true, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(0, 0, 0, 255);
             Outline(g, {{80, 5}, {110, 110}, {20, 45}, {140, 45}, {50, 110}});
         }},
        {"circle of curves", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(30, 60, 200, 255);
             g.FillCircle(PF_Vector2(70, 60), 40);
         }},
        {"translucent rounded rectangle", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(30, 60, 200, 128);
             g.FillRoundedRect(PF_Rect(15, 25, 140, 95), 18);
         }},
        {"curved concave outline", true, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(120, 0, 120, 255);
             g.BeginShape();
             PF_Vector2 a[4] = {{20, 100}, {20, 0}, {140, 0}, {140, 100}};
             PF_Vector2 b[4] = {{140, 100}, {110, 40}, {50, 40}, {20, 100}};
             g.AddBezier(a);
             g.AddBezier(b);
             g.EndShape();
         }},
        {"circle masked to a rectangle", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.PushMask(false);
             g.SetDrawMode(8);
             g.FillRect(PF_Rect(40, 10, 150, 70));
             g.SetDrawMode(4);
             g.SetColor(200, 100, 0, 255);
             g.FillCircle(PF_Vector2(60, 60), 45);
             g.PopMask();
             g.SetDrawMode(1);
         }},
        {"mask with a hole", true, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.PushMask(true);
             g.SetDrawMode(16);
             g.FillCircle(PF_Vector2(80, 60), 25);
             g.SetDrawMode(4);
             g.SetColor(0, 120, 120, 255);
             g.FillRect(PF_Rect(20, 20, 140, 100));
             g.PopMask();
             g.SetDrawMode(1);
         }},
        {"thick curve", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(0, 0, 0, 255);
             PF_Vector2 p[4] = {{10, 100}, {40, -20}, {120, 140}, {150, 20}};
             g.DrawBezierThick(p, 12, 12, -1.0f, 2.0f);
         }},
        {"thick curve of growing width with round ends", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(90, 0, 0, 255);
             PF_Vector2 p[4] = {{30, 10}, {120, 40}, {20, 80}, {120, 110}};
             g.fThickJoinFlags[2] = g.fThickJoinFlags[3] = 1;
             g.DrawBezierThick(p, 8, 20, -1.0f, 2.0f);
             g.fThickJoinFlags[2] = g.fThickJoinFlags[3] = 0;
         }},
        {"middle of a thick curve, tilted", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             Tilt(g);
             g.SetColor(0, 90, 0, 255);
             // A trimmed stroke is cut into twice the chord cap. The software
             // filler places chords shorter than a row at their midpoints, half
             // a row from where it places longer ones; a lower cap keeps the
             // chords longer than a row, so both backends sample alike.
             g.fMaxBezierSegments = 12;
             PF_Vector2 p[4] = {{10, 60}, {50, 0}, {110, 120}, {150, 60}};
             g.DrawBezierThick(p, 10, 10, 0.25f, 0.75f);
         }},
        {"fat line", false, Sampling::kArea,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(0, 0, 90, 255);
             g.DrawFatLine(9, 15, 15, 145, 105);
         }},
        {"blit", false, Sampling::kWholePixels, [this](PF_Graphics_OpenGL_Fixed& g) { g.Blit(&fTexture, 40, 30); }},
        {"stretched blit", false, Sampling::kWholePixels, [this](PF_Graphics_OpenGL_Fixed& g) { g.StretchBlit(&fTexture, 20, 10, 90, 60, false); }},
        {"text", false, Sampling::kWholePixels,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(0, 0, 0, 255);
             g.fPenPos = PF_Vector2(10, 40);
             g.DrawString("Zavo draws text", TEXT_RIGHT, TEXT_BOTTOM);
             g.fPenPos = PF_Vector2(80, 90);
             g.DrawString("centred", TEXT_CENTER, TEXT_CENTER);
         }},
        {"text in a rectangle", false, Sampling::kWholePixels,
         [](PF_Graphics_OpenGL_Fixed& g) {
             g.SetColor(0, 0, 120, 255);
             g.DrawString("Right aligned", PF_Rect(10, 60, 150, 100), TEXT_RIGHT, TEXT_BOTTOM);
         }},
    };
    for (const Element& e : elements) {
        SCOPED_TRACE(e.name);
        const GLCoverage software = Software(e);
        const GLCoverage opengl = OpenGL(e);
        ASSERT_GT(software.Count(), 50);
        EXPECT_GE(software.Overlap(opengl), 0.97)
            << software.Count() << " pixels in software, " << opengl.Count() << " through OpenGL";
    }
}

TEST_F(Scene, BlitsGiveTheSamePixelsInBothBackends)
{
    const Element blit{"blit", false, Sampling::kWholePixels, [this](PF_Graphics_OpenGL_Fixed& g) { g.Blit(&fTexture, 40, 30); }};
    Software(blit);
    OpenGL(blit);
    for (int y = 30; y < 50; ++y)
        for (int x = 40; x < 70; ++x) {
            rgb_color a{}, b{};
            ASSERT_TRUE(fImage.ReadColor(x, y, &a));
            ASSERT_TRUE(fPixels.ReadColor(x, y, &b));
            ASSERT_EQ(a, b) << x << ", " << y;
        }
}

// The OpenGL marker is a solid square where the software one is a frame, so
// markers are compared by the bounds of what they cover.
TEST_F(Scene, MarkersCoverTheSameBoundsWithinAPixel)
{
    const Element markers[] = {
        {"marker", false, Sampling::kWholePixels, [](PF_Graphics_OpenGL_Fixed& g) { g.DrawMarker(50, 40); }},
        {"marker in 3D", false, Sampling::kWholePixels, [](PF_Graphics_OpenGL_Fixed& g) { g.DrawMarker(90, 70, 0.0f); }},
        {"fat marker", false, Sampling::kWholePixels, [](PF_Graphics_OpenGL_Fixed& g) { g.DrawFatMarker(30, 30, 4.0f); }},
        {"fat marker, tilted", false, Sampling::kWholePixels,
         [](PF_Graphics_OpenGL_Fixed& g) {
             Tilt(g);
             g.DrawFatMarker(120, 90, 6.0f);
         }},
    };
    for (const Element& e : markers) {
        SCOPED_TRACE(e.name);
        const PF_Rect a = Software(e).Bounds(), b = OpenGL(e).Bounds();
        ASSERT_LE(a.left, a.right);
        EXPECT_NEAR(a.left, b.left, 1);
        EXPECT_NEAR(a.top, b.top, 1);
        EXPECT_NEAR(a.right, b.right, 1);
        EXPECT_NEAR(a.bottom, b.bottom, 1);
    }
}
