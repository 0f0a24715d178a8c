// Lines of PF_Graphics: solid pixel lines, filtered anti-aliased lines, thick
// lines filled as shapes, and the selection and darkening rectangles.
#include "pf_graphics.h"

#include "pf_graphics_p.h"
#include "pf_imageops.h"
#include "pf_imageops_p.h"
#include "pf_math.h"

#include <algorithm>
#include <cmath>

using pf_graphics_detail::Load16;
using pf_graphics_detail::Load32;
using pf_graphics_detail::Store16;
using pf_graphics_detail::Store32;
using pf_saturate::RoundHalfAway;

namespace {

// Turns lines and rectangles into pixels of the target image. DrawLine projects world ends and
// hands target-pixel ends to _DrawLine, which applies noise, drops lines far outside fClipRect and
// picks the path: _DrawAALine when fSmoothing is set, otherwise _LineTo with whole pixels.
// Smoothed lines with fPenWidth of 2 or more go on to _DrawAAThickLine, which fills a shape
// instead of plotting. fPenPos holds the world pen of MoveTo and LineTo, while fPixelPen holds the
// whole-pixel pen that _LineTo starts from and moves. The selection and darkening rectangles
// ignore the current colour and rewrite stored pixels in place.
constexpr int64_t kOne = 0x100000;  // one pixel in 12.20 fixed point

// Cuts toward zero, so 1.5 becomes 0x180000. Casting NaN or an out-of-range double to an integer
// is undefined, hence 0 for NaN and the limit of 9.0e15, which also leaves int64 room for the sums
// made later.
int64_t Fixed(float v)
{
    const double scaled = static_cast<double>(v) * static_cast<double>(kOne);
    if (std::isnan(scaled))
        return 0;
    return static_cast<int64_t>(std::clamp(scaled, -9.0e15, 9.0e15));
}

// Both ends beyond one edge of the rectangle widened by margin.
bool OutsideByMargin(const PF_Rect& clip, float margin, float x1, float y1, float x2, float y2)
{
    const float l = static_cast<float>(clip.left) - margin, r = static_cast<float>(clip.right) + margin;
    const float t = static_cast<float>(clip.top) - margin, b = static_cast<float>(clip.bottom) + margin;
    // Comparisons with NaN are false, so NaN never counts as outside and callers test AnyNaN
    // first. A line that passes a corner with its ends beyond two different edges is kept too.
    return (x1 < l && x2 < l) || (x1 > r && x2 > r) || (y1 < t && y2 < t) || (y1 > b && y2 > b);
}

bool AnyNaN(float a, float b, float c, float d)
{
    return std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d);
}

// Moves an end that lies beyond `edge` onto it along the line, when the other
// end does not. `across` are the coordinates tested, `along` the others.
void ClipEnd(float& across1, float& along1, float& across2, float& along2, float edge, bool beyondIsBelow)
{
    auto beyond = [&](float v) { return beyondIsBelow ? v < edge : v > edge; };
    if (beyond(across1) && !beyond(across2)) {
        // With edge 0, across from -10 to 30 and along from 0 to 40, along1 moves by 10 * 40 / 40
        // to 10. The divisor cannot be zero, because exactly one end is beyond the edge.
        along1 += (edge - across1) * (along2 - along1) / (across2 - across1);
        across1 = edge;
    } else if (beyond(across2) && !beyond(across1)) {
        along2 += (edge - across2) * (along1 - along2) / (across1 - across2);
        across2 = edge;
    }
}

}  // namespace

void PF_Graphics::DrawLine(float x1, float y1, float x2, float y2)
{
    const Projected a = Project(x1, y1), b = Project(x2, y2);
    if (a.w >= 0.0f && b.w >= 0.0f) {
        _DrawLine(a.x / a.w, a.y / a.w, b.x / b.w, b.y / b.w);
        return;
    }
    // One end has negative w and cannot be divided through, so the line is cut where w equals z.
    // Ends on the same side of that plane, or one exactly on it, draw nothing.
    const float d1 = a.w - a.z, d2 = b.w - b.z;
    if (d1 * d2 >= 0.0f)
        return;
    // The fraction at which w - z reaches zero: d1 = 3 and d2 = -1 give 3 / 4. x, y and w are
    // interpolated before the division by cw, so the cut stays on the projected line.
    const float t = d1 / (d1 - d2);
    const float cx = a.x + t * (b.x - a.x), cy = a.y + t * (b.y - a.y), cw = a.w + t * (b.w - a.w);
    const Projected& kept = d1 < 0.0f ? b : a;
    _DrawLine(kept.x / kept.w, kept.y / kept.w, cx / cw, cy / cw);
}

