// Sounds extracted and played through the media plug-in. This suite runs in a
// process of its own whose sound system plays into ALSA's null device, so that
// playback needs no sound card.
#include "bsoundcoreaudio.h"
#include "gvavfoundation.h"
#include "gvcoreaudiostream.h"
#include "gvsoundoutput.h"
#include "gvavfoundation_test_support.h"
#include "pf_audiosession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using plugin_test::Ffmpeg;

// Before anything starts the sound system: ALSA reads ~/.asoundrc once, when
// PortAudio starts, so the process gets a home whose default device is null.
const bool gNullDevice = [] {
    static plugin_test::ScratchFolder home;
    std::ofstream(home / ".asoundrc") << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    setenv("HOME", home.Path().c_str(), 1);
    return true;
}();

// An output the test drives by hand: it pulls when told to and reports the end
// the way the sound system does.
class ManualOutput : public GVSoundOutput {
public:
    bool Start(int channels, int sampleRate, PullFunction pull, FinishedFunction finished, void* owner) override
    {
        sLast = this;
        fChannels = channels;
        fRate = sampleRate;
        fPull = pull;
        fFinished = finished;
        fOwner = owner;
        return true;
    }
    void Stop() override { fPull = nullptr; }
    // Pulls `frames` frames; true while the sound goes on.
    bool Pump(unsigned long frames)
    {
        std::vector<int16_t> buffer(frames * fChannels);
        const long given = fPull ? fPull(fOwner, buffer.data(), frames) : 0;
        fPulled.insert(fPulled.end(), buffer.begin(), buffer.begin() + std::max(given, 0L) * fChannels);
        if (given < static_cast<long>(frames) && fFinished && !fEnded) {
            fEnded = true;
            fFinished(fOwner);
        }
        return !fEnded;
    }
    static std::unique_ptr<GVSoundOutput> Make() { return std::make_unique<ManualOutput>(); }

    static inline ManualOutput* sLast = nullptr;
    int fChannels = 0;
    int fRate = 0;
    PullFunction fPull = nullptr;
    FinishedFunction fFinished = nullptr;
    void* fOwner = nullptr;
    bool fEnded = false;
    std::vector<int16_t> fPulled;
};

class BSoundTest : public plugin_test::FixtureSuite<BSoundTest> {
protected:
    static void SetUpTestSuite()
    {
        // 20 seconds of a stereo 16-bit 44100 Hz ramp whose left sample is its frame number modulo 32768.
        MakeFixtures([](const plugin_test::ScratchFolder& scratch) {
            return Ffmpeg({"-f", "lavfi", "-i", "aevalsrc=exprs='mod(n,32768)/32768|-0.5':sample_rate=44100:d=20",
                        "-c:a", "pcm_s16le", scratch / "ramp.wav"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:d=2", "-ac", "6", "-c:a",
                        "pcm_s24le", scratch / "six.wav"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:d=2", "-c:a", "aac",
                        scratch / "tone.m4a"}) &&
                Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:d=1", "-c:a", "pcm_u8",
                        scratch / "eight.wav"});
        });
    }
    void SetUp() override
    {
        FixtureSuite::SetUp();
        GVSoundOutput::SetFactoryForTesting(&ManualOutput::Make);
    }
    void TearDown() override { GVSoundOutput::SetFactoryForTesting(nullptr); }
};

