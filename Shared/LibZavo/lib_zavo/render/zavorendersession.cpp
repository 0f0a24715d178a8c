#include "zavorendersession.h"

#include "ffmpegwriter.h"
#include "pf_animgifwriter.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_moviewriter.h"
#include "pf_raster3d.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoexport.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavothreadedrendermgr.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

ZavoRenderDocument& Documents()
{
    return ZavoRenderDocument::Get();
}

int RoundedToNearest(double x)
{
    return static_cast<int>(std::lround(x));
}

// Extra image quality costs too much memory above this size in either direction.
constexpr int kMaxExtraQualitySize = 2048;
constexpr int kMaxThreadedSize = 4096;

// The start frame's look: fills, outlines, pictures at high quality, masks,
// transparency, smoothing, brushes and shape effects; no construction
// curves, labels or greyed layers.
constexpr int kStartFrameQuality = 0x7EC;
constexpr int kVectorViewMode = 2;
constexpr float kStartFrameCurveTolerance = 10.0f;
constexpr int kFrameLimit = ZavoExport::kFrameLimit;

}  // namespace

// A side that scales below half a pixel keeps one: a frame is never empty.
void ZavoRenderSession::FitAnimatedGIF(int& width, int& height)
{
    if (width > 1920) {
        height = std::max(1, RoundedToNearest(static_cast<double>(height) * 1920.0 / width));
        width = 1920;
    }
    if (height > 1080) {
        width = std::max(1, RoundedToNearest(static_cast<double>(width) * 1080.0 / height));
        height = 1080;
    }
}

void ZavoRenderSession::FitLegacyQuickTime(int& width, int& height)
{
    constexpr int kLongest = 4000;
    if (width > kLongest) {
        height = std::max(1, RoundedToNearest(static_cast<double>(height) * kLongest / width));
        width = kLongest;
    }
    if (height > kLongest) {
        width = std::max(1, RoundedToNearest(static_cast<double>(width) * kLongest / height));
        height = kLongest;
    }
}

bool ZavoRenderSession::IsAnimatedGIF(const ZavoRenderOptions& options)
{
    const char* name = options.outputFormat.fName.Buffer();
    return IsFormatNameEqual(name, "Animated GIF") || IsFormatNameEqual(name, "gif");
}

