/*
 * Reads the whole folder at construction and then serves names from memory, so later changes to
 * the folder do not show.
 */
#include "pf_filelister.h"

#include <cstring>

#include <dirent.h>

namespace {

constexpr size_t kMaxName = 512;

}  // namespace

PF_FileLister::PF_FileLister(const char* path, bool includeHidden) : PF_Path(path), fIncludeHidden(includeHidden)
{
    if (IsEmpty())
        return;
    DIR* folder = opendir(Buffer());
    if (!folder)
        return;
    // These two name the folder itself and its parent, so they are dropped even when hidden
    // entries are wanted.
    while (const dirent* entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            fEntries.emplace_back(entry->d_name);
    closedir(folder);
}

const char* PF_FileLister::GetNextFile()
{
    while (fNextIndex < fEntries.size()) {
        const std::string& name = fEntries[fNextIndex++];
        if (!fIncludeHidden && name[0] == '.')
            continue;
        fName.assign(name, 0, kMaxName);
        return fName.c_str();
    }
    return nullptr;
}
