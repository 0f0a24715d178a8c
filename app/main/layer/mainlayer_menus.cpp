// MainLayer: the menus' key equivalents from the user's key bindings, the
// Scripts menu built from the menu scripts, and the desktop's list of recent
// documents.
#include "mainlayer.h"

#include "menuscript.h"
#include "pf_app.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "scriptmanager.h"
#include "zavo.h"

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

// Menus show printable keys only; special keys keep the item as it is.
bool ApplyBinding(PF_MenuItem* item, const PF_KeyBinding* binding)
{
    if (!binding || binding->fKey <= ' ' || binding->fKey > '~')
        return false;
    item->fKey = static_cast<char>(std::toupper(binding->fKey));
    item->fModifiers = binding->fModifiers;
    return true;
}

const char* Localized(const char* request)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    const char* equals = std::strchr(request, '=');
    return equals ? equals + 1 : request;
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

}  // namespace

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

// The application's own commands have their bindings under fixed paths.
void MainLayer::UpdateMenuKeyBindings()
{
    if (!fMenuBar)
        return;
    for (int i = 0; i < fMenuBar->CountMenus(); ++i)
        UpdateMenuKeyBindingsMenu(fMenuBar->MenuAt(i));
    const struct {
        const char* path;
        int command;
    } kApplicationCommands[] = {{"/Menus/Application/About", -1011},
                                {"/Menus/Application/Preferences", -1012},
                                {"/Menus/Application/EditKeyBindings", 3267},
                                {"/Menus/Application/Quit", -1010}};
    for (const auto& entry : kApplicationCommands) {
        if (PF_MenuItem* item = fMenuBar->FindItem(entry.command))
            ApplyBinding(item, BindingFor(entry.path));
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
                target = GroupMenu(target, group.substr(start, end - start));
                start = end + 1;
            }
            target->AddItemAlphabetically(script.fLabel.Buffer(), 0, kFirstMenuScript + static_cast<int>(i), 0, "");
        }
    }
    menu->AddItem("", 0, 0, 0, "");
    menu->AddItem(Localized("/Menus/Scripts/OtherPopularScripts=Other Popular Scripts..."), 0, 3598, 0,
                  "/Menus/Scripts/OtherPopularScripts");
    menu->AddItem(Localized("/Menus/Scripts/ScriptingDocumentation=Scripting Documentation..."), 0, 3599, 0,
                  "/Menus/Scripts/ScriptingDocumentation");
    menu->AddItem(Localized("/Menus/Scripts/InstallScript=Install Script..."), 0, 3597, 0,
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
