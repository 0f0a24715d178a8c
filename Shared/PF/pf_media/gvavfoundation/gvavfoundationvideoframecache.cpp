#include "gvavfoundationvideoframecache.h"

#include "ffmpegreader.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_mediabaseio.h"
#include "pf_moviefileinput.h"
#include "pf_path.h"
#include "pf_regularfile.h"
#include "pf_tempfile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>

GVAVFoundationVideoFrameCache::GVAVFoundationVideoFrameCache(const char* path) : fPath(path ? path : "")
{
    SetupCache();
}

GVAVFoundationVideoFrameCache::~GVAVFoundationVideoFrameCache()
{
    CleanCache();
}

void GVAVFoundationVideoFrameCache::SetupCache()
{
    // The worker may be using the generator: let it finish before anything changes.
    CleanCache();
    fQueue.Sync();
    fImageGenerator.reset();
    fIsValid = false;
    fTotalNumberOfFrames = 0;
    fFPS = 0.0f;
    fCurrentImage.reset();
    fCurrentFrameNumber = -1;
    {
        std::lock_guard<std::mutex> lock(fCacheLock);
        fCache.clear();
        fHeldBytes = 0;
    }
    fCacheFolder = PF_TempFolder().Buffer();
    fUniqueFileName = PF_Path::UniqueFileName().Buffer();
    AVFormatContext* movie = nullptr;
    PF_MediaBaseIO::RouteLibraryLog();
    if (PF_MovieFileInput::Open(&movie, fPath.c_str()) < 0)
        return;
    if (avformat_find_stream_info(movie, nullptr) < 0) {
        PF_MovieFileInput::Close(&movie);
        return;
    }
    // A cover picture is found as a video stream when there is no other, but it is
    // no picture track of the movie.
    const int index = av_find_best_stream(movie, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || movie->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC) {
        std::fprintf(stderr, "Error: Media does not have a recognized video track\n");
        fIsValid = false;
        PF_MovieFileInput::Close(&movie);
        return;
    }
    const AVStream* track = movie->streams[index];
    const AVRational rate = track->avg_frame_rate.num > 0 ? track->avg_frame_rate : track->r_frame_rate;
    auto generator = std::make_unique<FFMPEGReader>();
    if (rate.num <= 0 || rate.den <= 0 || movie->duration <= 0 || !generator->Open(fPath.c_str(), true, false)) {
        std::fprintf(stderr, "Error: Media contains a recognized video track, but not a valid asset track\n");
        fIsValid = false;
        PF_MovieFileInput::Close(&movie);
        return;
    }
    fFPS = static_cast<float>(av_q2d(rate));
    // A damaged header may claim any rate and length; frames past the int range
    // cannot be read, so the count ends there.
    const double frames = std::floor(double(fFPS) * double(movie->duration) / AV_TIME_BASE);
    fTotalNumberOfFrames = static_cast<int64_t>(std::min(frames, double(INT32_MAX)));
    fImageGenerator = std::move(generator);
    fIsValid = true;
    PF_MovieFileInput::Close(&movie);
}

void GVAVFoundationVideoFrameCache::GenerateInitialFrames()
{
    const int64_t fiveSeconds = 5 * static_cast<int64_t>(std::ceil(fFPS));
    GenerateImageFrames(std::min(fTotalNumberOfFrames, std::max(fiveSeconds, fMaxNumberOfFramesToGenerate)), 0);
}

void GVAVFoundationVideoFrameCache::GenerateImageFrames(int64_t count, int64_t first)
{
    if (fTotalNumberOfFrames <= 0) {
        std::fprintf(stderr, "ERROR: Unknown number of movie frames.\n");
        return;
    }
    if (first < 0 || first > fTotalNumberOfFrames) {
        std::fprintf(stderr, "ERROR: Illegal frame number: %" PRId64 " (total frames: %" PRId64 ")\n", first,
                     fTotalNumberOfFrames);
        return;
    }
    // Counted from what is left, so that a huge count cannot overflow.
    const int64_t end = first + std::clamp<int64_t>(count, 0, fTotalNumberOfFrames - first);
    if (end <= first || !fImageGenerator)
        return;
    ++fQueuedGenerations;
    fQueue.Async([this, first, end, round = fCancellations.load()] { Generate(first, end, round); });
}

// On the worker: the generator is only ever used here once set up.
void GVAVFoundationVideoFrameCache::Generate(int64_t first, int64_t end, uint64_t round)
{
    for (int64_t frame = first; frame < end && fCancellations.load() == round; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<PF_BaseImage> image = MakeImage(frame);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "memory frame %" PRId64 " took %f seconds\n", frame, took.count());
        fGeneratedFrames.fetch_add(1);
        // Frames go up: once one past the lookup is refused, the rest would be too.
        if (!Store(frame, std::move(image)) && frame > fLookedUpFrame.load())
            return;
    }
}

namespace {

size_t ImageBytes(const std::shared_ptr<PF_BaseImage>& image)
{
    return image ? size_t(image->fRowBytes) * size_t(image->fHeight) : 0;
}

}  // namespace

