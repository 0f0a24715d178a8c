/*
 * Builds small documents whose top group switches physics on, steps them through frames and checks
 * the bodies, joints and keys that appear. PhysicsRig supplies the document, the simulating group
 * and bone layers with one bone each. A test sets up its bones and options first and then calls
 * Go, because the frame evaluation is what creates the world and writes the results back into the
 * bones. Frame 0 lies before the switch and frame 1 is the first with physics, so going to 0 and
 * forward again starts a new run. The radius, key and force field tests work on single objects
 * without a document.
 */
#include "bonelayer.h"

#include "groupcontactlistener.h"
#include "layertestsupport.h"
#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"
#include "zavophysicsworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A document whose top group simulates physics from frame 1, holding bone
// layers of one hanging bone each (or the bones the test adds).
struct PhysicsRig {
    PhysicsRig()
    {
        world = new GroupLayer;
        world->fEnablePhysics.SetValue(0, false);
        // The two keys make the group off at frame 0 and on from frame 1, with no end.
        world->fEnablePhysics.SetValue(1, true);
        doc.AddLayer(world);
    }
    BoneLayer* AddBoneLayer(GroupLayer* parent = nullptr)
    {
        // Gives the layer one root bone of length 1 and puts it into the simulating group unless
        // another parent is named.
        auto* layer = new BoneLayer;
        M_Bone* bone = AddTestBone(layer->fSkeleton, "B", -1);
        bone->fLength = 1.0f;
        (parent ? parent : world)->AddLayer(layer);
        return layer;
    }
    // Goes through the document rather than a single layer, so the group and the bone layers in it
    // are evaluated together.
    void Go(int frame) { doc.SetCurFrame(frame, false, kMuteHonoured); }

    ZavoDoc doc;
    GroupLayer* world;
};

TEST(GroupPhysics, NoWorldWhenTheSwitchIsOffOrPhysicsIsBaked)
{
    // Variant 0 leaves the rig as built and must get a world. Variant 1 overwrites the key at
    // frame 1, so no key switches physics on, and variant 2 keeps the switch on but uses baked
    // motion.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        PhysicsRig rig;
        rig.AddBoneLayer();
        if (variant == 1)
            rig.world->fEnablePhysics.SetValue(1, false);
        if (variant == 2)
            rig.world->fUseBakedPhysics = true;
        rig.Go(3);
        EXPECT_EQ(rig.world->PhysicsWorld() != nullptr, variant == 0);
    }
}

TEST(GroupPhysics, WorldUnitsAndCollisionSets)
{
    PhysicsRig rig;
    rig.world->fGravity = PF_Vector2(0.0f, -10.0f);
    BoneLayer* a = rig.AddBoneLayer();
    BoneLayer* b = rig.AddBoneLayer();
    auto* nested = new GroupLayer;
    rig.world->AddLayer(nested);
    BoneLayer* inner = rig.AddBoneLayer(nested);
    BoneLayer* still = rig.AddBoneLayer();
    still->fPhysicsOptions.fStaticBody = true;
    rig.Go(1);
    ZavoPhysicsWorld* world = rig.world->PhysicsWorld();
    ASSERT_NE(world, nullptr);
    // The gravity of -10 set on the group arrives as -50, as world units are 5 times the
    // document's.
    EXPECT_FLOAT_EQ(world->Gravity().y, -50.0f);
    struct Expected {
        BoneLayer* layer;
        uint16_t category, mask;
        int16_t group;
    };
    // The masks are sums of category bits: 3 is the layers' own 2 plus the static 1, and 5 is the
    // nested layer's 4 plus 1, so neither takes in the other's category. The group numbers run
    // from -1 to -4 in the order the layers lie in the tree, so adding the layers in another order
    // changes this table.
    const Expected cases[] = {{a, 2, 3, -1}, {b, 2, 3, -2}, {inner, 4, 5, -3}, {still, 1, 0xFFFF, -4}};
    for (const Expected& e : cases) {
        ZavoPhysicsBody* body = e.layer->fSkeleton.Bone(0)->fPhysicsBody;
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->CountFixtures(), 3);  // base and tip circles and the box
        for (int i = 0; i < 3; ++i) {
            const ZavoPhysicsBody::Filter f = body->FixtureFilter(i);
            EXPECT_EQ(f.category, e.category);
            EXPECT_EQ(f.mask, e.mask);
            EXPECT_EQ(f.group, e.group);
        }
        EXPECT_EQ(body->IsStatic(), e.layer == still);
    }
    // A body sits at its bone's base times 5.
    EXPECT_FLOAT_EQ(a->fSkeleton.Bone(0)->fPhysicsAnchor.x, 0.0f);
}

