#pragma once
#include "pf_arraylist.h"  // the live textures are held by value

#include <cstdint>

class PF_TextureObject;
struct PF_image;

// Turns images into OpenGL textures for the canvas: one texture per image record
// however many holders show it, within a memory budget. When the textures would
// exceed the budget, the size allowed for new textures shrinks and the existing
// ones are marked oversized so that their holders load them again smaller; the
// allowance recovers when the cache empties. Images are scaled down to the
// allowed size (and to the driver's largest texture), made square powers of two
// when the driver needs them, and can be greyed.
//
// Threads: only on the thread that draws the OpenGL canvas, with its context current.
class PF_TextureCache {
public:
    static constexpr uint32_t kDefaultBudget = 268435456;          // bytes of all textures
    static constexpr uint32_t kDefaultMaxTextureBytes = 16777216;  // bytes of one new texture

    PF_TextureCache(const PF_TextureCache&) = delete;
    PF_TextureCache& operator=(const PF_TextureCache&) = delete;

    // The process-wide cache, made on first call (a context must be current).
    static PF_TextureCache* Instance();
    // Releases every texture still cached, whatever its holders, and the cache
    // itself. The owner of the process calls it once at exit, context current.
    static void Shutdown();

    // The texture of a 32-bit image record, shared with earlier loads of the same
    // record (whose flags then hold). Null when the image has no usable pixels,
    // the copy cannot be allocated or OpenGL refuses the texture; the caller then
    // draws without it. keepCopy keeps the scaled or greyed pixels for later updates.
    [[nodiscard]] PF_TextureObject* LoadTexture(const PF_image* image, bool smooth, bool keepCopy, bool grey);
    // Drops one holder; the last one deletes the texture. Null does nothing.
    void ReleaseTexture(PF_TextureObject* texture);
    // Uploads the source's current pixels again (movie frames, edited images).
    void UpdateTexturePixels(PF_TextureObject* texture);

    int Count() const { return fTextures.Count(); }

    static PF_TextureCache* gTextureCache;

    uint32_t fBudget = kDefaultBudget;
    uint32_t fMaxTextureBytes = kDefaultMaxTextureBytes;
    bool fPowerOfTwo = true;  // the driver lacks non-power-of-two textures
    bool fMipmaps = true;     // smooth textures are mip-mapped
    PF_ArrayList fTextures;   // PF_TextureObject*, not owned by the list

private:
    PF_TextureCache();
    ~PF_TextureCache() = default;

    PF_TextureObject* Find(const PF_image* image) const;
    void ShrinkForBudget(const PF_image* image);
    int LargestSide() const;
    void ChooseSize(const PF_image* image, int* width, int* height) const;
    bool Upload(PF_TextureObject* texture);
    void SetFilters(const PF_TextureObject* texture) const;
    void DeleteTexture(PF_TextureObject* texture);
};
