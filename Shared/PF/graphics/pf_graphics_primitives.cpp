// Markers, ovals, circles, rounded rectangles and gradient panels of PF_Graphics.
#include "pf_graphics.h"

#include "pf_colorvector.h"
#include "pf_graphics_p.h"
#include "pf_imageops_p.h"

#include <algorithm>
#include <cmath>
#include <vector>

using pf_saturate::RoundHalfAway;

namespace {

// Builds markers, round outlines and gradient panels out of the spans, lines, curves and shapes
// that PF_Graphics draws. Markers are mapped to target pixels first, so their sizes stay fixed on
// the target whatever the projection. Ovals, circles and rounded corners are made of four cubic
// quarter arcs, which are either drawn one by one for a frame or collected between BeginShape and
// EndShape for a fill. FlagOff guards switch noise or smoothing off for a scope. The gradient
// panel fills its shape with a marker colour and then replaces that colour in the image.
constexpr float kHandle = 0.5625f;  // quarter-arc handles, as a fraction of the radius

// Clears a flag for the lifetime of the guard: round outlines ignore noise and
// straight frame sides are drawn without smoothing.
class FlagOff {
public:
    // The old value is saved before the body clears the flag, and the destructor puts back that
    // value rather than true. Nested guards on one flag therefore unwind correctly, and copying is
    // barred so that it is restored only once.
    explicit FlagOff(bool& flag) : fFlag(flag), fSaved(flag) { flag = false; }
    FlagOff(const FlagOff&) = delete;
    FlagOff& operator=(const FlagOff&) = delete;
    ~FlagOff() { fFlag = fSaved; }

private:
    bool& fFlag;
    bool fSaved;
};

}  // namespace

bool PF_Graphics::MapToPixel(float x, float y, float z, float* px, float* py) const
{
    const float* m = fMatrices[fMatrixIndex].m;
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // Written as a negated comparison so that a NaN w fails too. On failure px and py are not
    // written, and callers must not read them.
    if (!(w > 0.0f))
        return false;
    *px = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
    *py = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
    return true;
}

// A world corner as a target pixel: 1 / W becomes 10^6 near the view plane and
// coordinates are limited before rounding.
PF_Point PF_Graphics::MapCorner(float x, float y) const
{
    const Projected q = Project(x, y);
    // Zero and negative w take the large factor as well. A NaN w fails the comparison and makes
    // the products NaN, which limit turns into 0.
    const float k = q.w < 1e-6f ? 1000000.0f : 1.0f / q.w;
    auto limit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1e30f, 1e30f); };
    return PF_Point(RoundHalfAway(limit(q.x * k)), RoundHalfAway(limit(q.y * k)));
}

void PF_Graphics::DrawMarker(float x, float y)
{
    DrawMarker(x, y, 0.0f);
}

void PF_Graphics::DrawMarker(float x, float y, float z)
{
    float fx, fy;
    if (!MapToPixel(x, y, z, &fx, &fy))
        return;
    const int px = RoundHalfAway(fx), py = RoundHalfAway(fy);
    // The centre may lie at most one pixel outside the clip rectangle; beyond that the marker is
    // dropped.
    if (!(px > fClipRect.left - 2 && px < fClipRect.right + 2 && py > fClipRect.top - 2 && py < fClipRect.bottom + 2))
        return;
    // Wide sums: a script may set a pixel scaling near the int limit.
    const int64_t h = 2 * int64_t{fViewPixelScaling};
    auto at = [h](int centre, int side) { return pf_saturate::SaturateToInt(static_cast<double>(centre + side * h)); };
    _HLine(at(px, -1), at(px, 1), at(py, -1));
    _HLine(at(px, -1), at(px, 1), at(py, 1));
    _VLine(at(py, -1), at(py, 1), at(px, -1));
    _VLine(at(py, -1), at(py, 1), at(px, 1));
}

