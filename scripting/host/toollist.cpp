#include "toollist.h"

#include "pf_app.h"
#include "pf_filestream.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kVersionPrefix = "/* orvia_version ";
constexpr size_t kVersionPrefixLength = 17;
constexpr int kWordBufferSize = 65535;  // the stream's longest word and its end
// The tools palette offers 200 tools and spacers: a layout of many more lines
// is damaged, and each placed line costs the script host a tool of its own.
constexpr size_t kMostEntries = 10000;

// The version the first line gives, or 0; a number past the int range does
// not parse either (scanning it with "%d" would be undefined).
int VersionOf(const std::string& line)
{
    if (line.size() < kVersionPrefixLength || line.compare(0, kVersionPrefixLength, kVersionPrefix) != 0)
        return 0;
    const std::string rest = line.substr(kVersionPrefixLength);
    const std::string word = rest.substr(0, rest.find(' '));
    char* end = nullptr;
    errno = 0;
    const long version = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || errno == ERANGE || version < INT_MIN || version > INT_MAX)
        return 0;
    return static_cast<int>(version);
}

std::string Lower(std::string word)
{
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A name is one word in which a backslash takes the next character as it is:
// so a group or tool named with white space reads back whole. At most the
// stream's longest word; what follows starts the next word.
bool ReadName(PF_FileStream& file, std::string& name)
{
    name.clear();
    char c = 0;
    do {
        if (!file.ReadChar(&c))
            return false;
    } while (IsSpace(static_cast<unsigned char>(c)));
    for (;;) {
        if (c == '\\' && !file.ReadChar(&c))
            break;  // a backslash that ends the file stands for nothing
        name += c;
        if (name.size() >= static_cast<size_t>(kWordBufferSize - 1) || !file.ReadChar(&c) ||
            IsSpace(static_cast<unsigned char>(c)))
            break;
    }
    return !name.empty();
}

// The writer's side of ReadName.
std::string EscapedName(const char* name)
{
    std::string escaped;
    for (const char* c = name; *c; ++c) {
        if (IsSpace(static_cast<unsigned char>(*c)) || *c == '\\')
            escaped += '\\';
        escaped += *c;
    }
    return escaped;
}

PF_String CatchAllGroupName()
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString("/Tools/Group/Other=Other");
    return "Other";
}

}  // namespace

// Read through the file stream: its words (at most 65534 bytes) and numbers
// are the format's, and it opens only a regular file, so a FIFO in the user's
// scripts folder cannot hang the script host.
bool ToolList::Read()
{
    ClearEntries();
    fVersion = 0;
    fDamaged = false;
    std::error_code error;
    if (fPath.IsEmpty() || !std::filesystem::exists(fPath.Buffer(), error) ||
        std::filesystem::is_directory(fPath.Buffer(), error))
        return false;
    PF_FileStream file;
    if (file.Open(fPath.Buffer(), "rb") != 0)
        return false;
    std::vector<char> word(kWordBufferSize, 0);
    (void)file.ReadLine(kWordBufferSize, word.data());  // a line cut short still shows its version
    fVersion = VersionOf(word.data());
    file.Rewind();
    bool inComment = false;
    while (file.ReadString(kWordBufferSize, word.data())) {
        const std::string keyword = Lower(word.data());
        if (keyword == "/*" || inComment) {
            inComment = keyword != "*/";
            continue;
        }
        if (fEntries.size() == kMostEntries &&
            (keyword == "tool" || keyword == "button" || keyword == "group" || keyword == "spacer")) {
            fDamaged = true;
            break;
        }
        if (keyword == "tool" || keyword == "button" || keyword == "group") {
            std::string name;
            if (!ReadName(file, name)) {
                fDamaged = true;
                break;
            }
            const int type = keyword == "tool" ? TOOLLIST_TOOL : keyword == "button" ? TOOLLIST_BUTTON : TOOLLIST_GROUP;
            fEntries.push_back({type, name.c_str()});
        } else if (keyword == "spacer") {
            fEntries.push_back({TOOLLIST_SPACER, "spacer"});
        } else if (keyword == "color") {
            int channel = 0;
            bool readable = true;
            for (int i = 0; i < 4 && readable; ++i)
                readable = file.ReadInt(&channel);
            if (!readable) {
                fDamaged = true;
                break;
            }
        }
    }
    file.Close();
    return true;
}

bool ToolList::Write(const char* path) const
{
    const PF_String target = path ? PF_String(path) : PF_String(fPath);
    if (target.IsEmpty())
        return false;
    const PF_String catchAll = CatchAllGroupName();
    std::string text = kVersionPrefix + std::to_string(fVersion) + " */\n";
    text += "/* keyboard shortcuts are now set in the application */\n";
    text += "/* for format compatibility placeholders are retained below */\n";
    for (const ToolListEntry& entry : fEntries) {
        switch (entry.type) {
        case TOOLLIST_GROUP:
            // Entries before any group land in the catch-all group as the script
            // host reads them: its line goes only where the group opens the list,
            // or else its entries would join the group above.
            if (!(entry.name == catchAll) || &entry != &fEntries.front())
                text += "\ngroup " + EscapedName(entry.name.Buffer()) + "\n";
            break;
        case TOOLLIST_SPACER:
            text += "spacer\n";
            break;
        case TOOLLIST_TOOL:
            text += "tool\t" + EscapedName(entry.name.Buffer()) + "\t...\n";
            break;
        case TOOLLIST_BUTTON:
            text += "button\t" + EscapedName(entry.name.Buffer()) + "\t...\n";
            break;
        default:
            break;
        }
    }
    text += "\n";
    // The stream tells the user once when the disk takes less than the whole text.
    PF_FileStream file;
    if (file.Open(target.Buffer(), "w+") != 0)
        return false;
    const bool written = file.WriteBytes(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    return file.Close(nullptr) && written;
}
