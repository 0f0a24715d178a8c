#pragma once
#include <cstdint>

struct AVCodecParameters;

// The name of a movie track's codec: from its four-character tag when the tag is
// one of the known ones, "Unknown" for a picture track of another four-character
// tag, else from the codec FFmpeg found; "Unknown" when neither is known, ""
// without parameters.
const char* CodecNameForTrack(const AVCodecParameters* parameters);
// The name for a four-character tag (first character in the lowest byte, as
// FFmpeg stores tags); null when the tag is not known.
const char* CodecNameForTag(uint32_t tag);
