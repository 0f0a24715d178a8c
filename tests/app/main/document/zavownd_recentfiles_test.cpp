// The recent-files list and the menus made from files: the list's order,
// length and pruning as the preferences keep it, the Open Recent items, and
// the library and template menus built from folders.
#include "zavowndlifecycletest.h"

#include "contentlisting.h"
#include "pf_filepresence.h"
#include "pf_menu.h"
#include "zavocommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

namespace {

std::string MenuText(const PF_Menu& menu, const std::string& indent = "")
{
    std::string text;
    for (int i = 0; i < menu.CountItems(); ++i) {
        const PF_MenuItem& item = *menu.ItemAt(i);
        if (item.fSubmenu)
            text += indent + ">" + item.fText.Buffer() + "\n" + MenuText(*item.fSubmenu, indent + "  ");
        else
            text += indent + std::to_string(item.fCommand) + " " + item.fText.Buffer() + "\n";
    }
    return text;
}

// Stands in for the file system: notes the thread each question comes on, and
// keeps any file named "asleep..." waiting, like a share that no longer answers,
// until woken.
struct SleepingShare {
    static inline std::mutex sLock;
    static inline std::condition_variable sWoken;
    static inline bool sAwake = false;
    static inline std::vector<std::thread::id> sAskers;

    static bool Probe(const char* path)
    {
        std::unique_lock<std::mutex> hold(sLock);
        sAskers.push_back(std::this_thread::get_id());
        if (std::strstr(path, "/asleep"))
            sWoken.wait_for(hold, std::chrono::seconds(10), [] { return sAwake; });
        struct stat info;
        return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
    }
    static void Wake()
    {
        const std::lock_guard<std::mutex> hold(sLock);
        sAwake = true;
        sWoken.notify_all();
    }
};

}  // namespace

