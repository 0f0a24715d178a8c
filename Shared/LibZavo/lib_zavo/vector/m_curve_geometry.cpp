// The geometry half of M_Curve: segment control points under both curve
// interpretations, handle operations, and arc lengths with their caches.
#include "m_curve.h"

#include "m_mesh.h"
#include "m_point.h"
#include "pf_math.h"
#include "zavoconsole.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Lengths, smoothnesses, angles and distances from a weight of 1 all count as zero below this.
constexpr float kZero = 1e-6f;
constexpr float kThird = 0.333333f;
// The handle scale of a sharp end. It is small enough to leave a visible corner, yet above kZero,
// so the handle keeps a direction and the zero-scale case at the end of ComputeControlPoints does
// not take it up.
constexpr float kSharpScale = 0.0001f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kAlignedAngle = 0.034906585f;  // two degrees

bool IsZero(float v)
{
    return std::fabs(v) < kZero;
}

// A positive angle turns from +x towards +y: (1, 0) turned by half of kPi gives (0, 1).
// HandleAngle measures in the same sense, so an angle it returns can be applied here.
PF_Vector2 Rotated(PF_Vector2 v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return PF_Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The smooth tangent at a point between `before` (the vector arriving at it) and
// `after` (the vector leaving it), each weighted by the other's length.
PF_Vector2 WeightedTangent(PF_Vector2 before, PF_Vector2 after)
{
    // The shorter neighbour gets the larger say. With lengths 1 before and 3 after, m is 1.6, so
    // the unit `after` counts 1.8 and the unit `before` 2.2. A neighbour lying on the point keeps
    // its near-zero vector and counts as length 1, which avoids a division by zero. The result is
    // not a unit vector; the caller normalises it.
    float lengthBefore = before.Mag();
    float lengthAfter = after.Mag();
    if (lengthBefore <= kZero)
        lengthBefore = 1.0f;
    else
        before = before / lengthBefore;
    if (lengthAfter <= kZero)
        lengthAfter = 1.0f;
    else
        after = after / lengthAfter;
    const float m = (lengthBefore + lengthAfter) * 0.5f * 0.8f;
    return after * (0.2f * lengthBefore + m) + before * (0.2f * lengthAfter + m);
}

PF_Vector2 Bezier(const PF_Vector2* c, float t)
{
    const float u = 1.0f - t;
    return c[0] * (u * u * u) + c[1] * (3.0f * t * u * u) + c[2] * (3.0f * t * t * u) + c[3] * (t * t * t);
}

PF_Vector2 BezierDerivative(const PF_Vector2* c, float t)
{
    const float u = 1.0f - t;
    return (c[1] - c[0]) * (3.0f * u * u) + (c[2] - c[1]) * (6.0f * t * u) + (c[3] - c[2]) * (3.0f * t * t);
}

// The unit direction a segment leaves its start in: along its first handle,
// or, where that handle has no length (a sharp start), toward the next control
// point that lies apart from the start.
PF_Vector2 StartDirection(const PF_Vector2* c)
{
    for (int k = 1; k < 4; ++k) {
        const PF_Vector2 d = c[k] - c[0];
        if (d.Mag() > kZero)
            return d.Norm();
    }
    return PF_Vector2();
}

float WrapToTurn(float angle)
{
    // std::fmod keeps the sign of its input, so a negative remainder gets a turn added: -0.5
    // becomes about 5.783.
    float r = std::fmod(angle, kTwoPi);
    return r < 0.0f ? r + kTwoPi : r;
}

bool AnglesAligned(float a, float b)
{
    // The plain difference catches angles on both sides of zero, such as 0.01 and -0.01, which
    // wrapping would put almost a turn apart. The wrapped one catches angles that differ by whole
    // turns, such as 0.1 and 0.1 + kTwoPi.
    return std::fabs(a - b) < kAlignedAngle || std::fabs(WrapToTurn(a) - WrapToTurn(b)) < kAlignedAngle;
}

// `value` shifted by whole turns to lie within half a turn of `reference`.
float NearestTurn(float value, float reference)
{
    if (!std::isfinite(value) || !std::isfinite(reference))
        return value;
    // For 6.0 against 0 the quotient rounds to 1, giving about -0.283. The loops below take up
    // what rounding leaves at the half-turn edge; their guard ends them for values so large that
    // taking off a turn changes nothing.
    value -= std::round((value - reference) / kTwoPi) * kTwoPi;
    for (int guard = 0; guard < 4 && value - reference > kPi; ++guard)
        value -= kTwoPi;
    for (int guard = 0; guard < 4 && value - reference < -kPi; ++guard)
        value += kTwoPi;
    return value;
}

float HandleWeight(PF_Vector2 v, PF_Vector2 h)
{
    // `v` is the wanted handle and `h` the natural one, both from the point: 30 against 20 gives
    // 1.5. A natural handle without length makes the quotient infinite or not a number, and the
    // weight falls back to 1.
    const float w = v.Mag() / h.Mag();
    return std::isfinite(w) ? w : 1.0f;
}

float HandleAngle(PF_Vector2 v, PF_Vector2 h)
{
    // The difference of two atan2 results can reach almost a full turn either way;
    // SetControlHandle has it brought to the nearest turn after storing it.
    return std::atan2(v.y, v.x) - std::atan2(h.y, h.x);
}

}  // namespace

