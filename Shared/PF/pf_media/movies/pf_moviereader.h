#pragma once
#include "pf_movieio.h"  // the base

#include <memory>
#include <stdexcept>

class FFMPEGReader;
class PF_MediaBaseIO;
class GIFReader;
class PF_ImageSequenceReader;
struct PF_image;

// The movie source of image layers: an animated GIF or a video file opened by
// path, or a numbered image sequence that the owner builds and hands over. At
// most one source is open. One thread at a time.
class PF_MovieReader : public PF_MovieIO {
public:
    // Thrown by ReadFrame when an image-sequence frame cannot be had.
    class OutOfMemory : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    PF_MovieReader();
    ~PF_MovieReader() override;

    // Closes the open source, then opens the path as an animated GIF or a video
    // file (by its type); false for anything else. After a failed open GetError
    // gives the source's reason, when it gave one.
    [[nodiscard]] bool Open(const char* path);
    // Installs an image sequence as the open source (takes ownership).
    void OpenImageSequence(std::unique_ptr<PF_ImageSequenceReader> sequence);
    void Close();
    bool IsOpen() const { return fOpen; }

    // Puts a frame of the open source into `target`, sized by the caller to the
    // frame size. `keepInCache` matters for image sequences only.
    void ReadFrame(int frame, PF_image* target, bool keepInCache);
    PF_Error* GetError() const override;

    int FrameCount() const;
    float FrameRate() const;  // 0 for image sequences: owners use the document's rate
    int FrameWidth() const;
    int FrameHeight() const;

    std::unique_ptr<PF_ImageSequenceReader> fImageSequence;
    std::unique_ptr<GIFReader> fGIF;
    std::unique_ptr<FFMPEGReader> fVideo;

private:
    bool fOpen = false;
    // The source whose opening failed, kept for its error record until the next open.
    std::unique_ptr<PF_MediaBaseIO> fRefused;
};
