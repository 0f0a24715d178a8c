// Reduction of 32-bit images to 16, 15 and 8 bits.
#include "pf_imageops.h"

#include "pf_imageops_p.h"
#include "pf_palette.h"

#include <algorithm>
#include <cstdlib>  // random(): the noise is drawn once from the standard generator
#include <mutex>
#include <vector>

using namespace pf_imageops_detail;

namespace {

constexpr int kNoiseCount = 370;
constexpr uint8_t kOpaqueFrom = 128;

bool gNumDither = false;
// Filled once by the first NoiseCursor and only read after that, so cursors on several threads
// share it without a lock.
int32_t gDither16[kNoiseCount];

// Noise values 0 to 7, the same sequence for every call.
class NoiseCursor {
public:
    // std::call_once makes constructors on other threads wait until the table is full, so no
    // cursor reads a half-filled one.
    NoiseCursor()
    {
        static std::once_flag filled;
        std::call_once(filled, [] {
            // random() returns 0 to 2^31 - 1, so the quotient stays below 1 and the cut product
            // below 8: a draw of 1073741824 gives 0.5 and stores 4.
            for (int32_t& n : gDither16)
                n = static_cast<int32_t>(static_cast<double>(random()) / 2147483648.0 * 8.0);
            gNumDither = true;
        });
    }
    int Next()
    {
        const int n = gDither16[fIndex];
        fIndex = fIndex + 1 == kNoiseCount ? 0 : fIndex + 1;
        return n;
    }

private:
    int fIndex = 0;
};

// dst can take every pixel of a 32-bit src at the given bytes per pixel, and the
// two do not share a buffer.
bool CanReduce(const PF_image* src, const PF_image* dst, int dstBytesPerPixel)
{
    // A larger dst is accepted; its extra columns and rows keep their contents.
    return Is32(src) && IsAddressable(dst) && dst->fBytesPerPixel == dstBytesPerPixel &&
           dst->fWidth >= src->fWidth && dst->fHeight >= src->fHeight && dst->fPixels != src->fPixels;
}

template <typename PackFn>
void Dither16(const PF_image* src, const PF_image* dst, PackFn pack)
{
    if (!CanReduce(src, dst, 2))
        return;
    NoiseCursor noise;
    for (int y = 0; y < src->fHeight; ++y) {
        const uint8_t* s = Row(src, y);
        uint8_t* d = Row(dst, y);
        for (int x = 0; x < src->fWidth; ++x, s += 4, d += 2) {
            // Noise added before the low bits are cut turns the lost fraction into a mix of two
            // levels: red 100 gives level 12 with noise 0 to 3 and level 13 with 4 to 7. Without
            // the limit, 250 + 7 = 257 would give level 32 and carry into the neighbouring field.
            const int r = std::min(255, s[1] + noise.Next());
            const int g = std::min(255, s[2] + noise.Next());
            const int b = std::min(255, s[3] + noise.Next());
            const int v = pack(r, g, b, s[0]);
            // The low byte goes first whatever the byte order of the host.
            d[0] = static_cast<uint8_t>(v & 0xFF);
            d[1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

int Red(uint32_t c)
{
    return (c >> 8) & 0xFF;
}
int Green(uint32_t c)
{
    return (c >> 16) & 0xFF;
}
int Blue(uint32_t c)
{
    return (c >> 24) & 0xFF;
}

// Error diffusion state: the current and the next row's channels with the
// errors spread into them so far.
class DiffusionRows {
public:
    // Each row holds three planes, red, green then blue, with channel c of column x at c * width +
    // x.
    explicit DiffusionRows(int width) : fWidth(width), fCurrent(3 * size_t(width)), fNext(3 * size_t(width)) {}

    void Load(std::vector<int>& rows, const uint8_t* pixels)
    {
        for (int x = 0; x < fWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rows[size_t(c) * fWidth + x] = pixels[x * 4 + c + 1];
    }
    void Start(const uint8_t* row0, const uint8_t* row1)
    {
        Load(fCurrent, row0);
        Load(fNext, row1);
    }
    // The swap must come first: it makes the row that has collected errors current, and Load then
    // overwrites only the finished row.
    void Advance(const uint8_t* nextRow)
    {
        fCurrent.swap(fNext);
        Load(fNext, nextRow);
    }
    // The column is not checked: x = width would land in the next channel's plane, so callers stay
    // within 0 to width - 1.
    int& Current(int c, int x) { return fCurrent[size_t(c) * fWidth + x]; }
    int& Next(int c, int x) { return fNext[size_t(c) * fWidth + x]; }

private:
    int fWidth;
    std::vector<int> fCurrent;
    std::vector<int> fNext;
};

class PaletteReducer {
public:
    PaletteReducer(const PF_palette& palette, bool dither, int transparentIndex)
        : fPalette(palette), fDither(dither), fTransparent(transparentIndex)
    {
    }

    void Run(const PF_image* src, const PF_image* dst)
    {
        const int w = src->fWidth;
        const int h = src->fHeight;
        DiffusionRows rows(fDither ? w : 0);
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = Row(src, y);
            // The last row loads nothing, since no row follows it; IndexFor uses noise there and
            // leaves the stale buffers alone.
            if (fDither && y + 1 < h) {
                if (y == 0)
                    rows.Start(s, Row(src, 1));
                else
                    rows.Advance(Row(src, y + 1));
            }
            uint8_t* d = Row(dst, y);
            for (int x = 0; x < w; ++x)
                d[x] = IndexFor(s + x * 4, x, y, w, h, rows);
        }
    }

private:
    uint8_t Lookup(int r, int g, int b) const
    {
        return fPalette.fInverse[PF_palette::CellOf(uint8_t(r), uint8_t(g), uint8_t(b))];
    }

    // Floyd-Steinberg diffusion: 7/16 of the error goes right, 3/16, 5/16 and 1/16 to the row
    // below. It writes columns x - 1 to x + 1, so x must have a neighbour on both sides. The
    // shifts round down: an error of 20 spreads as 8, 3, 6 and 1, dropping 2.
    uint8_t Diffused(int x, DiffusionRows& rows) const
    {
        int v[3];
        // Collected errors can leave 0..255, and Lookup's byte casts would wrap 260 to 4, so the
        // values are limited first and the error is measured from the limited ones.
        for (int c = 0; c < 3; ++c)
            v[c] = rows.Current(c, x) = std::clamp(rows.Current(c, x), 0, 255);
        const uint8_t k = Lookup(v[0], v[1], v[2]);
        const uint32_t chosen = fPalette.fColors[k];
        const int e[3] = {v[0] - Red(chosen), v[1] - Green(chosen), v[2] - Blue(chosen)};
        for (int c = 0; c < 3; ++c) {
            rows.Current(c, x + 1) += (7 * e[c]) >> 4;
            rows.Next(c, x + 1) += e[c] >> 4;
            rows.Next(c, x) += (5 * e[c]) >> 4;
            rows.Next(c, x - 1) += (3 * e[c]) >> 4;
        }
        return k;
    }

    // One draw shifts all three channels alike, so the noise changes brightness rather than tint,
    // except where a channel reaches 255.
    uint8_t Noised(const uint8_t* s)
    {
        const int n = fNoise.Next();
        return Lookup(std::min(255, s[1] + n), std::min(255, s[2] + n), std::min(255, s[3] + n));
    }

    uint8_t IndexFor(const uint8_t* s, int x, int y, int w, int h, DiffusionRows& rows)
    {
        uint8_t index;
        // Diffusion needs neighbours left, right and below, so the first and last columns and the
        // last row take noise instead. Images under three columns or two rows use noise
        // throughout.
        if (!fDither)
            index = Lookup(s[1], s[2], s[3]);
        else if (x > 0 && x + 1 < w && y + 1 < h)
            index = Diffused(x, rows);
        else
            index = Noised(s);
        if (fTransparent >= 0) {
            // Returning here keeps the exact-colour step below from giving a transparent pixel a
            // colour index.
            if (s[0] < kOpaqueFrom)
                return static_cast<uint8_t>(fTransparent);
            if (index == fTransparent)
                index = 0;
        }
        if (fDither) {
            // A pixel whose colour the lookup finds exactly in the palette takes that entry
            // undithered, so flat areas of palette colours stay free of speckle. Errors already
            // spread to its neighbours remain.
            const uint8_t exact = Lookup(s[1], s[2], s[3]);
            const uint32_t c = fPalette.fColors[exact];
            if (exact != fTransparent && Red(c) == s[1] && Green(c) == s[2] && Blue(c) == s[3])
                index = exact;
        }
        return index;
    }

    const PF_palette& fPalette;
    bool fDither;
    int fTransparent;
    NoiseCursor fNoise;
};

}  // namespace

void PF_ImageOps::Dither32To16(const PF_image* src, const PF_image* dst, bool)
{
    // Packs 5-6-5 with red on top; alpha is ignored. White gives 63488 + 2016 + 31 = 65535.
    Dither16(src, dst, [](int r, int g, int b, int) { return ((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3); });
}

void PF_ImageOps::Dither32To15(const PF_image* src, const PF_image* dst, bool)
{
    Dither16(src, dst, [](int r, int g, int b, int a) {
        return ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3) + (a >= kOpaqueFrom ? 0x8000 : 0);
    });
}

void PF_ImageOps::Dither32To8(const PF_image* src, const PF_image* dst, bool dither, const PF_palette* palette,
                              int transparentIndex)
{
    if (!palette) {
        PF_Palette::SystemPalette();
        palette = &PF_Palette::gSysPalette;
    }
    if (!palette->fColors || !palette->fInverse || !CanReduce(src, dst, 1))
        return;
    // An index beyond the table could never be stored; treat it as no transparency.
    PaletteReducer reducer(*palette, dither, transparentIndex > 255 ? -1 : transparentIndex);
    reducer.Run(src, dst);
}

void PF_ImageOps::Dither32ToDepth(const PF_image* src, const PF_image* dst)
{
    // Any depth other than 8 or 15 goes to the 16-bit path, where CanReduce turns away a target
    // without two bytes per pixel.
    if (dst->fDepth == 8)
        Dither32To8(src, dst, true, nullptr, -1);
    else if (dst->fDepth == 15)
        Dither32To15(src, dst);
    else
        Dither32To16(src, dst);
}
