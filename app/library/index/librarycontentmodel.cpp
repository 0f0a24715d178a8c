#include "librarycontentmodel.h"

#include "bdirlisting_p.h"
#include "bpath.h"
#include "kqsqlitedatabaseupdatethread.h"
#include "zavolibrary.h"
#include "zavolibraryindexerthreadfactory.h"
#include "zavosqlitedatabaseagent.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_map>

using Agent = KQSQLiteDatabaseAgent;

namespace {

bool BeginsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `path` lies inside `folder` (a "/" must follow the folder's name).
bool IsInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && BeginsWith(path, folder) &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

std::string Trimmed(const std::string& word)
{
    size_t end = word.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(word[end - 1])))
        --end;
    size_t start = 0;
    while (start < end && std::isspace(static_cast<unsigned char>(word[start])))
        ++start;
    return word.substr(start, end - start);
}

// Whether a path names a "." or ".." folder on its way: only a damaged or
// foreign index holds such a row, which may lead out of every location while
// its text begins inside one.
bool HasDotComponent(const std::string& path)
{
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

struct KindOfExtension {
    const char* fExtension;
    int fKind;
};

// "zavo" comes first: it is the compressed document before any other rule.
constexpr KindOfExtension kKinds[] = {
    {"zavo", LibraryItem::LIBITEM_COMPRESSED_DOCUMENT},   {"zavox", LibraryItem::LIBITEM_DOCUMENT},
    {"zavoproj", LibraryItem::LIBITEM_DOCUMENT},          {"orvia", LibraryItem::LIBITEM_DOCUMENT},
    {"orviax", LibraryItem::LIBITEM_DOCUMENT},            {"orviaproj", LibraryItem::LIBITEM_DOCUMENT},
    {"orva", LibraryItem::LIBITEM_LEGACY_DOCUMENT},       {"brellart", LibraryItem::LIBITEM_BRELLART_DOCUMENT},
    {"brellartx", LibraryItem::LIBITEM_BRELLART_DOCUMENT}, {"brellartproj", LibraryItem::LIBITEM_BRELLART_DOCUMENT},
    {"dorv", LibraryItem::LIBITEM_DORV_DOCUMENT},         {"glintreel", LibraryItem::LIBITEM_GLINTREEL_DOCUMENT},
    {"glintreelx", LibraryItem::LIBITEM_GLINTREEL_DOCUMENT},
    {"glintreelproj", LibraryItem::LIBITEM_GLINTREEL_DOCUMENT},
    {"zavostyle", LibraryItem::LIBITEM_STYLE},            {"orviastyle", LibraryItem::LIBITEM_STYLE},
    {"zavoaction", LibraryItem::LIBITEM_ACTION},
};

// The library kind of a file that is known to be there and not a folder; for
// anything but a link it follows from the extension alone.
int KindOfFile(const PF_Path& path)
{
    const PF_String extension = path.Extension();
    for (const KindOfExtension& known : kKinds) {
        if (extension == PF_String(known.fExtension))
            return known.fKind;
    }
    const PF_String supertype = path.Supertype();
    if (supertype == PF_String("image"))
        return LibraryItem::LIBITEM_IMAGE;
    if (supertype == PF_String("video"))
        return LibraryItem::LIBITEM_VIDEO;
    if (supertype == PF_String("audio"))
        return LibraryItem::LIBITEM_AUDIO;
    return LibraryItem::LIBITEM_NONE;
}

// The name's own extension says PNG (for a file that is no link).
bool IsPNGName(const PF_Path& path)
{
    PF_String extension = path.Extension();
    extension.ToLower();
    return extension == "png";
}

bool IsSiblingThumbnail(const PF_Path& path, int kind)
{
    return kind == LibraryItem::LIBITEM_IMAGE && path.Type() == PF_String("image/png") &&
           ZavoLibrary::IsLibraryThumbnailImage(path);
}

}  // namespace

LibraryContentModel::LibraryContentModel(Host& host) : fHost(host) {}

