// BatchExportWnd: running the list through the queue engine. The engine asks
// for the head of the list and reports on its thread; each request reaches
// the main thread as a posted message, so the list, its rows and the window's
// state change on the main thread only.
#include "batchexportwnd.h"
#include "exportapp.h"

#include "batchexporttextlist.h"
#include "batchitemrecord.h"
#include "pf_activity.h"
#include "pf_alert.h"
#include "pf_button.h"
#include "pf_crossthreadmessages.h"
#include "pf_message.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "zavoexportformat.h"

#include <mutex>

namespace {

constexpr const char* kLegacyMovieNames[] = {"QuickTime Movie", "quicktime", "qt", "mov", "AVI Movie", "avi"};

PF_String LinesOf(const std::vector<PF_String>& failures)
{
    PF_String text;
    for (const PF_String& failure : failures)
        text += (text.IsEmpty() ? "" : "\n") + failure;
    return text;
}

}  // namespace

// --- Start, pause, continue ---

void BatchExportWnd::StartPauseContinue()
{
    if (fRenderState == kPaused) {
        fRenderState = kRendering;
        fEngine.SetPaused(false);
        fStartButton->SetLabel(ExportText("/Windows/BatchExport/Pause=Pause"), false);
    } else if (fRenderState == kRendering) {
        fRenderState = kPaused;
        fEngine.SetPaused(true);
        fStartButton->SetLabel(ExportText("/Windows/BatchExport/Continue=Continue"), false);
    } else if (!fEngine.IsRunning() && fItemCount > 0) {
        StartRun();
    }
    fStartButton->RedrawWidget();
}

bool BatchExportWnd::IsLegacyMovieFormat(const ZavoExportFormat& format) const
{
    if (format.fType != EXPORT_FORMAT_MOVIE)
        return false;
    if (ZavoExportFormat::IsLegacyQuickTimeFormat(format.fName.Buffer()))
        return true;
    for (const char* name : kLegacyMovieNames)
        if (IsFormatNameEqual(format.fName.Buffer(), name))
            return true;
    return false;
}

// The first listed entry whose own format can no longer be written; -1 when none.
int BatchExportWnd::FirstLegacyItem() const
{
    for (int i = 0; i < fItemCount; ++i)
        if (fItemData[static_cast<size_t>(i)] && IsLegacyMovieFormat(fItemData[static_cast<size_t>(i)]->fOptions.outputFormat))
            return i;
    return -1;
}

void BatchExportWnd::RefuseLegacyFormat(const ZavoExportFormat& format)
{
    const PF_String explanation = PF_String::StringWithFormat(
        ExportText("/Windows/BatchExport/FormatCannotBeWritten=Movies in the format \"%s\" cannot be written. "
                   "Please choose another format."),
        format.fName.Buffer());
    RefuseStart(explanation.Buffer());
}

// The run does not start: the user is told why and can start again.
void BatchExportWnd::RefuseStart(const char* explanation)
{
    fRenderState = kIdle;
    fStartButton->SetLabel(ExportText("/Windows/BatchExport/Start=Start"), false);
    fStartButton->Enable(fItemCount > 0);
    PF_DoAlert(this, 1, ExportText("/Windows/BatchExport/CannotStart=The batch export cannot start."), explanation,
               nullptr, ExportText("/Strings/OK=OK"), nullptr, nullptr);
}

