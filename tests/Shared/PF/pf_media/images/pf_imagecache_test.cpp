/*
 * Checks the shared image cache from outside, by loading small pictures written to a scratch
 * folder and then looking at reference counts, pixel pointers, entry counts and byte totals. The
 * fixture empties the one cache instance and takes a baseline, so the tests compare against that
 * rather than against zero. A typical test writes a picture, loads it into one or more holders,
 * changes or deletes the file, and loads again to see whether the pixels came from the cache or
 * from disk. Destroying the holders should then bring the totals back to the baseline. Switches
 * and observers set on the cache outlive a test, so tests put the former value back.
 */
#include "pf_imagecache.h"

#include "pf_cachedimage.h"
#include "pf_imageio.h"
#include "pf_scratchfolder.h"
#include "psd_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

class PF_ImageCacheTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        fCache = PF_ImageCache::Instance();
        // Purging comes before the two readings, so whatever survives it counts as baseline and
        // not as something the test added.
        fCache->Purge();
        fStartBytes = fCache->Bytes();
        fStartEntries = fCache->EntryCount();
    }

    // Pixels are stored A, R, G, B; only alpha and red are set here, and tests recognise a picture
    // by its size or its red level. Calling it again with the same name replaces the file under
    // the same path, which is how tests change a picture.
    std::string Picture(const std::string& name, int width, int height, uint8_t red)
    {
        PF_BaseImage image;
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void and this one
        // returns the path.
        EXPECT_EQ(image.Initialize(width, height, 32), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = image.PixelAddress(x, y);
                p[0] = 255;
                p[1] = red;
            }
        const std::string path = At(name);
        EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        return path;
    }

    PF_ImageCache* fCache = nullptr;
    uint64_t fStartBytes = 0;
    size_t fStartEntries = 0;
};

TEST_F(PF_ImageCacheTest, HoldersShareOneEntryThatGoesWithTheLastOfThem)
{
    const std::string path = Picture("shared.png", 10, 6, 9);
    auto first = std::make_unique<PF_CachedImage>();
    auto second = std::make_unique<PF_CachedImage>();
    ASSERT_EQ(fCache->LoadImage(path.c_str(), first.get(), 0, false), 0);
    // The second request is answered from the entry: the file is not read again.
    std::filesystem::remove(path);
    ASSERT_EQ(fCache->LoadImage(path.c_str(), second.get(), 0, false), 0);
    ASSERT_NE(first->fSource, nullptr);
    EXPECT_EQ(first->fSource, second->fSource);
    EXPECT_EQ(first->fPixels, second->fPixels);
    EXPECT_EQ(first->fSource->fRefCount, 2);
    EXPECT_EQ(first->fLoadedWidth, 10);
    // Ten pixels of 4 bytes in 6 rows make 240 bytes, counted once although two images hold them.
    EXPECT_EQ(fCache->Bytes(), fStartBytes + 10 * 4 * 6);
    second.reset();
    EXPECT_EQ(first->fSource->fRefCount, 1);
    first.reset();
    EXPECT_EQ(fCache->Bytes(), fStartBytes);
    EXPECT_EQ(fCache->EntryCount(), fStartEntries);
}

