// The table's selection: the click rules, a press on a multiple selection,
// forced selection, arrow keys, type-select, select-all, the wheel, deleting,
// disclosure triangles, delayed editing, and timers that end with the table.
#include "pf_table_fixture.h"

#include "pf_disclosure.h"
#include "pf_dragdata.h"
#include "pf_scrollbar.h"

#include <cmath>
#include <functional>

namespace {

// Bits for the modifiers argument that Click, Key and the window's mouse calls take. They are
// separate bits, so held keys can be or-ed together; 0 means that no key is held.
constexpr unsigned int kShift = 1, kCommand = 2, kOption = 4;

}  // namespace

// Each case opens the table anew, builds a starting selection by clicking, then makes the one
// click under test. No case changes the rows, so they are filled once, before the loop.
TEST_F(PF_TableTest, ClicksFollowTheClickRules)
{
    Fill({"r0", "r1", "r2", "r3", "r4", "r5"});
    struct Case {
        const char* name;
        bool multiple;
        std::vector<int> before;  // rows clicked plainly, then with Command, to set up
        int row;
        unsigned int modifiers;
        std::vector<std::string> selected;
    };
    // With Shift the clicked row is joined to the far end of what was selected. In "shift above",
    // rows 2 and 4 are selected and row 0 is clicked, so the range runs 0 to 4 and takes in r1 and
    // r3, which nobody had clicked. In a single-selection table Command acts as a plain click.
    const Case cases[] = {
        {"plain", true, {1, 3}, 4, 0, {"r4"}},
        {"command adds", true, {1}, 3, kCommand, {"r1", "r3"}},
        {"command removes", true, {1, 3}, 3, kCommand, {"r1"}},
        {"shift below: from the first selected", true, {1}, 4, kShift, {"r1", "r2", "r3", "r4"}},
        {"shift above: down to the last selected", true, {2, 4}, 0, kShift, {"r0", "r1", "r2", "r3", "r4"}},
        {"shift with nothing selected", true, {}, 3, kShift, {"r3"}},
        {"command in a single-selection table", false, {1}, 3, kCommand, {"r3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Table* table = Open(220, 300);
        table->SetAllowsMultipleSelection(c.multiple);
        // The first click is plain and so replaces any selection; the later ones hold Command and
        // add to it. The single-selection case lists one row, because a second could not be added
        // there.
        for (size_t i = 0; i < c.before.size(); ++i)
            Click(RowPoint(c.before[i]), i == 0 ? 0 : kCommand);
        // Clearing here leaves in the log just the notices of the click under test, so its front
        // is the first thing the owner heard.
        fSource.fLog.clear();
        Click(RowPoint(c.row), c.modifiers);
        EXPECT_EQ(SelectedNames(), c.selected);
        // An ASSERT, since front() on an empty vector is undefined. Two entries are the least a
        // click can leave: the notice that opens the change and the one that closes it.
        ASSERT_GE(fSource.fLog.size(), 2u);
        EXPECT_EQ(fSource.fLog.front(), "may change");
    }
}

// The press and the release are sent separately, so that the state between them can be checked.
// Reducing the selection at the press would leave a drag with one row instead of three.
TEST_F(PF_TableTest, APressOnAMultipleSelectionWaitsForTheRelease)
{
    Fill({"r0", "r1", "r2", "r3"});
    PF_Table* table = Open(220, 300);
    Click(RowPoint(0));
    Click(RowPoint(2), kShift);
    ASSERT_EQ(SelectedNames().size(), 3u);
    fWindow->OnMouseDown(RowPoint(1), 1, 0, nullptr);
    EXPECT_EQ(SelectedNames().size(), 3u) << "kept for a drag";
    // The anchor moves to the pressed row at once, although the selection is still untouched.
    EXPECT_EQ(fSource.Of(table->AnchorItem()->fObject)->fName, "r1");
    fWindow->OnMouseUp(RowPoint(1), 1, 0, nullptr);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"}));
    fSource.fLog.clear();
    // The third argument makes this a double click. r1 is already the whole selection, yet the
    // pair of notices is still sent, and the closing one tells the owner that it was a double
    // click.
    Click(RowPoint(1), 0, true);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed twice"}));
}

// Rows reloaded while the button is down (a file added to a listed folder)
// move the pressed row: the release selects it where it went, and changes
// nothing when it went away.
TEST_F(PF_TableTest, APressOnAMultipleSelectionKeepsItsRowWhenTheRowsChangeBeforeTheRelease)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the pressed row removed" : "a row added above");
        // The source outlives each pass and Fill adds to what is there, so the old rows have to be
        // cleared first.
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "r2", "r3"});
        PF_Table* table = Open(220, 300);
        Click(RowPoint(1));
        Click(RowPoint(3), kShift);
        ASSERT_EQ(SelectedNames(), (std::vector<std::string> {"r1", "r2", "r3"}));
        fWindow->OnMouseDown(RowPoint(2), 1, 0, nullptr);
        // The press was on r2 at index 2. Erasing index 2 takes away that very row; inserting at
        // the front pushes r2 to index 3 and brings r1 under the pointer.
        auto& rows = fSource.fRoot.fChildren;
        if (removed)
            rows.erase(rows.begin() + 2);
        else
            rows.insert(rows.begin(), std::make_unique<TableNode>("added"));
        table->ReloadData();
        // Read after the reload and before the release, so the removed case asks just that the
        // release changes nothing, whatever selection the reload left.
        const std::vector<std::string> reloaded = SelectedNames();
        // Released at the same point as the press. In the added case r1 lies there now, so a
        // release that went by position would select r1 instead of r2.
        fWindow->OnMouseUp(RowPoint(2), 1, 0, nullptr);
        EXPECT_EQ(SelectedNames(), removed ? reloaded : (std::vector<std::string> {"r2"}));
    }
}

