// The tools palette in the document window, offscreen: its groups and
// buttons, the tool choices, greying and the beginner descriptions.
#include "toolwnd.h"

#include "imagelayer.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_scrollbar.h"
#include "pf_shortbutton.h"
#include "pf_toolbar.h"
#include "scriptmanager.h"
#include "zavocommands.h"
#include "zavowndtest.h"

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gVideos;

class ToolWndTest : public ZavoWndTest {
protected:
    void SetUp() override
    {
        ZavoWndTest::SetUp();
        gVideos.clear();
        fPreviousOpener = ToolWnd::sOpenVideo;
        ToolWnd::sOpenVideo = [](const char* code) { gVideos.emplace_back(code); };
        OpenWindow();
    }
    void TearDown() override
    {
        delete fPalette;
        fPalette = nullptr;
        ToolWnd::sOpenVideo = fPreviousOpener;
        ZavoView::sLastUsedTool = nullptr;
        ZavoWndTest::TearDown();
    }

    // A tool of the group; one-click tools have no "OnMouseDown".
    ToolScript* Tool(const char* table, const char* group, bool oneClick = false, bool spacer = false)
    {
        auto tool = std::make_unique<ToolScript>(&fScripts);
        tool->fTableName = table;
        tool->fLabel = table;
        tool->fGroupDisplayName = group;
        tool->fButton = oneClick;
        tool->fSpacer = spacer;
        tool->fBeginnerDescription = (std::string("How ") + table + " works").c_str();
        tool->fBeginnerDisabledDescription = (std::string(table) + " needs another layer").c_str();
        fTools.push_back(std::move(tool));
        fLists.full.push_back(fTools.back().get());
        fLists.palette.push_back(fTools.back().get());
        return fTools.back().get();
    }
    // The palette on the given screen height, in or out of beginner mode.
    void Build(int screenHeight = 1024, ZavoDoc* doc = nullptr)
    {
        delete fPalette;
        Window()->fTools = fLists.palette;
        fPalette = new ToolWnd(Window(), doc);
        fPalette->fLists = [this] { return fLists; };
        fPalette->fScreenHeight = [screenHeight] { return screenHeight; };
        fPalette->SetupToolbars();
    }
    void ToPalette(int what)
    {
        PF_Message message(what);
        fPalette->HandleMessage(&message);
    }
    // The buttons' commands of a bar, row by row (0 for an empty cell).
    static std::vector<int> Commands(const PF_ToolBar* bar)
    {
        std::vector<int> commands;
        for (int i = 0; i < bar->Columns() * bar->Rows(); ++i)
            commands.push_back(bar->ButtonMessageId(i));
        return commands;
    }
    static std::vector<bool> OnButtons(const ToolWnd* palette)
    {
        std::vector<bool> on;
        for (const PF_ToolBar* bar : palette->fToolBars) {
            for (int i = 0; i < bar->Columns() * bar->Rows(); ++i)
                on.push_back(bar->IsButtonOn(i));
        }
        return on;
    }
    void Lua(const char* code) { ASSERT_EQ(luaL_dostring(fScripts.State(), code), LUA_OK); }

    ScriptManager fScripts;
    std::vector<std::unique_ptr<ToolScript>> fTools;
    ToolWndLists fLists;
    ToolWnd* fPalette = nullptr;
    void (*fPreviousOpener)(const char*) = nullptr;
};

}  // namespace

