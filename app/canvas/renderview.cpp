/*
 * Shows a picture that a worker thread renders from a private copy of the document. The first draw
 * calls StartRender, which makes the copy and launches Render; the worker then steps the render
 * manager until it finishes or is cancelled. Painting and the worker meet in the preview image
 * under its lock, and each paint with a picture asks the worker for a fresh snapshot. Zoom and pan
 * change only on the view's side and are applied at the next paint. Stopping sets the cancel flag
 * and joins the thread, which must happen before the members it uses go away.
 */
#include "renderview.h"

#include "pf_crossthreadmessages.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_thread.h"
#include "pf_wnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float kWheelStepScale = 0.8f;  // one step of the wheel

}  // namespace

RenderView::RenderView(PF_Rect frame, ZavoDoc* doc, bool antialias, const PF_image* pattern)
    : PF_View(15), fDoc(doc), fAntialias(antialias), fPattern(pattern)
{
    // The frame's right and bottom are inclusive: 0 to 99 is 100 pixels wide.
    SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    MoveTo(frame.left, frame.top);
    // Without a document the picture size stays 0, which makes Refresh skip the background and
    // StartRender refuse.
    if (!doc)
        return;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    // Read here once, on the main thread.
    fBackColor = documents.BackColor(doc);
    fPictureWidth = documents.FrameWidth(doc);
    fPictureHeight = documents.FrameHeight(doc);
    if (fPreviewImage.Initialize(fPictureWidth, fPictureHeight, 32) == PF_BaseImage::kOK)
        PF_ImageOps::Clear(&fPreviewImage, documents.BackColor(doc));
}

RenderView::~RenderView()
{
    // The worker uses the locks, the image and the document copy, so it has to be joined before
    // they are destroyed.
    StopRender();
}

float RenderView::WheelZoom(float zoom, float distance)
{
    // A step one way and a step back return to the same zoom; a step of no
    // distance at all leaves it, so the zoom never becomes a number of none.
    if (std::isnan(distance))
        return zoom;
    // From zoom 1, distance 1 gives 0.8 and distance -1 gives 1.25. Once a limit cuts a step
    // short, the opposite step no longer leads back: 4.0 goes to 3.2.
    return std::clamp(std::pow(kWheelStepScale, distance) * zoom, kMinZoom, kMaxZoom);
}

PF_Rect RenderView::PicturePlace(PF_Point view, PF_Point picture, float zoom, PF_Point* pan)
{
    const int iw = static_cast<int>(zoom * static_cast<float>(picture.x));
    const int ih = static_cast<int>(zoom * static_cast<float>(picture.y));
    PF_Point origin;
    // The whole picture fits, so it is centred: 100 x 50 at zoom 1 in a 200 x 100 view covers 50,
    // 25 to 149, 74.
    if (iw <= view.x && ih <= view.y) {
        *pan = PF_Point(0, 0);
        origin = PF_Point((view.x - iw) / 2, (view.y - ih) / 2);
        return PF_Rect(origin.x, origin.y, origin.x + iw - 1, origin.y + ih - 1);
    }
    // Along an axis where the picture is larger than the view, the pan may
    // move it until its edge meets the view's edge and no further.
    auto axis = [zoom](int viewSize, int size, int& panned) {
        if (size <= viewSize) {
            panned = 0;
            return (viewSize - size) / 2;
        }
        // The pan is in picture pixels and the offset in view pixels. With view 100, size 300,
        // zoom 2 and pan 80, the offset 160 is clamped to the edge 100; the pan drops by 30 to 50
        // and the origin is 100 - 100 = 0.
        const int offset = static_cast<int>(static_cast<float>(panned) * zoom);
        const int edge = static_cast<int>(static_cast<float>(size - viewSize) * 0.5f);
        const int placed = std::clamp(offset, -edge, edge);
        // The cut is written back to the pan, so dragging past the edge does not build up a
        // distance to be undone first.
        panned += static_cast<int>(static_cast<float>(placed - offset) / zoom);
        return placed - (size - viewSize) / 2;
    };
    origin.x = axis(view.x, iw, pan->x);
    origin.y = axis(view.y, ih, pan->y);
    return PF_Rect(origin.x, origin.y, origin.x + iw - 1, origin.y + ih - 1);
}

void RenderView::Refresh()
{
    if (fPictureWidth > 0)
        InitBackground();
    PF_View::Refresh();
}

