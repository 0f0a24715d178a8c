// BatchExportWnd: adding documents and opening export profiles.
#include "batchexportwnd.h"
#include "exportapp.h"

#include "batchexportprofile.h"
#include "batchexporttextlist.h"
#include "batchitemrecord.h"
#include "batchlayer.h"
#include "pf_button.h"
#include "pf_documentformat.h"
#include "pf_message.h"
#include "pf_radiobutton.h"
#include "pf_secureaccess.h"
#include "pf_smartalert.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoexportformat.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

constexpr PF_DocumentFormatType kProfileType = 5;
constexpr PF_DocumentFormatType kLegacyProfileType = 14;
// The message the locate panels answer with.
constexpr int kLocatedPath = -1000;

bool IsProfileType(const char* path)
{
    const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(path);
    return type == kProfileType || type == kLegacyProfileType;
}

bool IsExistingFile(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsExistingFolder(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Keeps the path a locate panel chose.
class BatchWndOpenFileHandler : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == kLocatedPath && message->HasKey("path"))
            fPath = message->GetString("path");
    }
    PF_String fPath;
};

// The window's switches that a new document takes over: every one its panel
// shows, so that the document renders as the command line would with them.
void TakeSwitches(ZavoRenderOptions& to, const ZavoRenderOptions& from)
{
    using O = ZavoRenderOptions;
    for (bool O::*member : {&O::antialiasing, &O::shapeEffects, &O::layerEffects, &O::variableWidths, &O::halfSize,
                            &O::halfFps, &O::reducedParticles, &O::renderMutedChannels, &O::extraImageQuality,
                            &O::useNTSCColors, &O::dontPremultiply, &O::enableMultithreading,
                            &O::overwriteExistingFiles, &O::animGIF_dithering, &O::animGIF_transparency,
                            &O::animGIF_frameDifferencing})
        to.*member = from.*member;
    to.animGIF_numColors = from.animGIF_numColors;
    to.mediaPluginOptions = from.mediaPluginOptions;
    to.outputFormat = from.outputFormat.fType == EXPORT_FORMAT_NONE ? ZavoExportFormat::FromString("Image|PNG")
                                                                    : from.outputFormat;
}

}  // namespace

BatchItemRecord* BatchExportWnd::ItemAt(int index) const
{
    return index >= 0 && index < fItemCount ? fItemData[static_cast<size_t>(index)].get() : nullptr;
}

PF_StringList* BatchExportWnd::CompNamesAt(int index) const
{
    return index >= 0 && index < fItemCount ? fItemCompNames[static_cast<size_t>(index)].get() : nullptr;
}

PF_StringList* BatchExportWnd::CompIDsAt(int index) const
{
    return index >= 0 && index < fItemCount ? fItemCompIDs[static_cast<size_t>(index)].get() : nullptr;
}

int BatchExportWnd::AddSpaceForItemData(int count)
{
    if (fItemCapacity == 0 || fItemCount + count > fItemCapacity) {
        const int room = fItemCapacity > count ? fItemCapacity * 2 : fItemCapacity + count;
        fItemData.resize(static_cast<size_t>(room));
        fItemCompNames.resize(static_cast<size_t>(room));
        fItemCompIDs.resize(static_cast<size_t>(room));
        fItemCapacity = room;
    }
    return fItemCapacity;
}

void BatchExportWnd::OnFileDrop(PF_StringList& paths, PF_Point, unsigned int)
{
    AddSpaceForItemData(paths.Count());
    for (int i = 0; i < paths.Count(); ++i) {
        const PF_Path path(paths[i]);
        if (IsProfileType(path.Buffer())) {
            AddExportProfile(path);
        } else if (AddDocumentToExportList(path)) {
            if (fStartButton)
                fStartButton->Enable(true);
            UpdateLayerCompsMenu();
        } else {
            ShowUnreadableProject(path.Buffer());
        }
    }
}

void BatchExportWnd::ShowUnreadableProject(const char* path)
{
    PF_SmartAlert::QuickAlert(this,
                              ExportText("/Windows/BatchExport/ProjectFileUnreadable=The project file listed below "
                                         "could not be read. It may corrupt or unavailable due to access permissions."),
                              1, path, nullptr, nullptr);
}

void BatchExportWnd::AddExportProfile(const PF_Path& path)
{
    if (!IsProfileType(path.Buffer()) && !IsExistingFile(path))
        return;
    PF_Message request(kOpenProfile);
    request.Set("path", path.Buffer());
    HandleLoadExportProfile(&request);
}

