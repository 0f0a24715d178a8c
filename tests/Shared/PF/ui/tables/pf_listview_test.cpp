// The list view: selections kept or cleared by clicks into empty space,
// arrow keys over entries that cannot be selected, Shift and Command clicks,
// the filter, removing entries, messages (also when the owner's handler
// deletes the list), stale positions and ranges, and entry ids.
#include "pf_listview.h"

#include "pf_controls_fixture.h"
#include "pf_colorops.h"
#include "pf_keys.h"
#include "pf_listentry.h"
#include "pf_scrollbar.h"
#include "pf_statictext.h"

#include <climits>
#include <map>
#include <set>

namespace {

constexpr int kListMessage = 77;
// Bits of one modifier mask: the tests hand them to the mouse and key calls as they are, and 0
// means no modifier held.
constexpr unsigned int kShift = 1, kCommand = 2;

// Each test builds its list with Make and drives it by mouse through the window or by keys
// straight into the list. Results are compared as texts, because fNames maps each entry pointer
// back to the text it was made from.
class PF_ListViewTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        OpenPanel(400, 400);
    }
    // Entries named by the texts; a text starting with "#" is a heading that
    // cannot be selected.
    PF_ListView* Make(const std::vector<std::string>& texts, bool multiple = false, bool empty = false)
    {
        // Overwrites fList without removing the earlier list. A test that calls Make in a loop
        // must take the old list out of the panel and delete it first, or two lists would share
        // the same spot.
        fList = new PF_ListView(kListMessage, 200, 300, FOLLOW_LEFT | FOLLOW_TOP, PF_ScrollingView::kVerticalBar);
        // Both flags are set before any entry is added, because adding can already select: where
        // an empty selection is not allowed, the first selectable entry becomes selected on its
        // own.
        fList->fMultipleSelection = multiple;
        fList->fEmptySelectionAllowed = empty;
        Add(fList, 0, 0);
        for (const std::string& text : texts) {
            auto* entry = new PF_ListEntry(fList, 0, 4, PF_Point(2, 2));
            entry->AddChild(new PF_StaticText(text.c_str(), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
            entry->fFilterText = text.c_str();
            // Set before AddEntry for the same reason, so that a leading heading is never picked
            // as the first selection. Indexing an empty std::string at 0 gives the null character,
            // so an entry without text counts as selectable.
            entry->fSelectable = text[0] != '#';
            fNames[entry] = text;
            fList->AddEntry(entry);
        }
        // PointOf reads the entries' frames, so they must be laid out before the first click.
        fList->DoLayout();
        return fList;
    }
    // Selection() holds positions among the shown entries, not among all entries, so under a
    // filter the same number can name another entry. The lookup with at() throws for an entry that
    // was not recorded in fNames.
    std::vector<std::string> Selected() const
    {
        std::vector<std::string> names;
        for (int position : fList->Selection())
            names.push_back(fNames.at(fList->ShownEntries()[static_cast<size_t>(position)]));
        return names;
    }
    // The middle of the entry where it lies now. It is worked out anew on each call, so it stays
    // right after the list scrolls, but it needs fList to be alive.
    PF_Point PointOf(int position) const
    {
        const PF_Rect f = fList->ShownEntries()[static_cast<size_t>(position)]->LayerFrame();
        return PF_Point((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    }
    // A whole click, press and release. The release asks PointOf again, so this cannot be used for
    // a press whose message deletes the list.
    void ClickEntry(int position, unsigned int modifiers = 0, bool doubleClick = false)
    {
        PF_Message details;
        details.Set("doubleclick", doubleClick);
        fWindow->OnMouseDown(PointOf(position), 1, modifiers, &details);
        fWindow->OnMouseUp(PointOf(position), 1, modifiers, &details);
    }
    // Goes directly to the list, so no test depends on which view has the keyboard focus.
    void Key(int key, unsigned int modifiers = 0) { fList->OnKeyDown(key, modifiers, 0); }

    PF_ListView* fList = nullptr;
    std::map<const PF_ListEntry*, std::string> fNames;
};

}  // namespace

TEST_F(PF_ListViewTest, ClicksIntoEmptySpaceKeepOrClearTheSelection)
{
    struct Case {
        const char* name;
        bool multiple, empty;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"single, never empty", false, false, {"b"}},
        {"empty allowed", false, true, {}},
        {"multiple, never empty: the bottommost stays", true, false, {"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make({"a", "b", "c"}, c.multiple, c.empty);
        ClickEntry(1);
        // Makes the selection b and c, so the click below has to drop b and keep c.
        if (c.multiple)
            ClickEntry(2, kCommand);
        // Inside the list, which is 300 high, and below its entries as long as the three together
        // end above 250.
        ClickAt(PF_Point(50, 250));
        EXPECT_EQ(Selected(), c.after);
        fPanel->RemoveChild(fList);
        delete fList;
    }
    Make({"a", "b"});
    EXPECT_EQ(Selected(), (std::vector<std::string> {"a"})) << "the first selectable entry added";
    // Asks to deselect the only selected entry, which must be refused while an empty selection is
    // not allowed.
    fList->SelectEntry(0, false, true);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"a"})) << "the last selection stays";
}

