#pragma once
#include "heldlayer.h"
#include "pf_string.h"

class M_Shape;
class M_Style;
class ZavoDoc;
class ZavoLayer;

// The style a modal settings dialog of the style panel writes to, found again
// before each write. While the dialog runs, the layers panel or a script may
// delete the shape (or its whole layer) or the document style that holds it.
// A shape's own style is held by its drawing layer's id and the shape; a
// document style by its UUID; the defaults for new shapes never go.
class HeldStyle {
public:
    HeldStyle() = default;
    // `shape` is the edited shape of `layer`, or null when `style` is no
    // shape's own style.
    HeldStyle(ZavoDoc* doc, const ZavoLayer* layer, const M_Shape* shape, M_Style* style);

    // Null once the style has left the document.
    M_Style* Get() const;

private:
    ZavoDoc* fDoc = nullptr;            // not owned
    HeldLayer fLayer;                   // the shape's layer
    const M_Shape* fShape = nullptr;    // compared only, never reached through
    M_Style* fFixed = nullptr;          // a style that outlives the document's changes
    PF_String fUUID;                    // a document style's
};
