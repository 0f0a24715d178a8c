/*
 * Routes alerts to one replaceable process-wide hook, which writes to standard error until another
 * is set. The overload taking separate texts packs them into a PF_AlertInfo and calls the other.
 */
#include "pf_alert.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace {

int WriteToStandardError(const PF_AlertInfo& info)
{
    for (const PF_String* text : {&info.fMessage, &info.fExplanation, &info.fDetail}) {
        if (!text->IsEmpty())
            std::fprintf(stderr, "%s\n", text->Buffer());
    }
    return info.fDefaultButton;
}

std::atomic<PF_AlertHook> gAlertHook{WriteToStandardError};

// The process's first thread carries the process id as its thread id.
bool IsMainThread()
{
    return gettid() == getpid();
}

} // namespace

PF_AlertHook PF_SetAlertHook(PF_AlertHook hook)
{
    // Returns the hook that was in force, so a caller can put it back later.
    return gAlertHook.exchange(hook ? hook : WriteToStandardError);
}

int PF_DoAlert(PF_Wnd*, PF_AlertInfo& info)
{
    // Off the main thread the hook is not called, and -1 stands apart from button indices.
    if (!IsMainThread())
        return -1;
    return gAlertHook.load()(info);
}

int PF_DoAlert(PF_Wnd* parent, unsigned int kind, const char* message, const char* explanation, const char* detail,
               const char* button1, const char* button2, const char* button3)
{
    PF_AlertInfo info;
    info.fKind = static_cast<int>(kind);
    info.fMessage = message;
    info.fExplanation = explanation;
    info.fDetail = detail;
    info.fButton1 = button1;
    info.fButton2 = button2;
    info.fButton3 = button3;
    // The highest title given decides: button3 without button2 still counts 3.
    info.fButtonCount = button3 ? 3 : (button2 ? 2 : 1);
    return PF_DoAlert(parent, info);
}
