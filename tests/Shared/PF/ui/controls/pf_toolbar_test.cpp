// The tool bar: cells cut from a picture whose width the columns do not divide,
// hit tests, push, radio and toggle clicks, acting on mouse down, disabled
// buttons, the roll-over report and the redraw when the owner changes the grid.
#include "pf_toolbar.h"

#include "pf_controls_fixture.h"
#include "pf_imageops.h"

namespace {

// A picture of one flat colour, so a single pixel read back from the bar tells which of the four
// pictures its cell was cut from.
class StateImage : public PF_BaseImage {
public:
    StateImage(int width, int height, rgb_color colour)
    {
        // EXPECT is used because a fatal ASSERT expands to a return with a value, which a
        // constructor does not allow.
        EXPECT_EQ(Initialize(width, height, 32), kOK);
        PF_ImageOps::Clear(this, colour);
    }
};

// The four colours differ from one another, so a match with one of them rules out the other three
// states.
constexpr rgb_color kNormal {10, 20, 30, 255};
constexpr rgb_color kPressed {200, 0, 0, 255};
constexpr rgb_color kDisabled {90, 90, 90, 255};
constexpr rgb_color kRollOver {0, 0, 220, 255};

class PF_ToolBarTest : public PF_ControlsTest {
protected:
    // 4 columns of a 101 x 20 picture: push 11, radios 12 and 13, toggle 14.
    PF_ToolBar* MakeBar(bool withRollOver)
    {
        // The pictures go in by address and belong to the fixture. Without the roll-over picture
        // the fourth argument is null, and the tests that check hovering ask for it with true.
        fBar = Add(new PF_ToolBar(&fNormalImage, &fPressedImage, &fDisabledImage,
                                  withRollOver ? &fRollOverImage : nullptr, FOLLOW_LEFT | FOLLOW_TOP));
        // The grid comes before the buttons because SetButton names a cell by column and row, and
        // the index of a cell follows from the number of columns.
        fBar->SetGrid(4, 1);
        fBar->SetButton(0, 0, 11, "push", PF_ToolBar::kPush);
        fBar->SetButton(1, 0, 12, "first radio", PF_ToolBar::kRadio);
        fBar->SetButton(2, 0, 13, "second radio", PF_ToolBar::kRadio);
        // The toggle has no tip text, which the roll-over test uses to see the tip go empty over a
        // real button.
        fBar->SetButton(3, 0, 14, nullptr, PF_ToolBar::kToggle);
        return fBar;
    }
    // Cells are 25 pixels apart, so adding 12 aims near the middle: index 0 gives x 12 and index 3
    // gives x 87, well away from the shared border columns.
    void ClickCell(int index) { ClickAt(InWindow(fBar, index * 25 + 12, 10)); }

    StateImage fNormalImage {101, 20, kNormal};
    StateImage fPressedImage {101, 20, kPressed};
    StateImage fDisabledImage {101, 20, kDisabled};
    StateImage fRollOverImage {101, 20, kRollOver};
    PF_ToolBar* fBar = nullptr;
};

}  // namespace

TEST_F(PF_ToolBarTest, FourColumnsOf101PixelsShareOnePixelColumnEach)
{
    MakeBar(false);
    EXPECT_EQ(PF_Point(fBar->Width(), fBar->Height()), PF_Point(101, 20));
    // 101 divided by 4 is 25 with 1 left over. The step between cells is 25, while each cell
    // reaches one pixel further, to the column where the next one starts.
    EXPECT_EQ(fBar->ButtonWidth(), 25);
    const struct {
        int left, right;
    } cells[] = {{0, 25}, {25, 50}, {50, 75}, {75, 100}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fBar->CellRect(i).left, cells[i].left);
        EXPECT_EQ(fBar->CellRect(i).right, cells[i].right);
    }
    const struct {
        // A shared column goes to the cell on its left: x 25 still hits button 0 and x 26 is the
        // first hit on button 1. The last column, 100, belongs to button 3, while 101, -1 and row
        // 20 lie just outside the picture and give -1.
        int x, y, button;
    } hits[] = {{0, 0, 0}, {25, 5, 0}, {26, 5, 1}, {50, 5, 1}, {100, 19, 3}, {101, 5, -1}, {-1, 5, -1}, {5, 20, -1}};
    for (const auto& hit : hits)
        EXPECT_EQ(fBar->SelectButton(PF_Point(hit.x, hit.y)), hit.button) << hit.x << "," << hit.y;
    // A message id of 0 is what makes a cell empty, so x 30, which hit button 1 a moment ago, now
    // hits nothing.
    fBar->SetButton(1, 0, 0, nullptr, PF_ToolBar::kPush);
    EXPECT_EQ(fBar->SelectButton(PF_Point(30, 5)), -1) << "an empty cell is never hit";
    fBar->SetButton(200, 0, 99, nullptr, PF_ToolBar::kPush);  // beyond the 128 entries: ignored
}

