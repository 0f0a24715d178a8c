#pragma once

// The window's buttons that hand a file to the desktop: opened by its
// default application, or shown in the file browser. Where the desktop has
// nothing that can do it (no launcher, no application for the file, no file
// browser), an alert says so and names the file, so that the user can reach
// it another way. Main thread.
class DesktopHandOff {
public:
    static void Open(const char* path);
    static void Reveal(const char* path);
};
