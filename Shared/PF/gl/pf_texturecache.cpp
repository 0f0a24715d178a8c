#include "pf_texturecache.h"

#include "pf_image.h"
#include "pf_saturate_p.h"
#include "pf_string.h"
#include "pf_textureobject.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>

PF_TextureCache* PF_TextureCache::gTextureCache = nullptr;

namespace {

constexpr int kSmallestSide = 8;
// glGetError reports one flag per call; a context keeps only a few of them.
constexpr int kMaxPendingErrors = 32;

void DiscardPendingErrors()
{
    for (int i = 0; i < kMaxPendingErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Textures are read from packed rows whatever the caller left in the pixel store.
class PackedUnpacking {
public:
    PackedUnpacking()
    {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    }
    ~PackedUnpacking() { glPopClientAttrib(); }
    PackedUnpacking(const PackedUnpacking&) = delete;
    PackedUnpacking& operator=(const PackedUnpacking&) = delete;
};

bool IsUsableSource(const PF_image* image)
{
    return image && image->HasPixels() && image->fDepth == 32 && image->fBytesPerPixel == 4 && image->fWidth > 0 &&
           image->fHeight > 0 && image->fRowBytes >= image->fWidth * 4;
}

const void* UploadPixels(const PF_TextureObject* texture)
{
    return texture->fCopy.HasPixels() ? texture->fCopy.fPixels : texture->fSource->fPixels;
}

}  // namespace

PF_TextureCache::PF_TextureCache()
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return;
    const PF_String list(extensions);
    for (int i = 0;; ++i) {
        const PF_String field = list.Substring(i, ' ');
        if (field.IsEmpty())
            return;
        if (field == "GL_ARB_texture_non_power_of_two") {
            fPowerOfTwo = false;
            return;
        }
    }
}

PF_TextureCache* PF_TextureCache::Instance()
{
    if (!gTextureCache)
        gTextureCache = new PF_TextureCache();
    return gTextureCache;
}

void PF_TextureCache::Shutdown()
{
    PF_TextureCache* cache = gTextureCache;
    if (!cache)
        return;
    while (cache->fTextures.Count() > 0) {
        auto* texture = static_cast<PF_TextureObject*>(cache->fTextures.ItemAt(cache->fTextures.Count() - 1));
        texture->fRefCount = 1;
        cache->ReleaseTexture(texture);
    }
    delete cache;
    gTextureCache = nullptr;
}

PF_TextureObject* PF_TextureCache::Find(const PF_image* image) const
{
    for (int i = 0; i < fTextures.Count(); ++i) {
        auto* texture = static_cast<PF_TextureObject*>(fTextures.ItemAt(i));
        if (texture->fSource == image)
            return texture;
    }
    return nullptr;
}

// Sizes are estimated as texels x 4 bytes. Once the textures would exceed the
// budget, each new one may take an equal share of three quarters of it, and the
// existing ones are told to come back at that size.
void PF_TextureCache::ShrinkForBudget(const PF_image* image)
{
    const int count = fTextures.Count();
    uint64_t total = static_cast<uint64_t>(image->fWidth) * static_cast<uint64_t>(image->fHeight) * 4;
    for (int i = 0; i < count; ++i) {
        const auto* texture = static_cast<const PF_TextureObject*>(fTextures.ItemAt(i));
        total += static_cast<uint64_t>(texture->fTexWidth) * static_cast<uint64_t>(texture->fTexHeight) * 4;
    }
    // With nothing cached there is no share to divide; the new image is still
    // scaled to the current allowance.
    if (total <= fBudget || count == 0)
        return;
    const auto share = static_cast<uint32_t>(static_cast<uint64_t>(fBudget) * 3 / 4 / static_cast<uint64_t>(count));
    if (share >= fMaxTextureBytes)
        return;
    fMaxTextureBytes = share;
    for (int i = 0; i < count; ++i)
        static_cast<PF_TextureObject*>(fTextures.ItemAt(i))->fOversized = true;
}

int PF_TextureCache::LargestSide() const
{
    const uint32_t m = fMaxTextureBytes;
    if (m > 16777215)
        return 2048;
    if (m >= 4194304)
        return 1024;
    if (m > 1048575)
        return 512;
    if (m > 262143)
        return 256;
    if (m > 65535)
        return 128;
    if (m > 16383)
        return 64;
    if (m > 4095)
        return 32;
    if (m > 1023)
        return 16;
    return kSmallestSide;
}

// Both sides stay within the allowance and the driver's limit: a tall image
// measured by its width alone would exceed the driver's largest texture and
// come out blank.
void PF_TextureCache::ChooseSize(const PF_image* image, int* width, int* height) const
{
    int side = LargestSide();
    GLint driverLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driverLimit);
    if (driverLimit >= kSmallestSide)
        side = std::min(side, static_cast<int>(driverLimit));
    const int w = image->fWidth, h = image->fHeight;
    if (fPowerOfTwo) {
        const int limit = std::min(side, w);
        int f = kSmallestSide;
        while (f <= limit / 2)
            f *= 2;
        *width = *height = f;
        return;
    }
    const int longest = std::max(w, h);
    if (longest <= side) {
        *width = w;
        *height = h;
        return;
    }
    const double scale = static_cast<double>(side) / static_cast<double>(longest);
    *width = std::clamp(pf_saturate::RoundHalfAway(w * scale), 1, side);
    *height = std::clamp(pf_saturate::RoundHalfAway(h * scale), 1, side);
}