TEST_F(PF_ToolBarTest, ClicksFollowTheKindOfEachButton)
{
    MakeBar(false);
    ClickCell(0);
    EXPECT_FALSE(fBar->IsButtonOn(0)) << "a push button keeps its flags";
    // The first click turns radio 12 on and sends its code. The second finds it on and sends
    // nothing, and the click on 13 then turns 12 off, as the two form one group.
    ClickCell(1);
    ClickCell(1);  // already on: nothing
    ClickCell(2);
    EXPECT_FALSE(fBar->IsButtonOn(1));
    EXPECT_TRUE(fBar->IsButtonOn(2));
    ClickCell(3);
    ClickCell(3);
    EXPECT_FALSE(fBar->IsButtonOn(3)) << "a toggle clicked twice is off again";
    // Five codes come from six clicks: the repeated radio click is missing, while the toggle
    // reports both its going on and its going off.
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({11, 12, 13, 14, 14}));

    // The log is emptied so that the next two checks see just the codes of the held presses.
    fLayer->fCodes.clear();
    Down(InWindow(fBar, 12, 10));
    // x 60 lies in cell 2, which spans 50 to 75. The press began in cell 0, and a release
    // elsewhere sends neither button's code.
    MoveHeld(InWindow(fBar, 60, 10));
    Up(InWindow(fBar, 60, 10));
    EXPECT_TRUE(fLayer->fCodes.empty()) << "released over another button";
    Down(InWindow(fBar, 12, 10));
    MoveHeld(InWindow(fBar, 60, 10));
    MoveHeld(InWindow(fBar, 10, 10));
    Up(InWindow(fBar, 10, 10));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({11})) << "moved back over it before the release";
}

TEST_F(PF_ToolBarTest, RadioButtonsSharingAnIdAreOnTogether)
{
    MakeBar(false);
    // Cell 3 becomes a second radio with id 12, so cells 1 and 3 share an id while cell 2 keeps
    // 13.
    fBar->SetButton(3, 0, 12, nullptr, PF_ToolBar::kRadio);
    ClickCell(1);
    EXPECT_TRUE(fBar->IsButtonOn(1));
    EXPECT_TRUE(fBar->IsButtonOn(3));
    ClickCell(2);
    EXPECT_FALSE(fBar->IsButtonOn(1));
    EXPECT_FALSE(fBar->IsButtonOn(3));
    // ActivateButton takes the cell's index and acts like a click: it sends id 12 and turns on
    // both cells that carry it.
    fBar->ActivateButton(3);
    EXPECT_TRUE(fBar->IsButtonOn(1));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({12, 13, 12}));
}

TEST_F(PF_ToolBarTest, ActingOnMouseDownSendsAtThePressForRadiosAndTogglesOnly)
{
    MakeBar(false);
    fBar->SetActOnMouseDown(true);
    // One cell of each kind: push, radio and toggle. Radio 12 starts off, which matters because a
    // click on a radio that is already on sends nothing.
    for (int cell : {0, 1, 3}) {
        SCOPED_TRACE(cell);
        fLayer->fCodes.clear();
        Down(InWindow(fBar, cell * 25 + 12, 10));
        // The count is taken between press and release, which separates a code sent early from one
        // sent at the end. For the push button it is 0 here and 1 after the release.
        const size_t atPress = fLayer->fCodes.size();
        Up(InWindow(fBar, cell * 25 + 12, 10));
        EXPECT_EQ(atPress, cell == 0 ? 0u : 1u);
        EXPECT_EQ(fLayer->fCodes.size(), 1u) << "sent once, at the press or at the release";
    }
}

