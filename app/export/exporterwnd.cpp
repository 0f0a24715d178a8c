// ExporterWnd: construction, the queue's documents and the window's commands.
#include "exporterwnd.h"

#include "exporterlayer.h"
#include "exportqueueitem.h"
#include "exportqueueprofile.h"
#include "exportqueuetable.h"
#include "exportsettingsdlog.h"
#include "pf_activity.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_button.h"
#include "pf_crossthreadmessages.h"
#include "pf_dockprogress.h"
#include "pf_documentformat.h"
#include "pf_keys.h"
#include "pf_message.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavoexportsettingsdatabase.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"

#include <QCoreApplication>  // keeps the main loop turning while a stopped run winds down

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char* Text(const char* request)
{
    return PF_App::gApp ? PF_App::gApp->AppString(request) : strchr(request, '=') + 1;
}

// Export profiles in the document-type table.
constexpr PF_DocumentFormatType kProfileType = 5;

bool IsProfilePath(const char* path)
{
    const PF_String extension = PF_Path(path).Extension();
    return extension == "zavoexport" || extension == "orviaexport" || extension == "json";
}

}  // namespace

std::function<void()> ExporterWnd::sQuitApplication = [] { PF_PostQuitRequest(); };

ExporterWnd::ExporterWnd(PF_Rect contentRect, PF_Handler* owner, bool standalone)
    : PF_Wnd(Text("/Windows/Exporter/Title=Zavo Exporter"), contentRect, true, 0, nullptr),
      fStandalone(standalone),
      fOwner(owner),
      fEngine(*this)
{
    fLocationKey = "ZavoExporterWnd";
    fShapeKey = "ZavoExporterWnd";
    fSettingsDatabase = std::make_unique<ZavoExportSettingsDatabase>(
        PF_App::gApp ? PF_App::gApp->ExporterSettingsPath().Buffer() : nullptr);
    fSettingsDatabase->Load();
    ZavoRenderMgr::InitRenderOptions(&fRenderOptions);
    fRenderOptions = fSettingsDatabase->fDefaultOptions;
    if (fRenderOptions.outputFormat.fType == EXPORT_FORMAT_NONE)
        fRenderOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    fRenderOptions.startFrame = 1;
    fRenderOptions.endFrame = 1;
}

ExporterWnd::~ExporterWnd()
{
    StopRendering();
    (void)fSettingsDatabase->Save();
}

void ExporterWnd::OnCreate()
{
    const PF_Rect bounds = ContentBounds();
    PF_App* app = PF_App::gApp;
    const PF_String order = app ? app->fPrefs.GetString("ExportQueue_ColumnOrder") : PF_String();
    fLayer = new ExporterLayer(PF_Point(bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1), fStandalone,
                               order.Buffer());
    AddLayer(fLayer, false, false, false);
    ListenForHandOver();
}

int ExporterWnd::QueueState() const
{
    return fLayer ? fLayer->fState.load() : ExporterLayer::kIdle;
}

void ExporterWnd::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    PF_Wnd::GetMinMaxSize(minimum, maximum);
    if (minimum)
        *minimum = PF_Point(560, 200);
}

void ExporterWnd::SetWindowTitle(const char* text)
{
    PF_String title = Text("/Windows/Exporter/Title=Zavo Exporter");
    if (text && *text)
        title = title + " - " + text;
    auto* message = new PF_Message(kTitle);
    message->Set("Title", title.Buffer());
    PF_CrossThreadMessages::Post(this, message, false);
}

// --- Adding documents and profiles ---

void ExporterWnd::OnFileDrop(PF_StringList& paths, PF_Point, unsigned int)
{
    for (int i = 0; i < paths.Count(); ++i)
        (void)AddPath(paths[i]);
}

bool ExporterWnd::AddPath(const char* path)
{
    if (!fLayer || !path || !*path)
        return false;
    if (IsProfilePath(path))
        AddProfile(path);
    else
        AddDocument(path);
    fLayer->UpdateActionButtonState();
    return true;
}

