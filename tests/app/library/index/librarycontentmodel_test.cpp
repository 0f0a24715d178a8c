/*
 * Tests the library model end to end: kinds of files, listing of folders, watches and refreshes,
 * history of places, and searches. Listing and searching run on worker threads, which tell the
 * host that results wait; the test then merges or takes them on its own thread, as a display
 * would. FakeHost counts those notices and records the watches and timer calls, while real scratch
 * folders supply the files. Times are passed in as plain seconds, so no test has to sleep through
 * a quiet period. Listing a folder anew replaces the entries below it, and pointers to those have
 * to be fetched again.
 */
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseupdatethread.h"
#include "librarycontentmodel.h"
#include "librarytestsupport.h"
#include "zavosqlitedatabaseagent.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what the model asks of its display and lets a test wait for the workers.
struct FakeHost : LibraryContentModel::Host {
    std::vector<std::string> watched, unwatched;
    int timerStarts = 0, timerStops = 0;
    // The lock guards the two counters that the workers raise. The watch lists and timer counts
    // are written without it.
    std::mutex lock;
    std::condition_variable wake;
    int scannedWaiting = 0, searchesWaiting = 0;
    // The model needs its host when it is made, so this is filled in afterwards and has to be set
    // before a refresh can be asked for.
    LibraryContentModel* model = nullptr;

    void WatchFolder(const char* path) override { watched.push_back(path); }
    void UnwatchFolder(const char* path) override { unwatched.push_back(path); }
    void StartRefreshTimer() override { ++timerStarts; }
    void StopRefreshTimer() override { ++timerStops; }
    // Passing the request straight back to the model makes a due refresh go all the way to a
    // queued listing.
    void RefreshFolder(LibraryItem* entry) override { model->RefreshDir(entry); }
    void ScannedFoldersWaiting() override
    {
        std::lock_guard<std::mutex> hold(lock);
        ++scannedWaiting;
        wake.notify_all();
    }
    void SearchResultsWaiting() override
    {
        std::lock_guard<std::mutex> hold(lock);
        ++searchesWaiting;
        wake.notify_all();
    }
    void WaitForScans(int count)
    {
        std::unique_lock<std::mutex> hold(lock);
        // The count is the total since the host was made and not the number since the last wait. A
        // notice that came before the wait is therefore not missed, and tests keep a running
        // number that they raise by one for each scan.
        wake.wait(hold, [&] { return scannedWaiting >= count; });
    }
    void WaitForSearches(int count)
    {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [&] { return searchesWaiting >= count; });
    }
};

std::vector<std::string> Names(const LibraryItem::Children* children)
{
    std::vector<std::string> names;
    // A folder that was never listed has no child list and gives no names, the same as an empty
    // one. Where that difference matters, a test looks at ChildList itself.
    if (children) {
        for (const auto& child : *children)
            names.push_back(std::string(child->fPath.Name().Buffer()) + ":" + std::to_string(child->fType));
    }
    return names;
}

struct ModelFixture : ::testing::Test {
    ScratchFolder prefs;
    ScratchFolder library;
    ScratchFolder elsewhere;
    // The host is declared before the model and so is destroyed after it; the model refers to it
    // as long as it lives.
    FakeHost host;
    std::unique_ptr<LibraryContentModel> model;

    void SetUp() override
    {
        // The index folder is set before the model is made, so that what the model writes goes to
        // the scratch index of this test.
        ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
        model = std::make_unique<LibraryContentModel>(host);
        host.model = model.get();
    }
    void TearDown() override
    {
        // The order matters: the model goes first so that it asks for no new work, then the update
        // thread finishes what it has. After that the index folder can change without a running
        // update writing to the wrong index.
        model->Detach();
        model.reset();
        KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
        // The update thread is shared through static calls, so it is attached again for the next
        // test.
        KQSQLiteDatabaseUpdateThread::Attach();
        ZavoSQLiteDatabaseAgent::SetIndexFolder(".");
    }
    // Lists the entry and merges the result, as the display does on its main thread.
    void List(LibraryItem* entry, int& scans)
    {
        // A scanner has to be running, or the wait below does not end. The notice comes before the
        // merge: until ProcessScannedFolders is called, the tree is unchanged.
        model->ListFolder(entry);
        host.WaitForScans(++scans);
        model->ProcessScannedFolders();
    }
};

}  // namespace

