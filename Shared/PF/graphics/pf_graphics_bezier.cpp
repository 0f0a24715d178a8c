// Bezier strokes of PF_Graphics: thin curves, thick curves of varying width
// shown over a range of the curve, and round end caps.
#include "pf_graphics.h"

#include "pf_graphics_p.h"
#include "pf_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

using pf_graphics_detail::CubicDerivative;
using pf_graphics_detail::CubicPoint;
using pf_graphics_detail::HomogeneousCubicAt;
using pf_graphics_detail::Ease;
using pf_graphics_detail::Normal;
using pf_graphics_detail::UnitOrUp;

namespace {

// Trimmed strokes take twice the chord cap; this keeps a stray huge cap from
// making the point arrays unbounded.
constexpr int kMaxThickSteps = 1 << 16;

}  // namespace

// Strokes cubic Beziers given as four control points. The Draw entry points project those points
// to target pixels, grow the tracked bounds and hand over to the underscore methods, which flatten
// the curve in pixels. Pens of width 2 or more become one filled outline built between BeginShape
// and EndShape, thinner ones a chain of _DrawLine chords. A curve with some control points too
// close to or behind the view plane is instead cut piece by piece in homogeneous coordinates
// before dividing. Flags changed on the way, such as fExternalRaster, fSmoothing and fNoisy, are
// put back afterwards.
void PF_Graphics::DrawBezier(PF_Vector2* p)
{
    if (fPenWidth >= 2) {
        const float w = static_cast<float>(fPenWidth);
        // The range -1 to 2 encloses the curve's whole 0 to 1, so nothing is trimmed.
        DrawBezierThick(p, w, w, -1.0f, 2.0f);
        return;
    }
    Projected q[4];
    bool nearPlane = false;
    for (int i = 0; i < 4; ++i) {
        q[i] = Project(p[i].x, p[i].y);
        // Written as a negated comparison so that a NaN w also takes the near-plane route instead
        // of being divided by.
        nearPlane = nearPlane || !(q[i].w >= 1e-6f);
    }
    if (nearPlane) {
        DrawNearPlaneCurve(q);
        return;
    }
    PF_Vector2 pixels[4];
    for (int i = 0; i < 4; ++i) {
        pixels[i] = PF_Vector2(q[i].x / q[i].w, q[i].y / q[i].w);
        // A cubic stays inside the hull of its control points, so growing the bounds by these
        // four, widened by half the pen, covers the curve.
        if (fTrackBounds)
            GrowBounds(pixels[i], static_cast<float>(fPenWidth) * 0.5f);
    }
    _DrawBezier(pixels);
}

namespace {

struct Homogeneous {
    float x, y, z, w;
};

// Tests nothing itself: w must not be zero, so VisiblePiece passes only points on the visible side
// or on the cut.
PF_Vector2 Projection(const Homogeneous& h)
{
    return PF_Vector2(h.x / h.w, h.y / h.w);
}

// The visible part of the piece a..b of a curve reaching behind the view plane
// (W - Z >= 0), as target pixels; false when none of it is visible.
bool VisiblePiece(const Homogeneous& a, const Homogeneous& b, PF_Vector2* from, PF_Vector2* to)
{
    const float da = a.w - a.z, db = b.w - b.z;
    if (da >= 0.0f && db >= 0.0f) {
        *from = Projection(a);
        *to = Projection(b);
        return true;
    }
    // The case of two visible ends has already returned, so equal signs here mean that both ends
    // are hidden.
    if ((da < 0.0f) == (db < 0.0f))
        return false;
    // The fraction of the way from a to b at which W - Z reaches zero. With da = 3 and db = -1 it
    // is 0.75, so the cut lies three quarters of the way to b. The signs differ here, so the
    // divisor is not zero.
    const float s = da / (da - db);
    // The cut is made before the divide, where the piece is still linear in all coordinates.
    // Projection does not read z, so it is left at 0.
    const Homogeneous cut{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), 0.0f, a.w + s * (b.w - a.w)};
    *from = Projection(da >= 0.0f ? a : b);
    *to = Projection(cut);
    return true;
}

}  // namespace

