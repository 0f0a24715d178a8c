#include "pf_moviereader.h"

#include "gifreader.h"
#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_imagesequencereader.h"
#include "pf_renameoverwhenfound.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

using media_test::RunProgram;

class PF_MovieReaderTest : public PF_ScratchFolderTest {
protected:
    bool HaveImageMagick() const { return media_test::HaveProgram("/usr/bin/convert"); }

    // ImageMagick's coalesced frames, as r, g, b, a bytes.
    std::vector<std::string> Coalesced(const std::string& gif, int width, int height)
    {
        const std::string raw = RunProgram({"convert", gif, "-coalesce", "-depth", "8", "rgba:-"});
        const size_t bytes = size_t(width) * size_t(height) * 4;
        std::vector<std::string> frames;
        for (size_t at = 0; at + bytes <= raw.size(); at += bytes)
            frames.push_back(raw.substr(at, bytes));
        return frames;
    }

    // Transparent pixels only need to agree on being transparent.
    static bool SamePicture(const std::string& rgba, const PF_image& image)
    {
        for (int y = 0; y < image.fHeight; ++y) {
            for (int x = 0; x < image.fWidth; ++x) {
                const uint8_t* ours = image.PixelAddress(x, y);
                const uint8_t* theirs = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * image.fWidth + x) * 4;
                if (ours[0] != theirs[3] ||
                    (ours[0] != 0 && (ours[1] != theirs[0] || ours[2] != theirs[1] || ours[3] != theirs[2]))) {
                    ADD_FAILURE() << "at " << x << "," << y << " ours " << int(ours[0]) << " " << int(ours[1]) << " "
                                  << int(ours[2]) << " " << int(ours[3]) << " theirs " << int(theirs[3]) << " "
                                  << int(theirs[0]) << " " << int(theirs[1]) << " " << int(theirs[2]);
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(PF_MovieReaderTest, GifFramesInAnyOrderEqualImageMagicksCoalescedFrames)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    const std::string gif = At("anim.gif");
    // Disposals keep, restore-previous and background; frames smaller than the
    // canvas, placed inside it, with transparency.
    bool made = false;
    RunProgram({"convert", "-delay", "4", "-page", "20x16+0+0", "-size", "20x16", "xc:red", "-dispose", "previous", "(",
                "-size", "6x5", "xc:blue", "-repage", "20x16+2+3", ")", "-dispose", "background", "(", "-size", "5x4",
                "xc:lime", "-repage", "20x16+8+8", ")", "-dispose", "none", "(", "-size", "4x4", "xc:none", "-fill",
                "yellow", "-draw", "point 1,1", "-repage", "20x16+12+2", ")", "(", "-size", "3x3", "xc:white",
                "-repage", "20x16+1+1", ")", "(", "-size", "3x3", "xc:black", "-repage", "20x16+10+10", ")", gif},
               &made);
    ASSERT_TRUE(made);
    // Two 3 by 2 pages under a logical screen given as 0 by 0, which some
    // encoders write (the first page sizes the canvas), or as 2 by 2 (the
    // pages are cut to it).
    const auto withScreen = [&](const char* name, char width, char height) {
        const std::string path = At(name);
        RunProgram({"convert", "-delay", "4", "-size", "3x2", "xc:red", "xc:lime", path}, &made);
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const char screen[4] = {width, 0, height, 0};
        file.seekp(6);
        file.write(screen, 4);
        EXPECT_TRUE(made && file.good());
        return path;
    };
    const std::string unsized = withScreen("unsized.gif", 0, 0);
    const std::string small = withScreen("small.gif", 2, 2);
    const struct {
        std::string path;
        int width, height, pages;
        float rate;
        std::vector<int> order;
    } cases[] = {
        {gif, 20, 16, 6, 25.0f, {0, 1, 2, 3, 4, 5, 5, 3, 1, 4, 0, 2, 5}},
        {unsized, 3, 2, 2, 25.0f, {0, 1, 0}},
        {small, 2, 2, 2, 25.0f, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> reference = Coalesced(c.path, c.width, c.height);
        ASSERT_EQ(static_cast<int>(reference.size()), c.pages);
        PF_MovieReader reader;
        ASSERT_TRUE(reader.Open(c.path.c_str()));
        EXPECT_EQ(reader.FrameCount(), c.pages);
        EXPECT_EQ(reader.FrameWidth(), c.width);
        EXPECT_EQ(reader.FrameHeight(), c.height);
        EXPECT_FLOAT_EQ(reader.FrameRate(), c.rate);
        PF_BaseImage frame;
        ASSERT_EQ(frame.Initialize(c.width, c.height, 32), 0);
        for (int page : c.order) {
            reader.ReadFrame(page, &frame, false);
            EXPECT_TRUE(SamePicture(reference[static_cast<size_t>(page)], frame)) << "page " << page;
        }
    }
}

// A step back through a long GIF redraws a few pages from a picture kept on the
// way, not every page from the first: FFmpeg's pages after the first are
// changed rectangles with transparency, drawn over what came before.
TEST_F(PF_MovieReaderTest, SteppingBackThroughALongGifRedrawsOnlyAFewPages)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    const std::string gif = At("long.gif");
    constexpr int kPages = 40;
    bool made = false;
    RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v",
                std::to_string(kPages), gif},
               &made);
    ASSERT_TRUE(made);
    const std::vector<std::string> reference = Coalesced(gif, 32, 24);
    ASSERT_EQ(static_cast<int>(reference.size()), kPages);
    PF_MovieReader reader;
    ASSERT_TRUE(reader.Open(gif.c_str()));
    ASSERT_EQ(reader.FrameCount(), kPages);
    PF_BaseImage frame;
    ASSERT_EQ(frame.Initialize(32, 24, 32), 0);
    const GIFReader& pages = *reader.fGIF;
    // The first step back still rebuilds from the first page, keeping pictures
    // on the way; the steps after it start from those.
    for (int page = kPages - 1; page >= 0; --page) {
        const int drawnBefore = pages.PagesDrawn();
        reader.ReadFrame(page, &frame, false);
        EXPECT_TRUE(SamePicture(reference[static_cast<size_t>(page)], frame)) << "page " << page;
        if (page < kPages - 2) {
            EXPECT_LE(pages.PagesDrawn() - drawnBefore, GIFReader::kFirstCheckpointInterval) << "page " << page;
        }
    }
    // Forward again, by a jump past the pictures kept, and back by one.
    for (int page : {17, 33, 32}) {
        reader.ReadFrame(page, &frame, false);
        EXPECT_TRUE(SamePicture(reference[static_cast<size_t>(page)], frame)) << "page " << page;
    }
}

// A GIF cut short, as a copy or a download broken off leaves it, plays the
// frames it holds whole, as many as FFmpeg reads of it, each the picture it is
// in the whole file.
TEST_F(PF_MovieReaderTest, AGifCutShortPlaysTheFramesItHoldsWhole)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    const std::string whole = At("whole.gif");
    bool made = false;
    RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "12",
                whole},
               &made);
    ASSERT_TRUE(made);
    const std::vector<std::string> reference = Coalesced(whole, 32, 24);
    ASSERT_EQ(reference.size(), 12u);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t length : {bytes.size() - 1, bytes.size() * 2 / 3, bytes.size() / 2, size_t(800)}) {
        SCOPED_TRACE(length);
        const std::string cut = WriteFile("cut.gif", bytes.substr(0, length));
        const std::string counted = RunProgram({"ffprobe", "-v", "quiet", "-count_frames", "-show_entries",
                                                "stream=nb_read_frames", "-of", "csv=p=0", cut});
        const int frames = std::atoi(counted.c_str());
        PF_MovieReader reader;
        ASSERT_EQ(reader.Open(cut.c_str()), frames > 0);
        if (frames == 0)
            continue;
        EXPECT_EQ(reader.FrameCount(), frames);
        PF_BaseImage frame;
        ASSERT_EQ(frame.Initialize(32, 24, 32), 0);
        for (int page = frames - 1; page >= 0; page -= 3) {
            reader.ReadFrame(page, &frame, false);
            EXPECT_TRUE(SamePicture(reference[static_cast<size_t>(page)], frame)) << "page " << page;
        }
    }
}

