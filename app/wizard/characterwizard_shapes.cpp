// The drawing primitives of generated characters and the styling passes.
#include "characterwizard.h"
#include "characterwizard_p.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "patchlayer.h"
#include "zavodoc.h"

#include <cmath>

using CharacterGeometry::Project;

namespace CharacterGeometry {

void StartCurve(M_Mesh* mesh, PF_Vector2 at)
{
    mesh->AddLonePoint(at, 0);
}

void AppendToCurve(M_Mesh* mesh, PF_Vector2 at)
{
    mesh->AppendPoint(at, 0);
}

void CloseCurve(M_Mesh* mesh, int first, PF_Vector2 start)
{
    mesh->AppendPoint(start, 0);
    (void)mesh->WeldPoints(mesh->CountPoints() - 1, first, 0);
}

}  // namespace CharacterGeometry

namespace {

using namespace CharacterGeometry;

constexpr float kDiagonal = 0.70710677f;

bool IsGroupKind(const ZavoLayer* layer)
{
    const int type = layer->LayerType();
    return type >= LT_GROUP && type <= LT_PARTICLE;
}

bool BothSelected(const M_Curve* curve, int segment)
{
    const M_Point* a = curve->Point(segment);
    const M_Point* b = curve->Point((segment + 1) % curve->CountPoints());
    return a && b && a->fSelected && b->fSelected;
}

bool DeadEndAt(const M_Curve* curve, int k)
{
    const M_Point* p = curve->Point(k % curve->CountPoints());
    return p && p->fDeadEnd;
}

bool SameRgb(rgb_color a, int r, int g, int b)
{
    return a.r == r && a.g == g && a.b == b;
}

}  // namespace

void CharacterWizard::CreateShape(bool fill, M_Mesh* mesh, const rgb_color* color)
{
    mesh->EvaluateDeadEnds(false);
    int edges = 0, live = 0;
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        const M_Curve* curve = mesh->Curve(c);
        for (int s = 0; s < curve->CountSegments(); ++s) {
            if (!BothSelected(curve, s))
                continue;
            ++edges;
            if (!DeadEndAt(curve, s) && !DeadEndAt(curve, s + 1))
                ++live;
        }
    }
    if (edges > 0 && (!fill || live >= 3)) {
        auto* shape = new M_Shape(0);
        shape->fMyStyle.fFillCol.SetValue(0, color ? *color : SkinColor);
        shape->fMyStyle.fLineWidth = fDocLineWidth;
        shape->fMyStyle.fLineCol.SetValue(0, LineColor);
        shape->SetCurFrame(0, false, kMuteHonoured);
        shape->fHasFill = fill;
        shape->fFillAllowed = live > 2;
        shape->fHasOutline = true;
        for (int c = 0; c < mesh->CountCurves(); ++c) {
            const M_Curve* curve = mesh->Curve(c);
            for (int s = 0; s < curve->CountSegments(); ++s) {
                if (!BothSelected(curve, s))
                    continue;
                shape->AddEdge(c, s);
                const uint8_t mark = DeadEndAt(curve, s + 1) ? 1 : (DeadEndAt(curve, s) ? 1 : 0);
                for (int i = 0; i < shape->CountEdges(); ++i)
                    if (shape->fEdgeCurveIDs[i] == c && shape->fEdgeSegments[i] == s)
                        shape->fEdgeFlags[i] = mark;
            }
        }
        if (shape->CountEdges() > 0)
            mesh->AddShape(shape);
        else
            delete shape;
    }
    mesh->EvaluateDeadEnds(false);
}

void CharacterWizard::LimbProfile(float c, bool mirror, float factors[6])
{
    const float f = c - 1;
    if (c <= 1) {
        const float values[6] = {1, c, c, 1, c, c};
        std::copy(values, values + 6, factors);
    } else if (!mirror) {
        const float values[6] = {1 + 0.75f * f, c, 1 + 0.25f * f, 1, 1 + 0.5f * f, 1};
        std::copy(values, values + 6, factors);
    } else {
        const float values[6] = {1, 1 + 0.5f * f, 1, 1 + 0.75f * f, c, 1 + 0.25f * f};
        std::copy(values, values + 6, factors);
    }
}

