#include "zavothreadedrendermgr.h"

#include "ffmpegwriter.h"
#include "pf_animgifwriter.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_moviewriter.h"
#include "pf_tempfile.h"
#include "zavodoc.h"
#include "zavoexport.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavorenderframefile.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

struct ZavoThreadedRenderMgr::Thread {
    int index = 0;
    ZavoRenderOptions options;
    ZavoRenderMgr manager;
    std::unique_ptr<ZavoDoc> document;
    PF_BaseImage target;
    PF_BaseImage quality;
    std::thread handle;
};

int ZavoThreadedRenderMgr::ProcessorCount()
{
    static const int sCount = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) != 0)
            return 1;
        return std::max(1, CPU_COUNT(&set));
    }();
    return sCount;
}

int ZavoThreadedRenderMgr::ThreadCountFor(int processors, int frames, int maxThreads)
{
    int n = std::max(processors, 1);
    if (frames < n)
        n = frames;
    if (maxThreads < n)
        n = maxThreads;
    return std::clamp(n, 1, kMaxThreads);
}

int ZavoThreadedRenderMgr::FileFrameNumber(int frame, bool halfFps, int masterStartFrame)
{
    return halfFps ? (frame - masterStartFrame) / 2 + masterStartFrame : frame;
}

ZavoThreadedRenderMgr::ZavoThreadedRenderMgr() = default;

ZavoThreadedRenderMgr::~ZavoThreadedRenderMgr()
{
    fStop = true;
    JoinThreads();
    Finish();
}

void ZavoThreadedRenderMgr::SetOptions(ZavoRenderOptions* options)
{
    fOptions = options;
    if (options->halfFps)
        options->frameInc = 2;
    options->masterStartFrame = options->startFrame;
    fStartPending = true;
}

bool ZavoThreadedRenderMgr::ForMovie() const
{
    return fOptions->movieWriter || fOptions->animGIFWriter;
}

bool ZavoThreadedRenderMgr::Start()
{
    ZavoRenderOptions* o = fOptions;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    o->renderStyle = documents.RenderStyle(o->document);
    if (!documents.Antialiasing(o->document))
        o->antialiasing = false;
    // A range that ends before it starts renders its first frame, as on one thread.
    fFrameCount = std::max(o->endFrame - o->startFrame + 1, 1);
    fFramesDone = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(fFrameCount));
    for (int i = 0; i < fFrameCount; ++i)
        fFramesDone[i] = false;
    fMovieFrame = o->startFrame;
    fWidth = documents.FrameWidth(o->document);
    fHeight = documents.FrameHeight(o->document);
    if (ForMovie()) {
        // A private folder (mode 0700, a name nobody can foresee), so no other
        // run or process can collide with or read the frames.
        std::string pattern = std::string(PF_TempFolder().Buffer()) + "/zavo-render-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        fTemporaryFolder = pattern.c_str();
        fCollection = std::make_unique<PF_BaseImage>();
    }
    const int frames = o->halfFps ? (fFrameCount + 1) / 2 : fFrameCount;
    const int n = ThreadCountFor(ProcessorCount(), frames, ZavoGlobals::MaxRenderThreads);
    for (int i = 0; i < n; ++i)
        if (!StartThread(i, n))
            break;
    return !fThreads.empty();
}

bool ZavoThreadedRenderMgr::StartThread(int index, int count)
{
    ZavoRenderOptions* o = fOptions;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    auto thread = std::make_unique<Thread>();
    thread->index = index;
    thread->document = documents.RenderCopy(o->document);
    if (!thread->document)
        return false;
    documents.SetFrameSize(thread->document.get(), fWidth, fHeight);
    if (thread->target.Initialize(fWidth, fHeight, 32) != PF_BaseImage::kOK)
        return false;
    PF_ImageOps::Clear(&thread->target, documents.BackColor(o->document));
    ZavoRenderOptions& copy = thread->options;
    copy = *o;
    copy.document = thread->document.get();
    copy.targetImage = &thread->target;
    copy.qualityImage = &thread->quality;
    copy.startFrame = o->startFrame + (o->halfFps ? 2 * index : index);
    if (ForMovie()) {
        copy.renderingForParentMovie = true;
        copy.movieWriter = nullptr;
        copy.animGIFWriter = nullptr;
        copy.imgFormat = -1;
        copy.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        PF_Path temporary = fTemporaryFolder;
        temporary.Append((o->savePath.Name().LeftToLast('.') + ".frame").Buffer());
        copy.savePath = temporary;
    }
    thread->manager.SetOptions(&copy);
    // After SetOptions, which numbers half-rate frames from the thread's own start.
    copy.frameInc = o->halfFps ? 2 * count : count;
    copy.halfFps = o->halfFps;
    copy.masterStartFrame = o->startFrame;
    thread->manager.SetFrameWrittenHandler([this](int frame) { FrameWritten(frame); });
    {
        std::lock_guard<std::mutex> lock(fMutex);
        ++fRunning;
    }
    Thread* raw = thread.get();
    raw->handle = std::thread([this, raw] { RenderLoop(raw); });
    fThreads.push_back(std::move(thread));
    return true;
}

void ZavoThreadedRenderMgr::RenderLoop(Thread* thread)
{
    while (!fStop) {
        if (fPause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        bool more = false;
        try {
            more = thread->manager.Tick();
        } catch (...) {
            fThreadFailed = true;
        }
        if (!more)
            break;
    }
    if (thread->manager.Failed())
        fThreadFailed = true;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        --fRunning;
    }
    fProgress.notify_all();
}

void ZavoThreadedRenderMgr::FrameWritten(int frame)
{
    const int index = frame - fOptions->startFrame;
    if (index >= 0 && index < fFrameCount)
        fFramesDone[index] = true;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        ++fFramesWritten;
    }
    fProgress.notify_all();
}