// A changed file decodes afresh while the images showing the old pixels keep
// them; the old entry's bytes go with the last of them.
TEST_F(PF_ImageCacheTest, ARetiredEntryStaysWithItsHoldersWhileTheFileDecodesAfresh)
{
    const std::string path = Picture("changed.png", 10, 6, 9);
    auto old = std::make_unique<PF_CachedImage>();
    ASSERT_EQ(fCache->LoadImage(path.c_str(), old.get(), 0, false), 0);
    Picture("changed.png", 4, 2, 9);
    // Retired after the rewrite and before the next load, so that load has to decode the 4 by 2
    // file instead of finding the 10 by 6 entry.
    fCache->Retire(path.c_str());
    auto fresh = std::make_unique<PF_CachedImage>();
    ASSERT_EQ(fCache->LoadImage(path.c_str(), fresh.get(), 0, false), 0);
    EXPECT_EQ(old->fLoadedWidth, 10);
    EXPECT_NE(old->fPixels, nullptr);
    EXPECT_EQ(fresh->fLoadedWidth, 4);
    // Both pictures count while both are held: 240 bytes for the retired one plus 4 * 4 * 2 = 32
    // for the fresh one.
    EXPECT_EQ(fCache->Bytes(), fStartBytes + 10 * 4 * 6 + 4 * 4 * 2);
    old.reset();
    EXPECT_EQ(fCache->Bytes(), fStartBytes + 4 * 4 * 2);
    fresh.reset();
    EXPECT_EQ(fCache->Bytes(), fStartBytes);
    EXPECT_EQ(fCache->EntryCount(), fStartEntries);
}

// Undo and redo keep unused entries for the layers they rebuild, but the old
// picture of a changed file is found by no load: it goes with its last holder.
TEST_F(PF_ImageCacheTest, ARetiredEntryGoesWithItsLastHolderWhileUnusedEntriesAreKept)
{
    const std::string path = Picture("changed.png", 10, 6, 9);
    auto old = std::make_unique<PF_CachedImage>();
    ASSERT_EQ(fCache->LoadImage(path.c_str(), old.get(), 0, false), 0);
    fCache->Retire(path.c_str());
    // Turned on while the old picture still has a holder, so the drop to the baseline below comes
    // from the retirement and not from the usual release of unused entries.
    const bool previous = fCache->SetKeepUnused(true);
    old.reset();
    EXPECT_EQ(fCache->Bytes(), fStartBytes);
    fCache->SetKeepUnused(previous);
}

// The file changes while a render thread decodes it: that thread shows what it
// read, and the next load, the one taking the change, reads the file afresh.
TEST_F(PF_ImageCacheTest, AFileChangedWhileItDecodesIsReadAfreshByTheNextLoad)
{
    // Static so that the lambda can count without capturing anything; reset by hand because a
    // static keeps its value if the test is repeated in one process.
    static int sDecodes;
    sDecodes = 0;
    const PF_ImageCache::DecodeObserver previous = PF_ImageCache::SetDecodeObserver([](const char* path) {
        // Retires the path from inside the first decode only; doing so on the second as well would
        // retire the fresh entry too.
        if (++sDecodes == 1)
            PF_ImageCache::Instance()->Retire(path);
    });
    const std::string path = Picture("moving.png", 10, 6, 9);
    auto during = std::make_unique<PF_CachedImage>();
    ASSERT_EQ(fCache->LoadImage(path.c_str(), during.get(), 0, false), 0);
    Picture("moving.png", 4, 2, 9);
    auto after = std::make_unique<PF_CachedImage>();
    ASSERT_EQ(fCache->LoadImage(path.c_str(), after.get(), 0, false), 0);
    PF_ImageCache::SetDecodeObserver(previous);
    // One decode per load: the second load did not reuse the entry retired during the first.
    EXPECT_EQ(sDecodes, 2);
    EXPECT_EQ(during->fWidth, 10);
    EXPECT_EQ(after->fWidth, 4);
    during.reset();
    after.reset();
    EXPECT_EQ(fCache->Bytes(), fStartBytes);
    EXPECT_EQ(fCache->EntryCount(), fStartEntries);
}

