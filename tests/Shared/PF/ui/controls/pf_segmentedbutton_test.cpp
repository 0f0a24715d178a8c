// The segmented button: segments under a point, selecting by clicks and from
// the program, disabled segments, the press clock and the segment limit.
#include "pf_segmentedbutton.h"

#include "pf_controls_fixture.h"
#include "pf_imageops.h"
#include "pf_tooltip.h"

#include <cmath>
#include <cstdlib>

namespace {

// Images of the given widths make segments of width + round(1.222 x H).
class SegmentImage : public PF_BaseImage {
public:
    // EXPECT is used because an ASSERT returns from its function, which a constructor does not
    // allow.
    explicit SegmentImage(int width) { EXPECT_EQ(Initialize(width, 8, 32), kOK); }
};

class PF_SegmentedButtonTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        fButton = Add(new PF_SegmentedButton(88, 0, FOLLOW_LEFT | FOLLOW_TOP));
        // The narrow image goes in twice. With 24 pixels added to an image's width the segments
        // are 6 + 24 = 30, 26 + 24 = 50 and again 30 wide, 110 in total.
        for (SegmentImage* image : {&fNarrow, &fWide, &fNarrow})
            fButton->AddImage(image, "tip");
        // Called after the images are in, since they decide how many segments there are to draw
        // and how wide.
        fButton->InitBackground();
    }
    SegmentImage fNarrow {6}, fWide {26};
    PF_SegmentedButton* fButton = nullptr;
};

}  // namespace

