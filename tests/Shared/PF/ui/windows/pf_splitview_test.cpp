// The split view: the default split, positions kept within the panes'
// bounds, collapsing, dragging the splitters with the pointer, and the
// splitter drawing.
#include "pf_splitview.h"

#include "pf_controls_fixture.h"
#include "pf_cursor.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A pane with the bounds a test gives it.
class BoundedPane : public PF_View {
public:
    // The default bounds, 1 to 64000 pixels each way, leave the layout practically free. Tests
    // change fMin and fMax afterwards, and the new bounds count from the next layout on.
    explicit BoundedPane(PF_Point min = PF_Point(1, 1), PF_Point max = PF_Point(64000, 64000))
        : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fMin(min), fMax(max)
    {
    }
    PF_Point MinSize() override { return fMin; }
    PF_Point MaxSize() override { return fMax; }
    PF_Point fMin, fMax;
};

}  // namespace

class PF_SplitViewTest : public PF_ControlsTest {
protected:
    // A stacked split view filling a width x height panel.
    PF_SplitView* Split(int width, int height, int thickness, int panes)
    {
        // The layer and the panel are sized along with the split view, so that points inside it
        // can be reached with the pointer.
        fLayer->SetShape(width, height);
        fPanel->SetShape(width, height);
        auto* split = new PF_SplitView(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        split->SetShape(width, height);
        split->SetThickness(thickness);
        fPanel->AddChild(split);
        // The panes belong to the split view; fPanes only points at them. A test that deletes the
        // split view must therefore clear fPanes, also because a second call here appends to the
        // same list.
        for (int i = 0; i < panes; ++i) {
            fPanes.push_back(new BoundedPane());
            split->AddChild(fPanes.back());
        }
        split->AdjustSubviews();
        return split;
    }
    std::vector<BoundedPane*> fPanes;
};

TEST_F(PF_SplitViewTest, TheDefaultSplitGivesEqualPanesLessHalfTheThickness)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    ASSERT_EQ(split->SplitCount(), 1);
    // Positions are percentages of the height, here 4.01 pixels per percent. Half of 401 is 200.5,
    // less half the thickness (5 / 2 = 2 in whole pixels) leaves 198.5, and the splitter's top row
    // is 199.
    EXPECT_FLOAT_EQ(split->SplitPositions()[0], 50.0f - 2.0f / 4.01f);
    EXPECT_EQ(split->SplitterRects()[0], PF_Rect(0, 199, 99, 203));
    EXPECT_EQ(fPanes[0]->Frame(), PF_Rect(0, 0, 99, 198)) << "199 rows high";
    // The second pane starts on the splitter's bottom row, 203, and ends at 399, while the view's
    // own last row is 400.
    EXPECT_EQ(fPanes[1]->Frame(), PF_Rect(0, 203, 99, 399)) << "197 rows high from row 203";

    // A third pane resets the split to equal thirds, the two splitters' ten
    // rows shared among the three panes: none of them is more than a row
    // shorter than another.
    split->AddChild(new BoundedPane());
    // The count already follows the new child here, before the layout is run.
    ASSERT_EQ(split->SplitCount(), 2);
    split->AdjustSubviews();
    EXPECT_EQ(split->SplitterRects()[0], PF_Rect(0, 131, 99, 135));
    EXPECT_EQ(split->SplitterRects()[1], PF_Rect(0, 266, 99, 270));
    const PF_View* third = split->Children().back();
    EXPECT_EQ(fPanes[0]->Frame(), PF_Rect(0, 0, 99, 130)) << "131 rows";
    EXPECT_EQ(fPanes[1]->Frame(), PF_Rect(0, 135, 99, 265)) << "131 rows";
    EXPECT_EQ(third->Frame(), PF_Rect(0, 270, 99, 399)) << "130 rows";
    // Fewer than two panes: no splitter.
    PF_View* last = split->Children().back();
    // RemoveChild only detaches the pane, so the caller has to delete it.
    split->RemoveChild(last);
    delete last;
    split->RemoveChild(fPanes[1]);
    delete fPanes[1];
    EXPECT_EQ(split->SplitCount(), 0);
}

