// The library panel's sound preview: it plays through the main layer's
// mixer, a tick of its window timer lets the sound go once playback ended,
// and it gives way to the main layer. No audio device is needed: the test
// calls the mixer's callback as the sound system would, and the timer runs
// on the harness clock.
#include "librarypaneltest.h"

#include "mainlayer.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_crossthreadmessages.h"
#include "zavocommands.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr double kSeconds = 0.2;  // the length of every test sound

// A sound file of `seconds` whose every sample is `value`, written by libsndfile.
void WriteSound(const std::string& path, int rate, int channels, float value = 0.5f, double seconds = kSeconds)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(rate * seconds + 0.5);
    const std::vector<float> samples(static_cast<size_t>(frames * channels), value);
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

// `frames` output frames of the mixer, pulled as the sound system would.
std::vector<float> Pull(PF_AudioMixer& mixer, int frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * PF_AudioMixer::kChannels, -9.0f);
    PF_AudioMixer::AudioCallback(nullptr, out.data(), static_cast<unsigned long>(frames), nullptr, 0, &mixer);
    return out;
}

// The output frames of a test sound's whole segment.
constexpr int kSegmentFrames = static_cast<int>(PF_AudioMixer::kSampleRate * kSeconds);

}  // namespace

class LibrarySoundTest : public LibraryPanelTest {
protected:
    void SetUp() override
    {
        LibraryPanelTest::SetUp();
        fMainLayer = std::make_unique<MainLayer>(PF_Rect(0, 0, 799, 599));
        LibraryDockingView::sMainLayer = [this] { return fMainLayer.get(); };
        fSound = At("a.wav");
        WriteSound(fSound, 44100, 2);
        MakePanel();
    }
    void TearDown() override
    {
        DropPanel();
        LibraryDockingView::sMainLayer = LibraryDockingView::MainWindowLayer;
        fMainLayer.reset();
        LibraryPanelTest::TearDown();
    }

