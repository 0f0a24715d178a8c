#pragma once
#include "exportqueueengine.h"    // held by value
#include "pf_arraylist.h"         // held by value
#include "pf_path.h"              // held by value
#include "pf_stringlist.h"        // held by value
#include "pf_wnd.h"
#include "renderoptionsconfig.h"  // held by value
#include "zavorenderoptions.h"    // held by value

#include <functional>
#include <memory>
#include <vector>

class AnimGIFPopup;
class BatchExportProfile;
class BatchExportTextList;
class BatchItemRecord;
struct ExportDocumentFacts;
class BatchLayer;
class ExportFormatMenu;
class ExportPresetMenu;
class ImageTextInfo;
class PF_Box;
class PF_Button;
class PF_CheckBox;
class PF_DynamicText;
class PF_LayoutView;
class PF_PopupDialog;
class PF_PopupMenu;
class PF_RadioButton;
class PF_TextControl;
namespace PF {
class PF_Activity;
}

// The batch export window: a list of project documents, each with its own
// render options, rendered one after another into one output folder or next
// to each project, on a queue engine's worker thread. The list is saved as an
// export profile and profiles open into it. Inside the editing process it is
// a floating window of the document window; as the "-batchexport" process's
// own window it has a File menu bar and quits the process when it closes.
class BatchExportWnd : public PF_Wnd, private ExportQueuePolicy {
public:
    enum : int {
        kAdd = 5401,
        kOpenProfile = 5402,
        kFirstRecentProfile = 5410,
        kClearRecentProfiles = 5450,
        kSaveProfile = 5451,
        kOptionChanged = 5501,
        kStart = 5502,
        kSelectionChanged = 5503,
        kRenderEnded = 5504,
        kDestination = 5505,
        kDuplicate = 5507,
        kSelectFolder = 5508,
        kEditConfigurations = 5509,
        kApplyConfiguration = 5510,
        kRemove = 5511,
        kRemoveWithoutAsking = 5512,
        kSplitByLayerComp = 5516,
        kTitle = 5517,
        kShowInFinder = 5518,
        kContextRemove = 5519,
        kContextDuplicate = 5520,
        kFirstRowLabel = 5521,
        kFirstFormat = 5600,
        kLastFormat = 5705,
        kFirstPreset = 5800,
        kLastPreset = 5949,
        kAllLayerCompsItem = 6099,  // below the comps, which are as many as a document has
        kFirstLayerComp = 6100,
        kRefreshTimer = -1004,
        // The engine's requests, handled on the main thread.
        kHeadRequest = 5530,
        kHeadEnded = 5531,
        kProgress = 5532,
    };
    enum : int { kIdle = 0, kRendering = 1, kPaused = 2 };
    static constexpr int kFrameLimit = 1000000;

    BatchExportWnd(PF_Rect contentRect, PF_Handler* owner, bool standalone);
    ~BatchExportWnd() override;

