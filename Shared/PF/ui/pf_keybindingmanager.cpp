/*
 * Looks up which action a key press triggers, and checks and repairs the bindings of the shortcut
 * tree behind it. The manager owns one tree and keeps four lists of borrowed pointers into it:
 * actions with and without a key, each for key down and key up. RegisterHandler attaches a handler
 * to an action and UpdateKeyLists rebuilds and sorts the lists, which the HandleKey methods search
 * through Dispatch. MakeTreeLive swaps in a new tree and moves the handlers over. Because the
 * lists point into the tree, changes to its keys, handlers or visibility reach them only when they
 * are rebuilt.
 */
#include "pf_keybindingmanager.h"

#include "pf_app.h"
#include "pf_handler.h"
#include "pf_keys.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"

#include <cctype>
#include <cstring>
#include <memory>

// The manager used by ForgetHandler and, when no node is given, by the group methods. It may be
// null, so they check it first.
PF_KeyBindingManager* PF_KeyBindingManager::sSharedMgr = nullptr;

namespace {

// Gives the same codes as the key texts: F8 is -19 - 8 = -27.
constexpr int kFunctionKey(int n) { return -19 - n; }

// The second number adds up 1 for shift, 2 for command and 4 for option. Rows match exactly, so
// one key needs a row for each reserved combination: q is listed with 3 and 6 and stays free with
// 2.
constexpr PFReservedKey kMacKeys[] = {
    {kFunctionKey(8), 0}, {kFunctionKey(9), 0}, {kFunctionKey(10), 0}, {kFunctionKey(11), 0},
    {kFunctionKey(12), 0}, {kFunctionKey(5), 2}, {'?', 2},
    {'-', 6}, {'/', 6}, {'8', 6}, {'=', 6}, {'d', 6},
    {'3', 3}, {'4', 3}, {'t', 3},
    {'`', 2}, {'`', 3}, {'`', 6},
    {'q', 3}, {'q', 6},
};

// Control is the Command role (2) and Alt the Option role (4) on this desktop:
// Alt+F4 closes windows, Control+Alt+F1 to F12 switch consoles, Control+Alt+T
// opens a terminal and Control+Alt+L locks the screen.
constexpr PFReservedKey kLinuxKeys[] = {
    {kFunctionKey(4), 4},
    {kFunctionKey(1), 6}, {kFunctionKey(2), 6}, {kFunctionKey(3), 6}, {kFunctionKey(4), 6},
    {kFunctionKey(5), 6}, {kFunctionKey(6), 6}, {kFunctionKey(7), 6}, {kFunctionKey(8), 6},
    {kFunctionKey(9), 6}, {kFunctionKey(10), 6}, {kFunctionKey(11), 6}, {kFunctionKey(12), 6},
    {'t', 6}, {'l', 6},
};

// Shared by all managers and never null, so IsKeyReservedBySystem reads it unchecked. The table is
// borrowed and has to outlive its use here.
const PF_ReservedKeyTable* gReservedKeys = &PF_KeyBindingManager::kLinuxReservedKeys;

// A request has the form "key=default text". Without an app the part after the first '=' is shown,
// so each request must contain one; strchr would otherwise return null.
const char* Refusal(const char* request)
{
    return PF_App::gApp ? PF_App::gApp->AppString(request) : strchr(request, '=') + 1;
}

bool IsGeneralUseKey(int key)
{
    return (key >= -13 && key <= -1) || key == ' ';
}

// Stored ASCII letters are lower case, so a pressed "K" (75) must become 107 to be found. The
// range check keeps negative function key codes away from tolower, which is not defined for them.
int LowerKey(int key)
{
    return key >= 0 && key < 0x80 ? tolower(key) : key;
}

// A binding the registry refuses loses its key in what is saved too, or the
// set's file would keep it and be found out of date every time it is read.
void ClearKey(PF_KeyBinding* binding)
{
    // Set separately because SetCustomBinding changes the entries and leaves fKey as it is.
    binding->fKey = 0;
    binding->SetCustomBinding(0, binding->fModifiers);
}

// Compares instead of subtracting, since a difference can wrap: with 32-bit unsigned values 0 - 4
// is 4294967292, which would have the wrong sign for a sort.
template <typename T>
int Compare(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The list passes the address of a slot, and the slot holds the node pointer, hence the extra
// level of indirection.
PF_KeyBinding* Node(const void* slot)
{
    return *static_cast<PF_KeyBinding* const*>(slot);
}

}  // namespace

const PF_ReservedKeyTable PF_KeyBindingManager::kMacReservedKeys = {kMacKeys, std::size(kMacKeys)};
const PF_ReservedKeyTable PF_KeyBindingManager::kLinuxReservedKeys = {kLinuxKeys, std::size(kLinuxKeys)};

PF_KeyBindingManager::PF_KeyBindingManager(const char* productText, int currentVersion)
    : fProductText(productText), fCurrentVersion(currentVersion)
{
}

PF_KeyBindingManager::~PF_KeyBindingManager()
{
    // Frees the whole tree. The key lists hold borrowed pointers and must not be followed after
    // this.
    delete fRoot;
    // Another manager may be the shared one by now, so the pointer is cleared only when it refers
    // to this object.
    if (sSharedMgr == this)
        sSharedMgr = nullptr;
}

void PF_KeyBindingManager::SetReservedKeys(const PF_ReservedKeyTable* table)
{
    gReservedKeys = table ? table : &kLinuxReservedKeys;
}

// Depth-first search that returns the first match. A hidden group cuts off everything below it, so
// an action in there is reported as not found even if the action itself is visible.
PF_KeyBinding* PF_KeyBindingManager::BindingForAction(const char* actionKey, PF_KeyBinding& node)
{
    if (!actionKey || !node.IsVisible())
        return nullptr;
    if (!node.fIsGroup)
        return node.fActionKey == actionKey ? &node : nullptr;
    for (int i = 0; i < node.ChildCount(); ++i) {
        if (PF_KeyBinding* found = BindingForAction(actionKey, *node.ChildAt(i)))
            return found;
    }
    return nullptr;
}

void PF_KeyBindingManager::NameIfUnresolved(PF_KeyBinding* binding, const char* name)
{
    if (!binding || !name)
        return;
    // A reference, so the assignment below changes the node itself.
    PF_String& shown = binding->fIsGroup ? binding->fGroupName : binding->fActionName;
    const PF_String& key = binding->fIsGroup ? binding->fGroupKey : binding->fActionKey;
    // A name equal to its key counts as not yet resolved; any other name is kept.
    if (shown.IsEmpty() || shown == key)
        shown = name;
}

// Only groups are compared and entered; an action ends its branch with null.
PF_KeyBinding* PF_KeyBindingManager::BindingForGroup(const char* groupKey, PF_KeyBinding* node)
{
    if (!node)
        node = sSharedMgr ? sSharedMgr->fRoot : nullptr;
    if (!node || !groupKey || !node->IsVisible() || !node->fIsGroup)
        return nullptr;
    if (node->fGroupKey == groupKey)
        return node;
    for (int i = 0; i < node->ChildCount(); ++i) {
        if (PF_KeyBinding* found = BindingForGroup(groupKey, node->ChildAt(i)))
            return found;
    }
    return nullptr;
}

PF_KeyBinding* PF_KeyBindingManager::AddGroupBinding(const char* groupKey, const char* productText, int platform,
                                                     PF_KeyBinding* parent)
{
    if (!parent)
        parent = sSharedMgr ? sSharedMgr->fRoot : nullptr;
    if (!groupKey || !parent)
        return nullptr;
    auto group = std::make_unique<PF_KeyBinding>(true);
    group->fGroupKey = groupKey;
    const PF_String key(groupKey);
    // Skips the 11 characters of "[TOOLGROUP]" so that the name is looked up by the rest of the
    // key. The full key stays in fGroupKey, where other code tests for the prefix.
    const char* nameKey = key.BeginsWith("[TOOLGROUP]") ? groupKey + 11 : groupKey;
    group->fGroupName = PF_App::gApp ? PF_App::gApp->AppStringFromKey(nameKey) : nameKey;
    group->SetPlatform(platform, kPFRunningKeyPlatform);
    group->fProduct = productText;
    group->SetIsSupportedProduct(group->fProduct);
    // Taken before ownership passes to the parent. The returned pointer is borrowed and lives as
    // long as the tree does.
    PF_KeyBinding* added = group.get();
    parent->AddChild(group.release());
    return added;
}

void PF_KeyBindingManager::RegisterHandler(const char* actionKey, PF_Handler* handler, int what)
{
    // An unknown or hidden action is ignored without notice.
    PF_KeyBinding* action = fRoot ? BindingForAction(actionKey, *fRoot) : nullptr;
    if (!action)
        return;
    action->fHandler = handler;
    action->fWhat = what;
    action->fOnKeyDown = true;
    action->fOnKeyUp = false;
    // During a batch the rebuild is left out to avoid sorting after every registration, so
    // UpdateKeyLists has to run once at the end.
    if (!fBatchRegistration)
        UpdateKeyLists();
}

// Walks hidden nodes as well, so no node under this one keeps a pointer to the handler. It does
// not rebuild the lists; until that happens, Dispatch turns such actions down because their
// handler is null.
void PF_KeyBindingManager::UnregisterHandler(PF_Handler* handler, PF_KeyBinding* node)
{
    if (!handler || !node)
        return;
    if (!node->fIsGroup) {
        if (node->fHandler == handler) {
            node->fHandler = nullptr;
            node->fWhat = 0;
            node->fOnKeyDown = false;
            node->fOnKeyUp = false;
        }
        return;
    }
    for (int i = 0; i < node->ChildCount(); ++i)
        UnregisterHandler(handler, node->ChildAt(i));
}

void PF_KeyBindingManager::ForgetHandler(PF_Handler* handler)
{
    PF_KeyBindingManager* manager = sSharedMgr;
    if (!manager || !manager->fRoot)
        return;
    manager->fBatchRegistration = true;
    UnregisterHandler(handler, manager->fRoot);
    manager->fBatchRegistration = false;
    // One rebuild after the whole walk drops the actions that have lost their handler.
    manager->UpdateKeyLists();
}

// Sorting and searching must both use this order. Two nodes compare as equal when key and
// modifiers both match, which is also what counts as a duplicate.
int PF_KeyBindingManager::KeyListSortProc(const void* a, const void* b)
{
    const PF_KeyBinding* first = Node(a);
    const PF_KeyBinding* second = Node(b);
    if (const int byKey = Compare<int32_t>(first->fKey, second->fKey))
        return byKey;
    return Compare<uint32_t>(first->fModifiers, second->fModifiers);
}

// These actions have no key to sort by, so the handler's address is used, as an integer because
// ordering unrelated pointers with < is unspecified.
int PF_KeyBindingManager::DisabledKeyListSortProc(const void* a, const void* b)
{
    return Compare(reinterpret_cast<uintptr_t>(Node(a)->fHandler), reinterpret_cast<uintptr_t>(Node(b)->fHandler));
}

void PF_KeyBindingManager::UpdateKeyLists()
{
    // Cleared before the root is checked, so that without a tree the lists end up empty instead of
    // keeping old pointers.
    for (PF_ArrayList* list : {&fKeyDownList, &fKeyUpList, &fDisabledKeyDownList, &fDisabledKeyUpList})
        list->Clear();
    if (!fRoot)
        return;
    AddKeyListBindings(fRoot);
    // Dispatch searches by this order, so the lists must be sorted again after they are filled.
    fKeyDownList.Sort(KeyListSortProc);
    fKeyUpList.Sort(KeyListSortProc);
    fDisabledKeyDownList.Sort(DisabledKeyListSortProc);
    fDisabledKeyUpList.Sort(DisabledKeyListSortProc);
}

void PF_KeyBindingManager::AddKeyListBindings(PF_KeyBinding* node)
{
    if (!node || !node->IsVisible())
        return;
    // Leaving out a group leaves out its whole subtree as well.
    if ((!fIncludeMenuGroups && node->fGroupKey.BeginsWith("/Menus/"))
        || (!fIncludeToolGroups && node->fGroupKey.BeginsWith("[TOOLGROUP]")))
        return;
    for (int i = 0; i < node->ChildCount(); ++i) {
        PF_KeyBinding* child = node->ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->fIsGroup) {
            AddKeyListBindings(child);
            continue;
        }
        if (!child->fHandler)
            continue;
        // Key down is tested first, so an action with both flags set goes into the key down list
        // alone.
        const bool hasKey = child->fKey != 0;
        if (child->fOnKeyDown)
            (hasKey ? fKeyDownList : fDisabledKeyDownList).Add(child);
        else if (child->fOnKeyUp)
            (hasKey ? fKeyUpList : fDisabledKeyUpList).Add(child);
    }
}

