#pragma once
// Opening sound files for libsndfile, which would open a FIFO named like a sound
// and wait for a writer for ever.
#include <sndfile.h>

class PF_SoundFile {
public:
    // The regular file at `path` opened for reading, or null. The library reads
    // the file that was checked, whatever is renamed over the path afterwards.
    static SNDFILE* OpenForReading(const char* path, SF_INFO* info);
};
