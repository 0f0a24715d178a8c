// Switch data files (lip-sync keys from a text file), mouth-shape detection
// and the random choice among sub-variants of a drawing.
#include "switchlayer.h"

#include "pf_regularfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kMagicLine = "ZavoSwitch1";
constexpr size_t kMaxLineText = 127;  // longer name texts are not used
// Far more entries than a sound of hours has mouth changes; a file holding
// more is not read, as its keys would not fit in memory.
constexpr size_t kMaxEntries = 1000000;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineEnd(int c)
{
    return c == '\n' || c == '\r';
}

// One entry line: the frame and the trimmed name; `usable` is false for a
// name text too long to use.
struct Entry {
    long long frame = 0;
    std::string name;
    bool usable = false;
};

// Reads the entries the way the format has always been read: "%ld", then the
// rest of the line in a 127-character buffer.
class EntryReader {
public:
    explicit EntryReader(FILE* file) : fFile(file) {}

    // The next entry; false at the end of the file.
    bool Next(Entry& entry)
    {
        for (;;) {
            int c = SkipSpace();
            if (c == EOF)
                return false;
            if (ReadInteger(c, entry.frame)) {
                ReadName(entry);
                return true;
            }
            SkipLine(c);
        }
    }

private:
    int SkipSpace()
    {
        int c = std::fgetc(fFile);
        while (c != EOF && IsSpace(c))
            c = std::fgetc(fFile);
        return c;
    }

    // An optional sign and decimal digits starting at `c`. Frames beyond int
    // saturate while they are read, so that adding the frame offset cannot
    // overflow.
    bool ReadInteger(int c, long long& value)
    {
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = std::fgetc(fFile);
        }
        if (c == EOF || c < '0' || c > '9') {
            if (c != EOF)
                std::ungetc(c, fFile);
            return false;
        }
        long long v = 0;
        constexpr long long kMax = INT_MAX;
        for (; c != EOF && c >= '0' && c <= '9'; c = std::fgetc(fFile))
            v = v > (kMax - (c - '0')) / 10 ? kMax : v * 10 + (c - '0');
        if (c != EOF)
            std::ungetc(c, fFile);
        value = negative ? -v : v;
        return true;
    }

    void ReadName(Entry& entry)
    {
        std::string text;
        int c = EOF;
        while (text.size() < kMaxLineText && (c = std::fgetc(fFile)) != EOF && !IsLineEnd(c))
            text.push_back(static_cast<char>(c));
        entry.usable = text.size() < kMaxLineText;
        const auto first = std::find_if(text.begin(), text.end(), [](char ch) { return !IsSpace(ch); });
        const auto last = std::find_if(text.rbegin(), text.rend(), [](char ch) { return !IsSpace(ch); }).base();
        entry.name = first < last ? std::string(first, last) : std::string();
    }

    void SkipLine(int c)
    {
        while (c != EOF && !IsLineEnd(c))
            c = std::fgetc(fFile);
    }

    FILE* fFile;
};

bool HasMagicLine(FILE* file)
{
    std::string line;
    int c = EOF;
    while ((c = std::fgetc(file)) != EOF && !IsLineEnd(c))
        if (line.size() < kMaxLineText)
            line.push_back(static_cast<char>(c));
    return line == kMagicLine;
}

