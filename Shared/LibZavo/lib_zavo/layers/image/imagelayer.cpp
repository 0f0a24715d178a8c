// The image layer's record: construction, copying, sources, durations, the crop,
// the masking and tracking lists, the channel table and the media it uses.
#include "imagelayer.h"

#include "pf_alert.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "pf_imageops.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_moviereader.h"
#include "pf_notificationcenter.h"
#include "pf_numbertext.h"
#include "pf_psdlayeridentifier.h"
#include "pf_secureaccess.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "notelayer.h"
#include "patchlayer.h"
#include "pf_stringlist.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"
#include "zavomessageids.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace {

std::atomic<ImageLayer::MoviePathObserver> gMoviePathObserver{nullptr};

// The test PF_Path::WaitForFileWritingToFinish repeats, made once: a file
// modified within the last 4 seconds may still be being written. A time in
// the future or none counts as settled.
bool IsBeingWritten(const PF_Path& path)
{
    struct stat status;
    if (stat(path.Buffer(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_mtime == 0)
        return false;
    const uint32_t age = static_cast<uint32_t>(std::time(nullptr)) - static_cast<uint32_t>(status.st_mtime);
    return age <= 4;
}

bool IsMissing(const PF_Path& path)
{
    return !path.IsEmpty() && !path.FileExists();
}

bool Same(const PF_String& a, const PF_String& b)
{
    return std::strcmp(a.Buffer(), b.Buffer()) == 0;
}

bool SameFiles(const std::vector<PF_Path>& a, const std::vector<PF_Path>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PF_Path& x, const PF_Path& y) { return Same(x, y); });
}

// The pieces of `text` between occurrences of `separator`, empty ones left
// out: no file has an empty name.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        std::string part = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!part.empty())
            parts.push_back(std::move(part));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

}  // namespace

// What the layer and its waiting worker share; the layer's end cuts it loose.
struct ImageLayer::SettleWait {
    std::mutex fLock;
    ImageLayer* fLayer = nullptr;  // null once the layer has gone; guarded by fLock
    bool fForce = false;           // guarded by fLock
};

ImageLayer::ImageLayer()
    : fMovie(std::make_unique<PF_MovieReader>()), fImage(std::make_unique<PF_CachedImage>())
{
    fParentBone = -3;
    fSamplingMode = ZavoGlobals::ImageSamplingMode;
}

ImageLayer::ImageLayer(const ImageLayer& other)
    : AudioLayer(other), fMovie(std::make_unique<PF_MovieReader>()), fImage(std::make_unique<PF_CachedImage>())
{
    fSamplingMode = ZavoGlobals::ImageSamplingMode;
    fInterpretedFps = other.fInterpretedFps;
    for (const auto& point : other.fTrackingPoints) {
        auto copy = std::make_unique<TrackingPoint>(point->fStartFrame);
        copy->CopyFrom(*point);
        fTrackingPoints.push_back(std::move(copy));
    }
    fImagePath = other.fImagePath;
    fImageSequence = other.fImageSequence;
    fPSDLayerIdentifier = other.fPSDLayerIdentifier;
    fPSDLayer = other.fPSDLayer;
    fPSDLayerID = other.fPSDLayerID;
    fPSDTrimAlpha = other.fPSDTrimAlpha;
    fModificationDate = other.fModificationDate;
    fUnwrapped = other.fUnwrapped;
    fQualityLevel = other.fQualityLevel;
    fAviAlpha = other.fAviAlpha;
    fMovieLooping = other.fMovieLooping;
    fReverseMovie = other.fReverseMovie;
    fPersistFirstFrame = other.fPersistFirstFrame;
    fPersistLastFrame = other.fPersistLastFrame;
    fToonEffect = other.fToonEffect;
    fToonMinEdgeThreshold = other.fToonMinEdgeThreshold;
    fToonMaxEdgeThreshold = other.fToonMaxEdgeThreshold;
    fToonGrayThreshold = other.fToonGrayThreshold;
    fToonBlackThreshold = other.fToonBlackThreshold;
    fToonSaturation = other.fToonSaturation;
    fToonLightness = other.fToonLightness;
    fToonQuantize = other.fToonQuantize;
    fSamplingMode = other.fSamplingMode;
    fPremultipliedMovie = other.fPremultipliedMovie;
    fPSDLayerBounds = other.fPSDLayerBounds;
    fPSDLayerTranslation = other.fPSDLayerTranslation;
    fWidth = other.fWidth;
    fHeight = other.fHeight;
    fImageCropped = other.fImageCropped;
    fCroppingBounds = other.fCroppingBounds;
    if (fImageCropped)
        NormaliseCrop();
    fMaskingPoints = other.fMaskingPoints;
    SetAudioFile(fAudioPath.Buffer(), fReverseMovie, true, nullptr);
}

