// The angle knob and widget: values kept to one turn (also from absurd
// input), the field and the knob in step, pointer, Shift snapping and wheel
// steps, and copies.
#include "pf_angleknob.h"
#include "pf_anglewidget.h"

#include "pf_controls_fixture.h"
#include "pf_keys.h"
#include "pf_number.h"
#include "pf_textcontrol.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kAngleMessage = 900;
constexpr unsigned int kShift = 1, kCommand = 2;

float Degrees(float radians) { return radians * 180.0f / kPi; }

}  // namespace

class PF_AngleTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        fWidget = Add(new PF_AngleWidget(kAngleMessage, true));
        fWidget->DoLayout();
        fWidget->InitBackground();
    }
    PF_AngleKnob* Knob() const { return fWidget->Knob(); }
    // A point of the knob at `degrees` from its centre, `radius` away.
    PF_Point OnKnob(float degrees, float radius = 10) const
    {
        const float half = static_cast<float>(Knob()->Width()) / 2.0f;
        const float a = degrees * kPi / 180.0f;
        return InWindow(Knob(), static_cast<int>(std::lround(half + std::cos(a) * radius)),
                        static_cast<int>(std::lround(half - std::sin(a) * radius)));
    }
    PF_AngleWidget* fWidget = nullptr;
};

TEST_F(PF_AngleTest, AnglesAreKeptToOneTurnWhateverTheyAre)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given, stored;
        const char* field;
    } cases[] = {
        {-kPi / 2, 3 * kPi / 2, "270"},
        {5 * kPi / 2, kPi / 2, "90"},
        {0, 0, "0"},
        {2 * kPi, 0, "0"},
        // Large angles wrap by the exact 2 pi, as Python's math.fmod(v, 2 * math.pi)
        // of the float gives; 1e30 was once a hang, wrapped in one step now.
        {7765.3615f, 5.6274738f, "322.43"},
        {1e30f, 3.9912560f, nullptr},
        {inf, 0, "0"},
        {-inf, 0, "0"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        fWidget->SetValue(c.given, true, true);
        EXPECT_NEAR(fWidget->Value(), c.stored, 1e-4);
        EXPECT_GE(fWidget->Value(), 0.0f);
        EXPECT_LT(fWidget->Value(), 2 * kPi);
        if (c.field) {
            EXPECT_STREQ(fWidget->NumberField()->Value(), c.field);
        }
        EXPECT_NEAR(PF_AngleKnob::WrapAngle(c.given), c.stored, 1e-6);
    }
}

TEST_F(PF_AngleTest, TypingInTheFieldTurnsTheKnobAndTheFieldShowsTheWrappedAngle)
{
    PF_TextControl* field = fWidget->NumberField();
    ClickAt(InWindow(field, field->Width() - 5, 5));
    ASSERT_TRUE(field->HasFocus());
    field->OnKeyDown(PF_Key::Home, 0, 0);
    field->OnKeyDown(PF_Key::End, kShift, 0);  // everything
    for (char key : std::string("450"))
        field->OnKeyDown(key, 0, key);
    EXPECT_NEAR(fWidget->Value(), kPi / 2, 1e-5);
    EXPECT_STREQ(field->Value(), "90");
    EXPECT_EQ(fLayer->fCodes.back(), kAngleMessage);
    EXPECT_TRUE(fWidget->HasValueChanged());

    // Emptied or unreadable: angle 0, and the field says so.
    field->SetValue("", false, false);
    fWidget->HandleMessage(std::make_unique<PF_Message>(PF_AngleWidget::kFieldMessage).get());
    EXPECT_EQ(fWidget->Value(), 0.0f);
    EXPECT_STREQ(field->Value(), "0");
    // Kept to a million degrees: the float nearest that many radians, wrapped as
    // Python's math.fmod(v, 2 * math.pi) wraps it. Forty digits read as infinity.
    for (const std::string& typed : {std::string("1e9"), "1" + std::string(40, '0')}) {
        field->SetValue(typed.c_str(), false, false);
        fWidget->HandleMessage(std::make_unique<PF_Message>(PF_AngleWidget::kFieldMessage).get());
        EXPECT_NEAR(Degrees(fWidget->Value()), 280.0257f, 1e-3) << typed << ": kept to a million degrees";
    }
}

