/*
 * Stores a frame as a 12-byte header (magic, then width and height in the machine's byte order)
 * followed by its rows without stride padding, so a 2x2 frame takes 28 bytes. Write and Read share
 * this layout and must change together.
 */
#include "zavorenderframefile.h"

#include "pf_baseimage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'F', '1'};

struct FileCloser {
    // unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool ZavoRenderFrameFile::Write(const char* path, const PF_image* frame)
{
    if (!frame || !frame->fPixels || frame->fBytesPerPixel != 4)
        return false;
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    const int32_t size[2] = {frame->fWidth, frame->fHeight};
    bool ok = fwrite(kMagic, 1, sizeof kMagic, file) == sizeof kMagic && fwrite(size, sizeof size, 1, file) == 1;
    const size_t row = static_cast<size_t>(frame->fWidth) * 4;
    for (int y = 0; ok && y < frame->fHeight; ++y)
        ok = fwrite(frame->fPixels + static_cast<size_t>(y) * frame->fRowBytes, 1, row, file) == row;
    // fclose comes first in the test so that it runs even after a failed write; buffered bytes may
    // also fail only here.
    ok = fclose(file) == 0 && ok;
    if (!ok)
        remove(path);
    return ok;
}

bool ZavoRenderFrameFile::Read(const char* path, PF_BaseImage* frame, int width, int height)
{
    File file(fopen(path, "rb"));
    if (!file)
        return false;
    char magic[4];
    int32_t size[2];
    if (fread(magic, 1, sizeof magic, file.get()) != sizeof magic || memcmp(magic, kMagic, sizeof magic) != 0 ||
        fread(size, sizeof size, 1, file.get()) != 1 || size[0] != width || size[1] != height)
        return false;
    // Reached only once the header matches, so a rejected header leaves the caller's image
    // untouched. An image that already fits is reused.
    if (!frame->fPixels || frame->fWidth != width || frame->fHeight != height || frame->fDepth != 32) {
        if (frame->Initialize(width, height, 32) != PF_BaseImage::kOK || !frame->fPixels)
            return false;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    // A short file fails here with the earlier rows already overwritten.
    for (int y = 0; y < height; ++y)
        if (fread(frame->fPixels + static_cast<size_t>(y) * frame->fRowBytes, 1, row, file.get()) != row)
            return false;
    return true;
}
