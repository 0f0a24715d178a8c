/*
 * Shows the registry's tree of key bindings as list rows and, for a set other than the built-in
 * one, lets the user change them. Input comes in through HandleMessage; an edit goes straight into
 * the registry's tree and sets fModified, and CommitChanges later writes the tree to the set's
 * file. Loading a set replaces the tree, so the rows, which hold bare pointers into it, must be
 * rebuilt after each load. Pending edits have to be saved before another set is loaded. The
 * constructor turns off shortcut dispatch and the first menu, and the destructor restores them.
 */
#include "keybindingeditor.h"

#include "dialogtext.h"
#include "keybindingcontrol.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_arraylist.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_clock.h"
#include "pf_dynamictext.h"
#include "pf_error.h"
#include "pf_font.h"
#include "pf_filestream.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_listentry.h"
#include "pf_listview.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "pf_notificationcenter.h"
#include "pf_padview.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_placard.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_smartalert.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "scriptmanager.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr const char* kExtension = ".json";
constexpr const char* kSuggestionKeys = "abcdefghijklmnopqrstuvwxyz1234567890";
constexpr double kTypeAheadPause = 1.0;
constexpr rgb_color kRed{255, 0, 0, 255};
constexpr int kActionNameWidth = 380;

bool IsFolder(const PF_Path& path)
{
    // With an error code the test does not throw: a path that cannot be examined counts as no
    // folder.
    std::error_code error;
    return !path.IsEmpty() && fs::is_directory(path.Buffer(), error);
}

bool IsFile(const PF_Path& path)
{
    std::error_code error;
    return !path.IsEmpty() && fs::is_regular_file(path.Buffer(), error);
}

PF_Path Join(const PF_Path& folder, const char* name)
{
    PF_Path path = folder;
    path.Append(name);
    return path;
}

PF_String Filled(const char* format, const PF_String& text)
{
    // The text is put in by replacement, not by printf, so a "%" in a file name is not taken for a
    // format directive.
    PF_String filled(format);
    filled.ReplaceString("%s", text.Buffer());
    return filled;
}

// The text with its first `find` replaced.
PF_String ReplacedFirst(const PF_String& text, const char* find, const char* replacement)
{
    std::string whole = text.Buffer();
    // A message with two "%s" is filled by two calls, so their order matters: the shortcut goes in
    // first, then the action's name.
    const size_t at = whole.find(find);
    if (at != std::string::npos)
        whole.replace(at, std::strlen(find), replacement);
    return PF_String(whole.c_str());
}

// The text before the last ".", the whole text without one.
PF_String BeforeLastDot(const PF_String& name)
{
    // Only the extension goes: "My.Set.json" becomes "My.Set".
    return name.Contains(".") ? name.LeftToLast('.') : name;
}

// A node without a display name (a tool before its script named it) shows
// the last part of its key.
PF_String DisplayName(const PF_KeyBinding* binding)
{
    const PF_String& name = binding->fIsGroup ? binding->fGroupName : binding->fActionName;
    if (!name.IsEmpty())
        return name;
    const std::string key = (binding->fIsGroup ? binding->fGroupKey : binding->fActionKey).Buffer();
    // The cut falls after the last "/" or the last "]", whichever comes later: "[Tool]Draw/Line"
    // gives "Line", "[Tool]Draw" gives "Draw", and a key with neither is shown whole.
    const size_t cut = std::max(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1,
                                key.rfind(']') == std::string::npos ? 0 : key.rfind(']') + 1);
    return PF_String(key.substr(cut).c_str());
}

// Whether the name begins with the typed letters, in either case and in any
// script: the name is cut to as many characters as were typed.
bool BeginsWithTyped(const PF_String& name, const PF_String& typed)
{
    // In UTF-8 the continuation bytes have the form 10xxxxxx; counting the other bytes counts
    // characters.
    const auto isLead = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; };
    const std::string typedText = typed.Buffer();
    const auto characters = std::count_if(typedText.begin(), typedText.end(), isLead);
    const std::string text = name.Buffer();
    size_t cut = 0;
    // One typed "é" is two bytes but one character, so "École" is cut before its "c", after two
    // bytes. The cut name has no more characters than were typed, so containing the typed text
    // means beginning with it. A shorter name is kept whole and cannot contain it.
    for (long seen = 0; cut < text.size(); ++cut) {
        if (isLead(text[cut]) && seen++ == characters)
            break;
    }
    return PF_String(text.substr(0, cut).c_str()).Contains_Unicode(typed.Buffer(), true);
}

// The character a key types, as the names hold it.
std::string TypedText(int key)
{
    // TypeAhead passes only keys above 0, so a value below 0x80 is one ASCII byte here; the rest
    // need their UTF-8 text.
    if (key < 0x80)
        return std::string(1, static_cast<char>(key));
    return PF_KeyBinding::KeyToKeyString(key).Buffer();
}

const char* KindLabel(int kind)
{
    switch (kind) {
    case KEYGROUP_WINDOW:
        return DialogText("/Dialogs/KeyBindings/Window=Window:");
    case KEYGROUP_TOOL:
        return DialogText("/Dialogs/KeyBindings/ToolGroup=Tool Group:");
    case KEYGROUP_MENU:
        return DialogText("/Dialogs/KeyBindings/Menu=Menu:");
    default:
        return DialogText("/Dialogs/KeyBindings/Other=Other:");
    }
}

std::vector<unsigned> SuggestedModifiers(int kind)
{
    // The bits are 1 for Shift, 2 for Ctrl and 4 for Alt, as ShortcutText names them. A menu
    // action is offered Ctrl, then Ctrl+Shift, then Ctrl+Alt; a tool gets the bare key, then
    // Shift. The order is one of preference, because BuildSuggestions stops at its limit and may
    // not reach the later entries.
    switch (kind) {
    case KEYGROUP_MENU:
        return {2, 2 | 1, 2 | 4};
    case KEYGROUP_TOOL:
        return {0, 1};
    default:
        return {4, 4 | 1, 2 | 4 | 1, 2 | 4};
    }
}

// The tool scripts' shortcuts follow the set the registry holds.
void RefreshToolShortcuts()
{
    // The cast gives null when there is no application object or it is of another class; then
    // there are no tool shortcuts to refresh.
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    if (app && app->fScriptManager)
        app->fScriptManager->UpdateToolKeyBindings();
}

// Asks before a change that cannot be undone; no button is the default, so
// Return does not take it by accident.
bool ConfirmForever(PF_Wnd* window, const PF_String& message, const char* button)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = message;
    info.fExplanation = DialogText("/Dialogs/KeyBindings/ThisChangeCannotBeUndone=This change cannot be undone.");
    info.fButton1 = button;
    info.fButton2 = DialogText("/Strings/Cancel=Cancel");
    info.fButtonCount = 2;
    info.fDefaultButton = -1;
    info.fCancelButton = 1;
    // Buttons are counted from 0, so 0 is the button that carries out the change and 1 is Cancel.
    return PF_DoAlert(window, info) == 0;
}

int Alert(PF_Wnd* window, const char* message, const char* explanation, const char* detail, const char* button1,
          const char* button2)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = message;
    info.fExplanation = explanation ? explanation : "";
    info.fDetail = detail ? detail : "";
    info.fButton1 = button1;
    // Without a second button there is nothing to cancel with, so the count and the cancel button
    // keep their defaults.
    if (button2) {
        info.fButton2 = button2;
        info.fButtonCount = 2;
        info.fCancelButton = 1;
    }
    return PF_DoAlert(window, info);
}

}  // namespace