TEST_F(PF_ImageCacheTest, KeysCompareBytesAndPhotoshopLayersHaveTheirOwn)
{
    // Two files whose names differ only in case are two pictures.
    const std::string upper = Picture("A.png", 2, 2, 10);
    const std::string lower = Picture("a.png", 2, 2, 200);
    PF_CachedImage a, b;
    ASSERT_EQ(fCache->LoadImage(upper.c_str(), &a, 0, false), 0);
    ASSERT_EQ(fCache->LoadImage(lower.c_str(), &b, 0, false), 0);
    EXPECT_NE(a.fSource, b.fSource);
    EXPECT_EQ(a.PixelAddress(0, 0)[1], 10);
    EXPECT_EQ(b.PixelAddress(0, 0)[1], 200);

    PsdBuilder builder;
    PsdLayerSpec layer;
    layer.right = layer.bottom = 2;
    layer.name = "one";
    layer.channels = {{0, {1, 2, 3, 4}}, {1, {1, 2, 3, 4}}, {2, {1, 2, 3, 4}}};
    PsdLayerSpec other = layer;
    other.name = "two";
    builder.layers = {layer, other};
    const std::string psd = WriteFile("l.psd", builder.Bytes());
    PF_CachedImage whole, one, two;
    PF_String first("0|-2|one"), second("1|-2|two");
    // Taken while a and b still hold their entries, so the three added below are the whole file
    // and its two layers.
    const size_t before = fCache->EntryCount();
    ASSERT_EQ(fCache->LoadImage(psd.c_str(), &whole, 0, false), 0);
    ASSERT_EQ(fCache->LoadImage(psd.c_str(), &one, 0, false, &first), 0);
    ASSERT_EQ(fCache->LoadImage(psd.c_str(), &two, 0, false, &second), 0);
    EXPECT_EQ(fCache->EntryCount(), before + 3);
    EXPECT_STREQ(one.fPath.Buffer(), (psd + "*0|-2|one*").c_str());
}

// Layers placed by their trimmed bounds and by their whole ones show one file's
// layer at two sizes: neither may be handed the other's picture.
TEST_F(PF_ImageCacheTest, APhotoshopLayerTrimmedAndWholeAreTwoPictures)
{
    constexpr int kSide = 30;
    PsdBuilder builder;
    PsdLayerSpec layer;
    layer.right = layer.bottom = kSide;
    layer.name = "dot";
    std::vector<uint8_t> alpha(kSide * kSide, 0);
    // One opaque pixel at column 15, row 15 of an otherwise transparent layer, so the trimmed
    // bounds differ from the whole ones.
    alpha[15 * kSide + 15] = 255;
    const std::vector<uint8_t> colour(kSide * kSide, 90);
    layer.channels = {{-1, alpha}, {0, colour}, {1, colour}, {2, colour}};
    builder.width = builder.height = kSide;
    builder.layers = {layer};
    const std::string psd = WriteFile("dot.psd", builder.Bytes());
    // Run in both orders, since a key that ignored trimming would hand the second load whatever
    // the first had stored. The images die at the end of each pass, so the purge starts the next
    // one without their holds.
    for (const bool trimmedFirst : {true, false}) {
        fCache->Purge();
        PF_CachedImage first, second;
        PF_String firstName("0|-2|dot"), secondName("0|-2|dot");
        ASSERT_EQ(fCache->LoadImage(psd.c_str(), &first, 0, true, &firstName, trimmedFirst), 0);
        ASSERT_EQ(fCache->LoadImage(psd.c_str(), &second, 0, true, &secondName, !trimmedFirst), 0);
        const PF_CachedImage& trimmed = trimmedFirst ? first : second;
        const PF_CachedImage& whole = trimmedFirst ? second : first;
        EXPECT_EQ(whole.fWidth, kSide + 1);
        EXPECT_EQ(whole.fHeight, kSide + 1);
        EXPECT_EQ(trimmed.fWidth, 17);
        EXPECT_EQ(trimmed.fHeight, 17);
    }
}

