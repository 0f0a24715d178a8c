/*
 * Keeps the keys that the typed channels are built on: frames in fWhen and settings in fInterp,
 * parallel to values that the subclass holds and changes through its slot methods. A channel can
 * own named actions, channels of its own type that pose keys play by index; while one is active,
 * most edits pass to it, and those on a split channel pass to its dimension channels. The first
 * key is shared, so changes to it are copied into the actions. Edits clear fRefClean, and lookups
 * count on frames in ascending order. The legacy text block is read and written here as well.
 */
#include "animchannel.h"

#include "animval.h"
#include "channelops_p.h"
#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/animchannel.cpp";

namespace {

// A new channel reports this capacity while its one real slot is still inline, which is why
// MakeRoomForKey treats the second key specially.
constexpr int kInitialCapacity = 2;
// Legacy blocks: the first version with a "ref" line.
constexpr int kVersionRefLine = 47;
// A key line holds at least a frame and three setting tokens, each with a space.
constexpr int kMinBytesPerKey = 8;
// An action holds at least its quoted name and "[ ]".
constexpr int kMinBytesPerAction = 5;
// Actions inside actions: deeper nesting than this is no document we write.
constexpr int kMaxActionNesting = 32;

// Frame sums are worked out in long long and clamped here: a key at 2147483000 with a hold of 1000
// ends at 2147483647 instead of overflowing.
int Saturate(long long v)
{
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// A negative global default means no fixed mode, and smooth stands in. PrepareDefaultInterp
// handles that case differently, by following the key before.
int DefaultMode()
{
    return ZavoGlobals::DefaultInterp < 0 ? INTERP_SMOOTH : ZavoGlobals::DefaultInterp;
}


// A position past the end counts as nothing left, so the count checks then refuse every count
// above zero.
int RemainingBytes(PF_IoStream* stream)
{
    return std::max(0, stream->FileSize() - stream->FilePos());
}

// Depth of the LoadLegacyBlock calls now running on this thread; loading an action enters that
// method again through the action's own Load.
thread_local int gLegacyNesting = 0;

}  // namespace

void AnimChannel::ReportOutOfRange(const char* className, const char* method)
{
    // Builds a line such as "AnimBool:SwapKeys - out of range". Nothing is thrown, so the caller
    // has to return by itself.
    PF_String text(className);
    text += ":";
    text += method;
    text += " - out of range";
    ZavoConsole::PrintError(text);
}

AnimChannel::AnimChannel()
    : fMaxKeys(kInitialCapacity),
      fRefClean(false),
      fWhen(&fFirstWhen),
      fInterp(&fFirstInterp),
      fActiveAction(nullptr),
      fMuted(false),
      fCurFrame(0),
      fAnimatedState(-1),
      fNumKeys(0)
{
}

AnimChannel::~AnimChannel()
{
    // The actions are deleted directly below. DeletePose would be wrong at this point, as it makes
    // a virtual call and rewrites pose keys in arrays that have just been released.
    ReleaseKeyArrays();
    for (int i = 0; i < CountActions(); ++i)
        delete ActionAt(i);
}

// --- Copying ---

AnimChannel::AnimChannel(const AnimChannel& other)
    : fName(other.fName),
      fMaxKeys(other.fMaxKeys),
      fRefClean(other.fRefClean),
      fActionDepth(other.fActionDepth),
      fFirstInterp(other.fNumKeys == 1 ? other.fInterp[0] : InterpSetting()),
      fWhen(&fFirstWhen),
      fInterp(&fFirstInterp),
      fActiveAction(nullptr),
      fFirstWhen(other.fNumKeys == 1 ? other.fWhen[0] : 0),
      fMuted(other.fMuted),
      fCurFrame(other.fCurFrame),
      fAnimatedState(other.fAnimatedState),
      fNumKeys(other.fNumKeys)
{
    // One key or none lives in the inline slots filled above. From two keys on, the arrays are
    // allocated at the full copied capacity, because MakeRoomForKey trusts fMaxKeys when it
    // decides whether the next key fits.
    if (fNumKeys > 1) {
        fWhen = new int[fMaxKeys]();
        fInterp = new InterpSetting[fMaxKeys];
        std::copy(other.fWhen, other.fWhen + fNumKeys, fWhen);
        std::copy(other.fInterp, other.fInterp + fNumKeys, fInterp);
    }
    // The clones keep their order, since pose keys name an action by its index. The active action
    // is not carried over: that pointer would name an action owned by the other channel.
    fActions.reserve(other.fActions.size());
    for (int i = 0; i < other.CountActions(); ++i)
        fActions.push_back(other.ActionAt(i)->Clone());
}

// Takes over everything except the values, which the subclass copies afterwards. The source must
// not be among this channel's own actions, because those are deleted before the source is read.
void AnimChannel::CopySelf(const AnimChannel& other)
{
    fRefClean = false;
    DeleteAllActions();
    fActiveAction = nullptr;
    // Runs while the old count, frames and values still agree. Once the lines below have replaced
    // the keys, the values lag behind until the subclass has copied its own.
    SetCurFrame(fCurFrame, kMuteHonoured);
    fAnimatedState = other.fAnimatedState;
    fCurFrame = other.fCurFrame;
    fMuted = other.fMuted;
    if (&other != this)
        fName = other.fName;
    fRefClean = other.fRefClean;
    fNumKeys = other.fNumKeys;
    fMaxKeys = other.fMaxKeys;
    ReleaseKeyArrays();
    fFirstWhen = 0;
    fFirstInterp = InterpSetting();
    // Only two or more keys need arrays, and these get the whole copied capacity rather than just
    // the key count, so that fMaxKeys describes them correctly.
    fWhen = fNumKeys > 1 ? new int[fMaxKeys]() : &fFirstWhen;
    fInterp = fNumKeys > 1 ? new InterpSetting[fMaxKeys] : &fFirstInterp;
    std::copy(other.fWhen, other.fWhen + fNumKeys, fWhen);
    std::copy(other.fInterp, other.fInterp + fNumKeys, fInterp);
    fActiveAction = nullptr;
    for (int i = 0; i < other.CountActions(); ++i)
        fActions.push_back(other.ActionAt(i)->Clone());
}

// --- Virtual base behaviour ---

bool AnimChannel::Load(PF_IoStream*, bool, bool)
{
    // A type without a text form of its own reads nothing, which counts as success.
    return true;
}

void AnimChannel::Save(PF_IoStream*, bool, bool) {}

void AnimChannel::ExportHTML5(PF_IoStream*, PF_Message&) {}

// Gives the last frame the channel reaches, or that of the active action. A last key on 20 with a
// hold of 5 gives 25, and a negative hold counts as 0. If that key plays an action lasting 10
// frames the result is 29, because the key's own frame is one of the ten.
int AnimChannel::Duration()
{
    if (fActiveAction)
        return fActiveAction->Duration();
    if (fNumKeys <= 0)
        return 0;
    const int last = fNumKeys - 1;
    const InterpSetting& s = fInterp[last];
    if (s.interpMode != INTERP_POSE)
        return Saturate(static_cast<long long>(fWhen[last]) + std::max(0, s.hold));
    // val1 holds the action index as a float and is rounded to the nearest whole number. An index
    // with no action behind it leaves just the key's frame.
    const int p = InterpSetting::Nearest(s.val1);
    if (p < 0 || p >= CountActions())
        return fWhen[last];
    return Saturate(static_cast<long long>(fWhen[last]) + ActionAt(p)->Duration() - 1);
}

// Only records the frame, here and down the chain of active actions; working out a value is left
// to the overriding types.
void AnimChannel::SetCurFrame(int frame, handleMuted muted)
{
    if (fActiveAction)
        fActiveAction->SetCurFrame(frame, muted);
    fCurFrame = frame;
}

void AnimChannel::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    if (fActiveAction)
        fActiveAction->SetCurFrame(frame, reuse, muted);
    fCurFrame = frame;
}

