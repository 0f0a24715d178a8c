/*
 * Checks the headless context itself and the state the view functions leave in it. Each test
 * creates its own context first, since the GL calls after it need a current one, and stops with
 * the context's error text if that fails. Results come back through glGet calls or ReadPixels.
 */
#include "gl_test_context.h"

#include "pf_glviewstate.h"

#include <gtest/gtest.h>

TEST(GLTestContext, MakesACurrentCompatibilityContextWithStencilAndReadsPixelsTopDown)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(8, 6)) << context.Error();
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(stencilBits, 1);
    PF_GL_SetViewport(8, 6, 1.0);
    PF_GL_PrepareViewDrawing(8, 6, false);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The prepared view blends by source alpha, so alpha 40 would turn 10, 20, 30 into about 2, 3,
    // 5.
    glDisable(GL_BLEND);
    glColor4ub(10, 20, 30, 40);
    glBegin(GL_QUADS);  // the top row only, in view points with y down
    glVertex2i(0, 0);
    glVertex2i(8, 0);
    glVertex2i(8, 1);
    glVertex2i(0, 1);
    glEnd();
    PF_BaseImage pixels;
    context.ReadPixels(&pixels);
    ASSERT_NE(pixels.fPixels, nullptr);
    rgb_color top{}, below{};
    ASSERT_TRUE(pixels.ReadColor(3, 0, &top));
    ASSERT_TRUE(pixels.ReadColor(3, 1, &below));
    EXPECT_EQ(top, (rgb_color{10, 20, 30, 40}));
    EXPECT_EQ(below, (rgb_color{0, 0, 0, 0}));
}

TEST(GLViewState, PixelScalingRoundsTheBackingScaleAndViewportCoversTheViewInDevicePixels)
{
    // Halves round up (1.5 gives 2, 2.5 gives 3); zero and negative scales fall back to 1.
    struct Case {
        double backing;
        int scaling;
    } cases[] = {{0.0, 1}, {-2.0, 1}, {1.0, 1}, {1.49, 1}, {1.5, 2}, {2.0, 2}, {2.5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backing);
        EXPECT_EQ(PF_GL_PixelScalingForBackingScale(c.backing), c.scaling);
    }
    GLTestContext context;
    ASSERT_TRUE(context.Create(40, 30)) << context.Error();
    PF_GL_SetViewport(20, 15, 2.0);
    EXPECT_EQ(PF_GL_PixelScaling, 2);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);
    // PF_GL_PixelScaling is global and outlives this context, so the scale goes back to 1.
    PF_GL_SetViewport(20, 15, 1.0);
}

TEST(GLViewState, RedrawStateIsBlendingOnStencilOffAndLineSmoothingOrMultisampling)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(4, 4)) << context.Error();
    // Switched on first, so that the check proves the call switches it off.
    glEnable(GL_STENCIL_TEST);
    PF_GL_PrepareViewDrawing(4, 4, false);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    PF_GL_PrepareViewDrawing(4, 4, true);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Column-major: y maps to 1 - y / 2, so 0 is the top (1) and 4 the bottom (-1).
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 4.0f);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 4.0f);  // y down
    EXPECT_FLOAT_EQ(projection[13], 1.0f);
}
