// Deformation of a vector layer's points: by the bones of its controlling
// skeleton, along a followed curve, and by another layer's mesh.
#include "meshlayer.h"

#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

constexpr float kTiny = 1e-6f;
constexpr int kLatheMode = 2;
// The single-precision cosine of pi / 2 that turns a tangent into the left normal.
constexpr float kCosQuarterTurn = -4.371139e-08f;

const char* const kBoneTools[] = {"PF_ManipulateBones", "PF_OffsetBone", "PF_BoneStrength"};

// m applied to (x, y, z, 1) without division.
PF_Vector3 Apply(const PF_Matrix& matrix, float x, float y, float z)
{
    const float* m = matrix.m;
    return PF_Vector3(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                      m[2] * x + m[6] * y + m[10] * z + m[14]);
}

// m applied to (x, y) with the projective division.
PF_Vector2 ApplyDivided(const PF_Matrix& matrix, PF_Vector2 p)
{
    matrix.Transform(p);
    return p;
}

PF_Matrix Inverse(PF_Matrix m)
{
    m.Invert();
    return m;
}

bool Mirrors(const PF_Matrix& m)
{
    return m.m[0] * m.m[5] * m.m[10] < -kTiny;
}

// A mirroring matrix turns curves inside out; flipping the handle offsets of the
// point in every curve through it keeps their shape mirrored.
void FlipHandleOffsets(M_Point& point)
{
    for (int k = 0; k < point.CountCurves(); ++k) {
        int index = 0;
        M_Curve* curve = point.Curve(k, &index);
        if (!curve || index < 0 || index >= curve->CountPoints())
            continue;
        curve->fOffsets[2 * index]->value = -curve->fOffsets[2 * index]->value;
        curve->fOffsets[2 * index + 1]->value = -curve->fOffsets[2 * index + 1]->value;
    }
}

float Cross(PF_Vector2 a, PF_Vector2 b)
{
    return a.x * b.y - a.y * b.x;
}

float Dot(PF_Vector2 a, PF_Vector2 b)
{
    return a.x * b.x + a.y * b.y;
}

// Points on an edge, and within 1e-6 of it, count as inside.
bool Inside(PF_Vector2 p, PF_Vector2 a, PF_Vector2 b, PF_Vector2 c)
{
    if (std::fabs(Cross(b - a, c - a)) < kTiny)
        return false;
    const PF_Vector2 corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const PF_Vector2 from = corners[i], to = corners[(i + 1) % 3], third = corners[(i + 2) % 3];
        const float side = Cross(to - from, p - from);
        const float thirdSide = Cross(to - from, third - from);
        const bool same = (side > -kTiny && thirdSide > -kTiny) || (side < kTiny && thirdSide < kTiny);
        if (!same)
            return false;
    }
    return true;
}

// The weights of b and c of p in (a, b, c); false for a degenerate triangle.
bool Barycentric(PF_Vector2 p, PF_Vector2 a, PF_Vector2 b, PF_Vector2 c, float* u, float* v)
{
    const PF_Vector2 e = b - a, d = c - a, f = p - a;
    const float ee = Dot(e, e), dd = Dot(d, d), ed = Dot(e, d), ef = Dot(e, f), df = Dot(d, f);
    const float g = ee * dd - ed * ed;
    if (std::fabs(g) <= 1e-12f)
        return false;
    *u = (dd * ef - ed * df) / g;
    *v = (ee * df - ef * ed) / g;
    return true;
}

// The position of p in the rest triangle (r0, r1, r2) carried onto the current
// triangle (c0, c1, c2); false when p lies outside.
bool CarryThroughTriangle(PF_Vector2 p, const PF_Vector2* rest, const PF_Vector2* now, PF_Vector2* out)
{
    float u = 0.0f, v = 0.0f;
    if (!Inside(p, rest[0], rest[1], rest[2]) || !Barycentric(p, rest[0], rest[1], rest[2], &u, &v))
        return false;
    *out = now[1] * u + now[2] * v + now[0] * (1.0f - u - v);
    return true;
}

PF_Vector2 RestPosition(M_Point& point)
{
    return point.fAnimPos.GetValue(0);
}

enum class Carry { kNone, kMoved, kStop };