// --- Construction ---

KeyBindingEditor::Places KeyBindingEditor::ApplicationPlaces()
{
    Places places;
    PF_App* app = PF_App::gApp;
    // Without an application the places stay empty. The tests for folders and files answer false
    // for an empty path, so the editor then finds no sets to list.
    if (!app)
        return places;
    places.setFolder = app->UserSupportFilesFolder(DialogText("/Application/KeyboardShortcuts=Keyboard Shortcuts"));
    places.olderFolder = Join(app->PrefsDir().Parent(), "Bindings");
    places.factoryFile = Join(Join(PF_App::ResourcesDir(), "Text"), "KeyBindings.json");
    if (PF_KeyBindingManager* registry = PF_KeyBindingManager::sSharedMgr)
        places.product = registry->fProductText;
    return places;
}

int KeyBindingEditor::Run(PF_Wnd* owner)
{
    return (new KeyBindingEditor(owner, ApplicationPlaces()))->DoModal();
}

KeyBindingEditor::KeyBindingEditor(PF_Wnd* owner, const Places& places)
    : PF_Dialog(DialogText("/Dialogs/KeyBindings/Title=Keyboard Shortcuts"), owner), fPlaces(places)
{
    fWindowName = "KeyBindingEditor";
    fNoteString = DialogText("/Dialogs/KeyBindings/MenuItemsWithoutCmdDoNotTriggerIfTextActiveMac=A menu item shortcut "
                             "without the Ctrl modifier will not trigger while a text entry field is "
                             "selected.");
    // The order matters: BuildLayout creates the widgets and finds the remembered set,
    // OpenOnChosenSet loads that set and fills the rows, and UpdateControls then reads the
    // selected row.
    BuildLayout();
    OpenOnChosenSet();
    fDefaultButton = fDoneButton;
    UpdateControls();
    // A key pressed to be captured must not run its command.
    if (PF_KeyBindingManager* registry = Registry())
        registry->fDispatchEnabled = false;
    // Observing starts after the opening load, which posts this same notice itself. Later notices
    // of the editor's own are told apart by fPosting.
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kKeyBindingsChanged);
    DisableApplicationMenu();
}

KeyBindingEditor::~KeyBindingEditor()
{
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    RestoreApplicationMenu();
    if (PF_KeyBindingManager* registry = Registry())
        registry->fDispatchEnabled = true;
}

// The first menu of the menu bar could still take a shortcut the user is
// pressing to capture: its items are off while the editor is open.
void KeyBindingEditor::DisableApplicationMenu()
{
    fDisabledMenu = gMenuBar ? gMenuBar->MenuAt(0) : nullptr;
    if (!fDisabledMenu)
        return;
    for (int i = 0; i < fDisabledMenu->CountItems(); ++i) {
        // The states are kept by position, so that an item that was off before the editor opened
        // is off again afterwards.
        fMenuItemsEnabled.push_back(fDisabledMenu->ItemAt(i)->fEnabled);
        fDisabledMenu->ItemAt(i)->fEnabled = false;
    }
    if (gMenuLayer)
        gMenuLayer->RebuildMainMenu();
}

void KeyBindingEditor::RestoreApplicationMenu()
{
    // The bar may hold another first menu by now. The remembered pointer is only compared, and is
    // used only when it is still the menu in that place.
    if (!fDisabledMenu || !gMenuBar || gMenuBar->MenuAt(0) != fDisabledMenu)
        return;
    // Both limits are needed, because the menu may have gained or lost items since the states were
    // taken.
    for (int i = 0; i < fDisabledMenu->CountItems() && i < static_cast<int>(fMenuItemsEnabled.size()); ++i)
        fDisabledMenu->ItemAt(i)->fEnabled = fMenuItemsEnabled[static_cast<size_t>(i)];
    if (gMenuLayer)
        gMenuLayer->RebuildMainMenu();
}

PF_KeyBindingManager* KeyBindingEditor::Registry() const
{
    return PF_KeyBindingManager::sSharedMgr;
}

void KeyBindingEditor::BuildLayout()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(
        new PF_StaticText(DialogText("/Dialogs/KeyBindings/CurrentSettings=Current Settings"), TEXT_LEFT, kFollow));
    fSettingsMenu = new PF_PopupMenu(240, true, kFollow, nullptr);
    fSettingsMenu->SetMenu(new PF_Menu("Current Settings"));
    // The menu must be in place first: ListSets fills it and also sets fCurrentSet, which
    // OpenOnChosenSet reads.
    ListSets();
    column->AddChild(fSettingsMenu);
    fNewButton = new PF_ShortButton(DialogText("/Dialogs/KeyBindings/New=New..."), kNewSet, 0, kFollow);
    fDeleteButton = new PF_ShortButton(DialogText("/Dialogs/KeyBindings/Delete...=Delete..."), kDeleteSet, 0, kFollow);
    fRestoreDefaultsButton = new PF_ShortButton(DialogText("/Dialogs/KeyBindings/RestoreDefaults=Restore Defaults..."),
                                                kRestoreDefaults, 0, kFollow);
    for (PF_ShortButton* button : {fNewButton, fDeleteButton, fRestoreDefaultsButton})
        column->AddChild(button);
    column->Pop();
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/KeyBindings/ActionFilter=Action filter:"), TEXT_LEFT, kFollow));
    fFilterField = new PF_TextControl(200, "", kFilterTyped, PF_TextControl::FIELD_TEXT, kFollow);
    fFilterField->SetConstantMessages(true);
    column->AddChild(fFilterField);
    const int lineHeight = PF_BaseWidget::StandardHeight();
    column->AddChild(new PF_PadView(PF_Point(static_cast<int>(std::lround(lineHeight * 0.889)) - 8, 8)));
    column->Pop();
    fList = new PF_ListView(kSelectionChanged, 680, 400, kFollow, PF_ScrollingView::kVerticalBar);
    column->AddChild(fList);
    column->PushH(ALIGN_LEFT, 8);
    // Both pop-ups start empty. AddGroup fills this one with a line for each header row, and
    // UpdateControls fills the suggestions for the selected action.
    fScrollToMenu = new PF_PopupMenu(200, false, kFollow, nullptr);
    fScrollToMenu->SetMenu(new PF_Menu(DialogText("/Dialogs/KeyBindings/ScrollTo=Scroll To")));
    fSuggestionsMenu = new PF_PopupMenu(200, false, kFollow, nullptr);
    fSuggestionsMenu->SetMenu(new PF_Menu(DialogText("/Dialogs/KeyBindings/ShortcutSuggestions=Shortcut Suggestions")));
    column->AddChild(fScrollToMenu);
    column->AddChild(fSuggestionsMenu);
    column->Pop();
    fNoteText = new PF_DynamicText("", 680, TEXT_LEFT, kFollow);
    // As wide as the note, which may be wider than the list.
    if (const PF_Font* font = fNoteText->Font())
        fNoteText->SetShape(font->StringWidth(fNoteString.Buffer(), false) + 4, fNoteText->Height());
    column->AddChild(fNoteText);
    fStatusText = new PF_DynamicText("", 680, TEXT_LEFT, kFollow, true);
    // Two lines: a conflict's message may need both.
    fStatusText->SetShape(fStatusText->Width(), 2 * lineHeight);
    column->AddChild(fStatusText);
    column->PushH(ALIGN_RIGHT, 8);
    fDoneButton = new PF_Button(DialogText("/Dialogs/KeyBindings/Done=Done"), kOK, 64, true, kFollow);
    column->AddChild(fDoneButton);
    column->Pop();
    AddChild(column);
}

