// The framework's menus as the toolkit's menu bar: titles, display-only
// shortcuts, commands to the menu layer, validation from the framework items,
// and the order in which keys reach menus, application and window.
#include "pf_nativemenu_qt.h"

#include "pf_app.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_qtapplication_fixture.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;  // what each party saw, in order

// Logs the keys offered to the application. It claims 'z', so a test can tell a key that stops
// here from one that goes on to the window.
class LoggingApp : public PF_App {
public:
    LoggingApp() : PF_App("Zavo", nullptr, false) {}
    bool AppKeyDown(int key, unsigned modifiers) override
    {
        gLog.push_back("app " + std::to_string(key) + " " + std::to_string(modifiers));
        return key == 'z';
    }
};

// Stands at the end of the command path: messages are logged by number and not passed on to the
// base class. UpdateMenus lets a test change the framework items at the moment when the menus are
// about to read them.
class MenuLayer : public PF_Layer {
public:
    MenuLayer() : PF_Layer(15) {}
    void HandleMessage(PF_Message* message) override { gLog.push_back("command " + std::to_string(message->fWhat)); }
    void UpdateMenus() override
    {
        ++fUpdates;
        if (fOnUpdate)
            fOnUpdate();
    }
    int fUpdates = 0;
    // Empty unless a test sets it, which is why it is checked first: calling an empty
    // std::function throws.
    std::function<void()> fOnUpdate;
};

// Must accept the focus, since the fixture gives it the focus to make it the last stop for keys
// that neither menus nor application took.
class KeyView : public PF_View {
public:
    bool AcceptsFocus() override { return true; }
    void OnKeyDown(int key, unsigned int, int) override { gLog.push_back("window " + std::to_string(key)); }
};

// Sees the notices around every menu command.
class NoticeLog : public PF_Handler {
public:
    // "Completed" tells the two notices apart: FALSE comes before the command is delivered and
    // TRUE after it.
    void HandleMessage(PF_Message* message) override
    {
        gLog.push_back(std::string("notice ") + (message->GetBool("Completed") ? "TRUE" : "FALSE"));
    }
};

// Builds a File and an Edit menu, puts them on a layer in a window and logs in one list what
// application, layer, view and observer receive. A test works on the toolkit's widgets through the
// helpers and then compares the whole list, so a wrong order or an extra entry shows as well as a
// missing one.
class PF_NativeMenuTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        gLog.clear();
        fApp = std::make_unique<LoggingApp>();
        auto* file = new PF_Menu("File");
        file->AddItem("New", 'n', 100, 5, nullptr);
        file->AddItem("Open", 'O', 101, 0, nullptr);
        // An item with an empty title becomes a separator in the toolkit's menu.
        file->AddItem("", 0, 0, 0, nullptr);
        file->AddItem("Spaced", ' ', 102, 0, nullptr);
        file->AddItem("Recent", 0, 0, 0, nullptr);
        auto* recent = new PF_Menu("Recent");
        recent->AddItem("One & Two", 0, 110, 0, nullptr);
        recent->AddItem("Tab\tand\nline", 0, 111, 0, nullptr);  // a file's name may hold both
        // Attaches to the item added last, so this must follow "Recent" before anything else is
        // added to the File menu.
        file->SetSubmenuOfLastItem(recent);
        auto* edit = new PF_Menu("Edit");
        edit->AddItem("Select All", 'a', PF_MessageId::kEditSelectAll, 0, nullptr);
        edit->AddItem("Kerning", 'k', 120, 8, nullptr);
        edit->AddItem("EPS File...", 0, 3147, 0, nullptr);  // a command a focused field must not take
        fBar.AddMenu(file);
        fBar.AddMenu(edit);
        fWindow = new PF_Wnd("menus", PF_Rect(0, 0, 199, 149), true, 0, nullptr);
        fLayer = new MenuLayer;
        fLayer->SetShape(200, 150);
        fView = new KeyView;
        fLayer->AddChild(fView);
        // The bar is given to the layer twice: as the source of its menus, and below as a child
        // view whose place the toolkit's bar covers.
        fLayer->AddMenuBar(&fBar);
        fLayer->AddChild(&fBar);
        fWindow->AddLayer(fLayer);
        fLayer->SetFocus(fView);
        fWindow->Show();
        PF_NotificationCenter::DefaultCenter()->AddObserver(&fNotices, PF_MessageId::kMenuCommand);
    }
    void TearDown() override
    {
        // The notification centre is shared and outlives this fixture, while the observer is one
        // of its members, so it has to be taken off here.
        PF_NotificationCenter::DefaultCenter()->RemoveObserver(&fNotices, nullptr);
        // Null when a test has closed the window itself and already removed the bar.
        if (fWindow) {
            // The bar is a member of the fixture, not an object of its own on the heap, so it
            // leaves the layer before the layer goes with its window.
            fLayer->RemoveChild(&fBar);
            fWindow->CloseWhenIdle();
        }
        fApp.reset();
        PF_QtApplicationTest::TearDown();
    }
    QWidget* Content() const { return static_cast<QWidget*>(fWindow->fSystemWindow); }
    // Looked up anew on each call, because a rebuild replaces the bar and a kept pointer would
    // dangle.
    QMenuBar* NativeBar() const { return Content()->findChild<QMenuBar*>(); }
    // Index 0 is the application's own menu, so File is 1 and Edit is 2 here, while the
    // framework's bar counts File as 0.
    QMenu* NativeMenu(int index) const { return NativeBar()->actions().at(index)->menu(); }
    // An action's text holds title and shortcut with a tab between them, so "Open" is found by the
    // part before the tab. Submenus are not searched, and a title that is missing gives null.
    QAction* NativeItem(int menu, const char* title) const
    {
        for (QAction* action : NativeMenu(menu)->actions()) {
            if (action->text().section(QLatin1Char('\t'), 0, 0) == QString::fromUtf8(title))
                return action;
        }
        return nullptr;
    }

    std::unique_ptr<LoggingApp> fApp;
    PF_MenuBar fBar;
    PF_Wnd* fWindow = nullptr;
    MenuLayer* fLayer = nullptr;
    KeyView* fView = nullptr;
    NoticeLog fNotices;
};

