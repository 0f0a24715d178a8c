// The scroll bar: geometry, parts, stepping at once and every 0.11 seconds on
// the harness clock, paging up to the pointer, dragging the thumb, values
// with and without the message, empty ranges, and timers that stop.
#include "pf_scrollbar.h"

#include "pf_controls_fixture.h"

#include <climits>
#include <functional>

namespace {

// The bar under test is vertical, 200 long and 18 thick, and sends code 66. Its decrement arrow
// covers rows 0 to 17 and its increment arrow rows 182 to 199, which is why the tests press at y =
// 5 and y = 195.
class PF_ScrollBarTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        OpenPanel(100, 260);
        fBar = Add(new PF_ScrollBar(200, true, 66, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    }
    // The harness clock at `seconds` since the press.
    void AdvanceTo(double seconds)
    {
        // Advance takes a duration while the tests name moments, so the difference is passed on:
        // 0.10 and then 0.12 advances by 0.02. Moments must not go backwards, and a direct call of
        // Advance leaves fNow behind.
        Advance(seconds - fNow);
        fNow = seconds;
    }
    // A test that takes the bar out of the panel deletes it itself, and has to point fBar at a new
    // bar before using it again.
    PF_ScrollBar* fBar = nullptr;
    double fNow = 0;
};

}  // namespace

TEST_F(PF_ScrollBarTest, ANewBarHasItsDefaultsAndAThumbTwiceItsThickness)
{
    EXPECT_EQ(PF_Point(fBar->Width(), fBar->Height()), PF_Point(18, 200));
    EXPECT_EQ(fBar->GetRange(), PF_Point(0, 100));
    EXPECT_EQ(fBar->Value(), 0);
    // Both edges of the rectangle belong to the thumb, hence the + 1: rows 18 to 53 make 36, twice
    // the thickness of 18.
    const PF_Rect thumb = fBar->ThumbRect();
    EXPECT_EQ(thumb.bottom - thumb.top + 1, 36);
    EXPECT_EQ(thumb.top, 18) << "just after the decrement arrow";
    fBar->SetValue(100, false, false);
    EXPECT_EQ(fBar->ThumbRect().bottom, 199 - 18) << "just before the increment arrow";
    // The value is 100 here, so the thumb covers rows 146 to 181: y = 170 hits it and y = 100 lies
    // in the page area before it. x = 18 is one past the last column, 17.
    const struct {
        PF_Point p;
        int part;
    } picks[] = {{{5, 5}, PF_ScrollBar::kDecrement}, {{5, 195}, PF_ScrollBar::kIncrement},
                 {{5, 170}, PF_ScrollBar::kThumb},    {{5, 100}, PF_ScrollBar::kPageBefore},
                 {{18, 5}, PF_ScrollBar::kNoPart},    {{-1, 100}, PF_ScrollBar::kNoPart}};
    for (const auto& c : picks)
        EXPECT_EQ(fBar->PickTarget(c.p), c.part) << c.p.x << ", " << c.p.y;
    // The thickness follows the interface fonts: a bar made under the pinned large ones is 21
    // thick instead of 18. The false makes it horizontal, so its length becomes the width.
    PF_PinnedInterfaceFonts large(true);
    PF_ScrollBar wide(200, false, 1, 0);
    EXPECT_EQ(PF_Point(wide.Width(), wide.Height()), PF_Point(200, 21));
}

