/*
 * Draws a textured triangle by testing pixel centres against its three edges and blending a texel
 * into each pixel that passes. Fill orders the corners, limits the work to the part of their
 * bounding box inside the target, and derives the texture position as a plane; Texel turns that
 * position into a colour and Blend mixes it in. Coverage is decided in integers, so that
 * neighbouring triangles agree exactly on a shared edge, and floats serve only the texture
 * position.
 */
#include "imagetrianglefiller.h"

#include "pf_imageops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Twice the signed area of (a, b, p), positions doubled so that pixel centres are whole.
int64_t Edge(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Top-left rule for a triangle of positive area (y down): an edge that runs
// upwards, or along the top to the right... is counted as inside when a centre lies on it.
bool OwnsEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return by < ay || (by == ay && bx > ax);
}

// The lowest byte is alpha. The texel's colour is multiplied by its alpha here, while the pixel's
// is taken as already multiplied: colour 200 at alpha 128 over transparent black gives (200 * 128
// + 127) / 255 = 100.
uint32_t Blend(uint32_t texel, uint32_t pixel)
{
    const uint32_t a = texel & 255;
    if (a == 255)
        return texel;
    if (a == 0)
        return pixel;
    const uint32_t keep = 255 - a;
    // Alpha cannot pass 255: over an opaque pixel the second term is just keep, and a + keep is
    // 255.
    uint32_t out = (a + ((pixel & 255) * keep + 127) / 255);
    for (int shift = 8; shift <= 24; shift += 8) {
        const uint32_t s = (texel >> shift) & 255;
        const uint32_t d = (pixel >> shift) & 255;
        out |= std::min<uint32_t>(255, (s * a + d * keep + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

ImageTriangleFiller::ImageTriangleFiller(const PF_image& target, const PF_image& texture, bool smooth)
    : fTarget(target), fTexture(texture), fSmooth(smooth)
{
}

uint32_t ImageTriangleFiller::Texel(float u, float v) const
{
    const float x = u * static_cast<float>(fTexture.fWidth);
    const float y = v * static_cast<float>(fTexture.fHeight);
    if (fSmooth)
        return PF_ImageOps::SampleImage(&fTexture, x - 0.5f, y - 0.5f, false);
    // The clamp catches positions on or past the border: u = 1 in a texture 4 wide gives 4 and is
    // held at texel 3.
    const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, fTexture.fWidth - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(y)), 0, fTexture.fHeight - 1);
    return reinterpret_cast<const uint32_t*>(fTexture.fPixels + static_cast<size_t>(iy) * fTexture.fRowBytes)[ix];
}

bool ImageTriangleFiller::Fill(const Corner& a0, const Corner& b0, const Corner& c0)
{
    if (!fTarget.fPixels || fTarget.fDepth != 32 || !fTexture.fPixels || fTexture.fDepth != 32)
        return false;
    const Corner* a = &a0;
    const Corner* b = &b0;
    const Corner* c = &c0;
    int64_t area = Edge(2 * a->x, 2 * a->y, 2 * b->x, 2 * b->y, 2 * c->x, 2 * c->y);
    // Corners on one line cover nothing and would make det zero in the divisions below.
    if (area == 0)
        return false;
    if (area < 0) {
        // Both the inside test and OwnsEdge need positive area. Swapping the pointers moves the
        // texture positions along with the corners.
        std::swap(b, c);
        area = -area;
    }
    const int left = std::max(0, std::min({a->x, b->x, c->x}));
    const int right = std::min(fTarget.fWidth - 1, std::max({a->x, b->x, c->x}));
    const int top = std::max(0, std::min({a->y, b->y, c->y}));
    const int bottom = std::min(fTarget.fHeight - 1, std::max({a->y, b->y, c->y}));
    if (left > right || top > bottom)
        return false;
    // The texture position as a plane over the target: u = u0 + du/dx (x - x0) + du/dy (y - y0).
    const float fx1 = static_cast<float>(b->x - a->x), fy1 = static_cast<float>(b->y - a->y);
    const float fx2 = static_cast<float>(c->x - a->x), fy2 = static_cast<float>(c->y - a->y);
    // For corners (0, 0), (4, 0) and (0, 4) with u of 0, 1 and 0, det is 16, dudx 4 / 16 = 0.25
    // and dudy 0, so the first pixel's centre gets u = 0.125.
    const float det = fx1 * fy2 - fx2 * fy1;
    const float dudx = ((b->u - a->u) * fy2 - (c->u - a->u) * fy1) / det;
    const float dudy = ((c->u - a->u) * fx1 - (b->u - a->u) * fx2) / det;
    const float dvdx = ((b->v - a->v) * fy2 - (c->v - a->v) * fy1) / det;
    const float dvdy = ((c->v - a->v) * fx1 - (b->v - a->v) * fx2) / det;
    const int64_t ax = 2 * a->x, ay = 2 * a->y, bx = 2 * b->x, by = 2 * b->y, cx = 2 * c->x, cy = 2 * c->y;
    // Edge values are whole numbers, so a bias of 1 rejects exactly the centres lying on an edge
    // that the triangle does not own. Without it, a shared edge would be blended twice.
    const int64_t bias0 = OwnsEdge(bx, by, cx, cy) ? 0 : 1;
    const int64_t bias1 = OwnsEdge(cx, cy, ax, ay) ? 0 : 1;
    const int64_t bias2 = OwnsEdge(ax, ay, bx, by) ? 0 : 1;
    bool drew = false;
    for (int y = top; y <= bottom; ++y) {
        const int64_t py = 2 * y + 1;
        auto* row = reinterpret_cast<uint32_t*>(fTarget.fPixels + static_cast<size_t>(y) * fTarget.fRowBytes);
        // The edge functions step by a constant along the row.
        int64_t e0 = Edge(bx, by, cx, cy, 2 * left + 1, py);
        int64_t e1 = Edge(cx, cy, ax, ay, 2 * left + 1, py);
        int64_t e2 = Edge(ax, ay, bx, by, 2 * left + 1, py);
        // One pixel is 2 in doubled positions, hence the factor. The steps belong in the loop
        // header, so that they also happen for pixels skipped by continue.
        const int64_t s0 = -2 * (cy - by), s1 = -2 * (ay - cy), s2 = -2 * (by - ay);
        const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(a->y);
        for (int x = left; x <= right; ++x, e0 += s0, e1 += s1, e2 += s2) {
            if (e0 < bias0 || e1 < bias1 || e2 < bias2)
                continue;
            const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(a->x);
            const float u = a->u + dudx * dx + dudy * dy;
            const float v = a->v + dvdx * dx + dvdy * dy;
            row[x] = Blend(Texel(u, v), row[x]);
            drew = true;
        }
    }
    return drew;
}
