#pragma once
#include <algorithm>
#include "interpsetting.h"
#include "pf_string.h"
#include "zavoscripthost.h"  // the mark, held by value

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class AnimVal;
class PF_IoStream;
class PF_Message;
class ZavoDocReader;
class ZavoDocWriter;

// Channel type numbers, stored in documents and exposed to scripts.
enum {
    CHANNEL_UNKNOWN = 0,
    CHANNEL_VAL = 1,
    CHANNEL_VEC2 = 2,
    CHANNEL_COLOR = 3,
    CHANNEL_BOOL = 4,
    CHANNEL_STRING = 5,
    CHANNEL_VEC3 = 6,
};

// How SetCurFrame treats the mute flag: 0 honours it (a muted channel shows its
// value at frame 0); any other value ignores it.
enum handleMuted : int {
    kMuteHonoured = 0,
    kMuteIgnored = 1,
};

// The base of every animated property: keys in ascending frame order (one per
// frame), each with an interpolation setting, plus the current frame, the mute and
// reference flags, a name and the named actions. The classes AnimVal, AnimVec2,
// AnimVec3, AnimColor, AnimBool and AnimString add the key values and the cached
// current `value`.
//
// While fActiveAction is set the channel shows and edits that action instead of
// its own keys ("the edited channel"). Evaluating (GetValue) writes nothing,
// actions and pose keys included: a pose key that plays its action from another
// first value, or leads an ended action into the next key, plays a private copy
// of the action. So any number of threads may evaluate one channel at once.
// SetCurFrame stores the cached `value` and is an edit; edits are never safe
// beside reads.
class AnimChannel {
    friend struct ChannelOps;  // the per-class key and evaluation templates

public:
    AnimChannel();
    AnimChannel& operator=(const AnimChannel&) = delete;
    virtual ~AnimChannel();

