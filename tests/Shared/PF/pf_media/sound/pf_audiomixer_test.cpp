#include "pf_audiomixer.h"

#include "pf_audioextractor.h"
#include "pf_audiorecorder.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

class PF_AudioMixerTest : public PF_ScratchFolderTest {
protected:
    // A sound whose every sample of channel c is values[c] (or given samples).
    std::unique_ptr<PF_AudioExtractor> Sound(int rate, int channels, const std::vector<float>& samples)
    {
        const std::string path = At("s" + std::to_string(fCount++) + ".wav");
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        return std::make_unique<PF_AudioExtractor>(path.c_str(), false);
    }

    std::unique_ptr<PF_AudioExtractor> Constant(int rate, int channels, float value, int frames = 44100)
    {
        return Sound(rate, channels, std::vector<float>(static_cast<size_t>(frames) * channels, value));
    }

    // `frames` output frames through the callback, as the sound system would ask.
    static std::vector<float> Pull(PF_AudioMixer& mixer, int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2, -9.0f);
        PF_AudioMixer::AudioCallback(nullptr, out.data(), static_cast<unsigned long>(frames), nullptr, 0, &mixer);
        return out;
    }

    int fCount = 0;
};

TEST_F(PF_AudioMixerTest, TracksSumPanAndSpreadOverTheChannels)
{
    const auto half = Constant(44100, 2, 0.5f);
    const auto minusHalf = Constant(44100, 2, -0.5f);
    std::vector<float> stereo(200);
    for (size_t i = 0; i < stereo.size(); i += 2)
        stereo[i] = 0.25f, stereo[i + 1] = -0.125f;
    const auto leftRight = Sound(44100, 2, stereo);
    const auto mono = Constant(44100, 1, 0.3f);
    std::vector<float> six(600);
    for (size_t i = 0; i < six.size(); ++i)
        six[i] = i % 6 == 0 ? 0.7f : 0.1f;
    const auto surround = Sound(44100, 6, six);

    const struct {
        const char* name;
        std::vector<std::pair<const PF_AudioExtractor*, float>> tracks;  // source, pan
        float left, right;
    } cases[] = {
        {"two halves", {{half.get(), 0}, {half.get(), 0}}, 0.75f, 0.75f},
        {"two minus halves", {{minusHalf.get(), 0}, {minusHalf.get(), 0}}, -0.75f, -0.75f},
        {"cancelling", {{half.get(), 0}, {minusHalf.get(), 0}}, 0.0f, 0.0f},
        {"stereo channels", {{leftRight.get(), 0}}, 0.25f, -0.125f},
        {"mono on both", {{mono.get(), 0}}, 0.3f, 0.3f},
        {"six channels play the first", {{surround.get(), 0}}, 0.7f, 0.7f},
        {"pan 1 halves the left", {{half.get(), 1.0f}}, 0.25f, 0.5f},
        {"pan -2 silences the right", {{half.get(), -2.0f}}, 0.5f, 0.0f},
        {"a tiny pan does nothing", {{half.get(), 0.0000005f}}, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_AudioMixer mixer;
        for (const auto& [source, pan] : c.tracks)
            mixer.AddTrack(source, 0, 1.0f, pan, 1.0f, nullptr);
        mixer.Play();
        const std::vector<float> out = Pull(mixer, 10);
        EXPECT_FLOAT_EQ(out[4], c.left);
        EXPECT_FLOAT_EQ(out[5], c.right);
        mixer.fMute = true;
        EXPECT_EQ(Pull(mixer, 1)[0], 0.0f);
    }
}

TEST_F(PF_AudioMixerTest, SpeedsRatesSegmentsAndOffsets)
{
    std::vector<float> ramp(44100 * 3);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 1e6f;  // the sample tells its own index
    const auto sound = Sound(44100, 1, ramp);
    const auto slow = Sound(22050, 1, ramp);

    PF_AudioMixer fast;
    fast.AddTrack(sound.get(), 0, 1.0f, 0, 2.0f, nullptr);
    fast.Play();
    std::vector<float> out = Pull(fast, 4);
    EXPECT_FLOAT_EQ(out[6], 6 / 1e6f);  // speed 2: every other source frame

    PF_AudioMixer half;
    half.AddTrack(slow.get(), 0, 1.0f, 0, 1.0f, nullptr);
    half.Play();
    out = Pull(half, 5);
    EXPECT_EQ(std::vector<float>({out[0], out[2], out[4], out[6], out[8]}),
              std::vector<float>({0, 0, 1 / 1e6f, 1 / 1e6f, 2 / 1e6f}));

    // A segment from 1.0 s for 0.5 s: interleaved mixer samples 88200 up to 132300.
    PF_AudioMixer segment;
    segment.AddTrack(sound.get(), 0, 1.0f, 0, 1.0f, nullptr);
    segment.PlaySegment(1.0f, 0.5f, 1.0f);
    out = Pull(segment, 22050 + 10);
    EXPECT_FLOAT_EQ(out[0], 44100 / 1e6f);
    EXPECT_FLOAT_EQ(out[2 * 22049], (44100 + 22049) / 1e6f);
    EXPECT_EQ(out[2 * 22050], 0.0f);
    EXPECT_EQ(segment.Position(), 132300 + 2 * 10);  // silent frames still advance the position
    EXPECT_FALSE(segment.IsPlaying());

    // A segment shorter than one sample at the start (a preview of the
    // briefest sound) plays nothing and ends.
    const auto loud = Constant(44100, 1, 0.5f);
    PF_AudioMixer brief;
    brief.AddTrack(loud.get(), 0, 1.0f, 0, 1.0f, nullptr);
    brief.PlaySegment(0.0f, 1e-6f, 1.0f);
    out = Pull(brief, 4);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    EXPECT_FALSE(brief.IsPlaying());

    // A track that starts 0.5 s into the mixer's time is silent before it.
    PF_AudioMixer offset;
    offset.AddTrack(sound.get(), 0.5, 1.0f, 0, 1.0f, nullptr);
    offset.Play();
    offset.SetCurTime(0.25f);
    out = Pull(offset, 11026);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2 * 11024], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 11025 + 1], 0.0f);  // source frame 0 is 0 itself
    out = Pull(offset, 2);
    EXPECT_FLOAT_EQ(out[0], 1 / 1e6f);
}

