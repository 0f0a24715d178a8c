/*
 * Keeps the movie presets as one string each, with fields split by "|", and cuts them apart on
 * request. GetPresetID turns a name into an index, which GetPreset turns into the four fields.
 */
#include "pf_videopresetmanager.h"

#include "pf_videopreset.h"

#include <cstring>

namespace {

// Name|extension|video codec|audio codec.
constexpr const char* kPresets[PF_VideoPresetManager::kPresetCount] = {
    "MP4 (MPEG4-AAC)|mp4|mp4|aac",
    "MP4 (H.265-AAC)|mp4|h265|aac",
    "-",
    "M4V (MPEG4-AAC)|m4v|mp4|aac",
    "-",
    "MOV (ZadRes alpha-ALAC)|mov|prores|alac",
    "MOV (PNG alpha-PCM)|mov|png|pcm",
    "MOV (MJPEG-AAC)|mov|mjpeg|aac",
    "MOV (MPEG4-AAC)|mov|mp4|aac",
    "-",
    "AVI (PNG alpha-PCM)|avi|png|pcm",
    "AVI (MJPEG-PCM)|avi|mjpeg|pcm",
    "AVI (Raw-PCM)|avi|raw|pcm",
    "-",
    "ASF (WMV-WMA)|asf|wmv|wma",
    "ASF (Raw-PCM)|asf|raw|pcm",
    "ASF (PNG alpha-PCM)|asf|png|pcm",
    "ASF (MJPEG-PCM)|asf|mjpeg|pcm",
};

}  // namespace

// Compares the whole first field, so "MP4" alone finds nothing. Separators take part too: "-"
// gives 2, the first of them.
int PF_VideoPresetManager::GetPresetID(const char* name)
{
    if (!name)
        return -1;
    const PF_String wanted(name);
    for (int i = 0; i < kPresetCount; ++i) {
        if (std::strcmp(PF_String(kPresets[i]).Substring(0, '|').Buffer(), wanted.Buffer()) == 0)
            return i;
    }
    return -1;
}

// Index 1 gives the name "MP4 (H.265-AAC)", extension "mp4", video codec "h265" and audio codec
// "aac".
void PF_VideoPresetManager::GetPreset(int index, PF_VideoPreset* preset)
{
    if (index < 0 || index >= kPresetCount || !preset)
        return;
    const PF_String entry(kPresets[index]);
    preset->fName = entry.Substring(0, '|');
    preset->fExtension = entry.Substring(1, '|');
    preset->fVideoCodec = entry.Substring(2, '|');
    preset->fAudioCodec = entry.Substring(3, '|');
}
