// RenderWnd: the palette an animated GIF export of the document uses.
#include "renderwnd.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_palette.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <numeric>
#include <string>

namespace {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

constexpr int kColors = 256;

// A 24-bit copy: rows bottom first, bytes blue, green, red.
Bitmap ToBitmap(const PF_image& flat)
{
    // A null result passes straight through to the caller, which gives up on the export palette.
    Bitmap bitmap(FreeImage_Allocate(flat.fWidth, flat.fHeight, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                     FI_RGBA_BLUE_MASK));
    if (!bitmap)
        return bitmap;
    for (int y = 0; y < flat.fHeight; ++y) {
        uint8_t* out = FreeImage_GetScanLine(bitmap.get(), flat.fHeight - 1 - y);
        const uint8_t* in = flat.PixelAddress(0, y);
        for (int x = 0; x < flat.fWidth; ++x, in += 4, out += 3) {
            // The source pixel is alpha, red, green, blue, and in[0], the alpha, is left out of
            // the copy.
            out[FI_RGBA_RED] = in[1];
            out[FI_RGBA_GREEN] = in[2];
            out[FI_RGBA_BLUE] = in[3];
        }
    }
    return bitmap;
}

// The quantiser's palette always has 256 entries; those past the colours it
// found hold a grey ramp of its own, no colour of the picture. The colours
// found are the entries its pixels point to, the lowest indices.
int ColorsUsed(FIBITMAP* quantised)
{
    const int width = static_cast<int>(FreeImage_GetWidth(quantised));
    const int height = static_cast<int>(FreeImage_GetHeight(quantised));
    // Starting at -1 makes an image without rows give 0, which the caller rejects. A highest index
    // of 99 gives 100 colours.
    int highest = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = FreeImage_GetScanLine(quantised, y);
        // Scan lines are padded to a multiple of four bytes, so the search stops at width and
        // leaves the padding out.
        highest = std::max<int>(highest, *std::max_element(row, row + width));
    }
    return std::min(highest + 1, kColors);
}

void AppendNumber(std::string& text, int value)
{
    char digits[16];
    // to_chars writes no terminating zero, so its end pointer bounds the append. 255 becomes
    // "255|", and the last number of the text keeps its bar too.
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    text += '|';
}

}  // namespace

// Writes "256|" and then red, green, blue and alpha for each colour, the most used first. On
// false, *text is left as it was.
bool RenderWnd::SampleGifPalette(const PF_image& flat, PF_String* text)
{
    if (!flat.fPixels || flat.fWidth < 1 || flat.fHeight < 1)
        return false;
    Bitmap bitmap = ToBitmap(flat);
    if (!bitmap)
        return false;
    Bitmap quantised(FreeImage_ColorQuantizeEx(bitmap.get(), FIQ_WUQUANT, kColors, 0, nullptr));
    if (!quantised)
        return false;
    // The entries belong to the quantised bitmap, which must outlive the loop that copies them.
    const RGBQUAD* entries = FreeImage_GetPalette(quantised.get());
    const int used = ColorsUsed(quantised.get());
    if (!entries || used < 1)
        return false;
    std::array<rgb_color, kColors> colors;
    for (int i = 0; i < kColors; ++i) {
        // Indices past the found colours repeat entry 0, so the dithering can't pick the grey
        // ramp. With three colours found, indices 3 to 255 all hold colour 0.
        const RGBQUAD& entry = entries[i < used ? i : 0];
        colors[static_cast<size_t>(i)] = rgb_color{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 255};
    }
    PF_Palette palette;
    palette.InitializeFromColors(kColors, colors.data());
    PF_BaseImage indexed;
    if (indexed.Initialize(flat.fWidth, flat.fHeight, 8) != PF_BaseImage::kOK)
        return false;
    // The counts below come from this dithered image, not from the quantiser's own pixels.
    PF_ImageOps::Dither32To8(&flat, &indexed, false, &palette, -1);

    // A colour repeated in the palette counts under its first index.
    std::array<int, kColors> first;
    for (int i = 0; i < kColors; ++i) {
        // With three distinct colours found, first[200] becomes 0, so pixels given index 200 are
        // added to colour 0.
        first[static_cast<size_t>(i)] = i;
        for (int j = 0; j < i; ++j) {
            if (colors[static_cast<size_t>(j)] == colors[static_cast<size_t>(i)]) {
                first[static_cast<size_t>(i)] = j;
                break;
            }
        }
    }
    std::array<long long, kColors> counts{};
    for (int y = 0; y < indexed.fHeight; ++y) {
        const uint8_t* row = indexed.PixelAddress(0, y);
        for (int x = 0; x < indexed.fWidth; ++x)
            ++counts[static_cast<size_t>(first[row[x]])];
    }
    std::array<int, kColors> order;
    std::iota(order.begin(), order.end(), 0);
    // Equal counts keep their index order, so the result is repeatable. Repeated entries have a
    // count of zero and sink behind the colours in use.
    std::stable_sort(order.begin(), order.end(), [&counts](int a, int b) {
        return counts[static_cast<size_t>(a)] > counts[static_cast<size_t>(b)];
    });
    std::string out;
    AppendNumber(out, kColors);
    for (int index : order) {
        const rgb_color& c = colors[static_cast<size_t>(index)];
        for (int value : {int(c.r), int(c.g), int(c.b), int(c.a)})
            AppendNumber(out, value);
    }
    *text = PF_String(out.c_str());
    return true;
}
