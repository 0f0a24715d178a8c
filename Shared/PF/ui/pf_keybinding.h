#pragma once
#include "pf_string.h"

#include <cstdint>

class PF_ArrayList;
class PF_Handler;
class PF_StringList;

// Kinds of the group an action belongs to; the allowed keys depend on it.
enum { KEYGROUP_NONE = 0, KEYGROUP_MENU = 1, KEYGROUP_TOOL = 2, KEYGROUP_WINDOW = 3 };

// Platform bits of shortcut nodes; 0 means every platform.
enum { PF_KEYPLATFORM_MAC = 2, PF_KEYPLATFORM_WIN32 = 4, PF_KEYPLATFORM_WIN64 = 8, PF_KEYPLATFORM_LINUX = 16 };
// The platform this build runs on.
constexpr int kPFRunningKeyPlatform = PF_KEYPLATFORM_LINUX;

// One node of the keyboard-shortcut tree: a group (a menu, a panel, a tool
// group) or an action that a key can trigger. An action keeps its key and
// modifier texts as tagged entries ("EN <text>" the default for every language,
// "<locale> <text>" the default for one language, "User <text>" the user's own
// choice) and resolves them into one key code and modifier mask.
// Key texts: one character (UTF-8; letters resolve to lower case), "\u0022" for
// the double quote, "\u005C" for the backslash, "PF_KEY_F1" to "PF_KEY_F20".
// Modifier words: "shift" (1), "cmd-ctrl" (2), "alt" (4).
class PF_KeyBinding {
public:
    explicit PF_KeyBinding(bool isGroup);
    ~PF_KeyBinding();  // destroys the entry lists and every child
    PF_KeyBinding(const PF_KeyBinding&) = delete;
    PF_KeyBinding& operator=(const PF_KeyBinding&) = delete;

    void Init(bool isGroup);

    // Resolves the entries; returns whether the node carries a "User" entry.
    // With ignoreUser the user's entries are skipped (but still reported).
    bool GetBinding(int& key, unsigned& modifiers, bool ignoreUser, const PF_String& locale) const;
    // Records the user's choice: removes the "User" entries when it equals the
    // defaults, else replaces or adds them. fKey and fModifiers stay for the caller.
    void SetCustomBinding(int key, unsigned modifiers);

    static PF_String ModifiersToModifiersString(unsigned modifiers);
    static PF_String PlatformString(int platform);
    static int PlatformFromString(const PF_String& text);
    // The key text stored for a key code; the empty text for 0.
    static PF_String KeyToKeyString(int key);
    // The key code of a key text; 0 for a text of no known form.
    static int KeyStringToKey(const char* text);

    // Queries over the supported and available part of the subtree.
    bool IsBindingAvailable(int key, unsigned modifiers, PF_KeyBinding** conflict) const;
    void GetBindingsWithKeyAndMods(int key, unsigned modifiers, PF_ArrayList& out);
    // Every action under `node` (or `node` itself) carrying a "User" entry,
    // whatever its support and availability.
    static void GetCustomBindings(PF_ArrayList& out, PF_KeyBinding& node);
    int GetKeyBindingGroup() const;
    void SetIsSupportedProduct(const PF_String& productWords);
    // Sets fPlatform and whether it matches the running platform mask.
    void SetPlatform(int platform, int runningMask);
    // The node and its subtree as the JSON object text of a shortcut file. Every
    // text is escaped for JSON except the two escaped key texts, which already are.
    PF_String DescriptionWithIndent(int indent, bool unused) const;

    bool IsVisible() const { return fProductSupported && fPlatformAvailable; }
    int ChildCount() const;
    PF_KeyBinding* ChildAt(int index) const;
    void AddChild(PF_KeyBinding* child);  // takes ownership

    bool fIsGroup = false;
    PF_String fProduct;
    int32_t fPlatform = 0;
    PF_String fActionKey;
    PF_String fActionName;
    int32_t fKey = 0;
    PF_StringList* fKeyEntries = nullptr;  // owned; actions only
    uint32_t fModifiers = 0;
    PF_StringList* fModifierEntries = nullptr;  // owned; actions only
    bool fReadOnly = false;
    PF_Handler* fHandler = nullptr;  // not owned
    int32_t fWhat = 0;
    bool fOnKeyDown = true;
    bool fOnKeyUp = false;
    PF_String fGroupKey;
    PF_String fGroupName;
    PF_ArrayList* fChildren = nullptr;  // owned with its nodes; groups only
    PF_String fEditorText;
    bool fProductSupported = false;
    bool fPlatformAvailable = false;
    bool fIsCustom = false;
};