class ZavoWndRecentTest : public ZavoWndLifeTest {
protected:
    // A file that exists in the scratch folder; its path.
    std::string File(const std::string& name)
    {
        const std::string path = At("recent/" + name);
        std::filesystem::create_directories(At("recent"));
        Write(path, name);
        return path;
    }
    std::vector<std::string> Recent() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Window()->fRecentFiles.Count(); ++i)
            names.push_back(std::filesystem::path(Window()->fRecentFiles[i]).filename().string());
        return names;
    }
    // The "RecentFile" keys of the preferences, by number.
    static std::vector<int> StoredKeys()
    {
        std::vector<int> numbers;
        const PF_Message& prefs = PF_App::gApp->fPrefs;
        for (int i = 0; i < prefs.CountKeys(); ++i) {
            const std::string key = prefs.GetKeyName(i);
            if (key.rfind("RecentFile", 0) == 0)
                numbers.push_back(key.size() > 10 && key.find("_sec") == std::string::npos ? std::stoi(key.substr(10))
                                                                                           : -1);
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

TEST_F(ZavoWndRecentTest, TheListKeepsNewestFirstWithoutDuplicatesOrGaps)
{
    Open();
    const struct {
        std::vector<const char*> added;
        std::vector<std::string> expected;
    } kCases[] = {
        {{"a", "b", "c"}, {"c", "b", "a"}},
        {{"a", "b", "c", "a"}, {"a", "c", "b"}},
        {{"walk", "Walk"}, {"Walk", "walk"}},
    };
    for (const auto& entry : kCases) {
        Window()->fRecentFiles.Clear();
        for (const char* name : entry.added)
            Window()->AddToRecentFiles(File(name).c_str());
        EXPECT_EQ(Recent(), entry.expected);
        std::vector<int> keys;
        for (size_t i = 1; i <= entry.expected.size(); ++i)
            keys.push_back(static_cast<int>(i));
        EXPECT_EQ(StoredKeys(), keys);
    }
    // A folder or an empty path changes nothing.
    Window()->AddToRecentFiles(At("recent").c_str());
    Window()->AddToRecentFiles("");
    Window()->AddToRecentFiles(At("recent/none").c_str());
    EXPECT_EQ(Recent(), (std::vector<std::string>{"Walk", "walk"}));
}

// A file saved under a roundabout name and opened later under its plain one
// is one entry, kept under the plain name.
TEST_F(ZavoWndRecentTest, AFileReachedByTwoNamesIsListedOnce)
{
    Open();
    const std::string plain = File("run.zavo");
    std::filesystem::create_symlink(plain, At("recent/alias.zavo"));
    for (const std::string& name : {At("recent//run.zavo"), At("recent/./run.zavo"), At("recent/alias.zavo")}) {
        SCOPED_TRACE(name);
        Window()->fRecentFiles.Clear();
        Send(MainCommand::kFileNew);
        SendWithPath(MainCommand::kFileSaveAs, name);
        ASSERT_FALSE(Window()->CurrentDocument()->fDirty) << Messages();
        Send(MainCommand::kFileClose);
        Window()->OnFileOpen(plain.c_str(), false);
        ASSERT_EQ(Window()->fRecentFiles.Count(), 1);
        EXPECT_STREQ(Window()->fRecentFiles[0], PF_Path(plain.c_str()).OriginalFile().Buffer());
        Send(MainCommand::kFileClose);
    }
}

TEST_F(ZavoWndRecentTest, ATwentySixthFileDropsTheOldestAndDeletedFilesArePruned)
{
    Open();
    for (int i = 1; i <= 26; ++i)
        Window()->AddToRecentFiles(File("f" + std::to_string(i)).c_str());
    ASSERT_EQ(Window()->fRecentFiles.Count(), 25);
    EXPECT_EQ(Recent().front(), "f26");
    EXPECT_EQ(Recent().back(), "f2");
    EXPECT_EQ(StoredKeys().size(), 25u);

    Window()->fRecentFiles.Clear();
    for (const char* name : {"e", "d", "c", "b", "a"})
        Window()->AddToRecentFiles(File(name).c_str());
    PF_App::gApp->fPrefs.Set("RecentFile7_sec", "stale");
    std::filesystem::remove(At("recent/b"));
    Window()->AddToRecentFiles(File("new").c_str());
    EXPECT_EQ(Recent(), (std::vector<std::string>{"new", "a", "c", "d", "e"}));
    EXPECT_EQ(StoredKeys(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// A damaged preferences file may list a file by a relative path: it names
// nothing for sure and is not taken, wherever the program was started.
TEST_F(ZavoWndRecentTest, ARecentFileStoredWithoutAWholePathIsNotListed)
{
    Open();
    const std::string kept = File("kept.zavo");
    File("here.zavo");
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(At("recent"));
    PF_App::gApp->fPrefs.Set("RecentFile1", "here.zavo");
    PF_App::gApp->fPrefs.Set("RecentFile2", kept.c_str());
    Window()->LoadRecentFilesFromPrefs();
    std::filesystem::current_path(started);
    EXPECT_EQ(Recent(), (std::vector<std::string>{"kept.zavo"}));
    EXPECT_EQ(StoredKeys(), (std::vector<int>{1}));
}

// The recent files may lie on a share that has stopped answering: the window
// never asks the file system itself, and a file whose answer is late stays listed.
TEST_F(ZavoWndRecentTest, TheFilesOfTheListAreLookedForOffTheMainThread)
{
    Open();
    PF_Message& prefs = PF_App::gApp->fPrefs;
    prefs.Set("RecentFile1", File("here.zavo").c_str());
    prefs.Set("RecentFile2", At("recent/gone.zavo").c_str());
    prefs.Set("RecentFile3", File("asleep.zavo").c_str());
    const PF_FilePresence::Probe previous = PF_FilePresence::SetProbe(SleepingShare::Probe);
    Window()->LoadRecentFilesFromPrefs();
    EXPECT_EQ(Recent(), (std::vector<std::string>{"here.zavo", "asleep.zavo"}));
    EXPECT_EQ(MenuText(*Layer()->fRecentMenu), "3175 here.zavo\n3176 asleep.zavo\n0 \n3200 Clear Menu\n");
    SleepingShare::Wake();
    // Once the share has answered, the next look finds what it says again.
    while (PF_FilePresence::ExistingFiles({At("recent/gone.zavo")})[0])
        std::this_thread::yield();
    PF_FilePresence::SetProbe(previous);
    const std::lock_guard<std::mutex> hold(SleepingShare::sLock);
    EXPECT_GE(SleepingShare::sAskers.size(), 3u);
    EXPECT_EQ(std::count(SleepingShare::sAskers.begin(), SleepingShare::sAskers.end(), std::this_thread::get_id()), 0);
}

// Open Recent lists the stored files that exist, each under the command of
// its number, then "Clear Menu"; numbers without a file leave no row.
TEST_F(ZavoWndRecentTest, TheRecentItemsShowOnlyTheStoredFilesAndClearFollowsThem)
{
    Open();
    const PF_Menu& recent = *Layer()->fRecentMenu;
    EXPECT_EQ(MenuText(recent), "3200 Clear Menu\n");
    EXPECT_FALSE(recent.IsEnabled(MainCommand::kFileClearMenu));
    Window()->AddToRecentFiles(File("one.zavo").c_str());
    Window()->AddToRecentFiles(File("two.zavo").c_str());
    EXPECT_EQ(MenuText(recent), "3175 two.zavo\n3176 one.zavo\n0 \n3200 Clear Menu\n");
    EXPECT_TRUE(recent.IsEnabled(MainCommand::kFirstRecentFile));
    EXPECT_TRUE(recent.IsEnabled(3176));
    EXPECT_TRUE(recent.IsEnabled(MainCommand::kFileClearMenu));
    // A file that went leaves the menu and stays in the preferences until the next addition.
    Window()->AddToRecentFiles(File("three.zavo").c_str());
    std::filesystem::remove(At("recent/two.zavo"));
    Layer()->UpdateRecentFilesMenu();
    EXPECT_EQ(MenuText(recent), "3175 three.zavo\n3177 one.zavo\n0 \n3200 Clear Menu\n");
    EXPECT_TRUE(PF_App::gApp->fPrefs.HasKey("RecentFile2"));
    // The toolkit's menu bar shows the same rows.
    Layer()->UpdateMenus();
    ASSERT_NE(NativeBar(), nullptr);
    QStringList rows;
    for (QAction* item : NativeBar()->actions().at(0)->menu()->actions())
        if (item->menu() && item->text() == "Open Recent")
            for (QAction* row : item->menu()->actions())
                rows << (row->isSeparator() ? "-" : row->text());
    EXPECT_EQ(rows.join("|").toStdString(), "three.zavo|one.zavo|-|Clear Menu");
}

// A second editor shares the preference file and keeps its own list under the
// same keys: what each opened survives the other's save.
TEST_F(ZavoWndRecentTest, AFileTheOtherEditorOpenedMeanwhileStaysInTheList)
{
    Open();
    const std::string first = File("first.zavo");
    Window()->AddToRecentFiles(first.c_str());
    ASSERT_TRUE(PF_App::gApp->SaveUserPrefs());
    PF_Message otherEditors;
    ASSERT_TRUE(otherEditors.Load(PF_App::gApp->UserPrefsFile()));
    otherEditors.Set("RecentFile1", File("theirs.zavo").c_str());
    otherEditors.Set("RecentFile2", first.c_str());
    ASSERT_TRUE(otherEditors.Save(PF_App::gApp->UserPrefsFile()));

    Window()->AddToRecentFiles(File("mine.zavo").c_str());
    ASSERT_TRUE(PF_App::gApp->SaveUserPrefs());
    PF_Message written;
    ASSERT_TRUE(written.Load(PF_App::gApp->UserPrefsFile()));
    std::vector<std::string> listed;
    for (const char* key : {"RecentFile1", "RecentFile2", "RecentFile3", "RecentFile4"})
        if (const char* path = written.FindText(key))
            listed.push_back(std::filesystem::path(path).filename().string());
    EXPECT_EQ(listed, (std::vector<std::string>{"mine.zavo", "theirs.zavo", "first.zavo"}));
}

// The menu is the one the plain procedure makes, whatever order the file
// system lists the folder in: each file inserted at its alphabetical place,
// each sub-folder's menu appended, in the listing's order.
TEST_F(ZavoWndRecentTest, AContentMenuPlacesFilesAndSubFoldersAsInsertingThemInListingOrderWould)
{
    Open();
    const std::string root = At("mixed");
    const char* names[] = {"mango", "b", "zebra", "kiwi", "a", "pear", "fig", "yam", "c", "olive", "lime", "date"};
    for (size_t i = 0; i < std::size(names); ++i) {
        if (i % 3 == 0) {
            std::filesystem::create_directories(root + "/" + names[i]);
            Write(root + "/" + names[i] + "/inside.zavo", "x");
        } else {
            Write(root + "/" + names[i] + ".zavo", "x");
        }
    }
    PF_Menu expected("Library");
    DIR* listing = opendir(root.c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".zavo") == 0) {
            expected.AddItemAlphabetically(name.substr(0, name.size() - 5).c_str(), 0, 0, 0, "");
        } else {
            auto* inside = new PF_Menu("");
            inside->AddItem("inside", 0, 0, 0, "");
            expected.AddSubMenu(name.c_str(), inside);
        }
    }
    closedir(listing);
    Layer()->fContentMenuPaths.clear();
    PF_Menu menu("Library");
    Layer()->BuildContentMenu(&menu, root.c_str());
    const auto order = [](const PF_Menu& m) {
        std::string text;
        for (int i = 0; i < m.CountItems(); ++i)
            text += std::string(m.ItemAt(i)->fSubmenu ? ">" : "") + m.ItemAt(i)->fText.Buffer() + " ";
        return text;
    };
    EXPECT_EQ(order(menu), order(expected));
}

TEST_F(ZavoWndRecentTest, ContentMenusListDocumentsAndMediaButNotTheirPreviewPictures)
{
    Open();
    const struct {
        std::vector<const char*> files;  // "folder/" makes a folder, "|name" a FIFO
        const char* menu;
    } kCases[] = {
        {{"walk.zavo", "walk.png"}, "11000 walk\n"},
        {{"walk.png"}, "11000 walk\n"},
        {{"walk.png", "walk.jpg"}, "11000 walk\n"},
        {{"clip.mp4", "clip.zavo"}, "11000 clip\n11001 clip\n"},
        {{"a.orva", "notes.txt"}, "11000 a\n"},
        {{".zavo", ".hidden.zavo"}, "*hidden"},
        {{"|pipe", "|song.zavo"}, "11000 song\n"},
        {{"walk.zavo/", "walk.zavo/inner.zavo", "hat.png/", "run.zavo"}, "11000 run\n"},
        {{"b.zavostyle", "c.wav"}, "*2"},
        {{"run/", "run/x.zavo", "run/y.png", "two/", "two/z.zavo", "dotted.folder/", "dotted.folder/d.zavo",
          "empty/", "empty/readme.txt"},
         "*"},
    };
    int folder = 0;
    for (const auto& entry : kCases) {
        const std::string root = At("content" + std::to_string(++folder));
        std::filesystem::create_directories(root);
        for (const std::string name : entry.files) {
            if (name.back() == '/')
                std::filesystem::create_directories(root + "/" + name);
            else if (name[0] == '|')
                ASSERT_EQ(mkfifo((root + "/" + name.substr(1)).c_str(), 0600), 0);
            else
                Write(root + "/" + name, "x");
        }
        Layer()->fContentMenuPaths.clear();
        PF_Menu menu("Library");
        Layer()->BuildContentMenu(&menu, root.c_str());
        const std::string text = MenuText(menu);
        if (std::string(entry.menu) == "*hidden") {
            // A name that is all extension keeps its text: an empty one would be a separator.
            EXPECT_NE(text.find(" .zavo\n"), std::string::npos) << text;
            EXPECT_NE(text.find(" .hidden\n"), std::string::npos) << text;
        } else if (std::string(entry.menu) == "*2") {
            // Files stand in alphabetical order whatever their numbers.
            EXPECT_LT(text.find(" b\n"), text.find(" c\n")) << text;
            EXPECT_EQ(Layer()->fContentMenuPaths.size(), 2u);
        } else if (std::string(entry.menu) == "*") {
            // Sub-folders in the file system's order; the numbering runs on across them.
            EXPECT_NE(text.find(">run\n  110"), std::string::npos) << text;
            EXPECT_NE(text.find(">two\n  110"), std::string::npos) << text;
            EXPECT_EQ(text.find("dotted"), std::string::npos) << text;
            EXPECT_EQ(text.find("empty"), std::string::npos) << text;
            EXPECT_EQ(Layer()->fContentMenuPaths.size(), 3u);
            for (const char* name : {"x\n", "y\n", "z\n"})
                EXPECT_NE(text.find(name), std::string::npos) << text;
            for (const char* command : {"11000 ", "11001 ", "11002 "})
                EXPECT_NE(text.find(command), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, entry.menu);
        }
    }
}

// Two links back to the library would make the walk double with each level:
// it stops after as many folders as files are listed.
TEST_F(ZavoWndRecentTest, ALibraryThatLeadsBackIntoItselfIsListedToABound)
{
    Open();
    const std::string root = At("looping");
    Write((std::filesystem::create_directories(root), root + "/run.zavo"), "x");
    for (const char* link : {"a", "b"})
        std::filesystem::create_directory_symlink(root, root + "/" + link);
    static std::atomic<size_t> listed;
    listed = 0;
    const ContentListing::Observer previous = ContentListing::SetObserver([](const char*) { ++listed; });
    Layer()->fContentMenuPaths.clear();
    PF_Menu menu("Library");
    Layer()->BuildContentMenu(&menu, root.c_str());
    ContentListing::SetObserver(previous);
    EXPECT_EQ(listed, ContentListing::kMaxFolders + 1);
}

// A recent file that has gone, or whose place a folder, a FIFO or a damaged
// file took since, opens nothing: the document being worked on stays current
// with its changes, and nothing waits on the FIFO.
TEST_F(ZavoWndRecentTest, ARecentFileThatChangedIntoSomethingElseOpensNothingAndLosesNothing)
{
    Open();
    const std::string good = SavedDocument("recent.zavo");
    const std::string bytes = Read(good);
    const struct {
        const char* what;
        std::function<void()> change;
    } kCases[] = {
        {"gone", [&] { std::filesystem::remove(good); }},
        {"folder", [&] { std::filesystem::create_directory(good); }},
        {"fifo", [&] { ASSERT_EQ(mkfifo(good.c_str(), 0600), 0); }},
        {"cut short", [&] { Write(good, bytes.substr(0, bytes.size() / 2)); }},
        {"empty", [&] { Write(good, ""); }},
        {"garbage", [&] { Write(good, std::string(4096, '\xff')); }},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        Send(MainCommand::kFileCloseAll);
        Write(good, bytes);
        Window()->fRecentFiles.Clear();
        Window()->AddToRecentFiles(good.c_str());
        Send(MainCommand::kFileNew);
        ZavoDoc* work = Window()->CurrentDocument();
        work->SetDirty();
        std::filesystem::remove_all(good);
        entry.change();
        gAlerts.clear();
        Send(MainCommand::kFirstRecentFile);
        EXPECT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(Window()->CurrentDocument(), work);
        EXPECT_TRUE(work->fDirty);
        EXPECT_EQ(Messages(), "Could not open file.");
        std::filesystem::remove_all(good);
        AnswerAlert(1);
    }
}

// A template or library file whose place a folder, a FIFO or a damaged file
// took since the menus were filled makes nothing: the document being worked
// on stays current with its changes, and nothing waits on the FIFO.
TEST_F(ZavoWndRecentTest, ATemplateOrLibraryFileThatChangedIntoSomethingElseMakesNothing)
{
    Open();
    const std::string good = SavedDocument("listed.zavo");
    const std::string bytes = Read(good);
    Send(MainCommand::kFileCloseAll);
    Layer()->fTemplatePaths.assign(1, good.c_str());
    Layer()->fContentMenuPaths.assign(1, good.c_str());
    const struct {
        const char* what;
        std::function<void()> change;
    } kChanges[] = {
        {"gone", [] {}},
        {"folder", [&] { std::filesystem::create_directory(good); }},
        {"fifo", [&] { ASSERT_EQ(mkfifo(good.c_str(), 0600), 0); }},
        {"cut short", [&] { Write(good, bytes.substr(0, bytes.size() / 2)); }},
        {"garbage", [&] { Write(good, std::string(4096, '\xff')); }},
    };
    for (const int command : {MainLayer::kFirstTemplate, MainLayer::kFirstLibraryFile}) {
        for (const auto& entry : kChanges) {
            SCOPED_TRACE(std::string(entry.what) + " " + std::to_string(command));
            Send(MainCommand::kFileCloseAll);
            Send(MainCommand::kFileNew);
            ZavoDoc* work = Window()->CurrentDocument();
            work->SetDirty();
            const int layers = work->CountLayers();
            std::filesystem::remove_all(good);
            entry.change();
            SendToLayer(command);
            EXPECT_EQ(Window()->DocumentCount(), 1);
            EXPECT_EQ(Window()->CurrentDocument(), work);
            EXPECT_TRUE(work->fDirty);
            EXPECT_EQ(work->CountLayers(), layers);
            std::filesystem::remove_all(good);
            AnswerAlert(1);
        }
    }
}
