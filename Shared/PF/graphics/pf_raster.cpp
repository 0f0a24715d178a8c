/*
 * Turns a convex polygon into horizontal pixel spans and paints them in one of several fill types.
 * Both draw calls send the corners through SetUpVertices, which scales them in place and finds the
 * topmost one. WalkPolygon then follows the two edge chains down from that corner and passes one
 * pair of edge records per row to the virtual Scanline or Scanline_f. SetDest has to run before
 * anything is drawn, because it binds the target, prepares the alpha tables used for blending and
 * fills the shared shading tables. SetColor depends on it too, since the 8-bit colour is looked up
 * in the palette SetDest copied.
 */
#include "pf_raster.h"

#include "pf_imageops.h"
#include "pf_imageops_p.h"
#include "pf_saturate_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Shared by every rasteriser in the process and all zero until the first SetDest fills them, so
// lit fills must not read them earlier.
uint32_t PF_Raster::gShadingTable32[256][256];
uint16_t PF_Raster::gShadingTable15[256][256];
uint8_t PF_Raster::gShadingTable8[256][256];
bool PF_Raster::gTablesInit = false;

namespace {

using pf_imageops_detail::IsAddressable;
using pf_saturate::SaturateToInt;

// Slots of the eleven vertex values in a vertex and an edge record.
enum Slot { kX, kShade, kU, kV, kZ, kY, kW, kR, kG, kB, kA, kSlots };

// Largest whole value an edge record takes from a corner; 16.16 itself ends just below 32768. The
// two constants below are this limit shifted left by 16 bits: 32760 is 0x7FF8, giving 0x7FF80000.
constexpr int kFixedLimit = 32760;
constexpr int kFixedLow = static_cast<int>(0x80080000u);   // -32760 in 16.16
constexpr int kFixedHigh = 0x7FF80000;                      // +32760 in 16.16

float Limit(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// The vertex is read as an array of floats starting at x, so Slot must keep exactly the field
// order of PF_vertex. Reordering either one alone would mix up the channels.
const float* Values(const PF_vertex& vertex)
{
    return &vertex.x;
}

// The range is tested before the multiplication, so a far-off position ends at the limit with its
// sign kept. For example 1.5 becomes 98304 and 50000 becomes 0x7FF80000.
int FixedValue(float value)
{
    if (value < -kFixedLimit)
        return kFixedLow;
    if (value > kFixedLimit)
        return kFixedHigh;
    return SaturateToInt(value * 65536.0f);
}

// Limits a per-row slope as FixedValue limits a position. Nearly horizontal edges reach these
// limits, because a large change in x is divided by a tiny change in y.
int FixedStep(float slope)
{
    if (slope < -kFixedLimit)
        return kFixedLow;
    return SaturateToInt((slope < kFixedLimit ? slope : static_cast<float>(kFixedLimit)) * 65536.0f);
}

// Writes only the listed slots, and leaves the others as they were. WalkPolygon zeroes its records
// first, so a slot that is never listed stays 0 with a step of 0.
void PrepFixedSlots(const float* from, const float* to, int* start, int* step, int row, const Slot* slots,
                    int slotCount)
{
    const float dy = to[kY] - from[kY];
    // A horizontal edge has no height to divide by, so the factor becomes 1 to keep the slope
    // finite.
    const float k = dy == 0.0f ? 1.0f : 1.0f / dy;
    // Values are taken at the row's centre, not at the corner. An edge from x 4, y 10.2 to x 24, y
    // 20.2 has slope 2; at row 10 the distance is 10.5 - 10.2 = 0.3, so x starts at 4.6.
    const float f = static_cast<float>(row) + 0.5f - from[kY];
    for (int i = 0; i < slotCount; ++i) {
        const Slot e = slots[i];
        const float slope = (to[e] - from[e]) * k;
        start[e] = FixedValue(from[e] + f * slope);
        step[e] = FixedStep(slope);
    }
}

// Float counterpart of PrepFixedSlots with no range limits. It fills every slot but y, which the
// walk tracks through the row number instead.
void PrepFloat(const float* from, const float* to, float* start, float* step, int row)
{
    const float dy = to[kY] - from[kY];
    const float k = dy == 0.0f ? 1.0f : 1.0f / dy;
    const float f = static_cast<float>(row) + 0.5f - from[kY];
    for (int e = 0; e < kSlots; ++e) {
        if (e == kY)
            continue;
        const float slope = (to[e] - from[e]) * k;
        start[e] = from[e] + f * slope;
        step[e] = slope;
    }
}

// Copying through memcpy allows a pixel at any byte address, where a cast pointer would need
// alignment. The value keeps the machine's own byte order, as it does in the three helpers that
// follow.
uint32_t Load32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void Store32(uint8_t* p, uint32_t value)
{
    std::memcpy(p, &value, 4);
}

uint16_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

void Store16(uint8_t* p, uint16_t value)
{
    std::memcpy(p, &value, 2);
}

// Alpha sits in the lowest byte, then red, green and blue: 0x11, 0x22, 0x33 with alpha 0xFF gives
// 0x332211FF. The fields are added, so a channel above 255 would carry into the next one; callers
// clamp first.
uint32_t Pack32(int r, int g, int b, int a)
{
    return static_cast<uint32_t>(a) + (static_cast<uint32_t>(r) << 8) + (static_cast<uint32_t>(g) << 16) +
           (static_cast<uint32_t>(b) << 24);
}

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Texel t over pixel d with weight a: colour through the alpha tables, alpha added.
uint32_t BlendOver(uint32_t t, uint32_t d, int a)
{
    // The weight indexes the table directly, so it must be 0 to 255. Alpha is a capped sum: a
    // pixel alpha of 200 with weight 100 ends at 255.
    const auto& m = PF_ImageOps::gAlphaMask;
    const int r = m[a][Channel(t, 8)] + m[255 - a][Channel(d, 8)];
    const int g = m[a][Channel(t, 16)] + m[255 - a][Channel(d, 16)];
    const int b = m[a][Channel(t, 24)] + m[255 - a][Channel(d, 24)];
    const int alpha = std::min(255, Channel(d, 0) + a);
    return Pack32(std::min(r, 255), std::min(g, 255), std::min(b, 255), alpha);
}

// Takes 64 bits because stepped span values can leave the int range before they are clamped.
int ClampByte(int64_t value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : static_cast<int>(value));
}

int ClampByteF(float value)
{
    return ClampByte(SaturateToInt(value));
}

// A cell holds five bits each of red, green and blue, 32768 in all, and the mask keeps the index
// inside that range. A palette without an inverse table maps every colour to index 0.
uint8_t InverseEntry(const PF_palette& palette, int cell)
{
    return palette.fInverse ? palette.fInverse[cell & 0x7FFF] : 0;
}

void BuildShadingTables(const PF_palette& palette)
{
    for (int i = 0; i < 256; ++i) {
        // Without a colour table each entry counts as opaque black, 0xFF being alpha alone.
        const uint32_t colour = palette.fColors ? palette.fColors[i] : 0xFF;
        const float channels[3] = {static_cast<float>(Channel(colour, 8)), static_cast<float>(Channel(colour, 16)),
                                   static_cast<float>(Channel(colour, 24))};
        for (int j = 0; j < 256; ++j) {
            int lit[3];
            for (int k = 0; k < 3; ++k) {
                const float c = channels[k];
                float value = c;
                // Levels below 128 scale towards black and those above move towards white. A
                // channel of 100 gives 50 at level 64, stays 100 at 128, becomes 178 at 192 and
                // reaches 255 at 255.
                if (j < 128)
                    value = std::min(c * static_cast<float>(j) / 128.0f, 255.05f);
                else if (j > 128)
                    value = std::min(std::max(c + (255.0f - c) * static_cast<float>(j - 128) / 127.0f, 0.0f), 255.05f);
                lit[k] = std::min(255, static_cast<int>(value));
            }
            // Drops the low three bits of each channel to form the 15-bit cell, which is both the
            // 16-bit table's pixel and the key for the 8-bit palette index.
            const int cell = ((lit[0] >> 3) << 10) + ((lit[1] >> 3) << 5) + (lit[2] >> 3);
            PF_Raster::gShadingTable32[i][j] = Pack32(lit[0], lit[1], lit[2], 255);
            PF_Raster::gShadingTable15[i][j] = static_cast<uint16_t>(cell);
            PF_Raster::gShadingTable8[i][j] = InverseEntry(palette, cell);
        }
    }
}

// One row's step of an edge value: fixed-point values saturate, so that edges
// running far outside the target cannot wrap round into it.
int Advance(int value, int step)
{
    // The sum is formed in 64 bits, so it cannot overflow before it is clamped.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(value) + step, INT32_MIN, INT32_MAX));
}

// Overload for float records, so WalkPolygon can step either kind with the same call. Floats do
// not wrap round, so no clamp is needed.
float Advance(float value, float step)
{
    return value + step;
}

// Shared edge walk of both walkers: rows whose centre lies below the top vertex
// and at or above the bottom one are filled, one span per row.
template <typename Value, typename Prep, typename Span>
void WalkPolygon(const PF_poly& poly, int topIndex, float minY, int height, Prep prep, Span span)
{
    const int count = poly.count;
    // First row whose centre is strictly below the top corner: minY 10.2 gives row 10, while 10.5
    // gives row 11. Together with the end rule in takeEdges, polygons that meet at a horizontal
    // edge neither overlap nor leave a gap.
    int row = SaturateToInt(std::floor(minY - 0.5f)) + 1;
    // Rows above the target are never painted; starting at row 0 prepares the
    // edges there directly instead of stepping through every hidden row.
    if (row < 0)
        row = 0;
    Value left[kSlots] = {}, leftStep[kSlots] = {}, right[kSlots] = {}, rightStep[kSlots] = {};
    int leftIndex = topIndex, rightIndex = topIndex;
    // Ends set before the first row make both sides fetch an edge on the first pass.
    int leftEnd = row - 1, rightEnd = row - 1;
    // Counts edges not yet taken, shared by both sides. Since the chains go round in opposite
    // directions, the walk is complete once the count reaches 0, and the limit also stops it from
    // circling forever.
    int budget = count;
    // Moves one side to its next edge that reaches below the current row. Edges that end sooner,
    // including horizontal ones and those hidden above the target, are passed over but still use
    // up the budget.
    auto takeEdges = [&](int& index, int& endRow, Value* record, Value* step, int direction) {
        do {
            const int next = (index + direction + count) % count;
            prep(Values(poly.pts[index]), Values(poly.pts[next]), record, step, row);
            // First row no longer covered by this edge. An end at y 12.5 gives 13, so row 12 with
            // its centre at 12.5 is still filled; an end at 12.4 gives 12.
            endRow = SaturateToInt(std::floor(poly.pts[next].y + 0.5f));
            index = next;
            --budget;
        } while (endRow <= row && budget != 0);
    };
    for (;;) {
        if (budget != 0 && row >= leftEnd)
            takeEdges(leftIndex, leftEnd, left, leftStep, -1);
        if (budget != 0 && row >= rightEnd)
            takeEdges(rightIndex, rightEnd, right, rightStep, +1);
        while (row < height && row < leftEnd && row < rightEnd) {
            if (row >= 0) {
                // Which chain lies on the left depends on the winding, so x is compared on each
                // row and the span routines receive the smaller x first.
                if (left[kX] < right[kX])
                    span(row, left, right);
                else
                    span(row, right, left);
            }
            // Both records advance together with the row, so they describe the current row's
            // centre even after only one side has changed edge.
            for (int e = 0; e < kSlots; ++e) {
                left[e] = Advance(left[e], leftStep[e]);
                right[e] = Advance(right[e], rightStep[e]);
            }
            ++row;
        }
        // The test comes after the rows are filled, because the last edge taken still has its own
        // rows to paint.
        if (row >= height || budget == 0)
            return;
    }
}

}  // namespace

