/*
 * Compares FFMPEGReader with the ffmpeg program: clips are generated in a scratch folder, decoded
 * by both, and the results must agree within a small tolerance. Picture tests call Open and then
 * ReadFrame into a target image; sound tests call Open, ReadAllAudio and TakeAudio in that order.
 * The fixture's helpers make the clips, cut ffmpeg's raw output into frames and find the largest
 * difference, all for pictures of 64x48. Other tests cover failures, odd targets and files that
 * change or break part way.
 */
#include "ffmpegreader.h"

#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_image.h"
#include "pf_palette.h"
#include "pf_renameoverwhenfound.h"
#include "pf_scratchfolder.h"
#include "pf_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

using media_test::RunProgram;

class FFMPEGReaderTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        // Skipping in SetUp keeps the test body from running, so the bodies call ffmpeg without
        // asking again.
        if (!media_test::HaveProgram("/usr/bin/ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
    }

    // A clip of `frames` numbered test pictures made by ffmpeg.
    std::string Clip(const std::string& name, const std::vector<std::string>& codec, int frames = 40)
    {
        const std::string path = At(name);
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc=size=64x48:rate=25", "-frames:v", std::to_string(frames)};
        // Codec options stand after the input and before the path, so that ffmpeg applies them to
        // the output.
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.push_back(path);
        bool ok = false;
        RunProgram(arguments, &ok);
        // ASSERT_TRUE works only in functions that return void, so a failure is recorded here and
        // the path is returned all the same.
        EXPECT_TRUE(ok) << name;
        return path;
    }

    // Every frame as ffmpeg decodes and converts it.
    std::vector<std::string> Reference(const std::string& path)
    {
        // Raw video on standard output has no headers, and its bytes run alpha, red, green, blue.
        const std::string raw = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "argb",
                                     "-sws_flags", "bicubic", "-"});
        std::vector<std::string> frames;
        // Only whole frames are taken; a partial one at the end is dropped. A failed ffmpeg run
        // therefore shows as too few frames, which is why callers check the count before indexing.
        for (size_t at = 0; at + kFrameBytes <= raw.size(); at += kFrameBytes)
            frames.push_back(raw.substr(at, kFrameBytes));
        return frames;
    }

    // Compares as many bytes as `a` holds, so `b` must have at least that many, in rows of 256
    // bytes without padding. Alpha is compared too. The step through uint8_t matters where char is
    // signed: 0xFF would otherwise count as -1 and lie 256 away from 255 instead of 0.
    static int LargestDifference(const std::string& a, const uint8_t* b)
    {
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max(largest, std::abs(int(uint8_t(a[i])) - int(b[i])));
        return largest;
    }

    // The largest difference of the samples from ffmpeg's float output of the same sound.
    static float LargestDifference(const std::vector<float>& samples, const std::string& raw)
    {
        // The expected samples start as zeros, so a short `raw` is compared as if silence
        // followed, and anything beyond the samples is ignored. Callers therefore check first that
        // the lengths agree.
        std::vector<float> expected(samples.size());
        std::memcpy(expected.data(), raw.data(), std::min(raw.size(), expected.size() * sizeof(float)));
        float largest = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            largest = std::max(largest, std::fabs(samples[i] - expected[i]));
        return largest;
    }

    // 12288 bytes for each picture. The size Clip asks for and the frames Reference cuts must both
    // match it.
    static constexpr size_t kFrameBytes = 64 * 48 * 4;
};

