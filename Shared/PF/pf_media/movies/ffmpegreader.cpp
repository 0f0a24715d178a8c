#include "ffmpegreader.h"

#include "pf_baseimage.h"
#include "pf_image.h"
#include "pf_imageops.h"
#include "pf_imageio.h"
#include "pf_moviefileinput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

constexpr int kErrAllocation = 6402;
constexpr int kErrOpenFile = 6503;
constexpr int kErrStreams = 6505;
constexpr int kErrConversion = 6606;
constexpr int kErrPictureTooLarge = 6507;

// A header of a few bytes may claim any picture size; a frame is held to the
// pixels a still picture may have, since each shown frame is one.
bool PictureFits(int width, int height)
{
    return width > 0 && height > 0 && int64_t(width) * height <= PF_ImageIo::kMaxPixels;
}

// The frame count the container states, or its duration at the stream's rate.
int64_t ClaimedFrameCount(const AVFormatContext* format, const AVStream* stream)
{
    const AVRational r = stream->r_frame_rate;
    const AVRational tb = stream->time_base;
    if (stream->nb_frames > 0)
        return stream->nb_frames & 0xFFFFFFFF;
    if (r.den > 0 && tb.den > 0 && stream->duration > 0)
        return av_rescale(stream->duration, int64_t(r.num) * tb.num, int64_t(tb.den) * r.den);
    if (r.den > 0 && format->duration > 0)  // containers that time only the whole file
        return av_rescale(format->duration, r.num, int64_t(r.den) * AV_TIME_BASE);
    return 0;
}

// Every frame a container holds takes at least one byte of it, so a claim past
// the file's size is held there: the count becomes a document's length.
int HeldFrameCount(int64_t claimed, int64_t fileBytes)
{
    const int64_t bound = fileBytes > 0 ? std::min<int64_t>(fileBytes, INT_MAX) : INT_MAX;
    return static_cast<int>(std::clamp<int64_t>(claimed, 0, bound));
}

// A song's cover picture is stored as a video stream of one frame but is no
// picture track: taken as one, a sound file would play tens of thousands of
// frames of it at the container's clock rate.
int FindBestStream(AVFormatContext* format, AVMediaType type)
{
    const int found = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (found < 0 || !(format->streams[found]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return found;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == type && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return AVERROR_STREAM_NOT_FOUND;
}

int64_t FileBytes(AVFormatContext* format)
{
    return format->pb ? avio_size(format->pb) : -1;
}

const char* ErrorText(int code, char* buffer, size_t size)
{
    av_strerror(code, buffer, size);
    return buffer;
}

// Timestamps of a damaged header may lie anywhere in their range: a sum past its
// ends stays at them.
int64_t SaturatingSum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

// Whether the input holds a stream of either kind, asked for or not.
bool HoldsAudioOrVideo(const AVFormatContext* format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVMediaType type = format->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)
            return true;
    }
    return false;
}

// The sample formats AppendAudio reads itself; the resampler takes the rest.
bool HasOwnConversion(AVSampleFormat packed)
{
    switch (packed) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
        return true;
    default:
        return false;
    }
}

struct TargetLayout {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int rowBytes = 0;
};

// The pixels of the target's own depth, so that a picture is never written in
// wider pixels than the target's rows hold; none for palette indices, which
// are dithered from 32-bit pixels, or rows too short for the video's width.
TargetLayout LayoutOf(const PF_image& target)
{
    if (!target.fPixels)
        return {};
    if (target.IsByteReversed())
        return {AV_PIX_FMT_BGRA, target.fWidth * 4};
    const AVPixelFormat format = target.fDepth == 32 && target.fBytesPerPixel == 4   ? AV_PIX_FMT_ARGB
                                 : target.fDepth == 16 && target.fBytesPerPixel == 2 ? AV_PIX_FMT_RGB565LE
                                 : target.fDepth == 15 && target.fBytesPerPixel == 2 ? AV_PIX_FMT_RGB555LE
                                                                                     : AV_PIX_FMT_NONE;
    if (format == AV_PIX_FMT_NONE || int64_t(target.fRowBytes) < int64_t(target.fWidth) * target.fBytesPerPixel)
        return {};
    return {format, target.fRowBytes};
}

}  // namespace

FFMPEGReader::FFMPEGReader() = default;