ImageLayer::~ImageLayer()
{
    if (fSettleWait) {
        std::lock_guard<std::mutex> hold(fSettleWait->fLock);
        fSettleWait->fLayer = nullptr;
    }
    CutScriptsLoose(this, sizeof(*this));
    ReleaseTexture();
}

ZavoLayer* ImageLayer::newImageLayer()
{
    return new ImageLayer();
}

const char* ImageLayer::ClassName() const
{
    return "ImageLayer";
}

bool ImageLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "ImageLayer") == 0 || AudioLayer::IsSubClassOf(name));
}

ZavoLayer* ImageLayer::Clone() const
{
    return new ImageLayer(*this);
}

// ---- Sources -------------------------------------------------------------------------------

void ImageLayer::SetSourceImage(const char* path, const Decoder& decodeSound)
{
    const std::string text = path ? path : "";
    const bool psdLayer =
        !text.empty() && text.back() == '*' && (text.find(".psd") != std::string::npos || text.find(".PSD") != std::string::npos);
    const PF_Path remembered = fImagePath;
    if (text.find('|') != std::string::npos && !psdLayer) {
        std::vector<std::string> parts = Split(text, '|');
        if (parts.empty())
            return;
        if (parts.size() == 1) {
            SetSourceImage(parts[0].c_str(), decodeSound);
            return;
        }
        fImagePath = PF_Path(parts[0].c_str());
        fImageSequence.clear();
        for (const std::string& part : parts)
            fImageSequence.emplace_back(part.c_str());
        fPSDLayerIdentifier = PF_String();  // the sequence is no Photoshop layer, nor named after one
        fPSDLayerID = -2;
        fExportedImagePath = PF_Path();
    } else {
        std::string file = text;
        const size_t opening = PF_PsdLayerIdentifier::OpeningStar(text);
        if (opening != std::string::npos) {
            fPSDLayerIdentifier = PF_String(text.substr(opening + 1, text.size() - opening - 2).c_str());
            file = text.substr(0, opening);
        } else {
            // A plain file ends whatever sequence or Photoshop layer was shown.
            fPSDLayerIdentifier = PF_String();
        }
        fImageSequence.clear();
        fImagePath = PF_Path(file.c_str());
        fExportedImagePath = PF_Path();
    }
    ForgetStoredPath();
    FreeImage();
    DropMaskBase();
    fMovie->Close();
    fWidth = -1.0f;
    fHeight = -1.0f;
    if (!PreparePSDLayer(fDoc))
        LoadImage(32, fDoc, decodeSound);
    DropSoundOfReplacedMovie(remembered);
    if (fDoc && !Same(remembered, fImagePath))
        fDoc->MediaPathChanged(remembered.Buffer(), fImagePath.Buffer());
}

// A source given to the layer was not found again in place of a missing one:
// it must not serve layers read later that stored the missing path.
void ImageLayer::ForgetStoredPath()
{
    fMissingImagePath = PF_Path();
}

// A movie's sound goes with it: a picture or a sequence put in its place does
// not go on playing it, nor last as long as it. A sound given to the layer on
// its own stays.
void ImageLayer::DropSoundOfReplacedMovie(const PF_Path& replaced)
{
    if (replaced.IsEmpty() || Same(replaced, fImagePath) || !Same(replaced, fAudioPath))
        return;
    SetAudioFile(nullptr, false, false, nullptr);
}

void ImageLayer::SetSourceSequence(const std::vector<PF_String>& files)
{
    const bool plain = files.empty() || (files.size() == 1 && !std::strchr(files.front().Buffer(), '|'));
    if (plain) {
        SetSourceImage(files.empty() ? "" : files.front().Buffer());
        return;
    }
    const PF_Path remembered = fImagePath;
    fImagePath = PF_Path(files.front().Buffer());
    fImageSequence.clear();
    if (files.size() > 1) {
        for (const PF_String& file : files)
            fImageSequence.emplace_back(file.Buffer());
        fPSDLayerID = -2;
    }
    fPSDLayerIdentifier = PF_String();
    fExportedImagePath = PF_Path();
    ForgetStoredPath();
    FreeImage();
    DropMaskBase();
    fMovie->Close();
    fWidth = -1.0f;
    fHeight = -1.0f;
    LoadImage(32, fDoc);
    DropSoundOfReplacedMovie(remembered);
    if (fDoc && !Same(remembered, fImagePath))
        fDoc->MediaPathChanged(remembered.Buffer(), fImagePath.Buffer());
}

bool ImageLayer::IsMovieLayer()
{
    const std::lock_guard<std::mutex> hold(fMovieAnswerLock);
    if (!fMovieAnswered || fMovieAnswerPath != fImagePath.Buffer()) {
        fMovieAnswer = IsMoviePath(fImagePath);
        fMovieAnswerPath = fImagePath.Buffer();
        fMovieAnswered = true;
    }
    return fMovieAnswer;
}

