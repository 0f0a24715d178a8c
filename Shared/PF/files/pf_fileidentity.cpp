/*
 * Captures a path's identity once, at construction, so comparisons use stored values and do not
 * notice later changes on disk.
 */
#include "pf_fileidentity.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

PF_FileIdentity::PF_FileIdentity(const char* path)
{
    struct stat status {};
    if (::stat(path, &status) == 0) {
        fExists = true;
        fDevice = status.st_dev;
        fInode = status.st_ino;
        return;
    }
    const std::filesystem::path text(path);
    std::string folder = text.parent_path().string();
    if (folder.empty())
        folder = ".";
    // realpath allocates its result with malloc, hence std::free as the deleter; when it fails,
    // the folder's text is used as written.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(folder.c_str(), nullptr), &std::free);
    fPlace = (resolved ? std::string(resolved.get()) : folder) + "/" + text.filename().string();
}

bool PF_FileIdentity::operator==(const PF_FileIdentity& other) const
{
    if (fExists != other.fExists)
        return false;
    return fExists ? fDevice == other.fDevice && fInode == other.fInode : fPlace == other.fPlace;
}
