// Drives the content library's engine without a display:
//   zavo-librarytool [--db DIR] [--sql] index ROOT...    brings the index up to date for the folders
//   zavo-librarytool [--db DIR] [--sql] search WORD...   lists indexed entries whose label holds a word
//   zavo-librarytool scan DIR                            lists a folder as the library shows it
//   zavo-librarytool thumb FILE OUT                      writes the library's thumbnail of a file
// --db names the folder of the index file (LibraryIndex_1.db; default: the current folder);
// --sql prints every statement run on the index, with its values written in.
#include "barraystring.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseupdatethread.h"
#include "librarycontentmodel.h"
#include "libraryindexprogress.h"
#include "librarythumbnailloader.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "zavolibraryindexerthreadfactory.h"
#include "zavosqlitedatabaseagent.h"

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns the exit status for a wrong command line, so that callers can write "return Usage();".
// Failures during the work itself end with 1.
int Usage()
{
    std::fprintf(stderr, "usage: zavo-librarytool [--db DIR] [--sql] index ROOT... | search WORD... | scan DIR | "
                         "thumb FILE OUT\n");
    return 2;
}

// Shared by the statement trace and the progress lines of Index, so that a line from one thread is
// not mixed with a line from another.
std::mutex gPrintLock;

void PrintStatement(const std::string& sql)
{
    std::lock_guard<std::mutex> hold(gPrintLock);
    std::printf("%s\n", sql.c_str());
}

// Ends with status 1 when a root is no folder or the index refused rows (a full
// disk, say): those files are not in the index.
int Index(const std::vector<std::string>& roots)
{
    // Remembers a refused root while the remaining ones are still indexed; the run then ends with
    // 1 even if everything else went well.
    int status = 0;
    BArrayString folders;
    for (const std::string& root : roots) {
        // Makes the path independent of the current folder and drops "." and ".." parts: from
        // /home/u, "./pics/../art" becomes /home/u/art. This works on the text alone and does not
        // resolve symbolic links.
        const std::string folder = std::filesystem::absolute(root).lexically_normal().string();
        std::error_code error;
        // With the error_code argument a path that cannot be examined gives false instead of an
        // exception, and is reported like any other non-folder.
        if (!std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr, "zavo-librarytool: cannot index %s: no folder\n", folder.c_str());
            status = 1;
            continue;
        }
        folders.Add(BString(folder.c_str()));
    }
    // main requires at least one root, so an empty list means that all were refused and status is
    // already 1.
    if (folders.Count() == 0)
        return status;
    KQSQLiteDatabase* index = ZavoDatabaseAgent().Database();
    // Taken before the thread starts, so that the comparison at the end sees only the batches that
    // failed during this run.
    const uint64_t failedBefore = index->FailedBatchCount();
    // The folder list is passed by address; it lives in this function until the wait further down
    // has returned.
    auto* thread =
        KQSQLiteDatabaseUpdateThread::CreateNewThread(new ZavoLibraryIndexerThreadFactory, &folders, ePhase1);
    if (!KQSQLiteDatabaseUpdateThread::Start(thread))
        return 1;
    std::string shown;
    // Polls every 50 ms for progress. A folder that is entered and left between two polls is not
    // printed.
    while (KQSQLiteDatabaseUpdateThread::LiveThreadCount() > 0) {
        const LibraryIndexProgress::State state = LibraryIndexProgress::Current();
        const std::string line = "phase " + std::to_string(state.fPhase + 1) + ": " + state.fFolder;
        // Prints a line only when it differs from the last one shown, so a long stay in one folder
        // gives a single line. fPhase counts from 0 and is shown from 1.
        if (state.fRunningRequests > 0 && line != shown) {
            std::lock_guard<std::mutex> hold(gPrintLock);
            std::fprintf(stderr, "%s\n", line.c_str());
            shown = line;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The failure count is compared only after this wait, since work still running could raise it.
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    if (index->FailedBatchCount() != failedBefore) {
        std::fprintf(stderr, "zavo-librarytool: cannot write %s in full\n", ZavoSQLiteDatabaseAgent::IndexPath().c_str());
        return 1;
    }
    return status;
}

// main accepts a search without words, so the terms may be empty here.
int Search(const std::vector<std::string>& words)
{
    KQSQLiteDatabaseAgent::SearchTerms terms;
    for (const std::string& word : words)
        terms.Append(BString(word.c_str()));
    ZavoSQLiteDatabaseAgent agent = ZavoDatabaseAgent();
    // Fetches page after page until one comes back short. If the page size were 100, 250 hits
    // would take offsets 0, 100 and 200, the last page holding 50; exactly 200 hits would need a
    // third, empty page to end the loop.
    for (int offset = 0;; offset += LibraryContentModel::kSearchPageSize) {
        KQSQLiteDatabaseAgent::SearchResults page;
        if (agent.Search(terms, nullptr, nullptr, page, LibraryContentModel::kSearchPageSize, offset) != 0) {
            std::fprintf(stderr, "The index could not be searched.\n");
            return 1;
        }
        for (const KQSQLiteDatabaseAgent::SearchResult& result : page)
            std::printf("%s\t%s\n", result.label.String(), result.uri.String());
        if (page.Count() < static_cast<size_t>(LibraryContentModel::kSearchPageSize))
            return 0;
    }
}

// Waits for the scanner's one listing.
struct ScanHost : LibraryContentModel::Host {
    std::mutex fLock;
    std::condition_variable fWake;
    // Guarded by fLock. It stays true once set, so a listing that finishes before Scan starts
    // waiting is not missed.
    bool fScanned = false;

    // One listing needs no watching, timer or refresh, so these callbacks do nothing.
    void WatchFolder(const char*) override {}
    void UnwatchFolder(const char*) override {}
    void StartRefreshTimer() override {}
    void StopRefreshTimer() override {}
    void RefreshFolder(LibraryItem*) override {}
    void SearchResultsWaiting() override {}
    void ScannedFoldersWaiting() override
    {
        std::lock_guard<std::mutex> hold(fLock);
        fScanned = true;
        fWake.notify_all();
    }
};

int Scan(const char* folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "zavo-librarytool: cannot list %s: no folder\n", folder);
        return 1;
    }
    // Declared before the model, which is given a reference to it, so that the host is destroyed
    // after the model.
    ScanHost host;
    LibraryContentModel model(host);
    LibraryItem* root = model.AddRoot(folder, false);
    // Without a running scanner nothing would set fScanned and the wait below would not end, so a
    // failed start returns here.
    if (!model.StartScanner()) {
        std::fprintf(stderr, "zavo-librarytool: cannot list %s: no scanner thread\n", folder);
        return 1;
    }
    model.ListFolder(root);
    {
        // The block releases fLock before the model is called again; a callback to
        // ScannedFoldersWaiting from this thread would otherwise lock the same mutex twice.
        std::unique_lock<std::mutex> hold(host.fLock);
        host.fWake.wait(hold, [&] { return host.fScanned; });
    }
    // The notification only says that a listing is waiting; this call brings it into the tree, so
    // the children are read after it.
    model.ProcessScannedFolders();
    // A null list ends with status 1, while an empty one prints nothing and ends with 0.
    if (!root->ChildList())
        return 1;
    for (const std::unique_ptr<LibraryItem>& child : *root->ChildList())
        std::printf("%d\t%s\n", child->fType, child->fPath.Buffer());
    return 0;
}

