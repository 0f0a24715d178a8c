// The character wizard's record, preset files, skeleton, primitives and walk.
#include "characterwizard.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "patchlayer.h"
#include "pf_message.h"
#include "zavoconsole.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// A view's bone layer with the skeleton built and posed.
struct View {
    // The four calls run in this order because the later ones work on what the earlier ones left
    // in the wizard. Later calls such as CreateWalkCycle and SetBoneFrame take no skeleton and
    // reach the bones through wizard.fBones, so the View has to outlive every use of those
    // pointers.
    View(CharacterWizard& wizard, CharacterDirection direction, ZavoDoc* doc)
    {
        wizard.ComputeMeasures(doc);
        wizard.BuildBoneHierarchy(layer.Skeleton());
        wizard.PoseView(direction);
        wizard.ConstrainView(direction);
    }
    // The layer is declared below the constructor but is built before the constructor's body runs,
    // so Skeleton() can already be called there.
    BoneLayer layer;
};

// The process id keeps test processes that run side by side out of each other's files. Within one
// process the same name gives the same path again, so a caller removes its file when done.
std::string TempPath(const char* name)
{
    return std::string(testing::TempDir()) + "/wizard-" + std::to_string(getpid()) + "-" + name;
}

// Alpha counts as much as the three colour channels, so a half-clear skin colour of alpha 128 does
// not match the same colour at alpha 255.
bool SameColour(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// An open curve of three selected points: two joined segments.
void DrawSelectedStroke(M_Mesh* mesh)
{
    PF_Vector2 points[] = {{0, 0}, {1, 0}, {2, 1}};
    // AddLonePoint starts the curve and AppendPoint extends it, which leaves the two ends
    // unjoined. Callers then hand the mesh to CreateShape without a list of points, so the
    // selection set below marks what the shape is made of.
    mesh->AddLonePoint(points[0], 0);
    mesh->AppendPoint(points[1], 0);
    mesh->AppendPoint(points[2], 0);
    for (int i = 0; i < mesh->CountPoints(); ++i)
        mesh->Point(i)->fSelected = true;
}

}  // namespace

TEST(CharacterParameters, ANewRecordHoldsTheBoySpikyPresetWithinItsRanges)
{
    CharacterWizard wizard;
    EXPECT_STREQ(wizard.Name.Buffer(), "Boy");
    EXPECT_EQ(wizard.CharacterType, 2);
    EXPECT_EQ(wizard.PantsType, 2);
    EXPECT_EQ(wizard.ShirtType, 1);
    EXPECT_FLOAT_EQ(wizard.TorsoHeight.value, 0.314f);
    EXPECT_FLOAT_EQ(wizard.ArmMuscles.maximum, 2.39f);
    EXPECT_FLOAT_EQ(wizard.FacialVerticalCorrection.minimum, -0.25f);
    EXPECT_EQ(wizard.SkinColor.r, 243);
    // The table pairs a key with a pointer to the member it names, so a parameter added to the
    // table is checked here with no further work. The first expectation demands a range that is
    // not empty.
    for (const auto& parameter : CharacterWizard::FloatParameters()) {
        const CharacterParameter& p = wizard.*parameter.member;
        SCOPED_TRACE(parameter.key);
        EXPECT_LT(p.minimum, p.maximum);
        EXPECT_GE(p.value, p.minimum);
        EXPECT_LE(p.value, p.maximum);
    }
    // This comes after the loop because the mannequin breaks the rule the loop checks: its neck
    // width lies above its own maximum. Code that handles a mannequin cannot count on values being
    // in range.
    wizard.InitializeMannequin();
    EXPECT_FLOAT_EQ(wizard.NeckWidth.value, 1.0f);  // above its range, as the mannequin has it
}

TEST(CharacterPresets, APresetFileReadsBackWhatWasWrittenAndNumbersStayInTheCLocale)
{
    // The name that setlocale returns may be overwritten by the next call, so it is copied into a
    // string before the locale is changed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // If the locale is not installed the call returns null and changes nothing, and the test goes
    // on in the current locale. With it, plain number formatting would write a decimal comma.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed; the suite's de_DE run covers the rest
    CharacterWizard wizard;
    wizard.InitializePreset(CharacterWizard::kCreaturePreset);
    wizard.FacialVerticalCorrection.value = -0.12f;
    // Seven decimals are more than the text form holds. With the six decimals seen in the file
    // this becomes 0.123457, off by about 3e-7, which is why the comparison below allows 1e-6.
    wizard.StepHeight.value = 0.1234567f;
    wizard.Name = "Gruff \"the\" C:\\ one\n\tof two lines";  // quotes, a backslash, a line break
    PF_Message message;
    wizard.WritePreset("My creature", &message);
    const std::string path = TempPath("preset");
    ASSERT_TRUE(message.Save(path.c_str()));
    // The locale is put back once the file is written, so writing is tested under the comma locale
    // and reading under the one the process started with.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // A literal text is compared rather than a number, since a decimal comma written and read
    // under the same locale would otherwise pass unnoticed.
    EXPECT_EQ(std::string(message.GetString("FacialVerticalCorrection").Buffer()), "-0.120000");

    PF_Message loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    std::remove(path.c_str());
    CharacterWizard other;
    other.ReadPreset(loaded, nullptr);
    EXPECT_STREQ(loaded.GetString("PresetName").Buffer(), "My creature");
    // A new record starts with type 2, so the 4 of the creature can have come from nowhere but the
    // file.
    EXPECT_EQ(other.CharacterType, 4);
    EXPECT_STREQ(other.Name.Buffer(), wizard.Name.Buffer());
    EXPECT_EQ(other.SkinColor.g, 159);
    for (const auto& parameter : CharacterWizard::FloatParameters()) {
        SCOPED_TRACE(parameter.key);
        EXPECT_NEAR((other.*parameter.member).value, (wizard.*parameter.member).value, 1e-6f);
    }
}

TEST(CharacterPresets, MissingKeysKeepTheirValuesButPartDocumentsAreReset)
{
    CharacterWizard wizard;
    // Both documents live on the stack and the wizard merely points at them, so a read that clears
    // the pointers must not delete what they point to.
    ZavoDoc hands, head;
    wizard.fHandDoc = &hands;
    wizard.fHeadDoc = &head;
    const float torso = wizard.TorsoHeight.value;
    PF_Message message;
    message.Set("PresetName", "Small head");
    message.Set("HeadHeight", 0.15f);
    // The callback stands between the preset and the part documents: it gets two strings and
    // returns the document to use. Here it finds none, so pointers set before the read must end up
    // null as well, or the figure would keep the hands and head of the preset before it.
    wizard.ReadPreset(message, [](const char*, const char*) -> ZavoDoc* { return nullptr; });
    EXPECT_FLOAT_EQ(wizard.HeadHeight.value, 0.15f);
    EXPECT_FLOAT_EQ(wizard.TorsoHeight.value, torso);
    for (ZavoDoc* doc : {wizard.fHandDoc, wizard.fFeetDoc, wizard.fHeadDoc, wizard.fMouthDoc, wizard.fEyesDoc,
                         wizard.fNoseDoc, wizard.fHeadPropDoc})
        EXPECT_EQ(doc, nullptr);
}

TEST(CharacterPresets, OutOfRangeAndBrokenValuesFromAFileAreKeptWithinTheRanges)
{
    struct Case {
        const char* key;
        const char* text;
        float expected;
    } const cases[] = {
        {"StepDistance", "1.5", 0.75f},   // longer than the leg
        {"HeadHeight", "0", 0.1f},        // would divide by nothing
        {"TorsoHeight", "-3", 0.1f},
        {"LegLength", "nan", 0.423f},     // not a number: unchanged
        {"StepsPerSecond", "abc", 2.5f},
        {"ArmMuscles", "99", 2.39f},
    };
    // A fresh wizard for each case matters for the two texts that are no numbers: their expected
    // results, 0.423 and 2.5, are the values a new record starts with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CharacterWizard wizard;
        PF_Message message;
        message.Set(c.key, c.text);
        wizard.ReadPreset(message, nullptr);
        // The value is found through the key table, so the expectation runs when a case's key is
        // spelt exactly as in the table.
        for (const auto& parameter : CharacterWizard::FloatParameters()) {
            if (std::string(parameter.key) == c.key) {
                EXPECT_FLOAT_EQ((wizard.*parameter.member).value, c.expected);
            }
        }
    }
    // LineWidth is a plain float and PantsType a plain int, so neither is in the table of ranged
    // parameters and both are checked by name. A width of 300 ends at 255.
    CharacterWizard wizard;
    PF_Message message;
    message.Set("LineWidth", "300");
    message.Set("PantsType", 7);
    wizard.ReadPreset(message, nullptr);
    EXPECT_FLOAT_EQ(wizard.LineWidth, 255.0f);
    EXPECT_EQ(wizard.PantsType, 2);
    // A type that is no number keeps the figure; one past the int range ends at its end.
    const struct {
        const char* text;
        int expected;
    } types[] = {{"boy", 2}, {"", 2}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    // An out-of-range CharacterType is cut to the int range but not turned into a known figure:
    // 99999999999 is kept as INT_MAX. Code that branches on the type therefore has to cope with
    // values that name no figure.
    for (const auto& type : types) {
        CharacterWizard figure;
        PF_Message preset;
        preset.Set("CharacterType", type.text);
        figure.ReadPreset(preset, nullptr);
        EXPECT_EQ(figure.CharacterType, type.expected) << type.text;
    }
}

