// The table's rows: loading from the data source, expanding, filtering,
// sorting, removing and reloading, and invariants over random trees.
#include "pf_table.h"

#include "pf_scrollbar.h"
#include "pf_sortdescriptor.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableitem.h"
#include "pf_tableuidelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// An application object: a named node of a tree.
class Node : public PF_Object {
public:
    explicit Node(std::string name) : fName(std::move(name)) {}
    Node* Add(const std::string& name)
    {
        fChildren.push_back(std::make_unique<Node>(name));
        return fChildren.back().get();
    }
    std::string fName;
    // Each node is its own allocation. A test removes one by moving its pointer into a local,
    // which keeps the object alive so that the table can still be asked about it.
    std::vector<std::unique_ptr<Node>> fChildren;
};

// Serves a tree of nodes, filters by a name part and sorts by name; logs the
// notices it gets.
class TreeSource : public PF_TableDataSource, public PF_TableUIDelegate {
public:
    int NumChildrenOfItem(PF_Table*, PF_Object* item) override
    {
        return static_cast<int>(NodeOf(item)->fChildren.size());
    }
    PF_Object* ChildOfItem(PF_Table*, int index, PF_Object* item) override
    {
        Node* node = NodeOf(item);
        // The index must not be negative; one past the last child gives nullptr.
        return index < static_cast<int>(node->fChildren.size()) ? node->fChildren[static_cast<size_t>(index)].get()
                                                                 : nullptr;
    }
    bool IsItemExpandable(PF_Table*, PF_Object* item) override { return !NodeOf(item)->fChildren.empty(); }
    bool ShouldFilterItem(PF_Table*, PF_Object* item, const PF_String& text) override
    {
        // Once set this flag stays set, so one question outside a pass shows at the end of the
        // test however many proper ones follow.
        fAskedOutsidePass = fAskedOutsidePass || !fInPass;
        // True means the row is filtered out: for "gam", delta answers true and gamma false.
        return NodeOf(item)->fName.find(text.Buffer()) == std::string::npos;
    }
    void WillFilterItems(PF_Table*) override
    {
        fAskedOutsidePass = fAskedOutsidePass || fInPass;  // passes do not nest
        fInPass = true;
        ++fPasses;
    }
    void DidFilterItems(PF_Table*) override { fInPass = false; }
    int CompareItems(PF_Table*, PF_Object* a, PF_Object* b, const std::vector<PFSortDescriptor*>&) override
    {
        // Sorting leaves no entry of its own in the log, so a comparison asked for after the table
        // was deleted has to be recorded here.
        AskedAfterDeletion();
        // The sort keys are ignored: the order is by name, ascending, whatever column is chosen.
        return NodeOf(a)->fName.compare(NodeOf(b)->fName);
    }
    int RowHeightForItem(PF_Table*, PF_Object* item) override
    {
        // The whole name must be "tall". Other rows answer fHeight, whose -1 leaves them at the
        // table's default height.
        return NodeOf(item)->fName == "tall" ? fTallHeight : fHeight;
    }
    void DidExpandOrCollapseItem(PF_Table*, PF_Object* item, bool expanding) override
    {
        // Must come before the log entry below, which would hide a "deleted" at the end of the
        // log.
        AskedAfterDeletion();
        fLog.push_back((expanding ? "expanded " : "collapsed ") + NodeOf(item)->fName);
        ReloadOnce();
        DeleteOn(expanding ? "expanded" : "collapsed");
    }
    void WillExpandOrCollapseItem(PF_Table*, PF_Object* item, bool expanding) override
    {
        // The armed reload is held back here until the named row is announced. The other notices
        // that call ReloadOnce fire it at once, so whichever comes first uses it up.
        if (NodeOf(item)->fName == fReloadBeforeNaming)
            ReloadOnce();
        // Announcements carry the row's name, as in "will expand beta", so a test can pick one row
        // of a recursive walk. The notices after the fact are plain "expanded" and "collapsed" and
        // match whichever row comes first.
        DeleteOn((expanding ? "will expand " : "will collapse ") + NodeOf(item)->fName);
    }
    void SelectionMayChange(PF_Table*) override
    {
        fLog.emplace_back("may change");
        ReloadOnce();
        DeleteOn("may change");
    }
    // An owner that rebuilds its table from within a notice.
    void ReloadOnce()
    {
        // The pointer is cleared before the reload, because the reload can send notices that lead
        // back here; otherwise it would start again from within itself.
        if (PF_Table* table = std::exchange(fReloadOnNotice, nullptr))
            table->ReloadData();
    }
    void SelectionChanged(PF_Table* table, bool) override
    {
        fLog.emplace_back("changed");
        // Runs before DeleteOn, which may free the table this reference leads to.
        if (fOnChanged)
            fOnChanged(*table);
        DeleteOn("changed");
    }
    // An owner that closes what holds the table once it hears the notice named.
    void DeleteOn(const std::string& notice)
    {
        if (notice != fDeletingNotice)
            return;
        // Cleared before the delete, so a notice sent during destruction cannot delete the table
        // twice. A null pointer afterwards also tells the test that the deletion took place.
        if (PF_Table* table = std::exchange(fDeleteOnNotice, nullptr)) {
            delete table;
            // Logged after the delete: an entry behind this one means that the delegate was called
            // once the table was gone.
            fLog.emplace_back("deleted");
        }
    }
    void AskedAfterDeletion()
    {
        if (!fLog.empty() && fLog.back() == "deleted")
            fLog.emplace_back("asked after deletion");
    }

