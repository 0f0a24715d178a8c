// The keyboard-shortcut editor: the read-only built-in set, shortcuts
// captured, cleared and counted across the whole tree, suggestions, the
// type-ahead search, and the set files created, switched and saved.
#include "keybindingeditor.h"

#include "filesizelimit.h"
#include "keybindingcontrol.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_contentview_qt.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_keys.h"
#include "pf_listentry.h"
#include "pf_listview.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_nativetextfield_qt.h"
#include "pf_popupmenu.h"
#include "pf_scrollbar.h"
#include "pf_qtapplication_fixture.h"
#include "pf_shortbutton.h"
#include "pf_smartalertlayer.h"
#include "pf_wnd.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <deque>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string Action(const char* key, const char* boundKey, const char* modifiers)
{
    return std::string("{\"modifiers\": \"") + modifiers + "\", \"actionDescriptionKey\": \"" + key +
           "\", \"boundKey\": \"" + boundKey +
           "\", \"platform\": \"All\", \"product\": \"\", \"readonly\": false, \"nodeTypeBranch\": false}";
}

std::string Group(const char* key, const std::vector<std::string>& actions)
{
    std::string text = std::string("{\"group_platform\": \"All\", \"group_product\": \"\", \"nodeTypeBranch\": true, "
                                   "\"groupNameKey\": \"") +
                       key + "\", \"Bindings\": [";
    for (size_t i = 0; i < actions.size(); ++i)
        text += (i ? ", " : "") + actions[i];
    return text + "]}";
}

// A small factory set: a menu whose Save and Close share Ctrl+S, and a tool group.
std::string FactorySet()
{
    return "{\"Version\": \"1\", \"group_platform\": \"\", \"group_product\": \"\", \"nodeTypeBranch\": true, "
           "\"groupNameKey\": \"\", \"Bindings\": [" +
           Group("/Menus/File", {Action("/Menus/File/Open", "o", "cmd-ctrl"), Action("/Menus/File/Save", "s", "cmd-ctrl"),
                                 Action("/Menus/File/Close", "s", "cmd-ctrl"), Action("/Menus/File/Print", "p", "cmd-ctrl")}) +
           ", " +
           Group("[TOOLGROUP]/Tools/Group/Draw",
                 {Action("[TOOL]Transform", "t", ""), Action("[TOOL]Translate", "r", ""), Action("[TOOL]Erase", "e", ""),
                  Action("[TOOL]\u00d6lfarbe", "", ""),
                  Action("[TOOL]\u0416\u0438\u0432\u043e\u043f\u0438\u0441\u044c", "", "")}) +
           "]}";
}

// The framework's alerts answered from a list; without an answer, the default button.
std::deque<int> gAnswers;
std::vector<std::string> gAlertMessages;
std::vector<std::string> gAlertExplanations;
std::function<void()> gWhileAsking;  // runs while each alert is up
int AnswerAlert(PF_AlertInfo& info)
{
    gAlertMessages.emplace_back(info.fMessage.Buffer());
    gAlertExplanations.emplace_back(info.fExplanation.Buffer());
    if (gWhileAsking)
        gWhileAsking();
    if (gAnswers.empty())
        return info.fDefaultButton;
    const int answer = gAnswers.front();
    gAnswers.pop_front();
    return answer;
}

}  // namespace

class KeyBindingEditorTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fPreviousAlerts = PF_SetAlertHook(&AnswerAlert);
        gAnswers.clear();
        gAlertMessages.clear();
        gAlertExplanations.clear();
        gWhileAsking = nullptr;
        ZavoGlobals::AssignFreshValues();
        fPlaces.setFolder = At("content/Keyboard Shortcuts").c_str();
        fPlaces.olderFolder = At("prefs/Bindings").c_str();
        fPlaces.factoryFile = At("KeyBindings.json").c_str();
        std::ofstream(At("KeyBindings.json")) << FactorySet();
        fPrevious = PF_KeyBindingManager::sSharedMgr;
        auto* registry = new PF_KeyBindingManager("", PF_KeyBindingManager::GetBindingsVersion(At("KeyBindings.json").c_str()));
        ASSERT_TRUE(registry->UpdateBindings(At("KeyBindings.json").c_str()));
        registry->fDispatchEnabled = true;
        PF_KeyBindingManager::sSharedMgr = registry;
    }
    void TearDown() override
    {
        gWhileAsking = nullptr;
        fEditor.reset();
        delete PF_KeyBindingManager::sSharedMgr;
        PF_KeyBindingManager::sSharedMgr = fPrevious;
        ZavoGlobals::AssignFreshValues();
        PF_SetAlertHook(fPreviousAlerts);
        PF_QtApplicationTest::TearDown();
    }
    KeyBindingEditor& Editor()
    {
        // An editor still open would take the new one's loading for an outside change.
        fEditor.reset();
        fEditor = std::make_unique<KeyBindingEditor>(nullptr, fPlaces);
        return *fEditor;
    }
    // A set file made as "New..." makes it: a copy of the factory set.
    void SetFile(const std::string& folder, const char* name)
    {
        fs::create_directories(At(folder));
        fs::copy_file(At("KeyBindings.json"), At(folder + "/" + name + ".json"));
    }
    void Choose(KeyBindingEditor& editor, int item)
    {
        PF_Menu* menu = editor.SettingsMenu()->Menu();
        menu->UncheckAll();
        menu->ItemAt(item)->fChecked = true;
        Send(editor, KeyBindingEditor::kSetChosen);
    }
    static void Send(KeyBindingEditor& editor, int what)
    {
        PF_Message message(what);
        editor.HandleMessage(&message);
    }
    static void Press(KeyBindingEditor& editor, int key, unsigned modifiers)
    {
        const char text[2] = {static_cast<char>(key), '\0'};
        PF_Message message(KeyBindingEditor::kKeyPressed);
        message.Set("Key", text);
        message.Set("Modifiers", std::to_string(modifiers).c_str());
        editor.HandleMessage(&message);
    }
    // Types `name` into the next text-entry alert and presses OK.
    static void AnswerName(const char* name)
    {
        const std::string typed = name;
        Answer(PF_ModalAnswer::Callback("alert", [typed](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            layer->TextField()->SetValue(typed.c_str(), false, false);
            layer->Press(0);
        }));
    }
    // The rows whose bindings are not in the registry's tree (freed ones).
    static int StaleRows(const KeyBindingEditor& editor)
    {
        std::vector<const PF_KeyBinding*> live;
        const std::function<void(const PF_KeyBinding*)> collect = [&](const PF_KeyBinding* binding) {
            live.push_back(binding);
            for (int i = 0; i < binding->ChildCount(); ++i)
                collect(binding->ChildAt(i));
        };
        collect(PF_KeyBindingManager::sSharedMgr->fRoot);
        int stale = 0;
        for (int row = 0; editor.RowBinding(row); ++row)
            stale += std::find(live.begin(), live.end(), editor.RowBinding(row)) == live.end();
        return stale;
    }
    static std::vector<std::string> Items(const KeyBindingEditor& editor)
    {
        std::vector<std::string> items;
        PF_Menu* menu = editor.SettingsMenu()->Menu();
        for (int i = 0; i < menu->CountItems(); ++i)
            items.emplace_back(menu->ItemAt(i)->fText.Buffer());
        return items;
    }

    KeyBindingEditor::Places fPlaces;
    std::unique_ptr<KeyBindingEditor> fEditor;
    PF_KeyBindingManager* fPrevious = nullptr;
    PF_AlertHook fPreviousAlerts = nullptr;
};

