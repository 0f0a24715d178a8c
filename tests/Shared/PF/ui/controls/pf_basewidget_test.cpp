// The widget base: sizes from the interface font, message routing, the value
// model's notifications, the back image, assignment, and class identity.
#include "pf_basewidget.h"

#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_controls_fixture.h"

#include <climits>
#include <functional>
#include <cmath>
#include "pf_disclosure.h"
#include "pf_divider.h"
#include "pf_dynamictext.h"
#include "pf_graphics.h"
#include "pf_listview.h"
#include "pf_number.h"
#include "pf_placard.h"
#include "pf_radiobutton.h"
#include "pf_refreshbutton.h"
#include "pf_scrollbar.h"
#include "pf_segmentedbutton.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_space.h"
#include "pf_spinner.h"
#include "pf_statictext.h"
#include "pf_tristatecheckbox.h"

namespace {

// A check box that logs its drawing beside the observers' notifications.
class DrawLoggingCheckBox : public PF_CheckBox {
public:
    // fLog is set only after the base constructor has run, and drawing from inside that
    // constructor can't reach this override, so entries start with the finished object.
    DrawLoggingCheckBox(std::vector<std::string>* log) : PF_CheckBox("log", 7, FOLLOW_LEFT | FOLLOW_TOP), fLog(log) {}
    void RedrawMe(PF_Graphics* graphics) override
    {
        fLog->push_back("draw");
        PF_CheckBox::RedrawMe(graphics);
    }
    std::vector<std::string>* fLog;
};

}  // namespace

using PF_BaseWidgetTest = PF_ControlsTest;

