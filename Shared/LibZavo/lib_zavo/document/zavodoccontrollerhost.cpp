/*
 * Gives the document controller a host that works without windows: yes-or-no questions get false,
 * progress calls do nothing, timers report 0 and folders come back empty, while alerts still go to
 * PF_DoAlert. Installed() hands out the host Install() stored last, or one static base object when
 * that is null, so callers need no null check.
 */
#include "zavodoccontrollerhost.h"

#include "pf_alert.h"

#include <cstring>

namespace {

ZavoDocControllerHost gWindowless;
ZavoDocControllerHost* gInstalled = nullptr;

}  // namespace

ZavoDocControllerHost::~ZavoDocControllerHost() = default;

ZavoDocControllerHost& ZavoDocControllerHost::Installed()
{
    return gInstalled ? *gInstalled : gWindowless;
}

void ZavoDocControllerHost::Install(ZavoDocControllerHost* host)
{
    gInstalled = host;
}

ZavoDocControllerHost::Folders ZavoDocControllerHost::SupportFolders()
{
    return Folders();
}

// Without string tables a request's text is its English default.
PF_String ZavoDocControllerHost::Text(const char* request)
{
    const char* equals = request ? std::strchr(request, '=') : nullptr;
    // The text after the first '=' counts: "a/b=x=y" gives "x=y", and a request without '=' comes
    // back whole.
    return PF_String(equals ? equals + 1 : request);
}

bool ZavoDocControllerHost::FileFormatSelectionMode()
{
    return false;
}

void ZavoDocControllerHost::BeginProgress(PF_Wnd*, const char*, const char*) {}

void ZavoDocControllerHost::RunProgressSession() {}

void ZavoDocControllerHost::RefreshProgress() {}

void ZavoDocControllerHost::EndProgress() {}

void ZavoDocControllerHost::ServeMainThread() {}

int ZavoDocControllerHost::Alert(PF_Wnd* parent, PF_AlertInfo& info)
{
    return PF_DoAlert(parent, info);
}

bool ZavoDocControllerHost::RunSavePanel(PF_Wnd*, const SavePanel&, PF_String*, int*)
{
    return false;
}

uint32_t ZavoDocControllerHost::StartTimer(PF_Wnd*, double, PF_Handler*, int)
{
    return 0;
}

void ZavoDocControllerHost::StopTimer(PF_Wnd*, uint32_t) {}
