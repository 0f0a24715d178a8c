// The application object from its fresh-install settings through the start-up
// sequence of each mode to the quit hook.
#include "zavoapptest.h"

#include "pf_appdelegate.h"
#include "audiolayer.h"
#include "bonelayer.h"
#include "m_brush.h"
#include "pf_basewidget.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_columnheaderbar.h"
#include "pf_splitview.h"
#include "pf_checkbox.h"
#include "pf_cursor.h"
#include "pf_dialog.h"
#include "pf_font.h"
#include "pf_hypertextcontrol.h"
#include "pf_imageio.h"
#include "pf_textcontrol.h"
#include "prefsdlog.h"
#include "zavosqlitedatabaseagent.h"
#include "zavosystemlocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>

namespace {

// Gathers the key names into a set, so a test compares which keys a message holds without regard
// to their order. The values are not part of the comparison and have to be checked apart.
std::set<std::string> Keys(const PF_Message& message)
{
    std::set<std::string> keys;
    for (int i = 0; i < message.CountKeys(); ++i)
        keys.insert(message.GetKeyName(i));
    return keys;
}

// Builds the text of a preference file: one line per entry with key and value in double quotes and
// a tab between them, then the closing PF_Message_end line. Prefs({{"ProjWidth", "640"}}) gives
// two lines, the first being "ProjWidth", a tab and "640". Nothing is escaped, so the entries must
// stay free of quotes and line breaks.
std::string Prefs(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    std::string text;
    for (const auto& [key, value] : entries)
        text += std::string("\"") + key + "\"\t\"" + value + "\"\n";
    return text + "\"PF_Message_end\"\t\"TRUE\"\n";
}

}  // namespace

using ZavoStartup = ZavoAppTest;

// No preference file is written beforehand, so the values checked are those that creating the
// application assigns by itself.
TEST_F(ZavoStartup, WithoutPreferenceFilesANewDocumentHasTheFreshInstallSettings)
{
    MakeApp();
    EXPECT_EQ(ZavoGlobals::ProjWidth, 1280);
    EXPECT_EQ(ZavoGlobals::ProjHeight, 720);
    EXPECT_EQ(ZavoGlobals::ProjFPS, 24.0f);
    EXPECT_EQ(ZavoGlobals::ProjStart, 1);
    EXPECT_EQ(ZavoGlobals::ProjEnd, 240);
    EXPECT_EQ(ZavoGlobals::ProjBackCol, (rgb_color{234, 234, 234, 255}));
    // hardware_concurrency() may return 0 when the count is unknown, which the max turns into 1.
    // The expected value is then capped at 4: 2 processors give 2, 16 give 4, an unknown count
    // gives 1.
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(ZavoGlobals::MaxRenderThreads, std::min(processors, 4));
    // This key is there although no file supplied it, which is why the test of the reset
    // preferences takes it out before comparing key sets.
    EXPECT_TRUE(fApp->fPrefs.GetBool("NoShowLayerKindColumn"));
    EXPECT_STREQ(fApp->fAppMenuName.Buffer(), "Zavo Rez");
    EXPECT_STREQ(gZavoAppName.Buffer(), "Zavo");
}

TEST_F(ZavoStartup, APreferenceFileChangesOnlyTheKeysItHolds)
{
    // ProjWidth is the one project setting in the file. It must read 640 while ProjHeight, which
    // the file does not name, keeps the fresh 720.
    Write(UserPrefsFile(), Prefs({{"ZavoVersion", "20200101"}, {"ProjWidth", "640"}}));
    MakeApp();
    EXPECT_EQ(ZavoGlobals::ProjWidth, 640);
    EXPECT_EQ(ZavoGlobals::ProjHeight, 720);
}

