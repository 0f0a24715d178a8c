#include "pf_animgifwriter.h"

#include "pf_imageops.h"
#include "pf_siblingtemporaryfile_p.h"

#include <FreeImage.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kMaxColors = 256;
constexpr uint8_t kOpaqueFrom = 128;
constexpr size_t kNearestSlots = 1 << 16;
constexpr int kLongestDelay = 65535;  // hundredths of a second, as a GIF page holds them

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

uint32_t RGBOf(const uint8_t* pixel)
{
    return (uint32_t(pixel[1]) << 16) | (uint32_t(pixel[2]) << 8) | pixel[3];
}

rgb_color ColorOfEntry(uint32_t word)
{
    return rgb_color{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                     static_cast<uint8_t>(word >> 24), 255};
}

void SetTag(FIBITMAP* bitmap, const char* key, FREE_IMAGE_MDTYPE type, DWORD count, DWORD length, const void* value)
{
    FITAG* tag = FreeImage_CreateTag();
    if (!tag)
        return;
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagType(tag, type);
    FreeImage_SetTagCount(tag, count);
    FreeImage_SetTagLength(tag, length);
    FreeImage_SetTagValue(tag, value);
    FreeImage_SetMetadata(FIMD_ANIMATION, bitmap, key, tag);
    FreeImage_DeleteTag(tag);
}

// Greys, then ramps of blue, red and green, then colours of the 6-level cube.
void FallbackColors(rgb_color* colors)
{
    for (int i = 0; i < 32; ++i)
        colors[i] = rgb_color{uint8_t(8 * i), uint8_t(8 * i), uint8_t(8 * i), 255};
    const uint8_t blues[10] = {0xFF, 0xE5, 0xCC, 0xB3, 0x9A, 0x81, 0x69, 0x50, 0x37, 0x1E};
    const uint8_t ramp[10] = {0xFF, 0xE4, 0xCB, 0xB2, 0x99, 0x80, 0x69, 0x50, 0x37, 0x1E};
    for (int i = 0; i < 10; ++i) {
        colors[32 + i] = rgb_color{0, 0, blues[i], 255};
        colors[42 + i] = rgb_color{ramp[i], 0, 0, 255};
        colors[52 + i] = rgb_color{0, ramp[i], 0, 255};
    }
    const uint8_t levels[6] = {0xFF, 0xCB, 0x98, 0x66, 0x33, 0x00};
    int slot = 62;
    for (uint8_t r : levels)
        for (uint8_t g : levels)
            for (uint8_t b : levels) {
                if (slot == 63)
                    colors[slot++] = rgb_color{0xFF, 0xFF, 0xFF, 255};
                const bool white = r == 0xFF && g == 0xFF && b == 0xFF;
                if (!white && slot < 255)
                    colors[slot++] = rgb_color{r, g, b, 255};
            }
    colors[255] = rgb_color{0xFF, 0xFF, 0xFF, 255};
}

}  // namespace

PF_AnimGIFWriter::PF_AnimGIFWriter() = default;

PF_AnimGIFWriter::~PF_AnimGIFWriter()
{
    Finish();
}

int PF_AnimGIFWriter::CreateAnimatedGIF(const char* path)
{
    if (!path)
        return kErrUnwritable;
    // Nothing is written over the target until the GIF is complete.
    fTarget = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    auto temporary = std::make_unique<PFi_SiblingTemporaryFile>(fTarget);
    if (!temporary->IsOpen()) {
        fFailure = errno;  // a folder that is gone or is a file
        return kErrUnwritable;
    }
    // FreeImage writes the pages to a spool file named after the file it is
    // given, and moves that over it: the companion's name makes the spool file
    // this writer's own ("<temporary>.fispool"), where the temporary's own name
    // would give every writer in the folder the same ".fispool".
    fMultiBitmap = FreeImage_OpenMultiBitmap(FIF_GIF, temporary->CompanionPath("gif").c_str(), TRUE, FALSE, FALSE, 0);
    if (!fMultiBitmap)
        return kErrUnwritable;
    fPath = path;
    fTemporary = std::move(temporary);
    fFrameCount = fPagesWritten = 0;
    fTooLarge = false;
    fElapsedSeconds = 0.0;
    fCentisecondsWritten = 0;
    return kOK;
}

