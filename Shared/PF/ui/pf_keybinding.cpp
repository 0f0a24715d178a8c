/*
 * Turns the stored texts of keyboard shortcuts into key codes and modifier masks and back, and
 * prints a shortcut tree as JSON. GetBinding picks one text from each tagged entry list and
 * decodes it; SetCustomBinding goes the other way and rewrites the "User" entries. The resolved
 * fKey and fModifiers are separate from the entries: searches for a key compare those two fields,
 * while GetCustomBindings and DescriptionWithIndent read the entries, so code that changes one
 * side must update the other. Groups own their children, and the tree queries recurse through
 * them.
 */
#include "pf_keybinding.h"

#include "pf_app.h"
#include "pf_arraylist.h"
#include "pf_modifierkeys.h"
#include "pf_stringlist.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The doubled backslash makes this a text of six characters, not a quote character, so JsonKeyText
// can put it between quotes unchanged.
constexpr const char* kQuoteKeyText = "\\u0022";
constexpr const char* kBackslashKeyText = "\\u005C";
// Function keys count downward, so the first has the larger number and a range test reads key <=
// -20 && key >= -39.
constexpr int kFirstFunctionKey = -20;  // F1; F n is -19 - n
constexpr int kLastFunctionKey = -39;   // F20

// The text of an entry after its tag: `skip` bytes, or nothing when shorter.
PF_String After(const char* entry, int skip)
{
    const int length = static_cast<int>(strlen(entry));
    // An entry that ends with its tag gives the empty text rather than a pointer past its end.
    // "User " has length 5, so skipping 5 returns "", which resolves to no key.
    return PF_String(skip < length ? entry + skip : "");
}

// Scans tagged entries: a "User" entry wins (unless skipped), a default for
// the locale wins over "EN". Sets `user` when a "User" entry is met.
PF_String ResolveEntries(const PF_StringList* entries, bool ignoreUser, const PF_String& locale, bool& user)
{
    PF_String text;
    if (!entries)
        return text;
    // With "EN k" and "User j" the result is "j"; with ignoreUser it is "k", and `user` still
    // becomes true.
    for (int i = 0; i < entries->Count(); ++i) {
        const PF_String entry((*entries)[i]);
        if (entry.BeginsWith("User")) {
            user = true;
            // The first "User" entry ends the scan even when its text is empty, which is how a
            // user's choice of no key overrides a default.
            if (!ignoreUser)
                return After(entry, 5);
        } else if (!locale.IsEmpty() && entry.BeginsWith(locale)) {
            // The skip covers the tag and the one space after it. This assigns without looking at
            // `text`, so an "EN" default found earlier is replaced.
            text = After(entry, locale.Length() + 1);
        } else if (text.IsEmpty() && entry.BeginsWith("EN")) {
            // Taken only while nothing has been found, so a non-empty locale default that comes
            // first in the list is kept.
            text = After(entry, 3);
        }
    }
    return text;
}

// Reads the words in whatever order they come and ignores unknown or empty ones, so stray spaces
// do no harm. "shift cmd-ctrl" gives 1 | 2 = 3.
unsigned ModifiersFromWords(const PF_String& text)
{
    unsigned modifiers = 0;
    auto words = text.ComponentsSeparatedByString(" ");
    for (int i = 0; i < words->Count(); ++i) {
        const char* word = (*words)[i];
        if (strcmp(word, "shift") == 0)
            modifiers |= 1;
        else if (strcmp(word, "cmd-ctrl") == 0)
            modifiers |= 2;
        else if (strcmp(word, "alt") == 0)
            modifiers |= 4;
    }
    return modifiers;
}

// Decodes one whole UTF-8 character; -1 when the text is not exactly one.
int SingleCharacter(const unsigned char* text, int length)
{
    if (length == 1)
        return text[0];
    int expected = 0;
    int code = 0;
    // The high bits of the first byte tell how many bytes the character takes, and the remaining
    // low bits start the code. A lone continuation byte or another lead pattern leaves `expected`
    // at 0.
    if ((text[0] & 0xE0) == 0xC0) {
        expected = 2;
        code = text[0] & 0x1F;
    } else if ((text[0] & 0xF0) == 0xE0) {
        expected = 3;
        code = text[0] & 0x0F;
    } else if ((text[0] & 0xF8) == 0xF0) {
        expected = 4;
        code = text[0] & 0x07;
    }
    // The length must match exactly, so a longer text that merely starts with a valid character is
    // refused instead of being cut to its first character.
    if (expected == 0 || expected != length)
        return -1;
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits. For the bytes C3 A9 the code starts as 3 and
        // becomes (3 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (text[i] & 0x3F);
    }
    return code;
}

