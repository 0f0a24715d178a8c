#include "m_skeleton.h"

#include "../channels/channeltestsupport.h"
#include "m_dynamicsframe.h"
#include "m_wind.h"
#include "skeletontestsupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// A stand-in for the bone layer's frame evaluation: the skeleton evaluated
// frame after frame from the start frame 1, with one dynamics step each.
struct FakeBoneLayer {
    void Run(int lastFrame)
    {
        for (int f = fFrame + 1; f <= lastFrame; ++f) {
            EvaluateAt(s, f);
            M_DynamicsFrame frame;
            frame.fDocFrame = f;
            frame.fLocalFrame = f;
            frame.fRequestedFrame = f;
            frame.fLayerFrame = fFrame;
            frame.fStartFrame = 1;
            frame.fTimeStep = 1.0f / 24.0f;
            frame.fWindTime = static_cast<float>(f) / 24.0f;
            frame.fLayerHasFlip = fFlipped;
            frame.fWind = fWind;
            frame.fLayerTransform = fTransform;
            s.StepDynamics(frame);
            fFrame = f;
        }
    }
    M_Skeleton s;
    M_Wind fWind;
    PF_Matrix fTransform;
    bool fFlipped = false;
    int fFrame = 0;
};

// One root bone of length 1 with dynamics on whose animated angle jumps from 0
// to 1 at frame 2.
M_Bone* SwingingBone(FakeBoneLayer& layer)
{
    M_Bone* b = AddRigBone(layer.s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    b->fBoneDynamics.SetValue(0, true);
    b->fAnimAngle.SetValue(2, 1.0f);
    b->fAnimAngle.SetKeyInterp(0, INTERP_STEP, 0.0f, 0.0f);
    return b;
}

}  // namespace

TEST(M_SkeletonDynamics, SpringOnlyBoneSettlesOnItsAngle)
{
    FakeBoneLayer layer;
    M_Bone* b = SwingingBone(layer);
    b->fDampingForce = 20.0f;
    layer.Run(2);
    EXPECT_LT(b->fAngle, 0.5f);  // lags behind the jump
    layer.Run(240);
    EXPECT_NEAR(b->fAngle, 1.0f, 1e-3);
    EXPECT_NEAR(b->fDynVelocity, 0.0f, 1e-2);
    EXPECT_EQ(b->fAnimAngle.value, b->fAngle);
}

TEST(M_SkeletonDynamics, SteadyWindTurnsTheBoneIntoItsDirection)
{
    struct Case {
        bool flipped;
        float expected;
    };
    // A flipped layer turns the wind by a half turn.
    for (const Case& c : {Case{false, 0.3f}, Case{true, 0.3f + 3.1415927f - 6.2831855f}}) {
        SCOPED_TRACE(c.flipped);
        FakeBoneLayer layer;
        layer.fWind.fDirection = 0.3f;
        layer.fWind.fStrength = 40.0f;
        layer.fFlipped = c.flipped;
        M_Bone* b = AddRigBone(layer.s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
        b->fBoneDynamics.SetValue(0, true);
        b->fWindDynamics = true;
        b->fSpringForce = 0.0f;
        b->fDampingForce = 4.0f;
        if (c.flipped)
            b->fAnimAngle.SetValue(0, -1.0f);
        layer.Run(600);
        EXPECT_NEAR(b->fAngle, c.expected, 1e-2);
    }
    // Without turbulence the wind is its plain direction and strength.
    M_Wind calm;
    calm.fDirection = 0.3f;
    calm.fStrength = 2.0f;
    calm.fTurbulentFrequency = 5.0f;
    EXPECT_EQ(calm.TurbulentAngle(PF_Vector2(3.0f, 4.0f)), 0.0f);
    EXPECT_EQ(calm.TurbulentStrength(PF_Vector2(3.0f, 4.0f)), 2.0f);
    calm.fTurbulentAmplitude = 1.0f;
    const float angle = calm.TurbulentAngle(PF_Vector2(3.0f, 4.0f));
    EXPECT_NE(angle, 0.0f);
    EXPECT_LE(std::fabs(angle), 3.1415927f / 4.0f);
    // A document may hold any number: the octaves end, and the answer is a number.
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float frequency : {infinity, -infinity, std::nanf(""), 1e30f, 3e38f}) {
        SCOPED_TRACE(frequency);
        calm.fTurbulentFrequency = frequency;
        EXPECT_TRUE(std::isfinite(calm.TurbulentAngle(PF_Vector2(3.0f, 4.0f))));
        EXPECT_TRUE(std::isfinite(calm.TurbulentStrength(PF_Vector2(3.0f, 4.0f))));
    }
}

