// The file-change notifier against other processes (the shell, mv, touch)
// changing real files: one message per changed file, files replaced by a rename
// stay watched, the application's own saves are not reported, and watchers
// can go while changes pour in.
#include "pf_pathmodifiednotifier.h"

#include "pf_app.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kChanged = 4711;

struct Received {
    int fWhat;
    std::string fPath;
    void* fUserData;
    void* fHandler;
};

class Recorder : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        fReceived.push_back({message->fWhat, message->GetString("path").Buffer(), message->GetPtr("UserData"),
                             message->GetPtr("handler")});
    }
    int CountFor(const std::string& path) const
    {
        return static_cast<int>(std::count_if(fReceived.begin(), fReceived.end(),
                                              [&](const Received& got) { return got.fPath == path; }));
    }
    std::vector<Received> fReceived;
};

// Sets a file's modification time to whole seconds of the epoch.
void SetSeconds(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class PF_PathModifiedNotifierTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fRoot = std::filesystem::canonical(fFolder).string() + "/";
        PF_App::gInputDeviceWnd = &fWindow;
    }

    void TearDown() override
    {
        Notifier()->RemoveWatcher(&fRecorder);
        ProcessEvents();
        PF_App::gInputDeviceWnd = nullptr;
        PF_QtApplicationTest::TearDown();
    }

    static PF_PathModifiedNotifier* Notifier() { return PF_PathModifiedNotifier::sharedNotifier(); }

    // A file last changed an hour ago, so that any change now moves its time on.
    std::string OldFile(const std::string& name)
    {
        const std::string path = fRoot + name;
        std::ofstream(path) << "old\n";
        SetSeconds(path, std::time(nullptr) - 3600);
        return path;
    }

    void Watch(const std::string& path, const void* userData = nullptr)
    {
        Notifier()->AddWatcher(&fRecorder, kChanged, userData, path.c_str());
    }

    // Runs a command of the shell in the scratch folder, as another process.
    void Shell(const std::string& command)
    {
        ASSERT_EQ(std::system(("cd '" + fRoot + "' && " + command).c_str()), 0) << command;
    }

    // Serves the main loop until `condition` holds or the patience runs out.
    bool WaitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        for (;;) {
            ProcessEvents();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Changes the watched file `marker` by another process and waits for its
    // message. The kernel reports in order, so every earlier change has been
    // reported by then.
    void ChangeAndAwait(const std::string& marker)
    {
        Shell("echo changed > '" + marker + "'");
        ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(marker) > 0; })) << marker;
    }

    std::string fRoot;
    PF_Wnd fWindow;
    Recorder fRecorder;
};

TEST_F(PF_PathModifiedNotifierTest, EachFileChangedByAnotherProcessGivesOneMessageToItsWatcher)
{
    const std::vector<std::string> files = {OldFile("a.txt"), OldFile("b.txt"), OldFile("c.txt"), OldFile("marker")};
    int userData[4] = {};
    for (size_t i = 0; i < files.size(); ++i)
        Watch(files[i], &userData[i]);

    Shell("echo one > a.txt; echo two > b.txt");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(files[0]) > 0 && fRecorder.CountFor(files[1]) > 0; }));
    ChangeAndAwait(files[3]);

    EXPECT_EQ(fRecorder.CountFor(files[0]), 1);
    EXPECT_EQ(fRecorder.CountFor(files[1]), 1);
    EXPECT_EQ(fRecorder.CountFor(files[2]), 0);
    for (const Received& got : fRecorder.fReceived) {
        const size_t index = static_cast<size_t>(std::find(files.begin(), files.end(), got.fPath) - files.begin());
        ASSERT_LT(index, files.size());
        EXPECT_EQ(got.fWhat, kChanged);
        EXPECT_EQ(got.fUserData, &userData[index]);
        EXPECT_EQ(got.fHandler, &fRecorder);
    }
}

