// The notifier's thread: one inotify queue, one watch per folder. Watching the
// folder rather than the file keeps a file that is replaced by a rename.
#include "pf_pathmodifiednotifier.h"

#include "pf_thread.h"

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What changes a file's or a folder's content; a file's own writes count once, on close.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

} // namespace

void PF_PathModifiedNotifier::StartThread()
{
    fKernelQueue = inotify_init1(IN_CLOEXEC);
    if (fKernelQueue < 0)
        return;
    const pthread_t thread = PF_StartThread(ThreadMain, this);
    if (!thread) {
        close(fKernelQueue);
        fKernelQueue = -1;
        return;
    }
    pthread_detach(thread);  // runs for the rest of the process
}

int PF_PathModifiedNotifier::WatchFolder(const std::string& folder)
{
    return fKernelQueue < 0 ? -1 : inotify_add_watch(fKernelQueue, folder.c_str(), kFolderEvents | IN_ONLYDIR);
}

void PF_PathModifiedNotifier::UnwatchFolder(int watch)
{
    inotify_rm_watch(fKernelQueue, watch);
}

long PF_PathModifiedNotifier::ThreadMain(void* notifier)
{
    auto* self = static_cast<PF_PathModifiedNotifier*>(notifier);
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = read(self->fKernelQueue, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return 0;
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events of a watch removed meanwhile find no folder and are dropped.
            if (event->mask & IN_Q_OVERFLOW)
                self->EventsLost();
            else if (!(event->mask & IN_IGNORED))
                self->FolderChanged(event->wd, event->len ? std::string(event->name) : std::string(),
                                    (event->mask & IN_CREATE) != 0);
            at += sizeof(inotify_event) + event->len;
        }
    }
}
