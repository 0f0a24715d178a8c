#pragma once
#include "gvavfoundationfile.h"
#include "gvavfoundationstream.h"
#include "gvcoreaudiostream.h"

// An audio track of a movie, played and read through its sound.
class GVAVFoundationAudioStream : public GVCoreAudioStream, public GVAVFoundationStream {
public:
    // `index` is the track's stream index, `duration` its length in seconds.
    GVAVFoundationAudioStream(GVAVFoundationFile* file, long index, double duration) : GVAVFoundationStream(file)
    {
        fFile = file;
        fIndex = index;
        fDuration = duration;
    }
    void SetValid(bool valid) { fValid = valid; }
    BMediaAudioStreamInfo& MutableInfo() { return fInfo; }
};
