// AnimWnd: the render thread and how its progress reaches the window.
#include "animwnd.h"
#include "exportapp.h"

#include "animlayer.h"
#include "animwnd_p.h"
#include "animview.h"
#include "ffmpegwriter.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_crossthreadmessages.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_progressbar.h"
#include "pf_raster3d.h"
#include "pf_thread.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavothreadedrendermgr.h"

#include <QCoreApplication>  // keeps the main loop turning while a cancelled render winds down

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The preview changes at most once a second; the bars as often as the main
// thread takes them.
constexpr auto kPreviewInterval = std::chrono::seconds(1);

}  // namespace

void AnimWnd::StartRender()
{
    fProgress = std::make_unique<Progress>();
    PF_PathModifiedNotifier* watcher = PF_PathModifiedNotifier::sharedNotifier();
    fWatcherWasOn = watcher->IsEnabled();
    watcher->SetEnabled(false);
    fRenderThread = PF_StartThread(RenderLoop, this);
    fThreadRunning = fRenderThread != 0;
    if (!fThreadRunning)
        watcher->SetEnabled(fWatcherWasOn);
}

long AnimWnd::RenderLoop(void* window)
{
    static_cast<AnimWnd*>(window)->Render();
    return 0;
}

bool AnimWnd::RendersThreaded() const
{
    ZavoDoc* doc = fRenderDoc.get();
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    return UsesThreadedManager(fRenderOptions->enableMultithreading, ZavoThreadedRenderMgr::ProcessorCount(),
                               documents.FrameWidth(doc), documents.FrameHeight(doc), documents.CountMovies(doc));
}

std::unique_ptr<ZavoRenderMgrBase> AnimWnd::MakeManager()
{
    const bool threaded = RendersThreaded();
    fUsedThreaded = threaded;
    if (!threaded)
        return std::make_unique<ZavoRenderMgr>();
    auto manager = std::make_unique<ZavoThreadedRenderMgr>();
    manager->SetDisplaySink([this](const PF_image& frame) { CopyPreview(frame); });
    return manager;
}

// The body of the render thread. It touches the document copy, the options,
// the writers and the target image, which are its own until it has ended.
void AnimWnd::Render()
{
    // Named so that profilers and the export benchmark can find the loop.
    pthread_setname_np(pthread_self(), "zavo-render");
    ZavoRenderOptions& o = *fRenderOptions;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    ZavoDoc* doc = fRenderDoc.get();
    std::unique_ptr<ZavoRenderMgrBase> manager = MakeManager();
    if (documents.FrameWidth(doc) > 2048 || documents.FrameHeight(doc) > 2048)
        o.extraImageQuality = false;
    PF_BaseImage quality;
    o.document = doc;
    o.renderStyle = documents.RenderStyle(doc);
    o.targetImage = &fFrameImage;
    o.qualityImage = &quality;
    o.movieWriter = fMovieOpen ? &fMovieWriter : nullptr;
    o.animGIFWriter = fGIFOpen ? &fGIFWriter : nullptr;
    manager->SetOptions(&o);
    if (o.exportLayerCompIndex >= 0 && o.exportLayerCompIndex < documents.CountLayerComps(doc))
        documents.ApplyLayerComp(doc, o.exportLayerCompIndex);
    RunManager(*manager);
    manager->EndRendering();
    if (manager->Failed() && !fCancel) {
        fRenderFailure = manager->Error()->Reason();
        fFailed = true;
    }
    manager.reset();
    FinishWriters(fCancel);
    o.raster3D.reset();
    o.document = nullptr;
    o.targetImage = nullptr;
    o.qualityImage = nullptr;
    fRenderDone = true;
    fExited = true;
    PostToSelf(kRenderEnded);
}

void AnimWnd::RunManager(ZavoRenderMgrBase& manager)
{
    const bool single = !fUsedThreaded;
    int frame = manager.CurFrame();
    while (!fCancel && manager.Tick()) {
        if (single && manager.CurFrame() != frame)
            CopyPreview(fFrameImage);
        frame = manager.CurFrame();
        PublishProgress(manager, false);
    }
    if (single && !fCancel)
        CopyPreview(fFrameImage);
    PublishProgress(manager, true);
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

void AnimWnd::FinishWriters(bool cancelled)
{
    if (fMovieOpen) {
        if (!cancelled)
            fMovieWriter.AddSoundtrack();
        FFMPEGWriter* encoder = fMovieWriter.Encoder();
        if (!encoder || !encoder->Close())
            WriterFailed(ZavoRenderMgr::MovieFailureCause(*fRenderOptions));
    }
    if (fGIFOpen && fGIFWriter.Finish() != PF_AnimGIFWriter::kOK)
        WriterFailed(PF_Error::CauseOfErrno(fGIFWriter.Failure()));
    fRenderOptions->movieWriter = nullptr;
    fRenderOptions->animGIFWriter = nullptr;
}

// A frame's failure, reported already, is what made the writer fail too.
void AnimWnd::WriterFailed(const PF_String& cause)
{
    if (!fFailed && !cause.IsEmpty())
        fRenderFailure = fRenderOptions->savePath + ": " + cause;
    fFailed = true;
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
    MatchCPUBars(threads);
    if (!fEncodeBar && (fMovieOpen || fGIFOpen)) {
        AddBar(fEncodeBar,
               fMovieOpen ? ExportText("/Windows/Animation/VideoEncoding=Video Encoding")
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
    PF_PathModifiedNotifier::sharedNotifier()->SetEnabled(fWatcherWasOn);
}

// The render thread has said its last word: join it, and close a second later
// unless the render was stopped or went wrong.
void AnimWnd::RenderEnded()
{
    JoinRender();
    if (fMovieOpen)
        ZavoGlobals::PreviousExportedMovie = fRenderOptions->savePath;
    if (fCancel || fClosed)
        return;
    if (fFailed) {
        ReportFailure(ExportText("/Windows/Animation/UnableToWriteOutput=Unable to write the rendered output"),
                      fRenderFailure.IsEmpty() ? fRenderOptions->savePath.Buffer() : fRenderFailure.Buffer());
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
    fCancel = true;
    while (keepLoopTurning && !fExited) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    JoinRender();
}
