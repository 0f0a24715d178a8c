// The in-window menu bar on the harness: title cells, opening by press and by
// sliding, the swallowed re-press, shortcuts, and commands reaching the layer.
#include "pf_menubar.h"

#include "controls/pf_controls_fixture.h"
#include "pf_colorops.h"
#include "pf_menu.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// The static_cast is unchecked, so this holds only while a window's fSystemWindow really is a
// QWidget. Mouse events for the bar go to the owner window's widget, those for an open menu to the
// menu's own window.
QWidget* Content(PF_Wnd* window)
{
    return static_cast<QWidget*>(window->fSystemWindow);
}

// Halves are cut to whole pixels: a cell of {0, 0, 55, 21} gives (27, 10).
QPoint Centre(const PF_Rect& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The menu font for one scope.
class PinnedMenuFont {
public:
    // The old font is saved in the initialiser list, before the body replaces the global pointer.
    // Build the bar after this object, since its height and cells are measured with gMenuFont.
    explicit PinnedMenuFont(PF_BuiltinFont kind) : fFont(PF_Font::CreateBuiltinFont(kind)), fSaved(PF_App::gMenuFont)
    {
        PF_App::gMenuFont = fFont.get();
    }
    // The global is put back before fFont is destroyed, so it does not point at a dead font.
    // Nested uses must end in reverse order, or an older pointer comes back.
    ~PinnedMenuFont() { PF_App::gMenuFont = fSaved; }
    PinnedMenuFont(const PinnedMenuFont&) = delete;
    PinnedMenuFont& operator=(const PinnedMenuFont&) = delete;

private:
    std::unique_ptr<PF_Font> fFont;
    PF_Font* fSaved;
};

// A layer that logs the commands and menu notices that reach it.
class LoggingLayer : public PF_Layer {
public:
    LoggingLayer() : PF_Layer(15) {}
    void HandleMessage(PF_Message* message) override
    {
        // Commands are logged as decimal text so that they share one ordered list with the
        // notices. The entry is made before the bar is taken away, so the closing command itself
        // still shows up in the log.
        fLog.push_back(std::to_string(message->fWhat));
        if (fClosingCommand != 0 && message->fWhat == fClosingCommand)
            DeleteMenuBar();
    }
    // Undoes both AddChild and AddMenuBar before deleting, so the layer keeps no pointer to the
    // dead bar. The pointer is fetched first because MenuBar() is null once AddMenuBar(nullptr)
    // has run. When called from HandleMessage, the bar may still be inside its own OnKeyDown.
    void DeleteMenuBar()
    {
        PF_MenuBar* bar = MenuBar();
        RemoveChild(bar);
        AddMenuBar(nullptr);
        delete bar;
    }
    void UpdateMenus() override { fLog.emplace_back("update"); }
    void OpenedMenu() override { fLog.emplace_back("opened"); }
    void ClosedMenu() override { fLog.emplace_back("closed"); }
    std::vector<std::string> fLog;
    int fClosingCommand = 0;  // takes the bar away, as closing its window does
};

// One key serves all the items, so a menu with several items has several matches for the same
// shortcut. With a key the modifier value is 2, without one it is 0.
PF_Menu* MenuWith(const char* title, std::vector<std::pair<const char*, int>> items, char key = 0)
{
    auto* menu = new PF_Menu(title);
    for (const auto& [text, command] : items)
        menu->AddItem(text, key, command, key ? 2 : 0, nullptr);
    return menu;
}

TEST(PF_MenuBarGeometry, TheBarIsALineAndAHalfHighAndCellsHugTheirTitles)
{
    {
        PinnedMenuFont font(PF_BuiltinFont::kMenuLarge);  // an 18-pixel line
        // One and a half lines: 18 * 3 / 2 = 27. The 15-pixel line below gives 22.5, cut to 22.
        EXPECT_EQ(PF_MenuBar().Height(), 27);
    }
    PinnedMenuFont font(PF_BuiltinFont::kMenuSmall);  // a 15-pixel line
    PF_MenuBar bar;
    EXPECT_EQ(bar.Height(), 22);
    // A precondition for the numbers below: the title's 40 and 15 more put the first cell's right
    // edge at 55.
    ASSERT_EQ(PF_App::gMenuFont->StringWidth("Brush", false), 40);
    bar.AddMenu(new PF_Menu("Brush"));
    bar.AddMenu(new PF_Menu(""));
    bar.AddMenu(new PF_Menu("Edit"));
    const PF_Rect first = bar.MenuRect(0), empty = bar.MenuRect(1), third = bar.MenuRect(2);
    // Right and bottom belong to the cell, so a bar 22 high has its bottom at 21 and the next cell
    // starts at 56, not 55.
    EXPECT_EQ(std::vector<int>({first.left, first.top, first.right, first.bottom}), std::vector<int>({0, 0, 55, 21}));
    EXPECT_EQ(empty.left, 56);
    // Right lies one below left, which makes the width zero, and the next title starts at the same
    // 56.
    EXPECT_EQ(empty.right, 55) << "an untitled menu without image has no cell";
    EXPECT_EQ(third.left, 56);
    EXPECT_EQ(third.right, 56 + 27 + 15);
    // The corners (0, 0) and (55, 21) both count as inside. At x = 56 the empty cell is passed
    // over and menu 2 is found. The third cell ends at 98, so 99 misses it, and y = 22 is just
    // below the bar.
    const std::pair<PF_Point, int> picks[] = {
        {PF_Point(0, 0), 0}, {PF_Point(55, 21), 0}, {PF_Point(56, 10), 2}, {PF_Point(99, 10), -1}, {PF_Point(10, 22), -1}};
    for (const auto& [where, menu] : picks) {
        SCOPED_TRACE(std::to_string(where.x) + "," + std::to_string(where.y));
        EXPECT_EQ(bar.PickMenu(where), menu);
    }
}

TEST(PF_MenuBarGeometry, AThirteenthMenuIsRefused)
{
    PF_MenuBar bar;
    for (int i = 0; i < PF_MenuBar::kMaxMenus; ++i)
        EXPECT_TRUE(bar.AddMenu(new PF_Menu(("Menu " + std::to_string(i)).c_str())));
    EXPECT_FALSE(bar.AddMenu(new PF_Menu("One too many")));
    EXPECT_EQ(bar.CountMenus(), PF_MenuBar::kMaxMenus);
    EXPECT_STREQ(bar.MenuAt(11)->Title().Buffer(), "Menu 11");
    EXPECT_EQ(bar.MenuAt(11)->OwningMenuBar(), &bar);
    EXPECT_EQ(bar.MenuAt(11)->Target(), &bar);
    EXPECT_TRUE(bar.IsSubClassOf("PF_BaseWidget"));
    EXPECT_FALSE(bar.IsSubClassOf(nullptr));
}

class PF_MenuBarTest : public PF_QtApplicationTest {
protected:
    // The fonts are pinned before any widget is built, because sizes are taken from them. The
    // window's rectangle includes its edges, so 40 to 439 by 40 to 339 matches the layer's 400 by
    // 300. The bar is added both as a child and as the layer's menu bar.
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        fMenuFont = std::make_unique<PinnedMenuFont>(PF_BuiltinFont::kMenuSmall);
        fWindow = new PF_Wnd("owner", PF_Rect(40, 40, 439, 339), false, 0, nullptr);
        fLayer = new LoggingLayer;
        fLayer->SetShape(400, 300);
        fBar = new PF_MenuBar;
        fBar->AddMenu(MenuWith("File", {{"Save", 11}, {"Close", 12}}, 'S'));
        fBar->AddMenu(MenuWith("Edit", {{"Select all", 21}}, 'S'));
        fLayer->AddChild(fBar);
        fLayer->AddMenuBar(fBar);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
    }
    void TearDown() override
    {
        // Null when a test has already deleted the window through WindowClosingTarget.
        if (fWindow)
            fWindow->CloseWhenIdle();
        // Lets the deferred close happen while the pinned fonts are still in place; only then are
        // they released, the last one pinned first.
        ProcessEvents();
        fMenuFont.reset();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    // The bar is not moved within the layer, so its own coordinates serve as positions in the
    // window's content.
    QPoint Title(int index) const { return Centre(fBar->MenuRect(index)); }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PinnedMenuFont> fMenuFont;
    PF_Wnd* fWindow = nullptr;
    LoggingLayer* fLayer = nullptr;  // owned by the window
    PF_MenuBar* fBar = nullptr;      // owned by the layer
};

TEST_F(PF_MenuBarTest, APressOpensTheMenuBelowItsTitleAndItsChoiceReachesTheLayer)
{
    Press(Content(fWindow), Title(1));
    PF_Menu* edit = fBar->MenuAt(1);
    ASSERT_TRUE(edit->IsShown());
    EXPECT_EQ(fBar->OpenIndex(), 1);
    EXPECT_EQ(edit->HomeLocation().x, fBar->MenuRect(1).left);
    EXPECT_EQ(edit->HomeLocation().y, fBar->MenuRect(1).bottom);
    EXPECT_EQ(fLayer->fLog, std::vector<std::string>({"opened", "update"}));
    Release(Content(fWindow), Title(1));
    EXPECT_TRUE(edit->IsShown()) << "the opening release";

    // Puts time between the opening press and the next one, so that the release over the item
    // counts as a choice and not as the end of the opening click.
    Advance(0.6);
    QWidget* popup = Content(edit->Window());
    const QPoint item = Centre(edit->ItemRect(0));
    Move(popup, item);
    Press(popup, item);
    Release(popup, item);
    // The choice blinks before it is sent; five ticks give the clock 0.3 seconds to finish that.
    for (int tick = 0; tick < 5; ++tick)
        Advance(0.06);
    EXPECT_FALSE(edit->IsShown());
    // The menu reports that it closed before its command arrives, so a layer handling the command
    // finds no menu open.
    EXPECT_EQ(fLayer->fLog, std::vector<std::string>({"opened", "update", "closed", "21"}));
    EXPECT_EQ(fBar->OpenIndex(), -1);
}

TEST_F(PF_MenuBarTest, APressDraggedIntoTheMenuAndReleasedLaterChoosesTheItemUnderIt)
{
    Press(Content(fWindow), Title(0));
    PF_Menu* file = fBar->MenuAt(0);
    ASSERT_TRUE(file->IsShown());
    const PF_Rect close = file->ItemRect(1);
    // The owner window received the press, so the drag is sent there too. The item's centre, given
    // in the menu's coordinates, is shifted by the menu's home location to suit.
    const QPoint over(file->HomeLocation().x + (close.left + close.right) / 2,
                      file->HomeLocation().y + (close.top + close.bottom) / 2);
    Move(Content(fWindow), over, Qt::LeftButton);
    EXPECT_EQ(file->HighlightedIndex(), 1) << "the held pointer's moves reach the menu";
    Advance(0.6);
    Release(Content(fWindow), over);
    for (int tick = 0; tick < 5; ++tick)
        Advance(0.06);
    EXPECT_FALSE(file->IsShown());
    EXPECT_EQ(fLayer->fLog.back(), "12");
}

TEST_F(PF_MenuBarTest, ThePressThatClosesAMenuDoesNotReopenItButALaterOneDoes)
{
    Click(Content(fWindow), Title(0));
    ASSERT_TRUE(fBar->MenuAt(0)->IsShown());
    Advance(0.6);
    // This press lies outside the open menu and closes it, yet it also falls on the title that
    // would open it. The bar has to swallow it, or the menu would come straight back.
    Click(Content(fWindow), Title(0));
    EXPECT_FALSE(fBar->MenuAt(0)->IsShown()) << "closed by the press outside it, not reopened";
    Advance(0.3);
    Click(Content(fWindow), Title(0));
    EXPECT_TRUE(fBar->MenuAt(0)->IsShown());
}

TEST_F(PF_MenuBarTest, APressBesideTheTitlesDraggedOntoOneShowsItPressedUntilTheRelease)
{
    const PF_Rect cell = fBar->MenuRect(1);
    const auto selected = [&] {
        // The sample lies near the cell's lower left corner, in the margin beside the title, so it
        // reads background and not lettering. The layer's image is read anew at each call.
        return ImagePixel(fLayer->Image(), cell.left + 3, cell.bottom - 2) == Opaque(PF_ColorOps::Selection);
    };
    ASSERT_FALSE(selected());
    // A point on the bar but right of both titles: tracking starts with no menu open, so sliding
    // onto a title only highlights it.
    Press(Content(fWindow), QPoint(300, 8));
    Move(Content(fWindow), Title(1), Qt::LeftButton);
    EXPECT_TRUE(selected());
    Release(Content(fWindow), Title(1));
    EXPECT_FALSE(fBar->MenuAt(1)->IsShown());
    EXPECT_FALSE(selected()) << "nothing opened, so nothing stays pressed";
}

TEST_F(PF_MenuBarTest, WhileAMenuIsOpenThePointerSlidesToTheNeighbouringTitle)
{
    Press(Content(fWindow), Title(0));
    ASSERT_TRUE(fBar->MenuAt(0)->IsShown());
    Move(Content(fWindow), Title(1), Qt::LeftButton);
    EXPECT_FALSE(fBar->MenuAt(0)->IsShown());
    EXPECT_TRUE(fBar->MenuAt(1)->IsShown());
    EXPECT_EQ(fBar->OpenIndex(), 1);
    EXPECT_TRUE(fBar->IsTracking());
    Move(Content(fWindow), QPoint(300, 8), Qt::LeftButton);
    EXPECT_TRUE(fBar->MenuAt(1)->IsShown()) << "over no title the open menu stays";

    // A move that leaves the open menu reaches the bar through the menu.
    PF_Menu* edit = fBar->MenuAt(1);
    // The menu takes positions relative to itself. It opens at y = 21 and the title's centre is at
    // y = 10, so the point is at -11, above the menu.
    const PF_Point toFile(Title(0).x() - edit->HomeLocation().x, Title(0).y() - edit->HomeLocation().y);
    edit->OnMouseMove(toFile, 0, nullptr);
    EXPECT_TRUE(fBar->MenuAt(0)->IsShown());
    EXPECT_FALSE(edit->IsShown());
}

TEST_F(PF_MenuBarTest, AShortcutFiresOneCommandInEachMenuThatHasIt)
{
    fBar->OnKeyDown('s', 2, 's');
    // The menus are updated once, before any match is sought. Save and Close share the key, but
    // only the first enabled match in each menu fires, hence 11 and then 21.
    EXPECT_EQ(fLayer->fLog, std::vector<std::string>({"update", "11", "21"}));
    fLayer->fLog.clear();
    fBar->MenuAt(0)->SetEnabled(11, false);
    fBar->OnKeyDown('s', 2, 's');
    EXPECT_EQ(fLayer->fLog, std::vector<std::string>({"update", "12", "21"})) << "a disabled match is passed over";
    fLayer->fLog.clear();
    // Modifier 3 does not match an item's 2, and no item has key -2. Both presses still update the
    // menus, which is why two updates are logged.
    fBar->OnKeyDown('s', 3, 's');
    fBar->OnKeyDown(-2, 0, 0);
    EXPECT_EQ(fLayer->fLog, std::vector<std::string>({"update", "update"}));
    fLayer->fLog.clear();
    constexpr char kF5 = -24;
    fBar->MenuAt(1)->AddItem("Preview", kF5, 22, 0, nullptr);
    fBar->OnKeyDown(kF5, 0, 0);
    EXPECT_EQ(fLayer->fLog, std::vector<std::string>({"update", "22"})) << "a function key fires its item";
}

// A handler whose command closes the window the menu bar lies in.
class WindowClosingTarget : public PF_Handler {
public:
    // Holds a reference to the caller's pointer, so clearing it here also clears the fixture's
    // fWindow and TearDown does not close the window again.
    explicit WindowClosingTarget(PF_Wnd*& window) : fWindow(window) {}
    void HandleMessage(PF_Message* message) override
    {
        fFired.push_back(message->fWhat);
        delete fWindow;
        fWindow = nullptr;
    }
    PF_Wnd*& fWindow;
    std::vector<int> fFired;
};

TEST_F(PF_MenuBarTest, AShortcutWhoseCommandClosesTheBarsWindowFiresNoMore)
{
    WindowClosingTarget target(fWindow);
    // Both menus report to the target, so a second command would be recorded if the bar went on
    // after the first. The target lives outside the window and can still be read once the window
    // is gone.
    fBar->MenuAt(0)->SetTarget(&target);
    fBar->MenuAt(1)->SetTarget(&target);
    fBar->OnKeyDown('s', 2, 's');
    EXPECT_EQ(fWindow, nullptr);
    EXPECT_EQ(target.fFired, std::vector<int>({11}));
}

TEST_F(PF_MenuBarTest, AShortcutWhoseCommandTakesTheBarAwayFiresNoMore)
{
    fLayer->fClosingCommand = 11;
    fBar->OnKeyDown('s', 2, 's');
    EXPECT_EQ(fLayer->MenuBar(), nullptr);
    EXPECT_EQ(fLayer->fLog, std::vector<std::string>({"update", "11"}));
}

// An untitled menu with a title image gets a cell the image's width and 7
// more, the image drawn at its own size in the cell's middle; a clone keeps it.
class PF_MenuBarTitleImageTest : public PF_ControlsTest {};

TEST_F(PF_MenuBarTitleImageTest, AnUntitledMenuShowsItsTitleImage)
{
    PinnedMenuFont font(PF_BuiltinFont::kMenuSmall);
    // Each pixel is four bytes with the first two at 255, which PixelOf reports as {255, 255, 0,
    // 0}. The image only points into this buffer, so the buffer must outlive its use.
    std::vector<uint8_t> red(6 * 6 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 1] = 255;
    }
    PF_image image;
    image.fPixels = red.data();
    image.fWidth = image.fHeight = 6;
    image.fDepth = 32;
    image.fBytesPerPixel = 4;
    image.fRowBytes = 6 * 4;
    auto* bar = new PF_MenuBar;
    bar->SetShape(200, bar->Height());
    bar->AddMenu(new PF_Menu("Brush"));
    auto* pictured = new PF_Menu("");
    pictured->SetTitleImage(image);
    bar->AddMenu(pictured);
    Add(bar, 0, 0);
    bar->RedrawWidget();
    const PF_Rect cell = bar->MenuRect(1);
    EXPECT_EQ(cell.left, 56);
    EXPECT_EQ(cell.right, 56 + 6 + 7);
    // The cell runs from 56 to 69, 14 pixels, so x = 56 + 7 - 3 = 60, and y = 22 / 2 - 3 = 8. The
    // image covers 60 to 65 and 8 to 13; (66, 14) is the first point past its corner.
    const int x = cell.left + (cell.right - cell.left + 1) / 2 - 3;
    const int y = (cell.bottom + 1) / 2 - 3;
    EXPECT_EQ(PixelOf(bar, x, y), (PF_TestPixel{255, 255, 0, 0}));
    EXPECT_EQ(PixelOf(bar, x + 5, y + 5), (PF_TestPixel{255, 255, 0, 0}));
    EXPECT_NE(PixelOf(bar, x + 6, y + 6), (PF_TestPixel{255, 255, 0, 0}));

    for (int i = 0; i < 12; ++i)
        pictured->AddItem("Soft", 0, i + 1, 0, nullptr);
    // Laid out before cloning, so that there is a column layout for the clone to carry over.
    pictured->SizeForScreen(100);  // two columns
    std::unique_ptr<PF_Menu> copy(pictured->Clone());
    // The clone refers to the same pixels rather than to a copy of them.
    EXPECT_EQ(copy->TitleImage().fPixels, red.data());
    EXPECT_EQ(copy->TitleImage().fWidth, 6);
    // Without more than one column, the comparison below could pass on a clone that had lost the
    // layout.
    EXPECT_GT(pictured->Columns(), 1);
    EXPECT_EQ(std::vector<int>({copy->Columns(), copy->ColumnWidth(), copy->ColumnHeight()}),
              std::vector<int>({pictured->Columns(), pictured->ColumnWidth(), pictured->ColumnHeight()}));
}

}  // namespace
