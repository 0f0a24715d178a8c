// MainLayer: Trace Image and Create Smart Warp Layer. The picture of an image
// layer is traced by the outline tracer into a new vector layer beside it.
#include "mainlayer.h"

#include "animval.h"
#include "animvec3.h"
#include "appmessages.h"
#include "apptext.h"
#include "imagelayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_path.h"
#include "pf_tracer.h"
#include "scriptinterface.h"
#include "tracedlog.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <cstdint>
#include <vector>

namespace {

// How pixels are told apart: the trace dialog's modes.
enum TraceMode { kBlackAndWhite = 0, kColor = 1, kPhotoEdges = 2, kAlpha = 3 };

// The smart-warp outline: the silhouette at the trace dialog's alpha threshold.
constexpr int kSmartWarpThreshold = 48;

// Black where the pixel belongs to the traced area: darker than the
// threshold, or (alpha mode) more opaque than it. The rows run bottom up.
// Colour and photo-edge tracing follow the black-and-white rule here.
std::vector<uint8_t> TraceBitmap(const PF_image& image, int mode, int threshold)
{
    const int width = image.fWidth, height = image.fHeight;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes;
        uint8_t* out = pixels.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x, row += 4, out += 4) {
            const int alpha = row[0];
            const int luminance = (row[1] + row[2] + row[3]) / 3;
            const bool inside = mode == kAlpha ? alpha >= threshold : alpha >= 128 && luminance < threshold;
            const uint8_t value = inside ? 0 : 255;
            out[0] = out[1] = out[2] = value;
            out[3] = 255;
        }
    }
    return pixels;
}

// The outlines into a new vector layer above `image`, selected; null when
// nothing was traced.
MeshLayer* TraceIntoNewLayer(ZavoDoc* doc, ImageLayer* image, int mode, int threshold)
{
    const PF_BaseImage* picture = image->Image();
    if (!picture || !picture->fPixels || picture->fBytesPerPixel != 4 || image->fWidth <= 0)
        return nullptr;
    const int width = picture->fWidth, height = picture->fHeight;
    const std::vector<uint8_t> pixels = TraceBitmap(*picture, mode, threshold);
    PF_Tracer tracer(PF_TraceBitmap{height, width, pixels.data(), 4});
    PF_Path eps = PF_App::TempDir();
    eps.Append("trace_image.eps");
    ZavoLayer* before = doc->SelLayer();
    if (tracer.FitSplines(PF_TraceFitting{}) && tracer.WriteEPS(eps.Buffer(), "trace.eps", 0, 0, width, height) == 0)
        doc->ImportIllustrator(eps.Buffer(), true, nullptr, true, false, nullptr, true);
    eps.DeleteFile();
    ZavoLayer* made = doc->SelLayer();
    if (made == before || !made || made->LayerType() != LT_VECTOR)
        return nullptr;
    auto* layer = static_cast<MeshLayer*>(made);
    // Pixels (y up) to the image layer's units, centred as the image is.
    M_Mesh* mesh = layer->Mesh();
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        const PF_Vector2 at((point->fPos.x / static_cast<float>(width) - 0.5f) * image->fWidth,
                            (point->fPos.y / static_cast<float>(height) - 0.5f) * image->fHeight);
        point->fPos = at;
        point->fAnimPos.SetValue(0, at);
    }
    layer->fTranslation.Copy(image->fTranslation, false, false);
    layer->fScale.Copy(image->fScale, false, false);
    layer->fRotationZ.Copy(image->fRotationZ, false, false);
    layer->SetName(image->Name());
    return layer;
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
        (void)(new TraceDlog(fDoc, image, Window()))->DoModal();
        return;
    }
    fDoc->PrepUndo(nullptr, nullptr, false);
    MeshLayer* traced = TraceIntoNewLayer(fDoc, image, kAlpha, kSmartWarpThreshold);
    image->SetVisible(true);
    if (traced)
        MakeWarpMesh(traced, image, traced->ContinuousTriangulation());
    fDoc->SetDirty();
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kCurrentLayerChanged);
}