TEST_F(FFMPEGReaderTest, FramesInAnyOrderEqualFfmpegsDecoding)
{
    // The first three predict pictures from others, with key frames at most 12 or 10 apart, so a
    // jump into the middle of a group has to begin decoding at an earlier picture. "-bf" adds
    // pictures that are stored in another order than they are shown. In the last, each picture
    // stands alone.
    const std::vector<std::vector<std::string>> codecs = {
        {"-c:v", "libx264", "-bf", "3", "-g", "12", "-pix_fmt", "yuv420p"},
        {"-c:v", "mpeg4", "-bf", "2", "-g", "10"},
        {"-c:v", "wmv2", "-g", "10"},
        {"-c:v", "mjpeg"},
    };
    // ASF's first bytes are its header, not packets: the start is found by time.
    const std::vector<std::string> names = {"bframes.mp4", "offset.ts", "windows.asf", "pictures.avi"};
    // The two lists are paired by index, so they must keep the same length and order.
    for (size_t c = 0; c < codecs.size(); ++c) {
        SCOPED_TRACE(names[c]);
        const std::string path = Clip(names[c], codecs[c]);
        const std::vector<std::string> reference = Reference(path);
        ASSERT_EQ(reference.size(), 40u);
        FFMPEGReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), true, false));
        EXPECT_EQ(reader.fVideoWidth, 64);
        EXPECT_EQ(reader.fVideoHeight, 48);
        EXPECT_EQ(reader.fFrameRate, 25.0f);
        PF_BaseImage image;
        // Initialize reports success as 0.
        ASSERT_EQ(image.Initialize(64, 48, 32), 0);
        // The order mixes runs forward, single steps back (17 to 16, 39 to 38), the same frame
        // twice (5, 5) and jumps between both ends, so neither plain forward reading nor a seek
        // for each frame is the only path tried.
        const int order[] = {0, 1, 2, 3, 17, 16, 39, 38, 5, 5, 30, 12, 13, 14, 26, 25, 24, 0, 39, 11, 23, 22, 21};
        for (int frame : order) {
            SCOPED_TRACE(frame);
            reader.ReadFrame(frame, &image);
            // Two levels of 255 on the worst byte leave room for rounding. The loop below demands
            // more than that from the neighbours, so the tolerance cannot hide a picture that is
            // off by one.
            EXPECT_LE(LargestDifference(reference[static_cast<size_t>(frame)], image.fPixels), 2);
            // The picture is closer to its own frame than to its neighbours.
            for (int other : {frame - 1, frame + 1}) {
                // The first and the last frame have only one neighbour.
                if (other < 0 || other >= 40)
                    continue;
                EXPECT_GT(LargestDifference(reference[static_cast<size_t>(other)], image.fPixels), 2);
            }
        }
        // Past the end: the last picture.
        reader.ReadFrame(100, &image);
        EXPECT_LE(LargestDifference(reference.back(), image.fPixels), 2);
    }
}

// Joined recordings may change their picture size part way: ffmpeg shows the
// later pictures scaled to the size the movie announced, and so do we, instead
// of reading them with the first picture's geometry.
TEST_F(FFMPEGReaderTest, PicturesThatChangeSizePartWayAreScaledToTheMoviesSize)
{
    bool ok = true;
    // Both parts use the same codec and rate and differ only in size, so they can be joined
    // without encoding again.
    for (const auto& [name, size] : {std::pair{"large.mkv", "64x48"}, std::pair{"small.mkv", "16x16"}}) {
        RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    std::string("testsrc=size=") + size + ":rate=25", "-frames:v", "10", "-bf", "0", "-c:v",
                    "mpeg2video", At(name)},
                   &ok);
        ASSERT_TRUE(ok) << name;
    }
    // The concat list names files relative to its own folder, so bare names are enough.
    const std::string list = WriteFile("list.txt", "file 'large.mkv'\nfile 'small.mkv'\n");
    const std::string path = At("joined.mkv");
    // "-c copy" keeps the packets as they are, so the size really changes at frame 10. Encoding
    // again would have scaled the second part beforehand.
    RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy", path},
               &ok);
    ASSERT_TRUE(ok);
    const std::vector<std::string> reference = Reference(path);
    // Ten pictures from each part. The count also proves that ffmpeg scaled the later ones: left
    // at 16x16 they would take 1024 bytes each, and all ten together would not fill one 12288-byte
    // frame.
    ASSERT_EQ(reference.size(), 20u);
    FFMPEGReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), true, false));
    ASSERT_EQ(reader.fVideoWidth, 64);
    ASSERT_EQ(reader.fVideoHeight, 48);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 48, 32), 0);
    // Frame 3 is from the large part, 12 and 19 are from the small one, and 11 steps back within
    // it.
    for (int frame : {3, 12, 19, 11}) {
        SCOPED_TRACE(frame);
        reader.ReadFrame(frame, &image);
        EXPECT_EQ(reader.ShownFrame(), frame);
        EXPECT_LE(LargestDifference(reference[static_cast<size_t>(frame)], image.fPixels), 2);
    }
}

