#pragma once
#include "animchannel.h"
#include "pf_colorvector.h"
#include "pf_rgbcolor.h"

// The colour channel: straight r, g, b, a floats per key, blended component by
// component; owners read the current colour as the 8-bit `value`. Cycles are never
// additive here, noise leaves alpha alone, and every component takes the key's
// first Bezier handle pair.
class AnimColor : public AnimChannel {
    friend struct ChannelOps;

public:
    using ValueType = PF_ColorVector;

    AnimColor();  // one key at frame 0 holding opaque black
    AnimColor(const AnimColor& other);  // as Clone: no active action
    AnimColor& operator=(const AnimColor& other);
    ~AnimColor() override;

    AnimChannel* Clone() const override;
    int ChannelType() const override { return CHANNEL_COLOR; }
    bool Load(PF_IoStream* stream, bool withActions, bool actionsOnly) override;
    void Save(PF_IoStream* stream, bool withActions, bool actionsOnly) override;
    bool Load(const ZavoDocReader& reader, bool withActions, bool actionsOnly) override;
    void Save(ZavoDocWriter& writer, bool withActions, bool actionsOnly) override;
    void SetCurFrame(int frame, handleMuted muted) override;
    void SetCurFrame(int frame, bool reuse, handleMuted muted) override;
    void StoreValue() override;  // keys `value` as multiples of 1/255
    void AddKey(int frame) override;
    void Reset(int frame) override;
    void InsertPose(const char* name, int frame) override;
    void AddPose(const char* name, int frame, float weight) override;

    // The value at a frame; writes nothing.
    PF_ColorVector GetValue(int frame);
    void SetValue(int frame, PF_ColorVector c);
    void SetValue(int frame, rgb_color c);  // bytes / 255
    PF_ColorVector GetValueByID(int id);
    void SetValueByID(int id, PF_ColorVector c);
    void SetValueByID(int id, rgb_color c);

    static PF_ColorVector FromBytes(rgb_color c);

    rgb_color value;  // the current colour rounded and limited to bytes
    PF_ColorVector* fVals;  // fMaxKeys slots, owned; or fFirstVal (see KeysInline)

private:
    // Beside the current value and the channel's last members (see fWhen).
    PF_ColorVector fFirstVal = NewSlotValue();

protected:
    const char* JSONTypeName() const override { return "Color"; }
    void WriteJSONValue(ZavoDocWriter& writer, int id) override;
    void ReadJSONValues(const ZavoDocReader& reader) override;
    const char* ChannelClassName() const override { return "AnimColor"; }
    AnimChannel* MakeFresh() const override;
    void ResizeValueSlots(int capacity) override;
    void RemoveValueSlot(int id) override;
    void SwapValueSlots(int a, int b) override;
    bool ReadValueTokens(PF_IoStream* stream, int id) override;
    void WriteValueTokens(PF_IoStream* stream, int id) override;
    void MirrorFirstValueIntoActions() override;
    void RefreshValueUnmuted() override;

private:
    static constexpr int kComponents = 4;
    static constexpr bool kAdditiveCycles = false;
    static constexpr bool kSplittable = false;
    static float Component(const PF_ColorVector& v, int c);
    static void SetComponent(PF_ColorVector& v, int c, float x);
    static int BezierSlot(int) { return 0; }
    static PF_ColorVector NewSlotValue() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static PF_ColorVector EmptyValue() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static rgb_color CacheOf(const PF_ColorVector& v) { return v.AsColorStruct(); }
    static PF_ColorVector ValueOfCache(rgb_color c) { return FromBytes(c); }
    static bool InterpEnabled() { return true; }
    PF_ColorVector AddNoise(const PF_ColorVector& v, float t, const InterpSetting& s) const;
    PF_ColorVector AddNoiseBetween(const PF_ColorVector& v, float t, const InterpSetting& s) const
    {
        return AddNoise(v, t, s);
    }
};
