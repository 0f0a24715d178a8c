#pragma once
#include "pf_baseimage.h"     // held by value
#include "pf_mediabaseio.h"  // the base

#include <cstdint>
#include <cstdio>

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
    // Composites up to `page` and copies the canvas into `target` at (0, 0).
    void ReadFrame(int page, PF_image* target);

    int PageCount() const { return fPageCount; }
    float FrameRate() const { return fFrameRate; }
    int Width() const { return fComposite.fWidth; }
    int Height() const { return fComposite.fHeight; }

private:
    void ReadFrameInternal(int page);
    void Dispose();
    bool DrawPage(int page);

    FIMULTIBITMAP* fMultiBitmap = nullptr;
    FILE* fFile = nullptr;  // the file the pages are read from while it is open
    float fFrameRate = 24.0f;
    int fCurrentFrame = -1;
    int fPageCount = 0;
    uint8_t fPreviousDisposal = 1;
    int fPreviousLeft = 0, fPreviousTop = 0, fPreviousRight = -1, fPreviousBottom = -1;  // inclusive
    PF_BaseImage fComposite;  // the canvas after the page last composited
    PF_BaseImage fSaved;      // the canvas before a page that restores it afterwards
};