// The movie read is the file that was found at the path: the library opened the
// path again, so a movie renamed over it the moment after was read instead.
TEST_F(FFMPEGReaderTest, AMovieRenamedOverThePathWhileItOpensIsNotRead)
{
    for (const char* name : {"found.mp4", "found.ts"}) {
        SCOPED_TRACE(name);
        const std::string path = Clip(name, {"-c:v", "mpeg4"}, 12);
        // Three pictures against twelve: the frame count tells which of the two movies was opened.
        const std::string other = Clip(std::string("other-") + name, {"-c:v", "mpeg4"}, 3);
        // Set up after both clips exist and before Open, and alive until the end of this pass, so
        // it covers the whole opening.
        const PF_RenameOverWhenFound swap(other, path);
        FFMPEGReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), true, false));
        EXPECT_EQ(reader.fFrameCount, 12);
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(64, 48, 32), 0);
        // Frame 11 does not exist in the three-picture movie, so reaching it shows that reading,
        // too, stays with the file first found.
        reader.ReadFrame(11, &image);
        EXPECT_EQ(reader.ShownFrame(), 11);
    }
}

TEST_F(FFMPEGReaderTest, FrameCountFromTheContainerOrTheDuration)
{
    // An MP4 file lists its samples and so gives a count. For the Matroska clip it comes from the
    // length: 1.2 seconds at 25 a second is 30.
    const std::string counted = Clip("counted.mp4", {"-c:v", "mpeg4"}, 30);
    const std::string timed = Clip("timed.mkv", {"-c:v", "mpeg4"}, 30);
    for (const std::string& path : {counted, timed}) {
        FFMPEGReader reader;
        // Sound is asked for as well, though the clips have none. The picture track is enough for
        // Open to succeed, and the missing sound shows only in HasAudio and ReadAllAudio.
        ASSERT_TRUE(reader.Open(path.c_str(), true, true)) << path;
        EXPECT_EQ(reader.fFrameCount, 30) << path;
        EXPECT_FALSE(reader.HasAudio());
        EXPECT_FALSE(reader.ReadAllAudio(INT64_MAX));
    }
    // A 29.97 fps clip reports 30.
    const std::string ntsc = At("ntsc.mp4");
    RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=30000/1001", "-frames:v", "5",
         "-c:v", "mpeg4", ntsc});
    // A rate that rounds to no frames a second keeps its fraction.
    const std::string slow = At("slow.mov");
    RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=1/3", "-frames:v", "5",
         "-c:v", "mpeg4", slow});
    const struct {
        std::string path;
        float rate;
    } rates[] = {{ntsc, 30.0f}, {slow, 1.0f / 3.0f}};
    for (const auto& r : rates) {
        FFMPEGReader reader;
        ASSERT_TRUE(reader.Open(r.path.c_str(), true, false)) << r.path;
        // One third has no exact float, so the comparison allows for the last bits.
        EXPECT_FLOAT_EQ(reader.fFrameRate, r.rate) << r.path;
    }
}

