// The text layer on the editing canvas: the inner vector layer's glyph shapes
// under the text layer's transform (through OpenGL, the layer's picture of
// them), and the origin marker in the overlay pass.
#include "textlayer.h"

#include "canvasoverlay.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "xgraphics.h"
#include "zavodoc.h"

namespace {

constexpr int kPictureMinSize = 32;   // pixels of the picture's longer side
constexpr int kPictureMaxSize = 1024;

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
    bool fromPicture = false;
    if (g->OpenGLMode()) {
        if (!HasCachedImage())
            CacheCanvasPicture(doc);
        if (HasCachedImage()) {
            DrawMeWithCachedImage(doc, g, target, modeArg, current, status, options);
            fromPicture = true;
        }
    } else {
        ReleaseGPUTextures();
    }
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : CurFrame(), g);
    PF_Matrix own;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &own, doc);
    g->ApplyMatrix(own);
    if (!fromPicture && fMeshLayer->Mesh()->CountPoints() > 0)
        fMeshLayer->DrawMe(doc, g, target, modeArg, current, status, options);
    if (mode == kOverlayMode && current == this && CanvasOverlay::Shows(*this))
        CanvasOverlay::DrawOriginMarker(g, fOrigin);
    g->Pop();
}

// The picture the OpenGL canvas shows of the text. Rendering it is no change
// of the document: a clean document stays clean.
void TextLayer::CacheCanvasPicture(ZavoDoc* doc)
{
    const bool wasClean = doc && !doc->fDirty;
    CacheLayerImage(0, kPictureMinSize, kPictureMaxSize, true);
    if (wasClean)
        doc->fDirty = false;
}
