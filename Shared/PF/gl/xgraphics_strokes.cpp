// Brush strokes of XGraphics: square images of a brush stamped along a cubic
// Bezier, and the replay of the segments a shape recorded, profile stretches
// included. The profile operations themselves read the vector model's curves
// and live with it (xgraphics_profile.cpp).
#include "xgraphics.h"

#include "pf_graphics_p.h"
#include "pf_math.h"
#include "pf_raster.h"
#include "pf_saturate_p.h"
#include "pf_segmentchain.h"
#include "xgraphics_strokes_p.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using pf_graphics_detail::CubicPoint;
using pf_graphics_detail::HomogeneousCubicAt;
using pf_saturate::RoundHalfAway;
using pf_saturate::SaturateToInt;
using xgraphics_detail::Homogeneous;
using xgraphics_detail::QuarterTurn;
using xgraphics_detail::Smoothstep;


namespace {

constexpr unsigned char kTextureBlend = 14;
constexpr float kPi = 3.14159265f;
constexpr int kNearPlaneSteps = 16;
constexpr int kScreenSpacingSteps = 50;

struct SpacingDeleter {
    void operator()(PF_CurveSpacing* table) const
    {
        delete[] table->fTValues;
        delete[] table->fLengths;
        delete table;
    }
};
using SpacingTable = std::unique_ptr<PF_CurveSpacing, SpacingDeleter>;

PF_Vector2 Divided(const Homogeneous& h)
{
    return PF_Vector2(h.x / h.w, h.y / h.w);
}

bool IsFinite(PF_Vector2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

// --- Shared by every brush call ---

XGraphics::BrushDabs XGraphics::BeginBrush(bool randomOrder)
{
    BrushDabs dabs;
    if (DoesTransformHaveFlip()) {
        dabs.u0 = 0.0f;
        dabs.u1 = 1.0f;
    }
    if (fDrawMode & 2)
        EnableGPUStipple();
    else if (fUseOpenGL)
        glDisable(GL_POLYGON_STIPPLE);
    dabs.frames = fTexture.fWidth > 0 ? fTexture.fHeight / fTexture.fWidth : 0;
    dabs.fv = dabs.frames >= 2 ? 1.0f / static_cast<float>(dabs.frames) : 1.0f;
    dabs.randomOrder = randomOrder;
    return dabs;
}

void XGraphics::EndBrush()
{
    if (fUseOpenGL)
        glDisable(GL_POLYGON_STIPPLE);
}

// A random turn within half the jitter either way; drawn for every dab, stamped
// or not, so that re-seeding fRandom repeats a stroke exactly.
float XGraphics::RandomDabAngle(float jitter)
{
    const float r = static_cast<float>(fRandom.genrand_int32()) * (1.0f / 4294967296.0f);
    return (r * 2.0f - 1.0f) * (jitter * 0.5f);
}

PF_Vector2 XGraphics::BrushNoise(PF_Vector2 at) const
{
    const float frequency = fNoiseScale != 0.0f ? 1.0f / fNoiseScale : 0.0f;
    return PF_Math::TurbulenceVector2D(at, fNoiseAmp, frequency, fNoiseSeed);
}

// One dab: a square of side 1.25 x width pixels centred on `pixel`, turned by
// `angle`, showing the next frame of the brush.
void XGraphics::StampDab(PF_Vector2 pixel, float width, float angle, BrushDabs& dabs)
{
    const float s = 1.25f * width / static_cast<float>(fImage.fHeight);
    const PF_Vector2 centre((pixel.x - fHalfWidth) / fHalfHeight, (fHalfHeight - pixel.y) / fHalfHeight);
    const float c = std::cos(angle), n = std::sin(angle);
    PF_Vector2 corner(s * c - s * n, s * n + s * c);
    PF_poly dab;
    dab.type = kTextureBlend;
    dab.count = 4;
    const float us[4] = {dabs.u0, dabs.u1, dabs.u1, dabs.u0};
    const float vs[4] = {0.0f, 0.0f, dabs.fv, dabs.fv};
    float frameOffset = 0.0f;
    if (dabs.frames >= 2) {
        const uint32_t index = dabs.randomOrder ? (fRandom.genrand_int32() >> 1) % static_cast<uint32_t>(dabs.frames)
                                                : static_cast<uint32_t>(dabs.counter++ % dabs.frames);
        frameOffset = static_cast<float>(index) * dabs.fv;
    }
    for (int i = 0; i < 4; ++i) {
        dab.pts[i].x = centre.x + corner.x;
        dab.pts[i].y = centre.y + corner.y;
        dab.pts[i].u = us[i];
        dab.pts[i].v = vs[i] + frameOffset;
        corner = QuarterTurn(corner);
    }
    if (fFloatBrushRaster)
        DrawPoly_f(&dab, true);
    else
        DrawPoly(&dab, true);
}

// --- Brush along a cubic Bezier ---

void XGraphics::BrushBezier(PF_Vector2* points, float startWidth, float endWidth, bool align, float jitter,
                            float drift, float spacing, bool randomOrder, float strokeStart, float strokeEnd,
                            float low, float high)
{
    if (!points || (startWidth < 0.25f && endWidth < 0.25f))
        return;
    const PF_Matrix& matrix = fMatrices[fMatrixIndex];
    Homogeneous q[4];
    bool nearPlane = false;
    for (int i = 0; i < 4; ++i) {
        q[i] = xgraphics_detail::Project(matrix, points[i].x, points[i].y);
        nearPlane = nearPlane || q[i].w < 1e-6f;
    }
    const BrushStroke stroke{startWidth, endWidth, align, jitter, drift, strokeStart, strokeEnd, low, high};
    if (nearPlane) {
        BrushNearPlane(points, stroke, randomOrder);
        return;
    }
    PF_Vector2 screen[4];
    for (int i = 0; i < 4; ++i) {
        screen[i] = Divided(q[i]);
        if (!IsFinite(screen[i]))
            return;
    }
    if (fTrackBounds)
        for (const PF_Vector2& p : screen)
            GrowBounds(p, BrushBoundsWidening(stroke));
    BrushDabs dabs = BeginBrush(randomOrder);
    if (BrushMissesClip(screen, startWidth, endWidth)) {
        EndBrush();
        return;
    }
    BrushScreenCurve(screen, stroke, spacing, dabs);
    EndBrush();
}

// Half the widest of the two widths and the pen, and a little more; GrowBounds
// adds the noise amplitude.
float XGraphics::BrushBoundsWidening(const BrushStroke& stroke) const
{
    return std::max(stroke.endWidth, std::max(stroke.startWidth, static_cast<float>(fPenWidth))) * 0.65f;
}

void XGraphics::GrowBrushBounds(PF_Vector2 p, float widen)
{
    fBounds[0] = std::min(fBounds[0], p.x - widen);
    fBounds[1] = std::min(fBounds[1], p.y - widen);
    fBounds[2] = std::max(fBounds[2], p.x + widen);
    fBounds[3] = std::max(fBounds[3], p.y + widen);
}

// The pixel box of the control points, grown by both widths, against the clip.
bool XGraphics::BrushMissesClip(const PF_Vector2* screen, float startWidth, float endWidth) const
{
    float minX = screen[0].x, maxX = screen[0].x, minY = screen[0].y, maxY = screen[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, screen[i].x);
        maxX = std::max(maxX, screen[i].x);
        minY = std::min(minY, screen[i].y);
        maxY = std::max(maxY, screen[i].y);
    }
    const int64_t grow = int64_t{RoundHalfAway(startWidth)} + RoundHalfAway(endWidth);
    const int64_t left = SaturateToInt(std::floor(minX)) - grow, right = SaturateToInt(std::floor(maxX)) + 1 + grow;
    const int64_t top = SaturateToInt(std::floor(minY)) - grow, bottom = SaturateToInt(std::floor(maxY)) + 1 + grow;
    return right < fClipRect.left || left > fClipRect.right || bottom < fClipRect.top || top > fClipRect.bottom;
}

// Dabs at even arc-length steps of the curve on screen: half a step before and
// half after each dab, a step being spacing x width, but never more than
// fMaxBezierSegments dabs.
void XGraphics::BrushScreenCurve(const PF_Vector2* screen, const BrushStroke& stroke, float spacing,
                                 BrushDabs& dabs)
{
    const SpacingTable table(PF_Math::ComputeCurveSpacing(kScreenSpacingSteps, screen));
    if (!table)
        return;
    const float length = table->fTotal;
    if (!(length - 1e-6f > 0.0f))
        return;
    const float w0 = stroke.startWidth, w1 = stroke.endWidth;
    const float leastStep = length / static_cast<float>(std::max(fMaxBezierSegments, 1));
    float d = 0.0f, t = 0.0f;
    bool first = true, done = false;
    PF_Vector2 previous = screen[0];
    if (fNoisy)
        previous = previous + BrushNoise(fNoiseOnCurve ? fNoiseCurve[0] : previous);
    do {
        PF_Vector2 p = CubicPoint(screen, t);
        if (fNoisy)
            p = p + BrushNoise(fNoiseOnCurve ? CubicPoint(fNoiseCurve, t) : p);
        const float w = w0 + (w1 - w0) * Smoothstep(t);
        const float half = 0.5f * spacing * w;
        const float before = d;
        d += std::max(leastStep, half) + half;
        // A step that does not move on (negative spacing) ends the stroke here.
        done = d > length - 0.25f * spacing * w || !(d > before);
        const float next = PF_Math::BezierDistanceToTVal(d, screen, table.get());
        float base = 0.0f;
        if (stroke.align) {
            const PF_Vector2 direction = first ? screen[1] - screen[0] : p - previous;
            base = std::atan2(direction.x, direction.y) + kPi;
        }
        float offset;
        if (std::fabs(stroke.drift) > 1e-6f)
            offset = stroke.jitter + stroke.drift * (stroke.strokeStart + next * (stroke.strokeEnd - stroke.strokeStart));
        else
            offset = RandomDabAngle(stroke.jitter);
        if (stroke.low <= next && next <= stroke.high)
            StampDab(p, w, base + offset, dabs);
        previous = p;
        t = next;
        first = false;
    } while (d < length - 1e-6f && !done);
}

// Some control point lies at or behind the eye: sixteen steps in homogeneous
// space, a dab at the start of each step wholly in front of the view plane.
void XGraphics::BrushNearPlane(const PF_Vector2* points, const BrushStroke& stroke, bool randomOrder)
{
    const PF_Matrix& matrix = fMatrices[fMatrixIndex];
    Homogeneous q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = xgraphics_detail::Project(matrix, points[i].x, points[i].y);
    BrushDabs dabs = BeginBrush(randomOrder);
    auto place = [&](const Homogeneous& h, float t) {
        PF_Vector2 p = Divided(h);
        if (fNoisy)
            p = p + BrushNoise(fNoiseOnCurve ? CubicPoint(fNoiseCurve, t) : p);
        if (fTrackBounds)
            GrowBounds(p, BrushBoundsWidening(stroke));
        return p;
    };
    for (int i = 0; i < kNearPlaneSteps; ++i) {
        const float t0 = static_cast<float>(i) / kNearPlaneSteps;
        const float t = static_cast<float>(i + 1) / kNearPlaneSteps;
        const Homogeneous from = HomogeneousCubicAt<Homogeneous>(q, t0), to = HomogeneousCubicAt<Homogeneous>(q, t);
        const float a = from.w - from.z, b = to.w - to.z;
        const bool fromUsable = a >= 1e-6f, toUsable = b >= 1e-6f;
        if (fromUsable && toUsable) {
            const PF_Vector2 previous = place(from, t0), current = place(to, t);
            const float w = stroke.startWidth +
                            (stroke.endWidth - stroke.startWidth) * Smoothstep(static_cast<float>(i) / 15.0f);
            float base = 0.0f;
            if (stroke.align) {
                const PF_Vector2 direction = current - previous;
                base = std::atan2(direction.x, direction.y) + kPi;
            }
            float offset;
            if (std::fabs(stroke.drift) > 1e-6f)
                offset = stroke.jitter + stroke.drift * (stroke.strokeStart + t * (stroke.strokeEnd - stroke.strokeStart));
            else
                offset = RandomDabAngle(stroke.jitter);
            if (stroke.low <= t && t <= stroke.high && IsFinite(previous))
                StampDab(previous, w, base + offset, dabs);
        } else if ((a < 0.0f) != (b < 0.0f)) {
            // Only the bounds learn of a step that crosses the view plane.
            const float s = a / (a - b);
            const Homogeneous cut{from.x + s * (to.x - from.x), from.y + s * (to.y - from.y),
                                  from.z + s * (to.z - from.z), from.w + s * (to.w - from.w)};
            place(cut, t0 + s * (t - t0));
            place(fromUsable ? from : to, fromUsable ? t0 : t);
        }
    }
    EndBrush();
}

// --- Replay of recorded segments ---

void XGraphics::ReplaySegment(const PF_bezierSegment& record, bool chordsOnly)
{
    if (record.kind == PF_bezierSegment::kProfileStretch && !chordsOnly) {
        if (fNoisy && fNoiseOnCurve)
            std::copy(record.noisePts, record.noisePts + 4, fNoiseCurve);
        AddBezierWithProfile(record.curve, record.profile, record.repeat, record.start, record.end);
        return;
    }
    AddRecorded(record);
}

bool XGraphics::EndShape()
{
    if (fSegments.empty())
        return PF_Graphics_OpenGL_Fixed::EndShape();
    // The records are replayed from a second list, and the two lists trade
    // places shape after shape, so neither is allocated again.
    std::vector<PF_bezierSegment>& records = fReplayRecords;
    records.swap(fSegments);
    fSegments.clear();
    PF_ChainSegments(records, PF_ChainOrder::FirstMeeting);
    fRecordSegments = false;
    for (size_t k = 0; k < records.size(); ++k) {
        // A gap between two pieces starts a new contour of the tessellated outline.
        if (k > 0 && Tessellating() &&
            (records[k].pts[0] - records[k - 1].pts[3]).SquaredMag() > 1e-6f) {
            gluTessEndContour(fTessellator);
            gluTessBeginContour(fTessellator);
        }
        ReplaySegment(records[k], false);
    }
    if (!(fExternalRaster && fViewCrossingCount >= 2))
        return PF_Graphics_OpenGL_Fixed::EndShape();
    // The cell rasteriser cannot close an outline through the view plane; the
    // crossing lists can, with each profile stretch as its straight chord.
    const bool smoothing = fSmoothing;
    fSmoothing = true;
    EnableExternalRaster(false);
    BeginShape();
    for (const PF_bezierSegment& record : records)
        ReplaySegment(record, true);
    const bool closed = PF_Graphics_OpenGL_Fixed::EndShape();
    EnableExternalRaster(true);
    fSmoothing = smoothing;
    return closed;
}