TEST_F(PF_ListViewTest, AClickActsOnTheEntryUnderThePointer)
{
    Make({"a", "b", "c"});
    const PF_Rect list = fList->LayerFrame();
    const PF_Rect clip = fList->fClipView->Frame();
    const PF_Rect second = fList->ShownEntries()[1]->LayerFrame();
    struct Case {
        const char* name;
        PF_Point where;
    };
    // The bottom edge belongs to the entry, so top and bottom are both valid rows. An error of one
    // pixel would select a or c. The clip view's frame is relative to the list, hence list.left is
    // added to reach the column next to the bar.
    const Case cases[] = {
        {"its first row", PF_Point(second.left + 10, second.top)},
        {"its last row", PF_Point(second.left + 10, second.bottom)},
        {"its right end beside the bar", PF_Point(list.left + clip.right, (second.top + second.bottom) / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a, so a click that hits nothing leaves a selected and fails the check
        // instead of passing on the previous case's b.
        fList->SelectOnlyEntry(0);
        ClickAt(c.where);
        EXPECT_EQ(Selected(), (std::vector<std::string> {"b"}));
    }
}

TEST_F(PF_ListViewTest, ArrowKeysSkipHeadingsAndStopAtTheEnds)
{
    // Positions count headings too: a is at 1, b at 3 and c at 4. Adding skips the heading at 0
    // and selects a.
    Make({"#head", "a", "#mid", "b", "c"}, true);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"a"}));
    Key(-11);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"a"})) << "nothing selectable above";
    // Down from position 1 passes over the heading at 2 and lands on 3.
    Key(-13);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"b"}));
    Key(-13);
    // The press before reached c, the last entry, so this one has nowhere to go and must leave the
    // selection alone.
    Key(-13);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"c"}));
    // With Shift, c stays as the fixed end while the other end moves up: first to b, then over the
    // heading to a. The heading in between is not part of the selection.
    Key(-11, kShift);
    Key(-11, kShift);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"a", "b", "c"}));
    // The moving end is still the top one, so Down takes a off and then b, until only the fixed
    // end c is left.
    Key(-13, kShift);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"b", "c"})) << "shrinks from the top";
    Key(-13, kShift);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"c"}));
}

TEST_F(PF_ListViewTest, ShiftAndCommandClicks)
{
    Make({"a", "b", "c", "d", "e"}, true);
    ClickEntry(3);
    // Adds b to d. The result reads b, d because the selection is listed from top to bottom, not
    // in the order of the clicks.
    ClickEntry(1, kCommand);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"b", "d"}));
    ClickEntry(1, kCommand);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"d"})) << "toggled off";
    // Only d at position 3 is selected now, so the range runs from 0 to 3.
    ClickEntry(0, kShift);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"a", "b", "c", "d"}));
    // Given an entry instead of a position, the call selects even though its second argument is
    // false, and the range a to d is replaced.
    fList->SelectEntry(fList->ShownEntries()[4], false, false);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"e"})) << "the entry form makes it the only selection";
}