void ExporterWnd::AddDocument(const char* path)
{
    ExportQueueItem item;
    item.fDocPath = PF_Path(path);
    item.fDocPath.AbsolutePath();
    item.fOptions = fRenderOptions;
    item.fOptions.exportEntireAnimation = true;
    item.fOptions.savePath = ZavoExportFormat::CorrectPathForFormat(item.fDocPath, item.fOptions.outputFormat);
    fLayer->Table()->AddItem(item);
}

void ExporterWnd::AddProfile(const char* path)
{
    ExportQueueProfile profile;
    profile.fPath = PF_Path(path);
    if (!profile.Load()) {
        PF_DoAlert(this, 1, Text("/Windows/Exporter/CouldNotOpenProfile=The export profile could not be opened."),
                   path, nullptr, Text("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    for (const auto& entry : profile.fItems) {
        ExportQueueItem item;
        item.fDocPath = entry->fDocPath;
        item.fOptions = entry->fOptions;
        if (entry->fOptions.exportLayerCompIndex == ExportQueueProfile::kAllLayerComps)
            item.fLayerCompLabel = Text("/Windows/Exporter/AllLayerComps=All");
        fLayer->Table()->AddItem(item);
    }
}

void ExporterWnd::ReceiveHandOver(const PF_StringList& paths)
{
    auto* add = new PF_Message(kAdd);
    if (paths.Count() == 1) {
        add->Set("path", paths[0]);
    } else {
        auto* list = new PF_Message();
        for (int i = 0; i < paths.Count(); ++i)
            list->Set(paths[i], "");
        add->Set("path", list);
    }
    PF_CrossThreadMessages::Post(this, add, false);
    PF_CrossThreadMessages::Post(this, new PF_Message(kShow), false);
}

void ExporterWnd::ChooseFilesToAdd()
{
    PF_App::OpenFileDialog(this, Text("/Windows/Exporter/AddFiles=Add Files..."), this, kAdd, nullptr, nullptr,
                           nullptr, true);
}

// --- Saving ---

void ExporterWnd::ChooseProfileFile()
{
    PF_App::SaveFileDialog(this, Text("/Windows/Exporter/SaveExportProfile=Save Profile..."), this, kProfileChosen,
                           "Export Profile.zavoexport", nullptr);
}

void ExporterWnd::SaveProfile(const char* path)
{
    ExportQueueProfile profile;
    profile.fPath = PF_Path(path);
    ExportQueueTable* table = fLayer->Table();
    for (int i = 0; i < table->CountItems(); ++i) {
        const ExportQueueItem* item = table->ItemAt(i);
        auto entry = std::make_unique<ExportQueueProfileItem>();
        entry->fDocPath = item->fDocPath;
        entry->fOptions = item->fOptions;
        entry->fLayerCompNames = item->fLayerCompNames;
        entry->fLayerCompIDs = item->fLayerCompIDs;
        profile.fItems.push_back(std::move(entry));
    }
    if (!profile.Save())
        PF_DoAlert(this, 1, Text("/Windows/Exporter/DiskError=A disk error prevented saving the export profile!"),
                   nullptr, nullptr, Text("/Strings/OK=OK"), nullptr, nullptr);
}

// --- Editing the queue ---

void ExporterWnd::RemoveSelected()
{
    ExportQueueTable* table = fLayer->Table();
    for (ExportQueueItem* item : table->SelectedItems())
        if (table->IndexOf(item) >= table->fLockedRows)
            table->RemoveItem(item);
    fLayer->UpdateActionButtonState();
}

void ExporterWnd::DuplicateSelected()
{
    ExportQueueTable* table = fLayer->Table();
    for (ExportQueueItem* item : table->SelectedItems())
        table->AddItem(*item);
    fLayer->UpdateActionButtonState();
}

// The settings dialog for the selected items that are not being rendered;
// on OK they take its options, each keeping its own file name.
void ExporterWnd::OpenSettings()
{
    ExportQueueTable* table = fLayer->Table();
    std::vector<ExportQueueItem*> items;
    for (ExportQueueItem* item : table->SelectedItems())
        if (table->IndexOf(item) >= table->fLockedRows)
            items.push_back(item);
    if (items.empty())
        return;
    std::vector<std::unique_ptr<ZavoDoc>> docs;
    std::vector<ZavoDoc*> pointers;
    for (ExportQueueItem* item : items) {
        auto doc = std::make_unique<ZavoDoc>();
        if (ZavoRenderDocument::Get().Load(doc.get(), item->fDocPath.Buffer()) != ZavoRenderDocument::kLoaded)
            continue;
        doc->SetPath(item->fDocPath.Buffer());
        doc->SetName(item->fDocPath.Name().Buffer());
        pointers.push_back(doc.get());
        docs.push_back(std::move(doc));
    }
    if (pointers.empty())
        return;
    ZavoRenderOptions options = items.front()->fOptions;
    auto* dialog = new ExportSettingsDlog(this, pointers, &options, fSettingsDatabase.get(), false);
    if (dialog->DoModal() != PF_Dialog::kOK)
        return;
    for (ExportQueueItem* item : items) {
        const PF_Path folder = pointers.size() == 1 ? options.savePath.Parent() : options.savePath;
        PF_Path output = folder;
        output.Append(item->fDocPath.Name().Buffer());
        item->fOptions = options;
        item->fOptions.savePath =
            pointers.size() == 1 ? options.savePath : ZavoExportFormat::CorrectPathForFormat(output, options.outputFormat);
        table->ReloadItem(item);
    }
}

// --- Running the queue ---

void ExporterWnd::StartPauseContinue()
{
    ExportQueueTable* table = fLayer->Table();
    switch (fLayer->fState.load()) {
    case ExporterLayer::kPaused:
        fLayer->fState = ExporterLayer::kRendering;
        fEngine.SetPaused(false);
        break;
    case ExporterLayer::kRendering:
        fLayer->fState = ExporterLayer::kPaused;
        fEngine.SetPaused(true);
        break;
    default:
        if (fEngine.IsRunning() || table->CountItems() == 0)
            return;
        table->fLockedRows = 1;
        fLayer->fState = ExporterLayer::kRendering;
        fExportFileName = PF_String();
        fPercentDone = 0;
        fElapsedSeconds = 0;
        fLastFailures.clear();
        if (PF_App::gApp)
            PF_App::gApp->ShowDockProgressBar(this);
        fActivity = std::make_unique<PF::PF_Activity>();
        fActivity->Begin(Text("/Windows/Exporter/ExporterQueue=Exporter Queue"));
        if (!fEngine.Start())
            fLayer->fState = ExporterLayer::kIdle;
        break;
    }
    PF_Message progress(kProgress);
    progress.Set("exportFileName", fExportFileName.Buffer());
    progress.Set("percent", fPercentDone);
    progress.Set("elapsedSeconds", fElapsedSeconds);
    ShowProgress(progress);
    fLayer->UpdateActionButtonState();
}

// Waits for the engine while the main loop keeps turning: the engine may be
// waiting for the main thread to hand it the head of the queue.
void ExporterWnd::StopRendering()
{
    if (!fEngine.IsRunning())
        return;
    fEngine.RequestStop();
    while (!fEngine.HasEnded()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fEngine.Join();
}

ExportQueueItem* ExporterWnd::HeadQueueItem() const
{
    return fLayer ? fLayer->Table()->ItemAt(0) : nullptr;
}

void ExporterWnd::ShowProgress(const PF_Message& message)
{
    ExportQueueItem* head = HeadQueueItem();
    if (!head)
        return;
    fExportFileName = message.GetString("exportFileName");
    fPercentDone = message.GetInt("percent");
    fElapsedSeconds = message.GetFloat("elapsedSeconds");
    const int state = fLayer->fState.load();
    head->fStatus = ExportQueueEngine::StatusText(state, fPercentDone, fElapsedSeconds);
    PF_String title;
    if (state == ExporterLayer::kRendering)
        title = fExportFileName + PF_String::StringWithFormat(" - %d%%", fPercentDone);
    else if (state == ExporterLayer::kPaused)
        title = fExportFileName + PF_String::StringWithFormat(" - %d%% - ", fPercentDone) +
                Text("/Windows/Exporter/Paused=(Paused)");
    SetWindowTitle(title.Buffer());
    fLayer->Table()->ReloadItem(head);
    PF_App* app = PF_App::gApp;
    if (app && app->fDockProgress && state == ExporterLayer::kRendering) {
        app->fDockProgress->SetValue(fPercentDone);
        app->fDockProgress->Redraw();
    }
}

void ExporterWnd::RunHasEnded(const PF_Message& message)
{
    fEngine.Join();
    fLayer->fState = ExporterLayer::kIdle;
    fLayer->Table()->fLockedRows = 0;
    fActivity.reset();
    PF_App* app = PF_App::gApp;
    if (app && app->fDockProgress) {
        app->fDockProgress->Hide();
        app->fDockProgress->Redraw();
    }
    if (ExportQueueItem* head = HeadQueueItem()) {
        head->fStatus = PF_String();
        fLayer->Table()->ReloadItem(head);
    }
    SetWindowTitle("");
    fLayer->UpdateActionButtonState();
    // One summary of everything that could not be exported.
    const PF_String failures = message.GetString("failures");
    fLastFailures.clear();
    for (const char* start = failures.Buffer(); *start;) {
        const char* end = strchr(start, '\n');
        fLastFailures.emplace_back(std::string(start, end ? static_cast<size_t>(end - start) : strlen(start)).c_str());
        start = end ? end + 1 : start + strlen(start);
    }
    if (!failures.IsEmpty())
        PF_DoAlert(this, 1, Text("/Windows/Exporter/SomeExportsFailed=Some items could not be exported."),
                   failures.Buffer(), nullptr, Text("/Strings/OK=OK"), nullptr, nullptr);
}

// --- The engine's side ---

bool ExporterWnd::HeadItem(ExportQueueJob& job)
{
    bool found = false;
    auto* request = new PF_Message(kHeadRequest);
    request->SetPtr("job", &job);
    request->SetPtr("found", &found);
    PF_CrossThreadMessages::Post(this, request, true);
    return found;
}

void ExporterWnd::HeadItemEnded(bool failed)
{
    auto* ended = new PF_Message(kHeadEnded);
    ended->Set("failed", failed);
    PF_CrossThreadMessages::Post(this, ended, true);
}

void ExporterWnd::Progress(const PF_String& fileName, int percent, float seconds)
{
    auto* progress = new PF_Message(kProgress);
    progress->Set("exportFileName", fileName.Buffer());
    progress->Set("percent", percent);
    progress->Set("elapsedSeconds", seconds);
    PF_CrossThreadMessages::Post(this, progress, false);
}

void ExporterWnd::RunEnded(const std::vector<PF_String>& failures, bool)
{
    PF_String text;
    for (const PF_String& failure : failures)
        text += (text.IsEmpty() ? "" : "\n") + failure;
    for (const PF_String& failure : failures)
        fprintf(stderr, "Export failed: %s\n", failure.Buffer());
    auto* ended = new PF_Message(kRenderEnded);
    ended->Set("failures", text.Buffer());
    PF_CrossThreadMessages::Post(this, ended, false);
}

// --- Messages ---

void ExporterWnd::HandleMessage(PF_Message* message)
{
    if (!fLayer) {
        PF_Wnd::HandleMessage(message);
        return;
    }
    ExportQueueTable* table = fLayer->Table();
    switch (message->fWhat) {
    case kAdd:
        if (!message->HasKey("path")) {
            ChooseFilesToAdd();
        } else if (PF_Message* several = message->GetMessage("path")) {
            for (int i = 0; i < several->CountKeys(); ++i)
                (void)AddPath(several->GetKeyName(i));
        } else {
            (void)AddPath(message->GetString("path").Buffer());
        }
        return;
    case kSaveProfile:
        if (table->CountItems() > 0)
            ChooseProfileFile();
        return;
    case kProfileChosen:
    {
        PF_Path path = PF_DocumentFormat::CorrectPathForType(message->GetString("path").Buffer(), kProfileType);
        if (path.Extension().IsEmpty())
            path.AddExtension(PF_DocumentFormat::FileExtensionForType(kProfileType, false).Buffer());
        SaveProfile(path.Buffer());
    }
        return;
    case kRemove:
        RemoveSelected();
        return;
    case kDuplicate:
        DuplicateSelected();
        return;
    case kSettings:
    case kOpenSettings:
        OpenSettings();
        return;
    case kSelectionChanged:
        fLayer->UpdateActionButtonState();
        return;
    case kStartPause:
        StartPauseContinue();
        return;
    case kStop:
        StopRendering();
        return;
    case kRenderEnded:
        RunHasEnded(*message);
        return;
    case kTitle:
        SetTitle(message->GetString("Title").Buffer());
        return;
    case kProgress:
        ShowProgress(*message);
        return;
    case kShow:
        Show();
        BringToFront();
        return;
    case kHeadRequest:
        if (ExportQueueItem* head = HeadQueueItem()) {
            auto* job = static_cast<ExportQueueJob*>(message->GetPtr("job"));
            job->fDocPath = head->fDocPath;
            job->fOptions = head->fOptions;
            *static_cast<bool*>(message->GetPtr("found")) = true;
        }
        return;
    case kHeadEnded:
        if (ExportQueueItem* head = HeadQueueItem()) {
            fExportFileName = PF_String();
            fPercentDone = 0;
            fElapsedSeconds = 0;
            table->RemoveItem(head);
        }
        return;
    case -1010:
        if (fStandalone) {
            if (CloseOK())
                QuitApplication();
            return;
        }
        if (fOwner)
            fOwner->HandleMessage(message);
        return;
    default:
        break;
    }
    if (!fStandalone && fOwner)
        fOwner->HandleMessage(message);
    else
        PF_Wnd::HandleMessage(message);
}

void ExporterWnd::OnKeyDown(int key, unsigned int modifiers, int rawKey)
{
    if (key == PF_Key::Delete || key == PF_Key::Backspace) {
        if (fLayer && !fLayer->Table()->SelectedItems().empty())
            RemoveSelected();
        return;
    }
    PF_Wnd::OnKeyDown(key, modifiers, rawKey);
}

// --- Closing ---

bool ExporterWnd::CloseOK()
{
    if (!PF_Wnd::CloseOK())
        return false;
    if (fEngine.IsRunning()) {
        const int answer =
            PF_DoAlert(this, 1, Text("/Windows/Exporter/RenderingInProgress=Rendering in progress."),
                       Text("/Windows/Exporter/AreYouSure=Are you sure you want to quit?"), nullptr,
                       Text("/Strings/No=No"), Text("/Strings/Yes=Yes"), nullptr);
        if (answer != 1)
            return false;
    }
    Hide();
    StopRendering();
    return true;
}

void ExporterWnd::OnClose()
{
    fHandOver.reset();
    StopRendering();
    PF_Wnd::OnClose();
    if (fOnClosed)
        fOnClosed(this);
    if (fStandalone)
        QuitApplication();
}

void ExporterWnd::QuitApplication()
{
    PF_App* app = PF_App::gApp;
    if (app && app->fTerminating)
        return;
    if (app)
        app->fDockProgress.reset();
    if (sQuitApplication)
        sQuitApplication();
}
