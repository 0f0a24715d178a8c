#pragma once

class BMediaVideoStream;
class BMediaAudioStream;
class BMediaPreset;

// A movie or sound file opened by a media plug-in, for reading or for writing.
class BMediaFile {
public:
    // Byte order of 32-bit pixels. The reader delivers A, R, G, B for eReadARGB and
    // B, G, R, A for eReadBGRA; the writer takes frames in the order of its pair.
    // When both bits of a pair are set, the B, G, R, A bit wins.
    enum E_CHANNELFORMAT : int {
        eReadARGB = 0x1,
        eReadBGRA = 0x2,
        eWriteARGB = 0x100,
        eWriteBGRA = 0x200,
    };
    // The media kind given to AddOutputStream; not read by any plug-in here.
    enum E_MEDIATYPE : int { eMediaVideo = 0, eMediaAudio = 1 };

    // Deletes the file; nothing on null.
    virtual void Destroy() = 0;
    virtual bool AddAudioOutputStream(unsigned sampleRate, unsigned channels, unsigned bitsPerSample) = 0;
    virtual bool AddVideoOutputStream(unsigned width, unsigned height, unsigned depth) = 0;
    virtual bool AddOutputStream(E_MEDIATYPE type, void* settings) = 0;
    virtual long AddVideoStream(BMediaVideoStream* stream) = 0;
    virtual long AddAudioStream(BMediaAudioStream* stream) = 0;
    virtual long NumVideoStreams() = 0;
    virtual long NumAudioStreams() = 0;
    // -1 is the current stream.
    virtual BMediaVideoStream* VideoStream(long index) = 0;
    virtual BMediaAudioStream* AudioStream(long index) = 0;
    virtual bool AllStreamsValid() = 0;
    virtual void HandleNewVideoStream(long oldIndex, long newIndex) = 0;
    virtual void HandleNewAudioStream(long oldIndex, long newIndex) = 0;
    virtual void SetCurrentVideoStream(long index) = 0;
    virtual void SetCurrentAudioStream(long index) = 0;
    virtual const char* FileName() = 0;
    virtual void PrepareForRender(void* context) = 0;
    virtual void Play(unsigned long firstFrame, unsigned long lastFrame) = 0;
    virtual void Stop() = 0;
    virtual unsigned long OutputWidth() = 0;
    virtual unsigned long OutputHeight() = 0;
    virtual unsigned long OutputDepth() = 0;
    virtual E_CHANNELFORMAT OutputFormat() = 0;
    virtual void SetPixelFormat(unsigned long width, unsigned long height, unsigned long depth,
                                E_CHANNELFORMAT format) = 0;
    virtual bool GotoFrame(int frame) = 0;
    virtual bool CopyFrame() = 0;
    virtual long ReadAudioSamples(long firstFrame, long lastFrame, void* buffer) = 0;
    virtual void* PixelData() = 0;
    virtual bool SetPreset(BMediaPreset* preset) = 0;
    virtual void SetFramesPerSecond(double rate) = 0;
    virtual bool BeginWriting() = 0;
    virtual bool WriteFrame(double time, double duration, void* pixels) = 0;
    virtual bool WriteSound(double startTime, double endTime, void* samples, long frameCount) = 0;
    virtual bool EndWriting() = 0;
    virtual ~BMediaFile() = default;
};