// What decides is whether the file has a ZavoVersion entry, not how old it is. In the first case
// ProjWidth and WelcomeScreen are dropped and only Locale survives beside the new stamp; in the
// third the stamp 19990101 is enough to keep the unrelated Marker key.
TEST_F(ZavoStartup, PreferencesWithoutAStampStartAgainKeepingTheLanguage)
{
    ZavoGlobals::AskToCopyAppFiles = false;
    const struct {
        std::string file;
        std::set<std::string> keys;
        bool reset;
    } kCases[] = {
        {Prefs({{"Locale", "FR"}, {"ProjWidth", "640"}, {"WelcomeScreen", "FALSE"}}), {"Locale", "ZavoVersion"}, true},
        {Prefs({{"ProjWidth", "640"}}), {"ZavoVersion"}, true},
        {Prefs({{"ZavoVersion", "19990101"}, {"Marker", "kept"}}), {"ZavoVersion", "Marker"}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        Write(UserPrefsFile(), c.file);
        Zavo& app = MakeApp();
        ZavoGlobals::AskToCopyAppFiles = false;
        app.ReadyToRun(nullptr);
        std::set<std::string> keys = Keys(app.fPrefs);
        // These two keys can be present whatever the file held, so they are taken out and the
        // table lists only what the case is about. Erasing a key that is not in the set does
        // nothing.
        keys.erase("NoShowLayerKindColumn");
        keys.erase("prefs_path");
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(app.fPrefsWereReset, c.reset);
        // regex_match has to match the whole string, so the stamp must be exactly eight digits.
        // Its value is left open, because a newly given stamp is not known in advance.
        EXPECT_TRUE(std::regex_match(app.fPrefs.GetString("ZavoVersion").Buffer(), std::regex("[0-9]{8}")));
        if (c.keys.count("Locale")) {
            EXPECT_STREQ(app.fPrefs.GetString("Locale").Buffer(), "FR");
        }
        // The application is destroyed before the next round writes its file, so each round starts
        // from an object that has read only its own preferences.
        fApp.reset();
    }
}

// The content library's index can be built again: it lives with the caches. One
// that an earlier version kept with the preferences moves there with its
// journal; one already in the caches wins, and other versions' files stay.
TEST_F(ZavoStartup, TheLibraryIndexLivesWithTheCaches)
{
    const std::string prefs = At("config/Hollin Works/Zavo/0/");
    const std::string cache = At("cache/Hollin Works/Zavo/0/");
    const struct {
        const char* name;
        bool inPrefs;
        bool inCache;
        std::string expected;  // what the caches' index holds afterwards
    } kCases[] = {
        {"an index among the preferences moves", true, false, "old index"},
        {"the caches' own index stays", true, true, "cached index"},
        {"no index anywhere", false, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both folders are emptied in each round. Otherwise the index moved to the caches by the
        // first case would still be there when the last one expects no index at all.
        std::filesystem::remove_all(At("config"));
        std::filesystem::remove_all(At("cache"));
        // The index of another version lies beside the current one in each case, so every round
        // also proves that the move picks its file by the exact name and not by a pattern such as
        // all LibraryIndex files.
        Write(prefs + "LibraryIndex_0.db", "version 0");
        if (c.inPrefs) {
            Write(prefs + "LibraryIndex_1.db", "old index");
            Write(prefs + "LibraryIndex_1.db-journal", "journal");
        }
        if (c.inCache)
            Write(cache + "LibraryIndex_1.db", "cached index");
        Zavo& app = MakeApp();
        ZavoGlobals::AskToCopyAppFiles = false;
        app.ReadyToRun(nullptr);
        // The path is the same in all three cases: it names the caches' file even when there was
        // nothing to move.
        EXPECT_EQ(ZavoSQLiteDatabaseAgent::IndexPath(), cache + "LibraryIndex_1.db");
        EXPECT_EQ(Read(cache + "LibraryIndex_1.db"), c.expected);
        // The old file remains only where both existed, since the caches' index won and nothing
        // was moved. With the old one alone it has left this folder, and in the last case it was
        // never there.
        EXPECT_EQ(std::filesystem::exists(prefs + "LibraryIndex_1.db"), c.inPrefs && c.inCache);
        // The journal goes along only with its own index. In the second case it must not turn up
        // beside the cached index: SQLite could take a journal of that name for the unfinished
        // changes of that database and roll them back into it.
        EXPECT_EQ(std::filesystem::exists(cache + "LibraryIndex_1.db-journal"), c.inPrefs && !c.inCache);
        EXPECT_EQ(Read(prefs + "LibraryIndex_0.db"), "version 0");
        EXPECT_FALSE(std::filesystem::exists(cache + "LibraryIndex_0.db"));
        fApp.reset();
    }
}

// One row per way to start. A start without words is the editor; the two exporters open an export
// window and still save preferences; the remaining words open no window and leave the preferences
// alone. "-EXPORTER" in capitals also shows that the case of the word does not matter.
TEST_F(ZavoStartup, EachModeOpensItsOwnWindowAndKeepsOrDropsThePreferences)
{
    Write(At("docs/a.zavoexport"), "{}");
    Write(At("docs/b.zavoexport"), "{}");
    Write(At("docs/c.zavo"), "x");
    const struct {
        std::vector<const char*> arguments;
        bool editor;
        bool savesPrefs;
        int mainWindows;
        int exportWindows;
        std::string displayName;
    } kCases[] = {
        {{}, true, true, 1, 0, "Zavo Rez"},
        {{"-EXPORTER"}, false, true, 0, 1, "Zavo Exporter"},
        {{"-batchexport"}, false, true, 0, 1, "Zavo Exporter"},
        {{"-info"}, false, false, 0, 0, "Zavo Rez"},
        {{"-r", "walk.zavo"}, false, false, 0, 0, "Zavo Rez"},
        {{"-fileformatx"}, false, false, 0, 0, "Zavo Rez"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments.empty() ? "editor" : c.arguments[0]);
        // The argument list is static and outlives the application object, so the words of the
        // previous round are cleared and just the program name is put back.
        PF_App::fCommandLineArguments.Clear();
        PF_App::fCommandLineArguments.Add("zavo");
        fWindows.Reset();
        Zavo& app = MakeApp();
        for (const char* argument : c.arguments)
            PF_App::fCommandLineArguments.Add(argument);
        // The words were added after MakeApp returned, so SetupApplication is run again from here,
        // before ReadyToRun. With the two calls in the other order the mode would not be settled
        // when the windows are opened.
        app.SetupApplication();
        ZavoGlobals::AskToCopyAppFiles = false;
        app.ReadyToRun(nullptr);
        EXPECT_EQ(app.fEditorMode, c.editor);
        EXPECT_EQ(app.fSavePrefsOnQuit, c.savesPrefs);
        EXPECT_EQ(static_cast<int>(fWindows.fMainWindows.size()), c.mainWindows);
        EXPECT_EQ(static_cast<int>(fWindows.fExportFrames.size()), c.exportWindows);
        // MainWnd() stands for the editor's window alone: it stays null in the exporter rows
        // although those do open a window.
        EXPECT_EQ(app.MainWnd() != nullptr, c.mainWindows == 1);
        EXPECT_STREQ(app.fAppMenuName.Buffer(), c.displayName.c_str());
        fApp.reset();
    }
}

// The render with its progress window goes by the exporter's name, as the
// exporters do.
TEST_F(ZavoStartup, TheRenderWithItsWindowTakesTheExportersName)
{
    // The name is checked without calling ReadyToRun, so it must already be in place when MakeApp
    // returns.
    const Zavo& app = MakeApp({"-RUI", "walk.zavo"});
    EXPECT_STREQ(app.fAppMenuName.Buffer(), "Zavo Exporter");
}

// The exporter's name is taken before the interface language's strings are
// loaded; it is shown in that language all the same.
TEST_F(ZavoStartup, TheExportersNameIsInTheInterfaceLanguage)
{
    Write(At("resources/Strings/Strings.FR.txt"),
          "/Strings/Locale=FR\n/Menus/Application/ZavoExporter=Exportateur Zavo\n");
    // UseSysLocale has to be FALSE here. Without it the stored FR would give way to the system's
    // language, and the result would depend on the machine running the test.
    Write(UserPrefsFile(), Prefs({{"UseSysLocale", "FALSE"}, {"Locale", "FR"}}));
    Zavo& app = MakeApp({"-exporter"});
    // The language is chosen before the strings are loaded, because the load needs to know which
    // table to read. The menu name is looked at only after ReadyToRun, the last step of the
    // sequence.
    app.ChooseInterfaceLanguage();
    app.LoadAppStrings();
    ZavoGlobals::AskToCopyAppFiles = false;
    app.ReadyToRun(nullptr);
    EXPECT_STREQ(app.fAppMenuName.Buffer(), "Exportateur Zavo");
}

// The right and bottom edges belong to the frame. The exporter is 1039 - 240 + 1 = 800 wide and
// 579 - 220 + 1 = 360 high, the batch exporter 400 by 300. Both have their middle at 640, 400,
// since (240 + 1039 + 1) / 2 = 640 and (220 + 579 + 1) / 2 = 400, so the numbers hold for a screen
// with that middle.
TEST_F(ZavoStartup, ExportWindowsSitInTheMiddleOfTheFirstScreen)
{
    const struct {
        const char* word;
        PF_Rect frame;
    } kCases[] = {{"-exporter", PF_Rect(240, 220, 1039, 579)}, {"-batchexport", PF_Rect(440, 250, 839, 549)}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        fWindows.Reset();
        Zavo& app = MakeApp({c.word});
        app.ReadyToRun(nullptr);
        // An assertion and not an expectation, because the next line reads element 0, which does
        // not exist when no window was opened.
        ASSERT_EQ(fWindows.fExportFrames.size(), 1u);
        const PF_Rect& frame = fWindows.fExportFrames[0];
        // The edges are compared as vectors of int, so a failure prints all four numbers of both
        // frames at once.
        EXPECT_EQ(std::vector<int>({frame.left, frame.top, frame.right, frame.bottom}),
                  std::vector<int>({c.frame.left, c.frame.top, c.frame.right, c.frame.bottom}));
        // The export window counts as the application's main window for the batch exporter but not
        // for the plain exporter.
        EXPECT_EQ(app.MainAppWnd() == &fWindows.fWindow, std::string(c.word) == "-batchexport");
        fApp.reset();
        PF_App::fCommandLineArguments.Clear();
        PF_App::fCommandLineArguments.Add("zavo");
    }
}

// Five names go in and two come out: a relative name that exists, a name with no file, a folder
// whose name ends like a document's, an empty name and an absolute path. The two that remain keep
// the order in which they were given.
TEST_F(ZavoStartup, TheBatchExporterGetsOnlyTheExistingFilesAsAbsolutePaths)
{
    Write(At("docs/one.zavo"), "x");
    Write(At("docs/two.zavo"), "x");
    std::filesystem::create_directories(At("docs/folder.zavo"));
    const std::filesystem::path previous = std::filesystem::current_path();
    // The relative name "one.zavo" can be found only from the docs folder. The working folder
    // belongs to the whole process, so it is put back as soon as ReadyToRun has resolved the
    // names, before the check.
    std::filesystem::current_path(At("docs"));
    Zavo& app = MakeApp({"-batchexport", "one.zavo", "missing.zavo", "folder.zavo", "", At("docs/two.zavo").c_str()});
    app.ReadyToRun(nullptr);
    std::filesystem::current_path(previous);
    EXPECT_EQ(fWindows.fDropped, std::vector<std::string>({At("docs/one.zavo"), At("docs/two.zavo")}));
}

// While an exporter runs, another started with files gives them to it and ends
// without a window and without writing preferences; the batch exporter and an
// exporter without files open their own window.
TEST_F(ZavoStartup, AnExporterStartedWithFilesWhileAnotherRunsHandsThemOverAndEnds)
{
    Write(At("docs/a.zavo"), "x");
    Write(At("docs/b.zavo"), "x");
    const struct {
        const char* word;
        bool withFiles;
        bool handed;
    } kCases[] = {{"-exporter", true, true}, {"-exporter", false, false}, {"-batchexport", true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.word) + (c.withFiles ? " with files" : ""));
        fWindows.Reset();
        // Makes the recording windows act as if an exporter were already running. It is set in all
        // three rounds, so what differs between them is the word and the files alone.
        fWindows.fExporterRuns = true;
        PF_App::fCommandLineArguments.Clear();
        PF_App::fCommandLineArguments.Add("zavo");
        Zavo& app = c.withFiles ? MakeApp({c.word, At("docs/a.zavo").c_str(), At("docs/b.zavo").c_str()})
                                : MakeApp({c.word});
        app.ReadyToRun(nullptr);
        // The files must arrive complete and in the order of the command line; in the two rounds
        // that hand nothing over the list has to be empty.
        EXPECT_EQ(fWindows.fHandedOver, c.handed ? std::vector<std::string>({At("docs/a.zavo"), At("docs/b.zavo")})
                                                 : std::vector<std::string>());
        EXPECT_EQ(fWindows.fExportFrames.size(), c.handed ? 0u : 1u);
        EXPECT_EQ(app.fSavePrefsOnQuit, !c.handed);
        fApp.reset();
    }
}

// Both profile extensions, .zavoexport and .orviaexport, count as export profiles. Two of them
// alone reach the exporter and no main window opens. As soon as one .zavo document is among the
// arguments the editor opens with it, and the profile beside it is not passed to the exporter.
TEST_F(ZavoStartup, ExportProfilesAloneGoToTheExporterAndAnyDocumentOpensTheEditor)
{
    Write(At("p/a.zavoexport"), "{}");
    Write(At("p/b.orviaexport"), "{}");
    Write(At("p/c.zavo"), "x");
    {
        Zavo& app = MakeApp({At("p/a.zavoexport").c_str(), At("p/b.orviaexport").c_str()});
        app.ReadyToRun(nullptr);
        EXPECT_EQ(fWindows.fProfiles, std::vector<std::string>({At("p/a.zavoexport"), At("p/b.orviaexport")}));
        EXPECT_TRUE(fWindows.fMainWindows.empty());
        fApp.reset();
    }
    // Clears the two profiles recorded by the first half; otherwise the check that the second
    // start passes none on would fail because of them.
    fWindows.Reset();
    PF_App::fCommandLineArguments.Clear();
    PF_App::fCommandLineArguments.Add("zavo");
    Zavo& app = MakeApp({At("p/a.zavoexport").c_str(), At("p/c.zavo").c_str()});
    ZavoGlobals::AskToCopyAppFiles = false;
    app.ReadyToRun(At("p/c.zavo").c_str());
    EXPECT_TRUE(fWindows.fProfiles.empty());
    EXPECT_EQ(fWindows.fMainWindows, std::vector<std::string>({At("p/c.zavo")}));
}

// A crash marker is asked about once and is gone from the saved file whatever
// the answer; only "Leave Enabled" keeps touch input on for later runs.
TEST_F(ZavoStartup, ATabletCrashMarkerIsAskedAboutOnce)
{
    // Button 0 stores DisableMultiTouchSupport for later runs; button 1 leaves that key out. The
    // crash marker has to be gone from the file in both cases.
    const struct {
        int button;
        bool disabledLater;
    } kCases[] = {{0, true}, {1, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.button);
        Write(UserPrefsFile(), Prefs({{"ZavoVersion", "20200101"}, {"WacomDriverCrashed", "1"}}));
        Zavo& app = MakeApp();
        ZavoGlobals::AskToCopyAppFiles = false;
        Answer(PF_ModalAnswer::Button("alert", c.button));
        app.ReadyToRun(nullptr);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        // Touch input is still on in this run even after button 0: the answer is stored for the
        // next start and does not change the session that asked.
        EXPECT_TRUE(ZavoGlobals::AllowMultitouch);
        // The file is read while the application is still running, so the removal of the marker
        // must have been written during start-up. If it waited for the quit, a program that ended
        // badly would ask again.
        const std::string saved = Read(UserPrefsFile());
        EXPECT_EQ(saved.find("WacomDriverCrashed"), std::string::npos);
        EXPECT_EQ(saved.find("DisableMultiTouchSupport") != std::string::npos, c.disabledLater);
        fApp.reset();
    }
}

// The desktop ending the program dismisses the question as Escape would: no
// answer, so touch input stays on and the question comes again next time.
TEST_F(ZavoStartup, AQuitDuringTheTabletQuestionKeepsTheMarkerAndTouchInput)
{
    Write(UserPrefsFile(), Prefs({{"ZavoVersion", "20200101"}, {"WacomDriverCrashed", "1"}}));
    Zavo& app = MakeApp();
    ZavoGlobals::AskToCopyAppFiles = false;
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        // The flag has to be raised before the dismissal, so that the code waiting for the answer
        // already sees a quit under way when the question closes and does not take it for a
        // choice.
        PF_SetSystemQuitUnderWay(true);
        run.fDismiss();
    }));
    app.ReadyToRun(nullptr);
    // The flag is global to the process. It is lowered here so that questions in later tests are
    // not taken for ones closed by a quit.
    PF_SetSystemQuitUnderWay(false);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // These checks look at the preferences in memory, not at the file: nothing was decided, so
    // neither the key that turns touch input off may appear nor the marker vanish.
    EXPECT_FALSE(app.fPrefs.HasKey("DisableMultiTouchSupport"));
    EXPECT_TRUE(app.fPrefs.HasKey("WacomDriverCrashed"));
}

