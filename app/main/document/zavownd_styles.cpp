// ZavoWnd: style documents. Importing copies the styles the current document
// lacks; exporting writes the current document's styles into one, with a
// thumbnail that shows each style on a template drawing.
#include "zavownd.h"

#include "apptext.h"
#include "m_style.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_beep.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_regularfile.h"
#include "stylethumbnail.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kStyleDocumentType = 4;
constexpr int kStyleDocumentVersion = 1040;
constexpr int kOkAnswer = 0;
enum ExportAnswer { kExportAll = 0, kExportSelected = 1, kExportCancel = 2 };

void OkAlert(PF_Wnd* window, const char* message, const char* name, const char* explanation = nullptr)
{
    PF_String text(AppText(message));
    if (name)
        text.ReplaceString("%s", name);
    PF_DoAlert(window, 1, text.Buffer(), explanation ? AppText(explanation) : nullptr, nullptr,
               AppText("/Strings/OK=OK"), nullptr, nullptr);
}

bool CanRead(const char* path)
{
    FILE* file = PF_RegularFile::OpenForReading(path);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// What the document's styles answer to, gathered once: a style document may
// hold tens of thousands of styles, and looking each one up in the list would
// hold the window for minutes.
struct StyleKeys {
    explicit StyleKeys(const ZavoDoc& doc)
    {
        for (int i = 0; i < doc.CountStyles(); ++i)
            Add(*doc.Style(i));
    }
    void Add(const M_Style& style)
    {
        identifiers.insert(style.fUUID.Buffer());
        names.insert(style.fName.Buffer());
    }
    // As `ZavoDoc::Style(key)` finds a style: by its identifier or its name.
    bool Finds(const char* key) const { return identifiers.contains(key) || names.contains(key); }

    std::unordered_set<std::string> identifiers;
    std::unordered_set<std::string> names;
};

// From the last style to the first, as a style document holds them; with
// `selectedOnly` only those a selected layer uses (the current layer when no
// more than one is selected).
std::vector<M_Style*> StylesToExport(ZavoDoc* doc, bool selectedOnly)
{
    std::vector<M_Style*> styles;
    const int selected = selectedOnly ? doc->CountSelectedLayers(nullptr) : 0;
    for (int i = doc->CountStyles() - 1; i >= 0; --i) {
        M_Style* style = doc->Style(i);
        bool used = !selectedOnly;
        for (int k = 0; !used && k < selected; ++k) {
            // A null layer would ask about the whole document.
            ZavoLayer* layer = doc->GetSelectedLayer(k);
            used = layer && doc->IsStyleUsed(style, layer);
        }
        if (used)
            styles.push_back(style);
    }
    return styles;
}

}  // namespace

void ZavoWnd::HandleImportOrviaStyleDocument(const char* path, bool askFirst)
{
    const PF_Path file(path);
    if (!file.FileExists()) {
        OkAlert(this, "/Windows/Main/FileDoesntExist=The file does not exist.", nullptr);
        return;
    }
    const PF_String name = file.Name();
    if (!fDoc) {
        OkAlert(this,
                "/Windows/Main/CantImportStylesNoOpenProject=Styles from the document '%s' cannot be imported "
                "because there is no open project",
                name.Buffer());
        return;
    }
    if (!CanRead(path)) {
        OkAlert(this, "/Windows/Main/LockedFile1=Could not open file.", nullptr,
                "/Windows/Main/LockedFile2=Does another application have it locked?");
        return;
    }
    auto source = std::make_unique<ZavoDoc>();
    source->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    // A big document takes seconds to read, as it does when opened: on a worker.
    bool loaded = false;
    PF_String reason;
    RunBehindModalProgress(AppText("/Windows/Main/ImportingStyles=Importing styles"), path, [&] {
        PF_Error* error = nullptr;
        loaded = source->Load(path, true, false, &error);
        if (error)
            reason = error->Reason();
        delete error;
        return 0;
    });
    // The styles read before a damage still come in; a file that gave none
    // was not read, which is what the user hears, not that it has no styles.
    if (!loaded && source->CountStyles() == 0) {
        PF_DoAlert(this, 1, AppText("/Windows/Main/CantOpenFile1=Could not open file."),
                   AppText("/Windows/Main/CantOpenFile2=Error details:"), reason.Buffer(), AppText("/Strings/OK=OK"),
                   nullptr, nullptr);
        OpenDeferredFiles();
        return;
    }
    // Files handed over meanwhile, the question included, open once the styles
    // are in the document they were asked for.
    ++fBusy;
    CopyNewStyles(*source, name, askFirst);
    --fBusy;
    OpenDeferredFiles();
}

