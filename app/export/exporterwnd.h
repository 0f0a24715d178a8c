#pragma once
#include "exportqueueengine.h"  // held by value
#include "pf_stringlist.h"  // held by value
#include "pf_wnd.h"
#include "zavorenderoptions.h"  // held by value

#include <functional>
#include <memory>
#include <vector>

class ExportQueueItem;
struct ExportDocumentFacts;
class ExportQueueProfile;
class ExporterLayer;
class PFi_DocumentHandOver;
class ZavoDoc;
class ZavoExportSettingsDatabase;
namespace PF {
class PF_Activity;
}

// The exporter: a queue of documents, each with its own export settings,
// rendered one after another by a queue engine on a worker thread. Documents
// and export profiles arrive by the Add command, by dropping them on the
// window or from other instances of the program; the queue is saved as an
// export profile. A standalone window runs the exporter process and quits it
// when it closes.
class ExporterWnd : public PF_Wnd, private ExportQueuePolicy {
public:
    enum : int {
        kOpenProfile = 5501,
        kSaveProfile = 5531,
        kAdd = 5550,
        kRemove = 5551,
        kDuplicate = 5552,
        kSplitByLayerComp = 5553,
        kSettings = 5554,
        kStartPause = 5555,
        kStop = 5556,
        kQueueTableChanged = 5576,  // the queue table's own change note
        kSelectionChanged = 5577,
        kOpenSettings = 5578,
        kRenderEnded = 5579,
        kTitle = 5580,
        kProgress = 5581,
        kShow = 5582,
        kHeadRequest = 5583,  // the engine asks for the head of the queue
        kHeadEnded = 5584,    // the engine is done with it
        kFirstRecentProfile = 5510,  // to 5519
        kClearRecentProfiles = 5530,
    };

    ExporterWnd(PF_Rect contentRect, PF_Handler* owner, bool standalone);
    ~ExporterWnd() override;

    void HandleMessage(PF_Message* message) override;
    void OnCreate() override;
    bool CloseOK() override;
    void OnClose() override;
    void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum) override;
    void OnKeyDown(int key, unsigned int modifiers, int rawKey) override;
    void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers) override;

    // Opens an export profile, or adds a document with the window's default
    // options; a document that cannot be read is named in an alert and false.
    bool AddPath(const char* path);
    // A queue item for the document, read behind a progress dialog: false
    // when it is missing or cannot be read, or the reading was cancelled.
    bool AddDocumentToExportList(const PF_Path& path);
    void AddExportProfile(const PF_Path& path);
    // "path": the profile's items join the queue; without it the open panel
    // asks for a profile. "path_sec": access to a sandboxed file, not owned.
    void HandleLoadExportProfile(PF_Message* message);
    // "Zavo Exporter", or that and the text joined by " - "; from any thread.
    void SetWindowTitle(const char* text);
    // The profile of the queue as it stands.
    void SaveProfile(const char* path);

    ExporterLayer* Layer() const { return fLayer; }
    int QueueState() const;
    bool RenderRunning() const { return fEngine.IsRunning(); }
    // Whether documents handed over by other instances reach this window.
    bool ReceivesHandOvers() const;
    const std::vector<PF_String>& LastFailures() const { return fLastFailures; }
    // Each output of the last run, "document: output path".
    const std::vector<PF_String>& LastOutputs() const { return fLastOutputs; }
    ZavoRenderOptions fRenderOptions;  // the defaults of new items

    // Told when the window has closed.
    std::function<void(ExporterWnd*)> fOnClosed;
    // Ends the application after a standalone window; tests replace it.
    static std::function<void()> sQuitApplication;
    // Tests: called as a stopped run's wait begins, where events come in.
    static std::function<void()> sWaitingForTheStop;

