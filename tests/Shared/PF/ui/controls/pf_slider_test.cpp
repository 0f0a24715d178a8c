// The slider: values from the pointer, messages while dragging, snapping to
// ticks (counted from the minimum), ranges from messages, and empty ranges.
#include "pf_slider.h"

#include "pf_controls_fixture.h"

#include "pf_number.h"

#include <climits>
#include <cmath>

using PF_SliderTest = PF_ControlsTest;

// The value follows the thumb's middle, so the usable stretch runs from half a thumb inside the
// left edge to half a thumb inside the right edge. Held moves beyond the slider and SetValue with
// a number outside the range both end at the nearer end of the range.
TEST_F(PF_SliderTest, APressSetsTheValueUnderThePointerWithinTheRange)
{
    auto* slider = Add(new PF_Slider(200, false, false, 12, FOLLOW_LEFT | FOLLOW_TOP));
    EXPECT_EQ(slider->Value(), 1);
    EXPECT_EQ(PF_Point(slider->Minimum(), slider->Maximum()), PF_Point(1, 10));
    // With a half thumb of 8 pixels and last = 199 the ends lie at x = 8 and x = 191. A press at
    // 110 is 102 / 183 of the way, 1 + 9 x 0.557 = 6.02, so 6. One pixel before the far end gives
    // 1 + 9 x 182 / 183 = 9.95, and the expected 10 shows that positions are rounded, not cut off.
    const int half = slider->ThumbLength() / 2, last = slider->Width() - 1;
    const struct {
        int x, value;
    } presses[] = {{half, 1}, {last - half, 10}, {110, 6}, {half + 1, 1}, {last - half - 1, 10}};
    for (const auto& p : presses) {
        ClickAt(InWindow(slider, p.x, 5));
        EXPECT_EQ(slider->Value(), p.value) << p.x;
    }
    // Dragged beyond the ends: the end values.
    Down(InWindow(slider, 100, 5));
    MoveHeld(InWindow(slider, -8, 5));
    EXPECT_EQ(slider->Value(), 1);
    MoveHeld(InWindow(slider, last + 40, 5));
    EXPECT_EQ(slider->Value(), 10);
    Up(InWindow(slider, last + 40, 5));
    // The clamp belongs to the value itself: numbers set by code are held to 1..10 just as the
    // pointer's are.
    slider->SetValue(500, true, true);
    EXPECT_EQ(slider->Value(), 10);
    slider->SetValue(-500, true, true);
    EXPECT_EQ(slider->Value(), 1);
}

// With constant messages on, the press, each held move and the release send one message apiece.
// With them off the slider still follows the pointer, but only the release sends.
TEST_F(PF_SliderTest, ConstantMessagesDecideWhetherADragSendsAsItGoes)
{
    auto* slider = Add(new PF_Slider(200, false, false, 12, FOLLOW_LEFT | FOLLOW_TOP));
    for (bool constant : {true, false}) {
        SCOPED_TRACE(constant);
        // The codes pile up in the layer, so each round, and the disabled case at the end, must
        // start from an empty list for its count to mean anything.
        fLayer->fCodes.clear();
        slider->SetConstantMessages(constant);
        Down(InWindow(slider, 20, 5));
        MoveHeld(InWindow(slider, 40, 5));
        // The same point again: a held move sends even when it leaves the value where it was,
        // which makes the constant count four and not three.
        MoveHeld(InWindow(slider, 40, 5));
        Up(InWindow(slider, 60, 5));
        EXPECT_EQ(fLayer->fCodes.size(), constant ? 4u : 1u) << "press, two moves, release";
        EXPECT_TRUE(slider->HasValueChanged());
    }
    // A disabled slider ignores the press altogether, so not even the release sends.
    slider->Enable(false);
    fLayer->fCodes.clear();
    ClickAt(InWindow(slider, 100, 5));
    EXPECT_TRUE(fLayer->fCodes.empty());
}

