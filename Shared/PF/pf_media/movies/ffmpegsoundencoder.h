#pragma once
extern "C" {
#include <libavutil/rational.h>
}

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// A movie's soundtrack encoded on a thread of its own while the movie's frames
// are encoded, so that the sound no longer holds up the frames. The sound is
// known whole before the first frame: the thread resamples and encodes it up to
// a bounded lead on the frames, then pads it with silence for as long as the
// frames run on. The writer takes the packets in time order and muxes them
// itself, so that which packets lie before a frame never depends on how fast
// either side ran.
// Threads: the writer's thread calls every method; the encoder context is the
// sound thread's alone from Start until the sound ends or the object goes.
class FFMPEGSoundEncoder {
public:
    // `read` gives the next frames of interleaved float samples, a piece at a
    // time and in order, on the sound thread; it returns the frames it gave.
    struct Sound {
        std::function<int64_t(float* into, int64_t frames)> read;
        int channels = 0;
        int rate = 0;
        int64_t frames = 0;
    };
    // What failed: the system's words, the line printed (a format taking
    // the detail) and the encoder's own words.
    struct Failure {
        const char* reason = "";
        const char* printed = "";
        std::string detail;
    };

    // `encoder` is open and stays the caller's; `frameSamples` is the number of
    // samples the encoder takes a frame.
    FFMPEGSoundEncoder(AVCodecContext* encoder, int frameSamples, const Sound& sound);
    ~FFMPEGSoundEncoder();
    FFMPEGSoundEncoder(const FFMPEGSoundEncoder&) = delete;
    FFMPEGSoundEncoder& operator=(const FFMPEGSoundEncoder&) = delete;

    // Sets up the resampling and starts the thread; false with the failure set.
    bool Start();
    // The packets that start before `time` (in `timeBase`), in order, after
    // waiting until every one of them is encoded (or the sound is encoded up to
    // `time`); the caller frees them. Empty once the encoding failed.
    std::vector<AVPacket*> PacketsBefore(int64_t time, AVRational timeBase);
    // Ends the sound (its last samples and the encoder's delay) and hands out
    // every packet not yet taken.
    std::vector<AVPacket*> RemainingPackets();
    // Set when the encoding failed; nothing more comes then.
    const Failure* Failed();

    // Starts the sound's thread, throwing std::system_error when the system has
    // none to give. Tests replace it to see a start fail; null restores the default.
    using ThreadStarter = std::thread (*)(std::function<void()> body);
    static void SetThreadStarter(ThreadStarter starter);

private:
    enum class Step { kWait, kSound, kPadding, kFinish };

    void Run();
    Step NextStep() const;
    int64_t SoundFramesWanted() const;
    bool Idle() const;
    bool Perform(Step step);
    bool Pad();
    bool Finish();
    bool Feed(int frames);
    bool EncodeFrames(bool final);
    bool Send(AVFrame* frame);
    // A frame of the encoder's format; null, with the failure kept, when none can be made.
    AVFrame* NewFrame(int samples);
    void Fail(const char* reason, const char* printed, std::string detail = "");
    bool Settled(int64_t time, AVRational timeBase) const;
    std::vector<AVPacket*> TakeBefore(int64_t time, AVRational timeBase);
    static std::thread StartStdThread(std::function<void()> body);
    static ThreadStarter sThreadStarter;

    AVCodecContext* fEncoder;
    const int fFrameSamples;
    const Sound fSound;
    // The sound thread's own.
    SwrContext* fResampler = nullptr;
    AVAudioFifo* fFifo = nullptr;  // resampled sound waiting for its encoder frame
    std::vector<float> fPiece;      // the samples being resampled
    AVFrame* fFrame = nullptr;

    // Shared, under fLock; the sound thread alone writes fPosition,
    // fSoundFrames and fNextTimestamp, and reads them without it.
    std::mutex fLock;
    std::condition_variable fChanged;
    int64_t fPosition = 0;          // sound frames handed to the resampler
    int64_t fSoundFrames;           // the sound's length, cut where a read came short
    int64_t fNextTimestamp = 0;     // in samples: where the next encoder frame starts
    std::deque<AVPacket*> fPackets;  // encoded, not yet taken
    int64_t fLastPacketTime = INT64_MIN;  // in samples, of the last packet encoded
    int64_t fWantedTime = 0;        // the sound is wanted up to here, in fWantedBase
    AVRational fWantedBase{1, 1};
    bool fBusy = false;       // the thread is encoding
    bool fPaddingEnded = false;  // silence no longer comes out of the resampler
    bool fFinishing = false;
    bool fStopping = false;
    bool fDone = false;
    bool fFailed = false;
    Failure fFailure;

    std::thread fThread;
};
