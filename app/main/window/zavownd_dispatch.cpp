// ZavoWnd: the routing of every command identifier that reaches the window.
#include "zavownd.h"

#include "aboutscripts.h"
#include "mainlayer.h"
#include "modalwindows.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_simpledialog.h"
#include "timelinechannelshow.h"
#include "toolscript.h"
#include "toolwnd.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavolayerchannel.h"
#include "zavomessageids.h"
#include "zavopanel.h"

#include <algorithm>
#include <iterator>

namespace {

bool Within(int what, int low, int high)
{
    return what >= low && what <= high;
}

// Whether `what` is one of the `count` ids from `first`.
bool InRange(int what, int first, int count)
{
    return what >= first && what < first + count;
}

// Identifiers the window swallows without any action.
bool IsDropped(int what)
{
    return what == MainCommand::kFileSpare || what == MainCommand::kWindowSpare ||
        what == MainCommand::kAnimationSpareA || what == ZavoMessageId::kCurrentFrameChanged;
}

// Identifiers that the later panels, dialogs and commands handle: the File
// commands beyond the document life cycle, the Window and Help commands and
// the application menu.
bool IsLaterCommand(int what)
{
    if (what > MainCommand::kFileExportAsVersion10File && what <= MainCommand::kImportActions &&
        what != MainCommand::kFileExportStyles && what != MainCommand::kImportZavoStyles)
        return !IsDropped(what);
    if (what == MainCommand::kFileClearMenu)
        return true;
    if (Within(what, MainCommand::kScriptsInstallScript, MainCommand::kScriptsScriptingDocumentation) ||
        Within(what, MainCommand::kWindowDockingTools, MainCommand::kWindowActions) ||
        what == MainCommand::kLibraryButton || what == MainCommand::kFileBatchExport)
        return true;
    if (Within(what, MainCommand::kHelpHelp, MainCommand::kHelpCommunityForums) ||
        Within(what, MainCommand::kTestRoundtripThisDocument, MainCommand::kConvertJSONToCompressed) ||
        Within(what, MainCommand::kDoTest, MainCommand::kTableDemo) || what == MainCommand::kBuildLuaDocs)
        return true;
    return what == PF_MessageId::kAbout || what == PF_MessageId::kPreferences ||
           what == PF_MessageId::kInputDeviceEvent;
}

// What must wait while an open or a save serves the event loop for its
// worker: the File commands, the recent and template items, the autosave
// tick, quitting and the requests about documents.
bool IsHeldWhileBusy(int what)
{
    if (Within(what, MainCommand::kFileNew, MainCommand::kFileExportAsVersion11File) ||
        Within(what, MainCommand::kFirstRecentFile, MainCommand::kFileClearMenu) ||
        InRange(what, MainLayer::kFirstTemplate, MainLayer::kTemplateCount))
        return true;
    if (what == PF_MessageId::kQuit || what == MainCommand::kAutosaveTick || what == MainCommand::kRunOpenedScript)
        return true;
    const int notices[] = {AppNotice::kDocumentActivated,
                           AppNotice::kDocumentClosed,
                           MainCommand::kRequestSave,
                           MainCommand::kRequestRevert,
                           MainCommand::kRequestExportAnimation,
                           MainCommand::kRequestExportAnimationAgain,
                           MainCommand::kRequestQueueExport,
                           MainCommand::kRequestBatchExport};
    return std::find(std::begin(notices), std::end(notices), what) != std::end(notices);
}

// What makes the viewports anew for another document, or puts a file panel
// or a question over the canvas: New, Open's panel, Close, Revert and the
// recent and template items. Under a drag in the canvas the dragged viewport
// would go, or stop hearing the pointer, before its tool heard the release.
bool ReplacesViewports(const PF_Message& message)
{
    const int what = message.fWhat;
    if (what == PF_MessageId::kFileOpen)
        return !message.HasKey("path");
    return what == MainCommand::kFileNew || what == MainCommand::kFileClose || what == MainCommand::kFileCloseAll ||
           what == MainCommand::kFileRevert || InRange(what, MainCommand::kFirstRecentFile, MainCommand::kRecentFileCount) ||
           InRange(what, MainLayer::kFirstTemplate, MainLayer::kTemplateCount);
}

}  // namespace

