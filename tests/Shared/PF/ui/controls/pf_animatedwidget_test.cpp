// Animated widgets on the harness clock: starting and stopping with the
// window, the spinner's steps and geometry, the refresh button's frames and
// clicks, copies, and the spinner window.
#include "pf_animatedwidget.h"

#include "pf_controls_fixture.h"
#include "pf_dynamictext.h"
#include "pf_number.h"
#include "pf_refreshbutton.h"
#include "pf_spinner.h"
#include "pf_spinnerwnd.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The index of the brightest spoke.
int Brightest(const PF_Spinner& spinner)
{
    const std::vector<float>& intensities = spinner.Intensities();
    // Spoke 0 points straight up and the index grows clockwise, so a step forward adds one and 11
    // wraps to 0. Of equal intensities the first would win.
    return static_cast<int>(std::max_element(intensities.begin(), intensities.end()) - intensities.begin());
}

// Lets the tests name moments on one time line instead of steps. fNow must match the harness
// clock, so a test that uses AdvanceTo should not call Advance itself, and the times it gives must
// not go backwards.
class PF_AnimatedWidgetTest : public PF_ControlsTest {
protected:
    void AdvanceTo(double seconds)
    {
        Advance(seconds - fNow);
        fNow = seconds;
    }
    double fNow = 0;
};

}  // namespace

TEST_F(PF_AnimatedWidgetTest, ASpinnerStartsWhenItsLayerEntersAWindowAndStopsWhenItLeaves)
{
    // The layer is taken out first, so both spinners are added while there is no window to run a
    // timer. Putting it back is then the event that starts the automatic one.
    fWindow->RemoveLayer(fLayer);
    auto* automatic = Add(new PF_Spinner(1, true));
    auto* manual = Add(new PF_Spinner(1, false), 40, 10);
    EXPECT_FALSE(automatic->IsRunning());
    fWindow->AddLayer(fLayer);
    EXPECT_TRUE(automatic->IsRunning());
    EXPECT_FALSE(manual->IsRunning());
    manual->Start();
    manual->Start();
    // One timer for the automatic spinner and one for the manual one. A third would mean that the
    // second Start had left a timer nobody stops.
    EXPECT_EQ(fWindow->Timers().size(), 2u) << "a second Start makes no second timer";
    fWindow->RemoveLayer(fLayer);
    EXPECT_FALSE(automatic->IsRunning());
    EXPECT_FALSE(manual->IsRunning());
    EXPECT_TRUE(fWindow->Timers().empty());
    manual->Stop();  // idle: nothing
    // Once removed, the layer is no longer the window's, so the test deletes it.
    delete fLayer;
}

TEST_F(PF_AnimatedWidgetTest, ASpinnerStepsClockwiseNoSoonerThan4167MsAfterItsFirstTick)
{
    auto* spinner = Add(new PF_Spinner(1, false));
    EXPECT_EQ(Brightest(*spinner), 11);
    spinner->Start();
    // The timer ticks every 33.3 ms but a step needs 41.67 ms, so steps fall on every second tick:
    // ticks 3 and 5, counted from the time recorded at tick 1. The factors 1.01, 2.02 and so on
    // land just past each tick and keep consecutive moments a little more than one interval apart.
    const double tick = 1.0 / 30;
    AdvanceTo(tick * 1.01);
    EXPECT_EQ(spinner->Frame(), 1) << "the first tick only records its time";
    EXPECT_EQ(Brightest(*spinner), 11);
    AdvanceTo(tick * 2.02);
    EXPECT_EQ(Brightest(*spinner), 11) << "33 ms after the first tick: too soon";
    AdvanceTo(tick * 3.03);
    EXPECT_EQ(Brightest(*spinner), 0) << "67 ms after it: one step clockwise, to straight up";
    AdvanceTo(tick * 4.04);
    EXPECT_EQ(Brightest(*spinner), 0);
    AdvanceTo(tick * 5.05);
    EXPECT_EQ(Brightest(*spinner), 1);
    spinner->Stop();
    EXPECT_EQ(Brightest(*spinner), 1) << "the rotation is kept";
}

