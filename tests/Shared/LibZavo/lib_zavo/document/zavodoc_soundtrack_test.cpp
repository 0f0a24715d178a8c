// The soundtrack: gathering the sound layers, mixing them into WAV and Ogg files,
// the temporary mixes of movie export, and what a failed write leaves.
#include "filesizelimit.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "pf_error.h"
#include "pf_mixsoundtrack.h"
#include "soundtracktestsupport.h"
#include "zavosoundtrackmixer.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

using namespace soundtrack_test;

namespace {

class SoundtrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!media_test::HaveProgram("/usr/bin/ffprobe"))
            GTEST_SKIP() << "ffprobe is not installed";
        std::string pattern = (std::filesystem::temp_directory_path() / "soundtrack-XXXXXX").string();
        fFolder = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        if (!fFolder.empty())
            std::filesystem::remove_all(fFolder);
    }
    std::string File(const std::string& name) const { return fFolder + "/" + name; }

    // The output's samples at one frame, in 16-bit units.
    std::vector<long> At(const std::string& path, long frame) { return ReadSound(path, 0, 1, {frame}).samples[0]; }

    std::string fFolder;
    ZavoDoc fDoc;
};

constexpr int kWAV = ZavoDoc::kSoundtrackWAV;
constexpr int kOgg = ZavoDoc::kSoundtrackOggVorbis;
constexpr long kSteady = 20000;  // an output frame well inside a two-second mix of 1 to 48

}  // namespace

// The issue's example: a 1 kHz tone from frame 1 to 48 at 24 frames a second.
TEST_F(SoundtrackTest, AToneBecomesAStereoWavOfTheRangeAndOneFrameMore)
{
    const std::string tone = MakeSound(File("tone.wav"), 44100, 1, 3.0, {"sine", "1000", "0.5"});
    AddSound(fDoc, tone);
    ASSERT_EQ(fDoc.Fps(), 24.0f);
    const std::string out = File("mix.wav");
    ASSERT_TRUE(fDoc.ExportSoundtrack(out.c_str(), 1, 48, 0, 44100));

    EXPECT_EQ(Probe(out, "codec_name"), "pcm_s16le");
    EXPECT_EQ(Probe(out, "channels"), "2");
    EXPECT_EQ(Probe(out, "sample_rate"), "44100");
    EXPECT_EQ(Probe(out, "duration_ts"), "90038");
    const SoundFacts mix = ReadSound(out, 4410, 88200);
    const SoundFacts source = ReadSound(tone, 4410, 88200);
    ASSERT_EQ(mix.frames, 90038);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(mix.rms[c], source.rms[0], 0.002) << c;  // the tone's level, 0.5 / sqrt(2)
        EXPECT_NEAR(mix.crossings[c], source.crossings[0], 2) << c;  // and its pitch
    }
    EXPECT_FALSE(fDoc.fDirty);
}

// A sound starts where it is placed: Python's wave module finds its first
// sample at the start of the frame it is placed at, counted from the start of
// the range, and no silence after it (the mix once played one sample and then
// half a frame of silence).
TEST_F(SoundtrackTest, TheSoundStartsWhereItIsPlaced)
{
    static constexpr const char* kFirstSound = R"(
import struct, sys, wave
w = wave.open(sys.argv[1]); n, c = w.getnframes(), w.getnchannels()
left = struct.unpack('<%dh' % (n * c), w.readframes(n))[0::c]
heard = [i for i, v in enumerate(left) if v != 0]
print(heard[0] if heard else -1, len(heard) == n - heard[0] if heard else False)
)";
    AudioLayer* layer = AddSound(fDoc, MakeSound(File("dc.wav"), 44100, 1, 4.0, {"dc", "0.5"}));
    const struct {
        int start, offset;
        const char* heard;  // first sound at 24 frames a second, and sound from there on
    } cases[] = {
        {1, 0, "0 True\n"},
        {1, -12, "22050 True\n"},  // placed at frame 13: 12 frames of 1837.5 samples
        {5, -12, "14700 True\n"},  // 8 frames in
        {13, -12, "0 True\n"},
        {20, 0, "0 True\n"},       // the sound is playing when the range starts
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.offset));
        layer->fTimingOffset = c.offset;
        const std::string out = File("placed" + std::to_string(n++) + ".wav");
        ASSERT_TRUE(fDoc.ExportSoundtrack(out.c_str(), c.start, c.start + 47, kWAV, 44100));
        bool ok = false;
        EXPECT_EQ(media_test::RunProgram({"/usr/bin/python3", "-c", kFirstSound, out}, &ok), c.heard);
        EXPECT_TRUE(ok);
    }
}