Carry CarryThroughQuad(M_Shape& shape, PF_Vector2 p, PF_Vector2* out)
{
    M_Point* corners[4] = {nullptr, nullptr, nullptr, nullptr};
    shape.GetCornersForQuadWarp(corners);
    PF_Vector2 rest[4], now[4];
    for (int k = 0; k < 4; ++k) {
        if (!corners[k])
            return Carry::kNone;
        rest[k] = RestPosition(*corners[k]);
        now[k] = corners[k]->fPos;
    }
    if (shape.fWarpCornerShared) {
        const PF_Vector2 restCentre = (rest[0] + rest[1] + rest[2] + rest[3]) * 0.25f;
        const PF_Vector2 nowCentre = (now[0] + now[1] + now[2] + now[3]) * 0.25f;
        for (int k = 0; k < 4; ++k) {
            const PF_Vector2 r[3] = {rest[k], rest[(k + 1) % 4], restCentre};
            const PF_Vector2 c[3] = {now[k], now[(k + 1) % 4], nowCentre};
            if (CarryThroughTriangle(p, r, c, out))
                return Carry::kMoved;
        }
        return Carry::kNone;
    }
    if (!Inside(p, rest[0], rest[1], rest[2]) && !Inside(p, rest[2], rest[3], rest[0]))
        return Carry::kNone;
    const float* q = shape.fWarpMatrix.m;
    const float x = q[0] * p.x + q[4] * p.y + q[8] + q[12];
    const float y = q[1] * p.x + q[5] * p.y + q[9] + q[13];
    const float w = q[2] * p.x + q[6] * p.y + q[10] + q[14];
    if (w < kTiny)
        return Carry::kStop;
    *out = PF_Vector2(x / w, y / w);
    return Carry::kMoved;
}

// The first shape of the mesh that holds p moves it: filled triangles and
// valid filled quads; other shapes are passed over.
bool CarryThroughMesh(M_Mesh& mesh, PF_Vector2 p, PF_Vector2* out)
{
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        M_Shape& shape = *mesh.fShapes[s];
        if (!shape.fHasFill)
            continue;
        const int points = shape.GetNumPoints();
        if (points == 3) {
            PF_Vector2 rest[3], now[3];
            for (int k = 0; k < 3; ++k) {
                M_Point& corner = *mesh.fPoints[shape.GetPoint(k)];
                rest[k] = RestPosition(corner);
                now[k] = corner.fPos;
            }
            if (CarryThroughTriangle(p, rest, now, out))
                return true;
        } else if (points == 4 && shape.CountEdges() == 4 && shape.fWarpMatrixValid) {
            const Carry carried = CarryThroughQuad(shape, p, out);
            if (carried != Carry::kNone)
                return carried == Carry::kMoved;
        }
    }
    return false;
}

}  // namespace

// ---- Bones ---------------------------------------------------------------------------------

void MeshLayer::BindPointsToBones(M_Skeleton* skeleton, const PF_Matrix& m, bool restFromTempPos, bool allFlexible)
{
    const PF_Matrix minv = Inverse(m);
    // A point moved by `moving` in the skeleton's space.
    const auto move = [&](M_Point& point, const PF_Matrix& moving) {
        const PF_Vector3 p = Apply(m, point.fPos.x, point.fPos.y, 0.0f);
        const PF_Vector2 q = ApplyDivided(moving, PF_Vector2(p.x, p.y));
        if (Mirrors(moving))
            FlipHandleOffsets(point);
        const PF_Vector3 back = Apply(minv, q.x, q.y, p.z);
        point.fPos = PF_Vector2(back.x, back.y);
    };
    if (FlexiBoneCount() > 0)
        skeleton->EnableFlexiBoneSet(FlexiBoneIds(), fFlexiBoneElbow);
    std::vector<M_Point*> flexible;
    std::vector<PF_Vector2> rests;  // in the skeleton's space
    flexible.reserve(static_cast<size_t>(fMesh.CountPoints()));
    rests.reserve(static_cast<size_t>(fMesh.CountPoints()));
    for (int i = 0; i < fMesh.CountPoints(); ++i) {
        M_Point& point = *fMesh.fPoints[i];
        if (allFlexible || point.fParent == -2) {
            flexible.push_back(&point);
            rests.push_back(ApplyDivided(m, restFromTempPos ? point.fTempPos : RestPosition(point)));
        } else if (point.fParent >= 0) {
            if (const M_Bone* bone = skeleton->Bone(point.fParent))
                move(point, bone->fPtMatrix);
            else
                move(point, PF_Matrix());
        }
    }
    if (skeleton->BlendsWeights()) {
        fBoneWeights.Matrices(*skeleton, rests, [&](size_t k, const PF_Matrix& f) { move(*flexible[k], f); });
    } else {
        for (size_t k = 0; k < rests.size(); ++k) {
            PF_Matrix f;
            skeleton->FlexiMatrix(rests[k], &f);
            move(*flexible[k], f);
        }
    }
    skeleton->EnableFlexiBoneSet(nullptr, false);
}

