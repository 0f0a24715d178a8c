/*
 * Exercises a skeleton as a list of bones and groups that refer to one another by index, so
 * loading, deleting and copying must keep every such index right. Rigs are built in memory, then
 * changed directly or sent through the two stored forms; in the loops over `form`, 0 is JSON and 1
 * is the legacy text. An index of -1 means no bone. Console output is captured where a warning is
 * part of the expected result.
 */
#include "m_skeleton.h"

#include "../channels/channeltestsupport.h"
#include "skeletontestsupport.h"

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <unordered_set>

namespace {

// Three bones: 0 a root, 1 on 0, 2 on 1 with a target key naming bone 0.
void FillThreeBones(M_Skeleton& s)
{
    AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    AddRigBone(s, 0, 0.5f, PF_Vector2(1.0f, 0.0f), 1.0f);
    M_Bone* b = AddRigBone(s, 1, -0.25f, PF_Vector2(1.0f, 0.0f), 1.0f);
    // The key at frame 5 leaves frame 0 without a target, so tests can look on both sides of the
    // change.
    b->fTargetBone.SetValue(5, 0.0f);
    // Being angle-controlled takes this bone out of the stricter child count and stops the search
    // for targeted children.
    b->fAngleControlParent = 0;
}

std::vector<std::string> Names(const M_Skeleton& s)
{
    // Reads each slot without a null test, so it suits only skeletons with no emptied slots.
    std::vector<std::string> names;
    for (int i = 0; i < s.CountBones(); ++i)
        names.push_back(s.Bone(i)->Name().Buffer());
    return names;
}

PF_Vector2 RestPoint(const M_Bone& b, float x)
{
    // The bone's own x axis runs along it: x = 0 gives the base, x = 1 the point one unit towards
    // the tip.
    return Mapped(b.fRestMatrix, PF_Vector2(x, 0.0f));
}

}  // namespace

TEST(M_Skeleton, LoadsAppendAndShiftEveryReference)
{
    M_Skeleton stored;
    FillThreeBones(stored);
    stored.AddGroup()->AddBone(1);
    const std::string json = JSONText(stored);
    // Writer and reader are given the same version number, so the text is read back by the rules
    // it was written with.
    const std::string legacy = LegacyText(stored, 56);
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        M_Skeleton s;
        // Three bones are already present, so the loaded ones become 3, 4 and 5 and their
        // references move up by 3: parent 1 becomes 4, the control parent 0 becomes 3.
        FillThreeBones(s);
        ASSERT_TRUE(form == 0 ? ReadJSON(s, json) : ReadLegacy(s, legacy, 56));
        ASSERT_EQ(s.CountBones(), 6);
        M_Bone& b = *s.Bone(5);
        EXPECT_EQ(b.fParent, 4);
        EXPECT_EQ(b.fAngleControlParent, 3);
        EXPECT_EQ(s.Bone(3)->fParent, -1);
        // -1 stands for no target and must not be shifted; adding 3 would make it name bone 2.
        EXPECT_EQ(b.fTargetBone.GetValue(0), -1.0f);
        EXPECT_EQ(b.fTargetBone.GetValue(5), 3.0f);
        EXPECT_EQ(b.fAnimParent.GetValue(0), 4.0f);
        // The group list was empty before the load, so the stored group comes first, with its bone
        // 1 now 4.
        EXPECT_EQ(s.Group(0)->fBoneIDs, (std::vector<int>{4}));
        EXPECT_EQ(b.fOwnerSkeleton, &s);
        EXPECT_EQ(s.TargetOfBone(5, 5), 3);
    }
}