TEST_F(FFMPEGReaderTest, SmallOrLargeTargetsAndFailures)
{
    const std::string path = Clip("small.mp4", {"-c:v", "mpeg4"}, 5);
    FFMPEGReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), true, false));
    // One target is a column too narrow, the other larger by one each way; ReadFrame must leave
    // both alone. The loop looks at the first byte of each pixel, which is alpha: a drawn picture
    // would have 255 there, so 0 means the pixel was not written.
    PF_BaseImage narrow, large;
    ASSERT_EQ(narrow.Initialize(63, 48, 32), 0);
    ASSERT_EQ(large.Initialize(65, 49, 32), 0);
    reader.ReadFrame(2, &narrow);
    reader.ReadFrame(2, &large);
    for (const PF_BaseImage* image : {&narrow, &large})
        for (int y = 0; y < image->fHeight; ++y)
            for (int x = 0; x < image->fWidth; ++x)
                ASSERT_EQ(image->PixelAddress(x, y)[0], 0);

    // A missing file and a file of noise give the same error. The clip without sound opens neither
    // when no track is wanted nor when only sound is.
    const struct {
        std::string path;
        bool video, audio;
        int code;
        const char* reason;
    } failures[] = {
        {At("missing.mp4"), true, true, 6503, "could not open video file"},
        {WriteFile("noise.mp4", std::string(3000, 'x')), true, true, 6503, "could not open video file"},
        {path, false, false, 6505, "Could not find audio or video stream in the input"},
        {path, false, true, 6505, "Could not find audio or video stream in the input"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        FFMPEGReader failing;
        EXPECT_FALSE(failing.Open(f.path.c_str(), f.video, f.audio));
        // The lines below dereference the error, so a null one has to end the test here.
        ASSERT_NE(failing.GetError(), nullptr);
        EXPECT_EQ(failing.GetError()->Code(), f.code);
        EXPECT_STREQ(failing.GetError()->Reason().Buffer(), f.reason);
        EXPECT_STREQ(failing.GetError()->Domain().Buffer(), "MediaPluginErrorDomain");
    }
}