TEST_F(PF_SplitViewTest, PositionsAreKeptWithinTheExtentAndThePanesBounds)
{
    PF_SplitView* split = Split(100, 401, 5, 3);
    for (BoundedPane* pane : fPanes)
        pane->fMin = PF_Point(0, 0);
    split->Children().back()->SetShape(100, 100);
    fPanes[1]->fMax = PF_Point(64000, 50);
    // The splitter's thickness in percent: 5 / 4.01 is about 1.247. In the last case below the
    // second position drops from 99.9 to about 98.653, and the first from 99.5 to about 97.256. In
    // the first case the middle pane's limit of 50 pixels pulls the second position from 30 down
    // to about 12.469.
    const float thick = 5.0f / 4.01f;
    const struct {
        float first, second;
        float wantFirst, wantSecond;
    } cases[] = {
        {-3.0f, 30.0f, 0.0f, 50.0f / 4.01f},  // raised to 0; the middle pane kept to 50 pixels
        {10.0f, 20.0f, 10.0f, 20.0f},         // already fine
        // Near the end: the panes after each splitter get at least the room of
        // the splitter before them, taken from the panes before.
        {99.5f, 99.9f, 99.5f - 9.0f / 4.01f, 99.9f - thick},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const float positions[] = {c.first, c.second};
        split->SetSplitPositions(positions, 2);
        EXPECT_NEAR(split->SplitPositions()[0], c.wantFirst, 1e-4);
        EXPECT_NEAR(split->SplitPositions()[1], c.wantSecond, 1e-4);
    }
    // A count that does not match the panes brings back the default split.
    const float one[] = {30.0f};
    // Three panes need two positions, so a single one is not used.
    split->SetSplitPositions(one, 1);
    EXPECT_EQ(split->SplitCount(), 2);
}

TEST_F(PF_SplitViewTest, ACollapsiblePaneWithoutRoomForItsMinimumGoesOutOfSight)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    // This flag is what lets a pane collapse. At the default split the second pane has 197 rows,
    // fewer than the 300 it needs, so it is moved to (10000, 10000) and the splitter goes to 401 -
    // 5 = 396.
    fPanes[1]->SetIsSplitView(true);
    fPanes[1]->fMin = PF_Point(1, 300);
    split->AdjustSubviews();
    EXPECT_EQ(fPanes[1]->Frame().left, 10000);
    EXPECT_EQ(fPanes[1]->Frame().top, 10000);
    EXPECT_EQ(split->SplitterRects()[0], PF_Rect(0, 396, 99, 400)) << "the splitter at the far edge";
    EXPECT_EQ(fPanes[0]->Frame(), PF_Rect(0, 0, 99, 395));

    // Not collapsible: the pane takes its minimum from the pane before it.
    fPanes[1]->SetIsSplitView(false);
    // Half of the height would again leave too little for 300 rows. The splitter moves up to 401 -
    // 5 - 300 = 96 instead, and the second pane gets rows 100 to 399.
    const float middle[] = {50.0f};
    split->SetSplitPositions(middle, 1);
    EXPECT_EQ(split->SplitterRects()[0].top, 96);
    EXPECT_EQ(fPanes[1]->Frame(), PF_Rect(0, 100, 99, 399));
}

