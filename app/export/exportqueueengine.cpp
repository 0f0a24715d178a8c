#include "exportqueueengine.h"
#include "exportapp.h"

#include "pf_app.h"
#include "pf_error.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_thread.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoexport.h"
#include "zavoexportformat.h"
#include "zavorenderdocument.h"
#include "zavorendermgrbase.h"
#include "zavorendersession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

bool IsFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsSequence(const ZavoExportFormat& format)
{
    return format.fType == EXPORT_FORMAT_IMAGE || format.fType == EXPORT_FORMAT_SVG;
}

// The name up to its last dot; empty when nothing but dots is left, which
// would name the output's own folder or the one above it.
PF_String Stem(const PF_String& name)
{
    const PF_String stem = name.LeftToLast('.');
    return std::strspn(stem.Buffer(), ".") == static_cast<size_t>(stem.Length()) ? PF_String() : stem;
}

}  // namespace

pthread_t (*ExportQueueEngine::sStartThread)(PFThreadFunction, void*) = PF_StartThread;
Clock::time_point (*ExportQueueEngine::sNow)() = Clock::now;

ExportQueueEngine::ExportQueueEngine(ExportQueuePolicy& policy) : fPolicy(policy) {}

ExportQueueEngine::~ExportQueueEngine()
{
    Stop();
}

bool ExportQueueEngine::Start()
{
    if (fThreadRunning)
        return false;
    fStop = false;
    // A run stopped while paused, or paused as it ended, leaves no pause to the next.
    fPaused = false;
    fExited = false;
    fFailures.clear();
    fPathSources = ZavoDocController::sharedController()->fPathResolver;
    fSettings.emplace();
    // Open documents would take in the media files a run writes over while it
    // renders; the watcher reports again once the run is over.
    PF_PathModifiedNotifier::sharedNotifier()->HoldReports();
    fThread = sStartThread(RunLoop, this);
    fThreadRunning = fThread != 0;
    if (!fThreadRunning)
        PF_PathModifiedNotifier::sharedNotifier()->ReleaseReports();
    return fThreadRunning;
}

void ExportQueueEngine::SetPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(fPauseLock);
        fPaused = paused;
    }
    fPauseChanged.notify_all();
}

void ExportQueueEngine::RequestStop()
{
    {
        std::lock_guard<std::mutex> lock(fPauseLock);
        fStop = true;
    }
    fPauseChanged.notify_all();
}

void ExportQueueEngine::Stop()
{
    RequestStop();
    Join();
}

void ExportQueueEngine::Join()
{
    if (!fThreadRunning)
        return;
    pthread_join(fThread, nullptr);
    fThreadRunning = false;
}

long ExportQueueEngine::RunLoop(void* engine)
{
    static_cast<ExportQueueEngine*>(engine)->Run();
    return 0;
}

// False when the run was stopped meanwhile.
bool ExportQueueEngine::WaitWhilePaused()
{
    std::unique_lock<std::mutex> lock(fPauseLock);
    fPauseChanged.wait(lock, [this] { return !fPaused || fStop; });
    return !fStop;
}

void ExportQueueEngine::Run()
{
    // Named so that profilers and the export benchmark can find the loop.
    pthread_setname_np(pthread_self(), "zavo-queue");
    const WorkerSettings::Scope scope(*fSettings);
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    ExportQueueJob job;
    while (WaitWhilePaused() && fPolicy.HeadItem(job)) {
        // The owner hands the head over on its own thread, where a stop may come meanwhile.
        if (fStop)
            break;
        // Every comp renders from a freshly loaded document.
        const int comp = job.fOptions.exportLayerCompIndex;
        std::vector<std::pair<int, PF_String>> comps;
        if (comp == kAllLayerComps || comp >= 0) {
            ZavoDoc probe;
            if (LoadDocument(probe, job.fDocPath)) {
                const int count = documents.CountLayerComps(&probe);
                for (int i = 0; i < count; ++i)
                    if (comp == kAllLayerComps || comp == i)
                        comps.emplace_back(i, documents.LayerCompName(&probe, i));
            }
        }
        if (comps.empty())
            comps.emplace_back(-1, PF_String());
        bool failed = false;
        std::vector<PF_Path> taken;  // comps of one name would share an output
        for (const auto& [index, name] : comps) {
            ExportQueueJob one = job;
            const bool rendered = RenderJob(one, index, name, taken);
            taken.push_back(one.fOptions.savePath);
            if (!rendered)
                failed = true;
            else if (!fStop) {  // a stopped render leaves its output unfinished
                PF_Path first, last;
                WrittenFiles(one.fOptions, &first, &last);
                fPolicy.OutputWritten(job.fDocPath, first, last);
            }
            if (fStop)
                break;
        }
        if (fStop)
            break;
        fPolicy.HeadItemEnded(failed);
    }
    const bool stopped = fStop.load();
    PF_PathModifiedNotifier::sharedNotifier()->ReleaseReports();
    fExited = true;
    fPolicy.RunEnded(fFailures, stopped);
}

