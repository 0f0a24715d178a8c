// Frame evaluation of a vector layer: the drawing's channels, then the
// deformation of its points in a fixed order: bones, bending along a followed
// curve, the layer script and the distortion by another layer's mesh.
#include "meshlayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "saturatedframe.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr int kSmartBoneCacheSlot = 1;  // the base's own blend keeps slot 0
constexpr int kSmartBoneBlendMode = 3;
constexpr int kLatheMode = 2;           // a lathed drawing does not follow the bones

}  // namespace

// ---- Helpers of the layer tree -----------------------------------------------------------

M_Skeleton* MeshLayer::ControllingSkeleton() const
{
    auto* bones = static_cast<BoneLayer*>(ControllingBoneLayer(true));
    return bones ? &bones->fSkeleton : nullptr;
}

// The layer's own transform, multiplied from the left by those of its ancestors
// up to (not including) the controlling bone layer.
PF_Matrix MeshLayer::ControllingBoneAncestorTransform(int frame)
{
    PF_Matrix m;
    GetLayerTransform(frame, &m, nullptr);
    ZavoLayer* bones = ControllingBoneLayer(true);
    if (!bones)
        return m;
    for (GroupLayer* a = fParent; a && a != bones; a = a->Parent()) {
        PF_Matrix ancestor;
        a->GetLayerTransform(frame, &ancestor, nullptr);
        ancestor.Multiply(m);
        m = ancestor;
    }
    return m;
}

// The layer shows at the frame: visible, its visibility channel on, not fully transparent.
bool MeshLayer::IsLayerVisibleAt(ZavoLayer* layer, int frame) const
{
    const int layerFrame = layer->DocToLayerFrame(frame);
    return layer->fVisible && layer->fVisibility.GetValue(layerFrame) && layer->fAlpha.GetValue(layerFrame) > 0.0f;
}

// ---- SetCurFrame ----------------------------------------------------------------------------

void MeshLayer::SetCurFrame(int frame, bool skipChannels, handleMuted muted)
{
    for (int c = 0; c < fMesh.CountCurves(); ++c)
        fMesh.fCurves[c]->InvalidateLength();
    const int layerFrame = DocToLayerFrame(frame);
    const bool playing = fDoc && fDoc->fPlaying;
    EvaluateCommonFrame(frame, skipChannels, muted);
    const int evalFrame = ZavoGlobals::FBXPreviewActive() ? 0 : layerFrame;
    fMesh.fShapeOrder.SetCurFrame(evalFrame, muted);
    if (!skipChannels)
        EvaluateCurves(evalFrame, playing, muted);
    fSmartBonesActive = false;

    if (frame == 0) {
        EvaluatePoints(evalFrame, skipChannels, playing, muted);
        if (evalFrame == 0 || fMesh.AnimatedShapeOrder())
            fMesh.SortShapes();
    } else {
        const PF_Matrix m = ControllingBoneAncestorTransform(LayerToDocFrame(evalFrame));
        M_Skeleton* skeleton = f3DMode == kLatheMode ? nullptr : ControllingSkeleton();
        EvaluatePoints(evalFrame, skipChannels, playing, muted);
        BlendSmartBones(frame, skipChannels, playing);
        if (skeleton && fParentBone == -1) {
            if (!ZavoGlobals::FBXPreviewActive()) {
                BindPointsToBones(skeleton, m, false, false);
            } else {
                const bool anyBound = std::any_of(fMesh.fPoints.begin(), fMesh.fPoints.begin() + fMesh.CountPoints(),
                                                  [](const M_Point* p) { return p->fParent != -1; });
                if (anyBound)
                    BindPointsToBones(skeleton, m, false, true);
            }
        }
        BendPoints();
        if (fMesh.AnimatedShapeOrder())
            fMesh.SortShapes();
    }
    RunLayerScript();  // after the drawing is in place, so a script can move its points
    ApplyDistortionMesh();
    EvaluateDistortedLayers(frame, skipChannels, muted);
    // Only a play records: Undo, scrubbing and every refresh evaluate frames
    // too, and would key again what was just taken back.
    if (!skipChannels && playing)
        RecordPhysicsKeys(frame);
}