TEST(CharacterPresets, TypedNamesLoseTheCharactersFilesCannotHoldAndAreCutBetweenCharacters)
{
    struct Case {
        const char* typed;
        const char* stored;
    } const cases[] = {
        {"My \"best\": boy?", "My best boy"},
        {"a/b\\c!d*e<f>g", "abcdefg"},
        {"\":?", ""},
    };
    // Dropped characters leave no gap or substitute, so the spaces and the order of the rest stay
    // as typed. A name made of nothing but such characters comes back empty, which callers have to
    // expect.
    for (const Case& c : cases)
        EXPECT_STREQ(CharacterWizard::CleanPresetName(c.typed).Buffer(), c.stored) << c.typed;
    // 63 letters and a two-byte character: the character does not fit and is dropped whole.
    const std::string longName = std::string(63, 'a') + "\xC3\xA9";
    // The typed name is 65 bytes long. A plain cut after 64 bytes would keep the first byte of the
    // last character without its second and so leave broken UTF-8, hence the result of 63 bytes.
    EXPECT_EQ(std::string(CharacterWizard::CleanPresetName(longName.c_str()).Buffer()), std::string(63, 'a'));
}

TEST(CharacterBones, ProportionsBecomeFractionsAndBoneLengths)
{
    CharacterWizard wizard;
    wizard.HeadHeight.value = 2;
    wizard.TorsoHeight.value = 3;
    wizard.LegLength.value = 5;
    ZavoDoc doc;
    // The constructor runs ComputeMeasures, which divides the three heights by their sum: 2 + 3 +
    // 5 is 10, giving 0.2, 0.3 and 0.5. The heights are thus proportions, and doubling all three
    // would change nothing here.
    View view(wizard, DIRECTION_FRONT, &doc);
    EXPECT_FLOAT_EQ(wizard.fHeadFraction, 0.2f);
    EXPECT_FLOAT_EQ(wizard.fTorsoFraction, 0.3f);
    EXPECT_FLOAT_EQ(wizard.fLegFraction, 0.5f);
    M_Skeleton* skeleton = view.layer.Skeleton();
    // The numbers used from here on are positions in the skeleton, not BoneRole values. Elsewhere
    // fBoneIDs turns a role into such a position.
    ASSERT_EQ(skeleton->CountBones(), 19);
    const float lengths[] = {0.2f, 0.1f, 0.1f, 0.2f};  // Root, Pelvis, Abdomen, Torso
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(skeleton->Bone(i)->fLength, lengths[i], 1e-6f) << i;
    M_Bone* head = skeleton->Bone(18);
    EXPECT_STREQ(head->Name().Buffer(), "Head");
    EXPECT_EQ(head->fParent, 3);
    // A child's position is measured along its parent. The torso is 0.2 long, so a head at 0.25
    // starts 0.05 beyond the torso's tip.
    EXPECT_NEAR(head->fAnimPos.GetValue(0).x, 0.25f, 1e-6f);
    EXPECT_STREQ(skeleton->Bone(0)->Name().Buffer(), "Root");
    EXPECT_STREQ(skeleton->Bone(11)->Name().Buffer(), "Hand R");
    EXPECT_EQ(skeleton->Bone(16)->fParent, 15);
    EXPECT_EQ(skeleton->fBindingMode, 1);
}

TEST(CharacterBones, PhysicsRadiiGrowByTheFourthRootOfTheLength)
{
    CharacterWizard wizard;
    wizard.HandLength.value = 0.25f;
    ZavoDoc doc;
    View view(wizard, DIRECTION_FRONT, &doc);
    // Entry 1 of fArmWidths is the elbow and entry 2 the wrist. The expected radius divides the
    // wrist by the fourth root of 0.001, about 0.178, and so comes to some 5.6 times the wrist's
    // width.
    const float wrist = wizard.fArmWidths[2];
    EXPECT_NEAR(wizard.fBones[CharacterWizard::kHandL]->fPhysicsRadius, wrist / std::pow(0.001f, 0.25f), 1e-5f);
    // The elbow follows the muscles only below 1.
    EXPECT_FLOAT_EQ(wizard.fArmWidths[1], 0.75f * wizard.ArmWidth.value);
    wizard.ArmMuscles.value = 0.5f;
    // The widths are derived values that do not follow a changed parameter by themselves, so the
    // measures have to be computed again. With muscles at 0.5 the elbow drops from 0.75 to 0.375
    // of the arm's width.
    wizard.ComputeMeasures(&doc);
    EXPECT_FLOAT_EQ(wizard.fArmWidths[1], 0.75f * wizard.ArmWidth.value * 0.5f);
}

TEST(CharacterBones, TurnedViewsHaveEqualShouldersHalfATurnApart)
{
    for (CharacterDirection d : {DIRECTION_FRONT_34, DIRECTION_SIDE, DIRECTION_BACK_34}) {
        SCOPED_TRACE(d);
        CharacterWizard wizard;
        ZavoDoc doc;
        View view(wizard, d, &doc);
        M_Bone* left = wizard.fBones[CharacterWizard::kShoulderL];
        M_Bone* right = wizard.fBones[CharacterWizard::kShoulderR];
        EXPECT_FLOAT_EQ(left->fLength, right->fLength);
        const float difference = right->fAnimAngle.GetValue(0) - left->fAnimAngle.GetValue(0);
        EXPECT_NEAR(std::fabs(difference), kPi, 1e-5f);
        // The absolute difference above would also accept swapped shoulders, so the sign is
        // checked on its own: the right shoulder lies half a turn above the left one in the front
        // three-quarter and side views, and half a turn below it in the back three-quarter view.
        EXPECT_LT(difference * (d == DIRECTION_BACK_34 ? 1 : -1), 0);
    }
}

// Facing the camera the two sides of the body mirror each other, in their rest
// angles and in their joint limits; turned, the limbs past the shoulder and
// the hip share them, but for the side view's shoulders.
TEST(CharacterBones, LeftAndRightLimbsMirrorFacingAndMatchTurned)
{
    using W = CharacterWizard;
    const std::pair<int, int> limbs[] = {{W::kShoulderL, W::kShoulderR}, {W::kUpperArmL, W::kUpperArmR},
                                         {W::kForearmL, W::kForearmR},   {W::kHandL, W::kHandR},
                                         {W::kThighL, W::kThighR},       {W::kShinL, W::kShinR},
                                         {W::kFootL, W::kFootR}};
    for (CharacterDirection d :
         {DIRECTION_FRONT, DIRECTION_BACK, DIRECTION_FRONT_34, DIRECTION_SIDE, DIRECTION_BACK_34}) {
        CharacterWizard wizard;
        ZavoDoc doc;
        View view(wizard, d, &doc);
        const bool facing = d == DIRECTION_FRONT || d == DIRECTION_BACK;
        for (const auto& [leftRole, rightRole] : limbs) {
            SCOPED_TRACE(testing::Message() << "view " << d << ", bone " << leftRole);
            M_Bone* left = wizard.fBones[leftRole];
            M_Bone* right = wizard.fBones[rightRole];
            EXPECT_EQ(left->fConstraints, right->fConstraints);
            // In this list the forearms of the two facing views are the one pair without joint
            // limits; turned views limit all of them.
            EXPECT_EQ(left->fConstraints, !facing || leftRole != W::kForearmL);
            if (facing) {
                EXPECT_FLOAT_EQ(left->fAnimAngle.GetValue(0), -right->fAnimAngle.GetValue(0));
                // Mirroring a range swaps its ends as well as their signs. In the back view the
                // left hand may move from -40 to 120 degrees, so the right hand gets -120 to 40.
                EXPECT_FLOAT_EQ(left->fMinConstraint, -right->fMaxConstraint);
                EXPECT_FLOAT_EQ(left->fMaxConstraint, -right->fMinConstraint);
            } else if (leftRole != W::kShoulderL && leftRole != W::kUpperArmL) {
                // Shoulders and upper arms are left out because the turned shoulders point
                // opposite ways and the upper arms make up for it, so neither pair shares an
                // angle.
                EXPECT_FLOAT_EQ(left->fAnimAngle.GetValue(0), right->fAnimAngle.GetValue(0));
            }
            // The side view gives its two shoulders different ranges, -20 to 45 degrees on the
            // left and -90 to 10 on the right, so they are the one pair not compared here.
            if (!facing && (d != DIRECTION_SIDE || leftRole != W::kShoulderL)) {
                EXPECT_FLOAT_EQ(left->fMinConstraint, right->fMinConstraint);
                EXPECT_FLOAT_EQ(left->fMaxConstraint, right->fMaxConstraint);
            }
        }
        EXPECT_FALSE(wizard.fBones[W::kRoot]->fConstraints);
        // The y of a thigh's position is its offset across the pelvis. The two hips sit at
        // opposite offsets in all five views, including the turned ones where the distance between
        // them shrinks.
        EXPECT_FLOAT_EQ(wizard.fBones[W::kThighL]->fAnimPos.GetValue(0).y,
                        -wizard.fBones[W::kThighR]->fAnimPos.GetValue(0).y);
    }
}

