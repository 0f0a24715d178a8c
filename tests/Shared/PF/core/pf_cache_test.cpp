#include "pf_cache.h"

#include "pf_memorypressure.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every block the cache releases through the unloader, by key, in order.
std::mutex gReleasedLock;
std::vector<std::string> gReleased;

void RecordingUnloader(const char* key, void* data, unsigned long)
{
    {
        std::lock_guard<std::mutex> lock(gReleasedLock);
        gReleased.push_back(key);
    }
    std::free(data);
}

// Loads a block whose first bytes are the key.
std::atomic<int> gLoads{0};
bool KeyLoader(const char* key, void** data, unsigned long& size)
{
    ++gLoads;
    size = std::strlen(key) + 1;
    *data = std::malloc(size);
    std::memcpy(*data, key, size);
    return true;
}

bool FailingLoader(const char*, void**, unsigned long&)
{
    ++gLoads;
    return false;
}

void* Block(unsigned long size)
{
    return std::calloc(size ? size : 1, 1);
}

class PF_CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gReleased.clear();
        gLoads = 0;
    }

    static std::vector<std::string> Released()
    {
        std::lock_guard<std::mutex> lock(gReleasedLock);
        return gReleased;
    }

    // Whether the key's entry holds a block now; takes and returns a pin.
    static bool Holds(PF_Cache& cache, const char* key)
    {
        void* data = nullptr;
        const bool held = cache.Get(key, &data, nullptr);
        if (held)
            cache.Unpin(key);
        return held;
    }
};

TEST_F(PF_CacheTest, BudgetDefaultsAndShrinkingDropsUnpinnedBlocks)
{
    PF_Cache cache;
    cache.fUnloaderProc = RecordingUnloader;
    EXPECT_EQ(cache.MaxBytes(), 10485760u);
    cache.SetCacheSize(0);
    EXPECT_EQ(cache.MaxBytes(), 10485760u);
    EXPECT_EQ(PF_Cache(500).MaxBytes(), 500u);

    cache.Set("kept", Block(10), 10);
    cache.Set("pinned", Block(20), 20);
    void* data = nullptr;
    ASSERT_TRUE(cache.Get("pinned", &data, nullptr));

    cache.SetCacheSize(20000000);
    EXPECT_EQ(cache.MaxBytes(), 20000000u);
    EXPECT_TRUE(Released().empty());

    // Equal to the budget: still drops every unpinned block, needed or not.
    cache.SetCacheSize(20000000);
    EXPECT_EQ(Released(), std::vector<std::string>{"kept"});
    EXPECT_EQ(cache.UsedBytes(), 20u);
    EXPECT_FALSE(Holds(cache, "kept"));
    cache.Unpin("kept");
    EXPECT_TRUE(Holds(cache, "pinned"));
}

