#pragma once
#include "pf_dialog.h"
#include "pf_path.h"      // held by value
#include "pf_rgbcolor.h"  // held by value
#include "pf_string.h"    // held by value

#include <functional>
#include <memory>
#include <vector>

class PF_BaseImage;
class PF_Button;
class PF_CheckBox;
class PF_ColorSwatch;
class PF_DynamicText;
class PF_LayoutView;
class PF_ListView;
class PF_Menu;
class PF_PopupMenu;
class PF_RadioButton;
class PF_Slider;
class PF_TabView;
class PF_TextControl;
class ToolList;

// A colour swatch of the preferences and the global colour it edits live.
struct PrefsSwatchEntry {
    PF_ColorSwatch* fSwatch = nullptr;  // in the dialog's tree
    rgb_color* fTarget = nullptr;       // the global colour
    rgb_color fOriginal{};              // the target's value when the swatch was made; restored by Cancel
};

// A tool script as the tool layout editor sees it.
struct PrefsInstalledTool {
    PF_Path fPath;                          // the script file; its base name names the tool
    PF_String fLabel;
    const PF_BaseImage* fIcon = nullptr;    // may be null or empty; the script's, then the dialog's copy
    bool fButton = false;
    PF_String fGroup;                       // display name of the group the loaded layout gave it
    bool fGroupMarker = false;              // a palette marker, not a tool
};

// The application's preferences: eight tabs of application-wide settings,
// user preference keys and live interface colours. Colours and lightness apply
// while the dialog is open and are taken back by Cancel; everything else is
// written on OK.
class PrefsDlog : public PF_Dialog {
public:
    enum Tab : int { kGeneral, kDocuments, kLayers, kTimeline, kTools, kToolLayout, kEditorColors, kAppearance };
    enum : int {
        kStartupDefault = 4207,
        kStartupEmpty = 4208,
        kStartupOther = 4209,
        kStartupLastSaved = 4210,
        kStartupNone = 4211,
        kFormatCompressed = 4212,
        kFormatProject = 4213,
        kFormatLegacy = 4214,
        kContentFolder = 4216,
        kLanguageSystem = 4217,
        kFirstLanguage = 4218,
        kResetEditorColors = 4234,
        kFirstTheme = 4235,
        kLastTheme = 4239,
        kSwatchChanged = 4245,
        kBrightnessDefault = 4246,
        kBrightness = 4247,
        kHighlightsDefault = 4248,
        kHighlightSwatch = 4249,
        kFirstThumbnailSize = 4250,
        kPasteAsk = 4255,
        kPasteSharedResources = 4256,
        kPasteProjectFolder = 4257,
        kPasteLibrary = 4258,
        kPasteSelectedFolder = 4259,
        kToolSelection = 4263,
        kToolMoveUp = 4264,
        kToolMoveDown = 4265,
        kToolAddGroup = 4266,
        kToolRestore = 4268,
        kToolRemove = 4269,
        kToolAddSpacer = 4270,
        kToolAutoUpdate = 4271,
        kToolRename = 4273,
        kNameTooltips = 4274,
    };
    static constexpr int kMaxLocales = 16;
    static constexpr int kMaxSwatches = 256;

    explicit PrefsDlog(PF_Wnd* owner);
    ~PrefsDlog() override;

    // The entry the main window calls for its Preferences command: runs the
    // dialog over `owner` on tab `activeTab` (-1: the first) and answers the end code.
    static int Run(PF_Wnd* owner, int activeTab);
    // Recoloured pictures reach the tools palette by closing it and building
    // it again, and only where one is shown: a closed palette stays closed.
    static void RebuildToolsPalette(PF_Wnd* mainWindow);

    // Seams: the processors render threads may use, and the installed tools
    // (the application's tool scripts in load order).
    static std::function<int()> sProcessorCount;
    static std::function<std::vector<PrefsInstalledTool>()> sInstalledTools;
    // Seams for the panels that follow the settings on OK, installed by their
    // owners; null stores the keys only. The layers panel reads its column,
    // tooltip and search-filter keys (told whether any column changed); the
    // library re-roots when the factory content switch changed.
    static std::function<void(bool columnsChanged)> sLayersPanelFollowsPrefs;
    static std::function<void(bool showFactoryContent)> sLibraryFactoryContentChanged;
    // Called after each live change of colours, so that the application's
    // other windows show them while the dialog is up; installed by the window
    // that runs the dialog, null outside its run.
    static std::function<void()> sColoursChangedLive;

    void HandleMessage(PF_Message* message) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void UpdateData(bool save) override;
    void OnEndDialog(int code) override;

    PrefsSwatchEntry* AddSwatch(PF_LayoutView* view, const char* label, rgb_color* target, bool withAlpha);

    // The tool layout editor.
    void InitToolListView();
    void UpdateToolListView(bool scrollToTop);
    void UpdateControls_ToolsTab();
    int OtherToolsGroupIndex() const;
    bool ToolGroupNameExists(const PF_String& name) const;