TEST_F(PF_SegmentedButtonTest, SegmentsOf30And50And30CoverTheirOwnColumns)
{
    EXPECT_EQ(PF_Point(fButton->Width(), fButton->Height()), PF_Point(110, 24));
    const struct {
        // A segment owns its left edge but not the next one's: 0 to 29, 30 to 79, 80 to 109. A
        // point left of the button still counts as segment 0, while one past the right end gives
        // -1.
        int x, segment;
    } cases[] = {{-4, 0}, {0, 0}, {29, 0}, {30, 1}, {79, 1}, {80, 2}, {109, 2}, {110, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(fButton->SegmentAt(c.x), c.segment) << c.x;
    fButton->fSegmentEnabled[1] = false;
    // A disabled segment answers -1 just as a point outside does, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(fButton->SegmentAt(40), -1);
}

TEST_F(PF_SegmentedButtonTest, AClickOnAnotherSegmentSelectsItTellsTheObserversAndSends)
{
    PF_ValueObserver observer(fButton, "seg", &fLog);
    ClickAt(InWindow(fButton, 40, 5));
    EXPECT_EQ(fButton->Value(), 1);
    EXPECT_EQ(fButton->PreviousValue(), 0);
    EXPECT_EQ(fLog, std::vector<std::string>({"seg prior 0", "seg after 1"}));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({88}));
    ClickAt(InWindow(fButton, 40, 5));
    EXPECT_EQ(fLayer->fCodes.size(), 1u) << "the selected segment again: nothing";
    // The segment under the release decides, not the one pressed: x = 90 is in segment 2 and x =
    // 10 in segment 0.
    Down(InWindow(fButton, 90, 5));
    MoveHeld(InWindow(fButton, 10, 5));
    Up(InWindow(fButton, 10, 5));
    EXPECT_EQ(fButton->Value(), 0) << "dragged from segment 2 to 0 before the release";
    Down(InWindow(fButton, 40, 5));
    // The button is 24 high, so y = 40 is below it although x still lies within segment 1.
    Up(InWindow(fButton, 40, 40));
    EXPECT_EQ(fButton->Value(), 0) << "released outside";
    fButton->fSegmentEnabled[2] = false;
    ClickAt(InWindow(fButton, 90, 5));
    EXPECT_EQ(fButton->Value(), 0) << "a disabled segment";
}

TEST_F(PF_SegmentedButtonTest, TheToolTipOfferedIsTheTextOfTheSegmentUnderThePointer)
{
    // A button of its own is needed because the segments made by SetUp share the text "tip".
    PF_SegmentedButton* named = Add(new PF_SegmentedButton(89, 0, FOLLOW_LEFT | FOLLOW_TOP), 10, 60);
    for (SegmentImage* image : {&fNarrow, &fWide, &fNarrow})
        named->AddImage(image, image == &fWide ? "grid" : named->SegmentCount() == 0 ? "list" : "tree");
    const struct {
        int x;
        const char* tip;
    } moves[] = {{5, "list"}, {40, "grid"}, {90, "tree"}, {10, "list"}, {40, "grid"}};
    named->fSegmentEnabled[1] = false;  // still names itself
    for (const auto& move : moves) {
        fWindow->OnMouseMove(InWindow(named, move.x, 5), 0, nullptr);
        ASSERT_NE(named->ToolTipLayer(), nullptr);
        EXPECT_EQ(named->ToolTipLayer()->Text(), move.tip) << "at " << move.x;
    }
}

TEST_F(PF_SegmentedButtonTest, ThePressClockMeasuresThePress)
{
    Down(InWindow(fButton, 40, 5));
    Advance(0.75);
    Up(InWindow(fButton, 40, 5));
    // This second comes after the release and must not be counted; a clock still running would
    // give 1.75.
    Advance(1.0);
    EXPECT_NEAR(fButton->PressSeconds(), 0.75f, 0.001f);
}

TEST_F(PF_SegmentedButtonTest, TheProgramSelectsWithoutSendingAndTheSixtyFifthSegmentIsIgnored)
{
    PF_String two("2");
    // The value arrives as text and is read as a number, here 2.
    fButton->TakeObjectValueFrom(&two, true, true);
    EXPECT_EQ(fButton->Value(), 2);
    PF_String outside("9");
    fButton->TakeObjectValueFrom(&outside, true, true);
    EXPECT_EQ(fButton->Value(), 9) << "kept, drawn with no segment highlighted";
    EXPECT_TRUE(fLayer->fCodes.empty());
    PF_image none;
    // The start is read once, so the loop ends after 67 attempts even though the count stops
    // growing at kMaxSegments.
    for (int i = fButton->SegmentCount(); i < 70; ++i)
        fButton->AddImage(&none, "x");
    EXPECT_EQ(fButton->SegmentCount(), PF_SegmentedButton::kMaxSegments);
    std::unique_ptr<PF_BaseWidget> clone(fButton->Clone());
    EXPECT_EQ(static_cast<PF_SegmentedButton*>(clone.get())->SegmentCount(), PF_SegmentedButton::kMaxSegments);
    // The original went from 0 to 2 to 9. The clone's previous value is thus the original's
    // current one, not the 2 before it.
    EXPECT_EQ(static_cast<PF_SegmentedButton*>(clone.get())->PreviousValue(), 9);
}

TEST_F(PF_SegmentedButtonTest, TheSelectedOrPressedSegmentIsTintedWithTheSelectionColour)
{
    PF_ColorOps::Selection = PF_ColorOps::RgbColor(0, 0, 255);
    PF_ColorOps::ButtonGradient1 = PF_ColorOps::ButtonGradient2 = PF_ColorOps::RgbColor(240, 240, 240);
    fButton->InitBackground();
    // A grey face has equal blue and red, which gives 0, and the blue tint raises the difference.
    // Row 3 lies above the images, which start at row 8, so their pixels do not disturb it.
    auto blueness = [&](int x) {
        const PF_TestPixel p = PixelOf(fButton, x, 3);
        return p.b - p.r;
    };
    EXPECT_GT(blueness(15), 100) << "segment 0, selected";
    EXPECT_LT(blueness(55), 10);
    Down(InWindow(fButton, 55, 5));
    EXPECT_GT(blueness(55), 100) << "segment 1 while pressed";
    // While segment 1 is held, the selected segment 0 loses its tint, although the value has not
    // changed yet.
    EXPECT_LT(blueness(15), 10);
    Up(InWindow(fButton, 55, 40));
    EXPECT_GT(blueness(15), 100) << "released outside: segment 0 again";
    PF_String outside("7");
    fButton->TakeObjectValueFrom(&outside, true, false);
    for (int x : {15, 55, 95})
        EXPECT_LT(blueness(x), 10) << "no segment highlighted for a value outside the segments";
    // The pointer is left resting on segment 2 before the program chooses segment 1, so that the
    // two disagree.
    fWindow->OnMouseMove(InWindow(fButton, 95, 5), 0, nullptr);
    PF_String one("1");
    fButton->TakeObjectValueFrom(&one, true, false);
    EXPECT_GT(blueness(55), 100) << "the program's choice, not the segment under the resting pointer";
    EXPECT_LT(blueness(95), 10);
    fWindow->OnMouseMove(InWindow(fButton, 95, 5), 0, nullptr);
    fWindow->OnMouseExited();
    // Draws afresh after the pointer has left, so a remembered segment 2 would show up here.
    fButton->InitBackground();
    EXPECT_GT(blueness(55), 100) << "the pointer left the window: the choice, not the segment it last passed";
    EXPECT_LT(blueness(95), 10);
}

// A segment's image is centred in it, one pixel lower and to the right while
// the segment is shown as chosen; a disabled segment, or every segment of a
// disabled control, composites its image with its alpha lowered by 160, that
// is at 95/255 over the face (source over: colour x alpha + face x (1 - alpha)).
TEST_F(PF_SegmentedButtonTest, TheChosenSegmentsImageSinksAPixelAndADisabledOneIsDimmed)
{
    const rgb_color face = PF_ColorOps::RgbColor(240, 240, 240), red = PF_ColorOps::RgbColor(255, 0, 0);
    PF_ColorOps::ButtonGradient1 = PF_ColorOps::ButtonGradient2 = face;
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(6, 8, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&image, red);
    auto* button = Add(new PF_SegmentedButton(90, 0, FOLLOW_LEFT | FOLLOW_TOP), 10, 60);
    for (int i = 0; i < 3; ++i)
        button->AddImage(&image, "tip");
    button->InitBackground();
    // Segments of 30 pixels over 24 rows: an image's top-left at (left + 12, 8).
    EXPECT_EQ(PixelOf(button, 13, 9), Opaque(red)) << "the chosen segment, sunk";
    EXPECT_NE(PixelOf(button, 12, 8), Opaque(red));
    EXPECT_EQ(PixelOf(button, 42, 8), Opaque(red));
    PF_String second("1");
    button->TakeObjectValueFrom(&second, true, false);
    EXPECT_EQ(PixelOf(button, 12, 8), Opaque(red)) << "no longer chosen";
    EXPECT_EQ(PixelOf(button, 43, 9), Opaque(red));

    const auto dimmed = [](uint8_t colour, uint8_t under) {
        // For red over the face of 240 this gives (255 x 95 + 240 x 160) / 255 = 246 for red and
        // 240 x 160 / 255 = 151 for green and blue. The comparison below allows a difference of 1
        // for another way of rounding.
        return static_cast<int>(std::lround((colour * 95.0 + under * 160.0) / 255.0));
    };
    const auto isDimmed = [&](PF_TestPixel p) {
        return std::abs(p.r - dimmed(red.r, face.r)) <= 1 && std::abs(p.g - dimmed(red.g, face.g)) <= 1 &&
               std::abs(p.b - dimmed(red.b, face.b)) <= 1;
    };
    button->fSegmentEnabled[2] = false;
    button->RedrawWidget();
    // Segment 2 starts at 60 and its image covers columns 72 to 77, so column 75 is inside it.
    EXPECT_TRUE(isDimmed(PixelOf(button, 75, 10))) << PixelOf(button, 75, 10);
    EXPECT_EQ(PixelOf(button, 14, 10), Opaque(red)) << "an enabled segment";
    // Enabled again first, so that the dimming at column 75 can come from nothing but the disabled
    // control.
    button->fSegmentEnabled[2] = true;
    button->Enable(false);
    for (int x : {14, 75})
        EXPECT_TRUE(isDimmed(PixelOf(button, x, 10))) << x << ": " << PixelOf(button, x, 10);
}
