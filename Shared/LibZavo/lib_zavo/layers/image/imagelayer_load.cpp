// Filling an image layer's pixels from its source: still pictures and Photoshop
// layers through the image cache, movies, GIFs and image sequences through the
// movie reader, the placeholders, the post-processing of still pictures, the
// movie frame of a document frame and the toon effect.
#include "imagelayer.h"

#include "imagelayeralerts.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_imagesequencereader.h"
#include "pf_moviereader.h"
#include "pf_palette.h"
#include "pf_psdlayeridentifier.h"
#include "pf_psdreader.h"
#include "saturatedframe.h"
#include "ytpsd.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// A private copy of the cache's picture, which decodes the file once however
// many layers show it, also when a worker decoded it ahead.
int CopySharedPicture(const char* path, PF_CachedImage* destination, int maxSize, PF_String* identifier, bool trim)
{
    PF_CachedImage shared;
    const int result = PF_ImageCache::Instance()->LoadImage(path, &shared, maxSize, true, identifier, trim);
    if (result != 0)
        return result;
    destination->Free();
    *destination = static_cast<const PF_BaseImage&>(shared);
    if (!destination->fPixels)
        return PF_BaseImage::kErrNoMemory;
    destination->fLoadedWidth = shared.fLoadedWidth;
    destination->fLoadedHeight = shared.fLoadedHeight;
    return 0;
}

constexpr int kPlaceholderSize = 64;
constexpr int kToonPictureLimit = 1024;  // on the longer side

int Gray(int r, int g, int b)
{
    return (40 * r + 40 * g + 20 * b) / 100;
}

int ModificationTime(const PF_Path& path)
{
    struct stat info {};
    return stat(path.Buffer(), &info) == 0 ? static_cast<int>(info.st_mtime) : 0;
}

uint32_t* Row(const PF_image& image, int y)
{
    return reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes);
}

// The built-in pictures shown for a missing file (a red cross on grey) and for a
// file that exists but cannot be read (a dark frame on grey).
void DrawPlaceholder(const PF_image& image, bool missing)
{
    const rgb_color back{200, 200, 200, 255};
    const rgb_color mark = missing ? rgb_color{200, 30, 30, 255} : rgb_color{60, 60, 60, 255};
    const int n = image.fWidth;
    for (int y = 0; y < image.fHeight; ++y) {
        uint32_t* row = Row(image, y);
        for (int x = 0; x < n; ++x) {
            const bool onCross = std::abs(x - y) <= 2 || std::abs(x + y - (n - 1)) <= 2;
            const bool onFrame = x < 4 || y < 4 || x >= n - 4 || y >= image.fHeight - 4;
            const bool marked = missing ? onCross : onFrame;
            row[x] = PF_image::PixelValue32(marked ? mark : back);
        }
    }
}

bool IsLowDepth(int depth)
{
    return depth == 8 || depth == 15 || depth == 16;
}

// Turns the picture a quarter turn, clockwise or counter-clockwise, into `turned`.
bool QuarterTurn(const PF_image& source, PF_BaseImage& turned, bool clockwise)
{
    const int w = source.fWidth;
    const int h = source.fHeight;
    if (turned.Initialize(h, w, 32) != 0)
        return false;
    for (int y = 0; y < w; ++y) {
        uint32_t* out = Row(turned, y);
        for (int x = 0; x < h; ++x)
            out[x] = clockwise ? Row(source, h - 1 - x)[y] : Row(source, x)[w - 1 - y];
    }
    return true;
}

}  // namespace

// ---- Loading for a pixel depth --------------------------------------------------------------

