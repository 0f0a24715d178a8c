// Frames generated ahead on a worker thread, checked against what ffmpeg decodes.
#include "gvavfoundationvideoframecache.h"
#include "gvserialqueue.h"
#include "gvavfoundation_test_support.h"
#include "pf_baseimage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using plugin_test::Ffmpeg;

class FrameCacheTest : public plugin_test::FixtureSuite<FrameCacheTest> {
protected:
    static void SetUpTestSuite()
    {
        MakeFixtures([](const plugin_test::ScratchFolder& scratch) {
            return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=24", "-t", "10", "-c:v", "libx264", "-g", "24",
                        scratch / "ten.mp4"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=24", "-t", "4", "-c:v", "libx264", "-g", "24",
                        scratch / "four.mp4"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "sine=d=1", scratch / "sound.wav"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "color=red:s=16x16:d=0.04", "-map", "0",
                        "-map", "1", "-c:v", "png", "-disposition:v", "attached_pic", scratch / "cover.mp3"});
        });
    }
};

// The mean difference per byte between a 32 x 24 frame and what ffmpeg decoded.
double MeanDifference(const PF_BaseImage& image, const std::vector<uint8_t>& reference)
{
    double difference = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32 * 4; ++x)
            difference += std::abs(int(image.fPixels[y * image.fRowBytes + x]) - int(reference[y * 128 + x]));
    return difference / double(reference.size());
}