TEST(GroupPhysics, BodyRadiiFollowTheBindingMode)
{
    BoneLayer layer;
    M_Bone* bone = AddTestBone(layer.fSkeleton, "B", -1);
    bone->fLength = 1.0f;
    bone->fStrength = 1.0f;
    // With -1 stored here, the radii expected below come from the binding mode and the bone's
    // length and not from this field.
    bone->fPhysicsRadius = -1.0f;
    layer.fSkeleton.fBindingMode = M_Skeleton::kFlexibleBinding;
    EXPECT_NEAR(layer.BodyRadius(*bone), 0.2515f, 1e-4f);
    layer.fSkeleton.fBindingMode = M_Skeleton::kRegionBinding;
    EXPECT_FLOAT_EQ(layer.BodyRadius(*bone), 0.5f);
    layer.fSkeleton.fBindingMode = 0;
    EXPECT_FLOAT_EQ(layer.BodyRadius(*bone), 0.2f);
    bone->fLength = 0.0f;
    // The mode is still 0, so the length alone takes the radius from 0.2 down to 0.01, which
    // leaves a point bone a circle of some size.
    EXPECT_FLOAT_EQ(layer.BodyRadius(*bone), 0.01f);
}

TEST(GroupPhysics, AZeroLengthBoneIsOneCircle)
{
    PhysicsRig rig;
    BoneLayer* layer = rig.AddBoneLayer();
    // The length has to change before the first frame with physics, because the body's shapes are
    // built there.
    layer->fSkeleton.Bone(0)->fLength = 0.0f;
    rig.Go(1);
    ASSERT_NE(layer->fSkeleton.Bone(0)->fPhysicsBody, nullptr);
    EXPECT_EQ(layer->fSkeleton.Bone(0)->fPhysicsBody->CountFixtures(), 1);
}

TEST(GroupPhysics, BonesJoinWithMotorsAndLimitsAndKeepTheirSettings)
{
    PhysicsRig rig;
    BoneLayer* layer = rig.AddBoneLayer();
    M_Bone* root = layer->fSkeleton.Bone(0);
    root->fConstraints = true;
    M_Bone* child = AddTestBone(layer->fSkeleton, "C", 0);
    child->fLength = 1.0f;
    child->fAnimPos.SetValue(0, PF_Vector2(1.0f, 0.0f));
    child->fPhysicsReturnToZero = true;
    child->fPhysicsTorque = 10.0f;
    child->fConstraints = true;
    child->fMinConstraint = -0.5f;
    child->fMaxConstraint = 0.25f;
    M_Bone* free = AddTestBone(layer->fSkeleton, "D", 1);
    // This bone differs from the other child in having no torque and no return to zero, and it
    // must still get a joint, just one without a motor.
    free->fLength = 1.0f;
    free->fPhysicsTorque = 0.0f;
    free->fAnimPos.SetValue(0, PF_Vector2(1.0f, 0.0f));
    rig.Go(1);
    ASSERT_NE(child->fPhysicsJoint, nullptr);
    EXPECT_TRUE(child->fPhysicsJoint->IsMotorEnabled());
    // A torque of 10 becomes 50 by the same factor of 5 as gravity.
    EXPECT_FLOAT_EQ(child->fPhysicsJoint->MaxMotorTorque(), 50.0f);
    EXPECT_TRUE(child->fPhysicsJoint->IsLimitEnabled());
    // The joint turns the other way round from the bone, so the limits change sign and places:
    // -0.5 to 0.25 on the bone becomes -0.25 to 0.5 on the joint.
    EXPECT_FLOAT_EQ(child->fPhysicsJoint->LowerLimit(), -0.25f);
    EXPECT_FLOAT_EQ(child->fPhysicsJoint->UpperLimit(), 0.5f);
    ASSERT_NE(free->fPhysicsJoint, nullptr);
    EXPECT_FALSE(free->fPhysicsJoint->IsMotorEnabled());
    // The root has no parent bone to be joined to.
    EXPECT_EQ(root->fPhysicsJoint, nullptr);
    // The root's stored limit survives; only the world overrides it while it runs.
    EXPECT_TRUE(root->fConstraints);
    EXPECT_FALSE(layer->ConstraintsApply(*root));
    EXPECT_TRUE(layer->ConstraintsApply(*child));
}

TEST(GroupPhysics, TheWorldDrivesTheBonesAndTheMotionIsRecorded)
{
    PhysicsRig rig;
    BoneLayer* layer = rig.AddBoneLayer();
    M_Bone* bone = layer->fSkeleton.Bone(0);
    rig.Go(1);
    rig.Go(2);
    EXPECT_EQ(bone->fAnimPos.CountKeys(), 1);  // only a play records
    // Going back before the switch ends the unrecorded run, so the play that follows starts from
    // the keyed pose.
    rig.Go(0);
    rig.doc.fPlaying = true;
    rig.Go(1);
    rig.Go(2);
    rig.Go(12);
    EXPECT_LT(bone->fPos.y, -0.5f);  // it fell for half a second
    EXPECT_FLOAT_EQ(bone->fAnimPos.GetValue(12).y, bone->fPos.y);
    // The key at 0 and one for each visited frame (1, 2 and 12) would make four. More than five
    // shows that the frames jumped over between 2 and 12 were simulated and recorded too.
    EXPECT_GT(bone->fAnimPos.CountKeys(), 5);
    // Back to a frame before the switch: the world is built again and forgets.
    rig.world->fEnablePhysics.SetValue(1, false);
    rig.Go(13);
    EXPECT_EQ(rig.world->PhysicsWorld(), nullptr);
    EXPECT_EQ(layer->fSkeleton.Bone(0)->fPhysicsBody, nullptr);
}