// Item 0 is the built-in set; then the sets of the content folder and of the
// older folder, each folder's alphabetically. A set in both is listed twice.
void KeyBindingEditor::ListSets()
{
    PF_Menu* menu = fSettingsMenu->Menu();
    for (const PF_Path& folder : {fPlaces.setFolder, fPlaces.olderFolder}) {
        if (!IsFolder(folder))
            continue;
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder.Buffer(), error)) {
            const std::string name = entry.path().filename().string();
            // Hidden files are passed over, and so is a name of five characters or fewer, which
            // has no room for a title before ".json". The match is exact in case, so "Mine.JSON"
            // is not listed.
            if (name.empty() || name[0] == '.' || name.size() <= 5 || name.compare(name.size() - 5, 5, kExtension) != 0)
                continue;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            menu->AddItemAlphabetically(BeforeLastDot(PF_String(name.c_str())).Buffer(), 0, kSetChosen, 0, nullptr);
    }
    // The built-in set goes in last, at the front, so the alphabetical insertion above cannot put
    // a set before it. Other code relies on its being item 0.
    menu->InsertItem(0, DialogText("/Dialogs/KeyBindings/Default=Default"), 0, kSetChosen, 0, nullptr);
    fCurrentSet = 0;
    for (int i = 1; i < menu->CountItems(); ++i) {
        // The remembered name includes the extension. An empty one stands for the built-in set and
        // matches no item here, which leaves fCurrentSet at 0.
        if (SetName(i) + kExtension == ZavoGlobals::KeyBindingsFileName) {
            fCurrentSet = i;
            break;
        }
    }
    CheckSetItem(fCurrentSet);
}

void KeyBindingEditor::CheckSetItem(int item)
{
    PF_Menu* menu = fSettingsMenu->Menu();
    // This moves the check mark alone and leaves fCurrentSet as it is. The two differ while a
    // chosen set is being loaded, and after a failed load the mark is moved back to fCurrentSet.
    menu->UncheckAll();
    if (PF_MenuItem* chosen = menu->ItemAt(item))
        chosen->fChecked = true;
    fSettingsMenu->RedrawWidget();
}

PF_String KeyBindingEditor::SetName(int item) const
{
    const PF_MenuItem* entry = fSettingsMenu->Menu()->ItemAt(item);
    return entry ? entry->fText : PF_String();
}

// The content folder's file of that name when there is one, else the older
// folder's.
PF_Path KeyBindingEditor::SetFile(const PF_String& name) const
{
    const PF_String file = name + kExtension;
    const PF_Path inSetFolder = fPlaces.setFolder.IsEmpty() ? PF_Path() : Join(fPlaces.setFolder, file.Buffer());
    if (IsFile(inSetFolder))
        return inSetFolder;
    // This path is returned whether or not the file exists, so a missing set shows up only when
    // the caller checks or opens it.
    return Join(fPlaces.olderFolder, file.Buffer());
}

bool KeyBindingEditor::Editable() const
{
    // The check mark is asked, not fCurrentSet: during a switch UpdateTree runs before fCurrentSet
    // changes, and the rows must suit the set being loaded.
    return fSettingsMenu->Menu()->FirstChecked() != 0;
}

void KeyBindingEditor::SetStatus(const char* text, bool red)
{
    fStatus = text ? text : "";
    fStatusText->fUsesCustomColor = red;
    fStatusText->fCustomColor = kRed;
    fStatusText->SetValue(fStatus.Buffer());
}

// The editor's own announcement is not an outside change.
void KeyBindingEditor::Announce()
{
    // While this is set, HandleMessage drops the notice; otherwise each load would look like an
    // outside change and start another. It relies on the notice being delivered before
    // PostNotification returns.
    fPosting = true;
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeyBindingsChanged);
    fPosting = false;
}

PF_String KeyBindingEditor::ShortcutText(int key, unsigned modifiers, ShortcutStyle style)
{
    // Key 0 means that the action has no shortcut.
    if (key == 0)
        return PF_String();
    PF_String text;
    if (style == ShortcutStyle::kSymbols && modifiers != 0) {
        text = PF_KeyBinding::ModifiersToModifiersString(modifiers);
        text.ReplaceString("shift", "\u21e7");
        text.ReplaceString("cmd-ctrl", "\u2318");
        text.ReplaceString("alt", "\u2325");
        text += " ";
    }
    const struct {
        unsigned bit;
        // The table sets the order in which modifiers are written: key "a" with modifiers 3 reads
        // "Ctrl+Shift+A" in the desktop style.
        const char* name;
    } kNames[] = {{2, "Ctrl+"}, {4, "Alt+"}, {1, "Shift+"}};
    for (const auto& name : kNames)
        if (style == ShortcutStyle::kDesktop && (modifiers & name.bit))
            text += name.name;
    // Function keys count downwards: -20 is F1, -24 is F5 and -39 is F20.
    if (key <= -20 && key >= -39)
        return text + PF_String::StringWithFormat("F%d", -19 - key);
    if (key >= 0x80)
        return text + PF_KeyBinding::KeyToKeyString(key);
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    return text;
}

// --- The list ---

void KeyBindingEditor::UpdateTree()
{
    const bool editable = Editable() || fSettingsMenu->Menu()->FirstChecked() < 0;
    PF_Menu* scrollTo = fScrollToMenu->Menu();
    while (scrollTo->CountItems() > 0)
        scrollTo->RemoveItem(scrollTo->CountItems() - 1);
    // Moving the focus and changing the selection send messages. HandleMessage ignores them while
    // this is set, as the rows are incomplete until the end of this method.
    fRebuilding = true;
    // The focus goes to the list before the entries are removed, so that no capture field still
    // holds it when its row goes.
    SetFocus(fList);
    fList->SetFilterString("");
    while (fList->CountEntries() > 0)
        fList->RemoveEntry(fList->CountEntries() - 1, false);
    // The rows point to the entries just removed and to bindings that a load may have replaced, so
    // they are dropped together with them.
    fRows.clear();
    PF_KeyBindingManager* registry = Registry();
    PF_KeyBinding* root = registry ? registry->fRoot : nullptr;
    // The root has no row of its own; its visible groups become the top headers.
    for (int i = 0; root && i < root->ChildCount(); ++i) {
        PF_KeyBinding* group = root->ChildAt(i);
        if (group->IsVisible())
            AddGroup(group, PF_String(), editable);
    }
    fList->UpdateLayout();
    // Entry 0 is the first group's header, which cannot be selected. Entry 1 is therefore
    // selected, while the list is scrolled to 0 to keep the header in view.
    if (fRows.size() > 1) {
        fList->SelectOnlyEntry(1);
        fList->ScrollItemIntoView(0, true);
    }
    UpdateDuplicateCounts();
    SetFocus(fList);
    fRebuilding = false;
}