    virtual AnimChannel* Clone() const = 0;  // owned by the caller
    virtual int ChannelType() const { return CHANNEL_UNKNOWN; }
    // Legacy text block; false with the first failure on the stream's error message.
    virtual bool Load(PF_IoStream* stream, bool withActions, bool actionsOnly);
    virtual void Save(PF_IoStream* stream, bool withActions, bool actionsOnly);
    // JSON channel object, as the next value of the writer or the reader's
    // current object. A writer or reader with a document path is a file one,
    // without a snapshot. Read failures throw the reader's exceptions.
    virtual bool Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly);
    virtual void Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly);
    // Makes this channel a copy of `other` through an in-memory JSON snapshot;
    // unchanged when the snapshot cannot be read.
    void Copy(AnimChannel& other, bool withActions, bool actionsOnly);
    // The JSON key step: "when", then `readValues` (the class's "val"), then "interp".
    void LoadKeys(const ZavoDocReader& reader, const std::function<void()>& readValues);
    // Appends the "actions" entries as new channels of this class.
    void LoadActions(const ZavoDocReader& reader);
    // The channel as a script literal for the web player.
    virtual void ExportHTML5(PF_IoStream* stream, PF_Message& options);
    // Length of the animation in frames.
    virtual int Duration();
    virtual void SetCurFrame(int frame, handleMuted muted);
    // With `reuse`, a channel found constant (one plain key, or muted) skips evaluation.
    virtual void SetCurFrame(int frame, bool reuse, handleMuted muted);
    virtual void StoreValue();  // keys `value` at the current frame
    virtual void AddKey(int frame);
    virtual void Reset(int frame);
    virtual void DeleteKey(int frame);
    virtual void DeleteKeyByID(int id);
    virtual void SwapKeys(int a, int b);
    virtual void InsertPoseByReference(const char* name, int frame);
    virtual void InsertPose(const char* name, int frame);
    virtual void AddPose(const char* name, int frame, float weight);
    virtual void ExpandList();

    // Split dimensions of the vector channels; the other classes are never split.
    virtual void SyncSplitDimensionsBack() {}
    virtual bool AreDimensionsSplit() { return false; }
    virtual AnimVal* DimensionChannel(int) { return nullptr; }

    // Inspection, all on the edited channel.
    int CountKeys() const;
    // The keys of the channel's own timeline, of its actions and of its split
    // dimensions: what a copy of the channel copies.
    long long CountAllKeys() const;
    int GetKeyWhen(int id) const;
    bool HasKey(int frame) const;
    int GetClosestKeyID(int frame) const;
    int GetPrevKeyID(int frame) const;
    bool IsMuted() const { return fMuted; }
    // A channel that never held more than one key keeps it in itself: fWhen,
    // fInterp and the class's fVals point to single slots of the channel, and the
    // arrays of fMaxKeys slots are allocated when a second key comes. fMaxKeys
    // counts as if they were there.
    bool KeysInline() const { return fWhen == &fFirstWhen; }
    AnimChannel* EditedChannel();
    const AnimChannel* EditedChannel() const;

    void Mute(bool on);
    void SetRefClean(bool clean);
    bool IsKeySelected(int frame);
    void SetKeySelected(int frame, bool on);
    bool IsKeySelectedByID(int id);
    void SetKeySelectedByID(int id, bool on);

    void Clear(int frame);
    // Clear on the channel's own keys, whichever action it shows: a clear for
    // good leaves every action's keys alone.
    void ClearOwnKeys(int frame);
    void ClearAfter(int frame);
    void ClearBefore(int frame);
    void SetKeyWhen(int id, int frame);
    void SetKeyWhenNoRestriction(int id, int frame);
    void MakeKeyframesConsistent(bool removeDuplicates);
    // True when MakeKeyframesConsistent(false) would change nothing, provided
    // key `id` alone moved since the keys were last made consistent: it stays
    // between its neighbours and no split dimension keeps keys of its own.
    bool MovedKeyKeepsOrder(int id) const;
    void ExpandGenericsList();

    // Interpolation settings. Frame-addressed calls follow the active action only
    // while the channel's first key is not on the frame; index 0 is always the
    // channel's own first key, which its actions mirror.
    void GetKeyInterp(int frame, InterpSetting& out);
    int GetKeyInterpMode(int frame);
    void GetKeyInterpByID(int id, InterpSetting& out);
    int GetKeyInterpModeByID(int id);
    void SetKeyInterp(int frame, const InterpSetting& s);
    void SetKeyInterp(int frame, int mode, float val1, float val2);
    void SetKeyInterpByID(int id, const InterpSetting& s);
    void SetKeyInterpByID(int id, int mode, float val1, float val2);
    void PrepareDefaultInterp(int frame, InterpSetting& out);
    // The frame at which the motion starting at keyFrame is sampled for `frame`.
    int IntervalTime(int frame, int keyFrame, const InterpSetting& s) const;
    // The frame that a cycle key on keyFrame replays at `frame`.
    int VirtualTime(int frame, int keyFrame, int cycleStart);

    // Actions.
    void SetActivePose(const char* name);  // null or "" returns to the main timeline
    void DeletePose(const char* name);
    int CountActions() const { return static_cast<int>(fActions.size()); }
    // Null outside 0 to CountActions() - 1.
    AnimChannel* ActionAt(int index) const
    {
        return index >= 0 && index < CountActions() ? fActions[static_cast<size_t>(index)] : nullptr;
    }
    int FindAction(const char* name) const;  // -1 when no action bears the name
    const char* ActionName(int index) const
    {
        const AnimChannel* action = ActionAt(index);
        return action ? action->fName.Buffer() : nullptr;
    }
    AnimChannel* ActionByName(const char* name) const { return name ? ActionAt(FindAction(name)) : nullptr; }
    // Whether `channel` is one of this channel's actions or lies inside one.
    bool HoldsAction(const AnimChannel& channel) const;
    // The name of the action the channel follows now; null on its own keys.
    const char* CurrentAction() const { return fActiveAction ? fActiveAction->fName.Buffer() : nullptr; }

    // The key lookup: the last key at or before `frame`, 0 at or before the first.
    // Inline: it runs for every evaluation.
    int FindKey(int frame) const
    {
        const int n = fNumKeys;
        if (n <= 1 || frame <= fWhen[0])
            return 0;
        if (frame >= fWhen[n - 1])
            return n - 1;
        return KeyBefore(frame);
    }
    // FindKey for a frame strictly between the first and the last key: a bisection
    // over the segments, the answer always in [base, base + length).
    int KeyBefore(int frame) const
    {
        const int* base = fWhen;
        size_t length = static_cast<size_t>(fNumKeys - 1);
        while (length > 1) {
            const size_t half = length / 2;
            if (base[half] <= frame)
                base += half;
            length -= half;
        }
        return static_cast<int>(base - fWhen);
    }

    PF_String fName;
    // Owned channels of this class. Most channels have none, and an empty vector
    // costs no allocation.
    std::vector<AnimChannel*> fActions;
    int fMaxKeys;  // the capacity the key arrays grow by (see KeysInline)
    bool fRefClean;
    // How many actions this channel lies inside: 0 for a layer's own channel.
    // Actions nest no deeper than the readers read them, so that the calls
    // that follow the chain of active actions stay within the stack.
    uint8_t fActionDepth = 0;
    // Set once scripts were handed the channel: the model deletes actions and
    // dimension channels that scripts may still hold. Each class's destructor
    // cuts them loose from its whole object.
    ZavoScriptMark fScriptMark;

private:
    InterpSetting fFirstInterp;

public:
    // What evaluating a frame reads and writes comes last, right before each
    // class's current value, key values and first value: a drawing has many
    // channels, most with one key, and evaluating one of those touches one
    // cache line of it, or two, instead of three or four.
    int* fWhen;              // fMaxKeys slots, owned; or the channel's own first slot
    InterpSetting* fInterp;  // fMaxKeys slots, owned; or the channel's own first slot
    AnimChannel* fActiveAction;  // one of fActions, or null; not owned here

