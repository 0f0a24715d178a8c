#include "zavoscripthost.h"

#include <atomic>

namespace {

std::atomic<ZavoScriptHost*> gInstalledHost{nullptr};

}  // namespace

ZavoScriptHost::~ZavoScriptHost()
{
    ZavoScriptHost* self = this;
    gInstalledHost.compare_exchange_strong(self, nullptr);
}

void ZavoScriptHost::Install(ZavoScriptHost* host)
{
    gInstalledHost.store(host);
}

ZavoScriptHost* ZavoScriptHost::Installed()
{
    return gInstalledHost.load();
}
