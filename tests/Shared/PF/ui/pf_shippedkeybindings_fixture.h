#pragma once
// The shipped shortcut set as the shared registry while a test runs, with
// dispatch on, so that panels register their actions in it as at start-up.
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"

#include <gtest/gtest.h>

#include <span>

class ShippedKeyBindings {
public:
    static constexpr const char* kPath = ZAVO_SOURCE_DIR "/resources/Text/KeyBindings.json";

    // An action the shipped set lists without a key, as the editor names it,
    // with the command its handler gets.
    struct ListedAction {
        const char* action;
        const char* name;
        int what;
    };

    ShippedKeyBindings() : fManager("", PF_KeyBindingManager::GetBindingsVersion(kPath))
    {
        fLoaded = fManager.UpdateBindings(kPath);
        fManager.fDispatchEnabled = true;
        PF_KeyBindingManager::sSharedMgr = &fManager;
    }
    ~ShippedKeyBindings() { PF_KeyBindingManager::sSharedMgr = nullptr; }
    ShippedKeyBindings(const ShippedKeyBindings&) = delete;
    ShippedKeyBindings& operator=(const ShippedKeyBindings&) = delete;

    bool Loaded() const { return fLoaded; }
    PF_KeyBindingManager& Manager() { return fManager; }
    PF_KeyBinding* Action(const char* actionKey) const
    {
        return fManager.fRoot ? PF_KeyBindingManager::BindingForAction(actionKey, *fManager.fRoot) : nullptr;
    }
    PF_KeyBinding* Group(const char* groupKey) const
    {
        return PF_KeyBindingManager::BindingForGroup(groupKey, fManager.fRoot);
    }
    // The group and each action are listed by their names, the actions
    // without keys and registered to `handler`.
    void ExpectListed(const char* groupKey, const char* groupName, std::span<const ListedAction> actions,
                      const PF_Handler* handler) const
    {
        const PF_KeyBinding* group = Group(groupKey);
        ASSERT_NE(group, nullptr) << groupKey;
        EXPECT_STREQ(group->fGroupName.Buffer(), groupName);
        for (const ListedAction& listed : actions) {
            SCOPED_TRACE(listed.action);
            const PF_KeyBinding* action = Action(listed.action);
            ASSERT_NE(action, nullptr);
            EXPECT_STREQ(action->fActionName.Buffer(), listed.name);
            EXPECT_EQ(action->fKey, 0);
            EXPECT_EQ(action->fHandler, handler);
            EXPECT_EQ(action->fWhat, listed.what);
        }
    }
    // The user's own key for an action, live at once.
    void GiveKey(PF_KeyBinding* action, int key, unsigned modifiers)
    {
        ASSERT_NE(action, nullptr);
        action->SetCustomBinding(key, modifiers);
        action->fKey = key;
        action->fModifiers = modifiers;
        fManager.UpdateKeyLists();
    }
    // The set read afresh from its file, as the shortcut editor switches sets.
    bool Reload() { return fManager.UpdateBindings(kPath); }

private:
    PF_KeyBindingManager fManager;
    bool fLoaded = false;
};
