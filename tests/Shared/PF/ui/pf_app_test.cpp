#include "pf_app.h"

#include "pf_colorops.h"
#include "pf_pathlist.h"
#include "pf_ui_fixture.h"

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class PF_AppFolders : public PF_UiFolderTest {};

TEST_F(PF_AppFolders, NamesComeFromTheConstructorAndMayBeNull)
{
    {
        PF_App app("Zavo", "ignored", true);
        EXPECT_STREQ(app.fAppName, "Zavo");
        EXPECT_STREQ(app.fAppFolderName, "Zavo");
        EXPECT_STREQ(app.fAppMenuName, "Zavo");
        EXPECT_EQ(PF_App::gApp, &app);
        EXPECT_TRUE(app.fSavePrefsOnQuit);
    }
    PF_App unnamed(nullptr, nullptr, false);
    EXPECT_STREQ(unnamed.fAppName, "");
    EXPECT_STREQ(unnamed.fAppFolderName, "");
    EXPECT_STREQ(unnamed.fAppMenuName, "");
}

TEST_F(PF_AppFolders, PreferencesFollowTheXdgFoldersAndTheMajorVersion)
{
    PF_App app("Zavo", nullptr, false);
    app.fVersionString = "2.4.1";
    EXPECT_STREQ(app.PrefsDir(), At("config/Hollin Works/Zavo/2").c_str());
    EXPECT_STREQ(app.UserPrefsFile(), At("config/Hollin Works/Zavo/2/Zavo2.user.settings").c_str());
    EXPECT_STREQ(app.ExporterSettingsPath(),
                 At("config/Hollin Works/Zavo/2/Zavo2.exporter.settings").c_str());
    EXPECT_STREQ(app.AppPrefsDir(), At("data/Hollin Works/Zavo/2").c_str());
    EXPECT_STREQ(app.AppPrefsFile(), At("data/Hollin Works/Zavo/2/Zavo2.app.settings").c_str());
    EXPECT_STREQ(app.FactoryDefaultsFile(), At("resources/Support/Zavo2.default.settings").c_str());
}

TEST_F(PF_AppFolders, OurFoldersArePrivateAndTheBaseIsLeftAlone)
{
    std::filesystem::create_directories(At("config"));
    chmod(At("config").c_str(), 0755);
    // A folder left open by an earlier version is narrowed.
    std::filesystem::create_directories(At("data/Hollin Works"));
    chmod(At("data/Hollin Works").c_str(), 0777);

    PF_App app("Zavo", nullptr, false);
    app.PrefsDir();
    app.AppPrefsDir();
    EXPECT_EQ(Mode(At("config")), 0755u);
    for (const char* folder : {"config/Hollin Works", "config/Hollin Works/Zavo", "config/Hollin Works/Zavo/0",
                               "data/Hollin Works", "data/Hollin Works/Zavo", "data/Hollin Works/Zavo/0"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Mode(At(folder)), 0700u);
    }
}

TEST_F(PF_AppFolders, APlantedLinkIsNeitherFollowedNorWrittenThrough)
{
    std::filesystem::create_directories(At("data"));
    std::filesystem::create_directories(At("elsewhere"));
    std::filesystem::create_directory_symlink(At("elsewhere"), At("data/Hollin Works"));

    const PF_Path dir = PF_App::SharedHollinWorksDir();
    EXPECT_STREQ(dir, At("home/.local/share/Hollin Works").c_str());
    EXPECT_EQ(Mode(At("home/.local/share/Hollin Works")), 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(At("elsewhere")));
    // The writability test leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Buffer()));
}

TEST_F(PF_AppFolders, WithoutXdgVariablesTheHomeFoldersAreUsed)
{
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    PF_App app("Zavo", nullptr, false);
    EXPECT_STREQ(app.PrefsDir(), At("home/.config/Hollin Works/Zavo/0").c_str());
    EXPECT_STREQ(app.AppPrefsDir(), At("home/.local/share/Hollin Works/Zavo/0").c_str());
    EXPECT_STREQ(app.CacheDir(), At("home/.cache/Hollin Works/Zavo/0").c_str());
    EXPECT_EQ(Mode(At("home/.cache")), 0700u);
    setenv("XDG_CACHE_HOME", At("cache").c_str(), 1);
    EXPECT_STREQ(app.CacheDir(), At("cache/Hollin Works/Zavo/0").c_str());
}

