// Structure and editing of the skeleton: bones, groups, names, deletion with
// renumbering, and the target, child and group queries.
#include "m_skeleton.h"

#include "bonelayer.h"
#include "pf_vector2.h"
#include "zavoconsole.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr float kTwoPi = 6.2831855f;

// The skeletons whose kept slots wait for the end of the script call.
std::mutex gKeptSlotsMutex;
std::vector<M_Skeleton*> gKeptSlots;

void ForgetKeptSlots(const M_Skeleton* skeleton)
{
    const std::lock_guard<std::mutex> hold(gKeptSlotsMutex);
    gKeptSlots.erase(std::remove(gKeptSlots.begin(), gKeptSlots.end(), skeleton), gKeptSlots.end());
}

// The skeleton's rule for unique names over any list of named elements: from
// the last element to the second, a name borne by earlier elements becomes
// its base (the name without a positive "_<n>" ending) and "_<i>", i being one
// more than those earlier bearers, raised while an earlier element bears the
// result. Elements are renamed only after every earlier one has been looked
// at, so the names of the earlier elements are counted once, as they were.
template <class List>
void MakeNamesUnique(List& list)
{
    auto nameAt = [&](size_t k) -> PF_String* { return list[k] ? &list[k]->fName : nullptr; };
    std::unordered_map<std::string, size_t> earlier;  // bearers of each name before the element looked at
    for (size_t k = 0; k < list.size(); ++k)
        if (nameAt(k))
            ++earlier[nameAt(k)->Buffer()];
    const auto earlierHas = [&](const std::string& name) {
        const auto found = earlier.find(name);
        return found != earlier.end() && found->second > 0;
    };
    for (size_t e = list.size(); e-- > 1;) {
        PF_String* name = nameAt(e);
        if (!name)
            continue;
        const std::string own = name->Buffer();
        --earlier[own];
        if (own.empty())
            continue;
        const size_t bearers = earlier[own];
        if (bearers == 0)
            continue;
        std::string base = own;
        const size_t cut = own.rfind('_');
        if (cut != std::string::npos && std::strtol(own.c_str() + cut + 1, nullptr, 10) > 0)
            base = own.substr(0, cut);
        int i = static_cast<int>(bearers) + 1;
        std::string candidate = base + "_" + std::to_string(i);
        while (earlierHas(candidate))
            candidate = base + "_" + std::to_string(++i);
        *name = candidate.c_str();
    }
}

// Gives each unnamed bone "B<k>" for the smallest k from 1 that no bone bears.
// Names are only added, so the smallest free k never goes down.
void NameUnnamed(std::vector<std::unique_ptr<M_Bone>>& bones)
{
    std::unordered_set<std::string> taken;
    for (const auto& bone : bones)
        if (bone)
            taken.insert(bone->fName.Buffer());
    int next = 1;
    for (auto& bone : bones) {
        if (!bone || !bone->fName.IsEmpty())
            continue;
        while (taken.count("B" + std::to_string(next)) > 0)
            ++next;
        const std::string name = "B" + std::to_string(next);
        bone->fName = name.c_str();
        taken.insert(name);
    }
}

// "B<k>" for the smallest k from `first` up that no bone of the list bears.
// Names are open to scripts, so each call reads them all; "B<first>" is almost
// always free, which one comparison per bone shows without building a table.
std::string FreeBoneName(const std::vector<std::unique_ptr<M_Bone>>& bones, int first)
{
    std::string name = "B" + std::to_string(first);
    const auto bears = [&name](const std::unique_ptr<M_Bone>& b) {
        return b && std::strcmp(b->fName.Buffer(), name.c_str()) == 0;
    };
    if (std::none_of(bones.begin(), bones.end(), bears))
        return name;
    std::unordered_set<std::string_view> taken;
    for (const auto& b : bones)
        if (b)
            taken.insert(b->fName.Buffer());
    for (int k = first;; ++k) {
        std::string name = "B" + std::to_string(k);
        if (!taken.count(name))
            return name;
    }
}

PF_Vector2 Apply(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

}  // namespace

M_Skeleton::M_Skeleton()
{
    fBones.reserve(2);
    fGroups.reserve(2);
}

M_Skeleton::~M_Skeleton()
{
    ForgetKeptSlots(this);
    fScriptMark.Release(this, sizeof(*this));
}