TEST_F(BSoundTest, LoopsFollowVideoFramesAtTheSoundsRate)
{
    BSoundCoreAudio sound((*sScratch / "ramp.wav").c_str());
    ASSERT_TRUE(sound.IsValid());
    EXPECT_EQ(sound.TotalSampleFrames(), 20 * 44100);
    struct Case {
        int first, last, loopStart, loopEnd;
    };
    // Frames at the ends of the int range stop at the sound's ends instead of wrapping.
    const Case cases[] = {{1, 1, 1, 1471},         {5, 3, 1, 1470},         {2, 4, 1471, 5881},
                          {0, 600, 1, 20 * 44100}, {INT_MIN, INT_MAX, 1, 20 * 44100},
                          {INT_MAX, INT_MAX, 1, 1470}, {INT_MIN, INT_MIN, 1, 1470}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        sound.ChangeLoop(c.first, c.last);
        EXPECT_EQ(sound.LoopStart(), c.loopStart);
        EXPECT_EQ(sound.LoopEnd(), c.loopEnd);
    }
    sound.SetLength(sound.LengthInFrames());
    sound.SetTimeCodes();
    EXPECT_EQ(sound.LengthInFrames(), 600);
    EXPECT_EQ(sound.EndCode().frameNumber, 599);
    EXPECT_EQ(sound.EndCode().seconds, 19);
    EXPECT_EQ(sound.EndCode().frames, 29);
}

TEST_F(BSoundTest, PreparedSamplesAreReusedInsideTheirRange)
{
    BSoundCoreAudio sound((*sScratch / "ramp.wav").c_str());
    ASSERT_TRUE(sound.IsValid());
    EXPECT_EQ(sound.PrepareSamples(100, 199), 147000);
    const uint8_t* first = sound.PreparedSamples();
    EXPECT_EQ(sound.SampleReads(), 1);
    EXPECT_EQ(sound.PrepareSamples(150, 160), 16170);
    EXPECT_EQ(sound.SampleReads(), 1) << "read nothing";
    EXPECT_EQ(sound.PreparedSamples() - first, 73500 * 4);
    // The samples are the file's: the left channel counts frames.
    const auto* samples = reinterpret_cast<const int16_t*>(sound.PreparedSamples());
    EXPECT_EQ(samples[0], 220500 % 32768);
    EXPECT_EQ(samples[2], 220501 % 32768);
    EXPECT_EQ(samples[1], -16384);
    // At or past the last sample frame: nothing, and the buffer goes.
    EXPECT_EQ(sound.PrepareSamples(600, 700), 0);
    EXPECT_EQ(sound.PreparedSamples(), nullptr);
    EXPECT_EQ(sound.PrepareSamples(INT_MAX, INT_MAX), 0);
    EXPECT_EQ(sound.PrepareSamples(INT_MIN, 10), 0);
    EXPECT_EQ(sound.PrepareSamples(599, INT_MAX), 1470) << "the range stops at the last sample frame";
}