void AnimChannel::StoreValue()
{
    AddKey(fCurFrame);
}

void AnimChannel::AddKey(int)
{
    fRefClean = false;
}

void AnimChannel::Reset(int) {}

void AnimChannel::DeleteKey(int frame)
{
    if (fActiveAction) {
        fActiveAction->DeleteKey(frame);
        return;
    }
    // Each dimension looks for its own key on this frame, so some may lose one and others not,
    // while this channel's arrays stay as they are.
    if (const int dims = SplitCount()) {
        for (int d = 0; d < dims; ++d)
            OwnDimension(d)->DeleteKey(frame);
        return;
    }
    // Deleting by frame leaves the last key in place, so that the channel still has something to
    // sample.
    if (fNumKeys < 2)
        return;
    const int id = KeyOnFrame(frame);
    if (id < 0)
        return;
    fRefClean = false;
    RemoveKeySlot(id);
}

void AnimChannel::DeleteKeyByID(int id)
{
    if (fActiveAction) {
        fActiveAction->DeleteKeyByID(id);
        return;
    }
    if (id < 0 || id >= fNumKeys) {
        ReportOutOfRange(ChannelClassName(), "DeleteKeyByID");
        return;
    }
    fRefClean = false;
    RemoveKeySlot(id);
}

// Scripts can call this with any numbers, so the indices are checked.
void AnimChannel::SwapKeys(int a, int b)
{
    if (fActiveAction) {
        fActiveAction->SwapKeys(a, b);
        return;
    }
    if (a < 0 || a >= fNumKeys || b < 0 || b >= fNumKeys) {
        ReportOutOfRange(ChannelClassName(), "SwapKeys");
        return;
    }
    // Whole keys trade places, frames included, so two keys that were in order come out reversed:
    // frames 5 and 9 then read 9 and 5. Restoring the order is up to the caller.
    fRefClean = false;
    std::swap(fWhen[a], fWhen[b]);
    std::swap(fInterp[a], fInterp[b]);
    SwapValueSlots(a, b);
    // The actions mirror slot 0, so a swap that touches it has to be passed on to them.
    if (a == 0 || b == 0)
        MirrorFirstValueIntoActions();
}

void AnimChannel::InsertPoseByReference(const char* name, int frame)
{
    const int p = name && *name ? FindAction(name) : -1;
    if (p < 0)
        return;
    // An unknown or empty name, or an action without a duration, changes nothing. Otherwise a pose
    // on frame 10 lasting 5 frames sets keys on 9 and 10, and on 14 if the next key is at 15 or
    // later. With no key after the pose, no closing key is added.
    const int d = ActionAt(p)->Duration();
    if (d <= 0)
        return;
    fRefClean = false;
    AnimChannel* saved = fActiveAction;
    AnimChannel* target = saved ? saved : this;
    fActiveAction = nullptr;
    // Goes in ahead of the pose key and pins the motion just before it. A pose on frame 0 or 1, or
    // one lasting a single frame, does without.
    if (frame >= 2 && d >= 2)
        target->AddKey(frame - 1);
    target->AddKey(frame);
    target->SetKeyInterp(frame, INTERP_POSE, static_cast<float>(p), -1.0f);
    if (d >= 2) {
        // The slot is looked up only now, since the insertions above shift the keys.
        const int at = target->KeyOnFrame(frame);
        const long long end = static_cast<long long>(frame) + d;
        if (at >= 0 && at + 1 < target->fNumKeys && target->fWhen[at + 1] >= end)
            target->AddKey(Saturate(end - 1));
    }
    fActiveAction = saved;
}

void AnimChannel::InsertPose(const char*, int) {}

void AnimChannel::AddPose(const char* name, int frame, float)
{
    InsertPose(name, frame);
}

void AnimChannel::ExpandList()
{
    if (fActiveAction) {
        fActiveAction->ExpandList();
        return;
    }
    GrowKeyArrays();
}

// --- Key arrays ---

void AnimChannel::ReplaceKeyArrays(int capacity, int keptKeys)
{
    // The copy is finished before the old storage goes, and that storage may be the inline slots.
    // The capacity must be at least keptKeys; with keptKeys 0 nothing is carried over, which suits
    // a reader that fills each slot itself.
    int* when = new int[capacity]();
    InterpSetting* interp = new InterpSetting[capacity];
    std::copy(fWhen, fWhen + keptKeys, when);
    std::copy(fInterp, fInterp + keptKeys, interp);
    // Has to run while the pointers still name the old arrays, because it frees whatever they
    // point to.
    ReleaseKeyArrays();
    fWhen = when;
    fInterp = interp;
    fMaxKeys = capacity;
    // The subclass must follow each change of capacity, or its value array would be shorter than
    // fMaxKeys claims.
    ResizeValueSlots(capacity);
}

// The pointers are left dangling after the delete, so a caller other than the destructor has to
// set both before anything reads a key.
void AnimChannel::ReleaseKeyArrays()
{
    if (KeysInline())
        return;
    delete[] fWhen;
    delete[] fInterp;
}

void AnimChannel::GrowKeyArrays()
{
    // Doubling, from 2 to 4 to 8, keeps one-by-one insertion from copying the arrays each time. A
    // capacity below 1 would stay stuck when doubled, and one above INT_MAX / 2 would overflow, so
    // both are handled apart.
    const int capacity = fMaxKeys < 1 ? kInitialCapacity : (fMaxKeys > INT_MAX / 2 ? INT_MAX : fMaxKeys * 2);
    ReplaceKeyArrays(capacity, fNumKeys);
}