TEST_F(PF_MovieReaderTest, GifCanvasIsTheLogicalScreenAndShortFrameTimesPlayAt100ms)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    // The first frame covers part of the screen; the rest starts transparent, as
    // browsers show it (ImageMagick fills it with the background colour instead).
    const std::string partial = At("partial.gif");
    bool made = false;
    RunProgram({"convert", "-delay", "0", "-dispose", "background", "(", "-size", "4x4", "xc:blue", "-repage",
                "12x10+3+2", ")", "(", "-size", "2x2", "xc:lime", "-repage", "12x10+0+0", ")", partial},
               &made);
    ASSERT_TRUE(made);
    PF_MovieReader reader;
    ASSERT_TRUE(reader.Open(partial.c_str()));
    EXPECT_EQ(reader.FrameWidth(), 12);
    EXPECT_EQ(reader.FrameHeight(), 10);
    EXPECT_FLOAT_EQ(reader.FrameRate(), 10.0f);
    PF_BaseImage frame;
    ASSERT_EQ(frame.Initialize(12, 10, 32), 0);
    for (int page : {1, 0, 1}) {
        reader.ReadFrame(page, &frame, false);
        const uint8_t* blue = frame.PixelAddress(4, 3);
        const uint8_t* corner = frame.PixelAddress(0, 0);
        EXPECT_EQ(frame.PixelAddress(11, 9)[0], 0);
        if (page == 0) {
            EXPECT_EQ(blue[0], 255);
            EXPECT_EQ(blue[3], 255);
            EXPECT_EQ(corner[0], 0);
        } else {
            EXPECT_EQ(blue[0], 0);  // disposed to the background
            EXPECT_EQ(corner[0], 255);
            EXPECT_EQ(corner[2], 255);
        }
    }
}