// The inverse of SingleCharacter for codes up to 0x10FFFF, a range KeyToKeyString checks first.
// Code 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(PF_String& text, int code)
{
    char bytes[4];
    int n = 0;
    if (code < 0x80) {
        bytes[n++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | ((code >> 18) & 0x07));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    // The buffer has no terminating zero, so the length has to be passed along.
    text.Append(bytes, static_cast<size_t>(n));
}

// Replaces the first entry beginning "User", or appends.
void SetUserEntry(PF_StringList* entries, const PF_String& value)
{
    // The space is written even for an empty value, because ResolveEntries skips five bytes after
    // finding the tag.
    PF_String entry("User ");
    entry += value;
    for (int i = 0; i < entries->Count(); ++i) {
        if (PF_String((*entries)[i]).BeginsWith("User")) {
            entries->ReplaceAt(i, entry);
            return;
        }
    }
    entries->Add(entry);
}

// Removes the first match only, the same entry ResolveEntries would have used. The list must
// exist, as it does for a node set up as an action.
void RemoveUserEntry(PF_StringList* entries)
{
    for (int i = 0; i < entries->Count(); ++i) {
        if (PF_String((*entries)[i]).BeginsWith("User")) {
            entries->RemoveAt(i);
            return;
        }
    }
}

// A JSON string: quotes, backslashes and control characters escaped; bytes of
// 0x80 and above pass as they are, so UTF-8 text stays UTF-8.
PF_String JsonString(const char* text)
{
    PF_String out("\"");
    // The bytes are read as unsigned so that those of 0x80 and above do not turn negative where
    // char is signed and fall into the control character case below.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (*p < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04X", *p);
                out += escaped;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    out += "\"";
    return out;
}

// Key texts are held in memory already escaped for the two characters JSON
// needs escaped; those are written as they are.
PF_String JsonKeyText(const char* text)
{
    // JsonString would double the backslash of these two texts, and a JSON reader would then get
    // the six characters instead of the one key.
    if (strcmp(text, kQuoteKeyText) == 0 || strcmp(text, kBackslashKeyText) == 0) {
        PF_String out("\"");
        out += text;
        out += "\"";
        return out;
    }
    return JsonString(text);
}

PF_String Tabs(int count)
{
    PF_String tabs;
    for (int i = 0; i < count; ++i)
        tabs += '\t';
    return tabs;
}

// One line of a printed object. The name is plain text and is escaped when printed; collecting the
// members first lets the printer know which one comes last.
struct Member {
    PF_String name;
    PF_String value;  // already in JSON form
};

// Members named after the entries' tags: "EN" gives the plain name, "User" the
// name with "_User", any other tag the name with "_" and the tag.
void AddEntryMembers(std::vector<Member>& members, const PF_StringList* entries, const char* name, bool keyTexts)
{
    if (!entries || entries->Count() == 0) {
        // A node without entries still gets the plain member, with an empty string as its value.
        members.push_back({name, "\"\""});
        return;
    }
    for (int i = 0; i < entries->Count(); ++i) {
        const PF_String entry((*entries)[i]);
        const int space = entry.Find(' ');
        // With the name "boundKey", the entry "FR k" becomes "boundKey_FR": "k". An entry without
        // a space is all tag and gets an empty value.
        const PF_String tag = space >= 0 ? entry.Left(space) : entry;
        const PF_String value = space >= 0 ? After(entry, space + 1) : PF_String();
        PF_String memberName(name);
        if (entry.BeginsWith("EN")) {
        } else if (entry.BeginsWith("User")) {
            memberName += "_User";
        } else {
            memberName += "_";
            memberName += tag;
        }
        members.push_back({memberName, keyTexts ? JsonKeyText(value) : JsonString(value)});
    }
}

}  // namespace

PF_KeyBinding::PF_KeyBinding(bool isGroup)
{
    Init(isGroup);
}

// The child list stores untyped pointers, so each child is cast and deleted here before the list
// itself goes. Deleting a node therefore invalidates pointers to its whole subtree.
PF_KeyBinding::~PF_KeyBinding()
{
    delete fKeyEntries;
    delete fModifierEntries;
    if (fChildren) {
        for (int i = 0; i < fChildren->Count(); ++i)
            delete static_cast<PF_KeyBinding*>(fChildren->ItemAt(i));
        delete fChildren;
    }
}