    // Null is the hidden root, whose children are the top rows. The cast is unchecked, so items
    // must be Nodes.
    Node* NodeOf(PF_Object* item) { return item ? static_cast<Node*>(item) : &fRoot; }

    Node fRoot {"root"};
    int fHeight = -1;
    int fTallHeight = 40;
    PF_Table* fReloadOnNotice = nullptr;
    PF_Table* fDeleteOnNotice = nullptr;
    std::string fDeletingNotice;
    std::string fReloadBeforeNaming;  // the row whose coming expansion or collapse reloads the table
    std::vector<std::string> fLog;
    std::function<void(PF_Table&)> fOnChanged;  // what the owner reads of the table when told
    bool fInPass = false;
    bool fAskedOutsidePass = false;
    int fPasses = 0;
};

// The names of the visible rows from top to bottom. The source must be the one whose nodes the
// table shows.
std::vector<std::string> Shown(const PF_Table& table, TreeSource& source)
{
    std::vector<std::string> names;
    for (int i = 0; i < table.CountVisibleRows(); ++i)
        names.push_back(source.NodeOf(table.VisibleRowAt(i)->fObject)->fName);
    return names;
}

class PF_TableRowsTest : public ::testing::Test {
protected:
    // Each test starts with alpha above delta, with beta under alpha and gamma under beta. All
    // rows are closed, so the two top rows alone are loaded.
    void SetUp() override
    {
        Node* a = fSource.fRoot.Add("alpha");
        Node* b = a->Add("beta");
        b->Add("gamma");
        fSource.fRoot.Add("delta");
        fTable.AddColumn(new PF_TableColumn);  // a table without columns shows no rows
        fTable.SetDataSource(&fSource);
        fTable.SetDelegate(&fSource);
        fTable.ReloadData();
    }
    // Counts in the source's tree and not in the table's rows: 0 is alpha and 1 is delta until a
    // test changes the top nodes.
    Node* Top(int i) { return fSource.fRoot.fChildren[static_cast<size_t>(i)].get(); }

    // Declared before fTable, so it is destroyed after it: the table never outlives the source and
    // delegate it points to.
    TreeSource fSource;
    PF_Table fTable {true};
};

TEST_F(PF_TableRowsTest, AFilterFindsAGrandchildOfACollapsedRowOnlyWhenAskedTo)
{
    fTable.ExpandItem(Top(0), true, true);
    fTable.ExpandItem(Top(0), false, false);  // the rows stay loaded
    // The cases need beta and gamma loaded under a closed alpha. Without them, an empty result
    // could just mean that there was nothing to look through.
    ASSERT_EQ(fTable.CountRows(), 4);
    struct Case {
        const char* name;
        bool intoCollapsed, ancestors, expanded;
        std::vector<std::string> shown;
        // The fShownForMatch expected of each shown row: true for alpha and beta, which are there
        // just because gamma lies below them, false for gamma, which matches itself.
        std::vector<bool> forMatch;
    };
    const Case cases[] = {
        {"collapsed, not looked into", false, true, false, {}, {}},
        {"collapsed, looked into", true, true, false, {"alpha", "beta", "gamma"}, {true, true, false}},
        {"open, without ancestors", false, false, true, {"gamma"}, {false}},
        {"open, with ancestors", false, true, true, {"alpha", "beta", "gamma"}, {true, true, false}},
    };
    // The table and its filter carry over from one case to the next, so each case sets all three
    // switches and then the filter again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fTable.ExpandItem(Top(0), c.expanded, false);
        fTable.SetFilterLooksIntoCollapsedRows(c.intoCollapsed);
        fTable.SetShowsAncestorsOfMatches(c.ancestors);
        fTable.SetFilterString("gam");
        EXPECT_EQ(Shown(fTable, fSource), c.shown);
        for (size_t i = 0; i < c.forMatch.size(); ++i)
            EXPECT_EQ(fTable.VisibleRowAt(static_cast<int>(i))->fShownForMatch, c.forMatch[i]) << i;
    }
    // The last case left alpha open, and beta has been open since the recursive expansion, so
    // without a filter all four rows show and delta is at 3.
    fTable.SetFilterString(nullptr);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "beta", "gamma", "delta"}));
    EXPECT_EQ(fTable.RowForItem(Top(1)), 3);
    // Every question comes within a pass the delegate is told of, where what
    // it works out once may serve all rows.
    EXPECT_GT(fSource.fPasses, 0);
    EXPECT_FALSE(fSource.fAskedOutsidePass);
    EXPECT_FALSE(fSource.fInPass);
}

// The filter takes a selected row away while it puts ancestors in above a
// match: the owner, told of the selection, finds every row at its place.
TEST_F(PF_TableRowsTest, AnOwnerToldOfTheFilteredSelectionFindsTheRowsAtTheirPlaces)
{
    fTable.SetSortEnabled(false);
    fTable.ExpandItem(Top(0), true, true);
    PF_Object* gamma = Top(0)->fChildren[0]->fChildren[0].get();
    fTable.SelectItem(gamma, false, false);
    // Extends the selection, so that the filter meets both kinds of selected row: gamma, which
    // stays, and delta, which goes.
    fTable.SelectItem(Top(1), true, false);
    std::vector<int> places;
    // Set after the two selections, so their notices are not recorded. The four places expected
    // below also prove that the filter told of the change once; a second notice would add four
    // more.
    fSource.fOnChanged = [&places, gamma](PF_Table& table) {
        for (int v = 0; v < table.CountVisibleRows(); ++v)
            places.push_back(table.VisibleRowAt(v)->fVisibleRowIndex);
        places.push_back(table.RowForItem(gamma));
    };
    fTable.SetFilterString("gam");
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "beta", "gamma"}));
    EXPECT_EQ(places, (std::vector<int> {0, 1, 2, 2})) << "the shown rows' places, then the selected row's";
}