void CharacterWizard::CreateLimbSection(MeshLayer* layer, float a, float b, BoneLayer* bones, int boneIndex,
                                        float muscles, bool endSection, bool mirror)
{
    M_Mesh* mesh = layer->Mesh();
    const M_Bone* bone = bones->Skeleton()->Bone(boneIndex);
    const PF_Matrix& m = bone->fRestMatrix;
    const float L = bone->fLength;
    const int first = mesh->CountPoints();
    float F[6];
    LimbProfile(muscles, mirror, F);
    const float F0 = F[0], F1 = F[1], F3 = F[2], B0 = F[3], B1 = F[4], B3 = F[5];
    const float X = endSection ? L - b : L;
    const float s = kDiagonal;
    const auto across = [a, b](float k) { return a + k * (b - a); };
    const float outline[14][2] = {
        {0, -B0 * a}, {-s * a, -s * a}, {-a, 0}, {-s * a, s * a}, {0, F0 * a},
        {0.25f * X, F1 * across(0.25f)}, {0.75f * X, F3 * across(0.75f)},
        {endSection ? L - b : L, b},
        {endSection ? L : L + s * b, s * b},
        {endSection ? L + 0.5f * b : L + b, 0},
        {endSection ? L : L + s * b, -s * b},
        {endSection ? L - b : L, -b},
        {0.75f * X, -B3 * across(0.75f)}, {0.25f * X, -B1 * across(0.25f)},
    };
    mesh->SelectNone();
    const PF_Vector2 start = Project(m, outline[0][0], outline[0][1]);
    StartCurve(mesh, start);
    for (int i = 1; i < 14; ++i)
        AppendToCurve(mesh, Project(m, outline[i][0], outline[i][1]));
    CloseCurve(mesh, first, start);
    if (CharacterType == kCreature)
        PantsType = ShirtType = kNoClothing;
    mesh->SelectAll();  // which also ends any keyframe selection

    struct Clothing {
        bool filled;
        rgb_color fill;
        bool cuff;
        rgb_color cuffColor;
        float k, curvature;
    } clothing{false, SkinColor, false, SkinColor, 0, 0};
    const bool girlish = CharacterType == kGirl || CharacterType == 1;
    const auto is = [this, boneIndex](int left, int right) {
        return boneIndex == fBoneIDs[left] || boneIndex == fBoneIDs[right];
    };
    if (is(kUpperArmL, kUpperArmR)) {
        if (ShirtType == 0) clothing = {true, SkinColor, false, SkinColor, 0, 0};
        else if (ShirtType == 1) clothing = {true, SkinColor, true, ShirtColor, 0.5f, 0.3f};
        else if (ShirtType == 2) clothing = {true, ShirtColor, false, SkinColor, 0, 0};
    } else if (is(kForearmL, kForearmR)) {
        if (ShirtType == 0 || ShirtType == 1) clothing = {true, SkinColor, false, SkinColor, 0, 0};
        else if (ShirtType == 2) clothing = {true, SkinColor, true, ShirtColor, girlish ? 0.5f : 0.95f, 0.15f};
    } else if (is(kThighL, kThighR)) {
        if (PantsType == 0) clothing = {true, SkinColor, false, SkinColor, 0, 0};
        else if (PantsType == 1) clothing = {true, SkinColor, true, PantsColor, 0.75f, 0.075f};
        else if (PantsType == 2) clothing = {true, PantsColor, false, SkinColor, 0, 0};
    } else if (is(kShinL, kShinR)) {
        if (PantsType == 0 || PantsType == 1) clothing = {true, SkinColor, false, SkinColor, 0, 0};
        else if (PantsType == 2) clothing = {true, SkinColor, true, PantsColor, girlish ? 0.5f : 1.0f, 0.075f};
    }
    if (!clothing.filled)
        return;
    CreateShape(true, mesh, &clothing.fill);
    if (!clothing.cuff)
        return;
    mesh->SelectNone();
    const float k = clothing.k;
    const int cuffFirst = mesh->CountPoints();
    const PF_Vector2 cuffStart = mesh->Point(first)->fPos;
    StartCurve(mesh, cuffStart);
    for (int i = 1; i <= 5; ++i)
        AppendToCurve(mesh, mesh->Point(first + i)->fPos);
    AppendToCurve(mesh, Project(m, k * X, 1.25f * F1 * across(k)));
    AppendToCurve(mesh, Project(m, k * X, -1.25f * B3 * across(k)));
    AppendToCurve(mesh, mesh->Point(first + 13)->fPos);
    CloseCurve(mesh, cuffFirst, cuffStart);
    const int count = mesh->CountPoints();
    mesh->Point(count - 3)->SetCurvature(clothing.curvature, 0);
    mesh->Point(count - 2)->SetCurvature(clothing.curvature, 0);
    mesh->SelectConnected();
    CreateShape(true, mesh, &clothing.cuffColor);
}

void CharacterWizard::CreateBoneBar(MeshLayer* layer, float w1, float w2, BoneLayer* bones, int startBone,
                                    float t1, int endBone, float t2, float curvature)
{
    M_Mesh* mesh = layer->Mesh();
    M_Skeleton* skeleton = bones->Skeleton();
    const M_Bone* from = skeleton->Bone(startBone);
    const M_Bone* to = skeleton->Bone(endBone);
    mesh->SelectNone();
    const PF_Vector2 A = Project(from->fRestMatrix, t1 * from->fLength, 0);
    const PF_Vector2 B = Project(to->fRestMatrix, t2 * to->fLength, 0);
    // A quarter turn with the single-precision cosine of 90 degrees.
    const float cosine = -4.371139e-8f;
    const float dx = B.x - A.x, dy = B.y - A.y;
    PF_Vector2 n(dx * cosine - dy, dx + dy * cosine);
    const float length = std::sqrt(n.x * n.x + n.y * n.y);
    n = length < 1e-6f ? PF_Vector2(0, 1) : PF_Vector2(n.x / length, n.y / length);
    const int first = mesh->CountPoints();
    const PF_Vector2 start(A.x + w1 * n.x, A.y + w1 * n.y);
    StartCurve(mesh, start);
    AppendToCurve(mesh, PF_Vector2(B.x + w2 * n.x, B.y + w2 * n.y));
    AppendToCurve(mesh, PF_Vector2(B.x - w2 * n.x, B.y - w2 * n.y));
    AppendToCurve(mesh, PF_Vector2(A.x - w1 * n.x, A.y - w1 * n.y));
    CloseCurve(mesh, first, start);
    for (int i = 0; i < 4; ++i)
        mesh->Point(first + i)->SetCurvature(curvature, 0);
    mesh->SelectConnected();
    CreateShape(true, mesh, nullptr);
}

