// PF_KeyBindingManager: shortcut files (reading, the quick version test, the
// update test, the upgrade of a user's file and making a file live).
#include "pf_keybindingmanager.h"

#include "pf_app.h"
#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_regularfile.h"
#include "pf_stringlist.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <syslog.h>

namespace {

// Reads JSON shortcut files into trees of PF_KeyBinding nodes and uses those trees to test a file,
// upgrade a user's file or replace the live shortcuts. A full read goes through
// RootBindingFromFile: KeyBindingsParser builds the nodes while the reader walks the objects, then
// finish_bindings settles the key of each action once the whole tree stands. The update test and
// the upgrade work on trees of their own and drop them on return, while UpdateBindings hands its
// tree to MakeTreeLive. GetBindingsVersion leaves the parser out and looks at the first bytes
// alone, so it depends on the layout that FileText writes.
constexpr int kStatusNoPath = -3;
constexpr int kStatusNoFile = -6;
constexpr int kStatusUnreadable = -10;
constexpr int kQuickVersionBytes = 30;
// The colon is looked for at indexes 0 to 25, so the digits, three places further on, begin at
// index 28 at the latest, still inside the 30 bytes read.
constexpr int kQuickColonWindow = 26;
// Shortcut trees nest a few groups deep; a file nested far deeper is damaged,
// and walking it would exhaust the stack.
constexpr int kMaxGroupDepth = 64;

// Only a regular file holds shortcuts: a FIFO or a device in its place counts
// as missing, so that it is neither waited on nor set aside as damaged.
bool IsExistingFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Reads the digits at the start of the text: "12b" gives 12, and a text that starts with no digit
// gives 0.
int LeadingInteger(const char* text)
{
    int value = 0;
    // The limit keeps the sum within an int: 99999999 may still take one more digit, to 999999999
    // at most, and then the loop stops. The cast is needed because isdigit is undefined for
    // negative char values.
    for (const char* p = text; isdigit(static_cast<unsigned char>(*p)) && value < 100000000; ++p)
        value = value * 10 + (*p - '0');
    return value;
}

PF_String LocaleText()
{
    return PF_String(PF_App::gApp ? PF_App::gApp->AppStringFromKey("/Strings/Locale") : "/Strings/Locale");
}

// A key held as the bare double quote or backslash is kept in its escaped form.
PF_String HeldKeyText(const PF_String& text)
{
    if (text == "\"")
        return PF_String("\\u0022");
    if (text == "\\")
        return PF_String("\\u005C");
    return text;
}

// Turns the objects of a shortcut file into a tree of nodes.
class KeyBindingsParser {
public:
    KeyBindingsParser(PF_JSONReader& reader, const char* productText)
        : fReader(reader), fProductText(productText), fLocale(LocaleText())
    {
    }
    // Frees what was built when the read failed or the tree was refused; after ReleaseRoot the
    // pointer is null and nothing is deleted.
    ~KeyBindingsParser() { delete fRoot; }

    void ParseGroup(int depth);
    // Passes ownership to the caller. The result is null when no object of the file made a group.
    PF_KeyBinding* ReleaseRoot()
    {
        PF_KeyBinding* root = fRoot;
        fRoot = nullptr;
        return root;
    }
    void finish_bindings(PF_KeyBinding* node);
    bool NestsTooDeep() const { return fTooDeep; }

private:
    PF_KeyBinding* GroupOfThisObject(PF_KeyBinding*& made, int depth);
    void ReadEntries(const char* plainName, const char* prefix, PF_StringList* entries, bool keyTexts);

