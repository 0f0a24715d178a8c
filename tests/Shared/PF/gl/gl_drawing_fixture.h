#pragma once
// A backend drawing through OpenGL into a headless framebuffer prepared as the
// OpenGL view prepares its own, plus pixel helpers for the GL suites.
#include "gl_test_context.h"

#include "pf_baseimage.h"
#include "pf_glviewstate.h"
#include "pf_graphics_opengl_fixed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// A rectangle as comparable numbers: left, top, right, bottom.
inline std::array<int, 4> Box(const PF_Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Which pixels of a picture differ from a background colour.
struct GLCoverage {
    int width = 0;
    int height = 0;
    std::vector<bool> covered;

    static GLCoverage Of(const PF_image& image, rgb_color background)
    {
        GLCoverage c;
        c.width = image.fWidth;
        c.height = image.fHeight;
        c.covered.resize(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                rgb_color pixel{};
                if (image.ReadColor(x, y, &pixel))
                    c.covered[static_cast<size_t>(y * c.width + x)] = !(pixel == background);
            }
        return c;
    }

    bool At(int x, int y) const { return covered[static_cast<size_t>(y * width + x)]; }

    int Count() const { return static_cast<int>(std::count(covered.begin(), covered.end(), true)); }

    // Intersection over union; 1 for two empty pictures.
    double Overlap(const GLCoverage& other) const
    {
        int both = 0, either = 0;
        for (size_t i = 0; i < covered.size(); ++i) {
            both += covered[i] && other.covered[i];
            either += covered[i] || other.covered[i];
        }
        return either == 0 ? 1.0 : static_cast<double>(both) / either;
    }

    // left, top, right, bottom of the covered pixels; right < left when none.
    PF_Rect Bounds() const
    {
        PF_Rect r(width, height, -1, -1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y))
                    r.Set(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y));
        return r;
    }
};

// A context of width x height view points at pixel scaling 1, the view's
// redraw state set, and a backend in OpenGL mode attached to a same-size image.
class GLDrawing : public ::testing::Test {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;  // a multiple of 8: the stipple rows line up with the image's

    void SetUp() override
    {
        ASSERT_TRUE(fContext.Create(kWidth, kHeight)) << fContext.Error();
        PF_GL_SetViewport(kWidth, kHeight, 1.0);
        PF_GL_PrepareViewDrawing(kWidth, kHeight, false);
        glDisable(GL_LINE_SMOOTH);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ASSERT_EQ(fTarget.Initialize(kWidth, kHeight, 32), PF_BaseImage::kOK);
        ASSERT_EQ(fG.AttachToImage(&fTarget), 0);
        fG.fUseOpenGL = true;
        fG.BeginDraw();
        fG.SetColor(0, 0, 0, 255);
    }

    PF_BaseImage& Pixels()
    {
        fContext.ReadPixels(&fPixels);
        return fPixels;
    }

    rgb_color PixelAt(int x, int y)
    {
        rgb_color c{};
        EXPECT_TRUE(Pixels().ReadColor(x, y, &c));
        return c;
    }

    GLCoverage Covered() { return GLCoverage::Of(Pixels(), rgb_color{255, 255, 255, 255}); }

    GLTestContext fContext;
    PF_BaseImage fTarget;
    PF_BaseImage fPixels;
    PF_Graphics_OpenGL_Fixed fG;
};
