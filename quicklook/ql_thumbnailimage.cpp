#include "ql_thumbnailimage.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using UniqueBitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
using UniqueMemory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

// Thumbnails never need more than this; it also bounds what a damaged header can ask for.
constexpr unsigned kMaxSourceSide = 1 << 15;

UniqueBitmap DecodeJPEG(const std::vector<unsigned char>& jpeg)
{
    if (jpeg.empty() || jpeg.size() > 0x7FFFFFFFu)
        return nullptr;
    UniqueMemory memory(FreeImage_OpenMemory(const_cast<BYTE*>(jpeg.data()), DWORD(jpeg.size())));
    if (!memory || FreeImage_GetFileTypeFromMemory(memory.get(), 0) != FIF_JPEG)
        return nullptr;
    UniqueBitmap header(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), JPEG_DEFAULT | FIF_LOAD_NOPIXELS));
    if (!header || FreeImage_GetWidth(header.get()) == 0 || FreeImage_GetHeight(header.get()) == 0 ||
        FreeImage_GetWidth(header.get()) > kMaxSourceSide || FreeImage_GetHeight(header.get()) > kMaxSourceSide)
        return nullptr;
    FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
    return UniqueBitmap(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), JPEG_ACCURATE));
}

unsigned ScaledSide(unsigned side, double scale)
{
    return std::max(1u, unsigned(std::lround(side * scale)));
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Fail(std::string& error, const std::string& message)
{
    error = message;
    return false;
}

} // namespace

bool QLIsReadableJPEG(const std::vector<unsigned char>& jpeg)
{
    return DecodeJPEG(jpeg) != nullptr;
}

bool QLWriteFileAtomically(const std::string& path, const void* bytes, size_t length, std::string& error)
{
    std::string temporary = FolderOf(path) + "/.zavo-thumbnail-XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return Fail(error, "cannot create a file beside " + path + ": " + std::strerror(errno));
    const auto* next = static_cast<const unsigned char*>(bytes);
    size_t left = length;
    bool written = true;
    while (written && left > 0) {
        const ssize_t count = write(descriptor, next, left);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written) {
            next += count;
            left -= size_t(count);
        }
    }
    // Thumbnail caches expect files any user process of this user can read.
    written = written && fchmod(descriptor, 0644) == 0;
    written = close(descriptor) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        unlink(temporary.c_str());
        return Fail(error, "cannot write " + path + ": " + reason);
    }
    return true;
}

bool QLWriteThumbnailPNG(const std::vector<unsigned char>& jpeg, int maxSize, const std::string& outputPath,
                         std::string& error)
{
    if (maxSize <= 0)
        return Fail(error, "the thumbnail size must be positive");
    UniqueBitmap image = DecodeJPEG(jpeg);
    if (!image)
        return Fail(error, "the document's thumbnail is not a readable JPEG image");
    const unsigned width = FreeImage_GetWidth(image.get());
    const unsigned height = FreeImage_GetHeight(image.get());
    const double scale = std::min(1.0, double(maxSize) / double(std::max(width, height)));
    if (scale < 1.0) {
        image.reset(FreeImage_Rescale(image.get(), int(ScaledSide(width, scale)), int(ScaledSide(height, scale)),
                                      FILTER_BILINEAR));
        if (!image)
            return Fail(error, "cannot scale the thumbnail");
    }
    UniqueMemory encoded(FreeImage_OpenMemory());
    if (!encoded || !FreeImage_SaveToMemory(FIF_PNG, image.get(), encoded.get(), PNG_DEFAULT))
        return Fail(error, "cannot encode the thumbnail as PNG");
    BYTE* bytes = nullptr;
    DWORD length = 0;
    if (!FreeImage_AcquireMemory(encoded.get(), &bytes, &length))
        return Fail(error, "cannot encode the thumbnail as PNG");
    return QLWriteFileAtomically(outputPath, bytes, length, error);
}