M_Skeleton& M_Skeleton::operator=(const M_Skeleton& other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<M_Bone>> bones;
    bones.reserve(other.fBones.capacity());
    for (const auto& bone : other.fBones) {
        bones.push_back(bone ? std::make_unique<M_Bone>(*bone) : nullptr);
        if (bones.back())
            bones.back()->fOwnerSkeleton = this;
    }
    std::vector<std::unique_ptr<M_BoneGroup>> groups;
    groups.reserve(other.fGroups.capacity());
    for (const auto& group : other.fGroups) {
        groups.push_back(std::make_unique<M_BoneGroup>(*group));
        groups.back()->fOwnerSkeleton = this;
    }
    fBones = std::move(bones);
    fGroups = std::move(groups);
    fBindingMode = other.fBindingMode;
    fFlexiBoneCount = other.fFlexiBoneCount;
    fFlexiSingleBone = other.fFlexiSingleBone;
    fFlexiElbow = other.fFlexiElbow;
    fFlexiElbowChild = nullptr;
    fFlexiElbowParent = nullptr;
    fIKArcSolving = false;
    if (HasEmptySlots())
        KeepSlotsForClosing();  // a copy made during the script call closes with it
    return *this;
}

void M_Skeleton::KeepSlotsForClosing()
{
    const std::lock_guard<std::mutex> hold(gKeptSlotsMutex);
    if (std::find(gKeptSlots.begin(), gKeptSlots.end(), this) == gKeptSlots.end())
        gKeptSlots.push_back(this);
}

void M_Skeleton::CloseKeptSlots()
{
    // Held throughout: a skeleton being destroyed meanwhile waits in its destructor.
    const std::lock_guard<std::mutex> hold(gKeptSlotsMutex);
    for (M_Skeleton* skeleton : gKeptSlots) {
        if (skeleton->fOwnerLayer)
            skeleton->fOwnerLayer->CloseEmptyBoneSlots();
        else
            skeleton->CompactSlots();
    }
    gKeptSlots.clear();
}

// A save during the script call that kept slots closes them for good: the
// holding layer writes its layers after the skeleton, so the references they
// store count the same bones. A free copy has no such layers and writes a
// closed copy of itself instead (false).
bool M_Skeleton::CloseSlotsBeforeSaving()
{
    if (!fOwnerLayer)
        return false;
    ForgetKeptSlots(this);
    fOwnerLayer->CloseEmptyBoneSlots();
    return true;
}

int M_Skeleton::IndexOfBone(const M_Bone* bone) const
{
    for (int i = 0; i < CountBones(); ++i)
        if (fBones[static_cast<size_t>(i)].get() == bone)
            return i;
    return -1;
}

void M_Skeleton::Empty()
{
    fFlexiElbowChild = nullptr;
    fFlexiElbowParent = nullptr;
    fBones.clear();
    fGroups.clear();
}

void M_Skeleton::AdoptBone(std::unique_ptr<M_Bone> bone, int index)
{
    bone->fOwnerSkeleton = this;
    if (index >= CountBones())
        fBones.resize(static_cast<size_t>(index) + 1);
    fBones[static_cast<size_t>(index)] = std::move(bone);
}

M_Bone* M_Skeleton::AddBone(int frame)
{
    auto bone = std::make_unique<M_Bone>(frame);
    bone->fName = FreeBoneName(fBones, CountBones() + 1).c_str();
    M_Bone* added = bone.get();
    AdoptBone(std::move(bone), CountBones());
    return added;
}

// Children of the bone move to its parent, keeping their rest placement.
void M_Skeleton::ReparentChildrenOf(int id)
{
    M_Bone* deleted = Bone(id);
    int g = deleted->fParent;
    if (g == id || !Bone(g))
        g = -1;
    bool moved = true;
    while (moved) {
        moved = false;
        for (auto& c : fBones) {
            if (!c)
                continue;
            if (c->fAngleControlParent == id)
                c->fAngleControlParent = -1;
            if (c->fPosControlParent == id)
                c->fPosControlParent = -1;
            if (c->fScaleControlParent == id)
                c->fScaleControlParent = -1;
            if (c->fParent != id || c.get() == deleted)
                continue;
            PF_Vector2 base = Apply(c->fRestMatrix, PF_Vector2(0.0f, 0.0f));
            PF_Vector2 tip = Apply(c->fRestMatrix, PF_Vector2(c->fLength, 0.0f));
            if (g >= 0) {
                PF_Matrix inverse = Bone(g)->fRestMatrix;
                inverse.Invert();
                base = Apply(inverse, base);
                tip = Apply(inverse, tip);
            }
            float angle = std::atan2(tip.y - base.y, tip.x - base.x);
            while (angle >= kTwoPi)
                angle -= kTwoPi;
            while (angle < 0.0f)
                angle += kTwoPi;
            c->fAnimPos.SetValue(0, base);
            c->fAnimAngle.SetValue(0, angle);
            c->fParent = g;
            // Frame 0 holds the placement just recomputed against g.
            c->fAnimParent.SetValue(0, static_cast<float>(g));
            c->fAnimParent.SetValue(c->fAnimAngle.fCurFrame, static_cast<float>(g));
            UpdateBoneMatrix(-1);
            moved = true;
        }
    }
}

