#include "pf_audioextractor.h"

#include "media_test_support.h"
#include "pf_renameoverwhenfound.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using media_test::RunProgram;

class PF_AudioExtractorTest : public PF_ScratchFolderTest {
protected:
    // A float WAV of the given interleaved samples.
    std::string Wav(const std::string& name, int rate, int channels, const std::vector<float>& samples)
    {
        const std::string path = At(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr);
        sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        return path;
    }

    static bool HaveSox() { return media_test::HaveProgram("/usr/bin/sox"); }

    // sox's own measurement ("RMS amplitude", "Maximum amplitude") of a file.
    static double SoxStat(const std::string& path, const std::string& field)
    {
        // sox prints its statistics on standard error.
        const std::string text = RunProgram({"sh", "-c", "sox \"$0\" -n stat 2>&1", path});
        const size_t at = text.find(field);
        return at == std::string::npos ? -1 : media_test::Number(text.substr(text.find(':', at) + 1));
    }
};

TEST_F(PF_AudioExtractorTest, TonesMeasureAsSoxMeasuresThem)
{
    if (!HaveSox())
        GTEST_SKIP() << "sox missing";
    const struct {
        const char* name;
        std::vector<std::string> synth;
    } tones[] = {
        {"sine.wav", {"-r", "48000", "-c", "2", "-b", "16", "sine.wav", "synth", "1", "sine", "440", "vol", "0.5"}},
        {"square.flac", {"-r", "22050", "-c", "1", "square.flac", "synth", "1", "square", "100", "vol", "0.25"}},
        {"saw.aiff", {"-r", "44100", "-c", "2", "saw.aiff", "synth", "1", "sawtooth", "50", "vol", "0.8"}},
    };
    for (const auto& tone : tones) {
        SCOPED_TRACE(tone.name);
        std::vector<std::string> arguments = {"sox", "-n"};
        for (const std::string& a : tone.synth)
            arguments.push_back(a == tone.name ? At(a) : a);
        bool made = false;
        RunProgram(arguments, &made);
        ASSERT_TRUE(made);
        const std::string path = At(tone.name);
        PF_AudioExtractor sound(path.c_str(), false);
        ASSERT_NE(sound.fSamples, nullptr);
        // The whole sound but its last sample, as the window rules ask.
        EXPECT_NEAR(sound.GetRMSAmplitude(0, 1.0f), SoxStat(path, "RMS     amplitude"), 0.002);
        const double largest =
            std::max(SoxStat(path, "Maximum amplitude"), -SoxStat(path, "Minimum amplitude"));
        EXPECT_NEAR(sound.GetMaxAmplitude(0, 1.0f), largest, 0.002);
    }
}

