#pragma once
// One FBX export of the document window: the request its worker thread runs.
#include "pf_path.h"  // held by value

#include <memory>

class ZavoFbxExportJob;
class ZavoWnd;

// Made on the main thread, which copies the document into the job before the
// worker starts, so that the worker never reads what the interface edits.
// Handed to `ExportFBX`, which owns and deletes it.
struct FBXExportData {
    FBXExportData(ZavoWnd* window, std::shared_ptr<ZavoFbxExportJob> job, const PF_Path& path);
    ~FBXExportData();

    ZavoWnd* fWindow;  // receives MainCommand::kFBXExportEnded when the export has ended; not owned
    std::shared_ptr<ZavoFbxExportJob> fJob;  // shared with the window, which may cancel it
    PF_Path fPath;  // the destination
};

// The worker thread's body: bakes and writes the copy, then delivers
// MainCommand::kFBXExportEnded to the window on the main thread, in every case; with "error" holding the
// reason when no file was written and "cancelled" when that was because the job was cancelled.
// Takes ownership of `request`; result 0.
long ExportFBX(void* request);
