// AnimWnd: the render thread and how its progress reaches the window.
#include "animwnd.h"
#include "exportapp.h"

#include "animlayer.h"
#include "animwnd_p.h"
#include "animview.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_crossthreadmessages.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_progressbar.h"
#include "pf_thread.h"
#include "zavoglobals.h"
#include "zavorendermgrbase.h"
#include "zavorenderoptions.h"
#include "zavorendersession.h"

#include <QCoreApplication>  // keeps the main loop turning while a cancelled render winds down

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The preview changes at most once a second; the bars at most as often as a
// screen shows them, since a fast render reports hundreds of times a second
// and drawing each report would cost the render a good part of its time.
constexpr auto kPreviewInterval = std::chrono::seconds(1);
constexpr auto kBarsInterval = std::chrono::milliseconds(16);

}  // namespace

void AnimWnd::StartRender()
{
    fProgress = std::make_unique<Progress>();
    fWatcherHold.emplace();  // the render's files are its own
    fSettings.emplace();
    fRenderThread = sStartThread(RenderLoop, this);
    fThreadRunning = fRenderThread != 0;
    if (fThreadRunning)
        return;
    // Nothing will render: the window must neither wait for it nor announce
    // it, and the writers leave the previous files.
    fWatcherHold.reset();
    fRenderDone = true;
    fSession->Abandon();
    ReportFailure(ExportText("/Windows/Animation/UnableToWriteOutput=Unable to write the rendered output"),
                  ExportText("/Windows/Animation/NoRenderThread=No thread could be started for rendering."));
}

pthread_t (*AnimWnd::sStartThread)(PFThreadFunction, void*) = PF_StartThread;

std::function<void()> AnimWnd::sRenderStarting;

long AnimWnd::RenderLoop(void* window)
{
    static_cast<AnimWnd*>(window)->Render();
    return 0;
}

// The body of the render thread. It touches the document copy, the options
// and the session, which are its own until it has ended.
void AnimWnd::Render()
{
    // Named so that profilers and the export benchmark can find the loop.
    pthread_setname_np(pthread_self(), "zavo-render");
    const WorkerSettings::Scope scope(*fSettings);
    ZavoRenderSession& session = *fSession;
    if (session.WritesMovie() || session.WritesAnimatedGIF())
        ShowStartFrame();
    if (sRenderStarting)
        sRenderStarting();
    const bool single = !session.Threaded();
    fUsedThreaded = !single;
    session.SetDisplaySink([this](const PF_image& frame) { CopyPreview(frame); });
    const PF_BaseImage& target = session.TargetImage();
    bool started = false;
    int frame = 0;
    const auto keepGoing = [&](ZavoRenderMgrBase& manager) {
        if (!started)
            frame = manager.CurFrame();
        started = true;
        return !fCancel;
    };
    const auto showProgress = [&](ZavoRenderMgrBase& manager) {
        if (single && manager.CurFrame() != frame)
            CopyPreview(target);
        frame = manager.CurFrame();
        PublishProgress(manager, false);
    };
    (void)session.Run(keepGoing, showProgress);
    if (single && !fCancel)
        CopyPreview(target);
    PublishProgress(*session.Manager(), true);
    if (!session.Finish(fCancel))
        fFailed = true;
    fRenderDone = true;
    fExited = true;
    PostToSelf(kRenderEnded);
}

// From the render thread, before the first frame: a movie or GIF shows its
// start frame, drawn as the canvas draws it, until the render has a frame to
// show. A large document's takes seconds: the window goes on meanwhile.
void AnimWnd::ShowStartFrame()
{
    if (fCancel)
        return;
    fSession->DrawStartFrame();
    CopyPreview(fSession->TargetImage());
    if (!fProgressPosted.exchange(true))
        PostToSelf(kProgressMessage);
}

void AnimWnd::PublishProgress(ZavoRenderMgrBase& manager, bool force)
{
    {
        std::lock_guard<std::mutex> lock(fProgress->lock);
        fProgress->threads = std::min(manager.NumThreads(), static_cast<int>(kMaxCPUBars));
        for (int i = 0; i < fProgress->threads; ++i)
            fProgress->cpu[i] = manager.PercentDone(i);
        fProgress->movie = manager.PercentMovieDone();
        fProgress->total = manager.PercentDone(-1);
        const AnimWnd::Progress::Clock::time_point now = AnimWnd::Progress::Clock::now();
        if (!force && now - fProgress->lastPosted < kBarsInterval)
            return;
        fProgress->lastPosted = now;
    }
    // One report waits for the main thread at a time.
    if (!fProgressPosted.exchange(true) || force)
        PostToSelf(kProgressMessage);
}

