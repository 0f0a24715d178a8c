// The JSON channel object of documents and in-memory snapshots, for the base
// channel and the six value classes.
#include "animbool.h"
#include "animchannel.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "channelops_p.h"
#include "pf_colorvector.h"
#include "pf_error.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <memory>

namespace {

// Saved actions never hold actions of their own; deeper nesting only comes from
// damaged or hostile text and is not read, so that it cannot exhaust the stack.
constexpr int kMaxActionNesting = 32;
// Counts the LoadActions calls open on this thread's stack. Being thread_local, it keeps loads
// running on several threads from using up each other's limit.
thread_local int gActionNesting = 0;

// Ties the count to a C++ scope, so it also drops back when a reader exception unwinds through
// nested actions. Without that, one failed read would leave less depth for later loads on the same
// thread.
struct ActionNestingScope {
    ActionNestingScope() { ++gActionNesting; }
    ~ActionNestingScope() { --gActionNesting; }
    ActionNestingScope(const ActionNestingScope&) = delete;
    ActionNestingScope& operator=(const ActionNestingScope&) = delete;
};

bool IsFileWriter(const ZavoDocWriter& writer)
{
    return !writer.fDocPath.IsEmpty();
}

bool IsFileReader(const ZavoDocReader& reader)
{
    return !reader.fDocPath.IsEmpty();
}

// Saves with a document path leave such actions out; snapshots keep them, so a copy still gets an
// action that has no length yet.
bool IsEmptyAction(AnimChannel* action)
{
    return action->Duration() <= 0;
}

} // namespace

// --- Base channel ---

bool AnimChannel::Load(const ZavoDocReader&, bool, bool)
{
    return true;
}

void AnimChannel::Save(ZavoDocWriter& writer, bool, bool)
{
    writer.startObject();
    writer.writeValue("type", "Channel");
    writer.endObject();
}

// Both calls are virtual: the class of `other` decides what is written and the class of this
// channel how it is read. `other` is not const because saving may change it: first values are
// mirrored into its actions, and vector channels sync their split dimensions.
void AnimChannel::Copy(AnimChannel& other, bool withActions, bool actionsOnly)
{
    ZavoDocWriter writer(false);
    other.Save(writer, withActions, actionsOnly);
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    if (!reader.loadFromWriter(writer, &error)) {
        delete error;
        return;
    }
    // The load replaces the actions whatever the flags say: with withActions false the snapshot
    // holds none, so this channel ends up without actions. With actionsOnly its own keys stay.
    Load(reader, withActions, actionsOnly);
}

void AnimChannel::SaveJSONObject(ZavoDocWriter& writer, bool withActions, bool actionsOnly)
{
    writer.startObject();
    writer.writeValue("type", JSONTypeName());
    const bool fileSave = IsFileWriter(writer);
    // Has to come before the actions are written, because each action saves its own first value.
    // It also makes saving a change to the actions, so a save must not run beside threads that
    // evaluate them.
    MirrorFirstValueIntoActions();
    bool actionsToWrite = false;
    // Decides beforehand whether the "actions" key appears at all. Two actions of duration 0 and
    // 12 give one entry in a file and two in a snapshot; if both last 0 frames, the file gets no
    // "actions" key.
    for (int i = 0; i < CountActions(); ++i)
        actionsToWrite = actionsToWrite || !fileSave || !IsEmptyAction(ActionAt(i));

    if (!actionsOnly) {
        writer.writeValue("ref", fRefClean);
        writer.writeValue("mute", fMuted);
        // "when", "val" and "interp" are parallel arrays: entry i of each belongs to key i, and
        // the length of "when" alone sets the number of keys on loading.
        writer.writeKey("when");
        writer.startArray();
        for (int i = 0; i < fNumKeys; ++i)
            writer.write(fWhen[i]);
        writer.endArray();
        writer.writeKey("val");
        writer.startArray();
        for (int i = 0; i < fNumKeys; ++i)
            WriteJSONValue(writer, i);
        writer.endArray();
        writer.writeKey("interp");
        writer.startArray();
        const int dims = TextDimensions();
        for (int i = 0; i < fNumKeys; ++i)
            fInterp[i].Save(writer, dims, this, fileSave);
        writer.endArray();
        // Written in addition to the channel's own keys, and only if SplitCount reports a split.
        // An actions-only save leaves the dimensions out.
        const int split = SplitCount();
        if (split > 0) {
            writer.writeKey("split");
            writer.startArray();
            for (int d = 0; d < split; ++d)
                OwnDimension(d)->Save(writer, withActions, false);
            writer.endArray();
        }
    }
    if (withActions && actionsToWrite) {
        writer.writeKey("actions");
        writer.startArray();
        for (int i = 0; i < CountActions(); ++i) {
            AnimChannel* action = ActionAt(i);
            if (fileSave && IsEmptyAction(action))
                continue;
            writer.startObject();
            writer.writeValue("name", action->fName.Buffer());
            writer.writeKey("pose");
            // Passing false for withActions keeps actions held by this action out of the text, so
            // saved nesting is one level deep.
            action->Save(writer, false, false);
            writer.endObject();
        }
        writer.endArray();
    }
    writer.endObject();
}

