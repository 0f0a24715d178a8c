/*
 * Runs ExportQueueEngine on a queue held in memory, with fake documents or small real ones, and
 * checks both what the engine reported and the files it left in a scratch folder. TestQueue is the
 * engine's side of the contract: it hands over the front job, takes the job off when the engine
 * says it has ended, and records progress, failures and the end of the run under one lock. The
 * tests that start a run fill the queue before Start and read the records after Join or Stop, so
 * those accesses take no lock. Other tests call the engine's static helpers for texts and paths
 * directly, and the last one checks the cells of a queue row.
 */
#include "exportqueueengine.h"

#include "clitestsupport.h"
#include "exportqueueitem.h"
#include "filesizelimit.h"
#include "meshlayer.h"
#include "pf_basewidget.h"
#include "pf_documentformat.h"
#include "pf_scratchfolder.h"
#include "pf_staticpicture.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavorendermgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>

#include <sys/stat.h>

namespace {

// A queue in memory, as a window would keep it, recording what the engine said.
class TestQueue : public ExportQueuePolicy {
public:
    // Copies the front job and leaves it in the queue; it goes only in HeadItemEnded. That is why
    // a run stopped part way still has its item queued. Calls on an empty queue are counted too,
    // so fHeadCalls is one more than the number of items when a run drains the queue.
    bool HeadItem(ExportQueueJob& job) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        ++fHeadCalls;
        if (fItems.empty())
            return false;
        job = fItems.front();
        // Runs with fLock held, and the mutex is not recursive: a callback that called back into
        // the queue's locking methods would deadlock.
        if (fOnHead)
            fOnHead();
        return true;
    }
    // Results are appended in the order items leave, so fEnded[i] belongs to the i-th item added.
    // The front must be the job last handed over, and pop_front needs a queue that is not empty.
    void HeadItemEnded(bool failed) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fEnded.push_back(failed);
        fItems.pop_front();
    }
    void Progress(const PF_String& fileName, int percent, float seconds, int) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fFiles.push_back(fileName.Buffer());
        fPercents.push_back(percent);
        fSeconds.push_back(seconds);
        fLastPercent = percent;
        // The callback runs before the waiters are notified and while the lock is held. A test
        // woken by WaitForPercent therefore finds the callback's effect, such as a pause, already
        // in place.
        if (fOnProgress)
            fOnProgress(percent);
        fChanged.notify_all();
    }
    // Failures arrive together at the end of the run, one text for each failed item, while fEnded
    // fills up as the run goes.
    void RunEnded(const std::vector<PF_String>& failures, bool stopped) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        for (const PF_String& failure : failures)
            fFailures.push_back(failure.Buffer());
        fStopped = stopped;
        fRunEnded = true;
    }
    // Waits (at most 60 s) until an output of that name is being written.
    bool WaitForFile(const char* name)
    {
        std::unique_lock<std::mutex> lock(fLock);
        // Searches all names reported so far, so a file that was begun before the call counts as
        // well. The name is compared with the bare file name the engine reports, not with a path.
        return fChanged.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::find(fFiles.begin(), fFiles.end(), name) != fFiles.end();
        });
    }
    // Waits (at most 30 s) until the output being written has come that far.
    bool WaitForPercent(int percent)
    {
        std::unique_lock<std::mutex> lock(fLock);
        // Looks at the latest report of whichever item is running, and nothing resets it between
        // items. Starting from -1, even a wait for 0 percent needs one real report.
        return fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fLastPercent >= percent; });
    }

    // Takes no lock, so it must be called before the engine starts. The range starts at frame 1,
    // which makes frames both the last frame and the number of frames. Tests that need other
    // options change fItems.back() afterwards.
    void Add(const std::string& doc, const char* format, const std::string& output, int frames = 3)
    {
        ExportQueueJob job;
        // Comes first, because the assignments below replace some of the defaults it sets.
        ZavoRenderMgr::InitRenderOptions(&job.fOptions);
        job.fDocPath = PF_Path(doc.c_str());
        job.fOptions.outputFormat = ZavoExportFormat::FromString(format);
        job.fOptions.savePath = PF_Path(output.c_str());
        job.fOptions.startFrame = 1;
        job.fOptions.endFrame = frames;
        fItems.push_back(job);
    }

    std::mutex fLock;
    std::condition_variable fChanged;
    std::deque<ExportQueueJob> fItems;
    std::function<void()> fOnHead;  // while the head is handed over
    std::function<void(int percent)> fOnProgress;  // on the engine's thread
    int fHeadCalls = 0;
    std::vector<bool> fEnded;
    std::vector<std::string> fFiles;
    std::vector<int> fPercents;
    std::vector<float> fSeconds;
    std::vector<std::string> fFailures;
    int fLastPercent = -1;
    bool fStopped = false;
    bool fRunEnded = false;
};

