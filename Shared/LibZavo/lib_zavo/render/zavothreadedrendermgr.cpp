#include "zavothreadedrendermgr.h"

#include "ffmpegwriter.h"
#include "pf_animgifwriter.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_moviewriter.h"
#include "pf_siblingtemporaryfile_p.h"
#include "workersettings.h"
#include "zavodoc.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

// A frame waiting for the writer: converted for a movie, the pixels for a GIF.
struct ZavoThreadedRenderMgr::HeldFrame {
    FFMPEGWriter::ConvertedFrame converted;
    PF_BaseImage pixels;
};

struct ZavoThreadedRenderMgr::Thread {
    int index = 0;
    ZavoRenderOptions options;
    ZavoRenderMgr manager;
    std::unique_ptr<ZavoDoc> document;
    WorkerSettings settings;  // taken with the document's copy, on the main thread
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

int ZavoThreadedRenderMgr::EncoderThreadsFor(bool threaded, int frames)
{
    return threaded ? ThreadCountFor(ProcessorCount(), frames, WorkerSettings::RenderThreadLimit()) : 1;
}

int ZavoThreadedRenderMgr::FileFrameNumber(int frame, bool halfFps, int masterStartFrame)
{
    return halfFps ? (frame - masterStartFrame) / 2 + masterStartFrame : frame;
}

std::thread ZavoThreadedRenderMgr::StartStdThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

ZavoThreadedRenderMgr::ThreadStarter ZavoThreadedRenderMgr::sThreadStarter = &ZavoThreadedRenderMgr::StartStdThread;

void ZavoThreadedRenderMgr::SetThreadStarter(ThreadStarter starter)
{
    sThreadStarter = starter ? starter : &StartStdThread;
}

ZavoThreadedRenderMgr::ZavoThreadedRenderMgr() = default;

ZavoThreadedRenderMgr::~ZavoThreadedRenderMgr()
{
    Stop();
    JoinThreads();
    Finish();
}

void ZavoThreadedRenderMgr::Stop()
{
    {
        // Under the lock, so that no wait about to begin can miss it.
        std::lock_guard<std::mutex> lock(fMutex);
        fStop = true;
    }
    fProgress.notify_all();
    fRoom.notify_all();
}

void ZavoThreadedRenderMgr::PauseRendering(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fPause = pause;
    }
    fRoom.notify_all();
}

void ZavoThreadedRenderMgr::Fail(int code, const PF_String& reason, int frame)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // The threads of a sequence fail in any order: the earliest frame is the
        // one the user must see. A movie's first failure stops the others, whose
        // own failures follow from it.
        const bool earlier =
            !ForMovie() && fError && fFailedFrame.load() != kNoFrame && frame < fFailedFrame.load();
        if (!fError || earlier) {
            fError.reset(PF_Error::errorWithCodeAndReason(code, reason, kErrorDomain));
            fFailedFrame = frame;
        }
        fThreadFailed = true;
    }
    fRoom.notify_all();
}

bool ZavoThreadedRenderMgr::StopsAt(int frame) const
{
    return fThreadFailed && (ForMovie() || frame > fFailedFrame.load());
}

namespace {

// A hidden name beside the file, of this process and this call.
std::string KeptPathFor(const std::string& target)
{
    static std::atomic<unsigned> sCount{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".previous-" + std::to_string(getpid()) + "-" + std::to_string(++sCount);
}

}  // namespace

// The frame is written beside its file and renamed over it: a second link
// keeps the file it replaces. The first frame to fail decides only later
// whether this one stays.
void ZavoThreadedRenderMgr::KeepPrevious(int frame, const char* path)
{
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    struct stat status;
    if (lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    std::lock_guard<std::mutex> lock(fMutex);
    const auto [first, last] = fKept.equal_range(frame);
    for (auto kept = first; kept != last; ++kept)
        if (kept->second.first == path)
            return;  // the run's own file, written once before
    const std::string kept = KeptPathFor(target);
    if (link(target.c_str(), kept.c_str()) == 0)
        fKept.emplace(frame, std::make_pair(std::string(path), kept));
}

// Each thread renders its frames in order and fails, if at all, at the frame
// it is on: the frames before all of theirs are settled. Their links would
// otherwise hold a second copy of a whole earlier sequence on the disk.
void ZavoThreadedRenderMgr::DropSettledKeptFiles()
{
    int settled = fFailedFrame.load();
    for (const auto& thread : fThreads)
        settled = std::min(settled, thread->manager.CurFrame());
    std::lock_guard<std::mutex> lock(fMutex);
    DropKeptFiles(std::min(settled, fFailedFrame.load()));
}

// A thread ahead of the failed frame may have written its own meanwhile: the
// sequence would have a gap, and the file of the earlier render that stood
// there would be lost where a render on one thread keeps it.
void ZavoThreadedRenderMgr::RemoveFramesAfterFailure()
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fFailedFrame.load() == kNoFrame)
        return;
    for (auto file = fWrittenFiles.upper_bound(fFailedFrame.load()); file != fWrittenFiles.end(); ++file) {
        const auto [first, last] = fKept.equal_range(file->first);
        auto kept = std::find_if(first, last, [&](const auto& entry) { return entry.second.first == file->second; });
        if (kept == last) {
            std::remove(file->second.c_str());
            continue;
        }
        const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(file->second.c_str());
        if (std::rename(kept->second.second.c_str(), target.c_str()) == 0)
            fKept.erase(kept);
    }
}

