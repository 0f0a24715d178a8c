// The column header bar: choosing and reversing the sort column, resizing by
// the boundary with and without kept widths, a double click on a boundary,
// reordering by dragging, and hiding the headers.
#include "pf_table_fixture.h"

#include "pf_columnheaderbar.h"
#include "pf_cursor.h"
#include "pf_keys.h"
#include "pf_scrollbar.h"
#include "pf_tabbar.h"

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace {

class PF_HeaderTest : public PF_TableTest {
protected:
    PF_Table* OpenWithHeaders(std::vector<int> widths, bool keepWidths = false)
    {
        PF_Table* table = Open(302, 200, widths, false, keepWidths, true);
        table->Redraw();  // the bar is made at the first drawing
        return table;
    }
    PF_ColumnHeaderBar* Bar() { return fTable->HeaderBar(); }
    // The zone reaches a pixel past the last boundary, which the bar ends before.
    PF_Point OnBar(PF_Point where) { return PF_Point(std::min(where.x, Bar()->Frame().right), where.y); }
    // A point of the header bar, in window coordinates (the table sits at the origin).
    PF_Point BoundaryOf(int tab)
    {
        return PF_Point(Bar()->TabLeft(tab) + fTable->ColumnAt(tab)->fWidth, 5);
    }
    void Press(PF_Point where, bool doubleClick = false)
    {
        PF_Message details;
        details.Set("doubleclick", doubleClick);
        details.Set("button", 1);
        fWindow->OnMouseDown(where, 1, 0, &details);
    }
    void DragTo(PF_Point where)
    {
        PF_Message details;
        details.Set("button", 1);
        fWindow->OnMouseMove(where, 0, &details);
    }
    void ReleaseAt(PF_Point where, bool doubleClick = false)
    {
        PF_Message details;
        details.Set("doubleclick", doubleClick);
        fWindow->OnMouseUp(where, 1, 0, &details);
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        for (int r = 0; r < fTable->CountVisibleRows(); ++r)
            names.push_back(fSource.Of(fTable->VisibleRowAt(r)->fObject)->fName);
        return names;
    }
    std::vector<int> Widths()
    {
        std::vector<int> widths;
        for (int i = 0; i < fTable->CountColumns(); ++i)
            widths.push_back(fTable->ColumnAt(i)->fWidth);
        return widths;
    }
};

}  // namespace

// The owner hears of a new sort column through the header click message; a
// reversal sends nothing of its own.
TEST_F(PF_HeaderTest, AFirstClickSortsByTheColumnAndASecondReversesIt)
{
    constexpr int kHeaderClicked = 14005;
    Fill({"b", "c", "a"});
    PF_Table* table = OpenWithHeaders({100, 100, 100});
    table->SetHeaderOptions(false, kHeaderClicked, false);
    table->SetDisplaysColumnHeaders(false);
    table->SetDisplaysColumnHeaders(true);
    table->Redraw();
    ASSERT_NE(Bar(), nullptr);
    auto* owner = static_cast<PF_LoggingLayer*>(table->Layer());
    EXPECT_EQ(table->RowsArea().top, Bar()->Frame().bottom + 1);
    Click(PF_Point(150, 5));  // the second header
    EXPECT_EQ(table->ActiveColumn(), table->ColumnAt(1));
    EXPECT_STREQ(table->SortDescriptors().front()->Buffer(), "key1");
    EXPECT_TRUE(table->SortDescriptors().front()->fAscending) << "a first click reverses nothing";
    EXPECT_EQ(Shown(), (std::vector<std::string> {"a", "b", "c"}));
    EXPECT_EQ(owner->fCodes, (std::vector<int> {kHeaderClicked}));
    Click(PF_Point(150, 5));
    EXPECT_FALSE(table->SortDescriptors().front()->fAscending);
    EXPECT_FALSE(table->ColumnAt(1)->fSortDescriptor.fAscending) << "the arrow turns";
    EXPECT_EQ(Shown(), (std::vector<std::string> {"c", "b", "a"}));
    EXPECT_EQ(owner->fCodes, (std::vector<int> {kHeaderClicked}));
}

