// The main layer and the library's sound preview, which share one mixer: the
// library panel is told to stop (1103) before the mixer's tracks change, while
// the preview's track is still the one queued.
#include "mainlayertest.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "zavocommands.h"

#include <sndfile.h>

namespace {

// What the library panel's view is sent, with the mixer's first track's sound at that moment.
class ListeningView : public PF_View {
public:
    explicit ListeningView(MainLayer* layer) : fLayer(layer) {}
    void HandleMessage(PF_Message* message) override
    {
        // The mixer is looked up again at each message, because SetUp puts a new one into the
        // layer after this view has been made. A null source is recorded when there is no mixer or
        // it holds no track, so StagedTrack(0) is asked only when track 0 exists.
        PF_AudioMixer* mixer = fLayer->fAudioMixer.get();
        fHeard.push_back({message->fWhat, mixer && mixer->TrackCount() > 0 ? mixer->StagedTrack(0).source : nullptr});
    }
    struct Heard {
        int what;
        const PF_AudioExtractor* firstTrack;
        // Lets a test compare a whole record, the command and the track's source by pointer, in
        // one EXPECT_EQ.
        bool operator==(const Heard&) const = default;
    };
    MainLayer* fLayer;
    std::vector<Heard> fHeard;
};

// Only View() matters here: it hands out the recording view, so whatever is sent to the panel's
// view ends up in fHeard. The other overrides do nothing.
class ListeningLibrary : public ZavoLibraryPanel {
public:
    explicit ListeningLibrary(MainLayer* layer) : fView(layer) {}
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    void Close() override {}
    PF_View* View() override { return &fView; }
    void DocumentAdded(ZavoDoc*, double) override {}
    void DocumentRemoved(ZavoDoc*) override {}
    ListeningView fView;
};

}  // namespace

// Each test starts with a new document and a mixer holding one track, the preview's. The window
// and the mixer get plain pointers to objects that this fixture owns.
class MainLayerLibrarySoundTest : public MainLayerTest {
protected:
    void SetUp() override
    {
        MainLayerTest::SetUp();
        fPath = At("step.wav");
        SF_INFO info {};
        info.samplerate = 22050;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(fPath.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // 2205 samples at 22050 Hz make a tenth of a second of sound at one constant level.
        const std::vector<short> samples(2205, 4000);
        sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        OpenWindow();
        Send(MainCommand::kFileNew);
        fLibrary = std::make_unique<ListeningLibrary>(Layer());
        Window()->fLibraryView = fLibrary.get();
        // The library's preview is queued in the layer's mixer.
        fPreview = std::make_unique<PF_AudioExtractor>(fPath.c_str(), false);
        Layer()->fAudioMixer = std::make_unique<PF_AudioMixer>();
        // The null owner tells the preview's track from one that a sound layer has queued.
        Layer()->fAudioMixer->AddTrack(fPreview.get(), 0.0, 1.0f, 0.0f, 1.0f, nullptr);
    }
    void TearDown() override
    {
        // The window's borrowed pointer is cleared before the base teardown, since fLibrary is
        // destroyed only later, with the fixture's members.
        if (Window())
            Window()->fLibraryView = nullptr;
        MainLayerTest::TearDown();
    }
    const std::vector<ListeningView::Heard>& Heard() const { return fLibrary->fView.fHeard; }

    std::string fPath;
    std::unique_ptr<ListeningLibrary> fLibrary;
    std::unique_ptr<PF_AudioExtractor> fPreview;
};

TEST_F(MainLayerLibrarySoundTest, TheLibraryHearsStopBeforeTheMixerIsRebuilt)
{
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* sound = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
    sound->SetDoc(doc);
    doc->Root()->AddLayer(sound, false);
    ASSERT_EQ(sound->SetAudioFile(fPath.c_str(), false, true, nullptr), 0);

    Layer()->UpdateSoundMixer();
    ASSERT_EQ(Heard().size(), 1u);
    // The preview still being the first track when the stop is heard proves the order: had the
    // tracks changed first, the record would hold another source.
    EXPECT_EQ(Heard()[0], (ListeningView::Heard {MainCommand::kPlayStop, fPreview.get()}));
    ASSERT_EQ(Layer()->fAudioMixer->TrackCount(), 1);
    // One track, now owned by the sound layer, shows that the preview's was replaced and not
    // merely joined.
    EXPECT_EQ(Layer()->fAudioMixer->StagedTrack(0).owner, sound);

    // A document without sounds empties the mixer: the library hears it first too.
    while (doc->CountLayers() > 0)
        delete doc->Root()->RemoveLayer(0);
    // The first rebuild left the sound layer's track queued, so the preview is put back by hand to
    // repeat the starting state.
    Layer()->fAudioMixer->ClearTracks();
    Layer()->fAudioMixer->AddTrack(fPreview.get(), 0.0, 1.0f, 0.0f, 1.0f, nullptr);
    Layer()->UpdateSoundMixer();
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[1], (ListeningView::Heard {MainCommand::kPlayStop, fPreview.get()}));
    EXPECT_EQ(Layer()->fAudioMixer->TrackCount(), 0);
}

TEST_F(MainLayerLibrarySoundTest, TheLevelsOfAFrameStopThePreviewToo)
{
    // No layer here has a sound, so the call returns false, yet the stop is still sent exactly
    // once.
    EXPECT_FALSE(Layer()->UpdateAudioLevels(3));
    EXPECT_EQ(Heard(), (std::vector<ListeningView::Heard> {{MainCommand::kPlayStop, fPreview.get()}}));
}

TEST_F(MainLayerLibrarySoundTest, WhileTheStopCommandRunsTheMixerIsLeftAsItIs)
{
    // The flag is set by hand to stand for a stop already under way. UpdateSoundMixer then sends
    // no second stop, and the preview's track stays queued.
    Layer()->fStoppingPlayback = true;
    Layer()->UpdateSoundMixer();
    Layer()->fStoppingPlayback = false;
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(Layer()->fAudioMixer->TrackCount(), 1);
}
