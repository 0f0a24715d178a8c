// Movies read through the media plug-in, checked against what ffmpeg decodes.
#include "gvavfoundation.h"
#include "gvavfoundationreader.h"
#include "gvavfoundationserialvideoreader.h"
#include "gvavfoundationvideostream.h"
#include "gvavfoundation_test_support.h"
#include "bmediaaudiostream.h"
#include "bsoundcoreaudio.h"
#include "gvcoreaudiostream.h"
#include "bmediavideostream.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using plugin_test::Ffmpeg;

struct FileDeleter {
    void operator()(BMediaFile* file) const { file->Destroy(); }
};
using FilePointer = std::unique_ptr<BMediaFile, FileDeleter>;

FilePointer Open(const std::string& path)
{
    return FilePointer(AVFoundationPlugin.OpenFile(path.c_str(), BMediaPlugin::eOpenRead, 0, nullptr));
}

class GVAVFoundationReaderTest : public plugin_test::FixtureSuite<GVAVFoundationReaderTest> {
protected:
    static void SetUpTestSuite()
    {
        // 40 frames at 30 per second, a key frame every 10, with B-frames.
        MakeFixtures([](const plugin_test::ScratchFolder& scratch) {
            return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-frames:v", "40", "-c:v", "libx264",
                        "-g", "10", "-bf", "2", "-pix_fmt", "yuv420p", "-movflags", "+faststart", scratch / "clip.mp4"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=25", "-f", "lavfi", "-i",
                        "mandelbrot=size=32x32:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                        "-t", "1", "-map", "0:v", "-map", "1:v", "-map", "2:a", "-c:v", "libx264", "-c:a", "aac",
                        scratch / "two.mov"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:a", "pcm_s24le",
                        scratch / "sound.wav"}) &&
                // Timed from a start of 290,000 years, which its length then counts.
                Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=25", "-frames:v", "10", "-c:v", "mpeg2video",
                        "-output_ts_offset", "9200000000000", scratch / "late.mkv"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-map", "0:a", "-map",
                        "0:a", "-map", "0:a", "-c:a", "aac", scratch / "three.mov"}) &&
                // Two recordings of different sizes joined end to end.
                Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "10", "-bf", "0", "-c:v",
                        "mpeg2video", scratch / "large.mkv"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=16x16:rate=25", "-frames:v", "10", "-bf", "0", "-c:v",
                        "mpeg2video", scratch / "small.mkv"}) &&
                (plugin_test::WriteBytes(scratch / "joined.txt", "file 'large.mkv'\nfile 'small.mkv'\n"), true) &&
                Ffmpeg({"-f", "concat", "-safe", "0", "-i", scratch / "joined.txt", "-c", "copy", scratch / "joined.mkv"}) &&
                // Pixels twice as wide as high: 32 x 32 stored, 64 x 32 shown.
                Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=25", "-frames:v", "10", "-vf", "setsar=2/1",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", scratch / "wide.mkv"});
        });
    }
    static std::string Clip() { return *sScratch / "clip.mp4"; }
    // ffmpeg's decoding of the clip's frame, made once for the suite.
    static const std::vector<uint8_t>& Reference(int frame)
    {
        static const std::vector<std::vector<uint8_t>> frames = plugin_test::ReferenceFrames(Clip(), 64, 48);
        static const std::vector<uint8_t> none;
        return frame < int(frames.size()) ? frames[size_t(frame)] : none;
    }
};

// Our bitmap is upside down (its first row is the picture's last) and in the
// byte order asked for; compare it with ffmpeg's top-down A, R, G, B frame.
double MeanDifference(const uint8_t* ours, const std::vector<uint8_t>& reference, int width, int height, bool bgra)
{
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = ours + size_t(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                sum += std::abs(int(row[x * 4 + (bgra ? 3 - c : c)]) - int(reference[(size_t(y) * width + x) * 4 + c]));
    }
    return sum / (double(width) * height * 4);
}

