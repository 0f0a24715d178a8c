#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "animval.h"
#include "pf_string.h"

#include <atomic>
#include <vector>

class M_Bone;
class M_Skeleton;
class PF_IoStream;
class ZavoDocReader;
class ZavoDocWriter;

// A named set of bones of one skeleton of which, while the group is enabled, only
// the active bone shows. The active bone is chosen per frame by an animated
// position in the member list.
class M_BoneGroup {
public:
    explicit M_BoneGroup(int unused = 0);
    // Copies the active-bone channel, the flag, the name and the ids; no owner.
    M_BoneGroup(const M_BoneGroup& other);
    M_BoneGroup& operator=(const M_BoneGroup&) = delete;
    ~M_BoneGroup();

    const PF_String& Name() const { return fName; }
    void SetName(const char* name) { fName = name; }
    int CountBones() const { return static_cast<int>(fBoneIDs.size()); }
    // The skeleton's bone for the id at position i; null out of range.
    M_Bone* Bone(int i) const;
    bool ContainsBoneID(int id) const;
    // The active bone at the channel's current value. A change since the last
    // call posts ZavoMessageId::kActiveBoneChanged unless quiet, off the main
    // thread, or while ZavoDoc::suppressNotifications is raised.
    M_Bone* GetActiveBone(bool quiet);
    void AddBone(int id);
    // Removes the id and renumbers the active-bone keys; a group left empty is
    // deleted by its skeleton and must not be used after the call.
    void RemoveBone(int id);

    // Legacy record; ids are stored values plus `boneOffset`.
    [[nodiscard]] bool Load(PF_IoStream* stream, int boneOffset);
    void Save(PF_IoStream* stream);
    void Load(const ZavoDocReader& reader, int boneOffset);
    void Save(ZavoDocWriter& writer);

    // A plain value first: scripts tell objects by address, and the group
    // must not share its address with its channel.
    bool fEnabled = true;
    AnimVal fActiveBone;  // position in fBoneIDs, rounded half away from zero
    PF_String fName;
    std::vector<int> fBoneIDs;
    M_Skeleton* fOwnerSkeleton = nullptr;  // not owned
    // The active bone last asked for, for change detection; the canvas and
    // render workers ask at the same time.
    std::atomic<const M_Bone*> fLastActiveBone{nullptr};
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object
};
