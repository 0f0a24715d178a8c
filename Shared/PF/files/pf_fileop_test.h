#pragma once
#include "pf_handler.h"
#include "pf_messageids.h"
#include "pf_path.h"

class PF_FileOp;
class PF_ProgressWnd;
class PF_Wnd;

// A developer's check of the asynchronous file copy: given a source (message
// kSourceChosen with "path"), it asks for a destination folder, copies the item
// there with a progress window that can cancel it, reports the outcome in an alert
// and deletes itself. Whoever makes it registers it for
// PF_MessageId::kFileOpProgress; it unregisters itself when it goes.
class PF_FileOp_Test : public PF_Handler {
public:
    enum : int {
        kSourceChosen = 100000,
        kDestinationChosen = 100002,
        kCancelPressed = 100004,
    };

    // How the handler asks for a folder: the shape of the application's folder
    // chooser, which sends `handler` a message `code` with "path" and returns true
    // when the user chose one. Until the application installs its chooser, none
    // exists and asking counts as a dismissed chooser.
    using ChooseFolderProc = bool (*)(PF_Wnd* parent, const char* title, PF_Handler* handler, int code);
    // Null removes the chooser; returns the one it replaces.
    static ChooseFolderProc SetChooseFolderProc(ChooseFolderProc chooser);

    PF_FileOp_Test();
    // Unregisters from the notification centre, stops a running copy (it then
    // reports no more) and closes the progress window.
    ~PF_FileOp_Test() override;

    // May delete the handler: nothing of it is touched after a message that ends it.
    void HandleMessage(PF_Message* message) override;
    // Shows `text` in an alert, then deletes the handler.
    void ReportResults(PF_String& text);

private:
    void ChooseDestination(const PF_Message& message);
    void StartCopy(const PF_Message& message);
    void ShowProgress(const PF_Message& message);
    void CloseProgress();

    PF_Path fSourcePath;
    PF_Path fDestPath;
    PF_FileOp* fOperation;         // owned, may be null
    PF_ProgressWnd* fProgressWnd;  // open progress window, may be null
};
