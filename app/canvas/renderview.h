#pragma once
#include "pf_baseimage.h"  // held by value
#include "pf_pathreportshold.h"  // held by value
#include "pf_point.h"
#include "pf_rgbcolor.h"
#include "pf_view.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>

class PF_Wnd;
class ZavoDoc;

// The picture of a render preview window: renders the document's current
// frame on a worker thread with the render manager and shows it zoomed and
// panned over a tiled pattern. The thread starts at the first draw and, once
// the frame is done, posts kRenderFinished to the view's window.
//
// The worker renders into an image of its own and hands the picture over
// under `fImageLock`: the finished frame, and a copy of the frame so far
// whenever the main thread has asked for one since. Only the main thread
// starts, stops and joins the worker. The worker renders a copy of the
// document made when it starts: the canvas and any other preview of the same
// document go on reading and drawing the document meanwhile.
class RenderView : public PF_View {
public:
    static constexpr int kRenderFinished = 4801;
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 4.0f;

    // `doc` is read on the main thread only (the worker renders a copy); `pattern` is not owned.
    RenderView(PF_Rect frame, ZavoDoc* doc, bool antialias, const PF_image* pattern);
    ~RenderView() override;  // stops and joins a render still running

    const char* ClassName() const override { return "RenderView"; }
    void Refresh() override;
    void DetachedFromWindow() override;
    void OnDraw() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;

    // Where a picture of `picture` pixels goes in a view of `view` pixels at
    // `zoom`: the rectangle it covers (right and bottom inclusive). The pan
    // (picture pixels) is kept inside the picture's edges and reset to 0 along
    // an axis where the picture fits.
    static PF_Rect PicturePlace(PF_Point view, PF_Point picture, float zoom, PF_Point* pan);
    // One wheel step of `distance` from `zoom` (InvertZoom already applied).
    static float WheelZoom(float zoom, float distance);

    // Starts the worker unless it runs or has finished; false when it could not start.
    bool StartRender();
    // Cancels and joins a running worker; nothing is posted afterwards.
    void StopRender();
    // Joins a worker that has finished (after kRenderFinished).
    void JoinRender();
    bool RenderRunning() const { return fThreadRunning; }
    bool Done() const { return fDone.load(); }
    // The end was posted to the window.
    bool Reported() const { return fReported.load(); }
    // The frame ended without a picture: one this large could not be held.
    bool Failed() const { return fFailed.load(); }

    // A copy of the picture as it is now (under the lock).
    bool CopyPicture(PF_BaseImage* into);
    // The same on an opaque `background` (for formats without alpha), made
    // straight from the picture so that no second copy is held.
    bool CopyFlattenedPicture(rgb_color background, PF_BaseImage* into);
    PF_Point PictureSize() const { return PF_Point(fPictureWidth, fPictureHeight); }

    float Zoom() const { return fZoom; }
    void SetZoom(float zoom) { fZoom = zoom; }
    PF_Point Pan() const { return fPan; }
    void SetPan(PF_Point pan) { fPan = pan; }

    // Runs on the worker once the frame is done, before the end is posted,
    // unless the render was stopped: slow work on the finished picture
    // (writing it to a file) keeps the window answering meanwhile.
    std::function<void()> fOnFinished;
    // Told after the user changed the zoom (wheel) or the pan (drag).
    std::function<void()> fOnZoomChanged;
    std::function<void()> fOnPanChanged;

private:
    static long RenderLoop(void* view);
    void Render();
    void TileBackground(PF_Graphics* g);

    ZavoDoc* fDoc;  // not owned; main thread only
    std::unique_ptr<ZavoDoc> fRenderDoc;  // the worker's copy of fDoc while it runs
    bool fAntialias;
    const PF_image* fPattern;  // not owned
    rgb_color fBackColor{192, 192, 192, 255};
    int fPictureWidth = 0;
    int fPictureHeight = 0;
    std::mutex fImageLock;
    PF_BaseImage fPreviewImage;  // the picture shown; under fImageLock
    std::atomic<bool> fSnapshotWanted{false};
    std::atomic<bool> fCancel{false};
    std::atomic<bool> fDone{false};
    std::atomic<bool> fReported{false};
    std::atomic<bool> fFailed{false};
    std::mutex fReportLock;  // orders a stop against the worker's report
    pthread_t fThread{};
    bool fThreadRunning = false;  // started and not yet joined; main thread only
    std::optional<PF_PathReportsHold> fWatcherHold;
    PF_Wnd* fReportTo = nullptr;  // the window told of the end; not owned
    bool fDragging = false;
    PF_Point fDragPoint;
    PF_Point fPan;
    float fZoom = 1.0f;
};