bool MeshLayer::ApplyBoneWarp(ZavoDoc* doc, bool sortShapes)
{
    if (!doc || doc->CurrentFrame() != 0)
        return false;
    M_Skeleton* skeleton = ControllingSkeleton();
    if (!skeleton)
        return false;
    const bool boneTool = std::any_of(std::begin(kBoneTools), std::end(kBoneTools), [doc](const char* tool) {
        return std::strcmp(doc->fCurrentTool.Buffer(), tool) == 0;
    });
    if (!boneTool || f3DMode == kLatheMode)
        return false;
    const PF_Matrix m = ControllingBoneAncestorTransform(LayerToDocFrame(fCurFrame));
    for (int i = 0; i < fMesh.CountPoints(); ++i)
        fMesh.fPoints[i]->fTempPos = fMesh.fPoints[i]->fPos;
    fSmartBonesActive = BlendSmartBoneActions(0, 3) == 1;
    if (fParentBone == -1)
        BindPointsToBones(skeleton, m, true, false);
    if (sortShapes && fMesh.AnimatedShapeOrder())
        fMesh.SortShapes();
    return true;
}

// ---- Bending along a followed curve -----------------------------------------------------------

bool MeshLayer::PrepareToBendWithCurve()
{
    if (!fDoc || !fFollowingLayer || !fFollowingCurve || !fFollowBending)
        return false;
    if (!IsInDocument(fFollowingLayer) || fFollowingLayer->LayerType() != LT_VECTOR)
        return false;
    auto* followed = static_cast<MeshLayer*>(fFollowingLayer);
    M_Mesh& mesh = followed->fMesh;
    int curveIndex = mesh.CurveID(fFollowingCurve);
    if (curveIndex < 0) {
        // The followed mesh was rebuilt: the curve at the remembered index takes its place.
        if (fFollowCurve < 0 || fFollowCurve >= mesh.CountCurves())
            return false;
        curveIndex = fFollowCurve;
        fFollowingCurve = mesh.fCurves[curveIndex];
    }
    const int frame = fDoc->CurrentFrame();
    if (!fParent || fParent != followed->Parent())
        followed->GetFullTransform(frame, &fBendCurveMatrix, nullptr);
    else
        followed->GetLayerTransform(frame, &fBendCurveMatrix, nullptr);
    GetLayerTransform(frame, &fBendLayerMatrix, nullptr);
    fBendInverseMatrix = Inverse(fBendLayerMatrix);
    // Bounds of this frame's points only: a union over earlier frames would bend
    // a render copy differently from the open document.
    fBendBounds.Clear();
    fBendBoundsEmpty = true;
    for (int i = 0; i < fMesh.CountPoints(); ++i) {
        const PF_Vector2 pos = fMesh.fPoints[i]->fPos;
        fBendBounds.AccumulatePoint(Apply(fBendLayerMatrix, pos.x, pos.y, 0.0f));
        fBendBoundsEmpty = false;
    }
    const float length = fFollowingCurve->CurveLength();
    fBendWidth = fBendBounds.fMax.x - fBendBounds.fMin.x;
    if (fBendWidth <= length) {
        fBendSlack = fFollowingCurve->fClosed ? 1.0f : (length - fBendWidth) / length;
        fBendLengthRatio = fBendWidth / length;
    } else {
        fBendSlack = 0.0f;
        fBendLengthRatio = 1.0f;
    }
    fBendCenterY = (fBendBounds.fMin.y + fBendBounds.fMax.y) / 2.0f;
    fFollowCurve = curveIndex;
    return true;
}

