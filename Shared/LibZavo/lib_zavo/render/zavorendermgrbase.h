#pragma once

#include <algorithm>

class PF_Error;
struct ZavoRenderOptions;

// A render run in small steps: the caller hands it the options, then calls
// Tick until it returns false, reading the progress between calls.
class ZavoRenderMgrBase {
public:
    static constexpr const char* kErrorDomain = "ZavoRenderError";
    static constexpr int kErrNoBuffers = -1;     // memory for the frame's images
    static constexpr int kErrNotWritten = -2;    // a frame file could not be written
    static constexpr int kErrWriterRefused = -3; // the movie or GIF writer did not take a frame
    static constexpr int kErrDrawing = -4;       // drawing a layer threw
    static constexpr int kErrIncomplete = -5;    // stopped, or a frame nobody rendered

    virtual ~ZavoRenderMgrBase() = default;

    virtual void SetOptions(ZavoRenderOptions* options) = 0;  // not owned; valid until the manager goes
    // One step; true while there is more to do.
    virtual bool Tick() = 0;
    virtual int CurFrame() = 0;
    // The next frame to hand to the movie or GIF writer.
    virtual int CurMovieFrame() = 0;
    virtual int NumThreads() = 0;
    // Fractions from 0 to 1.
    virtual float PercentDone(int thread) = 0;
    virtual float PercentMovieDone() = 0;
    // The part of the frames first to last that lies before `next`, from 0 to 1;
    // 0 for a range that ends before it starts. Counted in 64 bits, as frames
    // from documents and scripts may lie anywhere in the int range.
    static float FractionDone(long long next, long long first, long long last)
    {
        const long long count = last - first + 1;
        if (count <= 0)
            return 0.0f;
        return static_cast<float>(std::clamp(next - first, 0LL, count)) / static_cast<float>(count);
    }
    virtual void EndRendering() {}
    virtual void PauseRendering(bool) {}
    // The first failure of a run that ended without writing every frame it
    // was asked for (buffers that could not be made, a file that could not be
    // written, a frame that no thread rendered), naming the frame and, where
    // they take part, the layer and the file; null while nothing failed.
    // Valid once Tick returned false.
    virtual const PF_Error* Error() const = 0;
    bool Failed() const { return Error() != nullptr; }
};
