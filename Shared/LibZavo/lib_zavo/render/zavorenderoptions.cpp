/*
 * Makes, copies and destroys the options record of a render run. Copy construction and assignment
 * both go through CopySettings, which lists the members one by one, so a field added to the record
 * reaches copies only once it is listed there too.
 */
#include "zavorenderoptions.h"

#include "pf_baseimage.h"
#include "pf_raster3d.h"

// Defined here, like the destructor, because the unique_ptr members need PF_BaseImage and
// PF_Raster3D complete, and the header only declares them.
ZavoRenderOptions::ZavoRenderOptions() = default;

ZavoRenderOptions::ZavoRenderOptions(const ZavoRenderOptions& other)
{
    // The member initializers have already run, so what CopySettings leaves out starts at its
    // default, for example timesDrawn at 1.
    CopySettings(other);
}

ZavoRenderOptions& ZavoRenderOptions::operator=(const ZavoRenderOptions& other)
{
    // Without this check, self-assignment would free the record's own images and null its
    // secondaryGraphics and psdWriter.
    if (this == &other)
        return *this;
    // Unlike a new copy, the target may already hold these four. The counters particlesDrawn,
    // timesDrawn and transitionsAround are not touched and keep the target's values.
    raster3D.reset();
    layerWorkImage.reset();
    layerWorkImage2.reset();
    auxiliary.reset();
    CopySettings(other);
    return *this;
}

ZavoRenderOptions::~ZavoRenderOptions() = default;

// Everything but what the record owns or what belongs to the source's run.
void ZavoRenderOptions::CopySettings(const ZavoRenderOptions& o)
{
    document = o.document;
    singleLayer = o.singleLayer;
    targetImage = o.targetImage;
    secondaryGraphics = nullptr;
    qualityImage = o.qualityImage;
    useDrawMode = o.useDrawMode;
    antialiasing = o.antialiasing;
    shapeEffects = o.shapeEffects;
    layerEffects = o.layerEffects;
    variableWidths = o.variableWidths;
    halfSize = o.halfSize;
    halfFps = o.halfFps;
    reducedParticles = o.reducedParticles;
    renderMutedChannels = o.renderMutedChannels;
    extraImageQuality = o.extraImageQuality;
    useNTSCColors = o.useNTSCColors;
    dontPremultiply = o.dontPremultiply;
    enableMultithreading = o.enableMultithreading;
    excludeFills = o.excludeFills;
    excludeLines = o.excludeLines;
    excludePatchLayers = o.excludePatchLayers;
    exportLayersIndividually = o.exportLayersIndividually;
    overwriteExistingFiles = o.overwriteExistingFiles;
    exportEntireAnimation = o.exportEntireAnimation;
    animGIF_numColors = o.animGIF_numColors;
    animGIF_dithering = o.animGIF_dithering;
    animGIF_transparency = o.animGIF_transparency;
    animGIF_frameDifferencing = o.animGIF_frameDifferencing;
    exportLayerCompIndex = o.exportLayerCompIndex;
    startFrame = o.startFrame;
    endFrame = o.endFrame;
    frameInc = o.frameInc;
    masterStartFrame = o.masterStartFrame;
    savePath = o.savePath;
    imgFormat = o.imgFormat;
    outputFormat = o.outputFormat;
    bufferPadding = o.bufferPadding;
    renderStyle = o.renderStyle;
    psdWriter = nullptr;
    movieWriter = o.movieWriter;
    videoCodec = o.videoCodec;
    audioCodec = o.audioCodec;
    quality = o.quality;
    depth = o.depth;
    mediaPluginOptions = o.mediaPluginOptions;
    animGIFWriter = o.animGIFWriter;
    renderingForParentMovie = o.renderingForParentMovie;
}
