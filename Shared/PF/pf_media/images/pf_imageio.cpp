#include "pf_imageio.h"

#include "pf_baseimage.h"
#include "pf_cachedimage.h"
#include "pf_error.h"
#include "pf_freeimagefile.h"
#include "pf_imageops.h"
#include "pf_path.h"
#include "pf_pngwriter.h"
#include "pf_psdreader.h"
#include "pf_regularfile.h"
#include "pf_siblingtemporaryfile_p.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

PF_String PF_ImageIo::_ReadFormatList;

namespace {

struct FormatEntry {
    const char* extension;
    FREE_IMAGE_FORMAT format;
};

constexpr FormatEntry kFormats[] = {
    {"png", FIF_PNG},   {"jpg", FIF_JPEG},  {"jpeg", FIF_JPEG}, {"bmp", FIF_BMP}, {"tga", FIF_TARGA},
    {"tif", FIF_TIFF},  {"tiff", FIF_TIFF}, {"webp", FIF_WEBP}, {"exr", FIF_EXR}, {"psd", FIF_PSD},
};

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

FREE_IMAGE_FORMAT FormatOf(const PF_Path& path)
{
    const PF_String extension = path.Extension();
    for (const FormatEntry& entry : kFormats) {
        if (std::strcmp(extension.Buffer(), entry.extension) == 0)
            return entry.format;
    }
    return FIF_UNKNOWN;
}

void SwapPixelBytes(uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x, row += 4) {
        std::swap(row[0], row[3]);
        std::swap(row[1], row[2]);
    }
}

// Colours multiplied by alpha made straight through the shared table.
void StraightenPremultiplied(PF_BaseImage* image)
{
    PF_ImageOps::InitAlphaTables();
    for (int y = 0; y < image->fHeight; ++y) {
        uint8_t* pixel = image->PixelAddress(0, y);
        for (int x = 0; x < image->fWidth; ++x, pixel += 4) {
            const uint8_t alpha = pixel[0];
            if (alpha == 0 || alpha == 255)
                continue;
            for (int channel = 1; channel < 4; ++channel)
                pixel[channel] = PF_ImageOps::gPremultiplyTable[alpha][pixel[channel]];
        }
    }
}

// An unsigned number of `size` bytes in the file's byte order; 0 past the end.
uint64_t ReadNumber(FILE* file, uint64_t offset, int size, bool bigEndian)
{
    unsigned char bytes[8] = {};
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bytes, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= uint64_t(bytes[i]) << (8 * (bigEndian ? size - 1 - i : i));
    return value;
}

// The first value of a SHORT or LONG field of a TIFF file's first picture, or
// `absent` when it has no such field.
uint64_t TiffFirstValue(FILE* file, uint64_t tag, uint64_t absent)
{
    constexpr uint64_t kLong = 4, kLong8 = 16;
    const uint64_t order = ReadNumber(file, 0, 2, false);
    if (order != 0x4949 && order != 0x4D4D)
        return absent;
    const bool big = order == 0x4D4D;
    const bool bigTiff = ReadNumber(file, 2, 2, big) == 43;
    // Classic files: 4-byte offsets and counts, 12-byte entries; large ones: 8 and 20.
    const int offsetSize = bigTiff ? 8 : 4;
    const int entrySize = bigTiff ? 20 : 12;
    const uint64_t directory = ReadNumber(file, bigTiff ? 8 : 4, offsetSize, big);
    const uint64_t entries = ReadNumber(file, directory, bigTiff ? 8 : 2, big);
    const uint64_t first = directory + (bigTiff ? 8 : 2);
    for (uint64_t i = 0; i < entries && i < 4096; ++i) {
        const uint64_t entry = first + i * entrySize;
        if (ReadNumber(file, entry, 2, big) != tag)
            continue;
        const uint64_t type = ReadNumber(file, entry + 2, 2, big);
        const int valueSize = type == kLong ? 4 : type == kLong8 ? 8 : 2;
        const uint64_t count = ReadNumber(file, entry + 4, offsetSize, big);
        // Inline when they fit the value field, else at its offset.
        uint64_t values = entry + 4 + offsetSize;
        if (count > uint64_t(offsetSize / valueSize))
            values = ReadNumber(file, values, offsetSize, big);
        return count > 0 ? ReadNumber(file, values, valueSize, big) : absent;
    }
    return absent;
}

