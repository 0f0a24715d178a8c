// The custom content folder: made from the factory folders where the user
// chooses, refreshed without touching the user's own files, and the question
// at start-up with its answers.
#include "zavoapptest.h"

#include "pf_alert.h"
#include "pf_appdelegate.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_notificationcenter.h"
#include "pf_progresswnd.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "zavocommands.h"

#include <QTimer>

#include <lua.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

class Observer : public PF_Handler {
public:
    Observer() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kUserContentFolderChanged); }
    ~Observer() override
    {
        int code = AppNotice::kUserContentFolderChanged;
        PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, &code);
    }
    void HandleMessage(PF_Message*) override { ++fCount; }
    int fCount = 0;
};

// The toolkit side of the progress window as a log of its bar; it presses
// Cancel as soon as it is shown when asked to.
class ProgressLog : public PFi_ProgressWindow {
public:
    ProgressLog(PF_ProgressWnd& window) : fWindow(window) {}
    void Show() override
    {
        if (sCancelOnShow)
            fWindow.CancelPressed();
    }
    void SetValue(float value) override { sValues.push_back(value); }
    PF_ProgressWnd& fWindow;
    static inline bool sCancelOnShow = false;
    static inline std::vector<float> sValues;
};

class ZavoContentFolder : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        for (const char* file : {"Common/Extra Files/a.txt", "Common/Readme/r.txt", "Common/.hidden/x.txt",
                                 "Rez/Extra Files/b.txt", "Rez/Samples/s.txt", "Rez/Samples/.s.txt",
                                 "Rez/Samples/.git/x.txt", "Rez/Tutorials/t.txt", "Rez/Templates/sub/t.zavo",
                                 "Rez/Character Wizard/Heads/Images/Lion/l.png",
                                 "Rez/Character Wizard/Heads/Images/Cat/c.png", "Rez/Word Balloons/w.orva",
                                 "Scripts/tOOl/_tool_list.txt"})
            Write(At("resources/Support/") + file, std::string("factory ") + file);
    }

    bool IsFolder(const std::string& path) { return std::filesystem::is_directory(path); }
    bool IsFile(const std::string& path) { return std::filesystem::is_regular_file(path); }

    // Start-up of the editor; `asked` answers the content-folder question when given.
    void StartEditor(int asked = -1)
    {
        fWindows.Reset();
        Zavo& app = MakeApp();
        app.fPrefs.Set("ZavoVersion", "20200101");
        if (fPromptTime)
            app.fPrefs.Set("LastUserContentFolderPromptTime", fPromptTime);
        ZavoGlobals::AskToCopyAppFiles = fAsk;
        if (asked >= 0)
            Answer(PF_ModalAnswer::Button("alert", asked));
        app.ReadyToRun(nullptr);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        fAsk = ZavoGlobals::AskToCopyAppFiles;
        fPromptTime = 0;
        app.fPrefs.Get("LastUserContentFolderPromptTime", &fPromptTime);
        fApp.reset();
    }

    bool fAsk = true;
    long long fPromptTime = 0;
};

}  // namespace

TEST_F(ZavoContentFolder, AChosenFolderGetsTheFactoryContentOnceNamedZavo)
{
    Observer observer;
    for (const std::string& chosen : {At("pick"), At("pick/Zavo")}) {
        SCOPED_TRACE(chosen);
        std::filesystem::create_directories(chosen);
        Zavo& app = MakeApp();
        PF_Path path(chosen.c_str());
        app.CopySupportFoldersToUserFolder(path);
        EXPECT_STREQ(path.Buffer(), At("pick/Zavo").c_str());
        EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("pick/Zavo").c_str());
        fApp.reset();
    }
    EXPECT_FALSE(std::filesystem::exists(At("pick/Zavo/Zavo")));
    EXPECT_EQ(Mode(At("pick/Zavo")), 0700u);
    EXPECT_EQ(observer.fCount, 2);
    const std::string user = At("pick/Zavo/");
    for (const char* file : {"Extra Files/a.txt", "Extra Files/b.txt", "Readme 0.1.0/r.txt", "Samples/s.txt",
                             "Samples/.s.txt", "Tutorials/t.txt", "Scripts/Tool/_tool_list.txt"})
        EXPECT_TRUE(IsFile(user + file)) << file;
    for (const char* folder : {"Brushes", "Media Presets/P1_MPAVFoundation", "Media Presets/P2_MPQuickTime",
                               "Library/Pasted Images", "Shared Resources", "Templates/sub", "Word Balloons",
                               "Character Wizard/Heads/Images/Cat", "Scripts/tOOl"})
        EXPECT_TRUE(IsFolder(user + folder)) << folder;
    for (const char* absent : {"Samples/.git", "Templates/sub/t.zavo", "Word Balloons/w.orva",
                               "Character Wizard/Heads/Images/Lion", "Character Wizard/Heads/Images/Cat/c.png",
                               ".hidden"})
        EXPECT_FALSE(std::filesystem::exists(user + absent)) << absent;
    EXPECT_EQ(ZavoGlobals::AdditionalSearchPaths, 1);
    EXPECT_STREQ(ZavoGlobals::SearchPaths[0].Buffer(), (user + "Shared Resources").c_str());
    EXPECT_NE(Read(UserPrefsFile()).find("UserFolderUpdatedForVersion_0.1.0"), std::string::npos);
}