// The four spokes that lie along the axes, checked where the 2-pixel stroke
// covers a whole pixel: each is the spokes' colour at its opacity laid over
// the background by the source-over formula, and after one step every
// opacity has moved a place clockwise on the screen.
TEST_F(PF_AnimatedWidgetTest, ASpinnerDrawsEachSpokeAtItsAngleWithItsOpacity)
{
    // The opacities before any step, to three places, with the brightest at index 11, just
    // anticlockwise of straight up.
    const float intensities[] = {0.180f, 0.191f, 0.218f, 0.259f, 0.313f, 0.378f,
                                 0.455f, 0.543f, 0.642f, 0.751f, 0.871f, 1.000f};
    const struct {
        // Pixel (9, 3) covers x 9 to 10 and y 3 to 4. That is inside the 2-pixel stroke around x =
        // 10 and 6 to 7 from the centre, so no antialiased edge touches it. The other three are
        // the same spot turned by quarter circles.
        int spoke;
        PF_Point pixel;  // 20 pixels square, centre (10, 10), spokes 5 to 7.69 from it
    } spokes[] = {{0, {9, 3}}, {3, {16, 10}}, {6, {10, 16}}, {9, {3, 9}}};
    const rgb_color outline = PF_ColorOps::WidgetOutline, back = PF_ColorOps::WindowBackground;
    auto* spinner = Add(new PF_Spinner(1, false), 40, 30);
    auto expectSpokes = [&](int steps) {
        for (const auto& s : spokes) {
            SCOPED_TRACE(testing::Message() << "spoke " << s.spoke << " after " << steps << " steps");
            // After one step a spoke shows what its anticlockwise neighbour had: spoke 3 takes
            // entry 2, 0.218, which as an 8-bit alpha is 56 / 255. Adding 12 keeps the index from
            // going negative, so spoke 0 takes entry 11.
            const float alpha = std::round(intensities[(s.spoke - steps + 12) % 12] * 255) / 255;
            const PF_TestPixel drawn = PixelOf(spinner, s.pixel.x, s.pixel.y);
            EXPECT_NEAR(drawn.r, back.r + (outline.r - back.r) * alpha, 1.0);
            EXPECT_NEAR(drawn.g, back.g + (outline.g - back.g) * alpha, 1.0);
            EXPECT_NEAR(drawn.b, back.b + (outline.b - back.b) * alpha, 1.0);
        }
    };
    expectSpokes(0);
    spinner->Start();
    const double tick = 1.0 / 30;
    AdvanceTo(tick * 1.01);
    // From tick 1 to just past tick 3 is about 67 ms: enough for one step of 41.67 ms, too little
    // for the 83 ms of two.
    AdvanceTo(tick * 3.03);
    expectSpokes(1);
}