TEST(M_Skeleton, NamesAreMadeUnique)
{
    struct Case {
        std::vector<std::string> stored, expected;
    };
    // A repeated name has its trailing number counted up, so a second \"leg_1\" becomes \"leg_2\".
    // Without a number, or with 0, a new suffix starts at 2. An empty name takes a free \"B\"
    // number and passes over names found later in the list, which is why the first bone of the
    // last row becomes \"B2\".
    const Case cases[] = {
        {{"arm", "arm", "arm"}, {"arm", "arm_2", "arm_3"}},
        {{"leg_1", "leg_1"}, {"leg_1", "leg_2"}},
        {{"x_0", "x_0"}, {"x_0", "x_0_2"}},
        {{"hand_2", "hand_2"}, {"hand_2", "hand_3"}},
        {{"B1", ""}, {"B1", "B2"}},
        {{"", "B1", ""}, {"B2", "B1", "B3"}},
    };
    for (const Case& c : cases) {
        M_Skeleton stored;
        for (const std::string& name : c.stored)
            stored.AddBone(0)->SetName(name.c_str());
        for (int form = 0; form < 2; ++form) {
            // Reading into an empty skeleton leaves clashes within the stored names as the sole
            // cause of renaming.
            M_Skeleton s;
            ASSERT_TRUE(form == 0 ? ReadJSON(s, JSONText(stored)) : ReadLegacy(s, LegacyText(stored, 56), 56));
            EXPECT_EQ(Names(s), c.expected) << c.stored[0] << " form " << form;
        }
    }
    M_Skeleton s;
    s.AddBone(0);
    s.AddBone(0)->SetName("B3");
    // Two bones exist, so the search starts at 3; \"B3\" is taken and the next number is used.
    EXPECT_STREQ(s.AddBone(0)->Name().Buffer(), "B4");
}

// The name a new bone took before: "B<k>" for the smallest k from the bone
// count plus one up that no bone bears, looked up in a table of every name.
std::string ReferenceNewBoneName(const M_Skeleton& s)
{
    std::unordered_set<std::string> taken;
    for (int i = 0; i < s.CountBones(); ++i)
        taken.insert(s.Bone(i)->Name().Buffer());
    // The loop needs no upper bound: a finite list of names can block only finitely many numbers.
    for (int k = s.CountBones() + 1;; ++k) {
        const std::string name = "B" + std::to_string(k);
        if (!taken.count(name))
            return name;
    }
}

// Tables and seeded random skeletons whose names are near misses of the free
// name, runs of taken ones and duplicates; each new bone's name is compared.
TEST(M_Skeleton, NewBoneNamesMatchTheReference)
{
    // The fifth row differs from \"B3\" by case, a leading zero or a space, none of which makes a
    // name taken. In the last row four bones start the search at 5; 5 and 6 are taken, giving
    // \"B7\". The next search starts at 6 and runs past 6, 7 and 8 to \"B9\".
    const std::vector<std::vector<std::string>> tables = {
        {},
        {"B2"},
        {"B1", "B2", "B3", "B4"},
        {"", "B3", "B4", "B5"},
        {"b3", "B03", "B3 ", " B3", "B"},
        {"B5", "B5", "B6", "B8"},
    };
    std::vector<std::vector<std::string>> cases = tables;
    // The seed is fixed and the standard defines this generator's sequence, so a failing case
    // number can be reproduced.
    std::mt19937 random(7);
    const char* pool[] = {"", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10", "B11", "b4", "B04", "x"};
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> names(random() % 10);
        for (std::string& name : names)
            name = pool[random() % (sizeof(pool) / sizeof(pool[0]))];
        cases.push_back(names);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        M_Skeleton s;
        for (const std::string& name : cases[i])
            s.AddBone(0)->SetName(name.c_str());
        // Several bones are added in a row because each one raises the starting number and may
        // block a later name.
        for (int added = 0; added < 4; ++added) {
            // The expected name has to be worked out before the bone is added, as the new bone
            // changes both the count and the names taken.
            const std::string expected = ReferenceNewBoneName(s);
            EXPECT_STREQ(s.AddBone(0)->Name().Buffer(), expected.c_str());
        }
    }
}

TEST(M_Skeleton, LegacyErrorsNameTheFailingStep)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[\n\tbinding_mode 1\n\tbones 0\n\n\n\n\tpose 3\n]\n", "Unknown keyword: pose at line 7"},
        {"[\nbinding_mode 1\n", "Read error at line 3. In code file lib_zavo/m_skeleton, line 148."},
        {"[\nbinding_mode x\n]\n", "Read error at line 2. In code file lib_zavo/m_skeleton, line 160."},
        {"[\nbones -5\n]\n", "Read error at line 2. In code file lib_zavo/m_skeleton, line 164."},
        {"[\nbones 2000000000\n]\n", "Read error at line 2. In code file lib_zavo/m_skeleton, line 164."},
        {"[\nbones 1\n\"a\" 0 x\n]\n", "Read error at line 3. In code file lib_zavo/m_skeleton, line 174."},
        {"[\ngroups -1\n]\n", "Read error at line 2. In code file lib_zavo/m_skeleton, line 181."},
        {"[\ngroups 1\ntrue \"g\" x\n]\n", "Read error at line 3. In code file lib_zavo/m_skeleton, line 191."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        M_Skeleton s;
        // The bone present beforehand shows that a failed read neither adds to the skeleton nor
        // empties it.
        s.AddBone(0);
        std::string error;
        EXPECT_FALSE(ReadLegacy(s, c.text, 56, &error));
        EXPECT_EQ(error, c.error);
        // Nothing of a failed read joins the skeleton.
        EXPECT_EQ(s.CountBones(), 1);
        EXPECT_EQ(s.CountGroups(), 0);
    }
    M_Skeleton s;
    // A comment runs to the end of its line, so the bracket inside it does not close the block.
    EXPECT_TRUE(ReadLegacy(s, "[\n# a comment ] here\nbinding_mode 2\n]\n", 56));
    EXPECT_EQ(s.fBindingMode, 2);
}

