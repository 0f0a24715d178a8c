#pragma once
#include "pf_string.h"

#include <ctime>

// Releases a cached block; gets the entry's key, the block and its stated size.
typedef void (*PFCacheUnloaderProc)(const char* key, void* data, unsigned long size);

// One entry of a PF_Cache: the text is the key; the entry holds at most one block.
class PF_CacheItem : public PF_String {
public:
    PF_CacheItem(const char* key, void* data, unsigned long size, PFCacheUnloaderProc unloader);
    ~PF_CacheItem() override;  // releases the block
    PF_CacheItem(const PF_CacheItem&) = delete;
    PF_CacheItem& operator=(const PF_CacheItem&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    bool IsPinned() const { return fPinCount > 0; }
    // Hands the block to the unloader (or free without one) and empties the entry;
    // returns the size the block counted for.
    unsigned long ReleaseBlock();

    void* fData;            // owned; null when the entry holds no block
    unsigned long fSize;    // bytes, as the owner stated them; 0 without a block
    int fPinCount;          // users of the block; a pinned block is never dropped for space
    time_t fLastRequestTime;  // whole seconds
    PFCacheUnloaderProc fUnloaderProc;  // may be null: the block is then freed with free
};