// A page's place is an unsigned 16-bit number: on a wide banner a page far
// to the right lands there, not off the canvas's left edge.
TEST_F(PF_MovieReaderTest, APageFarRightOnAWideGifLandsInItsPlace)
{
    bool havePillow = false;
    RunProgram({"/usr/bin/python3", "-c", "from PIL import Image"}, &havePillow);
    if (!havePillow)
        GTEST_SKIP() << "python3-pil is not installed";
    // Pillow writes the second page as the 2 x 2 pixels that changed, at x 40000.
    const std::string wide = At("wide.gif");
    bool made = false;
    RunProgram({"/usr/bin/python3", "-c",
                "import sys\nfrom PIL import Image\n"
                "a = Image.new('RGB', (40004, 2), (255, 0, 0))\nb = a.copy()\n"
                "b.paste((0, 255, 0), (40000, 0, 40002, 2))\n"
                "a.save(sys.argv[1], save_all=True, append_images=[b], disposal=1, duration=100)",
                wide},
               &made);
    ASSERT_TRUE(made);
    PF_MovieReader reader;
    ASSERT_TRUE(reader.Open(wide.c_str()));
    ASSERT_EQ(reader.FrameWidth(), 40004);
    PF_BaseImage frame;
    ASSERT_EQ(frame.Initialize(40004, 2, 32), 0);
    reader.ReadFrame(1, &frame, false);
    const uint8_t* placed = frame.PixelAddress(40001, 1);
    EXPECT_EQ(placed[1], 0);
    EXPECT_EQ(placed[2], 255);
    const uint8_t* before = frame.PixelAddress(39999, 1);
    EXPECT_EQ(before[1], 255);
    EXPECT_EQ(before[2], 0);
}

// The frame sizes are checked and the pages read from one opened file: a GIF
// renamed over the path between the two was read unchecked.
TEST_F(PF_MovieReaderTest, AGifRenamedOverThePathWhileItOpensIsNotRead)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    bool made = false;
    RunProgram({"convert", "-size", "6x4", "xc:blue", "xc:lime", At("found.gif")}, &made);
    ASSERT_TRUE(made);
    RunProgram({"convert", "-size", "3x9", "xc:red", At("other.gif")}, &made);
    ASSERT_TRUE(made);
    const PF_RenameOverWhenFound swap(At("other.gif"), At("found.gif"));
    GIFReader reader;
    ASSERT_TRUE(reader.Open(At("found.gif").c_str()));
    EXPECT_EQ(reader.PageCount(), 2);
    EXPECT_EQ(reader.Width(), 6);
    EXPECT_EQ(reader.Height(), 4);
}

