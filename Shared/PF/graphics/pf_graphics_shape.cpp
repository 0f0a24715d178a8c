// Filled shapes of PF_Graphics: outline collection, the built-in crossing-list
// rasteriser with its draw modes, and the anti-aliased cell rasteriser.
#include "pf_graphics.h"

#include "pf_graphics_p.h"
#include "pf_imageops.h"
#include "pf_imageops_p.h"
#include "pf_math.h"
#include "pf_palette.h"
#include "pf_raster.h"
#include "pf_segmentchain.h"

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>  // the span blender composites four pixels at a time
#endif

using pf_graphics_detail::Fill32;
using pf_graphics_detail::CubicPoint;
using pf_graphics_detail::HomogeneousCubicAt;
using pf_graphics_detail::Load16;
using pf_graphics_detail::Load32;
using pf_graphics_detail::Store16;
using pf_graphics_detail::Store32;
using pf_saturate::RoundHalfAway;

namespace {

// Coverage 0..255 to blend weight: the cell rasteriser's customary gamma curve,
// slightly below linear in the middle so that thin edges do not look bold.
constexpr uint8_t kCoverageGamma[256] = {
    0,   0,   1,   1,   2,   2,   3,   4,   4,   5,   5,   6,   7,   7,   8,   8,   9,   10,  10,  11,  11,  12,
    13,  13,  14,  14,  15,  16,  16,  17,  18,  18,  19,  19,  20,  21,  21,  22,  22,  23,  24,  24,  25,  25,
    26,  27,  27,  28,  29,  29,  30,  30,  31,  32,  32,  33,  34,  34,  35,  36,  36,  37,  37,  38,  39,  39,
    40,  41,  41,  42,  43,  43,  44,  45,  45,  46,  47,  47,  48,  49,  49,  50,  51,  51,  52,  53,  53,  54,
    55,  55,  56,  57,  57,  58,  59,  60,  60,  61,  62,  62,  63,  64,  65,  65,  66,  67,  68,  68,  69,  70,
    71,  71,  72,  73,  74,  74,  75,  76,  77,  78,  78,  79,  80,  81,  82,  83,  83,  84,  85,  86,  87,  88,
    89,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 101, 102, 103, 104, 105, 106, 107, 108,
    109, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 127, 128, 129, 130, 131, 132,
    134, 135, 136, 137, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 153, 154, 155, 157, 158, 159, 161,
    162, 164, 165, 166, 168, 169, 171, 172, 174, 175, 177, 178, 180, 181, 183, 184, 186, 188, 189, 191, 192, 194,
    195, 197, 199, 200, 202, 204, 205, 207, 209, 210, 212, 214, 215, 217, 219, 220, 222, 224, 225, 227, 229, 230,
    232, 234, 236, 237, 239, 241, 242, 244, 246, 248, 249, 251, 253, 255};

// EnableExternalRaster hands this functor to the AGG rasteriser, which calls it with coverage
// scaled to 0..1 and keeps the results as its own table.
struct CoverageGamma {
    double operator()(double coverage) const
    {
        // Adding 0.5 makes the cast round to nearest, so a coverage of i/255 finds entry i again
        // even if the division left it a hair low. The clamp keeps the index inside the table.
        const int index = std::clamp(static_cast<int>(coverage * 255.0 + 0.5), 0, 255);
        return kCoverageGamma[index] / 255.0;
    }
};

// The largest float below 2^31 (2^31 - 128). The next float up is 2^31 itself, which no longer
// fits a 32-bit int.
constexpr float kCoordinateLimit = 2147483520.0f;
// Rows beyond its ends in which a smoothed edge may still paint (two) and
// crossings are gathered (one), with room to spare.
constexpr float kBandMargin = 4.0f;

// Beyond every real drawing; keeps infinities out of the clipper's arithmetic.
constexpr double kHugeCoordinate = 1e30;

// Makes a coordinate fit for conversion to an integer, which is undefined for NaN and for values
// out of range. NaN needs its own test because std::clamp would pass it through.
float LimitCoordinate(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}


}  // namespace

namespace {

// Composites one colour over 32-bit pixels with a weight a8 of 0..256 (coverage
// x alpha), straight alpha: colour = source x w + destination x (1 - w) and
// alpha = da + w x (1 - da), i.e. the alpha byte moves towards 255. Per byte:
// (old x (256 - a8) + target x a8 + 128) >> 8, which never exceeds 16 bits.
struct ColourBlend {
    // In the order the bytes lie in memory, since Pixel pairs target[k] with p[k].
    int target[4];  // a, r, g, b; a is 255

    // Rounds cover x alpha / 255^2 x 256 to the nearest integer; 65025 is 255^2 and 32512 half of
    // it. 255 and 255 give exactly 256, so full coverage of an opaque colour replaces the pixel;
    // 128 and 255 give 8388352 / 65025 = 129.
    static int WeightOf(int cover, int alpha) { return (cover * alpha * 256 + 32512) / 65025; }

    // Weight 0 leaves the pixel as it was and 256 gives the target exactly. In between, old 100,
    // target 200 and a8 64 give (19200 + 12800 + 128) >> 8 = 125.
    void Pixel(uint8_t* p, int a8) const
    {
        for (int k = 0; k < 4; ++k)
            p[k] = static_cast<uint8_t>((p[k] * (256 - a8) + target[k] * a8 + 128) >> 8);
    }

    // A run of pixels at one weight; four at a time where SSE2 is there.
    void Run(uint8_t* p, int count, int a8) const
    {
        // Shared by both loops: the vector loop leaves at most three pixels, and the scalar loop
        // goes on from the same i and p.
        int i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(256 - a8));
        // The sums may pass 32767 and turn negative in the cast, but the bits stay right: lane
        // totals reach at most 255 x 256 + 128 = 65408, and the shift below is the logical one,
        // which reads them as unsigned.
        const __m128i add = _mm_setr_epi16(
            static_cast<int16_t>(target[0] * a8 + 128), static_cast<int16_t>(target[1] * a8 + 128),
            static_cast<int16_t>(target[2] * a8 + 128), static_cast<int16_t>(target[3] * a8 + 128),
            static_cast<int16_t>(target[0] * a8 + 128), static_cast<int16_t>(target[1] * a8 + 128),
            static_cast<int16_t>(target[2] * a8 + 128), static_cast<int16_t>(target[3] * a8 + 128));
        for (; i + 4 <= count; i += 4, p += 16) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i low = _mm_unpacklo_epi8(pixels, zero);
            __m128i high = _mm_unpackhi_epi8(pixels, zero);
            // Same formula as Pixel, so a run looks alike whichever loop paints it. After the
            // shift each lane is at most 255, and the pack to bytes never has to saturate.
            low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(low, keep), add), 8);
            high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(high, keep), add), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(low, high));
        }