TEST(M_Skeleton, LoadedReferencesAreCheckedAndCyclesCut)
{
    M_Skeleton stored;
    for (int i = 0; i < 4; ++i)
        stored.AddBone(0);
    stored.Bone(0)->fParent = 9;  // outside the list
    stored.Bone(1)->fParent = 2;  // 1 -> 2 -> 3 -> 1: a cycle
    stored.Bone(2)->fParent = 3;
    stored.Bone(3)->fParent = 1;
    stored.Bone(3)->fPosControlParent = 17;
    stored.Bone(2)->fTargetBone.SetValue(4, 12.0f);
    M_BoneGroup* g = stored.AddGroup();
    // Index 40 is outside the four bones and is dropped from the group, while 1 stays.
    g->fBoneIDs = {1, 40};
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        // One capture per form lets each read be held to a single warning: the cut cycle reports,
        // the references outside the list become -1 without a message.
        ChannelConsoleCapture console;
        M_Skeleton s;
        ASSERT_TRUE(form == 0 ? ReadJSON(s, JSONText(stored)) : ReadLegacy(s, LegacyText(stored, 56), 56));
        EXPECT_EQ(s.Bone(0)->fParent, -1);
        EXPECT_EQ(s.Bone(3)->fPosControlParent, -1);
        EXPECT_EQ(s.Bone(2)->fTargetBone.GetValue(4), -1.0f);
        EXPECT_EQ(s.Group(0)->fBoneIDs, (std::vector<int>{1}));
        // Exactly one link of the cycle is cut, with a warning.
        int roots = 0;
        // Bone 0 is left out of the count, since its bad parent has made it a root already. Which
        // of the three links is cut is left open.
        for (int i = 1; i < 4; ++i)
            roots += s.Bone(i)->fParent < 0 ? 1 : 0;
        EXPECT_EQ(roots, 1);
        EXPECT_EQ(ChannelConsoleCapture::Lines().size(), 1u);
        // The walks end.
        s.UpdateBoneMatrix(-1);
        EXPECT_TRUE(s.Bone(1)->IsGroupVisible(true));
    }
}

TEST(M_Skeleton, WalksEndOnCyclesMadeAfterLoading)
{
    M_Skeleton s;
    FillThreeBones(s);
    s.Bone(0)->fParent = 2;  // a script closes the loop 0 -> 2 -> 1 -> 0
    s.Bone(2)->fFixedAngle = true;
    // The calls here without an expectation are checked by returning at all; a walk up the parents
    // with no stop would circle forever.
    s.UpdateBoneMatrix(-1);
    s.UpdateBoneMatrix(1);
    s.Bone(0)->fFlipH.value = true;
    s.EvaluateFixedAngleBones();
    // Going up from bone 1 meets the flipped bone 0 once. Counting it again on a second round
    // would give 1 instead of -1.
    EXPECT_EQ(s.Bone(1)->ParentalFlipFactor(), -1.0f);
    EXPECT_EQ(s.RemapBoneOnDelete(1, 1), 0);
    // A bone that is its own parent has no ancestor to fall back on, so the remap gives -1.
    s.Bone(1)->fParent = 1;
    EXPECT_EQ(s.RemapBoneOnDelete(1, 1), -1);
    EXPECT_FALSE(s.HasTargetedChildren(0, 0));
    s.IKAngleSolver(2, PF_Vector2(0.5f, 0.5f), 4, true, true);
}