TEST_F(PF_MovieReaderTest, OpenChoosesTheSourceByType)
{
    PF_MovieReader reader;
    const std::string picture = At("still.png");
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(2, 2, 32), 0);
    ASSERT_EQ(PF_ImageIo::SaveImage(picture.c_str(), &image), 0);
    EXPECT_FALSE(reader.Open(picture.c_str()));
    EXPECT_EQ(reader.GetError(), nullptr);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Open(WriteFile("broken.gif", "GIF89a\x01").c_str()));
    EXPECT_FALSE(reader.Open(WriteFile("broken.mov", "not a movie").c_str()));
    EXPECT_FALSE(reader.Open(At("missing.gif").c_str()));
    // A frame of 35802 x 57011 pixels claimed by a file of a few hundred bytes is
    // refused before any of it is allocated.
    const std::string lying = std::string(ZAVO_SOURCE_DIR) + "/fuzz/corpus/gif_reader/frame-larger-than-its-data.gif";
    EXPECT_FALSE(reader.Open(lying.c_str()));
}

// A header of a few bytes may claim any frame count or picture size: the count
// is held to what the file can hold, and pictures to what a still picture may be.
TEST_F(PF_MovieReaderTest, HeadersClaimingHugeCountsOrPicturesAreHeldToWhatTheFileHolds)
{
    bool made = false;
    RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x48:rate=24", "-frames:v", "10",
                "-c:v", "mjpeg", At("plain.avi")},
               &made);
    ASSERT_TRUE(made);
    std::ifstream in(At("plain.avi"), std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto put = [](std::string* bytes, size_t at, uint32_t value, bool bigEndian, int size) {
        for (int i = 0; i < size; ++i)
            (*bytes)[at + size_t(i)] = char(value >> (8 * (bigEndian ? size - 1 - i : i)));
    };
    // The main header's and the video stream header's frame counts.
    const auto claimingFrames = [&](uint32_t frames) {
        std::string bytes = plain;
        put(&bytes, bytes.find("avih") + 8 + 16, frames, false, 4);
        put(&bytes, bytes.find("strh") + 8 + 32, frames, false, 4);
        return bytes;
    };
    // The headers' picture size and every JPEG picture's.
    const auto claimingSide = [&](uint16_t side) {
        std::string bytes = plain;
        for (const size_t at : {bytes.find("avih") + 8 + 32, bytes.find("avih") + 8 + 36, bytes.find("strf") + 8 + 4,
                                bytes.find("strf") + 8 + 8})
            put(&bytes, at, side, false, 4);
        for (size_t at = bytes.find("\xff\xc0"); at != std::string::npos; at = bytes.find("\xff\xc0", at + 2)) {
            put(&bytes, at + 5, side, true, 2);
            put(&bytes, at + 7, side, true, 2);
        }
        return bytes;
    };
    // A logical screen of 23000 x 23000 over one pixel and 50 KB of data.
    std::string gif = std::string("GIF89a") + "\xd8\x59\xd8\x59" + std::string(3, '\0') + "\x2c" +
                      std::string("\0\0\0\0\x01\0\x01\0\x80", 9) + std::string("\0\0\0\xff\xff\xff\x02", 7);
    for (int block = 0; block < 200; ++block)
        gif += '\xfa' + std::string(250, 'L');
    gif += std::string("\0;", 2);
    const struct {
        const char* name;
        std::string contents;
        int code;   // 0: opens
        int width;  // when it opens
    } cases[] = {
        {"plain.avi", plain, 0, 64},
        {"four-billion-frames.avi", claimingFrames(0xFFFFFFF0u), 0, 64},
        {"two-billion-frames.avi", claimingFrames(2000000000u), 0, 64},
        {"pictures-of-16000-squared.avi", claimingSide(16000), 0, 16000},
        {"pictures-of-20000-squared.avi", claimingSide(20000), 6507, 0},
        {"screen-of-23000-squared.gif", gif, 6507, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_MovieReader reader;
        const std::string path = WriteFile(c.name, c.contents);
        if (c.code != 0) {
            EXPECT_FALSE(reader.Open(path.c_str()));
            ASSERT_NE(reader.GetError(), nullptr);
            EXPECT_EQ(reader.GetError()->Code(), c.code);
            EXPECT_STREQ(reader.GetError()->Domain().Buffer(), "MediaPluginErrorDomain");
            continue;
        }
        ASSERT_TRUE(reader.Open(path.c_str()));
        EXPECT_EQ(reader.FrameWidth(), c.width);
        EXPECT_GE(reader.FrameCount(), 10);
        EXPECT_LE(reader.FrameCount(), int(c.contents.size()));
    }
}

// A playlist or file list saved under a movie's name opens nothing it names:
// not a movie beside it, not a FIFO (which would wait for ever), not a server.
TEST_F(PF_MovieReaderTest, AMovieThatIsAPlaylistOpensNothingItNames)
{
    bool made = false;
    RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=5", "-frames:v", "3",
                At("beside.mp4")},
               &made);
    ASSERT_TRUE(made);
    PF_MovieReader reader;
    ASSERT_TRUE(reader.Open(At("beside.mp4").c_str()));
    ASSERT_EQ(mkfifo(At("waiting.mp4").c_str(), 0600), 0);
    const std::string hls = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n";
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"list.mp4", "ffconcat version 1.0\nfile beside.mp4\n"},
        {"fifolist.mov", "ffconcat version 1.0\nfile waiting.mp4\n"},
        {"playlist.mp4", hls + "beside.mp4\n#EXT-X-ENDLIST\n"},
        {"fifoplaylist.mp4", hls + "waiting.mp4\n#EXT-X-ENDLIST\n"},
        {"remote.mp4", hls + "http://127.0.0.1:9/segment.ts\n#EXT-X-ENDLIST\n"},
        {"session.mp4", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=video 5004 RTP/AVP 96\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(reader.Open(WriteFile(c.name, c.contents).c_str())) << c.name;
        EXPECT_FALSE(reader.IsOpen()) << c.name;
    }
}