#endif
        for (; i < count; ++i, p += 4)
            Pixel(p, a8);
    }
};

}  // namespace

struct PF_Graphics::Agg {
    // Edges are clipped to the target in floating point before they become
    // cells, so outlines far outside it keep their exact area inside.
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
    agg::scanline_p8 scanline;  // runs of one coverage come as one span
};

// Defined below Agg so that delete sees the complete type and runs its destructor.
void PF_Graphics::AggDeleter::operator()(Agg* agg) const
{
    delete agg;
}

// --- Outline collection ---

void PF_Graphics::BeginShape()
{
    // Rows are allocated only when the image has outgrown the table. Otherwise just the rows
    // touched since the last clearing are emptied, and their vectors keep their capacity for the
    // next shape.
    if (fRows.size() < static_cast<size_t>(std::max(fImage.fHeight, 0))) {
        fRows.assign(static_cast<size_t>(fImage.fHeight), PF_edgeRow());
    } else {
        const int last = std::min(fRowsUsedBottom, static_cast<int>(fRows.size()) - 1);
        for (int r = std::max(fRowsUsedTop, 0); r <= last; ++r) {
            PF_edgeRow& row = fRows[static_cast<size_t>(r)];
            row.x.clear();
            row.left.clear();
            row.right.clear();
            row.winding.clear();
        }
    }
    // An empty range, top past bottom, which AddCrossings widens by min and max. It is kept apart
    // from fShapeTop and fShapeBottom because LimitRowsToClip narrows those while painting;
    // clearing by them would leave old crossings in the rows cut off.
    fRowsUsedTop = static_cast<int32_t>(fRows.size());
    fRowsUsedBottom = -1;
    fViewCrossingCount = 0;
    fShapeTop = fImage.fHeight;
    fShapeBottom = -1;
    fBehindView = false;
    fSegments.clear();
    // For the cell rasteriser AddLine and AddBezier only store their input at first. EndShape
    // chains the stored segments and plays them back.
    fRecordSegments = fExternalRaster;
    if (fExternalRaster) {
        // Matches no point, so the first edge starts a contour.
        fAggLastPoint = PF_Vector2(NAN, NAN);
        if (fAgg)
            fAgg->rasterizer.reset();
    }
}

// Takes the point before noise has moved it, hence the extra fNoiseAmp. BeginShape does not reset
// fBounds, so the box grows over several shapes until it is set anew elsewhere.
void PF_Graphics::GrowBounds(const PF_Vector2& p, float halfWidth)
{
    const float widen = halfWidth + (fNoisy ? fNoiseAmp : 0.0f);
    fBounds[0] = std::min(fBounds[0], p.x - widen);
    fBounds[1] = std::min(fBounds[1], p.y - widen);
    fBounds[2] = std::max(fBounds[2], p.x + widen);
    fBounds[3] = std::max(fBounds[3], p.y + widen);
}

// Takes two points in drawing coordinates, cuts the edge at the view plane and passes pixels to
// _AddLine. t0 and t1 are the places of the ends on the noise curve, negative where there is none.
void PF_Graphics::AddLine(PF_Vector2* p, float t0, float t1)
{
    if (fRecordSegments) {
        PF_bezierSegment segment;
        segment.kind = PF_bezierSegment::kStraight;
        // A straight edge fills all four points by doubling its ends; AddRecorded reads back
        // points 0 and 3.
        segment.pts[0] = segment.pts[1] = p[0];
        segment.pts[2] = segment.pts[3] = p[1];
        segment.start = t0;
        segment.end = t1;
        fSegments.push_back(segment);
        return;
    }
    Projected a = Project(p[0].x, p[0].y), b = Project(p[1].x, p[1].y);
    // w - z is the signed distance from the view plane; negative means behind it.
    const float da = a.w - a.z, db = b.w - b.z;
    if (da < 0.0f || db < 0.0f) {
        // Cutting leaves a gap in the outline, so CloseAndTest must not judge it by counting
        // crossings.
        fBehindView = true;
        // At least one distance is negative here, so a product of zero or more means that both
        // ends are behind, or one is behind and the other on the plane: nothing is left to draw.
        if (da * db >= 0.0f)
            return;
        // Fraction of the way from a to b where the distance is zero: da = 3 and db = -1 give 3 /
        // 4. It also holds with the signs the other way round. The hidden end is then replaced by
        // the cut; its z is not read again.
        const float s = da / (da - db);
        Projected cut{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), 0.0f, a.w + s * (b.w - a.w)};
        (da > 0.0f ? b : a) = cut;
    }
    PF_Vector2 pixels[2] = {PF_Vector2(a.x / a.w, a.y / a.w), PF_Vector2(b.x / b.w, b.y / b.w)};
    if (fTrackBounds) {
        GrowBounds(pixels[0], static_cast<float>(fPenWidth) * 0.5f);
        GrowBounds(pixels[1], static_cast<float>(fPenWidth) * 0.5f);
    }
    _AddLine(pixels, t0, t1);
}