TEST_F(PF_SplitViewTest, DraggingASplitterMovesItWithinItsRange)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    fPanes[0]->fMin = PF_Point(1, 40);
    fPanes[1]->fMin = PF_Point(1, 60);
    // The press is two rows below the splitter's top, 199, but a drag puts the top at the
    // pointer's own row: moving to 150 gives top 150, not 148.
    const PF_Point grab = InWindow(split, 50, 201);
    Down(grab);
    EXPECT_EQ(split->DraggedSplitter(), 0);
    MoveHeld(InWindow(split, 50, 150));
    EXPECT_EQ(split->SplitterRects()[0].top, 150);
    EXPECT_EQ(fPanes[0]->Height(), 150);
    // Past either end the splitter stops at the end of its range.
    MoveHeld(InWindow(split, 50, -100));
    EXPECT_EQ(split->SplitterRects()[0].top, 40) << "the first pane's minimum";
    MoveHeld(InWindow(split, 50, 900));
    EXPECT_EQ(split->SplitterRects()[0].top, 400 - 5 - 60) << "room for the thickness and the second pane";
    Up(InWindow(split, 50, 900));
    EXPECT_EQ(split->DraggedSplitter(), -1);

    // A move smaller than a millionth of a percent changes nothing.
    const float before = split->SplitPositions()[0];
    // The splitter is pressed, held and released on its own top row, so the drag asks for the
    // place it already has. The float is compared exactly, which catches even a rounding drift.
    Down(InWindow(split, 50, split->SplitterRects()[0].top));
    MoveHeld(InWindow(split, 50, split->SplitterRects()[0].top));
    Up(InWindow(split, 50, split->SplitterRects()[0].top));
    EXPECT_EQ(split->SplitPositions()[0], before);
}

TEST_F(PF_SplitViewTest, TheCursorShowsWhichWaysTheSplitterCanStillGo)
{
    // The cursors are static and shared with other tests, and the replacements live on this stack,
    // so the old pointers are put back at the end.
    PF_Cursor* saved[] = {PF_Cursor::vResizeCursor, PF_Cursor::vResizeUpCursor, PF_Cursor::vResizeDownCursor};
    PF_Cursor both("both", 8, 8), up("up", 8, 8), down("down", 8, 8);
    PF_Cursor::vResizeCursor = &both;
    PF_Cursor::vResizeUpCursor = &up;
    PF_Cursor::vResizeDownCursor = &down;
    PF_SplitView* split = Split(100, 401, 5, 2);
    fPanes[0]->fMin = PF_Point(1, 40);
    fPanes[1]->fMin = PF_Point(1, 60);
    // Moves without a button held: the cursor shows both ways even before anything is dragged.
    fWindow->OnMouseMove(InWindow(split, 50, 201), 0, nullptr);
    EXPECT_EQ(fWindow->ViewCursor(), &both) << "hovering: either way";
    Down(InWindow(split, 50, 201));
    // The splitter's top can go from 40 to 335. Row -50 stops at 40, where only down is left, and
    // row 40 itself counts as that end too. Row 900 stops at 335, where only up is left.
    const struct {
        int y;
        PF_Cursor* cursor;
    } moves[] = {{150, &both}, {-50, &down}, {40, &down}, {900, &up}, {200, &both}};
    for (const auto& m : moves) {
        MoveHeld(InWindow(split, 50, m.y));
        EXPECT_EQ(fWindow->ViewCursor(), m.cursor) << m.y;
    }
    Up(InWindow(split, 50, 200));
    // Row 20 is over the first pane, where the split view asks for no cursor of its own.
    fWindow->OnMouseMove(InWindow(split, 50, 20), 0, nullptr);
    EXPECT_EQ(split->Cursor(), nullptr);
    PF_Cursor::vResizeCursor = saved[0];
    PF_Cursor::vResizeUpCursor = saved[1];
    PF_Cursor::vResizeDownCursor = saved[2];
}

