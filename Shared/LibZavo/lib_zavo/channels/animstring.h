#pragma once
#include "animchannel.h"

// A text that changes over time, such as a switch layer's active child or a mesh's
// shape order. Texts are never blended, but GetInterp names the two texts a frame
// lies between so an owner can cross-fade.
class AnimString : public AnimChannel {
    friend struct ChannelOps;

public:
    using ValueType = PF_String;

    AnimString();  // one key at frame 0 holding ""
    AnimString(const AnimString& other);  // as Clone: no active action
    AnimString& operator=(const AnimString& other);
    ~AnimString() override;

    AnimChannel* Clone() const override;
    int ChannelType() const override { return CHANNEL_STRING; }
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

    // The text at a frame: one of the keys' texts of the channel or of its
    // actions, valid until the channel is edited.
    const char* GetValue(int frame);
    void SetValue(int frame, const char* text);  // copied; null stores ""
    // The text of key `id`; null, with a console line, outside the keys.
    const char* GetValueByID(int id);
    void SetValueByID(int id, const char* text);  // copied; null stores ""
    // The texts `frame` lies between and the position between them (0 to 1).
    void GetInterp(int frame, PF_String& from, PF_String& to, float& frac);

    PF_String value;
    PF_String* fVals;  // fMaxKeys slots, owned; or fFirstVal (see KeysInline)

protected:
    const char* JSONTypeName() const override { return "String"; }
    void WriteJSONValue(ZavoDocWriter& writer, int id) override;
    void ReadJSONValues(const ZavoDocReader& reader) override;
    const char* ChannelClassName() const override { return "AnimString"; }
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
    PF_String fFirstVal = NewSlotValue();
    static constexpr bool kSplittable = false;
    // After the last key a cycle replays frame by frame, without the interval.
    static constexpr bool kCycleInterval = false;
    static PF_String NewSlotValue() { return PF_String(); }
    static PF_String EmptyValue() { return PF_String(); }
    static PF_String CacheOf(const PF_String& v) { return v; }
    static PF_String ValueOfCache(const PF_String& v) { return v; }
    void PoseRun(int frame, int k, PF_String& from, PF_String& to, float& frac);
};
