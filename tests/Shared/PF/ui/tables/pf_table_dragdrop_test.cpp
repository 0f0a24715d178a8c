// The table's drag and drop: drop zones on rows that can and cannot hold
// children, the positions offered to the data source, the drop message,
// auto-scroll every period near the edges, dragging out and moving rows.
#include "pf_table_fixture.h"

#include "pf_colorops.h"
#include "pf_dragdata.h"
#include "pf_font.h"
#include "pf_scrollbar.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QWidget>

namespace {

// A drag that allows every operation and carries one named item, so that an answer of 0 in the
// drop tests comes from the table or its data source and not from a limit set by the drag.
PFDragItemInfo AnyDrag()
{
    PFDragItemInfo info;
    info.fOperations = kPFDragOperationAll;
    info.fItems.push_back(PFDragItem {PFDragItem::kNamed, PF_String("application/x-test")});
    return info;
}

// Fills the payload with the dragged names.
class DraggingSource : public TableSource {
public:
    // The names are joined in the order the table hands the items over, each followed by a
    // semicolon, so one string shows both which rows are dragged and their order: rows a and c
    // give "a;c;". The payload is allocated here, and the tests that receive it take it into a
    // unique_ptr.
    bool BeginDrag(PF_Table*, PF_Point, unsigned int, std::vector<PF_Object*>& items, PF_DragData** data) override
    {
        std::string names;
        for (PF_Object* item : items)
            names += Of(item)->fName + ";";
        fDragged = names;
        *data = new PF_DragData(PF_DragData::kText, nullptr);
        (*data)->AddData(new PF_String(names.c_str()), static_cast<int64_t>(names.size() + 1));
        (*data)->fBadge = fBadge;
        return true;
    }
    std::string fDragged;
    // Copied into the payload at each BeginDrag, so a test can switch it between two drags of the
    // same source.
    bool fBadge = false;
};

// Answers only what every data source must: the tree and the cells' values.
class RequiredAnswersSource : public PF_TableDataSource {
public:
    int NumChildrenOfItem(PF_Table*, PF_Object* item) override { return static_cast<int>(Of(item)->fChildren.size()); }
    PF_Object* ChildOfItem(PF_Table*, int index, PF_Object* item) override
    {
        // The node keeps ownership of its children; the table gets a bare pointer that is good
        // only while the tree lives.
        return Of(item)->fChildren[static_cast<size_t>(index)].get();
    }
    PF_Object* ObjectValueForColumnItem(PF_Table*, PF_TableColumn*, PF_Object* item) override
    {
        // Hands out the address of a member of the node, so the value lives exactly as long as the
        // node does.
        return &Of(item)->fText;
    }
    // The table names the top level by a null item, which stands for fRoot here; without this the
    // first question for the top rows would dereference null. Any other item must be a TableNode,
    // since the cast is unchecked.
    TableNode* Of(PF_Object* item) { return item ? static_cast<TableNode*>(item) : &fRoot; }
    TableNode fRoot {"root"};
};

}  // namespace

// Whatever the source does not override is answered by the base class. Those default answers are
// tested here one after another: not expandable, not deletable, not draggable, no drop accepted.
TEST_F(PF_TableTest, ASourceOfTheRequiredAnswersAloneShowsAFlatListThatKeepsItsRowsAndTakesNoDrop)
{
    RequiredAnswersSource source;
    TableNode* a = source.fRoot.Add("a");
    a->Add("a1");
    source.fRoot.Add("b");
    PF_Table* table = Open(220, 300);
    table->SetDataSource(&source);
    table->SetDelegate(nullptr);
    table->ReloadData();
    // Only a and b show; a1 is in the tree, but its parent is not expandable.
    ASSERT_EQ(table->CountVisibleRows(), 2);
    EXPECT_FALSE(table->VisibleRowAt(0)->fExpandable);
    table->ExpandItem(a, true, false);
    EXPECT_EQ(table->CountVisibleRows(), 2) << "a row with children does not open";
    Click(RowPoint(0));
    Key(-4);
    EXPECT_EQ(table->CountRows(), 2) << "the delete key removes nothing";
    PF_Message details;
    details.Set("button", 1);
    fWindow->OnMouseDown(RowPoint(0), 1, 0, &details);
    // The press on row 0 and this move to row 1 with the button still down make up the gesture
    // that would start a drag if the source wanted one.
    fWindow->OnMouseMove(RowPoint(1), 0, &details);
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr) << "no drag starts";
    fWindow->OnMouseUp(RowPoint(1), 1, 0, &details);
    EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), RowPoint(1, 50), 0), 0);
    EXPECT_EQ(table->DropHighlightOperation(), PF_Table::kNoDrop);
    EXPECT_FALSE(table->DropTargetValidateDrop(AnyDrag(), RowPoint(1, 50), 0));
    EXPECT_FALSE(table->DropTargetDoDrop(AnyDrag(), RowPoint(1, 50), 0));
    fWindow.reset();  // before the source its rows point into
}