// Runs of one group name make a bar each, four cells a row; a spacer keeps
// its cell empty.
TEST_F(ToolWndTest, GroupsAreRunsOfOneName)
{
    const struct {
        std::vector<const char*> groups;
        std::vector<std::vector<int>> bars;  // commands per bar
    } cases[] = {
        {{"A", "A", "A", "B", "A", "A"},
         {{21400, 21401, 21402, 0}, {21403, 0, 0, 0}, {21404, 21405, 0, 0}}},
        {{"A", "A", "A", "A", "A", "A", "A", "A", "A"},
         {{21400, 21401, 21402, 21403, 21404, 21405, 21406, 21407, 21408, 0, 0, 0}}},
        {{"A", "spacer", "A"}, {{21400, 0, 21402, 0}}},
    };
    for (const auto& c : cases) {
        fTools.clear();
        fLists = ToolWndLists();
        for (const char* group : c.groups)
            Tool(group, std::string(group) == "spacer" ? "A" : group, false, std::string(group) == "spacer");
        Build();
        ASSERT_EQ(fPalette->fToolBars.size(), c.bars.size()) << c.groups.size();
        for (size_t i = 0; i < c.bars.size(); ++i)
            EXPECT_EQ(Commands(fPalette->fToolBars[i]), c.bars[i]) << i;
        EXPECT_EQ(fPalette->fGroupImages.size(), 4 * c.bars.size());
        // The last bar ends the palette, a pixel in from its edges.
        const PF_Rect last = fPalette->fToolBars.back()->Frame();
        EXPECT_EQ(fPalette->Width(), last.right + 2);
        EXPECT_EQ(fPalette->Height(), last.bottom + 2);
    }
}

// A tool bar holds 128 buttons: the tools of a longer group go on in a second
// bar of the same name instead of showing in the first without a button.
TEST_F(ToolWndTest, AGroupLongerThanABarHoldsGoesOnInASecondBar)
{
    for (int i = 0; i < PF_ToolBar::kMaxButtons + 2; ++i)
        Tool(("tool" + std::to_string(i)).c_str(), "A");
    Build();
    ASSERT_EQ(fPalette->fToolBars.size(), 2u);
    EXPECT_EQ(fPalette->fToolBars[0]->ButtonMessageId(PF_ToolBar::kMaxButtons - 1),
              21400 + PF_ToolBar::kMaxButtons - 1);
    EXPECT_EQ(Commands(fPalette->fToolBars[1]),
              std::vector<int>({21400 + PF_ToolBar::kMaxButtons, 21400 + PF_ToolBar::kMaxButtons + 1, 0, 0}));
}

// Beginner mode sizes the cells by the screen: below 768 pixels small cells
// in eight columns, otherwise large cells in four; the description adds 128.
TEST_F(ToolWndTest, BeginnerCellsFollowTheScreen)
{
    for (int i = 0; i < 9; ++i)
        fLists.beginner.push_back(Tool(("T" + std::to_string(i)).c_str(), "A"));
    const struct {
        bool beginner;
        int screen;
        int cellWidth, cellHeight, columns;
    } cases[] = {{true, 767, 25, 21, 8}, {true, 768, 49, 41, 4}, {false, 767, 25, 21, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beginner << " " << c.screen);
        ZavoGlobals::BeginnerMode = c.beginner;
        Build(c.screen);
        EXPECT_EQ(fPalette->fCellSize.x, c.cellWidth);
        EXPECT_EQ(fPalette->fCellSize.y, c.cellHeight);
        ASSERT_EQ(fPalette->fToolBars.size(), 1u);
        EXPECT_EQ(fPalette->fToolBars[0]->Columns(), c.columns);
        const PF_Rect bar = fPalette->fToolBars[0]->Frame();
        EXPECT_EQ(bar.right - bar.left + 1, c.columns * c.cellWidth);
        EXPECT_EQ(fPalette->Height(), bar.bottom + 2 + (c.beginner ? 128 : 0));
    }
    ZavoGlobals::BeginnerMode = false;
}

TEST_F(ToolWndTest, WithoutToolsThePaletteIsSmall)
{
    for (bool beginner : {false, true}) {
        ZavoGlobals::BeginnerMode = beginner;
        Build();
        EXPECT_EQ(fPalette->Width(), 32);
        EXPECT_EQ(fPalette->Height(), beginner ? 160 : 32);
    }
    // Switching the mode renames the palette that is there.
    for (bool beginner : {false, true}) {
        ZavoGlobals::BeginnerMode = beginner;
        fPalette->SetupToolbars();
        EXPECT_STREQ(fPalette->Title().Buffer(), beginner ? "Beginner's Mode Tools" : "Tools");
    }
    ZavoGlobals::BeginnerMode = false;
}

