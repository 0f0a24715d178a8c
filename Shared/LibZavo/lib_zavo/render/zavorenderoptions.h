#pragma once

#include <memory>

class XGraphics;

// The render style of a render run: fill, line and layer styles.
struct ZavoRenderStyle {
    enum { RS_FILL_NORMAL = 0, RS_FILL_BACKGROUND = 2, RS_FILL_BACKGROUND_SHOWTHROUGH = 3, RS_FILL_CHALK = 7 };
    enum { RS_LINE_NORMAL = 0, RS_LINE_CHALK = 6 };
    enum { RS_LAYER_NORMAL = 0, RS_LAYER_HEAVY_OUTLINE = 1, RS_LAYER_CUTOUT = 2 };
    int fFillStyle = RS_FILL_NORMAL;
    int fLineStyle = RS_LINE_NORMAL;
    int fLayerStyle = RS_LAYER_NORMAL;
    bool fMinimizeRandomness = true;
};

// What the renderer hands every layer it renders. The protocol for one layer
// and frame: needs = PreRender(...); then, unless sub-frame motion blur already
// drew the frame, RenderMe for each of CountRenderPasses() passes, into the
// offscreen when needs is true (with the secondary context taken out), else
// into the target; PostRender after the last pass when needs is true; then the
// caller masks and composites the offscreen with the layer's blend mode.
//
// Each render thread works on its own options.
struct ZavoRenderOptions {
    // Something the renderer keeps with the options; deleted with them.
    struct Auxiliary {
        virtual ~Auxiliary() = default;
    };

    bool layerEffects = true;
    bool antialiasing = true;
    bool useDrawMode = false;
    bool excludePatchLayers = false;
    bool excludeFills = false;  // vector layers render their lines only
    bool excludeLines = false;  // vector layers render without their lines
    int bufferPadding = 0;  // pixels an offscreen may exceed the target on every side
    ZavoRenderStyle* renderStyle = nullptr;  // not owned; null in most runs
    void* psdWriter = nullptr;               // the layered-PSD writer while one writes layers; not owned
    XGraphics* secondaryGraphics = nullptr;  // not owned
    std::unique_ptr<Auxiliary> auxiliary;
};