// Asks the table's own hit test directly, without the data source, at the last pixel of one zone
// and the first pixel of the next, so that a boundary shifted by one pixel fails.
TEST_F(PF_TableTest, DropZonesAreAQuarterAHalfAndAQuarterOnARowThatHoldsChildren)
{
    Fill({"folder", "folder/inside", "leaf", "last"});
    PF_Table* table = Open(220, 300);
    // The folder stays closed, so row 1 is leaf and not the row inside the folder.
    const PF_Rect folder = table->RectForRow(0);  // expandable
    const PF_Rect leaf = table->RectForRow(1);
    // The rectangles include their bottom pixel, hence the + 1.
    const int h = folder.bottom - folder.top + 1;
    struct Case {
        const char* name;
        int y;
        int operation;
        const char* next;
        const char* previous;
    };
    // For a row 20 pixels high h / 4 is 5: offset 5 is the last that means before the row, 6 to 13
    // mean onto it, and 14 is the first that means after it. Without children the row is cut in
    // halves: offset 10 is still before, 11 is after.
    const Case cases[] = {
        {"folder, top quarter", folder.top + h / 4, PF_Table::kDropBetween, "folder", "-"},
        {"folder, middle", folder.top + h / 4 + 1, PF_Table::kDropOnto, "folder", "-"},
        {"folder, middle end", folder.bottom - h / 4 - 1, PF_Table::kDropOnto, "folder", "-"},
        {"folder, bottom quarter", folder.bottom - h / 4, PF_Table::kDropBetween, "leaf", "folder"},
        {"leaf, upper half", leaf.top + h / 2, PF_Table::kDropBetween, "leaf", "folder"},
        {"leaf, lower half", leaf.top + h / 2 + 1, PF_Table::kDropBetween, "last", "leaf"},
        {"below the rows: the end of the table", 250, PF_Table::kDropBetween, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_TableItem *next = nullptr, *previous = nullptr;
        int operation = 0;
        // The row dropped onto comes back in next, with previous left null. Between two rows next
        // is the one below the gap and previous the one above; before the first row previous is
        // null, and past the end of the table both are.
        ASSERT_TRUE(table->_GetDropOperationAndItem(PF_Point(50, c.y), &next, &previous, operation));
        EXPECT_EQ(operation, c.operation);
        EXPECT_EQ(fSource.Name(next ? next->fObject : nullptr), c.next);
        EXPECT_EQ(fSource.Name(previous ? previous->fObject : nullptr), c.previous);
    }
    PF_TableItem *next = nullptr, *previous = nullptr;
    int operation = 0;
    // The table is 220 wide, so x = 500 lies beside it, and the hit test reports that by its
    // result instead of by a position.
    EXPECT_FALSE(table->_GetDropOperationAndItem(PF_Point(500, 20), &next, &previous, operation)) << "outside";
}

// The log entries read as call, parent, item and side, with a dash for null. "op a - after" is
// therefore a drop into a with no sibling named, and "op - - after" one at the end of the top
// level.
TEST_F(PF_TableTest, TheDataSourceIsOfferedThePositionAndTakesTheDrop)
{
    Fill({"a", "a/a1", "a/a2", "b"});
    PF_Table* table = Open(220, 300);
    // The rows shown are now a, a1, a2 and b, which is why a2 is row 2 and b is row 3 below.
    table->ExpandItem(Node("a"), true, false);
    const PF_Rect a2 = table->RectForRow(2);
    const PF_Rect b = table->RectForRow(3);
    struct Case {
        const char* name;
        PF_Point where;
        const char* asked;
        int highlight;
    };
    const Case cases[] = {
        {"onto a", PF_Point(50, table->RectForRow(0).top + 11), "op a - after", PF_Table::kDropOnto},
        {"before a2", PF_Point(50, a2.top + 2), "op a a2 before", PF_Table::kDropBetween},
        {"after a2, the last child", PF_Point(50, a2.bottom - 2), "op a a2 after", PF_Table::kDropBetween},
        {"after the last row", PF_Point(50, b.bottom + 30), "op - - after", PF_Table::kDropBetween},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fLog.clear();
        EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), c.where, 0), kPFDragOperationMove);
        ASSERT_FALSE(fSource.fLog.empty());
        EXPECT_EQ(fSource.fLog.front(), c.asked);
        EXPECT_EQ(table->DropHighlightOperation(), c.highlight);
    }
    fSource.fLog.clear();
    // The position is worked out from the point passed in and not from the highlight, which the
    // last case left at the end of the table. The log then holds the drop alone: the source is not
    // asked for the operation again.
    EXPECT_TRUE(table->DropTargetDoDrop(AnyDrag(), PF_Point(50, a2.top + 2), 0));
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"drop a a2 before"}));
    EXPECT_EQ(table->DropHighlightOperation(), PF_Table::kNoDrop);
    // From here on the source refuses each drop by answering 0.
    fSource.fDropOperation = 0;
    EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), PF_Point(50, a2.top + 2), 0), 0);
    EXPECT_EQ(table->DropHighlightOperation(), PF_Table::kNoDrop) << "a refusal clears the highlight";
    // With a filter set the table refuses by itself, so the log must stay empty; a result of 0
    // alone would not show this, because the source still refuses too.
    table->SetFilterString("a");
    fSource.fLog.clear();
    EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), PF_Point(50, a2.top + 2), 0), 0);
    EXPECT_TRUE(fSource.fLog.empty()) << "no drops while filtering";
}