TEST_F(KeyBindingEditorTest, ShortcutTextsNameTheModifiersAndTheKey)
{
    using Style = KeyBindingEditor::ShortcutStyle;
    const struct {
        int key;
        unsigned modifiers;
        const char* desktop;
        const char* symbols;
    } kCases[] = {
        {'k', 2, "Ctrl+K", "\u2318 K"},
        {'k', 7, "Ctrl+Alt+Shift+K", "\u2325 \u21e7 \u2318 K"},
        {'t', 0, "T", "T"},
        {-20, 4, "Alt+F1", "\u2325 F1"},
        {-39, 0, "F20", "F20"},
        {0, 2, "", ""},
        {'1', 1, "Shift+1", "\u21e7 1"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.desktop);
        EXPECT_STREQ(KeyBindingEditor::ShortcutText(entry.key, entry.modifiers).Buffer(), entry.desktop);
        EXPECT_STREQ(KeyBindingEditor::ShortcutText(entry.key, entry.modifiers, Style::kSymbols).Buffer(),
                     entry.symbols);
    }
}

TEST_F(KeyBindingEditorTest, TheBuiltInSetIsShownReadOnly)
{
    KeyBindingEditor& editor = Editor();
    EXPECT_EQ(Items(editor), (std::vector<std::string>{"Default"}));
    EXPECT_EQ(editor.CurrentSet(), 0);
    const int open = editor.RowOfAction("/Menus/File/Open");
    ASSERT_GE(open, 0);
    EXPECT_EQ(editor.RowControl(open), nullptr) << "a plain text, no capture field";
    EXPECT_STREQ(editor.RowCount(open).Buffer(), "");
    EXPECT_FALSE(editor.SuggestionsMenu()->IsEnabled());
    EXPECT_FALSE(editor.DeleteButton()->IsEnabled());
    EXPECT_FALSE(editor.RestoreDefaultsButton()->IsEnabled());
    ASSERT_EQ(editor.SuggestionsMenu()->Menu()->CountItems(), 1);
    EXPECT_STREQ(editor.SuggestionsMenu()->Menu()->ItemAt(0)->fText.Buffer(), "None");
    EXPECT_NE(std::string(editor.StatusText().Buffer()).find("cannot be edited"), std::string::npos);
    EXPECT_EQ(editor.StatusView()->Height(), 2 * PF_BaseWidget::StandardHeight()) << "two lines of status";
    // Nothing is captured while it is open.
    EXPECT_FALSE(PF_KeyBindingManager::sSharedMgr->fDispatchEnabled);
    fEditor.reset();
    EXPECT_TRUE(PF_KeyBindingManager::sSharedMgr->fDispatchEnabled);
}

TEST_F(KeyBindingEditorTest, TheFirstMenuIsOffWhileTheEditorIsOpen)
{
    PF_MenuBar bar;
    auto* first = new PF_Menu("Zavo");
    first->AddItem("About", 0, 100, 0, nullptr)->fEnabled = true;
    first->AddItem("Quit", 'q', 101, 2, nullptr)->fEnabled = false;
    bar.AddMenu(first);
    PF_MenuBar* previous = std::exchange(gMenuBar, &bar);
    Editor();
    EXPECT_FALSE(first->ItemAt(0)->fEnabled);
    EXPECT_FALSE(first->ItemAt(1)->fEnabled);
    fEditor.reset();
    EXPECT_TRUE(first->ItemAt(0)->fEnabled);
    EXPECT_FALSE(first->ItemAt(1)->fEnabled);
    gMenuBar = previous;
}

TEST_F(KeyBindingEditorTest, TheShortcutsStandInOneColumnWhateverTheActionsNames)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    const KeyBindingControl* open = editor.RowControl(editor.RowOfAction("/Menus/File/Open"));
    const KeyBindingControl* translate = editor.RowControl(editor.RowOfAction("[TOOL]Translate"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(translate, nullptr);
    EXPECT_EQ(open->PF_View::Frame().left, translate->PF_View::Frame().left);
    EXPECT_GT(open->PF_View::Frame().left, 380);
}

TEST_F(KeyBindingEditorTest, CapturedShortcutsAreClearedRefusedOrCountedAcrossTheTree)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    ASSERT_EQ(editor.CurrentSet(), 1);
    const int open = editor.RowOfAction("/Menus/File/Open");
    const int save = editor.RowOfAction("/Menus/File/Save");
    const int close = editor.RowOfAction("/Menus/File/Close");
    ASSERT_GE(open, 0);
    EXPECT_STREQ(editor.RowCount(save).Buffer(), "2");
    // The present shortcut again changes nothing and says nothing.
    editor.SelectRow(open);
    Press(editor, 'o', 2);
    EXPECT_FALSE(editor.IsModified());
    EXPECT_STREQ(editor.StatusText().Buffer(), "");
    // One used by two others: reported with their number, taken, counted on all three.
    const int beeps = BeepCount();
    Press(editor, 's', 2);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_NE(std::string(editor.StatusText().Buffer()).find("by 2 action(s)"), std::string::npos)
        << editor.StatusText().Buffer();
    for (const int row : {open, save, close})
        EXPECT_STREQ(editor.RowCount(row).Buffer(), "3");
    EXPECT_STREQ(editor.RowControl(open)->Value(), "Ctrl+S");
    EXPECT_TRUE(editor.IsModified());
    // Backspace clears it; the others count two again.
    Press(editor, -4, 0);
    EXPECT_STREQ(editor.RowControl(open)->Value(), "");
    EXPECT_EQ(editor.RowBinding(open)->fKey, 0);
    EXPECT_STREQ(editor.RowCount(open).Buffer(), "");
    EXPECT_STREQ(editor.RowCount(save).Buffer(), "2");
    // Save moved to a free shortcut leaves Close, which shared Ctrl+S, counted alone.
    editor.SelectRow(save);
    Press(editor, 'j', 2 | 4 | 1);
    ASSERT_EQ(editor.RowBinding(save)->fKey, 'j');
    EXPECT_STREQ(editor.RowCount(save).Buffer(), "");
    EXPECT_STREQ(editor.RowCount(close).Buffer(), "");
    // A tool's key used by a menu too is a duplicate: the search spans the tree.
    editor.SelectRow(open);
    Press(editor, 't', 2);
    const int transform = editor.RowOfAction("[TOOL]Transform");
    EXPECT_STREQ(editor.RowCount(open).Buffer(), "") << "Ctrl+T and T differ";
    editor.SelectRow(transform);
    Press(editor, 'o', 0);
    const int print = editor.RowOfAction("/Menus/File/Print");
    editor.SelectRow(print);
    Press(editor, 'o', 0);
    if (editor.RowBinding(print)->fKey == 'o') {
        EXPECT_STREQ(editor.RowCount(transform).Buffer(), "2");
    }
}