// A drag goes on as its press began: with Command held it toggles each entry
// it reaches once, however many moves the pointer makes over it; with Shift
// held the range stretches from the end the press kept.
TEST_F(PF_ListViewTest, ADragWithAModifierHeldGoesOnAsItsPressBegan)
{
    // Each case starts with d selected. Command: the press adds b, the moves over b change
    // nothing, and reaching c adds it once. Shift: the press gives b to d with d as the kept end;
    // moving to 2 shrinks that to c, d, and moving to 4 turns it over to d, e.
    const struct {
        const char* name;
        unsigned int modifiers;
        int pressed;
        std::vector<int> moves;
        std::vector<std::string> selected;
    } cases[] = {
        {"Command", kCommand, 1, {1, 1, 2, 2, 2}, {"b", "c", "d"}},
        {"Shift, back towards the kept end", kShift, 1, {2, 2}, {"c", "d"}},
        {"Shift, past the kept end", kShift, 1, {2, 4}, {"d", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make({"a", "b", "c", "d", "e"}, true);
        ClickEntry(3);
        PF_Message details;
        details.Set("doubleclick", false);
        fWindow->OnMouseDown(PointOf(c.pressed), 1, c.modifiers, &details);
        for (const int position : c.moves) {
            // Two moves per step, one pixel apart, so the pointer really changes place even when
            // the same entry is listed again. In the Command case c gets six moves; toggling on
            // each would leave it unselected.
            const PF_Point over = PointOf(position);
            fWindow->OnMouseMove(PF_Point(over.x, over.y + 1), c.modifiers, nullptr);
            fWindow->OnMouseMove(over, c.modifiers, nullptr);
        }
        fWindow->OnMouseUp(PointOf(c.moves.back()), 1, c.modifiers, &details);
        EXPECT_EQ(Selected(), c.selected);
        fPanel->RemoveChild(fList);
        delete fList;
        // The keys pointed to entries of the list that was just deleted.
        fNames.clear();
    }
}

TEST_F(PF_ListViewTest, TheFilterHidesAndDeselects)
{
    Make({"Apple", "banana", "", "APRICOT"}, true);
    ClickEntry(1);
    fList->SetFilterString("ap");
    std::vector<std::string> shown;
    for (PF_ListEntry* entry : fList->ShownEntries())
        shown.push_back(fNames[entry]);
    EXPECT_EQ(shown, (std::vector<std::string> {"Apple", "", "APRICOT"})) << "case ignored; empty text passes";
    // This list does not allow an empty selection, yet hiding the only selected entry leaves none:
    // the filter does not choose a replacement.
    EXPECT_TRUE(fList->Selection().empty());
    fList->SetFilterString(nullptr);
    EXPECT_TRUE(fList->Selection().empty()) << "clearing the filter brings nothing back";
}

// An entry added while a filter is set shows, last, only when it matches it.
TEST_F(PF_ListViewTest, EntriesAddedUnderAFilterShowOnlyWhenTheyMatch)
{
    Make({"Apple", "banana"});
    fList->SetFilterString("AP");
    // The match may lie anywhere in the text: "grape" contains "ap" after its first two letters,
    // while "kiwi" does not. Only fFilterText counts, as these entries have no text view at all.
    for (const char* text : {"grape", "kiwi", ""}) {
        auto* entry = new PF_ListEntry(fList, 0, 4, PF_Point(2, 2));
        entry->fFilterText = text;
        fNames[entry] = text;
        fList->AddEntry(entry);
    }
    const auto shown = [this] {
        std::vector<std::string> names;
        for (PF_ListEntry* entry : fList->ShownEntries())
            names.push_back(fNames[entry]);
        return names;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"Apple", "grape", ""}));
    fList->SetFilterString(nullptr);
    // An entry hidden when it was added is still in the list, at the place where it was added.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Apple", "banana", "grape", "kiwi", ""}));
}