LibraryContentModel::~LibraryContentModel()
{
    StopSearch();
    StopScanner();
}

LibraryItem* LibraryContentModel::AddRoot(const char* path, bool readOnly)
{
    auto root = std::make_unique<LibraryItem>();
    root->fPath = path;
    root->fType = LibraryItem::LIBITEM_ROOT;
    root->fReadOnly = readOnly;
    fRootItems.push_back(std::move(root));
    return fRootItems.back().get();
}

void LibraryContentModel::Attach()
{
    KQSQLiteDatabaseUpdateThread::Attach();
    (void)StartScanner();  // without one, each listing tries again
    BArrayString folders;
    for (const std::unique_ptr<LibraryItem>& root : fRootItems) {
        if (IsFolder(root->fPath.Buffer()))
            folders.Add(BString(root->fPath.Buffer()));
    }
    if (folders.Count() == 0)
        return;
    auto factory = std::make_unique<ZavoLibraryIndexerThreadFactory>();
    if (auto* thread = KQSQLiteDatabaseUpdateThread::CreateNewThread(factory.get(), &folders, ePhase1)) {
        factory.release();  // the request's threads own it now
        KQSQLiteDatabaseUpdateThread::Start(thread);
    }
}

bool LibraryContentModel::StartScanner()
{
    fScannerWanted = true;
    if (fScannerThread.joinable())
        return true;
    fStopScanner.store(false);
    try {
        fScannerThread = sScannerThreadStarter([this] { ScannerLoop(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void LibraryContentModel::Detach()
{
    KQSQLiteDatabaseUpdateThread::ShutDown();
    StopSearch();
    StopScanner();
    // The display drops its watches and its timer with its window: folders
    // listed after the next attach are watched anew.
    fWatchedFolders.clear();
    std::lock_guard<std::mutex> hold(fModifiedPathsLock);
    fModifiedPaths.clear();
    fRefreshTimerRunning = false;
}

void LibraryContentModel::StopScanner()
{
    fScannerWanted = false;
    {
        std::lock_guard<std::mutex> hold(fScanLock);
        fStopScanner.store(true);
    }
    fScanWake.notify_all();
    if (fScannerThread.joinable())
        fScannerThread.join();
    std::lock_guard<std::mutex> hold(fScanLock);
    fScanQueue.clear();
}

int LibraryContentModel::LibraryFileTypeForPath(const PF_Path& path)
{
    struct stat status;
    if (stat(path.Buffer(), &status) != 0)
        return LibraryItem::LIBITEM_NONE;
    if (S_ISDIR(status.st_mode))
        return LibraryItem::LIBITEM_FOLDER;
    return S_ISREG(status.st_mode) ? KindOfFile(path) : LibraryItem::LIBITEM_NONE;
}

LibraryItem* LibraryContentModel::LibraryItemWithPath(const PF_Path& path, const LibraryItem::Children* entries)
{
    if (!entries)
        return nullptr;
    const std::string wanted = path.Buffer();
    for (const std::unique_ptr<LibraryItem>& entry : *entries) {
        const std::string entryPath = entry->fPath.Buffer();
        if (entryPath == wanted)
            return entry.get();
        if (entry->IsContainer() && entry->ChildList() && BeginsWith(wanted, entryPath)) {
            if (LibraryItem* found = LibraryItemWithPath(path, entry->ChildList()))
                return found;
        }
    }
    return nullptr;
}

void LibraryContentModel::ListFolder(LibraryItem* entry)
{
    if (!entry || entry->fRefreshing)
        return;
    // Queued for a scanner that never comes, the entry would turn its refresh
    // button for good and refuse to open.
    if (fScannerWanted && !StartScanner())
        return;
    std::unique_ptr<LibraryItem> copy = entry->CopyWithoutChildren();
    entry->fRefreshing = true;
    {
        std::lock_guard<std::mutex> hold(fScanLock);
        fScanQueue.push_back(std::move(copy));
    }
    fScanWake.notify_all();
}

void LibraryContentModel::RefreshDir(LibraryItem* entry)
{
    // A file has nothing to list: queued as a folder, it would stay marked
    // as being listed for good.
    if (!entry || entry->fRefreshing || !entry->IsContainer())
        return;
    auto factory = std::make_unique<ZavoLibraryIndexerThreadFactory>();
    if (auto* thread = KQSQLiteDatabaseUpdateThread::CreateNewThread(factory.get(), BPath(entry->fPath.Buffer()))) {
        factory.release();  // the request's threads own it now
        KQSQLiteDatabaseUpdateThread::Start(thread);
    }
    // The history keeps places by path, found again once the folder is
    // listed: only the places inside it that went from the disk leave, so a
    // file added beside the folder shown does not take the user out of it.
    const std::string folder = entry->fPath.Buffer();
    RemoveLocations([&folder](const LocationEntry& location) {
        return IsInside(location.fPath, folder) && !IsFolder(location.fPath);
    });
    ListFolder(entry);
}

void LibraryContentModel::ScannerLoop()
{
    std::unique_lock<std::mutex> hold(fScanLock);
    while (!fStopScanner.load()) {
        if (fScanQueue.empty()) {
            fScanWake.wait(hold, [this] { return fStopScanner.load() || !fScanQueue.empty(); });
            continue;
        }
        LibraryItem* copy = fScanQueue.front().get();
        hold.unlock();
        ScanFolder(*copy);  // the main thread only reads the queued copy's path meanwhile
        hold.lock();
        auto queued = std::find_if(fScanQueue.begin(), fScanQueue.end(),
                                   [copy](const std::unique_ptr<LibraryItem>& item) { return item.get() == copy; });
        std::unique_ptr<LibraryItem> listed = std::move(*queued);
        fScanQueue.erase(queued);
        if (fStopScanner.load())
            break;  // nothing half-listed reaches the tree
        fScannedItems.push_back(std::move(listed));
        hold.unlock();
        fHost.ScannedFoldersWaiting();
        hold.lock();
    }
}

// One read of the folder gives names, folders and links. Plain files take their
// kind from their extension and are checked for thumbnails against the listed
// names, so each costs one status read, for the facts the library shows; only
// links are resolved through the file system.
void LibraryContentModel::ScanFolder(LibraryItem& copy)
{
    copy.SetChildList(std::make_unique<LibraryItem::Children>());
    const std::string folder = copy.fPath.Buffer();
    // One "/" before each name, also in "/" or a location given with a trailing
    // one: the tree is searched by the paths the index and the watcher give.
    const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    const std::string realFolder = RealPath(folder);
    std::vector<BDirListedEntry> listed;
    BDirListFolder(folder, listed);
    std::unordered_map<std::string, bool> listedFiles;  // path: a link, which may lead to no file at all
    for (const BDirListedEntry& listedEntry : listed)
        if (!listedEntry.fFolder)
            listedFiles.emplace(prefix + listedEntry.fName, listedEntry.fLink);
    const auto isFile = [&](const std::string& path) {
        const auto found = listedFiles.find(path);
        return found != listedFiles.end() && (!found->second || IsRegularFile(path));
    };
    std::unordered_map<std::string, int> kindOfExtension;
    for (const BDirListedEntry& listedEntry : listed) {
        if (fStopScanner.load())
            return;
        if (listedEntry.fName[0] == '.')
            continue;
        std::string path = prefix + listedEntry.fName;
        int kind;
        if (listedEntry.fLink) {
            std::string target = RealPath(path);
            if (target.empty() || target == realFolder)
                continue;
            if (IsFolder(target)) {
                // A folder inside is named through the folder's own path, which
                // the tree is searched by, also when that path passes a link.
                if (IsInside(target, realFolder) && !IsInside(target, folder)) {
                    const size_t rest = target.find_first_not_of('/', realFolder.size());
                    target = prefix + (rest == std::string::npos ? "" : target.substr(rest));
                }
                path = target;
                kind = KindOfLinkedFolder(path, folder, realFolder);
            } else {
                // A linked file keeps the link's own name and place: renaming,
                // duplicating or trashing its row acts on the link in the
                // location, never on a file elsewhere that it leads to.
                kind = LibraryFileTypeForPath(PF_Path(target.c_str()));
                if (IsSiblingThumbnail(PF_Path(path.c_str()), kind))
                    continue;
            }
        } else if (listedEntry.fFolder) {
            kind = listedEntry.fName == ZavoLibrary::kLibraryDataFolderName ? LibraryItem::LIBITEM_NONE
                                                                            : LibraryItem::LIBITEM_FOLDER;
        } else {
            const PF_Path file(path.c_str());
            const auto known = kindOfExtension.try_emplace(file.Extension().Buffer(), 0);
            if (known.second)
                known.first->second = KindOfFile(file);
            kind = known.first->second;
            if (kind == LibraryItem::LIBITEM_IMAGE && IsPNGName(file) && ZavoLibrary::IsLibraryThumbnailImage(file, isFile))
                continue;
        }
        if (kind == LibraryItem::LIBITEM_NONE)
            continue;
        auto entry = std::make_unique<LibraryItem>();
        entry->fPath = path.c_str();
        entry->fType = kind;
        entry->ReadFileFacts();
        entry->fReadOnly = copy.fReadOnly;
        entry->fParent = &copy;
        copy.ChildList()->push_back(std::move(entry));
    }
}

// What a link of the folder to a folder shows: one that leads out of the
// folder is not listed.
int LibraryContentModel::KindOfLinkedFolder(const std::string& target, const std::string& folder,
                                            const std::string& realFolder)
{
    if ((!IsInside(target, folder) && !IsInside(target, realFolder)) ||
        PF_Path(target.c_str()).Name() == PF_String(ZavoLibrary::kLibraryDataFolderName))
        return LibraryItem::LIBITEM_NONE;
    return LibraryItem::LIBITEM_FOLDER;
}

size_t LibraryContentModel::WaitingFolderCount() const
{
    std::lock_guard<std::mutex> hold(fScanLock);
    return fScanQueue.size() + fScannedItems.size();
}

std::vector<LibraryItem*> LibraryContentModel::ProcessScannedFolders()
{
    std::vector<std::unique_ptr<LibraryItem>> scanned;
    {
        std::lock_guard<std::mutex> hold(fScanLock);
        scanned.swap(fScannedItems);
    }
    std::vector<LibraryItem*> merged;
    for (std::unique_ptr<LibraryItem>& copy : scanned) {
        const PF_Path path = copy->fPath;
        if (ProcessScannedDirectory(copy.get(), fRootItems)) {
            if (LibraryItem* target = LibraryItemWithPath(path, &fRootItems))
                merged.push_back(target);
        }
    }
    return merged;
}

bool LibraryContentModel::ProcessScannedDirectory(LibraryItem* scanned, LibraryItem::Children& entries)
{
    if (!scanned)
        return true;
    // A folder may be shown by more than one entry (a link to it beside its
    // parent): each gets the listing and keeps its own place in the tree, or an
    // entry left out would wait for its listing for good.
    const std::string path = scanned->fPath.Buffer();
    bool merged = false;
    for (std::unique_ptr<LibraryItem>& entry : entries) {
        const std::string entryPath = entry->fPath.Buffer();
        if (!entry->IsContainer() || !BeginsWith(path, entryPath))
            continue;
        if (entryPath == path) {
            LibraryItem* const parent = entry->fParent;
            const PF_String displayName = entry->fDisplayName;
            const int32_t kind = entry->fType;
            const bool readOnly = entry->fReadOnly;
            *entry = *scanned;
            entry->fParent = parent;
            entry->fDisplayName = displayName;
            entry->fType = kind;
            entry->fReadOnly = readOnly;
            entry->fRefreshing = false;
            // A folder gone by its listing can have no watch: noted as watched,
            // it would stay unwatched once it came back.
            if (IsFolder(path))
                Watch(path);
            merged = true;
        } else if (entry->ChildList() && ProcessScannedDirectory(scanned, *entry->ChildList())) {
            merged = true;
        }
    }
    return merged;
}

void LibraryContentModel::Watch(const std::string& path)
{
    if (fWatchedFolders.insert(path).second)
        fHost.WatchFolder(path.c_str());
}

// A folder that comes back later is watched again when it is listed.
void LibraryContentModel::Unwatch(const char* path)
{
    fHost.UnwatchFolder(path);
    fWatchedFolders.erase(path);
}

void LibraryContentModel::PathModified(const char* path, int64_t now)
{
    if (!path || !*path)
        return;
    LibraryItem* entry = LibraryItemWithPath(PF_Path(path), &fRootItems);
    if (!entry) {
        Unwatch(path);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(fModifiedPathsLock);
        const bool inserted = fModifiedPaths.emplace(entry->fPath.Buffer(), now).second;
        if (inserted && !fRefreshTimerRunning) {
            fRefreshTimerRunning = true;
            fHost.StartRefreshTimer();
        }
    }
    if (!IsFolder(path))
        Unwatch(path);
}

void LibraryContentModel::RefreshTick(int64_t now)
{
    std::vector<std::string> due;
    {
        std::lock_guard<std::mutex> hold(fModifiedPathsLock);
        if (fModifiedPaths.empty()) {
            fRefreshTimerRunning = false;
            fHost.StopRefreshTimer();
            return;
        }
        for (auto record = fModifiedPaths.begin(); record != fModifiedPaths.end();) {
            if (now - record->second < kRefreshDelay) {
                ++record;
                continue;
            }
            due.push_back(record->first);
            record = fModifiedPaths.erase(record);
        }
    }
    for (const std::string& path : due) {
        LibraryItem* entry = LibraryItemWithPath(PF_Path(path.c_str()), &fRootItems);
        const bool folder = IsFolder(path);
        // A folder that is gone, or no longer in the tree, is watched no more,
        // so that one made again under its name is watched anew when listed; a
        // gone folder leaves the tree when its parent is listed again.
        if (!folder || !entry)
            Unwatch(path.c_str());
        if (entry)
            fHost.RefreshFolder(folder || !entry->fParent ? entry : entry->fParent);
    }
}

void LibraryContentModel::DidModifyPath(const char* path, int64_t now)
{
    if (!path)
        return;
    PF_Path changed(path);
    if (changed.FileExists() && !IsFolder(path))
        changed = changed.Parent();
    PathModified(changed.Buffer(), now);
}

size_t LibraryContentModel::ModifiedPathCount() const
{
    std::lock_guard<std::mutex> hold(fModifiedPathsLock);
    return fModifiedPaths.size();
}

// A location may hold the user's content folder or another location: the
// folders those show stay watched, or their changes on disk would go unseen.
void LibraryContentModel::UnwatchRemovedRoot(const std::string& folder)
{
    const auto within = [](const std::string& path, const std::string& place) {
        return !place.empty() && (path == place || IsInside(path, place));
    };
    std::vector<std::string> unwatched;
    for (const std::string& watched : fWatchedFolders) {
        const bool shownStill = std::any_of(fRootItems.begin(), fRootItems.end(), [&](const auto& root) {
            return within(watched, root->fPath.Buffer());
        });
        if (within(watched, folder) && !shownStill)
            unwatched.push_back(watched);
    }
    for (const std::string& path : unwatched)
        Unwatch(path.c_str());
}

void LibraryContentModel::RemovePathFromWatchedFolders(const char* path)
{
    if (!path)
        return;
    // A location given with a trailing "/" is watched under that name, and the
    // folders inside it under names with one "/".
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (auto watched = fWatchedFolders.begin(); watched != fWatchedFolders.end();) {
        if (*watched == path || *watched == folder || IsInside(*watched, folder))
            watched = fWatchedFolders.erase(watched);
        else
            ++watched;
    }
}

// The kernel's watch follows the folder, so the old names would report its
// changes under paths the tree no longer has, and a folder made again under
// an old name would count as watched while nothing watched it.
void LibraryContentModel::FolderRenamed(const char* from, LibraryItem& folder)
{
    if (!from)
        return;
    std::string old = from;
    while (old.size() > 1 && old.back() == '/')
        old.pop_back();
    std::vector<std::string> gone;
    for (const std::string& watched : fWatchedFolders) {
        if (watched == from || watched == old || IsInside(watched, old))
            gone.push_back(watched);
    }
    for (const std::string& path : gone)
        Unwatch(path.c_str());
    WatchListedFolders(folder);
    ListAgainUnderNewNames(folder);
}

// A listing under way names the old path, which no entry has any more: the
// folder would wait for it for good, marked as being listed.
void LibraryContentModel::ListAgainUnderNewNames(LibraryItem& folder)
{
    if (folder.fRefreshing) {
        folder.fRefreshing = false;
        ListFolder(&folder);
    }
    if (!folder.ChildList())
        return;
    for (const std::unique_ptr<LibraryItem>& child : *folder.ChildList()) {
        if (child->IsContainer())
            ListAgainUnderNewNames(*child);
    }
}

void LibraryContentModel::WatchListedFolders(const LibraryItem& folder)
{
    if (!folder.ChildList() || !IsFolder(folder.fPath.Buffer()))
        return;
    Watch(folder.fPath.Buffer());
    for (const std::unique_ptr<LibraryItem>& child : *folder.ChildList()) {
        if (child->IsContainer())
            WatchListedFolders(*child);
    }
}

void LibraryContentModel::DropForwardLocations()
{
    fHistory.resize(static_cast<size_t>(fHistoryIndex + 1));
    UpdateBackForward();
}

void LibraryContentModel::PushLocation(LibraryItem* item)
{
    fHistory.resize(static_cast<size_t>(fHistoryIndex + 1));
    fHistory.push_back({item ? item->fPath.Buffer() : ""});
    fHistoryIndex = static_cast<int>(fHistory.size()) - 1;
    UpdateBackForward();
}

void LibraryContentModel::SetHistoryIndex(int index)
{
    fHistoryIndex = std::clamp(index, 0, static_cast<int>(fHistory.size()) - 1);
    UpdateBackForward();
}

LibraryItem* LibraryContentModel::LocationItem(const LocationEntry& location) const
{
    if (location.fPath.empty())
        return nullptr;
    return LibraryItemWithPath(PF_Path(location.fPath.c_str()), &fRootItems);
}

LibraryItem* LibraryContentModel::CurrentLocationItem() const
{
    return LocationItem(fHistory[static_cast<size_t>(fHistoryIndex)]);
}

void LibraryContentModel::RemoveItemSubPathsFromUserStack(LibraryItem* entry, bool includeEntry)
{
    if (!entry || entry->fPath.IsEmpty()) {
        UpdateBackForward();
        return;
    }
    const std::string folder = entry->fPath.Buffer();
    RemoveLocations([&](const LocationEntry& location) {
        return IsInside(location.fPath, folder) || (includeEntry && location.fPath == folder);
    });
}

void LibraryContentModel::RemoveLocations(const std::function<bool(const LocationEntry&)>& gone)
{
    // The current position moves down by the entries removed before it; a
    // current place that goes gives way to the one before it, as Back would,
    // never to one the user went to after it. The roots' place is never
    // inside a folder, so one place always stays.
    const auto current = fHistory.begin() + fHistoryIndex;
    const int removedUpToCurrent =
        static_cast<int>(std::count_if(fHistory.begin(), current, gone)) + (gone(*current) ? 1 : 0);
    fHistory.erase(std::remove_if(fHistory.begin(), fHistory.end(), gone), fHistory.end());
    fHistoryIndex = std::clamp(fHistoryIndex - removedUpToCurrent, 0, static_cast<int>(fHistory.size()) - 1);
    UpdateBackForward();
}

void LibraryContentModel::MoveLocations(const std::string& from, const std::string& to)
{
    for (LocationEntry& location : fHistory) {
        if (location.fPath == from || IsInside(location.fPath, from))
            location.fPath = to + location.fPath.substr(from.size());
    }
}

void LibraryContentModel::UpdateBackForward()
{
    if (fShowingSearchResults.load()) {
        fBackEnabled = true;
        fForwardEnabled = false;
        return;
    }
    fBackEnabled = fHistoryIndex > 0;
    fForwardEnabled = fHistoryIndex < static_cast<int>(fHistory.size()) - 1;
}

std::string LibraryContentModel::ColumnForField(const std::string& field)
{
    if (field == "assets")
        return "assets.asset_name";
    if (field == "tags")
        return "tag.tagString";
    return field;
}

Agent::Criteria LibraryContentModel::SearchCriteria(const std::string& text, const std::string& column)
{
    Agent::KQSQLiteDatabaseCriterion criterion;
    for (const std::string& part : Split(text, '|')) {
        Agent::KQSQLiteDatabaseCriterionGroup include;
        include.fField = column.c_str();
        include.fOperator = Agent::KQSQLiteDatabaseCriterionGroup::kLike;
        Agent::KQSQLiteDatabaseCriterionGroup exclude = include;
        exclude.fNegated = true;
        for (const std::string& raw : Split(part, ',')) {
            const std::string word = Trimmed(raw);
            if (word.empty())
                continue;
            const bool excluded = word[0] == '-' || word[0] == '~';
            const std::string pattern = "%" + (excluded ? word.substr(1) : word) + "%";
            (excluded ? exclude : include).fValues.Append(Agent::Value::Text(pattern.c_str()));
        }
        if (include.fValues.Count() > 0)
            criterion.fGroups.Append(include);
        if (exclude.fValues.Count() > 0)
            criterion.fGroups.Append(exclude);
    }
    Agent::Criteria criteria;
    if (criterion.fGroups.Count() > 0)
        criteria.Append(criterion);
    return criteria;
}

bool LibraryContentModel::StartSearch(const std::string& text, const std::string& field, bool more)
{
    if (fSearching.load())
        return false;
    if (fSearchThread.joinable())
        fSearchThread.join();
    const bool wasShowing = fShowingSearchResults.load();
    const int consumed = fSearchResultCount.load();
    fSearching.store(true);
    fShowingSearchResults.store(true);
    if (!more)
        fSearchResultCount.store(0);
    // The worker gets its own copy of the roots: the tree belongs to the main thread.
    std::vector<RootSnapshot> roots;
    for (const std::unique_ptr<LibraryItem>& root : fRootItems)
        roots.push_back({root->fPath.Buffer(), root->fReadOnly});
    const int search = fSearchNumber + 1;
    try {
        fSearchThread = sSearchThreadStarter([this, search, text, field, roots = std::move(roots)]() mutable {
            SearchWorker(search, text, field, std::move(roots));
        });
    } catch (const std::system_error&) {
        fSearching.store(false);
        fShowingSearchResults.store(wasShowing);
        fSearchResultCount.store(consumed);
        return false;
    }
    fSearchNumber = search;
    UpdateBackForward();
    return true;
}

std::thread LibraryContentModel::StartStdThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

LibraryContentModel::ThreadStarter LibraryContentModel::sSearchThreadStarter = &LibraryContentModel::StartStdThread;
LibraryContentModel::ThreadStarter LibraryContentModel::sScannerThreadStarter = &LibraryContentModel::StartStdThread;

void LibraryContentModel::SetSearchThreadStarter(ThreadStarter starter)
{
    sSearchThreadStarter = starter ? starter : &StartStdThread;
}

void LibraryContentModel::SetScannerThreadStarter(ThreadStarter starter)
{
    sScannerThreadStarter = starter ? starter : &StartStdThread;
}

void LibraryContentModel::StopSearch()
{
    fShowingSearchResults.store(false);
    if (fSearchThread.joinable())
        fSearchThread.join();
    UpdateBackForward();
}

std::optional<std::vector<std::unique_ptr<LibraryItem>>> LibraryContentModel::TakeSearchResults()
{
    std::lock_guard<std::mutex> hold(fSearchResultsLock);
    if (fSearchResultsNumber == 0 || fSearchResultsNumber != fSearchNumber)
        return std::nullopt;
    fSearchResultsNumber = 0;
    return std::move(fSearchResults);
}

void LibraryContentModel::HandOverSearchResults(int search, std::vector<std::unique_ptr<LibraryItem>> entries)
{
    {
        std::lock_guard<std::mutex> hold(fSearchResultsLock);
        fSearchResults = std::move(entries);
        fSearchResultsNumber = search;
    }
    // Done before the display hears of it, so that it may start the next search at once.
    fSearching.store(false);
    fHost.SearchResultsWaiting();
}

void LibraryContentModel::SearchWorker(int search, std::string text, std::string field,
                                       std::vector<RootSnapshot> roots)
{
    fSearchHitLimit.store(false);
    fSearchFailed.store(false);
    const std::string column = ColumnForField(field);
    if (column.empty() || text.empty()) {
        HandOverSearchResults(search, {});
        return;
    }
    const Agent::Criteria criteria = SearchCriteria(text, column);
    std::vector<std::unique_ptr<LibraryItem>> entries;
    int limit = kSearchPageSize;
    int offset = fSearchResultCount.load();
    while (fShowingSearchResults.load()) {
        Agent::SearchResults rows;
        ZavoSQLiteDatabaseAgent agent = ZavoDatabaseAgent();
        int result;
        if (field == "tags")
            result = agent.Search(Agent::SearchTerms(), nullptr, &criteria, rows, limit, offset, &fShowingSearchResults);
        else if (field == "assets")
            result = agent.SearchAssets(criteria, rows, limit, offset, &fShowingSearchResults);
        else
            result = agent.Search(Agent::SearchTerms(), &criteria, nullptr, rows, limit, offset, &fShowingSearchResults);
        // A query SQLite refused (a text beyond its limits, a damaged index) is
        // no answer that nothing matches; a cancelled one is nobody's concern.
        if (result != SQLITE_OK && fShowingSearchResults.load()) {
            fSearchFailed.store(true);
            break;
        }
        const int found = static_cast<int>(rows.Count());
        fSearchHitLimit.store(found == limit);
        fSearchResultCount.fetch_add(found);
        ConvertRows(rows, roots, entries);
        if (!fSearchHitLimit.load() || entries.size() >= static_cast<size_t>(kSearchPageSize))
            break;
        limit = kSearchPageSize - static_cast<int>(entries.size());
        offset += found;
    }
    HandOverSearchResults(search, std::move(entries));
}

void LibraryContentModel::ConvertRows(const Agent::SearchResults& rows, const std::vector<RootSnapshot>& roots,
                                      std::vector<std::unique_ptr<LibraryItem>>& entries)
{
    static constexpr const char kScheme[] = "file://";
    for (const Agent::SearchResult& row : rows) {
        if (!fShowingSearchResults.load())
            return;
        const std::string uri = row.uri.String();
        if (!BeginsWith(uri, kScheme))
            continue;
        const std::string path = uri.substr(sizeof kScheme - 1);
        if (HasDotComponent(path))
            continue;
        const PF_Path file(path.c_str());
        if (!file.FileExists() || IsFolder(path))
            continue;
        const int kind = LibraryFileTypeForPath(file);
        if (kind == LibraryItem::LIBITEM_NONE || IsSiblingThumbnail(file, kind))
            continue;
        const auto root = std::find_if(roots.begin(), roots.end(),
                                       [&](const RootSnapshot& r) { return IsInside(path, r.fPath); });
        if (root == roots.end())
            continue;
        auto entry = std::make_unique<LibraryItem>();
        entry->fPath = path.c_str();
        entry->fType = kind;
        entry->ReadFileFacts();
        entry->fReadOnly = root->fReadOnly;
        entries.push_back(std::move(entry));
    }
}