// A header row, then depth first the group's actions and subgroups; the
// header's filter text is its own actions' names, so that it stays while any
// of them matches.
void KeyBindingEditor::AddGroup(PF_KeyBinding* group, const PF_String& parentPath, bool editable)
{
    if (!group->fIsGroup)
        return;
    // The path grows with the depth: a group "Edit" within "Main" is titled with its kind and
    // "Main/Edit".
    const PF_String path = parentPath.IsEmpty() ? DisplayName(group) : parentPath + "/" + DisplayName(group);
    constexpr int kHeaderMargin = 2;
    auto* header = new PF_ListEntry(fList, 0, 0, PF_Point(kHeaderMargin, kHeaderMargin));
    header->fSelectable = false;
    const PF_String title = PF_String(KindLabel(group->GetKeyBindingGroup())) + " " + path;
    auto* placard = new PF_Placard(title.Buffer(), TEXT_LEFT, kFollow);
    // A band across the row, not a box around its text.
    if (fList->fClipView)
        placard->SetShapeForced(std::max(placard->Width(), fList->fClipView->Width() - 2 * kHeaderMargin),
                                placard->Height());
    header->AddChild(placard);
    // The menu line and the header row are added together, so the line at position n belongs to
    // the header numbered n. ScrollToGroup finds the row by that count.
    fScrollToMenu->Menu()->AddItem(title.Buffer(), 0, kScrollTo, 0, nullptr);
    fList->AddEntry(header);
    fRows.push_back({group, header, nullptr, nullptr});
    PF_String filter;
    for (int i = 0; i < group->ChildCount(); ++i) {
        PF_KeyBinding* child = group->ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->fIsGroup) {
            AddGroup(child, path, editable);
            continue;
        }
        AddAction(child, editable);
        filter += DisplayName(child);
    }
    header->fFilterText = filter;
}

void KeyBindingEditor::AddAction(PF_KeyBinding* action, bool editable)
{
    auto* entry = new PF_ListEntry(fList, 0, 0, PF_Point(0, 2));
    entry->AddPadding(8);
    // The names take one width, so that the shortcuts stand in one column.
    entry->AddChild(new PF_DynamicText(DisplayName(action).Buffer(), kActionNameWidth, TEXT_LEFT, kFollow, false,
                                       PF_App::gRegularLargeFont));
    // In the built-in set the control and the count stay null and the shortcut is plain text. Code
    // that uses either of them has to test for null.
    Row row{action, entry, nullptr, nullptr};
    const PF_String shortcut = ShortcutText(action->fKey, action->fModifiers);
    if (editable) {
        row.control = new KeyBindingControl(shortcut.Buffer(), kFollow, PF_App::gRegularLargeFont);
        row.count = new PF_DynamicText("", 20, TEXT_LEFT, kFollow);
        row.count->fUsesCustomColor = true;
        row.count->fCustomColor = kRed;
        entry->AddChild(row.control);
        entry->AddChild(row.count);
    } else {
        entry->AddChild(new PF_DynamicText(shortcut.Buffer(), KeyBindingControl::kWidth, TEXT_LEFT, kFollow));
    }
    entry->fFilterText = DisplayName(action);
    fList->AddEntry(entry);
    fRows.push_back(row);
}

// Shared shortcuts are counted across the whole tree: windows, menus and
// tools alike.
void KeyBindingEditor::UpdateDuplicateCounts()
{
    PF_KeyBindingManager* registry = Registry();
    if (!Editable() || !registry || !registry->fRoot)
        return;
    // Every row is counted again after a change, since giving one action another shortcut may
    // alter the counts of those that shared the old or the new one.
    for (Row& row : fRows) {
        if (!row.count)
            continue;
        PF_ArrayList sharing;
        // An action without a shortcut is not looked up, or it would seem to share "none" with the
        // others; its list stays empty and its count blank.
        if (row.binding->fKey != 0)
            registry->fRoot->GetBindingsWithKeyAndMods(row.binding->fKey, row.binding->fModifiers, sharing);
        // The action itself is among those found, so a count of 1 means that nobody else uses the
        // shortcut. With two others the row shows 3, and its tool tip names just those two.
        if (sharing.Count() <= 1) {
            row.count->SetValue("");
            row.count->SetToolTip("");
            continue;
        }
        PF_String others;
        for (int i = 0; i < sharing.Count(); ++i) {
            const auto* other = static_cast<const PF_KeyBinding*>(sharing.ItemAt(i));
            if (other == row.binding)
                continue;
            if (!others.IsEmpty())
                others += PF_String(DialogText("/Dialogs/KeyBindings/Comma=,")) + " ";
            others += DisplayName(other);
        }
        row.count->SetValue(sharing.Count());
        row.count->SetToolTip(
            Filled(DialogText("/Dialogs/KeyBindings/ThisShortcutIsAlsoUsedBy=This shortcut is also used by: %s"), others)
                .Buffer());
    }
}

// --- Rows ---

int KeyBindingEditor::RowOfAction(const char* actionKey) const
{
    // Headers are passed over; -1 means that no row has the key, and RowBinding and RowControl
    // answer null for it.
    for (size_t i = 0; i < fRows.size(); ++i)
        if (!fRows[i].binding->fIsGroup && fRows[i].binding->fActionKey == actionKey)
            return static_cast<int>(i);
    return -1;
}

PF_KeyBinding* KeyBindingEditor::RowBinding(int row) const
{
    return row >= 0 && row < static_cast<int>(fRows.size()) ? fRows[static_cast<size_t>(row)].binding : nullptr;
}

KeyBindingControl* KeyBindingEditor::RowControl(int row) const
{
    return row >= 0 && row < static_cast<int>(fRows.size()) ? fRows[static_cast<size_t>(row)].control : nullptr;
}

PF_String KeyBindingEditor::RowCount(int row) const
{
    const PF_DynamicText* count =
        row >= 0 && row < static_cast<int>(fRows.size()) ? fRows[static_cast<size_t>(row)].count : nullptr;
    // Headers and the rows of the built-in set have no count, and read as empty text.
    return count ? count->Value() : PF_String();
}

void KeyBindingEditor::SelectRow(int row)
{
    const std::vector<PF_ListEntry*>& shown = fList->ShownEntries();
    // A row number counts all rows, while the list selects by position among the shown entries.
    // With a filter on, row 12 may be at position 3, so the entry is looked up. A row that the
    // filter hides leaves the selection alone. The caller must pass a valid row number.
    const auto found = std::find(shown.begin(), shown.end(), fRows[static_cast<size_t>(row)].entry);
    if (found != shown.end())
        fList->SelectOnlyEntry(static_cast<int>(found - shown.begin()));
}

// Tab takes the focus from field to field without a click on their rows: the
// row of the focused field becomes the selected one, so that the key pressed
// there binds its own action.
void KeyBindingEditor::SelectFocusedRow()
{
    for (size_t i = 0; i < fRows.size(); ++i) {
        if (!fRows[i].control || !fRows[i].control->HasFocus())
            continue;
        // A row that is already selected is not selected again. When no capture field has the
        // focus, the loop ends and the selection stays.
        if (SelectedRow() != static_cast<int>(i))
            SelectRow(static_cast<int>(i));
        return;
    }
}

