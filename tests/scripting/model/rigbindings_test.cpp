// Bones, skeletons and the layers that hold other layers, driven by scripts
// and checked in the model.
#include "modelscripttest.h"

#include "bindingruntime.h"
#include "bonelayer.h"
#include "m_skeleton.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "scriptlock.h"
#include "switchlayer.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kTwoPi = 6.2831855f;

const char* const kPrelude = R"lua(
function V(x, y) local v = PF.Vector2:new() v:Set(x, y) tolua.takeownership(v) return v end
sk = bones:Skeleton()
-- A bone with its parent, current angle, position and length.
function Bone(parent, angle, x, y, length)
    local b = sk:AddBone(0)
    b.fParent = parent  b.fAngle = angle  b.fPos:Set(x, y)  b.fLength = length
    return b
end
)lua";

// Stands in for the main window: notes the skeleton's slot count at each
// command it is sent.
class SlotCountingWindow : public PF_Handler {
public:
    explicit SlotCountingWindow(const M_Skeleton& skeleton) : fSkeleton(skeleton) {}
    void HandleMessage(PF_Message*) override { fCounts.push_back(fSkeleton.CountBones()); }

    const M_Skeleton& fSkeleton;
    std::vector<int> fCounts;
};

class RigBindingsTest : public ModelScriptTest {
protected:
    void SetUp() override
    {
        ModelScriptTest::SetUp();
        fBones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
        fDoc->AddLayer(fBones);
        fParticles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        fDoc->AddLayer(fParticles);
        {
            ScriptLock lock;
            tolua_pushusertype(State(), fBones, "BoneLayer");
            lua_setglobal(State(), "bones");
            tolua_pushusertype(State(), fParticles, "ParticleLayer");
            lua_setglobal(State(), "particles");
        }
        ASSERT_EQ(Run(kPrelude), "");
    }

    M_Skeleton& Skeleton() { return *fBones->Skeleton(); }

    static PF_Vector2 Tip(const M_Bone& bone)
    {
        PF_Vector2 tip(bone.fLength, 0.0f);
        bone.fMovedMatrix.Transform(tip);
        return tip;
    }

    BoneLayer* fBones = nullptr;
    ParticleLayer* fParticles = nullptr;
};

TEST_F(RigBindingsTest, BoneNamesWidthsAndUniqueNames)
{
    ASSERT_EQ(Run("a = Bone(-1, 0, 0, 0, 50)  b = Bone(-1, 0, 0, 0, 150)  c = Bone(-1, 0, 0, 0, 0)"), "");
    EXPECT_EQ(Numbers("a:DisplayWidth(2), b:DisplayWidth(2), c:DisplayWidth(2), c:IsZeroLength()"),
              (std::vector<double>{2.5, 5, 8, 1}));
    ASSERT_EQ(Run("a:SetName('Arm')  b:SetName('A\"rm')  c:SetName('Arm 2')  sk:MakeBoneNameUnique(0)"), "");
    EXPECT_EQ(Texts("a:Name(), b:Name(), c:Name()"), (std::vector<std::string>{"Arm 3", "Arm", "Arm 2"}));
    ASSERT_EQ(Run("local n = PF.String:new('q\"uote')  b.fName = n  n:delete()  c:SetName()"), "");
    EXPECT_STREQ(Skeleton().Bone(1)->fName.Buffer(), "q\"uote");
    EXPECT_STREQ(Skeleton().Bone(2)->fName.Buffer(), "");
    EXPECT_EQ(Numbers("sk:MakeBoneNameUnique(7)"), (std::vector<double>{}));
    EXPECT_EQ(Console().back(), "M_Skeleton:MakeBoneNameUnique - out of range");
}

// A number as scripts and python3 read it back exactly, whatever the locale.
std::string ExactText(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// What python3 makes of a bone's drawn width, each step rounded to single
// precision as the bindings' numbers are: the share of the longest drawn
// length, times 10, over the scale; one line per length and scale pair.
std::vector<double> PythonDisplayWidths(const std::vector<std::pair<double, double>>& lengthsAndScales)
{
    std::string command = "python3 -c \"import math, struct, sys\n"
                          "def f(x):\n"
                          "    try: return struct.unpack('f', struct.pack('f', x))[0]\n"
                          "    except OverflowError: return math.copysign(math.inf, x)\n"
                          "v = [f(float(a)) for a in sys.argv[1:]]\n"
                          "for length, scale in zip(v[0::2], v[1::2]):\n"
                          "    a = f(200 / scale)\n"
                          "    w = 16.0 if abs(length) < f(1e-5) else f(f(min(a, length) / a) * 10)\n"
                          "    print(repr(f(w / scale)))\"";
    for (const auto& [length, scale] : lengthsAndScales)
        command += " " + ExactText(length) + " " + ExactText(scale);
    std::vector<double> widths;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return widths;
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) {
        double width = 0.0;
        std::from_chars(line, line + std::strlen(line), width);
        widths.push_back(width);
    }
    pclose(pipe);
    return widths;
}

TEST_F(RigBindingsTest, DisplayWidthsRoundAsTheirStepsDo)
{
    // Lengths whose share rounds apart from ten times it, and a bone too long
    // for ten times its length at a scale too small for its longest share.
    const std::vector<std::pair<double, double>> cases = {
        {0.08, 0.25}, {0.1, 0.25}, {0.13, 0.25}, {0.2, 0.25}, {0.3, 1}, {1.7, 3}, {50, 2}, {150, 2}, {3e38, 1e-37},
    };
    const std::vector<double> expected = PythonDisplayWidths(cases);
    ASSERT_EQ(expected.size(), cases.size());
    ASSERT_EQ(Run("b = Bone(-1, 0, 0, 0, 1)"), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string length = ExactText(cases[i].first), scale = ExactText(cases[i].second);
        SCOPED_TRACE(length + " at " + scale);
        EXPECT_EQ(Numbers("(function() b.fLength = " + length + "  return b:DisplayWidth(" + scale + ") end)()"),
                  (std::vector<double>{expected[i]}));
    }
}