    PF_JSONReader& fReader;
    PF_String fProductText;
    PF_String fLocale;
    // The groups made by the objects now being read, outermost first. The pointers are borrowed,
    // as the tree owns the nodes.
    PF_ArrayList fGroupStack;
    PF_KeyBinding* fRoot = nullptr;  // owned until released
    PF_KeyBinding* fCurrentGroup = nullptr;
    // The action whose fields are being read; borrowed from its group and reset at the end of each
    // ParseGroup.
    PF_KeyBinding* fCurrentAction = nullptr;
    bool fTooDeep = false;
};

// Gives the group that the object being read describes, making it at the first group field found.
// `made` belongs to one ParseGroup call, so its platform, product and name fields all land in the
// same node. The first group made becomes the root, even when the objects around it have no group
// fields; later ones go under the current group.
PF_KeyBinding* KeyBindingsParser::GroupOfThisObject(PF_KeyBinding*& made, int depth)
{
    if (made)
        return made;
    if (fCurrentGroup && fGroupStack.Count() > depth)
        return fCurrentGroup;
    if (!fCurrentGroup && fRoot)
        return nullptr;  // a second top-level tree has nowhere to go
    auto group = std::make_unique<PF_KeyBinding>(true);
    made = group.get();
    if (!fRoot)
        fRoot = group.release();
    else
        fCurrentGroup->AddChild(group.release());
    fGroupStack.Add(made);
    fCurrentGroup = made;
    return made;
}

// Collects one text per locale as "<locale> <text>". With the prefix "boundKey_", a "boundKey" of
// "A" becomes "EN A" and a "boundKey_DE" of "Z" becomes "DE Z".
void KeyBindingsParser::ReadEntries(const char* plainName, const char* prefix, PF_StringList* entries, bool keyTexts)
{
    PF_String text;
    if (fReader.readValue(plainName, text, false) && !text.IsEmpty()) {
        PF_String entry("EN ");
        entry += keyTexts ? HeldKeyText(text) : text;
        entries->Add(entry);
    }
    const PF_String userName = PF_String(prefix) + "User";
    for (const std::string& name : fReader.keysMatchingPattern(prefix)) {
        PF_String value;
        // An empty value is still entered here, as the locale and a space, whereas an empty plain
        // value above adds no entry.
        fReader.readValue(name.c_str(), value, false);
        PF_String entry = name == userName.Buffer() ? PF_String("User") : PF_String(name.c_str() + strlen(prefix));
        entry += " ";
        entry += keyTexts ? HeldKeyText(value) : value;
        entries->Add(entry);
    }
}

// Reads one object of the file and, through "Bindings", those nested in it. The reader stands on
// the object being read, so the same field names serve at each level. Group fields come before the
// nested objects because these attach themselves to fCurrentGroup.
void KeyBindingsParser::ParseGroup(int depth)
{
    // The outermost object has depth 0, so 65 levels are read. The flag makes RootBindingFromFile
    // refuse the whole file instead of returning a tree with branches cut off.
    if (depth > kMaxGroupDepth) {
        fTooDeep = true;
        return;
    }
    PF_KeyBinding* made = nullptr;
    PF_String text;
    if (fReader.readValue("group_platform", text, false)) {
        if (PF_KeyBinding* group = GroupOfThisObject(made, depth))
            group->SetPlatform(PF_KeyBinding::PlatformFromString(text), kPFRunningKeyPlatform);
    }
    if (fReader.readValue("group_product", text, false)) {
        if (PF_KeyBinding* group = GroupOfThisObject(made, depth)) {
            group->fProduct = text;
            group->SetIsSupportedProduct(fProductText);
        }
    }
    // The action joins its group at once, so the tree owns it even if the read fails later.
    // Without a current group no action is made and its fields are passed over.
    if (fReader.readValue("nodeTypeBranch", text, false) && text == "0" && fCurrentGroup) {
        fCurrentAction = new PF_KeyBinding(false);
        fCurrentGroup->AddChild(fCurrentAction);
    }
    if (fReader.readValue("groupNameKey", text, false)) {
        if (PF_KeyBinding* group = GroupOfThisObject(made, depth)) {
            group->fGroupKey = text;
            PF_String nameKey = text;
            // The prefix has 11 characters, so the slice starts right behind it. This shortened
            // text serves to look up the name; fGroupKey keeps the full text.
            if (text.BeginsWith("[TOOLGROUP]"))
                nameKey = text.LeftToLast('=').Slice(11, -1);
            group->fGroupName = PF_App::gApp ? PF_App::gApp->AppStringFromKey(nameKey) : nameKey.Buffer();
        }
    }
    if (PF_KeyBinding* action = fCurrentAction) {
        if (fReader.readValue("actionDescriptionKey", text, false)) {
            action->fActionKey = text;
            if (!text.BeginsWith("[TOOL]"))
                action->fActionName = PF_App::gApp ? PF_App::gApp->AppStringFromKey(text) : text.Buffer();
        }
        // The entries are just gathered here; which of them gives fKey and fModifiers is decided
        // in finish_bindings.
        ReadEntries("boundKey", "boundKey_", action->fKeyEntries, true);
        ReadEntries("modifiers", "modifiers_", action->fModifierEntries, false);
        if (fReader.readValue("platform", text, false))
            action->SetPlatform(PF_KeyBinding::PlatformFromString(text), kPFRunningKeyPlatform);
        if (fReader.readValue("product", text, false)) {
            action->fProduct = text;
            action->SetIsSupportedProduct(fProductText);
        }
        // When the field is present, a value other than "0" makes the action read-only.
        if (fReader.readValue("readonly", text, false))
            action->fReadOnly = text != "0";
    }
    fReader.readArray("Bindings", false, [this, depth](unsigned int) {
        fReader.readObject(true, [this, depth] {
            ParseGroup(depth + 1);
            return true;
        });
    });
    // An object that made no group must leave the stack alone, or it would remove the group of an
    // enclosing object.
    if (made) {
        fGroupStack.RemoveAt(fGroupStack.Count() - 1);
        fCurrentGroup = static_cast<PF_KeyBinding*>(fGroupStack.ItemAt(fGroupStack.Count() - 1));
    }
    // Without this reset, a group that follows an action in the same array would write its own
    // description and key fields into that action.
    fCurrentAction = nullptr;
}

// Picks the key of each action from its gathered entries for the parser's locale; what GetBinding
// returns marks the binding as custom. The recursion is bounded, as trees nested too deep are
// refused before this runs.
void KeyBindingsParser::finish_bindings(PF_KeyBinding* node)
{
    if (!node)
        return;
    if (!node->fIsGroup) {
        unsigned modifiers = 0;
        node->fIsCustom = node->GetBinding(node->fKey, modifiers, false, fLocale);
        node->fModifiers = modifiers;
        return;
    }
    for (int i = 0; i < node->ChildCount(); ++i)
        finish_bindings(node->ChildAt(i));
}

// The file text: the root's description with the version as its first member.
PF_String FileText(const PF_KeyBinding& root, int version)
{
    // The description's first line, its opening, is replaced by one that also carries the version.
    // GetBindingsVersion relies on the exact form: a colon, one space and a quote before the
    // digits.
    const PF_String description = root.DescriptionWithIndent(0, false);
    const int firstLineEnd = description.Find('\n');
    PF_String text("{\n\t\"Version\": \"");
    text += version;
    text += "\",\n";
    text += description.Slice(firstLineEnd + 1, -1);
    text += "\n";
    return text;
}

// The first of name_Obsolete.txt, name_Obsolete.txt 2, 3 ... that no file has.
PF_String ObsoleteName(const PF_Path& userPath)
{
    const PF_String base = userPath.Name() + "_Obsolete.txt";
    PF_Path folder = userPath.Parent();
    PF_String candidate = base;
    // lstat also sees a symbolic link whose target is gone, so such a name counts as taken. When
    // the names run out the result is empty, and the caller then leaves the user's file where it
    // is.
    for (int n = 2; n < 10000; ++n) {
        PF_Path probe = folder;
        probe.Append(candidate);
        struct stat info;
        if (lstat(probe, &info) != 0)
            return candidate;
        candidate = base + " ";
        candidate += n;
    }
    return PF_String();
}

}  // namespace