    // What tests read.
    PF_TabView* TabView() const { return fTabView; }
    const std::vector<PrefsSwatchEntry>& Swatches() const { return fSwatches; }
    PrefsSwatchEntry* HighlightEntry() const { return fHighlightEntry; }
    PF_TextControl* RenderThreadsField() const { return fRenderThreads; }
    PF_TextControl* RenderCacheField() const { return fRenderCache; }
    PF_Menu* StartupMenu() const;
    PF_Menu* LanguageMenu() const;
    PF_Button* ContentFolderButton() const { return fContentFolderButton; }
    PF_DynamicText* ContentFolderText() const { return fContentFolderText; }
    PF_CheckBox* OpenNewGathersBox() const { return fOpenNewGathers; }
    PF_Menu* ThumbnailMenu() const;
    PF_Menu* PasteLocationMenu() const;
    PF_TextControl* GeneralTagsField() const { return fGeneralTags; }
    PF_TextControl* StrokeWidthField() const { return fStrokeWidth; }
    const std::vector<PF_CheckBox*>& ColumnBoxes() const { return fColumnBoxes; }
    PF_CheckBox* NameTooltipsBox() const { return fNameTooltips; }
    PF_RadioButton* ShowTagsRadio() const { return fShowTags; }
    PF_RadioButton* ShowCommentsRadio() const { return fShowComments; }
    PF_TextControl* FrameIntervalField() const { return fFrameInterval; }
    PF_TextControl* MaxLayersField() const { return fMaxLayers; }
    PF_CheckBox* CustomCursorsBox() const { return fCustomCursors; }
    PF_Slider* BrightnessSlider() const { return fBrightness; }
    PF_ColorSwatch* HighlightSwatch() const { return fHighlightSwatch; }
    // The developer controls of the debug mode; null otherwise.
    PF_PopupMenu* ThemePopup() const { return fTheme; }
    PF_CheckBox* DontColorizeIconsBox() const { return fDontColorizeIcons; }
    PF_ListView* ToolListView() const { return fToolListView; }
    ToolList* UserToolList() const { return fUserToolList.get(); }
    PF_Button* ToolButton(int message) const;
    PF_TextControl* GroupNameField() const { return fGroupName; }
    PF_CheckBox* AutoUpdateToolsBox() const { return fAutoUpdateTools; }
    PF_DynamicText* ToolExplanation() const { return fToolExplanation; }
    int LocaleCount() const { return fLocaleCount; }
    const PF_String& LocaleCode(int i) const { return fLocaleCodes[i]; }

private:
    // Construction, one tab at a time.
    PF_LayoutView* NewTabColumn();
    void BuildGeneralTab();
    void BuildLanguageList();
    void AddLanguagesIn(const PF_Path& strings);  // the string tables of one folder, up to the limit
    bool IsListedLocale(const PF_String& code) const;
    void BuildDocumentsTab();
    void BuildLayersTab();
    void BuildTimelineTab();
    void BuildToolsTab();
    void BuildToolLayoutTab();
    void BuildEditorColorsTab();
    void BuildAppearanceTab();
    void BuildButtons(PF_LayoutView* column);

    // Filling and storing, one tab at a time.
    void FillGeneral();
    void StoreGeneral();
    void FillDocuments();
    void StoreDocuments();
    void FillLayers();
    void StoreLayers();
    void FillTimelineAndTools();
    void StoreTimelineAndTools();
    void FillColors();
    void StoreColors();
    void StoreContentAndLibrary();
    void FillToolLayout();
    void StoreToolLayout();

    // Messages of the tabs.
    bool HandleGeneralMessage(PF_Message* message);
    bool HandleDocumentsMessage(PF_Message* message);
    bool HandleColorMessage(PF_Message* message);
    bool HandleToolListMessage(int what);
    void ChooseContentFolder(const char* path);
    void CopySwatchesToTargets();
    void ShowSwatchTargets();
    void ShowStrokeWidth();
    void ResetEditorColors();
    void BrightnessChanged();
    void ApplyLightGray();
    void ApplyTheme(int column);
    void SetHighlightTarget(bool light);
    void Redraw();

    // The tool layout editor's edits.
    int SelectedToolRow() const;
    void AddToolGroup(int selected);
    void RenameToolGroup(int selected);
    void RemoveToolRow(int selected);
    void MoveToolGroupBlock(int selected, bool up);
    void SwapToolRows(int a, int b);
    void RestoreFactoryToolList();
    void KeepToolIcons();
    void RebuildToolRow(int index);
    PF_String GroupDisplayName(const PF_String& name) const;
    bool IsDefaultGroup(const PF_String& name) const;
    bool AcceptGroupName(const PF_String& name);
    void SelectToolRow(int index);
    PF_Path UserToolListPath() const;

    // The leading "%d" number of a field's text within [low, high], out-of-range
    // numbers saturating; `fallback` when the text holds none.
    static int FieldInt(const char* text, int low, int high, int fallback);

    // Preference keys.
    PF_Message& UserPrefs() const;
    PF_Message& AppPrefs() const;

    PF_TabView* fTabView = nullptr;

