/*
 * Finds entries by bisecting a key-ordered list, hands out their blocks pinned, and releases
 * unpinned blocks when the byte count would pass the budget. The operations on keys take a Guard,
 * look up the entry, then change it together with fUsedBytes, which is lowered by what
 * ReleaseBlock returns. Set and Get call MakeRoom before counting a new block, and that may run
 * Purge. Purge orders the list by request time for its walk and must restore key order before Find
 * is used again. Dropping a block leaves its entry in the list; only Remove and the destructor
 * delete entries.
 */
#include "pf_cache.h"

#include "pf_locker.h"
#include "pf_memorypressure.h"

#include <cstring>
#include <ctime>

// Holds the cache's lock for one operation.
class PF_Cache::Guard {
public:
    // The lock pointer is null when the cache has no mutex, and the guard then does nothing.
    // Guards may nest on one thread because the lock is recursive.
    explicit Guard(const PF_Cache& cache) : fLock(cache.fLock.get())
    {
        if (fLock)
            fLock->Lock();
    }
    ~Guard()
    {
        if (fLock)
            fLock->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    PF_Locker* fLock;
};

// The cache's answer to memory pressure. The back pointer is cleared (and the object
// unregistered) before the cache goes, so no later signal reaches a destroyed cache.
class PF_Cache::Discardable final : public PF_DiscardableContent {
public:
    explicit Discardable(PF_Cache* cache) : fCache(cache) { PF_MemoryPressure::Register(this); }
    ~Discardable() override { Detach(); }

    // Runs from the cache's destructor and again from this object's own.
    void Detach()
    {
        PF_MemoryPressure::Unregister(this);
        fCache = nullptr;
    }

