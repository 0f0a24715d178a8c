// The bone layer's channel table: the two marker rows, the channels of all
// bones, of bone groups, of the selected bones, of the wind and of the bones of
// each colour tag, then the group's rows (layer order, physics) and the base's.
#include "bonelayer.h"

#include <cstring>
#include <string>

namespace {

// 29 table rows plus 11 colour tags of 3 rows each: 29 + 33 = 62. A new table row or tag moves
// this total, the two offsets below and the row numbers written out in RowChannel and Channel.
constexpr int kOwnRows = 62;        // indices 0 to 61 are the bone layer's
constexpr int kGroupOffset = 60;    // GetChannelInfo: index 62 is the group's 2
constexpr int kBaseOffset = 62;     // Channel: index 64 is the base's 2
constexpr int kFirstTagRow = 29;
constexpr int kPartChannels = 12;

// Which bones a row lists, and how many sub-channels each gives.
enum class Bones { kNone, kAll, kSelected, kWithGroup, kWithSelectedGroup, kGroups, kSelectedWithGroup };

// Several flags state the exception, so a row with flags 0 is graphable, click-editable and a
// single channel; GetChannelInfo inverts kNotGraphable, kNoKeyOnClick and kDoubleHeight when it
// fills the info.
enum RowFlag : unsigned {
    kNotGraphable = 1,
    kAngle = 2,
    kSelection = 4,
    kSpans = 8,
    kNoKeyOnClick = 16,
    kDoubleHeight = 32,
    kSeparable = 64,
    kMarkers = 128,
};

struct Row {
    int id;
    const char* name;
    const char* icon;
    const char* group;
    Bones bones;
    int perBone;  // sub-channels per bone (rows without bones: the count itself)
    unsigned flags;
};

constexpr const char* kMarkersGroup = "/Animation/Channels/MarkersGroup=Markers";
constexpr const char* kBonesGroup = "/Animation/Channels/BonesGroup=Bones";
constexpr const char* kSelectedGroup = "/Animation/Channels/SelectedBonesGroup=Selected Bones";
constexpr const char* kColoredGroup = "/Animation/Channels/ColoredBonesGroup=Colored Bones";

// The position in this table is the channel index, so the order is fixed by the numbers used
// elsewhere: 3 to 12 list one kind of channel each for all bones, 15 to 24 repeat the same kinds
// for the selected bones, 12 places later, and 2, 13, 14 and 25 to 28 are handled by their own
// rules. The ids do not follow the order.
const Row kRows[kFirstTagRow] = {
    {10130, "/Animation/Channels/DocumentMarkers=Document Markers", "lib_zavo/channel_doc_markers", kMarkersGroup, Bones::kNone, 1, kMarkers},
    {10025, "/Animation/Channels/LayerMarkers=Layer Markers", "lib_zavo/channel_layer_markers", kMarkersGroup, Bones::kNone, 1, kMarkers | kDoubleHeight},
    {10107, "/Animation/Channels/KestrianBonesConsolidated=Kestrian Bones Consolidated", "lib_zavo/channel_bone_group_parts", kBonesGroup, Bones::kWithGroup, kPartChannels, kNoKeyOnClick | kNotGraphable},
    {10053, "/Animation/Channels/BoneAngle=Bone Angle", "lib_zavo/channel_bone", kBonesGroup, Bones::kAll, 1, kNotGraphable | kAngle},
    {10066, "/Animation/Channels/BoneTranslation=Bone Translation", "lib_zavo/channel_bone_t", kBonesGroup, Bones::kAll, 1, kNotGraphable},
    {10079, "/Animation/Channels/BoneScale=Bone Scale", "lib_zavo/channel_bone_s", kBonesGroup, Bones::kAll, 1, kNotGraphable},
    {10092, "/Animation/Channels/BoneEndFlip=Bone End Flip", "lib_zavo/channel_bone_fliph", kBonesGroup, Bones::kAll, 1, kNotGraphable},
    {10094, "/Animation/Channels/BoneSideFlip=Bone Side Flip", "lib_zavo/channel_bone_flipv", kBonesGroup, Bones::kAll, 1, kNotGraphable},
    {10096, "/Animation/Channels/BoneLock=Bone Lock", "lib_zavo/channel_bone_lock", kBonesGroup, Bones::kAll, 3, kNotGraphable},
    {10098, "/Animation/Channels/BoneTarget=Bone Target", "lib_zavo/channel_bone_target", kBonesGroup, Bones::kAll, 1, kNotGraphable},
    {10100, "/Animation/Channels/BoneParent=Bone Parent", "lib_zavo/channel_bone_parent", kBonesGroup, Bones::kAll, 1, kNotGraphable},
    {10102, "/Animation/Channels/BoneDynamics=Bone Dynamics", "lib_zavo/channel_bone_dynamics", kBonesGroup, Bones::kAll, 1, kNotGraphable},
    {10104, "/Animation/Channels/BoneMotorSpeed=Bone Motor Speed", "lib_zavo/channel_physics", kBonesGroup, Bones::kAll, 1, 0},
    {10106, "/Animation/Channels/KestrianBones=Kestrian Bones", "lib_zavo/channel_bone_group", kBonesGroup, Bones::kGroups, 1, kNotGraphable | kDoubleHeight},
    {10109, "/Animation/Channels/SelectedKestrianBonesConsolidated=Selected Kestrian Bones Consolidated", "lib_zavo/channel_bone_sel_group_parts", kBonesGroup, Bones::kWithSelectedGroup, kPartChannels, kNoKeyOnClick | kNotGraphable | kSelection},
    {10054, "/Animation/Channels/SelectedBoneAngle=Selected Bone Angle", "lib_zavo/channel_bone_sel", kSelectedGroup, Bones::kSelected, 1, kSelection | kAngle},
    {10067, "/Animation/Channels/SelectedBoneTranslation=Selected Bone Translation", "lib_zavo/channel_bone_sel_t", kSelectedGroup, Bones::kSelected, 1, kSelection | kSeparable},
    {10080, "/Animation/Channels/SelectedBoneScale=Selected Bone Scale", "lib_zavo/channel_bone_sel_s", kSelectedGroup, Bones::kSelected, 1, kSelection},
    {10093, "/Animation/Channels/SelectedBoneEndFlip=Selected Bone End Flip", "lib_zavo/channel_bone_sel_fliph", kSelectedGroup, Bones::kSelected, 1, kSelection},
    {10095, "/Animation/Channels/SelectedBoneSideFlip=Selected Bone Side Flip", "lib_zavo/channel_bone_sel_flipv", kSelectedGroup, Bones::kSelected, 1, kSelection},
    {10097, "/Animation/Channels/SelectedBoneLock=Selected Bone Lock", "lib_zavo/channel_bone_sel_lock", kSelectedGroup, Bones::kSelected, 3, kSelection | kSpans | kNotGraphable},
    {10099, "/Animation/Channels/SelectedBoneTarget=Selected Bone Target", "lib_zavo/channel_bone_sel_target", kSelectedGroup, Bones::kSelected, 1, kSelection},
    {10101, "/Animation/Channels/SelectedBoneParent=Selected Bone Parent", "lib_zavo/channel_bone_sel_parent", kSelectedGroup, Bones::kSelected, 1, kSelection},
    {10103, "/Animation/Channels/SelectedBoneDynamics=Selected Bone Dynamics", "lib_zavo/channel_bone_sel_dynamics", kSelectedGroup, Bones::kSelected, 1, kSelection | kSpans | kNotGraphable},
    {10105, "/Animation/Channels/SelectedBoneMotorSpeed=Selected Bone Motor Speed", "lib_zavo/channel_sel_physics", kSelectedGroup, Bones::kSelected, 1, kSelection},
    {10108, "/Animation/Channels/SelectedKestrianBones=Selected Kestrian Bones", "lib_zavo/channel_bone_sel_group", kBonesGroup, Bones::kSelectedWithGroup, 1, kSelection | kNotGraphable | kDoubleHeight},
    {10110, "/Animation/Channels/WindDirection=Wind Direction", "lib_zavo/channel_wind_dir", kBonesGroup, Bones::kNone, 1, kAngle},
    {10111, "/Animation/Channels/WindStrength=Wind Strength", "lib_zavo/channel_wind_strength", kBonesGroup, Bones::kNone, 1, 0},
    {10112, "/Animation/Channels/WindTurbulence=Wind Turbulence", "lib_zavo/channel_wind_turb", kBonesGroup, Bones::kNone, 2, kNotGraphable | kDoubleHeight},
};

// Colour words of tags 1 to 11 (their keys run the words together).
const char* const kTagWords[BoneLayer::kTagCount] = {"Red",  "Orange", "Yellow",    "Green",      "Blue", "Purple",
                                                     "Tan",  "Pink",   "Turquoise", "Cadet Blue", "Coral"};
const char* const kTagIcons[BoneLayer::kTagCount][3] = {
    {"lib_zavo/channel_bone_1", "lib_zavo/channel_bone_1_t", "lib_zavo/channel_bone_1_s"},
    {"lib_zavo/channel_bone_2", "lib_zavo/channel_bone_2_t", "lib_zavo/channel_bone_2_s"},
    {"lib_zavo/channel_bone_3", "lib_zavo/channel_bone_3_t", "lib_zavo/channel_bone_3_s"},
    {"lib_zavo/channel_bone_4", "lib_zavo/channel_bone_4_t", "lib_zavo/channel_bone_4_s"},
    {"lib_zavo/channel_bone_5", "lib_zavo/channel_bone_5_t", "lib_zavo/channel_bone_5_s"},
    {"lib_zavo/channel_bone_6", "lib_zavo/channel_bone_6_t", "lib_zavo/channel_bone_6_s"},
    {"lib_zavo/channel_bone_7", "lib_zavo/channel_bone_7_t", "lib_zavo/channel_bone_7_s"},
    {"lib_zavo/channel_bone_8", "lib_zavo/channel_bone_8_t", "lib_zavo/channel_bone_8_s"},
    {"lib_zavo/channel_bone_9", "lib_zavo/channel_bone_9_t", "lib_zavo/channel_bone_9_s"},
    {"lib_zavo/channel_bone_10", "lib_zavo/channel_bone_10_t", "lib_zavo/channel_bone_10_s"},
    {"lib_zavo/channel_bone_11", "lib_zavo/channel_bone_11_t", "lib_zavo/channel_bone_11_s"},
};
const char* const kTagPartWords[3] = {"Bone Angle", "Bone Translation", "Bone Scale"};

// "/Animation/Channels/CadetBlueBoneAngle=Cadet Blue Bone Angle": the key runs
// the words of the default together.
std::string TagRowRequest(int tag, int part)
{
    // Needs tag 1 to kTagCount and part 0 to 2. Tag 10 with part 0 joins kTagWords[9] and
    // kTagPartWords[0] into the example above; the loop drops the spaces for the key only.
    const std::string text = std::string(kTagWords[tag - 1]) + " " + kTagPartWords[part];
    std::string key = "/Animation/Channels/";
    for (char c : text)
        if (c != ' ')
            key += c;
    return key + "=" + text;
}

// The part channels of the consolidated rows, by sub mod 12.
AnimChannel* PartChannel(M_Bone* b, int part)
{
    // The order here sets the meaning of sub % 12, and it differs from the row order: the three
    // lock channels come last, at 9 to 11, after the motor speed at 8. part must be 0 to 11;
    // callers get it from a remainder or a bounded loop.
    AnimChannel* parts[kPartChannels] = {&b->fAnimAngle,  &b->fAnimPos,     &b->fAnimScale,         &b->fFlipH,
                                         &b->fFlipV,      &b->fTargetBone,  &b->fAnimParent,        &b->fBoneDynamics,
                                         &b->fPhysicsMotorSpeed, &b->fIKLock, &b->fIKParentTarget, &b->fIKGlobalAngle};
    return parts[part];
}

// The channel of a plain bone row (indices 3 to 12, 15 to 24).
AnimChannel* RowChannel(M_Bone* b, int row, int part)
{
    // Each case pairs an all-bones row with the selected-bones row 12 places on; the selection was
    // already applied when the bone was picked.
    switch (row) {
    case 3: case 15: return &b->fAnimAngle;
    case 4: case 16: return &b->fAnimPos;
    case 5: case 17: return &b->fAnimScale;
    case 6: case 18: return &b->fFlipH;
    case 7: case 19: return &b->fFlipV;
    case 8: case 20: {
        AnimChannel* lock[3] = {&b->fIKLock, &b->fIKParentTarget, &b->fIKGlobalAngle};
        return lock[part];
    }
    case 9: case 21: return &b->fTargetBone;
    case 10: case 22: return &b->fAnimParent;
    case 11: case 23: return &b->fBoneDynamics;
    case 12: case 24: return &b->fPhysicsMotorSpeed;
    default: return nullptr;
    }
}

}  // namespace