ImageLayer::MoviePathObserver ImageLayer::SetMoviePathObserver(MoviePathObserver observer)
{
    return gMoviePathObserver.exchange(observer);
}

bool ImageLayer::IsMoviePath(const PF_Path& path)
{
    if (MoviePathObserver observer = gMoviePathObserver.load())
        observer(path.Buffer());
    return Same(path.Supertype(), PF_String("video")) || Same(path.Type(), PF_String("image/gif"));
}

bool ImageLayer::IsPSDImage() const
{
    const char* path = fImagePath.Buffer();
    const size_t n = std::strlen(path);
    return Same(fImagePath.Type(), PF_String("image/x-photoshop")) || (n > 0 && path[n - 1] == '*');
}

int ImageLayer::MovieFrameCount() const
{
    return fMovie->IsOpen() ? fMovie->FrameCount() : 1;
}

int ImageLayer::MovieDuration()
{
    if (!fIsMovie)
        return 0;
    float f = static_cast<float>(MovieFrameCount());
    if (fDoc) {
        const float rate = fInterpretedFps > 0.0f ? fInterpretedFps : fMovieFps;
        if (rate > 0.0f)
            f = f * fDoc->Fps() / rate;
    }
    const int n = RoundedFrames(f);
    if (!fAudioExtractor || fAudioExtractor->fSampleRate <= 0)
        return n;
    // The sound's length as the audio layer counts it, held within the int range.
    return std::max(n, AudioLayer::LayerDuration());
}

int ImageLayer::LayerDuration()
{
    if ((!IsMovieLayer() && !IsImageSequenceLayer()) || fMovieLooping)
        return -1;
    return MovieDuration();
}

int ImageLayer::LoopingMovieLength()
{
    if (!IsMovieLayer() || !fMovieLooping)
        return 0;
    const int n = MovieDuration();
    return n == 0 ? 1 : n;
}

float ImageLayer::PlaybackRate()
{
    if (fIsMovie && fInterpretedFps > 0.0f && fMovieFps > 0.0f)
        return fInterpretedFps / fMovieFps;
    return 1.0f;
}

float ImageLayer::MovieFps() const
{
    if (!fIsMovie)
        return 0.0f;
    return fInterpretedFps > 0.0f ? fInterpretedFps : fMovieFps;
}

void ImageLayer::SetMovieFps(float fps)
{
    if (fIsMovie)
        fInterpretedFps = HeldMovieFps(fps);
}

float ImageLayer::HeldMovieFps(float fps)
{
    if (std::isnan(fps) || fps < -std::numeric_limits<float>::max())
        return -1.0f;
    return fps > 0.0f ? std::clamp(fps, kLowestMovieFps, ZavoDocLimits::kHighestFps) : fps;
}

float ImageLayer::HeldExtent(float extent)
{
    return std::isfinite(extent) ? extent : -1.0f;
}

int ImageLayer::RoundedFrames(float frames)
{
    return frames > 0.0f ? PF_NumberText::SaturatedInt(frames + 0.5f) : -PF_NumberText::SaturatedInt(0.5f - frames);
}

void ImageLayer::SetReverseMovie(bool on, const Decoder& decodeSound)
{
    fReverseMovie = on;
    if (!fToonPreview)
        SetAudioFile(fAudioPath.Buffer(), on, false, nullptr, decodeSound);
}

void ImageLayer::SetPremultipliedMovie(bool on)
{
    fPremultipliedMovie = on;
    fLoadedMovieFrame = kNoMovieFrame;
}

// The canvas's texture filters as it was made, smooth or not: a changed
// sampling makes it again, from the pixels already decoded.
void ImageLayer::SetSamplingMode(int mode)
{
    if (mode == fSamplingMode)
        return;
    fSamplingMode = mode;
    std::lock_guard<std::recursive_mutex> hold(fLock);
    ReleaseTexture();
}

void ImageLayer::FreeImage()
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    ReleaseTexture();
    fImage->Free();
    fPreparedWidth = fPreparedHeight = -1;
}

// The copy the edited masking point starts from shows the picture as it was:
// once another file or a changed one is shown, a tolerance change must not
// paint it back. The point then takes effect when the picture is next read.
void ImageLayer::DropMaskBase()
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    fMaskBaseImage.Free();
}

// An open movie reads the file as it was when opened, even once another is
// renamed over it: the next load opens it afresh.
void ImageLayer::CloseChangedMovie()
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (!IsImageSequenceLayer())
        fMovie->Close();
}

void ImageLayer::UnloadImage()
{
    FreeImage();
}

