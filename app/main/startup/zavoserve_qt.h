#pragma once
#include <functional>

// Runs the main loop (input, drawing, timers, posted work) until `finished`
// answers true, calling `tick` on the main thread every `intervalMs`
// milliseconds meanwhile and once more at the end: the way the main thread
// waits for a worker without freezing the windows. Main thread.
void ZavoServeUntil(const std::function<bool()>& finished, const std::function<void()>& tick, int intervalMs = 50);