// The application's splitter cursors stand before the framework's own.
TEST_F(PF_SplitViewTest, TheApplicationsSplitterCursorsComeFirst)
{
    // All six framework cursors are set to the same object, so falling back to any of them would
    // show as a pointer different from the three expected.
    PF_Cursor framework("framework", 8, 8), both("both", 7, 7), towardsStart("start", 7, 7), towardsEnd("end", 7, 7);
    PF_Cursor** const frameworkCursors[] = {&PF_Cursor::hResizeCursor, &PF_Cursor::hResizeLeftCursor,
                                            &PF_Cursor::hResizeRightCursor, &PF_Cursor::vResizeCursor,
                                            &PF_Cursor::vResizeUpCursor, &PF_Cursor::vResizeDownCursor};
    PF_Cursor* saved[std::size(frameworkCursors)];
    for (size_t i = 0; i < std::size(frameworkCursors); ++i) {
        saved[i] = *frameworkCursors[i];
        *frameworkCursors[i] = &framework;
    }
    // Pointers to the static cursor pointers, so that one loop can set, test and clear both the
    // stacked and the sideways set.
    const struct {
        bool sideBySide;
        PF_Cursor **both, **towardsStart, **towardsEnd;
    } cases[] = {
        {false, &PF_SplitView::gVResizeCursor, &PF_SplitView::gVResizeUpCursor, &PF_SplitView::gVResizeDownCursor},
        {true, &PF_SplitView::gHResizeCursor, &PF_SplitView::gHResizeLeftCursor, &PF_SplitView::gHResizeRightCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sideBySide);
        *c.both = &both;
        *c.towardsStart = &towardsStart;
        *c.towardsEnd = &towardsEnd;
        // The view is square, so position 201 along either axis falls on the splitter. Split lays
        // the panes out stacked, which is why the layout runs again after the direction changes.
        PF_SplitView* split = Split(401, 401, 5, 2);
        split->SetSideBySide(c.sideBySide);
        split->AdjustSubviews();
        // Turns a distance along the split direction into a window point, with 50 across it.
        const auto at = [&](int along) {
            return InWindow(split, c.sideBySide ? along : 50, c.sideBySide ? 50 : along);
        };
        fWindow->OnMouseMove(at(201), 0, nullptr);
        EXPECT_EQ(fWindow->ViewCursor(), &both);
        Down(at(201));
        // Held at the start of the range, the splitter can only go towards the end, so that cursor
        // is expected; at the far end it is the other way round.
        MoveHeld(at(-50));
        EXPECT_EQ(fWindow->ViewCursor(), &towardsEnd);
        MoveHeld(at(900));
        EXPECT_EQ(fWindow->ViewCursor(), &towardsStart);
        // The drag ends before the split view is deleted, and the application's cursors go back to
        // null because they point at objects on this stack.
        Up(at(900));
        *c.both = *c.towardsStart = *c.towardsEnd = nullptr;
        // The panes are deleted with their split view, so the pointers to them must be dropped
        // before the next round fills the list again.
        fPanel->RemoveChild(split);
        delete split;
        fPanes.clear();
    }
    // The framework's own cursors come back before the local ones go out of scope.
    for (size_t i = 0; i < std::size(frameworkCursors); ++i)
        *frameworkCursors[i] = saved[i];
}

TEST_F(PF_SplitViewTest, OnlyThePrimaryButtonOnASplitterStartsADrag)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    const PF_Point grab = InWindow(split, 50, 201);
    // Neither the press with button 2 nor the move after it may shift the splitter, whose top
    // stays at 199.
    fWindow->OnMouseDown(grab, 2, 0, nullptr);
    EXPECT_EQ(split->DraggedSplitter(), -1);
    fWindow->OnMouseMove(InWindow(split, 50, 100), 0, nullptr);
    fWindow->OnMouseUp(InWindow(split, 50, 100), 2, 0, nullptr);
    EXPECT_EQ(split->SplitterRects()[0].top, 199);
    // A press on a pane is the pane's.
    Down(InWindow(split, 50, 20));
    EXPECT_EQ(split->DraggedSplitter(), -1);
    Up(InWindow(split, 50, 20));
}

