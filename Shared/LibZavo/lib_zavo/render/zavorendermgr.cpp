#include "zavorendermgr.h"

#include "ffmpegwriter.h"
#include "particlelayer.h"
#include "pf_animgifwriter.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_moviewriter.h"
#include "pf_psdwriter.h"
#include "pf_raster3d.h"
#include "pf_siblingtemporaryfile_p.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoexport.h"
#include "zavolayer.h"
#include "zavorenderdocument.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>

struct ZavoRenderMgr::Buffers {
    PF_BaseImage draw;        // the drawing context's image while a margin is used
    PF_BaseImage layer;       // a layer's own image while it renders through it
    PF_BaseImage moments;     // a Photoshop frame's layer's motion blur, frame-sized
    PF_BaseImage pass;        // handed to every layer call
    PF_BaseImage firstView;   // the first view of a stereo frame
    PF_BaseImage pixelation;  // the reduced frame of document pixelation
    PF_RandomNumberGenerator layerRandom;  // as a layer saved on its own began its first view
};

namespace {

ZavoRenderDocument& Documents()
{
    return ZavoRenderDocument::Get();
}

void ForEachPixel(const PF_image* image, void (*apply)(uint8_t* argb))
{
    for (int y = 0; y < image->fHeight; ++y) {
        uint8_t* p = image->fPixels + static_cast<size_t>(y) * image->fRowBytes;
        for (int x = 0; x < image->fWidth; ++x, p += 4)
            apply(p);
    }
}

// Broadcast-safe levels: 0..255 becomes 16..235.
void LimitToNTSC(uint8_t* p)
{
    for (int c = 1; c < 4; ++c)
        p[c] = static_cast<uint8_t>(std::lround(p[c] / 255.0 * 219.0 + 16.0));
}

// The part of a padded image that lies over the target.
PF_image CropPadding(const PF_image& image, int padding, int width, int height)
{
    PF_image view = image;
    view.fPixels += static_cast<size_t>(padding) * image.fRowBytes + static_cast<size_t>(padding) * 4;
    view.fWidth = std::min(width, image.fWidth - 2 * padding);
    view.fHeight = std::min(height, image.fHeight - 2 * padding);
    view.fHiRes = nullptr;
    return view;
}

// Written beside the target and moved over it once complete; through a link the
// frame replaces the file the link names, and the link stays.
bool WriteSvgFrame(ZavoDoc* doc, const char* path, PF_String* failure)
{
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    FILE* file = temporary.IsOpen() ? temporary.OpenStream("w") : nullptr;
    return file && Documents().ExportSVG(doc, file, failure) && temporary.TakeModeOf(target) && temporary.FlushAndClose() &&
           temporary.MoveOver(target, true);
}

bool EnsureImage(PF_BaseImage& image, int width, int height)
{
    if (image.fPixels && image.fWidth == width && image.fHeight == height && image.fDepth == 32)
        return true;
    return image.Initialize(width, height, 32) == PF_BaseImage::kOK && image.fPixels;
}

}  // namespace

ZavoRenderMgr::ZavoRenderMgr()
    : fBuffers(std::make_unique<Buffers>()), fGraphics(std::make_unique<XGraphics>())
{
    if (!PF_ImageOps::gAlphaInit)
        PF_ImageOps::InitAlphaTables();
}

// The record is touched only while a Photoshop frame is open: a caller may
// let its record go before the manager once the run has ended.
ZavoRenderMgr::~ZavoRenderMgr()
{
    if (fPsd && fOptions && fOptions->psdWriter == fPsd.get())
        fOptions->psdWriter = nullptr;
}

