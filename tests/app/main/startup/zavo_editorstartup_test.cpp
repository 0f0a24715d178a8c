// The editor's start-up after its main window opens: recovered autosaves, the
// start-up document of every "StartupFile" setting, the launch's other files,
// the panels and the welcome window.
#include "zavoapptest.h"

#include "pf_appdelegate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Log = std::vector<std::string>;

class ZavoEditorStartup : public ZavoAppTest {
protected:
    // Runs the start-up with the recording main window; its calls up to the
    // autosave timer, which follows the documents.
    Log Start(const char* path = nullptr)
    {
        fWindows.Reset();
        Zavo& app = MakeApp();
        ZavoGlobals::AskToCopyAppFiles = false;
        ZavoGlobals::WelcomeScreen = fWelcome;
        ZavoGlobals::StartupFile = fStartupFile.c_str();
        ZavoGlobals::LastSavedDocument = fLastSaved.c_str();
        ZavoGlobals::ZavoDocumentFileFormat = fFormat;
        app.ReadyToRun(path);
        const Log& log = fWindows.fEditor.fLog;
        return Log(log.begin(), std::find(log.begin(), log.end(), "autosave timer"));
    }

    std::string fStartupFile = "NoDocument";
    std::string fLastSaved;
    int fFormat = 1;
    bool fWelcome = false;
};

}  // namespace

TEST_F(ZavoEditorStartup, RecoveredAutosavesAreNamedAfterTheSaveFormat)
{
    Write(At("auto/a.zavo"), "a");
    Write(At("auto/b.zavo"), "b");
    Write(At("docs/start.zavo"), "s");
    const struct {
        int format;
        const char* extension;
    } kCases[] = {{1, ".zavo"}, {3, ".zavoproj"}, {12, ".orviaproj"}, {20, ".orva"}, {0, ".orva"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        fFormat = c.format;
        fWindows.fEditor.fAutosaves = {At("auto/a.zavo"), At("auto/b.zavo")};
        Answer(PF_ModalAnswer::Button("alert", 0));
        const std::string e = c.extension;
        EXPECT_EQ(Start(At("docs/start.zavo").c_str()),
                  Log({"open " + At("auto/a.zavo"), "name Recovered File" + e + " modified",
                       "keep " + At("auto/a.zavo"), "open " + At("auto/b.zavo"),
                       "name Recovered File2" + e + " modified", "keep " + At("auto/b.zavo"),
                       "back up " + At("auto/a.zavo"), "back up " + At("auto/b.zavo"),
                       "open " + At("docs/start.zavo")}));
        EXPECT_TRUE(fWindows.fEditor.fAutosaves.empty());
        fApp.reset();
    }
}

// An autosave of a named document gives the recovered document its name back
// (with the save format's extension); one of an unnamed document is a
// "Recovered File".
TEST_F(ZavoEditorStartup, RecoveredAutosavesOfNamedDocumentsTakeTheirNamesBack)
{
    const std::string named = At("auto/Autosave_walk_cycle 2_0f3a9c1e.zavo");
    Write(named, "a");
    Write(At("auto/Autosave.zavo"), "b");
    fWindows.fEditor.fAutosaves = {named, At("auto/Autosave.zavo")};
    Answer(PF_ModalAnswer::Button("alert", 0));
    EXPECT_EQ(Start(nullptr), Log({"open " + named, "name walk_cycle 2.zavo modified", "keep " + named,
                                   "open " + At("auto/Autosave.zavo"), "name Recovered File2.zavo modified",
                                   "keep " + At("auto/Autosave.zavo"), "back up " + named,
                                   "back up " + At("auto/Autosave.zavo")}));
}

// An autosave that does not open (damaged, or gone since it was listed) takes
// nothing from the document recovered before it: that one was renamed, and
// lost its own path, as if it were the next.
TEST_F(ZavoEditorStartup, AnAutosaveThatDoesNotOpenLeavesTheOthersAsRecovered)
{
    const std::string good = At("auto/a.zavo");
    const std::string bad = At("auto/gone.zavo");
    Write(good, "a");
    const struct {
        std::vector<std::string> files;
        Log expected;
    } kCases[] = {
        {{good, bad},
         {"open " + good, "name Recovered File.zavo modified", "keep " + good, "open " + bad, "back up " + good,
          "back up " + bad}},
        {{bad, good},
         {"open " + bad, "new", "open " + good, "name Recovered File2.zavo modified", "keep " + good,
          "back up " + bad, "back up " + good}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.files.front());
        fWindows.fEditor.fAutosaves = c.files;
        Answer(PF_ModalAnswer::Button("alert", 0));
        EXPECT_EQ(Start(), c.expected);
        fApp.reset();
    }
}

// Past the limit of open documents recovery stops, after one alert: the
// autosaves it did not open stay where they are, offered at the next start.
TEST_F(ZavoEditorStartup, AutosavesPastTheDocumentLimitWaitForTheNextStart)
{
    std::vector<std::string> files;
    for (int i = 0; i < ZavoEditorWindow::kMaxDocuments + 2; ++i) {
        files.push_back(At("auto/" + std::to_string(i) + ".zavo"));
        Write(files.back(), "a");
    }
    fWindows.fEditor.fAutosaves = files;
    Answer(PF_ModalAnswer::Button("alert", 0));
    const Log log = Start();
    const auto count = [&](const std::string& start) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("open "), ZavoEditorWindow::kMaxDocuments + 1) << "the first past the limit is refused, once";
    EXPECT_EQ(count("back up "), ZavoEditorWindow::kMaxDocuments);
    EXPECT_EQ(fWindows.fEditor.fAutosaves, std::vector<std::string>(files.end() - 2, files.end()));
}

