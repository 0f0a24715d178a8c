#pragma once
#include "pf_image.h"  // the record this image is

#include <cstdint>
#include <memory>

// Something a derived image keeps beside its pixels (a platform bitmap, a cache
// entry). The image deletes it when its pixels are freed.
class PF_ImageAttachment {
public:
    virtual ~PF_ImageAttachment() = default;
};

// The image object: a PF_image record that owns its pixel buffer. Its record
// fields are used directly, and it is passed wherever a PF_image is wanted.
// Derived images override Initialize and Free; the assignments call them through
// the virtual table, so a copy into a derived image allocates the derived way.
class PF_BaseImage : public PF_image {
public:
    static constexpr int kOK = 0;
    static constexpr int kErrNoMemory = -1;  // the buffer cannot be had
    static constexpr int kErrBadSize = -3;   // width or height below 1, or an unknown depth
    // Larger buffers are refused as if allocation had failed: every size and
    // offset computed from the record's int32 fields then stays in range.
    static constexpr int64_t kMaxBufferBytes = INT32_MAX;

    PF_BaseImage() = default;
    // Copies are made by assignment, which can fail and dispatches to derived images.
    PF_BaseImage(const PF_BaseImage&) = delete;
    virtual ~PF_BaseImage();

    // Deep copies: the target gets the source's size and depth in a compact buffer
    // of its own. A source with no pixels, or a malformed one, leaves the target
    // empty; so does a failed allocation (check fPixels).
    virtual PF_BaseImage& operator=(const PF_BaseImage& other);
    virtual PF_BaseImage& operator=(const PF_image& record);

    // A zeroed buffer (transparent black at depth 32), rows padded to 4 bytes.
    // Asking again for the current size and depth keeps the pixels as they are.
    [[nodiscard]] virtual int Initialize(int width, int height, int depth);
    // Releases buffer and attachment; the image then has no pixels (depth and
    // bytes per pixel are kept).
    virtual void Free();

    // Makes `companion` this image's double-resolution variant (fHiRes), owned by
    // the image and released with its pixels; null just drops the current one.
    void AttachHiRes(std::unique_ptr<PF_BaseImage> companion);

    std::unique_ptr<PF_ImageAttachment> fAttachment;  // optional; owned

private:
    struct BufferDeleter {
        void operator()(uint8_t* buffer) const;
    };

    void AssignFrom(const PF_image& source);
    bool DescribesOwnPixels(const PF_image& source) const;
    bool OverlapsOwnPixels(const PF_image& source) const;
    void CopyPixelsFrom(const PF_image& source);

    std::unique_ptr<uint8_t, BufferDeleter> fBuffer;  // fPixels points to its start
    std::unique_ptr<PF_BaseImage> fHiResImage;       // what fHiRes points to, when attached here
};
