#pragma once

#include <atomic>
#include <functional>
#include <thread>

// The alerts that image loading raises about Photoshop files it cannot read.
// Alerts belong to the main thread: a render or loading thread hands its alert
// to a courier thread, which waits for the main thread to show it, and goes on
// at once; without a courier the main loop is handed the alerts to show. While
// a main loop runs, the main thread's own loads hand theirs over too, so that no
// load shows an alert while it runs. While the user has asked for no more of
// them, none is shown.
class ImageLayerAlerts {
public:
    ImageLayerAlerts() = delete;

    // Off at start-up and after the user ticked "no more"; the document window
    // turns it on again for each document it opens.
    static std::atomic<bool> gAllowPSDAlerts;

    // The alert for a Photoshop load that failed with `code` (-26 and -2 show nothing).
    static void ReportPSDFailure(int code, const char* fileName);
    // Alerts handed over and not yet shown; for tests.
    static int PendingCount();

    // Starts the courier, throwing std::system_error when the system has no
    // thread to give. Tests replace it to see a start fail; null restores the default.
    using ThreadStarter = std::thread (*)(std::function<void()> body);
    static void SetCourierStarter(ThreadStarter starter);
};
