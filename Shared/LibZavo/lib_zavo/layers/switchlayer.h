#pragma once

#include "animstring.h"
#include "bonelayer.h"
#include "pf_path.h"

// A bone layer that shows one of its children at a time, named by its switch
// channel. So far what the layer factory needs: the class with its defaults,
// its children and its name in JSON objects.
class SwitchLayer : public BoneLayer {
public:
    static ZavoLayer* newSwitchLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_SWITCH; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    AnimString* SwitchKeys() override { return &fSwitchValues; }

    PF_Path fSwitchDataPath;        // the switch data source; empty when none
    AnimString fSwitchValues;       // at each frame the name of the child shown
    bool fSwitchInterpolation = false;
    bool fFrameByFrame = false;
    int fPreviewAlignment = 0;
    int fActiveChildIndex = -1;     // cached; -1 none

protected:
    SwitchLayer() = default;
    SwitchLayer(const SwitchLayer& other) = default;
};
