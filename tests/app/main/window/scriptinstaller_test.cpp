// The script installer: what a package installs where, conflicts, the dated
// folder of replaced items, and failures that leave things as they were.
#include "scriptinstaller.h"

#include "pf_path.h"
#include "menuscript.h"
#include "pf_stringlist.h"
#include "scriptmanager.h"
#include "zavo.h"
#include "zavoconsole.h"
#include "zavoapptest.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class ScriptInstallerTest : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        MakeApp();
        ZavoGlobals::EditableFilesDir = At("content").c_str();
        fScripts = At("content/Scripts");
        fSavedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ScriptInstaller::sNow = [] { return static_cast<time_t>(1797336000); };  // 15 December 2026, noon UTC
    }
    void TearDown() override
    {
        ScriptInstaller::sNow = [] { return time(nullptr); };
        QLocale::setDefault(fSavedLocale);
        ZavoAppTest::TearDown();
    }
    void File(const std::string& path, const std::string& text = "-- script")
    {
        Write(At(path), text);
    }
    int Install(const char* package, bool overwrite, const std::atomic<bool>* cancel = nullptr)
    {
        PF_Path path(At(package).c_str());
        return ScriptInstaller::InstallScript(path, overwrite, cancel);
    }
    // Every file below the folder, relative, with its contents.
    static std::map<std::string, std::string> Tree(const std::string& folder)
    {
        std::map<std::string, std::string> tree;
        if (!fs::exists(folder))
            return tree;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            tree[fs::relative(entry.path(), folder).string()] = entry.is_directory() ? "/" : Read(entry.path());
        return tree;
    }

    std::string fScripts;
    QLocale fSavedLocale;
};

}  // namespace

TEST_F(ScriptInstallerTest, AMenuScriptJoinsItsSubFolderBesideOthers)
{
    File("pkg/menu/Draw/Star.lua", "star");
    File("content/Scripts/Menu/Draw/Circle.lua", "circle");
    EXPECT_EQ(Install("pkg", false), ScriptInstaller::kInstalled);
    EXPECT_EQ(Read(fScripts + "/Menu/Draw/Star.lua"), "star");
    EXPECT_EQ(Read(fScripts + "/Menu/Draw/Circle.lua"), "circle");
}

TEST_F(ScriptInstallerTest, EveryKindOfItemLandsInItsPlaceAndHiddenOnesStayBehind)
{
    File("pkg/tool/Brush/Brush.lua");
    File("pkg/tool/Brush/icon.png", "png");
    File("pkg/tool/Brush/.inside", "kept with its folder");
    File("pkg/tool/Brush/.git/config", "left out with its folder");
    File("shared/Linked/Linked.lua", "linked");
    fs::create_directory_symlink("../../shared/Linked", At("pkg/tool/Linked"));
    File("pkg/tool/.hidden.lua");
    File("pkg/utility/helpers.lua");
    File("pkg/ScriptResources/images/a.png");
    File("pkg/menu/.secret/x.lua");
    File("pkg/menu/A/B/deep.lua");
    File("pkg/README.txt");
    EXPECT_EQ(Install("pkg/", false), ScriptInstaller::kInstalled);
    const std::map<std::string, std::string> expected = {
        {"Tool", "/"},
        {"Tool/Brush", "/"},
        {"Tool/Brush/Brush.lua", "-- script"},
        {"Tool/Brush/icon.png", "png"},
        {"Tool/Brush/.inside", "kept with its folder"},
        {"Tool/Linked", "/"},
        {"Tool/Linked/Linked.lua", "linked"},
        {"Utility", "/"},
        {"Utility/helpers.lua", "-- script"},
        {"ScriptResources", "/"},
        {"ScriptResources/images", "/"},
        {"ScriptResources/images/a.png", "-- script"},
        {"Menu", "/"},
        {"Menu/A", "/"},
        {"Menu/A/B", "/"},
        {"Menu/A/B/deep.lua", "-- script"},
    };
    EXPECT_EQ(Tree(fScripts), expected);
}

