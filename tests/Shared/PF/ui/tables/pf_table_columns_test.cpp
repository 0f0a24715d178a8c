// The table's columns and geometry: width distribution by the autosize
// behaviours, scroll bars that take room from the columns, rows to pixels with
// custom heights, recycled and fresh cells, spanning rows and cell edits.
#include "pf_table_fixture.h"

#include "pf_checkbox.h"
#include "pf_app.h"
#include "pf_columnheaderbar.h"
#include "pf_disclosure.h"
#include "pf_font.h"
#include "pf_scrollbar.h"
#include "pf_staticpicture.h"
#include "pf_textcontrolconfig.h"

#include <climits>
#include <functional>
#include <numeric>

namespace {

std::vector<int> Widths(const PF_Table& table)
{
    std::vector<int> widths;
    for (int i = 0; i < table.CountColumns(); ++i)
        widths.push_back(table.ColumnAt(i)->fWidth);
    return widths;
}

}  // namespace

TEST_F(PF_TableTest, WidthsAreDistributedAsTheAutosizeBehaviourSays)
{
    struct Case {
        const char* name;
        int behavior;
        const char* id;
        int delta;
        std::vector<int> maxima;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"7 over three: 2, 2, 2, then 1 to the first candidate (the last column)", 1, nullptr, 7, {}, {62, 62, 63}},
        {"a column at its maximum stops taking", 1, nullptr, 9, {1000, 1000, 61}, {64, 64, 61}},
        {"shrinking evenly", 1, nullptr, -6, {}, {58, 58, 58}},
        {"last first", 2, nullptr, 50, {1000, 1000, 70}, {60, 100, 70}},
        {"first first", 3, nullptr, 50, {70, 1000, 1000}, {70, 100, 60}},
        {"all to the first", 4, nullptr, 25, {}, {85, 60, 60}},
        {"all to the last", 5, nullptr, -25, {}, {60, 60, 35}},
        {"all to the named", 6, "c1", 30, {}, {60, 90, 60}},
        {"unknown name: even", 6, "zz", 3, {}, {61, 61, 61}},
        {"no candidates: nothing", 1, nullptr, 5, {60, 60, 60}, {60, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Table table(PF_Point(300, 200), false, true, 0);
        for (int i = 0; i < 3; ++i) {
            auto* column = new PF_TableColumn;
            column->fIdentifier = ("c" + std::to_string(i)).c_str();
            column->fMinWidth = 10;
            if (!c.maxima.empty())
                column->fMaxWidth = c.maxima[static_cast<size_t>(i)];
            table.AddColumn(column);
        }
        table.SetAutoSizeBehavior(c.behavior, c.id);  // fits the 300-pixel table at once
        for (int i = 0; i < 3; ++i)
            table.ColumnAt(i)->fWidth = 60;
        table._HandleResizeColumns(c.delta, false);
        EXPECT_EQ(Widths(table), c.widths);
    }
}

TEST_F(PF_TableTest, AColumnThatMayNotResizeKeepsItsWidth)
{
    PF_Table table(PF_Point(300, 200), false, true, 0);
    auto* only = new PF_TableColumn;
    only->fResizeFlags = PF_TableColumn::kUserResizes;
    table.AddColumn(only);
    table.SetAutoSizeBehavior(5, nullptr);
    EXPECT_EQ(only->fWidth, 60);
}

TEST_F(PF_TableTest, TheVerticalBarTakesItsRoomFromTheColumnsUnlessTheyKeepTheirWidths)
{
    for (int i = 0; i < 30; ++i)
        Fill({"row" + std::to_string(i)});
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keeping widths" : "fitting");
        PF_Table* table = Open(202, 150, {100, 100}, true, keep);
        table->SetAutoSizeBehavior(1, nullptr);
        EXPECT_EQ(Widths(*table), (std::vector<int> {100, 100}));
        table->SetWantsScrollBars(true, false);
        table->_UpdateDisplayGeometry();
        ASSERT_NE(table->VerticalScrollBar(), nullptr);
        const int bar = table->VerticalScrollBar()->Width();
        const std::vector<int> widths = Widths(*table);
        const int sum = std::accumulate(widths.begin(), widths.end(), 0);
        EXPECT_EQ(sum, keep ? 200 : 200 - bar);
        EXPECT_EQ(table->RowsArea().right, 200 - bar);
        EXPECT_EQ(table->VerticalScrollBar()->GetRange().y, table->ContentHeight() - 148);
    }
}

