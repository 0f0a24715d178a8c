/*
 * Checks that a bone's settings and animation channels survive a copy, the legacy record at
 * versions 1 to 57 and the JSON form, and then its group visibility, animation copying, key
 * selection and display width. The storage tests write a RichSkeleton out as text, read it into a
 * fresh M_Skeleton and hand both bones to ExpectLegacyFieldsEqual, which knows which value to
 * expect at each version. Tags, label and arc solver need the most care: they live either in plain
 * fields or packed into the motor-speed key's interpolation, and writing a record can move them
 * from one to the other.
 */
#include "m_bone.h"

#include "skeletontestsupport.h"

#include <cmath>

namespace {

// A skeleton of three bones whose last bone has every stored field away from
// its default, and tags, label and arc solver set while they are plain.
struct RichSkeleton {
    RichSkeleton()
    {
        // The two plain bones come first so that indices 0 and 1, used below as parent and control
        // parents, name bones that exist. The rich bone is therefore index 2.
        skeleton.AddBone(0);
        skeleton.AddBone(0);
        M_Bone& b = *skeleton.AddBone(0);
        b.SetName("upper arm");
        b.fParent = 0;
        b.fAngleControlParent = 1;
        b.fAngleControlScale = 0.5f;
        b.fPosControlParent = 1;
        b.fPosControlScale = PF_Vector2(0.25f, 2.0f);
        b.fScaleControlParent = 0;
        b.fScaleControlScale = 1.5f;
        b.fSelected = true;
        b.fHidden = true;
        b.fShy = true;
        b.fLength = 1.5f;
        b.fStrength = 0.75f;
        b.fPhysicsRadius = 0.3f;
        b.fPhysicsReturnToZero = true;
        // Two keys with different values tell a record that stores the whole channel from one that
        // stores only its frame-0 value.
        b.fPhysicsMotorSpeed.SetValue(0, 1.5f);
        b.fPhysicsMotorSpeed.SetValue(10, 2.0f);
        b.fPhysicsTorque = 7.0f;
        b.fPhysicsLockTip = true;
        b.fOffset = PF_Vector2(0.125f, -0.25f);
        b.fFixedAngle = true;
        b.fScalingMode = 2;
        b.fSquashStretchScaling = 0.5f;
        b.fMaxAutoScaling = 2.5f;
        b.fConstraints = true;
        b.fMinConstraint = -0.5f;
        b.fMaxConstraint = 0.75f;
        b.fBoneDynamics.SetValue(5, true);
        // Off is the telling value here: a reader that finds no wind token leaves the wind on, so
        // a lost setting shows up as true.
        b.fWindDynamics = false;
        b.fTorqueForce = 3.0f;
        b.fSpringForce = 4.0f;
        b.fDampingForce = 0.5f;
        b.fAnimPos.SetValue(0, PF_Vector2(1.0f, 2.0f));
        b.fAnimPos.SetValue(12, PF_Vector2(3.0f, -1.0f));
        b.fAnimAngle.SetValue(0, 0.25f);
        b.fAnimAngle.SetValue(6, 1.25f);
        b.fAnimScale.SetValue(4, 2.0f);
        b.fFlipH.SetValue(7, true);
        b.fFlipV.SetValue(8, true);
        b.fTargetBone.SetValue(8, 1.0f);
        b.fAnimParent.SetValue(0, 0.0f);
        b.fAnimParent.SetValue(9, 1.0f);
        b.fIKLock.SetValue(3, true);
        b.fIKParentTarget.SetValue(3, PF_Vector2(0.5f, 0.5f));
        b.fIKGlobalAngle.SetValue(3, 0.75f);
        b.SetTags(5);
        b.ShowLabel(true);
        b.EnableArcSolver(true);
    }
    M_Bone& Bone() { return *skeleton.Bone(2); }
    M_Skeleton skeleton;
};

// What a legacy record of `version` keeps of `a`, compared with `b` read from it.
void ExpectLegacyFieldsEqual(M_Bone& a, M_Bone& b, int v)
{
    // Fields compared without a version test must survive in every record. The others expect the
    // value of `a` from their first version on, and before it the default that a freshly read bone
    // keeps. The checks are EXPECTs, so one run lists every field that differs.
    EXPECT_STREQ(a.Name().Buffer(), b.Name().Buffer());
    EXPECT_EQ(a.fParent, b.fParent);
    EXPECT_EQ(a.fAngleControlParent, b.fAngleControlParent);
    EXPECT_EQ(a.fAngleControlScale, b.fAngleControlScale);
    EXPECT_EQ(a.fPosControlParent, b.fPosControlParent);
    EXPECT_EQ(a.fPosControlScale.x, b.fPosControlScale.x);
    EXPECT_EQ(a.fPosControlScale.y, b.fPosControlScale.y);
    EXPECT_EQ(a.fScaleControlParent, b.fScaleControlParent);
    EXPECT_EQ(a.fScaleControlScale, b.fScaleControlScale);
    EXPECT_EQ(a.fSelected, b.fSelected);
    // For the rich bone, which is hidden, version 38 must read back false and version 39 true.
    EXPECT_EQ(v >= 39 && a.fHidden, b.fHidden);
    EXPECT_EQ(v >= 46 && a.fShy, b.fShy);
    EXPECT_EQ(a.fLength, b.fLength);
    EXPECT_EQ(a.fStrength, b.fStrength);
    EXPECT_EQ(v >= 21 ? a.fPhysicsRadius : -1.0f, b.fPhysicsRadius);
    EXPECT_EQ(v >= 22 && a.fPhysicsReturnToZero, b.fPhysicsReturnToZero);
    // The motor speed has three stages. Below 22 a single key of 0 is expected; from 22 to 24 a
    // single key with the frame-0 value, 1.5 for the rich bone; from 25 on both of its keys, at
    // frames 0 and 10.
    if (v >= 25)
        ExpectSameKeys(a.fPhysicsMotorSpeed, b.fPhysicsMotorSpeed, "motor speed");
    else
        ExpectSingleKey(b.fPhysicsMotorSpeed, v >= 22 ? a.fPhysicsMotorSpeed.GetValue(0) : 0.0f, "motor speed");
    EXPECT_EQ(v >= 22 ? a.fPhysicsTorque : 10.0f, b.fPhysicsTorque);
    EXPECT_EQ(v >= 24 && a.fPhysicsLockTip, b.fPhysicsLockTip);
    EXPECT_EQ(a.fOffset.x, b.fOffset.x);
    EXPECT_EQ(a.fOffset.y, b.fOffset.y);
    EXPECT_EQ(v >= 41 && a.fFixedAngle, b.fFixedAngle);
    EXPECT_EQ(v >= 43 ? a.fScalingMode : 0, b.fScalingMode);
    EXPECT_EQ(v >= 44 ? a.fSquashStretchScaling : 1.0f, b.fSquashStretchScaling);
    EXPECT_EQ(v >= 43 ? a.fMaxAutoScaling : 1.0f, b.fMaxAutoScaling);
    EXPECT_EQ(a.fConstraints, b.fConstraints);
    EXPECT_EQ(a.fMinConstraint, b.fMinConstraint);
    EXPECT_EQ(a.fMaxConstraint, b.fMaxConstraint);
    // Before version 13 only the value at frame 0 is compared, so the rich bone's key at frame 5
    // may be lost.
    if (v >= 13)
        ExpectSameKeys(a.fBoneDynamics, b.fBoneDynamics, "dynamics");
    else
        EXPECT_EQ(a.fBoneDynamics.GetValue(0), b.fBoneDynamics.GetValue(0));
    // A record without the wind token leaves the wind on, whatever the
    // packed tags hold.
    EXPECT_EQ(v >= 57 ? a.fWindDynamics : true, b.fWindDynamics);
    EXPECT_EQ(a.fTorqueForce, b.fTorqueForce);
    EXPECT_EQ(a.fSpringForce, b.fSpringForce);
    EXPECT_EQ(a.fDampingForce, b.fDampingForce);
    ExpectSameKeys(a.fAnimPos, b.fAnimPos, "position");
    ExpectSameKeys(a.fAnimAngle, b.fAnimAngle, "angle");
    ExpectSameKeys(a.fAnimScale, b.fAnimScale, "scale");
    if (v >= 53) {
        ExpectSameKeys(a.fFlipH, b.fFlipH, "flip h");
        ExpectSameKeys(a.fFlipV, b.fFlipV, "flip v");
    } else {
        ExpectSingleKey(b.fFlipH, false, "flip h");
        ExpectSingleKey(b.fFlipV, false, "flip v");
    }
    if (v >= 42)
        ExpectSameKeys(a.fTargetBone, b.fTargetBone, "target");
    else
        ExpectSingleKey(b.fTargetBone, -1.0f, "target");
    // Without a stored parent channel the reader must key the plain parent index. It is taken from
    // `b`, whose fParent was already matched with `a` above.
    if (v >= 49)
        ExpectSameKeys(a.fAnimParent, b.fAnimParent, "parent");
    else
        ExpectSingleKey(b.fAnimParent, static_cast<float>(b.fParent), "parent");
    ExpectSameKeys(a.fIKLock, b.fIKLock, "ik lock");
    ExpectSameKeys(a.fIKParentTarget, b.fIKParentTarget, "ik target");
    ExpectSameKeys(a.fIKGlobalAngle, b.fIKGlobalAngle, "ik angle");
    // Packed tags ride on the motor-speed key's interpolation, stored from 36 on.
    const bool tagsKept = v >= 36;
    EXPECT_EQ(tagsKept ? a.Tags() : 0, b.Tags());
    EXPECT_EQ(tagsKept && a.IsLabelShowing(), b.IsLabelShowing());
    EXPECT_EQ(tagsKept && a.IsArcSolverEnabled(), b.IsArcSolverEnabled());
}

}  // namespace

