// Menu and tool scripts: their records, images, menu groups, palettes, key
// presses and key bindings.
#include "scriptmanager.h"

#include "keyevent.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_filepresence.h"
#include "pf_imageio.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "scripttestsupport.h"
#include "toollist.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

int gAlerts = 0;

class LoadedScriptsTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        fManager = std::make_unique<ScriptManager>();
        fManager->SetScriptFolders((fFolder + "/factory").c_str(), (fFolder + "/user").c_str());
    }
    void TearDown() override
    {
        fManager.reset();
        ScriptTest::TearDown();
    }
    // Writes a file below the test folder, making its folders.
    std::string Put(const std::string& file, const std::string& text)
    {
        fs::create_directories(fs::path(fFolder + "/" + file).parent_path());
        return Write(file.c_str(), text.c_str());
    }
    // A script file whose table is named `table`, with `methods` (Lua source
    // using the table's name).
    std::string PutScript(const std::string& file, const std::string& table, const std::string& methods = "")
    {
        return Put(file, "ScriptName = '" + table + "'\n" + table + " = {}\n" + methods);
    }
    // A square picture of `size` pixels.
    void PutImage(const std::string& file, int size)
    {
        fs::create_directories(fs::path(fFolder + "/" + file).parent_path());
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(size, size, 32), PF_BaseImage::kOK);
        std::fill(image.fPixels, image.fPixels + size * size * 4, 200);
        ASSERT_EQ(PF_ImageIo::SaveImage((fFolder + "/" + file).c_str(), &image), PF_ImageIo::kOK);
    }
    std::vector<std::string> MenuEntries() const
    {
        std::vector<std::string> entries;
        for (const auto& script : fManager->MenuScripts())
            entries.push_back(std::string(script->fMenuGroup.Buffer()) + ":" + script->fTableName.Buffer());
        return entries;
    }
    std::vector<std::string> Tables(const std::vector<ToolScript*>& tools) const
    {
        std::vector<std::string> tables;
        for (const ToolScript* tool : tools)
            tables.emplace_back(tool->fTableName.Buffer());
        return tables;
    }

    std::unique_ptr<ScriptManager> fManager;
};

}  // namespace

