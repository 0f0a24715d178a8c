#include "codecnamefortrack.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <utility>

namespace {

constexpr uint32_t Tag(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The AC-3 tag of Microsoft-style sound headers: "ms", a space and a zero byte.
constexpr uint32_t kMicrosoftAc3Tag = 'm' | 's' << 8 | 0x20 << 16;

constexpr std::pair<uint32_t, const char*> kTagNames[] = {
    {Tag(".mp1"), "MP3"},
    {Tag(".mp2"), "MP3"},
    {Tag(".mp3"), "MP3"},
    {Tag("SVQ3"), "Sorenson 3"},
    {Tag("aac "), "AAC"},
    {Tag("aach"), "AAC HE"},
    {Tag("aacp"), "AAC HE"},
    {Tag("ac-3"), "AC3"},
    {kMicrosoftAc3Tag, "AC3"},
    {Tag("alac"), "Apple Lossless"},
    {Tag("ap4h"), "Apple Rez Res 4444"},
    {Tag("apch"), "Apple Rez Res 422 HQ"},
    {Tag("apcn"), "Apple Rez Res 422"},
    {Tag("apco"), "Apple Rez Res 422 Proxy"},
    {Tag("apcs"), "Apple Rez Res 422 LT"},
    {Tag("avc1"), "H.264"},
    {Tag("dv5n"), "DVCZad"},
    {Tag("dv5p"), "DVCZad"},
    {Tag("dvpp"), "DVCZad"},
    {Tag("dvh2"), "DVCZadHD"},
    {Tag("dvh3"), "DVCZadHD"},
    {Tag("dvh5"), "DVCZadHD"},
    {Tag("dvh6"), "DVCZadHD"},
    {Tag("dvhp"), "DVCZadHD"},
    {Tag("dvhq"), "DVCZadHD"},
    {Tag("dvc "), "DV"},
    {Tag("dvcp"), "DV"},
    {Tag("ima4"), "IMA 4:1"},
    {Tag("jpeg"), "JPEG"},
    {Tag("lpcm"), "Linear PCM"},
    {Tag("mp1v"), "MPEG1"},
    {Tag("mp2v"), "MPEG2"},
    {Tag("mp4v"), "MPEG4 Visual"},
    {Tag("png "), "PNG"},
    {Tag("samr"), "AMR"},
};

const char* ProResName(int profile) {
    switch (profile) {
    case FF_PROFILE_PRORES_PROXY:
        return "Apple Rez Res 422 Proxy";
    case FF_PROFILE_PRORES_LT:
        return "Apple Rez Res 422 LT";
    case FF_PROFILE_PRORES_STANDARD:
        return "Apple Rez Res 422";
    case FF_PROFILE_PRORES_HQ:
        return "Apple Rez Res 422 HQ";
    case FF_PROFILE_PRORES_4444:
    case FF_PROFILE_PRORES_XQ:
        return "Apple Rez Res 4444";
    default:
        return "Unknown";
    }
}

bool IsLinearPcm(AVCodecID id) {
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT && id != AV_CODEC_ID_PCM_ZORK;
}

// Containers that keep no tag, or tags of their own (an MPEG-4 "mp4a" track holds
// AAC or MP3), are named after the codec.
const char* CodecNameForId(const AVCodecParameters* parameters) {
    switch (parameters->codec_id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
        return "MP3";
    case AV_CODEC_ID_SVQ3:
        return "Sorenson 3";
    case AV_CODEC_ID_AAC:
        return parameters->profile == FF_PROFILE_AAC_HE || parameters->profile == FF_PROFILE_AAC_HE_V2 ? "AAC HE"
                                                                                                       : "AAC";
    case AV_CODEC_ID_AC3:
        return "AC3";
    case AV_CODEC_ID_ALAC:
        return "Apple Lossless";
    case AV_CODEC_ID_PRORES:
        return ProResName(parameters->profile);
    case AV_CODEC_ID_H264:
        return "H.264";
    case AV_CODEC_ID_DVVIDEO:
        return "DV";
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return "IMA 4:1";
    case AV_CODEC_ID_MJPEG:
        return "JPEG";
    case AV_CODEC_ID_MPEG1VIDEO:
        return "MPEG1";
    case AV_CODEC_ID_MPEG2VIDEO:
        return "MPEG2";
    case AV_CODEC_ID_MPEG4:
        return "MPEG4 Visual";
    case AV_CODEC_ID_PNG:
        return "PNG";
    case AV_CODEC_ID_AMR_NB:
        return "AMR";
    default:
        return IsLinearPcm(parameters->codec_id) ? "Linear PCM" : "Unknown";
    }
}

// A picture track's tag is the four-character subtype its container names it by
// ('dvh4', 'mjpa'), so one outside the table is unknown, whatever FFmpeg decodes
// it as. Containers that keep no tag or a number (transport streams), and sound
// tracks, whose tags name a wrapping ('mp4a', 'sowt', a WAVE format number)
// rather than the codec, are named after the codec.
bool IsPictureSubtype(const AVCodecParameters* parameters) {
    if (parameters->codec_type != AVMEDIA_TYPE_VIDEO || parameters->codec_tag == 0)
        return false;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t character = parameters->codec_tag >> shift & 0xFF;
        if (character < 0x20 || character > 0x7E)
            return false;
    }
    return true;
}

}  // namespace

const char* CodecNameForTag(uint32_t tag) {
    for (const auto& [known, name] : kTagNames)
        if (known == tag)
            return name;
    return nullptr;
}

const char* CodecNameForTrack(const AVCodecParameters* parameters) {
    if (!parameters)
        return "";
    if (const char* name = CodecNameForTag(parameters->codec_tag))
        return name;
    return IsPictureSubtype(parameters) ? "Unknown" : CodecNameForId(parameters);
}
