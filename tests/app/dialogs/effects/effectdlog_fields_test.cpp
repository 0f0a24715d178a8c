// Every effect dialog's fields: the limits each one holds a typed value to
// (the refused text is corrected and OK refused once), what the fields show
// and where the values go.
#include "effectdlogfixture.h"

#include "pf_anglewidget.h"
#include "pf_textcontrol.h"
#include "ss_angledpen.h"
#include "ss_angledpendlog.h"
#include "ss_crayon.h"
#include "ss_crayondlog.h"
#include "ss_gradient.h"
#include "ss_gradientdlog.h"
#include "ss_halo.h"
#include "ss_halodlog.h"
#include "ss_shaded.h"
#include "ss_shadeddlog.h"
#include "ss_shadow.h"
#include "ss_shadowdlog.h"
#include "ss_sketchy.h"
#include "ss_sketchydlog.h"
#include "ss_soft.h"
#include "ss_softdlog.h"
#include "ss_splotchy.h"
#include "ss_splotchydlog.h"
#include "ss_spots.h"
#include "ss_spotsdlog.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The table multiplies stored lengths by this to get pixels back: effects hold lengths as
// fractions of the frame's height, so 8 pixels is kept as about 0.0333. It has to agree with the
// frame height the fixture gives the document, or every length expectation here shifts.
constexpr float kHeight = 240.0f;

// Casts the dialog down to its concrete class and calls the getter on it. The cast is unchecked,
// so Dialog must be the class that really runs for the effect being edited.
template <class Dialog>
PF_TextControl* FieldOf(StyleDlog* dialog, PF_TextControl* (Dialog::*field)() const)
{
    return (static_cast<Dialog*>(dialog)->*field)();
}

// One row of the table: the text typed into one field of one effect's dialog, and what must come
// of it. The id and the classes named in field and stored have to belong to the same effect,
// because both are reached through unchecked casts.
struct LimitCase {
    const char* name;
    int id;
    PF_TextControl* (*field)(StyleDlog*);
    const char* typed;
    bool refused;
    // Compared only when refused is true; in the accepted rows it merely documents the value.
    float shown;                      // the field's number after the first OK
    // Rows for quantities that are not lengths, the splotchy magnitude and the crayon density,
    // return the number as it is, without the factor kHeight.
    float (*stored)(M_ShapeStyle*);   // what the effect holds after OK, in pixels
    float expected;
};

// The lambda captures nothing, so it converts to the plain function pointer that LimitCase::field
// needs. DLOG is given once and serves both for the cast and for the getter.
#define FIELD(DLOG, GETTER) [](StyleDlog* d) { return FieldOf<DLOG>(d, &DLOG::GETTER); }