// What a table does not say keeps its placeholder; beginner texts fall back
// to the description; "PF_" tables recolour their icons unless they say;
// a tool without "OnMouseDown" is a button.
TEST_F(LoadedScriptsTest, RecordsTakeWhatTheirTablesSay)
{
    const auto full = fManager->LoadToolScript(PutScript("t/full.lua", "PF_Full", R"(
function PF_Full:Name() return 'Full' end
function PF_Full:Version() return 2 end
function PF_Full:Description() return 'Draws' end
function PF_Full:Creator() return 'Us' end
function PF_Full:BeginnerDescription() return 'Easy' end
function PF_Full:UILabel() return 'Full tool' end
function PF_Full:NonDragMouseMove() return true end
function PF_Full:ColorizeIcon() return false end
function PF_Full:OnMouseDown() end
)").c_str());
    ASSERT_NE(full, nullptr);
    EXPECT_STREQ(full->fName.Buffer(), "Full");
    EXPECT_STREQ(full->fVersion.Buffer(), "2");
    EXPECT_STREQ(full->fCreator.Buffer(), "Us");
    EXPECT_STREQ(full->fBeginnerDescription.Buffer(), "Easy");
    EXPECT_STREQ(full->fBeginnerDisabledDescription.Buffer(), "Draws");
    EXPECT_STREQ(full->fLabel.Buffer(), "Full tool");
    EXPECT_TRUE(full->fNonDragMouseMove);
    EXPECT_FALSE(full->fColorizeIcon);
    EXPECT_FALSE(full->fButton);

    const auto bare = fManager->LoadToolScript(PutScript("t/bare.lua", "PF_Bare", R"(
function PF_Bare:OnMouseMoved() end
function PF_Bare:OnMouseUp() end
)").c_str());
    ASSERT_NE(bare, nullptr);
    for (const PF_String* text : {&bare->fName, &bare->fDescription, &bare->fBeginnerDescription,
                                  &bare->fBeginnerDisabledDescription})
        EXPECT_STREQ(text->Buffer(), "???");
    EXPECT_STREQ(bare->fLabel.Buffer(), "<No Label>");
    EXPECT_TRUE(bare->fColorizeIcon);
    EXPECT_TRUE(bare->fButton);
    EXPECT_FALSE(fManager->LoadToolScript(PutScript("t/plain.lua", "Plain").c_str())->fColorizeIcon);
    const auto inherits = fManager->LoadToolScript(PutScript("t/derived.lua", "Derived", R"(
Base = {}
function Base:OnMouseDown() end
setmetatable(Derived, {__index = setmetatable({}, {__index = Base})})
)").c_str());
    EXPECT_FALSE(inherits->fButton);
    const auto computed = fManager->LoadToolScript(PutScript("t/computed.lua", "Computed", R"(
setmetatable(Computed, {__index = function(t, k) if k == 'OnMouseDown' then asked = 1 end end})
)").c_str());
    EXPECT_TRUE(computed->fButton);
    EXPECT_EQ(Global(fManager->State(), "asked"), 0);  // the button test called nothing

    const auto menu = fManager->LoadMenuScript(
        PutScript("m/menu.lua", "Menu", "function Menu:UILabel() return 'Do it' end").c_str());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->fLabel.Buffer(), "Do it");
    EXPECT_TRUE(menu->fMenuGroup.IsEmpty());
    EXPECT_TRUE(Console().empty());

    // A file that names no table is not bound to the table of the file before.
    EXPECT_EQ(fManager->LoadMenuScript(Put("m/nameless.lua", "x = 1").c_str()), nullptr);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], "nameless.lua: ScriptName not found");
    EXPECT_EQ(fManager->LoadMenuScript(Put("m/broken.lua", "x = = 1").c_str()), nullptr);
    EXPECT_EQ(Console().size(), 2u);
    // Nor is one whose name would be cut at a NUL into that of another table.
    EXPECT_EQ(fManager->LoadMenuScript(Put("m/cut.lua", "ScriptName = 'Menu\\0x'").c_str()), nullptr);
    ASSERT_EQ(Console().size(), 3u);
    EXPECT_EQ(Console()[2], "cut.lua: ScriptName not found");
    // Numbers name tables as their text.
    const auto numbered = fManager->LoadMenuScript(Put("m/numbered.lua", "ScriptName = 42").c_str());
    ASSERT_NE(numbered, nullptr);
    EXPECT_STREQ(numbered->fTableName.Buffer(), "42");
}

// The button test walks a long inheritance chain, or one that loops, within
// the few stack slots the state gives host code: it wrote past them.
TEST_F(LoadedScriptsTest, ALongOrLoopingInheritanceChainMakesAButton)
{
    const auto chained = fManager->LoadToolScript(PutScript("t/chained.lua", "Chained", R"(
local t = Chained
for i = 1, 80 do local up = {} setmetatable(t, {__index = up}) t = up end
)").c_str());
    ASSERT_NE(chained, nullptr);
    EXPECT_TRUE(chained->fButton);
    const auto looping = fManager->LoadToolScript(
        PutScript("t/looping.lua", "Looping", "setmetatable(Looping, {__index = Looping})\n").c_str());
    ASSERT_NE(looping, nullptr);
    EXPECT_TRUE(looping->fButton);
}

// The icon, a doubled icon as the large one when there is none, a cursor with
// its hot spot at (1, 1); the custom resources' mirror of the factory folder
// wins where it has a file.
TEST_F(LoadedScriptsTest, ToolImagesComeFromBesideTheFileOrItsCustomMirror)
{
    PutImage("factory/Tool/pen.png", 8);
    PutImage("factory/Tool/pen_cursor.png", 4);
    const auto pen = fManager->LoadToolScript(PutScript("factory/Tool/pen.lua", "Pen").c_str());
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->fIcon.fWidth, 8);
    EXPECT_EQ(pen->fLargeIcon.fWidth, 16);
    EXPECT_EQ(pen->fLargeIcon.fHeight, 16);
    ASSERT_NE(pen->fCursor, nullptr);
    EXPECT_EQ(pen->fCursor->HotX(), 1);
    EXPECT_EQ(pen->fCursor->HotY(), 1);

    PutImage("custom/Support/Scripts/Tool/pen.png", 5);
    PutImage("factory/Tool/pen_large.png", 12);
    const PF_Cursor* shown = pen->fCursor.get();  // as the canvas holds it
    fManager->SetCustomResourcesFolder((fFolder + "/custom").c_str());
    fManager->LoadToolScriptImages(pen.get());
    EXPECT_EQ(pen->fIcon.fWidth, 5);
    EXPECT_EQ(pen->fLargeIcon.fWidth, 12);
    EXPECT_EQ(pen->fCursor.get(), shown) << "the same cursor picture keeps the cursor the views hold";

    const auto bare = fManager->LoadToolScript(PutScript("user/Tool/bare.lua", "Bare").c_str());
    EXPECT_EQ(bare->fIcon.fPixels, nullptr);
    EXPECT_EQ(bare->fLargeIcon.fPixels, nullptr);
    EXPECT_EQ(bare->fCursor, nullptr);

    // A palette spacer has no file: it takes no pictures of the working folder.
    PutImage("work/.png", 8);
    PutImage("work/_cursor.png", 4);
    const fs::path working = fs::current_path();
    fs::current_path(fFolder + "/work");
    ToolScript spacer(fManager.get());
    spacer.fSpacer = true;
    fManager->LoadToolScriptImages(&spacer);
    fs::current_path(working);
    EXPECT_EQ(spacer.fIcon.fPixels, nullptr);
    EXPECT_EQ(spacer.fLargeIcon.fPixels, nullptr);
    EXPECT_EQ(spacer.fCursor, nullptr);
}

// A picture far bigger than a palette cell is scaled down before it is
// recoloured and doubled.
TEST_F(LoadedScriptsTest, AHugeToolPictureIsScaledDown)
{
    PutImage("factory/Tool/pen.png", 4096);
    const auto pen = fManager->LoadToolScript(PutScript("factory/Tool/pen.lua", "PF_Pen").c_str());
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->fIcon.fWidth, 512);
    EXPECT_EQ(pen->fIcon.fHeight, 512);
    EXPECT_EQ(pen->fLargeIcon.fWidth, 1024);
    PutImage("factory/Tool/pen_large.png", 600);
    fManager->LoadToolScriptImages(pen.get());
    EXPECT_EQ(pen->fLargeIcon.fWidth, 512);
}

// A cursor picture that cannot be read leaves the tool without a cursor, the
// one it had included, so that the canvas shows the tools' crosshair.
TEST_F(LoadedScriptsTest, AnUnreadableCursorPictureMakesNoCursor)
{
    PutImage("factory/Tool/pen_cursor.png", 4);
    const auto pen = fManager->LoadToolScript(PutScript("factory/Tool/pen.lua", "Pen").c_str());
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(pen->fCursor, nullptr);
    const PF_Cursor* shown = pen->fCursor.get();  // as the canvas holds it
    Put("factory/Tool/pen_cursor.png", "not a picture");
    fManager->LoadToolScriptImages(pen.get());
    EXPECT_EQ(pen->fCursor, nullptr);
    EXPECT_EQ(shown->HotX(), 1) << "the cursor the views still hold is not freed";
}