TEST_F(PF_SplitViewTest, ResizingKeepsTheSplitInPercent)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    const float before = split->SplitPositions()[0];
    // Resizing lays the panes out by itself, without AdjustSubviews. The percentage stays about
    // 49.501, and 8.01 pixels per percent turn it into 396.5, so the splitter starts at row 397.
    split->SetShape(200, 801);
    EXPECT_FLOAT_EQ(split->SplitPositions()[0], before);
    EXPECT_EQ(split->SplitterRects()[0], PF_Rect(0, 397, 199, 401));
}

TEST_F(PF_SplitViewTest, SidewaysSplittersAreVerticalBarsInTheWidgetColours)
{
    // The expected colour of each of the bar's five columns, from left to right. An entry left as
    // {} has alpha 0 and marks a column that is not compared, as with the three inner columns of
    // the flat style.
    const struct {
        int bevelled;
        rgb_color columns[5];
    } styles[] = {
        {0, {PF_ColorOps::WidgetOutline, {}, {}, {}, PF_ColorOps::WidgetShadow}},
        {1,
         {PF_ColorOps::WidgetOutline, PF_ColorOps::WidgetHighlight, PF_ColorOps::WidgetFill, PF_ColorOps::WidgetShadow,
          PF_ColorOps::WidgetOutline}},
    };
    fLayer->SetShape(300, 100);
    fPanel->SetShape(300, 100);
    auto* split = new PF_SplitView(FOLLOW_LEFT | FOLLOW_TOP);
    split->SetSideBySide(true);
    split->SetThickness(5);
    split->SetShape(301, 100);
    fPanel->AddChild(split);
    split->AddChild(new BoundedPane());
    split->AddChild(new BoundedPane());
    split->AdjustSubviews();
    const PF_Rect bar = split->SplitterRects()[0];
    // The width of 301 gives 150.5 - 2 = 148.5, so the bar starts at column 149 and, five columns
    // wide, ends at 153.
    ASSERT_EQ(bar, PF_Rect(149, 0, 153, 99));
    for (const auto& style : styles) {
        SCOPED_TRACE(style.bevelled);
        split->SetBevelled(style.bevelled);
        // The style only shows once the background is drawn again, so this must come before the
        // pixels are read.
        split->InitBackground();
        for (int i = 0; i < 5; ++i) {
            if (style.columns[i].a != 0) {
                EXPECT_EQ(PixelOf(split, bar.left + i, 50), Opaque(style.columns[i])) << i;
            }
        }
        // The middle column is outlined at both ends in either style, even though its inside is
        // not compared for the flat one.
        EXPECT_EQ(PixelOf(split, bar.left + 2, 0), Opaque(PF_ColorOps::WidgetOutline)) << "the top end";
        EXPECT_EQ(PixelOf(split, bar.left + 2, 99), Opaque(PF_ColorOps::WidgetOutline)) << "the bottom end";
    }
}

// The library panel's style: a bevelled bar across a stacked view, its ends
// outlined, and the frame around the whole view.
TEST_F(PF_SplitViewTest, StackedSplittersAreHorizontalBarsAndTheFrameOutlinesTheView)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    split->SetBevelled(1);
    split->SetFramed(true);
    split->InitBackground();
    const PF_Rect bar = split->SplitterRects()[0];
    ASSERT_EQ(bar, PF_Rect(0, 199, 99, 203));
    const rgb_color rows[] = {PF_ColorOps::WidgetOutline, PF_ColorOps::WidgetHighlight, PF_ColorOps::WidgetFill,
                              PF_ColorOps::WidgetShadow, PF_ColorOps::WidgetOutline};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PixelOf(split, 50, bar.top + i), Opaque(rows[i])) << "row " << i;
    EXPECT_EQ(PixelOf(split, 0, bar.top + 2), Opaque(PF_ColorOps::WidgetOutline)) << "the left end";
    EXPECT_EQ(PixelOf(split, 99, bar.top + 2), Opaque(PF_ColorOps::WidgetOutline)) << "the right end";
    // One point on each edge in the order top, bottom, left, right. Row 400 is the view's last
    // row, just past the second pane's bottom at 399, and the two side points keep clear of the
    // bar at rows 199 to 203.
    const struct {
        int x, y;
    } frame[] = {{50, 0}, {50, 400}, {0, 100}, {99, 300}};
    for (const auto& at : frame)
        EXPECT_EQ(PixelOf(split, at.x, at.y), Opaque(PF_ColorOps::WidgetOutline)) << at.x << ", " << at.y;
}

