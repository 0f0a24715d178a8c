#include "zavofbxexportjob.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pf_arraylist.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_path.h"
#include "zavodoc.h"
#include "zavofbxexport.h"
#include "zavolayer.h"

namespace {

constexpr const char* kErrorDomain = "ZavoFBXExport";

bool SetError(PF_Error** error, const std::string& reason, int code = -1)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, PF_String(reason.c_str()), kErrorDomain);
    return false;
}

// A new private folder (mode 0700) beside `path`; empty when none can be made.
std::string MakeImageFolderBeside(const std::string& path)
{
    const std::string parent = PF_Path(path.c_str()).Parent().Buffer();
    const std::string pattern = (parent.empty() ? std::string(".") : parent) + "/.zavo-fbx-images-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// The image lists the image layers fill during an export: path objects, owned here.
struct ImageLists {
    PF_ArrayList sources;
    PF_ArrayList destinations;
    ~ImageLists()
    {
        for (PF_ArrayList* list : {&sources, &destinations})
            for (int i = 0; i < list->Count(); ++i)
                delete static_cast<PF_Path*>(list->ItemAt(i));
    }
};

void ActivateEverywhere(ZavoDoc& doc, const char* action)
{
    doc.SetCurrentDocAction(action ? action : "");
    for (int i = 0; i < doc.CountLayers(); ++i)
        doc.Layer(i)->ActivatePose(action, true);
}

// The frames one timeline of `duration` frames bakes.
long long FramesBaked(int duration)
{
    return std::clamp(duration, 0, ZavoDoc::kFarthestBakedFrame);
}

}  // namespace

ZavoFbxExportJob::ZavoFbxExportJob(const ZavoDoc& doc, const char* path) : fPath(path ? path : "")
{
    ++ZavoDoc::suppressNotifications;
    fCopy = std::make_unique<ZavoDoc>(doc, true);
    --ZavoDoc::suppressNotifications;
    fCopy->SetName(doc.Name().Buffer());
}

// A copy that was never run goes wherever the job ends, as the worker's own.
ZavoFbxExportJob::~ZavoFbxExportJob()
{
    const WorkerSettings::Scope scope(fSettings);
    fCopy.reset();
}

// One timeline, counted towards the progress; false once cancelled.
bool ZavoFbxExportJob::BakeTimeline(int duration)
{
    const long long before = fFramesBaked;
    fCopy->BakeTimeline(duration, [&](int frame) {
        fFramesBaked = before + frame;
        fProgress.store(float(double(fFramesBaked) / double(std::max(fFramesToBake, 1LL))));
        return !fCancelled.load();
    });
    fFramesBaked = before + FramesBaked(duration);
    return !fCancelled.load();
}

// The main timeline, then each action of the top layer that no bone is named after;
// false once cancelled.
bool ZavoFbxExportJob::BakeTimelines()
{
    ZavoDoc& doc = *fCopy;
    // A document without layers has no top layer: the look-up says so on the console.
    ZavoLayer* top = doc.Layer(doc.CountLayers() - 1);
    std::vector<std::string> actions;
    for (int i = 0; top && i < top->CountActions(); ++i)
        if (!top->IsSmartBonePose(top->ActionName(i)))
            actions.emplace_back(top->ActionName(i));
    fFramesToBake = FramesBaked(doc.EndFrame());
    for (const std::string& action : actions)
        fFramesToBake += FramesBaked(top->PoseDuration(action.c_str()));

    ActivateEverywhere(doc, nullptr);
    bool baked = BakeTimeline(doc.EndFrame());
    for (size_t i = 0; baked && i < actions.size(); ++i) {
        const int duration = top->PoseDuration(actions[i].c_str());
        ActivateEverywhere(doc, actions[i].c_str());
        baked = BakeTimeline(duration);
    }
    ActivateEverywhere(doc, nullptr);
    return baked;
}

bool ZavoFbxExportJob::Run(PF_Error** error)
{
    const WorkerSettings::Scope scope(fSettings);
    if (!fCopy)
        return SetError(error, "The export has already run");
    if (fPath.empty())
        return SetError(error, "No file name given");
    // Only a folder made here is removed afterwards, never one the user owns.
    const std::string images = MakeImageFolderBeside(fPath);
    if (images.empty())
        return SetError(error, "Cannot create a folder beside \"" + fPath + "\"");

    fCopy->UseBakedPhysics(true, nullptr);
    if (!BakeTimelines()) {
        fCopy.reset();
        PF_Path(images.c_str()).RemoveDir(false);
        return SetError(error, "The export was cancelled", kErrCancelled);
    }

    ImageLists lists;
    PF_Message options;
    options.Set("path", fPath.c_str());
    options.Set("htmlFolderPath", images.c_str());
    options.SetPtr("imageSourceList", &lists.sources);
    options.SetPtr("imageDestinationList", &lists.destinations);
    options.Set("scaleImages", true);
    PF_MemStream stream;  // the layers write nothing to it for FBX
    stream.OpenWrite(1024);
    const bool written = ExportDocumentFBX(*fCopy, &stream, &options, error);
    fCopy.reset();
    PF_Path(images.c_str()).RemoveDir(false);
    return written;
}
