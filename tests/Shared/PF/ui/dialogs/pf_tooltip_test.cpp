// The tool tip on a shown window, on the harness clock: the show delay that
// restarts while the pointer moves, the hide delay, the suppression after a
// removal, placement at the window's edges, two-line and wrapped texts, one
// tip at a time, and keys and clicks that take it down.
#include "pf_tooltip.h"

#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_controls_fixture.h"
#include "pf_glview.h"
#include "pf_popupdialog.h"
#include "pf_scrollbar.h"
#include "pf_slider.h"
#include "pf_textcontrol.h"
#include "pf_view.h"

#include <functional>

#include <QApplication>
#include <QWidget>

namespace {

// Keys that reach the window's top layer.
class KeyLayer : public PF_Layer {
public:
    void OnKeyDown(int key, unsigned int, int) override { fKeys.push_back(key); }
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override
    {
        fPresses.push_back(where);
        if (fPassPresses)
            PF_Layer::OnMouseDown(where, button, modifiers, details);
    }
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override
    {
        PF_Layer::OnMouseUp(where, button, modifiers, details);
        if (fOnMouseUp)
            fOnMouseUp();
    }
    std::vector<int> fKeys;
    std::vector<PF_Point> fPresses;  // in the window
    bool fPassPresses = true;  // on to the views
    std::function<void()> fOnMouseUp;  // what a release in the window does
};

class PF_ToolTipTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        fWindow = std::make_unique<PF_Wnd>("tips", PF_Rect(100, 100, 499, 299), false, 1, nullptr);
        fLayer = new KeyLayer;
        fLayer->SetShape(400, 200);
        fView = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
        fView->SetShape(400, 200);
        fView->SetToolTip("Zoom in");
        fLayer->AddChild(fView);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
        Content()->activateWindow();
        ProcessEvents();
        ASSERT_TRUE(fWindow->IsKeyWindow());
    }
    void TearDown() override
    {
        fWindow.reset();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    QWidget* Content() const { return static_cast<QWidget*>(fWindow->fSystemWindow); }
    PF_ToolTip* Tip() const { return fView->ToolTipLayer(); }
    void Hover(int x, int y) { fWindow->OnMouseMove(PF_Point(x, y), 0, nullptr); }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    KeyLayer* fLayer = nullptr;  // owned by the window
    PF_View* fView = nullptr;    // owned by the layer
};

}  // namespace

TEST_F(PF_ToolTipTest, TheTipComesUpAfterRestingGoesDownAndStaysAwayUntilThePointerMoves)
{
    ASSERT_NE(Tip(), nullptr);
    for (int i = 0; i < 5; ++i) {  // moving on by 12 pixels every half second
        Hover(20 + 12 * i, 50);
        Advance(0.5);
        EXPECT_FALSE(Tip()->IsShowing()) << i;
    }
    Advance(0.3);
    EXPECT_TRUE(Tip()->IsShowing()) << "0.75 s after the last move";
    EXPECT_EQ(PF_ToolTip::gCurrentToolTip, Tip());
    EXPECT_EQ(fWindow->PopupLayerCount(), 1);
    Advance(2.9);
    EXPECT_TRUE(Tip()->IsShowing());
    Advance(0.2);
    EXPECT_FALSE(Tip()->IsShowing()) << "3 s after it came up";
    EXPECT_EQ(PF_ToolTip::gCurrentToolTip, nullptr);
    EXPECT_EQ(fWindow->PopupLayerCount(), 0);
    Hover(74, 53);  // within 8 pixels
    Advance(0.9);
    EXPECT_FALSE(Tip()->IsShowing());
    EXPECT_TRUE(Tip()->IsSuppressed());
    Advance(0.2);
    EXPECT_FALSE(Tip()->IsSuppressed()) << "a second after the removal";
    Hover(74, 53);
    Advance(0.8);
    EXPECT_TRUE(Tip()->IsShowing());
}

TEST_F(PF_ToolTipTest, MovingMoreThanEightPixelsEndsTheSuppressionAtOnce)
{
    Hover(50, 50);
    Advance(0.8);
    ASSERT_TRUE(Tip()->IsShowing());
    Tip()->RemoveMe();
    Hover(60, 50);
    EXPECT_FALSE(Tip()->IsSuppressed());
    Advance(0.8);
    EXPECT_TRUE(Tip()->IsShowing());
}