void ImageLayer::ResetPSDBounds()
{
    fPSDLayerBounds = PF_Rect(0, 0, 0, 0);
    fPSDLayerTranslation = PF_Vector2(1000000.0f, 1000000.0f);
    UnloadImage();
}

// Without loaded pixels there is nothing to drop, and nothing to wait for.
// One look answers for a file that has settled, as nearly all have: the check
// runs for every picture each time the window comes forward.
bool ImageLayer::UpdateExternalDependencies(bool force)
{
    if (PixelWidth() < 0)
        return false;
    const std::optional<int> noted = std::exchange(fNotedPictureTime, std::nullopt);
    if (noted && *noted < 0 && !force)
        return false;  // unchanged until a look answers
    bool mayBeWriting = false;
    int t = 0;
    if (noted && *noted >= 0) {
        t = *noted;
        mayBeWriting = PF_Path::MayStillBeWriting(t);
    } else {
        t = fImagePath.ModificationTime(&mayBeWriting);
    }
    if (mayBeWriting) {
        if (WaitsForSettledFile(force))
            return false;
        t = fImagePath.WaitForFileWritingToFinish(0);
    }
    if (!force && t == fModificationDate)
        return false;
    FreeImage();
    DropMaskBase();
    CloseChangedMovie();
    return true;
}

bool ImageLayer::ShowsPictureOlderThan(int fileTime) const
{
    return PixelWidth() >= 0 && fileTime != fModificationDate;
}

void ImageLayer::NotePictureTime(int fileTime)
{
    fNotedPictureTime = fileTime;
}

// Run by the main loop once the file has settled: the layer takes the file up
// as if it had been asked now, and tells the windows when its picture changed.
class ImageLayer::SettledFileTask final : public PF_MainThreadTask {
public:
    explicit SettledFileTask(std::shared_ptr<SettleWait> wait) : fWait(std::move(wait)) {}
    void Run() override
    {
        ImageLayer* layer = nullptr;
        {
            std::lock_guard<std::mutex> hold(fWait->fLock);
            layer = fWait->fLayer;
            if (!layer)
                return;
            layer->fSettleWait.reset();
            if (!layer->UpdateExternalDependencies(fWait->fForce))
                return;
        }
        // Without the lock: an observer may delete the layer.
        PF_Message changed(ZavoMessageId::kLayerChanged);
        changed.SetPtr("ZavoDoc", layer->fDoc);
        changed.SetPtr("ZavoLayer", layer);
        PF_NotificationCenter::DefaultCenter()->PostNotification(changed);
    }

private:
    std::shared_ptr<SettleWait> fWait;
};

// The window's thread never waits for another program to finish a picture:
// while the file is still being written a worker waits, and the main loop takes
// the file up once it has settled. Other threads (loading, rendering, the
// command line without a main loop) wait themselves, as before.
bool ImageLayer::WaitsForSettledFile(bool force)
{
    if (!PF_MainThreadHandoff::Installed() || !PF_MainThreadHandoff::IsMainThread() || !IsBeingWritten(fImagePath))
        return false;
    if (fSettleWait) {
        std::lock_guard<std::mutex> hold(fSettleWait->fLock);
        fSettleWait->fForce = fSettleWait->fForce || force;
        return true;
    }
    auto wait = std::make_shared<SettleWait>();
    wait->fLayer = this;
    wait->fForce = force;
    try {
        std::thread([wait, path = fImagePath] {
            path.WaitForFileWritingToFinish(0);
            if (PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed())
                handoff->RunLater(std::make_unique<SettledFileTask>(wait));
        }).detach();
    } catch (const std::system_error&) {
        return false;  // no worker: the caller waits
    }
    fSettleWait = std::move(wait);
    return true;
}

void ImageLayer::MediaModifiedAtPath(const PF_Path& path)
{
    if (!Same(path, fImagePath))
        return;
    FreeImage();
    DropMaskBase();
    CloseChangedMovie();
}

// ---- References -----------------------------------------------------------------------------

// A reference to another image layer of the document shows that layer's
// picture and crop. A layer of another document passes them on when the
// base's update reads it (CopyReferencedContent).
bool ImageLayer::UpdateReferencedLayer(ZavoLayerRefSyncOptions* options)
{
    const bool result = ZavoLayer::UpdateReferencedLayer(options);
    if (!IsReferencedLayer() || !fDoc || IsReferenceExternal())
        return result;
    ZavoLayer* found = fDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
    if (!found || found == this)
        return result;
    for (GroupLayer* ancestor = fParent; ancestor; ancestor = ancestor->Parent())
        if (ancestor == found)
            return false;
    if (found->LayerType() == LT_IMAGE)
        TakePictureOf(*static_cast<ImageLayer*>(found));
    SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    return result;
}