// Takes four control points in drawing coordinates. It records them, flattens them in pixels, or
// steps the curve in homogeneous space, depending on recording and on where the points lie.
void PF_Graphics::AddBezier(PF_Vector2* p)
{
    if (fRecordSegments) {
        PF_bezierSegment segment;
        std::copy(p, p + 4, segment.pts);
        // The noise curve is stored with its segment because fNoiseCurve may belong to a later
        // curve by the time EndShape plays the segments back.
        if (fNoisy && fNoiseOnCurve)
            std::copy(fNoiseCurve, fNoiseCurve + 4, segment.noisePts);
        fSegments.push_back(segment);
        return;
    }
    Projected q[4];
    bool allVisible = true;
    for (int i = 0; i < 4; ++i) {
        q[i] = Project(p[i].x, p[i].y);
        // Points pass only with w large enough to divide by.
        allVisible = allVisible && q[i].w >= 1e-6f;
    }
    if (allVisible) {
        PF_Vector2 pixels[4];
        for (int i = 0; i < 4; ++i) {
            // The projected points serve as a plain cubic in pixels, which matches the projected
            // curve exactly when all four w are equal.
            pixels[i] = PF_Vector2(q[i].x / q[i].w, q[i].y / q[i].w);
            if (fTrackBounds)
                GrowBounds(pixels[i], static_cast<float>(fPenWidth) * 0.5f);
        }
        _AddBezier(pixels);
        return;
    }
    // Partly behind the view plane: step the curve in homogeneous space, keep the
    // visible steps and collect the points where it crosses the plane.
    fBehindView = true;
    const int n = std::max(fMaxBezierSegments, 1);
    // Interpolates before dividing by w, so control points behind the plane do no harm; only
    // visible points and cuts are divided.
    auto at = [&q](float t) { return HomogeneousCubicAt<Projected>(q, t); };
    auto project = [](const Projected& r) { return PF_Vector2(r.x / r.w, r.y / r.w); };
    auto record = [this](PF_Vector2 point) {
        // Points past the capacity are dropped, and the check after the loop then skips adding an
        // end point.
        if (fViewCrossingCount < kMaxViewCrossings)
            fViewCrossings[fViewCrossingCount++] = point;
    };
    int signChanges = 0, lastVisibleStep = -1, changeStep = -1;
    Projected previous = at(0.0f);
    for (int i = 0; i < n; ++i) {
        const float t0 = static_cast<float>(i) / static_cast<float>(n);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(n);
        const Projected next = at(t1);
        const float d0 = previous.w - previous.z, d1 = next.w - next.z;
        if (d0 >= 1e-6f && d1 >= 1e-6f) {
            PF_Vector2 segment[2] = {project(previous), project(next)};
            _AddLine(segment, t0, t1);
            lastVisibleStep = i;
        } else if ((d0 < 0.0f) != (d1 < 0.0f)) {
            // The step changes sides. d0 = 0.2 and d1 = -0.6 give s = 0.25, so the cut lies a
            // quarter into the step. The part between the visible end and the cut is drawn, and
            // the cut is kept for CloseAndTest.
            const float s = d0 / (d0 - d1);
            const Projected cut{previous.x + s * (next.x - previous.x), previous.y + s * (next.y - previous.y), 0.0f,
                                previous.w + s * (next.w - previous.w)};
            record(project(cut));
            PF_Vector2 segment[2] = {project(d0 > 0.0f ? previous : next), project(cut)};
            _AddLine(segment, t0, t1);
            ++signChanges;
            changeStep = i;
        }
        previous = next;
    }
    if (fViewCrossingCount >= kMaxViewCrossings)
        return;
    const bool firstVisible = q[0].w > 0.0f, lastVisible = q[3].w > 0.0f;
    const PF_Vector2 firstPoint = firstVisible ? project(q[0]) : PF_Vector2();
    const PF_Vector2 lastPoint = lastVisible ? project(q[3]) : PF_Vector2();
    // No step was drawn and none crossed the plane: at most one end with positive w is recorded,
    // the first by preference.
    if (lastVisibleStep < 0 && signChanges == 0) {
        if (firstVisible)
            record(firstPoint);
        else if (lastVisible)
            record(lastPoint);
    } else if (signChanges == 1) {
        // CloseAndTest joins recorded points in pairs, so a single crossing needs a partner. It is
        // the end on the hidden side, if its w allows the division: the first point when visible
        // steps follow the change or there are none, the last when they come before it.
        if ((lastVisibleStep < 0 || lastVisibleStep > changeStep) && firstVisible)
            record(firstPoint);
        else if (lastVisibleStep >= 0 && lastVisibleStep < changeStep && lastVisible)
            record(lastPoint);
    }
}

// Chords of a flattened curve: at least one per fBezierTolerance pixels of its
// estimated length (at most fMaxBezierSegments of those), and enough that no
// chord strays more than kFlatness pixels from the curve, which the curve's
// largest second difference M bounds: 3/4 x M / n^2 for n chords. An even
// count of at least 2.
int PF_Graphics::FlattenCount(const PF_Vector2* p) const
{
    constexpr float kFlatness = 0.1f;         // target pixels
    constexpr int kMaxFlatnessChords = 1024;  // bounds the work for outlines far larger than the target
    // The way from one end to the other through the midpoint of the inner control points stands in
    // for the curve's length.
    const PF_Vector2 mid((p[1].x + p[2].x) * 0.5f, (p[1].y + p[2].y) * 0.5f);
    const float length = (p[0] - mid).Mag() + (p[3] - mid).Mag();
    // Keeps the division defined for a zero or negative tolerance.
    const float tolerance = fBezierTolerance > 1e-6f ? fBezierTolerance : 1e-6f;
    const int byLength = std::min(pf_saturate::SaturateToInt(length / tolerance), fMaxBezierSegments);
    // For (0,0), (0,100), (100,100), (100,0) both second differences are 141.4 long, and sqrt(0.75
    // x 141.4 / 0.1) = 32.6 gives 33 chords. The length estimate of 223.6 at a tolerance of 10
    // asks for only 22, so 33 wins and is made even: 34.
    const float bend = std::max((p[0] - p[1] * 2.0f + p[2]).Mag(), (p[1] - p[2] * 2.0f + p[3]).Mag());
    const int byFlatness =
        std::min(pf_saturate::SaturateToInt(std::ceil(std::sqrt(0.75f * bend / kFlatness))), kMaxFlatnessChords);
    int n = std::max({byLength, byFlatness, 2});
    if (n & 1)
        n = n < INT32_MAX ? n + 1 : n - 1;
    return n;
}

void PF_Graphics::_AddBezier(PF_Vector2* p)
{
    // Crossing lists need only the edges that meet their rows, so whole curves above or below can
    // be dropped. The cell rasteriser does its own clipping and is given every edge.
    if (!fExternalRaster) {
        const float top = static_cast<float>(fClipRect.top), bottom = static_cast<float>(fClipRect.bottom);
        bool allAbove = true, allBelow = true;
        for (int i = 0; i < 4; ++i) {
            allAbove = allAbove && p[i].y < top;
            allBelow = allBelow && p[i].y > bottom;
        }
        if (allAbove || allBelow)
            return;
        // The curve keeps within its control points.
        const auto [low, high] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
        if (BeyondBand(low, high, 0.0f))
            return;
    }
    const int n = FlattenCount(p);
    PF_Vector2 segment[2] = {p[0], p[0]};
    for (int i = 0; i < n; ++i) {
        // Computed from i rather than summed up, so the last t is exactly 1 and no rounding error
        // builds up along the curve.
        const float t = static_cast<float>(i + 1) / static_cast<float>(n);
        segment[1] = CubicPoint(p, t);
        _AddLine(segment, static_cast<float>(i) / static_cast<float>(n), t);
        segment[0] = segment[1];
    }
}

