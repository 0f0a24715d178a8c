// ZavoWnd: the File commands Open, Close, Close All, Save As, Save All and
// Revert around the window's own open, save and close, and the routing of the
// document life cycle's other commands and messages.
#include "zavownd.h"

#include "apptext.h"
#include "modalwindows.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"
#include "zavopanel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRevertAnswer = 0;

}  // namespace

// Saving onto the file of an open document is refused.
void ZavoWnd::ShowInUseAlert(const PF_Path& path)
{
    PF_String explanation(
        AppText("/Windows/Main/TheDocumentIsInUse=An existing document named %s is currently open."));
    const PF_String quoted = PF_String("\"") + path.Name() + "\"";
    explanation.ReplaceString("%s", quoted.Buffer());
    explanation += " ";
    explanation += AppText("/Windows/Main/CloseOpenDocOrTryDifferentName=Close the open document or choose a "
                           "different name and try again.");
    PF_DoAlert(this, 1, AppText("/Windows/Main/ThisDocumentCouldNotBeSaved=This document could not be saved!"),
               explanation.Buffer(), nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
}

PF_String ZavoWnd::OpenPanelPatterns()
{
    PF_String patterns("*.zavo;*.zavoproj;*.orvia;*.orviaproj;*.orva;*.dorv;*.glintreel;*.zavobrush;*.orviastyle;"
                       "*.zavostyle;*.lua;*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif;");
    patterns += PF_ImageIo::_ReadFormatList;
    patterns += ";*.tif;*.tiff;*.exr;*.psd";
    return patterns;
}

bool ZavoWnd::HandleFileCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case PF_MessageId::kFileOpen:
        OpenCommand(message);
        return true;
    case MainCommand::kFileClose:
        CloseCommand();
        return true;
    case MainCommand::kFileCloseAll: {
        const std::vector<ZavoDoc*> documents = [this] {
            std::vector<ZavoDoc*> all;
            for (int i = 0; i < DocumentCount(); ++i)
                all.push_back(DocumentAt(i));
            return all;
        }();
        for (ZavoDoc* doc : documents)
            PostDocumentNotice(AppNotice::kDocumentClosed, doc);
        return true;
    }
    case MainCommand::kFileSave:
        OnFileSave(false);
        return true;
    case MainCommand::kFileSaveAs:
        SaveAsCommand(message);
        return true;
    case MainCommand::kFileSaveAll:
        SaveAllCommand();
        return true;
    case MainCommand::kFileRevert:
        RevertCommand();
        return true;
    case MainCommand::kFileGatherMedia:
        GatherMediaCommand();
        return true;
    case MainCommand::kFileExportAsVersion9File:
    case MainCommand::kFileExportAsVersion10File:
        ExportPreviousVersionCommand(message);
        return true;
    case MainCommand::kFileExportAsVersion11File:
        ExportVersion11Command();
        return true;
    case MainCommand::kFileExportStyles:
    case MainCommand::kImportZavoStyles:
        StylesCommand(message);
        return true;
    case MainCommand::kAutosaveTick:
        OnAutosaveTick();
        return true;
    case MainCommand::kRunOpenedScript:
        RunOpenedScript();
        return true;
    case MainCommand::kWatchedFileChanged:
        OnWatchedFileChanged(message);
        return true;
    default:
        return false;
    }
}

void ZavoWnd::OpenCommand(PF_Message* message)
{
    if (PF_Message* files = message->GetMessage("path")) {
        std::vector<std::string> paths;
        for (int i = 0; i < files->CountKeys(); ++i)
            paths.emplace_back(files->GetKeyName(i));
        const int refused = fRefusedForLimit;
        for (size_t i = 0; i < paths.size() && fRefusedForLimit == refused; ++i)
            OpenFile(paths[i].c_str(), false);
        return;
    }
    if (message->HasKey("path")) {
        OpenFile(message->GetString("path").Buffer(), message->GetBool("template"));
        return;
    }
    PF_App::OpenFileDialog(this, AppText("/Windows/Main/Open=Open"), this, PF_MessageId::kFileOpen,
                           OpenPanelPatterns().Buffer(), nullptr, nullptr, true);
}

// Another window of the application that has the keyboard and a close box
// closes instead of the current document; a progress window without one
// stays with the work it shows. Asked for while a dialog runs, the close
// waits for it as one from the document's tab does.
void ZavoWnd::CloseCommand()
{
    PF_Wnd* key = PF_Wnd::KeyWindow();
    if (key && key != this && !key->IsModal() && key->HasCloseBox()) {
        if (key->CloseOK())
            key->CloseWhenIdle();
        return;
    }
    if (fDoc && ModalRunIsUp()) {
        PostDocumentNotice(AppNotice::kDocumentClosed, fDoc);
        return;
    }
    OnFileClose();
}