// Without a thread for the copy, the copy is made all the same, whole.
TEST_F(ZavoContentFolder, WithoutAWorkerTheContentFolderIsStillMadeWhole)
{
    const auto startWorker = Zavo::sStartCopyWorker;
    Zavo::sStartCopyWorker = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    std::filesystem::create_directories(At("pick"));
    PF_Path path(At("pick").c_str());
    MakeApp().CopySupportFoldersToUserFolder(path);
    Zavo::sStartCopyWorker = startWorker;
    const std::string user = At("pick/Zavo/");
    for (const char* file : {"Extra Files/a.txt", "Samples/s.txt", "Scripts/Tool/_tool_list.txt"})
        EXPECT_TRUE(IsFile(user + file)) << file;
    EXPECT_TRUE(IsFolder(user + "Shared Resources"));
}

// As this build ships it, the edition's content lies in the factory folder
// itself: the user still gets the wizard's part folders to fill.
TEST_F(ZavoContentFolder, WithoutAnEditionFolderTheFactoryFolderGivesTheEditionsContent)
{
    std::filesystem::remove_all(At("resources/Support/Rez"));
    for (const char* file : {"Character Wizard/Heads/Images/Lion/l.png", "Character Wizard/Heads/Images/Cat/c.png",
                             "Character Wizard/Eyes/e.zavo", "Samples/s.txt"})
        Write(At("resources/Support/") + file, "factory");
    std::filesystem::create_directories(At("pick"));
    PF_Path path(At("pick").c_str());
    MakeApp().CopySupportFoldersToUserFolder(path);
    const std::string user = At("pick/Zavo/");
    for (const char* folder : {"Character Wizard/Heads/Images/Cat", "Character Wizard/Eyes"})
        EXPECT_TRUE(IsFolder(user + folder)) << folder;
    for (const char* file : {"Samples/s.txt", "Extra Files/a.txt"})
        EXPECT_TRUE(IsFile(user + file)) << file;
    for (const char* absent : {"Character Wizard/Heads/Images/Lion", "Character Wizard/Eyes/e.zavo", "Common"})
        EXPECT_FALSE(std::filesystem::exists(user + absent)) << absent;
}

TEST_F(ZavoContentFolder, ARefreshReplacesSamplesAndTutorialsAndKeepsTheUsersOwnFiles)
{
    std::filesystem::create_directories(At("pick"));
    PF_Path path(At("pick").c_str());
    MakeApp().CopySupportFoldersToUserFolder(path);
    const std::string user = At("pick/Zavo/");
    Write(user + "Samples/s.txt", "mine");
    Write(user + "Tutorials/t.txt", "mine");
    Write(user + "Templates/mine.zavo", "mine");
    Write(user + "Scripts/Tool/_tool_list.txt", "my tools");
    path = PF_Path(At("pick").c_str());
    fApp->CopySupportFoldersToUserFolder(path);
    EXPECT_EQ(Read(user + "Samples/s.txt"), "factory Rez/Samples/s.txt");
    EXPECT_EQ(Read(user + "Tutorials/t.txt"), "factory Rez/Tutorials/t.txt");
    EXPECT_EQ(Read(user + "Templates/mine.zavo"), "mine");
    EXPECT_EQ(Read(user + "Scripts/Tool/_tool_list.txt"), "my tools");
}