int KeyBindingEditor::SelectedRow() const
{
    if (fList->Selection().empty())
        return -1;
    const size_t position = static_cast<size_t>(fList->Selection().front());
    if (position >= fList->ShownEntries().size())
        return -1;
    const PF_ListEntry* entry = fList->ShownEntries()[position];
    // This is the way back from a shown position to a row number: the entry at the position is
    // searched for among the rows. It answers -1 when nothing is selected, so callers test for
    // that before they index fRows.
    for (size_t i = 0; i < fRows.size(); ++i)
        if (fRows[i].entry == entry)
            return static_cast<int>(i);
    return -1;
}

// --- Controls and suggestions ---

void KeyBindingEditor::UpdateControls()
{
    const bool editable = Editable();
    fDeleteButton->Enable(editable);
    fRestoreDefaultsButton->Enable(editable);
    fSuggestionsMenu->Enable(editable);
    PF_Menu* menu = fSuggestionsMenu->Menu();
    // The menu is emptied at each call, since its lines belong to the action that was selected
    // before.
    while (menu->CountItems() > 0)
        menu->RemoveItem(menu->CountItems() - 1);
    const int selected = SelectedRow();
    const Row* row = selected >= 0 ? &fRows[static_cast<size_t>(selected)] : nullptr;
    // The suggestions stay open to the selected action whether or not its
    // capture field has the focus: the click that opens the pop-up takes it.
    if (editable && row && !row->binding->fIsGroup) {
        BuildSuggestions(*row);
        for (const PFKeyBindingSuggestion& suggestion : fSuggestions)
            menu->AddItem(ShortcutText(suggestion.fKey, suggestion.fModifiers).Buffer(), 0, kSuggestionChosen, 0,
                          nullptr);
        // The note is meant for menu actions whose shortcut lacks the command modifier. It also
        // shows while such an action has no shortcut, as its modifiers are then 0.
        const bool menuWithoutCommand = row->binding->GetKeyBindingGroup() == KEYGROUP_MENU &&
                                        (row->binding->fModifiers & PF_ModifierKeys::kCommand) == 0;
        fNoteText->SetValue(menuWithoutCommand ? fNoteString.Buffer() : "");
        // With at least one suggestion the menu is complete; otherwise it falls through to the
        // "None" line below.
        if (!fSuggestions.empty())
            return;
    } else if (editable && row) {
        // A header has no shortcut to suggest for, so the menu is turned off although the set can
        // be edited.
        fSuggestionsMenu->Enable(false);
        fNoteText->SetValue("");
    }
    // This line has message 0, not kSuggestionChosen, so choosing it does not lead to
    // ChooseSuggestion.
    menu->AddItem(DialogText("/Dialogs/KeyBindings/None=None"), 0, 0, 0, nullptr);
}

// Free shortcuts the action's group accepts, in the order of the modifier
// sets of its kind and of the keys, at most twenty.
void KeyBindingEditor::BuildSuggestions(const Row& row)
{
    // The menu lines are made from this list in the same order, so that a chosen line's position
    // is also its index here.
    fSuggestions.clear();
    PF_KeyBindingManager* registry = Registry();
    if (!registry || !registry->fRoot)
        return;
    const int kind = row.binding->GetKeyBindingGroup();
    for (const unsigned modifiers : SuggestedModifiers(kind)) {
        for (const char* key = kSuggestionKeys; *key; ++key) {
            if (fSuggestions.size() >= static_cast<size_t>(kMaxSuggestions))
                return;
            // Two tests apply: the action's group must accept the combination, and no action in
            // the whole tree may use it already. If Ctrl+A is taken, a menu action's list goes on
            // with Ctrl+B.
            if (!PF_KeyBindingManager::IsValidBinding(*key, modifiers, kind, nullptr))
                continue;
            if (registry->fRoot->IsBindingAvailable(*key, modifiers, nullptr))
                fSuggestions.push_back({*key, modifiers});
        }
    }
}

void KeyBindingEditor::ChooseSuggestion()
{
    const int index = fSuggestionsMenu->Menu()->ChosenIndex();
    if (index < 0 || index >= static_cast<int>(fSuggestions.size()))
        return;
    const PFKeyBindingSuggestion& suggestion = fSuggestions[static_cast<size_t>(index)];
    const char key[2] = {static_cast<char>(suggestion.fKey), '\0'};
    // A suggestion takes the same path as a typed key, so validity, conflicts and counts are
    // handled in one place. No "Code" is needed, because the suggested keys are ASCII letters and
    // digits.
    PF_Message message(kKeyPressed);
    message.Set("Key", key);
    message.Set("Modifiers", PF_String::StringWithFormat("%u", suggestion.fModifiers).Buffer());
    HandleMessage(&message);
}

// --- Assigning ---

void KeyBindingEditor::AssignShortcut(PF_Message* message)
{
    if (!message->HasKey("Key"))
        return;
    SetStatus("", false);
    // "Code" has the whole key value and comes first; the single byte is the fallback and is read
    // as signed, which is enough for the ASCII keys that suggestions send.
    const int key = message->HasKey("Code") ? std::atoi(message->GetString("Code").Buffer())
                                            : static_cast<signed char>(message->GetString("Key").Buffer()[0]);
    const unsigned modifiers = static_cast<unsigned>(std::strtoul(message->GetString("Modifiers").Buffer(), nullptr, 10));
    const int selected = SelectedRow();
    if (selected < 0 || fRows[static_cast<size_t>(selected)].binding->fIsGroup)
        return;
    Row& row = fRows[static_cast<size_t>(selected)];
    PF_KeyBinding* action = row.binding;
    // These two keys clear the shortcut, and as they return here they cannot become one
    // themselves. Clearing an action that has none also marks the set as modified.
    if (key == -4 || key == -5) {
        action->SetCustomBinding(0, 0);
        // The visible key is set as well as the custom binding, because the rows and the duplicate
        // counts read these fields.
        action->fKey = 0;
        action->fModifiers = 0;
        fModified = true;
        if (row.control)
            row.control->SetValue("", true, false);
        UpdateDuplicateCounts();
        return;
    }
    // Function keys bind as they are; the other special keys and the
    // control characters are no shortcuts.
    const bool functionKey = PF_KeyBindingManager::IsFunctionKey(key);
    // 0x10FFFF is the last Unicode code point. Function keys are negative, so they need the
    // exception from the lower limit.
    if ((key < 32 && !functionKey) || key > 0x10FFFF)
        return;
    // As the registry looks keys up: only ASCII letters fold to lower case.
    const int lower = functionKey || key >= 0x80 ? key : std::tolower(key);
    // Pressing the present shortcut again changes nothing and does not mark the set as modified.
    if (lower == action->fKey && modifiers == action->fModifiers)
        return;
    PF_String reason;
    if (!PF_KeyBindingManager::IsValidBinding(key, modifiers, action->GetKeyBindingGroup(), &reason)) {
        PF_Beep();
        // The reason that IsValidBinding filled in is shown to the user, and the old shortcut
        // stays.
        SetStatus(reason.Buffer(), true);
        return;
    }
    const PF_String shortcut = ShortcutText(key, modifiers);
    PF_ArrayList users;
    // The search uses the folded key, the form in which TakeShortcut stores it; a search for "A"
    // would not look for the stored "a".
    Registry()->fRoot->GetBindingsWithKeyAndMods(lower, modifiers, users);
    std::vector<const PF_KeyBinding*> others;
    for (int i = 0; i < users.Count(); ++i)
        if (users.ItemAt(i) != action)
            others.push_back(static_cast<const PF_KeyBinding*>(users.ItemAt(i)));
    if (others.empty()) {
        // Counted again, not only this row: an action that shared the old
        // shortcut with this one may now hold it alone.
        TakeShortcut(row, lower, modifiers);
        UpdateDuplicateCounts();
        return;
    }
    PF_String text;
    // Just one action can be named in the short message. With several, the first is named and the
    // number counts the others without the selected action.
    if (others.size() == 1) {
        text = DialogText("/Dialogs/KeyBindings/ConflictWithBinding=The shortcut %s is already in use by the action: %s");
        text = ReplacedFirst(text, "%s", shortcut.Buffer());
        text = ReplacedFirst(text, "%s", DisplayName(others.front()).Buffer());
    } else {
        text = DialogText("/Dialogs/KeyBindings/ShortcutConflictsWithBindings=The shortcut %s is already in use by %d "
                          "action(s), including: %s");
        text = ReplacedFirst(text, "%s", shortcut.Buffer());
        text = ReplacedFirst(text, "%d", PF_String::StringWithFormat("%d", static_cast<int>(others.size())).Buffer());
        text = ReplacedFirst(text, "%s", DisplayName(others.front()).Buffer());
    }
    SetStatus(text.Buffer(), true);
    PF_Beep();
    // Where the registry clears duplicates, a conflict is refused and the row keeps its shortcut.
    // Otherwise the message is a warning: the shortcut is taken and the counts then show that it
    // is shared.
    if (Registry()->fClearDuplicates)
        return;
    TakeShortcut(row, lower, modifiers);
    UpdateDuplicateCounts();
}

