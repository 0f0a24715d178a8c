#pragma once
#include "opendocumentstate.h"
#include "pf_path.h"
#include "pf_pathlist.h"
#include "pf_stopwatch.h"
#include "pf_string.h"
#include "pf_wnd.h"
#include "zavoeditorwindow.h"
#include "zavopanel.h"

#include <memory>
#include <vector>

class MainLayer;
class ToolScript;
class Zavo;
class ZavoDoc;

// The application's main window: it owns the open documents and a view-state
// record of each, keeps the current one and hands it to every panel, carries
// out the File, Window and Help commands and routes every other command. Its
// one permanent content layer is the MainLayer. One per process; main thread.
class ZavoWnd : public PF_Wnd, public ZavoEditorWindow {
public:
    static constexpr int kMaxDocuments = 64;
    // The marker that begins the open-files data another process hands over.
    static constexpr const char* kOpenFilesMarker = "6F1D2C55-8E0B-4B7A-9C3E-5A2D7B1E0F94";

    // `app` may be null (tests); the window is not shown yet.
    ZavoWnd(Zavo* app, PF_Rect frame);
    ~ZavoWnd() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // --- The window (zavownd.cpp) ---
    void OnCreate() override;
    void AddLayer(PF_Layer* layer, bool popup = false, bool noActivate = false, bool titledPopup = false) override;
    bool CloseOK() override;
    void OnClose() override;
    // Refreshes what depends on files that changed while the window was away.
    void OnActivateWindow() override;
    void GetMinMaxSize(PF_Point* min, PF_Point* max) override;
    // Files handed over by another process: the marker, then tab-separated paths.
    void OnCopyData(const char* data, int length);
    // Closes a panel or window (its shape is stored and it goes) and forgets it.
    template <class Panel>
    static void ClosePanel(Panel*& panel)
    {
        Panel* closing = panel;
        panel = nullptr;
        if (closing)
            closing->Close();
    }

    // --- Command dispatch (zavownd_dispatch.cpp) ---
    void HandleMessage(PF_Message* message) override;
    // The tools the positions 21400 and up choose from.
    virtual const std::vector<ToolScript*>& PaletteTools() const;
    // What the command of a panel or window of a later part would do: the
    // window hands it to `fCommandSink` when set (tests), else drops it.
    void PassToPanels(PF_Message* message);

    // --- Documents (zavownd_documents.cpp) ---
    void OnFileNew();
    void InitializeNewDocument(ZavoDoc* doc);
    PF_String UntitledDocumentName() override;
    void OnFileActivate(int index, bool moveTabToFront);
    // Closes the current document, asking to save a modified one; false when
    // the user cancelled or the save failed.
    bool OnFileClose();
    // File > Export Animation: the export settings dialog, then the export progress window.
    void OnExportAnimation();
    int DocumentCount() const { return static_cast<int>(fDocs.size()); }
    ZavoDoc* DocumentAt(int index) const;
    ZavoDoc* CurrentDocument() const { return fDoc; }
    int CurrentIndex() const { return fCurDocIndex; }

    // --- View state (zavownd_viewstate.cpp) ---
    void SaveDocumentViewState(bool thenAutosave);
    void RestoreDocumentState(int index);
    OpenDocumentState* DocumentState(int index) const;

    // --- Autosave path, watching and titles (zavownd_titles.cpp) ---
    void UpdateAutosavePath();
    void BeginWatchingDocumentPaths(ZavoDoc* doc);
    void SetApplicationTitle(const char* title);
    void UpdateDocumentTitle(ZavoDoc* doc);
    const PF_Path& AutosavePath() const { return fAutosavePath; }
    void SetAutosaveFolder(const PF_Path& folder) { fAutosaveDir = folder; }

    // --- Internal messages (zavownd_messages.cpp) ---
    void PaletteRedraw(bool timeline);
    void RedrawViews();

    // --- Start-up services ---
    PF_Wnd* Window() override { return this; }
    PF_StringList AutosaveFiles() override;
    void DeleteAutosaves() override;
    void OpenFile(const char* path, bool reopen) override;
    void NewFile() override { OnFileNew(); }
    bool HasCurrentDocument() override { return fDoc != nullptr; }
    void RenameCurrentDocument(const char* name, bool recovered) override;
    void ShowCurrentDocumentFromStart() override;
    void CountUntitledDocument() override { ++fUntitledCount; }
    void StartAutosaveTimer() override;
    void SendPanelCommand(int command, bool toMainLayer, bool noTabRestore) override;
    void ShowWelcomeWindow() override {}

    MainLayer* fMainLayer = nullptr;  // owned by the window as its layer
    ZavoLayersPanel* fLayerWnd = nullptr;  // the panels: not owned, they close themselves
    ZavoPanel* fToolWnd = nullptr;
    ZavoTimelinePanel* fTimelineWnd = nullptr;
    ToolScript* fLastTool = nullptr;
    ZavoPanel* fStyleWnd = nullptr;
    ZavoPanel* fActionWnd = nullptr;
    ZavoLibraryPanel* fLibraryView = nullptr;
    ZavoPanel* fAudioRecordingWnd = nullptr;
    ZavoPanel* fPoseBlendDlog = nullptr;
    ZavoDocumentTabsPanel* fDocumentTabWnd = nullptr;
    ZavoPanel* fSwitchWnd = nullptr;
    std::vector<ZavoPanel*> fPreviewWnds;
    std::vector<ZavoPanel*> fExportWnds;
    ZavoPanel* fBatchExportWnd = nullptr;
    ZavoPanel* fExporterWnd = nullptr;
    PF_Wnd* fFbxSpinnerWnd = nullptr;
    PF_PathList fRecentFiles;
    PF_Path fLaunchDocPath;
    PF_Path fAutosaveDir;
    PF_Path fLastDocPath;
    PF_Stopwatch fActivityWatch;
    PF_String fUntitledName;
    double fAutosavedModTime = 0.0;
    int fUntitledCount = 0;
    unsigned int fAutosaveTimer = 0;
    // Receives what later parts handle (tests record it); not owned.
    PF_Handler* fCommandSink = nullptr;

protected:
    // The content layer OnCreate makes; tests make their own.
    virtual MainLayer* MakeMainLayer(PF_Rect rect);

private:
    // --- Documents ---
    void AddDocument(ZavoDoc* doc);  // the add steps
    void BindDocument(ZavoDoc* doc);
    void UnbindDocument();
    void StopPlayback();
    // Closes the document at the index without asking.
    void RemoveDocument(int index);
    bool AskToSave(ZavoDoc* doc);
    void WaitForAutosave() const;

    void FitToFirstScreen();

    // --- Messages ---
    bool HandleInternalMessage(PF_Message* message);
    void FocusCurrentView();
    void DropFiles(PF_Message* message);
    void CloseFbxSpinner();
    void StorePanelsOpen();

    Zavo* fApp;
    ZavoDoc* fDoc = nullptr;
    std::vector<std::unique_ptr<ZavoDoc>> fDocs;
    std::vector<std::unique_ptr<OpenDocumentState>> fDocStates;
    int fCurDocIndex = -1;
    PF_Path fAutosavePath;
};
