#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PF_CachedImage;
class PF_String;

// One decoded copy of every picture file in use, shared by the images that show
// it and freed with the last of them. Render threads load and release pictures
// while the main thread does: every list and count is guarded by one recursive
// mutex. A file is decoded outside that mutex, once per key however many threads
// ask for it at the same time.
class PF_ImageCache {
public:
    static constexpr uint64_t kByteLimit = 4294967296ull;  // 4 GiB

    static PF_ImageCache* Instance();
    // Deletes every entry; for the end of the program.
    static void Shutdown();

    // Makes `image` a holder of the picture at `path` (a path form of image
    // loading), decoding it when no entry has its key yet; a picture read at most
    // `maxSize` on a side has an entry of its own. Loads through the cache
    // always defringe, so `defringe` is not consulted. A result code of image loading.
    int LoadImage(const char* path, PF_CachedImage* image, int maxSize, bool defringe,
                  PF_String* identifier = nullptr, bool trim = true);
    // Takes an image out of the cache's lists (deleting it when it is an entry).
    void FreeImage(PF_CachedImage* image);
    // The file changed: the next load of it (of that Photoshop layer, with an
    // identifier), at any size, decodes it afresh, while the images showing the old entry
    // keep its pixels until they let go.
    void Retire(const char* path, const PF_String* identifier = nullptr);
    // Deletes every entry no image shows.
    void Purge();
    // While set, entries whose last holder goes away stay (undo and redo rebuild
    // layers that find their pictures again). Returns the previous setting.
    bool SetKeepUnused(bool keep);

    uint64_t Bytes() const;
    size_t EntryCount() const;

    // Told of each file as its decode starts, on the thread that decodes it,
    // so a caller can see where decodes run; returns the previous one.
    using DecodeObserver = void (*)(const char* path);
    static DecodeObserver SetDecodeObserver(DecodeObserver observer);

private:
    friend class PF_CachedImage;
    struct Decoding;

    PF_ImageCache() = default;
    ~PF_ImageCache();
    static std::string KeyOf(const char* path, const PF_String* identifier, int maxSize = 0, bool trim = true);
    void RetireEntry(std::map<std::string, std::unique_ptr<PF_CachedImage>>::iterator entry);
    static uint64_t BytesOf(const PF_CachedImage& entry);
    void Attach(PF_CachedImage* holder, PF_CachedImage* entry);
    void Release(PF_CachedImage* holder);
    void EvictUnusedOverLimit();

    mutable std::recursive_mutex fLock;
    std::condition_variable_any fDecoded;
    uint64_t fBytes = 0;
    // Keys compare byte by byte: "A.png" and "a.png" are different files.
    std::map<std::string, std::unique_ptr<PF_CachedImage>> fEntries;
    std::vector<std::unique_ptr<PF_CachedImage>> fRetired;  // entries of changed files still shown
    std::vector<PF_CachedImage*> fHolders;  // in the order they were attached; not owned
    std::map<std::string, std::shared_ptr<Decoding>> fDecoding;
    bool fKeepUnused = false;
};
