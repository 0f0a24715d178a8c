/*
 * Maps a text key made from path, layer, size and trimming to one decoded picture, and lends its
 * pixels to many images. A load finds the key's entry, waits for a decode of it already running,
 * or decodes it with the mutex released. The image then becomes a holder: it copies the entry's
 * record and raises its count, which Release lowers again. Entries whose file changed move to a
 * retired list, where later loads don't find them. The byte total covers both lists and must
 * change with each entry added or deleted.
 */
#include "pf_imagecache.h"

#include "pf_cachedimage.h"
#include "pf_imageio.h"
#include "pf_path.h"
#include "pf_psdlayeridentifier.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace {

// Atomic because a load reads it after letting go of the cache's mutex.
std::atomic<PF_ImageCache::DecodeObserver> sDecodeObserver{nullptr};

}  // namespace

// The result of one decode in progress, for the threads that wait on its key.
struct PF_ImageCache::Decoding {
    bool done = false;
    bool retired = false;  // the file changed while it decoded
    int result = 0;
};

PF_ImageCache* PF_ImageCache::Instance()
{
    // Never destroyed: images held by other static objects may still release
    // their hold while the program ends.
    static PF_ImageCache* const instance = new PF_ImageCache();
    return instance;
}

void PF_ImageCache::Shutdown()
{
    PF_ImageCache* cache = Instance();
    std::lock_guard<std::recursive_mutex> guard(cache->fLock);
    // Holders point into the entries' pixels, so their records are blanked before the entries go.
    // With fSource null, a later Free of such an image no longer calls Release.
    for (PF_CachedImage* holder : cache->fHolders) {
        static_cast<PF_image&>(*holder) = PF_image();
        holder->fSource = nullptr;
    }
    cache->fHolders.clear();
    cache->fEntries.clear();
    cache->fRetired.clear();
    cache->fBytes = 0;
}

// Defined here because deleting the entries needs the complete PF_CachedImage, which the header
// only declares.
PF_ImageCache::~PF_ImageCache() = default;

// A smaller picture's key follows the file's after a line break, which no
// path the application shows holds; so does an untrimmed Photoshop layer's,
// which is another picture than the same layer trimmed to what it shows.
std::string PF_ImageCache::KeyOf(const char* path, const PF_String* identifier, int maxSize, bool trim)
{
    // For "a.png" at most 64 on a side the key is "a.png\n64"; with no limit it is just "a.png".
    const std::string size = maxSize > 0 ? "\n" + std::to_string(maxSize) : std::string();
    const std::string text(path ? path : "");
    const bool layerForm = !text.empty() && text.back() == '*';
    const bool named =
        identifier && (layerForm || std::strcmp(PF_Path(text.c_str()).Type().Buffer(), "image/x-photoshop") == 0);
    const std::string untrimmed = trim || !(layerForm || named) ? std::string() : "\nuntrimmed";
    if (!named)
        return text + size + untrimmed;
    return text.substr(0, PF_PsdLayerIdentifier::OpeningStar(text)) + "*" + identifier->Buffer() + "*" + size +
           untrimmed;
}

// Four bytes a pixel, so 100 x 50 counts 20,000; an entry without pixels counts 4. Adding and
// removing an entry must give the same number, so its size may not change while it is cached.
uint64_t PF_ImageCache::BytesOf(const PF_CachedImage& entry)
{
    return entry.fPixels ? uint64_t(entry.fWidth) * 4 * uint64_t(entry.fHeight) : 4;
}