TEST(M_Skeleton, AnimatedParentsThatWouldLoopAreRefused)
{
    M_Skeleton s;
    FillThreeBones(s);
    M_Bone* root = s.Bone(0);
    // Bone 2 hangs on 1 and 1 on 0, so taking 2 as the root's parent would close a loop.
    root->fAnimParent.SetValue(10, 2.0f);  // its own grandchild
    root->fAnimParent.SetValue(20, 7.0f);  // no such bone
    root->fAnimParent.SetValue(30, 0.0f);  // itself
    root->fAnimParent.SetCurFrame(0, kMuteHonoured);
    EXPECT_EQ(s.ParentAtFrame(root, 12), -1);
    EXPECT_EQ(s.ParentAtFrame(root, 22), -1);
    EXPECT_EQ(s.ParentAtFrame(root, 32), -1);
    M_Bone* child = s.Bone(2);
    child->fAnimParent.SetValue(10, 0.0f);
    // Parent values are rounded, so -1.4 reads as -1, no parent. Bone 0 at frame 10 is allowed,
    // because it only skips a level and closes no loop.
    child->fAnimParent.SetValue(20, -1.4f);
    EXPECT_EQ(s.ParentAtFrame(child, 12), 0);
    EXPECT_EQ(s.ParentAtFrame(child, 21), -1);
    EXPECT_EQ(s.ParentAtFrame(child, 5), 1);
}

TEST(M_Skeleton, DeleteKeepsAReparentedChildInPlace)
{
    M_Skeleton s;
    FillThreeBones(s);
    EvaluateAt(s, 0);
    // Base and direction are recorded before the deletion. Bone 1 stands at (1, 0) turned by 0.5,
    // which puts the child's base near (1.88, 0.48) and its direction at 0.5 - 0.25 = 0.25.
    const PF_Vector2 base = RestPoint(*s.Bone(2), 0.0f);
    const PF_Vector2 tip = RestPoint(*s.Bone(2), 1.0f);
    s.DeleteBone(1);
    ASSERT_EQ(s.CountBones(), 2);
    M_Bone& moved = *s.Bone(1);
    EXPECT_EQ(moved.fParent, 0);
    EXPECT_EQ(moved.fAngleControlParent, 0);
    // The rest matrices are rebuilt from the keys, so the comparison covers what the deletion
    // wrote into the channels.
    EvaluateAt(s, 0);
    const PF_Vector2 base2 = RestPoint(moved, 0.0f), tip2 = RestPoint(moved, 1.0f);
    EXPECT_NEAR(base2.x, base.x, 1e-5);
    EXPECT_NEAR(base2.y, base.y, 1e-5);
    EXPECT_NEAR(std::atan2(tip2.y - base2.y, tip2.x - base2.x), std::atan2(tip.y - base.y, tip.x - base.x), 1e-5);
    // The rewritten angle is kept in the range from 0 up to, but not including, a full turn.
    EXPECT_GE(moved.fAnimAngle.GetValue(0), 0.0f);
    EXPECT_LT(moved.fAnimAngle.GetValue(0), 6.2831855f);
}

TEST(M_Skeleton, DeleteRenumbersTargetsParentsAndGroups)
{
    M_Skeleton s;
    for (int i = 0; i < 6; ++i)
        s.AddBone(0);
    M_Bone* b0 = s.Bone(0);
    // With bone 3 deleted, a reference above it drops by one (5 to 4), one to it becomes -1 and
    // one below it stays (2).
    b0->fTargetBone.SetValue(1, 5.0f);
    b0->fTargetBone.SetValue(2, 3.0f);
    b0->fTargetBone.SetValue(3, 2.0f);
    s.Bone(5)->fAnimParent.SetValue(7, 4.0f);
    s.Bone(4)->fScaleControlParent = 3;
    s.Bone(5)->fPosControlParent = 4;
    M_BoneGroup* g = s.AddGroup();
    g->AddBone(4);
    g->AddBone(5);
    ChannelConsoleCapture console;
    s.DeleteBone(3);
    EXPECT_EQ(b0->fTargetBone.GetValue(1), 4.0f);
    EXPECT_EQ(b0->fTargetBone.GetValue(2), -1.0f);
    EXPECT_EQ(b0->fTargetBone.GetValue(3), 2.0f);
    // The former bone 5 is now bone 4, so both the place to look and the stored parent, 4 to 3,
    // have moved.
    EXPECT_EQ(s.Bone(4)->fAnimParent.GetValue(7), 3.0f);
    EXPECT_EQ(s.Bone(3)->fScaleControlParent, -1);
    EXPECT_EQ(s.Bone(4)->fPosControlParent, 3);
    EXPECT_EQ(g->fBoneIDs, (std::vector<int>{3, 4}));
    // Five bones are left, so 9 is refused with a message. That it is the sole line also shows the
    // valid deletion printed nothing.
    s.DeleteBone(9);
    EXPECT_EQ(ChannelConsoleCapture::Lines(), std::vector<std::string>{"M_Skeleton:DeleteBone - out of range"});
}