TEST_F(ZavoContentFolder, NotNowHoldsTheQuestionForADayAndNeverForGood)
{
    StartEditor(1);  // Not Now
    EXPECT_NEAR(static_cast<double>(fPromptTime), static_cast<double>(time(nullptr)), 5.0);
    StartEditor();  // within the day: no question
    fPromptTime = time(nullptr) - 86401;
    StartEditor(2);  // a day later: asked again, Never
    EXPECT_FALSE(fAsk);
    StartEditor();
    StartEditor();
    // A damaged time, far ahead or at the end of the range, holds nothing back.
    for (const long long damaged : {static_cast<long long>(time(nullptr)) + 10 * 86400, LLONG_MAX}) {
        fAsk = true;
        fPromptTime = damaged;
        StartEditor(2);
        EXPECT_FALSE(fAsk) << damaged;
    }
}

// The desktop ending the program dismisses the question as Escape would:
// neither "Never" nor "Not Now" was said, and the next start asks again.
TEST_F(ZavoContentFolder, AQuitDuringTheFolderQuestionAsksAgainNextStart)
{
    Zavo& app = MakeApp();
    ZavoGlobals::AskToCopyAppFiles = true;
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_SetSystemQuitUnderWay(true);
        run.fDismiss();
    }));
    app.SendMessage(AppMessage::kAskForContentFolder);
    PF_SetSystemQuitUnderWay(false);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(ZavoGlobals::AskToCopyAppFiles);
    EXPECT_FALSE(app.fPrefs.HasKey("LastUserContentFolderPromptTime"));
}

TEST_F(ZavoContentFolder, ChooseSetsTheFolderUpAndACancelledChooserChangesNothing)
{
    std::filesystem::create_directories(At("pick"));
    ZavoGlobals::EditableFilesDir = At("before").c_str();
    Zavo& app = MakeApp();
    ZavoGlobals::EditableFilesDir = At("before").c_str();
    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Cancel("folder"));
    app.SendMessage(AppMessage::kAskForContentFolder);
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("before").c_str());

    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Path("folder", At("pick").c_str()));
    app.SendMessage(AppMessage::kAskForContentFolder);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("pick/Zavo").c_str());
    EXPECT_TRUE(IsFile(At("pick/Zavo/Samples/s.txt")));
}

// An administrator's content folder is the one every user outside its group
// starts with, whatever folder the user's own settings name.
TEST_F(ZavoContentFolder, AManagedFolderHoldsAtLaunchForUsersOutsideItsGroup)
{
    std::filesystem::create_directories(At("xdg/zavo"));
    setenv("XDG_CONFIG_DIRS", At("xdg").c_str(), 1);
    std::ofstream(At("xdg/zavo/managed-content.conf"))
        << "folder=" << At("srv/Zavo") << "\ngroup=no-such-group-" << getpid() << "\n";
    std::filesystem::permissions(At("xdg/zavo/managed-content.conf"), std::filesystem::perms(0644));
    ZavoGlobals::EditableFilesDir = "";
    Zavo& app = MakeApp();
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("srv/Zavo").c_str());

    app.fAppPrefs.SetSecurePath("EditableFilesDir", At("mine/Zavo").c_str(), nullptr, false, nullptr);
    ASSERT_TRUE(app.SaveAppPrefs());
    app.LoadAppPrefs();
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("srv/Zavo").c_str());

    std::filesystem::remove(At("xdg/zavo/managed-content.conf"));
    app.LoadAppPrefs();
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("mine/Zavo").c_str());
    unsetenv("XDG_CONFIG_DIRS");
}

