// The script console: how text becomes lines, the 128-line limit, text from
// worker threads, the place it keeps, and script output reaching it.
#include "pf_luaconsole.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_lua.h"
#include "pf_qtapplication_fixture.h"
#include "pf_screen.h"
#include "pf_scrollbar.h"
#include "pf_scrollingview.h"
#include "pfi_consoleview.h"
#include "zavoconsole.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <clocale>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr rgb_color kBlue {0, 0, 255, 255};

class PF_LuaConsoleTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        std::setlocale(LC_NUMERIC, "C");
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        fSavedFont = PF_App::gRegularFont;
        PF_App::gRegularFont = fFont.get();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
    }
    void TearDown() override
    {
        CloseConsole();
        fApp.reset();
        PF_App::gRegularFont = fSavedFont;
        PF_QtApplicationTest::TearDown();
    }

    static void CloseConsole()
    {
        if (PF_LuaConsole* console = PF_LuaConsole::gConsole.load())
            console->CloseWhenIdle();
        ASSERT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
    }
    static std::vector<std::string> ShownLines()
    {
        std::vector<std::string> lines;
        if (PF_LuaConsole* console = PF_LuaConsole::gConsole.load())
            for (const PFi_ConsoleLine& line : console->ConsoleView()->Lines())
                lines.emplace_back(line.fText.Buffer());
        return lines;
    }

    std::unique_ptr<PF_Font> fFont;
    PF_Font* fSavedFont = nullptr;
    std::unique_ptr<PF_App> fApp;
};

using LineList = std::vector<std::string>;

TEST_F(PF_LuaConsoleTest, EveryLineFeedEndsOneLine)
{
    const struct {
        const char* text;
        LineList lines;
    } cases[] = {
        {"", {""}},
        {"ab\n\ncd", {"ab", "", "cd"}},
        {"abc\n", {"abc"}},
        {"ab\ncd\n", {"ab", "cd"}},
        {"a\nb", {"a", "b"}},
        {"\n", {""}},
        {"x\r\ny", {"x\r", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PF_LuaConsole::AddMessage(c.text, kBlue);
        EXPECT_EQ(ShownLines(), c.lines);
        ASSERT_NE(PF_LuaConsole::gConsole.load(), nullptr);
        for (const PFi_ConsoleLine& line : PF_LuaConsole::gConsole.load()->ConsoleView()->Lines())
            EXPECT_EQ(line.fColor, kBlue);
        CloseConsole();
    }
}

TEST_F(PF_LuaConsoleTest, KeepsTheNewest128LinesScrolledToTheNewest)
{
    for (int i = 1; i <= 200; ++i)
        PF_LuaConsole::AddMessage(("line " + std::to_string(i)).c_str(), kBlue);
    const LineList lines = ShownLines();
    ASSERT_EQ(lines.size(), 128u);
    EXPECT_EQ(lines.front(), "line 73");
    EXPECT_EQ(lines.back(), "line 200");
    PF_LuaConsole* console = PF_LuaConsole::gConsole.load();
    PFi_ConsoleView* view = console->ConsoleView();
    EXPECT_EQ(view->Height(), 128 * fFont->LineToLineHeight());
    PF_ScrollingView* scrolling = console->ScrollingView();
    EXPECT_EQ(scrolling->fScrollY, scrolling->fVScrollBar->Value());
    EXPECT_GT(scrolling->fScrollY, 0);
    EXPECT_EQ(scrolling->fScrollX, 0);
}

TEST_F(PF_LuaConsoleTest, TheViewWidensForALongLineAndNeverNarrows)
{
    PF_LuaConsole::AddMessage("short", kBlue);
    const std::string wide(200, 'w');
    PF_LuaConsole::AddMessage(wide.c_str(), kBlue);
    PFi_ConsoleView* view = PF_LuaConsole::gConsole.load()->ConsoleView();
    const int width = fFont->StringWidth(wide.c_str(), false);
    EXPECT_EQ(view->Width(), width);
    for (int i = 0; i < 130; ++i)
        PF_LuaConsole::AddMessage("x", kBlue);
    EXPECT_EQ(view->Width(), width);
    EXPECT_TRUE(PF_LuaConsole::gConsole.load()->ScrollingView()->fHScrollBar->IsEnabled());
}

// A line that a script prints or errors with can be huge: the console keeps
// its start, cut between characters, and marks the cut.
TEST_F(PF_LuaConsoleTest, AHugeLineKeepsItsStartCutBetweenCharacters)
{
    std::string accents;
    for (int i = 0; i < 50000; ++i)
        accents += "\xC3\xA9";
    std::string shownAccents;
    for (int i = 0; i < 499; ++i)
        shownAccents += "\xC3\xA9";
    const std::string ellipsis = "\xE2\x80\xA6";
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"as long as kept", std::string(1000, 'w'), std::string(1000, 'w')},
        {"plain letters", std::string(100000, 'w'), std::string(1000, 'w') + ellipsis},
        {"two-byte letters", "x" + accents, "x" + shownAccents + ellipsis},
        {"bytes that are no text", std::string(5000, '\x80'), std::string(1000, '\x80') + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PF_LuaConsole::AddMessage(c.text.c_str(), kBlue);
        EXPECT_EQ(ShownLines(), LineList {c.shown});
        CloseConsole();
    }
}

// A worker's text arrives on the main thread in order; a worker's text while
// no console is open is dropped, also later.
TEST_F(PF_LuaConsoleTest, WorkerTextArrivesInOrderWhileAConsoleIsOpen)
{
    std::thread([] { PF_LuaConsole::AddMessage("before", kBlue); }).join();
    ProcessEvents();
    EXPECT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
    PF_LuaConsole::AddMessage("main", kBlue);
    std::thread([] {
        for (int i = 0; i < 300; ++i)
            PF_LuaConsole::AddMessage(std::to_string(i).c_str(), kBlue);
    }).join();
    ProcessEvents();
    const LineList lines = ShownLines();
    ASSERT_EQ(lines.size(), 128u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::to_string(300 - 128 + static_cast<int>(i)));
}

// Text posted for a console that the user closes before it arrives is freed
// without a console coming back for it.
TEST_F(PF_LuaConsoleTest, WorkerTextForAClosedConsoleIsDropped)
{
    PF_LuaConsole::AddMessage("main", kBlue);
    std::thread([] { PF_LuaConsole::AddMessage("late", kBlue); }).join();
    CloseConsole();
    ProcessEvents();
    EXPECT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
}

// Nor does it reach the next console, opened before the text arrived.
TEST_F(PF_LuaConsoleTest, WorkerTextForAClosedConsoleStaysOutOfTheNextOne)
{
    PF_LuaConsole::AddMessage("main", kBlue);
    std::thread([] { PF_LuaConsole::AddMessage("late", kBlue); }).join();
    CloseConsole();
    PF_LuaConsole::AddMessage("next", kBlue);
    ProcessEvents();
    EXPECT_EQ(ShownLines(), LineList {"next"});
}

// A close asked for while the console's own event runs (a shortcut pressed in
// it that reloads the scripts) waits for the event; what is printed meanwhile,
// the reload's errors, shows in the next console, and the worker text the
// closing one never took stays out of it. A quit opens no new console.
TEST_F(PF_LuaConsoleTest, TextPrintedWhileTheConsoleWaitsToCloseShowsInTheNextOne)
{
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting);
        PF_LuaConsole::AddMessage("before", kBlue);
        PF_LuaConsole* closing = PF_LuaConsole::gConsole.load();
        fApp->fTerminating = quitting;
        std::thread([] { PF_LuaConsole::AddMessage("late", kBlue); }).join();
        closing->BeginEvent();
        closing->CloseWhenIdle();
        PF_LuaConsole::AddMessage("after", kBlue);
        EXPECT_EQ(PF_LuaConsole::gConsole.load() == closing, quitting);
        closing->EndEvent();
        ProcessEvents();
        EXPECT_EQ(ShownLines(), quitting ? LineList {} : LineList {"after"});
        CloseConsole();
    }
    fApp->fTerminating = false;
}