// The null word stands for a plain editor start. User and application settings go together: a mode
// writes both files at quit or neither.
TEST_F(ZavoStartup, QuittingWritesThePreferenceFilesOnlyOutsideTheWindowlessModes)
{
    const std::string appFile = At("data/Hollin Works/Zavo/0/Zavo0.app.settings");
    const struct {
        const char* word;
        bool written;
    } kCases[] = {{"-info", false}, {"-r", false}, {"-ff-convert", false}, {"-exporter", true}, {nullptr, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word ? c.word : "editor");
        // Both files are deleted before each round, so finding one afterwards proves that this
        // round wrote it.
        std::filesystem::remove(UserPrefsFile());
        std::filesystem::remove(appFile);
        PF_App::fCommandLineArguments.Clear();
        PF_App::fCommandLineArguments.Add("zavo");
        Zavo& app = c.word ? MakeApp({c.word}) : MakeApp();
        ZavoGlobals::AskToCopyAppFiles = false;
        app.ReadyToRun(nullptr);
        std::filesystem::remove(UserPrefsFile());  // the touch check saves at start-up
        PFi_AppDelegate delegate(&app);
        delegate.WillTerminate();
        EXPECT_EQ(std::filesystem::exists(UserPrefsFile()), c.written);
        EXPECT_EQ(std::filesystem::exists(appFile), c.written);
        // The scripts are released in all five modes, including those that write no preferences.
        EXPECT_EQ(app.fScriptManager, nullptr);
        fApp.reset();
    }
}