    void DiscardContentIfPossible() override
    {
        if (!fCache)
            return;
        Guard guard(*fCache);
        fCache->DropUnpinnedBlocks();
    }

private:
    PF_Cache* fCache;  // not owned
};

namespace {

// Sorting passes the addresses of list slots, so one dereference yields the item pointer.
PF_CacheItem* ItemInSlot(const void* slot)
{
    return *static_cast<PF_CacheItem* const*>(slot);
}

// Whether `size` more bytes would take `used` past `budget`, without overflowing.
bool Exceeds(unsigned long used, unsigned long size, unsigned long budget)
{
    // The first test ensures that budget - size cannot wrap. With 6 used, 7 more and a budget of
    // 10, 6 > 3 reports an excess.
    return size > budget || used > budget - size;
}

// Stops at 0, since an unsigned difference would wrap to a huge count.
unsigned long Lowered(unsigned long used, unsigned long size)
{
    return size > used ? 0 : used - size;
}

} // namespace

PF_Cache::PF_Cache(unsigned long maxBytes)
    : fLoaderProc(nullptr),
      fUnloaderProc(nullptr),
      fMaxBytes(0),
      fUsedBytes(0),
      fLock(std::make_unique<PF_Locker>())
{
    if (!fLock->Mutex())
        fLock.reset();
    // fMaxBytes starts at 0, so a nonzero size takes the larger-budget path, while 0 falls through
    // to the default.
    SetCacheSize(maxBytes);
    // Comes last, because registering makes the cache reachable by pressure signals.
    fDiscardable = std::make_unique<Discardable>(this);
}

PF_Cache::~PF_Cache()
{
    fDiscardable->Detach();
    // The list does not own its items, so they are deleted here; each item's destructor releases
    // its block.
    for (int i = 0; i < fItems.Count(); ++i)
        delete static_cast<PF_CacheItem*>(fItems.ItemAt(i));
    fItems.Clear();
}

void PF_Cache::SetCacheSize(unsigned long maxBytes)
{
    Guard guard(*this);
    if (maxBytes > fMaxBytes) {
        fMaxBytes = maxBytes;
        return;
    }
    DropUnpinnedBlocks();
    fMaxBytes = maxBytes ? maxBytes : kDefaultMaxBytes;
}

bool PF_Cache::Set(const char* key, void* data, unsigned long size)
{
    if (!key)
        return false;
    if (!data)
        size = 0;
    Guard guard(*this);
    const int index = Find(key);
    if (index < 0) {
        auto* item = new PF_CacheItem(key, data, size, fUnloaderProc);
        // Turns Find's miss result back into the insertion point, which keeps the keys ordered. An
        // index equal to the count appends.
        fItems.Add(item, -1 - index);
        // The new entry is unpinned and already listed, so it is passed as the spare; otherwise
        // Purge could release the block being stored.
        MakeRoom(size, item);
        fUsedBytes += size;
        return true;
    }
    auto* item = static_cast<PF_CacheItem*>(fItems.ItemAt(index));
    if (!data) {
        item->fLastRequestTime = std::time(nullptr);
        return true;
    }
    if (item->IsPinned())
        return false;
    // The old block leaves the count before room is made, so that replacing a block does not
    // charge for both.
    fUsedBytes = Lowered(fUsedBytes, item->ReleaseBlock());
    MakeRoom(size, item);
    fUsedBytes += size;
    item->fData = data;
    item->fSize = size;
    item->fLastRequestTime = std::time(nullptr);
    item->fPinCount = 0;
    return true;
}

bool PF_Cache::Get(const char* key, void** data, unsigned long* size)
{
    if (!key || !data)
        return false;
    *data = nullptr;
    if (size)
        *size = 0;
    Guard guard(*this);
    PF_CacheItem* item = ItemFor(key);
    if (!item)
        return false;
    item->fLastRequestTime = std::time(nullptr);
    if (fLoaderProc && !item->fData) {
        void* loaded = nullptr;
        unsigned long loadedSize = 0;
        // A loader that reports success but gives no block counts as a failure, and the entry
        // stays empty.
        if (fLoaderProc(key, &loaded, loadedSize) && loaded) {
            item->fData = loaded;
            item->fSize = loadedSize;
            // The entry is not pinned yet, so only its role as spare protects the fresh block.
            MakeRoom(loadedSize, item);
            fUsedBytes += loadedSize;
        }
    }
    ++item->fPinCount;
    item->fLastRequestTime = std::time(nullptr);
    *data = item->fData;
    if (size)
        *size = item->fSize;
    return *data != nullptr;
}

bool PF_Cache::Peek(const char* key, void** data, unsigned long* size)
{
    if (!key || !data)
        return false;
    *data = nullptr;
    if (size)
        *size = 0;
    Guard guard(*this);
    PF_CacheItem* item = ItemFor(key);
    if (!item || !item->fData)
        return false;
    ++item->fPinCount;
    item->fLastRequestTime = std::time(nullptr);
    *data = item->fData;
    if (size)
        *size = item->fSize;
    return true;
}

void PF_Cache::Unpin(const char* key)
{
    if (!key)
        return;
    Guard guard(*this);
    PF_CacheItem* item = ItemFor(key);
    // Surplus calls stop at 0 and cannot make the pin count negative.
    if (item && item->fPinCount > 0)
        --item->fPinCount;
}

void PF_Cache::Refresh(const char* key)
{
    if (!key)
        return;
    Guard guard(*this);
    PF_CacheItem* item = ItemFor(key);
    if (item && !item->IsPinned())
        fUsedBytes = Lowered(fUsedBytes, item->ReleaseBlock());
}

void PF_Cache::Remove(const char* key)
{
    if (!key)
        return;
    Guard guard(*this);
    const int index = Find(key);
    if (index < 0)
        return;
    auto* item = static_cast<PF_CacheItem*>(fItems.RemoveAt(index));
    // Releasing before the delete yields the size to subtract; the destructor then finds the entry
    // empty.
    fUsedBytes = Lowered(fUsedBytes, item->ReleaseBlock());
    delete item;
}

unsigned long PF_Cache::MaxBytes() const
{
    Guard guard(*this);
    return fMaxBytes;
}

unsigned long PF_Cache::UsedBytes() const
{
    Guard guard(*this);
    return fUsedBytes;
}

int PF_Cache::CompareCacheItemsByKey(const void* a, const void* b)
{
    const PF_CacheItem* first = ItemInSlot(a);
    const PF_CacheItem* second = ItemInSlot(b);
    if (!first || !second)
        return (first ? 1 : 0) - (second ? 1 : 0);
    return std::strcmp(first->Buffer(), second->Buffer());
}

// Newer entries sort first: times 200 and 100 compare as -1. Requests within the same second tie.
int PF_Cache::CompareCacheItemsByLastRequestTime(const void* a, const void* b)
{
    const PF_CacheItem* first = ItemInSlot(a);
    const PF_CacheItem* second = ItemInSlot(b);
    if (!first || !second)
        return (first ? 1 : 0) - (second ? 1 : 0);
    if (first->fLastRequestTime == second->fLastRequestTime)
        return 0;
    return first->fLastRequestTime > second->fLastRequestTime ? -1 : 1;
}

void PF_Cache::MakeRoom(unsigned long size, PF_CacheItem* spare)
{
    // The unsigned sum comes out right even when the first difference wraps: 6 used, budget 10 and
    // size 7 give 3 bytes to free.
    if (Exceeds(fUsedBytes, size, fMaxBytes))
        Purge(fUsedBytes - fMaxBytes + size, spare);
}

// Walks the entries from the newest request and subtracts each released size from the need. If 12
// bytes are needed and the blocks hold 5 and 9, the need falls to 7 and the second block ends the
// walk. Pinned entries can leave the need unmet.
void PF_Cache::Purge(unsigned long bytesNeeded, PF_CacheItem* spare)
{
    if (fUsedBytes == 0)
        return;
    fItems.Sort(CompareCacheItemsByLastRequestTime);
    for (int i = 0; i < fItems.Count(); ++i) {
        auto* item = static_cast<PF_CacheItem*>(fItems.ItemAt(i));
        if (item == spare)
            continue;
        if (item->IsPinned() || !item->fData) {
            if (fUsedBytes == 0)
                break;
            continue;
        }
        const unsigned long size = item->ReleaseBlock();
        fUsedBytes = Lowered(fUsedBytes, size);
        if (size >= bytesNeeded || fUsedBytes == 0)
            break;
        bytesNeeded -= size;
    }
    // Find bisects by key, so this order must be back before the next lookup.
    fItems.Sort(CompareCacheItemsByKey);
}

// Entries keep their places, so no sort is needed afterwards.
void PF_Cache::DropUnpinnedBlocks()
{
    for (int i = 0; i < fItems.Count(); ++i) {
        auto* item = static_cast<PF_CacheItem*>(fItems.ItemAt(i));
        if (!item->IsPinned())
            fUsedBytes = Lowered(fUsedBytes, item->ReleaseBlock());
    }
}

// Must use the same strcmp order as CompareCacheItemsByKey. Looking for "b" among "a" and "c" ends
// with low at 1 and returns -2, which callers turn back into 1; a miss is therefore negative even
// at position 0.
int PF_Cache::Find(const char* key) const
{
    int low = 0;
    int high = fItems.Count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = std::strcmp(static_cast<PF_CacheItem*>(fItems.ItemAt(middle))->Buffer(), key);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1 - low;
}

PF_CacheItem* PF_Cache::ItemFor(const char* key) const
{
    const int index = Find(key);
    return index < 0 ? nullptr : static_cast<PF_CacheItem*>(fItems.ItemAt(index));
}