// Text is read first and limited afterwards, so whether unreadable text is refused depends on the
// field's range. An empty text, a lone sign, "+-5", "nan" and "0x10" all end as 0 in the soft
// blur, which accepts 0 without a beep, while "x" in the crayon width is refused and becomes the
// minimum 1. Reading stops at the first character that does not fit: "12abc" gives 12 and "1,5"
// gives 1. The splotchy magnitude is read as a whole number, so "1e400" gives 1 there, but in the
// soft blur it overflows and is held to 256.
const LimitCase kLimits[] = {
    {"angled pen radius", kShapeStyleAngledPen, FIELD(SS_AngledPenDlog, RadiusField), "12", true, 8,
     [](M_ShapeStyle* e) { return static_cast<SS_AngledPen*>(e)->fRadius * kHeight; }, 8},
    {"sketchy below", kShapeStyleSketchy, FIELD(SS_SketchyDlog, RadiusField), "0.05", true, 0.1f,
     [](M_ShapeStyle* e) { return static_cast<SS_Sketchy*>(e)->fBlurRadius * kHeight; }, 0.1f},
    {"sketchy above", kShapeStyleSketchy, FIELD(SS_SketchyDlog, RadiusField), "9", true, 8,
     [](M_ShapeStyle* e) { return static_cast<SS_Sketchy*>(e)->fBlurRadius * kHeight; }, 8},
    {"sketchy at the limit", kShapeStyleSketchy, FIELD(SS_SketchyDlog, RadiusField), "8", false, 8,
     [](M_ShapeStyle* e) { return static_cast<SS_Sketchy*>(e)->fBlurRadius * kHeight; }, 8},
    {"soft above", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "257", true, 256,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 256},
    {"soft at the limit", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "256", false, 256,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 256},
    {"soft below", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "-1", true, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft empty", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft too small for a double", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "1e-400", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft too large for a double", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "1e400", true, 256,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 256},
    {"sketchy too small for a double", kShapeStyleSketchy, FIELD(SS_SketchyDlog, RadiusField), "-1e-400", true, 0.1f,
     [](M_ShapeStyle* e) { return static_cast<SS_Sketchy*>(e)->fBlurRadius * kHeight; }, 0.1f},
    {"soft blanks", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), " 7 ", false, 7,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 7},
    {"soft plus minus", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "+-5", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft plus", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "+", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft minus", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "-", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft infinite", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "inf", true, 256,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 256},
    {"soft not a number", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "nan", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft too large below", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "-1e400", true, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft hexadecimal", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "0x10", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"soft comma", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "1,5", false, 1,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 1},
    {"soft trailing letters", kShapeStyleSoft, FIELD(SS_SoftDlog, BlurField), "12abc", false, 12,
     [](M_ShapeStyle* e) { return static_cast<SS_Soft*>(e)->fBlurRadius.value * kHeight; }, 12},
    {"splotchy magnitude plus minus", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, MagnitudeField), "+-5", true, 1,
     [](M_ShapeStyle* e) { return static_cast<float>(static_cast<SS_Splotchy*>(e)->fAmp); }, 1},
    {"splotchy magnitude trailing letters", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, MagnitudeField), "12abc", false, 12,
     [](M_ShapeStyle* e) { return static_cast<float>(static_cast<SS_Splotchy*>(e)->fAmp); }, 12},
    {"splotchy magnitude hexadecimal", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, MagnitudeField), "0x10", true, 1,
     [](M_ShapeStyle* e) { return static_cast<float>(static_cast<SS_Splotchy*>(e)->fAmp); }, 1},
    {"splotchy magnitude not a number", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, MagnitudeField), "nan", true, 1,
     [](M_ShapeStyle* e) { return static_cast<float>(static_cast<SS_Splotchy*>(e)->fAmp); }, 1},
    {"splotchy magnitude beyond a long long", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, MagnitudeField), "99999999999999999999", true, 128,
     [](M_ShapeStyle* e) { return static_cast<float>(static_cast<SS_Splotchy*>(e)->fAmp); }, 128},
    {"splotchy magnitude exponent", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, MagnitudeField), "1e400", false, 1,
     [](M_ShapeStyle* e) { return static_cast<float>(static_cast<SS_Splotchy*>(e)->fAmp); }, 1},
    {"splotchy magnitude", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, MagnitudeField), "129", true, 128,
     [](M_ShapeStyle* e) { return static_cast<float>(static_cast<SS_Splotchy*>(e)->fAmp); }, 128},
    {"splotchy scale", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, ScaleField), "0", true, 1,
     [](M_ShapeStyle* e) { return static_cast<SS_Splotchy*>(e)->fScale * kHeight; }, 1},
    {"splotchy fractional scale", kShapeStyleSplotchy, FIELD(SS_SplotchyDlog, ScaleField), "12.5", false, 12.5f,
     [](M_ShapeStyle* e) { return static_cast<SS_Splotchy*>(e)->fScale * kHeight; }, 12.5f},
    {"shaded offset 0", kShapeStyleShaded, FIELD(SS_ShadedDlog, OffsetField), "0", true, 1,
     [](M_ShapeStyle* e) { return static_cast<SS_Shaded*>(e)->fOffset.value * kHeight; }, 1},
    {"shaded offset 300", kShapeStyleShaded, FIELD(SS_ShadedDlog, OffsetField), "300", true, 256,
     [](M_ShapeStyle* e) { return static_cast<SS_Shaded*>(e)->fOffset.value * kHeight; }, 256},
    {"shaded blur -2", kShapeStyleShaded, FIELD(SS_ShadedDlog, BlurField), "-2", true, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Shaded*>(e)->fBlur.value * kHeight; }, 0},
    {"shaded blur 999", kShapeStyleShaded, FIELD(SS_ShadedDlog, BlurField), "999", true, 256,
     [](M_ShapeStyle* e) { return static_cast<SS_Shaded*>(e)->fBlur.value * kHeight; }, 256},
    {"shadow offset -5", kShapeStyleShadow, FIELD(SS_ShadowDlog, OffsetField), "-5", true, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Shadow*>(e)->fOffset.value * kHeight; }, 0},
    {"shadow offset 400", kShapeStyleShadow, FIELD(SS_ShadowDlog, OffsetField), "400", true, 256,
     [](M_ShapeStyle* e) { return static_cast<SS_Shadow*>(e)->fOffset.value * kHeight; }, 256},
    {"shadow offset empty", kShapeStyleShadow, FIELD(SS_ShadowDlog, OffsetField), "", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Shadow*>(e)->fOffset.value * kHeight; }, 0},
    {"halo radius 0", kShapeStyleHalo, FIELD(SS_HaloDlog, RadiusField), "0", true, 1,
     [](M_ShapeStyle* e) { return static_cast<SS_Halo*>(e)->fHaloRadius.value * kHeight; }, 1},
    {"halo radius 45", kShapeStyleHalo, FIELD(SS_HaloDlog, RadiusField), "45", true, 30,
     [](M_ShapeStyle* e) { return static_cast<SS_Halo*>(e)->fHaloRadius.value * kHeight; }, 30},
    {"halo blur empty", kShapeStyleHalo, FIELD(SS_HaloDlog, BlurField), "", false, 0,
     [](M_ShapeStyle* e) { return static_cast<SS_Halo*>(e)->fBlurRadius.value * kHeight; }, 0},
    {"crayon width 200", kShapeStyleCrayon, FIELD(SS_CrayonDlog, LineWidthField), "200", true, 128,
     [](M_ShapeStyle* e) { return static_cast<SS_Crayon*>(e)->fLineWidth.value * kHeight; }, 128},
    {"crayon width 0", kShapeStyleCrayon, FIELD(SS_CrayonDlog, LineWidthField), "0", true, 1,
     [](M_ShapeStyle* e) { return static_cast<SS_Crayon*>(e)->fLineWidth.value * kHeight; }, 1},
    {"crayon width letter", kShapeStyleCrayon, FIELD(SS_CrayonDlog, LineWidthField), "x", true, 1,
     [](M_ShapeStyle* e) { return static_cast<SS_Crayon*>(e)->fLineWidth.value * kHeight; }, 1},
    {"crayon density 1.5", kShapeStyleCrayon, FIELD(SS_CrayonDlog, DensityField), "1.5", true, 1,
     [](M_ShapeStyle* e) { return static_cast<SS_Crayon*>(e)->fDensity.value; }, 1},
    {"spots length 1", kShapeStyleSpots, FIELD(SS_SpotsDlog, SpotLengthField), "1", true, 2,
     [](M_ShapeStyle* e) { return static_cast<SS_Spots*>(e)->fSpotLength * kHeight; }, 2},
    {"spots spacing 3", kShapeStyleSpots, FIELD(SS_SpotsDlog, WidthSpacingField), "3", true, 4,
     [](M_ShapeStyle* e) { return static_cast<SS_Spots*>(e)->fWidthSpacing * kHeight; }, 4},
    {"spots spacing 2000", kShapeStyleSpots, FIELD(SS_SpotsDlog, LengthSpacingField), "2000", true, 1024,
     [](M_ShapeStyle* e) { return static_cast<SS_Spots*>(e)->fLengthSpacing * kHeight; }, 1024},
    {"spots width empty", kShapeStyleSpots, FIELD(SS_SpotsDlog, SpotWidthField), "", true, 2,
     [](M_ShapeStyle* e) { return static_cast<SS_Spots*>(e)->fSpotWidth * kHeight; }, 2},
};