void KeyBindingEditor::TakeShortcut(Row& row, int key, unsigned modifiers)
{
    // The change lives in the registry's tree from here on; fModified makes a later CommitChanges
    // write it to the file. The caller counts the duplicates again.
    row.binding->SetCustomBinding(key, modifiers);
    row.binding->fKey = key;
    row.binding->fModifiers = modifiers;
    fModified = true;
    if (row.control)
        row.control->SetValue(ShortcutText(key, modifiers).Buffer(), true, false);
}

// --- Finding rows ---

void KeyBindingEditor::ScrollToGroup()
{
    const int chosen = fScrollToMenu->Menu()->ChosenIndex();
    // Starting at -1, the first header raises this to 0, the first menu line. If nothing was
    // chosen, -1 matches no header and the list stays where it is.
    int groups = -1;
    for (const Row& row : fRows) {
        if (!row.binding->fIsGroup || ++groups != chosen)
            continue;
        const std::vector<PF_ListEntry*>& shown = fList->ShownEntries();
        const auto found = std::find(shown.begin(), shown.end(), row.entry);
        // A header hidden by the filter has no position to scroll to; the list takes the focus all
        // the same.
        if (found != shown.end())
            fList->ScrollItemIntoView(static_cast<int>(found - shown.begin()), true);
        SetFocus(fList);
        return;
    }
}

// Letters typed within a second of each other pick the first action whose
// name begins with them.
bool KeyBindingEditor::TypeAhead(int key)
{
    // Letters typed into a text field belong to that field. Special keys, which are 0 or negative,
    // are left to the dialog.
    if (gFocusedTextControl || key <= 0)
        return false;
    const double now = PF_ClockNow();
    // The first key has no earlier time to compare with, hence the flag. "c" and "o" half a second
    // apart look for "co"; with two seconds between them, the second looks for "o" alone.
    if (fTypeAheadStarted && now - fLastKeyTime > kTypeAheadPause)
        fTypeAhead = "";
    fTypeAhead += TypedText(key).c_str();
    fLastKeyTime = now;
    fTypeAheadStarted = true;
    for (size_t i = 0; i < fRows.size(); ++i) {
        // A header cannot be selected: taking it would only clear the selection.
        if (fRows[i].binding->fIsGroup)
            continue;
        if (!BeginsWithTyped(DisplayName(fRows[i].binding), fTypeAhead))
            continue;
        const std::vector<PF_ListEntry*>& shown = fList->ShownEntries();
        const auto found = std::find(shown.begin(), shown.end(), fRows[i].entry);
        // A matching row that the filter hides is passed over, and the search goes on to the next
        // match.
        if (found == shown.end())
            continue;
        const int position = static_cast<int>(found - shown.begin());
        fList->ScrollItemIntoView(position, false);
        fList->SelectOnlyEntry(position);
        // As a click on the row does: its suggestions and note follow.
        fList->SendMessage(kSelectionChanged);
        return true;
    }
    return false;
}

void KeyBindingEditor::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    // Only a key that picked no row reaches the dialog's own handling.
    if (!TypeAhead(key))
        PF_Dialog::OnKeyDown(key, modifiers, plainKey);
}

// --- Sets ---

void KeyBindingEditor::LoadBuiltInSet()
{
    PF_KeyBindingManager* registry = Registry();
    // The tree is replaced first; the tool shortcuts, the other observers and the rows then follow
    // what the registry holds now. The check mark is the caller's task.
    if (registry)
        registry->UpdateBindings(fPlaces.factoryFile.Buffer());
    RefreshToolShortcuts();
    Announce();
    UpdateTree();
    SetStatus(DialogText("/Dialogs/KeyBindings/DefaultStatus=Default settings cannot be edited. Choose a custom "
                         "settings file to edit."),
              false);
    // An empty name makes the next editor open on the built-in set, because ListSets finds no item
    // for it.
    ZavoGlobals::KeyBindingsFileName = "";
    fCurrentSet = 0;
}

void KeyBindingEditor::OnMsg_SetCurrentSettings(bool force)
{
    const int chosen = std::max(0, fSettingsMenu->Menu()->FirstChecked());
    // A forced call loads the set again even if it is the current one, and does not write pending
    // edits first: the file was changed elsewhere and would be overwritten.
    if (!force) {
        if (chosen == fCurrentSet)
            return;
        // This must come before the load, while the registry still holds the old tree and
        // fCurrentSet still names its file.
        if (fModified)
            CommitChanges();
    }
    if (chosen == 0)
        LoadBuiltInSet();
    else if (!SwitchTo(chosen))
        CheckSetItem(fCurrentSet);
    UpdateControls();
}

// The set last chosen may have been damaged or removed since it was loaded:
// the editor then opens on the built-in set rather than on no rows under the
// name of a set it could not load.
void KeyBindingEditor::OpenOnChosenSet()
{
    if (fCurrentSet != 0 && SwitchTo(fCurrentSet))
        return;
    CheckSetItem(0);
    LoadBuiltInSet();
}