TEST_F(GVAVFoundationReaderTest, FramesForwardBackwardAndAgainEqualFfmpegAndRepeatsComeFromTheCache)
{
    FilePointer file = Open(Clip());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->NumVideoStreams(), 1);
    EXPECT_EQ(file->NumAudioStreams(), 0);
    file->SetCurrentVideoStream(0);
    auto* stream = dynamic_cast<GVAVFoundationVideoStream*>(file->VideoStream(-1));
    ASSERT_NE(stream, nullptr);
    const BMediaVideoStreamInfo* info = stream->Info();
    EXPECT_EQ(info->fWidth, 64u);
    EXPECT_EQ(info->fHeight, 48u);
    EXPECT_EQ(info->fFrameCount, 40u);
    EXPECT_DOUBLE_EQ(info->fFrameRate, 30.0);
    EXPECT_EQ(file->OutputWidth(), 64u);
    GVAVFoundationSerialVideoReader* reader = stream->Reader();
    struct Step {
        int frame;
        bool decodes;  // false: served from the cache
    };
    const Step steps[] = {{5, true}, {30, true}, {5, false}, {30, false}, {12, true}, {-5, true}, {39, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        const int64_t before = reader->DecodedFrames();
        ASSERT_TRUE(file->GotoFrame(step.frame));
        EXPECT_EQ(reader->DecodedFrames() > before, step.decodes);
        const int shown = std::max(step.frame, 0);
        EXPECT_LT(MeanDifference(static_cast<uint8_t*>(file->PixelData()), Reference(shown),
                                 64, 48, false),
                  2.0);
    }
    // A cached earlier frame neither restarts the pass nor moves it.
    const int64_t passes = reader->Passes();
    const int64_t passFrame = reader->CurrentFrameTime();
    ASSERT_TRUE(file->GotoFrame(5));
    EXPECT_EQ(reader->Passes(), passes);
    EXPECT_EQ(reader->CurrentFrameTime(), passFrame);
    // Past the end no picture of that frame exists.
    EXPECT_FALSE(file->GotoFrame(40));
}

TEST_F(GVAVFoundationReaderTest, ChannelOrderBitsAndAClippedBitmap)
{
    FilePointer file = Open(Clip());
    ASSERT_TRUE(file);
    file->SetCurrentVideoStream(0);
    const std::vector<uint8_t>& reference = Reference(3);
    ASSERT_EQ(reference.size(), size_t(64 * 48 * 4));
    file->SetPixelFormat(64, 48, 32, BMediaFile::eReadBGRA);
    ASSERT_TRUE(file->GotoFrame(3));
    EXPECT_LT(MeanDifference(static_cast<uint8_t*>(file->PixelData()), reference, 64, 48, true), 2.0);
    // Both bits of the pair: B, G, R, A wins.
    file->SetPixelFormat(64, 48, 32, static_cast<BMediaFile::E_CHANNELFORMAT>(3));
    ASSERT_TRUE(file->CopyFrame());
    EXPECT_LT(MeanDifference(static_cast<uint8_t*>(file->PixelData()), reference, 64, 48, true), 2.0);
    // A bitmap smaller than the picture gets the picture's bottom-left corner
    // (its first rows are the picture's last), and nothing beyond it.
    file->SetPixelFormat(16, 8, 32, BMediaFile::eReadARGB);
    ASSERT_TRUE(file->CopyFrame());
    const auto* pixels = static_cast<const uint8_t*>(file->PixelData());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16 * 4; ++x)
            ASSERT_NEAR(pixels[y * 64 + x], reference[size_t(47 - y) * 64 * 4 + x], 12) << x << "," << y;
    // A depth of 128 bits gives rows of 16 bytes a pixel in a bitmap of 4: only
    // the 12 rows that fit are filled, and nothing past the bitmap.
    file->SetPixelFormat(64, 48, 128, BMediaFile::eReadARGB);
    ASSERT_TRUE(file->CopyFrame());
    pixels = static_cast<const uint8_t*>(file->PixelData());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 64 * 4; ++x)
            ASSERT_NEAR(pixels[y * 64 * 16 + x], reference[size_t(47 - y) * 64 * 4 + x], 12) << x << "," << y;
    // A bitmap without a row, or whose depth leaves not one row room, copies
    // nothing and says so.
    struct Empty {
        unsigned long width, height, depth;
    };
    for (const Empty& e : {Empty{64, 0, 32}, Empty{4, 4, 1024}, Empty{0, 48, 32}}) {
        file->SetPixelFormat(e.width, e.height, e.depth, BMediaFile::eReadARGB);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(file->CopyFrame()) << e.width << "x" << e.height << "x" << e.depth;
        testing::internal::GetCapturedStderr();
    }
}

