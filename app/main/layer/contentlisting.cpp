#include "contentlisting.h"

#include "pf_documentformat.h"
#include "pf_path.h"
#include "pf_string.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <map>
#include <set>

namespace {

std::atomic<ContentListing::Observer> gObserver{nullptr};

// A content file by its extension (lower case) and MIME type.
bool IsContentFile(const char* path, const PF_String& extension, const PF_String& type)
{
    if (PF_DocumentFormat::IsJSONBased(path) || PF_DocumentFormat::IsLegacyExtension(extension) ||
        extension == "zavostyle" || extension == "orviastyle")
        return true;
    return type.BeginsWith("video/") || type.BeginsWith("audio/") || type.BeginsWith("image/");
}

// A PNG beside a document or movie of its name is that file's preview
// picture; the folder's listing tells what lies beside it.
bool IsPreviewPicture(const std::set<std::string>& names, const std::string& baseName)
{
    for (const int type : {20, 1, 3, 10, 12, 7, 4, 13}) {
        if (names.count(baseName + PF_DocumentFormat::FileExtensionForType(type, true).Buffer()))
            return true;
    }
    for (const char* extension : {".mov", ".mp4", ".jpg"}) {
        if (names.count(baseName + extension))
            return true;
    }
    return false;
}

// An entry of a folder listing; a link's type is that of what it leads to.
struct ListedEntry {
    std::string fName;
    bool fLink = false;  // or of a kind the listing does not tell
    bool fFolder = false;  // or a link to one
};

bool IsFolderAt(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entries of a folder in the file system's order, hidden ones included.
std::vector<ListedEntry> Entries(const char* folder)
{
    std::vector<ListedEntry> entries;
    DIR* listing = opendir(folder);
    if (!listing)
        return entries;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const bool link = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        const bool isFolder =
            entry->d_type == DT_DIR || (link && IsFolderAt(std::string(folder) + "/" + entry->d_name));
        entries.push_back({entry->d_name, link, isFolder});
    }
    closedir(listing);
    return entries;
}

// A file's item reads its name without the extension; a name that is all
// extension, such as ".zavo", reads whole, as an empty text is a separator.
std::string ItemText(const std::string& name, size_t dot)
{
    return dot == 0 ? name : name.substr(0, dot);
}

bool Before(const std::string& a, const std::string& b)
{
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

// An item with where it was listed; a sub-folder's bound is the greatest text
// listed up to and with it.
struct Placed {
    ContentListing::Item fItem;
    size_t fOrder = 0;
    std::string fBound;
};

// The order that inserting each file at its alphabetical place and appending
// each sub-folder's menu, in the listing's order, makes; it comes from one
// sort and a merge instead of an insertion per file. Such an insertion stops
// at the first item greater than the file, so the files stay sorted, and a
// sub-folder's menu ends up after every file that does not sort above
// everything listed up to and with that sub-folder.
std::vector<ContentListing::Item> MenuOrder(std::vector<Placed> files, std::vector<Placed> folders)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const Placed& a, const Placed& b) { return Before(a.fItem.fText, b.fItem.fText); });
    // A file stands before a sub-folder's menu unless it sorts above the
    // sub-folder's bound, or equals it and was listed after the sub-folder.
    const auto fileFirst = [](const Placed& file, const Placed& sub) {
        return Before(file.fItem.fText, sub.fBound) || (file.fItem.fText == sub.fBound && file.fOrder < sub.fOrder);
    };
    std::vector<ContentListing::Item> items;
    size_t file = 0, sub = 0;
    while (file < files.size() || sub < folders.size()) {
        const bool takeFolder = sub < folders.size() && (file == files.size() || !fileFirst(files[file], folders[sub]));
        items.push_back(std::move(takeFolder ? folders[sub++].fItem : files[file++].fItem));
    }
    return items;
}

}  // namespace

ContentListing::ContentListing(const char* folder, size_t maxFiles, const std::atomic<bool>* stop)
    : fMaxFiles(maxFiles), fStop(stop)
{
    List(fRoot, folder);
}

ContentListing::Observer ContentListing::SetObserver(Observer observer)
{
    return gObserver.exchange(observer);
}

bool ContentListing::Stopped() const
{
    return fStop && fStop->load();
}

// One listing of the folder serves every check of its entries: the kind of a
// file comes from its name, and a preview picture's partner from the listing.
void ContentListing::List(Folder& into, const std::string& folder)
{
    if (const Observer observer = gObserver.load())
        observer(folder.c_str());
    const std::vector<ListedEntry> entries = Entries(folder.c_str());
    std::set<std::string> present;
    for (const ListedEntry& entry : entries)
        present.insert(entry.fName);
    std::vector<Placed> files, folders;
    std::string greatest;
    // The type of a file that is no link follows from its extension alone.
    std::map<std::string, PF_String> typeByExtension;
    for (size_t order = 0; order < entries.size() && !Stopped(); ++order) {
        const auto& [name, link, isFolder] = entries[order];
        PF_Path path(folder.c_str());
        path.Append(name.c_str());
        const size_t dot = name.rfind('.');
        PF_String extension(dot == std::string::npos ? "" : name.c_str() + dot + 1);
        extension.ToLower();
        const auto known = typeByExtension.find(extension.Buffer());
        const PF_String type = !link && known != typeByExtension.end() ? known->second : path.Type();
        if (!link)
            typeByExtension.emplace(extension.Buffer(), type);
        // A folder is no file to import, whatever its name ends in.
        if (!isFolder && IsContentFile(path.Buffer(), extension, type)) {
            if ((type == "image/png" && IsPreviewPicture(present, name.substr(0, dot))) || fFiles.size() >= fMaxFiles)
                continue;
            Placed file{{ItemText(name, dot), fFiles.size(), nullptr}, order, ""};
            if (Before(greatest, file.fItem.fText))
                greatest = file.fItem.fText;
            files.push_back(std::move(file));
            fFiles.emplace_back(path.Buffer());
        } else if (dot == std::string::npos && fFolders < kMaxFolders) {
            ++fFolders;
            auto inside = std::make_unique<Folder>();
            List(*inside, path.Buffer());
            if (inside->fItems.empty())
                continue;
            if (Before(greatest, name))
                greatest = name;
            folders.push_back({{name, 0, std::move(inside)}, order, greatest});
        }
    }
    into.fItems = MenuOrder(std::move(files), std::move(folders));
}