// Rebuilds the channel from the reader's current object. withActions only reaches the split
// dimensions; the channel's own actions are always dropped and read again. Failures leave by
// exception, by which time the old actions are already gone.
bool AnimChannel::LoadJSONObject(const ZavoDocReader& reader, bool withActions, bool actionsOnly)
{
    if (!actionsOnly)
        fNumKeys = 1;
    fRefClean = false;
    DeleteAllActions();
    // The pointer refers to an entry of fActions, just deleted, so it must be null before
    // SetCurFrame evaluates the channel.
    fActiveAction = nullptr;
    SetCurFrame(fCurFrame, kMuteHonoured);

    if (!actionsOnly) {
        const int count = reader.arraySize("when");
        // New slots hold the default setting and the class's new-slot value.
        if (fMaxKeys < count)
            fNumKeys = 0;
        // With fMaxKeys 4 and six frames, fNumKeys is 0 here and no old value is carried into the
        // six new slots. With three frames the present capacity is enough and fNumKeys is still 1.
        ReserveKeysForRead(count);
        // Must be set before LoadKeys, whose callbacks use it as the bound for every slot they
        // write.
        fNumKeys = count;
        reader.readValue("ref", fRefClean, false);
        reader.readValue("mute", fMuted, false);
        LoadKeys(reader, [&] { ReadJSONValues(reader); });
        ReadJSONSplit(reader, withActions);
    }
    LoadActions(reader);
    // A document may list frames out of order or twice, while FindKey bisects and relies on
    // ascending frames. A snapshot skips this step and keeps its keys as they were saved.
    if (IsFileReader(reader))
        MakeKeyframesConsistent(true);
    // Waits until keys and actions are both in place, since the consistency step above may change
    // which key is first. The cached `value` is refreshed last, from the final keys.
    MirrorFirstValueIntoActions();
    RefreshValueUnmuted();
    return true;
}

void AnimChannel::LoadKeys(const ZavoDocReader& reader, const std::function<void()>& readValues)
{
    reader.readArray("when", false, [&](unsigned int i) {
        if (i < static_cast<unsigned int>(fNumKeys))
            reader.readValue(fWhen[i], true);
    });
    readValues();
    reader.readArray("interp", false, [&](unsigned int i) {
        if (i >= static_cast<unsigned int>(fNumKeys))
            return;
        // Two captures: std::function keeps them without allocating.
        InterpSetting& setting = fInterp[i];
        reader.readObject(true, [&setting, &reader] { setting.Load(reader); });
    });
}

void AnimChannel::ReadJSONValueArray(const ZavoDocReader& reader, const std::function<void(int)>& readEntry)
{
    // Entries beyond the key count are ignored, as no slot is reserved for them: with three frames
    // and five values, entries 3 and 4 are skipped. With two values, the third slot keeps what it
    // held.
    reader.readArray("val", false, [&](unsigned int i) {
        if (i < static_cast<unsigned int>(fNumKeys))
            readEntry(static_cast<int>(i));
    });
}

void AnimChannel::LoadActions(const ZavoDocReader& reader)
{
    // The outermost call sees 0. An action lying inside 32 others sees 32 and gets no actions,
    // while the rest of its object is still read.
    if (gActionNesting >= kMaxActionNesting)
        return;
    const ActionNestingScope scope;
    reader.readArray("actions", false, [&](unsigned int) {
        reader.readObject(true, [&] {
            // Held by unique_ptr until it joins fActions, so an exception while reading the name
            // or the pose frees the half-read action.
            std::unique_ptr<AnimChannel> action(MakeFresh());
            // Set before the action loads, because its own LoadActions call derives the depth of
            // the next level from it. The cap also keeps the number within uint8_t.
            action->fActionDepth = static_cast<uint8_t>(std::min(fActionDepth + 1, kMaxActionNesting));
            PrepareAction(action.get());
            reader.readValue("name", action->fName, false);
            // Recurses through the class's Load with "pose" as the current object. If readObject
            // returns false, the action is not added and is destroyed at the end of the callback.
            const bool posed = reader.readObject("pose", false, [&] { action->Load(reader, false, false); });
            if (posed)
                fActions.push_back(action.release());
        });
    });
}