void MeshLayer::EvaluateCurves(int evalFrame, bool playing, handleMuted muted)
{
    for (int c = 0; c < fMesh.CountCurves(); ++c) {
        M_Curve& curve = *fMesh.fCurves[c];
        curve.fStartPercent.SetCurFrame(evalFrame, playing, muted);
        curve.fEndPercent.SetCurFrame(evalFrame, playing, muted);
        for (int k = 0; k < curve.CountPoints(); ++k)
            for (AnimVal* channel : {curve.fCurvature[k].get(), curve.fWeights[2 * k].get(),
                                     curve.fWeights[2 * k + 1].get(), curve.fOffsets[2 * k].get(),
                                     curve.fOffsets[2 * k + 1].get()})
                channel->SetCurFrame(evalFrame, playing, muted);
    }
    for (int s = 0; s < fMesh.CountShapes(); ++s)
        fMesh.fShapes[s]->SetCurFrame(evalFrame, playing, muted);
}

void MeshLayer::EvaluatePoints(int evalFrame, bool skipChannels, bool playing, handleMuted muted)
{
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        M_Point& point = *fMesh.fPoints[p];
        if (!skipChannels) {
            point.fAnimPos.SetCurFrame(evalFrame, playing, muted);
            point.fWidth.SetCurFrame(evalFrame, playing, muted);
            point.fColor.SetCurFrame(evalFrame, playing, muted);
            point.fColorStrength.SetCurFrame(evalFrame, playing, muted);
        }
        point.fPos = point.fAnimPos.value;
    }
}

// While the document plays, a blend that found no smart-bone action is not tried
// again until playback stops.
void MeshLayer::BlendSmartBones(int frame, bool skipChannels, bool playing)
{
    if (!ControllingBoneLayer(true) || ZavoGlobals::FBXPreviewActive() || skipChannels)
        return;
    int& cached = fSmartBoneBlendState[kSmartBoneCacheSlot];
    if (!playing)
        cached = -1;
    else if (cached == 0)
        return;
    const int result = BlendSmartBoneActions(frame, kSmartBoneBlendMode);
    if (result == 1 || result == 0) {
        fSmartBonesActive = result == 1;
        cached = result;
    }
    if (!playing)
        cached = -1;
}

// The smart-bone blend gives the point its position before the bones move it.
void MeshLayer::TakeBlendedPointMotion(int point, const PF_Vector2& position)
{
    if (point >= 0 && point < fMesh.CountPoints())
        fMesh.fPoints[point]->fPos = position;
}

void MeshLayer::BendPoints()
{
    fBendingWithCurve = false;
    UpdateFollowingCurve();
    fBendingWithCurve = PrepareToBendWithCurve();
    if (!fBendingWithCurve || ZavoGlobals::FBXPreviewActive())
        return;
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        M_Point& point = *fMesh.fPoints[p];
        point.fPos = BendPointWithCurve(point.fPos);
    }
}

// ---- The layers this one distorts ---------------------------------------------------------

// Whether following the distortion layers from `start` runs into a loop or back
// to `start`: then `start` is not evaluated, so that two layers that distort each
// other never evaluate one another without end. The chain ends at a layer no
// longer in the document.
bool MeshLayer::DistortionChainLoops(ZavoLayer* start) const
{
    std::unordered_set<const ZavoLayer*> seen;
    for (const ZavoLayer* l = start->fDistortionMeshLayer; l && IsInDocument(l); l = l->fDistortionMeshLayer) {
        if (l == start || !seen.insert(l).second)
            return true;
    }
    return false;
}