bool PF_KeyBindingManager::Dispatch(PF_ArrayList& list, int key, unsigned modifiers, bool down)
{
    // An empty list would make the last index passed to Find equal to -1.
    if (!fDispatchEnabled || list.Count() == 0)
        return false;
    // The probe is a node kept just for searching; its key and modifiers are all that the sort
    // procedure reads.
    fProbe.fKey = LowerKey(key);
    fProbe.fModifiers = modifiers;
    const int index = list.Find(&fProbe, 0, list.Count() - 1, KeyListSortProc);
    if (index < 0)
        return false;
    PF_KeyBinding* action = static_cast<PF_KeyBinding*>(list.ItemAt(index));
    // The list may be older than the last change to the node, so the handler and flags are checked
    // again. Returning false tells the caller that the key was not handled.
    if (!action->fHandler || (down ? !action->fOnKeyDown : !action->fOnKeyUp) || action->fWhat == 0)
        return false;
    PF_Message message(action->fWhat);
    // The action is not touched after this call, because the handler runs code that may change the
    // bindings.
    action->fHandler->HandleMessage(&message);
    return true;
}

bool PF_KeyBindingManager::HandleKeyDown(int key, unsigned modifiers)
{
    return Dispatch(fKeyDownList, key, modifiers, true);
}