// Pixel extents of the scaled corners, used to reject polygons outside the target, plus the index
// of the topmost corner, where both edge chains begin.
struct PF_Raster::Bounds {
    float minX, maxX, minY, maxY;
    int top;
};

PF_Raster::PF_Raster() = default;

// Frees only the row pointer arrays; the texture and opacity pixels belong to the caller.
PF_Raster::~PF_Raster()
{
    std::free(fTextureRows);
    std::free(fOpacityRows);
}

void PF_Raster::SetDest(const PF_image* image, const PF_palette* palette)
{
    if (!palette) {
        PF_Palette::SystemPalette();
        palette = &PF_Palette::gSysPalette;
    }
    PF_ImageOps::InitAlphaTables();
    // The image record is copied, so later changes to the caller's record have no effect until
    // SetDest is called again. A null image leaves a default record, which the draw calls test
    // before painting.
    fDest = image ? *image : PF_image();
    fPalette = *palette;
    fHalfWidth = static_cast<float>(fDest.fWidth) * 0.5f;
    fHalfHeight = static_cast<float>(fDest.fHeight) * 0.5f;
    // The first palette seen fills the tables; a lock-free once keeps a second
    // thread from reading them half-built.
    static std::once_flag once;
    // The lambda runs once in the process, and threads arriving meanwhile wait for it to finish.
    // Later palettes therefore do not rebuild the tables.
    std::call_once(once, [palette] {
        BuildShadingTables(*palette);
        gTablesInit = true;
    });
}