void ZavoRenderMgr::InitRenderOptions(ZavoRenderOptions* o)
{
    o->document = nullptr;
    o->singleLayer = nullptr;
    o->targetImage = nullptr;
    o->secondaryGraphics = nullptr;
    o->qualityImage = nullptr;
    o->raster3D.reset();
    o->useDrawMode = false;
    o->antialiasing = true;
    o->shapeEffects = true;
    o->layerEffects = true;
    o->variableWidths = false;
    o->halfSize = false;
    o->halfFps = false;
    o->reducedParticles = false;
    o->renderMutedChannels = true;
    o->extraImageQuality = true;
    o->useNTSCColors = false;
    o->dontPremultiply = false;
    o->enableMultithreading = true;
    o->excludeFills = false;
    o->excludeLines = false;
    o->excludePatchLayers = false;
    o->exportLayersIndividually = false;
    o->overwriteExistingFiles = false;
    o->animGIF_numColors = 256;
    o->animGIF_dithering = true;
    o->animGIF_transparency = false;
    o->animGIF_frameDifferencing = true;
    o->exportLayerCompIndex = -1;
    o->startFrame = 0;
    o->endFrame = 0;
    o->frameInc = 1;
    o->masterStartFrame = 0;
    o->savePath = PF_Path();
    o->imgFormat = 0;
    o->outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    o->bufferPadding = 0;
    o->layerWorkImage.reset();
    o->layerWorkImage2.reset();
    o->psdWriter = nullptr;
    o->movieWriter = nullptr;
    o->videoCodec = "";
    o->audioCodec = "";
    o->quality = 3;
    o->depth = 24;
    o->animGIFWriter = nullptr;
    o->renderingForParentMovie = false;
}

void ZavoRenderMgr::SetOptions(ZavoRenderOptions* options)
{
    fOptions = options;
    if (options->halfFps)
        options->frameInc = 2;
    options->masterStartFrame = options->startFrame;
    fFrame = options->startFrame;
    fMovieFrame = options->startFrame;
    fNewFrame = true;
}

float ZavoRenderMgr::PercentDone(int)
{
    if (!fOptions)
        return 0.0f;
    return FractionDone(fFrame.load(), fOptions->startFrame, fOptions->endFrame);
}

float ZavoRenderMgr::PercentMovieDone()
{
    if (!fOptions)
        return 0.0f;
    return FractionDone(fMovieFrame, fOptions->startFrame, fOptions->endFrame);
}

// A layer whose drawing throws (an allocation a damaged document asks for and
// the system refuses, say) fails the run with its place, as on the render
// threads, instead of ending the program from whichever thread renders.
bool ZavoRenderMgr::Tick()
{
    try {
        return Step();
    } catch (const std::exception& e) {
        Fail(kErrDrawing, e.what(), fDrawing);
    } catch (...) {
        Fail(kErrDrawing, "the drawing stopped with an unknown exception", fDrawing);
    }
    return false;
}

bool ZavoRenderMgr::Step()
{
    if (!fOptions || !fOptions->document || !fOptions->targetImage)
        return false;
    if (fFirstTick)
        FirstTick();
    if (fNewFrame && !BeginFrame()) {
        Fail(kErrNoBuffers, "the frame's images could not be made");
        return false;
    }
    fLayerJustFinished = false;
    if (!LayerStep())
        return fOptions->exportLayersIndividually && fLayerJustFinished ? FinishLayerFile() : true;
    return FinishFrame();
}

// A layer saved on its own is a frame of its own: in stereo it is drawn for
// both views, and its file holds them combined as a whole frame's are.
bool ZavoRenderMgr::FinishLayerFile()
{
    if (fStereoView == 0)
        return DrawLayerForSecondView();
    if (!OutputViews())
        return false;
    if (fStereoView == 2) {
        fStereoView = 0;
        Documents().SetRenderView(fOptions->document, 1);
    }
    RestartTarget();
    return true;
}

bool ZavoRenderMgr::DrawLayerForSecondView()
{
    if (!KeepFirstView())
        return false;
    fStereoView = 1;
    Documents().SetRenderView(fOptions->document, 2);
    fPassIndex = 0;
    fLayerPreRendered = false;
    // Brush jitter repeats in both views.
    fGraphics->fRandom = fBuffers->layerRandom;
    RestartTarget();
    return true;
}

void ZavoRenderMgr::RestartTarget()
{
    ClearTarget();
    if (fOptions->raster3D)
        fOptions->raster3D->ClearDepth();
    fGraphics->BeginDraw();
}