void ZavoRenderSession::FitFrameSize(ZavoDoc* doc, const ZavoRenderOptions& options, FrameLimits limits)
{
    int w = Documents().FrameWidth(doc);
    int h = Documents().FrameHeight(doc);
    if (options.halfSize) {  // a side of one pixel keeps it: a frame is never empty
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    if (options.outputFormat.IsEqual("Movie|AVI Movie") && w % 4 != 0)
        w += 4 - w % 4;
    if (limits == FrameLimits::kBatchExport &&
        ZavoExportFormat::IsLegacyQuickTimeFormat(options.outputFormat.fName.Buffer()))
        FitLegacyQuickTime(w, h);
    if (IsAnimatedGIF(options))
        FitAnimatedGIF(w, h);
    Documents().SetFrameSize(doc, w, h);
}

bool ZavoRenderSession::UsesThreadedManager(bool multithreading, int processors, int width, int height, int movies)
{
    return multithreading && processors >= 2 && width <= kMaxThreadedSize && height <= kMaxThreadedSize &&
           movies <= kMaxThreadedMovies;
}

ZavoRenderSession::ZavoRenderSession(ZavoDoc* doc, ZavoRenderOptions& options, MovieLayers movies)
    : fDoc(doc), fOptions(options), fMovieLayers(movies)
{
    fOptions.startFrame = std::clamp(fOptions.startFrame, -kFrameLimit, kFrameLimit);
    fOptions.endFrame = std::clamp(fOptions.endFrame, -kFrameLimit, kFrameLimit);
}

ZavoRenderSession::~ZavoRenderSession()
{
    if (fManager && !fFinished)
        (void)Finish(true);
    ClearOptions();
    fMovie.reset();
    fGIF.reset();
    if (!fSoundtrack.IsEmpty())
        std::remove(fSoundtrack.Buffer());
}

bool ZavoRenderSession::Threaded() const
{
    const int movies = fMovieLayers == MovieLayers::kLimit ? Documents().CountMovies(fDoc) : 0;
    return UsesThreadedManager(fOptions.enableMultithreading, ZavoThreadedRenderMgr::ProcessorCount(),
                               Documents().FrameWidth(fDoc), Documents().FrameHeight(fDoc), movies);
}

// The frames are rendered at an animated GIF's reduced size, not scaled afterwards.
bool ZavoRenderSession::MakeTargetImage()
{
    int w = Documents().FrameWidth(fDoc);
    int h = Documents().FrameHeight(fDoc);
    if (IsAnimatedGIF(fOptions)) {
        FitAnimatedGIF(w, h);
        Documents().SetFrameSize(fDoc, w, h);
    }
    if (w < 1 || h < 1 || fTarget.Initialize(w, h, 32) != PF_BaseImage::kOK || !fTarget.fPixels)
        return false;
    PF_ImageOps::Clear(&fTarget, Documents().BackColor(fDoc));
    return true;
}

void ZavoRenderSession::DrawStartFrame()
{
    if (!fTarget.fPixels)
        return;
    const int shownFrame = Documents().CurrentFrame(fDoc);
    Documents().SetCurFrame(fDoc, fOptions.startFrame, false);
    {
        // Bits of this thread's own: the canvas may draw on the main thread meanwhile.
        const ZavoGlobals::DrawingQualityScope quality(kStartFrameQuality, true);
        PF_BaseImage scratch;  // the layers' work image, as the canvas gives them one
        if (scratch.Initialize(fTarget.fWidth, fTarget.fHeight, 32) != PF_BaseImage::kOK)
            scratch.Free();
        XGraphics g;  // without bands: drawn on this thread alone
        if (g.AttachToImage(&fTarget) == 0) {
            g.Clear(Documents().BackColor(fDoc));
            g.SetViewMode(kVectorViewMode);
            g.BeginDraw();
            g.SetSmoothing(true);
            g.SetBezierTolerance(kStartFrameCurveTolerance);
            DrawLayersAsTheCanvas(g, &scratch);
            g.SetSmoothing(false);
            g.EndDraw();
        }
    }
    Documents().SetCurFrame(fDoc, shownFrame, false);
}

// The top-level layers in drawing order, those below the current layer, the
// current one and those above it told apart as the canvas tells them.
void ZavoRenderSession::DrawLayersAsTheCanvas(XGraphics& g, const PF_image* scratch)
{
    ZavoLayer* current = Documents().CurrentLayer(fDoc);
    ZavoLayerDrawMode mode = 0;
    ZavoDrawStatus status = 0;
    for (int i = 0; i < Documents().CountLayers(fDoc); ++i) {
        ZavoLayer* layer = Documents().LayerByDepth(fDoc, i);
        if (!layer)
            continue;
        if (layer == current && !layer->IsGroupType())
            mode = 1;
        if (layer->IsFullyVisible(fDoc, false, false, -1, false))
            layer->DrawMe(fDoc, &g, scratch, &mode, current, &status, nullptr);
        if (layer == current)
            mode = 3;
    }
}

ZavoRenderSession::OpenResult ZavoRenderSession::Open()
{
    if (!fTarget.fPixels && !MakeTargetImage())
        return kNoFrameImage;
    switch (fOptions.outputFormat.fType) {
    case EXPORT_FORMAT_MOVIE:
    case EXPORT_FORMAT_PRESET:
        return OpenMovie();
    case EXPORT_FORMAT_ANIMATED_GIF:
        return OpenAnimatedGIF();
    default:
        return kOpened;  // the render manager writes image, PSD and SVG files itself
    }
}

// The soundtrack, codec settings, hardware switch and encoder threads of a
// movie of `count` frames.
void ZavoRenderSession::SetUpMovie(PF_MovieWriter& movie, int count)
{
    const ZavoRenderOptions& o = fOptions;
    // A range that ends before it starts renders its first frame, which keeps its sound.
    PF_Error* mixError = nullptr;
    fSoundtrack = Documents().MixSoundtrack(fDoc, o.startFrame, std::max(o.startFrame, o.endFrame), &mixError);
    fSoundtrackError.reset(mixError);
    movie.fSoundtrackPath = fSoundtrack;
    if (ZavoExportFormat::IsLegacyQuickTimeFormat(o.outputFormat.fName.Buffer())) {
        movie.fLegacyCodec = o.videoCodec;
        movie.fLegacyQuality = o.quality;
        movie.fLegacyDepth = o.depth;
    }
    movie.fLegacyOptions = o.mediaPluginOptions;
    // The preference travels with the writer; the FFmpeg encoder has no
    // hardware path and encodes in software either way.
    movie.fHardwareAcceleration = ZavoGlobals::MediaHardwareAccelerationEnabled;
    movie.fEncoderThreads = ZavoThreadedRenderMgr::EncoderThreadsFor(Threaded(), count);
}

ZavoRenderSession::OpenResult ZavoRenderSession::OpenMovie()
{
    const ZavoRenderOptions& o = fOptions;
    float fps = Documents().FrameRate(fDoc);
    int count = std::max(o.endFrame, o.startFrame) - o.startFrame + 1;
    if (o.halfFps) {
        fps *= 0.5f;
        count /= 2;
    }
    fMovie = std::make_unique<PF_MovieWriter>();  // kept after a failure for its error record
    SetUpMovie(*fMovie, count);
    // A movie without the document's sound is not the movie asked for.
    if (fSoundtrackError) {
        fFailed = true;
        return kMovieNotOpened;
    }
    const PF_String format = ZavoExportFormat::ToString(o.outputFormat);
    if (!fMovie->Open(o.savePath.Buffer(), fps, count, &fTarget, format.Buffer())) {
        if (FFMPEGWriter* encoder = fMovie->Encoder())
            (void)encoder->Close();
        fFailed = true;
        return kMovieNotOpened;
    }
    fOptions.movieWriter = fMovie.get();
    fMovieOpen = true;
    return kOpened;
}

ZavoRenderSession::OpenResult ZavoRenderSession::OpenAnimatedGIF()
{
    const ZavoRenderOptions& o = fOptions;
    auto gif = std::make_unique<PF_AnimGIFWriter>();
    gif->fColors = o.animGIF_numColors;
    gif->fDither = o.animGIF_dithering;
    gif->fTransparent = o.animGIF_transparency;
    gif->fDiffFrames = o.animGIF_frameDifferencing;
    const PF_String palette = Documents().Metadata(fDoc, "gifPalette");
    if (!palette.IsEmpty())
        gif->fPaletteText = palette;
    // The GIF is copied to its path once its last frame is rendered: a folder
    // or a pipe there is refused now, not after the whole render.
    std::error_code error;
    const auto there = std::filesystem::status(o.savePath.Buffer(), error).type();
    if (there != std::filesystem::file_type::not_found && there != std::filesystem::file_type::regular &&
        there != std::filesystem::file_type::none) {
        WriterFailed(there == std::filesystem::file_type::directory ? PF_Error::CauseOfErrno(EISDIR)
                                                                    : PF_String("not a file"));
        return kGIFNotCreated;
    }
    if (gif->CreateAnimatedGIF(o.savePath.Buffer()) != PF_AnimGIFWriter::kOK) {
        WriterFailed(PF_Error::CauseOfErrno(gif->Failure()));
        return kGIFNotCreated;
    }
    fGIF = std::move(gif);
    fOptions.animGIFWriter = fGIF.get();
    fGIFOpen = true;
    return kOpened;
}

const PF_Error* ZavoRenderSession::MovieError() const
{
    if (fSoundtrackError)
        return fSoundtrackError.get();
    return fMovie ? fMovie->GetError() : nullptr;
}

void ZavoRenderSession::MakeManager()
{
    if (!Threaded()) {
        fManager = std::make_unique<ZavoRenderMgr>();
        return;
    }
    auto manager = std::make_unique<ZavoThreadedRenderMgr>();
    if (fDisplaySink)
        manager->SetDisplaySink(fDisplaySink);
    fManager = std::move(manager);
}

// The manager, the options' slots and the layer comp of the run.
void ZavoRenderSession::Begin()
{
    MakeManager();
    ZavoRenderOptions& o = fOptions;
    if (Documents().FrameWidth(fDoc) > kMaxExtraQualitySize || Documents().FrameHeight(fDoc) > kMaxExtraQualitySize)
        o.extraImageQuality = false;
    o.document = fDoc;
    // A record read from a settings file may say so, and its image files would
    // lose their straight alpha: only a render thread renders for another's movie.
    o.renderingForParentMovie = false;
    o.renderStyle = Documents().RenderStyle(fDoc);
    o.targetImage = &fTarget;
    o.qualityImage = &fQuality;
    fManager->SetOptions(&o);
    if (o.exportLayerCompIndex >= 0 && o.exportLayerCompIndex < Documents().CountLayerComps(fDoc))
        Documents().ApplyLayerComp(fDoc, o.exportLayerCompIndex);
}

bool ZavoRenderSession::Run(const ManagerStep& keepGoing, const ManagerView& ticked)
{
    Begin();
    while (!keepGoing || keepGoing(*fManager)) {
        if (!fManager->Tick())
            return true;
        if (ticked)
            ticked(*fManager);
    }
    return false;
}

bool ZavoRenderSession::Finish(bool cancelled)
{
    return End(cancelled ? Ending::kCancelled : Ending::kWhole);
}

bool ZavoRenderSession::FinishStopped()
{
    return End(Ending::kStopped);
}

bool ZavoRenderSession::End(Ending ending)
{
    fFinished = true;
    if (fManager) {
        fManager->EndRendering();
        // A run that failed part way ends as a stopped one: its part of a movie
        // or GIF takes the place of no finished file.
        if (fManager->Failed() && ending == Ending::kWhole) {
            fFailure = fManager->Error()->Reason();
            fFailed = true;
            ending = Ending::kStopped;
        }
        fManager.reset();
    }
    FinishWriters(ending);
    ClearOptions();
    return !fFailed;
}

void ZavoRenderSession::Abandon()
{
    fFinished = true;
    if (fMovieOpen && fMovie->Encoder())
        fMovie->Encoder()->Abandon();
    if (fGIFOpen)
        fGIF->Abandon();
    ClearOptions();
}

// A stopped (or failed) movie or GIF is still a whole file, but only where the
// user had none: the writers build theirs aside, so a finished one already at
// the path stays rather than give way to a part of the new one.
void ZavoRenderSession::FinishWriters(Ending ending)
{
    std::error_code error;
    const bool keepPrevious = ending != Ending::kWhole && std::filesystem::exists(fOptions.savePath.Buffer(), error);
    if (fMovieOpen) {
        FFMPEGWriter* encoder = fMovie->Encoder();
        if (keepPrevious) {
            if (encoder)
                encoder->Abandon();
        } else {
            if (ending != Ending::kCancelled)
                fMovie->AddSoundtrack();
            if (!encoder || !encoder->Close())
                WriterFailed(ZavoRenderMgr::MovieFailureCause(fOptions));
        }
    }
    if (fGIFOpen && keepPrevious)
        fGIF->Abandon();
    else if (fGIFOpen && fGIF->Finish() != PF_AnimGIFWriter::kOK)
        WriterFailed(PF_Error::CauseOfErrno(fGIF->Failure()));
}

// A frame's failure, when there was one, is what made the writer fail too.
void ZavoRenderSession::WriterFailed(const PF_String& cause)
{
    if (!fFailed && !cause.IsEmpty())
        fFailure = fOptions.savePath + ": " + cause;
    fFailed = true;
}

void ZavoRenderSession::ClearOptions()
{
    fOptions.raster3D.reset();
    fOptions.document = nullptr;
    fOptions.targetImage = nullptr;
    fOptions.qualityImage = nullptr;
    fOptions.movieWriter = nullptr;
    fOptions.animGIFWriter = nullptr;
}
