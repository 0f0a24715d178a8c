#pragma once
#include "animwnd.h"

#include <chrono>
#include <mutex>

// What the render thread last reported; read by the main thread.
struct AnimWnd::Progress {
    using Clock = std::chrono::steady_clock;

    std::mutex lock;
    int threads = 0;
    float cpu[kMaxCPUBars] = {};
    float movie = 0;
    float total = 0;
    bool previewChanged = false;
    Clock::time_point lastPreview{};
    Clock::time_point lastPosted{};
    bool previewShown = false;
};