void PF_Graphics::DrawNearPlaneCurve(const Projected* q)
{
    // FlattenCount works on pixel control points, which cannot be had here, so the curve takes the
    // full segment limit in equal parameter steps.
    const int n = std::min(fMaxBezierSegments, kMaxThickSteps);
    if (n <= 0)
        return;
    // Saved after the early return, so every path that changes the flag also reaches the line that
    // restores it.
    const bool external = fExternalRaster;
    fExternalRaster = false;
    Homogeneous previous = HomogeneousCubicAt<Homogeneous>(q, 0.0f);
    for (int i = 1; i <= n; ++i) {
        const Homogeneous current = HomogeneousCubicAt<Homogeneous>(q, static_cast<float>(i) / static_cast<float>(n));
        PF_Vector2 a, b;
        if (VisiblePiece(previous, current, &a, &b)) {
            // Bounds come from the visible ends, because control points behind the plane have no
            // usable pixel position.
            if (fTrackBounds) {
                GrowBounds(a, static_cast<float>(fPenWidth) * 0.5f);
                GrowBounds(b, static_cast<float>(fPenWidth) * 0.5f);
            }
            _DrawLine(a.x, a.y, b.x, b.y);
        }
        // Moves on even when the piece was hidden; otherwise the next piece would start from a
        // stale point.
        previous = current;
    }
    fExternalRaster = external;
}

// Takes target pixels: it neither projects nor grows the bounds, which DrawBezier has done by the
// time it calls here.
void PF_Graphics::_DrawBezier(PF_Vector2* p)
{
    if (fPenWidth >= 2) {
        const float w = static_cast<float>(fPenWidth);
        _DrawBezierThick(p, w, w, -1.0f, 2.0f);
        return;
    }
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    // Both widen the box outwards by one where the conversion to int may have cut into it. The sum
    // is made in 64 bits, so a value held at the largest or smallest int does not overflow.
    auto lower = [](float v) { return int64_t{pf_saturate::SaturateToInt(v)} - (v < 0.0f ? 1 : 0); };
    auto upper = [](float v) { return int64_t{pf_saturate::SaturateToInt(v)} + (v >= 0.0f ? 1 : 0); };
    if (upper(maxX) < fClipRect.left || lower(minX) > fClipRect.right || upper(maxY) < fClipRect.top ||
        lower(minY) > fClipRect.bottom)
        return;
    const int n = FlattenCount(p);
    PF_Vector2 previous = p[0];
    for (int i = 1; i <= n; ++i) {
        // The parameter is computed afresh from i rather than summed up, so the last step is
        // exactly t = 1 and the curve ends on its end point.
        const PF_Vector2 current = CubicPoint(p, static_cast<float>(i) / static_cast<float>(n));
        _DrawLine(previous.x, previous.y, current.x, current.y);
        previous = current;
    }
}

// Adjusts the widths, projects the control points and then picks a route: nothing when all four
// are behind, the strip cut at the plane when some are, the ranged band otherwise.
void PF_Graphics::DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart, float rangeEnd)
{
    if (!fExternalRaster) {
        // A smoothed stroke is outlined one pixel narrower, so width 4 becomes 3, and widths below
        // 1 stop at 0 instead of turning negative.
        if (fSmoothing) {
            startWidth = std::max(0.0f, startWidth - 1.0f);
            endWidth = std::max(0.0f, endWidth - 1.0f);
        } else if (startWidth < 1.5f && endWidth < 1.5f) {
            // Calls itself only once: 1.5 no longer passes the test above. A stroke that is thin
            // at just one end keeps its taper.
            DrawBezierThick(p, 1.5f, 1.5f, rangeStart, rangeEnd);
            return;
        }
    }
    Projected q[4];
    int behind = 0;
    for (int i = 0; i < 4; ++i) {
        q[i] = Project(p[i].x, p[i].y);
        behind += !(q[i].w >= 1e-6f);
    }
    // W along the curve is a weighted mean of the four values, so when all are below the limit no
    // point of the curve is above it.
    if (behind == 4)
        return;
    if (behind > 0) {
        DrawNearPlaneStrip(q, startWidth, endWidth);
        return;
    }
    PF_Vector2 pixels[4];
    for (int i = 0; i < 4; ++i) {
        pixels[i] = PF_Vector2(q[i].x / q[i].w, q[i].y / q[i].w);
        if (fTrackBounds)
            GrowBounds(pixels[i], std::max(startWidth, endWidth) * 0.5f);
    }
    _DrawBezierThick(pixels, startWidth, endWidth, rangeStart, rangeEnd);
}