void PF_AnimGIFWriter::PaletteFromFrame(const PF_image* first, int colors)
{
    Bitmap bitmap(FreeImage_Allocate(fWidth, fHeight, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!bitmap)
        return;
    for (int y = 0; y < fHeight; ++y) {
        uint8_t* out = FreeImage_GetScanLine(bitmap.get(), fHeight - 1 - y);  // bottom-up rows
        const uint8_t* in = first->PixelAddress(0, y);
        for (int x = 0; x < fWidth; ++x, in += 4, out += 3) {
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
        }
    }
    // Two colours with the last kept for transparency leave one to choose; the
    // quantiser makes no fewer than two, and the first of them is the one used.
    const int wanted = std::max(colors - (fTransparent ? 1 : 0), 2);
    Bitmap quantised(FreeImage_ColorQuantizeEx(bitmap.get(), FIQ_WUQUANT, wanted, 0, nullptr));
    if (!quantised)
        return;
    const RGBQUAD* palette = FreeImage_GetPalette(quantised.get());
    const int used = std::min<int>(static_cast<int>(FreeImage_GetColorsUsed(quantised.get())), colors);
    rgb_color chosen[kMaxColors];
    for (int i = 0; i < kMaxColors; ++i) {
        const RGBQUAD& entry = palette[i < used ? i : 0];
        chosen[i] = rgb_color{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 255};
    }
    fPalette.InitializeFromColors(colors, chosen);
}

// A frame of few colours keeps them all: quantising would move some of them.
bool PF_AnimGIFWriter::PaletteOfExactColors(const PF_image* first, int colors)
{
    const size_t room = static_cast<size_t>(colors - (fTransparent ? 1 : 0));
    std::unordered_set<uint32_t> seen;
    std::vector<rgb_color> chosen;
    for (int y = 0; y < fHeight; ++y) {
        const uint8_t* p = first->PixelAddress(0, y);
        for (int x = 0; x < fWidth; ++x, p += 4) {
            if ((fTransparent && p[0] < kOpaqueFrom) || !seen.insert(RGBOf(p)).second)
                continue;
            if (chosen.size() == room)
                return false;
            chosen.push_back(rgb_color{p[1], p[2], p[3], 255});
        }
    }
    if (chosen.empty())
        return false;
    chosen.resize(kMaxColors, chosen[0]);
    fPalette.InitializeFromColors(colors, chosen.data());
    return true;
}

void PF_AnimGIFWriter::PaletteFromText(int colors)
{
    const std::string text(fPaletteText.Buffer());
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == '|')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    // A number outside 0..255, as a damaged settings file may hold, is the
    // nearest level rather than the level it would wrap round to.
    auto field = [&](size_t n) {
        const long value = n < fields.size() ? std::strtol(fields[n].c_str(), nullptr, 10) : 0;
        return static_cast<uint8_t>(std::clamp(value, 0L, 255L));
    };
    rgb_color chosen[kMaxColors];
    for (int i = 0; i < kMaxColors; ++i) {
        const size_t base = 1 + 4 * static_cast<size_t>(i < colors ? i : 0);
        chosen[i] = rgb_color{field(base), field(base + 1), field(base + 2), 255};
    }
    fPalette.InitializeFromColors(colors, chosen);
}

void PF_AnimGIFWriter::FallbackPalette()
{
    rgb_color colors[kMaxColors];
    FallbackColors(colors);
    fPalette.InitializeFromColors(kMaxColors, colors);
}