TEST_F(FrameCacheTest, TheFirstBatchCoversFiveSecondsOrTheMaximumBoundedByTheMovie)
{
    struct Case {
        const char* name;
        int64_t total;
        int64_t maximum;
        size_t generated;
    };
    const Case cases[] = {{"ten.mp4", 240, 150, 150}, {"four.mp4", 96, 150, 96}, {"ten.mp4", 240, 10, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GVAVFoundationVideoFrameCache cache((*sScratch / c.name).c_str());
        ASSERT_TRUE(cache.IsValid());
        EXPECT_EQ(cache.TotalNumberOfFrames(), c.total);
        EXPECT_FLOAT_EQ(cache.FPS(), 24.0f);
        cache.SetMaxNumberOfFramesToGenerate(c.maximum);
        cache.GenerateInitialFrames();
        cache.WaitForGeneration();
        EXPECT_EQ(cache.CachedFrameCount(), c.generated);
        EXPECT_TRUE(cache.IsCached(0));
        EXPECT_TRUE(cache.IsCached(int64_t(c.generated) - 1));
        EXPECT_FALSE(cache.IsCached(int64_t(c.generated)));
    }
}

TEST_F(FrameCacheTest, ALookupOfAFrameNotYetMadeWaitsForItAndMatchesFfmpeg)
{
    const std::string path = *sScratch / "ten.mp4";
    GVAVFoundationVideoFrameCache cache(path.c_str());
    cache.GenerateInitialFrames();  // the worker is busy with 150 frames
    const std::vector<std::vector<uint8_t>> references = plugin_test::ReferenceFrames(path, 32, 24);
    ASSERT_EQ(references.size(), 240u);
    for (int64_t frame : {200, 7, -3, 200}) {
        SCOPED_TRACE(frame);
        std::shared_ptr<const PF_BaseImage> image = cache.ImageForFrameNumber(frame);
        ASSERT_TRUE(image);
        const std::vector<uint8_t>& reference = references[size_t(std::max<int64_t>(frame, 0))];
        ASSERT_EQ(reference.size(), size_t(32 * 24 * 4));
        EXPECT_LT(MeanDifference(*image, reference), 2.0);
        EXPECT_EQ(cache.CurrentImage(), image);
    }
    // Generation requests outside the movie are ignored; the last frame's end is no work.
    const int64_t queued = cache.QueuedGenerations();
    cache.GenerateImageFrames(10, 240);
    cache.GenerateImageFrames(10, 241);
    cache.GenerateImageFrames(10, -1);
    EXPECT_EQ(cache.QueuedGenerations(), queued);
    EXPECT_EQ(cache.ImageForFrameNumber(240), nullptr) << "past the end nothing is made";
}

// A budget of ten frames: the first batch stops at ten, a lookup far away still
// gets its frame by letting the farthest one go, and a huge count is no overflow.
TEST_F(FrameCacheTest, HeldFramesStayWithinTheMemoryBudget)
{
    const std::string path = *sScratch / "ten.mp4";
    GVAVFoundationVideoFrameCache probe(path.c_str());
    std::shared_ptr<const PF_BaseImage> one = probe.ImageForFrameNumber(0);
    ASSERT_TRUE(one);
    const size_t frameBytes = size_t(one->fRowBytes) * size_t(one->fHeight);
    ASSERT_EQ(probe.HeldBytes(), frameBytes);

    GVAVFoundationVideoFrameCache cache(path.c_str());
    cache.SetMemoryBudget(10 * frameBytes);
    cache.GenerateInitialFrames();
    cache.WaitForGeneration();
    EXPECT_EQ(cache.CachedFrameCount(), 10u);
    EXPECT_TRUE(cache.IsCached(9));
    EXPECT_FALSE(cache.IsCached(10));
    EXPECT_EQ(cache.GeneratedFrames(), 11) << "the batch stops at the first frame it cannot keep";
    const std::vector<std::vector<uint8_t>> references = plugin_test::ReferenceFrames(path, 32, 24);
    ASSERT_EQ(references.size(), 240u);
    std::shared_ptr<const PF_BaseImage> far = cache.ImageForFrameNumber(200);
    ASSERT_TRUE(far);
    ASSERT_EQ(references[200].size(), size_t(32 * 24 * 4));
    EXPECT_LT(MeanDifference(*far, references[200]), 2.0);
    EXPECT_TRUE(cache.IsCached(200));
    EXPECT_FALSE(cache.IsCached(0)) << "the frame farthest from the lookup went";
    EXPECT_LE(cache.HeldBytes(), 10 * frameBytes);

    GVAVFoundationVideoFrameCache rest(path.c_str());
    rest.GenerateImageFrames(INT64_MAX, 230);
    rest.WaitForGeneration();
    EXPECT_EQ(rest.CachedFrameCount(), 10u);
    EXPECT_TRUE(rest.IsCached(239));
}

TEST_F(FrameCacheTest, ABadOrSoundOnlyFileGivesAnInvalidCache)
{
    plugin_test::WriteBytes(*sScratch / "bad.mp4", std::string(1000, 'x'));
    // A sound's cover picture is stored as a video stream, but is no picture track.
    for (const char* name : {"bad.mp4", "sound.wav", "cover.mp3", "missing.mp4"}) {
        SCOPED_TRACE(name);
        GVAVFoundationVideoFrameCache cache((*sScratch / name).c_str());
        EXPECT_FALSE(cache.IsValid());
        cache.GenerateInitialFrames();
        EXPECT_EQ(cache.QueuedGenerations(), 0);
        EXPECT_EQ(cache.ImageForFrameNumber(0), nullptr);
    }
    // A movie replaced by a sound and opened again counts no frames at no rate.
    const std::string replaced = *sScratch / "replaced.mp4";
    std::filesystem::copy_file(*sScratch / "four.mp4", replaced, std::filesystem::copy_options::overwrite_existing);
    GVAVFoundationVideoFrameCache reopened(replaced.c_str());
    ASSERT_TRUE(reopened.IsValid());
    std::filesystem::copy_file(*sScratch / "sound.wav", replaced, std::filesystem::copy_options::overwrite_existing);
    reopened.SetupCache();
    EXPECT_FALSE(reopened.IsValid());
    EXPECT_EQ(reopened.TotalNumberOfFrames(), 0);
    EXPECT_EQ(reopened.FPS(), 0.0f);
    EXPECT_EQ(reopened.ImageForFrameNumber(0), nullptr);

    GVAVFoundationVideoFrameCache cache((*sScratch / "four.mp4").c_str());
    const std::string url = cache.CacheURLForFrameNumber(12);
    EXPECT_EQ(url.substr(url.size() - 11), "_000012.png");
    // A missing file has no image source; a file that is no picture has a source but no image.
    plugin_test::WriteBytes(*sScratch / "bad.png", std::string(100, 'x'));
    const struct {
        std::string path;
        const char* logged;
    } unreadable[] = {{url, "Image source is NULL.\n"}, {*sScratch / "bad.png", "Image not created from image source."}};
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(GVAVFoundationVideoFrameCache::CGImageForURL(c.path), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
    }
}

// A movie cut short keeps its header's frame count: the frames past the cut
// are looked up as nothing, and the ones before it still match ffmpeg's.
TEST_F(FrameCacheTest, AMovieCutShortGivesNothingPastTheCut)
{
    const std::string fast = *sScratch / "fast.mp4";
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=24", "-t", "10", "-c:v", "libx264", "-g", "24",
                        "-movflags", "+faststart", fast}));
    const std::string whole = plugin_test::ReadBytes(fast);
    const std::string cut = *sScratch / "cut.mp4";
    plugin_test::WriteBytes(cut, whole.substr(0, whole.size() / 2));
    const std::vector<std::vector<uint8_t>> references = plugin_test::ReferenceFrames(cut, 32, 24);
    ASSERT_GT(references.size(), 1u);
    ASSERT_LT(references.size(), 240u);
    const int64_t decodable = int64_t(references.size());
    GVAVFoundationVideoFrameCache cache(cut.c_str());
    ASSERT_TRUE(cache.IsValid());
    EXPECT_EQ(cache.TotalNumberOfFrames(), 240);
    // Past the cut first: the frames before it are still found afterwards.
    for (int64_t frame : std::vector<int64_t>{239, decodable, INT32_MAX, INT64_MAX})
        EXPECT_EQ(cache.ImageForFrameNumber(frame), nullptr) << frame;
    for (int64_t frame : std::vector<int64_t>{decodable - 1, 0}) {
        SCOPED_TRACE(frame);
        std::shared_ptr<const PF_BaseImage> image = cache.ImageForFrameNumber(frame);
        ASSERT_TRUE(image);
        EXPECT_LT(MeanDifference(*image, references[size_t(frame)]), 2.0);
    }
}