// Keeps the colour in every pixel format so that flat fills need no conversion. Red 255, green
// 128, blue 64 gives 0xFC08 in 5-6-5 and 0x7E08 in 5-5-5.
void PF_Raster::SetColor(unsigned char r, unsigned char g, unsigned char b)
{
    fColor32 = Pack32(r, g, b, 255);
    fColor16 = static_cast<uint16_t>(((r & 0xF8) << 8) + ((g & 0xFC) << 3) + (b >> 3));
    fColor15 = static_cast<uint16_t>(((r & 0xF8) << 7) + ((g & 0xF8) << 2) + (b >> 3));
    // Looked up in the palette bound at this moment; after SetDest changes the palette, the index
    // stays as it was until SetColor is called again.
    fColor8 = InverseEntry(fPalette, fColor15);
}

// Copies the image record and lists the start of each pixel row. The list points into the caller's
// pixels, so they must stay in place while the image is bound. A null or unusable image clears the
// binding.
static void SetRows(const PF_image* image, PF_image* record, uint8_t*** rows)
{
    if (!image || !IsAddressable(image)) {
        record->fPixels = nullptr;
        std::free(*rows);
        *rows = nullptr;
        return;
    }
    // Must be worked out before the record is overwritten, because it compares the old height with
    // the new. An array of the same height is kept and only its pointers are refilled.
    const bool reuse = record->fPixels && *rows && record->fHeight == image->fHeight;
    *record = *image;
    if (!reuse) {
        std::free(*rows);
        *rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * static_cast<size_t>(image->fHeight)));
        if (!*rows) {
            // With no memory for the rows the image counts as unbound, and texture reads find null
            // pixels and return nothing.
            record->fPixels = nullptr;
            return;
        }
    }
    for (int k = 0; k < image->fHeight; ++k)
        (*rows)[k] = pf_imageops_detail::Row(image, k);
}

