#pragma once
#include "zavorendermgrbase.h"  // the base

#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PF_BaseImage;
class PF_Error;
struct PF_image;
class PF_String;

// Renders a run on several threads, each with its own render manager, its own
// copy of the options and its own copy of the document, so that no render
// moves the caller's document. With a step of s between frames, thread i
// renders frames start + s i, start + s (i + n) and so on. Image sequences are written by the threads; for a movie or an
// animated GIF each thread hands every finished frame over in memory (for a
// movie already converted to the movie's pixel format, which the threads do
// side by side), and Tick gives the frames to the writer in frame order. At most a
// few frames per thread wait for the writer: a thread that would exceed that
// waits for room, unless its frame is the one the writer needs next. Tick
// waits until a frame is finished or a thread ends, and a paused thread until
// the run resumes or stops; neither polls. A run that fails reports the
// earliest frame that failed; an image sequence keeps no frame after it, and
// the files those frames replaced come back.
class ZavoThreadedRenderMgr : public ZavoRenderMgrBase {
public:
    static constexpr int kMaxThreads = 32;

    ZavoThreadedRenderMgr();
    ~ZavoThreadedRenderMgr() override;  // stops and joins the threads
    ZavoThreadedRenderMgr(const ZavoThreadedRenderMgr&) = delete;
    ZavoThreadedRenderMgr& operator=(const ZavoThreadedRenderMgr&) = delete;

    void SetOptions(ZavoRenderOptions* options) override;
    bool Tick() override;
    int CurFrame() override;
    int CurMovieFrame() override { return static_cast<int>(std::min<long long>(fMovieFrame.load(), INT_MAX)); }
    int NumThreads() override { return static_cast<int>(fThreads.size()); }
    float PercentDone(int thread) override;
    float PercentMovieDone() override;
    // Returns once every thread has left its loop.
    void EndRendering() override;
    void PauseRendering(bool pause) override;
    const PF_Error* Error() const override { return fError.get(); }

    // Called on the first render thread with each frame it has finished, so
    // that a window can show the frame being rendered. Set before SetOptions.
    void SetDisplaySink(std::function<void(const PF_image& frame)> sink) { fDisplaySink = std::move(sink); }

    // The processors this process may run on, read once; at least 1.
    static int ProcessorCount();
    // Threads for a run: the processors, but no more than the frames, the
    // application's limit or the thread slots; at least 1.
    static int ThreadCountFor(int processors, int frames, int maxThreads);
    // Threads a movie encoder may use beside a run of `frames` frames: as many
    // as the run renders on, so that encoding keeps up with the render
    // threads; one when the run renders on one thread.
    static int EncoderThreadsFor(bool threaded, int frames);
    // The frame's temporary or output file number: at half frame rate frames
    // are numbered from the run's first frame in steps of one.
    static int FileFrameNumber(int frame, bool halfFps, int masterStartFrame);

    // Starts a render thread, throwing std::system_error when the system has
    // none to give. Tests replace it, before a run, to see a start fail; null
    // restores the default.
    using ThreadStarter = std::thread (*)(std::function<void()> body);
    static void SetThreadStarter(ThreadStarter starter);

private:
    struct Thread;
    struct HeldFrame;

    bool Start();
    bool StartThread(int index, int count);
    void RenderLoop(Thread* thread);
    void FrameWritten(int frame, const char* path);
    void MarkDone(int frame);  // under fMutex
    // A render thread's finished movie frame: converted or copied into a free
    // buffer and kept for the writer. False when the run stops or has failed.
    bool HandOver(int frame, const PF_image& pixels);
    bool Hold(const PF_image& pixels, HeldFrame& held) const;
    bool IsDone(int frame) const;
    bool ForMovie() const;
    int LastFrame() const;
    int FrameStep() const;
    // Hands every finished frame, in order, to the writer.
    void CollectFrames();
    // False when the movie could not take the frame.
    bool AddCollectedFrame(HeldFrame& frame);
    // "Frame 3: the writer did not take the frame: out.mp4", then the encoder's reason.
    PF_String WriterRefusal(int frame) const;
    // Sleeps until a frame is written or a thread ends after Tick saw `written`
    // frames and `running` threads, or the run is stopped.
    void WaitForProgress(int written, int running);
    void Stop();
    static constexpr int kNoFrame = INT_MAX;  // a failure of the whole run
    // Keeps the failure of the earliest frame of a sequence (one of the whole
    // run, once kept, stays), a movie's first failure, and has the other
    // threads stop.
    void Fail(int code, const PF_String& reason, int frame);
    // Whether a thread about to render `frame` should stop: a movie misses a
    // frame, a sequence has failed at an earlier one.
    bool StopsAt(int frame) const;
    // Keeps the file at a frame's path, which the frame is about to replace,
    // as a link beside it while a failure may still remove the frame (from a
    // render thread).
    void KeepPrevious(int frame, const char* path);
    // Drops the links of the frames that no failure can remove any more: those
    // before every thread's frame and before a failed one.
    void DropSettledKeptFiles();
    // Removes the frame files written after the failed frame, putting back
    // the files they replaced.
    void RemoveFramesAfterFailure();
    void DropKeptFiles(int before);  // under fMutex
    // The first frame of the range not rendered, or one past the end (in 64
    // bits: the range may end at the largest int).
    long long FirstMissingFrame() const;
    // A run that has not failed yet but misses a frame at its end fails now.
    void FailIfIncomplete();
    void Finish();
    void JoinThreads();

    static std::thread StartStdThread(std::function<void()> body);
    static ThreadStarter sThreadStarter;

    ZavoRenderOptions* fOptions = nullptr;  // not owned
    std::function<void(const PF_image&)> fDisplaySink;
    bool fStartPending = false;
    bool fFinished = false;
    int fWidth = 0, fHeight = 0;
    std::unique_ptr<std::atomic<bool>[]> fFramesDone;  // per frame from the caller's start frame
    int fFrameCount = 0;
    std::vector<std::unique_ptr<Thread>> fThreads;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fPause{false};
    std::atomic<bool> fThreadFailed{false};  // set with fError
    std::mutex fMutex;                     // guards the members below and the waits
    std::condition_variable fProgress;     // signalled per finished frame and per ended thread
    std::condition_variable fRoom;         // signalled per frame the writer took, per ended thread, on stop and resume
    std::unique_ptr<PF_Error> fError;      // the failure of the earliest frame
    std::atomic<int> fFailedFrame{kNoFrame};  // its frame; changed under fMutex
    std::multimap<int, std::string> fWrittenFiles;  // image files by frame; a file per layer when they go one by one
    // By frame: a frame file and a link to the file it replaced.
    std::multimap<int, std::pair<std::string, std::string>> fKept;
    int fRunning = 0;                      // threads still in their loops
    int fFramesWritten = 0;
    std::atomic<long long> fMovieFrame{0};  // next frame for the writer, past the largest int after it; changed under fMutex
    std::map<int, std::unique_ptr<HeldFrame>> fWaiting;  // handed-over frames by frame number
    std::vector<std::unique_ptr<HeldFrame>> fSpare;      // buffers the writer is done with
    int fHeld = 0;                         // frames admitted and not yet taken by the writer
    int fHeldLimit = 0;
};
