// The progress bar: fill extent, values from objects, observers, the pulse of
// its empty part and copies.
#include "pf_progressbar.h"

#include "pf_baseimage.h"
#include "pf_controls_fixture.h"
#include "pf_graphics.h"
#include "pf_number.h"

#include <cmath>

namespace {

// Checks a progress bar through its fill-edge calculation, through pixels read back from what it
// drew, and through the value it reports. Values go in directly, or from number, text and message
// objects that are turned into a float. Setting a value changes nothing on screen until
// RedrawWidget runs, so the drawing tests set state first, redraw, and then sample. The pulse and
// copy tests use a bar on the stack instead of handing one to Add, and the pulse test passes the
// time in by hand.
class PF_ProgressBarTest : public PF_ControlsTest {};

}  // namespace

TEST_F(PF_ProgressBarTest, TheFilledPartEndsWhereTheValueSays)
{
    // A width of 101 has its last column at 100, so a full bar ends at 100 and a half-full one at
    // 50. For 0.255 the edge is 26, where cutting off the fraction would give 25. Values below 0
    // or above 1 are held to the two ends.
    const struct {
        float value;
        int edge;
    } cases[] = {{-1, 0}, {0, 0}, {0.5f, 50}, {0.255f, 26}, {1, 100}, {100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(PF_ProgressBar::FillEdge(c.value, 101), c.edge) << c.value;
}

// Drawn, a value of 0 or less leaves the whole bar its background, one of 1
// or more fills it to its end, and one between fills it to its share.
TEST_F(PF_ProgressBarTest, TheBarShowsNoFilledPartAtZeroOrLessAndIsFullFromOne)
{
    const struct {
        float value;
        bool leftFilled;
        bool rightFilled;
    } cases[] = {{-1, false, false}, {0, false, false}, {0.5f, true, false}, {1, true, true}, {100, true, true}};
    auto* bar = Add(new PF_ProgressBar(120, FOLLOW_LEFT | FOLLOW_TOP));
    const int middle = bar->Height() / 2;
    const rgb_color background = bar->BackgroundColor();
    // The test pixel takes alpha first, then red, green and blue, so the colour's parts are passed
    // in that order.
    const PF_TestPixel empty {background.a, background.r, background.g, background.b};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value, false);
        bar->RedrawWidget();
        // Columns 20 and 100 lie on either side of the middle of a bar 120 wide. At 0.5 the fill
        // ends near 60, which covers the first sample and leaves the second as background.
        EXPECT_EQ(PixelOf(bar, 20, middle) != empty, c.leftFilled);
        EXPECT_EQ(PixelOf(bar, 100, middle) != empty, c.rightFilled);
    }
}

TEST_F(PF_ProgressBarTest, ValuesComeFromNumbersTextsAndMessagesAndNeverRedraw)
{
    auto* bar = Add(new PF_ProgressBar(120, FOLLOW_LEFT | FOLLOW_TOP));
    EXPECT_EQ(bar->Height(), PF_BaseWidget::StandardHeight());
    bar->RedrawWidget();
    // Sampled after a redraw, so the comparison below is with a drawn bar and not with an image
    // nothing was painted on yet.
    const PF_TestPixel before = PixelOf(bar, 60, 10);
    PF_ValueObserver observer(bar, "bar", &fLog);
    bar->SetValue(1, true);
    EXPECT_EQ(PixelOf(bar, 60, 10), before) << "the owner redraws";
    PF_Number number(0.25f);
    bar->TakeObjectValueFrom(&number, true, true);
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    PF_String text("0.75");
    bar->TakeObjectValueFrom(&text, true, true);
    EXPECT_FLOAT_EQ(bar->Value(), 0.75f);
    PF_String signedText("\t+0.5");
    bar->TakeObjectValueFrom(&signedText, true, true);
    EXPECT_FLOAT_EQ(bar->Value(), 0.5f) << "read as \"%f\" reads it";
    PF_String nonsense("lots");
    bar->TakeObjectValueFrom(&nonsense, true, true);
    EXPECT_FLOAT_EQ(bar->Value(), 0);
    PF_String huge("1e400");
    bar->TakeObjectValueFrom(&huge, true, true);
    // Compared exactly, because the float comparison of the test library lets the largest finite
    // float pass as infinity.
    EXPECT_EQ(bar->Value(), HUGE_VALF) << "too large for a float: infinite, as \"%f\" reads it";
    PF_Message message;
    message.Set("WidgetValue", "0.5");
    bar->TakeObjectValueFrom(&message, true, true);
    EXPECT_FLOAT_EQ(bar->Value(), 0.5f);
    bar->TakeObjectValueFrom(nullptr, true, true);
    EXPECT_FLOAT_EQ(bar->Value(), 0);
    // One SetValue and seven TakeObjectValueFrom calls make eight changes, each logged twice,
    // hence 16.
    EXPECT_EQ(fLog.size(), 16u) << "each change told before and after";
    // The message handed back belongs to the caller, so it is held in a unique_ptr. It carries the
    // 0.5 that stood before the null object set the value to 0.
    std::unique_ptr<PF_Message> previous(bar->PreviousValueForKey("WidgetValue"));
    EXPECT_FLOAT_EQ(previous->GetFloat("WidgetValue"), 0.5f);
    EXPECT_EQ(bar->ValueForKey("Other"), nullptr);
}