int ImageLayer::LoadImage(int depth, ZavoDoc* doc, const Decoder& decodeSound)
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    IsMovieLayer();  // found with the file, so that the menus' updates need no look at it
    const int wanted = IsLowDepth(depth) ? depth : 32;
    if (fImage->fPixels && fImage->fDepth == wanted) {
        // A picture read before the layer had a document takes its size now.
        ApplyDefaultSize(fImage->fLoadedWidth, fImage->fLoadedHeight, doc);
        return 0;
    }
    fShowsPlaceholder = false;
    if (wanted == 32 && DecodePreparedPSDLayer())
        return 0;
    FreeImage();
    fMovie->fHardwareAcceleration = ZavoGlobals::MediaHardwareAccelerationEnabled;
    int result = 0;
    bool movie = false;
    if (!fImageSequence.empty() && OpenImageSequence(doc)) {
        movie = true;
    } else if (fMovie->IsOpen() || fMovie->Open(fImagePath.Buffer())) {
        // The layer's load decoded the movie's sound already.
        if (!fToonPreview && !HoldsSoundOf(fImagePath, fReverseMovie))
            SetAudioFile(fImagePath.Buffer(), fReverseMovie, false, nullptr, decodeSound);
        fIsMovie = true;
        fMovieFps = fMovie->fGIF || fMovie->fVideo ? fMovie->FrameRate() : 30.0f;
        if (fMovieFps <= 0.0f)
            fMovieFps = 30.0f;
        if (fInterpretedFps < 0.0f)
            fInterpretedFps = fMovieFps;
        fLoadedMovieFrame = kNoMovieFrame;
        movie = true;
    } else {
        fIsMovie = false;
        fMovieFps = 0.0f;
        fInterpretedFps = -1.0f;
        if (IsLowDepth(wanted)) {
            PF_CachedImage loaded;
            result = LoadStillImage(&loaded, doc);
            if (result == 0 && loaded.fPixels) {
                fImage->fLoadedWidth = loaded.fWidth;
                fImage->fLoadedHeight = loaded.fHeight;
                if (fImage->Initialize(loaded.fWidth, loaded.fHeight, wanted) == 0)
                    PF_ImageOps::Dither32ToDepth(&loaded, fImage.get());
            }
        } else {
            result = LoadStillImage(fImage.get(), doc);
        }
    }
    if (movie)
        result = AllocateMovieFrame(wanted);
    if (!fImage->fPixels)
        InstallPlaceholder(wanted);
    if (fImage->fPixels)
        ApplyDefaultSize(fImage->fLoadedWidth, fImage->fLoadedHeight, doc);
    if (result == 0)
        fModificationDate = ModificationTime(fImagePath);
    return result;
}

bool ImageLayer::OpenImageSequence(ZavoDoc* doc)
{
    if (!fMovie->IsOpen() || !fMovie->fImageSequence) {
        fMovie->Close();
        const PF_Path& first = fImageSequence.front();
        if (first.IsEmpty() || !first.FileExists())
            return false;
        PF_BaseImage probe;
        if (PF_ImageIo::LoadImage(first.Buffer(), &probe, 0, true, nullptr, true) != 0)
            return false;
        auto sequence = std::make_unique<PF_ImageSequenceReader>();
        for (const PF_Path& file : fImageSequence)
            sequence->fFrameFiles.emplace_back(file.Buffer());
        sequence->fFrameCount = static_cast<int>(fImageSequence.size());
        sequence->fFrameWidth = probe.fPixels ? probe.fWidth : -1;
        sequence->fFrameHeight = probe.fPixels ? probe.fHeight : -1;
        fMovie->OpenImageSequence(std::move(sequence));
    }
    fIsMovie = true;
    fMovieFps = doc ? doc->Fps() : 24.0f;
    if (fInterpretedFps < 0.0f)
        fInterpretedFps = fMovieFps;
    fLoadedMovieFrame = kNoMovieFrame;
    return true;
}

int ImageLayer::AllocateMovieFrame(int depth)
{
    int width = fMovie->FrameWidth();
    int height = fMovie->FrameHeight();
    if (!fMovie->fImageSequence && !fMovie->fGIF && !fMovie->fVideo)
        width = height = 32;
    fImage->Free();
    fImage->fLoadedWidth = width;
    fImage->fLoadedHeight = height;
    return fImage->Initialize(width, height, depth);
}

void ImageLayer::InstallPlaceholder(int depth)
{
    PF_BaseImage picture;
    if (picture.Initialize(kPlaceholderSize, kPlaceholderSize, 32) != 0)
        return;
    DrawPlaceholder(picture, !fImagePath.FileExists());
    fImage->Free();
    fImage->fLoadedWidth = kPlaceholderSize;
    fImage->fLoadedHeight = kPlaceholderSize;
    if (fImage->Initialize(kPlaceholderSize, kPlaceholderSize, depth) != 0)
        return;
    if (IsLowDepth(depth))
        PF_ImageOps::Dither32ToDepth(&picture, fImage.get());
    else
        PF_ImageOps::Blit(&picture, fImage.get(), 0, 0);
    fShowsPlaceholder = true;
}

