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
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavownd.h"
#include "zavoview.h"

namespace {

// Parent values below zero are binding modes; zero and up are bone numbers. A new mode must
// therefore stay negative and differ from these.
constexpr int kReleased = -1;
constexpr int kFlexiBound = -2;
constexpr int kFlexiSubset = -3;  // image layers bound to a chosen set of bones

// Controlled as the canvas counts it when it hides controlled bones: an angle
// or a position driven by another bone, or dynamics on. A bone that only takes
// its scale from another moves freely and stays.
bool IsControlled(const M_Bone& bone)
{
    return bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0 || bone.fBoneDynamics.value;
}

// A bone going out of sight loses its key selection; showing it again does not bring that back.
// The bone's own fSelected is left to the callers, which clear it where they need to.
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
        // The loop runs downwards, so the first shy bone met has the highest number and decides
        // for the rest. If bone 5 is visible and bone 2 hidden, both end up hidden, and the next
        // call shows both.
        if (!found) {
            hidden = !bone->fHidden;
            found = true;
        }
        HideBone(bone, hidden);
    }
}

// Replaces the layer's subset with the bones selected in the skeleton. A null skeleton is allowed
// and leaves the subset empty, which is how the command for all bones uses it.
void UseSelectedBones(ZavoLayer* layer, M_Skeleton* skeleton, bool elbow)
{
    layer->ClearFlexiBoneSubset();
    // The elbow mark is dropped first and set again only at the end, so a layer that was a smooth
    // joint becomes an ordinary one when the caller does not ask for an elbow.
    layer->MarkFlexiBoneSubsetAsElbow(false);
    for (int i = 0; skeleton && i < skeleton->CountBones(); ++i) {
        if (skeleton->Bone(i)->fSelected)
            layer->AddToFlexiBoneSubset(i);
    }
    // Other layer types keep the parent bone they have; for them only the subset changes.
    if (layer->LayerType() == LT_IMAGE)
        layer->SetLayerParentBone(kFlexiSubset);
    if (elbow)
        layer->MarkFlexiBoneSubsetAsElbow(true);
}

// Changes the binding of one layer and nothing else. The caller has to check the lock, take the
// undo step beforehand and re-evaluate the rig afterwards.
void BindLayer(int what, ZavoLayer* layer, M_Skeleton* parentSkeleton)
{
    switch (what) {
    case MainCommand::kBoneReleaseLayer:
        layer->SetLayerParentBone(kReleased);
        break;
    case MainCommand::kBoneFlexiBindLayer:
        layer->SetLayerParentBone(kFlexiBound);
        break;
    case MainCommand::kBoneReleaseLayerAndPoints:
        layer->SetLayerParentBone(kReleased);
        // The type is tested before the cast, since the command may reach layers that have no
        // mesh; those are only released themselves.
        if (layer->LayerType() == LT_VECTOR) {
            M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
            for (int i = 0; i < mesh->CountPoints(); ++i)
                mesh->Point(i)->fParent = kReleased;
        }
        break;
    case MainCommand::kBoneUseSelectedBonesForFlexiBinding:
    case MainCommand::kBoneCreateSmoothJointForBonePair:
        UseSelectedBones(layer, parentSkeleton, what == MainCommand::kBoneCreateSmoothJointForBonePair);
        break;
    case MainCommand::kBoneUseAllBonesForFlexiBinding:
        // No skeleton is passed, so the bones selected at the moment have no influence and the old
        // subset is simply emptied.
        UseSelectedBones(layer, nullptr, false);
        break;
    case MainCommand::kBoneResetAllBoneRigging:
        layer->ResetAllRigging();
        break;
    default:
        break;
    }
}

}  // namespace