// A linked script would point elsewhere from the scripts folder: it is
// installed as the file it names, and a link naming nothing installs nothing.
TEST_F(ScriptInstallerTest, ALinkedFileIsInstalledAsTheFileItNames)
{
    const struct {
        const char* link;
        const char* target;  // relative to the link, or absolute below the test folder
        bool absolute;
        const char* installed;
    } kCases[] = {
        {"pkg/tool/Helper.lua", "../lib/helper.lua", false, "Tool/Helper.lua"},
        {"pkg/menu/Draw/Shared.lua", "shared/menu.lua", true, "Menu/Draw/Shared.lua"},
        {"pkg/utility/Lost.lua", "../lib/none.lua", false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.link);
        fs::remove_all(At("pkg"));
        fs::remove_all(fScripts);
        File("pkg/lib/helper.lua", "helper");
        File("shared/menu.lua", "shared");
        fs::create_directories(fs::path(At(c.link)).parent_path());
        fs::create_symlink(c.absolute ? At(c.target) : std::string(c.target), At(c.link));
        if (!c.installed) {
            EXPECT_EQ(Install("pkg", false), ScriptInstaller::kFailed);
            continue;
        }
        EXPECT_EQ(Install("pkg", false), ScriptInstaller::kInstalled);
        const fs::path installed = fs::path(fScripts) / c.installed;
        EXPECT_FALSE(fs::is_symlink(installed));
        EXPECT_EQ(Read(installed), Read(At(c.link)));
    }
}

// Inside a folder item, a link that names something of the same folder still
// does so once installed; one leading out of it would dangle or name
// something else from the scripts folder, so it arrives as what it names.
TEST_F(ScriptInstallerTest, ALinkOutOfAFolderItemIsInstalledAsWhatItNames)
{
    File("pkg/lib/helper.lua", "helper");
    File("pkg/tool/Kit/own.lua", "own");
    fs::create_symlink("own.lua", At("pkg/tool/Kit/inner.lua"));
    fs::create_symlink("../../lib/helper.lua", At("pkg/tool/Kit/shared.lua"));
    fs::create_symlink("../../lib", At("pkg/tool/Kit/lib"));
    ASSERT_EQ(Install("pkg", false), ScriptInstaller::kInstalled);
    const fs::path kit = fs::path(fScripts) / "Tool/Kit";
    EXPECT_EQ(fs::read_symlink(kit / "inner.lua"), "own.lua");
    EXPECT_FALSE(fs::is_symlink(kit / "shared.lua"));
    EXPECT_EQ(Read(kit / "shared.lua"), "helper");
    EXPECT_FALSE(fs::is_symlink(kit / "lib"));
    EXPECT_EQ(Read(kit / "lib/helper.lua"), "helper");
}

// A folder item linking to a folder that holds it would be copied into
// itself without end: the install fails and leaves nothing behind.
TEST_F(ScriptInstallerTest, AFolderItemLinkingToItsOwnPackageIsRefused)
{
    File("pkg/tool/Kit/own.lua", "own");
    fs::create_symlink(At("pkg"), At("pkg/tool/Kit/package"));
    EXPECT_EQ(Install("pkg", false), ScriptInstaller::kFailed);
    EXPECT_FALSE(fs::exists(fs::path(fScripts) / "Tool/Kit"));
}

TEST_F(ScriptInstallerTest, APackageWithNothingToInstallIsRefused)
{
    fs::create_directories(At("empty/tool"));
    File("hidden/tool/.only");
    File("other/docs/readme.txt");
    File("file");
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    fs::create_directories(At("pipedtool"));
    ASSERT_EQ(mkfifo(At("pipedtool/tool").c_str(), 0600), 0);
    for (const char* package : {"empty", "hidden", "other", "missing", "file", "pipe", "pipedtool"}) {
        SCOPED_TRACE(package);
        EXPECT_EQ(Install(package, false), ScriptInstaller::kNothingToInstall);
    }
    EXPECT_FALSE(fs::exists(fScripts));
}

