/*
 * Holds the state that drawing depends on: the target image, the current colour in several pixel
 * formats, mask levels, a stack of transforms, the clip view and the pick square. Attaching an
 * image sets the target and clip, and BeginDraw then rebuilds the base transform from the view
 * settings, so those must be set before it. World points pass through the top matrix to target
 * pixels, and view points differ from target pixels by the pixel scaling. Picking works by
 * comparing pixels: BeginPicking remembers a value, the caller draws, and Pick reports and undoes
 * the difference.
 */
#include "pf_graphics.h"

#include "pf_graphics_p.h"
#include "pf_imageops.h"
#include "pf_imageops_p.h"
#include "pf_palette.h"
#include "pf_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

using pf_graphics_detail::Load16;
using pf_graphics_detail::Load32;
using pf_graphics_detail::Store16;
using pf_graphics_detail::Store32;
using pf_saturate::RoundHalfAway;

uint8_t gBadSelectedShape = 0;
int PF_Graphics::slope_corr_table[32];
int PF_Graphics::filter_table[64];
bool PF_Graphics::gAATablesReady = false;

namespace {

void BuildSharedTables()
{
    // Contexts are made on render threads too; the once-flag keeps a second
    // constructor from reading half-built tables.
    static std::once_flag once;
    // A thread that arrives during the build waits in call_once until the tables are complete.
    std::call_once(once, [] {
        PF_ImageOps::InitAlphaTables();
        PF_Palette::SystemPalette();
        for (int i = 0; i < 32; ++i) {
            const double t = (i + 0.5) / 32.0;
            // Holds 256 * sqrt((1 + t * t) / 2) for slopes t between 0 and 1, taken at the middle
            // of each step: 181 in the first entry, 254 in the last.
            PF_Graphics::slope_corr_table[i] = static_cast<int>(256.0 * std::sqrt((1.0 + t * t) / 2.0));
        }
        for (int i = 0; i < 64; ++i) {
            const float d = (static_cast<float>(i) + 0.5f) / 24.0f;
            const float falloff = 1.0f / std::exp(d * d);
            // A bell-shaped falloff over distance in steps of 1/24, scaled to 256: 255 in the
            // first entry, 0 in the last.
            PF_Graphics::filter_table[i] = static_cast<int>(256.0 * static_cast<double>(falloff));
        }
        PF_Graphics::gAATablesReady = true;
    });
}

bool IsUsableTarget(const PF_image* image)
{
    if (!pf_imageops_detail::IsAddressable(image))
        return false;
    // Multiplied in 64 bits, since 65536 bytes per row times 65536 rows would not fit an int.
    const int64_t bytes = static_cast<int64_t>(image->fRowBytes) * image->fHeight;
    return bytes <= pf_graphics_detail::kMaxBufferBytes;
}

// Makes any float finite. NaN is tested first because clamp compares, and every comparison with
// NaN is false, so it would pass through unchanged.
float LimitHuge(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, -1e30f, 1e30f);
}

}  // namespace

PF_Graphics::PF_Graphics()
{
    // The tables come first because ResetState calls SetColor, which looks in the system palette.
    BuildSharedTables();
    ResetState();
}

PF_Graphics::PF_Graphics(const PF_image* image) : PF_Graphics()
{
    // Inside a constructor a virtual call runs this class's version, so an override in a derived
    // class is not reached here. The result is dropped; an unusable image shows as a null
    // fImage.fPixels.
    AttachToImage(image);
}

PF_Graphics::~PF_Graphics() = default;

int PF_Graphics::AttachToImage(const PF_image* image)
{
    // The mask is sized for the old target and PushMask reuses whatever buffer it finds, so it
    // must go before the size changes.
    fMask.reset();
    fMaskDepth = 0;
    if (!image || !IsUsableTarget(image)) {
        fImage.fPixels = nullptr;
        fImage.fWidth = fImage.fHeight = 0;
        // Right and bottom are inclusive, so -1 makes the clip empty.
        fClipRect.Set(0, 0, -1, -1);
        fClipImage = fImage;
        return kErrNoImage;
    }
    fImage = *image;
    fClipRect.Set(0, 0, fImage.fWidth - 1, fImage.fHeight - 1);
    fClipImage = fImage;
    fBandTop = 0;
    fBandBottom = INT32_MAX;
    return 0;
}

