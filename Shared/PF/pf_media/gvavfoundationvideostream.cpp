/*
 * Moves the reader to a frame and copies its picture into the file's output bitmap, last row
 * first. GotoFrame does both steps, while CopyFrame alone copies whatever picture the reader has
 * current.
 */
#include "gvavfoundationvideostream.h"

#include "gvavfoundationserialvideoreader.h"
#include "pf_baseimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

GVAVFoundationVideoStream::GVAVFoundationVideoStream(GVAVFoundationFile* file, long index, double duration)
    : GVAVFoundationStream(file)
{
    fFile = file;
    fIndex = index;
    fDuration = duration;
}

GVAVFoundationVideoStream::~GVAVFoundationVideoStream() = default;

void GVAVFoundationVideoStream::SetReader(std::unique_ptr<GVAVFoundationSerialVideoReader> reader)
{
    fReader = std::move(reader);
}

bool GVAVFoundationVideoStream::GotoFrame(int frame)
{
    if (!fReader)
        return false;
    fReader->GotoFrameNumber(frame);
    // The reader keeps its earlier picture when a frame cannot be decoded, so a picture alone
    // proves nothing and the number is compared too. It shows frame 0 for a negative one, hence
    // the max.
    const bool shown = fReader->CurrentImage() != nullptr && fReader->CurrentFrameNumber() == std::max(frame, 0);
    fCurrentFrameNumber = frame;
    (void)CopyFrame(nullptr);
    return shown;
}

bool GVAVFoundationVideoStream::CopyFrame(void*)
{
    GVAVFoundationFile* file = Owner();
    auto* pixels = static_cast<uint8_t*>(file->PixelData());
    if (!pixels) {
        std::fprintf(stderr, "Destination pixmap is invalid when copying frame: %d\n", fCurrentFrameNumber);
        return false;
    }
    const std::shared_ptr<const PF_BaseImage> image = fReader ? fReader->CurrentImage() : nullptr;
    if (!image || !image->fPixels) {
        std::fprintf(stderr, "Unable to retrieve image frame from cache: %d\n", fCurrentFrameNumber);
        return false;
    }
    // The depth is rounded up to whole bytes: 32 bits give 4, so 640 pixels take 2560 bytes. A
    // quarter of that caps the width at the 4-byte pixels a bitmap row can hold.
    const size_t rowBytes = size_t((file->OutputDepth() + 7) / 8) * file->OutputWidth();
    // The bitmap is sized from the track's presentation size, which a decoded
    // picture may exceed: the copy stays inside both.
    const size_t width = std::min<size_t>({size_t(image->fWidth), file->OutputWidth(), rowBytes / 4});
    const size_t height = std::min<size_t>(size_t(image->fHeight), file->OutputHeight());
    const bool reverse = (file->OutputFormat() & BMediaFile::eReadBGRA) != 0;
    // A picture of 1088 rows in a bitmap of 1080 fills bitmap rows 0 to 1079 from picture rows
    // 1087 down to 8.
    for (size_t row = 0; row < height; ++row) {
        // The picture is turned upside down: the bitmap's first row is its last.
        const uint8_t* source = image->fPixels + size_t(image->fHeight - 1 - row) * size_t(image->fRowBytes);
        uint8_t* target = pixels + row * rowBytes;
        if (!reverse) {
            std::memcpy(target, source, width * 4);
            continue;
        }
        for (size_t x = 0; x < width; ++x, source += 4, target += 4) {
            // Reverses the pixel's four bytes: 255, 10, 20, 30 becomes 30, 20, 10, 255.
            target[0] = source[3];
            target[1] = source[2];
            target[2] = source[1];
            target[3] = source[0];
        }
    }
    return true;
}
