// Image blits through the current transform and the flood fills of PF_Graphics.
#include "pf_graphics.h"

#include "pf_graphics_p.h"
#include "pf_imageops.h"
#include "pf_imageops_p.h"
#include "pf_palette.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using pf_graphics_detail::Load16;
using pf_graphics_detail::Load32;
using pf_graphics_detail::Store16;
using pf_graphics_detail::Store32;
using pf_saturate::RoundHalfAway;

namespace {

// Copies images into the clipped target and flood fills its pixels. The blits map a position
// through the transform, make it relative to the clip rectangle because they draw into fClipImage,
// and pass it to PF_ImageOps. The fills work on fImage directly, taking runs from a stack.
// FloodClearAlpha floods once while noting the pixels that stopped it in fFloodMarks and
// fFloodImage, then floods again from those. PrepareFloodMarks has to run first, to wipe the
// previous marks and size the scratch.
int Scaled(int size, int scaling)
{
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(size) * scaling, INT32_MIN, INT32_MAX));
}

// Subtracts in 64 bits and then clamps, so a position held at the int limit cannot wrap round to
// the other side: the largest int minus -10 stays the largest int.
int Offset(int value, int origin)
{
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(value) - origin, INT32_MIN, INT32_MAX));
}

}  // namespace

// --- Blits ---

void PF_Graphics::Blit(const PF_image* image, float x, float y)
{
    float fx, fy;
    // A position that MapToPixel rejects draws nothing; fx and fy are read only after it succeeds.
    if (!image || !fImage.fPixels || !MapToPixel(x, y, 0.0f, &fx, &fy))
        return;
    // Target pixels become clip-relative ones: with the clip's left edge at 100, a position that
    // rounds to 120 is drawn at column 20.
    const int px = Offset(RoundHalfAway(fx), fClipRect.left), py = Offset(RoundHalfAway(fy), fClipRect.top);
    const int s = fViewPixelScaling;
    if (s == 1) {
        PF_ImageOps::Blit(image, &fClipImage, px, py);
        return;
    }
    // A high-resolution twin only replaces the source pixels. The drawn size still comes from the
    // image itself: 20 wide at scaling 2 covers 40 pixels, however large the twin is.
    const PF_image* source = image->fHiRes ? image->fHiRes : image;
    PF_ImageOps::StretchBlit(source, &fClipImage, px, py, Scaled(image->fWidth, s), Scaled(image->fHeight, s), true);
}

void PF_Graphics::BlitAlpha(const PF_image* image, float x, float y, bool updateAlpha)
{
    float fx, fy;
    if (!image || !fImage.fPixels || !MapToPixel(x, y, 0.0f, &fx, &fy))
        return;
    const int px = Offset(RoundHalfAway(fx), fClipRect.left), py = Offset(RoundHalfAway(fy), fClipRect.top);
    const int s = fViewPixelScaling;
    if (s == 1) {
        PF_ImageOps::BlitAlpha(image, &fClipImage, px, py, updateAlpha);
        return;
    }
    // Chooses the source and size as Blit does, but the stretch runs with smoothing off, where
    // Blit turns it on.
    const PF_image* source = image->fHiRes ? image->fHiRes : image;
    PF_ImageOps::StretchBlitAlpha(source, &fClipImage, px, py, Scaled(image->fWidth, s), Scaled(image->fHeight, s),
                                  false, updateAlpha);
}

// The unnamed last parameter has no effect; the unscaled path passes a fixed true, and the scaled
// one passes only the offset.
void PF_Graphics::BlitAlphaMod(const PF_image* image, float x, float y, int offset, bool)
{
    float fx, fy;
    if (!image || !fImage.fPixels || !MapToPixel(x, y, 0.0f, &fx, &fy))
        return;
    const int px = Offset(RoundHalfAway(fx), fClipRect.left), py = Offset(RoundHalfAway(fy), fClipRect.top);
    const int s = fViewPixelScaling;
    if (s == 1) {
        PF_ImageOps::BlitAlphaMod(image, &fClipImage, px, py, offset, true);
        return;
    }
    const PF_image* source = image->fHiRes ? image->fHiRes : image;
    PF_ImageOps::StretchBlitAlphaMod(source, &fClipImage, px, py, Scaled(image->fWidth, s), Scaled(image->fHeight, s),
                                     offset);
}