TEST_F(PF_ImageCacheTest, KeepUnusedInitializeAndFailures)
{
    const std::string path = Picture("kept.png", 3, 3, 1);
    const bool previous = fCache->SetKeepUnused(true);
    {
        PF_CachedImage image;
        ASSERT_EQ(fCache->LoadImage(path.c_str(), &image, 0, false), 0);
    }
    EXPECT_EQ(fCache->EntryCount(), fStartEntries + 1);
    // With the file gone, the next load can succeed only from the entry kept without a holder.
    std::filesystem::remove(path);
    PF_CachedImage again;
    ASSERT_EQ(fCache->LoadImage(path.c_str(), &again, 0, false), 0);
    EXPECT_EQ(again.fSource->fRefCount, 1);

    // Initialize ends the hold: fresh zeroed pixels of its own.
    PF_CachedImage* entry = again.fSource;
    // The entry's address was saved first because Initialize clears fSource; it can still be read
    // afterwards because unused entries are being kept.
    ASSERT_EQ(again.Initialize(3, 3, 32), 0);
    EXPECT_EQ(again.fSource, nullptr);
    EXPECT_NE(again.fPixels, nullptr);
    EXPECT_EQ(again.PixelAddress(0, 0)[1], 0);
    EXPECT_EQ(entry->fRefCount, 0);  // kept, unused
    fCache->SetKeepUnused(previous);
    fCache->Purge();
    // The image still has pixels here, but they are its own and do not count towards the cache.
    EXPECT_EQ(fCache->Bytes(), fStartBytes);

    PF_CachedImage missing;
    EXPECT_EQ(fCache->LoadImage(At("none.png").c_str(), &missing, 0, false), -6);
    EXPECT_EQ(fCache->LoadImage(At("x.gif").c_str(), &missing, 0, false), -6);
    // A failed load leaves the image without pixels and adds no bytes to the cache.
    EXPECT_EQ(missing.fPixels, nullptr);
    EXPECT_EQ(fCache->Bytes(), fStartBytes);
}

TEST_F(PF_ImageCacheTest, ThreadsLoadingOneKeyShareOneDecode)
{
    const std::string path = Picture("busy.png", 64, 64, 77);
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<PF_CachedImage>> images;
    for (int i = 0; i < kThreads; ++i)
        images.push_back(std::make_unique<PF_CachedImage>());
    // Starts at 99 so that a slot no thread wrote cannot pass for success. Each thread writes its
    // own element, so no lock is needed, and the joins come before the results are read.
    std::vector<int> results(kThreads, 99);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Loading again into an image that already holds the entry must not add a reference: 8
            // threads of 20 rounds end at a count of 8, not 160.
            for (int round = 0; round < 20; ++round)
                results[static_cast<size_t>(i)] = fCache->LoadImage(path.c_str(), images[static_cast<size_t>(i)].get(), 0, false);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[static_cast<size_t>(i)], 0);
        EXPECT_EQ(images[static_cast<size_t>(i)]->fPixels, images[0]->fPixels);
    }
    EXPECT_EQ(images[0]->fSource->fRefCount, kThreads);
    images.clear();
    EXPECT_EQ(fCache->EntryCount(), fStartEntries);
}

}  // namespace

// A picture read smaller tells the size of the file's picture, which a new
// image layer's size follows; a JPEG decoded at a reduced scale does too.
TEST_F(PF_ImageCacheTest, APictureReadSmallerTellsTheFilesSize)
{
    const struct {
        const char* name;
        int maxSize;
    } cases[] = {{"wide.png", 400}, {"wide.jpg", 250}, {"wide.jpg", 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at most " + std::to_string(c.maxSize));
        const std::string path = Picture(c.name, 2000, 1000, 200);
        auto image = std::make_unique<PF_CachedImage>();
        ASSERT_EQ(fCache->LoadImage(path.c_str(), image.get(), c.maxSize, true), 0);
        // The source is twice as wide as high, so a limit of 400 gives 400 by 200, while the
        // loaded size stays 2000 by 1000.
        EXPECT_EQ(image->fWidth, c.maxSize);
        EXPECT_EQ(image->fHeight, c.maxSize / 2);
        EXPECT_EQ(image->fLoadedWidth, 2000);
        EXPECT_EQ(image->fLoadedHeight, 1000);
    }
}