TEST_F(PF_ToolBarTest, ADisabledButtonShowsTheDisabledPictureAndIgnoresClicks)
{
    MakeBar(true);
    // SetButtonOn and SetButtonEnabled take the message id, here 14, while IsButtonOn takes the
    // cell's index, here 3. Both mean the toggle, whose cell holds the sampled x 90.
    fBar->SetButtonOn(14, true);
    EXPECT_EQ(PixelOf(fBar, 90, 10), Opaque(kPressed));
    fBar->SetButtonEnabled(14, false);
    EXPECT_EQ(PixelOf(fBar, 90, 10), Opaque(kDisabled)) << "even while on";
    ClickCell(3);
    EXPECT_TRUE(fLayer->fCodes.empty());
    // Disabling leaves the on flag alone, and the ignored click does not toggle it either. The
    // disabled picture just takes precedence over the pressed one.
    EXPECT_TRUE(fBar->IsButtonOn(3));
    EXPECT_EQ(PixelOf(fBar, 10, 10), Opaque(kNormal));
}

TEST_F(PF_ToolBarTest, AButtonDisabledWhileHeldDoesNotActOnTheRelease)
{
    MakeBar(false);
    Down(InWindow(fBar, 12, 10));
    // A push button acts at the release, so whether it is enabled has to be looked at again then
    // and not only at the press.
    fBar->SetButtonEnabled(11, false);
    Up(InWindow(fBar, 12, 10));
    EXPECT_TRUE(fLayer->fCodes.empty());
}

TEST_F(PF_ToolBarTest, ABarDisabledWhileAButtonIsHeldLetsItGoOnTheRelease)
{
    MakeBar(true);
    Down(InWindow(fBar, 12, 10));
    // The whole bar is disabled here, not one button. The release must still clear the held state,
    // or the button would be drawn pressed once the bar is enabled again.
    fBar->Enable(false);
    Up(InWindow(fBar, 12, 10));
    fBar->Enable(true);
    EXPECT_TRUE(fLayer->fCodes.empty());
    EXPECT_EQ(PixelOf(fBar, 10, 10), Opaque(kNormal)) << "not drawn down after the release";
    fWindow->OnMouseMove(InWindow(fBar, 60, 5), 0, nullptr);
    EXPECT_EQ(PixelOf(fBar, 60, 10), Opaque(kRollOver)) << "the pointer rolls over again";
}

TEST_F(PF_ToolBarTest, TheRollOverReportsTheButtonUnderThePointerAndItsLeaving)
{
    MakeBar(true);
    // With id 0 in cell 1, the pointer can move from a button to a place inside the bar that holds
    // none.
    fBar->SetButton(1, 0, 0, nullptr, PF_ToolBar::kPush);  // a gap
    struct RollOverLog : PF_Handler {
        void HandleMessage(PF_Message* message) override
        {
            int button = -1;
            message->Get("rollover_msg", &button);
            // A message with any code but 77 is logged as -99, so a wrong code shows up in the
            // list compared below.
            fEntries.push_back(message->fWhat == 77 ? button : -99);
        }
        std::vector<int> fEntries;
    } log;
    fBar->SetRolloverTarget(&log, 77);
    fWindow->OnMouseMove(InWindow(fBar, 5, 5), 0, nullptr);
    fWindow->OnMouseMove(InWindow(fBar, 8, 6), 0, nullptr);  // within the same button
    EXPECT_EQ(PixelOf(fBar, 10, 10), Opaque(kRollOver));
    fWindow->OnMouseMove(InWindow(fBar, 35, 5), 0, nullptr);
    EXPECT_EQ(PixelOf(fBar, 10, 10), Opaque(kNormal));
    // Three moves give two reports: entering button 11 and leaving it for the gap as -1. The
    // second move stays within cell 0 and adds nothing.
    EXPECT_EQ(log.fEntries, std::vector<int>({11, -1}));
    EXPECT_EQ(fBar->ToolTip(), "") << "a gap shows no button's tip";
    fWindow->OnMouseMove(InWindow(fBar, 60, 5), 0, nullptr);
    EXPECT_EQ(fBar->ToolTip(), "second radio") << "the tip follows the button under the pointer";
    fWindow->OnMouseMove(InWindow(fBar, 90, 5), 0, nullptr);
    EXPECT_EQ(fBar->ToolTip(), "") << "nor does a button without a tip";
}