// Has ffprobe read the frames of the first video stream and count them instead of trusting a
// number in the header. The count comes back with its line end, hence expected values such as
// "3\n". A file that cannot be read gives a text that equals no count.
std::string FrameCount(const std::string& movie)
{
    bool ok = false;
    const std::string out = media_test::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                                    "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", movie},
                                                   &ok);
    return ok ? out : "ffprobe failed";
}

}  // namespace

// The frame layers of the fake documents are no movies.
class NoMovieDocuments : public FakeDocuments {
public:
    int CountMovies(ZavoDoc*) override { return 0; }
};

// The documents are a member, so they outlive the engines, which are locals of the test bodies.
// Tests set frame size and layer comps on them before starting a run.
class ExportQueueEngineTest : public PF_ScratchFolderTest {
protected:
    NoMovieDocuments fDocuments;
};

// Documents that take a minute and a half to load, on a clock that moves
// only then.
class SlowDocuments : public NoMovieDocuments {
public:
    // Replaces the engine's clock for as long as the object lives; the destructor puts the steady
    // clock back for later tests. Declare it before the engine, so that the engine is gone before
    // the clock changes back.
    SlowDocuments() { ExportQueueEngine::sNow = Now; }
    ~SlowDocuments() override { ExportQueueEngine::sNow = std::chrono::steady_clock::now; }
    LoadResult Load(ZavoDoc* doc, const char* path) override
    {
        // The clock jumps before the load itself is done, so any time read after Load returns
        // includes the 90 seconds.
        sSeconds += 90;
        return NoMovieDocuments::Load(doc, path);
    }
    static std::chrono::steady_clock::time_point Now()
    {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(sSeconds.load()));
    }
    // Static because Now has no object to read from, and atomic so that loading and reading the
    // clock may happen on different threads. It is not set back to zero, so only differences
    // between two readings mean anything.
    static inline std::atomic<int> sSeconds{0};
};

TEST(ExportQueueTexts, ElapsedTimesAndStatus)
{
    // Fractions are cut off, so 59.9 reads 00:59, and hours appear from 3600 on. 200000 seconds
    // are 2 days (172800) and 27200 more: 7 hours (25200), 33 minutes (1980) and 20 seconds.
    // Negative and NaN times read as zero. Huge ones stop at 36600 days, about 3.16 billion
    // seconds, which is already more than a 32-bit int holds.
    const struct {
        float seconds;
        const char* text;
    } kCases[] = {{0.0f, "00:00"},       {59.9f, "00:59"},         {3599.0f, "59:59"},
                  {3600.0f, "01:00:00"}, {90000.0f, "1 day, 01:00:00"}, {200000.0f, "2 days, 07:33:20"},
                  {-5.0f, "00:00"},      {NAN, "00:00"},           {INFINITY, "36600 days, 00:00:00"},
                  {1e30f, "36600 days, 00:00:00"}};
    for (const auto& c : kCases)
        EXPECT_STREQ(ExportQueueEngine::ElapsedText(c.seconds).Buffer(), c.text) << c.seconds;
    // The first argument is the item's state: 2 adds the paused mark, 1 shows percent and time
    // alone, and 0 gives an empty text whatever the other two say.
    EXPECT_STREQ(ExportQueueEngine::StatusText(2, 42, 65.0f).Buffer(), "42% - 01:05 - (Paused)");
    EXPECT_STREQ(ExportQueueEngine::StatusText(1, 42, 65.0f).Buffer(), "42% - 01:05");
    EXPECT_STREQ(ExportQueueEngine::StatusText(0, 42, 65.0f).Buffer(), "");
}