void M_Skeleton::DeleteBone(int id, int keepSlot)
{
    if (!Bone(id)) {
        ZavoConsole::PrintError("M_Skeleton:DeleteBone - out of range");
        return;
    }
    for (int g = CountGroups() - 1; g >= 0; --g)
        if (M_BoneGroup* group = Group(g); group && group->ContainsBoneID(id))
            group->RemoveBone(id);
    ReparentChildrenOf(id);
    M_Bone* deleted = Bone(id);
    if (fFlexiElbowChild == deleted || fFlexiElbowParent == deleted) {
        fFlexiElbowChild = nullptr;
        fFlexiElbowParent = nullptr;
        fFlexiElbow = false;
    }
    fBones[static_cast<size_t>(id)].reset();
    if (keepSlot != 0) {
        KeepSlotsForClosing();
        return;
    }
    CompactSlots();
}

namespace {

int Renumbered(int reference, int slot)
{
    if (reference == slot)
        return -1;
    return reference > slot ? reference - 1 : reference;
}

// The keys of the channel's actions name bones as its own keys do, whichever
// of them is being edited: all of them are renumbered, each once.
void RenumberKeys(AnimVal& channel, int slot)
{
    for (int i = 0; i < channel.CountActions(); ++i)
        RenumberKeys(*static_cast<AnimVal*>(channel.ActionAt(i)), slot);
    for (int k = 0; k < channel.fNumKeys; ++k) {
        const int n = InterpSetting::Nearest(channel.fVals[k]);
        if (n >= slot) {
            channel.fVals[k] = static_cast<float>(Renumbered(n, slot));
            channel.fRefClean = false;
        }
    }
}

}  // namespace

// Closes every empty slot, renumbering the references behind it. A reference to
// the emptied slot itself becomes -1, so it never lands on the next bone.
void M_Skeleton::CompactSlots()
{
    for (int s = 0; s < CountBones();) {
        if (fBones[static_cast<size_t>(s)]) {
            ++s;
            continue;
        }
        fBones.erase(fBones.begin() + s);
        for (auto& b : fBones) {
            if (!b)
                continue;
            b->fParent = Renumbered(b->fParent, s);
            b->fAngleControlParent = Renumbered(b->fAngleControlParent, s);
            b->fPosControlParent = Renumbered(b->fPosControlParent, s);
            b->fScaleControlParent = Renumbered(b->fScaleControlParent, s);
            RenumberKeys(b->fTargetBone, s);
            RenumberKeys(b->fAnimParent, s);
        }
        for (auto& group : fGroups)
            for (int& id : group->fBoneIDs)
                if (id > s)
                    --id;
    }
}

int M_Skeleton::CountBoneChildren(int id, bool freeOnly) const
{
    if (id < 0 || id >= CountBones()) {
        ZavoConsole::PrintError("M_Skeleton:CountBoneChildren - out of range");
        return 0;
    }
    int count = 0;
    for (const auto& c : fBones) {
        if (!c || c->fParent != id)
            continue;
        if (freeOnly && (c->fAngleControlParent >= 0 || c->fPosControlParent >= 0 || c->fScaleControlParent >= 0 ||
                         c->fBoneDynamics.value || c->fIgnoredByIK))
            continue;
        ++count;
    }
    return count;
}

int M_Skeleton::RemapBoneOnDelete(int deletedID, int id) const
{
    if (id < 0 || id >= CountBones())
        return -1;
    if (id == deletedID) {
        const M_Bone* deleted = Bone(deletedID);
        id = deleted ? deleted->fParent : -1;
        // A parent outside the list, or the bone itself, leaves no ancestor.
        if (id < 0 || id >= CountBones() || id == deletedID)
            return -1;
    }
    return id > deletedID ? id - 1 : id;
}

int M_Skeleton::TargetOfBone(int id, int frame) const
{
    M_Bone* bone = Bone(id);
    if (!bone)
        return -1;
    AnimVal& target = bone->fTargetBone;
    float value = target.value;
    if (target.fCurFrame != frame)
        value = target.GetValueByID(target.EditedChannel()->FindKey(frame));
    const int n = BoneNamedByTarget(value);
    return n == id ? -1 : n;
}

int M_Skeleton::ParentNamedByKey(float value)
{
    return std::isfinite(value) ? InterpSetting::Nearest(value) : -1;
}

