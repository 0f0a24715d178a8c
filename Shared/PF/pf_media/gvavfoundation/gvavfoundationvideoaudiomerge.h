#pragma once
#include "gvavfoundationsamplebufferchannel.h"  // the delegate base

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class PF_Error;

// Joins a movie's video with a separate sound into one movie: the video's packets
// are copied unchanged, the sound is decoded and encoded with the chosen audio
// codec. The new movie is written beside the destination and renamed over it in
// one step, so a failed or cancelled merge leaves the destination as it was.
class GVAVFoundationVideoAudioMerge : public GVAVFoundationSampleBufferChannelDelegate {
public:
    static constexpr uint32_t FourCC(const char (&code)[5])
    {
        return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
               uint32_t(uint8_t(code[3]));
    }

    // The destination is the video's own file unless SetDestinationURL names another.
    GVAVFoundationVideoAudioMerge(std::string videoURL, std::string audioURL);
    ~GVAVFoundationVideoAudioMerge() override;

    // Blocks until the merged movie is in place; on failure stores a record in
    // `error` when given (the caller owns it).
    [[nodiscard]] bool MergeWithError(PF_Error** error);
    // From any thread: the running merge stops and fails, touching nothing.
    void Cancel();
    // Once the channels have finished: `error` (not owned) tells why they failed
    // or that the merge was cancelled; null on success.
    virtual void ReadingAndWritingDidFinishSuccessfully(bool success, const PF_Error* error);

    uint32_t numAudioChannels = 2;
    uint32_t audioSampleRate = 44100;
    uint32_t audioSampleBitSize = 8;
    uint32_t audioCodec = FourCC("aac ");  // 'aac ', 'lpcm', 'alac', '.mp3', '.mp2', '.mp1'
    std::string videoCodec = "avc1";       // the video is copied, whatever it holds
    double timeRangeStart = 0.0;           // seconds; the video's whole length after a merge
    double timeRangeDuration = 0.0;

    const std::string& VideoFileURL() const { return fVideoFileURL; }
    const std::string& AudioFileURL() const { return fAudioFileURL; }
    void SetDestinationURL(std::string path) { fDestinationURL = std::move(path); }

private:
    struct Session;

    bool Fail(PF_Error** error, int code, const std::string& reason);
    bool FailAddingInput(PF_Error** error, const std::string& why);
    static std::unique_ptr<PF_Error> MakeError(int code, const std::string& reason);
    static bool Report(PF_Error** error, std::unique_ptr<PF_Error> record);
    bool Run(Session& session, PF_Error** error);

    std::string fVideoFileURL;
    std::string fAudioFileURL;
    std::string fDestinationURL;
    std::atomic<bool> fCancelled{false};
};