// The tools palette tells the tool under the pointer by its roll-over, and on
// the leaving drops what it showed (a view beside the bar) or rebuilds itself.
struct LeavingLog : PF_Handler {
    void HandleMessage(PF_Message* message) override
    {
        int button = -1;
        message->Get("rollover_msg", &button);
        fEntries.push_back(button);
        // A button of 0 or more means the pointer entered one. Dropping views is left to the
        // report of -1.
        if (button >= 0)
            return;
        // The loop takes each entry by reference so that the list itself is cleared. The view
        // leaves its parent first, and its entry is already null when the destructor runs.
        for (PF_View*& view : fDroppedOnLeaving) {
            view->Parent()->RemoveChild(view);
            delete std::exchange(view, nullptr);
        }
    }
    std::vector<int> fEntries;
    // Views to delete on the leaving, in this order. While it is empty the handler just logs.
    std::vector<PF_View*> fDroppedOnLeaving;
};

TEST_F(PF_ToolBarTest, APointerLeavingTheWindowFromAButtonLeavesTheButton)
{
    MakeBar(true);
    LeavingLog log;
    fBar->SetRolloverTarget(&log, 77);
    fWindow->OnMouseMove(InWindow(fBar, 5, 5), 0, nullptr);
    EXPECT_EQ(PixelOf(fBar, 10, 10), Opaque(kRollOver));
    fWindow->OnMouseExited();
    EXPECT_EQ(PixelOf(fBar, 10, 10), Opaque(kNormal));
    EXPECT_EQ(log.fEntries, std::vector<int>({11, -1}));
    // A second exit without a new entry must not repeat the -1.
    fWindow->OnMouseExited();
    EXPECT_EQ(log.fEntries, std::vector<int>({11, -1})) << "left once";
}

TEST_F(PF_ToolBarTest, AnOwnerDroppingViewsAsThePointerLeavesTheWindowEndsTheLeavingCleanly)
{
    MakeBar(true);
    LeavingLog log;
    // The neighbouring view goes first and then the bar itself, while the bar is still sending the
    // report. After the exit fBar points to a deleted bar, so the test does not use it again.
    log.fDroppedOnLeaving = {Add(new PF_View(FOLLOW_LEFT | FOLLOW_TOP), 200, 10), fBar};
    fBar->SetRolloverTarget(&log, 77);
    fWindow->OnMouseMove(InWindow(fBar, 5, 5), 0, nullptr);
    fWindow->OnMouseExited();
    EXPECT_TRUE(fPanel->Children().empty());
    fWindow->OnMouseMove(PF_Point(200, 100), 0, nullptr);  // the window goes on
}

TEST_F(PF_ToolBarTest, AShownBarRedrawsWhenItsGridOrAButtonsKindChanges)
{
    MakeBar(false);
    fBar->SetButtonOn(12, true);
    EXPECT_EQ(PixelOf(fBar, 30, 10), Opaque(kPressed));
    fBar->SetButton(1, 0, 12, "now a push button", PF_ToolBar::kPush);
    // Changing the kind to push hides the on state without clearing it, since making the cell a
    // radio again brings the pressed picture back.
    EXPECT_EQ(PixelOf(fBar, 30, 10), Opaque(kNormal)) << "a push button shows no on state";
    fBar->SetButton(1, 0, 12, "a radio again", PF_ToolBar::kRadio);
    EXPECT_EQ(PixelOf(fBar, 30, 10), Opaque(kPressed));
    // 101 divided by 2 gives cells 0 to 50 and 50 to 100. The button at index 1 keeps its index
    // and state, so x 60 turns pressed, and x 30, now in cell 0, turns normal.
    fBar->SetGrid(2, 1);  // the radio that is on now spans the right half
    EXPECT_EQ(PixelOf(fBar, 60, 10), Opaque(kPressed));
    EXPECT_EQ(PixelOf(fBar, 30, 10), Opaque(kNormal));
}