// The end notice names the frames the render keeps to, also for a range that
// spans the whole int range.
TEST(ExportQueueTexts, WrittenFramesAreThoseTheRenderKeepsTo)
{
    // Frame numbers are held within -1000000 and 1000000. Half rate numbers its files without
    // gaps: 1 to 10 gives 5 files, and the full range of 2,000,001 frames gives 1,000,001, so the
    // last one is 0. A step of 3 from 1 to 9 writes 1, 4 and 7, while 1 to 10 also reaches 10;
    // with half rate the step changes nothing. A range that ends before it starts names its first
    // frame twice.
    const struct {
        int start, end;
        bool halfRate;
        const char* first;
        const char* last;
        // Rows that leave the step out take each frame.
        int step = 1;
    } kCases[] = {
        {1, 10, false, "/out/a_00001.png", "/out/a_00010.png"},
        {1, 10, true, "/out/a_00001.png", "/out/a_00005.png"},
        {5, 2, false, "/out/a_00005.png", "/out/a_00005.png"},
        {INT_MIN, INT_MAX, false, "/out/a_-1000000.png", "/out/a_1000000.png"},
        {INT_MIN, INT_MAX, true, "/out/a_-1000000.png", "/out/a_00000.png"},
        {INT_MAX - 1, INT_MAX, false, "/out/a_1000000.png", "/out/a_1000000.png"},
        {1, 9, false, "/out/a_00001.png", "/out/a_00007.png", 3},
        {1, 10, false, "/out/a_00001.png", "/out/a_00010.png", 3},
        {1, 10, true, "/out/a_00001.png", "/out/a_00005.png", 3},
        {4, 2, false, "/out/a_00004.png", "/out/a_00004.png", 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " by " + std::to_string(c.step));
        ZavoRenderOptions options;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path("/out/a.png");
        options.startFrame = c.start;
        options.endFrame = c.end;
        options.halfFps = c.halfRate;
        options.frameInc = c.step;
        options.exportLayersIndividually = false;
        PF_Path first, last;
        ExportQueueEngine::WrittenFiles(options, &first, &last);
        EXPECT_STREQ(first.Buffer(), c.first);
        EXPECT_STREQ(last.Buffer(), c.last);
    }
}

TEST_F(ExportQueueEngineTest, OutputsAreNamedAfterTheOutputOrTheDocumentAndNeverOverwritten)
{
    ZavoRenderOptions o;
    ZavoRenderMgr::InitRenderOptions(&o);
    o.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    o.savePath = PF_Path(At("clip.mov").c_str());
    const PF_Path doc(At("docs/walk.zavo").c_str());
    // Each turn creates the file it was just given, so the next call finds that name taken and
    // moves on to the next number. The .mov of the save path gives way to the format's own
    // extension.
    for (const char* expected : {"clip.mp4", "clip1.mp4", "clip2.mp4"}) {
        const PF_Path path = ExportQueueEngine::OutputPath(doc, o, "");
        EXPECT_EQ(std::string(path.Buffer()), At(expected));
        Touch(path.Buffer());
    }
    // With overwriting on, the first name is returned again although clip.mp4 exists by now.
    o.overwriteExistingFiles = true;
    EXPECT_EQ(std::string(ExportQueueEngine::OutputPath(doc, o, "").Buffer()), At("clip.mp4"));
    // Without a save path the document supplies both folder and name, and the third argument, a
    // layer comp's name, follows after a dash.
    o.savePath = PF_Path();
    EXPECT_EQ(std::string(ExportQueueEngine::OutputPath(doc, o, "Close Up").Buffer()), At("docs/walk-Close Up.mp4"));
    // An output without a file, or relative to the working folder, lands next to the document.
    const struct {
        // A path without a folder is dropped as a whole, so clip.mov becomes the document's walk.
        // With a relative folder the file name survives and only the folder is replaced:
        // out/run.mov becomes docs/run.mp4.
        const char* output;
        const char* expected;
    } kOutsideCases[] = {{"/", "docs/walk.mp4"}, {"clip.mov", "docs/walk.mp4"}, {"out/run.mov", "docs/run.mp4"}};
    for (const auto& c : kOutsideCases) {
        o.savePath = PF_Path(c.output);
        EXPECT_EQ(std::string(ExportQueueEngine::OutputPath(doc, o, "").Buffer()), At(c.expected)) << c.output;
    }
    // The loop above left its last path here, which would otherwise supply the name.
    o.savePath = PF_Path();
    // A document whose name starts with its only dot keeps its whole name.
    EXPECT_EQ(std::string(ExportQueueEngine::OutputPath(PF_Path(At("docs/.walk").c_str()), o, "").Buffer()),
              At("docs/.walk.mp4"));
    // An image sequence goes into a folder of its own, a new one when it exists.
    o.overwriteExistingFiles = false;
    o.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    o.savePath = PF_Path(At("seq.png").c_str());
    // The folder has to exist already for the numbered one to be chosen. Folders are numbered with
    // an underscore, as in seq_1, and movies without one, as in clip1.mp4. OutputPath makes the
    // new folder itself, as the last check shows.
    std::filesystem::create_directories(At("seq"));
    EXPECT_EQ(std::string(ExportQueueEngine::OutputPath(doc, o, "").Buffer()), At("seq_1/seq.png"));
    EXPECT_TRUE(std::filesystem::is_directory(At("seq_1")));
}

