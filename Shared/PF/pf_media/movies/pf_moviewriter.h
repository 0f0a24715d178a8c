#pragma once
#include "pf_movieio.h"  // the base
#include "pf_path.h"     // held by value

#include <memory>

class FFMPEGWriter;
struct PF_image;

// The movie output the render windows, the exporter and the command-line
// renderer use: owns one FFmpeg encoder, which callers feed frames directly.
class PF_MovieWriter : public PF_MovieIO {
public:
    PF_MovieWriter();
    ~PF_MovieWriter() override;  // closes the encoder

    // `options` may begin with "Preset|" or "Preset!" followed by a preset name.
    // The soundtrack path must be set before.
    [[nodiscard]] bool Open(const char* path, float frameRate, int, const PF_image* frame, const char* options,
                            void* = nullptr, bool = false);
    // Gives the encoder the soundtrack path; only a path given before Open reaches the movie.
    void AddSoundtrack();
    FFMPEGWriter* Encoder() const { return fEncoder.get(); }
    PF_Error* GetError() const override;

    PF_Path fSoundtrackPath;  // normally the document's mixed soundtrack
    int fEncoderThreads = 1;  // threads the video encoder may use; set before Open
    // Settings of legacy QuickTime formats that callers still fill; not read here.
    PF_String fLegacyCodec;
    PF_String fLegacyText;
    int fLegacyQuality = 3;
    int fLegacyDepth = 32;
    PF_String fLegacyOptions;

private:
    std::unique_ptr<FFMPEGWriter> fEncoder;
};