void PF_Graphics::DrawFatMarker(float x, float y, float size)
{
    float fx, fy;
    if (!MapToPixel(x, y, 0.0f, &fx, &fy))
        return;
    // The square is 2n pixels on a side: size 2.5 rounds to 3 and covers px - 3 to px + 2. Sizes
    // that round to zero or less, or to more than 2^20, draw nothing.
    const int n = RoundHalfAway(size);
    if (n <= 0 || n > (1 << 20))
        return;
    const int px = RoundHalfAway(fx), py = RoundHalfAway(fy);
    const int64_t first = static_cast<int64_t>(py) - n, last = static_cast<int64_t>(py) + n - 1;
    // Rows are cut to the clip rectangle here, which bounds the loop for a large marker; _HLine
    // cuts the columns. The 64-bit sums keep px - n and py + n from wrapping near the int limits.
    for (int64_t row = std::max<int64_t>(first, fClipRect.top); row <= std::min<int64_t>(last, fClipRect.bottom); ++row)
        _HLine(static_cast<int>(std::max<int64_t>(static_cast<int64_t>(px) - n, INT32_MIN)),
               static_cast<int>(std::min<int64_t>(static_cast<int64_t>(px) + n - 1, INT32_MAX)), static_cast<int>(row));
}

void PF_Graphics::DrawFatMarker(float x, float y, float z, float half)
{
    float cx, cy;
    if (!MapToPixel(x, y, z, &cx, &cy))
        return;
    // half is added after mapping and so counts target pixels. The four edges are given as
    // separate pairs, not as a connected loop.
    PF_Vector2 edges[4][2] = {{{cx - half, cy + half}, {cx + half, cy + half}},
                              {{cx - half, cy - half}, {cx + half, cy - half}},
                              {{cx - half, cy + half}, {cx - half, cy - half}},
                              {{cx + half, cy + half}, {cx + half, cy - half}}};
    BeginShape();
    for (auto& edge : edges)
        _AddLine(edge, -1.0f, -1.0f);
    EndShape();
}

// Fills the closed loop of target-pixel corners as one shape.
void PF_Graphics::FillLoop(const PF_Vector2* corners, int count)
{
    BeginShape();
    for (int i = 0; i < count; ++i) {
        // The modulo joins the last corner to the first: with four corners the last edge runs from
        // 3 to 0. The caller need not repeat the first corner.
        PF_Vector2 edge[2] = {corners[i], corners[(i + 1) % count]};
        _AddLine(edge, -1.0f, -1.0f);
    }
    EndShape();
}

void PF_Graphics::FillFatMarker(float x, float y, float half)
{
    float cx, cy;
    if (!MapToPixel(x, y, 0.0f, &cx, &cy))
        return;
    const PF_Vector2 corners[4] = {{cx - half, cy + half}, {cx + half, cy + half}, {cx + half, cy - half},
                                   {cx - half, cy - half}};
    FillLoop(corners, 4);
}

void PF_Graphics::DrawDiamondMarker(float x, float y, float z, float half)
{
    float cx, cy;
    if (!MapToPixel(x, y, z, &cx, &cy))
        return;
    // The corners sit straight above, beside and below the centre, so half is the distance from
    // centre to tip, not half a side.
    const PF_Vector2 corners[4] = {{cx, cy + half}, {cx + half, cy}, {cx, cy - half}, {cx - half, cy}};
    FillLoop(corners, 4);
}

// The closed loop of four quarter arcs of a circle, starting at its left.
void PF_Graphics::CircleArcs(PF_Vector2 c, float r, PF_Vector2 (*arcs)[4]) const
{
    // The handles make each cubic bulge close to a true quarter circle: with radius 1 the middle
    // of an arc lies about 1.005 from the centre. A radius of 16 gives handles of 9.
    const float k = kHandle * r;
    const PF_Vector2 loop[4][4] = {
        {{c.x - r, c.y}, {c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}},
        {{c.x, c.y - r}, {c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}},
        {{c.x + r, c.y}, {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}},
        {{c.x, c.y + r}, {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}},
    };
    // Each arc starts where the one before it ends, and the last returns to the first point, so
    // the same four serve both a frame and a closed fill. The caller provides room for four arcs.
    for (int i = 0; i < 4; ++i)
        std::copy(loop[i], loop[i] + 4, arcs[i]);
}

void PF_Graphics::FrameOval(PF_Rect r)
{
    FlagOff quiet(fNoisy);
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    const float cx = l + 0.5f * (rt - l), cy = t + 0.5f * (b - t);
    // 0.28125 is half of kHandle because it multiplies the full width or height instead of the
    // radius: a width of 100 gives 28.125, the same as 0.5625 * 50.
    const float kx = 0.28125f * (rt - l), ky = 0.28125f * (b - t);
    PF_Vector2 arcs[4][4] = {{{l, cy}, {l, cy - ky}, {cx - kx, t}, {cx, t}},
                             {{cx, t}, {cx + kx, t}, {rt, cy - ky}, {rt, cy}},
                             {{l, cy}, {l, cy + ky}, {cx - kx, b}, {cx, b}},
                             {{cx, b}, {cx + kx, b}, {rt, cy + ky}, {rt, cy}}};
    for (auto& arc : arcs)
        DrawBezier(arc);
}