bool ImageLayer::CopyReferencedContent(ZavoLayer* source, bool external)
{
    if (external && source->LayerType() == LT_IMAGE)
        TakePictureOf(*static_cast<ImageLayer*>(source));
    return ZavoLayer::CopyReferencedContent(source, external);
}

// The sequence, the open movie and its sound go with the picture: a reference
// whose source now shows another file must not go on playing what it had. A
// movie's sound the source decoded is taken rather than decoded again.
void ImageLayer::TakePictureOf(const ImageLayer& source)
{
    if (!Same(source.fImagePath, fImagePath) || !Same(source.fPSDLayerIdentifier, fPSDLayerIdentifier) ||
        !SameFiles(source.fImageSequence, fImageSequence)) {
        const PF_Path replaced = fImagePath;
        fImagePath = source.fImagePath;
        fImageSequence = source.fImageSequence;
        fPSDLayerIdentifier = source.fPSDLayerIdentifier;
        fWidth = source.fWidth;
        fHeight = source.fHeight;
        fPSDLayerBounds = source.fPSDLayerBounds;
        fPSDLayerTranslation = source.fPSDLayerTranslation;
        ForgetStoredPath();
        FreeImage();
        DropMaskBase();
        {
            std::lock_guard<std::recursive_mutex> hold(fLock);
            fMovie->Close();
        }
        if (!TakeSoundHeldBy(source, fImagePath, fReverseMovie))
            DropSoundOfReplacedMovie(replaced);
    }
    fImageCropped = source.fImageCropped;
    fCroppingBounds = source.fCroppingBounds;
}

// ---- Export suitability ---------------------------------------------------------------------

// Not suitable exactly when the picture warps with bones (parent bone -3) and a
// bone layer that bends it (its parent, or a higher one whose bones reach
// grandchildren) has bones. A particle layer stops the walk unless this layer
// is its base, and so does an ancestor bound to a bone of its own.
bool ImageLayer::OptimizedForSWF()
{
    if (!ZavoLayer::OptimizedForSWF())
        return false;
    for (GroupLayer* a = fParent; a; a = a->Parent()) {
        const int type = a->LayerType();
        if (type == LT_PARTICLE) {
            if (!a->UsesBaseAsSource() || a->CountLayers() == 0 || a->Layer(0) != this)
                return true;
        } else if (type == LT_BONE || type == LT_SWITCH) {
            auto* bones = static_cast<BoneLayer*>(a);
            if (bones->fSkeleton.CountBones() > 0) {
                if (a == fParent || bones->IsGrandpaBone())
                    return fParentBone != -3;
                return true;
            }
        }
        if (a->LayerParentBone() != -1)
            return true;
    }
    return true;
}

// ---- Name of a layer that shows a Photoshop layer -------------------------------------------

PF_String ImageLayer::DisplayName() const
{
    if (!fName.IsEmpty())
        return fName;
    PF_PsdLayerIdentifier identifier;
    identifier.FromString(fPSDLayerIdentifier.Buffer());
    return identifier.fName;
}

PF_String ImageLayer::NameOf(const ZavoLayer& layer)
{
    // Asked of every layer, also of those that only answer a type number: the
    // class decides, not the number.
    if (const auto* image = dynamic_cast<const ImageLayer*>(&layer))
        return image->DisplayName();
    if (const auto* note = dynamic_cast<const NoteLayer*>(&layer))  // a note goes by its text; its own name is only kept
        return PF_String(note->NoteText());
    if (const auto* patch = dynamic_cast<const PatchLayer*>(&layer))  // a patch by its target as it is now
        return patch->CurrentName();
    return PF_String(layer.Name());
}

void ImageLayer::SetName(const char* name)
{
    ZavoLayer::SetName(name);
    PF_PsdLayerIdentifier identifier;
    identifier.FromString(fPSDLayerIdentifier.Buffer());
    if (!fName.IsEmpty() && Same(fName, identifier.fName))
        ZavoLayer::SetName("");
}

// ---- Pixels and coordinates ----------------------------------------------------------------

const PF_BaseImage* ImageLayer::Image() const
{
    return fImage.get();
}

int ImageLayer::PixelWidth() const
{
    return fImage->fPixels ? fImage->fWidth : fPreparedWidth;
}

int ImageLayer::PixelHeight() const
{
    return fImage->fPixels ? fImage->fHeight : fPreparedHeight;
}

int64_t ImageLayer::PixelCount()
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    return int64_t(PixelWidth()) * PixelHeight();
}

bool ImageLayer::ImageToLayer(PF_Vector2 in, PF_Vector2& out) const
{
    if (PixelWidth() < 0)
        return false;
    const float pw = static_cast<float>(PixelWidth()) / 2.0f;
    const float ph = static_cast<float>(PixelHeight()) / 2.0f;
    out = PF_Vector2(fWidth / 2.0f * (in.x - pw) / pw, fHeight / 2.0f * (-(in.y - ph) / ph));
    return true;
}