TEST_F(PF_AnimatedWidgetTest, AStoppedSpinnerHasItsLayerRedrawnFromThePlainBackground)
{
    auto* text = Add(new PF_DynamicText("WWWWWWWW", 0, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    auto* spinner = Add(new PF_Spinner(1, false), 120, 10);
    spinner->Start();
    AdvanceTo(0.2);
    spinner->Stop();
    // The text shares the spinner's layer and was there while it ran. Emptied after the stop, it
    // must uncover plain background, not a picture of the layer kept from the animation.
    text->SetValue("", true, false);
    const PF_TestPixel background = Opaque(PF_ColorOps::WindowBackground);
    for (int y = 0; y < text->Height(); ++y)
        for (int x = 0; x < text->Width(); ++x)
            ASSERT_EQ(PixelOf(text, x, y), background) << "the old text left behind at " << x << ", " << y;
    int spokes = 0;
    for (int y = 0; y < spinner->Height(); ++y)
        for (int x = 0; x < spinner->Width(); ++x)
            spokes += !(PixelOf(spinner, x, y) == background);
    EXPECT_GT(spokes, 20) << "drawn when idle, in its last rotation";
}

TEST_F(PF_AnimatedWidgetTest, SpinnerGeometryFollowsItsSizeAndTheFont)
{
    // Side and pen width triple from size 1 to size 3, but the radii do not: the inner one goes
    // from 5 to 17, not 15, so each size needs its own expected values.
    const struct {
        unsigned int size;
        int side, pen;
        float inner, outer;
    } cases[] = {{1, 20, 2, 5, 7.69f}, {3, 60, 6, 17, 26.92f}};
    for (const auto& c : cases) {
        PF_Spinner spinner(c.size, false);
        EXPECT_EQ(PF_Point(spinner.Width(), spinner.Height()), PF_Point(c.side, c.side));
        EXPECT_EQ(spinner.PenWidth(), c.pen);
        EXPECT_FLOAT_EQ(spinner.InnerRadius(), c.inner);
        EXPECT_NEAR(spinner.OuterRadius(), c.outer, 0.005f);
    }
    const float rounded[] = {0.180f, 0.191f, 0.218f, 0.259f, 0.313f, 0.378f,
                             0.455f, 0.543f, 0.642f, 0.751f, 0.871f, 1.000f};
    PF_Spinner spinner(1, false);
    for (int i = 0; i < PF_Spinner::kSpokes; ++i)
        EXPECT_NEAR(spinner.Intensities()[static_cast<size_t>(i)], rounded[i], 0.0005f) << i;

    // A copy made after the interface font grew keeps the spinner's own geometry.
    PF_PinnedInterfaceFonts large(true);
    std::unique_ptr<PF_BaseWidget> clone(spinner.Clone());
    const auto& copy = static_cast<const PF_Spinner&>(*clone);
    EXPECT_EQ(PF_Point(copy.Width(), copy.Height()), PF_Point(20, 20));
    EXPECT_FLOAT_EQ(copy.InnerRadius(), 5);
    EXPECT_NEAR(copy.OuterRadius(), 7.69f, 0.005f);
}

TEST_F(PF_AnimatedWidgetTest, TicksStayWithTheWidgetWhenAMessageTargetIsSet)
{
    PF_MessageLog target;
    auto* spinner = Add(new PF_Spinner(1, false));
    spinner->fMessageTarget = &target;
    spinner->Start();
    for (int i = 1; i <= 20; ++i)
        AdvanceTo(i / 30.0 + 0.001);
    // Frame counts ticks, not steps of the rotation: 20 ticks give 20, though the spokes move on
    // only about half of them. A tick sent to the target instead would leave the count behind.
    EXPECT_EQ(spinner->Frame(), 20) << "still animating";
    EXPECT_TRUE(target.fCodes.empty()) << "the target gets no ticks";
    EXPECT_GT(spinner->MeasuredRate(), 25.0f);
}

TEST_F(PF_AnimatedWidgetTest, ARunningWidgetStopsItsTimerWhenDestroyedAndItsCopiesNeverRun)
{
    auto* spinner = Add(new PF_Spinner(1, false));
    spinner->Start();
    ASSERT_EQ(fWindow->Timers().size(), 1u);
    // Copied through the base class as well as by Clone below, because either way could carry the
    // timer id along. Two widgets holding one id would both believe the timer theirs.
    PF_AnimatedWidget copy(*spinner);
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_EQ(copy.TimerId(), 0u);
    std::unique_ptr<PF_BaseWidget> clone(spinner->Clone());
    EXPECT_FALSE(static_cast<PF_Spinner*>(clone.get())->IsRunning());
    EXPECT_TRUE(clone->IsSubClassOf("PF_AnimatedWidget"));
    EXPECT_EQ(fWindow->Timers().size(), 1u);
    // Leaving the panel already ends the timer, before the delete.
    fPanel->RemoveChild(spinner);
    EXPECT_TRUE(fWindow->Timers().empty());
    delete spinner;
    // Time for fifteen more ticks. A timer still aimed at the deleted spinner would call into
    // freed memory here.
    AdvanceTo(0.5);
}

class PF_RefreshButtonTest : public PF_AnimatedWidgetTest {
protected:
    void SetUp() override
    {
        PF_AnimatedWidgetTest::SetUp();
        // Set before the app is made, so that the app finds the source tree's resources from the
        // start; the 1 replaces a value already in the environment.
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
    }
    void TearDown() override
    {
        // The window and its widgets go while the app still exists. The base TearDown then meets a
        // window pointer that is already empty.
        fWindow.reset();
        fApp.reset();
        PF_AnimatedWidgetTest::TearDown();
    }
    std::unique_ptr<PF_App> fApp;
};

TEST_F(PF_RefreshButtonTest, ItsTwelveFramesComeFromTheResourcesAndItsValueStaysAmongThem)
{
    auto* button = Add(new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP));
    for (int i = 0; i < PF_RefreshButton::kFrames; ++i) {
        ASSERT_NE(button->Image(i), nullptr);
        EXPECT_EQ(button->Image(i)->fWidth, 16) << "our own artwork, not the placeholder";
    }
    EXPECT_EQ(PF_Point(button->Width(), button->Height()), PF_Point(16, 20));
    // Values out of range are clamped, not wrapped: 15 becomes the last frame, 11, where wrapping
    // would give 3.
    const struct {
        int given, stored;
    } cases[] = {{15, 11}, {-2, 0}, {5, 5}};
    for (const auto& c : cases) {
        button->SetValue(c.given, true, true);
        EXPECT_EQ(button->Value(), c.stored) << c.given;
    }
    PF_String three("3");
    button->TakeObjectValueFrom(&three, false, false);
    EXPECT_EQ(button->Value(), 3);
}

TEST_F(PF_RefreshButtonTest, RunningItTurnsAFrameOncePastTheFrameIntervalAndWrapsAfterTheLast)
{
    auto* button = Add(new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP));
    // Starting on the last frame makes the very first turn the one that has to wrap.
    button->SetValue(11, false, false);
    button->Start();
    AdvanceTo(1.0 / 30 + 0.001);  // records the time
    AdvanceTo(2.0 / 30 + 0.001);
    EXPECT_EQ(button->Value(), 11) << "33 ms: not yet a frame";
    AdvanceTo(3.0 / 30 + 0.001);
    EXPECT_EQ(button->Value(), 0);
    // The turns fall on ticks 5, 7 and so on up to 33. Fifteen turns from frame 0 go once round
    // the twelve frames and end on 3.
    for (int i = 4; i <= 33; ++i)
        AdvanceTo(i / 30.0 + 0.001);
    // 41.67 ms from the last change is reached on every second 33 ms tick:
    // 15 frames in the 30 ticks after.
    EXPECT_EQ(button->Value(), 15 % PF_RefreshButton::kFrames);
}