void ZavoThreadedRenderMgr::DropKeptFiles(int before)
{
    const auto end = fKept.lower_bound(before);
    for (auto kept = fKept.begin(); kept != end; ++kept)
        std::remove(kept->second.second.c_str());
    fKept.erase(fKept.begin(), end);
}

void ZavoThreadedRenderMgr::SetOptions(ZavoRenderOptions* options)
{
    fOptions = options;
    if (options->halfFps)
        options->frameInc = 2;
    options->masterStartFrame = options->startFrame;
    fStartPending = true;
}

// A range that ends before it starts renders its first frame, as on one thread.
int ZavoThreadedRenderMgr::LastFrame() const
{
    return std::max(fOptions->endFrame, fOptions->startFrame);
}

bool ZavoThreadedRenderMgr::ForMovie() const
{
    return fOptions->movieWriter || fOptions->animGIFWriter;
}

bool ZavoThreadedRenderMgr::Start()
{
    ZavoRenderOptions* o = fOptions;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    // Before the threads copy the record: theirs hand frames over without the writer.
    ZavoRenderMgr::KeepFramesWhole(o);
    o->renderStyle = documents.RenderStyle(o->document);
    if (!documents.Antialiasing(o->document))
        o->antialiasing = false;
    fFrameCount = LastFrame() - o->startFrame + 1;
    fFramesDone = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(fFrameCount));
    for (int i = 0; i < fFrameCount; ++i)
        fFramesDone[i] = false;
    fMovieFrame = o->startFrame;
    fWidth = documents.FrameWidth(o->document);
    fHeight = documents.FrameHeight(o->document);
    const int frames = static_cast<int>((static_cast<long long>(fFrameCount) + FrameStep() - 1) / FrameStep());
    const int n = ThreadCountFor(ProcessorCount(), frames, WorkerSettings::RenderThreadLimit());
    // Enough for every thread to finish a frame while the writer works on
    // another, without letting threads run far ahead of a slow writer.
    fHeldLimit = 2 * n;
    for (int i = 0; i < n; ++i) {
        if (StartThread(i, n))
            continue;
        // The frames of the thread missing would leave a gap, and a movie
        // would wait for them: the threads running stop as after a failure.
        if (!fThreads.empty()) {
            const int first = o->startFrame + FrameStep() * i;
            Fail(kErrIncomplete,
                 ZavoRenderMgr::FailurePlace(first, nullptr) + ": the render thread for the frame could not be started",
                 first);
        }
        break;
    }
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
    copy.startFrame = o->startFrame + FrameStep() * index;
    if (ForMovie()) {
        copy.renderingForParentMovie = true;
        copy.movieWriter = nullptr;
        copy.animGIFWriter = nullptr;
        copy.imgFormat = -1;
        copy.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        copy.savePath = PF_Path();
        thread->manager.SetFrameHandOver(
            [this](int frame, const PF_image& pixels) { return HandOver(frame, pixels); });
    }
    thread->manager.SetOptions(&copy);
    // After SetOptions, which numbers half-rate frames from the thread's own start.
    copy.frameInc = FrameStep() * count;
    copy.halfFps = o->halfFps;
    copy.masterStartFrame = o->startFrame;
    thread->manager.SetFrameWrittenHandler([this](int frame, const char* path) { FrameWritten(frame, path); });
    thread->manager.SetFrameWritingHandler([this](int frame, const char* path) { KeepPrevious(frame, path); });
    {
        std::lock_guard<std::mutex> lock(fMutex);
        ++fRunning;
    }
    Thread* raw = thread.get();
    try {
        raw->handle = sThreadStarter([this, raw] { RenderLoop(raw); });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(fMutex);
        --fRunning;
        return false;
    }
    fThreads.push_back(std::move(thread));
    return true;
}

