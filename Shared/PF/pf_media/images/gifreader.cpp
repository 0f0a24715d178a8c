#include "gifreader.h"

#include "pf_freeimagefile.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_regularfile.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

constexpr uint8_t kDisposeKeep = 1;
constexpr uint8_t kDisposeBackground = 2;
constexpr uint8_t kDisposePrevious = 3;

// A page lent by the multi-page bitmap, given back when it goes.
class LockedPage {
public:
    LockedPage(FIMULTIBITMAP* multi, int page) : fMulti(multi), fPage(FreeImage_LockPage(multi, page)) {}
    ~LockedPage()
    {
        if (fPage)
            FreeImage_UnlockPage(fMulti, fPage, FALSE);
    }
    LockedPage(const LockedPage&) = delete;
    LockedPage& operator=(const LockedPage&) = delete;
    FIBITMAP* Get() const { return fPage; }

private:
    FIMULTIBITMAP* fMulti;
    FIBITMAP* fPage;
};

const void* TagValue(FIBITMAP* page, const char* key)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_ANIMATION, page, key, &tag) || !tag)
        return nullptr;
    return FreeImage_GetTagValue(tag);
}

int ShortTag(FIBITMAP* page, const char* key, int missing)
{
    const void* value = TagValue(page, key);
    return value ? *static_cast<const uint16_t*>(value) : missing;
}

constexpr int kErrPictureTooLarge = 6507;

// LZW codes take at least 3 bits and one code yields at most 4096 pixels.
constexpr uint64_t kMaxPixelsPerDataByte = 4096 * 8 / 3;

// A picture the compressed data could fill, and no larger than a still picture
// may be: LZW alone lets 50 KB fill gigabytes.
bool PictureFits(uint64_t pixels, uint64_t dataBytes)
{
    return pixels <= kMaxPixelsPerDataByte * (dataBytes + 1) && pixels <= uint64_t(PF_ImageIo::kMaxPixels);
}

// What a walk over a GIF's blocks found.
struct Blocks {
    bool sizesFit = false;
    bool tooLarge = false;  // a whole GIF was walked and a size did not fit
    bool ended = false;  // the trailer was reached
    long wholeEnd = 0;   // where the last picture read whole ends; 0 when none was
};

// Walks the file's blocks before FreeImage sees it: FreeImage allocates every
// frame at the size its descriptor claims, so a few bytes could ask for
// gigabytes. Every whole frame, and the screen, must be one that the compressed
// data present could fill. The walk stops at the trailer, or where the blocks
// end early or are damaged: a frame cut short there is left out.
Blocks WalkBlocks(FILE* file)
{
    Blocks blocks;
    uint8_t header[13];
    if (std::fread(header, 1, sizeof header, file) != sizeof header || std::memcmp(header, "GIF", 3) != 0)
        return blocks;
    auto tableBytes = [](uint8_t flags) { return (flags & 0x80) ? 3L << ((flags & 7) + 1) : 0L; };
    const uint64_t screen = uint64_t(header[6] | (header[7] << 8)) * uint64_t(header[8] | (header[9] << 8));
    if (std::fseek(file, tableBytes(header[10]), SEEK_CUR) != 0)
        return blocks;
    // The data bytes of a block's sub-blocks; false when the file ends first.
    auto subBlocks = [&](uint64_t* total) {
        int size;
        while ((size = std::fgetc(file)) > 0) {
            if (std::fseek(file, size, SEEK_CUR) != 0)
                return false;
            *total += static_cast<uint64_t>(size);
        }
        return size == 0;
    };
    uint64_t allData = 0;
    bool framesFit = true;
    for (int introducer; (introducer = std::fgetc(file)) != EOF;) {
        if (introducer == 0x3B) {
            blocks.ended = true;
            break;
        }
        uint64_t data = 0;
        if (introducer == 0x21) {
            if (std::fgetc(file) == EOF || !subBlocks(&data))
                break;
            continue;
        }
        uint8_t descriptor[9];
        if (introducer != 0x2C || std::fread(descriptor, 1, sizeof descriptor, file) != sizeof descriptor ||
            std::fseek(file, tableBytes(descriptor[8]) + 1, SEEK_CUR) != 0 || !subBlocks(&data))
            break;
        const uint64_t pixels = uint64_t(descriptor[4] | (descriptor[5] << 8)) * uint64_t(descriptor[6] | (descriptor[7] << 8));
        framesFit = framesFit && PictureFits(pixels, data);
        allData += data;
        blocks.wholeEnd = std::ftell(file);
    }
    blocks.sizesFit = framesFit && PictureFits(screen, allData);
    blocks.tooLarge = !blocks.sizesFit;
    return blocks;
}

}  // namespace