// The menu: top-level factory and user scripts, then each user sub-folder in
// name order (its nested user folders first, then its factory and user
// scripts), then the factory-only sub-folders; user files replace factory
// files of their sub-folder only.
TEST_F(LoadedScriptsTest, MenuScriptsLoadInMenuOrderWithTheirGroups)
{
    PutScript("factory/Menu/top.lua", "FTop");
    PutScript("user/Menu/f.lua", "UTop");  // does not replace Draw/f.lua
    PutScript("factory/Menu/Draw/same.lua", "FDrawSame");
    PutScript("factory/Menu/Draw/f.lua", "FDraw");
    PutScript("factory/Menu/Draw/Deep/ignored.lua", "Ignored");
    PutScript("user/Menu/Draw/same.lua", "UDrawSame");
    PutScript("user/Menu/Draw/Extra/x.lua", "UExtra");
    PutScript("factory/Menu/Layer Effects/e.lua", "FEffects");
    PutScript("user/Menu/layer effects/l.lua", "ULower");
    PutScript("factory/Menu/upper.LUA", "FUpper");  // not a script: an empty sub-folder name
    fManager->ReloadScripts();
    EXPECT_TRUE(Console().empty()) << Console().front();
    EXPECT_EQ(MenuEntries(), (std::vector<std::string>{":FTop", ":UTop", "Draw/Extra:UExtra", "Draw:FDraw",
                                                       "Draw:UDrawSame", "layer effects:ULower",
                                                       "Layer Effects:FEffects"}));
    EXPECT_STREQ(ScriptManager::LocalizeScriptGroup("Layer Effects").Buffer(), "Layer Effects");
    EXPECT_STREQ(ScriptManager::LocalizeScriptGroup("Mine").Buffer(), "Mine");
}

// Menu folders that cannot be read cost one console line for the whole
// reload; every script that can be reached still loads, and a plain file in a
// "Menu" folder stays harmless.
TEST_F(LoadedScriptsTest, DamagedMenuFoldersLoadWhatTheyCanAndSaySoOnce)
{
    const struct {
        const char* name;
        std::function<void()> damage;
        const char* firstDamaged;  // "" when nothing is reported
    } kCases[] = {
        {"a file instead of the user's menu folder",
         [this] { Put("user/Menu", "not a folder"); }, "user/Menu: damaged"},
        {"links to nothing and to themselves",
         [this] {
             fs::create_directories(fFolder + "/user/Menu/Draw");
             fs::create_directory_symlink(fFolder + "/nowhere", fFolder + "/factory/Menu/Gone");
             fs::create_directory_symlink(fFolder + "/user/Menu/Draw/Loop", fFolder + "/user/Menu/Draw/Loop");
         },
         "factory/Menu/Gone: damaged"},
        {"a plain file among the scripts", [this] { Put("user/Menu/readme.txt", "notes"); }, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fFolder + "/user");
        fs::remove_all(fFolder + "/factory");
        PutScript("factory/Menu/top.lua", "FTop");
        PutScript("factory/Menu/Draw/d.lua", "FDraw");
        c.damage();
        const size_t before = Console().size();
        fManager->ReloadScripts();
        const std::vector<std::string> all = Console();
        const std::vector<std::string> lines(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(MenuEntries(), (std::vector<std::string>{":FTop", "Draw:FDraw"}));
        if (*c.firstDamaged == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.firstDamaged), std::string::npos) << lines[0];
    }
}

// A user folder linked back into the menu folder or into itself is walked
// once: the walk used to go on until the path passed too many links, loading
// the folder's scripts again at every level.
TEST_F(LoadedScriptsTest, MenuFoldersLinkedBackIntoThemselvesLoadOnce)
{
    PutScript("user/Menu/Draw/u.lua", "UDraw");
    fs::create_directory_symlink(fFolder + "/user/Menu/Draw", fFolder + "/user/Menu/Draw/Again");
    fs::create_directory_symlink(".", fFolder + "/user/Menu/Top");
    fManager->ReloadScripts();
    EXPECT_TRUE(Console().empty()) << Console().front();
    EXPECT_EQ(MenuEntries(), (std::vector<std::string>{"Draw:UDraw"}));
}

// FIFOs where menu scripts, a sub-folder, tool scripts, a tool's picture and
// the user's tool layouts belong hold nothing up: nothing waits for a writer
// and the real scripts all load.
TEST_F(LoadedScriptsTest, PipesInTheScriptFoldersAreSkipped)
{
    PutScript("factory/Menu/top.lua", "FTop");
    PutScript("user/Menu/Draw/d.lua", "UDraw");
    PutScript("factory/Tool/t.lua", "FT");
    Put("factory/Tool/_tool_list.txt", "/* orvia_version 2 */\ntool t\n");
    Put("user/Tool/_tool_list.txt", "/* orvia_version 1 */\ntool t\n");
    for (const char* pipe : {"user/Menu/p.lua", "user/Menu/Pipe", "user/Menu/Draw/p.lua", "user/Tool/p.lua",
                             "factory/Tool/t.png", "user/Tool/_reference_tool_list.txt"})
        ASSERT_EQ(mkfifo((fFolder + "/" + pipe).c_str(), 0600), 0) << pipe;
    fManager->ReloadScripts();
    EXPECT_EQ(MenuEntries(), (std::vector<std::string>{":FTop", "Draw:UDraw"}));
    EXPECT_EQ(Tables(fManager->Palette()), (std::vector<std::string>{"FT"}));
    EXPECT_TRUE(fs::is_regular_file(fFolder + "/user/Tool/_reference_tool_list.txt"));
}

