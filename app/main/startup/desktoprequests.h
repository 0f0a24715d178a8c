#pragma once
#include <functional>

// What the window asks of the desktop: a file shown in the file browser, a
// file or folder opened by its default application. Paths go to the desktop
// as file addresses, never through a shell. Main thread.
class DesktopRequests {
public:
    using Failure = std::function<void()>;
    // Selects the file in a file-browser window: through the desktop's file
    // manager service on the session bus when one is there, else by opening
    // the file's folder as OpenPath does. `failed` runs as OpenPath's does.
    // False when the request failed at once.
    static bool RevealFile(const char* path, Failure failed = nullptr);
    // Opens a file, or a folder in the file browser, with the desktop's
    // default application for it: through xdg-open when it is installed,
    // else the toolkit's launcher. `failed`, when given, runs on the main
    // thread should nothing open it: no launcher, or the launcher found no
    // application; it may run after OpenPath has returned. False when the
    // request failed at once.
    static bool OpenPath(const char* path, Failure failed = nullptr);

    // Tests see the requests instead of the desktop: a hook set receives
    // ("reveal" or "open", path) and answers for the desktop.
    using Hook = std::function<bool(const char* request, const char* path)>;
    static void SetHook(Hook hook);
};
