#include "pf_raster3d.h"

#include "pf_imageops.h"
#include "pf_imageops_p.h"
#include "pf_rect.h"
#include "pf_saturate_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using pf_saturate::RoundHalfAway;
using pf_saturate::SaturateToInt;

// Slots of the eleven vertex values in a vertex and an edge record.
enum Slot { kX, kShade, kU, kV, kZ, kY, kW, kR, kG, kB, kA, kSlots };

// Clipping a polygon against one plane outputs its inside corners plus one
// crossing per edge that changes side. For a convex face that adds at most one
// corner per plane; for any face it at most multiplies the count by 1.5 (every
// run of outside corners costs at least one corner and adds two). Four planes
// over eight corners therefore never need more than 8 x 1.5^4 < 41 slots.
constexpr int kClipRoom = 48;
using ClipList = std::array<PF_vertex, kClipRoom>;

// Lines whose ends the divide throws this far outside any target are cut to
// the target before they are walked.
constexpr int64_t kLineReach = int64_t{1} << 22;
constexpr int64_t kLineDepthSlack = 0x140000;  // 20 depth units in 16.16

float* Values(PF_vertex& vertex)
{
    return &vertex.x;
}

const float* Values(const PF_vertex& vertex)
{
    return &vertex.x;
}

float PlaneDistance(const PF_vertex& p, int plane)
{
    switch (plane) {
    case 0:
        return p.w - p.z;
    case 1:
        return p.w + p.z;
    case 2:
        return p.w - p.y;
    default:
        return p.w + p.y;
    }
}

PF_vertex Crossing(const PF_vertex& a, const PF_vertex& b, float t)
{
    PF_vertex out;
    const float* pa = Values(a);
    const float* pb = Values(b);
    float* po = Values(out);
    for (int e = 0; e < kSlots; ++e)
        po[e] = pa[e] + (pb[e] - pa[e]) * t;
    return out;
}

// Clips `count` corners of `in` against one plane into `out`; false when the
// result would not fit (only a wildly non-convex face can get there).
bool ClipPlane(const PF_vertex* in, int count, int plane, PF_vertex* out, int* outCount, bool* changed)
{
    int n = 0;
    *changed = false;
    for (int i = 0; i < count; ++i) {
        const PF_vertex& a = in[i];
        const PF_vertex& b = in[(i + 1) % count];
        const float da = PlaneDistance(a, plane);
        const float db = PlaneDistance(b, plane);
        if (da >= 0.0f) {
            if (n == kClipRoom)
                return false;
            out[n++] = a;
        } else {
            *changed = true;
        }
        if (da * db < 0.0f) {
            if (n == kClipRoom)
                return false;
            out[n++] = Crossing(a, b, da / (da - db));
            *changed = true;
        }
    }
    *outCount = n;
    return true;
}

// Cuts a line's ends in pixels to the box from (-1, -1) to (width, height),
// its depth along with them; false when nothing of the line lies there.
bool CutLineToBox(double x[2], double y[2], double z[2], double width, double height)
{
    const double dx = x[1] - x[0], dy = y[1] - y[0], dz = z[1] - z[0];
    const double towards[4] = {-dx, dx, -dy, dy};
    const double room[4] = {x[0] + 1.0, width - x[0], y[0] + 1.0, height - y[0]};
    double first = 0.0, last = 1.0;
    for (int side = 0; side < 4; ++side) {
        if (towards[side] == 0.0) {
            if (room[side] < 0.0)
                return false;
            continue;
        }
        const double t = room[side] / towards[side];
        if (towards[side] < 0.0)
            first = std::max(first, t);
        else
            last = std::min(last, t);
    }
    if (first > last)
        return false;
    const double x0 = x[0], y0 = y[0], z0 = z[0];
    x[0] = x0 + first * dx, y[0] = y0 + first * dy, z[0] = z0 + first * dz;
    x[1] = x0 + last * dx, y[1] = y0 + last * dy, z[1] = z0 + last * dz;
    return true;
}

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

void Store16(uint8_t* p, uint16_t value)
{
    std::memcpy(p, &value, 2);
}

// Pixel words hold the bytes a, r, g, b in memory.
uint32_t Pack32(int r, int g, int b, int a)
{
    return static_cast<uint32_t>(a) + (static_cast<uint32_t>(r) << 8) + (static_cast<uint32_t>(g) << 16) +
           (static_cast<uint32_t>(b) << 24);
}

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