void PF_Graphics::MoveTo(float x, float y)
{
    fPenPos = PF_Vector2(x, y);
}

void PF_Graphics::LineTo(float x, float y)
{
    DrawLine(fPenPos.x, fPenPos.y, x, y);
    fPenPos = PF_Vector2(x, y);
}

void PF_Graphics::_DrawLine(float x1, float y1, float x2, float y2)
{
    if (fNoisy) {
        const PF_Vector2 a = Displaced(PF_Vector2(x1, y1), -1.0f), b = Displaced(PF_Vector2(x2, y2), -1.0f);
        x1 = a.x;
        y1 = a.y;
        x2 = b.x;
        y2 = b.y;
    }
    // Runs after the displacement, because noise can move an end. The margin of 16 pixels keeps
    // lines whose ends lie just outside but whose width or soft edge may still reach the clip
    // rectangle.
    if (AnyNaN(x1, y1, x2, y2) || OutsideByMargin(fClipRect, 16.0f, x1, y1, x2, y2))
        return;
    if (fSmoothing) {
        _DrawAALine(x1, y1, x2, y2);
        return;
    }
    fPixelPen[0] = RoundHalfAway(x1);
    fPixelPen[1] = RoundHalfAway(y1);
    _LineTo(RoundHalfAway(x2), RoundHalfAway(y2));
}

void PF_Graphics::_LineTo(int x, int y)
{
    PF_Point p0(fPixelPen[0], fPixelPen[1]), p1(x, y);
    if (fSmoothing) {
        if (fPenWidth < 2)
            _DrawAALine(static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x),
                        static_cast<float>(p1.y));
        else
            _DrawAAThickLine(static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x),
                             static_cast<float>(p1.y));
        fPixelPen[0] = x;
        fPixelPen[1] = y;
        return;
    }
    // The pen moves before any early return, so a chain of calls continues from the requested
    // point even when a segment is clipped away or there is no image.
    fPixelPen[0] = x;
    fPixelPen[1] = y;
    if (!fImage.fPixels)
        return;
    const bool thick = fPenWidth >= 2;
    // The square pen covers half pixels before its centre and rest after it: width 4 gives 2 and
    // 1, width 5 gives 2 and 2. Shrinking the clip by these amounts keeps the whole square inside
    // for each centre, which ThickOutline relies on.
    const int width = fPenWidth, half = width >> 1, rest = width - half - 1;
    PF_Rect clip = fClipRect;
    if (thick)
        clip.Set(clip.left + half, clip.top + half, clip.right - rest, clip.bottom - rest);
    if (clip.left > clip.right || clip.top > clip.bottom || !clip.Clip(p0, p1))
        return;
    // Also takes a thin line whose ends coincide, which becomes a span of one pixel.
    if (!thick && p0.y == p1.y) {
        _HLine(p0.x, p1.x, p0.y);
        return;
    }
    if (!thick && p0.x == p1.x) {
        _VLine(p0.y, p1.y, p0.x);
        return;
    }
    if (thick && p0.x == p1.x && p0.y == p1.y) {
        StorePixel(p0.x, p0.y);
        return;
    }
    auto plot = [&](int px, int py) {
        if (thick)
            ThickOutline(px, py, width, half);
        else
            StorePixel(px, py);
    };
    const int dx = std::abs(p1.x - p0.x), dy = std::abs(p1.y - p0.y);
    const int sx = p1.x - p0.x >= 0 ? 1 : -1, sy = p1.y - p0.y >= 0 ? 1 : -1;
    int px = p0.x, py = p0.y;
    plot(px, py);
    // Integer error stepping along the longer axis; equal lengths take the y branch. For dx = 4
    // and dy = 2 the error starts at 0, and from (0, 0) the steps plot (1, 1), (2, 1), (3, 2) and
    // (4, 2). The start is plotted before the loop, so dx steps give dx + 1 points.
    if (2 * dy < 2 * dx) {
        int error = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            if (error >= 0) {
                py += sy;
                error -= 2 * dx;
            }
            px += sx;
            error += 2 * dy;
            plot(px, py);
        }
    } else {
        int error = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            if (error >= 0) {
                px += sx;
                error -= 2 * dy;
            }
            py += sy;
            error += 2 * dx;
            plot(px, py);
        }
    }
}