TEST_F(BSoundTest, OtherFormatsAreExtractedAs16BitAt44100WithAtMostTwoChannels)
{
    struct Case {
        const char* name;
        int channels;
        double seconds;
    };
    const Case cases[] = {{"six.wav", 2, 2.0}, {"tone.m4a", 1, 2.0}, {"eight.wav", 1, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = *sScratch / c.name;
        BSoundCoreAudio sound(path.c_str());
        ASSERT_TRUE(sound.IsValid());
        EXPECT_EQ(sound.SampleRate(), 44100.0f);
        EXPECT_EQ(sound.BytesPerSample(), 2);
        EXPECT_TRUE(sound.IsSigned());
        EXPECT_EQ(sound.Channels(), c.channels);
        // Compressed sound keeps its encoder's lead-in and padding: a few thousand frames.
        EXPECT_NEAR(sound.TotalSampleFrames(), c.seconds * 44100, 0.05 * 44100);
        // Against ffmpeg's own conversion of the same file: the same level and pitch.
        const std::vector<int16_t> reference = plugin_test::ReferenceSound(path, 44100, c.channels);
        auto measure = [&](const std::vector<int16_t>& samples, double* level, int* crossings) {
            *level = 0;
            *crossings = 0;
            const size_t first = 8192 * c.channels, end = samples.size() - 8192 * c.channels;
            for (size_t i = first; i < end; i += c.channels) {
                *level += std::abs(double(samples[i]));
                *crossings += (samples[i] < 0) != (samples[i + c.channels] < 0);
            }
            *level /= double(end - first) / c.channels;
        };
        double ourLevel, referenceLevel;
        int ourCrossings, referenceCrossings;
        measure(sound.Samples(), &ourLevel, &ourCrossings);
        measure(reference, &referenceLevel, &referenceCrossings);
        EXPECT_NEAR(ourLevel, referenceLevel, 0.05 * referenceLevel);
        EXPECT_NEAR(ourCrossings, referenceCrossings, 0.05 * referenceCrossings);
    }
    for (const char* bad : {"", "garbage"}) {
        const std::string path = *sScratch / (std::string("bad") + bad + ".wav");
        plugin_test::WriteBytes(path, bad);
        EXPECT_FALSE(BSoundCoreAudio(path.c_str()).IsValid());
    }
    EXPECT_FALSE(BSoundCoreAudio(nullptr).IsValid());
}

// A count of channels without a standard layout gives nothing to mix down by:
// the first two are kept as left and right, as ffmpeg picks them, instead of the
// sound not opening at all; whichever decoder reads it (libsndfile reads the
// WAVE files, FFmpeg the Matroska one).
TEST_F(BSoundTest, SoundOfChannelsWithoutALayoutKeepsItsFirstTwo)
{
    struct Case {
        int channels;
        const char* extension;
    };
    for (const Case& c : {Case{9, ".wav"}, Case{13, ".wav"}, Case{9, ".mka"}}) {
        const int channels = c.channels;
        SCOPED_TRACE(testing::Message() << channels << c.extension);
        // A tone of its own in each channel, each a little louder than the one before.
        std::string exprs;
        for (int channel = 0; channel < channels; ++channel)
            exprs += (channel ? "|" : "") + std::to_string(channel + 1) + "/20*sin(2*PI*" +
                     std::to_string(200 + 50 * channel) + "*t)";
        const std::string path = *sScratch / ("many" + std::to_string(channels) + c.extension);
        ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "aevalsrc=exprs='" + exprs + "':sample_rate=44100:d=1", "-c:a",
                            "pcm_s16le", path}));
        BSoundCoreAudio sound(path.c_str());
        ASSERT_TRUE(sound.IsValid());
        EXPECT_EQ(sound.Channels(), 2);
        const std::string raw = media_test::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-af",
                                                        "pan=stereo|c0=c0|c1=c1", "-f", "s16le", "-"});
        ASSERT_EQ(raw.size(), size_t(44100) * 2 * 2);
        ASSERT_EQ(sound.Samples().size(), size_t(44100) * 2);
        const auto* reference = reinterpret_cast<const int16_t*>(raw.data());
        int worst = 0;
        for (size_t i = 0; i < sound.Samples().size(); ++i)
            worst = std::max(worst, std::abs(int(sound.Samples()[i]) - int(reference[i])));
        EXPECT_LE(worst, 1);
    }
}

// Compressed silence that decodes to gigabytes is converted a piece at a time:
// its 1000 seconds of 7.1 sound are kept as stereo at 44100 Hz in the memory that
// takes, not in that of the whole decode.
TEST_F(BSoundTest, CompressedSilenceIsConvertedWithoutHoldingItsWholeDecode)
{
    const std::string path = media_test::SoundFixture("silent-7.1-flac.mka");
    EXPECT_EQ(media_test::RunWithinMemory(rlim_t(1280) << 20,
                                          [&] {
                                              BSoundCoreAudio sound(path.c_str());
                                              return sound.IsValid() && sound.Channels() == 2 &&
                                                     std::abs(sound.TotalSampleFrames() - 1000 * 44100) < 44100;
                                          }),
              0);
}

