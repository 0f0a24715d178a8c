#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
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

    // Queues the file `key` unless it waits already. A file that gives no
    // picture is read again when next asked for, as it may have one by then.
    void Request(const char* key);
    // Whether a picture waits or is being read.
    bool Busy();

private:
    void Run();
    void Read(const std::string& key);

    PF_Cache& fCache;
    std::function<void()> fRead;
    std::mutex fLock;
    std::condition_variable fWake;
    std::deque<std::string> fQueue;
    std::set<std::string> fAsked;  // waiting or being read
    bool fStopping = false;
    std::thread fThread;
};