// Creates only what is not there yet, so a repeated call keeps existing entries and children.
void PF_KeyBinding::Init(bool isGroup)
{
    fIsGroup = isGroup;
    if (isGroup) {
        if (!fChildren)
            fChildren = new PF_ArrayList;
    } else {
        if (!fKeyEntries)
            fKeyEntries = new PF_StringList;
        if (!fModifierEntries)
            fModifierEntries = new PF_StringList;
    }
}

int PF_KeyBinding::ChildCount() const
{
    return fChildren ? fChildren->Count() : 0;
}

PF_KeyBinding* PF_KeyBinding::ChildAt(int index) const
{
    return fChildren ? static_cast<PF_KeyBinding*>(fChildren->ItemAt(index)) : nullptr;
}

void PF_KeyBinding::AddChild(PF_KeyBinding* child)
{
    // Holds the child while the list is created, so an exception there frees it instead of leaking
    // it.
    std::unique_ptr<PF_KeyBinding> adopted(child);
    if (!fChildren)
        fChildren = new PF_ArrayList;
    fChildren->Add(adopted.release());
}

// Both lists share one `user` flag, so a "User" entry in either of them makes the result true. A
// group yields key 0, modifiers 0 and false.
bool PF_KeyBinding::GetBinding(int& key, unsigned& modifiers, bool ignoreUser, const PF_String& locale) const
{
    key = 0;
    modifiers = 0;
    if (fIsGroup)
        return false;
    bool user = false;
    const PF_String keyText = ResolveEntries(fKeyEntries, ignoreUser, locale, user);
    const PF_String modifierText = ResolveEntries(fModifierEntries, ignoreUser, locale, user);
    key = KeyStringToKey(keyText);
    modifiers = ModifiersFromWords(modifierText);
    return user;
}

// The fixed names are tested before the single character because they are longer than one
// character and SingleCharacter would turn them down.
int PF_KeyBinding::KeyStringToKey(const char* text)
{
    const int length = text ? static_cast<int>(strlen(text)) : 0;
    if (length == 0)
        return 0;
    if (strcmp(text, kQuoteKeyText) == 0)
        return '"';
    if (strcmp(text, kBackslashKeyText) == 0)
        return '\\';
    if (strncmp(text, "PF_KEY_F", 8) == 0) {
        // The whole name is compared, so "PF_KEY_F12" is not taken for F1, and "PF_KEY_F21" finds
        // no match and gives 0. F12 becomes -19 - 12 = -31.
        for (int n = 1; n <= 20; ++n) {
            char name[16];
            snprintf(name, sizeof name, "PF_KEY_F%d", n);
            if (strcmp(text, name) == 0)
                return -19 - n;
        }
        return 0;
    }
    const int code = SingleCharacter(reinterpret_cast<const unsigned char*>(text), length);
    if (code < 0)
        return 0;
    // Only ASCII letters are folded: "K" (75) becomes "k" (107). The key manager lowers pressed
    // keys in the same way, so both sides meet on one code.
    return code < 0x80 ? tolower(code) : code;
}

// Keys above 127 are stored as their UTF-8 character, so the file stays valid
// UTF-8 and the key reads back as the same code.
PF_String PF_KeyBinding::KeyToKeyString(int key)
{
    if (key == 0)
        return PF_String();
    if (key == '"')
        return PF_String(kQuoteKeyText);
    if (key == '\\')
        return PF_String(kBackslashKeyText);
    // The inverse of the numbering in KeyStringToKey: key -23 gives -19 + 23 = 4, hence
    // "PF_KEY_F4".
    if (key <= kFirstFunctionKey && key >= kLastFunctionKey)
        return PF_String::StringWithFormat("PF_KEY_F%d", -19 - key);
    // Other negative codes and those above 0x10FFFF leave the text empty, so they read back as 0.
    PF_String text;
    if (key > 0 && key <= 0x10FFFF)
        AppendUtf8(text, key);
    return text;
}