TEST_F(PF_CacheTest, EmptyEntryLoadsOnDemandAndPins)
{
    PF_Cache cache;
    cache.fUnloaderProc = RecordingUnloader;
    cache.fLoaderProc = KeyLoader;
    cache.Set("frame-1.png", nullptr, 1234);
    EXPECT_EQ(cache.UsedBytes(), 0u);

    void* data = nullptr;
    unsigned long size = 0;
    ASSERT_TRUE(cache.Get("frame-1.png", &data, &size));
    EXPECT_STREQ(static_cast<const char*>(data), "frame-1.png");
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(cache.UsedBytes(), 12u);

    // Pinned: shrinking the budget keeps the block.
    cache.SetCacheSize(1);
    EXPECT_TRUE(Released().empty());
    cache.Unpin("frame-1.png");
    cache.SetCacheSize(1);
    EXPECT_EQ(Released(), std::vector<std::string>{"frame-1.png"});
    EXPECT_EQ(gLoads, 1);

    EXPECT_FALSE(cache.Get("never-registered", &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(gLoads, 1);
}

TEST_F(PF_CacheTest, FailedOrMissingLoadReturnsFalseButPins)
{
    for (PFCacheLoaderProc loader : {static_cast<PFCacheLoaderProc>(nullptr), &FailingLoader}) {
        SCOPED_TRACE(loader ? "failing loader" : "no loader");
        gReleased.clear();
        PF_Cache cache;
        cache.fUnloaderProc = RecordingUnloader;
        cache.fLoaderProc = loader;
        cache.Set("empty", nullptr, 0);
        void* data = &data;
        unsigned long size = 7;
        EXPECT_FALSE(cache.Get("empty", &data, &size));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);

        // The pin stays: a block offered now is refused and remains the caller's.
        void* offered = Block(8);
        cache.Set("empty", offered, 8);
        EXPECT_EQ(cache.UsedBytes(), 0u);
        cache.Unpin("empty");
        cache.Set("empty", offered, 8);
        EXPECT_EQ(cache.UsedBytes(), 8u);
    }
}

TEST_F(PF_CacheTest, EvictionDropsTheMostRecentlyRequestedBlockFirst)
{
    PF_Cache cache(100);
    cache.fUnloaderProc = RecordingUnloader;
    cache.Set("A", Block(40), 40);
    // Request times are whole seconds: B must be requested in a later second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    cache.Set("B", Block(40), 40);
    cache.Set("C", Block(40), 40);

    EXPECT_EQ(Released(), std::vector<std::string>{"B"});
    EXPECT_EQ(cache.UsedBytes(), 80u);
    EXPECT_TRUE(Holds(cache, "A"));
    EXPECT_TRUE(Holds(cache, "C"));
}

TEST_F(PF_CacheTest, PinnedEntryRefusesANewBlockUntilUnpinned)
{
    PF_Cache cache;
    cache.fUnloaderProc = RecordingUnloader;
    void* first = Block(10);
    cache.Set("key", first, 10);
    void* data = nullptr;
    ASSERT_TRUE(cache.Get("key", &data, nullptr));

    void* second = Block(30);
    cache.Set("key", second, 30);
    EXPECT_TRUE(Released().empty());
    EXPECT_EQ(cache.UsedBytes(), 10u);
    ASSERT_TRUE(cache.Get("key", &data, nullptr));
    EXPECT_EQ(data, first);
    cache.Unpin("key");
    cache.Unpin("key");

    cache.Set("key", second, 30);
    EXPECT_EQ(Released(), std::vector<std::string>{"key"});
    EXPECT_EQ(cache.UsedBytes(), 30u);
    ASSERT_TRUE(cache.Get("key", &data, nullptr));
    EXPECT_EQ(data, second);
    cache.Unpin("key");
}

TEST_F(PF_CacheTest, RefreshSparesPinnedEntriesAndRemoveDoesNot)
{
    PF_Cache cache;
    cache.fUnloaderProc = RecordingUnloader;
    cache.fLoaderProc = KeyLoader;
    cache.Set("a", Block(5), 5);
    void* data = nullptr;
    ASSERT_TRUE(cache.Get("a", &data, nullptr));

    cache.Refresh("a");
    cache.Refresh("missing");
    cache.Refresh(nullptr);
    EXPECT_TRUE(Released().empty());

    cache.Unpin("a");
    cache.Refresh("a");
    EXPECT_EQ(Released(), std::vector<std::string>{"a"});
    EXPECT_EQ(cache.UsedBytes(), 0u);
    ASSERT_TRUE(cache.Get("a", &data, nullptr));  // loads again
    EXPECT_EQ(gLoads, 1);
    EXPECT_EQ(cache.UsedBytes(), 2u);

    cache.Remove("a");  // still pinned
    EXPECT_EQ(Released(), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(cache.UsedBytes(), 0u);
    EXPECT_FALSE(cache.Get("a", &data, nullptr));
    EXPECT_EQ(gLoads, 1);
}

TEST_F(PF_CacheTest, BlockLargerThanTheBudgetIsStoredAfterDroppingTheRest)
{
    PF_Cache cache(100);
    cache.fUnloaderProc = RecordingUnloader;
    cache.Set("small-1", Block(30), 30);
    cache.Set("small-2", Block(30), 30);
    cache.Set("pinned", Block(30), 30);
    void* data = nullptr;
    ASSERT_TRUE(cache.Get("pinned", &data, nullptr));

    cache.Set("huge", Block(500), 500);
    std::vector<std::string> released = Released();
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::string>{"small-1", "small-2"}));
    EXPECT_EQ(cache.UsedBytes(), 530u);
    EXPECT_GT(cache.UsedBytes(), cache.MaxBytes());
    EXPECT_TRUE(Holds(cache, "huge"));
}

TEST_F(PF_CacheTest, MemoryPressureEmptiesUnpinnedEntriesAndKeepsThem)
{
    auto cache = std::make_unique<PF_Cache>();
    cache->fUnloaderProc = RecordingUnloader;
    cache->fLoaderProc = KeyLoader;
    cache->Set("loose", Block(10), 10);
    cache->Set("pinned", Block(20), 20);
    void* data = nullptr;
    ASSERT_TRUE(cache->Get("pinned", &data, nullptr));

    PF_MemoryPressure::Signal();
    EXPECT_EQ(Released(), std::vector<std::string>{"loose"});
    EXPECT_EQ(cache->UsedBytes(), 20u);
    ASSERT_TRUE(cache->Get("loose", &data, nullptr));  // the entry stays and loads again
    EXPECT_STREQ(static_cast<const char*>(data), "loose");
    EXPECT_EQ(gLoads, 1);

    cache.reset();
    gReleased.clear();
    PF_MemoryPressure::Signal();  // reaches no destroyed cache
    EXPECT_TRUE(Released().empty());
}