// A shortcut two other actions use is reported with their number and a beep
// either way; it is taken, and every row that holds it counts three and names
// the others, only while the registry allows duplicates.
TEST_F(KeyBindingEditorTest, AShortcutTwoOthersUseIsTakenOnlyWhereDuplicatesAreAllowed)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    // The duplicate count beside a row's capture field.
    const auto countOf = [](const KeyBindingEditor& editor, int row) -> const PF_View* {
        const PF_View* control = editor.RowControl(row);
        const std::vector<PF_View*>& siblings = control->Parent()->Children();
        const auto found = std::find(siblings.begin(), siblings.end(), control);
        return found + 1 < siblings.end() ? *(found + 1) : nullptr;
    };
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        KeyBindingEditor& editor = Editor();
        PF_KeyBindingManager::sSharedMgr->fClearDuplicates = !allowed;
        const int open = editor.RowOfAction("/Menus/File/Open");
        const int save = editor.RowOfAction("/Menus/File/Save");
        const int close = editor.RowOfAction("/Menus/File/Close");
        ASSERT_GE(open, 0);
        editor.SelectRow(open);
        const int beeps = BeepCount();
        Press(editor, 's', 2);
        EXPECT_EQ(BeepCount(), beeps + 1);
        EXPECT_NE(std::string(editor.StatusText().Buffer()).find("is already in use by 2 action(s), including: "),
                  std::string::npos)
            << editor.StatusText().Buffer();
        EXPECT_EQ(editor.RowBinding(open)->fKey, allowed ? 's' : 'o');
        EXPECT_STREQ(editor.RowControl(open)->Value(), allowed ? "Ctrl+S" : "Ctrl+O");
        EXPECT_EQ(editor.IsModified(), allowed);
        for (const int row : {save, close})
            EXPECT_STREQ(editor.RowCount(row).Buffer(), allowed ? "3" : "2");
        EXPECT_STREQ(editor.RowCount(open).Buffer(), allowed ? "3" : "");
        const PF_View* count = countOf(editor, open);
        ASSERT_NE(count, nullptr);
        const std::string tip = count->ToolTip().Buffer();
        if (!allowed) {
            EXPECT_EQ(tip, "");
        } else {
            EXPECT_EQ(tip.rfind("This shortcut is also used by: ", 0), 0u) << tip;
            EXPECT_NE(tip.find("Save, "), std::string::npos) << tip;
            EXPECT_NE(tip.find("Close"), std::string::npos) << tip;
            EXPECT_EQ(tip.find("Open"), std::string::npos) << "the others only: " << tip;
        }
        PF_KeyBindingManager::sSharedMgr->fClearDuplicates = false;
    }
}

// The capture control takes function keys too, a menu command even without a
// modifier (they type no text), and letters of any script; the row shows the
// key the action now holds.
TEST_F(KeyBindingEditorTest, FunctionKeysAndShiftedLettersBindAsTheRowShowsThem)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    const int save = editor.RowOfAction("/Menus/File/Save");
    const int transform = editor.RowOfAction("[TOOL]Transform");
    const struct {
        int row;
        int key, plain;
        unsigned modifiers;
        int boundKey;
        const char* shown;
    } kCases[] = {
        {save, PF_Key::F1 - 5, PF_Key::F1 - 5, 0, PF_Key::F1 - 5, "F6"},
        {save, 'F', 'f', 1, 'f', "Shift+F"},
        {save, PF_Key::F1 - 11, PF_Key::F1 - 11, 2, PF_Key::F1 - 11, "Ctrl+F12"},
        {transform, PF_Key::F1 - 1, PF_Key::F1 - 1, 1, PF_Key::F1 - 1, "Shift+F2"},
        // Letters beyond ASCII: their low byte would read as Backspace (ü),
        // F9 (ä) or a control character (ж).
        {save, 0xFC, 0xFC, 2, 0xFC, "Ctrl+\u00fc"},
        {save, 0xE4, 0xE4, 2, 0xE4, "Ctrl+\u00e4"},
        {transform, 0x436, 0x436, 0, 0x436, "\u0436"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shown);
        editor.SelectRow(c.row);
        editor.RowControl(c.row)->OnKeyDown(c.key, c.modifiers, c.plain);
        EXPECT_EQ(editor.RowBinding(c.row)->fKey, c.boundKey);
        EXPECT_EQ(editor.RowBinding(c.row)->fModifiers, c.modifiers);
        EXPECT_STREQ(editor.RowControl(c.row)->Value(), c.shown);
        EXPECT_STREQ(editor.StatusText().Buffer(), "");
    }
}

TEST_F(KeyBindingEditorTest, SuggestionsAreFreeShortcutsOfTheGroupKindAtMostTwenty)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    editor.SelectRow(editor.RowOfAction("/Menus/File/Open"));
    Send(editor, KeyBindingEditor::kSelectionChanged);
    const std::vector<PFKeyBindingSuggestion>& menu = editor.Suggestions();
    ASSERT_EQ(menu.size(), 20u);
    EXPECT_EQ(menu[0].fKey, 'a');
    EXPECT_EQ(menu[0].fModifiers, 2u);
    for (const PFKeyBindingSuggestion& suggestion : menu)
        EXPECT_FALSE(suggestion.fKey == 'o' || suggestion.fKey == 's' || suggestion.fKey == 'p') << suggestion.fKey;
    editor.SelectRow(editor.RowOfAction("[TOOL]Erase"));
    Send(editor, KeyBindingEditor::kSelectionChanged);
    ASSERT_FALSE(editor.Suggestions().empty());
    EXPECT_EQ(editor.Suggestions()[0].fModifiers, 0u) << "tools take plain letters first";
    EXPECT_EQ(editor.SuggestionsMenu()->Menu()->CountItems(), static_cast<int>(editor.Suggestions().size()));
}

// Through the widgets: the capture control has the focus, the pop-up opens
// over the dialog and its first suggestion is taken.
TEST_F(KeyBindingEditorTest, ASuggestionPickedInThePopUpIsTaken)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    auto* editor = new KeyBindingEditor(nullptr, fPlaces);  // the modal run deletes it
    const auto content = [](PF_Wnd* shown) { return static_cast<QWidget*>(shown->fSystemWindow); };
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    int key = -1;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        const int print = editor->RowOfAction("/Menus/File/Print");
        editor->SelectRow(print);
        Advance(0.6);
        Click(content(editor->DialogWindow()), centre(editor->RowControl(print)->LayerFrame()));
        Advance(0.6);
        EXPECT_TRUE(editor->RowControl(print)->HasFocus());
        PF_Menu* menu = editor->SuggestionsMenu()->Menu();
        Click(content(editor->DialogWindow()), centre(editor->SuggestionsMenu()->LayerFrame()));
        if (menu->IsShown()) {
            Advance(0.6);
            const QPoint at = centre(menu->ItemRect(0));
            Move(content(menu->Window()), at);
            PF_QtApplicationTest::Press(content(menu->Window()), at);
            Release(content(menu->Window()), at);
            for (int tick = 0; tick < 5; ++tick)
                Advance(0.06);
        } else {
            ADD_FAILURE() << "the pop-up did not open";
        }
        key = editor->RowBinding(editor->RowOfAction("/Menus/File/Print"))->fKey;
        run.fCancel();
    }));
    editor->DoModal();
    EXPECT_EQ(key, 'a');
}