TEST_F(PF_TableRowsTest, ARecursiveExpandLoadsTheSubtreeAndNotifiesOncePerRowTheGivenRowFirst)
{
    EXPECT_EQ(fTable.CountRows(), 2) << "children load on demand";
    // Gamma is loaded but has no children, so it gets no notice: two notices, and 2 + 2 = 4 rows.
    fTable.ExpandItem(Top(0), true, true);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"expanded alpha", "expanded beta"}));
    EXPECT_EQ(fTable.CountRows(), 4);
    fSource.fLog.clear();
    // An open row, a row without children and a null item: expanding these changes nothing, so the
    // delegate must hear nothing.
    fTable.ExpandItem(Top(0), true, false);
    fTable.ExpandItem(Top(1), true, false);  // not expandable
    fTable.ExpandItem(nullptr, true, false);
    EXPECT_TRUE(fSource.fLog.empty());
    fTable.ExpandItem(Top(0), false, true);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"collapsed alpha", "collapsed beta"}));
    EXPECT_EQ(fTable.CountRows(), 4) << "collapsing keeps the children loaded";
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "delta"}));

    // The source still calls alpha expandable here, so it is the mode alone that keeps its
    // children out.
    PF_Table flat(false);
    flat.AddColumn(new PF_TableColumn);
    flat.SetDataSource(&fSource);
    flat.ReloadData();
    flat.ExpandItem(Top(0), true, true);
    EXPECT_EQ(flat.CountRows(), 2) << "outside outline mode nothing expands";
}

TEST_F(PF_TableRowsTest, SortingKeepsChildrenUnderTheirParents)
{
    // By name alone aardvark comes before alpha, so a sort that ignored parents would move it to
    // the top. It must stay below delta, before zebra.
    Top(1)->Add("aardvark");
    Top(1)->Add("zebra");
    fTable.ReloadData();
    fTable.ExpandItem(Top(0), true, true);
    fTable.ExpandItem(Top(1), true, true);
    fTable.Sort();
    EXPECT_EQ(Shown(fTable, fSource),
              (std::vector<std::string> {"alpha", "beta", "gamma", "delta", "aardvark", "zebra"}));
    // The source's order and the order by name are the same for this tree, so the list may not
    // change.
    fTable.SetSortEnabled(false);
    EXPECT_EQ(Shown(fTable, fSource),
              (std::vector<std::string> {"alpha", "beta", "gamma", "delta", "aardvark", "zebra"}));
}

TEST_F(PF_TableRowsTest, EnablingSortingSortsByTheSortColumnAlone)
{
    auto* name = new PF_TableColumn;
    name->fSortDescriptor = PFSortDescriptor("name", false);
    auto* size = new PF_TableColumn;
    size->fSortDescriptor = PFSortDescriptor("size");
    fTable.AddColumn(name);
    fTable.AddColumn(size);
    // Size is made active first and name last, so name leads the descriptors. Enabling sorting
    // then drops size and keeps name with its descending direction.
    fTable.SetActiveColumn(size);
    fTable.SetActiveColumn(name);
    ASSERT_EQ(fTable.SortDescriptors().size(), 2u) << "the most recent first, the older kept behind it";
    fTable.SetSortEnabled(true);
    ASSERT_EQ(fTable.SortDescriptors().size(), 1u);
    EXPECT_STREQ(fTable.SortDescriptors()[0]->Buffer(), "name");
    EXPECT_FALSE(fTable.SortDescriptors()[0]->fAscending);
}

TEST_F(PF_TableRowsTest, RemovingTheMiddleSiblingRenumbersTheNextOnly)
{
    TreeSource source;
    for (const char* name : {"one", "two", "three"}) {
        Node* node = source.fRoot.Add(name);
        node->Add(std::string(name) + " child a");
        node->Add(std::string(name) + " child b");
    }
    PF_Table table(true);
    table.AddColumn(new PF_TableColumn);
    table.SetDataSource(&source);
    table.SetDelegate(&source);
    table.ReloadData();
    for (int i = 0; i < 3; ++i)
        table.ExpandItem(source.fRoot.fChildren[static_cast<size_t>(i)].get(), true, false);
    // Three parents with two children each: 3 + 6 = 9. Removing "two" takes its children along and
    // leaves 6.
    ASSERT_EQ(table.CountRows(), 9);
    source.fLog.clear();
    // The rows go but the nodes stay in the source, so the indexes into fChildren below still mean
    // the same nodes.
    table.RemoveItem(source.fRoot.fChildren[1].get());
    EXPECT_EQ(table.CountRows(), 6);
    // "three" moves up from 2 to 1 among the top rows. Its own second child keeps index 1, as
    // nothing changed among its siblings.
    EXPECT_EQ(table.ItemForObject(source.fRoot.fChildren[2].get())->fChildIndex, 1);
    EXPECT_EQ(table.ItemForObject(source.fRoot.fChildren[2]->fChildren[1].get())->fChildIndex, 1);
    EXPECT_EQ(table.ItemForObject(source.fRoot.fChildren[1]->fChildren[0].get()), nullptr);
    // The test selected nothing, yet a removal sends both notices.
    EXPECT_EQ(source.fLog, (std::vector<std::string> {"may change", "changed"}));
    table.RemoveItem(&source.fRoot);  // never loaded: nothing
    EXPECT_EQ(table.CountRows(), 6);
}