// From a render thread: the finished frame becomes the preview, at most once a second.
void AnimWnd::CopyPreview(const PF_image& frame)
{
    {
        std::lock_guard<std::mutex> lock(fProgress->lock);
        const AnimWnd::Progress::Clock::time_point now = AnimWnd::Progress::Clock::now();
        if (fProgress->previewShown && now - fProgress->lastPreview < kPreviewInterval)
            return;
        fProgress->previewShown = true;
        fProgress->lastPreview = now;
        fProgress->previewChanged = true;
    }
    std::lock_guard<std::mutex> lock(fPreviewLock);
    if (fPreviewImage.fPixels && frame.fPixels && frame.fWidth == fPreviewImage.fWidth &&
        frame.fHeight == fPreviewImage.fHeight)
        PF_ImageOps::Blit(&frame, &fPreviewImage, 0, 0);
}

void AnimWnd::PostToSelf(int what)
{
    PF_CrossThreadMessages::Post(this, new PF_Message(what), false);
}

// --- The main thread's side ---

void AnimWnd::ShowProgress()
{
    fProgressPosted = false;
    if (!fProgress || !fLayer)
        return;
    int threads;
    float cpu[kMaxCPUBars];
    float movie, total;
    bool previewChanged;
    {
        std::lock_guard<std::mutex> lock(fProgress->lock);
        threads = fProgress->threads;
        std::copy(std::begin(fProgress->cpu), std::end(fProgress->cpu), cpu);
        movie = fProgress->movie;
        total = fProgress->total;
        previewChanged = fProgress->previewChanged;
        fProgress->previewChanged = false;
    }
    if (threads > 0)  // none before the first frame
        MatchCPUBars(threads);
    if (!fEncodeBar && (fSession->WritesMovie() || fSession->WritesAnimatedGIF())) {
        AddBar(fEncodeBar,
               fSession->WritesMovie() ? ExportText("/Windows/Animation/VideoEncoding=Video Encoding")
                          : ExportText("/Windows/Animation/AnimatedGIF=Animated GIF"),
               fNumCPUBars);
        fLayer->InitBackground();
        fLayer->Refresh(PF_Rect(0, 0, fLayer->Width() - 1, fLayer->Height() - 1));
    }
    for (int i = 0; i < fNumCPUBars; ++i) {
        fCPUBars[i]->SetValue(cpu[i], false);
        fCPUBars[i]->RedrawWidget();
    }
    if (fEncodeBar) {
        fEncodeBar->SetValue(movie, false);
        fEncodeBar->RedrawWidget();
    }
    fView->fPercentDone = static_cast<int>(std::lround(total * 100.0f));
    if (previewChanged)
        fView->Refresh();
}

void AnimWnd::JoinRender()
{
    if (!fThreadRunning)
        return;
    pthread_join(fRenderThread, nullptr);
    fThreadRunning = false;
    fWatcherHold.reset();
    // A stopped movie is a whole file too; the window may close before the
    // thread's last message arrives, so the path is kept here.
    if (fSession->WritesMovie())
        ZavoGlobals::PreviousExportedMovie = fRenderOptions->savePath;
}

// The render thread has said its last word: join it, and close a second later
// unless the render was stopped or went wrong. While the close question is on
// screen the answer comes first.
void AnimWnd::RenderEnded()
{
    JoinRender();
    if (fAsking) {
        fEndedWhileAsking = true;
        return;
    }
    if (fCancel || fClosed)
        return;
    if (fFailed) {
        ReportFailure(ExportText("/Windows/Animation/UnableToWriteOutput=Unable to write the rendered output"),
                      fSession->Failure().IsEmpty() ? fRenderOptions->savePath.Buffer() : fSession->Failure().Buffer());
        return;
    }
    if (!fCloseTimer)
        fCloseTimer = SetTimer(1.0f, this, kCloseAfterRender, nullptr);
}

// Tells the render thread to stop and waits for it, keeping the main loop
// turning when asked so that the application's other work goes on meanwhile.
// The thread never waits for the main thread, so a plain join ends too.
void AnimWnd::StopRender(bool keepLoopTurning)
{
    if (!fThreadRunning)
        return;
    // A render that has finished is not stopped: its output is whole.
    if (!fRenderDone)
        fCancel = true;
    while (keepLoopTurning && !fExited) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    JoinRender();
}
