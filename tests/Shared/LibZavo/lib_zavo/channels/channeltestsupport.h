#pragma once
// Helpers shared by the channel tests: capturing the script console's error lines
// and building channels from (frame, value) lists.
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <string>
#include <vector>

// Collects every error line printed while it lives.
class ChannelConsoleCapture {
public:
    ChannelConsoleCapture() { fPrevious = ZavoConsole::SetErrorSink(&ChannelConsoleCapture::Collect); Lines().clear(); }
    ~ChannelConsoleCapture() { ZavoConsole::SetErrorSink(fPrevious); }
    ChannelConsoleCapture(const ChannelConsoleCapture&) = delete;
    ChannelConsoleCapture& operator=(const ChannelConsoleCapture&) = delete;

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void Collect(const char* text) { Lines().push_back(text ? text : ""); }
    ZavoConsole::ErrorSink fPrevious;
};

// Restores the application-wide key defaults after a test changes them.
class GlobalsGuard {
public:
    GlobalsGuard() : fInterp(ZavoGlobals::DefaultInterp), fInterval(ZavoGlobals::DefaultInterval) {}
    ~GlobalsGuard()
    {
        ZavoGlobals::DefaultInterp = fInterp;
        ZavoGlobals::DefaultInterval = fInterval;
    }
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;

private:
    int fInterp;
    int fInterval;
};