// The outline of a w x w square with top-left pixel (x - half, y - half); the
// caller keeps the square inside the clip rectangle.
void PF_Graphics::ThickOutline(int x, int y, int w, int half)
{
    const int left = x - half, top = y - half, right = left + w - 1, bottom = top + w - 1;
    for (int i = left; i <= right; ++i) {
        StorePixel(i, top);
        StorePixel(i, bottom);
    }
    for (int j = top; j <= bottom; ++j) {
        StorePixel(left, j);
        StorePixel(right, j);
    }
}

void PF_Graphics::_HLine(int x1, int x2, int y)
{
    const PF_Rect& c = fClipRect;
    // A span wholly to one side must be rejected here, since the clamping below would otherwise
    // pull it onto the edge column. The ends may come in either order, and right and bottom are
    // inclusive.
    if (!fImage.fPixels || y < c.top || y > c.bottom || (x1 < c.left && x2 < c.left) ||
        (x1 > c.right && x2 > c.right))
        return;
    const int from = std::clamp(std::min(x1, x2), c.left, c.right);
    const int to = std::clamp(std::max(x1, x2), c.left, c.right);
    for (int x = from; x <= to; ++x)
        StorePixel(x, y);
}

void PF_Graphics::_VLine(int y1, int y2, int x)
{
    const PF_Rect& c = fClipRect;
    if (!fImage.fPixels || x < c.left || x > c.right || (y1 < c.top && y2 < c.top) ||
        (y1 > c.bottom && y2 > c.bottom))
        return;
    const int from = std::clamp(std::min(y1, y2), c.top, c.bottom);
    const int to = std::clamp(std::max(y1, y2), c.top, c.bottom);
    for (int y = from; y <= to; ++y)
        StorePixel(x, y);
}

// Blends coverage a of the current colour onto pixel (x, y), moved onto the
// clip rectangle's edge when it lies beyond it.
void PF_Graphics::PlotAA(int x, int y, int a)
{
    // Translucent colours scale the coverage through the table, indexed by coverage and then
    // alpha, so a must stay within 0 to 255. Opaque colours skip the lookup.
    if (fColor.a < 255)
        a = PF_ImageOps::gAlphaMask[a][fColor.a];
    if (a == 0)
        return;
    x = std::clamp(x, fClipRect.left, fClipRect.right);
    y = std::clamp(y, fClipRect.top, fClipRect.bottom);
    // The clamp above only honours the clip rectangle; this test keeps the blend inside the image
    // as well.
    if (x < 0 || y < 0 || x >= fImage.fWidth || y >= fImage.fHeight)
        return;
    BlendPixel(x, y, a);
}