// Movies cut short in copying, at odd rates, read at frames from either end of
// the int range: every read comes back, and the first frame read again is the
// picture it was.
TEST_F(PF_MovieReaderTest, MoviesCutShortOrAtOddRatesReadAtAnyFrame)
{
    const struct {
        const char* name;
        const char* rate;
        std::vector<std::string> codec;
    } movies[] = {
        {"plain.avi", "25", {"-c:v", "mjpeg"}},
        {"faststart.mp4", "25", {"-c:v", "mpeg4", "-movflags", "+faststart"}},
        {"plain.mpg", "25", {"-c:v", "mpeg2video"}},
        {"plain.asf", "25", {"-c:v", "wmv2"}},
        {"slow.avi", "1/3", {"-c:v", "mpeg4"}},
        {"slow.mov", "1/3", {"-c:v", "mpeg4"}},
        {"fast.mov", "1000", {"-c:v", "mpeg4"}},
        {"ntsc.mov", "30000/1001", {"-c:v", "mpeg4"}},
    };
    const int frames[] = {0, 7, INT_MAX, INT_MAX - 1, INT_MIN, -1, 3, 0};
    for (const auto& movie : movies) {
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                              std::string("testsrc=size=32x24:rate=") + movie.rate, "-frames:v", "12"};
        arguments.insert(arguments.end(), movie.codec.begin(), movie.codec.end());
        arguments.push_back(At(movie.name));
        bool made = false;
        RunProgram(arguments, &made);
        ASSERT_TRUE(made) << movie.name;
        std::ifstream in(At(movie.name), std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const double kept : {1.0, 0.75, 0.5, 0.2}) {
            const std::string name = std::to_string(int(kept * 100)) + "-" + movie.name;
            SCOPED_TRACE(name);
            const std::string path = WriteFile(name, whole.substr(0, size_t(double(whole.size()) * kept)));
            PF_MovieReader reader;
            if (!reader.Open(path.c_str())) {
                EXPECT_LT(kept, 1.0);
                continue;
            }
            EXPECT_GE(reader.FrameCount(), 0);
            EXPECT_TRUE(std::isfinite(reader.FrameRate()));
            PF_BaseImage target, first;
            ASSERT_EQ(target.Initialize(reader.FrameWidth(), reader.FrameHeight(), 32), 0);
            for (size_t i = 0; i < std::size(frames); ++i) {
                reader.ReadFrame(frames[i], &target, false);
                if (i == 0)
                    first = target;
            }
            EXPECT_EQ(0, std::memcmp(first.fPixels, target.fPixels, size_t(target.fRowBytes) * target.fHeight));
            if (kept == 1.0) {
                EXPECT_EQ(target.PixelAddress(0, 0)[0], 255);
            }
        }
    }
}