bool ImageLayer::LayerToImage(PF_Vector2 in, PF_Vector2& out) const
{
    if (PixelWidth() < 0)
        return false;
    const float pw = static_cast<float>(PixelWidth()) / 2.0f;
    const float ph = static_cast<float>(PixelHeight()) / 2.0f;
    out = PF_Vector2(in.x / (fWidth / 2.0f) * pw + pw, ph - in.y / (fHeight / 2.0f) * ph);
    return true;
}

// ---- Toon settings -------------------------------------------------------------------------

bool ImageLayer::HasToonEffect(ToonSettings* settings) const
{
    if (settings)
        *settings = ToonSettings{fToonMinEdgeThreshold, fToonMaxEdgeThreshold, fToonGrayThreshold, fToonBlackThreshold,
                                 fToonSaturation,       fToonLightness,         fToonQuantize};
    return fToonEffect;
}

// ---- Crop ----------------------------------------------------------------------------------

// A side that is not a number (a script's 0/0) stands at the picture's edge.
void ImageLayer::NormaliseCrop()
{
    PF_BBox& box = fCroppingBounds;
    const auto edgeIfNaN = [](float v, float edge) { return std::isnan(v) ? edge : v; };
    const PF_Vector3 a(edgeIfNaN(box.fMin.x, 0.0f), edgeIfNaN(box.fMin.y, 0.0f), edgeIfNaN(box.fMin.z, 0.0f));
    const PF_Vector3 b(edgeIfNaN(box.fMax.x, 1.0f), edgeIfNaN(box.fMax.y, 1.0f), edgeIfNaN(box.fMax.z, 0.0f));
    box.fMin = PF_Vector3(std::min({a.x, b.x, 1000000.0f}), std::min({a.y, b.y, 1000000.0f}),
                          std::min({a.z, b.z, 1000000.0f}));
    box.fMax = PF_Vector3(std::max({a.x, b.x, -1000000.0f}), std::max({a.y, b.y, -1000000.0f}),
                          std::max({a.z, b.z, -1000000.0f}));
    box.fEmpty = false;
}

void ImageLayer::SetCroppingBounds(const PF_BBox& box)
{
    fImageCropped = true;
    fCroppingBounds = box;
    NormaliseCrop();
}

PF_BBox ImageLayer::CroppingBounds() const
{
    if (fImageCropped)
        return fCroppingBounds;
    PF_BBox none;
    none.fMin = PF_Vector3(0.0f, 0.0f, 0.0f);
    none.fMax = PF_Vector3(1.0f, 1.0f, 0.0f);
    none.fEmpty = true;
    return none;
}

// ---- Masking and tracking points -----------------------------------------------------------

void ImageLayer::AddMaskingPoint(PF_Vector2 seed, int tolerance, bool reverse)
{
    // The points and the pixels they mask are read by drawing under the lock.
    std::lock_guard<std::recursive_mutex> hold(fLock);
    const auto finite = [](float value) {
        constexpr float kFarthest = std::numeric_limits<float>::max();
        return std::isnan(value) ? kFarthest : std::clamp(value, -kFarthest, kFarthest);
    };
    seed = PF_Vector2(finite(seed.x), finite(seed.y));
    fMaskingPoints.push_back(MaskingPoint{seed, tolerance, reverse});
    fSelectedMaskingPoint = CountMaskingPoints() - 1;
    fMaskBaseImage.Free();
    if (fImage->fPixels &&
        fMaskBaseImage.Initialize(fImage->fWidth, fImage->fHeight, fImage->fDepth) == PF_BaseImage::kOK)
        PF_ImageOps::Blit(fImage.get(), &fMaskBaseImage, 0, 0);
    // The first point makes the picture private: it is read again and masked.
    if (fMaskingPoints.size() == 1)
        FreeImage();
    AdjustMaskingPointTolerance(tolerance);
}

void ImageLayer::AdjustMaskingPointTolerance(int tolerance)
{
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (fSelectedMaskingPoint < 0 || fSelectedMaskingPoint >= CountMaskingPoints())
        return;
    MaskingPoint& point = fMaskingPoints[static_cast<size_t>(fSelectedMaskingPoint)];
    point.fTolerance = tolerance;
    // A flood on pixels the effects changed would judge other colours than the
    // masks get when the picture is read: it is read again, masked, then changed.
    if (EffectsFollowMasking()) {
        fMaskBaseImage.Free();
        FreeImage();
        return;
    }
    if (fImage->fPixels && fMaskBaseImage.fPixels) {
        PF_ImageOps::Blit(&fMaskBaseImage, fImage.get(), 0, 0);
        ApplyMaskingPoint(fImage.get(), point);
    }
    ReleaseTexture();
}

