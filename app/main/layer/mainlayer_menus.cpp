// MainLayer: the menus' key equivalents from the user's key bindings, the
// Scripts menu built from the menu scripts, and the desktop's list of recent
// documents.
#include "mainlayer.h"

#include "apptext.h"
#include "menuscript.h"
#include "pf_app.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "scriptmanager.h"
#include "zavo.h"
#include "zavocommands.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr int kScriptsMenuIndex = 5;

PF_KeyBinding* BindingFor(const PF_String& path)
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (!manager || !manager->fRoot || manager->fRoot->ChildCount() == 0 || path.IsEmpty())
        return nullptr;
    return PF_KeyBindingManager::BindingForAction(path.Buffer(), *manager->fRoot);
}

// A character beyond ASCII, as a key binding holds its code point: no
// control character, surrogate or number past the last code point.
bool IsLetterBeyondAscii(int key)
{
    return key >= 0xa0 && key <= 0x10ffff && !(key >= 0xd800 && key < 0xe000);
}

// The item shows, and the menus answer, exactly the shortcut the binding
// holds: a printable key (also beyond ASCII) or a function key, or none once
// it is cleared. Other special keys keep the item as it is.
bool ApplyBinding(PF_MenuItem* item, const PF_KeyBinding* binding)
{
    if (!binding)
        return false;
    const int key = binding->fKey;
    const bool printable = key > ' ' && key <= '~';
    if (key != 0 && !printable && !IsLetterBeyondAscii(key) && !PF_KeyBindingManager::IsFunctionKey(key))
        return false;
    item->fKey = printable ? std::toupper(key) : key;
    item->fModifiers = key != 0 ? binding->fModifiers : 0;
    item->fBoundKey = true;
    return true;
}

// Native menus answer and show a printable key in lower case.
int NativeKey(int key)
{
    return key > ' ' && key <= '~' ? std::tolower(key) : key;
}

// The submenu named `name` among the menu's items, made in its sorted place
// when there is none.
PF_Menu* GroupMenu(PF_Menu* menu, const std::string& name)
{
    for (int i = 0; i < menu->CountItems(); ++i) {
        PF_MenuItem* item = menu->ItemAt(i);
        if (item->fSubmenu && name == item->fText.Buffer())
            return item->fSubmenu;
    }
    int place = 0;
    while (place < menu->CountItems() && std::strcmp(menu->ItemAt(place)->fText.Buffer(), name.c_str()) <= 0)
        ++place;
    auto* submenu = new PF_Menu(name.c_str());
    menu->InsertItem(place, name.c_str(), 0, 0, 0, nullptr);
    menu->SetSubmenuOfItem(place, submenu);
    return submenu;
}

// The folder part of a binding path: "/Menus/File/Import/EPSFile" gives
// "/Menus/File/Import".
std::string PathFolder(const PF_String& path)
{
    const std::string text = path.Buffer();
    const size_t slash = text.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : text.substr(0, slash);
}

// The folder of the first item of `menu` (or of its submenus) that has a binding path.
std::string MenuFolder(const PF_Menu* menu)
{
    for (int i = 0; menu && i < menu->CountItems(); ++i) {
        const PF_MenuItem* item = menu->ItemAt(i);
        if (item->fSubmenu) {
            const std::string inner = MenuFolder(item->fSubmenu);
            if (!inner.empty())
                return PathFolder(PF_String(inner.c_str()));
        } else if (item->fCommand != 0 && !item->fBindingPath.IsEmpty()) {
            return PathFolder(item->fBindingPath);
        }
    }
    return std::string();
}

// The event modifiers of a menu item's shortcut: Command always, with Shift
// for flag 1 and Option for flag 4.
unsigned MenuModifiers(unsigned flags)
{
    return 2u | (flags & 1u) | (flags & 4u);
}

