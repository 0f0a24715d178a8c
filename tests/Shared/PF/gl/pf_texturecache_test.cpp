/*
 * Runs the shared texture cache against a real OpenGL context and checks both its bookkeeping and
 * what the driver holds. Each test gets a new context and cache from the fixture, makes source
 * images that the fixture owns, loads them into textures and releases these again. Expectations
 * compare the fields of the texture object with sizes, filters and texels read back through
 * OpenGL. Tests that depend on scaling set the cache's public switches before the first load,
 * since the sizes follow from them. Later tests cover updates after the source changed, shutdown
 * with holders left, and releases from a thread that has no context.
 */
#include "pf_texturecache.h"

#include "gl_test_context.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_textureobject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A current context and a fresh cache for each test; the cache is released
// while the context still exists.
class TextureCache : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body but still run TearDown, so
    // fCache may then be null without a test using it.
    void SetUp() override
    {
        ASSERT_TRUE(fContext.Create(16, 16)) << fContext.Error();
        PF_ImageOps::InitAlphaTables();
        fCache = PF_TextureCache::Instance();
    }

    // Runs before the fixture's members are destroyed, so the source images as well as the context
    // outlive the textures.
    void TearDown() override { PF_TextureCache::Shutdown(); }

    // Returns a borrowed pointer that stays valid until the fixture is destroyed: the vector may
    // move its unique_ptrs as it grows, but not the images. Each call makes a separate record, so
    // two calls with equal sizes do not share a texture.
    PF_BaseImage* Image(int w, int h, rgb_color colour = {0, 0, 0, 255})
    {
        fImages.push_back(std::make_unique<PF_BaseImage>());
        PF_BaseImage* image = fImages.back().get();
        EXPECT_EQ(image->Initialize(w, h, 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(image, colour);
        return image;
    }

    // Asks the driver for the size of level 0, so a wrong or failed upload shows even when the
    // object's own fields are right. The texture stays bound afterwards.
    static void ExpectGLSize(const PF_TextureObject* texture, int w, int h)
    {
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, texture->fTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
    }

    // The texture's level 0 as 32-bit pixel words (alpha in the low byte).
    static std::vector<uint32_t> Texels(const PF_TextureObject* texture)
    {
        // The buffer is sized from the object's fields, while glGetTexImage writes as much as the
        // driver's texture holds, so the two sizes must agree. The cast comes first to keep the
        // product from overflowing int.
        std::vector<uint32_t> words(static_cast<size_t>(texture->fTexWidth) * texture->fTexHeight);
        glBindTexture(GL_TEXTURE_2D, texture->fTexture);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, words.data());
        return words;
    }

    // Packs a colour the way GL_BGRA with GL_UNSIGNED_INT_8_8_8_8 does: blue in the top byte, then
    // green, red and alpha. Red 1, green 2, blue 3, alpha 4 gives 0x03020104.
    static uint32_t Word(rgb_color c)
    {
        return static_cast<uint32_t>(c.a) | static_cast<uint32_t>(c.r) << 8 | static_cast<uint32_t>(c.g) << 16 |
               static_cast<uint32_t>(c.b) << 24;
    }

    // Declared first, hence destroyed last of the three members.
    GLTestContext fContext;
    // Not owned: it points to the one shared instance and dangles after Shutdown until it is
    // fetched again.
    PF_TextureCache* fCache = nullptr;
    std::vector<std::unique_ptr<PF_BaseImage>> fImages;
};

TEST_F(TextureCache, OneTexturePerImageRecordUntilTheLastHolderReleasesIt)
{
    const PF_BaseImage* image = Image(8, 8);
    PF_TextureObject* first = fCache->LoadTexture(image, true, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->fTexture, 0u);
    PF_TextureObject* second = fCache->LoadTexture(image, false, true, true);  // flags of later loads are ignored
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->fRefCount, 2);
    EXPECT_FALSE(first->fGrey);
    // Kept apart from the object, which must not be read once the last holder has released it.
    const GLuint name = first->fTexture;
    fCache->ReleaseTexture(first);
    EXPECT_EQ(fCache->Count(), 1);
    EXPECT_TRUE(glIsTexture(name));
    fCache->ReleaseTexture(second);
    EXPECT_EQ(fCache->Count(), 0);
    EXPECT_FALSE(glIsTexture(name));
    // No expectation follows: the step passes if releasing null neither crashes nor fails.
    fCache->ReleaseTexture(nullptr);
}