void PF_KeyBinding::SetCustomBinding(int key, unsigned modifiers)
{
    if (fIsGroup)
        return;
    const PF_String locale(PF_App::gApp ? PF_App::gApp->AppStringFromKey("/Strings/Locale") : "/Strings/Locale");
    int defaultKey = 0;
    unsigned defaultModifiers = 0;
    // The user's entries are skipped here, otherwise the new choice would be compared with the old
    // choice and not with the defaults.
    GetBinding(defaultKey, defaultModifiers, true, locale);
    if (key == defaultKey && modifiers == defaultModifiers) {
        RemoveUserEntry(fKeyEntries);
        RemoveUserEntry(fModifierEntries);
        fIsCustom = false;
        return;
    }
    // Both entries are written even if just one part differs. With the default "k" and "cmd-ctrl",
    // choosing j with 2 stores "User j" and "User cmd-ctrl"; choosing k with 2 again removes both.
    SetUserEntry(fKeyEntries, KeyToKeyString(key));
    SetUserEntry(fModifierEntries, ModifiersToModifiersString(modifiers));
    fIsCustom = true;
}

PF_String PF_KeyBinding::ModifiersToModifiersString(unsigned modifiers)
{
    // Alt alone is handled first so that its text has no trailing space. In the general case
    // below, the space separates "alt" from the words after it, and all three bits give "alt shift
    // cmd-ctrl".
    if (modifiers == 4)
        return PF_String("alt");
    PF_String text;
    if (modifiers & PF_ModifierKeys::kOption)
        text += "alt ";
    if (modifiers & PF_ModifierKeys::kShift)
        text += (modifiers & PF_ModifierKeys::kCommand) ? "shift cmd-ctrl" : "shift";
    else if (modifiers & PF_ModifierKeys::kCommand)
        text += "cmd-ctrl";
    return text;
}

// The two Windows bits together shorten to "win", which PlatformFromString expands again. The mask
// 2 | 4 | 8 = 14 gives "mac win"; 0 gives the empty text, which reads back as 0.
PF_String PF_KeyBinding::PlatformString(int platform)
{
    PF_String text;
    auto add = [&text](const char* word) {
        if (!text.IsEmpty())
            text += " ";
        text += word;
    };
    if (platform & PF_KEYPLATFORM_MAC)
        add("mac");
    if ((platform & PF_KEYPLATFORM_WIN32) && (platform & PF_KEYPLATFORM_WIN64))
        add("win");
    else if (platform & PF_KEYPLATFORM_WIN32)
        add("win32");
    else if (platform & PF_KEYPLATFORM_WIN64)
        add("win64");
    if (platform & PF_KEYPLATFORM_LINUX)
        add("linux");
    return text;
}

int PF_KeyBinding::PlatformFromString(const PF_String& text)
{
    int platform = 0;
    auto words = text.ComponentsSeparatedByString(" ");
    for (int i = 0; i < words->Count(); ++i) {
        const char* word = (*words)[i];
        // Drops the bits gathered so far, since 0 stands for no restriction.
        if (strcmp(word, "All") == 0)
            return 0;
        if (strcmp(word, "mac") == 0)
            platform |= PF_KEYPLATFORM_MAC;
        else if (strcmp(word, "win32") == 0)
            platform |= PF_KEYPLATFORM_WIN32;
        else if (strcmp(word, "win64") == 0)
            platform |= PF_KEYPLATFORM_WIN64;
        else if (strcmp(word, "win") == 0)
            platform |= PF_KEYPLATFORM_WIN32 | PF_KEYPLATFORM_WIN64;
        else if (strcmp(word, "linux") == 0)
            platform |= PF_KEYPLATFORM_LINUX;
    }
    return platform;
}

void PF_KeyBinding::SetPlatform(int platform, int runningMask)
{
    fPlatform = platform;
    // A zero on either side means no restriction. A platform of 6 (mac and win32) against a
    // running mask of 16 shares no bit, so the node becomes unavailable.
    fPlatformAvailable = runningMask == 0 || platform == 0 || (platform & runningMask) != 0;
}

bool PF_KeyBinding::IsBindingAvailable(int key, unsigned modifiers, PF_KeyBinding** conflict) const
{
    // Having no key never conflicts, and a hidden node hides its whole subtree from the search.
    if (key == 0 || !IsVisible())
        return true;
    // The modifiers must be equal, not merely overlap: an action on k with 2 leaves k with 3 free.
    if (!fIsGroup || !fChildren)
        return !(fKey == key && fModifiers == modifiers);
    for (int i = 0; i < fChildren->Count(); ++i) {
        if (!ChildAt(i)->IsBindingAvailable(key, modifiers, conflict))
            return false;
    }
    return true;
}