// Plays one stored segment back through AddLine or AddBezier. fRecordSegments must be off by then,
// or the segment would just be stored again.
void PF_Graphics::AddRecorded(const PF_bezierSegment& segment)
{
    // Has to come before the edge is added, since Displaced reads fNoiseCurve.
    if (fNoisy && fNoiseOnCurve)
        std::copy(segment.noisePts, segment.noisePts + 4, fNoiseCurve);
    PF_Vector2 pts[4];
    std::copy(segment.pts, segment.pts + 4, pts);
    if (segment.kind == PF_bezierSegment::kStraight) {
        PF_Vector2 edge[2] = {pts[0], pts[3]};
        AddLine(edge, segment.start, segment.end);
    } else {
        AddBezier(pts);
    }
}

// With a noise curve and t of 0 or more, the noise is sampled at the curve's point for t, so all
// outline points with the same t shift by the same amount. Otherwise it is sampled at the point
// itself; callers pass t = -1 for that.
PF_Vector2 PF_Graphics::Displaced(PF_Vector2 p, float t) const
{
    PF_Vector2 sample = p;
    if (fNoiseOnCurve && t > -1e-6f)
        sample = CubicPoint(fNoiseCurve, t);
    // A noise scale of zero gives frequency 0 instead of a division by zero.
    const float frequency = fNoiseScale != 0.0f ? 1.0f / fNoiseScale : 0.0f;
    return p + PF_Math::TurbulenceVector2D(sample, fNoiseAmp, frequency, fNoiseSeed);
}

// Every edge ends up here in pixels. Noise is applied first, so both rasterisers and the smoothed
// edge see the same displaced line.
void PF_Graphics::_AddLine(PF_Vector2* p, float t0, float t1)
{
    PF_Vector2 a = p[0], b = p[1];
    if (fNoisy) {
        a = Displaced(a, t0);
        b = Displaced(b, t1);
    }
    if (fExternalRaster) {
        AggAddLine(a, b);
    } else {
        const float top = static_cast<float>(fClipRect.top) - 1.0f;
        const float bottom = static_cast<float>(fClipRect.bottom) + 1.0f;
        if ((a.y < top && b.y < top) || (a.y > bottom && b.y > bottom))
            return;
        if (BeyondBand(std::min(a.y, b.y), std::max(a.y, b.y), 0.0f))
            return;
        // Smoothed edges are painted at once, while the outline is still being collected; the
        // solid interior follows in EndShape. Only the plain fill, mode bit 1, gets them.
        if (fSmoothing && (fDrawMode & 1)) {
            // The edge is drawn one pixel wide whatever the pen, and the pen width is restored
            // afterwards.
            const int pen = fPenWidth;
            fPenWidth = 1;
            // Twice: one pass of the filtered line is too faint to hide the stair
            // steps of the solid interior next to it.
            _DrawAALine(a.x, a.y, b.x, b.y);
            _DrawAALine(a.x, a.y, b.x, b.y);
            fPenWidth = pen;
        }
    }
    // Crossings are gathered for the cell rasteriser too: the closing test, hatching, masked fill
    // and mask updates all read the rows, not the cells.
    AddCrossings(a, b);
}

void PF_Graphics::AggAddLine(PF_Vector2 a, PF_Vector2 b)
{
    if (!fAgg)
        return;
    // Widens to double, turns NaN into 0 and caps infinities.
    auto finite = [](float v) { return std::isnan(v) ? 0.0 : std::clamp<double>(v, -kHugeCoordinate, kHugeCoordinate); };
    // Written as a negated "close enough" so that NaN counts as different. The NaN last point set
    // by BeginShape therefore starts a contour, as does any edge that does not begin where the
    // previous one ended.
    if (!(std::fabs(a.x - fAggLastPoint.x) <= 1e-6f && std::fabs(a.y - fAggLastPoint.y) <= 1e-6f))
        fAgg->rasterizer.move_to_d(finite(a.x), finite(a.y));
    fAgg->rasterizer.line_to_d(finite(b.x), finite(b.y));
    fAggLastPoint = b;
}

