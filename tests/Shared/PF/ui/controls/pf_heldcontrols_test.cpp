// Controls disabled while the pointer holds them: from then on they send
// nothing, also on the repeat ticks, and a drag moves them no further; the
// release ends the press so that they look like a twin that was never
// pressed, and once enabled a click works. Controls deleted by an observer of
// their value (an owner rebuilding its panel) end the gesture with the notice.
#include "pf_angleknob.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_controls_fixture.h"
#include "pf_disclosure.h"
#include "pf_radiobutton.h"
#include "pf_scrollbar.h"
#include "pf_segmentedbutton.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_tristatecheckbox.h"

#include <functional>

namespace {

constexpr int kCode = 91;

// Images of width 26 make segments 50 wide.
class SegmentImage : public PF_BaseImage {
public:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    SegmentImage() { EXPECT_EQ(Initialize(26, 8, 32), kOK); }
};

class PF_HeldControlsTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        OpenPanel(300, 200);
    }
    // The control's pixels as they sit in the layer image.
    std::vector<PF_TestPixel> PixelsOf(const PF_View* control) const
    {
        // Pixels are collected row by row from the top left, so two results can be compared
        // directly when the controls have the same size.
        std::vector<PF_TestPixel> pixels;
        for (int y = 0; y < control->Height(); ++y) {
            for (int x = 0; x < control->Width(); ++x)
                pixels.push_back(PixelOf(control, x, y));
        }
        return pixels;
    }
    // The segmented buttons are given this image's address. As a member of the fixture it stays
    // valid during the whole test body.
    SegmentImage fSegment;
};

// Takes the control out of its panel and deletes it after its value changed.
struct PF_PanelRebuilder {
    // The observer interface takes a plain function, so the rebuilder itself comes in through the
    // context pointer. It acts once, on the notice sent after a value was set. Notices sent before
    // the change, other kinds of change and later notices are ignored.
    static void Notify(PF_Object*, const char*, void* context, PF_Message* change)
    {
        auto* self = static_cast<PF_PanelRebuilder*>(context);
        if (change->GetInt(PFKeyValueChangeKindKey) != PFKeyValueChangeSetting ||
            change->GetBool(PFKeyValueChangeNotificationIsPriorKey) || !self->fControl)
            return;
        // The control leaves its parent before it is deleted, so the panel keeps no pointer to it.
        // All this happens inside the control's own notification, so its code up the call stack
        // must not touch its members afterwards.
        self->fControl->Parent()->RemoveChild(self->fControl);
        delete self->fControl;
        // The null pointer stops a second notice from deleting again, and it is also how the test
        // sees that the value changed.
        self->fControl = nullptr;
    }
    PF_View* fControl;
};

}  // namespace