TEST_F(PF_AudioExtractorTest, WindowsStartOnFramesAndSkipGlitches)
{
    // Stereo 48 kHz, 2 seconds: the sample's value is its frame index's parity
    // marker on channel 0 and a constant on channel 1.
    std::vector<float> samples(2 * 48000 * 2);
    for (size_t i = 0; i < samples.size(); i += 2) {
        samples[i] = (i / 2) < 48000 ? 0.5f : 0.25f;
        samples[i + 1] = (i / 2) < 48000 ? 0.5f : 0.25f;
    }
    PF_AudioExtractor sound(Wav("two.wav", 48000, 2, samples).c_str(), false);
    ASSERT_EQ(sound.fSampleCount, samples.size());
    EXPECT_EQ(sound.fFrames, 96000);
    EXPECT_FLOAT_EQ(sound.GetRMSAmplitude(1.0f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(sound.GetRMSAmplitude(0.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0.5f, 1.0f), 0.5f);
    EXPECT_EQ(sound.GetRMSAmplitude(0.5f, 0.0f), 0.0f);
    EXPECT_EQ(sound.GetMaxAmplitude(0.5f, 0.0f), 0.0f);
    EXPECT_EQ(sound.GetRMSAmplitude(0.5f, -1.0f), 0.0f);
    EXPECT_EQ(sound.GetMaxAmplitude(0.5f, -1.0f), 0.0f);

    PF_AudioExtractor loud(Wav("loud.wav", 8000, 1, std::vector<float>(8000, 2.0f)).c_str(), false);
    EXPECT_EQ(loud.GetRMSAmplitude(0, 0.5f), 0.0f);
    EXPECT_EQ(loud.GetMaxAmplitude(0, 0.5f), -1000000.0f);

    PF_AudioExtractor none(nullptr, false);
    EXPECT_EQ(none.fSamples, nullptr);
    EXPECT_EQ(none.GetRMSAmplitude(0, 1), 0.0f);
    EXPECT_FALSE(none.ExportWAVFile(At("none.wav").c_str(), false));
    PF_AudioExtractor empty("", false);
    EXPECT_EQ(empty.fSamples, nullptr);
    PF_AudioExtractor noise(WriteFile("noise.wav", "RIFF\x10\0\0\0WAVEjunkjunk").c_str(), false);
    EXPECT_EQ(noise.fSamples, nullptr);
}

// Times come from scripts and can be anything: a window reaching before the
// sound or past a sample count starts at the first sample or ends at the last.
TEST_F(PF_AudioExtractorTest, WindowsBeyondTheSoundStopAtItsEnds)
{
    // Stereo 48 kHz: 0.5 for the first second, 0.25 for the second.
    std::vector<float> samples(2 * 48000 * 2, 0.5f);
    std::fill(samples.begin() + 2 * 48000, samples.end(), 0.25f);
    PF_AudioExtractor sound(Wav("two.wav", 48000, 2, samples).c_str(), false);
    ASSERT_EQ(sound.fSampleCount, samples.size());
    const float kNaN = std::nanf("");
    const struct {
        float start, duration;
        float max, rms;
    } kCases[] = {
        {-1.0f, 1.5f, 0.5f, 0.5f},    // the first half second
        {1.5f, 1e30f, 0.25f, 0.25f},  // from 1.5 seconds to the end
        {-1e30f, 2e30f, 0.5f, std::sqrt((0.25f + 0.0625f) / 2)},
        {3.0f, 1.0f, 0.0f, 0.0f},     // after the end: the last sample only, which no window holds
        {kNaN, 1.0f, 0.0f, 0.0f},
        {0.0f, kNaN, 0.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.duration);
        EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(c.start, c.duration), c.max);
        EXPECT_NEAR(sound.GetRMSAmplitude(c.start, c.duration), c.rms, 1e-4);
    }
}

// Only the sound's very last sample is outside every window: a window running
// to the end still holds the first channel of the last frame.
TEST_F(PF_AudioExtractorTest, AWindowToTheEndHoldsTheLastFramesFirstChannel)
{
    PF_AudioExtractor sound(Wav("end.wav", 100, 2, {0.1f, 0.1f, 0.1f, 0.1f, 0.9f, 0.7f}).c_str(), false);
    ASSERT_EQ(sound.fSampleCount, 6u);
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0.0f, 1.0f), 0.9f);
    EXPECT_NEAR(sound.GetRMSAmplitude(0.0f, 1.0f), std::sqrt((4 * 0.01f + 0.81f) / 5), 1e-6);
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0.01f, 1.0f), 0.9f);  // from the second frame
}

TEST_F(PF_AudioExtractorTest, ReverseSwapsWholeFrames)
{
    const std::vector<float> frames = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
    PF_AudioExtractor reversed(Wav("abc.wav", 8000, 2, frames).c_str(), true);
    ASSERT_EQ(reversed.fSampleCount, 6u);
    const float expected[] = {0.3f, -0.3f, 0.2f, -0.2f, 0.1f, -0.1f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(reversed.fSamples[i], expected[i]);
}

TEST_F(PF_AudioExtractorTest, A_ShortReadCountsOnlyTheFramesThatCame)
{
    // A WAV whose data chunk claims more bytes than the file holds.
    const std::string path = Wav("cut.wav", 8000, 1, std::vector<float>(8000, 0.5f));
    std::string bytes = ReadFile(path);
    bytes.resize(bytes.size() - 4000 * 4);
    const std::string cut = WriteFile("cut2.wav", bytes);
    PF_AudioExtractor sound(cut.c_str(), false);
    ASSERT_NE(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fFramesRead, static_cast<int64_t>(sound.fSampleCount));
    EXPECT_LE(sound.fSampleCount, 4000u);
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0, 10), 0.5f);
}

// A recorder that stops before it writes the header's sizes leaves a WAV that
// claims no data: its samples are still read, as FFmpeg reads them.
TEST_F(PF_AudioExtractorTest, AWavWhoseHeaderSizesWereNeverWrittenHoldsItsSamples)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string wav = "RIFF" + le(0, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
                      le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(0, 4);
    for (int i = 0; i < 4000; ++i)
        wav += le(static_cast<uint32_t>(static_cast<int16_t>((i % 100 - 50) * 300)), 2);
    const std::string path = WriteFile("unfinished.wav", wav);
    bool decoded = false;
    const std::string reference = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-"}, &decoded);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(reference.size(), 4000u * sizeof(float));
    std::vector<float> expected(4000);
    std::memcpy(expected.data(), reference.data(), reference.size());
    const PF_AudioExtractor sound(path.c_str(), false);
    ASSERT_NE(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fChannels, 1);
    EXPECT_EQ(sound.fSampleRate, 8000);
    ASSERT_EQ(sound.fSampleCount, 4000u);
    double largest = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        largest = std::max(largest, std::fabs(double(sound.fSamples[i]) - expected[i]));
    EXPECT_LT(largest, 1e-4);
}