int ClampByte(int64_t value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : static_cast<int>(value));
}

uint32_t Half(uint32_t c)
{
    return (c >> 1) & 0x7F7F7F00u;
}

uint32_t ThreeQuarters(uint32_t c)
{
    return ((c >> 1) & 0x7F7F7F00u) + ((c >> 2) & 0x3F3F3F00u);
}

// Toon levels: below 128 half the colour, below 192 three quarters, else all.
uint32_t Toon(uint32_t c, int shade, uint32_t alpha)
{
    if (shade < 128)
        return Half(c) | alpha;
    if (shade < 192)
        return ThreeQuarters(c) | alpha;
    return (c & 0xFFFFFF00u) | alpha;
}

int WrapIndex(int64_t value, int64_t size)
{
    while (value < 0)
        value += size;
    return static_cast<int>(value % size);
}

}  // namespace

PF_Raster3D::PF_Raster3D() = default;

PF_Raster3D::~PF_Raster3D() = default;

void PF_Raster3D::SetDest(const PF_image* image, const PF_palette* palette)
{
    PF_Raster::SetDest(image, palette);
    const int width = pf_imageops_detail::IsAddressable(&fDest) ? fDest.fWidth : 0;
    const int height = width > 0 ? fDest.fHeight : 0;
    if (fDepthStore && width == fDepthWidth && height == fDepthHeight)
        return;
    fDepthRows.clear();
    fDepthStore.reset();
    fDepthWidth = width;
    fDepthHeight = height;
    if (width <= 0 || height <= 0)
        return;
    fDepthStore = std::make_unique<int32_t[]>(static_cast<size_t>(width) * static_cast<size_t>(height));
    fDepthRows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        fDepthRows[static_cast<size_t>(y)] = fDepthStore.get() + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (fSoftwareTarget)
        ClearDepth();
}

void PF_Raster3D::ClearDepth()
{
    if (fDepthStore)
        std::fill_n(fDepthStore.get(), static_cast<size_t>(fDepthWidth) * static_cast<size_t>(fDepthHeight),
                    kFarthestDepth);
}

void PF_Raster3D::SetColor(unsigned char r, unsigned char g, unsigned char b)
{
    fColor = {r, g, b, 255};
    PF_Raster::SetColor(r, g, b);
}

bool PF_Raster3D::DrawPoly(PF_poly* poly)
{
    if (!poly || poly->count < 1)
        return true;
    if (poly->count > PF_poly::kMaxVertices)
        return false;
    // A corner that is not a number lies nowhere in the view volume.
    for (int i = 0; i < poly->count; ++i) {
        const PF_vertex& v = poly->pts[i];
        if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w))
            return true;
    }
    const bool line = poly->count == 2;
    ClipList lists[2];
    std::copy(poly->pts, poly->pts + poly->count, lists[0].begin());
    int count = poly->count;
    int current = 0;
    for (int plane = 0; plane < 4; ++plane) {
        int clipped = 0;
        bool changed = false;
        if (!ClipPlane(lists[current].data(), count, plane, lists[1 - current].data(), &clipped, &changed))
            return true;
        if (changed) {
            current = 1 - current;
            count = clipped;
        }
        if (count < 3) {
            if (line && count == 2)
                return DrawLine(lists[current][0], lists[current][1]);
            return true;
        }
    }
    PF_vertex* v = lists[current].data();
    if (fDest.fBytesPerPixel != 4) {
        if (poly->type == 15)
            poly->type = 9;
        else if (poly->type == 17)
            poly->type = 16;
    }
    const bool perspective = poly->type == 16 || poly->type == 17;
    for (int i = 0; i < count; ++i) {
        const float q = 1.0f / v[i].w;
        v[i].x *= q;
        v[i].y *= q;
        v[i].z *= q;
        v[i].w = q;
        if (perspective) {
            v[i].u = v[i].u * q * static_cast<float>(fTexture.fWidth);
            v[i].v = v[i].v * q * static_cast<float>(fTexture.fHeight);
        }
    }
    if (fCullBackFaces) {
        const float c = (v[0].x - v[1].x) * (v[2].y - v[1].y) - (v[0].y - v[1].y) * (v[2].x - v[1].x);
        if (fReverseWinding ? !(c > 0.0f) : !(c < 0.0f))
            return false;
    }
    return FillClipped(poly, v, count);
}

