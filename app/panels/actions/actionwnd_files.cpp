// ActionWnd: action files. Export writes the selected actions to files; import
// merges a file's action into a layer and keeps the file connected to the
// document through an external action reference.
#include "actionwnd.h"

#include "actionlist.h"
#include "apptext.h"
#include "duplicateactiondlog.h"
#include "modalprogressrun.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_deletionwatch.h"
#include "pf_error.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_savedialog.h"
#include "pf_smartalert.h"
#include "pf_table.h"
#include "pf_wnd.h"
#include "zavoactiondocument.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavolayer.h"
#include "zavownd.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kExtension = "zavoaction";

bool ItemExists(const PF_Path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path.Buffer()), error) ||
           std::filesystem::is_symlink(std::filesystem::path(path.Buffer()), error);
}

bool FolderExists(const PF_Path& path)
{
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_directory(std::filesystem::path(path.Buffer()), error);
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The name as a file name: trimmed, without path separators, control bytes or
// other unsafe characters, never hidden, cut to length, "Action" when nothing
// is left.
std::string FileNameFor(const char* name)
{
    std::string text = name ? name : "";
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1])))
        --end;
    PF_String safe(text.substr(begin, end - begin).c_str());
    safe.SanitizeFileName(false);
    std::string result = safe.Buffer();
    for (char& c : result) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';  // control bytes make names that shells and listings garble
    }
    if (!result.empty() && result[0] == '.')
        result[0] = '_';
    // A file name holds 255 bytes: a long name is cut on a character boundary,
    // leaving room for a number and the extension.
    constexpr size_t kMaxBytes = 200;
    if (result.size() > kMaxBytes) {
        size_t cut = kMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
            --cut;
        result.resize(cut);
    }
    return result.empty() ? std::string(AppText("/Windows/Actions/Action=Action")) : result;
}

void ReportError(PF_Wnd* window, const char* message, PF_Error* error)
{
    std::unique_ptr<PF_Error> owned(error);
    PF_SmartAlert::QuickAlert(window, message, 1, owned ? owned->Reason().Buffer() : nullptr,
                              AppText("/Strings/OK=OK"), nullptr);
}

}  // namespace

PF_Path ActionWnd::ExportPathInFolder(const PF_Path& folder, const char* name)
{
    const std::string file = FileNameFor(name);
    PF_Path path(folder.Buffer());
    path.Append((file + "." + kExtension).c_str());
    for (int n = 2; ItemExists(path); ++n) {
        path = PF_Path(folder.Buffer());
        path.Append((file + " " + std::to_string(n) + "." + kExtension).c_str());
    }
    return path;
}

// Asks where the action goes: the custom content folder's "Actions" folder,
// a chosen file, or nowhere (an empty path ends the export).
PF_Path ActionWnd::ChooseExportPath(const char* name)
{
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    PF_SmartAlert alert;
    alert.fAlertType = 2;
    alert.fMessageText = AppText("/Windows/Actions/ChooseWhereToSaveThisAction=Choose where to save this action.");
    alert.fExplanation = AppText("/Windows/Actions/ActionsMayBeSavedToContentFolderOrChosenFolder=Actions may be saved "
                                 "to your custom content folder or a folder of your choosing.");
    alert.fButton1 = AppText("/Windows/Actions/SaveInCustomContentFolder=Save To Custom Content Folder");
    alert.fButton2 = AppText("/Strings/Cancel=Cancel");
    alert.fButton3 = AppText("/Windows/Actions/ChooseFolder=Choose Folder...");
    alert.fCancelIndex = 1;
    const int answer = alert.DoAlert(window);
    if (answer == 2) {
        std::unique_ptr<PF_SaveDialog> panel(PF_SaveDialog::saveDialog());
        panel->addAcceptedType(AppText("/Windows/Actions/ActionDoc=Zavo Action"), kExtension, 6);
        // One file's name in the panel's folder, whatever slashes the action's name holds.
        panel->fFileName = (FileNameFor(name) + "." + kExtension).c_str();
        return panel->runModal() ? PF_Path(panel->fChosenPath.Buffer()) : PF_Path("");
    }
    if (answer != 0 || !PF_App::gApp)
        return PF_Path("");
    PF_Path folder = PF_App::gApp->UserSupportFilesFolder(nullptr);
    if (folder.IsEmpty() || !FolderExists(folder)) {
        PF_Message ask(AppMessage::kAskForContentFolder);
        ask.Set("ask", "");
        PF_App::gApp->HandleMessage(&ask);
        folder = PF_App::gApp->UserSupportFilesFolder(nullptr);
        if (folder.IsEmpty() || !FolderExists(folder))
            return PF_Path("");
    }
    folder.Append("Actions");
    if (!FolderExists(folder) && !folder.CreateDir(false, true)) {
        const PF_String reason = std::strerror(errno);
        PF_DoAlert(window, 1, AppText("/Windows/Actions/SaverFailedCreatingActionsFolder=The Actions folder could not be created!"),
                   folder.Buffer(), reason.Buffer(), AppText("/Strings/OK=OK"), nullptr, nullptr);
        return PF_Path("");
    }
    // The action's name never reaches outside the folder nor replaces a file.
    return ExportPathInFolder(folder, name);
}