TEST_F(PF_ToolBarTest, ACellEmptiedWhileOnOrUnderThePointerIsDrawnNormal)
{
    MakeBar(true);
    fBar->SetButtonOn(12, true);
    fWindow->OnMouseMove(InWindow(fBar, 5, 5), 0, nullptr);
    // Both states must be visible before the cells are emptied, otherwise the later checks for the
    // normal picture would prove nothing.
    ASSERT_EQ(PixelOf(fBar, 30, 10), Opaque(kPressed));
    ASSERT_EQ(PixelOf(fBar, 10, 10), Opaque(kRollOver));
    fBar->SetButton(1, 0, 0, nullptr, PF_ToolBar::kRadio);
    fBar->SetButton(0, 0, 0, nullptr, PF_ToolBar::kPush);
    EXPECT_EQ(PixelOf(fBar, 30, 10), Opaque(kNormal)) << "the emptied radio that was on";
    EXPECT_EQ(PixelOf(fBar, 10, 10), Opaque(kNormal)) << "the emptied cell under the pointer";
}

TEST_F(PF_ToolBarTest, AClonedBarHasTheSameButtonsAndNoPress)
{
    MakeBar(false);
    fBar->SetButtonOn(13, true);
    // The clone comes back as its base type and belongs to the caller, hence the smart pointer
    // that deletes it and the cast below.
    std::unique_ptr<PF_BaseWidget> clone(fBar->Clone());
    auto* copy = static_cast<PF_ToolBar*>(clone.get());
    EXPECT_TRUE(copy->IsButtonOn(2));
    EXPECT_EQ(copy->SelectButton(PF_Point(60, 5)), 2);
    EXPECT_STREQ(copy->ClassName(), "PF_ToolBar");
    EXPECT_TRUE(copy->IsSubClassOf("PF_BaseWidget"));
}

// Counts far beyond the table neither wrap around into it nor hide it.
TEST_F(PF_ToolBarTest, AHugeGridKeepsItsFirstCellsAndIgnoresFarOnes)
{
    MakeBar(false);
    fBar->SetGrid(65536, 65536);
    fBar->SetButton(0, 0, 21, nullptr, PF_ToolBar::kPush);
    EXPECT_EQ(fBar->SelectButton(PF_Point(0, 0)), 0);
    // Row 65536 times 65536 columns is 2 to the 32nd, so in 32 bits the index would wrap round to
    // 1. The loop below looks for id 22 in such a slot.
    fBar->SetButton(1, 65536, 22, nullptr, PF_ToolBar::kPush);
    fBar->SetButton(2147483647, 2147483647, 23, nullptr, PF_ToolBar::kPush);
    for (int i = 1; i < PF_ToolBar::kMaxButtons; ++i)
        EXPECT_NE(fBar->ButtonMessageId(i), 22) << i;
    // The last slot is where an index cut down to the table's size would have put id 23.
    EXPECT_NE(fBar->ButtonMessageId(PF_ToolBar::kMaxButtons - 1), 23);
}