void PF_Graphics::StretchBlit(const PF_image* image, float x, float y, float w, float h, bool smooth)
{
    if (!image || !fImage.fPixels)
        return;
    int px, py, pw, ph;
    // Without axis alignment only the top left position is mapped; w and h are rounded and used
    // directly as target pixels.
    if (!fAxisAligned) {
        float fx, fy;
        if (!MapToPixel(x, y, 0.0f, &fx, &fy))
            return;
        px = Offset(RoundHalfAway(fx), fClipRect.left);
        py = Offset(RoundHalfAway(fy), fClipRect.top);
        pw = RoundHalfAway(w);
        ph = RoundHalfAway(h);
    } else {
        // Maps the first and the last pixel covered, hence the - 1 here and the + 1 in the sizes.
        // Under an unscaled transform x = 10 and w = 20 give corners 10 and 29, and 29 - 10 + 1 is
        // 20 again.
        const PF_Point a = MapCorner(x, y), b = MapCorner(x + w - 1.0f, y + h - 1.0f);
        px = Offset(a.x, fClipRect.left);
        py = Offset(a.y, fClipRect.top);
        // The corners may lie at opposite ends of the int range, so the difference is taken in 64
        // bits and clamped.
        pw = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(b.x) - a.x + 1, INT32_MIN, INT32_MAX));
        ph = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(b.y) - a.y + 1, INT32_MIN, INT32_MAX));
    }
    PF_ImageOps::StretchBlit(image, &fClipImage, px, py, pw, ph, smooth);
}

void PF_Graphics::StretchBlitAlpha(const PF_image* image, float x, float y, float w, float h, bool smooth,
                                   bool updateAlpha)
{
    if (!image || !fImage.fPixels)
        return;
    int px, py, pw, ph;
    // Position and size are worked out as in StretchBlit; updateAlpha is simply handed on.
    if (!fAxisAligned) {
        float fx, fy;
        if (!MapToPixel(x, y, 0.0f, &fx, &fy))
            return;
        px = Offset(RoundHalfAway(fx), fClipRect.left);
        py = Offset(RoundHalfAway(fy), fClipRect.top);
        pw = RoundHalfAway(w);
        ph = RoundHalfAway(h);
    } else {
        const PF_Point a = MapCorner(x, y), b = MapCorner(x + w - 1.0f, y + h - 1.0f);
        px = Offset(a.x, fClipRect.left);
        py = Offset(a.y, fClipRect.top);
        pw = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(b.x) - a.x + 1, INT32_MIN, INT32_MAX));
        ph = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(b.y) - a.y + 1, INT32_MIN, INT32_MAX));
    }
    PF_ImageOps::StretchBlitAlpha(image, &fClipImage, px, py, pw, ph, smooth, updateAlpha);
}

// --- Flood fills ---
//
// Both fills visit one horizontal run at a time and keep the runs still to be
// visited on an explicit stack, so a region of any size is filled completely;
// a recursive fill would have to give up at some depth. A region is enclosed
// when none of its runs reaches the first or last column.

namespace {

// A pixel from which a run is still to be filled. It may have been painted through another seed by
// the time it is popped, so both fills test it again.
struct Seed {
    int x, y;
};

// Pushes the start of every stretch of pixels in row y, columns left..right,
// that `wanted` accepts.
template <typename Wanted>
void PushRow(std::vector<Seed>& stack, int left, int right, int y, Wanted wanted)
{
    bool inside = false;
    for (int x = left; x <= right; ++x) {
        const bool w = wanted(x, y);
        // Only the first pixel of a stretch is pushed: for accepted, accepted, refused, accepted
        // it pushes the first and the fourth. The stretch may go on beyond left or right, which
        // the fill finds by widening each popped seed both ways.
        if (w && !inside)
            stack.push_back({x, y});
        inside = w;
    }
}

}  // namespace

