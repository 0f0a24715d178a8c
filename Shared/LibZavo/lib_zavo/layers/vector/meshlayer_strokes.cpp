// The outline of a shape in the final render: repeated sketch strokes with
// per-point widths, noise that breaks and thickens them, the visible part of
// each curve, caps at ends and sharp corners, profile curves and brushes.
#include "meshlayer.h"

#include "m_brush.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer_render_p.h"
#include "pf_anglewrap.h"
#include "pf_math.h"
#include "xgraphics.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTiny = 1e-6f;
// Visible ranges count as reaching the curve's end from here on, and as starting at its beginning
// up to kTiny, so rounding does not create a false cut.
constexpr float kAlmostOne = 0.999999f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTwoDegrees = 0.034906585f;
constexpr int kBrushSubdivisions = 2048;
constexpr float kUnbreakableWidth = 6.0f;  // pixels: sketchy noise leaves wider strokes whole

int RoundPixels(float v)
{
    return static_cast<int>(std::lround(v));
}

float WrapAngle(float a)
{
    // Brings the angle near zero first, because the loops below would take very long, or never
    // end, on a huge value where one turn is lost in float precision.
    a = PF_AngleWithinFewTurns(a);
    while (a < 0.0f)
        a += kTwoPi;
    while (a > kTwoPi)
        a -= kTwoPi;
    return a;
}

// A corner: no curvature, or handles turned against each other by 2 degrees or more.
bool IsSharpCorner(const M_Curve* curve, int k)
{
    const int n = curve->CountPoints();
    if (n <= 0)
        return false;
    // Wraps an index from either side: with 4 points, -1 becomes 3 and 4 becomes 0.
    k = ((k % n) + n) % n;
    const AnimVal* smooth = curve->Curvature(k);
    if (!smooth || std::fabs(smooth->value) < kTiny)
        return true;
    const auto& offsets = curve->fOffsets;
    // Each point has two offsets, the incoming one at 2k and the outgoing one at 2k + 1. If either
    // is missing the point counts as smooth.
    if (static_cast<size_t>(2 * k + 1) >= offsets.size() || !offsets[2 * k] || !offsets[2 * k + 1])
        return false;
    const float in = offsets[2 * k]->value, out = offsets[2 * k + 1]->value;
    // Both differences must be large. Handles at 0.01 and 0.01 plus a full turn differ by 6.28 as
    // stored but by nearly nothing once wrapped, so they are no corner.
    return std::fabs(in - out) >= kTwoDegrees && std::fabs(WrapAngle(in) - WrapAngle(out)) >= kTwoDegrees;
}

// True when this shape really draws the neighbouring segment. The index is checked first, so the
// curve is not asked about a segment outside its points.
bool EdgeIsOn(const meshlayer_render::ShapeEdgeSet& edges, const M_Curve* curve, int curveIndex, int segment)
{
    return segment >= 0 && segment < curve->CountPoints() && edges.Contains(curveIndex, segment) &&
           curve->IsSegmentOn(segment);
}

uint64_t EdgeKey(int curve, int segment)
{
    // The cast to 32 bits keeps a negative segment from spilling its sign into the curve half.
    // Curve 2, segment 5 becomes 0x200000005, so keys sort by curve and then by segment.
    return uint64_t{static_cast<uint32_t>(curve)} << 32 | static_cast<uint32_t>(segment);
}