// Over the lower half of a last row inside a parent: its lowest pixels give
// the end of the top level, higher up the place after it inside its parent.
// Where a drop would land shows in the highlight colour: a line along the
// top of the row it goes before, a box round the row it goes into, a line
// under the last row for the end of the table.
TEST_F(PF_TableTest, TheDropHighlightShowsWhereTheDropLands)
{
    Fill({"folder", "folder/inside", "leaf", "last"});
    PF_Table* table = Open(220, 300);
    const PF_Rect folder = table->RectForRow(0), leaf = table->RectForRow(1), last = table->RectForRow(2);
    // Tells whether a pixel of the layer has the highlight colour. Pixels are 4 bytes with red,
    // green and blue in bytes 1 to 3; byte 0 is not compared. The row offset is computed as
    // ptrdiff_t so that it has the width of a pointer difference.
    const auto marked = [this](int x, int y) {
        const PF_image& image = fWindow->LayerAt(0)->Image();
        const uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + x * 4;
        const rgb_color& c = PF_ColorOps::HighlightColor;
        return p[1] == c.r && p[2] == c.g && p[3] == c.b;
    };
    struct Case {
        const char* name;
        int y;  // where the pointer is
        // Points that must have the highlight colour, and points that must not, so that a
        // highlight painted over too much fails as well.
        std::vector<PF_Point> marks, plain;
    };
    const int middle = (folder.top + folder.bottom) / 2;
    // The point at the left edge, halfway down the folder, tells a box from two separate lines at
    // the top and bottom.
    const Case cases[] = {
        {"before leaf", leaf.top + 2, {{100, leaf.top}}, {{100, leaf.bottom}, {100, last.bottom}}},
        {"into folder", middle, {{100, folder.top}, {100, folder.bottom}, {table->RowsArea().left, middle}},
         {{100, leaf.top + 3}, {100, last.bottom}}},
        {"the end of the table", 250, {{100, last.bottom}}, {{100, leaf.top}, {100, folder.top}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(table->DropTargetDragOpForPoint(AnyDrag(), PF_Point(50, c.y), 0), 0);
        // The highlight is only state in the table until it is painted, so the layer has to be
        // redrawn before its pixels are read.
        table->Redraw();
        for (PF_Point p : c.marks)
            EXPECT_TRUE(marked(p.x, p.y)) << p.x << ", " << p.y;
        for (PF_Point p : c.plain)
            EXPECT_FALSE(marked(p.x, p.y)) << p.x << ", " << p.y;
    }
    // A drop released beside the table is not taken, yet it still ends the highlight that the last
    // case left under the last row.
    EXPECT_FALSE(table->DropTargetDoDrop(AnyDrag(), PF_Point(500, 20), 0));
    table->Redraw();
    EXPECT_FALSE(marked(100, last.bottom)) << "cleared";
}

// The rule concerns a child row with no row below it. The a2 of the earlier test is followed by b,
// and there even bottom - 2 still means after a2 inside a. Here the same pixels must also offer a
// way out to the top level.
TEST_F(PF_TableTest, TheLowestPixelsOfALastChildRowDropAtTheEndOfTheTopLevel)
{
    Fill({"a", "a/a1"});
    PF_Table* table = Open(220, 300);
    table->ExpandItem(Node("a"), true, false);
    const PF_Rect a1 = table->RectForRow(1);
    // The first pixel of the lower half, by the same halves as for any row without children:
    // offset 11 in a row 20 pixels high.
    const int lowerHalf = a1.top + (a1.bottom - a1.top + 1) / 2 + 1;
    // The lowest 6 pixels run from bottom - 5 to bottom. The row must be tall enough for the lower
    // half to begin above them, or the second case would test the first zone again. At 20 pixels
    // this is 11 against 13.
    ASSERT_LE(lowerHalf, a1.bottom - 6);
    struct Case {
        const char* name;
        int y;
        const char* asked;
        int highlight;
    };
    const Case cases[] = {
        {"within the lowest 6 pixels", a1.bottom - 5, "op - - after", PF_Table::kDropBetween},
        {"higher up in the lower half", lowerHalf, "op a a1 after", PF_Table::kDropOnto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fLog.clear();
        EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), PF_Point(50, c.y), 0), kPFDragOperationMove);
        ASSERT_FALSE(fSource.fLog.empty());
        EXPECT_EQ(fSource.fLog.front(), c.asked);
        EXPECT_EQ(table->DropHighlightOperation(), c.highlight);
        // No row is marked in either case; what tells the two highlights apart is the operation.
        EXPECT_EQ(table->DropHighlightItem(), nullptr);
    }
}