// Without a document the size waits: it follows the document's frame height.
void ImageLayer::ApplyDefaultSize(int sourceWidth, int sourceHeight, ZavoDoc* doc)
{
    if ((fWidth >= 0.0f && fHeight >= 0.0f) || !doc || doc->Height() <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    if (fHeight < 0.0f)
        fHeight = 2.0f * static_cast<float>(sourceHeight) / static_cast<float>(doc->Height());
    fWidth = static_cast<float>(sourceWidth) * fHeight / static_cast<float>(sourceHeight);
}

// ---- Still pictures and Photoshop layers ----------------------------------------------------

int ImageLayer::LoadStillImage(PF_CachedImage* destination, ZavoDoc* doc)
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    PF_String loadPath = fImagePath;
    const bool psd = std::strcmp(fImagePath.Type().Buffer(), "image/x-photoshop") == 0;
    if (!fPSDLayerIdentifier.IsEmpty() && psd)
        loadPath = loadPath + "*" + fPSDLayerIdentifier.Buffer() + "*";
    const int limit = fToonEffect ? kToonPictureLimit : 0;
    int result;
    // The cache's pixels are shared with every layer showing the file: pixels
    // this layer masks, colours or draws as a toon are a copy of its own.
    if (fReadsFileDirectly)
        result = PF_ImageIo::LoadImage(loadPath.Buffer(), destination, limit, true, &fPSDLayerIdentifier,
                                       fPSDTrimAlpha);
    else if (fMaskingPoints.empty() && !HasColourEffects() && !fToonEffect)
        result = PF_ImageCache::Instance()->LoadImage(loadPath.Buffer(), destination, limit, true,
                                                      &fPSDLayerIdentifier, fPSDTrimAlpha);
    else
        result = CopySharedPicture(loadPath.Buffer(), destination, limit, &fPSDLayerIdentifier, fPSDTrimAlpha);
    if (result != 0) {
        if ((psd || !fPSDLayerIdentifier.IsEmpty()) && fImagePath.FileExists())
            ReportPSDFailure(result);
        return result;
    }
    ApplyDefaultSize(destination->fLoadedWidth, destination->fLoadedHeight, doc);
    if (loadPath.Length() > 0 && loadPath.Buffer()[loadPath.Length() - 1] == '*')
        PlacePSDLayer(doc);
    ApplyOrientation(destination, doc);
    if (!fMaskingPoints.empty())
        ApplyMasking(destination);
    if (fToonEffect) {
        ForgetToonPreviewPicture();
        ApplyToonEffect(destination);
    }
    ApplyColourEffects(destination);
    fModificationDate = ModificationTime(fImagePath);
    return 0;
}

bool ImageLayer::ReadsSharedPicture(const char* path) const
{
    const std::string text = path ? path : "";
    const PF_Path file(text.c_str());
    const bool movie = std::strcmp(file.Supertype().Buffer(), "video") == 0 ||
                       std::strcmp(file.Type().Buffer(), "image/gif") == 0;
    return !text.empty() && text.find('|') == std::string::npos && text.back() != '*' && !movie &&
           !fReadsFileDirectly;
}

std::unique_ptr<PF_CachedImage> ImageLayer::DecodeSharedPicture(const char* path) const
{
    if (!ReadsSharedPicture(path))
        return nullptr;
    return DecodeSharedPicture(path, SharedPictureReading());
}

std::unique_ptr<PF_CachedImage> ImageLayer::DecodeSharedPicture(const char* path, SharedPictureRead read)
{
    auto held = std::make_unique<PF_CachedImage>();
    const PF_Path file(path);  // the source's form, which its load keys the cache by
    PF_String identifier;      // a plain source shows no Photoshop layer
    const int limit = read.toon ? kToonPictureLimit : 0;
    if (PF_ImageCache::Instance()->LoadImage(file.Buffer(), held.get(), limit, true, &identifier, read.trimAlpha) != 0)
        return nullptr;
    return held;
}

// Keeps a Photoshop layer where it sits on the file's canvas: its size follows
// its (trimmed) bounds, and when the bounds move the translation keys move along.
void ImageLayer::PlacePSDLayer(ZavoDoc* doc)
{
    PF_PsdReader reader;
    if (reader.Open(fImagePath.Buffer()) != 0)
        return;
    PF_PsdLayerIdentifier identifier;
    identifier.FromString(fPSDLayerIdentifier.Buffer());
    const int index = reader.IdentifierToIndex(identifier);
    if (index >= 0)
        fPSDLayerIdentifier = identifier.ToString();
    PF_PsdReader::LayerExtent extent;
    const bool trimmed = fPSDTrimAlpha && index >= 0 && reader.MeasureLayer(index, &extent) == 0;
    PlacePSDLayer(doc, reader, index, trimmed ? &extent.visible : nullptr);
}

