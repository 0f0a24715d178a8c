#include "gvavfoundationserialvideoreader.h"

#include "ffmpegreader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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

// The bytes a decoded picture holds on to.
size_t ImageBytes(const AVFrame& frame)
{
    size_t bytes = 0;
    for (const AVBufferRef* buffer : frame.buf)
        if (buffer)
            bytes += buffer->size;
    return bytes;
}

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

}  // namespace

GVAVFoundationSerialVideoReader::GVAVFoundationSerialVideoReader(const AVFormatContext* asset, float fps)
    : fPath(asset && asset->url ? asset->url : ""), fVideoTracks(CountVideoTracks(asset)), fFPS(fps)
{
    SetupReaderAtFrameNumber(0);
}

GVAVFoundationSerialVideoReader::~GVAVFoundationSerialVideoReader()
{
    TakedownReader();
    sws_freeContext(fConverter);
}

void GVAVFoundationSerialVideoReader::SetupReaderAtFrameNumber(int64_t frame)
{
    if (frame < 0 || !(fFPS > 0.0f)) {
        fIsValid = false;
        return;
    }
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
    std::shared_ptr<AVFrame> image = DecodeFrame(frame);
    if (!image) {
        std::fprintf(stderr, "ERROR: Unable to load sample buffer.\n");
        return;
    }
    fCurrentFrameNumber = frame;
    fCurrentFrameTime = frame;
    fCurrentImage = image;
    Store(frame, image);
}

std::shared_ptr<AVFrame> GVAVFoundationSerialVideoReader::DecodeFrame(int64_t frame)
{
    // A movie of varying rate numbers its pictures at another rate than its
    // frames': the first picture laid within the frame's time, or where none is,
    // the one still shown then; none past the end.
    const AVFrame* decoded =
        fAssetReader->DecodeFrameAtAverageRate(frame, FFMPEGReader::PictureOfFrame::kFirstBegunInIt);
    ++fDecodedFrames;
    if (!decoded)
        return nullptr;
    // A new reference to the decoder's picture: nothing is copied.
    return std::shared_ptr<AVFrame>(av_frame_clone(decoded), FrameDeleter());
}

bool GVAVFoundationSerialVideoReader::CopyCurrentImage(uint8_t* pixels, size_t width, size_t height, size_t rowBytes,
                                                       bool bgra)
{
    const AVFrame* image = fCurrentImage.get();
    if (!image || !pixels || image->width <= 0 || image->height <= 0)
        return false;
    // Pictures are drawn at the size the movie is shown at: one of oblong pixels
    // is stretched to it, and one of another size than the movie's first
    // (recordings joined end to end) scaled to it, as the movie's other readers
    // show them.
    const bool shown = fShownWidth > 0 && fShownHeight > 0;
    const bool announced = fAssetReader && fAssetReader->fVideoWidth > 0 && fAssetReader->fVideoHeight > 0;
    const int movieWidth = shown ? fShownWidth : announced ? fAssetReader->fVideoWidth : image->width;
    const int movieHeight = shown ? fShownHeight : announced ? fAssetReader->fVideoHeight : image->height;
    const AVPixelFormat target = bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    fConverter = sws_getCachedContext(fConverter, image->width, image->height, static_cast<AVPixelFormat>(image->format),
                                      movieWidth, movieHeight, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!fConverter)
        return false;
    const size_t imageWidth = size_t(movieWidth), imageHeight = size_t(movieHeight);
    if (imageWidth <= width && imageWidth * 4 <= rowBytes && imageHeight <= height) {
        // Straight into the bitmap, last row first.
        uint8_t* planes[4] = {pixels + (imageHeight - 1) * rowBytes, nullptr, nullptr, nullptr};
        const int strides[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
        return sws_scale(fConverter, image->data, image->linesize, 0, image->height, planes, strides) > 0;
    }
    // A bitmap smaller than the picture: convert it whole, then copy what fits.
    std::vector<uint8_t> whole(imageWidth * imageHeight * 4);
    uint8_t* planes[4] = {whole.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(imageWidth * 4), 0, 0, 0};
    if (sws_scale(fConverter, image->data, image->linesize, 0, image->height, planes, strides) <= 0)
        return false;
    const size_t columns = std::min({imageWidth, width, rowBytes / 4});
    const size_t rows = std::min(imageHeight, height);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(pixels + row * rowBytes, whole.data() + (imageHeight - 1 - row) * imageWidth * 4, columns * 4);
    return true;
}

void GVAVFoundationSerialVideoReader::SetShownSize(int width, int height)
{
    fShownWidth = width;
    fShownHeight = height;
}

void GVAVFoundationSerialVideoReader::SetCacheLimit(size_t bytes)
{
    fCacheLimit = bytes;
    Evict();
}

void GVAVFoundationSerialVideoReader::Store(int64_t frame, const std::shared_ptr<AVFrame>& image)
{
    fRecency.push_front(frame);
    fCache[frame] = {image, fRecency.begin()};
    fCacheBytes += ImageBytes(*image);
    Evict();
}

void GVAVFoundationSerialVideoReader::Touch(int64_t frame)
{
    auto& entry = fCache[frame];
    fRecency.splice(fRecency.begin(), fRecency, entry.second);
}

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