TEST_F(PF_TableRowsTest, AReloadedRowThatIsGoneLeavesWithSelectionNotices)
{
    fTable.ExpandItem(Top(0), true, true);
    // Beta is moved out with gamma below it and kept alive, so the table can be asked about both
    // after their rows have gone.
    std::unique_ptr<Node> gone = std::move(Top(0)->fChildren[0]);
    // Moving the pointer out left an empty slot, which the source would still count as a child.
    Top(0)->fChildren.clear();
    fSource.fLog.clear();
    // Alpha no longer lists beta, so there is nothing to reload: beta's row must go, and gamma's
    // with it.
    fTable.ReloadItem(gone.get());
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed"}));
    EXPECT_EQ(fTable.ItemForObject(gone.get()), nullptr);
    EXPECT_EQ(fTable.ItemForObject(gone->fChildren[0].get()), nullptr);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "delta"}));
    EXPECT_TRUE(fTable.RowsReloaded());
}

// The reloaded children are new rows, unselected: the owner hears that the
// selection went with the old ones.
TEST_F(PF_TableRowsTest, ReloadingARowTellsThatTheSelectionBelowItWent)
{
    const std::vector<std::pair<const char*, std::function<void(PF_Table&)>>> reloads {
        {"the row", [this](PF_Table& table) { table.ReloadItem(Top(0)); }},
        {"its children", [this](PF_Table& table) { table.ReloadItemChildren(Top(0)); }},
    };
    for (const auto& [name, reload] : reloads) {
        SCOPED_TRACE(name);
        // Runs again in the second round because alpha's children were replaced in the first: the
        // beta selected next is a new row.
        fTable.ExpandItem(Top(0), true, false);
        fTable.SelectItem(Top(0)->fChildren[0].get(), false, false);
        // Expanding and selecting send notices too; just those of the reload are to be compared.
        fSource.fLog.clear();
        reload(fTable);
        EXPECT_TRUE(fTable.Selection().empty());
        EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed"}));
    }
}

// The owner rebuilds the table as it hears that the selection may change,
// and the change has nothing left to act on: the row went with the rows, or
// came back closed. The rebuild emptied the selection: the owner hears it.
TEST_F(PF_TableRowsTest, AChangeTheSelectionNoticeLeftNothingToDoStillTellsTheSelectionWent)
{
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> log;
    } cases[] = {
        {"reloading the children of a row that went",
         [this] {
             fTable.SelectItem(Top(1), false, false);
             // Omega fills alpha's slot at once, since the source hands out whatever the slot
             // holds when the table reloads.
             std::unique_ptr<Node> gone = std::move(fSource.fRoot.fChildren[0]);
             fSource.fRoot.fChildren[0] = std::make_unique<Node>("omega");
             fSource.fLog.clear();
             // Armed after the selection, whose own "may change" would use up the reload too
             // early.
             fSource.fReloadOnNotice = &fTable;
             // Alpha still has a row when this call begins. Its "may change" notice reloads the
             // table, alpha's row goes, and the call is left without a parent to work on.
             fTable.ReloadItemChildren(gone.get());
             // Alpha goes back for the next case, which needs it as Top(0).
             fSource.fRoot.fChildren[0] = std::move(gone);
         },
         {"may change", "changed"}},
        {"collapsing a row that came back closed",
         [this] {
             fTable.SelectItem(Top(0)->fChildren[0].get(), false, false);
             fSource.fLog.clear();
             fSource.fReloadOnNotice = &fTable;
             // The reload within "may change" brings alpha back closed and takes the selected beta
             // away. The collapse finds its work done but still has to answer, hence "collapsed
             // alpha" at the end of the log.
             fTable.ExpandItem(Top(0), false, false);
         },
         {"may change", "changed", "collapsed alpha"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fTable.ReloadData();
        fTable.ExpandItem(Top(0), true, false);
        c.change();
        EXPECT_TRUE(fTable.Selection().empty());
        EXPECT_EQ(fSource.fLog, c.log);
    }
}

TEST_F(PF_TableRowsTest, NewChildrenOfACollapsedParentWaitForItsExpansion)
{
    Top(0)->Add("epsilon");
    // Alpha has never been open, so its children are not loaded and the note adds no row. The
    // expansion below then loads beta and epsilon together.
    fTable.NoteNumberOfRowsChanged(Top(0));
    EXPECT_EQ(fTable.CountRows(), 2);
    fTable.ExpandItem(Top(0), true, false);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "beta", "epsilon", "delta"}));
    // Put in front on purpose, so that a known child has to move: beta goes from index 0 to 1.
    Top(0)->fChildren.insert(Top(0)->fChildren.begin(), std::make_unique<Node>("first"));
    fSource.fRoot.Add("omega");
    fTable.NoteNumberOfRowsChanged(Top(0));
    // A null item means the top level, where omega was added.
    fTable.NoteNumberOfRowsChanged(nullptr);
    // By name "first" would come after epsilon; the list expected here is in the source's order.
    fTable.SetSortEnabled(false);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "first", "beta", "epsilon", "delta", "omega"}));
    EXPECT_EQ(fTable.ItemForObject(Top(0)->fChildren[1].get())->fChildIndex, 1);
}