private:
    int fFirstWhen = 0;

public:
    bool fMuted;
    int fCurFrame;
    int fAnimatedState;  // -1 unknown, 0 constant, 1 animated
    int fNumKeys;

protected:
    // The type-independent part of a new copy, built straight from `other`
    // without first making and evaluating a fresh channel; no active action.
    AnimChannel(const AnimChannel& other);
    // The type-independent part of copying; the copy has no active action.
    void CopySelf(const AnimChannel& other);
    // The class name used in out-of-range reports.
    virtual const char* ChannelClassName() const { return "AnimChannel"; }
    // Prints "<className>:<method> - out of range" to the script console.
    static void ReportOutOfRange(const char* className, const char* method);
    // A new channel of this class as its constructor makes it; owned by the caller.
    virtual AnimChannel* MakeFresh() const = 0;
    // Gives a new or activated action this channel's evaluation switches.
    virtual void PrepareAction(AnimChannel*) {}
    // For default Bezier handles: how many handle dimensions follow the value (0
    // for colours, booleans and strings) and a component's value at a frame.
    virtual int HandleDimensions() const { return 0; }
    virtual float ComponentAt(int, int) { return 0.0f; }
    // Value slots, moved and grown together with the frames and settings.
    virtual void ResizeValueSlots(int) {}
    virtual void RemoveValueSlot(int) {}
    virtual void SwapValueSlots(int, int) {}
    // Legacy text: handle sets per setting, and the value tokens of one key.
    virtual int TextDimensions() const { return 1; }
    virtual bool ReadValueTokens(PF_IoStream*, int) { return true; }
    virtual void WriteValueTokens(PF_IoStream*, int) {}
    // Every action's first value becomes the channel's first value.
    virtual void MirrorFirstValueIntoActions() {}
    // `value` = the value at the current frame, whatever the mute flag.
    virtual void RefreshValueUnmuted() {}
    // The split dimension channels: their number when the channel itself is split
    // with all of them present, else 0.
    virtual int SplitCount() const { return 0; }
    virtual AnimVal* OwnDimension(int) const { return nullptr; }
    // JSON: the "type" name, one "val" entry, the "val" array, and the "split"
    // dimension channels of the vector classes.
    virtual const char* JSONTypeName() const { return "Channel"; }
    virtual void WriteJSONValue(ZavoDocWriter&, int) {}
    virtual void ReadJSONValues(const ZavoDocReader&) {}
    virtual void ReadJSONSplit(const ZavoDocReader&, bool) {}
    bool LoadJSONObject(const ZavoDocReader& reader, bool withActions, bool actionsOnly);
    void SaveJSONObject(ZavoDocWriter& writer, bool withActions, bool actionsOnly);
    // Reads "val" entry by entry (below fNumKeys) with `readEntry(id)`.
    void ReadJSONValueArray(const ZavoDocReader& reader, const std::function<void(int)>& readEntry);
    // The script literal's value of key `id`.
    virtual void WriteHTML5Value(PF_IoStream*, int) {}

    void ExportHTML5Literal(PF_IoStream* stream, const char* className);
    bool LoadLegacyBlock(PF_IoStream* stream, bool actionsOnly);
    void SaveLegacyBlock(PF_IoStream* stream, bool withActions, bool actionsOnly);
    // Own frames, settings and values; never follow the active action.
    void GrowKeyArrays();  // doubles fMaxKeys
    void MakeRoomForKey();
    // Makes room for `count` keys as a read does: arrays of `count` slots when
    // fMaxKeys is smaller (fresh ones: only the first fNumKeys values are kept),
    // else the arrays of fMaxKeys slots, holding the keys there are.
    void ReserveKeysForRead(int count);
    void RemoveKeySlot(int id);
    void DeleteAllActions();

private:
    AnimChannel* InterpChannelForFrame(int frame);
    AnimChannel* InterpChannelForID(int id);
    int KeyOnFrame(int frame) const;  // -1 when no key lies exactly on the frame
    // The keys before `frame` but the one at 0 go, as deleting them one by one
    // would leave them, in a single pass over the keys.
    void DropKeysBefore(int frame);
    void DeriveBezierHandles(int id, InterpSetting& s);
    // New arrays of `capacity` slots holding the first `keptKeys` frames and
    // settings and the first fNumKeys values; fMaxKeys becomes `capacity`.
    void ReplaceKeyArrays(int capacity, int keptKeys);
    void ReleaseKeyArrays();
    bool ReadLegacyKeys(PF_IoStream* stream);
    bool ReadLegacyActions(PF_IoStream* stream);
    void ResetAfterFailedRead();
    void MoveDimensionKeys(int oldFrame, int frame, bool restricted);
};
