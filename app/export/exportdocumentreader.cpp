/*
 * Loads project files one after another on a worker while a modal dialog shows progress, and turns
 * failures into a single alert. Both batch calls go through ReadEachBehindProgress, which owns the
 * loop, the cancel flag and the count behind the bar; they differ only in what they keep of a
 * path, a summary or the document itself. Results gather in a local vector and reach the caller
 * only when the whole list was gone through.
 */
#include "exportdocumentreader.h"
#include "exportapp.h"

#include "apptext.h"
#include "modalprogressrun.h"
#include "pf_smartalert.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavorenderdocument.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <sys/stat.h>

namespace {

// An alert stays readable however many projects fail; the rest are counted.
constexpr size_t kNamedInAlert = 12;

// A FIFO or a device would block the reader for good, beyond Cancel's reach.
bool IsRegularFile(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

ExportDocumentFacts ExportDocumentReader::Read(const PF_Path& path, const ZavoDocPathResolver& sources)
{
    // Both early returns hand these facts back untouched, so fRead stays false and the frame
    // numbers mean nothing; callers test fRead first.
    ExportDocumentFacts facts;
    if (!IsRegularFile(path))
        return facts;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    ZavoDoc doc;
    doc.fPathSources = sources;
    if (documents.Load(&doc, path.Buffer()) != ZavoRenderDocument::kLoaded)
        return facts;
    documents.UseBakedPhysics(&doc, true);
    doc.SetPath(path.Buffer());
    facts.fRead = true;
    facts.fFirstFrame = documents.StartFrame(&doc);
    const int end = documents.EndFrame(&doc);
    // An end frame below 1 counts as unset and the animation's length stands in: end 0 with a
    // length of 120 gives 120. The first frame is the floor, so first 10 with end 5 gives 10 and
    // the range is never reversed.
    facts.fLastFrame = std::max(end < 1 ? documents.AnimDuration(&doc) : end, facts.fFirstFrame);
    // Name and ID are added in the same pass, which keeps the two lists equally long;
    // QueueDocument indexes both with one counter.
    for (int i = 0; i < documents.CountLayerComps(&doc); ++i) {
        facts.fCompNames.push_back(documents.LayerCompName(&doc, i));
        facts.fCompIDs.push_back(documents.LayerCompID(&doc, i));
    }
    return facts;
}

namespace {

// Calls `read` with each path in turn on a worker behind the dialog; false
// when Cancel stopped it.
bool ReadEachBehindProgress(PF_Wnd* owner, const std::vector<PF_Path>& paths,
                            const std::function<void(const PF_Path&, const ZavoDocPathResolver&)>& read)
{
    if (paths.empty())
        return true;
    // Taken here: the worker must not look at the shared controller.
    const ZavoDocPathResolver sources = ZavoDocController::sharedController()->fPathResolver;
    // The worker and the progress callback both reach these locals by reference, hence the
    // atomics. It also means RunBehindDialog must not return before the work has ended.
    std::atomic<size_t> done{0};
    std::atomic<bool> cancel{false};
    ModalProgressRun::RunBehindDialog(
        owner, AppText("/Windows/Main/OpeningDocument=Opening document"), paths.front().Buffer(),
        [&] {
            for (const PF_Path& path : paths) {
                // Cancel is looked at between projects only: a load already under way finishes
                // first.
                if (cancel.load())
                    break;
                read(path, sources);
                // Counted after the read, failed or not, so three of four paths done shows 0.75.
                // The early return for an empty list keeps that division from having a zero
                // divisor.
                done.fetch_add(1);
            }
            return 0;
        },
        &cancel, [&] { return static_cast<double>(done.load()) / static_cast<double>(paths.size()); });
    // A Cancel during the last project still answers false, although every path was read.
    return !cancel.load();
}

}  // namespace

bool ExportDocumentReader::ReadBehindProgress(PF_Wnd* owner, const std::vector<PF_Path>& paths,
                                              std::vector<ExportDocumentFacts>* facts)
{
    std::vector<ExportDocumentFacts> read;
    read.reserve(paths.size());
    const bool done = ReadEachBehindProgress(owner, paths, [&read](const PF_Path& path, const ZavoDocPathResolver& sources) {
        read.push_back(Read(path, sources));
    });
    // Emptied in either case, so entries from an earlier call never survive a cancelled one.
    facts->clear();
    if (done)
        *facts = std::move(read);
    return done;
}

bool ExportDocumentReader::LoadBehindProgress(PF_Wnd* owner, const std::vector<PF_Path>& paths,
                                              std::vector<std::unique_ptr<ZavoDoc>>* docs)
{
    std::vector<std::unique_ptr<ZavoDoc>> loaded;
    loaded.reserve(paths.size());
    const bool done =
        ReadEachBehindProgress(owner, paths, [&loaded](const PF_Path& path, const ZavoDocPathResolver& sources) {
            auto doc = std::make_unique<ZavoDoc>();
            doc->fPathSources = sources;
            if (!IsRegularFile(path) || ZavoRenderDocument::Get().Load(doc.get(), path.Buffer()) != ZavoRenderDocument::kLoaded) {
                // The null holds the place of the failed path: OpenSettings pairs documents and
                // queue items by index.
                loaded.push_back(nullptr);
                return;
            }
            doc->UseBakedPhysics(true, nullptr);
            doc->SetPath(path.Buffer());
            doc->SetName(path.Name().Buffer());
            loaded.push_back(std::move(doc));
        });
    docs->clear();
    if (done)
        *docs = std::move(loaded);
    return done;
}

void ExportDocumentReader::ShowUnreadable(PF_Wnd* owner, const char* single, const char* several,
                                          const std::vector<PF_Path>& paths)
{
    if (paths.empty())
        return;
    std::vector<PF_String> lines;
    lines.reserve(paths.size());
    for (const PF_Path& path : paths)
        lines.emplace_back(path.Buffer());
    ShowListed(owner, paths.size() == 1 ? single : several, lines);
}

void ExportDocumentReader::ShowListed(PF_Wnd* owner, const char* message, const std::vector<PF_String>& lines)
{
    if (lines.empty())
        return;
    PF_String named;
    // With 15 lines, the first 12 are named and the text ends with "and 3 more"; with exactly 12
    // there is no such ending.
    for (size_t i = 0; i < lines.size() && i < kNamedInAlert; ++i)
        named = named + (i > 0 ? "\n" : "") + lines[i];
    if (lines.size() > kNamedInAlert)
        named = named + "\n" +
                PF_String::StringWithFormat(ExportText("/Windows/Exporter/AndMoreProjects=and %d more"),
                                            static_cast<int>(lines.size() - kNamedInAlert));
    PF_SmartAlert::QuickAlert(owner, message, 1, named.Buffer(), nullptr, nullptr);
}