// The four flags of a thick stroke's ends: first segment of an open curve,
// last one, a cap at the start, a cap at the end.
void BuildCaps(uint8_t* caps, const meshlayer_render::ShapeEdgeSet& edges, M_Curve* curve, int c, int seg,
               bool roundCaps, float s, float e, float a, float b)
{
    const int n = curve->CountPoints();
    const int segments = curve->CountSegments();
    const bool closed = curve->fClosed;
    caps[0] = !closed && seg == 0;
    caps[1] = !closed && seg == n - 2;

    bool start = false;
    if (roundCaps) {
        // The visible part begins inside this segment, as with s = 0.3 in the range 0.25 to 0.5,
        // so the cut gets a cap.
        if (a <= s && s <= b && s > kTiny) {
            start = true;
        } else if (s <= a || s <= kTiny) {
            // The segment shows from its own start. It gets a cap unless the segment before it is
            // drawn too and joins on there; on a closed curve the first segment follows the last.
            start = true;
            const int previous = seg > 0 ? seg - 1 : (closed ? segments - 1 : -1);
            // On a closed curve whose end is trimmed, the last segment no longer reaches the
            // first, so the cap stays although that neighbour is on.
            const bool keeps = closed && seg == 0 && s <= kTiny && e < 1.0f;
            if (previous >= 0 && EdgeIsOn(edges, curve, c, previous) && !keeps)
                start = false;
        }
    }
    // Sharp corners are capped even without round caps, to fill the gap between strokes. The two
    // ends of an open curve are no corners and are left out.
    if (!start)
        start = (closed || (seg > 0 && seg < n - 1)) && IsSharpCorner(curve, seg);

    bool end = false;
    if (roundCaps) {
        // The end mirrors the start, with the next segment as neighbour and the trimmed start of a
        // closed curve as the case that keeps the cap.
        if (a <= e && e <= b && e < kAlmostOne) {
            end = true;
        } else if (b <= e || e >= kAlmostOne) {
            end = true;
            const int next = seg + 1 < segments ? seg + 1 : (closed ? 0 : -1);
            const bool keeps = closed && seg == segments - 1 && e >= kAlmostOne && s > kTiny;
            if (next >= 0 && EdgeIsOn(edges, curve, c, next) && !keeps)
                end = false;
        }
    }
    // On the last segment of a closed curve seg + 1 is one past the last point; IsSharpCorner
    // wraps it to the first.
    if (!end)
        end = (closed || (seg + 1 > 0 && seg + 1 < n - 1)) && IsSharpCorner(curve, seg + 1);
    caps[2] = start;
    caps[3] = end;
}

}  // namespace

namespace meshlayer_render {

ShapeEdgeSet::ShapeEdgeSet(const M_Shape& shape)
{
    fEdges.reserve(static_cast<size_t>(std::max(0, shape.CountEdges())));
    for (int i = 0; i < shape.CountEdges(); ++i) {
        int curve = 0, segment = 0;
        shape.GetEdge(i, curve, segment);
        fEdges.push_back(EdgeKey(curve, segment));
    }
    // Contains uses a binary search, which needs sorted keys. The list is a snapshot and does not
    // follow later changes to the shape.
    std::sort(fEdges.begin(), fEdges.end());
}

bool ShapeEdgeSet::Contains(int curve, int segment) const
{
    return std::binary_search(fEdges.begin(), fEdges.end(), EdgeKey(curve, segment));
}

namespace {

constexpr double kFarthestPixel = 1 << 30;

// NaN stays NaN through the clamp; it goes to 0, as no pixel is nearer.
int ClampedPixel(double v)
{
    return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kFarthestPixel, kFarthestPixel));
}

}  // namespace

int FloorPixel(float v)
{
    return ClampedPixel(std::floor(static_cast<double>(v)));
}

int CeilPixel(float v)
{
    return ClampedPixel(std::ceil(static_cast<double>(v)));
}

void SegmentRange(M_Curve* curve, int segment, float* a, float* b)
{
    // Written as a negation so that a NaN length also takes this way out.
    if (!(curve->CurveLength() > 0.0f)) {
        *a = 0.0f;
        *b = 1.0f;
        return;
    }
    curve->GetSegmentRange(segment, a, b);
}

void VisibleFractions(float s, float e, float a, float b, bool profile, float* tS, float* tE)
{
    *tS = 2.0f;
    *tE = -1.0f;
    // The preset 2 and -1 already mean nothing is shown, so an empty or reversed range can simply
    // return.
    if (!(s + kTiny < e && s <= kAlmostOne && e >= kTiny))
        return;
    // A fully visible curve gets limits well outside 0 to 1, so rounding cannot shave its ends.
    if (s <= kTiny && e >= kAlmostOne) {
        *tS = -1.0f;
        *tE = 2.0f;
        return;
    }
    // With a profile the fractions stay those of the whole curve, unlike the plain case below.
    if (profile) {
        *tS = s;
        *tE = e;
        return;
    }
    // With s = 0.3, e = 0.4 and the segment 0.25 to 0.5 this gives 0.2 to 0.6. The next segment
    // gets -1 and -10, the previous one 20 and 2, so both show nothing. A segment of zero span is
    // never divided by, since s and e then fall on one of the outer cases.
    const float span = b - a;
    *tS = s <= a ? -1.0f : s > b ? 20.0f : (s - a) / span;
    *tE = e >= b ? 2.0f : e < a ? -10.0f : (e - a) / span;
}