// Moving the pressed pointer over the rows applies the click rule to each row
// it enters, once: with Command held that toggles the row, and a small move
// within the row must not toggle it back.
TEST_F(PF_TableTest, DragSelectionAppliesTheClickRuleOncePerRowEntered)
{
    struct Case {
        const char* name;
        unsigned int modifiers;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        {"plain", 0, {"r3"}},
        {"shift", kShift, {"r0", "r1", "r2", "r3"}},
        {"command", kCommand, {"r0", "r1", "r2", "r3", "r4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "r2", "r3", "r4"});
        Open(220, 300);
        // Starting with r4 selected tells the three rules apart: a plain press drops it, Shift
        // first reaches down to it and then shrinks as the pointer goes from r1 to r3, and Command
        // leaves it in place beside the rows it adds.
        Click(RowPoint(4));
        PF_Message details;
        // OnMouseMove has no button argument, so the button held during the drag travels in the
        // details message.
        details.Set("button", 1);
        fWindow->OnMouseDown(RowPoint(0), 1, c.modifiers, &details);
        for (int row = 1; row <= 3; ++row) {
            // Two points one pixel apart in each row. If the second counted as another entry,
            // Command would toggle r1, r2 and r3 on and off again, leaving r0 and r4.
            for (int dy = 0; dy < 2; ++dy)
                fWindow->OnMouseMove(PF_Point(150, RowPoint(row).y + dy), c.modifiers, &details);
        }
        fWindow->OnMouseUp(PF_Point(150, RowPoint(3).y + 1), 1, c.modifiers, &details);
        EXPECT_EQ(SelectedNames(), c.selected);
    }
}

// A table that disallows an empty selection has to refill it wherever it could run out: at a
// reload, when Command removes the last row, and on a click below the rows.
TEST_F(PF_TableTest, WithoutEmptySelectionARemovedRowIsSelectedAgain)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 300);
    table->SetAllowsEmptySelection(false);
    table->ReloadData();
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r0"})) << "forced at reload";
    Click(RowPoint(1));
    // Command on the one selected row would take it out and leave nothing, so that same row has to
    // come back, not the first row as after the reload.
    Click(RowPoint(1), kCommand);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"}));
    Click(PF_Point(100, 250));
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"})) << "an empty-area click keeps it";
}

// Both buttons are tried on a plain row, on a row with Shift and on the empty area, since each
// could change the selection in its own way.
TEST_F(PF_TableTest, ADisabledTableTakesNoPress)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 300);
    Click(RowPoint(0));
    table->Enable(false);
    fSource.fLog.clear();
    for (int button : {1, 2}) {
        Click(RowPoint(2), 0, false, button);
        Click(RowPoint(1), kShift, false, button);
        Click(PF_Point(100, 250), 0, false, button);
    }
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r0"}));
    EXPECT_EQ(fSource.fLog, std::vector<std::string> {}) << "nothing told to the owner";
    // Enabled again, the table takes the same click on r2 that it ignored before, which shows that
    // the earlier silence came from the disabling and not from points that miss the rows.
    table->Enable(true);
    Click(RowPoint(2));
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r2"}));
}

// The source refuses to select rows whose name begins with "locked". An owner that pairs "may
// change" with "changed" would be left waiting if the refusal skipped the second notice.
TEST_F(PF_TableTest, ARefusedSelectItemStillClosesTheBracket)
{
    Fill({"r0", "locked r1"});
    PF_Table* table = Open(220, 300);
    fSource.fLog.clear();
    table->SelectItem(Node("locked r1"), false, true);
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed"}));
    EXPECT_TRUE(table->Selection().empty());
}

// The key codes used here are -13 for down and -11 for up. Shift moves the far end of the
// selection while r1, the row first clicked, stays in it.
TEST_F(PF_TableTest, ArrowKeysMoveGrowAndShrinkTheSelection)
{
    Fill({"r0", "r1", "r2", "locked r3", "r4", "r5"});
    PF_Table* table = Open(220, 300);
    Click(RowPoint(1));
    // From r1 the first press adds r2. The second would reach the locked r3, passes over it and
    // adds r4, so the selection has a gap.
    Key(-13, kShift);
    Key(-13, kShift);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1", "r2", "r4"})) << "the refused row is passed over";
    // Going back up gives r4 away and passes the locked row again, ending on r2.
    Key(-11, kShift);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1", "r2"}));
    Key(-13);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r4"}));
    // The first press goes from r4 to r5. The second finds no row below and must keep r5, neither
    // clearing the selection nor wrapping round to the top.
    Key(-13);
    Key(-13);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r5"})) << "the last row stays";
    Click(RowPoint(0));
    Click(RowPoint(1), kShift);
    Key(-11);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r0"}));
    // Select-all is not held back by the single-selection setting. It still asks for each row's
    // consent, so the locked r3 is missing from the result.
    table->SetAllowsMultipleSelection(false);
    Key('a', kCommand);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r0", "r1", "r2", "r4", "r5"}));
}

// Typed letters gather into a prefix while the gaps between them are short. Each longer prefix is
// looked for from the row already matched, and letter case does not count.
TEST_F(PF_TableTest, TypeSelectGrowsWithinASecondAndStartsAgainAfter)
{
    Fill({"apple", "banana", "cherry", "abacus", "abbey", "crab"});
    PF_Table* table = Open(220, 300);
    table->SetTypeSelectEnabled(true);
    Key('a');
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"apple"}));
    Advance(0.5);
    Key('B');
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"abacus"})) << "\"ab\" from the row that matched \"a\"";
    // The gap is measured from the last key, not from the first: by now 1.4 seconds have gone
    // since "a", but 0.9 since "b", so the prefix grows to "abb".
    Advance(0.9);
    Key('b');
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"abbey"}));
    Advance(1.5);
    // Going on from abbey at index 4 would find crab at index 5. The pause has dropped both the
    // prefix and the starting place, so the search finds cherry at index 2.
    Key('c');
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"cherry"})) << "a pause starts again from the top";
    Key('a', kCommand);
    EXPECT_EQ(SelectedNames().size(), 6u) << "Command+A is select-all, not type-select";
}