// User menu folders nested nearly as deep as a path may reach load their
// script with one group level per folder; each level used to resolve its
// whole path link by link, and a walk this deep took more than a minute.
TEST_F(LoadedScriptsTest, DeeplyNestedMenuFoldersLoad)
{
    constexpr int kDepth = 1900;
    fs::create_directories(fFolder + "/user/Menu/Draw");
    int fd = open((fFolder + "/user/Menu/Draw").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(mkdirat(fd, "a", 0700), 0) << i;
        const int inner = openat(fd, "a", O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(inner, 0) << i;
        fd = inner;
    }
    const std::string script = "ScriptName = 'Deep'\nDeep = {}\n";
    const int file = openat(fd, "deep.lua", O_WRONLY | O_CREAT, 0600);
    close(fd);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(file);
    fManager->ReloadScripts();
    EXPECT_TRUE(Console().empty()) << Console().front();
    std::string group = "Draw";
    for (int i = 0; i < kDepth; ++i)
        group += "/a";
    EXPECT_EQ(MenuEntries(), (std::vector<std::string>{group + ":Deep"}));
}

// Tools of both "Tool" folders and the factory's "Tool_strale" load in folder
// order, a user file standing in for a factory one and "Tool_strale" only
// where "Tool" has no file of the name; the beginner palette holds the tools
// that say so.
TEST_F(LoadedScriptsTest, ToolsFillThePalettes)
{
    PutScript("factory/Tool/a.lua", "FA", "function FA:IsBeginnerScript() return true end");
    PutScript("factory/Tool/b.lua", "FB");
    PutScript("factory/Tool/skip.LUA", "Skipped");
    PutScript("factory/Tool_strale/a.lua", "StraleA");
    PutScript("factory/Tool_strale/s.lua", "StraleS");
    PutScript("user/Tool/b.lua", "UB", "function UB:IsBeginnerScript() return false end");
    PutScript("user/Tool/u.lua", "UU");
    fManager->ReloadScripts();
    std::vector<std::string> tables;
    for (const auto& tool : fManager->ToolScripts()) {
        tables.emplace_back(tool->fTableName.Buffer());
        EXPECT_STREQ(tool->fGroupDisplayName.Buffer(), "Other");
        EXPECT_TRUE(tool->fGroupKey.IsEmpty());
    }
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"FA", "StraleS", "UB", "UU"}));
    EXPECT_EQ(fManager->Palette().size(), 4u);
    EXPECT_EQ(Tables(fManager->BeginnerPalette()), (std::vector<std::string>{"FA"}));
    // The second tool folder comes after every factory "Tool" file.
    const auto& tools = fManager->ToolScripts();
    const auto position = [&](const char* table) {
        return std::find_if(tools.begin(), tools.end(), [&](const auto& t) { return t->fTableName == table; }) -
               tools.begin();
    };
    EXPECT_LT(position("UB"), position("StraleS"));
    EXPECT_LT(position("StraleS"), position("UU"));
}

// A locked current layer alerts and keeps the key from the tool; the
// tool-options bar runs ZAVO.RunUpdateTable also for a tool without
// "UpdateWidgets".
TEST_F(LoadedScriptsTest, KeysAndToolOptionsReachTheTool)
{
    const auto tool = fManager->LoadToolScript(PutScript("t/k.lua", "Keys", R"(
function Keys:OnKeyDown(si, ev) keys = (keys or 0) + 1 end
function ZAVO.RunUpdateTable(zavo, si) updates = (updates or 0) + 1 end
)").c_str());
    ASSERT_NE(tool, nullptr);
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo&) { return ++gAlerts, 0; });
    gAlerts = 0;
    ScriptInterface::CheckIfLocked(nullptr, false);  // no layer refused before
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, true);
    KeyEvent event(nullptr, 'k', 0);
    {
        ScriptInterface context(&doc, nullptr);
        tool->OnKeyDown(&context, &event);
        layer->fLocked = true;
        tool->OnKeyDown(&context, &event);
        tool->UpdateWidgets(&context);
    }
    PF_SetAlertHook(previous);
    EXPECT_EQ(Global(fManager->State(), "keys"), 1);
    EXPECT_EQ(gAlerts, 1);
    EXPECT_EQ(Global(fManager->State(), "updates"), 1);
    EXPECT_TRUE(Console().empty()) << Console().front();
}

