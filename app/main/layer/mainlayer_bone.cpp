// MainLayer: the Bone menu.
#include "mainlayer.h"

#include "bonelayer.h"
#include "commandcontext.h"
#include "imagelayer.h"
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "pf_message.h"
#include "scriptinterface.h"
#include "smartdialdlog.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavownd.h"
#include "zavoview.h"

namespace {

constexpr int kReleased = -1;
constexpr int kFlexiBound = -2;
constexpr int kFlexiSubset = -3;  // image layers bound to a chosen set of bones

bool IsControlled(const M_Bone& bone)
{
    return bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0 || bone.fScaleControlParent >= 0;
}

void HideBone(M_Bone* bone, bool hidden)
{
    bone->fHidden = hidden;
    if (hidden)
        bone->DeselectKeys();
}

// Each shy bone follows the last one, whose hidden state flips.
void ToggleShyBones(M_Skeleton* skeleton)
{
    bool hidden = false;
    bool found = false;
    for (int i = skeleton->CountBones() - 1; i >= 0; --i) {
        M_Bone* bone = skeleton->Bone(i);
        if (!bone->fShy)
            continue;
        if (!found) {
            hidden = !bone->fHidden;
            found = true;
        }
        HideBone(bone, hidden);
    }
}

void UseSelectedBones(ZavoLayer* layer, M_Skeleton* skeleton, bool elbow)
{
    layer->ClearFlexiBoneSubset();
    layer->MarkFlexiBoneSubsetAsElbow(false);
    for (int i = 0; skeleton && i < skeleton->CountBones(); ++i) {
        if (skeleton->Bone(i)->fSelected)
            layer->AddToFlexiBoneSubset(i);
    }
    if (layer->LayerType() == LT_IMAGE)
        layer->SetLayerParentBone(kFlexiSubset);
    if (elbow)
        layer->MarkFlexiBoneSubsetAsElbow(true);
}

void BindLayer(int what, ZavoLayer* layer, M_Skeleton* parentSkeleton)
{
    switch (what) {
    case 3323:
        layer->SetLayerParentBone(kReleased);
        break;
    case 3324:
        layer->SetLayerParentBone(kFlexiBound);
        break;
    case 3325:
        layer->SetLayerParentBone(kReleased);
        if (layer->LayerType() == LT_VECTOR) {
            M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
            for (int i = 0; i < mesh->CountPoints(); ++i)
                mesh->Point(i)->fParent = kReleased;
        }
        break;
    case 3326:
    case 3327:
        UseSelectedBones(layer, parentSkeleton, what == 3327);
        break;
    case 3328:
        UseSelectedBones(layer, nullptr, false);
        break;
    case 3329:
        layer->ResetAllRigging();
        break;
    default:
        break;
    }
}

}  // namespace

bool MainLayer::RunBoneCommand(int32_t what, PF_Message* message, const CommandContext& context)
{
    ZavoLayer* layer = context.CurrentLayer();
    switch (what) {
    case 3320:
    case 3322: {
        M_Skeleton* skeleton = context.ParentSkeleton();
        M_Mesh* mesh = context.Mesh();
        if (!skeleton || !mesh || ScriptInterface::CheckIfLocked(context.DrawingLayer(), true))
            return true;
        fDoc->PrepUndo(nullptr, context.DrawingLayer(), true);
        MarkDocumentChanged();
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            if (mesh->Point(i)->fSelected)
                mesh->Point(i)->fParent = what == 3320 ? kReleased : kFlexiBound;
        }
        fDoc->ReevaluateRig(context.DrawingLayer());
        skeleton->SelectNone();
        RedrawViewports();
        return true;
    }
    case 3323:
    case 3324:
    case 3325:
    case 3326:
    case 3327:
    case 3328:
    case 3329:
        if (!layer || ScriptInterface::CheckIfLocked(layer, true))
            return true;
        if ((what == 3326 || what == 3327) && !context.ParentSkeleton())
            return true;
        fDoc->PrepMultiUndo(true);
        MarkDocumentChanged();
        for (ZavoLayer* target : TargetLayers()) {
            BindLayer(what, target, context.ParentSkeleton());
            fDoc->ReevaluateRig(target);
        }
        RedrawViewports();
        SendMessage(1000);
        return true;
    case 3330:
        HideControlledBones(context);
        return true;
    case 3331:
        if (fDoc && context.CurrentLayer() && !ScriptInterface::CheckIfLocked(context.CurrentLayer(), true))
            TrackMotion(1);
        return true;
    case 3332:
        MakeSmartBoneDial(context);
        return true;
    case 3333:
    case 3334:
    case 3335:
        SetBoneVisibility(what, context);
        return true;
    case 3336:
    case 3337:
    case 3338:
    case 3339:
    case 3340:
        FreezeOrResetBones(what, message, layer);
        return true;
    case 3341:
    case 3342:
        EnableBoneGroups(what == 3341, context);
        return true;
    default:
        return false;
    }
}