bool ZavoRenderMgr::KeepFirstView()
{
    if (!EnsureImage(fBuffers->firstView, fOptions->targetImage->fWidth, fOptions->targetImage->fHeight)) {
        Fail(kErrNoBuffers, "the first view of the stereo frame could not be kept");
        return false;
    }
    PF_ImageOps::Blit(fOptions->targetImage, &fBuffers->firstView, 0, 0);
    return true;
}

void ZavoRenderMgr::KeepFramesWhole(ZavoRenderOptions* o)
{
    if (o->movieWriter || o->animGIFWriter || o->outputFormat.IsEqual("Image|PSD") ||
        o->outputFormat.IsEqual("Movie|SVG"))
        o->exportLayersIndividually = false;
}

void ZavoRenderMgr::FirstTick()
{
    fFirstTick = false;
    ZavoRenderOptions* o = fOptions;
    KeepFramesWhole(o);
    ZavoDoc* doc = o->document;
    o->renderStyle = Documents().RenderStyle(doc);
    if (!Documents().Antialiasing(doc))
        o->antialiasing = false;
    fStereoView = Documents().StereoMode(doc) != 0 && Documents().StereoSeparation(doc) > 0.0f ? 0 : -1;
}

bool ZavoRenderMgr::BeginFrame()
{
    ZavoRenderOptions* o = fOptions;
    ZavoDoc* doc = o->document;
    fNewFrame = false;
    fLayerCounter = 0;
    fDrawing = nullptr;
    fFinishedLayer = nullptr;
    o->particlesDrawn = 0;
    if (o->outputFormat.IsEqual("Image") && !o->renderingForParentMovie) {
        const PF_String extension = o->outputFormat.Extension();
        o->dontPremultiply = PF_ImageIo::DoesSaveFormatSupportAlpha(("frame." + extension).Buffer());
        if (extension == "psd") {
            o->dontPremultiply = true;
            Documents().SetStereo(doc, 0, -1.0f);
            fStereoView = -1;
        }
    }
    ClearTarget();
    if (o->raster3D)
        o->raster3D->ClearDepth();
    BringDocumentForward(fFrame.load());
    if (!MakeBuffers())
        return false;
    fLayerIndex = 0;
    fPassIndex = 0;
    fLayerPreRendered = false;
    fLayerImageForPsd = false;
    fMomentsForPsd = false;
    if (fStereoView == 2)
        fStereoView = 0;
    if (fStereoView >= 0)
        Documents().SetRenderView(doc, fStereoView == 0 ? 1 : 2);
    if (o->outputFormat.IsEqual("Image|PSD"))
        OpenPsdFrame();
    fGraphics->fRandom.Seed(static_cast<unsigned>(Documents().CurrentFrame(doc)));
    fGraphics->BeginDraw();
    return true;
}

// Forward only. Where something simulates, one frame at a time, so that it
// sees every frame: a layer script may send the document on, and the steps go
// on from there, or back, and they end there; from far back they start over
// within a million frames of the frame, fewer for a particle crowd, whose
// steps are kept within what a particle layer's own walk may cost (its
// particles start over there as on a jump). Where nothing does, the frames on
// the way would be evaluated for nothing, and the document goes straight there.
void ZavoRenderMgr::BringDocumentForward(int frame)
{
    ZavoDoc* doc = fOptions->document;
    const bool renderMuted = fOptions->renderMutedChannels;
    const int64_t current = Documents().CurrentFrame(doc);
    if (frame > current + 1 && !Documents().DependsOnEarlierFrames(doc)) {
        Documents().SetCurFrame(doc, frame, renderMuted);
        return;
    }
    constexpr int64_t kMostSteps = 1000000;
    const int64_t particles = std::max(Documents().SimulatedParticles(doc), 1LL);
    const int64_t steps = std::clamp<int64_t>(ParticleLayer::kMaxCatchUpSteps / particles, 1, kMostSteps);
    for (int64_t next = std::max(current, int64_t{frame} - steps) + 1; next <= frame; ++next) {
        Documents().SetCurFrame(doc, static_cast<int>(next), renderMuted);
        const int reached = Documents().CurrentFrame(doc);
        if (reached < next)
            break;
        next = reached;
    }
}