// After each call into a tool the collector makes only its own check: a
// script that stopped it finds nothing collected however often it is called.
TEST_F(LoadedScriptsTest, CallsIntoAToolLeaveAStoppedCollectorStopped)
{
    const auto tool = fManager->LoadToolScript(PutScript("t/g.lua", "Idle", R"(
function Idle:UpdateWidgets(si) end
collectgarbage("stop")
setmetatable({}, {__gc = function() collected = 1 end})
)").c_str());
    ASSERT_NE(tool, nullptr);
    ZavoDoc doc;
    ScriptInterface context(&doc, nullptr);
    constexpr int kCalls = 20000;  // steps enough for several whole cycles of this state
    for (int i = 0; i < kCalls && Global(fManager->State(), "collected") == 0; ++i)
        tool->UpdateWidgets(&context);
    EXPECT_EQ(Global(fManager->State(), "collected"), 0);
}

// Each tool gets one action "[TOOL]<table>" in the shared tree, in the group
// of its palette group; a found action gives the tool its key, and a second
// update adds nothing. Another tree gets the actions it lacks.
TEST_F(LoadedScriptsTest, ToolsGetOneKeyBindingEach)
{
    PutScript("factory/Tool/a.lua", "ToolA", "function ToolA:UILabel() return 'Tool A' end");
    PutScript("factory/Tool/b.lua", "ToolB");
    PF_KeyBindingManager manager("Zavo", 1);
    manager.fRoot = new PF_KeyBinding(true);
    manager.fRoot->SetPlatform(0, manager.fPlatformMask);
    manager.fRoot->SetIsSupportedProduct(PF_String());
    PF_KeyBindingManager::sSharedMgr = &manager;
    const std::unique_ptr<PF_KeyBindingManager*, void (*)(PF_KeyBindingManager**)> unshare(
        &PF_KeyBindingManager::sSharedMgr, [](PF_KeyBindingManager** shared) { *shared = nullptr; });
    fManager->ReloadScripts();
    PF_KeyBinding* action = PF_KeyBindingManager::BindingForAction("[TOOL]ToolA", *manager.fRoot);
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->fActionName.Buffer(), "Tool A");
    PF_KeyBinding* group = PF_KeyBindingManager::BindingForGroup("[TOOLGROUP]/Tools/Group/Other", nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ChildCount(), 2);
    action->fKey = 'a';
    action->fModifiers = 1;
    fManager->UpdateToolKeyBindings();
    EXPECT_EQ(manager.fRoot->ChildCount(), 1);
    EXPECT_EQ(group->ChildCount(), 2);
    const ToolScript* toolA = fManager->ToolScripts()[0]->fTableName == "ToolA" ? fManager->ToolScripts()[0].get()
                                                                                 : fManager->ToolScripts()[1].get();
    EXPECT_EQ(toolA->fKey, 'a');
    EXPECT_EQ(toolA->fModifiers, 1);

    PF_KeyBinding other(true);
    other.SetPlatform(0, manager.fPlatformMask);
    other.SetIsSupportedProduct(PF_String());
    fManager->AdjustKeyBindings(&other, "Zavo");
    fManager->AdjustKeyBindings(&other, "Zavo");
    ASSERT_EQ(other.ChildCount(), 1);
    EXPECT_EQ(other.ChildAt(0)->ChildCount(), 2);
    EXPECT_NE(PF_KeyBindingManager::BindingForAction("[TOOL]ToolB", other), nullptr);
}

namespace {

// The palette as "group key:table" words, spacers as "-".
std::vector<std::string> PaletteOf(const ScriptManager& manager)
{
    std::vector<std::string> words;
    for (const auto& tool : manager.ToolScripts())
        words.push_back(std::string(tool->fGroupKey.Buffer()) + ":" +
                        (tool->fSpacer ? std::string("-") : std::string(tool->fTableName.Buffer())));
    return words;
}

const char* const kVersion5 = "/* orvia_version 5 */\n";

}  // namespace

// The layout places tools in groups (one group per display text, "Other" for
// tools before any group), a user tool file winning and a broken one falling
// back to the factory's; the tools it does not name follow.
TEST_F(LoadedScriptsTest, TheLayoutOrdersThePalette)
{
    Put("factory/Tool/_tool_list.txt", std::string(kVersion5) + "tool first\n"
                                                                "group \"/Tools/Group/Draw=Draw\"\n"
                                                                "tool pf_a\nspacer\nbutton gone\n"
                                                                "group Edit\ntool pf_b\n"
                                                                "group \"/Tools/Group/Draw=Draw\"\ntool strale\n");
    PutScript("factory/Tool/first.lua", "First");
    PutScript("factory/Tool/pf_a.lua", "FactoryA");
    PutScript("user/Tool/pf_a.lua", "UserA");
    PutScript("factory/Tool/pf_b.lua", "FactoryB");
    Put("user/Tool/pf_b.lua", "this is = not Lua");
    PutScript("factory/Tool_strale/strale.lua", "Strale");
    PutScript("factory/Tool/extra.lua", "Extra");
    fManager->ReloadScripts();
    EXPECT_EQ(PaletteOf(*fManager), (std::vector<std::string>{
                                        "/Tools/Group/Other=Other:First", "/Tools/Group/Draw=Draw:UserA",
                                        "/Tools/Group/Draw=Draw:-", "/Tools/Group/Draw=Draw:Strale",
                                        "Edit:FactoryB", ":Extra"}));
    EXPECT_STREQ(fManager->ToolScripts()[1]->fGroupDisplayName.Buffer(), "Draw");
    EXPECT_EQ(fManager->Palette().size(), 6u);
    EXPECT_EQ(Console().size(), 1u);  // the broken user file
}