PF_Vector2 MeshLayer::BendPointWithCurve(PF_Vector2& point)
{
    const PF_Vector3 p = Apply(fBendLayerMatrix, point.x, point.y, 0.0f);
    float t = fFollowing.value * fBendSlack;
    // Points that all share one x have no width to spread along the curve.
    if (fBendWidth >= kTiny)
        t += (p.x - fBendBounds.fMin.x) * fBendLengthRatio / fBendWidth;
    if (fFollowingCurve->fClosed) {
        if (t > 1.0f)
            t -= std::trunc(t);
        else if (t < 0.0f)
            t -= std::trunc(t) - 1.0f;
    }
    const PF_Vector2 location = fFollowingCurve->GetPercentLocation(t, false);
    const PF_Vector2 tangent = fFollowingCurve->GetPercentTangent(t, false);
    const PF_Vector2 onCurve = ApplyDivided(fBendCurveMatrix, location);
    const PF_Vector2 d = ApplyDivided(fBendCurveMatrix, location + tangent) - onCurve;
    PF_Vector2 normal(d.x * kCosQuarterTurn - d.y, d.y * kCosQuarterTurn + d.x);
    const float length = std::sqrt(Dot(normal, normal));
    normal = length < kTiny ? PF_Vector2(0.0f, 1.0f) : normal * (1.0f / length);
    const PF_Vector2 s = onCurve + normal * (p.y - fBendCenterY);
    const PF_Vector3 back = Apply(fBendInverseMatrix, s.x, s.y, p.z);
    return PF_Vector2(back.x, back.y);
}

// ---- Distortion by another layer's mesh ---------------------------------------------------------

void MeshLayer::AddDistortedLayer(ZavoLayer* layer)
{
    fUsedAsDistortionMesh = true;
    if (std::find(fDistortedLayers.begin(), fDistortedLayers.end(), layer) == fDistortedLayers.end())
        fDistortedLayers.push_back(layer);
}

void MeshLayer::ApplyDistortionMesh()
{
    if (!fDoc)
        return;
    const int docFrame = fDoc->CurrentFrame();
    // Asked afresh: the distorting layer may have been deleted since the last frame.
    ZavoLayer* distortion = GetDistortionMeshLayer();
    if (!distortion || docFrame == 0 || distortion->LayerType() != LT_VECTOR)
        return;
    // A chain that comes back here, or loops among other layers, distorts
    // nothing; it ends at a layer no longer in the document.
    std::unordered_set<const ZavoLayer*> seen{distortion};
    for (const ZavoLayer* l = distortion->fDistortionMeshLayer; l && IsInDocument(l); l = l->fDistortionMeshLayer)
        if (l == this || !seen.insert(l).second)
            return;
    auto* w = static_cast<MeshLayer*>(distortion);
    w->fUsedAsDistortionMesh = true;  // before its evaluation, which then updates its shapes' warp
    if (w->CurFrame() != w->DocToLayerFrame(docFrame)) {
        // W re-evaluates the layers it distorts; this one finishes its own
        // evaluation here, and would otherwise be distorted twice.
        std::erase(w->fDistortedLayers, this);
        w->SetCurFrameFromDoc(fDoc);
    }
    w->AddDistortedLayer(this);

    PF_Matrix a, b;
    w->GetFullTransformUpToCommonParent(docFrame, &a, nullptr, this);
    GetFullTransformUpToCommonParent(docFrame, &b, nullptr, w);
    PF_Matrix t = Inverse(a);
    t.Multiply(b);
    const PF_Matrix tinv = Inverse(t);
    for (int i = 0; i < fMesh.CountPoints(); ++i) {
        M_Point& point = *fMesh.fPoints[i];
        point.fPreDistortionPos = point.fPos;
        PF_Vector2 moved;
        if (CarryThroughMesh(w->fMesh, ApplyDivided(t, point.fPos), &moved))
            point.fPos = ApplyDivided(tinv, moved);
    }
}
