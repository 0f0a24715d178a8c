// The switch layer on the editing canvas: one child, the one that holds the
// layer being edited or else the one the switch channel names, and the bones
// over it as a bone layer draws them.
#include "switchlayer.h"

#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>

namespace {

constexpr int kOnionSkin = 8;
constexpr int kOnionSkinCurrent = 9;

// False without a document, so a caller that got true may use doc without testing it again.
bool ToolIs(const ZavoDoc* doc, const char* tool)
{
    return doc && std::strcmp(doc->fCurrentTool.Buffer(), tool) == 0;
}

bool PoseToolIs(const ZavoDoc* doc)
{
    return ToolIs(doc, "PF_ManipulateBones") || ToolIs(doc, "PF_OffsetBone");
}

// A null layer is held by no child, so drawing without a current layer falls back to the switch
// channel.
bool HoldsLayer(ZavoLayer* child, ZavoLayer* layer)
{
    return layer && (child == layer || child->IsMyChild(layer));
}

}  // namespace

// Gives -1 without children, so callers check CountLayers() first. With three children and a
// channel value that names none, shown is 2; if the current layer lies inside child 0 the result
// is 0, unless SwitchLayerShowTwoLayers is set, which keeps it at 2.
int SwitchLayer::CanvasChildIndex(ZavoLayer* current) const
{
    int holding = -1, named = -1;
    const char* value = fSwitchValues.value.Buffer();
    for (int i = 0; i < CountLayers(); ++i) {
        if (HoldsLayer(Layer(i), current))
            holding = i;
        if (std::strcmp(Layer(i)->Name(), value ? value : "") == 0)
            named = i;
    }
    const int shown = named >= 0 ? named : CountLayers() - 1;
    return holding >= 0 && !ZavoGlobals::SwitchLayerShowTwoLayers ? holding : shown;
}

void SwitchLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                         ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    // The mode is shared with the caller through the pointer. The value on entry is kept so that
    // the onion skin mode set below can be undone before returning.
    const int entry = *mode;
    if (current == this && *mode == kOnionSkinCurrent)
        *mode = kOnionSkin;
    if (*mode == kOnionSkin && current && IsMyChild(current)) {
        // The whole switch layer is the onion skin of the layer edited inside it.
        DrawMe(doc, g, target, mode, this, status, options);
        if (*mode == kOnionSkin)
            *mode = entry;
        return;
    }
    const int sum = fCurrentAction.IsEmpty() ? TotalTimingOffset() : 0;
    // A particle's template stands at the particle's time, whatever the
    // document's frame: taking the first frame's values afresh would show
    // every particle as at that frame.
    int placedAt = 0;
    const bool placed = TimingAncestor(&placedAt) != nullptr;
    // At frame 0 the bones and the switch value are read afresh, except while one of these two
    // bone tools is in use.
    if (doc && doc->CurrentFrame() == 0 && !placed && !ToolIs(doc, "PF_ManipulateBones") &&
        !ToolIs(doc, "PF_BoneStrength")) {
        ReloadBoneValues();
        // CanvasChildIndex and DrawBranchOfCurrent read the channel's evaluated value, so it has
        // to be set before a child is chosen.
        fSwitchValues.SetCurFrame(TotalTimingOffset(), kMuteHonoured);
    }
    // Follows the reload, so that the matrices are built from the reloaded bone values.
    fSkeleton.UpdateBoneMatrix(-1);
    RunLayerScript();
    // Paired with the Pop below: a return added between the two would leave the transform in place
    // for whatever is drawn next.
    PushCanvasTransform(doc, g, sum);
    // Mode 2 draws the overlay when this layer is current, and otherwise follows the branch
    // towards the current layer. The other modes draw the shown child, which needs a document and
    // at least one child.
    if (*mode == 2 && current == this)
        DrawSwitchOverlay(doc, g, mode, status);
    else if (*mode == 2)
        DrawBranchOfCurrent(doc, g, target, mode, current, status, options);
    else if (doc && CountLayers() > 0)
        DrawShownChild(doc, g, target, mode, current, status, options);
    g->Pop();
    // Only the onion skin mode is put back. A 1 or 3 set by DrawShownChild stays for the caller to
    // see.
    if (*mode == kOnionSkin)
        *mode = entry;
}