TEST(M_Bone, MadeAtAFrameKeysThereOnly)
{
    // Frame 0 alone could not tell a key placed at the given frame from one placed at 0; frame 12
    // does.
    for (int frame : {0, 12}) {
        SCOPED_TRACE(frame);
        M_Bone bone(frame);
        AnimChannel* const started[] = {&bone.fAnimPos, &bone.fAnimAngle, &bone.fAnimScale, &bone.fFlipH,
                                        &bone.fFlipV, &bone.fTargetBone, &bone.fIKLock, &bone.fIKParentTarget,
                                        &bone.fIKGlobalAngle, &bone.fBoneDynamics};
        for (AnimChannel* c : started) {
            // GetKeyWhen takes a key's index, not a frame, so the count is asserted first to make
            // index 0 valid.
            ASSERT_EQ(c->CountKeys(), 1);
            EXPECT_EQ(c->GetKeyWhen(0), frame);
        }
        EXPECT_EQ(bone.fAnimAngle.GetValue(frame), kHalfPi);
        EXPECT_EQ(bone.fAnimScale.GetValue(frame), 1.0f);
        EXPECT_EQ(bone.fTargetBone.GetValue(frame), -1.0f);
        // The parent and the motor speed keep their frame-0 keys.
        EXPECT_EQ(bone.fAnimParent.GetKeyWhen(0), 0);
        EXPECT_EQ(bone.fPhysicsMotorSpeed.GetKeyWhen(0), 0);
        // The parent channel holds a bone index as a float. Blending between the keys of two
        // indices would pass through values that name neither bone.
        EXPECT_FALSE(bone.fTargetBone.fInterpEnabled);
        EXPECT_FALSE(bone.fAnimParent.fInterpEnabled);
    }
}