// Everything after the first tab, or an empty string when the item shows no shortcut.
QString ShortcutOf(const QAction* action)
{
    return action->text().section(QLatin1Char('\t'), 1);
}

// The shortcut's spelling depends on the platform, so expected texts are made by the same Qt
// conversion instead of being written out.
QString Native(const char* portable)
{
    return QKeySequence(QString::fromLatin1(portable)).toString(QKeySequence::NativeText);
}

TEST_F(PF_NativeMenuTest, TheMenuBarMirrorsTheLayersMenusOverItsMenuBarView)
{
    QMenuBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 200, PF_MenuBar::kHeight));
    // Only the width is changed: the bar has to follow it from 200 to 260 and keep its height.
    fWindow->SetContentSize(260, 150);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 260, PF_MenuBar::kHeight));
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    // The application's menu comes first and has no counterpart among the framework's menus.
    EXPECT_EQ(titles, (QStringList {"Zavo", "File", "Edit"}));
    QStringList application;
    for (QAction* action : NativeMenu(0)->actions())
        application << action->text();
    // Separators show up as empty texts. "Show All" is the one command besides "About Zavo" that
    // has no shortcut.
    EXPECT_EQ(application, (QStringList {"About Zavo", "", "Preferences...\t" + Native("Ctrl+,"), "",
                                         "Hide Zavo\t" + Native("Ctrl+H"), "Show All", "",
                                         "Quit Zavo\t" + Native("Ctrl+Q")}));

    struct Case {
        int menu;
        const char* title;
        QString shortcut;
    };
    const Case cases[] = {
        {1, "New", Native("Ctrl+Shift+Alt+N")},  // flags 5: Shift and Option
        {1, "Open", Native("Ctrl+O")},           // upper case: no Shift unless the flags say so
        {1, "Spaced", QString()},                // white space is no key
        {2, "Kerning", Native("Ctrl+K")},        // the Control flag is not mirrored
        {2, "Select All", Native("Ctrl+A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* action = NativeItem(c.menu, c.title);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(ShortcutOf(action), c.shortcut);
        EXPECT_TRUE(action->shortcut().isEmpty()) << "shortcuts are shown, not bound";
    }
    EXPECT_TRUE(NativeMenu(1)->actions().at(2)->isSeparator());
    QAction* recent = NativeItem(1, "Recent");
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->menu(), nullptr);
    // Qt reads a single & in a title as the mark of a mnemonic, so it is doubled to be shown as
    // one.
    EXPECT_EQ(recent->menu()->actions().at(0)->text(), QStringLiteral("One && Two"));
    // A tab left in the name would start the shortcut column, and "and line" would be shown as a
    // shortcut; both tab and line break therefore become spaces.
    EXPECT_EQ(recent->menu()->actions().at(1)->text(), QStringLiteral("Tab and line"));
}

