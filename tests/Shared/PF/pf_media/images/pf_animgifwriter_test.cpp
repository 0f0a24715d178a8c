#include "pf_animgifwriter.h"

#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace {

using media_test::RunProgram;

// Four flat colours in quarters, a transparent band on top; `shift` moves a
// red square to the right.
void Paint(PF_BaseImage& image, int shift)
{
    ASSERT_EQ(image.Initialize(16, 12, 32), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = y < 2 ? 0 : 255;
            p[1] = x < 8 ? 0 : 255;
            p[2] = y < 6 ? 0 : 200;
            p[3] = 100;
            if (x >= 3 + shift && x < 6 + shift && y >= 4 && y < 7) {
                p[1] = 255;
                p[2] = p[3] = 0;
            }
        }
}

// A light grey frame with a white disc whose edge is smoothed: few colours,
// close together.
void PaintWhiteDisc(PF_BaseImage& image)
{
    ASSERT_EQ(image.Initialize(48, 40, 32), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float dx = x + (sx + 0.5f) / 4 - 24, dy = y + (sy + 0.5f) / 4 - 20;
                    inside += dx * dx + dy * dy < 14.0f * 14.0f;
                }
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = 255;
            p[1] = p[2] = p[3] = static_cast<uint8_t>(236 + (19 * inside + 8) / 16);
        }
}

// A rendered picture of many colours: a sky of one shade per row, a white disc
// with a smoothed edge and a red bar.
void PaintManyColours(PF_BaseImage& image)
{
    ASSERT_EQ(image.Initialize(200, 240, 32), 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 200; ++x) {
            uint8_t* p = image.PixelAddress(x, y);
            const float dx = x - 120.0f, dy = y - 100.0f;
            const float cover = std::clamp(40.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            p[0] = 255;
            p[1] = static_cast<uint8_t>(std::lround(20 + y / 2 + cover * (235 - y / 2)));
            p[2] = static_cast<uint8_t>(std::lround(60 + y / 3 + cover * (195 - y / 3)));
            p[3] = static_cast<uint8_t>(std::lround(230 - y / 3 + cover * (25 + y / 3)));
            if (x >= 20 && x < 60 && y >= 150 && y < 220)
                p[1] = 220, p[2] = 30, p[3] = 40;
        }
}

// The frame as a PPM file, which ImageMagick reads without our help.
void WritePPM(const std::string& path, const PF_BaseImage& image)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.fWidth << " " << image.fHeight << "\n255\n";
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            out.write(reinterpret_cast<const char*>(image.PixelAddress(x, y)) + 1, 3);
}

// One frame as a GIF of up to 256 colours; false when it was not written.
bool WriteOneFrame(const std::string& path, const PF_BaseImage& frame, bool dither, bool transparent)
{
    PF_AnimGIFWriter writer;
    writer.fColors = 256;
    writer.fDither = dither;
    writer.fTransparent = transparent;
    if (writer.CreateAnimatedGIF(path.c_str()) != 0)
        return false;
    writer.AddFrame(&frame, 0.1f);
    return writer.Finish() == 0;
}

class PF_AnimGIFWriterTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        if (!media_test::HaveProgram("/usr/bin/gifsicle") || !media_test::HaveProgram("/usr/bin/convert"))
            GTEST_SKIP() << "gifsicle or ImageMagick missing";
    }
};

TEST_F(PF_AnimGIFWriterTest, GifsicleSeesFramesLoopDelaysDisposalAndColours)
{
    const std::string path = At("anim.gif");
    std::vector<PF_BaseImage> frames(3);
    {
        PF_AnimGIFWriter writer;
        ASSERT_EQ(writer.CreateAnimatedGIF(path.c_str()), 0);
        const float times[] = {1.0f / 24, 0.01f, 1.0f / 25};
        for (int i = 0; i < 3; ++i) {
            Paint(frames[static_cast<size_t>(i)], i * 2);
            writer.AddFrame(&frames[static_cast<size_t>(i)], times[i]);
        }
        PF_BaseImage other;
        ASSERT_EQ(other.Initialize(8, 8, 32), 0);
        writer.AddFrame(&other, 0.1f);  // another size: skipped
        EXPECT_EQ(writer.FrameCount(), 3);
        EXPECT_EQ(writer.TransparentIndex(), 15);
        EXPECT_EQ(writer.Finish(), 0);
    }
    const std::string info = RunProgram({"gifsicle", "--info", path});
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    EXPECT_NE(info.find("logical screen 16x12"), std::string::npos);
    EXPECT_NE(info.find("global color table [16]"), std::string::npos);
    EXPECT_NE(info.find("loop forever"), std::string::npos);
    EXPECT_NE(info.find("transparent 15"), std::string::npos);
    // 42 ms, 20 ms (at least) and 40 ms are stored in hundredths of a second.
    const std::string delays[] = {"delay 0.04s", "delay 0.02s", "delay 0.04s"};
    size_t at = 0;
    for (const std::string& delay : delays) {
        at = info.find("disposal background " + delay, at);
        EXPECT_NE(at, std::string::npos) << delay << "\n" << info;
    }
    // ImageMagick's coalesced frames are our frames: few colours quantise exactly,
    // alpha below 128 is transparent.
    const std::string raw = RunProgram({"convert", path, "-coalesce", "-depth", "8", "rgba:-"});
    ASSERT_EQ(raw.size(), 3u * 16 * 12 * 4);
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* ours = frames[static_cast<size_t>(i)].PixelAddress(x, y);
                const uint8_t* theirs = reinterpret_cast<const uint8_t*>(raw.data()) + ((i * 12 + y) * 16 + x) * 4;
                ASSERT_EQ(theirs[3], ours[0] < 128 ? 0 : 255) << i << " " << x << "," << y;
                if (ours[0] < 128)
                    continue;
                ASSERT_EQ(std::vector<int>({theirs[0], theirs[1], theirs[2]}),
                          std::vector<int>({ours[1], ours[2], ours[3]}));
            }
    // Only the finished GIF is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// Whole hundredths cannot hold most frame rates' times: the pages' delays,
