// Curve simplification: dropping points of a curve that change its drawn
// shape little, and refitting the handles of what is left.
#include "m_mesh.h"

#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_anglewrap.h"
#include "zavoconsole.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kCornerAngle = 0.034906585f;  // two degrees
constexpr int kMostInsertedPerSegment = 64;
constexpr double kMostInsertedPerCurve = 4096.0;

// Evaluates the cubic in Bernstein form, with c[0] and c[3] as the ends and c[1] and c[2] as the
// handles. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
PF_Vector2 Bezier(const PF_Vector2* c, float t)
{
    const float s = 1.0f - t;
    return c[0] * (s * s * s) + c[1] * (3.0f * t * s * s) + c[2] * (3.0f * t * t * s) + c[3] * (t * t * t);
}

// The result has length one, which DistanceFromLine and the dot products in SimplifyCurve rely on.
// Points closer than kTiny give (0, 1), so a near-zero vector is not normalised.
PF_Vector2 Direction(PF_Vector2 from, PF_Vector2 to)
{
    const PF_Vector2 d = to - from;
    return d.Mag() < kTiny ? PF_Vector2(0.0f, 1.0f) : d.Norm();
}

// The size of the cross product equals the distance only while direction has length one: point (3,
// 4), origin (0, 0) and direction (1, 0) give 4.
float DistanceFromLine(PF_Vector2 point, PF_Vector2 origin, PF_Vector2 direction)
{
    const PF_Vector2 d = point - origin;
    return std::fabs(d.x * direction.y - d.y * direction.x);
}

float WrappedAngle(float a)
{
    // Bringing the angle within a few turns first keeps the two loops short even for a huge input.
    a = PF_AngleWithinFewTurns(a);
    while (a > kTwoPi)
        a -= kTwoPi;
    while (a < 0.0f)
        a += kTwoPi;
    return a;
}

// The curve point at position i, wrapped into the curve.
M_Point* At(const M_Curve& curve, int i)
{
    return curve.Point(i);
}

// Keeps a curvature channel at one key at frame 0.
void StoreCurvature(AnimVal& channel, float value)
{
    const int shown = channel.fCurFrame;
    channel.Clear(0);
    channel.SetValue(0, value);
    // Puts the channel back at the frame it was showing before its keys were replaced.
    channel.SetCurFrame(shown, kMuteHonoured);
}

// Lowers the curvature at both ends of a segment until its drawn form lies
// within `deviation` of its chord, or the ends are sharp.
void FlattenSegment(M_Curve& curve, int i, float deviation)
{
    const int j = (i + 1) % curve.fNumPoints;
    const auto exceeds = [&]() {
        PF_Vector2 c[4];
        curve.GetControlPoints(i, c, true, true);
        const PF_Vector2 direction = Direction(c[0], c[3]);
        // Both ends lie on the chord by construction, so only the nine points between them, at t =
        // 0.1 to 0.9, are measured.
        for (int k = 1; k <= 9; ++k)
            if (DistanceFromLine(Bezier(c, 0.1f * static_cast<float>(k)), c[0], direction) > deviation)
                return true;
        return false;
    };
    bool curved = true;
    // Each pass takes a tenth off both curvatures, so 0.3 becomes 0.27 and then 0.243. Values
    // under kTiny become zero, and once neither end has any curvature left to lower, curved stays
    // false and the loop ends.
    while (curved && exceeds()) {
        curved = false;
        for (int end : {i, j}) {
            AnimVal& channel = *curve.fCurvature[end];
            float value = channel.GetValue(0);
            if (value <= 0.0f)
                continue;
            value *= 0.9f;
            if (value < kTiny)
                value = 0.0f;
            StoreCurvature(channel, value);
            curved = curved || value >= kTiny;
        }
    }
}

}  // namespace

