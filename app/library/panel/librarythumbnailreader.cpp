/*
 * Request queues keys, and a single worker takes them in order, loads each picture through the
 * cache's loader and announces the ones that loaded. The lock guards the queue, the pending keys,
 * the failures and the stop flag, but is released during the load and the callback. A key stays
 * pending until its load ends.
 */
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
        // Set under the lock: otherwise the worker could test the flag, miss the notification that
        // follows and sleep on while the destructor waits in join.
        fStopping = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
        fThread.join();
}

// The thread starts with the first request: a panel never drawn reads nothing.
void LibraryThumbnailReader::Request(const char* key, int64_t version)
{
    if (!key || !*key || !fCache.fLoaderProc)
        return;
    {
        const std::lock_guard<std::mutex> hold(fLock);
        // A failure noted for version 5 turns away further requests with 5, while one with 6 goes
        // through.
        if (const auto failed = fFailed.find(key); failed != fFailed.end() && failed->second == version)
            return;
        // A key being read has left fQueue but is still in fAsked, so a row drawn again meanwhile
        // does not queue it twice.
        if (!fAsked.insert(key).second)
            return;
        fQueue.push_back({key, version});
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

void LibraryThumbnailReader::Forget(const char* key)
{
    if (!key)
        return;
    const std::lock_guard<std::mutex> hold(fLock);
    fFailed.erase(key);
}

bool LibraryThumbnailReader::Busy()
{
    const std::lock_guard<std::mutex> hold(fLock);
    return !fAsked.empty();
}

void LibraryThumbnailReader::Run()
{
    for (;;) {
        Wanted wanted;
        {
            std::unique_lock<std::mutex> hold(fLock);
            fWake.wait(hold, [this] { return fStopping || !fQueue.empty(); });
            // Stopping wins over a filled queue: pictures still waiting are dropped, not read.
            if (fStopping)
                return;
            wanted = std::move(fQueue.front());
            fQueue.pop_front();
        }
        Read(wanted);
    }
}

// A picture the cache refuses (a row holds the entry's older one) is freed.
void LibraryThumbnailReader::Read(const Wanted& wanted)
{
    const std::string& key = wanted.fKey;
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
        if (loaded)
            fFailed.erase(key);
        else
            fFailed[key] = wanted.fVersion;
    }
    // A picture the cache refused still counts as loaded, so it is announced and not noted as a
    // failure. The lock is free here, so the callback may call Request.
    if (loaded && fRead)
        fRead();
}