// An installation without the factory's content folders still makes the
// chosen content folder with its own folders; a folder that cannot be made
// is reported and the setting stays as it was.
TEST_F(ZavoContentFolder, TheChosenFolderIsMadeEvenWithoutFactoryContentAndAFailureIsReported)
{
    std::filesystem::remove_all(At("resources/Support/Common"));
    std::filesystem::remove_all(At("resources/Support/Rez"));
    std::filesystem::create_directories(At("pick"));
    Write(At("blocked/Zavo"), "a file where the folder would go");
    Zavo& app = MakeApp();
    ZavoGlobals::EditableFilesDir = "";
    PF_Message chosen(AppMessage::kAskForContentFolder);
    chosen.Set("path", At("pick").c_str());
    app.HandleMessage(&chosen);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("pick/Zavo").c_str());
    for (const char* folder : {"", "Brushes", "Library/Pasted Images", "Media Presets/P1_MPAVFoundation",
                               "Scripts/tOOl", "Shared Resources", "Samples", "Templates"})
        EXPECT_TRUE(IsFolder(At("pick/Zavo/") + folder)) << folder;
    EXPECT_TRUE(IsFile(At("pick/Zavo/Scripts/Tool/_tool_list.txt")));

    static std::vector<std::string> alerts;
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        alerts.emplace_back(info.fMessage.Buffer());
        return 0;
    });
    PF_Message blocked(AppMessage::kAskForContentFolder);
    blocked.Set("path", At("blocked").c_str());
    app.HandleMessage(&blocked);
    PF_SetAlertHook(previous);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "The folder " + At("blocked/Zavo") + " could not be created.");
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("pick/Zavo").c_str());
}

// A chosen file, pipe or name not yet made cannot hold the content: the
// user is told and asked again, and the folder before stays.
TEST_F(ZavoContentFolder, AChosenPlaceThatIsNoFolderIsRefusedAndAskedAgain)
{
    Write(At("file"), "a file, not a folder");
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    Zavo& app = MakeApp();
    ZavoGlobals::EditableFilesDir = At("before").c_str();
    for (const char* name : {"file", "pipe", "missing"}) {
        SCOPED_TRACE(name);
        Answer(PF_ModalAnswer::Button("alert", 0));  // no permission to write there
        Answer(PF_ModalAnswer::Cancel("folder"));    // asked again, cancelled
        PF_Message chosen(AppMessage::kAskForContentFolder);
        chosen.Set("path", At(name).c_str());
        app.HandleMessage(&chosen);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("before").c_str());
    }
    EXPECT_FALSE(std::filesystem::exists(At("missing")));
}

// The content folder of the product's former name, once renamed, is the one
// that receives the content.
TEST_F(ZavoContentFolder, AFormerContentFolderIsRenamedAndUsed)
{
    Write(At("pick/Orvia Studio Rez/Templates/old.zavo"), "old");
    Zavo& app = MakeApp();
    Answer(PF_ModalAnswer::Button("alert", 0));
    PF_Message chosen(AppMessage::kAskForContentFolder);
    chosen.Set("path", At("pick").c_str());
    app.HandleMessage(&chosen);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(std::filesystem::exists(At("pick/Orvia Studio Rez")));
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("pick/Zavo Rez").c_str());
    EXPECT_EQ(Read(At("pick/Zavo Rez/Templates/old.zavo")), "old");
    EXPECT_TRUE(IsFile(At("pick/Zavo Rez/Samples/s.txt")));

    // Both names present: no question, the content goes to "Zavo".
    Write(At("both/Orvia Studio Rez/x"), "x");
    Write(At("both/Zavo Rez/y"), "y");
    chosen.Set("path", At("both").c_str());
    app.HandleMessage(&chosen);
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("both/Zavo").c_str());
}

// The desktop ending the program dismisses the rename question as Escape
// would: neither "Yes" nor "No" was said, so no folder is set up beside the
// former one, which is offered again next time.
TEST_F(ZavoContentFolder, AQuitDuringTheRenameQuestionSetsNoFolderUp)
{
    Write(At("pick/Orvia Studio Rez/Templates/old.zavo"), "old");
    ZavoGlobals::EditableFilesDir = At("before").c_str();
    Zavo& app = MakeApp();
    ZavoGlobals::EditableFilesDir = At("before").c_str();
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_SetSystemQuitUnderWay(true);
        run.fDismiss();
    }));
    PF_Message chosen(AppMessage::kAskForContentFolder);
    chosen.Set("path", At("pick").c_str());
    app.HandleMessage(&chosen);
    PF_SetSystemQuitUnderWay(false);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("before").c_str());
    EXPECT_EQ(Read(At("pick/Orvia Studio Rez/Templates/old.zavo")), "old");
    EXPECT_FALSE(std::filesystem::exists(At("pick/Zavo")));
    EXPECT_FALSE(std::filesystem::exists(At("pick/Zavo Rez")));
}