TEST(LibraryContentModel, KindsComeFromTheExtensionThenTheMediaType)
{
    ScratchFolder scratch;
    struct Case {
        const char* name;
        int kind;
    };
    const Case cases[] = {
        {"a.zavo", LibraryItem::LIBITEM_COMPRESSED_DOCUMENT}, {"B.ZAVOPROJ", LibraryItem::LIBITEM_DOCUMENT},
        {"c.orva", LibraryItem::LIBITEM_LEGACY_DOCUMENT},     {"d.brellartx", LibraryItem::LIBITEM_BRELLART_DOCUMENT},
        {"e.dorv", LibraryItem::LIBITEM_DORV_DOCUMENT},       {"f.glintreel", LibraryItem::LIBITEM_GLINTREEL_DOCUMENT},
        {"g.orviastyle", LibraryItem::LIBITEM_STYLE},         {"h.zavoaction", LibraryItem::LIBITEM_ACTION},
        {"i.jpeg", LibraryItem::LIBITEM_IMAGE},               {"j.mov", LibraryItem::LIBITEM_VIDEO},
        {"k.wav", LibraryItem::LIBITEM_AUDIO},                {"l.txt", LibraryItem::LIBITEM_NONE},
        {"folder.zavo/", LibraryItem::LIBITEM_FOLDER},        {"missing.zavo", LibraryItem::LIBITEM_NONE},
        {"pipe.zavo|", LibraryItem::LIBITEM_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // The last character is a mark for the test and not part of the name: "folder.zavo/" makes
        // a folder called folder.zavo, which shows that being a folder outweighs the extension.
        // "pipe.zavo|" makes a pipe that has a document's extension and still counts as no
        // content.
        const bool special = name.back() == '/' || name.back() == '|';  // a folder or a pipe
        const std::string path = scratch / (special ? name.substr(0, name.size() - 1) : name);
        if (name.back() == '/')
            MakeFolder(path);
        else if (name.back() == '|')
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (name != "missing.zavo")
            WriteFile(path);
        EXPECT_EQ(LibraryContentModel::LibraryFileTypeForPath(PF_Path(path.c_str())), c.kind);
    }
}

TEST_F(ModelFixture, ListsContentAndLeavesThumbnailsDataAndHiddenEntriesOut)
{
    const std::string root = library.Path();
    for (const char* name : {"Walk.zavo", "Walk.png", "Sky.png", "notes.txt", ".hidden.png", "_LibraryData/t.png",
                             "sub/deeper/clip.mp4", "sub/song.wav"})
        WriteFile(root + "/" + name);
    // The links cover different targets: a file outside the location, which is listed, and a
    // folder outside, the location itself and a pipe, which are not.
    WriteFile(elsewhere / "far.zavostyle");
    MakeFolder(elsewhere / "outside");
    ASSERT_EQ(symlink((elsewhere / "far.zavostyle").c_str(), (root + "/link.zavostyle").c_str()), 0);
    ASSERT_EQ(symlink((elsewhere / "outside").c_str(), (root + "/outlink").c_str()), 0);
    // Listing a link back to the root would put the root inside itself, and opening folders could
    // go on without end.
    ASSERT_EQ(symlink(root.c_str(), (root + "/self").c_str()), 0);
    ASSERT_EQ(mkfifo((root + "/pipe.zavo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((elsewhere / "far.png").c_str(), 0600), 0);
    ASSERT_EQ(symlink((elsewhere / "far.png").c_str(), (root + "/pipelink.png").c_str()), 0);

    LibraryItem* top = model->AddRoot(root.c_str(), true);
    // No StartScanner call is made here, so the scans that List waits for depend on Attach.
    model->Attach();
    int scans = 0;
    List(top, scans);
    // Walk.png is missing because Walk.zavo stands beside it and it counts as its thumbnail;
    // Sky.png has no such document and is listed as a picture. The order is by bytes, with
    // capitals before small letters.
    EXPECT_EQ(Names(top->ChildList()), (std::vector<std::string> {"Sky.png:11", "Walk.zavo:8",
                                                                  "link.zavostyle:9", "sub:2"}))
        << "a link to a file is listed under the link's own path; pipes are no content";
    EXPECT_FALSE(top->fRefreshing);
    for (const auto& child : *top->ChildList()) {
        // The read-only mark was given to the root alone and has been passed on to its entries.
        EXPECT_TRUE(child->fReadOnly);
        EXPECT_EQ(child->fParent, top);
    }
    EXPECT_STREQ((*top->ChildList())[2]->fPath.Buffer(), (root + "/link.zavostyle").c_str());
    const LibraryItem* walk = (*top->ChildList())[1].get();
    struct stat status;
    ASSERT_EQ(stat(walk->fPath.Buffer(), &status), 0);
    EXPECT_EQ(walk->fModTime, static_cast<uint32_t>(status.st_mtim.tv_sec));
    EXPECT_EQ(walk->fFileSize, 1);
    EXPECT_LE(walk->fCreationTime, static_cast<int32_t>(status.st_mtim.tv_sec)) << "born no later than changed";

    LibraryItem* sub = (*top->ChildList())[3].get();
    // Folders are listed one level at a time: "deeper" is an entry after this call but has no
    // children until it is listed itself.
    List(sub, scans);
    EXPECT_EQ(Names(sub->ChildList()), (std::vector<std::string> {"deeper:2", "song.wav:13"}));
    LibraryItem* deeper = (*sub->ChildList())[0].get();
    List(deeper, scans);
    EXPECT_EQ(LibraryContentModel::LibraryItemWithPath(PF_Path((root + "/sub/deeper/clip.mp4").c_str()),
                                                       &model->Roots()),
              (*deeper->ChildList())[0].get());
    // A watch is set when a folder is listed and not when it is found, so three listings give
    // three watches in that order.
    EXPECT_EQ(host.watched, (std::vector<std::string> {root, root + "/sub", root + "/sub/deeper"}));

    // From here on walk, sub and deeper point to entries that have been replaced and must not be
    // used.
    List(top, scans);  // listing the root again replaces the listed tree below it
    EXPECT_EQ(LibraryContentModel::LibraryItemWithPath(PF_Path((root + "/sub/deeper/clip.mp4").c_str()),
                                                       &model->Roots()),
              nullptr);
    EXPECT_EQ(host.watched.size(), 3u) << "a folder is watched once";
}

TEST_F(ModelFixture, APictureBesideALinkThatLeadsToNoFileIsListed)
{
    const std::string root = library.Path();
    for (const char* name : {"Walk.png", "Sky.png", "Clip.png"})
        WriteFile(root + "/" + name);
    WriteFile(elsewhere / "far.zavo");
    ASSERT_EQ(mkfifo((elsewhere / "pipe").c_str(), 0600), 0);
    // The three documents are links to a missing target, to a pipe and to a real file. The first
    // two are no documents, so their pictures stand for themselves; Clip.png alone gives way to
    // its document.
    for (const auto& [name, target] : std::vector<std::pair<std::string, std::string>> {
             {"Walk.zavo", "nowhere.zavo"}, {"Sky.zavo", elsewhere / "pipe"}, {"Clip.zavo", elsewhere / "far.zavo"}})
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0) << name;
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->Attach();
    int scans = 0;
    List(top, scans);
    EXPECT_EQ(Names(top->ChildList()), (std::vector<std::string> {"Clip.zavo:8", "Sky.png:11", "Walk.png:11"}))
        << "only a document a link leads to makes a picture its thumbnail";
}

TEST_F(ModelFixture, ChangesWithinTheQuietPeriodRefreshOnce)
{
    const std::string root = library.Path();
    WriteFile(root + "/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    // Two changes of one folder make one note, and the time of the first one counts: it is due at
    // 1000 + 5 = 1005, not at 1008. A folder that keeps changing is thus still refreshed.
    model->PathModified(root.c_str(), 1000);
    model->PathModified(root.c_str(), 1003);
    EXPECT_EQ(model->ModifiedPathCount(), 1u);
    EXPECT_EQ(host.timerStarts, 1);
    model->RefreshTick(1004);
    EXPECT_FALSE(top->fRefreshing) << "4 s after the first change: not yet";
    model->RefreshTick(1005);
    EXPECT_TRUE(top->fRefreshing);
    // No scanner runs in this test, so the queued folder stays in the queue and can be counted.
    EXPECT_EQ(model->WaitingFolderCount(), 1u);
    model->RefreshDir(top);
    EXPECT_EQ(model->WaitingFolderCount(), 1u) << "a folder already refreshing is not queued again";
    model->RefreshTick(1010);
    // With no changed folder left to wait for, the timer has been stopped by this tick.
    EXPECT_EQ(host.timerStops, 1);

    // A path that does not exist ends its watch at once and is not noted as changed itself. No
    // entry of the tree is its parent folder on record with a pending refresh afterwards either,
    // as the count of 0 shows.
    model->PathModified((root + "/nothing").c_str(), 1020);
    EXPECT_EQ(host.unwatched, (std::vector<std::string> {root + "/nothing"}));
    EXPECT_EQ(model->ModifiedPathCount(), 0u);
    // The path names a file, so the note is made for the folder that holds it.
    model->DidModifyPath((root + "/a.zavo").c_str(), 1030);
    EXPECT_EQ(model->ModifiedPathCount(), 1u) << "a written file changes its folder";
}

TEST_F(ModelFixture, AFolderThatWentStopsItsWatchAndLeavesTheTreeWithItsParentsNextListing)
{
    const std::string root = library.Path();
    WriteFile(root + "/sub/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    List((*top->ChildList())[0].get(), scans);
    std::filesystem::remove_all(root + "/sub");
    // The folder is gone already, so its watch ends here and the change is noted for its parent,
    // which the tick five seconds later refreshes.
    model->PathModified((root + "/sub").c_str(), 2000);
    EXPECT_EQ(host.unwatched, (std::vector<std::string> {root + "/sub"}));
    model->RefreshTick(2005);
    EXPECT_TRUE(top->fRefreshing) << "the parent of a folder that went is listed again";
    // The tick started this scan through the host's RefreshFolder, so it is counted like one
    // started by List, and the result has to be merged by hand.
    host.WaitForScans(++scans);
    model->ProcessScannedFolders();
    // The child list exists and is empty: the root has been listed and nothing was found in it.
    EXPECT_TRUE(top->ChildList()->empty());
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

// A watch ends with a folder that went and with the display's window; a
// folder listed afterwards is watched anew, and its changes start the timer again.
TEST_F(ModelFixture, FoldersListedAfterTheirWatchEndedAreWatchedAnew)
{
    const std::string root = library.Path();
    WriteFile(root + "/sub/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    List((*top->ChildList())[0].get(), scans);
    ASSERT_EQ(host.watched, (std::vector<std::string> {root, root + "/sub"}));
    const auto watches = [&](const std::string& path) { return std::count(host.watched.begin(), host.watched.end(), path); };

    std::filesystem::remove_all(root + "/sub");
    model->PathModified((root + "/sub").c_str(), 2000);
    model->RefreshTick(2005);
    host.WaitForScans(++scans);
    model->ProcessScannedFolders();
    WriteFile(root + "/sub/b.zavo");
    // The parent is listed first, because the old entry for the folder left the tree and a new one
    // has to be made before it can be listed.
    List(top, scans);
    List((*top->ChildList())[0].get(), scans);
    EXPECT_EQ(watches(root + "/sub"), 2) << "a folder that came back";

    // This change starts the timer, so that Detach has a running timer to end.
    model->PathModified(root.c_str(), 3000);
    model->Detach();
    model->Attach();
    // The count is taken after Attach, so the check sees the start caused by the next change and
    // nothing earlier. A model that still believed its timer to be running would start none.
    const int starts = host.timerStarts;
    model->PathModified(root.c_str(), 4000);
    EXPECT_EQ(host.timerStarts, starts + 1) << "the timer went with the window";
    List(top, scans);
    EXPECT_EQ(watches(root), 2) << "the watches went with the window";
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

// A folder noted as changed that goes before its refresh is watched no more
// (no later change of its own may come to say so): one made again under its
// name is watched anew once listed.
TEST_F(ModelFixture, AFolderGoneBeforeItsRefreshIsWatchedAnewWhenItComesBack)
{
    const std::string root = library.Path();
    WriteFile(root + "/sub/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    List((*top->ChildList())[0].get(), scans);
    model->PathModified((root + "/sub").c_str(), 2000);
    // The folder goes after its change was noted and before the refresh is due, so it is the tick,
    // and not PathModified, that finds it missing. It then ends the watch and has the parent
    // listed instead.
    std::filesystem::remove_all(root + "/sub");
    model->RefreshTick(2005);
    EXPECT_EQ(host.unwatched, (std::vector<std::string> {root + "/sub"}));
    host.WaitForScans(++scans);
    model->ProcessScannedFolders();

    // The folder comes back under the same name. If the model still had the old path among its
    // watched folders, the second watch would not be asked for.
    WriteFile(root + "/sub/b.zavo");
    List(top, scans);
    List((*top->ChildList())[0].get(), scans);
    EXPECT_EQ(std::count(host.watched.begin(), host.watched.end(), root + "/sub"), 2);
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

// A folder that is gone by the time it is listed gets no watch, so that it is
// watched once it comes back and is listed again.
TEST_F(ModelFixture, AFolderGoneByItsListingIsWatchedWhenItComesBack)
{
    const std::string root = library.Path();
    WriteFile(root + "/sub/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    std::filesystem::remove_all(root + "/sub");
    // The entry is still in the tree although its folder is gone from the disk. The scan ends with
    // a notice all the same, so the wait returns.
    List((*top->ChildList())[0].get(), scans);
    EXPECT_EQ(std::count(host.watched.begin(), host.watched.end(), root + "/sub"), 0);

    WriteFile(root + "/sub/b.zavo");
    List(top, scans);
    List((*top->ChildList())[0].get(), scans);
    // Had the failed listing recorded the folder as watched, this listing would ask for no watch
    // and the count would stay 0.
    EXPECT_EQ(std::count(host.watched.begin(), host.watched.end(), root + "/sub"), 1);
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

// A folder made again under a renamed folder's old name is another folder,
// which needs a watch of its own.
TEST_F(ModelFixture, AFolderMadeUnderARenamedFoldersOldNameIsWatched)
{
    const std::string root = library.Path();
    WriteFile(root + "/Props/Set/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    LibraryItem* props = (*top->ChildList())[0].get();
    List(props, scans);
    // Both folders have to be listed before the rename, since listing is what gives them the
    // watches that the rename must move.
    List((*props->ChildList())[0].get(), scans);
    std::filesystem::rename(root + "/Props", root + "/Sets");
    // The caller changes the paths of the entry and of the entries below it first. FolderRenamed
    // then gets the old path as text and reads the new one from the entry.
    props->fPath = (root + "/Sets").c_str();
    (*props->ChildList())[0]->fPath = (root + "/Sets/Set").c_str();
    model->FolderRenamed((root + "/Props").c_str(), *props);
    EXPECT_EQ(model->WatchedFolders(), (std::set<std::string> {root, root + "/Sets", root + "/Sets/Set"}));
    // The model's set now names the new paths, and the host was told to end the watch of the inner
    // folder under its old path.
    EXPECT_EQ(std::count(host.unwatched.begin(), host.unwatched.end(), root + "/Props/Set"), 1);

    std::filesystem::create_directories(root + "/Props");
    List(top, scans);
    // The entries were made anew by the listing, so the folder is looked up by its path.
    for (const std::unique_ptr<LibraryItem>& entry : *top->ChildList())
        if (std::string(entry->fPath.Buffer()) == root + "/Props")
            List(entry.get(), scans);
    // The first watch belonged to the folder that is now Sets, the second to the new folder under
    // the old name.
    EXPECT_EQ(std::count(host.watched.begin(), host.watched.end(), root + "/Props"), 2);
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

TEST_F(ModelFixture, AFolderRenamedWhileItIsListedIsListedUnderItsNewName)
{
    const std::string root = library.Path();
    WriteFile(root + "/Props/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    auto folder = std::make_unique<LibraryItem>();
    folder->fPath = (root + "/Props").c_str();
    folder->fType = LibraryItem::LIBITEM_FOLDER;
    LibraryItem* props = folder.get();
    // The entry is put into the tree by hand, so no scan is needed before the one under test.
    top->AddChild(std::move(folder));
    model->ListFolder(props);  // waits for the scanner
    // No scanner runs yet, so the request is certain to be waiting while the folder is renamed.
    // Starting the scanner earlier would leave the order to chance.
    std::filesystem::rename(root + "/Props", root + "/Sets");
    props->fPath = (root + "/Sets").c_str();
    model->FolderRenamed((root + "/Props").c_str(), *props);
    model->StartScanner();
    host.WaitForScans(1);
    model->ProcessScannedFolders();
    // The first scan may have been made for the old path and be of no use, in which case the model
    // has queued another one. The test takes either course and checks the end state.
    if (model->WaitingFolderCount() > 0) {  // the listing under the new name
        host.WaitForScans(2);
        model->ProcessScannedFolders();
    }
    EXPECT_FALSE(props->fRefreshing);
    ASSERT_NE(props->ChildList(), nullptr);
    EXPECT_EQ(Names(props->ChildList()), (std::vector<std::string> {"a.zavo:" + std::to_string(LibraryItem::LIBITEM_COMPRESSED_DOCUMENT)}));
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

TEST_F(ModelFixture, PruningTheHistoryKeepsTheFolderItself)
{
    LibraryItem* top = model->AddRoot("/lib", false);
    auto folder = std::make_unique<LibraryItem>();
    folder->fPath = "/lib/a";
    folder->fType = LibraryItem::LIBITEM_FOLDER;
    auto inner = std::make_unique<LibraryItem>();
    inner->fPath = "/lib/a/b";
    inner->fType = LibraryItem::LIBITEM_FOLDER;
    auto neighbour = std::make_unique<LibraryItem>();
    neighbour->fPath = "/lib/ab";
    neighbour->fType = LibraryItem::LIBITEM_FOLDER;
    // The plain pointers are taken before the entries are moved into the tree, which owns them
    // from then on.
    LibraryItem* a = folder.get();
    LibraryItem* b = inner.get();
    LibraryItem* ab = neighbour.get();
    a->AddChild(std::move(inner));
    top->AddChild(std::move(folder));
    top->AddChild(std::move(neighbour));
    // The history is now: 0 the roots, 1 /lib, 2 /lib/ab, 3 /lib/a, 4 /lib/a/b, and the last is
    // current.
    model->PushLocation(top);
    model->PushLocation(ab);
    model->PushLocation(a);
    model->PushLocation(b);
    EXPECT_TRUE(model->BackEnabled());
    // With false the places below the folder go and the folder itself stays. The current place 4
    // is removed, so the index falls back to 3, which is /lib/a.
    model->RemoveItemSubPathsFromUserStack(a, false);
    ASSERT_EQ(model->History().size(), 4u) << "the roots, /lib, /lib/ab and /lib/a";
    EXPECT_EQ(model->LocationItem(model->History()[2]), ab) << "a name that only begins alike stays";
    EXPECT_EQ(model->CurrentLocationItem(), a);
    EXPECT_EQ(model->HistoryIndex(), 3);
    EXPECT_FALSE(model->ForwardEnabled());
    // With true the folder's own place goes as well, which leaves three places with /lib/ab as the
    // current one.
    model->RemoveItemSubPathsFromUserStack(a, true);
    EXPECT_EQ(model->History().size(), 3u);
    EXPECT_EQ(model->CurrentLocationItem(), ab);
    model->RemovePathFromWatchedFolders("/lib");
    EXPECT_TRUE(model->WatchedFolders().empty());
}

TEST_F(ModelFixture, TheHistoryStartsAtTheRootsAndDropsItsForwardPlacesOnANewOne)
{
    LibraryItem* top = model->AddRoot("/lib", false);
    std::vector<LibraryItem*> folders;
    for (const char* path : {"/lib/A", "/lib/B", "/lib/C"}) {
        auto folder = std::make_unique<LibraryItem>();
        folder->fPath = path;
        folder->fType = LibraryItem::LIBITEM_FOLDER;
        folders.push_back(folder.get());
        top->AddChild(std::move(folder));
    }
    ASSERT_EQ(model->History().size(), 1u);
    // The first place stands for the list of roots and has no entry, so a null result here is a
    // valid place and no error.
    EXPECT_EQ(model->CurrentLocationItem(), nullptr);
    EXPECT_FALSE(model->BackEnabled());
    model->PushLocation(folders[0]);
    model->PushLocation(folders[1]);
    EXPECT_EQ(model->HistoryIndex(), 2);
    model->SetHistoryIndex(model->HistoryIndex() - 1);
    model->SetHistoryIndex(model->HistoryIndex() - 1);
    EXPECT_TRUE(model->ForwardEnabled());
    // The index was moved back from 2 to 0, so the new place takes position 1 and the two folders
    // that lay ahead are dropped: the history is the roots and /lib/C.
    model->PushLocation(folders[2]);
    ASSERT_EQ(model->History().size(), 2u);
    EXPECT_EQ(model->HistoryIndex(), 1);
    EXPECT_EQ(model->CurrentLocationItem(), folders[2]);
    EXPECT_FALSE(model->ForwardEnabled());
    // The last valid index is 1, and 7 is brought back to it.
    model->SetHistoryIndex(7);
    EXPECT_EQ(model->HistoryIndex(), 1) << "kept within the history";
}

TEST_F(ModelFixture, AHistoryPlaceFindsItsFolderAgainAfterTheFolderIsListedAnew)
{
    const std::string root = library.Path();
    WriteFile(root + "/sub/a.zavo");
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    model->PushLocation((*top->ChildList())[0].get());
    // The entry that was pushed is replaced by this listing, so a history that held on to the
    // pointer would now lead to a deleted entry. The place has to be found again by its path.
    List(top, scans);  // the tree below the root is made anew
    LibraryItem* current = model->CurrentLocationItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::string(current->fPath.Buffer()), root + "/sub");
    EXPECT_EQ(current, (*top->ChildList())[0].get());
}

namespace {

struct SearchModelFixture : ModelFixture {
    std::vector<std::string> trace;
    // The trace callback runs on the thread that runs the statement, which for a search is a
    // worker, so adding to the trace is guarded.
    std::mutex traceLock;
    int searches = 0;

    void AddRow(const std::string& label, const std::string& path)
    {
        KQSQLiteStatement insert("INSERT INTO resource (label, uri) VALUES (");
        insert.Text(label.c_str()).Sql(", ").Text(("file://" + path).c_str()).Sql(");");
        // The row goes through the process's own agent, and so into the index the model searches.
        ZavoDatabaseAgent().Database()->Exec(insert);
    }
    void AddFile(const std::string& name)
    {
        WriteFile(library / name);
        // The row and the file are made together, since a row whose file is missing is left out of
        // the results.
        AddRow(name, library / name);
    }
    std::vector<std::string> Search(const std::string& text, const std::string& field = "label")
    {
        EXPECT_TRUE(model->StartSearch(text, field, false));
        // Each started search has to be counted in searches, also when a test calls StartSearch
        // itself. Otherwise a later wait would be satisfied by an older notice.
        host.WaitForSearches(++searches);
        std::vector<std::string> names;
        for (const auto& entry : Taken())
            names.emplace_back(entry->fPath.Name().Buffer());
        return names;
    }
    std::vector<std::unique_ptr<LibraryItem>> Taken()
    {
        // Taking the results hands over the entries themselves. A search without matches still
        // gives a list, which is empty.
        auto taken = model->TakeSearchResults();
        EXPECT_TRUE(taken) << "the search ended with its entries";
        return taken ? std::move(*taken) : std::vector<std::unique_ptr<LibraryItem>>();
    }
    void Trace()
    {
        ZavoDatabaseAgent().Database()->SetTrace([this](const std::string& sql) {
            std::lock_guard<std::mutex> hold(traceLock);
            trace.push_back(sql);
        });
    }
    void TearDown() override
    {
        // The search is stopped first, then the trace is removed: the callback holds a pointer to
        // this fixture, while the process's database stays in use after it.
        model->StopSearch();
        ZavoDatabaseAgent().Database()->SetTrace(nullptr);
        ModelFixture::TearDown();
    }
};

}  // namespace

TEST_F(SearchModelFixture, WordsAlternativesAndExclusions)
{
    model->AddRoot(library.Path().c_str(), false);
    for (const char* name : {"Tree.zavo", "rock tree.zavo", "Rock.zavo", "bush.zavo", "O'Brien.zavo", "gone.zavo",
                             "Say \"hi\".zavo", "back\\slash.zavo",
                             "Tree.png"})  // Tree.png is the thumbnail of Tree.zavo and never found
        AddFile(name);
    // The row stays in the index while its file is gone, so the search has to look at the disk
    // before it shows an entry.
    unlink((library / "gone.zavo").c_str());
    AddRow("outside.zavo", elsewhere / "outside.zavo");
    WriteFile(elsewhere / "outside.zavo");
    // A damaged index row whose path begins inside the location and leads out of it.
    const std::string outward = std::filesystem::relative(elsewhere / "outside.zavo", library.Path()).string();
    AddRow("outside tree.zavo", library / outward);
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // A comma and "|" both separate alternatives, and a minus in front of a word excludes it.
    // Since the parts are joined by OR, "tree, -rock" means a label with tree or one without rock:
    // "rock tree.zavo" comes in by its first half and Rock.zavo by neither. Separators alone put
    // no condition on the label.
    const Case cases[] = {
        {"tree, rock", {"rock tree.zavo", "Rock.zavo", "Tree.zavo"}},
        {"tree | rock", {"rock tree.zavo", "Rock.zavo", "Tree.zavo"}},
        {"tree, -rock",
         {"back\\slash.zavo", "bush.zavo", "O'Brien.zavo", "rock tree.zavo", "Say \"hi\".zavo", "Tree.zavo"}},
        {", ,", {"back\\slash.zavo", "bush.zavo", "O'Brien.zavo", "rock tree.zavo", "Rock.zavo", "Say \"hi\".zavo",
                 "Tree.zavo"}},
        {"  o'brien ", {"O'Brien.zavo"}},
        // Quotes and backslashes are matched as they are; "_" and "%" stand for any letter and any run.
        {"\"hi\"", {"Say \"hi\".zavo"}},
        {"k\\s", {"back\\slash.zavo"}},
        {"t_ee", {"rock tree.zavo", "Tree.zavo"}},
        {"b%h", {"back\\slash.zavo", "bush.zavo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Search(c.text), c.names);
    }
    // A field that is no column gives an empty result, and the search still comes to its end.
    EXPECT_EQ(Search("tree", "nosuchcolumn"), std::vector<std::string>());
    EXPECT_FALSE(model->IsSearching());
}

TEST_F(SearchModelFixture, AssetsAndTagsFindADocumentOnce)
{
    model->AddRoot(library.Path().c_str(), true);
    AddFile("Walk.zavo");
    AddFile("Run.zavo");
    // Walk.zavo has two assets that match "legs" and Run.zavo two tags that match "fast", so a
    // join without DISTINCT would give either document twice.
    KQSQLiteStatement rows("INSERT INTO assets (asset_name, asset_uri, uri) VALUES ('legs.png', 'x', ");
    rows.Text(("file://" + (library / "Walk.zavo")).c_str()).Sql("), ('legs2.png', 'y', ");
    rows.Text(("file://" + (library / "Walk.zavo")).c_str()).Sql("), ('arms.png', 'z', ");
    rows.Text(("file://" + (library / "Run.zavo")).c_str()).Sql(");");
    ASSERT_EQ(ZavoDatabaseAgent().Database()->Exec(rows), 0);
    KQSQLiteStatement tags("INSERT INTO tag (tagString, uri) VALUES ('fast', ");
    tags.Text(("file://" + (library / "Run.zavo")).c_str()).Sql("), ('faster', ");
    tags.Text(("file://" + (library / "Run.zavo")).c_str()).Sql(");");
    ASSERT_EQ(ZavoDatabaseAgent().Database()->Exec(tags), 0);
    EXPECT_EQ(Search("legs", "assets"), std::vector<std::string> {"Walk.zavo"});
    EXPECT_EQ(Search("fast", "tags"), std::vector<std::string> {"Run.zavo"});
    // The search is started by hand here, because Search returns names alone and the entries are
    // needed to see their read-only mark.
    model->StartSearch("fast", "tags", false);
    host.WaitForSearches(++searches);
    for (const auto& entry : Taken())
        EXPECT_TRUE(entry->fReadOnly) << "entries of a read-only location stay read-only";
}

TEST_F(SearchModelFixture, ALongTextSearchesEveryFieldAndSeparatorsAloneFindOnlyDocumentsWithAssets)
{
    model->AddRoot(library.Path().c_str(), false);
    AddFile("Walk.zavo");
    AddFile("Plain.zavo");
    KQSQLiteStatement rows("INSERT INTO assets (asset_name, asset_uri, uri) VALUES ('legs.png', 'x', ");
    rows.Text(("file://" + (library / "Walk.zavo")).c_str()).Sql(");");
    ASSERT_EQ(ZavoDatabaseAgent().Database()->Exec(rows), 0);
    KQSQLiteStatement tags("INSERT INTO tag (tagString, uri) VALUES ('slow', ");
    tags.Text(("file://" + (library / "Walk.zavo")).c_str()).Sql(");");
    ASSERT_EQ(ZavoDatabaseAgent().Database()->Exec(tags), 0);
    std::string words;
    // 3000 words joined in one chain of ORs would go beyond the expression depth of 1000 that
    // SQLite allows by default. The one word that matches comes last, so it would also be missed
    // if the list were cut short.
    for (int i = 0; i < 3000; ++i)
        words += "nothing" + std::to_string(i) + ", ";
    const struct {
        const char* field;
        const char* word;
    } cases[] = {{"label", "walk"}, {"assets", "legs"}, {"tags", "slow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Search(words + c.word, c.field), std::vector<std::string> {"Walk.zavo"});
    }

    // The trace starts after the long searches, so its last entry belongs to the search that
    // follows.
    Trace();
    // Without words there is no condition on the asset's name, but the two tables are still
    // joined. Plain.zavo has no asset and drops out, unlike in a label search, where separators
    // alone find everything.
    EXPECT_EQ(Search(", ,", "assets"), std::vector<std::string> {"Walk.zavo"});
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back().find("assets.uri=resource.uri"), std::string::npos) << trace.back();
}

TEST_F(SearchModelFixture, RowsOfGoneFilesMakeTheNextQueryAskForTheRest)
{
    model->AddRoot(library.Path().c_str(), false);
    KQSQLiteDatabase* database = ZavoDatabaseAgent().Database();
    // One transaction around the 800 inserts saves a commit to disk for each of them.
    database->Exec(KQSQLiteStatement("BEGIN;"));
    for (int i = 0; i < 800; ++i) {
        char name[32];
        // Three digits with leading zeros make the order by label the same as the order by number,
        // so an offset in the query is also the value of i.
        std::snprintf(name, sizeof name, "tree%03d.zavo", i);
        // Three of every five of the first 500 rows name a file that exists, and
        // every row after them: the first page gives 300 entries.
        if (i >= 500 || i % 5 < 3)
            AddFile(name);
        else
            AddRow(name, library / name);
    }
    database->Exec(KQSQLiteStatement("COMMIT;"));
    Trace();
    const std::vector<std::string> names = Search("tree");
    EXPECT_EQ(names.size(), 500u);
    std::vector<std::string> queries;
    // Other statements may be in the trace too, so those with a LIMIT are picked out, and the part
    // from there on shows which page was asked for.
    for (const std::string& sql : trace) {
        if (sql.find("LIMIT") != std::string::npos)
            queries.push_back(sql.substr(sql.find("LIMIT")));
    }
    // The first page reads 500 rows, of which 300 have files. The second asks for the missing 200
    // from row 500 on, and those all exist, so 300 + 200 reach the limit of 500 entries.
    EXPECT_EQ(queries, (std::vector<std::string> {"LIMIT 500 OFFSET 0;", "LIMIT 200 OFFSET 500;"}));
    EXPECT_EQ(model->SearchResultCount(), 700) << "the rows consumed, where asking for more continues";
    EXPECT_TRUE(model->SearchHitLimit());

    // With true the search goes on from the 700 rows already read. 800 - 700 leaves 100, and the
    // results taken are these new ones, not the earlier 500 again.
    ASSERT_TRUE(model->StartSearch("tree", "label", true));
    host.WaitForSearches(++searches);
    EXPECT_EQ(Taken().size(), 100u) << "more matches continue after the rows consumed";
    EXPECT_EQ(trace.back().substr(trace.back().find("LIMIT")), "LIMIT 500 OFFSET 700;");
}

// A root whose own path passes a link: a link inside it to one of its folders
// names that folder through the root's path, so its listing finds its place.
TEST_F(ModelFixture, ALinkToAFolderInsideALinkedRootIsListedUnderTheRootsPath)
{
    const std::string real = library.Path();
    WriteFile(real + "/sub/deeper/a.zavo");
    const std::string root = elsewhere / "linked";
    ASSERT_EQ(symlink(real.c_str(), root.c_str()), 0);
    // The link names its target by the real path, which does not begin with the root's path. The
    // listing has to translate it into the root's spelling before it can tell that the folder lies
    // inside.
    ASSERT_EQ(symlink((real + "/sub/deeper").c_str(), (real + "/alias").c_str()), 0);
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    // The link shows the name of the folder it leads to, but is sorted by its own name: "alias"
    // comes before "sub".
    ASSERT_EQ(Names(top->ChildList()), (std::vector<std::string> {"deeper:2", "sub:2"}));
    LibraryItem* deeper = (*top->ChildList())[0].get();
    EXPECT_EQ(std::string(deeper->fPath.Buffer()), root + "/sub/deeper");
    List(deeper, scans);
    // A listing that named the folder by its real path would match no entry in the tree and leave
    // this one refreshing.
    EXPECT_FALSE(deeper->fRefreshing) << "its listing was merged";
    EXPECT_EQ(Names(deeper->ChildList()), std::vector<std::string> {"a.zavo:8"});
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
}

// A location given with a trailing "/" names its entries as the index and the
// file watcher do, so that a change inside one finds its folder in the tree.
TEST_F(ModelFixture, ALocationWithATrailingSlashListsPathsWithOneSlash)
{
    const std::string real = library.Path();
    WriteFile(real + "/sub/deeper/a.zavo");
    ASSERT_EQ(symlink((real + "/sub/deeper").c_str(), (real + "/alias").c_str()), 0);
    const std::string root = elsewhere / "linked";
    ASSERT_EQ(symlink(real.c_str(), root.c_str()), 0);
    model->StartScanner();
    // The number runs on through both rounds, because the host's count does as well.
    int scans = 0;
    // The slash is tried on a plain folder and on a link to it, since the link inside is
    // translated differently when the root is itself reached through a link.
    for (const std::string& given : {real + "/", root + "/"}) {
        SCOPED_TRACE(given);
        const std::string named = given.substr(0, given.size() - 1);
        LibraryItem* top = model->AddRoot(given.c_str(), false);
        List(top, scans);
        ASSERT_EQ(Names(top->ChildList()), (std::vector<std::string> {"deeper:2", "sub:2"}));
        EXPECT_STREQ((*top->ChildList())[0]->fPath.Buffer(), (named + "/sub/deeper").c_str()) << "the link's folder";
        EXPECT_STREQ((*top->ChildList())[1]->fPath.Buffer(), (named + "/sub").c_str());
        List((*top->ChildList())[1].get(), scans);
        EXPECT_NE(LibraryContentModel::LibraryItemWithPath(PF_Path((named + "/sub/deeper").c_str()), &model->Roots()),
                  nullptr);
        // The next round adds a root that shows the same folder, and the lookup by path has to
        // search that root alone.
        model->Roots().clear();
    }
}

TEST_F(ModelFixture, ALocationWithATrailingSlashIsForgottenWithTheFoldersInIt)
{
    const std::string root = library.Path();
    WriteFile(root + "/sub/a.zavo");
    WriteFile(root + "/subway/b.zavo");
    LibraryItem* top = model->AddRoot((root + "/").c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    ASSERT_EQ(Names(top->ChildList()), (std::vector<std::string> {"sub:2", "subway:2"}));
    List((*top->ChildList())[0].get(), scans);
    List((*top->ChildList())[1].get(), scans);
    ASSERT_EQ(model->WatchedFolders().size(), 3u);
    // The name "sub" is also the beginning of "subway", so the comparison has to end at a slash
    // and not just at the last letter of the path.
    model->RemovePathFromWatchedFolders((root + "/sub").c_str());
    // The location is kept as it was given, with its slash, while the folders in it have a single
    // slash after the root.
    EXPECT_EQ(model->WatchedFolders(), (std::set<std::string> {root + "/", root + "/subway"}))
        << "a folder whose name only begins alike stays";
    // The path already ends in a slash. Adding another one before comparing would look for names
    // beginning with two slashes and leave "subway" behind.
    model->RemovePathFromWatchedFolders((root + "/").c_str());
    EXPECT_TRUE(model->WatchedFolders().empty()) << "watched again when the location comes back";
}

// Two entries show one folder: a folder and a link to it beside its parent.
TEST_F(ModelFixture, EveryEntryOfAFolderGetsItsListing)
{
    const std::string root = library.Path();
    WriteFile(root + "/sub/deeper/a.zavo");
    ASSERT_EQ(symlink((root + "/sub/deeper").c_str(), (root + "/zlink").c_str()), 0);
    LibraryItem* top = model->AddRoot(root.c_str(), false);
    model->StartScanner();
    int scans = 0;
    List(top, scans);
    // The second entry is the link: it takes the target's name and path, but keeps the place its
    // own name "zlink" has after "sub".
    ASSERT_EQ(Names(top->ChildList()), (std::vector<std::string> {"sub:2", "deeper:2"}));
    LibraryItem* sub = (*top->ChildList())[0].get();
    LibraryItem* linked = (*top->ChildList())[1].get();
    List(sub, scans);
    LibraryItem* deeper = (*sub->ChildList())[0].get();
    // Both entries have the same path, so a lookup that stops at the first match would find one of
    // them and leave the other without its children.
    ASSERT_STREQ(deeper->fPath.Buffer(), linked->fPath.Buffer());
    // The listing is asked for once through each entry, and both must be filled each time. Both
    // pointers stay usable, because a listing replaces the children of an entry and not the entry
    // itself.
    for (LibraryItem* entry : {linked, deeper}) {
        List(entry, scans);
        for (LibraryItem* shown : {linked, deeper}) {
            EXPECT_FALSE(shown->fRefreshing) << "the listing was merged";
            EXPECT_EQ(Names(shown->ChildList()), std::vector<std::string> {"a.zavo:8"});
            ASSERT_NE(shown->ChildList(), nullptr);
            // The children are separate for each entry: a child names the entry it hangs under as
            // its parent, so one list cannot serve both.
            EXPECT_EQ((*shown->ChildList())[0]->fParent, shown);
        }
        EXPECT_EQ(linked->fParent, top);
        EXPECT_EQ(deeper->fParent, sub) << "each entry keeps its own place";
    }
}

// A query SQLite cannot take makes a failed search, not one that found
// nothing; an index that is no database is set aside and built anew.
TEST_F(SearchModelFixture, ASearchTheIndexRefusesIsAFailureNotAnEmptyAnswer)
{
    model->AddRoot(library.Path().c_str(), false);
    AddFile("Walk.zavo");
    EXPECT_EQ(Search("walk"), std::vector<std::string> {"Walk.zavo"});
    EXPECT_FALSE(model->SearchFailed());
    // The failed search still ends with a notice and an empty list, which Search takes as usual.
    // The list alone therefore looks like a search without matches, and SearchFailed tells the two
    // apart.
    EXPECT_TRUE(Search(std::string(60000, 'w')).empty()) << "SQLite takes no pattern of more than 50000 bytes";
    EXPECT_TRUE(model->SearchFailed());

    ScratchFolder damaged;
    // 8192 bytes of x do not start with the header of an SQLite file, so the file cannot be opened
    // as a database. It has the name of the current index version and is the one the agent will
    // try.
    std::ofstream(damaged / ("LibraryIndex_" + std::to_string(ZavoSQLiteDatabaseAgent::kIndexVersion) + ".db"))
        << std::string(8192, 'x');
    // The folder changes under a living model, so the next search has to use the index of the new
    // folder and not a connection kept from the last one.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(damaged.Path());
    EXPECT_TRUE(Search("walk").empty());
    EXPECT_FALSE(model->SearchFailed()) << "a damaged index is set aside and searched anew, empty";
    // Going back to the first index finds the row again, which shows that it was left as it was
    // while the other one was rebuilt, and that a later search starts without the earlier failure.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
    EXPECT_EQ(Search("walk"), std::vector<std::string> {"Walk.zavo"});
    EXPECT_FALSE(model->SearchFailed());
}