// The rest pose and the joint limits of the facing views, bone by bone, in
// degrees; a limit of 0, 0 is none.
TEST(CharacterBones, FacingViewsStandInTheirRestPoseWithinTheirLimits)
{
    using W = CharacterWizard;
    // Within a row the back view comes before the front view, both for the angles and for the
    // limits. The order of the rows does not matter, since each names its role.
    const struct Row {
        int role;
        float backAngle, frontAngle;
        float backLimits[2], frontLimits[2];
    } rows[] = {
        {W::kRoot, 180, 180, {0, 0}, {0, 0}},          {W::kPelvis, 90, 90, {-20, 20}, {-20, 20}},
        {W::kAbdomen, -90, -90, {-20, 20}, {-20, 20}}, {W::kTorso, 0, 0, {-70, 70}, {-70, 70}},
        {W::kHead, 0, 0, {-70, 70}, {-70, 70}},        {W::kShoulderL, 90, -90, {-10, 10}, {-10, 10}},
        {W::kUpperArmL, 60, -60, {-150, 150}, {-150, 150}}, {W::kForearmL, 40, -40, {0, 0}, {0, 0}},
        {W::kHandL, -6, 6, {-40, 120}, {-120, 40}},    {W::kShoulderR, -90, 90, {-10, 10}, {-10, 10}},
        {W::kUpperArmR, -60, 60, {-150, 150}, {-150, 150}}, {W::kForearmR, -40, 40, {0, 0}, {0, 0}},
        {W::kHandR, 6, -6, {-120, 40}, {-40, 120}},    {W::kThighL, -7, 7, {-70, 70}, {-70, 70}},
        {W::kShinL, 15, -15, {-10, 160}, {-160, 10}},  {W::kFootL, -140, 70, {-20, 120}, {-40, 70}},
        {W::kThighR, 7, -7, {-70, 70}, {-70, 70}},     {W::kShinR, -15, 15, {-160, 10}, {-10, 160}},
        {W::kFootR, 140, -70, {-120, 20}, {-70, 40}},
    };
    const float toRadians = kPi / 180;
    for (CharacterDirection d : {DIRECTION_BACK, DIRECTION_FRONT}) {
        CharacterWizard wizard;
        ZavoDoc doc;
        View view(wizard, d, &doc);
        const bool back = d == DIRECTION_BACK;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "view " << d << ", bone " << row.role);
            M_Bone* bone = wizard.fBones[row.role];
            EXPECT_NEAR(bone->fAnimAngle.GetValue(0), (back ? row.backAngle : row.frontAngle) * toRadians, 1e-5f);
            // The limits are offsets from the rest angle, not angles of the bone itself. The left
            // foot seen from the back rests at -140 degrees with limits of -20 and 120, a range
            // its own rest angle would not fit into.
            const float* limits = back ? row.backLimits : row.frontLimits;
            EXPECT_EQ(bone->fConstraints, limits[0] != limits[1]);
            if (!bone->fConstraints)
                continue;
            EXPECT_NEAR(bone->fMinConstraint, limits[0] * toRadians, 1e-5f);
            EXPECT_NEAR(bone->fMaxConstraint, limits[1] * toRadians, 1e-5f);
        }
        const float hip = 0.5f * wizard.HipWidth.value;
        // The left hip changes sides between the views because the figure turns round while the
        // layer's axes stay put. A wrong sign here would cross the legs.
        EXPECT_FLOAT_EQ(wizard.fBones[W::kThighL]->fAnimPos.GetValue(0).y, back ? -hip : hip);
        EXPECT_FLOAT_EQ(wizard.fBones[W::kUpperArmL]->fAnimPos.GetValue(0).x, 0.5f * wizard.ShoulderWidth.value);
        // A foot placed at the full length of the shin starts exactly at the ankle, so the two
        // bones join without a gap.
        EXPECT_FLOAT_EQ(wizard.fBones[W::kFootR]->fAnimPos.GetValue(0).x, wizard.fBones[W::kShinR]->fLength);
    }
}

// Turned views: the limbs below the shoulders and hips share one pose, the
// hips sit where the camera sees them, and each view has its own limits.
TEST(CharacterBones, TurnedViewsPoseTheLimbsAlikeAndSeeTheHipsTurned)
{
    using W = CharacterWizard;
    const float toRadians = kPi / 180;
    const struct {
        int role;
        float angle;
        float threeQuarter[2], side[2];
    } rows[] = {
        {W::kForearmL, 35, {-30, 140}, {-30, 140}}, {W::kHandL, 10, {-70, 70}, {-70, 70}},
        {W::kThighL, 6, {-50, 150}, {-50, 150}},    {W::kShinL, -12, {-160, 10}, {-160, 10}},
        {W::kFootL, 94, {-90, 40}, {-90, 40}},      {W::kForearmR, 35, {-30, 140}, {-30, 140}},
        {W::kHandR, 10, {-70, 70}, {-70, 70}},      {W::kThighR, 6, {-50, 150}, {-50, 150}},
        {W::kShinR, -12, {-160, 10}, {-160, 10}},   {W::kFootR, 94, {-90, 40}, {-90, 40}},
        {W::kTorso, 0, {-140, 30}, {-140, 30}},     {W::kShoulderL, 0, {-10, 10}, {-20, 45}},
        {W::kShoulderR, 0, {-10, 10}, {-90, 10}},   {W::kPelvis, 90, {-20, 20}, {-45, 45}},
    };
    for (CharacterDirection d : {DIRECTION_BACK_34, DIRECTION_SIDE, DIRECTION_FRONT_34}) {
        CharacterWizard wizard;
        ZavoDoc doc;
        View view(wizard, d, &doc);
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << "view " << d << ", bone " << row.role);
            M_Bone* bone = wizard.fBones[row.role];
            // The angles in the two shoulder rows are not read. Shoulder angles belong to the
            // view, and the arms are checked below through the sum of shoulder and upper arm.
            if (row.role != W::kShoulderL && row.role != W::kShoulderR)
                EXPECT_NEAR(bone->fAnimAngle.GetValue(0), row.angle * toRadians, 1e-5f);
            const float* limits = d == DIRECTION_SIDE ? row.side : row.threeQuarter;
            EXPECT_TRUE(bone->fConstraints);
            EXPECT_NEAR(bone->fMinConstraint, limits[0] * toRadians, 1e-5f);
            EXPECT_NEAR(bone->fMaxConstraint, limits[1] * toRadians, 1e-5f);
        }
        // A sideways offset s: along and across the pelvis as the turned camera sees it.
        const float hip = 0.5f * wizard.HipWidth.value;
        // The left hip's offset has the opposite sign in the back three-quarter view, as the
        // figure then shows its other face.
        const float sLeft = d == DIRECTION_BACK_34 ? hip : -hip;
        for (const auto& [role, s] : {std::pair{W::kThighL, sLeft}, std::pair{W::kThighR, -sLeft}}) {
            SCOPED_TRACE(testing::Message() << "view " << d << ", thigh " << role);
            // In numbers, the side view leaves about 0.171 of s along the pelvis and 0.174 across
            // it, so the legs nearly overlap. The three-quarter views keep 0.087 along and 0.866
            // across. The brackets fix the order of the products, which matters because the
            // comparison allows a difference of just a few float steps.
            const float a = d == DIRECTION_SIDE       ? (s * 0.9848077f) * 0.1736482f
                            : d == DIRECTION_BACK_34 ? (s * 0.5f) * -0.1736482f
                                                     : (s * 0.5f) * 0.1736482f;
            const float b = d == DIRECTION_SIDE ? -(s * 0.1736482f) : -(s * 0.8660254f);
            EXPECT_FLOAT_EQ(wizard.fBones[role]->fAnimPos.GetValue(0).x, a);
            EXPECT_FLOAT_EQ(wizard.fBones[role]->fAnimPos.GetValue(0).y, b);
        }
        for (const auto& [arm, shoulder] : {std::pair{W::kUpperArmL, W::kShoulderL}, {W::kUpperArmR, W::kShoulderR}}) {
            M_Bone* upper = wizard.fBones[arm];
            M_Bone* top = wizard.fBones[shoulder];
            // An upper arm's angle counts from its shoulder, so the two always add up to 165
            // degrees. That is how both arms hang the same way although their shoulders point in
            // opposite directions.
            EXPECT_NEAR(upper->fAnimAngle.GetValue(0), 165 * toRadians - top->fAnimAngle.GetValue(0), 1e-5f);
            EXPECT_FLOAT_EQ(upper->fAnimPos.GetValue(0).x, top->fLength);
        }
    }
}