int Thumb(const char* file, const char* out)
{
    void* data = nullptr;
    unsigned long size = 0;
    if (!LibraryThumbnailLoader::ThumbnailLoaderProc(file, &data, size)) {
        std::fprintf(stderr, "zavo-librarytool: no thumbnail for %s\n", file);
        return 1;
    }
    // The loader hands the image over as an untyped pointer; owning it here frees it whether or
    // not saving succeeds.
    std::unique_ptr<PF_BaseImage> image(static_cast<PF_BaseImage*>(data));
    if (PF_ImageIo::SaveImage(out, image.get()) != PF_ImageIo::kOK) {
        std::fprintf(stderr, "zavo-librarytool: cannot write %s\n", out);
        return 1;
    }
    std::printf("%dx%d\t%lu\n", image->fWidth, image->fHeight, size);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write fails with EFBIG and is reported, instead of
    // the process ending without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string database = ".";
    bool sql = false;
    int next = 1;
    // Options come before the command, and the first word without a dash ends them. For "--db idx
    // search cat" the loop stops at index 3, leaving "search" as the command and "cat" as its
    // argument.
    for (; next < argc && argv[next][0] == '-'; ++next) {
        if (std::strcmp(argv[next], "--sql") == 0)
            sql = true;
        else if (std::strcmp(argv[next], "--db") == 0 && next + 1 < argc)
            database = argv[++next];
        else
            return Usage();
    }
    if (next >= argc)
        return Usage();
    const std::string command = argv[next++];
    const std::vector<std::string> arguments(argv + next, argv + argc);
    // scan and thumb are handled before main opens the index, so neither depends on --db.
    if (command == "scan")
        return arguments.size() == 1 ? Scan(arguments[0].c_str()) : Usage();
    if (command == "thumb")
        return arguments.size() == 2 ? Thumb(arguments[0].c_str(), arguments[1].c_str()) : Usage();
    // From here on the command is either "index" or "search", which the choice in the last line
    // relies on.
    if ((command != "index" && command != "search") || (command == "index" && arguments.empty()))
        return Usage();
    // Comes before main first asks for the database, so that the index is opened in the chosen
    // folder.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(database);
    KQSQLiteDatabase* index = ZavoDatabaseAgent().Database();
    if (!index->IsOpen()) {
        std::fprintf(stderr, "zavo-librarytool: cannot open %s\n", ZavoSQLiteDatabaseAgent::IndexPath().c_str());
        return 1;
    }
    // Set after opening, so only statements run from here on are printed.
    if (sql)
        index->SetTrace(PrintStatement);
    return command == "index" ? Index(arguments) : Search(arguments);
}