TEST_F(PF_SplitViewTest, AClonedSplitViewKeepsItsPanesSplitAndStyleButIsNotDragging)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    split->SetBevelled(1);
    split->SetFramed(true);
    const float third[] = {30.0f};
    split->SetSplitPositions(third, 1);
    // The clone is taken in the middle of a drag, so that the check on its dragged splitter below
    // means something.
    Down(InWindow(split, 50, split->SplitterRects()[0].top + 1));
    ASSERT_EQ(split->DraggedSplitter(), 0);

    // The clone has no parent to delete it, so the test owns it here.
    std::unique_ptr<PF_View> copy(split->Clone());
    auto* clone = dynamic_cast<PF_SplitView*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Frame(), split->Frame());
    EXPECT_EQ(clone->Children().size(), 2u);
    EXPECT_EQ(clone->SplitPositions(), split->SplitPositions());
    EXPECT_EQ(clone->SplitterRects(), split->SplitterRects());
    EXPECT_EQ(clone->Thickness(), 5);
    EXPECT_EQ(clone->Bevelled(), 1);
    EXPECT_TRUE(clone->IsFramed());
    EXPECT_FALSE(clone->IsSideBySide());
    EXPECT_EQ(clone->DraggedSplitter(), -1);
    // Ends the drag on the original, which the cloning left running.
    Up(InWindow(split, 50, 120));
}

// A split view laid out before it has any height, or given positions that
// are no numbers, keeps whole positions within the view: once it has its
// size the splitter lies inside it and the panes share the rest.
TEST_F(PF_SplitViewTest, NoSizeYetOrPositionsThatAreNoNumbersKeepTheSplitterInside)
{
    // The last value is an ordinary one: it covers a view without height whose position is valid.
    const float kNoNumbers[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::infinity(), 50.0f};
    for (const float given : kNoNumbers) {
        SCOPED_TRACE(given);
        // With a height of 0 there are no pixels to measure a percentage against, so the layout
        // must not turn the position into something that is not a number.
        PF_SplitView* split = Split(100, 0, 5, 2);
        split->SetSplitPositions(&given, 1);
        split->AdjustSubviews();
        EXPECT_TRUE(std::isfinite(split->SplitPositions()[0]));
        // Neither pane is marked as collapsible, yet both go out of sight, because no rows are
        // left for even their minimum of 1.
        for (const BoundedPane* pane : fPanes)
            EXPECT_EQ(pane->Frame().left, 10000) << "no room: out of sight";
        split->SetShape(100, 401);
        split->AdjustSubviews();
        const PF_Rect splitter = split->SplitterRects()[0];
        EXPECT_GE(splitter.top, 0);
        EXPECT_LE(splitter.bottom, 400);
        // Both edges are inclusive, so a difference of 4 is the full thickness of 5 rows.
        EXPECT_EQ(splitter.bottom - splitter.top, 4);
        fPanel->RemoveChild(split);
        delete split;
        fPanes.clear();
    }
}