TEST_F(ScriptInstallerTest, AConflictChangesNothingUntilOverwritingMovesTheOldItemsAside)
{
    File("old/tool/Brush/Brush.lua", "old brush");
    File("old/tool/Brush/old-only.png", "old icon");
    ASSERT_EQ(Install("old", false), ScriptInstaller::kInstalled);
    File("content/Scripts/Tool/Mine.lua", "mine");
    File("new/tool/Brush/Brush.lua", "new brush");
    File("new/utility/fresh.lua", "fresh");
    const auto before = Tree(fScripts);
    EXPECT_EQ(Install("new", false), ScriptInstaller::kConflict);
    EXPECT_EQ(Tree(fScripts), before) << "nothing installed, nothing moved";

    EXPECT_EQ(Install("new", true), ScriptInstaller::kInstalled);
    const std::string aside = fScripts + "/Uninstalled Items 12_15_26";
    EXPECT_EQ(Tree(aside + "/Tool/Brush"), (std::map<std::string, std::string>{{"Brush.lua", "old brush"},
                                                                                {"old-only.png", "old icon"}}));
    EXPECT_EQ(Tree(fScripts + "/Tool/Brush"), (std::map<std::string, std::string>{{"Brush.lua", "new brush"}}));
    EXPECT_EQ(Read(fScripts + "/Utility/fresh.lua"), "fresh");
    EXPECT_EQ(Read(fScripts + "/Tool/Mine.lua"), "mine");

    EXPECT_EQ(Install("old", true), ScriptInstaller::kInstalled);
    EXPECT_EQ(Read(aside + " 1/Tool/Brush/Brush.lua"), "new brush") << "a later install the same day";
    EXPECT_EQ(Read(fScripts + "/Tool/Brush/Brush.lua"), "old brush");
    EXPECT_EQ(Tree(aside + "/Tool/Brush").size(), 2u);
}

// The folder of replaced items stays one folder of the scripts folder
// whatever its translated name holds.
TEST_F(ScriptInstallerTest, ATranslatedUninstallFolderNameCannotLeadOutOfTheScriptsFolder)
{
    File("old/tool/Brush.lua", "old brush");
    ASSERT_EQ(Install("old", false), ScriptInstaller::kInstalled);
    fApp->DefineAppString("/ScriptInstaller/UninstallFolderName", "../../Elsewhere/Old");
    File("new/tool/Brush.lua", "new brush");
    EXPECT_EQ(Install("new", true), ScriptInstaller::kInstalled);
    EXPECT_EQ(Read(fScripts + "/.._.._Elsewhere_Old 12_15_26/Tool/Brush.lua"), "old brush");
    EXPECT_FALSE(fs::exists(At("Elsewhere")));
}

// Without a content folder there is no scripts folder: nothing may land
// anywhere else, the file system's root least of all.
TEST_F(ScriptInstallerTest, WithoutAContentFolderNothingIsTouched)
{
    File("pkg/tool/Rogue.lua");
    ZavoGlobals::EditableFilesDir = "";
    const auto package = Tree(At("pkg"));
    EXPECT_EQ(Install("pkg", false), ScriptInstaller::kFailed);
    EXPECT_EQ(Install("pkg", true), ScriptInstaller::kFailed);
    EXPECT_FALSE(fs::exists("/Tool/Rogue.lua"));
    EXPECT_EQ(Tree(At("pkg")), package);
}

TEST_F(ScriptInstallerTest, APackageInsideTheScriptsFolderIsRefused)
{
    File("content/Scripts/Tool/Mine.lua", "mine");
    File("content/Scripts/pkg/tool/Other.lua", "other");
    File("content/Scripts/pkg/inner/tool/Deep.lua", "deep");
    const auto before = Tree(fScripts);
    for (const char* package : {"content/Scripts/pkg", "content/Scripts/pkg/inner"}) {
        SCOPED_TRACE(package);
        EXPECT_EQ(Install(package, true), ScriptInstaller::kFailed);
        EXPECT_EQ(Tree(fScripts), before);
    }
}