// as ImageMagick and gifsicle read them, add up to the frames' own time, and
// their running total never strays a hundredth from it.
TEST_F(PF_AnimGIFWriterTest, DelaysSpreadTheRoundingSoTheTotalKeepsTheDocumentsTime)
{
    const struct {
        int fps, frames;
    } cases[] = {{24, 48}, {30, 45}, {25, 10}, {12, 30}, {15, 7}, {48, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.fps) + " fps");
        const std::string path = At("timing.gif");
        {
            PF_AnimGIFWriter writer;
            ASSERT_EQ(writer.CreateAnimatedGIF(path.c_str()), 0);
            PF_BaseImage frame;
            for (int i = 0; i < c.frames; ++i) {
                Paint(frame, i % 5);
                writer.AddFrame(&frame, 1.0f / static_cast<float>(c.fps));
            }
            ASSERT_EQ(writer.Finish(), 0);
        }
        std::istringstream identified(RunProgram({"identify", "-format", "%T ", path}));
        std::vector<int> delays;
        for (int delay = 0; identified >> delay;)
            delays.push_back(delay);
        ASSERT_EQ(delays.size(), static_cast<size_t>(c.frames));
        int total = 0;
        for (int i = 0; i < c.frames; ++i) {
            total += delays[static_cast<size_t>(i)];
            const double exact = 100.0 * (i + 1) / c.fps;
            EXPECT_LE(std::abs(total - exact), 1.0) << "after frame " << i + 1;
        }
        EXPECT_EQ(total, std::lround(100.0 * c.frames / c.fps));
        // gifsicle reads the same delays.
        const std::string info = RunProgram({"gifsicle", "--info", path});
        double seconds = 0;  // read in the C locale whatever the test's own
        for (size_t at = info.find("delay "); at != std::string::npos; at = info.find("delay ", at + 1)) {
            double delay = 0;
            std::from_chars(info.data() + at + 6, info.data() + info.size(), delay);
            seconds += delay;
        }
        EXPECT_NEAR(seconds, total / 100.0, 1e-6) << info;
    }
}

// A GIF's delay holds at most 65535 hundredths: a frame of a very slow rate
// (a document may ask for a frame a billion seconds long, or one so slow that
// its time is infinite) shows for that longest delay, as gifsicle reads it,
// never for what is left of its time wrapped round.
TEST_F(PF_AnimGIFWriterTest, FramesLongerThanTheLongestDelayShowForThatDelay)
{
    const struct {
        float seconds;
        const char* delay;
    } cases[] = {{600.0f, "delay 600.00s"}, {700.0f, "delay 655.35s"}, {1e9f, "delay 655.35s"},
                 {INFINITY, "delay 655.35s"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string path = At("slow.gif");
        {
            PF_AnimGIFWriter writer;
            ASSERT_EQ(writer.CreateAnimatedGIF(path.c_str()), 0);
            PF_BaseImage frame;
            for (int i = 0; i < 3; ++i) {
                Paint(frame, i);
                writer.AddFrame(&frame, c.seconds);
            }
            ASSERT_EQ(writer.Finish(), 0);
        }
        const std::string info = RunProgram({"gifsicle", "--info", path});
        int pages = 0;
        for (size_t at = info.find("delay "); at != std::string::npos; at = info.find("delay ", at + 1), ++pages)
            EXPECT_EQ(info.compare(at, std::strlen(c.delay), c.delay), 0) << info;
        EXPECT_EQ(pages, 3) << info;
    }
}

// A frame of fewer colours than the palette holds is written exactly, whatever
// the dithering and transparency switches say (as ImageMagick reads the GIF).
TEST_F(PF_AnimGIFWriterTest, AFrameOfFewColoursKeepsEveryColourExactly)
{
    PF_BaseImage frame;
    PaintWhiteDisc(frame);
    for (const bool dither : {false, true})
        for (const bool transparent : {false, true}) {
            SCOPED_TRACE(std::to_string(dither) + std::to_string(transparent));
            const std::string path = At("disc.gif");
            ASSERT_TRUE(WriteOneFrame(path, frame, dither, transparent));
            const std::string raw = RunProgram({"/usr/bin/convert", path, "-depth", "8", "rgb:-"});
            ASSERT_EQ(raw.size(), 48u * 40 * 3);
            int wrong = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x)
                    wrong += std::memcmp(raw.data() + (y * 48 + x) * 3, frame.PixelAddress(x, y) + 1, 3) != 0;
            EXPECT_EQ(wrong, 0);
        }
}

