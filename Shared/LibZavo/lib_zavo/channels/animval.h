#pragma once
#include "animchannel.h"

// The float channel: angles, scales, opacities, blur amounts, line widths, bone and
// switch indices.
// Final, so that calls through the pointers a curve keeps to its channels go
// straight to these methods.
class AnimVal final : public AnimChannel {
    friend struct ChannelOps;

public:
    using ValueType = float;

    AnimVal();  // one key at frame 0 holding 0
    AnimVal(const AnimVal& other);  // as Clone: no active action
    AnimVal& operator=(const AnimVal& other);
    ~AnimVal() override;

    AnimChannel* Clone() const override;
    int ChannelType() const override { return CHANNEL_VAL; }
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

    // The value at a frame; writes nothing (an action played with another first
    // or one more key plays as a private copy).
    float GetValue(int frame);
    void SetValue(int frame, float v);
    float GetValueByID(int id);
    void SetValueByID(int id, float v);

    // Off: between keys the left key's value holds, whatever the mode (for
    // channels whose values are indices). Passed on to every action.
    void EnableInterpolation(bool on);

    // Rescalings for documents of older versions: blur amounts and line widths.
    void ConvertOldBlurToNew();
    void ConvertNewBlurToOld();
    void ConvertOldWidthToNew(float scale);
    void ConvertNewWidthToOld(float scale);

    float value;
    float* fVals;  // fMaxKeys slots, owned; or fFirstVal (see KeysInline)

private:
    // Beside the current value and the channel's last members (see fWhen).
    float fFirstVal = NewSlotValue();

public:
    bool fInterpEnabled;
    float fTempValue = 0.0f;  // value remembered before an interactive move

protected:
    const char* JSONTypeName() const override { return "Val"; }
    void WriteJSONValue(ZavoDocWriter& writer, int id) override;
    void ReadJSONValues(const ZavoDocReader& reader) override;
    const char* ChannelClassName() const override { return "AnimVal"; }
    AnimChannel* MakeFresh() const override;
    void PrepareAction(AnimChannel* action) override;
    int HandleDimensions() const override { return 3; }
    float ComponentAt(int frame, int) override { return GetValue(frame); }
    void ResizeValueSlots(int capacity) override;
    void RemoveValueSlot(int id) override;
    void SwapValueSlots(int a, int b) override;
    bool ReadValueTokens(PF_IoStream* stream, int id) override;
    void WriteValueTokens(PF_IoStream* stream, int id) override;
    void MirrorFirstValueIntoActions() override;
    void RefreshValueUnmuted() override;
    void WriteHTML5Value(PF_IoStream* stream, int id) override;

private:
    static constexpr int kComponents = 1;
    static constexpr bool kAdditiveCycles = true;
    static constexpr bool kSplittable = false;
    static float Component(float v, int) { return v; }
    static void SetComponent(float& v, int, float x) { v = x; }
    static int BezierSlot(int) { return 0; }
    static float NewSlotValue() { return 0.0f; }
    static float EmptyValue() { return 0.0f; }
    static float CacheOf(float v) { return v; }
    static float ValueOfCache(float v) { return v; }
    bool InterpEnabled() const { return fInterpEnabled; }
    float AddNoise(float v, float t, const InterpSetting& s);
    float AddNoiseBetween(float b, float t, const InterpSetting& s);
    float NoiseDepth(float divisor) const;
    template <typename Map>
    void MapValues(Map map);
};
