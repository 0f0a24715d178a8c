#pragma once
#include "gvavfoundationfile.h"  // the base

#include <cstdint>
#include <memory>
#include <string>

class FFMPEGWriter;
class GVAVFoundationIntermediateAudioFile;
class PF_BaseImage;
struct SwsContext;

// A movie opened for writing. Frames are encoded as they come (through the movie
// writer) into a file beside the destination, which takes its place only when
// EndWriting succeeds; sound is staged in a WAVE file in a private temporary
// folder and merged in at the end.
class GVAVFoundationWriter : public GVAVFoundationFile {
public:
    // Codec words of the video codec type.
    static constexpr const char* kCodecH264 = "avc1";
    static constexpr const char* kCodecJPEG = "jpeg";
    static constexpr const char* kCodec4444 = "ap4h";
    static constexpr const char* kCodec422 = "apcn";

    // `options` is both an options string and the name of a movie preset, whose
    // codec words choose the codecs; `flags` is not read.
    GVAVFoundationWriter(const char* path, unsigned long flags, const char* options);
    ~GVAVFoundationWriter() override;  // an unfinished movie is dropped

    bool AddAudioOutputStream(unsigned sampleRate, unsigned channels, unsigned bitsPerSample) override;
    bool AddVideoOutputStream(unsigned width, unsigned height, unsigned depth) override;
    bool AddOutputStream(E_MEDIATYPE, void*) override { return false; }
    bool SetPreset(BMediaPreset*) override { return true; }
    void SetFramesPerSecond(double rate) override;
    bool BeginWriting() override;
    // `pixels`: the video's width × height, 4 bytes a pixel in the order of the
    // file's channel format, rows bottom to top; `time` in seconds. Frames are
    // scaled to the file's output size when it was set to another.
    bool WriteFrame(double time, double duration, void* pixels) override;
    bool WriteSound(double startTime, double endTime, void* samples, long frameCount) override;
    bool EndWriting() override;

    // The codec type a preset's video codec word chooses, else `current`.
    static const char* VideoCodecForWord(const char* word, const char* current);
    // The audio format code a preset's audio codec word chooses ('aac ' for others).
    static uint32_t AudioCodecForWord(const char* word);

    const std::string& VideoCodec() const { return fVideoCodec; }
    uint32_t AudioCodec() const { return fAudioCodec; }
    const char* ContainerName() const { return fContainer; }
    // The private folder of the staged sound; empty without sound.
    const std::string& StagingFolder() const { return fStagingFolder; }
    GVAVFoundationIntermediateAudioFile* IntermediateAudioFile() const { return fAudioFile.get(); }

private:
    bool PrepareFrames();
    std::string StagedSoundPath() const;
    void RemoveStagingFolder();

    std::string fVideoCodec = kCodecH264;
    uint32_t fAudioCodec;
    unsigned long fVideoWidth = 0;
    unsigned long fVideoHeight = 0;
    unsigned long fVideoDepth = 0;
    double fFramesPerSecond = 0.0;
    double fTimeStampRate = 30.0;
    const char* fContainer = "mov";
    std::unique_ptr<FFMPEGWriter> fEncoder;
    unsigned long fMovieWidth = 0;  // the movie's picture size: the file's output size
    unsigned long fMovieHeight = 0;
    std::unique_ptr<PF_BaseImage> fFrame;  // the converted frame handed to the encoder
    std::unique_ptr<PF_BaseImage> fTrackFrame;  // a frame at the track's size, where it is scaled
    SwsContext* fScaler = nullptr;              // from the track's size to the movie's
    std::unique_ptr<GVAVFoundationIntermediateAudioFile> fAudioFile;
    std::string fStagingFolder;
    std::string fVideoTarget;  // where the encoder puts the video: the destination without sound
};