// A row closed after it was open keeps its children loaded: one added
// meanwhile joins them and shows when the row opens again.
TEST_F(PF_TableRowsTest, AChildNotedUnderARowClosedAgainShowsWhenItOpens)
{
    fTable.ExpandItem(Top(0), true, false);
    fTable.ExpandItem(Top(0), false, false);
    Top(0)->Add("epsilon");
    fTable.NoteNumberOfRowsChanged(Top(0));
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "delta"}));
    fTable.ExpandItem(Top(0), true, false);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "beta", "epsilon", "delta"}));
    // Alpha, beta, epsilon and delta. Beta was not opened, so gamma is not loaded, and a second
    // load of alpha's children would show as a higher count.
    EXPECT_EQ(fTable.CountRows(), 4);
}

TEST_F(PF_TableRowsTest, ChildrenNotedUnderAnEmptiedParentAreNotLoadedAgainOnItsNextExpansion)
{
    fTable.ExpandItem(Top(0), true, false);
    std::unique_ptr<Node> gone = std::move(Top(0)->fChildren[0]);
    Top(0)->fChildren.clear();
    // Leaves alpha open with its children loaded and none there, which must not be taken for
    // children not yet loaded.
    fTable.ReloadItemChildren(Top(0));
    Top(0)->Add("epsilon");
    fTable.NoteNumberOfRowsChanged(Top(0));
    // Closing and opening is what would trigger a second load. Epsilon already came in through the
    // note, so loading again would list it twice and make the count 4 instead of 3.
    fTable.ExpandItem(Top(0), false, false);
    fTable.ExpandItem(Top(0), true, false);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "epsilon", "delta"}));
    EXPECT_EQ(fTable.CountRows(), 3);
}

TEST_F(PF_TableRowsTest, ANoticeThatReloadsTheTableLeavesTheOperationOnSoundRows)
{
    // The first notice to use this is "expanded alpha". The table is rebuilt while the answer for
    // beta is still owed, and that answer must come all the same.
    fSource.fReloadOnNotice = &fTable;
    fTable.ExpandItem(Top(0), true, true);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"expanded alpha", "expanded beta"}));

    // Opened again because the reload brought the rows back closed.
    fTable.ExpandItem(Top(0), true, false);
    fTable.SelectItem(Top(1), false, false);
    fSource.fLog.clear();
    fSource.fReloadOnNotice = &fTable;
    std::unique_ptr<Node> gone = std::move(fSource.fRoot.fChildren[1]);
    // Delta leaves the source before the call, so the reload within "may change" already drops its
    // row. RemoveItem then goes on with no row left to remove, and "changed" still ends the log.
    fSource.fRoot.fChildren.pop_back();
    fTable.RemoveItem(gone.get());
    EXPECT_EQ(fTable.RowForItem(gone.get()), -1);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha"}));
    EXPECT_EQ(fSource.fLog.back(), "changed");

    fSource.fReloadOnNotice = &fTable;
    fTable.ReloadItemChildren(Top(0));
    // The reload within the notice closed alpha, so it is opened here to show that its children
    // load once and whole.
    fTable.ExpandItem(Top(0), true, false);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "beta"}));

    fTable.SelectItem(Top(0)->fChildren[0].get(), false, false);
    fSource.fReloadOnNotice = &fTable;
    fTable.ExpandItem(Top(0), false, false);
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha"}));
}

// A descendant's notice within a recursive expansion or collapse rebuilds the
// table: the walk stops on the rows it held, and every row announced is
// answered.
TEST_F(PF_TableRowsTest, ADescendantsNoticeThatReloadsTheTableEndsTheRecursiveWalk)
{
    for (const bool expand : {true, false}) {
        SCOPED_TRACE(expand ? "expanding" : "collapsing");
        fTable.ReloadData();
        // A collapse needs the subtree open first; an expansion starts from the closed rows of the
        // reload above.
        if (!expand)
            fTable.ExpandItem(Top(0), true, true);
        fSource.fLog.clear();
        // The reload waits for beta's announcement, which comes in the middle of the walk that
        // began at alpha.
        fSource.fReloadBeforeNaming = "beta";
        fSource.fReloadOnNotice = &fTable;
        fTable.ExpandItem(Top(0), expand, true);
        // Cleared so that the expansion setting up the next round does not match it.
        fSource.fReloadBeforeNaming.clear();
        const std::string done = expand ? "expanded " : "collapsed ";
        EXPECT_EQ(fSource.fLog, (std::vector<std::string> {done + "alpha", done + "beta"}));
        // Both rounds end alike: the rebuilt table has its rows closed, and the stopped walk opens
        // none of them again.
        EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "delta"}));
        // Rows of the old table left in the list would show as a break in the numbering.
        for (int i = 0; i < fTable.CountRows(); ++i)
            EXPECT_EQ(fTable.RowAt(i)->fRowIndex, i);
    }
}

