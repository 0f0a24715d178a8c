#pragma once
#include <cstdint>
#include <memory>
#include <string>

// A sound file held open for two uses: playing a stretch of it (whole ranges and
// short scrub blips at single frames) and handing out its samples as interleaved
// 16-bit PCM. Positions are exchanged in video frames at the sound's frame rate;
// loop positions are sample frames counted from 1.
class BSound {
public:
    // A position on the timeline split into hours, minutes, seconds and frames.
    struct TimeCode {
        int32_t hours = 0;
        int32_t minutes = 0;
        int32_t seconds = 0;
        int32_t frames = 0;
        int32_t framesPerMinute = 1800;
        int32_t framesPerHour = 108000;
        int32_t frameRate = 30;
        int64_t frameNumber = 0;
        double time = 0.0;  // seconds
        double secondsPerFrame = 1.0 / 30.0;

        void SetFrame(int64_t frame);
    };

    BSound();
    virtual ~BSound();
    BSound(const BSound&) = delete;
    BSound& operator=(const BSound&) = delete;

    virtual bool IsValid() { return fValid; }
    // Plays from the loop start to the loop end plus `extraSamples` sample frames.
    virtual void Play(int extraSamples) = 0;
    // Plays a short piece at a video frame; the frame when it played, else 0.
    virtual int PlayScrubBlip(int frame, float seconds);
    virtual void Stop() = 0;
    // Sets the loop from video frames (1-based, relative to the start offset).
    virtual void ChangeLoop(int firstFrame, int lastFrame);
    virtual void* Format() { return nullptr; }
    // Makes the samples of video frames first to last available (PreparedSamples())
    // and returns their count in sample frames.
    virtual int PrepareSamples(int firstFrame, int lastFrame);

    // The length in video frames: the ceiling of the sample frames at the frame rate.
    int LengthInFrames() const;
    void SetLength(int frames) { fLengthInFrames = frames; }
    // Start code at frame 0, end code at the last frame of the length.
    void SetTimeCodes();

    int TotalSampleFrames() const { return fTotalSampleFrames; }
    void SetTotalSampleFrames(int frames) { fTotalSampleFrames = frames; }
    float SampleRate() const { return fSampleRate; }
    int FrameRate() const { return fFrameRate; }
    void SetFrameRate(int rate) { fFrameRate = rate; }
    int Channels() const { return fChannels; }
    int BytesPerSample() const { return fBytesPerSample; }
    bool IsSigned() const { return fSigned != 0; }
    float PeakMagnitude() const { return fPeakMagnitude; }
    int LoopStart() const { return fLoopStart; }
    int LoopEnd() const { return fLoopEnd; }
    int StartOffset() const { return fStartOffset; }
    void SetStartOffset(int frames) { fStartOffset = frames; }
    void SetSilenced(bool silenced) { fSilenced = silenced ? 1 : 0; }
    bool IsSilenced() const { return fSilenced != 0; }
    const TimeCode& StartCode() const { return fStartCode; }
    const TimeCode& EndCode() const { return fEndCode; }
    bool TimeCodesSet() const { return fTimeCodesSet; }
    const std::string& Path() const { return fPath; }

    // The samples of the last PrepareSamples call, from its first requested sample
    // frame on; null when nothing is prepared. Held by the sound.
    const uint8_t* PreparedSamples() const { return fPreparedPointer; }
    int PreparedFirstFrame() const { return fPreparedFirst; }
    int PreparedLastFrame() const { return fPreparedLast; }
    int PreparedFrameCount() const { return fPreparedCount; }
    // The sample frame PreparedSamples() begins with.
    int PreparedSamplesFrame() const { return fPreparedPointerFrame; }
    // How often PrepareSamples had to read samples instead of reusing its buffer.
    int SampleReads() const { return fSampleReads; }

protected:
    int BytesPerFrame() const { return fBytesPerSample * fChannels; }
    // The sound's sample frames, interleaved, and their count; prepared ranges
    // point into them. Null when there are none.
    virtual const uint8_t* SampleFrames(int* frames) const = 0;
    void DropPrepared();

    int32_t fTotalSampleFrames = 0;
    int32_t fLengthInFrames = 0;
    int32_t fLoopStart = 1;
    int32_t fLoopEnd = 0;
    int32_t fStartOffset = 0;
    int32_t fFrameRate = 30;
    float fSampleRate = 0.0f;
    float fPeakMagnitude = 32768.0f;
    int32_t fSigned = 0;
    int32_t fSilenced = 0;
    int16_t fBytesPerSample = 0;
    int16_t fChannels = 0;
    int32_t fPreparedFirst = 0;
    int32_t fPreparedLast = -1;
    int32_t fPreparedCount = 0;
    const uint8_t* fPreparedPointer = nullptr;
    int32_t fPreparedPointerFrame = 0;
    int32_t fSampleReads = 0;
    TimeCode fStartCode;
    std::string fPath;
    TimeCode fEndCode;
    bool fTimeCodesSet = false;
    bool fValid = false;
};
