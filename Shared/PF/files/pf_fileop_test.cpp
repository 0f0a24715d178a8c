/*
 * Runs one test copy as a chain of messages: a chosen source leads to the folder chooser, the
 * chosen folder starts the copy, and progress reports drive the window until the one marked
 * complete. Between these messages the handler owns the operation's record and the window. It
 * deletes itself at the end, so callers must not touch it after a message that may finish the
 * work. The chooser is shared by all handlers of this kind.
 */
#include "pf_fileop_test.h"

#include "pf_alert.h"
#include "pf_fileop.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_progresswnd.h"

#include <atomic>

namespace {

std::atomic<PF_FileOp_Test::ChooseFolderProc> gChooseFolder{nullptr};

} // namespace

PF_FileOp_Test::ChooseFolderProc PF_FileOp_Test::SetChooseFolderProc(ChooseFolderProc chooser)
{
    return gChooseFolder.exchange(chooser);
}

PF_FileOp_Test::PF_FileOp_Test() : fOperation(nullptr), fProgressWnd(nullptr) {}

PF_FileOp_Test::~PF_FileOp_Test()
{
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    delete fOperation;
    CloseProgress();
}

void PF_FileOp_Test::HandleMessage(PF_Message* message)
{
    if (!message)
        return;
    switch (message->fWhat) {
    case kSourceChosen:
        ChooseDestination(*message);
        break;
    case kDestinationChosen:
        StartCopy(*message);
        break;
    case kCancelPressed:
        // Only sets the flag. The window and the record stay until the final report arrives and
        // ShowProgress clears them away.
        if (fOperation)
            fOperation->fCancel = true;
        break;
    case PF_MessageId::kFileOpProgress:
        ShowProgress(*message);
        break;
    default:
        break;
    }
}

void PF_FileOp_Test::ReportResults(PF_String& text)
{
    PF_AlertInfo info;
    info.fKind = 0;
    info.fMessage = text;
    info.fButton1 = "OK";
    info.fDefaultButton = 0;
    PF_DoAlert(nullptr, info);
    delete this;
}

void PF_FileOp_Test::ChooseDestination(const PF_Message& message)
{
    if (!message.Get("path", &fSourcePath))
        return;
    const ChooseFolderProc chooser = gChooseFolder.load();
    // A chooser may answer before it returns, and the copy may end the handler then.
    if (!chooser || !chooser(nullptr, "Choose a destination folder", this, kDestinationChosen))
        delete this;
}

void PF_FileOp_Test::StartCopy(const PF_Message& message)
{
    PF_String folder;
    // A record that already exists means a copy is under way, so a second answer from the chooser
    // is ignored.
    if (!message.Get("path", &folder) || fOperation)
        return;
    fDestPath = folder;
    fDestPath.Append(fSourcePath.Name());
    fProgressWnd = new PF_ProgressWnd("Copying Item...", nullptr, true, kCancelPressed, "Cancel", this);
    fProgressWnd->CenterOnParentScreen(true);
    fProgressWnd->Show();
    fOperation = new PF_FileOp();
    // When source and destination are the same path, the final report comes during this call, and
    // ShowProgress may have deleted the handler by the time 0 is returned. So the fields are set
    // before it, and no member may be touched after a 0.
    const int result = CopyOrMoveItemAsync(true, fSourcePath, fDestPath, fOperation);
    if (result == 0)
        return;  // running, or already reported and deleted
    CloseProgress();
    delete fOperation;
    fOperation = nullptr;
    PF_String text = PF_String::StringWithFormat("Copy failed with error: %d", result);
    ReportResults(text);
}

void PF_FileOp_Test::ShowProgress(const PF_Message& message)
{
    // Only this handler's own copy: other operations post the same notification.
    if (!fOperation || message.GetPtr("PF_FileOp") != fOperation)
        return;
    float fraction = 0;
    bool complete = false;
    int error = 0;
    message.Get("percentDone", &fraction);
    message.Get("complete", &complete);
    message.Get("Error", &error);
    if (!complete) {
        if (fProgressWnd)
            fProgressWnd->SetValue(fraction * 100);  // the bar counts in percent
        return;
    }
    PF_String text;
    if (error != 0) {
        text = PF_String::StringWithFormat("Operation failed with error: %d", error);
    } else {
        if (fProgressWnd)
            fProgressWnd->SetValue(100);
        text = "Operation successful!";
    }
    CloseProgress();
    delete fOperation;
    // Cleared so that a later report fails the test at the top and the destructor does not delete
    // the record twice.
    fOperation = nullptr;
    // A cancelled copy ends quietly; every ending unregisters and deletes the handler.
    if (error == kPFFileOpCancelled)
        delete this;
    else
        ReportResults(text);
}

void PF_FileOp_Test::CloseProgress()
{
    if (!fProgressWnd)
        return;
    PF_ProgressWnd* window = fProgressWnd;
    // Cleared before closing, so a nested call finds no window to close again.
    fProgressWnd = nullptr;
    window->Close();  // stores the location and shape first
}