bool PF_KeyBindingManager::HandleKeyUp(int key, unsigned modifiers)
{
    return Dispatch(fKeyUpList, key, modifiers, false);
}

bool PF_KeyBindingManager::IsFunctionKey(int key)
{
    // Covers 20 codes, from F1 down to F1 - 19.
    return key <= PF_Key::F1 && key > PF_Key::F1 - 20;
}

// The order of the tests matters: keys for general use are refused first, then "no key" is
// accepted, and the rules for the group kind come before those for single keys. `message` may be
// null when only the answer is wanted.
bool PF_KeyBindingManager::IsValidBinding(int key, unsigned modifiers, int groupKind, PF_String* message)
{
    auto refuse = [message](const char* request) {
        if (message)
            *message = Refusal(request);
        return false;
    };
    if (IsGeneralUseKey(key))
        return refuse("/Strings/KeyBindings/KeysReservedForGeneralUse=The arrows, tab, space, return, enter, tab, "
                      "delete, backspace, home, end, page up, page down and escape keys are reserved for general "
                      "application use");
    if (key == 0)
        return true;
    if (groupKind == KEYGROUP_TOOL && (modifiers & (PF_ModifierKeys::kCommand | PF_ModifierKeys::kOption)))
        return refuse("/Strings/KeyBindings/ToolKeysMayOnlyUseShift=Tool shortcuts may only include the Shift modifier");
    // For a menu, k without modifiers is refused, while a function key passes on to the tests
    // below.
    if (groupKind == KEYGROUP_MENU && modifiers == 0 && !IsFunctionKey(key))
        return refuse("/Strings/KeyBindings/MacMenuKeysRequireModifier=Menu commands must include a modifier key such "
                      "as shift, alt (option) or command");
    if (key == '.') {
        if (modifiers == 2)
            return refuse("/Strings/KeyBindings/CommandPeriodIsReserved=Command period is reserved for Cancel "
                          "buttons and similar actions in dialogs");
        // Other combinations with the period are accepted here, without looking at the system's
        // table.
        return true;
    }
    if (key == 'a') {
        if (modifiers == 4)
            return refuse("/Strings/KeyBindings/OptionAIsReserved=Alt/Option + A is reserved to trigger alternate "
                          "buttons in dialogs, such as an 'Apply' button");
        return true;
    }
    if (IsKeyReservedBySystem(key, modifiers))
        return refuse("/Strings/KeyBindings/ReservedForUseByTheSystem=The shortcut you entered is reserved for use "
                      "by the System");
    return true;
}