// A menu shortcut without Ctrl brings the note on text fields, on a line as
// wide as the note.
TEST_F(KeyBindingEditorTest, AMenuShortcutWithoutCtrlShowsTheWholeNote)
{
    const std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    PF_Font* const previousFont = std::exchange(PF_App::gRegularFont, font.get());
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    editor.SelectRow(editor.RowOfAction("/Menus/File/Open"));
    Send(editor, KeyBindingEditor::kSelectionChanged);
    const PF_DynamicText* note = editor.NoteView();
    EXPECT_STREQ(note->Value().Buffer(), "");
    Press(editor, -25, 0);  // F6
    Send(editor, KeyBindingEditor::kSelectionChanged);
    const PF_String text = note->Value();
    EXPECT_NE(std::string(text.Buffer()).find("will not trigger while a text entry field is selected"),
              std::string::npos);
    EXPECT_EQ(note->Width(), font->StringWidth(text.Buffer(), false) + 4);
    fEditor.reset();
    PF_App::gRegularFont = previousFont;
}

TEST_F(KeyBindingEditorTest, LettersTypedWithinASecondSelectByName)
{
    KeyBindingEditor& editor = Editor();
    const auto selected = [&] {
        PF_KeyBinding* binding = editor.RowBinding(editor.SelectedRow());
        return binding ? std::string(binding->fActionKey.Buffer()) : std::string();
    };
    const struct {
        std::u32string typed;
        double pauseBefore;  // seconds
        const char* action;
    } kSteps[] = {
        {U"tr", 0.0, "[TOOL]Transform"},  // the first of the two names beginning so
        {U"ansl", 0.5, "[TOOL]Translate"},
        {U"e", 1.5, "[TOOL]Erase"},       // after a pause a new search
        {U"x", 0.2, "[TOOL]Erase"},       // "ex" matches nothing: the selection stays
        {U"\u00f6l", 1.5, "[TOOL]\u00d6lfarbe"},  // a letter beyond ASCII, in either case
        {U"\u0436\u0438", 1.5, "[TOOL]\u0416\u0438\u0432\u043e\u043f\u0438\u0441\u044c"},  // and beyond Latin
        {U"/m", 1.5, "/Menus/File/Open"},  // the header "/Menus/File" is passed over: it cannot be selected
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.action);
        Advance(step.pauseBefore);
        for (const char32_t c : step.typed)
            editor.OnKeyDown(static_cast<int>(c), 0, static_cast<int>(c));
        EXPECT_EQ(selected(), step.action);
    }
}

TEST_F(KeyBindingEditorTest, SetsAreCreatedWithFreeNamesAndLeavingOneSavesItsEdits)
{
    KeyBindingEditor& editor = Editor();
    AnswerName("Work");
    Send(editor, KeyBindingEditor::kNewSet);
    AnswerName("Work.json");
    Send(editor, KeyBindingEditor::kNewSet);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(Items(editor).size(), 3u);
    EXPECT_EQ(Items(editor)[1], "Work");
    EXPECT_EQ(Items(editor)[2].rfind("Work_", 0), 0u) << Items(editor)[2];
    EXPECT_EQ(editor.CurrentSet(), 2);
    const std::string folder = "content/Keyboard Shortcuts/";
    EXPECT_TRUE(fs::exists(At(folder + "Work.json")));
    const std::string second = folder + Items(editor)[2] + ".json";
    EXPECT_TRUE(fs::exists(At(second)));
    EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, (Items(editor)[2] + ".json").c_str());
    // An edit, then the built-in set: the edit is in the left set's file.
    const int print = editor.RowOfAction("/Menus/File/Print");
    editor.SelectRow(print);
    Press(editor, 'j', 2);
    Choose(editor, 0);
    EXPECT_EQ(editor.CurrentSet(), 0);
    EXPECT_FALSE(editor.IsModified());
    std::ifstream saved(At(second));
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("\"j\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"Version\""), std::string::npos);
    // The saved set reads back with its edit.
    Choose(editor, 2);
    EXPECT_EQ(editor.RowBinding(editor.RowOfAction("/Menus/File/Print"))->fKey, 'j');
    // Choosing the checked set again does nothing.
    Choose(editor, 2);
    EXPECT_EQ(editor.CurrentSet(), 2);
}

// The content folder may take no shortcut folder (a file holds its name, the
// disk is gone): the new set goes beside the preferences, where it is listed.
TEST_F(KeyBindingEditorTest, ANewSetTheContentFolderCannotTakeGoesBesideThePreferences)
{
    std::ofstream(At("content")) << "a file where the content folder was";
    KeyBindingEditor& editor = Editor();
    AnswerName("Work");
    Send(editor, KeyBindingEditor::kNewSet);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(fs::is_regular_file(At("prefs/Bindings/Work.json")));
    EXPECT_EQ(Items(editor), (std::vector<std::string>{"Default", "Work"}));
    EXPECT_EQ(editor.CurrentSet(), 1);
    EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, "Work.json");
    EXPECT_EQ(Items(Editor()), (std::vector<std::string>{"Default", "Work"}));
}

// A name that would make a hidden file, or whose file name a folder holds,
// still gives a set that is listed the next time the editor opens.
TEST_F(KeyBindingEditorTest, NewSetsStayListedWhateverTheirNames)
{
    fs::create_directories(At("content/Keyboard Shortcuts/Taken.json"));
    const struct {
        const char* typed;
        const char* file;
    } kCases[] = {
        {".hidden", "_hidden.json"},
        {".json", "_json.json"},
        {"..", "__.json"},
        {"Taken", "Taken_1.json"},
        {"a/b", "a_b.json"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        KeyBindingEditor& editor = Editor();
        AnswerName(c.typed);
        Send(editor, KeyBindingEditor::kNewSet);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(gAlertMessages.empty()) << gAlertMessages.front();
        EXPECT_TRUE(fs::is_regular_file(At(std::string("content/Keyboard Shortcuts/") + c.file)));
        const std::string shown = fs::path(c.file).stem().string();
        EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, (shown + ".json").c_str());
        const std::vector<std::string> items = Items(Editor());
        EXPECT_NE(std::find(items.begin(), items.end(), shown), items.end());
        EXPECT_EQ(fEditor->CurrentSet(), std::find(items.begin(), items.end(), shown) - items.begin());
        gAlertMessages.clear();
    }
}

