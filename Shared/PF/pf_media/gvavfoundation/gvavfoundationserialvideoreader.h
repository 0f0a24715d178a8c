#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

class FFMPEGReader;
struct AVFormatContext;
struct AVFrame;
struct SwsContext;

// Decodes a movie's one video track strictly forward, seeking back to the key
// frame at or before a frame only when an earlier frame is asked for. Every
// decoded frame (32-bit a, r, g, b) is kept in a cache bounded in bytes, the least
// recently used going first, so revisiting a frame decodes nothing. One thread at
// a time. Frames are kept as the decoder gave them and converted only when copied.
class GVAVFoundationSerialVideoReader {
public:
    static constexpr size_t kDefaultCacheBytes = size_t(256) << 20;

    // `asset` is the probed movie (not owned; read here only); `fps` its frame rate.
    GVAVFoundationSerialVideoReader(const AVFormatContext* asset, float fps);
    ~GVAVFoundationSerialVideoReader();
    GVAVFoundationSerialVideoReader(const GVAVFoundationSerialVideoReader&) = delete;
    GVAVFoundationSerialVideoReader& operator=(const GVAVFoundationSerialVideoReader&) = delete;

    // Opens a decoding pass positioned at `frame`; the reader is valid when the
    // movie has exactly one video track that decodes.
    void SetupReaderAtFrameNumber(int64_t frame);
    void TakedownReader();
    // Makes `frame` (negative counts as 0) the current image: from the cache, or
    // decoded forward from the pass's position.
    void GotoFrameNumber(int64_t frame);

    // The decoded picture, shared with the cache; null before the first frame.
    std::shared_ptr<const AVFrame> CurrentImage() const { return fCurrentImage; }
    // The size the movie is shown at, its pixels' aspect applied; pictures are
    // drawn at it. Unset, they are drawn at the movie's stored size.
    void SetShownSize(int width, int height);
    // Copies the current picture into a bitmap of 32-bit pixels (`bgra`: B, G, R, A
    // bytes, else A, R, G, B), at the movie's shown size, turned upside down (the
    // bitmap's first row is the picture's last) and clipped to the bitmap. False
    // without a picture.
    bool CopyCurrentImage(uint8_t* pixels, size_t width, size_t height, size_t rowBytes, bool bgra);
    bool IsValid() const { return fIsValid; }
    int64_t TotalNumberOfFrames() const { return fTotalNumberOfFrames; }
    int64_t CurrentFrameNumber() const { return fCurrentFrameNumber; }
    // The frame the decoding pass last decoded; -1 when it decoded none.
    int64_t CurrentFrameTime() const { return fCurrentFrameTime; }

    void SetCacheLimit(size_t bytes);
    size_t CacheBytes() const { return fCacheBytes; }
    size_t CachedFrameCount() const { return fCache.size(); }
    bool IsCached(int64_t frame) const { return fCache.count(frame) != 0; }
    // Frames decoded and passes (re)started since the reader was made.
    int64_t DecodedFrames() const { return fDecodedFrames; }
    int64_t Passes() const { return fPasses; }

private:
    std::shared_ptr<AVFrame> DecodeFrame(int64_t frame);
    void Store(int64_t frame, const std::shared_ptr<AVFrame>& image);
    void Touch(int64_t frame);
    void Evict();

    std::string fPath;
    int fVideoTracks = 0;
    std::unique_ptr<FFMPEGReader> fAssetReader;
    int64_t fTotalNumberOfFrames = 0;  // never filled, as before
    float fFPS = 0.0f;
    int fShownWidth = 0;
    int fShownHeight = 0;
    bool fIsValid = false;
    int64_t fCurrentFrameNumber = -1;
    std::shared_ptr<const AVFrame> fCurrentImage;
    SwsContext* fConverter = nullptr;
    int64_t fCurrentFrameTime = -1;
    std::map<int64_t, std::pair<std::shared_ptr<AVFrame>, std::list<int64_t>::iterator>> fCache;
    std::list<int64_t> fRecency;  // most recently used first
    size_t fCacheBytes = 0;
    size_t fCacheLimit = kDefaultCacheBytes;
    int64_t fDecodedFrames = 0;
    int64_t fPasses = 0;
};