// The room a table may scroll past its last row lengthens a scroll the rows
// need; rows that fit, even within that room, give the bar no range.
TEST_F(PF_TableTest, ExtraScrollRoomOnlyLengthensAScrollTheRowsNeed)
{
    for (int i = 0; i < 6; ++i)
        Fill({"row" + std::to_string(i)});
    struct Case {
        const char* name;
        int spare;  // rows-area height minus the rows' height
        bool hides;
        bool bar;
        int maximum;
    };
    const Case cases[] = {
        {"rows fit within the extra room, bar kept", 5, false, true, 0},
        {"rows fit within the extra room, bar hidden", 5, true, false, 0},
        {"rows overflow by 3", -3, true, true, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Table* table = Open(202, 150);
        const int height = table->ContentHeight() + 2 + c.spare;
        table->SetExtraScrollSpace(10);
        table->SetWantsScrollBars(true, false);
        table->SetHidesScrollBars(c.hides);
        table->SetShape(202, height);
        table->_UpdateDisplayGeometry();
        ASSERT_EQ(table->VerticalScrollBar() != nullptr, c.bar);
        if (c.bar) {
            EXPECT_EQ(table->VerticalScrollBar()->GetRange().y, c.maximum);
        }
    }
}

TEST_F(PF_TableTest, RowsAndPixelsAgreeWithCustomHeights)
{
    Fill({"a", "tall b", "c", "tall d", "e"});
    PF_Table* table = Open(220, 300);
    const int pitch = table->RowPitch();
    const int expectedTops[] = {1, 1 + pitch, 1 + pitch + 40, 1 + 2 * pitch + 40, 1 + 2 * pitch + 80};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const PF_Rect rect = table->RectForRow(r);
        EXPECT_EQ(rect.top, expectedTops[r]);
        PF_Rect hit;
        EXPECT_EQ(table->RowAtPoint(PF_Point(rect.left, rect.top), hit), r);
        EXPECT_EQ(table->RowAtPoint(PF_Point(rect.left + 5, rect.bottom - 1), hit), r);
    }
    PF_Rect hit;
    EXPECT_EQ(table->RowAtPoint(PF_Point(10, 290), hit), -1) << "below the last row";
    EXPECT_EQ(table->RowAtPoint(PF_Point(0, 10), hit), -1) << "outside the rows area";
    EXPECT_EQ(table->RectForRow(5).bottom, 0);
    EXPECT_EQ(table->RectForColumnAtIndex(1).left, 101);
}

TEST_F(PF_TableTest, ScrollingKeepsPlainCellsAndClonesTheDelegatesTemplateAfresh)
{
    for (int i = 0; i < 20; ++i)
        Fill({(i == 3 ? "special " : "row ") + std::to_string(i)});
    fSource.fSpecial = std::make_unique<PF_CheckBox>("x", 0, FOLLOW_LEFT | FOLLOW_TOP);
    PF_Table* table = Open(202, 100);
    table->SetWantsScrollBars(true, false);
    table->_UpdateDisplayGeometry();
    table->Redraw();
    ASSERT_GT(table->PreparedRowCount(), 3);
    PF_TableColumn* column = table->ColumnAt(0);
    auto* plain = column->WidgetAt(0);
    auto* special = column->WidgetAt(3);
    ASSERT_NE(dynamic_cast<PF_CheckBox*>(special), nullptr);
    EXPECT_STREQ(static_cast<PF_TextControl*>(plain)->Value(), "row 0");
    table->Redraw();
    EXPECT_EQ(column->WidgetAt(0), plain) << "a plain cell keeps its widget";
    EXPECT_NE(column->WidgetAt(3), special) << "a delegate's template is cloned at every pass";
    table->VerticalScrollBar()->SetValue(table->RowPitch(), true, true);  // one row down; the bar redraws the table
    EXPECT_EQ(table->PreparedRowIndex(0), 1);
    EXPECT_EQ(column->WidgetAt(0), plain);
    EXPECT_STREQ(static_cast<PF_TextControl*>(plain)->Value(), "row 1");
    EXPECT_NE(dynamic_cast<PF_CheckBox*>(column->WidgetAt(2)), nullptr) << "the special row moved up";
    EXPECT_NE(dynamic_cast<PF_TextControl*>(column->WidgetAt(3)), nullptr);
}