    // Just past the preview timer's interval (0.1 as a float is a little above 0.1).
    void NextTick() { Advance(0.125); }
    void Play(const std::string& path)
    {
        fPanel->PlayAudioFile(PF_Path(path.c_str()));
        WaitForSound();
    }
    // Delivers what the decoding worker posts until its sound is taken.
    void WaitForSound()
    {
        for (int i = 0; i < 3000 && fPanel->DecodesSound(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            PF_CrossThreadMessages::Deliver();
        }
    }
    void Send(int what)
    {
        PF_Message message(what);
        fPanel->HandleMessage(&message);
    }
    PF_AudioMixer* Mixer() const { return fMainLayer->fAudioMixer.get(); }
    int PreviewTimers() const
    {
        const auto& timers = fWindow->Timers();
        return static_cast<int>(std::count_if(timers.begin(), timers.end(), [this](const PF_WndTimer& timer) {
            return timer.fWhat == LibraryDockingView::kAudioTick && timer.fHandler == fPanel;
        }));
    }
    // A stand-in for the document's soundtrack, which shares the mixer.
    void AddSoundtrackTrack()
    {
        if (!fMainLayer->fAudioMixer)
            fMainLayer->fAudioMixer = std::make_unique<PF_AudioMixer>();
        fSoundtrack = std::make_unique<PF_AudioExtractor>(fSound.c_str(), false);
        ASSERT_TRUE(Mixer()->AddTrack(fSoundtrack.get(), 0.0, 1.0f, 0.0f, 1.0f, nullptr));
        Mixer()->CommitTracks();
    }
    // The preview plays: queued, started, and the callback has taken it up.
    void ExpectPlaying()
    {
        ASSERT_NE(fPanel->PreviewSound(), nullptr);
        ASSERT_EQ(Mixer()->TrackCount(), 1);
        EXPECT_EQ(Mixer()->StagedTrack(0).source, fPanel->PreviewSound());
        Pull(*Mixer(), 1);
        EXPECT_TRUE(Mixer()->IsPlaying());
    }
    void ExpectSilentAndEmpty()
    {
        EXPECT_EQ(fPanel ? fPanel->PreviewSound() : nullptr, nullptr);
        ASSERT_NE(Mixer(), nullptr);
        EXPECT_EQ(Mixer()->TrackCount(), 0);
        const std::vector<float> out = Pull(*Mixer(), 4);
        EXPECT_FALSE(Mixer()->IsPlaying());
        EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    }

    std::unique_ptr<MainLayer> fMainLayer;
    std::unique_ptr<PF_AudioExtractor> fSoundtrack;
    std::string fSound;
};

TEST_F(LibrarySoundTest, ASoundIsQueuedAtItsRateRatioAndPlaysForItsWholeLength)
{
    const struct {
        int rate, channels;
    } kCases[] = {{44100, 2}, {22050, 1}, {48000, 2}, {8000, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        const std::string path = At("tone" + std::to_string(c.rate) + ".wav");
        WriteSound(path, c.rate, c.channels);
        Play(path);
        ASSERT_NE(fPanel->PreviewSound(), nullptr);
        EXPECT_EQ(fPanel->PreviewSound()->fSampleRate, c.rate);
        ASSERT_EQ(Mixer()->TrackCount(), 1);
        const PF_AudioMixer::Track& track = Mixer()->StagedTrack(0);
        EXPECT_EQ(track.source, fPanel->PreviewSound());
        EXPECT_DOUBLE_EQ(track.rateRatio, c.rate / 44100.0);
        EXPECT_DOUBLE_EQ(track.startOffset, 0.0);
        EXPECT_FLOAT_EQ(track.volume, 1.0f);
        EXPECT_FLOAT_EQ(track.pan, 0.0f);
        EXPECT_FLOAT_EQ(track.speed, 1.0f);
        // The segment runs from 0 for the sound's length: kSegmentFrames frames of the sound, then silence.
        std::vector<float> out = Pull(*Mixer(), kSegmentFrames);
        EXPECT_FLOAT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[out.size() - 1], 0.5f);
        EXPECT_TRUE(Mixer()->IsPlaying());
        out = Pull(*Mixer(), 2);
        EXPECT_FALSE(Mixer()->IsPlaying());
        EXPECT_EQ(out, std::vector<float>(4, 0.0f));
    }
    EXPECT_EQ(PreviewTimers(), 1) << "one timer serves every preview";
    const auto& timers = fWindow->Timers();
    const auto timer = std::find_if(timers.begin(), timers.end(),
                                    [this](const PF_WndTimer& t) { return t.fID == fPanel->AudioTimer(); });
    ASSERT_NE(timer, timers.end());
    EXPECT_FLOAT_EQ(timer->fSeconds, 0.1f);
}

TEST_F(LibrarySoundTest, TheMainLayerKeepsTheMixerThePreviewMade)
{
    ASSERT_EQ(Mixer(), nullptr);
    Play(fSound);
    PF_AudioMixer* made = Mixer();
    ASSERT_NE(made, nullptr);
    ExpectPlaying();
    DropPanel();
    EXPECT_EQ(Mixer(), made);
    ExpectSilentAndEmpty();
}

TEST_F(LibrarySoundTest, TheTickLetsTheSoundGoOnlyOnceItHasEnded)
{
    Play(fSound);
    ExpectPlaying();
    const unsigned int timer = fPanel->AudioTimer();
    ASSERT_NE(timer, 0u);
    NextTick();
    EXPECT_NE(fPanel->PreviewSound(), nullptr) << "still playing";
    EXPECT_EQ(fPanel->AudioTimer(), timer);
    Pull(*Mixer(), kSegmentFrames + 1);
    ASSERT_FALSE(Mixer()->IsPlaying());
    NextTick();
    EXPECT_EQ(fPanel->AudioTimer(), 0u);
    EXPECT_EQ(PreviewTimers(), 0);
    ExpectSilentAndEmpty();
    Advance(0.5);  // nothing ticks any more
}

// A sound of one frame at 96 kHz lasts less than one of the mixer's samples.
TEST_F(LibrarySoundTest, ASoundShorterThanOneSampleEndsAtTheFirstTick)
{
    const std::string blip = At("blip.wav");
    WriteSound(blip, 96000, 1, 0.5f, 1.0 / 96000);
    Play(blip);
    ASSERT_NE(fPanel->PreviewSound(), nullptr);
    EXPECT_EQ(Pull(*Mixer(), 4), std::vector<float>(8, 0.0f));
    NextTick();
    EXPECT_EQ(fPanel->AudioTimer(), 0u);
    ExpectSilentAndEmpty();
}

TEST_F(LibrarySoundTest, Message1103StopsThePreviewAndTheTimerEndsAtTheNextTick)
{
    Play(fSound);
    ExpectPlaying();
    Send(MainCommand::kPlayStop);
    ExpectSilentAndEmpty();
    EXPECT_NE(fPanel->AudioTimer(), 0u);
    // The main layer fills the mixer again after 1103; the tick leaves its tracks alone.
    AddSoundtrackTrack();
    NextTick();
    EXPECT_EQ(fPanel->AudioTimer(), 0u);
    EXPECT_EQ(PreviewTimers(), 0);
    ASSERT_EQ(Mixer()->TrackCount(), 1);
    EXPECT_EQ(Mixer()->StagedTrack(0).source, fSoundtrack.get());
    // Without a preview, 1103 touches nothing either.
    Send(MainCommand::kPlayStop);
    EXPECT_EQ(Mixer()->TrackCount(), 1);
}

TEST_F(LibrarySoundTest, ASecondSoundReplacesTheFirstAtOnce)
{
    const std::string second = At("b.wav");
    WriteSound(second, 22050, 1, -0.25f);
    Play(fSound);
    ExpectPlaying();
    const unsigned int timer = fPanel->AudioTimer();
    Play(second);
    ASSERT_EQ(Mixer()->TrackCount(), 1);
    EXPECT_EQ(fPanel->PreviewSound()->fSampleRate, 22050);
    EXPECT_DOUBLE_EQ(Mixer()->StagedTrack(0).rateRatio, 0.5);
    EXPECT_FLOAT_EQ(Pull(*Mixer(), 1)[0], -0.25f) << "the second sound from its start";
    EXPECT_EQ(fPanel->AudioTimer(), timer);
    EXPECT_EQ(PreviewTimers(), 1);
}

TEST_F(LibrarySoundTest, AnUnreadableFileStopsThePreviewAndPlaysNothing)
{
    const std::string text = At("notes.wav");
    Touch(text, "not a sound at all");
    const std::string empty = At("empty.wav");
    WriteSound(empty, 44100, 2, 0.5f, 0.0);
    // A pipe nobody writes to would hold up the window for good if it were opened for reading.
    const std::string pipe = At("pipe.wav");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = At("folder.wav");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {At("missing.wav"), text, empty, pipe, folder, At(""), std::string()}) {
        SCOPED_TRACE(path);
        Play(fSound);
        ExpectPlaying();
        const size_t reports = fApp->fMainWnd.fMessages.size();
        Play(path);
        ExpectSilentAndEmpty();
        EXPECT_EQ(fApp->fMainWnd.fMessages.size(), reports) << "nothing is reported";
    }
    NextTick();
    EXPECT_EQ(fPanel->AudioTimer(), 0u);
}