void PF_Graphics::_DrawAALine(float x1, float y1, float x2, float y2)
{
    // Repeats the tests of _DrawLine because _LineTo calls this method directly.
    if (!fImage.fPixels || AnyNaN(x1, y1, x2, y2) || OutsideByMargin(fClipRect, 16.0f, x1, y1, x2, y2))
        return;
    if (fPenWidth >= 2) {
        _DrawAAThickLine(x1, y1, x2, y2);
        return;
    }
    const float left = static_cast<float>(fClipRect.left), right = static_cast<float>(fClipRect.right);
    const float top = static_cast<float>(fClipRect.top), bottom = static_cast<float>(fClipRect.bottom);
    // Each edge is cut in turn with the tested coordinate first, so x and y swap places for top
    // and bottom. A line that misses a corner ends with both ends beyond one edge, which the
    // zero-margin test then rejects.
    ClipEnd(x1, y1, x2, y2, left, true);
    ClipEnd(x1, y1, x2, y2, right, false);
    ClipEnd(y1, x1, y2, x2, top, true);
    ClipEnd(y1, x1, y2, x2, bottom, false);
    if (OutsideByMargin(fClipRect, 0.0f, x1, y1, x2, y2))
        return;

    // Positions are kept relative to the whole pixel of the first end, and ix and iy are added
    // back when plotting.
    const int ix = static_cast<int>(x1), iy = static_cast<int>(y1);
    const float rx1 = x1 - static_cast<float>(ix), ry1 = y1 - static_cast<float>(iy);
    const float rx2 = x2 - static_cast<float>(ix), ry2 = y2 - static_cast<float>(iy);
    const bool xMajor = std::fabs(x1 - x2) > std::fabs(y1 - y2);
    const float major1 = xMajor ? rx1 : ry1, minor1 = xMajor ? ry1 : rx1;
    const float major2 = xMajor ? rx2 : ry2, minor2 = xMajor ? ry2 : rx2;
    const bool increasing = major2 > major1;
    const float extent = std::fabs(major1 - major2);
    // Change of the minor coordinate per pixel when walking from end 2 towards end 1. Since the
    // major axis is the longer one, its size is at most one; coinciding ends have no extent and
    // take 0 instead of a division by zero.
    const int64_t slope = extent > 0.0f ? Fixed((minor1 - minor2) / extent) : 0;
    const int64_t majorStep = increasing ? -kOne : kOne;
    const int64_t m1 = Fixed(major1), m2 = Fixed(major2);
    auto whole = [](int64_t v) { return v >> 20; };
    auto fraction = [](int64_t v) { return v & (kOne - 1); };
    // The walk starts at end 2 and runs one pixel past the larger end, so both partly covered ends
    // are visited. For major 0 to 3, n is 4 and the columns are 4, 3, 2, 1, 0.
    int64_t major = increasing ? m2 + kOne : m2;
    const int64_t n = increasing ? whole(m2 + kOne) - whole(m1) : whole(m1 + kOne) - whole(m2);
    if (n < 0)
        return;
    // Signed distance from end 2 to the first column's whole position, needed to put minor on the
    // line there. Shifting by 10 before and after the multiplication drops the extra 20 fraction
    // bits while keeping the product small.
    const int64_t e = increasing ? fraction(m2) - kOne : -fraction(m2);
    const int64_t product = ((std::llabs(slope) >> 10) * std::llabs(e)) >> 10;
    // 0x80000 is half a pixel, so taking the whole part later rounds to the nearest row: 4.6
    // becomes 5.1 and picks row 5.
    int64_t minor = Fixed(minor2) + ((slope < 0) != (e < 0) ? -product : product) + 0x80000;

    // The slope in 32nds as a table index: 0.5 gives 16. Flipping the bits of a negative slope
    // turns it into its magnitude less one step, so -0.5 gives 15. A slope of one gives 32 and
    // takes 256 without the table.
    int k = static_cast<int>((static_cast<uint32_t>(static_cast<int32_t>(slope)) >> 15) & 63);
    if (slope < 0)
        k ^= 63;
    const int correction = (k & 32) ? 256 : slope_corr_table[k];
    // s and r are the fractions of the two ends in sixteenths of a pixel, scaled to 0 to 120.
    const int s = 8 * static_cast<int>((fraction(m2) >> 16) & 15);
    const int r = 8 * static_cast<int>((fraction(m1) >> 16) & 15);
    // Share of each column covered along the line, out of 256. Case c is three times the columns
    // since the start plus the columns left, both capped at 2, so 8 is the interior. For major 0
    // to 3 the columns 4 to 0 get 4, 132, 256, 252 and 124, which add up to 768, three full
    // pixels.
    auto coverage = [&](int c) {
        switch (c) {
        case 0:
            return 0;
        case 1:
        case 3:
            return increasing ? ((s - r) & 120) + 4 : ((r - s) & 120) + 4;
        case 2:
            return increasing ? s + 4 : 124 - s;
        case 4:
            return increasing ? s + 132 - r : r + 132 - s;
        case 5:
            return increasing ? s + 132 : 252 - s;
        case 6:
            return increasing ? 124 - r : r + 4;
        case 7:
            return increasing ? 252 - r : r + 132;
        default:
            return 256;
        }
    };
    for (int64_t i = 0; i <= n; ++i) {
        const int64_t remaining = n - i;
        const int c = 3 * static_cast<int>(std::min<int64_t>(i, 2)) + static_cast<int>(std::min<int64_t>(remaining, 2));
        const int weight = (correction * coverage(c)) & 0x1FF00;
        const int f = static_cast<int>((minor >> 15) & 31);
        // Filter positions of the three rows around the line, in 32nds of a pixel. With f = 16 the
        // line runs through the middle row's centre and the indices are 32, 0 and 31; the range is
        // 0 to 47.
        const int indices[3] = {16 + f, f >= 16 ? f - 16 : 15 - f, 47 - f};
        const int column = static_cast<int>(std::clamp<int64_t>(whole(major) + (xMajor ? ix : iy), INT32_MIN, INT32_MAX));
        const int64_t centre = whole(minor) + (xMajor ? iy : ix);
        for (int j = 0; j < 3; ++j) {
            const int a = ((filter_table[indices[j]] * weight) >> 16) & 0xFF;
            const int across = static_cast<int>(std::clamp<int64_t>(centre - 1 + j, INT32_MIN, INT32_MAX));
            if (xMajor)
                PlotAA(column, across, a);
            else
                PlotAA(across, column, a);
        }
        minor += slope;
        major += majorStep;
    }
}

