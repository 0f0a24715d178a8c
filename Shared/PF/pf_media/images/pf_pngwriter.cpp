#include "pf_pngwriter.h"

#include "pf_image.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A fast level: on rows under their best filter it still gives rendered frames
// about a third smaller than zlib's default level gives them unfiltered.
constexpr int kDeflateLevel = 2;
constexpr int kChannels = 4;
// Zero bytes before each row: the left neighbours of its first pixel, so that
// the filters need no case for the image's edge.
constexpr size_t kLead = 16;

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kFilterCount };

using Bytes = uint8_t __attribute__((vector_size(16)));
using SignedBytes = int8_t __attribute__((vector_size(16)));
using HalfBytes = uint8_t __attribute__((vector_size(8)));
using Words = int16_t __attribute__((vector_size(16)));
using Counts = uint32_t __attribute__((vector_size(16)));

Bytes Load(const uint8_t* p)
{
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(uint8_t* p, Bytes v)
{
    std::memcpy(p, &v, sizeof v);
}

// (a + b) / 2 rounded down, without leaving eight bits.
Bytes Average(Bytes a, Bytes b)
{
    return (a & b) + ((a ^ b) >> 1);
}

Words Abs(Words v)
{
    return v < 0 ? -v : v;
}

Words Low(Bytes v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7), Words);
}

Words High(Bytes v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15), Words);
}

// The neighbour (left a, above b, above left c) nearest to a + b - c, ties
// going to a, then b; eight bytes at a time.
HalfBytes PaethHalf(Words a, Words b, Words c)
{
    const Words pa = Abs(b - c);
    const Words pb = Abs(a - c);
    const Words pc = Abs(a + b - c - c);
    return __builtin_convertvector(((pa <= pb) & (pa <= pc)) ? a : (pb <= pc ? b : c), HalfBytes);
}