TEST_F(LibrarySoundTest, NothingPlaysWhileTheMainLayerPlaysOrStopsOrTheContentReloads)
{
    const struct {
        const char* name;
        bool reloading, playing, stopping, mixer;
    } kCases[] = {
        {"reloading, no mixer", true, false, false, false},
        {"reloading, with a mixer", true, false, false, true},
        {"animation plays", false, true, false, true},
        {"stop under way, no mixer", false, false, true, false},
        {"stop under way, with a mixer", false, false, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fMainLayer->fAudioMixer.reset();
        if (c.mixer)
            AddSoundtrackTrack();
        fPanel->SetReloading(c.reloading);
        fMainLayer->fPlaying = c.playing;
        fMainLayer->fStoppingPlayback = c.stopping;
        Play(fSound);
        EXPECT_EQ(fPanel->PreviewSound(), nullptr);
        EXPECT_EQ(fPanel->AudioTimer(), 0u);
        if (c.mixer) {
            ASSERT_EQ(Mixer()->TrackCount(), 1);
            EXPECT_EQ(Mixer()->StagedTrack(0).source, fSoundtrack.get());
        } else {
            EXPECT_EQ(Mixer(), nullptr) << "no mixer is made";
        }
    }
    fPanel->SetReloading(false);
    fMainLayer->fPlaying = fMainLayer->fStoppingPlayback = false;
    Play(fSound);
    ExpectPlaying();
}

TEST_F(LibrarySoundTest, Message14000PlaysItsPathAndAClickPlaysOnlyASoundRow)
{
    PF_Message play(LibraryDockingView::kPlayAudio);
    fPanel->HandleMessage(&play);
    EXPECT_EQ(fPanel->PreviewSound(), nullptr) << "no \"path\": nothing";
    play.Set("path", fSound.c_str());
    fPanel->HandleMessage(&play);
    WaitForSound();
    ExpectPlaying();
    Send(MainCommand::kPlayStop);

    WriteSound(UserLibrary() + "/Step.wav", 22050, 1);
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    const int soundRow = table->RowForItem(Entry(UserLibrary() + "/Step.wav"));
    const int documentRow = table->RowForItem(Entry(UserLibrary() + "/Walk.zavo"));
    ASSERT_GE(soundRow, 0);
    ASSERT_GE(documentRow, 0);
    for (const int row : {documentRow, -1, table->CountVisibleRows()}) {
        SCOPED_TRACE(row);
        fPanel->DidClickTable(table, PF_Point(4, 4), row, 0);
        WaitForSound();
        EXPECT_EQ(fPanel->PreviewSound(), nullptr);
    }
    fPanel->DidClickTable(table, PF_Point(4, 4), soundRow, 0);
    WaitForSound();
    ASSERT_NE(fPanel->PreviewSound(), nullptr);
    EXPECT_EQ(fPanel->PreviewSound()->fSampleRate, 22050);
    ExpectPlaying();
}

TEST_F(LibrarySoundTest, AClosingPanelLeavesTheMixerSilentAndNoTimerBehind)
{
    Play(fSound);
    ExpectPlaying();
    // The panel leaves its window first, then goes.
    fHolder->RemoveChild(fPanel);
    EXPECT_EQ(PreviewTimers(), 0);
    ExpectSilentAndEmpty();
    delete fPanel;
    fPanel = nullptr;
    Advance(0.5);  // no tick reaches the panel that is gone
    ExpectSilentAndEmpty();
}

TEST_F(LibrarySoundTest, AMixerTheMainLayerDroppedIsNeverTouched)
{
    Play(fSound);
    ExpectPlaying();
    fMainLayer->fAudioMixer.reset();  // its stream and program go with it
    NextTick();
    Send(MainCommand::kPlayStop);
    EXPECT_EQ(fPanel->PreviewSound(), nullptr);
    NextTick();
    EXPECT_EQ(fPanel->AudioTimer(), 0u);
    EXPECT_EQ(Mixer(), nullptr);
}

// The sound is decoded on a worker: the window goes on at once, and what
// happens meanwhile (another sound, playback, the panel closing) holds when
// the decoded sound arrives.
TEST_F(LibrarySoundTest, ASoundDecodedMeanwhileGivesWayToWhatHappenedSince)
{
    const std::string second = At("b.wav");
    WriteSound(second, 22050, 1, -0.25f);
    fPanel->PlayAudioFile(PF_Path(fSound.c_str()));
    EXPECT_EQ(fPanel->PreviewSound(), nullptr) << "nothing plays before the worker's message";
    EXPECT_TRUE(fPanel->DecodesSound());
    fPanel->PlayAudioFile(PF_Path(second.c_str()));
    WaitForSound();
    ASSERT_NE(fPanel->PreviewSound(), nullptr);
    EXPECT_EQ(fPanel->PreviewSound()->fSampleRate, 22050) << "the later sound alone";
    ExpectPlaying();

    for (const bool playbackStarts : {true, false}) {
        SCOPED_TRACE(playbackStarts ? "playback starts" : "1103 arrives");
        fPanel->PlayAudioFile(PF_Path(fSound.c_str()));
        if (playbackStarts)
            fMainLayer->fPlaying = true;
        else
            Send(MainCommand::kPlayStop);
        WaitForSound();
        EXPECT_EQ(fPanel->PreviewSound(), nullptr);
        EXPECT_EQ(Mixer()->TrackCount(), 0);
        fMainLayer->fPlaying = false;
    }

    fPanel->PlayAudioFile(PF_Path(fSound.c_str()));
    DropPanel();  // waits for its worker; the message it may have posted is dropped
    PF_CrossThreadMessages::Deliver();
    ExpectSilentAndEmpty();
}
