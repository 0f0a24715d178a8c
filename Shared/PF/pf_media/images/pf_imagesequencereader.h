#pragma once
#include "pf_cache.h"         // held by value
#include "pf_mediabaseio.h"  // the base

#include <string>
#include <vector>

struct PF_image;

// Numbered picture files as a movie. The owner fills the frame list and the frame
// size; decoded frames are kept in a frame cache of 100 MiB between reads.
class PF_ImageSequenceReader : public PF_MediaBaseIO {
public:
    static constexpr unsigned long kCacheBytes = 104857600;

    PF_ImageSequenceReader();
    ~PF_ImageSequenceReader() override;

    // Frames past the end wrap to the start. Throws PF_MovieReader::OutOfMemory
    // when the frame cannot be had.
    void ReadFrame(int frame, PF_image* target, bool keepInCache);
    // Drops every decoded frame; the list stays.
    void Close();

    // The frame cache's loader and unloader: a cached block is a PF_BaseImage.
    static bool ImageLoaderProc(const char* path, void** data, unsigned long& size);
    static void ImageUnloaderProc(const char* path, void* data, unsigned long size);

    std::vector<std::string> fFrameFiles;  // one path per frame, in order
    int fFrameWidth = 0;
    int fFrameHeight = 0;
    int fCurrentFrame = 0;
    int fFrameCount = 0;

private:
    PF_Cache fFrameCache;
};