TEST_F(PF_ListViewTest, RemovingAnEntryAboveKeepsTheSelectedEntry)
{
    Make({"a", "b", "c"});
    ClickEntry(2);
    // Moves c from position 2 to 1, so the stored position has to move with it; left at 2 it would
    // point past the end.
    fList->RemoveEntry(0, true);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"c"}));
    // The list is now b, c, so this removes the selected c itself.
    fList->RemoveEntry(1, true);
    EXPECT_EQ(Selected(), (std::vector<std::string> {"b"})) << "the last selected gone: the nearest before";
}

TEST_F(PF_ListViewTest, ADoubleClickSendsItsOwnMessageAfterThePlainOne)
{
    Make({"a", "b"});
    struct Probe : public PF_Handler {
        void HandleMessage(PF_Message* message) override { fLog.push_back(message->GetBool("doubleclick")); }
        std::vector<bool> fLog;
    } probe;
    // Set after Make, so the selection made while adding entries is not logged. The log then holds
    // one message for each of the two clicks.
    fList->fMessageTarget = &probe;
    ClickEntry(1);
    ClickEntry(1, 0, true);
    EXPECT_EQ(probe.fLog, (std::vector<bool> {false, true}));
    // The probe is a local of this test, while the list stays in the panel after it ends.
    fList->fMessageTarget = nullptr;
}

// The owner's handler of the list's message closes what holds the list: on a
// double click (a dialog's choice) or while the pointer drags over entries.
TEST_F(PF_ListViewTest, TheOwnerMayDeleteTheListFromItsMessage)
{
    struct Case {
        const char* name;
        bool doubleClick;
    };
    for (const Case& c : {Case {"double click", true}, Case {"drag", false}}) {
        SCOPED_TRACE(c.name);
        Make({"a", "b", "c"});
        struct Closer : public PF_Handler {
            void HandleMessage(PF_Message* message) override
            {
                // Does nothing until the test hands over the list, and nothing again once it is
                // deleted. In the double click case plain messages are ignored too, so only the
                // one with "doubleclick" set closes the list.
                if (!fList || (fOnDoubleClick && !message->GetBool("doubleclick")))
                    return;
                // This runs inside the list's own mouse handling, so control returns to code of a
                // deleted object. That code must not touch the list after sending its message.
                fList->Parent()->RemoveChild(fList);
                delete fList;
                fList = nullptr;
            }
            PF_ListView* fList = nullptr;
            bool fOnDoubleClick = false;
        } closer;
        closer.fOnDoubleClick = c.doubleClick;
        fList->fMessageTarget = &closer;
        // Taken beforehand, because PointOf needs the list and it may be gone after the press.
        const PF_Point first = PointOf(0), second = PointOf(1);
        ClickEntry(0);  // the first click of a double click, before the owner closes anything
        closer.fList = fList;
        PF_Message details;
        details.Set("doubleclick", c.doubleClick);
        fWindow->OnMouseDown(first, 1, 0, &details);
        if (!c.doubleClick)
            fWindow->OnMouseMove(second, 0, nullptr);
        EXPECT_EQ(closer.fList, nullptr) << "the handler ran";
        // The release comes when the view that took the press no longer exists, so the window must
        // have let go of it.
        fWindow->OnMouseUp(second, 1, 0, nullptr);
        // The closer cleared its own pointer only; the fixture's member of the same name still
        // holds the deleted list.
        fList = nullptr;
    }
}