// Keys come as characters; names are UTF-8 text. Letters past ASCII find
// the names that begin with them.
TEST_F(PF_TableTest, TypeSelectFindsNamesBeginningWithLettersPastAscii)
{
    Fill({"apple", "\u00e9t\u00e9", "\u00e9cole", "\u03c9mega", "\u4e2d\u6587", "Zebra"});
    PF_Table* table = Open(220, 300);
    table->SetTypeSelectEnabled(true);
    // The key is the single character 0xe9, while in the UTF-8 name that letter takes two bytes,
    // so comparing the key with a byte of the name would not match. With "C" after it the prefix
    // has to pass over the first name with that letter and reach the second.
    Key(0xe9);
    Advance(0.5);
    Key('C');
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"\u00e9cole"}));
    Advance(1.5);
    Key(0x3c9);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"\u03c9mega"}));
    Advance(1.5);
    Key(0x4e2d);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"\u4e2d\u6587"}));
    Advance(1.5);
    // Letter case is ignored in the names as well as in the keys: a small z finds the capital one.
    Key('z');
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"Zebra"}));
}

// Forty rows are far more than fit in a height of 200, so the bar has room to move for each step
// tried below.
TEST_F(PF_TableTest, WheelAndPageKeysScrollByTheirSteps)
{
    for (int i = 0; i < 40; ++i)
        Fill({"r" + std::to_string(i)});
    PF_Table* table = Open(220, 200);
    table->SetWantsScrollBars(true, false);
    // Lays the table out at once, so that the vertical bar is there when the next line asks for
    // it.
    table->_UpdateDisplayGeometry();
    PF_ScrollBar* bar = table->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    PF_Message details;
    // A negative distance scrolls down. The size does not count: -7.5 moves by one row pitch, and
    // 0.1 the other way moves a whole row back.
    table->OnMouseWheel(-7.5f, PF_Point(50, 50), 0, &details);
    EXPECT_EQ(bar->Value(), table->RowPitch());
    table->OnMouseWheel(0.1f, PF_Point(50, 50), 0, &details);
    EXPECT_EQ(bar->Value(), 0);
    // NaN is neither above nor below zero, so a direction chosen by one comparison would count it
    // as a move one way or the other.
    table->OnMouseWheel(std::nanf(""), PF_Point(50, 50), 0, &details);
    EXPECT_EQ(bar->Value(), 0) << "a wheel distance that is no number moves nothing";
    // Page down moves by the height of the rows area. Both its edges belong to it, hence the + 1:
    // a top of 20 and a bottom of 199 would make 180.
    Key(-9);
    EXPECT_EQ(bar->Value(), table->RowsArea().bottom - table->RowsArea().top + 1);
    // The y of the bar's range is its greatest value, so this key goes to the very end and the
    // next one, -6, back to the start.
    Key(-7);
    EXPECT_EQ(bar->Value(), bar->GetRange().y);
    Key(-6);
    EXPECT_EQ(bar->Value(), 0);
}

// The source refuses to delete rows whose name begins with "keep". Such a row inside the selection
// is passed over, stays in the table and stays selected.
TEST_F(PF_TableTest, DeletingRemovesOnlyDeletableRows)
{
    Fill({"r0", "keep r1", "r2", "r3"});
    PF_Table* table = Open(220, 300);
    Click(RowPoint(0));
    Click(RowPoint(2), kShift);
    fSource.fLog.clear();
    Key(-4);
    // Each row that goes gets its own "may change" before its "delete", while one "changed" closes
    // the whole run. Nothing is logged for r1, the row that was kept.
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "delete r0", "may change", "delete r2", "changed"}));
    EXPECT_EQ(table->CountRows(), 2);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"keep r1"}));
}

// A source that takes the deleted row out itself, by removing it or by
// reloading, frees the rows the key was walking.
TEST_F(PF_TableTest, DeletingSurvivesASourceThatRemovesTheRowsItself)
{
    struct Case {
        const char* name;
        bool reloads;
        std::vector<std::string> left;
    };
    // Removing just the row lets the key go on, so r0 and r2 both go. A reload replaces the rows
    // the key was walking, so it stops after r0, and r2 stays although it was selected.
    const Case cases[] = {
        {"removes the row", false, {"keep r1", "r3"}},
        {"reloads the table", true, {"keep r1", "r2", "r3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "keep r1", "r2", "r3"});
        PF_Table* table = Open(220, 300);
        Click(RowPoint(0));
        Click(RowPoint(2), kShift);
        // The source runs this hook from inside its own calls, so the table changes while the
        // key's handler is still working through the selection.
        fSource.fInside = [&](const std::string& call, PF_Object* item) {
            if (call != "delete")
                return;
            if (c.reloads) {
                // This frees the node itself, so for a moment the table still has a row for an
                // object that is gone. The reload has to follow at once, before anything reads
                // that row.
                std::erase_if(fSource.fRoot.fChildren, [item](const auto& node) { return node.get() == item; });
                table->ReloadData();
            } else {
                table->RemoveItem(item);
            }
        };
        Key(-4);
        // The hook captures locals of this pass by reference, so it must not stay set after the
        // pass ends.
        fSource.fInside = nullptr;
        std::vector<std::string> shown;
        // The rows on view are compared by name, and the total count after them, so a row dropped
        // from one and still held in the other would be noticed.
        for (int r = 0; r < table->CountVisibleRows(); ++r)
            shown.push_back(fSource.Of(table->VisibleRowAt(r)->fObject)->fName);
        EXPECT_EQ(shown, c.left);
        EXPECT_EQ(table->CountRows(), static_cast<int>(c.left.size()));
    }
}

// A delegate that reloads the rows when told of a click: the press goes on
// with the row now shown under the pointer.
TEST_F(PF_TableTest, APressGoesOnWithTheRowsADelegateReloadedOnTheClick)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 300);
    Click(RowPoint(1));
    fSource.fInside = [&](const std::string& call, PF_Object*) {
        if (call == "click")
            table->ReloadData();
    };
    fWindow->OnMouseDown(RowPoint(1), 1, 0, nullptr);
    // Taken off before the release, so that the reload happens during the press alone.
    fSource.fInside = nullptr;
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"}));
    ASSERT_NE(table->AnchorItem(), nullptr);
    // Compared as pointers: the reload made new row items, and an anchor kept from before it would
    // point at a freed one even though the name is the same.
    EXPECT_EQ(table->AnchorItem(), table->VisibleRowAt(1));
    fWindow->OnMouseUp(RowPoint(1), 1, 0, nullptr);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"}));
}

