/*
 * Holds the process-wide pointer to the script host and cuts scripts loose from model objects
 * through it. ZavoScriptMark::Release looks the host up on each call and does nothing when none is
 * installed.
 */
#include "zavoscripthost.h"

#include "pf_message.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<ZavoScriptHost*> gInstalledHost{nullptr};

}  // namespace

ZavoScriptHost::~ZavoScriptHost()
{
    ZavoScriptHost* self = this;
    // Clears the pointer only while it still names this host, so destroying a replaced host leaves
    // its successor installed.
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

// Walks the nesting with a list of its own: a message nested however deep
// cannot exhaust the stack.
void ZavoScriptHost::ReleaseNestedMessages(const PF_Message& message)
{
    std::vector<const PF_Message*> pending {&message};
    while (!pending.empty()) {
        const PF_Message* holder = pending.back();
        pending.pop_back();
        for (int i = 0; i < holder->CountKeys(); ++i) {
            if (const PF_Message* nested = holder->MessageAt(i)) {
                ReleaseObject(nested, sizeof(PF_Message));
                pending.push_back(nested);
            }
        }
    }
}

void ZavoScriptMark::Release(const void* object, std::size_t size) const
{
    if (IsSet())
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseObject(object, size);
}