// `pos` holds the points before i, at i, at j and after j. Each end gets a direction (t0 leaving
// i, t1 leaving j backwards) and a scale (s0, s1) that is a fraction of the segment's length.
// Weights and offsets then change the directions, and only at the end do both become handle
// positions.
void M_Curve::ComputeControlPoints(int i, PF_Vector2* out, const PF_Vector2* pos, bool curved, bool handles,
                                   bool untransformed) const
{
    const int n = fNumPoints;
    const int j = (i + 1) % n;
    const PF_Vector2 pPrev = pos[0], pI = pos[1], pJ = pos[2], pK = pos[3];
    // At the ends of an open curve the wrapped neighbour in `pos` belongs to the far end of the
    // curve, so the tangent there must come from the segment itself.
    const bool firstOfOpen = i == 0 && !fClosed;
    const bool lastOfOpen = j == n - 1 && !fClosed;
    const bool v7 = !fMesh || fMesh->fCurveInterpretation == CURVE_INTERP_V7;
    PF_Vector2 t0, t1;
    float s0, s1;
    out[0] = pI;
    out[3] = pJ;
    // Both handles lie on the chord a third of the way in, so with weights of 1 and no offsets the
    // segment is a straight line: for a chord of 9 they sit at about 3 and 6.
    if (n == 2 || (IsZero(Smooth(i)) && IsZero(Smooth(j)) && !curved)) {
        t0 = (pJ - pI).Norm();
        t1 = t0 * -1.0f;
        s0 = s1 = kThird;
    } else if (v7) {
        if (firstOfOpen) {
            t0 = pJ - pI;
            // While the handle of an open end has weight 1 and no offset, the point's own
            // smoothness is ignored and the other end decides the scale. SetControlHandle relies
            // on this test when it nudges a weight to 1.0001.
            const bool untouched = IsZero(WeightOut(i) - 1.0f) && IsZero(OffsetOut(i));
            s0 = untouched ? (IsZero(Smooth(j)) ? kThird : kSharpScale) : Smooth(i);
        } else if (!IsZero(Smooth(i)) || untransformed) {
            t0 = WeightedTangent(pI - pPrev, pJ - pI);
            s0 = Smooth(i);
        } else {
            t0 = pJ - pI;
            s0 = kSharpScale;
        }
        if (!lastOfOpen) {
            if (!IsZero(Smooth(j)) || untransformed) {
                t1 = WeightedTangent(pJ - pK, pI - pJ);
                s1 = Smooth(j);
            } else {
                t1 = pI - pJ;
                s1 = kSharpScale;
            }
        } else {
            t1 = pI - pJ;
            const bool untouched = IsZero(WeightIn(j) - 1.0f) && IsZero(OffsetIn(j));
            s1 = untouched ? (IsZero(Smooth(j)) ? kThird : kSharpScale) : Smooth(j);
        }
        t0 = t0.Norm();
        t1 = t1.Norm();
    } else {
        // Here the tangent runs parallel to the line between the point's two neighbours, whatever
        // their distances, and the smoothness is used directly as the scale, so a smoothness of
        // zero puts the handle on its point.
        t0 = (firstOfOpen ? pJ - pI : pJ - pPrev).Norm();
        t1 = (lastOfOpen ? pI - pJ : pI - pK).Norm();
        s0 = Smooth(i);
        s1 = Smooth(j);
    }
    // Weight and offset are relative to the natural handle. SetControlHandle passes false to get
    // that handle and derives both values from it.
    if (handles) {
        t0 = t0 * WeightOut(i);
        if (!IsZero(OffsetOut(i)))
            t0 = Rotated(t0, OffsetOut(i));
        t1 = t1 * WeightIn(j);
        if (!IsZero(OffsetIn(j)))
            t1 = Rotated(t1, OffsetIn(j));
    }
    const float length = (pJ - pI).Mag();
    out[1] = pI + t0 * (s0 * length);
    out[2] = pJ + t1 * (s1 * length);
    // Only a true smoothness of zero gets here, not kSharpScale, and at most one end has it, since
    // two sharp ends took the straight case above. The other handle is therefore final before it
    // is used as the target.
    if (v7 && !curved) {
        // A sharp end aims its handle a quarter of the way towards the other handle.
        if (IsZero(s0))
            out[1] = pI * 0.75f + out[2] * 0.25f;
        else if (IsZero(s1))
            out[2] = pJ * 0.75f + out[1] * 0.25f;
    }
}

