// ZavoWnd: Export As Previous Version writes the current document in a format
// older versions read, without changing its path, name or modified state.
#include "zavownd.h"

#include "apptext.h"
#include "openfilehandler.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_message.h"
#include "pf_savedialog.h"
#include "zavocommands.h"
#include "zavodoccontrollerhost.h"
#include "zavodoc.h"

#include <memory>

namespace {

constexpr int kLegacyTextType = 20;
constexpr int kVersion11Type = 10;
constexpr int kLegacyVersion9 = 37;
constexpr int kLegacyVersion10 = 46;

PF_String CreatorText()
{
    PF_String text("Created in Zavo ");
    if (PF_App::gApp)
        text += PF_App::gApp->fVersionString;
    text += ", Copyright 2026 Hollin Works. All rights reserved.";
    return text;
}

// The path with the legacy extension, added when the name has none.
PF_Path LegacyPath(const PF_String& chosen)
{
    PF_Path path = PF_DocumentFormat::CorrectPathForType(chosen.Buffer(), kLegacyTextType);
    const PF_String extension = PF_DocumentFormat::FileExtensionForType(kLegacyTextType, false);
    if (!(path.Extension() == extension))
        path.AddExtension(extension.Buffer());
    return path;
}

// Runs on a worker; answers 1 when the whole file was written.
int WriteLegacyDocument(ZavoDoc& doc, const PF_Path& path, const PF_String& creator, int version, PF_Error** error)
{
    PF_FileStream stream;
    const bool opened = stream.Open(path.Buffer(), "w+") == 0;
    if (opened)
        doc.SaveToStream(&stream, creator.Buffer(), false, nullptr, version);
    return stream.Close(error) && opened ? 1 : 0;
}

// The file the user chooses in the panel, empty when it is closed without one.
PF_String ChosenLegacyPath(PF_Wnd* window, const ZavoDoc& doc, bool version9)
{
    const PF_Path base = doc.Path().IsEmpty() ? PF_Path(doc.Name()) : doc.Path();
    const PF_Path corrected = LegacyPath(base);
    const PF_String name = corrected.Name().IsEmpty() ? PF_String(corrected) : corrected.Name();
    OpenFileHandler chosen;
    PF_App::SaveFileDialog(window,
                           AppText(version9 ? "/Windows/Main/ExportAsVersion9File=Export As Version 9 File"
                                            : "/Windows/Main/ExportAsVersion10File=Export As Version 10 File"),
                           &chosen, OpenFileHandler::kChosenPath, name.Buffer(), corrected.Parent().Buffer());
    return chosen.fPath;
}

PF_Path ChosenVersion11Path(const ZavoDoc& doc)
{
    std::unique_ptr<PF_SaveDialog> panel(PF_SaveDialog::saveDialog());
    panel->fFormatType = kVersion11Type;
    panel->fFileName = PF_DocumentFormat::CorrectPathForType(doc.Name().Buffer(), kVersion11Type);
    panel->fStartFolder = doc.Path().Parent();
    if (!panel->runModal())
        return PF_Path();
    // A legacy extension typed with the name would pick the legacy text writer.
    const PF_Path chosen(panel->fChosenPath);
    return PF_DocumentFormat::IsLegacyExtension(chosen.Extension())
               ? PF_DocumentFormat::CorrectPathForType(chosen.Buffer(), kVersion11Type)
               : chosen;
}

}  // namespace

// A big document takes seconds to write: the write runs on a worker behind
// the progress window of a save. Meanwhile the main thread only answers what
// the worker asks of it; drawing, timers and scripts would read or edit the
// document under the writer.
int ZavoWnd::WriteBehindProgress(const std::function<int()>& write, const PF_Path& path, const char* title,
                                 const char* doing)
{
    ZavoDocControllerHost& host = ZavoDocControllerHost::Installed();
    PF_String message(doing ? doing : AppText("/Windows/Main/Saving=Saving: "));
    message += path.Name();
    host.BeginProgress(this, title ? title : AppText("/Windows/Main/SavingDocument=Saving document"), message.Buffer());
    const int result = RunOnWorker(write, [&host] {
        host.ServeMainThread();
        host.RefreshProgress();
    });
    host.EndProgress();
    OpenDeferredFiles();
    return result;
}

// The legacy file goes through a temporary file renamed over the target, so
// a failed write keeps what was there; the path checked is the one written.
// A file handed over while the panel or an alert is up opens after the
// export, which writes the document it was asked for.
void ZavoWnd::ExportPreviousVersionCommand(PF_Message* message)
{
    ZavoDoc* doc = fDoc;
    if (!doc)
        return;
    const bool version9 = message->fWhat == MainCommand::kFileExportAsVersion9File;
    const int version = version9 ? kLegacyVersion9 : kLegacyVersion10;
    const PF_String creator = CreatorText();
    ++fBusy;
    const PF_String chosen =
        message->HasKey("path") ? message->GetString("path") : ChosenLegacyPath(this, *doc, version9);
    const PF_Path path = LegacyPath(chosen);
    if (!chosen.IsEmpty() && DocumentIsOpen(path.Buffer()) >= 0) {
        ShowInUseAlert(path);
    } else if (!chosen.IsEmpty()) {
        PF_Error* rawError = nullptr;
        const int written = WriteBehindProgress(
            [doc, &path, &creator, &rawError, version] {
                return WriteLegacyDocument(*doc, path, creator, version, &rawError);
            },
            path);
        const std::unique_ptr<PF_Error> failure(rawError);
        if (written == 0)
            ShowFailedSaveAlert(path, failure.get());
    }
    --fBusy;
    OpenDeferredFiles();
}

// As with the earlier versions, a file handed over meanwhile opens after it.
void ZavoWnd::ExportVersion11Command()
{
    ZavoDoc* doc = fDoc;
    if (!doc)
        return;
    ++fBusy;
    const PF_Path path = ChosenVersion11Path(*doc);
    if (!path.IsEmpty() && DocumentIsOpen(path.Buffer()) >= 0) {
        ShowInUseAlert(path);
    } else if (!path.IsEmpty()) {
        const PF_Path ownPath = doc->Path();
        const PF_String ownName = doc->Name();
        const bool wasDirty = doc->fDirty;
        PF_Error* rawError = nullptr;
        const int failed = WriteBehindProgress(
            [doc, &path, &rawError] {
                return doc->Save(path.Buffer(), kVersion11Type, ZavoDoc::SaveOptions{}, &rawError);
            },
            path);
        const std::unique_ptr<PF_Error> failure(rawError);
        doc->SetPath(ownPath.Buffer());
        doc->SetName(ownName.Buffer());
        doc->fDirty = wasDirty;
        if (failed != 0)
            ShowFailedSaveAlert(path, failure.get());
    }
    --fBusy;
    OpenDeferredFiles();
}