TEST(M_Skeleton, KeptSlotsAreSkippedUntilCompacted)
{
    M_Skeleton s;
    FillThreeBones(s);
    AddRigBone(s, 2, 0.0f, PF_Vector2(1.0f, 0.0f), 1.0f);
    s.AddGroup()->AddBone(3);
    // The second argument leaves an empty slot instead of closing the gap: the count stays 4,
    // later bones keep their indices, and bone 2 passes from the deleted parent to bone 0.
    s.DeleteBone(1, 1);
    ASSERT_EQ(s.CountBones(), 4);
    EXPECT_EQ(s.Bone(1), nullptr);
    EXPECT_EQ(s.Bone(2)->fParent, 0);
    // Every walk passes the empty slot.
    EvaluateAt(s, 0);
    s.EnableFlexiBoneSet(nullptr, false);
    PF_Vector2 p(0.5f, 0.5f);
    s.FlexiTransform(p, p);
    // Direct children only: bone 2 now hangs on bone 0, while bone 3 hangs on bone 2.
    EXPECT_EQ(s.CountBoneChildren(0, false), 1);
    EXPECT_EQ(s.FirstSelectedGroup(), nullptr);
    EXPECT_TRUE(s.Bone(3)->IsGroupVisible(true));
    s.IKAngleSolver(3, PF_Vector2(1.0f, 1.0f), 2, true, false);
    M_Skeleton copy;
    copy = s;
    EXPECT_EQ(copy.Bone(1), nullptr);
    // Both stored forms close the slot: bone 3 on bone 2 comes back as 2 on 1.
    for (int form = 0; form < 2; ++form) {
        M_Skeleton read;
        ASSERT_TRUE(form == 0 ? ReadJSON(read, JSONText(s)) : ReadLegacy(read, LegacyText(s, 56), 56));
        ASSERT_EQ(read.CountBones(), 3);
        EXPECT_EQ(read.Bone(2)->fParent, 1);
        EXPECT_EQ(read.Group(0)->fBoneIDs, (std::vector<int>{2}));
    }
    // Writing closes the slot in the stored text alone; the skeleton in memory keeps its gap and
    // its numbering.
    EXPECT_EQ(s.Bone(1), nullptr);
    // A later deletion compacts the list and renumbers past the empty slot.
    s.DeleteBone(0);
    ASSERT_EQ(s.CountBones(), 2);
    EXPECT_EQ(s.Bone(0)->fParent, -1);
    EXPECT_EQ(s.Bone(1)->fParent, 0);
    // Two slots before the bone are gone, the deleted one and the empty one, so 3 becomes 1.
    EXPECT_EQ(s.Group(0)->fBoneIDs, (std::vector<int>{1}));
}

TEST(M_Skeleton, RemapOnDeleteMovesToTheNearestAncestor)
{
    M_Skeleton s;
    for (int i = 0; i < 6; ++i)
        s.AddBone(0);
    s.Bone(2)->fParent = 1;
    // The first argument is the bone to be deleted, the second the reference to translate. A
    // reference to the deleted bone goes to its parent, a higher one drops by one, a lower one
    // stays, and one outside the list gives -1.
    EXPECT_EQ(s.RemapBoneOnDelete(2, 2), 1);
    EXPECT_EQ(s.RemapBoneOnDelete(2, 5), 4);
    EXPECT_EQ(s.RemapBoneOnDelete(2, 1), 1);
    EXPECT_EQ(s.RemapBoneOnDelete(2, 6), -1);
    EXPECT_EQ(s.RemapBoneOnDelete(2, -3), -1);
    s.Bone(2)->fParent = -1;
    EXPECT_EQ(s.RemapBoneOnDelete(2, 2), -1);
    // The parent found is 5, but it moves down itself once bone 4 is gone, so the answer is 4.
    s.Bone(4)->fParent = 5;
    EXPECT_EQ(s.RemapBoneOnDelete(4, 4), 4);
}

