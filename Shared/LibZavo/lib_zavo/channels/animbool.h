#pragma once
#include "animchannel.h"

// An on/off property such as visibility. Values are never blended: between keys
// the last key at or before the frame holds; cycle and pose keys still replay
// and play.
class AnimBool : public AnimChannel {
    friend struct ChannelOps;

public:
    using ValueType = bool;

    AnimBool();  // one key at frame 0 holding false
    AnimBool(const AnimBool& other);  // as Clone: no active action
    AnimBool& operator=(const AnimBool& other);
    ~AnimBool() override;

    AnimChannel* Clone() const override;
    int ChannelType() const override { return CHANNEL_BOOL; }
    bool Load(PF_IoStream* stream, bool withActions, bool actionsOnly) override;
    void Save(PF_IoStream* stream, bool withActions, bool actionsOnly) override;
    bool Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly) override;
    void Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly) override;
    void ExportHTML5(PF_IoStream* stream, PF_Message& options) override;
    void SetCurFrame(int frame, handleMuted muted) override;
    void SetCurFrame(int frame, bool reuse, handleMuted muted) override;
    void StoreValue() override;
    void AddKey(int frame) override;
    void Reset(int frame) override;
    void InsertPose(const char* name, int frame) override;
    void AddPose(const char* name, int frame, float weight) override;

    bool GetValue(int frame);  // writes nothing
    // Whether the channel is on now or at a key of its own or of an action:
    // when not, it stays off at every frame, pose keys included.
    bool CanBeOn() const;
    // Whether every frame reads on: each key of its own holds true and no
    // action can show another value.
    bool IsAlwaysOn() const;
    void SetValue(int frame, bool v);
    // The value of key `id`; false, with a console line, outside the keys.
    bool GetValueByID(int id);
    void SetValueByID(int id, bool v);

    bool value;
    bool* fVals;  // fMaxKeys slots, owned; or fFirstVal (see KeysInline)

protected:
    const char* JSONTypeName() const override { return "Bool"; }
    void WriteJSONValue(ZavoDocWriter& writer, int id) override;
    void ReadJSONValues(const ZavoDocReader& reader) override;
    const char* ChannelClassName() const override { return "AnimBool"; }
    AnimChannel* MakeFresh() const override;
    void ResizeValueSlots(int capacity) override;
    void RemoveValueSlot(int id) override;
    void SwapValueSlots(int a, int b) override;
    bool ReadValueTokens(PF_IoStream* stream, int id) override;
    void WriteValueTokens(PF_IoStream* stream, int id) override;
    void MirrorFirstValueIntoActions() override;
    void RefreshValueUnmuted() override;
    void WriteHTML5Value(PF_IoStream* stream, int id) override;

private:
    bool fFirstVal = NewSlotValue();
    static constexpr bool kSplittable = false;
    // After the last key a cycle samples on the key's interval grid.
    static constexpr bool kCycleInterval = true;
    static bool NewSlotValue() { return false; }
    static bool EmptyValue() { return false; }
    static bool CacheOf(bool v) { return v; }
    static bool ValueOfCache(bool v) { return v; }
};
