/*
 * Drives PFi_AppDelegate by calling its launch, hand-over, termination and restore entry points
 * directly and checks what reaches the application and the main window. RecordingApp and
 * RecordingWnd stand at those two ends and log what arrives. The delegate and the tests also share
 * global state, gMainWnd, gStartupFilePath, gCalledReadyToRun and PF_App::gStartupFiles, which the
 * fixture resets around each test. Whether gMainWnd is set before or after a hand-over decides if
 * paths become startup files or messages to a window.
 */
#include "pf_appdelegate.h"

#include "pf_app.h"
#include "pf_ui_fixture.h"
#include "pf_wnd.h"

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class RecordingApp : public PF_App {
public:
    RecordingApp() : PF_App("Zavo", nullptr, false) {}
    void ReadyToRun(const char* path) override
    {
        fReadyPaths.emplace_back(path);
        // The path is logged before the callback runs, so hand-overs made inside the callback
        // cannot come ahead of it. Calling an empty std::function would throw, hence the test.
        if (fDuringStartup)
            fDuringStartup();
    }
    void OnQuit() override { ++fQuitCalls; }
    // Answers from the global, so a test brings a main window up or takes it away just by
    // assigning gMainWnd.
    PF_Wnd* MainWnd() override { return gMainWnd; }

    std::vector<std::string> fReadyPaths;
    std::function<void()> fDuringStartup;  // what happens while start-up runs
    int fQuitCalls = 0;
};

class RecordingWnd : public PF_Wnd {
public:
    void HandleMessage(PF_Message* message) override
    {
        // Code and path go into one text, such as "3111 /a.zavo", so a single vector comparison
        // checks message kind, path, order and number.
        fOpened.emplace_back(std::to_string(message->fWhat) + " " + message->GetString("path").Buffer());
    }
    bool CloseOK() override { return fMayClose; }

    std::vector<std::string> fOpened;
    bool fMayClose = true;
};

PF_StringList Paths(std::initializer_list<const char*> paths)
{
    PF_StringList list;
    for (const char* path : paths)
        list.Add(path);
    return list;
}

class PF_AppDelegateTest : public PF_UiFolderTest {
protected:
    void SetUp() override
    {
        PF_UiFolderTest::SetUp();
        Reset();
    }
    void TearDown() override
    {
        Reset();
        PF_UiFolderTest::TearDown();
    }
    // Run on both sides of a test because the globals outlive it: gMainWnd would otherwise keep
    // pointing to a window that lived on an ended test's stack.
    static void Reset()
    {
        gMainWnd = nullptr;
        gCalledReadyToRun = false;
        gStartupFilePath = "";
        PF_App::gStartupFiles.Clear();
    }
};

TEST_F(PF_AppDelegateTest, LaunchingWithTwoDocumentsKeepsTheLatestHandOver)
{
    RecordingApp app;
    PFi_AppDelegate delegate(&app);
    delegate.OpenFiles(Paths({"/old/a.zavo"}));
    delegate.OpenFiles(Paths({"/docs/one.zavo", "/docs/two.zavo"}));
    // Two, not three: before launch a later hand-over replaces the earlier list instead of adding
    // to it, and gStartupFilePath follows to the first path of the new list.
    ASSERT_EQ(PF_App::gStartupFiles.Count(), 2);
    EXPECT_STREQ(PF_App::gStartupFiles[0], "/docs/one.zavo");
    EXPECT_STREQ(PF_App::gStartupFiles[1], "/docs/two.zavo");
    EXPECT_STREQ(gStartupFilePath, "/docs/one.zavo");

    delegate.DidFinishLaunching();
    // Start-up has already run here, so neither this call nor the repeated DidFinishLaunching may
    // reach ReadyToRun again.
    EXPECT_TRUE(delegate.OpenUntitledFile());
    delegate.DidFinishLaunching();
    ASSERT_EQ(app.fReadyPaths.size(), 1u);
    EXPECT_EQ(app.fReadyPaths[0], "/docs/one.zavo");
}

TEST_F(PF_AppDelegateTest, LaunchingWithoutDocumentsPassesAnEmptyText)
{
    RecordingApp app;
    PFi_AppDelegate delegate(&app);
    // The reverse order of the test above: OpenUntitledFile comes first, and the two calls
    // together still give one ReadyToRun.
    EXPECT_TRUE(delegate.OpenUntitledFile());
    delegate.DidFinishLaunching();
    ASSERT_EQ(app.fReadyPaths.size(), 1u);
    EXPECT_EQ(app.fReadyPaths[0], "");
}

TEST_F(PF_AppDelegateTest, AHandOverToTheMainWindowOpensEachFileInOrder)
{
    RecordingApp app;
    PFi_AppDelegate delegate(&app);
    RecordingWnd window;
    gMainWnd = &window;
    delegate.OpenFiles(Paths({"/a.zavo", "/b.zavo"}));
    EXPECT_EQ(window.fOpened, (std::vector<std::string>{"3111 /a.zavo", "3111 /b.zavo"}));
    EXPECT_EQ(PF_App::gStartupFiles.Count(), 0);
}

void TickTimers(PF_Wnd& window)
{
    // Walks a copy, since a tick may remove its timer from the window; the test below expects no
    // timers left afterwards.
    const std::vector<PF_WndTimer> timers = window.Timers();
    for (const PF_WndTimer& timer : timers)
        window.TimerTick(timer.fID);
}

