#include "pf_palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

PF_Palette PF_Palette::gSysPalette;
bool PF_Palette::gSysPaletteReady = false;

namespace {

constexpr int kCellsPerAxis = 32;
constexpr int kFixedAdaptiveEntries = 2;  // black and white lead every adaptive palette
constexpr int kMinAdaptiveColors = 2;
constexpr int kMaxAdaptiveColors = PF_palette::kEntries - kFixedAdaptiveEntries;
constexpr uint8_t kIgnoredAlpha = 12;  // pixels this transparent do not vote
constexpr int kEmptyBoxSize = -2000000;

uint32_t PackColor(int r, int g, int b)
{
    return PF_image::PixelValue32({uint8_t(r), uint8_t(g), uint8_t(b), 255});
}

uint8_t Channel(uint32_t pixel, int channel)  // channel 0 red, 1 green, 2 blue
{
    return static_cast<uint8_t>(pixel >> (8 * (channel + 1)));
}

// The system palette's colours, as listed in the class comment.
void FillSystemColors(uint32_t* colors)
{
    static constexpr int kCubeLevels[6] = {255, 204, 153, 102, 51, 0};
    static constexpr int kRampLevels[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    constexpr int kCubeEntries = 215;
    for (int i = 0; i < kCubeEntries; ++i)
        colors[i] = PackColor(kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6], kCubeLevels[i % 6]);
    for (int k = 0; k < 10; ++k) {
        const int v = kRampLevels[k];
        colors[kCubeEntries + k] = PackColor(v, 0, 0);
        colors[kCubeEntries + 10 + k] = PackColor(0, v, 0);
        colors[kCubeEntries + 20 + k] = PackColor(0, 0, v);
        colors[kCubeEntries + 30 + k] = PackColor(v, v, v);
    }
    colors[255] = PackColor(0, 0, 0);
}

// Squared distances from one colour channel to the centres 8i + 4 of the 32
// cells of an axis, stepped by the difference of consecutive squares.
std::array<int, kCellsPerAxis> AxisDistances(int channel)
{
    std::array<int, kCellsPerAxis> squares{};
    int d = 4 - channel;
    int square = d * d;
    for (int i = 0; i < kCellsPerAxis; ++i) {
        squares[i] = square;
        square += 16 * d + 64;  // (d + 8)^2 - d^2
        d += 8;
    }
    return squares;
}

// Median-cut boxes of packed colours.
using Box = std::vector<uint32_t>;

struct BoxRanges {
    int range[3];  // red, green, blue
    int size;
    int channel;   // the channel the box is split on
};

// A channel is split on only when its range is strictly the largest; a tie for
// the largest range falls to blue.
int SplitChannelFor(const int range[3])
{
    if (range[0] > range[1] && range[0] > range[2])
        return 0;
    if (range[1] > range[0] && range[1] > range[2])
        return 1;
    return 2;
}

BoxRanges RangesOf(const Box& box)
{
    BoxRanges result{{0, 0, 0}, kEmptyBoxSize, 2};
    if (box.empty())
        return result;
    int lo[3] = {255, 255, 255};
    int hi[3] = {0, 0, 0};
    for (uint32_t pixel : box)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min<int>(lo[c], Channel(pixel, c));
            hi[c] = std::max<int>(hi[c], Channel(pixel, c));
        }
    for (int c = 0; c < 3; ++c)
        result.range[c] = hi[c] - lo[c];
    result.channel = SplitChannelFor(result.range);
    result.size = result.range[result.channel];
    return result;
}

// The smallest value whose cumulative count exceeds half the box.
int SplitThreshold(const Box& box, int channel)
{
    if (box.empty())
        return 128;
    size_t counts[256] = {};
    for (uint32_t pixel : box)
        ++counts[Channel(pixel, channel)];
    const size_t half = box.size() / 2;
    size_t cumulative = 0;
    int v = 0;
    for (; v < 255; ++v) {
        cumulative += counts[v];
        if (cumulative > half)
            break;
    }
    return std::min(v, 254);
}

void SplitBox(Box& from, Box& to, int channel)
{
    const int threshold = SplitThreshold(from, channel);
    Box kept;
    kept.reserve(from.size());
    for (auto it = from.rbegin(); it != from.rend(); ++it) {
        if (Channel(*it, channel) >= threshold)
            to.push_back(*it);
        else
            kept.push_back(*it);
    }
    from.swap(kept);
}

// The box with the greatest size; the first one on a tie.
int WidestBox(const std::vector<Box>& boxes, int used, int* channel)
{
    int best = 0;
    int bestSize = 0;
    for (int i = 0; i < used; ++i) {
        const BoxRanges ranges = RangesOf(boxes[i]);
        if (i == 0 || ranges.size > bestSize) {
            best = i;
            bestSize = ranges.size;
            *channel = ranges.channel;
        }
    }
    return best;
}

