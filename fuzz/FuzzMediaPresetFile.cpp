// Fuzz harness for the media preset files: loads the input as a preset file and
// reads every setting of every preset it accepted.
#include <cstdint>

#include "FuzzScratchFile.h"
#include "gvmediaplugin.h"
#include "pf_error.h"

namespace {

class FuzzPlugin : public GVMediaPlugin {
public:
    BMediaFile* OpenFile(const char*, E_OPENMODE, unsigned long, const char*) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile input(".xml", data, size);
    if (!input.IsWritten())
        return 0;
    // Half the runs on an old system, so that the version checks remove elements.
    GVMediaPlugin::SetRunningSystemVersion({size % 2 ? 10ul : ~0ul, 5});
    FuzzPlugin plugin;
    PF_Error* error = nullptr;
    (void)plugin.LoadPresetFile(input.Path(), &error);
    delete error;
    for (unsigned long i = 0; i < plugin.NumPresets(); ++i) {
        BMediaPreset* preset = plugin.Preset(i);
        unsigned long a = 0, b = 0;
        double rate = 0;
        (void)preset->Name();
        (void)preset->GetVideoBitrate(&a);
        (void)preset->GetAudioBitrate(&a);
        (void)preset->GetVideoFramerate(&rate);
        (void)preset->GetVideoSize(&a, &b);
        (void)preset->OpenFile("movie.mov", BMediaPlugin::eOpenRead, 0, "1/2/3/4");
    }
    return 0;
}
