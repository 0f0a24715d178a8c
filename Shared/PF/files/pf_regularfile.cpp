/*
 * Opens or detects regular files and reports each one found to an optional process-wide hook.
 * OpenForReading builds on OpenDescriptorForReading, so both share one type check. The hook is
 * atomic, so it can be set while other threads open files.
 */
#include "pf_regularfile.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<PF_RegularFile::FoundHook> gFoundHook{nullptr};

void Found(const char* path)
{
    if (const PF_RegularFile::FoundHook hook = gFoundHook.load())
        hook(path);
}

}  // namespace

void PF_RegularFile::SetFoundHook(FoundHook hook)
{
    gFoundHook.store(hook);
}

int PF_RegularFile::OpenDescriptorForReading(const char* path)
{
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check below
    // can refuse it.
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        // Set after the close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never block anyway; the flag only served the open.
    (void)fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    Found(path);
    return descriptor;
}

FILE* PF_RegularFile::OpenForReading(const char* path)
{
    const int descriptor = OpenDescriptorForReading(path);
    if (descriptor < 0)
        return nullptr;
    FILE* file = fdopen(descriptor, "rb");
    // A failed fdopen leaves the descriptor open and still ours to close.
    if (!file)
        ::close(descriptor);
    return file;
}

bool PF_RegularFile::Exists(const char* path)
{
    struct stat status {};
    if (!path || stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    Found(path);
    return true;
}