// An owner that counts the announcements against their answers waits for
// every one, also when its own notice rebuilt the table.
TEST_F(PF_TableRowsTest, ACollapseWhoseNoticeReloadsTheTableIsStillAnswered)
{
    fTable.ExpandItem(Top(0), true, false);
    fSource.fLog.clear();
    // Here the reload comes from the announcement of the very row being closed. Its new row is
    // already closed, yet one "collapsed alpha" must follow.
    fSource.fReloadBeforeNaming = "alpha";
    fSource.fReloadOnNotice = &fTable;
    fTable.ExpandItem(Top(0), false, false);
    fSource.fReloadBeforeNaming.clear();
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"collapsed alpha"}));
    EXPECT_EQ(Shown(fTable, fSource), (std::vector<std::string> {"alpha", "delta"}));
}

// A notice deletes the table: the selection's, when a change took the
// selected row away, the announcement of a row opening or closing, or the
// first answer to those of the rows opened. The change ends there, and the
// delegate hears nothing more of it.
TEST_F(PF_TableRowsTest, ATableDeletedByItsNoticeEndsTheChangeThere)
{
    const struct {
        const char* name;
        const char* notice;
        std::function<void(PF_Table&)> change;
    } cases[] = {
        {"collapsing its parent", "changed", [this](PF_Table& table) { table.ExpandItem(Top(0), false, false); }},
        {"filtering it out", "changed", [](PF_Table& table) { table.SetFilterString("delta"); }},
        {"reloading its siblings", "changed", [this](PF_Table& table) { table.ReloadItemChildren(Top(0)); }},
        {"opening its parent and all below", "expanded",
         [this](PF_Table& table) {
             // Beta has to be hidden before it can be opened from above. The notices of this
             // collapse do not match "expanded", so the table outlives it.
             table.ExpandItem(Top(0), false, false);
             // "expanded alpha" deletes the table while beta's answer is still due; "expanded
             // beta" in the log would mean the walk went on.
             table.ExpandItem(Top(0), true, true);
         }},
        {"announcing its parent closes", "will collapse alpha",
         [this](PF_Table& table) { table.ExpandItem(Top(0), false, false); }},
        {"announcing it opens with its parent", "will expand beta",
         [this](PF_Table& table) {
             // Closing alpha announces "will collapse alpha" and so does not match. Reopening it
             // recursively reaches beta, whose announcement ends the table.
             table.ExpandItem(Top(0), false, false);
             table.ExpandItem(Top(0), true, true);
         }},
        {"hearing it may be removed", "may change",
         [this](PF_Table& table) { table.RemoveItem(Top(0)->fChildren[0].get()); }},
        {"hearing its siblings may be reloaded", "may change",
         [this](PF_Table& table) { table.ReloadItemChildren(Top(0)); }},
        {"hearing its parent may be reloaded", "may change", [this](PF_Table& table) { table.ReloadItem(Top(0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made with new because DeleteOn frees it. The fixture's own table stays untouched,
        // although both share the source.
        auto* table = new PF_Table(true);
        table->AddColumn(new PF_TableColumn);
        table->SetDataSource(&fSource);
        table->SetDelegate(&fSource);
        table->SetAllowsEmptySelection(false);
        table->ReloadData();
        table->ExpandItem(Top(0), true, false);
        table->SelectItem(Top(0)->fChildren[0].get(), false, false);
        fSource.fLog.clear();
        // Armed last, as setting up sends notices of the same names and would delete the table
        // before the change under test.
        fSource.fDeleteOnNotice = table;
        fSource.fDeletingNotice = c.notice;
        c.change(*table);
        ASSERT_EQ(fSource.fDeleteOnNotice, nullptr);  // else the table is still to be freed
        // A notice or comparison after the deletion would be the last entry instead.
        EXPECT_EQ(fSource.fLog.back(), "deleted");
    }
}

// Row heights and counts whose sum passes the int range: the rows stop at
// the content limit, in order, and hit-testing still finds the rows on top.
TEST(PF_TableRows, HeightsThatAddUpPastTheIntRangeStayInOrderAndInRange)
{
    struct Case {
        // A customHeight of -1 means that no row is named "tall", so all of them take the default
        // height.
        int rows, defaultHeight, customHeight, spacing;
    };
    // 200000 rows of 20000 make 4000000000, past the int maximum of 2147483647. With 1 << 28,
    // eight tall rows are enough. INT_MAX as both height and spacing overflows within a single
    // row, and INT_MIN tries a spacing far below zero.
    for (const Case c : {Case {200000, 20000, -1, 0}, Case {3, 18, INT_MAX, 0}, Case {3, INT_MAX, -1, INT_MAX},
                         Case {50000, 18, 1 << 28, 2}, Case {5, 18, -1, INT_MIN}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.defaultHeight) + "/" +
                     std::to_string(c.customHeight));
        TreeSource source;
        source.fHeight = -1;
        // Odd rows are the tall ones: of three rows just the middle one, of 50000 half of them.
        for (int i = 0; i < c.rows; ++i)
            source.fRoot.Add(i % 2 == 1 && c.customHeight != -1 ? "tall" : "row");
        PF_Table table(PF_Point(200, 300), false, false, 0);
        table.AddColumn(new PF_TableColumn);
        table.SetDefaultRowHeight(c.defaultHeight);
        table.SetRowSpacing(c.spacing);
        source.fTallHeight = c.customHeight;
        table.SetDataSource(&source);
        table.SetDelegate(&source);
        table.SetWantsScrollBars(true, false);
        table.ReloadData();
        // Brings the geometry up to date by hand before rows and scroll bar are measured.
        table._UpdateDisplayGeometry();
        ASSERT_EQ(table.CountVisibleRows(), c.rows);
        EXPECT_GT(table.ContentHeight(), 0);
        EXPECT_LE(table.ContentHeight(), PF_Table::kMaxContentHeight);
        int previousTop = INT_MIN;
        // The set sorts the indexes and drops repeats: 200000 rows give 0, 1, 2, 100000 and
        // 199999, three rows give just 0, 1 and 2. The tops can then be compared in ascending
        // order.
        for (int r : std::set<int> {0, 1, 2, c.rows / 2, c.rows - 1}) {
            const PF_Rect rect = table.RectForRow(r);
            // Equal tops are allowed, since rows past the content limit may share a place. Each
            // row must still be at least one pixel high.
            EXPECT_GE(rect.top, previousTop) << "row " << r;
            EXPECT_GT(rect.bottom, rect.top) << "row " << r;
            previousTop = rect.top;
        }
        PF_Rect hit;
        EXPECT_EQ(table.RowAtPoint(PF_Point(10, table.RowsArea().top), hit), 0);
        // The bar may be missing. Where there is one, a negative end of its range would show that
        // the height had wrapped around.
        if (const PF_ScrollBar* bar = table.VerticalScrollBar()) {
            EXPECT_GE(bar->GetRange().y, 0);
        }
    }
}

TEST(PF_TableRows, HeightsBelowMinusOneCountAsTheDefaultAndNoSourceMeansNoRows)
{
    TreeSource source;
    source.fRoot.Add("short");
    source.fRoot.Add("tall");
    source.fHeight = -5;
    PF_Table table(true);
    table.AddColumn(new PF_TableColumn);
    table.SetDefaultRowHeight(18);
    table.SetRowSpacing(2);
    // The delegate alone brings no rows: the first reload runs without a data source and must give
    // an empty table.
    table.SetDelegate(&source);
    table.ReloadData();
    EXPECT_EQ(table.CountRows(), 0);
    EXPECT_STREQ(table.Description(), (PF_String::StringWithFormat("PF_Table (%p) {\n", static_cast<void*>(&table)) + "\n}").Buffer());
    table.SetDataSource(&source);
    table.ReloadData();
    // The -5 answered for "short" is stored as -1, the mark for the default height, so "tall" is
    // the one row with a height of its own.
    EXPECT_EQ(table.RowAt(0)->fRowHeight, -1);
    ASSERT_EQ(table.CustomHeightRows().size(), 1u);
    // "short" takes the default 18 plus 2 of spacing, "tall" its 40 plus 2, which makes 62.
    EXPECT_EQ(table.ContentHeight(), 20 + 42);
    EXPECT_TRUE(table.IsSubClassOf("PF_Table"));
    EXPECT_FALSE(table.IsSubClassOf("PF_View"));
    EXPECT_FALSE(table.IsSubClassOf(nullptr));
    const std::string description = table.Description();
    // "tall" is the second top row, hence level 0 and child index 1.
    EXPECT_NE(description.find("[ (Item level:0, Child index:1) "), std::string::npos) << description;
}

// A delegate that overrides nothing: no row is filtered or reordered, rows take
// the table's height, and every expandable row shows its disclosure triangle.
TEST(PF_TableRows, ADelegateThatOverridesNothingLeavesTheRowsAsTheSourceGivesThem)
{
    // Passes on just the data source calls. The filter, order and heights that TreeSource also
    // knows stay out of the table's reach.
    struct PlainSource : PF_TableDataSource {
        TreeSource tree;
        int NumChildrenOfItem(PF_Table* t, PF_Object* item) override { return tree.NumChildrenOfItem(t, item); }
        PF_Object* ChildOfItem(PF_Table* t, int i, PF_Object* item) override { return tree.ChildOfItem(t, i, item); }
        bool IsItemExpandable(PF_Table* t, PF_Object* item) override { return tree.IsItemExpandable(t, item); }
    } source;
    // Zulu comes first and does not contain "alpha": sorting by name would move it down and
    // filtering by name would hide it. It must do neither under the default answers.
    source.tree.fRoot.Add("zulu")->Add("child");
    source.tree.fRoot.Add("alpha");
    PF_TableUIDelegate plain;
    PF_Table table(true);
    table.AddColumn(new PF_TableColumn);
    table.SetDataSource(&source);
    table.SetDelegate(&plain);
    table.SetSortEnabled(true);
    table.ReloadData();
    table.SetFilterString("alpha");
    EXPECT_EQ(Shown(table, source.tree), (std::vector<std::string> {"zulu", "alpha"}));
    EXPECT_TRUE(table.RowAt(0)->fShowsDisclosure);
    EXPECT_FALSE(table.RowAt(1)->fShowsDisclosure) << "not expandable";
    EXPECT_EQ(table.RowAt(0)->fRowHeight, -1);
    EXPECT_TRUE(table.CustomHeightRows().empty());
}

// Random trees and random edits; after each edit the row lists must agree.
void CheckInvariants(const PF_Table& table, uint32_t seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto& lookup = table.LookupList();
    // A failed ASSERT leaves this function alone, not the test that called it, so the caller has
    // to look for fatal failures itself.
    ASSERT_EQ(static_cast<int>(lookup.size()), table.CountRows());
    // The lookup list is ordered by the address of the application object. The addresses are
    // compared as integers because < between unrelated pointers has no specified result.
    ASSERT_TRUE(std::is_sorted(lookup.begin(), lookup.end(), [](const PF_TableItem* a, const PF_TableItem* b) {
        return reinterpret_cast<uintptr_t>(a->fObject) < reinterpret_cast<uintptr_t>(b->fObject);
    }));
    for (int i = 0; i < table.CountRows(); ++i) {
        const PF_TableItem* row = table.RowAt(i);
        ASSERT_EQ(row->fRowIndex, i);
        if (row->fParent) {
            // A parent comes before its children in the list, and levels rise by one from 0 at the
            // top.
            ASSERT_LT(row->fParent->fRowIndex, i);
            ASSERT_EQ(row->fLevel, row->fParent->fLevel + 1);
        } else {
            ASSERT_EQ(row->fLevel, 0);
        }
    }
    // A row that is not shown has a negative visible index, so this catches a selection left
    // behind on a row that was closed or filtered away.
    for (const PF_TableItem* selected : table.Selection()) {
        ASSERT_GE(selected->fVisibleRowIndex, 0) << "a selected row that is not shown";
    }
    for (int v = 0; v < table.CountVisibleRows(); ++v) {
        const PF_TableItem* row = table.VisibleRowAt(v);
        ASSERT_EQ(row->fVisibleRowIndex, v);
        // A shown row may have a hidden parent, as when a filter shows matches without their
        // ancestors; the order is checked just where both are shown.
        if (row->fParent && row->fParent->fVisibleRowIndex >= 0) {
            ASSERT_LT(row->fParent->fVisibleRowIndex, v) << "a child before its parent";
        }
    }
}

void Grow(Node* node, std::mt19937& random, int depth, int* budget)
{
    // Up to four children per node. The root is at depth 0 and nodes at depth 4 get none, so the
    // tree has at most four levels below the root.
    const int children = depth > 3 ? 0 : static_cast<int>(random() % 5);
    // The budget is charged for a node after its subtree has been grown. It can thus fall below
    // zero as the open parents return, which is why the loop tests for more than zero, and a tree
    // may end up to three nodes over it.
    for (int i = 0; i < children && *budget > 0; ++i, --*budget)
        Grow(node->Add(std::string(1, static_cast<char>('a' + random() % 6)) + std::to_string(*budget)), random,
             depth + 1, budget);
}

Node* AnyNode(Node* root, std::mt19937& random)
{
    Node* node = root;
    // Goes one level down with a chance of two in three and stops at the latest on a leaf. Staying
    // at the root gives nullptr, the top level, as an empty tree does too.
    while (!node->fChildren.empty() && random() % 3 != 0)
        node = node->fChildren[random() % node->fChildren.size()].get();
    return node == root ? nullptr : node;
}

TEST(PF_TableRows, RandomTreesAndEditsKeepTheRowListsConsistent)
{
    for (uint32_t seed = 1; seed <= 10000; ++seed) {
        // Tree, settings and edits all follow from the seed, so the seed in a failure's trace is
        // enough to run the same case again.
        std::mt19937 random(seed);
        TreeSource source;
        int budget = 60;
        Grow(&source.fRoot, random, 0, &budget);
        PF_Table table(true);
        table.AddColumn(new PF_TableColumn);
        table.SetDataSource(&source);
        table.SetDelegate(&source);
        // The periods 4, 3 and 5 share no factor, so within 60 seeds each mix of the three
        // settings comes up.
        table.SetEagerLoading(seed % 4 == 0);
        table.SetSortEnabled(seed % 3 != 0);
        table.SetAllowsEmptySelection(seed % 5 != 0);
        table.ReloadData();
        for (int edit = 0; edit < 50; ++edit) {
            // May be null. The edits that need a real node check for it; the others pass null on,
            // so the table meets it as well.
            Node* node = AnyNode(&source.fRoot, random);
            // Nine outcomes: 6 has no case of its own and falls to the default, ReloadItem.
            switch (random() % 9) {
            case 8:
                if (node)
                    table.MoveItems({node}, nullptr, random() % 2 == 0, AnyNode(&source.fRoot, random));
                break;
            case 7:
                table.SelectItem(node, random() % 2 == 0, false);
                break;
            case 0:
                table.ExpandItem(node, true, random() % 2 == 0);
                break;
            case 1:
                table.ExpandItem(node, false, random() % 2 == 0);
                break;
            case 2: {
                const char filters[][2] = {"", "a", "b", "c"};
                // The two switches change before the filter is set, so the filter is applied with
                // a fresh mix of them.
                table.SetFilterLooksIntoCollapsedRows(random() % 2 == 0);
                table.SetShowsAncestorsOfMatches(random() % 2 == 0);
                table.SetFilterString(filters[random() % 4]);
                break;
            }
            case 3:
                table.Sort();
                break;
            case 4:
                if (node) {
                    // The child is in the source before the table is told, as the table asks for
                    // the new number from within the note.
                    node->Add("n" + std::to_string(edit));
                    table.NoteNumberOfRowsChanged(node);
                }
                break;
            case 5:
                table.ReloadItemChildren(node);
                break;
            default:
                table.ReloadItem(node);
                break;
            }
            CheckInvariants(table, seed);
            // Stops at the first broken state: later edits would work on lists already known to
            // disagree and bury the first failure.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

}  // namespace
