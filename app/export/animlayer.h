#pragma once
#include "pf_layer.h"

// The content of the export progress window: the window background under the
// bars and the preview.
class AnimLayer : public PF_Layer {
public:
    using PF_Layer::PF_Layer;
    void InitBackground() override;
};
