// PF_App: the preference files and the custom interface colours.
#include "pf_app.h"

#include "pf_colorops.h"
#include "pf_numbertext.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

const char* const kPFCustomColorKeys[33] = {
    "WindowBackground", "Text", "DisabledText", "EditableText", "SelectedText",
    "TextHighlight", "WidgetOutline", "WidgetFill", "WidgetHighlight", "WidgetShadow",
    "WidgetMark", "ButtonGradient1", "ButtonGradient2", "TextBackground",
    "DisabledTextBackground", "Selection", "BoxOutline", "BoxGradient1", "BoxGradient2",
    "TabBackground", "TabGradient1", "TabGradient2", "ToolTipBackground",
    "ProgressBackground1", "ProgressBackground2", "ProgressGradient1", "ProgressGradient2",
    "ThumbGradient1", "ThumbGradient2", "HighlightColor", "ListSelectionText",
    "DarkHighlight", "LightHighlight",
};

namespace {

constexpr const char* kLightnessKey = "UILightness_v12beta";
constexpr float kDefaultLightness = 0.088f;

// The interface colours in the order of kPFCustomColorKeys.
rgb_color* const kCustomColors[33] = {
    &PF_ColorOps::WindowBackground, &PF_ColorOps::Text, &PF_ColorOps::DisabledText,
    &PF_ColorOps::EditableText, &PF_ColorOps::SelectedText, &PF_ColorOps::TextHighlight,
    &PF_ColorOps::WidgetOutline, &PF_ColorOps::WidgetFill, &PF_ColorOps::WidgetHighlight,
    &PF_ColorOps::WidgetShadow, &PF_ColorOps::WidgetMark, &PF_ColorOps::ButtonGradient1,
    &PF_ColorOps::ButtonGradient2, &PF_ColorOps::TextBackground,
    &PF_ColorOps::DisabledTextBackground, &PF_ColorOps::Selection, &PF_ColorOps::BoxOutline,
    &PF_ColorOps::BoxGradient1, &PF_ColorOps::BoxGradient2, &PF_ColorOps::TabBackground,
    &PF_ColorOps::TabGradient1, &PF_ColorOps::TabGradient2, &PF_ColorOps::ToolTipBackground,
    &PF_ColorOps::ProgressBackground1, &PF_ColorOps::ProgressBackground2,
    &PF_ColorOps::ProgressGradient1, &PF_ColorOps::ProgressGradient2,
    &PF_ColorOps::ThumbGradient1, &PF_ColorOps::ThumbGradient2, &PF_ColorOps::HighlightColor,
    &PF_ColorOps::ListSelectionText, &PF_ColorOps::DarkHighlight, &PF_ColorOps::LightHighlight,
};

// A folder, a FIFO or a device in the user file's place is no preference file:
// the factory defaults are read instead, as when there is none.
bool IsRegularFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Each key's first entry by name: messages are compared and merged through
// this rather than by a search of one message for each key of the other, which
// a preference file of many keys would turn into minutes at every save.
using KeyPositions = std::unordered_map<std::string, int>;

KeyPositions PositionsOf(const PF_Message& message)
{
    KeyPositions positions;
    for (int i = 0; i < message.CountKeys(); ++i)
        positions.emplace(message.GetKeyName(i), i);
    return positions;
}

int PositionOf(const KeyPositions& positions, const char* key)
{
    const auto found = positions.find(key);
    return found == positions.end() ? -1 : found->second;
}

bool SameMessage(const PF_Message& a, const PF_Message& b);

// Entry `i` of `a` is in `b` too, with the same text and the same
// sub-message, or none in either.
bool SameEntry(const PF_Message& a, int i, const PF_Message& b, const KeyPositions& inB)
{
    const int j = PositionOf(inB, a.GetKeyName(i));
    if (j < 0 || strcmp(a.TextAt(i), b.TextAt(j)) != 0)
        return false;
    const PF_Message* subA = a.MessageAt(i);
    const PF_Message* subB = b.MessageAt(j);
    if (!subA || !subB)
        return subA == subB;
    return SameMessage(*subA, *subB);
}

bool SameMessage(const PF_Message& a, const PF_Message& b)
{
    if (a.CountKeys() != b.CountKeys())
        return false;
    const KeyPositions inB = PositionsOf(b);
    for (int i = 0; i < a.CountKeys(); ++i)
        if (!SameEntry(a, i, b, inB))
            return false;
    return true;
}

void CopyEntry(const PF_Message& from, int i, PF_Message& to)
{
    const char* key = from.GetKeyName(i);
    to.Remove(key);
    if (const PF_Message* sub = from.MessageAt(i))
        to.Set(key, new PF_Message(*sub));
    else
        to.Set(key, from.TextAt(i));
}

// Puts into `onto` the keys that `mine` set, changed or removed since `stored`.
void ApplyChanges(const PF_Message& mine, const PF_Message& stored, PF_Message& onto)
{
    const KeyPositions inStored = PositionsOf(stored);
    for (int i = 0; i < mine.CountKeys(); ++i)
        if (!SameEntry(mine, i, stored, inStored))
            CopyEntry(mine, i, onto);
    const KeyPositions inMine = PositionsOf(mine);
    std::unordered_set<std::string> removed;
    for (int i = 0; i < stored.CountKeys(); ++i)
        if (PositionOf(inMine, stored.GetKeyName(i)) < 0)
            removed.insert(stored.GetKeyName(i));
    if (!removed.empty())
        onto.RemoveWhere([&removed](const char* key) { return removed.count(key) != 0; });
}

using ListEntries = std::vector<std::string>;

std::string ListKey(const std::string& prefix, int position)
{
    return prefix + std::to_string(position);
}

ListEntries ReadList(const PF_Message& message, const std::string& prefix, int count)
{
    ListEntries entries;
    for (int n = 1; n <= count; ++n) {
        const char* text = message.FindText(ListKey(prefix, n).c_str());
        if (text && *text && std::find(entries.begin(), entries.end(), text) == entries.end())
            entries.emplace_back(text);
    }
    return entries;
}

ptrdiff_t PositionIn(const ListEntries& entries, const std::string& entry)
{
    const auto found = std::find(entries.begin(), entries.end(), entry);
    return found == entries.end() ? -1 : found - entries.begin();
}

// New since `stored`, or now ahead of an entry that was ahead of it: what this
// process put in front. Entries that only moved down behind those are not.
bool PutInFront(const ListEntries& mine, size_t index, const ListEntries& stored)
{
    const ptrdiff_t was = PositionIn(stored, mine[index]);
    if (was < 0)
        return true;
    for (size_t later = index + 1; later < mine.size(); ++later) {
        const ptrdiff_t laterWas = PositionIn(stored, mine[later]);
        if (laterWas >= 0 && laterWas < was)
            return true;
    }
    return false;
}

ListEntries MergedList(const ListEntries& mine, const ListEntries& stored, const ListEntries& theirs, int count)
{
    ListEntries merged;
    for (size_t i = 0; i < mine.size(); ++i)
        if (PutInFront(mine, i, stored))
            merged.push_back(mine[i]);
    for (const std::string& entry : theirs) {
        const bool removedHere = PositionIn(stored, entry) >= 0 && PositionIn(mine, entry) < 0;
        if (!removedHere && PositionIn(merged, entry) < 0)
            merged.push_back(entry);
    }
    if (merged.size() > static_cast<size_t>(count))
        merged.resize(static_cast<size_t>(count));
    return merged;
}

void WriteList(PF_Message& message, const std::string& prefix, int count, const ListEntries& entries)
{
    for (int n = 1; n <= count; ++n) {
        const std::string key = ListKey(prefix, n);
        message.Remove(key.c_str());
        if (static_cast<size_t>(n) <= entries.size())
            message.Set(key.c_str(), entries[static_cast<size_t>(n - 1)].c_str());
    }
}

std::function<void()>& LockWait()
{
    static std::function<void()> waiting;
    return waiting;
}

// Held from reading the file to writing it again: a save by another process
// in between would be built on the older contents and put them back.
class SaveLock {
public:
    explicit SaveLock(const PF_Path& file)
        : fDescriptor(open((std::string(file.Buffer()) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fDescriptor < 0 || flock(fDescriptor, LOCK_EX | LOCK_NB) == 0)
            return;
        if (LockWait())
            LockWait()();
        while (flock(fDescriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~SaveLock()
    {
        if (fDescriptor >= 0)
            close(fDescriptor);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int fDescriptor;
};

}  // namespace

void PF_App::SetLockWaitForTesting(std::function<void()> waiting)
{
    LockWait() = std::move(waiting);
}

void PF_App::MergeAsList(const char* prefix, int count)
{
    for (const NumberedList& list : fMergedLists)
        if (list.fPrefix == prefix)
            return;
    fMergedLists.push_back({prefix, count});
}

void PF_App::LoadPrefs()
{
    const PF_Path userFile = UserPrefsFile();
    if (IsRegularFile(userFile))
        fPrefs.LoadHandEdited(userFile);
    else
        fPrefs.LoadHandEdited(FactoryDefaultsFile());
    fPrefs.Set("prefs_path", userFile.Buffer());
    fStoredPrefs = fPrefs;
}

void PF_App::LoadAppPrefs()
{
    fAppPrefs.LoadHandEdited(AppPrefsFile());
    fStoredAppPrefs = fAppPrefs;
}

void PF_App::TakePrefsAsStored()
{
    fStoredPrefs = fPrefs;
    fStoredAppPrefs = fAppPrefs;
}

bool PF_App::SaveUserPrefs()
{
    return SavePrefsMessage(fPrefs, fStoredPrefs, UserPrefsFile(), "user preferences");
}

bool PF_App::SaveAppPrefs()
{
    return SavePrefsMessage(fAppPrefs, fStoredAppPrefs, AppPrefsFile(), "application preferences");
}

PF_Path PF_App::SaveAllPrefs()
{
    const bool user = SaveUserPrefs();
    const bool app = SaveAppPrefs();  // tried even when the user file failed
    if (!user)
        return UserPrefsFile();
    return app ? PF_Path() : AppPrefsFile();
}

// The file as it is now, with this process's changes, saves through a
// temporary file renamed over the target, so a failure (full disk, missing
// folder) leaves the previous file whole and the changes still to be saved.
bool PF_App::SavePrefsMessage(const PF_Message& message, PF_Message& stored, const PF_Path& path, const char* what)
{
    if (message.CountKeys() == 0)
        return true;
    const SaveLock lock(path);
    PF_Message merged;
    if (merged.LoadHandEdited(path)) {
        const PF_Message theirs = merged;
        ApplyChanges(message, stored, merged);
        for (const NumberedList& list : fMergedLists) {
            const ListEntries mine = ReadList(message, list.fPrefix, list.fCount);
            const ListEntries before = ReadList(stored, list.fPrefix, list.fCount);
            if (mine == before)
                continue;
            const ListEntries now = ReadList(theirs, list.fPrefix, list.fCount);
            WriteList(merged, list.fPrefix, list.fCount, MergedList(mine, before, now, list.fCount));
        }
    } else
        merged = message;
    if (!merged.Save(path)) {
        syslog(LOG_ERR, "could not save the %s to %s; the previous file is kept", what, path.Buffer());
        return false;
    }
    stored = message;
    return true;
}

void PF_App::LoadCustomColors()
{
    for (int i = 0; i < 33; ++i) {
        if (fPrefs.HasKey(kPFCustomColorKeys[i]))
            fPrefs.Get(kPFCustomColorKeys[i], kCustomColors[i]);
        kCustomColors[i]->a = 255;
    }
    const char* text = fPrefs.FindText(kLightnessKey);
    // Read as the settings record reads it, hexadecimal too, so that the
    // interface and the Preferences slider show the same lightness.
    const std::optional<float> lightness =
        PF_NumberText::ReadTypedFloat(text, PF_NumberText::Digits::kAlsoHexadecimal);
    PF_ColorOps::SetUILightness(lightness.value_or(kDefaultLightness));
}

void PF_App::SaveCustomColors()
{
    if (fPrefs.CountKeys() == 0)
        return;
    for (int i = 0; i < 33; ++i)
        fPrefs.Set(kPFCustomColorKeys[i], *kCustomColors[i]);
}
