/*
 * Runs one export on a worker thread and turns its outcome into a single message for the window.
 */
#include "fbxexportdata.h"

#include "pf_crossthreadmessages.h"
#include "pf_error.h"
#include "pf_message.h"
#include "zavocommands.h"
#include "zavofbxexportjob.h"
#include "zavownd.h"

FBXExportData::FBXExportData(ZavoWnd* window, std::shared_ptr<ZavoFbxExportJob> job, const PF_Path& path)
    : fWindow(window), fJob(std::move(job)), fPath(path)
{
}

FBXExportData::~FBXExportData() = default;

long ExportFBX(void* request)
{
    std::unique_ptr<FBXExportData> data(static_cast<FBXExportData*>(request));
    auto* ended = new PF_Message(MainCommand::kFBXExportEnded);
    PF_Error* rawError = nullptr;
    const bool written = data->fJob && data->fJob->Run(&rawError);
    const std::unique_ptr<PF_Error> error(rawError);
    // A null job also counts as not written and gets the fallback text, since no error object
    // exists then.
    if (!written)
        ended->Set("error", error ? error->Reason().Buffer() : "The file could not be written.");
    if (error && error->Code() == ZavoFbxExportJob::kErrCancelled)
        ended->Set("cancelled", true);
    // Gives up the worker's share of the job first, so it holds none when the window handles the
    // message.
    data->fJob.reset();
    // The window stays until the message has been handled or dropped.
    PF_CrossThreadMessages::Post(data->fWindow, ended, true);
    return 0;
}