// Bones 0 <- 1 <- 2 and a second root 3 <- 4.
TEST_F(RigBindingsTest, HierarchySelectionTargetsAndGroups)
{
    ASSERT_EQ(Run("for _, p in ipairs({-1, 0, 1, -1, 3}) do Bone(p, 0, 0, 0, 1) end  sk:Bone(1).fIgnoredByIK = true"), "");
    const struct {
        const char* expression;
        std::vector<double> values;
    } cases[] = {
        {"sk:IsBoneChild(3, 3), sk:IsBoneParent(3, 3), sk:IsBoneChild(-1, 3), sk:IsBoneChild(0, 2), sk:IsBoneChild(3, 2)",
         {1, 1, 0, 1, 0}},
        {"sk:GetFirstChildBone(0), sk:GetFirstChildBone(0, true), sk:CountBoneChildren(0, false), "
         "sk:CountBoneChildren(0, true)",
         {1, -1, 1, 0}},
        {"sk:Bone(-1), sk:Bone(sk:CountBones()), sk:BoneID(sk:Bone(4))", {kNil, kNil, 4}},
        {"(function() sk:Bone(2).fTargetBone:SetValue(0, 2)  return sk:TargetOfBone(2, 0) end)()", {-1}},
        {"(function() sk:Bone(4).fTargetBone:SetValue(0, 0)  return sk:TargetOfBone(4, 0), sk:TargetOfBoneChain(3, 0), "
         "sk:IsBoneATarget(0, 0) end)()",
         {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Numbers(c.expression), c.values);
    }
    EXPECT_EQ(Numbers("sk:TargetOfBoneChain(sk:CountBones(), 0)"), (std::vector<double>{0}));
    EXPECT_EQ(Console().back(), "M_Skeleton:TargetOfBoneChain - out of range");
    // One selected leaf selects its tree and nothing of the other root.
    ASSERT_EQ(Run("sk:SelectNone()  sk:Bone(2).fSelected = true  sk:SelectConnected()"), "");
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(Skeleton().Bone(id)->fSelected, id < 3) << id;
    // Groups: inherited from a parent, and the active bone by position.
    ASSERT_EQ(Run("g = sk:AddGroup(5)  g:AddBone(3)  g:AddBone(4)  g:AddBone(3)  g.fActiveBone:SetValue(0, 1)"), "");
    EXPECT_EQ(Numbers("g:CountBones(), sk:GroupForBone(4) == g, sk:IsBoneActiveInAGroup(4), sk:IsBoneActiveInAGroup(3), "
                      "sk:GroupForBone(2)"),
              (std::vector<double>{2, 1, 1, 0, kNil}));
    ASSERT_EQ(Run("g:RemoveBone(4)  g2 = sk:AddGroup()  g2:AddBone(0)"), "");
    EXPECT_EQ(Numbers("sk:GroupForBone(2) == g2, sk:GroupForBone(2, false), sk:CountGroups()"),
              (std::vector<double>{1, kNil, 2}));
    ASSERT_EQ(Run("g:RemoveBone(3)"), "");
    EXPECT_EQ(Skeleton().CountGroups(), 1);
    EXPECT_NE(Run("g:CountBones()"), "");  // the emptied group is gone
}

// The active bone is a rounded place in the group's list, the first bone
// when the place lies outside it; a bone's flip factor counts the flips of its
// ancestors only.
TEST_F(RigBindingsTest, GroupsPickTheirActiveBoneAndAncestorsFlip)
{
    ASSERT_EQ(Run("for _, p in ipairs({-1, 0, 1, -1, -1, -1, -1, -1, -1, -1}) do Bone(p, 0, 0, 0, 1) end  "
                  "g = sk:AddGroup()  for _, id in ipairs({4, 7, 9}) do g:AddBone(id) end  empty = sk:AddGroup()"),
              "");
    const struct {
        const char* place;
        double bone;
    } places[] = {{"1.6", 9}, {"-1", 4}, {"3", 4}, {"0.4", 4}, {"1.5", 9}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.place);
        EXPECT_EQ(Numbers(std::string("(function() g.fActiveBone:SetValue(0, ") + p.place +
                          ")  return sk:BoneID(g:ActiveBone()) end)()"),
                  (std::vector<double>{p.bone}));
    }
    EXPECT_EQ(Numbers("empty:ActiveBone(), empty:Bone(0)"), (std::vector<double>{kNil, kNil}));
    ASSERT_EQ(Run("sk:Bone(0).fFlipH:SetValue(0, true)  sk:Bone(0).fFlipV:SetValue(0, true)  "
                  "sk:Bone(1).fFlipH:SetValue(0, true)  sk:Bone(2).fFlipV:SetValue(0, true)"),
              "");
    EXPECT_EQ(Numbers("sk:Bone(0):ParentalFlipFactor(), sk:Bone(1):ParentalFlipFactor(), sk:Bone(2):ParentalFlipFactor()"),
              (std::vector<double>{1, 1, -1}));
}