// A delegate that removes rows when it hears of the click or of a coming
// change (a script or an undo deleting the layer shown there) leaves the
// selection and the anchor holding only rows still shown.
TEST_F(PF_TableTest, RowsRemovedByTheDelegateMidChangeAreNotHeld)
{
    struct Case {
        const char* name;
        const char* during;  // the delegate call that removes r1
        std::function<void()> act;
        const char* unchosen = nullptr;  // a row the user's change never named
    };
    const Case cases[] = {
        {"press on the selected row", "click", [this] { fWindow->OnMouseDown(RowPoint(1), 1, 0, nullptr); }},
        {"plain click", "may change", [this] { Click(RowPoint(1)); }},
        {"command click", "may change", [this] { Click(RowPoint(1), kCommand); }},
        {"shift click", "may change", [this] { Click(RowPoint(1), kShift); }, "r2"},
        {"down", "may change", [this] { Key(-13); }},
        {"shift down", "may change", [this] { Key(-13, kShift); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "r2"});
        PF_Table* table = Open(220, 300);
        // The press case needs r1 selected already. The others start from r0, so that r1 is the
        // row their action is about to reach when it disappears.
        Click(RowPoint(std::string(c.during) == "click" ? 1 : 0));
        bool removed = false;
        fSource.fInside = [&](const std::string& call, PF_Object*) {
            if (call == c.during && !removed) {
                // Set before the removal, not after it, so that a notice sent from within
                // RemoveItem does not try to remove r1 a second time.
                removed = true;
                table->RemoveItem(Node("r1"));
            }
        };
        c.act();
        fSource.fInside = nullptr;
        ASSERT_TRUE(removed);
        // Looks the pointer up among the rows shown without following it, so a stale pointer gives
        // a plain false instead of a read of freed memory.
        const auto shown = [&](const PF_TableItem* item) {
            for (int r = 0; r < table->CountVisibleRows(); ++r) {
                if (table->VisibleRowAt(r) == item)
                    return true;
            }
            return false;
        };
        for (const PF_TableItem* item : table->Selection())
            EXPECT_TRUE(shown(item));
        EXPECT_TRUE(!table->AnchorItem() || shown(table->AnchorItem()));
        // With r1 gone, r2 moves up to index 1. A Shift range remembered as rows 0 to 1 would then
        // take in r2, which the user had not clicked.
        if (c.unchosen) {
            const std::vector<std::string> names = SelectedNames();
            EXPECT_EQ(std::count(names.begin(), names.end(), c.unchosen), 0) << c.unchosen << " is selected";
        }
        EXPECT_EQ(fSource.fLog.back(), "changed") << "the bracket is closed";
    }
}

// Ending multiple selection has to shed selected rows, and the notice before it lets the delegate
// replace them all. The rows picked for deselecting must not be used once that call returns.
TEST_F(PF_TableTest, EndingMultipleSelectionSurvivesADelegateThatReloadsOnTheNotice)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 300);
    Click(RowPoint(0));
    Click(RowPoint(2), kShift);
    ASSERT_EQ(table->Selection().size(), 3u);
    bool reloaded = false;
    fSource.fInside = [&](const std::string& call, PF_Object*) {
        // Reloads on the first notice alone, so that a notice caused by the reload could not start
        // another one.
        if (call == "may change" && !reloaded) {
            reloaded = true;
            table->ReloadData();
        }
    };
    fSource.fLog.clear();
    table->SetAllowsMultipleSelection(false);
    fSource.fInside = nullptr;
    // None of the three old rows lives on, so the selection ends empty, without one row kept, and
    // the anchor is cleared with it.
    EXPECT_TRUE(table->Selection().empty());
    EXPECT_EQ(table->AnchorItem(), nullptr);
    // The reload happens inside the bracket and adds no pair of notices of its own.
    EXPECT_EQ(fSource.fLog, (std::vector<std::string> {"may change", "changed"}));
}