// Drives the window's mouse events with the button held and moves the clock by hand through
// Advance, so each step of the scroll bar can be tied to a moment.
TEST_F(PF_TableTest, AutoScrollStepsEveryPeriodInTheEdgeZones)
{
    // Forty rows are far more than 200 pixels can show, which leaves the scroll bar room for all
    // the steps.
    for (int i = 0; i < 40; ++i)
        Fill({"r" + std::to_string(i)});
    PF_Table* table = Open(220, 200);
    table->SetWantsScrollBars(true, false);
    // Brings the layout up to date with the scroll bar just asked for, before the bar, its step
    // and the rows' area are read.
    table->_UpdateDisplayGeometry();
    PF_ScrollBar* bar = table->VerticalScrollBar();
    const int step = bar->LineStep();
    PF_Message details;
    details.Set("button", 1);
    fWindow->OnMouseDown(RowPoint(3), 1, 0, &details);
    const int zoneY = table->RowsArea().bottom - 3;  // within 4 pixels of the bottom
    fWindow->OnMouseMove(PF_Point(50, zoneY), 0, &details);
    EXPECT_EQ(bar->Value(), step) << "the move itself steps";
    // Times count from the move into the zone: at 0.2 seconds nothing more has happened, by 0.26
    // the second step is due, and by 0.51 the third. This pins the period to about a quarter of a
    // second from both sides.
    Advance(0.2);
    EXPECT_EQ(bar->Value(), step);
    Advance(0.06);
    EXPECT_EQ(bar->Value(), 2 * step);
    Advance(0.25);
    EXPECT_EQ(bar->Value(), 3 * step);
    // Leaving the zone does not itself have to stop the timer. The timer finds the pointer outside
    // at its next turn, so one more period must pass before it is gone.
    fWindow->OnMouseMove(PF_Point(50, 100), 0, &details);
    Advance(0.25);
    EXPECT_EQ(table->AutoScrollTimer(), 0u) << "out of the zones the timer stops itself";
    // Taken after the timer has stopped, so that two further periods without any change show that
    // nothing goes on scrolling.
    const int value = bar->Value();
    Advance(0.5);
    EXPECT_EQ(bar->Value(), value);
    fWindow->OnMouseUp(PF_Point(50, 100), 1, 0, &details);
}

// The toolkit's drag takes the pointer's events from the window: a drag held
// still in a zone goes on scrolling by what the drag reports.
TEST_F(PF_TableTest, ADragHeldInAnEdgeZoneScrollsEveryPeriod)
{
    for (int i = 0; i < 40; ++i)
        Fill({"r" + std::to_string(i)});
    PF_Table* table = Open(220, 200);
    table->SetWantsScrollBars(true, false);
    table->_UpdateDisplayGeometry();
    PF_ScrollBar* bar = table->VerticalScrollBar();
    const int step = bar->LineStep();
    Click(RowPoint(3));
    // Lives on the stack and is only lent to the source, so the pointer in fSource is cleared
    // again before the test ends.
    PF_DragData payload;
    fSource.fPayload = &payload;
    ASSERT_TRUE(fWindow->HandleBeginDrag(table, RowPoint(3), 0, nullptr));
    fWindow->HandleDragMoved(PF_Point(50, table->RowsArea().bottom - 2));
    EXPECT_EQ(bar->Value(), step);
    // 0.26 seconds carries the clock just past the first period, and the next 0.25 just past the
    // second. No further move is reported in between: the last reported position is enough to go
    // on scrolling.
    Advance(0.26);
    EXPECT_EQ(bar->Value(), 2 * step);
    Advance(0.25);
    EXPECT_EQ(bar->Value(), 3 * step);
    fWindow->HandleDragMoved(PF_Point(50, 100));
    Advance(0.25);
    EXPECT_EQ(table->AutoScrollTimer(), 0u) << "out of the zones the timer stops itself";
    EXPECT_EQ(bar->Value(), 3 * step);
    // Ends the drag begun above, as no toolkit drag runs here that would report its end; the
    // current drag is static in PF_Wnd and would otherwise outlast this test.
    PF_Wnd::HandleEndDrag(PF_Point(50, 100), 0);
    fSource.fPayload = nullptr;
}