// A content folder made by an earlier version is offered an update once; with
// or without it the folder gets its "Shared Resources". A folder written with
// a slash at its end (as an administrator may set it) is the same folder.
TEST_F(ZavoContentFolder, AnExistingFolderIsOfferedAnUpdateOncePerVersion)
{
    const struct {
        int answer;
        bool refreshed;
        const char* folder;
    } kCases[] = {{1, false, "mine/Zavo"}, {0, true, "mine/Zavo"}, {0, true, "mine/Zavo//"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.answer) + " " + c.folder);
        std::filesystem::remove_all(At("mine"));
        std::filesystem::remove(UserPrefsFile());
        Write(At("mine/Zavo/Samples/s.txt"), "mine");
        fWindows.Reset();
        Zavo& app = MakeApp();
        app.fPrefs.Set("ZavoVersion", "20200101");
        ZavoGlobals::EditableFilesDir = At(c.folder).c_str();
        Answer(PF_ModalAnswer::Button("alert", c.answer));
        app.ReadyToRun(nullptr);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(app.fPrefs.GetBool("UserFolderUpdatedForVersion_0.1.0"));
        EXPECT_TRUE(IsFolder(At("mine/Zavo/Shared Resources")));
        EXPECT_FALSE(std::filesystem::exists(At("mine/Zavo/Zavo")));
        if (c.refreshed) {
            EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("mine/Zavo").c_str());
        }
        EXPECT_EQ(Read(At("mine/Zavo/Samples/s.txt")), c.refreshed ? "factory Rez/Samples/s.txt" : "mine");
        app.ReadyToRun(nullptr);  // asked once: no second question
        fApp.reset();
    }
}

// The desktop ending the program dismisses the notice as Escape would: it
// was not answered, and the next start shows it again.
TEST_F(ZavoContentFolder, AQuitDuringTheUpdateNoticeShowsItAgainNextTime)
{
    Write(At("mine/Zavo/Samples/s.txt"), "mine");
    Zavo& app = MakeApp();
    app.fPrefs.Set("ZavoVersion", "20200101");
    ZavoGlobals::EditableFilesDir = At("mine/Zavo").c_str();
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_SetSystemQuitUnderWay(true);
        run.fDismiss();
    }));
    app.ReadyToRun(nullptr);
    PF_SetSystemQuitUnderWay(false);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(app.fPrefs.HasKey("UserFolderUpdatedForVersion_0.1.0"));
    EXPECT_EQ(Read(At("mine/Zavo/Samples/s.txt")), "mine");
}

// The program asked to end during the start-up copy has run its quit hook:
// no window of the editor opens after it.
TEST_F(ZavoContentFolder, AQuitDuringTheStartupCopyOpensNoWindowAfterIt)
{
    Write(At("mine/Zavo/Samples/s.txt"), "mine");
    Zavo& app = MakeApp();
    app.fPrefs.Set("ZavoVersion", "20200101");
    ZavoGlobals::EditableFilesDir = At("mine/Zavo").c_str();
    Answer(PF_ModalAnswer::Button("alert", 0));  // update the folder now
    bool quitDuringTheCopy = false;
    QTimer::singleShot(0, [&] {
        quitDuringTheCopy = true;
        PFi_AppDelegate(&app).WillTerminate();
    });
    app.ReadyToRun(nullptr);
    ASSERT_TRUE(quitDuringTheCopy);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(fWindows.fMainWindows.empty());
    EXPECT_EQ(app.MainWnd(), nullptr);
}