TEST_F(PF_PathModifiedNotifierTest, AFileReplacedByARenameStaysWatched)
{
    const std::string file = OldFile("doc.zavo");
    Watch(file);
    const long long base = std::time(nullptr) - 1800;
    for (int round = 1; round <= 3; ++round) {
        Shell("echo " + std::to_string(round) + " > .doc.tmp && touch -d @" + std::to_string(base + round) +
              " .doc.tmp && mv .doc.tmp doc.zavo");
        ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(file) == round; })) << "replace " << round;
    }
}

TEST_F(PF_PathModifiedNotifierTest, OurOwnSafeSaveOfAWatchedFileIsNotReported)
{
    const std::string saved = OldFile("saved.txt"), marker = OldFile("marker");
    Watch(saved);
    Watch(marker);

    PF_FileStream stream;
    ASSERT_EQ(stream.Open(saved.c_str(), "wb"), 0);
    stream.WriteBytes("new\n", 4);
    PF_Error* error = nullptr;
    ASSERT_TRUE(stream.Close(&error));
    ChangeAndAwait(marker);

    EXPECT_EQ(fRecorder.CountFor(saved), 0);
    EXPECT_EQ(ReadFile(saved), "new\n");
}

TEST_F(PF_PathModifiedNotifierTest, AWatchedFolderReportsItselfAndADeletedFileIsNotReported)
{
    std::filesystem::create_directory(fRoot + "folder");
    SetSeconds(fRoot + "folder", std::time(nullptr) - 3600);
    const std::string gone = OldFile("gone.txt"), marker = OldFile("marker");
    Watch(fRoot + "folder");
    Watch(gone);
    Watch(marker);

    Shell("echo x > folder/new.txt && rm gone.txt");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(fRoot + "folder") > 0; }));
    ChangeAndAwait(marker);
    EXPECT_EQ(fRecorder.CountFor(fRoot + "folder"), 1);
    EXPECT_EQ(fRecorder.CountFor(gone), 0);
}

// Another program's save in the same second as the time last seen is a change
// all the same; it is the only notice of it.
TEST_F(PF_PathModifiedNotifierTest, AFileChangedWithinTheSecondLastSeenIsReported)
{
    const std::string file = OldFile("doc.zavo");
    Watch(file);
    struct stat seen {};
    ASSERT_EQ(stat(file.c_str(), &seen), 0);
    Shell("echo new > .doc.tmp && touch -d @" + std::to_string(seen.st_mtim.tv_sec) +
          ".5 .doc.tmp && mv .doc.tmp doc.zavo");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(file) == 1; }));
}

// A file made anew is reported once it has been written and closed, not also
// as it is made: one save, one notice.
TEST_F(PF_PathModifiedNotifierTest, AFileMadeAnewAndWrittenGivesOneNotice)
{
    const std::string file = fRoot + "new.zavo", made = OldFile("made"), written = OldFile("written");
    Watch(file);
    Watch(made);
    Watch(written);
    const int descriptor = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    ChangeAndAwait(made);
    ASSERT_EQ(write(descriptor, "new\n", 4), 4);
    const timespec older[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
    futimens(descriptor, older);
    close(descriptor);
    ChangeAndAwait(written);
    EXPECT_EQ(fRecorder.CountFor(file), 1);
}

// A file that appears at once whole, as a link to another or a second name of
// one, is never written there: its appearing is its change.
TEST_F(PF_PathModifiedNotifierTest, AFileThatAppearsAsALinkIsReported)
{
    OldFile("v2.zavo");
    const std::string linked = fRoot + "linked.zavo", named = fRoot + "named.zavo";
    Watch(linked);
    Watch(named);
    Shell("ln -s v2.zavo linked.zavo && ln v2.zavo named.zavo");
    EXPECT_TRUE(WaitFor([&] { return fRecorder.CountFor(linked) == 1 && fRecorder.CountFor(named) == 1; }))
        << fRecorder.CountFor(linked) << " " << fRecorder.CountFor(named);
}

// A picture used through a link is changed where the link leads, in a folder
// of its own: it is reported by the path it was watched by, until that watch goes.
TEST_F(PF_PathModifiedNotifierTest, AFileWatchedThroughALinkIsReportedWhenWhatItLeadsToChanges)
{
    std::filesystem::create_directory(fRoot + "pictures");
    const std::string target = OldFile("pictures/real.png"), marker = OldFile("marker");
    const std::string linked = fRoot + "used.png";
    std::filesystem::create_symlink(target, linked);
    Watch(linked);
    Watch(marker);

    Shell("echo edited > pictures/real.png");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(linked) == 1; }));
    EXPECT_EQ(fRecorder.CountFor(target), 0);

    Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, linked.c_str(), false);
    Shell("echo again > pictures/real.png");
    ChangeAndAwait(marker);
    EXPECT_EQ(fRecorder.CountFor(linked), 1);
}

