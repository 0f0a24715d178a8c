/*
 * Ties one block to its key and releases it through a single path, ReleaseBlock, which the
 * destructor also uses.
 */
#include "pf_cacheitem.h"

#include <cstdlib>
#include <cstring>

PF_CacheItem::PF_CacheItem(const char* key, void* data, unsigned long size, PFCacheUnloaderProc unloader)
    : PF_String(key),
      fData(data),
      fSize(data ? size : 0),
      fPinCount(0),
      fLastRequestTime(std::time(nullptr)),
      fUnloaderProc(unloader)
{
}

PF_CacheItem::~PF_CacheItem()
{
    // The base string is still alive here, so the unloader can receive the key.
    ReleaseBlock();
}

const char* PF_CacheItem::ClassName() const
{
    return "PF_CacheItem";
}

bool PF_CacheItem::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_CacheItem") == 0 || PF_String::IsSubClassOf(name));
}

unsigned long PF_CacheItem::ReleaseBlock()
{
    const unsigned long size = fSize;
    void* data = fData;
    // Emptied before the unloader runs, so a nested call finds no block to release twice.
    fData = nullptr;
    fSize = 0;
    if (data) {
        if (fUnloaderProc)
            fUnloaderProc(Buffer(), data, size);
        else
            std::free(data);
    }
    return size;
}