TEST_F(PF_CacheTest, KeysAreFoundInAnyInsertionOrder)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 200; ++i)
        keys.push_back("/seq/frame-" + std::to_string(i * 7919 % 1000) + ".png");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));

    PF_Cache cache(104857600);
    for (const std::string& key : keys) {
        char* block = static_cast<char*>(std::malloc(key.size() + 1));
        std::memcpy(block, key.c_str(), key.size() + 1);
        cache.Set(key.c_str(), block, key.size() + 1);
    }
    for (const std::string& key : keys) {
        void* data = nullptr;
        ASSERT_TRUE(cache.Get(key.c_str(), &data, nullptr)) << key;
        EXPECT_STREQ(static_cast<const char*>(data), key.c_str());
        cache.Unpin(key.c_str());
    }
    EXPECT_FALSE(Holds(cache, "/seq/frame-1000.png"));
    EXPECT_FALSE(Holds(cache, ""));
}

TEST_F(PF_CacheTest, NullArgumentsAreIgnored)
{
    PF_Cache cache;
    cache.Set(nullptr, nullptr, 10);
    cache.Set("k", nullptr, 10);  // a null block counts as no bytes
    EXPECT_EQ(cache.UsedBytes(), 0u);
    EXPECT_FALSE(cache.Get(nullptr, nullptr, nullptr));
    EXPECT_FALSE(cache.Get("k", nullptr, nullptr));
    cache.Unpin(nullptr);
    cache.Remove(nullptr);
    cache.Remove("absent");
}

// A loader that registers a neighbour entry: the lock is recursive, so calling
// back into the cache on the same thread goes through.
PF_Cache* gReentrantCache = nullptr;
bool ReentrantLoader(const char* key, void** data, unsigned long& size)
{
    gReentrantCache->Set((std::string(key) + "+next").c_str(), nullptr, 0);
    return KeyLoader(key, data, size);
}

TEST_F(PF_CacheTest, LoaderMayCallBackIntoTheCache)
{
    PF_Cache cache;
    gReentrantCache = &cache;
    cache.fLoaderProc = ReentrantLoader;
    cache.Set("a", nullptr, 0);
    void* data = nullptr;
    ASSERT_TRUE(cache.Get("a", &data, nullptr));
    EXPECT_STREQ(static_cast<const char*>(data), "a");
    ASSERT_TRUE(cache.Get("a+next", &data, nullptr));
    EXPECT_STREQ(static_cast<const char*>(data), "a+next");
}

TEST_F(PF_CacheTest, ComparatorsOrderNullFirst)
{
    PF_CacheItem older("b", nullptr, 0, nullptr);
    PF_CacheItem newer("a", nullptr, 0, nullptr);
    older.fLastRequestTime = 100;
    newer.fLastRequestTime = 200;
    PF_CacheItem* none = nullptr;
    PF_CacheItem* olderSlot = &older;
    PF_CacheItem* newerSlot = &newer;
    EXPECT_LT(PF_Cache::CompareCacheItemsByKey(&none, &olderSlot), 0);
    EXPECT_GT(PF_Cache::CompareCacheItemsByKey(&olderSlot, &newerSlot), 0);
    EXPECT_EQ(PF_Cache::CompareCacheItemsByKey(&none, &none), 0);
    EXPECT_LT(PF_Cache::CompareCacheItemsByLastRequestTime(&none, &newerSlot), 0);
    EXPECT_LT(PF_Cache::CompareCacheItemsByLastRequestTime(&newerSlot, &olderSlot), 0);
    EXPECT_EQ(PF_Cache::CompareCacheItemsByLastRequestTime(&olderSlot, &olderSlot), 0);
}

TEST_F(PF_CacheTest, ThreadsShareOneCacheUnderPressure)
{
    // Each thread replaces and reads its own keys while the others evict for space
    // and signal memory pressure: every block stored is released exactly once and
    // the byte count ends at zero.
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    {
        PF_Cache cache(4096);
        cache.fUnloaderProc = RecordingUnloader;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&cache, t] {
                for (int i = 0; i < kRounds; ++i) {
                    const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i % 16);
                    cache.Set(key.c_str(), Block(256), 256);
                    void* data = nullptr;
                    if (cache.Get(key.c_str(), &data, nullptr))
                        static_cast<char*>(data)[0] = 1;  // stays valid while pinned
                    cache.Unpin(key.c_str());
                    if (i % 250 == 0)
                        PF_MemoryPressure::Signal();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t) {
            for (int k = 0; k < 16; ++k)
                cache.Remove(("t" + std::to_string(t) + "-" + std::to_string(k)).c_str());
        }
        EXPECT_EQ(cache.UsedBytes(), 0u);
    }
    EXPECT_EQ(Released().size(), static_cast<size_t>(kThreads * kRounds));
}

} // namespace