void M_Curve::GetControlPoints(int i, PF_Vector2* out, bool curved, bool handles) const
{
    const int n = fNumPoints;
    // Adding n keeps the first index from going negative. For segment 4 of 5 points the indices
    // are 3, 4, 0 and 1. The curve must have points, as the remainder divides by n.
    const int indices[4] = {(i - 1 + n) % n, i, (i + 1) % n, (i + 2) % n};
    PF_Vector2 pos[4];
    for (int k = 0; k < 4; ++k)
        pos[k] = PointPos(indices[k]);
    ComputeControlPoints(i, out, pos, curved, handles, false);
}

// A handle lies its smoothness (a third, or less, where the curve is sharp)
// times its weight times the segment's length from its point.
float M_Curve::HandleReach(int i, PF_Vector2* start, PF_Vector2* end) const
{
    const int j = (i + 1) % fNumPoints;
    *start = PointPos(i);
    *end = PointPos(j);
    // Turning a handle does not change its length, so the larger smoothness times the larger
    // weight bounds both handles; the third covers two-point curves and open ends. With a length
    // of 100, smoothnesses 0.3 and 0.5 and weights 1 and 1.2, the reach is 60. Absolute values are
    // taken because a negative value still moves the handle away.
    const float smoothness = std::max({std::fabs(Smooth(i)), std::fabs(Smooth(j)), kThird});
    const float weight = std::max(std::fabs(WeightOut(i)), std::fabs(WeightIn(j)));
    return (*end - *start).Mag() * smoothness * weight;
}

// `frame` selects the point positions only; smoothness, weights and offsets are the channels'
// current values.
void M_Curve::GetControlPointsUntransformed(int i, PF_Vector2* out, int frame, bool curved, bool) const
{
    const int n = fNumPoints;
    const int indices[4] = {(i - 1 + n) % n, i, (i + 1) % n, (i + 2) % n};
    PF_Vector2 pos[4];
    for (int k = 0; k < 4; ++k)
        pos[k] = PointAnimPos(indices[k], frame);
    ComputeControlPoints(i, out, pos, curved, true, true);
}

PF_Vector2 M_Curve::GetControlHandle(int i, int, bool incoming) const
{
    if (!InRange(i, "M_Curve:GetControlHandle - out of range"))
        return PF_Vector2();
    PF_Vector2 out[4];
    const int n = fNumPoints;
    // A point's incoming handle is the third control point of the segment before it, and its
    // outgoing handle the second one of its own segment. The outer side of an open end has no
    // segment, so the point itself is returned.
    if (incoming) {
        if (i == 0 && !fClosed)
            return PointPos(i);
        GetControlPoints(i > 0 ? i - 1 : n - 1, out, true, true);
        return out[2];
    }
    if (i == n - 1 && !fClosed)
        return PointPos(i);
    GetControlPoints(i, out, true, true);
    return out[1];
}