TEST_F(ZavoEditorStartup, DecliningRecoveryDeletesTheAutosavesAndOpensTheStartupDocument)
{
    fStartupFile = "";
    fWindows.fEditor.fAutosaves = {At("auto/a.zavo")};
    Answer(PF_ModalAnswer::Button("alert", 1));
    EXPECT_EQ(Start(), Log({"delete autosaves", "new"}));
}

// The desktop ending the program (a termination signal) dismisses the question
// as Escape would; that is no answer, and the autosaves stay for the next start.
TEST_F(ZavoEditorStartup, AQuitAskedDuringTheRecoveryQuestionKeepsTheAutosaves)
{
    fStartupFile = "";
    fWindows.fEditor.fAutosaves = {At("auto/a.zavo")};
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_SetSystemQuitUnderWay(true);
        run.fDismiss();
    }));
    const Log log = Start();
    PF_SetSystemQuitUnderWay(false);
    EXPECT_EQ(log, Log({"new"}));
    EXPECT_EQ(fWindows.fEditor.fAutosaves, std::vector<std::string>({At("auto/a.zavo")}));
}

TEST_F(ZavoEditorStartup, EachStartupFileSettingOpensItsDocument)
{
    Write(At("docs/last.zavo"), "x");
    Write(At("docs/mine.zavo"), "x");
    std::filesystem::create_directories(At("resources/Support/Common/Startup"));
    const std::string startup = At("resources/Support/Rez/Startup/");
    const struct {
        const char* setting;
        std::vector<std::string> factory;  // files of the factory "Startup" folder
        Log log;
        int untitled;
    } kCases[] = {
        {"Startup", {}, {"new"}, 1},
        {"Startup", {"StoreDemo.zavo", "notes.txt"}, {"new"}, 1},
        {"Startup", {"StoreDemo.zavo", "Walk.zavo"}, {"open " + startup + "Walk.zavo again", "name Untitled-1", "frame 0"}, 1},
        {"NoDocument", {"Walk.zavo"}, {}, 0},
        {"LastSaved", {}, {"open " + At("docs/last.zavo"), "frame 0"}, 0},
        {"", {"Walk.zavo"}, {"new"}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.factory.size()));
        std::filesystem::remove_all(startup);
        for (const std::string& file : c.factory)
            Write(startup + file, "x");
        fStartupFile = c.setting;
        fLastSaved = At("docs/last.zavo");
        EXPECT_EQ(Start(), c.log);
        EXPECT_EQ(fWindows.fEditor.fUntitled, c.untitled);
        fApp.reset();
    }
    fStartupFile = At("docs/mine.zavo");
    EXPECT_EQ(Start(), Log({"open " + At("docs/mine.zavo") + " again", "name Untitled-1", "frame 0"}));
    fApp.reset();
    fStartupFile = At("docs/gone.zavo");
    EXPECT_EQ(Start(), Log({"new"}));
    fApp.reset();
    fStartupFile = "LastSaved";
    fLastSaved = At("docs/gone.zavo");
    EXPECT_EQ(Start(), Log({"new"}));
    fApp.reset();
    fStartupFile = "Startup";
    EXPECT_EQ(Start(At("docs/mine.zavo").c_str()), Log({"open " + At("docs/mine.zavo")}));
}

// A start-up document named by the setting or as the last saved one that is a
// folder or a FIFO gives a new document: the FIFO held the start for ever.
// One that is tried and does not open gives one after its failure.
TEST_F(ZavoEditorStartup, AStartupDocumentThatIsNoFileGivesANewDocument)
{
    std::filesystem::create_directories(At("docs/folder.zavo"));
    ASSERT_EQ(mkfifo(At("docs/pipe.zavo").c_str(), 0600), 0);
    Write(At("docs/damaged.zavo"), "damaged");
    const struct {
        const char* name;
        bool tried;  // opened before the new document
    } kCases[] = {
        {"docs/folder.zavo", false},
        {"docs/pipe.zavo", false},
        {"docs/damaged.zavo", true},
    };
    for (const auto& c : kCases) {
        for (const bool lastSaved : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lastSaved ? " as the last saved document" : " as the setting"));
            fStartupFile = lastSaved ? "LastSaved" : At(c.name);
            fLastSaved = At(c.name);
            Log expected;
            if (c.tried)
                expected.push_back("open " + At(c.name) + (lastSaved ? "" : " again"));
            expected.push_back("new");
            EXPECT_EQ(Start(), expected);
            fApp.reset();
        }
    }
}