TEST_F(PF_ScrollBarTest, AnArrowStepsAtOnceThenEvery011SecondsWhileThePointerStaysOnIt)
{
    Down(InWindow(fBar, 5, 195));
    EXPECT_EQ(fBar->Value(), 5);
    std::vector<int> values;
    // The moments lie on both sides of the ticks at 0.11, 0.22 and 0.33, so a step that comes
    // early or late shows up as a wrong value.
    for (double at : {0.10, 0.12, 0.21, 0.23, 0.34}) {
        AdvanceTo(at);
        values.push_back(fBar->Value());
    }
    EXPECT_EQ(values, std::vector<int>({5, 10, 10, 15, 20}));
    // x = 40 is beside the bar, with the button still down. The ticks at 0.44 and 0.55 pass
    // without a step, but the timer runs on, so the tick at 0.66 steps again once the pointer is
    // back.
    MoveHeld(InWindow(fBar, 40, 195));
    AdvanceTo(0.56);
    EXPECT_EQ(fBar->Value(), 20) << "off the arrow: no steps";
    MoveHeld(InWindow(fBar, 5, 195));
    AdvanceTo(0.67);
    EXPECT_EQ(fBar->Value(), 25) << "back on it: stepping again";
    Up(InWindow(fBar, 5, 195));
    EXPECT_FALSE(fBar->IsRepeating());
    AdvanceTo(1.0);
    EXPECT_EQ(fBar->Value(), 25);
    // The steps to 5, 10, 15, 20 and 25 make five messages; the ticks that passed off the arrow
    // sent none.
    EXPECT_EQ(fLayer->fCodes, std::vector<int>(5, 66)) << "one message a step";
}

TEST_F(PF_ScrollBarTest, APagePressPagesUntilTheThumbReachesThePointer)
{
    Down(InWindow(fBar, 5, 120));
    EXPECT_EQ(fBar->Value(), 20);
    // The factor 0.111 puts each moment just past a tick at a multiple of 0.11. Ten more pages of
    // 20 would run to the end at 100, so a value below 100 shows that the paging stopped. At 60
    // the thumb covers about rows 95 to 130, and with them the pointer at 120.
    for (int i = 1; i <= 10; ++i)
        AdvanceTo(0.111 * i);
    const PF_Rect thumb = fBar->ThumbRect();
    EXPECT_TRUE(thumb.top <= 120 && thumb.bottom >= 120) << "the thumb under the pointer";
    EXPECT_LT(fBar->Value(), 100);
    EXPECT_TRUE(fBar->IsRepeating()) << "the timer runs until the release";
    Up(InWindow(fBar, 5, 120));
}

TEST_F(PF_ScrollBarTest, DraggingTheThumbFollowsThePointerToBothEnds)
{
    const PF_Rect thumb = fBar->ThumbRect();
    // The grab is at row 20, well above the thumb's middle. The value follows the pointer's
    // position and not the distance moved: row 100 gives (100 - 36) / 127 of the range, about 50,
    // while 80 rows of travel would give more than 60.
    Down(InWindow(fBar, 5, thumb.top + 2));
    EXPECT_EQ(fBar->TrackingPart(), PF_ScrollBar::kThumb);
    MoveHeld(InWindow(fBar, 5, 100));
    EXPECT_EQ(fBar->Value(), 50);
    MoveHeld(InWindow(fBar, 5, -50));
    EXPECT_EQ(fBar->Value(), 0);
    MoveHeld(InWindow(fBar, 5, 400));
    EXPECT_EQ(fBar->Value(), 100);
    Up(InWindow(fBar, 5, 400));
    // Three moves, three messages: the press on the thumb and the release add none.
    EXPECT_EQ(fLayer->fCodes.size(), 3u) << "a message for every move";
    EXPECT_FALSE(fBar->IsRepeating()) << "the thumb does not repeat";
}

TEST_F(PF_ScrollBarTest, SetValueClampsSilentlyAndTheMessageFormSendsAndNotifies)
{
    PF_ValueObserver observer(fBar, "bar", &fLog);
    fBar->SetValue(150, true, true);
    EXPECT_EQ(fBar->Value(), 100);
    EXPECT_TRUE(fLayer->fCodes.empty());
    fBar->SetValue(0, false, false);
    // The value goes back to 0 and the log is emptied, so that what follows holds nothing but the
    // notifications of SetValueWithMessage, starting from a known prior value.
    fLog.clear();
    fBar->SetValueWithMessage(150, false, false);
    EXPECT_EQ(fBar->Value(), 100);
    EXPECT_EQ(fLog, std::vector<std::string>({"bar prior 0", "bar after 100"}));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({66}));
    // The value of 100 lies outside the new range, and SetRange itself pulls it to the nearer end,
    // 20.
    fBar->SetRange(10, 20);
    EXPECT_EQ(fBar->Value(), 20);
}