// Paints the region of target-coloured pixels connected to x, y with the current colour and
// returns whether it stayed clear of the first and last columns. A start outside the image returns
// false.
bool PF_Graphics::FloodFillScanline(int x, int y, rgb_color target)
{
    const int width = fImage.fWidth, height = fImage.fHeight;
    const int bytesPerPixel = fImage.fBytesPerPixel;
    if (!fImage.fPixels || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    if (bytesPerPixel != 4 && bytesPerPixel != 2 && bytesPerPixel != 1)
        return x > 0 && x < width - 1;
    // Both colours are converted once to the image's own format and compared as stored values, so
    // colours that share a 15 or 16 bit value or a palette index count as equal.
    uint32_t targetValue, fillValue;
    if (bytesPerPixel == 4) {
        targetValue = PF_image::PixelValue32(target);
        fillValue = fColor32;
    } else if (bytesPerPixel == 2) {
        targetValue = fImage.fDepth == 16 ? PF_image::PixelValue16(target) : PF_image::PixelValue15(target);
        fillValue = fImage.fDepth == 16 ? fColor16 : fColor15;
    } else {
        targetValue = PF_image::PaletteIndex(target, PF_Palette::gSysPalette.fInverse);
        fillValue = fColor8;
    }
    auto read = [&](int px, int py) -> uint32_t {
        const uint8_t* p = pf_imageops_detail::Pixel(&fImage, px, py);
        return bytesPerPixel == 4 ? Load32(p) : (bytesPerPixel == 2 ? Load16(p) : *p);
    };
    auto write = [&](int px, int py) {
        uint8_t* p = pf_imageops_detail::Pixel(&fImage, px, py);
        if (bytesPerPixel == 4)
            Store32(p, fillValue);
        else if (bytesPerPixel == 2)
            Store16(p, static_cast<uint16_t>(fillValue));
        else
            *p = static_cast<uint8_t>(fillValue);
    };
    // Painted pixels would still equal the target when the fill value is the
    // target value; a visited map keeps the fill finite and its answer right.
    const bool sameValue = fillValue == targetValue;
    // One byte per pixel, allocated only for the case that needs it; otherwise painting itself
    // makes a pixel unwanted.
    std::vector<uint8_t> visited;
    if (sameValue)
        visited.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    auto wanted = [&](int px, int py) {
        if (sameValue && visited[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)])
            return false;
        return read(px, py) == targetValue;
    };
    auto paintRun = [&](int left, int right, int py) {
        for (int px = left; px <= right; ++px) {
            if (sameValue)
                visited[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)] = 1;
            else
                write(px, py);
        }
    };

    bool enclosed = true;
    std::vector<Seed> stack;
    bool seed = true;  // the seed pixel is painted without a test
    stack.push_back({x, y});
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        // The start pixel is painted whatever its colour, and its neighbours are still tested.
        // Later seeds need the test because two runs can push the same stretch of a row between
        // them.
        if (!seed && !wanted(s.x, s.y))
            continue;
        seed = false;
        int left = s.x, right = s.x;
        while (right + 1 < width && wanted(right + 1, s.y))
            ++right;
        while (left > 0 && wanted(left - 1, s.y))
            --left;
        // Painted before the neighbouring rows are searched, so that when those rows look back
        // they no longer find this run.
        paintRun(left, right, s.y);
        if (left == 0 || right == width - 1)
            enclosed = false;
        if (s.y > 0)
            PushRow(stack, left, right, s.y - 1, wanted);
        if (s.y < height - 1)
            PushRow(stack, left, right, s.y + 1, wanted);
    }
    return enclosed;
}

