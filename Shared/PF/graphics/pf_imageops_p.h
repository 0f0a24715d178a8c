#pragma once
// Helpers shared by the source files of PF_ImageOps; not for other callers.
#include "pf_image.h"

#include <cstddef>
#include <cstdint>

namespace pf_imageops_detail {

// A record whose rows can be addressed without leaving them: pixels, a size of at
// least one pixel, bytes per pixel that fit the depth and rows long enough.
inline bool IsAddressable(const PF_image* img)
{
    if (!img || !img->fPixels || img->fWidth < 1 || img->fHeight < 1)
        return false;
    const int bytesPerPixel = PF_image::BytesPerPixelForDepth(img->fDepth);
    return bytesPerPixel != 0 && img->fBytesPerPixel == bytesPerPixel &&
           static_cast<int64_t>(img->fRowBytes) >= static_cast<int64_t>(img->fWidth) * bytesPerPixel;
}

inline bool Is32(const PF_image* img)
{
    return IsAddressable(img) && img->fBytesPerPixel == 4;
}

inline uint8_t* Row(const PF_image* img, int y)
{
    return img->fPixels + static_cast<ptrdiff_t>(y) * img->fRowBytes;
}

inline uint8_t* Pixel(const PF_image* img, int x, int y)
{
    return Row(img, y) + static_cast<ptrdiff_t>(x) * img->fBytesPerPixel;
}

// The destination area a blit of a w x h source placed at (x, y) reaches.
struct BlitArea {
    int left, top;      // first destination column and row
    int width, height;  // visible columns and rows
    int srcLeft, srcTop;
};

// False when nothing of the source is visible. Sums are formed in 64 bits.
inline bool ClipArea(int w, int h, const PF_image* dst, int x, int y, BlitArea* area)
{
    const int64_t right = static_cast<int64_t>(x) + w;
    const int64_t bottom = static_cast<int64_t>(y) + h;
    if (x >= dst->fWidth || y >= dst->fHeight || right <= 0 || bottom <= 0)
        return false;
    area->left = x > 0 ? x : 0;
    area->top = y > 0 ? y : 0;
    area->width = static_cast<int>((right < dst->fWidth ? right : dst->fWidth) - area->left);
    area->height = static_cast<int>((bottom < dst->fHeight ? bottom : dst->fHeight) - area->top);
    area->srcLeft = area->left - x;
    area->srcTop = area->top - y;
    return true;
}

inline bool ClipBlit(const PF_image* src, const PF_image* dst, int x, int y, BlitArea* area)
{
    return ClipArea(src->fWidth, src->fHeight, dst, x, y, area);
}

// v rounded half away from zero, saturated to the int range; NaN gives 0.
int RoundToInt(double v);
// v rounded half away from zero and limited to 0..255; NaN gives 0.
uint8_t RoundToByte(double v);

// Brings a byte-reversed 32-bit source (fRowBytes 0) into the a, r, g, b layout
// in place and gives it its row bytes. Other records are left alone.
void PrepareSource(const PF_image* src);

}  // namespace pf_imageops_detail