TEST_F(PF_SplitViewTest, ACollapsiblePaneBetweenFixedOnesFoldsAwayWithoutThePanesOverlapping)
{
    PF_SplitView* split = Split(100, 300, 5, 3);
    fPanes[0]->fMin = PF_Point(1, 50);
    fPanes[1]->SetIsSplitView(true);
    fPanes[1]->fMin = PF_Point(1, 100);
    fPanes[2]->fMin = PF_Point(1, 50);
    // In a height of 300 these positions mean rows 30 and 60. The first splitter is pushed down to
    // row 50 by the first pane's minimum. The middle pane cannot have its 100 rows, so it folds
    // away and the second splitter follows directly at row 55, leaving rows 59 to 298 to the last
    // pane.
    const float cramped[] = {10.0f, 20.0f};
    split->SetSplitPositions(cramped, 2);
    EXPECT_EQ(split->SplitterRects()[0], PF_Rect(0, 50, 99, 54)) << "the first pane's minimum";
    EXPECT_EQ(split->SplitterRects()[1], PF_Rect(0, 55, 99, 59)) << "right after the first splitter";
    EXPECT_EQ(fPanes[0]->Frame(), PF_Rect(0, 0, 99, 49));
    EXPECT_EQ(fPanes[1]->Frame().left, 10000);
    EXPECT_EQ(fPanes[2]->Frame(), PF_Rect(0, 59, 99, 298));
}

// A field in another window holds the text focus; a press on a splitter takes
// it away, and the field's commit rebuilds the panel, putting a new split view
// in place of the one pressed: the press ends there and drags nothing.
TEST_F(PF_SplitViewTest, AFieldsCommitMayRebuildThePanelUnderAPressOnASplitter)
{
    PF_SplitView* split = Split(100, 401, 5, 2);
    fPanes.clear();  // they go with the split view
    PF_Wnd other;
    auto* otherLayer = new PF_LoggingLayer(200, 50);
    auto* field = new PF_TextControl(60, "12", 5, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP);
    otherLayer->AddChild(field);
    field->MoveTo(5, 5);
    other.AddLayer(otherLayer);
    struct Rebuild : public PF_Handler {
        // Acts as the application would when a value changes. The parent is fetched first because
        // it cannot be asked for once the old view is gone, and the new view gets the same size
        // and thickness, so its splitter lies under the same point.
        void HandleMessage(PF_Message*) override
        {
            PF_View* panel = fDoomed->Parent();
            panel->RemoveChild(fDoomed);
            delete fDoomed;
            fReplacement = new PF_SplitView(FOLLOW_LEFT | FOLLOW_TOP);
            fReplacement->SetShape(100, 401);
            fReplacement->SetThickness(5);
            panel->AddChild(fReplacement);
            fReplacement->AddChild(new BoundedPane());
            fReplacement->AddChild(new BoundedPane());
            fReplacement->AdjustSubviews();
        }
        PF_View* fDoomed = nullptr;
        PF_SplitView* fReplacement = nullptr;
    } rebuild;
    rebuild.fDoomed = split;
    field->fMessageTarget = &rebuild;
    // The field sits at (5, 5), so a click at (15, 10) lands in it and gives it the focus.
    other.OnMouseDown(PF_Point(15, 10), 1, 0, nullptr);
    other.OnMouseUp(PF_Point(15, 10), 1, 0, nullptr);
    ASSERT_TRUE(field->HasFocus());
    // Typing changes the text, so the field has something to commit when it loses the focus.
    other.OnKeyDown('7', 0, '7');

    // The point is worked out before the press, because split is deleted during it and may not be
    // used afterwards, not even for the release.
    const PF_Point grab = InWindow(split, 50, 201);
    Down(grab);
    ASSERT_NE(rebuild.fReplacement, nullptr) << "the commit ran";
    // The focused field is one global pointer shared by all windows, which is how a press in this
    // window ends the editing in the other.
    EXPECT_EQ(gFocusedTextControl, nullptr);
    EXPECT_EQ(rebuild.fReplacement->DraggedSplitter(), -1);
    Up(grab);
    // The release must do nothing to the new view either: rows 199 to 203 are where the default
    // split puts the splitter in a height of 401.
    EXPECT_EQ(rebuild.fReplacement->SplitterRects()[0], PF_Rect(0, 199, 99, 203)) << "still the default split";
}
