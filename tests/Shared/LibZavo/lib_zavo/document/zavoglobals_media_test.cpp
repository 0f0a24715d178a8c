// The missing-media search on a real folder tree, and the shared resource folders.
#include "zavoglobals.h"

#include "imagelayer.h"
#include "pf_handler.h"
#include "pf_mainthreadqueue.h"
#include "pf_message.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Answers request 3840 like the main window: with a file the user picked, or
// declining when there is none.
class Locator : public PF_Handler {
public:
    // The question and its answer travel as pointers inside the message: "path" is what is
    // missing, "locatePath" is where the handler writes the file found. Leaving locatePath
    // untouched declines. What was asked is copied into strings, so the tests can look at it after
    // the message is gone.
    void HandleMessage(PF_Message* message) override
    {
        ++fAsked;
        // Noted on every call, so that a question raised by a worker can be shown to have been
        // answered on the main thread.
        fOnMainThread = PF_MainThreadHandoff::IsMainThread();
        fWhat = message->fWhat;
        fAskedFor = static_cast<PF_Path*>(message->GetPtr("path"))->Buffer();
        fSuffix = message->GetString("suffix").Buffer();
        if (fPick.empty())
            return;
        auto* locate = static_cast<PF_Path*>(message->GetPtr("locatePath"));
        *locate = (fPick + fSuffix).c_str();
    }

    // Empty means the user declines.
    std::string fPick;
    std::atomic<int> fAsked{0};
    bool fOnMainThread = false;
    int fWhat = 0;
    std::string fAskedFor, fSuffix;
};

// The search reads its settings from static members of ZavoGlobals, which outlive a test. SetUp
// therefore puts the ones used here into a known state: a document folder, no recorded folders, no
// shared folders, questions allowed but nobody to ask.
class MissingMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/missing_media_testXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fRoot = folder;
        fs::create_directories(fRoot + "/doc");
        ZavoGlobals::DocumentSearchPath = (fRoot + "/doc").c_str();
        ZavoGlobals::AdditionalSearchPaths = 0;
        for (PF_Path& path : ZavoGlobals::SearchPaths)
            path = PF_Path();
        ZavoGlobals::SharedUserResourceDirs.clear();
        ZavoGlobals::AllowMissingMediaAlerts = true;
        ZavoGlobals::SetMissingMediaHandler(nullptr);
    }
    void TearDown() override
    {
        // The handlers are locals of the test bodies and already destroyed here, so the pointer to
        // one must not stay behind.
        ZavoGlobals::SetMissingMediaHandler(nullptr);
        ZavoGlobals::SharedUserResourceDirs.clear();
        ZavoGlobals::EditableFilesDir = PF_Path();
        fs::remove_all(fRoot);
    }
    // Makes an almost empty file, with the folders above it, and returns its full path. The search
    // looks for names, so the content does not matter.
    std::string Touch(const std::string& relative)
    {
        const std::string path = fRoot + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
        return path;
    }
    // The search on `missing`; the document's modified flag is returned in `modified`.
    std::string Located(const std::string& missing, const char* documentPath, bool* modified = nullptr)
    {
        ZavoDoc doc;
        PF_Path path(missing.c_str());
        // The path is changed in place when something is found, and left as it was otherwise. Each
        // call uses a new document, so the flag tells about this search alone.
        ZavoGlobals::LocateMissingMedia(path, documentPath, &doc);
        if (modified)
            *modified = doc.fDirty;
        return path.Buffer();
    }

    std::string fRoot;
};

}  // namespace