const std::vector<ToolScript*>& ZavoWnd::PaletteTools() const
{
    static const std::vector<ToolScript*> kNone;
    return fMainLayer ? fMainLayer->RelevantTools() : kNone;
}

void ZavoWnd::PassToPanels(PF_Message* message)
{
    if (fCommandSink)
        fCommandSink->HandleMessage(message);
}

// The ranges first, then the single identifiers; what is left takes the
// default chain to the application.
void ZavoWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (DefersDocumentRequest(message))
        return;
    if (fBusy > 0 && IsHeldWhileBusy(what)) {
        // An open or save waits for its worker: a file to open and a quit
        // follow it, the rest waits for the user again.
        if (what == PF_MessageId::kFileOpen && message->HasKey("path"))
            OpenCommand(message);
        // A dialog held the documents: the close waits for it, as CloseCommand's does.
        if (what == MainCommand::kFileClose && fDoc && ModalRunIsUp())
            PostDocumentNotice(AppNotice::kDocumentClosed, fDoc);
        fQuitDeferred = fQuitDeferred || what == PF_MessageId::kQuit;
        if (what == AppNotice::kDocumentActivated)
            ActivateTabOf(fDoc);  // the tab clicked meanwhile gives way to the document in front
        return;
    }
    if (fMainLayer && fMainLayer->ViewHoldsMouse() && ReplacesViewports(*message)) {
        PF_Beep();
        return;
    }
    if (Within(what, TimelineChannelShow::kFirstID, ZavoLayerChannel::kLastDocumentID)) {
        if (fTimelineWnd)
            fTimelineWnd->AddKey(what);
        return;
    }
    if (Within(what, ToolWnd::kFirstToolCommand, ToolWnd::kLastToolCommand)) {
        const std::vector<ToolScript*>& tools = PaletteTools();
        const size_t index = static_cast<size_t>(what - ToolWnd::kFirstToolCommand);
        ToolScript* tool = index < tools.size() ? tools[index] : nullptr;
        if (!tool || !fMainLayer)
            return;
        if (tool->fButton) {
            fMainLayer->HandleMessage(message);
            return;
        }
        fLastTool = tool;
        fMainLayer->ActivateTool(tool);
        return;
    }
    if (Within(what, PF_SimpleDialog::kScriptMessageFirst, PF_SimpleDialog::kScriptMessageLast)) {
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        return;
    }
    if (InRange(what, MainCommand::kFirstRecentFile, MainCommand::kRecentFileCount)) {
        const int index = what - MainCommand::kFirstRecentFile;
        if (index < fRecentFiles.Count() && fRecentFiles[index][0] != '\0')
            OpenFile(fRecentFiles[index], false);
        return;
    }
    if (HandleDeveloperCommand(message))
        return;
    if (IsDropped(what) || HandleInternalMessage(message) || HandlePanelCommand(message) || HandleFileCommand(message) ||
        HandleMissingFileMessage(message) || HandleDocumentNotification(message))
        return;
    if (HandleProjectCommand(message) || HandleWorkspaceCommand(message) || HandleScriptCommand(message) ||
        HandleHelpCommand(message) || HandlePreviewCommand(message) || HandleExportCommand(message) ||
        HandleImportCommand(message))
        return;
    switch (what) {
    case MainCommand::kFileNew:
        OnFileNew();
        return;
    case MainCommand::kFileExportAnimation:
        OnExportAnimation();
        return;
    case MainCommand::kFileExportFBX:
        ExportFBXCommand(message);
        return;
    case PF_MessageId::kQuit:
        sPostQuitRequest();  // the one quit path: every document is asked first
        return;
    case MainCommand::kHelpAboutScripts:
        if (fApp && fApp->fScriptManager)
            AboutScripts::Run(*fApp->fScriptManager, this);
        return;
    default:
        break;
    }
    if (IsLaterCommand(what)) {
        PassToPanels(message);
        return;
    }
    PF_Wnd::HandleMessage(message);
}