void PF_AnimGIFWriter::ChoosePalette(const PF_image* first)
{
    // The palette, its colour table and the transparency table have 256 entries.
    const int colors = std::min(fColors, kMaxColors);
    fPalette.Empty();
    if (colors >= 2) {
        if (!fPaletteText.IsEmpty())
            PaletteFromText(colors);
        else if (!PaletteOfExactColors(first, colors))
            PaletteFromFrame(first, colors);
    }
    if (fPalette.fCount < 2)
        FallbackPalette();
    fTransparentIndex = fTransparent ? fPalette.fCount - 1 : -1;
    fNearestKeys.assign(kNearestSlots, 0);
    fNearestIndices.assign(kNearestSlots, 0);
}

// The opaque palette entry nearest to the colour (the lower index on a tie),
// remembered in a table of recent colours.
uint8_t PF_AnimGIFWriter::NearestIndex(int r, int g, int b)
{
    const uint32_t key = 0x01000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    const size_t slot = ((key * 2654435761u) >> 16) & (kNearestSlots - 1);
    if (fNearestKeys[slot] == key)
        return fNearestIndices[slot];
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < fPalette.fCount; ++i) {
        if (i == fTransparentIndex)
            continue;
        const rgb_color c = ColorOfEntry(fPalette.fColors[i]);
        const int dr = r - c.r, dg = g - c.g, db = b - c.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    fNearestKeys[slot] = key;
    fNearestIndices[slot] = static_cast<uint8_t>(std::max(best, 0));
    return fNearestIndices[slot];
}

// Every pixel to its palette entry; transparent pixels to the transparent entry.
// With dithering, the error of each choice is spread to the pixels still to come
// (7/16 right, 3/16, 5/16 and 1/16 below), except where the palette holds the
// pixel's own colour: that entry is taken and the error ends there, so flat areas
// of an exact colour stay clean.
void PF_AnimGIFWriter::MapFrame(const PF_image* image)
{
    const size_t width = static_cast<size_t>(fWidth);
    std::vector<int> error, nextError;
    if (fDither) {
        error.assign(3 * (width + 2), 0);
        nextError.assign(3 * (width + 2), 0);
    }
    for (int y = 0; y < fHeight; ++y) {
        const uint8_t* p = image->PixelAddress(0, y);
        uint8_t* out = fCurFrame.PixelAddress(0, y);
        for (size_t x = 0; x < width; ++x, p += 4) {
            if (fTransparentIndex >= 0 && p[0] < kOpaqueFrom) {
                out[x] = static_cast<uint8_t>(fTransparentIndex);
                continue;
            }
            const uint8_t exact = NearestIndex(p[1], p[2], p[3]);
            const rgb_color exactColor = ColorOfEntry(fPalette.fColors[exact]);
            if (!fDither || (exactColor.r == p[1] && exactColor.g == p[2] && exactColor.b == p[3])) {
                out[x] = exact;
                continue;
            }
            int* carried = &error[3 * (x + 1)];
            int wanted[3];
            for (int c = 0; c < 3; ++c)
                wanted[c] = std::clamp(p[c + 1] + carried[c] / 16, 0, 255);
            out[x] = NearestIndex(wanted[0], wanted[1], wanted[2]);
            const rgb_color chosen = ColorOfEntry(fPalette.fColors[out[x]]);
            const int got[3] = {chosen.r, chosen.g, chosen.b};
            for (int c = 0; c < 3; ++c) {
                const int e = wanted[c] - got[c];
                carried[3 + c] += 7 * e;
                nextError[3 * x + c] += 3 * e;
                nextError[3 * (x + 1) + c] += 5 * e;
                nextError[3 * (x + 2) + c] += e;
            }
        }
        if (fDither) {
            error.swap(nextError);
            std::fill(nextError.begin(), nextError.end(), 0);
        }
    }
}

