/*
 * Ties an image's life to the cache: reinitializing, cloning or destroying it first gives up its
 * hold, which keeps the entry's holder count right.
 */
#include "pf_cachedimage.h"

#include "pf_imagecache.h"

PF_CachedImage::~PF_CachedImage()
{
    Free();
}

int PF_CachedImage::Initialize(int width, int height, int depth)
{
    Free();
    fLoadedWidth = width;
    fLoadedHeight = height;
    return PF_BaseImage::Initialize(width, height, depth);
}

void PF_CachedImage::Free()
{
    PF_BaseImage::Free();
    if (fSource)
        PF_ImageCache::Instance()->Release(this);
    fRefCount = 0;
}

void PF_CachedImage::Clone(PF_CachedImage* entry)
{
    Free();
    PF_ImageCache::Instance()->Attach(this, entry);
}