void PF_Graphics::FillOval(PF_Rect r)
{
    FlagOff quiet(fNoisy);
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    const float cx = l + 0.5f * (rt - l), cy = t + 0.5f * (b - t);
    const float kx = 0.28125f * (rt - l), ky = 0.28125f * (b - t);
    // Unlike in FrameOval, the arcs follow one another around the oval, so together they form a
    // closed loop.
    PF_Vector2 arcs[4][4] = {{{l, cy}, {l, cy - ky}, {cx - kx, t}, {cx, t}},
                             {{cx, t}, {cx + kx, t}, {rt, cy - ky}, {rt, cy}},
                             {{rt, cy}, {rt, cy + ky}, {cx + kx, b}, {cx, b}},
                             {{cx, b}, {cx - kx, b}, {l, cy + ky}, {l, cy}}};
    BeginShape();
    for (auto& arc : arcs)
        AddBezier(arc);
    EndShape();
}

void PF_Graphics::FrameCircle(PF_Vector2 centre, float radius)
{
    FlagOff quiet(fNoisy);
    PF_Vector2 arcs[4][4];
    CircleArcs(centre, radius, arcs);
    for (auto& arc : arcs)
        DrawBezier(arc);
}

void PF_Graphics::FillCircle(PF_Vector2 centre, float radius)
{
    FlagOff quiet(fNoisy);
    PF_Vector2 arcs[4][4];
    CircleArcs(centre, radius, arcs);
    BeginShape();
    for (auto& arc : arcs)
        AddBezier(arc);
    EndShape();
}

void PF_Graphics::FrameCirclePixelRadius(PF_Vector2 centre, int radius)
{
    FlagOff quiet(fNoisy);
    const Projected q = Project(centre.x, centre.y);
    // A centre at or behind the view plane, or with a NaN w, draws nothing.
    if (!(q.w >= 1e-6f))
        return;
    PF_Vector2 arcs[4][4];
    // The centre is already in target pixels, so the arcs go to _DrawBezier and are not projected
    // again. The radius depends only on the pixel scaling: 5 at a scaling of 2 gives 10 target
    // pixels at any depth.
    CircleArcs(PF_Vector2(q.x / q.w, q.y / q.w), static_cast<float>(radius) * static_cast<float>(fViewPixelScaling),
               arcs);
    for (auto& arc : arcs)
        _DrawBezier(arc);
}

namespace {

// The corner arcs are ordered top left, top right, bottom left, bottom right, and the sides top,
// bottom, left, right. That is not a walk around the outline, so the pieces suit separate drawing
// or a shape that takes its edges in any order.
struct RoundedOutline {
    PF_Vector2 arcs[4][4];
    PF_Vector2 sides[4][2];
};

RoundedOutline RoundedRectOutline(const PF_Rect& r, int radius)
{
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    // The radius is used as given. It should be at most half the shorter side, or the straight
    // sides run backwards: a width of 10 with radius 8 puts the top side from l + 8 to l + 2.
    const float R = static_cast<float>(radius), k = kHandle * R;
    return {{{{l, t + R}, {l, t + R - k}, {l + R - k, t}, {l + R, t}},
             {{rt, t + R}, {rt, t + R - k}, {rt - R + k, t}, {rt - R, t}},
             {{l, b - R}, {l, b - R + k}, {l + R - k, b}, {l + R, b}},
             {{rt, b - R}, {rt, b - R + k}, {rt - R + k, b}, {rt - R, b}}},
            {{{l + R, t}, {rt - R, t}}, {{l + R, b}, {rt - R, b}}, {{l, t + R}, {l, b - R}}, {{rt, t + R}, {rt, b - R}}}};
}

}  // namespace

void PF_Graphics::FrameRoundedRect(PF_Rect r, int radius)
{
    FlagOff quiet(fNoisy);
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    // No arcs are needed for a zero or negative radius, so four plain lines make the frame.
    if (radius <= 0) {
        FlagOff sharp(fSmoothing);
        DrawLine(l, t, rt, t);
        DrawLine(l, b, rt, b);
        DrawLine(l, t, l, b);
        DrawLine(rt, t, rt, b);
        return;
    }
    RoundedOutline outline = RoundedRectOutline(r, radius);
    for (auto& arc : outline.arcs)
        DrawBezier(arc);
    // Declared only after the arcs are drawn, so the corners keep the caller's smoothing while the
    // straight sides are drawn sharp. Moving it up would make the corners jagged.
    FlagOff sharp(fSmoothing);
    for (auto& side : outline.sides)
        DrawLine(side[0].x, side[0].y, side[1].x, side[1].y);
}

