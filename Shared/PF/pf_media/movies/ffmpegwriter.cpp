#include "ffmpegwriter.h"

#include "ffmpegsoundencoder.h"
#include "pf_image.h"
#include "pf_error.h"
#include "pf_siblingtemporaryfile_p.h"
#include "pf_soundfile.h"
#include "pf_string.h"
#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

constexpr int kErrFrameData = 6402;
constexpr int kErrContainer = 6601;
constexpr int kErrCodec = 6606;
constexpr int kErrAudioCodec = 6607;
constexpr int kErrSoundtrack = 6608;
constexpr int64_t kMaxSoundtrackFrames = 53000000;
// Around every rate in use: below, the resampler gives a rate the encoder takes
// nothing; above, an encoder that keeps the rate (PCM, ALAC) writes gigabytes of
// samples a second of movie.
constexpr int kMinSoundtrackRate = 1000;
constexpr int kMaxSoundtrackRate = 768000;
constexpr int kVariableFrameSamples = 10000;
constexpr int64_t kLeastVideoBitRate = 1000;  // bits a second
constexpr float kSlowestFrameRate = 1.0f / 65535.0f;  // a 16-bit fraction's smallest
constexpr float kFastestFrameRate = 65535.0f;         // and its largest
constexpr int kSmallestH265Side = 16;

struct CodecWord {
    const char* word;
    AVCodecID id;
    int multiplier;
};

constexpr CodecWord kVideoWords[] = {
    {"h264", AV_CODEC_ID_H264, 1}, {"h265", AV_CODEC_ID_HEVC, 1},    {"png", AV_CODEC_ID_PNG, 1},
    {"prores", AV_CODEC_ID_PRORES, 1}, {"mjpeg", AV_CODEC_ID_MJPEG, 4}, {"raw", AV_CODEC_ID_RAWVIDEO, 1},
    {"mp4", AV_CODEC_ID_MPEG4, 3}, {"wmv", AV_CODEC_ID_WMV2, 3},     {"exr", AV_CODEC_ID_EXR, 1},
};

constexpr CodecWord kAudioWords[] = {
    {"pcm", AV_CODEC_ID_PCM_S16LE, 1}, {"aac", AV_CODEC_ID_AAC, 1}, {"alac", AV_CODEC_ID_ALAC, 1},
    {"wma", AV_CODEC_ID_WMAV2, 1},     {"mp3", AV_CODEC_ID_MP3, 1},
};

template <size_t N>
const CodecWord* FindWord(const CodecWord (&table)[N], const char* word)
{
    for (const CodecWord& entry : table) {
        if (std::strcmp(entry.word, word) == 0)
            return &entry;
    }
    return nullptr;
}

// The frame rate as a fraction: whole rates over 1, the NTSC rates (29.97,
// 23.976, 59.94) as n x 1000/1001, anything else as near as a 16-bit
// denominator allows (MPEG-4 refuses larger ones). A rate below one frame a
// second never rounds to none; one below 1/65535 has no such fraction.
AVRational ExactRate(float rate)
{
    const double whole = std::round(rate);
    if (whole >= 1.0 && std::fabs(rate - whole) < 1e-3)
        return AVRational{static_cast<int>(whole), 1};
    const double ntsc = std::round(rate * 1.001);
    if (ntsc >= 1.0 && std::fabs(rate * 1.001 - ntsc) < 1e-2)
        return AVRational{static_cast<int>(ntsc) * 1000, 1001};
    return av_d2q(rate, 65535);
}

// The H.265 encoder now and then hands out a decoding time it never set (seen
// when a one-frame movie is flushed), which the container refuses, failing the
// whole movie. A decoding time comes after the last one, no later than the
// packet's own presentation time and, on the first packet, at most `reorder`
// ticks before it; one that does not takes the earliest time that does.
// Encoders hold back at most 16 frames for reordering (x265's limit); video
// ticks are frames, and sound packets decode when they show.
constexpr int64_t kMaxReorderTicks = 32;

