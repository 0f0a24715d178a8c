#include "pf_mixsoundtrack.h"

#include "pf_tempfile.h"
#include "zavodoc.h"

#include <string>

PF_Path PF_MixSoundtrack(ZavoDoc* doc, int startFrame, int endFrame)
{
    const PF_Path name = PF_TempFilename();
    if (!doc || name.IsEmpty())
        return PF_Path();
    const PF_Path path = (std::string(name.Buffer()) + ".wav").c_str();
    constexpr int kRate = 44100;
    if (!doc->ExportSoundtrack(path.Buffer(), startFrame, endFrame, ZavoDoc::kSoundtrackWAV, kRate))
        return PF_Path();
    return path;
}