// The languages are tried in order and the first with a table wins; the region counts for little,
// so fr-CA finds FR. For de-DE, then fr-CA, German has no table and French is taken. EN needs no
// table file here and is also the answer when nothing matches or the list is empty. Chinese from
// Taiwan and Hong Kong share ZH_HK, but zh-CN does not, so the list zh-CN, fr ends at FR.
TEST_F(ZavoStartup, ThePreferredLanguageMapsOntoAShippedTable)
{
    Write(At("resources/Strings/Strings.FR.txt"), "/Strings/Locale=FR\n");
    Write(At("resources/Strings/Strings.ZH_HK.txt"), "/Strings/Locale=ZH_HK\n");
    const struct {
        std::vector<const char*> languages;
        const char* code;
    } kCases[] = {
        {{"fr-FR", "en-US"}, "FR"}, {{"de-DE", "fr-CA"}, "FR"},   {{"en-GB", "fr-FR"}, "EN"},
        {{"English"}, "EN"},        {{"de-DE", "ja-JP"}, "EN"},   {{}, "EN"},
        {{"zh-TW"}, "ZH_HK"},       {{"zh-Hant-HK"}, "ZH_HK"},    {{"zh-CN", "fr"}, "FR"},
    };
    for (const auto& c : kCases) {
        PF_StringList languages;
        for (const char* language : c.languages)
            languages.Add(language);
        // Choose gets the list and the resources folder as arguments, so the mapping is tested
        // without an application object and without the language settings of the machine.
        EXPECT_STREQ(ZavoSystemLocale::Choose(languages, PF_Path(At("resources").c_str())).Buffer(), c.code)
            << (c.languages.empty() ? "none" : c.languages[0]);
    }
}