// The rates and formats the program writes: 11025 and 44100 Hz, WAV and Ogg Vorbis.
TEST_F(SoundtrackTest, RatesAndFormatsReadBackAsWritten)
{
    AddSound(fDoc, MakeSound(File("tone.wav"), 44100, 2, 3.0, {"sine", "1000", "0.5"}));
    struct Case {
        const char* name;
        int format;
        int rate;
        const char* codec;
        const char* frames;  // ffprobe's count of samples per channel
    } cases[] = {
        {"lo.wav", kWAV, 11025, "pcm_s16le", "22509"},  // 11025 x 49 / 24 = 22509.375
        {"hi.wav", kWAV, 44100, "pcm_s16le", "90038"},
        {"mix.ogg", kOgg, 44100, "vorbis", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = File(c.name);
        ASSERT_TRUE(fDoc.ExportSoundtrack(out.c_str(), 1, 48, c.format, c.rate));
        EXPECT_EQ(Probe(out, "codec_name"), c.codec);
        EXPECT_EQ(Probe(out, "channels"), "2");
        EXPECT_EQ(Probe(out, "sample_rate"), std::to_string(c.rate));
        if (c.frames) {
            EXPECT_EQ(Probe(out, "duration_ts"), c.frames);
        }
    }
    // The Vorbis stream holds the whole range: 90038 frames at 44100 Hz.
    const std::string format = media_test::RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                                       "format=format_name,duration", "-of", "csv=p=0",
                                                       File("mix.ogg")});
    EXPECT_EQ(format.substr(0, 4), "ogg,") << format;
    EXPECT_NEAR(media_test::Number(format.substr(4)), 90038.0 / 44100.0, 0.002) << format;
    // And decodes to the tone's level and pitch.
    bool decoded = false;
    media_test::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", File("mix.ogg"), "-c:a", "pcm_s16le",
                            File("ogg.wav")},
                           &decoded);
    ASSERT_TRUE(decoded);
    const SoundFacts ogg = ReadSound(File("ogg.wav"), 4410, 88200);
    const SoundFacts wav = ReadSound(File("hi.wav"), 4410, 88200);
    EXPECT_NEAR(ogg.rms[0], wav.rms[0], 0.01);
    EXPECT_NEAR(ogg.crossings[1], wav.crossings[1], 4);
}

// Sounds add up softly: together they approach full scale instead of clipping.
TEST_F(SoundtrackTest, SourcesAddUpSoftly)
{
    struct Case {
        const char* a;
        const char* b;
        double sum;
    } cases[] = {
        {"0.5", "0.5", 0.75}, {"1", "1", 1.0}, {"0.5", "-0.5", 0.0}, {"-0.5", "-0.5", -0.75}, {"0.25", "0", 0.25},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        ZavoDoc doc;
        const std::string tag = std::to_string(n++);
        AddSound(doc, MakeSound(File("a" + tag + ".wav"), 44100, 1, 3.0, {"dc", c.a}));
        AddSound(doc, MakeSound(File("b" + tag + ".wav"), 44100, 1, 3.0, {"dc", c.b}));
        const std::string out = File("sum" + tag + ".wav");
        ASSERT_TRUE(doc.ExportSoundtrack(out.c_str(), 1, 48, kWAV, 44100));
        for (long v : At(out, kSteady))
            EXPECT_NEAR(v / 32768.0, c.sum, 2.0 / 32768);
    }
    // A level above 1 reaches full scale and stays there instead of wrapping round.
    AddSound(fDoc, MakeSound(File("loud.wav"), 44100, 1, 3.0, {"dc", "-0.75"}))->fAudioLevel.SetValue(0, 2.0f);
    ASSERT_TRUE(fDoc.ExportSoundtrack(File("loud-mix.wav").c_str(), 1, 48, kWAV, 44100));
    EXPECT_EQ(At(File("loud-mix.wav"), kSteady), (std::vector<long>{-32768, -32768}));
}