void AnimChannel::MakeRoomForKey()
{
    // Call this before writing slot fNumKeys. The first key uses the inline slot; the second moves
    // both to arrays of the unchanged capacity 2, as there is only one slot inline; the third
    // finds the arrays full and doubles them to 4.
    if (fNumKeys >= fMaxKeys)
        GrowKeyArrays();
    else if (KeysInline() && fNumKeys >= 1)
        ReplaceKeyArrays(fMaxKeys, fNumKeys);
}

void AnimChannel::ReserveKeysForRead(int count)
{
    // When the arrays grow, the old keys are not carried over, because the reader overwrites every
    // slot up to count. The other branch only leaves the inline slots, whose single position
    // cannot take a second key.
    if (count > fMaxKeys)
        ReplaceKeyArrays(count, 0);
    else if (KeysInline() && count > 1)
        ReplaceKeyArrays(fMaxKeys, fNumKeys);
}

// The value slots grow with the frames and settings: a value array smaller than
// fMaxKeys would let the next insertion write past it.
void AnimChannel::ExpandGenericsList()
{
    EditedChannel()->GrowKeyArrays();
}

// The count drops only after the shifts, which use it as the end of the range. Removing slot 1
// from frames 0, 5 and 9 moves 9 down to slot 1 and leaves two keys.
void AnimChannel::RemoveKeySlot(int id)
{
    RemoveValueSlot(id);
    std::copy(fWhen + id + 1, fWhen + fNumKeys, fWhen + id);
    std::copy(fInterp + id + 1, fInterp + fNumKeys, fInterp + id);
    --fNumKeys;
    // Another key has moved into slot 0, and the actions must start from that one now.
    if (id == 0 && fNumKeys > 0)
        MirrorFirstValueIntoActions();
}

// --- Inspection ---

AnimChannel* AnimChannel::EditedChannel()
{
    // Follows the whole chain, because an active action can have an active action of its own.
    AnimChannel* c = this;
    while (c->fActiveAction)
        c = c->fActiveAction;
    return c;
}

const AnimChannel* AnimChannel::EditedChannel() const
{
    const AnimChannel* c = this;
    while (c->fActiveAction)
        c = c->fActiveAction;
    return c;
}

// Looks at this channel's own keys, unlike HasKey, which asks the edited channel. The empty case
// returns early because fWhen[k] needs a key to read.
int AnimChannel::KeyOnFrame(int frame) const
{
    if (fNumKeys <= 0)
        return -1;
    const int k = FindKey(frame);
    return fWhen[k] == frame ? k : -1;
}

int AnimChannel::CountKeys() const
{
    return EditedChannel()->fNumKeys;
}

// Adds up the whole tree of actions and dimensions, in long long because the sum can outgrow an
// int. A split channel's own keys count on top of those in its dimensions.
long long AnimChannel::CountAllKeys() const
{
    long long keys = fNumKeys;
    for (const AnimChannel* action : fActions)
        keys += action->CountAllKeys();
    for (int d = 0; d < SplitCount(); ++d)
        if (const AnimVal* dimension = OwnDimension(d))
            keys += dimension->CountAllKeys();
    return keys;
}

int AnimChannel::GetKeyWhen(int id) const
{
    const AnimChannel* e = EditedChannel();
    // The 0 returned for a bad id can also be a real frame, so a caller that needs to tell them
    // apart should compare the id with CountKeys first.
    if (id < 0 || id >= e->fNumKeys) {
        ReportOutOfRange("AnimChannel", "GetKeyWhen");
        return 0;
    }
    return e->fWhen[id];
}

bool AnimChannel::HasKey(int frame) const
{
    return EditedChannel()->KeyOnFrame(frame) >= 0;
}

int AnimChannel::GetClosestKeyID(int frame) const
{
    return EditedChannel()->FindKey(frame);
}

int AnimChannel::GetPrevKeyID(int frame) const
{
    const AnimChannel* e = EditedChannel();
    if (e->fNumKeys <= 0)
        return -1;
    // A key on the frame itself does not count as previous. With keys on 0, 10 and 20, frame 15
    // gives slot 1, frame 10 gives slot 0 and frame 0 gives -1.
    const int i = e->FindKey(frame);
    return e->fWhen[i] < frame ? i : i - 1;
}

int AnimChannel::FindAction(const char* name) const
{
    if (!name)
        return -1;
    // The comparison is exact and the first match wins, so of two actions with the same name only
    // the earlier can be found by name.
    for (int i = 0; i < CountActions(); ++i) {
        if (std::strcmp(ActionAt(i)->fName.Buffer(), name) == 0)
            return i;
    }
    return -1;
}

// --- Flags and selection ---

void AnimChannel::Mute(bool on)
{
    AnimChannel* e = EditedChannel();
    if (const int dims = e->SplitCount()) {
        for (int d = 0; d < dims; ++d)
            e->OwnDimension(d)->Mute(on);
        // The dimensions take the flag first; syncing earlier would bring back their old state.
        e->SyncSplitDimensionsBack();
        return;
    }
    fMuted = on;
}

void AnimChannel::SetRefClean(bool clean)
{
    AnimChannel* e = EditedChannel();
    if (const int dims = e->SplitCount()) {
        for (int d = 0; d < dims; ++d)
            e->OwnDimension(d)->SetRefClean(clean);
        e->SyncSplitDimensionsBack();
        return;
    }
    fRefClean = clean;
}

bool AnimChannel::IsKeySelected(int frame)
{
    // Without a key GetKeyInterp would hand back default settings, so the frame is checked first.
    if (!HasKey(frame))
        return false;
    InterpSetting s;
    GetKeyInterp(frame, s);
    return (s.flags & KEY_SELECTED) != 0;
}

void AnimChannel::SetKeySelected(int frame, bool on)
{
    AnimChannel* e = EditedChannel();
    if (const int dims = e->SplitCount()) {
        for (int d = 0; d < dims; ++d)
            e->OwnDimension(d)->SetKeySelected(frame, on);
        e->SyncSplitDimensionsBack();
        return;
    }
    // Selecting a key does not change the motion, but SetKeyInterp clears fRefClean, so this
    // channel's mark is saved here and put back at the end.
    const bool clean = fRefClean;
    InterpSetting s;
    GetKeyInterp(frame, s);
    s.flags = on ? (s.flags | KEY_SELECTED) : (s.flags & ~KEY_SELECTED);
    SetKeyInterp(frame, s);
    fRefClean = clean;
}