// --- AnimVal ---

bool AnimVal::Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly)
{
    // The base Load reads nothing, so each value class overrides it to reach the shared routine;
    // the classes differ in the virtual hooks that routine calls.
    return LoadJSONObject(reader, withActions, actionsOnly);
}

void AnimVal::Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly)
{
    SaveJSONObject(writer, withActions, actionsOnly);
}

void AnimVal::WriteJSONValue(ZavoDocWriter& writer, int id)
{
    writer.write(static_cast<double>(fVals[id]));
}

// Fills the key slots only. The cached `value` follows at the end of LoadJSONObject.
void AnimVal::ReadJSONValues(const ZavoDocReader& reader)
{
    ReadJSONValueArray(reader, [&](int id) { reader.readValue(fVals[id], true); });
}

// --- AnimVec2 ---

bool AnimVec2::Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly)
{
    return LoadJSONObject(reader, withActions, actionsOnly);
}

void AnimVec2::Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly)
{
    // The "val" array comes from the channel's own slots, so they are synced with the split
    // dimensions before anything is written.
    SyncSplitDimensionsBack();
    SaveJSONObject(writer, withActions, actionsOnly);
}

void AnimVec2::WriteJSONValue(ZavoDocWriter& writer, int id)
{
    writer.write(fVals[id]);
}

void AnimVec2::ReadJSONValues(const ZavoDocReader& reader)
{
    ReadJSONValueArray(reader, [&](int id) { reader.readValue(fVals[id], true); });
}

void AnimVec2::ReadJSONSplit(const ZavoDocReader& reader, bool withActions)
{
    // Called after the channel's own keys are loaded and before its actions are read.
    SplitOps::ReadSplit(*this, reader, withActions);
}

// --- AnimVec3 ---

bool AnimVec3::Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly)
{
    return LoadJSONObject(reader, withActions, actionsOnly);
}

void AnimVec3::Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly)
{
    // As in AnimVec2, the sync must precede the write, and it makes saving a change to the
    // channel.
    SyncSplitDimensionsBack();
    SaveJSONObject(writer, withActions, actionsOnly);
}

void AnimVec3::WriteJSONValue(ZavoDocWriter& writer, int id)
{
    writer.write(fVals[id]);
}

void AnimVec3::ReadJSONValues(const ZavoDocReader& reader)
{
    ReadJSONValueArray(reader, [&](int id) { reader.readValue(fVals[id], true); });
}

void AnimVec3::ReadJSONSplit(const ZavoDocReader& reader, bool withActions)
{
    SplitOps::ReadSplit(*this, reader, withActions);
}

// --- AnimColor ---

bool AnimColor::Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly)
{
    return LoadJSONObject(reader, withActions, actionsOnly);
}

void AnimColor::Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly)
{
    SaveJSONObject(writer, withActions, actionsOnly);
}

// A colour is an object with named components, where the other classes write one value per key.
void AnimColor::WriteJSONValue(ZavoDocWriter& writer, int id)
{
    const PF_ColorVector& c = fVals[id];
    writer.startObject();
    writer.writeValue("r", c.r);
    writer.writeValue("g", c.g);
    writer.writeValue("b", c.b);
    writer.writeValue("a", c.a);
    writer.endObject();
}

void AnimColor::ReadJSONValues(const ZavoDocReader& reader)
{
    ReadJSONValueArray(reader, [&](int id) { reader.readValue(fVals[id], true); });
}

// --- AnimBool ---

bool AnimBool::Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly)
{
    return LoadJSONObject(reader, withActions, actionsOnly);
}

void AnimBool::Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly)
{
    SaveJSONObject(writer, withActions, actionsOnly);
}

void AnimBool::WriteJSONValue(ZavoDocWriter& writer, int id)
{
    writer.write(fVals[id]);
}

void AnimBool::ReadJSONValues(const ZavoDocReader& reader)
{
    ReadJSONValueArray(reader, [&](int id) { reader.readValue(fVals[id], true); });
}

// --- AnimString ---

bool AnimString::Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly)
{
    return LoadJSONObject(reader, withActions, actionsOnly);
}

void AnimString::Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly)
{
    SaveJSONObject(writer, withActions, actionsOnly);
}

void AnimString::WriteJSONValue(ZavoDocWriter& writer, int id)
{
    writer.write(fVals[id].Buffer());
}

void AnimString::ReadJSONValues(const ZavoDocReader& reader)
{
    ReadJSONValueArray(reader, [&](int id) { reader.readValue(fVals[id], true); });
}
