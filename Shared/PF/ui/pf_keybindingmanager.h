#pragma once
#include "pf_arraylist.h"
#include "pf_keybinding.h"
#include "pf_path.h"
#include "pf_string.h"

#include <cstdint>

class PF_Handler;

// A key suggested for a shortcut; the caller owns it.
struct PFKeyBindingSuggestion {
    int32_t fKey;
    uint32_t fModifiers;
};

// One key and modifier combination the desktop keeps for itself.
struct PFReservedKey {
    int fKey;
    unsigned fModifiers;  // exact mask
};

struct PF_ReservedKeyTable {
    const PFReservedKey* fEntries;
    int fCount;
};

// The registry of keyboard shortcuts: the live tree, the handlers registered
// for its actions, and four sorted lists through which a key event finds its
// action by bisection. Main thread only.
class PF_KeyBindingManager {
public:
    PF_KeyBindingManager(const char* productText, int currentVersion);
    ~PF_KeyBindingManager();
    PF_KeyBindingManager(const PF_KeyBindingManager&) = delete;
    PF_KeyBindingManager& operator=(const PF_KeyBindingManager&) = delete;

    static PF_KeyBindingManager* sSharedMgr;

    // Tables of the keys each desktop keeps for itself.
    static const PF_ReservedKeyTable kMacReservedKeys;
    static const PF_ReservedKeyTable kLinuxReservedKeys;
    // The table IsKeyReservedBySystem consults; null restores this platform's.
    static void SetReservedKeys(const PF_ReservedKeyTable* table);

    // Tree searches; nodes that are not supported or available are skipped.
    static PF_KeyBinding* BindingForAction(const char* actionKey, PF_KeyBinding& node);
    // A null node means the shared registry's live root.
    static PF_KeyBinding* BindingForGroup(const char* groupKey, PF_KeyBinding* node);
    static PF_KeyBinding* AddGroupBinding(const char* groupKey, const char* productText, int platform,
                                          PF_KeyBinding* parent);

    // Registration: a window registers its actions with its own message codes
    // (inside fBatchRegistration, then UpdateKeyLists) and unregisters from the
    // root when destroyed. An action missing from the tree is not registered.
    void RegisterHandler(const char* actionKey, PF_Handler* handler, int what);
    // Over the whole subtree, whatever the support and availability flags; the
    // lists are not rebuilt.
    static void UnregisterHandler(PF_Handler* handler, PF_KeyBinding* node);
    // A handler that goes: unregistered from the shared registry's whole tree,
    // and the lists rebuilt once. Nothing without a shared registry.
    static void ForgetHandler(PF_Handler* handler);
    // The shortcut editor lists actions and groups by their names: one that the
    // string tables left as its key path (a set read afresh from its file,
    // before its window asked for the texts) takes `name`. Null is ignored.
    static void NameIfUnresolved(PF_KeyBinding* binding, const char* name);
    void UpdateKeyLists();
    void AddKeyListBindings(PF_KeyBinding* node);
    static int KeyListSortProc(const void* a, const void* b);
    static int DisabledKeyListSortProc(const void* a, const void* b);

    // Key events: true when a registered action took the key.
    bool HandleKeyDown(int key, unsigned modifiers);
    bool HandleKeyUp(int key, unsigned modifiers);

    // Validation.
    // F1 to F20 (-20 down to -39): they type no text, so a menu command may
    // take one without a modifier.
    static bool IsFunctionKey(int key);
    static bool IsValidBinding(int key, unsigned modifiers, int groupKind, PF_String* message);
    static bool IsKeyReservedBySystem(int key, unsigned modifiers);
    PFKeyBindingSuggestion* ValidatedSuggestion(int key, unsigned modifiers, int groupKind);
    static bool ClearInvalidBindings(PF_KeyBinding* node, bool stopAtFirst);
    static bool ClearDuplicateBindings(PF_ArrayList& seen, PF_KeyBinding* node, bool stopAtFirst);

    // Shortcut files. A new tree the caller owns, with the file's version; null
    // when the file is missing, empty, not JSON or has no "Version".
    static PF_KeyBinding* RootBindingFromFile(const PF_Path& path, const char* productText, int& version);
    // The version from the first 30 bytes of a file as the writer lays it out; 0 when none.
    static int GetBindingsVersion(const char* path);
    // 0 when read, -3 without a path, -6 without a file, -10 when unreadable.
    static int BindingsFileRequiresUpdate(const char* path, int currentVersion, const char* productText,
                                          bool& needsUpdate, bool checkDuplicates);
    // Rewrites a user file in the version of the defaults file, carrying over the
    // user's shortcuts whose actions remain and whose keys are free; the old file
    // stays beside it under its name followed by "_Obsolete.txt".
    static bool UpdateBindingsFileToCurrentVersion(const char* userPath, const char* defaultsPath,
                                                   const char* productText,
                                                   void (*adjust)(PF_KeyBinding*, const char*));
    // Makes a file of the current version the live tree; false leaves all as it was.
    bool UpdateBindings(const char* path);

    // Makes `tree` (owned from here) the live tree, carrying the registrations
    // of the old tree over to the actions of the same key.
    void MakeTreeLive(PF_KeyBinding* tree, const char* path);

    PF_String fProductText;
    PF_Path fBindingsPath;
    PF_KeyBinding* fRoot = nullptr;  // owned
    PF_KeyBinding fProbe{false};
    PF_ArrayList fKeyDownList;
    PF_ArrayList fKeyUpList;
    PF_ArrayList fDisabledKeyDownList;
    PF_ArrayList fDisabledKeyUpList;
    bool fBatchRegistration = false;
    bool fIncludeMenuGroups = false;
    bool fIncludeToolGroups = false;
    bool fDispatchEnabled = false;
    int32_t fCurrentVersion;
    bool fClearDuplicates = false;
    int32_t fPlatformMask = kPFRunningKeyPlatform;

private:
    bool Dispatch(PF_ArrayList& list, int key, unsigned modifiers, bool down);
    void CarryOver(PF_ArrayList& keyList, PF_ArrayList& disabledList, PF_KeyBinding* tree, bool down);
};