void StrokeWithCaps(XGraphics* dc, const ShapeEdgeSet& edges, M_Curve* curve, int c, int seg, PF_Vector2* p,
                    float w0, float w1, float tS, float tE, bool roundCaps)
{
    const float s = curve->fStartPercent.value, e = curve->fEndPercent.value;
    float a = 0.0f, b = 1.0f;
    SegmentRange(curve, seg, &a, &b);
    const int saved = dc->fMaxBezierSegments;
    const bool partlyVisible = s > kTiny || e < kAlmostOne;
    const bool holdsEnd = (a <= s && s <= b && s > kTiny) || (a <= e && e <= b && e < kAlmostOne);
    // A round cap inside the segment needs finer steps to sit at the right place, so the
    // subdivisions go up fivefold for this stroke only.
    if (roundCaps && partlyVisible && holdsEnd)
        dc->fMaxBezierSegments = std::max(2, 5 * saved);
    BuildCaps(dc->fThickJoinFlags, edges, curve, c, seg, roundCaps, s, e, a, b);
    dc->DrawBezierThick(p, w0, w1, tS, tE);
    // The flags live in the shared context; left set, they would put caps on the next thick
    // stroke.
    std::fill(dc->fThickJoinFlags, dc->fThickJoinFlags + 4, uint8_t{0});
    dc->fMaxBezierSegments = std::max(2, saved);
}

}  // namespace meshlayer_render

using meshlayer_render::SegmentRange;
using meshlayer_render::VisibleFractions;

// Strokes every edge once per repetition and leaves the bounds, the widest end and the line colour
// in the pass for the steps that follow.
void MeshLayer::DrawOutline(RenderPass& rp)
{
    XGraphics* dc = rp.dc;
    const MeshLayerBrushSettings& brush = rp.brushSettings;
    const bool brushInUse = rp.brush && rp.options->shapeEffects;
    const bool untintedColour = brush.isColor && !brush.tint;
    // The line's alpha goes into the strokes themselves only for a brush that neither merges its
    // alpha nor paints in its own colours. Other indirect strokes are drawn as opaque white
    // coverage.
    rp.strokesCarryAlpha = brushInUse && !brush.mergedAlpha && !untintedColour;
    if (rp.direct)
        dc->SetColor(rp.lineCol);
    else
        dc->SetColor(255, 255, 255, rp.strokesCarryAlpha ? rp.lineCol.a : 255);

    rp.untransformedBounds.Clear();
    rp.transformedBounds.Clear();
    if (rp.hasFill)
        rp.vertexColoredThisIteration = false;
    rp.maxEndWidth = 0.0f;

    // The pen is rounded in frame pixels first and then at render scale, never below 1: 11.1
    // pixels become 11, and at a line scale of 0.5 that is 5.5, rounded to 6.
    int framePen = RoundPixels(rp.frameHeight * rp.lineWidth);
    if (framePen == 0)
        framePen = 1;
    const int pen = std::max(1, RoundPixels(static_cast<float>(framePen) * rp.lineScale));
    dc->SetPenWidth(pen);
    if (brushInUse) {
        rp.brush->UpdateImages();
        dc->SetTexture(untintedColour ? &rp.brush->fImage : rp.brush->MaskImage());
        dc->fTextureMipMap = rp.brushMip;
    }

    // Extra lines exist only with noise, since repeated strokes without it would fall on each
    // other. Five extra lines make six repetitions.
    const int repetitions = rp.noisyLines ? rp.extraLines + 1 : 1;
    const int f = rp.NoiseFrame(CurFrame());
    for (int k = 0; k < repetitions; ++k) {
        if (rp.noisyLines) {
            dc->fNoisy = true;
            dc->fNoiseAmp = static_cast<float>(RoundPixels(rp.noiseAmp * rp.frameHeight * rp.lineScale));
            dc->fNoiseScale = rp.noiseScale;
            // Each repetition gets its own seed, so the lines wander apart. They lie 7 apart, so
            // repetition 0 takes the seed of repetition 1 only seven noise frames later.
            dc->fNoiseSeed = 7 * k + f;
        }
        // Needed in each repetition, because the end of the previous one set the pen back to 1.
        dc->SetPenWidth(pen);
        const meshlayer_render::ShapeEdgeSet edges(*rp.shape);
        rp.shapeEdges = &edges;
        for (int e = 0; e < rp.shape->CountEdges(); ++e)
            StrokeEdge(rp, e, k);
        // The set ends with this repetition, so the pass must not keep its address.
        rp.shapeEdges = nullptr;
        dc->SetPenWidth(1);
        dc->fNoisy = false;
        dc->fNoiseOnCurve = false;
    }
    if (brushInUse)
        dc->SetTexture(nullptr);

    // Control points do not cover the stroke's thickness, so the boxes grow by the widest end, in
    // the same frame-relative units. An empty box stays empty.
    for (PF_BBox* box : {&rp.untransformedBounds, &rp.transformedBounds}) {
        if (box->IsEmpty())
            continue;
        box->fMin.x -= rp.maxEndWidth;
        box->fMin.y -= rp.maxEndWidth;
        box->fMax.x += rp.maxEndWidth;
        box->fMax.y += rp.maxEndWidth;
    }
    rp.passColor = rp.lineCol;
}