bool PF_KeyBindingManager::IsKeyReservedBySystem(int key, unsigned modifiers)
{
    for (int i = 0; i < gReservedKeys->fCount; ++i) {
        const PFReservedKey& entry = gReservedKeys->fEntries[i];
        // Both values must be equal. In the Linux table F4 is reserved with 4 and with 6, but not
        // with 5.
        if (entry.fKey == key && entry.fModifiers == modifiers)
            return true;
    }
    return false;
}

// Returns a new object that the caller has to delete, or null when the combination is reserved,
// not allowed for the group kind or already used in the tree. Without a tree there is no
// suggestion either.
PFKeyBindingSuggestion* PF_KeyBindingManager::ValidatedSuggestion(int key, unsigned modifiers, int groupKind)
{
    if (IsGeneralUseKey(key))
        return nullptr;
    if (key != 0) {
        if ((groupKind == KEYGROUP_TOOL && (modifiers & (PF_ModifierKeys::kCommand | PF_ModifierKeys::kOption))) || (key == 'a' && modifiers == PF_ModifierKeys::kOption)
            || (key == '.' && modifiers == 2) || IsKeyReservedBySystem(key, modifiers))
            return nullptr;
    }
    if (!fRoot || !fRoot->IsBindingAvailable(key, modifiers, nullptr))
        return nullptr;
    return new PFKeyBindingSuggestion{key, modifiers};
}

