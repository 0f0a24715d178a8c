#include "pf_baseimage.h"

#include <cstdlib>
#include <cstring>

namespace {

// Bytes one row of pixels occupies, without padding.
int64_t PackedRowBytes(const PF_image& image)
{
    return static_cast<int64_t>(image.fWidth) * image.fBytesPerPixel;
}

int64_t RowStride(const PF_image& image)
{
    return image.IsByteReversed() ? PackedRowBytes(image) : image.fRowBytes;
}

// A record that can be read row by row without leaving its own rows. Records come
// from many places (views, loaders, byte-reversed platform pixels), so nothing is
// taken on trust.
bool IsReadableRecord(const PF_image& image)
{
    const int bytesPerPixel = PF_image::BytesPerPixelForDepth(image.fDepth);
    return image.fPixels && image.fWidth >= 1 && image.fHeight >= 1 && bytesPerPixel != 0 &&
           image.fBytesPerPixel == bytesPerPixel &&
           (image.IsByteReversed() || image.fRowBytes >= PackedRowBytes(image));
}

// The first and one-past-last byte a record addresses, as plain numbers so that
// ranges of unrelated buffers can be compared.
struct ByteRange {
    uintptr_t begin;
    uintptr_t end;
};

ByteRange RangeOf(const PF_image& image)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(image.fPixels);
    const int64_t span = (image.fHeight - 1) * RowStride(image) + PackedRowBytes(image);
    return {begin, begin + static_cast<uintptr_t>(span)};
}

}  // namespace

void PF_BaseImage::BufferDeleter::operator()(uint8_t* buffer) const
{
    std::free(buffer);
}

PF_BaseImage::~PF_BaseImage() = default;

PF_BaseImage& PF_BaseImage::operator=(const PF_BaseImage& other)
{
    AssignFrom(other);
    return *this;
}

PF_BaseImage& PF_BaseImage::operator=(const PF_image& record)
{
    AssignFrom(record);
    return *this;
}

int PF_BaseImage::Initialize(int width, int height, int depth)
{
    if (fPixels && fWidth == width && fHeight == height && fDepth == depth)
        return kOK;
    Free();
    const int bytesPerPixel = BytesPerPixelForDepth(depth);
    if (width < 1 || height < 1 || bytesPerPixel == 0)
        return kErrBadSize;
    fBytesPerPixel = bytesPerPixel;
    fDepth = depth;
    const int64_t rowBytes = (static_cast<int64_t>(width) * bytesPerPixel + 3) & ~int64_t{3};
    if (rowBytes > kMaxBufferBytes / height)
        return kErrNoMemory;
    // calloc hands out large buffers as untouched zero pages, so a big render
    // target costs nothing until it is drawn into.
    fBuffer.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rowBytes * height), 1)));
    if (!fBuffer)
        return kErrNoMemory;
    fWidth = width;
    fHeight = height;
    fRowBytes = static_cast<int32_t>(rowBytes);
    fPixels = fBuffer.get();
    return kOK;
}

void PF_BaseImage::Free()
{
    fBuffer.reset();
    fPixels = nullptr;
    fHiRes = nullptr;
    fHiResImage.reset();
    fWidth = 0;
    fHeight = 0;
    fRowBytes = 0;
    fAttachment.reset();
}

void PF_BaseImage::AttachHiRes(std::unique_ptr<PF_BaseImage> companion)
{
    fHiResImage = std::move(companion);
    fHiRes = fHiResImage.get();
}

void PF_BaseImage::AssignFrom(const PF_image& source)
{
    if (DescribesOwnPixels(source))
        return;
    if (!IsReadableRecord(source)) {
        Free();
        return;
    }
    // Initialize may free or reuse the very buffer a view of this image points
    // into, so such a source is first copied aside.
    if (OverlapsOwnPixels(source)) {
        PF_BaseImage staging;
        staging.AssignFrom(source);
        AssignFrom(staging);
        return;
    }
    if (Initialize(source.fWidth, source.fHeight, source.fDepth) != kOK)
        return;
    // A derived Initialize decides the buffer; copy only into the geometry asked for.
    if (fWidth != source.fWidth || fHeight != source.fHeight || fBytesPerPixel != source.fBytesPerPixel ||
        fRowBytes < PackedRowBytes(source))
        return;
    CopyPixelsFrom(source);
}

bool PF_BaseImage::DescribesOwnPixels(const PF_image& source) const
{
    return &source == static_cast<const PF_image*>(this) ||
           (source.fPixels == fPixels && source.fWidth == fWidth && source.fHeight == fHeight &&
            source.fDepth == fDepth && source.fRowBytes == fRowBytes &&
            source.fBytesPerPixel == fBytesPerPixel);
}

bool PF_BaseImage::OverlapsOwnPixels(const PF_image& source) const
{
    if (!IsReadableRecord(*this))
        return false;
    const ByteRange own = RangeOf(*this);
    const ByteRange other = RangeOf(source);
    return other.begin < own.end && own.begin < other.end;
}

void PF_BaseImage::CopyPixelsFrom(const PF_image& source)
{
    const size_t rowBytes = static_cast<size_t>(PackedRowBytes(source));
    for (int y = 0; y < fHeight; ++y) {
        const uint8_t* from = source.PixelAddress(0, y);
        uint8_t* to = PixelAddress(0, y);
        if (!source.IsByteReversed()) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        for (size_t i = 0; i < rowBytes; i += 4) {
            to[i] = from[i + 3];
            to[i + 1] = from[i + 2];
            to[i + 2] = from[i + 1];
            to[i + 3] = from[i];
        }
    }
}
