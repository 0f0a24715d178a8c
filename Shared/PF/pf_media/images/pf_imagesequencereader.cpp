/*
 * Turns a numbered list of picture files into frames drawn on a caller's target. ReadFrame wraps
 * the frame number to a path, which is the cache key; the loader decodes that file, and the pixels
 * are fitted and copied or dithered into the target before the block is unpinned or removed.
 */
#include "pf_imagesequencereader.h"

#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_moviereader.h"
#include "pf_path.h"

#include <algorithm>
#include <memory>

namespace {

// The target is sized to the first frame, but the files of a sequence may
// differ: a larger frame is cut to the target, and where a smaller one leaves
// the target uncovered it is clear, not the frame read before.
PF_image FittedToTarget(const PF_image& frame, const PF_image& target)
{
    if (frame.fWidth < target.fWidth || frame.fHeight < target.fHeight)
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
    PF_image view = frame;
    // A 1920 x 1080 frame on a 1280 x 1200 target gives a 1280 x 1080 view, leaving 120 cleared
    // rows.
    view.fWidth = std::min(frame.fWidth, target.fWidth);
    view.fHeight = std::min(frame.fHeight, target.fHeight);
    view.fHiRes = nullptr;
    return view;
}

}  // namespace

PF_ImageSequenceReader::PF_ImageSequenceReader() : fFrameCache(kCacheBytes)
{
    fFrameCache.fLoaderProc = ImageLoaderProc;
    fFrameCache.fUnloaderProc = ImageUnloaderProc;
}

PF_ImageSequenceReader::~PF_ImageSequenceReader() = default;

bool PF_ImageSequenceReader::ImageLoaderProc(const char* path, void** data, unsigned long& size)
{
    if (!PF_Path(path).FileExists())
        return false;
    // Owned here until release(), so a failed load frees it; afterwards ImageUnloaderProc must
    // delete it.
    auto image = std::make_unique<PF_BaseImage>();
    if (PF_ImageIo::LoadImage(path, image.get(), 0, true, nullptr, true) != PF_ImageIo::kOK)
        return false;
    // 1080 rows of 7680 bytes report 8,294,464 bytes.
    size = static_cast<unsigned long>(image->fHeight) * static_cast<unsigned long>(image->fRowBytes) + 64;
    *data = image.release();
    return true;
}

void PF_ImageSequenceReader::ImageUnloaderProc(const char*, void* data, unsigned long)
{
    delete static_cast<PF_BaseImage*>(data);
}

void PF_ImageSequenceReader::ReadFrame(int frame, PF_image* target, bool keepInCache)
{
    // The smaller of list length and fFrameCount, a negative count being zero, keeps the index
    // inside the list.
    const int count = static_cast<int>(std::min<size_t>(fFrameFiles.size(), static_cast<size_t>(std::max(fFrameCount, 0))));
    if (count == 0)
        return;
    // With 10 frames, 23 gives 3.
    const int index = frame == 0 ? 0 : static_cast<int>(static_cast<uint32_t>(frame) % static_cast<uint32_t>(count));
    const char* key = fFrameFiles[static_cast<size_t>(index)].c_str();
    fFrameCache.Set(key, nullptr, 0);
    void* block = nullptr;
    unsigned long size = 0;
    // A missing or undecodable file also ends in this exception.
    if (!fFrameCache.Get(key, &block, &size) || !block) {
        fFrameCache.Remove(key);
        throw PF_MovieReader::OutOfMemory("ReadFrame failed to allocate memory");
    }
    const PF_BaseImage* decoded = static_cast<const PF_BaseImage*>(block);
    if (target->fBytesPerPixel != 3) {
        const PF_image frameView = FittedToTarget(*decoded, *target);
        if (target->fBytesPerPixel <= 2)
            PF_ImageOps::Dither32ToDepth(&frameView, target);
        else if (target->fBytesPerPixel == 4)
            PF_ImageOps::Blit(&frameView, target, 0, 0);
    }
    // The block may be freed from here on, so drawing comes first.
    if (keepInCache)
        fFrameCache.Unpin(key);
    else
        fFrameCache.Remove(key);
    fCurrentFrame = index;
}

void PF_ImageSequenceReader::Close()
{
    // Removal goes by path, so call this before changing fFrameFiles.
    for (const std::string& path : fFrameFiles)
        fFrameCache.Remove(path.c_str());
}