TEST_F(PF_BaseWidgetTest, SizesFollowTheRegularFontAtHeights11And13)
{
    // Each row holds the sizes for one font height. The empty placard is the standard height plus
    // 8 (20 gives 28, 24 gives 32) and the slider thumb the standard height less 4 (16 and 20).
    struct Case {
        bool large;
        int standard;
        PF_Point emptyCheckBox, slider, verticalScrollBar, emptyPlacard, disclosure;
        int sliderThumb;
    } const cases[] = {
        {false, 20, {21, 20}, {200, 20}, {18, 200}, {12, 28}, {20, 20}, 16},
        {true, 24, {24, 24}, {200, 24}, {21, 200}, {12, 32}, {24, 24}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.large ? "font height 13" : "font height 11");
        // Declared before the controls because they take their sizes as they are built; being
        // first in the block, it is also destroyed after them.
        PF_PinnedInterfaceFonts fonts(c.large);
        EXPECT_EQ(PF_BaseWidget::RegularFontHeight(), c.large ? 13 : 11);
        EXPECT_EQ(PF_BaseWidget::StandardHeight(), c.standard);
        PF_CheckBox box(nullptr, 1, FOLLOW_LEFT | FOLLOW_TOP);
        EXPECT_EQ(PF_Point(box.Width(), box.Height()), c.emptyCheckBox);
        PF_Slider slider(200, false, false, 1, FOLLOW_LEFT | FOLLOW_TOP);
        EXPECT_EQ(PF_Point(slider.Width(), slider.Height()), c.slider);
        EXPECT_EQ(slider.ThumbLength(), c.sliderThumb);
        PF_Placard placard(nullptr, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
        EXPECT_EQ(PF_Point(placard.Width(), placard.Height()), c.emptyPlacard);
        PF_Disclosure disclosure(FOLLOW_LEFT | FOLLOW_TOP);
        EXPECT_EQ(PF_Point(disclosure.Width(), disclosure.Height()), c.disclosure);
        PF_ScrollBar bar(200, true, 1, FOLLOW_LEFT | FOLLOW_TOP);
        EXPECT_EQ(PF_Point(bar.Width(), bar.Height()), c.verticalScrollBar);
        // Both edges of the thumb rectangle lie inside it, hence the + 1. The test sets no range,
        // and the thumb is then twice as long as the bar is wide: 36 for a width of 18, 42 for 21.
        EXPECT_EQ(bar.ThumbRect().bottom - bar.ThumbRect().top + 1, 2 * c.verticalScrollBar.x);
    }
}

TEST_F(PF_BaseWidgetTest, RoundingTakesHalvesAwayFromZero)
{
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Beyond the int range the result
    // stops at 2147483520, which is 2^31 - 128, the largest float below 2^31; INT_MAX itself has
    // no exact float. NaN gives 0.
    const struct {
        float x;
        int rounded;
    } cases[] = {{0.5f, 1},   {1.49f, 1}, {2.5f, 3},           {-0.5f, -1},          {-2.5f, -3},
                 {-2.4f, -2}, {0.0f, 0},  {23.636f, 24},       {1e20f, 2147483520}, {-1e20f, -2147483520},
                 {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PF_BaseWidget::Round(c.x), c.rounded) << c.x;
}

TEST_F(PF_BaseWidgetTest, MessagesGoToTheTargetOrUpTheViewChain)
{
    PF_MessageLog target;
    auto* box = Add(new PF_CheckBox("a", 5, FOLLOW_LEFT | FOLLOW_TOP));
    // Code 0 means no message: only the 42 sent next may show up in the layer's list.
    box->SendMessage(0);
    box->SendMessage(42);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({42})) << "without a target the code climbs to the layer";
    // Once a target is set it takes the place of the view chain: 43 arrives there alone, and the
    // layer's list stays at its one earlier entry.
    box->fMessageTarget = &target;
    box->SendMessage(0);
    box->SendMessage(43);
    EXPECT_EQ(target.fCodes, std::vector<int>({43}));
    EXPECT_EQ(fLayer->fCodes.size(), 1u);
}

// The dialog that rebuilds its panel on a control's message deletes the very
// control whose click sent it: the click ends there, and the window goes on.
class DeletingOnMessage : public PF_Handler {
public:
    using PF_Handler::SendMessage;
    // The override would hide any other SendMessage of the base, hence the using line above it.
    // The code is recorded first, then the control is detached and deleted, so the call returns
    // into a member function of an object that is gone; the sender must touch none of its members
    // after sending.
    void SendMessage(int what) override
    {
        fCodes.push_back(what);
        if (fWidget) {
            fWidget->Parent()->RemoveChild(fWidget);
            delete fWidget;
            // Cleared so that a second message is only recorded and can't delete twice; the test
            // also reads the null as proof that the deletion took place.
            fWidget = nullptr;
        }
    }
    PF_BaseWidget* fWidget = nullptr;
    std::vector<int> fCodes;
};

TEST_F(PF_BaseWidgetTest, AControlDeletedByTheHandlerOfItsOwnMessageEndsTheClick)
{
    // Factories rather than ready objects, since each control dies in its own click and has to be
    // made just before it.
    const struct {
        const char* name;
        std::function<PF_BaseWidget*()> make;
    } cases[] = {
        {"button", [] { return new PF_Button("b", 9, 0, false, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"short button", [] { return new PF_ShortButton("s", 9, 0, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"check box", [] { return new PF_CheckBox("c", 9, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"tri-state check box", [] { return new PF_TriStateCheckbox("t", 9, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"radio button", [] { return new PF_RadioButton("r", 9, FOLLOW_LEFT | FOLLOW_TOP); }},
        {"slider", [] { return new PF_Slider(100, false, false, 9, FOLLOW_LEFT | FOLLOW_TOP); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeletingOnMessage dialog;
        PF_BaseWidget* control = Add(c.make());
        control->fMessageTarget = &dialog;
        dialog.fWidget = control;
        // The handler runs within this call, so the control pointer is dangling once it returns;
        // from here on only the dialog, the panel and the window are looked at.
        ClickAt(InWindow(control, 5, control->Height() / 2));
        EXPECT_EQ(dialog.fCodes, std::vector<int>({9}));
        EXPECT_EQ(dialog.fWidget, nullptr);
        EXPECT_TRUE(fPanel->Children().empty());
        ClickAt(PF_Point(200, 100));  // the window still takes clicks
    }
}

TEST_F(PF_BaseWidgetTest, ObserversHearBeforeTheStoreAndAfterTheRedraw)
{
    auto* box = Add(new DrawLoggingCheckBox(&fLog));
    fLog.clear();
    // The arguments are the new value, whether to redraw and whether to notify, as the logs of the
    // calls below show.
    box->SetValue(true, true, true);
    EXPECT_EQ(fLog, std::vector<std::string>({"draw"})) << "no observer: nothing announced";
    {
        // The observer lives only in this block, so its entries can't reach the last check, where
        // just the observer of the other key remains.
        PF_ValueObserver observer(box, "box", &fLog);
        fLog.clear();
        box->SetValue(false, true, true);
        // The prior notice carries the old value, TRUE from the call before; the later one carries
        // FALSE and comes only when the box has already drawn itself.
        EXPECT_EQ(fLog, std::vector<std::string>({"box prior TRUE", "draw", "box after FALSE"}));
        fLog.clear();
        box->SetValue(true, false, false);
        EXPECT_TRUE(fLog.empty()) << "notify clear: observers are not told";
    }
    box->AddKeyValueObserver([](PF_Object*, const char*, void* log, PF_Message*) {
        static_cast<std::vector<std::string>*>(log)->push_back("other key");
    }, PFKeyValueObservingOptionPrior, "SomethingElse", &fLog);
    fLog.clear();
    box->SetValue(false, false, true);
    EXPECT_TRUE(fLog.empty()) << "an observer of another key hears nothing";
}

TEST_F(PF_BaseWidgetTest, TheBackImageIsCapturedAtTheLayersScaleAndClearedByAResize)
{
    auto* box = Add(new PF_CheckBox("abc", 5, FOLLOW_LEFT | FOLLOW_TOP), 20, 30);
    const PF_BaseImage& back = box->BackImage();
    ASSERT_TRUE(back.HasPixels());
    EXPECT_EQ(back.fWidth, box->Width());
    EXPECT_EQ(back.fHeight, box->Height());
    EXPECT_EQ(ImagePixel(back, 0, 0), Opaque(PF_ColorOps::WindowBackground));
    // The resize gives the image the new size but blank pixels, because what lies behind the wider
    // box hasn't been read yet; InitBackground below fills it again from the layer.
    box->SetShape(box->Width() + 5, box->Height());
    ASSERT_TRUE(back.HasPixels());
    EXPECT_EQ(back.fWidth, box->Width());
    EXPECT_EQ(ImagePixel(back, 0, 0), PF_TestPixel()) << "cleared until the next capture";
    box->InitBackground();
    EXPECT_EQ(ImagePixel(back, 0, 0), Opaque(PF_ColorOps::WindowBackground));

    PF_StaticText text("no copy", TEXT_LEFT, FOLLOW_LEFT);
    EXPECT_FALSE(text.KeepsBackImage());
    PF_CheckBox outside("x", 1, 0);
    outside.InitBackground();  // not in a layer: nothing to capture, nothing drawn
    outside.SetValue(true, true, true);
    EXPECT_FALSE(outside.BackImage().HasPixels());
}

TEST_F(PF_BaseWidgetTest, AWidgetWithChildrenDoesNotRedrawWhenEnabled)
{
    auto* plain = Add(new DrawLoggingCheckBox(&fLog));
    auto* parent = Add(new DrawLoggingCheckBox(&fLog), 100, 10);
    parent->AddChild(new PF_View);
    fLog.clear();
    // The child makes the difference: Enable on the parent logs no draw, while the same call on
    // the childless box logs one, which also shows that the log works.
    parent->Enable(false);
    EXPECT_TRUE(fLog.empty());
    plain->Enable(false);
    EXPECT_EQ(fLog, std::vector<std::string>({"draw"}));
}

TEST_F(PF_BaseWidgetTest, AssignmentCopiesTheWidgetStateAndClearsTheValueChangedFlag)
{
    PF_MessageLog target;
    auto* source = Add(new PF_CheckBox("src", 5, FOLLOW_LEFT | FOLLOW_TOP), 30, 40);
    source->fMessageTarget = &target;
    // The flag is raised before the cloning, so finding it down in the copy means it was cleared,
    // not merely never set.
    source->SetValueChanged(true);
    source->SetIsTableSelItem(true);
    source->SetFont(PF_App::gBoldFont);
    source->SetValue(true, false, false);
    std::unique_ptr<PF_BaseWidget> copy(source->Clone());
    EXPECT_EQ(copy->Frame(), source->Frame());
    EXPECT_EQ(copy->fMessageTarget, &target);
    EXPECT_TRUE(copy->IsTableSelItem());
    EXPECT_FALSE(copy->HasValueChanged());
    EXPECT_EQ(copy->Font(), PF_App::gBoldFont);
    ASSERT_TRUE(copy->BackImage().HasPixels());
    EXPECT_EQ(copy->BackImage().fWidth, source->BackImage().fWidth);
    EXPECT_TRUE(static_cast<PF_CheckBox*>(copy.get())->Value());
    // Assignment through the base reference calls the PF_BaseWidget operator on the object itself.
    // Copying to another widget clears the changed flag, so finding it still set shows that
    // self-assignment has no effect.
    PF_BaseWidget& self = *source;
    self = *source;
    EXPECT_TRUE(source->HasValueChanged()) << "assigned to itself: nothing changes";
}

TEST_F(PF_BaseWidgetTest, ValuesAreReadFromNumbersTextsAndMessages)
{
    // Numbers are cut towards zero, not rounded: -3.9 gives -3, 2.9999998 gives 2. A 64-bit
    // integer keeps only its low 32 bits, so 0x100000005 gives 5, whereas a double or a text that
    // is too large stops at the int limits.
    PF_Number eight(static_cast<signed char>(8)), big(0x100000005LL), negative(-3.9);
    PF_Number nearlyThree(2.9999998f), nearlyMinusOne(-0.9999999);
    PF_Number pointer(static_cast<const void*>(this));
    PF_Number text("12abc"), yes(true);
    PF_String seventeen("17"), word("TRUE"), huge(" 99999999999"), hugeNegative("-99999999999x");
    PF_Number notANumber(std::nan("")), farOut(1e300);
    PF_Message holding;
    // A message counts as the value stored under WidgetValue; one without that key, like a null
    // object, reads as 0.
    holding.Set("WidgetValue", 21);
    PF_Message without;
    const struct {
        PF_Object* object;
        int integer;
    } cases[] = {{&eight, 8},       {&big, 5},     {&negative, -3},  {&nearlyThree, 2}, {&nearlyMinusOne, 0},
                 {&pointer, 0},     {&text, 12},   {&yes, 1},        {&seventeen, 17},  {&holding, 21},
                 {&without, 0},     {nullptr, 0},  {&huge, INT_MAX}, {&hugeNegative, INT_MIN},
                 {&notANumber, 0},  {&farOut, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(PF_BaseWidget::IntFromObject(c.object), c.integer) << (c.object ? c.object->ClassName() : "null");
    EXPECT_TRUE(PF_BaseWidget::BoolFromObject(&word));
    EXPECT_TRUE(PF_BaseWidget::BoolFromObject(&yes));
    EXPECT_FALSE(PF_BaseWidget::BoolFromObject(&without));
    EXPECT_EQ(PF_BaseWidget::TextFromObject(&holding), PF_String("21"));
}

TEST_F(PF_BaseWidgetTest, EveryControlKnowsItsClassAndItsBases)
{
    std::vector<std::unique_ptr<PF_BaseWidget>> controls;
    controls.emplace_back(new PF_BaseWidget(0, false));
    controls.emplace_back(new PF_Button("b", 1, 0, false, 0));
    controls.emplace_back(new PF_ShortButton("s", 1, 0, 0));
    controls.emplace_back(new PF_CheckBox("c", 1, 0));
    controls.emplace_back(new PF_TriStateCheckbox("t", 1, 0));
    controls.emplace_back(new PF_RadioButton("r", 1, 0));
    controls.emplace_back(new PF_Disclosure(0));
    controls.emplace_back(new PF_Slider(100, false, false, 1, 0));
    controls.emplace_back(new PF_Box("b", 0));
    controls.emplace_back(new PF_Divider(false, 0));
    controls.emplace_back(new PF_Space(5, 5));
    controls.emplace_back(new PF_StaticText("s", TEXT_LEFT, 0));
    controls.emplace_back(new PF_DynamicText("d", 0, TEXT_LEFT, 0));
    controls.emplace_back(new PF_Placard("p", TEXT_LEFT, 0));
    controls.emplace_back(new PF_ScrollBar(100, true, 1, 0));
    controls.emplace_back(new PF_SegmentedButton(1, 0, 0));
    for (const auto& control : controls) {
        const std::string name = control->ClassName();
        SCOPED_TRACE(name);
        for (const char* base : {"PF_BaseWidget", "PF_View", "PF_Handler", "PF_Object"})
            EXPECT_TRUE(control->IsSubClassOf(base)) << base;
        EXPECT_TRUE(control->IsSubClassOf(name.c_str()));
        EXPECT_FALSE(control->IsSubClassOf(nullptr));
        // None of the controls above is animated, so both names must fail here; the spinner is
        // tested on its own after the loop because these two lines would reject it.
        EXPECT_FALSE(control->IsSubClassOf("PF_AnimatedWidget"));
        EXPECT_FALSE(control->IsSubClassOf("PF_Spinner"));
        // The comparison minds upper and lower case.
        EXPECT_FALSE(control->IsSubClassOf("pf_button"));
        std::unique_ptr<PF_BaseWidget> clone(control->Clone());
        // A class that inherited Clone unchanged from its base would give back a base object;
        // comparing the names catches that.
        EXPECT_STREQ(clone->ClassName(), name.c_str());
        EXPECT_EQ(clone->Frame(), control->Frame());
        EXPECT_EQ(clone->FollowFlags(), control->FollowFlags());
    }
    PF_Spinner spinner(1, false);
    for (const char* name : {"PF_Spinner", "PF_AnimatedWidget", "PF_BaseWidget", "PF_View", "PF_Handler", "PF_Object"})
        EXPECT_TRUE(spinner.IsSubClassOf(name)) << name;
    EXPECT_STREQ(spinner.ClassName(), "PF_Spinner");
    PF_ListView list(1, 100, 100, 0, 0);
    for (const char* name : {"PF_ListView", "PF_ScrollingView", "PF_BaseWidget", "PF_View", "PF_Handler", "PF_Object"})
        EXPECT_TRUE(list.IsSubClassOf(name)) << name;
    EXPECT_STREQ(list.ClassName(), "PF_ListView");
    EXPECT_FALSE(list.IsSubClassOf("PF_TextList"));
    PF_RefreshButton refresh(14021, nullptr, 0);
    EXPECT_TRUE(refresh.IsSubClassOf("PF_AnimatedWidget"));
    EXPECT_FALSE(refresh.IsSubClassOf("PF_Spinner"));
}