// A damaged file may be removed, an outdated one updated; either failure
// keeps the set that was loaded.
bool KeyBindingEditor::SwitchTo(int item)
{
    PF_KeyBindingManager* registry = Registry();
    if (!registry)
        return false;
    const PF_Path path = SetFile(SetName(item));
    const PF_String shown = BeforeLastDot(path.Name());
    bool needsUpdate = false;
    const int check = PF_KeyBindingManager::BindingsFileRequiresUpdate(path.Buffer(), registry->fCurrentVersion,
                                                                       fPlaces.product.Buffer(), needsUpdate,
                                                                       registry->fClearDuplicates);
    const char* unreadable = DialogText("/Dialogs/KeyBindings/BadBindingsFile=An error occurred reading the keyboard "
                                        "shortcuts.");
    // The check tells three cases apart: 0 means that the file can be used, -10 that it is
    // damaged, and any other value is reported as a missing file.
    if (check == -10) {
        if (Alert(DialogWindow(), unreadable,
                  Filled(DialogText("/Dialogs/KeyBindings/CannotReadFile=%s may be damaged."), shown).Buffer(),
                  DialogText("/Dialogs/KeyBindings/RemoveThisFile=Do you want to remove this file?"),
                  DialogText("/Dialogs/KeyBindings/Remove=Remove"), DialogText("/Strings/Cancel=Cancel")) == 0)
            path.DeleteFile();
        return false;
    }
    if (check != 0) {
        Alert(DialogWindow(), unreadable,
              Filled(DialogText("/Dialogs/KeyBindings/FileIsMissing=The shortcuts file for %s is missing."), shown)
                  .Buffer(),
              nullptr, DialogText("/Strings/OK=OK"), nullptr);
        return false;
    }
    if (needsUpdate) {
        if (Alert(nullptr,
                  DialogText("/Dialogs/KeyBindings/BindingsFileNeedsUpdate=The selected keyboard shortcuts file is not "
                             "in sync with the current application state."),
                  DialogText("/Dialogs/KeyBindings/UpdatingMayLoseCustomShortcuts=It must be updated to use it. "
                             "Updating may cause some customized shortcuts to be reset."),
                  Filled(DialogText("/Dialogs/KeyBindings/UpdateBindingsFile=Do you want to update the shortcuts in "
                                    "%s?"),
                         shown)
                      .Buffer(),
                  DialogText("/Dialogs/KeyBindings/Update=Update"), DialogText("/Strings/Cancel=Cancel")) != 0)
            return false;
        PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
        // The path is announced to the notifier as changed by the application for as long as the
        // update writes it, and withdrawn whether or not the update succeeds.
        notifier->AddPathAppModified(path);
        const bool updated = PF_KeyBindingManager::UpdateBindingsFileToCurrentVersion(
            path.Buffer(), fPlaces.factoryFile.Buffer(), fPlaces.product.Buffer(), Zavo::AdjustDefaultBindings);
        notifier->RemovePathAppModified(path);
        if (!updated) {
            if (Alert(DialogWindow(),
                      DialogText("/Dialogs/KeyBindings/FailedUpdatingFile=An error occurred trying to update the "
                                 "keyboard shortcuts."),
                      DialogText("/Dialogs/KeyBindings/WillUseDefaultKeyBindings=This file cannot be used."),
                      DialogText("/Dialogs/KeyBindings/RemoveThisFile=Do you want to remove this file?"),
                      DialogText("/Dialogs/KeyBindings/Remove=Remove"), DialogText("/Strings/Cancel=Cancel")) == 0)
                path.DeleteFile();
            return false;
        }
    }
    // The file may still fail to load (rewritten for a shipped set of another
    // version, or changed meanwhile): the registry then still holds the set
    // that was loaded, which must not be shown or saved as this one.
    if (!registry->UpdateBindings(path.Buffer())) {
        Alert(DialogWindow(), unreadable,
              Filled(DialogText("/Dialogs/KeyBindings/CannotReadFile=%s may be damaged."), shown).Buffer(), nullptr,
              DialogText("/Strings/OK=OK"), nullptr);
        return false;
    }
    RefreshToolShortcuts();
    Announce();
    UpdateTree();
    SetStatus("", false);
    // The remembered name is changed only after a successful load, so a set that failed to load
    // does not become the one to open next time.
    ZavoGlobals::KeyBindingsFileName = SetName(item) + kExtension;
    // This must precede the commit below, which writes to the file that fCurrentSet names; earlier
    // it would still be the previous set's file.
    fCurrentSet = item;
    // Loading dropped the bindings the registry refuses; a file of the current
    // version still holds them and would be reported again at every choice.
    if (needsUpdate)
        CommitChanges();
    return true;
}

// The file is replaced only once the whole text is safely on disk: the old
// file stays when anything fails.
void KeyBindingEditor::CommitChanges()
{
    PF_KeyBindingManager* registry = Registry();
    // The mark is cleared before the attempt, so a failed save is reported once and not tried
    // again until there is another edit.
    fModified = false;
    if (!registry)
        return;
    // The built-in set has no file to write, so only the registry's key lists are brought up to
    // date.
    if (fCurrentSet == 0 || !registry->fRoot) {
        registry->UpdateKeyLists();
        return;
    }
    PF_String text = registry->fRoot->DescriptionWithIndent(0, false);
    const PF_String version =
        PF_String::StringWithFormat("\t\"Version\": \"%d\",\n", static_cast<int>(registry->fCurrentVersion));
    const std::string whole = text.Buffer();
    // The version line goes in after the first two characters of the text; for version 7 it reads
    // "Version": "7", on a line of its own. The min keeps both cuts in range for a shorter text,
    // since substr throws when it starts past the end.
    const std::string withVersion = whole.substr(0, std::min<size_t>(2, whole.size())) + version.Buffer() +
                                    whole.substr(std::min<size_t>(2, whole.size()));
    const PF_String name = SetName(fCurrentSet);
    const PF_Path path = SetFile(name);
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    notifier->AddPathAppModified(path);
    PF_FileStream stream;
    bool saved = stream.Open(path.Buffer(), "w+") == 0;
    if (saved) {
        const int size = static_cast<int>(withVersion.size());
        const bool written = stream.WriteBytes(withVersion.data(), size) == size;
        PF_Error* error = nullptr;
        // Close stands first in the test so that it runs even after a short write. The save counts
        // only if opening, writing every byte and closing all succeed.
        saved = stream.Close(&error) && written;
        delete error;
    }
    notifier->RemovePathAppModified(path);
    if (!saved)
        Alert(DialogWindow(),
              DialogText("/Dialogs/KeyBindings/CouldNotSaveChanges=An system error occurred while saving changes to "
                         "your keyboard shortcuts."),
              Filled(DialogText("/Dialogs/KeyBindings/ChangesToFileWillNotBeSaved=Changes to %s will not be saved to "
                                "disk."),
                     name)
                  .Buffer(),
              nullptr, DialogText("/Strings/OK=OK"), nullptr);
    // The key lists are rebuilt even when the save failed, because the edits still hold in the
    // running program.
    registry->UpdateKeyLists();
}

// The content folder's shortcut folder, made when missing; the older folder
// when there is no content folder or it takes no shortcut folder (a file holds
// its name, its disk is gone), since the sets there are listed as well.
PF_Path KeyBindingEditor::NewSetFolder() const
{
    for (const PF_Path& folder : {fPlaces.setFolder, fPlaces.olderFolder}) {
        if (folder.IsEmpty())
            continue;
        if (!IsFolder(folder))
            folder.CreateDir(false, true);
        // The folder is tested again after the attempt to make it, so a failure moves on to the
        // next candidate.
        if (IsFolder(folder))
            return folder;
    }
    return fPlaces.olderFolder;
}