TEST_F(ZavoEditorStartup, TheOtherFilesOfTheLaunchOpenAfterTheFirst)
{
    PF_App::gStartupFiles.Add("/docs/one.zavo");
    PF_App::gStartupFiles.Add("/docs/two.zavo");
    PF_App::gStartupFiles.Add("/docs/three.zavo");
    Start("/docs/one.zavo");
    const Log& log = fWindows.fEditor.fLog;
    EXPECT_EQ(Log(std::find(log.begin(), log.end(), "autosave timer"), log.end()),
              Log({"autosave timer", "open /docs/two.zavo", "open /docs/three.zavo"}));
    EXPECT_EQ(PF_App::gStartupFiles.Count(), 0);
}

// A second start hands documents over while the first-run question is up:
// they open after the launch's own documents, once the main window is up.
TEST_F(ZavoEditorStartup, DocumentsHandedOverDuringTheFirstRunQuestionOpenAfterTheLaunch)
{
    gMainWnd = nullptr;
    gCalledReadyToRun = false;
    Zavo& app = MakeApp();
    app.fPrefs.Set("ZavoVersion", "20200101");
    ZavoGlobals::AskToCopyAppFiles = true;
    ZavoGlobals::WelcomeScreen = false;
    ZavoGlobals::StartupFile = "NoDocument";
    PFi_AppDelegate delegate(&app);
    PF_StringList launch;
    launch.Add("/docs/one.zavo");
    launch.Add("/docs/two.zavo");
    delegate.OpenFiles(launch);
    Answer(PF_ModalAnswer::Callback("alert", [&delegate](PF_ModalRun& run) {
        PF_StringList handed;
        handed.Add("/docs/handed.zavo");
        handed.Add("/docs/also.zavo");
        delegate.OpenFiles(handed);
        run.fPressButton(1);
    }));
    delegate.DidFinishLaunching();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(fWindows.fMainWindows, Log({"/docs/one.zavo"}));
    const Log& log = fWindows.fEditor.fLog;
    EXPECT_EQ(Log(std::find(log.begin(), log.end(), "open /docs/one.zavo"), log.end()),
              Log({"open /docs/one.zavo", "autosave timer", "open /docs/two.zavo", "file open /docs/handed.zavo",
                   "file open /docs/also.zavo"}));
    gMainWnd = nullptr;
    gCalledReadyToRun = false;
    gStartupFilePath = "";
}

TEST_F(ZavoEditorStartup, AScriptAtLaunchTurnsTheWelcomeWindowOffForGood)
{
    fWelcome = true;
    Start("/scripts/tool.LUA");
    EXPECT_FALSE(ZavoGlobals::WelcomeScreen);
    EXPECT_EQ(std::count(fWindows.fEditor.fLog.begin(), fWindows.fEditor.fLog.end(), "welcome"), 0);
    fApp.reset();
    fWelcome = true;
    Start("/docs/walk.zavo");
    EXPECT_EQ(fWindows.fEditor.fLog.back(), "welcome");
}

TEST_F(ZavoEditorStartup, ThePanelsOpenAtTheLastQuitOpenAgain)
{
    Start();
    EXPECT_EQ(fWindows.fEditor.fPanels, Log({"3681", "3684", "3685", "3686", "3687", "1004", "3675"}));
    fApp.reset();
    Write(UserPrefsFile(), "\"ZavoVersion\"\t\"20200101\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
                           "\"LibraryDockingView_Open\"\t\"FALSE\"\n\"PoseBlendDlog_Open\"\t\"TRUE\"\n"
                           "\"ActionWnd_Open\"\t\"TRUE\"\n\"SwitchWnd_Open\"\t\"TRUE\"\n\"KeyframeDlog_Open\"\t\"TRUE\"\n"
                           "\"LayerCompsView_Open\"\t\"TRUE\"\n\"ShowDocumentTabs\"\t\"FALSE\"\n"
                           "\"PF_Message_end\"\t\"TRUE\"\n");
    Start();
    EXPECT_EQ(fWindows.fEditor.fPanels, Log({"3684", "3685", "3686", "1004", "3680 layer", "3692 layer", "3688 layer",
                                             "3689 layer", "3691 layer no tab"}));
}