// An item that is a link into the scripts folder, or to a folder holding it,
// would be copied into itself or moved aside while it is copied.
TEST_F(ScriptInstallerTest, AnItemLinkedIntoTheScriptsFolderIsRefused)
{
    File("content/Scripts/Tool/Mine/Mine.lua", "mine");
    for (const char* target : {"content/Scripts/Tool", "content/Scripts/Tool/Mine", "content"}) {
        SCOPED_TRACE(target);
        fs::remove_all(At("pkg"));
        fs::create_directories(At("pkg/tool"));
        fs::create_directory_symlink(At(target), At("pkg/tool/Linked"));
        const auto before = Tree(fScripts);
        EXPECT_EQ(Install("pkg", true), ScriptInstaller::kFailed);
        EXPECT_EQ(Tree(fScripts), before);
    }
}

TEST_F(ScriptInstallerTest, ACopyThatRunsOutOfRoomFails)
{
    File("pkg/tool/big.lua", std::string(64 * 1024, 'x'));
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = Install("pkg", false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, ScriptInstaller::kFailed);
    EXPECT_TRUE(Tree(fScripts).empty()) << "no half-written script is left";
}

namespace {

std::atomic<bool> gCancelled{false};

void CancelInstall(int)
{
    gCancelled = true;
}

}  // namespace

// The user's Cancel may come while a folder of resources is being copied:
// here it comes with the signal of a file too big to write. The install ends
// as cancelled, with nothing to report, and the script copied before it goes.
TEST_F(ScriptInstallerTest, ACancelDuringAFoldersCopyEndsTheInstallAsCancelled)
{
    File("pkg/tool/pen.lua");
    File("pkg/ScriptResources/Pictures/big.png", std::string(64 * 1024, 'x'));
    gCancelled = false;
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, CancelInstall);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = Install("pkg", false, &gCancelled);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(gCancelled.load());
    EXPECT_EQ(result, ScriptInstaller::kCancelled);
    EXPECT_TRUE(Tree(fScripts).empty());
}

// An item that cannot be copied (a pipe, which is never waited on) ends
// the install after others were copied, as a cancel does: the scripts
// folder is left as it was, the items moved aside included, and the install
// can be tried again.
TEST_F(ScriptInstallerTest, AnInstallThatFailsPartWayPutsEverythingBack)
{
    File("old/tool/Brush/Brush.lua", "old brush");
    ASSERT_EQ(Install("old", false), ScriptInstaller::kInstalled);
    File("new/tool/Brush/Brush.lua", "new brush");
    File("fresh/tool/Pen.lua", "pen");
    for (const char* package : {"new", "fresh"}) {
        File(std::string(package) + "/menu/Deep/Sub/fine.lua", "fine");
        fs::create_directories(At(package) + "/menu/Deep/Sub/Pipe");
        ASSERT_EQ(mkfifo((At(package) + "/menu/Deep/Sub/Pipe/pipe.lua").c_str(), 0600), 0);
    }
    const auto before = Tree(fScripts);
    for (const auto& [package, overwrite] : {std::pair{"new", true}, std::pair{"fresh", false}}) {
        SCOPED_TRACE(package);
        EXPECT_EQ(Install(package, overwrite), ScriptInstaller::kFailed);
        EXPECT_EQ(Tree(fScripts), before);
    }
    fs::remove(At("new/menu/Deep/Sub/Pipe/pipe.lua"));
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(Install("new", true, &cancelled), ScriptInstaller::kCancelled);
    EXPECT_EQ(Tree(fScripts), before) << "a cancelled install";
    EXPECT_EQ(Install("new", true), ScriptInstaller::kInstalled);
    EXPECT_EQ(Read(fScripts + "/Menu/Deep/Sub/fine.lua"), "fine");
    EXPECT_EQ(Read(fScripts + "/Uninstalled Items 12_15_26/Tool/Brush/Brush.lua"), "old brush");
}

