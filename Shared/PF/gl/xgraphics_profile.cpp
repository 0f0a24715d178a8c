// Profile strokes of XGraphics: a curve takes its shape from a profile curve
// of another layer laid along it a number of times. The profile's progress from
// its first to its last point runs along the curve and its height above its
// first point becomes an offset to the left of the curve. Both curves are read
// through their path measures only.
#include "xgraphics.h"

#include "pf_curvepath.h"
#include "pf_graphics_p.h"
#include "pf_point.h"
#include "pf_raster.h"
#include "pf_saturate_p.h"
#include "xgraphics_strokes_p.h"

#include <algorithm>
#include <cmath>
#include <vector>

using pf_saturate::SaturateToInt;
using xgraphics_detail::Homogeneous;
using xgraphics_detail::QuarterTurn;
using xgraphics_detail::Smoothstep;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr int kMaxStepsExternalRaster = 2048;
constexpr int kMaxSteps = 256;
constexpr float kTangentStep = 0.001f;
constexpr int kSkippedStepsBehindView = 64;

// Maps fractions of a curve to points of the profiled stretch.
class ProfileMapping {
public:
    ProfileMapping(PF_CurvePath* curve, PF_CurvePath* profile, int repeat) : fCurve(curve), fProfile(profile)
    {
        fRepeat = std::max(repeat, 1);
        fF0 = profile->PathStart();
        const PF_Vector2 f1 = profile->PathEnd();
        fDx = f1.x - fF0.x;
        fCurveLength = curve->PathLength();
        fProfileLength = profile->PathLength();
        const float k = (fCurveLength / static_cast<float>(fRepeat)) / std::fabs(fDx);
        // A profile whose ends share their x has no progress to lay along the
        // curve: the plain curve is drawn instead.
        fDegenerate = !std::isfinite(k);
        fK = fDegenerate ? 0.0f : k;
    }

    // Curve length per profile unit x the profile's length: the stretch's
    // measure in world units.
    float WorldLength(float start, float end) const
    {
        if (fDegenerate)
            return (end - start) * fCurveLength;
        return (end - start) * fProfileLength * static_cast<float>(fRepeat) * fK;
    }

    float TangentAngle(float t) const
    {
        const PF_Vector2 tangent = fCurve->PathTangent(t);
        return std::atan2(tangent.y, tangent.x);
    }

    // The angle of the unit tangent; a vanishing tangent points straight up.
    float UnitTangentAngle(float t) const
    {
        const PF_Vector2 tangent = fCurve->PathTangent(t);
        if (tangent.Mag() < 1e-6f)
            return kHalfPi;
        const PF_Vector2 unit = tangent.Norm();
        return std::atan2(unit.y, unit.x);
    }

    // The point of fraction t with the curve turned by theta there. A fraction
    // beyond the curve's end stands for the first subdivision step.
    PF_Vector2 Map(float t, float theta, float step) const
    {
        const PF_Vector2 p = fCurve->PathLocation(t > 1.0f ? step : t);
        if (fDegenerate)
            return p;
        const float repeated = (t > 1.0f ? step : t) * static_cast<float>(fRepeat);
        const float u = repeated - std::floor(repeated);
        const PF_Vector2 q = fProfile->PathLocation(u);
        const float dx = (q.x - (fF0.x + u * fDx)) * fK, dy = (q.y - fF0.y) * fK;
        const float c = std::cos(theta), s = std::sin(theta);
        return PF_Vector2(p.x + dx * c - dy * s, p.y + dx * s + dy * c);
    }

    PF_Vector2 Map(float t, float step) const { return Map(t, TangentAngle(t), step); }

private:
    PF_CurvePath* fCurve;
    PF_CurvePath* fProfile;
    int fRepeat = 1;
    PF_Vector2 fF0;
    float fDx = 0.0f;
    float fK = 0.0f;
    float fCurveLength = 0.0f;
    float fProfileLength = 0.0f;
    bool fDegenerate = false;
};

bool CanMap(const PF_CurvePath* curve, const PF_CurvePath* profile)
{
    return curve && profile && curve->PathPointCount() > 0 && profile->PathPointCount() > 0;
}