TEST_F(PF_HeaderTest, APressOfAnyButtonOnATabChoosesItsColumn)
{
    const struct {
        const char* name;
        int y;
        int button;
        int sortColumn;
    } cases[] = {
        {"primary", 5, 1, 1},
        {"secondary, no context message", 5, 2, 1},
        {"below the tabs, on the bar's last rows", -1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithHeaders({100, 100, 100});
        const int y = c.y >= 0 ? c.y : Bar()->TabHeight();
        ASSERT_LT(y, Bar()->Height());
        Click(PF_Point(150, y), 0, false, c.button);
        EXPECT_EQ(Bar()->ActiveTab(), c.sortColumn);
    }
}

// As on a tab bar, the column chosen before is the key's previous value.
TEST_F(PF_HeaderTest, ChoosingAColumnKeepsTheOneChosenBeforeAsThePreviousValue)
{
    OpenWithHeaders({100, 100, 100});
    const char* key = PF_TabBar::ActiveTabKey.Buffer();
    for (const auto& [x, active, before] : {std::tuple {150, 1, 0}, std::tuple {250, 2, 1}}) {
        SCOPED_TRACE(x);
        Click(PF_Point(x, 5));
        std::unique_ptr<PF_Message> now(Bar()->ValueForKey(key));
        std::unique_ptr<PF_Message> previous(Bar()->PreviousValueForKey(key));
        EXPECT_EQ(now->GetInt(key), active);
        EXPECT_EQ(previous->GetInt(key), before);
    }
}

TEST_F(PF_HeaderTest, ADoubleClickOnABoundaryAsksForAnAutosize)
{
    OpenWithHeaders({100, 100, 100});
    fSource.fLog.clear();
    const PF_Point boundary = BoundaryOf(0);
    Press(boundary);
    ReleaseAt(boundary);
    EXPECT_TRUE(fSource.fLog.empty()) << "the first click resizes nothing";
    Press(boundary, true);
    ReleaseAt(boundary, true);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"autosize c0"}));
    EXPECT_EQ(Widths(), (std::vector<int> {100, 100, 100}));
}