void PF_Raster::SetTexture(const PF_image* image)
{
    SetRows(image, &fTexture, &fTextureRows);
}

void PF_Raster::SetOpacityMap(const PF_image* image)
{
    SetRows(image, &fOpacityMap, &fOpacityRows);
}

// Converts the corners to pixels and 0 to 255 values in place and gathers the bounds. False means
// there is nothing to walk, but some or all corners may already have been rewritten, so the same
// record cannot be submitted again.
bool PF_Raster::SetUpVertices(PF_poly* poly, bool fixedWalker, Bounds* bounds)
{
    const int type = poly->type;
    // The fixed walker's type 2 reads neither shade nor alpha, and PrepIncYGouraud does not load
    // them, so they are left unscaled.
    const bool gouraudOnly = fixedWalker && type == 2;
    // Types below 7 keep u and v as given, so the texture callback of types 5 and 6 receives the
    // caller's own coordinates.
    const bool scaleTexture = fixedWalker ? (type >= 7 && type <= 15) : type >= 7;
    const float width = static_cast<float>(fDest.fWidth);
    const float height = static_cast<float>(fDest.fHeight);
    *bounds = {INFINITY, -INFINITY, INFINITY, -INFINITY, 0};
    for (int i = 0; i < poly->count; ++i) {
        PF_vertex& p = poly->pts[i];
        // Both axes scale by half the height, which keeps shapes undistorted on wide targets. On a
        // 200 by 100 target the point (1, 1) lands at x 150, y 0.
        p.x = p.x * fHalfHeight + fHalfWidth;
        p.y = fHalfHeight - p.y * fHalfHeight;
        // An infinite or undefined position would spoil the row arithmetic of the walk, so the
        // whole polygon is refused.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        p.z = Limit(p.z * 32768.0f, -32768.0f, 32768.0f);
        p.r = Limit(p.r * 255.0f, 0.0f, 255.0f);
        p.g = Limit(p.g * 255.0f, 0.0f, 255.0f);
        p.b = Limit(p.b * 255.0f, 0.0f, 255.0f);
        if (!gouraudOnly) {
            p.shade = Limit(p.shade * 255.0f, 0.0f, 255.0f);
            p.a = Limit(p.a * 255.0f, 0.0f, 255.0f);
        }
        if (scaleTexture) {
            p.u *= static_cast<float>(fTexture.fWidth);
            p.v *= static_cast<float>(fTexture.fHeight);
            if (fTextureWrap == 0) {
                // Clamp mode limits the corners themselves, before interpolation. With a width of
                // 64, u = 1 scales to 64 and is held at 63, the last texel.
                p.u = Limit(p.u, 0.0f, std::max(0.0f, static_cast<float>(fTexture.fWidth - 1)));
                p.v = Limit(p.v, 0.0f, std::max(0.0f, static_cast<float>(fTexture.fHeight - 1)));
            }
        }
        bounds->minX = std::min(bounds->minX, p.x);
        bounds->maxX = std::max(bounds->maxX, p.x);
        bounds->maxY = std::max(bounds->maxY, p.y);
        // The strict comparison keeps the first of several equally high corners; the walk then
        // passes over the flat edge between them.
        if (p.y < bounds->minY) {
            bounds->minY = p.y;
            bounds->top = i;
        }
    }
    return !(bounds->maxY < 0.0f || bounds->maxX < 0.0f || bounds->minX >= width || bounds->minY >= height);
}

