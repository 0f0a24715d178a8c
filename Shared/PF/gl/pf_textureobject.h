#pragma once
#include "pf_baseimage.h"  // the scaled or greyed copy is held by value

#include <cstddef>
#include <cstdint>

// One OpenGL texture made from an image record by PF_TextureCache and shared by
// every holder of that record. Holders keep the pointer and give it back with
// PF_TextureCache::ReleaseTexture; when fOversized is set they release it and
// load it again, to get it at the smaller size the memory budget now allows.
//
// Threads: only on the thread that draws the OpenGL canvas, with its context current.
class PF_TextureObject {
public:
    PF_TextureObject() = default;
    PF_TextureObject(const PF_TextureObject&) = delete;
    PF_TextureObject& operator=(const PF_TextureObject&) = delete;
    // Deletes the OpenGL texture when one was made. Where no context is current
    // (a script freeing an image off the canvas's thread) the name waits for
    // DeletePendingTextures on a thread that has one.
    ~PF_TextureObject();
    static void DeletePendingTextures();  // a context must be current
    static size_t CountPendingTextures();

    // Refreshes fCopy from the source: a plain copy when the sizes agree, else a
    // smoothed scaling, then greyed when fGrey. Nothing happens without a copy.
    void UpdatePixels();

    // Whether the texture cannot take the source's pixels as they are: it is
    // greyed, of another size than the source, or the source's rows are not
    // packed the way OpenGL reads them.
    bool NeedsCopy() const;

    uint32_t fTexture = 0;  // OpenGL texture name; 0 while none was made
    bool fValid = false;
    int32_t fTexWidth = 0;   // texels
    int32_t fTexHeight = 0;  // texels
    bool fSmooth = false;
    bool fMipmapped = false;
    bool fGrey = false;
    const PF_image* fSource = nullptr;  // the cache key; not owned
    PF_BaseImage fCopy;                 // 32-bit pixels at the texture size, when kept
    int32_t fRefCount = 0;
    bool fOversized = false;
};