void BatchExportWnd::StartRun()
{
    CommitFrameFields();
    // Each entry renders with its own format: check them all before the menus'
    // format is applied to the selected one, which would replace a format the
    // menus cannot show.
    const int legacy = FirstLegacyItem();
    if (legacy >= 0) {
        RefuseLegacyFormat(fItemData[static_cast<size_t>(legacy)]->fOptions.outputFormat);
        return;
    }
    SetExportFormat();
    UpdateRenderOptions(false);
    UpdateRenderOptions(true);
    if (IsLegacyMovieFormat(fRenderOptions.outputFormat)) {
        RefuseLegacyFormat(fRenderOptions.outputFormat);
        return;
    }
    fRenderState = kRendering;
    fStartButton->SetLabel(ExportText("/Windows/BatchExport/Pause=Pause"), false);
    fDockProgress = 0;
    fLastFailures.clear();
    fTopRowPendingText = PF_String();
    fTopRowText = PF_String();
    fRemoveTopRow = false;
    fEngine.SetPaused(false);
    ++fRunNumber;
    if (!fEngine.Start()) {
        RefuseStart(ExportText("/Windows/BatchExport/NoRenderThread=No thread could be started for rendering."));
        return;
    }
    if (PF_App::gApp)
        PF_App::gApp->ShowDockProgressBar(this);
    fActivity = std::make_unique<PF::PF_Activity>();
    fActivity->Begin(ExportText("/Windows/BatchExport/BatchExport=Batch Export"));
    UpdateRenderOptions(false);
    if (!fRefreshTimer)
        fRefreshTimer = SetTimer(0.1f, this, kRefreshTimer, nullptr);
}

// --- The engine's side, on its thread ---

bool BatchExportWnd::HeadItem(ExportQueueJob& job)
{
    bool found = false;
    auto* request = new PF_Message(kHeadRequest);
    request->SetPtr("job", &job);
    request->SetPtr("found", &found);
    PF_CrossThreadMessages::Post(this, request, true);
    return found;
}

void BatchExportWnd::HeadItemEnded(bool failed)
{
    auto* ended = new PF_Message(kHeadEnded);
    ended->Set("failed", failed);
    PF_CrossThreadMessages::Post(this, ended, true);
}

void BatchExportWnd::Progress(const PF_String& fileName, int percent, float, int comp)
{
    auto* progress = new PF_Message(kProgress);
    progress->Set("exportFileName", fileName.Buffer());
    progress->Set("percent", percent);
    progress->Set("comp", comp);
    PF_CrossThreadMessages::Post(this, progress, false);
}

// Posted, never sent: the main thread may be in a question of its own.
void BatchExportWnd::RunEnded(const std::vector<PF_String>& failures, bool stopped)
{
    auto* ended = new PF_Message(kRenderEnded);
    ended->Set("failures", LinesOf(failures).Buffer());
    ended->Set("stopped", stopped);
    ended->Set("run", fRunNumber);
    PF_CrossThreadMessages::Post(this, ended, false);
}

// --- The engine's requests on the main thread ---

// The head item as it stands, its output going to the output folder or next
// to its project.
void BatchExportWnd::HandHeadToEngine(PF_Message* message)
{
    if (fItemCount < 1 || !fItemData[0])
        return;
    const BatchItemRecord& head = *fItemData[0];
    auto* job = static_cast<ExportQueueJob*>(message->GetPtr("job"));
    job->fDocPath = head.fDocPath;
    job->fOptions = head.fOptions;
    PF_Path output = fOutputFolder.IsEmpty() ? head.fDocPath.Parent() : fOutputFolder;
    output.Append(head.fDocPath.Name().Buffer());
    job->fOptions.savePath = output;
    *static_cast<bool*>(message->GetPtr("found")) = true;
}

void BatchExportWnd::HeadHasEnded(PF_Message*)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (fWndLock)
        lock = std::unique_lock<std::recursive_mutex>(*fWndLock);
    RemoveTopDoc();
    lock = {};
    RefreshFromRender();
    SetWindowTitle("");
}

// The row names the layer comp being rendered (`comp`, -1 when the engine
// found none to render), or its number when the document has no such comp.
PF_String BatchExportWnd::TopRowLabel(int comp, int percent) const
{
    if (fItemCount < 1)
        return PF_String();
    const BatchItemRecord& head = *fItemData[0];
    const PF_String name = head.fDocPath.Name();
    const int asked = head.fOptions.exportLayerCompIndex;
    if (asked < 0)
        return PF_String::StringWithFormat("%s - %d%%", name.Buffer(), percent);
    const int running = comp >= 0 ? comp : (asked == RenderOptionsConfig::kAllLayerComps ? 0 : asked);
    const PF_StringList* names = fItemCompNames[0].get();
    if (names && running < names->Count())
        return PF_String::StringWithFormat("%s - %d%% - %s", name.Buffer(), percent, (*names)[running]);
    return PF_String::StringWithFormat("%s - %d%% - %d", name.Buffer(), percent, running);
}