void ZavoWnd::CopyNewStyles(const ZavoDoc& source, const PF_String& name, bool askFirst)
{
    const int count = source.CountStyles();
    if (count == 0) {
        OkAlert(this, "/Windows/Main/NoStylesFoundToImport=No styles were found to import in the document '%s'",
                name.Buffer());
        return;
    }
    if (askFirst) {
        PF_String message(AppText("/Windows/Main/ImportStylesFromX=Import styles from '%s' ?"));
        message.ReplaceString("%s", name.Buffer());
        PF_String explanation(AppText("/Windows/Main/TheDocumentContainsXStyles=The document contains %d styles"));
        explanation.ReplaceString("%d", std::to_string(count).c_str());
        if (PF_DoAlert(this, 1, message.Buffer(), explanation.Buffer(), "", AppText("/Strings/OK=OK"),
                       AppText("/Strings/Cancel=Cancel"), nullptr) != kOkAnswer)
            return;
    }
    ZavoDoc* doc = fDoc;
    doc->PrepUndo(nullptr, doc->SelLayer(), false);
    StyleKeys held(*doc);
    bool added = false;
    for (int i = count - 1; i >= 0; --i) {
        const M_Style* style = source.Style(i);
        if (held.Finds(style->fName.Buffer()))
            continue;
        auto* copy = new M_Style(*style, doc->Path().Buffer(), doc);
        // Shapes and the style panel find a style by its identifier: one the
        // document already gives a style of another name (renamed since it was
        // exported) goes to the copy afresh.
        if (held.identifiers.contains(copy->fUUID.Buffer()))
            copy->fUUID = PF_Path::UniqueFileName();
        held.Add(*copy);
        doc->AddStyle(copy);
        added = true;
    }
    if (!added)
        return;
    doc->RelinkStyles(nullptr, false, true);
    doc->SetDirty();
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRefreshMainLayer);
}

// The style document is saved through a temporary file renamed over the old
// one, so an existing document stays whole until the new one is complete.
void ZavoWnd::HandleExportStylesToDocument(ZavoDoc* doc, const char* path, bool selectedOnly, bool all)
{
    if (!doc || doc->CountStyles() == 0) {
        OkAlert(this, "/Windows/Main/NoStylesAvailableToExport=There are no styles available to export.", nullptr);
        return;
    }
    const PF_String extension = PF_DocumentFormat::FileExtensionForType(kStyleDocumentType, true);
    if (!path || !*path) {
        const PF_String name = PF_Path(doc->Name()).BaseName() + extension;
        PF_App::SaveFileDialog(this, AppText("/Window/Main/ExportStylesAs=Export Styles As"), this,
                               MainCommand::kFileExportStyles, name.Buffer(), nullptr);
        return;
    }
    PF_Path target(path);
    if (!target.EndsWith(extension.Buffer()))
        target += extension;
    // While the question is up, and until the styles are written, a close
    // from the document's tab waits: the styles are read from this document.
    ++fBusy;
    if (!target.FileExists() || AskToReplaceStyleDocument(target))
        WriteStyleDocument(*doc, target, selectedOnly && !all);
    --fBusy;
    OpenDeferredFiles();
}

