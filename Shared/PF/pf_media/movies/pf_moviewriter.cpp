/*
 * Wraps one FFMPEGWriter: Open creates it, hands over the soundtrack path and thread count, then
 * opens it.
 */
#include "pf_moviewriter.h"

#include "ffmpegwriter.h"

#include <cstring>

PF_MovieWriter::PF_MovieWriter()
{
    fHardwareAcceleration = true;
}

PF_MovieWriter::~PF_MovieWriter()
{
    if (fEncoder)
        fEncoder->Close();
}

bool PF_MovieWriter::Open(const char* path, float frameRate, int, const PF_image* frame, const char* options, void*,
                          bool)
{
    // "Preset|MP4 (MPEG4-AAC)" becomes "MP4 (MPEG4-AAC)", as both prefixes are 7 characters long;
    // other text, or null, passes unchanged.
    const char* preset = options;
    if (options && (std::strncmp(options, "Preset|", 7) == 0 || std::strncmp(options, "Preset!", 7) == 0))
        preset = options + 7;
    fEncoder = std::make_unique<FFMPEGWriter>();
    fEncoder->fSoundtrackPath = fSoundtrackPath;
    fEncoder->fEncoderThreads = fEncoderThreads;
    return fEncoder->Open(path, frameRate, 0, frame, preset);
}

void PF_MovieWriter::AddSoundtrack()
{
    if (!fSoundtrackPath.IsEmpty() && fEncoder)
        fEncoder->fSoundtrackPath = fSoundtrackPath;
}

// The encoder is kept after a failed Open, so its error stays readable; null before the first
// Open.
PF_Error* PF_MovieWriter::GetError() const
{
    return fEncoder ? fEncoder->GetError() : nullptr;
}