// Canvases of fewer bits a pixel get their movie pictures in their own pixels:
// written as 32-bit ones, the rows ran past the end of the picture.
TEST_F(FFMPEGReaderTest, TargetsOfOtherDepthsGetTheirOwnPixels)
{
    const std::string path = Clip("depths.mp4", {"-c:v", "mpeg4"}, 5);
    // A rowBytes of 0 stands for rows exactly as long as the width needs, 64 * 4 = 256 bytes. The
    // 130 is 64 * 2 plus two bytes of padding, which tries rows longer than their pixels. The 200
    // is less than 256, so that target must be refused.
    const struct {
        int depth, bytesPerPixel, rowBytes;
        const char* ffmpegFormat;  // null: the target stays as it was
    } cases[] = {
        {16, 2, 128, "rgb565le"}, {15, 2, 130, "rgb555le"}, {32, 4, 0, "bgra"},
        {32, 4, 200, nullptr},  // rows too short for the width
    };
    constexpr uint8_t kUntouched = 0x5A;
    constexpr size_t kGuard = 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        SCOPED_TRACE(c.rowBytes);
        const size_t rowBytes = c.rowBytes ? size_t(c.rowBytes) : 64 * 4;
        // All 48 rows and 1024 guard bytes behind them start as 0x5A, so a write past the last row
        // shows up. For the 200-byte rows the buffer is 10624 bytes, while a full picture would
        // need 12288.
        std::vector<uint8_t> pixels(rowBytes * 48 + kGuard, kUntouched);
        PF_image target;
        target.fPixels = pixels.data();
        target.fWidth = 64;
        target.fHeight = 48;
        target.fDepth = c.depth;
        target.fBytesPerPixel = c.bytesPerPixel;
        target.fRowBytes = c.rowBytes;
        FFMPEGReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), true, false));
        reader.ReadFrame(2, &target);
        // Checked for each case, including the one where nothing may be drawn.
        EXPECT_TRUE(std::all_of(pixels.end() - kGuard, pixels.end(), [](uint8_t b) { return b == kUntouched; }));
        if (!c.ffmpegFormat) {
            EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == kUntouched; }));
            continue;
        }
        // The filter's n counts from 0 like ReadFrame, so both pick the third picture. ffmpeg
        // receives the comma with one backslash, which keeps its filter parser from ending the
        // filter there.
        std::string raw = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,2)", "-frames:v", "1",
                                      "-f", "rawvideo", "-pix_fmt", c.ffmpegFormat, "-sws_flags", "bicubic", "-"});
        ASSERT_EQ(raw.size(), size_t(64 * 48 * c.bytesPerPixel));
        // Copying the target keeps its size and depth, so both pictures are read through the same
        // ReadColor and only their pixels and row length differ.
        PF_image expected = target;
        expected.fPixels = reinterpret_cast<uint8_t*>(raw.data());
        // ffmpeg writes rows without padding: 128 bytes in the 15-bit case, where the target has
        // 130. The 0 stays 0, as those rows are already exact.
        expected.fRowBytes = c.rowBytes ? 64 * c.bytesPerPixel : 0;
        int largest = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                rgb_color got{}, want{};
                ASSERT_TRUE(target.ReadColor(x, y, &got));
                ASSERT_TRUE(expected.ReadColor(x, y, &want));
                for (auto channel : {&rgb_color::r, &rgb_color::g, &rgb_color::b})
                    largest = std::max(largest, std::abs(int(got.*channel) - int(want.*channel)));
            }
        }
        EXPECT_LE(largest, 8);  // one step of five bits
    }

    // Palette indices: dithered to the system palette, the picture's colours on
    // average.
    PF_Palette::SystemPalette();
    std::vector<uint8_t> indices(64 * 48 + kGuard, kUntouched);
    // One byte a pixel, so a row is 64 bytes and the guard begins after 3072.
    PF_image target;
    target.fPixels = indices.data();
    target.fWidth = 64;
    target.fHeight = 48;
    target.fDepth = 8;
    target.fBytesPerPixel = 1;
    target.fRowBytes = 64;
    FFMPEGReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), true, false));
    reader.ReadFrame(2, &target);
    EXPECT_TRUE(std::all_of(indices.end() - kGuard, indices.end(), [](uint8_t b) { return b == kUntouched; }));
    const std::vector<std::string> reference = Reference(path);
    ASSERT_GT(reference.size(), 2u);
    const auto* argb = reinterpret_cast<const uint8_t*>(reference[2].data());
    // Dithering puts single pixels off on purpose, so a largest difference would say nothing. The
    // differences are summed over 64 * 48 * 3 = 9216 channel values instead, and may average 12
    // levels.
    double difference = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            rgb_color got{};
            // At 8 bits a pixel is only an index, so ReadColor needs the palette to turn it into a
            // colour.
            ASSERT_TRUE(target.ReadColor(x, y, &got, PF_Palette::gSysPalette.fColors));
            // Byte 0 of each reference pixel is alpha, so red, green and blue are at 1, 2 and 3.
            const uint8_t* want = argb + (y * 64 + x) * 4;
            difference += std::abs(got.r - want[1]) + std::abs(got.g - want[2]) + std::abs(got.b - want[3]);
        }
    }
    EXPECT_LE(difference / (64 * 48 * 3), 12.0);
}