// Whether the first picture of a TIFF file says its extra sample is alpha
// multiplied into the colours (ExtraSamples = 1). Straight and unspecified alpha,
// which the decoder hands over as they are, need no division.
bool TiffHasAssociatedAlpha(FILE* file)
{
    constexpr uint64_t kExtraSamples = 338;
    constexpr uint64_t kAssociatedAlpha = 1;
    return TiffFirstValue(file, kExtraSamples, 0) == kAssociatedAlpha;
}

// Steps `at` past a text ended by a zero byte of at most 255 characters; false
// for a longer one or one the file cuts off. `empty` tells whether it had none.
bool SkipName(FILE* file, uint64_t* at, bool* empty)
{
    constexpr int kLongestName = 255;
    if (std::fseek(file, static_cast<long>(*at), SEEK_SET) != 0)
        return false;
    for (int length = 0; length <= kLongestName; ++length) {
        const int c = std::fgetc(file);
        if (c == EOF)
            return false;
        if (c == 0) {
            *at += uint64_t(length) + 1;
            *empty = length == 0;
            return true;
        }
    }
    return false;
}

// Whether every attribute of an EXR file's header lies within its `size` bytes.
// Its decoder allocates, and copies, each attribute at the size the header gives
// before reading it: a few bytes of file can ask for gigabytes.
bool ExrAttributesFitTheFile(FILE* file, uint64_t size)
{
    constexpr uint64_t kFirstAttribute = 8;  // after the magic number and the version
    uint64_t at = kFirstAttribute;
    for (;;) {
        bool endOfHeader = false, emptyType = false;
        if (!SkipName(file, &at, &endOfHeader))
            return false;
        if (endOfHeader)
            return true;
        if (!SkipName(file, &at, &emptyType) || at + 4 > size)
            return false;
        const uint64_t length = ReadNumber(file, at, 4, false);
        at += 4;
        if (length > size - at)
            return false;
        at += length;
    }
}

// Whether a PNG file is long enough for the rows its header claims, even
// compressed as far as deflate goes (at most 1,032 to 1). Its decoder allocates
// the whole picture before it finds the data short, and then gives blank rows.
bool PngRowsFitTheFile(FILE* file, uint64_t size)
{
    constexpr uint64_t kDeflateMostRatio = 1032;
    constexpr uint64_t kSamplesOfColourType[7] = {1, 1, 3, 1, 2, 1, 4};
    const uint64_t width = ReadNumber(file, 16, 4, true);
    const uint64_t height = ReadNumber(file, 20, 4, true);
    const uint64_t depth = ReadNumber(file, 24, 1, true);
    const uint64_t colourType = ReadNumber(file, 25, 1, true);
    const uint64_t samples = colourType < std::size(kSamplesOfColourType) ? kSamplesOfColourType[colourType] : 1;
    const uint64_t rowBytes = 1 + (width * depth * samples + 7) / 8;  // the filter byte and the samples
    return height == 0 || rowBytes <= size * kDeflateMostRatio / height;
}

// A decoder that reads ahead asks for up to a buffer more than a whole file holds.
constexpr uint64_t kReadAhead = 64 * 1024;

// Whether a file of `size` bytes holds about half or more of the `claimed` bytes
// of uncompressed rows its header gives. Their decoders allocate the whole
// picture before they read a row, and give blank rows for those the file lacks.
bool HoldsHalfOf(uint64_t claimed, uint64_t size)
{
    return claimed <= 2 * size + kReadAhead;
}

// Whether an uncompressed BMP file holds half its rows (each padded to 4
// bytes). Compressed ones, whose runs may skip any part of the picture, and
// pictures beyond the pixel limit, refused by their count, are not measured.
bool BmpRowsFitTheFile(FILE* file, uint64_t size)
{
    constexpr uint64_t kCoreHeaderSize = 12;  // the oldest header, of 16-bit sides
    const bool core = ReadNumber(file, 14, 4, false) == kCoreHeaderSize;
    const uint64_t width = ReadNumber(file, 18, core ? 2 : 4, false);
    uint64_t height = ReadNumber(file, core ? 20 : 22, core ? 2 : 4, false);
    const uint64_t bits = ReadNumber(file, core ? 24 : 28, 2, false);
    const uint64_t compression = core ? 0 : ReadNumber(file, 30, 4, false);
    constexpr uint64_t kUncompressed = 0, kBitFields = 3;
    if (compression != kUncompressed && compression != kBitFields)
        return true;
    if (!core && height >= 0x80000000u)  // a negative height: rows top first
        height = 0x100000000u - height;
    if (width * height > uint64_t(PF_ImageIo::kMaxPixels))
        return true;
    const uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    return HoldsHalfOf(rowBytes * height, size);
}

