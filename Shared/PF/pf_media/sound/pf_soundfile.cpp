#include "pf_soundfile.h"

#include "pf_regularfile.h"

SNDFILE* PF_SoundFile::OpenForReading(const char* path, SF_INFO* info)
{
    const int descriptor = PF_RegularFile::OpenDescriptorForReading(path);
    if (descriptor < 0)
        return nullptr;
    // The library closes the descriptor with the file, and at once when it fails.
    return sf_open_fd(descriptor, SFM_READ, info, SF_TRUE);
}
