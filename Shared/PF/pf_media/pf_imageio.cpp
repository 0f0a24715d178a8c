/*
 * Loads pictures into 32-bit a, r, g, b images and saves them, choosing the format by the file's
 * extension. A load resolves the path to a Photoshop layer or a plain file, decodes it, defringes
 * it if asked, reduces it to the size limit and last attaches the "@2x" companion, which is loaded
 * through LoadImage as well. A save sends PNG to PF_PngWriter and the other formats to FreeImage.
 * Both save routes write a temporary file beside the target and move it over the target only once
 * it is complete.
 */
#include "pf_imageio.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_path.h"
#include "pf_pngwriter.h"
#include "pf_psdreader.h"
#include "pf_siblingtemporaryfile_p.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

PF_String PF_ImageIo::_ReadFormatList;

namespace {

struct FormatEntry {
    const char* extension;
    FREE_IMAGE_FORMAT format;
};

// Used for loading and saving alike. An extension missing here yields FIF_UNKNOWN, which LoadImage
// and SaveImage report as unsupported.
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

// Reverses the four bytes of each pixel: b, g, r, a = 10, 20, 30, 255 becomes 255, 30, 20, 10.
// Reversing twice restores the order, so loading and saving share this function.
void SwapPixelBytes(uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x, row += 4) {
        std::swap(row[0], row[3]);
        std::swap(row[1], row[2]);
    }
}

// TIFF colours come multiplied by alpha; straighten them through the shared table.
void StraightenPremultiplied(PF_BaseImage* image)
{
    // The table must be filled before the loop reads it.
    PF_ImageOps::InitAlphaTables();
    for (int y = 0; y < image->fHeight; ++y) {
        uint8_t* pixel = image->PixelAddress(0, y);
        for (int x = 0; x < image->fWidth; ++x, pixel += 4) {
            // Byte 0 is alpha because the caller has already swapped the bytes into a, r, g, b
            // order.
            const uint8_t alpha = pixel[0];
            // Opaque pixels are the same in both forms, and fully transparent ones hold no colour
            // that could be recovered.
            if (alpha == 0 || alpha == 255)
                continue;
            for (int channel = 1; channel < 4; ++channel)
                pixel[channel] = PF_ImageOps::gPremultiplyTable[alpha][pixel[channel]];
        }
    }
}

// 16-bit-per-channel and floating-point pictures come down to 8 bits per channel.
Bitmap ToEightBitsPerChannel(Bitmap bitmap)
{
    // Palette, grey, 24-bit and 32-bit bitmaps pass through, since the later raw conversion
    // expands them to 32 bits. The result may be null when tone mapping fails, so the caller
    // checks it.
    if (FreeImage_GetBPP(bitmap.get()) <= 32)
        return bitmap;
    return Bitmap(FreeImage_ToneMapping(bitmap.get(), FITMO_REINHARD05, 0.0, 0.0));
}

// The header alone, before anything is decoded: kOK when the picture's size is
// within the pixel limit.
int CheckPixelCount(const PF_Path& path, FREE_IMAGE_FORMAT format)
{
    Bitmap header(FreeImage_Load(format, path.Buffer(), FIF_LOAD_NOPIXELS));
    if (!header)
        return PF_ImageIo::kErrUnreadable;
    // 64-bit sides keep the product from wrapping: 70000 x 70000 is 4,900,000,000, more than 32
    // bits can hold.
    const int64_t width = FreeImage_GetWidth(header.get());
    const int64_t height = FreeImage_GetHeight(header.get());
    if (width < 1 || height < 1)
        return PF_ImageIo::kErrUnreadable;
    return width * height > PF_ImageIo::kMaxPixels ? PF_ImageIo::kErrNoMemory : PF_ImageIo::kOK;
}

// JPEG decoders scale by 1/2, 1/4 or 1/8 while decoding, to the smallest picture
// still at least `maxSize` on its longer side; the size limit then does the rest.
int LoadFlags(FREE_IMAGE_FORMAT format, int maxSize)
{
    if (format != FIF_JPEG || maxSize <= 0)
        return 0;
    // FreeImage takes the wanted size in the upper 16 bits of the flags, hence the cap: 800
    // becomes 0x03200000. A 4000 x 3000 JPEG then decodes at 1/4 as 1000 x 750, because 1/8 would
    // give only 500, and ReduceToLimit brings it to 800 x 600.
    return std::min(maxSize, 0xFFFF) << 16;
}