// `version` is written before the nodes are read, so it may have changed even when the result is
// null; look at the pointer first.
PF_KeyBinding* PF_KeyBindingManager::RootBindingFromFile(const PF_Path& path, const char* productText, int& version)
{
    PF_JSONReader reader;
    if (!IsExistingFile(path) || !reader.loadFile(path, nullptr))
        return nullptr;
    KeyBindingsParser parser(reader, productText);
    const bool read = reader.readRoot(
        [&] {
            PF_String text;
            reader.readValue("Version", text, true);
            version = LeadingInteger(text);
            parser.ParseGroup(0);
            return true;
        },
        nullptr);
    if (!read || parser.NestsTooDeep())
        return nullptr;
    // Valid JSON without any group gives a null root, which finish_bindings accepts and the caller
    // receives like any other failure.
    PF_KeyBinding* root = parser.ReleaseRoot();
    parser.finish_bindings(root);
    return root;
}

int PF_KeyBindingManager::GetBindingsVersion(const char* path)
{
    if (!IsExistingFile(path))
        return 0;
    FILE* file = PF_RegularFile::OpenForReading(path);
    if (!file)
        return 0;
    char head[kQuickVersionBytes + 1] = {};
    const size_t got = fread(head, 1, kQuickVersionBytes, file);
    fclose(file);
    if (got < static_cast<size_t>(kQuickVersionBytes))
        return 0;
    int colon = -1;
    for (int i = 0; i < kQuickColonWindow; ++i) {
        if (head[i] == ':') {
            colon = i;
            break;
        }
    }
    if (colon < 0 || head[colon + 1] != ' ' || head[colon + 2] != '"')
        return 0;
    // For a file starting with {, a newline, a tab and "Version": "12", the colon is at index 12
    // and the digits start at 15. The zero byte behind the 30 read ends the number at the latest.
    return LeadingInteger(head + colon + 3);
}

int PF_KeyBindingManager::BindingsFileRequiresUpdate(const char* path, int currentVersion, const char* productText,
                                                     bool& needsUpdate, bool checkDuplicates)
{
    // Without a path needsUpdate keeps the caller's value; on the other returns it has been set.
    if (!path)
        return kStatusNoPath;
    needsUpdate = false;
    if (!IsExistingFile(path))
        return kStatusNoFile;
    int version = 0;
    std::unique_ptr<PF_KeyBinding> tree(RootBindingFromFile(PF_Path(path), productText, version));
    if (!tree) {
        needsUpdate = true;
        return kStatusUnreadable;
    }
    // Any difference counts, a newer file included, and the keys are then not examined.
    if (version != currentVersion) {
        needsUpdate = true;
        return 0;
    }
    // Both checks clear keys as they search, which does no harm to the file or the live shortcuts
    // because this tree is dropped on return.
    needsUpdate = ClearInvalidBindings(tree.get(), true);
    if (!needsUpdate && checkDuplicates) {
        PF_ArrayList seen;
        needsUpdate = ClearDuplicateBindings(seen, tree.get(), true);
    }
    return 0;
}