// The owner filters again after changing the entries' texts, which leaves the
// selected positions past the shown entries; hostile ranges select nothing
// outside the list.
TEST_F(PF_ListViewTest, StalePositionsAndRangesPastTheEnds)
{
    Make({"a1", "a2", "a3"}, true, true);
    fList->SetFilterString("a");
    fList->SelectEntries(1, 2, true, true);
    ASSERT_EQ(Selected(), (std::vector<std::string> {"a2", "a3"}));
    // Keeps the first entry matching "a" and makes the other two fail. Nothing is hidden until
    // UpdateFilteredList runs, so the loop walks an unchanged list.
    for (PF_ListEntry* entry : fList->ShownEntries())
        entry->fFilterText = entry == fList->ShownEntries()[0] ? "a1" : "b";
    fList->UpdateFilteredList();
    ASSERT_EQ(fList->ShownEntries().size(), 1u);
    // All three entries show again, so the old positions 1 and 2 would be valid once more and
    // would wrongly select a2 and a3 if they had been kept.
    fList->SetFilterString("");
    EXPECT_TRUE(fList->Selection().empty()) << "positions that named no shown entry are dropped";
    ASSERT_EQ(fList->ShownEntries().size(), 3u);
    // The entry has its own selected state besides the list's positions, and both must be cleared.
    for (PF_ListEntry* entry : fList->ShownEntries())
        EXPECT_FALSE(entry->IsSelected()) << fNames[entry] << " draws no selection";

    // Ranges are cut to the list. For {INT_MAX - 1, 5} and {1, INT_MAX} the sum of first and count
    // does not fit an int, so the end cannot be found by plain addition. {INT_MIN, INT_MAX} ends
    // at -2, before the list; {-1, 2} covers -1 and 0, which leaves a1.
    const struct {
        int first, count;
        std::vector<std::string> selected;
    } ranges[] = {
        {INT_MAX - 1, 5, {}},
        {INT_MIN, INT_MAX, {}},
        {-1, 2, {"a1"}},
        {1, INT_MAX, {"a2", "a3"}},
        {0, -4, {}},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.first);
        fList->ClearSelection();
        fList->SelectEntries(r.first, r.count, true, false);
        EXPECT_EQ(Selected(), r.selected);
    }
    // The range starts at a2, position 1, and a position outside the list counts as the nearest
    // end: INT_MAX as 2, INT_MIN as 0.
    const struct {
        int position;
        std::vector<std::string> selected;
    } shiftClicks[] = {
        {INT_MAX, {"a2", "a3"}},
        {INT_MIN, {"a1", "a2"}},
    };
    for (const auto& c : shiftClicks) {
        SCOPED_TRACE(c.position);
        fList->SelectOnlyEntry(1);
        fList->UpdateSelection(c.position, kShift);
        EXPECT_EQ(Selected(), c.selected);
    }
}

TEST_F(PF_ListViewTest, EntriesHaveUniqueIdsOfThirtySixCharacters)
{
    Make({"a", "b", "c"});
    // A set drops repeats, so three ids in it prove that no two entries share one.
    std::set<std::string> ids;
    for (PF_ListEntry* entry : fList->ShownEntries()) {
        EXPECT_EQ(entry->fID.Length(), 36);
        ids.insert(entry->fID.Buffer());
    }
    EXPECT_EQ(ids.size(), 3u);
    PF_ListEntry* second = fList->ShownEntries()[1];
    EXPECT_EQ(fList->EntryWithID(second->fID.Buffer()), second);
    EXPECT_EQ(fList->EntryWithID(""), nullptr);
}

// The owner set as the list's message target hears the list's message only;
// an arrow key still scrolls the entry it reaches into view.
TEST_F(PF_ListViewTest, ArrowKeysScrollAListThatHasAMessageTarget)
{
    struct Target : public PF_Handler {
        // Collects the kinds of message heard, so the final check fails if anything besides the
        // list's own message arrives, however often that one is sent.
        void HandleMessage(PF_Message* message) override { fHeard.insert(message->fWhat); }
        std::set<int> fHeard;
    } target;
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back("entry " + std::to_string(i));
    Make(texts);
    fList->fMessageTarget = &target;
    const PF_ListEntry* last = fList->ShownEntries().back();
    // Adding selected entry 0, so 39 steps end exactly on entry 39.
    for (int i = 0; i < 39; ++i)
        Key(-13);  // Down
    EXPECT_EQ(Selected(), (std::vector<std::string> {"entry 39"}));
    EXPECT_LE(last->LayerFrame().bottom, fList->LayerFrame().bottom) << "the last entry is in view";
    EXPECT_EQ(target.fHeard, (std::set<int> {kListMessage}));
}