Bytes Paeth(Bytes a, Bytes b, Bytes c)
{
    const HalfBytes low = PaethHalf(Low(a), Low(b), Low(c));
    const HalfBytes high = PaethHalf(High(a), High(b), High(c));
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

uint8_t PaethByte(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The size of the filtered bytes read as signed numbers: the usual measure of
// how well a filter predicts a row. Summed in four lanes.
Counts Magnitudes(Bytes v)
{
    const Bytes negated = Bytes{} - v;
    const Bytes m = reinterpret_cast<SignedBytes>(v) < 0 ? negated : v;
    const Words sums = Low(m) + High(m);
    return __builtin_convertvector(__builtin_shufflevector(sums, sums, 0, 1, 2, 3), Counts) +
           __builtin_convertvector(__builtin_shufflevector(sums, sums, 4, 5, 6, 7), Counts);
}

uint64_t Total(Counts counts)
{
    return uint64_t(counts[0]) + counts[1] + counts[2] + counts[3];
}

int Magnitude(uint8_t v)
{
    return std::abs(static_cast<int8_t>(v));
}

// One row filtered every way; the best goes out.
class RowFilter {
public:
    explicit RowFilter(size_t rowBytes)
        : fBytes(rowBytes), fRows(kFilterCount * rowBytes), fLines(2 * (kLead + rowBytes), 0)
    {
    }

    // The row being filtered, to be filled with its r, g, b, a bytes.
    uint8_t* Current() { return fLines.data() + kLead + (fFlip ? kLead + fBytes : 0); }

    // Writes the filter type and the filtered current row to `out`; the current
    // row becomes the one above the next.
    void Emit(uint8_t* out)
    {
        const uint8_t* x = Current();
        const uint8_t* above = Above();
        uint64_t costs[kFilterCount] = {};
        FilterBlocks(x, above, costs);
        FilterTail(x, above, costs);
        const int best = static_cast<int>(std::min_element(costs, costs + kFilterCount) - costs);
        out[0] = static_cast<uint8_t>(best);
        std::memcpy(out + 1, best == kNone ? x : Row(best), fBytes);
        fFlip = !fFlip;
    }

private:
    uint8_t* Row(int filter) { return fRows.data() + static_cast<size_t>(filter) * fBytes; }
    const uint8_t* Above() const { return fLines.data() + kLead + (fFlip ? 0 : kLead + fBytes); }

    // Sixteen bytes (four pixels) at a time; the magnitudes are gathered in
    // 32-bit counters, emptied long before they could overflow.
    void FilterBlocks(const uint8_t* x, const uint8_t* above, uint64_t* costs)
    {
        const size_t blocks = fBytes / 16;
        Counts counts[kFilterCount] = {};
        for (size_t i = 0; i < blocks; ++i) {
            const size_t at = i * 16;
            const Bytes v = Load(x + at), a = Load(x + at - kChannels);
            const Bytes b = Load(above + at), c = Load(above + at - kChannels);
            const Bytes filtered[kFilterCount] = {v, v - a, v - b, v - Average(a, b), v - Paeth(a, b, c)};
            for (int f = 0; f < kFilterCount; ++f) {
                counts[f] += Magnitudes(filtered[f]);
                if (f != kNone)
                    Store(Row(f) + at, filtered[f]);
            }
            if ((i & 0xFFFFF) == 0xFFFFF || i + 1 == blocks)
                for (int f = 0; f < kFilterCount; ++f) {
                    costs[f] += Total(counts[f]);
                    counts[f] = Counts{};
                }
        }
    }

    void FilterTail(const uint8_t* x, const uint8_t* above, uint64_t* costs)
    {
        for (size_t at = fBytes / 16 * 16; at < fBytes; ++at) {
            const int a = x[at - kChannels], b = above[at], c = above[at - kChannels];
            const uint8_t filtered[kFilterCount] = {
                x[at],
                static_cast<uint8_t>(x[at] - a),
                static_cast<uint8_t>(x[at] - b),
                static_cast<uint8_t>(x[at] - (a + b) / 2),
                static_cast<uint8_t>(x[at] - PaethByte(a, b, c)),
            };
            for (int f = 0; f < kFilterCount; ++f) {
                costs[f] += static_cast<uint64_t>(Magnitude(filtered[f]));
                if (f != kNone)
                    Row(f)[at] = filtered[f];
            }
        }
    }

    size_t fBytes;
    std::vector<uint8_t> fRows;   // a filtered row per filter (the first unused)
    std::vector<uint8_t> fLines;  // the current row and the one above, each after kLead zeros
    bool fFlip = false;
};

// Our a, r, g, b pixels (b, g, r, a in a byte-reversed record) as r, g, b, a.
void ToRgba(const uint8_t* from, uint8_t* to, int width, bool reversed)
{
    for (int i = 0; i < width; ++i, from += 4, to += 4) {
        uint32_t v;
        std::memcpy(&v, from, 4);
        if (reversed)
            v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        else if constexpr (std::endian::native == std::endian::little)
            v = std::rotr(v, 8);
        else
            v = std::rotl(v, 8);
        std::memcpy(to, &v, 4);
    }
}

void PutBigEndian(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Writes a chunk at `at` in `file`; returns where the next one goes.
size_t PutChunk(std::vector<uint8_t>& file, size_t at, const char* type, const uint8_t* data, size_t length)
{
    uint8_t* chunk = file.data() + at;
    PutBigEndian(chunk, static_cast<uint32_t>(length));
    std::memcpy(chunk + 4, type, 4);
    if (length > 0)
        std::memcpy(chunk + 8, data, length);
    PutBigEndian(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, length + 4));
    return at + 12 + length;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A buffer that grows without clearing what it gets.
class Scratch {
public:
    uint8_t* Get(size_t size)
    {
        if (size > fSize) {
            fBytes.reset();
            fBytes = std::make_unique_for_overwrite<uint8_t[]>(size);
            fSize = size;
        }
        return fBytes.get();
    }

private:
    std::unique_ptr<uint8_t[]> fBytes;
    size_t fSize = 0;
};

// What encoding needs besides the image, kept by each thread from one file to
// the next: a sequence writes a frame's file on every render thread, and
// fresh buffers of a frame's size cost more to map and clear than the
// filtering does. Nothing here is shared between threads.
struct Workspace {
    Scratch filtered;
    Scratch compressed;
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor{libdeflate_alloc_compressor(kDeflateLevel)};
};

// The image's rows, each after its filter type, in `out`; their length in bytes.
size_t FilterRows(const PF_image& image, Scratch& out)
{
    const size_t rowBytes = static_cast<size_t>(image.fWidth) * kChannels;
    const bool reversed = image.IsByteReversed();
    const size_t stride = reversed ? rowBytes : static_cast<size_t>(image.fRowBytes);
    const size_t size = (rowBytes + 1) * static_cast<size_t>(image.fHeight);
    uint8_t* rows = out.Get(size);
    RowFilter filter(rowBytes);
    for (int y = 0; y < image.fHeight; ++y) {
        ToRgba(image.fPixels + stride * static_cast<size_t>(y), filter.Current(), image.fWidth, reversed);
        filter.Emit(rows + (rowBytes + 1) * static_cast<size_t>(y));
    }
    return size;
}

}  // namespace

bool PF_PngWriter::Encode(const PF_image& image, std::vector<uint8_t>* file)
{
    if (!image.fPixels || image.fDepth != 32 || image.fWidth < 1 || image.fHeight < 1)
        return false;
    try {
        thread_local Workspace workspace;
        if (!workspace.compressor)
            return false;
        const size_t filteredSize = FilterRows(image, workspace.filtered);
        const size_t bound = libdeflate_zlib_compress_bound(workspace.compressor.get(), filteredSize);
        uint8_t* compressed = workspace.compressed.Get(bound);
        const size_t compressedSize = libdeflate_zlib_compress(
            workspace.compressor.get(), workspace.filtered.Get(filteredSize), filteredSize, compressed, bound);
        if (compressedSize == 0 || compressedSize > 0x7FFFFFFFu)
            return false;
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        uint8_t header[13] = {};
        PutBigEndian(header, static_cast<uint32_t>(image.fWidth));
        PutBigEndian(header + 4, static_cast<uint32_t>(image.fHeight));
        header[8] = 8;  // bits per channel
        header[9] = 6;  // red, green, blue and alpha
        file->resize(8 + 25 + 12 + compressedSize + 12);
        std::memcpy(file->data(), kSignature, 8);
        size_t at = PutChunk(*file, 8, "IHDR", header, sizeof header);
        // The image data as one chunk.
        at = PutChunk(*file, at, "IDAT", compressed, compressedSize);
        PutChunk(*file, at, "IEND", nullptr, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