void PF_Graphics::ResetState()
{
    SetColor(0, 0, 0, 255);
    SetPenWidth(1);
    // The font is not ours: one kept from an earlier drawer may be gone by now.
    fFont = nullptr;
    // Without a target the width and height are 0, which again gives the empty clip 0, 0, -1, -1.
    fClipRect.Set(0, 0, fImage.fWidth - 1, fImage.fHeight - 1);
    fClipImage = fImage;
    SetSmoothing(false);
    SetDrawMode(1);
    fBezierTolerance = 5.0f;
    fMaxBezierSegments = 128;
    fNoisy = false;
    fNoiseOnCurve = false;
    fExternalRaster = false;
    fNonZeroFill = false;
    fAgg.reset();
    fNoiseAmp = 8.0f;
    fNoiseScale = 32.0f;
    fNoiseSeed = 0;
}

// Packs the colour once for every pixel format, so that drawing can store it directly. Red 255,
// green 128, blue 0, alpha 255 gives 0x7E00 in 15 bits, 0xFC00 in 16 bits and 0x0080FFFF in 32
// bits. The 8-bit value is looked up by the 15-bit one, or is 0 while the palette has no inverse
// table.
void PF_Graphics::SetColor(const rgb_color& c)
{
    fColor = c;
    fColor15 = static_cast<uint16_t>(((c.r << 7) & 0x7C00) + ((c.g & 0xF8) << 2) + (c.b >> 3));
    fColor8 = PF_Palette::gSysPalette.fInverse ? PF_Palette::gSysPalette.fInverse[fColor15] : 0;
    fColor16 = static_cast<uint16_t>(((c.r & 0xF8) << 8) + ((c.g & 0xFC) << 3) + (c.b >> 3));
    fColor32 = c.a + (static_cast<uint32_t>(c.r) << 8) + (static_cast<uint32_t>(c.g) << 16) +
               (static_cast<uint32_t>(c.b) << 24);
}

void PF_Graphics::SetColor(int r, int g, int b, int a)
{
    SetColor(rgb_color{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                       static_cast<uint8_t>(a)});
}

void PF_Graphics::SetPenWidth(int width)
{
    fPenWidth = width;
}

void PF_Graphics::SetSmoothing(bool on)
{
    fSmoothing = on;
}

void PF_Graphics::SetDrawMode(unsigned int mode)
{
    // The mask bits mean nothing without a pushed level: mode 5 becomes 1, and mode 4 becomes 0
    // and then 1. With a level pushed the mode is kept whole.
    if (fMaskDepth == 0)
        mode &= 3;
    fDrawMode = mode == 0 ? 1 : mode;
}

void PF_Graphics::BeginDraw()
{
    // The flag and the index are set before the matrix is rebuilt, because ResetTransformMatrix
    // writes the level at fMatrixIndex and clears the flag again for a rotated view.
    fAxisAligned = true;
    fMatrixIndex = 0;
    ResetTransformMatrix();
    // Only the depth is reset; the mask buffer stays for the next PushMask.
    fMaskDepth = 0;
    if (fRaster)
        fRaster->SetDest(&fImage, nullptr);
    fCenter = PF_Vector2(static_cast<float>(fImage.fWidth) * 0.5f, static_cast<float>(fImage.fHeight) * 0.5f);
}

void PF_Graphics::EndDraw()
{
    fAxisAligned = true;
    fMatrixIndex = 0;
}

// --- Masks ---