TEST(M_Bone, CopyTakesSettingsAndChannelsButNoCaches)
{
    RichSkeleton rich;
    M_Bone& source = rich.Bone();
    // These are moved away from what a new bone holds, so a copy that carried them along would
    // fail the checks below.
    source.fGroupVisibility = 0;
    source.fDynAngle = 3.0f;
    source.fPtMatrix.Translate(5.0f, 0.0f, 0.0f);
    M_Bone copy(source);
    // At 57 every version test in the comparison passes, so each field it looks at must equal the
    // source's, with no default standing in.
    ExpectLegacyFieldsEqual(source, copy, 57);
    EXPECT_EQ(copy.fOwnerSkeleton, nullptr);
    EXPECT_EQ(copy.fGroupVisibility, -1);
    EXPECT_EQ(copy.fDynAngle, 0.0f);
    EXPECT_EQ(copy.fPtMatrix.m[12], 0.0f);
    EXPECT_EQ(copy.fSmartBoneLastIndex[0], -1);
    // Channels are copies, not shared.
    copy.fAnimAngle.SetValue(20, 9.0f);
    // The source has angle keys at frames 0 and 6. A shared channel would now count three, with
    // the one just added at 20.
    EXPECT_EQ(source.fAnimAngle.CountKeys(), 2);
}

