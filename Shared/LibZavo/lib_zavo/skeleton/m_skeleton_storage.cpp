// The skeleton's JSON object and legacy text block.
#include "m_skeleton.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavoconsole.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The name the legacy reader's messages give as its source file.
constexpr const char* kSourceFile = "lib_zavo/m_skeleton";

// The reader's failing steps, as its messages number them.
enum : int {
    // Fail passes these to ReadError next to kSourceFile, so a number has to stay with its step
    // for a message to point at the right place.
    kErrToken = 148,
    kErrBindingMode = 160,
    kErrBoneCount = 164,
    kErrBone = 174,
    kErrGroupCount = 181,
    kErrGroup = 191,
};

// Hands back whatever ReadError returns, so a failing step in Load can report and leave in one
// statement.
bool Fail(PF_IoStream* stream, int step)
{
    return ChannelTextIo::ReadError(stream, kSourceFile, step);
}

// Every record takes at least a byte, so a count above the bytes left is a
// damaged block, whatever the allocation it would ask for.
bool PlausibleCount(PF_IoStream* stream, int count)
{
    // The sign needs its own test, because a negative count would pass the comparison with the
    // bytes left. With 40 bytes left, a count of 40 passes and 41 is refused.
    return count >= 0 && count <= stream->FileSize() - stream->FilePos();
}

// Keeps a reference in 0..count - 1 and turns anything else into -1, the value for no bone. With a
// count of 5, 4 stays, while 5 and -7 become -1.
int Checked(int reference, int count)
{
    return reference >= 0 && reference < count ? reference : -1;
}

// An animated reference holds a bone index as a float in every key, so all keys are checked and
// not just the first. A bad key is set to -1 in place and the number of keys stays the same.
void CheckKeys(AnimVal& channel, int count)
{
    for (int k = 0; k < channel.CountKeys(); ++k) {
        const float value = channel.GetValueByID(k);
        const int n = InterpSetting::Nearest(value);
        // The index tested is the value after Nearest. -1 is let through because it already means
        // no bone, and a value that is not finite is replaced whatever Nearest made of it.
        if (!std::isfinite(value) || n < -1 || n >= count)
            channel.SetValueByID(k, -1.0f);
    }
}

}  // namespace

// ---- After a load -------------------------------------------------------------

// References of the bones and groups read: an index outside the list becomes -1
// (group members outside it are dropped); a parent cycle is cut.
void M_Skeleton::SanitizeReferences(int firstBone, int firstGroup)
{
    // The limit is the whole bone list, while the loops start at the first new bone and group:
    // what was just read may refer to any bone, and older entries are left alone.
    const int count = CountBones();
    for (int i = firstBone; i < count; ++i) {
        M_Bone* b = Bone(i);
        b->fParent = Checked(b->fParent, count);
        b->fAngleControlParent = Checked(b->fAngleControlParent, count);
        b->fPosControlParent = Checked(b->fPosControlParent, count);
        b->fScaleControlParent = Checked(b->fScaleControlParent, count);
        CheckKeys(b->fTargetBone, count);
        CheckKeys(b->fAnimParent, count);
    }
    for (int g = firstGroup; g < CountGroups(); ++g) {
        std::vector<int>& ids = Group(g)->fBoneIDs;
        std::erase_if(ids, [&](int id) { return id < 0 || id >= count; });
    }
    CutParentCycles();
}