void ZavoRenderMgr::ClearTarget()
{
    rgb_color colour{0, 0, 0, 0};
    if (!fOptions->dontPremultiply) {
        colour = Documents().BackColor(fOptions->document);
        colour.a = 0;
    }
    PF_ImageOps::Clear(fOptions->targetImage, colour);
}

bool ZavoRenderMgr::MakeBuffers()
{
    ZavoRenderOptions* o = fOptions;
    const int w = o->targetImage->fWidth, h = o->targetImage->fHeight;
    const bool margin = !(o->useDrawMode && !o->shapeEffects && !o->layerEffects);
    if (!margin) {
        o->bufferPadding = 0;
        PrepareContext(o->targetImage, 1.0f);
        return true;
    }
    const int padding = !o->shapeEffects && !o->layerEffects ? 2 : (o->extraImageQuality ? 256 : 64);
    o->bufferPadding = padding;
    if (!EnsureImage(fBuffers->draw, w + 2 * padding, h + 2 * padding) ||
        !EnsureImage(fBuffers->pass, w + 2 * padding, h + 2 * padding))
        return false;
    PrepareContext(&fBuffers->draw, static_cast<float>(h) / static_cast<float>(fBuffers->draw.fHeight));
    return true;
}

void ZavoRenderMgr::PrepareContext(PF_BaseImage* attachTo, float scale)
{
    XGraphics* g = fGraphics.get();
    g->SetViewMode(2);
    (void)g->AttachToImage(attachTo);
    g->SetViewZoom(scale);
    g->ResetTransformMatrix();
    g->SetSmoothing(fOptions->antialiasing);
    g->EnableExternalRaster(fOptions->antialiasing && !fOptions->useDrawMode);
    g->SetBezierTolerance(fOptions->useDrawMode ? 5.0f : 2.0f);
}

void ZavoRenderMgr::OpenPsdFrame()
{
    ZavoRenderOptions* o = fOptions;
    ZavoDoc* doc = o->document;
    fPsd = std::make_unique<PF_PsdWriter>();
    // Named as every other frame file, so that the export's notice and the
    // overwrite test find it.
    const PF_Path path = ZavoExport::FramePathForPath(o->savePath, FileFrameNumber());
    const int created = fPsd->Create(path.Buffer(), Documents().FrameWidth(doc), Documents().FrameHeight(doc));
    if (created != PF_PsdWriter::kOK) {
        fPsd.reset();
        Fail(kErrNotWritten,
             created == PF_PsdWriter::kErrTooLarge ? "a Photoshop file holds at most 30000 pixels a side"
                                                   : "the Photoshop file could not be created",
             nullptr, path.Buffer());
        return;
    }
    for (int i = 0; i < Documents().CountLayers(doc); ++i) {
        ZavoLayer* layer = Documents().LayerByDepth(doc, i);
        if (!layer || !Documents().IsFullyVisible(doc, layer) || layer->CountRenderPasses() == 0 ||
            layer->LayerType() == LT_AUDIO)
            continue;
        const int opacity = PsdOpacity(layer->fAlpha.value);
        // The layer's place in the document's list identifies it to an image editor.
        fPsd->WriteLayerInfo(layer->Name(), PsdBlendKey(layer->fBlendMode), static_cast<uint8_t>(opacity),
                             Documents().LayerIndex(doc, layer));
    }
    o->psdWriter = fPsd.get();
}

// Motion blur draws a layer's other moments straight onto the frame; a
// Photoshop frame keeps them with the layer's pixels instead.
const PF_image* ZavoRenderMgr::MomentsTarget(ZavoLayer* layer)
{
    ZavoRenderOptions* o = fOptions;
    fMomentsForPsd = false;
    if (!fPsd || !layer->DrawsMotionBlur(o))
        return o->targetImage;
    fMomentsForPsd = EnsureImage(fBuffers->moments, o->targetImage->fWidth, o->targetImage->fHeight);
    if (!fMomentsForPsd) {
        Fail(kErrNoBuffers, "the layer's motion blur could not be kept apart", layer);
        return o->targetImage;
    }
    PF_ImageOps::Clear(&fBuffers->moments, rgb_color{0, 0, 0, 0});
    return &fBuffers->moments;
}