TEST(CharacterBones, TheCreatureHasAShortTorsoAndLowShouldersAndTheMannequinIsNotCorrected)
{
    CharacterWizard creature;
    creature.InitializePreset(CharacterWizard::kCreaturePreset);
    ZavoDoc doc;
    View view(creature, DIRECTION_FRONT, &doc);
    EXPECT_FLOAT_EQ(creature.fBones[CharacterWizard::kTorso]->fLength,
                    creature.fBones[CharacterWizard::kAbdomen]->fLength);
    // On the creature the shoulders start a quarter of the way along the torso bone, which is
    // itself no longer than the abdomen.
    EXPECT_FLOAT_EQ(creature.fBones[CharacterWizard::kShoulderL]->fAnimPos.GetValue(0).x,
                    0.25f * creature.fBones[CharacterWizard::kTorso]->fLength);

    CharacterWizard mannequin;
    mannequin.InitializeMannequin();
    mannequin.ArmWidth.value = 0.15f;
    mannequin.CorrectParameters();
    EXPECT_FLOAT_EQ(mannequin.ArmWidth.value, 0.15f);
    // The boy is the control: the same arm width of 0.15 does shrink for him, which shows that the
    // mannequin kept a value the correction would otherwise have changed.
    CharacterWizard boy;
    boy.ArmWidth.value = 0.15f;
    boy.CorrectParameters();
    EXPECT_LT(boy.ArmWidth.value, 0.15f);
}

// Before a figure is built its arms keep within what its shoulders carry and
// its belly covers its hips and legs; a creature's head shrinks as it grows.
TEST(CharacterBones, CorrectionsHoldTheArmsAndBellyAndTheCreaturesHeadShrinksAsItGrows)
{
    const struct {
        float shoulders, arms, hips, legs, belly;
        float arm, bellyAfter;  // worked out by hand from the ranges
    } cases[] = {
        {0.01f, 0.15f, 0.1f, 0.05f, 0.2f, 0.01875f, 0.2f},   // narrowest shoulders: an eighth of the widest arm
        {0.38f, 0.15f, 0.2f, 0.1f, 0.169f, 0.084375f, 0.3f}, // halfway: the belly takes hips and legs
        {0.75f, 0.15f, 0.1f, 0.05f, 0.2f, 0.15f, 0.2f},      // widest shoulders carry the widest arm
    };
    // The arm's limit grows in a straight line with the shoulders, from an eighth to the whole of
    // 0.15. Shoulders of 0.38 lie midway between 0.01 and 0.75, so the factor is 0.125 + 0.875 / 2
    // = 0.5625 and the arm 0.084375. The belly grows to hips plus legs where it falls short: 0.169
    // becomes 0.2 + 0.1, while 0.2 already exceeds 0.1 + 0.05.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shoulders);
        CharacterWizard wizard;
        wizard.ShoulderWidth.value = c.shoulders;
        wizard.ArmWidth.value = c.arms;
        wizard.HipWidth.value = c.hips;
        wizard.LegWidth.value = c.legs;
        wizard.BellyWidth.value = c.belly;
        wizard.CorrectParameters();
        EXPECT_NEAR(wizard.ArmWidth.value, c.arm, 1e-6f);
        EXPECT_NEAR(wizard.BellyWidth.value, c.bellyAfter, 1e-6f);
    }
    // Head, torso and legs of 1, 0.5 and 0.5: a head of half the height, a
    // quarter of that at the largest head.
    const struct {
        int type;
        float head, fraction;
    } heads[] = {{CharacterWizard::kCreature, 1.0f, 0.125f}, {CharacterWizard::kCreature, 0.1f, 0.1f / 1.1f},
                 {CharacterWizard::kBoy, 1.0f, 0.5f}};
    for (const auto& h : heads) {
        SCOPED_TRACE(testing::Message() << h.type << " " << h.head);
        CharacterWizard wizard;
        // Setting the type alone leaves the boy's other values in place, so the difference between
        // the rows comes from the type and the head. The creature's smallest head, 0.1, keeps its
        // full share of 0.1 / 1.1, the largest keeps a quarter of 0.5, and the boy's is not
        // reduced at all.
        wizard.CharacterType = h.type;
        wizard.HeadHeight.value = h.head;
        wizard.TorsoHeight.value = wizard.LegLength.value = 0.5f;
        ZavoDoc doc;
        wizard.ComputeMeasures(&doc);
        EXPECT_NEAR(wizard.fHeadFraction, h.fraction, 1e-6f);
    }
}

TEST(CharacterShapes, MuscleFactorsShapeTheLimbProfile)
{
    struct Case {
        float muscles;
        bool mirror;
        float factors[6];
    } const cases[] = {
        {1.0f, false, {1, 1, 1, 1, 1, 1}},
        {1.0f, true, {1, 1, 1, 1, 1, 1}},
        {2.0f, false, {1.75f, 2, 1.25f, 1, 1.5f, 1}},
        {2.0f, true, {1, 1.5f, 1, 1.75f, 2, 1.25f}},
        {0.5f, true, {1, 0.5f, 0.5f, 1, 0.5f, 0.5f}},
    };
    // The six factors form two groups of three, and mirroring swaps the groups: at 2.0, {1.75, 2,
    // 1.25} and {1, 1.5, 1} trade places. Muscles of 1 leave the limb's width alone. At 0.5 both
    // groups are alike, so a swap would not show there.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.muscles << " " << c.mirror);
        float factors[6];
        CharacterWizard::LimbProfile(c.muscles, c.mirror, factors);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(factors[i], c.factors[i]) << i;
    }
}

TEST(CharacterShapes, ABarWhoseEndsMeetStandsStraightUpAndDown)
{
    CharacterWizard wizard;
    ZavoDoc doc;
    View view(wizard, DIRECTION_SIDE, &doc);
    MeshLayer layer;
    const int hand = wizard.fBoneIDs[CharacterWizard::kHandL];
    // Both ends lie halfway along the same bone, so the bar has no length and no direction to
    // build its corners from. Normalising that zero vector would divide by zero; the corners are
    // expected one above the other instead.
    wizard.CreateBoneBar(&layer, 0.1f, 0.2f, &view.layer, hand, 0.5f, hand, 0.5f, 0);
    const M_Mesh* mesh = layer.Mesh();
    ASSERT_EQ(mesh->CountPoints(), 4);
    EXPECT_FLOAT_EQ(mesh->Point(0)->fPos.x, mesh->Point(3)->fPos.x);
    // The widths passed in are measured from the middle line, so 0.1 puts the first two corners
    // 0.2 apart and 0.2 puts the other two 0.4 apart.
    EXPECT_NEAR(mesh->Point(0)->fPos.y - mesh->Point(3)->fPos.y, 0.2f, 1e-6f);
    EXPECT_NEAR(mesh->Point(1)->fPos.y - mesh->Point(2)->fPos.y, 0.4f, 1e-6f);
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_TRUE(mesh->Shape(0)->fHasFill);
}

// A disc keeps to the layer's axes whatever way its bone points, and rounds
// its four points alike.
TEST(CharacterShapes, ADiscOnATurnedBoneStandsOnTheLayersAxes)
{
    CharacterWizard wizard;
    ZavoDoc doc;
    View view(wizard, DIRECTION_SIDE, &doc);
    MeshLayer layer;
    const int forearm = wizard.fBoneIDs[CharacterWizard::kForearmR];
    const M_Bone* bone = view.layer.Skeleton()->Bone(forearm);
    // The matrix is stored by columns: entries 0 and 1 are the direction of the bone in the layer,
    // 4 and 5 the direction across it, and 12 and 13 its base.
    const float* m = bone->fRestMatrix.m;
    // On a bone lying along the layer's x axis the bone's axes and the layer's would agree and the
    // test could not tell them apart, so a turned bone is required.
    ASSERT_GT(std::fabs(m[1]), 0.1f);  // the bone is turned in the layer
    const float R = 0.03f, along = 0.25f * bone->fLength;
    wizard.CreateCircle(&layer, R, &view.layer, forearm, 0.25f);
    const M_Mesh* mesh = layer.Mesh();
    ASSERT_EQ(mesh->CountPoints(), 4);
    ASSERT_EQ(mesh->CountCurves(), 1);
    const PF_Vector2 centre(m[0] * along + m[12], m[1] * along + m[13]);
    // The points run from the top to the right, the bottom and the left. Curvature is checked by
    // the same index, so a change in the drawing order shows up here.
    const PF_Vector2 expected[] = {{centre.x, centre.y + R}, {centre.x + R, centre.y},
                                   {centre.x, centre.y - R}, {centre.x - R, centre.y}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(mesh->Point(i)->fPos.x, expected[i].x, 1e-6f);
        EXPECT_NEAR(mesh->Point(i)->fPos.y, expected[i].y, 1e-6f);
        EXPECT_FLOAT_EQ(mesh->Curve(0)->GetCurvature(i, 0), 0.391379f);
    }
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_TRUE(mesh->Shape(0)->fHasFill);
    EXPECT_TRUE(SameColour(mesh->Shape(0)->fMyStyle.fFillCol.value, wizard.SkinColor));
}