int KeyFrame(long long frame, int offset)
{
    return static_cast<int>(std::clamp(frame + offset, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// The entries after the magic line, in file order; false for a file of
// another kind, of too many entries, or that could not be read to its end
// (the entries before the fault are not the file's).
bool ReadEntries(FILE* file, std::vector<Entry>& entries)
{
    std::rewind(file);
    if (!HasMagicLine(file))
        return false;
    EntryReader reader(file);
    Entry entry;
    while (reader.Next(entry)) {
        if (entries.size() == kMaxEntries)
            return false;
        entries.push_back(std::move(entry));
        entry = Entry();
    }
    return !std::ferror(file);
}

// The children's names sorted, so that the sub-variants of a name are found
// by a search instead of a walk over every child: a long file naming many
// drawings of a long frame-by-frame layer would otherwise take minutes.
class ChildNameIndex {
public:
    explicit ChildNameIndex(const GroupLayer& layer)
    {
        for (int i = 0; i < layer.CountLayers(); ++i)
            fNames.emplace_back(layer.Layer(i)->Name(), i);
        std::sort(fNames.begin(), fNames.end());
    }

    // The children named `name` or "name ...", in list order.
    std::vector<const char*> SubVariants(const char* name) const
    {
        const std::string exact(name);
        const std::string prefix = exact + ' ';
        std::vector<std::pair<int, const char*>> found;
        for (auto it = From(exact); it != fNames.end() && it->first == exact; ++it)
            found.emplace_back(it->second, it->first.data());
        for (auto it = From(prefix); it != fNames.end() && it->first.starts_with(prefix); ++it)
            found.emplace_back(it->second, it->first.data());
        std::sort(found.begin(), found.end());
        std::vector<const char*> names;
        for (const auto& candidate : found)
            names.push_back(candidate.second);
        return names;
    }

private:
    using Entry = std::pair<std::string_view, int>;

    std::vector<Entry>::const_iterator From(std::string_view name) const
    {
        return std::lower_bound(fNames.begin(), fNames.end(), name,
                                [](const Entry& entry, std::string_view wanted) { return entry.first < wanted; });
    }

    std::vector<Entry> fNames;
};

}  // namespace

void SwitchLayer::SetSourceFile(const char* path, int frameOffset)
{
    const PF_Path source(path ? path : "");
    // Devices and pipes never end, and opening a FIFO waits for a writer: only
    // plain files are read.
    File file(source.IsEmpty() ? nullptr : PF_RegularFile::OpenForReading(source.Buffer()));
    SetSourceFile(path, file.get(), frameOffset);
}

void SwitchLayer::SetSourceFile(const char* path, FILE* opened, int frameOffset)
{
    fSourceFile = PF_Path(path ? path : "");
    std::vector<Entry> entries;
    if (fSourceFile.IsEmpty() || !opened || !ReadEntries(opened, entries))
        return;
    // Every entry counts for the range that is cleared, which is the entries'
    // own however far out they lie; only named entries key.
    int lo = INT_MAX, hi = INT_MIN;
    for (const Entry& entry : entries) {
        const int key = KeyFrame(entry.frame, frameOffset);
        lo = std::min(lo, key);
        hi = std::max(hi, key);
    }
    // Sub-variants are drawn in file order, where a later entry for a frame
    // replaces an earlier one. The children are searched once for each name,
    // not once for each of a long sound's entries.
    std::map<int, PF_String> keys;
    std::map<std::string, std::vector<const char*>> variants;
    const ChildNameIndex children(*this);
    for (const Entry& entry : entries) {
        if (!entry.usable || entry.name.empty())
            continue;
        auto [found, fresh] = variants.try_emplace(entry.name);
        if (fresh)
            found->second = children.SubVariants(entry.name.c_str());
        keys[KeyFrame(entry.frame, frameOffset)] = PickAmong(found->second, entry.name.c_str());
    }
    if (!entries.empty())
        KeyBetween(lo, hi, keys);
    fActiveChildIndex = -1;
    Reevaluate();
}

// The channel's keys from `lo` to `hi` (all but the first key) give way to
// `keys`. Every key is made or removed at the end of the list: made or
// removed in its place, each would move all the keys after it once more.
void SwitchLayer::KeyBetween(int lo, int hi, const std::map<int, PF_String>& keys)
{
    struct Later {
        int when;
        PF_String value;
        InterpSetting interp;
    };
    std::vector<Later> later;
    for (int id = fSwitchValues.CountKeys() - 1; id >= 1 && fSwitchValues.GetKeyWhen(id) >= lo; --id) {
        const int when = fSwitchValues.GetKeyWhen(id);
        if (when > hi) {
            later.push_back({when, PF_String(fSwitchValues.GetValueByID(id)), InterpSetting()});
            fSwitchValues.GetKeyInterpByID(id, later.back().interp);
        }
        fSwitchValues.DeleteKeyByID(id);
    }
    for (const auto& [frame, value] : keys)
        fSwitchValues.SetValue(frame, value.Buffer());
    for (auto key = later.rbegin(); key != later.rend(); ++key) {
        fSwitchValues.SetValue(key->when, key->value.Buffer());
        fSwitchValues.SetKeyInterpByID(fSwitchValues.CountKeys() - 1, key->interp);
    }
}

const char* SwitchLayer::PhonemeToViseme(int phoneme)
{
    const int c = static_cast<signed char>(phoneme & 0xff);
    if (c < 33 || c > 122)
        return "rest";
    static const struct {
        const char* viseme;
        const char* phonemes;
    } kTable[] = {
        {"AI", "ACHI^acei"}, {"E", "Ey"},  {"etc", "!GJNSZdjknstz"}, {"FV", "Fv"}, {"L", "DTl"},
        {"MBP", "bmp"},      {"O", "RWru"}, {"U", "OUo"},            {"WQ", "w"},
    };
    for (const auto& row : kTable)
        if (std::strchr(row.phonemes, c))
            return row.viseme;
    return "rest";
}

int SwitchLayer::RankViseme(const char* viseme)
{
    static const char* const kRanked[] = {"etc", "FV", "O", "MBP", "L", "U", "rest"};  // ranks 4 to 10
    for (int k = 0; k < 7; ++k)
        if (std::strcmp(viseme ? viseme : "", kRanked[k]) == 0)
            return 4 + k;
    return 0;
}

bool SwitchLayer::ContainsVisemes() const
{
    return std::all_of(std::begin(kVisemes), std::end(kVisemes),
                       [this](const char* name) { return LayerByName(name) != nullptr; });
}

PF_String SwitchLayer::PickSubVariant(const char* name)
{
    return PickAmong(SubVariants(name), name);
}

std::vector<const char*> SwitchLayer::SubVariants(const char* name) const
{
    const std::string prefix = std::string(name) + ' ';
    std::vector<const char*> candidates;
    for (int i = 0; i < CountLayers(); ++i) {
        const char* child = Layer(i)->Name();
        if (std::strcmp(child, name) == 0 || std::strncmp(child, prefix.c_str(), prefix.size()) == 0)
            candidates.push_back(child);
    }
    return candidates;
}

PF_String SwitchLayer::PickAmong(const std::vector<const char*>& candidates, const char* name)
{
    if (candidates.size() < 2)
        return PF_String(name);
    const int count = static_cast<int>(candidates.size());
    const float x = static_cast<float>(count - 1) * fSubVariantRandom.NextUnit();
    const int index = x > 0.0f ? static_cast<int>(x + 0.5f) : 0;
    return PF_String(candidates[static_cast<size_t>(std::clamp(index, 0, count - 1))]);
}