bool AnimChannel::IsKeySelectedByID(int id)
{
    AnimChannel* c = InterpChannelForID(id);
    if (id < 0 || id >= c->fNumKeys) {
        ReportOutOfRange("AnimChannel", "GetKeyInterpByID");
        return false;
    }
    return (c->fInterp[id].flags & KEY_SELECTED) != 0;
}

void AnimChannel::SetKeySelectedByID(int id, bool on)
{
    const bool clean = fRefClean;
    InterpSetting s;
    // An id out of range changes no key but prints two lines, one from this call and one from
    // SetKeyInterpByID.
    GetKeyInterpByID(id, s);
    s.flags = on ? (s.flags | KEY_SELECTED) : (s.flags & ~KEY_SELECTED);
    SetKeyInterpByID(id, s);
    fRefClean = clean;
}

// --- Whole-channel reductions ---

void AnimChannel::Clear(int frame)
{
    AnimChannel* e = EditedChannel();
    if (e->fNumKeys <= 0)
        return;
    e->fRefClean = false;
    // Cutting the count is enough to drop the later keys, as their slots stay allocated for reuse.
    e->fNumKeys = 1;
    const int first = e->fWhen[0];
    if (frame != first) {
        e->AddKey(frame);
        // The first key goes only once the new one is really there. If AddKey left the count at
        // one, deleting would have nothing to fall back on.
        if (e->fNumKeys == 2)
            e->DeleteKey(first);
    }
    if (const int dims = e->SplitCount()) {
        for (int d = 0; d < dims; ++d)
            e->OwnDimension(d)->Clear(frame);
        e->SyncSplitDimensionsBack();
    }
}

void AnimChannel::ClearOwnKeys(int frame)
{
    // Clear works on the edited channel, so the active action is set aside for the call to make
    // this channel itself the target.
    AnimChannel* shown = fActiveAction;
    fActiveAction = nullptr;
    Clear(frame);
    fActiveAction = shown;
}

void AnimChannel::ClearAfter(int frame)
{
    AnimChannel* e = EditedChannel();
    if (e->fNumKeys <= 0)
        return;
    e->fRefClean = false;
    // Working from the end means a deletion does not shift keys still to be visited. With keys on
    // 0, 10 and 20 and frame 10, only 20 goes. Slot 0 stays even if its frame is later than the
    // given one.
    for (int i = e->fNumKeys - 1; i >= 1 && i < e->fNumKeys; --i) {
        if (e->fWhen[i] <= frame)
            break;
        e->DeleteKey(e->fWhen[i]);
    }
}

void AnimChannel::ClearBefore(int frame)
{
    AnimChannel* e = EditedChannel();
    if (e->fNumKeys <= 0)
        return;
    e->fRefClean = false;
    // The start of the timeline gets a key, and frame 0 is spared below. Keys on 5, 10 and 20 with
    // frame 15 are thus reduced to 0 and 20.
    e->AddKey(0);
    if (!e->SplitCount()) {
        e->DropKeysBefore(frame);
        return;
    }
    int i = 0;
    while (i < e->fNumKeys) {
        const int w = e->fWhen[i];
        if (w == 0) {
            ++i;
            continue;
        }
        if (w >= frame)
            break;
        // After a real deletion the next key sits in slot i already, so i may advance only when
        // the count has not changed.
        const int before = e->fNumKeys;
        e->DeleteKey(w);
        // A split channel deletes in its dimension channels and keeps its own keys.
        if (e->fNumKeys == before)
            ++i;
    }
}

// Deleting each key in turn moved all the keys after it: a channel of many keys
// took minutes. The kept keys move down in order instead, and the slots left at
// the end go, each the last.
void AnimChannel::DropKeysBefore(int frame)
{
    // Frame 0 is exempt, while negative frames go like any other below the limit.
    const auto goes = [frame](int when) { return when != 0 && when < frame; };
    // Swapping keeps frame, setting and value of each key together and gathers the dropped keys at
    // the end, where removing them moves no others.
    const auto keep = [this](int from, int to) {
        if (from == to)
            return;
        std::swap(fWhen[to], fWhen[from]);
        std::swap(fInterp[to], fInterp[from]);
        SwapValueSlots(to, from);
    };
    // Has to be noted before the kept keys move down and overwrite slot 0. With frames 3, 5 and 9
    // and a limit of 6, it is true and 9 ends up in slot 0.
    const bool firstGoes = goes(fWhen[0]);
    int kept = 0;
    for (int i = 0; i < fNumKeys; ++i)
        if (!goes(fWhen[i]))
            keep(i, kept++);
    // A channel never loses its last key: the latest one stays.
    if (kept == 0)
        keep(fNumKeys - 1, kept++);
    while (fNumKeys > kept)
        RemoveKeySlot(fNumKeys - 1);
    // RemoveKeySlot tells the actions about a new first key only when slot 0 itself is removed,
    // and the loop above takes later slots only.
    if (firstGoes)
        MirrorFirstValueIntoActions();
}

// The keys of the dimension channels on the moved key's frame follow it.
void AnimChannel::MoveDimensionKeys(int oldFrame, int frame, bool restricted)
{
    const int dims = SplitCount();
    for (int d = 0; d < dims; ++d) {
        AnimVal* dim = OwnDimension(d);
        const AnimChannel* edited = dim->EditedChannel();
        // Dimensions can have keys on different frames, so the slot is searched for in each one,
        // and a dimension without a key on the old frame is left alone.
        const int k = edited->KeyOnFrame(oldFrame);
        if (k < 0)
            continue;
        if (restricted)
            dim->SetKeyWhen(k, frame);
        else
            dim->SetKeyWhenNoRestriction(k, frame);
    }
}

// Refuses silently, a key that is not there as much as a move past a neighbour.
void AnimChannel::SetKeyWhen(int id, int frame)
{
    AnimChannel* e = EditedChannel();
    if (id < 0 || id >= e->fNumKeys)
        return;
    // The new frame must lie strictly between the neighbours: a key between 5 and 20 can go to 6
    // through 19. The first and last keys are bounded on one side only.
    if ((id > 0 && e->fWhen[id - 1] >= frame) || (id < e->fNumKeys - 1 && e->fWhen[id + 1] <= frame))
        return;
    // Comes before the assignment below, because the dimensions find their keys by the old frame,
    // still held in fWhen[id].
    e->MoveDimensionKeys(e->fWhen[id], frame, true);
    e->fRefClean = false;
    e->fWhen[id] = frame;
}