// Tooltips name the shortcut, with Shift spelt out; new key bindings rewrite them.
TEST_F(ToolWndTest, TooltipsShowTheShortcut)
{
    ToolScript* select = Tool("Select", "A");
    select->fLabel = "Select Points";
    select->fKey = 's';
    select->fModifiers = 1;
    ToolScript* plain = Tool("Plain", "A");
    plain->fLabel = "Plain";
    ToolScript* unnamed = Tool("Unnamed", "A");
    unnamed->fLabel = "";
    ZavoDoc doc;
    Build(1024, &doc);
    PF_ToolBar* bar = fPalette->fToolBars[0];
    EXPECT_EQ(std::string(bar->ButtonToolTip(0).Buffer()), "Select Points (Shift S)");
    EXPECT_EQ(std::string(bar->ButtonToolTip(1).Buffer()), "Plain");
    EXPECT_EQ(std::string(bar->ButtonToolTip(2).Buffer()), "");
    // A key bindings file may bind a tool to a function key or to any character.
    const struct {
        int key;
        const char* tip;
    } kKeys[] = {{'p', "Plain (P)"}, {PF_Key::F1 - 4, "Plain (F5)"}, {0xE9, "Plain (\u00e9)"},
                 {0x142, "Plain (\u0142)"}};
    for (const auto& c : kKeys) {
        plain->fKey = c.key;
        ToPalette(AppNotice::kKeyBindingsChanged);
        EXPECT_EQ(std::string(bar->ButtonToolTip(1).Buffer()), c.tip) << c.key;
    }
}

// Keys bound while no document is open show in the tooltips all the same: the
// next document takes the palette as it is.
TEST_F(ToolWndTest, KeysBoundWithoutADocumentShowInTheTooltips)
{
    ToolScript* plain = Tool("Plain", "A");
    plain->fLabel = "Plain";
    Build(1024, nullptr);
    plain->fKey = 'p';
    ToPalette(AppNotice::kKeyBindingsChanged);
    EXPECT_EQ(std::string(fPalette->fToolBars[0]->ButtonToolTip(0).Buffer()), "Plain (P)");
}