TEST_F(RigBindingsTest, FlippingTwiceRestoresTheChildren)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  Bone(0, 0, 1, 0, 1)  Bone(1, 0, 1, 0, 1)  "
                  "for _, id in ipairs({1, 2}) do local b = sk:Bone(id)  "
                  "b.fAnimPos:SetValue(0, V(1, 2))  b.fAnimPos:SetValue(10, V(3, -4))  "
                  "b.fAnimAngle:SetValue(0, 0.5)  b.fAnimAngle:SetValue(10, 2.5) end"),
              "");
    const auto state = [&] {
        std::vector<float> values;
        for (int id : {1, 2}) {
            M_Bone& b = *Skeleton().Bone(id);
            for (int frame : {0, 10}) {
                values.push_back(b.fAnimPos.GetValue(frame).x);
                values.push_back(b.fAnimPos.GetValue(frame).y);
                values.push_back(std::remainder(b.fAnimAngle.GetValue(frame), kTwoPi));
            }
        }
        return values;
    };
    const std::vector<float> before = state();
    ASSERT_EQ(Run("sk:FlipBone(0)"), "");
    EXPECT_FLOAT_EQ(Skeleton().Bone(1)->fAnimPos.GetValue(10).y, 4.0f);
    EXPECT_FLOAT_EQ(Skeleton().Bone(2)->fAnimPos.GetValue(0).x, 1.0f);  // a grandchild keeps its place
    EXPECT_NEAR(Skeleton().Bone(2)->fAnimAngle.GetValue(0), kTwoPi - 0.5f, 1e-5);
    ASSERT_EQ(Run("sk:FlipBone(0)"), "");
    const std::vector<float> after = state();
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_NEAR(after[k], before[k], 1e-5) << k;
    const float turned = std::fmod(Skeleton().Bone(0)->fAnimAngle.GetValue(0) + 3.1415927f, kTwoPi);
    ASSERT_EQ(Run("sk:FlipBone(0, true)"), "");
    EXPECT_NEAR(Skeleton().Bone(0)->fAnimAngle.GetValue(0), turned, 1e-5);
}

// A key far more turns out than single precision can step through still
// comes back within half a turn of the first key, instead of looping for ever.
TEST_F(RigBindingsTest, FlippingAnAngleFarOutEnds)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  Bone(0, 0, 1, 0, 1)  sk:Bone(1).fAnimAngle:SetValue(0, 0.5)"), "");
    for (const char* angle : {"1e30", "-1e30", "1e300", "-1e300", "12345.6"}) {
        SCOPED_TRACE(angle);
        ASSERT_EQ(Run(std::string("sk:Bone(1).fAnimAngle:SetValue(10, ") + angle + ")  sk:FlipBone(0)"), "");
        AnimVal& turns = Skeleton().Bone(1)->fAnimAngle;
        EXPECT_NEAR(turns.GetValue(0), kTwoPi - 0.5f, 1e-5);
        EXPECT_LE(std::fabs(turns.GetValue(10) - turns.GetValue(0)), 3.1415927f);
        ASSERT_EQ(Run("sk:FlipBone(0)"), "");  // back to 0.5 for the next row
    }
}

// A position split into its dimensions shows the keys of its dimension
// channels, also those made after the split: the flip mirrors all of them.
TEST_F(RigBindingsTest, FlippingMirrorsAPositionSplitIntoItsDimensions)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  local b = Bone(0, 0, 1, 0, 1)  "
                  "b.fAnimPos:SetValue(0, V(1, 2))  b.fAnimPos:SetValue(10, V(3, -4))  "
                  "b.fAnimPos:SplitDimensions(true)  b.fAnimPos:SetValue(20, V(5, 6))"),
              "");
    AnimVec2& position = Skeleton().Bone(1)->fAnimPos;
    ASSERT_TRUE(position.AreDimensionsSplit());
    const struct {
        int frame;
        PF_Vector2 value;
    } keys[] = {{0, PF_Vector2(1, 2)}, {10, PF_Vector2(3, -4)}, {20, PF_Vector2(5, 6)}};
    for (float sign : {-1.0f, 1.0f}) {
        ASSERT_EQ(Run("sk:FlipBone(0)"), "");
        for (const auto& key : keys) {
            SCOPED_TRACE(testing::Message() << "frame " << key.frame << ", sign " << sign);
            EXPECT_FLOAT_EQ(position.GetValue(key.frame).x, sign * key.value.x);
            EXPECT_FLOAT_EQ(position.GetValue(key.frame).y, sign * key.value.y);
        }
    }
}

// An action shares its first key with the channel: a flip made while the
// action is edited moves both, so the next save cannot take the flip back.
TEST_F(RigBindingsTest, AFlipInAnActionKeepsTheSharedFirstKey)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  local b = Bone(0, 0, 1, 0, 1)  "
                  "b.fAnimPos:SetValue(0, V(1, 2))  b.fAnimAngle:SetValue(0, 0.5)  "
                  "b.fAnimPos:ActivateAction('Wave')  b.fAnimAngle:ActivateAction('Wave')  "
                  "b.fAnimPos:SetValue(10, V(3, -4))  b.fAnimAngle:SetValue(10, 2.5)  sk:FlipBone(0)  "
                  "b.fAnimPos:ActivateAction()  b.fAnimAngle:ActivateAction()"),
              "");
    M_Bone& child = *Skeleton().Bone(1);
    const auto& wavePos = static_cast<const AnimVec2&>(*child.fAnimPos.ActionAt(0));
    const auto& waveAngle = static_cast<const AnimVal&>(*child.fAnimAngle.ActionAt(0));
    const struct {
        const char* what;
        float value, expected;
    } cases[] = {
        {"own position x", child.fAnimPos.GetValue(0).x, -1.0f},
        {"own position y", child.fAnimPos.GetValue(0).y, -2.0f},
        {"own angle", child.fAnimAngle.GetValue(0), kTwoPi - 0.5f},
        {"action's first position", wavePos.fVals[0].x, -1.0f},
        {"action's last position", wavePos.fVals[1].y, 4.0f},
        {"action's first angle", waveAngle.fVals[0], kTwoPi - 0.5f},
        {"action's last angle", waveAngle.fVals[1], kTwoPi - 2.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-5) << c.what;
}