bool ActionWnd::HandleExport(PF_Path* folder)
{
    if (!fDoc || MainlineSelected())
        return false;
    const std::vector<PF_String> names = SelectedActionNames();
    bool wrote = false;
    // The panel may be closed while a question or an error report is up, and
    // the layer deleted or another made current: the file is of the layer the
    // rows showed, or none is written.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    ZavoDoc* doc = fDoc;
    const PF_String uuid(CurrentLayer() ? CurrentLayer()->UUID() : "");
    for (const PF_String& name : names) {
        const PF_Path path = folder ? ExportPathInFolder(*folder, name.Buffer()) : ChooseExportPath(name.Buffer());
        if (path.IsEmpty() || self.Gone())
            break;
        ZavoLayer* layer = LayerAfterModal(doc, uuid);
        if (!layer || layer != CurrentLayer() || !layer->HasAction(name.Buffer()))
            break;
        // The layer is written on a worker: playback would move its frames meanwhile.
        if (doc->fPlaying)
            SendOwner(MainCommand::kPlayStop);
        ZavoActionDocument document;
        PF_Error* error = nullptr;
        PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
        const bool saved =
            WriteBehindProgress(path, [&] { return document.save(path.Buffer(), doc, name.Buffer(), &error); });
        // A panel closed under the progress took its window along: the failure is told all the same.
        if (saved)
            wrote = true;
        else
            ReportError(self.Gone() ? nullptr : window,
                        AppText("/Windows/Actions/ActionExportError=Error Exporting Action"), error);
        if (self.Gone())
            break;
    }
    return wrote;
}

// A large layer takes seconds to write: the window waits behind a progress
// dialog meanwhile, and the document window holds back a close, a quit or a
// script, which would change the layer under the worker.
bool ActionWnd::WriteBehindProgress(const PF_Path& path, const std::function<bool()>& write)
{
    const PF_String title(AppText("/Windows/Actions/ExportingAction=Exporting Action"));
    if (auto* owner = dynamic_cast<ZavoWnd*>(fOwner))
        return owner->WriteFileBehindProgress(title.Buffer(), path.Buffer(), write);
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    if (!window)
        return write();
    return ModalProgressRun::RunWriteBehindDialog(window, title.Buffer(), path.Buffer(),
                                                  [&] { return write() ? 1 : 0; }) == 1;
}

bool ActionWnd::HasExportableSelection() const
{
    return fDoc && fList->CountItems() > 0 && fList->SelItem() > 0;
}

bool ActionWnd::ReadActionFile(const PF_Path& path, ZavoActionDocument& document)
{
    PF_Error* error = nullptr;
    bool loaded = false;
    // A value of the wrong JSON kind throws out of the reader: it is reported
    // like any other file that cannot be read.
    const auto read = [&] {
        return ZavoDocReader::catchReadFailures([&] { loaded = document.load(path.Buffer(), &error); }, &error) ? 1
                                                                                                                 : 0;
    };
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    // A long file takes seconds to read: the window waits behind a progress dialog meanwhile.
    const bool readable =
        (window ? ModalProgressRun::RunBehindDialog(
                      window, AppText("/Windows/Actions/ImportingAction=Importing Action"), path.Buffer(), read)
                : read()) == 1;
    if (readable && loaded)
        return true;
    ReportError(window, AppText("/Windows/Actions/ActionImportError=Error Importing Action"), error);
    return false;
}

bool ActionWnd::ImportAction(const PF_Path& path, ZavoLayer* layer, bool relative)
{
    if (!layer)
        return false;
    ZavoDoc* doc = fDoc;
    const PF_String uuid(layer->UUID());
    ZavoActionDocument document;
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    if (!ReadActionFile(path, document) || self.Gone())
        return false;
    // The read let timers and posted work run behind its progress dialog.
    if (doc && !(layer = LayerAfterModal(doc, uuid)))
        return false;
    return MergeAction(document, path, layer, relative);
}