// Whether an uncompressed TIFF file holds half the rows of its first picture.
// Compressed ones, and pictures beyond the pixel limit, are not measured.
bool TiffRowsFitTheFile(FILE* file, uint64_t size)
{
    constexpr uint64_t kWidth = 256, kHeight = 257, kBitsPerSample = 258, kCompression = 259;
    constexpr uint64_t kSamplesPerPixel = 277, kUncompressed = 1;
    constexpr uint64_t kMostBitsPerPixel = 1024;  // far beyond any real picture
    if (TiffFirstValue(file, kCompression, kUncompressed) != kUncompressed)
        return true;
    const uint64_t width = TiffFirstValue(file, kWidth, 0);
    const uint64_t height = TiffFirstValue(file, kHeight, 0);
    const auto limit = uint64_t(PF_ImageIo::kMaxPixels);
    if (width > limit || height > limit || width * height > limit)
        return true;
    const uint64_t bits = std::min(TiffFirstValue(file, kBitsPerSample, 1), kMostBitsPerPixel);
    const uint64_t samples = std::min(TiffFirstValue(file, kSamplesPerPixel, 1), kMostBitsPerPixel);
    const uint64_t rowBytes = (width * std::min(bits * samples, kMostBitsPerPixel) + 7) / 8;
    return HoldsHalfOf(rowBytes * height, size);
}

// Whether a Huffman-coded JPEG file holds half the picture its frame header
// claims: every 8 x 8 block (every sample of a lossless one) takes a bit at
// least. Its decoder allocates the whole picture and gives grey for what a file
// lacks. Arithmetic-coded files, which may take less, are not measured.
bool JpegBlocksFitTheFile(FILE* file, uint64_t size)
{
    constexpr uint64_t kStartOfImage = 0xFFD8;
    constexpr uint64_t kPixelsPerByteOfHalf = 2 * 8 * 64;
    constexpr int kMostSegments = 4096;  // before the frame; real files have a few dozen
    if (ReadNumber(file, 0, 2, true) != kStartOfImage)
        return true;
    uint64_t at = 2;
    for (int segment = 0; segment < kMostSegments; ++segment) {
        if (ReadNumber(file, at, 1, true) != 0xFF)
            return true;
        const uint64_t marker = ReadNumber(file, at + 1, 1, true);
        if (marker == 0xFF) {  // a fill byte
            ++at;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const bool arithmetic = marker >= 0xC9;
            const uint64_t height = ReadNumber(file, at + 5, 2, true);
            const uint64_t width = ReadNumber(file, at + 7, 2, true);
            return arithmetic || width * height <= kPixelsPerByteOfHalf * size;
        }
        const uint64_t length = ReadNumber(file, at + 2, 2, true);
        if (length < 2)
            return true;
        at += 2 + length;
    }
    return true;
}

// Whether a Targa file holds its picture: an uncompressed one half its rows, a
// run-length one packets that cover its picture exactly within the file. Its
// decoder writes a packet reaching past the picture's last pixel beyond its buffer.
bool TargaPixelsFitTheFile(FILE* file, uint64_t size)
{
    unsigned char header[18];
    std::rewind(file);
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return false;
    const int type = header[2];
    const uint64_t pixels = uint64_t(header[12] | header[13] << 8) * uint64_t(header[14] | header[15] << 8);
    const int bytesPerPixel = (header[16] + 7) / 8;
    if (type == 1 || type == 2 || type == 3)
        return HoldsHalfOf(pixels * bytesPerPixel, size);
    if (type != 9 && type != 10 && type != 11)
        return true;
    const uint64_t mapLength = header[1] == 1 ? uint64_t(header[5] | header[6] << 8) * ((header[7] + 7) / 8) : 0;
    uint64_t at = sizeof header + header[0] + mapLength;
    if (bytesPerPixel == 0 || at > size || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0)
        return false;
    uint64_t covered = 0;
    while (covered < pixels) {
        const int packet = std::fgetc(file);
        if (packet == EOF)
            return false;
        const uint64_t count = uint64_t(packet & 0x7F) + 1;
        const uint64_t bytes = (packet & 0x80 ? 1 : count) * bytesPerPixel;
        covered += count;
        at += 1 + bytes;
        if (covered > pixels || at > size || std::fseek(file, static_cast<long>(bytes), SEEK_CUR) != 0)
            return false;
    }
    return true;
}

uint8_t EightBits(uint16_t value)
{
    return static_cast<uint8_t>((uint32_t(value) * 255 + 32767) / 65535);
}

