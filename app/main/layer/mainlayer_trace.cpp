// MainLayer: Trace Image and Create Smart Warp Layer. The picture of an image
// layer is traced through the trace dialog into a new vector layer beside it.
#include "mainlayer.h"

#include "apptext.h"
#include "imagelayer.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "scriptinterface.h"
#include "tracedlog.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

namespace {

// The smart-warp outline: the silhouette at this alpha threshold.
constexpr int kSmartWarpThreshold = 48;

// The trace dialog's own alpha tracing without showing it: the picture
// fitted into the dialog's working size, the silhouette grown, blurred and
// traced into a new vector layer that becomes the current layer. The
// dialog's remembered settings are given back afterwards.
void TraceSilhouetteHeadless(ZavoDoc* doc, ImageLayer* image)
{
    const int mode = TraceDlog::gTraceMode, threshold = TraceDlog::gThreshold;
    TraceDlog::gTraceMode = TraceDlog::kAlpha;
    TraceDlog::gThreshold = kSmartWarpThreshold;
    {
        TraceDlog dialog(doc, image, nullptr);
        dialog.UpdateData(false);
        dialog.UpdateData(true);
        dialog.OnEndDialog(PF_Dialog::kOK);
    }
    TraceDlog::gTraceMode = mode;
    TraceDlog::gThreshold = threshold;
}

// The traced layer becomes the image's warp mesh.
void MakeWarpMesh(MeshLayer* warp, ImageLayer* image, bool wasTriangulated)
{
    warp->SetName((PF_String(image->Name()) + AppText("/Menus/Draw/SmartWarp/Mesh= (Warp)")).Buffer());
    warp->SetEditOnly(true);
    M_Mesh* mesh = warp->Mesh();
    for (int s = 0; s < mesh->CountShapes(); ++s)
        mesh->Shape(s)->fHasOutline = true;
    warp->SetContinuousTriangulation(true);
    warp->SetScaleCompensation(false);
    if (!wasTriangulated)
        warp->fWarpPointCount = warp->fWarpCurveCount = warp->fWarpShapeCount = 0;
    warp->SetNeedsWarpMeshUpdate();
    warp->UpdateWarpMesh(true);
    if (image->GetDistortionMeshLayer() != warp)
        image->SetDistortionMeshLayer(warp);
    warp->AddDistortedLayer(image);
}

}  // namespace

void MainLayer::TraceImageCommand(bool smartWarp, ZavoLayer* layer)
{
    if (!fDoc || !layer || layer->LayerType() != LT_IMAGE)
        return;
    auto* image = static_cast<ImageLayer*>(layer);
    if (smartWarp && image->GetDistortionMeshLayer())
        return;
    if (ScriptInterface::CheckIfLocked(layer, true))
        return;
    if (!smartWarp) {
        // The dialog traces and imports on OK.
        auto* dialog = new TraceDlog(fDoc, image, Window());
        (void)RunHoldingDocuments([dialog] { return dialog->DoModal(); });
        return;
    }
    ZavoLayer* before = fDoc->SelLayer();
    TraceSilhouetteHeadless(fDoc, image);
    ZavoLayer* current = fDoc->SelLayer();
    // A picture with nothing opaque, or a tracer that failed, made no layer:
    // the document stays as it was.
    if (!current || current == image || current == before || current->LayerType() != LT_VECTOR)
        return;
    image->SetVisible(true);
    auto* traced = static_cast<MeshLayer*>(current);
    MakeWarpMesh(traced, image, traced->ContinuousTriangulation());
    fDoc->SetDirty();
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kCurrentLayerChanged);
}