void PF_Graphics::PushMask(bool fill)
{
    // Each level is one bit of a byte, so a ninth push is ignored. A push also changes nothing
    // when there is no target or the buffer cannot be had.
    if (fMaskDepth >= kMaxMaskLevels || !fImage.fPixels)
        return;
    const int64_t bytes = static_cast<int64_t>(fImage.fWidth) * fImage.fHeight;
    if (!fMask) {
        if (bytes > pf_graphics_detail::kMaxBufferBytes)
            return;
        fMask.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
        if (!fMask)
            return;
    }
    const int level = fMaskDepth;
    fMaskDepth = level + 1;
    // The third push has level 2, giving bit 0x04, clear bits 0xFB and all bits 0x07.
    fMaskBit = static_cast<uint8_t>(1u << level);
    fMaskClearBits = static_cast<uint8_t>(~fMaskBit);
    fMaskAllBits = static_cast<uint8_t>((1u << (level + 1)) - 1);
    uint8_t* mask = fMask.get();
    if (level == 0) {
        // The first level overwrites whole bytes, which also removes what earlier drawing left in
        // a reused buffer. Deeper levels change only their own bit and keep those below.
        std::memset(mask, fill ? 0xFF : 0, static_cast<size_t>(bytes));
    } else if (fill) {
        for (int64_t i = 0; i < bytes; ++i)
            mask[i] |= fMaskBit;
    } else {
        for (int64_t i = 0; i < bytes; ++i)
            mask[i] &= fMaskClearBits;
    }
}

void PF_Graphics::PopMask()
{
    if (fMaskDepth == 0)
        return;
    --fMaskDepth;
    if (fMaskDepth == 0) {
        // With no level left, passing the mode through SetDrawMode again strips its mask bits.
        SetDrawMode(fDrawMode);
        return;
    }
    // Recomputed for the level now on top: a depth of 2 gives bit 0x02 and all bits 0x03.
    fMaskBit = static_cast<uint8_t>(1u << (fMaskDepth - 1));
    fMaskClearBits = static_cast<uint8_t>(~fMaskBit);
    fMaskAllBits = static_cast<uint8_t>((1u << fMaskDepth) - 1);
}

void PF_Graphics::ClearMask()
{
    if (fMaskDepth == 0 || !fMask)
        return;
    const int64_t bytes = static_cast<int64_t>(fImage.fWidth) * fImage.fHeight;
    if (fMaskDepth == 1) {
        std::memset(fMask.get(), 0, static_cast<size_t>(bytes));
        return;
    }
    // Only the top level's bit is cleared, so the levels below keep their shapes.
    for (int64_t i = 0; i < bytes; ++i)
        fMask[i] &= fMaskClearBits;
}

void PF_Graphics::Clear(const rgb_color& color)
{
    PF_ImageOps::Clear(&fImage, color);
}

void PF_Graphics::Clear(int r, int g, int b, int a)
{
    Clear(rgb_color{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                    static_cast<uint8_t>(a)});
}

// --- Transforms ---

void PF_Graphics::ResetTransformMatrix()
{
    // Rewrites the current level only, from the view mode, rotation, pixel scaling, zoom and
    // offset.
    PF_Matrix& m = fMatrices[fMatrixIndex];
    m.Identity();
    const float width = static_cast<float>(fImage.fWidth), height = static_cast<float>(fImage.fHeight);
    if (fViewMode == 2) {
        const float s = fTargetPixelScaling == fViewPixelScaling ? 1.0f : static_cast<float>(fTargetPixelScaling);
        m.Translate(width * 0.5f / s, height * 0.5f / s, 0.0f);
        // In view mode 2 the unit is half the target height, and the negative factor turns y
        // upward. A target of 800 by 600 with s = 1 gets the translation (400, 300) and the scale
        // (300, -300).
        m.Scale(height * 0.5f / s, -height * 0.5f / s, 1.0f);
    }
    if (std::fabs(fViewRotation) > 1e-6f) {
        m.Rotate(2, fViewRotation);
        fAxisAligned = false;
    }
    if (fViewMode != 2)
        m.Scale(static_cast<float>(fViewPixelScaling), static_cast<float>(fViewPixelScaling), 1.0f);
    m.Scale(fViewZoom, fViewZoom, 1.0f);
    m.Translate(fViewOffset.x, fViewOffset.y, 0.0f);
}

