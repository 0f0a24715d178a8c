// The files autosave leaves behind: which of them recovery lists, how they go
// into the "Backups" folder under names that never replace an older backup,
// and how long backups stay (ages set by touch, as a person's clock would).
#include "runprogram.h"
#include "zavowndlifecycletest.h"

#include <filesystem>

namespace fs = std::filesystem;

class ZavoWndAutosaveFilesTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        Open();
        fs::create_directories(Folder());
    }
    std::string Folder() const { return At("autosave"); }
    std::string Backups() const { return At("autosave/Backups"); }
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Listed() const
    {
        const PF_StringList files = Window()->AutosaveFiles();
        std::vector<std::string> names;
        for (int i = 0; i < files.Count(); ++i)
            names.push_back(fs::relative(files[i], At("")).string());
        return names;
    }
    static void Touch(const std::string& path, const char* when)
    {
        bool ok = false;
        const std::string output = RunProgram({"touch", "-d", when, path}, &ok);
        ASSERT_TRUE(ok) << output;
    }
};

TEST_F(ZavoWndAutosaveFilesTest, RecoveryListsTheCompressedAndProjectDocumentsByName)
{
    for (const char* name : {"notes.txt", "c.orva", "b.zavoproj", "a.zavo", "D.ZAVO", ".hidden.zavo", "x.orvia"})
        Write(Folder() + "/" + name, "x");
    fs::create_directories(Backups());
    Write(Backups() + "/old.zavo", "x");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"autosave/D.ZAVO", "autosave/a.zavo", "autosave/b.zavoproj"}));

    // The single autosave file beside the folder, named for the save type, comes first.
    const struct {
        int format;
        const char* single;
    } kTypes[] = {{1, "autosave.zavo"}, {3, "autosave.zavoproj"}, {12, "autosave.orviaproj"}, {7, "autosave.orva"}};
    for (const auto& type : kTypes) {
        SCOPED_TRACE(type.single);
        ZavoGlobals::ZavoDocumentFileFormat = type.format;
        Write(At(type.single), "x");
        EXPECT_EQ(Listed().front(), type.single);
        fs::remove(At(type.single));
    }
}

TEST_F(ZavoWndAutosaveFilesTest, RepeatedNamesAreNumberedAndSideFilesGo)
{
    fs::create_directories(Backups());
    Write(Backups() + "/Autosave_x_u.zavo", "first");
    for (const char* content : {"second", "third"}) {
        SCOPED_TRACE(content);
        Write(Folder() + "/Autosave_x_u.zavo", content);
        Write(Folder() + "/Autosave_x_u.xmp", "side");
        Window()->DeleteAutosaves(true);
        EXPECT_EQ(Names(Folder()), std::vector<std::string>{"Backups"});
    }
    EXPECT_EQ(Names(Backups()),
              (std::vector<std::string>{"Autosave_x_u.zavo", "Autosave_x_u_2.zavo", "Autosave_x_u_3.zavo"}));
    EXPECT_EQ(Read(Backups() + "/Autosave_x_u.zavo"), "first");
    EXPECT_EQ(Read(Backups() + "/Autosave_x_u_2.zavo"), "second");
    EXPECT_EQ(Read(Backups() + "/Autosave_x_u_3.zavo"), "third");

    // Without backups the files and their side files only go.
    Write(Folder() + "/Autosave_y_v.zavoproj", "x");
    Write(Folder() + "/Autosave_y_v.xmp", "side");
    Write(Folder() + "/Autosave_z_w.zavo", "x");  // one without a side file
    Window()->DeleteAutosaves(false);
    EXPECT_EQ(Names(Folder()), std::vector<std::string>{"Backups"});
    EXPECT_EQ(Names(Backups()).size(), 3u);
}

TEST_F(ZavoWndAutosaveFilesTest, BackupsOlderThanThirtyDaysGo)
{
    fs::create_directories(Backups() + "/folder");
    const struct {
        const char* name;
        const char* when;
        bool stays;
    } kAges[] = {
        {"31.zavo", "31 days ago", false},
        {"29.zavo", "29 days ago", true},
        {"30h.zavo", "30 days ago 1 hour ago", false},
        {"future.zavo", "next year", true},
        {"epoch.zavo", "@0", false},  // no time to read: very old
        {"folder", "31 days ago", true},
        {".hidden", "31 days ago", true},
    };
    for (const auto& age : kAges) {
        if (!fs::exists(Backups() + "/" + age.name))
            Write(Backups() + "/" + age.name, "x");
        Touch(Backups() + "/" + age.name, age.when);
    }
    Window()->DeleteAutosaves(false);  // with no autosave files at all
    for (const auto& age : kAges) {
        SCOPED_TRACE(age.name);
        EXPECT_EQ(fs::exists(Backups() + "/" + age.name), age.stays);
    }

    // A missing folder is made, with the folders above it.
    fs::remove_all(Folder());
    Window()->DeleteAutosaves(false);
    EXPECT_TRUE(fs::is_directory(Backups()));
}