// Every set's item sends the same message: the item the user picks in the
// pop-up, and it alone, carries the check mark and is loaded.
TEST_F(KeyBindingEditorTest, TheSetPickedInThePopUpIsTheOneLoaded)
{
    SetFile("prefs/Bindings", "Mine");
    SetFile("prefs/Bindings", "Yours");
    auto* editor = new KeyBindingEditor(nullptr, fPlaces);  // the modal run deletes it
    const auto content = [](PF_Wnd* shown) { return static_cast<QWidget*>(shown->fSystemWindow); };
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        ASSERT_EQ(Items(*editor), (std::vector<std::string>{"Default", "Mine", "Yours"}));
        PF_Menu* menu = editor->SettingsMenu()->Menu();
        for (const int picked : {2, 1, 0, 2}) {
            SCOPED_TRACE(picked);
            Advance(0.6);  // a click just after a choice would count as a double click
            Click(content(editor->DialogWindow()), centre(editor->SettingsMenu()->LayerFrame()));
            if (!menu->IsShown()) {
                ADD_FAILURE() << "the pop-up did not open";
                break;
            }
            Advance(0.6);  // past the release of the opening press
            const QPoint at = centre(menu->ItemRect(picked));
            Move(content(menu->Window()), at);
            PF_QtApplicationTest::Press(content(menu->Window()), at);
            Release(content(menu->Window()), at);
            for (int tick = 0; tick < 5; ++tick)
                Advance(0.06);
            EXPECT_EQ(editor->CurrentSet(), picked);
            for (int i = 0; i < menu->CountItems(); ++i)
                EXPECT_EQ(menu->ItemAt(i)->fChecked, i == picked) << i;
        }
        run.fCancel();
    }));
    editor->DoModal();
    EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, "Yours.json");
}

TEST_F(KeyBindingEditorTest, ADamagedSetKeepsThePreviousOneAndMayBeRemoved)
{
    fs::create_directories(At("prefs/Bindings"));
    std::ofstream(At("prefs/Bindings/Broken.json")) << "{ not json";
    KeyBindingEditor& editor = Editor();
    ASSERT_EQ(Items(editor), (std::vector<std::string>{"Default", "Broken"}));
    for (const int answer : {1, 0}) {
        gAnswers.push_back(answer);
        Choose(editor, 1);
        EXPECT_EQ(editor.CurrentSet(), 0);
        EXPECT_EQ(editor.SettingsMenu()->Menu()->FirstChecked(), 0);
        EXPECT_EQ(fs::exists(At("prefs/Bindings/Broken.json")), answer == 1);
    }
}

// The set last chosen may have been damaged or removed since it was loaded:
// the editor then opens on the built-in set with its rows, not on an empty
// list that names the set it could not load.
TEST_F(KeyBindingEditorTest, ASetThatNoLongerLoadsOpensTheEditorOnTheBuiltInSet)
{
    const struct {
        int answer;  // to the offer to remove the file
        bool kept;
    } kCases[] = {{1, true}, {0, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.answer);
        SetFile("prefs/Bindings", "Mine");
        ZavoGlobals::KeyBindingsFileName = "Mine.json";
        std::ofstream(At("prefs/Bindings/Mine.json")) << "{ not json";
        gAlertMessages.clear();
        gAnswers.push_back(c.answer);
        KeyBindingEditor& editor = Editor();
        EXPECT_EQ(gAlertMessages.size(), 1u);
        EXPECT_EQ(editor.CurrentSet(), 0);
        EXPECT_EQ(editor.SettingsMenu()->Menu()->FirstChecked(), 0);
        EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, "");
        EXPECT_GE(editor.RowOfAction("/Menus/File/Save"), 0) << "the built-in set's rows are shown";
        EXPECT_EQ(editor.RowControl(editor.RowOfAction("/Menus/File/Save")), nullptr) << "read-only";
        EXPECT_FALSE(editor.DeleteButton()->IsEnabled());
        EXPECT_EQ(fs::exists(At("prefs/Bindings/Mine.json")), c.kept);
        fEditor.reset();
        fs::remove(At("prefs/Bindings/Mine.json"));
    }
}

// Whatever stands at a set's place, choosing it reports it and keeps the set
// that was loaded; nothing waits on a pipe.
TEST_F(KeyBindingEditorTest, SetsThatAreNoFilesOrDamagedAreReported)
{
    const std::string folder = At("prefs/Bindings/");
    fs::create_directories(folder + "Folder.json");
    ASSERT_EQ(mkfifo((folder + "Pipe.json").c_str(), 0600), 0);
    std::ifstream factory(At("KeyBindings.json"));
    const std::string whole((std::istreambuf_iterator<char>(factory)), std::istreambuf_iterator<char>());
    std::ofstream(folder + "Cut.json") << whole.substr(0, whole.size() / 2);
    std::ofstream(folder + "Bytes.json") << std::string("{\"Version\": \"\xC0\xAF\xFF\",\n", 18);
    fs::create_symlink(folder + "nowhere", folder + "Dangling.json");
    KeyBindingEditor& editor = Editor();
    const std::vector<std::string> items = Items(editor);
    ASSERT_EQ(items.size(), 6u);
    for (int item = 1; item < 6; ++item) {
        SCOPED_TRACE(items[static_cast<size_t>(item)]);
        gAlertMessages.clear();
        gAnswers.push_back(1);  // keep the file when its removal is offered
        Choose(editor, item);
        EXPECT_EQ(gAlertMessages.size(), 1u);
        EXPECT_EQ(editor.CurrentSet(), 0);
        EXPECT_EQ(editor.SettingsMenu()->Menu()->FirstChecked(), 0);
        EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, "");
        gAnswers.clear();
    }
}

TEST_F(KeyBindingEditorTest, AFailedSaveKeepsTheSetFileAsItWas)
{
    SetFile("prefs/Bindings", "Mine");
    const std::string path = At("prefs/Bindings/Mine.json");
    std::ifstream before(path);
    const std::string original((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    editor.SelectRow(editor.RowOfAction("/Menus/File/Print"));
    Press(editor, 'j', 2);
    ASSERT_TRUE(editor.IsModified());
    {
        const FileSizeLimit small(64);  // a disk that takes no more than a few bytes: the write fails for real
        editor.CommitChanges();
    }
    EXPECT_FALSE(editor.IsModified()) << "the edits are not offered again";
    // The file stream's own save-error alert comes first; the editor's names the set.
    ASSERT_FALSE(gAlertMessages.empty());
    EXPECT_NE(gAlertMessages.back().find("saving changes"), std::string::npos);
    std::ifstream after(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), original);
    // With room again the same edit is saved.
    Press(editor, 'k', 2);
    editor.CommitChanges();
    std::ifstream saved(path);
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>()).find("\"k\""),
              std::string::npos);
}