// Repairs the tree and reports whether it changed anything. With stopAtFirst the first invalid
// binding is still cleared before the walk ends, unlike in ClearDuplicateBindings. Groups are
// entered even when hidden, but an action is judged only if it is visible itself.
bool PF_KeyBindingManager::ClearInvalidBindings(PF_KeyBinding* node, bool stopAtFirst)
{
    if (!node || node->ChildCount() == 0)
        return false;
    bool cleared = false;
    for (int i = 0; i < node->ChildCount(); ++i) {
        PF_KeyBinding* child = node->ChildAt(i);
        bool clearedHere = false;
        if (child->fIsGroup) {
            clearedHere = ClearInvalidBindings(child, stopAtFirst);
        } else if (child->IsVisible()
                   && !IsValidBinding(child->fKey, child->fModifiers, child->GetKeyBindingGroup(), nullptr)) {
            ClearKey(child);
            clearedHere = true;
        }
        cleared |= clearedHere;
        if (cleared && stopAtFirst)
            return true;
    }
    return cleared;
}

// `seen` is passed down the recursion and stays sorted, so duplicates are found across groups and
// not just within one. With stopAtFirst this only reports the first duplicate and changes nothing.
bool PF_KeyBindingManager::ClearDuplicateBindings(PF_ArrayList& seen, PF_KeyBinding* node, bool stopAtFirst)
{
    if (!node || node->ChildCount() == 0)
        return false;
    bool found = false;
    for (int i = 0; i < node->ChildCount(); ++i) {
        PF_KeyBinding* child = node->ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->fIsGroup) {
            found |= ClearDuplicateBindings(seen, child, stopAtFirst);
            if (found && stopAtFirst)
                return true;
            continue;
        }
        // Actions without a key would all compare as equal, so they are left out.
        if (child->fKey == 0)
            continue;
        const int index = seen.Count() > 0 ? seen.Find(child, 0, seen.Count() - 1, KeyListSortProc) : -1;
        if (index < 0) {
            seen.Add(child, KeyListSortProc);
            continue;
        }
        found = true;
        if (stopAtFirst)
            return true;
        PF_KeyBinding* earlier = static_cast<PF_KeyBinding*>(seen.ItemAt(index));
        // A shipped default keeps its key against a user's colliding choice.
        PF_KeyBinding* loser = earlier->fIsCustom && !child->fIsCustom ? earlier : child;
        // When a customised k with 2 meets a later default k with 2, the earlier node loses. If
        // both are customised, or neither is, the later one loses.
        if (loser == earlier) {
            // `seen` must point to the node that keeps the key, and the loser has to leave before
            // its key changes, or the list would no longer be sorted.
            seen.RemoveAt(index);
            seen.Add(child, KeyListSortProc);
        }
        // Must come before ClearKey, which records the current modifiers along with the empty key.
        loser->fModifiers = 0;
        ClearKey(loser);
    }
    return found;
}