void KeepDecodingTimeInOrder(AVPacket* packet, int64_t reorder, int64_t& lastDecodingTime)
{
    if (packet->pts == AV_NOPTS_VALUE)
        return;
    const bool first = lastDecodingTime == AV_NOPTS_VALUE;
    const int64_t earliest = first ? packet->pts - reorder : lastDecodingTime + 1;
    const bool inOrder = packet->dts != AV_NOPTS_VALUE && packet->dts <= packet->pts && packet->dts >= earliest;
    if (!inOrder)
        packet->dts = first ? packet->pts : std::min(lastDecodingTime + 1, packet->pts);
    lastDecodingTime = packet->dts;
}

// A folder, a pipe or a device where the movie should go would refuse it only
// once every frame is encoded; null when the target is a file or none yet.
const char* WhyNoMovieGoesAt(const std::string& target)
{
    struct stat existing {};
    if (stat(target.c_str(), &existing) != 0 || S_ISREG(existing.st_mode))
        return nullptr;
    return S_ISDIR(existing.st_mode) ? std::strerror(EISDIR) : "not a file";
}

// A picture container's own default is one kind of picture whatever the name
// says: the name's extension chooses (PNG for a .png).
AVCodecID DefaultVideoCodec(const AVOutputFormat* container, const char* path)
{
    return av_guess_codec(container, nullptr, path, nullptr, AVMEDIA_TYPE_VIDEO);
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct FFMPEGWriter::OutputStream {
    AVStream* stream = nullptr;  // owned by the format context
    AVCodecContext* encoder = nullptr;
    int64_t nextTimestamp = 0;  // video: in the encoder's time base; audio: in samples
    int64_t lastDecodingTime = AV_NOPTS_VALUE;  // of the last packet written, in the encoder's time base
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> padded;  // video: a picture of odd width, a pixel wider

    ~OutputStream()
    {
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        sws_freeContext(scaler);
    }
};

// The soundtrack, open from Open to Close: the sound's thread reads it a piece
// at a time, so that a long movie holds no more of it than a piece.
struct FFMPEGWriter::Soundtrack {
    SNDFILE* file = nullptr;
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;

    ~Soundtrack()
    {
        if (file)
            sf_close(file);
    }
};

FFMPEGWriter::FFMPEGWriter() = default;

FFMPEGWriter::~FFMPEGWriter()
{
    Close();
}

int FFMPEGWriter::ChoosePixelFormat(const int* formats)
{
    if (!formats || formats[0] == AV_PIX_FMT_NONE)
        return AV_PIX_FMT_YUV420P;
    int choice = formats[0];
    for (const int* format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        switch (*format) {
        case AV_PIX_FMT_RGB24:
        case AV_PIX_FMT_BGR24: choice = *format; break;
        case AV_PIX_FMT_ARGB:
        case AV_PIX_FMT_RGBA:
        case AV_PIX_FMT_ABGR:
        case AV_PIX_FMT_BGRA:
        case AV_PIX_FMT_YUVA420P:
        case AV_PIX_FMT_YUVA444P10LE: return *format;
        default: break;
        }
    }
    return choice;
}

bool FFMPEGWriter::ApplyPreset(const char* options)
{
    fVideoCodecID = fAudioCodecID = 0;
    fBitRateMultiplier = 1;
    const int id = options ? PF_VideoPresetManager::GetPresetID(options) : -1;
    if (id < 0)
        return false;
    PF_VideoPreset preset;
    PF_VideoPresetManager::GetPreset(id, &preset);
    if (const CodecWord* video = FindWord(kVideoWords, preset.fVideoCodec.Buffer())) {
        fVideoCodecID = video->id;
        fBitRateMultiplier = video->multiplier;
    }
    if (const CodecWord* audio = FindWord(kAudioWords, preset.fAudioCodec.Buffer()))
        fAudioCodecID = audio->id;
    return true;
}

bool FFMPEGWriter::OpenSoundtrack()
{
    SF_INFO info{};
    SNDFILE* file = PF_SoundFile::OpenForReading(fSoundtrackPath.Buffer(), &info);
    if (!file || info.channels < 1 || info.samplerate < 1) {
        if (file)
            sf_close(file);
        SetError(kErrSoundtrack, "soundtrack is unreadable");
        return false;
    }
    if (info.samplerate < kMinSoundtrackRate || info.samplerate > kMaxSoundtrackRate) {
        sf_close(file);
        SetError(kErrSoundtrack, "the soundtrack's sample rate is outside 1000 to 768000 Hz");
        return false;
    }
    auto soundtrack = std::make_unique<Soundtrack>();
    soundtrack->file = file;
    soundtrack->channels = info.channels;
    soundtrack->rate = info.samplerate;
    soundtrack->frames = std::clamp<int64_t>(info.frames, 0, kMaxSoundtrackFrames);
    fSoundtrack = std::move(soundtrack);
    return true;
}

bool FFMPEGWriter::Open(const char* path, float frameRate, int, const PF_image* frame, const char* options, void*,
                        bool)
{
    Close();
    ClearError();
    ApplyPreset(options);
    if (!fSoundtrackPath.IsEmpty() && !OpenSoundtrack())
        return false;
    fFrameRate = frameRate;
    fMovieWidth = frame ? frame->fWidth & ~1 : 0;
    fMovieHeight = frame ? frame->fHeight & ~1 : 0;
    const bool soundOnly = !frame && fSoundtrack;
    if (!(frameRate > 0) || (!soundOnly && (!frame || frame->fWidth < 1 || frame->fHeight < 1))) {
        SetError(kErrFrameData, "could not allocate frame data", "Could not allocate frame data.\n");
        return false;
    }
    if (!soundOnly && frameRate < kSlowestFrameRate) {
        SetError(kErrFrameData, "the frame rate is below one frame in 65535 seconds",
                 "The frame rate is below one frame in 65535 seconds.\n");
        return false;
    }
    // Faster rates give no time base a container keeps, and wrap the encoder's
    // whole-number rate and bit rate.
    if (!soundOnly && frameRate > kFastestFrameRate) {
        SetError(kErrFrameData, "the frame rate is above 65535 frames a second",
                 "The frame rate is above 65535 frames a second.\n");
        return false;
    }
    PF_MediaBaseIO::RouteLibraryLog();
    const char* containerName = fChoice.container.empty() ? nullptr : fChoice.container.c_str();
    const AVOutputFormat* container = path ? av_guess_format(containerName, containerName ? nullptr : path, nullptr)
                                           : nullptr;
    if (!container || avformat_alloc_output_context2(&fFormat, container, nullptr, path) < 0 || !fFormat) {
        SetError(kErrContainer, "could not deduce format from extension");
        Close();
        return false;
    }
    const AVCodec* chosenVideo =
        fChoice.videoEncoder.empty() ? nullptr : avcodec_find_encoder_by_name(fChoice.videoEncoder.c_str());
    if (!fChoice.videoEncoder.empty() && !chosenVideo) {
        SetError(kErrCodec, "could not find encoder", "Could not find encoder for '%s'\n", fChoice.videoEncoder.c_str());
        Close();
        return false;
    }
    const AVCodecID videoID = chosenVideo   ? chosenVideo->id
                              : fVideoCodecID ? static_cast<AVCodecID>(fVideoCodecID)
                                              : DefaultVideoCodec(container, path);
    const AVCodecID audioID = fAudioCodecID ? static_cast<AVCodecID>(fAudioCodecID) : container->audio_codec;
    const AVCodec* videoCodec = nullptr;
    const AVCodec* audioCodec = nullptr;
    if (videoID != AV_CODEC_ID_NONE && !soundOnly) {
        const AVCodec* encoder = chosenVideo ? chosenVideo : avcodec_find_encoder(videoID);
        fPixelFormat = fChoice.pixelFormat >= 0
                           ? fChoice.pixelFormat
                           : ChoosePixelFormat(encoder ? reinterpret_cast<const int*>(encoder->pix_fmts) : nullptr);
        if (encoder && EncoderTakesSize(encoder, frame->fWidth, frame->fHeight)) {
            fMovieWidth = frame->fWidth;
            fMovieHeight = frame->fHeight;
        }
        if (fMovieWidth < 1 || fMovieHeight < 1) {
            SetError(kErrFrameData, "the codec cannot encode a side of 1 pixel",
                     "The codec cannot encode a side of 1 pixel.\n");
            Close();
            return false;
        }
        fVideo = std::make_unique<OutputStream>();
        if (!AddStream(*fVideo, &videoCodec, videoID, chosenVideo ? chosenVideo->name : nullptr))
            return false;
        fHasVideo = true;
    }
    if (audioID != AV_CODEC_ID_NONE && fSoundtrack) {
        fAudio = std::make_unique<OutputStream>();
        if (!AddStream(*fAudio, &audioCodec, audioID))
            return false;
        fHasAudio = true;
    }
    if ((fHasVideo && !OpenVideo(videoCodec)) || (fHasAudio && !OpenAudio(audioCodec)))
        return false;
    // The movie is written beside the target and put in place by Close.
    fTarget = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    if (const char* refusal = WhyNoMovieGoesAt(fTarget)) {
        RefuseFile(path, refusal);
        Close();
        return false;
    }
    fTemporary = std::make_unique<PFi_SiblingTemporaryFile>(fTarget);
    // Why the file beside the target could not be made: a folder gone or a file
    // where the folder should be says so, rather than passing for a permission.
    const int notMade = fTemporary->IsOpen() ? 0 : errno;
    // A container that opens its file itself (a picture) would write over the
    // target at once: it writes beside the temporary instead.
    if (container->flags & AVFMT_NOFILE && fTemporary->IsOpen() && !WriteBesideTheTemporary()) {
        RefuseFile(path, ErrorText(AVERROR(ENOMEM)));
        Close();
        return false;
    }
    if (!(container->flags & AVFMT_NOFILE) || !fTemporary->IsOpen()) {
        const int opened = fTemporary->IsOpen()
                               ? avio_open(&fFormat->pb, fTemporary->Path().c_str(), AVIO_FLAG_WRITE)
                               : AVERROR(notMade > 0 ? notMade : EACCES);
        if (opened < 0) {
            RefuseFile(path, ErrorText(opened));
            Close();
            return false;
        }
    }
    if (const int written = avformat_write_header(fFormat, nullptr); written < 0) {
        SetError(kErrContainer, "error writing header", "Error occurred when opening output file: %s\n",
                 ErrorText(written).c_str());
        Close();
        return false;
    }
    fHeaderWritten = true;
    if (fHasAudio && !StartSound()) {
        Abandon();
        return false;
    }
    return true;
}

// The record names the path and the reason as its cause; the printed line is
// "Could not open '<path>': <reason>".
void FFMPEGWriter::RefuseFile(const char* path, const std::string& reason)
{
    const std::string detail = "'" + std::string(path) + "': " + reason;
    SetErrorWithCause(kErrContainer, "could not open video file", detail.c_str(), "Could not open %s\n", detail.c_str());
}

bool FFMPEGWriter::WriteBesideTheTemporary()
{
    const std::string companion = fTemporary->CompanionPath("movie");
    auto* url = static_cast<char*>(av_malloc(companion.size() + 1));
    if (!url)
        return false;
    av_freep(&fFormat->url);
    fFormat->url = std::strcpy(url, companion.c_str());
    fCompanion = companion;
    return true;
}

// Most encoders take odd sides; some (x264, 4:2:2 formats) refuse them, and
// those get the frame rounded down to even sides. Asked only for odd sides.
bool FFMPEGWriter::EncoderTakesSize(const AVCodec* codec, int width, int height) const
{
    if (width % 2 == 0 && height % 2 == 0)
        return false;  // the even size is the frame's own already
    AVCodecContext* probe = avcodec_alloc_context3(codec);
    if (!probe)
        return false;
    probe->width = width;
    probe->height = height;
    probe->pix_fmt = static_cast<AVPixelFormat>(fPixelFormat);
    probe->framerate = ExactRate(fFrameRate);
    probe->time_base = av_inv_q(probe->framerate);
    AVDictionary* options = nullptr;
    if (std::strcmp(codec->name, "libx265") == 0)
        av_dict_set(&options, "x265-params", "log-level=none", 0);
    PF_MediaBaseIO::QuietLibraryLog quiet;
    const bool opened = avcodec_open2(probe, codec, &options) >= 0;
    av_dict_free(&options);
    avcodec_free_context(&probe);
    return opened;
}

bool FFMPEGWriter::AddStream(OutputStream& output, const AVCodec** codec, int codecID, const char* encoderName)
{
    const AVCodecID id = static_cast<AVCodecID>(codecID);
    *codec = encoderName ? avcodec_find_encoder_by_name(encoderName) : avcodec_find_encoder(id);
    if (!*codec) {
        SetError(kErrCodec, "could not find encoder", "Could not find encoder for '%s'\n", avcodec_get_name(id));
        return false;
    }
    output.stream = avformat_new_stream(fFormat, nullptr);
    if (!output.stream) {
        SetError(kErrCodec, "could not allocate stream", "Could not allocate stream\n");
        return false;
    }
    output.stream->id = static_cast<int>(fFormat->nb_streams) - 1;
    output.encoder = avcodec_alloc_context3(*codec);
    if (!output.encoder) {
        SetError(kErrCodec, "could not alloc an encoding context", "Could not alloc an encoding context\n");
        return false;
    }
    AVCodecContext* encoder = output.encoder;
    if ((*codec)->type == AVMEDIA_TYPE_VIDEO) {
        const int width = fMovieWidth, height = fMovieHeight;
        encoder->codec_id = id;
        const float base = std::round(float(width) * float(height) * fFrameRate / 22118400.0f * 5000000.0f);
        // Encoders that count in kbit/s (x264) refuse a rate that rounds down to
        // none, which a small movie at a slow rate asks for.
        encoder->bit_rate = std::max<int64_t>(static_cast<int64_t>(base) * fBitRateMultiplier, kLeastVideoBitRate);
        encoder->width = width;
        encoder->height = height;
        // The exact rate: 29.97 frames a second is 30000/1001, not 1/30.
        const AVRational rate = ExactRate(fFrameRate);
        encoder->time_base = av_inv_q(rate);
        encoder->framerate = rate;
        output.stream->time_base = encoder->time_base;
        encoder->gop_size = 12;
        encoder->pix_fmt = static_cast<AVPixelFormat>(fPixelFormat);
        if (fChoice.videoProfile >= 0) {
            encoder->profile = fChoice.videoProfile;
            // Some encoders (ProRes) read the profile from their own options.
            if (encoder->priv_data)
                av_opt_set_int(encoder->priv_data, "profile", fChoice.videoProfile, 0);
        }
        if (id == AV_CODEC_ID_MPEG2VIDEO)
            encoder->max_b_frames = 2;
        if (id == AV_CODEC_ID_MPEG1VIDEO)
            encoder->mb_decision = 2;
    } else {
        encoder->sample_fmt = (*codec)->sample_fmts ? (*codec)->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        encoder->bit_rate = 128000;
        encoder->sample_rate = fSoundtrack->rate;
        if (const int* rates = (*codec)->supported_samplerates) {
            encoder->sample_rate = rates[0];
            for (; *rates; ++rates) {
                if (*rates == fSoundtrack->rate)
                    encoder->sample_rate = fSoundtrack->rate;
            }
        }
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const AVChannelLayout* layout = &stereo;
        if (const AVChannelLayout* layouts = (*codec)->ch_layouts) {
            layout = &layouts[0];
            for (; layouts->nb_channels; ++layouts) {
                if (av_channel_layout_compare(layouts, &stereo) == 0)
                    layout = &stereo;
            }
        }
        av_channel_layout_copy(&encoder->ch_layout, layout);
        encoder->time_base = AVRational{1, encoder->sample_rate};
        output.stream->time_base = encoder->time_base;
    }
    if (fFormat->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

// The H.265 encoder refuses a frame below 16 pixels a side, which no other
// encoder does: that is said rather than blamed on the system.
const char* FFMPEGWriter::OpenVideoFailure(const AVCodecContext* encoder)
{
    if (encoder->codec_id != AV_CODEC_ID_HEVC)
        return "could not open video codec";
    if (encoder->width < kSmallestH265Side || encoder->height < kSmallestH265Side)
        return "H.265 needs frames of at least 16 by 16 pixels";
    return "Can't encode H.265 video. Your GPU may not be supported. An NVIDIA GPU is recommended for H.265 "
           "encoding.";
}

bool FFMPEGWriter::OpenVideo(const AVCodec* codec)
{
    AVCodecContext* encoder = fVideo->encoder;
    encoder->thread_count = std::max(1, fEncoderThreads);
    // The x265 encoder prints its banner and statistics through its own log.
    AVDictionary* options = nullptr;
    if (std::strcmp(codec->name, "libx265") == 0)
        av_dict_set(&options, "x265-params", (std::string("log-level=") + X265LogLevel()).c_str(), 0);
    const int opened = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        SetError(kErrCodec, OpenVideoFailure(encoder), "Could not open video codec: %s\n", ErrorText(opened).c_str());
        return false;
    }
    fVideo->frame = av_frame_alloc();
    if (!fVideo->frame) {
        SetError(kErrCodec, "could not allocate video frame", "Could not allocate video frame\n");
        return false;
    }
    fVideo->frame->format = encoder->pix_fmt;
    fVideo->frame->width = encoder->width;
    fVideo->frame->height = encoder->height;
    if (av_frame_get_buffer(fVideo->frame, 0) < 0) {
        SetError(kErrFrameData, "could not allocate frame data", "Could not allocate frame data.\n");
        return false;
    }
    if (avcodec_parameters_from_context(fVideo->stream->codecpar, encoder) < 0) {
        SetError(kErrCodec, "could not copy the stream parameters", "Could not copy the stream parameters\n");
        return false;
    }
    return true;
}

// The sound is encoded on a thread of its own from the moment the header is
// written (see StartSound).
bool FFMPEGWriter::OpenAudio(const AVCodec* codec)
{
    AVCodecContext* encoder = fAudio->encoder;
    if (const int opened = avcodec_open2(encoder, codec, nullptr); opened < 0) {
        SetError(kErrAudioCodec, "could not open audio codec", "Could not open audio codec: %s\n",
                 ErrorText(opened).c_str());
        return false;
    }
    if (avcodec_parameters_from_context(fAudio->stream->codecpar, encoder) < 0) {
        SetError(kErrCodec, "could not copy the stream parameters", "Could not copy the stream parameters\n");
        return false;
    }
    const bool variable = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const int frameSamples = variable || encoder->frame_size <= 0 ? kVariableFrameSamples : encoder->frame_size;
    SNDFILE* file = fSoundtrack->file;
    const int channels = fSoundtrack->channels;
    // A sample that is no number or infinite is silence: the AAC encoder
    // refuses a frame holding one, and with it the whole movie.
    auto read = [file, channels](float* into, int64_t frames) {
        const auto got = static_cast<int64_t>(sf_readf_float(file, into, frames));
        std::replace_if(into, into + std::max<int64_t>(got, 0) * channels,
                        [](float sample) { return !std::isfinite(sample); }, 0.0f);
        return got;
    };
    const FFMPEGSoundEncoder::Sound sound{read, fSoundtrack->channels, fSoundtrack->rate, fSoundtrack->frames};
    fSound = std::make_unique<FFMPEGSoundEncoder>(encoder, frameSamples, sound);
    return true;
}

bool FFMPEGWriter::StartSound()
{
    if (fSound->Start())
        return true;
    TakeSoundFailure();
    return false;
}

// Muxes the sound's packets among the frames'. A failure of the sound's
// encoding fails the movie as a frame's would.
void FFMPEGWriter::WriteSoundPackets(std::vector<AVPacket*> packets)
{
    for (AVPacket* packet : packets) {
        if (!fFailed)
            (void)WritePacket(*fAudio, packet);
        av_packet_free(&packet);
    }
    TakeSoundFailure();
}

void FFMPEGWriter::TakeSoundFailure()
{
    const FFMPEGSoundEncoder::Failure* failure = fSound->Failed();
    if (!failure || fFailed)
        return;
    SetError(kErrCodec, failure->reason, failure->printed, failure->detail.c_str());
    fFailed = true;
}

void FFMPEGWriter::AddFrame(const PF_image* frame)
{
    if (fHasVideo)
        (void)AddFrameAt(frame, fVideo->nextTimestamp);
}

FFMPEGWriter::ConvertedFrame::~ConvertedFrame()
{
    av_frame_free(&fFrame);
    sws_freeContext(fScaler);
}

bool FFMPEGWriter::CanTakeVideoFrame(const PF_image* frame) const
{
    return fHasVideo && fHeaderWritten && frame && frame->fBytesPerPixel == 4 && frame->fWidth >= fMovieWidth &&
           frame->fHeight >= fMovieHeight;
}

bool FFMPEGWriter::PrepareConversion(AVFrame*& frame, SwsContext*& scaler) const
{
    if (!frame) {
        frame = av_frame_alloc();
        if (!frame)
            return false;
        frame->format = fPixelFormat;
        frame->width = fMovieWidth;
        frame->height = fMovieHeight;
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_free(&frame);
            return false;
        }
    }
    // The encoder may still hold the last frame converted here.
    if (av_frame_make_writable(frame) < 0)
        return false;
    if (!scaler)
        scaler = sws_getContext(fMovieWidth, fMovieHeight, AV_PIX_FMT_ARGB, fMovieWidth, fMovieHeight,
                                static_cast<AVPixelFormat>(fPixelFormat), SWS_BICUBIC, nullptr, nullptr, nullptr);
    return scaler != nullptr;
}

namespace {

// Converted straight from the caller's pixels: an odd last column or row is
// simply not read. The converter reads pixels in pairs, so at an odd width it
// reads a pixel past the end of the last row, beyond the caller's picture:
// such a picture is converted from a copy a pixel wider.
void Convert(SwsContext* scaler, const PF_image* image, int width, int height, AVFrame* frame,
             std::vector<uint8_t>& padded)
{
    const uint8_t* pixels = image->fPixels;
    int stride = image->fRowBytes;
    if (width % 2 != 0) {
        const size_t row = static_cast<size_t>(width) * 4;
        stride = static_cast<int>(row) + 4;
        padded.resize(static_cast<size_t>(stride) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(padded.data() + static_cast<size_t>(y) * stride,
                        pixels + static_cast<size_t>(y) * image->fRowBytes, row);
        pixels = padded.data();
    }
    const uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, planes, strides, 0, height, frame->data, frame->linesize);
}

}  // namespace

bool FFMPEGWriter::ConvertFrame(const PF_image* frame, ConvertedFrame* into) const
{
    if (!into || !CanTakeVideoFrame(frame) || !PrepareConversion(into->fFrame, into->fScaler))
        return false;
    Convert(into->fScaler, frame, fMovieWidth, fMovieHeight, into->fFrame, into->fPadded);
    return true;
}

bool FFMPEGWriter::AddConvertedFrame(ConvertedFrame& frame)
{
    if (fFailed || !fHasVideo || !fHeaderWritten || !frame.fFrame)
        return false;
    return EncodeVideoFrame(frame.fFrame, fVideo->nextTimestamp);
}

bool FFMPEGWriter::AddFrameAt(const PF_image* frame, int64_t index)
{
    if (fFailed || !CanTakeVideoFrame(frame) || index < fVideo->nextTimestamp)
        return false;
    OutputStream& video = *fVideo;
    if (!PrepareConversion(video.frame, video.scaler)) {
        if (!video.scaler)
            SetError(kErrCodec, "could not initialize the conversion context",
                     "Could not initialize the conversion context\n");
        return false;
    }
    Convert(video.scaler, frame, fMovieWidth, fMovieHeight, video.frame, video.padded);
    return EncodeVideoFrame(video.frame, index);
}

bool FFMPEGWriter::EncodeVideoFrame(AVFrame* frame, int64_t index)
{
    OutputStream& video = *fVideo;
    frame->pts = index;
    video.nextTimestamp = index + 1;
    const bool written = WriteFrame(video, frame) >= 0;
    if (fHasAudio)
        WriteSoundPackets(fSound->PacketsBefore(video.nextTimestamp, video.encoder->time_base));
    return written && !fFailed;
}

// After the first failure nothing more is encoded or written: the movie cannot
// be completed, and every further packet would only fail again.
int FFMPEGWriter::WriteFrame(OutputStream& output, AVFrame* frame)
{
    if (fFailed)
        return AVERROR(EIO);
    if (const int sent = avcodec_send_frame(output.encoder, frame); sent < 0) {
        SetError(kErrCodec, "Error sending a frame to the encoder", "Error sending a frame to the encoder: %s\n",
                 ErrorText(sent).c_str());
        fFailed = true;
        return sent;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return AVERROR(ENOMEM);
    int result = 0;
    for (;;) {
        const int received = avcodec_receive_packet(output.encoder, packet);
        if (received == AVERROR_EOF) {
            result = 1;
            break;
        }
        if (received == AVERROR(EAGAIN))
            break;
        if (received < 0) {
            SetError(kErrCodec, "Error encoding a frame", "Error encoding a frame: %s\n", ErrorText(received).c_str());
            fFailed = true;
            result = received;
            break;
        }
        if (const int written = WritePacket(output, packet); written < 0) {
            result = written;
            break;
        }
    }
    av_packet_free(&packet);
    return result;
}

int FFMPEGWriter::WritePacket(OutputStream& output, AVPacket* packet)
{
    KeepDecodingTimeInOrder(packet, kMaxReorderTicks, output.lastDecodingTime);
    // A video packet shows for one frame. Left without a duration, the last
    // one can fall outside the length MP4 and MOV record for the track, and
    // players then drop it.
    if (packet->duration <= 0 && output.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        packet->duration = 1;
    av_packet_rescale_ts(packet, output.encoder->time_base, output.stream->time_base);
    packet->stream_index = output.stream->index;
    const int written = av_interleaved_write_frame(fFormat, packet);
    if (written < 0) {
        SetError(kErrCodec, "Error while writing output packet", "Error while writing output packet: %s\n",
                 ErrorText(written).c_str());
        fFailed = true;
    }
    return written;
}

bool FFMPEGWriter::Close()
{
    bool finished = false;
    if (fFormat && fHeaderWritten && !fFailed) {
        // The whole soundtrack goes in, then every encoder gives up the frames it
        // still holds (without this the last frames and the sound's tail are lost).
        if (fHasAudio)
            WriteSoundPackets(fSound->RemainingPackets());
        if (fHasVideo)
            WriteFrame(*fVideo, nullptr);
        const int trailer = av_write_trailer(fFormat);
        if (trailer < 0 && !fFailed)
            SetError(kErrContainer, "Error writing the trailer", "Error writing the trailer: %s\n",
                     ErrorText(trailer).c_str());
        finished = trailer >= 0 && !fFailed;
    }
    if (fFormat && !(fFormat->oformat->flags & AVFMT_NOFILE)) {
        const int closed = avio_closep(&fFormat->pb);
        if (closed < 0 && finished)
            SetError(kErrContainer, "Error closing the movie file", "Error closing the movie file: %s\n",
                     ErrorText(closed).c_str());
        finished = closed >= 0 && finished;
    }
    if (finished && fTemporary)
        finished = PutInPlace();
    else if (fHeaderWritten && !GetError())
        SetError(kErrContainer, "could not open video file");
    if (!finished && !fCompanion.empty())
        std::remove(fCompanion.c_str());
    fCompanion.clear();
    FreeStreams();
    avformat_free_context(fFormat);
    fFormat = nullptr;
    fTemporary.reset();
    fSoundtrack.reset();
    fHeaderWritten = fFailed = false;
    return finished;
}

bool FFMPEGWriter::PutInPlace()
{
    errno = 0;
    if (!fCompanion.empty() ? fTemporary->MoveCompanionOver(fCompanion, fTarget)
                            : fTemporary->TakeModeOf(fTarget) && fTemporary->FlushAndClose() &&
                                  fTemporary->MoveOver(fTarget, true))
        return true;
    const PF_String cause = PF_Error::CauseOfErrno(errno);
    SetError(kErrContainer, "Error putting the movie file in place", "Error putting the movie file in place: %s\n",
             cause.Buffer());
    return false;
}

void FFMPEGWriter::Abandon()
{
    fFailed = true;
    (void)Close();
}

void FFMPEGWriter::FreeStreams()
{
    fSound.reset();  // its thread uses the sound's encoder
    fVideo.reset();
    fAudio.reset();
    fHasVideo = fHasAudio = false;
    fVideoCodecID = fAudioCodecID = 0;
}