// The toggle belongs to the release: the press does nothing yet, and the row is found from where
// the pointer is let go.
TEST_F(PF_TableTest, TheTriangleUnderTheReleaseToggles)
{
    Fill({"a", "a/a1", "b", "b/b1"});
    // Gives a1 a child of its own, so that opening "a" by itself and opening it with its
    // descendants lead to different row counts.
    Node("a1")->Add("a1x");
    PF_Table* table = Open(220, 300);
    PF_Disclosure* triangle = table->PreparedDisclosure(0);
    ASSERT_NE(triangle, nullptr);
    const PF_Rect t = triangle->LayerFrame();
    const PF_Point on((t.left + t.right) / 2, (t.top + t.bottom) / 2);
    fWindow->OnMouseDown(on, 1, 0, nullptr);
    EXPECT_EQ(table->CountVisibleRows(), 2) << "a press alone toggles nothing";
    fWindow->OnMouseUp(on, 1, 0, nullptr);
    EXPECT_EQ(table->CountVisibleRows(), 3);
    EXPECT_TRUE(table->Selection().empty()) << "the triangle does not select";
    const PF_Rect second = table->PreparedDisclosure(2)->LayerFrame();
    const PF_Point onSecond((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    // The rows are now a, a1 and b. Pressed on the triangle of "a" and released on that of "b",
    // the click opens "b" and leaves "a" open, which makes four rows.
    fWindow->OnMouseDown(on, 1, 0, nullptr);
    fWindow->OnMouseUp(onSecond, 1, 0, nullptr);
    EXPECT_EQ(table->CountVisibleRows(), 4) << "the row under the release";
    Click(RowPoint(0));
    Key(-10);
    EXPECT_EQ(table->CountVisibleRows(), 3) << "Left collapses the selected row";
    // "a" was closed by the Left key and "b" is still open. Option opens "a" and a1 together,
    // which gives a, a1, a1x, b and b1; without it a1x would stay hidden and the count would be 4.
    fWindow->OnMouseDown(on, 1, kOption, nullptr);
    fWindow->OnMouseUp(on, 1, kOption, nullptr);
    EXPECT_EQ(table->CountVisibleRows(), 5) << "with Option, with its descendants";
}

// A press on a triangle only opens or closes its row: moved off the row, it
// neither drags the selection away nor selects the rows it passes.
TEST_F(PF_TableTest, APressOnATriangleNeitherDragsNorSelects)
{
    for (const bool drags : {false, true}) {
        SCOPED_TRACE(drags ? "a source that drags" : "no drags");
        // The window of the pass before goes first, together with its table, and the rows that
        // table showed are cleared after it.
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "a", "a/a1", "r3", "r4"});
        PF_DragData payload;
        fSource.fDrags = drags;
        fSource.fPayload = &payload;
        PF_Table* table = Open(220, 300);
        Click(RowPoint(0));
        const PF_Rect t = table->PreparedDisclosure(2)->LayerFrame();
        const PF_Point on((t.left + t.right) / 2, (t.top + t.bottom) / 2);
        PF_Message details;
        details.Set("button", 1);
        fSource.fLog.clear();
        fWindow->OnMouseDown(on, 1, 0, &details);
        fWindow->OnMouseMove(RowPoint(4), 0, &details);
        EXPECT_EQ(PF_Wnd::fCurDragData, nullptr) << "no drag";
        EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r0"}));
        fWindow->OnMouseUp(RowPoint(4), 1, 0, &details);
        EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r0"}));
        // Five rows are r0, r1, a, r3 and r4 with "a" still closed; had it opened, a1 would make
        // six.
        EXPECT_EQ(table->CountVisibleRows(), 5) << "released off the triangle: nothing opens";
        // Ends a drag that a failing pass may have started. The drag data is static, so it would
        // otherwise carry over into the next pass.
        PF_Wnd::HandleEndDrag(RowPoint(4), 0);
        // The payload is a local of this pass, so the source must let go of the pointer before the
        // pass ends.
        fSource.fPayload = nullptr;
        fSource.fDrags = false;
    }
}

// A delegate that sorts by what it heard of expansions finds the rows a key
// opened or closed in its order at once.
TEST_F(PF_TableTest, KeysAnnounceExpansionsBeforeTheRowsAreSorted)
{
    Fill({"a", "a/a1", "b", "b/b1", "c"});
    PF_Table* table = Open(220, 300);
    // Makes the source sort the rows it has heard to be open ahead of the closed ones.
    fSource.fOpenFirst = true;
    // Gives the table a column to sort by, so that opening or closing a row sorts the rows again.
    table->SetActiveColumn(table->ColumnAt(0));
    auto shown = [&] {
        std::vector<std::string> names;
        for (int r = 0; r < table->CountVisibleRows(); ++r)
            names.push_back(fSource.Of(table->VisibleRowAt(r)->fObject)->fName);
        return names;
    };
    Click(RowPoint(1));
    Key(-12);
    // Sorted before the source had heard of the expansion, the rows would still read a, b, b1, c.
    EXPECT_EQ(shown(), (std::vector<std::string> {"b", "b1", "a", "c"})) << "Right";
    Click(RowPoint(0));
    Key(-10);
    EXPECT_EQ(shown(), (std::vector<std::string> {"a", "b", "c"})) << "Left";
}

// One click selects the row, and another on the selected row starts the wait. The focus comes when
// the timer ends, unless a second press shows that it was a double click.
TEST_F(PF_TableTest, ASelectedTextCellTakesTheFocusAfterHalfASecond)
{
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 300);
    auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(0));
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    EXPECT_EQ(table->PendingEditControl(), nullptr) << "the first click selects";
    Click(inside);
    EXPECT_EQ(table->PendingEditControl(), field);
    // Checked at 0.4 seconds and again at 0.6, on either side of the half second.
    Advance(0.4);
    EXPECT_FALSE(field->HasFocus());
    Advance(0.2);
    EXPECT_TRUE(field->HasFocus());
    // A timer id of 0 means that none is running, so the timer has to be forgotten once it has
    // fired.
    EXPECT_EQ(table->DelayedFocusTimer(), 0u);
    // Takes the focus away again, so that the double click below starts with the row selected and
    // its cell not being edited.
    fWindow->LayerAt(0)->SetFocus(nullptr);
    ASSERT_FALSE(field->HasFocus());
    // The row is already selected, so this click starts the wait again, and the double click after
    // it has to call that wait off.
    Click(inside);
    Click(inside, 0, true);
    EXPECT_EQ(table->PendingEditControl(), nullptr);
    Advance(0.6);
    EXPECT_FALSE(field->HasFocus()) << "a double click never edits";
}