TEST(CharacterShapes, AnEndSectionEndsInAFlatCapAndACreatureWearsNothing)
{
    CharacterWizard wizard;
    wizard.InitializePreset(CharacterWizard::kCreaturePreset);
    // The clothes are set after the preset, so that there is something to take off. By the time
    // the section has been drawn both types must be 0, in the wizard itself and not just in the
    // drawing.
    wizard.PantsType = wizard.ShirtType = 2;
    ZavoDoc doc;
    View view(wizard, DIRECTION_FRONT, &doc);
    MeshLayer layer;
    const int shin = wizard.fBoneIDs[CharacterWizard::kShinL];
    wizard.CreateLimbSection(&layer, 0.05f, 0.02f, &view.layer, shin, 1, true, false);
    EXPECT_EQ(wizard.PantsType, 0);
    EXPECT_EQ(wizard.ShirtType, 0);
    const M_Mesh* mesh = layer.Mesh();
    ASSERT_EQ(mesh->CountPoints(), 14);
    ASSERT_EQ(mesh->CountShapes(), 1);  // skin, no cuff
    // The cap tip lies half the end width past the bone's tip.
    const M_Bone* bone = view.layer.Skeleton()->Bone(shin);
    const float* m = bone->fRestMatrix.m;
    // The bone's own length is followed by half of 0.02, so the tip stands 0.01 beyond the ankle
    // and on the bone's middle line, with nothing added across it.
    const float along = bone->fLength + 0.5f * 0.02f;
    EXPECT_NEAR(mesh->Point(9)->fPos.x, m[0] * along + m[12], 1e-5f);
    EXPECT_NEAR(mesh->Point(9)->fPos.y, m[1] * along + m[13], 1e-5f);
}

TEST(CharacterShapes, ZeroWidthsStayZeroAndTheSameSeedGivesTheSameWidths)
{
    CharacterWizard wizard;
    MeshLayer layer;
    M_Mesh* mesh = layer.Mesh();
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) {
        PF_Vector2 p(x, 0);
        if (x == 0)
            mesh->AddLonePoint(p, 0);
        else
            mesh->AppendPoint(p, 0);
    }
    ASSERT_EQ(mesh->CountPoints(), 4);
    mesh->Point(1)->fWidth.SetValue(0, 0.0f);
    int draws = 0;
    // gRandom is static and shared by all wizards, so it is saved and put back for later tests.
    // The first replacement also holds a reference to the local draws and must not outlive this
    // function.
    const auto saved = CharacterWizard::gRandom;
    CharacterWizard::gRandom = [&draws] { return ++draws * 100000000L; };
    wizard.RandomizeLineWidths(&layer);
    // Four points but three draws: the point of width zero is skipped before a number is drawn.
    // Drawing for it anyway would shift the widths of the points after it.
    EXPECT_EQ(draws, 3);
    EXPECT_FLOAT_EQ(mesh->Point(1)->fWidth.GetValue(0), 0.0f);
    // The first draw of 1e8 is about 0.0466 of the full range, which gives 0.0466 * 1.45 + 0.3, or
    // roughly 0.368. Widths thus run from 0.3 to 1.75.
    EXPECT_NEAR(mesh->Point(0)->fWidth.GetValue(0), 1e8f / 2147483648.0f * 1.45f + 0.3f, 1e-6f);
    CharacterWizard::gRandom = [] { return 2147483647L; };  // the largest draw gives 1.75
    wizard.RandomizeLineWidths(&layer);
    // This point already had a random width from the first run. Ending at exactly 1.75 shows that
    // a new width replaces the old one and is not multiplied into it.
    EXPECT_FLOAT_EQ(mesh->Point(3)->fWidth.GetValue(0), 1.75f);
    CharacterWizard::gRandom = saved;
}

TEST(CharacterShapes, AnOpenStrokeGivesAnOutlineButNoFill)
{
    CharacterWizard wizard;
    MeshLayer layer;
    M_Mesh* mesh = layer.Mesh();
    DrawSelectedStroke(mesh);
    // The filled shape is tried first and must leave nothing behind on the mesh, since the count
    // after the outline is expected to be exactly one.
    wizard.CreateShape(true, mesh, nullptr);
    EXPECT_EQ(mesh->CountShapes(), 0);
    wizard.CreateShape(false, mesh, nullptr);
    ASSERT_EQ(mesh->CountShapes(), 1);
    const M_Shape* shape = mesh->Shape(0);
    // Three points joined in a row have two segments between them; a third edge would mean the
    // stroke had been closed.
    EXPECT_EQ(shape->CountEdges(), 2);
    EXPECT_FALSE(shape->fHasFill);
    EXPECT_FALSE(shape->fFillAllowed);
    EXPECT_TRUE(shape->fHasOutline);
}

TEST(CharacterShapes, EachLimbBoneIsFilledAndCuffedByItsClothing)
{
    using W = CharacterWizard;
    const rgb_color skin{200, 150, 120, 255}, shirt{10, 20, 200, 255}, pants{30, 160, 40, 255};
    struct Case {
        int type, bone, shirtType, pantsType;
        int shapes;  // 0 a bare outline, 1 the fill, 2 the fill and a cuff in the clothing's colour
        rgb_color fill;
        float k;  // the share of the bone the cuff covers
    } const cases[] = {
        {W::kMan, W::kUpperArmL, 0, 0, 1, skin, 0},      {W::kMan, W::kUpperArmR, 1, 0, 2, skin, 0.5f},
        {W::kMan, W::kUpperArmL, 2, 0, 1, shirt, 0},     {W::kMan, W::kUpperArmL, 3, 0, 0, skin, 0},
        {W::kMan, W::kForearmL, 1, 0, 1, skin, 0},       {W::kMan, W::kForearmR, 2, 0, 2, skin, 0.95f},
        {W::kGirl, W::kForearmR, 2, 0, 2, skin, 0.5f},   {W::kMan, W::kThighL, 0, 1, 2, skin, 0.75f},
        {W::kMan, W::kThighR, 0, 2, 1, pants, 0},        {W::kMan, W::kShinL, 0, 1, 1, skin, 0},
        {W::kMan, W::kShinR, 0, 2, 2, skin, 1.0f},       {W::kGirl, W::kShinR, 0, 2, 2, skin, 0.5f},
        {W::kMan, W::kTorso, 2, 2, 0, skin, 0},
    };
    const float a = 0.05f, b = 0.03f;
    // Shirt 1 cuffs the upper arm halfway, shirt 2 covers it and cuffs the forearm, and shirt 3
    // leaves the upper arm without a fill. Pants 1 cuff the thigh at three quarters, pants 2 cover
    // it and cuff the shin. The girl's cuffs on forearm and shin sit at half the bone instead of
    // at or near its end. A torso is no limb and gets no fill.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bone " << c.bone << " shirt " << c.shirtType
                                        << " pants " << c.pantsType);
        CharacterWizard wizard;
        wizard.CharacterType = c.type;
        wizard.SkinColor = skin;
        wizard.ShirtColor = shirt;
        wizard.PantsColor = pants;
        wizard.ShirtType = c.shirtType;
        wizard.PantsType = c.pantsType;
        ZavoDoc doc;
        View view(wizard, DIRECTION_FRONT, &doc);
        MeshLayer layer;
        const int bone = wizard.fBoneIDs[c.bone];
        wizard.CreateLimbSection(&layer, a, b, &view.layer, bone, 1, false, false);
        const M_Mesh* mesh = layer.Mesh();
        ASSERT_EQ(mesh->CountShapes(), c.shapes);
        if (c.shapes == 0)
            continue;
        EXPECT_TRUE(SameColour(mesh->Shape(0)->fMyStyle.fFillCol.value, c.fill));
        if (c.shapes == 1)
            continue;
        // This relies on the order of the roles: among the limbs, those up to kHandR belong to the
        // arms and later ones to the legs. The torso case has already left the loop by now.
        const bool arm = c.bone <= W::kHandR;
        EXPECT_TRUE(SameColour(mesh->Shape(1)->fMyStyle.fFillCol.value, arm ? shirt : pants));
        // The cuff's corners stand at k of the bone, flared by a quarter.
        ASSERT_EQ(mesh->CountPoints(), 14 + 9);
        const M_Bone* frame = view.layer.Skeleton()->Bone(bone);
        const float* m = frame->fRestMatrix.m;
        // The limb tapers evenly from a to b. At k = 0.5 it measures 0.04, and a quarter more
        // makes the cuff 0.05.
        const float x = c.k * frame->fLength, y = 1.25f * (a + c.k * (b - a));
        for (const auto& [index, across] : {std::pair{20, y}, std::pair{21, -y}}) {
            EXPECT_NEAR(mesh->Point(index)->fPos.x, m[0] * x + m[4] * across + m[12], 1e-5f) << index;
            EXPECT_NEAR(mesh->Point(index)->fPos.y, m[1] * x + m[5] * across + m[13], 1e-5f) << index;
        }
    }
}