// Walks up from each bone along fParent and marks the bones on the current path. Meeting a marked
// bone again means a cycle, and the last bone walked loses its parent. With parents 0 to 1, 1 to 2
// and 2 to 0, the walk from 0 reaches 2, whose parent 0 is on the path, so bone 2 becomes the
// root.
void M_Skeleton::CutParentCycles()
{
    enum : char { kUnseen, kOnPath, kDone };
    std::vector<char> state(static_cast<size_t>(CountBones()), kUnseen);
    for (int start = 0; start < CountBones(); ++start) {
        std::vector<int> path;
        int b = start;
        while (b >= 0 && Bone(b) && state[static_cast<size_t>(b)] == kUnseen) {
            state[static_cast<size_t>(b)] = kOnPath;
            path.push_back(b);
            const int parent = Bone(b)->fParent;
            // A parent that is kDone belongs to a chain already followed to its end, so meeting it
            // is no cycle; the loop condition then stops the walk there.
            if (parent >= 0 && parent < CountBones() && state[static_cast<size_t>(parent)] == kOnPath) {
                const std::string text = "M_Skeleton: bone " + std::to_string(b) +
                                         " closed a parent cycle; it becomes a root bone";
                ZavoConsole::PrintError(text.c_str());
                // The parent is held both in fParent and in the fAnimParent channel, so the cut is
                // made in both.
                Bone(b)->fParent = -1;
                Bone(b)->fAnimParent.SetValue(0, -1.0f);
                break;
            }
            b = parent;
        }
        // Marking the path as done lets later walks stop on reaching it, so no bone is walked
        // twice.
        for (int p : path)
            state[static_cast<size_t>(p)] = kDone;
    }
}

// Both Load methods end here, after the new bones and groups have joined the lists: new bones may
// refer to one another, so their references can only be checked against the final count.
void M_Skeleton::FinishLoad(int firstBone, int firstGroup)
{
    IncrementBoneNames();
    NameUnnamedBones();
    SanitizeReferences(firstBone, firstGroup);
}

// ---- JSON -------------------------------------------------------------------

void M_Skeleton::Load(const ZavoDocReader& reader)
{
    // The list sizes before the load are also the indices of the first new bone and group. n goes
    // to every Load call below, and both values tell FinishLoad where its checks begin.
    const int n = CountBones();
    const int g = CountGroups();
    reader.readValue("binding_mode", fBindingMode, false);
    // Read aside first: a reader that throws half way leaves the skeleton as it was.
    std::vector<std::unique_ptr<M_Bone>> bones;
    reader.readArray("bones", false, [&](unsigned int) {
        auto bone = std::make_unique<M_Bone>(0);
        // The owner is set before the bone loads, so it is already in place while the bone reads
        // its data.
        bone->fOwnerSkeleton = this;
        reader.readObject(true, [&] { bone->Load(reader, n); });
        bones.push_back(std::move(bone));
    });
    std::vector<std::unique_ptr<M_BoneGroup>> groups;
    reader.readArray("bones_groups", false, [&](unsigned int) {
        auto group = std::make_unique<M_BoneGroup>(0);
        reader.readObject(true, [&] { group->Load(reader, n); });
        groups.push_back(std::move(group));
    });
    // CountBones() is taken afresh for each bone, so bones are adopted at the end of the list in
    // the order they were read.
    for (auto& bone : bones)
        AdoptBone(std::move(bone), CountBones());
    for (auto& group : groups) {
        group->fOwnerSkeleton = this;
        fGroups.push_back(std::move(group));
    }
    MarkGroupVisibilityUnknown();
    FinishLoad(n, g);
}

// fBones may hold null pointers. Both Save methods call through every entry without a test, so
// they ask here first.
bool M_Skeleton::HasEmptySlots() const
{
    return std::any_of(fBones.begin(), fBones.end(), [](const auto& b) { return !b; });
}

void M_Skeleton::Save(ZavoDocWriter& writer)
{
    // If CloseSlotsBeforeSaving declines, a temporary copy is compacted and saved in place of this
    // skeleton, which keeps its slots and their numbering.
    if (HasEmptySlots() && !CloseSlotsBeforeSaving()) {
        M_Skeleton compact;
        compact = *this;
        compact.CompactSlots();
        compact.Save(writer);
        return;
    }
    writer.startObject();
    writer.writeValue("type", "Skeleton");
    writer.writeValue("binding_mode", fBindingMode);
    writer.writeKey("bones");
    writer.startArray();
    for (auto& bone : fBones)
        bone->Save(writer);
    writer.endArray();
    writer.writeKey("bones_groups");
    writer.startArray();
    for (auto& group : fGroups)
        group->Save(writer);
    writer.endArray();
    writer.endObject();
}

