/*
 * Checks how a bone group picks its active bone from an animated value, when a change of it is
 * announced, and how the group's id list survives edits, copying and storage. Most tests work on
 * one rig: a skeleton of three bones that owns one group listing them in order, so position and
 * bone id agree until a bone is removed. The animated value is a position in that list, not a bone
 * id. Notifications reach a watcher through the process-wide notification centre.
 */
#include "m_bonegroup.h"

#include "pf_handler.h"
#include "pf_notificationcenter.h"
#include "skeletontestsupport.h"
#include "zavodoc.h"
#include "zavomessageids.h"

#include <thread>

namespace {

// Counts the active-bone notifications while it lives.
class ActiveBoneWatcher : public PF_Handler {
public:
    ActiveBoneWatcher()
    {
        PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kActiveBoneChanged);
    }
    // The centre was handed a bare pointer to this object, so it has to be unregistered before the
    // watcher goes out of scope.
    ~ActiveBoneWatcher() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void SendMessage(int what) override { fCount += what == ZavoMessageId::kActiveBoneChanged ? 1 : 0; }
    void SendMessage(PF_Message* message) override { SendMessage(message->fWhat); }
    int fCount = 0;
};

// A skeleton of three bones, all in one group.
struct GroupRig {
    GroupRig()
    {
        for (int i = 0; i < 3; ++i) {
            skeleton.AddBone(0);
            group->AddBone(i);
        }
    }
    // Writes the channel's current value directly, without a key, so the lookup sees exactly this
    // number and no frame has to be evaluated first.
    M_Bone* ActiveAt(float value, bool quiet)
    {
        group->fActiveBone.value = value;
        return group->GetActiveBone(quiet);
    }
    // Must stay declared before the group: members are initialised in this order, and the group is
    // created by the skeleton.
    M_Skeleton skeleton;
    M_BoneGroup* group = skeleton.AddGroup();
};

}  // namespace

TEST(M_BoneGroup, ActiveBoneRoundsHalfAwayFromZero)
{
    GroupRig rig;
    EXPECT_EQ(rig.ActiveAt(1.49f, true), rig.skeleton.Bone(1));
    EXPECT_EQ(rig.ActiveAt(1.5f, true), rig.skeleton.Bone(2));
    // 2.5 is position 3, outside the list, and -0.5 is -1: both fall back to the first bone.
    EXPECT_EQ(rig.ActiveAt(2.5f, true), rig.skeleton.Bone(0));
    EXPECT_EQ(rig.ActiveAt(-0.5f, true), rig.skeleton.Bone(0));
    rig.group->fBoneIDs = {7};  // an id outside the skeleton
    // Position 0 is inside the list here, so there is no fallback; the id found there names no
    // bone, and the result is null.
    EXPECT_EQ(rig.ActiveAt(0.0f, true), nullptr);
}

TEST(M_BoneGroup, ChangeNotifiesOnTheMainThreadOnly)
{
    GroupRig rig;
    ActiveBoneWatcher watcher;
    rig.ActiveAt(0.0f, false);
    EXPECT_EQ(watcher.fCount, 1);
    rig.ActiveAt(0.0f, false);  // no change
    rig.ActiveAt(1.0f, true);   // quiet
    EXPECT_EQ(watcher.fCount, 1);
    rig.ActiveAt(2.0f, false);
    EXPECT_EQ(watcher.fCount, 2);
    // The fallback path neither notifies nor records.
    rig.ActiveAt(5.0f, false);
    EXPECT_EQ(watcher.fCount, 2);
    // Suppressed document notifications.
    ++ZavoDoc::suppressNotifications;
    // Bone 2 is still the recorded one, since the fallback did not record, so this is a real
    // change to bone 0 that only the suppression keeps from being counted.
    rig.ActiveAt(0.0f, false);
    --ZavoDoc::suppressNotifications;
    EXPECT_EQ(watcher.fCount, 2);
    // A worker thread sees the change but never posts.
    std::thread worker([&] { rig.ActiveAt(1.0f, false); });
    // The join must come before the checks: it orders the worker's writes before the reads below,
    // which use plain fields.
    worker.join();
    EXPECT_EQ(watcher.fCount, 2);
    EXPECT_EQ(rig.group->fLastActiveBone, rig.skeleton.Bone(1));
}