// A mono source plays on both sides, a stereo one keeps its sides.
TEST_F(SoundtrackTest, MonoSoundsPlayOnBothSidesAndStereoKeepsItsSides)
{
    AddSound(fDoc, MakeSound(File("mono.wav"), 44100, 1, 3.0, {"dc", "0.25"}));
    ZavoDoc stereo;
    AddSound(stereo, MakeSound(File("stereo.wav"), 44100, 2, 3.0, {"dc", "0.25", "-0.5"}));
    ASSERT_TRUE(fDoc.ExportSoundtrack(File("m.wav").c_str(), 1, 48, kWAV, 44100));
    ASSERT_TRUE(stereo.ExportSoundtrack(File("s.wav").c_str(), 1, 48, kWAV, 44100));
    const std::vector<long> mono = At(File("m.wav"), kSteady), both = At(File("s.wav"), kSteady);
    EXPECT_NEAR(mono[0], 8192, 1);
    EXPECT_NEAR(mono[1], 8192, 1);
    EXPECT_NEAR(both[0], 8192, 1);
    EXPECT_NEAR(both[1], -16384, 1);
}

// A layer that pans by its place on screen attenuates the far side.
TEST_F(SoundtrackTest, PanningByPlaceAttenuatesTheFarSide)
{
    AudioLayer* layer = AddSound(fDoc, MakeSound(File("dc.wav"), 44100, 1, 3.0, {"dc", "0.5"}));
    layer->SetSpatialPositioning(true);
    // The layer's stereo position grows with its horizontal place: find the
    // place of each pan through the layer's own measure.
    layer->fTranslation.SetValue(0, PF_Vector3(1.0f, 0.0f, 0.0f));
    const float perUnit = layer->GetStereoPosition(24);
    ASSERT_GT(std::fabs(perUnit), 1e-3f);
    struct Case {
        float pan;
        double left, right;
    } cases[] = {
        {1.0f, 0.25, 0.5}, {-1.0f, 0.5, 0.25}, {3.0f, 0.0, 0.5}, {-3.0f, 0.5, 0.0}, {0.0000005f, 0.5, 0.5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        layer->fTranslation.SetValue(0, PF_Vector3(c.pan / perUnit, 0.0f, 0.0f));
        ASSERT_NEAR(layer->GetStereoPosition(24), c.pan, 1e-6f);
        const std::string out = File("pan" + std::to_string(n++) + ".wav");
        ASSERT_TRUE(fDoc.ExportSoundtrack(out.c_str(), 1, 48, kWAV, 44100));
        const std::vector<long> v = At(out, kSteady);
        EXPECT_NEAR(v[0] / 32768.0, c.left, 2.0 / 32768);
        EXPECT_NEAR(v[1] / 32768.0, c.right, 2.0 / 32768);
    }
    layer->SetSpatialPositioning(false);
    ASSERT_TRUE(fDoc.ExportSoundtrack(File("still.wav").c_str(), 1, 48, kWAV, 44100));
    EXPECT_NEAR(At(File("still.wav"), kSteady)[0], 16384, 1);
}

// The gather modes of the HTML5 export: 1 keeps what is inside groups, 2 the top level.
TEST_F(SoundtrackTest, GatherModesChooseTheLevel)
{
    auto* group = new GroupLayer();
    group->SetName("Group");
    fDoc.AddLayer(group);
    auto* inner = new AudioLayer();
    ASSERT_EQ(inner->SetAudioFile(MakeSound(File("in.wav"), 44100, 1, 3.0, {"dc", "0.25"}).c_str(), false, true,
                                  nullptr),
              0);
    group->AddLayer(inner);
    AudioLayer* top = AddSound(fDoc, MakeSound(File("top.wav"), 44100, 1, 3.0, {"dc", "-0.5"}));

    struct Case {
        int mode;
        std::vector<ZavoLayer*> layers;
        double level;
    } cases[] = {
        {0, {inner, top}, 0.25 - 0.5},  // a group's sounds follow the group's place
        {1, {inner}, 0.25},
        {2, {top}, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fDoc.fAudioGatherMode = c.mode;
        std::vector<ZavoLayer*> list = {group};  // emptied first
        fDoc.GatherAudioLayers(list, nullptr);
        EXPECT_EQ(list, c.layers);
        const std::string out = File("mode" + std::to_string(c.mode) + ".wav");
        ASSERT_TRUE(fDoc.ExportSoundtrack(out.c_str(), 1, 48, kWAV, 44100));
        EXPECT_NEAR(At(out, kSteady)[0] / 32768.0, c.level, 2.0 / 32768);
    }
    // With a group, its sounds are appended.
    std::vector<ZavoLayer*> list = {top};
    fDoc.GatherAudioLayers(list, group);
    EXPECT_EQ(list, (std::vector<ZavoLayer*>{top, inner}));
}

// A source at half the output rate gives each of its frames to two output frames,
// and a stereo source never swaps its sides.
TEST_F(SoundtrackTest, HalfRateSourcesAdvanceHalfAFramePerOutputFrame)
{
    AddSound(fDoc, MakeSound(File("ramp.wav"), 22050, 2, 3.0, {"ramp"}));
    const std::string out = File("ramp-mix.wav");
    ASSERT_TRUE(fDoc.ExportSoundtrack(out.c_str(), 1, 48, kWAV, 44100));
    std::vector<long> frames;
    for (long f = kSteady; f < kSteady + 64; ++f)
        frames.push_back(f);
    const SoundFacts mix = ReadSound(out, 0, 1, frames);
    int steps = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(mix.samples[i][0], -mix.samples[i][1]) << frames[i];
        if (i > 0) {
            const long step = mix.samples[i][0] - mix.samples[i - 1][0];
            EXPECT_TRUE(step == 0 || step == 1) << frames[i];
            steps += static_cast<int>(step);
        }
    }
    EXPECT_TRUE(steps == 31 || steps == 32) << steps;  // 63 output frames cover 31.5 source frames

    // And a tone keeps its pitch.
    ZavoDoc tone;
    AddSound(tone, MakeSound(File("tone22.wav"), 22050, 1, 3.0, {"sine", "1000", "0.5"}));
    ASSERT_TRUE(tone.ExportSoundtrack(File("tone-mix.wav").c_str(), 1, 48, kWAV, 44100));
    const SoundFacts pitch = ReadSound(File("tone-mix.wav"), 4410, 88200);
    EXPECT_NEAR(pitch.crossings[0], 2 * 1000 * 83790 / 44100, 4);
}

// Bad input writes nothing and keeps an existing file; the document stays clean.
TEST_F(SoundtrackTest, NothingToMixOrNowhereToWriteKeepsTheOldFile)
{
    const std::string old = File("old.wav");
    Write(old, "the old soundtrack");
    ZavoDoc silent;  // no audio layer
    EXPECT_FALSE(silent.ExportSoundtrack(old.c_str(), 1, 48, kWAV, 44100));
    EXPECT_EQ(Contents(old), "the old soundtrack");
    EXPECT_FALSE(silent.fDirty);
    EXPECT_TRUE(PF_MixSoundtrack(&silent, 1, 48).IsEmpty());

    AddSound(fDoc, MakeSound(File("tone.wav"), 44100, 1, 1.0, {"sine", "1000", "0.5"}));
    std::filesystem::create_directory(File("folder"));
    struct Case {
        const char* what;
        std::string path;
        int start, end, format, rate;
    } cases[] = {
        {"an empty range", old, 10, 7, kWAV, 44100},
        {"no sample rate", old, 1, 48, kWAV, 0},
        {"a format libsndfile does not know", old, 1, 48, 0x7777, 44100},
        {"a missing folder", File("missing/x.wav"), 1, 48, kWAV, 44100},
        {"a folder in the way", File("folder"), 1, 48, kWAV, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(fDoc.ExportSoundtrack(c.path.c_str(), c.start, c.end, c.format, c.rate));
        EXPECT_EQ(Contents(old), "the old soundtrack");
        EXPECT_TRUE(std::filesystem::is_directory(File("folder")));
    }
    EXPECT_EQ(Names(fFolder), (std::vector<std::string>{"folder", "old.wav", "tone.wav"}));
    EXPECT_FALSE(fDoc.fDirty);
    // The smallest range, one frame, gives two frames of sound.
    EXPECT_EQ(ZavoSoundtrackMixer::FrameCount(5, 5, 24.0f, 44100), 3675);
    EXPECT_EQ(ZavoSoundtrackMixer::FrameCount(5, 3, 24.0f, 44100), 0);
}

// A hidden or silent layer is not heard; with nothing else the file holds silence.
TEST_F(SoundtrackTest, HiddenAndSilentLayersAreNotHeard)
{
    AudioLayer* quiet = AddSound(fDoc, MakeSound(File("a.wav"), 44100, 1, 3.0, {"dc", "0.5"}));
    quiet->fAudioLevel.SetValue(0, 0.0f);
    ASSERT_TRUE(fDoc.ExportSoundtrack(File("quiet.wav").c_str(), 1, 48, kWAV, 44100));
    EXPECT_EQ(ReadSound(File("quiet.wav"), 0, 90038).rms[0], 0.0);

    AudioLayer* hidden = AddSound(fDoc, MakeSound(File("b.wav"), 44100, 1, 3.0, {"dc", "0.5"}));
    hidden->fVisible = false;
    ASSERT_TRUE(fDoc.ExportSoundtrack(File("hidden.wav").c_str(), 1, 48, kWAV, 44100));
    EXPECT_EQ(ReadSound(File("hidden.wav"), 0, 90038).rms[0], 0.0);

    // A level animated to 0 is followed frame by frame.
    quiet->fAudioLevel.SetValue(24, 1.0f);
    ASSERT_TRUE(fDoc.ExportSoundtrack(File("fade.wav").c_str(), 1, 48, kWAV, 44100));
    EXPECT_NEAR(At(File("fade.wav"), 80000)[0], 16384, 1);
}

// A write that fails (a full disk) returns false with the system's reason and
// keeps the old file whole, leaving no temporary file behind; so does a failed
// Ogg write.
TEST_F(SoundtrackTest, AFailedWriteKeepsTheOldFile)
{
    // A sawtooth, which Vorbis cannot squeeze below the limit either.
    AddSound(fDoc, MakeSound(File("saw.wav"), 44100, 2, 3.0, {"ramp"}));
    const std::string old = File("old.wav");
    Write(old, "the old soundtrack");
    const std::vector<std::string> before = Names(fFolder);
    for (int format : {kWAV, kOgg}) {
        SCOPED_TRACE(format);
        bool written = true;
        PF_Error* rawError = nullptr;
        {
            const FileSizeLimit limit(8192);
            written = fDoc.ExportSoundtrack(old.c_str(), 1, 48, format, 44100, &rawError);
        }
        const std::unique_ptr<PF_Error> error(rawError);
        EXPECT_FALSE(written);
        ASSERT_NE(error, nullptr);
        EXPECT_NE(std::string(error->Reason().Buffer()).find(std::strerror(EFBIG)), std::string::npos)
            << error->Reason().Buffer();
        EXPECT_EQ(Contents(old), "the old soundtrack");
        EXPECT_EQ(Names(fFolder), before);
    }
    // Without the limit the same call replaces it.
    ASSERT_TRUE(fDoc.ExportSoundtrack(old.c_str(), 1, 48, kWAV, 44100));
    EXPECT_EQ(Probe(old, "duration_ts"), "90038");
}

// A WAV mix past the format's size limit (lowered here) is written as RF64 under
// the same name, which ffmpeg reads to its end with the samples of the plain
// WAV; a shorter mix stays the plain WAV it always was, and Ogg stays Ogg.
TEST_F(SoundtrackTest, AWavMixPastTheSizeLimitBecomesRf64)
{
    AddSound(fDoc, MakeSound(File("tone.wav"), 44100, 2, 3.0, {"sine", "440", "0.5"}));
    const struct {
        const char* what;
        int end, format;
        const char* container;
    } cases[] = {
        {"a WAV within the limit", 12, kWAV, "RIFF"},  // 23888 frames: 95552 bytes of samples
        {"a WAV past it", 48, kWAV, "RF64"},           // 90038 frames: 360152 bytes
        {"Ogg", 48, kOgg, "OggS"},
    };
    const auto decoded = [](const std::string& path) {
        return media_test::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "s16le", "-"});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string plain = File("plain.wav"), limited = File("limited.wav");
        ASSERT_TRUE(fDoc.ExportSoundtrack(plain.c_str(), 1, c.end, c.format, 44100));
        ZavoDoc::SetSoundtrackWAVLimitForTesting(100000);
        const bool written = fDoc.ExportSoundtrack(limited.c_str(), 1, c.end, c.format, 44100);
        ZavoDoc::SetSoundtrackWAVLimitForTesting(0);
        ASSERT_TRUE(written);
        const std::string bytes = Contents(limited);
        EXPECT_EQ(bytes.substr(0, 4), c.container);
        const int64_t frames = ZavoSoundtrackMixer::FrameCount(1, c.end, 24.0f, 44100);
        const std::string samples = decoded(limited);
        EXPECT_EQ(static_cast<int64_t>(samples.size()), 4 * frames);
        EXPECT_TRUE(samples == decoded(plain));
        if (c.format == kWAV) {
            EXPECT_EQ(Probe(limited, "duration_ts"), std::to_string(frames));
            EXPECT_EQ(bytes == Contents(plain), std::string(c.container) == "RIFF");
        }
    }
}

