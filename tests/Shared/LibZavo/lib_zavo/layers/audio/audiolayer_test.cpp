// The audio layer on sounds that sox writes for each test: what it decodes
// beside what sox and ffprobe measure, its volume and timing, missing and
// unreadable files, reloading, and both document forms.
#include "imagelayertestsupport.h"
#include "pf_audioextractor.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_stringlist.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

namespace {

bool HaveSoundTools()
{
    return RunCommand("sox --version") && RunCommand("ffprobe -version");
}

// A tone of `seconds` that sox synthesises into `name` (its extension picks the format).
std::string MakeTone(const ScratchFolder& folder, const std::string& name, int rate, int channels,
                     const std::string& seconds, const std::string& volume = "0.5")
{
    const std::string path = folder.File(name);
    const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" +
                                path + "' synth " + seconds + " sine 440 vol " + volume;
    EXPECT_TRUE(RunCommand(command)) << command;
    return path;
}

// What a program prints on its standard output and error.
std::string SoundToolOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The number at the start of `text` (after blanks), read with a decimal point
// whatever the test's locale: the sound tools always write one.
double LeadingNumber(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// One number of `sox FILE -n stat`, found after its label.
double SoxStat(const std::string& path, const std::string& label)
{
    const std::string text = SoundToolOutput("sox '" + path + "' -n stat");
    const size_t at = text.find(label);
    return at == std::string::npos ? -1.0 : LeadingNumber(text.c_str() + text.find(':', at) + 1);
}

// One stream entry of ffprobe (channels, sample_rate, duration ...).
double ProbeSound(const std::string& path, const std::string& entry)
{
    return LeadingNumber(
        SoundToolOutput("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
               " -of default=noprint_wrappers=1:nokey=1 '" + path + "'")
            .c_str());
}

void SetSoundFileTime(const std::string& path, time_t when)
{
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

}  // namespace

TEST(AudioLayer, DecodedSoundsMatchWhatSoxAndFfprobeMeasure)
{
    if (!HaveSoundTools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ScratchFolder folder;
    const struct {
        const char* name;
        int rate;
        int channels;
        const char* seconds;
        float fps;
    } sounds[] = {
        {"mono.wav", 8000, 1, "1.5", 24.0f},
        {"stereo.wav", 44100, 2, "0.75", 30.0f},
        {"stereo.flac", 22050, 2, "2", 12.0f},
    };
    for (const auto& sound : sounds) {
        SCOPED_TRACE(sound.name);
        const std::string path = MakeTone(folder, sound.name, sound.rate, sound.channels, sound.seconds);
        ZavoDoc doc;
        doc.SetFps(sound.fps);
        auto* layer = new AudioLayer;
        doc.AddLayer(layer);
        ASSERT_EQ(layer->SetAudioFile(path.c_str(), false, false, nullptr), 0);
        const PF_AudioExtractor* decoded = layer->Extractor();
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->fChannels, static_cast<int>(ProbeSound(path, "channels")));
        EXPECT_EQ(decoded->fSampleRate, static_cast<int>(ProbeSound(path, "sample_rate")));
        const double seconds = ProbeSound(path, "duration");
        EXPECT_NEAR(static_cast<double>(decoded->fFrames) / decoded->fSampleRate, seconds, 1e-3);
        // The length in frames counts the frame the sound ends in.
        EXPECT_EQ(layer->LayerDuration(), static_cast<int>(seconds * sound.fps) + 1);
        const float length = static_cast<float>(seconds);
        EXPECT_NEAR(layer->GetRMSAmplitude(0.0f, length), SoxStat(path, "RMS     amplitude"), 0.002);
        EXPECT_NEAR(layer->GetMaxAmplitude(0.0f, length), SoxStat(path, "Maximum amplitude"), 0.002);
        EXPECT_NEAR(layer->GetAmplitude(0.0f, length), SoxStat(path, "Mean    norm"), 0.002);
        // A steady tone is as loud in every frame as over the whole sound.
        EXPECT_NEAR(layer->MaxAmplitude(), SoxStat(path, "RMS     amplitude"), 0.01);
        EXPECT_EQ(layer->GetAmplitude(0.0f, -1.0f), 0.0f);
        EXPECT_EQ(layer->GetAmplitude(length + 1.0f, 1.0f), 0.0f);
    }
}

// A fast document measures a sound longer than half a minute to its end, though
// one frame's time is below the precision of a running sum of frames there, and
// a slow sound's length in frames stops at the largest int.
TEST(AudioLayer, FastDocumentsMeasureTheirSoundsToTheEnd)
{
    if (!HaveSoundTools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ScratchFolder folder;
    const std::string square = folder.File("square.wav");
    ASSERT_TRUE(RunCommand("sox -n -r 1000 -c 1 '" + square + "' synth 32.5 square 100 vol 0.5"));
    const std::string slow = folder.File("slow.wav");
    ASSERT_TRUE(RunCommand("sox -n -r 1 -c 1 '" + slow + "' synth 4000 square 0.1 vol 0.5"));
    ZavoDoc doc;
    doc.SetFps(600000.0f);  // a frame below half a float's step beyond 32 seconds
    auto* layer = new AudioLayer;
    doc.AddLayer(layer);
    ASSERT_EQ(layer->SetAudioFile(square.c_str(), false, false, nullptr), 0);
    EXPECT_NEAR(layer->MaxAmplitude(), SoxStat(square, "Maximum amplitude"), 0.002);
    ASSERT_EQ(layer->SetAudioFile(slow.c_str(), false, false, nullptr), 0);
    EXPECT_EQ(layer->LayerDuration(), std::numeric_limits<int>::max());
}

// The mean amplitude reads the same samples as the RMS and maximum queries:
// window edges rounded to the nearest sample, the last sample never included.
TEST(AudioLayer, MeanAmplitudeReadsTheWindowOfTheOtherQueries)
{
    if (!HaveSoundTools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ScratchFolder folder;
    const int16_t samples[] = {16384, -8192, 4096, 0, 0, 0, 0, 0};  // 0.5, -0.25, 0.125, then silence
    const std::string raw = folder.File("steps.raw");
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(samples), sizeof samples);
    const std::string path = folder.File("steps.wav");
    ASSERT_TRUE(RunCommand("sox -t raw -r 8000 -e signed -b 16 -c 1 -L '" + raw + "' '" + path + "'"));
    AudioLayer layer;
    ASSERT_EQ(layer.SetAudioFile(path.c_str(), false, false, nullptr), 0);
    const struct {
        float start;   // in samples at 8000 Hz
        float length;  // in samples
        float mean;
    } cases[] = {
        {1.6f, 1.0f, 0.125f},           // samples 2 to 3
        {0.8f, 1.6f, 0.25f},            // samples 1 to 2
        {0.0f, 8000.0f, 0.875f / 7.0f}, // the whole sound but its last sample
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_FLOAT_EQ(layer.GetAmplitude(c.start / 8000.0f, c.length / 8000.0f), c.mean);
    }
}

TEST(AudioLayer, VolumeFollowsItsKeysVisibilityAndTimingOffset)
{
    ZavoDoc doc;
    auto* layer = new AudioLayer;
    doc.AddLayer(layer);
    layer->fAudioLevel.SetValue(10, 0.5f);
    layer->fAudioLevel.SetValue(20, -0.5f);
    layer->fVisibility.SetValue(30, false);
    const struct {
        int offset;
        int frame;
        float level;
    } cases[] = {
        {0, 0, 1.0f},   {0, 10, 0.5f}, {0, 20, 0.0f},  // a negative level is silence
        {0, 30, 0.0f},                                  // hidden
        {5, 5, 0.5f},   {5, 15, 0.0f}, {-10, 20, 0.5f}, {-10, 30, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " frame " << c.frame);
        layer->SetTimingOffset(c.offset);
        EXPECT_FLOAT_EQ(layer->GetAudioLevel(c.frame), c.level);
    }
    // Evaluation takes the level at the layer's frame too.
    layer->SetTimingOffset(5);
    layer->SetCurFrame(5, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(layer->fAudioLevel.value, 0.5f);

    // A stored level beyond the loudest the dialog offers plays at that one.
    const struct {
        float stored;
        float level;
    } extremes[] = {{1.0e30f, AudioLayer::kHighestLevel},
                    {std::numeric_limits<float>::infinity(), AudioLayer::kHighestLevel},
                    {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                    {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const auto& c : extremes) {
        SCOPED_TRACE(c.stored);
        AudioLayer loud;
        loud.fAudioLevel.SetValue(0, c.stored);
        EXPECT_EQ(loud.GetAudioLevel(0), c.level);
    }

    AudioLayer quiet;
    EXPECT_FALSE(quiet.IsSilent());
    quiet.fAudioLevel.SetValue(0, 0.0f);
    EXPECT_TRUE(quiet.IsSilent());
    quiet.fAudioLevel.SetValue(12, 0.0f);
    EXPECT_FALSE(quiet.IsSilent());  // a second key may be moved up later
}

TEST(AudioLayer, TimingOffsetAndRestartKeysPlaceTheSound)
{
    const float frame = 1.0f / 24.0f;
    ZavoDoc doc;
    auto* layer = new AudioLayer;
    doc.AddLayer(layer);
    const struct {
        int offset;
        int frame;
        float soundFrames;
    } plain[] = {{0, 1, 0.0f}, {0, 25, 24.0f}, {12, 1, 12.0f}, {12, 13, 24.0f}, {-12, 13, 0.0f}};
    for (const auto& c : plain) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " frame " << c.frame);
        layer->SetTimingOffset(c.offset);
        EXPECT_FLOAT_EQ(layer->FrameToAudioTime(c.frame, frame), c.soundFrames * frame);
    }
    // A restart at layer frame 48 to sound frame 10, another at 60 back to the start:
    // the channel's interpolation between them plays no part.
    layer->SetTimingOffset(0);
    layer->fJumpToFrame.SetValue(48, 10.0f);
    layer->fJumpToFrame.SetValue(60, 0.0f);
    const std::array<std::pair<int, float>, 5> restarted = {{{47, 46.0f}, {48, 10.0f}, {59, 21.0f}, {60, 0.0f}, {70, 10.0f}}};
    for (const auto& [at, soundFrames] : restarted) {
        SCOPED_TRACE(at);
        EXPECT_FLOAT_EQ(layer->FrameToAudioTime(at, frame), soundFrames * frame);
    }
    // The offset moves the keys with the layer's frames.
    layer->SetTimingOffset(10);
    EXPECT_FLOAT_EQ(layer->FrameToAudioTime(38, frame), 10.0f * frame);
}

// A cycling restart key replays the stretch from the cycle start to the key,
// whether the start is given as a frame or as a number of frames back.
TEST(AudioLayer, ACyclingRestartKeyReplaysTheSoundOfItsStretch)
{
    const struct {
        const char* form;
        float val1, val2;
    } cycles[] = {{"absolute frame 15", -1.0f, 15.0f}, {"5 frames back", 5.0f, -1.0f}};
    for (const auto& cycle : cycles) {
        SCOPED_TRACE(cycle.form);
        ZavoDoc doc;
        auto* layer = new AudioLayer;
        doc.AddLayer(layer);
        layer->fJumpToFrame.SetValue(10, 0.0f);
        layer->fJumpToFrame.SetValue(20, 10.0f);
        layer->fJumpToFrame.SetKeyInterp(20, INTERP_CYCLE, cycle.val1, cycle.val2);
        // Layer frames 15 to 20 play sound frames 5 to 10, and so do 21 to 26, 27 to 32.
        const std::array<std::pair<int, float>, 6> played = {{{20, 10.0f}, {21, 5.0f}, {22, 6.0f}, {26, 10.0f}, {27, 5.0f}, {32, 10.0f}}};
        for (const auto& [at, soundFrames] : played) {
            SCOPED_TRACE(at);
            EXPECT_FLOAT_EQ(layer->FrameToAudioTime(at, 1.0f), soundFrames);
        }
    }
}

TEST(AudioLayer, FilesThatCannotBeDecodedLeaveTheLayerWithoutSound)
{
    ScratchFolder folder;
    const std::string text = folder.File("notes.wav");
    std::ofstream(text) << "not a sound at all\n";
    const std::string fifo = folder.File("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int result;
        std::string missing;  // the name listed as missing
    } cases[] = {
        {"", -6, ""},
        {folder.File("gone.wav"), -6, "gone.wav"},
        {"no-such-sound.wav", -6, "no-such-sound.wav"},  // relative: the whole path is the name
        {folder.Path(), -6, std::filesystem::path(folder.Path()).filename().string()},
        {fifo, -6, ""},  // opening it must not wait for a writer
        {text, -5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        AudioLayer layer;
        EXPECT_EQ(layer.SetAudioFile(c.path.c_str(), false, false, nullptr), c.result);
        EXPECT_EQ(layer.Extractor(), nullptr);
        EXPECT_EQ(layer.AudioFile().Buffer(), c.path);
        EXPECT_EQ(layer.IsMissingMedia(), !c.missing.empty());
        PF_StringList missing;
        layer.BuildMissingMediaList(&missing);
        ASSERT_EQ(missing.Count(), c.missing.empty() ? 0 : 1);
        if (!c.missing.empty()) {
            EXPECT_STREQ(missing[0], c.missing.c_str());
        }
        EXPECT_EQ(layer.LayerDuration(), -1);
        EXPECT_EQ(layer.GetRMSAmplitude(0.0f, 1.0f), 0.0f);
        EXPECT_EQ(layer.GetMaxAmplitude(0.0f, 1.0f), 0.0f);
        EXPECT_EQ(layer.GetAmplitude(0.0f, 1.0f), 0.0f);
        EXPECT_EQ(layer.MaxAmplitude(), 1.0f);
    }
}

TEST(AudioLayer, ReloadsWhenTheFileChangesAndLosesTheSoundWhenItGoes)
{
    if (!HaveSoundTools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ScratchFolder folder;
    const std::string path = MakeTone(folder, "voice.wav", 8000, 1, "1");
    const time_t past = std::time(nullptr) - 100;
    SetSoundFileTime(path, past);
    AudioLayer layer;
    ASSERT_EQ(layer.SetAudioFile(path.c_str(), false, false, nullptr), 0);
    const float quiet = layer.MaxAmplitude();
    EXPECT_EQ(layer.LayerDuration(), 25);
    EXPECT_FALSE(layer.UpdateExternalDependencies(false));

    // Written again, longer and louder, at a later time.
    MakeTone(folder, "voice.wav", 8000, 1, "2", "0.9");
    SetSoundFileTime(path, past + 10);
    EXPECT_TRUE(layer.UpdateExternalDependencies(false));
    EXPECT_EQ(layer.LayerDuration(), 49);
    EXPECT_NEAR(layer.MaxAmplitude(), SoxStat(path, "RMS     amplitude"), 0.01);
    EXPECT_GT(layer.MaxAmplitude(), quiet);
    EXPECT_FALSE(layer.UpdateExternalDependencies(false));
    EXPECT_TRUE(layer.UpdateExternalDependencies(true));
    ASSERT_NE(layer.Extractor(), nullptr);

    // The watcher's news of another file changes nothing; of this one, a reload.
    layer.MediaModifiedAtPath(PF_Path(folder.File("other.wav").c_str()));
    ASSERT_NE(layer.Extractor(), nullptr);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    layer.MediaModifiedAtPath(PF_Path(path.c_str()));
    EXPECT_EQ(layer.Extractor(), nullptr);
    EXPECT_STREQ(layer.AudioFile().Buffer(), path.c_str());
    EXPECT_TRUE(layer.IsMissingMedia());
    EXPECT_EQ(layer.MaxAmplitude(), 1.0f);
}

TEST(AudioLayer, BothDocumentFormsRoundTripAndDecodeTheSoundAgain)
{
    if (!HaveSoundTools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ScratchFolder folder;
    const std::string path = MakeTone(folder, "line.wav", 16000, 2, "0.5");
    AudioLayer layer;
    ASSERT_EQ(layer.SetAudioFile(path.c_str(), false, false, nullptr), 0);
    layer.fAudioLevel.SetValue(12, 0.25f);
    layer.fJumpToFrame.SetValue(24, 6.0f);
    layer.SetSpatialPositioning(true);
    layer.SetAudioText("Where \"is\" everyone?");
    const auto expectSame = [&](AudioLayer& again) {
        EXPECT_STREQ(again.AudioFile().Buffer(), path.c_str());
        ASSERT_NE(again.Extractor(), nullptr);
        EXPECT_NE(again.Extractor(), layer.Extractor());
        EXPECT_EQ(again.Extractor()->fFrames, layer.Extractor()->fFrames);
        EXPECT_EQ(again.Extractor()->fChannels, 2);
        EXPECT_FLOAT_EQ(again.fAudioLevel.GetValue(12), 0.25f);
        EXPECT_FLOAT_EQ(again.FrameToAudioTime(24, 1.0f), 6.0f);
        EXPECT_TRUE(again.SpatialPositioning());
        EXPECT_STREQ(again.AudioText(), "Where is everyone?");
    };

    const std::string json = LayerJSON(layer);
    {
        SCOPED_TRACE(json);
        AudioLayer again;
        ASSERT_TRUE(ReadLayerJSON(again, json));
        expectSame(again);
        EXPECT_EQ(LayerJSON(again), json);
    }
    const std::string legacy = LayerLegacy(layer, 56);
    {
        SCOPED_TRACE(legacy);
        AudioLayer again;
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(again, legacy, 56, &error)) << error;
        expectSame(again);
        EXPECT_EQ(LayerLegacy(again, 56), legacy);
    }
    std::unique_ptr<ZavoLayer> copy(layer.Clone());
    ASSERT_TRUE(copy->IsSubClassOf("AudioLayer"));
    expectSame(static_cast<AudioLayer&>(*copy));

    // A document whose sound has gone still opens, with the sound reported missing.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    AudioLayer orphan;
    ASSERT_TRUE(ReadLayerJSON(orphan, json));
    EXPECT_EQ(orphan.Extractor(), nullptr);
    EXPECT_STREQ(orphan.AudioFile().Buffer(), path.c_str());
    EXPECT_TRUE(orphan.IsMissingMedia());
    EXPECT_FLOAT_EQ(orphan.fAudioLevel.GetValue(12), 0.25f);
}

TEST(AudioLayer, AnEmptyDialogueStoredAsNullOpens)
{
    AudioLayer layer;
    layer.fAudioLevel.SetValue(12, 0.25f);
    std::string json = LayerJSON(layer);
    const std::string empty = "\"audio_text\":\"\"";
    const size_t at = json.find(empty);
    ASSERT_NE(at, std::string::npos) << json;
    json.replace(at, empty.size(), "\"audio_text\":null");
    SCOPED_TRACE(json);
    AudioLayer again;
    again.SetAudioText("left over");
    ASSERT_TRUE(ReadLayerJSON(again, json));
    EXPECT_STREQ(again.AudioText(), "");
    EXPECT_FLOAT_EQ(again.fAudioLevel.GetValue(12), 0.25f);
}

TEST(AudioLayer, DamagedObjectsGiveAnErrorNotACrash)
{
    for (const char* json : {"{\"type\":\"AudioLayer\",\"spatial_positioning\":\"yes\"}",
                             "{\"type\":\"AudioLayer\",\"audio_path\":7}",
                             "{\"type\":\"AudioLayer\",\"spatial_positioning\":true,\"audio_level\":[]}"}) {
        SCOPED_TRACE(json);
        AudioLayer layer;
        ExpectLoadRefused(layer, json);
        EXPECT_EQ(layer.Extractor(), nullptr);
    }
}

TEST(AudioLayer, ChannelRowsSitAfterTheMarkers)
{
    AudioLayer layer;
    ZavoLayer plain;
    EXPECT_EQ(layer.NumChannels(), plain.NumChannels() + 2);
    const struct {
        int index;
        int id;
        bool graphable;
        bool lastInGroup;
        const char* name;
        AnimChannel* channel;
    } rows[] = {
        {2, AudioLayer::kAudioLevelID, true, false, "Audio Level", &layer.fAudioLevel},
        {3, AudioLayer::kRestartMediaID, false, true, "Restart Media", &layer.fJumpToFrame},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        ZavoLayerChannel info;
        layer.GetChannelInfo(row.index, &info, true);
        EXPECT_EQ(info.channelID, row.id);
        EXPECT_EQ(info.graphable, row.graphable);
        EXPECT_EQ(info.lastInGroup, row.lastInGroup);
        EXPECT_STREQ(info.name.Buffer(), row.name);
        EXPECT_STREQ(info.groupName.Buffer(), "Audio");
        EXPECT_EQ(layer.Channel(row.index, 0, nullptr, true), row.channel);
    }
    for (int index : {0, 1, 4, 10, layer.NumChannels() - 1}) {
        SCOPED_TRACE(index);
        const int base = index < 2 ? index : index - 2;
        ZavoLayerChannel mine;
        ZavoLayerChannel theirs;
        layer.GetChannelInfo(index, &mine, false);
        plain.GetChannelInfo(base, &theirs, false);
        EXPECT_EQ(mine.channelID, theirs.channelID);
    }
}

TEST(AudioLayer, GatheringCopiesTheSoundIntoTheAudioFolder)
{
    if (!HaveSoundTools())
        GTEST_SKIP() << "sox or ffprobe missing";
    ScratchFolder folder;
    const std::string first = MakeTone(folder, "line.wav", 8000, 1, "0.25");
    std::filesystem::create_directory(folder.File("other"));
    const std::string second = MakeTone(folder, "other/line.wav", 8000, 2, "0.5");
    const std::string project = folder.File("project");
    // Unique names are the document's business, as the gathering is.
    ZavoDoc doc;
    auto* one = new AudioLayer;
    auto* two = new AudioLayer;
    doc.AddLayer(one);
    doc.AddLayer(two);
    ASSERT_EQ(one->SetAudioFile(first.c_str(), false, false, nullptr), 0);
    ASSERT_EQ(two->SetAudioFile(second.c_str(), false, false, nullptr), 0);
    ASSERT_TRUE(one->GatherMediaFiles(project.c_str(), {}, true));
    ASSERT_TRUE(two->GatherMediaFiles(project.c_str(), {}, true));
    const std::string gathered[] = {one->AudioFile().Buffer(), two->AudioFile().Buffer()};
    EXPECT_EQ(gathered[0], "Audio/line.wav");
    EXPECT_EQ(gathered[1].rfind("Audio/", 0), 0u) << gathered[1];
    EXPECT_NE(gathered[1], gathered[0]);  // same name, other sound: not overwritten
    const std::string sources[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(gathered[i]);
        const std::string copy = project + "/" + gathered[i];
        EXPECT_TRUE(RunCommand("cmp '" + sources[i] + "' '" + copy + "'"));
        EXPECT_EQ(ProbeSound(copy, "channels"), i + 1);
    }
    // Sounds below a folder to keep stay where they are.
    AudioLayer kept;
    ASSERT_EQ(kept.SetAudioFile(first.c_str(), false, false, nullptr), 0);
    EXPECT_TRUE(kept.GatherMediaFiles(project.c_str(), {PF_Path(folder.Path().c_str())}, true));
    EXPECT_STREQ(kept.AudioFile().Buffer(), first.c_str());

    PF_StringList used;
    used.Add("/z/last.png");
    kept.GetAllMediaUsed(&used);
    kept.GetAllMediaUsed(&used);
    ASSERT_EQ(used.Count(), 2);
    EXPECT_STREQ(used[0], first.c_str());
    EXPECT_STREQ(used[1], "/z/last.png");
}

TEST(AudioLayer, StereoPositionIsTheOriginsPlaceWhenSpatial)
{
    ZavoDoc doc;
    auto* layer = new AudioLayer;
    doc.AddLayer(layer);
    layer->SetOrigin(PF_Vector2(0.2f, 0.1f));
    layer->fTranslation.SetValue(10, PF_Vector3(0.5f, -0.3f, 0.0f));
    EXPECT_EQ(layer->GetStereoPosition(10), 0.0f);
    layer->SetSpatialPositioning(true);
    EXPECT_NEAR(layer->GetStereoPosition(0), 0.2f, 1e-5);
    EXPECT_NEAR(layer->GetStereoPosition(10), 0.7f, 1e-5);
    // The scale works about the origin, which stays in place.
    layer->fScale.SetValue(10, PF_Vector3(3.0f, 3.0f, 1.0f));
    EXPECT_NEAR(layer->GetStereoPosition(10), 0.7f, 1e-5);
}

// On the canvas the active audio layer shows its speaker centred on its
// origin (here the frame's centre) in the overlay pass, and nothing else.
TEST(AudioLayerCanvas, TheActiveLayerShowsItsSpeakerAtItsOrigin)
{
    constexpr int kWidth = 120, kHeight = 60;
    const rgb_color white{255, 255, 255, 255}, red{255, 0, 0, 255};
    PF_BaseImage speaker;
    ASSERT_EQ(speaker.Initialize(6, 4, 32), 0);
    PF_ImageOps::Clear(&speaker, red);
    AudioLayer::SetSpeakerIcon(&speaker);
    ZavoDoc doc;
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    auto* layer = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
    doc.AddLayer(layer);
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
    XGraphics g;
    const struct {
        int mode;
        bool active;
        bool shown;
    } cases[] = {{2, true, true}, {2, false, false}, {1, true, false}, {8, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.active ? " active" : " inactive"));
        PF_ImageOps::Clear(&target, white);
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        g.BeginDraw();
        int mode = c.mode, status = 0;
        layer->DrawMe(&doc, &g, &target, &mode, c.active ? layer : nullptr, &status, nullptr);
        int reds = 0;
        rgb_color pixel{};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reds += target.ReadColor(x, y, &pixel) && pixel == red;
        EXPECT_EQ(reds, c.shown ? 6 * 4 : 0);
        if (c.shown) {
            ASSERT_TRUE(target.ReadColor(60 - 3, 30 - 2, &pixel));
            EXPECT_EQ(pixel, red) << "the icon's corner lies half its size up and left of the origin";
            ASSERT_TRUE(target.ReadColor(60 + 2, 30 + 1, &pixel));
            EXPECT_EQ(pixel, red);
        }
    }
    // In a view 1100 pixels wide, an origin 2^32 + 512 pixels to the right would
    // land on pixel 512 once wrapped to an int.
    ZavoDoc wide;
    wide.fWidth = 1100;
    wide.fHeight = kHeight;
    auto* far = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
    wide.AddLayer(far);
    far->SetOrigin(PF_Vector2(143165568.0f, 0.0f));
    PF_BaseImage wideTarget;
    ASSERT_EQ(wideTarget.Initialize(1100, kHeight, 32), 0);
    PF_ImageOps::Clear(&wideTarget, white);
    ASSERT_EQ(g.AttachToImage(&wideTarget), 0);
    g.SetViewMode(2);
    g.ResetTransformMatrix();
    g.BeginDraw();
    int mode = 2, status = 0;
    far->DrawMe(&wide, &g, &wideTarget, &mode, far, &status, nullptr);
    rgb_color pixel{};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 1100; ++x)
            ASSERT_TRUE(wideTarget.ReadColor(x, y, &pixel) && pixel != red) << "far off the view nothing is drawn";
    AudioLayer::SetSpeakerIcon(nullptr);
}