// Pictures that change size part way fill the bitmap at the movie's size, as
// ffmpeg shows them, instead of a corner of it over the picture before.
TEST_F(GVAVFoundationReaderTest, PicturesThatChangeSizePartWayFillTheBitmap)
{
    const std::string joined = *sScratch / "joined.mkv";
    const std::string raw = media_test::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", joined, "-pix_fmt",
                                                    "argb", "-sws_flags", "bicubic", "-f", "rawvideo", "-"});
    const size_t frameBytes = 64 * 48 * 4;
    ASSERT_EQ(raw.size(), 20 * frameBytes);
    FilePointer file = Open(joined);
    ASSERT_TRUE(file);
    file->SetCurrentVideoStream(0);
    file->SetPixelFormat(64, 48, 32, BMediaFile::eReadARGB);
    for (int frame : {3, 12, 19}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(file->GotoFrame(frame));
        const std::vector<uint8_t> reference(raw.begin() + frame * frameBytes, raw.begin() + (frame + 1) * frameBytes);
        EXPECT_LT(MeanDifference(static_cast<uint8_t*>(file->PixelData()), reference, 64, 48, false), 2.0);
    }
}

// The bitmap has the movie's shown size; pictures of oblong pixels are stretched
// to it, as ffmpeg shows them, instead of filling a part and leaving the rest
// as the memory held.
TEST_F(GVAVFoundationReaderTest, PicturesOfOblongPixelsFillTheBitmapAtTheirShownSize)
{
    const std::string wide = *sScratch / "wide.mkv";
    const std::string raw =
        media_test::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", wide, "-vf", "scale=64:32", "-pix_fmt",
                                "argb", "-sws_flags", "bicubic", "-f", "rawvideo", "-"});
    const size_t frameBytes = 64 * 32 * 4;
    ASSERT_EQ(raw.size(), 10 * frameBytes);
    FilePointer file = Open(wide);
    ASSERT_TRUE(file);
    file->SetCurrentVideoStream(0);
    ASSERT_EQ(file->OutputWidth(), 64u);
    ASSERT_EQ(file->OutputHeight(), 32u);
    std::memset(file->PixelData(), 0x5a, frameBytes);
    ASSERT_TRUE(file->GotoFrame(3));
    const std::vector<uint8_t> reference(raw.begin() + 3 * frameBytes, raw.begin() + 4 * frameBytes);
    EXPECT_LT(MeanDifference(static_cast<uint8_t*>(file->PixelData()), reference, 64, 32, false), 3.0);
}

// ffprobe writes C numbers, whatever the locale the test runs in.
double CNumber(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The times of a movie's pictures as ffprobe reads them, from the first one on.
std::vector<double> PictureTimes(const std::string& path)
{
    std::vector<double> times;
    std::istringstream lines(plugin_test::Probe(path, "frame=best_effort_timestamp_time", "v"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(CNumber(line));
    for (size_t i = times.size(); i-- > 0;)
        times[i] -= times[0];
    return times;
}

// A rate ffprobe gives as a fraction, such as "stream=avg_frame_rate".
double ProbedRate(const std::string& path, const std::string& entry)
{
    const std::string rate = plugin_test::Probe(path, entry, "v");
    return CNumber(rate) / CNumber(rate.substr(rate.find('/') + 1));
}

// A frame at the movie's average rate shows the first picture laid within its
// time, or where none is, the one still shown then; checked against the
// pictures' times and pixels as ffmpeg decodes them. Each movie numbers its
// pictures at another rate than its average: pictures laid at 30 a second with
// every third one left out (20.3 frames a second) or with a second left out part
// way (frames there show the picture before it), and a transport stream that
// states 7.5 frames a second and lays them at 7.49.
TEST_F(GVAVFoundationReaderTest, AMovieOfVaryingRateShowsThePictureOfEachFramesTime)
{
    const std::string varying = *sScratch / "varying.mp4", paused = *sScratch / "paused.mp4",
                      seven = *sScratch / "seven.ts";
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-t", "2", "-vf",
                        "select='not(eq(mod(n\\,3)\\,2))'", "-fps_mode", "vfr", "-c:v", "libx264", "-g", "30",
                        varying}));
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-t", "3", "-vf",
                        "select='not(between(n\\,20\\,49))'", "-fps_mode", "vfr", "-c:v", "libx264", "-g", "30",
                        paused}));
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=7", "-t", "4.3", "-c:v", "mpeg2video", seven}));
    for (const std::string& path : {varying, paused, seven}) {
        SCOPED_TRACE(path);
        const std::vector<std::vector<uint8_t>> pictures = plugin_test::ReferenceFrames(path, 64, 48);
        const std::vector<double> times = PictureTimes(path);
        ASSERT_EQ(times.size(), pictures.size());
        const double average = ProbedRate(path, "stream=avg_frame_rate");
        FilePointer file = Open(path);
        ASSERT_TRUE(file);
        file->SetCurrentVideoStream(0);
        const BMediaVideoStreamInfo* info = file->VideoStream(-1)->Info();
        ASSERT_NEAR(info->fFrameRate, average, 1e-6);
        ASSERT_NE(average, ProbedRate(path, "stream=r_frame_rate")) << "pictures numbered at another rate";
        const int frames = int(std::min<size_t>(info->fFrameCount, pictures.size()));
        ASSERT_GE(frames, 30);
        // The even frames forward, then the odd ones backward, so that both the
        // running pass and new ones find them.
        std::vector<int> order;
        for (int frame = 0; frame < frames; frame += 2)
            order.push_back(frame);
        for (int frame = (frames - 1) | 1; frame > 0; frame -= 2)
            if (frame < frames)
                order.push_back(frame);
        for (int frame : order) {
            SCOPED_TRACE(frame);
            const double start = frame / average, end = (frame + 1) / average;
            size_t expected = 0;
            while (expected + 1 < times.size() && times[expected + 1] < start + 1e-7)
                ++expected;
            if (times[expected] < start - 1e-7 && expected + 1 < times.size() && times[expected + 1] < end - 1e-7)
                ++expected;
            ASSERT_TRUE(file->GotoFrame(frame));
            // Neighbouring pictures differ little, some not at all: the one
            // expected is among those nearest the bitmap.
            const auto* shown = static_cast<uint8_t*>(file->PixelData());
            double least = 1e9;
            for (const std::vector<uint8_t>& picture : pictures)
                least = std::min(least, MeanDifference(shown, picture, 64, 48, false));
            EXPECT_EQ(MeanDifference(shown, pictures[expected], 64, 48, false), least) << "picture " << expected;
            EXPECT_LT(least, 2.0);
        }
    }
}

