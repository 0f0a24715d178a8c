// What a table gets from a presentation delegate and a data source that
// override nothing.
#include "pf_object.h"
#include "pf_string.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"

#include <gtest/gtest.h>

namespace {

// The empty body compiles only while the base class has no pure virtual method, so adding one
// there breaks this test at build time.
class PlainDelegate : public PF_TableUIDelegate {};

// Overrides just the two child queries, describing an empty tree; the expandable, deletable, edit,
// delete and drag calls below reach the base class.
class PlainSource : public PF_TableDataSource {
public:
    int NumChildrenOfItem(PF_Table*, PF_Object*) override { return 0; }
    PF_Object* ChildOfItem(PF_Table*, int, PF_Object*) override { return nullptr; }
};

}  // namespace

// The table pointer is null in each call, so a default that starts to use its table can crash
// here.
TEST(TableDelegateDefaults, EveryRowShowsSelectsEditsAndHighlightsWithoutMenusOrTips)
{
    PlainDelegate delegate;
    PF_Object item;
    EXPECT_FALSE(delegate.ShouldFilterItem(nullptr, &item, PF_String("x")));
    EXPECT_EQ(delegate.CompareItems(nullptr, &item, nullptr, {}), 0);
    EXPECT_EQ(delegate.RowHeightForItem(nullptr, &item), -1);
    EXPECT_EQ(delegate.ViewTemplateForColumnItem(nullptr, nullptr, &item), nullptr);
    rgb_color colour{1, 2, 3, 4};
    delegate.RowBackgroundColorForItem(nullptr, &item, colour);
    EXPECT_EQ(colour.r, 1);
    EXPECT_EQ(colour.a, 4);
    EXPECT_FALSE(delegate.ItemSpansColumns(nullptr, &item));
    // Starts false so that true afterwards proves the call wrote it.
    bool flag = false;
    EXPECT_TRUE(delegate.ItemShowsDisclosure(nullptr, &item, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(delegate.CanSelectItem(nullptr, PF_Point(0, 0), 0, &item));
    EXPECT_TRUE(delegate.CanEditItem(nullptr, PF_Point(0, 0), &item));
    EXPECT_TRUE(delegate.ItemDrawsSelectionHighlight(nullptr, &item));
    EXPECT_TRUE(delegate.EnableCellForItem(nullptr, nullptr, &item));
    // EXPECT_STREQ tells a null pointer from an empty string, so the default has to return a real,
    // empty string.
    EXPECT_STREQ(delegate.TypeSelectStringForItemInColumn(nullptr, nullptr, &item), "");
    EXPECT_EQ(delegate.ContextMenuForItem(nullptr, &item, nullptr), nullptr);
    EXPECT_EQ(delegate.ContextMenuForEmptySelection(nullptr), nullptr);
    EXPECT_FALSE(delegate.DisplaysTooltipsForCells(nullptr));
    // Starts with text so that a default which cleared or replaced the tip would show.
    PF_String tip("kept");
    delegate.ToolTipForItem(nullptr, &item, nullptr, tip);
    EXPECT_STREQ(tip.Buffer(), "kept");
}

TEST(TableDelegateDefaults, ADataSourceKeepsItsItemsUnlessItSaysOtherwise)
{
    PlainSource source;
    PF_Object item;
    EXPECT_FALSE(source.IsItemExpandable(nullptr, &item));
    EXPECT_FALSE(source.IsItemDeletable(nullptr, &item));
    // These three calls return nothing that is checked; the test needs them to come back without
    // touching the null arguments. The item lives on the stack, so a default DeleteItem must not
    // free it.
    source.SetObjectValueForColumnItem(nullptr, nullptr, &item, nullptr);
    source.DeleteItem(nullptr, &item);
    source.DragMoved(nullptr, PF_Point(0, 0), nullptr);
    EXPECT_EQ(source.NumChildrenOfItem(nullptr, nullptr), 0);
}