int DecodeInto(const PF_Path& path, FREE_IMAGE_FORMAT format, int maxSize, PF_BaseImage* image)
{
    // The limit applies to the full size in the header, even for a JPEG that would be decoded
    // smaller.
    if (const int result = CheckPixelCount(path, format); result != PF_ImageIo::kOK)
        return result;
    Bitmap bitmap(FreeImage_Load(format, path.Buffer(), LoadFlags(format, maxSize)));
    if (!bitmap || FreeImage_GetWidth(bitmap.get()) < 1 || FreeImage_GetHeight(bitmap.get()) < 1)
        return PF_ImageIo::kErrUnreadable;
    bitmap = ToEightBitsPerChannel(std::move(bitmap));
    if (!bitmap)
        return PF_ImageIo::kErrUnreadable;
    const unsigned width = FreeImage_GetWidth(bitmap.get());
    const unsigned height = FreeImage_GetHeight(bitmap.get());
    // The sides are unsigned in FreeImage and int in our image, so the range is checked before the
    // casts.
    if (width > INT32_MAX || height > INT32_MAX ||
        image->Initialize(static_cast<int>(width), static_cast<int>(height), 32) != PF_BaseImage::kOK)
        return PF_ImageIo::kErrNoMemory;
    // FreeImage stores the bottom row first; the final TRUE asks for the top row first, as our
    // images have it.
    FreeImage_ConvertToRawBits(image->fPixels, bitmap.get(), image->fRowBytes, 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    // FreeImage lays pixels out as b, g, r, a; ours are a, r, g, b.
    for (int y = 0; y < image->fHeight; ++y)
        SwapPixelBytes(image->PixelAddress(0, y), image->fWidth);
    // Must follow the byte swap, as the straightening expects alpha in byte 0.
    if (format == FIF_TIFF)
        StraightenPremultiplied(image);
    return PF_ImageIo::kOK;
}

// "picture.png" → "picture@2x.png", the extension kept as it is written.
PF_Path CompanionPath(const PF_Path& path)
{
    const std::string text(path.Buffer());
    const size_t nameStart = text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1;
    const size_t dot = text.rfind('.');
    // A dot in a folder name is not an extension: "/a.b/pic" has its last dot before the name and
    // gives "/a.b/pic@2x.".
    if (dot == std::string::npos || dot < nameStart)
        return PF_Path((text + "@2x.").c_str());
    return PF_Path((text.substr(0, dot) + "@2x" + text.substr(dot)).c_str());
}

// The companion is optional: when it is missing or fails to load, the main image stays as it is
// and no error is reported.
void AttachCompanion(const PF_Path& path, PF_BaseImage* image, int maxSize, bool defringe)
{
    const PF_Path companionPath = CompanionPath(path);
    if (!companionPath.FileExists())
        return;
    auto companion = std::make_unique<PF_BaseImage>();
    // The companion has twice the resolution, so a limit of 500 becomes 1000 for it. Zero or less
    // means no limit and is passed on as it is.
    const int limit = maxSize > 0 ? maxSize * 2 : maxSize;
    if (PF_ImageIo::LoadImage(companionPath.Buffer(), companion.get(), limit, defringe, nullptr, true) ==
        PF_ImageIo::kOK)
        image->AttachHiRes(std::move(companion));
}

// The longer side becomes maxSize; the other keeps the proportion, rounded as
// x + 0.5 cut toward zero in single precision and kept within 1..maxSize.
int ScaledSide(int side, int longSide, int maxSize)
{
    const float scaled = static_cast<float>(maxSize) * static_cast<float>(side) / static_cast<float>(longSide);
    // The lower bound matters for very thin pictures: a 4000 x 1 image limited to 1000 gives 0.25
    // + 0.5, cut to 0, and is raised to 1.
    return std::clamp(static_cast<int>(scaled + 0.5f), 1, maxSize);
}

// Only shrinks: an image already within the limit on both sides is left alone. For a limit of
// 1000, 3000 x 4000 becomes 750 x 1000. A square takes the else branch and gets maxSize on both
// sides.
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
    // The scaled pixels need a buffer of their own, since initializing `image` at the new size
    // gives up the source pixels. They are copied back afterwards.
    PF_ImageOps::StretchBlit(image, &reduced, 0, 0, width, height, true);
    if (image->Initialize(width, height, 32) != PF_BaseImage::kOK)
        return PF_ImageIo::kErrNoMemory;
    PF_ImageOps::Blit(&reduced, image, 0, 0);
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
    // FreeImage copies the raw bits into a bitmap of its own, so the local buffer may go when the
    // function returns.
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
        // JPEG has no alpha channel, so the 32-bit bitmap is cut down to 24 bits first.
        return {JPEG_BASELINE | JPEG_OPTIMIZE | 96,
                [](FIBITMAP* bitmap) { return Bitmap(FreeImage_ConvertTo24Bits(bitmap)); }};
    case FIF_TARGA: return {TARGA_SAVE_RLE, nullptr};
    case FIF_TIFF: return {TIFF_LZW, nullptr};
    // Colour EXR files: a float sample for each of r, g, b and a.
    case FIF_EXR: return {EXR_ZIP, [](FIBITMAP* bitmap) { return Bitmap(FreeImage_ConvertToRGBAF(bitmap)); }};
    default: return {0, nullptr};
    }
}

// These three callbacks let FreeImage write to a stdio stream; the handle is the FILE pointer
// given to FreeImage_SaveToHandle. A short write returns fewer items than asked for.
unsigned WriteToFile(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return static_cast<unsigned>(std::fwrite(buffer, size, count, static_cast<FILE*>(handle)));
}

int SeekInFile(fi_handle handle, long offset, int origin)
{
    return std::fseek(static_cast<FILE*>(handle), offset, origin);
}