// The sample fractions of a stretch cut into `steps` pieces; the last is exactly `end`.
float SampleFraction(float start, float end, int i, int steps)
{
    if (i == steps)
        return end;
    return start + static_cast<float>(i) * (end - start) / static_cast<float>(steps);
}

}  // namespace

float XGraphics::ComputeProfileCurveLength(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end)
{
    if (!CanMap(curve, profile))
        return 0.0f;
    const ProfileMapping mapping(curve, profile, repeat);
    const float d = mapping.WorldLength(start, end);
    PF_Point a, b;
    WorldToScreen(PF_Vector2(-0.707f * d, -0.707f * d), a);
    WorldToScreen(PF_Vector2(0.707f * d, 0.707f * d), b);
    const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Pieces of a profiled stretch: one per fBezierTolerance pixels on screen, an
// even number, at least 2.
int XGraphics::ProfileSteps(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end)
{
    const float tolerance = fBezierTolerance > 1e-6f ? fBezierTolerance : 1e-6f;
    int n = SaturateToInt(ComputeProfileCurveLength(curve, profile, repeat, start, end) / tolerance);
    if (n & 1)
        n = n < INT32_MAX ? n + 1 : n - 1;
    return std::min(std::max(n, 2), fExternalRaster ? kMaxStepsExternalRaster : kMaxSteps);
}

void XGraphics::AddBezierWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end)
{
    if (std::fabs(end - start) < 1e-6f || !CanMap(curve, profile))
        return;
    if (fRecordSegments) {
        PF_bezierSegment record;
        record.kind = 1;
        record.pts[0] = record.pts[1] = curve->PathLocation(start);
        record.pts[2] = record.pts[3] = curve->PathLocation(end);
        if (fNoisy && fNoiseOnCurve)
            std::copy(fNoiseCurve, fNoiseCurve + 4, record.noisePts);
        record.curve = curve;
        record.profile = profile;
        record.repeat = repeat;
        record.start = start;
        record.end = end;
        fSegments.push_back(record);
        return;
    }
    const ProfileMapping mapping(curve, profile, repeat);
    const int steps = ProfileSteps(curve, profile, repeat, start, end);
    const float step = (end - start) / static_cast<float>(steps);
    PF_Vector2 edge[2] = {mapping.Map(SampleFraction(start, end, 0, steps), step), PF_Vector2()};
    for (int i = 1; i <= steps; ++i) {
        edge[1] = mapping.Map(SampleFraction(start, end, i, steps), step);
        AddLine(edge, static_cast<float>(i - 1) / static_cast<float>(steps),
                static_cast<float>(i) / static_cast<float>(steps));
        edge[0] = edge[1];
    }
}

void XGraphics::DrawBezierWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end)
{
    if (std::fabs(end - start) < 1e-6f || !CanMap(curve, profile))
        return;
    const ProfileMapping mapping(curve, profile, repeat);
    const int steps = ProfileSteps(curve, profile, repeat, start, end);
    const float step = (end - start) / static_cast<float>(steps);
    PF_Vector2 from = mapping.Map(SampleFraction(start, end, 0, steps), step);
    for (int i = 1; i <= steps; ++i) {
        const PF_Vector2 to = mapping.Map(SampleFraction(start, end, i, steps), step);
        DrawLine(from.x, from.y, to.x, to.y);
        from = to;
    }
}

