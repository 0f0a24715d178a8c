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
    facts.fLastFrame = std::max(end < 1 ? documents.AnimDuration(&doc) : end, facts.fFirstFrame);
    for (int i = 0; i < documents.CountLayerComps(&doc); ++i) {
        facts.fCompNames.push_back(documents.LayerCompName(&doc, i));
        facts.fCompIDs.push_back(documents.LayerCompID(&doc, i));
    }
    return facts;
}

bool ExportDocumentReader::ReadBehindProgress(PF_Wnd* owner, const std::vector<PF_Path>& paths,
                                              std::vector<ExportDocumentFacts>* facts)
{
    facts->clear();
    if (paths.empty())
        return true;
    // Taken here: the worker must not look at the shared controller.
    const ZavoDocPathResolver sources = ZavoDocController::sharedController()->fPathResolver;
    std::vector<ExportDocumentFacts> read;
    read.reserve(paths.size());
    std::atomic<size_t> done{0};
    std::atomic<bool> cancel{false};
    ModalProgressRun::RunBehindDialog(
        owner, AppText("/Windows/Main/OpeningDocument=Opening document"), paths.front().Buffer(),
        [&] {
            for (const PF_Path& path : paths) {
                if (cancel.load())
                    break;
                read.push_back(Read(path, sources));
                done.store(read.size());
            }
            return 0;
        },
        &cancel, [&] { return static_cast<double>(done.load()) / static_cast<double>(paths.size()); });
    if (cancel.load())
        return false;
    *facts = std::move(read);
    return true;
}

void ExportDocumentReader::ShowUnreadable(PF_Wnd* owner, const char* single, const char* several,
                                          const std::vector<PF_Path>& paths)
{
    if (paths.empty())
        return;
    PF_String named;
    for (size_t i = 0; i < paths.size() && i < kNamedInAlert; ++i)
        named = named + (i > 0 ? "\n" : "") + paths[i].Buffer();
    if (paths.size() > kNamedInAlert)
        named = named + "\n" +
                PF_String::StringWithFormat(ExportText("/Windows/Exporter/AndMoreProjects=and %d more"),
                                            static_cast<int>(paths.size() - kNamedInAlert));
    PF_SmartAlert::QuickAlert(owner, paths.size() == 1 ? single : several, 1, named.Buffer(), nullptr, nullptr);
}