// A curve reaching behind the view plane is stroked as one strip of uniform
// pieces cut at the plane; ranges and end discs do not apply.
void PF_Graphics::DrawNearPlaneStrip(const Projected* q, float startWidth, float endWidth)
{
    const int n = std::min(fMaxBezierSegments, kMaxThickSteps);
    if (n <= 0)
        return;
    // While the external raster is switched off, smoothing is forced on in its place. Both flags
    // are restored after EndShape.
    const bool external = fExternalRaster, smoothing = fSmoothing;
    if (external)
        fSmoothing = true;
    fExternalRaster = false;
    BeginShape();
    // Half widths after taking 2 from each width: 10 gives 4, and anything up to 2 gives 0.
    const float hA = std::max(0.0f, startWidth - 2.0f) * 0.5f, hB = std::max(0.0f, endWidth - 2.0f) * 0.5f;
    bool drawn = false;
    PF_Vector2 plusEnd, minusEnd;
    Homogeneous previous = HomogeneousCubicAt<Homogeneous>(q, 0.0f);
    for (int i = 1; i <= n; ++i) {
        const Homogeneous current = HomogeneousCubicAt<Homogeneous>(q, static_cast<float>(i) / static_cast<float>(n));
        PF_Vector2 a, b;
        const bool visible = VisiblePiece(previous, current, &a, &b);
        previous = current;
        if (!visible)
            continue;
        if (fTrackBounds) {
            GrowBounds(a, static_cast<float>(fPenWidth) * 0.5f);
            GrowBounds(b, static_cast<float>(fPenWidth) * 0.5f);
        }
        // Runs from 0 on the first piece to 1 on the last, so both end widths are reached: with n
        // = 5, piece 3 gets 0.5. A single piece would divide by zero and takes the start width.
        const float s = n > 1 ? static_cast<float>(i - 1) / static_cast<float>(n - 1) : 0.0f;
        const float h = hA + (hB - hA) * Ease(s);
        const PF_Vector2 normal = Normal(b - a) * h;
        const bool first = !drawn;
        // Later pieces start at the corners where the last drawn one ended, so the sides stay
        // joined although each piece has its own normal.
        const PF_Vector2 plusStart = first ? a + normal : plusEnd, minusStart = first ? a - normal : minusEnd;
        plusEnd = b + normal;
        minusEnd = b - normal;
        const float t0 = static_cast<float>(i - 1) / static_cast<float>(n), t1 = static_cast<float>(i) / static_cast<float>(n);
        PF_Vector2 plus[2] = {plusStart, plusEnd}, minus[2] = {minusStart, minusEnd};
        _AddLine(plus, t0, t1);
        _AddLine(minus, t0, t1);
        if (first) {
            PF_Vector2 start[2] = {plusStart, minusStart};
            _AddLine(start, 0.0f, 0.0f);
        }
        drawn = true;
    }
    // With no visible piece the end corners were never set, so no closing edge is added; the shape
    // is still ended to match BeginShape.
    if (drawn) {
        PF_Vector2 end[2] = {plusEnd, minusEnd};
        _AddLine(end, 1.0f, 1.0f);
    }
    EndShape();
    fExternalRaster = external;
    fSmoothing = smoothing;
}