void ImageLayer::PlacePSDLayer(ZavoDoc* doc, const PF_PsdReader& reader, int index, const PF_Rect* visible)
{
    const ytPSD& file = *reader.fPSD;
    const int count = static_cast<int>(file.fLayers.size());
    PF_Rect bounds(0, 0, 0, 0);
    if (index >= 0 && index < count) {
        const ytPSDLayer& record = file.fLayers[static_cast<size_t>(index)];
        bounds = PF_Rect(record.fLeft, record.fTop, record.fRight, record.fBottom);
    }
    // A file's record may hold any rectangle, one reaching both ends of the int
    // range or turned inside out (an empty layer) too: sizes and sums are
    // taken in 64 bits.
    const auto side = [](int from, int to) { return std::max(0LL, static_cast<long long>(to) - from); };
    if (visible && index >= 0 && index < count) {
        const PF_Rect& used = *visible;
        const bool point = used.left == used.right && used.top == used.bottom;
        if (!point && (side(used.left, used.right) != side(bounds.left, bounds.right) ||
                       side(used.top, used.bottom) != side(bounds.top, bounds.bottom)))
            bounds = PF_Rect(Saturated(0LL + bounds.left + used.left), Saturated(0LL + bounds.top + used.top),
                             Saturated(0LL + bounds.left + used.right), Saturated(0LL + bounds.top + used.bottom));
    }
    fPSDLayerID = fPSDLayer >= 0 && fPSDLayer < count && file.fLayers[static_cast<size_t>(fPSDLayer)].fLayerID >= 0
                      ? file.fLayers[static_cast<size_t>(fPSDLayer)].fLayerID
                      : -2;
    const bool same = bounds.left == fPSDLayerBounds.left && bounds.top == fPSDLayerBounds.top &&
                      bounds.right == fPSDLayerBounds.right && bounds.bottom == fPSDLayerBounds.bottom;
    // Without a document there is no frame height to place by: placing waits for one.
    if (same || !doc || doc->Height() <= 0 || file.fWidth == 0 || file.fHeight == 0)
        return;
    const bool wasEmpty = fPSDLayerBounds.left == fPSDLayerBounds.right && fPSDLayerBounds.top == fPSDLayerBounds.bottom;
    fPSDLayerBounds = bounds;
    const float h = static_cast<float>(doc->Height());
    const float canvasW = static_cast<float>(file.fWidth), canvasH = static_cast<float>(file.fHeight);
    fHeight = 2.0f * static_cast<float>(side(bounds.top, bounds.bottom)) / h;
    fWidth = 2.0f * static_cast<float>(side(bounds.left, bounds.right)) / h;
    const float cw = 2.0f * canvasW / h, ch = 2.0f * canvasH / h;
    const PF_Vector2 centre((fWidth - cw) / 2.0f + static_cast<float>(bounds.left) * cw / canvasW,
                            (ch - fHeight) / 2.0f - static_cast<float>(bounds.top) * ch / canvasH);
    const PF_Vector2 old = fPSDLayerTranslation;
    const bool oldSet = old.x < 100000.0f;
    fPSDLayerTranslation = centre;
    AnimChannel* keys = fTranslation.EditedChannel();
    if (!wasEmpty && !oldSet && !keys->fRefClean)
        return;
    auto* translation = static_cast<AnimVec3*>(keys);
    if (oldSet) {
        for (int i = 0; i < keys->fNumKeys; ++i) {
            const PF_Vector3 v = translation->GetValueByID(i);
            translation->SetValueByID(i, PF_Vector3(v.x + centre.x - old.x, v.y + centre.y - old.y, v.z));
        }
    } else {
        translation->SetValue(keys->fNumKeys > 0 ? keys->fWhen[0] : 0, PF_Vector3(centre.x, centre.y, 0.0f));
    }
    keys->SetRefClean(true);
}

// ---- Photoshop layers decoded when first needed ---------------------------------------------

// The file's own pixels, shared through the image cache: nothing of this
// layer changes them.
bool ImageLayer::ShowsPSDLayerAsItComes() const
{
    int turns = 0;
    return !fPSDLayerIdentifier.IsEmpty() && fImageSequence.empty() &&
           std::strcmp(fImagePath.Type().Buffer(), "image/x-photoshop") == 0 && !fToonEffect &&
           fMaskingPoints.empty() && !HasColourEffects() && !(fMetadata.Get("ssImageOrientation", &turns) && turns != 0);
}

// Sets the layer up as loading would, from the file's structure and the
// layer's transparency alone: a file with dozens of large layers is listed
// without decoding them. False when the layer is to be loaded at once; that
// load then reports a file it cannot read.
bool ImageLayer::PreparePSDLayer(ZavoDoc* doc)
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (!ShowsPSDLayerAsItComes())
        return false;
    PF_PsdReader reader;
    if (reader.Open(fImagePath.Buffer()) != PF_PsdReader::kOK)
        return false;
    PF_PsdLayerIdentifier identifier;
    identifier.FromString(fPSDLayerIdentifier.Buffer());
    const int index = reader.IdentifierToIndex(identifier);
    PF_PsdReader::LayerExtent extent;
    if (index < 0 || reader.MeasureLayer(index, &extent) != PF_PsdReader::kOK)
        return false;
    fIsMovie = false;
    fMovieFps = 0.0f;
    fInterpretedFps = -1.0f;
    fPSDLayerIdentifier = identifier.ToString();
    const int width = fPSDTrimAlpha ? extent.trimmedWidth : extent.width;
    const int height = fPSDTrimAlpha ? extent.trimmedHeight : extent.height;
    ApplyDefaultSize(width, height, doc);
    PlacePSDLayer(doc, reader, index, fPSDTrimAlpha ? &extent.visible : nullptr);
    fModificationDate = ModificationTime(fImagePath);
    fPreparedWidth = width;
    fPreparedHeight = height;
    return true;
}