// The stored language needs both entries: UseSysLocale set to FALSE and a Locale. With no
// UseSysLocale at all the system's language is used, as if it were TRUE, and a FALSE without a
// Locale has nothing to keep and falls back in the same way.
TEST_F(ZavoStartup, AChosenLanguageStaysOnlyWhenTheSystemsIsNotWanted)
{
    const struct {
        std::string file;
        bool keepsFrench;
    } kCases[] = {
        {Prefs({{"UseSysLocale", "FALSE"}, {"Locale", "FR"}}), true},
        {Prefs({{"UseSysLocale", "TRUE"}, {"Locale", "FR"}}), false},
        {Prefs({{"Locale", "FR"}}), false},
        {Prefs({{"UseSysLocale", "FALSE"}}), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        Write(UserPrefsFile(), c.file);
        Zavo& app = MakeApp();
        app.ChooseInterfaceLanguage();
        const PF_String locale = app.fPrefs.GetString("Locale");
        // The system's language differs from machine to machine, so the expected code is worked
        // out by the same Choose call from the languages preferred here instead of being written
        // down.
        if (c.keepsFrench)
            EXPECT_STREQ(locale.Buffer(), "FR");
        else
            EXPECT_STREQ(locale.Buffer(),
                         ZavoSystemLocale::Choose(ZavoSystemLocale::PreferredLanguages(), PF_App::ResourcesDir())
                             .Buffer());
        fApp.reset();
    }
}

// Unchecking "Allow custom tool cursors" (and the icon colouring switch) in
// the preferences lasts: the framework switches go with the settings on OK and
// come back at the next start.
TEST_F(ZavoStartup, TheCursorAndIconSwitchesOfThePreferencesOutliveARestart)
{
    // Both switches are static and survive the application objects made here, so their values are
    // noted and put back at the end for the tests that follow.
    const bool cursorsOff = PF_App::gDisableCursors, colourised = PF_ColorOps::ColorizeIcons;
    std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images", At("resources/Images"));
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off);
        MakeApp();
        auto* dialog = new PrefsDlog(nullptr);
        // The callback runs while DoModal is waiting and plays the user: it sets the box, then
        // sends the OK message that lets DoModal return kOK. It captures the dialog pointer and
        // the switch by value.
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, off](PF_ModalRun&) {
            // The box says "allow" while the framework's switch says "disable", so they are
            // opposites: with off true the box is cleared and gDisableCursors is expected to be
            // true after the restart.
            dialog->CustomCursorsBox()->SetValue(!off, false, false);
            PF_ColorOps::ColorizeIcons = !off;  // as the icon box of the debug mode leaves it
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        ASSERT_EQ(dialog->DoModal(), PF_Dialog::kOK);
        fApp.reset();
        // Both switches are turned to the opposite of what was just saved. With off true,
        // gDisableCursors is false here and must be true after the next MakeApp, which can then
        // only come from the stored settings and not from a value left over in memory.
        PF_App::gDisableCursors = !off;
        PF_ColorOps::ColorizeIcons = off;
        MakeApp();
        EXPECT_EQ(PF_App::gDisableCursors, off);
        EXPECT_EQ(PF_ColorOps::ColorizeIcons, !off);
        PrefsDlog shown(nullptr);
        // Fills the dialog's controls from the current settings without showing it, so the box can
        // be read as the user would find it after the restart.
        shown.UpdateData(false);
        EXPECT_EQ(shown.CustomCursorsBox()->Value(), !off);
        fApp.reset();
    }
    PF_App::gDisableCursors = cursorsOff;
    PF_ColorOps::ColorizeIcons = colourised;
}