// Returns true for each command listed here, even when a lock or a missing layer keeps it from
// doing anything; false means only that the command is not one of these.
bool MainLayer::RunBoneCommand(int32_t what, PF_Message* message, const CommandContext& context)
{
    ZavoLayer* layer = context.CurrentLayer();
    switch (what) {
    case MainCommand::kBoneReleasePoints:
    case MainCommand::kBoneFlexiBindPoints: {
        GroupLayer* bones = context.DrawingSkeletonLayer();
        M_Skeleton* skeleton = CommandContext::SkeletonOf(bones);
        M_Mesh* mesh = context.Mesh();
        // All refusals come before the undo step, so a command that does nothing leaves no empty
        // step behind.
        if (!skeleton || !mesh || ScriptInterface::CheckIfLocked(context.DrawingLayer(), true))
            return true;
        // The bones are deselected below: their layer goes into the step too,
        // and so does the current layer, which stays current through an undo.
        std::vector<ZavoLayer*> edited = {context.DrawingLayer(), bones};
        // The comparisons keep a layer from entering the list twice when the current layer is also
        // the drawing layer or the bone layer.
        if (context.CurrentLayer() != context.DrawingLayer() && context.CurrentLayer() != bones)
            edited.push_back(context.CurrentLayer());
        // The step is taken before the first point or bone is touched, as it has to hold the state
        // from before the command.
        fDoc->PrepMultiUndo(edited, true);
        MarkDocumentChanged();
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            if (mesh->Point(i)->fSelected)
                mesh->Point(i)->fParent = what == MainCommand::kBoneReleasePoints ? kReleased : kFlexiBound;
        }
        // The rig is re-evaluated once all the points have their new parent, not point by point.
        fDoc->ReevaluateRig(context.DrawingLayer());
        skeleton->SelectNone();
        RedrawViewports();
        return true;
    }
    case MainCommand::kBoneReleaseLayer:
    case MainCommand::kBoneFlexiBindLayer:
    case MainCommand::kBoneReleaseLayerAndPoints:
    case MainCommand::kBoneUseSelectedBonesForFlexiBinding:
    case MainCommand::kBoneCreateSmoothJointForBonePair:
    case MainCommand::kBoneUseAllBonesForFlexiBinding:
    case MainCommand::kBoneResetAllBoneRigging:
        // A lock on the current layer stops the whole command, while a lock on another target only
        // skips that target in the loop below.
        if (!layer || ScriptInterface::CheckIfLocked(layer, true))
            return true;
        // Both commands read the selection of the parent skeleton. Without one, UseSelectedBones
        // would just empty the subset, which is what the command for all bones does.
        if ((what == MainCommand::kBoneUseSelectedBonesForFlexiBinding ||
             what == MainCommand::kBoneCreateSmoothJointForBonePair) &&
            !context.ParentSkeleton())
            return true;
        // Resetting the rigging of a group resets that of the layers inside it,
        // which renews none of their change stamps.
        if (what == MainCommand::kBoneResetAllBoneRigging)
            fDoc->PrepScriptMultiUndo(false);
        else
            fDoc->PrepMultiUndo(true);
        MarkDocumentChanged();
        // A locked layer among the selected ones keeps its binding.
        for (ZavoLayer* target : TargetLayers()) {
            if (target->IsLocked())
                continue;
            BindLayer(what, target, context.ParentSkeleton());
            // Each layer is re-evaluated after its own binding has been written, so the rig sees
            // the new parent and subset.
            fDoc->ReevaluateRig(target);
        }
        RedrawViewports();
        SendMessage(AppMessage::kRefreshMainLayer);
        return true;
    case MainCommand::kBoneHideControlledBones:
        HideControlledBones(context);
        return true;
    case MainCommand::kBoneTrackBoneToVideo:
        if (fDoc && context.CurrentLayer() && !ScriptInterface::CheckIfLocked(context.CurrentLayer(), true))
            TrackMotion(1);
        return true;
    case MainCommand::kBoneMakeSmartBoneDial:
        MakeSmartBoneDial(context);
        return true;
    case MainCommand::kBoneHideSelectedBones:
    case MainCommand::kBoneShowAllBones:
    case MainCommand::kBoneHideShowShyBones:
        SetBoneVisibility(what, context);
        return true;
    case MainCommand::kBoneFreezePose:
    case MainCommand::kBoneFreezeSelectedBones:
    case MainCommand::kBoneFreezeVisibleBones:
    case MainCommand::kBoneResetBone:
    case MainCommand::kBoneResetAllBones:
        // The message goes along because the freeze pose command may carry an "undo" key in it.
        FreezeOrResetBones(what, message, layer);
        return true;
    case MainCommand::kBoneEnableAllKestrianBones:
    case MainCommand::kBoneDisableAllKestrianBones:
        EnableBoneGroups(what == MainCommand::kBoneEnableAllKestrianBones, context);
        return true;
    default:
        return false;
    }
}

// The global switch flips first and does so even without a skeleton or with a locked layer; the
// viewports are redrawn in those cases too. Only the bones' own hidden flags depend on the checks.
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
            // The selection is cleared in both directions, so controlled bones that come back into
            // view come back unselected.
            bone->fSelected = false;
            // The flag follows the global switch and not the bone's former state: a controlled
            // bone that was hidden by hand is shown when the switch goes off.
            HideBone(bone, ZavoGlobals::HideControlledBones);
            if (bone->fHidden)
                SendMessage(AppMessage::kRefreshPanels);
        }
    }
    RedrawViewports();
}