TEST_F(KeyBindingEditorTest, ASetChangedOutsideIsReloadedAndItsOwnAnnouncementsAreNot)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    const int print = editor.RowOfAction("/Menus/File/Print");
    editor.SelectRow(print);
    Press(editor, 'j', 2);
    ASSERT_TRUE(editor.IsModified());
    std::string shown;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
        shown = layer->Button(0) ? "alert" : "";
        layer->Press(0);
    }));
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeyBindingsChanged);
    EXPECT_EQ(shown, "alert");
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(editor.CurrentSet(), 1);
    EXPECT_EQ(editor.RowBinding(editor.RowOfAction("/Menus/File/Print"))->fKey, 'p') << "the unsaved edit is dropped";
    // Its own save announces the change without asking.
    editor.SelectRow(editor.RowOfAction("/Menus/File/Print"));
    Press(editor, 'j', 2);
    editor.UpdateData(true);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(editor.IsModified());
}

// The program reloads a set changed on disk before it announces the change:
// by then the bindings the rows held are gone. The question about it takes
// the window's focus, so the capture control reports to the editor meanwhile.
TEST_F(KeyBindingEditorTest, WhileAnOutsideChangeIsReportedTheRowsHoldTheReloadedSet)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    editor.SelectRow(editor.RowOfAction("/Menus/File/Print"));
    ASSERT_TRUE(PF_KeyBindingManager::sSharedMgr->UpdateBindings(At("prefs/Bindings/Mine.json").c_str()));
    int stale = -1;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        Send(editor, KeyBindingEditor::kFocusChanged);
        stale = StaleRows(editor);
        auto* layer = static_cast<SmartAlertLayer*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
        layer->Press(0);
    }));
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeyBindingsChanged);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(stale, 0);
}

// Restoring the defaults replaces the registry's tree; a save that fails then
// asks its question over the rows, which must hold the new tree by then.
TEST_F(KeyBindingEditorTest, ARestoreWhoseSaveFailsAsksOverTheRestoredRows)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    int stale = 0;
    gWhileAsking = [&] { stale = std::max(stale, StaleRows(editor)); };
    gAnswers.push_back(0);  // "Restore Defaults"
    {
        const FileSizeLimit small(64);  // a disk that takes no more than a few bytes: the write fails for real
        Send(editor, KeyBindingEditor::kRestoreDefaults);
    }
    ASSERT_FALSE(gAlertMessages.empty());
    EXPECT_NE(gAlertMessages.back().find("saving changes"), std::string::npos);
    EXPECT_EQ(stale, 0);
}

// Closing the editor's window, as Done, keeps the edits in the set's file.
TEST_F(KeyBindingEditorTest, ClosingTheWindowSavesTheEditsAsDoneDoes)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    auto* editor = new KeyBindingEditor(nullptr, fPlaces);  // the modal run deletes it
    editor->SelectRow(editor->RowOfAction("/Menus/File/Print"));
    Press(*editor, 'j', 2);
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) { run.fDismiss(); }));  // the close box
    editor->DoModal();
    std::ifstream saved(At("prefs/Bindings/Mine.json"));
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"j\""), std::string::npos) << text;
}

TEST_F(KeyBindingEditorTest, AHeaderStaysWhileOneOfItsActionsMatchesTheFilter)
{
    KeyBindingEditor& editor = Editor();
    const int all = static_cast<int>(editor.List()->ShownEntries().size());
    editor.List()->SetFilterString("eras");
    ASSERT_EQ(editor.List()->ShownEntries().size(), 2u);
    const int header = editor.RowOfAction("[TOOL]Erase") - 3;  // Draw's header, then Transform and Translate
    ASSERT_TRUE(editor.RowBinding(header)->fIsGroup);
    editor.List()->SetFilterString("");
    EXPECT_EQ(static_cast<int>(editor.List()->ShownEntries().size()), all);
}

// Action names come in the user's language: the filter finds them in either
// case whatever their script.
TEST_F(KeyBindingEditorTest, TheFilterIgnoresCaseInEveryScript)
{
    KeyBindingEditor& editor = Editor();
    const struct {
        const char* filter;
        const char* action;
    } kCases[] = {
        {"\u00f6lfarbe", "[TOOL]\u00d6lfarbe"},
        {"\u00d6LF", "[TOOL]\u00d6lfarbe"},
        {"\u0436\u0438\u0432\u043e", "[TOOL]\u0416\u0438\u0432\u043e\u043f\u0438\u0441\u044c"},
        {"TRANSL", "[TOOL]Translate"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.filter);
        editor.List()->SetFilterString("");
        editor.SelectRow(editor.RowOfAction("/Menus/File/Open"));  // a row every filter here hides
        editor.List()->SetFilterString(c.filter);
        const int row = editor.RowOfAction(c.action);
        ASSERT_GE(row, 0);
        editor.SelectRow(row);  // selects only a row the list shows
        EXPECT_EQ(editor.SelectedRow(), row);
    }
}

TEST_F(KeyBindingEditorTest, AnOutdatedSetIsUpdatedOnlyWhenTheUserAgrees)
{
    fs::create_directories(At("prefs/Bindings"));
    std::string old = FactorySet();
    old.replace(old.find("\"Version\": \"1\""), 14, "\"Version\": \"0\"");
    std::ofstream(At("prefs/Bindings/Old.json")) << old;
    KeyBindingEditor& editor = Editor();
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        gAlertMessages.clear();
        gAnswers.push_back(answer);
        Choose(editor, 1);
        ASSERT_EQ(gAlertMessages.size(), 1u);
        EXPECT_NE(gAlertMessages[0].find("not in sync"), std::string::npos);
        EXPECT_EQ(editor.CurrentSet(), answer == 0 ? 1 : 0);
    }
    EXPECT_EQ(PF_KeyBindingManager::GetBindingsVersion(At("prefs/Bindings/Old.json").c_str()),
              PF_KeyBindingManager::sSharedMgr->fCurrentVersion);
    EXPECT_STREQ(ZavoGlobals::KeyBindingsFileName.Buffer(), "Old.json");
}

// A set of the current version holding a binding the registry refuses (a menu
// command without a modifier) is repaired once the user agrees: it is not
// reported again the next time it is chosen.
TEST_F(KeyBindingEditorTest, ASetRepairedOnceIsNotReportedAgain)
{
    fs::create_directories(At("prefs/Bindings"));
    std::string set = FactorySet();
    const std::string print = Action("/Menus/File/Print", "p", "cmd-ctrl");
    set.replace(set.find(print), print.size(), Action("/Menus/File/Print", "p", ""));
    std::ofstream(At("prefs/Bindings/Bad.json")) << set;
    KeyBindingEditor& editor = Editor();
    gAnswers.push_back(0);
    Choose(editor, 1);
    ASSERT_EQ(gAlertMessages.size(), 1u);
    EXPECT_NE(gAlertMessages[0].find("not in sync"), std::string::npos);
    EXPECT_EQ(editor.CurrentSet(), 1);
    Choose(editor, 0);
    Choose(editor, 1);
    EXPECT_EQ(gAlertMessages.size(), 1u);
    EXPECT_EQ(editor.CurrentSet(), 1);
}

