// The bone layer on the editing canvas: it draws as a group, brings its bones
// back to their stored values at frame 0 (bone tools edit the rest values
// directly), and draws its skeleton over the artwork while it, or a layer its
// bones control, is being worked on. Renders never draw bones; while a render
// runs the layer's passes, simulated bone motion is not recorded into keys.
#include "bonelayer.h"

#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>

namespace {

constexpr int kIKSolverIterations = 16;

bool ToolIs(const ZavoDoc* doc, const char* tool)
{
    return doc && std::strcmp(doc->fCurrentTool.Buffer(), tool) == 0;
}

bool ToolIsOneOf(const ZavoDoc* doc, std::initializer_list<const char*> tools)
{
    for (const char* tool : tools)
        if (ToolIs(doc, tool))
            return true;
    return false;
}

int DocFrame(const ZavoDoc* doc)
{
    return doc ? doc->CurrentFrame() : 0;
}

}  // namespace

void BoneLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* aux, int pass,
                         ZavoRenderOptions* options)
{
    // Must be a named local set up before the group draws: it lives until the return, so the whole
    // pass runs inside it, while an unnamed temporary would be gone before the next statement.
    RenderingScope rendering(*this);
    GroupLayer::RenderMe(doc, g, target, aux, pass, options);
}

// Needs the layer's own option and a simulating group above it. The ancestor walk starts at the
// parent, so this layer's own fEnablePhysics does not count.
bool BoneLayer::IsBonePhysicsShown(int docFrame) const
{
    return fPhysicsOptions.fPhysicsEnabled && AncestorSimulatesPhysics(docFrame);
}

void BoneLayer::PrepareCanvasFrame(ZavoDoc* doc, int)
{
    // Under these tools fPos and fAngle must stay as they are; ReloadStoredPose would overwrite
    // both from the channels.
    if (ToolIsOneOf(doc, {"PF_ManipulateBones", "PF_BoneStrength"}))
        PrepareEditedPose();
    else
        ReloadStoredPose();
}

void BoneLayer::ReloadBoneValues()
{
    const int f = CurFrame();
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b)
            continue;
        b->fPos = b->fAnimPos.GetValue(f);
        b->fAngle = b->fAnimAngle.GetValue(f);
        b->fScale = b->fAnimScale.GetValue(f);
    }
}

void BoneLayer::ReloadStoredPose()
{
    const int f = CurFrame();
    ReloadBoneValues();
    for (int i = 0; i < fSkeleton.CountGroups(); ++i)
        fSkeleton.Group(i)->fActiveBone.SetCurFrame(f, kMuteHonoured);
    // Comes after each group's active-bone channel has moved to frame f, so that visibility is
    // worked out from the new active bones and not the earlier ones.
    fSkeleton.MarkGroupVisibilityUnknown();
    fLayerOrdering.SetCurFrame(TotalTimingOffset(), kMuteHonoured);
    if (fLayerOrderingEnabled)
        DepthSort(nullptr);
}

// Takes only the scale from the channels, then applies targets, smart bones and fixed angles in
// turn to the pose being edited.
void BoneLayer::PrepareEditedPose()
{
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        if (M_Bone* b = fSkeleton.Bone(i))
            b->fScale = b->fAnimScale.GetValue(CurFrame());
    // The target positions below are read from fMovedMatrix, so the matrices must be current
    // before the first solve.
    fSkeleton.UpdateBoneMatrix(-1);
    bool solved = false;
    for (int k = 0; k < fSkeleton.CountBones(); ++k) {
        const int t = fSkeleton.TargetOfBone(k, 0);
        if (t < 0 || TargetIgnored(k, fCurrentAction))
            continue;
        PF_Vector2 target(0.0f, 0.0f);
        fSkeleton.Bone(t)->fMovedMatrix.Transform(target);
        fSkeleton.IKAngleSolver(k, target, kIKSolverIterations, true, true);
        fSkeleton.UpdateControlledBones();
        solved = true;
    }
    // Both results are stored before the test; calling them within the || would skip the second
    // blend whenever an earlier operand held.
    const int r4 = BlendSmartBoneActions(0, 4);
    const int r5 = BlendSmartBoneActions(0, 5);
    if (solved || r4 == 1 || r5 == 1) {
        fSkeleton.EvaluateFixedAngleBones();
        fSkeleton.UpdateBoneMatrix(-1);
    }
}

void BoneLayer::AfterCanvasScript()
{
    fSkeleton.EvaluateFixedAngleBones();
    fSkeleton.UpdateBoneMatrix(-1);
}

void BoneLayer::DrawCurrentOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoDrawStatus* status)
{
    if (!IsOriginCrossShown(doc))
        return;
    const int frame = DocFrame(doc);
    // At frame 0 this fails and the sketching tool gets the plain bones of the last branch; at
    // other frames only the origin cross is drawn.
    if (ToolIs(doc, "PF_SketchBones") && frame != 0) {
        // The sketching tool draws its own preview.
    } else if (frame == 0 && ToolIsOneOf(doc, {"PF_BoneStrength", "PF_ManipulateBones", "PF_OffsetBone"})) {
        DrawBonesInfluence(doc, g, *mode, true);
        DrawBones(doc, g, *mode, status, true);
    } else {
        if (IsBonePhysicsShown(frame))
            DrawBonesPhysicsRegions(doc, g, *mode, true);
        DrawBones(doc, g, *mode, status, true);
    }
    DrawOriginCross(g, fOrigin);
}

// Also changes the selection: under the bind tool only the current layer's parent bone stays
// selected. With a parent of 3, bone 3 alone is selected and the answer is true; with -1 no index
// matches and every bone is deselected.
bool BoneLayer::BonesActiveFor(ZavoDoc* doc, ZavoLayer* current)
{
    bool active = false;
    if (ToolIs(doc, "PF_BindLayer")) {
        const int bound = current->fParentBone;
        for (int i = 0; i < fSkeleton.CountBones(); ++i)
            if (M_Bone* b = fSkeleton.Bone(i))
                b->fSelected = i == bound;
        active = bound >= 0;
    }
    const int type = current->LayerType();
    return active || type == LT_VECTOR || type == LT_IMAGE || type == LT_3D ||
           ToolIsOneOf(doc, {"PF_SelectBone", "PF_ManipulateBones", "PF_OffsetBone"});
}

void BoneLayer::DrawBranchOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoLayer* current,
                                  ZavoDrawStatus* status)
{
    if (!current || current->ControllingBoneLayer() != this)
        return;
    // Asked before the wireframe test because it sets the bind tool's selection, which must follow
    // the current layer even when no bones are drawn.
    const bool bonesActive = BonesActiveFor(doc, current);
    if (!(fQualityFlags & LDQ_WIREFRAME) || !(ZavoGlobals::DrawingQuality() & LDQ_WIREFRAME))
        return;
    if (DocFrame(doc) == 0 && ToolIsOneOf(doc, {"PF_ManipulateBones", "PF_OffsetBone"}))
        DrawBonesInfluence(doc, g, *mode, bonesActive);
    DrawBones(doc, g, *mode, status, bonesActive);
}