// Sets the alpha byte to 0, or to 255 when restoring, over the connected pixels whose colour is
// close to the reference, and leaves the colour bytes alone. The count is added to painted, which
// may be null and is not reset. False can mean an unusable start as well as a region that reaches
// a side.
bool PF_Graphics::FloodClearAlphaScanline(int x, int y, int tolerance, rgb_color reference, bool restore,
                                          int64_t* painted)
{
    // From 255 on every colour is within both tests below, and below 0 none:
    // held there, the doubled one cannot wrap for a tolerance a file gave.
    tolerance = std::clamp(tolerance, -1, 255);
    const int width = fImage.fWidth, height = fImage.fHeight;
    if (!fImage.fPixels || fImage.fBytesPerPixel != 4 || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    // The value also serves as the visited mark: a pixel that already has it is not open, which
    // keeps the fill finite.
    const uint8_t goal = restore ? 255 : 0;
    // Stops are noted only while FloodClearAlpha has its first flood running and the scratch
    // matches the target's size, since marks use the same coordinates.
    const bool recording = fFloodActive && fFloodImage.fPixels && fFloodImage.fWidth == width &&
                           fFloodImage.fHeight == height;
    auto pixel = [&](int px, int py) { return pf_imageops_detail::Pixel(&fImage, px, py); };
    // Byte 0 is alpha, and the colour channels follow. Each is compared on its own: with a limit
    // of 10 and a reference red of 100, reds from 90 to 110 pass.
    auto within = [&](const uint8_t* p, int limit) {
        return std::abs(p[1] - reference.r) <= limit && std::abs(p[2] - reference.g) <= limit &&
               std::abs(p[3] - reference.b) <= limit;
    };
    auto open = [&](const uint8_t* p) { return p[0] != goal; };
    auto wanted = [&](int px, int py) {
        const uint8_t* p = pixel(px, py);
        return open(p) && within(p, tolerance);
    };
    auto recordStop = [&](int px, int py) {
        const uint8_t* p = pixel(px, py);
        uint8_t* mark = pf_imageops_detail::Pixel(&fFloodImage, px, py);
        // Keeps near misses only: at tolerance 10 a channel off by 15 stops the flood but is
        // listed, while one off by 25 is not. The mark prevents a pixel from being listed twice.
        if (*mark == 0 && open(p) && within(p, 2 * tolerance)) {
            fFloodMarks.emplace_back(py, px);  // listed before marked: a failed list leaves no mark unlisted
            *mark = 255;
        }
    };
    // Unlike FloodFillScanline, the start must qualify too, so starting on a pixel whose alpha is
    // already at the goal does nothing.
    if (!wanted(x, y))
        return false;

    bool enclosed = true;
    std::vector<Seed> stack{{x, y}};
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        if (!wanted(s.x, s.y))
            continue;
        int left = s.x, right = s.x;
        pixel(s.x, s.y)[0] = goal;
        // Each pixel is changed as the run reaches it, so it is counted once: a run from column 4
        // to 9 adds 6.
        while (right + 1 < width && wanted(right + 1, s.y))
            pixel(++right, s.y)[0] = goal;
        while (left > 0 && wanted(left - 1, s.y))
            pixel(--left, s.y)[0] = goal;
        if (painted)
            *painted += right - left + 1;
        // Only the pixels just beyond the two ends of a run are candidates; those above and below
        // are not recorded.
        if (recording) {
            if (right + 1 < width)
                recordStop(right + 1, s.y);
            if (left > 0)
                recordStop(left - 1, s.y);
        }
        if (left == 0 || right == width - 1)
            enclosed = false;
        if (s.y > 0)
            PushRow(stack, left, right, s.y - 1, wanted);
        if (s.y < height - 1)
            PushRow(stack, left, right, s.y + 1, wanted);
    }
    return enclosed;
}

// The scratch is all 0 between floods: each flood unmarks only what it marked,
// so that a flood over a few pixels of a large target costs a few pixels.
bool PF_Graphics::PrepareFloodMarks()
{
    // Must come before Initialize, because the listed positions belong to the scratch at its
    // present size.
    if (fFloodImage.fPixels)
        for (const auto& [row, column] : fFloodMarks)
            *pf_imageops_detail::Pixel(&fFloodImage, column, row) = 0;
    fFloodMarks.clear();
    return fFloodImage.Initialize(fImage.fWidth, fImage.fHeight, 8) == PF_BaseImage::kOK;
}

// Clears or restores alpha around a view position and returns how many pixels were changed.
// Clearing adds a second round from the recorded near misses, which lets the edge of the region go
// a little further.
int64_t PF_Graphics::FloodClearAlpha(int x, int y, int tolerance, bool restore)
{
    if (!fImage.fPixels || fImage.fBytesPerPixel != 4)
        return 0;
    // Scaled in 64 bits, so a large coordinate is turned away by the range test instead of
    // wrapping into the image.
    const int64_t sx = static_cast<int64_t>(x) * fViewPixelScaling, sy = static_cast<int64_t>(y) * fViewPixelScaling;
    if (sx < 0 || sy < 0 || sx >= fImage.fWidth || sy >= fImage.fHeight)
        return 0;
    if (!PrepareFloodMarks())
        return 0;

    // The lowest byte becomes the first member: 0x04030201 gives 1, 2, 3, 4.
    auto colourAt = [](uint32_t word) {
        return rgb_color{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                         static_cast<uint8_t>(word >> 24)};
    };
    int64_t painted = 0;
    fFloodActive = true;
    FloodClearAlphaScanline(static_cast<int>(sx), static_cast<int>(sy), tolerance, colourAt(PixelColor(x, y, false)),
                            restore, &painted);
    // Recording has to end here: the loop below walks fFloodMarks while flooding, and a flood that
    // added to the list could invalidate the iteration.
    fFloodActive = false;
    if (restore)
        return painted;
    // Row by row from the top, left to right in a row: the order a scan of the
    // whole scratch would meet the marks in.
    std::sort(fFloodMarks.begin(), fFloodMarks.end());
    // Each mark is flooded with its own colour as the reference and half the tolerance, rounded
    // down, so 15 becomes 7. A mark that an earlier flood has already cleared fails the start test
    // and adds nothing to the count.
    for (const auto& [row, column] : fFloodMarks)
        FloodClearAlphaScanline(column, row, tolerance / 2, colourAt(PixelColor(column, row, true)), false, &painted);
    return painted;
}