TEST_F(PF_TableTest, ASpanningRowKeepsOneWidgetAndEditsComeBack)
{
    Fill({"wide one", "two"});
    PF_Table* table = Open(220, 100);
    EXPECT_NE(table->ColumnAt(0)->WidgetAt(0), nullptr);
    EXPECT_EQ(table->ColumnAt(1)->WidgetAt(0), nullptr) << "a spanning row's other cells are empty";
    EXPECT_NE(table->ColumnAt(1)->WidgetAt(1), nullptr);
    auto* field = static_cast<PF_TextControl*>(table->ColumnAt(1)->WidgetAt(1));
    field->SetValue("changed", false, true);
    EXPECT_EQ(fSource.fLog.back(), "set c1 two changed");
    // A cell widget destroyed behind the table's back ends only its own observation.
    PF_BaseWidget* gone = table->ColumnAt(0)->WidgetAt(1);
    gone->Parent()->RemoveChild(gone);
    delete gone;
    field = static_cast<PF_TextControl*>(table->ColumnAt(1)->WidgetAt(1));
    field->SetValue("still", false, true);
    EXPECT_EQ(fSource.fLog.back(), "set c1 two still");
    table->Redraw();
    EXPECT_NE(table->ColumnAt(0)->WidgetAt(1), nullptr) << "the empty cell gets a new clone";
}

// A name typed into a cell goes to the row it was typed for, though rows came
// in above it meanwhile; once that row is gone it goes nowhere.
TEST_F(PF_TableTest, ATypedNameReachesTheRowItWasTypedFor)
{
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 300);
    auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(1));
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    Click(inside);
    Advance(0.6);
    ASSERT_TRUE(field->HasFocus());
    fSource.fRoot.fChildren.insert(fSource.fRoot.fChildren.begin(), std::make_unique<TableNode>("n0"));
    table->NoteNumberOfRowsChanged(nullptr);
    ASSERT_EQ(table->ColumnAt(0)->WidgetAt(1), field);
    field->SetValue("renamed", false, true);
    EXPECT_EQ(fSource.fLog.back(), "set c0 r1 renamed");

    fSource.fLog.clear();
    table->RemoveItem(Node("r1"));
    table->Redraw();
    field->SetValue("again", false, true);
    for (const std::string& line : fSource.fLog)
        EXPECT_EQ(line.rfind("set ", 0), std::string::npos) << line;
}

// A drawing pass clones a delegate's template afresh: a focus that waited for
// the clone it deleted is called off rather than given to freed memory.
TEST_F(PF_TableTest, ACellWidgetReplacedBeforeItsDelayedFocusIsNotFocused)
{
    fSource.fSpecial = std::make_unique<PF_TextControl>(40, nullptr, 0, PF_TextControl::FIELD_TEXT,
                                                        FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP);
    Fill({"special r0", "r1"});
    PF_Table* table = Open(220, 300);
    const PF_Rect f = table->ColumnAt(0)->WidgetAt(0)->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    Click(inside);
    const PF_TextControl* pending = table->PendingEditControl();
    ASSERT_NE(pending, nullptr);
    ASSERT_EQ(static_cast<const PF_BaseWidget*>(pending), table->ColumnAt(0)->WidgetAt(0));
    table->Redraw();
    ASSERT_NE(static_cast<const PF_BaseWidget*>(pending), table->ColumnAt(0)->WidgetAt(0)) << "a fresh clone";
    EXPECT_EQ(table->PendingEditControl(), nullptr);
    EXPECT_EQ(table->DelayedFocusTimer(), 0u);
    Advance(0.6);
    EXPECT_FALSE(table->ColumnAt(0)->WidgetAt(0)->HasFocus());
}