void KeyBindingEditor::NewSet()
{
    PF_String name;
    // An empty name asks again; leaving the question is the way out without a set.
    for (;;) {
        if (!PF_DoTextEntryAlert(DialogWindow(),
                                 DialogText("/Dialogs/KeyBindings/EnterNameForBindingsFile=Enter a name to give the new "
                                            "shortcuts file:"),
                                 name, false))
            return;
        if (!name.IsEmpty())
            break;
        Alert(DialogWindow(),
              DialogText("/Dialogs/KeyBindings/MustEnterAName=To create a new shortcuts file you must enter a name."),
              nullptr, nullptr, DialogText("/Strings/OK=OK"), nullptr);
    }
    const PF_Path folder = NewSetFolder();
    name.SanitizeFileName();
    // A file whose name begins with "." is not listed: the set would be gone
    // from the next list of sets.
    for (int i = 0; i < name.Length() && name.GetAt(i) == '.'; ++i)
        name.SetAt(i, '_');
    // A name typed with the extension does not get a second one.
    if (!name.EndsWith(kExtension))
        name += kExtension;
    // A folder or link of that name blocks the copy as a file does.
    const PF_Path path = Join(folder, name.Buffer()).RenameOnConflict("_");
    PF_Path factory = fPlaces.factoryFile;
    // A new set starts as a copy of the factory file, not of the set that is being shown.
    if (!factory.CopyFile(path.Buffer())) {
        Alert(DialogWindow(),
              DialogText("/Dialogs/KeyBindings/ErrorPreventedCreatingNewBindingsFile=A system error prevented creating a "
                         "new shortcuts file."),
              path.Name().Length() >= 256
                  ? DialogText("/Dialogs/KeyBindings/TryUsingAShorterName=Try using a shorter name for your shortcuts "
                               "file.")
                  : DialogText("/Dialogs/KeyBindings/ErrorCreatingBindingsExplanation=This may be due to a full disk, a "
                               "problem with write access, or a problem on the disk."),
              nullptr, DialogText("/Strings/OK=OK"), nullptr);
        return;
    }
    PF_Menu* menu = fSettingsMenu->Menu();
    menu->AddItem(BeforeLastDot(path.Name()).Buffer(), 0, kSetChosen, 0, nullptr);
    // The new line goes to the end, not into alphabetical place, so fCurrentSet still points at
    // the old set. The ordinary switch that follows can then save that set's pending edits before
    // it loads the new one.
    CheckSetItem(menu->CountItems() - 1);
    OnMsg_SetCurrentSettings(false);
}

void KeyBindingEditor::DeleteSet()
{
    if (fCurrentSet == 0) {
        PF_Beep();
        return;
    }
    const PF_String name = SetName(fCurrentSet);
    if (!ConfirmForever(DialogWindow(),
                        Filled(DialogText("/Dialogs/KeyBindings/ConfirmDeleteBindings=Are you sure you want to delete "
                                          "%s?"),
                               name),
                        DialogText("/Dialogs/KeyBindings/Delete=Delete")))
        return;
    SetFile(name).DeleteFile();
    // The item is removed while fCurrentSet still names it; LoadBuiltInSet resets that to 0
    // further down. The name was read beforehand for the same reason.
    fSettingsMenu->Menu()->RemoveItem(fCurrentSet);
    CheckSetItem(0);
    // Edits to the deleted set are dropped here, or a later commit would find the set still marked
    // as modified.
    fModified = false;
    LoadBuiltInSet();
    UpdateControls();
}

void KeyBindingEditor::RestoreDefaults()
{
    if (fCurrentSet == 0)
        return;
    if (!ConfirmForever(DialogWindow(),
                        DialogText("/Dialogs/KeyBindings/ConfirmResetDefaults=Are you sure you want to reset all the "
                                   "shortuts in this file to defaults?"),
                        DialogText("/Dialogs/KeyBindings/RestoreTheDefaults=Restore Defaults")))
        return;
    // Only the registry's tree is replaced. Unlike LoadBuiltInSet, this leaves fCurrentSet alone,
    // so the commit below writes the factory bindings into the current set's own file.
    if (PF_KeyBindingManager* registry = Registry())
        registry->UpdateBindings(fPlaces.factoryFile.Buffer());
    RefreshToolShortcuts();
    Announce();
    UpdateTree();
    // Saved once the rows hold the loaded tree: a failed save asks on top of them.
    CommitChanges();
    SetStatus("", false);
    UpdateControls();
}

// --- Messages ---

void KeyBindingEditor::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kSetChosen:
        OnMsg_SetCurrentSettings(false);
        return;
    case kKeyPressed:
        AssignShortcut(message);
        return;
    case kRestoreDefaults:
        RestoreDefaults();
        return;
    case kNewSet:
        NewSet();
        return;
    case kDeleteSet:
        DeleteSet();
        return;
    case kSuggestionChosen:
        ChooseSuggestion();
        return;
    case kSelectionChanged:
    case kFocusChanged:
        if (fRebuilding)
            return;
        // The row is selected before the controls are updated, so that the suggestions and the
        // note belong to the field that has the focus.
        if (message->fWhat == kFocusChanged)
            SelectFocusedRow();
        UpdateControls();
        // In the built-in set the status explains why nothing can be edited, and it has to stay
        // when the selection moves.
        if (Editable())
            SetStatus("", false);
        return;
    case kScrollTo:
        ScrollToGroup();
        return;
    case kFilterTyped:
        // The filter changes which entries are shown, not fRows; this is why row numbers and list
        // positions are translated in both directions.
        fList->SetFilterString(fFilterField->Value());
        return;
    case AppNotice::kKeyBindingsChanged:
        if (fPosting)
            return;
        // The registry has already dropped the tree the rows point into; the
        // question below takes the window's focus, and the capture control
        // that loses it reports to this editor while the question is up.
        UpdateTree();
        PF_SmartAlert::QuickAlert(DialogWindow(),
                                  DialogText("/Dialogs/KeyBindings/ShortcutsMustBeReloaded=The current shortcut "
                                             "settings must be reloaded from disk"),
                                  PF_ALERT_WARNING,
                                  DialogText("/Dialogs/KeyBindings/SettingsModifiedOutsideThisProgram=The settings file "
                                             "was modified outside of this program."),
                                  nullptr, nullptr);
        // The tree was rebuilt before the question; now the chosen set is read from disk again,
        // even though it is the current one.
        OnMsg_SetCurrentSettings(true);
        return;
    default:
        PF_Dialog::HandleMessage(message);
    }
}

void KeyBindingEditor::UpdateData(bool fromControls)
{
    // There is nothing to fill in when the dialog opens, since the constructor has loaded the
    // rows. Without edits there is nothing to save or announce either.
    if (!fromControls || !fModified)
        return;
    // The tool scripts and the other observers hear of the edits after the commit has brought the
    // registry's key lists up to date.
    CommitChanges();
    RefreshToolShortcuts();
    Announce();
}

// The editor has no Cancel: closing its window keeps the edits, which the
// registry already applies, as Done does; else they would hold until the
// program ends and then be gone.
void KeyBindingEditor::OnEndDialog(int endCode)
{
    if (endCode == kCancel)
        UpdateData(true);
}