void ZavoThreadedRenderMgr::RenderLoop(Thread* thread)
{
    const WorkerSettings::Scope scope(thread->settings);
    while (!fStop) {
        if (fPause) {
            std::unique_lock<std::mutex> lock(fMutex);
            fRoom.wait(lock, [&] { return !fPause || fStop; });
            continue;
        }
        const int frame = thread->manager.CurFrame();
        const bool more = thread->manager.Tick();
        // The frame is complete when the manager has moved on.
        if (thread->index == 0 && fDisplaySink && thread->manager.CurFrame() != frame)
            fDisplaySink(thread->target);
        if (!more || StopsAt(thread->manager.CurFrame()))
            break;
    }
    // Frames refused because the run stopped are no failure of their own.
    if (const PF_Error* error = thread->manager.Error(); error && !fStop)
        Fail(error->Code(), error->Reason(), thread->manager.ErrorFrame());
    {
        std::lock_guard<std::mutex> lock(fMutex);
        --fRunning;
    }
    fProgress.notify_all();
    fRoom.notify_all();
}

void ZavoThreadedRenderMgr::MarkDone(int frame)
{
    const int index = frame - fOptions->startFrame;
    if (index >= 0 && index < fFrameCount)
        fFramesDone[index] = true;
    ++fFramesWritten;
}

void ZavoThreadedRenderMgr::FrameWritten(int frame, const char* path)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        MarkDone(frame);
        if (path)
            fWrittenFiles.emplace(frame, path);
    }
    fProgress.notify_all();
}

bool ZavoThreadedRenderMgr::HandOver(int frame, const PF_image& pixels)
{
    std::unique_ptr<HeldFrame> held;
    {
        std::unique_lock<std::mutex> lock(fMutex);
        // The frame the writer needs next always gets in, so waiting never
        // holds up the run.
        fRoom.wait(lock, [&] { return fStop || fThreadFailed || fHeld < fHeldLimit || frame == fMovieFrame.load(); });
        if (fStop || fThreadFailed)
            return false;
        ++fHeld;
        if (!fSpare.empty()) {
            held = std::move(fSpare.back());
            fSpare.pop_back();
        }
    }
    if (!held)
        held = std::make_unique<HeldFrame>();
    const bool kept = Hold(pixels, *held);
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (kept) {
            fWaiting[frame] = std::move(held);
            MarkDone(frame);
        } else {
            --fHeld;
        }
    }
    fProgress.notify_all();
    return kept;
}

// Outside the lock: the movie's conversion reads only what its opening settled.
bool ZavoThreadedRenderMgr::Hold(const PF_image& pixels, HeldFrame& held) const
{
    if (fOptions->movieWriter) {
        const FFMPEGWriter* encoder = fOptions->movieWriter->Encoder();
        return encoder && encoder->ConvertFrame(&pixels, &held.converted);
    }
    PF_BaseImage& copy = held.pixels;
    const bool ready = (copy.fPixels && copy.fWidth == pixels.fWidth && copy.fHeight == pixels.fHeight &&
                        copy.fDepth == 32) ||
                       copy.Initialize(pixels.fWidth, pixels.fHeight, 32) == PF_BaseImage::kOK;
    if (ready)
        PF_ImageOps::Blit(&pixels, &copy, 0, 0);
    return ready;
}

bool ZavoThreadedRenderMgr::IsDone(int frame) const
{
    const int index = frame - fOptions->startFrame;
    return index >= 0 && index < fFrameCount && fFramesDone[index].load();
}

// The caller's step, which half the frame rate makes 2: a settings file may
// hold any other, and one below 1 renders every frame, as on one thread.
int ZavoThreadedRenderMgr::FrameStep() const
{
    return std::max(fOptions->frameInc, 1);
}

long long ZavoThreadedRenderMgr::FirstMissingFrame() const
{
    const int step = FrameStep();
    long long frame = fOptions->startFrame;
    for (; frame <= LastFrame(); frame += step)
        if (!IsDone(static_cast<int>(frame)))
            return frame;
    return frame;
}

void ZavoThreadedRenderMgr::FailIfIncomplete()
{
    {
        // Frames left out after a failure follow from it.
        std::lock_guard<std::mutex> lock(fMutex);
        if (fError)
            return;
    }
    const long long missing = FirstMissingFrame();
    if (missing <= LastFrame()) {
        const int frame = static_cast<int>(missing);
        Fail(kErrIncomplete, ZavoRenderMgr::FailurePlace(frame, nullptr) + ": no thread rendered the frame", frame);
    } else if (ForMovie() && fMovieFrame.load() <= LastFrame()) {
        const int frame = static_cast<int>(fMovieFrame.load());
        Fail(kErrIncomplete, ZavoRenderMgr::FailurePlace(frame, nullptr) + ": the frame did not reach the writer",
             frame);
    }
}