void BatchExportWnd::ShowProgress(PF_Message* message)
{
    const PF_String output = message->GetString("exportFileName");
    const int percent = message->GetInt("percent");
    {
        std::unique_lock<std::recursive_mutex> lock;
        if (fWndLock)
            lock = std::unique_lock<std::recursive_mutex>(*fWndLock);
        fDockProgress = percent;
        fTopRowPendingText = TopRowLabel(message->GetInt("comp"), percent);
    }
    SetTitle(PF_String::StringWithFormat("%s - %s - %d%%", ExportText("/Windows/BatchExport/Title=Zavo Batch Export"),
                                         output.Buffer(), percent)
                 .Buffer());
}

void BatchExportWnd::RemoveTopDoc()
{
    if (fItemCount < 1)
        return;
    DeleteItem(0);
    fTopRowPendingText = PF_String();
    fTopRowText = PF_String();
    fRemoveTopRow = true;
}

// Entry `index` goes; the later ones move up. The list's row stays. A frame
// typed for the selected row reaches its entry first: once the entries have
// moved, the row would hand it to the entry after it.
void BatchExportWnd::DeleteItem(int index)
{
    CommitFrameFields();
    const auto at = static_cast<size_t>(index);
    if (at == 0)
        ++fHeadsRemoved;
    fItemData.erase(fItemData.begin() + static_cast<long>(at));
    fItemCompNames.erase(fItemCompNames.begin() + static_cast<long>(at));
    fItemCompIDs.erase(fItemCompIDs.begin() + static_cast<long>(at));
    fItemData.resize(static_cast<size_t>(fItemCapacity));
    fItemCompNames.resize(static_cast<size_t>(fItemCapacity));
    fItemCompIDs.resize(static_cast<size_t>(fItemCapacity));
    --fItemCount;
}

// What the refresh timer shows of the run every tenth of a second.
void BatchExportWnd::RefreshFromRender()
{
    if (fRemoveTopRow) {
        fRemoveTopRow = false;
        if (fDocList && fDocList->CountItems() > 0)
            fDocList->RemoveRow(0);
        UpdateRenderOptions(false);
        UpdateLayerCompsMenu();
    }
    if (!fTopRowPendingText.IsEmpty() && fTopRowPendingText != fTopRowText) {
        fTopRowText = fTopRowPendingText;
        if (fDocList && fDocList->CountItems() > 0) {
            fDocList->SetItemLabel(0, fTopRowText.Buffer());
            fDocList->RedrawWidget();
        }
    }
    if (fRenderState == kIdle) {
        if (fRefreshTimer) {
            KillTimer(fRefreshTimer);
            fRefreshTimer = 0;
        }
        UpdateRenderOptions(false);
        fStartButton->SetLabel(ExportText("/Windows/BatchExport/Start=Start"), false);
        fStartButton->Enable(fItemCount > 0);
        fStartButton->RedrawWidget();
        return;
    }
    PF_App* app = PF_App::gApp;
    if (fRenderState == kRendering && app && app->fDockProgress) {
        app->fDockProgress->SetValue(fDockProgress);
        app->fDockProgress->Redraw();
    }
}

// The run that the removal of its document stopped ends at once, naming what
// it could not export before: the end it posted may come only after the next
// run has begun, too late to be told.
void BatchExportWnd::EndStoppedRun()
{
    PF_Message ended(kRenderEnded);
    ended.Set("failures", LinesOf(fEngine.Failures()).Buffer());
    ended.Set("stopped", true);
    ended.Set("run", fRunNumber);
    SendMessage(&ended);
}

void BatchExportWnd::RunHasEnded()
{
    fEngine.Join();
    fRenderState = kIdle;
    fActivity.reset();
    PF_App* app = PF_App::gApp;
    if (app && app->fDockProgress) {
        app->fDockProgress->Hide();
        app->fDockProgress->Redraw();
    }
    SetWindowTitle("");
    RefreshFromRender();
}
