#pragma once
#include "pf_arraylist.h"          // held by value
#include "pf_dialog.h"
#include "renderoptionsconfig.h"  // held by value

#include <vector>

class ExportPresetMenu;
class PF_Button;
class PF_CheckBox;
class PF_LayoutView;
class PF_Menu;
class PF_PopupMenu;
class PF_ShortButton;
class PF_TextControl;
class PF_Wnd;

// The modal dialog in which the user makes, renames, deletes and edits render
// option configurations, and picks the one new exporter items get. Every change
// is on disk the moment it is made; there is no Cancel.
class RenderOptionsConfigsDlog : public PF_Dialog {
public:
    enum : int {
        kChooseConfig = 30200,
        kMakeNewConfig = 30201,
        kDeleteConfig = 30202,
        kSwitchChanged = 30203,
        kNameChanged = 30204,
        kPresetSwitch = 30205,
        kFirstImagePreset = 30400,
        kFirstMediaPreset = 30450,
        kFirstOtherPreset = 30500,
        kLastPreset = 30549,
    };

    // `exporterDefault`: the dialog also stores the selection as the default
    // configuration of new exporter items.
    RenderOptionsConfigsDlog(PF_Wnd* owner, bool exporterDefault);
    ~RenderOptionsConfigsDlog() override;

    // The entry other windows call: runs the dialog modally over `owner`; the
    // configurations are on disk when it returns.
    static void Run(PF_Wnd* owner, bool exporterDefault);

    void SetCurRenderOptionsConfig(int index);
    void BuildRenderOptionsConfigsMenus();
    void EnableControls_RenderSet(bool enable);
    // `renamedFrom`: the selected configuration's name before a rename.
    void SaveRenderOptionsConfigPrefs(bool writeConfig, const PF_String& renamedFrom = PF_String());
    static int CompareOptionConfigsByName(const void* a, const void* b);

    // A configuration menu item was chosen, by its position in the menu.
    void ChooseConfigItem(int position);

    void UpdateData(bool save) override;
    bool ValidateData() override;
    void HandleMessage(PF_Message* message) override;

    // What tests and callers read.
    int Selection() const { return fSelection; }
    int ConfigCount() const { return fConfigs.Count(); }
    RenderOptionsConfig* ConfigAt(int index) const;
    const RenderOptionsConfig& WorkingCopy() const { return fWorking; }
    PF_PopupMenu* ConfigPopup() const { return fConfigPopup; }
    PF_Menu* ConfigMenu() const;
    ExportPresetMenu* PresetMenu() const;
    PF_TextControl* NameField() const { return fNameField; }
    PF_ShortButton* DeleteButton() const { return fDeleteButton; }
    PF_CheckBox* PresetBox() const { return fPresetBox; }
    PF_PopupMenu* PresetPopup() const { return fPresetPopup; }
    PF_CheckBox* AllLayerCompsBox() const { return fAllCompsBox; }
    // The switch boxes, in the dialog's order (multithreading first, entire animation last).
    const std::vector<PF_CheckBox*>& SwitchBoxes() const { return fSwitchBoxes; }

private:
    PF_Path ConfigFolder() const;
    void ReadConfigs();
    void BuildControls();
    void BuildSwitches(PF_LayoutView* group);
    void BuildPresetRow(PF_LayoutView* group);
    void BuildPresetMenu();
    int PresetIdToShow() const;
    void MakeNewConfig();
    bool AskForNewName(const PF_Path& folder, PF_String& name);
    bool FolderIsUsable(const PF_Path& folder) const;
    void DeleteSelected();
    int RenameSelected(const PF_String& cleaned);
    void ShowRenameError(int error);
    void CheckSelectedInMenu();
    void ShowSelectionName();
    void Alert(const char* message, const char* explanation);
    static PF_String CleanName(const char* typed);

    PF_ArrayList fConfigs;  // RenderOptionsConfig*, owned, sorted by name
    RenderOptionsConfig fWorking;
    int fSelection = -1;
    bool fExporterDefault;
    bool fCommittingName = false;  // ValidateData is committing the Name field

    PF_PopupMenu* fConfigPopup = nullptr;
    PF_ShortButton* fDeleteButton = nullptr;
    PF_TextControl* fNameField = nullptr;
    std::vector<PF_CheckBox*> fSwitchBoxes;
    PF_CheckBox* fPresetBox = nullptr;
    PF_PopupMenu* fPresetPopup = nullptr;
    PF_CheckBox* fAllCompsBox = nullptr;
};
