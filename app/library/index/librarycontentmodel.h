#pragma once
#include "kqsqlitedatabaseagent.h"
#include "libraryitem.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// What the library's browsing view keeps without drawing anything: the roots and
// their tree, the folder scanner with its queue, the watched folders and the
// changes waiting for their quiet period, the navigation history, and the search.
// The tree is read and changed on the main thread only; the scanner and the search
// work on copies and hand their results over under a lock.
class LibraryContentModel {
public:
    // The display's side. Called on the main thread, except the two "waiting"
    // calls, which come from worker threads and ask the display to call back on
    // its main thread.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void WatchFolder(const char* path) = 0;
        virtual void UnwatchFolder(const char* path) = 0;
        // A timer that calls RefreshTick every kRefreshDelay seconds.
        virtual void StartRefreshTimer() = 0;
        virtual void StopRefreshTimer() = 0;
        // A changed folder is due to be listed again: the display closes its
        // row and calls RefreshDir.
        virtual void RefreshFolder(LibraryItem* entry) = 0;
        // Call ProcessScannedFolders.
        virtual void ScannedFoldersWaiting() = 0;
        // Call TakeSearchResults.
        virtual void SearchResultsWaiting() = 0;
    };

    // One place of the navigation history, held by its folder's path (empty:
    // the roots), so that a folder listed again meanwhile is found afresh.
    struct LocationEntry {
        std::string fPath;
    };

    static constexpr int64_t kRefreshDelay = 5;  // seconds of quiet before a changed folder is listed again
    static constexpr int kSearchPageSize = 500;  // rows a query asks for, and entries one search gathers

    explicit LibraryContentModel(Host& host);
    ~LibraryContentModel();
    LibraryContentModel(const LibraryContentModel&) = delete;
    LibraryContentModel& operator=(const LibraryContentModel&) = delete;

    LibraryItem* AddRoot(const char* path, bool readOnly);
    const LibraryItem::Children& Roots() const { return fRootItems; }
    LibraryItem::Children& Roots() { return fRootItems; }

    // The view is in its window: index updating is allowed again, the scanner runs
    // and the existing roots are indexed. Detach stops all of it and forgets the
    // watched folders and the changes waiting, whose watches and timer go with the window.
    void Attach();
    void Detach();
    // The scanner alone, for listings without index updates. False when the
    // system gives no thread for it: folders then stay unlisted, and each later
    // listing tries again.
    bool StartScanner();

    // The library kind of a file or folder: 0 when missing or not content (a
    // pipe, socket or device never is).
    static int LibraryFileTypeForPath(const PF_Path& path);
    // The entry of `path` among `entries` and the listed folders below them.
    static LibraryItem* LibraryItemWithPath(const PF_Path& path, const LibraryItem::Children* entries);

    // Queues a copy of a folder entry for listing (a folder shown for the first time).
    void ListFolder(LibraryItem* entry);
    // Re-indexes a folder and lists it again.
    void RefreshDir(LibraryItem* entry);
    // Merges every listed folder into the tree; gives the entries whose children changed.
    std::vector<LibraryItem*> ProcessScannedFolders();
    bool ProcessScannedDirectory(LibraryItem* scanned, LibraryItem::Children& entries);
    size_t WaitingFolderCount() const;

    // A watched folder changed (`now` in seconds): it is listed again once no
    // change came for kRefreshDelay seconds.
    void PathModified(const char* path, int64_t now);
    void RefreshTick(int64_t now);
    // The program wrote a file: its folder changed.
    void DidModifyPath(const char* path, int64_t now);
    void RemovePathFromWatchedFolders(const char* path);
    // A root was taken out of the roots: its folders are no longer watched,
    // except those another root shows (one inside it).
    void UnwatchRemovedRoot(const std::string& folder);
    // A listed folder took a new name: the watches of the old names end, the
    // folder and its listed folders are watched under the new ones, and those
    // being listed are listed again under the new names.
    void FolderRenamed(const char* from, LibraryItem& folder);
    // Watches the folder and the listed folders inside it (those not yet watched).
    void WatchListedFolders(const LibraryItem& folder);
    const std::set<std::string>& WatchedFolders() const { return fWatchedFolders; }
    size_t ModifiedPathCount() const;

    // Drops the places after the current one.
    void DropForwardLocations();
    // Drops the places after the current one and adds `item`'s (null: the roots).
    void PushLocation(LibraryItem* item);
    void RemoveItemSubPathsFromUserStack(LibraryItem* entry, bool includeEntry);
    // A folder now lies at `to`: the places at and inside `from` follow it.
    void MoveLocations(const std::string& from, const std::string& to);
    const std::vector<LocationEntry>& History() const { return fHistory; }
    int HistoryIndex() const { return fHistoryIndex; }
    // Moves the current place, kept within the history.
    void SetHistoryIndex(int index);
    // The folder entry of a place; null for the roots and for a folder no longer in the tree.
    LibraryItem* LocationItem(const LocationEntry& location) const;
    LibraryItem* CurrentLocationItem() const;
    bool BackEnabled() const { return fBackEnabled; }
    bool ForwardEnabled() const { return fForwardEnabled; }

    // Starts a search on a worker unless one runs: the field is "label",
    // "framerate", "assets", "tags" or a property column. `more` continues after
    // the rows the last search consumed. False, with the search state as it
    // was, when none runs or the system gives no thread for it.
    bool StartSearch(const std::string& text, const std::string& field, bool more);
    // Leaves the search results: a running search stops after its current row.
    void StopSearch();
    bool IsSearching() const { return fSearching.load(); }
    bool IsShowingSearchResults() const { return fShowingSearchResults.load(); }
    bool SearchHitLimit() const { return fSearchHitLimit.load(); }
    // Whether the index refused the last search's query.
    bool SearchFailed() const { return fSearchFailed.load(); }
    int SearchResultCount() const { return fSearchResultCount.load(); }
    // The entries of the search last started, handed over once it has ended;
    // nothing while it runs or once they were taken, so that the late notice
    // of an earlier search shows none of its entries as the new one's.
    std::optional<std::vector<std::unique_ptr<LibraryItem>>> TakeSearchResults();

    // The criteria of a search text on a column: "|" and "," separate words, a
    // word after "-" or "~" excludes.
    static KQSQLiteDatabaseAgent::Criteria SearchCriteria(const std::string& text, const std::string& column);
    static std::string ColumnForField(const std::string& field);

    // Start the search worker and the scanner, throwing std::system_error when
    // the system has no thread to give. Tests replace it to see a start fail; null restores the default.
    using ThreadStarter = std::thread (*)(std::function<void()> body);
    static void SetSearchThreadStarter(ThreadStarter starter);
    static void SetScannerThreadStarter(ThreadStarter starter);