// Also with more passes than ten rounds each can be counted in an int.
TEST_F(RigBindingsTest, InverseKinematicsReachesAReachableTarget)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  Bone(0, 0.3, 1, 0, 1)  Bone(1, 0.3, 1, 0, 1)"), "");
    for (const char* passes : {"4", "214748365"}) {
        SCOPED_TRACE(passes);
        ASSERT_EQ(Run(std::string("for id = 0, 2 do sk:Bone(id).fAngle = id > 0 and 0.3 or 0 end  sk:UpdateBoneMatrix(-1)  "
                                  "sk:IKAngleSolver(2, V(1.2, 1.9), ") +
                          passes + ")  sk:UpdateBoneMatrix(-1)"),
                  "");
        const PF_Vector2 tip = Tip(*Skeleton().Bone(2));
        EXPECT_LT(std::hypot(tip.x - 1.2f, tip.y - 1.9f), 0.0018f);
    }
}

// However many passes a script asks for, the solver ends: a target out of
// reach straightens the chain towards it, and a chain that its angle limits
// keep from the target stays within them.
TEST_F(RigBindingsTest, InverseKinematicsEndsForAnyPassCount)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  Bone(0, 0.3, 1, 0, 1)  Bone(1, 0.3, 1, 0, 1)"), "");
    for (const char* passes : {"4", "2^31 - 1"}) {
        SCOPED_TRACE(passes);
        ASSERT_EQ(Run(std::string("for id = 0, 2 do sk:Bone(id).fAngle = id > 0 and 0.3 or 0 end  sk:UpdateBoneMatrix(-1)  "
                                  "sk:IKAngleSolver(2, V(10, 10), ") +
                          passes + ")  sk:UpdateBoneMatrix(-1)"),
                  "");
        const PF_Vector2 tip = Tip(*Skeleton().Bone(2));
        EXPECT_LT(std::hypot(tip.x - 3.0f / std::sqrt(2.0f), tip.y - 3.0f / std::sqrt(2.0f)), 0.01f);
    }
    ASSERT_EQ(Run("local b = sk:Bone(1)  b.fConstraints = true  b.fMinConstraint = -0.1  b.fMaxConstraint = 0.1  "
                  "sk:Bone(2).fConstraints = true  sk:IKAngleSolver(2, V(10, 10), 2^31 - 1)"),
              "");
    const std::vector<double> angle = Numbers("sk:Bone(1).fAngle - sk:Bone(1).fAnimAngle:GetValue(0)");
    ASSERT_EQ(angle.size(), 1u);
    EXPECT_LE(std::fabs(angle[0]), 0.1 + 1e-6);
}

// A target at no place leaves the chain's angles as they were.
TEST_F(RigBindingsTest, InverseKinematicsIgnoresATargetAtNoPlace)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  Bone(0, 0.3, 1, 0, 1)  Bone(1, 0.3, 1, 0, 1)  sk:UpdateBoneMatrix(-1)"), "");
    for (const char* target : {"V(0/0, 1)", "V(1, 0/0)", "V(1e300, 0)", "V(0, -1e300)"}) {
        SCOPED_TRACE(target);
        for (bool arc : {false, true}) {
            ASSERT_EQ(Run(std::string("sk:Bone(2):EnableArcSolver(") + (arc ? "true" : "false") + ")  sk:IKAngleSolver(2, " +
                          target + ", 4, true, true)"),
                      "");
            EXPECT_EQ(Numbers("sk:Bone(0).fAngle, sk:Bone(1).fAngle, sk:Bone(2).fAngle"),
                      (std::vector<double>{0, 0.30000001192092896, 0.30000001192092896}));
        }
    }
}

TEST_F(RigBindingsTest, LocksKeyTheParentsTip)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 2)  Bone(0, 1.5707964, 2, 0, 1)  sk:UpdateBoneMatrix(-1)  sk:LockBone(0, 5)"), "");
    EXPECT_EQ(Skeleton().Bone(0)->fIKLock.CountKeys(), 1);  // a root has nothing to lock to
    ASSERT_EQ(Run("sk:LockBone(1, 5)"), "");
    M_Bone& child = *Skeleton().Bone(1);
    EXPECT_TRUE(child.fIKLock.GetValue(5));
    EXPECT_NEAR(child.fIKParentTarget.GetValue(5).x, 2.0f, 1e-5);
    EXPECT_NEAR(child.fIKGlobalAngle.GetValue(5), 1.5707964f, 1e-5);
    ASSERT_EQ(Run("sk:UnlockBone(1, 5)"), "");
    EXPECT_FALSE(child.fIKLock.GetValue(5));
    EXPECT_NEAR(child.fIKParentTarget.GetValue(5).x, 2.0f, 1e-5);
}

TEST_F(RigBindingsTest, DeletedBonesCutTheirScriptValuesLoose)
{
    ASSERT_EQ(Run("a = Bone(-1, 0, 0, 0, 1)  b = Bone(0, 0, 1, 0, 1)  sk:DeleteBone(1, 0)"), "");
    EXPECT_EQ(Skeleton().CountBones(), 1);
    EXPECT_NE(Run("b.fLength = 3"), "");
    EXPECT_EQ(Run("a.fLength = 3"), "");
}