int PF_ImageCache::LoadImage(const char* path, PF_CachedImage* image, int maxSize, bool, PF_String* identifier,
                             bool trim)
{
    const std::string key = KeyOf(path, identifier, maxSize, trim);
    image->Free();
    std::unique_lock<std::recursive_mutex> lock(fLock);
    // After a successful wait the key is looked up again, since the entry may have been retired or
    // evicted before this thread woke. In that case this thread decodes the file itself.
    for (;;) {
        if (const auto found = fEntries.find(key); found != fEntries.end()) {
            image->Clone(found->second.get());
            return PF_ImageIo::kOK;
        }
        const auto decoding = fDecoding.find(key);
        if (decoding == fDecoding.end())
            break;
        // A reference of its own: the decoding thread erases the map's one before the waiters
        // wake.
        const std::shared_ptr<Decoding> other = decoding->second;
        // The wait gives up one level of the recursive mutex, so a caller must not already hold
        // it, or the decoding thread could never finish.
        fDecoded.wait(lock, [&] { return other->done; });
        // Waiters share a failure instead of trying again. No entry is stored for it, so a later
        // load does decode afresh.
        if (other->result != PF_ImageIo::kOK)
            return other->result;
    }
    const auto mine = std::make_shared<Decoding>();
    fDecoding[key] = mine;
    lock.unlock();
    auto entry = std::make_unique<PF_CachedImage>();
    if (const DecodeObserver observer = sDecodeObserver.load())
        observer(path);
    mine->result = PF_ImageIo::LoadImage(path, entry.get(), maxSize, true, identifier, trim);
    lock.lock();
    mine->done = true;
    fDecoding.erase(key);
    fDecoded.notify_all();
    if (mine->result != PF_ImageIo::kOK)
        return mine->result;
    // A picture read smaller keeps the file's size, which the loader gave it.
    if (maxSize <= 0 || entry->fLoadedWidth < 0) {
        entry->fLoadedWidth = entry->fPixels ? entry->fWidth : -1;
        entry->fLoadedHeight = entry->fPixels ? entry->fHeight : -1;
    }
    entry->fPath = key.c_str();
    fBytes += BytesOf(*entry);
    PF_CachedImage* shown = entry.get();
    // A decode the file changed under may show what it read, but the next
    // load of the key reads the file afresh.
    if (mine->retired)
        fRetired.push_back(std::move(entry));
    else
        fEntries[key] = std::move(entry);
    // The image takes its hold before the eviction, which would otherwise see a new entry with no
    // holders and could delete it. Clone locks the mutex again, which a recursive one allows.
    image->Clone(shown);
    EvictUnusedOverLimit();
    return PF_ImageIo::kOK;
}

PF_ImageCache::DecodeObserver PF_ImageCache::SetDecodeObserver(DecodeObserver observer)
{
    return sDecodeObserver.exchange(observer);
}

void PF_ImageCache::Attach(PF_CachedImage* holder, PF_CachedImage* entry)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    holder->fSource = entry;
    holder->fPath = entry->fPath;
    // Copies only the PF_image part, pixel pointer included, so the holder shows the entry's
    // buffer without a copy of the pixels.
    static_cast<PF_image&>(*holder) = static_cast<const PF_image&>(*entry);
    holder->fLoadedWidth = entry->fLoadedWidth;
    holder->fLoadedHeight = entry->fLoadedHeight;
    ++entry->fRefCount;
    fHolders.push_back(holder);
}

void PF_ImageCache::Release(PF_CachedImage* holder)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    PF_CachedImage* entry = holder->fSource;
    holder->fSource = nullptr;
    // A changed file's old picture is found by no later load: keeping it would
    // only hold its bytes until the next purge.
    const bool retired =
        std::any_of(fRetired.begin(), fRetired.end(), [entry](const auto& r) { return r.get() == entry; });
    // The count drops in every case. With fKeepUnused set, an entry that isn't retired stays at
    // zero until a purge or an eviction.
    if (--entry->fRefCount == 0 && (!fKeepUnused || retired))
        FreeImage(entry);
    FreeImage(holder);
}

