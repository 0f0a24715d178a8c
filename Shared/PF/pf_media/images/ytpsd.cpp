/*
 * Reads an open Photoshop file through checked big-endian reads, and unpacks or scans channel data
 * one row at a time. Read and Seek move the stream and the cached fPosition together, and the
 * other readers go through them, so sizes taken from the file can be checked against BytesLeft.
 * The PackBits functions take the row counts that ReadRowByteCounts decodes, along with the
 * largest of them; raw channels need none. The read pair stores the samples of a window, while the
 * scan pair only widens a ytVisibleBox. The channel functions start at the current position and
 * return a kChannel code.
 */
#include "ytpsd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// IsMaskChannel also holds for the real user mask, so that channel is tested last and its own
// rectangle replaces the user mask's. The edges are subtracted in 64 bits because two 32-bit edges
// can lie up to 4294967295 apart.
int64_t ytPSDLayer::ChannelRows(int channel) const
{
    int64_t rows = IsMaskChannel(channel) ? int64_t(fMaskBottom) - fMaskTop : int64_t(fBottom) - fTop;
    if (fHasRealMask && fChannelIDs[channel] == kRealUserMaskID)
        rows = int64_t(fRealMaskBottom) - fRealMaskTop;
    // An inverted rectangle, such as top 10 and bottom 4, counts as empty instead of as -6 rows.
    return std::max<int64_t>(rows, 0);
}

int64_t ytPSDLayer::ChannelColumns(int channel) const
{
    int64_t columns = IsMaskChannel(channel) ? int64_t(fMaskRight) - fMaskLeft : int64_t(fRight) - fLeft;
    if (fHasRealMask && fChannelIDs[channel] == kRealUserMaskID)
        columns = int64_t(fRealMaskRight) - fRealMaskLeft;
    return std::max<int64_t>(columns, 0);
}

// The box starts inverted, so the first row added sets all four edges. They are inclusive, unlike
// the ends of ytWindow: row 5 with columns 3 to 7 gives left 3, right 7, and top and bottom 5.
void ytVisibleBox::AddRow(int64_t y, int64_t first, int64_t last)
{
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

std::vector<ytPSDLayer>& ytLayerRecords::Fresh(size_t count)
{
    // A new block replaces the old one, which other readings may still share; its lookup can also
    // be made only once.
    fShared = std::make_shared<Shared>();
    fShared->records.resize(count);
    return fShared->records;
}

void ytPSD::CopyStructureOf(const ytPSD& other)
{
    fVersion = other.fVersion;
    fChannels = other.fChannels;
    fHeight = other.fHeight;
    fWidth = other.fWidth;
    fColorMode = other.fColorMode;
    fDepth = other.fDepth;
    fColorModeDataLength = other.fColorModeDataLength;
    fLayerInfoLength = other.fLayerInfoLength;
    fLayerCount = other.fLayerCount;
    fSectionLength = other.fSectionLength;
    fMerged = other.fMerged;
    // Copies only the shared pointer, so both readings use the same records and lookup. A later
    // Close or Fresh on one leaves the other's intact.
    fLayers = other.fLayers;
    std::copy(std::begin(other.fPalette), std::end(other.fPalette), std::begin(fPalette));
}

void ytPSD::Close()
{
    if (fFile)
        std::fclose(fFile);
    fFile = nullptr;
    fFileSize = 0;
    fPosition = 0;
    fLayerCount = 0;
    fSectionLength = 0;
    fLayers.clear();
}

bool ytPSD::Read(void* bytes, size_t count)
{
    if (!fFile)
        return false;
    const size_t read = std::fread(bytes, 1, count, fFile);
    // A short read still counts the bytes it got, which keeps fPosition in step with the stream.
    fPosition += static_cast<int64_t>(read);
    return read == count;
}

bool ytPSD::Read8(uint8_t* value)
{
    return Read(value, 1);
}

bool ytPSD::Read16(uint16_t* value)
{
    uint8_t b[2];
    if (!Read(b, 2))
        return false;
    *value = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

// The first byte is widened before its shift by 24, which could overflow a signed int from 128 up.
// A failed read leaves the value untouched.
bool ytPSD::Read32(uint32_t* value)
{
    uint8_t b[4];
    if (!Read(b, 4))
        return false;
    *value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
}

bool ytPSD::Seek(int64_t position)
{
    // A position past the end would only make the next read fail; refusing it
    // here keeps every later size check honest.
    if (!fFile || position < 0 || position > fFileSize || fseeko(fFile, position, SEEK_SET) != 0)
        return false;
    fPosition = position;
    return true;
}

bool ytPSD::ReadRowByteCounts(int64_t rows, std::vector<uint16_t>* counts)
{
    // Checked before the resize, so a false row count cannot ask for a huge allocation; halving
    // the bytes left avoids doubling rows.
    if (rows < 0 || rows > BytesLeft() / 2)
        return false;
    counts->resize(static_cast<size_t>(rows));
    if (rows > 0 && !Read(counts->data(), static_cast<size_t>(rows) * 2))
        return false;
    // Each count is rebuilt in place from its own two bytes, whatever the host's byte order: 01 02
    // becomes 258.
    for (uint16_t& count : *counts) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&count);
        count = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    }
    return true;
}