TEST_F(PF_TableTest, AnEmptyTableShowsItsMessageCentred)
{
    PF_Table* table = Open(300, 200);
    table->SetEmptyMessage("Nothing here");
    table->Redraw();
    ASSERT_NE(table->EmptyMessageField(), nullptr);
    const PF_Rect f = static_cast<PF_View*>(table->EmptyMessageField())->Frame();
    const PF_Rect area = table->RowsArea();
    EXPECT_NEAR((f.left + f.right) / 2, (area.left + area.right) / 2, 1);
    EXPECT_NEAR((f.top + f.bottom) / 2, (area.top + area.bottom) / 2, 1);
    EXPECT_EQ(table->PreparedRowCount(), 0);
    // A message changed or taken away once shown is not left on the screen.
    table->SetEmptyMessage("Still nothing");
    table->Redraw();
    ASSERT_NE(table->EmptyMessageField(), nullptr);
    EXPECT_STREQ(table->EmptyMessageField()->Value(), "Still nothing");
    table->SetEmptyMessage(nullptr);
    table->Redraw();
    EXPECT_EQ(table->EmptyMessageField(), nullptr);
    // One word wider than the rows area gets a field of several lines, centred
    // though it is larger than the area.
    PF_Table* narrow = Open(60, 200);
    narrow->SetEmptyMessage("Unbreakablelongword");
    narrow->Redraw();
    ASSERT_NE(narrow->EmptyMessageField(), nullptr);
    const PF_Rect wide = static_cast<PF_View*>(narrow->EmptyMessageField())->Frame();
    const PF_Rect room = narrow->RowsArea();
    const PF_Font* font = PF_App::gRegularLargeFont ? PF_App::gRegularLargeFont : PF_App::gRegularFont;
    ASSERT_NE(font, nullptr);
    EXPECT_GT(wide.right - wide.left, room.right - room.left);
    EXPECT_GT(wide.bottom - wide.top + 1, font->LineToLineHeight() + 8);
    EXPECT_NEAR((wide.left + wide.right) / 2, (room.left + room.right) / 2, 1);
    EXPECT_NEAR((wide.top + wide.bottom) / 2, (room.top + room.bottom) / 2, 1);
}

namespace {

PF_Point Corner(PF_TextControl* field)
{
    const PF_Rect frame = static_cast<PF_View*>(field)->Frame();
    return PF_Point(frame.left, frame.top);
}

}  // namespace

// The room below the last row can take the rows out of sight: the table then
// shows what an empty one shows, and its rows again when scrolled back.
TEST_F(PF_TableTest, RowsScrolledOutOfSightLeaveTheEmptyStateShown)
{
    for (int i = 0; i < 8; ++i)
        Fill({"row" + std::to_string(i)});
    for (const char* message : {"Nothing here", ""}) {
        SCOPED_TRACE(message);
        PF_Table* table = Open(202, 100);
        table->SetEmptyMessage(message);
        table->SetExtraScrollSpace(400);
        table->SetWantsScrollBars(true, false);
        table->_UpdateDisplayGeometry();
        table->Redraw();
        PF_ScrollBar* bar = table->VerticalScrollBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_GT(table->PreparedRowCount(), 0);
        EXPECT_EQ(table->EmptyMessageField(), nullptr);
        bar->SetValue(table->ContentHeight() + 1, true, true);
        EXPECT_EQ(table->PreparedRowCount(), 0);
        PF_Rect hit;
        EXPECT_EQ(table->RowAtPoint(PF_Point(10, table->RowsArea().top), hit), -1);
        PF_TextControl* field = table->EmptyMessageField();
        if (*message) {
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(table->RowsArea().Contains(Corner(field)));
        } else {
            EXPECT_EQ(field, nullptr);
        }
        bar->SetValue(0, true, true);
        EXPECT_GT(table->PreparedRowCount(), 0);
        if (*message) {
            ASSERT_EQ(table->EmptyMessageField(), field) << "the field is kept, out of sight";
            EXPECT_FALSE(table->RowsArea().Contains(Corner(field)));
        }
    }
}

TEST_F(PF_TableTest, OnlyTheAnchorKeepsTheFullSelectionColourWhenAsked)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 200);
    table->SelectItem(Node("r0"), false, false);
    table->SelectItem(Node("r1"), true, false);
    table->SetFullSelectionForAnchorOnly(true);
    table->Redraw();
    auto background = [&](int row) {
        const PF_Rect r = table->RectForRow(row);
        return ImagePixel(fWindow->LayerAt(0)->Image(), r.left + 2, (r.top + r.bottom) / 2);
    };
    const rgb_color s = PF_ColorOps::Selection, b = PF_ColorOps::WindowBackground;
    const PF_TestPixel blended = background(0);
    EXPECT_NEAR(blended.r, 0.7 * s.r + 0.3 * b.r, 1.0);
    EXPECT_NEAR(blended.g, 0.7 * s.g + 0.3 * b.g, 1.0);
    EXPECT_NEAR(blended.b, 0.7 * s.b + 0.3 * b.b, 1.0);
    EXPECT_EQ(background(1), Opaque(s)) << "the anchor";
    EXPECT_EQ(background(2), Opaque(b));
    table->SetRowBackgroundColor(&PF_ColorOps::DisabledTextBackground);
    table->Redraw();
    EXPECT_EQ(background(2), Opaque(PF_ColorOps::DisabledTextBackground));
}