TEST(M_Skeleton, FirstSelectedGroup)
{
    M_Skeleton s;
    s.AddBone(0);
    s.AddBone(0)->fParent = 0;
    M_BoneGroup* a = s.AddGroup();
    a->AddBone(0);
    s.Bone(0)->fSelected = true;
    s.Bone(1)->fSelected = true;
    // Bone 1 is selected but not in the group, so the group does not match until it holds both
    // selected bones.
    EXPECT_EQ(s.FirstSelectedGroup(), nullptr);
    a->AddBone(1);
    EXPECT_EQ(s.FirstSelectedGroup(), a);
    // A group of another skeleton is not deleted here.
    M_Skeleton other;
    M_BoneGroup* foreign = other.AddGroup();
    // A skeleton deletes only groups from its own list; the foreign pointer must leave both lists
    // as they were.
    s.DeleteGroup(foreign);
    EXPECT_EQ(s.CountGroups(), 1);
    EXPECT_EQ(other.CountGroups(), 1);
}

TEST(M_Skeleton, TargetsAndChildren)
{
    M_Skeleton s;
    FillThreeBones(s);
    ChannelConsoleCapture console;
    s.Bone(2)->fTargetBone.SetCurFrame(0, kMuteHonoured);
    EXPECT_EQ(s.TargetOfBone(2, 0), -1);
    EXPECT_EQ(s.TargetOfBone(2, 7), 0);
    EXPECT_TRUE(s.IsBoneATarget(0, 7));
    EXPECT_FALSE(s.IsBoneATarget(1, 7));
    EXPECT_FALSE(s.IsBoneATarget(8, 7));
    // Gives bone 2 a target at frame 0 as well, so the searches below depend on the control parent
    // alone.
    s.Bone(2)->fTargetBone.SetValue(0, 0.0f);
    EXPECT_EQ(s.CountBoneChildren(1, true), 0);  // bone 2 is angle-controlled
    EXPECT_EQ(s.CountBoneChildren(1, false), 1);
    EXPECT_FALSE(s.HasTargetedChildren(0, 0));   // so the search stops at bone 1
    s.Bone(2)->fAngleControlParent = -1;
    // Without the control parent the search gets past bone 1 and finds bone 2 with its target.
    EXPECT_TRUE(s.HasTargetedChildren(0, 0));
    EXPECT_EQ(s.CountBoneChildren(-1, false), 0);
    // Two lines match the two calls above that pass an index outside the list, 8 and -1.
    EXPECT_EQ(ChannelConsoleCapture::Lines().size(), 2u);
}

// Only a number rounding to an existing bone names a target; anything else,
// as a value read from a file or set by a script, means no target.
TEST(M_Skeleton, OnlyANumberNamingABoneIsATarget)
{
    M_Skeleton s;
    FillThreeBones(s);
    // 0.4 rounds to bone 0 and -0.6 to -1, while 3 is one past the last bone. NaN, the infinities
    // and 3e9 do not fit an int, and converting such a float is undefined in C++, so the range has
    // to be tested on the float.
    const struct {
        float value;
        int target;
    } cases[] = {{0.4f, 0},
                 {1.5f, -1},  // rounds to bone 2 itself
                 {-0.6f, -1},
                 {3.0f, -1},
                 {std::nanf(""), -1},
                 {-std::nanf(""), -1},
                 {INFINITY, -1},
                 {-INFINITY, -1},
                 {3e9f, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        s.Bone(2)->fTargetBone.SetValue(7, c.value);
        EXPECT_EQ(s.TargetOfBone(2, 7), c.target);
        // Both queries must agree on what counts as a target, since they read the same key.
        EXPECT_EQ(s.IsBoneATarget(0, 7), c.target == 0);
    }
}

TEST(M_Skeleton, DeepCopyOwnsItsBonesAndGroups)
{
    M_Skeleton s;
    FillThreeBones(s);
    s.AddGroup()->AddBone(2);
    s.fBindingMode = 2;
    M_Skeleton copy;
    copy = s;
    ASSERT_EQ(copy.CountBones(), 3);
    EXPECT_EQ(copy.fBindingMode, 2);
    // The owner must be the copy: bones hold parents as indices, which have to be looked up in the
    // list they now belong to.
    EXPECT_EQ(copy.Bone(2)->fOwnerSkeleton, &copy);
    EXPECT_EQ(copy.Group(0)->fOwnerSkeleton, &copy);
    EXPECT_NE(copy.Bone(2), s.Bone(2));
    // Equal text extends the comparison to everything the JSON form stores, beyond the few fields
    // checked above.
    EXPECT_EQ(JSONText(copy), JSONText(s));
}