// A key binding's shortcut shows and answers exactly as bound: Command only
// when the binding has it, function keys by their names, and nothing once
// the binding is cleared.
TEST_F(PF_NativeMenuTest, BoundItemsShowAndAnswerTheShortcutOfTheirBinding)
{
    // Function keys count down from F1, so -25 is five below -20 and means F6. F20 is nineteen
    // below F1, so the code twenty below it in the last row is just past the range and shows
    // nothing.
    const struct {
        const char* title;
        char key;
        unsigned modifiers;
        QString shortcut;
    } kBound[] = {
        {"Save", 'F', 1, Native("Shift+F")}, {"Save As", -25, 0, Native("F6")},
        {"Close", 'W', 2, Native("Ctrl+W")}, {"Revert", 0, 0, QString()},
        // Codes that are neither characters nor function keys name no key.
        {"Print", PF_Key::Return, 0, QString()}, {"Export", PF_Key::F1 - 20, 0, QString()},
    };
    PF_Menu* file = fBar.MenuAt(0);
    int command = 200;
    for (const auto& bound : kBound) {
        // Each item is created with 'R' as its own key, which the binding must replace entirely.
        // Commands count up from 200: Save is 200 and Save As 201.
        PF_MenuItem* item = file->AddItem(bound.title, 'R', command++, 0, nullptr);
        item->fKey = bound.key;
        item->fModifiers = bound.modifiers;
        // Without this flag the item would go by the key it was created with; with it, a key of 0
        // means no shortcut at all.
        item->fBoundKey = true;
    }
    // The items were changed directly, which the toolkit's bar does not notice until it is built
    // again.
    fLayer->RebuildMainMenu();
    // Deferred deletions are sent by hand, or the lookup by type could still find the old bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old bar goes
    for (const auto& bound : kBound) {
        SCOPED_TRACE(bound.title);
        QAction* action = NativeItem(1, bound.title);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(ShortcutOf(action), bound.shortcut);
    }
    QWidget* content = Content();
    Key(content, Qt::Key_F6, Qt::NoModifier);
    Key(content, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier, QStringLiteral("\x06"));  // not Save's
    Key(content, Qt::Key_F, Qt::ShiftModifier, QStringLiteral("F"));
    Key(content, Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12"));  // Revert's own key is gone
    // F6 and Shift+F lack the Command role, so the application sees them first and the menu takes
    // them after it. Control+Shift+F arrives as 70 with 1 + 2 = 3, matches no binding and ends at
    // the window. So does Control+R, as 114 with 2.
    EXPECT_EQ(gLog, (std::vector<std::string> {"app -25 0", "notice FALSE", "command 201", "notice TRUE",
                                               "app 70 3", "window 70", "app 70 1", "notice FALSE",
                                               "command 200", "notice TRUE", "app 114 2", "window 114"}));
}

// A binding may name a letter beyond ASCII by its code point: the item shows
// it and answers the key that types it, with or without the Command role.
TEST_F(PF_NativeMenuTest, ItemsBoundToLettersBeyondAsciiShowAndAnswerThem)
{
    // The codes are those of small letters, but the shortcut shows the capital: 0xF6 is shown as
    // U+00D6 and 0x436 as U+0416.
    const struct {
        const char* title;
        int key;
        unsigned modifiers;
        const char* shortcut;
    } kBound[] = {
        {"Save", 0xF6, 2, "Ctrl+\u00d6"}, {"Save As", 0x436, 0, "\u0416"}, {"Close", 0xE9, 4, "Alt+\u00c9"},
    };
    PF_Menu* file = fBar.MenuAt(0);
    int command = 200;
    for (const auto& bound : kBound) {
        PF_MenuItem* item = file->AddItem(bound.title, 'R', command++, 0, nullptr);
        item->fKey = bound.key;
        item->fModifiers = bound.modifiers;
        item->fBoundKey = true;
    }
    fLayer->RebuildMainMenu();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old bar goes
    for (const auto& bound : kBound) {
        SCOPED_TRACE(bound.title);
        QAction* action = NativeItem(1, bound.title);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(ShortcutOf(action),
                  QKeySequence(QString::fromUtf8(bound.shortcut)).toString(QKeySequence::NativeText));
    }
    QWidget* content = Content();
    Key(content, Qt::Key_Odiaeresis, Qt::ControlModifier, QString::fromUtf8("\u00f6"));
    Key(content, 0x416, Qt::NoModifier, QString::fromUtf8("\u0436"));
    Key(content, Qt::Key_Eacute, Qt::AltModifier, QString::fromUtf8("\u00e9"));
    // 0x436 cut to one byte would be 0x36, the character 6, so this key would set off Save As if
    // the code were stored too narrowly. It has to pass through to the window as 54.
    Key(content, Qt::Key_6, Qt::NoModifier, QStringLiteral("6"));  // the low byte of the Cyrillic letter
    // The first command has no application entry before it, because its binding includes Command.
    // The other two are offered to the application first, as 1078 and as 233 with Alt's bit 4.
    EXPECT_EQ(gLog, (std::vector<std::string> {"notice FALSE", "command 200", "notice TRUE", "app 1078 0",
                                               "notice FALSE", "command 201", "notice TRUE", "app 233 4",
                                               "notice FALSE", "command 202", "notice TRUE", "app 54 0",
                                               "window 54"}));
}

TEST_F(PF_NativeMenuTest, HeldRebuildsWaitForTheLastHoldAndThenBuildOnce)
{
    PF_Menu* file = fBar.MenuAt(0);
    // A bar built anew replaces the old one, which goes when events run.
    const auto shown = [this](const char* title) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return NativeItem(1, title);
    };
    {
        // The hold lasts as long as this object: rebuilds asked for within the block are put off
        // until its closing brace.
        const PF_Layer::MenuRebuildHold outer;
        {
            const PF_Layer::MenuRebuildHold inner;
            file->AddItem("Listed", 0, 130, 0, nullptr);
            // Asked for under both holds. The end of the inner one must not carry it out, nor may
            // it be forgotten by the time the outer one ends.
            fLayer->RebuildMainMenu();
        }
        EXPECT_EQ(shown("Listed"), nullptr) << "the outer hold still waits";
        file->AddItem("Listed too", 0, 131, 0, nullptr);
        fLayer->RebuildMainMenu();
    }
    EXPECT_NE(shown("Listed"), nullptr);
    EXPECT_NE(shown("Listed too"), nullptr);

    file->AddItem("Unheld", 0, 132, 0, nullptr);
    fLayer->RebuildMainMenu();
    EXPECT_NE(shown("Unheld"), nullptr) << "without a hold the menu is built at once";
}