    void HandleMessage(PF_Message* message) override;
    void OnCreate() override;
    bool CloseOK() override;
    void OnClose() override;
    void OnKeyDown(int key, unsigned int modifiers, int rawKey) override;
    void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers) override;

    // --- Layout (batchexportwnd.cpp) ---
    void RelayoutWindow();
    // "Zavo Batch Export", or that and the text joined by " - "; from any thread.
    void SetWindowTitle(const char* text);

    // --- The render options panel (batchexportwnd_panel.cpp) ---
    // True: the controls into the current options (the selected item's, else
    // the window's own); false: the options into the controls, which are then
    // enabled by the selection and the render state.
    void UpdateRenderOptions(bool toOptions);
    void SetExportFormat();
    void SetSelectedFolderLabel();
    void UpdateLayerCompsMenu();
    PF_String DocNameWithLayerComp(const char* name, int row) const;
    void BuildRenderOptionsConfigsMenus();
    void LoadRenderOptionsConfigPrefs();
    // Byte order of the configurations' file base names, as the menu lists them.
    static int CompareOptionConfigsByName(const RenderOptionsConfig& a, const RenderOptionsConfig& b);
    // The text cut in the middle, two characters at a time, until it is
    // narrower than `room` pixels in the regular interface font.
    PF_String FitText(const PF_String& text, int room) const;

    // --- Documents and profiles (batchexportwnd_documents.cpp) ---
    void AddExportProfile(const PF_Path& path);
    void HandleLoadExportProfile(PF_Message* message);
    bool AddDocumentToExportList(const PF_Path& path);
    int AddSpaceForItemData(int count);
    bool HandleLoadExportProfileError(int code, PF_Path& path, bool* askFlag, const PF_String* detail);

    // --- Rendering (batchexportwnd_render.cpp) ---
    // The head of the queue leaves it; its row goes on the next refresh.
    void RemoveTopDoc();

    // --- State for the list and the tests ---
    int RenderState() const { return fRenderState; }
    bool RenderRunning() const { return fEngine.IsRunning(); }
    int SelectedRow() const;
    int ItemCount() const { return fItemCount; }
    int ItemCapacity() const { return fItemCapacity; }
    BatchItemRecord* ItemAt(int index) const;
    const PF_StringList* CompNamesAt(int index) const;
    const PF_StringList* CompIDsAt(int index) const;
    PF_TextControl* StartFrameField() const { return fStartFrameField; }
    PF_TextControl* EndFrameField() const { return fEndFrameField; }
    BatchExportTextList* DocList() const { return fDocList; }
    BatchLayer* Layer() const { return fLayer; }
    PF_Button* StartButton() const { return fStartButton; }
    const PF_Path& OutputFolder() const { return fOutputFolder; }
    const BatchExportProfile* Profile() const { return fProfile.get(); }
    const std::vector<PF_String>& LastFailures() const { return fLastFailures; }
    int DockProgress() const { return fDockProgress; }
    const PF_String& TopRowText() const { return fTopRowText; }

    ZavoRenderOptions fRenderOptions;  // shown while no item is selected; new items take its format
    bool fStandalone;
    bool fBuilt = false;

    // Told when a window that is not standalone has closed.
    std::function<void(BatchExportWnd*)> fOnClosed;
    // Ends the application after a standalone window; tests replace it.
    static std::function<void()> sQuitApplication;
    // Whether output may be written in the folder; tests replace it.
    static std::function<bool(const PF_Path&)> sFolderIsWritable;
    // Tests: called as a stopped run's wait begins, where events come in.
    static std::function<void()> sWaitingForTheStop;

    // The controls (made by OnCreate; null before).
    PF_Box* fProjectBox = nullptr;
    PF_Box* fRenderOptionsBox = nullptr;
    PF_Box* fDestinationBox = nullptr;
    PF_Button* fStartButton = nullptr;
    PF_Button* fAddFilesButton = nullptr;
    PF_Button* fDuplicateButton = nullptr;
    PF_Button* fSplitButton = nullptr;
    PF_Button* fRemoveButton = nullptr;
    BatchExportTextList* fDocList = nullptr;
    PF_RadioButton* fToFolderRadio = nullptr;
    PF_RadioButton* fToProjectFolderRadio = nullptr;
    PF_DynamicText* fFolderLabel = nullptr;
    PF_PopupMenu* fConfigPopup = nullptr;
    PF_Button* fSelectFolderButton = nullptr;
    PF_DynamicText* fPathLabel = nullptr;
    PF_CheckBox* fEntireAnimationCheck = nullptr;
    PF_TextControl* fStartFrameField = nullptr;
    PF_TextControl* fEndFrameField = nullptr;
    PF_PopupMenu* fFormatPopup = nullptr;
    PF_PopupMenu* fPresetPopup = nullptr;
    ExportFormatMenu* fFormatMenu = nullptr;
    ExportPresetMenu* fPresetMenu = nullptr;
    PF_CheckBox* fMultithreadCheck = nullptr;
    PF_CheckBox* fAntialiasCheck = nullptr;
    PF_CheckBox* fShapeEffectsCheck = nullptr;
    PF_CheckBox* fLayerEffectsCheck = nullptr;
    PF_CheckBox* fMutedChannelsCheck = nullptr;
    PF_PopupDialog* fGIFOptionsButton = nullptr;
    AnimGIFPopup* fGIFPopup = nullptr;
    PF_CheckBox* fHalfSizeCheck = nullptr;
    PF_CheckBox* fHalfRateCheck = nullptr;
    PF_CheckBox* fReducedParticlesCheck = nullptr;
    PF_CheckBox* fExtraSmoothCheck = nullptr;
    PF_CheckBox* fNTSCCheck = nullptr;
    PF_CheckBox* fNoPremultiplyCheck = nullptr;
    PF_CheckBox* fLayerCompCheck = nullptr;
    PF_CheckBox* fOverwriteCheck = nullptr;
    PF_PopupMenu* fLayerCompPopup = nullptr;

    std::vector<std::unique_ptr<RenderOptionsConfig>> fConfigs;  // sorted by name
    RenderOptionsConfig fDefaultConfig;
    int fDefaultConfigIndex = -1;

