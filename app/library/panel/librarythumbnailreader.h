#pragma once
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class PF_Cache;

// Reads the library's thumbnails on a thread of its own, so that a folder on a
// slow share never holds up the drawing of its rows: a row whose picture is not
// in the cache yet shows its kind's icon and asks for the picture here. The
// cache's loader reads it, outside the cache's lock; the picture goes into the
// cache and `read` is called, on the reader's thread, so that the rows are drawn again.
class LibraryThumbnailReader {
public:
    LibraryThumbnailReader(PF_Cache& cache, std::function<void()> read);
    ~LibraryThumbnailReader();  // waits for the picture being read, if any
    LibraryThumbnailReader(const LibraryThumbnailReader&) = delete;
    LibraryThumbnailReader& operator=(const LibraryThumbnailReader&) = delete;

    // Queues the file `key` unless it waits already. A file that gave no
    // picture is read again only once its `version` (what the caller knows of
    // the file's state, such as its time and size) differs, or once forgotten:
    // rows are drawn often, and each drawing would read it anew.
    void Request(const char* key, int64_t version);
    // Forgets that `key` gave no picture, when its thumbnail files changed.
    void Forget(const char* key);
    // Whether a picture waits or is being read.
    bool Busy();

private:
    void Run();
    struct Wanted {
        std::string fKey;
        int64_t fVersion;
    };
    void Read(const Wanted& wanted);

    PF_Cache& fCache;
    std::function<void()> fRead;
    std::mutex fLock;
    std::condition_variable fWake;
    std::deque<Wanted> fQueue;
    std::set<std::string> fAsked;  // waiting or being read
    std::map<std::string, int64_t> fFailed;  // the version that gave no picture
    bool fStopping = false;
    std::thread fThread;
};