bool ZavoThreadedRenderMgr::Tick()
{
    if (!fOptions || fFinished)
        return false;
    if (fStartPending) {
        fStartPending = false;
        if (!Start()) {
            Fail(kErrNoBuffers,
                 ZavoRenderMgr::FailurePlace(fOptions->startFrame, nullptr) + ": the render threads could not be started",
                 kNoFrame);
            Finish();
            return false;
        }
    }
    // What the wait below compares against is read once, here, before the
    // frames are collected: a frame handed over or a thread ending after this
    // read still wakes it, even while the threads wait for room.
    int running, written;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        running = fRunning;
        written = fFramesWritten;
    }
    if (ForMovie())
        CollectFrames();
    const bool movieComplete = ForMovie() && fMovieFrame.load() > LastFrame();
    if (running == 0 || movieComplete || fStop) {
        JoinThreads();
        if (ForMovie())
            CollectFrames();
        // A thread that ended early leaves frames nobody will render.
        if (fStop)
            Fail(kErrIncomplete, "the render was stopped", kNoFrame);
        FailIfIncomplete();
        if (!ForMovie())
            RemoveFramesAfterFailure();
        Finish();
        return false;
    }
    WaitForProgress(written, running);
    if (!ForMovie())
        DropSettledKeptFiles();
    return true;
}

void ZavoThreadedRenderMgr::WaitForProgress(int written, int running)
{
    std::unique_lock<std::mutex> lock(fMutex);
    fProgress.wait(lock, [&] { return fFramesWritten != written || fRunning != running || fStop; });
}

void ZavoThreadedRenderMgr::CollectFrames()
{
    const int step = FrameStep();
    std::unique_lock<std::mutex> lock(fMutex);
    while (fMovieFrame.load() <= LastFrame()) {
        const auto found = fWaiting.find(static_cast<int>(fMovieFrame.load()));
        if (found == fWaiting.end())
            break;
        std::unique_ptr<HeldFrame> frame = std::move(found->second);
        fWaiting.erase(found);
        lock.unlock();
        const bool added = AddCollectedFrame(*frame);
        lock.lock();
        if (!added) {
            // The movie cannot be completed: the render threads stop at their next frame.
            lock.unlock();
            const int refused = static_cast<int>(fMovieFrame.load());
            Fail(kErrWriterRefused, WriterRefusal(refused), refused);
            return;
        }
        fSpare.push_back(std::move(frame));
        --fHeld;
        fMovieFrame = fMovieFrame.load() + step;
        fRoom.notify_all();
    }
}

PF_String ZavoThreadedRenderMgr::WriterRefusal(int frame) const
{
    PF_String reason = ZavoRenderMgr::FailurePlace(frame, nullptr) + ": the writer did not take the frame: " +
                       fOptions->savePath.Buffer();
    if (const PF_String cause = ZavoRenderMgr::MovieFailureCause(*fOptions); !cause.IsEmpty())
        reason += ": " + cause;
    return reason;
}

bool ZavoThreadedRenderMgr::AddCollectedFrame(HeldFrame& frame)
{
    ZavoRenderOptions* o = fOptions;
    if (o->movieWriter) {
        FFMPEGWriter* encoder = o->movieWriter->Encoder();
        return encoder && encoder->AddConvertedFrame(frame.converted) && !encoder->Failed();
    }
    if (o->animGIFWriter) {
        float fps = ZavoRenderDocument::Get().FrameRate(o->document);
        if (o->halfFps)
            fps *= 0.5f;
        o->animGIFWriter->AddFrame(&frame.pixels, fps > 0.0f ? 1.0f / fps : 1.0f / 24.0f);
    }
    return true;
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
    // Frames of a stopped or failed run that the writer never took.
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& [frame, kept] : fKept)
        std::remove(kept.second.c_str());
    fKept.clear();
    fWaiting.clear();
    fSpare.clear();
    fHeld = 0;
}

void ZavoThreadedRenderMgr::EndRendering()
{
    Stop();
    JoinThreads();
    if (!fFinished && !fStartPending && fOptions)
        FailIfIncomplete();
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
    const int end = LastFrame();
    if (thread >= 0 && thread < NumThreads()) {
        Thread& t = *fThreads[static_cast<size_t>(thread)];
        return FractionDone(t.manager.CurFrame(), t.options.startFrame, end);
    }
    return FractionDone(CurFrame(), fOptions->startFrame, end);
}

float ZavoThreadedRenderMgr::PercentMovieDone()
{
    if (!fOptions)
        return 0.0f;
    return FractionDone(fMovieFrame.load(), fOptions->startFrame, LastFrame());
}