// Slides a window of four points, i - 3 to i, along the curve and tests whether the point at i - 2
// can go. d1, d2 and d3 are the directions of the window's three segments. Segments that replaced
// removed points are flattened afterwards.
void M_Mesh::SimplifyCurve(int c, float angle)
{
    if (c < 0 || c >= fNumCurves) {
        ZavoConsole::PrintError("M_Mesh:SimplifyCurve - out of range");
        return;
    }
    M_Curve& curve = *fCurves[c];
    // The directions are unit vectors, so a dot product above this cosine means a turn smaller
    // than angle; 0.1 radians gives a limit of about 0.995.
    const float limit = std::cos(angle);
    std::unordered_map<const M_Point*, float> deviation;
    for (int k = 0; k < curve.fNumPoints; ++k) {
        At(curve, k)->fPrevSelected = false;
        // The huge starting value stands for no recorded removal, so FlattenSegment leaves such a
        // segment practically as it is, even when both its ends are marked.
        deviation[At(curve, k)] = 1000000.0f;
    }
    const auto dir = [&](int a, int b) { return Direction(At(curve, a)->fPos, At(curve, b)->fPos); };
    std::vector<PF_Vector2> removed;
    const auto recordDeviation = [&](int from, int to) {
        const PF_Vector2 origin = At(curve, from)->fPos;
        const PF_Vector2 direction = dir(from, to);
        float largest = 0.0f;
        for (const PF_Vector2& p : removed)
            largest = std::max(largest, DistanceFromLine(p, origin, direction));
        deviation[At(curve, from)] = largest;
        removed.clear();
    };
    int i = 3;
    if (curve.fNumPoints > 3) {
        PF_Vector2 d1 = dir(0, 1);
        PF_Vector2 d2 = dir(1, 2);
        for (; i < curve.fNumPoints; ++i) {
            const PF_Vector2 d3 = dir(i - 1, i);
            M_Point* candidate = At(curve, i - 2);
            // A point with zero curvature is a sharp corner and stays, as does one that another
            // curve also uses.
            const bool removable = curve.fCurvature[(i - 2) % curve.fNumPoints]->value != 0.0f &&
                                   d1.Dot(d2) > limit && d2.Dot(d3) > limit && candidate->CountCurves() == 1 &&
                                   At(curve, i)->fSelected && At(curve, i + 1)->fSelected;
            if (removable) {
                At(curve, i - 3)->fPrevSelected = true;
                At(curve, i - 1)->fPrevSelected = true;
                removed.push_back(candidate->fPos);
                // The new first direction is taken while the old positions still hold. The
                // deletion then moves later points down by one, and the decrement cancels the
                // loop's increment, so the window takes in the next point without skipping one.
                d1 = dir(i - 3, i - 1);
                DeletePoint(PointID(candidate), true);
                --i;
            } else {
                // A kept point ends the run of removals, so the removed positions are measured
                // against the one segment that now spans them.
                if (!removed.empty())
                    recordDeviation(i - 3, i - 2);
                d1 = d2;
            }
            d2 = d3;
        }
    }
    if (!removed.empty() && curve.fNumPoints > 2)
        recordDeviation(i - 2, i - 1);
    for (int k = 0; k + 1 < curve.fNumPoints; ++k) {
        M_Point* start = At(curve, k);
        if (start->fPrevSelected && At(curve, k + 1)->fPrevSelected)
            FlattenSegment(curve, k, deviation.count(start) ? deviation[start] : 1000000.0f);
        start->fPrevSelected = false;
    }
}