// The table is built by hand because it needs DraggingSource, which records the rows it is given,
// as data source and delegate.
TEST_F(PF_TableTest, TheSelectionIsDraggedWithoutRowsInsideSelectedRows)
{
    DraggingSource source;
    source.fRoot.Add("a")->Add("a1");
    source.fRoot.Add("b");
    source.fRoot.Add("c");
    fWindow = std::make_unique<PF_Wnd>();
    auto* layer = new PF_LoggingLayer(220, 300);
    fTable = new PF_Table(PF_Point(220, 300), true, false, 0);
    fTable->SetDataSource(&source);
    fTable->SetDelegate(&source);
    auto* column = new PF_TableColumn;
    column->fWidth = 200;
    column->fItemViewTemplate = new PF_TextControl(40, nullptr, 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT);
    fTable->AddColumn(column);
    layer->AddChild(fTable);
    fWindow->AddLayer(layer);
    fTable->ExpandItem(source.fRoot.fChildren[0].get(), true, false);
    fTable->Redraw();
    Click(RowPoint(0));
    Click(RowPoint(1), 1);
    // The rows are a, a1, b and c. The click with 1 extends the selection from a to a1, and the
    // one with 2 adds c and leaves b out. So a, a1 and c are selected, and a1 must drop out of the
    // drag because it goes along with a.
    Click(RowPoint(3), 2);
    PF_DragData* payload = nullptr;
    ASSERT_TRUE(fTable->DragSourceBeginDrag(PF_Point(40, 30), 0, &payload));
    // The payload belongs to the test from here on. It has to outlive DragSourceEndDrag below,
    // which is still given the pointer.
    std::unique_ptr<PF_DragData> owned(payload);
    EXPECT_EQ(source.fDragged, "a;c;");
    EXPECT_EQ(payload->fOwner, fTable);
    ASSERT_NE(payload->fDragImage, nullptr) << "a picture of the pressed row";
    EXPECT_EQ(payload->fDragImageFrame.left, 56);
    fTable->DragSourceEndDrag(PF_Point(40, 30), payload, 0);
}

// A drag of three rows whose payload asks for a badge shows the pressed
// row's picture with the count on it; without the flag, the plain picture.
TEST_F(PF_TableTest, ADragOfThreeRowsAskingForABadgeShowsTheCountOnTheRowPicture)
{
    ASSERT_TRUE(PF_Font::InitFreeType());  // the badge's text is set in a desktop font
    DraggingSource source;
    for (const char* name : {"a", "b", "c"})
        source.fRoot.Add(name);
    fWindow = std::make_unique<PF_Wnd>();
    auto* layer = new PF_LoggingLayer(220, 300);
    fTable = new PF_Table(PF_Point(220, 300), true, false, 0);
    fTable->SetDataSource(&source);
    fTable->SetDelegate(&source);
    auto* column = new PF_TableColumn;
    column->fWidth = 200;
    column->fItemViewTemplate = new PF_TextControl(40, nullptr, 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT);
    fTable->AddColumn(column);
    layer->AddChild(fTable);
    fWindow->AddLayer(layer);
    fTable->Redraw();
    Click(RowPoint(0));
    Click(RowPoint(2), 1);
    // Indexed by the flag: the plain picture is at 0, the one with the badge at 1.
    std::vector<uint8_t> pictures[2];
    for (bool badge : {false, true}) {
        SCOPED_TRACE(badge ? "badge" : "plain");
        source.fBadge = badge;
        PF_DragData* payload = nullptr;
        ASSERT_TRUE(fTable->DragSourceBeginDrag(PF_Point(40, 30), 0, &payload));
        std::unique_ptr<PF_DragData> owned(payload);
        // The same three rows are dragged both times, so the flag is the only thing that can make
        // the pictures differ.
        EXPECT_EQ(source.fDragged, "a;b;c;");
        ASSERT_NE(payload->fDragImage, nullptr);
        const PF_image& image = *payload->fDragImage;
        ASSERT_NE(image.fPixels, nullptr);
        // The bytes are copied out because the payload is freed at the end of each turn, while the
        // comparison comes after the loop.
        pictures[badge].assign(image.fPixels, image.fPixels + size_t(image.fRowBytes) * size_t(image.fHeight));
        fTable->DragSourceEndDrag(PF_Point(40, 30), payload, 0);
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the count drawn on the picture";
}

// A table that goes after its drag was begun in the window, before the
// toolkit drag ran, leaves the window free to begin the next drag.
TEST_F(PF_TableTest, ATableGoneBeforeItsDragRanLeavesDragsPossible)
{
    DraggingSource source;
    source.fRoot.Add("a");
    source.fRoot.Add("b");
    auto* layer = new PF_LoggingLayer(220, 300);
    // Run twice on the same layer, once for the table that goes and once for its successor. It
    // ends with a click, so that row 0 is selected and can be dragged.
    auto makeTable = [&] {
        fTable = new PF_Table(PF_Point(220, 300), true, false, 0);
        fTable->SetDataSource(&source);
        fTable->SetDelegate(&source);
        auto* column = new PF_TableColumn;
        column->fWidth = 200;
        column->fItemViewTemplate = new PF_TextControl(40, nullptr, 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT);
        fTable->AddColumn(column);
        layer->AddChild(fTable);
        fTable->Redraw();
        Click(RowPoint(0));
    };
    fWindow = std::make_unique<PF_Wnd>();
    fWindow->AddLayer(layer);
    makeTable();
    ASSERT_TRUE(fWindow->HandleBeginDrag(fTable, RowPoint(0), 0, nullptr));
    // The toolkit drag never runs, so the payload is taken over here to be freed at the end of the
    // test. It also stays alive while the table is destroyed.
    std::unique_ptr<PF_DragData> first(PF_Wnd::fCurDragData);
    // The layer must let go of its child before the child is deleted, or it would keep a dangling
    // pointer.
    layer->RemoveChild(fTable);
    delete fTable;
    // Deleting the table has to clear the window's static drag state; while that still names a
    // drag, the next one could not begin.
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    makeTable();
    EXPECT_TRUE(fWindow->HandleBeginDrag(fTable, RowPoint(0), 0, nullptr));
    std::unique_ptr<PF_DragData> second(PF_Wnd::fCurDragData);
    // The second drag never ends either. These statics are shared by all windows, so they are
    // cleared by hand before the payload is freed, or a later test would find a drag in progress.
    PF_Wnd::fCurDragData = nullptr;
    PF_Wnd::fCurDragSource = nullptr;
    PF_Wnd::fCurDragSourceWin = nullptr;
}

TEST_F(PF_TableTest, MovedRowsTakeTheirPlaceAndStaySelected)
{
    Fill({"a", "a/a1", "b", "c", "d"});
    PF_Table* table = Open(220, 300);
    table->ExpandItem(Node("a"), true, false);
    Click(RowPoint(2));  // b
    Click(RowPoint(3), 2);  // c
    fSource.fLog.clear();
    // The arguments are the rows, the parent, whether to go before, and the reference row. The
    // rows b and c keep their order and land in front of a.
    table->MoveItems({Node("b"), Node("c")}, nullptr, true, Node("a"));
    std::vector<std::string> shown;
    for (int r = 0; r < table->CountVisibleRows(); ++r)
        shown.push_back(fSource.Of(table->VisibleRowAt(r)->fObject)->fName);
    EXPECT_EQ(shown, (std::vector<std::string> {"b", "c", "a", "a1", "d"}));
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"b", "c"}));
    // Two rows moved in one call give one pair of selection notices, not one pair for each row.
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed"}));
    // Indexes are brought up to date for rows that were not moved themselves: b is 0 and c is 1,
    // so a goes from 0 to 2.
    EXPECT_EQ(table->ItemForObject(Node("a"))->fChildIndex, 2);
    // The parent passed is null, but the reference a1 lies inside a, so d becomes a child of a:
    // the reference decides.
    table->MoveItems({Node("d")}, nullptr, false, Node("a1"));
    EXPECT_EQ(table->ItemForObject(Node("d"))->fLevel, 1) << "takes the reference's level";
    EXPECT_EQ(table->ItemForObject(Node("d"))->fParent, table->ItemForObject(Node("a")));
    const int rows = table->CountRows();
    fSource.fLog.clear();
    // Placing a before d would put a inside itself and cut the branch off the tree. The table
    // leaves the rows as they are but still sends both notices.
    table->MoveItems({Node("a")}, nullptr, true, Node("d"));  // d now lies inside a
    EXPECT_EQ(table->ItemForObject(Node("d"))->fParent, table->ItemForObject(Node("a"))) << "nothing moved";
    EXPECT_EQ(table->CountRows(), rows);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed"}));
    // A node that was never part of the table, so there is no row to place b next to.
    TableNode stranger("stranger");
    fSource.fLog.clear();
    table->MoveItems({Node("b")}, nullptr, true, &stranger);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed"})) << "an unknown reference";
}