// The field is rewritten as the user types only where the typed text does not
// read as the angle shown: a decimal point in progress stays.
TEST_F(PF_AngleTest, TypedFractionsOfADegreeReachTheKnob)
{
    const struct {
        const char* typed;
        float degrees;
        const char* shown;
    } cases[] = {
        {"12.5", 12.5f, "12.5"},
        {"0.25", 0.25f, "0.25"},
        {"370.5", 10.5f, "10.5"},
        {"1.234", 1.234f, "1.23"},
    };
    PF_TextControl* field = fWidget->NumberField();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fWidget->SetValue(0, false, false);
        ClickAt(InWindow(field, field->Width() - 5, 5));
        ASSERT_TRUE(field->HasFocus());
        field->OnKeyDown(PF_Key::Home, 0, 0);
        field->OnKeyDown(PF_Key::End, kShift, 0);  // everything
        for (char key : std::string(c.typed))
            field->OnKeyDown(key, 0, key);
        EXPECT_NEAR(Degrees(fWidget->Value()), c.degrees, 1e-3);
        EXPECT_STREQ(field->Value(), c.shown);
    }
}

TEST_F(PF_AngleTest, ThePointerSetsTheAngleAndShiftSnapsTo45Degrees)
{
    const struct {
        float pointerDegrees;
        unsigned int modifiers;
        float wantDegrees;
    } cases[] = {
        {270, 0, 270},       // straight below the centre
        {50, kShift, 45},    // snapped
        {90, 0, 90},
        {-100, kShift, 270},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointerDegrees);
        fLayer->fCodes.clear();
        const PF_Point at = OnKnob(c.pointerDegrees, 12);
        Down(at, c.modifiers);
        Up(at, c.modifiers);
        EXPECT_NEAR(Degrees(fWidget->Value()), c.wantDegrees, c.modifiers ? 1e-3 : 3.0);
        EXPECT_EQ(fLayer->fCodes, std::vector<int>({kAngleMessage, kAngleMessage})) << "press and release";
    }
    // A move without a button held changes nothing.
    const float before = fWidget->Value();
    fLayer->fCodes.clear();
    fWindow->OnMouseMove(OnKnob(0, 12), 0, nullptr);
    EXPECT_EQ(fWidget->Value(), before);
    EXPECT_TRUE(fLayer->fCodes.empty());
    // A drag sends on every step and rewrites the field each time.
    Down(OnKnob(0, 12));
    MoveHeld(OnKnob(180, 12));
    EXPECT_STREQ(fWidget->NumberField()->Value(), "180");
    Up(OnKnob(180, 12));
    EXPECT_EQ(fLayer->fCodes.size(), 3u);
}

TEST_F(PF_AngleTest, AnUnboundedKnobFollowsThePointerFromAnyAngle)
{
    fWidget->fMultiTurn = Knob()->fMultiTurn = true;
    const struct {
        float start;
        float nearby;  // the angle the pointer straight up gives near the start
    } cases[] = {
        {float(4 * M_PI), float(4.5 * M_PI)},
        {float(-6 * M_PI), float(-5.5 * M_PI)},
        {1e30f, 1e30f},  // far beyond the turns a float can tell apart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Knob()->SetValue(c.start, false, false);
        Down(OnKnob(90, 12));
        Up(OnKnob(90, 12));
        EXPECT_NEAR(Knob()->Value() / c.nearby, 1.0, 0.02);
    }
}