// Draws one edge of the shape: finds its widths, lets sketchy noise drop or vary it, then strokes
// the visible part with a brush, a profile or a plain thick line. It relies on the context and
// edge set prepared by DrawOutline.
void MeshLayer::StrokeEdge(RenderPass& rp, int edge, int repetition)
{
    XGraphics* dc = rp.dc;
    M_Shape* shape = rp.shape;
    int c = 0, seg = 0;
    shape->GetEdge(edge, c, seg);
    M_Curve* curve = fMesh.Curve(c);
    if (!curve || seg < 0 || seg >= curve->CountPoints() || !curve->IsSegmentOn(seg))
        return;
    const int k = repetition;
    const int f = rp.NoiseFrame(CurFrame());
    if (rp.noisyLines) {
        // The points at rest in frame 0 anchor the noise, so it stays with the line while the
        // shape moves.
        curve->GetControlPointsUntransformed(seg, dc->fNoiseCurve, 0, true);
        dc->fNoiseOnCurve = true;
    }
    PF_Vector2 p[4];
    curve->GetControlPoints(seg, p, true, true);

    float w0 = rp.lineWidth, w1 = rp.lineWidth;
    if (!rp.lineRenderStyle) {
        const M_Point* first = curve->Point(seg);
        const M_Point* second = curve->Point(seg + 1);
        w0 = std::max(0.0f, (first ? first->fWidth.value : 1.0f) * rp.lineWidth);
        w1 = std::max(0.0f, (second ? second->fWidth.value : 1.0f) * rp.lineWidth);
    }

    PF_CurvePath* profile = rp.ProfileOf(c);
    const bool brushInUse = rp.brush && rp.options->shapeEffects;
    // Tests the brush itself and not brushInUse, so a brush switched off by the render options
    // still gets pixel widths.
    const bool profileWidths = profile && !rp.brush;
    const float H = rp.frameHeight, L = rp.lineScale, r = rp.r, N = rp.normalization;
    // Turns a frame-relative width into pixels. With scale compensation the local scale at that
    // end is included, so the two ends may differ even for equal widths.
    auto pixels = [&](float w, PF_Vector2 at) {
        return rp.scaleCompensation ? w * H * r * N * dc->CurrentScale(profileWidths, at) : w * H * L;
    };

    const bool sketchy = rp.extraSketchy && rp.noisyLines;
    if (sketchy && pixels(w0, p[0]) < kUnbreakableWidth && pixels(w1, p[3]) < kUnbreakableWidth) {
        const float fk = static_cast<float>(f + k);
        // The noise depends only on edge, repetition, noise frame and pass, so a line that is left
        // out stays out for the whole noise frame.
        const float v = PF_Math::Noise(PF_Vector3(fk + edge, static_cast<float>(edge - k + f), fk + rp.pass), 1, 1);
        // Leaves out some strokes to make the sketch look broken. With 5 extra lines the limit is
        // 5 / 3 = 1: a noise of 0.1 gives 6000, remainder 0, and is dropped; 0.1234 gives 6234,
        // remainder 4, and is drawn.
        if (rp.extraLines >= 1 &&
            static_cast<int>(std::lround((v + 0.5f) * 10000.0f)) % rp.extraLines < rp.extraLines / 3)
            return;
        const float frequency = rp.noiseScale != 0.0f ? 1.0f / rp.noiseScale : 0.0f;
        // Varies each end by its own position, around half the width plus the noise; a negative
        // result is held at 0.
        w0 = std::max(0.0f, w0 * (0.5f + PF_Math::Noise(PF_Vector3(p[0].x + fk, p[0].y + fk, fk * 1234.0f), 1,
                                                         frequency)));
        w1 = std::max(0.0f, w1 * (0.5f + PF_Math::Noise(PF_Vector3(p[3].x + fk, p[3].y + fk, fk * 1234.0f), 1,
                                                         frequency)));
    }

    float W0 = 0.0f, W1 = 0.0f;
    // These widths stay relative to the frame. Without compensation the local scale is divided
    // out.
    if (profileWidths) {
        W0 = w0 * r;
        W1 = w1 * r;
        if (!rp.scaleCompensation) {
            W0 /= N * dc->CurrentScale(true, p[0]);
            W1 /= N * dc->CurrentScale(true, p[3]);
        }
    } else {
        W0 = pixels(w0, p[0]);
        W1 = pixels(w1, p[3]);
    }
    dc->SetPenWidth(dc->fPenWidth);
    const bool untintedColour = rp.brushSettings.isColor && !rp.brushSettings.tint;
    if (brushInUse)
        dc->fTextureOwnColor = untintedColour;

    const float s = curve->fStartPercent.value, e = curve->fEndPercent.value;
    float a = 0.0f, b = 1.0f;
    SegmentRange(curve, seg, &a, &b);
    float tS = 2.0f, tE = -1.0f;
    VisibleFractions(s, e, a, b, profile != nullptr, &tS, &tE);

    if (brushInUse) {
        const MeshLayerBrushSettings& brush = rp.brushSettings;
        // Brush strokes need far finer subdivision than plain ones; the old value is put back
        // after the stroke.
        const int saved = dc->fMaxBezierSegments;
        dc->fMaxBezierSegments = kBrushSubdivisions;
        // Without randomize every frame stamps the same dabs along the edge.
        if (!brush.randomize)
            dc->fRandom.Seed(static_cast<uint32_t>(edge + rp.pass));
        if (tS < tE) {
            if (profile) {
                dc->BrushBezierWithProfile(curve, profile, curve->fProfileRepeat, a, b, W0, W1, brush.align,
                                           brush.jitter, brush.drift, brush.spacing, brush.randomOrder, tS, tE);
                rp.profileUsed = true;
            } else {
                dc->BrushBezier(p, W0, W1, brush.align, brush.jitter, brush.drift, brush.spacing, brush.randomOrder,
                                a, b, tS, tE);
            }
        }
        dc->fMaxBezierSegments = std::max(2, saved);
        dc->fTextureOwnColor = false;
    } else if (tS < tE) {
        if (profile) {
            dc->DrawBezierThickWithProfile(curve, profile, curve->fProfileRepeat, a, b, W0, W1, tS, tE);
            rp.profileUsed = true;
        } else {
            meshlayer_render::StrokeWithCaps(dc, *rp.shapeEdges, curve, c, seg, p, W0, W1, tS, tE, rp.lineCaps == 1);
        }
    }

    // Taken after the noise has changed the widths, and also for an edge whose visible part is
    // empty.
    rp.maxEndWidth = std::max({rp.maxEndWidth, w0, w1});
    if (rp.options->shapeEffects) {
        PF_Vector2 u[4];
        // These rest points are taken at the current frame, unlike the noise reference at frame 0.
        // A cubic lies within the hull of its four control points, so collecting them is enough to
        // cover it.
        curve->GetControlPointsUntransformed(seg, u, CurFrame(), true);
        for (const PF_Vector2& q : u)
            rp.untransformedBounds.AccumulatePoint(q);
        if (rp.vertexColoredThisIteration)
            for (const PF_Vector2& q : p)
                rp.transformedBounds.AccumulatePoint(q);
    }
}