// A name of dots alone would be the folder itself or the one above it.
TEST_F(ExportQueueEngineTest, AProjectNamedWithDotsBeforeItsExtensionKeepsItsOutputsBesideIt)
{
    ZavoRenderOptions o;
    ZavoRenderMgr::InitRenderOptions(&o);
    o.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    std::filesystem::create_directories(At("docs"));
    // Taking .zavo off "...zavo" leaves two dots, and off "..zavo" one dot, so both documents keep
    // their whole name for the folder and the frames. In the last row it is the output's own name
    // that shrinks to dots, and the document's name takes its place.
    const struct {
        const char* doc;
        const char* output;
        const char* expected;
    } kCases[] = {
        {"docs/...zavo", "", "docs/...zavo/...zavo.png"},
        {"docs/..zavo", "", "docs/..zavo/..zavo.png"},
        {"docs/walk.zavo", "docs/...png", "docs/walk/walk.png"},
    };
    // Overwriting, the folder is taken as it is: no new one beside it.
    o.overwriteExistingFiles = true;
    for (const auto& c : kCases) {
        // An empty output in the table means no save path at all, so the name comes from the
        // document.
        o.savePath = *c.output ? PF_Path(At(c.output).c_str()) : PF_Path();
        EXPECT_EQ(std::string(ExportQueueEngine::OutputPath(PF_Path(At(c.doc).c_str()), o, "").Buffer()), At(c.expected))
            << c.doc;
    }
}

TEST_F(ExportQueueEngineTest, ItemsRenderInTurnAndAFailureIsReportedAtTheEnd)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    TestQueue queue;
    // This save path and the third item's both lead to clip.mp4. The third item finds it taken and
    // writes clip1.mp4, and the different frame counts, 3 and 5, show which movie is which.
    queue.Add(At("walk.zavo"), "Preset|MP4 (MPEG4-AAC)", At("clip.mov"));
    queue.Add(At("missing.zavo"), "Preset|MP4 (MPEG4-AAC)", At("gone.mp4"));
    queue.Add(At("run.zavo"), "Preset|MP4 (MPEG4-AAC)", At("clip.mp4"), 5);
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    engine.Join();
    EXPECT_TRUE(queue.fRunEnded);
    EXPECT_FALSE(queue.fStopped);
    EXPECT_EQ(queue.fEnded, (std::vector<bool>{false, true, false}));
    ASSERT_EQ(queue.fFailures.size(), 1u);
    EXPECT_NE(queue.fFailures[0].find("missing.zavo"), std::string::npos);
    EXPECT_EQ(FrameCount(At("clip.mp4")), "3\n");
    EXPECT_EQ(FrameCount(At("clip1.mp4")), "5\n");
}

TEST_F(ExportQueueEngineTest, AllLayerCompsGiveOneOutputEachBeforeTheItemLeaves)
{
    Touch(At("walk.zavo"));
    fDocuments.fComps = {"A", "B", "C"};
    TestQueue queue;
    queue.Add(At("walk.zavo"), "Preset|MP4 (MPEG4-AAC)", At("clip.mov"), 2);
    // One queue item stands for all comps: three files are written, but HeadItemEnded comes once,
    // after the last of them. The comps are applied in the document's order.
    queue.fItems.back().fOptions.exportLayerCompIndex = ExportQueueEngine::kAllLayerComps;
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    engine.Join();
    EXPECT_EQ(queue.fEnded, std::vector<bool>{false});
    for (const char* name : {"clip-A.mp4", "clip-B.mp4", "clip-C.mp4"})
        EXPECT_EQ(FrameCount(At(name)), "2\n") << name;
    EXPECT_EQ(fDocuments.fApplied, (std::vector<int>{0, 1, 2}));
}

// Comps of one name are each an output of their own, overwriting or not:
// one comp's file never takes the place of another's from the same item.
TEST_F(ExportQueueEngineTest, LayerCompsOfOneNameEachKeepTheirOwnOutput)
{
    Touch(At("walk.zavo"));
    fDocuments.fComps = {"Day", "Night", "Day"};
    for (const char* format : {"Preset|MP4 (MPEG4-AAC)", "Image|PNG"}) {
        SCOPED_TRACE(format);
        const bool movie = std::string(format).rfind("Preset", 0) == 0;
        TestQueue queue;
        queue.Add(At("walk.zavo"), format, At(movie ? "clip.mov" : "seq.png"), 2);
        queue.fItems.back().fOptions.exportLayerCompIndex = ExportQueueEngine::kAllLayerComps;
        // Overwriting would let the second Day replace the first one's file. Names already used by
        // the same item must count as taken even so, which gives clip-Day1.mp4 or the folder
        // seq-Day_1.
        queue.fItems.back().fOptions.overwriteExistingFiles = true;
        ExportQueueEngine engine(queue);
        ASSERT_TRUE(engine.Start());
        engine.Join();
        // The message is evaluated only when the check fails, so fFailures[0] is not read while
        // the list is empty. The same holds for the other checks of this form.
        ASSERT_TRUE(queue.fFailures.empty()) << queue.fFailures[0];
        if (movie) {
            for (const char* name : {"clip-Day.mp4", "clip-Night.mp4", "clip-Day1.mp4"})
                EXPECT_EQ(FrameCount(At(name)), "2\n") << name;
        } else {
            for (const char* folder : {"seq-Day", "seq-Night", "seq-Day_1"})
                EXPECT_TRUE(std::filesystem::is_directory(At(folder)) && !std::filesystem::is_empty(At(folder)))
                    << folder;
        }
    }
}