ZavoLayer* ZavoRenderMgr::NextLayer()
{
    ZavoRenderOptions* o = fOptions;
    if (o->singleLayer)
        return fPassIndex < o->singleLayer->CountRenderPasses() ? o->singleLayer : nullptr;
    ZavoDoc* doc = o->document;
    for (;; ++fLayerIndex, fPassIndex = 0, fLayerPreRendered = false) {
        if (fLayerIndex >= Documents().CountLayers(doc))
            return nullptr;
        ZavoLayer* layer = Documents().LayerByDepth(doc, fLayerIndex);
        if (layer && layer->LayerType() != LT_AUDIO && fPassIndex < layer->CountRenderPasses() &&
            Documents().IsFullyVisible(doc, layer))
            return layer;
    }
}

bool ZavoRenderMgr::LayerStep()
{
    if (fOptions->outputFormat.IsEqual("Movie|SVG"))
        return true;
    ZavoLayer* layer = NextLayer();
    if (!layer)
        return true;
    RenderPass(layer);
    return false;
}

void ZavoRenderMgr::RenderPass(ZavoLayer* layer)
{
    ZavoRenderOptions* o = fOptions;
    ZavoDoc* doc = o->document;
    XGraphics* g = fGraphics.get();
    PF_BaseImage* frameImage = o->bufferPadding > 0 ? &fBuffers->draw : o->targetImage;
    fDrawing = layer;
    (void)g->AttachToImage(frameImage);
    g->ResetTransformMatrix();
    if (fPassIndex == 0) {
        if (fStereoView == 0 && o->exportLayersIndividually)
            fBuffers->layerRandom = g->fRandom;
        fLayerPreRendered = layer->PreRender(doc, g, MomentsTarget(layer), &fBuffers->pass, &fBuffers->layer, o);
        // Without layer effects a layer draws straight onto the frame, but a
        // Photoshop frame still needs its pixels apart.
        fLayerImageForPsd = !fLayerPreRendered && fPsd && EnsureImage(fBuffers->layer, frameImage->fWidth,
                                                                      frameImage->fHeight);
        if (fLayerImageForPsd)
            PF_ImageOps::Clear(&fBuffers->layer, rgb_color{0, 0, 0, 0});
    }
    // Sub-frame motion blur draws the whole frame in PreRender.
    if (!layer->MotionBlurDrawsTheFrame(o)) {
        if ((fLayerPreRendered || fLayerImageForPsd) && fBuffers->layer.fPixels) {
            XGraphics* secondary = o->secondaryGraphics;
            o->secondaryGraphics = nullptr;
            layer->RenderMe(doc, g, &fBuffers->layer, &fBuffers->pass, fPassIndex, o);
            o->secondaryGraphics = secondary;
        } else {
            layer->RenderMe(doc, g, o->targetImage, &fBuffers->pass, fPassIndex, o);
        }
    }
    ++fPassIndex;
    if (fPassIndex >= layer->CountRenderPasses())
        FinishLayer(layer);
}

void ZavoRenderMgr::FinishLayer(ZavoLayer* layer)
{
    ZavoRenderOptions* o = fOptions;
    fLayerJustFinished = true;
    fDrawing = nullptr;
    fFinishedLayer = layer;
    if (!(fLayerPreRendered || fLayerImageForPsd) || !fBuffers->layer.fPixels)
        return;
    if (fLayerPreRendered) {
        (void)fGraphics->AttachToImage(o->bufferPadding > 0 ? &fBuffers->draw : o->targetImage);
        layer->PostRender(o->document, fGraphics.get(), o->targetImage, &fBuffers->layer, &fBuffers->pass, o);
    }
    const int padding = fBuffers->layer.fWidth > o->targetImage->fWidth ? o->bufferPadding : 0;
    // The layer's drawing over its other moments, when it keeps them: these
    // were laid as on the frame, premultiplied, and the layer's own pixels are
    // straight, as the file and the frame's compositing take them.
    PF_BaseImage* drawn = &fBuffers->layer;
    int at = -padding;
    if (fMomentsForPsd) {
        const PF_image crop = CropPadding(fBuffers->layer, padding, o->targetImage->fWidth, o->targetImage->fHeight);
        PF_ImageOps::BlitAlpha(&crop, &fBuffers->moments, 0, 0, true);
        ZavoLayer::UnpremultiplyImage(&fBuffers->moments);
        drawn = &fBuffers->moments;
        at = 0;
    }
    if (fPsd && fPsd->fChannelLayer < fPsd->fLayerCount) {
        const PF_image crop = CropPadding(*drawn, -at, o->targetImage->fWidth, o->targetImage->fHeight);
        for (int channel = -1; channel <= 2; ++channel)
            fPsd->WriteCompressedChannel(&crop, channel);
        ++fPsd->fChannelLayer;
        // The file's record keeps the opacity; the flattened frame shows it.
        const int opacity = PsdOpacity(layer->fAlpha.value);
        if (opacity <= 254)
            ZavoLayer::ScaleAlpha(drawn, opacity);
    }
    Composite(layer->fBlendMode, drawn, o->targetImage, at, at);
    PF_ImageOps::Clear(&fBuffers->layer, rgb_color{0, 0, 0, 0});
    fMomentsForPsd = false;
}