// A triangle indented past the right edge of its narrow cell is not shown over
// the next column, nor does a click where it would lie open its row; one that
// fits sits inside its cell.
TEST_F(PF_TableTest, ATriangleIndentedPastItsCellIsNotShown)
{
    Fill({"a", "a/b"});
    Node("b")->Add("c");
    PF_Table* table = Open(220, 200, {100, 100});
    table->ExpandItem(Node("a"), true, false);
    ASSERT_EQ(table->CountVisibleRows(), 2);
    const int size = table->DisclosureSize();
    // The cell is the column less 4 pixels on each side: room for the top
    // row's triangle, not for the one a level in.
    table->ColumnAt(0)->fWidth = 2 * size + 4;
    table->_UpdateDisplayGeometry();
    table->Redraw();
    const PF_Rect top = table->PreparedDisclosure(0)->Frame();
    EXPECT_LE(top.right, table->ColumnAt(0)->fWidth) << "the top row's triangle sits in its cell";
    EXPECT_EQ(table->PreparedDisclosure(1)->Frame().left, 20000) << "the inner row's stays out of sight";
    const PF_Rect cell = table->ColumnAt(0)->RowViewAt(1)->fCellView->Frame();
    const PF_Point hidden(table->RowsArea().left + cell.left + size + 1, RowPoint(1).y);
    Click(hidden);
    EXPECT_EQ(table->CountVisibleRows(), 2) << "the hidden triangle takes no click";
}

// Vertical grid lines sit at the column boundaries, in the rows and below the
// last one, wherever the rows are scrolled sideways.
TEST_F(PF_TableTest, VerticalGridLinesFollowTheColumnsWhenScrolledSideways)
{
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 200, {150, 150}, false, true);
    table->SetWantsScrollBars(false, true);
    table->SetGridLines(false, true);
    table->_UpdateDisplayGeometry();
    ASSERT_NE(table->HorizontalScrollBar(), nullptr);
    for (int scroll : {0, 50}) {
        SCOPED_TRACE("scrolled by " + std::to_string(scroll));
        table->HorizontalScrollBar()->SetValue(scroll, true, true);
        table->Redraw();
        const PF_Rect row = table->RectForRow(0);
        const int x = row.left + 1 + 150;
        const PF_image& image = fWindow->LayerAt(0)->Image();
        EXPECT_EQ(ImagePixel(image, x, (row.top + row.bottom) / 2), Opaque(PF_ColorOps::WidgetMark)) << "in a row";
        EXPECT_EQ(ImagePixel(image, x, table->RowsArea().bottom - 4), Opaque(PF_ColorOps::WidgetMark))
            << "below the last row";
    }
}

// A bar an owner shows or hides after changing its wishes is laid out at
// once: the cells give it their room and take it back.
TEST_F(PF_TableTest, ABarAnOwnerShowsOrHidesIsLaidOutAtOnce)
{
    for (int i = 0; i < 30; ++i)
        Fill({"row" + std::to_string(i)});
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        PF_Table* table = Open(220, 150, {150, 150}, false, true);
        for (bool show : {true, false}) {
            SCOPED_TRACE(show ? "shown" : "hidden");
            table->SetWantsScrollBars(vertical && show, !vertical && show);
            if (vertical)
                table->_DisplayVScroll(show);
            else
                table->_DisplayHScroll(show);
            EXPECT_EQ((vertical ? table->VerticalScrollBar() : table->HorizontalScrollBar()) != nullptr, show);
            const PF_Rect cells = table->RowViewContainer()->Frame(), area = table->RowsArea();
            EXPECT_EQ(vertical ? cells.right : cells.bottom, vertical ? area.right : area.bottom);
        }
    }
}

// Columns narrower than the rows area leave no gap in a row's look: its
// selection runs to the area's right edge.
TEST_F(PF_TableTest, ASelectedRowIsFilledAcrossTheRowsAreaPastItsColumns)
{
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 200, {50, 50}, false, true);
    table->SelectItem(Node("r0"), false, true);
    const PF_Rect row = table->RectForRow(0);
    for (int x : {table->RowsArea().left + 2, table->RowsArea().right - 2}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(ImagePixel(fWindow->LayerAt(0)->Image(), x, (row.top + row.bottom) / 2),
                  Opaque(PF_ColorOps::Selection));
    }
}