void PF_Graphics::AddCrossings(PF_Vector2 a, PF_Vector2 b)
{
    a = PF_Vector2(LimitCoordinate(a.x), LimitCoordinate(a.y));
    b = PF_Vector2(LimitCoordinate(b.x), LimitCoordinate(b.y));
    // +1 for an edge running down the image, -1 for one running up. It must be taken before the
    // swap, which loses the direction.
    const int8_t winding = a.y < b.y ? 1 : -1;
    if (a.y < b.y)
        std::swap(a, b);  // a is the lower end (larger y)
    const double xa = a.x, ya = a.y, xb = b.x, yb = b.y;
    const double dy = ya - yb;
    // A row r is crossed when its centre r + 0.5 lies above the upper end and not past the lower
    // one. An edge from y = 2 to 5 crosses rows 2, 3 and 4, and one going on from 5 starts at row
    // 5. So joined edges neither skip nor repeat a row, and a horizontal edge crosses none.
    const double m = std::min(ya, yb) - 0.5;
    int64_t first = static_cast<int64_t>(m) + (m >= 0.0 ? 1 : 0);
    first = std::max<int64_t>(first, static_cast<int64_t>(std::max(fClipRect.top, fBandTop)) - 1);
    first = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(std::floor(ya + 0.5)),
                                          static_cast<int64_t>(std::min(fClipRect.bottom, fBandBottom)) + 1);
    const double minX = std::min(xa, xb), maxX = std::max(xa, xb);
    auto xAt = [&](double y) {
        // An edge less than a pixel high crosses one row at most; the middle of its x range is
        // used and the division by a tiny dy avoided.
        if (std::fabs(dy) < 1.0)
            return (xa + xb) / 2.0;
        return xb + (y - yb) / dy * (xa - xb);
    };
    const int64_t stop = std::min<int64_t>(end, static_cast<int64_t>(fRows.size()));
    if (first >= stop)
        return;
    fShapeTop = std::min(fShapeTop, static_cast<int>(first));
    fShapeBottom = std::max(fShapeBottom, static_cast<int>(stop - 1));
    fRowsUsedTop = std::min(fRowsUsedTop, static_cast<int>(first));
    fRowsUsedBottom = std::max(fRowsUsedBottom, static_cast<int>(stop - 1));
    for (int64_t r = first; r < stop; ++r) {
        // Gives the first column right of x: 10.3 becomes 10.8 and rounds to 11.
        const int c = RoundHalfAway(xAt(static_cast<double>(r)) + 0.5);
        int left = c, right = c;
        if (fSmoothing && std::fabs(dy) > 1e-6) {
            // Columns where the edge enters and leaves the row's height, kept within the edge's
            // own x range so that nearly flat edges do not shoot out. From (0.2, 0) to (20.2, 10),
            // row 4 has x 8.2 and column 9; half a row up and down x is 7.2 and 9.2, so left is 8
            // and right 10.
            const double x0 = std::clamp(xb + (r - 0.5 - yb) / dy * (xa - xb), minX, maxX);
            const double x1 = std::clamp(xb + (r + 0.5 - yb) / dy * (xa - xb), minX, maxX);
            const int e0 = RoundHalfAway(x0 + 0.5), e1 = RoundHalfAway(x1 + 0.5);
            left = std::min(e0, e1);
            right = std::max(e0, e1);
        }
        // Appended here, put in order once the outline is complete (SortCrossings).
        PF_edgeRow& edges = fRows[static_cast<size_t>(r)];
        // The four vectors run in parallel: entry i of each describes the same crossing, so they
        // must grow and be reordered together.
        edges.x.push_back(c);
        edges.left.push_back(left);
        edges.right.push_back(right);
        edges.winding.push_back(winding);
    }
}

// As AddBezier and DrawBezierThick map points in front of the view.
bool PF_Graphics::RowsOf(const PF_Vector2* points, int count, float* top, float* bottom) const
{
    for (int i = 0; i < count; ++i) {
        const Projected q = Project(points[i].x, points[i].y);
        // Written so that a NaN w fails too. On failure top and bottom may already hold the range
        // of the earlier points; use them only when the result is true.
        if (!(q.w >= 1e-6f) || q.w - q.z < 0.0f)
            return false;
        const float y = q.y / q.w;
        *top = i == 0 ? y : std::min(*top, y);
        *bottom = i == 0 ? y : std::max(*bottom, y);
    }
    return count > 0;
}

// Noise moves outlines by any amount: they may reach every band.
bool PF_Graphics::BeyondBand(float top, float bottom, float reach) const
{
    if (fNoisy)
        return false;
    // With a band of 100 to 199 and no reach, an outline ending at y = 95 is beyond it (99 < 100),
    // while one ending at 96 is not.
    const float margin = reach + kBandMargin;
    return bottom + margin < static_cast<float>(fBandTop) || top - margin > static_cast<float>(fBandBottom);
}