// The record holds kMaxVertices corners; a face that clipping made longer is
// filled as a fan of pieces sharing the first corner. The walker paints pixel
// centres strictly right of a left edge up to a right edge inclusive, so the
// shared edges are painted once.
bool PF_Raster3D::FillClipped(PF_poly* poly, const PF_vertex* vertices, int count)
{
    if (fDepthRows.empty())
        return false;
    bool painted = false;
    int start = 1;
    do {
        const int pieceCount = std::min(PF_poly::kMaxVertices, count - start + 1);
        poly->pts[0] = vertices[0];
        std::copy(vertices + start, vertices + start + pieceCount - 1, poly->pts + 1);
        poly->count = pieceCount;
        const uint8_t type = poly->type;
        painted = PF_Raster::DrawPoly(poly) || painted;
        poly->type = type;
        start += pieceCount - 2;
    } while (start + 1 < count);
    return painted;
}

bool PF_Raster3D::DrawLine(const PF_vertex& from, const PF_vertex& to)
{
    if (fDest.fBytesPerPixel != 4 || fDepthRows.empty())
        return true;
    double ex[2], ey[2], ez[2];
    const PF_vertex* ends[2] = {&from, &to};
    for (int i = 0; i < 2; ++i) {
        const float q = 1.0f / ends[i]->w;
        const float x = ends[i]->x * q * fHalfHeight + fHalfWidth;
        const float y = fHalfHeight - ends[i]->y * q * fHalfHeight;
        const float z = std::clamp(ends[i]->z * q * 32768.0f, -32768.0f, 32768.0f);
        if (!std::isfinite(x) || !std::isfinite(y) || std::isnan(z))
            return true;
        ex[i] = x, ey[i] = y, ez[i] = z;
    }
    int64_t px[2], py[2], pz[2];
    auto toPixels = [&] {
        for (int i = 0; i < 2; ++i) {
            px[i] = RoundHalfAway(ex[i]);
            py[i] = RoundHalfAway(ey[i]);
            pz[i] = static_cast<int64_t>(ez[i] * 65536.0);
        }
    };
    toPixels();
    // An end near the eye lies far beside the target: the line is walked
    // across the target only, where its pixels are.
    if (std::llabs(px[1] - px[0]) > kLineReach || std::llabs(py[1] - py[0]) > kLineReach) {
        if (!CutLineToBox(ex, ey, ez, fDest.fWidth, fDest.fHeight))
            return true;
        toPixels();
    }
    const int64_t dx = px[1] - px[0], dy = py[1] - py[0];
    if (std::llabs(dx) > kLineReach || std::llabs(dy) > kLineReach)
        return true;
    const bool xMajor = std::llabs(dy) < std::llabs(dx);
    const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t depthStep = major == 0 ? 0 : (pz[1] - pz[0]) / major;
    int64_t a = xMajor ? px[0] : py[0];
    int64_t b = xMajor ? py[0] : px[0];
    int64_t depth = pz[0];
    int64_t error = 2 * minor - major;
    Square lastPainted{};
    bool painted = false;
    for (int64_t k = 0; k <= major; ++k) {
        PaintLinePixel(static_cast<int>(xMajor ? a : b), static_cast<int>(xMajor ? b : a), depth, &lastPainted,
                       &painted);
        if (error >= 0) {
            b += minorStep;
            error -= 2 * major;
        }
        a += majorStep;
        error += 2 * minor;
        depth += depthStep;
    }
    return true;
}