bool ZavoRenderMgr::FinishFrame()
{
    fGraphics->EndDraw();
    if (fOptions->exportLayersIndividually) {
        // Each layer's file is written, both views of it in stereo.
        if (fStereoView >= 0) {
            fStereoView = 2;
            Documents().SetRenderView(fOptions->document, 0);
        }
        // Every layer hidden at the frame: no file, and yet the frame is done.
        if (fLayerCounter == 0 && fFrameWritten)
            fFrameWritten(fFrame.load(), nullptr);
        return Advance();
    }
    if (fStereoView == 0) {
        if (!KeepFirstView())
            return false;
        fStereoView = 1;
        fNewFrame = true;
        return true;
    }
    // A movie that could not take a frame cannot be completed, and a sequence
    // goes on with no frame after one it could not write.
    if (!OutputViews())
        return false;
    return Advance();
}

// The frame drawn, its two views combined in stereo, finished and written;
// false once the output failed.
bool ZavoRenderMgr::OutputViews()
{
    if (fStereoView == 1 && !CombineStereo())
        return false;
    PostProcess();
    Output();
    return !fError;
}

bool ZavoRenderMgr::CombineStereo()
{
    ZavoRenderOptions* o = fOptions;
    PF_BaseImage* target = o->targetImage;
    PF_BaseImage& first = fBuffers->firstView;
    const int mode = Documents().StereoMode(o->document);
    fStereoView = 2;
    Documents().SetRenderView(o->document, 0);
    if (mode == 1) {
        for (int y = 0; y < target->fHeight; ++y) {
            uint8_t* p = target->fPixels + static_cast<size_t>(y) * target->fRowBytes;
            const uint8_t* q = first.fPixels + static_cast<size_t>(y) * first.fRowBytes;
            for (int x = 0; x < target->fWidth; ++x, p += 4, q += 4) {
                p[0] = 255;
                p[1] = q[1];
            }
        }
        return true;
    }
    if (mode != 2 && mode != 3)
        return true;
    PF_BaseImage second;
    if (!EnsureImage(second, target->fWidth, target->fHeight)) {
        Fail(kErrNoBuffers, "the second view of the stereo frame could not be kept");
        return false;
    }
    PF_ImageOps::Blit(target, &second, 0, 0);
    if (o->dontPremultiply) {
        ZavoLayer::UnpremultiplyImage(&first);
        ZavoLayer::UnpremultiplyImage(&second);
    }
    rgb_color back = Documents().BackColor(o->document);
    PF_ImageOps::Clear(target, back);
    const int half = target->fWidth / 2;
    const PF_image* left = mode == 2 ? &first : &second;
    const PF_image* right = mode == 2 ? &second : &first;
    PF_ImageOps::StretchBlitAlpha(left, target, 0, 0, half, target->fHeight, true, false);
    PF_ImageOps::StretchBlitAlpha(right, target, half, 0, target->fWidth - half, target->fHeight, true, false);
    return true;
}