namespace {

constexpr size_t kFewCrossings = 32;

// Few crossings, the usual case: each moves left past those not below it.
void InsertionSortRow(PF_edgeRow& row)
{
    const size_t count = row.x.size();
    for (size_t i = 1; i < count; ++i) {
        const int32_t x = row.x[i], left = row.left[i], right = row.right[i];
        const int8_t winding = row.winding[i];
        size_t at = i;
        // The >= carries a later crossing past earlier ones of equal x. SortRow's comparison
        // breaks ties the same way, so the order does not depend on how many crossings a row has.
        for (; at > 0 && row.x[at - 1] >= x; --at) {
            row.x[at] = row.x[at - 1];
            row.left[at] = row.left[at - 1];
            row.right[at] = row.right[at - 1];
            row.winding[at] = row.winding[at - 1];
        }
        row.x[at] = x;
        row.left[at] = left;
        row.right[at] = right;
        row.winding[at] = winding;
    }
}

// order[i] names the old place of the element that moves to place i; both vectors must be equally
// long.
template <typename T>
void Permute(std::vector<T>& values, const std::vector<size_t>& order)
{
    std::vector<T> sorted(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = values[order[i]];
    values.swap(sorted);
}

// Orders one row's crossings by x; of equal ones the later added comes first.
// A self-crossing outline can put thousands in every row, so those are sorted
// in n log n time rather than moved one place at a time.
void SortRow(PF_edgeRow& row)
{
    const size_t count = row.x.size();
    if (count <= kFewCrossings) {
        InsertionSortRow(row);
        return;
    }
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting indices lets one order serve all four vectors. No two indices are equal, so the
    // tie-break settles every pair and std::sort need not be stable.
    std::sort(order.begin(), order.end(), [&row](size_t a, size_t b) {
        return row.x[a] != row.x[b] ? row.x[a] < row.x[b] : a > b;
    });
    Permute(row.x, order);
    Permute(row.left, order);
    Permute(row.right, order);
    Permute(row.winding, order);
}

}  // namespace

// Must run after the last edge, including those CloseAndTest adds, and before painting, since the
// span walk and hatching expect crossings in x order.
void PF_Graphics::SortCrossings()
{
    const int last = std::min(fShapeBottom, static_cast<int>(fRows.size()) - 1);
    for (int r = std::max(fShapeTop, 0); r <= last; ++r)
        SortRow(fRows[static_cast<size_t>(r)]);
}

// --- Painting ---

void PF_Graphics::ChainSegments()
{
    PF_ChainSegments(fSegments);
}

bool PF_Graphics::EndShape()
{
    if (!fSegments.empty()) {
        ChainSegments();
        // Recording ends before the playback, so the same calls now reach the rasterisers.
        fRecordSegments = false;
        // A copy, because BeginShape in the fallback below empties fSegments before the second
        // playback.
        const std::vector<PF_bezierSegment> segments = fSegments;
        auto addAll = [&] {
            for (const PF_bezierSegment& segment : segments)
                AddRecorded(segment);
        };
        addAll();
        if (fExternalRaster && fViewCrossingCount >= 2) {
            // The cell rasteriser cannot close an outline through the view plane;
            // the crossing lists can.
            const bool smoothing = fSmoothing;
            fSmoothing = true;
            // Has to come before BeginShape, which copies fExternalRaster into fRecordSegments.
            // The outline then goes straight to the crossing lists, fSegments stays empty, and the
            // inner EndShape cannot come back to this branch.
            EnableExternalRaster(false);
            BeginShape();
            addAll();
            const bool closed = EndShape();
            // Builds a new cell rasteriser; the cells of the first playback went with the old one.
            EnableExternalRaster(true);
            fSmoothing = smoothing;
            return closed;
        }
    }
    // May still add edges, so it comes before the sort, and both come before painting.
    const bool closed = CloseAndTest();
    SortCrossings();
    PaintByDrawMode();
    return closed;
}

bool PF_Graphics::CloseAndTest()
{
    // Joins recorded plane crossings two by two, 0 with 1 and 2 with 3, to close the outline along
    // the view plane; an odd one left over is ignored.
    if (fViewCrossingCount >= 2) {
        for (int i = 0; i + 1 < fViewCrossingCount; i += 2) {
            PF_Vector2 edge[2] = {fViewCrossings[i], fViewCrossings[i + 1]};
            _AddLine(edge, -1.0f, -1.0f);
        }
        fBehindView = true;
        return true;
    }
    if (fBehindView)
        return true;
    // A closed outline crosses every row an even number of times, so one odd row shows a gap. The
    // image's last row is not tested.
    const int last = std::min(fShapeBottom, fImage.fHeight - 2);
    for (int r = std::max(fShapeTop, 0); r <= last; ++r)
        if (fRows[static_cast<size_t>(r)].Count() & 1)
            return false;
    return true;
}

// Bit 1 fills, 2 hatches, 4 fills where the mask allows, 8 adds the shape to the mask and 16 takes
// it out. Together with 8, bit 4 fills the whole shape without looking at the mask.
void PF_Graphics::PaintByDrawMode()
{
    const uint32_t mode = fDrawMode;
    if (mode == 1) {
        _EndShape();
        return;
    }
    if (mode & 1)
        _EndShape();
    if (mode & 2)
        HatchRows();
    if (mode & 4) {
        if (mode & 8)
            _EndShape();
        else
            PaintRows(true);
    }
    // Comes last, so a masked fill in the same call tests the mask as it was before this shape.
    if (mode & (8 | 16))
        UpdateMaskRows();
}

bool PF_Graphics::LimitRowsToClip()
{
    // Narrows the shape's row range for good. Several painters may call this for one shape, as
    // repeating it changes nothing further.
    fShapeTop = std::max({fShapeTop, fClipRect.top, fBandTop});
    fShapeBottom = std::min({fShapeBottom, fClipRect.bottom, fBandBottom, static_cast<int>(fRows.size()) - 1});
    return fImage.fPixels && fShapeTop <= fShapeBottom;
}

void PF_Graphics::_EndShape()
{
    if (fExternalRaster) {
        RenderAgg();
        return;
    }
    PaintRows(false);
}

namespace {

// Walks the spans of one row's crossings: by the even-odd rule a toggle pairs
// starts with ends, by the non-zero rule a span starts where the winding count
// leaves zero and ends where it returns; a span still open at the last crossing
// ends there. Positions are limited to the clip columns [clipLeft, clipRight].
template <typename Fill>
void WalkSpans(const PF_edgeRow& row, const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
               bool nonZero, int clipLeft, int clipRight, Fill fill)
{
    const int count = row.Count();
    // A span that begins left of the clip keeps this value and so starts at the clip's first
    // column.
    int position = clipLeft;
    bool atStart = true;
    int winding = 0;
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        bool isEnd;
        if (nonZero) {
            const int before = winding;
            winding += row.winding[static_cast<size_t>(i)];
            // Windings +1, +1, -1, -1 give one span: the first crossing starts it, the middle two
            // are skipped and the fourth, back at zero, ends it.
            isEnd = (before != 0 && winding == 0) || (last && winding != 0);
            if (!isEnd && before != 0)
                continue;  // inside a span already
        } else {
            // With an odd count the last crossing is taken as an end, not as a start without a
            // partner.
            isEnd = !atStart || (last && (count & 1));
            atStart = !atStart;
        }
        if (!isEnd) {
            if (starts[static_cast<size_t>(i)] >= clipLeft)
                position = starts[static_cast<size_t>(i)];
        } else {
            // An end left of the clip moves the position there too; the next
            // span must still start inside the clip.
            const int end = std::min(ends[static_cast<size_t>(i)], clipRight + 1);
            const int from = std::max(position, clipLeft);
            if (end > from)
                fill(from, end);
            position = end;
        }
        if (position > clipRight)
            return;
    }
}

}  // namespace

void PF_Graphics::PaintRows(bool maskedOnly)
{
    // Pixels of three bytes are not painted; StorePixel has no case for them either.
    if (!LimitRowsToClip() || fImage.fBytesPerPixel == 3)
        return;
    if (maskedOnly && !fMask)
        return;
    const bool opaque = fColor.a == 255;
    const int width = fImage.fWidth;
    for (int r = fShapeTop; r <= fShapeBottom; ++r) {
        const PF_edgeRow& row = fRows[static_cast<size_t>(r)];
        if (row.Count() < 2)
            continue;
        // Starts take the leftmost and ends the rightmost column of the edge within the row, so
        // with smoothing the interior reaches under the smoothed edge. Without it both equal x.
        WalkSpans(row, row.left, row.right, fNonZeroFill, fClipRect.left, fClipRect.right, [&](int from, int to) {
            const uint8_t* mask = maskedOnly ? fMask.get() + static_cast<int64_t>(r) * width : nullptr;
            if (opaque && !mask && fImage.fBytesPerPixel == 4) {
                Fill32(pf_imageops_detail::Pixel(&fImage, from, r), fColor32, static_cast<size_t>(to - from));
                return;
            }
            for (int x = from; x < to; ++x) {
                // Every bit of fMaskAllBits must be set: if it is 3, a mask value of 1 leaves the
                // pixel alone.
                if (mask && (mask[x] & fMaskAllBits) != fMaskAllBits)
                    continue;
                if (opaque)
                    StorePixel(x, r);
                else
                    BlendPixel(x, r, fColor.a);
            }
        });
    }
}

