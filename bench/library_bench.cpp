// The content library's engine beside the tools that do the same work:
// indexing 100,000 files in 5,000 folders beside find piped into one sqlite3
// transaction (and an unchanged re-index on its own), the page of 500 rows that
// "tree, rock" asks of the 100,000 beside the same statement in the sqlite3 shell
// (with an FTS5 index of the labels for reference), 200 thumbnails of 4000x3000 JPEGs beside
// vipsthumbnail, and listing a 10,000-entry folder (in the process and by
// zavo-librarytool scan) beside find -maxdepth 1.
// The content is made once by make_library_tree.py in the scratch folder.
#include "barraystring.h"
#include "benchprocess.h"
#include "benchratio.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseupdatethread.h"
#include "librarycontentmodel.h"
#include "librarythumbnailloader.h"
#include "pf_baseimage.h"
#include "zavolibraryindexerthreadfactory.h"
#include "zavosqlitedatabaseagent.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

constexpr int kThumbnails = 200;
// The same two words are written out again in kSearchStatement and in the FTS5 query, so all three
// have to change together.
const char* const kTerms[] = {"tree", "rock"};

std::string Scratch(const std::string& name)
{
    return BenchScratchFile("library_bench", name);
}

// Makes the content on the first call and keeps it for later runs. The "flat" folder serves as the
// sign that it is there, so after a change to the generator the content folder has to be deleted
// by hand. Indexing uses its "tree" part, listing its "flat" part.
const std::string& ContentRoot()
{
    static const std::string root = [] {
        const std::string folder = Scratch("content");
        if (!std::filesystem::exists(folder + "/flat"))
            RunProgram({"python3", ZAVO_SOURCE_DIR "/bench/make_library_tree.py", folder});
        return folder;
    }();
    return root;
}

const std::string& ThumbnailFolder()
{
    static const std::string folder = [] {
        const std::string made = Scratch("jpegs");
        std::filesystem::create_directories(made);
        const std::string first = made + "/photo000.jpg";
        if (!std::filesystem::exists(first))
            RunProgram({"convert", "-size", "4000x3000", "plasma:", "-quality", "90", first});
        // Starts at 1, since photo000 is the original that the others are copied from. Just the
        // missing copies are made. All 200 files hold the same picture, so each costs the same to
        // decode.
        for (int i = 1; i < kThumbnails; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/photo%03d.jpg", i);
            if (!std::filesystem::exists(made + name))
                std::filesystem::copy_file(first, made + name);
        }
        return made;
    }();
    return folder;
}

