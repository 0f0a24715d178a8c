#pragma once

class PF_Path;

// Hands web addresses and files to the desktop's default programs. When the
// environment variable ZAVO_DESKTOP_LOG names a file, each request is
// appended to it as a line ("url ADDRESS" or "file PATH") instead, so that
// tests of the real program see what would have opened. Main thread.
class ZavoDesktop {
public:
    // Only web and mail addresses; false when refused.
    static bool OpenWebAddress(const char* url);
    // A local file in the program the desktop chooses for it.
    static void OpenFile(const PF_Path& path);
    // The first page of the user manual, "manual/index.html" in the resources.
    static PF_Path ManualIndex();
};