TEST_F(PF_ListViewTest, EntriesMoveSwapAndScrollIntoView)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 30; ++i)
        texts.push_back("e" + std::to_string(i));
    Make(texts);
    auto firstThree = [&] {
        std::vector<std::string> shown;
        for (int i = 0; i < 3; ++i)
            shown.push_back(fNames[fList->ShownEntries()[static_cast<size_t>(i)]]);
        return shown;
    };
    // The target is the position after the move: e0 is taken out, e1 and e2 close up, and e0 lands
    // at 2.
    fList->MoveEntry(0, 2);
    EXPECT_EQ(firstThree(), (std::vector<std::string> {"e1", "e2", "e0"}));
    fList->SwapEntries(0, 1);
    EXPECT_EQ(firstThree(), (std::vector<std::string> {"e2", "e1", "e0"}));
    // Position 0 now holds e2, which is why e2 is expected at the end.
    fList->MoveEntry(0, 99);
    EXPECT_EQ(fNames[fList->ShownEntries().back()], "e2") << "past the end: to the end";
    fList->DoLayout();  // moves leave the layout to the owner
    ASSERT_TRUE(fList->fVScrollBar->IsEnabled());
    // With false the list scrolls to bring the entry into view; with true, as further below, it
    // puts the entry's top at the top of the view.
    fList->ScrollItemIntoView(29, false);
    EXPECT_EQ(fList->fVScrollBar->Value(), fList->fVScrollBar->GetRange().y) << "the last entry: as far as it goes";
    fList->ScrollItemIntoView(0, false);
    EXPECT_EQ(fList->fVScrollBar->Value(), 0);
    fList->ScrollItemIntoView(15, true);
    EXPECT_EQ(fList->fVScrollBar->Value(), fList->ShownEntries()[15]->Frame().top) << "aligned at its start";
}

// Owners fill a list again and lay it out with UpdateLayout: the bar follows
// the entries it now holds, so the wheel reaches the last of many and a list
// of few no longer scrolls into empty space.
TEST_F(PF_ListViewTest, TheBarFollowsTheEntriesOfANewLayout)
{
    Make({"a", "b"});
    for (int i = 0; i < 40; ++i) {
        auto* entry = new PF_ListEntry(fList, 0, 4, PF_Point(2, 2));
        entry->AddChild(new PF_StaticText("more", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
        // These entries are not recorded in fNames, so Selected() would throw here.
        fList->AddEntry(entry);
    }
    fList->UpdateLayout();
    PF_ScrollBar* bar = fList->fVScrollBar;
    const PF_Rect list = fList->LayerFrame();
    const PF_Point inside((list.left + list.right) / 2, (list.top + list.bottom) / 2);
    // A negative step scrolls down; one step moves the bar by 32, which needs a range that already
    // covers the 42 entries.
    fWindow->OnMouseWheel(-1, inside, 0, nullptr);
    EXPECT_EQ(bar->Value(), 32);
    fList->ScrollItemIntoView(fList->CountEntries() - 1, false);
    const PF_Rect last = fList->ShownEntries().back()->LayerFrame();
    EXPECT_LE(last.bottom, fList->fClipView->LayerFrame().bottom) << "the last entry in sight";
    // Removed while the list is scrolled to its end, so the layout below has to bring the bar back
    // to 0 as well as disable it.
    while (fList->CountEntries() > 2)
        fList->RemoveEntry(fList->CountEntries() - 1, false);
    fList->UpdateLayout();
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(fList->ShownEntries().front()->LayerFrame().top, fList->fClipView->LayerFrame().top);
}

// The selection colour shows behind the selected entry alone, as the
// selection moves by clicks and keys.
TEST_F(PF_ListViewTest, OnlyTheSelectedEntryShowsTheSelectionColour)
{
    Make({"alpha", "beta", "gamma"});
    const auto shows = [this] {
        std::vector<bool> coloured;
        // Samples near the right end in the second row, away from the text at the left, so the
        // pixel shows the background.
        for (PF_ListEntry* entry : fList->ShownEntries())
            coloured.push_back(PixelOf(entry, entry->Width() - 2, 1) == Opaque(PF_ColorOps::Selection));
        return coloured;
    };
    EXPECT_EQ(shows(), (std::vector<bool> {true, false, false}));
    ClickEntry(2);
    EXPECT_EQ(shows(), (std::vector<bool> {false, false, true}));
    Key(PF_Key::Up);
    EXPECT_EQ(shows(), (std::vector<bool> {false, true, false}));
}