// A wide line is a square of its width about every pixel of it that passes
// the depth test, all in one colour. Each square is painted only where the
// last one painted does not already cover: a band of the rows it adds and a
// band of the columns, so that a line costs its length times its width, not
// times its width squared, which for a line as wide as the frame is the whole
// frame again at every pixel.
void PF_Raster3D::PaintLinePixel(int x, int y, int64_t depth, Square* lastPainted, bool* painted)
{
    if (x < 0 || y < 0 || x >= fDepthWidth || y >= fDepthHeight || x >= fDest.fWidth || y >= fDest.fHeight)
        return;
    int32_t& stored = fDepthRows[static_cast<size_t>(y)][x];
    if (!(stored < depth + kLineDepthSlack))
        return;
    stored = static_cast<int32_t>(std::clamp<int64_t>(depth, INT32_MIN, INT32_MAX));
    if (fLineWidth < 2) {
        Store32(pf_imageops_detail::Pixel(&fDest, x, y), fColor32);
        return;
    }
    const int left = x - fLineWidth / 2, top = y - fLineWidth / 2;
    const Square now{left, top, left + fLineWidth - 1, top + fLineWidth - 1};
    if (!*painted) {
        FillLineRect(now.left, now.top, now.right, now.bottom);
    } else {
        const Square& last = *lastPainted;
        // The rows outside the last square, across the whole width ...
        if (now.top < last.top)
            FillLineRect(now.left, now.top, now.right, std::min(now.bottom, last.top - 1));
        if (now.bottom > last.bottom)
            FillLineRect(now.left, std::max(now.top, last.bottom + 1), now.right, now.bottom);
        // ... and in the rows both share, the columns outside it.
        const int sharedTop = std::max(now.top, last.top), sharedBottom = std::min(now.bottom, last.bottom);
        if (now.left < last.left)
            FillLineRect(now.left, sharedTop, std::min(now.right, last.left - 1), sharedBottom);
        if (now.right > last.right)
            FillLineRect(std::max(now.left, last.right + 1), sharedTop, now.right, sharedBottom);
    }
    *lastPainted = now;
    *painted = true;
}

// Within the target only: the image operations' clipping would move a
// rectangle beside the target onto its edge.
void PF_Raster3D::FillLineRect(int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, fDest.fWidth - 1);
    bottom = std::min(bottom, fDest.fHeight - 1);
    if (right < left || bottom < top)
        return;
    PF_image view;
    if (PF_ImageOps::FillImage(&fDest, PF_Rect(left, top, right, bottom), &view, true) == 0)
        PF_ImageOps::Clear(&view, fColor);
}

bool PF_Raster3D::PassesOpacityMap(int64_t u, int64_t v) const
{
    if (!fOpacityMap.fPixels || !fOpacityRows || fOpacityMap.fBytesPerPixel != 4 || fTexture.fWidth <= 0 ||
        fTexture.fHeight <= 0)
        return true;
    const float column = static_cast<float>(fOpacityMap.fWidth) * static_cast<float>(u) /
                         static_cast<float>(fTexture.fWidth);
    const float row = static_cast<float>(fOpacityMap.fHeight) * static_cast<float>(v) /
                      static_cast<float>(fTexture.fHeight);
    const int mx = WrapIndex(RoundHalfAway(column), fOpacityMap.fWidth);
    const int my = WrapIndex(RoundHalfAway(row), fOpacityMap.fHeight);
    return fOpacityRows[my][mx * 4 + 1] >= 128;
}

// The texel at a texel position in the target's pixel size: tiled with wrap 1,
// clamped with wrap 0, nothing outside the texture otherwise.
bool PF_Raster3D::ReadTexel3D(int64_t u, int64_t v, uint32_t* texel) const
{
    const int bytes = fDest.fBytesPerPixel;
    if (!fTexture.fPixels || !fTextureRows || fTexture.fBytesPerPixel != bytes || fTexture.fWidth <= 0 ||
        fTexture.fHeight <= 0)
        return false;
    if (fTextureWrap == 1) {
        u = WrapIndex(u % fTexture.fWidth, fTexture.fWidth);
        v = WrapIndex(v % fTexture.fHeight, fTexture.fHeight);
    } else if (fTextureWrap == 0) {
        u = std::clamp<int64_t>(u, 0, fTexture.fWidth - 1);
        v = std::clamp<int64_t>(v, 0, fTexture.fHeight - 1);
    } else if (u < 0 || v < 0 || u >= fTexture.fWidth || v >= fTexture.fHeight) {
        return false;
    }
    const uint8_t* p = fTextureRows[v] + u * bytes;
    if (bytes == 4)
        *texel = Load32(p);
    else if (bytes == 2)
        *texel = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
    else
        *texel = *p;
    return true;
}

