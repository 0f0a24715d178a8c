// Whether a layer shows at a frame, through its own flags and channels, the
// switch layers and groups above it and the bone groups of the bone layer that
// controls it; the transform relative to that bone layer; and the switch that
// flattens the animated layer effects.
#include "zavolayer.h"

#include "bonelayer.h"
#include "channelvalue.h"
#include "knownvisiblelayer.h"
#include "switchlayer.h"
#include "zavodoc.h"

namespace {

constexpr float kMinOpacity = 1e-6f;
constexpr int kLayerChannels = 6;  // the smart-bone blend of the layer's own channels

// The nearest switch layer above `layer`, and the child of it on the way.
SwitchLayer* NearestSwitch(ZavoLayer* layer, ZavoLayer** branch)
{
    ZavoLayer* child = layer;
    for (GroupLayer* a = layer->Parent(); a; child = a, a = a->Parent()) {
        if (a->LayerType() == LT_SWITCH) {
            *branch = child;
            return static_cast<SwitchLayer*>(a);
        }
    }
    return nullptr;
}

bool IsOrInside(ZavoLayer* layer, ZavoLayer* group)
{
    return layer == group || (group && group->IsMyChild(layer));
}

bool BoneShows(BoneLayer* bones, int id)
{
    M_Bone* bone = id < bones->fSkeleton.CountBones() ? bones->fSkeleton.Bone(id) : nullptr;
    return bone && bone->IsGroupVisible(false);
}

}  // namespace

BoneLayer* ZavoLayer::ControllingBoneLayer() const
{
    return static_cast<BoneLayer*>(ControllingBoneLayer(true));
}

bool ZavoLayer::PassesOpacityAndVisibility(ZavoDoc* doc, int frame, bool noSmartBones)
{
    const int layerFrame = DocToLayerFrame(frame);
    if (layerFrame == fCurFrame) {
        if (fAlpha.value >= kMinOpacity && fVisibility.value)
            return true;
    } else if (fAlpha.GetValue(layerFrame) > kMinOpacity && fVisibility.GetValue(layerFrame)) {
        return true;
    }
    if (noSmartBones)
        return false;
    // Smart-bone actions may show the layer; while the animation plays, a
    // layer whose blending gave 0 is not blended again.
    const bool playing = doc && doc->fPlaying;
    int& state = fSmartBoneBlendState[0];
    if (!playing)
        state = -1;
    if (!playing || state != 0) {
        const int result = BlendSmartBoneActions(frame, kLayerChannels);
        if (result < 2 || !playing)
            state = playing ? result : -1;
    }
    return fAlpha.value >= kMinOpacity && fVisibility.value;
}

bool ZavoLayer::PassesSwitches(ZavoDoc* doc, bool strictSwitch, int frame)
{
    ZavoLayer* branch = nullptr;
    SwitchLayer* s = NearestSwitch(this, &branch);
    return PassesSwitch(doc, strictSwitch, frame, s, branch);
}

bool ZavoLayer::PassesSwitch(ZavoDoc* doc, bool strictSwitch, int frame, SwitchLayer* s, ZavoLayer* branch)
{
    if (!s)
        return true;
    ZavoLayer* active = s->ActiveChild(frame);
    if (!active)
        return false;
    if (strictSwitch) {
        if (IsOrInside(this, active))
            return true;
    } else {
        ZavoLayer* current = doc ? doc->SelLayer() : nullptr;
        const bool mayFail = doc && current != this && this != active && !(current && IsMyChild(current)) &&
                             !active->IsMyChild(this) && branch == this;
        if (!mayFail)
            return true;
    }
    return s->fInterpMode && IsOrInside(this, s->NextActiveChild(frame));
}

