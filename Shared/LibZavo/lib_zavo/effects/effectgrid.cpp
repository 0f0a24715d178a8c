/*
 * Lays a grid of triangles over a box in layer space, projects the corners to target pixels and
 * rasterises them into a scratch image, which is then blended onto the target. The constructor
 * fixes the box and the cell steps; Draw walks the cells, lets the callback colour or move the
 * corners, projects them and passes the triangles to Fill. Composite belongs after Draw and
 * matches pixels by position alone.
 */
#include "effectgrid.h"

#include "pf_imageops.h"
#include "pf_raster.h"
#include "xgraphics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEnlarge = 1.15f;
// The steps are summed in floats, so the last sum can fall just short of 1; this limit keeps that
// from starting an extra row or column. With cx = 2.5 the step is 0.4 and u takes 0, 0.4 and 0.8,
// so the last cell ends at 1.2, beyond the box.
constexpr float kGridEnd = 0.9999f;

// The corner in target pixels (rounded, halves away from zero); false behind the viewer.
bool Project(const PF_Matrix& m, PF_Vector2 p, PF_Vector2* pixel)
{
    // Column-major order, with the point's z taken as 0.
    const float* e = m.m;
    const float w = e[3] * p.x + e[7] * p.y + e[15];
    // Written as a negation so that a NaN w is refused too.
    if (!(w > 0.0f))
        return false;
    const float x = e[0] * p.x + e[4] * p.y + e[12];
    const float y = e[1] * p.x + e[5] * p.y + e[13];
    *pixel = PF_Vector2(std::round(x / w), std::round(y / w));
    return true;
}

}  // namespace

EffectGrid::EffectGrid(const PF_BBox& bounds, float cx, float cy)
{
    const float halfWidth = kEnlarge * (bounds.fMax.x - bounds.fMin.x) / 2.0f;
    const float halfHeight = kEnlarge * (bounds.fMax.y - bounds.fMin.y) / 2.0f;
    fLeft = (bounds.fMin.x + bounds.fMax.x) / 2.0f - halfWidth;
    // y points up, so the top is the larger y: bounds from 0 to 2 give a top of 2.15 and a height
    // of 2.3.
    fTop = (bounds.fMin.y + bounds.fMax.y) / 2.0f + halfHeight;
    fWidth = 2.0f * halfWidth;
    fHeight = 2.0f * halfHeight;
    fDu = 1.0f / cx;
    fDv = 1.0f / cy;
}

// The projection is taken from the context's matrix as it stands, in target
// pixels, so its pixel-scale factors play no part.
void EffectGrid::Draw(const XGraphics& g, PF_Raster& raster, int type, const CornerFunction& corner,
                      const TriangleFunction& triangle) const
{
    // A step that is no positive number would never end the rows.
    if (!(fDu > 0.0f) || !(fDv > 0.0f) || !std::isfinite(fDu) || !std::isfinite(fDv))
        return;
    const PF_Matrix m = g.CurrentTransform();
    // Kept outside the loops, so a callback that leaves the colour alone carries on the previous
    // one, across cells and rows as well.
    PF_ColorVector colour{1.0f, 1.0f, 1.0f, 1.0f};
    for (float v = 0.0f; v < kGridEnd; v += fDv) {
        for (float u = 0.0f; u < kGridEnd; u += fDu) {
            // P00, P11, P10, P01: the two triangles share the diagonal P00-P11.
            const float us[4] = {u, u + fDu, u + fDu, u};
            const float vs[4] = {v, v + fDv, v, v + fDv};
            Corner corners[4];
            PF_Vector2 pixels[4];
            bool visible[4];
            for (int k = 0; k < 4; ++k) {
                Corner& c = corners[k];
                c.point = PF_Vector2(fLeft + fWidth * us[k], fTop - fHeight * vs[k]);
                c.colour = colour;
                corner(c);
                colour = c.colour;
                // Projected after the callback, so that a moved point counts.
                visible[k] = Project(m, c.point, &pixels[k]);
            }
            // A hidden P00, P11 or P10 drops the whole cell; a hidden P01 costs the second
            // triangle alone.
            if (!visible[0] || !visible[1] || !visible[2])
                continue;
            Fill(raster, type, corners[0], corners[1], corners[2], pixels, triangle);
            if (visible[3]) {
                const PF_Vector2 second[3] = {pixels[0], pixels[1], pixels[3]};
                Fill(raster, type, corners[0], corners[1], corners[3], second, triangle);
            }
        }
    }
}

void EffectGrid::Fill(PF_Raster& raster, int type, const Corner& a, const Corner& b, const Corner& c,
                      const PF_Vector2* pixels, const TriangleFunction& triangle) const
{
    // Copies, so that the callback's changes for one triangle do not reach the cell's other one.
    // Moving a point here has no effect, because the pixels are already projected.
    Corner tri[3] = {a, b, c};
    if (triangle)
        triangle(tri);
    PF_poly poly;
    poly.type = static_cast<uint8_t>(type);
    poly.count = 3;
    // The raster's plane: centre 0, half the height 1, y up.
    const float hw = raster.fHalfWidth;
    const float hh = raster.fHalfHeight;
    for (int k = 0; k < 3; ++k) {
        PF_vertex& p = poly.pts[k];
        // Both axes are divided by hh, which keeps pixels square: with hw 100 and hh 50, pixel
        // (200, 0) becomes (2, 1).
        p.x = (pixels[k].x - hw) / hh;
        p.y = (hh - pixels[k].y) / hh;
        p.u = p.v = tri[k].u;
        p.r = tri[k].colour.r;
        p.g = tri[k].colour.g;
        p.b = tri[k].colour.b;
        p.a = tri[k].colour.a;
    }
    (void)raster.DrawPoly_f(&poly);
}

bool EffectGrid::WorkView(const PF_image& scratch, PF_Rect area, PF_image* work)
{
    area.Normalize();
    if (area.right < 0 || area.bottom < 0 || area.left >= scratch.fWidth || area.top >= scratch.fHeight)
        return false;
    return PF_ImageOps::FillImage(&scratch, area, work, true) == 0;
}

void EffectGrid::Composite(const XGraphics& g, const PF_image& scratch, PF_Rect area, Blend blend)
{
    const PF_image& target = g.fImage;
    area.Normalize();
    // The edges are inclusive, hence the - 1.
    const PF_Rect limited(std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, target.fWidth - 1),
                          std::min(area.bottom, target.fHeight - 1));
    if (limited.left > limited.right || limited.top > limited.bottom)
        return;
    PF_image view;
    if (PF_ImageOps::FillImage(&target, limited, &view, false) != 0)
        return;
    // The view's first pixel is target pixel limited.left, so with a left of 30 the scratch image
    // is placed at -30 and its pixel 30 lands there.
    const int x = -limited.left;
    const int y = -limited.top;
    switch (blend) {
    case Blend::kOver: PF_ImageOps::BlitAlpha(&scratch, &view, x, y, false); break;
    case Blend::kMin: PF_ImageOps::BlitAlphaMin(&scratch, &view, x, y); break;
    case Blend::kMask: PF_ImageOps::BlitAlphaMask(&scratch, &view, x, y); break;
    }
}
