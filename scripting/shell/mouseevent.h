#pragma once

#include "pf_point.h"
#include "pf_vector2.h"

class ZavoView;

// What a tool's mouse methods get: each canvas view keeps one and fills it
// before every call, so a script that keeps it sees the view's latest event.
struct MouseEvent {
    ZavoView* view = nullptr;
    PF_Point pt;       // view pixels, origin top left
    PF_Point startPt;  // pt at the press that began the drag
    PF_Vector2 vec;    // pt in the current layer's coordinates
    PF_Vector2 drawingVec;
    PF_Vector2 startVec;
    PF_Vector2 drawingStartVec;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
    float penPressure = 0;
    bool doubleClick = false;
    bool eraser = false;

    // The pressure a move reports after `last`: at most 0.05 away from it, in 0..1.
    static float LimitedPressure(float last, float pressure);
};
