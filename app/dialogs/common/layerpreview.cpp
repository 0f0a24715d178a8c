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
#include <cstring>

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

// What a layer drawing needs besides its context and buffer; the main thread
// and the worker draw with the same steps, so that both give one picture.
struct LayerDrawing {
    ZavoDoc* doc;
    ZavoLayer* layer;
    int fitMode;
    int width, height;  // the view's, in view units
};

void ClearToBackground(XGraphics& g, rgb_color background)
{
    g.Clear(background);
    PF_image& target = g.fImage;
    if (target.fBytesPerPixel != 4)
        return;
    for (int y = 0; y < target.fHeight; ++y) {
        uint8_t* pixel = target.fPixels + static_cast<ptrdiff_t>(y) * target.fRowBytes;
        for (int x = 0; x < target.fWidth; ++x, pixel += 4)
            pixel[0] = 0;
    }
}

void FitLayer(XGraphics& g, const LayerDrawing& d)
{
    g.ResetTransformMatrix();
    g.SetViewZoom(1);
    g.SetViewOffset(0, 0);
    const float aspect = static_cast<float>(d.width) / static_cast<float>(std::max(d.height, 1));
    const Box box = LayerExtent(d.layer, d.doc, aspect);
    g.SetViewOffset(-(box.minX + box.maxX) / 2, -(box.minY + box.maxY) / 2);
    g.SetViewZoom(LayerPreview::FitZoom(aspect, (box.maxX - box.minX) / 2, (box.maxY - box.minY) / 2));
}

void DrawLayerWith(XGraphics& g, PF_BaseImage& buffer, const LayerDrawing& d)
{
    if (d.fitMode == LayerPreview::kActualSize) {
        g.SetViewZoom(1);
        g.SetViewOffset(0, 0);
    } else if (d.fitMode == LayerPreview::kFitLayer) {
        FitLayer(g, d);
    }
    g.SetViewMode(kLayerViewMode);
    g.ResetTransformMatrix();
    g.BeginDraw();
    if (buffer.Initialize(std::max(d.width, 1), std::max(d.height, 1), 32) != PF_BaseImage::kOK)
        buffer.Free();
    if (d.fitMode != LayerPreview::kKeepView && d.layer->Parent()) {
        PF_Matrix parent;
        parent.Identity();
        d.layer->Parent()->GetFullTransform(d.doc->CurrentFrame(), &parent,
                                            d.fitMode == LayerPreview::kActualSize ? d.doc : nullptr);
        g.ApplyMatrix(parent);
    }
    g.SetBezierTolerance(kCurveTolerance);
    ZavoLayerDrawMode mode = 4;
    ZavoDrawStatus status = 0;
    d.layer->DrawMe(d.doc, &g, &buffer, &mode, nullptr, &status, nullptr);
    g.EndDraw();
}

int PreviewQuality(bool qualityBit)
{
    return kPreviewQuality | (qualityBit ? kQualityBit : 0);
}

}  // namespace

LayerPreview::LayerPreview() : PF_View(FOLLOW_LEFT | FOLLOW_TOP)
{
    fGraphics.SetViewMode(kLayerViewMode);
}

std::function<void(const std::atomic<bool>&)> LayerPreview::sBetweenRenderSteps;

LayerPreview::~LayerPreview()
{
    StopWorker();
}

// The worker never outlives the window it reports to.
void LayerPreview::DetachedFromWindow()
{
    StopWorker();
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
    else if (fLayer && fLayerOnWorker)
        DrawLayerFromWorker();
    else if (fLayer)
        DrawLayer();
    if (fDrawOutline)
        PreviewOutline::Draw(fGraphics, *this);
}

void LayerPreview::ClearToBackground()
{
    ::ClearToBackground(fGraphics, fDoc->BackCol());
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
    StopWorker();
    fDoc->SetShape(width, height);
    if (fRenderImage.Initialize(width, height, 32) != PF_BaseImage::kOK)
        return;
    PF_ImageOps::Clear(&fRenderImage, fDoc->BackCol());
    // The dialog goes on changing its document; the worker reads its own copy.
    fRenderDoc = ZavoRenderDocument::Get().RenderCopy(fDoc);
    fPictureCurrent = true;
    StartWorker(&LayerPreview::RenderOnWorker, window);
}

void LayerPreview::StartWorker(void (LayerPreview::*job)(), PF_Wnd* window)
{
    fCancel = false;
    fRendered = false;
    fFinished = false;
    fWorker = std::thread(job, this);
    fPollWindow = window;
    fPollTimer = window->SetTimer(kRenderPollSeconds, this, 0, &LayerPreview::PollRender);
}

// Cancels the worker and waits for its current step to end: a render step,
// or a layer drawing already begun.
void LayerPreview::StopWorker()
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
    fRenderLayer = nullptr;
    fRenderImage.Free();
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
    fFinished = true;
}

void LayerPreview::PollRender(PF_Handler* handler, unsigned int)
{
    auto* preview = static_cast<LayerPreview*>(handler);
    if (preview->fFinished)
        preview->TakeRenderedPicture();
}

