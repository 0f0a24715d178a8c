#include "pf_siblingtemporaryfile_p.h"

#include "pf_ownwrites.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PFi_SiblingTemporaryFile::PFi_SiblingTemporaryFile(const std::string& target) : fDescriptor(-1), fFile(nullptr)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::random_device seed;
    std::mt19937 random(seed());
    // A short name, so a target whose own name is at the length limit still works.
    for (int attempt = 0; attempt < 100 && fDescriptor < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".pf-save-%08x", static_cast<unsigned>(random()));
        fPath = folder + (folder.back() == '/' ? "" : "/") + name;
        // 0666 lets the umask decide, as it would for a newly created target.
        fDescriptor = open(fPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fDescriptor < 0 && errno != EEXIST)
            break;
    }
    if (fDescriptor < 0)
        fPath.clear();
}

PFi_SiblingTemporaryFile::~PFi_SiblingTemporaryFile()
{
    if (fFile)
        std::fclose(fFile);
    if (fDescriptor >= 0)
        close(fDescriptor);
    if (!fPath.empty())
        unlink(fPath.c_str());
}

std::string PFi_SiblingTemporaryFile::ResolvedTarget(const char* path)
{
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

bool PFi_SiblingTemporaryFile::WriteAll(const char* bytes, size_t size)
{
    if (fDescriptor < 0)
        return false;
    while (size > 0) {
        const ssize_t written = write(fDescriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

FILE* PFi_SiblingTemporaryFile::OpenStream(const char* mode)
{
    if (fDescriptor < 0 || fFile)
        return nullptr;
    fFile = fdopen(fDescriptor, mode);
    if (fFile)
        fDescriptor = -1;
    return fFile;
}

bool PFi_SiblingTemporaryFile::TakeModeOf(const std::string& target)
{
    struct stat existing {};
    if (stat(target.c_str(), &existing) != 0)
        return true;
    const int descriptor = fFile ? fileno(fFile) : fDescriptor;
    return descriptor >= 0 && fchmod(descriptor, existing.st_mode & 07777) == 0;
}

bool PFi_SiblingTemporaryFile::FlushAndClose()
{
    if (fFile) {
        // A failed write may have dropped the buffer already, so a flush alone can succeed.
        const bool flushed = std::fflush(fFile) == 0 && !std::ferror(fFile) && fsync(fileno(fFile)) == 0;
        const bool closed = std::fclose(fFile) == 0;
        fFile = nullptr;
        return flushed && closed;
    }
    if (fDescriptor < 0)
        return false;
    const bool flushed = fsync(fDescriptor) == 0;
    const bool closed = close(fDescriptor) == 0;
    fDescriptor = -1;
    return flushed && closed;
}

namespace {

int SystemMove(const char* from, const char* to, bool replace)
{
    if (replace)
        return rename(from, to);
    const int result = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    // Some file systems cannot refuse atomically; the caller checked already.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        return rename(from, to);
    return result;
}

std::atomic<PFi_SiblingTemporaryFile::MoveFunction> gMove {SystemMove};

} // namespace

void PFi_SiblingTemporaryFile::SetMoveForTesting(MoveFunction move)
{
    gMove.store(move ? move : SystemMove);
}

bool PFi_SiblingTemporaryFile::MoveOver(const std::string& target, bool replace)
{
    if (fPath.empty() || fFile || fDescriptor >= 0)
        return false;
    const PF_OwnWrite announced(target);
    if (gMove.load()(fPath.c_str(), target.c_str(), replace) != 0)
        return false;
    fPath.clear();
    return true;
}