// The group of the shortcuts of a menu titled `title`, made under `parent` when missing.
PF_KeyBinding* MenuGroup(const std::string& key, const char* title, PF_KeyBinding* parent,
                         PF_KeyBindingManager& manager)
{
    PF_KeyBinding* group = PF_KeyBindingManager::BindingForGroup(key.c_str(), parent);
    if (!group)
        group = PF_KeyBindingManager::AddGroupBinding(key.c_str(), manager.fProductText.Buffer(),
                                                      manager.fPlatformMask, parent);
    PF_KeyBindingManager::NameIfUnresolved(group, title);
    return group;
}

// Every command of `menu` gets a shortcut row under `group`, named by its
// menu title and holding the menu's own key as its default.
void RegisterMenu(const PF_Menu* menu, PF_KeyBinding* group, PF_KeyBindingManager& manager)
{
    for (int i = 0; i < menu->CountItems(); ++i) {
        const PF_MenuItem* item = menu->ItemAt(i);
        if (item->fSubmenu) {
            const std::string folder = MenuFolder(item->fSubmenu);
            PF_KeyBinding* inner = folder.empty() || folder == group->fGroupKey.Buffer()
                                       ? group
                                       : MenuGroup(folder, item->fText.Buffer(), group, manager);
            if (inner)
                RegisterMenu(item->fSubmenu, inner, manager);
            continue;
        }
        if (item->fCommand == 0 || item->fBindingPath.IsEmpty())
            continue;
        if (PF_KeyBinding* known = PF_KeyBindingManager::BindingForAction(item->fBindingPath.Buffer(), *manager.fRoot)) {
            PF_KeyBindingManager::NameIfUnresolved(known, item->fText.Buffer());
            continue;
        }
        auto* action = new PF_KeyBinding(false);
        action->fActionKey = item->fBindingPath;
        action->fActionName = item->fText;
        if (item->fKey > ' ' && item->fKey <= '~') {
            const char key[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(item->fKey))), 0};
            action->fKeyEntries->Add(PF_String("EN ") + key);
            action->fModifierEntries->Add(PF_String("EN ") +
                                          PF_KeyBinding::ModifiersToModifiersString(MenuModifiers(item->fModifiers)));
            action->fKey = key[0];
            action->fModifiers = MenuModifiers(item->fModifiers);
        }
        action->SetPlatform(0, manager.fPlatformMask);
        action->SetIsSupportedProduct(manager.fProductText);
        group->AddChild(action);
    }
}

// The application's own commands have their bindings under fixed paths.
// The application menu of the desktop may hold them instead of the bar: their
// texts name them then.
constexpr struct {
    const char* path;
    int command;
    const char* text;
} kApplicationCommands[] = {
    {"/Menus/Application/About", PF_MessageId::kAbout, "/Menus/Application/About=About"},
    {"/Menus/Application/Preferences", PF_MessageId::kPreferences, "/Menus/Application/Preferences=Preferences..."},
    {"/Menus/Application/EditKeyBindings", MainCommand::kEditKeyBindings,
     "/Menus/Application/EditKeyBindings=Edit Keyboard Shortcuts..."},
    {"/Menus/Application/Quit", PF_MessageId::kQuit, "/Menus/Application/Quit=Quit"}};

}  // namespace

// The shortcut registry lists every menu command by its menu titles, so that
// the shortcut editor shows each and the user may bind it anew; a command the
// loaded set lacks starts from the key its menu gives it.
void MainLayer::RegisterMenuBindings()
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (!fMenuBar || !manager || !manager->fRoot || manager->fRoot->ChildCount() == 0)
        return;
    for (int i = 0; i < fMenuBar->CountMenus(); ++i) {
        PF_Menu* menu = fMenuBar->MenuAt(i);
        const std::string folder = MenuFolder(menu);
        if (menu && !folder.empty())
            if (PF_KeyBinding* group = MenuGroup(folder, menu->Title().Buffer(), manager->fRoot, *manager))
                RegisterMenu(menu, group, *manager);
    }
    for (const auto& entry : kApplicationCommands) {
        PF_MenuItem* item = fMenuBar->FindItem(entry.command);
        PF_KeyBindingManager::NameIfUnresolved(PF_KeyBindingManager::BindingForAction(entry.path, *manager->fRoot),
                                               item ? item->fText.Buffer() : AppItemText(entry.text));
    }
}