// The field's number, read in the C locale whatever the process's locale.
float Number(PF_TextControl* field)
{
    const char* text = field->Value();
    // from_chars leaves the value untouched when it finds no number, so unreadable text comes back
    // as this figure, which no row expects, instead of passing for a 0.
    float value = -12345.0f;
    // Only the start of the text has to be a number: "8abc" would also give 8. A leading blank, on
    // the other hand, makes the reading fail.
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

}  // namespace

// Adds nothing to the fixture but gives these tests a suite name of their own.
class EffectDlogFieldsTest : public EffectDlogTest {};

// Each row makes a new effect, types its text and presses OK. A refused text must beep once and
// leave the corrected number in the field, after which a second OK goes through; an accepted text
// must go through at the first OK with no beep.
TEST_F(EffectDlogFieldsTest, ATypedValueOutsideItsLimitsIsCorrectedAndOKRefusedOnce)
{
    for (const LimitCase& c : kLimits) {
        // All rows share the same assertions, so this puts the row's name into a failure message.
        SCOPED_TRACE(c.name);
        std::unique_ptr<M_ShapeStyle> effect(M_ShapeStyle::Create(c.id));
        // The count is taken for each row because only the difference matters; beeps from earlier
        // rows must not be charged to this one.
        const int beeps = BeepCount();
        EditInside(effect.get(), [&](StyleDlog* dialog) {
            PF_TextControl* field = c.field(dialog);
            // Unlike Type(), this hands the dialog no change message afterwards, so it is the OK
            // that has to deal with the raw text.
            field->SetValue(c.typed, true, false);
            PressOK(dialog);
            EXPECT_EQ(BeepCount() - beeps, c.refused ? 1 : 0);
            if (c.refused) {
                EXPECT_NEAR(Number(field), c.shown, 1e-4f) << field->Value();
                // Done only after a refusal, when the dialog is still open. The beep count staying
                // at 1 shows that the corrected value is itself within the limits.
                PressOK(dialog);
                EXPECT_EQ(BeepCount() - beeps, 1);
            }
        });
        // Read once the dialog has finished, so this is what OK left in the effect itself. The
        // tolerance covers the float rounding of a length divided by the height and multiplied
        // again.
        EXPECT_NEAR(c.stored(effect.get()), c.expected, 1e-3f);
    }
}