TEST_F(PF_NativeMenuTest, AChosenItemSendsItsCommandToTheMenuLayerBetweenTwoNotices)
{
    NativeItem(1, "Open")->trigger();
    NativeItem(1, "Recent")->menu()->actions().at(0)->trigger();
    // Quit is an item of the application's menu, yet its command -1010 takes the same way to the
    // layer as those of the framework's menus.
    NativeItem(0, "Quit Zavo")->trigger();
    EXPECT_EQ(gLog, (std::vector<std::string> {"notice FALSE", "command 101", "notice TRUE", "notice FALSE",
                                               "command 110", "notice TRUE", "notice FALSE", "command -1010",
                                               "notice TRUE"}));
    gLog.clear();
    fLayer->RemoveChild(&fBar);
    fWindow->CloseWhenIdle();  // the menu layer goes with its window
    // Tells TearDown that the window is gone, so it neither removes the bar again nor closes the
    // window twice.
    fWindow = nullptr;
    // With no menu layer left the command has nobody to go to: both notices are still sent, with
    // nothing between them.
    PFi_MenuEvent(101);
    EXPECT_EQ(gLog, (std::vector<std::string> {"notice FALSE", "notice TRUE"}));
}

TEST_F(PF_NativeMenuTest, ShownMenusTakeEnabledAndCheckedFromTheFrameworkItems)
{
    // The state is changed in the update hook and not beforehand, so the test passes only if the
    // layer is asked before the items are read.
    fLayer->fOnUpdate = [this] {
        fBar.FindItem(101)->fEnabled = false;
        fBar.FindItem(100)->fChecked = true;
    };
    QMenu* file = NativeMenu(1);
    // Qt emits this signal just before a menu opens; emitting it here runs the validation without
    // opening anything.
    emit file->aboutToShow();
    EXPECT_FALSE(NativeItem(1, "Open")->isEnabled());
    EXPECT_TRUE(NativeItem(1, "New")->isChecked());
    EXPECT_TRUE(NativeItem(1, "Spaced")->isEnabled());
    EXPECT_FALSE(NativeItem(1, "Spaced")->isChecked());
    EXPECT_GE(fLayer->fUpdates, 3) << "every validated item asks the layer first";
    // A second showing must read the items again, so that a disabled entry can come back.
    fLayer->fOnUpdate = [this] { fBar.FindItem(101)->fEnabled = true; };
    emit file->aboutToShow();
    EXPECT_TRUE(NativeItem(1, "Open")->isEnabled());
    emit NativeMenu(0)->aboutToShow();
    EXPECT_TRUE(NativeItem(0, "Quit Zavo")->isEnabled()) << "items the framework menus lack stay enabled";
}