// ---- Bone lists ----

namespace {

// The first bone group holding the bone, or else its parent, grandparent, ...
M_BoneGroup* GroupOf(const M_Skeleton& skeleton, int bone)
{
    // Bounds the climb to one step more than the bone count, so a loop in the parent links ends
    // with no group instead of running on.
    int steps = skeleton.CountBones();
    for (int id = bone; id >= 0 && steps-- >= 0;) {
        // All groups are tried for a bone before its parent is, so a bone's own group wins over an
        // inherited one, and among several the lowest group index wins.
        for (int g = 0; g < skeleton.CountGroups(); ++g)
            if (skeleton.Group(g)->ContainsBoneID(id))
                return skeleton.Group(g);
        const M_Bone* b = skeleton.Bone(id);
        id = b ? b->fParent : -1;
    }
    return nullptr;
}

// Looks at the group's own id list alone: a selected bone that merely descends from a member does
// not make the group selected.
bool GroupHasSelectedBone(const M_Skeleton& skeleton, const M_BoneGroup* group)
{
    for (int id : group->fBoneIDs)
        if (const M_Bone* b = skeleton.Bone(id); b && b->fSelected)
            return true;
    return false;
}

bool Visible(M_Bone* b, bool quiet)
{
    return !b->fHidden && b->IsGroupVisible(quiet);
}

// Whether bone i is listed by a row of this kind.
bool Listed(const M_Skeleton& skeleton, int i, Bones kind, bool visibleOnly, bool quiet)
{
    M_Bone* b = skeleton.Bone(i);
    if (!b)
        return false;
    switch (kind) {
    case Bones::kAll: return !visibleOnly || Visible(b, quiet);
    case Bones::kSelected: return b->fSelected && (!visibleOnly || Visible(b, quiet));
    // The two consolidated kinds take no notice of visibleOnly, so hidden bones keep their place
    // in the numbering; kSelectedWithGroup below does heed it.
    case Bones::kWithGroup: return GroupOf(skeleton, i) != nullptr;
    case Bones::kWithSelectedGroup: {
        const M_BoneGroup* g = GroupOf(skeleton, i);
        return g && GroupHasSelectedBone(skeleton, g);
    }
    case Bones::kSelectedWithGroup:
        return b->fSelected && (!visibleOnly || Visible(b, quiet)) && GroupOf(skeleton, i);
    default: return false;
    }
}

// The sub-th listed bone (index), or -1.
int NthListed(const M_Skeleton& skeleton, int n, Bones kind, bool visibleOnly)
{
    // Every bone listed, as in a walk over all channels: only the empty slots
    // are skipped, with no test of the bone itself, since the walk asks for
    // each bone in turn and would pay that test once per bone before it.
    if (kind == Bones::kAll && !visibleOnly) {
        // The slot test comes first, so n drops only for filled slots. With slot 1 empty and n =
        // 1, slot 0 takes n to 0, slot 1 is passed over and slot 2 is returned.
        for (int i = 0; i < skeleton.CountBones(); ++i)
            if (skeleton.Bone(i) && n-- == 0)
                return i;
        return -1;
    }
    for (int i = 0; i < skeleton.CountBones(); ++i)
        if (Listed(skeleton, i, kind, visibleOnly, true) && n-- == 0)
            return i;
    return -1;
}

// Uses the same test as NthListed, which is what makes each n below the count lead to a bone
// there. For kAll without visibleOnly the test comes down to a filled slot, just as in the short
// loop of NthListed.
int CountListed(const M_Skeleton& skeleton, Bones kind, bool visibleOnly, bool quiet)
{
    int n = 0;
    for (int i = 0; i < skeleton.CountBones(); ++i)
        n += Listed(skeleton, i, kind, visibleOnly, quiet) ? 1 : 0;
    return n;
}

// A row whose sub-channels Channel finds through NthListed (not the base's
// rows, the groups, the wind or the colour tags).
bool IsListedBoneRow(int index)
{
    const bool special = index < 2 || index == 13 || (index >= 25 && index <= 28);
    return !special && index < kFirstTagRow;
}

// The colour-tag rows: tag t and part (0 angle, 1 translation, 2 scale).
void TagRow(int index, int* tag, int* part)
{
    // Tags run downwards, three rows each. Index 29 gives k = 0, tag 11, part 0; index 61 gives k
    // = 32, tag 11 - 10 = 1, part 2.
    const int k = index - kFirstTagRow;
    *tag = BoneLayer::kTagCount - k / 3;
    *part = k % 3;
}

}  // namespace

