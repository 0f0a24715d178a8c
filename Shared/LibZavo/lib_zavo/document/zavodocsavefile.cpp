#include "zavodocsavefile.h"

#include "pf_error.h"
#include "pf_path.h"
#include "pf_siblingtemporaryfile_p.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTemporaryPrefix[] = "saving_";
constexpr char kTemporarySuffix[] = ".temp";

bool IsTemporaryName(const std::string& name)
{
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    const size_t suffix = sizeof kTemporarySuffix - 1;
    return name.size() > prefix + suffix && name.compare(0, prefix, kTemporaryPrefix) == 0 &&
           name.compare(name.size() - suffix, suffix, kTemporarySuffix) == 0;
}

} // namespace

// Every save holds a shared lock on its folder while its temporary file may
// exist; whoever gets the folder to itself knows the temporary files there
// were left by saves that were killed.
ZavoDocSaveFile::ZavoDocSaveFile(const char* target)
    : fTarget(PFi_SiblingTemporaryFile::ResolvedTarget(target ? target : ""))
{
    const size_t slash = fTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fTarget.substr(0, slash + 1);
    fTemporary = folder + kTemporaryPrefix + PF_Path::UniqueFileName().Buffer() + kTemporarySuffix;
    fFolderLock = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fFolderLock < 0)
        return;
    if (flock(fFolderLock, LOCK_EX | LOCK_NB) == 0)
        RemoveAbandoned();
    flock(fFolderLock, LOCK_SH);
}

ZavoDocSaveFile::~ZavoDocSaveFile()
{
    if (!fTemporary.empty())
        unlink(fTemporary.c_str());
    if (fFolderLock >= 0)
        close(fFolderLock);
}

void ZavoDocSaveFile::RemoveAbandoned() const
{
    DIR* listing = fdopendir(dup(fFolderLock));
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        if (IsTemporaryName(entry->d_name))
            unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}

bool ZavoDocSaveFile::Replace(PF_Error** error)
{
    struct stat status{};
    const bool exists = stat(fTarget.c_str(), &status) == 0;
    if (exists && S_ISREG(status.st_mode))
        chmod(fTemporary.c_str(), status.st_mode & 07777);
    errno = 0;
    // Moved over a pipe, a socket or a device, the document would take the
    // node's place (as the superuser, one in /dev); a folder refuses the move itself.
    const bool replaceable = !exists || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
    if (!replaceable)
        errno = ENOTSUP;
    const bool renamed = replaceable && std::rename(fTemporary.c_str(), fTarget.c_str()) == 0;
    if (renamed) {
        fTemporary.clear();
        // The rename lasts through a power cut only once the folder is on the disk.
        if (fFolderLock < 0 || fsync(fFolderLock) == 0 || errno == EINVAL)
            return true;
    }
    if (error) {
        const char* what = renamed ? "Could not flush the folder of " : "Could not replace the file ";
        const std::string reason = what + fTarget + ": " + std::strerror(errno);
        *error = PF_Error::errorWithCodeAndReason(kErrReplaceFailed, reason.c_str(), kErrorDomain);
    }
    return false;
}

bool ZavoDocSaveFile::WriteText(const char* target, const PF_String& text)
{
    ZavoDocSaveFile file(target);
    FILE* stream = std::fopen(file.TemporaryPath(), "w");
    if (!stream)
        return false;
    const size_t length = static_cast<size_t>(text.Length());
    // On the disk before the rename, or a power cut could leave the new name on an empty file.
    const bool written = std::fwrite(text.Buffer(), 1, length, stream) == length && std::fflush(stream) == 0 &&
                         fsync(fileno(stream)) == 0;
    const bool closed = std::fclose(stream) == 0;
    PF_Error* raw = nullptr;
    const bool replaced = written && closed && file.Replace(&raw);
    std::unique_ptr<PF_Error> discarded(raw);
    return replaced;
}
