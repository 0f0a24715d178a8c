#include "pf_pathmodifiednotifier.h"

#include "pf_app.h"
#include "pf_crossthreadmessages.h"
#include "pf_message.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include <sys/stat.h>

namespace {

// The modification time to the nanosecond: events come at once, so a change
// in the same second as the last one seen would otherwise go unreported.
// None (0) for what is no file or folder (a pipe, a device, a socket put in a
// watched file's place): reading it as the file changed would wait on it or
// never end, so it counts as gone, and the file that comes back is reported.
PF_PathModifiedNotifier::Stamp ModificationTime(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return {};
    return {static_cast<long long>(info.st_mtim.tv_sec), static_cast<long>(info.st_mtim.tv_nsec)};
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether what was just made at `path` came whole, so that no write of it
// follows: a link to another file, or another name of one.
bool MadeWhole(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && (S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink > 1));
}

// The folder part (with its "/") and the last part of a path.
std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool IsLink(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Where `path` leads once every link is followed; empty when nowhere.
std::string ResolvedPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The order of a folder's watchers.
template <typename Watcher>
auto Key(const Watcher& watcher)
{
    return std::make_tuple(std::cref(watcher.fName), reinterpret_cast<uintptr_t>(watcher.fHandler),
                           watcher.fMessageId, reinterpret_cast<uintptr_t>(watcher.fUserData),
                           std::cref(watcher.fReportAs));
}

} // namespace

PF_PathModifiedNotifier::PF_PathModifiedNotifier()
{
    StartThread();
}

PF_PathModifiedNotifier* PF_PathModifiedNotifier::sharedNotifier()
{
    static PF_PathModifiedNotifier* notifier = [] {
        auto* made = new PF_PathModifiedNotifier;
        PF_SetOwnWriteListener(made);
        return made;
    }();
    return notifier;
}

std::string PF_PathModifiedNotifier::NormalizeDirectoryPath(const std::string& path)
{
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

PF_PathModifiedNotifier::WatchedPath* PF_PathModifiedNotifier::FindFolder(const std::string& folder)
{
    auto found = std::lower_bound(fWatchedPaths.begin(), fWatchedPaths.end(), folder,
                                  [](const auto& watched, const std::string& path) { return watched->fPath < path; });
    return found != fWatchedPaths.end() && (*found)->fPath == folder ? found->get() : nullptr;
}

void PF_PathModifiedNotifier::AddWatcher(PF_Handler* handler, int messageId, const void* userData, const char* path)
{
    if (!path || !*path)
        return;  // not the current folder, which the empty path would name
    const std::string given(path);
    const bool folderWatch = IsFolder(given);
    auto [folder, name] = SplitPath(given);
    if (folderWatch) {
        folder = NormalizeDirectoryPath(given);
        name.clear();
    }
    std::lock_guard<std::recursive_mutex> lock(fWatchedLock);
    Register(folder, {handler, messageId, userData, name, ModificationTime(folderWatch ? folder : given), 1, {}});
    // A file watched through a link changes where the link leads, which may be
    // a folder of its own: that file is watched as well, and told as the path given.
    if (folderWatch || !IsLink(given))
        return;
    const std::string target = ResolvedPath(given);
    if (target.empty())
        return;
    const auto [targetFolder, targetName] = SplitPath(target);
    Register(targetFolder, {handler, messageId, userData, targetName, ModificationTime(target), 1, given});
}

void PF_PathModifiedNotifier::Register(const std::string& folder, Watcher watcher)
{
    WatchedPath* watched = FindFolder(folder);
    if (watched)
        RenewWatch(*watched);
    else {
        const int watch = WatchFolder(folder);
        if (watch < 0)
            return;  // nothing to watch with, or no such folder: dropped
        auto made = std::make_unique<WatchedPath>(WatchedPath {folder, watch, {}});
        watched = made.get();
        auto at = std::lower_bound(fWatchedPaths.begin(), fWatchedPaths.end(), folder,
                                   [](const auto& entry, const std::string& key) { return entry->fPath < key; });
        fWatchedPaths.insert(at, std::move(made));
    }
    auto& watchers = watched->fWatchers;
    auto at = std::lower_bound(watchers.begin(), watchers.end(), watcher,
                               [](const Watcher& entry, const Watcher& wanted) { return Key(entry) < Key(wanted); });
    if (at != watchers.end() && Key(*at) == Key(watcher))
        ++at->fCount;
    else
        watchers.insert(at, std::move(watcher));
}

template <typename Doomed>
void PF_PathModifiedNotifier::RemoveWatchersIf(const Doomed& doomed)
{
    std::vector<WatchedPath*> folders;
    for (const auto& watched : fWatchedPaths)
        folders.push_back(watched.get());
    for (WatchedPath* watched : folders) {
        std::erase_if(watched->fWatchers, doomed);
        DropFolderIfUnwatched(watched);
    }
}

void PF_PathModifiedNotifier::RemoveWatcher(PF_Handler* handler, int messageId, const void* userData,
                                            const char* path, bool includeSubfolders)
{
    std::lock_guard<std::recursive_mutex> lock(fWatchedLock);
    if (!path) {
        RemoveRegistrations(handler, messageId, userData);
        return;
    }
    if (!*path)
        return;  // no path is watched, nor is every folder below "/" meant
    const std::string given(path);
    if (includeSubfolders) {
        const std::string prefix = NormalizeDirectoryPath(given);
        std::vector<std::string> below;
        for (const auto& watched : fWatchedPaths)
            if (watched->fPath.size() > prefix.size() && watched->fPath.compare(0, prefix.size(), prefix) == 0)
                below.push_back(watched->fPath);
        for (const std::string& folder : below)
            RemoveWatcher(handler, messageId, userData, folder.c_str(), false);
    }
    // A folder's path may come without its "/", as it was given when added: its
    // folder watch is looked for first, then a file watch of that name.
    if (RemoveRegistration(Watcher {handler, messageId, userData, std::string(), {}, 0, {}},
                           NormalizeDirectoryPath(given)))
        return;
    auto [folder, name] = SplitPath(given);
    RemoveRegistration(Watcher {handler, messageId, userData, name, {}, 0, {}}, folder);
    RemoveThroughLink(handler, messageId, userData, given);
}

// Wherever the link has led since, every file followed through it loses one registration.
void PF_PathModifiedNotifier::RemoveThroughLink(PF_Handler* handler, int messageId, const void* userData,
                                                const std::string& link)
{
    std::vector<WatchedPath*> folders;
    for (const auto& watched : fWatchedPaths)
        folders.push_back(watched.get());
    for (WatchedPath* watched : folders) {
        std::erase_if(watched->fWatchers, [&](Watcher& entry) {
            return entry.fReportAs == link && entry.fHandler == handler && entry.fMessageId == messageId &&
                   entry.fUserData == userData && --entry.fCount == 0;
        });
        DropFolderIfUnwatched(watched);
    }
}

bool PF_PathModifiedNotifier::RemoveRegistration(const Watcher& key, const std::string& folder)
{
    WatchedPath* watched = FindFolder(folder);
    if (!watched)
        return false;
    auto& watchers = watched->fWatchers;
    auto found = std::find_if(watchers.begin(), watchers.end(),
                              [&](const Watcher& entry) { return Key(entry) == Key(key); });
    if (found == watchers.end())
        return false;
    if (--found->fCount == 0)
        watchers.erase(found);
    DropFolderIfUnwatched(watched);
    return true;
}

void PF_PathModifiedNotifier::RemoveWatcher(PF_Handler* handler)
{
    std::lock_guard<std::recursive_mutex> lock(fWatchedLock);
    RemoveWatchersIf([handler](const Watcher& entry) { return entry.fHandler == handler; });
}

void PF_PathModifiedNotifier::RemoveRegistrations(PF_Handler* handler, int messageId, const void* userData)
{
    RemoveWatchersIf([&](const Watcher& entry) {
        return entry.fHandler == handler && entry.fMessageId == messageId && entry.fUserData == userData;
    });
}

// A watched folder that was deleted or moved away and made again is a new
// folder to the kernel, whose watch of the old one has ended: the watch is
// asked for again, which gives the same one while it still holds.
void PF_PathModifiedNotifier::RenewWatch(WatchedPath& folder)
{
    const int watch = WatchFolder(folder.fPath);
    if (watch < 0 || watch == folder.fWatch)
        return;
    const int old = std::exchange(folder.fWatch, watch);
    if (!IsWatchShared(old))
        UnwatchFolder(old);
}

bool PF_PathModifiedNotifier::IsWatchShared(int watch) const
{
    return std::any_of(fWatchedPaths.begin(), fWatchedPaths.end(),
                       [watch](const auto& entry) { return entry->fWatch == watch; });
}

// Under the watched-path lock, so the notifier thread is not inside the folder.
void PF_PathModifiedNotifier::DropFolderIfUnwatched(WatchedPath* folder)
{
    if (!folder->fWatchers.empty())
        return;
    const int watch = folder->fWatch;
    std::erase_if(fWatchedPaths, [folder](const auto& entry) { return entry.get() == folder; });
    // Two paths of one folder (a link) share the kernel's watch.
    if (!IsWatchShared(watch))
        UnwatchFolder(watch);
}

void PF_PathModifiedNotifier::AddPathAppModified(const char* path)
{
    if (!path)
        return;
    // The watched-path lock first: the notifier thread checks a path and reads its
    // time in one go, so the write cannot slip in between.
    std::lock_guard<std::recursive_mutex> watchedLock(fWatchedLock);
    std::lock_guard<std::mutex> lock(fAppModifiedLock);
    const std::string added(path);
    fAppModifiedPaths.insert(std::upper_bound(fAppModifiedPaths.begin(), fAppModifiedPaths.end(), added), added);
}

bool PF_PathModifiedNotifier::IsAppModified(const std::string& path)
{
    std::lock_guard<std::mutex> lock(fAppModifiedLock);
    return std::binary_search(fAppModifiedPaths.begin(), fAppModifiedPaths.end(), path);
}

void PF_PathModifiedNotifier::RemovePathAppModified(const char* path)
{
    if (!path)
        return;
    const std::string written(path);
    if (!IsAppModified(written))
        return;
    const Stamp writtenAt = ModificationTime(written);
    std::lock_guard<std::recursive_mutex> watchedLock(fWatchedLock);
    const auto [folder, name] = SplitPath(written);
    WatchedPath* watched = FindFolder(folder);
    if (!watched)
        watched = FindFolder(written);
    if (watched) {
        for (Watcher& watcher : watched->fWatchers)
            if (watcher.fName == name || (watcher.fName.empty() && written == watched->fPath))
                watcher.fLastModified = writtenAt;
    }
    for (const auto& folder : fWatchedPaths)
        for (Watcher& watcher : folder->fWatchers)
            if (watcher.fReportAs == written)
                watcher.fLastModified = writtenAt;
    // A folder named without its "/" is also the folder its own watch follows.
    if (WatchedPath* own = FindFolder(NormalizeDirectoryPath(written)); own && own != watched) {
        for (Watcher& watcher : own->fWatchers)
            if (watcher.fName.empty())
                watcher.fLastModified = writtenAt;
    }
    std::lock_guard<std::mutex> lock(fAppModifiedLock);
    auto found = std::lower_bound(fAppModifiedPaths.begin(), fAppModifiedPaths.end(), written);
    if (found != fAppModifiedPaths.end() && *found == written)
        fAppModifiedPaths.erase(found);
}

void PF_PathModifiedNotifier::FolderChanged(int watch, const std::string& name, bool made)
{
    if (!fEnabled.load() || ReportsHeld())
        return;
    std::lock_guard<std::recursive_mutex> lock(fWatchedLock);
    // Every path of the folder hears it: two paths of one folder (a link)
    // share the kernel's watch. A watch removed meanwhile finds none.
    for (const auto& folder : fWatchedPaths) {
        if (folder->fWatch != watch)
            continue;
        for (Watcher& watcher : folder->fWatchers)
            if (watcher.fName.empty() || (watcher.fName == name && (!made || MadeWhole(folder->fPath + name))))
                ReportIfChanged(*folder, watcher);
    }
}

void PF_PathModifiedNotifier::EventsLost()
{
    if (!fEnabled.load() || ReportsHeld())
        return;
    std::lock_guard<std::recursive_mutex> lock(fWatchedLock);
    for (const auto& folder : fWatchedPaths)
        for (Watcher& watcher : folder->fWatchers)
            ReportIfChanged(*folder, watcher);
}

void PF_PathModifiedNotifier::ReportIfChanged(const WatchedPath& folder, Watcher& watcher)
{
    PF_Wnd* window = PF_App::gInputDeviceWnd;
    const std::string candidate = folder.fPath + watcher.fName;
    const std::string& told = watcher.fReportAs.empty() ? candidate : watcher.fReportAs;
    const bool folderWatch = watcher.fName.empty();
    if (!window || IsAppModified(candidate) || IsAppModified(told) ||
        (folderWatch && IsAppModified(candidate.substr(0, candidate.size() - 1))))
        return;
    // A time gone back is a change too: a file put back from an older copy
    // keeps the copy's time. Nothing readable there (0) is no change.
    const Stamp modified = ModificationTime(candidate);
    if (modified == Stamp {} || modified == watcher.fLastModified)
        return;
    watcher.fLastModified = modified;
    auto* message = new PF_Message(watcher.fMessageId);
    message->SetPtr("UserData", const_cast<void*>(watcher.fUserData));
    message->SetPtr("handler", watcher.fHandler);
    message->Set("path", folderWatch ? candidate.substr(0, candidate.size() - 1).c_str() : told.c_str());
    // The window is read again as the message is queued: one that went
    // meanwhile has cleared it.
    PF_CrossThreadMessages::Post(PF_App::gInputDeviceWnd, message);
}
