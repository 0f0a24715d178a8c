// Check boxes, three-state boxes, radio groups and disclosure triangles:
// clicks, the value model, radio group order, and the look.
#include "pf_checkbox.h"

#include "../../graphics/keptinterfacecolours.h"
#include "pf_baseimage.h"
#include "pf_controls_fixture.h"
#include "pf_disclosure.h"
#include "pf_graphics.h"
#include "pf_messageids.h"
#include "pf_number.h"
#include "pf_radiobutton.h"
#include "pf_tristatecheckbox.h"


#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace {

// Logs its value changes and messages under its name.
class LoggingRadio : public PF_RadioButton {
public:
    // The message id is 100 plus the name's first character, so each one-letter name gets an id of
    // its own: "A" sends 165 and "C" sends 167. The name must not be empty or null, since its
    // first character is read here.
    LoggingRadio(const char* name, std::vector<std::string>* log)
        : PF_RadioButton(name, 100 + name[0], FOLLOW_LEFT | FOLLOW_TOP), fName(name), fLog(log)
    {
    }
    // The entry is written before the button paints. Because the observers write to the same log,
    // draws and value notifications appear there in the order in which they happened.
    void RedrawMe(PF_Graphics* graphics) override
    {
        fLog->push_back(fName + " draw");
        PF_RadioButton::RedrawMe(graphics);
    }
    std::string fName;
    // Not owned. The log must outlive the button, because a late redraw still writes to it.
    std::vector<std::string>* fLog;
};


// The weights add up to 1, so a grey keeps its own level: 100, 100, 100 gives 30 + 59 + 11 = 100.
// Differences between two results are therefore on the 0 to 255 scale.
float Luma(int r, int g, int b) { return 0.3f * r + 0.59f * g + 0.11f * b; }

}  // namespace

using PF_CheckBoxTest = PF_ControlsTest;

TEST_F(PF_CheckBoxTest, AClickReleasedInsideTogglesAndSendsOnceReleasedOutsideNothing)
{
    auto* box = Add(new PF_CheckBox("Check", 55, FOLLOW_LEFT | FOLLOW_TOP));
    // Observes the box for the rest of the test and adds a line before and a line after each
    // change. Both lines belong to one click, which is why the log below has two entries and the
    // layer only one code.
    PF_ValueObserver observer(box, "box", &fLog);
    ClickAt(InWindow(box, 3, 3));
    EXPECT_TRUE(box->Value());
    EXPECT_TRUE(box->HasValueChanged());
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({55}));
    EXPECT_EQ(fLog, std::vector<std::string>({"box prior FALSE", "box after TRUE"}));
    // The last pixel inside is at width - 1 and height - 1. A hit test that left out the far edges
    // would lose this click, and the box would stay on.
    const PF_Point right_bottom = InWindow(box, box->Width() - 1, box->Height() - 1);
    ClickAt(right_bottom);
    EXPECT_FALSE(box->Value()) << "the right and bottom edge pixels count as inside";

    // The press alone changes only the pressed state. Dragging out clears that state while the
    // button is still held, so the release has nothing to complete.
    Down(InWindow(box, 3, 3));
    EXPECT_TRUE(box->IsPressed());
    MoveHeld(InWindow(box, box->Width() + 4, 3));
    EXPECT_FALSE(box->IsPressed());
    Up(InWindow(box, box->Width() + 4, 3));
    EXPECT_FALSE(box->Value());
    // The two codes are those of the two finished clicks above; the press that was dragged out
    // adds no third.
    EXPECT_EQ(fLayer->fCodes.size(), 2u) << "released outside: nothing sent";
    // The caller owns the returned message and has to delete it. The box is off at this point, so
    // the previous value reads TRUE.
    std::unique_ptr<PF_Message> previous(box->PreviousValueForKey("WidgetValue"));
    EXPECT_TRUE(previous->GetBool("WidgetValue")) << "always the other state";
    EXPECT_EQ(box->ValueForKey("Other"), nullptr);
}

