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

void ZavoScriptMark::Release(const void* object, std::size_t size) const
{
    if (IsSet())
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseObject(object, size);
}
