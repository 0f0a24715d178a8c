#include "pf_moviewriter.h"

#include "ffmpegsoundencoder.h"
#include "ffmpegwriter.h"
#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_scratchfolder.h"
#include "pf_string.h"
#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <malloc.h>
#include <unistd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

using media_test::RunProgram;

constexpr int kWidth = 64, kHeight = 48;
// The frames given are a pixel wider and taller: encoders that refuse odd
// sides get them rounded down to kWidth by kHeight, the others keep them.
constexpr int kOddWidth = kWidth + 1, kOddHeight = kHeight + 1;

// Frame n: colours from the position and the frame number, alpha in bands.
void Paint(PF_BaseImage& image, int n)
{
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = y < 8 ? 128 : 255;
            p[1] = static_cast<uint8_t>(x * 4);
            p[2] = static_cast<uint8_t>(y * 5);
            p[3] = static_cast<uint8_t>(n * 20);
        }
}

class PF_MovieWriterTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        if (!media_test::HaveProgram("/usr/bin/ffprobe"))
            GTEST_SKIP() << "ffprobe missing";
    }

    std::string Tone(const std::string& name, int rate, int channels, double seconds)
    {
        const std::string path = At(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<float> samples(static_cast<size_t>(rate * seconds) * channels);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.4f * std::sin(float(i / channels) * 0.05f);
        sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        return path;
    }

    // Writes `frames` frames through a movie writer; false when Open failed.
    bool Write(const std::string& path, const char* options, const std::string& soundtrack, int frames,
               float rate = 24.0f, PF_Error** error = nullptr)
    {
        PF_BaseImage frame;
        EXPECT_EQ(frame.Initialize(fFrameWidth, fFrameHeight, 32), 0);
        PF_MovieWriter writer;
        writer.fSoundtrackPath = soundtrack.c_str();
        writer.fEncoderThreads = fEncoderThreads;
        if (!writer.Open(path.c_str(), rate, 0, &frame, options)) {
            fLastCode = writer.GetError() ? writer.GetError()->Code() : 0;
            fLastReason = writer.GetError() ? writer.GetError()->Reason().Buffer() : "";
            return false;
        }
        for (int n = 0; n < frames; ++n) {
            Paint(frame, n);
            if (fPauseBeforeFrames > 0)
                usleep(fPauseBeforeFrames);
            writer.Encoder()->AddFrame(&frame);
        }
        fClosed = writer.Encoder()->Close();
        (void)error;
        return true;
    }

    std::string Probe(const std::string& path, const std::string& stream, const std::string& entries)
    {
        return RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-count_frames", "-show_entries",
                           "stream=" + entries, "-of", "csv=p=0", path});
    }

    std::string Decoded(const std::string& path)
    {
        return RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "argb", "-"});
    }

    int fEncoderThreads = 1;
    int fFrameWidth = kOddWidth, fFrameHeight = kOddHeight;
    useconds_t fPauseBeforeFrames = 0;  // lets the sound's thread run ahead of the frames
    int fLastCode = 0;
    std::string fLastReason;
    bool fClosed = false;
};