void ZavoRenderMgr::PostProcess()
{
    ZavoRenderOptions* o = fOptions;
    PF_BaseImage* target = o->targetImage;
    const int w = target->fWidth, h = target->fHeight;
    const int n = Documents().Pixelation(o->document);
    if (n > 1 && w / n > 1 && h / n > 1 && EnsureImage(fBuffers->pixelation, w / n, h / n)) {
        PF_ImageOps::StretchBlit(target, &fBuffers->pixelation, 0, 0, w / n, h / n, false);
        PF_ImageOps::StretchBlit(&fBuffers->pixelation, target, 0, 0, w, h, false);
    }
    if (o->dontPremultiply)
        ZavoLayer::UnpremultiplyImage(target);
    const int grain = Documents().NoiseGrain(o->document);
    if (grain > 0)
        PF_ImageOps::AddNoise(target, grain, false, &fGraphics->fRandom);
    if (o->useNTSCColors)
        ForEachPixel(target, LimitToNTSC);
}

void ZavoRenderMgr::Output()
{
    ZavoRenderOptions* o = fOptions;
    if (fHandOver) {
        if (!fHandOver(fFrame.load(), *o->targetImage))
            Fail(kErrWriterRefused, "the frame could not be handed over for the movie");
        fMovieFrame += FrameStep();
    } else if (o->movieWriter) {
        // Our encoder reads rows top first, as the frame holds them.
        FFMPEGWriter* encoder = o->movieWriter->Encoder();
        if (encoder)
            encoder->AddFrame(o->targetImage);
        if (!encoder || encoder->Failed())
            Fail(kErrWriterRefused, "the movie did not take the frame", nullptr, o->savePath.Buffer(),
                 MovieFailureCause(*o));
        fMovieFrame += FrameStep();
    } else if (o->outputFormat.IsEqual("Image|PSD")) {
        FinishPsdFrame();
    } else if (o->animGIFWriter) {
        float fps = Documents().FrameRate(o->document);
        if (o->halfFps)
            fps *= 0.5f;
        o->animGIFWriter->AddFrame(o->targetImage, fps > 0.0f ? 1.0f / fps : 1.0f / 24.0f);
        fMovieFrame += FrameStep();
    } else if (!o->savePath.IsEmpty()) {
        WriteFrameFile();
    }
}

// The movie frame moves on by the frames the writer's frame stands for: the
// writer's part done is full at the end of a range rendered at any step.
int ZavoRenderMgr::FrameStep() const
{
    return std::max(fOptions->frameInc, 1);
}

int ZavoRenderMgr::FileFrameNumber() const
{
    const int frame = fFrame.load();
    if (!fOptions->halfFps)
        return frame;
    return (frame - fOptions->masterStartFrame) / 2 + fOptions->masterStartFrame;
}

void ZavoRenderMgr::WriteFrameFile()
{
    ZavoRenderOptions* o = fOptions;
    PF_String insert;
    if (o->exportLayersIndividually)
        insert = PF_String::StringWithFormat("_%03d", ++fLayerCounter);
    insert += PF_String::StringWithFormat("_%05d", FileFrameNumber());
    const PF_Path path = ZavoExport::InsertBeforeExtension(o->savePath, insert);
    if (fFrameWriting)
        fFrameWriting(fFrame.load(), path.Buffer());
    bool written = false;
    PF_String cause;
    if (o->outputFormat.IsEqual("Movie|SVG")) {
        errno = 0;
        PF_String pictureFailure;
        written = WriteSvgFrame(o->document, path.Buffer(), &pictureFailure);
        if (!written)
            cause = pictureFailure.IsEmpty() ? PF_Error::CauseOfErrno(errno) : pictureFailure;
    } else {
        PF_Error* error = nullptr;
        written = PF_ImageIo::SaveImage(path.Buffer(), o->targetImage, &error) == PF_ImageIo::kOK;
        const std::unique_ptr<PF_Error> owned(error);
        if (owned)
            cause = owned->Cause();
    }
    if (!written)
        Fail(kErrNotWritten, "the frame file could not be written", o->exportLayersIndividually ? fFinishedLayer : nullptr,
             path.Buffer(), cause);
    else if (fFrameWritten)
        fFrameWritten(fFrame.load(), path.Buffer());
}