// The system's interface font at 10 and 12 points, or 13 and 15 with
// "UseLargeFonts"; the built-in fonts stay where the system has none.
TEST_F(ZavoStartup, LargeFontsSwitchEveryCurrentInterfaceFont)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    // The table holds the addresses of the eight font pointers, not the fonts, so one loop can
    // check the fonts of each round and another can delete them and set the pointers to null.
    PF_Font** const kSlots[] = {&PF_App::gRegularSmallFont, &PF_App::gItalicSmallFont, &PF_App::gBoldSmallFont,
                                &PF_App::gMenuSmallFont,    &PF_App::gRegularLargeFont, &PF_App::gItalicLargeFont,
                                &PF_App::gBoldLargeFont,    &PF_App::gMenuLargeFont};
    const struct {
        const char* file;
        int regular;
        int bold;
    } kCases[] = {
        {"", 10, 12},
        {"\"UseLargeFonts\"\t\"FALSE\"\n", 10, 12},
        {"\"UseLargeFonts\"\t\"TRUE\"\n", 13, 15},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        Write(UserPrefsFile(), std::string(c.file) + "\"PF_Message_end\"\t\"TRUE\"\n");
        Zavo& app = MakeApp();
        app.ChooseInterfaceFonts();
        // Both sizes are created whichever is in use; the setting only chooses which four of the
        // eight become the current fonts.
        for (PF_Font** slot : kSlots)
            ASSERT_NE(*slot, nullptr);
        // Regular and italic take the smaller size of the pair, bold and menu the larger: 10 and
        // 12 points by default, 13 and 15 with large fonts. No entry at all acts like FALSE.
        EXPECT_EQ(PF_App::gRegularFont->fSize, c.regular);
        EXPECT_EQ(PF_App::gItalicFont->fSize, c.regular);
        EXPECT_EQ(PF_App::gBoldFont->fSize, c.bold);
        EXPECT_EQ(PF_App::gMenuFont->fSize, c.bold);
        // Compares pointers, not sizes: the current font must be the large font itself when large
        // fonts are on, and must not be it otherwise.
        EXPECT_EQ(PF_App::gRegularFont == PF_App::gRegularLargeFont, c.regular == 13);
        for (PF_Font** slot : kSlots) {
            delete *slot;
            *slot = nullptr;
        }
        fApp.reset();
    }
    // The four current pointers are second names for fonts deleted through the slots. They are set
    // to null and not deleted, since that would free the same fonts twice.
    PF_App::gRegularFont = PF_App::gItalicFont = PF_App::gBoldFont = PF_App::gMenuFont = nullptr;
    BoneLayer::SetLabelFonts(nullptr, nullptr);  // they were two of the fonts deleted
    PF_Font::ShutdownFreeType();
}