// Past the budget the held frame farthest from the last lookup goes, which may
// be the new one: a batch then stops filling once the budget is reached, while
// the frame a lookup waits for is nearest and always stays.
bool GVAVFoundationVideoFrameCache::Store(int64_t frame, std::shared_ptr<PF_BaseImage> image)
{
    const int64_t near = fLookedUpFrame.load();
    auto distance = [near](int64_t f) { return f > near ? f - near : near - f; };
    std::lock_guard<std::mutex> lock(fCacheLock);
    if (const auto old = fCache.find(frame); old != fCache.end()) {
        fHeldBytes -= ImageBytes(old->second);
        fCache.erase(old);
    }
    const size_t bytes = ImageBytes(image);
    while (!fCache.empty() && fHeldBytes + bytes > fMemoryBudget) {
        const auto farthest =
            distance(fCache.begin()->first) >= distance(fCache.rbegin()->first) ? fCache.begin() : std::prev(fCache.end());
        if (distance(farthest->first) < distance(frame))
            return false;
        fHeldBytes -= ImageBytes(farthest->second);
        fCache.erase(farthest);
    }
    fHeldBytes += bytes;
    fCache[frame] = std::move(image);
    return true;
}

void GVAVFoundationVideoFrameCache::SetMemoryBudget(size_t bytes)
{
    std::lock_guard<std::mutex> lock(fCacheLock);
    fMemoryBudget = bytes;
}

size_t GVAVFoundationVideoFrameCache::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(fCacheLock);
    return fHeldBytes;
}

std::shared_ptr<PF_BaseImage> GVAVFoundationVideoFrameCache::MakeImage(int64_t frame)
{
    auto image = std::make_shared<PF_BaseImage>();
    if (image->Initialize(fImageGenerator->fVideoWidth, fImageGenerator->fVideoHeight, 32) != 0)
        return nullptr;
    // The picture shown at the frame's time, which in a movie of varying rate
    // may have begun at an earlier picture number.
    if (!fImageGenerator->DecodeFrameAtAverageRate(frame, FFMPEGReader::PictureOfFrame::kShownAtItsStart))
        return nullptr;
    fImageGenerator->ReadFrame(static_cast<int>(fImageGenerator->ShownFrame()), image.get());
    return image;
}

std::shared_ptr<const PF_BaseImage> GVAVFoundationVideoFrameCache::GotoFrameNumber(int64_t frame)
{
    frame = std::max<int64_t>(frame, 0);
    fLookedUpFrame.store(frame);
    {
        std::lock_guard<std::mutex> lock(fCacheLock);
        if (const auto found = fCache.find(frame); found != fCache.end() && found->second)
            return found->second;
    }
    GenerateImageFrames(1, frame);
    return nullptr;
}

std::shared_ptr<const PF_BaseImage> GVAVFoundationVideoFrameCache::ImageForFrameNumber(int64_t frame)
{
    frame = std::max<int64_t>(frame, 0);
    if (frame == fCurrentFrameNumber && fCurrentImage)
        return fCurrentImage;
    std::shared_ptr<const PF_BaseImage> image = GotoFrameNumber(frame);
    if (!image) {
        // The queue runs in order: once it is through, this frame's generation ran.
        fQueue.Sync();
        std::lock_guard<std::mutex> lock(fCacheLock);
        if (const auto found = fCache.find(frame); found != fCache.end())
            image = found->second;
    }
    fCurrentImage = image;
    fCurrentFrameNumber = frame;
    return fCurrentImage;
}

std::string GVAVFoundationVideoFrameCache::CacheURLForFrameNumber(int64_t frame) const
{
    char name[64];
    std::snprintf(name, sizeof name, "_%06" PRId64 ".png", frame);
    return fCacheFolder + "/" + fUniqueFileName + name;
}

std::unique_ptr<PF_BaseImage> GVAVFoundationVideoFrameCache::CGImageForURL(const std::string& path)
{
    if (!PF_RegularFile::Exists(path.c_str())) {
        std::fprintf(stderr, "Image source is NULL.\n");
        return nullptr;
    }
    auto image = std::make_unique<PF_BaseImage>();
    if (PF_ImageIo::LoadImage(path.c_str(), image.get(), 0, false) != PF_ImageIo::kOK || !image->fPixels) {
        std::fputs("Image not created from image source.", stderr);
        return nullptr;
    }
    return image;
}

void GVAVFoundationVideoFrameCache::CleanCache()
{
    fCancellations.fetch_add(1);
    fQueue.CancelPending();
}

size_t GVAVFoundationVideoFrameCache::CachedFrameCount() const
{
    std::lock_guard<std::mutex> lock(fCacheLock);
    return fCache.size();
}

bool GVAVFoundationVideoFrameCache::IsCached(int64_t frame) const
{
    std::lock_guard<std::mutex> lock(fCacheLock);
    return fCache.count(frame) != 0;
}
