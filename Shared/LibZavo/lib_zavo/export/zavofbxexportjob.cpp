#include "zavofbxexportjob.h"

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

bool SetError(PF_Error** error, const std::string& reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(-1, PF_String(reason.c_str()), kErrorDomain);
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

// The main timeline, then each action of the top layer that no bone is named after.
void ZavoFbxExportJob::BakeTimelines()
{
    ZavoDoc& doc = *fCopy;
    ActivateEverywhere(doc, nullptr);
    doc.BakeTimeline(doc.EndFrame());
    // A document without layers has no top layer: the look-up says so on the console.
    ZavoLayer* top = doc.Layer(doc.CountLayers() - 1);
    if (!top)
        return;
    std::vector<std::string> actions;
    for (int i = 0; i < top->CountActions(); ++i)
        if (!top->IsSmartBonePose(top->ActionName(i)))
            actions.emplace_back(top->ActionName(i));
    for (const std::string& action : actions) {
        const int duration = top->PoseDuration(action.c_str());
        ActivateEverywhere(doc, action.c_str());
        doc.BakeTimeline(duration);
    }
    ActivateEverywhere(doc, nullptr);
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
    BakeTimelines();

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