// Here the correction comes from the change message, before any OK: 12 is brought down to 8 in the
// field, in the dialog's own fEditStyle and in the pen being edited.
TEST_F(EffectDlogFieldsTest, ThePreviewUsesTheCorrectedValue)
{
    SS_AngledPen pen;
    EditInside(&pen, [&](StyleDlog* dialog) {
        auto* pens = static_cast<SS_AngledPenDlog*>(dialog);
        Type(dialog, pens->RadiusField(), "12");
        EXPECT_STREQ(pens->RadiusField()->Value(), "8");
        EXPECT_NEAR(pens->fEditStyle.fRadius * kHeight, 8.0f, 1e-4f);
        EXPECT_NEAR(pen.fRadius * kHeight, 8.0f, 1e-4f);  // applied live
        PressCancel(dialog);
    });
}

// Default settings are compared as exact text, so a stored fraction such as 16/240 must appear as
// "16", with no rounding digits behind it.
TEST_F(EffectDlogFieldsTest, TheFieldsShowTheSettingsInPixelsOfTheFrame)
{
    SS_Spots spots;
    EditInside(&spots, [&](StyleDlog* dialog) {
        auto* d = static_cast<SS_SpotsDlog*>(dialog);
        EXPECT_STREQ(d->SpotLengthField()->Value(), "16");
        EXPECT_STREQ(d->SpotWidthField()->Value(), "4");
        EXPECT_STREQ(d->LengthSpacingField()->Value(), "32");
        EXPECT_STREQ(d->WidthSpacingField()->Value(), "8");
        // The knob works in radians; this is a quarter of pi, or 45 degrees.
        EXPECT_NEAR(d->AngleWidget()->Value(), 0.7853982f, 1e-5f);
        PressCancel(dialog);
    });
    SS_Splotchy splotchy;
    EditInside(&splotchy, [&](StyleDlog* dialog) {
        EXPECT_STREQ(static_cast<SS_SplotchyDlog*>(dialog)->ScaleField()->Value(), "32");
        // The magnitude is shown as stored and does not scale with the frame, unlike the scale
        // field above.
        EXPECT_STREQ(static_cast<SS_SplotchyDlog*>(dialog)->MagnitudeField()->Value(), "24");
        PressCancel(dialog);
    });
    SS_Shaded shaded;
    EditInside(&shaded, [&](StyleDlog* dialog) {
        EXPECT_STREQ(static_cast<SS_ShadedDlog*>(dialog)->OffsetField()->Value(), "8");
        PressCancel(dialog);
    });
}

