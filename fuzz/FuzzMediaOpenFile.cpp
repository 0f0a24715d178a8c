// Fuzz harness for the media plug-in's reader: opens the input as a movie, picks
// every stream and reads frames forward, backward and past the end, and sound
// samples around the file's length.
#include <cstdint>
#include <vector>

#include "FuzzScratchFile.h"
#include "gvavfoundation.h"
#include "bmediaaudiostream.h"
#include "bmediafile.h"
#include "bmediavideostream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile input(".mov", data, size);
    if (!input.IsWritten())
        return 0;
    BMediaFile* file = AVFoundationPlugin.OpenFile(input.Path(), BMediaPlugin::eOpenRead, 0, "1/2/3/");
    if (!file)
        return 0;
    for (long video = 0; video < file->NumVideoStreams(); ++video) {
        file->SetCurrentVideoStream(video);
        for (int frame : {0, 3, 1, 0, 1000, -2})
            (void)file->GotoFrame(frame);
        (void)file->CopyFrame();
    }
    std::vector<uint8_t> samples(4096 * 8);
    for (long audio = 0; audio < file->NumAudioStreams(); ++audio) {
        file->SetCurrentAudioStream(audio);
        const long frames = long(file->AudioStream(-1)->Info()->fSampleFrameCount);
        for (long first : {0L, frames / 2, frames - 10, frames + 10})
            (void)file->ReadAudioSamples(first, first + 1023, samples.data());
    }
    file->Destroy();
    return 0;
}