void AnimChannel::SetKeyWhenNoRestriction(int id, int frame)
{
    AnimChannel* e = EditedChannel();
    if (id < 0 || id >= e->fNumKeys) {
        ReportOutOfRange("AnimChannel", "SetKeyWhenNoRestriction");
        return;
    }
    // Nothing here compares the neighbours, so keys may end up out of order or share a frame.
    // MovedKeyKeepsOrder tells afterwards whether the moved key still fits between them.
    e->MoveDimensionKeys(e->fWhen[id], frame, false);
    e->fRefClean = false;
    e->fWhen[id] = frame;
}

void AnimChannel::MakeKeyframesConsistent(bool removeDuplicates)
{
    AnimChannel* e = EditedChannel();
    // A single key cannot be out of order or doubled. The dimensions get their pass in any case,
    // as they may have more keys than this channel.
    if (e->fNumKeys >= 2)
        ChannelOps::ConsolidateKeys(*e, removeDuplicates);
    const int dims = e->SplitCount();
    for (int d = 0; d < dims; ++d)
        e->OwnDimension(d)->MakeKeyframesConsistent(removeDuplicates);
}

bool AnimChannel::MovedKeyKeepsOrder(int id) const
{
    const AnimChannel* e = EditedChannel();
    if (id < 0 || id >= e->fNumKeys || e->SplitCount() > 0)
        return false;
    // Equal frames pass as ordered, so true does not mean that the frame is unique. Split channels
    // were turned away above because their dimensions' keys are not examined here.
    return (id == 0 || e->fWhen[id - 1] <= e->fWhen[id]) && (id + 1 == e->fNumKeys || e->fWhen[id] <= e->fWhen[id + 1]);
}

// --- Interpolation settings ---

AnimChannel* AnimChannel::InterpChannelForFrame(int frame)
{
    // The first key is shared with the actions, so its setting belongs to the outermost channel
    // whose first key is on this frame. With first keys on 0, frame 0 stays with this channel even
    // while an action is active; other frames go on down the chain.
    AnimChannel* c = this;
    while (c->fActiveAction && !(c->fNumKeys > 0 && c->fWhen[0] == frame))
        c = c->fActiveAction;
    return c;
}

AnimChannel* AnimChannel::InterpChannelForID(int id)
{
    // The same rule by slot number: slot 0 belongs to this channel, later slots to the edited one.
    return id == 0 ? this : EditedChannel();
}

void AnimChannel::GetKeyInterp(int frame, InterpSetting& out)
{
    AnimChannel* c = InterpChannelForFrame(frame);
    const int k = c->KeyOnFrame(frame);
    if (k >= 0) {
        out = c->fInterp[k];
        return;
    }
    // Only these four fields are filled in when there is no key; flags, interval and handles keep
    // what the caller had in out.
    out.interpMode = DefaultMode();
    out.val1 = 0.1f;
    out.val2 = 0.5f;
    out.hold = 0;
}

int AnimChannel::GetKeyInterpMode(int frame)
{
    AnimChannel* c = InterpChannelForFrame(frame);
    const int k = c->KeyOnFrame(frame);
    return k >= 0 ? c->fInterp[k].interpMode : DefaultMode();
}

void AnimChannel::GetKeyInterpByID(int id, InterpSetting& out)
{
    AnimChannel* c = InterpChannelForID(id);
    // On a bad id, out is left exactly as the caller passed it.
    if (id < 0 || id >= c->fNumKeys) {
        ReportOutOfRange("AnimChannel", "GetKeyInterpByID");
        return;
    }
    out = c->fInterp[id];
}

int AnimChannel::GetKeyInterpModeByID(int id)
{
    AnimChannel* c = InterpChannelForID(id);
    if (id < 0 || id >= c->fNumKeys) {
        ReportOutOfRange("AnimChannel", "GetKeyInterpModeByID");
        return INTERP_SMOOTH;
    }
    return c->fInterp[id].interpMode;
}

void AnimChannel::SetKeyInterp(int frame, const InterpSetting& s)
{
    AnimChannel* c = InterpChannelForFrame(frame);
    AnimChannel* e = c->EditedChannel();
    // The split state is asked of the edited channel, although c may be an outer channel that owns
    // the first key. When it is split, the dimensions take the setting and c's own arrays are not
    // written.
    if (const int dims = e->SplitCount()) {
        for (int d = 0; d < dims; ++d)
            e->OwnDimension(d)->SetKeyInterp(frame, s);
        e->SyncSplitDimensionsBack();
        return;
    }
    const int k = c->KeyOnFrame(frame);
    if (k < 0)
        return;
    c->fRefClean = false;
    c->fInterp[k] = s;
    // Each action starts from its parent's first key, so that setting is copied into their slot 0.
    // The slot exists even in an action without keys, because fInterp points at least at the
    // inline one.
    if (k == 0) {
        for (int i = 0; i < c->CountActions(); ++i)
            c->ActionAt(i)->fInterp[0] = c->fInterp[0];
    }
}

void AnimChannel::SetKeyInterp(int frame, int mode, float val1, float val2)
{
    AnimChannel* c = InterpChannelForFrame(frame);
    AnimChannel* e = c->EditedChannel();
    if (const int dims = e->SplitCount()) {
        for (int d = 0; d < dims; ++d)
            e->OwnDimension(d)->SetKeyInterp(frame, mode, val1, val2);
        e->SyncSplitDimensionsBack();
        return;
    }
    const int k = c->KeyOnFrame(frame);
    if (k < 0)
        return;
    c->fRefClean = false;
    // Worked out on a copy: the handles of every dimension follow the motion as it
    // was, which evaluating reads from the key's setting.
    InterpSetting s = c->fInterp[k];
    if (mode == INTERP_BEZIER)
        c->DeriveBezierHandles(k, s);
    s.interpMode = mode;
    s.val1 = val1;
    s.val2 = val2;
    c->fInterp[k] = s;
    if (k == 0) {
        for (int i = 0; i < c->CountActions(); ++i)
            c->ActionAt(i)->fInterp[0] = c->fInterp[0];
    }
}