// A set updated for a shipped set that has changed on disk since the start
// (a newer version) does not load: the loaded set stays and is not written
// into the updated file.
TEST_F(KeyBindingEditorTest, ASetThatStillDoesNotLoadAfterItsUpdateIsNotTakenForTheLoadedOne)
{
    fs::create_directories(At("prefs/Bindings"));
    std::string old = FactorySet();
    old.replace(old.find("\"Version\": \"1\""), 14, "\"Version\": \"0\"");
    std::ofstream(At("prefs/Bindings/Old.json")) << old;
    KeyBindingEditor& editor = Editor();
    std::string newer = FactorySet();
    newer.replace(newer.find("\"Version\": \"1\""), 14, "\"Version\": \"2\"");
    std::ofstream(At("KeyBindings.json")) << newer;
    gAnswers.push_back(0);  // Update
    Choose(editor, 1);
    EXPECT_EQ(editor.CurrentSet(), 0);
    EXPECT_EQ(editor.SettingsMenu()->Menu()->FirstChecked(), 0);
    EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, "");
    ASSERT_EQ(gAlertMessages.size(), 2u);
    EXPECT_NE(gAlertMessages[1].find("reading"), std::string::npos) << gAlertMessages[1];
    EXPECT_EQ(PF_KeyBindingManager::GetBindingsVersion(At("prefs/Bindings/Old.json").c_str()), 2);
}

// Tab takes the focus from field to field down the rows: the key pressed then
// is the shortcut of the action whose field has the focus, whose row is then
// the selected one.
TEST_F(KeyBindingEditorTest, AKeyGoesToTheActionWhoseFieldTabTookTheFocusTo)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    auto* editor = new KeyBindingEditor(nullptr, fPlaces);  // the modal run deletes it
    const auto content = [](PF_Wnd* shown) { return static_cast<QWidget*>(shown->fSystemWindow); };
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    int saveKey = -1, printKey = -1;
    bool saveSelected = false, saveFocused = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        QWidget* window = content(editor->DialogWindow());
        const int print = editor->RowOfAction("/Menus/File/Print");
        const int save = editor->RowOfAction("/Menus/File/Save");
        Advance(0.6);
        Click(window, centre(editor->RowControl(print)->LayerFrame()));
        Advance(0.6);
        EXPECT_TRUE(editor->RowControl(print)->HasFocus());
        Key(window, Qt::Key_Backtab, Qt::ShiftModifier);  // back past Close to Save
        Key(window, Qt::Key_Backtab, Qt::ShiftModifier);
        saveFocused = editor->RowControl(save)->HasFocus();
        saveSelected = editor->SelectedRow() == save;
        Key(window, Qt::Key_J, Qt::ControlModifier, "j");
        saveKey = editor->RowBinding(save)->fKey;
        printKey = editor->RowBinding(print)->fKey;
        run.fCancel();
    }));
    editor->DoModal();
    EXPECT_TRUE(saveFocused);
    EXPECT_TRUE(saveSelected);
    EXPECT_EQ(saveKey, 'j');
    EXPECT_EQ(printKey, 'p');
}

// A row found by typing its name is selected as a click selects it: the
// suggestions and the note are those of its action.
TEST_F(KeyBindingEditorTest, ARowFoundByTypingOffersItsOwnSuggestions)
{
    SetFile("prefs/Bindings", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    auto* editor = new KeyBindingEditor(nullptr, fPlaces);  // the modal run deletes it
    std::vector<PFKeyBindingSuggestion> before, after;
    std::string selected;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        QWidget* window = static_cast<QWidget*>(editor->DialogWindow()->fSystemWindow);
        before = editor->Suggestions();
        Key(window, Qt::Key_E, Qt::NoModifier, "e");
        selected = editor->RowBinding(editor->SelectedRow())->fActionKey.Buffer();
        after = editor->Suggestions();
        run.fCancel();
    }));
    editor->DoModal();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before[0].fModifiers, 2u) << "the menu's first action is selected at the start";
    EXPECT_EQ(selected, "[TOOL]Erase");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].fModifiers, 0u) << "a tool's plain letters";
}

// An empty name is asked for again; a set file that cannot be made is
// reported, with a hint at the name when it is too long, and adds no set.
TEST_F(KeyBindingEditorTest, ANewSetIsNamedOrItsFailureReported)
{
    SetFile("content/Keyboard Shortcuts", "Mine");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    AnswerName("");
    AnswerName("Work");
    Send(editor, KeyBindingEditor::kNewSet);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(gAlertMessages.size(), 1u);
    EXPECT_NE(gAlertMessages[0].find("you must enter a name"), std::string::npos) << gAlertMessages[0];
    EXPECT_EQ(Items(editor), (std::vector<std::string>{"Default", "Mine", "Work"}));
    EXPECT_EQ(editor.CurrentSet(), 2);
    const struct {
        std::string name;
        rlim_t room;  // bytes a file may take
        const char* explanation;
    } kCases[] = {
        {std::string(300, 'a'), RLIM_INFINITY, "shorter name"},
        {"Full", 64, "full disk"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.explanation);
        gAlertMessages.clear();
        gAlertExplanations.clear();
        AnswerName(c.name.c_str());
        {
            const FileSizeLimit limit(c.room);
            Send(editor, KeyBindingEditor::kNewSet);
        }
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        ASSERT_EQ(gAlertMessages.size(), 1u);
        EXPECT_NE(gAlertMessages[0].find("prevented creating a new shortcuts file"), std::string::npos);
        EXPECT_NE(gAlertExplanations[0].find(c.explanation), std::string::npos) << gAlertExplanations[0];
        EXPECT_EQ(Items(editor), (std::vector<std::string>{"Default", "Mine", "Work"}));
        EXPECT_EQ(editor.CurrentSet(), 2);
        EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, "Work.json");
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(At("content/Keyboard Shortcuts")))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Mine.json", "Work.json"})) << "nothing half made is left";
}

TEST_F(KeyBindingEditorTest, WithoutAContentFolderTheSetsLiveBesideThePreferences)
{
    fPlaces.setFolder = PF_Path();
    ASSERT_FALSE(fs::exists(At("prefs/Bindings")));
    KeyBindingEditor& editor = Editor();
    AnswerName("Work");
    Send(editor, KeyBindingEditor::kNewSet);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(fs::is_regular_file(At("prefs/Bindings/Work.json")));
    EXPECT_EQ(Items(Editor()), (std::vector<std::string>{"Default", "Work"}));
    EXPECT_EQ(fEditor->CurrentSet(), 1);
}

