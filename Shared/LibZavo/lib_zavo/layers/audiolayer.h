#pragma once

#include "zavolayer.h"

// A layer that plays a sound file. So far what the layer factory needs: the
// class with its defaults and its name in JSON objects.
class AudioLayer : public ZavoLayer {
public:
    AudioLayer();
    static ZavoLayer* newAudioLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_AUDIO; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;

protected:
    AudioLayer(const AudioLayer& other) = default;
};