TEST_F(PF_CheckBoxTest, ADisabledBoxIgnoresClicks)
{
    auto* box = Add(new PF_CheckBox("Check", 55, FOLLOW_LEFT | FOLLOW_TOP));
    box->Enable(false);
    ClickAt(InWindow(box, 3, 3));
    EXPECT_FALSE(box->Value());
    EXPECT_TRUE(fLayer->fCodes.empty());
}

TEST_F(PF_CheckBoxTest, TheThreeStateBoxClicksBetweenOffAndOnAndClampsWhatItIsGiven)
{
    auto* box = Add(new PF_TriStateCheckbox("Mixed", 0, FOLLOW_LEFT | FOLLOW_TOP));
    // Clicking alternates between 0 and 2. The mixed state 1 is left by a click, which turns it to
    // 2, but no click in the table leads into it; code has to set it.
    const struct {
        int from, to;
    } clicks[] = {{0, 2}, {2, 0}, {1, 2}};
    for (const auto& c : clicks) {
        // The starting state is set directly, so each row stands alone and does not depend on
        // where the click of the row before ended.
        box->SetValue(c.from, false, false);
        ClickAt(InWindow(box, 3, 3));
        EXPECT_EQ(box->Value(), c.to) << "from " << c.from;
    }
    EXPECT_TRUE(fLayer->fCodes.empty()) << "message 0 is never sent";
    // Values are held in the range 0 to 2: 5 is stored as 2 and -1 as 0, while 1 and 2 pass
    // unchanged.
    const struct {
        int given, stored;
    } clamps[] = {{5, 2}, {-1, 0}, {1, 1}, {2, 2}};
    for (const auto& c : clamps) {
        // The previous value is the one held before the latest call, even if that call changed
        // nothing. The clicks above end at 2, so giving 5 stores 2 again and the previous value is
        // also 2; the next row stores 0 and still reports 2.
        const int before = box->Value();
        box->SetValue(c.given, false, false);
        EXPECT_EQ(box->Value(), c.stored) << c.given;
        std::unique_ptr<PF_Message> previous(box->PreviousValueForKey("WidgetValue"));
        EXPECT_EQ(previous->GetInt("WidgetValue"), before);
    }
    // Objects are read as numbers here: the text "2" selects the on state, and no object at all
    // counts as 0.
    PF_String two("2");
    box->TakeObjectValueFrom(&two, false, false);
    EXPECT_EQ(box->Value(), 2);
    box->TakeObjectValueFrom(nullptr, false, false);
    EXPECT_EQ(box->Value(), 0);
}

// The box's light and shaded sides swap while a held press is inside it, and
// only then: the square boxes are lit from the upper left when up, the radio
// button's rings the other way.
TEST_F(PF_CheckBoxTest, ABoxShowsItsPressedLookOnlyWhileAHeldPressIsInsideIt)
{
    // The two bevel colours are set far apart, 250 against 10, so that comparing the red of one
    // pixel on each side is enough to tell which side is lit.
    PF_ColorOps::WidgetHighlight = PF_ColorOps::RgbColor(250, 250, 250);
    PF_ColorOps::WidgetShadow = PF_ColorOps::RgbColor(10, 10, 10);
    const struct {
        PF_BaseWidget* control;
        bool litFromUpperLeft;
    } cases[] = {
        {Add(new PF_CheckBox("Check", 1, FOLLOW_LEFT | FOLLOW_TOP), 10, 10), true},
        {Add(new PF_TriStateCheckbox("Mixed", 2, FOLLOW_LEFT | FOLLOW_TOP), 10, 40), true},
        {Add(new PF_RadioButton("Radio", 3, FOLLOW_LEFT | FOLLOW_TOP), 10, 70), false},
    };
    for (const auto& c : cases) {
        PF_BaseWidget* control = c.control;
        SCOPED_TRACE(control->ClassName());
        // The three controls take their box from the same two helpers, which need only the
        // control's height. One set of sample points therefore serves the square boxes and the
        // radio button.
        const PF_Rect b = PF_CheckBox::BoxRect(PF_CheckBox::BoxSizeForHeight(control->Height()), control->Height());
        // Compares a pixel one in from the left edge with one the same distance in from the right
        // edge. It is called again after each step, so it reports the look at that moment.
        const auto litFromUpperLeft = [&] {
            return PixelOf(control, b.left + 1, b.top + 2).r > PixelOf(control, b.right - 1, b.bottom - 2).r;
        };
        const PF_Point inside = InWindow(control, 3, 3), outside = InWindow(control, control->Width() + 6, 3);
        EXPECT_EQ(litFromUpperLeft(), c.litFromUpperLeft) << "up";
        Down(inside);
        EXPECT_EQ(litFromUpperLeft(), !c.litFromUpperLeft) << "pressed";
        MoveHeld(outside);
        EXPECT_EQ(litFromUpperLeft(), c.litFromUpperLeft) << "dragged out";
        MoveHeld(inside);
        EXPECT_EQ(litFromUpperLeft(), !c.litFromUpperLeft) << "back in";
        // The pointer leaves once more before the release. Released inside, the press would count
        // as a click and send the control's id, and the check after the loop expects no codes.
        MoveHeld(outside);
        Up(outside);
        EXPECT_EQ(litFromUpperLeft(), c.litFromUpperLeft) << "released outside";
    }
    EXPECT_TRUE(fLayer->fCodes.empty());
}