void ZavoWnd::SaveAsCommand(PF_Message* message)
{
    if (!fDoc)
        return;
    if (!message->HasKey("path")) {
        OnFileSave(true);
        return;
    }
    // A script may name the file relative to the folder the program runs in:
    // the document keeps its whole name, which the next start (the last saved
    // document) and the recent files take wherever they were started.
    PF_Path path(message->GetString("path"));
    if (!path.IsEmpty())
        path.AbsolutePath();
    if (DocumentIsOpen(path.Buffer()) >= 0) {
        ShowInUseAlert(path);
        return;
    }
    int format = ZavoGlobals::ZavoDocumentFileFormat;
    if (message->HasKey("documentformat"))
        format = message->GetInt("documentformat");
    if (format == 0)
        format = 1;
    ZavoDoc* doc = fDoc;
    const PF_Path ownPath = doc->Path();
    const bool wasDirty = doc->fDirty;
    if (format == 1 || format == 3) {
        // A failed save leaves the document with the file, name and changes it
        // had: the file it names is still the good one.
        const PF_String ownName = doc->Name();
        doc->SetPath(path.Buffer());
        doc->SetName(path.Name().Buffer());
        if (!OnFileSave(false) && IsOpenDocument(doc)) {
            doc->SetPath(ownPath.Buffer());
            doc->SetName(ownName.Buffer());
            doc->fDirty = wasDirty;
        }
        return;
    }
    // Another format writes a copy; the document keeps its own file and name.
    // A file handed over while the worker writes or the failure is shown
    // opens after it: opened then, it would write the view state of the
    // document the worker is reading.
    ++fBusy;
    PF_Error* error = nullptr;
    const bool saved = ZavoDocController::sharedController()->saveDocument(doc, this, path.Buffer(), format, "", false,
                                                                            nullptr, 0, false, &error);
    const std::unique_ptr<PF_Error> failure(error);
    doc->SetPath(ownPath.Buffer());
    doc->fDirty = wasDirty;
    if (!saved)
        ShowFailedSaveAlert(failure.get());
    --fBusy;
    OpenDeferredFiles();
}

bool ZavoWnd::IsOpenDocument(const ZavoDoc* doc) const
{
    return std::any_of(fDocs.begin(), fDocs.end(), [doc](const auto& open) { return open.get() == doc; });
}

void ZavoWnd::ActivateTabOf(ZavoDoc* doc)
{
    if (!fDocumentTabWnd)
        return;
    const int position = fDocumentTabWnd->DocumentPosition(doc);
    if (position >= 0)
        fDocumentTabWnd->ActivateTab(fDocumentTabWnd->TabShowing(position));
}

void ZavoWnd::PostDocumentNotice(int what, ZavoDoc* doc)
{
    PF_Message notice(what);
    notice.SetPtr("ZavoDoc", doc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

void ZavoWnd::SaveAllCommand()
{
    ZavoDoc* current = fDoc;
    for (int i = 0; i < DocumentCount(); ++i) {
        ZavoDoc* doc = DocumentAt(i);
        ActivateTabOf(doc);
        PostDocumentNotice(AppNotice::kDocumentActivated, doc);
        if (fDoc == doc) {
            PF_Message save(MainCommand::kFileSave);
            HandleMessage(&save);
        }
    }
    if (current) {
        ActivateTabOf(current);
        PostDocumentNotice(AppNotice::kDocumentActivated, current);
    }
}

// A file handed over while the question is up opens after the revert, which
// goes on with the document it was asked for.
void ZavoWnd::RevertCommand()
{
    if (!fDoc)
        return;
    ++fBusy;
    if (ConfirmRevert())
        RevertCurrentDocument();
    --fBusy;
    OpenDeferredFiles();
}

bool ZavoWnd::ConfirmRevert()
{
    if (ZavoGlobals::ConfirmRevertDocument) {
        PF_AlertInfo info;
        info.fKind = 1;
        info.fMessage =
            AppText("/Windows/Main/AreYouSureYouWantToRevert=Are you sure you want to revert the current document?");
        info.fExplanation = AppText("/Windows/Main/ThisOperationCannotBeUndone=This operation cannot be undone.");
        info.fButton1 = AppText("/Windows/Main/Revert=Revert");
        info.fButton2 = AppText("/Strings/Cancel=Cancel");
        info.fButtonCount = 2;
        info.fDefaultButton = -1;  // a revert cannot be undone: Return does not take it
        info.fCheckBoxTitle = AppText("/Windows/Main/DontAskAgain=Dont ask again");
        if (PF_DoAlert(this, info) != kRevertAnswer)
            return false;
        ZavoGlobals::ConfirmRevertDocument = !info.fCheckBoxValue;
    }
    return true;
}

// Only a document never saved becomes a new untitled one: one whose file is
// gone or a folder now has nothing to go back to, and its changes stay.
void ZavoWnd::RevertCurrentDocument()
{
    int tab = -1;
    if (fDocumentTabWnd)
        tab = fDocumentTabWnd->TabShowing(fDocumentTabWnd->DocumentPosition(fDoc));
    const PF_Path path = fDoc->Path();
    std::unique_ptr<ZavoDoc> reread;
    if (!path.IsEmpty() && !(reread = ReadDocumentAgain(path)))
        return;
    fDoc->fDirty = false;
    if (!OnFileClose()) {
        if (reread)
            ZavoDocController::sharedController()->closeDocument(reread.get());
        return;
    }
    if (reread)
        OpenReadDocument(std::move(reread), path);
    else
        OnFileNew();
    if (fDocumentTabWnd && fDoc && tab >= 0) {
        const int now = fDocumentTabWnd->TabShowing(fDocumentTabWnd->DocumentPosition(fDoc));
        if (now >= 0)
            fDocumentTabWnd->MoveTab(now, tab);
    }
}