// The main window slows the sound to the pace its frames keep, and puts it
// back to normal when it rebuilds the tracks: a rate set while the mixer plays
// reaches the sound with the next time or track change.
TEST_F(PF_AudioMixerTest, APlaybackRateSetWhilePlayingTakesEffect)
{
    std::vector<float> ramp(44100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 1e6f;  // the sample tells its own index
    const auto sound = Sound(44100, 1, ramp);
    PF_AudioMixer mixer;
    mixer.AddTrack(sound.get(), 0, 1.0f, 0, 1.0f, nullptr);
    mixer.Play();
    Pull(mixer, 100);

    mixer.SetPlaybackRate(0.5);
    mixer.SetCurTime(0.0f);
    std::vector<float> out = Pull(mixer, 6);
    EXPECT_EQ(std::vector<float>({out[0], out[2], out[4], out[6], out[8], out[10]}),
              std::vector<float>({0, 0, 1 / 1e6f, 1 / 1e6f, 2 / 1e6f, 2 / 1e6f}));
    EXPECT_EQ(mixer.Position(), 6);  // half a frame of output time a frame

    mixer.ClearTracks();
    mixer.AddTrack(sound.get(), 0, 1.0f, 0, 1.0f, nullptr);
    mixer.SetPlaybackRate(1.0);
    mixer.CommitTracks();
    const int64_t before = mixer.Position();
    Pull(mixer, 4);
    EXPECT_EQ(mixer.Position(), before + 8);
}

// A time many hours on (a frame near the end of a long document) is past
// every sound; its index must not wrap round into one.
TEST_F(PF_AudioMixerTest, FarTimesAndRunawaySpeedsPlayNothingOfTheSound)
{
    std::vector<float> ramp(44100 * 3);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1) / 1e6f;  // never 0
    const auto sound = Sound(44100, 1, ramp);
    const struct {
        const char* name;
        float seconds, speed;
    } cases[] = {
        {"32-bit index wraps to 19904", 97392.0f, 1.0f},
        {"a frame near the end of the frame range", 2147483646.0f / 24.0f, 1.0f},
        {"a speed beyond every sound", 0.0f, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_AudioMixer mixer;
        mixer.AddTrack(sound.get(), 0, 1.0f, 0, c.speed, nullptr);
        mixer.Play();
        mixer.SetCurTime(c.seconds);
        const std::vector<float> out = Pull(mixer, 64);
        for (size_t i = 2; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
    }
}

// A float file can hold samples that are no number or infinite: they sound as
// silence, and take neither the other tracks nor the sound card with them.
TEST_F(PF_AudioMixerTest, SamplesThatAreNoNumberSoundAsSilence)
{
    std::vector<float> broken(200, 0.25f);
    broken[4] = broken[5] = std::numeric_limits<float>::quiet_NaN();
    broken[8] = std::numeric_limits<float>::infinity();
    broken[11] = -std::numeric_limits<float>::infinity();
    const auto bad = Sound(44100, 2, broken);
    const auto half = Constant(44100, 2, 0.5f);
    PF_AudioMixer mixer;
    mixer.AddTrack(bad.get(), 0, 1.0f, 0, 1.0f, nullptr);
    mixer.AddTrack(half.get(), 0, 1.0f, 0, 1.0f, nullptr);
    mixer.Play();
    const std::vector<float> out = Pull(mixer, 8);
    EXPECT_FLOAT_EQ(out[0], 0.625f);  // 0.25 and 0.5 mixed
    for (size_t i : {4, 5, 8, 11})
        EXPECT_FLOAT_EQ(out[i], 0.5f) << i;
}

TEST_F(PF_AudioMixerTest, TrackChangesFromAnotherThreadAreAdoptedWhole)
{
    const auto a = Constant(44100, 2, 0.25f, 44100 * 5);
    const auto b = Constant(44100, 1, 0.5f, 44100 * 5);
    PF_AudioMixer mixer;
    mixer.AddTrack(a.get(), 0, 1.0f, 0, 1.0f, nullptr);
    mixer.Play();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> out(512);
        while (!done.load()) {
            PF_AudioMixer::AudioCallback(nullptr, out.data(), 256, nullptr, 0, &mixer);
            // Every frame is one of the track sets: a alone, b alone, or a and b.
            for (float v : out)
                ASSERT_TRUE(v == 0.25f || v == 0.5f || v == 0.625f || v == 0.0f) << v;
        }
    });
    for (int i = 0; i < 300; ++i) {
        mixer.ClearTracks();
        if (i % 3 != 1)
            mixer.AddTrack(a.get(), 0, 1.0f, 0, 1.0f, nullptr);
        if (i % 3 != 0)
            mixer.AddTrack(b.get(), 0, 1.0f, 0, 1.0f, nullptr);
        mixer.CommitTracks();
        if (i % 50 == 0)
            mixer.SetCurTime(0.5f);
    }
    done = true;
    audio.join();
}