// Rows made lower shrink the triangles, and the outline column's content moves
// in with them: it starts the triangle's width and 5 pixels after the indent.
TEST_F(PF_TableTest, OutlineContentStartsAfterTheTriangleAsItIsNow)
{
    Fill({"a", "a/b", "c"});
    PF_Table* table = Open(220, 200);
    table->SetRowHeight(PF_BaseWidget::StandardHeight() + 10);
    table->SetRowHeight(PF_BaseWidget::StandardHeight() - 2);
    const int triangle = table->PreparedDisclosure(0)->Width();
    ASSERT_LT(triangle, table->DisclosureSize());
    for (int row : {0, 1}) {
        SCOPED_TRACE(row ? "leaf" : "expandable");
        EXPECT_EQ(table->ColumnAt(0)->WidgetAt(row)->Frame().left, triangle + 5);
    }
}

// Row heights at the ends of the int range, from the owner or the delegate:
// the triangles never get a negative size and rows still hit-test as drawn.
TEST_F(PF_TableTest, RowHeightsAtTheEndsOfTheIntRangeKeepRowsAndTrianglesSound)
{
    Fill({"a", "a/b", "tall c", "d"});
    PF_Table* table = Open(220, 200);
    table->SetWantsScrollBars(true, true);
    for (int tall : {INT_MAX, INT_MIN, 0}) {
        fSource.fTallHeight = tall;
        for (int height : {INT_MIN, -7, 0, 5, INT_MAX, 20}) {
            SCOPED_TRACE(std::to_string(height) + " tall " + std::to_string(tall));
            table->SetRowHeight(height);
            table->Redraw();
            EXPECT_GE(table->RowHeight(), 0);
            ASSERT_GT(table->PreparedRowCount(), 0);
            for (int j = 0; j < table->PreparedRowCount(); ++j) {
                EXPECT_GE(table->PreparedDisclosure(j)->Width(), 0);
                EXPECT_LE(table->PreparedDisclosure(j)->Width(), std::max(table->RowHeight() - 5, 0));
            }
            for (int row : {0, 3}) {
                table->_ScrollRowIntoView(row, true);
                PF_Rect hit;
                const PF_Rect r = table->RectForRow(row);
                if (table->RowsArea().Contains(PF_Point(r.left + 2, r.top))) {
                    EXPECT_EQ(table->RowAtPoint(PF_Point(r.left + 2, r.top), hit), row);
                }
            }
        }
    }
}

// A name being typed into a cell made from the delegate's template (the
// selected layer's bold name, say) survives the drawing passes that come
// meanwhile: the cell keeps its widget, focus and text until the edit ends.
TEST_F(PF_TableTest, ADelegatesCellBeingEditedKeepsItsWidgetAcrossDrawing)
{
    PF_TextControlConfig label;
    label.fEditable = true;
    fSource.fSpecial = std::make_unique<PF_StaticPicture>(nullptr, "", FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP, &label);
    Fill({"special r0", "r1"});
    PF_Table* table = Open(220, 300);
    auto* picture = dynamic_cast<PF_StaticPicture*>(table->ColumnAt(0)->WidgetAt(0));
    ASSERT_NE(picture, nullptr);
    PF_TextControl* field = picture->TextField();
    ASSERT_NE(field, nullptr);
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    Click(inside);
    picture = static_cast<PF_StaticPicture*>(table->ColumnAt(0)->WidgetAt(0));  // each pass clones it afresh
    field = picture->TextField();
    ASSERT_EQ(table->PendingEditControl(), field);
    Advance(0.6);
    ASSERT_TRUE(field->HasFocus());
    field->SetValue("half typed", false, false);
    table->Redraw();
    EXPECT_EQ(table->ColumnAt(0)->WidgetAt(0), picture);
    EXPECT_TRUE(field->HasFocus());
    EXPECT_STREQ(field->Value(), "half typed");
    field->Layer()->SetFocus(nullptr);
    table->Redraw();
    EXPECT_NE(table->ColumnAt(0)->WidgetAt(0), picture) << "once the edit ends the cell is cloned afresh again";
}