void PF_Graphics::HatchRows()
{
    if (!LimitRowsToClip())
        return;
    const int last = std::min(fShapeBottom, fImage.fHeight - 2);
    // All rows are tested before the first pixel is written, so an open outline sets the flag and
    // paints nothing.
    for (int r = fShapeTop; r <= last; ++r)
        if (fRows[static_cast<size_t>(r)].Count() & 1) {
            gBadSelectedShape = 1;
            return;
        }
    for (int r = fShapeTop; r <= fShapeBottom; ++r) {
        const PF_edgeRow& row = fRows[static_cast<size_t>(r)];
        // Pairs crossings by the even-odd rule, whatever fNonZeroFill says.
        for (int i = 0; i + 1 < row.Count(); i += 2) {
            const int from = std::max(row.x[static_cast<size_t>(i)], fClipRect.left);
            const int to = std::min(row.x[static_cast<size_t>(i + 1)], fClipRect.right + 1);
            for (int x = from; x < to; ++x)
                if (((x ^ r) & 4) == 0)
                    StorePixel(x, r);
        }
    }
}

void PF_Graphics::UpdateMaskRows()
{
    if (!fMask || !LimitRowsToClip())
        return;
    // Adding wins if bits 8 and 16 are both set.
    const bool add = (fDrawMode & 8) != 0;
    for (int r = fShapeTop; r <= fShapeBottom; ++r) {
        const PF_edgeRow& row = fRows[static_cast<size_t>(r)];
        if (row.Count() < 2)
            continue;
        uint8_t* mask = fMask.get() + static_cast<int64_t>(r) * fImage.fWidth;
        // Uses x for both ends, so smoothing does not widen the masked area.
        WalkSpans(row, row.x, row.x, fNonZeroFill, fClipRect.left, fClipRect.right, [&](int from, int to) {
            for (int x = from; x < to; ++x)
                mask[x] = add ? static_cast<uint8_t>(mask[x] | fMaskBit) : static_cast<uint8_t>(mask[x] & fMaskClearBits);
        });
    }
}

uint32_t PF_Graphics::ColorPixelValue() const
{
    switch (fImage.fBytesPerPixel) {
    case 4:
        return fColor32;
    case 2:
        // Both two-byte formats share a pixel size; only the depth tells 5-5-5 from 5-6-5.
        return fImage.fDepth == 15 ? fColor15 : fColor16;
    default:
        return fColor8;
    }
}

// The caller keeps (x, y) inside the target.
void PF_Graphics::StorePixel(int x, int y)
{
    // Writes outside the current band are dropped without notice.
    if (y < fBandTop || y > fBandBottom)
        return;
    uint8_t* p = pf_imageops_detail::Pixel(&fImage, x, y);
    switch (fImage.fBytesPerPixel) {
    case 4:
        Store32(p, fColor32);
        break;
    case 2:
        Store16(p, static_cast<uint16_t>(ColorPixelValue()));
        break;
    case 1:
        *p = fColor8;
        break;
    default:
        break;
    }
}

// Blends the current colour over the pixel with weight a; the caller keeps
// (x, y) inside the target.
void PF_Graphics::BlendPixel(int x, int y, int a)
{
    if (y < fBandTop || y > fBandBottom)
        return;
    // a is used as a table index and must be 0..255. The sum of the two lookups is capped at 255
    // so that it cannot wrap when stored as a byte.
    const auto& m = PF_ImageOps::gAlphaMask;
    uint8_t* p = pf_imageops_detail::Pixel(&fImage, x, y);
    auto mix = [&](int colour, int old) { return std::min(255, m[a][colour] + m[255 - a][old]); };
    switch (fImage.fDepth) {
    case 32: {
        const uint32_t d = Load32(p);
        // Alpha is added up and capped here: 128 over 128 gives 255, where ColourBlend would give
        // 192.
        const int alpha = std::min(255, static_cast<int>(d & 0xFF) + a);
        const int r = mix(fColor.r, (d >> 8) & 0xFF), g = mix(fColor.g, (d >> 16) & 0xFF), b = mix(fColor.b, d >> 24);
        Store32(p, static_cast<uint32_t>(alpha) | (static_cast<uint32_t>(r) << 8) | (static_cast<uint32_t>(g) << 16) |
                       (static_cast<uint32_t>(b) << 24));
        break;
    }
    case 16: {
        const uint16_t d = Load16(p);
        // Channels are widened by shifting only, so a full 31 becomes 248 and a full 63 becomes
        // 252; packing drops the low bits again.
        const int r = mix(fColor.r, ((d >> 11) & 31) * 8), g = mix(fColor.g, ((d >> 5) & 63) * 4),
                  b = mix(fColor.b, (d & 31) * 8);
        Store16(p, static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b >> 3) & 0x1F)));
        break;
    }
    case 15: {
        const uint16_t d = Load16(p);
        const int r = mix(fColor.r, ((d >> 10) & 31) * 8), g = mix(fColor.g, ((d >> 5) & 31) * 8),
                  b = mix(fColor.b, (d & 31) * 8);
        Store16(p, static_cast<uint16_t>(((r << 7) & 0x7C00) | ((g & 0xF8) << 2) | ((b >> 3) & 0x1F)));
        break;
    }
    case 8: {
        // Blends with the colour behind the palette index, then looks up the index for the result.
        // Without both tables the pixel stays as it is.
        const PF_palette& palette = PF_Palette::gSysPalette;
        if (!palette.fColors || !palette.fInverse)
            break;
        const uint32_t d = palette.fColors[*p];
        const int r = mix(fColor.r, (d >> 8) & 0xFF), g = mix(fColor.g, (d >> 16) & 0xFF), b = mix(fColor.b, d >> 24);
        *p = palette.fInverse[PF_palette::CellOf(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                                 static_cast<uint8_t>(b))];
        break;
    }
    default:
        break;
    }
}

// Discards any cells gathered so far. The fill rule and clip box are taken from the present state,
// so a change of image size needs another call.
void PF_Graphics::EnableExternalRaster(bool on)
{
    fExternalRaster = on;
    fAgg.reset();
    if (!on)
        return;
    fAgg.reset(new Agg());
    fAgg->rasterizer.filling_rule(fNonZeroFill ? agg::fill_non_zero : agg::fill_even_odd);
    fAgg->rasterizer.gamma(CoverageGamma());
    // In pixels: the clipper scales the box to cell units itself.
    fAgg->rasterizer.clip_box(0, 0, std::max(fImage.fWidth, 0), std::max(fImage.fHeight, 0));
}