GIFReader::GIFReader() = default;

GIFReader::~GIFReader()
{
    Close();
}

void GIFReader::Close()
{
    if (fMultiBitmap)
        FreeImage_CloseMultiBitmap(fMultiBitmap, 0);
    fMultiBitmap = nullptr;
    if (fFile)
        std::fclose(fFile);
    fFile = nullptr;
    fWholeBlocks.clear();
    fWholeBlocks.shrink_to_fit();
    fPageCount = 0;
    fCurrentFrame = -1;
    fComposite.Free();
    fSaved.Free();
    fCheckpoints.clear();
    fCheckpointInterval = kFirstCheckpointInterval;
    fCheckpointTotal = 0;
    fKeepsCheckpoints = false;
    fPagesDrawn = 0;
}

// FreeImage reads nothing of a file that ends before its trailer, as a file
// cut short in copying or downloading does, nor of one with a damaged block.
// Such a file plays the frames before the cut, as browsers play it: the
// blocks up to the last picture read whole, then a trailer, are read from
// memory in its place.
bool GIFReader::ReadWholeBlocks(long wholeEnd)
{
    if (wholeEnd <= 0 || std::fseek(fFile, 0, SEEK_SET) != 0)
        return false;
    fWholeBlocks.resize(static_cast<size_t>(wholeEnd) + 1);
    if (std::fread(fWholeBlocks.data(), 1, static_cast<size_t>(wholeEnd), fFile) != static_cast<size_t>(wholeEnd))
        return false;
    fWholeBlocks.back() = 0x3B;
    std::fclose(fFile);
    fFile = fmemopen(fWholeBlocks.data(), fWholeBlocks.size(), "rb");
    return fFile != nullptr;
}

bool GIFReader::Open(const char* path)
{
    Close();
    ClearError();
    // FreeImage reads the file whose sizes were checked, whatever is renamed over
    // the path meanwhile.
    fFile = PF_RegularFile::OpenForReading(path);
    const Blocks blocks = fFile ? WalkBlocks(fFile) : Blocks{};
    if (blocks.tooLarge)
        SetError(kErrPictureTooLarge, "the GIF's pictures are larger than its data or a picture may be",
                 "The GIF's pictures are larger than its data or a picture may be: %s\n", path);
    if (!blocks.sizesFit || (!blocks.ended && !ReadWholeBlocks(blocks.wholeEnd))) {
        Close();
        return false;
    }
    std::rewind(fFile);
    fMultiBitmap = FreeImage_OpenMultiBitmapFromHandle(FIF_GIF, PF_FreeImageFile::ReadCalls(), fFile, GIF_LOAD256);
    if (!fMultiBitmap) {
        Close();
        return false;
    }
    fPageCount = FreeImage_GetPageCount(fMultiBitmap);
    fFrameRate = 24.0f;
    fCurrentFrame = -1;
    int width = 0, height = 0;
    uint32_t milliseconds = 0;
    bool timed = false;
    if (fPageCount >= 1) {
        // The page goes back before the bitmap may be closed below.
        LockedPage first(fMultiBitmap, 0);
        if (FIBITMAP* page = first.Get()) {
            // The canvas is the file's logical screen; page 0 may cover only part of it.
            const int pageWidth = static_cast<int>(FreeImage_GetWidth(page));
            const int pageHeight = static_cast<int>(FreeImage_GetHeight(page));
            width = ShortTag(page, "LogicalWidth", pageWidth);
            height = ShortTag(page, "LogicalHeight", pageHeight);
            // Some encoders write an empty screen: the first page is the canvas then.
            if (width == 0 || height == 0) {
                width = pageWidth;
                height = pageHeight;
            }
            if (const void* time = TagValue(page, "FrameTime")) {
                milliseconds = *static_cast<const uint32_t*>(time);
                timed = true;
            }
        }
    }
    if (fComposite.Initialize(width, height, 32) != PF_BaseImage::kOK) {
        Close();
        return false;
    }
    // Browsers play frame times of 10 ms and less at 100 ms; a time of 0 would give no rate at all.
    if (timed)
        fFrameRate = 1000.0f / static_cast<float>(milliseconds <= 10 ? 100 : milliseconds);
    return true;
}