TEST_F(MissingMediaTest, TheSearchOrder)
{
    ZavoGlobals::AllowMissingMediaAlerts = false;
    // One recorded folder is allowed for, though its entry is empty. With a count of 0, no shared
    // folders and no questions there would be no search at all, as a later test shows.
    ZavoGlobals::AdditionalSearchPaths = 1;
    // Starts as true, so the first check of false shows that the flag really was written.
    bool modified = true;

    const std::string existing = Touch("elsewhere/here.png");
    // A file that is there keeps its path although it lies outside the searched folders, and the
    // document stays unmodified.
    EXPECT_EQ(Located(existing, nullptr, &modified), existing);
    EXPECT_FALSE(modified);

    Touch("doc/a.psd");
    // The part between the asterisks is not in the file's name. The search looks for a.psd and
    // puts the suffix back on the path found.
    EXPECT_EQ(Located("/gone/pictures/a.psd*Head*", nullptr, &modified), fRoot + "/doc/a.psd*Head*");
    EXPECT_TRUE(modified);

    // A folder of the name is no file.
    fs::create_directories(fRoot + "/doc/folder.png");
    Touch("doc/Images/folder.png");
    // The stored path exists, but as a folder, so it counts as missing. The document's folder
    // gives the same folder again, and the search goes on to Images.
    EXPECT_EQ(Located(fRoot + "/doc/folder.png", nullptr), fRoot + "/doc/Images/folder.png");

    // The document's folder wins over its gathered-media subfolders.
    Touch("doc/both.png");
    Touch("doc/Images/both.png");
    EXPECT_EQ(Located("/old/both.png", nullptr), fRoot + "/doc/both.png");
    Touch("doc/Scripts/tool.lua");
    EXPECT_EQ(Located("/old/tool.lua", nullptr), fRoot + "/doc/Scripts/tool.lua");
}

TEST_F(MissingMediaTest, WithoutADocumentFolderTheWorkingFolderIsNotSearched)
{
    ZavoGlobals::AllowMissingMediaAlerts = false;
    ZavoGlobals::AdditionalSearchPaths = 1;
    // An empty folder joined with the name would give just "work.png", which the system resolves
    // against the working folder. The test moves there so that such a mistake would find the file.
    ZavoGlobals::DocumentSearchPath = PF_Path();
    Touch("doc/work.png");
    const fs::path previous = fs::current_path();
    fs::current_path(fRoot + "/doc");
    const std::string located = Located("/old/work.png", nullptr);
    // Restored before TearDown deletes the folder that is the working one in between.
    fs::current_path(previous);
    EXPECT_EQ(located, "/old/work.png");
}

TEST_F(MissingMediaTest, NothingIsSearchedWithoutFoldersOrQuestions)
{
    ZavoGlobals::AllowMissingMediaAlerts = false;
    Touch("doc/a.png");
    bool modified = true;
    // The file does lie in the document's folder, but with no recorded or shared folders and no
    // questions allowed not even that one is looked at.
    EXPECT_EQ(Located("/old/a.png", nullptr, &modified), "/old/a.png");
    EXPECT_FALSE(modified);
}

TEST_F(MissingMediaTest, RecordedFoldersUpToTheFirstEmptyOne)
{
    ZavoGlobals::AllowMissingMediaAlerts = false;
    Touch("found/a.png");
    Touch("later/b.png");
    // SetUp emptied all the entries, so the count alone does not make one usable.
    ZavoGlobals::AdditionalSearchPaths = 2;
    ZavoGlobals::SearchPaths[1] = (fRoot + "/found").c_str();
    EXPECT_EQ(Located("/old/a.png", nullptr), "/old/a.png");  // entry 0 is empty
    ZavoGlobals::SearchPaths[0] = (fRoot + "/found").c_str();
    ZavoGlobals::SearchPaths[2] = (fRoot + "/later").c_str();
    EXPECT_EQ(Located("/old/a.png", nullptr), fRoot + "/found/a.png");
    ZavoGlobals::SearchPaths[1] = PF_Path();
    EXPECT_EQ(Located("/old/b.png", nullptr), "/old/b.png");  // stops at entry 1
}