TEST_F(PF_MovieReaderTest, ImageSequencesWrapCacheAndThrowForMissingFrames)
{
    auto sequence = std::make_unique<PF_ImageSequenceReader>();
    for (int i = 0; i < 10; ++i) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(3, 2, 32), 0);
        image.PixelAddress(0, 0)[0] = 255;
        image.PixelAddress(0, 0)[1] = static_cast<uint8_t>(i * 10);
        const std::string path = At("frame" + std::to_string(i) + ".png");
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        sequence->fFrameFiles.push_back(path);
    }
    sequence->fFrameCount = 10;
    sequence->fFrameWidth = 3;
    sequence->fFrameHeight = 2;
    PF_ImageSequenceReader* frames = sequence.get();
    PF_MovieReader reader;
    reader.OpenImageSequence(std::move(sequence));
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.FrameCount(), 10);
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(3, 2, 32), 0);
    const struct {
        int frame, shown;
    } cases[] = {{23, 3}, {0, 0}, {9, 9}, {10, 0}, {-1, 5}};  // -1 is 4294967295 modulo 10
    for (const auto& c : cases) {
        reader.ReadFrame(c.frame, &target, true);
        EXPECT_EQ(target.PixelAddress(0, 0)[1], c.shown * 10) << c.frame;
        EXPECT_EQ(frames->fCurrentFrame, c.shown);
    }
    // Kept frames are read from the cache even when the file is gone.
    std::filesystem::remove(frames->fFrameFiles[3]);
    reader.ReadFrame(3, &target, false);
    EXPECT_EQ(target.PixelAddress(0, 0)[1], 30);
    try {
        reader.ReadFrame(3, &target, false);
        ADD_FAILURE() << "a missing frame must throw";
    } catch (const PF_MovieReader::OutOfMemory& error) {
        EXPECT_STREQ(error.what(), "ReadFrame failed to allocate memory");
    }
    // Three bytes per pixel: nothing is written.
    PF_BaseImage rgb;
    ASSERT_EQ(rgb.Initialize(3, 2, 24), 0);
    reader.ReadFrame(2, &rgb, false);
    EXPECT_EQ(rgb.PixelAddress(0, 0)[0], 0);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
}

// The target has the first frame's size. A smaller frame after it must leave
// the rest clear, not the frame before; a larger one is cut to the target.
TEST_F(PF_MovieReaderTest, SequenceFramesOfAnotherSizeLeaveNothingOfTheFrameBefore)
{
    const struct {
        int width, height;
        rgb_color colour;
    } frames[] = {{4, 3, {255, 0, 0, 255}}, {2, 2, {0, 255, 0, 255}}, {6, 5, {0, 0, 255, 255}}};
    auto sequence = std::make_unique<PF_ImageSequenceReader>();
    for (const auto& frame : frames) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(frame.width, frame.height, 32), 0);
        PF_ImageOps::Clear(&image, frame.colour);
        const std::string path = At("sized" + std::to_string(sequence->fFrameFiles.size()) + ".png");
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        sequence->fFrameFiles.push_back(path);
    }
    sequence->fFrameCount = 3;
    sequence->fFrameWidth = 4;
    sequence->fFrameHeight = 3;
    PF_MovieReader reader;
    reader.OpenImageSequence(std::move(sequence));
    for (const int depth : {32, 16}) {
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(4, 3, depth), 0);
        const struct {
            int frame;
            rgb_color atCorner;  // the pixel at (3, 2), beyond the small frame
        } reads[] = {{0, {255, 0, 0, 255}}, {1, {0, 0, 0, 0}}, {2, {0, 0, 255, 255}}};
        for (const auto& read : reads) {
            reader.ReadFrame(read.frame, &target, true);
            rgb_color corner{};
            ASSERT_TRUE(target.ReadColor(3, 2, &corner)) << depth;
            // 16-bit pixels keep the top 5 or 6 bits of a colour.
            const rgb_color& wanted = read.atCorner;
            EXPECT_NEAR(corner.r, wanted.r, 8) << "depth " << depth << " frame " << read.frame;
            EXPECT_NEAR(corner.g, wanted.g, 8) << "depth " << depth << " frame " << read.frame;
            EXPECT_NEAR(corner.b, wanted.b, 8) << "depth " << depth << " frame " << read.frame;
            if (depth == 32) {
                EXPECT_EQ(corner.a, wanted.a) << read.frame;
            }
        }
    }
}

