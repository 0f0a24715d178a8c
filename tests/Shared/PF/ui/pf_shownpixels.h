#pragma once
// The pixels a view shows in its layer's image, row by row: what a user sees
// of it, so a test can tell a view drawn anew from one left as it was.
#include "pf_image.h"
#include "pf_view.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> ShownPixels(PF_View& view)
{
    std::vector<uint8_t> pixels;
    const PF_image* image = view.ViewImage();
    for (int y = 0; image && y < image->fHeight; ++y) {
        const uint8_t* row = image->fPixels + static_cast<ptrdiff_t>(y) * image->fRowBytes;
        pixels.insert(pixels.end(), row, row + static_cast<ptrdiff_t>(image->fWidth) * image->fBytesPerPixel);
    }
    return pixels;
}