void PF_Raster3D::Scanline(int row, int* leftEdge, int* rightEdge, unsigned char type)
{
    if (row < 0 || row >= fDest.fHeight || row >= fDepthHeight)
        return;
    const int width = std::min(fDest.fWidth, fDepthWidth);
    // Edges far outside the target sit at the ends of the int range: the pixel
    // centres are found in 64 bits.
    const int64_t lx = leftEdge[kX], rx = rightEdge[kX];
    const int first = static_cast<int>(lx > 0x7FFF ? ((lx - 0x8000) >> 16) + 1 : (lx - 0x8000) >> 16);
    int last = static_cast<int>(rx < 0x8000 ? ((rx - 0x8000) >> 16) - 1 : (rx - 0x8000) >> 16);
    if (last < first || last < 0 || first >= width)
        return;
    const int64_t spanLength = static_cast<int64_t>(last) - first;
    const int skipped = first < 0 ? -first : 0;  // pixels left of the target
    const int x = first + skipped;
    last = std::min(last, width - 1);
    // A value and its step from the span's left end to the first pixel drawn.
    auto stepAlong = [&](int64_t left, int64_t right, int64_t* value, int64_t* step) {
        *step = spanLength == 0 ? 0 : (right - left) / spanLength;
        *value = left + *step * skipped;
    };
    int32_t* depthRow = fDepthRows[static_cast<size_t>(row)];
    uint8_t* pixel = pf_imageops_detail::Pixel(&fDest, x, row);
    const int bytesPerPixel = fDest.fBytesPerPixel;
    // Only depth and shade change along a colour span: its other values (and
    // their divisions, the bulk of a short span's cost) are never worked out.
    if (bytesPerPixel == 4 && (type == 0 || type == 1 || type == 4) && !fGeneralSpans) {
        int64_t z, zStep, shade, shadeStep;
        stepAlong(leftEdge[kZ], rightEdge[kZ], &z, &zStep);
        stepAlong(leftEdge[kShade], rightEdge[kShade], &shade, &shadeStep);
        FillColourSpan(depthRow, pixel, x, last, type, z, zStep, shade, shadeStep);
        return;
    }
    static constexpr Slot kStepped[] = {kShade, kU, kV, kZ, kW, kR, kG, kB};
    int64_t left[kSlots], right[kSlots];
    std::copy(leftEdge, leftEdge + kSlots, left);
    std::copy(rightEdge, rightEdge + kSlots, right);
    const bool perspective = type == 16 || type == 17;
    if (!perspective && fTextureWrap == 0) {
        const int64_t maxU = std::max(0, fTexture.fWidth - 1) * int64_t{65536};
        const int64_t maxV = std::max(0, fTexture.fHeight - 1) * int64_t{65536};
        for (int64_t* edge : {left, right}) {
            edge[kU] = std::clamp<int64_t>(edge[kU], 0, maxU);
            edge[kV] = std::clamp<int64_t>(edge[kV], 0, maxV);
        }
    }
    int64_t values[kSlots] = {}, steps[kSlots] = {};
    for (Slot e : kStepped)
        stepAlong(left[e], right[e], &values[e], &steps[e]);
    // The perspective types divide per pixel in floats: U/Q and V/Q.
    float uvq[3] = {static_cast<float>(values[kU]) / 65536.0f, static_cast<float>(values[kV]) / 65536.0f,
                    static_cast<float>(values[kW]) / 65536.0f};
    const float uvqStep[3] = {static_cast<float>(steps[kU]) / 65536.0f, static_cast<float>(steps[kV]) / 65536.0f,
                              static_cast<float>(steps[kW]) / 65536.0f};
    for (int px = x; px <= last; ++px, pixel += bytesPerPixel) {
        if (depthRow[px] < values[kZ] && PaintPixel(pixel, type, values, uvq))
            depthRow[px] = static_cast<int32_t>(values[kZ]);
        for (Slot e : kStepped)
            values[e] += steps[e];
        for (int k = 0; k < 3; ++k)
            uvq[k] += uvqStep[k];
    }
}

// The flat, shaded and toon types on 32-bit targets, the bulk of a 3D layer's
// pixels: only depth and shade change along the span, so nothing else is
// stepped and no pixel goes through PaintPixel. Paints what PaintPixel would.
void PF_Raster3D::FillColourSpan(int32_t* depthRow, uint8_t* pixel, int x, int last, unsigned char type, int64_t z,
                                 int64_t zStep, int64_t shade, int64_t shadeStep)
{
    const auto& mask = PF_ImageOps::gAlphaMask;
    auto fill = [&](auto colourFor) {
        for (; x <= last; ++x, pixel += 4, z += zStep, shade += shadeStep)
            if (depthRow[x] < z) {
                Store32(pixel, colourFor(ClampByte(shade >> 16)));
                depthRow[x] = static_cast<int32_t>(z);
            }
    };
    if (type == 0)
        fill([this](int) { return fColor32; });
    else if (type == 1)
        fill([this, &mask](int s) { return Pack32(mask[fColor.r][s], mask[fColor.g][s], mask[fColor.b][s], 255); });
    else
        fill([this](int s) { return Toon(fColor32, s, 0xFF); });
}