FFMPEGReader::~FFMPEGReader()
{
    Close();
}

void FFMPEGReader::Close()
{
    avcodec_free_context(&fVideoDecoder);
    avcodec_free_context(&fAudioDecoder);
    PF_MovieFileInput::Close(&fFormat);
    av_packet_free(&fPacket);
    av_frame_free(&fFrame);
    av_frame_free(&fShown);
    av_frame_free(&fPrevious);
    sws_freeContext(fScaler);
    fScaler = nullptr;
    fVideoStream = fAudioStream = nullptr;
    fVideoStreamIndex = fAudioStreamIndex = -1;
    fShownFrame = -1;
    fPreviousFrame = -1;
    fKeepsPrevious = false;
    fKeyFrame = -1;
    fSentTimestamp = INT64_MIN;
    fAtEnd = false;
    fAudio.clear();
    fAudio.shrink_to_fit();
    fAudioEnded = false;
    fAudioChannels = fAudioRate = 0;
    swr_free(&fResampler);
    fResampledChannels = fResampledRate = 0;
    fResampledFormat = -1;
}

int FFMPEGReader::AudioChannels() const
{
    return fAudioDecoder ? fAudioChannels : 0;
}

int FFMPEGReader::AudioSampleRate() const
{
    return fAudioDecoder ? fAudioRate : 0;
}

bool FFMPEGReader::Open(const char* path, bool openVideo, bool openAudio)
{
    Close();
    PF_MediaBaseIO::RouteLibraryLog();
    if (PF_MovieFileInput::Open(&fFormat, path) < 0) {
        SetError(kErrOpenFile, "could not open video file");
        Close();
        return false;
    }
    if (avformat_find_stream_info(fFormat, nullptr) < 0) {
        SetError(kErrStreams, "could not find stream information");
        Close();
        return false;
    }
    bool pictureTooLarge = false;
    if (openVideo && OpenCodecContext(&fVideoStreamIndex, &fVideoDecoder, AVMEDIA_TYPE_VIDEO) >= 0 &&
        !(pictureTooLarge = !PictureFits(fVideoDecoder->width, fVideoDecoder->height))) {
        fVideoStream = fFormat->streams[fVideoStreamIndex];
        fVideoWidth = fVideoDecoder->width;
        fVideoHeight = fVideoDecoder->height;
        AVRational rate = fVideoStream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = fVideoStream->r_frame_rate;
        const float exact = rate.num > 0 && rate.den > 0 ? float(rate.num) / float(rate.den) : 0.0f;
        // Below half a frame a second the whole number would be none, and the
        // movie would play at a made-up rate: such a rate keeps its fraction.
        fFrameRate = std::round(exact) >= 1.0f ? std::round(exact) : exact;
        fFrameCount = HeldFrameCount(ClaimedFrameCount(fFormat, fVideoStream), FileBytes(fFormat));
    } else {
        avcodec_free_context(&fVideoDecoder);
        fVideoStreamIndex = -1;
    }
    if (openAudio && OpenCodecContext(&fAudioStreamIndex, &fAudioDecoder, AVMEDIA_TYPE_AUDIO) >= 0) {
        fAudioStream = fFormat->streams[fAudioStreamIndex];
        fAudioChannels = fAudioDecoder->ch_layout.nb_channels;
        fAudioRate = fAudioDecoder->sample_rate;
    } else {
        avcodec_free_context(&fAudioDecoder);
        fAudioStreamIndex = -1;
    }
    if (!fVideoStream && !fAudioStream && pictureTooLarge) {
        SetError(kErrPictureTooLarge, "the video's pictures are larger than a picture may be",
                 "The video's pictures are larger than a picture may be: %s\n", path);
        Close();
        return false;
    }
    if (!fVideoStream && !fAudioStream) {
        // Only an input of neither kind is worth a line: asking a silent movie
        // for its sound is how its users learn it has none.
        SetError(kErrStreams, "Could not find audio or video stream in the input",
                 HoldsAudioOrVideo(fFormat) ? nullptr : "Could not find audio or video stream in the input, aborting\n");
        Close();
        return false;
    }
    fFrame = av_frame_alloc();
    fShown = av_frame_alloc();
    fPrevious = av_frame_alloc();
    fPacket = av_packet_alloc();
    if (!fFrame || !fShown || !fPrevious || !fPacket) {
        const bool frameFailed = !fFrame || !fShown || !fPrevious;
        SetError(kErrAllocation, frameFailed ? "Could not allocate frame" : "Could not allocate packet",
                 frameFailed ? "Could not allocate frame\n" : "Could not allocate packet\n");
        Close();
        return false;
    }
    ClearError();
    return true;
}

