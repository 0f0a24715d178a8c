#include "pf_mixsoundtrack.h"

#include "pf_audioextractor.h"
#include "pf_tempfile.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kRate = 44100;

// The movie writers and playback read no more of a soundtrack than a sound
// file gives them; mixing past that would only fill the disk, a long range's
// silence included, before the first frame renders.
int LastFrameRead(const ZavoDoc* doc, int startFrame, int endFrame)
{
    const double frames = std::floor(static_cast<double>(PF_AudioExtractor::kMaxFrames) * doc->Fps() / kRate);
    return static_cast<int>(std::min<double>(endFrame, static_cast<double>(startFrame) - 2 + frames));
}

}  // namespace

PF_Path PF_MixSoundtrack(ZavoDoc* doc, int startFrame, int endFrame, PF_Error** error)
{
    const PF_Path name = PF_TempFilename();
    if (!doc || name.IsEmpty())
        return PF_Path();
    const PF_Path path = (std::string(name.Buffer()) + ".wav").c_str();
    const int last = LastFrameRead(doc, startFrame, endFrame);
    if (!doc->ExportSoundtrack(path.Buffer(), startFrame, last, ZavoDoc::kSoundtrackWAV, kRate, error))
        return PF_Path();
    return path;
}
