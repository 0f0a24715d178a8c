// The bones drawn through OpenGL (a headless context) and in software agree.
#include "bonelayer.h"

#include "gl_test_context.h"
#include "layertestsupport.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Both pictures are kSize by kSize, 128 × 128 = 16384 pixels, and the thresholds at the end of the
// test are fractions of that area.
constexpr int kSize = 128;
const rgb_color kWhite{255, 255, 255, 255};

// A small rig: a chain of three tagged bones, a zero-length bone with
// constraints, a selected bone with a flip, and one in a bone group.
std::unique_ptr<BoneLayer> Rig()
{
    auto layer = std::make_unique<BoneLayer>();
    const float angles[] = {0.3f, 0.4f, -0.6f};
    for (int i = 0; i < 3; ++i) {
        // Parent i - 1 gives -1, 0 and 1, so the first bone is a root and each later one hangs
        // under the bone added before it. This relies on the chain being added to an empty
        // skeleton.
        M_Bone* b = AddTestBone(layer->fSkeleton, "chain", i - 1);
        b->fLength = 0.3f;
        b->fAnimAngle.SetValue(0, angles[i]);
        // The later bones start at (0.3, 0) in their parent's space, which is the tip of a parent
        // 0.3 long, so the chain has no gaps.
        b->fAnimPos.SetValue(0, i == 0 ? PF_Vector2(-0.8f, -0.5f) : PF_Vector2(0.3f, 0.0f));
        b->SetTags(i + 2);
    }
    M_Bone* dot = AddTestBone(layer->fSkeleton, "dot", -1);
    dot->fLength = 0.0f;
    dot->fConstraints = true;
    dot->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0.5f));
    M_Bone* flipped = AddTestBone(layer->fSkeleton, "flip", -1);
    flipped->fLength = 0.6f;
    flipped->fSelected = true;
    flipped->fAnimPos.SetValue(0, PF_Vector2(-0.6f, 0.4f));
    flipped->fFlipV.SetValue(0, true);
    layer->fSkeleton.AddGroup()->AddBone(1);
    // Evaluates the channels keyed above into the pose that is drawn, so it has to come after the
    // last SetValue.
    layer->SetCurFrame(0, false, kMuteHonoured);
    return layer;
}

// Both renderers go through this one sequence, so a difference between the pictures comes from the
// drawing and not from different calls or view settings.
void Draw(XGraphics& g, BoneLayer& layer)
{
    g.SetViewMode(2);
    g.ResetTransformMatrix();
    layer.DrawBonesInfluence(nullptr, &g, 2, true);
    layer.DrawBones(nullptr, &g, 2, nullptr, true);
}

TEST(BoneLayerGL, OpenGLAndSoftwareDrawTheSameBones)
{
    ZavoGlobals::ElemCol = {35, 199, 187, 255};
    ZavoGlobals::SelCol = {255, 0, 0, 255};
    ZavoGlobals::InacCol = {203, 152, 152, 255};
    std::unique_ptr<BoneLayer> layer = Rig();

    PF_BaseImage software;
    ASSERT_EQ(software.Initialize(kSize, kSize, 32), 0);
    PF_ImageOps::Clear(&software, kWhite);
    XGraphics soft;
    ASSERT_EQ(soft.AttachToImage(&software), 0);
    soft.BeginDraw();
    Draw(soft, *layer);

    GLTestContext context;
    ASSERT_TRUE(context.Create(kSize, kSize)) << context.Error();
    PF_GL_SetViewport(kSize, kSize, 1.0);
    PF_GL_PrepareViewDrawing(kSize, kSize, false);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The background has to be the same white as in the software image, since white is what the
    // pixel loop counts as not drawn.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kSize, kSize, 32), 0);
    XGraphics gl;
    ASSERT_EQ(gl.AttachToImage(&target), 0);
    gl.fUseOpenGL = true;
    gl.BeginDraw();
    Draw(gl, *layer);
    // Waits until the drawing commands are done before the pixels are read back. The comparison
    // uses what the context holds, not the image gl is attached to.
    glFinish();
    PF_BaseImage screen;
    context.ReadPixels(&screen);

    int agree = 0, drawn = 0, drawnGL = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            rgb_color a{}, b{};
            ASSERT_TRUE(software.ReadColor(x, y, &a));
            ASSERT_TRUE(screen.ReadColor(x, y, &b));
            drawn += !(a == kWhite) ? 1 : 0;
            drawnGL += !(b == kWhite) ? 1 : 0;
            // The largest difference of the three colour channels decides. A bone pixel of (35,
            // 199, 187) against white differs by 220 and disagrees, while a shade up to 64 off
            // still agrees.
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            agree += d <= 64 ? 1 : 0;
        }
    EXPECT_GT(drawn, kSize * kSize / 50);  // the pictures are not empty
    // Agreement alone can't show that OpenGL drew: with 328 software pixels and a blank OpenGL
    // picture, 16384 - 328 = 16056 pixels would agree, which is just enough for the last check.
    EXPECT_GT(drawnGL, drawn / 2);
    EXPECT_LT(drawnGL, drawn * 2);
    EXPECT_GE(agree, kSize * kSize * 98 / 100) << agree << " of " << kSize * kSize << "; drawn " << drawn << " and " << drawnGL;
}

}  // namespace