int M_Skeleton::BoneNamedByTarget(float value) const
{
    if (!std::isfinite(value))
        return -1;
    const int n = InterpSetting::Nearest(value);
    return Bone(n) ? n : -1;
}

bool M_Skeleton::IsBoneATarget(int id, int frame) const
{
    if (id < 0 || id >= CountBones()) {
        ZavoConsole::PrintError("M_Skeleton:IsBoneATarget - out of range");
        return false;
    }
    for (int j = 0; j < CountBones(); ++j)
        if (j != id && Bone(j) && TargetOfBone(j, frame) == id)
            return true;
    return false;
}

bool M_Skeleton::HasTargetedChildren(int id, int frame) const
{
    if (id < 0 || id >= CountBones()) {
        ZavoConsole::PrintError("M_Skeleton:HasTargetedChildren - out of range");
        return false;
    }
    // Depth-first over the children, each bone visited once, so a parent cycle
    // cannot recurse without end.
    std::vector<bool> seen(static_cast<size_t>(CountBones()), false);
    std::vector<int> pending{id};
    while (!pending.empty()) {
        const int b = pending.back();
        pending.pop_back();
        if (seen[static_cast<size_t>(b)])
            continue;
        seen[static_cast<size_t>(b)] = true;
        if (TargetOfBone(b, 0) >= 0)
            return true;
        if (CountBoneChildren(b, true) == 0)
            continue;
        for (int c = CountBones() - 1; c >= 0; --c)
            if (Bone(c) && Bone(c)->fParent == b)
                pending.push_back(c);
    }
    (void)frame;  // targets are looked at at frame 0, as the only caller asks
    return false;
}

M_BoneGroup* M_Skeleton::FirstSelectedGroup() const
{
    auto groupHolding = [&](int index) -> M_BoneGroup* {
        for (const auto& g : fGroups)
            if (g->ContainsBoneID(index))
                return g.get();
        return nullptr;
    };
    M_BoneGroup* result = nullptr;
    int seen = 0;
    for (int j = 0; j < CountBones(); ++j) {
        const M_Bone* bone = Bone(j);
        if (!bone || !bone->fSelected)
            continue;
        M_BoneGroup* found = nullptr;
        int steps = CountBones();
        for (int k = j; k >= 0 && k < CountBones() && !found && steps-- > 0; k = Bone(k) ? Bone(k)->fParent : -1)
            found = groupHolding(k);
        if (!found) {
            ++seen;
            continue;
        }
        if (result && result != found)
            return nullptr;
        if (!result)
            result = found;
        if (seen > 0 && groupHolding(j) != result)
            return nullptr;
        ++seen;
    }
    return result;
}

M_BoneGroup* M_Skeleton::AddGroup()
{
    fGroups.push_back(std::make_unique<M_BoneGroup>(0));
    fGroups.back()->fOwnerSkeleton = this;
    return fGroups.back().get();
}

void M_Skeleton::DeleteGroup(M_BoneGroup* group)
{
    for (int i = 0; i < CountGroups(); ++i)
        if (fGroups[static_cast<size_t>(i)].get() == group) {
            DeleteGroupByID(i);
            return;
        }
}

void M_Skeleton::DeleteGroupByID(int i)
{
    if (i < 0 || i >= CountGroups())
        return;
    fGroups.erase(fGroups.begin() + i);
    MarkGroupVisibilityUnknown();
}

void M_Skeleton::MarkGroupVisibilityUnknown()
{
    for (auto& b : fBones)
        if (b)
            b->fGroupVisibility = -1;
}

void M_Skeleton::IncrementBoneNames()
{
    MakeNamesUnique(fBones);
    MakeNamesUnique(fGroups);
}

void M_Skeleton::NameUnnamedBones()
{
    NameUnnamed(fBones);
}

int M_Skeleton::ParentAtFrame(M_Bone* bone, int frame) const
{
    AnimVal& parents = bone->fAnimParent;
    const AnimChannel* inEffect = parents.EditedChannel();
    if (inEffect->CountKeys() < 2 || inEffect->fCurFrame == frame)
        return bone->fParent;
    const int n = ParentNamedByKey(parents.GetValueByID(inEffect->FindKey(frame)));
    if (n == -1)
        return -1;
    // A parent outside the list, the bone itself, or one of its descendants
    // (through the stored links) would make the hierarchy loop.
    if (!Bone(n) || Bone(n) == bone)
        return bone->fParent;
    int steps = CountBones();
    for (const M_Bone* a = Bone(Bone(n)->fParent); a && steps-- > 0; a = Bone(a->fParent))
        if (a == bone)
            return bone->fParent;
    return n;
}