TEST_F(PF_ScrollBarTest, ADisabledBarIgnoresPressesAndAnEmptyRangeIsHarmless)
{
    fBar->Enable(false);
    ClickAt(InWindow(fBar, 5, 195));
    EXPECT_EQ(fBar->Value(), 0);
    // A timer started by the refused press would go on ticking, so the value alone would not be
    // enough to check.
    EXPECT_TRUE(fWindow->Timers().empty());
    fBar->Enable(true);
    // Minimum and maximum are equal, so the range has no span to divide by. The thumb rests at the
    // start, and a drag over 130 rows leaves the value at 40.
    fBar->SetRange(40, 40);
    EXPECT_EQ(fBar->ThumbRect().top, 18);
    Down(InWindow(fBar, 5, 20));
    MoveHeld(InWindow(fBar, 5, 150));
    EXPECT_EQ(fBar->Value(), 40);
    Up(InWindow(fBar, 5, 150));
    PF_ScrollBar stub(10, false, 1, 0);  // shorter than its arrows
    stub.SetValue(3, false, false);
    (void)stub.ThumbRect();
    // Two arrows of 18 do not fit into a length of 10 and overlap; the decrement arrow is the one
    // found at this point.
    EXPECT_EQ(stub.PickTarget(PF_Point(5, 5)), PF_ScrollBar::kDecrement);
}

TEST_F(PF_ScrollBarTest, StepsStayWithTheBarWhenAMessageTargetIsSetAndTimersStopWhenItLeaves)
{
    PF_MessageLog target;
    fBar->fMessageTarget = &target;
    Down(InWindow(fBar, 5, 195));
    AdvanceTo(0.12);
    EXPECT_EQ(fBar->Value(), 10);
    // One message comes from the press and one from the tick at 0.11. The target receives the
    // steps, not the repeat ticks, which have to reach the bar itself for the value to move.
    EXPECT_EQ(target.fCodes, std::vector<int>({66, 66}));
    // The button is still down. Leaving the panel has to stop the timer before the delete, or the
    // next tick would reach a bar that no longer exists; the advance to 0.5 passes the moments
    // when ticks would have come.
    fPanel->RemoveChild(fBar);
    EXPECT_TRUE(fWindow->Timers().empty());
    delete fBar;
    AdvanceTo(0.5);
}

TEST_F(PF_ScrollBarTest, ABarReplacedByItsFirstStepLeavesItsReplacementAlone)
{
    // A handler that rebuilds what it shows on the bar's first message: the
    // old bar goes and a new one takes its place.
    class Rebuilder : public PF_Handler {
    public:
        // The panel is handed over at the start, because the old bar cannot be asked for its
        // parent once it is deleted.
        Rebuilder(PF_ScrollBar* bar, PF_View* panel) : fOld(bar), fPanel(panel) {}
        void HandleMessage(PF_Message*) override
        {
            // A second message must not get further than this: fOld is already deleted by then.
            if (fNew)
                return;
            fPanel->RemoveChild(fOld);
            // This runs inside the old bar's own handling of the press. After sending its message
            // the bar must not touch its members unless it knows that it still exists.
            delete fOld;
            fNew = new PF_ScrollBar(200, true, 67, FOLLOW_LEFT | FOLLOW_TOP);
            fPanel->AddChild(fNew);
            // The new bar lies exactly where the old one was, so the held pointer rests on its
            // increment arrow. A press carried over to it would show as steps by 0.5 seconds.
            fNew->MoveTo(10, 10);
        }
        PF_ScrollBar* fOld;
        PF_View* fPanel;
        PF_ScrollBar* fNew = nullptr;
    } rebuilder(fBar, fBar->Parent());
    fBar->fMessageTarget = &rebuilder;
    Down(InWindow(fBar, 5, 195));
    // The old pointer is dangling now, and InWindow below needs a living bar.
    fBar = rebuilder.fNew;
    ASSERT_NE(fBar, nullptr);
    EXPECT_TRUE(fWindow->Timers().empty()) << "the press ended with the bar it was made on";
    AdvanceTo(0.5);
    EXPECT_EQ(fBar->Value(), 0);
    Up(InWindow(fBar, 5, 195));
}