// A skeleton reached through a layer it controls dies with its bone layer even
// when scripts never held that layer, as when the layer is deleted in the
// layers panel or by an undo between two runs of a tool.
TEST_F(RigBindingsTest, ASkeletonReachedThroughABoundLayerDiesWithItsBoneLayer)
{
    auto* rig = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    auto* bound = new MeshLayer();
    rig->AddLayer(bound);
    rig->fSkeleton.AddBone(0);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), bound, "ZavoLayer");
        lua_setglobal(State(), "bound");
    }
    ASSERT_EQ(Run("held = bound:ControllingSkeleton()  held:AddBone(0)"), "");
    delete rig;
    EXPECT_NE(Run("held:AddBone(0)"), "");
}

// Ids at the ends of the int range, and NaN where a number is a place, reach
// no bone or group that is not there, and a held group dies with its place.
TEST_F(RigBindingsTest, HostileIdsStayWithinTheSkeleton)
{
    ASSERT_EQ(Run("Bone(-1, 0, 0, 0, 1)  Bone(0, 0, 1, 0, 1)  sk:UpdateBoneMatrix(-1)  g = sk:AddGroup()  g:AddBone(1)"),
              "");
    const char* const calls[] = {
        "local b = sk:Bone(2^31)",
        "local b = sk:Bone(-2^31)",
        "sk:DeleteBone(2^31 - 1, 0)",
        "sk:DeleteBone(-2^31, 0)",
        "sk:MakeBoneNameUnique(-2^31)",
        "local n = sk:CountBoneChildren(2^31, true)",
        "local c = sk:GetFirstChildBone(-2^31, false)",
        "local c = sk:IsBoneChild(0, 2^31 - 1)",
        "local c = sk:IsBoneIKChild(2^31, 1)",
        "local c = sk:IsBoneParent(2^31 - 1, 0)",
        "local c = sk:IsAncestorSelected(2^31)",
        "local t = sk:TargetOfBone(2^31, 0)",
        "local t = sk:IsBoneATarget(-2^31, 2^31)",
        "local t = sk:TargetOfBoneChain(1, 2^31 - 1)",
        "local g2 = sk:Group(2^31)",
        "sk:DeleteGroupByID(-2^31)",
        "local g2 = sk:GroupForBone(2^31)",
        "local a = sk:IsBoneActiveInAGroup(-2^31)",
        "sk:LockBone(1, 2^31)",
        "sk:UnlockBone(2^31, 0)",
        "sk:FlipBone(-2^31)",
        "sk:UpdateBoneMatrix(2^31)",
        "sk:IKAngleSolver(2^31, V(1, 1))",
        "sk:IKAngleSolver(1, V(0/0, 0/0))",
        "local n = sk:NearestBone(V(0/0, 1e300))",
        "sk.fBindingMode = 0/0",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Run(call), "");
    }
    EXPECT_EQ(Skeleton().CountBones(), 2);
    EXPECT_EQ(Skeleton().CountGroups(), 1);
    ASSERT_EQ(Run("sk:DeleteGroup(g)"), "");
    EXPECT_NE(Run("g:AddBone(0)"), "");  // destroyed with its place
}