// Groups nest as deep as documents let them, each pushing its transform: the
// stack grows past its first levels, so that every pop restores what its push
// kept.
void PF_Graphics::Push()
{
    if (fMatrixIndex >= kMostMatrixDepth - 1)
        return;
    // Growing the vector may move its matrices, so no reference to a level may be held across a
    // push.
    if (fMatrixIndex + 1 == static_cast<int>(fMatrices.size()))
        fMatrices.emplace_back();
    fMatrices[fMatrixIndex + 1] = fMatrices[fMatrixIndex];
    ++fMatrixIndex;
}

void PF_Graphics::Pop()
{
    // The base level is never popped; an extra Pop does nothing.
    if (fMatrixIndex > 0)
        --fMatrixIndex;
}

void PF_Graphics::Translate(float x, float y)
{
    fMatrices[fMatrixIndex].Translate(x, y, 0.0f);
}

void PF_Graphics::Scale(float x, float y)
{
    fMatrices[fMatrixIndex].Scale(x, y, 1.0f);
}

void PF_Graphics::Rotate(float radians)
{
    // Pop does not bring this flag back; BeginDraw and EndDraw set it again.
    fAxisAligned = false;
    fMatrices[fMatrixIndex].Rotate(2, radians);
}

void PF_Graphics::ApplyMatrix(const PF_Matrix& m)
{
    fAxisAligned = false;
    fMatrices[fMatrixIndex].Multiply(m);
}

void PF_Graphics::UseTargetPixels()
{
    fAxisAligned = false;
    fMatrices[fMatrixIndex].Identity();
}

PF_Graphics::Projected PF_Graphics::Project(float x, float y) const
{
    // The matrix is stored by columns and the point has z = 0, so the third column drops out. The
    // results are not yet divided by w.
    const float* m = fMatrices[fMatrixIndex].m;
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[2] * x + m[6] * y + m[14],
            m[3] * x + m[7] * y + m[15]};
}

bool PF_Graphics::WorldToScreen(const PF_Vector2& p, PF_Point& out) const
{
    const Projected q = Project(p.x, p.y);
    // Written as a negation so that a NaN w is rejected too, along with points on or behind the
    // view plane.
    if (!(q.w > 0.0f)) {
        out.Set(-10, -10);
        return false;
    }
    // Wide division: the lowest int over a scaling of -1 does not fit an int.
    const int64_t scaling = fViewPixelScaling != 0 ? fViewPixelScaling : 1;
    auto scaled = [scaling](float v) {
        // Rounds to a target pixel first, then divides toward zero: pixel 7 at a scaling of 2 is
        // view point 3.
        return pf_saturate::SaturateToInt(static_cast<double>(RoundHalfAway(v) / scaling));
    };
    out.Set(scaled(q.x / q.w), scaled(q.y / q.w));
    return true;
}

bool PF_Graphics::WorldToScreen(const PF_Vector2& p, PF_Vector2& out) const
{
    const Projected q = Project(p.x, p.y);
    if (!(q.w > 0.0f)) {
        out = PF_Vector2(-2.0f, 1.1f);
        return false;
    }
    const float half = static_cast<float>(fImage.fHeight) * 0.5f;
    // Measured from the target's centre in half heights, with y upward. On 800 by 600, target
    // pixel (700, 0) becomes (1, 1).
    out = PF_Vector2((q.x / q.w - static_cast<float>(fImage.fWidth) * 0.5f) / half, (half - q.y / q.w) / half);
    return true;
}

void PF_Graphics::ScreenToWorld(const PF_Point& p, PF_Vector2& out) const
{
    PF_Matrix inverse = fMatrices[fMatrixIndex];
    inverse.Invert();
    const float* q = inverse.m;
    const float x = static_cast<float>(p.x) * static_cast<float>(fViewPixelScaling);
    const float y = static_cast<float>(p.y) * static_cast<float>(fViewPixelScaling);
    const float w = q[3] * x + q[7] * y + q[15];
    // A tiny or negative w would blow up or flip the result, so a fixed large factor replaces the
    // division, and LimitHuge then keeps the coordinates finite.
    const float k = w < 1e-6f ? 1000000.0f : 1.0f / w;
    out = PF_Vector2(LimitHuge((q[0] * x + q[4] * y + q[12]) * k), LimitHuge((q[1] * x + q[5] * y + q[13]) * k));
}