void SwitchLayer::DrawSwitchOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoDrawStatus* status)
{
    // Without the origin cross the bones are left out as well.
    if (!IsOriginCrossShown(doc))
        return;
    const int frame = doc ? doc->CurrentFrame() : 0;
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(true);
    // A missing document also gives frame 0, but then both tool tests are false and no influence
    // is drawn.
    if (frame == 0 && (PoseToolIs(doc) || ToolIs(doc, "PF_BoneStrength")))
        DrawBonesInfluence(doc, g, *mode, true);
    else if (IsBonePhysicsShown(frame))
        DrawBonesPhysicsRegions(doc, g, *mode, true);
    // Drawn after the influence or physics regions, so that the bones lie on top of them.
    DrawBones(doc, g, *mode, status, true);
    DrawOriginCross(g, fOrigin);
    g->SetSmoothing(smoothing);
}

void SwitchLayer::DrawBranchOfCurrent(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                                      ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    ZavoLayer* child = nullptr;
    for (int i = 0; i < CountLayers() && !child; ++i)
        if (HoldsLayer(Layer(i), current))
            child = Layer(i);
    if (!child)
        child = ChildNamedOrLast(fSwitchValues.value.Buffer());
    // A child that is neither the current layer nor a group cannot lead to the current layer, so
    // the walk ends here.
    if (!child || (child != current && !child->IsGroupType()))
        return;
    child->DrawMe(doc, g, target, mode, current, status, options);
    // Bones are added only over a direct child being edited; for a layer deeper down this switch
    // adds none.
    if (child != current)
        return;
    bool highlighted = false;
    if (ToolIs(doc, "PF_BindLayer")) {
        // Changes the skeleton's selection, not just the picture: with fParentBone 2, bone 2 is
        // selected and the others are deselected. With a negative parent all are deselected and
        // nothing is highlighted on that account.
        for (int i = 0; i < fSkeleton.CountBones(); ++i)
            if (M_Bone* b = fSkeleton.Bone(i))
                b->fSelected = i == child->fParentBone;
        highlighted = child->fParentBone >= 0;
    }
    highlighted = highlighted || child->LayerType() == LT_VECTOR || PoseToolIs(doc);
    // Wireframe must be on both in this layer's quality flags and in the global drawing quality.
    // The bone selection above happens either way.
    if (!(fQualityFlags & LDQ_WIREFRAME) || !(ZavoGlobals::DrawingQuality() & LDQ_WIREFRAME))
        return;
    if (PoseToolIs(doc) && doc->CurrentFrame() == 0)
        DrawBonesInfluence(doc, g, *mode, highlighted);
    DrawBones(doc, g, *mode, status, highlighted);
}

void SwitchLayer::DrawShownChild(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                                 ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    // The index is valid because DrawMe comes here only when there are children.
    ZavoLayer* child = Layer(CanvasChildIndex(current));
    const bool onionSkin = *mode == kOnionSkin || *mode == kOnionSkinCurrent;
    const bool edited = child == current || child == CanvasSelectedLayer(doc);
    // An edited child that is not a group is drawn in mode 1; onion skins and mode 4 keep their
    // mode.
    if (edited && !onionSkin && *mode != 4 && !child->IsGroupType())
        *mode = 1;
    // Brought up to date first, since both the visibility test and the drawing use the child's
    // content.
    child->UpdateReferencedLayer(nullptr);
    if (ShowsOnCanvas(child, doc, *mode, current))
        child->DrawOnCanvas(doc, g, target, mode, current, status, options);
    // Set only when the child is the current layer itself; one that is merely selected on the
    // canvas does not change the mode to 3.
    if (child == current && *mode != 4 && !onionSkin)
        *mode = 3;
}