bool PF_Raster::DrawPoly(PF_poly* poly)
{
    if (!poly)
        return false;
    const bool gouraud = poly->type == 2;
    if (poly->count <= 0 || poly->count > PF_poly::kMaxVertices)
        return gouraud;
    if (!IsAddressable(&fDest))
        return gouraud;
    Bounds bounds;
    if (!SetUpVertices(poly, true, &bounds))
        return gouraud;
    // Scanline is virtual, so a derived rasteriser's version receives the spans.
    auto span = [this, poly](int row, int* l, int* r) { Scanline(row, l, r, poly->type); };
    if (gouraud)
        WalkPolygon<int>(*poly, bounds.top, bounds.minY, fDest.fHeight, PrepIncYGouraud, span);
    else
        WalkPolygon<int>(*poly, bounds.top, bounds.minY, fDest.fHeight, PrepIncY, span);
    return true;
}

// Returns true once the walk has run, even if the target is not 32-bit and Scanline_f therefore
// paints nothing. Unlike DrawPoly, it has no exception for type 2.
bool PF_Raster::DrawPoly_f(PF_poly* poly)
{
    if (!poly || poly->count <= 0 || poly->count > PF_poly::kMaxVertices || !IsAddressable(&fDest))
        return false;
    Bounds bounds;
    if (!SetUpVertices(poly, false, &bounds))
        return false;
    WalkPolygon<float>(*poly, bounds.top, bounds.minY, fDest.fHeight, PrepFloat,
                       [this, poly](int row, float* l, float* r) { Scanline_f(row, l, r, poly->type); });
    return true;
}

void PF_Raster::PrepIncY(const float* from, const float* to, int* start, int* step, int row)
{
    static constexpr Slot kAll[] = {kX, kShade, kU, kV, kZ, kW, kR, kG, kB, kA};
    PrepFixedSlots(from, to, start, step, row, kAll, 10);
}

void PF_Raster::PrepIncYGouraud(const float* from, const float* to, int* start, int* step, int row)
{
    // Shade, u, v, w and alpha are absent and so stay 0 along the edge, which saves work on each
    // new edge.
    static constexpr Slot kColour[] = {kX, kZ, kR, kG, kB};
    PrepFixedSlots(from, to, start, step, row, kColour, 5);
}

// Reads the texel at a texel position in the given pixel size. Positions
// outside the texture clamp (wrap 0), tile (wrap 1) or read nothing (wrap 2);
// a texture of another pixel size reads nothing.
bool PF_Raster::ReadTexel(int64_t u, int64_t v, int bytesPerPixel, uint32_t* texel) const
{
    if (!fTexture.fPixels || !fTextureRows || fTexture.fBytesPerPixel != bytesPerPixel)
        return false;
    const int64_t w = fTexture.fWidth, h = fTexture.fHeight;
    if (fTextureWrap == 1) {
        // The remainder of a negative number is negative, so the size is added before a second
        // remainder: -1 in a width of 64 becomes 63.
        u = ((u % w) + w) % w;
        v = ((v % h) + h) % h;
    } else if (fTextureWrap == 2) {
        if (u < 0 || v < 0 || u >= w || v >= h)
            return false;
    } else {
        u = std::clamp<int64_t>(u, 0, w - 1);
        v = std::clamp<int64_t>(v, 0, h - 1);
    }
    const uint8_t* p = fTextureRows[v] + u * bytesPerPixel;
    *texel = bytesPerPixel == 4 ? Load32(p) : (bytesPerPixel == 2 ? Load16(p) : *p);
    return true;
}

// Paints the pixels of one row whose centres lie between the edges, interpolating the values from
// the first pixel to the last. It then clips to the target and hands each pixel to
// PaintFixedPixel.
void PF_Raster::Scanline(int row, int* leftEdge, int* rightEdge, unsigned char type)
{
    const int width = fDest.fWidth;
    const int lx = leftEdge[kX], rx = rightEdge[kX];
    // 0x8000 is half a pixel. Edges at 2.3 and 5.7 paint columns 2 to 5, whose centres are 2.5 to
    // 5.5. Where one span ends at the x at which another starts, a centre exactly on that x goes
    // to the span on its left.
    const int first = lx > 0x7FFF ? ((lx - 0x8000) >> 16) + 1 : (lx - 0x8000) >> 16;
    int last = rx < 0x8000 ? ((rx - 0x8000) >> 16) - 1 : (rx - 0x8000) >> 16;
    if (last < first || last < 0 || first >= width || type > 14 || row < 0 || row >= fDest.fHeight)
        return;
    static constexpr Slot kStepped[] = {kShade, kU, kV, kR, kG, kB, kA};
    int64_t values[kSlots] = {}, steps[kSlots] = {};
    const int64_t spanLength = static_cast<int64_t>(last) - first;
    for (Slot e : kStepped) {
        values[e] = leftEdge[e];
        // The left edge's value belongs to the first pixel and the right edge's to the last. Red
        // from 0 to 255 over columns 2 to 5 takes three steps of 85. A single pixel has no step.
        steps[e] = spanLength == 0 ? 0 : (static_cast<int64_t>(rightEdge[e]) - leftEdge[e]) / spanLength;
    }
    int x = first;
    if (x < 0) {
        // Moves the values past the columns hidden to the left of the target, so that column 0
        // gets the value it would have had.
        for (Slot e : kStepped)
            values[e] += steps[e] * -static_cast<int64_t>(x);
        x = 0;
    }
    // Cut only after the steps are known; clipping sooner would squeeze the gradient into the
    // visible part.
    if (last > width - 1)
        last = width - 1;
    uint8_t* pixel = pf_imageops_detail::Pixel(&fDest, x, row);
    const int bytesPerPixel = fDest.fBytesPerPixel;
    for (; x <= last; ++x, pixel += bytesPerPixel) {
        PaintFixedPixel(pixel, type, values);
        for (Slot e : kStepped)
            values[e] += steps[e];
    }
}