TEST_F(PF_LuaConsoleTest, AClosedConsoleReopensEmptyWhereItWas)
{
    PF_LuaConsole::AddMessage("first", kBlue);
    PF_LuaConsole* console = PF_LuaConsole::gConsole.load();
    EXPECT_EQ(console->ContentBounds().right + 1, 400);
    console->MoveTo(PF_Point(150, 90));
    console->SetContentSize(300, 200);
    CloseConsole();
    EXPECT_FALSE(fApp->fPrefs.GetString("LuaConsole_location").IsEmpty());
    PF_LuaConsole::AddMessage("second", kBlue);
    console = PF_LuaConsole::gConsole.load();
    EXPECT_EQ(ShownLines(), LineList {"second"});
    EXPECT_EQ(console->GetLocation().x, 150);
    EXPECT_EQ(console->GetLocation().y, 90);
    const PF_Rect content = console->ContentBounds();
    EXPECT_EQ(content.right - content.left + 1, 300);
    EXPECT_EQ(content.bottom - content.top + 1, 200);
}

// The first console opens 400 by 128 at the lower left of the screen, and
// every text printed on the main thread brings it back in front of the
// window the user went on to, a worker's text once it arrives.
TEST_F(PF_LuaConsoleTest, EachTextBringsTheConsoleToTheFrontFirstAtTheLowerLeft)
{
    fApp->fPrefs.Remove("LuaConsole_location");
    fApp->fPrefs.Remove("LuaConsole_shape");
    PF_LuaConsole::AddMessage("", kBlue);
    PF_LuaConsole* console = PF_LuaConsole::gConsole.load();
    ASSERT_NE(console, nullptr);
    ProcessEvents();
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    EXPECT_EQ(console->GetLocation().x, screen.visibleFrame.left + 3);
    EXPECT_EQ(console->GetLocation().y, screen.visibleFrame.bottom - 128 - 32);
    const PF_Rect content = console->ContentBounds();
    EXPECT_EQ(content.right - content.left + 1, 400);
    EXPECT_EQ(content.bottom - content.top + 1, 128);
    EXPECT_TRUE(console->IsKeyWindow());
    PF_Wnd other("other", PF_Rect(200, 200, 399, 299), false, 1, nullptr);
    const std::function<void()> fromWorker = [] {
        std::thread([] { PF_LuaConsole::AddMessage("worker", kBlue); }).join();
    };
    const std::function<void()> fromMain = [] { PF_LuaConsole::AddMessage("main", kBlue); };
    for (const auto& print : {fromMain, fromWorker}) {
        other.Show();
        ProcessEvents();
        ASSERT_TRUE(other.IsKeyWindow());
        print();
        ProcessEvents();
        EXPECT_EQ(PF_LuaConsole::gConsole.load(), console);
        EXPECT_TRUE(console->IsKeyWindow());
        EXPECT_FALSE(other.IsKeyWindow());
    }
    EXPECT_EQ(ShownLines(), (LineList {"", "main", "worker"}));
}