TEST_F(PF_AngleTest, TheWheelStepsFiveDegreesOrHalfOrDoubleWithModifiers)
{
    const struct {
        float distance;
        unsigned int modifiers;
        float wantDegrees;
    } cases[] = {
        {1, 0, 5}, {1, kCommand, 2.5f}, {1, kCommand | kShift, 10}, {1, kShift, 5}, {-1, 0, 355},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wantDegrees);
        fWidget->SetValue(0, false, false);
        fLayer->fCodes.clear();
        fWindow->OnMouseWheel(c.distance, OnKnob(0, 5), c.modifiers, nullptr);
        EXPECT_NEAR(Degrees(fWidget->Value()), c.wantDegrees, 1e-3);
        EXPECT_EQ(fLayer->fCodes, std::vector<int>({kAngleMessage}));
    }
}

TEST_F(PF_AngleTest, AWidgetWhoseMessageIsTheIdOfOneOfItsPartsSendsItOnce)
{
    for (const int id : {PF_AngleWidget::kKnobMessage, PF_AngleWidget::kFieldMessage}) {
        SCOPED_TRACE(id);
        fPanel->RemoveChild(fWidget);
        delete fWidget;
        fWidget = Add(new PF_AngleWidget(id, true));
        fWidget->DoLayout();
        fLayer->fCodes.clear();
        fWindow->OnMouseWheel(1, OnKnob(0, 5), 0, nullptr);
        EXPECT_NEAR(Degrees(fWidget->Value()), 5, 1e-3);
        EXPECT_EQ(fLayer->fCodes, std::vector<int>({id}));
    }
}

TEST_F(PF_AngleTest, ADisabledKnobIgnoresThePointerAndDrawsItsPointerInShadow)
{
    fWidget->SetValue(kPi / 2, true, false);
    // The two-pixel pointer straight up covers the column just left of the centre.
    const int x = Knob()->Width() / 2 - 1, y = Knob()->Height() / 2 - 8;
    EXPECT_EQ(PixelOf(Knob(), x, y), Opaque(PF_ColorOps::HighlightColor));
    fWidget->Enable(false);
    Knob()->RedrawWidget();
    EXPECT_EQ(PixelOf(Knob(), x, y), Opaque(PF_ColorOps::WidgetShadow));
    fLayer->fCodes.clear();
    Down(OnKnob(0, 12));
    Up(OnKnob(0, 12));
    fWindow->OnMouseWheel(1, OnKnob(0, 5), 0, nullptr);
    EXPECT_NEAR(fWidget->Value(), kPi / 2, 1e-6);
    EXPECT_TRUE(fLayer->fCodes.empty());
}