// A snapped value is minimum + i x range / ticks for the nearest i, with the fraction dropped at
// the end. Snapping needs the ticks to be shown: with them hidden 37 stays 37.
TEST_F(PF_SliderTest, SnappingCountsFromTheMinimumAndStaysInTheRange)
{
    // Traced: 0..100 with 4 ticks steps by 25, so 37 / 25 = 1.48 goes to 25 and 38 / 25 = 1.52 to
    // 50. 1..10 with 2 ticks steps by 4.5: 4 is 3 / 4.5 = 0.67 steps up, so tick 1 at 5.5, stored
    // as 5. With 3 ticks the step stays 33.33, so 60 goes to 66 and 90 to exactly 100. In 5..5 the
    // clamp alone decides.
    const struct {
        int minimum, maximum, ticks;
        bool shown;
        int given, stored;
    } cases[] = {
        {0, 100, 4, true, 37, 25},  {0, 100, 4, true, 38, 50},   {0, 100, 4, false, 37, 37},
        {1, 10, 2, true, 1, 1},     {1, 10, 2, true, 4, 5},      {1, 10, 2, true, 9, 10},
        {0, 100, 3, true, 60, 66},  {0, 100, 3, true, 90, 100},  {10, 20, 0, true, 14, 14},
        {-50, 50, 4, true, -30, -25}, {5, 5, 4, true, 9, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " ticks " << c.ticks << " value "
                                        << c.given);
        PF_Slider slider(200, false, c.shown, 1, FOLLOW_LEFT);
        // Range, ticks and snapping come before the value, so it is SetValue that has to snap.
        // Turning snapping on also moves the value held at that moment, which would blur the case
        // if the value came first.
        slider.SetRange(c.minimum, c.maximum);
        slider.SetNumTicks(c.ticks);
        slider.SetSnapToTicks(true);
        slider.SetValue(c.given, false, false);
        EXPECT_EQ(slider.Value(), c.stored);
    }
}

// Snapping can come from the press, for that gesture only, or from the slider's own setting, which
// also corrects the value already stored and tells the observers about it.
TEST_F(PF_SliderTest, OptionHeldWhileDraggingSnapsAndTurningSnappingOnSnapsAtOnce)
{
    auto* slider = Add(new PF_Slider(208, false, true, 12, FOLLOW_LEFT | FOLLOW_TOP));
    slider->SetRange(0, 100);
    slider->SetNumTicks(4);
    const int half = slider->ThumbLength() / 2;
    // The value formula turned round. With a half thumb of 8 this is 8 + 37 x 191 / 100 = 78, and
    // 70 / 191 of 100 is 36.6, which rounds back to 37. That is off the ticks at 25 and 50, so a
    // snap is visible.
    const int at37 = half + 37 * (slider->Width() - 1 - 2 * half) / 100;
    ClickAt(InWindow(slider, at37, 5));
    EXPECT_EQ(slider->Value(), 37);
    // The extra argument is the only difference from the click before, and it alone turns 37 into
    // 25. The plain click that follows gives 37 again, so nothing of it stays behind.
    Down(InWindow(slider, at37, 5), 4);
    EXPECT_EQ(slider->Value(), 25);
    Up(InWindow(slider, at37, 5), 4);
    ClickAt(InWindow(slider, at37, 5));
    EXPECT_EQ(slider->Value(), 37);
    // Attached only now, so the log holds nothing of the clicks above, just the one change made by
    // turning snapping on.
    PF_ValueObserver observer(slider, "s", &fLog);
    slider->SetSnapToTicks(true);
    EXPECT_EQ(slider->Value(), 25);
    EXPECT_EQ(fLog, std::vector<std::string>({"s prior 37", "s after 25"}));
}

