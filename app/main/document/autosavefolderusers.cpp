#include "autosavefolderusers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* kUsersSuffix = ".users";
constexpr mode_t kPrivateFileMode = 0600;

}  // namespace

AutosaveFolderUsers::~AutosaveFolderUsers() { Leave(); }

void AutosaveFolderUsers::Use(const PF_Path& folder)
{
    Leave();
    fFolder = folder;
    Join();
}

// A failed join is tried again when asked whether the editor is alone.
void AutosaveFolderUsers::Join()
{
    if (fFile >= 0 || fFolder.IsEmpty())
        return;
    PF_Path file(fFolder);
    file += kUsersSuffix;
    fFile = open(file.Buffer(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
    if (fFile >= 0 && flock(fFile, LOCK_SH) != 0)
        Leave();
}

// The exclusive lock is only a test: it goes back to the shared one at once.
bool AutosaveFolderUsers::Alone()
{
    Join();
    if (fFile < 0)
        return true;
    const bool alone = flock(fFile, LOCK_EX | LOCK_NB) == 0;
    (void)flock(fFile, LOCK_SH);
    return alone;
}

void AutosaveFolderUsers::Leave()
{
    if (fFile >= 0)
        close(fFile);
    fFile = -1;
}