TEST_F(FFMPEGReaderTest, WholeSoundTrackEqualsFfmpegsDecoding)
{
    // The codecs are chosen for the sample formats they decode to: floats, and integers of 8, 16,
    // 32 and 64 bits.
    const struct {
        const char* name;
        std::vector<std::string> codec;
    } cases[] = {
        {"tone.m4a", {"-c:a", "aac"}},
        {"tone.mp3", {"-c:a", "libmp3lame"}},
        {"tone.flac", {"-c:a", "flac", "-sample_fmt", "s16"}},
        {"tone.mkv", {"-c:a", "pcm_u8"}},
        {"tone32.wav", {"-c:a", "pcm_s32le"}},
        {"tone64.wav", {"-c:a", "pcm_f64le"}},
        {"wide.wav", {"-c:a", "pcm_s64le"}},  // 64-bit integers: no rule of the reader's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        // The generated tone has one channel; "-ac 2" makes it two, which AudioChannels must then
        // report.
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                              "sine=frequency=440:sample_rate=48000:duration=0.5", "-ac", "2"};
        arguments.insert(arguments.end(), c.codec.begin(), c.codec.end());
        arguments.push_back(path);
        bool made = false;
        RunProgram(arguments, &made);
        if (!made)
            continue;  // an encoder this FFmpeg lacks
        // No rate or channel count is given, so ffmpeg keeps those of the file and the samples
        // line up one to one.
        const std::string raw =
            RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-c:a", "pcm_f32le", "-"});
        FFMPEGReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), false, true));
        EXPECT_EQ(reader.AudioChannels(), 2);
        EXPECT_EQ(reader.AudioSampleRate(), 48000);
        ASSERT_TRUE(reader.ReadAllAudio(INT64_MAX));
        const std::vector<float> samples = reader.TakeAudio();
        // `raw` counts bytes, four to a sample. Equal lengths mean that nothing was dropped or
        // added at either end. The two divisors below move a full-scale sample by about 1/32768,
        // half of what the bound allows.
        ASSERT_EQ(samples.size() * 4, raw.size());
        // FFmpeg divides 16-bit samples by 32768, this reader by 32767.
        EXPECT_LT(LargestDifference(samples, raw), 1.0f / 16384);
        // TakeAudio hands the samples over, so a second call finds none.
        EXPECT_TRUE(reader.TakeAudio().empty());
        // A limit below none reads none.
        ASSERT_TRUE(reader.Open(path.c_str(), false, true));
        // The same reader has been opened again here, and a negative limit still counts as
        // success.
        EXPECT_TRUE(reader.ReadAllAudio(-5));
        EXPECT_TRUE(reader.TakeAudio().empty());
    }
}

// A song's cover picture is a one-frame video stream that ffprobe marks as
// attached: the song opens as sound alone, while a movie that also carries a
// cover still plays its own pictures.
TEST_F(FFMPEGReaderTest, ASongsCoverPictureIsNoPictureTrack)
{
    const std::string cover = At("cover.png");
    const std::string song = At("song.mp3");
    const std::string movie = At("covered.mkv");
    bool made = false;
    // One red picture serves as the cover of both files.
    RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:size=32x32", "-frames:v", "1", cover}, &made);
    ASSERT_TRUE(made);
    RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-i", cover, "-map",
                "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic", song},
               &made);
    if (!made)
        GTEST_SKIP() << "no MP3 encoder";
    // Asking ffprobe first makes sure that the file really carries the mark, so a failure below
    // concerns the reader. "csv=p=0" prints the bare value, so the first character is the answer.
    const std::string probed = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                           "stream_disposition=attached_pic", "-of", "csv=p=0", song});
    ASSERT_EQ(probed.substr(0, 1), "1") << "ffprobe sees the cover as attached";
    FFMPEGReader reader;
    // Both tracks are asked for, so the missing picture track is the reader's choice and not the
    // caller's.
    ASSERT_TRUE(reader.Open(song.c_str(), true, true));
    EXPECT_FALSE(reader.HasVideo());
    EXPECT_TRUE(reader.HasAudio());

    // The limit of 10 pictures applies to the first video stream only; the cover is the second.
    RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-i", cover, "-map",
                "0:v", "-map", "1:v", "-frames:v:0", "10", "-c:v:0", "mpeg4", "-c:v:1", "png", "-disposition:v:1",
                "attached_pic", movie},
               &made);
    ASSERT_TRUE(made);
    FFMPEGReader pictures;
    ASSERT_TRUE(pictures.Open(movie.c_str(), true, false));
    ASSERT_TRUE(pictures.HasVideo());
    EXPECT_EQ(pictures.fFrameRate, 25.0f);
    // The cover has a single picture, so a count of 10 shows that the moving stream was chosen.
    EXPECT_EQ(pictures.fFrameCount, 10);
}