int FFMPEGReader::OpenCodecContext(int* streamIndex, AVCodecContext** decoder, int mediaType)
{
    const AVMediaType type = static_cast<AVMediaType>(mediaType);
    const char* typeName = av_get_media_type_string(type);
    const int found = FindBestStream(fFormat, type);
    if (found < 0) {
        SetError(kErrStreams, "Could not find stream in input file");
        return found;
    }
    const AVStream* stream = fFormat->streams[found];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        SetError(kErrStreams, "Failed to match codec", "Failed to find %s codec\n", typeName);
        return AVERROR(EINVAL);
    }
    *decoder = avcodec_alloc_context3(codec);
    if (!*decoder) {
        SetError(kErrAllocation, "Failed to allocate the codec context", "Failed to allocate the %s codec context\n",
                 typeName);
        return AVERROR(ENOMEM);
    }
    if (const int result = avcodec_parameters_to_context(*decoder, stream->codecpar); result < 0) {
        SetError(kErrAllocation, "Failed to copy codec parameters to decoder context",
                 "Failed to copy %s codec parameters to decoder context\n", typeName);
        return result;
    }
    if (const int result = avcodec_open2(*decoder, codec, nullptr); result < 0) {
        SetError(kErrStreams, "Failed to open codec", "Failed to open %s codec\n", typeName);
        return result;
    }
    *streamIndex = found;
    return 0;
}

int64_t FFMPEGReader::TimestampOf(int frame) const
{
    const int64_t start = fVideoStream->start_time == AV_NOPTS_VALUE ? 0 : fVideoStream->start_time;
    const AVRational frameDuration = av_inv_q(fVideoStream->r_frame_rate);
    return SaturatingSum(start, av_rescale_q(frame, frameDuration, fVideoStream->time_base));
}

int64_t FFMPEGReader::FrameNumberOf(const AVFrame* frame) const
{
    const int64_t start = fVideoStream->start_time == AV_NOPTS_VALUE ? 0 : fVideoStream->start_time;
    const int64_t timestamp = frame->best_effort_timestamp == AV_NOPTS_VALUE ? start : frame->best_effort_timestamp;
    int64_t sinceStart = 0;
    if (__builtin_sub_overflow(timestamp, start, &sinceStart))
        sinceStart = timestamp < start ? INT64_MIN : INT64_MAX;
    return av_rescale_q(sinceStart, fVideoStream->time_base, av_inv_q(fVideoStream->r_frame_rate));
}

// Index entries go by decoding timestamps, which run ahead of the presentation by
// as many pictures as the decoder may reorder: a key frame found for a
// presentation time may show after it. Searching that much earlier finds a key
// frame that shows at or before it; without reordering nothing changes.
int64_t FFMPEGReader::ReorderTicks() const
{
    const int reorder = std::max(fVideoDecoder->has_b_frames, fVideoStream->codecpar->video_delay);
    return av_rescale_q(reorder, av_inv_q(fVideoStream->r_frame_rate), fVideoStream->time_base);
}

// Reading on within the current group of pictures gives the same pictures as a
// seek and saves decoding the group from its start again.
bool FFMPEGReader::NeedsSeek(int frame) const
{
    if (fAtEnd || fShownFrame < 0 || frame <= fShownFrame)
        return true;
    const int keyIndex =
        av_index_search_timestamp(fVideoStream, TimestampOf(frame) - ReorderTicks(), AVSEEK_FLAG_BACKWARD);
    if (keyIndex < 0)
        return frame - fShownFrame > 1;
    const AVIndexEntry* key = avformat_index_get_entry(fVideoStream, keyIndex);
    // Index entries carry decoding timestamps: a seek only pays when the decoder
    // has not been fed the target's key frame yet.
    return !key || key->timestamp > fSentTimestamp;
}