// 16-bit grey, RGB or RGBA samples rounded to 8 bits, alpha kept, as a 32-bit bitmap.
Bitmap FromSixteenBits(FIBITMAP* source, FREE_IMAGE_TYPE type)
{
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    Bitmap target(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32));
    if (!target)
        return target;
    for (unsigned y = 0; y < height; ++y) {
        const uint8_t* in = FreeImage_GetScanLine(source, static_cast<int>(y));
        uint8_t* out = FreeImage_GetScanLine(target.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, out += 4) {
            uint16_t red, green, blue, alpha = 0xFFFF;
            if (type == FIT_UINT16) {
                red = green = blue = reinterpret_cast<const uint16_t*>(in)[x];
            } else if (type == FIT_RGB16) {
                const FIRGB16& pixel = reinterpret_cast<const FIRGB16*>(in)[x];
                red = pixel.red, green = pixel.green, blue = pixel.blue;
            } else {
                const FIRGBA16& pixel = reinterpret_cast<const FIRGBA16*>(in)[x];
                red = pixel.red, green = pixel.green, blue = pixel.blue, alpha = pixel.alpha;
            }
            out[FI_RGBA_RED] = EightBits(red);
            out[FI_RGBA_GREEN] = EightBits(green);
            out[FI_RGBA_BLUE] = EightBits(blue);
            out[FI_RGBA_ALPHA] = EightBits(alpha);
        }
    }
    return target;
}

uint8_t ByteOfUnit(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(value * 255.0f));
}

// Tone mapping gives the colours alone: the alpha of a floating-point picture,
// which needs no mapping, is carried over.
Bitmap ToneMapped(FIBITMAP* source, FREE_IMAGE_TYPE type)
{
    Bitmap mapped(FreeImage_ToneMapping(source, FITMO_REINHARD05, 0.0, 0.0));
    if (!mapped || type != FIT_RGBAF)
        return mapped;
    Bitmap withAlpha(FreeImage_ConvertTo32Bits(mapped.get()));
    if (!withAlpha)
        return withAlpha;
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    for (unsigned y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(source, static_cast<int>(y)));
        uint8_t* out = FreeImage_GetScanLine(withAlpha.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x)
            out[x * 4 + FI_RGBA_ALPHA] = ByteOfUnit(in[x].alpha);
    }
    return withAlpha;
}

// Pictures of more than 8 bits per channel come down to 8: 16-bit integer
// samples by rounding, alpha kept; floating-point ones, whose values may pass
// 1, by tone mapping, alpha kept; other sample types scaled to their range.
Bitmap ToEightBitsPerChannel(Bitmap bitmap)
{
    switch (const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get())) {
    case FIT_BITMAP: return bitmap;
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return FromSixteenBits(bitmap.get(), type);
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF: return ToneMapped(bitmap.get(), type);
    default: return Bitmap(FreeImage_ConvertToStandardType(bitmap.get(), TRUE));
    }
}