TEST_F(PF_MovieWriterTest, EveryPresetWritesItsCodecsEveryFrameAndTheWholeSoundtrack)
{
    const std::string soundtrack = Tone("mix.wav", 44100, 2, 0.5);
    const struct {
        const char* preset;
        const char* video;
        const char* audio;
        bool odd;  // the encoder takes the frame's odd sides
    } presets[] = {
        {"MP4 (MPEG4-AAC)", "mpeg4", "aac", true},     {"MP4 (H.265-AAC)", "hevc", "aac", false},
        {"M4V (MPEG4-AAC)", "mpeg4", "aac", true},     {"MOV (ZadRes alpha-ALAC)", "prores", "alac", false},
        {"MOV (PNG alpha-PCM)", "png", "pcm_s16le", true}, {"MOV (MJPEG-AAC)", "mjpeg", "aac", true},
        {"MOV (MPEG4-AAC)", "mpeg4", "aac", true},     {"AVI (PNG alpha-PCM)", "png", "pcm_s16le", true},
        {"AVI (MJPEG-PCM)", "mjpeg", "pcm_s16le", true}, {"AVI (Raw-PCM)", "rawvideo", "pcm_s16le", true},
        {"ASF (WMV-WMA)", "wmv2", "wmav2", false},      {"ASF (Raw-PCM)", "rawvideo", "pcm_s16le", true},
        {"ASF (PNG alpha-PCM)", "png", "pcm_s16le", true}, {"ASF (MJPEG-PCM)", "mjpeg", "pcm_s16le", true},
    };
    for (const auto& p : presets) {
        SCOPED_TRACE(p.preset);
        PF_VideoPreset preset;
        PF_VideoPresetManager::GetPreset(PF_VideoPresetManager::GetPresetID(p.preset), &preset);
        const std::string path = At(std::string("movie.") + preset.fExtension.Buffer());
        ASSERT_TRUE(Write(path, (std::string("Preset|") + p.preset).c_str(), soundtrack, 12)) << fLastReason;
        EXPECT_TRUE(fClosed);
        EXPECT_EQ(Probe(path, "v:0", "codec_name,width,height,nb_read_frames"),
                  std::string(p.video) + "," + std::to_string(p.odd ? kOddWidth : kWidth) + "," +
                      std::to_string(p.odd ? kOddHeight : kHeight) + ",12\n");
        EXPECT_EQ(Probe(path, "a:0", "codec_name"), std::string(p.audio) + "\n");
        // The decoded sound lasts as long as ffmpeg's own encoding of the soundtrack
        // with that codec (block codecs may hold back a last block of their own).
        auto decodedSamples = [&](const std::string& movie) {
            return RunProgram({"ffmpeg", "-v", "error", "-i", movie, "-vn", "-f", "s16le", "-ac", "1", "-ar", "44100",
                               "-"}).size() / 2;
        };
        const std::string reference = At(std::string("reference.") + preset.fExtension.Buffer());
        RunProgram({"ffmpeg", "-v", "error", "-y", "-i", soundtrack, "-c:a", p.audio == std::string("pcm_s16le") ? "pcm_s16le" : p.audio, reference});
        EXPECT_GE(decodedSamples(path), std::min<size_t>(decodedSamples(reference), 22050));
    }
}

// The sound is encoded on a thread of its own: the movie's bytes never depend
// on how far it ran ahead of the frames, and a soundtrack that outlasts the
// frames by more than the sound's lead on them goes in whole.
TEST_F(PF_MovieWriterTest, TheSoundGoesInWholeAndTheSameWhateverThePaceOfTheFrames)
{
    const std::string soundtrack = Tone("long.wav", 44100, 2, 12.0);
    const std::string prompt = At("prompt.mp4"), paced = At("paced.mp4");
    ASSERT_TRUE(Write(prompt, "Preset|MP4 (MPEG4-AAC)", soundtrack, 24)) << fLastReason;
    EXPECT_TRUE(fClosed);
    fPauseBeforeFrames = 20000;
    ASSERT_TRUE(Write(paced, "Preset|MP4 (MPEG4-AAC)", soundtrack, 24)) << fLastReason;
    EXPECT_TRUE(fClosed);
    EXPECT_EQ(ReadFile(prompt), ReadFile(paced));
    const std::string samples =
        RunProgram({"ffmpeg", "-v", "error", "-i", prompt, "-vn", "-f", "s16le", "-ac", "1", "-ar", "44100", "-"});
    EXPECT_NEAR(samples.size() / 2.0 / 44100, 12.0, 0.05);
    EXPECT_EQ(Probe(prompt, "v:0", "nb_read_frames"), "24\n");
}

// A sound track ends where its soundtrack does, as ffmpeg's own encoding of
// it with that codec: no silence runs on past the picture to fill a block.
TEST_F(PF_MovieWriterTest, TheSoundEndsWithTheSoundtrack)
{
    const std::string soundtrack = Tone("mix.wav", 44100, 2, 0.5);
    const struct {
        const char* preset;
        const char* codec;
        const char* extension;
    } movies[] = {{"Preset|MOV (PNG alpha-PCM)", "pcm_s16le", "mov"},
                  {"Preset|AVI (Raw-PCM)", "pcm_s16le", "avi"},
                  {"Preset|ASF (Raw-PCM)", "pcm_s16le", "asf"},
                  {"Preset|MOV (ZadRes alpha-ALAC)", "alac", "mov"}};
    auto decoded = [](const std::string& movie) {
        return RunProgram({"ffmpeg", "-v", "error", "-i", movie, "-vn", "-f", "s16le", "-ac", "1", "-"}).size() / 2;
    };
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.preset);
        const std::string path = At(std::string("movie.") + movie.extension);
        const std::string reference = At(std::string("reference.") + movie.extension);
        ASSERT_TRUE(Write(path, movie.preset, soundtrack, 12)) << fLastReason;
        RunProgram({"ffmpeg", "-v", "error", "-y", "-i", soundtrack, "-c:a", movie.codec, reference});
        EXPECT_EQ(decoded(path), decoded(reference));
    }
}

