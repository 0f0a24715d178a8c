#include "ql_thumbnailimage.h"

#include <FreeImage.h>

#include <algorithm>
#include <csetjmp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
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
// What the decoder may hold besides the picture (a progressive image keeps all
// its coefficients): a larger claim ends the decode instead of the host.
constexpr long kMaxDecoderMemory = 64L << 20;
// Real progressive pictures have a dozen scans; thousands only cost time.
constexpr int kMaxScans = 100;

// libjpeg reports through these; every report, a warning too (the data ended
// early or is damaged), ends the decode: a picture made up of filler is no
// thumbnail, and decoding filler for an image that claims 32768 pixels a side
// costs seconds.
struct DecodeErrors {
    jpeg_error_mgr fManager;
    std::jmp_buf fReturn;
};

[[noreturn]] void StopDecoding(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->fReturn, 1);
}

void StopOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        StopDecoding(info);
}

void StopAfterManyScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        StopDecoding(info);
}

// Everything a decode holds lives here, outside the frames a stop jumps over,
// and goes with it.
struct Decompressor {
    jpeg_decompress_struct fInfo {};
    DecodeErrors fErrors {};
    jpeg_progress_mgr fProgress {};
    FIBITMAP* fBitmap = nullptr;  // owned until taken

    Decompressor()
    {
        fInfo.err = jpeg_std_error(&fErrors.fManager);
        fErrors.fManager.error_exit = StopDecoding;
        fErrors.fManager.emit_message = StopOnWarning;
        fProgress.progress_monitor = StopAfterManyScans;
    }
    ~Decompressor()
    {
        jpeg_destroy_decompress(&fInfo);
        if (fBitmap)
            FreeImage_Unload(fBitmap);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// The eighths libjpeg scales by while decoding: the smallest picture whose
// longer side still reaches `wanted` (the whole picture when it is smaller).
unsigned ScaleInEighths(unsigned longSide, unsigned wanted)
{
    if (wanted == 0 || wanted >= longSide)
        return 8;
    return std::clamp((8 * wanted + longSide - 1) / longSide, 1u, 8u);
}

// Rows go into the bitmap when there is one; otherwise they are decoded and
// dropped. libjpeg owns the row buffer, so a stop leaks nothing.
void DecodeRows(Decompressor& decoder)
{
    jpeg_decompress_struct& info = decoder.fInfo;
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * 3, 1);
    while (info.output_scanline < info.output_height) {
        const unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        if (!decoder.fBitmap)
            continue;
        // FreeImage keeps rows bottom-up in b, g, r order.
        const JSAMPLE* row = rows[0];
        BYTE* target = FreeImage_GetScanLine(decoder.fBitmap, int(info.output_height - 1 - y));
        for (unsigned x = 0; x < info.output_width; ++x) {
            target[3 * x + FI_RGBA_RED] = row[3 * x];
            target[3 * x + FI_RGBA_GREEN] = row[3 * x + 1];
            target[3 * x + FI_RGBA_BLUE] = row[3 * x + 2];
        }
    }
    jpeg_finish_decompress(&info);
}

// Decodes the whole picture at the smallest scale whose longer side reaches
// `wantedSide` (0: full size). With `keep` false the picture is only checked:
// every byte decoded, no picture kept. False when the bytes are no complete JPEG.
bool DecodeJPEG(const std::vector<unsigned char>& jpeg, unsigned wantedSide, bool keep, Decompressor& decoder)
{
    if (jpeg.size() < 4 || jpeg.size() > 0x7FFFFFFFu || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    jpeg_decompress_struct& info = decoder.fInfo;
    if (setjmp(decoder.fErrors.fReturn))
        return false;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    info.progress = &decoder.fProgress;
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width > kMaxSourceSide || info.image_height > kMaxSourceSide)
        return false;
    info.out_color_space = JCS_RGB;
    info.scale_num = ScaleInEighths(std::max(info.image_width, info.image_height), wantedSide);
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0)
        return false;
    if (keep) {
        decoder.fBitmap = FreeImage_Allocate(int(info.output_width), int(info.output_height), 24);
        if (!decoder.fBitmap)
            return false;
    }
    DecodeRows(decoder);
    return true;
}

UniqueBitmap DecodeJPEGBitmap(const std::vector<unsigned char>& jpeg, unsigned wantedSide)
{
    Decompressor decoder;
    if (!DecodeJPEG(jpeg, wantedSide, true, decoder))
        return nullptr;
    return UniqueBitmap(std::exchange(decoder.fBitmap, nullptr));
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
    // The smallest scale reads every byte at a fraction of the cost.
    Decompressor decoder;
    return DecodeJPEG(jpeg, 1, false, decoder);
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
    UniqueBitmap image = DecodeJPEGBitmap(jpeg, unsigned(maxSize));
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