bool BatchExportWnd::AddDocumentToExportList(const PF_Path& path)
{
    if (!IsExistingFile(path))
        return false;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    ZavoDoc doc;
    doc.fPathSources = ZavoDocController::sharedController()->fPathResolver;
    if (documents.Load(&doc, path.Buffer()) != ZavoRenderDocument::kLoaded)
        return false;
    documents.UseBakedPhysics(&doc, true);
    doc.SetPath(path.Buffer());
    AddSpaceForItemData(1);
    auto record = std::make_unique<BatchItemRecord>();
    record->fDocPath = path;
    record->fDocFirstFrame = documents.StartFrame(&doc);
    const int end = documents.EndFrame(&doc);
    record->fDocLastFrame = std::max(end < 1 ? documents.AnimDuration(&doc) : end, record->fDocFirstFrame);
    TakeSwitches(record->fOptions, fRenderOptions);
    record->fOptions.startFrame = record->fDocFirstFrame;
    record->fOptions.endFrame = record->fDocLastFrame;
    auto names = std::make_unique<PF_StringList>();
    auto ids = std::make_unique<PF_StringList>();
    for (int i = 0; i < documents.CountLayerComps(&doc); ++i) {
        names->Add(documents.LayerCompName(&doc, i).Buffer());
        ids->Add(documents.LayerCompID(&doc, i).Buffer());
    }
    const auto index = static_cast<size_t>(fItemCount);
    fItemData[index] = std::move(record);
    fItemCompNames[index] = std::move(names);
    fItemCompIDs[index] = std::move(ids);
    ++fItemCount;
    if (fDocList) {
        fDocList->AddItem(DocNameWithLayerComp(path.Name().Buffer(), fItemCount - 1).Buffer(), true);
        fDocList->SelectionMayChange();
        fDocList->SetSelItem(fDocList->CountItems() - 1, false, true);
    }
    return true;
}

void BatchExportWnd::HandleLoadExportProfile(PF_Message* message)
{
    if (!message->HasKey("path")) {
        PF_App::OpenFileDialog(this, ExportText("/Windows/BatchExport/OpenAnExportProfile=Open an export profile"),
                               this, kOpenProfile, "*.zavoexport;*.orviaexport;*.json", nullptr, nullptr, false);
        return;
    }
    // Keeps a sandboxed file readable until the profile has been read.
    std::unique_ptr<PF_SecureAccess> access;
    if (auto* granted = static_cast<PF_SecureAccess*>(message->GetPtr("path_sec"))) {
        access = std::make_unique<PF_SecureAccess>(*granted);
        access->AddUser();
    }
    BatchExportProfile profile;
    profile.fPath = PF_Path(message->GetString("path").Buffer());
    if (!profile.Read()) {
        PF_SmartAlert::QuickAlert(
            this,
            ExportText("/Windows/BatchExport/ExportFileCouldNotBeLoaded=The export profile could not be loaded!"), 1,
            ExportText("/Windows/BatchExport/ErrorReadingExportProfile=An error occurred while reading the file. It "
                       "may be damaged or unavailable due to access permissions"),
            nullptr, nullptr);
        return;
    }
    if (!profile.fItems.empty())
        ListProfileItems(profile);
    if (fLayer) {
        fLayer->AddItemToRecentExportProfiles(profile.fPath);
        fLayer->UpdateRecentProfilesMenu();
    }
}

