// The patch layer on the editing canvas: its circle becomes a mask level, the
// target's outlines take themselves out of it, and the target's fills are
// drawn inside what is left. In the overlay pass, the circle and the origin.
#include "patchlayer.h"

#include "canvasoverlay.h"
#include "meshlayer.h"
#include "patchlayer_p.h"
#include "pf_colorops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

namespace {

constexpr unsigned int kSetMaskMode = 8;
constexpr float kUntracked = 1000000.0f;

}  // namespace

void PatchLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* modeArg,
                        ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    const int mode = modeArg ? *modeArg : 1;
    if (doc)
        SetDoc(doc);
    UpdateTargetLayer();
    if (!g || !fTarget || !TargetInDocument() || fTarget->LayerType() != LT_VECTOR)
        return;
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    if (mode == 8 || mode == 9)
        return;
    PatchBorrowedBone bone(*this, *fTarget);
    RunLayerScript();
    PF_Matrix own;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &own, doc);
    if (mode == kOverlayMode) {
        if (current == this && CanvasOverlay::Shows(*this))
            DrawCanvasOverlay(g, own);
        return;
    }
    if (!(ZavoGlobals::DrawingQuality() & LDQ_MASKING))
        return;
    g->PushMask(false);
    if (MaskPatchCircle(g, own)) {
        auto* mesh = static_cast<MeshLayer*>(fTarget);
        const int masking = mesh->fMasking;
        mesh->fPatchPass = 1;  // outlines only, taking themselves out of the mask
        mesh->fMasking = MM_SUB_MASK_INVIS;
        mesh->DrawMe(doc, g, target, modeArg, current, status, options);
        mesh->fPatchPass = 0;  // fills only, inside what the mask still holds
        mesh->fMasking = MM_MASKED;
        mesh->DrawMe(doc, g, target, modeArg, current, status, options);
        mesh->fPatchPass = 2;
        mesh->fMasking = masking;
        g->SetDrawMode(1);
    }
    g->PopMask();
}

void PatchLayer::DrawCanvasOverlay(XGraphics* g, const PF_Matrix& own)
{
    g->Push();
    g->ApplyMatrix(own);
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(true);
    g->SetColor(ZavoGlobals::ElemCol);
    g->FrameCircle(PF_Vector2(0.0f, 0.0f), kRadius);
    CanvasOverlay::DrawOriginMarker(g, fOrigin);
    g->SetSmoothing(smoothing);
    g->Pop();
}

// Fills the circle into the top mask level and notes whether it lies on the
// context's target at all; false when it is wholly off it.
bool PatchLayer::MaskPatchCircle(XGraphics* g, const PF_Matrix& own)
{
    g->SetDrawMode(kSetMaskMode);
    g->fTrackBounds = true;
    g->fBounds[0] = g->fBounds[1] = kUntracked;
    g->fBounds[2] = g->fBounds[3] = -kUntracked;
    g->Push();
    g->ApplyMatrix(own);
    g->SetColor(PF_ColorOps::White);
    g->FillCircle(PF_Vector2(0.0f, 0.0f), kRadius);
    const float left = g->fBounds[0], top = g->fBounds[1], right = g->fBounds[2], bottom = g->fBounds[3];
    g->Pop();
    g->fTrackBounds = false;
    g->SetDrawMode(1);
    fOffscreen = left > static_cast<float>(g->Width() - 1) || bottom < 0.0f || right < 0.0f ||
                 top > static_cast<float>(g->Height() - 1);
    return !fOffscreen;
}