// A file of the current version is still rewritten when it holds a key the
// rules no longer allow: the merge leaves such keys out, and the question to
// update is not asked again. The check clears keys in a copy of its own.
namespace {

bool HoldsKeysNoLongerAllowed(const char* path, const char* productText)
{
    int version = 0;
    std::unique_ptr<PF_KeyBinding> tree(PF_KeyBindingManager::RootBindingFromFile(PF_Path(path), productText, version));
    return tree && PF_KeyBindingManager::ClearInvalidBindings(tree.get(), true);
}

}  // namespace

// The new file is written completely before the user's file is touched; only then
// is the old file kept aside under its "_Obsolete.txt" name and the new one put in
// its place, so no failure can leave the user without a readable file.
bool PF_KeyBindingManager::UpdateBindingsFileToCurrentVersion(const char* userPath, const char* defaultsPath,
                                                              const char* productText,
                                                              void (*adjust)(PF_KeyBinding*, const char*))
{
    if (!IsExistingFile(userPath) || !IsExistingFile(defaultsPath))
        return false;
    int defaultsVersion = 0;
    std::unique_ptr<PF_KeyBinding> fresh(RootBindingFromFile(PF_Path(defaultsPath), productText, defaultsVersion));
    if (!fresh)
        return false;
    // The adjustment comes before the merge, so the user's keys are judged against the adjusted
    // defaults.
    if (adjust)
        adjust(fresh.get(), productText);
    int userVersion = 0;
    std::unique_ptr<PF_KeyBinding> user(RootBindingFromFile(PF_Path(userPath), productText, userVersion));
    if (!user)
        return false;
    if (userVersion == defaultsVersion && !HoldsKeysNoLongerAllowed(userPath, productText))
        return true;

    PF_ArrayList custom;
    // The list points into the tree of `user`, which therefore has to live until the merge is
    // done.
    PF_KeyBinding::GetCustomBindings(custom, *user);
    // Judged against the defaults as read, before any user key is applied.
    std::vector<std::pair<PF_KeyBinding*, std::pair<int, unsigned>>> carried;
    for (int i = 0; i < custom.Count(); ++i) {
        auto* old = static_cast<PF_KeyBinding*>(custom.ItemAt(i));
        PF_KeyBinding* target = BindingForAction(old->fActionKey, *fresh);
        if (!target)
            continue;
        int key = 0;
        unsigned modifiers = 0;
        old->GetBinding(key, modifiers, false, PF_String("EN"));
        // A key that a default still holds counts as taken, even if the user moved that default
        // elsewhere. With A on K by default, a user who set A to L and B to K keeps L for A but
        // loses K for B.
        if (fresh->IsBindingAvailable(key, modifiers, nullptr))
            carried.push_back({target, {key, modifiers}});
    }
    for (auto& [target, binding] : carried)
        target->SetCustomBinding(binding.first, binding.second);

    const PF_String text = FileText(*fresh, defaultsVersion);
    // The temporary file lies in the user file's own folder, so a change of name is enough to put
    // it in place.
    PF_Path temporary(userPath);
    temporary += ".temp";
    if (!text.WriteToFile(temporary, true)) {
        PF_Path(temporary).DeleteFile();
        syslog(LOG_ERR, "could not write the updated shortcuts to %s", temporary.Buffer());
        return false;
    }
    PF_Path old(userPath);
    const PF_String userName = old.Name();
    const PF_String obsolete = ObsoleteName(old);
    // If the old file cannot be set aside it still has its own name, so removing the temporary
    // file restores the state before the call.
    if (obsolete.IsEmpty() || !old.RenameFile(obsolete)) {
        temporary.DeleteFile();
        return false;
    }
    return temporary.RenameFile(userName);
}

bool PF_KeyBindingManager::UpdateBindings(const char* path)
{
    int version = 0;
    PF_KeyBinding* tree = RootBindingFromFile(PF_Path(path), fProductText, version);
    if (!tree)
        return false;
    // The tree belongs to this function until MakeTreeLive takes it over, so a refused one is
    // deleted here. The live tree has not been touched at this point.
    if (version != fCurrentVersion) {
        delete tree;
        return false;
    }
    MakeTreeLive(tree, path);
    return true;
}