TEST(CharacterShapes, StylingTurnsTheMarkerColoursIntoTheCharactersOwn)
{
    CharacterWizard wizard;
    ZavoDoc doc;
    // The line width is stored as a share of the document's height, so the target document has to
    // be set before styling.
    wizard.fTargetDoc = &doc;
    wizard.LineWidth = 6;
    wizard.ScaleCompensation = false;
    wizard.RandomizeLineWidth = false;
    wizard.LineColor = {0, 0, 0, 255};
    MeshLayer layer;
    M_Mesh* mesh = layer.Mesh();
    DrawSelectedStroke(mesh);
    // Yellow carries an alpha of 7 and is still expected to count as the skin marker, so alpha
    // plays no part in the match. Red is no marker and must come through untouched.
    const rgb_color yellow{255, 255, 0, 7}, cyan{0, 255, 255, 255}, red{255, 0, 0, 255};
    for (const rgb_color& fill : {yellow, cyan, red})
        wizard.CreateShape(false, mesh, &fill);
    ASSERT_EQ(mesh->CountShapes(), 3);
    const rgb_color ownLine{1, 0, 0, 255};
    // This outline differs from black by one step of red. It has to keep its colour, which shows
    // that the outline is matched exactly and not by nearness.
    mesh->Shape(2)->fMyStyle.fLineCol.SetValue(0, ownLine);
    mesh->Point(0)->fWidth.SetValue(0, 0.5f);
    mesh->Point(1)->fWidth.SetValue(0, 0.0f);
    wizard.SkinColor = {200, 150, 120, 128};
    wizard.HairColor = {90, 60, 30, 255};
    wizard.LineColor = {40, 40, 40, 255};
    wizard.ApplyStyle(&layer);
    const rgb_color fills[] = {wizard.SkinColor, wizard.HairColor, red};
    const rgb_color lines[] = {wizard.LineColor, wizard.LineColor, ownLine};
    for (int i = 0; i < 3; ++i) {
        const M_Style& style = mesh->Shape(i)->fMyStyle;  // shown at frame 0
        EXPECT_TRUE(SameColour(style.fFillCol.value, fills[i])) << i;
        EXPECT_TRUE(SameColour(style.fLineCol.value, lines[i])) << i;
        EXPECT_FLOAT_EQ(style.fLineWidth, 6.0f / static_cast<float>(doc.Height())) << i;
    }
    // With random widths off, styling sets a point's width back to 1 whatever it was, except that
    // a width of 0 stays 0 and so keeps the line hidden there.
    EXPECT_FLOAT_EQ(mesh->Point(0)->fWidth.GetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(mesh->Point(1)->fWidth.GetValue(0), 0.0f);
    // A skin colour that is itself the hair marker goes on to the hair colour.
    const rgb_color marker{255, 255, 0, 255};
    // The first run replaced the marker with the skin colour, so it has to be painted back before
    // styling again. The skin test comes before the hair test and the second sees the result of
    // the first: yellow turns cyan, and cyan turns into the hair colour.
    mesh->Shape(0)->fMyStyle.fFillCol.SetValue(0, marker);
    wizard.SkinColor = cyan;
    wizard.ApplyStyle(&layer);
    EXPECT_TRUE(SameColour(mesh->Shape(0)->fMyStyle.fFillCol.value, wizard.HairColor));
}

// A copied part may be a group of turned and scaled drawings: each drawing
// inside is restyled, its outline thinned by its own scale and the character's.
TEST(CharacterShapes, StylingReachesEveryDrawingOfACopyAndUndoesItsScale)
{
    CharacterWizard wizard;
    ZavoDoc doc;
    doc.SetShape(640, 480);
    wizard.fTargetDoc = &doc;
    wizard.LineWidth = 6;
    wizard.Scale.value = 0.5f;
    wizard.ScaleCompensation = true;
    wizard.RandomizeLineWidth = true;
    GroupLayer copy;
    // Compensation is switched off on both layers beforehand, so that finding it on afterwards
    // proves styling reached the group as well as the drawing inside it.
    copy.SetScaleCompensation(false);
    copy.fScale.SetValue(0, PF_Vector3(2, 2, 2));
    auto* drawing = new MeshLayer;
    drawing->SetScaleCompensation(false);
    drawing->fScale.SetValue(0, PF_Vector3(1.5f, 1.5f, 1.5f));
    // The rotation must not affect the thinning. A scale read from a single matrix entry would
    // come out as 3 * cos 0.7, about 2.29, instead of 3.
    drawing->fRotationZ.SetValue(0, 0.7f);
    copy.InsertLayer(drawing, nullptr, false, true);
    M_Mesh* mesh = drawing->Mesh();
    DrawSelectedStroke(mesh);
    const rgb_color yellow{255, 255, 0, 255};
    wizard.CreateShape(false, mesh, &yellow);
    ASSERT_EQ(mesh->CountShapes(), 1);
    int draws = 0;
    const auto saved = CharacterWizard::gRandom;
    CharacterWizard::gRandom = [&draws] {
        ++draws;
        return 0L;
    };
    wizard.ApplyStyle(&copy);
    CharacterWizard::gRandom = saved;
    EXPECT_TRUE(copy.HasScaleCompensation());
    EXPECT_TRUE(drawing->HasScaleCompensation());
    const M_Style& style = mesh->Shape(0)->fMyStyle;
    EXPECT_TRUE(SameColour(style.fFillCol.value, wizard.SkinColor));
    // Six pixels of 480 are 0.0125. Dividing by the character's scale of 0.5 gives 0.025, and
    // dividing by the layers' combined scale of 2 * 1.5 = 3 leaves about 0.00833.
    EXPECT_NEAR(style.fLineWidth, 6.0f / 480 / 0.5f / 3, 1e-7f);
    EXPECT_EQ(draws, mesh->CountPoints());
    EXPECT_FLOAT_EQ(mesh->Point(0)->fWidth.GetValue(0), 0.3f);
}

TEST(CharacterShapes, APatchSitsAtItsBonesBaseAndTakesOnlyAVectorLayerAsTarget)
{
    CharacterWizard wizard;
    ZavoDoc doc;
    MeshLayer drawing;
    GroupLayer group;
    View view(wizard, DIRECTION_FRONT, &doc);
    const int knee = wizard.fBoneIDs[CharacterWizard::kShinL];
    const float* m = view.layer.Skeleton()->Bone(knee)->fRestMatrix.m;
    // A pair holds the target passed in and the target the patch should end up with. A group is
    // turned down without an error, and the patch is still added, just without a target.
    const std::pair<ZavoLayer*, ZavoLayer*> cases[] = {{&drawing, &drawing}, {&group, nullptr}, {nullptr, nullptr}};
    for (const auto& [target, kept] : cases) {
        CharacterWizard::AddPatchLayer(&view.layer, target, knee, 0.02f);
        const int last = view.layer.CountLayers() - 1;
        // The type is asserted first because the static_cast below does no check of its own.
        ASSERT_EQ(view.layer.Layer(last)->LayerType(), LT_PATCH);
        auto* patch = static_cast<PatchLayer*>(view.layer.Layer(last));
        EXPECT_EQ(patch->TargetLayer(), kept);
        // A radius of 0.02 gives a scale of 0.2, ten times the radius.
        EXPECT_NEAR(patch->fScale.GetValue(0).x, 0.2f, 1e-6f);
        EXPECT_FLOAT_EQ(patch->fTranslation.GetValue(0).x, m[12]);
        EXPECT_FLOAT_EQ(patch->fTranslation.GetValue(0).y, m[13]);
        EXPECT_FLOAT_EQ(patch->fTranslation.GetValue(0).z, 0.0f);
    }
}

TEST(CharacterWalk, KeysFallOnTheCycleFramesAndEveryCycleKeyRepeats)
{
    int keys[5];
    CharacterWizard::WalkKeyFrames(2, 24, keys);
    // The keys are multiples of 7.5 frames with halves rounded up: 7.5, 15, 22.5, 30 and 37.5.
    // Rounding each multiple on its own keeps the error from adding up over the cycle.
    const int expected[5] = {8, 15, 23, 30, 38};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(keys[i], expected[i]) << i;

    CharacterWizard wizard;
    wizard.StepsPerSecond.value = 2;
    ZavoDoc doc;
    // CreateWalkCycle is given just a direction, so it learns the frame rate from the document
    // that View passes to ComputeMeasures. The rate has to be set before the walk is made.
    doc.SetFps(24);
    View view(wizard, DIRECTION_FRONT, &doc);
    wizard.CreateWalkCycle(DIRECTION_FRONT);
    for (int role : {CharacterWizard::kRoot, CharacterWizard::kAbdomen, CharacterWizard::kHandR,
                     CharacterWizard::kShinL}) {
        SCOPED_TRACE(role);
        // The root is keyed by position and the other roles by angle. Both channels are cast to
        // their common base because the two branches of the conditional need one type.
        AnimChannel& channel = role == CharacterWizard::kRoot
                                   ? static_cast<AnimChannel&>(wizard.fBones[role]->fAnimPos)
                                   : static_cast<AnimChannel&>(wizard.fBones[role]->fAnimAngle);
        InterpSetting cycle;
        channel.GetKeyInterp(38, cycle);
        EXPECT_EQ(cycle.interpMode, 5);
        // First and last key are 38 - 8 = 30 frames apart, and the cycle goes back 29, to frame 9.
        // Frame 38 already shows the pose of frame 8, so going back the full 30 would show that
        // pose twice in a row.
        EXPECT_FLOAT_EQ(cycle.val1, 29);
        EXPECT_FLOAT_EQ(cycle.val2, -1);
        EXPECT_TRUE(channel.HasKey(8));
        EXPECT_FALSE(channel.HasKey(9));
    }
    // Frame 0 keeps the rest pose.
    EXPECT_NEAR(wizard.fBones[CharacterWizard::kAbdomen]->fAnimAngle.GetValue(0), -kPi / 2, 1e-6f);
}

TEST(CharacterWalk, TheBackMirrorsTheFrontsTrunkBend)
{
    float bends[2];
    int index = 0;
    for (CharacterDirection d : {DIRECTION_FRONT, DIRECTION_BACK}) {
        CharacterWizard wizard;
        ZavoDoc doc;
        View view(wizard, d, &doc);
        wizard.CreateWalkCycle(d);
        int keys[5];
        CharacterWizard::WalkKeyFrames(wizard.StepsPerSecond.value, doc.Fps(), keys);
        M_Bone* torso = wizard.fBones[CharacterWizard::kTorso];
        // Frame 0 holds the rest angle, so subtracting it leaves the bend the walk adds. The two
        // views can then be compared whatever angle their torsos rest at.
        bends[index++] = torso->fAnimAngle.GetValue(keys[0]) - torso->fAnimAngle.GetValue(0);
    }
    EXPECT_NEAR(bends[0], -0.125f, 1e-6f);
    EXPECT_NEAR(bends[1], 0.125f, 1e-6f);
}

// The wrists' sideways reach at the two passing poses, against their rest points.
TEST(CharacterWalk, FacingViewsSwingEachArmFullyOnceAndTurnedViewsSwingBothArmsApart)
{
    for (CharacterDirection d : {DIRECTION_FRONT, DIRECTION_FRONT_34, DIRECTION_SIDE, DIRECTION_BACK_34, DIRECTION_BACK}) {
        SCOPED_TRACE(d);
        CharacterWizard wizard;
        ZavoDoc doc;
        View view(wizard, d, &doc);
        float rest[2];
        for (int side = 0; side < 2; ++side)
            rest[side] = wizard.fBones[side ? CharacterWizard::kHandL : CharacterWizard::kHandR]->fRestMatrix.m[12];
        wizard.CreateWalkCycle(d);
        int keys[5];
        CharacterWizard::WalkKeyFrames(wizard.StepsPerSecond.value, doc.Fps(), keys);
        float reach[2][2];  // [right, left][k2, k4]
        for (int pose = 0; pose < 2; ++pose) {
            // SetBoneFrame brings fMovedMatrix up to the given frame, so it has to run before the
            // wrists are read. Poses 0 and 1 pick keys 1 and 3.
            wizard.SetBoneFrame(keys[1 + 2 * pose]);
            for (int side = 0; side < 2; ++side)
                reach[side][pose] =
                    wizard.fBones[side ? CharacterWizard::kHandL : CharacterWizard::kHandR]->fMovedMatrix.m[12] -
                    rest[side];
        }
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side ? "left" : "right");
            const float k2 = std::fabs(reach[side][0]), k4 = std::fabs(reach[side][1]);
            if (d == DIRECTION_FRONT || d == DIRECTION_BACK) {
                // Facing the camera, the larger reach must be more than three times the smaller:
                // 0.09 against 0.02 passes, 0.09 against 0.04 does not.
                EXPECT_GT(std::max(k2, k4), 3 * std::min(k2, k4)) << k2 << " " << k4;
            } else {
                // A negative product means that the wrist lies on opposite sides of its rest point
                // in the two poses. The tolerance on the next line then asks the shorter reach to
                // be at least half of the longer one.
                EXPECT_LT(reach[side][0] * reach[side][1], 0) << "the arm swings back and forth";
                EXPECT_NEAR(k2, k4, 0.5f * std::max(k2, k4));
            }
        }
        if (d != DIRECTION_FRONT && d != DIRECTION_BACK) {
            EXPECT_LT(reach[0][0] * reach[1][0], 0) << "the arms swing apart";
        }
    }
}

