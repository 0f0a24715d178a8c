#include "m_bonegroup.h"

#include "channeltextio.h"
#include "m_skeleton.h"
#include "pf_iostream.h"
#include "pf_mainthreadhandoff.h"
#include "pf_notificationcenter.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavomessageids.h"

#include <algorithm>
#include <climits>

namespace {

// Deletes the active-bone keys at the removed place and moves later places
// down one, in the channel's own keys whatever action it shows, and in each
// of its actions, which hold places in the same list. The actions go first:
// the channel's first key, which they share, is then renumbered once.
void RenumberPlaces(AnimVal& channel, int removed)
{
    for (int i = 0; i < channel.CountActions(); ++i)
        RenumberPlaces(*static_cast<AnimVal*>(channel.ActionAt(i)), removed);
    AnimChannel* const shown = channel.fActiveAction;
    channel.fActiveAction = nullptr;
    for (int k = channel.fNumKeys - 1; k >= 0; --k) {
        const int n = InterpSetting::Nearest(channel.fVals[k]);
        if (n == removed) {
            channel.DeleteKeyByID(k);
        } else if (n > removed) {
            channel.fVals[k] = static_cast<float>(n - 1);
            channel.fRefClean = false;
        }
    }
    channel.fActiveAction = shown;
}

}  // namespace

M_BoneGroup::~M_BoneGroup()
{
    fScriptMark.Release(this, sizeof(*this));
}

M_BoneGroup::M_BoneGroup(int)
{
    fActiveBone.EnableInterpolation(false);
    fActiveBone.SetValue(0, -1.0f);
}

M_BoneGroup::M_BoneGroup(const M_BoneGroup& other)
    : M_BoneGroup(0)
{
    AnimVal active(other.fActiveBone);
    active.EnableInterpolation(false);
    fActiveBone = active;
    fEnabled = other.fEnabled;
    fName = other.fName;
    fBoneIDs = other.fBoneIDs;
}

M_Bone* M_BoneGroup::Bone(int i) const
{
    if (i < 0 || i >= CountBones() || !fOwnerSkeleton)
        return nullptr;
    return fOwnerSkeleton->Bone(fBoneIDs[static_cast<size_t>(i)]);
}

bool M_BoneGroup::ContainsBoneID(int id) const
{
    return std::find(fBoneIDs.begin(), fBoneIDs.end(), id) != fBoneIDs.end();
}

M_Bone* M_BoneGroup::GetActiveBone(bool quiet)
{
    const int i = InterpSetting::Nearest(fActiveBone.value);
    if (i < 0 || i >= CountBones())
        return Bone(0);
    M_Bone* bone = Bone(i);
    const M_Bone* last = fLastActiveBone.exchange(bone);
    // The main thread is the process's first thread, the one that entered the
    // program; render threads and workers never post.
    if (bone != last && !quiet && PF_MainThreadHandoff::IsMainThread() &&
        ZavoDoc::suppressNotifications == 0)
        PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kActiveBoneChanged);
    return bone;
}

void M_BoneGroup::AddBone(int id)
{
    if (ContainsBoneID(id))
        return;
    fBoneIDs.push_back(id);
    if (fOwnerSkeleton)
        fOwnerSkeleton->MarkGroupVisibilityUnknown();
}

void M_BoneGroup::RemoveBone(int id)
{
    const auto first = std::find(fBoneIDs.begin(), fBoneIDs.end(), id);
    if (first == fBoneIDs.end())
        return;
    const int p = static_cast<int>(first - fBoneIDs.begin());
    fBoneIDs.erase(std::remove(fBoneIDs.begin(), fBoneIDs.end(), id), fBoneIDs.end());
    RenumberPlaces(fActiveBone, p);
    // The current place too, so that the active bone asked for next is the one
    // the keys name, not the one at the old place.
    fActiveBone.SetCurFrame(fActiveBone.fCurFrame, kMuteHonoured);
    if (!fOwnerSkeleton)
        return;
    fOwnerSkeleton->MarkGroupVisibilityUnknown();
    if (fBoneIDs.empty())
        fOwnerSkeleton->DeleteGroup(this);  // destroys this group
}

// ---- Storage ----------------------------------------------------------------

void M_BoneGroup::Load(const ZavoDocReader& reader, int boneOffset)
{
    reader.readValue("enabled", fEnabled, false);
    reader.readValue("name", fName, false);
    fBoneIDs.clear();
    reader.readArray("bones", false, [&](unsigned int) {
        int id = -1;
        reader.readValue(id, false);
        AddBone(id >= 0 && id <= INT_MAX - boneOffset ? id + boneOffset : -1);
    });
    reader.readObject("active_bone", false, [&] { fActiveBone.Load(reader, true, false); });
}

void M_BoneGroup::Save(ZavoDocWriter& writer)
{
    writer.startObject();
    writer.writeValue("type", "BoneGroup");
    writer.writeValue("enabled", fEnabled);
    writer.writeValue("name", fName.Buffer());
    writer.writeKey("bones");
    writer.startArray();
    for (int id : fBoneIDs)
        writer.write(id);
    writer.endArray();
    writer.writeKey("active_bone");
    fActiveBone.Save(writer, true, false);
    writer.endObject();
}

bool M_BoneGroup::Load(PF_IoStream* stream, int boneOffset)
{
    int count = 0;
    if (!stream->ReadBool(&fEnabled) || !stream->ReadQuoteString(&fName) || !stream->ReadInt(&count))
        return false;
    // Each id takes at least two bytes of text, so a count beyond the bytes left
    // is a damaged record, not a reason to allocate.
    if (count < 0 || count > stream->FileSize() - stream->FilePos())
        return false;
    fBoneIDs.clear();
    fBoneIDs.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (!stream->ReadInt(&id))
            return false;
        fBoneIDs.push_back(id >= 0 && id <= INT_MAX - boneOffset ? id + boneOffset : id);
    }
    return fActiveBone.Load(stream, true, false);
}

void M_BoneGroup::Save(PF_IoStream* stream)
{
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, fEnabled ? "true " : "false ");
    stream->WriteQuoteString(fName.Buffer());
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteInt(stream, CountBones());
    ChannelTextIo::WriteText(stream, " ");
    for (int id : fBoneIDs) {
        ChannelTextIo::WriteInt(stream, id);
        ChannelTextIo::WriteText(stream, " ");
    }
    ChannelTextIo::WriteText(stream, "\n");
    fActiveBone.Save(stream, true, false);
}