void PF_Graphics::ScreenToWorld(const PF_Point& p, PF_Vector3& out) const
{
    PF_Matrix inverse = fMatrices[fMatrixIndex];
    inverse.Invert();
    const float* q = inverse.m;
    const float x = static_cast<float>(p.x) * static_cast<float>(fViewPixelScaling);
    const float y = static_cast<float>(p.y) * static_cast<float>(fViewPixelScaling);
    // Unlike the two-dimensional form, this returns x, y and z without dividing by w or limiting
    // them.
    out = PF_Vector3(q[0] * x + q[4] * y + q[12], q[1] * x + q[5] * y + q[13], q[2] * x + q[6] * y + q[14]);
}

// Measures the local scale by projecting two points 0.02 apart on a diagonal around the given one
// and dividing their distance by a hundredth of the target height. In view mode 2 at zoom 1, a
// height of 600 scales by 300, so the distance is 6 and the result 6 / 6 = 1.
float PF_Graphics::CurrentScale(bool divideByZoom, PF_Vector2 at) const
{
    const float offset = 0.00707107f;
    const Projected a = Project(at.x - offset, at.y - offset);
    const Projected b = Project(at.x + offset, at.y + offset);
    // The cap drops from 1000000 to 10 when either point has z beyond w.
    const float limit = (a.w - a.z < 0.0f || b.w - b.z < 0.0f) ? 10.0f : 1000000.0f;
    auto perspective = [](const Projected& p) { return std::fabs(p.w) < 1e-6f ? 10.0f : 1.0f / p.w; };
    const float ka = perspective(a), kb = perspective(b);
    const float dx = a.x * ka - b.x * kb, dy = a.y * ka - b.y * kb, dz = a.z * ka - b.z * kb;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    float result = std::min(limit, d / (static_cast<float>(fImage.fHeight) / 100.0f));
    if (divideByZoom)
        result /= fViewZoom;
    return result;
}

// --- Clipping, pixels, picking ---