// A canvas of fewer bits a pixel has the frames of every source in its own
// pixels: a GIF's were copied as 32-bit ones (left blank), and a sequence's
// 5-5-5 pixels were packed 5-6-5. Checked against ImageMagick's pictures.
TEST_F(PF_MovieReaderTest, CanvasesOfFewerBitsGetTheFramesInTheirOwnPixels)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick missing";
    constexpr int kWidth = 20, kHeight = 16;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    bool made = false;
    const std::string gif = At("gradients.gif");
    RunProgram({"convert", "-delay", "4", "-size", size, "gradient:red-blue", "gradient:lime-white", gif}, &made);
    ASSERT_TRUE(made);
    auto sequence = std::make_unique<PF_ImageSequenceReader>();
    std::vector<std::string> stills;
    for (const char* gradient : {"gradient:yellow-navy", "gradient:cyan-maroon"}) {
        const std::string path = At("still" + std::to_string(stills.size()) + ".png");
        RunProgram({"convert", "-size", size, gradient, path}, &made);
        ASSERT_TRUE(made);
        stills.push_back(RunProgram({"convert", path, "-depth", "8", "rgba:-"}));
        sequence->fFrameFiles.push_back(path);
    }
    sequence->fFrameCount = 2;
    sequence->fFrameWidth = kWidth;
    sequence->fFrameHeight = kHeight;
    PF_MovieReader sequenceReader, gifReader;
    sequenceReader.OpenImageSequence(std::move(sequence));
    ASSERT_TRUE(gifReader.Open(gif.c_str()));
    const std::vector<std::string> pages = Coalesced(gif, kWidth, kHeight);
    ASSERT_EQ(pages.size(), 2u);
    PF_Palette::SystemPalette();
    const struct {
        const char* name;
        PF_MovieReader* reader;
        const std::vector<std::string>* reference;
    } sources[] = {{"GIF", &gifReader, &pages}, {"sequence", &sequenceReader, &stills}};
    for (const auto& source : sources) {
        for (const int depth : {16, 15, 8}) {
            SCOPED_TRACE(testing::Message() << source.name << " at " << depth << " bits");
            PF_BaseImage target;
            ASSERT_EQ(target.Initialize(kWidth, kHeight, depth), 0);
            source.reader->ReadFrame(1, &target, false);
            const auto* rgba = reinterpret_cast<const uint8_t*>((*source.reference)[1].data());
            int largest = 0;
            double total = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    rgb_color got{};
                    ASSERT_TRUE(target.ReadColor(x, y, &got, PF_Palette::gSysPalette.fColors));
                    const uint8_t* want = rgba + (y * kWidth + x) * 4;
                    const int channels[3] = {got.r, got.g, got.b};
                    for (int c = 0; c < 3; ++c) {
                        const int difference = std::abs(channels[c] - int(want[c]));
                        largest = std::max(largest, difference);
                        total += difference;
                    }
                }
            }
            if (depth == 8)
                EXPECT_LE(total / (kWidth * kHeight * 3), 12.0);  // dithered to the system palette
            else
                EXPECT_LE(largest, 12);  // five or six bits a channel, dithered
        }
    }
}

}  // namespace