// A busy indicator shown again for a second search or refresh turns at once:
// the time it ran before does not hold it still.
TEST_F(PF_RefreshButtonTest, AnAnimationStartedAgainTurnsAtOnceHoweverLongItRanBefore)
{
    auto* spinner = Add(new PF_Spinner(1, false));
    auto* button = Add(new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP), 40, 10);
    spinner->Start();
    button->Start();
    // Three seconds of running. If a restart measured time afresh but kept the old time of the
    // last change, it would have to wait about that long before it turned again.
    for (int i = 1; i <= 90; ++i)
        AdvanceTo(i / 30.0 + 0.001);
    spinner->Stop();
    button->Stop();
    const int brightest = Brightest(*spinner);
    spinner->Start();
    button->Start();
    const int value = button->Value();
    // Six ticks leave room for a few turns but not for the twelve that would bring back the same
    // spoke or frame, so a difference proves movement.
    for (int i = 91; i <= 96; ++i)
        AdvanceTo(i / 30.0 + 0.001);
    EXPECT_NE(Brightest(*spinner), brightest) << "turning again within 0.2 seconds";
    EXPECT_NE(button->Value(), value);
}

TEST_F(PF_RefreshButtonTest, AClickSendsOnlyWhenReleasedOverTheButtonAndIdleItShowsItsFirstFrame)
{
    auto* button = Add(new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP));
    // The far corner pixel still belongs to the button. Of the two gestures here only this one
    // sends; the second is released 3 pixels beyond the right edge, which leaves a single code in
    // the log.
    ClickAt(InWindow(button, button->Width() - 1, button->Height() - 1));
    Down(InWindow(button, 3, 3));
    Up(InWindow(button, button->Width() + 3, 3));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({14021}));
    const PF_TestPixel background = Opaque(PF_ColorOps::WindowBackground);
    auto drawn = [&] {
        int count = 0;
        for (int y = 0; y < button->Height(); ++y)
            for (int x = 0; x < button->Width(); ++x)
                count += !(PixelOf(button, x, y) == background);
        return count;
    };
    EXPECT_GT(drawn(), 20);
    button->fShowWhenIdle = false;
    button->RedrawWidget();
    EXPECT_EQ(drawn(), 0);
    button->SetIsTableSelItem(true);
    button->RedrawWidget();
    EXPECT_GT(drawn(), 20) << "shown in a selected table row";
}

