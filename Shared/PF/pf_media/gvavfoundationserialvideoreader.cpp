/*
 * Gives the picture of a frame number, from a cache of decoded pictures or else from an
 * FFMPEGReader opened on the asset's path. GotoFrameNumber looks in the cache first, then decodes,
 * stores the result and makes it current; when decoding fails, the earlier picture and number
 * stay. The cache map and the recency list name the same frames, and fCacheBytes is the sum of
 * their pictures.
 */
#include "gvavfoundationserialvideoreader.h"

#include "ffmpegreader.h"
#include "pf_baseimage.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace {

// Cover pictures are stored as video streams but are no track of the movie.
int CountVideoTracks(const AVFormatContext* asset)
{
    int count = 0;
    for (unsigned i = 0; asset && i < asset->nb_streams; ++i) {
        const AVStream* stream = asset->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            ++count;
    }
    return count;
}

size_t ImageBytes(const PF_BaseImage& image)
{
    return size_t(image.fRowBytes) * size_t(image.fHeight);
}

}  // namespace

GVAVFoundationSerialVideoReader::GVAVFoundationSerialVideoReader(const AVFormatContext* asset, float fps)
    : fPath(asset && asset->url ? asset->url : ""), fVideoTracks(CountVideoTracks(asset)), fFPS(fps)
{
    SetupReaderAtFrameNumber(0);
}

GVAVFoundationSerialVideoReader::~GVAVFoundationSerialVideoReader()
{
    TakedownReader();
}

void GVAVFoundationSerialVideoReader::SetupReaderAtFrameNumber(int64_t frame)
{
    if (frame < 0 || fFPS <= 0.0f) {
        fIsValid = false;
        return;
    }
    // With no video track, or with two, no reader is made and fIsValid keeps the value it had.
    if (fVideoTracks != 1)
        return;
    auto reader = std::make_unique<FFMPEGReader>();
    if (!reader->Open(fPath.c_str(), true, false) || !reader->HasVideo()) {
        std::fprintf(stderr, "Unable to create AVAssetReaderTrackOutput.\n");
        return;
    }
    fAssetReader = std::move(reader);
    ++fPasses;
    fIsValid = true;
}

void GVAVFoundationSerialVideoReader::TakedownReader()
{
    fAssetReader.reset();
    fCurrentImage.reset();
    fCurrentFrameNumber = -1;
    fCurrentFrameTime = -1;
}

void GVAVFoundationSerialVideoReader::GotoFrameNumber(int64_t frame)
{
    if (frame < 0)
        frame = 0;
    if (frame == fCurrentFrameNumber)
        return;
    if (const auto cached = fCache.find(frame); cached != fCache.end()) {
        fCurrentImage = cached->second.first;
        // fCurrentFrameTime stays at the last decoded frame, since a cache hit does not move the
        // reader: after decoding 10 and showing 3 from the cache, going to 11 counts no new pass.
        fCurrentFrameNumber = frame;
        Touch(frame);
        return;
    }
    if (!fAssetReader)
        return;
    // Frames are only read forward: an earlier frame starts a new pass, which
    // seeks to the key frame at or before it.
    if (frame < fCurrentFrameTime)
        ++fPasses;
    std::shared_ptr<PF_BaseImage> image = DecodeFrame(frame);
    if (!image) {
        std::fprintf(stderr, "ERROR: Unable to load sample buffer.\n");
        return;
    }
    fCurrentFrameNumber = frame;
    fCurrentFrameTime = frame;
    fCurrentImage = image;
    Store(frame, image);
}

std::shared_ptr<PF_BaseImage> GVAVFoundationSerialVideoReader::DecodeFrame(int64_t frame)
{
    // ReadFrame is given an int, which could not hold a larger number.
    if (frame > INT32_MAX)
        return nullptr;
    auto image = std::make_shared<PF_BaseImage>();
    if (image->Initialize(fAssetReader->fVideoWidth, fAssetReader->fVideoHeight, 32) != 0)
        return nullptr;
    fAssetReader->ReadFrame(static_cast<int>(frame), image.get());
    ++fDecodedFrames;
    // Past the end the reader shows its last picture: that is no picture of `frame`.
    if (fAssetReader->ShownFrame() < frame)
        return nullptr;
    return image;
}

void GVAVFoundationSerialVideoReader::SetCacheLimit(size_t bytes)
{
    fCacheLimit = bytes;
    Evict();
}

void GVAVFoundationSerialVideoReader::Store(int64_t frame, const std::shared_ptr<PF_BaseImage>& image)
{
    // The frame must not be cached yet, which GotoFrameNumber ensures by looking first: a second
    // entry would leave a stale place in the list and count the bytes twice.
    fRecency.push_front(frame);
    fCache[frame] = {image, fRecency.begin()};
    fCacheBytes += ImageBytes(*image);
    Evict();
}

void GVAVFoundationSerialVideoReader::Touch(int64_t frame)
{
    auto& entry = fCache[frame];
    // Splicing moves the list node itself, so the iterator kept in the map stays valid.
    fRecency.splice(fRecency.begin(), fRecency, entry.second);
}

// Drops the least recently used pictures until the rest fit. One larger than the whole limit goes
// as soon as it is stored, but stays on show because fCurrentImage shares it.
void GVAVFoundationSerialVideoReader::Evict()
{
    while (fCacheBytes > fCacheLimit && !fRecency.empty()) {
        const int64_t oldest = fRecency.back();
        fRecency.pop_back();
        const auto found = fCache.find(oldest);
        fCacheBytes -= ImageBytes(*found->second.first);
        fCache.erase(found);
    }
}
