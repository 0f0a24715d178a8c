#pragma once

#include "pf_path.h"             // held by value
#include "pf_string.h"           // held by value
#include "zavoexportformat.h"    // held by value

#include <memory>

class PF_AnimGIFWriter;
class PF_BaseImage;
class PF_MovieWriter;
class PF_Raster3D;
class XGraphics;
class ZavoDoc;
class ZavoLayer;

// The render style of a render run: fill, line and layer styles.
struct ZavoRenderStyle {
    enum {
        RS_FILL_NORMAL = 0,
        RS_FILL_NONE = 1,
        RS_FILL_BACKGROUND = 2,
        RS_FILL_BACKGROUND_SHOWTHROUGH = 3,
        RS_FILL_CRAYON = 4,
        RS_FILL_HATCHED = 5,
        RS_FILL_PEN = 6,
        RS_FILL_CHALK = 7
    };
    enum {
        RS_LINE_NORMAL = 0,
        RS_LINE_NONE = 1,
        RS_LINE_BLACK = 2,
        RS_LINE_SKETCHY = 3,
        RS_LINE_CRAYON = 4,
        RS_LINE_PEN = 5,
        RS_LINE_CHALK = 6
    };
    enum { RS_LAYER_NORMAL = 0, RS_LAYER_HEAVY_OUTLINE = 1, RS_LAYER_CUTOUT = 2 };
    int fFillStyle = RS_FILL_NORMAL;
    int fLineStyle = RS_LINE_NORMAL;
    int fLayerStyle = RS_LAYER_NORMAL;
    bool fMinimizeRandomness = true;
};

// Everything a render or export run needs: what to render, into which image,
// over which frames, with which quality switches and to which output. Callers
// construct one, give it the defaults with ZavoRenderMgr::InitRenderOptions,
// fill it and hand it to a render manager.
//
// What the renderer hands every layer it renders. The protocol for one layer
// and frame: needs = PreRender(...); then, unless sub-frame motion blur already
// drew the frame, RenderMe for each of CountRenderPasses() passes, into the
// offscreen when needs is true (with the secondary context taken out), else
// into the target; PostRender after the last pass when needs is true; then the
// caller masks and composites the offscreen with the layer's blend mode.
//
// Each render thread works on its own options. A copy shares what the record
// does not own (document, images, writers) but never what it owns: the 3D
// raster, the work images and the auxiliary start empty in the copy, and so do
// the secondary drawing context and the PSD file of the frame being written,
// which belong to the run of the source record.
struct ZavoRenderOptions {
    // Something the renderer keeps with the options; deleted with them.
    struct Auxiliary {
        virtual ~Auxiliary() = default;
    };

    ZavoRenderOptions();
    ZavoRenderOptions(const ZavoRenderOptions& other);
    ZavoRenderOptions& operator=(const ZavoRenderOptions& other);
    ~ZavoRenderOptions();

    ZavoDoc* document = nullptr;              // not owned
    ZavoLayer* singleLayer = nullptr;         // render this layer alone; not owned
    PF_BaseImage* targetImage = nullptr;      // each frame is rendered into it; not owned
    XGraphics* secondaryGraphics = nullptr;   // optional second drawing context; not owned
    PF_BaseImage* qualityImage = nullptr;     // work image of extra image quality; not owned
    std::unique_ptr<PF_Raster3D> raster3D;    // made by 3D layers on first use; owned

    bool useDrawMode = false;
    bool antialiasing = true;
    bool shapeEffects = true;
    bool layerEffects = true;
    bool variableWidths = false;
    bool halfSize = false;
    bool halfFps = false;
    bool reducedParticles = false;
    bool renderMutedChannels = true;
    bool extraImageQuality = true;
    bool useNTSCColors = false;
    bool dontPremultiply = false;
    bool enableMultithreading = true;
    bool excludeFills = false;
    bool excludeLines = false;
    bool excludePatchLayers = false;
    bool exportLayersIndividually = false;
    bool overwriteExistingFiles = false;
    bool exportEntireAnimation = false;
    int animGIF_numColors = 256;
    bool animGIF_dithering = true;
    bool animGIF_transparency = false;
    bool animGIF_frameDifferencing = true;
    int exportLayerCompIndex = -1;
    int startFrame = 0;
    int endFrame = 0;  // inclusive
    int frameInc = 1;
    int masterStartFrame = 0;  // first frame of the whole run; numbers half-rate frames
    PF_Path savePath;
    int imgFormat = 0;  // -1 in a render thread whose frames go to its parent's movie or GIF
    ZavoExportFormat outputFormat;
    int bufferPadding = 0;                   // pixels an offscreen may exceed the target on every side
    ZavoRenderStyle* renderStyle = nullptr;  // the document's; not owned; null in most runs
    std::unique_ptr<PF_BaseImage> layerWorkImage;   // made by patch layers on first use; owned
    std::unique_ptr<PF_BaseImage> layerWorkImage2;  // made by layers on first use; owned
    void* psdWriter = nullptr;                      // the PF_PsdWriter of the frame being written; not owned
    PF_MovieWriter* movieWriter = nullptr;          // not owned
    PF_String videoCodec;
    PF_String audioCodec;
    int quality = 3;
    int depth = 24;
    PF_String mediaPluginOptions;
    PF_AnimGIFWriter* animGIFWriter = nullptr;  // not owned
    bool renderingForParentMovie = false;       // frames for another manager's movie or GIF
    std::unique_ptr<Auxiliary> auxiliary;
    // A frame draws at most this many particles, those of particle layers
    // inside particle layers included: every level multiplies their number.
    static constexpr long long kMaxParticlesPerFrame = 1000000;
    long long particlesDrawn = 0;  // in the frame being rendered; each frame starts at 0
    // A layer inside a motion-blurred group draws its own motion blur in every
    // moment of the group's, and a particle layer's template in every particle,
    // so each level multiplies the moments: with those around it, a motion blur
    // draws at most this many, and none where that leaves room for one only.
    static constexpr int kMaxNestedMotionBlurMoments = 1024;
    int timesDrawn = 1;  // the layers being drawn, in the moments and particles around them
    // A switch layer's transition renders its outgoing and its incoming child,
    // each with the transitions inside it: every level doubles the children
    // rendered, so transitions inside this many others render no transition.
    static constexpr int kMaxNestedTransitions = 4;
    int transitionsAround = 0;  // the transitions under way around the layer being rendered

private:
    void CopySettings(const ZavoRenderOptions& other);
};
