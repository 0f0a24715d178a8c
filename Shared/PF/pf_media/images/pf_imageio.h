#pragma once
#include "pf_string.h"

#include <cstddef>
#include <cstdint>

class PF_BaseImage;
class PF_Error;

// Still-image files to and from 32-bit images (bytes a, r, g, b). The format is
// chosen by the lower-cased extension, never by the file's content. Every
// operation reports a result code and shows or logs nothing.
class PF_ImageIo {
public:
    static constexpr const char* kErrorDomain = "ImageIoErrorDomain";
    static constexpr int kOK = 0;
    static constexpr int kErrNoMemory = -1;
    static constexpr int kErrUnreadable = -5;
    static constexpr int kErrNoSuchFile = -6;
    static constexpr int kErrUnsupported = -8;

    // Pictures whose header claims more pixels than this (16384 x 16384, 1 GiB at
    // 32 bits) are refused with kErrNoMemory before they are decoded: a few
    // kilobytes of file can claim gigabytes.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;
    // The decoder's own picture, at its own sample size (16 bytes a pixel for
    // floating-point colour and alpha), is held to this many bytes, also checked
    // before decoding.
    static constexpr int64_t kMaxDecodedBytes = int64_t(1) << 31;

    // The file patterns the open panels offer for images; set by the program entry.
    static PF_String _ReadFormatList;

    PF_ImageIo() = delete;

    // Loads `path` into `image` at depth 32. `maxSize` above 0 scales a larger
    // picture down to fit that many pixels on its longer side (a JPEG is decoded
    // at a reduced scale already, never below that size). `defringe` gives
    // fully transparent pixels the colour of their visible neighbours. A file with
    // "@2x" before the extension lying beside `path` becomes the image's
    // double-resolution variant. `identifier` and `trim` select and crop one layer
    // of a layered Photoshop file given in the layer form "file*layer*".
    static int LoadImage(const char* path, PF_BaseImage* image, int maxSize, bool defringe,
                         PF_String* identifier = nullptr, bool trim = true);

    // Decodes a picture held in memory (a preview stored inside a document), of
    // the format its bytes show, as LoadImage does with a file, without the
    // "@2x" variant. TIFF and Photoshop files need their file and are refused here.
    static int LoadImageFromMemory(const void* bytes, size_t length, PF_BaseImage* image, int maxSize, bool defringe);

    // Writes a 32-bit image in the format of the path's extension, through a
    // temporary file beside it: an existing file is replaced only by a complete one.
    // The image is left as it was. On failure `error`, when not null, receives a
    // record whose cause is the system's reason for a write that failed.
    static int SaveImage(const char* path, PF_BaseImage* image, PF_Error** error = nullptr);

    static bool DoesSaveFormatSupportAlpha(const char* path);
    // FreeImage's format code for the path's extension; -1 when none is supported.
    static int FreeImageFormatCode(const char* path);
};
