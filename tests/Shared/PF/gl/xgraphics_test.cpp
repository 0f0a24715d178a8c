/*
 * Checks the drawing context against small 32-bit images held in memory. A test that needs a
 * target attaches an image first and then calls BeginDraw where the matrix stack or the depth
 * buffer has to follow that target. Most expectations read the context's public fields directly,
 * so they tie down its internal state as well as its results.
 */
#include "xgraphics.h"

#include "pf_baseimage.h"
#include "pf_raster3d.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The caller owns the image, while the context is given a bare pointer, so the image has to live
// as long as it is drawn to or read from. A failed Initialize is reported by EXPECT, which lets
// the test go on with an image that has no pixels.
std::unique_ptr<PF_BaseImage> MakeImage(int width, int height)
{
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(width, height, 32), PF_BaseImage::kOK);
    return image;
}

}  // namespace

TEST(XGraphics, NewContextHasEmptyTextureStateWhiteTintAndNoRasteriser)
{
    XGraphics g;
    EXPECT_FALSE(g.OpenGLMode());
    EXPECT_FALSE(g.fTessellate);
    EXPECT_EQ(g.fTessellator, nullptr);
    EXPECT_EQ(g.fTexture.fPixels, nullptr);
    EXPECT_EQ(g.fTextureRows, nullptr);
    EXPECT_EQ(g.fTextureMipMap, nullptr);
    EXPECT_EQ(g.fTextureWrap, 0);
    EXPECT_FALSE(g.fTint);
    // The extra parentheses keep the preprocessor from splitting the braced colour at its commas
    // into several macro arguments.
    EXPECT_EQ(g.fTintColor, (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(g.fDepthRaster, nullptr);
    EXPECT_EQ(g.fPickPoint3D.x, 0);
    EXPECT_EQ(g.fPickPoint3D.y, 0);
}

TEST(XGraphics, AttachRecordsHalfTheTargetSizeAndAMissingImageLeavesItAsItWas)
{
    XGraphics g;
    auto image = MakeImage(640, 480);
    EXPECT_EQ(g.AttachToImage(image.get()), 0);
    EXPECT_FLOAT_EQ(g.fHalfWidth, 320.0f);
    EXPECT_FLOAT_EQ(g.fHalfHeight, 240.0f);
    // A record with a size but no pixels counts as no image, just like a null pointer. Taking its
    // size before that check would leave halves of 5 here.
    PF_image empty;
    empty.fWidth = 10;
    empty.fHeight = 10;
    EXPECT_EQ(g.AttachToImage(&empty), PF_Graphics::kErrNoImage);
    EXPECT_EQ(g.AttachToImage(nullptr), PF_Graphics::kErrNoImage);
    EXPECT_FLOAT_EQ(g.fHalfWidth, 320.0f);
    EXPECT_FLOAT_EQ(g.fHalfHeight, 240.0f);
}

TEST(XGraphics, TextureRowTableIsKeptReusedForShorterTexturesAndRemadeForTallerOnes)
{
    XGraphics g;
    auto tall = MakeImage(8, 6), shorter = MakeImage(5, 4), taller = MakeImage(3, 9);
    g.SetTexture(tall.get());
    ASSERT_NE(g.fTextureRows, nullptr);
    // Kept to see whether the table is made again. It is compared by address and no longer read
    // once a taller texture has replaced the table.
    uint8_t** rows = g.fTextureRows.get();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i], tall->fPixels + i * tall->fRowBytes);

    g.SetTexture(tall.get());
    EXPECT_EQ(g.fTextureRows.get(), rows);

    // Four rows fit into the table made for six, so the address stays and the entries must now
    // point into the shorter image.
    g.SetTexture(shorter.get());
    EXPECT_EQ(g.fTextureRows.get(), rows);
    EXPECT_EQ(g.fTexture.fPixels, shorter->fPixels);
    EXPECT_EQ(g.fTexture.fHeight, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g.fTextureRows[static_cast<size_t>(i)], shorter->fPixels + i * shorter->fRowBytes);

    // Nine rows do not fit into six entries. The new address is not compared with the old one, as
    // an allocator may hand out the same block again.
    g.SetTexture(taller.get());
    ASSERT_NE(g.fTextureRows, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g.fTextureRows[static_cast<size_t>(i)], taller->fPixels + i * taller->fRowBytes);

    g.SetTexture(nullptr);
    EXPECT_EQ(g.fTextureRows, nullptr);
    EXPECT_EQ(g.fTexture.fPixels, nullptr);
    EXPECT_EQ(g.fTexture.fWidth, 3);  // the rest of the record stays
}

