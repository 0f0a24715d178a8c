#pragma once
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// One layer record of a Photoshop file as the file stores it.
struct ytPSDLayer {
    static constexpr short kTransparencyID = 3;  // the file's -1
    static constexpr short kUserMaskID = -2;
    static constexpr short kRealUserMaskID = -3;

    int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;  // canvas pixels; right and bottom exclusive
    uint16_t fChannelCount = 0;
    std::vector<short> fChannelIDs;
    std::vector<unsigned> fChannelLengths;  // the data length of each channel, as recorded
    char fBlendKey[5] = {0};
    uint8_t fOpacity = 255, fClipping = 0, fFlags = 0;  // flag bit 1: hidden
    uint32_t fExtraLength = 0;
    uint32_t fMaskLength = 0;  // 0, or 20 and more
    int32_t fMaskTop = 0, fMaskLeft = 0, fMaskBottom = 0, fMaskRight = 0;
    uint8_t fMaskDefaultColor = 0, fMaskFlags = 0;
    // The rectangle of the real user mask (the user and vector masks together),
    // which mask data of 36 bytes and more records; its channel is stepped over.
    bool fHasRealMask = false;
    int32_t fRealMaskTop = 0, fRealMaskLeft = 0, fRealMaskBottom = 0, fRealMaskRight = 0;
    uint32_t fBlendingRangesLength = 0;
    uint8_t fName[257] = {0};  // length byte, name bytes, terminating zero
    int32_t fLayerID = -1;     // from the "lyid" block; -1 when none
    uint16_t fCompression = 0;
    uint32_t fSectionType = 0;  // 0 layer, 1 open group, 2 closed group, 3 group end
    int64_t fChannelDataPos = 0;

    bool IsMaskChannel(int channel) const
    {
        return fChannelIDs[channel] == kUserMaskID || fChannelIDs[channel] == kRealUserMaskID;
    }
    // Rows and columns of a channel: the mask rectangle's for mask channels, the
    // real mask's for its own.
    int64_t ChannelRows(int channel) const;
    int64_t ChannelColumns(int channel) const;
};

// The layer records of a reading of a file, shared with every later reading of
// the same unchanged file: a file of thousands of layers is opened once for each
// of them, and its records are never changed once parsed.
class ytLayerRecords {
public:
    // What finds a layer again: each layer's full name, the layers of each
    // full name and of each name, and of each layer id when every layer has
    // an id of its own.
    struct Lookup {
        std::vector<std::string> fullNameOf;
        std::unordered_map<std::string, std::vector<int>> withFullName, withName;
        bool idsUnique = true;
        std::unordered_map<int32_t, int> withID;
    };

    size_t size() const { return fShared ? fShared->records.size() : 0; }
    bool empty() const { return size() == 0; }
    const ytPSDLayer& operator[](size_t index) const { return fShared->records[index]; }
    const ytPSDLayer* begin() const { return fShared ? fShared->records.data() : nullptr; }
    const ytPSDLayer* end() const { return begin() + size(); }
    // `count` empty records of this reading's own, for its parse to fill.
    std::vector<ytPSDLayer>& Fresh(size_t count);
    void clear() { fShared.reset(); }
    // The lookup, made by `make()` once for all the readings that share the records.
    template <typename Make>
    const Lookup& Looked(Make make) const
    {
        static const Lookup none;
        if (!fShared)
            return none;
        std::call_once(fShared->looked, [&] { fShared->lookup = make(); });
        return fShared->lookup;
    }

private:
    struct Shared {
        std::vector<ytPSDLayer> records;
        std::once_flag looked;
        Lookup lookup;
    };
    std::shared_ptr<Shared> fShared;
};

// The samples of a channel a read keeps: columns left to right and rows top to
// bottom, the ends exclusive; the parts beyond the channel keep nothing.
struct ytWindow {
    int64_t left = 0, top = 0, right = INT64_MAX, bottom = INT64_MAX;
};

// The box of the samples a scan found visible; right below 0 when none was.
struct ytVisibleBox {
    int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
    void AddRow(int64_t y, int64_t first, int64_t last);
};

// The open Photoshop file: its header values, layer records and the file itself.
// Every number in the file is big-endian; every read is checked against the end.
struct ytPSD {
    static constexpr uint16_t kNoColorMode = 0xFFFF;
    static constexpr int kChannelOK = 0;
    static constexpr int kChannelTruncated = 3;
    static constexpr int kChannelNoMemory = 4;

    ytPSD() = default;
    ~ytPSD() { Close(); }
    ytPSD(const ytPSD&) = delete;
    ytPSD& operator=(const ytPSD&) = delete;

    void Close();
    // Takes the header values and layer records of another reading of the
    // same file; the file itself and the position stay this one's.
    void CopyStructureOf(const ytPSD& other);

    // Sample x of row y within `window` goes to destination + (y - window top)
    // * rowStride + (x - window left) * step; samples outside it are stepped over.
    int ReadRLEChannel(uint8_t* destination, const uint16_t* rowByteCounts, unsigned largestRowByteCount,
                       int64_t rows, int64_t samplesPerRow, int step, int64_t rowStride, const ytWindow& window);
    int ReadRawChannel(uint8_t* destination, int64_t samplesPerRow, int64_t rows, int step, int64_t rowStride,
                       const ytWindow& window);
    // Read as the two above, but only noting in `box` the samples for which
    // `visible` (256 entries) holds; nothing is stored.
    int ScanRLEChannel(const uint16_t* rowByteCounts, unsigned largestRowByteCount, int64_t rows,
                       int64_t samplesPerRow, const bool* visible, ytVisibleBox* box);
    int ScanRawChannel(int64_t samplesPerRow, int64_t rows, const bool* visible, ytVisibleBox* box);
    // The byte counts of a PackBits channel's rows, read in one go.
    bool ReadRowByteCounts(int64_t rows, std::vector<uint16_t>* counts);

    // Checked big-endian reads and positioning.
    bool Read(void* bytes, size_t count);
    bool Read8(uint8_t* value);
    bool Read16(uint16_t* value);
    bool Read32(uint32_t* value);
    bool ReadSigned32(int32_t* value) { return Read32(reinterpret_cast<uint32_t*>(value)); }
    bool Seek(int64_t position);
    bool Skip(int64_t count) { return count >= 0 && Seek(Position() + count); }
    int64_t Position() const { return fFile ? fPosition : 0; }
    int64_t BytesLeft() const { return fFileSize - Position(); }

    uint16_t fVersion = 0, fChannels = 0;
    uint32_t fHeight = 0, fWidth = 0;
    uint16_t fColorMode = kNoColorMode;
    uint16_t fDepth = 0;  // bits a sample
    uint32_t fColorModeDataLength = 0, fLayerInfoLength = 0;
    int32_t fLayerCount = 0;  // the stored count's magnitude: -32768 holds 32768 records
    uint32_t fSectionLength = 0;
    ytPSDLayer fMerged;
    ytLayerRecords fLayers;  // bottom-most first
    uint32_t fPalette[256] = {0};
    FILE* fFile = nullptr;
    int64_t fFileSize = 0;
    char fFilePath[512] = {0};

private:
    // Kept by the reads and seeks: asking the stream costs a system call each
    // time, and a file of thousands of layers is positioned a great many times.
    int64_t fPosition = 0;
};
