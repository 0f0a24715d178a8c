#pragma once
#include "pf_path.h"              // held by value
#include "pf_string.h"            // held by value
#include "pf_thread.h"
#include "workersettings.h"      // held by value
#include "zavodocpathresolver.h"  // held by value
#include "zavorenderoptions.h"    // held by value
#include "zavorendersession.h"    // its frame limits

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <vector>

class ZavoDoc;

// One document of a queue as the engine renders it.
struct ExportQueueJob {
    PF_Path fDocPath;
    ZavoRenderOptions fOptions;  // the engine's own copy
};

// What a queue engine asks of the window that owns the queue. Every call
// comes from the engine's worker thread; the owner hands the main thread what
// it must show through posted messages.
class ExportQueuePolicy {
public:
    virtual ~ExportQueuePolicy() = default;
    // The head of the queue, copied; false when the queue is empty.
    virtual bool HeadItem(ExportQueueJob& job) = 0;
    // The head item has been rendered, or failed and was skipped: it leaves the queue.
    virtual void HeadItemEnded(bool failed) = 0;
    // Progress of the output being written: its file name, 0 to 100, seconds
    // since it began, and the index of the layer comp it holds (-1 for none).
    virtual void Progress(const PF_String& fileName, int percent, float seconds, int comp) = 0;
    // One output of the head item has been written (one per layer comp): the
    // first and the last file of an image or SVG sequence, the one file twice
    // otherwise.
    virtual void OutputWritten(const PF_Path& docPath, const PF_Path& first, const PF_Path& last)
    {
        (void)docPath, (void)first, (void)last;
    }
    // The run is over: `failures` names each item that could not be exported.
    virtual void RunEnded(const std::vector<PF_String>& failures, bool stopped) = 0;
    // The size limits the queue's frames keep to; asked from the worker thread.
    virtual ZavoRenderSession::FrameLimits FrameLimits() const { return ZavoRenderSession::FrameLimits::kWriters; }
};

// Renders the items of a queue one after another on a worker thread: loads
// each document, names and opens its output, renders its frame range (each
// layer comp in turn when all are asked for) and reports progress, until the
// queue is empty or the run is stopped. A paused run keeps its item and goes
// on with it. Start, SetPaused and Stop belong to the owner's thread.
class ExportQueueEngine {
public:
    static constexpr int kAllLayerComps = 20000;

    explicit ExportQueueEngine(ExportQueuePolicy& policy);  // not owned
    ~ExportQueueEngine();  // stops a run and waits for it
    ExportQueueEngine(const ExportQueueEngine&) = delete;
    ExportQueueEngine& operator=(const ExportQueueEngine&) = delete;

    // False when a run is under way or no thread can be made.
    bool Start();
    void SetPaused(bool paused);
    bool IsPaused() const { return fPaused.load(); }
    // Stops the run and waits for its thread; the item being rendered stays queued.
    void Stop();
    // Asks the run to stop without waiting for it: for owners whose main
    // thread the engine may be waiting for (see HasEnded, Join).
    void RequestStop();
    // Waits for a run that ends by itself.
    void Join();
    bool IsRunning() const { return fThreadRunning; }
    bool HasEnded() const { return fExited.load(); }
    // What the last run could not export; read only once its thread is joined.
    const std::vector<PF_String>& Failures() const { return fFailures; }
    // Makes the worker thread; tests put a maker here that fails.
    static pthread_t (*sStartThread)(PFThreadFunction function, void* userData);
    // The clock of an item's elapsed time; tests put one here that they move.
    static std::chrono::steady_clock::time_point (*sNow)();

    // Where an item's output goes. `name` is the output's name without
    // extension (the document's when the options name no output), followed by
    // "-" and the comp name when one is given. Image and SVG sequences go into
    // a folder of that name (made, and renamed with "_" when it exists and
    // files are not overwritten). Without overwriting an existing file gets
    // 1, 2, 3 ... after the name. `taken` holds what the item's earlier
    // outputs in this run were named: those, and their sequence folders,
    // are never written over.
    static PF_Path OutputPath(const PF_Path& docPath, const ZavoRenderOptions& options, const PF_String& comp,
                              const std::vector<PF_Path>& taken = {});
    // The files a render with these options wrote first and last: a
    // sequence's frames are numbered as the renderer numbers them.
    static void WrittenFiles(const ZavoRenderOptions& o, PF_Path* first, PF_Path* last);
    // Elapsed time as the queue shows it: "00:59", "01:00:00", "1 day, 01:00:00".
    static PF_String ElapsedText(float seconds);
    // The top item's status while rendering (state 1) or paused (state 2).
    static PF_String StatusText(int state, int percent, float seconds);

private:
    static long RunLoop(void* engine);
    void Run();
    bool RenderJob(ExportQueueJob& job, int comp, const PF_String& compName, const std::vector<PF_Path>& taken);
    bool WaitWhilePaused();
    bool LoadDocument(ZavoDoc& doc, const PF_Path& path) const;

    ExportQueuePolicy& fPolicy;
    pthread_t fThread{};
    bool fThreadRunning = false;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fPaused{false};
    std::atomic<bool> fExited{false};
    std::mutex fPauseLock;
    std::condition_variable fPauseChanged;
    std::vector<PF_String> fFailures;  // the worker's while it runs
    // The document controller's, taken as the run starts: pictures stored
    // relative to a library or content folder are found as the editor finds them.
    ZavoDocPathResolver fPathSources;
    // Taken on the main thread as the run starts, which may change them meanwhile.
    std::optional<WorkerSettings> fSettings;
};