TEST_F(PF_ToolTipTest, AShowTimerThatFindsThePointerGoneShowsNothing)
{
    Hover(50, 50);
    fWindow->OnMouseMove(PF_Point(300, 150), 0, nullptr);  // the window's pointer, off the view's text
    fView->SetToolTip("");
    EXPECT_EQ(Tip(), nullptr) << "an empty text deletes the tip";
    fView->SetToolTip("Pan");
    Hover(50, 50);
    Hover(50, 70);  // the window sees the pointer 20 pixels from where the tip waits
    PF_ToolTip other;
    other.Go(fWindow.get(), PF_Point(10, 10), "elsewhere", -1);
    fWindow->OnMouseMove(PF_Point(200, 150), 0, nullptr);
    Advance(0.8);
    EXPECT_FALSE(other.IsShowing());
}

TEST_F(PF_ToolTipTest, PlacementKeepsTheTipInsideTheWindow)
{
    PF_ToolTip tip;
    const int width = PF_App::gRegularFont->StringWidth("Rotate", false) + 16;
    const struct {
        PF_Point pointer;
        PF_Point place;
    } cases[] = {
        {{40, 30}, {40, 50}},                  // 20 pixels below the pointer
        {{395, 30}, {399 - width - 5, 50}},    // the right edge 6 pixels inside
        {{40, 195}, {40, 175}},                // above the pointer near the bottom
    };
    for (const auto& c : cases) {
        tip.Go(fWindow.get(), c.pointer, "Rotate", -1);
        EXPECT_EQ(PF_Point(tip.Frame().left, tip.Frame().top), c.place) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(tip.Width(), width);
        tip.RemoveMe();
        Advance(1.1);
    }
}

TEST_F(PF_ToolTipTest, LongTextsSplitIntoTwoLinesOrWrap)
{
    const int line = PF_App::gRegularFont->LineToLineHeight();
    PF_ToolTip tip;
    std::string wide;
    for (int i = 0; i < 12; ++i)
        wide += "word" + std::to_string(i) + " ";
    wide.pop_back();
    tip.Go(fWindow.get(), PF_Point(5, 5), wide.c_str(), -1);
    EXPECT_TRUE(tip.IsTwoLines());
    EXPECT_EQ(std::string(tip.FirstLine().Buffer()) + " " + tip.SecondLine().Buffer(), wide);
    EXPECT_GE(tip.FirstLine().Length(), wide.size() / 2) << "split at the first space after the middle";
    EXPECT_EQ(tip.Height(), 2 * line + 4);

    // The middle is counted in characters: 79 Latin ones, a space, 79 Cyrillic
    // ones (two bytes each), split at the space in between.
    std::string latin, cyrillic;
    for (int i = 0; i < 10; ++i) {
        latin += i ? " abcdefg" : "abcdefg";
        cyrillic += i ? " жжжжжжж" : "жжжжжжж";
    }
    tip.Go(fWindow.get(), PF_Point(5, 5), (latin + " " + cyrillic).c_str(), -1);
    ASSERT_TRUE(tip.IsTwoLines());
    EXPECT_EQ(tip.FirstLine(), latin.c_str());
    EXPECT_EQ(tip.SecondLine(), cyrillic.c_str());

    const std::string noSpace(80, 'm');
    tip.Go(fWindow.get(), PF_Point(5, 5), noSpace.c_str(), -1);
    EXPECT_FALSE(tip.IsTwoLines()) << "no space: neither split nor shortened";
    EXPECT_GT(tip.Width(), 400);

    tip.Go(fWindow.get(), PF_Point(5, 5), "Fits", 256);
    EXPECT_FALSE(tip.IsWrapped());
    EXPECT_EQ(tip.Height(), line + 4);
    tip.Go(fWindow.get(), PF_Point(5, 5), wide.c_str(), 256);
    EXPECT_TRUE(tip.IsWrapped());
    EXPECT_LE(tip.Width(), 256 + 16);
    EXPECT_GT(tip.Height(), line + 4);
}

