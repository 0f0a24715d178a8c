#pragma once
// Helpers shared by the source files of PF_ImageOps; not for other callers.
#include "pf_image.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Alpha bytes of four consecutive 32-bit pixels as one word.
inline uint32_t FourAlphas(const uint8_t* s)
{
    return static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[4]) << 8 | static_cast<uint32_t>(s[8]) << 16 |
           static_cast<uint32_t>(s[12]) << 24;
}

#if defined(__SSE2__)
// The compositing passes work on four pixels at once, their channels widened
// to 16 bits so that products by alpha fit. x / 255 rounded to the nearest
// integer, for x up to 255 x 255, is ((x + 128) * 257) >> 16: the values of
// the alpha table, each product rounded by itself as the table rounds it.
inline __m128i Div255(__m128i x)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels, one per half of the vector: lanes 0 and 4 hold alpha. Every lane
// is the sum of two rounded products, source x f + dest x g: the colours take
// f = sa and g = 255 - sa; the alpha lane takes f = 255 - da (0 when alpha is
// kept) and g = 255, which gives da + sa (255 - da) / 255, or da.
inline __m128i CompositeWords(__m128i source, __m128i dest, bool updateAlpha)
{
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alphaLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0), 0);
    __m128i f = _mm_andnot_si128(alphaLanes, sa);
    if (updateAlpha)
        f = _mm_or_si128(f, _mm_and_si128(alphaLanes, _mm_xor_si128(dest, full)));
    const __m128i g = _mm_or_si128(_mm_xor_si128(sa, full), _mm_and_si128(alphaLanes, full));
    return _mm_add_epi16(Div255(_mm_mullo_epi16(source, f)), Div255(_mm_mullo_epi16(dest, g)));
}
#endif

}  // namespace pf_imageops_detail
