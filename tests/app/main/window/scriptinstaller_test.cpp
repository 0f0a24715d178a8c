// The script installer: what a package installs where, conflicts, the dated
// folder of replaced items, and failures that leave things as they were.
#include "scriptinstaller.h"

#include "pf_path.h"
#include "pf_stringlist.h"
#include "zavoapptest.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <csignal>
#include <filesystem>
#include <map>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

class ScriptInstallerTest : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        MakeApp();
        ZavoGlobals::EditableFilesDir = At("content").c_str();
        fScripts = At("content/scripts");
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
    int Install(const char* package, bool overwrite)
    {
        PF_Path path(At(package).c_str());
        return ScriptInstaller::InstallScript(path, overwrite);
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
    File("content/scripts/menu/Draw/Circle.lua", "circle");
    EXPECT_EQ(Install("pkg", false), ScriptInstaller::kInstalled);
    EXPECT_EQ(Read(fScripts + "/menu/Draw/Star.lua"), "star");
    EXPECT_EQ(Read(fScripts + "/menu/Draw/Circle.lua"), "circle");
}

TEST_F(ScriptInstallerTest, EveryKindOfItemLandsInItsPlaceAndHiddenOnesStayBehind)
{
    File("pkg/tool/Brush/Brush.lua");
    File("pkg/tool/Brush/icon.png", "png");
    File("pkg/tool/Brush/.inside", "kept with its folder");
    File("pkg/tool/.hidden.lua");
    File("pkg/utility/helpers.lua");
    File("pkg/ScriptResources/images/a.png");
    File("pkg/menu/.secret/x.lua");
    File("pkg/menu/A/B/deep.lua");
    File("pkg/README.txt");
    EXPECT_EQ(Install("pkg/", false), ScriptInstaller::kInstalled);
    const std::map<std::string, std::string> expected = {
        {"tool", "/"},
        {"tool/Brush", "/"},
        {"tool/Brush/Brush.lua", "-- script"},
        {"tool/Brush/icon.png", "png"},
        {"tool/Brush/.inside", "kept with its folder"},
        {"utility", "/"},
        {"utility/helpers.lua", "-- script"},
        {"ScriptResources", "/"},
        {"ScriptResources/images", "/"},
        {"ScriptResources/images/a.png", "-- script"},
        {"menu", "/"},
        {"menu/A", "/"},
        {"menu/A/B", "/"},
        {"menu/A/B/deep.lua", "-- script"},
    };
    EXPECT_EQ(Tree(fScripts), expected);
}

TEST_F(ScriptInstallerTest, APackageWithNothingToInstallIsRefused)
{
    fs::create_directories(At("empty/tool"));
    File("hidden/tool/.only");
    File("other/docs/readme.txt");
    for (const char* package : {"empty", "hidden", "other", "missing"}) {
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
    File("content/scripts/tool/Mine.lua", "mine");
    File("new/tool/Brush/Brush.lua", "new brush");
    File("new/utility/fresh.lua", "fresh");
    const auto before = Tree(fScripts);
    EXPECT_EQ(Install("new", false), ScriptInstaller::kConflict);
    EXPECT_EQ(Tree(fScripts), before) << "nothing installed, nothing moved";

    EXPECT_EQ(Install("new", true), ScriptInstaller::kInstalled);
    const std::string aside = fScripts + "/Uninstalled Items 12_15_26";
    EXPECT_EQ(Tree(aside + "/tool/Brush"), (std::map<std::string, std::string>{{"Brush.lua", "old brush"},
                                                                                {"old-only.png", "old icon"}}));
    EXPECT_EQ(Tree(fScripts + "/tool/Brush"), (std::map<std::string, std::string>{{"Brush.lua", "new brush"}}));
    EXPECT_EQ(Read(fScripts + "/utility/fresh.lua"), "fresh");
    EXPECT_EQ(Read(fScripts + "/tool/Mine.lua"), "mine");

    EXPECT_EQ(Install("old", true), ScriptInstaller::kInstalled);
    EXPECT_EQ(Read(aside + " 1/tool/Brush/Brush.lua"), "new brush") << "a later install the same day";
    EXPECT_EQ(Read(fScripts + "/tool/Brush/Brush.lua"), "old brush");
    EXPECT_EQ(Tree(aside + "/tool/Brush").size(), 2u);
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
    EXPECT_FALSE(fs::exists("/tool/Rogue.lua"));
    EXPECT_EQ(Tree(At("pkg")), package);
}

TEST_F(ScriptInstallerTest, APackageInsideTheScriptsFolderIsRefused)
{
    File("content/scripts/tool/Mine.lua", "mine");
    File("content/scripts/pkg/tool/Other.lua", "other");
    const auto before = Tree(fScripts);
    for (const char* package : {"content/scripts", "content/scripts/pkg"}) {
        SCOPED_TRACE(package);
        EXPECT_EQ(Install(package, true), ScriptInstaller::kFailed);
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
}