TEST_F(ExportQueueEngineTest, APausedRunGoesOnWithTheSameItemAndAStoppedOneKeepsIt)
{
    Touch(At("walk.zavo"));
    fDocuments.fWidth = 320;
    fDocuments.fHeight = 240;
    TestQueue queue;
    // With 300 frames the movie is meant to be still in progress when the pause comes, right after
    // the first percent.
    queue.Add(At("walk.zavo"), "Preset|MP4 (MPEG4-AAC)", At("long.mp4"), 300);
    queue.Add(At("walk.zavo"), "Preset|MP4 (MPEG4-AAC)", At("next.mp4"), 300);
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(queue.WaitForPercent(1));
    engine.SetPaused(true);
    EXPECT_TRUE(engine.IsPaused());
    engine.SetPaused(false);
    ASSERT_TRUE(queue.WaitForFile("next.mp4"));
    // Stop has to return only after the run has ended, since the records are read next without a
    // lock or a Join.
    engine.Stop();
    EXPECT_TRUE(queue.fStopped);
    // One call for each item: going on after the pause does not fetch the head again, and the stop
    // comes before a third call.
    EXPECT_EQ(queue.fHeadCalls, 2);
    EXPECT_EQ(queue.fEnded, std::vector<bool>{false});
    EXPECT_EQ(queue.fItems.size(), 1u);
    EXPECT_EQ(FrameCount(At("long.mp4")), "300\n");
    // The movie that was cut short is still closed properly, so ffprobe can read it, however many
    // frames it holds.
    EXPECT_NE(FrameCount(At("next.mp4")), "ffprobe failed");
}

// Each output gets the frame its format allows, as the programs that read
// it see: half size halves the document's frame, an AVI movie's width is a
// multiple of 4 and an animated GIF fits within 1920 by 1080.
TEST_F(ExportQueueEngineTest, EachOutputGetsTheFrameItsFormatAllows)
{
    Touch(At("walk.zavo"));
    // The AVI width goes up to the next multiple of 4, from 322 to 324. GIFs keep their
    // proportions: 3840 by 2160 is halved, and 1000 by 2000 is scaled by 1080/2000, which gives
    // 540 by 1080. ffprobe separates the two numbers with a comma, gifsicle with an x.
    const struct {
        const char* format;
        int width, height;
        bool halfSize;
        const char* output;
        const char* size;  // as ffprobe or gifsicle reads it
    } kCases[] = {
        {"Preset|MP4 (MPEG4-AAC)", 640, 480, true, "half.mp4", "320,240"},
        {"Movie|AVI Movie", 322, 240, false, "wide.avi", "324,240"},
        {"Movie|Animated GIF", 3840, 2160, false, "big.gif", "1920x1080"},
        {"Movie|Animated GIF", 1000, 2000, false, "tall.gif", "540x1080"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.output);
        fDocuments.fWidth = c.width;
        fDocuments.fHeight = c.height;
        TestQueue queue;
        queue.Add(At("walk.zavo"), c.format, At(c.output), 2);
        queue.fItems.back().fOptions.halfSize = c.halfSize;
        ExportQueueEngine engine(queue);
        ASSERT_TRUE(engine.Start());
        engine.Join();
        ASSERT_TRUE(queue.fFailures.empty()) << queue.fFailures[0];
        bool ok = false;
        const bool gif = std::string(c.output).find(".gif") != std::string::npos;
        std::string size =
            gif ? media_test::RunProgram({"gifsicle", "--info", At(c.output)}, &ok)
                : media_test::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                          "stream=width,height", "-of", "csv=p=0", At(c.output)},
                                         &ok);
        ASSERT_TRUE(ok) << size;
        if (gif) {
            const size_t at = size.find("logical screen ");
            ASSERT_NE(at, std::string::npos) << size;
            // 15 is the length of "logical screen " with its trailing space, so the text now
            // starts with the size.
            size = size.substr(at + 15);
        }
        EXPECT_EQ(size.substr(0, size.find('\n')), c.size);
    }
}

