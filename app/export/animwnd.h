#pragma once
#include "pf_baseimage.h"  // held by value
#include "pf_pathreportshold.h"  // held by value
#include "pf_thread.h"
#include "pf_wnd.h"
#include "workersettings.h"  // held by value

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>

class AnimLayer;
class AnimView;
class PF_ProgressBar;
class ZavoDoc;
class ZavoRenderMgrBase;
class ZavoRenderSession;
struct ZavoRenderOptions;
namespace PF {
class PF_Activity;
}

// The export progress window: renders one document to a movie, an animated
// GIF, an SVG or an image sequence on a worker thread and shows one bar per
// render thread, a bar for the movie or GIF writer and a preview of the frame
// being rendered. A standalone window is its process's only window and quits
// the application when it closes; otherwise its owner hears of the close.
//
// The worker reads the window's document copy, options, writers and target
// image, which nothing else touches while it runs; it reports through a
// progress record under a lock and posted messages, and it never waits for
// the main thread. Only the main thread joins it.
class AnimWnd : public PF_Wnd {
public:
    static constexpr int kCloseCommand = 6501;
    static constexpr int kCloseAfterRender = 6502;
    static constexpr int kMaxCPUBars = 32;
    // Posted by the render thread: new progress to show; the run has ended.
    static constexpr int kProgressMessage = 6503;
    static constexpr int kRenderEnded = 6504;

    // Takes ownership of `options`; `doc` is only read (copied).
    AnimWnd(PF_Rect contentRect, ZavoDoc* doc, ZavoRenderOptions* options, PF_Handler* owner, bool fitFrameSize,
            bool standalone);
    ~AnimWnd() override;  // stops and joins a render still running

    void HandleMessage(PF_Message* message) override;
    void OnCreate() override;
    bool CloseOK() override;
    void OnClose() override;

    // How a finished export shows its result; tests replace them. `Open`
    // opens a file in its application, `Reveal` shows a file in a file viewer,
    // `Announce` shows, once the window has gone, the notice of an export of
    // the document window (see AnnounceResult).
    static std::function<void(const char* path)> sOpenResult;
    static std::function<void(const char* path)> sRevealResult;
    static std::function<void(const char* path, bool playable)> sAnnounceResult;
    // The notice that an export has finished: it names the file and offers to
    // show it in a file viewer or to play (a movie or animated GIF) or open it.
    static void AnnounceResult(const char* path, bool playable);
    // Ends the application after a standalone window; tests replace it.
    static std::function<void()> sQuitApplication;
    // Called on the render thread once the start frame is shown, before the
    // first frame renders; tests hold the render back with it.
    static std::function<void()> sRenderStarting;
    // Makes the render thread; tests put a maker here that fails.
    static pthread_t (*sStartThread)(PFThreadFunction function, void* userData);
    // Told when the window has closed.
    std::function<void(AnimWnd*)> fOnClosed;
    // Told, in a standalone window, the process status of a failed export
    // before the application is asked to quit.
    std::function<void(int status)> fOnFailed;
    // The status of an export that could not make or finish its output, as
    // the command-line renderer ends with it.
    static constexpr int kFailedStatus = 109;

    // State, read by tests and the owner.
    bool RenderDone() const { return fRenderDone.load(); }
    bool RenderRunning() const { return fThreadRunning; }
    bool Cancelled() const { return fCancel.load(); }
    bool RenderFailed() const { return fFailed.load(); }
    int CPUBarCount() const { return fNumCPUBars; }
    PF_ProgressBar* CPUBar(int i) const { return i >= 0 && i < fNumCPUBars ? fCPUBars[i] : nullptr; }
    PF_ProgressBar* EncodeBar() const { return fEncodeBar; }
    AnimView* Preview() const { return fView; }
    const PF_BaseImage& TargetImage() const;
    // What the preview shows; the render thread writes it while it runs.
    const PF_BaseImage& PreviewImage() const { return fPreviewImage; }
    int ThreadCount() const { return fNumThreads; }
    bool UsedThreadedManager() const { return fUsedThreaded.load(); }
    unsigned int CloseTimer() const { return fCloseTimer; }
    const ZavoRenderOptions& Options() const { return *fRenderOptions; }

private:
    struct Progress;

    static long RenderLoop(void* window);
    void Render();
    void ShowStartFrame();
    void PublishProgress(ZavoRenderMgrBase& manager, bool force);
    void CopyPreview(const PF_image& frame);
    void PostToSelf(int what);

    void CopyDocument(ZavoDoc* doc);
    void FitFrameSize();
    bool MakeTargetImage();
    void GrowForBars(PF_Rect& contentRect) const;
    void LayOut();
    void AddBar(PF_ProgressBar*& bar, const char* label, int row);
    void MatchCPUBars(int count);
    bool OpenWriters();
    void ReportMovieNotOpened();
    void ReportNoFrameImage();
    void StartRender();
    void ShowProgress();
    void RenderEnded();
    void JoinRender();
    void StopRender(bool keepLoopTurning);
    void QuitApplication();
    void ReportFailure(const char* message, const char* explanation);
    void ShowResult();
    int BarHeight() const;
    int FormatKind() const;
    bool WantsExtraRow() const;

    bool fStandalone;
    bool fClosed = false;
    // The close question is on screen; a render that ends meanwhile waits for
    // its answer, since closing would delete the window under its question.
    bool fAsking = false;
    bool fEndedWhileAsking = false;
    bool fStopping = false;  // a close waits for the render it stopped
    unsigned int fCloseTimer = 0;
    std::unique_ptr<ZavoDoc> fRenderDoc;
    std::unique_ptr<ZavoRenderOptions> fRenderOptions;
    PF_Handler* fOwner;  // not owned
    // The writers and the image the render draws into; the worker's while it runs.
    std::unique_ptr<ZavoRenderSession> fSession;
    std::atomic<bool> fRenderDone{false};
    PF_BaseImage fPreviewImage;  // what the preview shows; under fPreviewLock
    std::mutex fPreviewLock;
    std::unique_ptr<Progress> fProgress;  // the worker's latest report; under its lock
    std::atomic<bool> fProgressPosted{false};
    std::atomic<bool> fCancel{false};
    std::atomic<bool> fExited{false};
    std::atomic<bool> fFailed{false};
    std::atomic<bool> fUsedThreaded{false};
    pthread_t fRenderThread{};
    bool fThreadRunning = false;  // a thread was started and not yet joined
    std::optional<PF_PathReportsHold> fWatcherHold;
    std::optional<WorkerSettings> fSettings;  // taken as the render starts, on the main thread
    std::unique_ptr<PF::PF_Activity> fActivity;
    AnimLayer* fLayer = nullptr;  // the window owns its layers
    int fBarsTop = 0;  // below the standalone window's menu bar
    int fNumCPUBars = 0;
    int fNumThreads = 1;
    PF_ProgressBar* fCPUBars[kMaxCPUBars] = {};
    PF_ProgressBar* fEncodeBar = nullptr;
    AnimView* fView = nullptr;
    bool fFitFrameSize;
};