TEST_F(TextureCache, ImagesScaleToTheAllowedSizeOnBothSides)
{
    fCache->fPowerOfTwo = false;
    struct Case {
        // The longer side comes down to 2048 and the other follows in proportion: 1000 * 2048 /
        // 4000 = 512. For 1 x 20000 the proportional width would be about 0.1, so it has to stop
        // at 1.
        int w, h, texW, texH;
    };
    // A tall image is limited by its height too, or it would exceed the
    // driver's largest texture and come out blank.
    for (const Case c : {Case{4000, 1000, 2048, 512}, Case{1000, 4000, 512, 2048}, Case{300, 50, 300, 50},
                         Case{1, 20000, 1, 2048}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        PF_TextureObject* texture = fCache->LoadTexture(Image(c.w, c.h), true, false, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->fTexWidth, c.texW);
        EXPECT_EQ(texture->fTexHeight, c.texH);
        ExpectGLSize(texture, c.texW, c.texH);
        // A texture of the source's size uses its pixels; scaled ones drop their copy.
        EXPECT_FALSE(texture->fCopy.HasPixels());
        fCache->ReleaseTexture(texture);
    }
}

TEST_F(TextureCache, PowerOfTwoTexturesAreSquaresFromTheWidth)
{
    fCache->fPowerOfTwo = true;
    struct Case {
        // The height has no influence: 5000 x 10 becomes 2048 x 2048. The width may go either way,
        // 300 down to 256 and 5 up to 8.
        int w, h, side;
    };
    for (const Case c : {Case{300, 50, 256}, Case{5, 5, 8}, Case{16, 3, 16}, Case{5000, 10, 2048}}) {
        SCOPED_TRACE(c.w);
        PF_TextureObject* texture = fCache->LoadTexture(Image(c.w, c.h), false, false, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->fTexWidth, c.side);
        EXPECT_EQ(texture->fTexHeight, c.side);
        ExpectGLSize(texture, c.side, c.side);
        fCache->ReleaseTexture(texture);
    }
}

TEST_F(TextureCache, ExceedingTheBudgetShrinksNewTexturesAndMarksOldOnes)
{
    fCache->fPowerOfTwo = false;
    // One such texture takes 256 * 256 * 4 = 262144 bytes, so four fill the budget exactly and
    // must not yet lower the allowance.
    fCache->fBudget = 1048576;  // four 256 x 256 textures
    std::vector<PF_TextureObject*> textures;
    for (int i = 0; i < 4; ++i)
        textures.push_back(fCache->LoadTexture(Image(256, 256), true, false, false));
    EXPECT_EQ(fCache->fMaxTextureBytes, PF_TextureCache::kDefaultMaxTextureBytes);
    for (PF_TextureObject* t : textures)
        EXPECT_FALSE(t->fOversized);

    // A fifth would take the total over: each new texture gets a quarter of
    // three quarters of the budget, 196608 bytes, which allows 128 texels a side.
    PF_TextureObject* fifth = fCache->LoadTexture(Image(256, 256), true, false, false);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fCache->fMaxTextureBytes, 196608u);
    // The old textures keep their 262144 bytes, which is above the new allowance of 196608, and
    // are therefore marked. The fifth takes 128 * 128 * 4 = 65536 and is not.
    for (PF_TextureObject* t : textures)
        EXPECT_TRUE(t->fOversized);
    EXPECT_FALSE(fifth->fOversized);
    EXPECT_EQ(fifth->fTexWidth, 128);
    EXPECT_EQ(fifth->fTexHeight, 128);

    // Releasing every texture restores the allowance.
    textures.push_back(fifth);
    // The list now includes the fifth texture, so this loop empties the cache.
    for (PF_TextureObject* t : textures)
        fCache->ReleaseTexture(t);
    EXPECT_EQ(fCache->Count(), 0);
    EXPECT_EQ(fCache->fMaxTextureBytes, PF_TextureCache::kDefaultMaxTextureBytes);
}