// The tool folders may lie on a share that answers slowly: whether the tools
// and their pictures are there is asked on another thread, and the tools that
// are found load as before.
TEST_F(LoadedScriptsTest, ToolFilesAreLookedForOffTheMainThread)
{
    Put("factory/Tool/_tool_list.txt", std::string(kVersion5) + "tool pf_a\ntool strale\n");
    PutScript("factory/Tool/pf_a.lua", "FactoryA");
    PutScript("user/Tool/pf_a.lua", "UserA");
    PutScript("factory/Tool_strale/strale.lua", "Strale");
    PutScript("factory/Tool/pen.lua", "FactoryPen");
    PutScript("user/Tool/pen.lua", "UserPen");
    PutScript("factory/Tool/extra.lua", "Extra");
    PutImage("factory/Tool/extra.png", 8);
    PutImage("factory/Tool/extra_cursor.png", 4);
    PutImage("custom/Support/Scripts/Tool/extra.png", 5);
    fManager->SetCustomResourcesFolder((fFolder + "/custom").c_str());
    static std::mutex lock;
    static std::vector<std::thread::id> askers;
    const PF_FilePresence::Probe previous = PF_FilePresence::SetProbe([](const char* path) {
        const std::lock_guard<std::mutex> hold(lock);
        askers.push_back(std::this_thread::get_id());
        return fs::is_regular_file(path);
    });
    fManager->ReloadScripts();
    PF_FilePresence::SetProbe(previous);
    std::vector<std::string> palette = PaletteOf(*fManager);
    std::sort(palette.begin(), palette.end());  // the unlisted ones come in folder order
    EXPECT_EQ(palette, (std::vector<std::string>{"/Tools/Group/Other=Other:Strale", "/Tools/Group/Other=Other:UserA",
                                                 ":Extra", ":UserPen"}));
    const auto& tools = fManager->ToolScripts();
    const auto extraTool = std::find_if(tools.begin(), tools.end(), [](const auto& tool) { return tool->fTableName == "Extra"; });
    ASSERT_NE(extraTool, tools.end());
    const ToolScript& extra = **extraTool;
    EXPECT_EQ(extra.fIcon.fWidth, 5);
    EXPECT_EQ(extra.fLargeIcon.fWidth, 10);
    EXPECT_NE(extra.fCursor, nullptr);
    EXPECT_TRUE(Console().empty());
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_GE(askers.size(), 10u);
    EXPECT_EQ(std::count(askers.begin(), askers.end(), std::this_thread::get_id()), 0);
}

// A group line joining an earlier group of its display text keeps its own
// key for its tools, so they keep the key binding group it names.
TEST_F(LoadedScriptsTest, AJoiningGroupLineGivesItsToolsItsOwnKey)
{
    Put("factory/Tool/_tool_list.txt", std::string(kVersion5) + "group \"/Tools/Group/Draw=Draw\"\ntool a\n"
                                                                "group Edit\ntool b\ngroup Draw\nspacer\ntool c\n");
    for (const char* tool : {"a", "b", "c"})
        PutScript(std::string("factory/Tool/") + tool + ".lua", std::string("T_") + tool);
    fManager->ReloadScripts();
    EXPECT_EQ(PaletteOf(*fManager), (std::vector<std::string>{"/Tools/Group/Draw=Draw:T_a", "Draw:-", "Draw:T_c",
                                                                "Edit:T_b"}));
}

// A group that only the layout names enters its default text in the string
// table, where key bindings read from a file look a tool group's name up.
TEST_F(LoadedScriptsTest, LayoutGroupsTheTableLacksEnterTheirTexts)
{
    PF_App app("Zavo", nullptr, false);
    Put("factory/Tool/_tool_list.txt", std::string(kVersion5) + "group \"/Tools/Group/Mine=MyTools\"\ntool a\n"
                                                                "group \"/Tools/Group/Blank=\"\ntool b\n");
    PutScript("factory/Tool/a.lua", "A");
    PutScript("factory/Tool/b.lua", "B");
    fManager->ReloadScripts();
    EXPECT_STREQ(app.AppStringFromKey("/Tools/Group/Mine"), "MyTools");
    const char* blank = "/Tools/Group/Blank";
    EXPECT_EQ(app.AppStringFromKey(blank), blank);  // no default, nothing entered
    EXPECT_STREQ(app.AppString("/Tools/Group/Other=Other"), "Other");
}

// A layout group named below a text the table has ("/Tools/Group/Draw/Mine")
// leaves that text as it is: made a level, the Draw group read "msg".
TEST_F(LoadedScriptsTest, ALayoutGroupBelowATextKeepsThatText)
{
    PF_App app("Zavo", nullptr, false);
    app.DefineAppString("/Tools/Group/Draw", "Dessin");
    Put("factory/Tool/_tool_list.txt", std::string(kVersion5) + "group \"/Tools/Group/Draw/Mine=Mine\"\ntool a\n");
    PutScript("factory/Tool/a.lua", "A");
    fManager->ReloadScripts();
    EXPECT_STREQ(app.AppString("/Tools/Group/Draw=Draw"), "Dessin");
    const char* mine = "/Tools/Group/Draw/Mine";
    EXPECT_STREQ(app.AppStringFromKey(mine), mine);
}

