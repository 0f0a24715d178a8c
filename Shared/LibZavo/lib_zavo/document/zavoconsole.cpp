/*
 * Sends errors and ordinary text through two separately replaceable function pointers. Both are
 * atomic, so a sink can be exchanged while another thread prints, and a null sink selects standard
 * output, so neither pointer is ever null.
 */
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
std::atomic<ZavoConsole::ErrorSink> gPrintSink{PrintToStandardOutput};

}  // namespace

void ZavoConsole::PrintError(const char* text)
{
    gSink.load()(text);
}

ZavoConsole::ErrorSink ZavoConsole::SetErrorSink(ErrorSink sink)
{
    return gSink.exchange(sink ? sink : PrintToStandardOutput);
}

void ZavoConsole::Print(const char* text)
{
    gPrintSink.load()(text);
}

ZavoConsole::ErrorSink ZavoConsole::SetPrintSink(ErrorSink sink)
{
    return gPrintSink.exchange(sink ? sink : PrintToStandardOutput);
}
