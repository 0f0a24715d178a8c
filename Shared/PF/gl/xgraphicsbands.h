#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class XGraphics;

// Horizontal bands of a software context's target, drawn at once on a small
// pool of threads. Each band draws through a context of its own that starts
// from the whole context's state and paints only the band's rows, so a
// drawing that paints every pixel from its geometry and the context's state
// alone (no masks, textures, random numbers or reads of the target) paints in
// the bands exactly what it paints on the whole target.
//
// Threads: one thread at a time calls Draw, draws the first band itself and
// waits for the others; the drawing runs in every band at once and must only
// read what the bands share.
class XGraphicsBands {
public:
    // As many bands as the system gives threads for, up to `count`.
    explicit XGraphicsBands(int count);
    ~XGraphicsBands();
    XGraphicsBands(const XGraphicsBands&) = delete;
    XGraphicsBands& operator=(const XGraphicsBands&) = delete;

    int Count() const { return static_cast<int>(fContexts.size()); }
    // Runs `draw` once per band, on `whole`'s target and transform, and
    // returns when every band has finished.
    void Draw(const XGraphics& whole, const std::function<void(XGraphics&)>& draw);

    // Starts a band's thread, throwing std::system_error when the system has
    // none to give. Tests replace it to see a start fail; null restores the default.
    using ThreadStarter = std::thread (*)(std::function<void()> body);
    static void SetThreadStarter(ThreadStarter starter);

private:
    void Serve(int band);
    static std::thread StartStdThread(std::function<void()> body);
    static ThreadStarter sThreadStarter;

    std::vector<std::unique_ptr<XGraphics>> fContexts;
    std::vector<std::thread> fThreads;  // bands 1 and on
    std::mutex fLock;
    std::condition_variable fStart;
    std::condition_variable fFinished;
    // The run's drawing, a copy of its own: the bands never reach into the
    // caller's frame. Set before a run starts, cleared once every band is done.
    std::function<void(XGraphics&)> fDraw;
    // The hand-over, all under fLock: a band reads fDraw and the target only
    // after it has seen the new run, and the caller goes on only after every
    // band has counted itself down.
    uint64_t fRun = 0;  // counts the Draw calls; a new value starts the bands
    int fRunning = 0;   // bands of the current run still drawing on the pool
    bool fStopping = false;
};