// Called under fLock. Only the pixels change: size and place were settled when
// the layer was prepared. False when nothing is prepared, or the file changed
// since and may no longer fit them; a full load follows.
bool ImageLayer::DecodePreparedPSDLayer()
{
    if (fPreparedWidth < 0 || !ShowsPSDLayerAsItComes() || ModificationTime(fImagePath) != fModificationDate)
        return false;
    PF_String identifier = fPSDLayerIdentifier;  // the loader refreshes this copy, never the layer's
    const PF_String key = PF_String(fImagePath.Buffer()) + "*" + identifier.Buffer() + "*";
    if (PF_ImageCache::Instance()->LoadImage(key.Buffer(), fImage.get(), 0, true, &identifier, fPSDTrimAlpha) == 0 &&
        fImage->fWidth == fPreparedWidth && fImage->fHeight == fPreparedHeight)
        return true;
    fImage->Free();
    return false;
}

void ImageLayer::ApplyOrientation(PF_BaseImage* image, ZavoDoc* doc)
{
    int turns = 0;
    if (!fMetadata.Get("ssImageOrientation", &turns) || turns == 0)
        return;
    // A file's metadata may hold any int, the most negative one too.
    const int quarters = static_cast<int>(std::llabs(static_cast<long long>(turns)) % 4);
    // The size in layer units follows the whole picture's, also when a toon
    // loaded it smaller: the source size turns with the pixels.
    auto* cached = dynamic_cast<PF_CachedImage*>(image);
    const bool known = cached && cached->fLoadedWidth > 0 && cached->fLoadedHeight > 0;
    int sourceWidth = known ? cached->fLoadedWidth : image->fWidth;
    int sourceHeight = known ? cached->fLoadedHeight : image->fHeight;
    for (int i = 0; i < quarters; ++i) {
        PF_BaseImage turned;
        if (!QuarterTurn(*image, turned, turns > 0))
            return;
        image->Free();
        std::swap(sourceWidth, sourceHeight);
        if (cached) {
            cached->fLoadedWidth = sourceWidth;
            cached->fLoadedHeight = sourceHeight;
        }
        if (image->Initialize(turned.fWidth, turned.fHeight, 32) != 0)
            return;
        PF_ImageOps::Blit(&turned, image, 0, 0);
    }
    if (doc && doc->Height() > 0 && sourceHeight > 0) {
        fHeight = 2.0f * static_cast<float>(sourceHeight) / static_cast<float>(doc->Height());
        fWidth = static_cast<float>(sourceWidth) * fHeight / static_cast<float>(sourceHeight);
    }
}

// One drawing context for all the points, so that their floods share one
// scratch. The points of a file may repaint the picture any number of times;
// past a bound on the pixels changed the rest are left out, with a report.
void ImageLayer::ApplyMasking(PF_BaseImage* image)
{
    PF_Graphics g;
    if (g.AttachToImage(image) != 0)
        return;
    const int64_t bound = ZavoDocLimits::MostMaskedPixels(int64_t{image->fWidth} * image->fHeight);
    int64_t changed = 0;
    for (size_t i = 0; i < fMaskingPoints.size(); ++i) {
        if (changed >= bound) {
            ReportMaskingLeftOut(i, bound);
            return;
        }
        changed += FloodFromMaskingPoint(g, *image, fMaskingPoints[i]);
    }
}

void ImageLayer::ReportMaskingLeftOut(size_t applied, int64_t bound) const
{
    const PF_String line = PF_String::StringWithFormat(
        "Masking points %zu to %zu of picture %s left out: the points before them changed %lld pixels or more",
        applied + 1, fMaskingPoints.size(), fImagePath.Name().Buffer(), static_cast<long long>(bound));
    ZavoConsole::PrintError(line.Buffer());
}

void ImageLayer::ApplyMaskingPoint(PF_BaseImage* image, const MaskingPoint& point) const
{
    PF_Graphics g;
    if (g.AttachToImage(image) == 0)
        FloodFromMaskingPoint(g, *image, point);
}