bool ImageLayer::EffectsFollowMasking() const
{
    return !fIsMovie && (fToonEffect || HasColourEffects());  // movie frames are not masked
}

void ImageLayer::FinalizeMaskingPoint()
{
    fSelectedMaskingPoint = -1;
    // The canvas and the render threads draw from these pixels.
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (fMaskBaseImage.fPixels) {
        fMaskBaseImage.Free();
        ReleaseTexture();
    } else {
        FreeImage();  // loaded again with every point applied
    }
}

void ImageLayer::ClearMaskingPoints()
{
    // Loading reads the points under the lock.
    std::lock_guard<std::recursive_mutex> hold(fLock);
    fMaskingPoints.clear();
    fSelectedMaskingPoint = -1;  // the tolerance setter must not reach a point that is gone
    FreeImage();
}

TrackingPoint* ImageLayer::AddTrackingPoint(PF_Vector2 at, int frame)
{
    if (!fImage->fPixels)
        return nullptr;
    const int start = DocToLayerFrame(frame);
    auto point = std::make_unique<TrackingPoint>(start);
    if (fIsMovie)
        point->fLastFrame = MovieFrameCount();
    point->fAnimPos.SetValue(start, at);
    point->fAnimPos.SetKeyInterp(start, TrackingPoint::kLinearInterpolation, -1.0f, -1.0f);
    point->fAnimPos.SetValue(0, at);
    point->fAnimPos.SetCurFrame(start, kMuteIgnored);
    const std::string name = std::string(PF_AlertString("/Layers/ImageLayer/TrackPoint=TrackPoint ")) +
                             std::to_string(fTrackingPoints.size() + 1);
    point->SetName(name.c_str());
    point->BeginTracking(start, point->fLastFrame);
    fTrackingPoints.push_back(std::move(point));
    return fTrackingPoints.back().get();
}

TrackingPoint* ImageLayer::GetTrackingPoint(int i) const
{
    if (i < 0 || i >= CountTrackingPoints()) {
        ZavoConsole::PrintError("ImageLayer:GetTrackingPoint - out of range");
        return nullptr;
    }
    return TrackingPointAt(i);
}

void ImageLayer::DeleteTrackingPoint(int i)
{
    if (i >= 0 && i < CountTrackingPoints())
        fTrackingPoints.erase(fTrackingPoints.begin() + i);
}

void ImageLayer::DeleteSelectedTrackingPoints()
{
    std::erase_if(fTrackingPoints, [](const std::unique_ptr<TrackingPoint>& p) { return p->fSelected; });
}

void ImageLayer::StartTracking(TrackingPoint* point)
{
    if (!fImage->fPixels || !point)
        return;
    point->BeginTracking(fCurFrame, TrackingPoint::UnlimitedFrom(point->fStartFrame));
}

// ---- Channels ------------------------------------------------------------------------------

void ImageLayer::GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail)
{
    if (index != 2 && index != 3) {
        AudioLayer::GetChannelInfo(index < 2 ? index : index - 2, info, includeDetail);
        return;
    }
    InitChannelInfo(info);
    const bool selected = index == 3;
    info->channelID = selected ? kTrackingPositionsID : kTrackingPointsID;
    if (!info->infoOnly) {
        info->icon = selected ? "lib_zavo/channel_tracking_point_sel" : "lib_zavo/channel_tracking_point";
        info->name = ZavoLayerChannel::Text(selected ? "/Animation/Channels/SelectedTrackingPoint=Selected Tracking Point"
                                          : "/Animation/Channels/MotionTracking=Motion Tracking");
        info->groupName = ZavoLayerChannel::Text("/Animation/Channels/TrackingPointsGroup=Tracking Points");
    }
    if (!selected) {
        info->subChannelCount = CountTrackingPoints();
        info->graphable = false;
        return;
    }
    info->selectionBased = true;
    info->iconInKeySelectionColour = true;
    // A caller that wants no costly counts gets none for the selection either.
    info->subChannelCount = info->noTotal ? 0
                                          : static_cast<int>(std::count_if(fTrackingPoints.begin(), fTrackingPoints.end(),
                                                                           [](const auto& p) { return p->fSelected; }));
}

AnimChannel* ImageLayer::Channel(int index, int sub, ZavoDoc* doc, bool includeDetail)
{
    if (index == 2)
        return sub >= 0 && sub < CountTrackingPoints() ? &fTrackingPoints[static_cast<size_t>(sub)]->fAnimPos : nullptr;
    if (index == 3) {
        int n = 0;
        for (const auto& point : fTrackingPoints)
            if (point->fSelected && n++ == sub)
                return &point->fAnimPos;
        return nullptr;
    }
    return AudioLayer::Channel(index < 2 ? index : index - 2, sub, doc, includeDetail);
}