void LayerPreview::TakeRenderedPicture()
{
    fPollWindow->KillTimer(fPollTimer);
    fPollWindow = nullptr;
    fPollTimer = 0;
    fWorker.join();
    fRenderDoc.reset();
    fRenderLayer = nullptr;
    if (fRendered) {
        fPicture = fRenderImage;
        if (!fRenderWholeDoc && fRenderFitMode != kKeepView) {
            fGraphics.SetViewZoom(fRenderZoom);
            fGraphics.SetViewOffset(fRenderOffset.x, fRenderOffset.y);
        }
    }
    fRenderImage.Free();
    DrawMe();
    if (PF_Layer* layer = Layer())
        layer->Refresh(LayerFrame());
}

void LayerPreview::DrawLayer()
{
    DisplaySettings settings(kLayerViewMode, PreviewQuality(fQuality));
    DrawLayerWith(fGraphics, fLayerImage, {fDoc, fLayer, fFitMode, Width(), Height()});
}

// Shows the last finished picture of the layer, and starts a new drawing
// unless that picture is still current. A layer outside its document's tree
// has no counterpart in a copy: it is drawn here, as before. One that was
// drawn from the tree and has left it since went under the preview (a
// script deleted it, and the picture came in before its owner heard of it):
// it may be freed, so the preview lets it go and shows the background.
void LayerPreview::DrawLayerFromWorker()
{
    if (fDoc->LayerAbsoluteID(fLayer) < 0) {
        if (fLayer == fLayerDrawnFromTree) {
            fLayer = nullptr;
            return;
        }
        DrawLayer();
        return;
    }
    ShowPicture();
    if (!fPictureCurrent)
        StartLayerDrawing();
}

void LayerPreview::ShowPicture()
{
    PF_image& target = fGraphics.fImage;
    if (!fPicture.fPixels || fPicture.fWidth != target.fWidth || fPicture.fHeight != target.fHeight ||
        target.fBytesPerPixel != 4)
        return;
    const size_t rowBytes = static_cast<size_t>(target.fWidth) * 4;
    for (int y = 0; y < target.fHeight; ++y)
        std::memcpy(target.fPixels + static_cast<ptrdiff_t>(y) * target.fRowBytes,
                    fPicture.fPixels + static_cast<ptrdiff_t>(y) * fPicture.fRowBytes, rowBytes);
}

// A drawing under way is never waited for nor stopped: it is shown when it
// ends, and the poll then starts the next one. A window that changes faster
// than the layer draws would otherwise never show a picture.
void LayerPreview::StartLayerDrawing()
{
    PF_Layer* layer = Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window)
        return;
    if (fWorker.joinable())
        return;
    const PF_image& target = fGraphics.fImage;
    if (fRenderImage.Initialize(target.fWidth, target.fHeight, 32) != PF_BaseImage::kOK)
        return;
    // The window goes on changing the live document; the worker reads its own copy.
    fRenderDoc = ZavoRenderDocument::Get().RenderCopy(fDoc);
    fRenderLayer = fRenderDoc ? fRenderDoc->LayerByAbsoluteID(fDoc->LayerAbsoluteID(fLayer)) : nullptr;
    if (!fRenderLayer) {
        fRenderDoc.reset();
        fRenderImage.Free();
        return;
    }
    fLayerDrawnFromTree = fLayer;
    fRenderFrame = fDoc->CurrentFrame();
    fRenderFitMode = fFitMode;
    fRenderQuality = PreviewQuality(fQuality);
    fRenderPixelScale = fGraphics.ViewPixelScaling();
    fRenderWidth = Width();
    fRenderHeight = Height();
    fRenderZoom = fGraphics.ViewZoom();
    fRenderOffset = fGraphics.ViewOffset();
    fPictureCurrent = true;
    StartWorker(&LayerPreview::DrawLayerOnWorker, window);
}

// The display settings are the main thread's: this thread draws with quality
// bits of its own and leaves the global ones alone.
void LayerPreview::DrawLayerOnWorker()
{
    fRenderDoc->SetCurFrame(fRenderFrame, false, kMuteHonoured);
    if (sBetweenRenderSteps)
        sBetweenRenderSteps(fCancel);
    if (!fCancel) {
        const ZavoGlobals::DrawingQualityScope quality(fRenderQuality, true);
        XGraphics g;
        g.SetViewPixelScaling(fRenderPixelScale);
        PreviewOutline::Target(g, &fRenderImage);
        g.SetViewMode(kLayerViewMode);
        g.SetViewZoom(fRenderZoom);
        g.SetViewOffset(fRenderOffset.x, fRenderOffset.y);
        g.BeginDraw();
        ::ClearToBackground(g, fRenderDoc->BackCol());
        PF_BaseImage buffer;
        DrawLayerWith(g, buffer, {fRenderDoc.get(), fRenderLayer, fRenderFitMode, fRenderWidth, fRenderHeight});
        fRenderZoom = g.ViewZoom();
        fRenderOffset = g.ViewOffset();
        fRendered = !fCancel;
    }
    fFinished = true;
}
