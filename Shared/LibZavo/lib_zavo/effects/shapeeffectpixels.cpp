/*
 * Works directly on the pixels of 32-bit images, mostly on their alpha: maps it through tables,
 * inverts it, copies pixels with an offset and takes the minimum alpha over a square. ClipArea and
 * View come first, limiting an area to an image and giving a view of it, because the pixel
 * functions do few range checks of their own. The images are const references, yet their pixels
 * are written, since these are reached through a pointer.
 */
#include "shapeeffectpixels.h"

#include "pf_imageops.h"
#include "shapestyleio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The byte order within a pixel is alpha, red, green, blue.
constexpr int kAlpha = 0;

uint8_t* At(const PF_image& image, int x, int y)
{
    // Widened before multiplying, so that large offsets do not overflow an int. Nothing checks x
    // and y.
    return image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + static_cast<ptrdiff_t>(x) * 4;
}

template <typename Fn>
void ForEachPixel(const PF_image& image, Fn fn)
{
    for (int y = 0; y < image.fHeight; ++y) {
        // Found anew for each row, because fRowBytes may be more than four times the width.
        uint8_t* p = At(image, 0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4)
            fn(p);
    }
}

// Minimum over every window of k = 2r + 1 consecutive lines, van Herk and
// Gil-Werman: running minima forwards and backwards within blocks of k lines,
// so each window is the minimum of one backward and one forward value. `line(i)`
// gives line i of `count`, each `width` bytes; window i (centre i + r) goes to
// `out(i)`.
template <typename In, typename Out>
void WindowMinimum(int count, int width, int r, In line, Out out)
{
    const int k = 2 * r + 1;
    const int windows = count - 2 * r;
    if (windows <= 0)
        return;
    std::vector<uint8_t> forward(static_cast<size_t>(count) * width);
    std::vector<uint8_t> backward(static_cast<size_t>(count) * width);
    for (int i = 0; i < count; ++i) {
        const uint8_t* src = line(i);
        uint8_t* f = &forward[static_cast<size_t>(i) * width];
        if (i % k == 0) {
            std::memcpy(f, src, static_cast<size_t>(width));
        } else {
            const uint8_t* previous = f - width;
            for (int x = 0; x < width; ++x)
                f[x] = std::min(previous[x], src[x]);
        }
    }
    // Runs from the end because each line needs the finished one after it. The last line starts
    // afresh even in a short block, as there is nothing behind it to take in.
    for (int i = count - 1; i >= 0; --i) {
        const uint8_t* src = line(i);
        uint8_t* b = &backward[static_cast<size_t>(i) * width];
        if (i % k == k - 1 || i == count - 1) {
            std::memcpy(b, src, static_cast<size_t>(width));
        } else {
            const uint8_t* next = b + width;
            for (int x = 0; x < width; ++x)
                b[x] = std::min(next[x], src[x]);
        }
    }
    // All input lines have been read by now, so the output may overwrite them.
    for (int i = 0; i < windows; ++i) {
        const uint8_t* b = &backward[static_cast<size_t>(i) * width];
        const uint8_t* f = &forward[static_cast<size_t>(i + 2 * r) * width];
        uint8_t* o = out(i);
        for (int x = 0; x < width; ++x)
            o[x] = std::min(b[x], f[x]);
    }
}

// The same along one line of n values: out[i] = minimum of in[i .. i + 2r].
void RowMinimum(const uint8_t* in, int n, int r, uint8_t* forward, uint8_t* backward, uint8_t* out)
{
    // For 5 3 8 1 9 and r = 1, forward is 5 3 3 1 1, backward is 3 3 8 1 9 and out is 3 1 1. Both
    // buffers need n values; out gets n - 2r, or none when the window is longer than the line.
    const int k = 2 * r + 1;
    for (int i = 0; i < n; ++i)
        forward[i] = i % k == 0 ? in[i] : std::min(forward[i - 1], in[i]);
    for (int i = n - 1; i >= 0; --i)
        backward[i] = i % k == k - 1 || i == n - 1 ? in[i] : std::min(backward[i + 1], in[i]);
    for (int i = 0; i + 2 * r < n; ++i)
        out[i] = std::min(backward[i], forward[i + 2 * r]);
}

}  // namespace

int ShapeEffectPixels::Round(float x)
{
    // The cast cuts towards zero, so the signs are handled apart to round halves away from zero:
    // 2.5 gives 3 and -2.5 gives -3.
    return x > 0.0f ? static_cast<int>(x + 0.5f) : -static_cast<int>(0.5f - x);
}

bool ShapeEffectPixels::ClipArea(PF_Rect* area, const PF_image& image)
{
    area->Normalize();
    // Edges are inclusive, so a right edge of 0 still touches the image. On a miss the area is
    // left normalised but not clipped; otherwise -5 to 20 on a 16-pixel width becomes 0 to 15.
    if (area->right < 0 || area->bottom < 0 || area->top >= image.fHeight || area->left >= image.fWidth)
        return false;
    area->left = std::max(area->left, 0);
    area->top = std::max(area->top, 0);
    area->right = std::min(area->right, image.fWidth - 1);
    area->bottom = std::min(area->bottom, image.fHeight - 1);
    return true;
}

bool ShapeEffectPixels::View(const PF_image& image, PF_Rect area, PF_image* view)
{
    // The functions here step four bytes per pixel, so other depths are refused, with the view
    // left untouched.
    if (!image.HasPixels() || image.fDepth != 32)
        return false;
    return PF_ImageOps::FillImage(&image, area, view, false) == 0;
}