// A picture of odd width whose last row ends where its memory does (the
// next page unmapped): the conversion reads nothing past it.
TEST_F(PF_MovieWriterTest, AnOddWidthIsReadNoFurtherThanThePicture)
{
    const long page = sysconf(_SC_PAGESIZE);
    const size_t bytes = size_t(kOddWidth) * 4 * kOddHeight;
    const size_t mapped = (bytes + page - 1) / page * page;
    auto* memory = static_cast<uint8_t*>(
        mmap(nullptr, mapped + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    ASSERT_EQ(mprotect(memory + mapped, page, PROT_NONE), 0);
    PF_image frame;
    frame.fPixels = memory + mapped - bytes;
    frame.fWidth = kOddWidth;
    frame.fHeight = kOddHeight;
    frame.fDepth = 32;
    frame.fBytesPerPixel = 4;
    frame.fRowBytes = kOddWidth * 4;
    std::memset(frame.fPixels, 0x80, bytes);
    const std::string movie = At("odd.mov");
    FFMPEGWriter writer;
    ASSERT_TRUE(writer.Open(movie.c_str(), 24.0f, 0, &frame, "MOV (MPEG4-AAC)"));
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(writer.AddFrameAt(&frame, n));
    EXPECT_TRUE(writer.Close());
    munmap(memory, mapped + page);
    EXPECT_EQ(Probe(movie, "v", "width,height,nb_read_frames"), "65,49,3\n");
}

// A float soundtrack can hold samples that are no number or infinite (a
// filter gone wrong upstream); the AAC encoder refuses a frame holding one,
// which failed the whole movie. They go in as silence, the rest as it is.
TEST_F(PF_MovieWriterTest, SamplesThatAreNoNumberGoInAsSilence)
{
    const std::string soundtrack = At("mix.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(soundtrack.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(44100, 0.25f);
    samples[100] = std::numeric_limits<float>::quiet_NaN();
    samples[3001] = std::numeric_limits<float>::infinity();
    samples[20000] = -std::numeric_limits<float>::infinity();
    sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    const std::string movie = At("movie.mp4");
    ASSERT_TRUE(Write(movie, "Preset|MP4 (MPEG4-AAC)", soundtrack, 12)) << fLastReason;
    EXPECT_TRUE(fClosed) << fLastReason;
    EXPECT_EQ(Probe(movie, "a", "codec_name"), "aac\n");
    const std::string pcm = At("sound.raw");
    RunProgram({"ffmpeg", "-v", "error", "-y", "-i", movie, "-f", "f32le", "-ac", "1", pcm});
    std::vector<float> decoded(100000);
    FILE* raw = std::fopen(pcm.c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    decoded.resize(std::fread(decoded.data(), sizeof(float), decoded.size(), raw));
    std::fclose(raw);
    float loudest = 0;
    for (float sample : decoded) {
        ASSERT_TRUE(std::isfinite(sample));
        loudest = std::max(loudest, std::fabs(sample));
    }
    EXPECT_GT(loudest, 0.15f);  // the finite samples are heard
}

// The soundtrack is read a piece at a time while the movie is written: a
// long one costs the writer no more memory than a short one.
TEST_F(PF_MovieWriterTest, ALongSoundtrackIsNotHeldWhole)
{
    const std::string soundtrack = Tone("minute.wav", 44100, 2, 60.0);
    auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    PF_BaseImage frame;
    ASSERT_EQ(frame.Initialize(kOddWidth, kOddHeight, 32), 0);
    const size_t before = heapInUse();
    PF_MovieWriter writer;
    writer.fSoundtrackPath = soundtrack.c_str();
    ASSERT_TRUE(writer.Open(At("minute.mp4").c_str(), 24.0f, 0, &frame, "Preset|MP4 (MPEG4-AAC)"));
    writer.Encoder()->AddFrame(&frame);
    const size_t held = heapInUse() - before;
    EXPECT_TRUE(writer.Encoder()->Close());
    // The minute as floats would be 21 MB.
    EXPECT_LT(held, 8u << 20);
    const std::string samples = RunProgram(
        {"ffmpeg", "-v", "error", "-i", At("minute.mp4"), "-vn", "-f", "s16le", "-ac", "1", "-ar", "44100", "-"});
    EXPECT_NEAR(samples.size() / 2.0 / 44100, 60.0, 0.05);
}

// A side of one pixel is kept by the encoders that take it; those that need
// that side even refuse the frame, which rounding down would leave empty, and
// H.265 refuses sides below 16 pixels: each says why.
TEST_F(PF_MovieWriterTest, SmallSidesWhereTheEncoderTakesThem)
{
    const char* oddSide = "the codec cannot encode a side of 1 pixel";
    const char* smallH265 = "H.265 needs frames of at least 16 by 16 pixels";
    const struct {
        const char* preset;
        const char* name;
        int width, height;
        const char* refusal;  // null: the movie is written at that size
    } movies[] = {
        {"Preset|AVI (PNG alpha-PCM)", "png.avi", 1, 1, nullptr},
        {"Preset|AVI (Raw-PCM)", "raw.avi", 2, 1, nullptr},
        {"Preset|MOV (MJPEG-AAC)", "mjpeg.mov", 1, 2, nullptr},
        {"Preset|MP4 (MPEG4-AAC)", "mpeg4.mp4", 1, 17, nullptr},
        {"Preset|MOV (ZadRes alpha-ALAC)", "prores.mov", 64, 1, nullptr},
        {"Preset|MOV (ZadRes alpha-ALAC)", "prores.mov", 1, 64, oddSide},
        {"Preset|MP4 (H.265-AAC)", "h265.mp4", 1, 64, oddSide},
        {"Preset|ASF (WMV-WMA)", "wmv.asf", 1, 1, oddSide},
        {"Preset|MP4 (H.265-AAC)", "h265.mp4", 64, 14, smallH265},
        {"Preset|MP4 (H.265-AAC)", "h265.mp4", 16, 16, nullptr},
        // At 24 frames a second 16 by 16 pixels ask for less than the 1 kbit/s x264 takes.
        {"Preset|MP4 (H.264-AAC)", "h264.mp4", 16, 8, nullptr},
    };
    for (const auto& movie : movies) {
        SCOPED_TRACE(std::string(movie.name) + " " + std::to_string(movie.width) + "x" + std::to_string(movie.height));
        fFrameWidth = movie.width;
        fFrameHeight = movie.height;
        const std::string path = At(movie.name);
        EXPECT_EQ(Write(path, movie.preset, "", 3), movie.refusal == nullptr) << fLastReason;
        if (!movie.refusal)
            EXPECT_EQ(Probe(path, "v:0", "width,height,nb_read_frames"),
                      std::to_string(movie.width) + "," + std::to_string(movie.height) + ",3\n");
        else
            EXPECT_EQ(fLastReason.substr(0, std::strlen(movie.refusal)), movie.refusal);
    }
}

TEST_F(PF_MovieWriterTest, LosslessFramesDecodeToThePicturesGivenWithTheirAlpha)
{
    const std::string path = At("lossless.avi");
    ASSERT_TRUE(Write(path, "Preset!AVI (PNG alpha-PCM)", "", 6));
    EXPECT_EQ(Probe(path, "a", "codec_name"), "");  // no soundtrack, no audio stream
    const std::string raw = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "argb", "-"});
    const size_t frameBytes = size_t(kOddWidth) * kOddHeight * 4;
    ASSERT_EQ(raw.size(), frameBytes * 6) << "every pixel of the odd frames";
    PF_BaseImage expected;
    ASSERT_EQ(expected.Initialize(kOddWidth, kOddHeight, 32), 0);
    for (int n = 0; n < 6; ++n) {
        Paint(expected, n);
        const std::string frame = raw.substr(size_t(n) * frameBytes, frameBytes);
        EXPECT_EQ(frame, std::string(reinterpret_cast<const char*>(expected.fPixels), frame.size())) << n;
    }
}

// Encoder threads may change a stream but never what it shows: a lossless
// movie still decodes to the frames given, a lossy one to frames as near to
// them as one thread's, and no frame is lost when the threads drain at Close.
TEST_F(PF_MovieWriterTest, EncoderThreadsKeepEveryFrameAndItsPicture)
{
    const std::string lossless = At("threads.avi"), single = At("single.mp4"), threaded = At("threaded.mp4");
    ASSERT_TRUE(Write(single, "Preset|MP4 (MPEG4-AAC)", "", 24));
    fEncoderThreads = 4;
    ASSERT_TRUE(Write(lossless, "Preset!AVI (PNG alpha-PCM)", "", 24));
    ASSERT_TRUE(Write(threaded, "Preset|MP4 (MPEG4-AAC)", "", 24));
    EXPECT_TRUE(fClosed);
    EXPECT_EQ(Probe(threaded, "v:0", "nb_read_frames"), "24\n");
    const std::string raw = Decoded(lossless);
    const size_t frameBytes = size_t(kOddWidth) * kOddHeight * 4;
    ASSERT_EQ(raw.size(), frameBytes * 24);
    PF_BaseImage expected;
    ASSERT_EQ(expected.Initialize(kOddWidth, kOddHeight, 32), 0);
    for (int n = 0; n < 24; ++n) {
        Paint(expected, n);
        EXPECT_EQ(raw.substr(size_t(n) * frameBytes, frameBytes),
                  std::string(reinterpret_cast<const char*>(expected.fPixels), frameBytes))
            << n;
    }
    const std::string one = Decoded(single), four = Decoded(threaded);
    ASSERT_EQ(one.size(), four.size());
    double difference = 0;
    for (size_t i = 0; i < one.size(); ++i)
        difference += std::abs(int(uint8_t(one[i])) - int(uint8_t(four[i])));
    EXPECT_LT(difference / double(one.size()), 2.0);
}

TEST_F(PF_MovieWriterTest, ExactFrameRatesAndResampledSoundtracks)
{
    const std::string soundtrack = Tone("mono.wav", 22050, 1, 1.0);
    const std::string path = At("ntsc.mov");
    ASSERT_TRUE(Write(path, "Preset|MOV (MPEG4-AAC)", soundtrack, 30, 29.97f)) << fLastReason;
    EXPECT_EQ(Probe(path, "v:0", "r_frame_rate,nb_read_frames"), "30000/1001,30\n");
    EXPECT_EQ(Probe(path, "a:0", "channels"), "2\n");
    // The track lasts as long as ffmpeg's own 30 frames at that rate.
    const std::string reference = At("ntsc-reference.mov");
    RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=30000/1001", "-frames:v", "30",
                "-c:v", "mpeg4", reference});
    EXPECT_NEAR(media_test::Number(Probe(path, "v:0", "duration")),
                media_test::Number(Probe(reference, "v:0", "duration")), 0.002);
    // The mono 22050 Hz sound plays at its own speed: one second of it.
    const std::string samples =
        RunProgram({"ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-ac", "1", "-ar", "44100", "-"});
    EXPECT_NEAR(samples.size() / 2.0 / 44100, 1.0, 0.05);
}