TEST_F(TextureCache, OneImageLargerThanTheBudgetIsStillLoaded)
{
    fCache->fPowerOfTwo = false;
    // The image needs 64 * 64 * 4 = 16384 bytes, sixteen times the budget, yet with no other
    // texture loaded the allowance must stay at its default.
    fCache->fBudget = 1024;
    PF_TextureObject* texture = fCache->LoadTexture(Image(64, 64), true, false, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(fCache->fMaxTextureBytes, PF_TextureCache::kDefaultMaxTextureBytes);
    fCache->ReleaseTexture(texture);
}

TEST_F(TextureCache, GreyTexturesWeighRedAndGreenTwiceAsBlue)
{
    fCache->fPowerOfTwo = false;
    PF_TextureObject* texture = fCache->LoadTexture(Image(4, 4, {255, 0, 0, 255}), false, true, true);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->fCopy.HasPixels());
    rgb_color copy;
    ASSERT_TRUE(texture->fCopy.ReadColor(1, 1, &copy));
    // The weights are 2, 2 and 1 out of 5, so pure red gives 255 * 2 / 5 = 102.
    EXPECT_EQ(copy, (rgb_color{102, 102, 102, 255}));
    // Reading the texels back shows that the grey pixels were uploaded, not just stored in the
    // copy.
    for (uint32_t texel : Texels(texture))
        EXPECT_EQ(texel, Word({102, 102, 102, 255}));
    fCache->ReleaseTexture(texture);
}

TEST_F(TextureCache, FiltersFollowSmoothingAndMipMaps)
{
    struct Case {
        bool smooth, mipmaps;
        GLint minify, magnify;
    };
    // The last case has mipmaps switched on but no smoothing: the texture must then do without
    // them and use nearest filtering.
    for (const Case c : {Case{true, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}, Case{true, false, GL_LINEAR, GL_LINEAR},
                         Case{false, true, GL_NEAREST, GL_NEAREST}}) {
        SCOPED_TRACE(testing::Message() << c.smooth << c.mipmaps);
        // Set before the load, and each round loads a new image, so no texture made under the
        // previous setting is reused.
        fCache->fMipmaps = c.mipmaps;
        PF_TextureObject* texture = fCache->LoadTexture(Image(8, 8), c.smooth, false, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->fMipmapped, c.smooth && c.mipmaps);
        EXPECT_EQ(texture->fSmooth, c.smooth);
        GLint minify = 0, magnify = 0;
        glBindTexture(GL_TEXTURE_2D, texture->fTexture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minify);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
        EXPECT_EQ(minify, c.minify);
        EXPECT_EQ(magnify, c.magnify);
        fCache->ReleaseTexture(texture);
    }
}

TEST_F(TextureCache, UpdatesUploadPixelsOfTheTextureSize)
{
    fCache->fPowerOfTwo = true;
    PF_BaseImage* image = Image(300, 50, {255, 0, 0, 255});
    // Scaled to 256 x 256 and the copy dropped: an update must scale again,
    // never read the source as if it were 256 x 256.
    PF_TextureObject* scaled = fCache->LoadTexture(image, true, false, false);
    ASSERT_NE(scaled, nullptr);
    ASSERT_FALSE(scaled->fCopy.HasPixels());
    // A single colour survives scaling unchanged, which allows the exact comparison of the texels
    // below.
    PF_ImageOps::Clear(image, {0, 0, 255, 255});
    fCache->UpdateTexturePixels(scaled);
    EXPECT_FALSE(scaled->fCopy.HasPixels());
    // ASSERT ends the test at the first wrong texel instead of reporting up to 65536 of them.
    for (uint32_t texel : Texels(scaled))
        ASSERT_EQ(texel, Word({0, 0, 255, 255}));

    // Unscaled and without a copy: the source's pixels go up as they are.
    PF_BaseImage* square = Image(16, 16, {0, 255, 0, 255});
    PF_TextureObject* direct = fCache->LoadTexture(square, false, false, false);
    ASSERT_NE(direct, nullptr);
    ASSERT_TRUE(square->WriteColor(3, 2, {1, 2, 3, 4}));
    fCache->UpdateTexturePixels(direct);
    // Texels are stored row by row, so x 3, y 2 in a texture 16 wide is index 35.
    EXPECT_EQ(Texels(direct)[2 * 16 + 3], Word({1, 2, 3, 4}));

    // A kept grey copy is refreshed and greyed again.
    PF_BaseImage* greySource = Image(8, 8, {0, 0, 0, 255});
    PF_TextureObject* grey = fCache->LoadTexture(greySource, false, true, true);
    ASSERT_NE(grey, nullptr);
    PF_ImageOps::Clear(greySource, {0, 0, 255, 255});
    fCache->UpdateTexturePixels(grey);
    // Blue has weight 1 of 5: 255 / 5 = 51. An update that skipped the greying would leave pure
    // blue here.
    EXPECT_EQ(Texels(grey)[0], Word({51, 51, 51, 255}));

    for (PF_TextureObject* t : {scaled, direct, grey})
        fCache->ReleaseTexture(t);
}