void RenderView::OnDraw()
{
    Refresh();
    // A start that failed leaves both flags false, so the next draw tries again.
    if (!fThreadRunning && !fDone)
        (void)StartRender();
}

void RenderView::TileBackground(PF_Graphics* g)
{
    // A pattern size of 0 would keep the loops below from ever advancing.
    if (!fPattern || fPattern->fWidth < 1 || fPattern->fHeight < 1) {
        g->Clear(fBackColor);
        return;
    }
    for (int y = 0; y < Height(); y += fPattern->fHeight)
        for (int x = 0; x < Width(); x += fPattern->fWidth)
            g->Blit(fPattern, static_cast<float>(x), static_cast<float>(y));
}

void RenderView::InitBackground()
{
    PF_Graphics* g = ViewGraphics();
    if (!g)
        return;
    // Held through the whole paint, because the worker may replace the picture's pixels at any
    // step.
    std::lock_guard<std::mutex> lock(fImageLock);
    if (!fPreviewImage.fPixels) {
        TileBackground(g);
        return;
    }
    // The worker copies the frame so far at its next step.
    fSnapshotWanted = true;
    const PF_Point view(Width(), Height());
    // Corrects fPan as well as giving the place, so each paint brings a pan set from outside back
    // within range.
    const PF_Rect place = PicturePlace(view, PictureSize(), fZoom, &fPan);
    const int iw = place.right - place.left + 1, ih = place.bottom - place.top + 1;
    // Tiling is skipped when the picture covers the view or falls one pixel short of it on an
    // axis.
    if (iw < view.x - 1 || ih < view.y - 1)
        TileBackground(g);
    // The picture is blended with its alpha, so this colour shows through its transparent parts.
    g->SetColor(fBackColor);
    g->FillRect(place);
    const float x = static_cast<float>(place.left), y = static_cast<float>(place.top);
    if (iw == fPictureWidth && ih == fPictureHeight)
        g->BlitAlpha(&fPreviewImage, x, y, false);
    else
        g->StretchBlitAlpha(&fPreviewImage, x, y, static_cast<float>(iw), static_cast<float>(ih), true, false);
}

void RenderView::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    fDragging = true;
    fDragPoint = where;
}

void RenderView::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseMove(where, modifiers, details);
    if (!fDragging)
        return;
    // Divided by the zoom to get picture pixels: a drag of 10 at zoom 2 pans by 5.
    fPan.x += static_cast<int>(static_cast<float>(where.x - fDragPoint.x) / fZoom);
    fPan.y += static_cast<int>(static_cast<float>(where.y - fDragPoint.y) / fZoom);
    fDragPoint = where;
    // Painting clamps the pan, so it comes before the callback that may read it.
    Refresh();
    if (fOnPanChanged)
        fOnPanChanged();
}

void RenderView::OnMouseUp(PF_Point, int, unsigned int, PF_Message*)
{
    fDragging = false;
}

void RenderView::OnMouseWheel(float distance, PF_Point, unsigned int, PF_Message*)
{
    fZoom = WheelZoom(fZoom, ZavoGlobals::InvertZoom ? -distance : distance);
    Refresh();
    if (fOnZoomChanged)
        fOnZoomChanged();
}

void RenderView::DetachedFromWindow()
{
    // Joined before the view leaves its window, so no report is posted to that window afterwards.
    StopRender();
    PF_View::DetachedFromWindow();
}

bool RenderView::CopyPicture(PF_BaseImage* into)
{
    std::lock_guard<std::mutex> lock(fImageLock);
    *into = fPreviewImage;
    return into->fPixels != nullptr;
}

bool RenderView::CopyFlattenedPicture(rgb_color background, PF_BaseImage* into)
{
    std::lock_guard<std::mutex> lock(fImageLock);
    if (!fPreviewImage.fPixels || into->Initialize(fPreviewImage.fWidth, fPreviewImage.fHeight, 32) != PF_BaseImage::kOK)
        return false;
    // Forced opaque, whatever alpha the caller passed.
    background.a = 255;
    PF_ImageOps::Clear(into, background);
    PF_ImageOps::BlitAlpha(&fPreviewImage, into, 0, 0, false);
    return true;
}