PF_TextureObject* PF_TextureCache::LoadTexture(const PF_image* image, bool smooth, bool keepCopy, bool grey)
{
    PF_TextureObject::DeletePendingTextures();
    if (!IsUsableSource(image))
        return nullptr;
    if (PF_TextureObject* shared = Find(image)) {
        ++shared->fRefCount;
        return shared;
    }
    ShrinkForBudget(image);
    auto texture = std::make_unique<PF_TextureObject>();
    ChooseSize(image, &texture->fTexWidth, &texture->fTexHeight);
    texture->fValid = true;
    texture->fSource = image;
    texture->fRefCount = 1;
    texture->fGrey = grey;
    texture->fSmooth = smooth;
    texture->fMipmapped = smooth && fMipmaps;
    if (texture->NeedsCopy() &&
        texture->fCopy.Initialize(texture->fTexWidth, texture->fTexHeight, 32) != PF_BaseImage::kOK)
        texture->fValid = false;
    texture->UpdatePixels();
    if (!texture->fValid || !Upload(texture.get()))
        return nullptr;
    if (!keepCopy)
        texture->fCopy.Free();
    fTextures.Add(texture.get());
    return texture.release();
}

bool PF_TextureCache::Upload(PF_TextureObject* texture)
{
    DiscardPendingErrors();
    glGenTextures(1, &texture->fTexture);
    glBindTexture(GL_TEXTURE_2D, texture->fTexture);
    SetFilters(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, texture->fMipmapped ? GL_TRUE : GL_FALSE);
    {
        const PackedUnpacking unpacking;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->fTexWidth, texture->fTexHeight, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8, UploadPixels(texture));
    }
    return glGetError() == GL_NO_ERROR;
}

void PF_TextureCache::SetFilters(const PF_TextureObject* texture) const
{
    const GLint magnify = texture->fSmooth ? GL_LINEAR : GL_NEAREST;
    GLint minify = magnify;
    if (texture->fSmooth && fMipmaps && texture->fMipmapped)
        minify = GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
}

void PF_TextureCache::ReleaseTexture(PF_TextureObject* texture)
{
    if (!texture)
        return;
    const int holdersBefore = texture->fRefCount--;
    int index = -1;
    for (int i = 0; i < fTextures.Count() && index < 0; ++i)
        if (fTextures.ItemAt(i) == texture)
            index = i;
    if (index >= 0 && holdersBefore > 1)
        return;
    if (index >= 0) {
        fTextures.RemoveAt(index);
        if (fTextures.Count() == 0)
            fMaxTextureBytes = kDefaultMaxTextureBytes;
    }
    delete texture;
}

// A texture that dropped its copy but cannot take the source's pixels as they
// are (scaled, greyed, or a source of another size now) gets a copy of its own
// size for the upload, so OpenGL never reads the source as if it had that size.
void PF_TextureCache::UpdateTexturePixels(PF_TextureObject* texture)
{
    if (!texture || !texture->fValid || !IsUsableSource(texture->fSource))
        return;
    const bool temporaryCopy = !texture->fCopy.HasPixels() && texture->NeedsCopy();
    if (temporaryCopy &&
        texture->fCopy.Initialize(texture->fTexWidth, texture->fTexHeight, 32) != PF_BaseImage::kOK)
        return;
    texture->UpdatePixels();
    glBindTexture(GL_TEXTURE_2D, texture->fTexture);
    {
        const PackedUnpacking unpacking;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->fTexWidth, texture->fTexHeight, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8, UploadPixels(texture));
    }
    SetFilters(texture);
    if (temporaryCopy)
        texture->fCopy.Free();
}