// The time an item shows counts from its start, its document's loading included.
TEST_F(ExportQueueEngineTest, TheElapsedTimeCountsTheLoadingOfTheDocument)
{
    Touch(At("walk.zavo"));
    // Takes over from the fixture's documents for this test, and is declared before the engine so
    // that the replaced clock outlives the run.
    SlowDocuments slow;
    TestQueue queue;
    queue.Add(At("walk.zavo"), "Image|PNG", At("frames/walk.png"));
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    engine.Join();
    ASSERT_FALSE(queue.fSeconds.empty());
    // The first report comes before the document is loaded, at 0 seconds, and the last one after
    // the single load, at 90. Had the count begun after loading, both would be 0. Exact comparison
    // works because the clock moves in whole steps and only in Load.
    EXPECT_EQ(queue.fSeconds.front(), 0.0f);
    EXPECT_EQ(queue.fSeconds.back(), 90.0f);
}

// A run stopped part way, paused first so that it cannot end meanwhile,
// leaves the finished movie or GIF it was to overwrite as it was.
TEST_F(ExportQueueEngineTest, AStoppedRunLeavesTheFileItWasToOverwrite)
{
    Touch(At("walk.zavo"));
    fDocuments.fWidth = 320;
    fDocuments.fHeight = 240;
    for (const char* format : {"Preset|MP4 (MPEG4-AAC)", "Movie|Animated GIF"}) {
        SCOPED_TRACE(format);
        // The name already has the format's extension, so the engine's output path is this very
        // file and not a neighbour of it.
        const std::string output = At(std::string("finished.") + ZavoExportFormat::FromString(format).Extension().Buffer());
        Touch(output, "finished");
        TestQueue queue;
        queue.Add(At("walk.zavo"), format, output, 300);
        queue.fItems.back().fOptions.overwriteExistingFiles = true;
        ExportQueueEngine engine(queue);
        // Called from Progress with the queue's lock held, so SetPaused must not wait for the run
        // or call the queue. Pausing from inside the report leaves no gap in which the remaining
        // frames could be finished before Stop.
        queue.fOnProgress = [&engine](int percent) {
            if (percent >= 1)
                engine.SetPaused(true);
        };
        ASSERT_TRUE(engine.Start());
        ASSERT_TRUE(queue.WaitForPercent(1));
        // The run is paused at this point, so Stop also has to wake it; otherwise the call would
        // not return.
        engine.Stop();
        EXPECT_TRUE(queue.fStopped);
        // Compared as a bool so that a failure does not print a whole movie.
        EXPECT_TRUE(ReadFile(output) == "finished") << "the part rendered took its place";
    }
}

// The owner hands the head over on its own thread, where a stop can come
// meanwhile: the stopped run then writes nothing for it and keeps it queued.
TEST_F(ExportQueueEngineTest, AStopWhileTheHeadIsHandedOverWritesNothing)
{
    Touch(At("walk.zavo"));
    TestQueue queue;
    queue.Add(At("walk.zavo"), "Image|PNG", At("frames/walk.png"));
    ExportQueueEngine engine(queue);
    // The run cannot go on until HeadItem returns, so the callback may only ask for the stop; a
    // call that waited for the run to end would hang here.
    queue.fOnHead = [&engine] { engine.RequestStop(); };
    ASSERT_TRUE(engine.Start());
    engine.Join();
    EXPECT_TRUE(queue.fStopped);
    EXPECT_TRUE(queue.fFiles.empty());
    EXPECT_TRUE(queue.fEnded.empty());
    EXPECT_EQ(queue.fItems.size(), 1u);
    // The missing folder shows that the stop is noticed before the output path is even prepared.
    EXPECT_FALSE(std::filesystem::exists(At("frames")));
}

// On a full disk each output's failure says what could not be written and the
// system's reason, after "the output could not be written".
TEST_F(ExportQueueEngineTest, AnOutputThatCannotBeWrittenNamesItsCause)
{
    Touch(At("walk.zavo"));
    TestQueue queue;
    queue.Add(At("walk.zavo"), "Image|PNG", At("seq.png"), 1);
    queue.Add(At("walk.zavo"), "Preset|MP4 (MPEG4-AAC)", At("clip.mp4"), 24);
    {
        // The limit stands in for the full disk, which is why the expected reason is EFBIG. It is
        // declared before the engine and so is lifted only after the engine is gone.
        FileSizeLimit limit(64);
        ExportQueueEngine engine(queue);
        ASSERT_TRUE(engine.Start());
        engine.Join();
    }
    ASSERT_EQ(queue.fFailures.size(), 2u);
    EXPECT_EQ(queue.fFailures[0], "walk.zavo: the output could not be written: Frame 1: the frame file could not be "
                                  "written: " + At("seq/seq_00001.png") + ": " + std::strerror(EFBIG));
    // rfind with position 0 tests whether the text starts that way. For the movie only the
    // beginning, the path and the system's reason are fixed, not the wording between them.
    EXPECT_EQ(queue.fFailures[1].rfind("walk.zavo: the output could not be written: ", 0), 0u) << queue.fFailures[1];
    EXPECT_NE(queue.fFailures[1].find(At("clip.mp4") + ": "), std::string::npos) << queue.fFailures[1];
    EXPECT_NE(queue.fFailures[1].find(std::string(": ") + std::strerror(EFBIG)), std::string::npos) << queue.fFailures[1];
}