// A set in both folders is listed twice and both items open the content
// folder's file; Restore Defaults and Delete... ask first, then reset that
// file or remove it and return to the read-only built-in set.
TEST_F(KeyBindingEditorTest, ASetIsResetOrDeletedOnlyWhenTheUserConfirms)
{
    SetFile("content/Keyboard Shortcuts", "Mine");
    SetFile("prefs/Bindings", "Mine");
    const std::string file = At("content/Keyboard Shortcuts/Mine.json");
    ZavoGlobals::KeyBindingsFileName = "Mine.json";
    KeyBindingEditor& editor = Editor();
    ASSERT_EQ(Items(editor), (std::vector<std::string>{"Default", "Mine", "Mine"}));
    const auto printKey = [&] { return editor.RowBinding(editor.RowOfAction("/Menus/File/Print"))->fKey; };
    const auto savedPrint = [&] {
        std::ifstream saved(file);
        const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        return text.find("\"j\"") != std::string::npos ? 'j' : 'p';
    };
    editor.SelectRow(editor.RowOfAction("/Menus/File/Print"));
    Press(editor, 'j', 2);
    Choose(editor, 2);
    EXPECT_EQ(editor.CurrentSet(), 2);
    EXPECT_EQ(printKey(), 'j') << "the other item opened the file the edit was saved into";
    for (const int answer : {1, 0}) {  // Cancel, then "Restore Defaults"
        SCOPED_TRACE(answer);
        gAnswers.push_back(answer);
        Send(editor, KeyBindingEditor::kRestoreDefaults);
        EXPECT_EQ(printKey(), answer == 0 ? 'p' : 'j');
        EXPECT_EQ(savedPrint(), answer == 0 ? 'p' : 'j');
        EXPECT_EQ(editor.CurrentSet(), 2);
        EXPECT_TRUE(editor.RestoreDefaultsButton()->IsEnabled());
    }
    gAnswers.push_back(1);  // Cancel
    Send(editor, KeyBindingEditor::kDeleteSet);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(editor.CurrentSet(), 2);
    gAnswers.push_back(0);  // Delete
    Send(editor, KeyBindingEditor::kDeleteSet);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(At("prefs/Bindings/Mine.json")));
    EXPECT_EQ(Items(editor), (std::vector<std::string>{"Default", "Mine"}));
    EXPECT_EQ(editor.CurrentSet(), 0);
    EXPECT_EQ(editor.SettingsMenu()->Menu()->FirstChecked(), 0);
    EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, "");
    EXPECT_EQ(editor.RowControl(editor.RowOfAction("/Menus/File/Print")), nullptr) << "read-only rows";
    EXPECT_FALSE(editor.DeleteButton()->IsEnabled());
    EXPECT_NE(std::string(editor.StatusText().Buffer()).find("cannot be edited"), std::string::npos);
    // The built-in set is never deleted: a beep and no question.
    const int beeps = BeepCount();
    gAlertMessages.clear();
    Send(editor, KeyBindingEditor::kDeleteSet);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(gAlertMessages.empty());
}

// A group's header is a band across its row, in the read-only set as in the
// others, however short the group's name.
TEST_F(KeyBindingEditorTest, AGroupHeaderIsABandAcrossItsRow)
{
    SetFile("prefs/Bindings", "Mine");
    for (const char* set : {"", "Mine.json"}) {
        SCOPED_TRACE(set);
        ZavoGlobals::KeyBindingsFileName = set;
        KeyBindingEditor& editor = Editor();
        for (const int row : {0, editor.RowOfAction("[TOOL]Transform") - 1}) {
            ASSERT_TRUE(editor.RowBinding(row)->fIsGroup);
            const PF_View* header = editor.List()->ShownEntries()[static_cast<size_t>(row)];
            ASSERT_EQ(header->Children().size(), 1u);
            EXPECT_EQ(header->Children()[0]->Width(), header->Width() - 4);
        }
    }
}

// Scroll To brings the chosen group's header to the top of the list, with the
// focus on the list.
TEST_F(KeyBindingEditorTest, ScrollToShowsTheChosenGroupAtTheTop)
{
    std::vector<std::string> first, second;
    for (int i = 0; i < 20; ++i) {
        first.push_back(Action(("/Menus/File/A" + std::to_string(i)).c_str(), "", ""));
        second.push_back(Action(("/Menus/Edit/B" + std::to_string(i)).c_str(), "", ""));
    }
    std::ofstream(At("Long.json")) << "{\"Version\": \"1\", \"group_platform\": \"\", \"group_product\": \"\", "
                                      "\"nodeTypeBranch\": true, \"groupNameKey\": \"\", \"Bindings\": ["
                                   << Group("/Menus/File", first) << ", " << Group("/Menus/Edit", second) << "]}";
    fPlaces.factoryFile = At("Long.json").c_str();
    auto* editor = new KeyBindingEditor(nullptr, fPlaces);  // the modal run deletes it
    const auto content = [](PF_Wnd* shown) { return static_cast<QWidget*>(shown->fSystemWindow); };
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    int scrolled = -1, headerTop = -2;
    bool listFocused = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Menu* menu = editor->ScrollToMenu()->Menu();
        EXPECT_EQ(menu->CountItems(), 2);
        EXPECT_STREQ(menu->ItemAt(1) ? menu->ItemAt(1)->fText.Buffer() : "", "Menu: /Menus/Edit");
        Advance(0.6);
        Click(content(editor->DialogWindow()), centre(editor->ScrollToMenu()->LayerFrame()));
        if (!menu->IsShown() || menu->CountItems() != 2) {
            ADD_FAILURE() << "the pop-up did not open on two groups";
            run.fCancel();
            return;
        }
        Advance(0.6);
        const QPoint at = centre(menu->ItemRect(1));
        Move(content(menu->Window()), at);
        PF_QtApplicationTest::Press(content(menu->Window()), at);
        Release(content(menu->Window()), at);
        for (int tick = 0; tick < 5; ++tick)
            Advance(0.06);
        const PF_ListView* list = editor->List();
        scrolled = list->fVScrollBar->Value();
        headerTop = list->ShownEntries()[21]->PF_View::Frame().top;
        listFocused = list->HasFocus();
        run.fCancel();
    }));
    editor->DoModal();
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(scrolled, headerTop);
    EXPECT_TRUE(listFocused);
}

// The list follows the filter field as the user types, keeping the header of
// the group whose action matches.
TEST_F(KeyBindingEditorTest, TheListFollowsTheFilterAsItIsTyped)
{
    auto* editor = new KeyBindingEditor(nullptr, fPlaces);  // the modal run deletes it
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    std::vector<size_t> shown;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        QWidget* window = static_cast<QWidget*>(editor->DialogWindow()->fSystemWindow);
        Advance(0.6);
        Click(window, centre(editor->FilterField()->LayerFrame()));
        PFi_NativeTextField* native = editor->FilterField()->NativeField();
        QWidget* typedInto = native ? static_cast<QWidget*>(native->Widget()) : window;
        for (const auto& [key, text] : {std::pair{Qt::Key_E, "e"}, {Qt::Key_R, "r"}, {Qt::Key_Backspace, ""}}) {
            Key(typedInto, key, Qt::NoModifier, text);
            Advance(0.15);  // the desktop's text box is read as it changes, ten times a second
            shown.push_back(editor->List()->ShownEntries().size());
        }
        run.fCancel();
    }));
    editor->DoModal();
    // "e": the four menu actions (their names hold "Menus"), Translate, Erase, Ölfarbe and the two
    // headers; "er": Erase under its header; back to "e".
    EXPECT_EQ(shown, (std::vector<size_t>{9, 2, 9}));
}