int BoneLayer::NumChannels()
{
    // The group's first two rows are the markers already counted in kOwnRows. If the group has 10
    // rows the total is 70, and the last index, 69, maps to the group's row 9.
    return kOwnRows + GroupLayer::NumChannels() - 2;
}

void BoneLayer::GetChannelInfo(int index, ZavoLayerChannel* info, bool visibleOnly)
{
    info->ResetOutputs();
    // As unsigned, a negative index becomes a huge one and goes to the group too, so the tag rows
    // and kRows below see only 0 to 61.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kOwnRows)) {
        GroupLayer::GetChannelInfo(index - kGroupOffset, info, visibleOnly);
        return;
    }
    // The tag rows read cached counts that are refreshed here, so row 3 has to be asked before
    // rows 29 to 61 whenever tags or bones have changed. A walk in rising order does that.
    if (index == 3)
        UpdateTagBoneCounts();
    if (index >= kFirstTagRow) {
        int tag = 0, part = 0;
        TagRow(index, &tag, &part);
        // The ids fill the gaps left in the table: tags 1 to 11 give 10055 to 10065 for the angle,
        // 10068 to 10078 for the translation and 10081 to 10091 for the scale. A twelfth tag would
        // reach 10066, the id of Bone Translation.
        info->channelID = (part == 0 ? 10054 : part == 1 ? 10067 : 10080) + tag;
        info->graphable = false;
        info->isAngle = part == 0;
        info->singleChannel = !(tag == 1 && part == 2);
        info->subChannelCount = fTagBoneCounts[static_cast<size_t>(tag - 1)];
        if (!info->infoOnly) {
            info->icon = kTagIcons[tag - 1][part];
            info->name = ZavoLayerChannel::Text(TagRowRequest(tag, part).c_str());
            info->groupName = ZavoLayerChannel::Text(kColoredGroup);
        }
        return;
    }
    const Row& row = kRows[index];
    info->channelID = row.id;
    if (!info->infoOnly) {
        info->icon = row.icon;
        info->name = ZavoLayerChannel::Text(row.name);
        info->groupName = ZavoLayerChannel::Text(row.group);
    }
    info->isMarkers = row.flags & kMarkers;
    info->graphable = !(row.flags & kNotGraphable);
    info->isAngle = row.flags & kAngle;
    info->selectionBased = row.flags & kSelection;
    info->iconInKeySelectionColour = info->selectionBased;  // rows 14 to 25
    info->showsOnOff = row.flags & kSpans;
    info->clickEditable = !(row.flags & kNoKeyOnClick);
    info->singleChannel = !(row.flags & kDoubleHeight);
    if (row.flags & kSeparable)
        info->separableDimensions = true;
    switch (row.bones) {
    case Bones::kNone:
        info->subChannelCount = row.perBone;
        break;
    case Bones::kGroups:
        info->subChannelCount = fSkeleton.CountGroups();
        break;
    case Bones::kWithGroup:
    case Bones::kWithSelectedGroup:
    case Bones::kSelectedWithGroup:
        // Counting climbs the parents of each bone through the groups, so it is skipped when no
        // total is wanted or no group exists. Five listed bones on a consolidated row give 60
        // sub-channels.
        info->subChannelCount =
            info->noTotal || fSkeleton.CountGroups() == 0
                ? 0
                : row.perBone * CountListed(fSkeleton, row.bones, visibleOnly, true);
        break;
    default: {
        const bool quiet = !(index >= 3 && index <= 12);
        // Selected rows drop to 0 under noTotal, while all-bones rows are still counted. Four
        // listed bones on the lock row give 12.
        info->subChannelCount = info->noTotal && row.bones == Bones::kSelected
                                    ? 0
                                    : row.perBone * CountListed(fSkeleton, row.bones, visibleOnly, quiet);
    }
    }
}

