#include "gvavfoundationoutputfiletype.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace {

// The MPEG-4 family of audio and M4V files is FFmpeg's "ipod" muxer; AIFF-C is
// written by the AIFF muxer whenever the sound is compressed.
constexpr std::pair<const char*, const char*> kFileTypes[] = {
    {"mp4", "mp4"},   {"mov", "mov"},   {"qt", "mov"},    {"m4v", "ipod"}, {"wav", "wav"},
    {"wave", "wav"},  {"bwf", "wav"},   {"caf", "caf"},   {"m4a", "ipod"}, {"aiff", "aiff"},
    {"aif", "aiff"},  {"aifc", "aiff"}, {"cdda", "aiff"}, {"amr", "amr"},
};

}  // namespace

const char* GVAVFoundationOutputFileType(const char* extension)
{
    if (!extension)
        return nullptr;
    for (const auto& [known, muxer] : kFileTypes)
        if (std::strcmp(known, extension) == 0)
            return muxer;
    return "mov";
}

std::string GVAVFoundationLowerExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}