TEST_F(RigBindingsTest, SwitchMouthShapes)
{
    const struct {
        const char* expression;
        const char* viseme;
    } cases[] = {{"353", "AI"}, {"string.byte('m')", "MBP"}, {"44", "rest"}, {"200", "rest"}, {"string.byte('w')", "WQ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Texts(std::string("mouth:PhonemeToViseme(") + c.expression + ")"), (std::vector<std::string>{c.viseme}));
    }
    EXPECT_EQ(Numbers("mouth:RankViseme('AI'), mouth:RankViseme('rest'), mouth:RankViseme('U'), mouth:RankViseme()"),
              (std::vector<double>{0, 10, 9, 0}));
    ASSERT_EQ(Run("mouth:SetValue(4)  mouth:SetValue(8, 'Mouth 1')"), "");
    EXPECT_EQ(Texts("mouth:GetValue(4), mouth:GetValue(9)"), (std::vector<std::string>{"", "Mouth 1"}));
}

// The children of a deleted bone take its parent from frame 0, where their
// placement is recomputed against it, not only from the frame deleted at; the
// parent is the skeleton's, so the main timeline takes it in an action too.
TEST_F(RigBindingsTest, ChildrenOfADeletedBoneTakeItsParentFromFrameZero)
{
    for (const char* action : {"", "Wave"}) {
        SCOPED_TRACE(action);
        Skeleton().Empty();
        ASSERT_EQ(Run("for parent = -1, 1 do Bone(parent, 0, 1, 0, 1).fAnimParent:SetValue(0, parent) end  "
                      "sk:Bone(2).fAnimParent:SetValue(20, 1)"),
                  "");
        fBones->ActivatePose(action, true);
        fDoc->SetCurrentDocAction(action);
        fDoc->SetCurFrame(10, false, kMuteHonoured);
        ASSERT_EQ(Run("sk:DeleteBone(1, 0)"), "");
        M_Bone& child = *Skeleton().Bone(1);
        EXPECT_EQ(child.fAnimParent.GetValue(0), 0.0f);
        EXPECT_EQ(child.fAnimParent.GetValue(10), 0.0f);
        const PF_Vector2 placed = child.fAnimPos.GetValue(0);
        fDoc->SetCurFrame(0, false, kMuteHonoured);
        fBones->ActivatePose(nullptr, false);
        fDoc->SetCurrentDocAction("");
        EXPECT_EQ(child.fAnimParent.GetValue(0), 0.0f) << "on the main timeline";
        EXPECT_EQ(child.fAnimPos.GetValue(0).x, placed.x) << "on the main timeline";
    }
}

// The keys of a target or parent channel's actions name bones as its own keys
// do: a deletion renumbers them all, on the main timeline and while one of the
// actions is edited alike.
TEST_F(RigBindingsTest, ADeletionRenumbersTheBonesActionsName)
{
    ASSERT_EQ(Run("for i = 1, 4 do Bone(-1, 0, 0, 0, 1) end  "
                  "for _, c in ipairs({sk:Bone(3).fTargetBone, sk:Bone(3).fAnimParent}) do "
                  "c:SetValue(0, 2)  c:SetValue(5, 2)  c:ActivateAction('Wave')  c:SetValue(10, 2)  c:ActivateAction() end"),
              "");
    const auto names = [&](AnimVal& channel) {
        auto& wave = static_cast<AnimVal&>(*channel.ActionAt(0));
        return std::vector<float>{channel.GetValue(5), wave.GetValue(10)};
    };
    ASSERT_EQ(Run("sk:DeleteBone(1, 0)"), "");
    M_Bone& bone = *Skeleton().Bone(2);
    EXPECT_EQ(names(bone.fTargetBone), (std::vector<float>{1, 1}));
    EXPECT_EQ(names(bone.fAnimParent), (std::vector<float>{1, 1}));
    ASSERT_EQ(Run("local b = sk:Bone(2)  b.fTargetBone:ActivateAction('Wave')  b.fAnimParent:ActivateAction('Wave')  "
                  "sk:DeleteBone(0, 0)  b.fTargetBone:ActivateAction()  b.fAnimParent:ActivateAction()"),
              "");
    EXPECT_EQ(names(bone.fTargetBone), (std::vector<float>{0, 0}));
    EXPECT_EQ(names(bone.fAnimParent), (std::vector<float>{0, 0}));
}

// An action's active-bone keys are places in the same list as the group's own:
// taking a bone out of the group renumbers them all, also while the action is
// edited.
TEST_F(RigBindingsTest, TakingABoneOutOfAGroupRenumbersItsActions)
{
    for (const char* edited : {"", "Blink"}) {
        SCOPED_TRACE(edited);
        Skeleton().Empty();
        ASSERT_EQ(Run("for i = 1, 10 do Bone(-1, 0, 0, 0, 1) end  g = sk:AddGroup()  "
                      "for _, id in ipairs({4, 7, 9}) do g:AddBone(id) end  local a = g.fActiveBone  "
                      "a:SetValue(0, 2)  a:SetValue(5, 0)  a:ActivateAction('Blink')  a:SetValue(10, 2)  a:SetValue(20, 1)  "
                      "a:ActivateAction()"),
                  "");
        // At the current frame, 0, the group shows the bone its keys now name.
        EXPECT_EQ(Numbers(std::string("(function() g.fActiveBone:ActivateAction('") + edited +
                          "')  g:RemoveBone(7)  local shown = sk:BoneID(g:ActiveBone())  "
                          "g.fActiveBone:ActivateAction()  return shown end)()"),
                  (std::vector<double>{9}));
        AnimVal& own = Skeleton().Group(0)->fActiveBone;
        auto& blink = static_cast<AnimVal&>(*own.ActionAt(0));
        EXPECT_EQ((std::vector<float>(own.fVals, own.fVals + own.fNumKeys)), (std::vector<float>{1, 0}));
        EXPECT_EQ((std::vector<float>(blink.fVals, blink.fVals + blink.fNumKeys)), (std::vector<float>{1, 1}));
        EXPECT_EQ((std::vector<int>(blink.fWhen, blink.fWhen + blink.fNumKeys)), (std::vector<int>{0, 10}));
    }
}

// A deletion that keeps its slot leaves an empty entry for the rest of the
// script's call; bones a script then points at it answer the queries that walk
// up the parents as roots would.
TEST_F(RigBindingsTest, AnEmptiedBoneSlotEndsTheWalkUpTheParents)
{
    EXPECT_EQ(Numbers("(function() for _, p in ipairs({-1, 0, 1, 1}) do Bone(p, 0, 0, 0, 1) end  sk:DeleteBone(0, 1)  "
                      "sk:Bone(1).fParent = 0  sk:Bone(1).fSelected = true  sk:Bone(2).fParent = 1  "
                      "sk:Bone(3).fParent = 0  "
                      "return sk:IsAncestorSelected(1), sk:IsAncestorSelected(2), sk:IsAncestorSelected(3) end)()"),
              (std::vector<double>{0, 1, 0}));
}

// A layer bound to a bone whose slot a kept-slot deletion emptied follows no
// bone, as one bound to a bone past the list does.
TEST_F(RigBindingsTest, ALayerBoundToAnEmptiedSlotFollowsNoBone)
{
    ASSERT_EQ(Run("for i = 1, 2 do Bone(-1, 0.5, 1, 1, 1) end  sk:UpdateBoneMatrix(-1)"), "");
    auto* emptied = new MeshLayer();
    auto* unbound = new MeshLayer();
    for (MeshLayer* layer : {emptied, unbound})
        fBones->AddLayer(layer);
    emptied->fParentBone = 0;
    unbound->fParentBone = 7;
    Skeleton().DeleteBone(0, 1);  // as a script's call sees it, before the call returns
    ASSERT_EQ(Skeleton().Bone(0), nullptr);
    fDoc->SetCurFrame(1, false, kMuteHonoured);
    PF_Matrix followed, free;
    emptied->GetLayerTransform(1, &followed, fDoc.get());
    unbound->GetLayerTransform(1, &free, fDoc.get());
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(followed.m[k], free.m[k]) << k;
}

// Within the script's call a kept slot keeps every id; when the call returns
// the slot closes, and the later bones move down one id with the layers and
// points bound to them, so exports and a saved copy see whole bones.
TEST_F(RigBindingsTest, AKeptSlotClosesWhenTheScriptCallReturns)
{
    ASSERT_EQ(Run("for i = 1, 4 do Bone(-1, 0, i, 0, 1) end  sk:UpdateBoneMatrix(-1)"), "");
    auto* layer = new MeshLayer();
    fBones->AddLayer(layer);
    layer->fParentBone = 2;
    for (float x : {0.0f, 1.0f}) {
        PF_Vector2 at(x, 0.0f);
        layer->Mesh()->AddPoint(at, -1, 0);
    }
    layer->Mesh()->Point(0)->fParent = 3;
    layer->Mesh()->Point(1)->fParent = 0;
    EXPECT_EQ(Texts("(function() sk:DeleteBone(0, 1) return tostring(sk:CountBones()), sk:Bone(2):Name() end)()"),
              (std::vector<std::string>{"4", "B3"}));
    PF_MemStream html;
    html.OpenWrite(256);
    PF_Message options;
    fBones->Export(&html, 3, options);
    const std::string exported(html.Data(), static_cast<size_t>(html.FileSize()));
    int bones = 0;
    for (size_t at = exported.find("\"M_Bone\""); at != std::string::npos; at = exported.find("\"M_Bone\"", at + 1))
        ++bones;
    EXPECT_EQ(bones, 3);

    ASSERT_EQ(Skeleton().CountBones(), 3);
    EXPECT_STREQ(Skeleton().Bone(layer->fParentBone)->fName.Buffer(), "B3");
    EXPECT_STREQ(Skeleton().Bone(layer->Mesh()->Point(0)->fParent)->fName.Buffer(), "B4");
    EXPECT_EQ(layer->Mesh()->Point(1)->fParent, -1);

    ZavoDocWriter writer(false);
    fBones->Save(writer, nullptr);
    const std::string saved = writer.text();
    ZavoDocReader reader;
    ASSERT_TRUE(reader.load(saved.data(), saved.size(), nullptr));
    BoneLayer reopened;
    ASSERT_TRUE(reopened.Load(reader));
    ASSERT_EQ(reopened.CountLayers(), 1);
    const int bound = reopened.Layer(0)->fParentBone;
    ASSERT_NE(reopened.fSkeleton.Bone(bound), nullptr);
    EXPECT_STREQ(reopened.fSkeleton.Bone(bound)->fName.Buffer(), "B3");
}

// A save while the script's call still keeps the slot (a script's FileSave)
// closes it first, so that the layers stored after the skeleton name the
// bones they followed.
TEST_F(RigBindingsTest, ASaveDuringTheCallClosesTheKeptSlotFirst)
{
    ASSERT_EQ(Run("for i = 1, 3 do Bone(-1, 0, i, 0, 1) end"), "");
    auto* layer = new MeshLayer();
    fBones->AddLayer(layer);
    layer->fParentBone = 2;
    ScriptLock call;
    Skeleton().DeleteBone(0, 1);
    ZavoDocWriter writer(false);
    fBones->Save(writer, nullptr);
    const std::string saved = writer.text();
    ZavoDocReader reader;
    ASSERT_TRUE(reader.load(saved.data(), saved.size(), nullptr));
    BoneLayer reopened;
    ASSERT_TRUE(reopened.Load(reader));
    ASSERT_EQ(reopened.fSkeleton.CountBones(), 2);
    ASSERT_EQ(reopened.CountLayers(), 1);
    const M_Bone* bound = reopened.fSkeleton.Bone(reopened.Layer(0)->fParentBone);
    ASSERT_NE(bound, nullptr);
    EXPECT_STREQ(bound->fName.Buffer(), "B3");
    EXPECT_EQ(Skeleton().CountBones(), 2);
}

// A command a script hands to the main window (a redraw, a key for the
// timeline) meets the kept slot closed: the window reads whole bones.
TEST_F(RigBindingsTest, ACommandHandedToTheWindowMeetsTheKeptSlotClosed)
{
    ASSERT_EQ(Run("for i = 1, 3 do Bone(-1, 0, i, 0, 1) end"), "");
    SlotCountingWindow window(Skeleton());
    PF_Lua::gMainWnd = &window;
    const std::string error = Run("sk:DeleteBone(0, 1)  ZAVO.Redraw()  sk:DeleteBone(0, 1)  ZAVO.NewKeyframe(10000)");
    PF_Lua::gMainWnd = nullptr;
    EXPECT_EQ(error, "");
    EXPECT_EQ(window.fCounts, (std::vector<int>{2, 1}));
}

TEST_F(RigBindingsTest, GroupsAnswerOutOfRangeAndPhysicsKeys)
{
    for (const char* index : {"-1", "group:CountLayers()"}) {
        EXPECT_EQ(Numbers(std::string("group:Layer(") + index + ")"), (std::vector<double>{kNil}));
        EXPECT_EQ(Console().back(), "GroupLayer:Layer - out of range");
    }
    ASSERT_EQ(Run("group:EnablePhysics(0, false)  group:EnablePhysics(10, true)  group:EnablePhysics(20, false)"), "");
    EXPECT_EQ(Numbers("group:MostRecentPhysicsKeyframe(-3), group:MostRecentPhysicsKeyframe(5), "
                      "group:MostRecentPhysicsKeyframe(10), group:MostRecentPhysicsKeyframe(15), "
                      "group:MostRecentPhysicsKeyframe(25), group:IsPhysicsEnabled(-1), group:MultiplePhysicsKeys()"),
              (std::vector<double>{0, 0, 10, 10, 20, 1, 1}));
}

TEST_F(RigBindingsTest, GroupMasksOrderingAndSorting)
{
    ASSERT_EQ(Run("bones:SetGroupMask(ZAVO.GROUP_MASK_SHOW_ALL)"), "");  // no children: only the mode
    EXPECT_EQ(fBones->GetGroupMask(), 1);
    ASSERT_EQ(Run("group:FullDepthSort()  group:SetGroupMask(ZAVO.GROUP_MASK_SHOW_ALL)"), "");
    EXPECT_EQ(fGroup->LayerByDepth(0)->MaskingMode(), 5);
    ASSERT_EQ(Run("group:SetGroupMask(ZAVO.GROUP_MASK_HIDE_ALL)"), "");
    EXPECT_EQ(fGroup->LayerByDepth(0)->MaskingMode(), 2);
    ASSERT_EQ(Run("group:SetGroupMask(7)"), "");
    EXPECT_EQ(fGroup->LayerByDepth(0)->MaskingMode(), 2);
    EXPECT_EQ(fGroup->GetGroupMask(), 7);
    ASSERT_EQ(Run("o = group:GetLayerOrdering()  o:SetValue(5, 'a')  o:SetValue(9, 'b')  group:EnableLayerOrdering(true)"),
              "");
    EXPECT_EQ(fGroup->GetLayerOrdering()->CountKeys(), 3);
    ASSERT_EQ(Run("group:EnableLayerOrdering()"), "");
    EXPECT_FALSE(fGroup->IsLayerOrderingEnabled());
    EXPECT_EQ(fGroup->GetLayerOrdering()->CountKeys(), 1);
    EXPECT_EQ(fGroup->GetLayerOrdering()->GetKeyWhen(0), fGroup->TotalTimingOffset());
    ASSERT_EQ(Run("group:SetDistanceSorted(true)"), "");
    EXPECT_TRUE(fGroup->IsDistanceSorted());
    EXPECT_EQ(Numbers("group:LayerByDepth(-1), group:LayerByName('Arm left') == arm"), (std::vector<double>{kNil, 1}));
    EXPECT_EQ(Console().back(), "GroupLayer:LayerByDepth - out of range");
}

// A script may keep the channels and skeleton a layer lends it after an undo
// or another script deletes the layer: each use is then a script error.
TEST_F(RigBindingsTest, WhatADeletedLayerLentIsCutLoose)
{
    ASSERT_EQ(Run("kept = {mouth:SwitchValues(), bones.fWindDirection, bones.fWindTurbulentFrequency, "
                  "particles:RunningTrack(), group:GetLayerOrdering()}  held = group:Layer(0)"),
              "");
    ZavoLayer* arm = fGroup->Layer(0);
    fGroup->RemoveLayer(arm, true);
    delete arm;
    ZavoLayer* const gone[] = {fSwitch, fBones, fParticles, fGroup};
    for (ZavoLayer* layer : gone) {
        fDoc->Root()->RemoveLayer(layer, true);
        delete layer;
    }
    const char* const uses[] = {
        "kept[1]:SetValue(3, 'Mouth 2')", "kept[2]:SetValue(3, 1)", "kept[3]:CountKeys()",
        "kept[4]:SetValue(3, true)",      "kept[5]:CountKeys()",    "sk:CountBones()",
        "held:Name()",                    "mouth:GetValue(0)",      "particles:SetNumParticles(5, 5)",
    };
    for (const char* use : uses)
        EXPECT_NE(Run(use).find("deleted object"), std::string::npos) << use;
}

// The wind turns with its turbulence only while the document plays, and a
// turbulence of no amplitude leaves it as it is.
TEST_F(RigBindingsTest, WindIsSteadyUnlessTheDocumentPlays)
{
    ASSERT_EQ(Run("bones.fWindDirection:SetValue(0, 0.5)  bones.fWindStrength:SetValue(0, 2)  "
                  "bones.fWindTurbulentAmplitude:SetValue(0, 1)  bones.fWindTurbulentFrequency:SetValue(0, 1)  "
                  "doc:Refresh()"),
              "");
    const std::string wind = "bones:EvaluateWindTurbulentAngle(V(1, 2)), bones:EvaluateWindTurbulentStrength(V(1, 2))";
    const std::vector<double> steady{0.5, 2.0};
    EXPECT_EQ(Numbers(wind), steady);
    fDoc->fPlaying = true;
    const std::vector<double> turning = Numbers(wind);
    EXPECT_NE(turning[0], steady[0]);
    EXPECT_NE(turning[1], steady[1]);
    ASSERT_EQ(Run("bones.fWindTurbulentAmplitude:SetValue(0, 0)  doc:Refresh()"), "");
    EXPECT_EQ(Numbers(wind), steady);
}

TEST_F(RigBindingsTest, ParticleSettings)
{
    EXPECT_EQ(Numbers("(function() particles:SetNumParticles(100, 500)  return particles:GetNumParticles() end)()"),
              (std::vector<double>{100, 100}));
    EXPECT_EQ(Numbers("(function() particles:SetNumParticles(-5, -7)  return particles:GetNumParticles() end)()"),
              (std::vector<double>{0, 0}));
    EXPECT_EQ(Numbers("(function() particles:SetVelocity(3, 0.5)  particles:SetLifetime(12)  "
                      "local v, s = particles:GetVelocity(7, 7)  return v, s, particles:Lifetime() end)()"),
              (std::vector<double>{3, 0.5, 12}));
    EXPECT_EQ(fParticles->Lifetime(), 12);
}

}  // namespace