private:
    // The engine's side, on its thread; each hands the work to the main thread.
    bool HeadItem(ExportQueueJob& job) override;
    void HeadItemEnded(bool failed) override;
    void Progress(const PF_String& fileName, int percent, float seconds, int comp) override;
    void OutputWritten(const PF_Path& docPath, const PF_Path& first, const PF_Path& last) override;
    void RunEnded(const std::vector<PF_String>& failures, bool stopped) override;

    void StartPauseContinue();
    void StopRendering();
    void ShowProgress(const PF_Message& message);
    void ShowKeptProgress();
    void RunHasEnded(const PF_Message& message);
    void ReleaseRun();
    void RemoveSelected();
    void StopRemovedHead();
    void DuplicateSelected();
    void SplitSelectedByLayerComp();
    void OpenSettings();
    static void LabelLayerComp(ExportQueueItem* item);
    static void ClampFramesToDocument(ZavoRenderOptions& options, ZavoDoc& doc);
    // The selected items that are not being rendered.
    std::vector<ExportQueueItem*> EditableSelection() const;
    void SetDestination(const PF_Path& folder);  // empty: each document's own folder
    // The selected items' outputs go into a folder that can be written; the
    // user is asked for another one otherwise.
    void HandleChooseDestination(const PF_Path& folder);
    void ChooseDestinationFolder();
    void RememberExportFolder(const PF_Path& folder);
    void SetFormat(const ZavoExportFormat& format);
    void ShowSelectedDocuments();
    void OpenColumnMenu(const PF_Message& message);
    bool AddPaths(const PF_StringList& paths);
    void TakeHeldPaths();
    // Reads the documents behind a progress dialog; false when cancelled.
    bool ReadDocuments(const std::vector<PF_Path>& paths, std::vector<ExportDocumentFacts>* facts);
    void QueueDocument(const PF_Path& path, const ExportDocumentFacts& facts);
    void ShowUnreadableProjects(const std::vector<PF_Path>& paths);
    bool QueueProfileItems(const ExportQueueProfile& profile);
    bool LocateMissingProject(PF_Path& project, bool& askAgain);
    void RememberProfile(const char* path);
    // Writes the settings file at once: the main window's exports list the
    // recent folders from it, and a window that never closes keeps its changes.
    void SaveSettings();
    void StoreSettings();  // the file as it is, when anything changed
    void ChooseFilesToAdd();
    void ChooseProfileFile();
    void ListenForHandOver();  // exporterwnd_handover_qt.cpp
    void StopListeningForHandOver();
    void ComeForward();  // shown, restored when minimised, in front
    void ReceiveHandOver(const PF_StringList& paths);
    void QuitApplication();
    ExportQueueItem* HeadQueueItem() const;

    bool fStandalone;
    PF_Handler* fOwner;  // not owned
    std::unique_ptr<ZavoExportSettingsDatabase> fSettingsDatabase;
    ExporterLayer* fLayer = nullptr;  // the window owns its layers
    ExportQueueEngine fEngine;
    std::unique_ptr<PF::PF_Activity> fActivity;
    std::shared_ptr<PFi_DocumentHandOver> fHandOver;  // made by ListenForHandOver
    unsigned int fListenTimer = 0;                    // while another exporter has the name
    PF_String fExportFileName;
    int fPercentDone = 0;
    float fElapsedSeconds = 0;
    std::vector<PF_String> fLastFailures;
    std::vector<PF_String> fLastOutputs;
    std::vector<PF_String> fRunOutputs;  // the worker's while it runs
    bool fReadingDocuments = false;
    PF_StringList fHeldPaths;  // handed over while documents were read
    bool fSettingsOpen = false;  // a second settings dialog waits for the first
    bool fAskingToClose = false;  // the question whether to quit a run is up
    bool fStoppingToClose = false;  // a close waits for the run it stopped
    bool fStoppedByClose = false;   // an agreed close stopped the run: no notice, no restart
    PF_Path fProfilePath;        // the profile saved last; the save panel starts there
    bool fRestartWhenRunEnds = false;  // the item being rendered was removed
    bool fStopAsked = false;           // the user stopped the run under way
    bool fRemovingHead = false;        // its run is being stopped
    std::unique_ptr<PF_Message> fRunEndDuringRemoval;
    // What a run failed and wrote before the removal of its item restarted it,
    // one line each, for the notice at the end of the run that goes on.
    PF_String fEarlierFailures;
    PF_String fEarlierOutputs;
};