TEST(M_Bone, LegacyRecordReadsBackAtEveryVersion)
{
    // The range covers both sides of every version step in ExpectLegacyFieldsEqual. The skeleton
    // is rebuilt each time because writing it changes how its bone stores the tags.
    for (int version = 1; version <= 57; ++version) {
        SCOPED_TRACE(version);
        RichSkeleton rich;
        // Packed tags with a bit beyond the tag and the two flags.
        InterpSetting setting;
        // The setting is read, changed and put back whole, so the key's other interpolation values
        // stay as they were. The extra bit must not leak into the tag, which still has to read 5.
        rich.Bone().fPhysicsMotorSpeed.GetKeyInterp(0, setting);
        setting.tags |= 1 << 10;
        rich.Bone().fPhysicsMotorSpeed.SetKeyInterp(0, setting);
        const std::string text = LegacyText(rich.skeleton, version);
        M_Skeleton read;
        std::string error;
        ASSERT_TRUE(ReadLegacy(read, text, version, &error)) << error;
        // Asserted, not just expected, because the next line dereferences bone 2.
        ASSERT_EQ(read.CountBones(), 3);
        ExpectLegacyFieldsEqual(rich.Bone(), *read.Bone(2), version);
        // Writing packed the plain values first: the bone still reports them.
        EXPECT_EQ(rich.Bone().Tags(), 5);
        EXPECT_TRUE(rich.Bone().IsLabelShowing());
        EXPECT_TRUE(rich.Bone().IsArcSolverEnabled());
    }
}

TEST(M_Bone, JSONRecordReadsBackFieldEqual)
{
    RichSkeleton rich;
    // ExpectLegacyFieldsEqual does not look at this flag, so it is set and checked here on its
    // own.
    rich.Bone().fIgnoredByIK = true;
    M_Skeleton read;
    ASSERT_TRUE(ReadJSON(read, JSONText(rich.skeleton)));
    ASSERT_EQ(read.CountBones(), 3);
    M_Bone& b = *read.Bone(2);
    ExpectLegacyFieldsEqual(rich.Bone(), b, 57);
    EXPECT_TRUE(b.fIgnoredByIK);
    // The fields are read directly here, since Tags() would give 5 from either kind of storage.
    EXPECT_FALSE(b.fLegacyTagStorage);
    EXPECT_EQ(b.fTags, 5);
}

TEST(M_Bone, PackedTagsFromALegacyRecordSurviveAJSONSave)
{
    RichSkeleton rich;
    M_Skeleton legacy;
    // Version 56 is late enough to store packed tags, which start at 36, but has no wind token
    // yet.
    ASSERT_TRUE(ReadLegacy(legacy, LegacyText(rich.skeleton, 56), 56));
    M_Bone& packed = *legacy.Bone(2);
    ASSERT_TRUE(packed.fLegacyTagStorage);
    EXPECT_EQ(packed.fTags, 0);  // the values live in the packed record
    EXPECT_EQ(packed.Tags(), 5);
    EXPECT_TRUE(packed.IsLabelShowing());

    M_Skeleton json;
    // Writing JSON from a bone with packed storage has to unpack it first; otherwise the plain
    // fTags of 0 would be saved and the tag lost.
    ASSERT_TRUE(ReadJSON(json, JSONText(legacy)));
    M_Bone& plain = *json.Bone(2);
    EXPECT_FALSE(plain.fLegacyTagStorage);
    EXPECT_EQ(plain.fTags, 5);
    EXPECT_EQ(plain.Tags(), 5);
    EXPECT_TRUE(plain.IsLabelShowing());
    EXPECT_TRUE(plain.IsArcSolverEnabled());
    // The bone that was saved still reports them too, now from the plain fields.
    EXPECT_EQ(packed.Tags(), 5);
    EXPECT_TRUE(packed.IsLabelShowing());
    // A label turned off afterwards stays off through another save.
    plain.ShowLabel(false);
    // The saved text must carry the plain flag as it now stands. A load that let packed bits
    // override it would bring the label back.
    M_Skeleton again;
    ASSERT_TRUE(ReadJSON(again, JSONText(json)));
    EXPECT_FALSE(again.Bone(2)->IsLabelShowing());
}