// A drag that leaves the window is asked once more with no operation allowed:
// the table refuses it, so its drop line does not stay behind.
TEST_F(PF_TableTest, ADragThatLeavesTheWindowTakesItsDropHighlightAlong)
{
    Fill({"a", "b", "c"});
    fWindow = std::make_unique<PF_Wnd>("drop", PF_Rect(0, 0, 299, 299), false, 0, nullptr);
    auto* layer = new PF_LoggingLayer(300, 300);
    fTable = new PF_Table(PF_Point(220, 300), false, false, 0);
    fTable->SetDataSource(&fSource);
    fTable->SetDelegate(&fSource);
    auto* column = new PF_TableColumn;
    column->fWidth = 200;
    column->fItemViewTemplate = new PF_TextControl(40, nullptr, 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT);
    fTable->AddColumn(column);
    layer->AddChild(fTable);
    fWindow->AddLayer(layer);
    fWindow->Show();
    fTable->Redraw();
    // The kind registered has to match the format of the mime data below, or the window would not
    // offer the drag to this table.
    fWindow->RegisterDropTarget(fTable, {PFDragItem {PFDragItem::kNamed, PF_String("application/x-test")}});
    auto* content = static_cast<QWidget*>(fWindow->fSystemWindow);
    QMimeData data;
    data.setData("application/x-test", "rows");
    const PF_Point row = RowPoint(1, 50);
    // The event only borrows the mime data, which therefore has to outlive it.
    QDragEnterEvent enter(QPoint(row.x, row.y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the highlight can be read straight away without
    // running an event loop.
    QCoreApplication::sendEvent(content, &enter);
    EXPECT_EQ(fTable->DropHighlightOperation(), PF_Table::kDropBetween);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(content, &leave);
    EXPECT_EQ(fTable->DropHighlightOperation(), PF_Table::kNoDrop);
    // Takes the table off the window's list of drop targets while both still exist.
    fWindow->UnregisterDropTarget(fTable);
}

// A data source that reloads the rows while it is asked about a position: the
// highlight goes to the rows shown now.
TEST_F(PF_TableTest, ADropPositionAskedWhileTheSourceReloadsMarksTheFreshRows)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 300);
    // The hook runs inside the source's answer, in the middle of the table's own work on the
    // position. The reload then replaces the row items that the table has already looked up.
    fSource.fInside = [&](const std::string& call, PF_Object*) {
        if (call == "op")
            table->ReloadData();
    };
    const PF_Rect r1 = table->RectForRow(1);
    EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), PF_Point(50, r1.top + 2), 0), kPFDragOperationMove);
    // The hook captures local variables by reference and must not outlive them.
    fSource.fInside = nullptr;
    EXPECT_EQ(table->DropHighlightOperation(), PF_Table::kDropBetween);
    // The item is looked up again after the reload, so a highlight still holding the old item
    // fails.
    EXPECT_EQ(table->DropHighlightItem(), table->ItemForObject(Node("r1")));
}