// The factory brushes come first, then those of the content folder's "Brushes",
// which the user can pick apart from the factory's.
TEST_F(ZavoStartup, TheBrushLibraryTakesTheFactoryThenTheUsersBrushes)
{
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(8, 8, 32), PF_BaseImage::kOK);
    // The same small picture is saved under both names, so the two brushes can differ only through
    // their file name and their folder.
    for (const char* file : {"resources/Support/Brushes/Chalk_1_30_25_0_1_1_10.png", "content/Zavo/Brushes/Mine.png"}) {
        std::filesystem::create_directories(std::filesystem::path(At(file)).parent_path());
        ASSERT_EQ(PF_ImageIo::SaveImage(At(file).c_str(), &picture), PF_ImageIo::kOK);
    }
    Zavo& app = MakeApp();
    // Points the content folder at the test's own before LoadBrushes searches it; set afterwards,
    // the user's brush would not be found.
    ZavoGlobals::EditableFilesDir = At("content/Zavo").c_str();
    app.LoadBrushes();
    // The count is asserted first because the next lines read items 0 and 1 and dereference them.
    ASSERT_EQ(ZavoGlobals::BrushList.Count(), 2);
    const auto* factory = static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(0));
    const auto* mine = static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(1));
    EXPECT_STREQ(factory->fName.Buffer(), "Chalk_1_30_25_0_1_1_10.png");
    EXPECT_EQ(factory->fLoadFlag, 0);
    EXPECT_TRUE(factory->fAlign);
    EXPECT_FLOAT_EQ(factory->fSpacing, 0.25f);
    EXPECT_STREQ(mine->fName.Buffer(), "Mine.png");
    EXPECT_EQ(mine->fLoadFlag, 1);
    app.OnQuit();  // the quit hook empties the library
    EXPECT_EQ(ZavoGlobals::BrushList.Count(), 0);
}

// The canvas cursors come from the program's own images with their hot spots,
// and go with the application object.
TEST_F(ZavoStartup, TheCanvasCursorsComeFromTheProgramsImagesAndGoWithTheApplication)
{
    // Each row holds the address of the global pointer, not its value, because the table is built
    // before the cursors exist. The same rows serve again at the end, when the pointers must have
    // become null. The pointing hand is the one cursor whose hot spot is not 7, 7.
    const struct {
        PF_Cursor* const* cursor;
        const char* image;
        int hotX, hotY;
    } kCursors[] = {
        {&ZavoGlobals::Curs_crosshair, "curs_crosshair", 7, 7},
        {&ZavoGlobals::Curs_resize, "curs_resize", 7, 7},
        {&ZavoGlobals::Curs_hresize, "curs_hresize", 7, 7},
        {&ZavoGlobals::Curs_vresize, "curs_vresize", 7, 7},
        {&ZavoGlobals::Curs_vresize_up, "curs_vresize_up", 7, 7},
        {&ZavoGlobals::Curs_vresize_down, "curs_vresize_down", 7, 7},
        {&ZavoGlobals::Curs_hresize_right, "curs_hresize_right", 7, 7},
        {&ZavoGlobals::Curs_hresize_left, "curs_hresize_left", 7, 7},
        {&ZavoGlobals::Curs_hand, "curs_hand", 7, 7},
        {&ZavoGlobals::Curs_hand_pointing, "curs_hand_pointing", 6, 2},
    };
    // The images have to be in the test's resources before MakeCanvasCursors looks for them there.
    for (const auto& c : kCursors)
        CopyFactoryFile(std::string("Images/") + c.image + ".png");
    MakeApp().MakeCanvasCursors();
    for (const auto& c : kCursors) {
        SCOPED_TRACE(c.image);
        const PF_Cursor* cursor = *c.cursor;
        ASSERT_NE(cursor, nullptr);
        EXPECT_STREQ(cursor->ImageName().Buffer(), c.image);
        EXPECT_EQ(cursor->HotX(), c.hotX);
        EXPECT_EQ(cursor->HotY(), c.hotY);
        EXPECT_EQ(cursor->ImagePath().Buffer(), At(std::string("resources/Images/") + c.image + ".png"));
        EXPECT_NE(cursor->SystemCursor(), nullptr) << "the image is a usable cursor";
    }
    // The controls' hooks must hold the very same cursor objects, not copies. They do not own
    // them, so they have to be cleared when the application releases the cursors.
    EXPECT_EQ(PF_TextControl::gNumberFieldCursor, ZavoGlobals::Curs_hresize) << "number fields drag with it";
    EXPECT_EQ(PF_ColumnHeaderBar::gResizeCursor, ZavoGlobals::Curs_hresize) << "table header boundaries too";
    EXPECT_EQ(PF_ColumnHeaderBar::gGrowCursor, ZavoGlobals::Curs_hresize_right);
    EXPECT_EQ(PF_ColumnHeaderBar::gShrinkCursor, ZavoGlobals::Curs_hresize_left);
    const struct {
        PF_Cursor* const* hook;
        PF_Cursor* const* cursor;
    } kSplitterCursors[] = {
        {&PF_SplitView::gHResizeCursor, &ZavoGlobals::Curs_hresize},
        {&PF_SplitView::gHResizeLeftCursor, &ZavoGlobals::Curs_hresize_left},
        {&PF_SplitView::gHResizeRightCursor, &ZavoGlobals::Curs_hresize_right},
        {&PF_SplitView::gVResizeCursor, &ZavoGlobals::Curs_vresize},
        {&PF_SplitView::gVResizeUpCursor, &ZavoGlobals::Curs_vresize_up},
        {&PF_SplitView::gVResizeDownCursor, &ZavoGlobals::Curs_vresize_down},
    };
    for (const auto& c : kSplitterCursors)
        EXPECT_EQ(*c.hook, *c.cursor) << "split views' splitters take the program's cursors";
    {
        PF_TextControlConfig config;
        config.fText = "Reveal";
        config.fEditable = false;
        // The link lives only inside these braces, so it is gone before the application and its
        // cursors are.
        PF_HyperTextControl link(config, 0);
        // A link takes its cursor while the mouse moves over it, so a move to a point near its
        // corner has to come before Cursor() is asked.
        link.OnMouseMove(PF_Point(2, 2), 0, nullptr);
        EXPECT_EQ(link.Cursor(), ZavoGlobals::Curs_hand_pointing) << "links point with the program's hand";
    }
    fApp.reset();
    for (const auto& c : kCursors)
        EXPECT_EQ(*c.cursor, nullptr) << c.image;
    // The hooks in the framework's classes are static and outlive the application. Left as they
    // were, they would point at deleted cursors, and the next control to use one would read freed
    // memory.
    EXPECT_EQ(PF_TextControl::gNumberFieldCursor, nullptr);
    EXPECT_EQ(PF_HyperTextControl::gLinkCursor, nullptr);
    EXPECT_EQ(PF_ColumnHeaderBar::gResizeCursor, nullptr);
    for (const auto& c : kSplitterCursors)
        EXPECT_EQ(*c.hook, nullptr);
}