// Pictures laid at 30 a second with every third one left out: the movie runs at
// 20.3 frames a second, and each frame shows the picture at its time, the one
// before where a picture is left out, instead of a later one or none.
TEST_F(FrameCacheTest, AMovieOfVaryingRateShowsThePictureAtEachFramesTime)
{
    const std::string path = *sScratch / "varying.mp4";
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=30", "-t", "2", "-vf",
                        "select='not(eq(mod(n\\,3)\\,2))'", "-fps_mode", "vfr", "-c:v", "libx264", "-g", "30",
                        path}));
    const std::vector<std::vector<uint8_t>> pictures = plugin_test::ReferenceFrames(path, 32, 24);
    ASSERT_EQ(pictures.size(), 40u);
    GVAVFoundationVideoFrameCache cache(path.c_str());
    ASSERT_TRUE(cache.IsValid());
    ASSERT_NEAR(cache.FPS(), 1200.0 / 59, 1e-3);
    ASSERT_EQ(cache.TotalNumberOfFrames(), 40);
    for (int64_t frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        // The last picture laid at or before the frame's time, and its place among those kept.
        int64_t laid = frame * 30 * 59 / 1200;
        if (laid % 3 == 2)
            --laid;
        const size_t kept = size_t(2 * (laid / 3) + laid % 3);
        std::shared_ptr<const PF_BaseImage> image = cache.ImageForFrameNumber(frame);
        ASSERT_TRUE(image);
        EXPECT_LT(MeanDifference(*image, pictures[kept]), 2.0);
    }
}

TEST(GVSerialQueueTest, TasksRunInOrderAndSyncWaitsForThoseBefore)
{
    GVSerialQueue queue;
    std::vector<int> order;  // written by the worker only, read after Sync
    for (int i = 0; i < 100; ++i)
        queue.Async([&order, i] { order.push_back(i); });
    queue.Sync();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    queue.Async([&] {
        started = true;
        while (!release.load())
            std::this_thread::yield();
        ++ran;
    });
    for (int i = 0; i < 10; ++i)
        queue.Async([&] { ++ran; });
    while (!started.load())
        std::this_thread::yield();
    queue.CancelPending();
    release = true;
    queue.Sync();
    EXPECT_EQ(ran.load(), 1) << "only the running task finished";
}

}  // namespace