// A text cell cut by the table's edges starts editing when at least 16
// pixels of it show between x = 2 and the width minus 2; a cut at the top or
// bottom never does.
TEST_F(PF_TableTest, ATextCellCutAtTheSidesStillEditsButNotOneCutAtTheBottom)
{
    struct Case {
        const char* name;
        int visibleRight;  // where the field ends once scrolled left; 0: not scrolled
        int row;
        bool edits;
    };
    const Case cases[] = {
        {"cut at the left, 17 pixels from x = 2", 18, 0, true},
        {"cut at the left, 15 pixels from x = 2", 16, 0, false},
        {"cut at the bottom", 0, 2, false},
        {"whole", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSource.fRoot.fChildren.clear();
        for (int i = 0; i < 10; ++i)
            Fill({"r" + std::to_string(i)});
        const bool across = c.visibleRight > 0;
        // The side cuts need a second, wide column so that the table can scroll across. The others
        // get a height of 55, which leaves row 1 whole and cuts row 2 at the bottom.
        PF_Table* table =
            Open(150, across ? 80 : 55, across ? std::vector<int> {140, 300} : std::vector<int> {140}, true, across);
        table->SetWantsScrollBars(true, across);
        table->_UpdateDisplayGeometry();
        table->Redraw();
        // Looks the cell up by the row its view shows, since a view's index need not equal the row
        // number. It is a lambda so that it can be asked again after the scrolling.
        auto field = [&] {
            for (int j = 0; j < table->PreparedRowCount(); ++j) {
                if (table->PreparedRowIndex(j) == c.row)
                    return static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(j));
            }
            return static_cast<PF_TextControl*>(nullptr);
        };
        ASSERT_NE(field(), nullptr);
        if (across) {
            ASSERT_NE(table->HorizontalScrollBar(), nullptr);
            // Scrolling by the difference puts the field's right edge exactly at visibleRight:
            // with an edge at 139, a scroll of 121 leaves it at 18.
            const int right = field()->LayerFrame().right - table->LayerFrame().left;
            table->HorizontalScrollBar()->SetValue(right - c.visibleRight, true, true);
            table->Redraw();
        }
        const PF_Rect f = field()->LayerFrame();
        if (across) {
            ASSERT_LT(f.left, 0) << "cut at the left";
        }
        // When cut at the left the field begins outside the table, so the click goes one pixel
        // inside its right edge. Three pixels below the top is high enough to hit a cell whose
        // bottom is cut off.
        const PF_Point at(across ? c.visibleRight - 1 : f.left + 5, f.top + 3);
        Click(at);
        Click(at);
        // A running timer already tells that editing will start, so there is no need to wait for
        // the focus.
        EXPECT_EQ(table->DelayedFocusTimer() != 0, c.edits);
    }
}

// The name waits half a second for the focus; a key that moved the selection
// to another row meanwhile calls the edit off.
TEST_F(PF_TableTest, ATextCellWhoseRowLostTheSelectionBeforeItsPauseEndsDoesNotTakeTheFocus)
{
    Fill({"r0", "r1", "r2"});
    PF_Table* table = Open(220, 300);
    auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(1));
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    Click(inside);
    ASSERT_EQ(table->PendingEditControl(), field);
    Key(-13);
    ASSERT_EQ(SelectedNames(), (std::vector<std::string> {"r2"}));
    // Looks at the focus alone, so it makes no difference whether the key stopped the timer or the
    // timer found the row no longer selected.
    Advance(0.6);
    EXPECT_FALSE(field->HasFocus());
}

// A press in the name being edited selects its text: dragged off the row, it
// neither drags the rows away nor selects others under the edit.
TEST_F(PF_TableTest, APressInTheNameBeingEditedNeitherDragsNorSelects)
{
    for (const bool drags : {false, true}) {
        SCOPED_TRACE(drags ? "a source that drags" : "no drags");
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "r2", "r3", "r4"});
        PF_DragData payload;
        fSource.fDrags = drags;
        fSource.fPayload = &payload;
        PF_Table* table = Open(220, 300);
        auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(1));
        const PF_Rect f = field->LayerFrame();
        const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
        Click(inside);
        Click(inside);
        // Lets the pause run out first, because the press under test has to land in a cell that
        // already has the focus.
        Advance(0.6);
        ASSERT_TRUE(field->HasFocus());
        PF_Message details;
        details.Set("button", 1);
        // Three pixels inside the field's left edge, so the press goes to the text and the pointer
        // then leaves the row with the button still down.
        fWindow->OnMouseDown(PF_Point(f.left + 3, inside.y), 1, 0, &details);
        const PF_Point below(f.left + 20, RowPoint(3).y);
        fWindow->OnMouseMove(below, 0, &details);
        EXPECT_EQ(PF_Wnd::fCurDragData, nullptr) << "no drag";
        fWindow->OnMouseUp(below, 1, 0, &details);
        EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"}));
        EXPECT_TRUE(field->HasFocus());
        PF_Wnd::HandleEndDrag(below, 0);
        fSource.fPayload = nullptr;
        fSource.fDrags = false;
    }
}

// A text cell waiting for the focus that goes with its row view, as when the
// table shrinks before the pause ends, is not reached by the timer.
TEST_F(PF_TableTest, ATextCellDroppedBeforeItsPauseEndsDoesNotTakeTheFocus)
{
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 300);
    auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(1));
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    Click(inside);
    ASSERT_EQ(table->PendingEditControl(), field);
    // The table now ends one pixel below row 0. No part of row 1 shows any more, so its view goes,
    // and the waiting text cell with it.
    table->SetShape(220, table->RectForRow(0).bottom + 1);
    table->Redraw();
    ASSERT_LT(table->PreparedRowCount(), 2);
    EXPECT_EQ(table->PendingEditControl(), nullptr);
    Advance(0.6);
    // Asks the global focus instead of the field, since the field may have been freed with its row
    // view and must not be touched here.
    EXPECT_EQ(gFocusedTextControl, nullptr);
}