// The tip as it shows: its colour with a one-pixel outline, a line of text
// centred in it, and two lines each left-aligned 7 pixels in, one above the other.
TEST_F(PF_ToolTipTest, TheTipShowsItsTextInItsColoursCentredOrOnTwoLines)
{
    const auto is = [](PF_TestPixel p, rgb_color c) { return p.r == c.r && p.g == c.g && p.b == c.b; };
    const int line = PF_App::gRegularFont->LineToLineHeight();
    std::string wide;
    for (int i = 0; i < 12; ++i)
        wide += (i ? " word" : "word") + std::to_string(i);
    for (const std::string& text : {std::string("Zoom in"), wide}) {
        SCOPED_TRACE(text);
        fView->SetToolTip(text.c_str());
        Hover(20, 20);
        Advance(0.8);
        PF_ToolTip& tip = *Tip();
        ASSERT_TRUE(tip.IsShowing());
        EXPECT_EQ(tip.IsTwoLines(), text == wide);
        ProcessEvents();
        auto* shown = static_cast<QWidget*>(tip.Window()->fSystemWindow);
        const int right = tip.Width() - 1, bottom = tip.Height() - 1;
        for (const PF_Point& edge : {PF_Point(0, bottom / 2), PF_Point(right, bottom / 2), PF_Point(right / 2, 0),
                                    PF_Point(right / 2, bottom), PF_Point(0, 0), PF_Point(right, bottom)})
            EXPECT_TRUE(is(PixelAt(shown, edge.x, edge.y), PF_ColorOps::WidgetOutline)) << edge.x << "," << edge.y;
        EXPECT_TRUE(is(PixelAt(shown, 1, 1), PF_ColorOps::ToolTipBackground));
        EXPECT_TRUE(is(PixelAt(shown, right - 1, bottom - 1), PF_ColorOps::ToolTipBackground));
        // The inked columns of a band of rows, in the text's colour.
        const auto ink = [&](int top, int end) {
            int first = -1, last = -1;
            for (int x = 1; x < right; ++x)
                for (int y = top; y < end; ++y)
                    if (PixelAt(shown, x, y).r < 60) {
                        first = first < 0 ? x : first;
                        last = x;
                        break;
                    }
            return std::pair(first, last);
        };
        if (!tip.IsTwoLines()) {
            const auto [first, last] = ink(1, bottom);
            ASSERT_GE(first, 0);
            EXPECT_LE(std::abs(first - (right - last)), 3) << "centred: " << first << " to " << last;
            tip.RemoveMe();
            Advance(1.1);
            continue;
        }
        const auto [top1, top2] = ink(2, 2 + line);
        const auto [low1, low2] = ink(2 + line, 2 + 2 * line);
        ASSERT_GE(top1, 0);
        ASSERT_GE(low1, 0);
        EXPECT_GE(top1, 7);
        EXPECT_LE(top1, 9) << "left-aligned 7 pixels in";
        EXPECT_LE(std::abs(low1 - top1), 1) << "both lines start at the same edge";
        EXPECT_EQ(tip.Height(), 2 * line + 4);
    }
}

// A script may give a view a tip of megabytes: the tip that comes up stays
// a box a screen can show, split, wrapped or neither.
TEST_F(PF_ToolTipTest, AHugeTextGivesATipNoLargerThanAScreenCanShow)
{
    std::string words;
    for (int i = 0; i < 200000; ++i)
        words += "word ";
    const struct {
        std::string text;
        int wrapWidth;
    } cases[] = {{words, -1}, {words, 256}, {std::string(1000000, 'm'), -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrapWidth);
        fView->SetToolTip(c.text.c_str());
        Tip()->Go(fWindow.get(), PF_Point(50, 50), c.text.c_str(), c.wrapWidth);
        fWindow->OnMouseMove(PF_Point(50, 50), 0, nullptr);
        Advance(0.8);
        ASSERT_TRUE(Tip()->IsShowing());
        EXPECT_LE(Tip()->Width(), 4096);
        EXPECT_LE(Tip()->Height(), 4096);
        Tip()->RemoveMe();
        Advance(1.1);
    }
}

// A release on the tip reaches the window below, whose press may take the
// tip's view or its text away: the tip it deleted is not touched again.
TEST_F(PF_ToolTipTest, AReleaseThatDeletesTheTipBelowItEndsThere)
{
    Hover(50, 50);
    Advance(0.8);
    ASSERT_TRUE(Tip()->IsShowing());
    fLayer->fOnMouseUp = [this] { fView->SetToolTip(""); };
    Tip()->OnMouseUp(PF_Point(3, 3), 1, 0, nullptr);
    EXPECT_EQ(Tip(), nullptr);
    EXPECT_EQ(PF_ToolTip::gCurrentToolTip, nullptr);
    EXPECT_EQ(fWindow->PopupLayerCount(), 0);
    fLayer->fOnMouseUp = nullptr;
    fView->SetToolTip("Zoom in");
    Hover(50, 50);
    Advance(0.8);
    EXPECT_TRUE(Tip()->IsShowing()) << "a new tip works as before";
}