// The copy runs on a worker: the main loop is served meanwhile, the bar ends
// where the last step of 20 files left it, and Cancel stops the copy and leaves
// the folder to be brought up to date at the next start.
TEST_F(ZavoContentFolder, TheCopyRunsOnAWorkerWithAProgressWindowAndCancel)
{
    for (int i = 0; i < 35; ++i)  // with the fixture's ten: 45 files
        Write(At("resources/Support/Rez/Samples/many/") + std::to_string(i) + ".txt", "sample");
    const PF_ProgressWnd::PlatformMaker previous = PF_ProgressWnd::SetPlatformMaker(
        [](PF_ProgressWnd& window) -> PFi_ProgressWindow* { return new ProgressLog(window); });
    ProgressLog::sValues.clear();
    ProgressLog::sCancelOnShow = false;
    std::filesystem::create_directories(At("pick"));
    PF_Path path(At("pick").c_str());
    bool returned = false, servedDuringTheCopy = false;
    QTimer::singleShot(0, [&] { servedDuringTheCopy = !returned; });
    Zavo& app = MakeApp();
    app.CopySupportFoldersToUserFolder(path);
    returned = true;
    EXPECT_TRUE(servedDuringTheCopy) << "the main loop waited for the copy";
    EXPECT_TRUE(IsFile(At("pick/Zavo/Samples/many/34.txt")));
    // 45 files: the bar stands at 40 of them, in percent.
    ASSERT_FALSE(ProgressLog::sValues.empty());
    EXPECT_FLOAT_EQ(ProgressLog::sValues.back(), 100.0f * 40.0f / 45.0f);

    ProgressLog::sCancelOnShow = true;
    std::filesystem::remove_all(At("pick/Zavo/Samples"));
    path = PF_Path(At("pick").c_str());
    app.CopySupportFoldersToUserFolder(path);
    EXPECT_FALSE(std::filesystem::exists(At("pick/Zavo/Samples")));
    EXPECT_FALSE(app.fPrefs.HasKey("UserFolderUpdatedForVersion_0.1.0"));
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("pick/Zavo").c_str());
    ProgressLog::sCancelOnShow = false;
    PF_ProgressWnd::SetPlatformMaker(previous);
}

// A content folder made inside the factory's own, or a factory folder with a
// link back up its tree, would be copied into itself level after level.
TEST_F(ZavoContentFolder, NoFolderIsCopiedIntoItself)
{
    const std::string factory = At("resources/Support/Rez/");
    std::filesystem::create_directory_symlink(factory + "Tutorials", factory + "Tutorials/again");
    std::filesystem::create_directories(factory + "Extra Files/one");
    std::filesystem::create_directories(factory + "Extra Files/two");
    std::filesystem::create_directory_symlink(factory + "Extra Files/two", factory + "Extra Files/one/to two");
    std::filesystem::create_directory_symlink(factory + "Extra Files/one", factory + "Extra Files/two/to one");
    const struct {
        std::string chosen;
        std::vector<const char*> absent;
    } kCases[] = {
        {factory + "Samples", {"Samples/Zavo", "Tutorials/again"}},
        {At("pick"), {"Tutorials/again", "Extra Files/one/to two/to one", "Extra Files/two/to one/to two"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.chosen);
        std::filesystem::create_directories(c.chosen);
        PF_Path path(c.chosen.c_str());
        MakeApp().CopySupportFoldersToUserFolder(path);
        const std::string user = c.chosen + "/Zavo/";
        for (const char* file : {"Samples/s.txt", "Tutorials/t.txt"})
            EXPECT_TRUE(IsFile(user + file)) << file;
        for (const char* absent : c.absent)
            EXPECT_FALSE(std::filesystem::exists(user + absent)) << absent;
        fApp.reset();
    }
}

// A quit while the folder is filled saves the preferences at once: the next
// start still offers to bring the unfinished folder up to date.
TEST_F(ZavoContentFolder, PreferencesSavedWhileTheFolderIsFilledStillOfferTheUpdate)
{
    std::filesystem::create_directories(At("pick"));
    Zavo& app = MakeApp();
    app.fPrefs.Set("UserFolderUpdatedForVersion_0.1.0", true);
    std::string savedMeanwhile;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(app.SaveAllPrefs().IsEmpty());
        savedMeanwhile = Read(UserPrefsFile());
    });
    PF_Path path(At("pick").c_str());
    app.CopySupportFoldersToUserFolder(path);
    ASSERT_FALSE(savedMeanwhile.empty());
    EXPECT_NE(savedMeanwhile.find(At("pick/Zavo")), std::string::npos);
    EXPECT_EQ(savedMeanwhile.find("UserFolderUpdatedForVersion_0.1.0"), std::string::npos);
    EXPECT_NE(Read(UserPrefsFile()).find("UserFolderUpdatedForVersion_0.1.0"), std::string::npos);
}