// A handler whose message at the first repeat tick asks a question: the loop
// runs on, with the bar's repeat timer, until it is answered 0.4 seconds later.
TEST_F(PF_ScrollBarTest, ABarTakesNoStepsWhileItsLastStepIsStillHandled)
{
    struct Asking : public PF_Handler {
        explicit Asking(std::function<void()> ask) : fAsk(std::move(ask)) {}
        void HandleMessage(PF_Message* message) override
        {
            fCodes.push_back(message->fWhat);
            // The depth is 1 for a message handled on its own and 2 if another one arrives before
            // it returns, so fDeepest records whether handling was ever nested.
            fDeepest = std::max(fDeepest, ++fDepth);
            // The first message comes from the press, the second from the tick at 0.11, so the
            // question is asked inside a timer's step.
            if (fCodes.size() == 2)
                fAsk();
            --fDepth;
        }
        std::function<void()> fAsk;
        std::vector<int> fCodes;
        int fDeepest = 0;
        int fDepth = 0;
    } handler([this] {
        for (int i = 0; i < 4; ++i)
            Advance(0.1);
    });
    fBar->fMessageTarget = &handler;
    Down(InWindow(fBar, 5, 195));
    // Advance is used directly here: the handler moves the clock by a further 0.4 seconds, which
    // fNow would not include.
    Advance(0.12);
    EXPECT_EQ(fBar->Value(), 10) << "no steps while the question was up";
    EXPECT_EQ(handler.fCodes.size(), 2u);
    // 0.05 seconds is less than the interval of 0.11, so the step shows that the interval was not
    // started afresh when the question was answered.
    Advance(0.05);
    EXPECT_EQ(fBar->Value(), 15) << "answered: the repeat goes on";
    Up(InWindow(fBar, 5, 195));
    EXPECT_EQ(handler.fDeepest, 1);
}

