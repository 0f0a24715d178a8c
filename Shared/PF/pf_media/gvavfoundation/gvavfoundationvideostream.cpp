#include "gvavfoundationvideostream.h"

#include "gvavfoundationserialvideoreader.h"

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
    if (!fReader || !fReader->CurrentImage()) {
        std::fprintf(stderr, "Unable to retrieve image frame from cache: %d\n", fCurrentFrameNumber);
        return false;
    }
    const size_t rowBytes = size_t((file->OutputDepth() + 7) / 8) * file->OutputWidth();
    if (rowBytes == 0)
        return false;
    // The bitmap holds 4 bytes a pixel whatever the depth: a deeper depth's rows
    // reach past it after fewer rows, and only the rows that fit are filled.
    const size_t bitmapBytes = size_t(file->OutputWidth()) * file->OutputHeight() * 4;
    const size_t rows = std::min<size_t>(file->OutputHeight(), bitmapBytes / rowBytes);
    // A bitmap that holds not one row gets nothing: that is no copied frame.
    if (rows == 0)
        return false;
    // The bitmap is sized from the track's presentation size, which a decoded
    // picture may exceed: the copy stays inside it.
    return fReader->CopyCurrentImage(pixels, file->OutputWidth(), rows, rowBytes,
                                     (file->OutputFormat() & BMediaFile::eReadBGRA) != 0);
}