// The flag is also read by the crossing-list painter, and a rasteriser made later picks it up in
// EnableExternalRaster.
void PF_Graphics::SetExternalRasterNonZero(bool nonZero)
{
    fNonZeroFill = nonZero;
    if (fAgg)
        fAgg->rasterizer.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
}

// Every covered pixel is composited with weight coverage x colour alpha; a fully
// covered opaque pixel takes the colour exactly.
void PF_Graphics::RenderAgg()
{
    if (!fAgg || !fImage.fPixels || fImage.fBytesPerPixel != 4)
        return;
    auto& rasterizer = fAgg->rasterizer;
    agg::scanline_p8& scanline = fAgg->scanline;
    rasterizer.close_polygon();
    if (!rasterizer.rewind_scanlines())
        return;
    // Sizes the scanline's buffers for the outline's x range; it must come before the first sweep.
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    const ColourBlend blend{{255, fColor.r, fColor.g, fColor.b}};
    const int alpha = fColor.a;
    const int width = fImage.fWidth, height = fImage.fHeight;
    while (rasterizer.sweep_scanline(scanline)) {
        const int y = scanline.y();
        // The clip box reaches up to the height itself, so a cell row just below the image is
        // possible.
        if (y < 0 || y >= height)
            continue;
        uint8_t* row = pf_imageops_detail::Row(&fImage, y);
        auto span = scanline.begin();
        for (unsigned n = scanline.num_spans(); n > 0; --n, ++span) {
            // A negative length marks a run of one coverage value.
            const bool run = span->len < 0;
            int x = span->x, length = run ? -span->len : span->len;
            const uint8_t* covers = span->covers;
            if (x < 0) {
                // Per-pixel coverages are skipped along with the hidden columns: x = -3 and length
                // 10 move covers on by 3 and leave 7 pixels. A run has a single value, so its
                // pointer stays.
                if (!run)
                    covers -= x;
                length += x;
                x = 0;
            }
            length = std::min(length, width - x);
            if (length <= 0)
                continue;
            uint8_t* p = row + static_cast<int64_t>(x) * 4;
            if (run && *covers == 255 && alpha == 255) {
                for (int i = 0; i < length; ++i, p += 4)
                    Store32(p, fColor32);
            } else if (run) {
                const int a8 = ColourBlend::WeightOf(*covers, alpha);
                if (a8 != 0)
                    blend.Run(p, length, a8);
            } else {
                for (int i = 0; i < length; ++i, p += 4)
                    blend.Pixel(p, ColourBlend::WeightOf(covers[i], alpha));
            }
        }
    }
    // Leaves no cells behind to be painted again with a later outline.
    rasterizer.reset();
}

void PF_Graphics::FillRect(PF_Rect r)
{
    if (fColor.a == 0 || !fImage.fPixels)
        return;
    // The quick path below just clears a block, so it needs an opaque colour, an axis-aligned
    // mapping and no mask in use. All else goes through the shape code.
    if (fColor.a != 255 || !fAxisAligned || fMaskDepth > 0) {
        // The cell rasteriser covers pixel x with [x, x + 1); the crossing lists
        // start a span at the first column right of x + 0.5.
        const float shift = fExternalRaster ? 0.0f : 1.0f;
        // r includes its last row and column. For columns 10 to 12 the cells need edges at 10 and
        // 13, the crossing lists at 9 and 12, which give a start of 10 and an exclusive end of 13.
        // Rows are chosen by their centres, so y needs no shift.
        const float left = static_cast<float>(r.left) - shift, top = static_cast<float>(r.top);
        const float right = static_cast<float>(r.right) + 1.0f - shift, bottom = static_cast<float>(r.bottom) + 1.0f;
        const PF_Vector2 corners[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
        BeginShape();
        for (int i = 0; i < 4; ++i) {
            PF_Vector2 edge[2] = {corners[i], corners[i + 1]};
            AddLine(edge, -1.0f, -1.0f);
        }
        EndShape();
        return;
    }
    const PF_Point a = MapCorner(static_cast<float>(r.left), static_cast<float>(r.top));
    const PF_Point b = MapCorner(static_cast<float>(r.right), static_cast<float>(r.bottom));
    // The mapping may mirror or turn by a right angle, so the corners are put in order again.
    PF_Rect area(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    if (area.right < fClipRect.left || area.left > fClipRect.right || area.bottom < fClipRect.top ||
        area.top > fClipRect.bottom)
        return;
    area.Set(std::max(area.left, fClipRect.left), std::max(area.top, fClipRect.top),
             std::min(area.right, fClipRect.right), std::min(area.bottom, fClipRect.bottom));
    // A copy of the image description that starts at the clipped corner but shares the pixels, so
    // Clear touches only this block. The + 1 is there because area includes its last row and
    // column.
    PF_image view = fImage;
    view.fPixels = pf_imageops_detail::Pixel(&fImage, area.left, area.top);
    view.fWidth = area.right - area.left + 1;
    view.fHeight = area.bottom - area.top + 1;
    PF_ImageOps::Clear(&view, fColor);
}

bool PF_Graphics::DrawPoly(PF_poly* poly, bool normalised)
{
    if (!poly)
        return false;
    // Made at the first polygon and kept for later ones.
    if (!fRaster) {
        fRaster = std::make_unique<PF_Raster>();
        fRaster->SetDest(&fImage, nullptr);
    }
    fRaster->SetColor(fColor.r, fColor.g, fColor.b);
    if (!normalised) {
        const float width = static_cast<float>(fImage.fWidth), height = static_cast<float>(fImage.fHeight);
        // Keeps the loop within the fixed vertex array whatever count says.
        const int count = std::clamp(poly->count, 0, static_cast<int>(PF_poly::kMaxVertices));
        for (int i = 0; i < count; ++i) {
            const Projected q = Project(poly->pts[i].x, poly->pts[i].y);
            if (!(q.w > 0.0f))
                return false;
            // Converts the caller's vertices in place. Both axes are divided by half the height,
            // with y pointing up: in a 640 x 480 image pixel (320, 240) becomes (0, 0) and (640,
            // 0) becomes (1.33, 1). If a later vertex fails the w test, the earlier ones stay
            // converted.
            poly->pts[i].x = (q.x / q.w - width / 2.0f) / (height / 2.0f);
            poly->pts[i].y = (height / 2.0f - q.y / q.w) / (height / 2.0f);
        }
    }
    return fRaster->DrawPoly(poly);
}