TEST_F(PF_NativeMenuTest, CommandKeysReachTheMenusBeforeTheApplicationAndOtherKeysAfterIt)
{
    fLayer->fOnUpdate = [this] { fBar.FindItem(101)->fEnabled = false; };
    QWidget* content = Content();
    Key(content, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, QStringLiteral("\x0e"));
    Key(content, Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"));   // its item is disabled
    Key(content, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));   // no item without Shift and Alt
    Key(content, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    Key(content, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));           // the application uses it
    Key(content, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"));
    // Command 100 and Quit reach the layer with no application entry before them. Control+O finds
    // its item disabled and Control+N finds none, so both fall through to application and window,
    // as 111 and 110. Plain x goes the same way, while z stops at the application.
    EXPECT_EQ(gLog, (std::vector<std::string> {"notice FALSE", "command 100", "notice TRUE", "app 111 2",
                                               "window 111", "app 110 2", "window 110", "app 120 0", "window 120",
                                               "app 122 0", "notice FALSE", "command -1010", "notice TRUE"}));
}

// Hiding the application minimises its windows; Show All brings them back.
TEST_F(PF_NativeMenuTest, HideMinimisesTheApplicationsWindowsAndShowAllRestoresThem)
{
    QWidget* content = Content();
    // A plain toolkit window, to show that hiding reaches beyond the framework's own windows.
    QWidget other;
    other.show();
    Key(content, Qt::Key_H, Qt::ControlModifier, QStringLiteral("\x08"));
    ProcessEvents();
    EXPECT_TRUE(content->isMinimized());
    EXPECT_TRUE(other.isMinimized());
    EXPECT_TRUE(gLog.empty()) << "the window and the application never saw the key";
    QAction* showAll = nullptr;
    for (QAction* action : NativeMenu(0)->actions()) {
        if (action->text() == QStringLiteral("Show All"))
            showAll = action;
    }
    ASSERT_NE(showAll, nullptr);
    showAll->trigger();
    ProcessEvents();
    EXPECT_FALSE(content->isMinimized());
    EXPECT_FALSE(other.isMinimized());
}

TEST_F(PF_NativeMenuTest, DuringAModalRunTheMenusKeysAreOff)
{
    // The dialog gets a layer and a focused view of its own, so that a key the menus leave alone
    // has a place to be logged.
    auto* dialog = new PF_Wnd("dialog", PF_Rect(300, 0, 399, 59), false, 2, fWindow);
    auto* layer = new PF_Layer(15);
    layer->SetShape(100, 60);
    auto* view = new KeyView;
    layer->AddChild(view);
    dialog->AddLayer(layer);
    layer->SetFocus(view);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        Key(static_cast<QWidget*>(dialog->fSystemWindow), Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"));
        run.fEnd(-1008);
    }));
    EXPECT_EQ(dialog->DoModal(), -1008);
    // Control+Q would otherwise send -1010. Here it is an ordinary key, 113 with Control's bit 2,
    // and not even the notices around a command appear.
    EXPECT_EQ(gLog, (std::vector<std::string> {"app 113 2", "window 113"}));
}

// Only Select All itself defers to the field: any other command, EPS import
// among them, reaches the menu layer while a field has the focus.
TEST_F(PF_NativeMenuTest, SelectAllGoesToAFocusedTextFieldFirst)
{
    QAction* selectAll = NativeItem(2, "Select All");
    selectAll->trigger();
    // With no text field focused, Select All is a command like any other and goes to the layer.
    EXPECT_EQ(gLog, (std::vector<std::string> {"notice FALSE", "command 3261", "notice TRUE"}));
    gLog.clear();
    QWidget holder;
    auto* field = new QLineEdit(QStringLiteral("some text"), &holder);
    holder.show();
    // Qt reports a focus widget for the active window alone, so the holder must be active before
    // the field can count as focused.
    QApplication::setActiveWindow(&holder);
    field->setFocus();
    // Starts from an empty selection, so that any text selected later comes from the command.
    field->deselect();
    ProcessEvents();
    // If the field lacked the focus, the checks below would say nothing about who is served first.
    ASSERT_EQ(QApplication::focusWidget(), field);
    NativeItem(2, "EPS File...")->trigger();
    EXPECT_EQ(field->selectedText(), QString());
    EXPECT_EQ(gLog, (std::vector<std::string> {"notice FALSE", "command 3147", "notice TRUE"}));
    gLog.clear();
    selectAll->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("some text"));
    // The field took the command whole: neither the layer nor the observer of the notices heard of
    // it.
    EXPECT_TRUE(gLog.empty());
}

}  // namespace