void ZavoRenderMgr::FinishPsdFrame()
{
    fOptions->psdWriter = nullptr;
    if (!fPsd)
        return;
    const PF_Path path = ZavoExport::FramePathForPath(fOptions->savePath, FileFrameNumber());
    if (fFrameWriting)
        fFrameWriting(fFrame.load(), path.Buffer());
    const int finished = fPsd->Finish(fOptions->targetImage);
    const PF_String cause = PF_Error::CauseOfErrno(fPsd->Failure());
    fPsd.reset();
    if (finished == PF_PsdWriter::kErrTooLarge)
        Fail(kErrNotWritten, "a Photoshop file holds at most 32767 layers and 4 GB of them", nullptr, path.Buffer());
    else if (finished != PF_PsdWriter::kOK)
        Fail(kErrNotWritten, "the Photoshop file could not be written", nullptr, path.Buffer(), cause);
    else if (fFrameWritten)
        fFrameWritten(fFrame.load(), path.Buffer());
}

bool ZavoRenderMgr::Advance()
{
    ZavoRenderOptions* o = fOptions;
    const int frame = fFrame.load();
    if (o->endFrame > o->startFrame && frame < o->endFrame) {
        // A step below one, as a damaged settings file may hold, would never
        // reach the end; a huge one must not wrap round to an early frame.
        const long long next = static_cast<long long>(frame) + FrameStep();
        fFrame = static_cast<int>(std::min<long long>(next, INT_MAX));
        if (next <= o->endFrame) {
            fNewFrame = true;
            return true;
        }
    }
    return false;
}

PF_String ZavoRenderMgr::FailurePlace(int frame, const ZavoLayer* layer)
{
    PF_String place = PF_String::StringWithFormat("Frame %d", frame);
    if (layer && *layer->Name())
        place += PF_String(", layer \"") + layer->Name() + "\"";
    return place;
}

PF_String ZavoRenderMgr::MovieFailureCause(const ZavoRenderOptions& options)
{
    const FFMPEGWriter* encoder = options.movieWriter ? options.movieWriter->Encoder() : nullptr;
    const PF_Error* error = encoder ? encoder->GetError() : nullptr;
    return error ? error->Reason() : PF_String();
}

void ZavoRenderMgr::Fail(int code, const char* what, const ZavoLayer* layer, const char* path,
                         const PF_String& cause)
{
    if (fError)
        return;
    fErrorFrame = fFrame.load();
    PF_String reason = FailurePlace(fErrorFrame, layer) + ": " + what;
    if (path && *path)
        reason += PF_String(": ") + path;
    fError.reset(PF_Error::errorWithCodeReasonAndCause(code, reason, cause, kErrorDomain));
}

void ZavoRenderMgr::Composite(int blendMode, const PF_BaseImage* src, const PF_BaseImage* dst, int x, int y)
{
    using Blit = void (*)(const PF_image*, const PF_image*, int, int, bool);
    static const Blit kBlits[] = {
        PF_ImageOps::BlitAlpha,      PF_ImageOps::BlitMultiply,   PF_ImageOps::BlitScreen,
        PF_ImageOps::BlitOverlay,    PF_ImageOps::BlitAdd,        PF_ImageOps::BlitDifference,
        PF_ImageOps::BlitHue,        PF_ImageOps::BlitSaturation, PF_ImageOps::BlitColor,
        PF_ImageOps::BlitLuminosity, PF_ImageOps::BlitSoftLight,  PF_ImageOps::BlitColorDodge,
    };
    const Blit blit = blendMode >= 0 && blendMode <= 11 ? kBlits[blendMode] : kBlits[0];
    blit(src, dst, x, y, true);
}

const char* ZavoRenderMgr::PsdBlendKey(int blendMode)
{
    static const char* const kKeys[] = {"norm", "mul ", "scrn", "over", "lddg", "diff",
                                        "hue ", "sat ", "colr", "lum ", "sLit", "div "};
    return blendMode >= 0 && blendMode <= 11 ? kKeys[blendMode] : kKeys[0];
}

int ZavoRenderMgr::PsdOpacity(float alpha)
{
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<int>(std::lround(alpha * 255.0f));
}
