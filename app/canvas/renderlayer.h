#pragma once
#include "pf_layer.h"

class PF_PopupMenu;
class PF_ShortButton;
class PF_Slider;
class PF_TextControl;
class RenderView;

// The content of a render preview window: the picture and the bottom bar with
// its buttons, save menu and zoom controls. The views are the layer's.
class RenderLayer : public PF_Layer {
public:
    RenderLayer();

    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;

    RenderView* fRenderView = nullptr;
    PF_ShortButton* fCacheButton = nullptr;
    PF_PopupMenu* fSavePopup = nullptr;
    PF_ShortButton* fGifButton = nullptr;
    PF_ShortButton* fRestoreButton = nullptr;
    PF_Slider* fZoomSlider = nullptr;
    PF_TextControl* fZoomField = nullptr;
};