// The label stands where the same text centred alone in the bar's rectangle
// would, uncut by the clip of the filled part.
TEST_F(PF_ProgressBarTest, AValueTextIsReadAsPercentFReadsItAndNaNIsNone)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {{" 0.5 ", 0.5f}, {"+", 0},     {"-", 0},         {"+-0.5", 0},      {"", 0},
                 {"0.5abc", 0.5f}, {"0,5", 0},  {"-1e400", -HUGE_VALF}, {"1e-400", 0}, {"0x10", 0},
                 {"inf", HUGE_VALF}, {"nan", 0}, {"-nan", 0}};
    auto* bar = Add(new PF_ProgressBar(120, FOLLOW_LEFT | FOLLOW_TOP));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 0.25, which no case expects, shows that an unreadable text sets the value
        // to 0 and does not merely leave the old one.
        bar->SetValue(0.25f, false);
        PF_String text(c.text);
        bar->TakeObjectValueFrom(&text, true, true);
        EXPECT_EQ(bar->Value(), c.value);
    }
}

TEST_F(PF_ProgressBarTest, TheLabelIsCentredOverTheWholeBar)
{
    auto* bar = Add(new PF_ProgressBar(121, FOLLOW_LEFT | FOLLOW_TOP));
    bar->fBarLabel = "Rendering frame 12";
    bar->RedrawWidget();
    // Right and bottom are the last pixel inside, so a bar 121 wide has its right edge at 120.
    const PF_Rect r(0, 0, bar->Width() - 1, bar->Height() - 1);
    PF_BaseImage alone;
    ASSERT_EQ(alone.Initialize(bar->Width(), bar->Height(), 32), 0);
    PF_Graphics graphics(&alone);
    graphics.BeginDraw();
    graphics.SetColor(bar->BackgroundColor());
    graphics.FillRect(r);
    graphics.fFont = bar->Font();
    graphics.SetSmoothing(true);
    graphics.SetColor(PF_ColorOps::Text);
    graphics.DrawString(bar->fBarLabel.Buffer(), r, TEXT_CENTER, TEXT_CENTER);
    int differing = 0;
    // The outer three rows and four columns are left out, so that only the inside of the bar is
    // compared with the text drawn alone.
    for (int y = 3; y <= r.bottom - 3; ++y)
        for (int x = 4; x <= r.right - 4; ++x)
            differing += PixelOf(bar, x, y) != ImagePixel(alone, x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(PF_ProgressBarTest, TheEmptyPartPulsesBetweenBlueAndTheThemeEveryTwoSeconds)
{
    PF_ProgressBar bar(100, FOLLOW_LEFT | FOLLOW_TOP);
    const rgb_color theme = PF_ColorOps::ProgressBackground1;
    // The third argument is the time in seconds: blue at 0, the theme's colour at 1 and blue again
    // at 2, which makes a period of two seconds. The alpha stays the theme's at both ends.
    bar.DrawFrame(nullptr, 0, 0, 30);
    EXPECT_EQ(bar.BackgroundColor(), (rgb_color{94, 143, 255, theme.a}));
    bar.DrawFrame(nullptr, 0, 1, 30);
    EXPECT_EQ(bar.BackgroundColor(), theme);
    bar.DrawFrame(nullptr, 0, 2, 30);
    EXPECT_EQ(bar.BackgroundColor(), (rgb_color{94, 143, 255, theme.a}));
}

TEST_F(PF_ProgressBarTest, ACopyKeepsValueLabelAndColour)
{
    PF_ProgressBar bar(100, FOLLOW_LEFT | FOLLOW_TOP);
    bar.SetValue(0.4f, false);
    bar.fBarLabel = "Rendering";
    std::unique_ptr<PF_BaseWidget> copy(bar.Clone());
    // Clone returns the base type, so the cast is needed to reach the bar's own label and value.
    auto* clone = static_cast<PF_ProgressBar*>(copy.get());
    EXPECT_FLOAT_EQ(clone->Value(), 0.4f);
    EXPECT_EQ(clone->fBarLabel, "Rendering");
    EXPECT_TRUE(clone->IsSubClassOf("PF_AnimatedWidget"));
    EXPECT_FALSE(clone->IsSubClassOf(nullptr));
}