// Applies one fill type to one pixel at the target's depth. Types that need no texel return early;
// the others need a texture of the same pixel size as the target and leave the pixel alone without
// one.
void PF_Raster::PaintFixedPixel(uint8_t* pixel, unsigned char type, const int64_t* values)
{
    const int bytesPerPixel = fDest.fBytesPerPixel;
    auto store = [&](uint32_t value) {
        if (bytesPerPixel == 4)
            Store32(pixel, value);
        else if (bytesPerPixel == 2)
            Store16(pixel, static_cast<uint16_t>(value));
        else if (bytesPerPixel == 1)
            *pixel = static_cast<uint8_t>(value);
    };
    auto load = [&]() -> uint32_t {
        return bytesPerPixel == 4 ? Load32(pixel) : (bytesPerPixel == 2 ? Load16(pixel) : *pixel);
    };
    const int shade = ClampByte(values[kShade] >> 16);
    const int64_t u = values[kU] >> 16, v = values[kV] >> 16;
    // The colour is a palette index from 0 to 255, either the flat 8-bit colour or a texel of an
    // 8-bit texture, whatever the target's depth.
    auto shaded = [&](int colour) -> uint32_t {
        if (bytesPerPixel == 4)
            return gShadingTable32[colour][shade];
        return bytesPerPixel == 2 ? gShadingTable15[colour][shade] : gShadingTable8[colour][shade];
    };
    uint32_t texel = 0;
    switch (type) {
    case 0:
        store(bytesPerPixel == 4 ? fColor32 : (bytesPerPixel == 2 ? fColor15 : fColor8));
        return;
    case 1:
        store(shaded(fColor8));
        return;
    case 2:
    case 3: {
        const int r = ClampByte(values[kR] >> 16), g = ClampByte(values[kG] >> 16), b = ClampByte(values[kB] >> 16);
        const int cell = ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3);
        // Type 3 stores its alpha without blending. The narrower formats have no room for it, so
        // there types 2 and 3 paint the same.
        if (bytesPerPixel == 4)
            store(Pack32(r, g, b, type == 3 ? ClampByte(values[kA] >> 16) : 255));
        else
            store(bytesPerPixel == 2 ? static_cast<uint32_t>(cell) : InverseEntry(fPalette, cell));
        return;
    }
    case 7:
        if (ReadTexel(u, v, 1, &texel))
            store(shaded(static_cast<int>(texel)));
        return;
    default:
        break;
    }
    if (type == 14 && bytesPerPixel == 4) {
        rgb_color s;
        // Passes the position with its fraction, which the bilinear weights need; u and v above
        // have already lost it. An alpha of 0 also stands for no sample and leaves the pixel as it
        // is.
        SampleTexture(static_cast<int>(values[kU]), static_cast<int>(values[kV]), &s);
        if (s.a == 255)
            store(Pack32(s.r, s.g, s.b, 255));
        else if (s.a != 0)
            store(BlendOver(Pack32(s.r, s.g, s.b, s.a), load(), s.a));
        return;
    }
    if (type < 9 || !ReadTexel(u, v, bytesPerPixel, &texel))
        return;
    const uint32_t d = load();
    const bool wide = bytesPerPixel == 4;
    switch (type) {
    case 9:
        store(texel);
        break;
    case 10:
        // Halving first and masking the bit that slips in from the channel above lets all four
        // channels be added at once without a carry. Two channels of 255 give 127 + 127 = 254. A
        // target pixel with alpha 0 just takes the texel.
        store(wide && (d & 0xFF) ? ((texel >> 1) & 0x7F7F7F7F) + ((d >> 1) & 0x7F7F7F7F) : texel);
        break;
    case 11:
        if (wide && (d & 0xFF))
            store(Pack32(std::abs(Channel(d, 8) - Channel(texel, 8)), std::abs(Channel(d, 16) - Channel(texel, 16)),
                         std::abs(Channel(d, 24) - Channel(texel, 24)), 255));
        else
            store(texel);
        break;
    case 12:
    case 13:
    case 14:
        if (wide && type != 12) {
            const int a = Channel(texel, 0);
            if (a == 255)
                store(texel);
            else if (a != 0)
                store(BlendOver(texel, d, a));
        } else if (wide ? (texel & 0xFF) != 0 : (bytesPerPixel == 2 ? (texel & 0x8000) != 0 : texel != 0)) {
            // Reached by type 12 at every depth, and by 13 and 14 on narrower targets. A texel
            // counts as visible with non-zero alpha at 32 bits, the top bit set at 16 bits, or a
            // non-zero index at 8 bits.
            store(texel);
        }
        break;
    default:
        break;
    }
}

