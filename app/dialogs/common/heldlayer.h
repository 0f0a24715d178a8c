#pragma once
#include "pf_string.h"

class ZavoDoc;
class ZavoLayer;

// A layer a dialog works on, found again by its id each time it is wanted.
// Floating panels, scripts and timers keep changing the document while a
// modal dialog runs, so the layer may be gone (or another one may live at its
// address) by the time the dialog acts on it; the document itself may have
// been closed from the floating tabs.
class HeldLayer {
public:
    HeldLayer() = default;
    HeldLayer(ZavoDoc* doc, const ZavoLayer* layer);

    // Null once the layer has left the document, or the document it was
    // open in has closed (or nothing was held).
    ZavoLayer* Get() const;
    // A layer was given, whether or not it is still there.
    bool Holds() const { return !fUUID.IsEmpty(); }

private:
    ZavoDoc* fDoc = nullptr;  // not owned
    const ZavoLayer* fLayer = nullptr;  // its address, trusted only while the document holds it
    bool fDocWasOpen = false;  // in a window when held: it is freed once it closes
    PF_String fUUID;
};