TEST_F(PF_ScrollBarTest, ABarWhoseMessageIsTheRepeatTicksStepsOnceAPress)
{
    fPanel->RemoveChild(fBar);
    delete fBar;
    // The code is given at construction, hence a new bar. If its own message were taken for a
    // repeat tick, one step would bring on the next and the value would run past 5.
    fBar = Add(new PF_ScrollBar(200, true, kWidgetTickCode, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    fLayer->fCodes.clear();
    Down(InWindow(fBar, 5, 195));
    EXPECT_EQ(fBar->Value(), 5);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({kWidgetTickCode}));
    Up(InWindow(fBar, 5, 195));
}

TEST_F(PF_ScrollBarTest, ADisabledBarDrawsNoThumbAndGreyArrows)
{
    // Both ends of the gradient get one colour, so the thumb is flat and the pixel checked does
    // not depend on its row.
    PF_ColorOps::ThumbGradient1 = PF_ColorOps::ThumbGradient2 = PF_ColorOps::RgbColor(0, 180, 0);
    PF_ColorOps::WidgetMark = PF_ColorOps::RgbColor(0, 0, 200);
    PF_ColorOps::DisabledText = PF_ColorOps::RgbColor(150, 150, 150);
    fBar->SetValue(50, true, false);
    const PF_Rect thumb = fBar->ThumbRect();
    const int middle = (thumb.top + thumb.bottom) / 2, centre = fBar->Width() / 2;
    EXPECT_EQ(PixelOf(fBar, centre, middle), Opaque(PF_ColorOps::ThumbGradient1));
    // The glyph's middle: half the arrow's side from its corner.
    const int glyph = (fBar->Width() + 1) / 2 - 1;
    // With a thickness of 18 the pixel is 19 / 2 - 1 = 8 in whole numbers, on both axes.
    EXPECT_EQ(PixelOf(fBar, glyph, glyph), Opaque(PF_ColorOps::WidgetMark));
    fBar->Enable(false);
    EXPECT_NE(PixelOf(fBar, centre, middle), Opaque(PF_ColorOps::ThumbGradient1)) << "no thumb";
    EXPECT_EQ(PixelOf(fBar, glyph, glyph), Opaque(PF_ColorOps::DisabledText));
}

TEST_F(PF_ScrollBarTest, APressedArrowLooksPressedOnlyWhileThePointerIsOnIt)
{
    PF_ColorOps::ButtonGradient1 = PF_ColorOps::RgbColor(255, 255, 255);
    PF_ColorOps::ButtonGradient2 = PF_ColorOps::RgbColor(100, 100, 100);
    // The new colours are set first, so that the background is built from them.
    fBar->InitBackground();
    const PF_Point top(4, 3);  // near the arrow's top: the gradient's first colour, or the second when pressed
    const int before = PixelOf(fBar, top.x, top.y).r;
    Down(InWindow(fBar, 5, 5));
    const int pressed = PixelOf(fBar, top.x, top.y).r;
    EXPECT_LT(pressed, before - 50);
    MoveHeld(InWindow(fBar, 5, 100));
    // Passing the tick at 0.11 also shows that a repeat does not bring the pressed look back while
    // the pointer is away.
    AdvanceTo(0.12);
    EXPECT_EQ(PixelOf(fBar, top.x, top.y).r, before) << "the pointer left the arrow";
    Up(InWindow(fBar, 5, 100));
}

TEST_F(PF_ScrollBarTest, StepsAtTheEndsOfTheWidestRangeStopThere)
{
    // The span is 2^32 - 1 and does not fit an int, nor does INT_MAX plus a step of 1000.
    // Positions and steps have to be worked out in a wider type and then clamped.
    fBar->SetRange(INT_MIN, INT_MAX);
    fBar->SetStepSize(1000, 1000000);
    fBar->SetValue(INT_MAX, true, false);
    ClickAt(InWindow(fBar, 5, 195));
    EXPECT_EQ(fBar->Value(), INT_MAX);
    fBar->SetValue(INT_MIN, true, false);
    ClickAt(InWindow(fBar, 5, 5));
    EXPECT_EQ(fBar->Value(), INT_MIN);
    Down(InWindow(fBar, 5, fBar->ThumbRect().top + 3));
    MoveHeld(InWindow(fBar, 5, 100));
    // One row stands for about 33.8 million values here, and row 100 lies half a row past the
    // middle, so about 16.9 million is the expected result.
    EXPECT_NEAR(static_cast<double>(fBar->Value()), 0.0, 3e7);
    Up(InWindow(fBar, 5, 100));
    // Taking away a step of INT_MIN adds 2^31.
    fBar->SetStepSize(INT_MIN, INT_MIN);
    fBar->SetValue(0, true, false);
    ClickAt(InWindow(fBar, 5, 5));
    // 0 + 2^31 is one more than INT_MAX, so the decrement arrow ends at the maximum.
    EXPECT_EQ(fBar->Value(), INT_MAX);
}

TEST_F(PF_ScrollBarTest, SquareEndsSquareTheOuterCornersOfTheArrows)
{
    PF_ColorOps::WidgetOutline = PF_ColorOps::RgbColor(0, 0, 255);
    const int right = fBar->Width() - 1, bottom = fBar->Height() - 1;
    const PF_Point corners[] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (const PF_Point& corner : corners)
        EXPECT_NE(PixelOf(fBar, corner.x, corner.y), Opaque(PF_ColorOps::WidgetOutline)) << corner.x << "," << corner.y;
    fBar->fSquareEnds = true;
    // fSquareEnds is a plain field, and setting it draws nothing by itself.
    fBar->RedrawWidget();
    for (const PF_Point& corner : corners)
        EXPECT_EQ(PixelOf(fBar, corner.x, corner.y), Opaque(PF_ColorOps::WidgetOutline)) << corner.x << "," << corner.y;
}

TEST_F(PF_ScrollBarTest, ABarDisabledWhileHeldStopsSteppingAndItsReleaseEndsThePress)
{
    Down(InWindow(fBar, 5, 195));
    EXPECT_EQ(fBar->Value(), 5);
    fBar->Enable(false);
    // Ticks at 0.11, 0.22 and 0.33 would have brought the value to 20.
    AdvanceTo(0.34);
    EXPECT_EQ(fBar->Value(), 5) << "no steps while disabled";
    Up(InWindow(fBar, 5, 195));
    EXPECT_FALSE(fBar->IsRepeating());
    // The release has to be taken although the bar is disabled. Otherwise the tracked part would
    // stay set, and the stepping could resume when the bar is enabled again.
    EXPECT_EQ(fBar->TrackingPart(), PF_ScrollBar::kNoPart);
    fBar->Enable(true);
    AdvanceTo(1.0);
    EXPECT_EQ(fBar->Value(), 5);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({66}));
}

