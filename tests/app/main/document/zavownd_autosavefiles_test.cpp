// The files autosave leaves behind: which of them recovery lists, how they go
// into the "Backups" folder under names that never replace an older backup,
// and how long backups stay (ages set by touch, as a person's clock would).
#include "autosaveowner.h"
#include "runprogram.h"
#include "zavodocsavefile.h"
#include "zavowndlifecycletest.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // A kill ends the editor's lock with its process and leaves its files: the
    // window's descriptor of the lock is pointed elsewhere, which drops the lock.
    void LoseOwnLockAsAKillWould()
    {
        const fs::path folder = Window()->AutosavePath().Parent().Buffer();
        const fs::path lock = folder.parent_path() / ("." + folder.filename().string() + ".lock");
        const int elsewhere = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(elsewhere, 0);
        int lost = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const int descriptor = std::stoi(entry.path().filename());
            if (fs::read_symlink(entry.path(), error) == lock && dup3(elsewhere, descriptor, O_CLOEXEC) >= 0)
                ++lost;
        }
        close(elsewhere);
        ASSERT_EQ(lost, 1);
    }
    std::vector<std::string> RecentPaths() const
    {
        std::vector<std::string> paths;
        for (int i = 0; i < Window()->fRecentFiles.Count(); ++i)
            paths.emplace_back(Window()->fRecentFiles[i]);
        return paths;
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
    // Of the name only: a folder or a pipe is no autosave, and would be offered at every start.
    fs::create_directories(Folder() + "/folder.zavo");
    ASSERT_EQ(mkfifo((Folder() + "/pipe.zavoproj").c_str(), 0600), 0);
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

// Work left by an editor that crashed before a long break is kept for thirty
// days from the start that declined or recovered it, not pruned at once for
// the age of its last autosave.
TEST_F(ZavoWndAutosaveFilesTest, AnOldAutosaveIsKeptThirtyDaysFromItsBackup)
{
    Write(Folder() + "/Autosave_x_u.zavo", "work");
    Touch(Folder() + "/Autosave_x_u.zavo", "40 days ago");
    Window()->DeleteAutosaves(true);
    Window()->DeleteAutosaves(false);  // the end of that run, or the next start
    EXPECT_EQ(Names(Backups()), std::vector<std::string>{"Autosave_x_u.zavo"});
    EXPECT_EQ(Read(Backups() + "/Autosave_x_u.zavo"), "work");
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

// The window's end takes its own autosaves with it, without backups, and
// their folder; one an earlier run left stays to be offered at the next start.
TEST_F(ZavoWndAutosaveFilesTest, TheWindowsEndDeletesItsAutosaves)
{
    Write(Folder() + "/Autosave_x_u.zavo", "earlier work");
    Send(MainCommand::kFileNew);
    Window()->UpdateAutosavePath();
    Write(Window()->AutosavePath().Buffer(), "work");
    delete fWindow;
    fWindow = nullptr;
    EXPECT_EQ(Names(Folder()), (std::vector<std::string>{"Autosave_x_u.zavo", "Backups"}));
    EXPECT_TRUE(Names(Backups()).empty());
}

// Two editors on one autosave folder, as a second start without a document
// makes: neither offers the other's autosaves for recovery, nor moves them to
// the backups, nor deletes them when it ends.
TEST_F(ZavoWndAutosaveFilesTest, EditorsKeepToTheirOwnAutosaves)
{
    auto* other = new TestWnd(PF_Rect(0, 0, 1023, 767));
    other->Show();
    other->SetAutosaveFolder(PF_Path(Folder().c_str()));
    PF_Message fileNew(MainCommand::kFileNew);
    other->HandleMessage(&fileNew);
    other->UpdateAutosavePath();
    const std::string theirs = other->AutosavePath().Buffer();
    Write(theirs, "their work");
    Send(MainCommand::kFileNew);
    Window()->UpdateAutosavePath();
    const std::string own = Window()->AutosavePath().Buffer();
    Write(own, "own work");

    EXPECT_TRUE(Listed().empty());
    Window()->DeleteAutosaves(true);  // recovery declined
    EXPECT_EQ(Read(theirs), "their work");
    EXPECT_EQ(Read(own), "own work");
    EXPECT_TRUE(Names(Backups()).empty());

    delete other;  // quits
    EXPECT_FALSE(fs::exists(theirs));
    EXPECT_EQ(Read(own), "own work");
    delete fWindow;
    fWindow = nullptr;
    EXPECT_EQ(Names(Folder()), std::vector<std::string>{"Backups"});
}

// An editor in another process: while it runs its autosaves are its own; once
// it has ended without cleaning up, as a crash ends it, the next start offers
// them, keeps them as backups and clears the folder they were in.
TEST_F(ZavoWndAutosaveFilesTest, ACrashedEditorsAutosavesAreRecovered)
{
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(release[1]);
        const std::unique_ptr<AutosaveOwner> owner = AutosaveOwner::Claim(PF_Path(Folder().c_str()));
        if (owner)
            Write(std::string(owner->Folder().Buffer()) + "/Autosave_walk_1.zavo", "lost work");
        char byte = owner ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);  // no cleanup: the lock goes with the process
    }
    close(ready[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    EXPECT_TRUE(Listed().empty());
    Window()->DeleteAutosaves(true);
    EXPECT_TRUE(Names(Backups()).empty());

    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    const std::vector<std::string> listed = Listed();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(fs::path(listed[0]).filename(), "Autosave_walk_1.zavo");
    Window()->DeleteAutosaves(true);
    EXPECT_EQ(Read(Backups() + "/Autosave_walk_1.zavo"), "lost work");
    EXPECT_EQ(Names(Folder()), std::vector<std::string>{"Backups"});
}

// Until the recovered document's own autosave or save replaces it, the
// recovered work stays where a start finds it: an editor killed right after
// recovering, before its next autosave, has the work offered again.
TEST_F(ZavoWndAutosaveFilesTest, WorkRecoveredByAnEditorKilledBeforeItsNextAutosaveIsOfferedAgain)
{
    const std::string crashed = Folder() + "/Editor-k1ll3d";  // no lock beside it: its editor ended
    fs::create_directories(crashed);
    const std::string autosave = crashed + "/Autosave_walk_1.zavo";
    Send(MainCommand::kFileNew);
    ASSERT_TRUE(SaveCurrentDocument(autosave));
    Window()->CurrentDocument()->fDirty = false;
    Send(MainCommand::kFileClose);
    ASSERT_EQ(Listed(), std::vector<std::string>{"autosave/Editor-k1ll3d/Autosave_walk_1.zavo"});

    // What recovery does with the autosave (Zavo::RecoverAutosaves).
    Window()->OpenFile(autosave.c_str(), false);
    Window()->RenameCurrentDocument("walk.zavo", true);
    Window()->KeepRecoveredAutosave(autosave.c_str());
    Window()->DeleteAutosaves(true);
    EXPECT_EQ(Names(Backups()), std::vector<std::string>{"Autosave_walk_1.zavo"});

    LoseOwnLockAsAKillWould();
    const std::vector<std::string> listed = Listed();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(fs::path(At(listed[0])).parent_path(), fs::path(Window()->AutosavePath().Parent().Buffer()));
    EXPECT_EQ(Read(At(listed[0])), Read(Backups() + "/Autosave_walk_1.zavo"));
}

// Recovery opens the autosaves as files, but they are the editor's copies,
// not files the user opened: the recent files stay as they were, none pushed
// out of a full list.
TEST_F(ZavoWndAutosaveFilesTest, RecoveredWorkLeavesTheRecentFilesAsTheyWere)
{
    for (int i = 1; i <= 25; ++i) {
        const std::string path = At("file" + std::to_string(i) + ".zavo");
        Write(path, "x");
        Window()->AddToRecentFiles(path.c_str());
    }
    const std::vector<std::string> before = RecentPaths();
    ASSERT_EQ(before.size(), 25u);
    const std::string crashed = Folder() + "/Editor-k1ll3d";
    fs::create_directories(crashed);
    for (const std::string& autosave : {crashed + "/Autosave_walk_1.zavo", Folder() + "/Autosave_run_2.zavo"}) {
        SCOPED_TRACE(autosave);
        Send(MainCommand::kFileNew);
        ASSERT_TRUE(SaveCurrentDocument(autosave));
        Window()->CurrentDocument()->fDirty = false;
        Send(MainCommand::kFileClose);
        // What recovery does with the autosave (Zavo::RecoverAutosaves).
        Window()->OpenFile(autosave.c_str(), false);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        Window()->RenameCurrentDocument("walk.zavo", true);
        Window()->KeepRecoveredAutosave(autosave.c_str());
        EXPECT_EQ(RecentPaths(), before);
        Window()->CurrentDocument()->fDirty = false;
        Send(MainCommand::kFileClose);
    }
}

// An editor killed in the middle of an autosave leaves the save's temporary
// files beside its autosave; once that is recovered, its folder goes whole.
TEST_F(ZavoWndAutosaveFilesTest, ACrashedEditorsHalfWrittenAutosaveGoesWithItsFolder)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::unique_ptr<AutosaveOwner> owner = AutosaveOwner::Claim(PF_Path(Folder().c_str()));
        if (!owner)
            _exit(1);
        const std::string autosave = std::string(owner->Folder().Buffer()) + "/Autosave_walk_1.zavo";
        Write(autosave, "earlier work");
        ZavoDocSaveFile save(autosave.c_str());
        std::ofstream(save.TemporaryPath()) << "half";
        std::ofstream(std::string(owner->Folder().Buffer()) + "/.pf-save-0badf00d") << "half";
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(Listed().size(), 1u);
    Window()->DeleteAutosaves(true);
    EXPECT_EQ(Read(Backups() + "/Autosave_walk_1.zavo"), "earlier work");
    EXPECT_EQ(Names(Folder()), std::vector<std::string>{"Backups"});
}

// A program the editor starts does not inherit its lock, which would outlive
// a crash of the editor for as long as the program ran.
TEST_F(ZavoWndAutosaveFilesTest, ProgramsTheEditorStartsDoNotHoldItsLock)
{
    Send(MainCommand::kFileNew);
    Window()->UpdateAutosavePath();
    const std::string own = fs::path(Window()->AutosavePath().Buffer()).parent_path().filename();
    ASSERT_TRUE(fs::exists(Folder() + "/." + own + ".lock"));
    bool ok = false;
    const std::string descriptors = RunProgram({"ls", "-l", "/proc/self/fd/"}, &ok);
    ASSERT_TRUE(ok) << descriptors;
    EXPECT_EQ(descriptors.find(own), std::string::npos) << descriptors;
}