void PF_KeyBindingManager::CarryOver(PF_ArrayList& keyList, PF_ArrayList& disabledList, PF_KeyBinding* tree,
                                     bool down)
{
    auto moveEntry = [&](PF_KeyBinding* old) -> PF_KeyBinding* {
        // Nodes are matched by action key. An action that the new tree lacks or hides drops out of
        // the lists, and its handler is not carried over.
        PF_KeyBinding* fresh = BindingForAction(old->fActionKey, *tree);
        if (!fresh)
            return nullptr;
        fresh->fHandler = old->fHandler;
        fresh->fWhat = old->fWhat;
        (down ? fresh->fOnKeyDown : fresh->fOnKeyUp) = true;
        return fresh;
    };
    // An action the new tree leaves without a key waits among the disabled
    // ones: in the key list it would answer a press that has no character.
    PF_ArrayList live;
    PF_ArrayList stillDisabled;
    // Both lists are read because an action can gain or lose its key between the trees, and so
    // change sides.
    for (PF_ArrayList* list : {&keyList, &disabledList}) {
        for (int i = 0; i < list->Count(); ++i) {
            if (PF_KeyBinding* fresh = moveEntry(static_cast<PF_KeyBinding*>(list->ItemAt(i))))
                (fresh->fKey != 0 ? live : stillDisabled).Add(fresh);
        }
    }
    // From here on the lists point into the new tree, so the old one can be deleted.
    keyList = live;
    disabledList = stillDisabled;
    keyList.Sort(KeyListSortProc);
    disabledList.Sort(DisabledKeyListSortProc);
}

void PF_KeyBindingManager::MakeTreeLive(PF_KeyBinding* tree, const char* path)
{
    // Takes ownership at once, so the tree is freed if a step before the release throws.
    std::unique_ptr<PF_KeyBinding> adopted(tree);
    // Runs before the handlers are carried over, so an action that loses an invalid key here is
    // sorted in among the disabled ones.
    ClearInvalidBindings(adopted.get(), false);
    if (fRoot) {
        CarryOver(fKeyDownList, fDisabledKeyDownList, adopted.get(), true);
        CarryOver(fKeyUpList, fDisabledKeyUpList, adopted.get(), false);
        // Only now, since CarryOver reads handlers and action keys from the old nodes.
        delete fRoot;
    }
    fRoot = adopted.release();
    if (fClearDuplicates) {
        PF_ArrayList seen;
        ClearDuplicateBindings(seen, fRoot, false);
    }
    fBindingsPath = path;
}