void M_Curve::SetControlHandle(int i, PF_Vector2 position, int frame, bool incoming, bool keepAligned)
{
    if (!InRange(i, "M_Curve:SetControlHandle - out of range"))
        return;
    const int n = fNumPoints;
    // A sharp point has almost no natural handle to measure against, so the weight would come out
    // huge or meaningless. The smoothness is therefore raised before the natural handle is worked
    // out.
    if (IsZero(Smooth(i)))
        fCurvature[i]->SetValue(frame, 0.3f);
    AnimVal* weight = fWeights[2 * i + (incoming ? 0 : 1)].get();
    AnimVal* offset = fOffsets[2 * i + (incoming ? 0 : 1)].get();
    AnimVal* otherOffset = fOffsets[2 * i + (incoming ? 1 : 0)].get();
    // Both angles are read before anything is written, because the alignment test below asks how
    // the handles stood before this edit.
    const float oldAngle = offset->value;
    const float otherAngle = otherOffset->value;
    PF_Vector2 natural[4];
    PF_Vector2 v, h;
    if (incoming) {
        // A weight of exactly 1 makes ComputeControlPoints treat the open end as untouched and
        // ignore its smoothness. The nudge exceeds kZero, so the natural handle below is measured
        // with the smoothness; the real weight replaces it afterwards.
        if (i == n - 1 && !fClosed && IsZero(weight->value - 1.0f))
            weight->SetValue(frame, 1.0001f);
        if (i == 0 && !fClosed)
            return;
        GetControlPoints(i == 0 ? n - 1 : i - 1, natural, true, false);
        v = position - natural[3];
        h = natural[2] - natural[3];
    } else {
        if (i == n - 1 && !fClosed)
            return;
        if (i == 0 && !fClosed && IsZero(weight->value - 1.0f))
            weight->SetValue(frame, 1.0001f);
        GetControlPoints(i, natural, true, false);
        v = position - natural[0];
        h = natural[1] - natural[0];
    }
    weight->SetValue(frame, HandleWeight(v, h));
    const float angle = HandleAngle(v, h);
    offset->SetValue(frame, angle);
    // The other handle turns along only if the two were within two degrees of each other; its
    // weight, and so its relative length, stays.
    if (keepAligned && AnglesAligned(oldAngle, otherAngle))
        otherOffset->SetValue(frame, angle);
    CorrectControlHandleAngles(i, frame, false);
}

void M_Curve::ResetControlHandles(int i, int frame)
{
    if (!InRange(i, "M_Curve:ResetControlHandles - out of range"))
        return;
    for (int side = 0; side < 2; ++side) {
        fWeights[2 * i + side]->SetValue(frame, 1.0f);
        fOffsets[2 * i + side]->SetValue(frame, 0.0f);
    }
    CorrectControlHandleAngles(i, frame, false);
}

void M_Curve::CorrectAngleAt(AnimVal* channel, int frame)
{
    AnimChannel* edited = channel->EditedChannel();
    if (!edited->HasKey(frame))
        return;
    const int id = edited->FindKey(frame);
    float r = channel->GetValueByID(id);
    // Each key is brought within half a turn of the key before it, the first within half a turn of
    // zero, so values between keys do not spin the long way round. After a key of 3.0, a key of
    // -3.0 becomes about 3.283.
    r = id > 0 ? NearestTurn(r, channel->GetValueByID(id - 1)) : NearestTurn(r, 0.0f);
    channel->SetValueByID(id, r);
    if (frame == edited->fCurFrame)
        channel->SetCurFrame(frame, kMuteHonoured);
}

void M_Curve::CorrectControlHandleAngles(int i, int frame, bool allKeys)
{
    if (!InRange(i, "M_Curve:CorrectControlHandleAngles - out of range"))
        return;
    if (allKeys) {
        const AnimChannel* incoming = fOffsets[2 * i]->EditedChannel();
        // The key frames are copied first because the loop writes to the channel. They are taken
        // in key order, so each key is compared with a predecessor already corrected.
        std::vector<int> frames(incoming->fWhen, incoming->fWhen + incoming->fNumKeys);
        for (int keyFrame : frames)
            CorrectControlHandleAngles(i, keyFrame, false);
        return;
    }
    CorrectAngleAt(fOffsets[2 * i].get(), frame);
    CorrectAngleAt(fOffsets[2 * i + 1].get(), frame);
}

