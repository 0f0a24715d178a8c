/*
 * Keeps a 32-bit image and its alpha flag, reusing the pixel buffer when the size is unchanged.
 */
#include "pf_platformimage.h"

#include "pf_imageops.h"

PF_PlatformImage::~PF_PlatformImage() = default;

int PF_PlatformImage::InitializeWithAlpha(int width, int height, int, bool alpha)
{
    // Set before the early return, so reused pixels still get the new flag.
    fAlpha = alpha;
    if (fPixels && fWidth == width && fHeight == height && fDepth == 32)
        return kOK;
    Free();
    if (width < 1 || height < 1)
        return kErrBadSize;
    return PF_BaseImage::Initialize(width, height, 32);
}

int PF_PlatformImage::Initialize(int width, int height, int depth)
{
    return InitializeWithAlpha(width, height, depth, false);
}

PF_PlatformImage& PF_PlatformImage::operator=(const PF_PlatformImage& other)
{
    // Without this check, Free would destroy the pixels about to be copied.
    if (&other == this)
        return *this;
    Free();
    if (other.fPixels && InitializeWithAlpha(other.fWidth, other.fHeight, 32, other.fAlpha) == kOK)
        PF_ImageOps::Blit(&other, this, 0, 0);
    // An empty source skips the initialisation, so its flag is copied here.
    fAlpha = other.fAlpha;
    return *this;
}