long TellInFile(fi_handle handle)
{
    return std::ftell(static_cast<FILE*>(handle));
}

// The steps run in order and stop at the first failure. The move comes last, after the data is
// flushed and the file closed, so a failed step before it leaves the target alone.
bool WriteBitmap(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, int flags, const char* path)
{
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    FILE* file = temporary.IsOpen() ? temporary.OpenStream("w+b") : nullptr;
    if (!file)
        return false;
    FreeImageIO io{nullptr, WriteToFile, SeekInFile, TellInFile};
    return FreeImage_SaveToHandle(format, bitmap, &io, file, flags) && temporary.TakeModeOf(target) &&
           temporary.FlushAndClose() && temporary.MoveOver(target, true);
}

// PNG files come from our own encoder, fast enough for a file per rendered frame.
bool WritePng(const PF_BaseImage& image, const char* path)
{
    // The picture is encoded fully in memory first, so an encoding failure creates no temporary
    // file.
    std::vector<uint8_t> bytes;
    if (!PF_PngWriter::Encode(image, &bytes))
        return false;
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    return temporary.IsOpen() && temporary.WriteAll(reinterpret_cast<const char*>(bytes.data()), bytes.size()) &&
           temporary.TakeModeOf(target) && temporary.FlushAndClose() && temporary.MoveOver(target, true);
}

}  // namespace

int PF_ImageIo::LoadImage(const char* path, PF_BaseImage* image, int maxSize, bool defringe, PF_String* identifier,
                          bool trim)
{
    if (!path || !image)
        return kErrNoSuchFile;
    const PF_Path file(path);
    // A path ending in "*" skips the existence check and goes straight to ResolveLayerPath.
    const bool layerForm = file.Length() > 0 && file.Buffer()[file.Length() - 1] == '*';
    if (!layerForm && !file.FileExists())
        return kErrNoSuchFile;
    PF_Path source;
    int layer = -1;
    if (const int result = PF_PsdReader::ResolveLayerPath(path, identifier, &source, &layer); result != kOK)
        return result;
    // The layer stays at -1 for an ordinary picture, which is then decoded by its extension. The
    // size limit is not given to the layer reader; ReduceToLimit applies it below.
    if (layer >= 0) {
        if (const int result = PF_PsdReader::ReadLayerOfFile(source.Buffer(), layer, image, trim); result != kOK)
            return result;
    } else {
        const FREE_IMAGE_FORMAT format = FormatOf(source);
        if (format == FIF_UNKNOWN)
            return kErrUnsupported;
        if (const int result = DecodeInto(source, format, maxSize, image); result != kOK)
            return result;
    }
    // Defringing comes before the reduction, so it works on the pixels as decoded, before scaling
    // blends neighbours.
    if (defringe)
        PF_ImageOps::Defringe(image);
    // The variant is attached after the reduction, which would otherwise release
    // it: it was loaded at twice the limit to be kept.
    if (const int result = ReduceToLimit(image, maxSize); result != kOK)
        return result;
    AttachCompanion(source, image, maxSize, defringe);
    return kOK;
}

int PF_ImageIo::SaveImage(const char* path, PF_BaseImage* image, int, int)
{
    if (!path)
        return kErrUnsupported;
    const FREE_IMAGE_FORMAT format = FormatOf(PF_Path(path));
    if (format == FIF_UNKNOWN)
        return kErrUnsupported;
    // The code below copies and swaps four bytes per pixel, so other depths are refused.
    if (!image || !image->fPixels || image->fDepth != 32)
        return kErrUnreadable;
    if (format == FIF_PNG)
        return WritePng(*image, path) ? kOK : kErrUnreadable;
    Bitmap bitmap = BitmapFromImage(*image);
    if (!bitmap)
        return kErrUnreadable;
    // Marks the bitmap's alpha as meaningful, before any conversion for the target format.
    FreeImage_SetTransparent(bitmap.get(), TRUE);
    const SaveSettings settings = SettingsFor(format);
    if (settings.convert) {
        // The converter returns a new bitmap; the assignment then unloads the 32-bit one it was
        // made from.
        bitmap = settings.convert(bitmap.get());
        if (!bitmap)
            return kErrUnreadable;
    }
    // A file that could not be written completely is a failure, and the file that
    // was there before stays as it was.
    return WriteBitmap(format, bitmap.get(), settings.flags, path) ? kOK : kErrUnreadable;
}

// Goes by the extension alone, without opening the file; an extension outside this list gives
// false.
bool PF_ImageIo::DoesSaveFormatSupportAlpha(const char* path)
{
    const PF_String extension = PF_Path(path).Extension();
    for (const char* withAlpha : {"png", "tga", "tif", "tiff", "webp"}) {
        if (std::strcmp(extension.Buffer(), withAlpha) == 0)
            return true;
    }
    return false;
}

// An unlisted extension gives FIF_UNKNOWN as a number.
int PF_ImageIo::FreeImageFormatCode(const char* path)
{
    return static_cast<int>(FormatOf(PF_Path(path)));
}