bool ActionWnd::MergeAction(ZavoActionDocument& document, const PF_Path& path, ZavoLayer* layer, bool relative,
                            const char* given)
{
    PF_String name = given ? PF_String(given) : document.ActionName();
    if (layer->HasAction(name.Buffer())) {
        ZavoDoc* doc = fDoc;
        const PF_String uuid(layer->UUID());
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        auto* dialog = new DuplicateActionDlog(&name, Layer() ? Layer()->Window() : nullptr, layer);
        if (dialog->DoModal() != PF_Dialog::kOK || self.Gone())
            return false;
        if (doc && (!(layer = LayerAfterModal(doc, uuid)) || layer->HasAction(name.Buffer())))
            return false;
    }
    const PF_String kept(layer->CurrentAction());
    layer->ActivatePose(name.Buffer(), true);
    document.copyChannels(layer, relative);
    layer->ActivatePose(kept.IsEmpty() ? nullptr : kept.Buffer(), true);
    if (fDoc) {
        fDoc->AddActionReference(path.Buffer(), name.Buffer(), layer->UUID(), 0);
        fDoc->SetDirty();
    }
    PF_PathModifiedNotifier::sharedNotifier()->AddPathAppModified(path.Buffer());
    return true;
}

void ActionWnd::ImportPaths(PF_Message* message)
{
    std::vector<PF_String> paths;
    if (PF_Message* several = message->GetMessage("path")) {
        for (int i = 0; i < several->CountKeys(); ++i)
            paths.emplace_back(several->GetKeyName(i));
    } else if (message->HasKey("path")) {
        paths.push_back(message->GetString("path"));
    }
    ZavoLayer* layer = CurrentLayer();
    if (!fDoc || !layer || paths.empty())
        return;
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    fDoc->PrepUndo(nullptr, layer, false);
    // Each file may ask or report in a modal run, during which the layer may go.
    ZavoDoc* doc = fDoc;
    const PF_String uuid(layer->UUID());
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    for (const PF_String& path : paths) {
        layer = LayerAfterModal(doc, uuid);
        if (!layer || !ImportAction(PF_Path(path.Buffer()), layer, false))
            break;
    }
    if (self.Gone())
        return;
    SendSelf(AppMessage::kRefreshPanels);
    SendSelf(AppMessage::kRedrawViews);
}

std::vector<PF_String> ActionWnd::SelectedReferencedNames() const
{
    std::vector<PF_String> names;
    ZavoLayer* layer = CurrentLayer();
    if (!layer)
        return names;
    for (int i = 0; i < fList->NumSelectedItems(); ++i)
        if (!ReferencePath(fDoc, fList->GetSelItem(i), layer->UUID()).IsEmpty())
            names.emplace_back(fList->GetSelItem(i));
    return names;
}

void ActionWnd::ConvertToRelative()
{
    ZavoLayer* layer = CurrentLayer();
    if (!fDoc || !layer)
        return;
    const PF_String kept(layer->CurrentAction());
    const std::vector<PF_String> names = SelectedReferencedNames();
    if (names.empty())
        return;
    fDoc->PrepUndo(nullptr, layer, false);
    ZavoDoc* doc = fDoc;
    const PF_String uuid(layer->UUID());
    for (const PF_String& name : names) {
        // The action goes only once its file has been read again: one that
        // can no longer be read keeps the action as it is.
        const PF_Path path(ReferencePath(fDoc, name.Buffer(), uuid.Buffer()).Buffer());
        ZavoActionDocument document;
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        const bool read = ReadActionFile(path, document);
        // Each read runs behind a progress dialog, during which the panel or the layer may go.
        if (self.Gone() || !(layer = LayerAfterModal(doc, uuid)))
            return;
        if (!read || !layer->HasAction(name.Buffer()))
            continue;
        // The action keeps its name: one imported under another name than its
        // file's would be renamed, or asked for a name, and lost on Cancel.
        DeleteAction(name.Buffer(), layer);
        (void)MergeAction(document, path, layer, true, name.Buffer());
        if (self.Gone())
            return;
    }
    layer->ActivatePose(kept.IsEmpty() ? nullptr : kept.Buffer(), true);
    SendSelf(AppMessage::kRefreshPanels);
    SendSelf(AppMessage::kRedrawViews);
}

void ActionWnd::RemoveExternalConnection()
{
    if (!fDoc || MainlineSelected())
        return;
    const std::vector<PF_String> names = SelectedReferencedNames();
    if (names.empty())
        return;
    ZavoLayer* layer = CurrentLayer();
    fDoc->PrepUndo(nullptr, layer, false);
    fDoc->SetDirty();
    for (const PF_String& name : names)
        PF_PathModifiedNotifier::sharedNotifier()->RemovePathAppModified(
            DeleteReference(fDoc, name.Buffer(), layer->UUID()).Buffer());
}