bool M_Curve::AreHandlesSharp(int i) const
{
    if (i < 0 || i > fNumPoints || fNumPoints == 0) {
        ZavoConsole::PrintError("M_Curve:AreHandlesSharp - out of range");
        return false;
    }
    const int k = i % fNumPoints;
    // An open end has a handle on one side only, so there is no corner to speak of. DouglasPeucker
    // can still never mark it, as it marks interior points only.
    if (!fClosed && (k == 0 || k == fNumPoints - 1))
        return false;
    if (IsZero(Smooth(k)))
        return true;
    return !AnglesAligned(OffsetIn(k), OffsetOut(k));
}

void M_Curve::AimControlHandleAtNeighbor(int i, int frame, bool incoming)
{
    if (!InRange(i, "M_Curve:AimControlHandleAtNeighbor - out of range"))
        return;
    const int n = fNumPoints;
    int neighbour = incoming ? i - 1 : i + 1;
    if (neighbour < 0 || neighbour >= n) {
        if (!fClosed)
            return;
        neighbour = (neighbour + n) % n;
    }
    const PF_Vector2 at = PointPos(i);
    // The handle keeps its present length and changes direction only. The other handle is left
    // alone, as SetControlHandle is called without alignment.
    const float length = (GetControlHandle(i, frame, incoming) - at).Mag();
    const PF_Vector2 towards = PointPos(neighbour) - at;
    if (length < kZero || towards.Mag() < kZero)
        return;
    SetControlHandle(i, at + towards.Norm() * length, frame, incoming, false);
}

PF_Vector2 M_Curve::PointOnSegment(int i, float t, bool curved) const
{
    if (i < 0 || i >= fNumPoints)
        return PF_Vector2();
    PF_Vector2 c[4];
    GetControlPoints(i, c, curved, true);
    return Bezier(c, t);
}

PF_Vector2 M_Curve::ClosestPointOnSegment(int i, PF_Vector2 position, float step, bool curved) const
{
    if (i < 0 || i >= fNumPoints)
        return PF_Vector2();
    if (!(step > 0.0f))
        step = 0.01f;
    PF_Vector2 c[4];
    GetControlPoints(i, c, curved, true);
    PF_Vector2 best;
    float bestDistance = 1000000.0f;
    // Multiplying instead of adding up steps avoids drift, and the small slack lets t = 1 be
    // sampled despite rounding: a step of 0.25 gives five samples. The result is the nearest
    // sample, not a refined point.
    for (int s = 0; s * step <= 1.0f + kZero; ++s) {
        const PF_Vector2 sample = Bezier(c, s * step);
        const float d = (sample - position).SquaredMag();
        if (d < bestDistance) {
            bestDistance = d;
            best = sample;
        }
    }
    return best;
}

// ---- Lengths ---------------------------------------------------------------------

float M_Curve::SegmentLength(int s)
{
    if (s < 0 || s >= CountSegments()) {
        ZavoConsole::PrintError("M_Curve:SegmentLength - out of range");
        return 0.0f;
    }
    // The lock is not recursive. Code that already holds it must call the Locked helpers, never
    // SegmentLength or CurveLength.
    const std::lock_guard<std::mutex> hold(fLengthLock);
    return SegmentLengthLocked(s);
}

float M_Curve::SegmentLengthLocked(int s)
{
    // A valid total means every segment's length is valid too. While it is stale there is no mark
    // per segment, so each call measures again and replaces the spacing table.
    if (fCurveLength >= 0.0f)
        return fSegmentLengths[s];
    PF_Vector2 c[4];
    GetControlPoints(s, c, false, true);
    FreeSpacing(s);
    fSegmentSpacing[s] = PF_Math::ComputeCurveSpacing(10, c);
    fSegmentLengths[s] = fSegmentSpacing[s]->fTotal;
    return fSegmentLengths[s];
}

void M_Curve::EnsureTotalLength()
{
    if (fCurveLength >= 0.0f)
        return;
    float total = 0.0f;
    for (int s = 0; s < CountSegments(); ++s)
        total += SegmentLengthLocked(s);
    // Set only after the loop: a total of 0 or more would make SegmentLengthLocked return the old
    // lengths. The start sums come from those old lengths, so they are dropped here.
    fCurveLength = total;
    fSegmentStarts.clear();
}

PF_CurveSpacing* M_Curve::SpacingLocked(int s, const PF_Vector2* controls)
{
    if (!fSegmentSpacing[s])
        fSegmentSpacing[s] = PF_Math::ComputeCurveSpacing(10, controls);
    return fSegmentSpacing[s];
}

