// Menus as pop-ups on the harness: columns on short screens, the release that
// opened a menu, the blink before the command, submenus, Escape, arrows and
// Return, and presses outside.
#include "pf_menu.h"

#include "controls/pf_controls_fixture.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_dialog.h"
#include "pf_imageops.h"
#include "pf_screen.h"

#include <QWidget>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

QWidget* Content(PF_Wnd* window)
{
    return static_cast<QWidget*>(window->fSystemWindow);
}

QPoint Centre(const PF_Rect& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Records the commands that arrive.
class CommandLog : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override { fCommands.push_back(message->fWhat); }
    std::vector<int> fCommands;
};

// Counts presses that reach the window's own content.
class PressCounter : public PF_View {
public:
    explicit PressCounter(int* presses) : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fPresses(presses)
    {
        SetShapeEventless(300, 200);
    }
    void OnMouseDown(PF_Point, int, unsigned int, PF_Message*) override { ++*fPresses; }

private:
    int* fPresses;
};

class PF_MenuPopupTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        fWindow = new PF_Wnd("owner", PF_Rect(40, 40, 339, 239), false, 0, nullptr);
        auto* content = new PF_Layer(15);
        content->SetShape(300, 200);
        content->AddChild(new PressCounter(&fPresses));
        fWindow->AddLayer(content);
        fWindow->Show();
        fMenu.SetTarget(&fLog);
        fMenu.AddItem("Open", 'O', 11, 2, nullptr);
        fMenu.AddItem("Save", 'S', 12, 3, nullptr);
        fMenu.AddItem("", 0, 0, 0, nullptr);
        fMenu.AddItem("Disabled", 0, 13, 0, nullptr);
        fMenu.SetEnabled(13, false);
        fMenu.AddItem("No command", 0, 0, 0, nullptr);
        auto* recent = new PF_Menu("Recent");
        recent->AddItem("First file", 0, 21, 0, nullptr);
        recent->AddItem("Second file", 0, 22, 0, nullptr);
        fMenu.AddSubMenu("Recent", recent);
    }
    void TearDown() override
    {
        fMenu.Stop();
        fWindow->CloseWhenIdle();
        ProcessEvents();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    // Opens the menu and lets the release of the opening press pass.
    QWidget* OpenMenu(PF_Point at = PF_Point(10, 10))
    {
        fMenu.Go(fWindow, at, 0);
        EXPECT_TRUE(fMenu.IsShown());
        Advance(0.6);
        return Content(fMenu.Window());
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    PF_Wnd* fWindow = nullptr;
    int fPresses = 0;
    CommandLog fLog;
    PF_Menu fMenu {"File"};
};

TEST(PF_MenuGeometry, ShortScreensSplitTheItemsIntoColumnsOfAtLeastOneItem)
{
    PF_Font* saved = PF_App::gMenuFont;
    PF_App::gMenuFont = nullptr;  // a 16-pixel line: items 20 high
    struct Case {
        int items, visibleHeight, perColumn, columns, columnHeight;
    };
    const Case cases[] = {
        {10, 150, 7, 2, 140}, {10, 207, 10, 1, 200}, {10, 206, 9, 2, 180},
        {3, 20, 1, 3, 20},  // shorter than one item: still one an column
        {3, 0, 1, 3, 20},   {1, -50, 1, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items in " + std::to_string(c.visibleHeight));
        PF_Menu menu("Columns");
        ASSERT_EQ(menu.ItemHeight(), 20);
        for (int i = 0; i < c.items; ++i)
            menu.AddItem(("Item " + std::to_string(i)).c_str(), 0, i + 1, 0, nullptr);
        menu.SizeForScreen(c.visibleHeight);
        EXPECT_EQ(menu.ItemsPerColumn(), c.perColumn);
        EXPECT_EQ(menu.Columns(), c.columns);
        EXPECT_EQ(menu.ColumnHeight(), c.columnHeight);
        EXPECT_EQ(menu.Height(), c.columnHeight + 8);
        EXPECT_EQ(menu.Width(), c.columns * menu.ColumnWidth());
    }
    PF_Menu menu("Rects");
    for (int i = 0; i < 10; ++i)
        menu.AddItem("Item", 0, i + 1, 0, nullptr);
    menu.SizeForScreen(150);
    const int w = menu.ColumnWidth();
    const PF_Rect first = menu.ItemRect(0), eighth = menu.ItemRect(7), last = menu.ItemRect(9);
    EXPECT_EQ(std::vector<int>({first.left, first.top, first.right, first.bottom}),
              std::vector<int>({2, 2, w - 3, 21}));
    EXPECT_EQ(std::vector<int>({eighth.left, eighth.top, eighth.right, eighth.bottom}),
              std::vector<int>({2 + w, 2, 2 * w - 3, 21}));
    EXPECT_EQ(last.top, 42);
    EXPECT_EQ(menu.PickItem(PF_Point(w + 10, 10)), 7);
    EXPECT_EQ(menu.PickItem(PF_Point(w - 2, 10)), -1) << "the gap between columns";

    // A menu of a damaged document's hundred thousand comps: every item finds
    // its column, and the screen bounds the menu's shape.
    PF_Menu huge("Comps");
    for (int i = 0; i < 100000; ++i)
        huge.AddItem("Comp", 0, i + 1, 0, nullptr);
    huge.SizeForScreen(1000);
    ASSERT_EQ(huge.ItemsPerColumn(), 49);
    const int hw = huge.ColumnWidth();
    const PF_Rect end = huge.ItemRect(99999);  // column 2040, row 39
    EXPECT_EQ(std::vector<int>({end.left, end.top}), std::vector<int>({2 + 2040 * hw, 2 + 39 * 20}));
    EXPECT_EQ(huge.PickItem(PF_Point(end.left + 3, end.top + 3)), 99999);
    PF_App::gMenuFont = saved;
}

TEST(PF_MenuGeometry, SeparatorsTakeTwoThirdsAndIconButtonsSitLeftOfTheirRow)
{
    PF_Font* saved = PF_App::gMenuFont;
    PF_App::gMenuFont = nullptr;
    PF_Menu menu("Rows");
    menu.AddItem("A", 0, 1, 0, nullptr);
    menu.AddItem("", 0, 0, 0, nullptr);
    menu.AddItem("B", 0, 2, 0, nullptr);
    menu.AddItem(2, "DELETE_OPT", 0, -1004, 3, 0, nullptr);
    menu.AddItem(2, "DELETE_OPT", 0, -1004, 4, 0, nullptr);
    menu.SizeForScreen(1000);
    EXPECT_EQ(menu.Height(), 2 * 20 + 20 / 3 + 8);
    EXPECT_EQ(menu.ItemRect(1).top, 2 + 13) << "the row before a separator takes two thirds";
    EXPECT_EQ(menu.ItemRect(2).top, 2 + 13 + 13);
    const PF_Rect row = menu.ItemRect(2), second = menu.ItemRect(4);
    EXPECT_EQ(row.left, 16 + 2 * 22);
    EXPECT_EQ(row.right, menu.Width() - 3);
    EXPECT_EQ(std::vector<int>({second.left, second.top, second.right, second.bottom}),
              std::vector<int>({38, row.top, 58, row.bottom}));
    // Rows are a full item high and overlap where the step is shorter: the
    // first item in order wins.
    EXPECT_EQ(menu.PickItem(PF_Point(40, row.bottom - 2)), 4);
    EXPECT_EQ(menu.PickItem(PF_Point(30, row.top + 2)), -1) << "still the separator";
    EXPECT_EQ(menu.PickItem(PF_Point(30, menu.ItemRect(0).bottom)), 0);
    PF_App::gMenuFont = saved;
}

// A label starts at the left of its row and a shortcut ends at its right:
// the label of a submenu's item keeps clear of the arrow at the right end.
TEST_F(PF_MenuPopupTest, LabelsStartLeftAndShortcutsEndRight)
{
    QWidget* popup = OpenMenu();
    ProcessEvents();
    // The columns of a row where the text colour shows.
    const auto inked = [&](int index) {
        const PF_Rect r = fMenu.ItemRect(index);
        const PF_Point at(fMenu.Frame().left, fMenu.Frame().top);
        std::vector<int> columns;
        for (int x = r.left; x <= r.right; ++x)
            for (int y = r.top + 2; y <= r.bottom - 2; ++y) {
                const PF_TestPixel p = PixelAt(popup, at.x + x, at.y + y);
                const int fill = PF_ColorOps::WidgetFill.r;
                if (std::abs(p.r - fill) > 60) {
                    columns.push_back(x);
                    break;
                }
            }
        return columns;
    };
    const PF_Rect row = fMenu.ItemRect(0);
    const std::vector<int> open = inked(0);  // "Open" and its shortcut
    ASSERT_FALSE(open.empty());
    EXPECT_LE(open.front(), row.left + 16 + 3) << "the label starts at the text's left";
    EXPECT_GE(open.back(), row.right - 12) << "the shortcut ends at the right";
    const std::vector<int> recent = inked(5);  // "Recent", a submenu
    ASSERT_FALSE(recent.empty());
    EXPECT_LE(recent.front(), row.left + 16 + 3);
    const int arrowLeft = row.right - (row.bottom - row.top + 1) / 2 - (row.bottom - row.top + 1) / 5;
    int labelEnd = recent.front();
    for (int x : recent)
        if (x < arrowLeft - 1)
            labelEnd = x;
    EXPECT_LT(labelEnd, arrowLeft - 8) << "the label keeps clear of the arrow";
}

// A checked item shows its mark in the margin left of its label, unless the
// menu is one that draws no marks; an unchecked item's margin stays empty.
TEST_F(PF_MenuPopupTest, CheckedItemsShowTheirMarkUnlessTheMenuDrawsNone)
{
    fMenu.SetChecked(11, true);
    for (const bool drawsMarks : {true, false}) {
        SCOPED_TRACE(drawsMarks);
        fMenu.SetDrawsCheckMarks(drawsMarks);
        QWidget* popup = OpenMenu();
        ProcessEvents();
        const auto inkedInMargin = [&](int index) {
            const PF_Rect r = fMenu.ItemRect(index);
            const int mid = r.top + (r.bottom - r.top + 1) / 2;
            int inked = 0;
            for (int x = r.left; x <= r.left + 12; ++x)
                for (int y = mid - 5; y <= mid + 5; ++y)
                    inked += std::abs(PixelAt(popup, x, y).r - PF_ColorOps::WidgetFill.r) > 60 ? 1 : 0;
            return inked;
        };
        if (drawsMarks)
            EXPECT_GT(inkedInMargin(0), 6) << "the checked Open";
        else
            EXPECT_EQ(inkedInMargin(0), 0);
        EXPECT_EQ(inkedInMargin(1), 0) << "the unchecked Save";
        fMenu.Stop();
    }
}

// Each kind of row draws as itself: a separator as two outline lines kept 8
// pixels from the row's ends, a disabled label in the disabled colour, a
// submenu's item with a filled arrow in the label's colour; the menu has an
// outline, and columns are parted by a double line.
TEST_F(PF_MenuPopupTest, SeparatorsDisabledItemsArrowsAndColumnsDrawAsTheirKind)
{
    const auto is = [](PF_TestPixel p, rgb_color c) { return p.r == c.r && p.g == c.g && p.b == c.b; };
    QWidget* popup = OpenMenu();
    ProcessEvents();
    const PF_Point at(fMenu.Frame().left, fMenu.Frame().top);
    const auto pixel = [&](int x, int y) { return PixelAt(popup, at.x + x, at.y + y); };
    const int w = fMenu.Width() - 1, h = fMenu.Height() - 1;
    for (const PF_Point& corner : {PF_Point(0, 0), PF_Point(w, 0), PF_Point(0, h), PF_Point(w, h), PF_Point(w / 2, h)})
        EXPECT_TRUE(is(pixel(corner.x, corner.y), PF_ColorOps::WidgetOutline)) << corner.x << "," << corner.y;

    const PF_Rect separator = fMenu.ItemRect(2);
    const int mid = separator.top + (separator.bottom - separator.top + 1) / 2;
    for (int y : {mid, mid + 1}) {
        EXPECT_TRUE(is(pixel(separator.left + 8, y), PF_ColorOps::WidgetOutline)) << y;
        EXPECT_TRUE(is(pixel((separator.left + separator.right) / 2, y), PF_ColorOps::WidgetOutline)) << y;
        EXPECT_TRUE(is(pixel(separator.right - 8, y), PF_ColorOps::WidgetOutline)) << y;
        EXPECT_TRUE(is(pixel(separator.left + 4, y), PF_ColorOps::WidgetFill)) << y;
        EXPECT_TRUE(is(pixel(separator.right - 4, y), PF_ColorOps::WidgetFill)) << y;
    }
    EXPECT_TRUE(is(pixel(separator.left + 8, mid - 1), PF_ColorOps::WidgetFill));

    // The darkest ink of a row: black for a label, the disabled grey for a disabled one.
    const auto darkest = [&](int index) {
        const PF_Rect r = fMenu.ItemRect(index);
        int least = 255;
        for (int x = r.left; x <= r.right; ++x)
            for (int y = r.top; y <= r.bottom; ++y)
                least = std::min(least, static_cast<int>(pixel(x, y).r));
        return least;
    };
    EXPECT_LT(darkest(1), 40) << "Save";
    EXPECT_GE(darkest(3), PF_ColorOps::DisabledText.r - 2) << "Disabled";
    EXPECT_LT(darkest(3), PF_ColorOps::WidgetFill.r - 40) << "Disabled still shows its label";

    const PF_Rect recent = fMenu.ItemRect(5);
    const int side = recent.bottom - recent.top + 1;
    const int cx = recent.right - side / 2, cy = recent.top + side / 2, s = side / 5;
    EXPECT_TRUE(is(pixel(cx - s / 2, cy), PF_ColorOps::Text)) << "inside the arrow";
    EXPECT_TRUE(is(pixel(cx + s + 2, cy), PF_ColorOps::WidgetFill)) << "right of its tip";
    fMenu.Stop();

    PF_Menu tall("Tall");
    for (int i = 0; i < 200; ++i)
        tall.AddItem(("Item " + std::to_string(i)).c_str(), 0, 100 + i, 0, nullptr);
    tall.Go(fWindow, PF_Point(10, 10), 0);
    ProcessEvents();
    ASSERT_GE(tall.Columns(), 2);
    QWidget* tallPopup = Content(tall.Window());
    const int column = tall.ColumnWidth(), half = tall.Height() / 2;
    const PF_Point tallAt(tall.Frame().left, tall.Frame().top);
    for (int x : {column - 1, column})
        EXPECT_TRUE(is(PixelAt(tallPopup, tallAt.x + x, tallAt.y + half), PF_ColorOps::WidgetOutline)) << x;
    EXPECT_TRUE(is(PixelAt(tallPopup, tallAt.x + column, tallAt.y + 2), PF_ColorOps::WidgetFill)) << "4 from the top";
    EXPECT_TRUE(is(PixelAt(tallPopup, tallAt.x + column + 1, tallAt.y + half), PF_ColorOps::WidgetFill));
    tall.Stop();
}

// Keys from key bindings reach menus too: function keys are named (alone too,
// as they bind without a modifier), characters
// beyond ASCII are written whole, and codes that name nothing show no label
// rather than a stray byte.
TEST(PF_MenuShortcutLabel, KeysAreNamedAndCodesThatNameNothingShowNone)
{
    struct Case {
        int key;
        unsigned modifiers;
        const char* label;
    };
    const Case cases[] = {
        {'O', 2, "Ctrl+O"},
        {'N', 7, "Ctrl+Alt+Shift+N"},
        {0xe9, 1, "Shift+\xc3\xa9"},
        {0x1f600, 2, "Ctrl+\xf0\x9f\x98\x80"},
        {-24, 3, "Ctrl+Shift+F5"},
        {-39, 4, "Alt+F20"},
        {-24, 0, "F5"},
        {'O', 0, ""},
        {-5, 2, ""},          // Delete: not a key a menu label names
        {-40, 2, ""},         // beyond F20
        {0xd800, 2, ""},      // a lone surrogate
        {0x110000, 2, ""},
        {0, 2, ""},
    };
    for (const Case& c : cases) {
        const PF_MenuItem item("Item", 0, 1, c.modifiers, nullptr);
        PF_MenuItem keyed = item;
        keyed.fKey = c.key;
        EXPECT_EQ(PF_Menu::ShortcutLabel(keyed), c.label) << "key " << c.key;
    }
}

TEST_F(PF_MenuPopupTest, TheOpeningReleaseKeepsTheMenuOpenAndALaterOneBlinksThenSends)
{
    fMenu.Go(fWindow, PF_Point(10, 10), 0);
    ASSERT_TRUE(fMenu.IsShown());
    EXPECT_EQ(fWindow->PopupLayerCount(), 1);
    QWidget* popup = Content(fMenu.Window());
    EXPECT_EQ(popup->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    const QPoint save = Centre(fMenu.ItemRect(1));
    Move(popup, save, Qt::LeftButton);
    EXPECT_EQ(fMenu.HighlightedIndex(), 1);
    Advance(0.4);
    Release(popup, save);
    EXPECT_TRUE(fMenu.IsShown()) << "released 0.4 s after opening";
    EXPECT_TRUE(fLog.fCommands.empty());

    Advance(0.2);
    Release(popup, save);
    ASSERT_TRUE(fMenu.IsShown());
    const rgb_color on = PF_ColorOps::Selection;
    const PF_TestPixel highlight {255, on.r, on.g, on.b};
    const QPoint probe(fMenu.ItemRect(1).left + 1, fMenu.ItemRect(1).top + 1);
    EXPECT_EQ(PixelAt(popup, probe.x(), probe.y()), highlight);
    const bool lit[] = {false, true, false, true};
    for (bool expected : lit) {
        Advance(0.06);
        EXPECT_EQ(PixelAt(popup, probe.x(), probe.y()) == highlight, expected);
        EXPECT_TRUE(fLog.fCommands.empty());
    }
    Advance(0.06);
    EXPECT_EQ(fLog.fCommands, std::vector<int>({12}));
    EXPECT_FALSE(fMenu.IsShown());
    EXPECT_EQ(fWindow->PopupLayerCount(), 0);
}

TEST_F(PF_MenuPopupTest, ReleasesOverSeparatorsDisabledItemsAndCommandlessItemsChooseNothing)
{
    QWidget* popup = OpenMenu();
    for (int index : {2, 3, 4}) {
        SCOPED_TRACE(index);
        const QPoint at = Centre(fMenu.ItemRect(index));
        Move(popup, at);
        Press(popup, at);
        Release(popup, at);
        Advance(0.5);
        EXPECT_TRUE(fMenu.IsShown());
    }
    EXPECT_TRUE(fLog.fCommands.empty());
}

TEST_F(PF_MenuPopupTest, ASubmenuFollowsItsItemAndEscapeClosesTheWholeChain)
{
    QWidget* popup = OpenMenu();
    const PF_Rect item = fMenu.ItemRect(5);
    Move(popup, Centre(item));
    PF_Menu* recent = fMenu.OpenSubmenu();
    ASSERT_NE(recent, nullptr);
    ASSERT_TRUE(recent->IsShown());
    EXPECT_EQ(recent->OwnerWindow(), fWindow);
    EXPECT_EQ(recent->HomeLocation().x, fMenu.HomeLocation().x + item.right);
    EXPECT_EQ(recent->HomeLocation().y, fMenu.HomeLocation().y + item.top);
    EXPECT_EQ(recent->MenuFont(), PF_App::gMenuFont) << "submenus use the menu font";

    // Choosing in the submenu reaches the outer menu's target.
    Advance(0.6);
    QWidget* sub = Content(recent->Window());
    const QPoint second = Centre(recent->ItemRect(1));
    Move(sub, second);
    EXPECT_EQ(recent->HighlightedIndex(), 1);
    Release(sub, second);
    EXPECT_TRUE(recent->IsShown());
    for (int tick = 0; tick < 5; ++tick)
        Advance(0.06);
    EXPECT_EQ(fLog.fCommands, std::vector<int>({22}));
    EXPECT_FALSE(recent->IsShown());
    EXPECT_FALSE(fMenu.IsShown());

    popup = OpenMenu();
    Move(popup, Centre(item));
    recent = fMenu.OpenSubmenu();
    ASSERT_NE(recent, nullptr);
    QWidget* subWindow = Content(recent->Window());
    Key(subWindow, Qt::Key_Escape);
    KeyUp(subWindow, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_FALSE(recent->IsShown());
    EXPECT_FALSE(fMenu.IsShown()) << "Escape closes the chain";
}

// Moving on from the item that opened a submenu closes that submenu alone:
// the menu stays open with the new item highlighted.
TEST_F(PF_MenuPopupTest, LeavingASubmenusItemClosesOnlyTheSubmenu)
{
    QWidget* popup = OpenMenu();
    Move(popup, Centre(fMenu.ItemRect(5)));
    PF_Menu* recent = fMenu.OpenSubmenu();
    ASSERT_NE(recent, nullptr);
    ASSERT_TRUE(recent->IsShown());
    Move(popup, Centre(fMenu.ItemRect(0)));
    EXPECT_FALSE(recent->IsShown());
    EXPECT_EQ(fMenu.OpenSubmenu(), nullptr);
    ASSERT_TRUE(fMenu.IsShown());
    EXPECT_EQ(fMenu.HighlightedIndex(), 0);
    Move(popup, Centre(fMenu.ItemRect(5)));
    EXPECT_EQ(fMenu.OpenSubmenu(), recent) << "and opens again";
    EXPECT_TRUE(recent->IsShown());
}

// The menu's window takes no keyboard focus: Escape typed into the window
// it opened over closes it (and its submenu), and reaches nothing else there.
TEST_F(PF_MenuPopupTest, EscapeTypedIntoTheOwnerWindowClosesTheMenu)
{
    OpenMenu();
    Move(Content(fMenu.Window()), Centre(fMenu.ItemRect(5)));
    PF_Menu* recent = fMenu.OpenSubmenu();
    ASSERT_NE(recent, nullptr);
    QWidget* owner = Content(fWindow);
    Key(owner, Qt::Key_Escape);
    KeyUp(owner, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_FALSE(recent->IsShown());
    EXPECT_FALSE(fMenu.IsShown());
    EXPECT_TRUE(fLog.fCommands.empty());
}

// An application that hears every key first, as the tools' shortcuts do,
// and lets it go on to the window.
class KeyHearingApp : public PF_App {
public:
    KeyHearingApp() : PF_App("Zavo", nullptr, false) {}
    bool AppKeyDown(int key, unsigned) override
    {
        fPresses.push_back(key);
        return false;
    }
    bool AppKeyUp(int key, unsigned) override
    {
        fReleases.push_back(key);
        return false;
    }
    std::vector<int> fPresses, fReleases;
};

// Takes the keys that reach the window's own layers.
class KeyTakingLayer : public PF_Layer {
public:
    KeyTakingLayer() : PF_Layer(15) { SetShape(10, 10); }
    void OnKeyDown(int key, unsigned int, int) override { fKeys.push_back(key); }
    std::vector<int> fKeys;
};

// A menu holds the keyboard while it is open, as a window of its own that
// took it would: a plain key typed into the window below (a tool's letter)
// reaches neither the application's shortcuts nor the window, nor does its
// release; shortcuts with Ctrl still reach the application and the window's
// menu bar. Once the menu has closed, keys go where they went before.
TEST_F(PF_MenuPopupTest, AnOpenMenuHoldsThePlainKeysTypedBelowIt)
{
    KeyHearingApp app;
    auto* below = new KeyTakingLayer;
    fWindow->AddLayer(below);
    OpenMenu();
    QWidget* owner = Content(fWindow);
    Key(owner, Qt::Key_X, Qt::NoModifier, "x");
    KeyUp(owner, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_TRUE(app.fPresses.empty());
    EXPECT_TRUE(app.fReleases.empty());
    EXPECT_TRUE(below->fKeys.empty());
    EXPECT_TRUE(fMenu.IsShown());
    Key(owner, Qt::Key_S, Qt::ControlModifier, "\x13");
    EXPECT_EQ(app.fPresses, std::vector<int>({'s'})) << "a shortcut with Ctrl";
    EXPECT_EQ(below->fKeys, std::vector<int>({'s'})) << "and on to the window's menu bar";
    KeyUp(owner, Qt::Key_S, Qt::ControlModifier, "\x13");
    Key(owner, Qt::Key_Escape);
    KeyUp(owner, Qt::Key_Escape);
    ASSERT_FALSE(fMenu.IsShown());
    app.fPresses.clear();
    Key(owner, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(app.fPresses, std::vector<int>({'x'}));
    EXPECT_EQ(below->fKeys, std::vector<int>({'s', 'x'}));
    KeyUp(owner, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(app.fReleases.back(), 'x');

    // So does a menu opened inside a pop-up dialog, which takes the keys
    // typed into the window it stands over.
    PF_Dialog popup("Popup", nullptr);
    popup.AddChild(new PressCounter(&fPresses));
    popup.DoPopup(fWindow, PF_Point(10, 10), false);
    ASSERT_TRUE(popup.IsAttached());
    fMenu.Go(popup.Window(), PF_Point(5, 5), 0);
    ASSERT_TRUE(fMenu.IsShown());
    app.fPresses.clear();
    app.fReleases.clear();
    Key(owner, Qt::Key_X, Qt::NoModifier, "x");
    KeyUp(owner, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_TRUE(app.fPresses.empty());
    EXPECT_TRUE(app.fReleases.empty());
    fMenu.Stop();
    EXPECT_EQ(fLog.fCommands, std::vector<int>());
}

// Keys typed into the window a menu opened over reach it too: Up and Down
// step over separators and disabled items, round the ends, and Return
// chooses as a release does.
TEST_F(PF_MenuPopupTest, ArrowsStepThroughTheItemsAndReturnChoosesTheHighlightedOne)
{
    OpenMenu();
    QWidget* owner = Content(fWindow);
    const struct {
        int key;
        int highlighted;
    } steps[] = {
        {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 4}, {Qt::Key_Up, 1},
        {Qt::Key_Up, 0},   {Qt::Key_Up, 5},   {Qt::Key_Down, 0}, {Qt::Key_Down, 1},
    };
    for (const auto& step : steps) {
        Key(owner, step.key);
        KeyUp(owner, step.key);
        EXPECT_EQ(fMenu.HighlightedIndex(), step.highlighted);
    }
    EXPECT_EQ(fPresses, 0);
    Key(owner, Qt::Key_Return);
    KeyUp(owner, Qt::Key_Return);
    for (int blink = 0; blink < 5; ++blink)
        Advance(0.06);
    EXPECT_EQ(fLog.fCommands, std::vector<int>({12}));
    EXPECT_FALSE(fMenu.IsShown());
}

// A script may change a menu while it is shown: Return then chooses the item
// that was highlighted, or nothing when that item is gone.
TEST_F(PF_MenuPopupTest, TheHighlightFollowsItsItemWhenTheShownMenuChanges)
{
    const struct {
        const char* name;
        void (*remove)(PF_Menu&);
        std::vector<int> chosen;
    } cases[] = {
        {"all items", [](PF_Menu& menu) { menu.RemoveAllItems(); }, {}},
        {"the highlighted item", [](PF_Menu& menu) { menu.RemoveItem(1); }, {}},
        {"an item above it", [](PF_Menu& menu) { menu.RemoveItem(0); }, {12}},
        {"an item inserted above it", [](PF_Menu& menu) { menu.InsertItem(0, "New", 'N', 10, 0, nullptr); }, {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fLog.fCommands.clear();
        fMenu.RemoveAllItems();
        fMenu.AddItem("Open", 'O', 11, 2, nullptr);
        fMenu.AddItem("Save", 'S', 12, 3, nullptr);
        OpenMenu();
        QWidget* owner = Content(fWindow);
        for (int down = 0; down < 2; ++down) {
            Key(owner, Qt::Key_Down);
            KeyUp(owner, Qt::Key_Down);
        }
        ASSERT_EQ(fMenu.HighlightedIndex(), 1);
        c.remove(fMenu);
        Key(owner, Qt::Key_Return);
        KeyUp(owner, Qt::Key_Return);
        for (int blink = 0; blink < 5; ++blink)
            Advance(0.06);
        EXPECT_EQ(fLog.fCommands, c.chosen);
        fMenu.Stop();
        ProcessEvents();
    }
}

// A menu filled while it is shown (a folder listing that arrives after the
// menu opened) takes the size its new items need, and the pointer chooses
// what it now shows; the highlighted item stays highlighted.
TEST_F(PF_MenuPopupTest, AMenuFilledWhileShownTakesTheSizeOfItsNewItems)
{
    fMenu.RemoveAllItems();
    fMenu.AddItem("Looking for files", 0, 0, 0, nullptr);
    fMenu.AddItem("Keep", 0, 30, 0, nullptr);
    QWidget* popup = OpenMenu();
    Move(popup, Centre(fMenu.ItemRect(1)));
    ASSERT_EQ(fMenu.HighlightedIndex(), 1);
    const int before = fMenu.Height();
    fMenu.RemoveItem(0);
    for (int i = 0; i < 12; ++i)
        fMenu.AddItem(("File " + std::to_string(i)).c_str(), 0, 40 + i, 0, nullptr);
    Advance(0.01);
    ASSERT_TRUE(fMenu.IsShown());
    EXPECT_EQ(fMenu.HighlightedIndex(), 0) << "the highlight went with its item";
    const PF_Rect last = fMenu.ItemRect(12);
    EXPECT_GT(fMenu.Height(), before);
    EXPECT_GE(fMenu.Height() - 1, last.bottom);
    const PF_Rect content = fMenu.Window()->ContentBounds();
    EXPECT_EQ(content.bottom - content.top + 1, fMenu.Height()) << "its window grew with it";
    // Rebuilt with the same items, as a bar that lists its hidden tabs on
    // every repaint does, the menu is drawn again in the window it has.
    PF_Wnd* own = fMenu.Window();
    fMenu.RemoveAllItems();
    fMenu.AddItem("Keep", 0, 30, 0, nullptr);
    for (int i = 0; i < 12; ++i)
        fMenu.AddItem(("File " + std::to_string(i)).c_str(), 0, 40 + i, 0, nullptr);
    Advance(0.01);
    EXPECT_EQ(fMenu.Window(), own);
    popup = Content(fMenu.Window());
    Move(popup, Centre(last));
    Release(popup, Centre(last));
    for (int blink = 0; blink < 5; ++blink)
        Advance(0.06);
    EXPECT_EQ(fLog.fCommands, std::vector<int>({51}));

    // A menu that goes before it is laid out anew leaves nothing to tick.
    auto* doomed = new PF_Menu("Doomed");
    doomed->AddItem("Looking for files", 0, 0, 0, nullptr);
    doomed->Go(fWindow, PF_Point(10, 10), 0);
    ASSERT_TRUE(doomed->IsShown());
    doomed->AddItem("File", 0, 60, 0, nullptr);
    delete doomed;
    Advance(0.01);
    EXPECT_EQ(fWindow->PopupLayerCount(), 0);
}

// The menu may change while its chosen item blinks (a listing that arrives
// rebuilds it): the target that gets the command finds the item at the index
// the menu reports as chosen.
TEST_F(PF_MenuPopupTest, TheChosenIndexFollowsItsItemWhenTheMenuChangesWhileItBlinks)
{
    const struct {
        const char* name;
        void (*change)(PF_Menu&);
        std::vector<int> sent;
        int chosenIndex;
    } cases[] = {
        {"an item inserted above it", [](PF_Menu& menu) { menu.InsertItem(0, "New", 'N', 10, 0, nullptr); }, {12}, 2},
        {"an item above it removed", [](PF_Menu& menu) { menu.RemoveItem(0); }, {12}, 0},
        {"the chosen item removed", [](PF_Menu& menu) { menu.RemoveItem(1); }, {}, -1},
        {"all items removed", [](PF_Menu& menu) { menu.RemoveAllItems(); }, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fLog.fCommands.clear();
        fMenu.RemoveAllItems();
        fMenu.AddItem("Open", 'O', 11, 2, nullptr);
        fMenu.AddItem("Save", 'S', 12, 3, nullptr);
        OpenMenu();
        QWidget* owner = Content(fWindow);
        for (int down = 0; down < 2; ++down) {
            Key(owner, Qt::Key_Down);
            KeyUp(owner, Qt::Key_Down);
        }
        Key(owner, Qt::Key_Return);
        KeyUp(owner, Qt::Key_Return);
        Advance(0.06);
        c.change(fMenu);
        for (int blink = 0; blink < 5; ++blink)
            Advance(0.06);
        EXPECT_EQ(fLog.fCommands, c.sent);
        EXPECT_EQ(fMenu.ChosenIndex(), c.chosenIndex);
        fMenu.Stop();
        ProcessEvents();
    }
}

TEST_F(PF_MenuPopupTest, AMenuOpenedFarBeyondTheScreenIsPulledOntoIt)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    for (const PF_Point& at : {PF_Point(INT32_MAX, INT32_MAX), PF_Point(INT32_MAX, 10), PF_Point(10, INT32_MAX)}) {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        fMenu.Go(fWindow, at, 0);
        ASSERT_TRUE(fMenu.IsShown());
        const PF_Point home = fMenu.HomeLocation(), location = fWindow->GetLocation();
        EXPECT_LE(location.x + home.x + fMenu.Width(), screen.visibleFrame.right);
        EXPECT_LE(location.y + home.y + fMenu.Height(), screen.visibleFrame.bottom);
        EXPECT_GE(location.x + home.x, screen.visibleFrame.left);
        fMenu.Stop();
    }
}

TEST_F(PF_MenuPopupTest, ASubmenuThatDoesNotFitOpensOnTheOtherSide)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Point location = fWindow->GetLocation();
    fMenu.Go(fWindow, PF_Point(screen.visibleFrame.right - location.x - 200, 10), 0);
    ASSERT_TRUE(fMenu.IsShown());
    const PF_Rect item = fMenu.ItemRect(5);
    Advance(0.6);
    Move(Content(fMenu.Window()), Centre(item));
    PF_Menu* recent = fMenu.OpenSubmenu();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->HomeLocation().x,
              fMenu.HomeLocation().x + item.right - (recent->Width() + item.right - item.left + 1));
}

// A submenu too wide for either side of its item stays on the screen rather than open past its left edge.
TEST_F(PF_MenuPopupTest, ASubmenuTooWideForEitherSideStaysOnTheScreen)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect visible = screen.visibleFrame;
    PF_Menu* recent = fMenu.ItemAt(5)->fSubmenu;
    recent->SetIconSize(PF_Point((visible.right - visible.left) * 3 / 4, 16));  // wide previews
    const PF_Point location = fWindow->GetLocation();
    const int middle = (visible.left + visible.right) / 2 - location.x;
    QWidget* popup = OpenMenu(PF_Point(middle, 10));
    Move(popup, Centre(fMenu.ItemRect(5)));
    ASSERT_EQ(fMenu.OpenSubmenu(), recent);
    const int left = location.x + recent->HomeLocation().x;
    EXPECT_GE(left, visible.left);
    EXPECT_LE(left + recent->Width(), visible.right);
}

TEST_F(PF_MenuPopupTest, AMenuDeletedWhileItBlinksLeavesNoPopupOrTimerBehind)
{
    auto* menu = new PF_Menu("Doomed");
    menu->SetTarget(&fLog);
    menu->AddItem("Go", 0, 7, 0, nullptr);
    auto* sub = new PF_Menu("Sub");
    sub->AddItem("Inner", 0, 8, 0, nullptr);
    menu->AddSubMenu("Sub", sub);
    menu->Go(fWindow, PF_Point(10, 10), 0);
    Advance(0.6);
    QWidget* popup = Content(menu->Window());
    Move(popup, Centre(menu->ItemRect(1)));
    ASSERT_TRUE(sub->IsShown());
    EXPECT_EQ(fWindow->PopupLayerCount(), 2);
    Move(popup, Centre(menu->ItemRect(0)));
    Release(popup, Centre(menu->ItemRect(0)));
    Advance(0.06);  // blinking
    delete menu;
    EXPECT_EQ(fWindow->PopupLayerCount(), 0);
    for (int tick = 0; tick < 6; ++tick)
        Advance(0.06);
    EXPECT_TRUE(fLog.fCommands.empty());
}

TEST_F(PF_MenuPopupTest, APressInTheOwnerClosesTheMenuAndStillReachesTheOwner)
{
    OpenMenu();
    Press(Content(fWindow), QPoint(250, 180));
    EXPECT_FALSE(fMenu.IsShown());
    EXPECT_EQ(fPresses, 1);
    EXPECT_DOUBLE_EQ(fMenu.CloseTime(), PF_ClockNow());
    EXPECT_TRUE(fLog.fCommands.empty());
    Release(Content(fWindow), QPoint(250, 180));
    // A closed menu opens again with its items.
    OpenMenu();
    EXPECT_EQ(fMenu.CountItems(), 6);
    EXPECT_EQ(fMenu.HighlightedIndex(), -1);
}

// A layer menu of a damaged document: thousands of layers, one with a very
// long name. Its columns together are some million pixels wide, and only what
// the screen shows gets pixels: the menu never holds an image of them all.
TEST_F(PF_MenuPopupTest, AMenuFarWiderThanAnyScreenOpensWithinTheScreen)
{
    PF_Menu menu("Layers");
    menu.SetTarget(&fLog);
    menu.AddItem(std::string(4096, 'W').c_str(), 0, 1, 0, nullptr);
    for (int i = 2; i <= 7000; ++i)
        menu.AddItem("Layer", 0, i, 0, nullptr);
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    menu.Go(fWindow, PF_Point(10, 10), 0);
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    ASSERT_TRUE(menu.IsShown());
    ASSERT_GT(int64_t {menu.Columns()} * menu.ColumnWidth(), 1000000);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "the peak grew by this many kilobytes";
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    EXPECT_GT(menu.Width(), 0);
    EXPECT_LE(menu.Width(), screen.visibleFrame.right - screen.visibleFrame.left);
    EXPECT_GT(menu.Height(), menu.ItemHeight());
    const PF_Rect first = menu.ItemRect(0), last = menu.ItemRect(6999);
    EXPECT_EQ(menu.PickItem(PF_Point(first.left + 4, first.top + 4)), 0);
    EXPECT_GE(last.left, menu.Width()) << "the last column lies beyond the screen, not wrapped onto it";
    menu.Stop();
}

// Icons stand in a column of the icon size: a small one at its own size in
// the middle, a large one squeezed into the column, never beyond its row.
TEST_F(PF_MenuPopupTest, IconsKeepTheirSizeOrShrinkIntoTheirColumn)
{
    PF_BaseImage small, large;
    ASSERT_EQ(small.Initialize(6, 6, 32), 0);
    ASSERT_EQ(large.Initialize(40, 40, 32), 0);
    const rgb_color red {255, 0, 0, 255}, green {0, 255, 0, 255};
    PF_ImageOps::Clear(&small, red);
    PF_ImageOps::Clear(&large, green);
    PF_Menu menu("Locations");
    menu.SetIconSize(PF_Point(16, 16));
    menu.AddItem("Library", 0, 1, 0, nullptr)->fIcon = &small;
    menu.AddItem("Project", 0, 2, 0, nullptr)->fIcon = &large;
    menu.Go(fWindow, PF_Point(10, 10), 0);
    ASSERT_TRUE(menu.IsShown());
    const auto inked = [&](int index, rgb_color colour) {
        const PF_Rect row = menu.ItemRect(index);
        PF_Rect found(1 << 20, 1 << 20, -1, -1);
        int count = 0;
        for (int y = 0; y < menu.Height(); ++y)
            for (int x = 0; x < menu.Width(); ++x) {
                const PF_TestPixel p = ImagePixel(menu.Image(), x, y);
                if (p == Opaque(colour)) {
                    ++count;
                    found = PF_Rect(std::min(found.left, x), std::min(found.top, y), std::max(found.right, x),
                                    std::max(found.bottom, y));
                }
            }
        EXPECT_GE(found.left, row.left + 16);
        EXPECT_LE(found.right, row.left + 32);
        EXPECT_GE(found.top, row.top);
        EXPECT_LE(found.bottom, row.bottom);
        return count;
    };
    EXPECT_EQ(inked(0, red), 6 * 6) << "drawn at its own size";
    const int squeezed = inked(1, green);
    EXPECT_GT(squeezed, 12 * 12);
    EXPECT_LE(squeezed, 17 * menu.ItemHeight());
    menu.Stop();
}

}  // namespace