void PF_Graphics::_DrawAAThickLine(float x1, float y1, float x2, float y2)
{
    if (AnyNaN(x1, y1, x2, y2) || OutsideByMargin(fClipRect, 16.0f, x1, y1, x2, y2))
        return;
    // The pen square around an end runs from c - h to c + h - 1: width 4 at 10 covers 8 to 11.
    const float h = static_cast<float>(fPenWidth) * 0.5f;
    PF_Vector2 l(x1, y1), r(x2, y2);
    if (x2 - x1 < 0.0f)
        std::swap(l, r);
    auto topLeft = [h](PF_Vector2 c) { return PF_Vector2(c.x - h, c.y - h); };
    auto topRight = [h](PF_Vector2 c) { return PF_Vector2(c.x + h - 1.0f, c.y - h); };
    auto bottomRight = [h](PF_Vector2 c) { return PF_Vector2(c.x + h - 1.0f, c.y + h - 1.0f); };
    auto bottomLeft = [h](PF_Vector2 c) { return PF_Vector2(c.x - h, c.y + h - 1.0f); };
    PF_Vector2 hull[7];
    // With l as the left end, the outline around both squares needs only six corners, and which
    // ones depends on whether the line goes down or not. The wrong set would cut across the
    // squares.
    if (r.y > l.y) {
        const PF_Vector2 v[6] = {topLeft(l), topRight(l), topRight(r), bottomRight(r), bottomLeft(r), bottomLeft(l)};
        std::copy(v, v + 6, hull);
    } else {
        const PF_Vector2 v[6] = {topLeft(l), topLeft(r), topRight(r), bottomRight(r), bottomRight(l), bottomLeft(l)};
        std::copy(v, v + 6, hull);
    }
    // Repeats the first corner so that each edge can be read as the pair hull[i], hull[i + 1],
    // including the closing one.
    hull[6] = hull[0];
    BeginShape();
    for (int i = 0; i < 6; ++i)
        _AddLine(&hull[i], -1.0f, -1.0f);
    EndShape();
}

void PF_Graphics::_SelectionHLine(int x1, int x2, int y)
{
    const PF_Rect& c = fClipRect;
    if (!fImage.fPixels || y < c.top || y > c.bottom || (x1 < c.left && x2 < c.left) ||
        (x1 > c.right && x2 > c.right))
        return;
    const int from = std::clamp(std::min(x1, x2), c.left, c.right);
    const int to = std::clamp(std::max(x1, x2), c.left, c.right);
    // Inverts every second pixel, counted from the clipped start: 10 to 15 touches 10, 12 and 14.
    // Drawing the same span again restores the pixels, provided the clip rectangle has not
    // changed, as that could shift the pattern.
    for (int x = from; x <= to; x += 2) {
        uint8_t* p = pf_imageops_detail::Pixel(&fImage, x, y);
        // The low byte of a 32-bit pixel is left alone; the other depths invert all their bits.
        if (fImage.fBytesPerPixel == 4)
            Store32(p, Load32(p) ^ 0xFFFFFF00u);
        else if (fImage.fBytesPerPixel == 2)
            Store16(p, static_cast<uint16_t>(~Load16(p)));
        else if (fImage.fBytesPerPixel == 1)
            *p = static_cast<uint8_t>(~*p);
    }
}