TEST_F(EffectDlogFieldsTest, TheTwoColourGradientKeysItsEditsAtTheDocumentsFrame)
{
    // The frame must be set before the dialog opens, since the edit is expected to be keyed at it.
    fDoc.SetCurFrame(12, false, kMuteHonoured);
    SS_Gradient gradient;
    EditInside(&gradient, [&](StyleDlog* dialog) {
        auto* d = static_cast<SS_GradientDlog*>(dialog);
        // Setting the knob and then sending the change message stands in for a user turning it.
        d->AngleWidget()->SetValue(1.0f, true, false);
        Changed(dialog);
        PressOK(dialog);
    });
    // An assertion that ends the test, because the next line reads the second key and would
    // otherwise look at one that may not exist.
    ASSERT_EQ(gradient.fAngle.fNumKeys, 2);
    EXPECT_EQ(gradient.fAngle.fWhen[1], 12);
    EXPECT_NEAR(gradient.fAngle.GetValue(12), 1.0f, 1e-5f);
    // Frame 0 keeps the default angle, one and a half pi: the edit adds a key at frame 12 and does
    // not overwrite the first one.
    EXPECT_NEAR(gradient.fAngle.GetValue(0), 4.712389f, 1e-5f);
    // The colour was not touched in the dialog, yet its last key is at frame 12 too, so OK keys
    // more than the control that was changed.
    EXPECT_EQ(gradient.fColor1.fWhen[gradient.fColor1.fNumKeys - 1], 12);
}

// Angles outside 0 to two pi are wrapped by a whole turn when stored, not cut off at the ends of
// the range.
TEST_F(EffectDlogFieldsTest, KnobAnglesAreStoredWithinOneTurn)
{
    struct Case {
        float knob;
        float stored;
    };
    // Worked out, -1 becomes about 5.2832 and 7 becomes about 0.7168, while 2 is already within
    // the turn and stays as it is.
    const Case cases[] = {{-1.0f, 6.2831855f - 1.0f}, {7.0f, 7.0f - 6.2831855f}, {2.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        // A new effect for each angle, so that a value left by the previous case cannot satisfy
        // the check.
        SS_Spots spots;
        EditInside(&spots, [&](StyleDlog* dialog) {
            PF_AngleWidget* knob = static_cast<SS_SpotsDlog*>(dialog)->AngleWidget();
            knob->SetValue(c.knob, true, false);
            Changed(dialog);
            PressOK(dialog);
        });
        EXPECT_NEAR(spots.fAngle, c.stored, 1e-5f);
    }
}