// With the documents' own reader: a listed document that has become a pipe
// (which would keep a reader waiting for good) or a folder, or was cut short,
// is named as a failure, and the run goes on to the next.
class ExportQueueEngineFilesTest : public PF_ScratchFolderTest {};

TEST_F(ExportQueueEngineFilesTest, DocumentsThatCannotBeReadAreNamedAndTheRunGoesOn)
{
    const std::string good = At("good.zavoproj");
    {
        ZavoDoc doc;
        doc.fWidth = 16;
        doc.fHeight = 16;
        doc.AddLayer(new MeshLayer);  // a document has a layer at least
        ASSERT_EQ(doc.Save(good.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0, false, false), 0);
    }
    // Half of a good file has a valid beginning, so the fault shows only while the document is
    // being read.
    std::filesystem::copy_file(good, At("cut.zavoproj"));
    std::filesystem::resize_file(At("cut.zavoproj"), std::filesystem::file_size(good) / 2);
    ASSERT_EQ(mkfifo(At("pipe.zavoproj").c_str(), 0600), 0) << strerror(errno);
    std::filesystem::create_directory(At("folder.zavoproj"));
    // The readable document comes last, so its success proves that the run got past the three
    // failures. The checks below rely on this order.
    const char* const kNames[] = {"pipe", "folder", "cut", "good"};
    TestQueue queue;
    for (const char* name : kNames)
        queue.Add(At(std::string(name) + ".zavoproj"), "Image|PNG", At(std::string("out-") + name + ".png"), 1);
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    engine.Join();
    EXPECT_TRUE(queue.fRunEnded);
    EXPECT_EQ(queue.fEnded, (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(queue.fFailures.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(queue.fFailures[i].rfind(std::string(kNames[i]) + ".zavoproj: ", 0), 0u)
            << queue.fFailures[i];
}

// A range that ends before it starts (a damaged profile's) renders its first
// frame, and its progress stays between 0 and 100 percent.
TEST_F(ExportQueueEngineTest, ARangeEndingBeforeItStartsShowsProgressWithinAHundredPercent)
{
    Touch(At("walk.zavo"));
    TestQueue queue;
    // From start frame 5, an end of 4 makes the length end - start + 1 zero, 3 makes it negative,
    // and the smallest int would overflow the subtraction. That int is written as a difference
    // because 2147483648 does not fit an int.
    for (const int end : {4, 3, -2147483647 - 1}) {
        queue.Add(At("walk.zavo"), "Preset|MP4 (MPEG4-AAC)", At("clip.mp4"), end);
        // Replaces the start of 1 that Add has set.
        queue.fItems.back().fOptions.startFrame = 5;
    }
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    engine.Join();
    EXPECT_TRUE(queue.fFailures.empty());
    EXPECT_EQ(queue.fEnded, (std::vector<bool>{false, false, false}));
    for (const int percent : queue.fPercents)
        EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
    // The three items share one save path without overwriting, so they end up under numbered
    // names, each with the single frame 5.
    for (const char* name : {"clip.mp4", "clip1.mp4", "clip2.mp4"})
        EXPECT_EQ(FrameCount(At(name)), "1\n") << name;
}

// Outputs whose folder is a file or gone name the system's reason and the run
// goes on; an image sequence makes its folder again, and a pipe at the output
// gives way to the movie when files are overwritten.
TEST_F(ExportQueueEngineTest, AnOutputWhoseFolderIsAFileOrGoneSaysWhy)
{
    Touch(At("walk.zavo"));
    Touch(At("file"));
    ASSERT_EQ(mkfifo(At("pipe.mp4").c_str(), 0600), 0);
    const char* movie = "Preset|MP4 (MPEG4-AAC)";
    // The order matters. The movie in gone must come before the image sequence, which creates that
    // folder; after it the movie would no longer fail. The GIF uses lost for the same reason, as
    // gone exists by then.
    const struct {
        const char* format;
        const char* output;
        std::string cause;  // how the failure's text ends; empty when the output is written
    } kCases[] = {
        {movie, "file/clip.mp4", std::strerror(ENOTDIR)},
        {"Image|PNG", "file/seq.png", std::strerror(ENOTDIR)},
        {movie, "gone/clip.mp4", std::strerror(ENOENT)},
        {"Image|PNG", "gone/seq.png", ""},
        {movie, "pipe.mp4", "not a file"},
        {"Movie|Animated GIF", "file/a.gif", std::strerror(ENOTDIR)},
        {"Movie|Animated GIF", "lost/a.gif", std::strerror(ENOENT)},
    };
    TestQueue queue;
    for (const auto& c : kCases) {
        queue.Add(At("walk.zavo"), c.format, At(c.output), 2);
        // Overwriting keeps pipe.mp4 from being avoided through a numbered name. The item then
        // fails with "not a file", and the pipe stays where it is.
        queue.fItems.back().fOptions.overwriteExistingFiles = true;
    }
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    engine.Join();
    ASSERT_EQ(queue.fEnded.size(), std::size(kCases));
    // Counts failures apart from i, because fFailures has no entry for the item that succeeds.
    size_t failure = 0;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.output);
        EXPECT_EQ(queue.fEnded[i], !c.cause.empty());
        if (c.cause.empty())
            continue;
        ASSERT_LT(failure, queue.fFailures.size());
        const std::string& text = queue.fFailures[failure++];
        const std::string folder = At(c.output).substr(0, At(c.output).rfind('/') + 1);
        EXPECT_NE(text.find(folder), std::string::npos) << text;
        // Compares the end of the text with the cause. Without the min, a text shorter than the
        // cause would make the subtraction wrap around and substr throw.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.cause.size())), c.cause) << text;
    }
    // Each reported failure has been matched with a row, so none is left over.
    EXPECT_EQ(failure, queue.fFailures.size());
    EXPECT_TRUE(std::filesystem::exists(At("gone/seq/seq_00001.png")));
    EXPECT_TRUE(std::filesystem::is_fifo(At("pipe.mp4"))) << "a pipe is never replaced";
}

TEST(ExportQueueItem, EachColumnShowsItsCellInTheOneMessage)
{
    ExportQueueItem item;
    item.fDocPath = PF_Path("/docs/walk.zavo");
    item.fOptions.outputFormat = ZavoExportFormat(EXPORT_FORMAT_IMAGE, "PNG", 0);
    // With no display name, the format column falls back to the format's name, PNG.
    item.fOptions.outputFormat.fDisplayName = PF_String();
    item.fOptions.savePath = PF_Path("/out/walk.png");
    item.fLayerCompLabel = "All";
    item.fStatus = "42% - 01:05";
    const char* value = PF_BaseWidget::WidgetValueKey.Buffer();
    const struct {
        int column;
        const char* text;
    } kCases[] = {{kExportQueueFormat, "PNG"},        {kExportQueueDestination, "/out"},
                  {kExportQueueExportFileName, "walk.png"}, {kExportQueueLayerComp, "All"},
                  {kExportQueueStatus, "42% - 01:05"}};
    for (const auto& c : kCases)
        EXPECT_STREQ(item.ValueMessage(c.column)->GetString(value).Buffer(), c.text) << c.column;
    // The project column answers under the picture's label key, not under the value key that the
    // other columns use.
    PF_Message* first = item.ValueMessage(kExportQueueProject);
    EXPECT_STREQ(first->GetString(PF_StaticPicture::LabelKey.Buffer()).Buffer(), "walk.zavo");
    // The item refills one message for each call, so a pointer from an earlier call shows the
    // later column. Read its text before asking for the next. The label of the project column must
    // be gone by then, or the status cell would carry it along.
    PF_Message* second = item.ValueMessage(kExportQueueStatus);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(second->HasKey(PF_StaticPicture::LabelKey.Buffer()));
    // A path without a folder leaves the destination cell empty while the file name is still
    // shown.
    item.fOptions.savePath = PF_Path("bare.png");
    EXPECT_STREQ(item.ValueMessage(kExportQueueDestination)->GetString(value).Buffer(), "");
    EXPECT_STREQ(item.ValueMessage(kExportQueueExportFileName)->GetString(value).Buffer(), "bare.png");
    item.fDocPath = PF_Path();
    EXPECT_STREQ(item.ValueMessage(kExportQueueProject)->GetString(PF_StaticPicture::LabelKey.Buffer()).Buffer(), "");
    // Column IDs are looked up by name, and an unknown one gives -1.
    EXPECT_EQ(ExportQueueItem::ColumnForID("Status"), kExportQueueStatus);
    EXPECT_EQ(ExportQueueItem::ColumnForID("Other"), -1);
}