// A new, empty index folder for one run.
std::string FreshIndexFolder(const std::string& name)
{
    const std::string folder = Scratch(name);
    // Deletes whatever an earlier run left under this name, so it must not be given the name of a
    // folder that is meant to last, such as "index_search".
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Indexes the "tree" folder into the index folder that was set last. Waiting for the thread makes
// the caller's time cover the whole work and not just the start of it, and keeps the local folder
// list alive until the thread is through.
void IndexContent()
{
    BArrayString folders;
    folders.Add(BString((ContentRoot() + "/tree").c_str()));
    auto* thread =
        KQSQLiteDatabaseUpdateThread::CreateNewThread(new ZavoLibraryIndexerThreadFactory, &folders, ePhase1);
    KQSQLiteDatabaseUpdateThread::Start(thread);
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

void BM_Index_Library(benchmark::State& state)
{
    ContentRoot();
    for (auto _ : state) {
        // The clock stands still while the old index is deleted and the agent is fetched, so each
        // iteration times a full indexing run into a new folder.
        state.PauseTiming();
        ZavoSQLiteDatabaseAgent::SetIndexFolder(FreshIndexFolder("index_ours"));
        ZavoDatabaseAgent();
        state.ResumeTiming();
        IndexContent();
    }
}
BENCHMARK(BM_Index_Library)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

void BM_Index_FindSqlite(benchmark::State& state)
{
    ContentRoot();
    // One stream feeds a single sqlite3 process: the table and BEGIN, an INSERT printed by find
    // for each entry, then COMMIT. Without the transaction sqlite3 would commit each row by
    // itself. The "sh" after the script fills $0, so folder and database arrive as $1 and $2.
    const std::string script =
        "{ echo 'CREATE TABLE resource(id INTEGER PRIMARY KEY, label TEXT, uri TEXT UNIQUE, isDir INT); BEGIN;'; "
        "find \"$1\" -mindepth 1 -printf \"INSERT INTO resource (label, uri, isDir) VALUES ('%f', 'file://%p', "
        "'%y');\\n\"; echo 'COMMIT;'; } | sqlite3 \"$2\"";
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder each time, because CREATE TABLE would fail on a database that already has
        // the table.
        const std::string database = FreshIndexFolder("index_reference") + "/reference.db";
        state.ResumeTiming();
        RunProgram({"sh", "-c", script, "sh", ContentRoot() + "/tree", database});
    }
}
BENCHMARK(BM_Index_FindSqlite)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

void BM_Reindex_Unchanged(benchmark::State& state)
{
    ZavoSQLiteDatabaseAgent::SetIndexFolder(FreshIndexFolder("index_unchanged"));
    // This first run fills the index outside the timing; the timed runs then meet the same files
    // again.
    IndexContent();
    for (auto _ : state)
        IndexContent();
}
BENCHMARK(BM_Reindex_Unchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The index of the reference run serves both searches, so that they read the same rows.
const std::string& SearchIndex()
{
    // Built on the first run and kept on disk for later ones, with the database file as the sign
    // that it is there.
    static const std::string folder = [] {
        const std::string made = Scratch("index_search");
        if (!std::filesystem::exists(made + "/LibraryIndex_1.db")) {
            std::filesystem::create_directories(made);
            ZavoSQLiteDatabaseAgent::SetIndexFolder(made);
            IndexContent();
        }
        return made;
    }();
    return folder;
}

// The page the panel asks for: a search gathers at most 500 entries.
const char* const kSearchStatement =
    "SELECT DISTINCT resource.* FROM resource WHERE (label LIKE '%tree%' OR label LIKE '%rock%')  ORDER BY label  "
    "COLLATE NOCASE LIMIT 500 OFFSET 0;";

void BM_Search_Library(benchmark::State& state)
{
    // Set here even though SearchIndex() may have done so: it skips that call when the database
    // already exists, and the indexing benchmarks have pointed the agent at folders of their own.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(SearchIndex());
    ZavoSQLiteDatabaseAgent agent = ZavoDatabaseAgent();
    KQSQLiteDatabaseAgent::SearchTerms terms;
    for (const char* term : kTerms)
        terms.Append(BString(term));
    size_t found = 0;
    for (auto _ : state) {
        // A new result list per round, so that rows do not pile up; the count is carried out of
        // the loop for the "rows" counter.
        KQSQLiteDatabaseAgent::SearchResults page;
        agent.Search(terms, nullptr, nullptr, page, LibraryContentModel::kSearchPageSize, 0);
        found = page.Count();
    }
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_Search_Library)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void BM_Search_SqliteShell(benchmark::State& state)
{
    const std::string database = SearchIndex() + "/LibraryIndex_1.db";
    // The time includes starting the shell and sqlite3 and printing the rows, which are thrown
    // away.
    for (auto _ : state)
        RunProgram({"sh", "-c", "sqlite3 \"$1\" \"$2\" > /dev/null", "sh", database, kSearchStatement});
}
BENCHMARK(BM_Search_SqliteShell)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

// For reference only: the same words through a full-text index of the labels.
void BM_Search_Fts5Shell(benchmark::State& state)
{
    const std::string database = Scratch("fts5.db");
    // Copied once from the search index, before the timing. If that index is rebuilt, this file
    // has to be deleted too, or it keeps the old labels.
    if (!std::filesystem::exists(database)) {
        RunProgram({"sh", "-c",
                    "sqlite3 \"$1\" \"ATTACH '$2' AS lib; CREATE VIRTUAL TABLE labels USING fts5(label); "
                    "INSERT INTO labels SELECT label FROM lib.resource;\"",
                    "sh", database, SearchIndex() + "/LibraryIndex_1.db"});
    }
    // MATCH finds whole words while LIKE finds parts of words: a label "treehouse" answers to
    // '%tree%' but not to the word tree. The two searches may therefore return different rows.
    for (auto _ : state)
        RunProgram({"sh", "-c", "sqlite3 \"$1\" \"SELECT label FROM labels WHERE labels MATCH 'tree OR rock' ORDER BY "
                                "label LIMIT 500;\" > /dev/null",
                    "sh", database});
}
BENCHMARK(BM_Search_Fts5Shell)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void BM_Thumbnails_Library(benchmark::State& state)
{
    const std::string folder = ThumbnailFolder();
    for (auto _ : state) {
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            void* data = nullptr;
            unsigned long size = 0;
            // The unloader gets back the very pointer and size that the loader filled in, and is
            // called just when loading succeeded.
            if (LibraryThumbnailLoader::ThumbnailLoaderProc(file.path().c_str(), &data, size))
                LibraryThumbnailLoader::ThumbnailUnloaderProc(nullptr, data, size);
        }
    }
}
BENCHMARK(BM_Thumbnails_Library)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

void BM_Thumbnails_Vips(benchmark::State& state)
{
    const std::string folder = ThumbnailFolder();
    const std::string out = Scratch("vips_out");
    std::filesystem::create_directories(out);
    // The star stands outside the quotes so that the shell expands it, while the folder's name
    // stays protected. vipsthumbnail puts each input's base name in place of %s.
    for (auto _ : state)
        RunProgram({"sh", "-c", "vipsthumbnail -s 128 -o \"$2/%s.png\" \"$1\"/*.jpg", "sh", folder, out});
}
BENCHMARK(BM_Thumbnails_Vips)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// Hands the scanner's one listing over, as the display's main thread does.
struct ListingHost : LibraryContentModel::Host {
    std::mutex fLock;
    std::condition_variable fWake;
    // Counts finished scans under fLock. The callbacks below that do nothing are there because the
    // interface requires them; this benchmark needs the scan notice alone.
    int fScans = 0;
    void WatchFolder(const char*) override {}
    void UnwatchFolder(const char*) override {}
    void StartRefreshTimer() override {}
    void StopRefreshTimer() override {}
    void RefreshFolder(LibraryItem*) override {}
    void SearchResultsWaiting() override {}
    void ScannedFoldersWaiting() override
    {
        std::lock_guard<std::mutex> hold(fLock);
        ++fScans;
        fWake.notify_all();
    }
};

void BM_ListFolder_Library(benchmark::State& state)
{
    // Declared before the model, which is built on it, and so destroyed after it.
    ListingHost host;
    LibraryContentModel model(host);
    LibraryItem* root = model.AddRoot((ContentRoot() + "/flat").c_str(), false);
    model.StartScanner();
    for (auto _ : state) {
        model.ListFolder(root);
        {
            std::unique_lock<std::mutex> hold(host.fLock);
            const int before = host.fScans;
            host.fWake.wait(hold, [&] { return host.fScans > before; });
        }
        // Merges the listing into the model's tree on the benchmark's own thread, once the lock
        // has been given back, and is part of the measured time.
        model.ProcessScannedFolders();
    }
    // The child list may be null if nothing was listed; the counter then shows 0.
    state.counters["entries"] = root->ChildList() ? static_cast<double>(root->ChildList()->size()) : 0;
}
BENCHMARK(BM_ListFolder_Library)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListFolder_Find(benchmark::State& state)
{
    // Prints type, modification time and path, so find has to read each entry's attributes and not
    // just its name.
    for (auto _ : state)
        RunProgram({"sh", "-c", "find \"$1\" -mindepth 1 -maxdepth 1 -printf '%y %T@ %p\\n' > /dev/null", "sh",
                    ContentRoot() + "/flat"});
}
BENCHMARK(BM_ListFolder_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tool as a user runs it: a process that lists the folder and prints it.
void BM_ListFolder_Tool(benchmark::State& state)
{
    for (auto _ : state)
        RunProgram({"sh", "-c", "\"$1\" scan \"$2\" > /dev/null", "sh", ZAVO_LIBRARY_TOOL, ContentRoot() + "/flat"});
}
BENCHMARK(BM_ListFolder_Tool)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fixes the wall clock for the lines without a reference: indexing and scanning happen on other
// threads, which the benchmark thread's processor time would miss.
void PrintSeconds(const RatioReporter& reporter, const char* label, const char* name, double goal)
{
    reporter.PrintSeconds(label, name, goal, RatioReporter::Clock::Real);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The references run in child processes: only the wall clock sees their work.
    const auto wall = RatioReporter::Clock::Real;
    reporter.PrintRatio("indexing 100,000 files", "BM_Index_Library", "BM_Index_FindSqlite", 3, wall);
    PrintSeconds(reporter, "unchanged re-index", "BM_Reindex_Unchanged", 1);
    reporter.PrintRatio("a page of \"tree, rock\" over 100,000 rows", "BM_Search_Library", "BM_Search_SqliteShell",
                        1.2, wall);
    reporter.PrintRatio("the same words through FTS5 (reference)", "BM_Search_Library", "BM_Search_Fts5Shell", 0,
                        wall);
    reporter.PrintRatio("200 thumbnails of 4000x3000 JPEGs", "BM_Thumbnails_Library", "BM_Thumbnails_Vips", 2, wall);
    PrintSeconds(reporter, "listing and merging 10,000 entries", "BM_ListFolder_Library", 1);
    reporter.PrintRatio("listing 10,000 entries", "BM_ListFolder_Library", "BM_ListFolder_Find", 3, wall);
    reporter.PrintRatio("zavo-librarytool scan of 10,000 entries", "BM_ListFolder_Tool", "BM_ListFolder_Find", 3, wall);
    benchmark::Shutdown();
    return 0;
}