// A source that removes or moves rows while it is asked frees the rows the
// position was worked out from: the highlight marks only rows still shown.
TEST_F(PF_TableTest, ADropPositionAskedWhileTheSourceRemovesOrMovesRowsMarksOnlyLiveRows)
{
    struct Case {
        const char* what;
        std::function<void(PF_Table*)> change;
        const char* marked;  // the row marked afterwards, or none
    };
    // The pointer is just below the top of r1, so the position starts out as before r1. Once r1 is
    // removed there is nothing left to mark; once it is moved behind r2 it still exists and is
    // marked at its new place.
    const std::vector<Case> cases {
        {"removed", [this](PF_Table* table) { table->RemoveItem(Node("r1")); }, nullptr},
        {"moved", [this](PF_Table* table) { table->MoveItems({Node("r1")}, nullptr, false, Node("r2")); }, "r1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window goes first because its table's rows point into the nodes cleared on the next
        // line.
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "r2"});
        PF_Table* table = Open(220, 300);
        const PF_Rect r1 = table->RectForRow(1);
        fSource.fInside = [&](const std::string& call, PF_Object*) {
            if (call == "op")
                c.change(table);
        };
        EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), PF_Point(50, r1.top + 2), 0), kPFDragOperationMove);
        fSource.fInside = nullptr;
        EXPECT_EQ(table->DropHighlightItem(), c.marked ? table->ItemForObject(Node(c.marked)) : nullptr);
    }
}

// A source answering with a negative operation is passed on, but shows no drop.
TEST_F(PF_TableTest, ANegativeDropAnswerIsPassedOnWithoutAHighlight)
{
    // The source's answer is returned unchanged, but only a positive one is a drop to show.
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 300);
    fSource.fDropOperation = -1;
    EXPECT_EQ(table->DropTargetDragOpForPoint(AnyDrag(), PF_Point(50, table->RectForRow(1).top + 2), 0), -1);
    EXPECT_EQ(table->DropHighlightOperation(), PF_Table::kNoDrop);
}

