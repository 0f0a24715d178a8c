// The text layer on the editing canvas: the inner vector layer's glyph shapes
// under the text layer's transform, and the origin marker in the overlay pass.
#include "textlayer.h"

#include "canvasoverlay.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "xgraphics.h"
#include "zavodoc.h"

namespace {

constexpr int kOverlayMode = 2;

}  // namespace

void TextLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* modeArg,
                       ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    const int mode = modeArg ? *modeArg : 1;
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    if (!g || mode == 8 || mode == 9)
        return;
    RunLayerScript();
    UpdateMesh();
    fMeshLayer->fMasking = fMasking;
    fMeshLayer->fMaskExpansion = fMaskExpansion;
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : CurFrame(), g);
    PF_Matrix own;
    GetLayerTransform(CurFrame() - TotalTimingOffset(), &own, doc);
    g->ApplyMatrix(own);
    if (fMeshLayer->Mesh()->CountPoints() > 0)
        fMeshLayer->DrawMe(doc, g, target, modeArg, current, status, options);
    if (mode == kOverlayMode && current == this && CanvasOverlay::Shows(*this))
        CanvasOverlay::DrawOriginMarker(g, fOrigin);
    g->Pop();
}