// A click on the tip goes through to the window under it, at the same point
// of the screen; the press leaves the tip up, the release takes it down, and
// so does the pointer moving on inside the tip.
TEST_F(PF_ToolTipTest, AClickOnTheTipReachesTheWindowUnderItAndItsReleaseTakesTheTipDown)
{
    fLayer->fPassPresses = false;  // the view's own press would take the tip down
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "click" : "move");
        Hover(50, 50);
        Advance(1.1);
        ASSERT_TRUE(Tip()->IsShowing());
        PF_Wnd* own = Tip()->Window();
        ASSERT_NE(own, fWindow.get());
        auto* tipWidget = static_cast<QWidget*>(own->fSystemWindow);
        const PF_Point tipAt = own->GetLocation();
        const PF_Point windowAt = fWindow->GetLocation();
        const PF_Point below(tipAt.x + 4 - windowAt.x, tipAt.y + 3 - windowAt.y);
        EXPECT_EQ(below.y, 50 + 20 + 3) << "the tip stands 20 pixels below the pointer";
        fLayer->fPresses.clear();
        if (click) {
            Press(tipWidget, QPoint(4, 3));
            EXPECT_TRUE(Tip()->IsShowing()) << "a press alone leaves it up";
            ASSERT_EQ(fLayer->fPresses.size(), 1u);
            EXPECT_EQ(fLayer->fPresses[0].x, below.x);
            EXPECT_EQ(fLayer->fPresses[0].y, below.y);
            Release(tipWidget, QPoint(4, 3));
        } else {
            Move(tipWidget, QPoint(4, 3));
            EXPECT_TRUE(fLayer->fPresses.empty());
        }
        EXPECT_FALSE(Tip()->IsShowing());
        EXPECT_EQ(PF_ToolTip::gCurrentToolTip, nullptr);
        EXPECT_EQ(fWindow->PopupLayerCount(), 0);
        Hover(100, 100);
    }
}

TEST_F(PF_ToolTipTest, OnlyOneTipIsUpAndAKeyTakesItDownAndStillReachesTheWindow)
{
    Hover(50, 50);
    Advance(0.8);
    ASSERT_TRUE(Tip()->IsShowing());
    PF_ToolTip second;
    second.Go(fWindow.get(), PF_Point(50, 50), "Second", -1);
    Advance(0.8);
    EXPECT_TRUE(second.IsShowing());
    EXPECT_FALSE(Tip()->IsShowing());
    EXPECT_EQ(PF_ToolTip::gCurrentToolTip, &second);
    EXPECT_EQ(fWindow->PopupLayerCount(), 1);
    second.OnKeyDown('x', 0, 'x');
    EXPECT_FALSE(second.IsShowing());
    EXPECT_EQ(PF_ToolTip::gCurrentToolTip, nullptr);
    EXPECT_EQ(fLayer->fKeys, std::vector<int>({'x'}));
}