void PF_ImageCache::FreeImage(PF_CachedImage* image)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    const auto holder = std::find(fHolders.rbegin(), fHolders.rend(), image);
    if (holder != fHolders.rend()) {
        // A reverse iterator's base lies one element further on, so it is advanced first to erase
        // the very element found.
        fHolders.erase(std::next(holder).base());
        return;
    }
    const auto entry = fEntries.find(image->fPath.Buffer());
    // A retired entry and its fresh successor have the same fPath; comparing pointers keeps the
    // fresh one from being deleted in place of the old.
    if (entry != fEntries.end() && entry->second.get() == image) {
        // Counted before the erase, which destroys the image.
        fBytes -= BytesOf(*image);
        fEntries.erase(entry);
        return;
    }
    const auto retired = std::find_if(fRetired.begin(), fRetired.end(), [image](const auto& r) { return r.get() == image; });
    if (retired != fRetired.end()) {
        fBytes -= BytesOf(*image);
        fRetired.erase(retired);
    }
}

void PF_ImageCache::Retire(const char* path, const PF_String* identifier)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    const std::string key = KeyOf(path, identifier);
    if (const auto entry = fEntries.find(key); entry != fEntries.end())
        RetireEntry(entry);
    // For "a.png" the prefix "a.png\n" matches "a.png\n64" and "a.png\nuntrimmed" but not
    // "a.png2".
    const std::string smaller = key + "\n";
    // The map is sorted, so all keys with the prefix lie together from lower_bound on. The
    // iterator steps on before RetireEntry erases the element it stood at.
    for (auto entry = fEntries.lower_bound(smaller);
         entry != fEntries.end() && entry->first.compare(0, smaller.size(), smaller) == 0;)
        RetireEntry(entry++);
    // A decode still running has no entry to move, so it is marked, and LoadImage puts its picture
    // straight on the retired list.
    for (auto& [decodingKey, decoding] : fDecoding)
        if (decodingKey == key || decodingKey.compare(0, smaller.size(), smaller) == 0)
            decoding->retired = true;
}

void PF_ImageCache::RetireEntry(std::map<std::string, std::unique_ptr<PF_CachedImage>>::iterator entry)
{
    // Taken out of the map before the erase, so that the pixels outlive it for the images still
    // showing them. Their bytes stay counted until the last holder lets go; an unshown picture is
    // freed on return.
    std::unique_ptr<PF_CachedImage> old = std::move(entry->second);
    fEntries.erase(entry);
    if (old->fRefCount > 0)
        fRetired.push_back(std::move(old));
    else
        fBytes -= BytesOf(*old);
}

// Goes in key order, not by age, and stops as soon as the total is within the limit. Shown entries
// are passed over, so the total can stay above it. The caller holds the mutex.
void PF_ImageCache::EvictUnusedOverLimit()
{
    for (auto entry = fEntries.begin(); entry != fEntries.end() && fBytes > kByteLimit;) {
        if (entry->second->fRefCount > 0) {
            ++entry;
            continue;
        }
        fBytes -= BytesOf(*entry->second);
        entry = fEntries.erase(entry);
    }
}

// Ignores both the byte limit and fKeepUnused.
void PF_ImageCache::Purge()
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    for (auto retired = fRetired.begin(); retired != fRetired.end();) {
        if ((*retired)->fRefCount > 0) {
            ++retired;
            continue;
        }
        fBytes -= BytesOf(**retired);
        retired = fRetired.erase(retired);
    }
    for (auto entry = fEntries.begin(); entry != fEntries.end();) {
        if (entry->second->fRefCount > 0) {
            ++entry;
            continue;
        }
        fBytes -= BytesOf(*entry->second);
        entry = fEntries.erase(entry);
    }
}

// Clearing the setting frees no entry by itself: those already kept wait for a purge or an
// eviction.
bool PF_ImageCache::SetKeepUnused(bool keep)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    return std::exchange(fKeepUnused, keep);
}

uint64_t PF_ImageCache::Bytes() const
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    return fBytes;
}

// Leaves out retired entries, which Bytes includes: retiring a picture still shown lowers this by
// one and leaves the bytes as they were.
size_t PF_ImageCache::EntryCount() const
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    return fEntries.size();
}
