#pragma once
#include "gvavfoundationfile.h"  // the base

// A movie opened for reading: one stream per video and audio track. Frame and
// sample operations go to the current stream of their kind.
class GVAVFoundationReader : public GVAVFoundationFile {
public:
    GVAVFoundationReader(const char* path, const char* options);

    // Makes a stream of every track of a definite length; the reader is valid when
    // any of them is. False when the file does not exist or cannot be read.
    bool ReadTracks();

    void Play(unsigned long firstFrame, unsigned long lastFrame) override;
    void Stop() override;
    long ReadAudioSamples(long firstFrame, long lastFrame, void* buffer) override;
    bool GotoFrame(int frame) override;
    bool CopyFrame() override;
};