// The same for a picture cell, which edits through its label: rows that come
// in above it while the name is typed do not take the name.
TEST_F(PF_TableTest, ANameTypedIntoAPictureCellReachesTheRowItWasTypedFor)
{
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 300);
    PF_TextControlConfig label;
    label.fEditable = true;
    PF_TableColumn* column = table->ColumnAt(0);
    delete column->fItemViewTemplate;
    column->fItemViewTemplate = new PF_StaticPicture(nullptr, "", FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP, &label);
    table->SetRowHeight(table->RowHeight());  // the cells are made anew from the new template
    auto* picture = dynamic_cast<PF_StaticPicture*>(column->WidgetAt(1));
    ASSERT_NE(picture, nullptr);
    PF_TextControl* field = picture->TextField();
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    Click(inside);
    Advance(0.6);
    ASSERT_TRUE(field->HasFocus());
    fSource.fRoot.fChildren.insert(fSource.fRoot.fChildren.begin(), std::make_unique<TableNode>("n0"));
    table->NoteNumberOfRowsChanged(nullptr);
    ASSERT_EQ(column->WidgetAt(1), picture);
    fSource.fLog.clear();
    field->SetValue("renamed", false, true);
    ASSERT_FALSE(fSource.fLog.empty());
    EXPECT_EQ(fSource.fLog.back().rfind("set c0 r1", 0), 0u) << fSource.fLog.back();
}

// A picture cell waits for the focus through its label: cells dropped by a new
// row height or a new column order take that wait with them.
TEST_F(PF_TableTest, APictureCellDroppedBeforeItsLabelTakesTheFocusCallsTheFocusOff)
{
    struct Case {
        const char* name;
        std::function<void(PF_Table*)> dropCells;
    };
    const Case cases[] = {
        {"row height", [](PF_Table* table) { table->SetRowHeight(table->RowHeight() + 4); }},
        {"column order", [](PF_Table* table) { table->HeaderBar()->MoveTab(0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1"});
        PF_Table* table = Open(220, 300, {100, 100}, true, false, true);
        ASSERT_NE(table->HeaderBar(), nullptr);
        PF_TextControlConfig label;
        label.fEditable = true;
        PF_TableColumn* column = table->ColumnAt(0);
        delete column->fItemViewTemplate;
        column->fItemViewTemplate = new PF_StaticPicture(nullptr, "", FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP, &label);
        table->SetRowHeight(table->RowHeight());
        auto* picture = dynamic_cast<PF_StaticPicture*>(column->WidgetAt(1));
        ASSERT_NE(picture, nullptr);
        const PF_Rect f = picture->TextField()->LayerFrame();
        const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
        Click(inside);
        Click(inside);
        ASSERT_EQ(table->PendingEditControl(), picture->TextField());
        ASSERT_NE(table->DelayedFocusTimer(), 0u);
        c.dropCells(table);
        EXPECT_EQ(table->PendingEditControl(), nullptr);
        EXPECT_EQ(table->DelayedFocusTimer(), 0u);
        Advance(0.6);
        table->Redraw();
    }
}

// A cell cloned from the delegate's template is cloned afresh at every
// drawing; the release of a press on a selected row redraws it (the row is
// selected anew) and so does an owner that hears of the new value. The widget
// pressed stays until the release has reached it: no click is lost.
TEST_F(PF_TableTest, EveryClickReachesACellClonedFromTheDelegatesTemplate)
{
    Fill({"special one", "two"});
    fSource.fSpecial = std::make_unique<PF_CheckBox>("x", 0, FOLLOW_LEFT | FOLLOW_TOP);
    PF_Table* table = Open(220, 100);
    fSource.fInside = [&](const std::string& call, PF_Object*) {
        if (call == "set")
            table->Redraw();
    };
    PF_BaseWidget* box = table->ColumnAt(0)->WidgetAt(0);
    ASSERT_NE(dynamic_cast<PF_CheckBox*>(box), nullptr);
    PF_Rect frame = box->LayerFrame();
    const PF_Point inBox(frame.left + 4, (frame.top + frame.bottom) / 2);
    Click(inBox);
    Click(inBox);
    fSource.fInside = nullptr;
    EXPECT_EQ(std::count_if(fSource.fLog.begin(), fSource.fLog.end(),
                            [](const std::string& line) { return line.rfind("set c0 special one", 0) == 0; }),
              2)
        << ::testing::PrintToString(fSource.fLog);
}