// A frame of more colours than the palette holds stays within 2% RMSE of the
// picture (ImageMagick's compare, dithering off).
TEST_F(PF_AnimGIFWriterTest, AFrameOfManyColoursStaysCloseToThePicture)
{
    PF_BaseImage frame;
    PaintManyColours(frame);
    WritePPM(At("frame.ppm"), frame);
    const std::string colours = RunProgram({"/usr/bin/identify", "-format", "%k", At("frame.ppm")});
    ASSERT_GT(std::atoi(colours.c_str()), 256) << colours;
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        const std::string path = At("many.gif");
        ASSERT_TRUE(WriteOneFrame(path, frame, false, transparent));
        const std::string rmse =
            RunProgram({"/usr/bin/compare", "-metric", "RMSE", At("frame.ppm"), path, "-format", "%[distortion]", "info:"});
        ASSERT_FALSE(rmse.empty());
        EXPECT_LT(std::strtod(rmse.c_str(), nullptr), 0.02) << rmse;
    }
}

TEST_F(PF_AnimGIFWriterTest, DifferencedPagesHoldOnlyTheChangedColumnsWidenedToEven)
{
    const struct {
        int shift;
        const char* page;
    } cases[] = {
        {0, "+ image #1 1x1\n"},          // nothing changed: one pixel at (0, 0)
        {1, "+ image #1 4x3 at 3,4"},     // columns 3 to 6
        {10, "+ image #1 14x3 at 2,4"},   // columns 3 to 15 reach the edge: grown to the left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        const std::string path = At("diff.gif");
        PF_AnimGIFWriter writer;
        writer.fTransparent = false;
        ASSERT_EQ(writer.CreateAnimatedGIF(path.c_str()), 0);
        PF_BaseImage first, second;
        Paint(first, 0);
        Paint(second, c.shift);
        writer.AddFrame(&first, 0.1f);
        writer.AddFrame(&second, 0.1f);
        ASSERT_EQ(writer.Finish(), 0);
        const std::string info = RunProgram({"gifsicle", "--info", path});
        EXPECT_NE(info.find(c.page), std::string::npos) << info;
        EXPECT_NE(info.find("disposal asis"), std::string::npos);
    }
}