// AssignInterfaceTheme is static, so no application is created. The roundness is first set to 1,
// which makes sure that the 0.25 found afterwards was assigned by the theme and was not there
// already.
TEST_F(ZavoStartup, TheFreshThemeRoundsTheControlsByAQuarter)
{
    // The two colours the fresh theme sets apart from the framework's own.
    const rgb_color selectedText = PF_ColorOps::SelectedText, widgetMark = PF_ColorOps::WidgetMark;
    PF_BaseWidget::gWidgetRoundness = 1.0f;
    Zavo::AssignInterfaceTheme();
    EXPECT_EQ(PF_BaseWidget::gWidgetRoundness, 0.25f);
    EXPECT_EQ(PF_ColorOps::WidgetMark, PF_ColorOps::RgbColor(79, 79, 79));
    PF_ColorOps::SelectedText = selectedText;
    PF_ColorOps::WidgetMark = widgetMark;
    // Called once both colours are back, so that it works from the restored values and not from
    // those of the theme.
    PF_ColorOps::FinalizeColors();
}

// The speaker an active sound layer shows on the canvas is the interface's
// picture of a sound layer: drawn in grey, it takes the interface's text
// colour, and follows when the user changes the colours.
TEST_F(ZavoStartup, TheCanvasSpeakerTakesTheInterfaceColours)
{
    CopyFactoryFile("Images/audio_type.png");
    const rgb_color text = PF_ColorOps::Text;
    const bool colourised = PF_ColorOps::ColorizeIcons;
    Zavo& app = MakeApp();
    ZavoGlobals::AskToCopyAppFiles = false;
    app.ReadyToRun(nullptr);
    // Icon colouring is switched off on purpose: the speaker has to take the text colour even
    // then.
    PF_ColorOps::ColorizeIcons = false;
    // Two quite different colours are used one after the other. The second round starts from a
    // speaker already coloured by the first, and so shows that it can be recoloured again.
    const rgb_color kColours[] = {{20, 120, 200, 255}, {230, 60, 10, 255}};
    for (const rgb_color& colour : kColours) {
        SCOPED_TRACE(static_cast<int>(colour.r));
        PF_ColorOps::Text = colour;
        app.RecolorResourceImages();
        // The speaker is asked for again after each recolouring; a pointer kept from the previous
        // round might no longer be the current picture.
        const PF_image* speaker = AudioLayer::SpeakerIcon();
        ASSERT_NE(speaker, nullptr);
        ASSERT_EQ(speaker->fWidth, 16);
        int visible = 0;
        for (int y = 0; y < speaker->fHeight; ++y)
            for (int x = 0; x < speaker->fWidth; ++x) {
                rgb_color pixel{};
                ASSERT_TRUE(speaker->ReadColor(x, y, &pixel));
                // A fully transparent pixel shows nothing, so its stored colour does not matter
                // and is not compared.
                if (pixel.a == 0)
                    continue;
                ++visible;
                // Only red, green and blue are compared: the alpha is filled in from the expected
                // colour, because the soft edges of the picture are partly transparent and would
                // otherwise differ from its 255.
                EXPECT_EQ((rgb_color{pixel.r, pixel.g, pixel.b, colour.a}), colour) << x << "," << y;
            }
        // Without this count a picture that is transparent throughout would pass, as the loop
        // would have skipped all its pixels.
        EXPECT_GT(visible, 0);
    }
    PF_ColorOps::Text = text;
    PF_ColorOps::ColorizeIcons = colourised;
    fApp.reset();
}
