#pragma once
#include "pf_mediabaseio.h"  // the base
#include "pf_path.h"         // held by value

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
struct PF_image;
class FFMPEGSoundEncoder;
class PFi_SiblingTemporaryFile;

// Rendered frames and a soundtrack into a movie file through FFmpeg: the container
// from the file's extension, the codecs from a named preset. The file is written
// beside the target and takes its place when Close finishes it. One thread at a
// time, frames in order; only ConvertFrame may run on other threads meanwhile.
// The soundtrack is encoded on a thread of the writer's own while the frames
// come, and its packets muxed among theirs.
class FFMPEGWriter : public PF_MediaBaseIO {
public:
    FFMPEGWriter();
    ~FFMPEGWriter() override;

    // `options` may name a preset; `frame` gives the movie's size (each side
    // rounded down to even when the encoder refuses odd sides); a null `frame` with a soundtrack writes the sound
    // alone. The soundtrack path, when set, is read here.
    [[nodiscard]] bool Open(const char* path, float frameRate, int, const PF_image* frame, const char* options,
                            void* = nullptr, bool = false);
    // Encodes one frame and the soundtrack up to its end.
    void AddFrame(const PF_image* frame);
    // Writes the rest of the soundtrack, drains the encoders, writes the trailer
    // and puts the file in place. False when any of that failed (the target is
    // then untouched).
    bool Close();
    // Closes without putting anything in place: the target stays as it was.
    void Abandon();

    PF_Path fSoundtrackPath;
    // Threads the video encoder may use, set before Open. A movie's stream
    // depends on it (the pictures do not), so one thread keeps it the same on
    // every machine.
    int fEncoderThreads = 1;

    // What the file's extension and the preset would choose, overridden by the
    // caller before Open. Empty texts and negative numbers keep the usual choice.
    struct EncoderChoice {
        std::string container;     // an FFmpeg muxer name ("mov", "mp4")
        std::string videoEncoder;  // an FFmpeg encoder name ("libx264", "prores_ks")
        int videoProfile = -1;     // the encoder's profile number
        int pixelFormat = -1;      // an AVPixelFormat the encoder takes
    };
    EncoderChoice fChoice;

    // A frame in the movie's own pixel format and size, as ConvertFrame leaves it.
    class ConvertedFrame {
    public:
        ConvertedFrame() = default;
        ~ConvertedFrame();
        ConvertedFrame(const ConvertedFrame&) = delete;
        ConvertedFrame& operator=(const ConvertedFrame&) = delete;

    private:
        friend class FFMPEGWriter;
        AVFrame* fFrame = nullptr;
        SwsContext* fScaler = nullptr;
        std::vector<uint8_t> fPadded;  // a picture of odd width, a pixel wider
    };
    // Converts `frame` for this movie as AddFrame would, into `into`. It reads
    // only what Open settled, so threads may convert their frames while the
    // movie encodes others, each into a ConvertedFrame of its own. False when
    // the movie takes no video, the frame is smaller than the movie or the
    // conversion could not be set up.
    [[nodiscard]] bool ConvertFrame(const PF_image* frame, ConvertedFrame* into) const;
    // Encodes a converted frame as AddFrame encodes a frame, and the soundtrack
    // up to its end; false when it could not be encoded and written.
    bool AddConvertedFrame(ConvertedFrame& frame);

    // Encodes one frame at frame number `index` (in frames of the movie's rate),
    // which must lie after the last one written; false when it does not or the
    // frame could not be encoded and written.
    [[nodiscard]] bool AddFrameAt(const PF_image* frame, int64_t index);
    // A frame or packet could not be encoded or written: the movie cannot be
    // completed, and nothing more is encoded.
    bool Failed() const { return fFailed; }

    // The codec choice, for callers and tests: the encoder's pixel format choice
    // from the list an encoder offers (-1 ends the list).
    static int ChoosePixelFormat(const int* formats);

private:
    struct OutputStream;
    struct Soundtrack;

    bool OpenSoundtrack();
    bool ApplyPreset(const char* options);
    bool EncoderTakesSize(const AVCodec* codec, int width, int height) const;
    bool AddStream(OutputStream& stream, const AVCodec** codec, int codecID, const char* encoderName = nullptr);
    bool OpenVideo(const AVCodec* codec);
    static const char* OpenVideoFailure(const AVCodecContext* encoder);
    bool OpenAudio(const AVCodec* codec);
    bool StartSound();
    void WriteSoundPackets(std::vector<AVPacket*> packets);
    void TakeSoundFailure();
    int WriteFrame(OutputStream& stream, AVFrame* frame);
    int WritePacket(OutputStream& stream, AVPacket* packet);
    bool CanTakeVideoFrame(const PF_image* frame) const;
    // Sets up the conversion of the movie's frames into `frame` through
    // `scaler` (made when null); false when it could not be.
    bool PrepareConversion(AVFrame*& frame, SwsContext*& scaler) const;
    bool EncodeVideoFrame(AVFrame* frame, int64_t index);
    void FreeStreams();
    // Moves the finished temporary file over the target; false, with the cause
    // kept, when it could not.
    bool PutInPlace();
    // Points a container that opens its file itself at a file beside the
    // temporary; false when no memory is left for its name.
    bool WriteBesideTheTemporary();
    // The target or the file beside it cannot be written, for `reason`.
    void RefuseFile(const char* path, const std::string& reason);

    float fFrameRate = 0;
    int fMovieWidth = 0;  // the frame's size, or each side rounded down to even
    int fMovieHeight = 0;
    std::unique_ptr<Soundtrack> fSoundtrack;
    int fVideoCodecID = 0;
    int fAudioCodecID = 0;
    int fBitRateMultiplier = 1;
    std::unique_ptr<OutputStream> fVideo;
    std::unique_ptr<OutputStream> fAudio;
    std::unique_ptr<FFMPEGSoundEncoder> fSound;  // encodes the soundtrack for fAudio
    AVFormatContext* fFormat = nullptr;
    int fPixelFormat = 0;
    bool fHasVideo = false;
    bool fHasAudio = false;
    bool fHeaderWritten = false;
    bool fFailed = false;  // a packet could not be written: the file is not put in place
    std::unique_ptr<PFi_SiblingTemporaryFile> fTemporary;
    std::string fTarget;
    std::string fCompanion;  // the file such a container writes, put in place by Close
};
