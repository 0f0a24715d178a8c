/*
 * Splits a drawing into row bands and runs one callback in all of them at once. The constructor
 * starts the waiting threads; Draw prepares the contexts, publishes a run by raising fRun and
 * paints the first band itself, while Serve loops around one band per thread. The destructor sets
 * fStopping and joins.
 */
#include "xgraphicsbands.h"

#include "xgraphics.h"

#include <algorithm>
#include <system_error>

XGraphicsBands::XGraphicsBands(int count)
{
    const int bands = std::max(1, count);
    for (int i = 0; i < bands; ++i)
        fContexts.push_back(std::make_unique<XGraphics>());
    for (int i = 1; i < bands; ++i) {
        try {
            fThreads.push_back(sThreadStarter([this, i] { Serve(i); }));
        } catch (const std::system_error&) {
            // If the third of three starts fails, two threads exist and three contexts stay, the
            // first being for Draw's caller. Threads read fContexts only during a run, so it can
            // still shrink here.
            fContexts.resize(fThreads.size() + 1);  // the bands that got a thread
            break;
        }
    }
}

std::thread XGraphicsBands::StartStdThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

XGraphicsBands::ThreadStarter XGraphicsBands::sThreadStarter = &XGraphicsBands::StartStdThread;

void XGraphicsBands::SetThreadStarter(ThreadStarter starter)
{
    sThreadStarter = starter ? starter : &StartStdThread;
}

XGraphicsBands::~XGraphicsBands()
{
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fStopping = true;
    }
    fStart.notify_all();
    for (std::thread& thread : fThreads)
        thread.join();
}

void XGraphicsBands::Draw(const XGraphics& whole, const std::function<void(XGraphics&)>& draw)
{
    const int bands = Count();
    const int height = whole.fImage.fHeight;
    for (int i = 0; i < bands; ++i) {
        // Neighbouring bands share one quotient, so no row is lost or doubled: 10 rows in 3 bands
        // give 0-2, 3-5 and 6-9.
        const int top = static_cast<int>(static_cast<int64_t>(height) * i / bands);
        const int bottom = static_cast<int>(static_cast<int64_t>(height) * (i + 1) / bands) - 1;
        fContexts[static_cast<size_t>(i)]->DrawAsBandOf(whole, top, bottom);
    }
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fDraw = draw;
        fRunning = bands - 1;
        ++fRun;
    }
    fStart.notify_all();
    draw(*fContexts.front());
    std::unique_lock<std::mutex> hold(fLock);
    fFinished.wait(hold, [this] { return fRunning == 0; });
    fDraw = nullptr;
}

void XGraphicsBands::Serve(int band)
{
    uint64_t served = 0;
    std::unique_lock<std::mutex> hold(fLock);
    for (;;) {
        fStart.wait(hold, [&] { return fStopping || fRun != served; });
        if (fStopping)
            return;
        // Draw cannot raise fRun again until this band has counted down, so no run is skipped.
        served = fRun;
        hold.unlock();
        fDraw(*fContexts[static_cast<size_t>(band)]);
        hold.lock();
        if (--fRunning == 0)
            fFinished.notify_one();
    }
}
