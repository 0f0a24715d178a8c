/*
 * Passes alerts to a replaceable hook, which shows them and answers with a button index.
 * PF_DoAlert calls the hook at once on the main thread, while PF_PostAlert queues a copy that
 * reaches the same hook later. Both paths set gAlertParent around the call, so the hook can read
 * it through PF_AlertParent. The hook and the string lookup are atomics and never null, since
 * their setters put the default in place of null.
 */
#include "pf_alert.h"

#include "pf_mainthreadhandoff.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include <syslog.h>

namespace {

int WriteToStandardError(PF_AlertInfo& info)
{
    for (const PF_String* text : {&info.fMessage, &info.fExplanation, &info.fDetail}) {
        if (!text->IsEmpty())
            std::fprintf(stderr, "%s\n", text->Buffer());
    }
    return info.fDefaultButton;
}

std::atomic<PF_AlertHook> gAlertHook{WriteToStandardError};

const char* DefaultText(const char* keyAndDefault)
{
    // "/Strings/OK=OK" gives "OK"; a null argument or a text without "=" gives an empty string.
    const char* separator = keyAndDefault ? std::strchr(keyAndDefault, '=') : nullptr;
    return separator ? separator + 1 : "";
}

std::atomic<PF_AlertStringLookup> gStringLookup{DefaultText};

PF_Wnd* gAlertParent = nullptr;  // main thread only

// An alert raised on any thread, shown later by the main loop.
class PostedAlert : public PF_MainThreadTask {
public:
    explicit PostedAlert(const PF_AlertInfo& info) : fInfo(info) {}
    void Run() override
    {
        // The task may run while another alert's hook is still active, so that alert's parent is
        // put back afterwards.
        PF_Wnd* const outer = gAlertParent;
        gAlertParent = nullptr;
        gAlertHook.load()(fInfo);
        gAlertParent = outer;
    }

private:
    PF_AlertInfo fInfo;  // a copy: the poster goes on at once
};

} // namespace

PF_AlertHook PF_SetAlertHook(PF_AlertHook hook)
{
    return gAlertHook.exchange(hook ? hook : WriteToStandardError);
}

int PF_DoAlert(PF_Wnd* parent, PF_AlertInfo& info)
{
    if (!PF_MainThreadHandoff::IsMainThread())
        return -1;
    PF_Wnd* const outer = gAlertParent;  // an alert the hook's own run raises
    gAlertParent = parent;
    const int answer = gAlertHook.load()(info);
    gAlertParent = outer;
    return answer;
}

PF_Wnd* PF_AlertParent()
{
    return gAlertParent;
}

int PF_LogAlert(PF_AlertInfo& info)
{
    syslog(info.fKind == 0 ? LOG_NOTICE : LOG_WARNING, "%s %s %s", info.fMessage.Buffer(), info.fExplanation.Buffer(),
           info.fDetail.Buffer());
    return info.fDefaultButton;
}

bool PF_PostAlert(const PF_AlertInfo& info)
{
    PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed();
    // Without an installed handoff the test stops here and no task is built.
    return handoff && handoff->RunLater(std::make_unique<PostedAlert>(info));
}

int PF_DoAlert(PF_Wnd* parent, unsigned int kind, const char* message, const char* explanation, const char* detail,
               const char* button1, const char* button2, const char* button3)
{
    if (!button1)
        return -1;  // an alert needs its first button
    PF_AlertInfo info;
    info.fKind = static_cast<int>(kind);
    info.fMessage = message;
    info.fExplanation = explanation;
    info.fDetail = detail;
    info.fButton1 = button1;
    info.fButton2 = button2;
    info.fButton3 = button3;
    info.fButtonCount = button3 ? 3 : (button2 ? 2 : 1);
    // Button indexes start at 0, so three buttons give 2 and two give 1. A single button also
    // gives 1, which matches no button.
    info.fCancelButton = button3 ? 2 : 1;
    return PF_DoAlert(parent, info);
}

PF_AlertStringLookup PF_SetAlertStringLookup(PF_AlertStringLookup lookup)
{
    return gStringLookup.exchange(lookup ? lookup : DefaultText);
}

const char* PF_AlertString(const char* keyAndDefault)
{
    const char* text = gStringLookup.load()(keyAndDefault);
    // A lookup that has no text for the key may answer null; the default after the "=" then stands
    // in.
    return text ? text : DefaultText(keyAndDefault);
}
