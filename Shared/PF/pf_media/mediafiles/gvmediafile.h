#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bmediafile.h"
#include "bmediapresetoption.h"
#include "gvstring.h"

class GVMediaPreset;
class GVMediaVideoStream;
class GVMediaAudioStream;

// What every media file of our plug-ins shares: the stream lists, the output bitmap
// the current video frame is converted into, the options string and the preset.
class GVMediaFile : public BMediaFile {
public:
    // The largest output bitmap, in bytes, a file will allocate.
    static constexpr unsigned long kMaxBitmapBytes = 0x7FFFFFFFul;

    // `options` is an options string such as "3/640/7/high"; both may be null.
    GVMediaFile(const char* fileName, const char* options);
    ~GVMediaFile() override;
    GVMediaFile(const GVMediaFile&) = delete;
    GVMediaFile& operator=(const GVMediaFile&) = delete;

    void Destroy() override;
    bool AddAudioOutputStream(unsigned sampleRate, unsigned channels, unsigned bitsPerSample) override;
    bool AddVideoOutputStream(unsigned width, unsigned height, unsigned depth) override;
    bool AddOutputStream(E_MEDIATYPE type, void* settings) override;
    // The file takes the stream over; streams of another implementation are
    // destroyed and refused with -1.
    long AddVideoStream(BMediaVideoStream* stream) override;
    long AddAudioStream(BMediaAudioStream* stream) override;
    long NumVideoStreams() override;
    long NumAudioStreams() override;
    BMediaVideoStream* VideoStream(long index) override;
    BMediaAudioStream* AudioStream(long index) override;
    bool AllStreamsValid() override;
    void HandleNewVideoStream(long oldIndex, long newIndex) override;
    void HandleNewAudioStream(long oldIndex, long newIndex) override;
    void SetCurrentVideoStream(long index) override;
    void SetCurrentAudioStream(long index) override;
    const char* FileName() override;
    void PrepareForRender(void* context) override;
    void Play(unsigned long firstFrame, unsigned long lastFrame) override;
    void Stop() override;
    unsigned long OutputWidth() override;
    unsigned long OutputHeight() override;
    unsigned long OutputDepth() override;
    E_CHANNELFORMAT OutputFormat() override;
    void SetPixelFormat(unsigned long width, unsigned long height, unsigned long depth,
                        E_CHANNELFORMAT format) override;
    bool GotoFrame(int frame) override;
    bool CopyFrame() override;
    long ReadAudioSamples(long firstFrame, long lastFrame, void* buffer) override;
    void* PixelData() override;
    // Keeps the preset when it is one of ours, else null; always true.
    bool SetPreset(BMediaPreset* preset) override;
    void SetFramesPerSecond(double rate) override;
    bool BeginWriting() override;
    bool WriteFrame(double time, double duration, void* pixels) override;
    bool WriteSound(double startTime, double endTime, void* samples, long frameCount) override;
    bool EndWriting() override;

    // Frees the bitmap and every stream; the current indices stay as they were.
    virtual void Clear();
    // Allocates width × height × 4 bytes whatever the depth; false, with no
    // bitmap, when that is more than kMaxBitmapBytes.
    virtual bool CreateBitmap();
    virtual bool DestroyBitmap();
    virtual bool Option(BMediaPresetOption::ePresetOptionId id, float& value);
    virtual bool Option(BMediaPresetOption::ePresetOptionId id, unsigned long& value);
    // The stored text names another option: the first id whose localised name in
    // language 0 or 1 equals it.
    virtual bool Option(BMediaPresetOption::ePresetOptionId id, BMediaPresetOption::ePresetOptionId& value);

protected:
    double FramesPerSecond() const { return fFramesPerSecond; }
    // A writer declaring its video track gives an unset output size that track's size.
    void TakeOutputSizeWhereUnset(unsigned long width, unsigned long height);
    GVMediaPreset* Preset() const { return fPreset; }
    // The text stored for an option; null when it has none.
    const std::string* StoredOption(BMediaPresetOption::ePresetOptionId id) const;

private:
    void ParseOptions(const GVString& options);

    std::vector<std::unique_ptr<GVMediaVideoStream>> fVideoStreams;
    std::vector<std::unique_ptr<GVMediaAudioStream>> fAudioStreams;
    GVString fFileName;
    long fCurrentVideoStream = -1;
    long fCurrentAudioStream = -1;
    std::unique_ptr<unsigned char[]> fPixels;
    unsigned long fOutputWidth = 0;
    unsigned long fOutputHeight = 0;
    unsigned long fOutputDepth = 0;
    E_CHANNELFORMAT fOutputFormat = static_cast<E_CHANNELFORMAT>(eReadARGB | eWriteARGB);
    double fFramesPerSecond = 30.0;
    GVMediaPreset* fPreset = nullptr;
    std::map<BMediaPresetOption::ePresetOptionId, std::string> fOptions;
};