TEST_F(PF_SliderTest, AMessageCanCarryANewRange)
{
    // The default range 1..10 shows the order of work: the new range is taken before the value.
    // Were 70 first held to the old range, it would end as 10 and not as 50.
    PF_Slider slider(200, false, false, 1, FOLLOW_LEFT);
    PF_Message both;
    both.Set("SliderMinValueKey", 0);
    both.Set("SliderMaxValueKey", 50);
    both.Set("WidgetValue", 70);
    slider.TakeObjectValueFrom(&both, false, false);
    EXPECT_EQ(PF_Point(slider.Minimum(), slider.Maximum()), PF_Point(0, 50));
    EXPECT_EQ(slider.Value(), 50);
    PF_Message minimumOnly;
    minimumOnly.Set("SliderMinValueKey", 20);
    minimumOnly.Set("WidgetValue", 30);
    slider.TakeObjectValueFrom(&minimumOnly, false, false);
    EXPECT_EQ(slider.Minimum(), 0) << "a minimum without a maximum changes nothing";
    EXPECT_EQ(slider.Value(), 30);
    // No message at all counts as zero, and the value replaced by it is still kept as the previous
    // one.
    slider.TakeObjectValueFrom(nullptr, false, false);
    EXPECT_EQ(slider.Value(), 0);
    std::unique_ptr<PF_Message> previous(slider.PreviousValueForKey("WidgetValue"));
    EXPECT_EQ(previous->GetInt("WidgetValue"), 30);
    slider.SetValue(40, false, false);
    PF_Message rangeOnly;
    rangeOnly.Set("SliderMinValueKey", 0);
    rangeOnly.Set("SliderMaxValueKey", 35);
    slider.TakeObjectValueFrom(&rangeOnly, false, false);
    EXPECT_EQ(slider.Value(), 35) << "a range without a value keeps the value, clamped";
}

// A table draws every row with one slider: a row whose message carries no
// value must not show the row drawn before it.
TEST_F(PF_SliderTest, AMessageWithNeitherAValueNorAWholeRangeSetsZero)
{
    // Each row lacks a value, and none has both ends of a range, so the range must stay as it was.
    // A null key stands for a message with nothing in it.
    const struct {
        const char* key;
        const char* text;
    } kCases[] = {
        {nullptr, nullptr},
        {"SliderMinValueKey", "5"},
        {"SliderMaxValueKey", "5"},
        {"Other", "7"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key ? c.key : "empty");
        PF_Slider slider(200, false, false, 1, FOLLOW_LEFT);
        // The range has 0 inside it, so a stored 0 is the set value and not a clamped end, and the
        // 7 would show if the old value were kept.
        slider.SetRange(-10, 10);
        slider.SetValue(7, false, false);
        PF_Message message;
        if (c.key)
            message.Set(c.key, c.text);
        slider.TakeObjectValueFrom(&message, false, false);
        EXPECT_EQ(slider.Value(), 0);
        EXPECT_EQ(PF_Point(slider.Minimum(), slider.Maximum()), PF_Point(-10, 10));
    }
}

TEST_F(PF_SliderTest, MessageTextsAreReadAsPercentDReadsThemAndSaturate)
{
    // Reading stops at the first character that cannot continue a whole decimal number: 7abc gives
    // 7, 1e400 gives 1, 0x10 gives 0, and a text with no number at its start gives 0. The long
    // numbers are 2^32 + 100 and 2^32 + 10. Kept to 32 bits they would wrap round to a harmless
    // 100 and 10, so only true saturation passes.
    const struct {
        const char* minimum;
        const char* maximum;
        const char* value;
        PF_Point range;
        int read;
    } kCases[] = {
        {"-100", "100", " 7 ", PF_Point(-100, 100), 7},
        {"-100", "100", "+7", PF_Point(-100, 100), 7},
        {"-100", "100", "+-7", PF_Point(-100, 100), 0},
        {"-100", "100", "7abc", PF_Point(-100, 100), 7},
        {"-100", "100", "1e400", PF_Point(-100, 100), 1},
        {"-100", "100", "0x10", PF_Point(-100, 100), 0},
        {"-100", "100", "inf", PF_Point(-100, 100), 0},
        {"-100", "100", "nan", PF_Point(-100, 100), 0},
        {"-4294967396", "4294967396", "4294967306", PF_Point(INT_MIN, INT_MAX), INT_MAX},
        {"-4294967396", "4294967396", "-4294967306", PF_Point(INT_MIN, INT_MAX), INT_MIN},
    };
    PF_Slider slider(200, false, false, 1, FOLLOW_LEFT);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        PF_Message message;
        message.Set("SliderMinValueKey", c.minimum);
        message.Set("SliderMaxValueKey", c.maximum);
        message.Set("WidgetValue", c.value);
        slider.TakeObjectValueFrom(&message, false, false);
        EXPECT_EQ(PF_Point(slider.Minimum(), slider.Maximum()), c.range);
        EXPECT_EQ(slider.Value(), c.read);
    }
}