// An undo may free a sound the moment its tracks are released: a buffer the
// output was mixing from them must have ended by then.
TEST_F(PF_AudioMixerTest, ReleasedTracksAreReadByNoBufferOnceTheReleaseReturns)
{
    const auto sound = Constant(44100, 2, 0.5f, 44100 * 3);
    PF_AudioMixer mixer;
    for (int i = 0; i < PF_AudioMixer::kMaxTracks; ++i)
        mixer.AddTrack(sound.get(), 0, 1.0f, 0, 1.0f, nullptr);
    mixer.Play();
    constexpr int kLongFrames = 100000;  // long enough to be mid-way when the release comes
    std::vector<float> longBuffer(size_t(kLongFrames) * 2);
    std::atomic<bool> started{false}, stop{false};
    std::thread audio([&] {
        started = true;
        PF_AudioMixer::AudioCallback(nullptr, longBuffer.data(), kLongFrames, nullptr, 0, &mixer);
        std::vector<float> out(512);
        while (!stop)
            PF_AudioMixer::AudioCallback(nullptr, out.data(), 256, nullptr, 0, &mixer);
    });
    while (!started)
        std::this_thread::yield();
    mixer.ReleaseTracks();
    const int64_t positionAtReturn = mixer.Position();
    stop = true;
    audio.join();
    if (longBuffer[0] != 0.0f) {  // the long buffer mixed the released tracks
        EXPECT_GE(positionAtReturn, 2 * kLongFrames);
    }
    EXPECT_EQ(Pull(mixer, 4), std::vector<float>(8, 0.0f));
}

TEST(PF_AudioRecorderTest, HoldsAtMost320SecondsAndShowsTheRecording)
{
    PF_AudioRecorder recorder;
    ASSERT_EQ(recorder.Capacity(), 320 * 44100);
    std::vector<float> second(44100, 0.5f);
    // Before a recording starts the callback ignores its input.
    PF_AudioRecorder::AudioCallback(second.data(), nullptr, second.size(), nullptr, 0, &recorder);
    EXPECT_EQ(recorder.RecordedCount(), 0);
    recorder.BeginCapture();
    // The window reads the count while the callback fills the buffer.
    std::thread input([&] {
        for (int s = 0; s < 325; ++s)
            PF_AudioRecorder::AudioCallback(second.data(), nullptr, second.size(), nullptr, 0, &recorder);
    });
    int seen = 0;
    while (seen < recorder.Capacity()) {
        const int count = recorder.RecordedCount();
        ASSERT_GE(count, seen);
        if (count > 0) {
            ASSERT_EQ(recorder.Samples()[count - 1], 0.5f);
        }
        seen = count;
    }
    input.join();
    EXPECT_EQ(recorder.RecordedCount(), 320 * 44100);
    const PF_AudioExtractor* shown = recorder.ShowRecording();
    EXPECT_EQ(shown->fFrames, 320 * 44100);
    EXPECT_FLOAT_EQ(shown->GetRMSAmplitude(10, 1), 0.5f);
    recorder.StopRecording();
    PF_AudioRecorder::AudioCallback(second.data(), nullptr, second.size(), nullptr, 0, &recorder);
    EXPECT_EQ(recorder.RecordedCount(), 320 * 44100);
}

}  // namespace