bool ExportQueueEngine::LoadDocument(ZavoDoc& doc, const PF_Path& path) const
{
    doc.fPathSources = fPathSources;
    return ZavoRenderDocument::Get().Load(&doc, path.Buffer()) == ZavoRenderDocument::kLoaded;
}

void ExportQueueEngine::WrittenFiles(const ZavoRenderOptions& o, PF_Path* first, PF_Path* last)
{
    *first = *last = o.savePath;
    if (!ZavoExport::IsPerFrameOutput(o) || o.exportLayersIndividually)
        return;
    // The frames the render keeps to: every second one at half the rate,
    // numbered on from the first; otherwise those at the record's step, which
    // the last frame of the range may fall between.
    const int start = std::clamp(o.startFrame, -ZavoExport::kFrameLimit, ZavoExport::kFrameLimit);
    const int end = std::clamp(o.endFrame, -ZavoExport::kFrameLimit, ZavoExport::kFrameLimit);
    const int step = std::max(o.frameInc, 1);
    const int lastNumber = o.halfFps ? start + (end - start) / 2 : start + (end - start) / step * step;
    *first = ZavoExport::FramePathForPath(o.savePath, start);
    *last = ZavoExport::FramePathForPath(o.savePath, std::max(start, lastNumber));
}

PF_Path ExportQueueEngine::OutputPath(const PF_Path& docPath, const ZavoRenderOptions& o, const PF_String& comp,
                                      const std::vector<PF_Path>& taken)
{
    const auto isTaken = [&taken](const PF_Path& path) {
        return std::find(taken.begin(), taken.end(), path) != taken.end();
    };
    const PF_Path& out = o.savePath;
    // An output without a file, or relative to wherever the exporter runs, goes next to the document.
    const bool ownFolder = out.BeginsWith("/") && !out.Name().IsEmpty();
    PF_Path folder = ownFolder ? out.Parent() : docPath.Parent();
    PF_String name = Stem(out.IsEmpty() ? docPath.Name() : out.Name());
    if (name.IsEmpty())
        name = Stem(docPath.Name());
    if (name.IsEmpty())  // a name that starts with its only dot, or dots alone before it
        name = docPath.Name();
    if (!comp.IsEmpty()) {
        name += "-" + comp;
        name.SanitizeFileName();
    }
    if (IsSequence(o.outputFormat)) {
        folder.Append(name.Buffer());
        const bool folderTaken = std::any_of(taken.begin(), taken.end(),
                                             [&folder](const PF_Path& path) { return path.Parent() == folder; });
        if (!o.overwriteExistingFiles || folderTaken)
            folder = folder.RenameOnConflict("_");
        (void)folder.CreateDir(false, true);
    }
    const PF_String extension = o.outputFormat.Extension();
    const auto pathWith = [&](const PF_String& base) {
        PF_Path path = folder;
        path.Append((extension.IsEmpty() ? base : base + "." + extension).Buffer());
        return path;
    };
    PF_Path path = pathWith(name);
    for (int n = 1; (!o.overwriteExistingFiles && IsFile(path.Buffer())) || isTaken(path); ++n)
        path = pathWith(name + PF_String::StringWithFormat("%d", n));
    return path;
}

PF_String ExportQueueEngine::ElapsedText(float seconds)
{
    // A hundred years caps what the conversion can hold: an infinite or huge
    // time (a clock that jumped) would not fit a whole number of seconds.
    constexpr float kLongest = 100.0f * 366 * 86400;
    const long long s = seconds > 0 ? static_cast<long long>(std::min(seconds, kLongest)) : 0;
    const int hours = static_cast<int>((s % 86400) / 3600), minutes = static_cast<int>((s % 3600) / 60);
    const int secs = static_cast<int>(s % 60);
    if (s < 3600)
        return PF_String::StringWithFormat(ExportText("/Windows/Exporter/ElapsedSeconds=%02d:%02d"), static_cast<int>(s / 60),
                                           secs);
    if (s < 86400)
        return PF_String::StringWithFormat(ExportText("/Windows/Exporter/ElapsedMinutes=%02d:%02d:%02d"), hours, minutes,
                                           secs);
    if (s < 2 * 86400)
        return PF_String::StringWithFormat(ExportText("/Windows/Exporter/ElapsedDay=%d day, %02d:%02d:%02d"), 1, hours,
                                           minutes, secs);
    return PF_String::StringWithFormat(ExportText("/Windows/Exporter/ElapsedDays=%d days, %02d:%02d:%02d"),
                                       static_cast<int>(s / 86400), hours, minutes, secs);
}