void GIFReader::ReadFrame(int page, PF_image* target)
{
    if (!fMultiBitmap || page < 0 || page >= fPageCount)
        return;
    if (page != fCurrentFrame) {
        for (int i = ResumeTowards(page); i <= page; ++i)
            ReadFrameInternal(i);
    }
    CopyCompositeInto(target);
}

// A canvas of fewer bits a pixel takes the picture in its own pixels, as the
// other movie sources give it: a copy of 32-bit pixels would leave it blank.
void GIFReader::CopyCompositeInto(PF_image* target) const
{
    if (target->fBytesPerPixel <= 2)
        PF_ImageOps::Dither32ToDepth(&fComposite, target);
    else
        PF_ImageOps::Blit(&fComposite, target, 0, 0);
}

// Going back rebuilds from an earlier picture, never drawing a page over a
// later one: from the first page, or from the nearest picture kept on the way.
int GIFReader::ResumeTowards(int page)
{
    int first = page > fCurrentFrame ? fCurrentFrame + 1 : 0;
    fKeepsCheckpoints = fKeepsCheckpoints || (page > 0 && page < fCurrentFrame);
    auto kept = fCheckpoints.upper_bound(page);
    if (kept == fCheckpoints.begin() || (--kept)->first < first)
        return first;
    const Checkpoint& checkpoint = kept->second;
    fComposite = checkpoint.composite;
    fSaved = checkpoint.saved;
    fPreviousDisposal = checkpoint.disposal;
    fPreviousLeft = checkpoint.left;
    fPreviousTop = checkpoint.top;
    fPreviousRight = checkpoint.right;
    fPreviousBottom = checkpoint.bottom;
    fCurrentFrame = kept->first;
    return kept->first + 1;
}

namespace {

int64_t BytesOf(const PF_BaseImage& image)
{
    return image.fPixels ? int64_t(image.fRowBytes) * image.fHeight : 0;
}

}  // namespace

int64_t GIFReader::Checkpoint::Bytes() const
{
    return BytesOf(composite) + BytesOf(saved);
}

// Keeps the picture of every so many pages. When the pictures would pass their
// memory limit, every other one goes and the spacing doubles.
void GIFReader::KeepCheckpoint(int page)
{
    if (page <= 0 || fCheckpoints.count(page))
        return;
    const bool restores = fPreviousDisposal == kDisposePrevious;
    const int64_t bytes = BytesOf(fComposite) + (restores ? BytesOf(fSaved) : 0);
    if (bytes == 0 || bytes > kCheckpointBytes)
        return;
    while (fCheckpointTotal + bytes > kCheckpointBytes) {
        fCheckpointInterval *= 2;
        for (auto it = fCheckpoints.begin(); it != fCheckpoints.end();) {
            if (it->first % fCheckpointInterval == 0) {
                ++it;
                continue;
            }
            fCheckpointTotal -= it->second.Bytes();
            it = fCheckpoints.erase(it);
        }
        if (page % fCheckpointInterval != 0)
            return;
    }
    Checkpoint& kept = fCheckpoints[page];
    kept.composite = fComposite;
    if (restores)
        kept.saved = fSaved;
    if (kept.Bytes() != bytes) {  // a copy could not be made
        fCheckpoints.erase(page);
        return;
    }
    kept.disposal = fPreviousDisposal;
    kept.left = fPreviousLeft;
    kept.top = fPreviousTop;
    kept.right = fPreviousRight;
    kept.bottom = fPreviousBottom;
    fCheckpointTotal += bytes;
}

GIFReader::Area GIFReader::PreviousArea() const
{
    return Area{std::max(fPreviousLeft, 0), std::max(fPreviousTop, 0), std::min(fPreviousRight, fComposite.fWidth - 1),
                std::min(fPreviousBottom, fComposite.fHeight - 1)};
}

