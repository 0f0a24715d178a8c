#pragma once
#include "gvmediaplugin.h"  // the base

// The media plug-in over FFmpeg, libsndfile and PortAudio: opens movies and sounds
// for reading (mode 0) and movies for writing (mode 1).
class GVAVFoundation : public GVMediaPlugin {
public:
    GVAVFoundation();

    // A reader or writer owned by the caller (released with Destroy), or null when
    // the mode is unknown, the file is missing or none of its tracks can be read.
    BMediaFile* OpenFile(const char* path, E_OPENMODE mode, unsigned long flags, const char* options) override;
};

// The one instance of the plug-in.
extern GVAVFoundation AVFoundationPlugin;