FIBITMAP* LoadFromStart(FREE_IMAGE_FORMAT format, PF_FreeImageFile::Reading* reading, int flags)
{
    std::rewind(reading->file);
    // The decoders' own libraries may throw through the library's calls.
    try {
        return FreeImage_LoadFromHandle(format, PF_FreeImageFile::CountingReadCalls(), reading, flags);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Whether a decoded picture is within both limits: our pixels and the decoder's bytes.
int CheckSize(FIBITMAP* bitmap)
{
    const int64_t width = FreeImage_GetWidth(bitmap);
    const int64_t height = FreeImage_GetHeight(bitmap);
    if (width < 1 || height < 1)
        return PF_ImageIo::kErrUnreadable;
    const int64_t pixels = width * height;
    const int64_t decodedBytes = pixels * std::max<int64_t>(FreeImage_GetBPP(bitmap) / 8, 1);
    return pixels > PF_ImageIo::kMaxPixels || decodedBytes > PF_ImageIo::kMaxDecodedBytes ? PF_ImageIo::kErrNoMemory
                                                                                         : PF_ImageIo::kOK;
}

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The header alone, before anything is decoded: kOK when the picture's size is
// within the limits, which `size` then receives.
int CheckPixelCount(FILE* file, FREE_IMAGE_FORMAT format, PictureSize* size)
{
    PF_FreeImageFile::Reading reading{file};
    Bitmap header(LoadFromStart(format, &reading, FIF_LOAD_NOPIXELS));
    if (!header)
        return PF_ImageIo::kErrUnreadable;
    if (const int result = CheckSize(header.get()); result != PF_ImageIo::kOK)
        return result;
    size->width = static_cast<int>(FreeImage_GetWidth(header.get()));
    size->height = static_cast<int>(FreeImage_GetHeight(header.get()));
    return PF_ImageIo::kOK;
}

// A picture read smaller still tells the size of the file's picture, which an
// image layer's size follows.
void RecordFileSize(PF_BaseImage* image, const PictureSize& size)
{
    if (auto* cached = dynamic_cast<PF_CachedImage*>(image)) {
        cached->fLoadedWidth = size.width;
        cached->fLoadedHeight = size.height;
    }
}

uint64_t SizeOf(FILE* file)
{
    struct stat status;
    return fstat(fileno(file), &status) == 0 ? uint64_t(status.st_size) : 0;
}

// JPEG decoders scale by 1/2, 1/4 or 1/8 while decoding, to the smallest picture
// still at least `maxSize` on its longer side; the size limit then does the rest.
int LoadFlags(FREE_IMAGE_FORMAT format, int maxSize)
{
    if (format != FIF_JPEG || maxSize <= 0)
        return 0;
    return std::min(maxSize, 0xFFFF) << 16;
}

// Converts a decoded bitmap into the image at depth 32.
int ConvertInto(Bitmap bitmap, PF_BaseImage* image)
{
    if (!bitmap || FreeImage_GetWidth(bitmap.get()) < 1 || FreeImage_GetHeight(bitmap.get()) < 1)
        return PF_ImageIo::kErrUnreadable;
    bitmap = ToEightBitsPerChannel(std::move(bitmap));
    if (!bitmap)
        return PF_ImageIo::kErrUnreadable;
    const unsigned width = FreeImage_GetWidth(bitmap.get());
    const unsigned height = FreeImage_GetHeight(bitmap.get());
    if (width > INT32_MAX || height > INT32_MAX ||
        image->Initialize(static_cast<int>(width), static_cast<int>(height), 32) != PF_BaseImage::kOK)
        return PF_ImageIo::kErrNoMemory;
    FreeImage_ConvertToRawBits(image->fPixels, bitmap.get(), image->fRowBytes, 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    // FreeImage lays pixels out as b, g, r, a; ours are a, r, g, b.
    for (int y = 0; y < image->fHeight; ++y)
        SwapPixelBytes(image->PixelAddress(0, y), image->fWidth);
    return PF_ImageIo::kOK;
}

// The TIFF library under FreeImage writes its complaints about a damaged file
// to the terminal by itself; here a failure is told by its result alone.
void KeepTiffReportsOffTheTerminal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// Decodes the picture of `size` bytes that `file` holds, its header checked first.
int DecodeStream(FILE* file, uint64_t size, FREE_IMAGE_FORMAT format, int maxSize, PF_BaseImage* image)
{
    KeepTiffReportsOffTheTerminal();
    if ((format == FIF_EXR && !ExrAttributesFitTheFile(file, size)) ||
        (format == FIF_TARGA && !TargaPixelsFitTheFile(file, size)) ||
        (format == FIF_BMP && !BmpRowsFitTheFile(file, size)) ||
        (format == FIF_JPEG && !JpegBlocksFitTheFile(file, size)) ||
        (format == FIF_PNG && !PngRowsFitTheFile(file, size)))
        return PF_ImageIo::kErrUnreadable;
    PictureSize fileSize;
    if (const int result = CheckPixelCount(file, format, &fileSize); result != PF_ImageIo::kOK)
        return result;
    if (format == FIF_TIFF && !TiffRowsFitTheFile(file, size))
        return PF_ImageIo::kErrUnreadable;
    PF_FreeImageFile::Reading reading{file};
    Bitmap bitmap(LoadFromStart(format, &reading, LoadFlags(format, maxSize)));
    // A header that claims a picture the file holds less than half of is no
    // picture: its decoder gives the blank it started with for the rows it lacks.
    if (bitmap && reading.missing > size + kReadAhead)
        return PF_ImageIo::kErrUnreadable;
    const int result = ConvertInto(std::move(bitmap), image);
    // A JPEG decoded at a reduced scale.
    if (result == PF_ImageIo::kOK && LoadFlags(format, maxSize) != 0)
        RecordFileSize(image, fileSize);
    return result;
}

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// A FIFO or a device is no picture file, whatever its name says. Only a look:
// the file that is read is checked again as it is opened.
bool IsRegularFile(const char* path)
{
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The header checked, the pixels decoded and the alpha looked up all come from one
// opened file: a picture renamed over the path meanwhile, or a FIFO, is not read.
int DecodeInto(const PF_Path& path, FREE_IMAGE_FORMAT format, int maxSize, PF_BaseImage* image)
{
    const File file(PF_RegularFile::OpenForReading(path.Buffer()), &std::fclose);
    if (!file)
        return PF_ImageIo::kErrNoSuchFile;
    if (const int result = DecodeStream(file.get(), SizeOf(file.get()), format, maxSize, image);
        result != PF_ImageIo::kOK)
        return result;
    if (format == FIF_TIFF && TiffHasAssociatedAlpha(file.get()))
        StraightenPremultiplied(image);
    return PF_ImageIo::kOK;
}

int DecodeMemoryInto(const void* bytes, size_t length, int maxSize, PF_BaseImage* image)
{
    if (length == 0)
        return PF_ImageIo::kErrUnreadable;
    // Read only: the bytes are never written through the stream.
    const File file(fmemopen(const_cast<void*>(bytes), length, "rb"), &std::fclose);
    if (!file)
        return PF_ImageIo::kErrNoMemory;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(PF_FreeImageFile::ReadCalls(), file.get(), 0);
    if (format == FIF_UNKNOWN || format == FIF_TIFF || format == FIF_PSD)
        return PF_ImageIo::kErrUnsupported;
    return DecodeStream(file.get(), length, format, maxSize, image);
}

// Photoshop files of 8 and 16 bits a sample are flattened by our own reader,
// which refuses a damaged file where the library's would crash; floating-point
// ones, tone-mapped as EXR files are, go to the library only when their samples
// are all there.
int DecodePhotoshopInto(const PF_Path& path, int maxSize, PF_BaseImage* image)
{
    PF_PsdReader reader;
    if (const int result = reader.Open(path.Buffer()); result != PF_ImageIo::kOK)
        return result;
    if (reader.CanReadMerged())
        return reader.ReadMerged(image);
    if (!reader.HoldsWholeFloatingPointMerged())
        return PF_ImageIo::kErrUnreadable;
    reader.Close();
    return DecodeInto(path, FIF_PSD, maxSize, image);
}

// "picture.png" → "picture@2x.png", the extension kept as it is written.
PF_Path CompanionPath(const PF_Path& path)
{
    const std::string text(path.Buffer());
    const size_t nameStart = text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1;
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return PF_Path((text + "@2x.").c_str());
    return PF_Path((text.substr(0, dot) + "@2x" + text.substr(dot)).c_str());
}

void AttachCompanion(const PF_Path& path, PF_BaseImage* image, int maxSize, bool defringe)
{
    const PF_Path companionPath = CompanionPath(path);
    if (!companionPath.FileExists())
        return;
    auto companion = std::make_unique<PF_BaseImage>();
    // A companion may have one of its own: the limit doubles down the chain
    // without passing the int range.
    const int limit = maxSize > 0 ? static_cast<int>(std::min<int64_t>(int64_t(maxSize) * 2, INT32_MAX)) : maxSize;
    if (PF_ImageIo::LoadImage(companionPath.Buffer(), companion.get(), limit, defringe, nullptr, true) ==
        PF_ImageIo::kOK)
        image->AttachHiRes(std::move(companion));
}

// The longer side becomes maxSize; the other keeps the proportion, rounded as
// x + 0.5 cut toward zero in single precision and kept within 1..maxSize.
int ScaledSide(int side, int longSide, int maxSize)
{
    const float scaled = static_cast<float>(maxSize) * static_cast<float>(side) / static_cast<float>(longSide);
    return std::clamp(static_cast<int>(scaled + 0.5f), 1, maxSize);
}

int ReduceToLimit(PF_BaseImage* image, int maxSize)
{
    if (maxSize <= 0 || (image->fWidth <= maxSize && image->fHeight <= maxSize))
        return PF_ImageIo::kOK;
    int width = maxSize;
    int height = maxSize;
    if (image->fWidth > image->fHeight)
        height = ScaledSide(image->fHeight, image->fWidth, maxSize);
    else
        width = ScaledSide(image->fWidth, image->fHeight, maxSize);
    PF_BaseImage reduced;
    if (reduced.Initialize(width, height, 32) != PF_BaseImage::kOK) {
        image->Free();
        return PF_ImageIo::kErrNoMemory;
    }
    PF_ImageOps::StretchBlit(image, &reduced, 0, 0, width, height, true);
    const auto* cached = dynamic_cast<const PF_CachedImage*>(image);
    const bool known = cached && cached->fLoadedWidth > 0 && cached->fLoadedHeight > 0;
    const PictureSize fileSize{known ? cached->fLoadedWidth : image->fWidth,
                               known ? cached->fLoadedHeight : image->fHeight};
    if (image->Initialize(width, height, 32) != PF_BaseImage::kOK)
        return PF_ImageIo::kErrNoMemory;
    PF_ImageOps::Blit(&reduced, image, 0, 0);
    RecordFileSize(image, fileSize);
    return PF_ImageIo::kOK;
}

// The image's pixels as FreeImage takes them (b, g, r, a), without touching the
// image itself: a shared picture may be drawn by another thread meanwhile.
Bitmap BitmapFromImage(const PF_BaseImage& image)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(image.fRowBytes) * static_cast<size_t>(image.fHeight));
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.fRowBytes);
        std::memcpy(row, image.PixelAddress(0, y), static_cast<size_t>(image.fWidth) * 4);
        SwapPixelBytes(row, image.fWidth);
    }
    return Bitmap(FreeImage_ConvertFromRawBits(pixels.data(), image.fWidth, image.fHeight, image.fRowBytes, 32,
                                               FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE));
}