bool PF_AnimGIFWriter::ChangedRect(int* left, int* top, int* right, int* bottom) const
{
    *left = fWidth;
    *top = fHeight;
    *right = *bottom = -1;
    for (int y = 0; y < fHeight; ++y) {
        const uint8_t* now = fCurFrame.PixelAddress(0, y);
        const uint8_t* before = fPrevFrame.PixelAddress(0, y);
        for (int x = 0; x < fWidth; ++x) {
            if (now[x] == before[x])
                continue;
            *left = std::min(*left, x);
            *right = std::max(*right, x);
            *top = std::min(*top, y);
            *bottom = std::max(*bottom, y);
        }
    }
    if (*right < 0) {
        *left = *top = *right = *bottom = 0;
        return false;
    }
    if ((*right - *left + 1) % 2 != 0) {
        if (*right < fWidth - 1)
            ++*right;
        else if (*left > 0)
            --*left;
    }
    *right = std::min(*right, fWidth - 1);
    return true;
}

void PF_AnimGIFWriter::AddFrame(const PF_image* image, float seconds)
{
    if (!fMultiBitmap || !image || image->fBytesPerPixel != 4 || fTooLarge)
        return;
    if (fFrameCount == 0) {
        fWidth = image->fWidth;
        fHeight = image->fHeight;
        // Written, the sides would wrap and the GIF claim another size.
        fTooLarge = fWidth > kLargestSide || fHeight > kLargestSide;
        if (fTooLarge)
            return;
        if (fPrevFrame.Initialize(fWidth, fHeight, 8) != PF_BaseImage::kOK)
            return;
        ChoosePalette(image);
    }
    if (image->fWidth != fWidth || image->fHeight != fHeight)
        return;
    if (fCurFrame.Initialize(fWidth, fHeight, 8) != PF_BaseImage::kOK || !fPrevFrame.fPixels)
        return;
    MapFrame(image);
    const int milliseconds = 10 * NextDelayCentiseconds(seconds);
    int left = 0, top = 0, right = fWidth - 1, bottom = fHeight - 1;
    if (fFrameCount > 0 && fDiffFrames)
        ChangedRect(&left, &top, &right, &bottom);
    if (AppendPage(left, top, right, bottom, milliseconds))
        ++fPagesWritten;
    if (fDiffFrames && fTransparent) {
        for (int y = 0; y < fHeight; ++y)
            std::memset(fPrevFrame.PixelAddress(0, y), fTransparentIndex, static_cast<size_t>(fWidth));
    } else {
        PF_ImageOps::Blit(&fCurFrame, &fPrevFrame, 0, 0);
    }
    ++fFrameCount;
}

// A GIF holds its delays in whole hundredths of a second. Each page gets the
// hundredths that bring the pages' total nearest the frames' own total, so the
// rounding is spread over the pages (4, 4, 5, ... at 24 frames a second) and
// the animation keeps the document's time instead of drifting by a fraction
// of a hundredth on every page. A delay holds at most 65535 hundredths: a
// longer frame shows for that long, and the time the page cannot hold is not
// made up on the pages after it.
int PF_AnimGIFWriter::NextDelayCentiseconds(float seconds)
{
    constexpr double kLongestSeconds = kLongestDelay / 100.0;
    fElapsedSeconds += seconds >= 0.02f ? std::min(static_cast<double>(seconds), kLongestSeconds) : 0.02;
    const long long total = std::llround(fElapsedSeconds * 100.0);
    const long long delay = total - fCentisecondsWritten;
    fCentisecondsWritten = total;
    return static_cast<int>(std::min(delay, static_cast<long long>(kLongestDelay)));
}

