/*
 * Keeps one list of registered objects and, on a signal, walks it in order and asks each to drop
 * its content. One mutex guards the list and the walk.
 */
#include "pf_memorypressure.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Held for a whole Signal, so Unregister waits until a running discard is done.
std::mutex& RegistryLock()
{
    // Created on first use, so static constructors elsewhere may already register.
    static std::mutex lock;
    return lock;
}

std::vector<PF_DiscardableContent*>& Registry()
{
    static std::vector<PF_DiscardableContent*> registry;
    return registry;
}

} // namespace

PF_DiscardableContent::~PF_DiscardableContent() = default;

void PF_MemoryPressure::Register(PF_DiscardableContent* content)
{
    if (!content)
        return;
    std::lock_guard<std::mutex> lock(RegistryLock());
    std::vector<PF_DiscardableContent*>& registry = Registry();
    if (std::find(registry.begin(), registry.end(), content) == registry.end())
        registry.push_back(content);
}

void PF_MemoryPressure::Unregister(PF_DiscardableContent* content)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    std::vector<PF_DiscardableContent*>& registry = Registry();
    registry.erase(std::remove(registry.begin(), registry.end(), content), registry.end());
}

void PF_MemoryPressure::Signal()
{
    // The mutex is not recursive: a DiscardContentIfPossible that registers, unregisters or
    // signals on this thread would lock it twice.
    std::lock_guard<std::mutex> lock(RegistryLock());
    for (PF_DiscardableContent* content : Registry())
        content->DiscardContentIfPossible();
}