private:
    struct RootSnapshot {
        std::string fPath;
        bool fReadOnly;
    };

    void ScannerLoop();
    void ScanFolder(LibraryItem& copy);
    static int KindOfLinkedFolder(const std::string& target, const std::string& folder, const std::string& realFolder);
    void StopScanner();
    void Watch(const std::string& path);
    void Unwatch(const char* path);
    void ListAgainUnderNewNames(LibraryItem& folder);
    void SearchWorker(int search, std::string text, std::string field, std::vector<RootSnapshot> roots);
    void HandOverSearchResults(int search, std::vector<std::unique_ptr<LibraryItem>> entries);
    void ConvertRows(const KQSQLiteDatabaseAgent::SearchResults& rows, const std::vector<RootSnapshot>& roots,
                     std::vector<std::unique_ptr<LibraryItem>>& entries);
    void UpdateBackForward();
    void RemoveLocations(const std::function<bool(const LocationEntry&)>& gone);
    static std::thread StartStdThread(std::function<void()> body);
    static ThreadStarter sSearchThreadStarter;
    static ThreadStarter sScannerThreadStarter;

    Host& fHost;
    LibraryItem::Children fRootItems;

    mutable std::mutex fScanLock;
    std::condition_variable fScanWake;
    std::vector<std::unique_ptr<LibraryItem>> fScanQueue;     // copies waiting to be listed
    std::vector<std::unique_ptr<LibraryItem>> fScannedItems;  // listed copies waiting for the main thread
    std::atomic<bool> fStopScanner {false};
    bool fScannerWanted = false;  // from StartScanner to StopScanner, whether it runs or not
    std::thread fScannerThread;

    std::set<std::string> fWatchedFolders;
    mutable std::mutex fModifiedPathsLock;
    std::map<std::string, int64_t> fModifiedPaths;  // folder → time its first change was noticed
    bool fRefreshTimerRunning = false;

    std::vector<LocationEntry> fHistory {LocationEntry {}};  // starts at the roots
    int fHistoryIndex = 0;
    bool fBackEnabled = false;
    bool fForwardEnabled = false;

    std::thread fSearchThread;
    std::atomic<bool> fSearching {false};
    std::atomic<bool> fShowingSearchResults {false};
    std::atomic<bool> fSearchHitLimit {false};
    std::atomic<bool> fSearchFailed {false};
    std::atomic<int> fSearchResultCount {0};
    int fSearchNumber = 0;  // of the search last started; main thread only
    std::mutex fSearchResultsLock;
    int fSearchResultsNumber = 0;  // of the search whose entries wait in fSearchResults; 0: none wait
    std::vector<std::unique_ptr<LibraryItem>> fSearchResults;
};
