#include "pf_nativemenu_qt.h"

#include "pf_app.h"
#include "pf_contentview_qt.h"
#include "pf_keys.h"
#include "pf_keytranslation_qt.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_modalfilter_qt.h"
#include "pf_modifierkeys.h"
#include "pf_notificationcenter.h"
#include "pf_wnd.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <cctype>
#include <functional>
#include <cstring>

namespace {


// Properties of a framework action: its command id, its key equivalent and
// the framework modifier bits the key needs.
constexpr const char* kCommandProperty = "pfCommand";
constexpr const char* kKeyProperty = "pfKey";
constexpr const char* kMaskProperty = "pfMask";
constexpr const char* kTextFollowsProperty = "pfTextFollows";

QPointer<QMenuBar> sMainMenu;

// A title shows as it reads: "&" marks no mnemonic, and a tab or line break,
// which a file name may hold, neither starts the shortcut column nor a line.
QString Title(const char* text)
{
    QString title = QString::fromUtf8(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (QChar& c : title) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return title;
}

// The localised text of "key path=default", or the default without an application.
QString AppText(const char* request)
{
    if (PF_App::gApp)
        return QString::fromUtf8(PF_App::gApp->AppString(request));
    const char* equals = strchr(request, '=');
    return QString::fromUtf8(equals ? equals + 1 : request);
}

unsigned MaskForFlags(unsigned flags)
{
    if (flags == 0)
        return PF_ModifierKeys::kCommand;
    return PF_ModifierKeys::kCommand | (flags & (PF_ModifierKeys::kShift | PF_ModifierKeys::kOption));
}

// The shortcut mask of an item: a binding's modifiers as they are, or the
// menu's own flags, which always go with Command.
unsigned ItemMask(const PF_MenuItem& item)
{
    return item.fBoundKey ? item.fModifiers & PF_ModifierKeys::kAll : MaskForFlags(item.fModifiers);
}

// The key the item answers, as events give it: lower case, a character
// beyond ASCII as its code point, or a function key. Any other code is no
// key, rather than the name of some unrelated one.
int ItemKey(const PF_MenuItem& item)
{
    if (item.fKey < 0)
        return item.fKey <= PF_Key::F1 && item.fKey > PF_Key::F1 - 20 ? item.fKey : 0;
    if (item.fKey > 0x10ffff)
        return 0;
    if (item.fKey > 0x7f)
        return item.fKey;
    const auto key = static_cast<unsigned char>(item.fKey);
    return std::isspace(key) ? 0 : std::tolower(key);
}

// A negative key is a function key: F1 is -20, F20 -39.
QKeySequence Shortcut(int key, unsigned mask)
{
    int combination =
        key < 0 ? Qt::Key_F1 + (PF_Key::F1 - key) : static_cast<int>(QChar::toUpper(static_cast<char32_t>(key)));
    if (mask & PF_ModifierKeys::kCommand)
        combination |= Qt::CTRL;
    if (mask & PF_ModifierKeys::kShift)
        combination |= Qt::SHIFT;
    if (mask & PF_ModifierKeys::kOption)
        combination |= Qt::ALT;
    if (mask & PF_ModifierKeys::kControl)
        combination |= Qt::META;
    return QKeySequence(combination);
}

// The menu layer decides whether the item is enabled and checked; items it
// does not know stay enabled and keep their state.
void Validate(QAction* action)
{
    const QVariant command = action->property(kCommandProperty);
    if (!command.isValid())
        return;
    if (gMenuLayer)
        gMenuLayer->UpdateMenus();
    if (!gMenuLayer || !gMenuBar) {
        action->setEnabled(true);
        return;
    }
    const PF_MenuItem* item = gMenuBar->FindItem(command.toInt());
    if (!item) {
        action->setEnabled(true);
        return;
    }
    action->setCheckable(item->fChecked);
    action->setChecked(item->fChecked);
    action->setEnabled(item->fEnabled);
    if (action->property(kTextFollowsProperty).toBool())
        action->setText(Title(item->fText.Buffer()));
}

void ValidateAll(QMenu* menu)
{
    for (QAction* action : menu->actions())
        Validate(action);
}

// Runs the command inside the window's event bracket, if the window lives.
void Choose(const QPointer<PFi_ContentView>& target, int command)
{
    PF_Wnd* window = target ? target->Window() : nullptr;
    if (!window) {
        PFi_MenuEvent(command);
        return;
    }
    window->BeginEvent();
    PFi_MenuEvent(command);
    window->EndEvent();  // may close the window
}

// Select all goes to the focused text field first, as the field's own
// command; the framework hears it only when no such field has the focus.
void ChooseSelectAll(const QPointer<PFi_ContentView>& target)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->selectAll();
    else if (auto* text = qobject_cast<QTextEdit*>(focus))
        text->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        plain->selectAll();
    else
        Choose(target, PF_MessageId::kEditSelectAll);
}

QAction* AddCommand(QMenu* native, const QString& title, int command, int key, unsigned mask,
                    PFi_ContentView* target)
{
    QAction* action = native->addAction(title);
    action->setProperty(kCommandProperty, command);
    if (key) {
        action->setProperty(kKeyProperty, key);
        action->setProperty(kMaskProperty, mask);
        // Shown beside the title only: a real shortcut would reach the
        // toolkit before the framework's own key order.
        action->setText(title + QLatin1Char('\t') + Shortcut(key, mask).toString(QKeySequence::NativeText));
    }
    QPointer<PFi_ContentView> guarded(target);
    if (command == PF_MessageId::kEditSelectAll)
        QObject::connect(action, &QAction::triggered, action, [guarded] { ChooseSelectAll(guarded); });
    else
        QObject::connect(action, &QAction::triggered, action, [guarded, command] { Choose(guarded, command); });
    return action;
}

QMenu* AddSubmenu(QWidget* parent, const QString& title)
{
    auto* menu = new QMenu(title, parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        if (gMenuLayer)
            gMenuLayer->OpenedMenu();
        ValidateAll(menu);
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [] {
        if (gMenuLayer)
            gMenuLayer->ClosedMenu();
    });
    return menu;
}

// An item the toolkit side carries out itself, without a framework command.
QAction* AddApplicationAction(QMenu* native, const QString& title, int key, unsigned mask,
                              const std::function<void()>& perform)
{
    QAction* action = native->addAction(title);
    if (key) {
        action->setProperty(kKeyProperty, key);
        action->setProperty(kMaskProperty, mask);
        action->setText(title + QLatin1Char('\t') + Shortcut(key, mask).toString(QKeySequence::NativeText));
    }
    QObject::connect(action, &QAction::triggered, action, perform);
    return action;
}

// Hiding the application minimises each of its shown windows; showing all
// brings the minimised ones back.
void HideApplication()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized())
            window->showMinimized();
    }
}

void ShowAllWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isMinimized())
            window->showNormal();
    }
}

// The application's own commands, in a menu named after it. The desktop
// offers no services menu, and one program cannot hide the others' windows,
// so those items are left out.
void BuildApplicationMenu(QMenuBar* bar, const PF_MenuBar* menuBar, PFi_ContentView* target)
{
    const PF_App* app = PF_App::gApp;
    const QString name = app ? QString::fromUtf8(app->fAppMenuName.Buffer()) : QString();
    QMenu* menu = AddSubmenu(bar, Title(name.toUtf8().constData()));
    // The bar's shortcut of the command, else its default.
    const auto add = [&](const QString& title, int command, char key, unsigned mask) {
        const PF_MenuBar::ApplicationShortcut shortcut = menuBar->ApplicationShortcutOf(command, {key, mask});
        AddCommand(menu, title, command, shortcut.fKey, shortcut.fModifiers, target);
    };
    if (app && app->fAppName == app->fAppMenuName) {
        add(AppText("/Menus/Application/About=About") + QLatin1Char(' ') + name, PF_MessageId::kAbout, 0, 0);
        menu->addSeparator();
        add(AppText("/Menus/Application/Preferences=Preferences..."), PF_MessageId::kPreferences, ',',
            PF_ModifierKeys::kCommand);
        menu->addSeparator();
    }
    AddApplicationAction(menu, AppText("/Menus/Application/Hide=Hide") + QLatin1Char(' ') + name, 'h',
                         PF_ModifierKeys::kCommand, HideApplication);
    AddApplicationAction(menu, AppText("/Menus/Application/ShowAll=Show All"), 0, 0, ShowAllWindows);
    menu->addSeparator();
    add(AppText("/Menus/Application/Quit=Quit") + QLatin1Char(' ') + name, PF_MessageId::kQuit, 'q',
        PF_ModifierKeys::kCommand);
    bar->addMenu(menu);
}