TEST_F(PF_AngleTest, ValuesComeFromNumbersTextsAndMessages)
{
    PF_Number number(1.5f);
    PF_String text("2.5");
    PF_Message message;
    message.Set("WidgetValue", "0.5");
    PF_String garbage("north");
    const struct {
        PF_Object* object;
        float radians;
    } cases[] = {{&number, 1.5f}, {&text, 2.5f}, {&message, 0.5f}, {&garbage, 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        fWidget->SetValue(1, false, false);
        fWidget->TakeObjectValueFrom(c.object, false, false);
        EXPECT_NEAR(fWidget->Value(), c.radians, 1e-5);
    }
    std::unique_ptr<PF_Message> value(fWidget->ValueForKey("WidgetValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(fWidget->ValueForKey("other"), nullptr);
}

TEST_F(PF_AngleTest, ACloneHasItsOwnKnobAndFieldAndTheSameAngle)
{
    fWidget->SetValue(1.0f, false, false);
    std::unique_ptr<PF_BaseWidget> copy(fWidget->Clone());
    auto* clone = static_cast<PF_AngleWidget*>(copy.get());
    EXPECT_NE(clone->Knob(), fWidget->Knob());
    EXPECT_NE(clone->NumberField(), fWidget->NumberField());
    EXPECT_NEAR(clone->Value(), 1.0f, 1e-6);
    EXPECT_EQ(clone->MessageId(), kAngleMessage);
    EXPECT_STREQ(clone->NumberField()->Value(), fWidget->NumberField()->Value());
    EXPECT_TRUE(clone->IsSubClassOf("PF_AngleWidget"));
    EXPECT_TRUE(clone->Knob()->IsSubClassOf("PF_BaseWidget"));
}

TEST_F(PF_AngleTest, ACopyOfADisabledWidgetIgnoresThePointerToo)
{
    fWidget->SetValue(kPi / 2, false, false);
    fWidget->Enable(false);
    auto* clone = Add(static_cast<PF_AngleWidget*>(fWidget->Clone()), 10, 60);
    clone->DoLayout();
    clone->InitBackground();
    EXPECT_FALSE(clone->NumberField()->IsEnabled());
    const int half = clone->Knob()->Width() / 2;
    const PF_Point right = InWindow(clone->Knob(), half + 12, half);
    fLayer->fCodes.clear();
    ClickAt(right);
    fWindow->OnMouseWheel(1, right, 0, nullptr);
    EXPECT_NEAR(clone->Value(), kPi / 2, 1e-6);
    EXPECT_TRUE(fLayer->fCodes.empty());
}

// A panel that rebuilds itself when the angle changes deletes the widget from
// inside the change it is making, by the knob or by typing.
TEST_F(PF_AngleTest, AWidgetDeletedByAnObserverOfItsAngleSendsNothingMore)
{
    struct Closer {
        static void Notify(PF_Object* object, const char*, void* context, PF_Message* change)
        {
            if (change->GetBool(PFKeyValueChangeNotificationIsPriorKey))
                return;
            auto* self = static_cast<Closer*>(context);
            object->RemoveKeyValueObserver(Notify, "WidgetValue", self);
            self->fPanel->RemoveChild(static_cast<PF_View*>(object));
            delete object;
            self->fClosed = true;
        }
        PF_View* fPanel;
        bool fClosed = false;
    };
    for (const bool byWheel : {true, false}) {
        SCOPED_TRACE(byWheel ? "wheel" : "typed");
        PF_TextControl* field = fWidget->NumberField();
        if (!byWheel) {
            ClickAt(InWindow(field, field->Width() - 5, 5));
            ASSERT_TRUE(field->HasFocus());
        }
        Closer closer{fPanel};
        fWidget->AddKeyValueObserver(Closer::Notify, PFKeyValueObservingOptionPrior, "WidgetValue", &closer);
        PF_MessageLog target;
        fWidget->fMessageTarget = &target;
        if (byWheel)
            fWindow->OnMouseWheel(1, OnKnob(0, 5), 0, nullptr);
        else
            field->OnKeyDown('7', 0, '7');
        EXPECT_TRUE(closer.fClosed);
        EXPECT_EQ(target.fCodes, std::vector<int>()) << "no message from a widget that is gone";
        fWidget = Add(new PF_AngleWidget(kAngleMessage, true));
        fWidget->DoLayout();
        fWidget->InitBackground();
    }
}

// The column form, which scripts make by default: the knob centred above the
// field, with no space between them, and a press on the knob still shown in
// the field.
TEST_F(PF_AngleTest, AColumnWidgetStacksTheKnobCentredAboveTheField)
{
    fPanel->RemoveChild(fWidget);
    delete fWidget;
    fWidget = Add(new PF_AngleWidget(kAngleMessage, false));
    fWidget->DoLayout();
    fWidget->InitBackground();
    const PF_Rect knob = Knob()->LayerFrame(), field = fWidget->NumberField()->LayerFrame();
    EXPECT_EQ(field.top, knob.bottom + 1);
    EXPECT_EQ(knob.left + knob.right, field.left + field.right) << "centred over the field";
    EXPECT_EQ(PF_Point(fWidget->Width(), fWidget->Height()),
              PF_Point(field.right - field.left + 1, field.bottom - knob.top + 1));
    ClickAt(OnKnob(90, 12));
    EXPECT_STREQ(fWidget->NumberField()->Value(), "90");
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({kAngleMessage, kAngleMessage}));
}
