/*
 * Keeps parsed layer structures in one process-wide list, keyed by what fstat tells of an open
 * descriptor. CopyTo and Keep both go through KeyOf first and do nothing for a file that is not
 * regular or that changed too recently. The mutex guards the list alone.
 */
#include "pf_psdstructurecache.h"

#include "ytpsd.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace {

int64_t Nanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Longer than the coarse clock's tick that stamps file times.
constexpr int64_t kSettledNs = 100'000'000;

}  // namespace

PF_PsdStructureCache& PF_PsdStructureCache::Instance()
{
    static PF_PsdStructureCache cache;
    return cache;
}

bool PF_PsdStructureCache::KeyOf(int descriptor, Key* key, bool* settled)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    *key = Key{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), status.st_size,
               Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
    // The later of the two times decides: a file modified an hour ago whose status changed 50 ms
    // ago is not settled, as 50 ms is under kSettledNs.
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    *settled = std::max(key->modifiedNs, key->changedNs) < Nanoseconds(now) - kSettledNs;
    return true;
}

bool PF_PsdStructureCache::CopyTo(int descriptor, ytPSD* psd)
{
    Key key;
    bool settled = false;
    if (!KeyOf(descriptor, &key, &settled) || !settled)
        return false;
    std::shared_ptr<const ytPSD> structure;
    {
        std::lock_guard<std::mutex> hold(fLock);
        const auto entry = std::find_if(fEntries.begin(), fEntries.end(), [&](const Entry& e) { return e.key == key; });
        if (entry == fEntries.end())
            return false;
        // Holding a reference lets the copy below run outside the lock, even if Keep evicts the
        // entry meanwhile.
        structure = entry->structure;
    }
    psd->CopyStructureOf(*structure);
    return true;
}

void PF_PsdStructureCache::Keep(int descriptor, const ytPSD& psd)
{
    Key key;
    bool settled = false;
    if (!KeyOf(descriptor, &key, &settled) || !settled)
        return;
    auto structure = std::make_shared<ytPSD>();
    structure->CopyStructureOf(psd);
    std::lock_guard<std::mutex> hold(fLock);
    // Dropping an equal key first keeps keys unique and stops a file kept again from evicting
    // another.
    std::erase_if(fEntries, [&](const Entry& e) { return e.key == key; });
    if (fEntries.size() == kFilesKept)
        fEntries.erase(fEntries.begin());
    fEntries.push_back(Entry{key, std::move(structure)});
}
