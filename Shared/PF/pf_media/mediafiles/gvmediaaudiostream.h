#pragma once
#include "bmediaaudiostream.h"

// An audio stream describing itself through an embedded record.
class GVMediaAudioStream : public BMediaAudioStream {
public:
    BMediaAudioStreamInfo* Info() override { return &fInfo; }
    void* PlatformFormat() override { return nullptr; }

protected:
    BMediaAudioStreamInfo fInfo;
};