struct SaveSettings {
    int flags;
    Bitmap (*convert)(FIBITMAP*);  // null: the 32-bit bitmap is saved as it is
};

SaveSettings SettingsFor(FREE_IMAGE_FORMAT format)
{
    switch (format) {
    case FIF_BMP: return {BMP_SAVE_RLE, nullptr};
    case FIF_JPEG:
        return {JPEG_BASELINE | JPEG_OPTIMIZE | 96,
                [](FIBITMAP* bitmap) { return Bitmap(FreeImage_ConvertTo24Bits(bitmap)); }};
    case FIF_TARGA: return {TARGA_SAVE_RLE, nullptr};
    case FIF_TIFF: return {TIFF_LZW, nullptr};
    // Colour EXR files: a float sample for each of r, g, b and a.
    case FIF_EXR: return {EXR_ZIP, [](FIBITMAP* bitmap) { return Bitmap(FreeImage_ConvertToRGBAF(bitmap)); }};
    default: return {0, nullptr};
    }
}

// The stream FreeImage writes to, and the errno of its first failed write or
// seek: the library's own error reporting may change errno before it returns.
struct WriteTarget {
    FILE* file;
    int failure = 0;
};

unsigned WriteToFile(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* target = static_cast<WriteTarget*>(handle);
    const size_t written = std::fwrite(buffer, size, count, target->file);
    if (written < count && target->failure == 0)
        target->failure = errno;
    return static_cast<unsigned>(written);
}