// Containers without an index (MPEG transport streams) may land on any packet:
// pictures before the first key frame, and those the key frame comes after in
// display order, cannot be decoded whole and are dropped. When the first whole
// picture lies past the target, the seek goes back further.
void FFMPEGReader::SeekTo(int frame)
{
    const int64_t target = TimestampOf(frame);
    // A time base of seconds or longer a tick still steps back, or the search
    // would stand at the same place for ever.
    const int64_t second = std::max<int64_t>(av_rescale_q(1, AVRational{1, 1}, fVideoStream->time_base), 1);
    const int64_t first = TimestampOf(0);
    for (int64_t backoff = 0;; backoff = backoff ? backoff * 2 : second) {
        // Timestamps of a damaged header may lie near the ends of the range: a
        // step back past its end is a step back to the start.
        int64_t back = 0;
        if (__builtin_sub_overflow(target, backoff, &back) || back <= first || backoff > INT64_MAX / 2) {
            SeekToStart(frame);
            return;
        }
        if (SeekByTime(back) && fShownFrame <= frame)
            return;
    }
}

// A seek by time to the first picture suits containers whose first bytes are a
// header rather than packets (ASF, whose byte 0 would be read as packets) and
// those whose packets lose their times after a byte seek (AVI). Where it lands
// past the frame, as it may without an index, the file is read from its first
// byte.
void FFMPEGReader::SeekToStart(int frame)
{
    if (SeekByTime(TimestampOf(0)) && fShownFrame <= frame)
        return;
    if (fFormat->iformat->flags & AVFMT_NO_BYTE_SEEK)
        return;
    av_seek_frame(fFormat, -1, 0, AVSEEK_FLAG_BYTE);
    ForgetDecoded();
    DecodeForwardTo(INT32_MIN);
}

