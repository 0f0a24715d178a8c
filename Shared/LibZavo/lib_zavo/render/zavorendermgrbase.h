#pragma once

struct ZavoRenderOptions;

// A render run in small steps: the caller hands it the options, then calls
// Tick until it returns false, reading the progress between calls.
class ZavoRenderMgrBase {
public:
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
    virtual void EndRendering() {}
    virtual void PauseRendering(bool) {}
    // True when the run ended without writing every frame it was asked for
    // (buffers that could not be made, a file that could not be written, a
    // frame that no thread rendered). Valid once Tick returned false.
    virtual bool Failed() const = 0;
};