// The palette that rebuilds itself on a tool bar's message or roll-over
// deletes the very bar whose event sent it: the event ends there.
TEST_F(PF_ToolBarTest, ABarDeletedByWhatItSendsEndsTheEventCleanly)
{
    // Both forms of SendMessage lead to Delete, so the bar goes whether it sends a plain code or a
    // message object. The code is logged before the deletion.
    struct Deleting : PF_Handler {
        using PF_Handler::SendMessage;
        void SendMessage(int what) override { Delete(what); }
        void SendMessage(PF_Message* message) override { Delete(message->fWhat); }
        void Delete(int what)
        {
            fCodes.push_back(what);
            // Any further code after the first is still logged, but there is no bar left to
            // delete.
            if (fBar) {
                fBar->Parent()->RemoveChild(fBar);
                delete fBar;
                fBar = nullptr;
            }
        }
        PF_ToolBar* fBar = nullptr;
        std::vector<int> fCodes;
    };
    const struct {
        const char* name;
        bool rollOver, actOnMouseDown;
        int cell, code;
    } cases[] = {
        {"push button released", false, false, 0, 11},
        {"toggle acting on the press", false, true, 3, 14},
        {"roll-over onto a button with a tip", true, false, 0, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The palette is created before the bar that points to it and outlives it within the case.
        // Its own fBar tells whether the bar is gone, as the fixture's pointer is not cleared.
        Deleting palette;
        MakeBar(c.rollOver);
        fBar->SetActOnMouseDown(c.actOnMouseDown);
        fBar->fMessageTarget = &palette;
        fBar->SetRolloverTarget(&palette, 77);
        palette.fBar = fBar;
        // The point is worked out while the bar still exists, because InWindow needs it.
        const PF_Point where = InWindow(fBar, c.cell * 25 + 12, 10);
        if (c.rollOver)
            fWindow->OnMouseMove(where, 0, nullptr);
        else
            ClickAt(where);
        EXPECT_EQ(palette.fBar, nullptr);
        ASSERT_FALSE(palette.fCodes.empty());
        // Just the first code is compared, so it is the event named in the case that must have
        // caused the deletion.
        EXPECT_EQ(palette.fCodes.front(), c.code);
        fWindow->OnMouseMove(PF_Point(200, 100), 0, nullptr);  // the window goes on
        ClickAt(PF_Point(200, 100));
    }
}

// A bar passes each pointer event up to its parent first; the tools palette,
// asked there (by a move dragged off a held button) which tool it describes,
// may rebuild or close itself and so delete the bar: the event ends there.
TEST_F(PF_ToolBarTest, ABarDeletedByTheParentItPassesAnEventToEndsTheEventCleanly)
{
    enum Event { kDown, kMove, kUp };
    // The overrides do nothing but drop the bar at the chosen event, so the bar is deleted while
    // its own handler is still waiting for the parent's to return.
    struct DroppingParent : PF_View {
        DroppingParent() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) { SetShape(200, 60); }
        void OnMouseDown(PF_Point, int, unsigned int, PF_Message*) override { Drop(kDown); }
        void OnMouseMove(PF_Point, unsigned int, PF_Message*) override { Drop(kMove); }
        void OnMouseUp(PF_Point, int, unsigned int, PF_Message*) override { Drop(kUp); }
        void Drop(Event event)
        {
            if (event != fDropOn || !fBar)
                return;
            // The pointer is cleared before the bar is removed, so an event arriving during the
            // removal finds nothing left to drop.
            PF_ToolBar* bar = std::exchange(fBar, nullptr);
            RemoveChild(bar);
            delete bar;
        }
        PF_ToolBar* fBar = nullptr;
        Event fDropOn = kDown;
    };
    const struct {
        const char* name;
        Event dropOn;
        bool held;
    } cases[] = {
        {"press", kDown, false},
        {"move over a button", kMove, false},
        {"move off a held button", kMove, true},
        {"release", kUp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = Add(new DroppingParent);
        auto* bar = new PF_ToolBar(&fNormalImage, &fPressedImage, &fDisabledImage, &fRollOverImage,
                                   FOLLOW_LEFT | FOLLOW_TOP);
        parent->AddChild(bar);
        bar->MoveTo(10, 10);
        bar->SetGrid(4, 1);
        bar->SetButton(0, 0, 11, "push", PF_ToolBar::kPush);
        bar->InitBackground();
        parent->fBar = bar;
        parent->fDropOn = c.dropOn;
        const PF_Point button = InWindow(bar, 12, 10);
        // y 40 is below the bar, which is 20 high, but still inside the parent: 10 plus 40 is 50
        // of its 60 rows.
        const PF_Point off = InWindow(bar, 12, 40);
        // The held cases wait for a move or a release, so this press passes through the parent
        // without dropping the bar.
        if (c.held)
            Down(button);
        if (c.dropOn == kDown)
            Down(button);
        else if (c.dropOn == kMove)
            MoveHeld(c.held ? off : button);
        else
            Up(button);
        EXPECT_EQ(parent->fBar, nullptr);
        // The release comes after the bar is gone in all four cases, so the window must not hand
        // it to the deleted bar.
        Up(off);
        fWindow->OnMouseMove(PF_Point(250, 100), 0, nullptr);  // the window goes on
        // The test removes and deletes the parent itself, so the next case starts with a fresh
        // one.
        fPanel->RemoveChild(parent);
        delete parent;
    }
}