TEST_F(ScriptInstallerTest, MenuScriptsAreListedDepthFirst)
{
    File("m/a/b/one.lua");
    File("m/two.lua");
    File("m/.three.lua");
    PF_Path folder(At("m").c_str());
    PF_StringList items;
    ScriptInstaller::AddMenuScriptsLevel(folder, items);
    std::vector<std::string> listed;
    for (int i = 0; i < items.Count(); ++i)
        listed.emplace_back(items[i]);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{At("m/a/b/one.lua"), At("m/two.lua")}));
    // A menu folder may lead into a big tree: a cancel ends the walk, and the install.
    const std::atomic<bool> cancelled{true};
    PF_StringList none;
    ScriptInstaller::AddMenuScriptsLevel(folder, none, &cancelled);
    EXPECT_EQ(none.Count(), 0);
    fs::create_directories(At("pkg"));
    fs::create_directory_symlink(At("m"), At("pkg/menu"));
    EXPECT_EQ(Install("pkg", false, &cancelled), ScriptInstaller::kCancelled);
    EXPECT_FALSE(fs::exists(fScripts + "/Menu"));
}

// A folder linked back into the menu folder is not walked again and again;
// one linked from elsewhere is walked like any other.
TEST_F(ScriptInstallerTest, AMenuFolderLinkedBackIntoItselfIsWalkedOnce)
{
    File("m/Draw/star.lua");
    File("shared/moon.lua");
    fs::create_directory_symlink("..", At("m/Draw/back"));
    fs::create_directory_symlink(At("shared"), At("m/shared"));
    PF_Path folder(At("m").c_str());
    PF_StringList items;
    ScriptInstaller::AddMenuScriptsLevel(folder, items);
    std::vector<std::string> listed;
    for (int i = 0; i < items.Count(); ++i)
        listed.emplace_back(items[i]);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{At("m/Draw/star.lua"), At("m/shared/moon.lua")}));
}

namespace {

std::vector<std::string> gConsoleErrors;

void KeepError(const char* text)
{
    gConsoleErrors.emplace_back(text);
}

// The manual's menu script example.
constexpr const char* kListLayers = R"(ScriptName = "MyListLayers"
MyListLayers = {}

function MyListLayers:Name() return "List Layers" end
function MyListLayers:Description() return "Prints the names of the top layers" end
function MyListLayers:UILabel() return "List Layers" end

function MyListLayers:Run(si)
    local doc = si.document
    for i = 0, doc:CountLayers() - 1 do
        print(doc:Layer(i):Name())
    end
end
)";

constexpr const char* kBroken = "ScriptName = \"Broken\"\nBroken = {}\nfunction Broken:UILabel( return 'x' end\n";

}  // namespace

// Menu scripts installed from a package, or copied by hand into the content
// folder, are loaded into the menu group of their folder; a script that does
// not compile is named on the console with its file and line.
TEST_F(ScriptInstallerTest, InstalledAndCopiedMenuScriptsLoadAndAFailingOneNamesItsLine)
{
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "copied by hand");
        fs::remove_all(At("content"));
        if (installed) {
            File("pkg/menu/Test/list_layers.lua", kListLayers);
            File("pkg/menu/Test/broken.lua", kBroken);
            ASSERT_EQ(Install("pkg", false), ScriptInstaller::kInstalled);
        } else {
            File("content/Scripts/Menu/Test/list_layers.lua", kListLayers);
            File("content/Scripts/Menu/Test/broken.lua", kBroken);
        }
        gConsoleErrors.clear();
        const ZavoConsole::ErrorSink previous = ZavoConsole::SetErrorSink(KeepError);
        fApp->fScriptManager = std::make_unique<ScriptManager>();
        fApp->SetScriptFolders();
        fApp->fScriptManager->ReloadScripts();
        ZavoConsole::SetErrorSink(previous);

        std::vector<std::string> loaded;
        for (const auto& script : fApp->fScriptManager->MenuScripts())
            loaded.push_back(std::string(script->fMenuGroup.Buffer()) + "/" + script->fLabel.Buffer());
        EXPECT_EQ(loaded, std::vector<std::string>{"Test/List Layers"});
        const std::string where = fScripts + "/Menu/Test/broken.lua:3:";
        EXPECT_TRUE(std::any_of(gConsoleErrors.begin(), gConsoleErrors.end(),
                                [&](const std::string& line) { return line.find(where) != std::string::npos; }))
            << "no console line names " << where;
        fApp->fScriptManager.reset();
    }
}