void ZavoWnd::WriteStyleDocument(ZavoDoc& doc, const PF_Path& target, bool selectedOnly)
{
    if (!target.IsWritablePath()) {
        OkAlert(this, "/Windows/Main/ErrorCreatingFile=Error! Could not create file.", nullptr,
                "/Windows/Main/CouldNotCreateExportFile=An error occurred when attempting to create the export file.");
        return;
    }
    ZavoDoc styles;
    styles.SetName(PF_Path(doc.Name()).BaseName().Buffer());
    styles.fPathSources = ZavoDocController::sharedController()->fPathResolver;
    InitializeNewDocument(&styles);
    for (M_Style* style : StylesToExport(&doc, selectedOnly))
        styles.AddStyle(new M_Style(*style, target.Buffer(), &styles));
    PF_BaseImage* rawThumbnail = nullptr;
    GenerateThumbnailForStyles(&styles, &rawThumbnail);
    const std::unique_ptr<PF_BaseImage> thumbnail(rawThumbnail);
    PF_Error* rawError = nullptr;
    if (styles.Save(target.Buffer(), kStyleDocumentType,
                    {"Zavo Style Document", true, thumbnail.get(), kStyleDocumentVersion, false}, &rawError) != 0) {
        const std::unique_ptr<PF_Error> failure(rawError);
        const PF_String detail = ZavoDocController::FailedSaveDetail(target.Buffer(), failure.get());
        PF_DoAlert(this, 1, AppText("/Windows/Main/ErrorSavingExportFile=Error! Could not save file."),
                   AppText("/Windows/Main/CouldNotSaveExportFile=An error occurred when attempting to save the export "
                           "file."),
                   detail.Buffer(), AppText("/Strings/OK=OK"), nullptr, nullptr);
    }
}

bool ZavoWnd::AskToReplaceStyleDocument(const PF_Path& path)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = AppText("/Windows/Main/StylesDocAlreadyExists=%s already exists!");
    info.fMessage.ReplaceString("%s", path.Name().Buffer());
    info.fExplanation = AppText("/Windows/Main/OverwriteExistingStylesDoc=Do you want to overwrite the existing file?");
    info.fButton1 = AppText("/Strings/Continue=Continue");
    info.fButton2 = AppText("/Strings/Cancel=Cancel");
    info.fButtonCount = 2;
    info.fCancelButton = 1;
    return PF_DoAlert(this, info) == kOkAnswer;
}

void ZavoWnd::GenerateThumbnailForStyles(ZavoDoc* doc, PF_BaseImage** image)
{
    if (!doc || !image)
        return;
    *image = StyleThumbnail::Draw(*doc, StyleThumbnail::TemplatePath()).release();
    if (!*image || !fDoc)
        return;
    // The template's rendering went through the shared style machinery.
    fDoc->RelinkStyles(nullptr, false, true);
    fDoc->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
}

void ZavoWnd::StylesCommand(PF_Message* message)
{
    const bool hasPath = message->HasKey("path");
    const PF_String path = message->GetString("path");
    if (message->fWhat == MainCommand::kImportZavoStyles) {
        if (hasPath)
            HandleImportOrviaStyleDocument(path.Buffer(), false);
        else
            ChooseFilesToImport(AppText("/Windows/Main/Import=Import"), MainCommand::kImportZavoStyles,
                                "*.zavo;*.zavoproj;*.zavostyle;*.orvia;*.orviaproj;*.orviastyle;*.orva", false);
        return;
    }
    if (!fDoc) {
        PF_Beep();
        return;
    }
    if (!hasPath) {
        PF_String name = PF_Path(fDoc->Name()).BaseName();
        name += PF_DocumentFormat::FileExtensionForType(kStyleDocumentType, true);
        PF_App::SaveFileDialog(this, AppText("/Window/Main/ExportStylesAs=Export Styles As"), this,
                               MainCommand::kFileExportStyles, name.Buffer(), nullptr);
        return;
    }
    PF_AlertInfo info;
    info.fKind = 2;
    info.fMessage = AppText("/Windows/Main/ExportWhichStyles=Which styles would you like to export to a file?");
    info.fExplanation = AppText("/Windows/Main/YouCanExportAllOrSome=You can export all styles from the current "
                                "project or only the styles used by the layers currently selected.");
    info.fButton1 = AppText("/Windows/Main/ExportAll=Export All");
    info.fButton2 = AppText("/Windows/Main/ExportSelected=Export Selected Only");
    info.fButton3 = AppText("/Strings/Cancel=Cancel");
    info.fButtonCount = 3;
    info.fCancelButton = kExportCancel;
    // A file handed over, or a quit, while the questions are up waits: the
    // styles go out of the document they were asked for, which stays open.
    ZavoDoc* doc = fDoc;
    ++fBusy;
    const int answer = PF_DoAlert(this, info);
    if (answer == kExportAll || answer == kExportSelected)
        HandleExportStylesToDocument(doc, path.Buffer(), answer == kExportSelected, answer == kExportAll);
    --fBusy;
    OpenDeferredFiles();
}