// A seek writes out what the stream held: it may be the step that fails.
int SeekInFile(fi_handle handle, long offset, int origin)
{
    auto* target = static_cast<WriteTarget*>(handle);
    const int result = std::fseek(target->file, offset, origin);
    if (result != 0 && target->failure == 0)
        target->failure = errno;
    return result;
}

long TellInFile(fi_handle handle)
{
    return std::ftell(static_cast<WriteTarget*>(handle)->file);
}

// The writers give the errno of the step that failed (0 when it gave none), or
// 0 and no failure; it is taken before the temporary file goes.
int WriteBitmap(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, int flags, const char* path, bool* written)
{
    errno = 0;
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    WriteTarget stream{temporary.IsOpen() ? temporary.OpenStream("w+b") : nullptr};
    *written = false;
    if (!stream.file)
        return errno;
    FreeImageIO io{nullptr, WriteToFile, SeekInFile, TellInFile};
    if (!FreeImage_SaveToHandle(format, bitmap, &io, &stream, flags))
        return stream.failure;
    errno = 0;
    *written = temporary.TakeModeOf(target) && temporary.FlushAndClose() && temporary.MoveOver(target, true);
    return *written ? 0 : stream.failure != 0 ? stream.failure : errno;
}

// PNG files come from our own encoder, fast enough for a file per rendered frame.
int WritePng(const PF_BaseImage& image, const char* path, bool* written)
{
    std::vector<uint8_t> bytes;
    *written = false;
    if (!PF_PngWriter::Encode(image, &bytes))
        return 0;
    errno = 0;
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    *written = temporary.IsOpen() &&
               temporary.WriteAll(reinterpret_cast<const char*>(bytes.data()), bytes.size()) &&
               temporary.TakeModeOf(target) && temporary.FlushAndClose() && temporary.MoveOver(target, true);
    return *written ? 0 : errno;
}