// Two divisors can vanish here: the range when minimum and maximum are equal, and the track when
// the slider is shorter than its thumb. Both must fall back to the minimum.
TEST_F(PF_SliderTest, AnEmptyRangeAndATinySliderDrawAndTrackWithoutDividingByZero)
{
    auto* slider = Add(new PF_Slider(200, true, true, 1, FOLLOW_LEFT | FOLLOW_TOP));
    slider->SetRange(7, 7);
    slider->SetFatSlider(true);
    ClickAt(InWindow(slider, 5, 100));
    EXPECT_EQ(slider->Value(), 7);
    // Four pixels leave no track at all: with a half thumb of 8 its length would be 3 - 16 = -13.
    auto* tiny = Add(new PF_Slider(4, false, true, 1, FOLLOW_LEFT | FOLLOW_TOP), 50, 10);
    ClickAt(InWindow(tiny, 2, 5));
    EXPECT_EQ(tiny->Value(), 1);
    // The clone is asked for its previous value before any change of its own: it starts out with
    // the value it was copied with.
    std::unique_ptr<PF_BaseWidget> clone(slider->Clone());
    std::unique_ptr<PF_Message> previous(clone->PreviousValueForKey("WidgetValue"));
    EXPECT_EQ(previous->GetInt("WidgetValue"), 7);
}

TEST_F(PF_SliderTest, TheThumbTrackAndTicksShowInTheThemeColoursAndFollowTheirChanges)
{
    // The reds are far apart (250, 0 and 90), so one channel of a smoothed pixel is enough to tell
    // outline from fill.
    PF_ColorOps::WidgetFill = PF_ColorOps::RgbColor(250, 250, 200);
    PF_ColorOps::WidgetOutline = PF_ColorOps::RgbColor(0, 0, 160);
    PF_ColorOps::WidgetShadow = PF_ColorOps::RgbColor(90, 90, 90);
    auto* slider = Add(new PF_Slider(200, false, true, 12, FOLLOW_LEFT | FOLLOW_TOP));
    slider->SetRange(0, 10);
    slider->SetValue(0, true, false);
    const int half = slider->ThumbLength() / 2, cy = (slider->Height() - 1) / 2;
    // Where the thumb's middle stands at the maximum, half a thumb inside the right edge.
    const int trackRight = slider->Width() - 1 - half;
    EXPECT_EQ(PixelOf(slider, half, cy), Opaque(PF_ColorOps::WidgetFill)) << "the thumb's middle at the minimum";
    // The smoothed outline (red 0) stands out from the fill (250) and the background (207).
    EXPECT_LT(PixelOf(slider, half, cy - half).r, 160) << "its outline";
    // The tick at 5, below the track: its line and its shadow beside it.
    const int x5 = half + PF_BaseWidget::Round(static_cast<float>(trackRight - 1 - half) * 0.5f);
    EXPECT_EQ(PixelOf(slider, x5, slider->Height() - 1), Opaque(PF_ColorOps::WidgetOutline));
    EXPECT_EQ(PixelOf(slider, x5 + 1, slider->Height() - 1), Opaque(PF_ColorOps::WidgetShadow));

    slider->SetValue(10, true, false);
    EXPECT_EQ(PixelOf(slider, trackRight, cy), Opaque(PF_ColorOps::WidgetFill));
    EXPECT_GT(PixelOf(slider, half, cy - half).r, 160) << "the old thumb is gone";
    // Only the colour changes, then the value moves back. The fill must be read when drawing, for
    // a thumb image kept from before would show the old colour.
    PF_ColorOps::WidgetFill = PF_ColorOps::RgbColor(200, 250, 250);
    slider->SetValue(0, true, false);
    EXPECT_EQ(PixelOf(slider, half, cy), Opaque(PF_ColorOps::WidgetFill)) << "a new theme colour shows at once";
    slider->Enable(false);
    EXPECT_GT(PixelOf(slider, half, cy - half).r, 160) << "no outline when disabled";
    EXPECT_EQ(PixelOf(slider, x5, slider->Height() - 1), Opaque(PF_ColorOps::WindowBackground))
        << "disabled ticks keep only their shadow";
    EXPECT_EQ(PixelOf(slider, x5 + 1, slider->Height() - 1), Opaque(PF_ColorOps::WidgetShadow));
}