int ytPSD::ReadRawChannel(uint8_t* destination, int64_t samplesPerRow, int64_t rows, int step, int64_t rowStride,
                          const ytWindow& window)
{
    if (rows * samplesPerRow > BytesLeft())
        return kChannelTruncated;
    const int64_t end = Position() + rows * samplesPerRow;
    // Each end is clamped to no less than its start, so a window beyond the channel is empty: of
    // 10 rows, 12 to 20 gives top and bottom 10.
    const int64_t top = std::clamp<int64_t>(window.top, 0, rows);
    const int64_t bottom = std::clamp<int64_t>(window.bottom, top, rows);
    const int64_t left = std::clamp<int64_t>(window.left, 0, samplesPerRow);
    const int64_t right = std::clamp<int64_t>(window.right, left, samplesPerRow);
    if (!Skip(top * samplesPerRow))
        return kChannelTruncated;
    std::vector<uint8_t> row(static_cast<size_t>(samplesPerRow));
    for (int64_t y = top; y < bottom; ++y) {
        if (!Read(row.data(), row.size()))
            return kChannelTruncated;
        uint8_t* out = destination + (y - top) * rowStride;
        for (int64_t x = left; x < right; ++x)
            out[(x - left) * step] = row[static_cast<size_t>(x)];
    }
    // Rows below the window were not read, so this leaves the position at the channel's end
    // whichever rows were kept.
    return Seek(end) ? kChannelOK : kChannelTruncated;
}

// No row count may exceed largestRowByteCount, since each kept row is read whole into a buffer of
// that size.
int ytPSD::ReadRLEChannel(uint8_t* destination, const uint16_t* rowByteCounts, unsigned largestRowByteCount,
                          int64_t rows, int64_t samplesPerRow, int step, int64_t rowStride, const ytWindow& window)
{
    uint8_t* packed = new (std::nothrow) uint8_t[std::max(largestRowByteCount, 1u)];
    if (!packed)
        return kChannelNoMemory;
    std::unique_ptr<uint8_t[]> owner(packed);
    const int64_t top = std::clamp<int64_t>(window.top, 0, rows);
    const int64_t bottom = std::clamp<int64_t>(window.bottom, top, rows);
    const int64_t left = std::max<int64_t>(window.left, 0);
    const int64_t right = std::min(window.right, samplesPerRow);
    // Rows outside the window are stepped over whole.
    int64_t above = 0, below = 0;
    // Packed rows differ in length, so the first kept row is found by summing the counts before
    // it: counts 5, 9 and 4 with top 2 skip 14 bytes.
    for (int64_t y = 0; y < top; ++y)
        above += rowByteCounts[y];
    for (int64_t y = bottom; y < rows; ++y)
        below += rowByteCounts[y];
    if (above > BytesLeft() || !Skip(above))
        return kChannelTruncated;
    for (int64_t y = top; y < bottom; ++y) {
        const unsigned count = rowByteCounts[y];
        // Taking the whole packed row first means a malformed one cannot shift the start of the
        // next. Samples it fails to reach keep what the destination held.
        if (!Read(packed, count))
            return kChannelTruncated;
        uint8_t* out = destination + (y - top) * rowStride;
        // Samples `from` to `to` of the row: `values` in turn, or its first one repeated.
        const auto store = [&](int64_t from, int64_t to, const uint8_t* values, bool repeated) {
            for (int64_t x = std::max(from, left); x < std::min(to, right); ++x)
                out[(x - left) * step] = repeated ? *values : values[x - from];
        };
        int64_t x = 0;
        unsigned i = 0;
        while (i < count && x < samplesPerRow) {
            // As a signed byte, 2 means three literal bytes follow and -3 means the next byte is
            // repeated four times; -128 does nothing and takes no further byte.
            const int header = static_cast<int8_t>(packed[i++]);
            if (header >= 0) {
                const unsigned literal = static_cast<unsigned>(header) + 1;
                if (i + literal > count)
                    break;  // a packet reaching past the row's bytes ends the row
                // Samples past the row's width are dropped, though the whole packet is still
                // stepped over.
                const int64_t n = std::min<int64_t>(literal, samplesPerRow - x);
                store(x, x + n, packed + i, false);
                x += n;
                i += literal;
            } else if (header != -128) {
                if (i >= count)
                    break;
                const int64_t n = std::min<int64_t>(1 - header, samplesPerRow - x);
                store(x, x + n, packed + i, true);
                ++i;
                x += n;
            }
        }
    }
    return below <= BytesLeft() && Skip(below) ? kChannelOK : kChannelTruncated;
}