TEST(M_SkeletonDynamics, KeyIntervalsHoldFrames)
{
    GlobalsGuard guard;
    for (int interval : {2, 0}) {
        SCOPED_TRACE(interval);
        FakeBoneLayer layer;
        M_Bone* b = SwingingBone(layer);
        InterpSetting s;
        b->fAnimAngle.GetKeyInterp(2, s);
        s.interval = interval;
        b->fAnimAngle.SetKeyInterp(2, s);
        layer.Run(2);
        float held = b->fDynAngle;
        for (int f = 3; f <= 12; ++f) {
            layer.Run(f);
            // Interval 2: frames an odd number after the key hold; an interval
            // of 0 counts as 1, so every frame integrates.
            if (interval == 2 && (f - 2) % 2 != 0)
                EXPECT_EQ(b->fDynAngle, held) << f;
            else
                EXPECT_NE(b->fDynAngle, held) << f;
            EXPECT_EQ(b->fAngle, b->fDynAngle);
            held = b->fDynAngle;
        }
    }
}

TEST(M_SkeletonDynamics, RestartStepBackAndShortBones)
{
    FakeBoneLayer layer;
    M_Bone* b = SwingingBone(layer);
    M_Bone* stub = AddRigBone(layer.s, -1, 0.0f, PF_Vector2(), 5e-6f);
    stub->fBoneDynamics.SetValue(0, true);
    layer.Run(5);
    EXPECT_EQ(stub->fDynAngle, 0.0f);  // too short to take part
    const float angleAt4 = b->fPrevDynAngle;
    const float velocityAt4 = b->fPrevDynVelocity;
    b->fPrevAngle = 0.25f;
    layer.s.RestoreDynamicsStepBack();
    EXPECT_EQ(b->fDynAngle, angleAt4);
    EXPECT_EQ(b->fDynVelocity, velocityAt4);
    EXPECT_EQ(b->fAngle, 0.25f);
    // At and before the start frame the dynamics restart on the bone's angle.
    layer.fFrame = 0;
    layer.Run(1);
    EXPECT_EQ(b->fDynVelocity, 0.0f);
    EXPECT_EQ(b->fDynAngle, 0.0f);
    EXPECT_EQ(b->fDynFlip, 1.0f);
}

TEST(M_SkeletonDynamics, SnapshotText)
{
    M_Skeleton s;
    s.AddBone(0);
    M_Bone* b = s.AddBone(0);
    PF_MemStream stream;
    s.SaveDynamics(&stream);
    EXPECT_EQ(std::string(stream.Data(), static_cast<size_t>(stream.FileSize())), "2\n");
    b->fBoneDynamics.SetValue(0, true);
    b->fBoneDynamics.SetCurFrame(0, kMuteHonoured);
    b->fDynBase = PF_Vector2(1.0f, 2.5f);
    b->fDynTip = PF_Vector2(3.0f, 4.0f);
    b->fDynAngle = 0.5f;
    b->fDynTorque = -2.0f;
    b->fDynVelocity = 0.25f;
    b->fDynFlip = -1.0f;
    s.SaveDynamics(&stream);
    EXPECT_EQ(std::string(stream.Data(), static_cast<size_t>(stream.FileSize())), "2\n1 2.5 3 4 0.5 -2 0.25\n-1\n");
    M_Skeleton copy;
    copy = s;
    copy.Bone(1)->fBoneDynamics.SetCurFrame(0, kMuteHonoured);
    copy.RestoreDynamics(&stream);
    EXPECT_EQ(copy.Bone(1)->fDynBase.y, 2.5f);
    EXPECT_EQ(copy.Bone(1)->fDynTip.x, 3.0f);
    EXPECT_EQ(copy.Bone(1)->fDynVelocity, 0.25f);
    EXPECT_EQ(copy.Bone(1)->fDynFlip, -1.0f);
    // A snapshot of another bone count changes nothing; a closed stream neither.
    copy.AddBone(0);
    copy.Bone(1)->fDynAngle = 9.0f;
    copy.RestoreDynamics(&stream);
    EXPECT_EQ(copy.Bone(1)->fDynAngle, 9.0f);
    PF_MemStream closed;
    copy.RestoreDynamics(&closed);
    EXPECT_EQ(copy.Bone(1)->fDynAngle, 9.0f);
}