// Row views are kept as the list scrolls and show other rows: a text cell
// waiting for the focus must not start editing a row that was never pressed.
TEST_F(PF_TableTest, ATextCellScrolledToAnotherRowBeforeItsPauseEndsDoesNotTakeTheFocus)
{
    for (int i = 0; i < 40; ++i)
        Fill({"r" + std::to_string(i)});
    PF_Table* table = Open(220, 200);
    table->SetWantsScrollBars(true, false);
    table->_UpdateDisplayGeometry();
    table->Redraw();
    auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(1));
    ASSERT_EQ(table->PreparedRowIndex(1), 1);
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    Click(inside);
    ASSERT_EQ(table->PendingEditControl(), field);
    table->Redraw();
    EXPECT_EQ(table->PendingEditControl(), field) << "a drawing of the same rows keeps it";
    PF_Message details;
    // One wheel step scrolls by one row, so the view at index 1 passes from r1 to r2 while its
    // text cell stays the same object.
    fWindow->OnMouseWheel(-1.0f, inside, 0, &details);
    ASSERT_EQ(table->PreparedRowIndex(1), 2) << "the row view now shows the next row";
    // The cell still lies under the pressed point, so a check by position or by pointer would let
    // the edit start in r2. What has to be compared is the row.
    ASSERT_TRUE(field->LayerFrame().Contains(inside));
    Advance(0.6);
    EXPECT_FALSE(field->HasFocus());
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"}));
}