void PF_Graphics::SetClipRect(PF_Rect r)
{
    PF_Point a = MapCorner(static_cast<float>(r.left), static_cast<float>(r.top));
    PF_Point b = MapCorner(static_cast<float>(r.right), static_cast<float>(r.bottom));
    const int maxX = std::max(fImage.fWidth - 1, 0), maxY = std::max(fImage.fHeight - 1, 0);
    // Both corners are clamped into the target, so the pixel address taken below lies inside it
    // and the clip is at least one pixel wide and high.
    for (PF_Point* p : {&a, &b}) {
        p->x = std::clamp(p->x, 0, maxX);
        p->y = std::clamp(p->y, 0, maxY);
    }
    // The transform may mirror or rotate the rectangle, so the corners are put in order again.
    fClipRect.Set(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    fClipImage = fImage;
    if (!fImage.fPixels)
        return;
    // The clip view shares the target's pixels and row size; only its origin and extent differ.
    // Columns 10 to 19 give a width of 10.
    fClipImage.fPixels = pf_imageops_detail::Pixel(&fImage, fClipRect.left, fClipRect.top);
    fClipImage.fWidth = fClipRect.right - fClipRect.left + 1;
    fClipImage.fHeight = fClipRect.bottom - fClipRect.top + 1;
}

uint32_t PF_Graphics::PixelColor(int x, int y, bool targetPixels) const
{
    if (!fImage.fPixels)
        return 0;
    if (!targetPixels) {
        x *= fViewPixelScaling;
        y *= fViewPixelScaling;
    }
    if (x < 0 || y < 0 || x >= fImage.fWidth || y >= fImage.fHeight)
        x = y = 0;
    if (fImage.fDepth == 24)
        return 0;
    rgb_color c{};
    if (!fImage.ReadColor(x, y, &c, PF_Palette::gSysPalette.fColors))
        return 0;
    // Red is in the low byte here, whereas fColor32 has alpha there, so the two words cannot be
    // compared directly.
    return c.r + (static_cast<uint32_t>(c.g) << 8) + (static_cast<uint32_t>(c.b) << 16) +
           (static_cast<uint32_t>(c.a) << 24);
}

void PF_Graphics::FillImageWithPixelScaling(PF_image* out, PF_Rect r) const
{
    *out = fImage;
    const int s = fViewPixelScaling;
    // The inclusive right and bottom edges grow to the last pixel of their view point: at a
    // scaling of 2, points 3 to 4 become pixels 6 to 9.
    if (s >= 2)
        r.Set(s * r.left, s * r.top, s * (r.right + 1) - 1, s * (r.bottom + 1) - 1);
    r.Normalize();
    // When the rectangle misses the target, out remains a view of the whole target.
    if (!fImage.fPixels || r.right < 0 || r.bottom < 0 || r.top >= fImage.fHeight || r.left >= fImage.fWidth)
        return;
    const int left = std::max(r.left, 0), top = std::max(r.top, 0);
    const int right = std::min(r.right, fImage.fWidth - 1), bottom = std::min(r.bottom, fImage.fHeight - 1);
    out->fPixels = pf_imageops_detail::Pixel(&fImage, left, top);
    out->fWidth = right - left + 1;
    out->fHeight = bottom - top + 1;
}

void PF_Graphics::BeginPicking(PF_Point p, int radius)
{
    // Scaled in 64 bits: a point or square a script names may outgrow an int.
    const int64_t x = int64_t{p.x} * fViewPixelScaling, y = int64_t{p.y} * fViewPixelScaling;
    const int64_t r = int64_t{radius} * fViewPixelScaling;
    if (!fImage.fPixels || x < 0 || y < 0 || x >= fImage.fWidth || y >= fImage.fHeight) {
        // The negative point makes Pick return false until a valid point is set.
        fPickPoint.Set(-1, -1);
        return;
    }
    p.Set(static_cast<int>(x), static_cast<int>(y));
    fPickPoint = p;
    auto clampTo = [](int64_t v, int size) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, size - 1)); };
    // The square is cut at the target's edges: point (2, 5) with radius 3 at a scaling of 1 covers
    // columns 0 to 5 and rows 2 to 8, if the target is that large.
    fPickRect[0] = clampTo(p.x - r, fImage.fWidth);
    fPickRect[1] = clampTo(p.x + r, fImage.fWidth);
    fPickRect[2] = clampTo(p.y - r, fImage.fHeight);
    fPickRect[3] = clampTo(p.y + r, fImage.fHeight);
    const uint8_t* pixel = pf_imageops_detail::Pixel(&fImage, fPickRect[0], fPickRect[2]);
    // The top left pixel stands for the whole square, so the square must have one uniform value
    // when picking begins; otherwise the first Pick reports a change without any drawing.
    fPickValue8 = *pixel;
    if (fImage.fBytesPerPixel >= 2)
        fPickValue16 = Load16(pixel);
    if (fImage.fBytesPerPixel == 4)
        fPickValue32 = Load32(pixel);
}

bool PF_Graphics::Pick()
{
    const int bytesPerPixel = fImage.fBytesPerPixel;
    if (!fImage.fPixels || fPickPoint.x < 0 || fPickPoint.y < 0 || bytesPerPixel == 3)
        return false;
    bool changed = false;
    // The walk goes on after the first difference, because every changed pixel has to be put back
    // before the next candidate is drawn. Whole pixel values are compared, so on 32-bit targets a
    // change of alpha alone counts.
    for (int y = fPickRect[2]; y <= fPickRect[3]; ++y) {
        uint8_t* pixel = pf_imageops_detail::Pixel(&fImage, fPickRect[0], y);
        for (int x = fPickRect[0]; x <= fPickRect[1]; ++x, pixel += bytesPerPixel) {
            if (bytesPerPixel == 4 && Load32(pixel) != fPickValue32) {
                Store32(pixel, fPickValue32);
                changed = true;
            } else if (bytesPerPixel == 2 && Load16(pixel) != fPickValue16) {
                Store16(pixel, fPickValue16);
                changed = true;
            } else if (bytesPerPixel == 1 && *pixel != fPickValue8) {
                *pixel = fPickValue8;
                changed = true;
            }
        }
    }
    return changed;
}