// An MP3 that changes from mono to stereo part way is read to its end, as
// FFmpeg reads it, not only up to the change.
TEST_F(PF_AudioExtractorTest, AnMp3ThatChangesItsChannelsMidwayIsReadWhole)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    std::string joined;
    for (const auto& [name, seconds, channels] : {std::tuple{"mono.mp3", "1", "1"}, {"stereo.mp3", "2", "2"}}) {
        bool made = false;
        RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                    seconds, "-ac", channels, "-c:a", "libmp3lame", "-write_xing", "0", At(name)},
                   &made);
        ASSERT_TRUE(made);
        joined += ReadFile(At(name));
    }
    const std::string path = WriteFile("changing.mp3", joined);
    const std::string reference = RunProgram({"ffmpeg", "-v", "quiet", "-i", path, "-ac", "1", "-f", "f32le", "-"});
    const PF_AudioExtractor sound(path.c_str(), false);
    ASSERT_NE(sound.fSamples, nullptr);
    ASSERT_EQ(sound.fChannels, 1);
    EXPECT_NEAR(double(sound.fFrames) / 44100, double(reference.size() / sizeof(float)) / 44100, 0.05);
    EXPECT_GT(double(sound.fFrames) / 44100, 2.9) << "the stereo part after the change is kept";
}

// What is no sound file gives no samples, and neither blocks nor fails.
TEST_F(PF_AudioExtractorTest, WhatIsNoSoundFileGivesNoSamples)
{
    const std::string fifo = At("sound.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = At("sound.wav");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string header = ReadFile(Wav("header.wav", 8000, 2, {})).substr(0, 30);
    const std::string noise = WriteFile("noise.mp3", std::string(9000, 'Z'));
    for (const std::string& path : {fifo, folder, WriteFile("empty.wav", ""), noise, WriteFile("half.wav", header)}) {
        SCOPED_TRACE(path);
        PF_AudioExtractor sound(path.c_str(), true);
        EXPECT_EQ(sound.fSamples, nullptr);
        EXPECT_EQ(sound.fSampleCount, 0u);
        EXPECT_EQ(sound.GetRMSAmplitude(0, 1), 0.0f);
        EXPECT_FALSE(sound.ExportWAVFile(At("out.wav").c_str(), true));
    }
}

// The sound read is the file that was found at the path, not one renamed over
// it the moment after.
TEST_F(PF_AudioExtractorTest, ASoundRenamedOverThePathWhileItOpensIsNotRead)
{
    const std::string path = Wav("found.wav", 8000, 1, std::vector<float>(800, 0.25f));
    const std::string other = Wav("other.wav", 8000, 1, std::vector<float>(3000, 0.75f));
    const PF_RenameOverWhenFound swap(other, path);
    PF_AudioExtractor sound(path.c_str(), false);
    ASSERT_NE(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fSampleCount, 800u);
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0, 10), 0.25f);
}

TEST_F(PF_AudioExtractorTest, MoviesAndCompressedSoundDecodeThroughFfmpeg)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const std::string movie = At("tone.mp4");
    bool made = false;
    RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=25:duration=1", "-f", "lavfi",
                "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "mpeg4", "-c:a", "aac", "-ac", "2",
                movie},
               &made);
    ASSERT_TRUE(made);
    PF_AudioExtractor sound(movie.c_str(), false);
    ASSERT_NE(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fChannels, 2);
    EXPECT_EQ(sound.fSampleRate, 44100);
    EXPECT_EQ(sound.fFormat, 6);
    EXPECT_NEAR(static_cast<double>(sound.fFrames) / 44100, 1.0, 0.05);
    if (HaveSox()) {
        const std::string decoded = At("decoded.wav");
        RunProgram({"ffmpeg", "-v", "error", "-i", movie, "-vn", "-c:a", "pcm_f32le", decoded});
        EXPECT_NEAR(sound.GetRMSAmplitude(0, 10), SoxStat(decoded, "RMS     amplitude"), 0.001);
    }
}

// A stopped read, through either decoder, leaves no samples; a flag left
// clear reads the whole sound.
TEST_F(PF_AudioExtractorTest, AStoppedReadLeavesNoSamples)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const std::string wav = Wav("tone.wav", 8000, 1, std::vector<float>(8000, 0.25f));
    const std::string compressed = At("tone.m4a");
    bool made = false;
    RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1",
                "-c:a", "aac", compressed},
               &made);
    ASSERT_TRUE(made);
    for (const std::string& path : {wav, compressed}) {
        SCOPED_TRACE(path);
        std::atomic<bool> stop{false};
        const PF_AudioExtractor whole(path.c_str(), false, &stop);
        EXPECT_NEAR(static_cast<double>(whole.fFrames) / 8000, 1.0, 0.05);
        stop.store(true);
        const PF_AudioExtractor stopped(path.c_str(), true, &stop);
        EXPECT_EQ(stopped.fSamples, nullptr);
        EXPECT_EQ(stopped.fSampleCount, 0u);
        EXPECT_EQ(stopped.fFrames, 0);
    }
}