// Only the page's own area changes under it, so only that area is kept: a page
// the size of a pixel on a large screen costs a pixel, not the screen.
void GIFReader::SaveUnderPage()
{
    const Area area = PreviousArea();
    if (area.left > area.right || area.top > area.bottom ||
        fSaved.Initialize(area.right - area.left + 1, area.bottom - area.top + 1, 32) != PF_BaseImage::kOK) {
        fSaved.Free();
        return;
    }
    for (int y = 0; y < fSaved.fHeight; ++y)
        std::copy_n(fComposite.PixelAddress(area.left, area.top + y), fSaved.fWidth * 4, fSaved.PixelAddress(0, y));
}

void GIFReader::Dispose()
{
    const Area area = PreviousArea();
    if (fPreviousDisposal == kDisposeBackground) {
        for (int y = area.top; y <= area.bottom; ++y) {
            if (area.left <= area.right)
                std::fill_n(fComposite.PixelAddress(area.left, y), (area.right - area.left + 1) * 4, uint8_t{0});
        }
    } else if (fPreviousDisposal == kDisposePrevious && fSaved.fPixels) {
        for (int y = 0; y < fSaved.fHeight; ++y)
            std::copy_n(fSaved.PixelAddress(0, y), fSaved.fWidth * 4, fComposite.PixelAddress(area.left, area.top + y));
    }
}

void GIFReader::ReadFrameInternal(int page)
{
    if (page == 0) {
        PF_ImageOps::Clear(&fComposite, rgb_color{0, 0, 0, 0});
        fPreviousDisposal = kDisposeKeep;
    } else {
        Dispose();
    }
    DrawPage(page);
    ++fPagesDrawn;
    fCurrentFrame = page;
    if (fKeepsCheckpoints && page % fCheckpointInterval == 0)
        KeepCheckpoint(page);
}

bool GIFReader::DrawPage(int page)
{
    LockedPage locked(fMultiBitmap, page);
    if (!locked.Get())
        return false;
    FIBITMAP* raw = locked.Get();
    const int width = static_cast<int>(FreeImage_GetWidth(raw));
    const int height = static_cast<int>(FreeImage_GetHeight(raw));
    // A GIF places its pages at unsigned 16-bit offsets: a page past x 32767 of
    // a wide screen lies there, not left of the canvas.
    const int left = ShortTag(raw, "FrameLeft", 0);
    const int top = ShortTag(raw, "FrameTop", 0);
    const void* disposalTag = TagValue(raw, "DisposalMethod");
    const uint8_t disposal = disposalTag ? *static_cast<const uint8_t*>(disposalTag) : kDisposeKeep;
    fPreviousDisposal = disposal >= kDisposeKeep && disposal <= kDisposePrevious ? disposal : kDisposeKeep;
    fPreviousLeft = left;
    fPreviousTop = top;
    fPreviousRight = left + width - 1;
    fPreviousBottom = top + height - 1;
    if (fPreviousDisposal == kDisposePrevious)
        SaveUnderPage();
    // Through 32 bits per pixel first: that conversion applies the transparency table.
    Bitmap converted(FreeImage_ConvertTo32Bits(raw));
    PF_BaseImage pixels;
    if (!converted || pixels.Initialize(width, height, 32) != PF_BaseImage::kOK)
        return false;
    FreeImage_ConvertToRawBits(pixels.fPixels, converted.get(), pixels.fRowBytes, 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    // GIF pixels are either transparent or opaque: an opaque one replaces the
    // canvas pixel, a transparent one leaves it. A page is cut to the canvas,
    // even one larger than it.
    for (int y = std::max(0, -top); y < height && top + y < fComposite.fHeight; ++y) {
        const uint8_t* p = pixels.PixelAddress(0, y);
        for (int x = std::max(0, -left); x < width && left + x < fComposite.fWidth; ++x) {
            const uint8_t* bgra = p + x * 4;
            if (bgra[3] == 0)
                continue;
            uint8_t* out = fComposite.PixelAddress(left + x, top + y);
            out[0] = 255;
            out[1] = bgra[2];
            out[2] = bgra[1];
            out[3] = bgra[0];
        }
    }
    return true;
}
