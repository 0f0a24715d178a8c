// Curve simplification on M_Curve: Douglas-Peucker reduction and the fitting
// of runs of points with single cubic segments (chord-length parameters, a
// least-squares solve for the handle lengths along given end tangents, Newton
// reparameterisation, and splitting at the worst point). Both only mark points
// as removable; the caller deletes them and applies the handles.
#include "m_curve.h"

#include "m_mesh.h"
#include "m_point.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kShortest = 1e-6f;
constexpr int kReparameterisationRounds = 4;

// The cubic at t by repeated linear interpolation of its control points.
PF_Vector2 DeCasteljau(const PF_Vector2* control, int degree, float t)
{
    PF_Vector2 work[4];
    for (int k = 0; k <= degree; ++k)
        work[k] = control[k];
    for (int level = 1; level <= degree; ++level) {
        for (int k = 0; k <= degree - level; ++k) {
            work[k].x = (1.0f - t) * work[k].x + t * work[k + 1].x;
            work[k].y = (1.0f - t) * work[k].y + t * work[k + 1].y;
        }
    }
    return work[0];
}

struct Run {
    int first;
    int last;
    PF_Vector2 tHat1;
    PF_Vector2 tHat2;
};

// The worst point of a fit: the largest squared distance between a point and
// the curve at its parameter, the later point on equal values. A distance that
// is not a number (a run too large for single precision) counts as the worst,
// so such a fit is never accepted.
struct FitError {
    float maxError;
    int split;  // curve index
};

// Chord-length parameters from 0 to 1, one per point; false when the points
// all coincide and have none.
bool ChordLengthParameters(const std::vector<PF_Vector2>& points, std::vector<float>& u)
{
    const size_t count = points.size();
    u.assign(count, 0.0f);
    for (size_t i = 1; i < count; ++i)
        u[i] = u[i - 1] + (points[i] - points[i - 1]).Mag();
    const float total = u[count - 1];
    if (!(total > 0.0f))
        return false;
    for (size_t i = 1; i < count; ++i)
        u[i] = u[i] / total;
    return true;
}

FitError WorstPoint(const PF_Vector2* bezier, const std::vector<PF_Vector2>& points, const std::vector<float>& u,
                    int first)
{
    const int count = static_cast<int>(points.size());
    FitError worst{0.0f, first + (count - 1) / 2};
    for (int i = 1; i < count - 1; ++i) {
        const float squared = (DeCasteljau(bezier, 3, u[i]) - points[i]).SquaredMag();
        if (!(squared < worst.maxError)) {
            worst.maxError = squared;
            worst.split = first + i;
        }
    }
    return worst;
}

// Fits one cubic to the run; true when every point is within `error` (a
// squared distance). Otherwise `worst` tells where to split.
bool FitOneCubic(const M_Curve& curve, const Run& run, const std::vector<PF_Vector2>& points, float error,
                 PF_Vector2* bezier, FitError* worst)
{
    std::vector<float> u;
    if (!ChordLengthParameters(points, u)) {
        // Nothing to fit: halving the run down to pairs marks no point.
        *worst = FitError{0.0f, run.first + (run.last - run.first) / 2};
        return false;
    }
    curve.GenerateBezier(run.first, run.last, u.data(), run.tHat1, run.tHat2, bezier);
    *worst = WorstPoint(bezier, points, u, run.first);
    if (error > worst->maxError)
        return true;
    // Better parameters only pay when the fit is already close.
    if (!(worst->maxError < error * error))
        return false;
    for (int round = 0; round < kReparameterisationRounds; ++round) {
        for (size_t i = 0; i < points.size(); ++i)
            u[i] = M_Curve::NewtonRaphsonRootFind(bezier, points[i], u[i]);
        curve.GenerateBezier(run.first, run.last, u.data(), run.tHat1, run.tHat2, bezier);
        *worst = WorstPoint(bezier, points, u, run.first);
        if (error > worst->maxError)
            return true;
    }
    return false;
}

// The unit tangent through a split point, pointing back along the run.
PF_Vector2 CentreTangent(PF_Vector2 before, PF_Vector2 at, PF_Vector2 after)
{
    return (((before - at) + (at - after)) * 0.5f).Norm();
}

}  // namespace

void M_Curve::DouglasPeucker(float tolerance, int first, int last)
{
    if (first < 0 || last < 0) {
        for (int k = 0; k < fNumPoints; ++k) {
            if (M_Point* point = Point(k))
                point->fPrevSelected = false;
        }
        first = 0;
        last = fNumPoints - 1;
    }
    if (first > last || last >= fNumPoints)
        return;
    // Recurses into the part before each split and loops on the part after it.
    for (;;) {
        const PF_Vector2 a = PointPos(first);
        const PF_Vector2 b = PointPos(last);
        const float chord = (b - a).Mag();
        if (chord < kShortest)
            return;
        float largest = -1000000.0f;
        int split = first;
        for (int i = first + 1; i < last; ++i) {
            const PF_Vector2 p = PointPos(i);
            const float distance = std::fabs(p.x * (b.y - a.y) - p.y * (b.x - a.x) + a.y * b.x - a.x * b.y) / chord;
            if (distance > largest) {
                largest = distance;
                split = i;
            }
        }
        if (largest <= tolerance) {
            for (int i = first + 1; i < last; ++i) {
                M_Point* point = Point(i);
                if (point && !AreHandlesSharp(i))
                    point->fPrevSelected = true;
            }
            return;
        }
        if (split == first)  // no interior point could be measured
            return;
        DouglasPeucker(tolerance, first, split);
        first = split;
    }
}