// A modal main window, or one whose lock another thread holds, keeps the
// documents until it is free again; none is lost and none opens twice.
TEST_F(PF_AppDelegateTest, AHandOverToABusyMainWindowOpensOnceItIsFree)
{
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "modal" : "locked by another thread");
        RecordingApp app;
        PFi_AppDelegate delegate(&app);
        RecordingWnd window;
        gMainWnd = &window;
        std::promise<void> taken;
        std::promise<void> release;
        std::thread holder;
        if (modal) {
            window.fModal = true;
        } else {
            // The lock is recursive, so only another thread can make it busy for this one. Waiting
            // for taken makes sure that OpenFiles meets a held lock.
            holder = std::thread([&] {
                std::lock_guard<std::recursive_mutex> hold(*window.fWndLock);
                taken.set_value();
                release.get_future().wait();
            });
            taken.get_future().wait();
        }
        delegate.OpenFiles(Paths({"/c.zavo", "/d.zavo"}));
        delegate.OpenFiles(Paths({"/e.zavo"}));
        EXPECT_TRUE(window.fOpened.empty());
        if (modal)
            TickTimers(window);
        EXPECT_TRUE(window.fOpened.empty());

        window.fModal = false;
        // The join guarantees that the lock is free before the timers tick; destroying a thread
        // that is still joinable would end the process.
        if (holder.joinable()) {
            release.set_value();
            holder.join();
        }
        TickTimers(window);
        // The first round delivers the waiting paths; this one would show a second delivery.
        TickTimers(window);
        EXPECT_EQ(window.fOpened, (std::vector<std::string>{"3111 /c.zavo", "3111 /d.zavo", "3111 /e.zavo"}));
        EXPECT_TRUE(window.Timers().empty());
        gMainWnd = nullptr;
    }
}

// A hand-over while start-up asks its questions comes after the launch's own
// document, once the main window is up.
TEST_F(PF_AppDelegateTest, AHandOverDuringStartupOpensAfterTheLaunchDocument)
{
    RecordingApp app;
    PFi_AppDelegate delegate(&app);
    RecordingWnd window;
    delegate.OpenFiles(Paths({"/docs/launch.zavo"}));
    // Runs inside DidFinishLaunching, through ReadyToRun. One hand-over comes before the main
    // window exists and one after, yet both wait until start-up has returned.
    app.fDuringStartup = [&] {
        delegate.OpenFiles(Paths({"/docs/handed.zavo", "/docs/second.zavo"}));
        gMainWnd = &window;
        delegate.OpenFiles(Paths({"/docs/third.zavo"}));
        EXPECT_TRUE(window.fOpened.empty());
    };
    delegate.DidFinishLaunching();
    ASSERT_EQ(app.fReadyPaths, (std::vector<std::string>{"/docs/launch.zavo"}));
    EXPECT_EQ(window.fOpened, (std::vector<std::string>{"3111 /docs/handed.zavo", "3111 /docs/second.zavo",
                                                          "3111 /docs/third.zavo"}));
    // The hand-overs during start-up did not replace the launch's own list.
    EXPECT_STREQ(PF_App::gStartupFiles[0], "/docs/launch.zavo");
}

TEST_F(PF_AppDelegateTest, TerminationAsksTheMainWindowWhenThereIsOne)
{
    RecordingApp app;
    PFi_AppDelegate delegate(&app);
    // Without a main window there is nobody to ask, so termination goes ahead.
    EXPECT_TRUE(delegate.ShouldTerminate());
    RecordingWnd window;
    gMainWnd = &window;
    window.fMayClose = false;
    EXPECT_FALSE(delegate.ShouldTerminate());
    window.fMayClose = true;
    EXPECT_TRUE(delegate.ShouldTerminate());
}

TEST_F(PF_AppDelegateTest, QuittingSavesOnlyWithTheSaveFlag)
{
    RecordingApp app;
    PFi_AppDelegate delegate(&app);
    app.fPrefs.Set("Key", "value");
    app.fAppPrefs.Set("EditableFilesDir", "/x");
    app.fSavePrefsOnQuit = false;
    delegate.WillTerminate();
    EXPECT_EQ(app.fQuitCalls, 1);
    EXPECT_FALSE(std::filesystem::exists(app.UserPrefsFile().Buffer()));
    EXPECT_FALSE(std::filesystem::exists(app.AppPrefsFile().Buffer()));
    // WindowBackground enters the preferences only as part of saving; the test never sets it, but
    // finds it in the saved file below.
    EXPECT_FALSE(app.fPrefs.HasKey("WindowBackground"));

    app.fSavePrefsOnQuit = true;
    delegate.WillTerminate();
    PF_Message user;
    ASSERT_TRUE(user.Load(app.UserPrefsFile()));
    EXPECT_STREQ(user.GetString("Key"), "value");
    EXPECT_TRUE(user.HasKey("WindowBackground"));
    EXPECT_TRUE(std::filesystem::exists(app.AppPrefsFile().Buffer()));
}

TEST_F(PF_AppDelegateTest, ARestoredMainWindowIsRebuiltOnce)
{
    RecordingApp app;
    PFi_AppDelegate delegate(&app);
    EXPECT_EQ(delegate.RestoreWindow("OtherWnd"), nullptr);
    EXPECT_TRUE(app.fReadyPaths.empty());
    // This name does run start-up, unlike the one before. The result is still null, and
    // RecordingApp makes no window that could be returned.
    EXPECT_EQ(delegate.RestoreWindow("DorvWnd"), nullptr);
    EXPECT_EQ(app.fReadyPaths.size(), 1u);
    EXPECT_FALSE(gCalledReadyToRun);
}

}  // namespace