TEST(M_Bone, OldJSONWithTagsOnlyInTheMotorSpeedKeyUnpacksThem)
{
    M_Skeleton source;
    M_Bone& b = *source.AddBone(0);
    InterpSetting s;
    b.fPhysicsMotorSpeed.GetKeyInterp(0, s);
    // The bits go straight into the key and SetTags is never called, so the plain fields know
    // nothing of them. The value is 263: the low bits give tag 7, bit 8 gives the label, and the
    // arc solver stays off.
    s.tags = 7 | (1 << 8);
    b.fPhysicsMotorSpeed.SetKeyInterp(0, s);
    M_Skeleton read;
    ASSERT_TRUE(ReadJSON(read, JSONText(source)));
    EXPECT_EQ(read.Bone(0)->Tags(), 7);
    EXPECT_TRUE(read.Bone(0)->IsLabelShowing());
    EXPECT_FALSE(read.Bone(0)->IsArcSolverEnabled());
}

TEST(M_Bone, GroupVisibilityFollowsGroupsAndParents)
{
    M_Skeleton s;
    for (int i = 0; i < 4; ++i)
        s.AddBone(0);
    // Bones 1, 2 and 3 form a chain, and only 0 and 1 join the group. Bones 2 and 3 can therefore
    // be hidden only through their ancestor.
    s.Bone(2)->fParent = 1;  // 2 hangs on 1
    s.Bone(3)->fParent = 2;
    M_BoneGroup* g = s.AddGroup();
    g->AddBone(0);
    g->AddBone(1);
    g->fActiveBone.SetValue(0, 0.0f);
    // Setting the key does not by itself choose the frame the group is judged at; this makes bone
    // 0 the active one at frame 0.
    g->fActiveBone.SetCurFrame(0, kMuteHonoured);
    // Enabled: only the active bone, and the descendants of the hidden one hide.
    EXPECT_TRUE(s.Bone(0)->IsGroupVisible(true));
    EXPECT_FALSE(s.Bone(1)->IsGroupVisible(true));
    EXPECT_FALSE(s.Bone(2)->IsGroupVisible(true));
    EXPECT_FALSE(s.Bone(3)->IsGroupVisible(true));
    // Disabled: the group hides nothing.
    g->fEnabled = false;
    // Each bone caches its visibility, so the answers worked out while the group was enabled must
    // be dropped before asking again.
    s.MarkGroupVisibilityUnknown();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(s.Bone(i)->IsGroupVisible(true)) << i;
    // A parent cycle made by a script ends the walk.
    s.Bone(1)->fParent = 3;
    s.MarkGroupVisibilityUnknown();
    // The parents now run 3 to 2 to 1 and back to 3. The group is disabled and hides nothing, so
    // the walk must both stop and answer visible.
    EXPECT_TRUE(s.Bone(3)->IsGroupVisible(true));
}

TEST(M_Bone, CopyAnimationScalesThePositionMotion)
{
    struct Case {
        float scale;
        int positionKeys;
        PF_Vector2 atTen;
    };
    // The source moves from (1, 1) to (2, 3); the target rests at (10, 0).
    const Case cases[] = {
        {0.0f, 1, PF_Vector2(10.0f, 0.0f)},
        {-1.0f, 2, PF_Vector2(2.0f, 3.0f)},
        {2.0f, 2, PF_Vector2(12.0f, 4.0f)},
    };
    // Scale 0 leaves the target's own rest key alone. A negative scale copies positions as they
    // are, giving (2, 3) at frame 10. A positive one scales the motion away from the source's rest
    // and adds it to the target's: (10, 0) + 2 * ((2, 3) - (1, 1)) = (12, 4).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        M_Bone source(0), target(0);
        source.fAnimPos.SetValue(0, PF_Vector2(1.0f, 1.0f));
        source.fAnimPos.SetValue(10, PF_Vector2(2.0f, 3.0f));
        // A mode set by hand on the key shows whether interpolation travels along with the value.
        source.fAnimPos.SetKeyInterp(10, INTERP_STEP, 0.0f, 0.0f);
        source.fAnimAngle.SetValue(5, 2.0f);
        source.fBoneDynamics.SetValue(4, true);
        source.fPhysicsMotorSpeed.SetValue(3, 9.0f);
        target.fAnimPos.SetValue(0, PF_Vector2(10.0f, 0.0f));
        target.fAnimAngle.SetValue(0, 0.5f);
        target.CopyAnimation(&source, c.scale);
        EXPECT_EQ(target.fAnimPos.CountKeys(), c.positionKeys);
        EXPECT_FLOAT_EQ(target.fAnimPos.GetValue(10).x, c.atTen.x);
        EXPECT_FLOAT_EQ(target.fAnimPos.GetValue(10).y, c.atTen.y);
        if (c.positionKeys == 2) {
            EXPECT_EQ(target.fAnimPos.GetKeyInterpMode(10), INTERP_STEP);
        }
        // The rest values stay; the other channels are copied unscaled.
        EXPECT_EQ(target.fAnimAngle.GetValue(0), 0.5f);
        EXPECT_EQ(target.fAnimAngle.GetValue(5), 2.0f);
        EXPECT_TRUE(target.fBoneDynamics.GetValue(4));
        // The motor speed is the exception among the channels checked here: the source's key at
        // frame 3 is not taken over, and the target keeps its single starting key.
        EXPECT_EQ(target.fPhysicsMotorSpeed.CountKeys(), 1);
    }
}