TEST(CharacterWalk, WithoutAStepHeightTheLiftedFootStaysOnItsRestPoint)
{
    CharacterWizard wizard;
    wizard.StepHeight.value = 0;
    ZavoDoc doc;
    View view(wizard, DIRECTION_FRONT, &doc);
    const M_Bone* foot = wizard.fBones[CharacterWizard::kFootR];
    // The rest point comes from fRestMatrix and the lifted one from fMovedMatrix, both in the
    // layer's space, so they can be compared directly.
    const PF_Vector2 rest(foot->fRestMatrix.m[12], foot->fRestMatrix.m[13]);
    wizard.CreateWalkCycle(DIRECTION_FRONT);
    int keys[5];
    CharacterWizard::WalkKeyFrames(wizard.StepsPerSecond.value, doc.Fps(), keys);
    wizard.SetBoneFrame(keys[0]);
    EXPECT_NEAR(foot->fMovedMatrix.m[12], rest.x, 0.02f);
    EXPECT_NEAR(foot->fMovedMatrix.m[13], rest.y, 0.02f);
}

TEST(CharacterWalk, AStepLongerThanTheLegStillGivesAFiniteWalk)
{
    CharacterWizard wizard;
    // Setting the member directly bypasses the limit of 0.75 that ReadPreset applies.
    // CreateWalkCycle therefore cannot count on a stride the leg can reach.
    wizard.StepDistance.value = 1.5f;  // beyond its range, as only a program could set it
    ZavoDoc doc;
    View view(wizard, DIRECTION_SIDE, &doc);
    wizard.CreateWalkCycle(DIRECTION_SIDE);
    AnimVec2& root = wizard.fBones[CharacterWizard::kRoot]->fAnimPos;
    for (int i = 0; i < root.CountKeys(); ++i)
        EXPECT_TRUE(std::isfinite(root.GetValueByID(i).y)) << i;
}