void MeshLayer::EvaluateDistortedLayers(int frame, bool skipChannels, handleMuted muted)
{
    if (!fUsedAsDistortionMesh || !fDoc)
        return;
    for (int s = 0; s < fMesh.CountShapes(); ++s)
        fMesh.fShapes[s]->UpdateMeshWarpMatrix();
    std::erase_if(fDistortedLayers, [this](ZavoLayer* layer) { return !IsInDocument(layer); });
    // A distorted vector layer may take itself off the list and add itself
    // again while it is evaluated, so walk a copy.
    const std::vector<ZavoLayer*> layers = fDistortedLayers;
    for (ZavoLayer* layer : layers) {
        const bool isMesh = layer->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(layer)->fUsedAsDistortionMesh;
        if (!isMesh && !IsLayerVisibleAt(layer, frame))
            continue;
        if (!DistortionChainLoops(layer))
            layer->SetCurFrame(frame, skipChannels, muted);
    }
}

// ---- Rigging and bounds -----------------------------------------------------------------

void MeshLayer::ResetAllRigging()
{
    ClearFlexiBoneSubset();
    fFlexiBoneElbow = false;
    fParentBone = -1;
    for (int p = 0; p < fMesh.CountPoints(); ++p)
        fMesh.fPoints[p]->fParent = -2;
}

void MeshLayer::DeleteParentBone(int boneID)
{
    ZavoLayer::DeleteParentBone(boneID);
    const M_Skeleton* skeleton = ControllingSkeleton();
    if (!skeleton)
        return;
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        M_Point& point = *fMesh.fPoints[p];
        if (point.fParent >= 0)
            point.fParent = skeleton->RemapBoneOnDelete(boneID, point.fParent);
    }
}

void MeshLayer::RenumberBones(const BoneLayer& holder, const std::function<int(int)>& renumber)
{
    if (ControllingBoneLayer() == &holder) {
        for (int p = 0; p < fMesh.CountPoints(); ++p) {
            M_Point& point = *fMesh.fPoints[p];
            if (point.fParent >= 0)
                point.fParent = renumber(point.fParent);
        }
    }
    ZavoLayer::RenumberBones(holder, renumber);
}

PF_BBox MeshLayer::Bounds(int frame, bool withControlPoints)
{
    PF_BBox box;
    const int layerFrame = Saturated(static_cast<long long>(frame) + TotalTimingOffset());
    float widthMax = 1.0f;
    for (int p = fMesh.CountPoints() - 1; p >= 0; --p) {
        M_Point& point = *fMesh.fPoints[p];
        if (point.fHidden)
            continue;
        const bool current = layerFrame == fCurFrame;  // then as evaluated, smart-bone blends included
        box.AccumulatePoint(current ? point.fPos : point.fAnimPos.GetValue(layerFrame));
        widthMax = std::max(widthMax, current ? point.fWidth.value : point.fWidth.GetValue(layerFrame));
    }
    if (withControlPoints) {
        for (int c = fMesh.CountCurves() - 1; c >= 0; --c) {
            const M_Curve& curve = *fMesh.fCurves[c];
            for (int s = curve.CountSegments() - 1; s >= 0; --s) {
                PF_Vector2 controls[4];
                curve.GetControlPoints(s, controls, false, true);
                for (const PF_Vector2& control : controls)
                    box.AccumulatePoint(control);
            }
        }
    }
    float lineMax = 0.0f;
    for (int s = 0; s < fMesh.CountShapes(); ++s)
        if (fMesh.fShapes[s]->fHasOutline)
            lineMax = std::max(lineMax, fMesh.fShapes[s]->fMyStyle.fLineWidth);
    const float pad = widthMax * lineMax;
    box.fMin = PF_Vector3(box.fMin.x - pad, box.fMin.y - pad, 0.0f);
    box.fMax = PF_Vector3(box.fMax.x + pad, box.fMax.y + pad, 0.0f);
    return box;
}
