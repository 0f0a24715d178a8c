// The smart dial: the fields' corrections, the name rules and the actions built.
#include "smartdialdlog.h"

#include "animval.h"
#include "bonelayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_nativetextfield_qt.h"
#include "pf_qtapplication_fixture.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kUpright = 1.5707964f;

float Radians(float degrees)
{
    return degrees * 3.14159265358979f / 180;
}

class SmartDialDlogTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fPreviousAlerts = PF_SetAlertHook(nullptr);
        PFi_InstallQtAlerts();
        SmartDialDlog::gMin = -90;
        SmartDialDlog::gMax = 90;
        SmartDialDlog::gDuration = 100;
        SmartDialDlog::gSeparateActions = true;
        NewDocument();
    }

    void TearDown() override
    {
        PF_SetAlertHook(fPreviousAlerts);
        PF_QtApplicationTest::TearDown();
    }

    // A document with a bone layer of two bones: "Arm", and "Dial" (bone 1),
    // parented as the bone tools parent it, turned and moved at rest.
    void NewDocument()
    {
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = new BoneLayer();
        fDoc->AddLayer(fLayer);
        fDoc->SetSelLayer(fLayer, false, false);
        M_Skeleton* skeleton = fLayer->Skeleton();
        skeleton->AddBone(0)->SetName("Arm");
        M_Bone* dial = skeleton->AddBone(0);
        dial->SetName("Dial");
        dial->fParent = 0;
        dial->fAnimParent.SetValue(0, 0);
        dial->fRestMatrix.m[12] = 3;
        dial->fRestMatrix.m[13] = 4;
        dial->fAngle = 0.3f;
    }

    // Runs the dialog on bone 1 with the four fields and the box, pressing OK
    // once; a refused OK is followed by Cancel.
    int Run(const char* name, const char* minimum, const char* maximum, const char* duration, bool separate,
            bool alertExpected = false)
    {
        fDialog = new SmartDialDlog(nullptr, fDoc.get(), fLayer, 1, [this] { ++fDialsBuilt; });
        Answer(PF_ModalAnswer::Callback("dialog", [=, this](PF_ModalRun&) {
            fNameSelectedOnOpen = NameSelected();
            if (fWhileOpen)
                fWhileOpen();
            fDialog->NameField()->SetValue(name, false, false);
            fDialog->MinimumField()->SetValue(minimum, false, false);
            fDialog->MaximumField()->SetValue(maximum, false, false);
            fDialog->DurationField()->SetValue(duration, false, false);
            fDialog->SeparateBox()->SetValue(separate, false, false);
            PF_Message ok(PF_Dialog::kOK);
            fDialog->HandleMessage(&ok);
            fShown = {fDialog->MinimumField()->Value(), fDialog->MaximumField()->Value(),
                      fDialog->DurationField()->Value()};
            fNameSelectedAfterOK = NameSelected();
            if (fDialog->IsModal()) {
                PF_Message cancel(PF_Dialog::kCancel);
                fDialog->HandleMessage(&cancel);
            }
        }));
        if (alertExpected)
            Answer(PF_ModalAnswer::Button("alert", 0));
        return fDialog->DoModal();
    }

    // The name field holds the focus, its editor with the whole text selected.
    bool NameSelected() const
    {
        PF_TextControl* field = fDialog->NameField();
        if (fDialog->FocusView() != field || !field->NativeField())
            return false;
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QWidget*>(field->NativeField()->Widget()));
        return editor && !editor->text().isEmpty() && editor->selectedText() == editor->text();
    }

    // The keys of the bone's angle in the action: frame -> degrees from upright.
    std::map<int, long> ActionKeys(const char* action)
    {
        AnimChannel* channel = fLayer->Skeleton()->Bone(1)->fAnimAngle.ActionByName(action);
        std::map<int, long> keys;
        if (!channel)
            return keys;
        auto* angle = static_cast<AnimVal*>(channel);
        for (int i = 0; i < angle->CountKeys(); ++i) {
            const int frame = angle->GetKeyWhen(i);
            keys[frame] = std::lround((angle->GetValueByID(i) - kUpright) * 180 / 3.14159265358979);
            InterpSetting interp;
            angle->GetKeyInterpByID(i, interp);
            EXPECT_EQ(interp.interpMode, INTERP_LINEAR) << action << " " << frame;
        }
        return keys;
    }

    PF_AlertHook fPreviousAlerts = nullptr;
    std::unique_ptr<ZavoDoc> fDoc;
    BoneLayer* fLayer = nullptr;
    SmartDialDlog* fDialog = nullptr;
    std::vector<std::string> fShown;
    std::function<void()> fWhileOpen;  // what a panel or a script does while the dialog is up
    bool fNameSelectedOnOpen = false;
    int fDialsBuilt = 0;
    bool fNameSelectedAfterOK = false;
};

}  // namespace

