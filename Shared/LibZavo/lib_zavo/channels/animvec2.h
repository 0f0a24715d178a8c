#pragma once
#include "animchannel.h"
#include "pf_vector2.h"

// The channel of 2D values, such as a mesh point's animated position. It can be
// split into one float channel per dimension, each with keys of its own.
class AnimVec2 : public AnimChannel {
    friend struct ChannelOps;
    friend struct SplitOps;

public:
    using ValueType = PF_Vector2;

    AnimVec2();  // one key at frame 0 holding (0, 0)
    AnimVec2(const AnimVec2& other);  // as Clone: no active action
    AnimVec2& operator=(const AnimVec2& other);
    ~AnimVec2() override;

    AnimChannel* Clone() const override;
    int ChannelType() const override { return CHANNEL_VEC2; }
    bool Load(PF_IoStream* stream, bool withActions, bool actionsOnly) override;
    void Save(PF_IoStream* stream, bool withActions, bool actionsOnly) override;
    bool Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly) override;
    void Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly) override;
    void ExportHTML5(PF_IoStream* stream, PF_Message& options) override;
    int Duration() override;
    void SetCurFrame(int frame, handleMuted muted) override;
    void SetCurFrame(int frame, bool reuse, handleMuted muted) override;
    void StoreValue() override;
    void AddKey(int frame) override;
    void Reset(int frame) override;
    void InsertPoseByReference(const char* name, int frame) override;
    void InsertPose(const char* name, int frame) override;
    void AddPose(const char* name, int frame, float weight) override;

    // The value at a frame; writes nothing.
    PF_Vector2 GetValue(int frame);
    void SetValue(int frame, PF_Vector2 v);
    // The channel's own keys, also while split.
    PF_Vector2 GetValueByID(int id);
    void SetValueByID(int id, PF_Vector2 v);

    void SplitDimensions(bool split);
    void SyncSplitDimensionsBack() override;
    bool AreDimensionsSplit() override;
    AnimVal* DimensionChannel(int d) override;  // still owned by the channel

    PF_Vector2 value;
    PF_Vector2* fVals;  // fMaxKeys slots, owned; or fFirstVal (see KeysInline)

private:
    // Beside the current value and the channel's last members (see fWhen).
    PF_Vector2 fFirstVal = NewSlotValue();

public:
    bool fSplit;
    AnimVal* fDimX;  // owned; null unless split
    AnimVal* fDimY;  // owned; null unless split

protected:
    const char* JSONTypeName() const override { return "Vec2"; }
    void WriteJSONValue(ZavoDocWriter& writer, int id) override;
    void ReadJSONValues(const ZavoDocReader& reader) override;
    void ReadJSONSplit(const ZavoDocReader& reader, bool withActions) override;
    const char* ChannelClassName() const override { return "AnimVec2"; }
    AnimChannel* MakeFresh() const override;
    int HandleDimensions() const override { return 2; }
    float ComponentAt(int frame, int c) override { return Component(GetValue(frame), c); }
    void ResizeValueSlots(int capacity) override;
    void RemoveValueSlot(int id) override;
    void SwapValueSlots(int a, int b) override;
    int TextDimensions() const override { return 2; }
    bool ReadValueTokens(PF_IoStream* stream, int id) override;
    void WriteValueTokens(PF_IoStream* stream, int id) override;
    void MirrorFirstValueIntoActions() override;
    void RefreshValueUnmuted() override;
    int SplitCount() const override;
    AnimVal* OwnDimension(int d) const override;
    void WriteHTML5Value(PF_IoStream* stream, int id) override;

private:
    static constexpr int kComponents = 2;
    static constexpr bool kAdditiveCycles = true;
    static constexpr bool kSplittable = true;
    static float Component(const PF_Vector2& v, int c) { return c == 0 ? v.x : v.y; }
    static void SetComponent(PF_Vector2& v, int c, float x) { (c == 0 ? v.x : v.y) = x; }
    static int BezierSlot(int c) { return c; }
    static PF_Vector2 NewSlotValue() { return PF_Vector2(); }
    static PF_Vector2 EmptyValue() { return PF_Vector2(); }
    static PF_Vector2 CacheOf(const PF_Vector2& v) { return v; }
    static PF_Vector2 ValueOfCache(const PF_Vector2& v) { return v; }
    static bool InterpEnabled() { return true; }
    PF_Vector2 AddNoise(const PF_Vector2& v, float t, const InterpSetting& s) const;
    PF_Vector2 AddNoiseBetween(const PF_Vector2& v, float t, const InterpSetting& s) const { return AddNoise(v, t, s); }
    AnimVal*& DimSlot(int d) { return d == 0 ? fDimX : fDimY; }
    void DeleteDimensions();
};