// A band along the profiled stretch between low and high, its width easing from
// startWidth to endWidth over that part, filled as one shape.
void XGraphics::DrawBezierThickWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end,
                                           float startWidth, float endWidth, float low, float high)
{
    const float s = start < low ? low : std::min(start, high);
    const float e = end < low ? low : std::min(end, high);
    if (std::fabs(e - s) < 1e-6f || !CanMap(curve, profile))
        return;
    const ProfileMapping mapping(curve, profile, repeat);
    const int steps = ProfileSteps(curve, profile, repeat, s, e);
    const float step = (e - s) / static_cast<float>(steps);
    const int last = 2 * steps + 1;
    std::vector<PF_Vector2> outline(static_cast<size_t>(last) + 1);
    std::vector<float> parameter(outline.size());
    for (int j = 0; j <= steps; ++j) {
        const float t = SampleFraction(s, e, j, steps);
        const float theta = mapping.UnitTangentAngle(t);
        const PF_Vector2 a = mapping.Map(t, theta, step);
        float t2 = t + kTangentStep;
        if (t2 > 1.0f)
            t2 -= 1.0f;
        const PF_Vector2 ahead = mapping.Map(t2, theta, step) - a;
        const PF_Vector2 direction = ahead.Mag() < 1e-6f ? PF_Vector2(0.0f, 1.0f) : ahead.Norm();
        const PF_Vector2 normal = QuarterTurn(direction);
        const float h = (startWidth + (endWidth - startWidth) * Smoothstep((t - s) / (e - s))) * 0.5f;
        outline[static_cast<size_t>(j)] = a + normal * h;
        outline[static_cast<size_t>(last - j)] = a - normal * h;
        parameter[static_cast<size_t>(j)] = parameter[static_cast<size_t>(last - j)] =
            static_cast<float>(j) / static_cast<float>(steps);
    }
    if (fExternalRaster) {
        // One step more at the band's start, so the non-zero fill closes it cleanly.
        outline[0] = outline[0] + (outline[0] - outline[1]);
        outline[static_cast<size_t>(last)] =
            outline[static_cast<size_t>(last)] + (outline[static_cast<size_t>(last)] - outline[static_cast<size_t>(last - 1)]);
        SetExternalRasterNonZero(true);
    }
    const bool tessellate = fTessellate;
    if (fUseOpenGL)
        EnableOpenGLTesselation(true);
    BeginShape();
    for (int j = 0; j <= last; ++j) {
        const size_t next = j == last ? 0 : static_cast<size_t>(j) + 1;
        PF_Vector2 edge[2] = {outline[static_cast<size_t>(j)], outline[next]};
        AddLine(edge, parameter[static_cast<size_t>(j)], parameter[next]);
    }
    EndShape();
    if (fUseOpenGL)
        fTessellate = tessellate;
    if (fExternalRaster)
        SetExternalRasterNonZero(false);
}

// Dabs along the profiled stretch at spacing x width on screen (measured by
// ComputeProfileCurveLength), never more than fMaxBezierSegments of them.
void XGraphics::BrushBezierWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end,
                                       float startWidth, float endWidth, bool align, float jitter, float drift,
                                       float spacing, bool randomOrder, float low, float high)
{
    BrushDabs dabs = BeginBrush(randomOrder);
    if (end <= start || !CanMap(curve, profile)) {
        EndBrush();
        return;
    }
    const float screenLength = ComputeProfileCurveLength(curve, profile, repeat, start, end);
    const ProfileMapping mapping(curve, profile, repeat);
    const PF_Matrix& matrix = fMatrices[fMatrixIndex];
    const float range = end - start;
    const float leastStep = range / static_cast<float>(std::max(fMaxBezierSegments, 1));
    float f = start;
    while (f < end) {
        const float theta = mapping.TangentAngle(f);
        const PF_Vector2 world = mapping.Map(f, theta, leastStep);
        const Homogeneous h = xgraphics_detail::Project(matrix, world.x, world.y);
        if (!(h.w > 0.0f)) {
            const float skipped = f + range / kSkippedStepsBehindView;
            f = skipped > f ? skipped : end;
            continue;
        }
        PF_Vector2 p(h.x / h.w, h.y / h.w);
        if (fNoisy)
            p = p + BrushNoise(fNoiseOnCurve ? pf_graphics_detail::CubicPoint(fNoiseCurve, f) : p);
        const float base = align ? theta + kHalfPi : 0.0f;
        const float w = startWidth + (endWidth - startWidth) * Smoothstep((f - start) / range);
        GrowBrushBounds(p, 1.25f * w);
        const float next = f + std::max(0.5f * spacing * w / screenLength, leastStep);
        // A step that does not move on (negative spacing, a stretch too short for
        // float steps) ends the stroke after this dab.
        f = next > f ? next : end;
        const float offset = std::fabs(drift) > 1e-6f ? f * drift + jitter : RandomDabAngle(jitter);
        if (low <= f && f <= high)
            StampDab(p, w, base + offset, dabs);
    }
    EndBrush();
}