// What scripts print comes in the text colour, their errors in the error
// colour, once the console is installed.
TEST_F(PF_LuaConsoleTest, ScriptPrintsAndErrorsReachTheConsole)
{
    PF_LuaConsole::Install();
    {
        PF_Lua lua;
        ASSERT_EQ(luaL_dostring(lua.State(), "print('hello', 2.5)"), LUA_OK);
        lua_getglobal(lua.State(), "_ALERT");
        lua_pushstring(lua.State(), "broken");
        lua_call(lua.State(), 1, 0);
        PF_Lua::PrintError("ZavoDoc:Layer - out of range");
    }
    PF_LuaConsole::Uninstall();
    ASSERT_NE(PF_LuaConsole::gConsole.load(), nullptr);
    const auto& lines = PF_LuaConsole::gConsole.load()->ConsoleView()->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_STREQ(lines[0].fText.Buffer(), "hello\t2.5");
    EXPECT_EQ(lines[0].fColor, PF_ColorOps::Text);
    EXPECT_STREQ(lines[1].fText.Buffer(), "broken");
    EXPECT_EQ(lines[1].fColor, PF_LuaConsole::ErrorColor());
    EXPECT_EQ(lines[2].fColor, PF_LuaConsole::ErrorColor());
}

TEST_F(PF_LuaConsoleTest, TheErrorColourLiesHalfwayBetweenTextAndHighlight)
{
    const rgb_color savedText = PF_ColorOps::Text, savedHighlight = PF_ColorOps::HighlightColor;
    PF_ColorOps::Text = {0, 100, 255, 200};
    PF_ColorOps::HighlightColor = {255, 102, 0, 10};
    const rgb_color error = PF_LuaConsole::ErrorColor();
    PF_ColorOps::Text = savedText;
    PF_ColorOps::HighlightColor = savedHighlight;
    EXPECT_EQ(error, (rgb_color {128, 101, 128, 200}));
}

// Each channel of the error colour is the mean of text and highlight,
// rounded half up as colours are: worked out here in whole numbers.
TEST_F(PF_LuaConsoleTest, ErrorsShowInTheRoundedMeanOfTextAndHighlight)
{
    const rgb_color savedText = PF_ColorOps::Text, savedHighlight = PF_ColorOps::HighlightColor;
    const struct {
        rgb_color text, highlight;
    } cases[] = {
        {{1, 36, 77, 255}, {32, 1, 200, 10}},
        {{0, 255, 3, 128}, {255, 0, 84, 255}},
        {{17, 140, 251, 0}, {2, 9, 118, 77}},
    };
    PF_LuaConsole::Install();
    for (const auto& c : cases) {
        PF_ColorOps::Text = c.text;
        PF_ColorOps::HighlightColor = c.highlight;
        PF_Lua::PrintError("AnimChannel:GetKeyWhen - out of range");
    }
    PF_LuaConsole::Uninstall();
    PF_ColorOps::Text = savedText;
    PF_ColorOps::HighlightColor = savedHighlight;
    ASSERT_NE(PF_LuaConsole::gConsole.load(), nullptr);
    const auto& lines = PF_LuaConsole::gConsole.load()->ConsoleView()->Lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    auto mean = [](int a, int b) { return static_cast<uint8_t>((a + b + 1) / 2); };
    for (size_t i = 0; i < lines.size(); ++i) {
        const rgb_color& text = cases[i].text;
        const rgb_color& highlight = cases[i].highlight;
        EXPECT_EQ(lines[i].fColor,
                  (rgb_color {mean(text.r, highlight.r), mean(text.g, highlight.g), mean(text.b, highlight.b), text.a}))
            << "case " << i;
    }
}

}  // namespace