const ShapeEffectPixels::Table& ShapeEffectPixels::ThresholdTable()
{
    static constexpr Table kTable = ShapeStyleIo::LevelTable(120, 16);
    return kTable;
}

ShapeEffectPixels::Table ShapeEffectPixels::OpacityTable(int opacity)
{
    // Scales alpha so that 255 maps to the opacity itself: at opacity 128, alpha 128 gives 64.25,
    // stored as 64. The opacity must be 0 to 255, or the clamp range or the byte cast no longer
    // holds.
    Table table{};
    for (int a = 0; a < 256; ++a)
        table[static_cast<size_t>(a)] =
            static_cast<uint8_t>(std::clamp(Round(static_cast<float>(a) * opacity / 255.0f), 0, opacity));
    return table;
}

void ShapeEffectPixels::MapAlpha(const PF_image& image, const Table& table)
{
    ForEachPixel(image, [&](uint8_t* p) { p[kAlpha] = table[p[kAlpha]]; });
}

void ShapeEffectPixels::PaintInvertedAlpha(const PF_image& image, rgb_color colour)
{
    // Makes a flat colour that is opaque where the image was transparent; the old colours are
    // lost.
    ForEachPixel(image, [&](uint8_t* p) {
        p[0] = static_cast<uint8_t>(255 - p[0]);
        p[1] = colour.r;
        p[2] = colour.g;
        p[3] = colour.b;
    });
}

void ShapeEffectPixels::InvertAlpha(const PF_image& image)
{
    ForEachPixel(image, [](uint8_t* p) { p[kAlpha] = static_cast<uint8_t>(255 - p[kAlpha]); });
}

void ShapeEffectPixels::DisplacedCopy(const PF_image& target, const PF_image& scratch, PF_Rect area, int dx, int dy)
{
    for (int y = area.top; y <= area.bottom; ++y) {
        uint8_t* d = At(scratch, area.left, y);
        // Cleared first, so pixels whose source lies outside the target stay transparent. The area
        // must already lie within the scratch image, and the two images must not share pixels.
        std::memset(d, 0, static_cast<size_t>(area.right - area.left + 1) * 4);
        const int sy = y - dy;
        if (sy < 0 || sy >= target.fHeight || y >= scratch.fHeight)
            continue;
        // The columns that have a source. For a target 100 wide and an area from 0 to 99, dx = 5
        // copies target columns 0 to 94 to 5 to 99, and dx = -5 copies 5 to 99 to 0 to 94.
        const int from = std::max(area.left, dx);
        const int to = std::min(area.right, target.fWidth - 1 + dx);
        if (from <= to)
            std::memcpy(At(scratch, from, y), At(target, from - dx, sy), static_cast<size_t>(to - from + 1) * 4);
    }
}

void ShapeEffectPixels::SquareMinAlpha(const PF_image& src, const PF_image& dst, int width, int height, int r)
{
    const int w = src.fWidth;
    const int h = src.fHeight;
    // The square fits for x in r .. w - 1 - r and y in r .. h - 1 - r.
    auto fits = [&](int x, int y) { return x - r >= 0 && y - r >= 0 && x + r < w && y + r < h; };
    // No neighbours to compare: r = 0 copies the alpha, and a negative r gives 255 without reading
    // the source.
    if (r <= 0) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(dst, x, y)[kAlpha] = !fits(x, y) ? 0 : r < 0 ? 255 : At(src, x, y)[kAlpha];
        return;
    }
    // The number of centres whose square fits: a width of 10 with r = 2 leaves 6, columns 2 to 7.
    const int columns = w - 2 * r;
    const int rows = h - 2 * r;
    // Done before the early return, so a source smaller than the square gives alpha 0 throughout.
    // It also precedes the first read of src, which must therefore not share pixels with dst.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!fits(x, y))
                At(dst, x, y)[kAlpha] = 0;
    if (columns <= 0 || rows <= 0)
        return;
    // Horizontal minima of every source row, over the columns whose square fits.
    std::vector<uint8_t> horizontal(static_cast<size_t>(h) * columns);
    std::vector<uint8_t> alpha(static_cast<size_t>(w)), forward(static_cast<size_t>(w)), backward(static_cast<size_t>(w));
    // Takes all h rows, not just those asked for, because the vertical windows reach r rows above
    // and below their centre.
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = At(src, 0, y);
        for (int x = 0; x < w; ++x, p += 4)
            alpha[static_cast<size_t>(x)] = p[kAlpha];
        RowMinimum(alpha.data(), w, r, forward.data(), backward.data(), &horizontal[static_cast<size_t>(y) * columns]);
    }
    // Vertical minima of those, whole rows at a time.
    const int outColumns = std::min(columns, width - r);
    // The first centre is at r, so a requested height of 20 with r = 2 has room for at most 18
    // rows of results.
    const int outRows = std::min(rows, height - r);
    if (outColumns <= 0 || outRows <= 0)
        return;
    // The minimum over a square is the minimum of its row minima, so two one-dimensional passes
    // are enough.
    std::vector<uint8_t> result(static_cast<size_t>(rows) * columns);
    WindowMinimum(
        h, columns, r, [&](int i) { return &horizontal[static_cast<size_t>(i) * columns]; },
        [&](int i) { return &result[static_cast<size_t>(i) * columns]; });
    for (int y = 0; y < outRows; ++y) {
        const uint8_t* m = &result[static_cast<size_t>(y) * columns];
        // Result (0, 0) belongs to the square centred on (r, r), hence the shift. Only alpha is
        // written; the colours in dst stay.
        uint8_t* p = At(dst, r, y + r);
        for (int x = 0; x < outColumns; ++x, p += 4)
            p[kAlpha] = m[x];
    }
}