// Sound files joined end to end, or a broadcast that switches to surround, change
// channels part way: the sound goes on in the channels it began with, as ffmpeg
// gives it, instead of running the two counts together in one buffer.
TEST_F(FFMPEGReaderTest, SoundThatChangesChannelsPartWayKeepsTheChannelsItBeganWith)
{
    bool ok = true;
    std::string joined;
    // Stereo comes first because the joined sound must keep the channels of its beginning; the
    // different tones tell the halves apart.
    for (const auto& [name, channels, frequency] :
         {std::tuple{"stereo.mp3", "2", "440"}, std::tuple{"mono.mp3", "1", "880"}}) {
        // Leaving out the Xing header and the ID3 tag makes each file a plain run of MP3 frames.
        // Joined, they read as one stream, without a header in front that states the length of the
        // first part alone.
        RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    std::string("sine=frequency=") + frequency + ":sample_rate=44100:duration=0.5", "-ac", channels,
                    "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0", At(name)},
                   &ok);
        if (!ok)
            GTEST_SKIP() << "no MP3 encoder";
        joined += ReadFile(At(name));
    }
    const std::string path = WriteFile("joined.mp3", joined);
    const std::string raw = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-c:a", "pcm_f32le", "-"});
    FFMPEGReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), false, true));
    ASSERT_TRUE(reader.ReadAllAudio(INT64_MAX));
    EXPECT_EQ(reader.AudioChannels(), 2);
    EXPECT_EQ(reader.AudioSampleRate(), 44100);
    const std::vector<float> samples = reader.TakeAudio();
    // Both halves must come out as stereo: a mono half passed on as it is would hold half as many
    // samples and fail here.
    ASSERT_EQ(samples.size() * 4, raw.size());
    EXPECT_LT(LargestDifference(samples, raw), 1.0f / 16384);
}

// A damaged packet part way is skipped, as ffmpeg skips it, instead of ending
// the sound there and silencing everything after it.
TEST_F(FFMPEGReaderTest, ADamagedPacketPartWayLosesOnlyThatPacketsSound)
{
    const std::string clean = At("clean.m4a");
    bool ok = false;
    RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac", "-movflags", "+faststart", clean},
               &ok);
    ASSERT_TRUE(ok);
    // The overwrite below puts 48 bytes of 0xFF over 48 others, so the file keeps its length and
    // the index still points at the right packets.
    std::string bytes = ReadFile(clean);
    // With the index at the front, the second half of the file is sound packets.
    bytes.replace(bytes.size() / 2, 48, 48, '\xff');
    const std::string path = WriteFile("damaged.m4a", bytes);
    // ffmpeg is expected to complain about the damage, so its messages are turned off here.
    const std::string raw = RunProgram({"ffmpeg", "-v", "quiet", "-i", path, "-f", "f32le", "-c:a", "pcm_f32le", "-"});
    FFMPEGReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), false, true));
    ASSERT_TRUE(reader.ReadAllAudio(INT64_MAX));
    const std::vector<float> samples = reader.TakeAudio();
    // More than one second of the two, at four bytes a sample. With the damage near the middle of
    // the file, this shows that ffmpeg itself carried on and the comparison is not between two
    // short results.
    ASSERT_GT(raw.size(), size_t(44100 * 4));
    // The same length as ffmpeg's output means that the reader lost no more sound to the damage
    // than ffmpeg did.
    ASSERT_EQ(samples.size() * 4, raw.size());
    EXPECT_LT(LargestDifference(samples, raw), 1.0f / 16384);
}

}  // namespace