void PF_Graphics::_SelectionVLine(int y1, int y2, int x)
{
    const PF_Rect& c = fClipRect;
    if (!fImage.fPixels || x < c.left || x > c.right || (y1 < c.top && y2 < c.top) ||
        (y1 > c.bottom && y2 > c.bottom))
        return;
    const int from = std::clamp(std::min(y1, y2), c.top, c.bottom);
    const int to = std::clamp(std::max(y1, y2), c.top, c.bottom);
    for (int y = from; y <= to; y += 2) {
        uint8_t* p = pf_imageops_detail::Pixel(&fImage, x, y);
        if (fImage.fBytesPerPixel == 4)
            Store32(p, Load32(p) ^ 0xFFFFFF00u);
        else if (fImage.fBytesPerPixel == 2)
            Store16(p, static_cast<uint16_t>(~Load16(p)));
        else if (fImage.fBytesPerPixel == 1)
            *p = static_cast<uint8_t>(~*p);
    }
}

namespace {

// The rectangle ordered and cut to the image; false when they do not meet.
bool CutToImage(PF_Rect r, const PF_image& image, PF_Rect* out)
{
    // Works on a copy, so the caller's rectangle keeps its order. Right and bottom are inclusive,
    // hence the - 1 below, and out is left untouched on failure.
    r.Normalize();
    if (!image.fPixels || r.right < 0 || r.bottom < 0 || r.left >= image.fWidth || r.top >= image.fHeight)
        return false;
    out->Set(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, image.fWidth - 1),
             std::min(r.bottom, image.fHeight - 1));
    return true;
}

}  // namespace

void PF_Graphics::SelectionRect(PF_Rect rect, bool fill)
{
    // Scaled wide, so that a far rectangle stays far instead of wrapping into the target.
    const int64_t s = fViewPixelScaling;
    if (s > 1) {
        // The far edges scale as the last pixel of their block: with s = 2, 3 to 5 becomes 6 to
        // 11, six pixels for three.
        auto scaled = [s](int64_t v, int64_t past) {
            return pf_saturate::SaturateToInt(static_cast<double>((v + past) * s - past));
        };
        rect.Set(scaled(rect.left, 0), scaled(rect.top, 0), scaled(rect.right, 1), scaled(rect.bottom, 1));
    }
    PF_Rect area;
    // The fill is cut to the image, not to the clip rectangle that bounds the frame lines. The
    // frame is drawn afterwards and flips every second border pixel back, so the border stays
    // dotted against the fill.
    if (fill && fImage.fBytesPerPixel == 4 && CutToImage(rect, fImage, &area))
        for (int y = area.top; y <= area.bottom; ++y) {
            uint8_t* p = pf_imageops_detail::Pixel(&fImage, area.left, y);
            for (int x = area.left; x <= area.right; ++x, p += 4)
                Store32(p, Load32(p) ^ 0xFFFFFF00u);
        }
    _SelectionHLine(rect.left, rect.right, rect.top);
    _SelectionHLine(rect.left, rect.right, rect.bottom);
    _SelectionVLine(rect.top, rect.bottom, rect.left);
    _SelectionVLine(rect.top, rect.bottom, rect.right);
}

void PF_Graphics::DarkenRect(PF_Rect rect)
{
    PF_Rect area;
    if (fImage.fDepth != 32 || !CutToImage(rect, fImage, &area))
        return;
    for (int y = area.top; y <= area.bottom; ++y) {
        uint8_t* p = pf_imageops_detail::Pixel(&fImage, area.left, y);
        // Divides the upper three bytes by 8 and sets the low byte to 255; the mask drops bits
        // shifted in from the neighbouring byte. 0xFF804020 becomes 0x1F1008FF. Unlike the
        // selection, a second call darkens again.
        for (int x = area.left; x <= area.right; ++x, p += 4)
            Store32(p, ((Load32(p) >> 3) & 0x1F1F1F00u) | 0xFFu);
    }
}