TEST(SmartDialName, QuotesAreRemovedBeforeTheNameIsChecked)
{
    EXPECT_STREQ(SmartDialDlog::StoredName("\"Arm\"").Buffer(), "Arm");
    EXPECT_STREQ(SmartDialDlog::StoredName("\"\"").Buffer(), "");
    EXPECT_STREQ(SmartDialDlog::StoredName("Knob").Buffer(), "Knob");
}

TEST_F(SmartDialDlogTest, OutOfRangeFieldsAreCorrectedAndRefuseOKOnce)
{
    const struct {
        const char *minimum, *maximum, *duration;
        std::vector<std::string> shown;
    } kCases[] = {
        {"20", "60", "24", {"0", "60", "24"}},
        {"-30", "200", "24", {"-30", "180", "24"}},
        {"-30", "60", "1", {"-30", "60", "2"}},
        {"-30", "60", "20000", {"-30", "60", "10000"}},
        {"-200", "-5", "x", {"-180", "0", "2"}},
        {"-1e40", "1e40", "1e40", {"-180", "180", "10000"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Run("Knob", c.minimum, c.maximum, c.duration, false), PF_Dialog::kCancel) << c.minimum;
        ASSERT_EQ(fShown.size(), 3u);
        EXPECT_FLOAT_EQ(SmartDialDlog::ReadNumber(fShown[0].c_str()), SmartDialDlog::ReadNumber(c.shown[0].c_str()));
        EXPECT_FLOAT_EQ(SmartDialDlog::ReadNumber(fShown[1].c_str()), SmartDialDlog::ReadNumber(c.shown[1].c_str()));
        EXPECT_EQ(fShown[2], c.shown[2]) << c.duration;
    }
    EXPECT_STREQ(fLayer->Skeleton()->Bone(1)->Name().Buffer(), "Dial");
}

TEST_F(SmartDialDlogTest, AnEmptyOrTakenNameRefusesOK)
{
    EXPECT_EQ(Run("\"\"", "-30", "60", "24", false), PF_Dialog::kCancel);
    EXPECT_TRUE(fNameSelectedOnOpen);
    // "This name is already taken.", after which the name is selected for typing over.
    EXPECT_EQ(Run("\"Arm\"", "-30", "60", "24", false, true), PF_Dialog::kCancel);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(fNameSelectedAfterOK);
    EXPECT_EQ(Run("\"Dial\"", "-30", "60", "24", false), PF_Dialog::kOK);
    EXPECT_STREQ(fLayer->Skeleton()->Bone(1)->Name().Buffer(), "Dial");
}

TEST_F(SmartDialDlogTest, OneActionSwingsBothWaysFromTheUprightRestPose)
{
    ASSERT_EQ(Run("Knob", "-30", "60", "24", false), PF_Dialog::kOK);
    const M_Bone* bone = fLayer->Skeleton()->Bone(1);
    EXPECT_STREQ(bone->Name().Buffer(), "Knob");
    EXPECT_EQ(bone->fParent, -1);
    EXPECT_FLOAT_EQ(bone->fPos.x, 3);
    EXPECT_FLOAT_EQ(bone->fPos.y, 4);
    EXPECT_FLOAT_EQ(bone->fAngle, kUpright);
    EXPECT_TRUE(bone->fConstraints);
    EXPECT_FLOAT_EQ(bone->fMinConstraint, Radians(-30));
    EXPECT_FLOAT_EQ(bone->fMaxConstraint, Radians(60));
    EXPECT_EQ(ActionKeys("Knob"), (std::map<int, long>{{0, 0}, {1, -30}, {24, 60}}));
    EXPECT_EQ(fLayer->Skeleton()->Bone(1)->fAnimAngle.ActionByName("Knob 2"), nullptr);
    EXPECT_TRUE(fLayer->QualityFlags() & LDQ_LABELS);
    EXPECT_EQ(SmartDialDlog::gDuration, 24);
    EXPECT_FALSE(SmartDialDlog::gSeparateActions);
}

// Bones deleted while the dialog is up renumber the others: OK turns the
// dialog's own bone into the dial, and nothing once that bone went.
TEST_F(SmartDialDlogTest, BonesDeletedWhileTheDialogIsUpLeaveTheOthersAlone)
{
    M_Skeleton* skeleton = fLayer->Skeleton();
    skeleton->AddBone(0)->SetName("Leg");
    fWhileOpen = [skeleton] { skeleton->DeleteBone(0); };
    ASSERT_EQ(Run("Arm", "-30", "60", "24", false), PF_Dialog::kOK);
    ASSERT_EQ(skeleton->CountBones(), 2);
    EXPECT_STREQ(skeleton->Bone(0)->Name().Buffer(), "Arm");
    EXPECT_FLOAT_EQ(skeleton->Bone(0)->fMaxConstraint, Radians(60));
    EXPECT_STREQ(skeleton->Bone(1)->Name().Buffer(), "Leg");
    EXPECT_FALSE(skeleton->Bone(1)->fConstraints);
    EXPECT_EQ(fDialsBuilt, 1);

    NewDocument();
    fLayer->Skeleton()->AddBone(0)->SetName("Leg");
    fWhileOpen = [this] { fLayer->Skeleton()->DeleteBone(1); };
    EXPECT_EQ(Run("Knob", "-30", "60", "24", false), PF_Dialog::kOK);
    EXPECT_STREQ(fLayer->Skeleton()->Bone(1)->Name().Buffer(), "Leg");
    EXPECT_EQ(fDialsBuilt, 1);
}

// The layers panel stays usable while the dialog is up: a rig locked there
// meanwhile is told at OK and keeps its bone, its keys and the settings.
TEST_F(SmartDialDlogTest, ARigLockedWhileTheDialogIsUpIsLeftAlone)
{
    ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
    fWhileOpen = [this] { fLayer->fLocked = true; };
    EXPECT_EQ(Run("Knob", "-30", "60", "24", false, true), PF_Dialog::kOK);
    const M_Bone* bone = fLayer->Skeleton()->Bone(1);
    EXPECT_STREQ(bone->Name().Buffer(), "Dial");
    EXPECT_EQ(bone->fParent, 0);
    EXPECT_FALSE(bone->fConstraints);
    EXPECT_EQ(bone->fAnimAngle.ActionByName("Knob"), nullptr);
    EXPECT_EQ(SmartDialDlog::gDuration, 100);
    EXPECT_EQ(fDialsBuilt, 0);
    fLayer->fLocked = false;
}

// A bone made while the dialog is up may take the memory of the dialog's
// bone, deleted meanwhile: it is another bone, which OK leaves alone.
TEST_F(SmartDialDlogTest, ABoneMadeWhereTheDeletedOneLayIsLeftAlone)
{
    M_Skeleton* skeleton = fLayer->Skeleton();
    fWhileOpen = [skeleton] {
        skeleton->DeleteBone(1);
        skeleton->AddBone(0)->SetName("Newcomer");
    };
    EXPECT_EQ(Run("Knob", "-30", "60", "24", false), PF_Dialog::kOK);
    ASSERT_EQ(skeleton->CountBones(), 2);
    EXPECT_STREQ(skeleton->Bone(1)->Name().Buffer(), "Newcomer");
    EXPECT_FALSE(skeleton->Bone(1)->fConstraints);
    EXPECT_EQ(fDialsBuilt, 0);
}

// The layer takes each bone's parent from its parent channel at every frame:
// the dial stays a root bone after the first change of frame.
TEST_F(SmartDialDlogTest, TheDialStaysARootBoneOnEveryFrame)
{
    ASSERT_EQ(Run("Knob", "-30", "60", "24", false), PF_Dialog::kOK);
    fLayer->ActivatePose(nullptr, false);
    for (int frame : {0, 12}) {
        fLayer->UpdateSkeletonFrame(frame);
        EXPECT_EQ(fLayer->Skeleton()->Bone(1)->fParent, -1) << frame;
    }
}

TEST_F(SmartDialDlogTest, SeparateActionsTakeOneDirectionEachAndTheFirstStaysActive)
{
    ASSERT_EQ(Run("Knob", "-30", "60", "24", true), PF_Dialog::kOK);
    EXPECT_EQ(ActionKeys("Knob"), (std::map<int, long>{{0, 0}, {24, 60}}));
    EXPECT_EQ(ActionKeys("Knob 2"), (std::map<int, long>{{0, 0}, {24, -30}}));
    EXPECT_STREQ(fLayer->Skeleton()->Bone(1)->fAnimAngle.CurrentAction(), "Knob");
}

// A dial made again on the same bone swings as the last dialog says: the
// keys of the earlier range and duration go, and what the dial drives stays.
TEST_F(SmartDialDlogTest, ADialMadeAgainKeepsNoKeyOfTheEarlierOne)
{
    M_Bone* driven = fLayer->Skeleton()->AddBone(0);
    ASSERT_EQ(Run("Knob", "-30", "60", "100", false), PF_Dialog::kOK);
    fLayer->ActivatePose("Knob", true);
    driven->fAnimAngle.SetValue(50, 0.5f);
    ASSERT_EQ(Run("Knob", "-45", "90", "24", true), PF_Dialog::kOK);
    EXPECT_EQ(ActionKeys("Knob"), (std::map<int, long>{{0, 0}, {24, 90}}));
    EXPECT_EQ(ActionKeys("Knob 2"), (std::map<int, long>{{0, 0}, {24, -45}}));
    const AnimChannel* drivenKeys = driven->fAnimAngle.ActionByName("Knob");
    ASSERT_NE(drivenKeys, nullptr);
    EXPECT_TRUE(drivenKeys->HasKey(50));
}

// The dial comes to rest on the main timeline: an action edited when the
// dialog opens keeps its keys of the bone.
TEST_F(SmartDialDlogTest, AnActionBeingEditedKeepsItsKeysOfTheBone)
{
    M_Bone* bone = fLayer->Skeleton()->Bone(1);
    bone->fAnimAngle.SetValue(10, 0.8f);
    fLayer->ActivatePose("Wave", true);
    fDoc->SetCurrentDocAction("Wave");
    bone->fAnimAngle.SetValue(5, 1.0f);
    bone->fAnimPos.SetValue(5, PF_Vector2(1, 2));
    ASSERT_EQ(Run("Knob", "-30", "60", "24", false), PF_Dialog::kOK);
    for (AnimChannel* wave : {bone->fAnimAngle.ActionByName("Wave"), bone->fAnimPos.ActionByName("Wave")}) {
        ASSERT_NE(wave, nullptr);
        EXPECT_TRUE(wave->HasKey(5));
    }
    fLayer->ActivatePose(nullptr, false);
    EXPECT_EQ(bone->fAnimAngle.CountKeys(), 1) << "the main timeline holds the dial at rest";
    EXPECT_EQ(bone->fAnimPos.CountKeys(), 1);
    EXPECT_EQ(ActionKeys("Knob"), (std::map<int, long>{{0, 0}, {1, -30}, {24, 60}}));
}

TEST_F(SmartDialDlogTest, OneSignedRangesMakeOneActionAndZeroBuildsNothing)
{
    const struct {
        const char *minimum, *maximum;
        std::map<int, long> keys;
    } kCases[] = {{"0", "45", {{0, 0}, {24, 45}}}, {"-45", "0", {{0, 0}, {24, -45}}}};
    for (const auto& c : kCases) {
        NewDocument();
        ASSERT_EQ(Run("Knob", c.minimum, c.maximum, "24", false), PF_Dialog::kOK);
        EXPECT_EQ(ActionKeys("Knob"), c.keys) << c.minimum;
        EXPECT_TRUE(SmartDialDlog::gSeparateActions);  // kept: the range has one sign
    }
    EXPECT_EQ(fDialsBuilt, 2) << "the opener is told of each dial, to show the labels";
    NewDocument();
    const float minimum = SmartDialDlog::gMin;
    ASSERT_EQ(Run("Knob", "0", "0", "24", false), PF_Dialog::kOK);
    EXPECT_STREQ(fLayer->Skeleton()->Bone(1)->Name().Buffer(), "Dial");
    EXPECT_EQ(SmartDialDlog::gMin, minimum);
    EXPECT_EQ(fDialsBuilt, 2) << "nothing built, no labels";
}

// A rest matrix that lost its numbers (a script wrote NaN into the bone)
// leaves the dial at the origin, never at a place no view can draw.
TEST_F(SmartDialDlogTest, ADamagedRestPlacePutsTheDialAtTheOrigin)
{
    const float nan = std::nanf("");
    const struct {
        float x, w;
    } kCases[] = {{nan, 1}, {3, nan}, {INFINITY, INFINITY}};
    for (const auto& c : kCases) {
        NewDocument();
        M_Bone* dial = fLayer->Skeleton()->Bone(1);
        dial->fRestMatrix.m[12] = c.x;
        dial->fRestMatrix.m[15] = c.w;
        ASSERT_EQ(Run("Knob", "-30", "60", "24", false), PF_Dialog::kOK);
        EXPECT_TRUE(std::isfinite(dial->fPos.x)) << c.x << " " << c.w;
        EXPECT_TRUE(std::isfinite(dial->fPos.y)) << c.x << " " << c.w;
    }
}