// Mixes the four texels around the position, first along both rows and then between them. The
// output is cleared first, so every early return yields a fully transparent colour.
void PF_Raster::SampleTexture(int u, int v, rgb_color* out) const
{
    *out = {0, 0, 0, 0};
    if (!fTexture.fPixels || !fTextureRows || fTexture.fBytesPerPixel != 4)
        return;
    const int wt = fTexture.fWidth, ht = fTexture.fHeight;
    float fu = static_cast<float>(u) / 65536.0f, fv = static_cast<float>(v) / 65536.0f;
    if (fTextureWrap == 2 && (fu < 0 || fv < 0 || fu >= static_cast<float>(wt) || fv >= static_cast<float>(ht)))
        return;
    if (fTextureWrap == 1) {
        // Brings the position into the first tile: -0.25 in a width of 64 becomes 63.75, between
        // columns 63 and 0.
        fu -= std::floor(fu / static_cast<float>(wt)) * static_cast<float>(wt);
        fv -= std::floor(fv / static_cast<float>(ht)) * static_cast<float>(ht);
    }
    const float floorU = std::floor(fu), floorV = std::floor(fv);
    // The right or lower neighbour may lie one past the end, so indices wrap in every mode: with a
    // size of 64, 64 becomes 0.
    auto wrapIndex = [](float value, int size) {
        const int64_t i = static_cast<int64_t>(value) % size;
        return static_cast<int>(i < 0 ? i + size : i);
    };
    const int x0 = wrapIndex(floorU, wt), x1 = wrapIndex(floorU + 1.0f, wt);
    const int y0 = wrapIndex(floorV, ht), y1 = wrapIndex(floorV + 1.0f, ht);
    const float wx = fu - floorU, wy = fv - floorV;

    struct Mixed {
        float a, c[3];
        bool bothClear;
    };
    auto mixRow = [&](int y) {
        uint32_t p = Load32(fTextureRows[y] + x0 * 4), q = Load32(fTextureRows[y] + x1 * 4);
        const bool bothClear = (p & 0xFF) == 0 && (q & 0xFF) == 0;
        // Only the colour is borrowed and alpha stays 0. Halfway between opaque red and clear
        // black this gives red 255 at alpha 127.5, where plain mixing would halve the red.
        if ((p & 0xFF) == 0)
            p = (p & 0xFF) | (q & 0xFFFFFF00);
        else if ((q & 0xFF) == 0)
            q = (q & 0xFF) | (p & 0xFFFFFF00);
        Mixed m;
        m.bothClear = bothClear;
        m.a = static_cast<float>(Channel(p, 0)) + static_cast<float>(Channel(q, 0) - Channel(p, 0)) * wx;
        for (int k = 0; k < 3; ++k)
            m.c[k] = static_cast<float>(Channel(p, 8 + 8 * k)) +
                     static_cast<float>(Channel(q, 8 + 8 * k) - Channel(p, 8 + 8 * k)) * wx;
        return m;
    };
    Mixed top = mixRow(y0), bottom = mixRow(y1);
    if (top.a < 0.000001f && bottom.bothClear)
        return;
    // The same borrowing between the two rows: a row with no alpha takes the other's colour, so
    // the vertical mix fades alpha without shifting the hue.
    if (top.a < 0.000001f)
        std::copy(bottom.c, bottom.c + 3, top.c);
    else if (bottom.a < 0.000001f)
        std::copy(top.c, top.c + 3, bottom.c);
    auto finish = [&](float a, float b) {
        return static_cast<uint8_t>(ClampByte(pf_saturate::RoundHalfAway(a + (b - a) * wy)));
    };
    out->a = finish(top.a, bottom.a);
    out->r = finish(top.c[0], bottom.c[0]);
    out->g = finish(top.c[1], bottom.c[1]);
    out->b = finish(top.c[2], bottom.c[2]);
}

