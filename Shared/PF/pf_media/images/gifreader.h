#pragma once
#include "pf_baseimage.h"     // held by value
#include "pf_mediabaseio.h"  // the base

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

struct FIMULTIBITMAP;
struct PF_image;

// An animated GIF as a movie: its pages composited onto a canvas one after the
// other, as a browser plays them, with each page's disposal.
class GIFReader : public PF_MediaBaseIO {
public:
    GIFReader();
    ~GIFReader() override;

    [[nodiscard]] bool Open(const char* path);
    void Close();
    // Composites up to `page` and copies the canvas into `target` at (0, 0), in
    // the target's own pixels.
    void ReadFrame(int page, PF_image* target);

    int PageCount() const { return fPageCount; }
    float FrameRate() const { return fFrameRate; }
    int Width() const { return fComposite.fWidth; }
    int Height() const { return fComposite.fHeight; }
    // Pages composited since the file was opened: what a read has cost.
    int PagesDrawn() const { return fPagesDrawn; }

    // Once a read has gone back past the first page, pictures are kept on the
    // way, so that a later step back redraws at most this many pages (more once
    // the kept pictures would pass their memory limit). A GIF read forward,
    // looping to its first page, keeps none.
    static constexpr int kFirstCheckpointInterval = 8;
    static constexpr int64_t kCheckpointBytes = 16 << 20;

private:
    // The compositing state right after a page was drawn.
    struct Checkpoint {
        PF_BaseImage composite;
        PF_BaseImage saved;  // only after a page that restores what lay under it
        uint8_t disposal = 1;
        int left = 0, top = 0, right = -1, bottom = -1;
        int64_t Bytes() const;
    };

    struct Area {
        int left, top, right, bottom;  // inclusive; empty when left > right or top > bottom
    };

    bool ReadWholeBlocks(long wholeEnd);
    void CopyCompositeInto(PF_image* target) const;
    void ReadFrameInternal(int page);
    // The area of the page last drawn, cut to the canvas.
    Area PreviousArea() const;
    void SaveUnderPage();
    void Dispose();
    bool DrawPage(int page);
    // The first page to draw on the way to `page`, resuming from a kept picture
    // where one lies closer than where drawing would start otherwise.
    int ResumeTowards(int page);
    void KeepCheckpoint(int page);

    FIMULTIBITMAP* fMultiBitmap = nullptr;
    FILE* fFile = nullptr;  // the file the pages are read from while it is open
    std::vector<char> fWholeBlocks;  // what is read in its place when it was cut short
    float fFrameRate = 24.0f;
    int fCurrentFrame = -1;
    int fPageCount = 0;
    uint8_t fPreviousDisposal = 1;
    int fPreviousLeft = 0, fPreviousTop = 0, fPreviousRight = -1, fPreviousBottom = -1;  // inclusive
    PF_BaseImage fComposite;  // the canvas after the page last composited
    PF_BaseImage fSaved;      // the canvas under a page that restores it afterwards
    std::map<int, Checkpoint> fCheckpoints;  // by page
    int fCheckpointInterval = kFirstCheckpointInterval;
    int64_t fCheckpointTotal = 0;  // bytes
    bool fKeepsCheckpoints = false;  // a read has gone back to a page after the first
    int fPagesDrawn = 0;
};