TEST(GroupPhysics, NudgesPushRootBonesUnlessTiny)
{
    for (float push : {0.0005f, 4.0f}) {
        SCOPED_TRACE(push);
        PhysicsRig rig;
        // Without gravity, the velocity checked below can come from the nudge alone.
        rig.world->fGravity = PF_Vector2(0.0f, 0.0f);
        BoneLayer* layer = rig.AddBoneLayer();
        layer->fPhysicsNudge.SetValue(2, PF_Vector2(push, 0.0f));
        rig.Go(1);
        rig.Go(2);
        const ZavoPhysicsBody* body = layer->fSkeleton.Bone(0)->fPhysicsBody;
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->LinearVelocity().x > 0.0f, push > 1.0f);
    }
}

TEST(GroupPhysics, KeyingTheSwitchOnWhereItIsOnAddsNoKey)
{
    GroupLayer group;
    group.fEnablePhysics.SetValue(0, false);
    group.fEnablePhysics.SetValue(5, true);
    // The key at 5 already holds the switch on at frame 9, so the count stays at 2. Switching off
    // at 12 changes the value there and adds the third key.
    group.EnablePhysics(9, true);
    EXPECT_EQ(group.fEnablePhysics.CountKeys(), 2);
    group.EnablePhysics(12, false);
    EXPECT_EQ(group.fEnablePhysics.CountKeys(), 3);
}

TEST(GroupPhysics, ForceFieldsOnlyPushLayersOfTheGroup)
{
    GroupLayer group;
    auto* field = new TestLayer;
    field->fPhysicsOptions.fForceVector.SetValue(0, PF_Vector2(0.0f, 2.0f));
    // The group is not taken to any frame in this test, so the channel is brought to frame 0 by
    // hand to have its current value ready.
    field->fPhysicsOptions.fForceVector.SetCurFrame(0, kMuteHonoured);
    group.AddLayer(field);
    TestLayer stranger;
    GroupContactListener listener(&group);
    ZavoPhysicsWorld world(PF_Vector2(0.0f, 0.0f));
    ZavoPhysicsBody* sensor = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, true);
    ZavoPhysicsBody* ball = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, false);
    ASSERT_TRUE(ball->AddCircle(PF_Vector2(0.0f, 0.0f), 0.5f, 1.0f, 0.3f, 0.0f));
    // The first contact belongs to a layer outside the group and must leave the ball at rest. The
    // same ball then meets the group's own field, so the only change between the two steps is the
    // sensor's owner.
    sensor->SetOwner(&stranger);
    listener.Persist(sensor, ball, PF_Vector2(0.0f, 0.0f));
    world.Step(0.01f);
    EXPECT_FLOAT_EQ(ball->LinearVelocity().y, 0.0f);
    sensor->SetOwner(field);
    listener.Persist(sensor, ball, PF_Vector2(0.0f, 0.0f));
    world.Step(0.01f);
    EXPECT_GT(ball->LinearVelocity().y, 0.0f);
}

}  // namespace

// The bodies start from the pose drawn before the switch, not from one pulled
// towards the motion that the last run recorded after it.
TEST(GroupPhysics, EveryRunStartsFromTheDrawnPose)
{
    PhysicsRig rig;
    // Overwrites the rig's key at frame 1, which moves the start of physics to frame 10 and leaves
    // nine drawn frames before it.
    rig.world->fEnablePhysics.SetValue(1, false);
    rig.world->fEnablePhysics.SetValue(10, true);
    BoneLayer* layer = rig.AddBoneLayer();
    M_Bone* bone = layer->fSkeleton.Bone(0);
    bone->fAnimPos.SetValue(5, PF_Vector2(0.1f, 0.0f));
    std::vector<PF_Vector2> runs[2];
    for (std::vector<PF_Vector2>& run : runs) {
        // The document goes to frame 0 before the play begins and play stops after each run, so
        // the second run starts like the first except for the keys the first one recorded.
        rig.Go(0);
        rig.doc.fPlaying = true;
        for (int f = 1; f <= 20; ++f) {
            rig.Go(f);
            run.push_back(bone->fPos);
        }
        rig.doc.fPlaying = false;
    }
    // Makes sure the bone really fell, since two runs that stand still would agree as well.
    EXPECT_LT(runs[0].back().y, -0.5f);
    for (size_t i = 0; i < runs[0].size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_FLOAT_EQ(runs[1][i].x, runs[0][i].x);
        EXPECT_FLOAT_EQ(runs[1][i].y, runs[0][i].y);
    }
    // The key at 5 has y = 0 and the recorded keys lie lower. Frame 9, the last before the switch,
    // must still read 0, so the recording does not bend the curve between key 5 and the switch.
    EXPECT_FLOAT_EQ(bone->fAnimPos.GetValue(9).y, 0.0f);
}
