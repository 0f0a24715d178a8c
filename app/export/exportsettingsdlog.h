#pragma once
#include "pf_dialog.h"
#include "zavorenderoptions.h"  // held by value

#include <functional>
#include <memory>
#include <vector>

class AnimGIFPopup;
class ExportDestinationMenu;
class ExportFormatMenu;
class ExportPresetMenu;
class PF_Box;
class PF_Button;
class PF_CheckBox;
class PF_DynamicText;
class PF_LayoutView;
class PF_Menu;
class PF_PopupDialog;
class PF_PopupMenu;
class PF_TextControl;
class RenderOptionsConfig;
class ZavoDoc;
class ZavoExportFormat;
class ZavoExportSettingsDatabase;

// The modal dialog that sets how one document, or several at once, are
// exported: frame range, format and preset, render switches, layer comp,
// animated GIF settings, destination folder and, for one document, the file
// name. It edits a copy of the caller's options and writes them back on OK.
class ExportSettingsDlog : public PF_Dialog {
public:
    static constexpr int kFirstFormatGroup = 6500;
    static constexpr int kFirstPreset = 6700;
    static constexpr int kLastPreset = 6849;
    static constexpr int kFirstLayerComp = 7000;
    static constexpr int kApplyConfiguration = 6401;
    static constexpr int kEditConfigurations = 6402;
    static constexpr int kFolderChosen = 6405;
    static constexpr int kEntireAnimation = 6406;
    static constexpr int kSaveAsDefaults = 6407;

    // `docs` holds at least one document; none is owned, nor are `options`
    // (written on OK; may be null) and `database` (may be null).
    // A null title gives "Export Settings".
    ExportSettingsDlog(PF_Wnd* owner, const std::vector<ZavoDoc*>& docs, ZavoRenderOptions* options,
                       ZavoExportSettingsDatabase* database, bool flag, const char* title = nullptr);
    ~ExportSettingsDlog() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;
    bool ValidateData() override;
    void OnEndDialog(int endCode) override;

    // A frame field's text as a frame: a leading decimal number clamped to
    // -1000000 ... 1000000; 0 for anything else.
    static int FrameFromText(const char* text);
    // The processors the machine has; tests replace it.
    static std::function<int()> sProcessorCount;
    // Whether a file can be made in the folder; tests replace it.
    static std::function<bool(const char* folder)> sFolderIsWritable;
    // The user's desktop folder, empty when there is none.
    static PF_String DesktopFolder();
    // With several documents the options name one folder: on OK `eachOwn`
    // (not owned) tells whether each project's own folder was chosen instead.
    void TellProjectsFolderChosen(bool* eachOwn) { fProjectsFolderChosen = eachOwn; }
    // Keeps the options from being taken: OK is disabled and says why.
    void DisableOK(const char* reason);
    bool OKEnabled() const;

    // The controls, for the commands and for tests.
    const ZavoRenderOptions& WorkingOptions() const { return fOptions; }
    PF_TextControl* StartField() const { return fStartField; }
    PF_TextControl* EndField() const { return fEndField; }
    PF_TextControl* NameField() const { return fNameField; }
    PF_CheckBox* EntireAnimationBox() const { return fEntireBox; }
    PF_CheckBox* MultithreadingBox() const { return fMultithreadedBox; }
    PF_CheckBox* HalfSizeBox() const { return fHalfSizeBox; }
    PF_CheckBox* LayerCompBox() const { return fLayerCompBox; }
    PF_PopupDialog* GIFOptionsButton() const { return fGIFButton; }
    AnimGIFPopup* GIFOptions() const { return fGIFPopup; }
    PF_Menu* FormatMenu() const;
    PF_Menu* PresetMenu() const;
    PF_Menu* CompsMenu() const;
    PF_Menu* ConfigurationMenu() const;
    ExportDestinationMenu* DestinationMenu() const { return fDestinationMenu; }
    PF_DynamicText* ProjectLabel() const { return fProjectLabel; }

    // Reads the saved configurations again, sorted by name.
    void LoadRenderOptionsConfigPrefs();
    // Byte order of the configurations' file names.
    static int CompareOptionConfigsByName(const RenderOptionsConfig& a, const RenderOptionsConfig& b);

private:
    struct SwitchBox;

    // Construction.
    void BuildControls();
    PF_LayoutView* OpenGroup(PF_LayoutView* column, const char* title);
    void BuildProjectGroup(PF_LayoutView* column);
    void BuildOutputGroup(PF_LayoutView* column);
    void BuildRenderOptionsGroup(PF_LayoutView* column);
    void BuildDestinationGroup(PF_LayoutView* column);
    void BuildButtons(PF_LayoutView* column);
    void ChooseInitialDestination();
    PF_CheckBox* AddBox(PF_LayoutView* column, const char* text, bool ZavoRenderOptions::*member);

    // Data exchange.
    ExportFormatMenu* Formats() const;
    ExportPresetMenu* Presets() const;
    const ZavoExportFormat* ChosenPreset() const;
    void ShowFormat(const char* name);
    void ControlsToOptions();
    void ReadControls();  // what ControlsToOptions takes, the preferences left alone
    void OptionsToControls();
    PF_Path OutputFolder() const;
    static PF_String OutputFileName(const char* typed, const ZavoExportFormat& format);
    void SaveSwitchesToPreferences() const;
    void UpdateOptions();
    void UpdateExportFileName();
    void UpdateStartEndFrame();
    void ShowFrames(int start, int end);
    void UseEntireAnimation();
    int DocumentEnd() const;
    bool ConfirmAnimatedGIFSize();

    // Commands (exportsettingsdlog_commands.cpp).
    void BuildRenderOptionsConfigurationMenu();
    void SortConfigurations();
    void ApplyConfiguration(int index);
    void ApplyFormatText(const PF_String& text);
    void EditConfigurations();
    void PickDestination(int id);
    void ChooseFolder();
    void FolderChosen(const PF_String& folder);
    void RemoveRecentFolder(int index);
    void SaveAsDefaults();

    std::vector<ZavoDoc*> fDocs;  // not owned
    bool fSingle;
    bool fSeveral;
    ZavoDoc* fFirstDoc;
    ZavoRenderOptions* fCallerOptions;  // not owned
    ZavoRenderOptions fOptions;
    ZavoExportSettingsDatabase* fDatabase;  // not owned
    bool fFlag;
    std::vector<SwitchBox> fSwitches;
    PF_DynamicText* fProjectLabel = nullptr;
    PF_CheckBox* fEntireBox = nullptr;
    PF_TextControl* fStartField = nullptr;
    PF_TextControl* fEndField = nullptr;
    PF_PopupMenu* fFormatPopup = nullptr;
    PF_PopupMenu* fPresetPopup = nullptr;
    PF_CheckBox* fMultithreadedBox = nullptr;
    PF_CheckBox* fHalfSizeBox = nullptr;
    PF_CheckBox* fLayerCompBox = nullptr;
    PF_PopupMenu* fCompsPopup = nullptr;
    PF_PopupDialog* fGIFButton = nullptr;
    AnimGIFPopup* fGIFPopup = nullptr;  // owned by its button
    PF_PopupMenu* fDestinationPopup = nullptr;
    ExportDestinationMenu* fDestinationMenu = nullptr;  // owned by its pop-up
    PF_TextControl* fNameField = nullptr;
    PF_PopupMenu* fConfigPopup = nullptr;
    std::vector<std::unique_ptr<RenderOptionsConfig>> fConfigs;
    std::vector<PF_CheckBox*> fAllBoxes;
    bool* fProjectsFolderChosen = nullptr;  // not owned
};