// Paints one pixel that passed the depth test; true when its depth is to be stored.
bool PF_Raster3D::PaintPixel(uint8_t* pixel, unsigned char type, const int64_t* values, const float* uvq)
{
    const int bytes = fDest.fBytesPerPixel;
    const bool wide = bytes == 4;
    const int shade = ClampByte(values[kShade] >> 16);
    const int64_t u = values[kU] >> 16, v = values[kV] >> 16;
    const auto& mask = PF_ImageOps::gAlphaMask;
    auto store = [&](uint32_t value) {
        if (bytes == 4)
            Store32(pixel, value);
        else if (bytes == 2)
            Store16(pixel, static_cast<uint16_t>(value));
        else
            *pixel = static_cast<uint8_t>(value);
    };
    auto shaded = [&]() -> uint32_t {
        return bytes == 2 ? gShadingTable15[fColor8][shade] : gShadingTable8[fColor8][shade];
    };
    uint32_t texel = 0;
    switch (type) {
    case 0:
        store(wide ? fColor32 : (bytes == 2 ? fColor16 : fColor8));
        return true;
    case 1:
        store(wide ? Pack32(mask[fColor.r][shade], mask[fColor.g][shade], mask[fColor.b][shade], 255) : shaded());
        return true;
    case 2:
    case 3: {
        const int r = ClampByte(values[kR] >> 16), g = ClampByte(values[kG] >> 16), b = ClampByte(values[kB] >> 16);
        const int cell = ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3);
        store(wide ? Pack32(r, g, b, 255)
                   : (bytes == 2 ? static_cast<uint32_t>(cell) : (fPalette.fInverse ? fPalette.fInverse[cell] : 0u)));
        return true;
    }
    case 4:
        store(wide ? Toon(fColor32, shade, 0xFF) : shaded());
        return true;
    case 7:
    case 8:
    case 9:
        if (!wide)
            return type != 7 && ReadTexel3D(u, v, &texel) && (store(texel), true);
        if (!PassesOpacityMap(u, v) || !ReadTexel3D(u, v, &texel))
            return false;
        if (type == 7)
            texel = Pack32(mask[shade][Channel(texel, 8)], mask[shade][Channel(texel, 16)],
                           mask[shade][Channel(texel, 24)], Channel(texel, 0));
        else if (type == 8)
            texel = Toon(texel, shade, texel & 0xFF);
        store(texel);
        return true;
    case 15: {
        if (!PassesOpacityMap(u, v))
            return false;
        rgb_color s;
        SampleTexture(static_cast<int>(values[kU]), static_cast<int>(values[kV]), &s);
        if (s.a <= 128)
            return false;
        store(Pack32(s.r, s.g, s.b, 255));
        return true;
    }
    case 16:
    case 17: {
        if (fTexture.fWidth <= 0 || fTexture.fHeight <= 0)
            return true;
        const float fu = uvq[0] / uvq[2], fv = uvq[1] / uvq[2];
        if (type == 16) {
            const int64_t column = std::clamp<int64_t>(RoundHalfAway(fu), 0, fTexture.fWidth - 1);
            const int64_t row = std::clamp<int64_t>(RoundHalfAway(fv), 0, fTexture.fHeight - 1);
            if (ReadTexel3D(column, row, &texel))
                store(texel);
            return true;
        }
        const float cu = std::clamp(fu, 0.0f, static_cast<float>(fTexture.fWidth - 1));
        const float cv = std::clamp(fv, 0.0f, static_cast<float>(fTexture.fHeight - 1));
        rgb_color s;
        SampleTexture(SaturateToInt(cu * 65536.0f), SaturateToInt(cv * 65536.0f), &s);
        store(Pack32(s.r, s.g, s.b, 255));
        return true;
    }
    default:
        return false;
    }
}