TEST_F(GVAVFoundationReaderTest, TwoVideoTracksGiveInvalidVideoStreamsAndAnAudioOnlyFileOpens)
{
    FilePointer two = Open(*sScratch / "two.mov");
    ASSERT_TRUE(two) << "the sound keeps the file valid";
    ASSERT_EQ(two->NumVideoStreams(), 2);
    EXPECT_FALSE(two->VideoStream(0)->Valid());
    EXPECT_FALSE(two->VideoStream(1)->Valid());
    ASSERT_EQ(two->NumAudioStreams(), 1);
    EXPECT_TRUE(two->AudioStream(0)->Valid());
    EXPECT_FALSE(two->AllStreamsValid());

    FilePointer sound = Open(*sScratch / "sound.wav");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->NumVideoStreams(), 0);
    ASSERT_EQ(sound->NumAudioStreams(), 1);
    const BMediaAudioStreamInfo* info = sound->AudioStream(0)->Info();
    // 24 bits at 48000 Hz are extracted as 16 bits at 44100 Hz.
    EXPECT_EQ(info->fSampleRate, 44100u);
    EXPECT_EQ(info->fBytesPerSample, 2);
    EXPECT_EQ(info->fChannelCount, 1);
    EXPECT_EQ(info->fBytesPerSecond, 88200u);
    EXPECT_NEAR(double(info->fSampleFrameCount), 44100.0, 50.0);
    EXPECT_TRUE(info->fSigned);
}

// Every track opens the file's sound, which decodes the same: a movie of many
// tracks decodes it once and holds it once, its prepared ranges pointing into it.
TEST_F(GVAVFoundationReaderTest, TheSoundTracksOfAMovieShareOneDecoding)
{
    FilePointer file = Open(*sScratch / "three.mov");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->NumAudioStreams(), 3);
    const int16_t* decoded = nullptr;
    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* stream = dynamic_cast<GVCoreAudioStream*>(file->AudioStream(i));
        ASSERT_TRUE(stream && stream->Valid());
        const auto* sound = static_cast<const BSoundCoreAudio*>(stream->Sound());
        decoded = decoded ? decoded : sound->Samples().data();
        EXPECT_EQ(sound->Samples().data(), decoded);
        EXPECT_EQ(sound->PreparedSamples(), reinterpret_cast<const uint8_t*>(decoded));
        EXPECT_NEAR(double(stream->Info()->fSampleFrameCount), 44100.0, 2048.0);
    }
    std::vector<int16_t> first(1000), last(1000);
    file->SetCurrentAudioStream(0);
    EXPECT_EQ(file->ReadAudioSamples(0, 999, first.data()), 2000);
    file->SetCurrentAudioStream(2);
    EXPECT_EQ(file->ReadAudioSamples(0, 999, last.data()), 2000);
    EXPECT_EQ(first, last);
    EXPECT_NE(first[900], 0);
}