TEST(XGraphics, Current3DTransformTakesOffTheTargetMappingAndOptionallyTheView)
{
    XGraphics g;
    auto image = MakeImage(200, 100);
    ASSERT_EQ(g.AttachToImage(image.get()), 0);
    g.SetViewZoom(2.0f);
    g.SetViewOffset(10.0f, -4.0f);
    g.BeginDraw();
    g.ResetTransformMatrix();
    // A reference into the matrix stack, so the edits below change the transform that the context
    // itself reads.
    PF_Matrix& current = g.fMatrices[g.fMatrixIndex];
    current.Identity();
    // The mapping to a 200 x 100 target: x goes to 50 * x + 100 and y to -50 * y + 50. Both axes
    // use half the height, 50, so x runs from -2 to 2 across the image.
    current.Translate(100.0f, 50.0f, 0.0f);
    current.Scale(50.0f, -50.0f, 1.0f);
    const PF_Matrix plain = g.Current3DTransform(false);
    // Elements 0, 5, 10 and 15 are the diagonal, so this compares with the identity matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(plain.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;

    // The world point (3, 2) under zoom and pan lands at normalised (2 x (3 + 10), 2 x (2 - 4)).
    current.Scale(2.0f, 2.0f, 1.0f);
    // A later call acts on a point before the earlier ones, so the offset is added first and the
    // zoom then multiplies the sum.
    current.Translate(10.0f, -4.0f, 0.0f);
    PF_Matrix viewed = g.Current3DTransform(true);
    PF_Vector2 p(3.0f, 2.0f);
    viewed.Transform(p);
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    PF_Matrix unviewed = g.Current3DTransform(false);
    PF_Vector2 q(3.0f, 2.0f);
    unviewed.Transform(q);
    EXPECT_NEAR(q.x, 26.0f, 1e-4f);
    EXPECT_NEAR(q.y, -4.0f, 1e-4f);
}

TEST(XGraphics, TransformFlipIsSeenFromTheHandednessOnScreen)
{
    XGraphics g;
    auto image = MakeImage(64, 48);
    ASSERT_EQ(g.AttachToImage(image.get()), 0);
    g.SetViewMode(2);  // y up in the world
    g.BeginDraw();
    // Turning an upward world y into downward image rows already mirrors the raw matrix, yet that
    // must not be reported as a flip.
    EXPECT_FALSE(g.DoesTransformHaveFlip());
    g.Scale(-1.0f, 1.0f);
    EXPECT_TRUE(g.DoesTransformHaveFlip());
    g.Scale(1.0f, -1.0f);  // mirrored twice: a half turn
    EXPECT_FALSE(g.DoesTransformHaveFlip());
}

TEST(XGraphics, Raster3DIsMadeOnceBoundToTheTargetAndClearedOnlyForImageTargets)
{
    XGraphics g;
    auto image = MakeImage(16, 8);
    ASSERT_EQ(g.AttachToImage(image.get()), 0);
    PF_Raster3D* raster = g.Raster3D();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->fDepthWidth, 16);
    EXPECT_EQ(raster->fDepthHeight, 8);
    EXPECT_TRUE(raster->fSoftwareTarget);
    EXPECT_EQ(raster->fDepthRows[3][5], PF_Raster3D::kFarthestDepth);

    // A marker that a clear would overwrite, so it shows which of the calls below clear the depth.
    raster->fDepthRows[3][5] = 1234;
    EXPECT_EQ(g.Raster3D(), raster);
    EXPECT_EQ(raster->fDepthRows[3][5], 1234);  // not cleared when asked again

    g.fUseOpenGL = true;  // drawing on screen: the depth is OpenGL's
    g.BeginDraw();
    EXPECT_FALSE(raster->fSoftwareTarget);
    EXPECT_EQ(raster->fDepthRows[3][5], 1234);
    g.fUseOpenGL = false;
    g.BeginDraw();
    EXPECT_TRUE(raster->fSoftwareTarget);
    EXPECT_EQ(raster->fDepthRows[3][5], PF_Raster3D::kFarthestDepth);

    // The pointer handed out earlier must survive a change of target: the same rasteriser takes on
    // the new size.
    auto larger = MakeImage(20, 10);
    ASSERT_EQ(g.AttachToImage(larger.get()), 0);
    EXPECT_EQ(g.Raster3D(), raster);
    EXPECT_EQ(raster->fDepthWidth, 20);
}

TEST(XGraphics, RandomGeneratorRepeatsAfterReseeding)
{
    // Equal sequences also show that each context has its own generator. With a shared one the two
    // would take alternate numbers and differ.
    XGraphics a, b;
    a.fRandom.Seed(42);
    b.fRandom.Seed(42);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.fRandom.genrand_int32(), b.fRandom.genrand_int32());
}