TEST_F(PF_AudioExtractorTest, UpsampledExportIsStereo44100WithPadding)
{
    std::vector<float> ramp(22050);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.5f * std::sin(float(i) * 0.01f);
    PF_AudioExtractor sound(Wav("mono.wav", 22050, 1, ramp).c_str(), false);
    const std::string out = At("up.wav");
    ASSERT_TRUE(sound.ExportWAVFile(out.c_str(), true));
    if (HaveSox()) {
        EXPECT_EQ(RunProgram({"soxi", "-r", out}), "44100\n");
        EXPECT_EQ(RunProgram({"soxi", "-c", out}), "2\n");
        EXPECT_EQ(RunProgram({"soxi", "-s", out}), "45938\n");  // 44100 x (1 + 1/24), the half rounded up
        EXPECT_EQ(RunProgram({"soxi", "-b", out}), "16\n");
    }
    PF_AudioExtractor back(out.c_str(), false);
    ASSERT_EQ(back.fFrames, 45938);
    for (int64_t i = 0; i < back.fFrames; ++i) {
        ASSERT_EQ(back.fSamples[2 * i], back.fSamples[2 * i + 1]) << i;
        if (i >= 44100) {
            ASSERT_EQ(back.fSamples[2 * i], 0.0f) << i;
        }
    }
    // Source frame k plays for output frames 2k and 2k + 1.
    EXPECT_NEAR(back.fSamples[2 * 1001], ramp[500], 1.0 / 16384);

    // The plain export keeps rate and channels.
    const std::string plain = At("plain.wav");
    ASSERT_TRUE(sound.ExportWAVFile(plain.c_str(), false));
    PF_AudioExtractor again(plain.c_str(), false);
    EXPECT_EQ(again.fSampleRate, 22050);
    EXPECT_EQ(again.fChannels, 1);
    EXPECT_EQ(again.fFrames, 22050);
}

TEST_F(PF_AudioExtractorTest, FailedExportLeavesThePreviousFile)
{
    PF_AudioExtractor sound(Wav("src.wav", 8000, 1, std::vector<float>(8000, 0.25f)).c_str(), false);
    const std::string target = WriteFile("keep.wav", "previous contents");
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = sound.ExportWAVFile(target.c_str(), false);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(target), "previous contents");
    EXPECT_FALSE(sound.ExportWAVFile(At("no/such/folder/x.wav").c_str(), false));
    // Samples without a rate or channels time nothing: neither export writes.
    std::vector<float> lent(100, 0.5f);
    for (const auto& [rate, channels] : {std::pair{0, 1}, std::pair{-22050, 1}, std::pair{22050, 0}}) {
        PF_AudioExtractor unrated(nullptr, false);
        unrated.fSampleRate = rate;
        unrated.fChannels = channels;
        unrated.fFrames = unrated.fFramesRead = 100;
        unrated.LendSamples(lent.data(), 100);
        for (const bool upsample : {false, true}) {
            EXPECT_FALSE(unrated.ExportWAVFile(target.c_str(), upsample)) << rate << " " << channels;
            EXPECT_EQ(ReadFile(target), "previous contents");
        }
        unrated.LendSamples(nullptr, 0);
    }
}

// Compressed silence stands for far more sound than its bytes: minutes of 7.1
// sound are read only up to the sample limit, whichever decoder reads them, and
// in the memory the limit takes instead of the gigabytes the whole sound would.
TEST_F(PF_AudioExtractorTest, CompressedSilenceIsReadOnlyUpToTheSampleLimit)
{
    constexpr int64_t kLimitFrames = PF_AudioExtractor::kMaxSamples / 8;
    const char* const kFixtures[] = {
        "silent-7.1.flac",      // 15,360,000 frames, through libsndfile
        "silent-7.1-flac.mka",  // 48,000,000 frames, through FFmpeg
    };
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        const std::string path = media_test::SoundFixture(fixture);
        EXPECT_EQ(media_test::RunWithinMemory(rlim_t(1280) << 20, [&] {
                      PF_AudioExtractor sound(path.c_str(), false);
                      return sound.fChannels == 8 && sound.fFrames == kLimitFrames &&
                             sound.fFramesRead == kLimitFrames &&
                             sound.fSampleCount == uint32_t(PF_AudioExtractor::kMaxSamples) && sound.fSamples &&
                             sound.GetMaxAmplitude(0, 1000) == 0.0f;
                  }),
                  0);
    }
}

}  // namespace