TEST_F(BSoundTest, PlayingTakesTheLoopAndStopsAtItsEnd)
{
    BSoundCoreAudio sound((*sScratch / "ramp.wav").c_str());
    ASSERT_TRUE(sound.IsValid());
    sound.ChangeLoop(3, 4);  // sample frames 2941 to 5881
    sound.Play(0);
    ManualOutput* output = ManualOutput::sLast;
    ASSERT_EQ(sound.Queue(), output);
    EXPECT_EQ(output->fRate, 44100);
    EXPECT_EQ(sound.CurrentPacket(), 2940);
    EXPECT_EQ(sound.EndPacket(), 5880);
    // Playing while playing does nothing.
    sound.Play(0);
    EXPECT_EQ(sound.Queue(), output);
    // Extracting samples meanwhile leaves the playing position alone.
    while (output->Pump(1000)) {
        EXPECT_GT(sound.PrepareSamples(500, 510), 0);
        EXPECT_TRUE(sound.IsPlaying() || output->fEnded);
    }
    EXPECT_EQ(output->fPulled.size(), 2940u * 2);
    EXPECT_EQ(output->fPulled[0], 2940);
    EXPECT_EQ(output->fPulled[2 * 2939], 5879);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_TRUE(sound.StopIfSoundFinished());
    EXPECT_EQ(sound.Queue(), nullptr);
    // Stop, then Play, starts again from the loop start.
    sound.Play(100);
    EXPECT_EQ(sound.EndPacket(), 5980);
    sound.Stop();
    EXPECT_EQ(sound.Queue(), nullptr);
}

TEST_F(BSoundTest, ScrubBlipsPlayAFrameUnlessSilencedOrOutside)
{
    BSoundCoreAudio sound((*sScratch / "ramp.wav").c_str());
    sound.SetLength(sound.LengthInFrames());
    sound.SetTimeCodes();
    sound.SetSilenced(true);
    EXPECT_EQ(sound.PlayScrubBlip(10, 0), 0);
    EXPECT_EQ(sound.Queue(), nullptr);
    sound.SetSilenced(false);
    EXPECT_EQ(sound.PlayScrubBlip(-1, 0), 0);
    EXPECT_EQ(sound.PlayScrubBlip(600, 0), 0);
    EXPECT_EQ(sound.Queue(), nullptr);
    EXPECT_EQ(sound.PlayScrubBlip(10, 0), 10);
    ASSERT_NE(sound.Queue(), nullptr);
    EXPECT_EQ(sound.CurrentPacket(), 14700);
    EXPECT_EQ(sound.EndPacket(), 14700 + 3 * 1470);
}

TEST_F(BSoundTest, StreamsReadAndPlayInSampleFrames)
{
    GVCoreAudioStream stream;
    std::vector<int16_t> buffer(2000, 7);
    EXPECT_EQ(stream.ReadAudioSamples(0, 99, buffer.data()), 0) << "no sound";
    stream.SetSound(std::make_unique<BSoundCoreAudio>((*sScratch / "ramp.wav").c_str()));
    // Frames 2000 to 2099 lie in video frame 1, whose samples start at 1470:
    // the range's own samples come, not those from the video frame's start.
    EXPECT_EQ(stream.ReadAudioSamples(2000, 2099, buffer.data()), 400);
    EXPECT_EQ(buffer[0], 2000);
    EXPECT_EQ(buffer[99 * 2], 2099);
    EXPECT_EQ(buffer[100 * 2], 7) << "nothing past the range";
    // Ranges read one after another join without repeating a sample.
    for (long at = 0; at < 3000; at += 500) {
        ASSERT_EQ(stream.ReadAudioSamples(at, at + 499, buffer.data()), 2000);
        EXPECT_EQ(buffer[0], at);
        EXPECT_EQ(buffer[499 * 2], at + 499);
    }
    // One that begins before the sound is silent up to the sound's start.
    EXPECT_EQ(stream.ReadAudioSamples(-10, 9, buffer.data()), 80);
    EXPECT_EQ(buffer[9 * 2 + 1], 0);
    EXPECT_EQ(buffer[10 * 2 + 1], -16384);
    EXPECT_EQ(buffer[19 * 2], 9);
    stream.Play(1470, 2939);
    auto* sound = static_cast<BSoundCoreAudio*>(stream.Sound());
    EXPECT_EQ(sound->LoopStart(), 1471);
    EXPECT_EQ(sound->LoopEnd(), 4411);
    stream.Stop();
    EXPECT_EQ(sound->Queue(), nullptr);
    // Ranges at the ends of the number range: one whose size wraps is refused
    // untouched, one past the sound plays a frame from its start.
    EXPECT_EQ(stream.ReadAudioSamples(LONG_MIN, LONG_MAX, buffer.data()), 0);
    EXPECT_EQ(buffer[19 * 2], 9);
    // Sample frames before the sound are silence, not its first frame.
    EXPECT_EQ(stream.ReadAudioSamples(-1000, -1, buffer.data()), 0);
    EXPECT_EQ(buffer[0], 0);
    stream.Play(ULONG_MAX - 5, ULONG_MAX);
    EXPECT_EQ(sound->LoopStart(), 1);
    EXPECT_EQ(sound->LoopEnd(), 1470);
    stream.Stop();
}

