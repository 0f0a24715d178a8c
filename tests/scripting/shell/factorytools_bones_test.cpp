// The bone tools on a two-bone skeleton drawn with Add Bone.
#include "factorytoolsfixture.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"

#include <cmath>
#include <functional>
#include <utility>

namespace {

class FactoryBonesTest : public FactoryToolsTest {
protected:
    // Bone 0 from (0, 0) to (0.5, 0), bone 1 from (0, 0.2) to (0, 0.6).
    void SetUp() override
    {
        FactoryToolsTest::SetUp();
        DragWith("PF_AddBone", {{0.0f, 0.0f}, {0.5f, 0.0f}});
        DragWith("PF_AddBone", {{0.0f, 0.2f}, {0.0f, 0.6f}});
        ASSERT_EQ(Skeleton()->CountBones(), 2);
    }
    M_Skeleton* Skeleton() { return static_cast<BoneLayer*>(fDoc.Layer(0))->Skeleton(); }
    std::string Selected()
    {
        std::string ids;
        for (int i = 0; i < Skeleton()->CountBones(); ++i)
            ids += Skeleton()->Bone(i)->fSelected ? std::to_string(i) : "";
        return ids;
    }
};

TEST_F(FactoryBonesTest, SelectBoneClicksChooseBonesAndShiftAddsOrTakesAway)
{
    const struct {
        PF_Vector2 at;
        bool shift;
        const char* selected;
    } steps[] = {
        {{0.3f, 0.001f}, false, "0"},   // on bone 0
        {{0.001f, 0.4f}, false, "1"},   // on bone 1 alone
        {{0.3f, 0.001f}, true, "01"},   // Shift adds bone 0
        {{0.001f, 0.4f}, true, "0"},    // Shift again takes bone 1 away
        {{-0.9f, -0.9f}, true, "0"},    // Shift away from the bones changes nothing
        {{-0.9f, -0.9f}, false, ""},    // a plain click there selects none
    };
    for (const auto& step : steps) {
        Click("PF_SelectBone", step.at, step.shift);
        EXPECT_EQ(Selected(), step.selected) << step.at.x << ", " << step.at.y;
    }
}

// The bar renames the selected bone, kept unique, and turns it with a key at
// the current frame; each entry is one undo step.
TEST_F(FactoryBonesTest, SelectBoneFieldsRenameAndTurnTheSelectedBone)
{
    Click("PF_SelectBone", {0.3f, 0.001f});
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    const std::string before = State();
    const std::string otherName = Skeleton()->Bone(1)->Name().Buffer();
    Type("PF_SelectBone", "name", "Arm");
    EXPECT_STREQ(Skeleton()->Bone(0)->Name().Buffer(), "Arm");
    Type("PF_SelectBone", "name", otherName.c_str());
    EXPECT_NE(std::string(Skeleton()->Bone(0)->Name().Buffer()), otherName);
    fDoc.Undo();
    EXPECT_STREQ(Skeleton()->Bone(0)->Name().Buffer(), "Arm");
    fDoc.Undo();
    ExpectState(before, "renamed");

    Type("PF_SelectBone", "angle", 30.0);
    M_Bone* bone = Skeleton()->Bone(0);
    EXPECT_NEAR(bone->fAnimAngle.GetValue(24), M_PI / 6, 1e-5);
    EXPECT_TRUE(bone->fAnimAngle.HasKey(24));
    EXPECT_NEAR(bone->fAnimAngle.GetValue(0), 0.0, 1e-6);
    fDoc.Undo();
    ExpectState(before, "turned");
}

// A bone's base and tip in the skeleton, at rest.
std::pair<PF_Vector2, PF_Vector2> RestEnds(const M_Bone& bone)
{
    PF_Vector2 base(0, 0), tip(bone.fLength, 0);
    bone.fRestMatrix.Transform(base);
    bone.fRestMatrix.Transform(tip);
    return {base, tip};
}

// A click on a bone and one on another makes the second its parent, the bone
// staying where it is; a click away frees it; a parent that is the bone's
// own child is refused. Each change is one undo step.
TEST_F(FactoryBonesTest, ReparentBoneGivesTheChosenBoneItsNewParent)
{
    Skeleton()->UpdateBoneMatrix(-1);
    const auto ends = RestEnds(*Skeleton()->Bone(1));
    Click("PF_ReparentBone", {0.001f, 0.4f});  // bone 1
    const std::string before = State();
    Click("PF_ReparentBone", {0.3f, 0.001f});  // its parent: bone 0
    EXPECT_EQ(Skeleton()->Bone(1)->fParent, 0);
    Skeleton()->UpdateBoneMatrix(-1);
    ExpectNear(RestEnds(*Skeleton()->Bone(1)).first, ends.first, "base", 1e-5f);
    ExpectNear(RestEnds(*Skeleton()->Bone(1)).second, ends.second, "tip", 1e-5f);

    // Turning the parent now carries the child along.
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    DragWith("PF_ManipulateBones", {{0.4f, 0.0f}, {0.0f, 0.4f}});
    PF_Vector2 base(0, 0);
    Skeleton()->Bone(1)->fMovedMatrix.Transform(base);
    ExpectNear(base, {-0.2f, 0.0f}, "carried base", 1e-4f);
    fDoc.Undo();
    fDoc.SetCurFrame(0, false, kMuteHonoured);

    Click("PF_ReparentBone", {0.3f, 0.001f});  // bone 0 under its own child: refused
    const std::string chained = State();
    Click("PF_ReparentBone", {0.001f, 0.4f});
    EXPECT_EQ(Skeleton()->Bone(0)->fParent, -1);
    ExpectState(chained, "refused");

    Click("PF_ReparentBone", {0.001f, 0.4f});  // bone 1, then empty space: no parent
    Click("PF_ReparentBone", {-0.9f, -0.9f});
    EXPECT_EQ(Skeleton()->Bone(1)->fParent, -1);
    Skeleton()->UpdateBoneMatrix(-1);
    ExpectNear(RestEnds(*Skeleton()->Bone(1)).second, ends.second, "freed tip", 1e-5f);
    fDoc.Undo();
    EXPECT_EQ(Skeleton()->Bone(1)->fParent, 0);
    fDoc.Undo();
    ExpectState(before, "reparented");
}

// A drag from a bone sets its reach to the pointer's distance from it; a drag
// away from the bones sets the selected one's; each is one undo step.
TEST_F(FactoryBonesTest, BoneStrengthReachesAsFarAsThePointer)
{
    const struct {
        const char* what;
        Drag drag;
        int bone;
        double strength;
    } cases[] = {
        {"from bone 0, beside its middle", {{0.25f, 0.001f}, {0.25f, 0.3f}}, 0, 0.3},
        {"from bone 0, past its tip", {{0.4f, 0.001f}, {0.9f, 0.0f}}, 0, 0.4},
        {"away from the bones: the selected one", {{-0.9f, -0.9f}, {0.25f, -0.25f}}, 0, 0.25},
        {"from bone 1", {{0.001f, 0.5f}, {0.1f, 0.5f}}, 1, 0.1},
    };
    for (const auto& c : cases) {
        const std::string before = State();
        DragWith("PF_BoneStrength", c.drag);
        EXPECT_NEAR(Skeleton()->Bone(c.bone)->fStrength, c.strength, 1e-5) << c.what;
        EXPECT_TRUE(Skeleton()->Bone(c.bone)->fSelected) << c.what;
        fDoc.Undo();
        ExpectState(before, c.what);
        DragWith("PF_BoneStrength", c.drag);  // kept for the next case
    }
}

// The bar's settings reach every selected bone and no other, each entry one
// undo step.
TEST_F(FactoryBonesTest, BonePhysicsSetsTheSelectedBonesDynamics)
{
    Click("PF_BonePhysics", {0.3f, 0.001f});
    Click("PF_BonePhysics", {0.001f, 0.4f}, true);
    ASSERT_EQ(Selected(), "01");
    Click("PF_BonePhysics", {0.3f, 0.001f});  // bone 0 alone
    ASSERT_EQ(Selected(), "0");
    const std::string before = State();
    Type("PF_BonePhysics", "dynamics", true);
    Type("PF_BonePhysics", "wind", true);
    Type("PF_BonePhysics", "torque", 5.0);
    Type("PF_BonePhysics", "spring", 0.5);
    Type("PF_BonePhysics", "damping", -1.0);  // no negative force
    M_Bone& bone = *Skeleton()->Bone(0);
    EXPECT_TRUE(bone.fBoneDynamics.GetValue(0));
    EXPECT_TRUE(bone.fWindDynamics);
    EXPECT_FLOAT_EQ(bone.fTorqueForce, 5.0f);
    EXPECT_FLOAT_EQ(bone.fSpringForce, 0.5f);
    EXPECT_FLOAT_EQ(bone.fDampingForce, 0.0f);
    EXPECT_FALSE(Skeleton()->Bone(1)->fBoneDynamics.GetValue(0));
    EXPECT_FALSE(Skeleton()->Bone(1)->fWindDynamics);
    for (int i = 0; i < 4; ++i)
        fDoc.Undo();
    EXPECT_TRUE(Skeleton()->Bone(0)->fBoneDynamics.GetValue(0));
    fDoc.Undo();
    ExpectState(before, "dynamics");
}

// A click on a bone makes it the parent of the bones drawn next, which stay
// where they are drawn and turn with it; the click itself changes nothing
// but the selection. A drag is one undo step.
TEST_F(FactoryBonesTest, AddBoneHangsNewBonesFromTheClickedOne)
{
    Click("PF_AddBone", {0.3f, 0.001f});  // bone 0
    EXPECT_EQ(Skeleton()->CountBones(), 2);
    EXPECT_EQ(Selected(), "0");
    const std::string before = State();
    DragWith("PF_AddBone", {{0.5f, 0.2f}, {0.5f, 0.5f}});
    ASSERT_EQ(Skeleton()->CountBones(), 3);
    M_Bone* child = Skeleton()->Bone(2);
    EXPECT_EQ(child->fParent, 0);
    PF_Vector2 base(0, 0), tip(child->fLength, 0);
    child->fRestMatrix.Transform(base);
    child->fRestMatrix.Transform(tip);
    ExpectNear(base, {0.5f, 0.2f}, "base");
    ExpectNear(tip, {0.5f, 0.5f}, "tip");

    fDoc.SetCurFrame(24, false, kMuteHonoured);
    DragWith("PF_ManipulateBones", {{0.4f, 0.0f}, {0.0f, 0.4f}});  // bone 0 a quarter turn
    PF_Vector2 carried(0, 0);
    Skeleton()->Bone(2)->fMovedMatrix.Transform(carried);
    ExpectNear(carried, {-0.2f, 0.5f}, "carried", 1e-4f);
    fDoc.Undo();
    fDoc.SetCurFrame(0, false, kMuteHonoured);
    fDoc.Undo();
    ExpectState(before, "added");
}

// A new bone hangs from the selected bone, however it was chosen, unless the
// drag starts on a bone's tip: then from that bone. With none or several
// selected it has no parent. Drawing it leaves the selection as it was.
TEST_F(FactoryBonesTest, AddBoneHangsNewBonesFromTheSelectedBoneOrTheTipTheyStartOn)
{
    const PF_Vector2 onBone0(0.3f, 0.001f), onBone1(0.001f, 0.4f), away(-0.9f, -0.9f);
    const Drag apart{{0.8f, 0.8f}, {0.9f, 0.6f}}, fromTip0{{0.502f, 0.003f}, {0.8f, 0.0f}};
    const struct {
        const char* what;
        std::function<void()> choose;
        Drag drag;
        int parent;
    } cases[] = {
        {"bone 0 clicked with Add Bone", [&] { Click("PF_AddBone", onBone0); }, apart, 0},
        {"bone 1 selected with Select Bone", [&] { Click("PF_SelectBone", onBone1); }, apart, 1},
        {"none selected", [&] { Click("PF_SelectBone", away); }, apart, -1},
        {"both selected",
         [&] {
             Click("PF_SelectBone", onBone0);
             Click("PF_SelectBone", onBone1, true);
         },
         apart, -1},
        {"bone 1 selected, the drag from bone 0's tip", [&] { Click("PF_SelectBone", onBone1); }, fromTip0, 0},
        {"none selected, the drag from bone 0's tip", [&] { Click("PF_SelectBone", away); }, fromTip0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.choose();
        const std::string selected = Selected();
        DragWith("PF_AddBone", c.drag);
        ASSERT_EQ(Skeleton()->CountBones(), 3);
        EXPECT_EQ(Skeleton()->Bone(2)->fParent, c.parent);
        EXPECT_EQ(Selected(), selected);
        Skeleton()->UpdateBoneMatrix(-1);
        const auto ends = RestEnds(*Skeleton()->Bone(2));
        ExpectNear(ends.second, c.drag.to, "tip where the drag ended", 1e-4f);
        fDoc.Undo();
        ASSERT_EQ(Skeleton()->CountBones(), 2);
    }
}

// A click on a bone binds the selected points to it, and only those; a click
// away frees them. Each binding is one undo step.
TEST_F(FactoryBonesTest, BindPointsBindsTheSelectedPointsToTheClickedBone)
{
    const auto mesh = [this] { return static_cast<MeshLayer*>(static_cast<BoneLayer*>(fDoc.Layer(0))->Layer(0))->Mesh(); };
    PF_Vector2 first(0.6f, 0.1f);
    mesh()->AddLonePoint(first, 0);
    for (PF_Vector2 next : {PF_Vector2(0.7f, 0.1f), PF_Vector2(0.7f, 0.2f)})
        mesh()->AppendPoint(next, 0);
    mesh()->SelectNone();
    mesh()->Point(0)->fSelected = mesh()->Point(2)->fSelected = true;
    const int unselected = mesh()->Point(1)->fParent;
    const std::string before = State();
    Click("PF_BindPoints", {0.001f, 0.4f});  // bone 1
    EXPECT_EQ(mesh()->Point(0)->fParent, 1);
    EXPECT_EQ(mesh()->Point(1)->fParent, unselected);
    EXPECT_EQ(mesh()->Point(2)->fParent, 1);
    EXPECT_EQ(Selected(), "1");
    Click("PF_BindPoints", {-0.9f, -0.9f});  // away: freed
    EXPECT_EQ(mesh()->Point(0)->fParent, -1);
    EXPECT_EQ(mesh()->Point(2)->fParent, -1);
    fDoc.Undo();
    EXPECT_EQ(mesh()->Point(0)->fParent, 1);
    fDoc.Undo();
    ExpectState(before, "bound");
}

}  // namespace

// A chain drawn bone by bone, each drag starting on the last bone's tip.
class FactoryChainTest : public FactoryToolsTest {
protected:
    M_Skeleton* Skeleton() { return static_cast<BoneLayer*>(fDoc.Layer(0))->Skeleton(); }
    std::vector<int> Parents()
    {
        std::vector<int> parents;
        for (int i = 0; i < Skeleton()->CountBones(); ++i)
            parents.push_back(Skeleton()->Bone(i)->fParent);
        return parents;
    }
};

// Each drag starts on the last bone's tip, a little off it: the new bone is
// its child, from the tip itself, and the chain turns as one.
TEST_F(FactoryChainTest, BonesDrawnTipToTipMakeAChainThatTurnsTogether)
{
    DragWith("PF_AddBone", {{0.0f, 0.0f}, {0.3f, 0.0f}});
    DragWith("PF_AddBone", {{0.302f, 0.003f}, {0.6f, 0.0f}});
    const std::string two = State();
    DragWith("PF_AddBone", {{0.598f, -0.002f}, {0.9f, 0.0f}});
    EXPECT_EQ(Parents(), (std::vector<int>{-1, 0, 1}));
    Skeleton()->UpdateBoneMatrix(-1);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(RestEnds(*Skeleton()->Bone(i)).first, RestEnds(*Skeleton()->Bone(i - 1)).second, "base on tip");
    }
    ExpectNear(RestEnds(*Skeleton()->Bone(2)).second, {0.9f, 0.0f}, "last tip");