void CharacterWizard::CreateCircle(MeshLayer* layer, float R, BoneLayer* bones, int boneIndex, float t)
{
    M_Mesh* mesh = layer->Mesh();
    const M_Bone* bone = bones->Skeleton()->Bone(boneIndex);
    mesh->SelectNone();
    const PF_Vector2 C = Project(bone->fRestMatrix, t * bone->fLength, 0);
    const int first = mesh->CountPoints();
    const PF_Vector2 start(C.x, C.y + R);
    StartCurve(mesh, start);
    AppendToCurve(mesh, PF_Vector2(C.x + R, C.y));
    AppendToCurve(mesh, PF_Vector2(C.x, C.y - R));
    AppendToCurve(mesh, PF_Vector2(C.x - R, C.y));
    CloseCurve(mesh, first, start);
    for (int i = 0; i < 4; ++i)
        mesh->Point(first + i)->SetCurvature(0.391379f, 0);
    mesh->SelectConnected();
    CreateShape(true, mesh, nullptr);
}

void CharacterWizard::ApplyStyle(ZavoLayer* layer)
{
    layer->SetScaleCompensation(ScaleCompensation);
    if (IsGroupKind(layer)) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            ApplyStyle(group->Layer(i));
        return;
    }
    if (layer->LayerType() != LT_VECTOR)
        return;
    const int frameHeight = fTargetDoc ? std::max(fTargetDoc->Height(), 1) : 1;
    float w = LineWidth / static_cast<float>(frameHeight);
    if (ScaleCompensation) {
        w /= std::max(Scale.value, 1e-4f);
        PF_Matrix m;
        m.Identity();
        layer->GetFullTransform(0, &m, nullptr);
        const float* e = m.m;
        const float x = (e[0] + e[4]) * kDiagonal, y = (e[1] + e[5]) * kDiagonal, z = (e[2] + e[6]) * kDiagonal;
        const float scale = std::sqrt(x * x + y * y + z * z);
        if (scale > 1e-6f)
            w /= scale;
    }
    M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    for (int i = 0; i < mesh->CountShapes(); ++i) {
        M_Shape* shape = mesh->Shape(i);
        shape->fInheritedStyleName = PF_String();
        shape->fInheritedStyleName2 = PF_String();
        shape->fInheritedStyle = nullptr;
        shape->fInheritedStyle2 = nullptr;
        M_Style& style = shape->fMyStyle;
        if (SameRgb(style.fFillCol.value, 255, 255, 0))
            style.fFillCol.SetValue(0, SkinColor);
        if (SameRgb(style.fFillCol.value, 0, 255, 255))
            style.fFillCol.SetValue(0, HairColor);
        if (SameRgb(style.fLineCol.value, 0, 0, 0))
            style.fLineCol.SetValue(0, LineColor);
        style.fLineWidth = w;
        shape->SetCurFrame(0, false, kMuteHonoured);
    }
    if (RandomizeLineWidth) {
        RandomizeLineWidths(layer);
        return;
    }
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        point->fWidth.SetValue(0, point->fWidth.value < 1e-6f ? 0.0f : 1.0f);
    }
}

void CharacterWizard::RandomizeLineWidths(ZavoLayer* layer)
{
    if (!layer)
        return;
    if (IsGroupKind(layer)) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            RandomizeLineWidths(group->Layer(i));
        return;
    }
    if (layer->LayerType() != LT_VECTOR)
        return;
    M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        if (point->fWidth.value < 1e-6f) {
            point->fWidth.SetValue(0, 0.0f);
            continue;
        }
        const float r = static_cast<float>(gRandom()) * (1.0f / 2147483648.0f) * 1.45f + 0.3f;
        point->fTempWidth = r;
        point->fWidth.SetValue(0, r);
    }
}

void CharacterWizard::AddPatchLayer(BoneLayer* bones, ZavoLayer* target, int boneIndex, float size)
{
    auto* patch = new PatchLayer;
    patch->SetTargetLayer(target);  // names the patch after its target
    const float scale = size / 0.1f;
    patch->fScale.SetValue(0, PF_Vector3(scale, scale, scale));
    const float* e = bones->Skeleton()->Bone(boneIndex)->fRestMatrix.m;
    patch->fTranslation.SetValue(0, PF_Vector3(e[12], e[13], 0));
    bones->InsertLayer(patch, nullptr, false, true);
}