    // General.
    PF_CheckBox* fAutoUpdates = nullptr;
    PF_CheckBox* fLargeFonts = nullptr;
    PF_CheckBox* fFactoryContent = nullptr;
    PF_CheckBox* fConfirmTrash = nullptr;
    PF_CheckBox* fTouch = nullptr;
    PF_CheckBox* fExporterInProcess = nullptr;
    PF_PopupMenu* fStartup = nullptr;
    PF_TextControl* fRenderCache = nullptr;
    PF_CheckBox* fOverwritePreviews = nullptr;
    PF_TextControl* fRenderThreads = nullptr;
    PF_String fRenderThreadsShown;  // the field's text as filled: left alone, the setting stays
    PF_Button* fContentFolderButton = nullptr;
    PF_DynamicText* fContentFolderText = nullptr;
    PF_PopupMenu* fLanguage = nullptr;
    PF_String fStartupFilePath;
    int fLocaleCount = 0;
    PF_String fLocaleCodes[kMaxLocales];
    bool fManagedAdmin = false;

    // Documents.
    PF_PopupMenu* fFileFormat = nullptr;
    PF_CheckBox* fAutoSave = nullptr;
    PF_CheckBox* fOpenNewGathers = nullptr;
    PF_CheckBox* fConfirmRevert = nullptr;
    PF_CheckBox* fWarnReferences = nullptr;
    PF_CheckBox* fWarnConversion = nullptr;
    PF_CheckBox* fSaveOnionSkins = nullptr;
    PF_CheckBox* fSaveViewport = nullptr;
    PF_PopupMenu* fPasteLocation = nullptr;
    PF_CheckBox* fNamePastedImages = nullptr;
    PF_TextControl* fGeneralTags = nullptr;
    PF_PopupMenu* fThumbnailSize = nullptr;
    PF_Path fPastedImagesFolder;
    int fPastedImagesLocation = kPasteAsk;

    // Layers/Objects.
    std::vector<PF_CheckBox*> fLayerDefaultBoxes;  // rows 1 to 9 and inline naming
    PF_TextControl* fStrokeWidth = nullptr;
    PF_String fStrokeWidthShown;  // as fRenderThreadsShown: the field rounds the width it shows
    PF_CheckBox* fCompsIncludeSwitchChildren = nullptr;
    PF_CheckBox* fNameColumnAutosizes = nullptr;
    PF_CheckBox* fSearchShowsParents = nullptr;
    std::vector<PF_CheckBox*> fColumnBoxes;  // TimelineVisibility ... Comments
    PF_CheckBox* fNameTooltips = nullptr;
    PF_RadioButton* fShowTags = nullptr;
    PF_RadioButton* fShowComments = nullptr;
    PF_CheckBox* fTagsTooltips = nullptr;
    PF_CheckBox* fCommentsTooltips = nullptr;

    // Timeline and Tools.
    std::vector<PF_CheckBox*> fTimelineBoxes;
    PF_TextControl* fFrameInterval = nullptr;
    PF_TextControl* fMaxLayers = nullptr;
    std::vector<PF_CheckBox*> fToolBoxes;
    PF_CheckBox* fCustomCursors = nullptr;
    PF_CheckBox* fAudioFeedback = nullptr;

    // Colours.
    rgb_color fSavedDarkHighlight{};
    rgb_color fSavedLightHighlight{};
    float fSavedLightness = 0.0f;
    float fSavedLineWidth = 0.0f;  // Reset changes it with the colours; Cancel restores it
    bool fLightnessSaved = false;
    bool fColorsChanged = false;
    std::vector<PrefsSwatchEntry> fSwatches;  // reserved: entries never move
    PrefsSwatchEntry* fHighlightEntry = nullptr;
    PF_ColorSwatch* fHighlightSwatch = nullptr;
    PF_Slider* fBrightness = nullptr;
    PF_CheckBox* fDontColorizeIcons = nullptr;
    PF_PopupMenu* fTheme = nullptr;
    bool fBuildingHighlight = false;

    // Tool layout.
    std::unique_ptr<ToolList> fUserToolList;
    std::unique_ptr<ToolList> fFactoryToolList;
    std::vector<PrefsInstalledTool> fInstalledTools;
    // What the rows show of the tools' icons: the scripts' own go when the
    // tools are reloaded while the dialog is up.
    std::vector<std::unique_ptr<PF_BaseImage>> fToolIcons;
    PF_ListView* fToolListView = nullptr;
    std::vector<PF_Button*> fToolButtons;  // Add Group, Rename, Add Spacer, Remove, Move Up, Move Down, Restore
    PF_TextControl* fGroupName = nullptr;
    PF_DynamicText* fToolExplanation = nullptr;
    PF_CheckBox* fAutoUpdateTools = nullptr;
    bool fToolEditingUnavailable = true;
    bool fScriptsFolderExists = false;
    bool fToolListChanged = false;
    // The user's layout file stops at damage: what follows it was not read,
    // so the list is shown but not written over until the factory list is
    // restored.
    bool fToolListDamaged = false;
};