// The layer and its ancestors are checked in one walk up the tree: every
// layer below a switch shares its nearest switch and branch, so that a deeply
// nested layer does not walk its ancestors again for each of them. The bone
// groups are checked afterwards, once every layer's own channels were.
bool ZavoLayer::IsFullyVisible(ZavoDoc* doc, bool render, bool strictSwitch, int frame, bool noSmartBones)
{
    int docFrame = frame >= 0 ? frame : (doc ? doc->CurrentFrame() : 0);
    // A layer drawn at a particle's time shows as at that time; the particle
    // layer drawing it has passed its own checks.
    int placedAt = docFrame;
    const GroupLayer* timer = frame < 0 ? TimingAncestor(&placedAt) : nullptr;
    if (timer)
        docFrame = placedAt;
    SwitchLayer* nearest = nullptr;
    ZavoLayer* branch = nullptr;
    ZavoLayer* top = this;
    for (ZavoLayer* layer = this; layer; layer = layer->fParent) {
        if (!layer->fVisible || (render ? layer->fEditOnly : layer->fRenderOnly))
            return false;
        if (layer == this || layer == nearest)
            nearest = NearestSwitch(layer, &branch);
        if (!layer->PassesOpacityAndVisibility(doc, docFrame, noSmartBones) ||
            !layer->PassesSwitch(doc, strictSwitch, docFrame, nearest, branch))
            return false;
        top = layer;
        if (timer && layer->fParent == timer)
            break;
        if (layer->fParent &&
            KnownVisibleLayer::Covers(layer->fParent, doc, render, strictSwitch, docFrame, noSmartBones))
            break;
    }
    for (ZavoLayer* layer = this;; layer = layer->fParent) {
        if (layer->IsHiddenByBoneGroups())
            return false;
        if (layer == top)
            return true;
    }
}

bool ZavoLayer::IsHiddenByBoneGroups() const
{
    // Only a layer bound to a bone or to a subset of flexible bones can be
    // hidden by them: the others need not look for their bone layer.
    if (fParentBone < 0 && (fFlexiBoneSubset.empty() || (IsGroupType() && fParentBone == -1)))
        return false;
    BoneLayer* bones = ControllingBoneLayer();
    if (!bones)
        return false;
    if (fParentBone >= 0) {
        M_Bone* bone = fParentBone < bones->fSkeleton.CountBones() ? bones->fSkeleton.Bone(fParentBone) : nullptr;
        return bone && !bone->IsGroupVisible(false);
    }
    for (int i = 0; i < FlexiBoneCount(); ++i)
        if (fFlexiBoneSubset[i] >= 0 && BoneShows(bones, fFlexiBoneSubset[i]))
            return false;
    return true;
}

void ZavoLayer::GetControllingBoneAncestorTransform(int frame, PF_Matrix* matrix, ZavoDoc* doc)
{
    GetLayerTransform(frame, matrix, doc);
    BoneLayer* bones = ControllingBoneLayer();
    if (!bones || bones == fParent)
        return;
    for (GroupLayer* q = fParent; q && q != bones; q = q->Parent()) {
        PF_Matrix t;
        q->GetLayerTransform(frame, &t, doc);
        t.Multiply(*matrix);
        *matrix = t;
    }
}

void ZavoLayer::SetAnimatedLayerEffects(bool on)
{
    fAnimatedLayerEffects = on;
    if (on)
        return;
    const int offset = TotalTimingOffset();
    for (AnimChannel* channel : std::initializer_list<AnimChannel*>{
             &fBlur, &fAlpha, &fAmbientOcclusionRadius, &fThreshold, &fNoise, &fPixelation,
             &fLayerShadow, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowExpansion, &fShadowColor,
             &fShadowThreshold,
             &fLayerShading, &fShadingAngle, &fShadingOffset, &fShadingBlur, &fShadingContraction, &fShadingColor,
             &fShadingThreshold,
             &fPerspectiveShadow, &fPerspectiveBlur, &fPerspectiveScale, &fPerspectiveShear, &fPerspectiveColor,
             &fPerspectiveThreshold,
             &fMotionBlur, &fMotionBlurSubframes, &fMotionBlurFrames, &fMotionBlurSkip, &fMotionBlurAlphaStart,
             &fMotionBlurAlphaEnd, &fMotionBlurRadius, &fMotionBlurFramePercentage, &fMotionBlurExtendedFrames,
             &fLayerOutline, &fOutlineWidth, &fOutlineColor,
             &fLayerColorOn, &fLayerColor}) {
        ChannelValue::At(channel, fCurFrame).KeyAt(channel, 0);
        channel->Clear(offset);
    }
}