// ---- Media ---------------------------------------------------------------------------------

namespace {

// At most 100 bytes of a layer name, never cut inside a UTF-8 character, so that
// a folder named after it and the layer's UUID fits the file system's 255 bytes.
std::string ShortenedName(const char* name)
{
    constexpr size_t kMaxBytes = 100;
    std::string text = name ? name : "";
    if (text.size() <= kMaxBytes)
        return text;
    size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// A layer name as one safe folder name: no separators, never "." or "..".
std::string SafeComponent(const char* name)
{
    std::string safe = name ? name : "";
    std::replace(safe.begin(), safe.end(), '/', '_');
    if (safe.empty() || safe == "." || safe == "..")
        safe = "_" + safe;
    return safe;
}

}  // namespace

bool ImageLayer::GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    bool copied = ZavoLayer::GatherMediaFiles(folder, keep, renameOnConflict);
    const bool kept = std::any_of(keep.begin(), keep.end(),
                                  [&](const PF_Path& k) { return PathIsInside(fImagePath.Buffer(), k.Buffer()); });
    if (!kept) {
        std::string sub;
        if (IsMovieLayer())
            sub = "Movies";
        else if (fImageSequence.size() < 2)
            sub = "Images";
        else
            sub = "Image Sequences/" + SafeComponent((ShortenedName(DisplayName().Buffer()) + "_" + UUID()).c_str());
        const bool movie = IsMovieLayer();
        if (!fImageSequence.empty()) {
            for (PF_Path& file : fImageSequence)
                copied &= GatherFile(file, nullptr, folder, sub.c_str(), keep, renameOnConflict);
            fImagePath = fImageSequence.front();
        } else {
            copied &= GatherFile(fImagePath, nullptr, folder, sub.c_str(), keep, renameOnConflict);
        }
        if (movie && !fAudioPath.IsEmpty())
            fAudioPath = fImagePath;
    }
    ReleaseGrant();
    return copied;
}

void ImageLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    if (!list)
        return;
    // A layer showing a Photoshop layer goes by that layer's name while it has none of its own.
    const PF_String branch = DisplayName();
    auto node = [&](const char* type) {
        PF_Message message;
        message.Set("NodeType", type);
        message.Set("LayerType", LT_IMAGE);
        message.Set("BranchName", branch.Buffer());
        list->push_back(message);
    };
    auto leaf = [&](const PF_Path& path) {
        PF_Message message;
        message.Set("FilePath", path.Buffer());
        message.Set("NodeType", "Leaf");
        list->push_back(message);
    };
    node("LStart");
    ZavoLayer::GatherMediaFileDescriptors(list);
    if (fImageSequence.empty())
        leaf(fImagePath);
    for (const PF_Path& file : fImageSequence)
        leaf(file);
    node("LEnd");
}

// A sequence whose frame file went away (deleted while it played) is missing media too.
bool ImageLayer::HasMissingMedia(const MissingFileTest& missing)
{
    return missing(fImagePath) || std::any_of(fImageSequence.begin(), fImageSequence.end(), missing) ||
           ZavoLayer::HasMissingMedia(missing);
}

void ImageLayer::BuildMissingMediaList(PF_StringList* names)
{
    if (IsMissing(fImagePath))
        names->Add(fImagePath.Name().Buffer());
    for (const PF_Path& file : fImageSequence)
        if (IsMissing(file) && std::strcmp(file.Buffer(), fImagePath.Buffer()) != 0)
            names->Add(file.Name().Buffer());
    ZavoLayer::BuildMissingMediaList(names);
}

bool ImageLayer::HasUnsupportedMedia(PF_StringList& extensions)
{
    if (fImagePath.IsEmpty())
        return false;
    const PF_String extension = fImagePath.Extension();
    for (int i = 0; i < extensions.Count(); ++i)
        if (std::strcmp(extensions[i], extension.Buffer()) == 0)
            return true;
    return ZavoLayer::HasUnsupportedMedia(extensions);
}

void ImageLayer::GetAllMediaUsed(PF_StringList* list)
{
    ZavoLayer::GetAllMediaUsed(list);
    if (fImagePath.IsEmpty())
        return;
    list->AddIfUnique(fImagePath.Buffer());
    if (!list->IsSorted())
        list->Sort();
}

bool ImageLayer::ReferencesMediaOutsideDir(const char* dir)
{
    if (ZavoLayer::ReferencesMediaOutsideDir(dir))
        return true;
    for (const PF_Path* path : {&fAudioPath, &fImagePath})
        if (!path->IsEmpty() && (!dir || !PathIsInside(path->Buffer(), dir)))
            return true;
    return false;
}
