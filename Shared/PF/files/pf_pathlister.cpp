#include "pf_pathlister.h"

#include <cstring>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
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

void PF_PathLister::ListFolder(const std::string& folder)
{
    DIR* stream = opendir(folder.c_str());
    if (!stream)
        return;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = readdir(stream)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || (fSkipHidden && name[0] == '.'))
            continue;
        const std::string path = prefix + name;
        const bool isFolder = IsFolder(path, entry);
        if (!(isFolder && fSkipFolders) && Chosen(path, name))
            fResults.Add(path.c_str());
        if (isFolder && fRecursive)
            ListFolder(path);
    }
    closedir(stream);
}
