#pragma once
// The motion-blur channels that have no keyword in the legacy text format travel
// inside the layer's metadata, each as its channel text on one line, so that a
// legacy save keeps them. Files without these entries read as they always did.
#include "pf_memstream.h"
#include "zavolayer.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace zavolayer_legacy {

constexpr const char* kSubFramesKey = "PF_MotionBlurSubFrames";

inline std::array<std::pair<const char*, AnimChannel*>, 3> CarriedChannels(ZavoLayer& layer)
{
    return {{{kSubFramesKey, &layer.fMotionBlurSubframes},
             {"PF_MotionBlurFramePercentage", &layer.fMotionBlurFramePercentage},
             {"PF_MotionBlurExtendedFrames", &layer.fMotionBlurExtendedFrames}}};
}

// The channel's text at the current version, its line breaks and tabs made blanks.
inline std::string ChannelText(AnimChannel& channel)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    channel.Save(&stream, true, false);
    std::string text(stream.Data(), static_cast<size_t>(stream.FileSize()));
    for (char& c : text)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = ' ';
    return text;
}

inline bool ReadChannelText(AnimChannel& channel, const PF_String& text)
{
    PF_MemStream stream;
    stream.OpenRead(text.Buffer(), text.Length());
    return channel.Load(&stream, true, false);
}

}  // namespace zavolayer_legacy
