#pragma once
#include "pf_mediabaseio.h"  // the base

#include <atomic>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;
struct PF_image;

// A movie or sound file decoded through FFmpeg: single video frames by number,
// converted to 32-bit a, r, g, b pixels, and the whole sound track as
// interleaved float samples. One thread at a time.
class FFMPEGReader : public PF_MediaBaseIO {
public:
    FFMPEGReader();
    ~FFMPEGReader() override;

    [[nodiscard]] bool Open(const char* path, bool openVideo, bool openAudio);
    void Close();

    // Puts frame `frame` (0 = the first) into `target`, which is at least the
    // video's size, in the target's own pixels (32, 16 or 15 bits, or dithered to
    // the system palette at 8); frames past the end give the last frame. Nothing
    // happens without a video stream or with a smaller target.
    void ReadFrame(int frame, PF_image* target);
    // Decodes frame `frame` as ReadFrame does and gives the decoded picture as it
    // came from the decoder (owned by the reader, valid until the next read); null
    // without a video stream or when nothing could be decoded.
    const AVFrame* DecodeFrame(int frame);
    // Which picture stands for a frame of the video's average rate. Pictures are
    // numbered at the rate their timestamps are laid on, which in a movie of
    // varying rate lies above the average, so a frame may span several or none.
    enum class PictureOfFrame {
        kShownAtItsStart,  // the last picture laid at or before the frame's time
        kFirstBegunInIt,   // the first laid within the frame's span, else the one shown at its start
    };
    // Decodes the picture `pick` chooses for frame `frame` (negative counts as 0)
    // at the video's average rate (owned by the reader, valid until the next
    // read). Null when the movie ends before it.
    const AVFrame* DecodeFrameAtAverageRate(int64_t frame, PictureOfFrame pick);
    // Decodes the sound track into the audio buffer, its first `maxFrames` frames
    // at most, or up to the piece at which `stop` (may be null) is set; false
    // without one.
    bool ReadAllAudio(int64_t maxFrames, const std::atomic<bool>* stop = nullptr);
    // Decodes on until the audio buffer holds `frames` frames or the track has
    // ended; false without a sound track or once nothing more can come.
    bool ReadAudio(int64_t frames);
    // Hands the decoded samples over; the reader keeps none.
    std::vector<float> TakeAudio();

    // Number of the picture the last ReadFrame showed; -1 when none.
    int64_t ShownFrame() const { return fShownFrame; }
    bool HasVideo() const { return fVideoDecoder != nullptr; }
    bool HasAudio() const { return fAudioDecoder != nullptr; }
    // The sound track's channels and rate as it begins: every sample the reader
    // gives is in them, also where the track changes its own part way.
    int AudioChannels() const;
    int AudioSampleRate() const;

    int fVideoWidth = 0;
    int fVideoHeight = 0;
    float fFrameRate = 0;  // the average rate rounded to a whole number, or below 0.5 as it is
    int fFrameCount = 0;

private:
    int OpenCodecContext(int* streamIndex, AVCodecContext** decoder, int mediaType);
    int DecodePacket(AVCodecContext* decoder, const AVPacket* packet);
    void AppendAudio(const AVFrame* frame);
    void AppendConverted(const AVFrame* frame);
    void Resample(const uint8_t* const* input, int samples);
    void FlushResampler();
    // Frame number of a decoded picture, from its best-effort timestamp.
    int64_t FrameNumberOf(const AVFrame* frame) const;
    int64_t TimestampOf(int frame) const;
    int64_t ReorderTicks() const;
    bool NeedsSeek(int frame) const;
    void SeekTo(int frame);
    void SeekToStart(int frame);
    bool SeekByTime(int64_t timestamp);
    void ForgetDecoded();
    bool Convert(const AVFrame* frame, PF_image* target);
    static bool IsPaletteTarget(const PF_image& target);
    void ConvertDithered(const AVFrame* frame, PF_image* target);
    bool DecodeForwardTo(int frame);
    bool ShowPictureAtOrBefore(int64_t picture, bool steady);

    AVFormatContext* fFormat = nullptr;
    AVCodecContext* fVideoDecoder = nullptr;
    AVCodecContext* fAudioDecoder = nullptr;
    AVStream* fVideoStream = nullptr;  // owned by fFormat
    AVStream* fAudioStream = nullptr;
    int fVideoStreamIndex = -1;
    int fAudioStreamIndex = -1;
    AVFrame* fFrame = nullptr;
    AVFrame* fShown = nullptr;  // the last video frame decoded, kept for the next read
    AVFrame* fPrevious = nullptr;  // the one decoded just before it since the last seek, when kept
    AVPacket* fPacket = nullptr;
    SwsContext* fScaler = nullptr;
    int64_t fShownFrame = -1;  // number of fShown; -1 when none
    int64_t fPreviousFrame = -1;  // number of fPrevious; -1 when none
    bool fKeepsPrevious = false;  // only frames of a varying rate need it: it holds a picture more
    int64_t fKeyFrame = -1;    // number of the first key frame since the last seek; -1 before it
    int64_t fSentTimestamp = INT64_MIN;  // decoding timestamp of the last packet sent to the video decoder
    bool fAtEnd = false;       // the video decoder was drained: the next read seeks
    std::vector<float> fAudio;
    bool fAudioEnded = false;  // the sound track was read to its end or broke off
    int fAudioChannels = 0;
    int fAudioRate = 0;
    SwrContext* fResampler = nullptr;  // for sound of other channels or another rate
    int fResampledChannels = 0;        // what the resampler was made for
    int fResampledRate = 0;
    int fResampledFormat = -1;
};
