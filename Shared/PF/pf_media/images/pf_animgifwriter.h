#pragma once
#include "pf_baseimage.h"  // held by value
#include "pf_palette.h"    // held by value
#include "pf_path.h"       // held by value

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FIMULTIBITMAP;
struct PF_image;
class PFi_SiblingTemporaryFile;

// Rendered 32-bit frames into an animated GIF with one palette (the first frame's
// own colours when they fit, else quantised from it, or chosen by the user), an
// optional transparent entry and, with frame differencing, pages that hold only
// what changed. Pixels take the palette entry nearest to them at full precision,
// so a colour the palette holds is written exactly. The GIF is built beside the
// target and takes its place in Finish.
class PF_AnimGIFWriter {
public:
    static constexpr int kOK = 0;
    static constexpr int kErrUnwritable = -5;
    // A GIF's sides are 16-bit numbers.
    static constexpr int kLargestSide = 65535;

    PF_AnimGIFWriter();
    ~PF_AnimGIFWriter();  // finishes when Finish was not called
    PF_AnimGIFWriter(const PF_AnimGIFWriter&) = delete;
    PF_AnimGIFWriter& operator=(const PF_AnimGIFWriter&) = delete;

    // 0, or -5 when the GIF cannot be created beside `path`.
    [[nodiscard]] int CreateAnimatedGIF(const char* path);
    // Appends one page shown for `seconds` (at least 0.02), rounded to the
    // hundredth that keeps the pages' total nearest the frames' total. Frames
    // of another size than the first are skipped; a first frame with a side
    // above kLargestSide adds nothing and makes Finish fail (EFBIG).
    void AddFrame(const PF_image* image, float seconds);
    // Writes the GIF and puts it in place of the target; the temporary file is
    // removed either way. 0, or -5 when the GIF could not be written whole.
    int Finish();
    // Drops what was written: the target stays as it was.
    void Abandon();
    // The errno of what made CreateAnimatedGIF or Finish fail; 0 when it gave none.
    int Failure() const { return fFailure; }

    // Settings, set between construction and the first frame.
    int fColors = 16;  // 2 to 256; fewer than 2 use the fixed 256-colour palette
    bool fDither = false;
    bool fDiffFrames = true;
    bool fTransparent = true;
    PF_String fPaletteText;  // "count|r|g|b|a|r|g|b|a|..."; empty: quantise the first frame

    int FrameCount() const { return fFrameCount; }
    int TransparentIndex() const { return fTransparentIndex; }
    const PF_Palette& Palette() const { return fPalette; }

private:
    void RemovePages() const;
    void ChoosePalette(const PF_image* first);
    void PaletteFromFrame(const PF_image* first, int colors);
    bool PaletteOfExactColors(const PF_image* first, int colors);
    void PaletteFromText(int colors);
    void FallbackPalette();
    uint8_t NearestIndex(int r, int g, int b);
    void MapFrame(const PF_image* image);
    bool ChangedRect(int* left, int* top, int* right, int* bottom) const;
    int NextDelayCentiseconds(float seconds);
    bool AppendPage(int left, int top, int right, int bottom, int milliseconds);

    PF_Path fPath;
    std::unique_ptr<PFi_SiblingTemporaryFile> fTemporary;
    std::string fTarget;
    FIMULTIBITMAP* fMultiBitmap = nullptr;
    int fFrameCount = 0;
    int fPagesWritten = 0;
    int fFailure = 0;
    bool fTooLarge = false;  // the first frame had a side no GIF holds
    double fElapsedSeconds = 0.0;   // the counted frames' own times added up
    long long fCentisecondsWritten = 0;  // the pages' delays added up
    int fWidth = 0, fHeight = 0;
    int fTransparentIndex = -1;
    PF_Palette fPalette;
    PF_BaseImage fPrevFrame;  // 8-bit
    PF_BaseImage fCurFrame;   // 8-bit
    // Colours met so far and their palette entries: 0x01rrggbb, 0 for an empty slot.
    std::vector<uint32_t> fNearestKeys;
    std::vector<uint8_t> fNearestIndices;
};