TEST_F(PF_AnimGIFWriterTest, PaletteTextFallbackAndColourCounts)
{
    PF_BaseImage frame;
    Paint(frame, 0);
    const struct {
        int colors;
        const char* text;
        bool transparent;
        const char* table;
    } cases[] = {
        {2, "2|255|0|0|255|", false, "global color table [2]"},  // the second colour missing: black
        {2, "2|300|-5|99999999999|255|", false, "global color table [2]"},  // levels past the ends: the ends
        {0, "", false, "global color table [256]"},              // the fixed palette
        {1000, "", false, "global color table [256]"},           // at most 256
        {2, "", true, "global color table [2]"},  // one quantised colour and the transparent entry
        // A count a settings file may hold: the table a GIF holds is a power of two.
        {3, "", true, "global color table [4]"},
        {100, "", true, "global color table [128]"},
        {INT_MIN, "", true, "global color table [256]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.colors) + " " + c.text + (c.transparent ? " transparent" : ""));
        const std::string path = At("palette.gif");
        PF_AnimGIFWriter writer;
        writer.fColors = c.colors;
        writer.fPaletteText = c.text;
        writer.fTransparent = c.transparent;
        ASSERT_EQ(writer.CreateAnimatedGIF(path.c_str()), 0);
        writer.AddFrame(&frame, 0.1f);
        ASSERT_EQ(writer.Finish(), 0);
        const std::string info = RunProgram({"gifsicle", "--info", path});
        EXPECT_NE(info.find(c.table), std::string::npos) << info;
        if (c.transparent) {
            EXPECT_NE(info.find("transparent " + std::to_string(writer.TransparentIndex())), std::string::npos)
                << info;
        }
        if (c.colors == 2 && !c.transparent) {
            // Opaque red, or magenta, in the a, r, g, b word.
            EXPECT_EQ(writer.Palette().fColors[0], c.text[2] == '3' ? 0xFF00FFFFu : 0x0000FFFFu);
            EXPECT_EQ(writer.Palette().fColors[1] & 0xFFFFFF00u, 0u);
        }
    }
}

TEST_F(PF_AnimGIFWriterTest, FailuresLeaveThePreviousFileAndNoTemporaryFile)
{
    PF_AnimGIFWriter nowhere;
    EXPECT_EQ(nowhere.CreateAnimatedGIF(At("no/such/folder/a.gif").c_str()), -5);
    const std::string target = WriteFile("keep.gif", "previous");
    PF_BaseImage frame;
    ASSERT_EQ(frame.Initialize(300, 300, 32), 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = frame.PixelAddress(x, y);
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x * 7 + y * 13);
            p[2] = static_cast<uint8_t>(x * y);
        }
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    int result = 0;
    int failure = 0;
    {
        PF_AnimGIFWriter writer;
        writer.fColors = 256;
        ASSERT_EQ(writer.CreateAnimatedGIF(target.c_str()), 0);
        writer.AddFrame(&frame, 0.1f);
        rlimit small = old;
        small.rlim_cur = 2000;
        setrlimit(RLIMIT_FSIZE, &small);
        result = writer.Finish();
        setrlimit(RLIMIT_FSIZE, &old);
        failure = writer.Failure();
    }
    EXPECT_EQ(result, -5);
    EXPECT_EQ(failure, EFBIG);  // the cause a render names
    EXPECT_EQ(ReadFile(target), "previous");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A side past a GIF's 16-bit sides would wrap (70000 pixels read as 4464):
// such an animation is refused and the file before it stays.
TEST_F(PF_AnimGIFWriterTest, FramesWithASideNoGifHoldsAreRefused)
{
    for (const int width : {PF_AnimGIFWriter::kLargestSide, PF_AnimGIFWriter::kLargestSide + 1}) {
        SCOPED_TRACE(width);
        const std::string target = WriteFile("wide.gif", "previous");
        PF_BaseImage frame;
        ASSERT_EQ(frame.Initialize(width, 1, 32), 0);
        for (int x = 0; x < width; ++x)
            frame.PixelAddress(x, 0)[0] = 255;
        PF_AnimGIFWriter writer;
        ASSERT_EQ(writer.CreateAnimatedGIF(target.c_str()), 0);
        writer.AddFrame(&frame, 0.1f);
        writer.AddFrame(&frame, 0.1f);
        const bool fits = width <= PF_AnimGIFWriter::kLargestSide;
        ASSERT_EQ(writer.Finish(), fits ? PF_AnimGIFWriter::kOK : PF_AnimGIFWriter::kErrUnwritable);
        if (!fits) {
            EXPECT_EQ(writer.Failure(), EFBIG);
            EXPECT_EQ(ReadFile(target), "previous");
            continue;
        }
        const std::string info = RunProgram({"gifsicle", "--info", target});
        EXPECT_NE(info.find("logical screen " + std::to_string(width) + "x1"), std::string::npos) << info;
    }
}

// When the library cannot move its finished pages into place (a folder stands
// where its file goes), its page spool goes with the failed GIF.
TEST_F(PF_AnimGIFWriterTest, ASpoolThatCannotBeMovedIntoPlaceIsRemoved)
{
    const std::string target = WriteFile("keep.gif", "previous");
    PF_BaseImage frame;
    ASSERT_EQ(frame.Initialize(16, 16, 32), 0);
    PF_AnimGIFWriter writer;
    ASSERT_EQ(writer.CreateAnimatedGIF(target.c_str()), 0);
    // The writer's temporary, not the library's page cache beside it.
    std::string temporary;
    for (const auto& entry : std::filesystem::directory_iterator(fFolder))
        if (entry.path().filename() != "keep.gif" && !entry.path().has_extension())
            temporary = entry.path().string();
    ASSERT_FALSE(temporary.empty());
    const std::string obstacle = temporary + ".gif";
    std::filesystem::create_directories(obstacle + "/inside");
    writer.AddFrame(&frame, 0.1f);
    EXPECT_EQ(writer.Finish(), -5);
    std::filesystem::remove_all(obstacle);
    EXPECT_EQ(ReadFile(target), "previous");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fFolder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"keep.gif"});
}

}  // namespace
