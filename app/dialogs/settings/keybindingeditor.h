#pragma once
#include "pf_dialog.h"
#include "pf_keybindingmanager.h"  // the suggestions are held by value
#include "pf_path.h"

#include <vector>

class KeyBindingControl;
class PF_Button;
class PF_ShortButton;
class PF_DynamicText;
class PF_KeyBinding;
class PF_ListEntry;
class PF_ListView;
class PF_Menu;
class PF_PopupMenu;
class PF_TextControl;

// The keyboard-shortcut editor: every shortcut of the registry as a filterable
// list of group headers and action rows, and the named shortcut set the user
// edits. A capture field in each action row takes a new key; conflicts are
// reported and shared shortcuts counted across the whole tree; free shortcuts
// are suggested. The built-in set "Default" is read-only; the other sets are
// files, created, deleted, reset and saved here. While the editor is open the
// registry dispatches no shortcuts and the application menu is disabled.
class KeyBindingEditor : public PF_Dialog {
public:
    enum : int {
        kSetChosen = 20800,
        kKeyPressed = 20801,
        kRestoreDefaults = 20802,
        kNewSet = 20803,
        kDeleteSet = 20804,
        kSuggestionChosen = 20805,
        kSelectionChanged = 20806,
        kFocusChanged = 20807,
        kScrollTo = 20808,
        kFilterTyped = 20809,
    };
    static constexpr int kMaxSuggestions = 20;

    // Where the sets live.
    struct Places {
        PF_Path setFolder;    // in the user's content folder; empty without one
        PF_Path olderFolder;  // "Bindings" beside the preferences
        PF_Path factoryFile;  // the built-in set
        PF_String product;    // the registry's product words
    };
    // The places of the running application.
    static Places ApplicationPlaces();

    KeyBindingEditor(PF_Wnd* owner, const Places& places);
    ~KeyBindingEditor() override;

    // Builds the editor over `owner` and runs it modally.
    static int Run(PF_Wnd* owner);

    void HandleMessage(PF_Message* message) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    // True saves pending edits, rebuilds the tool shortcuts and announces them.
    void UpdateData(bool fromControls) override;
    void OnEndDialog(int endCode) override;

    void UpdateTree();
    void UpdateDuplicateCounts();
    void UpdateControls();
    // Makes the registry hold the set that carries the check mark; `force`
    // reloads it even when it is the current one.
    void OnMsg_SetCurrentSettings(bool force);
    // Saves the registry's bindings into the current set's file.
    void CommitChanges();

    // How shortcut texts name the modifiers: by the desktop's names
    // ("Ctrl+Alt+Shift+K", shown here) or by the symbols of the stored
    // modifier words ("⌥ ⇧ ⌘ K").
    enum class ShortcutStyle { kDesktop, kSymbols };
    // The text of a shortcut; empty for key 0. F1 to F20 are keys -20 to -39.
    static PF_String ShortcutText(int key, unsigned modifiers, ShortcutStyle style = ShortcutStyle::kDesktop);

    // For tests and hosts.
    PF_PopupMenu* SettingsMenu() const { return fSettingsMenu; }
    PF_PopupMenu* SuggestionsMenu() const { return fSuggestionsMenu; }
    PF_PopupMenu* ScrollToMenu() const { return fScrollToMenu; }
    PF_ListView* List() const { return fList; }
    PF_TextControl* FilterField() const { return fFilterField; }
    const PF_String& StatusText() const { return fStatus; }
    const PF_DynamicText* StatusView() const { return fStatusText; }
    const PF_DynamicText* NoteView() const { return fNoteText; }
    const PF_ShortButton* DeleteButton() const { return fDeleteButton; }
    const PF_ShortButton* RestoreDefaultsButton() const { return fRestoreDefaultsButton; }
    int CurrentSet() const { return fCurrentSet; }
    bool IsModified() const { return fModified; }
    const std::vector<PFKeyBindingSuggestion>& Suggestions() const { return fSuggestions; }
    // The row of an action, -1 without one.
    int RowOfAction(const char* actionKey) const;
    PF_KeyBinding* RowBinding(int row) const;
    KeyBindingControl* RowControl(int row) const;
    PF_String RowCount(int row) const;
    // Selects the row as a click does.
    void SelectRow(int row);
    int SelectedRow() const;

private:
    struct Row {
        PF_KeyBinding* binding;           // the registry's
        PF_ListEntry* entry;              // in the list
        KeyBindingControl* control;       // in editable sets, else null
        PF_DynamicText* count;            // in editable sets, else null
    };

    void BuildLayout();
    void ListSets();
    PF_String SetName(int item) const;
    PF_Path SetFile(const PF_String& name) const;
    void AddGroup(PF_KeyBinding* group, const PF_String& parentPath, bool editable);
    void AddAction(PF_KeyBinding* action, bool editable);
    bool Editable() const;
    void SetStatus(const char* text, bool red);
    void Announce();
    void AssignShortcut(PF_Message* message);
    void TakeShortcut(Row& row, int key, unsigned modifiers);
    void BuildSuggestions(const Row& row);
    void ChooseSuggestion();
    void SelectFocusedRow();
    void ScrollToGroup();
    bool TypeAhead(int key);
    void OpenOnChosenSet();
    bool SwitchTo(int item);
    void LoadBuiltInSet();
    PF_Path NewSetFolder() const;
    void NewSet();
    void DeleteSet();
    void RestoreDefaults();
    void CheckSetItem(int item);
    PF_KeyBindingManager* Registry() const;

    void DisableApplicationMenu();
    void RestoreApplicationMenu();

    Places fPlaces;
    PF_Menu* fDisabledMenu = nullptr;   // the application's first menu while disabled; not owned
    std::vector<bool> fMenuItemsEnabled;  // its items' states before
    PF_PopupMenu* fSettingsMenu = nullptr;  // the controls are in the dialog's tree
    PF_PopupMenu* fScrollToMenu = nullptr;
    PF_PopupMenu* fSuggestionsMenu = nullptr;
    PF_ListView* fList = nullptr;
    PF_ShortButton* fRestoreDefaultsButton = nullptr;
    PF_Button* fDoneButton = nullptr;
    PF_ShortButton* fNewButton = nullptr;
    PF_ShortButton* fDeleteButton = nullptr;
    PF_DynamicText* fStatusText = nullptr;
    PF_DynamicText* fNoteText = nullptr;
    PF_TextControl* fFilterField = nullptr;
    std::vector<Row> fRows;
    std::vector<PFKeyBindingSuggestion> fSuggestions;
    PF_String fStatus;
    PF_String fTypeAhead;
    PF_String fNoteString;
    double fLastKeyTime = 0.0;
    int fCurrentSet = 0;
    bool fModified = false;
    bool fRebuilding = false;
    bool fPosting = false;
    bool fTypeAheadStarted = false;
};
