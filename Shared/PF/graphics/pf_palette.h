#pragma once
#include "pf_image.h"  // colours and the records adaptive palettes are read from

#include <cstdint>

// A table of up to 256 colours and the inverse table that maps any colour,
// reduced to 5 bits per channel, to the index of the nearest of them.
// Both arrays are allocated with malloc and released with free.
struct PF_palette {
    int32_t fCount = 0;            // number of meaningful colours
    uint32_t* fColors = nullptr;   // 256 colours in the 32-bit pixel layout; all filled
    uint8_t* fInverse = nullptr;   // 32768 indices, entry ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3)

    static constexpr int kEntries = 256;
    static constexpr int kInverseCells = 32768;

    static int CellOf(uint8_t r, uint8_t g, uint8_t b) { return ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3); }
};

// The palette object: owns the arrays of its record and builds them.
class PF_Palette : public PF_palette {
public:
    PF_Palette() = default;
    PF_Palette(const PF_Palette&) = delete;
    PF_Palette& operator=(const PF_Palette&) = delete;
    ~PF_Palette();

    // The shared 8-bit system palette: the 6 x 6 x 6 colour cube without its
    // black corner, ten levels each of red, green, blue and grey, then black.
    // Empty until SystemPalette() has run once.
    static PF_Palette gSysPalette;
    static bool gSysPaletteReady;
    // Builds gSysPalette and its inverse table on the first call. Safe from any
    // thread; the first call normally happens at start-up.
    static void SystemPalette();

    // Builds fInverse from all 256 colours, whatever fCount says; on equal
    // distance the lower index wins. Releases any previous inverse table.
    void FinishInitialize(bool unused = false);
    // Black, white, then up to `count` (limited to 2..254) colours found by median
    // cut among the pixels of image whose alpha is above 12.
    void InitializeAdaptive(const PF_image* image, int count, bool unused = false);
    // The given colours; the entries after them repeat the first. A count of 0
    // (or one outside 1..256) leaves the palette untouched.
    void InitializeFromColors(int count, const rgb_color* colors, bool unused = false);

    // Count 0 and no arrays.
    void Empty();

private:
    bool AllocateColors();
};