float M_Curve::CurveLength()
{
    const std::lock_guard<std::mutex> hold(fLengthLock);
    EnsureTotalLength();
    return fCurveLength;
}

void M_Curve::InvalidateLength()
{
    const std::lock_guard<std::mutex> hold(fLengthLock);
    // Resetting the total is enough; lengths and tables stay in place until the next reader
    // measures them again.
    fCurveLength = -1.0f;
}

PF_Vector2 M_Curve::PathStart() const
{
    return Point(0)->fPos;
}

PF_Vector2 M_Curve::PathEnd() const
{
    return fClosed ? PathStart() : Point(-1)->fPos;
}

PF_Vector2 M_Curve::GetPercentLocation(float fraction, bool curved)
{
    if (fNumPoints <= 0)
        return PF_Vector2();
    if (fraction < kZero)
        return PointPos(0);
    if (fraction > 0.999999f)
        return PointPos(fClosed ? 0 : fNumPoints - 1);
    const std::lock_guard<std::mutex> hold(fLengthLock);
    EnsureTotalLength();
    // With segments of 30 and 70, a fraction of 0.5 gives a target of 50, which lies 20 into the
    // second segment. That distance is then turned into a curve parameter, since equal parameter
    // steps do not cover equal distances.
    const float target = fCurveLength * fraction;
    float start = 0.0f;
    for (int s = 0; s < CountSegments(); ++s) {
        if (target <= start)
            return PointPos(s);
        const float length = fSegmentLengths[s];
        if (target <= start + length) {
            PF_Vector2 c[4];
            GetControlPoints(s, c, curved, true);
            return Bezier(c, PF_Math::BezierDistanceToTVal(target - start, c, SpacingLocked(s, c)));
        }
        start += length;
    }
    return PF_Vector2();
}

PF_Vector2 M_Curve::GetPercentTangent(float fraction, bool curved)
{
    if (fNumPoints <= 0)
        return PF_Vector2();
    // Fractions outside the curve give the tangent at its nearer end; one that is not a number
    // becomes 0.
    fraction = std::fmin(std::fmax(fraction, 0.0f), 1.0f);
    const std::lock_guard<std::mutex> hold(fLengthLock);
    EnsureTotalLength();
    const float target = fCurveLength * fraction;
    float start = 0.0f;
    for (int s = 0; s < CountSegments(); ++s) {
        PF_Vector2 c[4];
        // At the very start of a segment the derivative vanishes if the first handle has no
        // length, so the direction is found from the control points instead.
        if (target <= start) {
            GetControlPoints(s, c, curved, true);
            return StartDirection(c);
        }
        const float length = fSegmentLengths[s];
        if (target <= start + length) {
            GetControlPoints(s, c, curved, true);
            const float t = PF_Math::BezierDistanceToTVal(target - start, c, SpacingLocked(s, c));
            return BezierDerivative(c, t).Norm();
        }
        start += length;
    }
    return PF_Vector2();
}

void M_Curve::GetSegmentRange(int s, float* start, float* end)
{
    const std::lock_guard<std::mutex> hold(fLengthLock);
    EnsureTotalLength();
    // The sums before each segment are kept, so that the ranges of all the
    // segments cost time linear in their number; they are the same sums, in
    // the same order, as adding the lengths up for each segment would give.
    // A curve without points counts -1 segments: it has none.
    const int n = std::max(CountSegments(), 0);
    // The table has one entry more than there are segments, the last being the total. Lengths 2, 3
    // and 5 give 0, 2, 5 and 10, so segment 1 runs from 0.2 to 0.5.
    if (fSegmentStarts.size() != static_cast<size_t>(n) + 1) {
        fSegmentStarts.assign(static_cast<size_t>(n) + 1, 0.0f);
        for (int k = 0; k < n; ++k)
            fSegmentStarts[k + 1] = fSegmentStarts[k] + fSegmentLengths[k];
    }
    if (s >= 0 && s < n) {
        *start = fSegmentStarts[s];
        *end = fSegmentStarts[s + 1];
    }
    const float sum = fSegmentStarts[n];
    // A curve of no length has no fractions to give.
    if (sum < 0.000001f) {
        *start = 0.0f;
        *end = 0.0f;
        return;
    }
    *start /= sum;
    *end /= sum;
}
