#pragma once
#include "pf_baseimage.h"
#include "pf_path.h"

#include <memory>

class PF_MovieWriter;

// A preview movie being written: every frame added is stretched to the
// movie's size and handed to the encoder. Main thread only.
class PreviewRecorder {
public:
    static constexpr const char* kPreset = "Preset|MP4 (MPEG4-AAC)";

    PreviewRecorder();
    ~PreviewRecorder();  // abandons an unfinished movie
    PreviewRecorder(const PreviewRecorder&) = delete;
    PreviewRecorder& operator=(const PreviewRecorder&) = delete;

    // Opens the movie of `width` by `height` at `fps`; `soundtrack` may be
    // empty; `hardware` is the media settings' hardware-acceleration choice.
    // False when the frame buffer or the movie cannot be made.
    [[nodiscard]] bool Open(const PF_Path& path, float fps, int width, int height, const PF_Path& soundtrack,
                            bool hardware);
    // Adds one captured picture of any size.
    void AddFrame(const PF_image& capture);
    // Whether the movie can no longer be written (a full disk, say): Close
    // will fail and say why.
    bool Failed() const;
    // Finishes the movie; false when it could not be completed.
    bool Close();
    int FramesAdded() const { return fFramesAdded; }
    // Why Open or Close failed, in the encoder's words; empty when it gave none.
    const PF_String& Failure() const { return fFailure; }

private:
    void KeepFailure();

    std::unique_ptr<PF_MovieWriter> fWriter;
    PF_BaseImage fFrame;  // the movie-sized picture
    int fFramesAdded = 0;
    PF_String fFailure;
};