// The drop released goes where the data source's last answer put it, and a
// drop it refused is not taken.
TEST_F(PF_TableTest, ADropLandsWhereTheSourceMovedItAndNotWhereItWasRefused)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 300);
    // Just inside the top of r2, which by itself would mean before r2. A drop logged at r0 can
    // therefore only come from the source's change.
    const PF_Point where(50, table->RectForRow(2).top + 2);
    struct Case {
        const char* what;
        // May rewrite the parent, the item and the side through its arguments; its result is the
        // operation, and 0 refuses.
        std::function<int(PF_Object**, PF_Object**, bool&)> validate;
        bool dropped;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases {
        {"moved before r0",
         [this](PF_Object** parent, PF_Object** item, bool& before) {
             *parent = nullptr;
             *item = Node("r0");
             before = true;
             return 1;
         },
         true,
         {"drop - r0 before"}},
        {"refused", [](PF_Object**, PF_Object**, bool&) { return 0; }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fSource.fValidate = c.validate;
        EXPECT_EQ(table->DropTargetValidateDrop(AnyDrag(), where, 0), c.dropped);
        // Cleared between the two calls so that the comparison sees only what the release causes.
        // After a refusal that is nothing: the source is not told of a drop at all.
        fSource.fLog.clear();
        EXPECT_EQ(table->DropTargetDoDrop(AnyDrag(), where, 0), c.dropped);
        EXPECT_EQ(fSource.fLog, c.log);
    }
    fSource.fValidate = nullptr;
}

TEST_F(PF_TableTest, RowsMovedWithTheirParentAreMovedOnceWhereverTheyAreListed)
{
    Fill({"a", "a/a1", "b", "c"});
    PF_Table* table = Open(220, 300);
    table->ExpandItem(Node("a"), true, false);
    // The child is listed before its parent, so the table cannot rely on having met the parent
    // first when it decides that a1 needs no move of its own.
    table->MoveItems({Node("a1"), Node("a")}, nullptr, false, Node("c"));
    std::vector<std::string> shown;
    for (int r = 0; r < table->CountVisibleRows(); ++r)
        shown.push_back(fSource.Of(table->VisibleRowAt(r)->fObject)->fName);
    EXPECT_EQ(shown, (std::vector<std::string> {"b", "c", "a", "a1"}));
    EXPECT_EQ(table->CountRows(), 4);
    // The order shown is not enough: moving a1 after c and then a after c would also show b, c, a,
    // a1, but with a1 at the top level. Only the parent tells the two apart.
    EXPECT_EQ(table->ItemForObject(Node("a1"))->fParent, table->ItemForObject(Node("a")));
}

// A source may close the panel that holds the table from any of its drag
// calls: the table touches nothing of itself once it went.
TEST_F(PF_TableTest, ASourceMayDeleteTheTableFromItsDragCalls)
{
    // Declared outside the cases so that it outlives each table that is handed it.
    PF_DragData payload(PF_DragData::kText, nullptr);
    struct Case {
        const char* call;
        std::function<void(PF_Table*, PF_Point)> run;
    };
    const std::vector<Case> cases {
        {"begin",
         [](PF_Table* table, PF_Point where) {
             PF_DragData* out = nullptr;
             // With the table gone the drag must not begin, even though the source supplied a
             // payload, and the caller's pointer stays null.
             EXPECT_FALSE(table->DragSourceBeginDrag(where, 0, &out));
             EXPECT_EQ(out, nullptr);
         }},
        {"moved", [&payload](PF_Table* table, PF_Point where) { table->DragSourceDragMoved(where, &payload); }},
        {"op", [](PF_Table* table, PF_Point where) { table->DropTargetDragOpForPoint(AnyDrag(), where, 0); }},
        {"validate", [](PF_Table* table, PF_Point where) { table->DropTargetValidateDrop(AnyDrag(), where, 0); }},
        {"drop", [](PF_Table* table, PF_Point where) { table->DropTargetDoDrop(AnyDrag(), where, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1"});
        PF_Table* table = Open(220, 300);
        Click(RowPoint(0));
        fSource.fPayload = &payload;
        // Deletes the table on the first call of the wanted kind. The check of fTable keeps a
        // further call from deleting it twice, and setting it to null is also the proof, checked
        // below, that the call was made.
        fSource.fInside = [this, &c](const std::string& call, PF_Object*) {
            if (call != c.call || !fTable)
                return;
            fTable->Layer()->RemoveChild(fTable);
            delete fTable;
            fTable = nullptr;
        };
        // The pointer passed in is dangling when this returns for a case that deleted the table,
        // so nothing below uses it.
        c.run(table, RowPoint(1, 50));
        fSource.fInside = nullptr;
        fSource.fPayload = nullptr;
        EXPECT_EQ(fTable, nullptr) << "the source was asked";
    }
}

// A press dragged out of its row asks the source for a drag, or selects the
// rows passed over; the source may close the panel that holds the table from
// any of those calls, and the move then ends without touching it.
TEST_F(PF_TableTest, ASourceMayDeleteTheTableFromADragStartedByThePointer)
{
    struct Case {
        const char* during;
        bool drags;
    };
    // With dragging allowed, the move asks the source whether it wants a drag and then to begin
    // it, and each of the two gets a case. With dragging off, the same move selects the rows
    // passed over, which first announces "may change".
    const Case cases[] = {{"wants", true}, {"begin", true}, {"may change", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.during);
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "r2"});
        PF_DragData payload;
        Open(220, 300);
        const PF_Point pressed = RowPoint(0), passed = RowPoint(2);
        fSource.fDrags = c.drags;
        fSource.fPayload = &payload;
        PF_Message details;
        details.Set("button", 1);
        fWindow->OnMouseDown(pressed, 1, 0, &details);
        // Set only after the press, so that a call made by the press itself cannot delete the
        // table; the deletion has to happen inside the move.
        fSource.fInside = [this, &c](const std::string& call, PF_Object*) {
            if (call != c.during || !fTable)
                return;
            fTable->Layer()->RemoveChild(fTable);
            delete fTable;
            fTable = nullptr;
        };
        fWindow->OnMouseMove(passed, 0, &details);
        fSource.fInside = nullptr;
        EXPECT_EQ(fTable, nullptr) << "the source was asked";
        // The release still reaches the window, which must not pass it on to the deleted table
        // that took the press.
        fWindow->OnMouseUp(passed, 1, 0, &details);
        // The payload is local to this turn of the loop, so the source must let go of it before
        // the turn ends.
        fSource.fPayload = nullptr;
        fSource.fDrags = false;
        fWindow.reset();
    }
}