TEST_F(PF_HeldControlsTest, APressControlDisabledWhileHeldSendsNothingAndItsReleaseEndsThePress)
{
    const struct {
        const char* name;
        // Each case has a maker and not a finished control, because the test needs two equal ones:
        // the one that is held and its twin.
        std::function<PF_BaseWidget*(const SegmentImage&)> make;
        PF_Point press;
    } cases[] = {
        {"button", [](const SegmentImage&) { return new PF_Button("Go", kCode, 0, false, FOLLOW_LEFT | FOLLOW_TOP); },
         {4, 4}},
        {"repeating button",
         [](const SegmentImage&) {
             auto* button = new PF_Button("Go", kCode, 0, false, FOLLOW_LEFT | FOLLOW_TOP);
             button->SetContinuousMessages(0.1f);
             return button;
         },
         {4, 4}},
        {"short button", [](const SegmentImage&) { return new PF_ShortButton("Go", kCode, 0, FOLLOW_LEFT | FOLLOW_TOP); },
         {4, 4}},
        {"check box", [](const SegmentImage&) { return new PF_CheckBox("Box", kCode, FOLLOW_LEFT | FOLLOW_TOP); },
         {4, 4}},
        {"three-state box",
         [](const SegmentImage&) { return new PF_TriStateCheckbox("Box", kCode, FOLLOW_LEFT | FOLLOW_TOP); }, {4, 4}},
        {"radio button", [](const SegmentImage&) { return new PF_RadioButton("One", kCode, FOLLOW_LEFT | FOLLOW_TOP); },
         {4, 4}},
        {"segmented button",
         [](const SegmentImage& image) {
             // With segments 50 wide, the press at x = 70 falls in the second one.
             auto* segments = new PF_SegmentedButton(kCode, 0, FOLLOW_LEFT | FOLLOW_TOP);
             segments->AddImage(&image, "one");
             segments->AddImage(&image, "two");
             return segments;
         },
         {70, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case keeps the controls and messages of one case out of the next.
        OpenPanel(300, 200);
        PF_BaseWidget* held = Add(c.make(fSegment), 10, 10);
        PF_BaseWidget* twin = Add(c.make(fSegment), 10, 100);
        held->InitBackground();
        twin->InitBackground();
        // The twin is disabled without ever being pressed, so it shows exactly how the held
        // control must look after its release.
        twin->Enable(false);
        Down(InWindow(held, c.press.x, c.press.y));
        held->Enable(false);
        // What the press itself sent is allowed. The list is cleared after disabling, so that only
        // later messages count.
        fLayer->fCodes.clear();
        // 0.35 s would hold three repeats at 0.1 s each, so a repeat still running would show up
        // in the list.
        Advance(0.35);
        Up(InWindow(held, c.press.x, c.press.y));
        EXPECT_TRUE(fLayer->fCodes.empty()) << "nothing sent once disabled";
        EXPECT_EQ(PixelsOf(held), PixelsOf(twin)) << "drawn as if never pressed";
        // The repeat timer must really be gone, and not just keep ticking without sending.
        EXPECT_TRUE(fWindow->Timers().empty());
        held->Enable(true);
        // Exactly one code must arrive. None would mean that the control is stuck in the old
        // press, and two that some of it was left over.
        ClickAt(InWindow(held, c.press.x, c.press.y));
        EXPECT_EQ(fLayer->fCodes, std::vector<int>({kCode})) << "a later click";
    }
}

TEST_F(PF_HeldControlsTest, ADragControlDisabledWhileHeldMovesNoFurtherAndSendsNothing)
{
    const struct {
        const char* name;
        std::function<PF_BaseWidget*()> make;
        // The three controls have separate Value methods, so each case casts to its own type and
        // gives the value as a double for one common comparison.
        std::function<double(PF_BaseWidget*)> value;
        PF_Point press, to;
    } cases[] = {
        {"slider", [] { return new PF_Slider(200, false, false, kCode, FOLLOW_LEFT | FOLLOW_TOP); },
         [](PF_BaseWidget* w) { return static_cast<PF_Slider*>(w)->Value(); }, {20, 5}, {150, 5}},
        {"angle knob",
         [] {
             auto* knob = new PF_AngleKnob;
             knob->fMessageId = kCode;
             return knob;
         },
         [](PF_BaseWidget* w) { return static_cast<PF_AngleKnob*>(w)->Value(); }, {25, 15}, {15, 2}},
        {"scroll bar thumb", [] { return new PF_ScrollBar(200, true, kCode, FOLLOW_LEFT | FOLLOW_TOP); },
         [](PF_BaseWidget* w) { return static_cast<PF_ScrollBar*>(w)->Value(); }, {5, 30}, {5, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel is higher than in the test above because the scroll bar is 200 long and starts
        // at 10, so it reaches down to 209.
        OpenPanel(300, 260);
        PF_BaseWidget* held = Add(c.make(), 10, 10);
        Down(InWindow(held, c.press.x, c.press.y));
        held->Enable(false);
        fLayer->fCodes.clear();
        // Read after the press, since the press alone may already move the value. Only the drag
        // that follows must leave it alone.
        const double before = c.value(held);
        MoveHeld(InWindow(held, c.to.x, c.to.y));
        Advance(0.35);
        Up(InWindow(held, c.to.x, c.to.y));
        EXPECT_TRUE(fLayer->fCodes.empty()) << "nothing sent once disabled";
        EXPECT_EQ(c.value(held), before);
        held->Enable(true);
        // The same drag on the enabled control must change the value and send. This proves that
        // the points are well chosen, as otherwise the unchanged value above would say little.
        Down(InWindow(held, c.press.x, c.press.y));
        MoveHeld(InWindow(held, c.to.x, c.to.y));
        Up(InWindow(held, c.to.x, c.to.y));
        EXPECT_NE(c.value(held), before) << "a later drag";
        EXPECT_FALSE(fLayer->fCodes.empty());
    }
}

TEST_F(PF_HeldControlsTest, AControlDeletedByItsValueObserverEndsTheGestureThere)
{
    const struct {
        const char* name;
        std::function<PF_BaseWidget*()> make;
        PF_Point press, to;  // a drag when they differ
    } cases[] = {
        {"check box", [] { return new PF_CheckBox("Box", kCode, FOLLOW_LEFT | FOLLOW_TOP); }, {4, 4}, {4, 4}},
        {"three-state box", [] { return new PF_TriStateCheckbox("Box", kCode, FOLLOW_LEFT | FOLLOW_TOP); }, {4, 4},
         {4, 4}},
        {"disclosure",
         [] {
             auto* disclosure = new PF_Disclosure(FOLLOW_LEFT | FOLLOW_TOP);
             disclosure->SetMessageId(kCode);
             return disclosure;
         },
         {4, 4}, {4, 4}},
        {"toggle button",
         [] {
             auto* button = new PF_Button("Go", kCode, 0, false, FOLLOW_LEFT | FOLLOW_TOP);
             // As a toggle the button has a value that a click changes, which is what sets off the
             // observer.
             button->fToggle = true;
             return button;
         },
         {4, 4}, {4, 4}},
        {"segmented button",
         [this] {
             auto* segments = new PF_SegmentedButton(kCode, 0, FOLLOW_LEFT | FOLLOW_TOP);
             segments->AddImage(&fSegment, "one");
             segments->AddImage(&fSegment, "two");
             return segments;
         },
         {70, 5}, {70, 5}},
        {"slider", [] { return new PF_Slider(200, false, false, kCode, FOLLOW_LEFT | FOLLOW_TOP); }, {20, 5},
         {20, 5}},
        {"angle knob",
         [] {
             auto* knob = new PF_AngleKnob;
             knob->fMessageId = kCode;
             return knob;
         },
         {25, 15}, {25, 15}},
        {"scroll bar thumb", [] { return new PF_ScrollBar(200, true, kCode, FOLLOW_LEFT | FOLLOW_TOP); }, {5, 30},
         {5, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel(300, 260);
        PF_BaseWidget* control = Add(c.make(), 10, 10);
        PF_MessageLog target;  // outlives the control, which must send it nothing once gone
        // With a target of its own as well as the layer above it, a late message could take either
        // way, so both lists are checked at the end.
        control->fMessageTarget = &target;
        PF_PanelRebuilder rebuilder {control};
        // All the controls announce their value under the same key, so a single observer serves
        // every case.
        control->AddKeyValueObserver(PF_PanelRebuilder::Notify, PFKeyValueObservingOptionNew, "WidgetValue",
                                     &rebuilder);
        // Both points are worked out before the press, because the control may be gone after any
        // of the three steps.
        const PF_Point press = InWindow(control, c.press.x, c.press.y);
        const PF_Point to = InWindow(control, c.to.x, c.to.y);
        // The gesture always runs to its end through the window. Depending on the control, the
        // value changes at the press, the move or the release, and the steps left over then reach
        // a window whose pressed control no longer exists.
        Down(press);
        MoveHeld(to);
        Up(to);
        // Without this check a case whose value never changed would pass the checks below for the
        // wrong reason.
        EXPECT_EQ(rebuilder.fControl, nullptr) << "the value changed";
        EXPECT_TRUE(target.fCodes.empty()) << "nothing sent by the deleted control";
        EXPECT_TRUE(fLayer->fCodes.empty());
        EXPECT_TRUE(fWindow->Timers().empty());
    }
}
