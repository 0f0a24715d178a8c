/*
 * Walks a folder depth first and gathers the paths that pass the include and exclude rules. List
 * empties the results and starts ListFolder at the object's own path; ListFolder reads one folder,
 * asks Chosen about its entries and calls itself for subfolders. An entry must match an include
 * rule, so with both include lists empty nothing is listed.
 */
#include "pf_pathlister.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length test comes first: for a text shorter than the suffix the subtraction would wrap
    // and compare would throw.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool EndsWithAny(const std::string& text, const PF_StringList& suffixes)
{
    for (int i = 0; i < suffixes.Count(); ++i)
        if (EndsWith(text, suffixes[i]))
            return true;
    return false;
}

bool ContainsAny(const char* name, const PF_StringList& parts)
{
    for (int i = 0; i < parts.Count(); ++i)
        if (std::strstr(name, parts[i]))
            return true;
    return false;
}

// A folder itself, not a link to one.
bool IsFolder(const std::string& path, const dirent* entry)
{
    // Some file systems leave the type unknown; lstat then decides and, unlike stat, reports a
    // link as a link.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

PF_PathLister::PF_PathLister(const char* path, bool recursive) : PF_Path(path), fRecursive(recursive) {}

void PF_PathLister::List()
{
    fResults = PF_StringList();
    if (!IsEmpty())
        ListFolder(Buffer());
}

bool PF_PathLister::Chosen(const std::string& path, const char* name) const
{
    if (EndsWithAny(path, fSuffixExcludes) || ContainsAny(name, fNameExcludes))
        return false;
    return EndsWithAny(path, fSuffixIncludes) || ContainsAny(name, fNameIncludes);
}

// The folder is read whole and closed before any subfolder is entered, so a
// deep tree holds one open folder at a time and not one per level.
void PF_PathLister::ListFolder(const std::string& folder)
{
    DIR* stream = opendir(folder.c_str());
    if (!stream)
        return;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::pair<std::string, bool>> entries;  // path and folder-ness
    while (!Cancelled()) {
        const dirent* entry = readdir(stream);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || (fSkipHidden && name[0] == '.'))
            continue;
        // The name is copied into the path here, since the next readdir may overwrite the entry.
        std::string path = prefix + name;
        const bool isFolder = IsFolder(path, entry);
        entries.emplace_back(std::move(path), isFolder);
    }
    closedir(stream);
    for (const auto& [path, isFolder] : entries) {
        // Skipping the prefix leaves the bare name: "/a/b.txt" with prefix "/a/" gives "b.txt". A
        // folder that is not chosen is still entered below.
        if (!(isFolder && fSkipFolders) && Chosen(path, path.c_str() + prefix.size()))
            fResults.Add(path.c_str());
        if (isFolder && fRecursive && !Cancelled())
            ListFolder(path);
    }
}
