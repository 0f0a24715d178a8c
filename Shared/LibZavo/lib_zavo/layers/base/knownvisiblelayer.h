#pragma once

class ZavoDoc;
class ZavoLayer;

// While one lives, on its thread, `layer` counts as fully visible to the render's
// check (`IsFullyVisible` with render on, switches not strict, smart bones
// blended) at the document frame current when it was made. A switch layer makes
// one around the child it has just checked and draws: the checks of the layers
// inside that child stop at it instead of walking every ancestor again, which
// would cost the cube of the depth of switch layers inside switch layers.
class KnownVisibleLayer {
public:
    KnownVisibleLayer(const ZavoLayer* layer, const ZavoDoc* doc);
    ~KnownVisibleLayer();
    KnownVisibleLayer(const KnownVisibleLayer&) = delete;
    KnownVisibleLayer& operator=(const KnownVisibleLayer&) = delete;

    // Whether a live one on this thread answers the check of `layer` with these arguments.
    static bool Covers(const ZavoLayer* layer, const ZavoDoc* doc, bool render, bool strictSwitch, int docFrame,
                       bool noSmartBones);

private:
    const ZavoLayer* fLayer;
    const ZavoDoc* fDoc;
    int fDocFrame;
    const KnownVisibleLayer* fOuter;  // the one this one lives inside, or null
};