int ytPSD::ScanRLEChannel(const uint16_t* rowByteCounts, unsigned largestRowByteCount, int64_t rows,
                          int64_t samplesPerRow, const bool* visible, ytVisibleBox* box)
{
    uint8_t* packed = new (std::nothrow) uint8_t[std::max(largestRowByteCount, 1u)];
    if (!packed)
        return kChannelNoMemory;
    std::unique_ptr<uint8_t[]> owner(packed);
    for (int64_t y = 0; y < rows; ++y) {
        const unsigned count = rowByteCounts[y];
        if (!Read(packed, count))
            return kChannelTruncated;
        int64_t x = 0, first = -1, last = -1;
        // Samples are visited left to right, so the first call fixes the left end and each later
        // one moves the right end.
        const auto note = [&](int64_t from, int64_t to) {
            if (first < 0)
                first = from;
            last = to;
        };
        unsigned i = 0;
        while (i < count && x < samplesPerRow) {
            const int header = static_cast<int8_t>(packed[i++]);
            if (header >= 0) {
                const unsigned literal = static_cast<unsigned>(header) + 1;
                if (i + literal > count)
                    break;  // a packet reaching past the row's bytes ends the row
                for (unsigned k = 0; k < literal && x < samplesPerRow; ++k, ++x)
                    if (visible[packed[i + k]])
                        note(x, x);
                i += literal;
            } else if (header != -128) {
                if (i >= count)
                    break;
                const uint8_t value = packed[i++];
                const int64_t run = std::min<int64_t>(1 - header, samplesPerRow - x);
                // One value decides the whole run, so its two ends are enough.
                if (visible[value])
                    note(x, x + run - 1);
                x += run;
            }
        }
        if (first >= 0)
            box->AddRow(y, first, last);
    }
    return kChannelOK;
}

int ytPSD::ScanRawChannel(int64_t samplesPerRow, int64_t rows, const bool* visible, ytVisibleBox* box)
{
    if (rows * samplesPerRow > BytesLeft())
        return kChannelTruncated;
    std::vector<uint8_t> row(static_cast<size_t>(samplesPerRow));
    for (int64_t y = 0; y < rows; ++y) {
        if (!Read(row.data(), row.size()))
            return kChannelTruncated;
        int64_t first = 0, last = samplesPerRow - 1;
        while (first < samplesPerRow && !visible[row[static_cast<size_t>(first)]])
            ++first;
        if (first == samplesPerRow)
            continue;
        // Needs no lower bound: the sample at first is visible and stops the search.
        while (!visible[row[static_cast<size_t>(last)]])
            --last;
        box->AddRow(y, first, last);
    }
    return kChannelOK;
}
