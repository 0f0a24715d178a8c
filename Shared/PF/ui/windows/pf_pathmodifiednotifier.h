#pragma once
#include "pf_ownwrites.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class PF_Handler;

// Tells handlers, on the main thread, when a watched file or folder changes on
// disk. One per process. Its own thread follows one kernel watch per watched
// folder (a file is watched through its folder, so a file replaced by a rename
// stays watched); a change whose modification time moved either way from the
// last one reported or recorded sends the watcher's message to its handler
// through the input-device window, with "UserData", "handler" and "path" (the
// file, or the folder without its trailing "/").
// The application's own saves of watched paths are not reported.
class PF_PathModifiedNotifier : private PF_OwnWriteListener {
public:
    static PF_PathModifiedNotifier* sharedNotifier();

    // Watches a file (also one not there yet) or a folder. A file named by a link
    // is watched both there and where the link leads, and told by the path given.
    // A watched folder
    // that was deleted and made again is followed anew from the next call for it.
    void AddWatcher(PF_Handler* handler, int messageId, const void* userData, const char* path);
    // Removes one registration; with `includeSubfolders` also from every watched
    // folder below `path`. A folder watch is found by the folder, with or without
    // its trailing "/". A null `path` removes every registration of that handler,
    // message and user data, whatever its path and count; an empty one, nothing.
    void RemoveWatcher(PF_Handler* handler, int messageId, const void* userData, const char* path,
                       bool includeSubfolders);
    // Removes every registration of `handler`. Handlers do this before they go.
    void RemoveWatcher(PF_Handler* handler);

    // Brackets a write of `path` by the application itself: no change is reported
    // for it meanwhile, and the time it leaves behind counts as seen. A folder
    // may be named with or without its trailing "/".
    void AddPathAppModified(const char* path);
    void RemovePathAppModified(const char* path);

    void SetEnabled(bool enabled) { fEnabled.store(enabled); }
    bool IsEnabled() const { return fEnabled.load(); }
    // While any hold lasts nothing is reported; holds nest, from any thread, and
    // leave the switch above as it is, so that runs that overlap cannot leave
    // the notifier off.
    void HoldReports() { ++fHolds; }
    void ReleaseReports() { --fHolds; }
    bool ReportsHeld() const { return fHolds.load() > 0; }

    static std::string NormalizeDirectoryPath(const std::string& path);
    // A modification time: seconds and nanoseconds.
    using Stamp = std::pair<long long, long>;

private:
    struct Watcher {
        PF_Handler* fHandler;
        int fMessageId;
        const void* fUserData;
        std::string fName;  // empty for a folder watch
        Stamp fLastModified;
        int fCount;
        std::string fReportAs;  // a link the file is watched through, told in its place
    };
    struct WatchedPath {
        std::string fPath;  // ends in "/"
        int fWatch;         // the kernel watch
        std::vector<Watcher> fWatchers;  // sorted, see WatcherKey
    };

    PF_PathModifiedNotifier();
    void WillWrite(const char* path) override { AddPathAppModified(path); }
    void DidWrite(const char* path) override { RemovePathAppModified(path); }

    WatchedPath* FindFolder(const std::string& folder);
    // Under the watched-path lock: one more registration of `watcher` in `folder`,
    // whose kernel watch is made when it has none.
    void Register(const std::string& folder, Watcher watcher);
    void RemoveThroughLink(PF_Handler* handler, int messageId, const void* userData, const std::string& link);
    bool IsAppModified(const std::string& path);
    bool RemoveRegistration(const Watcher& key, const std::string& folder);  // false: none such
    // Under the watched-path lock.
    void RemoveRegistrations(PF_Handler* handler, int messageId, const void* userData);
    template <typename Doomed>
    void RemoveWatchersIf(const Doomed& doomed);
    void DropFolderIfUnwatched(WatchedPath* folder);
    void RenewWatch(WatchedPath& folder);
    bool IsWatchShared(int watch) const;

    // The kernel side (_linux).
    void StartThread();
    int WatchFolder(const std::string& folder);
    void UnwatchFolder(int watch);
    // On the notifier thread: something happened to `name` (empty: the folder
    // itself). A watched file just `made` is reported once it is closed after
    // writing: its making alone would give a second notice of one save. A link
    // or a second name, which no write follows, is reported as it is made.
    void FolderChanged(int watch, const std::string& name, bool made);
    // On the notifier thread: the kernel dropped events; every watcher is checked.
    void EventsLost();
    // Under the watched-path lock.
    void ReportIfChanged(const WatchedPath& folder, Watcher& watcher);
    static long ThreadMain(void* notifier);

    std::atomic<bool> fEnabled {true};
    std::atomic<int> fHolds {0};
    // Guards the watched folders and their watchers. Everything that changes or
    // removes them holds it, and so does the notifier thread while it reads them.
    std::recursive_mutex fWatchedLock;
    std::vector<std::unique_ptr<WatchedPath>> fWatchedPaths;  // sorted by path
    // Taken alone or inside the watched-path lock, never the other way round.
    std::mutex fAppModifiedLock;
    std::vector<std::string> fAppModifiedPaths;  // sorted; one entry per write under way
    int fKernelQueue = -1;
};
