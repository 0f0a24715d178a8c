#pragma once
// A window's actions that only the shortcut set reaches, and the groups they
// stand in. Each is named by the key of its display text
// ("/Windows/Layers/NewVectorLayer=New Vector Layer"): its key path is that
// text up to the "=".
#include "pf_keybindingmanager.h"

#include <cstring>
#include <span>
#include <string>

struct PF_KeyAction {
    const char* text;
    int what;  // the message the window gets
};

struct PF_KeyGroup {
    const char* group;  // key path
    const char* text;
};

inline std::string PF_KeyActionPath(const char* text)
{
    const char* end = std::strchr(text, '=');
    return end ? std::string(text, end) : std::string(text);
}

// In one batch; an action the loaded set lacks is skipped.
inline void PF_RegisterKeyActions(PF_Handler* handler, std::span<const PF_KeyAction> actions)
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (!manager || !manager->fRoot)
        return;
    manager->fBatchRegistration = true;
    for (const PF_KeyAction& action : actions)
        manager->RegisterHandler(PF_KeyActionPath(action.text).c_str(), handler, action.what);
    manager->fBatchRegistration = false;
    manager->UpdateKeyLists();
}

// The shortcut editor lists actions and groups by their texts; a set read
// afresh from its file names them by their key paths until they are named
// here. `localized` gives a text key's text in the window's string table.
template <class Localized>
void PF_NameKeyActions(std::span<const PF_KeyAction> actions, std::span<const PF_KeyGroup> groups,
                       Localized localized)
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (!manager || !manager->fRoot)
        return;
    for (const PF_KeyAction& action : actions)
        PF_KeyBindingManager::NameIfUnresolved(
            PF_KeyBindingManager::BindingForAction(PF_KeyActionPath(action.text).c_str(), *manager->fRoot),
            std::string(localized(action.text)).c_str());
    for (const PF_KeyGroup& group : groups)
        PF_KeyBindingManager::NameIfUnresolved(PF_KeyBindingManager::BindingForGroup(group.group, manager->fRoot),
                                               std::string(localized(group.text)).c_str());
}