int SaveInFormat(const char* path, PF_BaseImage* image, int* failure)
{
    if (!path)
        return PF_ImageIo::kErrUnsupported;
    const FREE_IMAGE_FORMAT format = FormatOf(PF_Path(path));
    if (format == FIF_UNKNOWN)
        return PF_ImageIo::kErrUnsupported;
    if (!image || !image->fPixels || image->fDepth != 32)
        return PF_ImageIo::kErrUnreadable;
    bool written = false;
    if (format == FIF_PNG) {
        *failure = WritePng(*image, path, &written);
        return written ? PF_ImageIo::kOK : PF_ImageIo::kErrUnreadable;
    }
    KeepTiffReportsOffTheTerminal();
    Bitmap bitmap = BitmapFromImage(*image);
    if (!bitmap)
        return PF_ImageIo::kErrUnreadable;
    FreeImage_SetTransparent(bitmap.get(), TRUE);
    const SaveSettings settings = SettingsFor(format);
    if (settings.convert) {
        bitmap = settings.convert(bitmap.get());
        if (!bitmap)
            return PF_ImageIo::kErrUnreadable;
    }
    // A file that could not be written completely is a failure, and the file that
    // was there before stays as it was.
    *failure = WriteBitmap(format, bitmap.get(), settings.flags, path, &written);
    return written ? PF_ImageIo::kOK : PF_ImageIo::kErrUnreadable;
}

}  // namespace

int PF_ImageIo::LoadImage(const char* path, PF_BaseImage* image, int maxSize, bool defringe, PF_String* identifier,
                          bool trim)
{
    if (!path || !image)
        return kErrNoSuchFile;
    const PF_Path file(path);
    const bool layerForm = file.Length() > 0 && file.Buffer()[file.Length() - 1] == '*';
    if (!layerForm && !IsRegularFile(path))
        return kErrNoSuchFile;
    PF_Path source;
    int layer = -1;
    if (const int result = PF_PsdReader::ResolveLayerPath(path, identifier, &source, &layer); result != kOK)
        return result;
    if (layer >= 0) {
        // Only a regular file is a picture: opening a FIFO would wait for a writer for ever.
        if (!PF_RegularFile::Exists(source.Buffer()))
            return kErrNoSuchFile;
        if (const int result = PF_PsdReader::ReadLayerOfFile(source.Buffer(), layer, image, trim); result != kOK)
            return result;
    } else {
        const FREE_IMAGE_FORMAT format = FormatOf(source);
        if (format == FIF_UNKNOWN)
            return kErrUnsupported;
        const int result = format == FIF_PSD ? DecodePhotoshopInto(source, maxSize, image)
                                             : DecodeInto(source, format, maxSize, image);
        if (result != kOK)
            return result;
    }
    if (defringe)
        PF_ImageOps::Defringe(image);
    // The variant is attached after the reduction, which would otherwise release
    // it: it was loaded at twice the limit to be kept.
    if (const int result = ReduceToLimit(image, maxSize); result != kOK)
        return result;
    // The companion of a Photoshop file would be its whole flattened picture,
    // drawn in place of the one layer asked for.
    if (layer < 0)
        AttachCompanion(source, image, maxSize, defringe);
    return kOK;
}

int PF_ImageIo::LoadImageFromMemory(const void* bytes, size_t length, PF_BaseImage* image, int maxSize,
                                    bool defringe)
{
    if (!bytes || !image)
        return kErrUnreadable;
    if (const int result = DecodeMemoryInto(bytes, length, maxSize, image); result != kOK)
        return result;
    if (defringe)
        PF_ImageOps::Defringe(image);
    return ReduceToLimit(image, maxSize);
}

int PF_ImageIo::SaveImage(const char* path, PF_BaseImage* image, PF_Error** error)
{
    int failure = 0;
    const int result = SaveInFormat(path, image, &failure);
    if (result != kOK && error) {
        const char* reason =
            result == kErrUnsupported ? "no image format is written for the file's name" : "the image could not be written";
        *error = PF_Error::errorWithCodeReasonAndCause(result, reason, PF_Error::CauseOfErrno(failure), kErrorDomain);
    }
    return result;
}

bool PF_ImageIo::DoesSaveFormatSupportAlpha(const char* path)
{
    const PF_String extension = PF_Path(path).Extension();
    for (const char* withAlpha : {"png", "tga", "tif", "tiff", "webp"}) {
        if (std::strcmp(extension.Buffer(), withAlpha) == 0)
            return true;
    }
    return false;
}

int PF_ImageIo::FreeImageFormatCode(const char* path)
{
    return static_cast<int>(FormatOf(PF_Path(path)));
}