// The width of this range, 2^32 - 1, does not fit an int, so drawing, tracking and snapping all
// have to compute in something wider.
TEST_F(PF_SliderTest, TheWidestRangeDrawsTracksAndSnapsWithoutOverflowing)
{
    auto* slider = Add(new PF_Slider(200, false, true, 12, FOLLOW_LEFT | FOLLOW_TOP));
    slider->SetRange(INT_MIN, INT_MAX);  // every tick a unit: at most one drawn a pixel
    slider->SetValue(0, true, true);
    EXPECT_EQ(slider->Value(), 0);
    ClickAt(InWindow(slider, slider->Width() - 1, 5));
    EXPECT_EQ(slider->Value(), INT_MAX);
    ClickAt(InWindow(slider, 0, 5));
    EXPECT_EQ(slider->Value(), INT_MIN);
    slider->SetNumTicks(4);
    slider->SetSnapToTicks(true);
    // Half of 4294967295 is 2147483647.5. The fraction is dropped before it is added to
    // -2147483648, hence -1.
    slider->SetValue(1000, true, true);
    EXPECT_EQ(slider->Value(), -1) << "the middle tick of four: INT_MIN + (2^32 - 1) / 2, truncated";
    // A negative tick count only has to get through snapping and drawing. Which value it leaves is
    // not fixed here.
    slider->SetNumTicks(-3);
    slider->SetValue(7, true, true);
    EXPECT_GE(slider->Value(), INT_MIN);
}

// With the minimum above the maximum no value satisfies both ends, and for a set value the minimum
// wins: 20 becomes 50. A press may land on either end, but on nothing between or beyond.
TEST_F(PF_SliderTest, AnInvertedRangeOrANaNNumberDrawsAndTracksAtTheMinimum)
{
    auto* slider = Add(new PF_Slider(200, false, true, 12, FOLLOW_LEFT | FOLLOW_TOP));
    slider->SetSnapToTicks(true);
    PF_Message inverted;
    inverted.Set("SliderMinValueKey", 50);
    inverted.Set("SliderMaxValueKey", 0);
    inverted.Set("WidgetValue", 20);
    slider->TakeObjectValueFrom(&inverted, true, true);
    EXPECT_EQ(slider->Value(), 50) << "below the minimum, and not snapped over to the other end";
    for (int x : {0, 100, slider->Width() - 1}) {
        ClickAt(InWindow(slider, x, 5));
        EXPECT_TRUE(slider->Value() == 0 || slider->Value() == 50) << x;
    }
    slider->SetRange(0, 10);
    // A NaN has no integer value, so it is taken as 0, which here is also the minimum.
    PF_Number notANumber(std::nan(""));
    slider->TakeObjectValueFrom(&notANumber, true, true);
    EXPECT_EQ(slider->Value(), 0);
}