void BatchExportWnd::ListProfileItems(BatchExportProfile& profile)
{
    AddSpaceForItemData(static_cast<int>(profile.fItems.size()));
    const int remembered = SelectedRow();
    bool asking = true;
    for (const auto& item : profile.fItems) {
        PF_Path project = item->fDocPath;
        if (!IsExistingFile(project) && (!asking || !HandleLoadExportProfileError(-6, project, &asking, nullptr)))
            continue;
        if (!AddDocumentToExportList(project)) {
            ShowUnreadableProject(project.Buffer());
            continue;
        }
        const int last = fItemCount - 1;
        BatchItemRecord& record = *fItemData[static_cast<size_t>(last)];
        const RenderOptionsConfig& config = item->fConfig;
        config.ApplyToZavoRenderOptions(&record.fOptions, true, fItemCompNames[static_cast<size_t>(last)].get(),
                                        fItemCompIDs[static_cast<size_t>(last)].get());
        record.fOptions.exportEntireAnimation = config.exportEntireAnimation;
        int start = config.exportEntireAnimation ? record.fDocFirstFrame : config.startFrame;
        int end = config.exportEntireAnimation ? record.fDocLastFrame : config.endFrame;
        start = std::clamp(start, 0, kFrameLimit);
        end = std::clamp(end, start, kFrameLimit);
        record.fOptions.startFrame = start;
        record.fOptions.endFrame = end;
        if (config.exportLayerCompIndex != -1 && config.exportLayerCompIndex != RenderOptionsConfig::kAllLayerComps &&
            record.fOptions.exportLayerCompIndex == -1)
            (void)HandleLoadExportProfileError(-2, project, nullptr, &config.exportLayerCompName);
        if (fDocList) {
            fDocList->SetItemLabel(fDocList->CountItems() - 1,
                                   DocNameWithLayerComp(project.Name().Buffer(), last).Buffer());
            fDocList->RedrawWidget();
        }
    }
    TakeProfileFolder(profile.fExportDir);
    if (!fDocList)
        return;
    fDocList->SelectionMayChange();
    const int select = remembered < 0 ? 0 : remembered;
    if (select < fDocList->CountItems())
        fDocList->SetSelItem(select, false, true);
    UpdateRenderOptions(false);
    UpdateLayerCompsMenu();
    if (fStartButton)
        fStartButton->Enable(fItemCount > 0);
}

// The profile's output folder, empty for next to each project; a missing one
// may be located.
void BatchExportWnd::TakeProfileFolder(const PF_Path& folder)
{
    fOutputFolder = folder;
    if (!fOutputFolder.IsEmpty() && !IsExistingFolder(fOutputFolder))
        (void)HandleLoadExportProfileError(-11, fOutputFolder, nullptr, nullptr);
    if (fToFolderRadio && fToProjectFolderRadio) {
        if (fOutputFolder.IsEmpty()) {
            fToProjectFolderRadio->SetValue(true, true, false);
            fToFolderRadio->SetValue(false, true, false);
            fToFolderRadio->Enable(false);
        } else {
            fToFolderRadio->Enable(true);
            fToFolderRadio->SetValue(true, true, false);
            fToProjectFolderRadio->SetValue(false, true, false);
        }
    }
    SetSelectedFolderLabel();
}

bool BatchExportWnd::HandleLoadExportProfileError(int code, PF_Path& path, bool* askFlag, const PF_String* detail)
{
    if (code == -2) {
        const PF_String message = PF_String::StringWithFormat(
            ExportText("/Windows/BatchExport/LayerCompNotFound=The layer comp (%s) designated to be exported from the "
                       "file below was not found in the project."),
            detail ? detail->Buffer() : "");
        PF_SmartAlert::QuickAlert(this, message.Buffer(), 1, path.Buffer(), nullptr, nullptr);
        return false;
    }
    if (code != -6 && code != -11)
        return false;
    const bool folder = code == -11;
    PF_SmartAlert question;
    question.fAlertType = 1;
    question.fMessageText =
        folder ? ExportText("/Windows/BatchExport/TheExportFolderIsMissingLocateIt=The export folder specified in this "
                            "profile is missing! Would you like to locate it?")
               : ExportText("/Windows/BatchExport/TheProjectIsMissingLocateIt=The project file shown below is "
                            "missing! Would you like to locate it?");
    question.fExplanation = path.Buffer();
    question.fButton1 = ExportText("/Windows/BatchExport/Locate=Locate");
    question.fButton2 = ExportText("/Strings/Cancel=Cancel");
    question.fCancelIndex = 1;
    if (askFlag) {
        question.fCheckBoxTitle =
            ExportText("/Windows/BatchExport/SkipAllMissingProjectFiles=Skip all missing project files");
        question.fCheckBoxValue = false;
    }
    if (question.DoAlert(this) != 0) {
        if (askFlag && question.fCheckBoxValue)
            *askFlag = false;
        return false;
    }
    BatchWndOpenFileHandler located;
    const PF_String title = PF_String(ExportText("/Windows/BatchExport/Find=Find")) + " " + path.Name();
    if (folder) {
        PF_App::ChooseFolderDialog(this, title.Buffer(), &located, kLocatedPath);
    } else {
        const PF_String filter = PF_String("*.") + path.Extension();
        PF_App::OpenFileDialog(this, title.Buffer(), &located, kLocatedPath, filter.Buffer(), nullptr, nullptr, false);
    }
    const PF_Path found(located.fPath.Buffer());
    if (located.fPath.IsEmpty() || !(folder ? IsExistingFolder(found) : IsExistingFile(found)))
        return false;
    path = found;
    return true;
}