// Handles that follow the channel's own motion: the slope per frame leaving the
// key and arriving at the next one.
void AnimChannel::DeriveBezierHandles(int id, InterpSetting& s)
{
    // Handle angles are slopes over one frame: a value rising by 1 per frame gives atan2(1, 1),
    // about 0.785 radians. The outgoing angle is measured from the key to the frame after it, the
    // incoming one from the frame before the next key to that key.
    const int dims = HandleDimensions();
    const int frame = fWhen[id];
    const bool hasNext = id + 1 < fNumKeys;
    const int next = hasNext ? fWhen[id + 1] : 0;
    for (int d = 0; d < 3; ++d) {
        float out = 0.0f;
        float in = 0.0f;
        if (d < dims) {
            out = std::atan2(ComponentAt(frame + 1, d) - ComponentAt(frame, d), 1.0f);
            // The last key has no next one to arrive at, so its incoming angle stays 0.
            if (hasNext)
                in = std::atan2(ComponentAt(next, d) - ComponentAt(next - 1, d), 1.0f);
        } else if (dims > 0) {
            continue;  // a 2D vector keeps its third handle slot
        }
        // With no handle dimensions at all, the three slots are reached with both slopes still 0,
        // which gives flat handles.
        s.bezierOutAngle[d] = InterpSetting::LimitAngle(out);
        s.bezierInAngle[d] = InterpSetting::LimitAngle(in);
    }
    // Each handle spans a third of the way, also in the slot that a 2D vector skipped above.
    for (int d = 0; d < 3; ++d) {
        s.bezierOutPercentage[d] = 1.0f / 3.0f;
        s.bezierInPercentage[d] = 1.0f / 3.0f;
    }
}

void AnimChannel::SetKeyInterpByID(int id, const InterpSetting& s)
{
    AnimChannel* c = InterpChannelForID(id);
    if (id < 0 || id >= c->fNumKeys) {
        ReportOutOfRange("AnimChannel", "SetKeyInterpByID");
        return;
    }
    c->fRefClean = false;
    c->fInterp[id] = s;
    if (id == 0) {
        for (int i = 0; i < c->CountActions(); ++i)
            c->ActionAt(i)->fInterp[0] = c->fInterp[0];
    }
    AnimChannel* e = EditedChannel();
    const int frame = c->fWhen[id];
    const int dims = e->SplitCount();
    for (int d = 0; d < dims; ++d) {
        AnimVal* dim = e->OwnDimension(d);
        // Slot numbers can differ from one dimension to the next, so the key is matched by frame
        // and then set by that dimension's own id.
        const int k = dim->EditedChannel()->KeyOnFrame(frame);
        if (k >= 0)
            dim->SetKeyInterpByID(k, s);
    }
}

void AnimChannel::SetKeyInterpByID(int id, int mode, float val1, float val2)
{
    AnimChannel* c = InterpChannelForID(id);
    if (id < 0 || id >= c->fNumKeys) {
        ReportOutOfRange("AnimChannel", "SetKeyInterpByID");
        return;
    }
    c->fRefClean = false;
    // Just these three fields change: hold, flags and any Bezier handles stay as they were, and no
    // handles are derived as the version by frame does.
    c->fInterp[id].interpMode = mode;
    c->fInterp[id].val1 = val1;
    c->fInterp[id].val2 = val2;
    if (id == 0) {
        for (int i = 0; i < c->CountActions(); ++i)
            c->ActionAt(i)->fInterp[0] = c->fInterp[0];
    }
    AnimChannel* e = EditedChannel();
    const int frame = c->fWhen[id];
    const int dims = e->SplitCount();
    for (int d = 0; d < dims; ++d) {
        AnimVal* dim = e->OwnDimension(d);
        const int k = dim->EditedChannel()->KeyOnFrame(frame);
        if (k >= 0)
            dim->SetKeyInterpByID(k, mode, val1, val2);
    }
}

void AnimChannel::PrepareDefaultInterp(int frame, InterpSetting& out)
{
    out.Reset();
    out.interpMode = ZavoGlobals::DefaultInterp;
    out.val1 = 0.1f;
    out.val2 = 0.5f;
    // A fixed default mode ends here. A negative one means that a new key continues with the
    // setting of the key before it.
    if (ZavoGlobals::DefaultInterp >= 0)
        return;
    out.interpMode = INTERP_SMOOTH;
    if (fNumKeys <= 0)
        return;
    int i = FindKey(frame);
    // A key on the frame itself is passed over: with keys on 0 and 10, frame 10 takes its setting
    // from 0. Before the first key, smooth remains.
    if (fWhen[i] == frame)
        --i;
    if (i < 0)
        return;
    const int mode = fInterp[i].interpMode;
    // Cycle and pose settings refer to a stretch of keys or to an action, so repeating them on a
    // new key would start a second cycle or pose there; smooth is used instead.
    if (mode == INTERP_CYCLE || mode == INTERP_POSE)
        return;
    out = fInterp[i];
    // Hold and handles are inherited with the rest, but the new key must not appear selected
    // because its neighbour is.
    out.flags = 0;
}

// Intervals below 1 come only from damaged data; they sample every frame.
int AnimChannel::IntervalTime(int frame, int keyFrame, const InterpSetting& s) const
{
    const long long iv = std::max(1, s.interval);
    if (iv <= 1 && !s.stagger)
        return frame;
    const int i = FindKey(frame);
    long long f = frame;
    // Rounds down to the key's own grid: for a key on 10 with interval 4, frame 17 samples frame
    // 14.
    if (iv >= 2)
        f -= (f - keyFrame) % iv;
    if (s.stagger && s.interpMode != INTERP_CYCLE) {
        // Staggering steps back on even grid steps and forward on odd ones. With key 10 and
        // interval 4, the steps at 10, 14, 18, 22 and 26 sample 10, 18, 14, 26 and 22; the first
        // would be 6 and is held at the key.
        const long long q = (f - keyFrame) / iv;
        if (q % 2 == 0) {
            f -= iv;
        } else {
            f += iv;
            // A forward step must not reach the next key. In the same example with a key on 17,
            // the 18 becomes 17 - 4 = 13.
            if (i + 1 < fNumKeys && f >= fWhen[i + 1])
                f = static_cast<long long>(fWhen[i + 1]) - iv;
        }
        if (f < keyFrame)
            f = keyFrame;
    }
    return Saturate(f);
}

int AnimChannel::VirtualTime(int frame, int keyFrame, int cycleStart)
{
    if (fActiveAction)
        return fActiveAction->VirtualTime(frame, keyFrame, cycleStart);
    const long long b = keyFrame;
    const long long c = cycleStart;
    // A cycle start on or after the key leaves nothing to repeat. Returning here also keeps the
    // divisor below at 2 or more.
    if (c >= b)
        return keyFrame;
    const int k = KeyOnFrame(keyFrame);
    const long long h = k >= 0 ? fInterp[k].hold : 0;
    long long f = frame;
    // Frames within the hold stay on the key, and the cycle starts that much later: with key 10
    // and hold 5, frames up to 15 give 10, and frame 16 counts as 11.
    if (h > 0)
        f = b + std::max(0LL, f - b - h);
    if (f <= b)
        return keyFrame;
    // The cycle includes both ends. From 0 to 10 it has 11 frames, so without a hold frame 11
    // gives 0, frame 21 gives 10 and frame 22 gives 0 again.
    return Saturate(c + (f - b - 1) % (b - c + 1));
}