bool RenderView::StartRender()
{
    // fDone is never cleared, so a view whose worker has run to its end does not render again.
    if (fThreadRunning || fDone || !fDoc || fPictureWidth < 1)
        return false;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    fRenderDoc = documents.RenderCopy(fDoc);
    if (!fRenderDoc)
        return false;
    // The copy is put on the frame the original shows now; the worker reads its frame number from
    // the copy.
    documents.SetCurFrame(fRenderDoc.get(), documents.CurrentFrame(fDoc), false);
    PF_Layer* layer = Layer();
    // Looked up here so that the worker needs no access to the layer; without a window nothing is
    // posted.
    fReportTo = layer ? layer->Window() : nullptr;
    fWatcherHold.emplace();  // the render's files are its own
    fCancel = false;
    fThread = PF_StartThread(RenderLoop, this);
    fThreadRunning = fThread != 0;
    // With no worker to join, JoinRender would return early, so the hold and the copy are released
    // here.
    if (!fThreadRunning) {
        fWatcherHold.reset();
        fRenderDoc.reset();
    }
    return fThreadRunning;
}

void RenderView::JoinRender()
{
    if (!fThreadRunning)
        return;
    // The join comes first, as the worker reads the document copy until it ends.
    pthread_join(fThread, nullptr);
    fThreadRunning = false;
    fWatcherHold.reset();
    fRenderDoc.reset();
}

// The worker stops after its current step and posts nothing; joining it here,
// on the main thread, means it never outlives the view.
void RenderView::StopRender()
{
    if (!fThreadRunning)
        return;
    {
        std::lock_guard<std::mutex> lock(fReportLock);
        fCancel = true;
    }
    // Outside the lock: the worker takes fReportLock at its end, and joining while holding it
    // would deadlock.
    JoinRender();
}

long RenderView::RenderLoop(void* view)
{
    static_cast<RenderView*>(view)->Render();
    return 0;
}

// The worker: one frame, the document's current one, at full quality.
void RenderView::Render()
{
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    PF_BaseImage target, scratch;
    const bool ok = target.Initialize(fPictureWidth, fPictureHeight, 32) == PF_BaseImage::kOK;
    if (ok) {
        auto options = std::make_unique<ZavoRenderOptions>();
        ZavoRenderMgr::InitRenderOptions(options.get());
        ZavoDoc* doc = fRenderDoc.get();
        const int frame = documents.CurrentFrame(doc);
        options->dontPremultiply = true;
        options->document = doc;
        options->renderStyle = documents.RenderStyle(doc);
        options->targetImage = &target;
        options->qualityImage = &scratch;
        // All three are the same number, which limits the render to a single frame.
        options->startFrame = options->endFrame = options->masterStartFrame = frame;
        if (!fAntialias)
            options->antialiasing = false;
        ZavoRenderMgr manager;
        // Called with the finished pixels; the result tells the manager whether the copy holds
        // any.
        manager.SetFrameHandOver([this](int, const PF_image& pixels) {
            std::lock_guard<std::mutex> lock(fImageLock);
            fPreviewImage = pixels;
            return fPreviewImage.fPixels != nullptr;
        });
        manager.SetOptions(options.get());
        // The flag is tested before each step, so a stop waits for one step at most.
        while (!fCancel && manager.Tick()) {
            // The exchange clears the request as it reads it, so several paints during one step
            // cost a single copy.
            if (fSnapshotWanted.exchange(false)) {
                std::lock_guard<std::mutex> lock(fImageLock);
                PF_ImageOps::Blit(&target, &fPreviewImage, 0, 0);
            }
        }
        manager.EndRendering();
    }
    {
        std::lock_guard<std::mutex> lock(fImageLock);
        fFailed = !ok || !fPreviewImage.fPixels;
    }
    // Runs with neither lock held, so the callback can call CopyPicture, which takes the image
    // lock itself.
    if (!fCancel && !fFailed && fOnFinished)
        fOnFinished();
    // Set after a cancel too, so a later draw does not restart a stopped render.
    fDone = true;
    // Under the lock a stop either comes first and nothing is posted, or
    // comes after the post, which its window then ignores.
    std::lock_guard<std::mutex> lock(fReportLock);
    if (!fCancel && fReportTo) {
        // Set ahead of the post, so that Reported() is already true when the window handles the
        // message.
        fReported = true;
        PF_CrossThreadMessages::Post(fReportTo, new PF_Message(kRenderFinished), false);
    }
}