// A press on a selected row's name that went on to select other rows by
// dragging is no click on the name: back on it, the release edits nothing.
TEST_F(PF_TableTest, ATextCellPressThatDragSelectedOtherRowsDoesNotTakeTheFocus)
{
    Fill({"r0", "r1", "r2", "r3"});
    PF_Table* table = Open(220, 300);
    auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(1));
    const PF_Rect f = field->LayerFrame();
    const PF_Point inside((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    Click(inside);
    PF_Message details;
    details.Set("button", 1);
    fWindow->OnMouseDown(inside, 1, 0, &details);
    // On a row that is already selected the press alone marks the cell as waiting, before any
    // release. The drag that follows therefore has something to call off.
    ASSERT_EQ(table->PendingEditControl(), field);
    fWindow->OnMouseMove(RowPoint(3), 0, &details);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r3"}));
    fWindow->OnMouseMove(inside, 0, &details);
    fWindow->OnMouseUp(inside, 1, 0, &details);
    Advance(0.6);
    EXPECT_FALSE(field->HasFocus());
    EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r3"}));
}

// Both timers call back into the table, so deleting it has to stop whichever one is running. Each
// pass starts one of them and then deletes the table under it.
TEST_F(PF_TableTest, ATableDeletedWhileItsTimersRunIsNotCalledAgain)
{
    for (const char* which : {"auto-scroll", "delayed focus"}) {
        SCOPED_TRACE(which);
        fSource.fRoot.fChildren.clear();
        for (int i = 0; i < 40; ++i)
            Fill({"r" + std::to_string(i)});
        PF_Table* table = Open(220, 200);
        table->SetWantsScrollBars(true, false);
        table->_UpdateDisplayGeometry();
        table->Redraw();
        if (std::string(which) == "auto-scroll") {
            fWindow->OnMouseDown(RowPoint(2), 1, 0, nullptr);
            PF_Message details;
            details.Set("button", 1);
            // A move close to the bottom edge of the rows, with the button held, is what starts
            // the auto-scroll.
            fWindow->OnMouseMove(PF_Point(50, table->RowsArea().bottom - 1), 0, &details);
            ASSERT_NE(table->AutoScrollTimer(), 0u);
        } else {
            auto* field = static_cast<PF_TextControl*>(table->ColumnAt(0)->WidgetAt(0));
            const PF_Rect f = field->LayerFrame();
            Click(PF_Point(f.left + 5, f.top + 5));
            Click(PF_Point(f.left + 5, f.top + 5));
            ASSERT_NE(table->DelayedFocusTimer(), 0u);
        }
        PF_Layer* layer = fWindow->LayerAt(0);
        // The layer has to give up the table before it is deleted, or it would keep a child that
        // no longer exists. The fixture's own pointer is cleared for the same reason.
        layer->RemoveChild(table);
        delete table;
        fTable = nullptr;
        Advance(0.6);  // a timer left running would call into freed memory here
        EXPECT_TRUE(fWindow->Timers().empty());
    }
}

// The source is asked for a menu with the row under the pointer, or with nothing when there is
// none, and for a tip with the row and the column the pointer is over.
TEST_F(PF_TableTest, SecondaryClicksOpenTheDelegatesMenusAndCellsShowTheirTips)
{
    Fill({"r0", "r1"});
    PF_Table* table = Open(220, 300);
    PF_Menu menu("Row");
    menu.AddItem("Rename", 0, 5, 0, nullptr);
    fSource.fMenu = &menu;
    // With no empty selection allowed, the click below the rows keeps r1 selected. The menu is
    // still asked for with nothing, so it goes by the pointer and not by the selection.
    table->SetAllowsEmptySelection(false);
    Click(RowPoint(1), 0, false, 2);
    EXPECT_EQ(fSource.fLog.back(), "menu for r1");
    EXPECT_TRUE(menu.IsShown());
    // The menu is a local object on show in the window, so it has to be taken down before the next
    // one is asked for and before the test ends.
    menu.RemoveMe();
    Click(PF_Point(100, 250), 0, false, 2);
    EXPECT_EQ(fSource.fLog.back(), "menu for nothing") << "an empty area that keeps its selection";
    menu.RemoveMe();
    // The second argument is the x position: 50 falls in the first column and 150 in the second,
    // so the tip has to change although the row stays the same.
    fWindow->OnMouseMove(RowPoint(0, 50), 0, nullptr);
    EXPECT_STREQ(table->ToolTip().Buffer(), "r0 in c0");
    fWindow->OnMouseMove(RowPoint(0, 150), 0, nullptr);
    EXPECT_STREQ(table->ToolTip().Buffer(), "r0 in c1");
}

// The menu a secondary press opened takes the rest of the press: moved off
// the row (and off the menu) with the button down, it neither drags the
// selection nor selects other rows.
TEST_F(PF_TableTest, APressThatOpenedARowsMenuNeitherDragsNorSelects)
{
    for (const bool drags : {false, true}) {
        SCOPED_TRACE(drags ? "a source that drags" : "no drags");
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        Fill({"r0", "r1", "r2", "r3", "r4"});
        PF_DragData payload;
        fSource.fDrags = drags;
        fSource.fPayload = &payload;
        Open(220, 300);
        PF_Menu menu("Row");
        menu.AddItem("Rename", 0, 5, 0, nullptr);
        fSource.fMenu = &menu;
        Click(RowPoint(0));
        PF_Message details;
        // Button 2 goes in the details as well as in the call, so that the moves that follow count
        // as made with the secondary button held.
        details.Set("button", 2);
        fWindow->OnMouseDown(RowPoint(1), 2, 0, &details);
        ASSERT_TRUE(menu.IsShown());
        const PF_Point away(5, RowPoint(4).y);
        fWindow->OnMouseMove(away, 0, &details);
        EXPECT_EQ(PF_Wnd::fCurDragData, nullptr) << "no drag";
        // The secondary press itself had moved the selection from r0 to r1. The move to the last
        // row must not take it any further.
        EXPECT_EQ(SelectedNames(), (std::vector<std::string> {"r1"}));
        PF_Wnd::HandleEndDrag(away, 0);
        fWindow->OnMouseUp(away, 2, 0, &details);
        menu.RemoveMe();
        fSource.fMenu = nullptr;
        fSource.fPayload = nullptr;
        fSource.fDrags = false;
    }
}

// Here an empty selection is allowed, so the click below the rows first clears the selection and
// then still has to open the menu. Ending the press after the deselecting would leave the user
// without it.
TEST_F(PF_TableTest, ASecondaryClickThatDeselectsStillOpensTheMenuForNoSelection)
{
    Fill({"r0", "r1"});
    Open(220, 300);
    PF_Menu menu("Queue");
    menu.AddItem("Add...", 0, 5, 0, nullptr);
    fSource.fMenu = &menu;
    Click(RowPoint(0));
    ASSERT_EQ(SelectedNames(), std::vector<std::string>{"r0"});
    Click(PF_Point(100, 250), 0, false, 2);
    EXPECT_TRUE(SelectedNames().empty());
    EXPECT_EQ(fSource.fLog.back(), "menu for nothing");
    EXPECT_TRUE(menu.IsShown());
    menu.RemoveMe();
}

// A delegate may close the panel that holds the table from any of its calls
// about a click, a key, an expansion or the selection (a script run by the
// click, a layer deleted by the key): nothing of the table is touched after
// it went.
TEST_F(PF_TableTest, ADelegateMayDeleteTheTableFromItsClickAndSelectionCalls)
{
    struct Case {
        const char* name;
        const char* during;  // the delegate call that deletes the table
        std::function<void()> act;
    };
    // The actions capture the fixture and read fTable when they run, because each pass opens
    // another table after this list has been built.
    const Case cases[] = {
        {"click on a row", "click", [this] { Click(RowPoint(1)); }},
        {"click on the selected row", "click", [this] { Click(RowPoint(0)); }},
        {"click below the rows", "click", [this] { Click(PF_Point(50, 250)); }},
        {"plain click", "may change", [this] { Click(RowPoint(1)); }},
        {"shift click", "may change", [this] { Click(RowPoint(2), kShift); }},
        {"command click", "may change", [this] { Click(RowPoint(2), kCommand); }},
        {"command click on the selected row", "may change", [this] { Click(RowPoint(0), kCommand); }},
        {"click below the rows", "may change", [this] { Click(PF_Point(50, 250)); }},
        {"down", "may change", [this] { Key(-13); }},
        {"shift down", "may change", [this] { Key(-13, kShift); }},
        {"select all", "may change", [this] { Key('a', kCommand); }},
        {"delete key", "may change", [this] { Key(-4); }},
        {"delete key", "delete", [this] { Key(-4); }},
        {"rows moved after a drop", "may change",
         [this] { fTable->MoveItems({Node("r2")}, nullptr, true, Node("r0")); }},
        {"right key", "will expand", [this] { Key(-12); }},
        {"triangle", "will expand",
         [this] {
             const PF_Rect t = fTable->PreparedDisclosure(0)->LayerFrame();
             Click(PF_Point((t.left + t.right) / 2, (t.top + t.bottom) / 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.during);
        fWindow.reset();
        fSource.fRoot.fChildren.clear();
        // r0 has a child and starts closed, so that the Right key and the triangle have something
        // to open and "will expand" is sent.
        Fill({"r0", "r0/r00", "r1", "r2"});
        Open(220, 300);
        Click(RowPoint(0));
        fSource.fInside = [this, &c](const std::string& call, PF_Object*) {
            // Once the table is gone the hook does nothing more, so a later call of the same name
            // does not delete it twice.
            if (call != c.during || !fTable)
                return;
            // This runs inside one of the table's own methods, with that method still on the
            // stack. Whatever calls the delegate must find out on return whether the table still
            // exists before it reads a member.
            fTable->Layer()->RemoveChild(fTable);
            delete fTable;
            fTable = nullptr;
        };
        c.act();
        fSource.fInside = nullptr;
        // Shows just that the awaited call came and the deletion took place. A touch of the freed
        // table would show up as a crash or in a memory checker, not in this line.
        EXPECT_EQ(fTable, nullptr) << "the delegate was asked";
    }
}