bool ZavoThreadedRenderMgr::IsDone(int frame) const
{
    const int index = frame - fOptions->startFrame;
    return index >= 0 && index < fFrameCount && fFramesDone[index].load();
}

bool ZavoThreadedRenderMgr::EveryFrameDone() const
{
    const int step = std::max(fOptions->frameInc, 1);
    for (int frame = fOptions->startFrame; frame <= fOptions->endFrame; frame += step)
        if (!IsDone(frame))
            return false;
    return true;
}

bool ZavoThreadedRenderMgr::Tick()
{
    if (!fOptions || fFinished)
        return false;
    if (fStartPending) {
        fStartPending = false;
        if (!Start()) {
            fFailed = true;
            Finish();
            return false;
        }
    }
    if (ForMovie())
        CollectFrames();
    // What the wait below compares against is read once, here: a thread that
    // ends between this read and the wait still wakes it.
    int running, written;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        running = fRunning;
        written = fFramesWritten;
    }
    const bool movieComplete = ForMovie() && fMovieFrame > fOptions->endFrame;
    if (running == 0 || movieComplete || fStop) {
        JoinThreads();
        if (ForMovie())
            CollectFrames();
        // A thread that ended early leaves frames nobody will render.
        if (fThreadFailed || fStop || !EveryFrameDone() || (ForMovie() && fMovieFrame <= fOptions->endFrame))
            fFailed = true;
        Finish();
        return false;
    }
    WaitForProgress(written, running);
    return true;
}

void ZavoThreadedRenderMgr::WaitForProgress(int written, int running)
{
    std::unique_lock<std::mutex> lock(fMutex);
    fProgress.wait(lock, [&] { return fFramesWritten != written || fRunning != running || fStop; });
}

void ZavoThreadedRenderMgr::CollectFrames()
{
    while (fMovieFrame <= fOptions->endFrame && IsDone(fMovieFrame)) {
        AddCollectedFrame(fMovieFrame);
        fMovieFrame += std::max(fOptions->frameInc, 1);
    }
}

void ZavoThreadedRenderMgr::AddCollectedFrame(int frame)
{
    ZavoRenderOptions* o = fOptions;
    const Thread& first = *fThreads.front();
    const int number = FileFrameNumber(frame, o->halfFps, o->startFrame);
    const PF_Path path = ZavoExport::FramePathForPath(first.options.savePath, number);
    if (!ZavoRenderFrameFile::Read(path.Buffer(), fCollection.get(), fWidth, fHeight)) {
        // A frame that was written but cannot be read back: the movie keeps its
        // timing with a transparent frame, and the run reports the failure.
        fFailed = true;
        if (fCollection->Initialize(fWidth, fHeight, 32) != PF_BaseImage::kOK)
            return;
        PF_ImageOps::Clear(fCollection.get(), rgb_color{0, 0, 0, 0});
    }
    if (o->movieWriter) {
        if (FFMPEGWriter* encoder = o->movieWriter->Encoder())
            encoder->AddFrame(fCollection.get());
    } else if (o->animGIFWriter) {
        float fps = ZavoRenderDocument::Get().FrameRate(o->document);
        if (o->halfFps)
            fps *= 0.5f;
        o->animGIFWriter->AddFrame(fCollection.get(), fps > 0.0f ? 1.0f / fps : 1.0f / 24.0f);
    }
    (void)path.DeleteFile();
}

void ZavoThreadedRenderMgr::JoinThreads()
{
    for (auto& thread : fThreads)
        if (thread->handle.joinable())
            thread->handle.join();
}

void ZavoThreadedRenderMgr::Finish()
{
    if (fFinished)
        return;
    fFinished = true;
    for (auto& thread : fThreads) {
        thread->options.document = nullptr;
        thread->options.targetImage = nullptr;
        thread->options.qualityImage = nullptr;
        thread->document.reset();
        thread->target.Free();
        thread->quality.Free();
    }
    if (!fTemporaryFolder.IsEmpty())
        (void)fTemporaryFolder.RemoveDir(false);
    fTemporaryFolder = PF_Path();
}

void ZavoThreadedRenderMgr::EndRendering()
{
    {
        // Under the lock, so that a Tick about to wait cannot miss it.
        std::lock_guard<std::mutex> lock(fMutex);
        fStop = true;
    }
    fProgress.notify_all();
    JoinThreads();
    if (!fFinished && !fStartPending && fOptions)
        fFailed = !EveryFrameDone() || (ForMovie() && fMovieFrame <= fOptions->endFrame);
    Finish();
}

int ZavoThreadedRenderMgr::CurFrame()
{
    return fThreads.empty() ? 0 : fThreads.front()->manager.CurFrame();
}

float ZavoThreadedRenderMgr::PercentDone(int thread)
{
    if (fThreads.empty() || !fOptions)
        return 0.0f;
    const int end = fOptions->endFrame;
    if (thread >= 0 && thread < NumThreads()) {
        Thread& t = *fThreads[static_cast<size_t>(thread)];
        const int start = t.options.startFrame;
        return static_cast<float>(t.manager.CurFrame() - start) / static_cast<float>(end - start + 1);
    }
    const int current = std::min(CurFrame(), end + 1);
    return static_cast<float>(current - fOptions->startFrame) / static_cast<float>(end + 1 - fOptions->startFrame);
}

float ZavoThreadedRenderMgr::PercentMovieDone()
{
    if (!fOptions)
        return 0.0f;
    return static_cast<float>(fMovieFrame - fOptions->startFrame) /
           static_cast<float>(fOptions->endFrame - fOptions->startFrame + 1);
}