    fDoc.SetCurFrame(24, false, kMuteHonoured);
    DragWith("PF_ManipulateBones", {{0.2f, 0.0f}, {0.0f, 0.2f}});  // the first bone a quarter turn
    PF_Vector2 tip(Skeleton()->Bone(2)->fLength, 0);
    Skeleton()->Bone(2)->fMovedMatrix.Transform(tip);
    ExpectNear(tip, {0.0f, 0.9f}, "carried tip", 1e-4f);
    fDoc.Undo();
    fDoc.SetCurFrame(0, false, kMuteHonoured);
    fDoc.Undo();
    ExpectState(two, "one step per bone");

    // A click on a tip still only chooses the parent of the bones drawn next.
    Click("PF_AddBone", {0.6f, 0.0f});
    EXPECT_EQ(Skeleton()->CountBones(), 2);
}

// Three bones drawn apart, each a root: B1 at y = 0, B2 at y = 0.3, B3 at y = 0.6.
class FactoryThreeBonesTest : public FactoryChainTest {
protected:
    void SetUp() override
    {
        FactoryChainTest::SetUp();
        for (float y : {0.0f, 0.3f, 0.6f})
            DragWith("PF_AddBone", {{0.0f, y}, {0.3f, y}});
        ASSERT_EQ(Parents(), (std::vector<int>{-1, -1, -1}));
    }
    // Halfway along the bone as it lies at rest.
    PF_Vector2 On(int id)
    {
        Skeleton()->UpdateBoneMatrix(-1);
        const auto ends = RestEnds(*Skeleton()->Bone(id));
        return {(ends.first.x + ends.second.x) / 2, (ends.first.y + ends.second.y) / 2};
    }
    // As a user does it: the bone to move, then its new parent.
    void Reparent(int child, int parent)
    {
        Click("PF_ReparentBone", On(child));
        Click("PF_ReparentBone", On(parent));
    }
};