TEST_F(PF_RefreshButtonTest, RunningItShowsTheFrameOfItsValueCentredAndIdleItsFirst)
{
    auto* button = Add(new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP));
    auto* idle = Add(new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP), 40, 10);
    // Takes the pixels row by row, so two buttons of the same size on the same plain background
    // can be compared as whole pictures, wherever they stand.
    const auto look = [&](const PF_RefreshButton* shown) {
        std::vector<PF_TestPixel> pixels;
        for (int y = 0; y < shown->Height(); ++y)
            for (int x = 0; x < shown->Width(); ++x)
                pixels.push_back(PixelOf(shown, x, y));
        return pixels;
    };
    const std::vector<PF_TestPixel> first = look(idle);
    const PF_TestPixel background = Opaque(PF_ColorOps::WindowBackground);
    // The button is 20 high and the artwork 16, which leaves 2 rows above and 2 below. The loop
    // checks rows 0, 1, 18 and 19.
    const int margin = (button->Height() - button->Image(0)->fHeight) / 2;
    ASSERT_EQ(margin, 2);
    for (int x = 0; x < idle->Width(); ++x)
        for (int y : {0, margin - 1, idle->Height() - margin, idle->Height() - 1})
            ASSERT_EQ(PixelOf(idle, x, y), background) << "centred: " << x << ", " << y;

    button->SetValue(5, false, false);
    button->Start();
    AdvanceTo(1.0 / 30 + 0.001);  // the first tick only records its time, and draws frame 5
    ASSERT_EQ(button->Value(), 5);
    EXPECT_NE(look(button), first) << "the frame of its value while it turns";
    // Stopping leaves the value at 5, so the first frame seen next comes from being idle, not from
    // a value set back to 0.
    button->Stop();
    button->RedrawWidget();
    EXPECT_EQ(look(button), first) << "stopped, its first frame whatever its value";
}

TEST_F(PF_AnimatedWidgetTest, TheSpinnerWindowTakesTheSizeOfItsLaidOutContent)
{
    const struct {
        const char* text;
        size_t rows;
    } cases[] = {{nullptr, 1}, {"Saving the library", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no text");
        auto* window = new PF_SpinnerWnd("Busy", c.text, nullptr, 2);
        ASSERT_EQ(window->LayerCount(), 1);
        PF_Layer* layer = window->LayerAt(0);
        ASSERT_EQ(layer->Views().size(), 1u);
        EXPECT_EQ(layer->Views()[0]->Children().size(), c.rows);
        // The bounds include their last pixel, hence the + 1 for a width or height.
        const PF_Rect content = window->ContentBounds();
        EXPECT_EQ(content.right - content.left + 1, layer->Width());
        EXPECT_EQ(content.bottom - content.top + 1, layer->Height());
        // 76 without a text. With one, a 20-pixel row and one more gap of 8 make it 104.
        EXPECT_EQ(layer->Height(), c.text ? 8 + 60 + 8 + 20 + 8 : 8 + 60 + 8);
        EXPECT_TRUE(window->Spinner()->IsRunning()) << "started when its layer entered the window";
        EXPECT_EQ(window->GetLocation(), PF_Point(0, 0)) << "the top-left corner stays where it was made";
        auto* shown = static_cast<QWidget*>(window->fSystemWindow);
        ASSERT_NE(shown, nullptr);
        // The spinner already runs although the window is hidden: entering the window starts it,
        // and showing is a separate step.
        EXPECT_FALSE(shown->isVisible());
        window->SendMessage(PF_SpinnerWnd::kShowMessage);
        EXPECT_TRUE(shown->isVisible()) << "shown on its message, as work that takes long asks";
        delete window;
    }
}
