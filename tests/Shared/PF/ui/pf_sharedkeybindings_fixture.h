#pragma once
// A shortcut set read from a file as the program's one registry, with key
// dispatch on, for as long as the object lives.
#include "pf_keybindingmanager.h"

#include <gtest/gtest.h>

class SharedKeyBindings {
public:
    explicit SharedKeyBindings(const char* file)
        : fFile(file), fManager("", PF_KeyBindingManager::GetBindingsVersion(file))
    {
        EXPECT_TRUE(fManager.UpdateBindings(fFile)) << fFile;
        fManager.fDispatchEnabled = true;
        PF_KeyBindingManager::sSharedMgr = &fManager;
    }
    ~SharedKeyBindings() { PF_KeyBindingManager::sSharedMgr = nullptr; }
    SharedKeyBindings(const SharedKeyBindings&) = delete;
    SharedKeyBindings& operator=(const SharedKeyBindings&) = delete;

    PF_KeyBindingManager& Manager() { return fManager; }
    PF_KeyBinding* Action(const char* action) { return PF_KeyBindingManager::BindingForAction(action, *fManager.fRoot); }
    // The file read afresh, as the shortcut editor does when it switches sets.
    bool Reload() { return fManager.UpdateBindings(fFile); }
    // A key the user gives the action, live at once.
    void Bind(const char* action, int key, unsigned modifiers)
    {
        PF_KeyBinding* binding = Action(action);
        binding->SetCustomBinding(key, modifiers);
        binding->fKey = key;
        binding->fModifiers = modifiers;
        fManager.UpdateKeyLists();
    }

private:
    const char* fFile;
    PF_KeyBindingManager fManager;
};
