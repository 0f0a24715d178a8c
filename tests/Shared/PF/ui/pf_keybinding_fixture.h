/*
 * Builds actions from tagged entries such as "EN a" or "User k" and resolves them at once, so that
 * a test can read key and modifiers from the node; groups then join the actions into a tree.
 */
#pragma once
// Small shortcut trees built in code, visible on every platform and product
// unless a test says otherwise.
#include "pf_keybinding.h"
#include "pf_stringlist.h"

#include <initializer_list>

inline PF_KeyBinding* MakeAction(const char* actionKey, std::initializer_list<const char*> keyEntries,
                                 std::initializer_list<const char*> modifierEntries = {})
{
    auto* action = new PF_KeyBinding(false);
    action->fActionKey = actionKey;
    for (const char* entry : keyEntries)
        action->fKeyEntries->Add(entry);
    for (const char* entry : modifierEntries)
        action->fModifierEntries->Add(entry);
    action->SetPlatform(0, kPFRunningKeyPlatform);
    action->SetIsSupportedProduct(PF_String());
    unsigned modifiers = 0;
    // The entries must be in place before this. With "EN a" and "User k" it gives 'k' and a true
    // fIsCustom.
    action->fIsCustom = action->GetBinding(action->fKey, modifiers, false, PF_String("EN"));
    action->fModifiers = modifiers;
    return action;
}

inline PF_KeyBinding* MakeGroup(const char* groupKey, std::initializer_list<PF_KeyBinding*> children)
{
    auto* group = new PF_KeyBinding(true);
    group->fGroupKey = groupKey;
    group->SetPlatform(0, kPFRunningKeyPlatform);
    group->SetIsSupportedProduct(PF_String());
    // The children are handed over to the group, so tests hold the root only.
    for (PF_KeyBinding* child : children)
        group->AddChild(child);
    return group;
}
