#pragma once
#include "pf_layer.h"

// The layer of every floating panel's window: Tab moves the focus between the
// panel's controls.
class TabbingLayer : public PF_Layer {
public:
    explicit TabbingLayer(unsigned int followFlags) : PF_Layer(followFlags) {}
    bool TabAdvance() override { return true; }
};
