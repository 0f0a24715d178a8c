#pragma once
#include "pf_layer.h"

class AudioLevelView;
class PF_Button;
class PF_CheckBox;
class PF_DynamicText;
class PF_PopupMenu;
class PF_ShortButton;
class PF_Slider;

// The content of the audio recording window: its ten widgets, which the
// window builds and drives.
class AudioRecordingLayer : public PF_Layer {
public:
    AudioRecordingLayer();
    ~AudioRecordingLayer() override;

    void InitBackground() override;

    PF_PopupMenu* fDevicePopup = nullptr;  // all in the layer's tree
    AudioLevelView* fMeter = nullptr;
    PF_Button* fRecordButton = nullptr;
    PF_Button* fPlayButton = nullptr;
    PF_ShortButton* fResetButton = nullptr;
    PF_ShortButton* fAddButton = nullptr;
    PF_DynamicText* fRecordTime = nullptr;
    PF_DynamicText* fPlayTime = nullptr;
    PF_Slider* fPitchSlider = nullptr;
    PF_CheckBox* fSyncBox = nullptr;
};