// For all-bones rows this walks the skeleton once; going through Channel would restart NthListed
// at bone 0 for each sub. The numbering matches Channel called without visibleOnly, so info must
// have been filled the same way.
void BoneLayer::VisitSubChannels(int index, const ZavoLayerChannel& info, ZavoDoc* doc,
                                 const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit)
{
    if (!IsListedBoneRow(index) || kRows[index].bones != Bones::kAll) {
        ZavoLayer::VisitSubChannels(index, info, doc, visit);
        return;
    }
    const int perBone = kRows[index].perBone;
    for (int i = 0, sub = 0; i < fSkeleton.CountBones() && sub < info.subChannelCount; ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b)
            continue;
        // sub advances even when a part has no channel, which keeps the numbers given to visit in
        // step with Channel's.
        for (int part = 0; part < perBone && sub < info.subChannelCount; ++part, ++sub) {
            AnimChannel* channel = perBone == kPartChannels ? PartChannel(b, part) : RowChannel(b, index, part);
            if (channel)
                visit(channel, info, sub);
        }
    }
}

AnimChannel* BoneLayer::Channel(int index, int sub, ZavoDoc* doc, bool visibleOnly)
{
    // Rows 62 and 63, the group's own, are answered in the switch, so from 64 on the call can go
    // straight to the base layer: index 64 is its row 2. Negative indices take this path as well.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kOwnRows + 2))
        return ZavoLayer::Channel(index - kBaseOffset, sub, doc, visibleOnly);
    switch (index) {
    case 0:
    case 1: return ZavoLayer::Channel(index, sub, doc, visibleOnly);
    case 62: return &fLayerOrdering;
    case 63: return &fEnablePhysics;
    case 13: return sub >= 0 && sub < fSkeleton.CountGroups() ? &fSkeleton.Group(sub)->fActiveBone : nullptr;
    // Each selected bone gives a sub, so two selected bones of one group lead to the same channel.
    // Listed has already required a group, so GroupOf is not null here.
    case 25: {
        const int i = NthListed(fSkeleton, sub, Bones::kSelectedWithGroup, visibleOnly);
        return i >= 0 ? &GroupOf(fSkeleton, i)->fActiveBone : nullptr;
    }
    case 26: return &fWindDirection;
    case 27: return &fWindStrength;
    case 28: return sub == 1 ? &fWindTurbulentFrequency : &fWindTurbulentAmplitude;
    default: break;
    }
    // Needed before the division below: -1 / 12 is 0 in C++, so a negative sub would pick the
    // first bone and then a negative part.
    if (sub < 0)
        return nullptr;
    if (index >= kFirstTagRow) {
        int tag = 0, part = 0;
        TagRow(index, &tag, &part);
        // n falls only for bones that pass the tag and visibility tests. With sub 1 and the tag on
        // bones 2 and 5, bone 2 takes n to 0 and bone 5 is returned.
        for (int i = 0, n = sub; i < fSkeleton.CountBones(); ++i) {
            M_Bone* b = fSkeleton.Bone(i);
            if (!b || b->Tags() != tag || (visibleOnly && !Visible(b, true)) || n-- > 0)
                continue;
            return part == 0 ? static_cast<AnimChannel*>(&b->fAnimAngle)
                             : part == 1 ? static_cast<AnimChannel*>(&b->fAnimPos) : &b->fAnimScale;
        }
        return nullptr;
    }
    const Row& row = kRows[index];
    // The quotient picks the bone, the remainder its part. On the lock row sub 7 gives 7 / 3 = 2
    // and 7 % 3 = 1: the third listed bone's fIKParentTarget.
    const int i = NthListed(fSkeleton, sub / row.perBone, row.bones, visibleOnly);
    M_Bone* b = fSkeleton.Bone(i);
    if (!b)
        return nullptr;
    if (row.perBone == kPartChannels)
        return PartChannel(b, sub % kPartChannels);
    return RowChannel(b, index, sub % row.perBone);
}