// The region around the seed whose colour stays within the tolerance becomes
// transparent, or opaque for a reversed point. Returns the pixels changed.
int64_t ImageLayer::FloodFromMaskingPoint(PF_Graphics& g, const PF_BaseImage& image, const MaskingPoint& point) const
{
    const float w = static_cast<float>(image.fWidth);
    const float h = static_cast<float>(image.fHeight);
    // A seed from a script or a file can lie anywhere, or be no number at all:
    // what rounds to no pixel of the picture becomes -1, which floods nothing.
    const auto pixel = [](float v, float size) {
        if (!(v > -1.0f && v < size + 1.0f))
            return -1;
        return v > 0.0f ? static_cast<int>(v + 0.5f) : -static_cast<int>(0.5f - v);
    };
    const float px = point.fSeedPoint.x / (fWidth / 2.0f) * (w / 2.0f) + w / 2.0f;
    const float py = h / 2.0f - point.fSeedPoint.y / (fHeight / 2.0f) * (h / 2.0f);
    return g.FloodClearAlpha(pixel(px, w), pixel(py, h), point.fTolerance, point.fReverseMask);
}

void ImageLayer::ReportPSDFailure(int code)
{
    ImageLayerAlerts::ReportPSDFailure(code, fImagePath.Name().Buffer());
}

// ---- Movie frames ---------------------------------------------------------------------------

int ImageLayer::CurMovieFrame()
{
    if (!fDoc || !fIsMovie)
        return Saturated(static_cast<long long>(fCurFrame) - 1);
    return MovieFrameAt(fDoc->CurrentFrame());
}

// Frames and timing offsets may lie anywhere in the int range: the sums and
// differences below are taken in 64 bits and held to that range.
int ImageLayer::MovieFrameAt(int docFrame)
{
    if (!fDoc || !fIsMovie)
        return Saturated(static_cast<long long>(fCurFrame) - 1);
    const int offset = TotalTimingOffset();
    const int a = Saturated(static_cast<long long>(docFrame) + offset);
    float t = static_cast<float>(static_cast<long long>(a) - 1);
    const AnimChannel* keys = fJumpToFrame.EditedChannel();
    if (keys->fNumKeys > 0) {
        const int f = keys->fWhen[keys->FindKey(a)];
        if (f != 0)
            t = static_cast<float>(static_cast<long long>(a) - f);
    }
    if (t > 0.0f)
        t /= fDoc->Fps();
    t *= fInterpretedFps > 0.0f ? fInterpretedFps : fMovieFps;
    int d = RoundedFrames(t);
    const int n = MovieFrameCount();
    if (n < 1)
        return -1;  // a source without frames shows none
    const bool atStart = docFrame == 0 && offset == 0;
    if (fReverseMovie) {
        if (fMovieLooping) {
            // One length is added at least once: before the layer's start a
            // reversed loop lies past its end, as a forward one lies before it.
            long long wrapped = -static_cast<long long>(d) - 1 + n;
            if (wrapped < 0)
                wrapped = ((wrapped % n) + n) % n;
            d = Saturated(wrapped);
        } else {
            d = Saturated(static_cast<long long>(n) - 1 - d);
        }
        if (atStart)
            d = n - 1;
    } else {
        if (fMovieLooping && d > 0)
            d %= n;
        if (atStart)
            d = 0;
    }
    if (d < 0)
        return fPersistFirstFrame ? 0 : d;
    if (d >= n)
        return fPersistLastFrame ? n - 1 : d;
    return d;
}

bool ImageLayer::ShowsMovieOf(const PF_Path& path)
{
    return IsMovieLayer() && !IsImageSequenceLayer() && std::strcmp(path.Buffer(), fImagePath.Buffer()) == 0;
}

std::unique_ptr<PF_MovieReader> ImageLayer::OpenChangedMovie(const char* path)
{
    auto reader = std::make_unique<PF_MovieReader>();
    reader->fHardwareAcceleration = ZavoGlobals::MediaHardwareAccelerationEnabled;
    if (!reader->Open(path))
        return nullptr;
    return reader;
}

void ImageLayer::KeepShowingMeanwhile()
{
    fModificationDate = ModificationTime(fImagePath);
}

void ImageLayer::TakeChangedMovie(std::unique_ptr<PF_MovieReader> reader, ZavoDoc* doc, const Decoder& decodeSound)
{
    {
        std::lock_guard<std::recursive_mutex> hold(fLock);
        FreeImage();
        fMovie = reader ? std::move(reader) : std::make_unique<PF_MovieReader>();
    }
    if (decodeSound && !fToonPreview)
        SetAudioFile(fImagePath.Buffer(), fReverseMovie, false, nullptr, decodeSound);
    LoadImage(32, doc);
}