// A document put back from a backup keeps the backup's time, older than the
// one last seen: it changed all the same.
TEST_F(PF_PathModifiedNotifierTest, AFilePutBackFromAnOlderCopyIsReported)
{
    const std::string file = OldFile("doc.zavo");
    Watch(file);
    Shell("echo backup > .doc.bak && touch -d @" + std::to_string(std::time(nullptr) - 7200) +
          " .doc.bak && mv .doc.bak doc.zavo");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(file) == 1; }));
}

// A document opened through a link to its folder and the same folder watched
// by its own path share one kernel watch: both watchers hear the change.
TEST_F(PF_PathModifiedNotifierTest, AFileWatchedThroughALinkToItsFolderAndDirectlyReachesBothWatchers)
{
    std::filesystem::create_directory(fRoot + "real");
    std::filesystem::create_directory_symlink(fRoot + "real", fRoot + "link");
    const std::string direct = OldFile("real/doc.zavo"), linked = fRoot + "link/doc.zavo";
    int directData = 0, linkedData = 0;
    Watch(direct, &directData);
    Watch(linked, &linkedData);

    Shell("echo changed > real/doc.zavo");
    EXPECT_TRUE(WaitFor([&] { return fRecorder.CountFor(direct) == 1 && fRecorder.CountFor(linked) == 1; }))
        << fRecorder.CountFor(direct) << " " << fRecorder.CountFor(linked);
}

TEST_F(PF_PathModifiedNotifierTest, ARegistrationCountsAndRemovalReachesSubfoldersOnly)
{
    const std::vector<std::string> folders = {"x", "x/a", "x/a/b", "xy"};
    for (const std::string& folder : folders)
        std::filesystem::create_directory(fRoot + folder);
    const std::string twice = OldFile("twice.txt"), marker = OldFile("marker");
    Watch(marker);
    for (const std::string& folder : folders) {
        SetSeconds(fRoot + folder, std::time(nullptr) - 3600);
        Watch(fRoot + folder);
    }
    Watch(twice);
    Watch(twice);

    Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, twice.c_str(), false);
    Shell("echo 1 > twice.txt");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(twice) == 1; })) << "one registration is left";

    Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, twice.c_str(), false);
    Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, (fRoot + "x").c_str(), true);
    SetSeconds(twice, std::time(nullptr) - 3600);
    Shell("echo 2 > twice.txt; touch x/n x/a/n x/a/b/n xy/n");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(fRoot + "xy") == 1; }));
    ChangeAndAwait(marker);
    EXPECT_EQ(fRecorder.CountFor(twice), 1);
    for (const char* removed : {"x", "x/a", "x/a/b"})
        EXPECT_EQ(fRecorder.CountFor(fRoot + removed), 0) << removed;
}

TEST_F(PF_PathModifiedNotifierTest, AFolderWatchGoesWhenRemovedByItsPathWithOrWithoutTheSlash)
{
    const std::string marker = OldFile("marker");
    Watch(marker);  // the folder above is watched too
    for (const char* removedAs : {"plain", "slashed/"}) {
        const std::string folder = fRoot + std::string(removedAs, std::strcspn(removedAs, "/"));
        std::filesystem::create_directory(folder);
        SetSeconds(folder, std::time(nullptr) - 3600);
        Watch(folder);
        Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, (fRoot + removedAs).c_str(), false);
    }
    Shell("touch plain/n slashed/n");
    ChangeAndAwait(marker);
    EXPECT_EQ(fRecorder.CountFor(fRoot + "plain"), 0);
    EXPECT_EQ(fRecorder.CountFor(fRoot + "slashed"), 0);

    // An empty path names no folder, not every one below "/".
    const std::string kept = fRoot + "kept";
    std::filesystem::create_directory(kept);
    SetSeconds(kept, std::time(nullptr) - 3600);
    Watch(kept);
    Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, "", true);
    Shell("touch kept/n");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(kept) == 1; }));
}