// A document may ask for a frame every few minutes: the rate keeps its
// fraction instead of rounding to no frames a second, which no encoder opens.
// A rate too slow for a 16-bit fraction is refused with its reason.
TEST_F(PF_MovieWriterTest, SlowFrameRatesKeepTheirFraction)
{
    const struct {
        float rate;
        const char* preset;
        const char* name;
        const char* probed;  // empty: refused
    } cases[] = {
        {0.25f, "Preset|MOV (MPEG4-AAC)", "quarter.mov", "1/4\n"},
        {0.001f, "Preset|MOV (MPEG4-AAC)", "slow.mov", "1/1000\n"},
        {0.0004f, "Preset|MP4 (MPEG4-AAC)", "slow.mp4", "1/2500\n"},
        {0.0004f, "Preset|AVI (MJPEG-PCM)", "slow.avi", "1/2500\n"},
        {1e-9f, "Preset|MP4 (MPEG4-AAC)", "still.mp4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        const bool written = Write(path, c.preset, "", 2, c.rate);
        if (!*c.probed) {
            EXPECT_FALSE(written);
            EXPECT_EQ(fLastCode, 6402);
            EXPECT_EQ(fLastReason, "the frame rate is below one frame in 65535 seconds");
            continue;
        }
        ASSERT_TRUE(written) << fLastReason;
        EXPECT_TRUE(fClosed);
        EXPECT_EQ(Probe(path, "v:0", "r_frame_rate"), c.probed);
    }
}

// A document's rate may be any positive number: one faster than a 16-bit
// fraction, or not a number at all, is refused with its reason, never wrapped
// into a time base or a bit rate.
TEST_F(PF_MovieWriterTest, FrameRatesNoTimeBaseHoldsAreRefused)
{
    const struct {
        float rate;
        const char* reason;
    } cases[] = {
        {65536.0f, "the frame rate is above 65535 frames a second"},
        {3e9f, "the frame rate is above 65535 frames a second"},
        {std::numeric_limits<float>::max(), "the frame rate is above 65535 frames a second"},
        {std::numeric_limits<float>::infinity(), "the frame rate is above 65535 frames a second"},
        {std::numeric_limits<float>::quiet_NaN(), "could not allocate frame data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_FALSE(Write(At("fast.mp4"), "Preset|MP4 (MPEG4-AAC)", "", 2, c.rate));
        EXPECT_EQ(fLastCode, 6402);
        EXPECT_EQ(fLastReason, c.reason);
        EXPECT_FALSE(std::filesystem::exists(At("fast.mp4")));
    }
}

// Every frame given is a frame a player shows, whatever the movie's length: the
// containers that record a track's length must count the last frame whole.
TEST_F(PF_MovieWriterTest, TheLastFrameIsShownAtEveryLength)
{
    const std::string soundtrack = Tone("long.wav", 44100, 2, 5.0);
    const struct {
        const char* preset;
        const char* name;
    } movies[] = {{"Preset|MP4 (MPEG4-AAC)", "length.mp4"}, {"Preset|MOV (MPEG4-AAC)", "length.mov"}};
    for (const auto& movie : movies)
        for (int frames : {61, 64, 100}) {
            SCOPED_TRACE(std::string(movie.preset) + " " + std::to_string(frames));
            const std::string path = At(movie.name);
            ASSERT_TRUE(Write(path, movie.preset, soundtrack, frames)) << fLastReason;
            EXPECT_EQ(Probe(path, "v:0", "nb_read_frames"), std::to_string(frames) + "\n");
        }
}

std::thread RefuseThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

TEST_F(PF_MovieWriterTest, FailuresGiveTheirCodesAndLeaveThePreviousFile)
{
    const std::string kept = WriteFile("kept.mp4", "previous movie");
    const std::string fifo = At("sound.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = At("sound.wav");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A folder, a pipe where the movie goes: refused before the first frame.
    ASSERT_EQ(mkdir((folder + ".mp4").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((fifo + ".mp4").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string soundtrack;
        int code;
        std::string reason;
        bool soundThreadRefused = false;
    } failures[] = {
        {At("a.mp4"), At("missing.wav"), 6608, "soundtrack is unreadable"},
        {At("a.mp4"), fifo, 6608, "soundtrack is unreadable"},
        {At("a.mp4"), folder, 6608, "soundtrack is unreadable"},
        {At("a.mp4"), WriteFile("noise.wav", std::string(5000, '\x7f')), 6608, "soundtrack is unreadable"},
        {At("a.mp4"), Tone("fast.wav", 2000000, 1, 0.001), 6608, "the soundtrack's sample rate is outside 1000 to 768000 Hz"},
        {At("a.mp4"), Tone("slow.wav", 5, 1, 3), 6608, "the soundtrack's sample rate is outside 1000 to 768000 Hz"},
        {At("a.unknownextension"), "", 6601, "could not deduce format from extension"},
        {At("no/such/folder/a.mp4"), "", 6601,
         "could not open video file: '" + At("no/such/folder/a.mp4") + "': " + std::strerror(ENOENT)},
        {folder + ".mp4", "", 6601, "could not open video file: '" + folder + ".mp4': " + std::strerror(EISDIR)},
        {fifo + ".mp4", "", 6601, "could not open video file: '" + fifo + ".mp4': not a file"},
        {At("kept.mp4/a.mp4"), "", 6601,
         "could not open video file: '" + At("kept.mp4/a.mp4") + "': " + std::strerror(ENOTDIR)},
        {kept, Tone("mix.wav", 44100, 2, 0.5), 6606, "could not start the sound encoding", true},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        FFMPEGSoundEncoder::SetThreadStarter(f.soundThreadRefused ? RefuseThread : nullptr);
        EXPECT_FALSE(Write(f.path, "Preset|MP4 (MPEG4-AAC)", f.soundtrack, 1));
        FFMPEGSoundEncoder::SetThreadStarter(nullptr);
        EXPECT_EQ(fLastCode, f.code);
        EXPECT_EQ(fLastReason, f.reason);
    }
    EXPECT_EQ(ReadFile(kept), "previous movie");
    // A soundtrack cut short gives the sound it holds.
    const std::string cut = Tone("cut.wav", 44100, 2, 1.0);
    std::filesystem::resize_file(cut, 44 + 4 * 22050);
    EXPECT_TRUE(Write(At("cut.mp4"), "Preset|MP4 (MPEG4-AAC)", cut, 24) && fClosed);
    const std::string sound =
        RunProgram({"ffmpeg", "-v", "error", "-i", At("cut.mp4"), "-f", "s16le", "-ac", "1", "-ar", "1000", "-"});
    const auto loudest = [&](size_t from, size_t to) {
        int largest = 0;
        for (size_t i = from; i + 1 < std::min(to, sound.size()); i += 2)
            largest = std::max(largest, std::abs(int(int16_t(uint8_t(sound[i]) | uint8_t(sound[i + 1]) << 8))));
        return largest;
    };
    EXPECT_GT(loudest(2 * 100, 2 * 400), 5000);  // milliseconds at 1000 Hz, two bytes each
    EXPECT_LT(loudest(2 * 600, 2 * 1000), 100);
    // A full disk while the movie is written: Close reports it and the old movie stays.
    const std::string target = WriteFile("keep.avi", "previous movie");
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 20000;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool opened = Write(target, "Preset|AVI (Raw-PCM)", "", 10);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(opened && fClosed);
    EXPECT_EQ(ReadFile(target), "previous movie");
}

// A name that chooses a container writing its file itself (a picture): the
// picture the name says, put in place only once it is complete, and nothing
// left beside it.
TEST_F(PF_MovieWriterTest, APictureContainerReplacesThePreviousFileOnlyWhenComplete)
{
    const std::string folder = At("pictures");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        const char* name;
        int frames;
        bool completes;
        const char* probed;  // codec, width and height; empty: the previous file stays
    } pictures[] = {
        {"still.png", 1, true, "png,65,49\n"},
        {"still.bmp", 1, true, "bmp,65,49\n"},
        {"two.png", 2, false, ""},  // a second picture has no name of its own
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const std::string target = WriteFile(std::string("pictures/") + picture.name, "previous picture");
        ASSERT_TRUE(Write(target, nullptr, "", picture.frames)) << fLastReason;
        EXPECT_EQ(fClosed, picture.completes);
        if (picture.completes)
            EXPECT_EQ(Probe(target, "v:0", "codec_name,width,height"), picture.probed);
        else
            EXPECT_EQ(ReadFile(target), "previous picture");
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, static_cast<size_t>(&picture - pictures) + 1) << "only the pictures themselves";
    }
}

namespace {

// What the process writes on standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() : fFile(tmpfile()), fSaved(dup(2))
    {
        fflush(stderr);
        dup2(fileno(fFile), 2);
    }
    ~StandardErrorCapture()
    {
        Restore();
        fclose(fFile);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string Text()
    {
        Restore();
        std::string text;
        rewind(fFile);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, fFile)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    void Restore()
    {
        if (fSaved < 0)
            return;
        fflush(stderr);
        dup2(fSaved, 2);
        close(fSaved);
        fSaved = -1;
    }

    FILE* fFile;
    int fSaved;
};

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

// A disk that fills while the movie is written: the writer stops at the first
// packet it cannot write, takes no more frames, and says so once on standard
// error, or not at all when the media log is silent.
TEST_F(PF_MovieWriterTest, AFullDiskStopsTheMovieAtTheFirstFailedWrite)
{
    signal(SIGXFSZ, SIG_IGN);
    for (const auto level : {PF_MediaBaseIO::LogLevel::kErrors, PF_MediaBaseIO::LogLevel::kSilent}) {
        SCOPED_TRACE(static_cast<int>(level));
        PF_MediaBaseIO::SetLogLevel(level);
        PF_MediaBaseIO::RouteLibraryLog();
        PF_BaseImage frame;
        ASSERT_EQ(frame.Initialize(kWidth, kHeight, 32), 0);
        PF_MovieWriter writer;
        const std::string target = At("full.avi");
        ASSERT_TRUE(writer.Open(target.c_str(), 24.0f, 0, &frame, "Preset|AVI (Raw-PCM)"));
        FFMPEGWriter& encoder = *writer.Encoder();
        std::string said;
        {
            StandardErrorCapture capture;
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 100000;
            setrlimit(RLIMIT_FSIZE, &small);
            int failedAt = -1;
            for (int n = 0; n < 60; ++n) {
                Paint(frame, n);
                encoder.AddFrame(&frame);
                if (encoder.Failed() && failedAt < 0)
                    failedAt = n;
            }
            EXPECT_GE(failedAt, 0) << "the limit is reached";
            EXPECT_LT(failedAt, 59);
            EXPECT_FALSE(encoder.AddFrameAt(&frame, 1000));
            EXPECT_FALSE(encoder.Close());
            setrlimit(RLIMIT_FSIZE, &old);
            said = capture.Text();
        }
        EXPECT_NE(access(target.c_str(), F_OK), 0) << "no half-written movie";
        if (level == PF_MediaBaseIO::LogLevel::kSilent)
            EXPECT_EQ(said, "");
        else
            EXPECT_EQ(CountOf(said, "Error while writing output packet"), 1u) << said;
    }
    PF_MediaBaseIO::SetLogLevel(PF_MediaBaseIO::LogLevel::kErrors);
}

// The largest bit rate each MPEG-4 elementary stream descriptor of an MP4 file
// declares, in file order: the encoder's bit rate, or what the track really
// holds when that is more.
std::vector<uint32_t> DeclaredBitRates(const std::string& movie)
{
    std::FILE* file = std::fopen(movie.c_str(), "rb");
    std::string bytes;
    for (int c; file && (c = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<char>(c));
    if (file)
        std::fclose(file);
    std::vector<uint32_t> rates;
    for (size_t at = bytes.find("esds"); at != std::string::npos; at = bytes.find("esds", at + 4)) {
        size_t config = bytes.find('\x04', at + 8);  // the decoder configuration descriptor
        if (config == std::string::npos)
            break;
        do
            ++config;
        while (config < bytes.size() && (static_cast<uint8_t>(bytes[config]) & 0x80));
        const size_t maximum = config + 1 + 2 + 3;  // past its length, object and stream types, buffer size
        if (maximum + 4 > bytes.size())
            break;
        uint32_t rate = 0;
        for (size_t i = 0; i < 4; ++i)
            rate = rate << 8 | static_cast<uint8_t>(bytes[maximum + i]);
        rates.push_back(rate);
    }
    return rates;
}

TEST_F(PF_MovieWriterTest, BitRatesFollowTheFrameSizeTheRateAndTheCodec)
{
    // 5 Mbit/s for 1280 by 720 at 24 frames a second, in proportion, times 3 for
    // MPEG-4 video; the sound always at 128 kbit/s.
    const std::string soundtrack = Tone("mix.wav", 44100, 2, 1.0);
    const struct {
        int width, height;
        float rate;
        uint32_t video;
    } cases[] = {{1280, 720, 24.0f, 15000000}, {640, 360, 12.0f, 1875000}, {16, 16, 2.0f, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        fFrameWidth = c.width;
        fFrameHeight = c.height;
        const std::string movie = At("rate.mp4");
        ASSERT_TRUE(Write(movie, "Preset|MP4 (MPEG4-AAC)", soundtrack, 24, c.rate)) << fLastReason;
        EXPECT_EQ(DeclaredBitRates(movie), (std::vector<uint32_t>{c.video, 128000}));
    }
}

TEST(PF_VideoPresetManagerTest, PresetsByExactNameAndIndex)
{
    EXPECT_EQ(PF_VideoPresetManager::GetPresetID("MP4 (MPEG4-AAC)"), 0);
    EXPECT_EQ(PF_VideoPresetManager::GetPresetID("ASF (MJPEG-PCM)"), 17);
    EXPECT_EQ(PF_VideoPresetManager::GetPresetID("-"), 2);
    EXPECT_EQ(PF_VideoPresetManager::GetPresetID("mp4 (mpeg4-aac)"), -1);
    EXPECT_EQ(PF_VideoPresetManager::GetPresetID(nullptr), -1);
    PF_VideoPreset preset;
    PF_VideoPresetManager::GetPreset(5, &preset);
    EXPECT_STREQ(preset.fName.Buffer(), "MOV (ZadRes alpha-ALAC)");
    EXPECT_STREQ(preset.fExtension.Buffer(), "mov");
    EXPECT_STREQ(preset.fVideoCodec.Buffer(), "prores");
    EXPECT_STREQ(preset.fAudioCodec.Buffer(), "alac");
    PF_VideoPresetManager::GetPreset(4, &preset);
    EXPECT_STREQ(preset.fName.Buffer(), "-");
    EXPECT_STREQ(preset.fExtension.Buffer(), "");
    PF_VideoPresetManager::GetPreset(18, &preset);
    EXPECT_STREQ(preset.fName.Buffer(), "-");
}

TEST(FFMPEGWriterTest, PixelFormatPrefersAlphaThenRGB)
{
    const struct {
        std::vector<int> offered;
        int chosen;
    } cases[] = {
        {{AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA}, AV_PIX_FMT_RGBA},
        {{AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUVA444P10LE}, AV_PIX_FMT_YUVA444P10LE},
        {{AV_PIX_FMT_YUV420P}, AV_PIX_FMT_YUV420P},
        {{AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV444P}, AV_PIX_FMT_BGR24},
    };
    for (auto c : cases) {
        c.offered.push_back(AV_PIX_FMT_NONE);
        EXPECT_EQ(FFMPEGWriter::ChoosePixelFormat(c.offered.data()), c.chosen);
    }
}

}  // namespace