void PF_Graphics::FillRoundedRect(PF_Rect r, int radius)
{
    FlagOff quiet(fNoisy);
    if (radius <= 0) {
        FlagOff sharp(fSmoothing);
        FillRect(r);
        return;
    }
    RoundedOutline outline = RoundedRectOutline(r, radius);
    // Arcs and sides go into one shape, so the corners and the body are filled together. Smoothing
    // is left as the caller set it here, unlike in the square case above.
    BeginShape();
    for (auto& arc : outline.arcs)
        AddBezier(arc);
    for (auto& side : outline.sides)
        AddLine(side, -1.0f, -1.0f);
    EndShape();
}

void PF_Graphics::RoundedGradientFill(PF_Rect r, int radius, bool vertical, rgb_color from, rgb_color to)
{
    // Smoothing and colour are changed through their setters and put back by hand at the end, so a
    // return added in between would leave the caller with the marker colour.
    const bool smoothing = fSmoothing;
    const rgb_color colour = fColor;
    constexpr rgb_color kMarker{0, 0, 0, 255};
    constexpr uint32_t kMarkerPixel = 0x000000FF;
    // Every filled pixel must hold exactly the marker value, because the later pass finds the
    // shape by comparing whole pixels. A blended edge pixel would not match.
    SetSmoothing(false);
    SetColor(kMarker);
    {
        // The cell rasteriser smooths every edge: its blends of the marker
        // would stay near-black at the corners, never recoloured.
        FlagOff builtIn(fExternalRaster);
        if (radius != 0)
            FillRoundedRect(r, radius);
        else
            FillRect(r);
    }

    const PF_Point a = MapCorner(static_cast<float>(r.left), static_cast<float>(r.top));
    const PF_Point b = MapCorner(static_cast<float>(r.right), static_cast<float>(r.bottom));
    // The mapping can turn or mirror the rectangle, so the corners are put in order before use.
    PF_Rect box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    const bool meets = fImage.fPixels && box.right >= 0 && box.bottom >= 0 && box.left < fImage.fWidth &&
                       box.top < fImage.fHeight;
    if (meets && fImage.fBytesPerPixel == 4) {
        box.Set(std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, fImage.fWidth - 1),
                std::min(box.bottom, fImage.fHeight - 1));
        // Counted after the cut to the image, so the gradient runs over the visible part of the
        // box and is at least one step long. Each index below stays within shades for the same
        // reason.
        const int steps = vertical ? box.bottom - box.top + 1 : box.right - box.left + 1;
        // One shade per row (or column), worked out once rather than per pixel.
        std::vector<uint32_t> shades(static_cast<size_t>(steps));
        for (int i = 0; i < steps; ++i) {
            // A single row or column takes the start colour.
            const float s = steps > 1 ? static_cast<float>(i) / static_cast<float>(steps - 1) : 0.0f;
            PF_ColorVector c;
            // Mixes each channel linearly and scales it to 0 to 1: with from.r 0, to.r 200 and
            // five steps, step 2 has s = 0.5 and gives 100 / 255. The first step is exactly from
            // and the last exactly to, before conversion back to a pixel.
            c.Set(((1.0f - s) * from.r + s * to.r) / 255.0f, ((1.0f - s) * from.g + s * to.g) / 255.0f,
                  ((1.0f - s) * from.b + s * to.b) / 255.0f, 1.0f);
            shades[static_cast<size_t>(i)] = PF_image::PixelValue32(c.AsColorStruct());
        }
        for (int y = box.top; y <= box.bottom; ++y) {
            uint8_t* p = pf_imageops_detail::Pixel(&fImage, box.left, y);
            for (int x = box.left; x <= box.right; ++x, p += 4) {
                // Only marker pixels are replaced, so what lies outside the rounded corners but
                // inside the box keeps its contents. The shade index is the distance from the cut
                // box's top or left edge.
                if (pf_graphics_detail::Load32(p) == kMarkerPixel)
                    pf_graphics_detail::Store32(p, shades[static_cast<size_t>(vertical ? y - box.top : x - box.left)]);
            }
        }
    }
    SetSmoothing(smoothing);
    SetColor(colour);
}