// The keyboard belongs to the window under the tip, never to the tip's own:
// a key typed there takes the tip down and still reaches the window's layer.
TEST_F(PF_ToolTipTest, AKeyTypedInTheWindowTakesTheTipDown)
{
    Hover(50, 50);
    Advance(0.8);
    ASSERT_TRUE(Tip()->IsShowing());
    Key(Content(), Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_FALSE(Tip()->IsShowing());
    EXPECT_EQ(PF_ToolTip::gCurrentToolTip, nullptr);
    EXPECT_EQ(fWindow->PopupLayerCount(), 0);
    EXPECT_EQ(fLayer->fKeys.size(), 1u);
}

TEST_F(PF_ToolTipTest, ATextChangedWhileUpIsRebuiltAtOnceAndAPressInTheViewTakesItDown)
{
    Hover(50, 50);
    Advance(0.8);
    ASSERT_TRUE(Tip()->IsShowing());
    fView->SetToolTip("A much longer tip text");
    Hover(52, 50);
    EXPECT_TRUE(Tip()->IsShowing()) << "no new delay";
    EXPECT_EQ(Tip()->Text(), "A much longer tip text");
    EXPECT_EQ(Tip()->Width(), PF_App::gRegularFont->StringWidth("A much longer tip text", false) + 16);
    auto* tipWindow = static_cast<QWidget*>(Tip()->Window()->fSystemWindow);
    EXPECT_TRUE(tipWindow->windowFlags() & Qt::ToolTip);
    EXPECT_FALSE(tipWindow->isActiveWindow()) << "a tip never takes the focus";
    fWindow->OnMouseDown(PF_Point(52, 50), 1, 0, nullptr);
    EXPECT_FALSE(Tip()->IsShowing());
}

TEST_F(PF_ToolTipTest, EveryControlShowsItsTipOnRestAndTakesItDownOnAPress)
{
    const struct {
        const char* name;
        std::function<PF_BaseWidget*()> make;
    } cases[] = {
        {"button", [] { return new PF_Button("Go", 7, 0, false, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"check box", [] { return new PF_CheckBox("Check", 7, FOLLOW_LEFT | FOLLOW_TOP, nullptr); }},
        {"slider", [] { return new PF_Slider(120, false, false, 7, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"scroll bar", [] { return new PF_ScrollBar(120, false, 7, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"number field", [] { return new PF_TextControl(80, "5", 7, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_BaseWidget* control = c.make();
        fView->AddChild(control);
        control->MoveTo(20, 20);
        control->SetToolTip("Help");
        const PF_Point over(24, 24);
        Hover(over.x, over.y);
        Advance(0.8);
        ASSERT_NE(control->ToolTipLayer(), nullptr);
        EXPECT_TRUE(control->ToolTipLayer()->IsShowing());
        fWindow->OnMouseDown(over, 1, 0, nullptr);
        EXPECT_FALSE(control->ToolTipLayer()->IsShowing());
        Advance(1.0);
        EXPECT_FALSE(control->ToolTipLayer()->IsShowing()) << "no tip while the button is held";
        fWindow->OnMouseUp(over, 1, 0, nullptr);
        fView->RemoveChild(control);
        delete control;
        Advance(1.1);
    }
}

TEST_F(PF_ToolTipTest, AnInactiveWindowShowsTipsOnlyWhileOneOfItsFieldsIsEdited)
{
    auto* field = new PF_TextControl(60, "5", 7, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP);
    fView->AddChild(field);
    field->MoveTo(300, 150);
    PF_Wnd other("other", PF_Rect(600, 100, 699, 199), false, 1, nullptr);
    other.Show();
    static_cast<QWidget*>(other.fSystemWindow)->activateWindow();
    ProcessEvents();
    ASSERT_FALSE(fWindow->IsKeyWindow());
    Hover(50, 50);
    Advance(0.8);
    EXPECT_FALSE(Tip()->IsShowing());
    fWindow->OnMouseDown(PF_Point(310, 155), 1, 0, nullptr);
    fWindow->OnMouseUp(PF_Point(310, 155), 1, 0, nullptr);
    ASSERT_EQ(gFocusedTextControl, field);
    Hover(70, 50);
    Advance(0.8);
    EXPECT_TRUE(Tip()->IsShowing());
}

TEST_F(PF_ToolTipTest, ALayerClonesOnlyWhenItIsATipAndTheCopyIsNotUp)
{
    std::string wide;
    for (int i = 0; i < 12; ++i)
        wide += "word" + std::to_string(i) + " ";
    PF_ToolTip tip;
    tip.fShowDelay = 0.5f;
    tip.fHideDelay = 2.0f;
    tip.Go(fWindow.get(), PF_Point(5, 5), wide.c_str(), -1);
    Advance(0.6);
    ASSERT_TRUE(tip.IsShowing());

    const PF_Layer* plain = fLayer;
    EXPECT_FALSE(plain->IsClonable());
    EXPECT_EQ(plain->Clone(), nullptr);

    const PF_Layer* asLayer = &tip;
    ASSERT_TRUE(asLayer->IsClonable());
    std::unique_ptr<PF_Layer> copy(asLayer->Clone());
    ASSERT_TRUE(copy && copy->IsSubClassOf("PF_ToolTip"));
    const auto& cloned = static_cast<const PF_ToolTip&>(*copy);
    EXPECT_EQ(std::string(cloned.Text().Buffer()), wide);
    EXPECT_TRUE(cloned.IsTwoLines());
    EXPECT_EQ(std::string(cloned.FirstLine().Buffer()), tip.FirstLine().Buffer());
    EXPECT_EQ(std::string(cloned.SecondLine().Buffer()), tip.SecondLine().Buffer());
    EXPECT_EQ(cloned.fShowDelay, 0.5f);
    EXPECT_EQ(cloned.fHideDelay, 2.0f);
    EXPECT_FALSE(cloned.IsShowing());
    EXPECT_FALSE(cloned.IsSuppressed());
    EXPECT_EQ(PF_ToolTip::gCurrentToolTip, &tip);
    tip.RemoveMe();
}

namespace {

// Counts the ticks of the timers it was given.
class TickLayer : public PF_Layer {
public:
    static constexpr int kTick = 7301;
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == kTick)
            ++fTicks;
        else
            PF_Layer::HandleMessage(message);
    }
    int fTicks = 0;
};

}  // namespace

// A view moved into another window takes its tip along: the tip kills none of
// the new window's timers with an id it got from the old one, and the old
// window may go before the view (the sanitizer runs see any late reach).
TEST_F(PF_ToolTipTest, AViewMovedToAnotherWindowTakesItsTipAlongAndLeavesTheNewWindowsTimersAlone)
{
    Hover(50, 50);
    Advance(0.8);
    ASSERT_TRUE(Tip()->IsShowing());
    fWindow->OnMouseDown(PF_Point(50, 50), 1, 0, nullptr);
    fWindow->OnMouseUp(PF_Point(50, 50), 1, 0, nullptr);
    ASSERT_TRUE(Tip()->IsSuppressed()) << "a suppression timer runs in the first window";

    auto other = std::make_unique<PF_Wnd>("other", PF_Rect(600, 100, 999, 299), false, 1, nullptr);
    auto* ticks = new TickLayer;
    ticks->SetShape(400, 200);
    other->AddLayer(ticks);
    other->Show();
    // Timers with every id the first window's few timers can have.
    constexpr int kTimers = 6;
    for (int i = 0; i < kTimers; ++i)
        other->SetTimer(0.25f, ticks, TickLayer::kTick, nullptr);
    fLayer->RemoveChild(fView);
    ticks->AddChild(fView);
    EXPECT_FALSE(Tip()->IsSuppressed());
    fWindow.reset();

    static_cast<QWidget*>(other->fSystemWindow)->activateWindow();
    ProcessEvents();
    ASSERT_TRUE(other->IsKeyWindow());
    other->OnMouseMove(PF_Point(50, 50), 0, nullptr);
    Advance(0.3);
    EXPECT_EQ(ticks->fTicks, kTimers) << "every timer of the new window still ticks";
    Advance(0.5);
    EXPECT_TRUE(Tip()->IsShowing()) << "the tip comes up over the new window";
    EXPECT_EQ(Tip()->OwnerWindow(), other.get());
    other.reset();
}

// The canvas draws through OpenGL, and a pop-up button has a leaving step of
// its own, but their tips go as any view's does: a view taken out of its
// window takes its tip down there, and may outlive the window (the sanitizer
// runs see any late reach).
TEST_F(PF_ToolTipTest, ViewsWithLeavingStepsOfTheirOwnTakeTheirTipsDown)
{
    const std::function<PF_View*()> kViews[] = {
        [] { return new PF_GLView(PF_Rect(0, 0, 399, 199), FOLLOW_LEFT | FOLLOW_TOP); },
        [] {
            auto* button = new PF_PopupDialog("Onion", false, 1, 0, FOLLOW_LEFT | FOLLOW_TOP);
            button->SetShapeForced(400, 200);
            return button;
        },
    };
    for (const auto& make : kViews) {
        fLayer->RemoveChild(fView);
        delete fView;
        PF_View* view = make();
        SCOPED_TRACE(view->ClassName());
        view->SetToolTip("Zoom in");
        fView = view;
        fLayer->AddChild(view);
        Hover(50, 50);
        Advance(0.8);
        ASSERT_TRUE(Tip()->IsShowing());

        fLayer->RemoveChild(view);
        EXPECT_FALSE(Tip()->IsShowing());
        fLayer->AddChild(view);
        Hover(60, 60);
    }
    fWindow.reset();
}