void MainLayer::HideControlledBones(const CommandContext& context)
{
    ZavoGlobals::HideControlledBones = !ZavoGlobals::HideControlledBones;
    M_Skeleton* skeleton = context.LayerSkeleton();
    ZavoLayer* layer = context.CurrentLayer();
    if (skeleton && !ScriptInterface::CheckIfLocked(layer, true)) {
        fDoc->PrepUndo(nullptr, layer, true);
        MarkDocumentChanged();
        for (int i = skeleton->CountBones() - 1; i >= 0; --i) {
            M_Bone* bone = skeleton->Bone(i);
            if (!IsControlled(*bone))
                continue;
            bone->fSelected = false;
            HideBone(bone, ZavoGlobals::HideControlledBones);
            if (bone->fHidden)
                SendMessage(1006);
        }
    }
    RedrawViewports();
}

// The dialog that makes a smart dial belongs to the settings windows; until
// they offer it the dial is not made.
// A dial shows its label: every viewport draws labels afterwards.
int MainLayer::RunSmartDialDialog(int bone)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || !layer->IsBoneType())
        return PF_Dialog::kCancel;
    const int answer = (new SmartDialDlog(Window(), fDoc, layer, bone))->DoModal();
    if (answer != PF_Dialog::kOK)
        return answer;
    for (auto& view : fViews)
        if (view)
            view->SetQualityFlags(view->QualityFlags() | LDQ_LABELS);
    return answer;
}

// On OK the panels show the actions the dialog made.
void MainLayer::MakeSmartBoneDial(const CommandContext& context)
{
    M_Skeleton* skeleton = context.LayerSkeleton();
    if (!skeleton || skeleton->SelectedBoneID() < 0 || RunSmartDialDialog(skeleton->SelectedBoneID()) != -1007)
        return;
    ZavoWnd* window = DocumentWindow();
    if (window && window->fActionWnd)
        window->fActionWnd->Refresh(1006);
    else
        SendMessage(3674);
    SendMessage(1006);
    SendMessage(1001);
}

void MainLayer::SetBoneVisibility(int what, const CommandContext& context)
{
    ZavoLayer* layer = context.CurrentLayer();
    if (!layer)
        return;
    M_Skeleton* skeleton = context.LayerSkeleton();
    if (!skeleton) {
        BoneLayer* binder = BindingBoneLayer(layer);
        if (!binder)
            return;
        layer = binder;
        skeleton = binder->Skeleton();
    }
    if (ScriptInterface::CheckIfLocked(layer, true))
        return;
    fDoc->PrepUndo(nullptr, layer, true);
    MarkDocumentChanged();
    if (what == 3335) {
        ToggleShyBones(skeleton);
    } else {
        for (int i = skeleton->CountBones() - 1; i >= 0; --i) {
            M_Bone* bone = skeleton->Bone(i);
            if (what == 3334) {
                bone->fHidden = false;
            } else if (bone->fSelected) {
                bone->fSelected = false;
                HideBone(bone, true);
            }
        }
    }
    RedrawViewports();
    SendMessage(1006);
}

void MainLayer::FreezeOrResetBones(int what, PF_Message* message, ZavoLayer* layer)
{
    if (!layer || ScriptInterface::CheckIfLocked(layer, true))
        return;
    const bool undo = what != 3336 || !message || !message->HasKey("undo") || message->GetBool("undo");
    if (undo)
        fDoc->PrepUndo(nullptr, layer, true);
    MarkDocumentChanged();
    switch (what) {
    case 3336:
        KeyframeBone(false, false);
        break;
    case 3337:
        KeyframeBone(true, true);
        break;
    case 3338:
        KeyframeBone(false, true);
        break;
    case 3339:
        ResetBone(true);
        break;
    default:
        ResetBone(false);
        break;
    }
    RedrawViewports();
    SendMessage(1006);
}

void MainLayer::EnableBoneGroups(bool enable, const CommandContext& context)
{
    M_Skeleton* skeleton = context.LayerSkeleton();
    ZavoLayer* layer = context.CurrentLayer();
    if (!skeleton || !layer)
        return;
    fDoc->PrepUndo(nullptr, layer, true);
    MarkDocumentChanged();
    for (int i = 0; i < skeleton->CountGroups(); ++i)
        skeleton->Group(i)->fEnabled = enable;
    for (int i = 0; i < skeleton->CountBones(); ++i)
        skeleton->Bone(i)->fGroupVisibility = -1;
    RedrawViewports();
    SendMessage(1006);
}
