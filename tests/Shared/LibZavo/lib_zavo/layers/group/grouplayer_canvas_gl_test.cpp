// A masked group drawn on an OpenGL canvas (a headless context, the mask in
// the stencil buffer) agrees with the same group drawn in software, and its
// 3D child draws by its masking mode.
#include "grouplayer.h"

#include "canvastestsupport.h"
#include "gl_test_context.h"
#include "mesh3dlayer.h"
#include "pf_glviewstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kSize = 128;
const rgb_color kWhite{255, 255, 255, 255};

CanvasLeaf* Square(GroupLayer& group, float left, float bottom, float right, float top, int masking, rgb_color colour)
{
    auto* leaf = new CanvasLeaf(nullptr, colour);
    leaf->fLeft = left, leaf->fBottom = bottom, leaf->fRight = right, leaf->fTop = top;
    leaf->fMasking = masking;
    group.AddLayer(leaf);
    return leaf;
}

void Draw(XGraphics& g, GroupLayer& group)
{
    g.SetViewMode(2);
    g.ResetTransformMatrix();
    DrawOnCanvas(group, nullptr, &g, 0, nullptr);
}

TEST(GroupCanvasGL, OpenGLAndSoftwareMaskTheSameChildren)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = LDQ_WIREFRAME | LDQ_FILLS | LDQ_OUTLINES | LDQ_MASKING;
    for (int groupMask : {GroupLayer::GROUP_MASK_HIDE_ALL, GroupLayer::GROUP_MASK_SHOW_ALL}) {
        SCOPED_TRACE(groupMask);
        GroupLayer group;
        group.fMasking = MM_NOTMASKED;
        group.fGroupMask = groupMask;
        const bool hide = groupMask == GroupLayer::GROUP_MASK_HIDE_ALL;
        Square(group, -0.8f, -0.8f, 0.0f, 0.8f, hide ? MM_ADD_MASK : MM_SUB_MASK_INVIS, {0, 0, 255, 255});
        Square(group, -0.5f, -0.5f, 0.5f, 0.5f, MM_MASKED, {255, 0, 0, 255});
        Square(group, 0.3f, 0.3f, 0.9f, 0.9f, MM_NOTMASKED, {0, 160, 0, 255});

        PF_BaseImage software;
        ASSERT_EQ(software.Initialize(kSize, kSize, 32), 0);
        PF_ImageOps::Clear(&software, kWhite);
        XGraphics soft;
        ASSERT_EQ(soft.AttachToImage(&software), 0);
        soft.BeginDraw();
        Draw(soft, group);

        GLTestContext context;
        ASSERT_TRUE(context.Create(kSize, kSize)) << context.Error();
        PF_GL_SetViewport(kSize, kSize, 1.0);
        PF_GL_PrepareViewDrawing(kSize, kSize, false);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(kSize, kSize, 32), 0);
        XGraphics gl;
        ASSERT_EQ(gl.AttachToImage(&target), 0);
        gl.fUseOpenGL = true;
        gl.BeginDraw();
        Draw(gl, group);
        glFinish();
        PF_BaseImage screen;
        context.ReadPixels(&screen);

        int agree = 0, red = 0, redGL = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                rgb_color a{}, b{};
                ASSERT_TRUE(software.ReadColor(x, y, &a));
                ASSERT_TRUE(screen.ReadColor(x, y, &b));
                red += a.r > 200 && a.g < 60 ? 1 : 0;
                redGL += b.r > 200 && b.g < 60 ? 1 : 0;
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                agree += d <= 64 ? 1 : 0;
            }
        // The masked square shows on one side of the middle only: a quarter of the picture.
        EXPECT_NEAR(red, kSize * kSize / 8, kSize * kSize / 40);
        EXPECT_NEAR(redGL, red, red / 20 + 8);
        EXPECT_GE(agree, kSize * kSize * 98 / 100) << agree << " of " << kSize * kSize;
    }
}

// A 3D layer in a masked group takes the drawing mode of its masking mode:
// masked, its faces show only where a sibling drew the mask; not masked,
// everywhere; added invisibly to the mask, nowhere, but what it covers lets a
// masked sibling drawn after it through, and only that when it clears the
// mask first.
TEST(GroupCanvasGL, A3DLayerFollowsItsMaskingMode)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = LDQ_FILLS | LDQ_OUTLINES | LDQ_MASKING;
    const struct {
        int masking;
        bool maskFirst;   // a sibling adds the left half to the mask before the 3D layer draws
        bool greenAfter;  // a masked square over nearly all the frame is drawn after it
        int red;          // pixels of the 3D layer's colour
        int green;        // of that square
    } cases[] = {
        {MM_MASKED, true, false, kSize * kSize / 8, 0},
        {MM_NOTMASKED, true, false, kSize * kSize / 4, 0},
        {MM_ADD_MASK_INVIS, false, true, 0, kSize * kSize / 4},
        {MM_CLEAR_ADD_MASK_INVIS, true, true, 0, kSize * kSize / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.masking);
        GroupLayer group;
        group.fMasking = MM_NOTMASKED;
        group.fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
        if (c.maskFirst)
            Square(group, -1.0f, -1.0f, 0.0f, 1.0f, MM_ADD_MASK_INVIS, {0, 0, 255, 255});
        auto* solid = new Mesh3DLayer;
        M_Mesh3D& mesh = *solid->Mesh();
        for (const PF_Vector3& p : {PF_Vector3(-0.5f, -0.5f, 0.0f), PF_Vector3(0.5f, -0.5f, 0.0f),
                                    PF_Vector3(0.5f, 0.5f, 0.0f), PF_Vector3(-0.5f, 0.5f, 0.0f)})
            mesh.AddPoint(p);
        mesh.SetDefaultColor({255, 0, 0, 255});
        mesh.AddFace(0, 1, 2, 3);
        solid->f3DOptions.fShadingMode = 0;
        solid->f3DOptions.fBackfaceRemoval = false;
        solid->fMasking = c.masking;
        group.AddLayer(solid);
        if (c.greenAfter)
            Square(group, -0.9f, -0.9f, 0.9f, 0.9f, MM_MASKED, {0, 200, 0, 255});

        GLTestContext context;
        ASSERT_TRUE(context.Create(kSize, kSize)) << context.Error();
        PF_GL_SetViewport(kSize, kSize, 1.0);
        PF_GL_PrepareViewDrawing(kSize, kSize, false);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(kSize, kSize, 32), 0);
        XGraphics gl;
        ASSERT_EQ(gl.AttachToImage(&target), 0);
        gl.fUseOpenGL = true;
        gl.BeginDraw();
        Draw(gl, group);
        glFinish();
        PF_BaseImage screen;
        context.ReadPixels(&screen);

        int red = 0, green = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                rgb_color p{};
                ASSERT_TRUE(screen.ReadColor(x, y, &p));
                red += p.r > 200 && p.g < 60 && p.b < 60 ? 1 : 0;
                green += p.g > 150 && p.r < 60 && p.b < 60 ? 1 : 0;
            }
        EXPECT_NEAR(red, c.red, kSize * kSize / 40 + 8);
        EXPECT_NEAR(green, c.green, kSize * kSize / 40 + 8);
    }
}

}  // namespace