// --- Actions ---

bool AnimChannel::HoldsAction(const AnimChannel& channel) const
{
    // Compares addresses through every level of nesting. Assignment asks this first, since
    // replacing the contents would destroy a source found here.
    for (const AnimChannel* action : fActions)
        if (action == &channel || action->HoldsAction(channel))
            return true;
    return false;
}

void AnimChannel::DeleteAllActions()
{
    while (CountActions() > 0) {
        // The name is copied because DeletePose frees the action that owns the original. The front
        // action is also the first match for its name, so each pass removes exactly that one.
        const PF_String name(ActionAt(0)->fName);
        DeletePose(name.Buffer());
    }
}

void AnimChannel::DeletePose(const char* name)
{
    const int index = FindAction(name);
    if (index < 0)
        return;
    fRefClean = false;
    AnimChannel* action = ActionAt(index);
    // The selection is lifted before the delete, or fActiveAction would point at freed memory; the
    // frame is then evaluated again without the action.
    if (fActiveAction == action) {
        fActiveAction = nullptr;
        SetCurFrame(fCurFrame, kMuteHonoured);
    }
    fActions.erase(fActions.begin() + index);
    delete action;
    for (int i = 0; i < fNumKeys; ++i) {
        InterpSetting& s = fInterp[i];
        if (s.interpMode != INTERP_POSE)
            continue;
        // Pose keys hold indices, so the erase above makes them stale. When action 1 of three is
        // deleted, a key playing 2 is changed to 1, and a key that played 1 becomes an ordinary
        // key in the default mode.
        const int p = InterpSetting::Nearest(s.val1);
        if (p == index) {
            s.interpMode = DefaultMode();
            s.val1 = 0.1f;
            s.val2 = 0.5f;
        } else if (p > index) {
            s.val1 -= 1.0f;
        }
    }
}

void AnimChannel::SetActivePose(const char* name)
{
    fActiveAction = nullptr;
    if (!name || !*name) {
        SetCurFrame(fCurFrame, kMuteHonoured);
        return;
    }
    // Choosing an action does not count as an edit, yet AddKey clears the mark, so it is saved and
    // restored on the paths below.
    const bool clean = fRefClean;
    AnimChannel* action = nullptr;
    const int index = FindAction(name);
    if (index >= 0) {
        action = ActionAt(index);
    } else {
        const int type = ChannelType();
        // Types outside the range, or a channel already at the nesting limit, get no new action,
        // and the channel is left with none active.
        if (type < CHANNEL_VAL || type > CHANNEL_VEC3 || fActionDepth >= kMaxActionNesting) {
            fRefClean = clean;
            SetCurFrame(fCurFrame, kMuteHonoured);
            return;
        }
        action = MakeFresh();
        // MakeFresh knows nothing of the parent, so the depth is set by hand; without it the
        // nesting limit above would not take hold for deeper actions.
        action->fActionDepth = static_cast<uint8_t>(fActionDepth + 1);
        action->fName = name;
        fActions.push_back(action);
    }
    // Must come before fActiveAction is set: the key on frame 0 belongs to this channel, and
    // AddKey would otherwise work on the action.
    AddKey(0);
    fActiveAction = action;
    PrepareAction(action);
    SetCurFrame(fCurFrame, kMuteHonoured);
    fRefClean = clean;
}

// --- Script literal ---

void AnimChannel::ExportHTML5Literal(PF_IoStream* stream, const char* className)
{
    // Writes an object of three parallel arrays, one entry per key in each, from this channel's
    // own keys; actions are left out. The backslash before each line break is JavaScript's line
    // continuation within a string literal.
    ChannelTextIo::WriteText(stream, "{\"_pfType_\":");
    ChannelTextIo::WriteJSQuoteString(stream, className);
    ChannelTextIo::WriteText(stream, ",\\\n\"when\":[");
    for (int i = 0; i < fNumKeys; ++i) {
        if (i > 0)
            ChannelTextIo::WriteText(stream, ",");
        ChannelTextIo::WriteInt(stream, fWhen[i]);
    }
    ChannelTextIo::WriteText(stream, "],\\\n\"val\":[");
    for (int i = 0; i < fNumKeys; ++i) {
        if (i > 0)
            ChannelTextIo::WriteText(stream, ",");
        WriteHTML5Value(stream, i);
    }
    ChannelTextIo::WriteText(stream, "],\\\n\"interp\":[");
    for (int i = 0; i < fNumKeys; ++i) {
        // Of the setting, only mode, hold and the two values go out; interval, stagger, flags and
        // handles do not.
        const InterpSetting& s = fInterp[i];
        ChannelTextIo::WriteText(stream, i > 0 ? ",{\"mode\":" : "{\"mode\":");
        ChannelTextIo::WriteInt(stream, s.interpMode);
        ChannelTextIo::WriteText(stream, ",\"hold\":");
        ChannelTextIo::WriteInt(stream, s.hold);
        ChannelTextIo::WriteText(stream, ",\"val1\":");
        ChannelTextIo::WriteFloat(stream, s.val1);
        ChannelTextIo::WriteText(stream, ",\"val2\":");
        ChannelTextIo::WriteFloat(stream, s.val2);
        ChannelTextIo::WriteText(stream, "}");
    }
    ChannelTextIo::WriteText(stream, "]}");
}

// --- Legacy text block ---

bool AnimChannel::LoadLegacyBlock(PF_IoStream* stream, bool actionsOnly)
{
    // One key remains until a "keys" line replaces it, so a block without that line still loads.
    // With actionsOnly the existing keys are kept.
    if (!actionsOnly)
        fNumKeys = 1;
    fRefClean = false;
    DeleteAllActions();
    fActiveAction = nullptr;
    SetCurFrame(fCurFrame, kMuteHonoured);

    // Refused before the counter goes up, so this exit must not lower it; the loop below leaves by
    // break instead, to reach the decrement.
    if (gLegacyNesting >= kMaxActionNesting) {
        CHANNEL_READ_ERROR(stream);
        ResetAfterFailedRead();
        return false;
    }
    ++gLegacyNesting;
    bool ok = true;
    for (;;) {
        PF_String word;
        if (!ChannelTextIo::ReadWord(stream, &word)) {
            ok = CHANNEL_READ_ERROR(stream);
            break;
        }
        if (word == "[")
            continue;
        // An empty word ends the block just as "]" does. The sections may come in any order, and
        // an unknown word goes to UnknownKeyword, whose result decides whether reading continues.
        if (word.IsEmpty() || word == "]")
            break;
        if (word == "ref")
            ok = ChannelTextIo::ReadBool(stream, &fRefClean) || CHANNEL_READ_ERROR(stream);
        else if (word == "keys")
            ok = ReadLegacyKeys(stream);
        else if (word == "actions")
            ok = ReadLegacyActions(stream);
        else
            ok = ChannelTextIo::UnknownKeyword(stream, word.Buffer());
        if (!ok)
            break;
    }
    --gLegacyNesting;
    if (!ok) {
        ResetAfterFailedRead();
        return false;
    }
    // Streams that are not disk files skip this pass, so their keys stay slot for slot as read.
    if (stream->IsDiskFile())
        MakeKeyframesConsistent(true);
    // Follows the pass above, which can change the key in slot 0.
    MirrorFirstValueIntoActions();
    RefreshValueUnmuted();
    return true;
}