TEST_F(GVAVFoundationReaderTest, BadFilesGiveNullAndUnknownModesToo)
{
    const std::string good = plugin_test::ReadBytes(Clip());
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.mp4", ""},
        {"garbage.mp4", std::string(4096, '\x5a')},
        {"truncated.mp4", good.substr(0, good.size() / 3)},
        {"header-only.mp4", good.substr(0, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = *sScratch / c.name;
        plugin_test::WriteBytes(path, c.bytes);
        FilePointer file = Open(path);
        // A truncated movie may keep some frames; whatever opens must read safely.
        if (file) {
            file->SetCurrentVideoStream(0);
            for (int frame : {0, 20, 39, 3})
                (void)file->GotoFrame(frame);
        }
    }
    // A length past what the file can hold is held to its size.
    FilePointer late = Open(*sScratch / "late.mkv");
    ASSERT_TRUE(late);
    EXPECT_LE(late->VideoStream(0)->Info()->fFrameCount, plugin_test::ReadBytes(*sScratch / "late.mkv").size());
    EXPECT_FALSE(Open(*sScratch / "missing.mp4"));
    EXPECT_EQ(AVFoundationPlugin.OpenFile(Clip().c_str(), static_cast<BMediaPlugin::E_OPENMODE>(2), 0, nullptr),
              nullptr);
    EXPECT_EQ(AVFoundationPlugin.OpenFile(nullptr, BMediaPlugin::eOpenRead, 0, nullptr), nullptr);
}

TEST_F(GVAVFoundationReaderTest, SpecialFilesOddNamesAndFramesAtTheEndsOfTheIntRange)
{
    // A folder or a FIFO is no movie: neither opens, and the FIFO does not wait.
    const std::string fifo = *sScratch / "waiting.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(Open(fifo));
    EXPECT_FALSE(Open(*sScratch / ""));
    std::remove(fifo.c_str());

    // A name is a file's name, never a protocol, a pattern or an option.
    const std::string good = plugin_test::ReadBytes(Clip());
    for (const char* name : {"file:clip.mp4", "-i clip %d.mp4", "subfile,,0,0,:x.mp4", "\xC3\xBC \xE2\x80\xAE.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path = *sScratch / name;
        plugin_test::WriteBytes(path, good);
        FilePointer file = Open(path);
        ASSERT_TRUE(file);
        file->SetCurrentVideoStream(0);
        EXPECT_FALSE(file->GotoFrame(INT_MAX));
        ASSERT_TRUE(file->GotoFrame(INT_MIN));
        EXPECT_LT(MeanDifference(static_cast<uint8_t*>(file->PixelData()), Reference(0), 64, 48, false), 2.0);
        EXPECT_FALSE(file->GotoFrame(INT_MAX - 1));
        ASSERT_TRUE(file->GotoFrame(7));
        EXPECT_LT(MeanDifference(static_cast<uint8_t*>(file->PixelData()), Reference(7), 64, 48, false), 2.0);
        file.reset();
        std::remove(path.c_str());
    }
}

TEST_F(GVAVFoundationReaderTest, TheCacheStaysWithinItsBytesDroppingTheLeastRecentlyUsed)
{
    FilePointer file = Open(Clip());
    ASSERT_TRUE(file);
    file->SetCurrentVideoStream(0);
    GVAVFoundationSerialVideoReader* reader = dynamic_cast<GVAVFoundationVideoStream*>(file->VideoStream(-1))->Reader();
    ASSERT_TRUE(file->GotoFrame(1));
    const size_t frameBytes = reader->CacheBytes();  // one picture as the decoder keeps it
    ASSERT_GE(frameBytes, size_t(64 * 48 * 3 / 2));
    reader->SetCacheLimit(3 * frameBytes);
    for (int frame : {2, 3, 1, 4})
        ASSERT_TRUE(file->GotoFrame(frame));
    EXPECT_EQ(reader->CachedFrameCount(), 3u);
    EXPECT_LE(reader->CacheBytes(), 3 * frameBytes);
    EXPECT_TRUE(reader->IsCached(1)) << "used again, so kept";
    EXPECT_FALSE(reader->IsCached(2));
    EXPECT_TRUE(reader->IsCached(3));
    EXPECT_TRUE(reader->IsCached(4));
}

}  // namespace
