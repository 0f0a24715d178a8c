// The group on the editing canvas: its group mask as a mask level of the
// drawing context, its children in drawing order under the draw-mode rules
// that tell the current layer apart, and its origin cross while it is worked on.
#include "grouplayer.h"

#include "switchlayer.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>

namespace {

// The two onion-skin modes differ only in the lowest bit, so (mode & ~1) == 8 matches 8 and 9
// alike.
constexpr int kOnionSkin = 8;
constexpr int kOnionSkinCurrent = 9;

bool ToolIs(const ZavoDoc* doc, const char* tool)
{
    return doc && std::strcmp(doc->fCurrentTool.Buffer(), tool) == 0;
}

bool BothHave(int layerFlags, int bit)
{
    return (layerFlags & bit) && (ZavoGlobals::DrawingQuality() & bit);
}

}  // namespace

bool GroupLayer::IsCanvasMaskShown() const
{
    return BothHave(fQualityFlags, LDQ_MASKING) && (fGroupMask == GROUP_MASK_SHOW_ALL || fGroupMask == GROUP_MASK_HIDE_ALL);
}

// A frame-by-frame switch without an active child at the document's frame is returned itself, so
// the result is null only without a document or a selection.
ZavoLayer* GroupLayer::CanvasSelectedLayer(ZavoDoc* doc)
{
    ZavoLayer* selected = doc ? doc->SelLayer() : nullptr;
    if (selected && selected->LayerType() == LT_SWITCH) {
        auto* switchLayer = static_cast<SwitchLayer*>(selected);
        if (switchLayer->IsFBFLayer())
            if (ZavoLayer* child = switchLayer->ActiveChild(doc->CurrentFrame()))
                return child;
    }
    return selected;
}

// The document-wide path bit is a precondition for every case. After it the group's own bit, its
// selection or its parent's selection is enough, the last only while fills and outlines are both
// off.
bool GroupLayer::IsOriginCrossShown(ZavoDoc* doc) const
{
    if (!(ZavoGlobals::DrawingQuality() & LDQ_WIREFRAME))
        return false;
    if (fQualityFlags & LDQ_WIREFRAME)
        return true;
    ZavoLayer* selected = CanvasSelectedLayer(doc);
    if (!selected)
        return false;
    if (selected == this)
        return true;
    return !(ZavoGlobals::DrawingQuality() & (LDQ_FILLS | LDQ_OUTLINES)) && fParent && selected == fParent;
}

void GroupLayer::DrawOriginCross(XGraphics* g, PF_Vector2 origin)
{
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(true);
    g->SetColor(ZavoGlobals::InacCol);
    const float x = origin.x, y = origin.y;
    g->DrawLine(x - 0.1f, y, x + 0.1f, y);
    g->DrawLine(x + 0.1f, y, x + 0.08f, y + 0.02f);
    g->DrawLine(x + 0.1f, y, x + 0.08f, y - 0.02f);
    g->DrawLine(x, y - 0.1f, x, y + 0.1f);
    g->DrawLine(x, y + 0.1f, x + 0.02f, y + 0.08f);
    g->DrawLine(x, y + 0.1f, x - 0.02f, y + 0.08f);
    g->SetSmoothing(smoothing);
}

// Leaves one pushed level on g, which the caller has to pop. Camera-immune parents take the
// document frame while the layer transform takes the group's frame less sum; without a document
// both use the latter.
void GroupLayer::PushCanvasTransform(ZavoDoc* doc, XGraphics* g, int sum)
{
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : CurFrame() - sum, g);
    PF_Matrix m;
    GetLayerTransform(CurFrame() - sum, &m, doc);
    g->ApplyMatrix(m);
}

// The order channel is evaluated at frame sum, the group's own frame for document frame 0. With
// either of the two tools active the channel keeps its present value, but the sort still runs.
void GroupLayer::PrepareCanvasFrame(ZavoDoc* doc, int sum)
{
    if (!fLayerOrderingEnabled)
        return;
    if (!ToolIs(doc, "PF_ManipulateBones") && !ToolIs(doc, "PF_BoneStrength"))
        fLayerOrdering.SetCurFrame(sum, kMuteHonoured);
    DepthSort(nullptr);
}

void GroupLayer::DrawCurrentOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode*, ZavoDrawStatus*)
{
    if (IsOriginCrossShown(doc))
        DrawOriginCross(g, fOrigin);
}

void GroupLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                        ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    const int sum = fCurrentAction.IsEmpty() ? TotalTimingOffset() : 0;
    const int entry = *mode;
    // The current group draws its children in mode 8 instead of 9, and the caller's mode comes
    // back at the end. A mode that the children turned to 1 or 3 is left standing, so what is
    // drawn after this group sees it.
    if (current == this && *mode == kOnionSkinCurrent)
        *mode = kOnionSkin;
    if (doc && doc->CurrentFrame() == 0)
        PrepareCanvasFrame(doc, sum);
    const bool masked = IsCanvasMaskShown();
    // The mask goes on before the transform, so the two come off in reverse: Pop first, then
    // PopMask.
    if (masked)
        g->PushMask(fGroupMask == GROUP_MASK_SHOW_ALL);
    RunLayerScript();
    AfterCanvasScript();
    PushCanvasTransform(doc, g, sum);

    if (*mode == 2 && current == this) {
        DrawCurrentOverlay(doc, g, mode, status);
    } else if (*mode == 2) {
        // Mode 2 only looks for the current layer: other children that are not groups are passed
        // over, and neither drawing order nor visibility is consulted here.
        for (auto& child : fLayers)
            if (child.get() == current || child->IsGroupType())
                child->DrawMe(doc, g, target, mode, current, status, options);
        DrawBranchOverlay(doc, g, mode, current, status);
    } else {
        for (ZavoLayer* child : fDepthList)
            DrawCanvasChild(child, doc, g, target, mode, current, status, options);
    }

    g->Pop();
    if (masked)
        g->PopMask();
    if (*mode == kOnionSkin)
        *mode = entry;
}

bool GroupLayer::ShowsOnCanvas(ZavoLayer* child, ZavoDoc* doc, int mode, const ZavoLayer* current)
{
    const bool preview = (mode & ~1) == 4;
    if (child->fEditOnly && preview)
        return false;
    // The editing view leaves render-only layers out, except the one being
    // edited, which shows as it will render.
    if (child->fRenderOnly && !preview)
        return child == current && child->IsFullyVisible(doc, true, false, -1, false);
    return child->IsFullyVisible(doc, mode == 5, false, -1, false);
}

void GroupLayer::DrawCanvasChild(ZavoLayer* child, ZavoDoc* doc, XGraphics* g, const PF_image* target,
                                 ZavoLayerDrawMode* mode, ZavoLayer* current, ZavoDrawStatus* status,
                                 ZavoRenderOptions* options)
{
    const bool onionSkin = (*mode & ~1) == kOnionSkin;
    // Set before the visibility test, so the test and the drawing both see mode 1. A current group
    // leaves the mode alone for its children. Entering in mode 0 with children A, B, C and B, a
    // plain layer, current: A draws in 0, B in 1 and C in 3.
    if (child == current && !onionSkin && !(current && current->IsGroupType()) && *mode != 4)
        *mode = 1;
    child->UpdateReferencedLayer(nullptr);
    if (ShowsOnCanvas(child, doc, *mode, current))
        child->DrawOnCanvas(doc, g, target, mode, current, status, options);
    // Runs even when the current child was hidden, so the layers above it still draw in mode 3.
    if (child == current && *mode != 4 && *mode != kOnionSkin && *mode != kOnionSkinCurrent)
        *mode = 3;
}