// A mono 16-bit 44100 Hz sound held in memory whose sample is its frame number
// modulo 32768: long sounds without a long file.
class RampSound : public BSound {
public:
    explicit RampSound(int frames) : fRamp(size_t(frames))
    {
        for (int i = 0; i < frames; ++i)
            fRamp[size_t(i)] = static_cast<int16_t>(i % 32768);
        fSampleRate = 44100.0f;
        fChannels = 1;
        fBytesPerSample = 2;
        fTotalSampleFrames = frames;
        fValid = true;
    }
    void Play(int) override {}
    void Stop() override {}

protected:
    const uint8_t* SampleFrames(int* frames) const override
    {
        *frames = static_cast<int>(fRamp.size());
        return reinterpret_cast<const uint8_t*>(fRamp.data());
    }

private:
    std::vector<int16_t> fRamp;
};

TEST_F(BSoundTest, ReadsMinutesIntoASoundKeepEverySampleOfTheirRange)
{
    // From about three and a half minutes on, video frame starts such as 6092's
    // lie beyond what single precision tells apart.
    constexpr int kFirstVideoFrame = 6080, kLastVideoFrame = 6200;
    GVCoreAudioStream stream;
    stream.SetSound(std::make_unique<RampSound>((kLastVideoFrame + 1) * 1470));
    std::vector<int16_t> buffer(1470);
    for (int frame = kFirstVideoFrame; frame < kLastVideoFrame; ++frame) {
        SCOPED_TRACE(frame);
        const long first = long(frame) * 1470;
        ASSERT_EQ(stream.ReadAudioSamples(first, first + 1469, buffer.data()), 1470 * 2);
        ASSERT_EQ(buffer.front(), first % 32768);
        ASSERT_EQ(buffer.back(), (first + 1469) % 32768);
    }
}

TEST_F(BSoundTest, PlaybackOnTheNullDeviceStopsAtTheEndOfItsRange)
{
    ASSERT_TRUE(gNullDevice);
    GVSoundOutput::SetFactoryForTesting(nullptr);
    if (!PF_AudioSession::Start())
        GTEST_SKIP() << "no sound system";
    BSoundCoreAudio sound((*sScratch / "ramp.wav").c_str());
    sound.ChangeLoop(1, 3);  // a tenth of a second
    sound.Play(0);
    ASSERT_NE(sound.Queue(), nullptr) << "the null device opens";
    // The null device plays in real time or faster; a generous bound only guards a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sound.IsPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.CurrentPacket(), sound.EndPacket());
    EXPECT_TRUE(sound.StopIfSoundFinished());
}

}  // namespace