// The form tables and timelines show below their content: arrows at the left
// and right, pages beside the thumb, the thumb dragged along x. The drag maps
// x = 2 x 17 + 2 = 36 to the minimum and 199 - 36 = 163 to the maximum.
TEST_F(PF_ScrollBarTest, AHorizontalBarStepsPagesAndDragsAlongItsLength)
{
    PF_ColorOps::ThumbGradient1 = PF_ColorOps::RgbColor(0, 180, 0);
    // A bar 200 long does not fit the panel of width 100 made by SetUp.
    OpenPanel(260, 60);
    auto* bar = Add(new PF_ScrollBar(200, false, 67, FOLLOW_LEFT | FOLLOW_TOP), 10, 20);
    EXPECT_EQ(PF_Point(bar->Width(), bar->Height()), PF_Point(200, 18));
    bar->SetValue(50, true, false);
    // The presses build on one another: 50 - 5 = 45, + 5 = 50, - 20 = 30, + 20 = 50. The order of
    // the rows therefore matters.
    const struct {
        int x, part, value;
    } presses[] = {{5, PF_ScrollBar::kDecrement, 45},  {195, PF_ScrollBar::kIncrement, 50},
                   {40, PF_ScrollBar::kPageBefore, 30}, {170, PF_ScrollBar::kPageAfter, 50}};
    for (const auto& p : presses) {
        EXPECT_EQ(bar->PickTarget(PF_Point(p.x, 8)), p.part) << p.x;
        ClickAt(InWindow(bar, p.x, 8));
        EXPECT_EQ(bar->Value(), p.value) << p.x;
    }
    // A held page area is filled while the pointer stays on it.
    Down(InWindow(bar, 170, 8));
    // The press paged from 50 to 70, which puts the thumb at about columns 108 to 143. Column 175
    // is thus page area, and its colour comes from the fill and not from the thumb.
    EXPECT_EQ(PixelOf(bar, 175, 8), Opaque(PF_ColorOps::ThumbGradient1));
    MoveHeld(InWindow(bar, 5, 40));
    EXPECT_NE(PixelOf(bar, 175, 8), Opaque(PF_ColorOps::ThumbGradient1)) << "the pointer left it";
    Up(InWindow(bar, 5, 40));
    const struct {
        int x, value;
    } drags[] = {{36, 0}, {163, 100}, {100, 50}, {-40, 0}, {260, 100}};
    for (const auto& d : drags) {
        // Read anew for each drag, because the previous one moved the thumb and the press has to
        // land on it.
        const PF_Rect thumb = bar->ThumbRect();
        Down(InWindow(bar, (thumb.left + thumb.right) / 2, 8));
        MoveHeld(InWindow(bar, d.x, 8));
        EXPECT_EQ(bar->Value(), d.value) << d.x;
        Up(InWindow(bar, d.x, 8));
    }
}