// A document's frame rate may lie anywhere its file allows: a cycle shorter than
// a frame keys everything at frame 0, a very long one lies millions of frames out.
TEST(CharacterWalk, FrameRatesAtTheEndsOfTheirRangeGiveAFiniteWalk)
{
    struct Case {
        float fps, steps;
    } const cases[] = {{0.01f, 10.0f}, {1.0e6f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        CharacterWizard wizard;
        wizard.StepsPerSecond.value = c.steps;
        ZavoDoc doc;
        doc.SetFps(c.fps);
        // This makes sure the document kept the extreme rate; if it had been limited on the way
        // in, the walk would be tested at an ordinary rate.
        ASSERT_EQ(doc.Fps(), c.fps);
        View view(wizard, DIRECTION_FRONT_34, &doc);
        wizard.CreateWalkCycle(DIRECTION_FRONT_34);
        int keys[5];
        CharacterWizard::WalkKeyFrames(c.steps, c.fps, keys);
        // These frames cover rest, mid-cycle, the last key, several cycles later and a frame close
        // to the largest int of 2147483647. Where all keys fall on frame 0 the first three are the
        // same, and the cycle has no length to repeat over.
        for (int frame : {0, keys[1], keys[4], 3 * keys[4] + 1, 2000000000}) {
            SCOPED_TRACE(frame);
            wizard.SetBoneFrame(frame);
            for (int role : {CharacterWizard::kRoot, CharacterWizard::kFootL, CharacterWizard::kHandR}) {
                const float* m = wizard.fBones[role]->fMovedMatrix.m;
                EXPECT_TRUE(std::isfinite(m[12]) && std::isfinite(m[13])) << role;
            }
        }
    }
}

// A script may give a document any finite rate and a program any step rate:
// the cycle is cut to what frame numbers hold, so the walk still runs forward
// from a frame 0 that keeps the rest pose.
TEST(CharacterWalk, ACycleLongerThanFrameNumbersReachStaysInOrderAfterFrameZero)
{
    struct Case {
        float fps, steps;
    } const cases[] = {{1.0e30f, 2.0f}, {1.0e6f, 1.0e-3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " " << c.steps);
        int keys[5];
        CharacterWizard::WalkKeyFrames(c.steps, c.fps, keys);
        // Turning a float beyond the int range into an int is undefined, and a bad conversion
        // would tend to show as a negative or falling key. Equal neighbours are allowed, since
        // cutting the cycle may push keys together.
        EXPECT_GE(keys[0], 0);
        for (int i = 1; i < 5; ++i)
            EXPECT_GE(keys[i], keys[i - 1]) << i;

        CharacterWizard wizard;
        wizard.StepsPerSecond.value = c.steps;
        ZavoDoc doc;
        doc.SetFps(c.fps);
        ASSERT_EQ(doc.Fps(), c.fps);
        View view(wizard, DIRECTION_SIDE, &doc);
        M_Bone* abdomen = wizard.fBones[CharacterWizard::kAbdomen];
        const float rest = abdomen->fAnimAngle.GetValue(0);
        wizard.CreateWalkCycle(DIRECTION_SIDE);
        // The first key must still lie at frame 0 and hold the angle read before the walk was
        // made. A walk key landing on that frame would overwrite the rest pose.
        EXPECT_EQ(abdomen->fAnimAngle.GetKeyWhen(0), 0);
        EXPECT_FLOAT_EQ(abdomen->fAnimAngle.GetValue(0), rest);
    }
}

// The walk keys every angle the short way from its neighbour, whatever the
// pose the inverse kinematics finds: no key lies half a turn or more from the
// one before it, so the in-betweens never swing a bone the long way round.
TEST(CharacterWalk, NoAngleKeyLiesHalfATurnFromTheOneBefore)
{
    const CharacterDirection kViews[] = {DIRECTION_FRONT, DIRECTION_FRONT_34, DIRECTION_SIDE, DIRECTION_BACK_34,
                                         DIRECTION_BACK};
    for (float step : {0.5f, 1.0f})
        for (float swing : {0.2f, 1.0f})
            for (float stepsPerSecond : {2.0f, 3.0f})
                for (CharacterDirection d : kViews) {
                    SCOPED_TRACE(testing::Message() << "step " << step << " swing " << swing << " steps "
                                                    << stepsPerSecond << " view " << d);
                    CharacterWizard wizard;
                    wizard.StepDistance.value = step;
                    wizard.ArmSwing.value = swing;
                    wizard.StepsPerSecond.value = stepsPerSecond;
                    ZavoDoc doc;
                    View view(wizard, d, &doc);
                    wizard.CreateWalkCycle(d);
                    M_Skeleton* skeleton = view.layer.Skeleton();
                    for (int b = 0; b < skeleton->CountBones(); ++b) {
                        AnimVal& angle = skeleton->Bone(b)->fAnimAngle;
                        // Counting starts at 1, so the step from the rest pose to the first walk
                        // key is checked too. A turn from -170 to 170 degrees has to be keyed as
                        // -190, a step of 20 degrees instead of 340.
                        for (int k = 1; k < angle.CountKeys(); ++k)
                            EXPECT_LT(std::fabs(angle.GetValueByID(k) - angle.GetValueByID(k - 1)), kPi)
                                << skeleton->Bone(b)->Name().Buffer() << " at frame " << angle.GetKeyWhen(k);
                    }
                }
}

// The keying steps work on any skeleton they are handed: a parent the skeleton
// does not hold ends the walk up the chain, and a constrained angle without
// keys counts from frame 0, each with its line on the script console.
TEST(CharacterWalk, ABrokenChainOrAKeylessAngleIsReportedOnTheConsole)
{
    // The lines are static so that the sink can add to them without capturing anything. They
    // outlast a case for the same reason, so each case clears them first.
    static std::vector<std::string> lines;
    const auto collect = [](const char* text) { lines.push_back(text); };
    using Role = CharacterWizard::BoneRole;
    struct Case {
        const char* line;
        std::function<void(CharacterWizard&)> run;
    } const cases[] = {
        {"M_Skeleton:CountBoneChildren - out of range",
         [](CharacterWizard& w) {
             // The skeleton has 19 bones, so 99 names none of them. The forearm is still keyed,
             // and the walk up the chain stops there without reaching the upper arm.
             w.fBones[Role::kForearmL]->fParent = 99;
             w.AddBoneIKKeys(5, w.fBoneIDs[Role::kForearmL]);
             EXPECT_TRUE(w.fBones[Role::kForearmL]->fAnimAngle.HasKey(5));
             EXPECT_FALSE(w.fBones[Role::kUpperArmL]->fAnimAngle.HasKey(5));
         }},
        {"AnimChannel:GetKeyWhen - out of range",
         [](CharacterWizard& w) {
             M_Bone* abdomen = w.fBones[Role::kAbdomen];
             abdomen->fConstraints = true;
             // After posing, the angle holds a single key, the one at frame 0, so deleting it
             // empties the channel. A limit is measured from the first key, and setting the frame
             // now has to manage without one.
             abdomen->fAnimAngle.DeleteKeyByID(0);
             ASSERT_EQ(abdomen->fAnimAngle.CountKeys(), 0);
             w.SetBoneFrame(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CharacterWizard wizard;
        ZavoDoc doc;
        View view(wizard, DIRECTION_FRONT, &doc);
        lines.clear();
        const ZavoConsole::ErrorSink previous = ZavoConsole::SetErrorSink(collect);
        // An ASSERT that fails inside a case returns from the case's own lambda and not from this
        // test, so the previous sink is still put back on the next line.
        c.run(wizard);
        ZavoConsole::SetErrorSink(previous);
        // The line may be reported more than once, as one call can meet the same broken bone or
        // channel repeatedly.
        EXPECT_GE(std::count(lines.begin(), lines.end(), std::string(c.line)), 1);
    }
}

// At the contact poses a foot stands as it would at the end of an upright
// shin, whatever way the leg now leans. (The front view's feet stay within
// their limits there; elsewhere a limit may hold a foot short of it.)
TEST(CharacterWalk, AtTheContactPosesTheFeetStandAsOnAnUprightShin)
{
    using W = CharacterWizard;
    const CharacterDirection d = DIRECTION_FRONT;
    CharacterWizard wizard;
    ZavoDoc doc;
    View view(wizard, d, &doc);
    // Entries 0 and 1 are the bone's direction in the layer, so this is its angle with all parents
    // included.
    const auto worldAngle = [](const PF_Matrix& m) { return std::atan2(m.m[1], m.m[0]); };
    float upright[2];
    for (int side = 0; side < 2; ++side) {
        const M_Bone* foot = wizard.fBones[side ? W::kFootL : W::kFootR];
        const M_Bone* shin = wizard.fBones[side ? W::kShinL : W::kShinR];
        // An upright shin points straight down, at -90 degrees, and the foot keeps its rest angle
        // to it. In this view the left foot rests 70 degrees from its shin, so it should stand at
        // -20 degrees.
        upright[side] = worldAngle(foot->fRestMatrix) - worldAngle(shin->fRestMatrix) - kPi / 2;
    }
    wizard.CreateWalkCycle(d);
    int keys[5];
    W::WalkKeyFrames(wizard.StepsPerSecond.value, doc.Fps(), keys);
    for (int contact : {keys[1], keys[3]}) {
        wizard.SetBoneFrame(contact);
        for (int side = 0; side < 2; ++side) {
            const M_Bone* shin = wizard.fBones[side ? W::kShinL : W::kShinR];
            // A shin that happened to be upright would make the check below pass without any
            // correction of the foot, so a lean of more than 0.02 radians, about one degree, is
            // required first.
            ASSERT_GT(std::fabs(std::remainder(worldAngle(shin->fMovedMatrix) + kPi / 2, 2 * kPi)), 0.02f)
                << "the leg leans at frame " << contact;
            const float foot = worldAngle(wizard.fBones[side ? W::kFootL : W::kFootR]->fMovedMatrix);
            // Angles from atan2 jump between -180 and 180 degrees, and the expected angle may lie
            // outside that range. The remainder brings the difference to its shortest form, so 179
            // and -179 count as 2 degrees apart.
            EXPECT_NEAR(std::remainder(foot - upright[side], 2 * kPi), 0, 1e-4f)
                << (side ? "left" : "right") << " foot at frame " << contact;
        }
    }
}