TEST_F(TextureCache, ImagesWithoutUsablePixelsGiveNoTexture)
{
    PF_BaseImage empty;
    PF_BaseImage eightBit;
    ASSERT_EQ(eightBit.Initialize(4, 4, 8), PF_BaseImage::kOK);
    PF_image reversed = *Image(4, 4);
    reversed.fRowBytes = 0;  // byte-reversed rows
    // The casts give the list one element type, which the braces need to be deduced.
    for (const PF_image* image : {static_cast<const PF_image*>(nullptr), static_cast<const PF_image*>(&empty),
                                  static_cast<const PF_image*>(&eightBit), static_cast<const PF_image*>(&reversed)})
        EXPECT_EQ(fCache->LoadTexture(image, true, false, false), nullptr);
    EXPECT_EQ(fCache->Count(), 0);
}

TEST_F(TextureCache, AViewWithWiderRowsUploadsThroughACopy)
{
    fCache->fPowerOfTwo = false;
    PF_BaseImage* image = Image(8, 8, {0, 0, 0, 255});
    ASSERT_TRUE(image->WriteColor(5, 3, {9, 8, 7, 255}));
    // A copy of the record, so narrowing it leaves the source image's own fields alone. The row
    // length stays that of the 8-pixel source.
    PF_image view = *image;
    view.fPixels = image->PixelAddress(4, 2);
    view.fWidth = 4;
    view.fHeight = 4;
    PF_TextureObject* texture = fCache->LoadTexture(&view, false, false, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->fTexWidth, 4);
    // The marked pixel at (5, 3) lies at (1, 1) in a view starting at (4, 2). Reading the rows as
    // if they were 4 pixels wide would pick the black source pixel (1, 3) instead.
    EXPECT_EQ(Texels(texture)[1 * 4 + 1], Word({9, 8, 7, 255}));
    fCache->ReleaseTexture(texture);
}

TEST_F(TextureCache, ShutdownReleasesEveryTextureWhateverItsHolders)
{
    const PF_BaseImage* image = Image(8, 8);
    PF_TextureObject* texture = fCache->LoadTexture(image, true, false, false);
    ASSERT_NE(fCache->LoadTexture(image, true, false, false), nullptr);
    ASSERT_NE(fCache->LoadTexture(Image(4, 4), true, false, false), nullptr);
    // Shutdown destroys the texture objects, so the name is saved while the pointer is still
    // valid.
    const GLuint name = texture->fTexture;
    PF_TextureCache::Shutdown();
    EXPECT_EQ(PF_TextureCache::gTextureCache, nullptr);
    EXPECT_FALSE(glIsTexture(name));
    // The old pointer is dead after Shutdown. The new instance must start empty, and TearDown
    // shuts it down in turn.
    fCache = PF_TextureCache::Instance();
    EXPECT_EQ(fCache->Count(), 0);
}

TEST_F(TextureCache, MesaReportsNonPowerOfTwoSupport)
{
    // Read from an untouched cache. Other tests set this switch themselves and so do not depend on
    // the driver's answer.
    EXPECT_FALSE(fCache->fPowerOfTwo);
    EXPECT_TRUE(fCache->fMipmaps);
    EXPECT_EQ(fCache->fBudget, PF_TextureCache::kDefaultBudget);
}

// A texture given back on a thread without a context waits for the next load.
TEST_F(TextureCache, ReleasesWithoutAContextWaitForOne)
{
    PF_TextureObject* texture = fCache->LoadTexture(Image(8, 8), false, false, false);
    ASSERT_NE(texture, nullptr);
    const GLuint name = texture->fTexture;
    ASSERT_TRUE(glIsTexture(name));
    // A context is current per thread, so the new thread has none. Joining at once makes the
    // release complete before the checks.
    std::thread([&] { fCache->ReleaseTexture(texture); }).join();
    EXPECT_EQ(PF_TextureObject::CountPendingTextures(), 1u);
    EXPECT_TRUE(glIsTexture(name));
    PF_TextureObject::DeletePendingTextures();
    EXPECT_FALSE(glIsTexture(name));
    // A load drains what waits.
    texture = fCache->LoadTexture(Image(8, 8), false, false, false);
    std::thread([&] { fCache->ReleaseTexture(texture); }).join();
    // The inner load deletes the waiting texture. Its own texture is released on the thread with
    // the context, so nothing new is left waiting.
    fCache->ReleaseTexture(fCache->LoadTexture(Image(4, 4), false, false, false));
    EXPECT_EQ(PF_TextureObject::CountPendingTextures(), 0u);
}

}  // namespace