private:
    // A check box and the switch of the options it shows.
    struct SwitchBox {
        PF_CheckBox* fBox;
        bool ZavoRenderOptions::*fMember;
    };

    // The engine's side, on its thread; each hands its work to the main thread.
    bool HeadItem(ExportQueueJob& job) override;
    void HeadItemEnded(bool failed) override;
    void Progress(const PF_String& fileName, int percent, float seconds, int comp) override;
    void RunEnded(const std::vector<PF_String>& failures, bool stopped) override;
    ZavoRenderSession::FrameLimits FrameLimits() const override { return ZavoRenderSession::FrameLimits::kBatchExport; }

    // batchexportwnd.cpp
    void BuildControls(PF_LayoutView* root);
    PF_LayoutView* BuildListColumn(PF_LayoutView* row);
    void BuildProjectBox(PF_LayoutView* column);
    void BuildRenderOptionsBox(PF_LayoutView* column);
    void BuildDestinationBox(PF_LayoutView* column);
    void StopRendering();  // waits with the main loop turning
    void QuitApplication();
    std::vector<SwitchBox> Switches() const;

    // batchexportwnd_panel.cpp
    bool ResolveSelection(int& row, ZavoRenderOptions*& options);
    ZavoExportFormat MarkedPresetFormat() const;
    void ReadFrameRange(ZavoRenderOptions& options, int row);
    void EnableControls(int row, bool entire, int comps, const ZavoRenderOptions& options);
    void RefreshRowText(int row);
    void ShowFormat(const ZavoExportFormat& format, bool* presetFound);

    // batchexportwnd_documents.cpp
    void AddPaths(const PF_StringList& paths);
    void TakeHeldPaths();
    bool ListProfileItems(BatchExportProfile& profile);
    bool ListProfileItem(const PF_Path& project, const ExportDocumentFacts& facts, const RenderOptionsConfig& config);
    // Reads the documents behind a progress dialog; false when cancelled.
    bool ReadDocuments(const std::vector<PF_Path>& paths, std::vector<ExportDocumentFacts>* facts);
    // The document's record and row, its row not selected; the row (null
    // without a list).
    ImageTextInfo* ListDocument(const PF_Path& path, const ExportDocumentFacts& facts);
    void SelectLastDocument();
    void ShowUnreadableProjects(const std::vector<PF_Path>& paths);
    // A project of a profile and the name of the layer comp it lacks.
    struct CompNotFound {
        PF_Path fProject;
        PF_String fComp;
    };
    void ShowCompsNotFound(const std::vector<CompNotFound>& missing);
    void TakeProfileFolder(const PF_Path& folder);

    // batchexportwnd_render.cpp
    void StartPauseContinue();
    void StartRun();
    bool IsLegacyMovieFormat(const ZavoExportFormat& format) const;
    int FirstLegacyItem() const;
    void RefuseLegacyFormat(const ZavoExportFormat& format);
    void RefuseStart(const char* explanation);
    void RefreshFromRender();
    void RunHasEnded();
    void EndStoppedRun();
    void HandHeadToEngine(PF_Message* message);
    void HeadHasEnded(PF_Message* message);
    void ShowProgress(PF_Message* message);
    PF_String TopRowLabel(int comp, int percent) const;

    // batchexportwnd_commands.cpp
    void Dispatch(PF_Message* message);
    void CommitFrameFields();
    void AddFiles(PF_Message* message);
    void Duplicate();
    void Remove();
    void RemoveWithoutAsking();
    void SplitByLayerComp();
    void ShowInFinder();
    void ChooseOutputFolder(PF_Message* message);
    void EditConfigurations();
    void ApplyConfiguration(PF_Message* message);
    void SaveProfile(PF_Message* message);
    void OpenRecentProfile(int slot);
    void PassOn(PF_Message* message);
    void ReportFailures(const PF_String& failures);
    void DeleteItem(int index);

    PF_Handler* fOwner;  // not owned
    bool fReadingDocuments = false;
    bool fAskingToClose = false;    // the question whether to quit a run is up
    bool fStoppingToClose = false;  // a close waits for the run it stopped
    bool fRemovingHead = false;     // Remove waits for the run of the first document
    unsigned int fHeadsRemoved = 0;  // entries that left the head of the list: tells Remove whether its one still heads it
    PF_StringList fHeldPaths;  // dropped while documents were read
    int fRenderState = kIdle;
    PF_Path fOutputFolder;
    int fItemCount = 0;
    int fItemCapacity = 0;
    std::vector<std::unique_ptr<BatchItemRecord>> fItemData;
    // A document's comp lists never change once read: the entries split from
    // one entry share them, however many comps the document has.
    std::vector<std::shared_ptr<const PF_StringList>> fItemCompNames;
    std::vector<std::shared_ptr<const PF_StringList>> fItemCompIDs;
    unsigned int fRefreshTimer = 0;
    PF_String fTopRowPendingText;
    PF_String fTopRowText;
    bool fRemoveTopRow = false;
    int fDockProgress = 0;
    std::unique_ptr<BatchExportProfile> fProfile;  // the profile saved last
    BatchLayer* fLayer = nullptr;                  // the window owns its layers
    ExportQueueEngine fEngine;
    std::unique_ptr<PF::PF_Activity> fActivity;
    std::vector<PF_String> fLastFailures;
    PF_String fPrefsFolder;
    int fRunNumber = 0;  // counts the runs; an end posted by an earlier run is stale
    int fEndedRun = 0;   // the last run whose end was handled: it ends once
};