namespace {

// Inserts points into the long selected segments so that none is longer than
// `step`. Each insertion renumbers the mesh, so a step tiny beside a long
// curve spreads a bounded number of points over the segments in proportion.
void Subdivide(M_Mesh& mesh, int c, int frame, float step)
{
    M_Curve& curve = *mesh.fCurves[c];
    std::vector<float> wanted(static_cast<size_t>(std::max(curve.CountSegments(), 0)), 0.0f);
    double total = 0.0;
    for (size_t s = 0; s < wanted.size(); ++s) {
        const int segment = static_cast<int>(s);
        const float length = curve.SegmentLength(segment);
        if (length <= step || !At(curve, segment)->fSelected || !At(curve, segment + 1)->fSelected)
            continue;
        // Capped as a float: a step tiny beside the segment gives a quotient past the int range.
        wanted[s] = std::min(std::floor(length / step) + 1.0f, static_cast<float>(kMostInsertedPerSegment));
        total += wanted[s];
    }
    // When the curve asks for too much, each segment is scaled alike: a total of 8192 gives a
    // share of 0.5, and a segment wanting 64 gets 32. Fractions are dropped, so a small request
    // can end at none.
    const double share = total > kMostInsertedPerCurve ? kMostInsertedPerCurve / total : 1.0;
    // Working from the last segment back keeps the numbers of the segments still to do unchanged.
    for (int s = static_cast<int>(wanted.size()) - 1; s >= 0; --s) {
        const int k = static_cast<int>(wanted[static_cast<size_t>(s)] * share);
        if (k < 1)
            continue;
        PF_Vector2 controls[4];
        // The controls are read once, before the first insertion reshapes the segment, so all new
        // points come from the original curve.
        curve.GetControlPoints(s, controls, false, true);
        // Going from the far end back leaves the part still to be divided numbered s. With k = 3
        // the points go in at t = 0.75, 0.5 and 0.25.
        for (int j = k; j >= 1; --j) {
            PF_Vector2 at = Bezier(controls, static_cast<float>(j) / static_cast<float>(k + 1));
            mesh.AddPoint(at, c, s, frame, true, false);
        }
    }
}

// Deletes the selected, marked points that lie on this curve alone; `rows`
// (when given) loses the handle row of each point deleted.
void DeleteMarked(M_Mesh& mesh, M_Curve& curve, int frame, std::vector<PF_Vector2>* rows)
{
    // Runs backwards so that a deletion does not shift the positions still to be visited.
    for (int k = curve.fNumPoints - 1; k >= 0; --k) {
        M_Point* point = At(curve, k);
        if (!point->fSelected || !point->fPrevSelected || point->CountCurves() != 1)
            continue;
        // Both handles of point k leave together, so rows 2k and 2k + 1 keep matching the point at
        // position k.
        if (rows)
            rows->erase(rows->begin() + 2 * k, rows->begin() + 2 * k + 2);
        mesh.DeletePoint(mesh.PointID(point), frame != 0);
    }
}

// The two ends of an open curve do not count as corners; Fit closes its last run at n - 1 with a
// test of its own.
bool IsCorner(M_Curve& curve, int k)
{
    if (!curve.fClosed && (k == 0 || k == curve.fNumPoints - 1))
        return false;
    if (std::fabs(curve.fCurvature[k]->value) < kTiny)
        return true;
    const float in = curve.fOffsets[2 * k]->value;
    const float out = curve.fOffsets[2 * k + 1]->value;
    return std::fabs(in - out) >= kCornerAngle || std::fabs(WrappedAngle(in) - WrappedAngle(out)) >= kCornerAngle;
}

// Both end directions point into the run. The caller passes runs with at least one inner point, so
// first + 1 and last - 1 lie strictly between the ends.
void FitRun(M_Curve& curve, int first, int last, float tolerance, std::vector<PF_Vector2>& handles)
{
    const PF_Vector2 start = At(curve, first)->fPos;
    const PF_Vector2 end = At(curve, last)->fPos;
    curve.FitCubic(first, last, Direction(start, At(curve, first + 1)->fPos), Direction(end, At(curve, last - 1)->fPos),
                   tolerance, handles.data());
}

void Fit(M_Mesh& mesh, M_Curve& curve, int frame, float tolerance)
{
    const int n = curve.fNumPoints;
    std::vector<PF_Vector2> handles(static_cast<size_t>(2 * n));
    for (int k = 0; k < n; ++k) {
        // Handles are saved by position, the one before the point at 2k and the one after it at 2k
        // + 1. FitRun is handed this table, and what it holds afterwards is applied to the points
        // that remain.
        handles[2 * k] = curve.GetControlHandle(k, frame, true);
        handles[2 * k + 1] = curve.GetControlHandle(k, frame, false);
        // Old marks have to go before fitting, because DeleteMarked below acts on this flag.
        At(curve, k)->fPrevSelected = false;
    }
    if (n <= 2)
        return;
    int first = 0;
    // Corners split the curve into runs fitted separately, so they survive as run ends. Five
    // points with a corner at 2 give the runs 0 to 2 and 2 to 4; a run of a single segment has no
    // inner point to drop and is skipped.
    for (int k = 1; k < n; ++k)
        if (IsCorner(curve, k) || k == n - 1) {
            if (k - first >= 2)
                FitRun(curve, first, k, tolerance, handles);
            first = k;
        }
    DeleteMarked(mesh, curve, frame, &handles);
    const int left = curve.fNumPoints;
    for (int k = 0; k < left; ++k) {
        M_Point* point = At(curve, k);
        if (!point->fSelected || point->CountCurves() != 1)
            continue;
        curve.SetCurvature(k, 0.3f, frame);
        // A handle is rewritten only when the neighbour on its side is selected too.
        if (k > 0 && At(curve, k - 1)->fSelected)
            curve.SetControlHandle(k, handles[2 * k], frame, true, true);
        if (k + 1 < left && At(curve, k + 1)->fSelected)
            curve.SetControlHandle(k, handles[2 * k + 1], frame, false, true);
    }
}

}  // namespace

// Tolerances and step are fractions of the curve's length, measured once before any edit: at
// length 200, a tolerance of 0.01 means 2 units. The stages run in order: subdivide, reduce, fit;
// a fraction of 1e-10 or less skips its stage.
void M_Mesh::AdvancedCurveSimplification(int c, int frame, float reduceTolerance, float fitTolerance,
                                         float subdivideStep)
{
    if (c < 0 || c >= fNumCurves) {
        ZavoConsole::PrintError("M_Mesh:AdvancedCurveSimplification - out of range");
        return;
    }
    M_Curve* curve = fCurves[c];
    if (curve->fNumPoints < 3)
        return;
    const float length = curve->CurveLength();
    if (length < kTiny || (reduceTolerance < 1e-10f && fitTolerance < 1e-10f))
        return;
    // The copy is taken before subdivision adds points, so it matches the count in before and can
    // undo all the stages at once.
    M_Mesh backup;
    backup.Copy(*this);
    const int before = curve->fNumPoints;
    // Clean-up is held back while the stages work on the curve by position, then made up for in
    // one repair.
    fCleanupEnabled = false;
    if (subdivideStep > 1e-10f)
        Subdivide(*this, c, frame, subdivideStep * length);
    if (reduceTolerance > 1e-10f) {
        curve->DouglasPeucker(reduceTolerance * length, -1, -1);
        DeleteMarked(*this, *curve, frame, nullptr);
    }
    if (fitTolerance > 1e-10f)
        Fit(*this, *curve, frame, fitTolerance * length);
    fCleanupEnabled = true;
    RepairDeferredCleanup();
    // The repair may change the list of curves, so the curve is looked up again by index. If it is
    // gone, or has no fewer points than at the start, the whole mesh goes back to the copy.
    const M_Curve* after = c < fNumCurves ? fCurves[c] : nullptr;
    if (!after || after->fNumPoints >= before)
        Copy(backup);
}