TEST_F(PF_CheckBoxTest, ARadioGroupTurnsItsOtherButtonsOffInChildOrderBeforeTheClickedOneIsDone)
{
    auto* a = Add(new LoggingRadio("A", &fLog), 10, 10);
    auto* b = Add(new LoggingRadio("B", &fLog), 10, 35);
    auto* c = Add(new LoggingRadio("C", &fLog), 10, 60);
    // This button has a different parent, and a group consists of the radio buttons under one
    // parent. It is switched on so that a change made to it by mistake would show.
    auto* elsewhere = new PF_RadioButton("D", 1, FOLLOW_LEFT | FOLLOW_TOP);
    auto* otherParent = Add(new PF_View(FOLLOW_LEFT | FOLLOW_TOP), 150, 10);
    otherParent->AddChild(elsewhere);
    elsewhere->SetValue(true, false, false);
    // Switched on before the observers are attached, so that this change leaves no entries from
    // them in the log.
    a->SetValue(true, false, false);
    PF_ValueObserver oa(a, "A", &fLog), ob(b, "B", &fLog), oc(c, "C", &fLog);
    Down(InWindow(c, 3, 3));
    // Drops whatever the press itself logged. What remains is the release, where the value
    // changes.
    fLog.clear();
    Up(InWindow(c, 3, 3));
    // C announces its change and draws, then the siblings go through their own prior, draw and
    // after in child order, and C's after comes last. An observer told that C is on can thus rely
    // on the others being off. B was off already and still reports FALSE twice, so a notification
    // does not prove a change.
    EXPECT_EQ(fLog, std::vector<std::string>({"C prior FALSE", "C draw", "A prior TRUE", "A draw", "A after FALSE",
                                              "B prior FALSE", "B draw", "B after FALSE", "C after TRUE"}));
    EXPECT_TRUE(c->HasValueChanged());
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({100 + 'C'}));
    EXPECT_FALSE(a->Value());
    EXPECT_TRUE(elsewhere->Value()) << "another parent's radio button keeps its value";

    Down(InWindow(c, 3, 3));
    fLog.clear();
    Up(InWindow(c, 3, 3));
    EXPECT_EQ(fLayer->fCodes.size(), 2u) << "a click on the button that is on sends again";
    EXPECT_EQ(fLog.front(), "C prior TRUE");
}