// The folders that hold autosaves are this user's alone: made so, and an
// open one left by an older run narrowed again.
TEST_F(ZavoWndAutosaveFilesTest, AutosaveFoldersArePrivate)
{
    const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
    PF_Path own = PF_App::gApp->StateDir();
    own.Append("Autosave");
    EXPECT_EQ(mode(own.Buffer()), fs::perms::owner_all);  // made with the window

    fs::remove_all(Folder());
    Window()->DeleteAutosaves(false);
    EXPECT_EQ(mode(Folder()), fs::perms::owner_all);
    EXPECT_EQ(mode(Backups()), fs::perms::owner_all);
    fs::permissions(Backups(), fs::perms(0755));
    Window()->DeleteAutosaves(false);
    EXPECT_EQ(mode(Backups()), fs::perms::owner_all);
}

// Autosaves are state, not preferences: the window's folder lies under
// $XDG_STATE_HOME (else ~/.local/state). Those an earlier version left beside
// the preferences are still offered, after the window's own, and go into the
// window's backups; nothing new is written there.
TEST_F(ZavoWndAutosaveFilesTest, AutosavesLieWithTheStateAndThoseLeftWithThePreferencesAreRecovered)
{
    const char* state = getenv("XDG_STATE_HOME");
    const std::string stateHome = state && state[0] == '/' ? state : std::string(getenv("HOME")) + "/.local/state";
    EXPECT_STREQ(PF_App::gApp->StateDir(), (stateHome + "/Hollin Works/Zavo/0").c_str());
    EXPECT_TRUE(fs::is_directory(stateHome + "/Hollin Works/Zavo/0/Autosave"));  // made with the window
    const std::string former = At("config/Hollin Works/Zavo/0/Autosave");
    EXPECT_FALSE(fs::exists(former));

    fs::create_directories(former);
    Write(former + "/Autosave_walk_1.zavo", "old work");
    Write(At("config/Hollin Works/Zavo/0/Autosave.zavo"), "older work");
    Write(Folder() + "/Autosave_run_2.zavo", "new work");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"autosave/Autosave_run_2.zavo", "config/Hollin Works/Zavo/0/Autosave.zavo",
                                                  "config/Hollin Works/Zavo/0/Autosave/Autosave_walk_1.zavo"}));
    Window()->DeleteAutosaves(true);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(Read(Backups() + "/Autosave_walk_1.zavo"), "old work");
    EXPECT_EQ(Read(Backups() + "/Autosave.zavo"), "older work");
    EXPECT_FALSE(fs::exists(former + "/Backups"));
}

// An autosave goes only once its backup exists: where "Backups" cannot be
// made, the autosave stays to be offered again at the next start.
TEST_F(ZavoWndAutosaveFilesTest, AnAutosaveWhoseBackupFailedStays)
{
    Write(Backups(), "a file where the folder should be");
    Write(Folder() + "/Autosave_x_u.zavo", "work");
    Write(Folder() + "/Autosave_x_u.xmp", "side");
    Window()->DeleteAutosaves(true);
    EXPECT_EQ(Read(Folder() + "/Autosave_x_u.zavo"), "work");
    EXPECT_TRUE(fs::exists(Folder() + "/Autosave_x_u.xmp"));
    EXPECT_EQ(Listed(), std::vector<std::string>{"autosave/Autosave_x_u.zavo"});
}

// The window's end takes the autosaves with it, without backups.
TEST_F(ZavoWndAutosaveFilesTest, TheWindowsEndDeletesTheAutosaves)
{
    Write(Folder() + "/Autosave_x_u.zavo", "work");
    delete fWindow;
    fWindow = nullptr;
    EXPECT_EQ(Names(Folder()), std::vector<std::string>{"Backups"});
    EXPECT_TRUE(Names(Backups()).empty());
}
