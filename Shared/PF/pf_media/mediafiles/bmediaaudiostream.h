#pragma once
#include "bmediastream.h"
#include "bmediaaudiostreaminfo.h"

class BMediaAudioStream : public BMediaStream {
public:
    virtual BMediaAudioStreamInfo* Info() = 0;
    // The platform's description of the sample format; null when there is none.
    virtual void* PlatformFormat() = 0;
    // Raw samples of the sample frames first to last into `buffer`; the bytes written.
    virtual long ReadAudioSamples(long firstFrame, long lastFrame, void* buffer) = 0;
    virtual void Play(unsigned long firstFrame, unsigned long lastFrame) = 0;
    virtual void Stop() = 0;
};