namespace {

// Old user layouts and a newer factory layout.
class ToolListUpgradeTest : public LoadedScriptsTest {
protected:
    void SetUp() override
    {
        LoadedScriptsTest::SetUp();
        fSaved = ZavoGlobals::AutoUpdateToolList;
        for (const char* tool : {"pf_a", "pf_b", "pf_new", "pf_old", "pf_g1", "pf_g2", "mine"})
            PutScript(std::string("factory/Tool/") + tool + ".lua", std::string("T_") + tool);
        Put("factory/Tool/_tool_list.txt", std::string("/* orvia_version 6 */\n") +
                                               "group G1\ntool pf_g1\n"
                                               "group Draw\ntool pf_a\ntool pf_new\ntool pf_b\n"
                                               "group G2\ntool pf_g2\n");
        Put("user/Tool/_tool_list.txt", std::string(kVersion5) + "group Draw\ntool pf_b\ntool mine\ntool pf_a\n"
                                                                 "tool pf_old\ngroup Mine\n");
    }
    void TearDown() override
    {
        ZavoGlobals::AutoUpdateToolList = fSaved;
        LoadedScriptsTest::TearDown();
    }
    std::string UserFile() const
    {
        std::ifstream file(fFolder + "/user/Tool/_tool_list.txt", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    bool fSaved = false;
};

}  // namespace

// A layout cut short loads the tools it names before the damage, the others
// as unlisted tools, and says so in one console line.
TEST_F(LoadedScriptsTest, ADamagedLayoutLoadsWhatItCanAndSaysSo)
{
    for (const char* tool : {"a", "b", "c"})
        PutScript(std::string("factory/Tool/") + tool + ".lua", std::string("T_") + tool,
                  std::string("function T_") + tool + ":OnMouseDown() end\n");
    Put("factory/Tool/_tool_list.txt", "/* orvia_version 1 */\ngroup First\ntool b\ncolor 1 2 x\ntool a\n");
    fManager->ReloadScripts();
    EXPECT_EQ(Tables(fManager->Palette()).front(), "T_b");
    EXPECT_EQ(fManager->ToolScripts().size(), 3u);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("_tool_list.txt: damaged"), std::string::npos);
}

// A layout that lists a tool over and over places it once, in its first place.
TEST_F(LoadedScriptsTest, AToolListedAgainIsPlacedOnce)
{
    for (const char* tool : {"a", "b"})
        PutScript(std::string("factory/Tool/") + tool + ".lua", std::string("T_") + tool,
                  std::string("function T_") + tool + ":OnMouseDown() end\n");
    std::string layout = "/* orvia_version 1 */\ngroup First\ntool b\n";
    for (int i = 0; i < 2000; ++i)
        layout += "tool a\nbutton b\n";
    Put("factory/Tool/_tool_list.txt", layout);
    fManager->ReloadScripts();
    EXPECT_EQ(Tables(fManager->Palette()), (std::vector<std::string>{"T_b", "T_a"}));
    EXPECT_EQ(fManager->ToolScripts().size(), 2u);
}

// A layout names tools by their base names: a line that reaches out of the
// tool folders starts no script from there, in place or unlisted.
TEST_F(LoadedScriptsTest, ALayoutNameWithAFolderStartsNoScriptOutsideTheToolFolders)
{
    PutScript("factory/Tool/a.lua", "T_a");
    PutScript("elsewhere/evil.lua", "T_evil");
    const std::string outside = fFolder + "/elsewhere/evil";
    Put("factory/Tool/_tool_list.txt", "/* orvia_version 1 */\ngroup First\ntool ../../elsewhere/evil\nbutton " +
                                           outside + "\ntool a\n");
    fManager->ReloadScripts();
    EXPECT_EQ(Tables(fManager->Palette()), (std::vector<std::string>{"T_a"}));
    EXPECT_EQ(fManager->ToolScripts().size(), 1u);
}

// Without automatic updates the factory layout serves this run and the user's
// file stays; the reference copy is refreshed either way.
TEST_F(ToolListUpgradeTest, WithoutAutomaticUpdatesTheFactoryLayoutServes)
{
    ZavoGlobals::AutoUpdateToolList = false;
    const std::string before = UserFile();
    fManager->ReloadScripts();
    EXPECT_EQ(UserFile(), before);
    EXPECT_TRUE(fs::is_regular_file(fFolder + "/user/Tool/_reference_tool_list.txt"));
    EXPECT_EQ(PaletteOf(*fManager).front(), "G1:T_pf_g1");
}

// A reference copy that cannot be written in full keeps the previous one.
TEST_F(ToolListUpgradeTest, AFailedReferenceCopyKeepsThePreviousReference)
{
    ZavoGlobals::AutoUpdateToolList = false;
    const std::string previous = std::string(kVersion5) + "group Draw\ntool pf_a\n";
    Put("user/Tool/_reference_tool_list.txt", previous);
    std::string factory = "/* orvia_version 6 */\ngroup Draw\n";
    for (int i = 0; i < 500; ++i)
        factory += "tool\tpf_a\t...\n";  // listed again and again, longer than the limit
    Put("factory/Tool/_tool_list.txt", factory);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    fManager->ReloadScripts();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    std::ifstream reference(fFolder + "/user/Tool/_reference_tool_list.txt", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(reference)), std::istreambuf_iterator<char>()), previous);
}

// New factory groups and tools join the user's layout next to their factory
// neighbours, retired factory tools leave, the user's own stay in place, and
// the layout takes the factory version, so the next reload merges nothing.
TEST_F(ToolListUpgradeTest, AutomaticUpdatesMergeTheFactoryLayout)
{
    ZavoGlobals::AutoUpdateToolList = true;
    fManager->ReloadScripts();
    ToolList merged;
    merged.fPath = (fFolder + "/user/Tool/_tool_list.txt").c_str();
    ASSERT_TRUE(merged.Read());
    EXPECT_EQ(merged.fVersion, 6);
    std::vector<std::string> entries;
    for (const ToolListEntry& entry : merged.fEntries)
        entries.push_back(std::to_string(entry.type) + " " + entry.name.Buffer());
    EXPECT_EQ(entries, (std::vector<std::string>{"1 G1", "3 pf_g1", "1 Draw", "3 pf_b", "3 mine", "3 pf_a",
                                                 "3 pf_new", "1 G2", "3 pf_g2", "1 Mine"}));
    const std::string once = UserFile();
    fManager->ReloadScripts();
    EXPECT_EQ(UserFile(), once);
    EXPECT_EQ(PaletteOf(*fManager)[1], "Draw:T_pf_b");
}

