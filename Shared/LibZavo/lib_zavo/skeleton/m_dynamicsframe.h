#pragma once

#include "m_wind.h"
#include "pf_matrix.h"

// What a bone layer's frame evaluation hands to the dynamics step of its
// skeleton: the frames involved, the time step, the layer's transform and wind.
class M_DynamicsFrame {
public:
    int fDocFrame = 0;        // the document frame being evaluated
    int fLocalFrame = 0;      // its local frame
    int fRequestedFrame = 0;  // local frame the caller asked for (differs while catching up)
    int fLayerFrame = 0;      // the layer's current local frame: the one evaluated before
    int fStartFrame = 1;      // the document's start frame
    float fTimeStep = 0.041666668f;  // 1 / frame rate; 1/24 without a document
    float fWindTime = 0.0f;          // document frame / frame rate; 0 without a document
    bool fLayerHasFlip = false;      // the wind direction turns by pi
    PF_Matrix fLayerTransform;       // the layer's full transform at the document frame
    M_Wind fWind;
};