bool ImageLayer::ReadMovieFrame(int index, bool keepInCache)
{
    try {
        fMovie->ReadFrame(std::max(index, 0), fImage.get(), keepInCache);
    } catch (const PF_MovieReader::OutOfMemory&) {
        // A sequence file deleted or unreadable: the pixels shown before stay.
        return false;
    }
    // Only 32-bit pixels carry the alpha to divide by; a frame read at a lower
    // depth for a lower-depth canvas has none.
    if (fPremultipliedMovie && fImage->fDepth == 32) {
        PF_ImageOps::InitAlphaTables();
        for (int y = 0; y < fImage->fHeight; ++y) {
            uint32_t* row = Row(*fImage, y);
            for (int x = 0; x < fImage->fWidth; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = p & 255;
                if (a == 0 || a == 255)
                    continue;
                uint32_t out = a;
                for (int shift = 8; shift <= 24; shift += 8) {
                    const uint32_t c = (p >> shift) & 255;
                    out |= static_cast<uint32_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) << shift;
                }
                row[x] = out;
            }
        }
    }
    ForgetToonPreviewPicture();
    if (fToonEffect)
        ApplyToonEffect(fImage.get());
    return true;
}

// Another movie frame, another source or the file changed on disk: a running
// preview smooths the new picture and finds its edges anew, rather than
// showing the picture it began on.
void ImageLayer::ForgetToonPreviewPicture()
{
    if (!fToonPreview)
        return;
    fToonPreviewEdges.Free();
    fToonPreviewColor.Free();
}

// ---- Toon effect ----------------------------------------------------------------------------

void ImageLayer::SetToonEffect(bool on, int minEdge, int maxEdge, int gray, int black, int saturation, int lightness,
                               int quantize)
{
    if (on == fToonEffect && minEdge == fToonMinEdgeThreshold && maxEdge == fToonMaxEdgeThreshold &&
        gray == fToonGrayThreshold && black == fToonBlackThreshold && saturation == fToonSaturation &&
        lightness == fToonLightness && quantize == fToonQuantize)
        return;
    const bool wasOn = fToonEffect;
    if (on != wasOn)
        FreeImage();
    fToonEffect = on;
    fToonMinEdgeThreshold = minEdge;
    fToonMaxEdgeThreshold = maxEdge;
    fToonGrayThreshold = gray;
    fToonBlackThreshold = black;
    fToonSaturation = saturation;
    fToonLightness = lightness;
    fToonQuantize = quantize;
    // Settings of an effect that stays off change no pixel: the picture stays
    // decoded, not decoded again on the main thread at the next draw.
    if (!on && !wasOn)
        return;
    // A picture freed by turning the effect on loads with it at its next load,
    // which the dialog asks of a worker.
    if (fToonPreview && fToonPreviewColor.fPixels && on) {
        // The preview's smoothing and edges are those of the picture it began
        // on: a placeholder shown since that picture went stays as it is.
        if (fImage->fPixels && !fShowsPlaceholder)
            ApplyToonEffect(fImage.get());
    } else if (IsMovieLayer()) {
        fLoadedMovieFrame = kNoMovieFrame;
    } else {
        FreeImage();
    }
    // The pixels changed in place: the canvas's texture shows the old ones.
    std::lock_guard<std::recursive_mutex> hold(fLock);
    ReleaseTexture();
}

void ImageLayer::EndToonPreview()
{
    if (!fToonPreview)
        return;
    fToonPreview = false;
    fToonPreviewEdges.Free();
    fToonPreviewColor.Free();
    // With the effect off the pixels shown are the picture's own: they stay.
    if (fToonEffect)
        FreeImage();
}