// The new folder is stored at once; when the preferences cannot be written
// the folder is still made and the user hears that it may not be kept.
TEST_F(ZavoContentFolder, PreferencesThatCannotBeSavedAreReported)
{
    std::filesystem::create_directories(At("pick"));
    Zavo& app = MakeApp();
    std::filesystem::remove_all(At("config"));
    Write(At("config"), "a file where the preferences' folder belongs");
    static std::vector<std::string> alerts;
    alerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        alerts.emplace_back(info.fMessage.Buffer());
        return 0;
    });
    PF_Path path(At("pick").c_str());
    app.CopySupportFoldersToUserFolder(path);
    PF_SetAlertHook(previous);
    EXPECT_TRUE(IsFile(At("pick/Zavo/Samples/s.txt")));
    EXPECT_EQ(alerts, std::vector<std::string>{"The preferences could not be saved."});
}

// The windows stay usable while a folder is filled: a place chosen there
// meanwhile becomes the content folder once the first copy is done, with its
// shared resources, and the first folder is still made whole.
TEST_F(ZavoContentFolder, APlaceChosenWhileAFolderIsFilledIsSetUpAfterIt)
{
    for (const char* place : {"pick", "other"})
        std::filesystem::create_directories(At(place));
    Zavo& app = MakeApp();
    bool chosenDuringTheCopy = false;
    QTimer::singleShot(0, [&] {
        chosenDuringTheCopy = true;
        PF_Message second(AppMessage::kAskForContentFolder);
        second.Set("path", At("other").c_str());
        app.HandleMessage(&second);
    });
    PF_Message first(AppMessage::kAskForContentFolder);
    first.Set("path", At("pick").c_str());
    app.HandleMessage(&first);
    ASSERT_TRUE(chosenDuringTheCopy);
    EXPECT_STREQ(ZavoGlobals::EditableFilesDir.Buffer(), At("other/Zavo").c_str());
    EXPECT_EQ(ZavoGlobals::AdditionalSearchPaths, 1);
    EXPECT_STREQ(ZavoGlobals::SearchPaths[0].Buffer(), At("other/Zavo/Shared Resources").c_str());
    for (const char* folder : {"pick/Zavo/", "other/Zavo/"})
        EXPECT_TRUE(IsFile(At(folder) + "Samples/s.txt")) << folder;
}

// A factory tool's icon that the user put in the content folder's custom
// resources, under the factory tool's own place, replaces the shipped one.
TEST_F(ZavoContentFolder, AFactoryToolTakesItsIconFromTheUsersCustomResources)
{
    Write(At("resources/Support/Scripts/Tool/pen.lua"), "ScriptName = 'Pen'\nPen = {}\n");
    const auto picture = [this](const std::string& path, int size) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(size, size, 32), PF_BaseImage::kOK);
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), PF_ImageIo::kOK);
    };
    picture(At("resources/Support/Scripts/Tool/pen.png"), 8);
    picture(At("content/Zavo/Custom App Resources/Support/Scripts/Tool/pen.png"), 5);
    Zavo& app = MakeApp();
    ZavoGlobals::EditableFilesDir = At("content/Zavo").c_str();
    app.fScriptManager = std::make_unique<ScriptManager>();
    app.SetScriptFolders();
    app.fScriptManager->ReloadScripts();
    const ToolScript* pen = nullptr;
    for (const auto& tool : app.fScriptManager->ToolScripts())
        if (tool->fTableName == "Pen")
            pen = tool.get();
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->fIcon.fWidth, 5);
    EXPECT_EQ(pen->fLargeIcon.fWidth, 10);
    fApp.reset();
}

// Without a factory script folder only the user's "Modules" folder joins the
// search path of compiled modules.
TEST_F(ZavoContentFolder, WithoutFactoryScriptsOnlyTheUsersModulesAreSearched)
{
    std::filesystem::remove_all(At("resources/Support/Scripts"));
    Zavo& app = MakeApp();
    ZavoGlobals::EditableFilesDir = At("content/Zavo").c_str();
    app.fScriptManager = std::make_unique<ScriptManager>();
    lua_State* state = app.fScriptManager->State();
    const auto cpath = [state] {
        lua_getglobal(state, "package");
        lua_getfield(state, -1, "cpath");
        const std::string text = lua_tostring(state, -1);
        lua_pop(state, 2);
        return text;
    };
    const std::string before = cpath();
    app.SetScriptFolders();
    app.fScriptManager->ReloadScripts();
    EXPECT_EQ(cpath(), before + ";" + At("content/Zavo/Scripts/Modules") + "/?.so");
    fApp.reset();
}