// A dial shows its label: every viewport draws labels once one is built.
int MainLayer::RunSmartDialDialog(int bone)
{
    // The dialog works on the selected layer of the document, which must be of a bone type;
    // otherwise the result is a cancel and no dialog is made.
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || !layer->IsBoneType())
        return PF_Dialog::kCancel;
    const auto showLabels = [this] {
        for (auto& view : fViews)
            if (view)
                view->SetQualityFlags(view->QualityFlags() | LDQ_LABELS);
    };
    auto* dialog = new SmartDialDlog(Window(), fDoc, layer, bone, showLabels);
    return RunHoldingDocuments([dialog] { return dialog->DoModal(); });
}

// On OK the panels show the actions the dialog made. A locked rig is told
// and left as it is: the dial renames, moves and reparents its bone.
void MainLayer::MakeSmartBoneDial(const CommandContext& context)
{
    M_Skeleton* skeleton = context.LayerSkeleton();
    // The order of the conditions matters: the dialog stands last, so it opens only when a bone is
    // selected and the layer is not locked.
    if (!skeleton || skeleton->SelectedBoneID() < 0 || ScriptInterface::CheckIfLocked(context.CurrentLayer(), true) ||
        RunSmartDialDialog(skeleton->SelectedBoneID()) != -1007)
        return;
    // The window is asked for after the dialog has closed, not held across it. If it has an action
    // window, that one is refreshed; otherwise the docking command is sent.
    ZavoWnd* window = DocumentWindow();
    if (window && window->fActionWnd)
        window->fActionWnd->Refresh(AppMessage::kRefreshPanels);
    else
        SendMessage(MainCommand::kWindowDockingActions);
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRedrawViews);
}

void MainLayer::SetBoneVisibility(int what, const CommandContext& context)
{
    ZavoLayer* layer = context.CurrentLayer();
    if (!layer)
        return;
    M_Skeleton* skeleton = context.LayerSkeleton();
    // A layer without a skeleton of its own hands the command to the bone layer that binds it. The
    // layer variable is replaced along with the skeleton, so that the lock check and the undo step
    // concern the layer whose bones change.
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
    if (what == MainCommand::kBoneHideShowShyBones) {
        ToggleShyBones(skeleton);
    } else {
        for (int i = skeleton->CountBones() - 1; i >= 0; --i) {
            M_Bone* bone = skeleton->Bone(i);
            // Showing all bones touches only the hidden flag and leaves the selection as it was.
            if (what == MainCommand::kBoneShowAllBones) {
                bone->fHidden = false;
            } else if (bone->fSelected) {
                // HideBone drops only the selected keys, so the bone itself is deselected here;
                // otherwise later commands on selected bones would still reach it while it is
                // hidden.
                bone->fSelected = false;
                HideBone(bone, true);
            }
        }
    }
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::FreezeOrResetBones(int what, PF_Message* message, ZavoLayer* layer)
{
    if (!layer || ScriptInterface::CheckIfLocked(layer, true))
        return;
    // Only a freeze pose message that has the key "undo" set to false goes without an undo step. A
    // missing message or key counts as true, and the other commands take a step whatever the
    // message says.
    const bool undo =
        what != MainCommand::kBoneFreezePose || !message || !message->HasKey("undo") || message->GetBool("undo");
    if (undo)
        fDoc->PrepUndo(nullptr, layer, true);
    // The document counts as changed even when the undo step was left out.
    MarkDocumentChanged();
    switch (what) {
    case MainCommand::kBoneFreezePose:
        KeyframeBone(false, false);
        break;
    case MainCommand::kBoneFreezeSelectedBones:
        KeyframeBone(true, true);
        break;
    case MainCommand::kBoneFreezeVisibleBones:
        KeyframeBone(false, true);
        break;
    case MainCommand::kBoneResetBone:
        ResetBone(true);
        break;
    // Of the commands RunBoneCommand sends here, only kBoneResetAllBones is left for this case. A
    // further command added there needs its own case, or it would reset bones.
    default:
        ResetBone(false);
        break;
    }
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::EnableBoneGroups(bool enable, const CommandContext& context)
{
    M_Skeleton* skeleton = context.LayerSkeleton();
    ZavoLayer* layer = context.CurrentLayer();
    if (!skeleton || !layer || ScriptInterface::CheckIfLocked(layer, true))
        return;
    fDoc->PrepUndo(nullptr, layer, true);
    MarkDocumentChanged();
    for (int i = 0; i < skeleton->CountGroups(); ++i)
        skeleton->Group(i)->fEnabled = enable;
    // The bones get -1 whether or not they belong to a group, so no value from before the groups
    // were switched remains on them.
    for (int i = 0; i < skeleton->CountBones(); ++i)
        skeleton->Bone(i)->fGroupVisibility = -1;
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}