TEST(M_Bone, KeySelectionLooksAtElevenChannels)
{
    M_Bone bone(0);
    // A selected parent key does not count as a selection, while the IK angle key below does.
    bone.fAnimParent.SetKeySelectedByID(0, true);
    EXPECT_FALSE(bone.HasSelectedKeys());
    bone.fIKGlobalAngle.SetKeySelectedByID(0, true);
    EXPECT_TRUE(bone.HasSelectedKeys());
    bone.DeselectKeys();
    EXPECT_FALSE(bone.HasSelectedKeys());
}

TEST(M_Bone, DisplayWidthAndZeroLength)
{
    M_Bone bone(0);
    bone.fLength = 0.5f;
    EXPECT_FALSE(bone.IsZeroLength());
    // With an argument of 1 and a length of 0.5 the width is 0.025.
    EXPECT_FLOAT_EQ(bone.DisplayWidth(1.0f), 10.0f * 0.5f / 200.0f);
    bone.fLength = 5e-6f;
    EXPECT_TRUE(bone.IsZeroLength());
    // The length formula would make such a bone too thin to see, about 2.5e-7 for an argument of
    // 1, so a zero-length bone gets a width that does not come from its length.
    EXPECT_FLOAT_EQ(bone.DisplayWidth(2.0f), 8.0f);
}

// Every combination of tag, label, arc solver and wind from the first version
// that stores packed tags on: a legacy record, and the JSON form of the bone
// read from it, give back field for field what the record holds; a record
// without the wind token gives the wind on.
TEST(M_Bone, EveryFlagCombinationSurvivesLegacyAndJSON)
{
    for (int version = 36; version <= 57; ++version)
        for (int tags : {0, 1, 3, 11})
            for (int flags = 0; flags < 8; ++flags) {
                // The trace names the combination, since 22 versions, 4 tags and 8 flag sets make
                // 704 runs through the same checks.
                SCOPED_TRACE(testing::Message() << "version " << version << " tags " << tags << " flags " << flags);
                RichSkeleton rich;
                M_Bone& written = rich.Bone();
                written.SetTags(tags);
                written.ShowLabel((flags & 1) != 0);
                written.EnableArcSolver((flags & 2) != 0);
                written.fWindDynamics = (flags & 4) != 0;
                M_Skeleton legacy;
                ASSERT_TRUE(ReadLegacy(legacy, LegacyText(rich.skeleton, version), version));
                ExpectLegacyFieldsEqual(written, *legacy.Bone(2), version);
                M_Skeleton json;
                ASSERT_TRUE(ReadJSON(json, JSONText(legacy)));
                // The comparison uses the legacy version, not 57, because JSON can only hold what
                // the first record kept. At version 40, for example, the fixed angle is already
                // lost and must read false here too.
                ExpectLegacyFieldsEqual(written, *json.Bone(2), version);
                EXPECT_EQ(written.Tags(), tags);
                // At version 56 the wind reads on even where the flag bit was clear; at 57 it
                // follows the bit.
                EXPECT_EQ(json.Bone(2)->fWindDynamics, version >= 57 ? (flags & 4) != 0 : true);
            }
}