// The application's commands at the ends of the bar's own menus, for a bar
// that places them there.
void AppendApplicationCommands(const PF_MenuBar* menuBar, int index, QMenu* native, PFi_ContentView* target)
{
    // The bar's shortcut of the command, else its default.
    const auto add = [&](const QString& title, int command, char key, unsigned mask) {
        const PF_MenuBar::ApplicationShortcut shortcut = menuBar->ApplicationShortcutOf(command, {key, mask});
        AddCommand(native, title, command, shortcut.fKey, shortcut.fModifiers, target);
    };
    if (index == menuBar->PreferencesMenu()) {
        native->addSeparator();
        add(AppText("/Menus/Application/Preferences=Preferences..."), PF_MessageId::kPreferences, ',',
            PF_ModifierKeys::kCommand);
        for (const PF_MenuBar::ApplicationItem& item : menuBar->ApplicationItems())
            add(Title(item.fText.Buffer()), item.fCommand, 0, 0);
    }
    if (index == menuBar->QuitMenu()) {
        native->addSeparator();
        add(AppText("/Menus/Application/Quit=Quit"), PF_MessageId::kQuit, 'q', PF_ModifierKeys::kCommand);
    }
}

bool KeyMatches(const QAction* action, int character, unsigned modifiers)
{
    const QVariant key = action->property(kKeyProperty);
    if (!key.isValid())
        return false;
    return key.toInt() == character && action->property(kMaskProperty).toUInt() == (modifiers & PF_ModifierKeys::kAll);
}

QAction* FindKeyEquivalent(const QList<QAction*>& actions, int character, unsigned modifiers)
{
    for (QAction* action : actions) {
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = FindKeyEquivalent(submenu->actions(), character, modifiers))
                return found;
        } else if (KeyMatches(action, character, modifiers)) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

void PFi_BuildMacMenu(PF_Menu* menu, QMenu* native, PFi_ContentView* target)
{
    for (int i = 0; i < menu->CountItems(); ++i) {
        const PF_MenuItem* item = menu->ItemAt(i);
        if (item->fSubmenu) {
            QMenu* submenu = AddSubmenu(native, Title(item->fText.Buffer()));
            PFi_BuildMacMenu(item->fSubmenu, submenu, target);
            native->addMenu(submenu);
        } else if (item->fText.IsEmpty()) {
            native->addSeparator();
        } else {
            QAction* action =
                AddCommand(native, Title(item->fText.Buffer()), item->fCommand, ItemKey(*item), ItemMask(*item), target);
            // Only an item without a key: the title then holds nothing else.
            if (item->fTextFollows && ItemKey(*item) == 0)
                action->setProperty(kTextFollowsProperty, true);
        }
    }
}

void PFi_BuildMainMenu(PF_Layer* layer, PFi_ContentView* target)
{
    PF_MenuBar* menuBar = layer->MenuBar();
    if (!target || !menuBar)
        return;
    auto* bar = new QMenuBar(target);
    if (menuBar->HasApplicationMenu())
        BuildApplicationMenu(bar, menuBar, target);
    for (int i = 0; i < menuBar->CountMenus(); ++i) {
        PF_Menu* menu = menuBar->MenuAt(i);
        QMenu* native = AddSubmenu(bar, Title(menu->Title().Buffer()));
        PFi_BuildMacMenu(menu, native, target);
        if (!menuBar->HasApplicationMenu())
            AppendApplicationCommands(menuBar, i, native, target);
        bar->addMenu(native);
    }
    const PF_Rect inLayer = menuBar->LayerFrame();
    const PF_Rect& layerFrame = layer->Frame();
    target->InstallMenuBar(bar, QRect(inLayer.left + layerFrame.left, inLayer.top + layerFrame.top,
                                      inLayer.right - inLayer.left + 1, inLayer.bottom - inLayer.top + 1));
    sMainMenu = bar;
}

void PFi_MenuEvent(int command)
{
    PF_Message notice(PF_MessageId::kMenuCommand);
    notice.Set("Completed", false);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    if (gMenuLayer && gMenuBar)
        gMenuLayer->SendMessage(command);
    notice.Set("Completed", true);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

bool PFi_PerformKeyEquivalent(const PFi_KeyCodes& codes)
{
    // During a modal run the main menu works only when its window does.
    if (!sMainMenu || !PFi_ModalFilter::Allows(sMainMenu))
        return false;
    const int base = codes.fBaseCharacter;
    const int character = base >= 'A' && base <= 'Z' ? base - 'A' + 'a' : base;
    QAction* action = FindKeyEquivalent(sMainMenu->actions(), character, codes.fModifiers);
    // A Shift shortcut names the key, not the character Shift makes of it.
    if (!action && codes.fUnshiftedCharacter != 0 && codes.fUnshiftedCharacter != character)
        action = FindKeyEquivalent(sMainMenu->actions(), codes.fUnshiftedCharacter, codes.fModifiers);
    if (!action)
        return false;
    Validate(action);
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}
