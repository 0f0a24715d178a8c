#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct PF_image;
class PFi_SiblingTemporaryFile;

// Writes a layered Photoshop file in which every rendered layer is one
// full-canvas layer with run-length (PackBits) channels, and the merged image
// (the one picture readers without layers and thumbnails show) is the
// flattened frame over white. The calling order: Create, WriteLayerInfo for every layer,
// WriteCompressedChannel for the four channels of each layer (raising
// fChannelLayer after each layer), Finish. The file is written beside the target
// and takes its place only when Finish has written it whole.
class PF_PsdWriter {
public:
    static constexpr int kOK = 0;
    static constexpr int kErrUnwritable = -5;
    static constexpr int kErrTooLarge = -6;
    // The format's bound on a side: readers refuse a file beyond it.
    static constexpr int kLargestSide = 30000;
    // The format's lengths are 32 bits: a longer layer section gives kErrTooLarge.
    static constexpr uint64_t kLongestSection = UINT32_MAX;
    // The format's layer count is a signed 16-bit number: more give kErrTooLarge.
    static constexpr int kMostLayers = INT16_MAX;

    PF_PsdWriter();
    ~PF_PsdWriter();
    PF_PsdWriter(const PF_PsdWriter&) = delete;
    PF_PsdWriter& operator=(const PF_PsdWriter&) = delete;

    // Opens the file beside `path` and writes the header and the placeholders;
    // a side above kLargestSide gives kErrTooLarge and opens nothing.
    [[nodiscard]] int Create(const char* path, int width, int height);
    // Appends one layer record; layerID -2 or below writes no layer id.
    void WriteLayerInfo(const char* name, const char blendKey[4], uint8_t opacity, int layerID);
    // Appends one channel (-1 alpha, 0 red, 1 green, 2 blue) of a canvas-sized
    // 32-bit image and patches its length into the record of layer fChannelLayer.
    void WriteCompressedChannel(const PF_image* image, int channel);
    // Appends the PackBits encoding of `count` bytes; returns the bytes written.
    int WriteRLESequence(int count, const uint8_t* bytes);
    // Patches the lengths, writes the merged image and puts the file in place;
    // layers too long for the format's lengths, or too many, give kErrTooLarge
    // and no file.
    // `merged` is the flattened frame, a canvas-sized 32-bit image in straight
    // colour; its transparent parts show white, and without one (or with one
    // of another size) the merged image is all white.
    int Finish(const PF_image* merged = nullptr);
    // The errno of the first step of Create or Finish that failed; 0 when none
    // failed or the failing step gave none.
    int Failure() const { return fFailure; }

    // The PackBits encoding alone, for callers and tests.
    static std::string EncodeRLE(int count, const uint8_t* bytes);

    FILE* fFile = nullptr;
    int fWidth = 0;
    int fHeight = 0;
    int fLayerCount = 0;
    int fChannelLayer = 0;
    long fLayerMaskInfoLengthPos = 0;
    long fLayerInfoLengthPos = 0;
    std::vector<long> fChannelLengthPos[4];  // per channel id -1, 0, 1, 2: per layer; grows with the layers
    uint64_t fLongestSection = kLongestSection;  // lowered by tests, which cannot write 4 GB

private:
    void MarkFailed(int cause = errno);  // keeps the cause of the first failure
    void Write(const void* bytes, size_t count);
    void Write16(uint16_t value);
    void Write32(uint32_t value);
    void Patch32(long position, uint32_t value);
    void PatchLength(long position, long length);
    void Patch16(long position, uint16_t value);
    long Position();
    void WriteMergedImage(const PF_image* merged);

    std::unique_ptr<PFi_SiblingTemporaryFile> fTemporary;
    std::string fTarget;
    bool fFailed = false;  // a write, seek or position failed: Finish reports it
    bool fTooLong = false;  // a length did not fit its 32 bits
    int fFailure = 0;
};