// A document's watches go together when it closes, whatever paths they
// were added under; another document's stay.
TEST_F(PF_PathModifiedNotifierTest, WithoutAPathEveryWatchOfThatHandlerMessageAndUserDataGoes)
{
    std::filesystem::create_directory(fRoot + "sub");
    const std::string here = OldFile("here.png"), below = OldFile("sub/below.png");
    const std::string kept = OldFile("kept.png"), marker = OldFile("marker");
    int closed = 0, open = 0;
    Watch(here, &closed);
    Watch(below, &closed);
    Watch(below, &closed);
    Watch(kept, &open);
    Watch(marker);

    Notifier()->RemoveWatcher(&fRecorder, kChanged, &closed, nullptr, false);
    Shell("echo 1 > here.png; echo 1 > sub/below.png; echo 1 > kept.png");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(kept) == 1; }));
    ChangeAndAwait(marker);
    EXPECT_EQ(fRecorder.CountFor(here), 0);
    EXPECT_EQ(fRecorder.CountFor(below), 0);
}

// A pipe or other special file put in a watched file's place is no changed
// file to read; the file that comes back is.
TEST_F(PF_PathModifiedNotifierTest, AWatchedFileReplacedByAPipeIsNotReportedUntilAFileIsBack)
{
    const std::string file = OldFile("doc.zavo"), marker = OldFile("marker");
    Watch(file);
    Watch(marker);
    Shell("rm doc.zavo && mkfifo doc.zavo");
    ChangeAndAwait(marker);
    EXPECT_EQ(fRecorder.CountFor(file), 0);
    Shell("rm doc.zavo && echo back > doc.zavo");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(file) == 1; }));
}

// A folder deleted and made again while another document of it is still
// watched: opening a document there again follows the new folder, for the
// watches already held as well.
TEST_F(PF_PathModifiedNotifierTest, AFolderMadeAgainIsFollowedFromItsNextWatch)
{
    std::filesystem::create_directory(fRoot + "sub");
    const std::string held = OldFile("sub/held.zavo"), reopened = OldFile("sub/reopened.zavo");
    Watch(held);
    Watch(reopened);
    Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, reopened.c_str(), false);
    Shell("rm -r sub && mkdir sub && echo new > sub/held.zavo && echo new > sub/reopened.zavo");
    SetSeconds(reopened, std::time(nullptr) - 3600);
    Watch(reopened);
    Shell("echo changed > sub/held.zavo");
    ASSERT_TRUE(WaitFor([&] { return fRecorder.CountFor(held) > 0; }));
    ChangeAndAwait(reopened);
}

TEST_F(PF_PathModifiedNotifierTest, WatchersComeAndGoSafelyWhileChangesPourIn)
{
    const std::vector<std::string> files = {OldFile("p0"), OldFile("p1"), OldFile("p2"), OldFile("marker")};
    std::atomic<bool> stop {false};
    std::thread writer([&] {
        const time_t base = std::time(nullptr) - 3000;
        for (int i = 0; !stop.load(); ++i) {
            const std::string& path = files[static_cast<size_t>(i) % 3];
            std::ofstream(path) << i << '\n';
            SetSeconds(path, base + i);  // every write moves the time on
        }
    });
    for (int round = 0; round < 300; ++round) {
        for (size_t i = 0; i < 3; ++i)
            Watch(files[i]);
        ProcessEvents();
        if (round % 2)
            Notifier()->RemoveWatcher(&fRecorder);
        else
            for (size_t i = 0; i < 3; ++i)
                Notifier()->RemoveWatcher(&fRecorder, kChanged, nullptr, files[i].c_str(), false);
    }
    stop = true;
    writer.join();
    Watch(files[3]);
    ChangeAndAwait(files[3]);  // the notifier goes on working
}

}  // namespace