TEST_F(PF_HeaderTest, ResizingTakesFromTheColumnsToTheRightUnlessWidthsAreKept)
{
    struct Case {
        const char* name;
        bool keep;
        int dx;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"growing takes from the last column first", false, 150, {250, 40, 10}},
        {"and stops when nothing more can be taken", false, 400, {280, 10, 10}},
        {"shrinking gives to the last column", false, -60, {40, 100, 160}},
        {"kept widths change one column only", true, 150, {250, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fLog.clear();
        OpenWithHeaders({100, 100, 100}, c.keep);
        const PF_Point boundary = BoundaryOf(0);
        Press(boundary);
        for (int step = 1; step <= 10; ++step)
            DragTo(PF_Point(boundary.x + c.dx * step / 10, 5));
        ReleaseAt(PF_Point(boundary.x + c.dx, 5));
        EXPECT_EQ(Widths(), c.widths);
        ASSERT_FALSE(fSource.fLog.empty());
        EXPECT_EQ(fSource.fLog.back(), "resized c0");
    }
}

// A column given a width outside its limits keeps it while dragged the way
// it cannot go.
TEST_F(PF_HeaderTest, AColumnOutsideItsLimitsDoesNotMoveAgainstTheDrag)
{
    struct Case {
        const char* name;
        int minWidth, maxWidth, dx;
    };
    const Case cases[] = {
        {"wider than its maximum, dragged right", 10, 80, 30},
        {"narrower than its minimum, dragged left", 120, 10000, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithHeaders({100, 100, 100}, true);
        fTable->ColumnAt(0)->fMinWidth = c.minWidth;
        fTable->ColumnAt(0)->fMaxWidth = c.maxWidth;
        const PF_Point boundary = BoundaryOf(0);
        Press(boundary);
        for (int step = 1; step <= 3; ++step)
            DragTo(PF_Point(boundary.x + c.dx * step / 3, 5));
        ReleaseAt(PF_Point(boundary.x + c.dx, 5));
        EXPECT_EQ(Widths(), (std::vector<int> {100, 100, 100}));
    }
}

// Nor does a column to the right that is outside its limits: the width comes
// from (or goes to) the columns that can take the change.
TEST_F(PF_HeaderTest, AColumnToTheRightOutsideItsLimitsStaysAsItIs)
{
    struct Case {
        const char* name;
        int minWidth, maxWidth, dx;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"narrower than its minimum, while growing", 150, 10000, 30, {130, 70, 100}},
        {"wider than its maximum, while shrinking", 10, 80, -30, {70, 130, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithHeaders({100, 100, 100});
        fTable->ColumnAt(2)->fMinWidth = c.minWidth;
        fTable->ColumnAt(2)->fMaxWidth = c.maxWidth;
        const PF_Point boundary = BoundaryOf(0);
        Press(boundary);
        for (int step = 1; step <= 3; ++step)
            DragTo(PF_Point(boundary.x + c.dx * step / 3, 5));
        ReleaseAt(PF_Point(boundary.x + c.dx, 5));
        EXPECT_EQ(Widths(), c.widths);
    }
}

TEST_F(PF_HeaderTest, DraggedHeadersReorderTheColumnsAndHiddenHeadersGo)
{
    Fill({"a"});
    PF_Table* table = Open(302, 200, {100, 100, 100}, false, false, true);
    table->SetHeaderOptions(true, 0, false);
    table->SetDisplaysColumnHeaders(false);
    table->SetDisplaysColumnHeaders(true);
    table->Redraw();
    PF_TableColumn* first = table->ColumnAt(0);
    Press(PF_Point(50, 5));
    DragTo(PF_Point(120, 5));
    DragTo(PF_Point(250, 5));
    ReleaseAt(PF_Point(250, 5));
    EXPECT_EQ(table->ColumnAt(2), first);
    EXPECT_STREQ(table->ColumnAt(0)->fIdentifier.Buffer(), "c1");
    table->SetDisplaysColumnHeaders(false);
    EXPECT_EQ(table->HeaderBar(), nullptr);
    EXPECT_EQ(table->RowsArea().top, 1);
}

// While a header is dragged it follows the pointer over the others, and a
// neighbour whose middle it passes makes way; the release puts it where the
// drag has gone past half of a neighbour.
TEST_F(PF_HeaderTest, ADraggedHeaderFollowsThePointerAndLandsPastHalfANeighbour)
{
    const rgb_color saved[3] = {PF_ColorOps::WidgetFill, PF_ColorOps::WidgetOutline, PF_ColorOps::WindowBackground};
    PF_ColorOps::WidgetFill = {204, 204, 204, 255};
    PF_ColorOps::WidgetOutline = {123, 123, 123, 255};
    PF_ColorOps::WindowBackground = {207, 207, 207, 255};
    auto reorderable = [this] {
        PF_Table* table = OpenWithHeaders({100, 100, 100});
        table->SetHeaderOptions(true, 0, false);
        table->SetDisplaysColumnHeaders(false);
        table->SetDisplaysColumnHeaders(true);
        table->Redraw();
        return table;
    };
    PF_Table* table = reorderable();
    auto* layer = static_cast<PF_LoggingLayer*>(table->Layer());
    const int middle = Bar()->TabHeight() / 2;
    auto isOutline = [&](int x) { return ImagePixel(layer->Image(), x, middle) == Opaque(PF_ColorOps::WidgetOutline); };
    EXPECT_FALSE(isOutline(71));
    Press(PF_Point(50, 5));
    DragTo(PF_Point(120, 5));
    EXPECT_TRUE(isOutline(71)) << "the dragged header's left edge, 70 pixels on";
    EXPECT_TRUE(isOutline(171)) << "and its right edge";
    EXPECT_FALSE(isOutline(201 - 100 + 50)) << "the second header made way to the left";
    EXPECT_EQ(ImagePixel(layer->Image(), 185, middle), Opaque(PF_ColorOps::WindowBackground))
        << "the place it left is empty";
    ReleaseAt(PF_Point(120, 5));
    EXPECT_FALSE(isOutline(71)) << "back in the row";
    EXPECT_STREQ(table->ColumnAt(1)->fIdentifier.Buffer(), "c0");

    const struct {
        const char* name;
        int from, to;
        const char* dragged;
        int landsAt;
    } cases[] = {
        {"right by more than half the neighbour", 10, 70, "c0", 1},
        {"right by less than half the neighbour", 90, 130, "c0", 0},
        {"left by more than half the neighbour", 290, 230, "c2", 1},
        {"over two neighbours", 50, 260, "c0", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table = reorderable();
        Press(PF_Point(c.from, 5));
        DragTo(PF_Point((c.from + c.to) / 2, 5));
        DragTo(PF_Point(c.to, 5));
        ReleaseAt(PF_Point(c.to, 5));
        EXPECT_STREQ(table->ColumnAt(c.landsAt)->fIdentifier.Buffer(), c.dragged);
    }
    PF_ColorOps::WidgetFill = saved[0];
    PF_ColorOps::WidgetOutline = saved[1];
    PF_ColorOps::WindowBackground = saved[2];
}

// A column taken out while a header is dragged ends the drag, and the sort
// column stays the column it was, wherever the others went.
TEST_F(PF_HeaderTest, AColumnRemovedDuringAHeaderDragEndsTheDragAndKeepsTheSortColumn)
{
    Fill({"a"});
    PF_Table* table = OpenWithHeaders({70, 70, 70, 70});
    table->SetHeaderOptions(true, 0, false);
    table->SetDisplaysColumnHeaders(false);
    table->SetDisplaysColumnHeaders(true);
    table->Redraw();
    PF_TableColumn* dragged = table->ColumnAt(1);
    Press(PF_Point(100, 5));
    DragTo(PF_Point(150, 5));
    DragTo(PF_Point(220, 5));
    table->RemoveColumn(table->ColumnAt(0), false);
    DragTo(PF_Point(230, 5));
    ReleaseAt(PF_Point(230, 5));
    std::vector<std::string> order;
    for (int i = 0; i < table->CountColumns(); ++i)
        order.emplace_back(table->ColumnAt(i)->fIdentifier.Buffer());
    EXPECT_EQ(order, (std::vector<std::string> {"c1", "c2", "c3"}));
    EXPECT_EQ(Bar()->ColumnAt(Bar()->ActiveTab()), dragged);
}

TEST_F(PF_HeaderTest, TheCursorOverABoundaryShowsWhichWayTheColumnCanGo)
{
    PF_Cursor* saved[3] = {PF_Cursor::hResizeCursor, PF_Cursor::hResizeLeftCursor, PF_Cursor::hResizeRightCursor};
    PF_Cursor both("both", 8, 8), left("left", 8, 8), right("right", 8, 8);
    PF_Cursor::hResizeCursor = &both;
    PF_Cursor::hResizeLeftCursor = &left;
    PF_Cursor::hResizeRightCursor = &right;
    PF_Table* table = OpenWithHeaders({100, 100, 100}, true);
    table->ColumnAt(1)->fResizeFlags = 0;
    table->ColumnAt(2)->fMinWidth = 100;
    table->ColumnAt(0)->fMaxWidth = 100;
    const struct {
        const char* name;
        int tab;
        PF_Cursor* cursor;
    } cases[] = {
        {"at its maximum: shrink only", 0, &left},
        {"not resizable: no zone", 1, nullptr},
        {"at its minimum: grow only", 2, &right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fWindow->OnMouseMove(OnBar(BoundaryOf(c.tab)), 0, nullptr);
        EXPECT_EQ(Bar()->Cursor(), c.cursor);
    }
    table->ColumnAt(2)->fMinWidth = 10;
    fWindow->OnMouseMove(OnBar(BoundaryOf(2)), 0, nullptr);
    EXPECT_EQ(Bar()->Cursor(), &both);
    fWindow->OnMouseMove(PF_Point(50, 5), 0, nullptr);
    EXPECT_EQ(Bar()->Cursor(), nullptr) << "away from the boundaries";
    PF_Cursor application("application", 7, 7);
    PF_ColumnHeaderBar::gResizeCursor = &application;
    fWindow->OnMouseMove(OnBar(BoundaryOf(2)), 0, nullptr);
    EXPECT_EQ(Bar()->Cursor(), &application) << "the application's cursor before the splitter's";
    PF_ColumnHeaderBar::gResizeCursor = nullptr;
    PF_Cursor::hResizeCursor = saved[0];
    PF_Cursor::hResizeLeftCursor = saved[1];
    PF_Cursor::hResizeRightCursor = saved[2];
}

TEST_F(PF_HeaderTest, APressedTabLooksPressedOnlyWhileThePointerStaysOverIt)
{
    OpenWithHeaders({100, 100, 100});
    Press(PF_Point(150, 5));
    // The theme gives both ends of the tab gradient one colour; distinct ends
    // show which way round the tab is drawn.
    const rgb_color first {200, 0, 0, 255}, second {0, 0, 200, 255};
    const struct {
        const char* name;
        PF_Point pointer;
        bool pressed;
    } cases[] = {
        {"over the pressed tab", PF_Point(150, 5), true},
        {"dragged down off the header", PF_Point(150, 60), false},
        {"over the tab beside it", PF_Point(50, 5), false},
        {"back over the pressed tab", PF_Point(190, 8), true},
    };
    const int left = Bar()->TabLeft(1);
    const PF_Rect bar = Bar()->LayerFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DragTo(c.pointer);
        Bar()->fTabColor1 = first;
        Bar()->fTabColor2 = second;
        Bar()->DrawTab(PF_Rect(left, 0, left + 100, Bar()->TabHeight()), Bar()->ViewGraphics(), 1, false);
        const PF_TestPixel top = ImagePixel(fWindow->LayerAt(0)->Image(), bar.left + left + 50, bar.top + 1);
        EXPECT_EQ(top.b > top.r, c.pressed) << "the gradient starts from the second colour while pressed";
    }
    ReleaseAt(PF_Point(190, 8));
}

TEST_F(PF_HeaderTest, AFieldFocusedByAPressKeepsTheCursorOverTheBoundariesUntilTheNextPress)
{
    PF_Cursor* saved = PF_Cursor::hResizeCursor;
    PF_Cursor both("both", 8, 8);
    PF_Cursor::hResizeCursor = &both;
    PF_Table* table = OpenWithHeaders({100, 100, 100});
    table->SetShape(302, 150);
    auto* field = new PF_TextControl(100, "name", 0, PF_TextControl::FIELD_TEXT, 0);
    fWindow->LayerAt(0)->AddChild(field);
    field->MoveTo(10, 170);
    const PF_Rect where = field->LayerFrame();
    const PF_Point inField(where.left + 5, where.top + 3);
    Press(inField);
    ReleaseAt(inField);
    ASSERT_TRUE(field->HasFocus());
    fWindow->OnMouseMove(BoundaryOf(0), 0, nullptr);
    EXPECT_EQ(Bar()->Cursor(), nullptr) << "the field keeps the pointer";
    Click(PF_Point(50, 5));
    fWindow->OnMouseMove(BoundaryOf(0), 0, nullptr);
    EXPECT_EQ(Bar()->Cursor(), &both) << "the next press ends it";
    PF_Cursor::hResizeCursor = saved;
}

// The owner's sort column, chosen before the headers were first drawn (or
// while they were hidden), still leads the sort once the bar is made: the
// first column's key does not push in front of it, nor pile up.
TEST_F(PF_HeaderTest, TheSortColumnChosenBeforeTheHeadersKeepsLeadingTheSort)
{
    Fill({"b", "c", "a"});
    PF_Table* table = Open(302, 200, {100, 100, 100}, false, false, false);
    table->ColumnAt(1)->fSortDescriptor.fAscending = false;
    table->SetActiveColumn(table->ColumnAt(1));
    ASSERT_EQ(Shown(), (std::vector<std::string> {"c", "b", "a"}));
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        table->SetDisplaysColumnHeaders(true);
        table->Redraw();
        ASSERT_NE(Bar(), nullptr);
        EXPECT_EQ(Bar()->ActiveTab(), 1);
        table->ReloadData();
        EXPECT_EQ(Shown(), (std::vector<std::string> {"c", "b", "a"}));
        EXPECT_STREQ(table->SortDescriptors().front()->Buffer(), "key1");
        EXPECT_EQ(table->SortDescriptors().size(), 1u);
        table->SetDisplaysColumnHeaders(false);
    }
}

// The table's delegate hears of a resize, a double-clicked boundary or new
// column order while the press is under way, and the owner of a click on a
// header; either may close what holds the table: the bar stops there.
TEST_F(PF_HeaderTest, ATableClosedFromAHeaderChangeIsLeftAlone)
{
    constexpr int kHeaderClicked = 14005;
    const struct {
        const char* call;
        std::function<void()> run;
    } cases[] = {
        {"resized",
         [this] {
             const PF_Point boundary = BoundaryOf(0);
             Press(boundary);
             DragTo(PF_Point(boundary.x + 20, 5));
         }},
        {"autosize",
         [this] {
             const PF_Point boundary = BoundaryOf(0);
             Press(boundary);
             ReleaseAt(boundary);
             Press(boundary, true);
             ReleaseAt(boundary, true);
         }},
        {"reordered",
         [this] {
             Press(PF_Point(50, 5));
             DragTo(PF_Point(120, 5));
             DragTo(PF_Point(250, 5));
             ReleaseAt(PF_Point(250, 5));
         }},
        {"clicked",
         [this] {
             Press(PF_Point(150, 5));
             ReleaseAt(PF_Point(150, 5));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        Fill({"a"});
        PF_Table* table = OpenWithHeaders({100, 100, 100});
        table->SetHeaderOptions(true, kHeaderClicked, false);
        table->SetDisplaysColumnHeaders(false);
        table->SetDisplaysColumnHeaders(true);
        table->Redraw();
        const auto close = [this, &c](const std::string& call) {
            if (call != c.call || !fTable)
                return;
            fTable->Layer()->RemoveChild(fTable);
            delete fTable;
            fTable = nullptr;
        };
        fSource.fInside = [&close](const std::string& call, PF_Object*) { close(call); };
        auto* owner = static_cast<PF_LoggingLayer*>(table->Layer());
        owner->fHeard = [&close](int what) {
            if (what == kHeaderClicked)
                close("clicked");
        };
        c.run();
        fSource.fInside = nullptr;
        owner->fHeard = nullptr;
        EXPECT_EQ(fTable, nullptr) << "the table's delegate or owner was told";
    }
}

// The header bar hands the keys it is given to its table.
TEST_F(PF_HeaderTest, KeysGivenToTheHeadersActOnTheTable)
{
    Fill({"a", "b", "c"});
    OpenWithHeaders({100, 100, 100});
    Click(RowPoint(0));
    ASSERT_EQ(SelectedNames(), (std::vector<std::string> {"a"}));
    const std::pair<int, const char*> steps[] = {{PF_Key::Down, "b"}, {PF_Key::Down, "c"}, {PF_Key::Up, "b"}};
    for (const auto& [key, selected] : steps) {
        SCOPED_TRACE(selected);
        Bar()->OnKeyDown(key, 0, key);
        Bar()->OnKeyUp(key, 0, key);
        EXPECT_EQ(SelectedNames(), (std::vector<std::string> {selected}));
    }
}

// Columns that keep their widths scroll with the rows while one is resized:
// the column follows the pointer's own motion, however far the headers
// scroll meanwhile, and headers and rows stay together. Narrowed at the
// scrolled end, the last header stays at the bar's visible right edge;
// widened past that edge, the headers scroll along with the boundary.
TEST_F(PF_HeaderTest, AColumnResizedWhileTheHeadersScrollFollowsThePointer)
{
    const struct {
        const char* name;
        int column;
        bool scrolledToEnd;
        int dx;
        std::vector<int> widths;
    } cases[] = {
        {"the last column narrowed at the end", 2, true, -100, {200, 200, 100}},
        {"the first column widened past the edge", 0, false, 130, {330, 200, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fRoot.fChildren.clear();
        Fill({"a"});
        PF_Table* table = OpenWithHeaders({200, 200, 200}, true);
        table->SetWantsScrollBars(true, true);
        table->_DisplayHScroll(true);
        table->Redraw();
        PF_ScrollBar* bar = table->HorizontalScrollBar();
        ASSERT_NE(bar, nullptr);
        if (c.scrolledToEnd)
            bar->SetValue(bar->GetRange().y, true, true);
        const int visibleRight = Bar()->Width() - 1;
        const PF_Point boundary(std::min(BoundaryOf(c.column).x - Bar()->ScrollOffset(), visibleRight), 5);
        Press(boundary);
        const int steps = std::abs(c.dx);
        for (int step = 1; step <= steps; ++step)
            DragTo(PF_Point(boundary.x + c.dx * step / steps, 5));
        ReleaseAt(PF_Point(boundary.x + c.dx, 5));
        EXPECT_EQ(Widths(), c.widths);
        if (c.scrolledToEnd) {
            EXPECT_EQ(Bar()->TabLeft(3) - 1 - Bar()->ScrollOffset(), visibleRight);
        }
        EXPECT_EQ(bar->Value(), Bar()->ScrollOffset());
        EXPECT_EQ(table->RectForRow(0).left, table->RowsArea().left - Bar()->ScrollOffset());
    }
}

// Columns wider together than the table scroll with the rows, their headers
// with them: also columns that do not keep their widths but cannot be
// narrowed to fit, and columns scrolled to their end when the vertical bar
// goes and leaves its strip to them.
TEST_F(PF_HeaderTest, HeadersScrollWithRowsWiderThanTheTable)
{
    const struct {
        const char* name;
        bool keepWidths;
        int minWidth;
        int rows, rowsAtTheEnd;
    } cases[] = {
        {"widths kept", true, 10, 1, 1},
        {"at their minimum widths", false, 150, 1, 1},
        {"widths kept, the vertical bar gone", true, 10, 40, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fRoot.fChildren.clear();
        for (int r = 0; r < c.rows; ++r)
            fSource.fRoot.Add("r" + std::to_string(r));
        PF_Table* table = Open(302, 200, {150, 150, 150}, false, c.keepWidths, true);
        for (int i = 0; i < table->CountColumns(); ++i)
            table->ColumnAt(i)->fMinWidth = c.minWidth;
        table->SetWantsScrollBars(true, true);
        table->_DisplayHScroll(true);
        table->Redraw();
        PF_ScrollBar* bar = table->HorizontalScrollBar();
        ASSERT_NE(bar, nullptr);
        bar->SetValue(bar->GetRange().y, true, true);
        fSource.fRoot.fChildren.resize(static_cast<size_t>(c.rowsAtTheEnd));
        table->ReloadData();
        table->Redraw();
        ASSERT_EQ(table->VerticalScrollBar() != nullptr, c.rowsAtTheEnd > 30);
        ASSERT_GT(bar->Value(), 0);
        EXPECT_EQ(Bar()->ScrollOffset(), bar->Value());
        EXPECT_EQ(Bar()->TabLeft(3) - 1 - Bar()->ScrollOffset(), Bar()->Width() - 1) << "the last header ends at the edge";
        EXPECT_EQ(table->RectForRow(0).left, table->RowsArea().left - Bar()->ScrollOffset());
    }
}

// Hiding the sort column (the column menus of the layers panel and the export
// queue) makes the column the arrow moves to lead the sort, so that a click on
// it reverses the order as on any sort column.
TEST_F(PF_HeaderTest, TheColumnTheArrowMovesToWhenTheSortColumnGoesLeadsTheSort)
{
    Fill({"b", "c", "a"});
    PF_Table* table = OpenWithHeaders({100, 100, 100});
    Click(PF_Point(150, 5));
    Click(PF_Point(150, 5));
    ASSERT_EQ(Shown(), (std::vector<std::string> {"c", "b", "a"}));
    table->RemoveColumn(table->ColumnAt(1), false);
    ASSERT_EQ(Bar()->ActiveTab(), 0);
    EXPECT_EQ(table->ActiveColumn(), table->ColumnAt(0));
    ASSERT_FALSE(table->SortDescriptors().empty());
    EXPECT_STREQ(table->SortDescriptors().front()->Buffer(), "key0");
    EXPECT_EQ(Shown(), (std::vector<std::string> {"a", "b", "c"})) << "sorted as its arrow shows";
    Click(PF_Point(50, 5));
    EXPECT_EQ(Shown(), (std::vector<std::string> {"c", "b", "a"})) << "a click on it reverses the order";
}


// The sort column alone shows the arrow at its right end, pointing up while
// the order ascends and down once a second click reverses it.
TEST_F(PF_HeaderTest, TheSortColumnsArrowPointsTheWayTheRowsGo)
{
    OpenWithHeaders({100, 100, 100});
    // The widths of the marked runs in the rows of a tab's arrow box, top to
    // bottom; rows without a mark are left out.
    const auto arrowRows = [this](int tab) {
        const PF_Rect bar = Bar()->LayerFrame();
        const int right = Bar()->TabLeft(tab) + 100;
        const PF_TestPixel fill = ImagePixel(fWindow->LayerAt(0)->Image(), bar.left + right - 20, bar.top + 2);
        std::vector<int> widths;
        for (int y = 1; y < Bar()->TabHeight(); ++y) {
            int first = -1, last = -1;
            for (int x = right - 12; x <= right - 3; ++x) {
                const PF_TestPixel p = ImagePixel(fWindow->LayerAt(0)->Image(), bar.left + x, bar.top + y);
                if (std::abs(p.r - fill.r) + std::abs(p.g - fill.g) + std::abs(p.b - fill.b) > 60) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            if (first >= 0)
                widths.push_back(last - first + 1);
        }
        return widths;
    };
    const struct {
        const char* name;
        bool up;
    } clicks[] = {{"a first click: ascending", true}, {"a second click: descending", false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        Click(PF_Point(150, 5));
        EXPECT_TRUE(arrowRows(0).empty());
        EXPECT_TRUE(arrowRows(2).empty());
        const std::vector<int> rows = arrowRows(1);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows.front() < rows.back(), c.up) << "the point is narrower than the base";
        EXPECT_EQ(rows.front() > rows.back(), !c.up);
    }
}
