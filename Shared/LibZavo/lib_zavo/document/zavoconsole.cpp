#include "zavoconsole.h"

#include <atomic>
#include <cstdio>

namespace {

void PrintToStandardOutput(const char* text)
{
    std::printf("%s\n", text ? text : "");
    std::fflush(stdout);
}

std::atomic<ZavoConsole::ErrorSink> gSink{PrintToStandardOutput};

}  // namespace

void ZavoConsole::PrintError(const char* text)
{
    gSink.load()(text);
}

ZavoConsole::ErrorSink ZavoConsole::SetErrorSink(ErrorSink sink)
{
    return gSink.exchange(sink ? sink : PrintToStandardOutput);
}