// Every bone under every other, and a second bone under every bone after that:
// each step that makes no loop gives the parent asked for and leaves the bone
// where it lay; a step that would make a loop changes nothing. Undo takes each
// step back.
TEST_F(FactoryThreeBonesTest, ReparentBoneLinksEveryPairOneAfterTheOther)
{
    Skeleton()->UpdateBoneMatrix(-1);
    std::vector<std::pair<PF_Vector2, PF_Vector2>> rest;
    for (int id = 0; id < 3; ++id)
        rest.push_back(RestEnds(*Skeleton()->Bone(id)));
    const auto expectAtRest = [&](const char* what) {
        Skeleton()->UpdateBoneMatrix(-1);
        for (int id = 0; id < 3; ++id) {
            SCOPED_TRACE(std::string(what) + ", B" + std::to_string(id + 1));
            ExpectNear(RestEnds(*Skeleton()->Bone(id)).first, rest[id].first, "base", 1e-4f);
            ExpectNear(RestEnds(*Skeleton()->Bone(id)).second, rest[id].second, "tip", 1e-4f);
        }
    };
    const auto name = [](int id) { return "B" + std::to_string(id + 1); };
    for (int first = 0; first < 3; ++first)
        for (int firstParent = 0; firstParent < 3; ++firstParent)
            for (int second = 0; second < 3; ++second)
                for (int secondParent = 0; secondParent < 3; ++secondParent) {
                    if (firstParent == first || secondParent == second)
                        continue;
                    SCOPED_TRACE(name(first) + " under " + name(firstParent) + ", then " + name(second) + " under " +
                                 name(secondParent));
                    std::vector<int> expected{-1, -1, -1};
                    Reparent(first, firstParent);
                    expected[first] = firstParent;
                    EXPECT_EQ(Parents(), expected);
                    int steps = 1;
                    bool loop = false;  // the new parent hangs from the bone already
                    for (int up = secondParent; up >= 0; up = expected[up])
                        loop |= up == second;
                    Click("PF_ReparentBone", On(second));
                    const std::string chosen = State();
                    Click("PF_ReparentBone", On(secondParent));
                    if (loop) {
                        ExpectState(chosen, "refused");
                    } else {
                        steps += expected[second] != secondParent ? 1 : 0;
                        expected[second] = secondParent;
                        EXPECT_EQ(Parents(), expected);
                    }
                    expectAtRest("reparented");
                    for (; steps > 0; --steps)
                        fDoc.Undo();
                    EXPECT_EQ(Parents(), (std::vector<int>{-1, -1, -1})) << "undone";
                    expectAtRest("undone");
                }
}