TEST(M_BoneGroup, RemovingABoneRenumbersTheActiveKeys)
{
    GroupRig rig;
    AnimVal& active = rig.group->fActiveBone;
    active.SetValue(0, 0.0f);
    active.SetValue(10, 1.0f);
    active.SetValue(20, 2.0f);
    // The key at frame 10 names the removed position and goes. The key at frame 20 drops from 2 to
    // 1, as bone 2 now sits at position 1.
    rig.group->RemoveBone(1);
    EXPECT_EQ(rig.group->fBoneIDs, (std::vector<int>{0, 2}));
    ASSERT_EQ(active.CountKeys(), 2);
    EXPECT_EQ(active.GetKeyWhen(1), 20);
    EXPECT_EQ(active.GetValueByID(1), 1.0f);
    // Adding an id already held changes nothing.
    rig.group->AddBone(2);
    EXPECT_EQ(rig.group->CountBones(), 2);
    // The last bone gone, the skeleton deletes the group.
    rig.group->RemoveBone(0);
    // The argument is an id, not a position: the list is down to {2}. After this call the group
    // and its channel are gone, so only the skeleton may be asked.
    rig.group->RemoveBone(2);
    EXPECT_EQ(rig.skeleton.CountGroups(), 0);
}

TEST(M_BoneGroup, LegacyRecordKeepsDuplicatesAndShiftsIds)
{
    M_Skeleton stored;
    stored.AddBone(0);
    stored.AddBone(0);
    stored.AddGroup()->fBoneIDs = {0, 1};
    std::string text = LegacyText(stored, 56);
    const size_t ids = text.find("2 0 1 ");
    ASSERT_NE(ids, std::string::npos);
    // The list is stored as its count followed by the ids, so adding a second 1 also means raising
    // the count from 2 to 3.
    text.replace(ids, 6, "3 0 1 1 ");
    M_Skeleton s;
    for (int i = 0; i < 3; ++i)
        s.AddBone(0);
    std::string error;
    ASSERT_TRUE(ReadLegacy(s, text, 56, &error)) << error;
    ASSERT_EQ(s.CountGroups(), 1);
    EXPECT_STREQ(s.Group(0)->Name().Buffer(), "");
    // Ids shift by the three bones present; the duplicate stays.
    EXPECT_EQ(s.Group(0)->fBoneIDs, (std::vector<int>{3, 4, 4}));
}

TEST(M_BoneGroup, CopyAndStorageKeepTheGroup)
{
    GroupRig rig;
    rig.group->SetName("fingers");
    rig.group->fEnabled = false;
    rig.group->fActiveBone.SetValue(4, 2.0f);
    M_BoneGroup copy(*rig.group);
    // A copy belongs to no skeleton, whereas a group that is read in points to the skeleton that
    // read it.
    EXPECT_EQ(copy.fOwnerSkeleton, nullptr);
    EXPECT_FALSE(copy.fActiveBone.fInterpEnabled);
    for (int version : {56, 57}) {
        M_Skeleton legacy;
        ASSERT_TRUE(ReadLegacy(legacy, LegacyText(rig.skeleton, version), version));
        M_Skeleton json;
        ASSERT_TRUE(ReadJSON(json, JSONText(rig.skeleton)));
        for (M_Skeleton* read : {&legacy, &json}) {
            ASSERT_EQ(read->CountGroups(), 1);
            M_BoneGroup& g = *read->Group(0);
            EXPECT_STREQ(g.Name().Buffer(), "fingers");
            EXPECT_FALSE(g.fEnabled);
            EXPECT_EQ(g.fBoneIDs, (std::vector<int>{0, 1, 2}));
            ExpectSameKeys(g.fActiveBone, rig.group->fActiveBone, "active bone");
            EXPECT_EQ(g.fOwnerSkeleton, read);
        }
    }
}