// Float counterpart of Scanline that also serves the callback types. It tests columns at whole x
// positions instead of pixel centres, so edges at 2.3 and 5.7 paint columns 3 to 5.
void PF_Raster::Scanline_f(int row, float* leftEdge, float* rightEdge, unsigned char type)
{
    if (fDest.fBytesPerPixel != 4 || row < 0 || row >= fDest.fHeight)
        return;
    const int width = fDest.fWidth;
    const float lx = leftEdge[kX], rx = rightEdge[kX];
    const int first = SaturateToInt(std::trunc(lx)) + (lx >= 0.0f ? 1 : 0);
    int last = SaturateToInt(std::floor(rx));
    if (last < first || last < 0 || first >= width)
        return;
    static constexpr Slot kStepped[] = {kU, kV, kR, kG, kB, kA};
    float values[kSlots] = {}, steps[kSlots] = {};
    const float edgeWidth = rx - lx;
    for (Slot e : kStepped) {
        // The edge values are moved to the first and last columns before stepping. With u from 0
        // at x 1.5 to 8 at 5.5 the slope is 2, so column 2 gets 1, column 5 gets 7, and the step
        // is 6 / 3 = 2.
        const float g = edgeWidth == 0.0f ? 0.0f : (rightEdge[e] - leftEdge[e]) / edgeWidth;
        values[e] = leftEdge[e] + (static_cast<float>(first) - lx) * g;
        const float lastValue = rightEdge[e] - (rx - static_cast<float>(last)) * g;
        steps[e] = last == first ? 0.0f : (lastValue - values[e]) / static_cast<float>(last - first);
    }
    int x = first;
    if (x < 0) {
        for (Slot e : kStepped)
            values[e] += steps[e] * static_cast<float>(-static_cast<int64_t>(x));
        x = 0;
    }
    if (last > width - 1)
        last = width - 1;
    uint8_t* pixel = pf_imageops_detail::Pixel(&fDest, x, row);
    const bool hasTexture = fTexture.fPixels && fTextureRows && fTexture.fBytesPerPixel == 4;
    const float wt = static_cast<float>(fTexture.fWidth), ht = static_cast<float>(fTexture.fHeight);
    for (; x <= last; ++x, pixel += 4) {
        float cur[kSlots];
        // The pixel is painted from this copy, since the running values move on to the next column
        // right away.
        std::copy(values, values + kSlots, cur);
        for (Slot e : kStepped)
            values[e] += steps[e];
        const float u = cur[kU], v = cur[kV];
        uint32_t t = 0;
        switch (type) {
        case 3:
            Store32(pixel, Pack32(ClampByteF(cur[kR]), ClampByteF(cur[kG]), ClampByteF(cur[kB]), ClampByteF(cur[kA])));
            break;
        case 5:
        case 6: {
            // Without a callback types 5 and 6 paint nothing.
            if (!fTextureCallback)
                break;
            const rgb_color c = fTextureCallback(u, v, fCallbackData);
            if (type == 5)
                Store32(pixel, Pack32(c.r, c.g, c.b, c.a));
            else if (c.a != 0)
                Store32(pixel, BlendOver(Pack32(c.r, c.g, c.b, c.a), Load32(pixel), c.a));
            break;
        }
        case 12:
        case 13: {
            // Picks the nearest texel, so 2.6 reads texel 3, where the fixed walker drops the
            // fraction and reads 2.
            const int64_t tu = pf_saturate::RoundHalfAway(u);
            const int64_t tv = pf_saturate::RoundHalfAway(v);
            if (!hasTexture || !ReadTexel(tu, tv, 4, &t))
                break;
            const int a = Channel(t, 0);
            if (type == 12) {
                // Type 12 cuts off at half alpha here, while the fixed walker accepts any non-zero
                // alpha.
                if (a >= 128)
                    Store32(pixel, t);
            } else if (a == 255) {
                Store32(pixel, t);
            } else if (a != 0) {
                Store32(pixel, BlendOver(t, Load32(pixel), a));
            }
            break;
        }
        case 14: {
            if (!hasTexture || (fTextureWrap == 2 && (u < 0 || v < 0 || u >= wt || v >= ht)))
                break;
            // The last argument turns on tiling, and only wrap mode 1 sets it. Positions outside
            // the texture in mode 2 have already been left unpainted.
            t = PF_ImageOps::SampleImage(&fTexture, u, v, fTextureWrap == 1);
            const int a = Channel(t, 0);
            if (a == 255)
                Store32(pixel, t);
            else if (a != 0)
                Store32(pixel, BlendOver(t, Load32(pixel), a));
            break;
        }
        default:
            break;
        }
    }
}
