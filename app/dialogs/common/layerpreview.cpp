#include "layerpreview.h"

#include "grouplayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_bbox.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_matrix.h"
#include "previewoutline.h"
#include "pf_wnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPreviewQuality = 0x6EC;
constexpr int kQualityBit = 0x100;
constexpr int kLayerViewMode = 2;
constexpr float kFit = 0.9f;
constexpr float kLeastZoom = 0.01f;
constexpr float kLargest = 1e30f;
// Curves are flattened finer than in ordinary controls: the preview is small.
constexpr float kCurveTolerance = 5.0f;
// How often the main thread looks whether the worker's picture is done.
constexpr float kRenderPollSeconds = 0.05f;

struct Box {
    float minX = kLargest, minY = kLargest, maxX = -kLargest, maxY = -kLargest;
    void Add(float x, float y)
    {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
};

// A point through the matrix with the perspective divide; a divisor too close
// to zero counts as a very large factor, and the result stays finite.
void AddProjected(Box& box, const PF_Matrix& m, PF_Vector2 p)
{
    const float* e = m.m;
    const float x = e[0] * p.x + e[4] * p.y + e[12];
    const float y = e[1] * p.x + e[5] * p.y + e[13];
    const float w = e[3] * p.x + e[7] * p.y + e[15];
    const float inverse = w < 0.000001f ? 1000000.0f : 1.0f / w;
    box.Add(std::clamp(x * inverse, -kLargest, kLargest), std::clamp(y * inverse, -kLargest, kLargest));
}

// The layer's extent in view space at the document's frame.
Box LayerExtent(ZavoLayer* layer, ZavoDoc* doc, float aspect)
{
    const int frame = doc->CurrentFrame();
    PF_Matrix m;
    m.Identity();
    layer->GetFullTransform(frame, &m, doc);
    Box box;
    if (layer->LayerType() == LT_VECTOR) {
        const M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        if (mesh->CountPoints() < 2)
            return Box{-aspect, -1, aspect, 1};
        for (int i = 0; i < mesh->CountPoints(); ++i)
            AddProjected(box, m, mesh->Point(i)->fPos);
        return box;
    }
    PF_BBox bounds = layer->Bounds(frame, false);
    m.Transform(bounds);
    box.Add(bounds.fMin.x, bounds.fMin.y);
    box.Add(bounds.fMax.x, bounds.fMax.y);
    return box;
}

// Puts the global display settings back when a draw ends.
class DisplaySettings {
public:
    DisplaySettings(int viewMode, int quality)
        : fViewMode(ZavoGlobals::DorvViewMode), fQuality(ZavoGlobals::QualityFlags)
    {
        ZavoGlobals::DorvViewMode = viewMode;
        ZavoGlobals::QualityFlags = quality;
    }
    ~DisplaySettings()
    {
        ZavoGlobals::QualityFlags = fQuality;
        ZavoGlobals::DorvViewMode = fViewMode;
    }
    DisplaySettings(const DisplaySettings&) = delete;
    DisplaySettings& operator=(const DisplaySettings&) = delete;

private:
    int fViewMode;
    int fQuality;
};

}  // namespace

LayerPreview::LayerPreview() : PF_View(FOLLOW_LEFT | FOLLOW_TOP)
{
    fGraphics.SetViewMode(kLayerViewMode);
}

std::function<void(const std::atomic<bool>&)> LayerPreview::sBetweenRenderSteps;

LayerPreview::~LayerPreview()
{
    StopWholeDocumentRender();
}

// The worker never outlives the window it reports to.
void LayerPreview::DetachedFromWindow()
{
    StopWholeDocumentRender();
    PF_View::DetachedFromWindow();
}

float LayerPreview::FitZoom(float aspect, float hx, float hy)
{
    if (hx == 0 || hy == 0)
        return kFit;
    return std::max(kLeastZoom, kFit * std::min(aspect / hx, 1.0f / hy));
}

void LayerPreview::Refresh()
{
    PF_Layer* layer = Layer();
    if (!layer)
        return;
    fPictureCurrent = false;  // the document may have changed
    DrawMe();
    layer->Refresh(LayerFrame());
}

void LayerPreview::InitBackground()
{
    PreviewOutline::Target(fGraphics, ViewImage());
    fGraphics.SetViewMode(kLayerViewMode);
    fGraphics.SetViewPixelScaling(PixelScale());
    fGraphics.ResetTransformMatrix();
    DrawMe();
}

void LayerPreview::DrawMe()
{
    if (!fDoc || !Layer() || !fGraphics.fImage.fPixels)
        return;
    fGraphics.SetViewPixelScaling(PixelScale());
    fGraphics.BeginDraw();
    ClearToBackground();
    if (fRenderWholeDoc)
        RenderWholeDocument();
    else if (fLayer)
        DrawLayer();
    if (fDrawOutline)
        PreviewOutline::Draw(fGraphics, *this);
}

void LayerPreview::ClearToBackground()
{
    fGraphics.Clear(fDoc->BackCol());
    PF_image& target = fGraphics.fImage;
    if (target.fBytesPerPixel != 4)
        return;
    for (int y = 0; y < target.fHeight; ++y) {
        uint8_t* pixel = target.fPixels + static_cast<ptrdiff_t>(y) * target.fRowBytes;
        for (int x = 0; x < target.fWidth; ++x, pixel += 4)
            pixel[0] = 0;
    }
}