PF_String ExportQueueEngine::StatusText(int state, int percent, float seconds)
{
    const PF_String elapsed = ElapsedText(seconds);
    if (state == 1)
        return PF_String::StringWithFormat("%d%% - ", percent) + elapsed;
    if (state == 2)
        return PF_String::StringWithFormat("%d%% - ", percent) + elapsed + " - " +
               ExportText("/Windows/Exporter/Paused=(Paused)");
    return PF_String();
}

// One output of an item: false, with the reason kept, when it could not be made.
bool ExportQueueEngine::RenderJob(ExportQueueJob& job, int comp, const PF_String& compName,
                                  const std::vector<PF_Path>& taken)
{
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    ZavoRenderOptions& o = job.fOptions;
    const auto fail = [&](const char* reason) {
        fFailures.push_back(PF_String(job.fDocPath.Name()) + ": " + reason);
        return false;
    };
    // The time shown counts from the item's start: loading a large document is part of it.
    const Clock::time_point started = sNow();
    ZavoDoc doc;
    if (!LoadDocument(doc, job.fDocPath))
        return fail(ExportText("/Windows/Exporter/CouldNotOpen=the document could not be opened"));
    documents.UseBakedPhysics(&doc, true);
    doc.SetPath(job.fDocPath.Buffer());
    if (o.exportEntireAnimation) {
        o.startFrame = documents.StartFrame(&doc);
        const int end = documents.EndFrame(&doc);
        o.endFrame = end < 1 ? documents.AnimDuration(&doc) : end;
    }
    o.exportLayerCompIndex = comp;
    o.savePath = OutputPath(job.fDocPath, o, compName, taken);
    if (o.savePath.IsEmpty())
        return fail(ExportText("/Windows/Exporter/NoOutputName=no free output name"));
    fPolicy.Progress(o.savePath.Name(), 0, 0.0f, comp);
    ZavoRenderSession::FitFrameSize(&doc, o, fPolicy.FrameLimits());
    ZavoRenderSession session(&doc, o);
    switch (session.Open()) {
    case ZavoRenderSession::kOpened:
        break;
    case ZavoRenderSession::kNoFrameImage:
        return fail(ExportText("/Windows/Exporter/NoFrameImage=no memory for the frame"));
    case ZavoRenderSession::kMovieNotOpened: {
        const PF_String reason = ExportText("/Windows/Exporter/CouldNotCreateMovie=the movie could not be created");
        const PF_Error* error = session.MovieError();
        return fail((error ? reason + ": " + error->Reason() : reason).Buffer());
    }
    case ZavoRenderSession::kGIFNotCreated: {
        const PF_String reason = ExportText("/Windows/Exporter/CouldNotCreateGIF=the animated GIF could not be created");
        const PF_String& cause = session.Failure();
        return fail((cause.IsEmpty() ? reason : reason + ": " + cause).Buffer());
    }
    }
    int lastPercent = -1;
    bool paused = false;
    const auto keepGoing = [&](ZavoRenderMgrBase& manager) {
        while (!fStop) {
            if (fPaused != paused) {
                paused = fPaused;
                manager.PauseRendering(paused);
            }
            if (!paused)
                return true;
            if (!WaitWhilePaused())
                return false;
        }
        return false;
    };
    const auto reportProgress = [&](ZavoRenderMgrBase& manager) {
        const int percent = static_cast<int>(std::lround(manager.PercentDone(-1) * 100.0f));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        fPolicy.Progress(o.savePath.Name(), percent, std::chrono::duration<float>(sNow() - started).count(), comp);
    };
    // A stopped movie still gets its soundtrack, unless it would replace a finished file.
    const bool written = session.Run(keepGoing, reportProgress) ? session.Finish(false) : session.FinishStopped();
    if (fStop || written)
        return true;
    const PF_String reason = ExportText("/Windows/Exporter/CouldNotWrite=the output could not be written");
    const PF_String& cause = session.Failure();
    return fail((cause.IsEmpty() ? reason : reason + ": " + cause).Buffer());
}