// Collects every visible match in tree order, where IsBindingAvailable stops at the first. The
// list receives plain pointers, and the tree keeps ownership.
void PF_KeyBinding::GetBindingsWithKeyAndMods(int key, unsigned modifiers, PF_ArrayList& out)
{
    if (key == 0 || !IsVisible())
        return;
    if (!fIsGroup) {
        if (fKey == key && fModifiers == modifiers)
            out.Add(this);
        return;
    }
    for (int i = 0; i < ChildCount(); ++i)
        ChildAt(i)->GetBindingsWithKeyAndMods(key, modifiers, out);
}

void PF_KeyBinding::GetCustomBindings(PF_ArrayList& out, PF_KeyBinding& node)
{
    if (!node.fIsGroup) {
        int key = 0;
        unsigned modifiers = 0;
        // Just the returned flag matters here. The locale affects the resolved key but not whether
        // a "User" entry is present.
        if (node.GetBinding(key, modifiers, false, PF_String("EN")))
            out.Add(&node);
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        GetCustomBindings(out, *node.ChildAt(i));
}

int PF_KeyBinding::GetKeyBindingGroup() const
{
    const PF_String& key = fIsGroup ? fGroupKey : fActionKey;
    if (key.BeginsWith("/Menus"))
        return KEYGROUP_MENU;
    // The closing bracket keeps the two prefixes apart: "[TOOLGROUP]" does not begin with
    // "[TOOL]".
    if (key.BeginsWith(fIsGroup ? "[TOOLGROUP]" : "[TOOL]"))
        return KEYGROUP_TOOL;
    if (key.BeginsWith("/Windows") || key.BeginsWith("/Dialogs"))
        return KEYGROUP_WINDOW;
    return KEYGROUP_NONE;
}

// The first word of productWords that the node also lists decides, so their order matters. For "A
// -B", a node listing "B" is refused through "-B", while one listing "A B" is accepted by "A". A
// node listing neither stays unsupported.
void PF_KeyBinding::SetIsSupportedProduct(const PF_String& productWords)
{
    if (productWords.IsEmpty() || fProduct.IsEmpty()) {
        fProductSupported = true;
        return;
    }
    fProductSupported = false;
    auto appWords = productWords.ComponentsSeparatedByString(" ");
    auto nodeWords = fProduct.ComponentsSeparatedByString(" ");
    for (int i = 0; i < appWords->Count(); ++i) {
        const char* word = (*appWords)[i];
        const bool negated = word[0] == '-';
        if (negated)
            ++word;
        if (nodeWords->IndexOf(word) >= 0) {
            fProductSupported = !negated;
            return;
        }
    }
}

// The text ends without a newline so that the caller can put a comma after it. Members stand one
// tab deeper than the braces.
PF_String PF_KeyBinding::DescriptionWithIndent(int indent, bool) const
{
    const PF_String tabs = Tabs(indent);
    std::vector<Member> members;
    if (fIsGroup) {
        members.push_back({"group_platform", JsonString(PlatformString(fPlatform))});
        members.push_back({"group_product", JsonString(fProduct)});
        members.push_back({"nodeTypeBranch", "true"});
        members.push_back({"groupNameKey", JsonString(fGroupKey)});
    } else {
        AddEntryMembers(members, fModifierEntries, "modifiers", false);
        members.push_back({"actionDescriptionKey", JsonString(fActionKey)});
        AddEntryMembers(members, fKeyEntries, "boundKey", true);
        members.push_back({"platform", JsonString(PlatformString(fPlatform))});
        members.push_back({"product", JsonString(fProduct)});
        members.push_back({"readonly", fReadOnly ? "true" : "false"});
        members.push_back({"nodeTypeBranch", "false"});
    }
    PF_String text = tabs;
    text += "{\n";
    for (size_t i = 0; i < members.size(); ++i) {
        text += tabs;
        text += "\t";
        text += JsonString(members[i].name);
        text += ": ";
        text += members[i].value;
        // In a group even the last member needs a comma, because the "Bindings" array follows it.
        text += (i + 1 < members.size() || fIsGroup) ? ",\n" : "\n";
    }
    if (fIsGroup) {
        text += tabs;
        text += "\t\"Bindings\": [\n";
        for (int i = 0; i < ChildCount(); ++i) {
            // The array brackets stand at indent + 1, so the child objects start at indent + 2.
            text += ChildAt(i)->DescriptionWithIndent(indent + 2, false);
            text += i + 1 < ChildCount() ? ",\n" : "\n";
        }
        text += tabs;
        text += "\t]\n";
    }
    text += tabs;
    text += "}";
    return text;
}