bool PF_AnimGIFWriter::AppendPage(int left, int top, int right, int bottom, int milliseconds)
{
    const int width = right - left + 1, height = bottom - top + 1;
    Bitmap page(FreeImage_Allocate(width, height, 8));
    if (!page)
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(FreeImage_GetScanLine(page.get(), height - 1 - y), fCurFrame.PixelAddress(left, top + y),
                    static_cast<size_t>(width));
    RGBQUAD* palette = FreeImage_GetPalette(page.get());
    RGBQUAD global[kMaxColors];
    for (int i = 0; i < kMaxColors; ++i) {
        const rgb_color color = ColorOfEntry(fPalette.fColors[i]);
        palette[i] = global[i] = RGBQUAD{color.b, color.g, color.r, 0};
    }
    // A GIF's colour table holds a power of two of entries, and the library
    // cuts a palette of any other count down to one: a count a settings file
    // gives (3, 100) would lose the entries past the cut, the transparent one
    // among them. The table is filled out with the palette's spare entries.
    const int colors = static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(fPalette.fCount, 2))));
    if (fTransparent && fTransparentIndex >= 0) {
        BYTE table[kMaxColors];
        std::fill_n(table, kMaxColors, BYTE{255});
        table[fTransparentIndex] = 0;
        FreeImage_SetTransparencyTable(page.get(), table, colors);
    }
    FreeImage_SetMetadata(FIMD_ANIMATION, page.get(), nullptr, nullptr);
    const DWORD time = static_cast<DWORD>(milliseconds);
    const BYTE disposal = fTransparent ? 2 : 1;
    const BYTE noLocal = 1;
    SetTag(page.get(), "FrameTime", FIDT_LONG, 1, 4, &time);
    SetTag(page.get(), "DisposalMethod", FIDT_BYTE, 1, 1, &disposal);
    if (fFrameCount == 0) {
        const DWORD loop = 0;
        SetTag(page.get(), "Loop", FIDT_LONG, 1, 4, &loop);
        SetTag(page.get(), "GlobalPalette", FIDT_PALETTE, static_cast<DWORD>(colors), static_cast<DWORD>(colors * 4),
               global);
    }
    SetTag(page.get(), "NoLocalPalette", FIDT_BYTE, 1, 1, &noLocal);
    if (fFrameCount > 0 && fDiffFrames) {
        const WORD frameLeft = static_cast<WORD>(left), frameTop = static_cast<WORD>(top);
        SetTag(page.get(), "FrameLeft", FIDT_SHORT, 1, 2, &frameLeft);
        SetTag(page.get(), "FrameTop", FIDT_SHORT, 1, 2, &frameTop);
    }
    FreeImage_AppendPage(fMultiBitmap, page.get());
    return true;
}

int PF_AnimGIFWriter::Finish()
{
    errno = 0;  // the cause of a write that fails, for Failure()
    if (!fMultiBitmap)
        return kErrUnwritable;
    const std::string built = fTemporary->CompanionPath("gif");
    bool written = FreeImage_CloseMultiBitmap(fMultiBitmap, 0) != FALSE && !fTooLarge;
    fMultiBitmap = nullptr;
    // FreeImage does not report every failed write: read the pages back.
    if (written) {
        FIMULTIBITMAP* check = FreeImage_OpenMultiBitmap(FIF_GIF, built.c_str(), FALSE, TRUE, FALSE, 0);
        written = check && FreeImage_GetPageCount(check) == fPagesWritten;
        if (check)
            FreeImage_CloseMultiBitmap(check, 0);
    }
    written = written && fTemporary->MoveCompanionOver(built, fTarget);
    fFailure = written ? 0 : fTooLarge ? EFBIG : errno;
    if (!written)
        RemovePages();
    fTemporary.reset();
    return written ? kOK : kErrUnwritable;
}

// The built GIF and the library's spool, which stays behind when the library
// cannot move it over the built file.
void PF_AnimGIFWriter::RemovePages() const
{
    std::remove(fTemporary->CompanionPath("gif").c_str());
    std::remove(fTemporary->CompanionPath("fispool").c_str());
}

void PF_AnimGIFWriter::Abandon()
{
    if (!fMultiBitmap)
        return;
    (void)FreeImage_CloseMultiBitmap(fMultiBitmap, 0);
    fMultiBitmap = nullptr;
    RemovePages();
    fTemporary.reset();
}