void ImageLayer::ApplyToonEffect(PF_BaseImage* image)
{
    if (!image->fPixels || image->fDepth != 32 ||
        fToonImage.Initialize(image->fWidth, image->fHeight, image->fDepth) != 0)
        return;
    // The settings come from files and scripts as any int: the differences
    // and sums below are taken wider, so that the ends of the range cannot wrap.
    uint8_t edgeTable[256];
    const int64_t lo = fToonMinEdgeThreshold;
    const int64_t hi = fToonMaxEdgeThreshold;
    for (int i = 0; i < 256; ++i) {
        if (lo == 0 && hi == 0)
            edgeTable[i] = 255;
        else if (i < lo)
            edgeTable[i] = 0;
        else if (i > hi)
            edgeTable[i] = 255;
        else if (lo == hi)
            edgeTable[i] = 0;
        else
            edgeTable[i] = static_cast<uint8_t>(std::clamp(
                std::lround(static_cast<double>(i - lo) / static_cast<double>(hi - lo) * 255.0), 0L, 255L));
    }
    const bool computeColor = !fToonPreview || !fToonPreviewColor.fPixels;
    if (computeColor) {
        PF_ImageOps::MedianFilter(image, &fToonImage, 5);
        if (fToonPreview && fToonPreviewColor.Initialize(image->fWidth, image->fHeight, 32) == 0)
            PF_ImageOps::Blit(&fToonImage, &fToonPreviewColor, 0, 0);
    }
    if (!fToonPreview || !fToonPreviewEdges.fPixels) {
        static const int kSobel[4][9] = {
            {-1, -2, -1, 0, 0, 0, 1, 2, 1},
            {1, 2, 1, 0, 0, 0, -1, -2, -1},
            {-1, 0, 1, -2, 0, 2, -1, 0, 1},
            {1, 0, -1, 2, 0, -2, 1, 0, -1},
        };
        auto kernel = std::make_unique<PF_filterKernel>();
        kernel->fRadius = 1;
        kernel->fTotal = 1;
        for (int pass = 0; pass < 4; ++pass) {
            for (int k = 0; k < 9; ++k)
                kernel->fWeights[k / 3][k % 3] = kSobel[pass][k];
            if (pass == 0)
                PF_ImageOps::FilterImage(&fToonImage, image, kernel.get(), true, false);
            else
                PF_ImageOps::FilterAddImage(&fToonImage, image, kernel.get());
        }
        if (fToonPreview && fToonPreviewEdges.Initialize(image->fWidth, image->fHeight, 32) == 0)
            PF_ImageOps::Blit(image, &fToonPreviewEdges, 0, 0);
    }
    if (fToonPreview) {
        if (fToonPreviewColor.fPixels)
            PF_ImageOps::Blit(&fToonPreviewColor, &fToonImage, 0, 0);
        if (fToonPreviewEdges.fPixels)
            PF_ImageOps::Blit(&fToonPreviewEdges, image, 0, 0);
    }
    if (fToonQuantize > 0) {
        PF_Palette palette;
        palette.InitializeAdaptive(&fToonImage, static_cast<int>(std::min<int64_t>(int64_t(fToonQuantize) + 1, PF_palette::kEntries)));
        PF_BaseImage indexed;
        if (indexed.Initialize(fToonImage.fWidth, fToonImage.fHeight, 8) == 0) {
            PF_ImageOps::Dither32To8(&fToonImage, &indexed, false, &palette, -1);
            for (int y = 0; y < fToonImage.fHeight; ++y) {
                uint32_t* row = Row(fToonImage, y);
                const uint8_t* index = indexed.fPixels + static_cast<size_t>(y) * indexed.fRowBytes;
                for (int x = 0; x < fToonImage.fWidth; ++x)
                    row[x] = (palette.fColors[index[x]] & 0xFFFFFF00u) | (row[x] & 255);
            }
        }
    }
    PF_ImageOps::InitAlphaTables();
    for (int y = 0; y < image->fHeight; ++y) {
        uint32_t* edges = Row(*image, y);
        uint32_t* colours = Row(fToonImage, y);
        for (int x = 0; x < image->fWidth; ++x) {
            const uint32_t o = edges[x];
            const uint32_t t = colours[x];
            const int e = Gray(255 - static_cast<int>((o >> 8) & 255), 255 - static_cast<int>((o >> 16) & 255),
                               255 - static_cast<int>(o >> 24));
            const int red = static_cast<int>((t >> 8) & 255);
            int v = red < fToonBlackThreshold ? 0 : edgeTable[e];
            if (red < fToonGrayThreshold)
                v = PF_ImageOps::gAlphaMask[192][v];
            const uint32_t gv = static_cast<uint32_t>(v);
            edges[x] = (o & 255) | (gv << 8) | (gv << 16) | (gv << 24);
            uint8_t h = 0, s = 0, val = 0;
            PF_ColorOps::Rgb2Hsv(static_cast<uint8_t>(red), static_cast<uint8_t>((t >> 16) & 255),
                                 static_cast<uint8_t>(t >> 24), &h, &s, &val);
            s = static_cast<uint8_t>(std::clamp<int64_t>(int64_t(s) + fToonSaturation, 0, 255));
            val = static_cast<uint8_t>(std::clamp<int64_t>(int64_t(val) + fToonLightness, 0, 255));
            uint8_t r = 0, g = 0, b = 0;
            PF_ColorOps::Hsv2Rgb(h, s, val, &r, &g, &b);
            colours[x] = (t & 255) | (static_cast<uint32_t>(r) << 8) | (static_cast<uint32_t>(g) << 16) |
                         (static_cast<uint32_t>(b) << 24);
        }
    }
    PF_ImageOps::BlitMultiply(&fToonImage, image, 0, 0, false);
}
