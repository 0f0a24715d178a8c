#pragma once
#include "gvserialqueue.h"  // held by value

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class FFMPEGReader;
class PF_BaseImage;

// Movie frames generated ahead, each at its exact time, on a worker thread and
// kept in memory under their frame numbers. A lookup gets a generated frame at
// once, or waits until the queued generation of that frame has run. Lookups come
// from one thread at a time; generation runs on the worker. What is held stays
// within a memory budget: past it, the frames farthest from the last lookup go
// first, and the frame looked up is always kept.
class GVAVFoundationVideoFrameCache {
public:
    static constexpr int64_t kDefaultMaxFramesToGenerate = 150;
    static constexpr size_t kDefaultMemoryBudget = size_t(1) << 30;  // bytes of pixels held

    // Opens the movie at `path` and counts its frames (SetupCache).
    explicit GVAVFoundationVideoFrameCache(const char* path);
    ~GVAVFoundationVideoFrameCache();  // cancels generation, waits for the frame being made
    GVAVFoundationVideoFrameCache(const GVAVFoundationVideoFrameCache&) = delete;
    GVAVFoundationVideoFrameCache& operator=(const GVAVFoundationVideoFrameCache&) = delete;

    // (Re)opens the movie and counts its frames; what was generated is dropped.
    void SetupCache();
    // The first batch: at least five seconds of frames or the maximum to generate,
    // whichever is more, bounded by the movie.
    void GenerateInitialFrames();
    // Queues frames first to first + count - 1 (bounded by the movie); an unknown
    // frame count or a first frame outside the movie is logged and ignored.
    void GenerateImageFrames(int64_t count, int64_t first);
    // The generated image of a frame (negative counts as 0); null when it has not
    // been made yet, in which case its generation is queued.
    std::shared_ptr<const PF_BaseImage> GotoFrameNumber(int64_t frame);
    // The image of a frame, waiting for its generation when needed; it becomes the
    // current image. Null when the frame could not be made. Not from the worker.
    std::shared_ptr<const PF_BaseImage> ImageForFrameNumber(int64_t frame);
    // The file a frame would be stored in: the temporary folder, the cache's
    // unique name and the frame number ("name_000012.png").
    std::string CacheURLForFrameNumber(int64_t frame) const;
    // An image read from a file; null when there is none.
    static std::unique_ptr<PF_BaseImage> CGImageForURL(const std::string& path);
    // Cancels the generation still to come, the rest of a running batch included.
    void CleanCache();

    bool IsValid() const { return fIsValid; }
    int64_t TotalNumberOfFrames() const { return fTotalNumberOfFrames; }
    float FPS() const { return fFPS; }
    int64_t MaxNumberOfFramesToGenerate() const { return fMaxNumberOfFramesToGenerate; }
    void SetMaxNumberOfFramesToGenerate(int64_t frames) { fMaxNumberOfFramesToGenerate = frames; }
    // Bytes of pixels the cache may hold from the next frame stored on.
    void SetMemoryBudget(size_t bytes);
    size_t HeldBytes() const;
    std::shared_ptr<const PF_BaseImage> CurrentImage() const { return fCurrentImage; }
    // What the worker has made so far, for callers that watch the batch fill.
    size_t CachedFrameCount() const;
    bool IsCached(int64_t frame) const;
    // Generation tasks queued, and frames the worker has generated.
    int64_t QueuedGenerations() const { return fQueuedGenerations; }
    int64_t GeneratedFrames() const { return fGeneratedFrames.load(); }
    // Waits until the queued generation has run.
    void WaitForGeneration() { fQueue.Sync(); }

private:
    void Generate(int64_t first, int64_t end, uint64_t round);
    std::shared_ptr<PF_BaseImage> MakeImage(int64_t frame);
    // False when the frame was not kept.
    bool Store(int64_t frame, std::shared_ptr<PF_BaseImage> image);

    std::string fPath;
    std::unique_ptr<FFMPEGReader> fImageGenerator;  // used on the worker only once set up
    std::string fCacheFolder;
    std::string fUniqueFileName;
    mutable std::mutex fCacheLock;  // guards fCache, fHeldBytes and fMemoryBudget
    std::map<int64_t, std::shared_ptr<PF_BaseImage>> fCache;
    size_t fHeldBytes = 0;
    size_t fMemoryBudget = kDefaultMemoryBudget;
    std::atomic<int64_t> fLookedUpFrame{0};  // the last frame asked for; eviction keeps near it
    int64_t fTotalNumberOfFrames = 0;
    int64_t fMaxNumberOfFramesToGenerate = kDefaultMaxFramesToGenerate;
    float fFPS = 0.0f;
    bool fIsValid = false;
    int64_t fCurrentFrameNumber = -1;
    std::shared_ptr<const PF_BaseImage> fCurrentImage;
    int64_t fQueuedGenerations = 0;
    std::atomic<int64_t> fGeneratedFrames{0};
    std::atomic<uint64_t> fCancellations{0};  // a batch queued before the latest CleanCache stops
    GVSerialQueue fQueue;  // last: its worker stops before the rest goes
};