// Mixing block by block gives exactly the file one buffer of the whole range gives,
// across block boundaries and level keys.
TEST_F(SoundtrackTest, BlocksGiveTheSameFileAsOneBuffer)
{
    AudioLayer* layer = AddSound(fDoc, MakeSound(File("tone.wav"), 44100, 2, 8.0, {"sine", "440", "0.8"}));
    layer->fAudioLevel.SetValue(1, 0.2f);
    layer->fAudioLevel.SetValue(150, 1.0f);
    AddSound(fDoc, MakeSound(File("dc.wav"), 22050, 1, 8.0, {"dc", "0.1"}))->fTimingOffset = -30;
    const int start = 3, end = 170;  // 168 frames: 7 seconds, more than four blocks
    const std::string blocks = File("blocks.wav");
    ASSERT_TRUE(fDoc.ExportSoundtrack(blocks.c_str(), start, end, kWAV, 44100));

    std::vector<ZavoLayer*> layers;
    fDoc.GatherAudioLayers(layers, nullptr);
    ZavoSoundtrackMixer mixer(&fDoc, layers, start, 44100);
    const int64_t frames = ZavoSoundtrackMixer::FrameCount(start, end, fDoc.Fps(), 44100);
    ASSERT_GT(frames, 4 * 65536);
    std::vector<float> whole(static_cast<size_t>(2 * frames));
    mixer.Mix(whole.data(), frames);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = kWAV;
    SNDFILE* file = sf_open(File("whole.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // as the soundtrack is written
    EXPECT_EQ(sf_writef_float(file, whole.data(), frames), frames);
    EXPECT_EQ(sf_close(file), 0);
    EXPECT_TRUE(Contents(blocks) == Contents(File("whole.wav")));
}

// Every temporary mix is a file of its own, also from threads at once; the caller
// removes it.
TEST_F(SoundtrackTest, EachTemporaryMixIsAFileOfItsOwn)
{
    const std::string tone = MakeSound(File("tone.wav"), 44100, 1, 1.0, {"sine", "1000", "0.5"});
    ZavoDoc docs[4];
    for (ZavoDoc& doc : docs)
        AddSound(doc, tone);
    PF_Path paths[4];
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { paths[i] = PF_MixSoundtrack(&docs[i], 1, 12 + i); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(paths[i].IsEmpty());
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(paths[i].Buffer(), paths[j].Buffer());
        // 12 + i - 1 + 2 frames at 24 a second.
        EXPECT_EQ(Probe(paths[i].Buffer(), "duration_ts"), std::to_string(std::lround(44100.0 * (13 + i) / 24)));
        std::remove(paths[i].Buffer());
    }
}

// A movie's mix ends where the movie writer stops reading a soundtrack (53,000,000
// frames): a million frames at 24 a second once mixed 7 GB, silence above all,
// before the first frame rendered.
TEST_F(SoundtrackTest, AMixOfAMillionFramesStopsWhereTheWriterStopsReading)
{
    AddSound(fDoc, MakeSound(File("tone.wav"), 44100, 1, 1.0, {"sine", "1000", "0.5"}));
    PF_Path mix;
    {
        const FileSizeLimit limit(256 << 20);
        mix = PF_MixSoundtrack(&fDoc, 1, 1000000);
    }
    ASSERT_FALSE(mix.IsEmpty());
    // The whole frames that fit, 28843, and one more, at 24 a second.
    EXPECT_EQ(Probe(mix.Buffer(), "duration_ts"), "52999013");
    std::remove(mix.Buffer());
}

// An image layer is heard when its movie has sound: a movie without sound is
// not gathered, one with sound is mixed like an audio layer.
TEST_F(SoundtrackTest, MoviesWithSoundAreMixed)
{
    const auto movie = [&](const std::string& name, bool withSound) {
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                              "testsrc=size=16x16:rate=24:duration=3"};
        if (withSound)
            arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=22050:duration=3",
                                               "-c:a", "aac"});
        arguments.insert(arguments.end(), {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", File(name)});
        bool made = false;
        media_test::RunProgram(arguments, &made);
        EXPECT_TRUE(made) << name;
        return File(name);
    };
    auto* silent = new ImageLayer();
    silent->SetSourceImage(movie("silent.mp4", false).c_str());
    fDoc.AddLayer(silent);
    auto* group = new GroupLayer();
    fDoc.AddLayer(group);
    auto* loud = new ImageLayer();
    loud->SetSourceImage(movie("loud.mp4", true).c_str());
    group->AddLayer(loud);

    std::vector<ZavoLayer*> list;
    fDoc.GatherAudioLayers(list, nullptr);
    EXPECT_EQ(list, std::vector<ZavoLayer*>{loud});
    const std::string out = File("movie-mix.wav");
    ASSERT_TRUE(fDoc.ExportSoundtrack(out.c_str(), 1, 48, kWAV, 44100));
    const SoundFacts mix = ReadSound(out, 4410, 88200);
    EXPECT_NEAR(mix.crossings[0], 2 * 1000 * 83790 / 44100, 6);  // the tone's pitch
    // At the level of ffmpeg's own decoding of the movie's sound.
    bool decoded = false;
    media_test::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", File("loud.mp4"), "-vn", "-ar", "44100", "-c:a",
                            "pcm_s16le", File("reference.wav")},
                           &decoded);
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(mix.rms[1], ReadSound(File("reference.wav"), 4410, 88200).rms[0], 0.005);
}