// Counts come from the data: a count that the rest of the stream cannot hold is
// refused before anything is allocated.
bool AnimChannel::ReadLegacyKeys(PF_IoStream* stream)
{
    int count = 0;
    if (!ChannelTextIo::ReadInt(stream, &count))
        return CHANNEL_READ_ERROR(stream);
    // With 80 bytes left, at most 10 keys are believed. Dividing the bytes, rather than
    // multiplying the count, cannot overflow.
    if (count < 0 || count > RemainingBytes(stream) / kMinBytesPerKey)
        return CHANNEL_READ_ERROR(stream);
    // Growing the arrays carries no keys over, so the old count must not stand while they are
    // replaced.
    if (count > fMaxKeys)
        fNumKeys = std::min(fNumKeys, 1);
    ReserveKeysForRead(count);
    // Set before the keys are read, so a failure partway leaves it ahead of the data;
    // LoadLegacyBlock then cuts it back through ResetAfterFailedRead.
    fNumKeys = count;
    const int dims = TextDimensions();
    const bool oldCycles = stream->fVersion <= 15;
    for (int i = 0; i < count; ++i) {
        if (!ChannelTextIo::ReadInt(stream, &fWhen[i]))
            return CHANNEL_READ_ERROR(stream);
        if (!fInterp[i].Load(stream, dims))
            return false;
        if (!ReadValueTokens(stream, i))
            return false;
        InterpSetting& s = fInterp[i];
        if (oldCycles && s.interpMode == INTERP_CYCLE) {
            // Cycles from these versions are shifted by one on a single side: a val2 of 0 becomes
            // 1, while with val2 at -1 it is val1 that drops, from 3 to 2 for example. The limit
            // just below zero lets a tiny negative rounding error count as 0.
            if (s.val2 > -0.000001f)
                s.val2 += 1.0f;
            else
                s.val1 -= 1.0f;
        }
    }
    return true;
}

bool AnimChannel::ReadLegacyActions(PF_IoStream* stream)
{
    int count = 0;
    if (!ChannelTextIo::ReadInt(stream, &count))
        return CHANNEL_READ_ERROR(stream);
    if (count < 0 || count > RemainingBytes(stream) / kMinBytesPerAction)
        return CHANNEL_READ_ERROR(stream);
    for (int i = 0; i < count; ++i) {
        AnimChannel* action = MakeFresh();
        // The cap keeps the depth within the limit and within the byte that stores it.
        action->fActionDepth = static_cast<uint8_t>(std::min(fActionDepth + 1, kMaxActionNesting));
        PrepareAction(action);
        // Joins the list before its name and keys are read, so that after a failure
        // ResetAfterFailedRead finds and deletes it.
        fActions.push_back(action);
        if (!stream->ReadQuoteString(&action->fName))
            return CHANNEL_READ_ERROR(stream);
        if (!action->Load(stream, false, false))
            return false;
    }
    return true;
}

// A failed read leaves one key (slots are always initialised), no actions and no
// active action.
void AnimChannel::ResetAfterFailedRead()
{
    // Comes first because DeleteAllActions walks the keys and evaluates the frame, and slots past
    // the first may be only half read.
    fNumKeys = 1;
    fRefClean = false;
    DeleteAllActions();
    fActiveAction = nullptr;
    SetCurFrame(fCurFrame, kMuteHonoured);
}

void AnimChannel::SaveLegacyBlock(PF_IoStream* stream, bool withActions, bool actionsOnly)
{
    const bool disk = stream->IsDiskFile();
    MirrorFirstValueIntoActions();
    // The number written must match the blocks that follow, so the loop further down applies the
    // same test: a disk file leaves out actions without a duration, other streams keep them all.
    int written = 0;
    for (int i = 0; i < CountActions(); ++i) {
        if (!disk || ActionAt(i)->Duration() > 0)
            ++written;
    }
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, "[\n");
    ChannelTextIo::LevelUp(stream);
    if (!actionsOnly) {
        if (stream->fVersion >= kVersionRefLine) {
            ChannelTextIo::WriteIndent(stream);
            ChannelTextIo::WriteText(stream, fRefClean ? "ref true\n" : "ref false\n");
        }
        ChannelTextIo::WriteIndent(stream);
        ChannelTextIo::WriteText(stream, "keys ");
        ChannelTextIo::WriteInt(stream, fNumKeys);
        ChannelTextIo::WriteText(stream, "\n");
        ChannelTextIo::LevelUp(stream);
        const int dims = TextDimensions();
        for (int i = 0; i < fNumKeys; ++i) {
            ChannelTextIo::WriteIndent(stream);
            ChannelTextIo::WriteInt(stream, fWhen[i]);
            ChannelTextIo::WriteText(stream, " ");
            fInterp[i].Save(stream, dims, this, disk);
            WriteValueTokens(stream, i);
            ChannelTextIo::WriteText(stream, "\n");
        }
        ChannelTextIo::LevelDown(stream);
    }
    if (withActions && written > 0) {
        ChannelTextIo::WriteIndent(stream);
        ChannelTextIo::WriteText(stream, "actions ");
        ChannelTextIo::WriteInt(stream, written);
        ChannelTextIo::WriteText(stream, "\n");
        ChannelTextIo::LevelUp(stream);
        for (int i = 0; i < CountActions(); ++i) {
            AnimChannel* action = ActionAt(i);
            if (disk && action->Duration() <= 0)
                continue;
            ChannelTextIo::WriteIndent(stream);
            stream->WriteQuoteString(action->fName.Buffer());
            ChannelTextIo::WriteText(stream, "\n");
            // withActions is false here, so the block of an action gets no "actions" section of
            // its own.
            action->Save(stream, false, false);
        }
        ChannelTextIo::LevelDown(stream);
    }
    ChannelTextIo::LevelDown(stream);
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, "]\n");
}