TEST_F(MissingMediaTest, SharedFoldersFollowTheDocumentsOwnLayout)
{
    ZavoGlobals::AllowMissingMediaAlerts = false;
    const std::string shared = fRoot + "/shared";
    ZavoGlobals::SharedUserResourceDirs.emplace_back(shared.c_str());
    // For Robot.zavo this path splits at the folder named like the document. Below it lies
    // Images/Heads/a.png, the holding folder gives Heads/a.png, and last comes a.png alone.
    // Without a document path just the bare name is tried; with another document's name the first
    // form is dropped.
    const std::string missing = "/Old/Robot/Images/Heads/a.png";
    const struct {
        const char* present;
        const char* documentPath;
        const char* expected;  // below the shared folder; null: not found
    } cases[] = {
        {"Images/Heads/a.png", "/Projects/Robot.zavo", "Images/Heads/a.png"},
        {"Heads/a.png", "/Projects/Robot.zavo", "Heads/a.png"},
        {"a.png", "/Projects/Robot.zavo", "a.png"},
        {"Images/Heads/a.png", nullptr, nullptr},
        {"Heads/a.png", "", nullptr},
        {"a.png", nullptr, "a.png"},
        // Not named after the document: only the holding folder and the shared folder.
        {"Images/Heads/a.png", "/Projects/Other.zavo", nullptr},
    };
    for (const auto& c : cases) {
        // The shared folder is emptied for each case, so the candidate named in the row is the
        // only one that can be found.
        fs::remove_all(shared);
        Touch(std::string("shared/") + c.present);
        const std::string expected = c.expected ? shared + "/" + c.expected : missing;
        EXPECT_EQ(Located(missing, c.documentPath), expected) << c.present << " " << (c.documentPath ? c.documentPath : "null");
    }
    // Each candidate in its order: the more specific one wins.
    Touch("shared/Images/Heads/a.png");
    Touch("shared/Heads/a.png");
    EXPECT_EQ(Located(missing, "/Projects/Robot.zavo"), shared + "/Images/Heads/a.png");
}

TEST_F(MissingMediaTest, TheUserIsAskedOnTheMainThread)
{
    Locator locator;
    ZavoGlobals::SetMissingMediaHandler(&locator);
    bool modified = true;
    EXPECT_EQ(Located("/old/b.psd*Arm*", nullptr, &modified), "/old/b.psd*Arm*");  // declined
    EXPECT_FALSE(modified);
    EXPECT_EQ(locator.fAsked, 1);
    EXPECT_EQ(locator.fWhat, 3840);
    // The handler gets the plain file name and, separately, the suffix, because the user picks a
    // file and not a part inside it.
    EXPECT_EQ(locator.fAskedFor, "/old/b.psd");
    EXPECT_EQ(locator.fSuffix, "*Arm*");

    locator.fPick = Touch("picked/b.psd");
    // The suffix appears once: the handler added it to the picked file, and the search does not
    // add it again.
    EXPECT_EQ(Located("/old/b.psd*Arm*", nullptr, &modified), locator.fPick + "*Arm*");
    EXPECT_TRUE(modified);
    EXPECT_TRUE(locator.fOnMainThread);

    // A loading worker hands the question over and waits for the answer.
    PF_MainThreadQueue queue;
    // With a queue installed, a worker's question is put there and runs when the main thread
    // drains it.
    PF_MainThreadHandoff::Install(&queue);
    std::string result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = Located("/old/b.psd", nullptr, &modified);
        done = true;
    });
    // The main thread has to keep draining here. Joining at once would hang, since the worker
    // waits for an answer that only this thread can give.
    while (!done)
        queue.WaitAndDrain(10);
    worker.join();
    // The queue is a local, so it is taken out again before it is destroyed.
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(result, locator.fPick);
    EXPECT_TRUE(locator.fOnMainThread);
    // One question was declined, one answered directly and one answered for the worker.
    EXPECT_EQ(locator.fAsked, 3);

    // Not allowed to ask: nobody is asked.
    ZavoGlobals::AllowMissingMediaAlerts = false;
    // Keeps the search itself switched on, so that the missing question is due to the alerts and
    // not to an early return.
    ZavoGlobals::AdditionalSearchPaths = 1;
    EXPECT_EQ(Located("/old/c.psd", nullptr), "/old/c.psd");
    EXPECT_EQ(locator.fAsked, 3);
}