// ---- Legacy text ------------------------------------------------------------

bool M_Skeleton::Load(PF_IoStream* stream)
{
    // Bones and groups are gathered in local lists and adopted once the block has ended, so a
    // failing record drops everything gathered so far.
    const int n = CountBones();
    const int g = CountGroups();
    std::vector<std::unique_ptr<M_Bone>> bones;
    std::vector<std::unique_ptr<M_BoneGroup>> groups;
    PF_String word;
    for (;;) {
        if (!ChannelTextIo::ReadWord(stream, &word))
            return Fail(stream, kErrToken);
        const char* w = word.Buffer();
        if (word == "[")
            continue;
        // An empty word ends the block just as a closing bracket does.
        if (word.IsEmpty() || word == "]")
            break;
        if (w[0] == '#') {
            stream->SkipLine();
        } else if (word == "binding_mode") {
            if (!stream->ReadInt(&fBindingMode))
                return Fail(stream, kErrBindingMode);
        } else if (word == "bones") {
            int count = 0;
            if (!stream->ReadInt(&count) || !PlausibleCount(stream, count))
                return Fail(stream, kErrBoneCount);
            // A repeated section replaces the bones of the earlier one instead of adding to them;
            // groups work the same way.
            bones.clear();
            for (int k = 0; k < count; ++k) {
                auto bone = std::make_unique<M_Bone>(0);
                bone->fOwnerSkeleton = this;
                if (!bone->Load(stream, n))
                    return Fail(stream, kErrBone);
                bones.push_back(std::move(bone));
            }
        } else if (word == "groups") {
            int count = 0;
            if (!stream->ReadInt(&count) || !PlausibleCount(stream, count))
                return Fail(stream, kErrGroupCount);
            groups.clear();
            for (int k = 0; k < count; ++k) {
                auto group = std::make_unique<M_BoneGroup>(0);
                if (!group->Load(stream, n))
                    return Fail(stream, kErrGroup);
                groups.push_back(std::move(group));
            }
        } else {
            return ChannelTextIo::UnknownKeyword(stream, w);
        }
    }
    for (auto& bone : bones)
        AdoptBone(std::move(bone), CountBones());
    for (auto& group : groups) {
        group->fOwnerSkeleton = this;
        fGroups.push_back(std::move(group));
    }
    FinishLoad(n, g);
    return true;
}

void M_Skeleton::Save(PF_IoStream* stream)
{
    if (stream->fReadOnly)
        return;
    if (HasEmptySlots() && !CloseSlotsBeforeSaving()) {
        M_Skeleton compact;
        compact = *this;
        compact.CompactSlots();
        compact.Save(stream);
        return;
    }
    // Writes one line at the stream's current indent; the text brings its own line break.
    auto line = [&](const std::string& text) {
        ChannelTextIo::WriteIndent(stream);
        ChannelTextIo::WriteText(stream, text.c_str());
    };
    line("[\n");
    ChannelTextIo::LevelUp(stream);
    line("binding_mode " + std::to_string(fBindingMode) + "\n");
    // Load reads exactly as many records as this count says, so the number must match the bones
    // written below. That is why empty slots are dealt with first.
    line("bones " + std::to_string(CountBones()) + "\n");
    ChannelTextIo::LevelUp(stream);
    // Once the stream holds an error, the remaining records are skipped.
    for (auto& bone : fBones)
        if (stream->fError.IsEmpty())
            bone->Save(stream);
    ChannelTextIo::LevelDown(stream);
    line("groups " + std::to_string(CountGroups()) + "\n");
    ChannelTextIo::LevelUp(stream);
    for (auto& group : fGroups)
        if (stream->fError.IsEmpty())
            group->Save(stream);
    ChannelTextIo::LevelDown(stream);
    ChannelTextIo::LevelDown(stream);
    line("]\n");
}