uint8_t RoundedMean(uint64_t sum, size_t count)
{
    const float mean = static_cast<float>(sum) / static_cast<float>(count);
    return static_cast<uint8_t>(std::min(255, static_cast<int>(mean + 0.5f)));
}

uint32_t AverageColor(const Box& box)
{
    if (box.empty())
        return PackColor(0, 0, 0);
    uint64_t sums[3] = {};
    for (uint32_t pixel : box)
        for (int c = 0; c < 3; ++c)
            sums[c] += Channel(pixel, c);
    return PackColor(RoundedMean(sums[0], box.size()), RoundedMean(sums[1], box.size()),
                     RoundedMean(sums[2], box.size()));
}

// The image's visible pixels, read in its own layout (8-bit images through the
// system palette), so no depth can lead the reader outside the buffer.
Box VisiblePixels(const PF_image& image)
{
    Box pixels;
    if (!image.fPixels)
        return pixels;
    const uint32_t* palette = nullptr;
    if (image.fDepth == 8) {
        PF_Palette::SystemPalette();
        palette = PF_Palette::gSysPalette.fColors;
    }
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            rgb_color c;
            if (!image.ReadColor(x, y, &c, palette))
                return pixels;
            if (c.a > kIgnoredAlpha)
                pixels.push_back(PackColor(c.r, c.g, c.b));
        }
    return pixels;
}

}  // namespace

PF_Palette::~PF_Palette()
{
    Empty();
}

void PF_Palette::Empty()
{
    fCount = 0;
    std::free(fColors);
    std::free(fInverse);
    fColors = nullptr;
    fInverse = nullptr;
}

bool PF_Palette::AllocateColors()
{
    fColors = static_cast<uint32_t*>(std::malloc(kEntries * sizeof(uint32_t)));
    return fColors != nullptr;
}

void PF_Palette::SystemPalette()
{
    // The ready flag is set only once the table is complete, and a concurrent
    // first call waits here instead of reading a half-built table.
    static std::once_flag built;
    std::call_once(built, [] {
        gSysPalette.Empty();
        if (!gSysPalette.AllocateColors())
            return;
        gSysPalette.fCount = kEntries;
        FillSystemColors(gSysPalette.fColors);
        gSysPalette.FinishInitialize();
        gSysPaletteReady = true;
    });
}

void PF_Palette::FinishInitialize(bool)
{
    std::free(fInverse);
    fInverse = nullptr;
    if (!fColors)
        return;
    std::vector<int> best(kInverseCells, 0);
    fInverse = static_cast<uint8_t*>(std::malloc(kInverseCells));
    if (!fInverse)
        return;
    // Colours are visited in index order and replace a cell only when strictly
    // nearer, so the lower index wins a tie.
    for (int i = 0; i < kEntries; ++i) {
        const uint32_t c = fColors[i];
        const auto dr = AxisDistances(Channel(c, 0));
        const auto dg = AxisDistances(Channel(c, 1));
        const auto db = AxisDistances(Channel(c, 2));
        int cell = 0;
        for (int r = 0; r < kCellsPerAxis; ++r)
            for (int g = 0; g < kCellsPerAxis; ++g) {
                const int drg = dr[r] + dg[g];
                for (int b = 0; b < kCellsPerAxis; ++b, ++cell) {
                    const int d = drg + db[b];
                    if (i == 0 || d < best[cell]) {
                        best[cell] = d;
                        fInverse[cell] = static_cast<uint8_t>(i);
                    }
                }
            }
    }
}

void PF_Palette::InitializeAdaptive(const PF_image* image, int count, bool)
{
    Empty();
    const int n = std::clamp(count, kMinAdaptiveColors, kMaxAdaptiveColors);
    std::vector<Box> boxes(n);
    if (image)
        boxes[0] = VisiblePixels(*image);
    for (int used = 1; used < n; ++used) {
        int channel = 2;
        const int widest = WidestBox(boxes, used, &channel);
        SplitBox(boxes[widest], boxes[used], channel);
    }
    if (!AllocateColors())
        return;
    fColors[0] = PackColor(0, 0, 0);
    fColors[1] = PackColor(255, 255, 255);
    for (int i = 0; i < n; ++i)
        fColors[kFixedAdaptiveEntries + i] = AverageColor(boxes[i]);
    for (int i = kFixedAdaptiveEntries + n; i < kEntries; ++i)
        fColors[i] = fColors[0];
    fCount = n + kFixedAdaptiveEntries;
    FinishInitialize();
}

void PF_Palette::InitializeFromColors(int count, const rgb_color* colors, bool)
{
    if (count < 1 || count > kEntries || !colors)
        return;
    Empty();
    if (!AllocateColors())
        return;
    fCount = count;
    for (int i = 0; i < count; ++i)
        fColors[i] = PF_image::PixelValue32(colors[i]);
    for (int i = count; i < kEntries; ++i)
        fColors[i] = fColors[0];
    FinishInitialize();
}