// The window that was there when a worker asked may be gone before the main
// thread gets to the question: nobody is asked then, and the path stays.
TEST_F(MissingMediaTest, AQuestionWaitingWhileItsWindowGoesAsksNobody)
{
    Locator gone;
    // This handler would answer if it were asked, so an unchanged path further down shows that it
    // was not.
    gone.fPick = Touch("picked/e.png");
    ZavoGlobals::SetMissingMediaHandler(&gone);
    std::mutex lock;
    std::condition_variable changed;
    bool handedOver = false, finished = false;
    // The flag is set under the lock that the waiting thread checks it with, so the wake-up cannot
    // be lost between check and wait.
    const auto note = [&](bool& what) {
        const std::lock_guard<std::mutex> guard(lock);
        what = true;
        changed.notify_all();
    };
    // The function given to the queue tells this thread that something has arrived, without
    // draining it yet.
    PF_MainThreadQueue queue([&] { note(handedOver); });
    PF_MainThreadHandoff::Install(&queue);
    std::string result;
    std::thread worker([&] {
        result = Located("/old/e.png", nullptr);
        note(finished);
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waiting for `finished` as well keeps the test from hanging if the worker ends without
        // handing anything over.
        changed.wait(guard, [&] { return handedOver || finished; });
    }
    ZavoGlobals::SetMissingMediaHandler(nullptr);  // as the window's end does
    // The waiting question must still be run, though it asks nobody: the worker is blocked until
    // then, and the join below would never return.
    queue.Drain();
    worker.join();
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(gone.fAsked, 0);
    EXPECT_EQ(result, "/old/e.png");
}

// Image layers that stored the same missing picture: the user is asked for it
// once, and every later layer, also one read inside a group, takes the file
// found for the first, in both document forms. A folder or a FIFO in the
// picture's place is no picture either.
TEST_F(MissingMediaTest, ImageLayersOfOneMissingPictureAskOnce)
{
    Locator locator;
    locator.fPick = Touch("picked/pic.png");
    ZavoGlobals::SetMissingMediaHandler(&locator);
    fs::create_directories(fRoot + "/shelf.png");
    // The pipe has no writer. Code that opened it to see whether it is a picture would block.
    ASSERT_EQ(mkfifo((fRoot + "/pipe.png").c_str(), 0600), 0);
    for (const std::string& stored : {std::string("/old/pic.png"), fRoot + "/shelf.png", fRoot + "/pipe.png"}) {
        SCOPED_TRACE(stored);
        // The same layer is built in both document forms and used three times in each: twice at
        // the top and once inside a group.
        const std::string json = "{\"type\":\"ImageLayer\",\"image_path\":\"" + stored + "\"}";
        const std::string legacy = "layer_type 2\n{\nimage \"" + stored + "\"\n}\n";
        const struct {
            const char* name;
            std::string text;
        } kDocuments[] = {
            {"three.zavoproj",
             "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,\"layers\":[" + json +
                 "," + json + ",{\"type\":\"GroupLayer\",\"layers\":[" + json + "]}]}"},
            {"three.orva", "application/x-vnd.pf_zavodoc\nversion 56\n" + legacy + legacy + "layer_type 3\n{\n" +
                               legacy + "}\n"},
        };
        for (const auto& d : kDocuments) {
            SCOPED_TRACE(d.name);
            // Reset for each document. The path repeats in the second form and is asked for again,
            // so an answer lasts for one open and is not carried into the next.
            locator.fAsked = 0;
            const std::string path = Touch(std::string("doc/") + d.name);
            // The stream is a temporary, closed at the end of the statement, so the text is on
            // file before Load reads it.
            std::ofstream(path) << d.text;
            ZavoDoc doc;
            ASSERT_TRUE(doc.Load(path.c_str(), true, false, nullptr));
            std::vector<ZavoLayer*> layers;
            doc.GatherImageLayers(layers, nullptr);
            // Two layers at the top and the one in the group. An assertion, as the checks below
            // would prove little with layers missing.
            ASSERT_EQ(layers.size(), 3u);
            for (ZavoLayer* layer : layers)
                EXPECT_EQ(static_cast<ImageLayer*>(layer)->fImagePath.Buffer(), locator.fPick);
            EXPECT_EQ(locator.fAsked, 1);
        }
    }
}

TEST_F(MissingMediaTest, HeadlessNobodyIsAsked)
{
    // No handler (and on a worker, no main loop either): the path stays.
    bool modified = true;
    EXPECT_EQ(Located("/old/d.png", nullptr, &modified), "/old/d.png");
    EXPECT_FALSE(modified);
    Locator locator;
    ZavoGlobals::SetMissingMediaHandler(&locator);
    std::string result;
    // A handler is set now, but no queue is installed, so the worker has no way to reach the main
    // thread. It must give up and not wait for an answer that cannot come.
    std::thread([&] { result = Located("/old/d.png", nullptr); }).join();
    EXPECT_EQ(result, "/old/d.png");
    EXPECT_EQ(locator.fAsked, 0);
}

TEST_F(MissingMediaTest, SharedResourceFoldersAreListedDepthFirstWithoutFollowingLinks)
{
    ZavoGlobals::EditableFilesDir = fRoot.c_str();
    const std::string top = fRoot + "/Shared Resources";
    for (const char* folder : {"b/inner", "a", ".hidden/x", "c"})
        fs::create_directories(top + "/" + folder);
    Touch("Shared Resources/file.png");
    // Following this link would lead back to the top without end; the next one would bring in a
    // folder from outside.
    fs::create_directory_symlink(top, top + "/a/loop");       // a cycle through a link
    fs::create_directory_symlink(fRoot + "/doc", top + "/c/linked");
    // An entry from before must be gone afterwards, since the list is built anew and not added to.
    ZavoGlobals::SharedUserResourceDirs.emplace_back("/stale");
    ZavoGlobals::UpdateUserSharedResourceFoldersList(nullptr);
    std::vector<std::string> listed;
    for (const PF_Path& path : ZavoGlobals::SharedUserResourceDirs)
        listed.emplace_back(path.Buffer());
    // A folder comes before its subfolders, and folders on one level are in order of name. The
    // hidden folder is missing together with what is inside it, as are both links and the plain
    // file.
    EXPECT_EQ(listed, (std::vector<std::string>{top, top + "/a", top + "/b", top + "/b/inner", top + "/c"}));

    fs::remove_all(top);
    ZavoGlobals::UpdateUserSharedResourceFoldersList(nullptr);
    // When the top folder is gone, the list is emptied and does not keep its last content.
    EXPECT_TRUE(ZavoGlobals::SharedUserResourceDirs.empty());
}

// The question belongs to the open: undo and redo give a layer back the path
// it had and ask nothing half way through, whatever the alerts were left at.
TEST_F(MissingMediaTest, UndoAndRedoAskNothing)
{
    // No file is picked, so the user declines and the layer keeps a path that is still missing
    // when undo and redo restore it.
    Locator locator;
    ZavoGlobals::SetMissingMediaHandler(&locator);
    const std::string path = Touch("doc/one.zavoproj");
    std::ofstream(path) << "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
                           "\"layers\":[{\"type\":\"ImageLayer\",\"image_path\":\"/old/pic.png\"}]}";
    ZavoDoc doc;
    ASSERT_TRUE(doc.Load(path.c_str(), true, false, nullptr));
    // The open asks once. This is the count that undo and redo must not raise.
    ASSERT_EQ(locator.fAsked, 1);
    ZavoLayer* layer = doc.Layer(0);
    // The state is taken before the name changes, so undo has the old name to return to.
    doc.PrepUndo("rename", layer, false);
    layer->SetName("renamed");
    doc.Undo();
    doc.Redo();
    EXPECT_EQ(locator.fAsked, 1);
    // Undo and redo must also leave the switch as they found it, or the next open would ask
    // nothing.
    EXPECT_TRUE(ZavoGlobals::AllowMissingMediaAlerts);
    // The layer is looked up again, so the check does not rest on the old pointer still being the
    // document's layer.
    EXPECT_STREQ(doc.Layer(0)->Name(), "renamed");
}
