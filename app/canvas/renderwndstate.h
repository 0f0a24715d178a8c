#pragma once
#include "pf_point.h"

class ZavoDoc;

// What the last render preview window of a document window left behind, so
// that the next preview of the same document opens with the same shape, zoom
// and pan. Held by the document window, which clears it when a document closes.
struct RenderWndState {
    bool valid = false;
    int contentWidth = 0;
    int contentHeight = 0;
    float zoom = 1.0f;
    PF_Point pan;  // picture pixels
    int docWidth = 0;
    int docHeight = 0;
    const ZavoDoc* doc = nullptr;  // compared only, never used
};