void MainLayer::UpdateMenuKeyBindingsMenu(PF_Menu* menu)
{
    if (!menu)
        return;
    for (int i = 0; i < menu->CountItems(); ++i) {
        PF_MenuItem* item = menu->ItemAt(i);
        if (item->fCommand == 0)
            UpdateMenuKeyBindingsMenu(item->fSubmenu);
        else
            ApplyBinding(item, BindingFor(item->fBindingPath));
    }
}

void MainLayer::UpdateMenuKeyBindings()
{
    if (!fMenuBar)
        return;
    RegisterMenuBindings();
    for (int i = 0; i < fMenuBar->CountMenus(); ++i)
        UpdateMenuKeyBindingsMenu(fMenuBar->MenuAt(i));
    // A command of the bar's own menus takes its binding there; the others
    // live in the native menus alone, which take it from the bar.
    for (const auto& entry : kApplicationCommands) {
        PF_MenuItem bound;
        if (PF_MenuItem* item = fMenuBar->FindItem(entry.command))
            ApplyBinding(item, BindingFor(entry.path));
        else if (ApplyBinding(&bound, BindingFor(entry.path)))
            fMenuBar->SetApplicationShortcut(entry.command, NativeKey(bound.fKey), bound.fModifiers);
    }
    RebuildMainMenu();
}

void MainLayer::UpdateDockMenu() {}

// Script i runs as command 3400 + i; scripts past the 197th get no item.
void MainLayer::BuildScriptMenu(PF_Menu* menu)
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    if (app && app->fScriptManager) {
        const auto& scripts = app->fScriptManager->MenuScripts();
        for (size_t i = 0; i < scripts.size() && i < static_cast<size_t>(kMaxMenuScripts); ++i) {
            const MenuScript& script = *scripts[i];
            PF_Menu* target = menu;
            const std::string group = script.fMenuGroup.Buffer();
            for (size_t start = 0; !group.empty() && start <= group.size();) {
                const size_t end = std::min(group.find('/', start), group.size());
                // A submenu without a name would show as a separator that opens nothing.
                if (end > start)
                    target = GroupMenu(target, group.substr(start, end - start));
                start = end + 1;
            }
            // An item without text would show as a separator, which runs nothing.
            const PF_String& label = script.fLabel.IsEmpty() ? script.fTableName : script.fLabel;
            target->AddItemAlphabetically(label.Buffer(), 0, kFirstMenuScript + static_cast<int>(i), 0, "");
        }
    }
    menu->AddItem("", 0, 0, 0, "");
    menu->AddItem(AppItemText("/Menus/Scripts/OtherPopularScripts=Other Popular Scripts..."), 0,
                  MainCommand::kScriptsOtherPopularScripts, 0, "/Menus/Scripts/OtherPopularScripts");
    menu->AddItem(AppItemText("/Menus/Scripts/ScriptingDocumentation=Scripting Documentation..."), 0,
                  MainCommand::kScriptsScriptingDocumentation, 0, "/Menus/Scripts/ScriptingDocumentation");
    menu->AddItem(AppItemText("/Menus/Scripts/InstallScript=Install Script..."), 0, MainCommand::kScriptsInstallScript, 0,
                  "/Menus/Scripts/InstallScript");
}

void MainLayer::RebuildScriptsMenu()
{
    PF_Menu* scripts = fMenuBar ? fMenuBar->MenuAt(kScriptsMenuIndex) : nullptr;
    if (!scripts)
        return;
    scripts->RemoveAllItems();
    BuildScriptMenu(scripts);
    RebuildMainMenu();
}