void M_Curve::FitCubic(int first, int last, PF_Vector2 tHat1, PF_Vector2 tHat2, float error, PF_Vector2* handles)
{
    if (!handles || first < 0 || first >= last || last >= fNumPoints)
        return;
    // Pending runs, the next to fit on top: a stack instead of recursion keeps
    // long strokes that split at every point off the call stack.
    std::vector<Run> pending{{first, last, tHat1, tHat2}};
    std::vector<PF_Vector2> points;
    while (!pending.empty()) {
        const Run run = pending.back();
        pending.pop_back();
        const PF_Vector2 start = PointPos(run.first);
        const PF_Vector2 end = PointPos(run.last);
        if (run.last == run.first + 1) {
            const float dist = (end - start).Mag() / 3.0f;
            handles[2 * run.first + 1] = start + run.tHat1 * dist;
            handles[2 * run.last] = end + run.tHat2 * dist;
            continue;
        }
        points.clear();
        for (int i = run.first; i <= run.last; ++i)
            points.push_back(PointPos(i));
        PF_Vector2 bezier[4];
        FitError worst{};
        if (FitOneCubic(*this, run, points, error, bezier, &worst)) {
            for (int i = run.first + 1; i < run.last; ++i) {
                if (M_Point* point = Point(i))
                    point->fPrevSelected = true;
            }
            handles[2 * run.first + 1] = bezier[1];
            handles[2 * run.last] = bezier[2];
            continue;
        }
        const int s = worst.split;
        const PF_Vector2 centre = CentreTangent(PointPos(s - 1), PointPos(s), PointPos(s + 1));
        pending.push_back({s, run.last, centre * -1.0f, run.tHat2});
        pending.push_back({run.first, s, run.tHat1, centre});
    }
}

void M_Curve::GenerateBezier(int first, int last, const float* u, PF_Vector2 tHat1, PF_Vector2 tHat2,
                             PF_Vector2* bezier) const
{
    const PF_Vector2 start = PointPos(first);
    const PF_Vector2 end = PointPos(last);
    float c00 = 0.0f, c01 = 0.0f, c11 = 0.0f, x0 = 0.0f, x1 = 0.0f;
    for (int i = first; i <= last; ++i) {
        const float b = u[i - first];
        const float mb = 1.0f - b;
        const float b0 = mb * mb * mb;
        const float b1 = 3.0f * b * mb * mb;
        const float b2 = 3.0f * b * b * mb;
        const float b3 = b * b * b;
        const PF_Vector2 a1 = tHat1 * b1;
        const PF_Vector2 a2 = tHat2 * b2;
        c00 += a1.Dot(a1);
        c01 += a1.Dot(a2);
        c11 += a2.Dot(a2);
        const PF_Vector2 tmp = PointPos(i) - (start * (b0 + b1) + end * (b2 + b3));
        x0 += a1.Dot(tmp);
        x1 += a2.Dot(tmp);
    }
    const float det = c00 * c11 - c01 * c01;
    float alphaLeft = 0.0f;
    float alphaRight = 0.0f;
    if (det != 0.0f) {
        alphaLeft = (x0 * c11 - c01 * x1) / det;
        alphaRight = (c00 * x1 - c01 * x0) / det;
    }
    // A handle too short (or pointing backwards) gives a poor curve: both then
    // take a third of the chord, the usual handle length.
    const float segLength = (end - start).Mag();
    const double epsilon = 1.0e-6 * static_cast<double>(segLength);
    bezier[0] = start;
    bezier[3] = end;
    if (alphaLeft < epsilon || alphaRight < epsilon) {
        const float dist = segLength / 3.0f;
        bezier[1] = start + tHat1 * dist;
        bezier[2] = end + tHat2 * dist;
    } else {
        bezier[1] = start + tHat1 * alphaLeft;
        bezier[2] = end + tHat2 * alphaRight;
    }
}

float M_Curve::NewtonRaphsonRootFind(const PF_Vector2* bezier, PF_Vector2 point, float u)
{
    PF_Vector2 first[3];
    for (int k = 0; k < 3; ++k)
        first[k] = (bezier[k + 1] - bezier[k]) * 3.0f;
    PF_Vector2 second[2];
    for (int k = 0; k < 2; ++k)
        second[k] = (first[k + 1] - first[k]) * 2.0f;
    const PF_Vector2 q = DeCasteljau(bezier, 3, u);
    const PF_Vector2 q1 = DeCasteljau(first, 2, u);
    const PF_Vector2 q2 = DeCasteljau(second, 1, u);
    const PF_Vector2 off = q - point;
    const float numerator = off.x * q1.x + off.y * q1.y;
    const float denominator = q1.x * q1.x + q1.y * q1.y + off.x * q2.x + off.y * q2.y;
    if (std::fabs(denominator) < kShortest)
        return u;
    return u - numerator / denominator;
}
