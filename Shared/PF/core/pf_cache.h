#pragma once
#include "pf_arraylist.h"  // held by value
#include "pf_cacheitem.h"  // the unloader type

#include <memory>

class PF_Locker;
class PF_DiscardableContent;  // this cache's answer to memory pressure

// Fills an entry that holds no block: gets the key, sets the block and its size in
// bytes, and returns whether it loaded one.
typedef bool (*PFCacheLoaderProc)(const char* key, void** data, unsigned long& size);

// Memory blocks (decoded images, in practice) kept under text keys within a byte
// budget. A block handed to Set belongs to the cache, which releases it through
// the unloader (or free) whenever it drops it. Get pins an entry and Unpin releases
// the pin; pinned blocks are never dropped for space. When a block would exceed the
// budget, unpinned blocks are dropped, the most recently requested first. Under
// memory pressure (PF_MemoryPressure::Signal) every unpinned block is dropped.
//
// Every operation holds the cache's recursive lock for its whole run, so any thread
// may use the cache, and the loader and unloader (which run with the lock held) may
// call back into it on the same thread. They must not create or destroy caches.
class PF_Cache {
public:
    static constexpr unsigned long kDefaultMaxBytes = 10485760;  // 10 MiB

    explicit PF_Cache(unsigned long maxBytes = 0);  // 0: the default budget
    ~PF_Cache();  // releases every block
    PF_Cache(const PF_Cache&) = delete;
    PF_Cache& operator=(const PF_Cache&) = delete;

    // A larger budget drops nothing; a smaller or equal one drops every unpinned
    // block, whether or not the new budget needs it. 0 sets the default.
    void SetCacheSize(unsigned long maxBytes);
    // Stores the block (takes ownership) under the key; a null block only registers
    // the key, or marks an existing entry as requested. A pinned entry refuses a new
    // block, which then stays the caller's: false then.
    bool Set(const char* key, void* data, unsigned long size);
    // Pins the key's entry, loading its block first when it has none and a loader
    // is set. True when a block was returned; the caller then uses it until Unpin
    // and never frees it. A false result after an existing entry still pinned it.
    bool Get(const char* key, void** data, unsigned long* size);
    // Pins and returns the key's block only when it holds one; never loads.
    bool Peek(const char* key, void** data, unsigned long* size);
    void Unpin(const char* key);
    // Drops an unpinned entry's block so that the next Get loads it again.
    void Refresh(const char* key);
    // Deletes the entry and releases its block, pinned or not.
    void Remove(const char* key);

    unsigned long MaxBytes() const;
    unsigned long UsedBytes() const;  // may exceed MaxBytes while blocks are pinned

    // Sort comparisons over slots holding PF_CacheItem pointers; null entries first.
    static int CompareCacheItemsByKey(const void* a, const void* b);
    // The most recently requested entry first.
    static int CompareCacheItemsByLastRequestTime(const void* a, const void* b);

    PFCacheLoaderProc fLoaderProc;      // optional; set by the owner after construction
    PFCacheUnloaderProc fUnloaderProc;  // optional; given to every entry made afterwards

private:
    class Discardable;
    class Guard;

    // Frees at least `bytesNeeded` when it can, never touching `spare`. Lock held.
    void Purge(unsigned long bytesNeeded, PF_CacheItem* spare);
    // Makes room for `size` more bytes beside `spare` when the budget needs it. Lock held.
    void MakeRoom(unsigned long size, PF_CacheItem* spare);
    void DropUnpinnedBlocks();  // lock held
    // The entry's index, or where it would go (as -1 - index) when missing.
    int Find(const char* key) const;
    PF_CacheItem* ItemFor(const char* key) const;

    unsigned long fMaxBytes;
    unsigned long fUsedBytes;
    PF_ArrayList fItems;  // PF_CacheItem*, owned, in ascending strcmp order of the keys
    std::unique_ptr<PF_Locker> fLock;  // none when the mutex could not be made: then unlocked
    std::unique_ptr<Discardable> fDiscardable;  // registered with PF_MemoryPressure
};