// Without HOME (as under some service managers) the home is the user's entry
// in the password database; nothing goes beside the program. The folders made
// in that real home are removed again.
TEST_F(PF_AppFolders, WithoutHomeTheFoldersLieInThePasswordDatabasesHome)
{
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    const std::string home = PF_Path::HomeFolder().Buffer();
    ASSERT_FALSE(home.empty());
    std::vector<std::string> made;
    for (const char* folder : {"/.config/Hollin Works", "/.local/share/Hollin Works"})
        if (!std::filesystem::exists(home + folder))
            made.push_back(home + folder);
    std::string prefs, shared;
    {
        PF_App app("Zavo", nullptr, false);
        prefs = app.PrefsDir().Buffer();
        shared = app.AppPrefsDir().Buffer();
    }
    std::error_code ignored;
    for (const std::string& folder : made)
        std::filesystem::remove_all(folder, ignored);
    EXPECT_EQ(prefs, home + "/.config/Hollin Works/Zavo/0");
    EXPECT_EQ(shared, home + "/.local/share/Hollin Works/Zavo/0");
}

// The home's configuration and data folders, when they are missing, are made
// private whatever the umask, as the XDG rule asks; existing ones stay as they are.
TEST_F(PF_AppFolders, MissingHomeFoldersAreMadePrivate)
{
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    std::filesystem::create_directories(At("home/.local"));
    chmod(At("home/.local").c_str(), 0755);
    const mode_t previous = umask(0);
    {
        PF_App app("Zavo", nullptr, false);
        app.PrefsDir();
        app.AppPrefsDir();
    }
    setenv("XDG_DATA_HOME", At("made/by/us").c_str(), 1);
    PF_App::SharedHollinWorksDir();
    umask(previous);
    struct Case {
        const char* folder;
        unsigned mode;
    } cases[] = {{"home/.config", 0700}, {"home/.local", 0755}, {"home/.local/share", 0700},
                 {"made", 0700},         {"made/by", 0700},     {"made/by/us", 0700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(Mode(At(c.folder)), c.mode);
    }
}

TEST_F(PF_AppFolders, TheTemporaryFolderIsPrivateAndStable)
{
    const PF_Path first = PF_App::TempDir();
    EXPECT_STREQ(first, PF_App::TempDir());
    EXPECT_EQ(Mode(first.Buffer()), 0700u);
}

TEST_F(PF_AppFolders, FactorySupportFoldersOfAKind)
{
    for (const char* folder : {"Support/Scripts", "Support/Tools", "Support/Common/Character Wizard",
                               "Support/Pro/Character Wizard", "Support/Brushes"})
        std::filesystem::create_directories(At("resources/") + folder);
    PF_App app("Zavo", nullptr, false);
    const std::string support = At("resources/Support");
    struct Case {
        const char* kind;
        const char* subfolder;
        std::vector<std::string> expected;  // empty: no list
    } cases[] = {
        {"Scripts", "Pro", {support + "/Scripts"}},
        {"Tools", "Pro", {support + "/Tools"}},
        {"Character Wizard", "Pro", {support + "/Common/Character Wizard", support + "/Pro/Character Wizard"}},
        {"Character Wizard", "Lite", {support + "/Common/Character Wizard"}},
        {"Brushes", nullptr, {support + "/Brushes"}},
        {"Missing", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<PF_PathList> list(app.FactorySupportDirs(c.kind, c.subfolder));
        if (c.expected.empty()) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < list->Count(); ++i)
            EXPECT_EQ((*list)[i], c.expected[i]);
    }
}

class PF_AppPrefs : public PF_UiFolderTest {
protected:
    void WriteDefaults(const PF_Message& message)
    {
        PF_App app("Zavo", nullptr, false);
        ASSERT_TRUE(message.Save(app.FactoryDefaultsFile()));
    }
};

TEST_F(PF_AppPrefs, FirstRunReadsTheFactoryDefaultsAndNamesTheUserFile)
{
    PF_Message defaults;
    defaults.Set("FromDefaults", "yes");
    WriteDefaults(defaults);

    PF_App app("Zavo", nullptr, false);
    app.LoadPrefs();
    EXPECT_STREQ(app.fPrefs.GetString("FromDefaults"), "yes");
    EXPECT_STREQ(app.fPrefs.GetString("prefs_path"), app.UserPrefsFile());
    EXPECT_FALSE(std::filesystem::exists(app.UserPrefsFile().Buffer()));
}

TEST_F(PF_AppPrefs, AUserFileThatIsAFolderOrAPipeGivesTheFactoryDefaults)
{
    PF_Message defaults;
    defaults.Set("FromDefaults", "yes");
    WriteDefaults(defaults);
    const struct {
        const char* name;
        std::function<int(const char*)> make;
    } kCases[] = {
        {"folder", [](const char* path) { return mkdir(path, 0700); }},
        {"FIFO", [](const char* path) { return mkfifo(path, 0600); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_App app("Zavo", nullptr, false);
        std::filesystem::remove_all(app.UserPrefsFile().Buffer());
        ASSERT_EQ(c.make(app.UserPrefsFile()), 0);
        app.LoadPrefs();
        EXPECT_STREQ(app.fPrefs.GetString("FromDefaults"), "yes");
        std::filesystem::remove_all(app.UserPrefsFile().Buffer());
    }
}

TEST_F(PF_AppPrefs, AUserFileHidesTheDefaultsEvenWhenItLacksKeys)
{
    PF_Message defaults;
    defaults.Set("FromDefaults", "yes");
    WriteDefaults(defaults);
    PF_App app("Zavo", nullptr, false);
    PF_Message user;
    user.Set("Mine", 3);
    ASSERT_TRUE(user.Save(app.UserPrefsFile()));

    app.LoadPrefs();
    EXPECT_FALSE(app.fPrefs.HasKey("FromDefaults"));
    EXPECT_EQ(app.fPrefs.GetInt("Mine"), 3);
    EXPECT_STREQ(app.fPrefs.GetString("prefs_path"), app.UserPrefsFile());
}

TEST_F(PF_AppPrefs, QuitSavesEveryDefaultKeyAndTheColoursAndReadsThemBack)
{
    PF_Message defaults;
    defaults.Set("FromDefaults", "yes");
    defaults.Set("DarkHighlight", rgb_color{10, 20, 30, 0});
    WriteDefaults(defaults);
    {
        PF_App app("Zavo", nullptr, false);
        app.LoadPrefs();
        app.LoadCustomColors();
        EXPECT_EQ(PF_ColorOps::DarkHighlight, (rgb_color{10, 20, 30, 255}));
        app.SaveCustomColors();
        ASSERT_TRUE(app.SaveUserPrefs());
    }
    PF_App app("Zavo", nullptr, false);
    PF_Message written;
    ASSERT_TRUE(written.Load(app.UserPrefsFile()));
    EXPECT_STREQ(written.GetString("FromDefaults"), "yes");
    EXPECT_STREQ(written.GetString("prefs_path"), app.UserPrefsFile());
    for (const char* key : kPFCustomColorKeys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(written.HasKey(key));
    }
    EXPECT_STREQ(written.GetString("DarkHighlight"), "10 20 30 255");
}

// Two processes on one user file: what one saved meanwhile survives the
// other's save, which writes over it only the keys it set, changed or removed.
TEST_F(PF_AppPrefs, ASaveWritesOnlyItsOwnChangesOverWhatAnotherSavedMeanwhile)
{
    const struct {
        const char* name;
        std::function<void(PF_Message&)> change;
        std::function<void(const PF_Message&)> check;
        const char* theirs = "new";  // the key both may change
    } kCases[] = {
        {"a new key", [](PF_Message& m) { m.Set("Mine", "3"); },
         [](const PF_Message& m) { EXPECT_STREQ(m.GetString("Mine"), "3"); }},
        {"a changed key", [](PF_Message& m) { m.Set("Width", "800"); },
         [](const PF_Message& m) { EXPECT_STREQ(m.GetString("Width"), "800"); }},
        {"a removed key", [](PF_Message& m) { m.Remove("Width"); },
         [](const PF_Message& m) { EXPECT_FALSE(m.HasKey("Width")); }},
        {"a changed sub-message", [](PF_Message& m) { m.GetMessage("Columns")->Set("Name", "90"); },
         [](const PF_Message& m) {
             ASSERT_NE(m.GetMessage("Columns"), nullptr);
             EXPECT_STREQ(m.GetMessage("Columns")->GetString("Name"), "90");
         }},
        {"the key the other changed too", [](PF_Message& m) { m.Set("Theirs", "mine"); },
         [](const PF_Message& m) { EXPECT_STREQ(m.GetString("Width"), "640"); }, "mine"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_App here("Zavo", nullptr, false);
        PF_Message start;
        start.Set("Width", "640");
        start.Set("Theirs", "old");
        auto* columns = new PF_Message();
        columns->Set("Name", "120");
        start.Set("Columns", columns);
        ASSERT_TRUE(start.Save(here.UserPrefsFile()));
        here.LoadPrefs();
        {
            PF_App other("Zavo", nullptr, false);
            other.LoadPrefs();
            other.fPrefs.Set("Theirs", "new");
            other.fPrefs.Set("Added", "yes");
            ASSERT_TRUE(other.SaveUserPrefs());
        }
        c.change(here.fPrefs);
        ASSERT_TRUE(here.SaveUserPrefs());
        PF_Message written;
        ASSERT_TRUE(written.Load(here.UserPrefsFile()));
        c.check(written);
        EXPECT_STREQ(written.GetString("Added"), "yes");
        EXPECT_STREQ(written.GetString("Theirs"), c.theirs);
    }
}

// Two editors keep their recent files under the same numbered keys: a save
// puts what this process put in front on top of the file's list and takes out
// what it removed, so neither list overwrites the other.
TEST_F(PF_AppPrefs, ANumberedListMergesWithTheListAnotherProcessSavedMeanwhile)
{
    using List = std::vector<std::string>;
    const struct {
        const char* name;
        List theirs;
        List mine;
        List expected;
    } kCases[] = {
        {"each opened a new file", {"x", "a", "b", "c", "d"}, {"y", "a", "b", "c", "d"},
         {"y", "x", "a", "b", "c", "d"}},
        {"one reopened a listed file", {"x", "a", "b", "c", "d"}, {"c", "a", "b", "d"}, {"c", "x", "a", "b", "d"}},
        {"one cleared its list", {"x", "a", "b", "c", "d"}, {}, {"x"}},
        {"the other cleared its list", {}, {"y", "a", "b", "c", "d"}, {"y"}},
        {"one dropped a file that went", {"x", "a", "b", "c", "d"}, {"a", "b", "d"}, {"x", "a", "b", "d"}},
    };
    const auto put = [](PF_Message& prefs, const List& list) {
        for (int n = 1; n <= 6; ++n)
            prefs.Remove(("Recent" + std::to_string(n)).c_str());
        for (size_t i = 0; i < list.size(); ++i)
            prefs.Set(("Recent" + std::to_string(i + 1)).c_str(), list[i].c_str());
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_App here("Zavo", nullptr, false);
        PF_Message start;
        put(start, {"a", "b", "c", "d"});
        ASSERT_TRUE(start.Save(here.UserPrefsFile()));
        here.MergeAsList("Recent", 6);
        here.LoadPrefs();
        {
            PF_App other("Zavo", nullptr, false);
            other.MergeAsList("Recent", 6);
            other.LoadPrefs();
            put(other.fPrefs, c.theirs);
            ASSERT_TRUE(other.SaveUserPrefs());
        }
        put(here.fPrefs, c.mine);
        ASSERT_TRUE(here.SaveUserPrefs());
        PF_Message written;
        ASSERT_TRUE(written.Load(here.UserPrefsFile()));
        List listed;
        for (int n = 1; n <= 6; ++n)
            if (const char* entry = written.FindText(("Recent" + std::to_string(n)).c_str()))
                listed.emplace_back(entry);
        EXPECT_EQ(listed, c.expected);
    }
}

// Another process that is between reading the file and writing it back holds
// the lock beside it: a save waits, then builds on what that one wrote.
TEST_F(PF_AppPrefs, ASaveWaitsForAnotherProcessesSaveUnderWayAndKeepsWhatItWrote)
{
    PF_App here("Zavo", nullptr, false);
    PF_Message start;
    start.Set("Width", "640");
    ASSERT_TRUE(start.Save(here.UserPrefsFile()));
    here.LoadPrefs();
    here.fPrefs.Set("Mine", "1");
    const std::string lockFile = std::string(here.UserPrefsFile().Buffer()) + ".lock";
    const int otherProcess = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(otherProcess, LOCK_EX), 0);
    PF_Message theirs;
    ASSERT_TRUE(theirs.Load(here.UserPrefsFile()));
    theirs.Set("Theirs", "1");

    std::mutex lock;
    std::condition_variable changed;
    bool waiting = false;
    bool saved = false;
    PF_App::SetLockWaitForTesting([&] {
        const std::lock_guard<std::mutex> hold(lock);
        waiting = true;
        changed.notify_all();
    });
    std::thread save([&] {
        EXPECT_TRUE(here.SaveUserPrefs());
        const std::lock_guard<std::mutex> hold(lock);
        saved = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return waiting || saved; });
    }
    EXPECT_TRUE(theirs.Save(here.UserPrefsFile()));
    close(otherProcess);
    save.join();
    PF_App::SetLockWaitForTesting(nullptr);
    PF_Message written;
    ASSERT_TRUE(written.Load(here.UserPrefsFile()));
    EXPECT_STREQ(written.GetString("Theirs"), "1");
    EXPECT_STREQ(written.GetString("Mine"), "1");
}

// One line spoilt by hand costs that line only: the preferences after it are
// read, and the next save keeps them.
TEST_F(PF_AppPrefs, ADamagedLineOfAHandEditedFileLosesOnlyThatLine)
{
    const char* const kDamagedLines[] = {
        "MaxRenderThreads\t4",
        "\"MaxRenderThreads\"\t4",
        "# changed by hand",
        "\x01\x02\xff",
        "   \"Half\"  \t  unquoted value here",
    };
    for (const char* damaged : kDamagedLines) {
        SCOPED_TRACE(damaged);
        PF_App app("Zavo", nullptr, false);
        {
            std::ofstream out(app.UserPrefsFile().Buffer(), std::ios::binary | std::ios::trunc);
            out << "\"Before\"\t\"1\"\n" << damaged << "\n\"PF_Message_submessage\"\t\"Panel\"\n"
                << "\"Width\"\t\"300\"\n\"PF_Message_end\"\t\"TRUE\"\n\"ZavoVersion\"\t\"2\"\n"
                << "\"PF_Message_end\"\t\"TRUE\"\n";
        }
        app.LoadPrefs();
        EXPECT_STREQ(app.fPrefs.GetString("Before"), "1");
        ASSERT_NE(app.fPrefs.GetMessage("Panel"), nullptr);
        EXPECT_EQ(app.fPrefs.GetMessage("Panel")->GetInt("Width"), 300);
        EXPECT_STREQ(app.fPrefs.GetString("ZavoVersion"), "2");
        app.fPrefs.Set("Changed", "yes");
        ASSERT_TRUE(app.SaveUserPrefs());
        PF_Message written;
        ASSERT_TRUE(written.Load(app.UserPrefsFile()));
        EXPECT_EQ(written.CountKeys(), 4);  // the three read and "Changed"; the damaged line is gone
        EXPECT_STREQ(written.GetString("ZavoVersion"), "2");
        EXPECT_STREQ(written.GetString("Changed"), "yes");
    }
}

TEST_F(PF_AppPrefs, NothingIsWrittenForEmptyPreferences)
{
    PF_App app("Zavo", nullptr, false);
    app.SaveCustomColors();
    EXPECT_EQ(app.fPrefs.CountKeys(), 0);
    EXPECT_TRUE(app.SaveUserPrefs());
    EXPECT_TRUE(app.SaveAppPrefs());
    EXPECT_FALSE(std::filesystem::exists(app.UserPrefsFile().Buffer()));
    EXPECT_FALSE(std::filesystem::exists(app.AppPrefsFile().Buffer()));
}

TEST_F(PF_AppPrefs, ALightnessThatIsNoNumberLeavesTheDefault)
{
    PF_ColorOps::SetUILightness(0.088f);
    const rgb_color expected = PF_ColorOps::WindowBackground;
    PF_ColorOps::SetUILightness(0.9f);
    PF_App app("Zavo", nullptr, false);
    app.fPrefs.Set("UILightness_v12beta", "bright");
    app.LoadCustomColors();
    EXPECT_EQ(PF_ColorOps::WindowBackground, expected);

    app.fPrefs.Set("UILightness_v12beta", "0.9");
    app.LoadCustomColors();
    EXPECT_NE(PF_ColorOps::WindowBackground, expected);
    PF_ColorOps::SetUILightness(0.088f);
}

// Hexadecimal text reads as the C library's "%f" reads it ("0x10" is 16), as
// the settings record behind the Preferences slider reads it.
TEST_F(PF_AppPrefs, ALightnessBeyondAFloatIsTheLightestOrTheDarkest)
{
    const struct {
        const char* stored;
        float lightness;
    } cases[] = {{"1e400", 1.0f}, {"-1e400", 0.0f}, {"1e-400", 0.0f}, {" 0.9 ", 0.9f}, {"+0.9", 0.9f},
                 {"0.9abc", 0.9f}, {"0,9", 0.0f},   {"inf", 1.0f},     {"0x10", 1.0f},  {"+-0.9", 0.088f},
                 {"nan", 0.088f},  {"abc", 0.088f}, {"", 0.088f},      {"-", 0.088f}, {"0x0.8p0", 0.5f},
                 {"-0x1p-1", 0.0f}};
    PF_App app("Zavo", nullptr, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PF_ColorOps::SetUILightness(c.lightness);
        const rgb_color expected = PF_ColorOps::WindowBackground;
        PF_ColorOps::SetUILightness(0.5f);
        app.fPrefs.Set("UILightness_v12beta", c.stored);
        app.LoadCustomColors();
        EXPECT_EQ(PF_ColorOps::WindowBackground, expected);
    }
    PF_ColorOps::SetUILightness(0.088f);
}

TEST_F(PF_AppPrefs, ApplicationPreferencesRoundTrip)
{
    {
        PF_App app("Zavo", nullptr, false);
        app.fAppPrefs.Set("EditableFilesDir", "/somewhere/else");
        ASSERT_TRUE(app.SaveAppPrefs());
    }
    PF_App app("Zavo", nullptr, false);
    app.LoadAppPrefs();
    EXPECT_STREQ(app.fAppPrefs.GetString("EditableFilesDir"), "/somewhere/else");
}

// Writes beyond a file size limit fail even for root, like a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &fSaved);
        fOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fSaved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &fSaved);
        signal(SIGXFSZ, fOldHandler);
    }

private:
    rlimit fSaved;
    void (*fOldHandler)(int);
};

TEST_F(PF_AppPrefs, AFailedSaveKeepsThePreviousFile)
{
    PF_App app("Zavo", nullptr, false);
    app.fPrefs.Set("Old", "1");
    ASSERT_TRUE(app.SaveUserPrefs());
    const std::string before = ReadFile(app.UserPrefsFile().Buffer());

    app.fPrefs.Set("New", std::string(4096, 'x').c_str());
    {
        FileSizeLimit limit(64);
        EXPECT_FALSE(app.SaveUserPrefs());
    }
    EXPECT_EQ(ReadFile(app.UserPrefsFile().Buffer()), before);
}

}  // namespace