// Whether a picture came out after the seek.
bool FFMPEGReader::SeekByTime(int64_t timestamp)
{
    const bool sought = av_seek_frame(fFormat, fVideoStreamIndex, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
    ForgetDecoded();
    return DecodeForwardTo(INT32_MIN) && sought;
}

void FFMPEGReader::ForgetDecoded()
{
    avcodec_flush_buffers(fVideoDecoder);
    av_frame_unref(fShown);
    fShownFrame = -1;
    av_frame_unref(fPrevious);
    fPreviousFrame = -1;
    fAtEnd = false;
    fKeyFrame = -1;
    fSentTimestamp = INT64_MIN;
}

void FFMPEGReader::ReadFrame(int frame, PF_image* target)
{
    if (!target || target->fWidth < fVideoWidth || target->fHeight < fVideoHeight)
        return;
    const AVFrame* shown = DecodeFrame(frame);
    if (!shown || target->fWidth != fVideoWidth || target->fHeight != fVideoHeight)
        return;
    if (IsPaletteTarget(*target))
        ConvertDithered(shown, target);
    else
        Convert(shown, target);
}

bool FFMPEGReader::IsPaletteTarget(const PF_image& target)
{
    return target.fPixels && target.fDepth == 8 && target.fBytesPerPixel == 1 && target.fRowBytes >= target.fWidth;
}

// A palette canvas gets the picture dithered to the system palette, as a
// still picture is read for one.
void FFMPEGReader::ConvertDithered(const AVFrame* frame, PF_image* target)
{
    PF_BaseImage full;
    if (full.Initialize(fVideoWidth, fVideoHeight, 32) == PF_BaseImage::kOK && Convert(frame, &full))
        PF_ImageOps::Dither32To8(&full, target, true, nullptr, -1);
}

const AVFrame* FFMPEGReader::DecodeFrame(int frame)
{
    if (!fFormat || !fVideoDecoder)
        return nullptr;
    frame = std::max(frame, 0);
    if (frame != fShownFrame) {
        if (NeedsSeek(frame))
            SeekTo(frame);
        if (fShownFrame < frame && !DecodeForwardTo(frame))
            return nullptr;
    }
    return fShownFrame >= 0 ? fShown : nullptr;
}

const AVFrame* FFMPEGReader::DecodeFrameAtAverageRate(int64_t frame, PictureOfFrame pick)
{
    if (!fFormat || !fVideoDecoder)
        return nullptr;
    const auto valid = [](AVRational rate) { return rate.num > 0 && rate.den > 0; };
    const AVRational average = valid(fVideoStream->avg_frame_rate) ? fVideoStream->avg_frame_rate
                                                                   : fVideoStream->r_frame_rate;
    const AVRational laid = valid(fVideoStream->r_frame_rate) ? fVideoStream->r_frame_rate : average;
    if (!valid(average))
        return nullptr;
    // A frame spans the picture numbers from its number times the laid rate over
    // the average up to the next frame's.
    const __int128 num = __int128(laid.num) * average.den;
    const __int128 den = __int128(laid.den) * average.num;
    const bool steady = num == den;
    const __int128 at = __int128(std::max<int64_t>(frame, 0)) * num;
    if (pick == PictureOfFrame::kFirstBegunInIt && !steady) {
        fKeepsPrevious = true;
        const __int128 first = (at + den - 1) / den;
        const __int128 end = (at + num + den - 1) / den;
        // Decoding forward, the decoder holds the first picture at or past the
        // frame's start and the one before it: where that pair already stands
        // around the start (a frame of a stretch without pictures), nothing is
        // decoded and no pass starts again.
        const auto holdsStart = [&] { return fShownFrame >= first && fPreviousFrame >= 0 && fPreviousFrame < first; };
        if (first <= INT32_MAX && (holdsStart() || (DecodeFrame(static_cast<int>(first)) && fShownFrame >= first))) {
            if (fShownFrame < end)
                return fShown;
            if (holdsStart())
                return fPrevious;
        }
    }
    const __int128 shownAtStart = at / den;
    if (shownAtStart > INT32_MAX)
        return nullptr;
    return ShowPictureAtOrBefore(int64_t(shownAtStart), steady) ? fShown : nullptr;
}

// A picture the movie lacks is followed by the next one: the search steps back
// in growing strides until a picture at or before it shows, then walks forward
// to the last such one. At a `steady` rate every picture is there, and one
// missing is damage, not a gap.
bool FFMPEGReader::ShowPictureAtOrBefore(int64_t picture, bool steady)
{
    if (!DecodeFrame(static_cast<int>(picture)) || fShownFrame < picture)
        return false;  // the movie ends before it
    if (fShownFrame == picture)
        return true;
    if (steady)
        return false;
    // Nothing lies from `picture` up to the one shown.
    int64_t found = -1;
    for (int64_t stride = 1; found < 0; stride *= 2) {
        const int64_t from = std::max<int64_t>(picture - stride, 0);
        if (DecodeFrame(static_cast<int>(from)) && fShownFrame <= picture)
            found = fShownFrame;
        else if (from == 0)
            return fShownFrame >= 0;  // before the first picture: the first shows
    }
    while (found + 1 < picture) {
        if (!DecodeFrame(static_cast<int>(found + 1)))
            break;
        if (fShownFrame >= picture)
            return DecodeFrame(static_cast<int>(found)) != nullptr && fShownFrame == found;
        found = fShownFrame;
    }
    return fShownFrame == found;
}

// Decodes until a picture at or past `frame` comes out, or the file ends; the
// last picture decoded is kept in fShown.
bool FFMPEGReader::DecodeForwardTo(int frame)
{
    for (;;) {
        int received = avcodec_receive_frame(fVideoDecoder, fFrame);
        while (received >= 0) {
            if (fKeyFrame < 0 && fFrame->key_frame)
                fKeyFrame = FrameNumberOf(fFrame);
            if (fKeyFrame >= 0 && FrameNumberOf(fFrame) >= fKeyFrame) {
                av_frame_unref(fPrevious);
                if (fKeepsPrevious) {
                    av_frame_move_ref(fPrevious, fShown);
                    fPreviousFrame = fShownFrame;
                }
                av_frame_unref(fShown);
                av_frame_move_ref(fShown, fFrame);
                fShownFrame = FrameNumberOf(fShown);
                if (fShownFrame >= frame)
                    return true;
            }
            av_frame_unref(fFrame);
            received = avcodec_receive_frame(fVideoDecoder, fFrame);
        }
        if (received == AVERROR_EOF) {
            fAtEnd = true;
            return fShownFrame >= 0;
        }
        if (received != AVERROR(EAGAIN)) {
            char text[AV_ERROR_MAX_STRING_SIZE];
            SetError(kErrAllocation, "Error during decoding", "Error during decoding (%s)\n",
                     ErrorText(received, text, sizeof text));
            return fShownFrame >= 0;
        }
        // The decoder wants input: the next video packet, or the drain at the end.
        int read = 0;
        while ((read = av_read_frame(fFormat, fPacket)) >= 0 && fPacket->stream_index != fVideoStreamIndex)
            av_packet_unref(fPacket);
        if (read >= 0 && fPacket->dts != AV_NOPTS_VALUE)
            fSentTimestamp = fPacket->dts;
        const int sent = avcodec_send_packet(fVideoDecoder, read >= 0 ? fPacket : nullptr);
        av_packet_unref(fPacket);
        if (sent < 0 && sent != AVERROR_EOF && read >= 0) {
            char text[AV_ERROR_MAX_STRING_SIZE];
            SetError(kErrAllocation, "Error submitting a packet for decoding",
                     "Error submitting a packet for decoding (%s)\n", ErrorText(sent, text, sizeof text));
        }
    }
}

// A stream may change its picture size part way (joined recordings): such
// pictures are scaled to the size the movie announced, as ffmpeg shows them,
// rather than read with the first picture's geometry.
bool FFMPEGReader::Convert(const AVFrame* frame, PF_image* target)
{
    const TargetLayout layout = LayoutOf(*target);
    if (frame->width <= 0 || frame->height <= 0 || layout.format == AV_PIX_FMT_NONE)
        return false;
    fScaler = sws_getCachedContext(fScaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   fVideoWidth, fVideoHeight, layout.format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!fScaler) {
        SetError(kErrConversion, "could not initialize the conversion context",
                 "Could not initialize the conversion context\n");
        return false;
    }
    uint8_t* planes[4] = {target->fPixels, nullptr, nullptr, nullptr};
    const int strides[4] = {layout.rowBytes, 0, 0, 0};
    return sws_scale(fScaler, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

int FFMPEGReader::DecodePacket(AVCodecContext* decoder, const AVPacket* packet)
{
    char text[AV_ERROR_MAX_STRING_SIZE];
    int result = avcodec_send_packet(decoder, packet);
    if (result < 0 && result != AVERROR_EOF) {
        SetError(kErrAllocation, "Error submitting a packet for decoding",
                 "Error submitting a packet for decoding (%s)\n", ErrorText(result, text, sizeof text));
        return result;
    }
    while ((result = avcodec_receive_frame(decoder, fFrame)) >= 0) {
        if (decoder == fAudioDecoder)
            AppendAudio(fFrame);
        av_frame_unref(fFrame);
    }
    if (result == AVERROR_EOF || result == AVERROR(EAGAIN))
        return 0;
    SetError(kErrAllocation, "Error during decoding", "Error during decoding (%s)\n",
             ErrorText(result, text, sizeof text));
    return result;
}

void FFMPEGReader::AppendAudio(const AVFrame* frame)
{
    const int channels = frame->ch_layout.nb_channels;
    const int samples = frame->nb_samples;
    if (channels <= 0 || samples <= 0)
        return;
    if (fAudioChannels <= 0 || fAudioRate <= 0) {
        fAudioChannels = channels;
        fAudioRate = frame->sample_rate;
    }
    // A broadcast that switches from stereo to surround, or files joined end to
    // end, go on in the channels and rate the track began with, as ffmpeg gives
    // them. Samples of a format read here by no rule of its own (64-bit
    // integers) are converted too, rather than left silent.
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    if (channels != fAudioChannels || (frame->sample_rate > 0 && frame->sample_rate != fAudioRate) ||
        !HasOwnConversion(packed)) {
        AppendConverted(frame);
        return;
    }
    // Sound converted before comes first.
    FlushResampler();
    const size_t start = fAudio.size();
    fAudio.resize(start + size_t(samples) * size_t(channels), 0.0f);
    float* out = fAudio.data() + start;
    const bool planar = av_sample_fmt_is_planar(format);
    for (int s = 0; s < samples; ++s) {
        for (int c = 0; c < channels; ++c, ++out) {
            const uint8_t* plane = frame->extended_data[planar ? c : 0];
            const int element = planar ? s : s * channels + c;
            switch (packed) {
            // Unsigned 8-bit silence is 128: centre it, or the sound carries half a full scale of offset.
            case AV_SAMPLE_FMT_U8: *out = (plane[element] - 128) / 128.0f; break;
            case AV_SAMPLE_FMT_S16: *out = reinterpret_cast<const int16_t*>(plane)[element] / 32767.0f; break;
            case AV_SAMPLE_FMT_S32:
                *out = static_cast<float>(reinterpret_cast<const int32_t*>(plane)[element] * (1.0 / 2147483648.0));
                break;
            case AV_SAMPLE_FMT_FLT: *out = reinterpret_cast<const float*>(plane)[element]; break;
            case AV_SAMPLE_FMT_DBL: *out = static_cast<float>(reinterpret_cast<const double*>(plane)[element]); break;
            default: break;  // the others went to the resampler
            }
        }
    }
}

void FFMPEGReader::AppendConverted(const AVFrame* frame)
{
    const int channels = frame->ch_layout.nb_channels;
    if (!fResampler || channels != fResampledChannels || frame->sample_rate != fResampledRate ||
        frame->format != fResampledFormat) {
        FlushResampler();
        // Copying into a layout first frees what it held: it must hold nothing.
        AVChannelLayout input{}, output{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&input, &frame->ch_layout) < 0)
            av_channel_layout_default(&input, channels);
        av_channel_layout_default(&output, fAudioChannels);
        if (swr_alloc_set_opts2(&fResampler, &output, AV_SAMPLE_FMT_FLT, fAudioRate, &input,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(fResampler) < 0)
            swr_free(&fResampler);
        av_channel_layout_uninit(&input);
        av_channel_layout_uninit(&output);
        fResampledChannels = channels;
        fResampledRate = frame->sample_rate;
        fResampledFormat = frame->format;
    }
    if (fResampler)
        Resample(frame->extended_data, frame->nb_samples);
}

// Null input drains what the resampler holds back.
void FFMPEGReader::Resample(const uint8_t* const* input, int samples)
{
    const int room = swr_get_out_samples(fResampler, input ? samples : 0);
    if (room <= 0)
        return;
    const size_t start = fAudio.size();
    fAudio.resize(start + size_t(room) * size_t(fAudioChannels));
    uint8_t* out = reinterpret_cast<uint8_t*>(fAudio.data() + start);
    const int made = swr_convert(fResampler, &out, room, const_cast<const uint8_t**>(input), input ? samples : 0);
    fAudio.resize(start + size_t(std::max(made, 0)) * size_t(fAudioChannels));
}

void FFMPEGReader::FlushResampler()
{
    if (!fResampler)
        return;
    Resample(nullptr, 0);
    swr_free(&fResampler);
}

// A few bytes of compressed silence can stand for hours of sound: decoding stops
// at the limit instead of at the end of the file. It goes a piece at a time so
// that a stop is seen soon.
bool FFMPEGReader::ReadAllAudio(int64_t maxFrames, const std::atomic<bool>* stop)
{
    if (!fFormat || !fAudioDecoder)
        return false;
    maxFrames = std::max<int64_t>(maxFrames, 0);
    constexpr int64_t kPieceFrames = 1 << 16;
    for (int64_t wanted = 0; wanted < maxFrames && !fAudioEnded && !(stop && stop->load());) {
        wanted = std::min(maxFrames, wanted + kPieceFrames);
        ReadAudio(wanted);
    }
    const size_t channels = size_t(std::max(AudioChannels(), 1));
    if (int64_t(fAudio.size() / channels) > maxFrames)
        fAudio.resize(size_t(maxFrames) * channels);
    return true;
}

bool FFMPEGReader::ReadAudio(int64_t frames)
{
    if (!fFormat || !fAudioDecoder)
        return false;
    const size_t channels = size_t(std::max(AudioChannels(), 1));
    while (!fAudioEnded && int64_t(fAudio.size() / channels) < frames) {
        if (av_read_frame(fFormat, fPacket) < 0) {
            // The decoder may still hold the last frames: drain it.
            DecodePacket(fAudioDecoder, nullptr);
            fAudioEnded = true;
            break;
        }
        // A damaged packet loses its own sound only: the error stays on record
        // and decoding goes on with the next packet, as ffmpeg does.
        if (fPacket->stream_index == fAudioStreamIndex)
            DecodePacket(fAudioDecoder, fPacket);
        av_packet_unref(fPacket);
    }
    if (fAudioEnded)
        FlushResampler();
    return !fAudio.empty() || !fAudioEnded;
}

std::vector<float> FFMPEGReader::TakeAudio()
{
    return std::exchange(fAudio, {});
}