// Walks the curve once to place points on both sides of it, adding the left side as it goes. The
// end edge and the right side, walked backwards, then close the outline, and the optional discs
// join the same shape.
void PF_Graphics::_DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart, float rangeEnd)
{
    float minX = 1e6f, maxX = -1e6f, minY = 1e6f, maxY = -1e6f;
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    if (minX > static_cast<float>(fImage.fWidth) || maxY < 0.0f || maxX < 0.0f ||
        minY > static_cast<float>(fImage.fHeight))
        return;
    // The band and its end discs keep within half the wider width of the
    // control points.
    if (BeyondBand(minY, maxY, std::max({startWidth, endWidth, 0.0f}) * 0.5f))
        return;
    int n = FlattenCount(p);
    // A trimmed stroke takes a fixed, fine count that does not depend on the curve's shape.
    // Halving the cap before doubling keeps n within kMaxThickSteps.
    if (rangeStart > 1e-6f || rangeEnd < 0.999999f)
        n = 2 * std::min(fMaxBezierSegments, kMaxThickSteps / 2);
    if ((fThickJoinFlags[2] || fThickJoinFlags[3]) && n <= 9)
        n = 10;
    if (n < 1)
        return;
    // The band and its round ends are one shape filled by the non-zero rule, so
    // that a curve crossing itself keeps no hole and every pixel is painted
    // once, at the colour's opacity.
    const bool nonZero = fNonZeroFill;
    SetExternalRasterNonZero(true);
    BeginShape();
    const float h0 = std::max(0.0f, startWidth) * 0.5f, h1 = std::max(0.0f, endWidth) * 0.5f;
    const float steps = static_cast<float>(n);
    auto addEdge = [this](PF_Vector2 a, PF_Vector2 b, float t0, float t1) {
        PF_Vector2 edge[2] = {a, b};
        _AddLine(edge, t0, t1);
    };

    std::vector<PF_Vector2> left(static_cast<size_t>(n) + 1), right(static_cast<size_t>(n) + 1);
    // Three times p[1] - p[0] is the cubic's derivative at t = 0; the end direction below uses the
    // same rule with p[3] - p[2].
    const PF_Vector2 startDirection = fThickJoinFlags[0] ? UnitOrUp((p[1] - p[0]) * 3.0f) : p[1] - p[0];
    const PF_Vector2 startNormal = Normal(startDirection) * h0;
    left[0] = p[0] + startNormal;
    right[0] = p[0] - startNormal;
    if (fExternalRaster && fColor.a == 255 && !fThickJoinFlags[2]) {
        // Pulls the flat start back under the previous piece of a joined outline,
        // hiding the hairline seam anti-aliasing would leave between them. A
        // translucent piece would show the overlap, and a round start covers
        // the seam itself.
        const float length = startDirection.Mag();
        // Scales the direction to 0.7 pixel: (3, 4) has length 5 and gives (0.42, 0.56). A
        // direction too short to divide by falls back to a fixed vertical shift.
        const PF_Vector2 back = length >= 1e-6f ? startDirection * (0.7f / length) : PF_Vector2(0.0f, 0.7f);
        left[0] = left[0] - back;
        right[0] = right[0] - back;
    }
    bool started = false, ended = false;
    int startIndex = 0, endIndex = n;
    // A range that begins with the curve gets its start edge here; a later start gets it in the
    // loop, at the first piece shown.
    if (rangeStart <= 1e-6f) {
        addEdge(right[0], left[0], 0.0f, 0.0f);
        started = true;
    }
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i + 1) / steps;
        const PF_Vector2 point = CubicPoint(p, t);
        const float h = h0 + (h1 - h0) * Ease(t);
        PF_Vector2 direction;
        if (i == n - 1)
            direction = fThickJoinFlags[1] ? UnitOrUp((p[3] - p[2]) * 3.0f) : p[3] - p[2];
        else
            direction = CubicDerivative(p, t);
        const PF_Vector2 normal = Normal(direction) * h;
        left[static_cast<size_t>(i) + 1] = point + normal;
        right[static_cast<size_t>(i) + 1] = point - normal;
        // The range is tested one step past the piece's end, held at 1. With n = 10, piece 3 spans
        // 0.3 to 0.4 and is tested at 0.5, so a range of 0.45 to 0.85 shows pieces 3 to 6.
        const float u = i == n - 1 ? 1.0f : static_cast<float>(i + 2) / steps;
        const float ti = static_cast<float>(i) / steps;
        if (rangeStart <= u && u <= rangeEnd) {
            addEdge(left[static_cast<size_t>(i)], left[static_cast<size_t>(i) + 1], ti, t);
            if (!started) {
                addEdge(right[static_cast<size_t>(i)], left[static_cast<size_t>(i)], ti, ti);
                started = true;
                startIndex = i;
            }
        } else if (u > rangeEnd && started && !ended) {
            // The first piece past the range closes the band at its own start, which is where the
            // last shown piece ended. The ended flag keeps later pieces from closing it again.
            addEdge(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)], ti, ti);
            ended = true;
            endIndex = i;
        }
    }
    if (started) {
        if (!ended)
            addEdge(left[static_cast<size_t>(n)], right[static_cast<size_t>(n)], 1.0f, 1.0f);
        // Going back along the right side gives the outline a single direction of travel, which
        // the non-zero rule depends on.
        for (int k = endIndex; k > startIndex; --k)
            addEdge(right[static_cast<size_t>(k)], right[static_cast<size_t>(k) - 1], static_cast<float>(k) / steps,
                    static_cast<float>(k - 1) / steps);
        // The band runs anticlockwise on screen (y down); its discs must too, or
        // the non-zero rule would cut them out where they overlap it.
        const bool noisy = fNoisy;
        // Noise is off for the discs only; the band's edges were added with the flag as the caller
        // had it.
        fNoisy = false;
        // Centre and radius come from the band's own corners, so the disc spans its end exactly at
        // whatever width the taper has there, also where the range cuts the curve.
        auto disc = [this](PF_Vector2 l, PF_Vector2 r) { AddDisc((l + r) * 0.5f, (l - r).Mag() * 0.5f, false); };
        if (fThickJoinFlags[2])
            disc(left[static_cast<size_t>(startIndex)], right[static_cast<size_t>(startIndex)]);
        if (fThickJoinFlags[3])
            disc(left[static_cast<size_t>(endIndex)], right[static_cast<size_t>(endIndex)]);
        fNoisy = noisy;
    }
    EndShape();
    SetExternalRasterNonZero(nonZero);
}