// Shows the last finished picture, and starts a new render unless that
// picture is still current or one already runs.
void LayerPreview::RenderWholeDocument()
{
    const int scale = std::max(1, PixelScale());
    const int width = std::max(1, fGraphics.fImage.fWidth / scale);
    const int height = std::max(1, fGraphics.fImage.fHeight / scale);
    if (fPicture.fPixels && fPicture.fWidth == width && fPicture.fHeight == height) {
        PreviewOutline::PixelSpace pixels(fGraphics);
        fGraphics.Blit(&fPicture, 0, 0);
    }
    if (!fPictureCurrent)
        StartWholeDocumentRender(width, height);
}

void LayerPreview::StartWholeDocumentRender(int width, int height)
{
    PF_Layer* layer = Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window)
        return;
    StopWholeDocumentRender();
    fDoc->SetShape(width, height);
    if (fRenderImage.Initialize(width, height, 32) != PF_BaseImage::kOK)
        return;
    PF_ImageOps::Clear(&fRenderImage, fDoc->BackCol());
    // The dialog goes on changing its document; the worker reads its own copy.
    fRenderDoc = ZavoRenderDocument::Get().RenderCopy(fDoc);
    fPictureCurrent = true;
    fCancel = false;
    fRendered = false;
    fWorker = std::thread(&LayerPreview::RenderOnWorker, this);
    fPollWindow = window;
    fPollTimer = window->SetTimer(kRenderPollSeconds, this, 0, &LayerPreview::PollRender);
}

// Cancels a running render and waits for its current step to end.
void LayerPreview::StopWholeDocumentRender()
{
    if (fPollWindow)
        fPollWindow->KillTimer(fPollTimer);
    fPollWindow = nullptr;
    fPollTimer = 0;
    if (!fWorker.joinable())
        return;
    fCancel = true;
    fWorker.join();
    fRenderDoc.reset();
    fPictureCurrent = false;
}

void LayerPreview::RenderOnWorker()
{
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = fRenderDoc.get();
    options.targetImage = &fRenderImage;
    options.startFrame = options.endFrame = 0;
    ZavoRenderMgr manager;
    manager.SetFrameHandOver([](int, const PF_image&) { return true; });  // the frame stays in the image
    manager.SetOptions(&options);
    while (!fCancel && manager.Tick()) {
        if (sBetweenRenderSteps)
            sBetweenRenderSteps(fCancel);
    }
    manager.EndRendering();
    fRendered = !fCancel;
}

void LayerPreview::PollRender(PF_Handler* handler, unsigned int)
{
    auto* preview = static_cast<LayerPreview*>(handler);
    if (preview->fRendered)
        preview->TakeRenderedPicture();
}

void LayerPreview::TakeRenderedPicture()
{
    fPollWindow->KillTimer(fPollTimer);
    fPollWindow = nullptr;
    fPollTimer = 0;
    fWorker.join();
    fRenderDoc.reset();
    fPicture = fRenderImage;
    fRenderImage.Free();
    DrawMe();
    if (PF_Layer* layer = Layer())
        layer->Refresh(LayerFrame());
}

void LayerPreview::FitLayer()
{
    fGraphics.ResetTransformMatrix();
    fGraphics.SetViewZoom(1);
    fGraphics.SetViewOffset(0, 0);
    const float aspect = static_cast<float>(Width()) / static_cast<float>(std::max(Height(), 1));
    const Box box = LayerExtent(fLayer, fDoc, aspect);
    fGraphics.SetViewOffset(-(box.minX + box.maxX) / 2, -(box.minY + box.maxY) / 2);
    fGraphics.SetViewZoom(FitZoom(aspect, (box.maxX - box.minX) / 2, (box.maxY - box.minY) / 2));
}

void LayerPreview::DrawLayer()
{
    DisplaySettings settings(kLayerViewMode, kPreviewQuality | (fQuality ? kQualityBit : 0));
    if (fFitMode == kActualSize) {
        fGraphics.SetViewZoom(1);
        fGraphics.SetViewOffset(0, 0);
    } else if (fFitMode == kFitLayer) {
        FitLayer();
    }
    fGraphics.SetViewMode(kLayerViewMode);
    fGraphics.ResetTransformMatrix();
    fGraphics.BeginDraw();
    if (fLayerImage.Initialize(std::max(Width(), 1), std::max(Height(), 1), 32) != PF_BaseImage::kOK)
        fLayerImage.Free();
    if (fFitMode != kKeepView && fLayer->Parent()) {
        PF_Matrix parent;
        parent.Identity();
        fLayer->Parent()->GetFullTransform(fDoc->CurrentFrame(), &parent, fFitMode == kActualSize ? fDoc : nullptr);
        fGraphics.ApplyMatrix(parent);
    }
    fGraphics.SetBezierTolerance(kCurveTolerance);
    ZavoLayerDrawMode mode = 4;
    ZavoDrawStatus status = 0;
    fLayer->DrawMe(fDoc, &fGraphics, &fLayerImage, &mode, nullptr, &status, nullptr);
    fGraphics.EndDraw();
}