TEST_F(PF_CheckBoxTest, SiblingsWithAMessageTargetStillTurnOffAndTheTargetHearsNothing)
{
    PF_MessageLog target;
    auto* a = Add(new PF_RadioButton("A", 1, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    auto* b = Add(new PF_RadioButton("B", 2, FOLLOW_LEFT | FOLLOW_TOP), 10, 35);
    // The order to turn off must not travel as one of the button's own messages. If it did, this
    // target would receive it and the button might never see it.
    a->fMessageTarget = &target;
    a->SetValue(true, false, false);
    b->SetValue(true, false, false);
    EXPECT_FALSE(a->Value()) << "only one button of the group is on";
    EXPECT_TRUE(target.fCodes.empty());
    b->SetValue(false, false, false);
    EXPECT_FALSE(a->Value()) << "turning one off turns no other on";
}

TEST_F(PF_CheckBoxTest, ARadioButtonWhoseMessageIsTheSiblingOffOrderStaysOnAndSendsIt)
{
    auto* a = Add(new PF_RadioButton("A", 1, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    // The clicked button's own id equals the id used inside the group to turn siblings off. Sent
    // up the chain, it must not be taken for that order, or B would switch itself off again right
    // after the click.
    auto* b = Add(new PF_RadioButton("B", PF_MessageId::kRadioSiblingOff, FOLLOW_LEFT | FOLLOW_TOP), 10, 35);
    a->SetValue(true, false, false);
    ClickAt(InWindow(b, 3, 3));
    EXPECT_TRUE(b->Value()) << "the clicked button stays on";
    EXPECT_FALSE(a->Value());
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({PF_MessageId::kRadioSiblingOff})) << "its message goes up the chain";
}

// Takes a radio button out of its group and deletes it once the observed
// button has turned off, as a panel rebuilt by that change does.
struct PF_GroupChanger {
    // Static, because observers are registered as a plain function with a context pointer; the
    // context carries the changer itself.
    static void Notify(PF_Object*, const char*, void* context, PF_Message* change)
    {
        auto* self = static_cast<PF_GroupChanger*>(context);
        // Each change arrives twice, before and after. The prior call is skipped, and so is
        // everything once the victim has gone, which keeps it from being deleted a second time.
        if (change->GetBool(PFKeyValueChangeNotificationIsPriorKey) || !self->fVictim)
            return;
        // The button leaves its parent first, so the parent's list of children never holds a
        // pointer to a deleted view.
        self->fVictim->Parent()->RemoveChild(self->fVictim);
        delete self->fVictim;
        self->fVictim = nullptr;
    }
    // Becomes null once the button has been deleted, which the test reads as proof that the
    // observer ran.
    PF_View* fVictim;
};

TEST_F(PF_CheckBoxTest, ARadioButtonDeletedByASiblingsObserverIsLeftAloneByTheGroup)
{
    for (const bool clickedGoes : {false, true}) {
        SCOPED_TRACE(clickedGoes ? "the clicked button goes" : "a later sibling goes");
        fLayer->fCodes.clear();
        auto* group = Add(new PF_View(FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
        group->SetShape(100, 100);
        auto* a = new PF_RadioButton("A", 1, FOLLOW_LEFT | FOLLOW_TOP);
        auto* b = new PF_RadioButton("B", 2, FOLLOW_LEFT | FOLLOW_TOP);
        auto* c = new PF_RadioButton("C", 3, FOLLOW_LEFT | FOLLOW_TOP);
        for (PF_RadioButton* button : {a, b, c})
            group->AddChild(button);
        c->MoveTo(0, 50);
        // B must be on at the start: the click on A then turns it off, and that change calls the
        // observer in the middle of the group's update.
        b->SetValue(true, false, false);
        // Either A goes while its own click is still being handled, or C goes, which follows B in
        // child order and would be next to be turned off. In both cases the loop over the siblings
        // must not touch the deleted button.
        PF_GroupChanger changer {clickedGoes ? static_cast<PF_View*>(a) : c};
        b->AddKeyValueObserver(PF_GroupChanger::Notify, PFKeyValueObservingOptionPrior, "WidgetValue", &changer);
        ClickAt(InWindow(a, 3, 3));
        EXPECT_EQ(changer.fVictim, nullptr);
        EXPECT_FALSE(b->Value());
        // If A has been deleted, its message 1 is not sent. If only C has gone, A finishes its
        // click and sends it as usual.
        EXPECT_EQ(fLayer->fCodes, clickedGoes ? std::vector<int>() : std::vector<int>({1}));
        // The observer holds the address of a local variable, so it is taken off before that
        // variable goes out of scope at the end of this pass.
        b->RemoveKeyValueObserver(PF_GroupChanger::Notify, "WidgetValue", &changer);
        fPanel->RemoveChild(group);
        delete group;
    }
}

TEST_F(PF_CheckBoxTest, ADisclosureTogglesAndNotifiesButSendsNothingWithoutAnId)
{
    auto* disclosure = Add(new PF_Disclosure(FOLLOW_LEFT | FOLLOW_TOP));
    PF_ValueObserver observer(disclosure, "d", &fLog);
    ClickAt(InWindow(disclosure, 5, 5));
    EXPECT_TRUE(disclosure->Value());
    EXPECT_EQ(fLog, std::vector<std::string>({"d prior FALSE", "d after TRUE"}));
    EXPECT_TRUE(fLayer->fCodes.empty());
    // The id can be set later. From then on a click sends it, in addition to toggling and
    // notifying as before.
    disclosure->SetMessageId(9);
    ClickAt(InWindow(disclosure, 5, 5));
    EXPECT_FALSE(disclosure->Value());
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({9}));
    PF_Number one(1);
    disclosure->TakeObjectValueFrom(&one, false, false);
    EXPECT_TRUE(disclosure->Value());
}

TEST_F(PF_CheckBoxTest, TheTickIsDrawnInTheHighlightColourAndHalfTransparentWhenDisabled)
{
    PF_ColorOps::HighlightColor = PF_ColorOps::RgbColor(20, 180, 40);
    auto* box = Add(new PF_CheckBox(nullptr, 1, FOLLOW_LEFT | FOLLOW_TOP));
    const PF_Rect square = PF_CheckBox::BoxRect(box->BoxSize(), box->Height());
    const PF_TestPixel fill = Opaque(PF_ColorOps::WidgetFill), mark = Opaque(PF_ColorOps::HighlightColor);
    // How far each pixel of the inner box went from the fill toward the mark (0 to 1).
    auto coverage = [&] {
        // Works on the red channel alone, so the fill and the mark must differ in red or the
        // division fails. With a fill of 220 and a mark of 20, for example, a pixel of 120 has
        // gone 100 of 200, a share of 0.5.
        std::vector<float> share;
        // Leaving out two pixels on each side skips the outline and the bevel. In a 13-pixel box
        // that leaves columns and rows 2 to 10, 81 samples.
        for (int y = square.top + 2; y <= square.bottom - 2; ++y)
            for (int x = square.left + 2; x <= square.right - 2; ++x)
                share.push_back(float(fill.r - PixelOf(box, x, y).r) / float(fill.r - mark.r));
        return share;
    };
    for (float s : coverage())
        EXPECT_EQ(s, 0.0f) << "off: no mark";
    box->SetValue(true, true, false);
    const std::vector<float> enabled = coverage();
    EXPECT_EQ(*std::max_element(enabled.begin(), enabled.end()), 1.0f) << "the tick's core is the mark colour";
    // In a 13-pixel box the tick's arms are 2.6 pixels wide and 4.1 and 7.6 long: about 31 square
    // pixels, nearly all inside the bevel.
    const float covered = std::accumulate(enabled.begin(), enabled.end(), 0.0f);
    // Adding up the shares gives the tick's area in square pixels. The limits leave room for the
    // joint of the arms and for smoothed edges, but not for a missing arm.
    EXPECT_GT(covered, 24.0f);
    EXPECT_LT(covered, 34.0f);
    EXPECT_EQ(PixelOf(box, square.right - 1, square.bottom - 1), Opaque(PF_ColorOps::WidgetShadow))
        << "the bevel's shaded corner";

    box->Enable(false);
    const std::vector<float> disabled = coverage();
    // 128 / 255 is about 0.502, so a pixel fully covered when enabled has a share near 0.50 when
    // disabled. The tolerance takes up the rounding to whole colour levels.
    for (size_t i = 0; i < enabled.size(); ++i)
        EXPECT_NEAR(disabled[i], enabled[i] * 128.0f / 255.0f, 0.02f) << i;
    EXPECT_NE(PixelOf(box, square.left, square.top), Opaque(PF_ColorOps::WidgetOutline)) << "no outline when disabled";
}

// The mixed dash is the two rows a two-pixel pen covers across the box; a
// disabled box dims it by compositing it half transparent over the box
// (source over: colour x alpha + fill x (1 - alpha)), as it does the tick.
TEST_F(PF_CheckBoxTest, TheMixedDashIsHalfTransparentOverTheBoxWhenDisabled)
{
    PF_ColorOps::HighlightColor = PF_ColorOps::RgbColor(200, 30, 0);
    auto* box = Add(new PF_TriStateCheckbox(nullptr, 0, FOLLOW_LEFT | FOLLOW_TOP));
    box->SetValue(1, true, false);
    const PF_Rect b = PF_CheckBox::BoxRect(PF_CheckBox::BoxSizeForHeight(box->Height()), box->Height());
    // The box's edges are inclusive, hence the + 1 for its height. In a 13-pixel box this is the
    // row 6 below the top, and the dash fills rows 5 and 6.
    const int y = b.top + (b.bottom - b.top + 1) / 2;
    const rgb_color fill = PF_ColorOps::WidgetFill, mark = PF_ColorOps::HighlightColor;
    // With a mark level of 200 over a fill of 100 this gives 100.4 + 49.8, rounded to 150.
    const auto over = [&](uint8_t colour, uint8_t under) {
        const double alpha = 128.0 / 255.0;
        return static_cast<int>(std::lround(colour * alpha + under * (1.0 - alpha)));
    };
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        box->Enable(enabled);
        for (int row = y - 1; row <= y; ++row) {
            for (int x = b.left + 2; x <= b.right - 3; ++x) {
                const PF_TestPixel p = PixelOf(box, x, row);
                // Dimming must blend into the box, not make the image itself transparent, so the
                // pixel stays opaque in both states.
                EXPECT_EQ(static_cast<int>(p.a), 255) << x << ", " << row;
                if (enabled) {
                    EXPECT_EQ(p, Opaque(mark)) << x << ", " << row;
                    continue;
                }
                EXPECT_NEAR(p.r, over(mark.r, fill.r), 1) << x << ", " << row;
                EXPECT_NEAR(p.g, over(mark.g, fill.g), 1) << x << ", " << row;
                EXPECT_NEAR(p.b, over(mark.b, fill.b), 1) << x << ", " << row;
            }
        }
        // One row is left unread between the dash and each of these samples; they are two rows
        // below its lower row and two above its upper one.
        EXPECT_EQ(PixelOf(box, b.left + 6, y + 2), Opaque(fill)) << "the box below the dash";
        EXPECT_EQ(PixelOf(box, b.left + 6, y - 3), Opaque(fill)) << "the box above the dash";
    }
}

// The box sizes of the interface's font sizes, in the dark theme the
// application starts with and in a light one: both arms of the tick show as
// solid pixels of the mark colour that stand out from the box, the short arm
// left of the bend, the long one right of the middle.
TEST_F(PF_CheckBoxTest, BothArmsOfTheTickStandOutFromTheBoxAtEverySizeAndTheme)
{
    const KeptInterfaceColours kept;
    for (float lightness : {0.088f, 0.75f}) {
        PF_ColorOps::SetUILightness(lightness);
        for (int size : {9, 10, 13, 20}) {
            SCOPED_TRACE("lightness " + std::to_string(lightness) + ", box " + std::to_string(size));
            PF_BaseImage image;
            ASSERT_EQ(image.Initialize(size, size, 32), PF_BaseImage::kOK);
            PF_Graphics g;
            ASSERT_EQ(g.AttachToImage(&image), 0);
            g.BeginDraw();
            // The edges are inclusive, so a box of 9 pixels runs from 0 to 8 and fills its image
            // exactly.
            const PF_Rect box(0, 0, size - 1, size - 1);
            PF_CheckBox::DrawSquareBox(&g, box, false, true);
            PF_CheckBox::DrawTick(&g, box, size, PF_ColorOps::HighlightColor, true);
            const rgb_color fill = PF_ColorOps::WidgetFill, mark = PF_ColorOps::HighlightColor;
            // Checked first because the shares below divide by this difference. It also separates
            // a poor pair of theme colours from a badly drawn tick.
            ASSERT_GT(std::abs(Luma(mark.r, mark.g, mark.b) - Luma(fill.r, fill.g, fill.b)), 60.0f)
                << "the theme's mark colour itself stands out";
            int shortArm = 0, longArm = 0;
            for (int y = 2; y <= size - 3; ++y)
                for (int x = 2; x <= size - 3; ++x) {
                    const PF_TestPixel p = ImagePixel(image, x, y);
                    const float away = Luma(p.r, p.g, p.b) - Luma(fill.r, fill.g, fill.b);
                    const float full = Luma(mark.r, mark.g, mark.b) - Luma(fill.r, fill.g, fill.b);
                    // Both differences carry the same sign when the pixel moves toward the mark,
                    // so this works for a light mark on a dark box and the reverse. With a fill at
                    // 40 and a mark at 140, a pixel counts from 115 up.
                    if (away / full < 0.75f)
                        continue;
                    // Columns near the bend count for neither arm. In a 13-pixel box columns 2 to
                    // 5 belong to the short arm, 8 to 10 to the long one, and 6 and 7 are passed
                    // over.
                    if (x < size * 0.4f)
                        ++shortArm;
                    else if (x > size * 0.55f)
                        ++longArm;
                }
            // The minimum grows with the box: size 9 needs 2 solid pixels in the short arm and 3
            // in the long one, size 20 needs 4 and 5.
            EXPECT_GE(shortArm, std::max(2, size / 5));
            EXPECT_GE(longArm, std::max(3, size / 4));
        }
    }
}

TEST_F(PF_CheckBoxTest, ADisclosurePointsRightWhenCollapsedAndDownWhenExpandedAndARadioShowsItsDot)
{
    PF_ColorOps::Text = PF_ColorOps::RgbColor(0, 0, 0);
    auto* disclosure = Add(new PF_Disclosure(FOLLOW_LEFT | FOLLOW_TOP));
    // With H = 20 the triangle's square starts at (6, 6) and its side is 9.
    auto dark = [&](int x, int y) { return PixelOf(disclosure, x, y).r < 100; };
    EXPECT_TRUE(dark(8, 10)) << "collapsed: the wide end at the left";
    EXPECT_FALSE(dark(8, 14));
    // Expanding mirrors the triangle across its diagonal, so the two points checked next are the
    // earlier ones with x and y exchanged.
    disclosure->SetValue(true, true, false);
    EXPECT_TRUE(dark(10, 8)) << "expanded: the wide end at the top";
    EXPECT_FALSE(dark(14, 8));

    PF_ColorOps::HighlightColor = PF_ColorOps::RgbColor(200, 0, 0);
    auto* radio = Add(new PF_RadioButton(nullptr, 1, FOLLOW_LEFT | FOLLOW_TOP), 40, 10);
    const PF_Rect box = PF_CheckBox::BoxRect(radio->BoxSize(), radio->Height());
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // Read while the button is off, to show that the centre takes the mark colour from the dot and
    // does not have it anyway.
    EXPECT_NE(PixelOf(radio, cx, cy), Opaque(PF_ColorOps::HighlightColor));
    radio->SetValue(true, true, false);
    EXPECT_EQ(PixelOf(radio, cx, cy), Opaque(PF_ColorOps::HighlightColor)) << "the dot";
}