// A filled disc of four cubic quarter arcs, target pixels.
void PF_Graphics::FillDisc(PF_Vector2 c, float r)
{
    if (fTrackBounds) {
        GrowBounds(c - PF_Vector2(r, r), 0.0f);
        GrowBounds(c + PF_Vector2(r, r), 0.0f);
    }
    // AddDisc only adds arcs to the open shape, so it needs this BeginShape and the EndShape after
    // it.
    BeginShape();
    AddDisc(c, r, true);
    EndShape();
}

// A disc of four cubic quarter arcs into the current shape, target pixels:
// left, top, right, bottom (clockwise on screen, y down) or the other way.
void PF_Graphics::AddDisc(PF_Vector2 c, float r, bool clockwise)
{
    // The length of the arcs' control handles. At 0.5625 the middle of each arc lies about half a
    // percent outside the true circle.
    const float k = 0.5625f * r;
    PF_Vector2 arcs[4][4] = {
        {{c.x - r, c.y}, {c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}},
        {{c.x, c.y - r}, {c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}},
        {{c.x + r, c.y}, {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}},
        {{c.x, c.y + r}, {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}},
    };
    // Both the order of the arcs and the points within each are reversed; with only one of the
    // two, an arc would no longer start where the previous one ended.
    if (!clockwise) {
        std::reverse(arcs, arcs + 4);
        for (auto& arc : arcs)
            std::reverse(arc, arc + 4);
    }
    for (auto& arc : arcs)
        _AddBezier(arc);
}

// Only the centre goes through the transform; the diameter is taken as target pixels.
void PF_Graphics::DrawEndCap(PF_Vector2 point, float diameter)
{
    const Projected q = Project(point.x, point.y);
    if (!(q.w > 0.0f))
        return;
    FillDisc(PF_Vector2(q.x / q.w, q.y / q.w), diameter * 0.5f);
}

void PF_Graphics::DrawEndCap(PF_Vector2* p, float t, float diameter, float)
{
    PF_Vector2 pixels[4];
    for (int i = 0; i < 4; ++i) {
        const Projected q = Project(p[i].x, p[i].y);
        if (!(q.w >= 1e-6f))
            return;
        pixels[i] = PF_Vector2(q.x / q.w, q.y / q.w);
    }
    // Evaluated on the projected control points, as the strokes are, so the cap sits on the curve
    // as drawn.
    PF_Vector2 centre = CubicPoint(pixels, t);
    const bool noisy = fNoisy;
    if (noisy && fNoiseOnCurve) {
        const float frequency = fNoiseScale != 0.0f ? 1.0f / fNoiseScale : 0.0f;
        // The centre is displaced by the turbulence found at the same t on fNoiseCurve. Noise is
        // then off while the disc is filled, so the cap moves as a whole and stays round.
        centre = centre + PF_Math::TurbulenceVector2D(CubicPoint(fNoiseCurve, t), fNoiseAmp, frequency, fNoiseSeed);
    }
    fNoisy = false;
    FillDisc(centre, diameter * 0.5f);
    fNoisy = noisy;
}

void PF_Graphics::DrawFatLine(float width, float x1, float y1, float x2, float y2)
{
    DrawFatLine2(width, width, x1, y1, x2, y2);
}

void PF_Graphics::DrawFatLine2(float startWidth, float endWidth, float x1, float y1, float x2, float y2)
{
    const PF_Vector2 a(x1, y1), b(x2, y2);
    // A straight line as a cubic, with inner control points at one and three quarters: from 0 to 8
    // they are 2 and 6. The full range leaves it untrimmed.
    PF_Vector2 pts[4] = {a, (a * 3.0f + b) * 0.25f, (a + b * 3.0f) * 0.25f, b};
    DrawBezierThick(pts, startWidth, endWidth, -1.0f, 2.0f);
}
