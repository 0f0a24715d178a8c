#include "librarythumbnailreader.h"

#include "pf_cache.h"

#include <cstdlib>
#include <system_error>

LibraryThumbnailReader::LibraryThumbnailReader(PF_Cache& cache, std::function<void()> read)
    : fCache(cache), fRead(std::move(read))
{
}

LibraryThumbnailReader::~LibraryThumbnailReader()
{
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fStopping = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
        fThread.join();
}

// The thread starts with the first request: a panel never drawn reads nothing.
void LibraryThumbnailReader::Request(const char* key)
{
    if (!key || !*key || !fCache.fLoaderProc)
        return;
    {
        const std::lock_guard<std::mutex> hold(fLock);
        if (!fAsked.insert(key).second)
            return;
        fQueue.emplace_back(key);
        if (!fThread.joinable()) {
            try {
                fThread = std::thread(&LibraryThumbnailReader::Run, this);
            } catch (const std::system_error&) {
                fQueue.clear();  // the rows keep their icons
                return;
            }
        }
    }
    fWake.notify_one();
}

bool LibraryThumbnailReader::Busy()
{
    const std::lock_guard<std::mutex> hold(fLock);
    return !fAsked.empty();
}

void LibraryThumbnailReader::Run()
{
    for (;;) {
        std::string key;
        {
            std::unique_lock<std::mutex> hold(fLock);
            fWake.wait(hold, [this] { return fStopping || !fQueue.empty(); });
            if (fStopping)
                return;
            key = std::move(fQueue.front());
            fQueue.pop_front();
        }
        Read(key);
    }
}

// A picture the cache refuses (a row holds the entry's older one) is freed.
void LibraryThumbnailReader::Read(const std::string& key)
{
    void* picture = nullptr;
    unsigned long size = 0;
    const bool loaded = fCache.fLoaderProc(key.c_str(), &picture, size) && picture;
    if (loaded && !fCache.Set(key.c_str(), picture, size)) {
        if (fCache.fUnloaderProc)
            fCache.fUnloaderProc(key.c_str(), picture, size);
        else
            std::free(picture);
    }
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fAsked.erase(key);
    }
    if (loaded && fRead)
        fRead();
}