// The vertical form, which scripts make: the minimum at the top, the maximum at the bottom.
TEST_F(PF_SliderTest, AVerticalSliderRunsFromItsMinimumAtTheTopToItsMaximumAtTheBottom)
{
    OpenPanel(60, 260);
    auto* slider = Add(new PF_Slider(200, true, true, 12, FOLLOW_LEFT | FOLLOW_TOP));
    EXPECT_EQ(PF_Point(slider->Width(), slider->Height()), PF_Point(20, 200));
    slider->SetRange(0, 100);
    const int half = slider->ThumbLength() / 2, bottom = slider->Height() - 1;
    // With a half thumb of 8 the track runs from 8 to 191, so y = 100 is 92 / 183 of 100, about
    // 50.3. The presses at 0 and at the bottom lie outside the track and take its ends.
    const struct {
        int y, value;
    } presses[] = {{half, 0}, {bottom - half, 100}, {100, 50}, {0, 0}, {bottom, 100}};
    for (const auto& p : presses) {
        ClickAt(InWindow(slider, 5, p.y));
        EXPECT_EQ(slider->Value(), p.value) << p.y;
    }
    Down(InWindow(slider, 5, 100));
    // The pointer is also 20 pixels right of the slider, which is only 20 wide: once held, the
    // vertical form looks at y alone.
    MoveHeld(InWindow(slider, 40, -30));
    EXPECT_EQ(slider->Value(), 0) << "dragged above the top";
    MoveHeld(InWindow(slider, 40, bottom + 30));
    EXPECT_EQ(slider->Value(), 100) << "dragged below the bottom";
    Up(InWindow(slider, 40, bottom + 30));
}

// Range 100 with 3 ticks: marks every round(100 / 3) = 33, at 0, 33, 66 and 99,
// none at 100; x = round(8 + 182 x i / 100) on the track from 8 to 191.
TEST_F(PF_SliderTest, TicksStepByTheRoundedShareOfTheRangeAndTheFatTrackShowsItsGroove)
{
    PF_ColorOps::WidgetOutline = PF_ColorOps::RgbColor(0, 0, 160);
    auto* ticked = Add(new PF_Slider(200, false, true, 12, FOLLOW_LEFT | FOLLOW_TOP));
    ticked->SetRange(0, 100);
    ticked->SetNumTicks(3);
    ticked->RedrawWidget();
    std::vector<int> marks;
    // The bottom row is crossed by the tick lines but not by the track. Their shadows have another
    // colour, so each mark is found once.
    for (int x = 0; x < ticked->Width(); ++x)
        if (PixelOf(ticked, x, ticked->Height() - 1) == Opaque(PF_ColorOps::WidgetOutline))
            marks.push_back(x);
    EXPECT_EQ(marks, std::vector<int>({8, 68, 128, 188}));

    // The fat track: a gradient (here all red) two pixels wider, with a groove
    // along its middle in the even mix of the text background and the fill.
    PF_ColorOps::WidgetHighlight = PF_ColorOps::Shadow1 = PF_ColorOps::RgbColor(255, 0, 0);
    PF_ColorOps::TextBackground = PF_ColorOps::RgbColor(0, 0, 255);
    PF_ColorOps::WidgetFill = PF_ColorOps::RgbColor(0, 250, 0);
    auto* fat = Add(new PF_Slider(200, false, false, 12, FOLLOW_LEFT | FOLLOW_TOP), 10, 50);
    fat->SetFatSlider(true);
    // At the maximum the thumb is far from x = 100, where the rows of the track are read.
    fat->SetValue(10, true, false);  // the thumb at the far end
    // The track runs from row 8 to row 13 (4 + 2 pixels); the groove on row 10.
    EXPECT_EQ(PixelOf(fat, 100, 8), Opaque(PF_ColorOps::Shadow1));
    EXPECT_EQ(PixelOf(fat, 100, 12), Opaque(PF_ColorOps::Shadow1));
    const PF_TestPixel groove = PixelOf(fat, 100, 10);
    EXPECT_GT(groove.g, groove.r);
    // Half of 250 green is 125 and half of 255 blue is about 128, so a tolerance of 4 covers an
    // even mix and its rounding.
    EXPECT_NEAR(groove.g, groove.b, 4) << "as much of the text background as of the fill";
}