// An old user layout that stops at damage is merged for this run only: its
// file keeps the groups after the damage.
TEST_F(ToolListUpgradeTest, ADamagedOldLayoutKeepsItsFile)
{
    ZavoGlobals::AutoUpdateToolList = true;
    const std::string damaged = std::string(kVersion5) + "group Draw\ntool pf_b\ncolor 1 x\ngroup Mine\ntool mine\n";
    Put("user/Tool/_tool_list.txt", damaged);
    fManager->ReloadScripts();
    EXPECT_EQ(UserFile(), damaged);
    EXPECT_EQ(PaletteOf(*fManager)[0], "G1:T_pf_g1") << "the merged layout serves";
}

// A factory layout read only up to damage lacks the tools after it: the user's
// entries stay as they are rather than losing those tools as retired ones.
TEST_F(ToolListUpgradeTest, ADamagedFactoryLayoutRetiresNoTool)
{
    ZavoGlobals::AutoUpdateToolList = true;
    Put("factory/Tool/_tool_list.txt", "/* orvia_version 6 */\ngroup Draw\ntool pf_a\ncolor 1 2 x\ntool pf_b\n");
    fManager->ReloadScripts();
    ToolList kept;
    kept.fPath = (fFolder + "/user/Tool/_tool_list.txt").c_str();
    ASSERT_TRUE(kept.Read());
    EXPECT_EQ(kept.fVersion, 5);
    std::vector<std::string> entries;
    for (const ToolListEntry& entry : kept.fEntries)
        entries.push_back(entry.name.Buffer());
    EXPECT_EQ(entries, (std::vector<std::string>{"Draw", "pf_b", "mine", "pf_a", "pf_old", "Mine"}));
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("damaged; the user's layout is not updated"), std::string::npos) << Console()[0];
}

// The merged user layout, byte for byte, beside an independent Python model
// of the upgrade, over layouts that meet each of its placement rules.
TEST_F(LoadedScriptsTest, TheUpgradedLayoutMatchesAPythonModel)
{
    const bool saved = ZavoGlobals::AutoUpdateToolList;
    ZavoGlobals::AutoUpdateToolList = true;
    const struct {
        const char* name;
        const char* factory;
        const char* user;
    } kCases[] = {
        {"retired and kept tools", "group Draw\ntool pf_a\ntool pf_b\n",
         "group Draw\ntool pf_b\ntool mine\ntool pf_old\nbutton pf_gone\ntool pf\n"},
        {"retired tools named as the shipped ones", "group Draw\ntool zv_a\n",
         "group Draw\ntool zv_a\ntool zv_old\nbutton zv_gone\ntool zv\ntool zvx_mine\n"},
        {"after the tool before it, else before the tool after it, else at the block's end",
         "group Draw\ntool pf_a\ntool pf_new1\ntool pf_b\ntool pf_new2\ntool pf_c\ntool pf_new3\n",
         "group Draw\ntool pf_c\ntool pf_a\ngroup Mine\ntool mine\n"},
        {"two new groups after the last shared block", "group A\ntool pf_a\ngroup N1\ntool pf_n1\ngroup N2\n"
                                                       "button pf_n2\nspacer\ntool pf_n3\n",
         "group Z\ntool z\ngroup A\ntool pf_a\ngroup Mine\n"},
        {"a new first group goes to the front", "group New\ntool pf_new\ngroup Draw\ntool pf_a\n",
         "group Draw\ntool pf_a\n"},
        {"tools before any group", "tool pf_lone\ntool pf_lone2\ngroup Draw\ntool pf_a\n",
         "tool mine\ngroup Draw\ntool pf_a\n"},
        {"the catch-all group and an empty user layout", "group Other\ntool pf_o\ngroup Draw\ntool pf_a\n", ""},
        {"a group's first tool", "group Draw\ntool pf_first\ntool pf_a\n", "group Draw\nspacer\ntool pf_a\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string factory = Put("factory/Tool/_tool_list.txt", std::string("/* orvia_version 7 */\n") + c.factory);
        const std::string user = Put("user/Tool/_tool_list.txt", std::string(kVersion5) + c.user);
        const std::string userBefore = Put("user_before.txt", std::string(kVersion5) + c.user);
        const std::string expected = fFolder + "/expected.txt";
        ASSERT_EQ(std::system(("timeout 60 python3 '" TOOLLIST_UPGRADE_MODEL "' '" + factory + "' '" + userBefore +
                               "' '" + expected + "'")
                                  .c_str()),
                  0);
        fManager->ReloadScripts();
        std::ifstream ours(user, std::ios::binary), model(expected, std::ios::binary);
        const std::string oursText((std::istreambuf_iterator<char>(ours)), std::istreambuf_iterator<char>());
        const std::string modelText((std::istreambuf_iterator<char>(model)), std::istreambuf_iterator<char>());
        EXPECT_EQ(oursText, modelText);
    }
    ZavoGlobals::AutoUpdateToolList = saved;
}

// A script that guards its globals names a table it never made: the load
// reports the missing names and goes on; the program does not end there.
TEST_F(LoadedScriptsTest, AScriptWhoseGlobalsRefuseUnknownNamesLoads)
{
    const auto strict = fManager->LoadToolScript(Put("t/strict.lua", "ScriptName = 'Strict'\n"
        "setmetatable(_G, {__index = function(_, name) error('undeclared ' .. name, 2) end})").c_str());
    ASSERT_NE(strict, nullptr);
    EXPECT_TRUE(strict->fButton);
    ASSERT_FALSE(Console().empty());
    EXPECT_NE(Console()[0].find("undeclared Strict"), std::string::npos) << Console()[0];
    EXPECT_EQ(lua_gettop(fManager->State()), 0);
}