// Choosing a mode tool selects its button and activates it; a one-click
// tool runs without taking the selection.
TEST_F(ToolWndTest, OneClickToolsNeverStaySelected)
{
    Tool("PF_Shape", "A");
    Tool("PF_Flip", "A", true);
    Tool("PF_Select", "A");
    Send(MainCommand::kFileNew);  // a document
    Build(1024, Window()->CurrentDocument());
    gLog.clear();
    ToPalette(21400);
    EXPECT_EQ(OnButtons(fPalette), (std::vector<bool>{true, false, false, false}));
    ToPalette(21401);
    EXPECT_EQ(OnButtons(fPalette), (std::vector<bool>{true, false, false, false}));
    ToPalette(21402);
    EXPECT_EQ(OnButtons(fPalette), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(Joined(gLog), "tool PF_Shape, layer 21401, tool PF_Select");
}

// Greying follows "IsEnabled"; without a document every button is grey.
// When the selected tool goes grey another is chosen: the last used one, on
// an image layer the layer transform, else the first enabled mode tool.
TEST_F(ToolWndTest, DisenableGreysAndChoosesAnotherTool)
{
    Lua("PF_Shape = {} function PF_Shape:IsEnabled(si) return enabled end "
        "PF_Other = {} function PF_Other:IsEnabled(si) return true end");
    Tool("PF_Shape", "A");
    Tool("PF_Other", "A");
    Tool("PF_TransformLayer", "B");
    Build();
    fPalette->Disenable();
    for (const PF_ToolBar* bar : fPalette->fToolBars)
        EXPECT_FALSE(bar->IsButtonEnabled(0));

    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    fPalette->fDoc = doc;
    Lua("enabled = true");
    ToPalette(21400);
    gLog.clear();
    fPalette->Disenable();
    EXPECT_TRUE(gLog.empty()) << Joined(gLog);  // the selected tool stays

    Lua("enabled = false");
    const struct {
        ToolScript* lastUsed;
        bool imageLayer;
        const char* chosen;
    } cases[] = {{fTools[1].get(), false, "tool PF_Other"},
                 {nullptr, true, "tool PF_TransformLayer"},
                 {nullptr, false, "tool PF_Other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ZavoView::sLastUsedTool = c.lastUsed;
        ImageLayer* image = nullptr;
        if (c.imageLayer) {
            image = new ImageLayer;
            doc->AddLayer(image);
            doc->SetSelLayer(image, false, false);
        }
        // Only the greyed tool is marked, whatever the case before marked.
        for (PF_ToolBar* bar : fPalette->fToolBars) {
            for (const int command : {21400, 21401, 21402})
                bar->SetButtonOn(command, command == 21400);
        }
        gLog.clear();
        fPalette->Disenable();
        EXPECT_FALSE(fPalette->fToolBars[0]->IsButtonEnabled(0));
        ASSERT_FALSE(gLog.empty());
        EXPECT_EQ(gLog.back(), c.chosen);
        if (image)
            doc->SetSelLayer(doc->Layer(0), false, false);
    }
}

namespace {

ToolWnd** gPaletteOfTheTest = nullptr;

// rebuild(close): the palette is built again, or deleted when close is true.
int RebuildOrClosePalette(lua_State* state)
{
    if (lua_toboolean(state, 1)) {
        delete *gPaletteOfTheTest;
        *gPaletteOfTheTest = nullptr;
    } else {
        (*gPaletteOfTheTest)->SetupToolbars();
    }
    return 0;
}

}  // namespace

// A tool's answer may change the frame, and with it the relevant tools and
// the palette's bars, or close the palette: the bars greyed are those shown
// once every tool has answered.
TEST_F(ToolWndTest, AnAnswerThatRebuildsOrClosesThePaletteGreysTheBarsShown)
{
    gPaletteOfTheTest = &fPalette;
    lua_register(fScripts.State(), "rebuild", RebuildOrClosePalette);
    Lua("PF_Shape = {} function PF_Shape:IsEnabled(si) rebuild(closing) return false end "
        "PF_Other = {} function PF_Other:IsEnabled(si) return true end");
    Tool("PF_Shape", "A");
    Tool("PF_Other", "A");
    Send(MainCommand::kFileNew);
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed" : "rebuilt");
        Lua(closing ? "closing = true" : "closing = false");
        Build(1024, Window()->CurrentDocument());
        fPalette->Disenable();
        if (closing) {
            EXPECT_EQ(fPalette, nullptr);
            continue;
        }
        ASSERT_EQ(fPalette->fToolBars.size(), 1u);
        EXPECT_FALSE(fPalette->fToolBars[0]->IsButtonEnabled(0));
        EXPECT_TRUE(fPalette->fToolBars[0]->IsButtonEnabled(1));
    }
}

namespace {

ZavoWnd* gWindowOfTheTest = nullptr;

int CloseDocument(lua_State*)
{
    gWindowOfTheTest->OnFileClose();
    return 0;
}

}  // namespace

// A tool's answer may close the document the palette asks about: the window
// takes it from the palette, which then greys every button as without one.
TEST_F(ToolWndTest, AnAnswerThatClosesTheDocumentGreysEveryButton)
{
    gWindowOfTheTest = Window();
    lua_register(fScripts.State(), "closedocument", CloseDocument);
    Lua("PF_Shape = {} function PF_Shape:IsEnabled(si) closedocument() return false end "
        "PF_Other = {} function PF_Other:IsEnabled(si) return true end");
    Tool("PF_Shape", "A");
    Tool("PF_Other", "A");
    Send(MainCommand::kFileNew);
    Build(1024, Window()->CurrentDocument());
    Window()->fToolWnd = fPalette;
    fPalette->Disenable();
    Window()->fToolWnd = nullptr;
    EXPECT_EQ(Window()->CurrentDocument(), nullptr);
    ASSERT_EQ(fPalette->fToolBars.size(), 1u);
    EXPECT_FALSE(fPalette->fToolBars[0]->IsButtonEnabled(0));
    EXPECT_FALSE(fPalette->fToolBars[0]->IsButtonEnabled(1));
}

// --- Beginner mode ---

class ToolWndBeginnerTest : public ToolWndTest {
protected:
    void SetUp() override
    {
        ToolWndTest::SetUp();
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        PF_App::gRegularSmallFont = fFont.get();
        ZavoGlobals::BeginnerMode = true;
        PF_App::gApp->DefineAppString("/Web/ProductURLSupport", kSite);
        fLists.beginner = {Tool("PF_PanW", "A"), Tool("PF_Shape", "A"), Tool("PF_Other", "A")};
        Send(MainCommand::kFileNew);
        Build(1024, Window()->CurrentDocument());
        fPalette->Float();
        fLists.current = fTools[0].get();
        fPalette->InitBackground();
    }
    void TearDown() override
    {
        ZavoGlobals::BeginnerMode = false;
        ToolWndTest::TearDown();
        PF_App::gRegularSmallFont = nullptr;
    }
    bool VideoShown() const { return fPalette->fVideoButton->Parent() == fPalette; }

    static constexpr const char* kSite = "https://www.hollinworks.org/ProductURLSupport.htm";

    std::unique_ptr<PF_Font> fFont;
};

// Resting on a button shows that tool and hides Video; moving off the
// buttons shows the current tool again, with its Video button.
TEST_F(ToolWndBeginnerTest, TheToolUnderThePointerIsDescribed)
{
    ASSERT_NE(fPalette->ViewGraphics(), nullptr);
    EXPECT_TRUE(VideoShown());
    EXPECT_EQ(fPalette->fRolloverIndex, -1);
    PF_Message over(ToolWnd::kRollover);
    over.Set("rollover_msg", 21402);
    fPalette->HandleMessage(&over);
    EXPECT_EQ(fPalette->fRolloverIndex, 2);
    EXPECT_FALSE(VideoShown());
    fPalette->OnMouseMove(PF_Point(2, fPalette->Height() - 40), 0, nullptr);
    EXPECT_EQ(fPalette->fRolloverIndex, -21401);
    EXPECT_TRUE(VideoShown());
}

// The Video button opens the page of the current tool's code.
TEST_F(ToolWndBeginnerTest, VideoOpensTheCurrentToolsPage)
{
    const struct {
        ToolScript* current;
        std::vector<std::string> opened;
    } cases[] = {{fTools[0].get(), {"PAN"}}, {fTools[2].get(), {""}}, {nullptr, {}}};
    for (const auto& c : cases) {
        gVideos.clear();
        fLists.current = c.current;
        PF_Message video(ToolWnd::kVideo);
        fPalette->HandleMessage(&video);
        EXPECT_EQ(gVideos, c.opened);
    }
    // The program's own opener goes through the product's redirect page.
    const std::string log = At("desktop.log");
    setenv("ZAVO_DESKTOP_LOG", log.c_str(), 1);
    fPreviousOpener("PAN");
    unsetenv("ZAVO_DESKTOP_LOG");
    std::ifstream file(log);
    const std::string opened((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(opened.rfind(std::string("url ") + kSite + "?product=Zavo&", 0), 0u) << opened;
    EXPECT_NE(opened.find("&redirect=video&detail=PAN\n"), std::string::npos) << opened;
}

// A description longer than the area gets a scroll bar; a short one does not.
TEST_F(ToolWndBeginnerTest, LongDescriptionsScroll)
{
    std::string longText;
    for (int i = 0; i < 80; ++i)
        longText += "words that wrap ";
    fTools[1]->fBeginnerDescription = longText.c_str();
    fLists.current = fTools[1].get();
    PF_Message choose(21401);
    fPalette->HandleMessage(&choose);
    EXPECT_NE(fPalette->fDescriptionScrollBar, nullptr);
    fLists.current = fTools[0].get();
    PF_Message other(21400);
    fPalette->HandleMessage(&other);
    EXPECT_EQ(fPalette->fDescriptionScrollBar, nullptr);
}

// The scroll bar scrolls the current tool's long text; the short text of a
// tool under the pointer is shown from its top however far that was scrolled.
TEST_F(ToolWndBeginnerTest, AHoveredToolsTextStartsAtTheTopWhateverTheCurrentOneIsScrolledTo)
{
    Lua("PF_Other = {} function PF_Other:IsEnabled(si) return true end");
    std::string longText;
    for (int i = 0; i < 80; ++i)
        longText += "words that wrap ";
    fTools[0]->fBeginnerDescription = longText.c_str();
    fTools[2]->fBeginnerDescription = "Short";
    fTools[2]->fBeginnerDisabledDescription = "";
    ToPalette(21400);
    PF_ScrollBar* bar = fPalette->fDescriptionScrollBar;
    ASSERT_NE(bar, nullptr);
    const PF_Rect area = fPalette->BeginnerDescriptionRect();
    const auto shown = [&](int scroll, int rolloverCommand) {
        bar->SetValue(scroll, false, false);
        PF_Message over(ToolWnd::kRollover);
        if (rolloverCommand)
            over.Set("rollover_msg", rolloverCommand);
        fPalette->HandleMessage(&over);
        PF_Graphics g;
        EXPECT_EQ(g.AttachToImage(fPalette->ViewImage()), 0);
        std::vector<uint32_t> pixels;
        for (int y = area.top + 4; y <= area.bottom - 4; ++y)
            for (int x = area.left + 4; x < bar->Frame().left - 4; ++x)
                pixels.push_back(g.PixelColor(x, y, true));
        return pixels;
    };
    const int far = 40;
    EXPECT_EQ(shown(0, 21402), shown(far, 21402)) << "the hovered tool's text";
    EXPECT_NE(shown(0, 0), shown(far, 0)) << "the current tool's text";
}

// The scroll bar is fitted to the current tool's own text: while the tool is
// not enabled, its disabled text stands at the top however far that was
// scrolled.
TEST_F(ToolWndBeginnerTest, ADisabledCurrentToolsTextIsNeverScrolled)
{
    Lua("enabled = true PF_PanW = {} function PF_PanW:IsEnabled(si) return enabled end");
    std::string longText;
    for (int i = 0; i < 80; ++i)
        longText += "words that wrap ";
    fTools[0]->fBeginnerDescription = longText.c_str();
    ToPalette(21400);
    PF_ScrollBar* bar = fPalette->fDescriptionScrollBar;
    ASSERT_NE(bar, nullptr);
    const PF_Rect area = fPalette->BeginnerDescriptionRect();
    const auto shown = [&](int scroll) {
        bar->SetValue(scroll, false, false);
        ToPalette(ToolWnd::kDescriptionScrolled);
        PF_Graphics g;
        EXPECT_EQ(g.AttachToImage(fPalette->ViewImage()), 0);
        std::vector<uint32_t> pixels;
        for (int y = area.top + 4; y <= area.bottom - 4; ++y)
            for (int x = area.left + 4; x < bar->Frame().left - 4; ++x)
                pixels.push_back(g.PixelColor(x, y, true));
        return pixels;
    };
    const int far = 40;
    const std::vector<uint32_t> enabledTop = shown(0);
    EXPECT_NE(enabledTop, shown(far)) << "the enabled text scrolls";
    Lua("enabled = false");
    const std::vector<uint32_t> disabledTop = shown(0);
    EXPECT_NE(disabledTop, enabledTop) << "the disabled text is shown";
    EXPECT_EQ(shown(far), disabledTop) << "the disabled text stays at the top";
}

// A rollover naming a command far below the tools', down to the end of the
// int range, describes the current tool like one that names none.
TEST_F(ToolWndBeginnerTest, ARolloverFarBelowTheToolCommandsDescribesTheCurrentTool)
{
    fTools[0]->fBeginnerDescription = "The current tool";
    ToPalette(21400);
    const PF_Rect area = fPalette->BeginnerDescriptionRect();
    const auto shown = [&](std::optional<int> rolloverCommand) {
        PF_Message over(ToolWnd::kRollover);
        if (rolloverCommand)
            over.Set("rollover_msg", *rolloverCommand);
        fPalette->HandleMessage(&over);
        PF_Graphics g;
        EXPECT_EQ(g.AttachToImage(fPalette->ViewImage()), 0);
        std::vector<uint32_t> pixels;
        for (int y = area.top + 4; y <= area.bottom - 4; ++y)
            for (int x = area.left + 4; x <= area.right - 4; ++x)
                pixels.push_back(g.PixelColor(x, y, true));
        return pixels;
    };
    const std::vector<uint32_t> current = shown(std::nullopt);
    for (const int command : {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 21399}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(shown(command), current);
        EXPECT_LT(fPalette->fRolloverIndex, 0);
    }
}

// A rebuilt palette's description scroll bar lies along the rebuilt area, and
// leaving beginner mode takes it away with the area.
TEST_F(ToolWndBeginnerTest, ARebuildFitsTheDescriptionsScrollBarToTheNewArea)
{
    std::string longText;
    for (int i = 0; i < 80; ++i)
        longText += "words that wrap ";
    fTools[0]->fBeginnerDescription = longText.c_str();
    ToPalette(21400);
    ASSERT_NE(fPalette->fDescriptionScrollBar, nullptr);
    const PF_Rect before = fPalette->fDescriptionScrollBar->Frame();
    fPalette->fScreenHeight = [] { return 600; };  // smaller cells
    fPalette->SetupToolbars();
    ASSERT_NE(fPalette->fDescriptionScrollBar, nullptr);
    const PF_Rect area = fPalette->BeginnerDescriptionRect(), bar = fPalette->fDescriptionScrollBar->Frame();
    EXPECT_NE(bar.top, before.top);
    EXPECT_EQ(bar.top, area.top);
    EXPECT_EQ(bar.bottom, area.bottom);
    EXPECT_LE(bar.right, area.right);

    ZavoGlobals::BeginnerMode = false;
    fPalette->SetupToolbars();
    EXPECT_EQ(fPalette->fDescriptionScrollBar, nullptr);
    for (const PF_View* child : fPalette->Children())
        EXPECT_EQ(dynamic_cast<const PF_ScrollBar*>(child), nullptr);
}

namespace {

// redrawBar(): the palette's first bar draws itself again, as a rebuild does.
int RedrawPaletteBar(lua_State*)
{
    (*gPaletteOfTheTest)->fToolBars[0]->RedrawWidget();
    return 0;
}

}  // namespace

// The described tool's answer may draw the bars, or close the palette, from
// any of the description's redraws: the description still lands in its own
// area, and a closed palette is left alone.
TEST_F(ToolWndBeginnerTest, AnAnswerThatDrawsTheBarsOrClosesThePaletteLeavesTheDescriptionWhole)
{
    gPaletteOfTheTest = &fPalette;
    lua_register(fScripts.State(), "rebuild", RebuildOrClosePalette);
    lua_register(fScripts.State(), "redrawBar", RedrawPaletteBar);
    Lua("PF_PanW = {} function PF_PanW:IsEnabled(si) if closing then rebuild(true) else redrawBar() end "
        "return true end");
    Lua("closing = false");
    fPalette->InitBackground();
    const PF_Rect area = fPalette->BeginnerDescriptionRect();
    PF_Graphics g;
    ASSERT_EQ(g.AttachToImage(fPalette->ViewImage()), 0);
    const uint32_t word = g.PixelColor(area.left + 1, area.bottom - 1, true);
    const rgb_color fill = PF_ColorOps::WidgetFill;
    EXPECT_EQ((std::vector<int>{static_cast<int>(word & 255), static_cast<int>((word >> 8) & 255),
                                static_cast<int>((word >> 16) & 255)}),
              (std::vector<int>{fill.r, fill.g, fill.b}));

    const std::function<void()> redraws[] = {
        [this] { fPalette->InitBackground(); },
        [this] { ToPalette(ToolWnd::kDescriptionScrolled); },
        [this] { ToPalette(ToolWnd::kRollover); },
        [this] {
            fPalette->fRolloverIndex = 0;
            fPalette->OnMouseMove(PF_Point(2, fPalette->Height() - 40), 0, nullptr);
        },
        [this] {
            std::string longText;
            for (int i = 0; i < 80; ++i)
                longText += "words that wrap ";
            fTools[0]->fBeginnerDescription = longText.c_str();
            ToPalette(21400);  // the choice lays the area out for the long text
        },
    };
    for (const auto& redraw : redraws) {
        Lua("closing = false");
        Build(1024, Window()->CurrentDocument());
        fPalette->Float();
        Lua("closing = true");
        redraw();
        EXPECT_EQ(fPalette, nullptr);
    }
}

// Video is never shown under a Japanese interface, nor while the maker's site
// is the placeholder (the French strings leave it so), and outside beginner
// mode rollovers, scrolls and tool choices draw no description at all.
TEST_F(ToolWndBeginnerTest, VideoFollowsTheLocaleAndNothingIsDrawnOutsideBeginnerMode)
{
    std::filesystem::create_directories(At("resources/Strings"));
    const std::string site = std::string("/Web/ProductURLSupport=") + kSite + "\n";
    std::ofstream(At("resources/Strings/Strings.EN.txt")) << site;
    std::ofstream(At("resources/Strings/Strings.JA.txt")) << "/Strings/Locale=JA\n" << site;
    std::ofstream(At("resources/Strings/Strings.FR.txt")) << "/Strings/Locale=FR\n";
    const struct {
        const char* locale;
        bool beginner;
        bool videoShown;
        int rolloverIndex;  // after the pointer left the buttons
    } cases[] = {
        {"EN", true, true, -21401},
        {"JA", true, false, -21401},
        {"FR", true, false, -21401},
        {"EN", false, false, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.beginner ? " beginner" : ""));
        fApp->fPrefs.Set("Locale", c.locale);
        fApp->LoadAppStrings();
        ZavoGlobals::BeginnerMode = c.beginner;
        Build(1024, Window()->CurrentDocument());
        fPalette->Float();
        fPalette->InitBackground();
        for (const int what : {static_cast<int>(ToolWnd::kDescriptionScrolled), 21401, static_cast<int>(ToolWnd::kRollover)})
            ToPalette(what);
        EXPECT_EQ(VideoShown(), c.videoShown);
        EXPECT_EQ(fPalette->fRolloverIndex, c.rolloverIndex);
    }
}

// The faces of a cell: the icon as it is, greyed (alpha lowered by 192) when
// disabled, on the pressed fill when selected; a tool without an icon gets
// a crossed placeholder.
TEST_F(ToolWndTest, ButtonFacesShowTheIconOrAPlaceholder)
{
    ToolScript* withIcon = Tool("Icon", "A");
    ASSERT_EQ(withIcon->fIcon.Initialize(25, 21, 32), PF_BaseImage::kOK);
    PF_Graphics paint;
    paint.AttachToImage(&withIcon->fIcon);
    paint.Clear(rgb_color{200, 0, 0, 255});
    Tool("NoIcon", "A");
    Build();
    ASSERT_EQ(fPalette->fGroupImages.size(), 4u);
    const auto pixel = [&](int face, int x, int y) {
        PF_Graphics g;
        g.AttachToImage(fPalette->fGroupImages[static_cast<size_t>(face)].get());
        const uint32_t word = g.PixelColor(x, y, true);
        return std::vector<int>{static_cast<int>(word & 255), static_cast<int>((word >> 8) & 255),
                                static_cast<int>((word >> 16) & 255)};
    };
    const std::vector<int> red{200, 0, 0};
    const rgb_color back = PF_ColorOps::WindowBackground, pressed = PF_ColorOps::ButtonDownBackground;
    EXPECT_EQ(pixel(0, 12, 10), red);                       // normal
    EXPECT_EQ(pixel(1, 12, 10), red);                       // selected: the icon over the fill
    EXPECT_EQ(pixel(3, 12, 10), red);                       // rollover
    const std::vector<int> greyed = pixel(2, 12, 10);       // disabled: a quarter of the icon over the background
    EXPECT_NEAR(greyed[0], (200 * 63 + back.r * 192) / 255, 2);
    EXPECT_NEAR(greyed[1], (back.g * 192) / 255, 2);
    // The placeholder's cross runs through its cell's inset corners; the
    // selected face fills the cell around it.
    const int cell = 25;
    EXPECT_NE(pixel(0, cell + 12, 10), (std::vector<int>{back.r, back.g, back.b}));
    EXPECT_EQ(pixel(0, cell + 2, 1), (std::vector<int>{back.r, back.g, back.b}));
    EXPECT_EQ(pixel(1, cell + 2, 1), (std::vector<int>{pressed.r, pressed.g, pressed.b}));
}
