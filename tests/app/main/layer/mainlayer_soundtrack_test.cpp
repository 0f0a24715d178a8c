// The main layer's soundtrack: which audio layers become tracks of the mixer,
// when they start, and the levels for a frame. No audio device is needed: the
// tracks are built whether or not anything plays.
#include "mainlayertest.h"

#include "audiolayer.h"
#include "audiorecordinglayer.h"
#include "audiorecordingwnd.h"
#include "grouplayer.h"
#include "layerwnd.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_audiorecorder.h"
#include "pf_alert.h"
#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_modalfilter_qt.h"
#include "scriptinterface.h"
#include "squaretone.h"
#include "standinrecordinginput.h"
#include "switchlayer.h"
#include "zavoglobals.h"
#include "zavocommands.h"

#include <QTimer>
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Half a second of a small red picture with a 440 Hz tone, made by ffmpeg;
// empty without it.
std::string MovieWithSound(const std::string& path)
{
    const std::string command = "ffmpeg -v error -y -f lavfi -i color=c=red:s=16x16:d=0.5:r=10 -f lavfi -i "
                                "sine=frequency=440:sample_rate=8000:duration=0.5 -c:v mpeg4 -c:a aac -shortest '" +
                                path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

}  // namespace

class MainLayerSoundtrackTest : public MainLayerTest {
protected:
    void SetUp() override
    {
        MainLayerTest::SetUp();
        fTone = At("tone.wav");
        WriteSquareTone(fTone, 4410);  // a tenth of a second
        OpenWindow();
        Send(MainCommand::kFileNew);
        fDoc = Window()->CurrentDocument();
    }
    AudioLayer* AddSound(GroupLayer* group = nullptr)
    {
        auto* layer = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
        layer->SetDoc(fDoc);
        (group ? group : fDoc->Root())->AddLayer(layer, false);
        EXPECT_EQ(layer->SetAudioFile(fTone.c_str(), false, true, nullptr), 0);
        return layer;
    }
    int Tracks() const { return Layer()->fAudioMixer ? Layer()->fAudioMixer->TrackCount() : -1; }

    std::string fTone;
    ZavoDoc* fDoc = nullptr;
};

TEST_F(MainLayerSoundtrackTest, OnlyAudibleLayersBecomeTracks)
{
    const struct {
        const char* name;
        void (*prepare)(AudioLayer*);
        int tracks;
    } kCases[] = {
        {"a plain sound", [](AudioLayer*) {}, 1},
        {"shown only in renders", [](AudioLayer* l) { l->SetRenderOnly(true); }, 0},
        {"one level key at 0", [](AudioLayer* l) { l->fAudioLevel.SetValue(0, 0.0f); }, 0},
        {"two level keys, one at 0",
         [](AudioLayer* l) {
             l->fAudioLevel.SetValue(0, 0.0f);
             l->fAudioLevel.SetValue(10, 1.0f);
         },
         1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        while (fDoc->CountLayers() > 0)
            delete fDoc->Root()->RemoveLayer(0);
        c.prepare(AddSound());
        Layer()->UpdateSoundMixer();
        EXPECT_EQ(Tracks(), c.tracks);
    }
    while (fDoc->CountLayers() > 0)
        delete fDoc->Root()->RemoveLayer(0);
    Layer()->UpdateSoundMixer();
    EXPECT_EQ(Tracks(), 0);  // without audio layers the mixer keeps no tracks
}

TEST_F(MainLayerSoundtrackTest, ATimingOffsetStartsTheSoundBeforeTimeZero)
{
    fDoc->SetFps(24.0f);
    AudioLayer* sound = AddSound();
    sound->SetTimingOffset(12);
    Layer()->UpdateSoundMixer();
    ASSERT_EQ(Tracks(), 1);
    EXPECT_DOUBLE_EQ(Layer()->fAudioMixer->StagedTrack(0).startOffset, -0.5);
    EXPECT_FLOAT_EQ(Layer()->fAudioMixer->StagedTrack(0).volume, 1.0f);
}

TEST_F(MainLayerSoundtrackTest, TheMixerTakesAtMost512Tracks)
{
    for (int i = 0; i < PF_AudioMixer::kMaxTracks + 1; ++i)
        AddSound();
    Layer()->UpdateSoundMixer();
    EXPECT_EQ(Tracks(), PF_AudioMixer::kMaxTracks);
    // The levels step touches only the tracks there are.
    Layer()->UpdateAudioLevels(5);
    EXPECT_EQ(Tracks(), PF_AudioMixer::kMaxTracks);
}

TEST_F(MainLayerSoundtrackTest, LevelsReportOnlyStartsThatMoved)
{
    fDoc->SetFps(24.0f);
    AudioLayer* sound = AddSound();
    Layer()->UpdateSoundMixer();
    ASSERT_EQ(Tracks(), 1);
    Layer()->UpdateAudioLevels(10);
    EXPECT_FALSE(Layer()->UpdateAudioLevels(10));
    sound->fAudioLevel.SetValue(0, 0.25f);
    sound->fAudioLevel.SetValue(20, 0.25f);
    EXPECT_FALSE(Layer()->UpdateAudioLevels(10));
    EXPECT_FLOAT_EQ(Layer()->fAudioMixer->StagedTrack(0).volume, 0.25f);
    sound->SetTimingOffset(12);
    EXPECT_TRUE(Layer()->UpdateAudioLevels(10));
    EXPECT_FALSE(Layer()->UpdateAudioLevels(10));
}

// The mixer's tracks read the sounds of the document's layers: closing the
// document leaves no track behind that still points at them.
TEST_F(MainLayerSoundtrackTest, ClosingTheDocumentLeavesNoTrackOfItsSounds)
{
    AddSound();
    Layer()->UpdateSoundMixer();
    ASSERT_EQ(Tracks(), 1);
    fDoc->fDirty = false;
    Send(MainCommand::kFileClose);
    ASSERT_EQ(Window()->CurrentDocument(), nullptr);
    EXPECT_EQ(Tracks(), 0);
}

// A script that deletes sounds leaves no track that reads them: the frame
// scrubbed next would read the deleted layers.
TEST_F(MainLayerSoundtrackTest, AScriptDeletingSoundsLeavesNoTrackOfThem)
{
    AudioLayer* kept = AddSound();
    AudioLayer* gone = AddSound();
    Layer()->UpdateSoundMixer();
    ASSERT_EQ(Tracks(), 2);
    {
        ScriptInterface script(fDoc, nullptr);
        script.DeleteLayer(gone);
    }
    ASSERT_EQ(Tracks(), 1);
    EXPECT_EQ(Layer()->fAudioMixer->StagedTrack(0).owner, kept);
    Layer()->UpdateAudioLevels(3);
}

// A group converted while its sound plays: the tracks let go of the old
// layers' sounds before they go, and take those of the layers made.
TEST_F(MainLayerSoundtrackTest, AGroupConvertedWhileItsSoundPlaysLeavesNoTrackOfTheOldLayers)
{
    const ShippedResources resources;
    if (!Window()->fLayerWnd)
        Send(MainCommand::kWindowLayers);
    auto* panel = dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
    ASSERT_NE(panel, nullptr);
    AudioLayer* kept = AddSound();
    auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
    group->SetDoc(fDoc);
    fDoc->Root()->AddLayer(group, false);
    AddSound(group);
    Layer()->UpdateSoundMixer();
    ASSERT_EQ(Tracks(), 2);
    fDoc->SetSelLayer(group, false, true);
    PF_Message toSwitch(LayerCommand::kConvertToSwitch);
    panel->HandleMessage(&toSwitch);
    ASSERT_EQ(fDoc->SelLayer()->LayerType(), LT_SWITCH);
    const ZavoLayer* made = static_cast<GroupLayer*>(fDoc->SelLayer())->Layer(0);
    ASSERT_EQ(Tracks(), 2);
    std::vector<const void*> owners;
    for (int t = 0; t < 2; ++t)
        owners.push_back(Layer()->fAudioMixer->StagedTrack(t).owner);
    std::sort(owners.begin(), owners.end());
    std::vector<const void*> expected{kept, made};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(owners, expected);
    Layer()->UpdateAudioLevels(3);
}

// A frame deleted from a flip book while its drawing's sound plays: the
// play stops before the drawing goes, as the output reads the sound until
// then, and no track is left that reads the deleted drawing.
TEST_F(MainLayerSoundtrackTest, DeletingAFrameWhoseSoundPlaysStopsThePlayFirst)
{
    auto* book = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    book->SetDoc(fDoc);
    book->SetFBFLayer(true);
    fDoc->AddLayer(book);
    ZavoLayer* first = ZavoLayer::CreateLayer(LT_VECTOR);
    first->SetDoc(fDoc);
    first->SetName("Layer 1");
    book->AddLayer(first);
    auto* drawing = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    drawing->SetDoc(fDoc);
    drawing->SetName("Layer 2");
    book->AddLayer(drawing);
    AudioLayer* sound = AddSound(drawing);
    book->SwitchValues()->SetValue(0, "Layer 1");
    book->SwitchValues()->SetValue(14, "Layer 2");
    fDoc->SetSelLayer(book, false, true);
    fDoc->SetEndFrame(240);
    fDoc->SetCurFrame(14, true, kMuteHonoured);
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_TRUE(Layer()->fPlaying);
    ASSERT_EQ(Tracks(), 1);
    ASSERT_EQ(Layer()->fAudioMixer->StagedTrack(0).owner, sound);
    SendToLayer(MainCommand::kDeleteFrame);
    EXPECT_EQ(book->CountLayers(), 1);
    EXPECT_FALSE(Layer()->fPlaying);
    EXPECT_EQ(Tracks(), 0);
    Layer()->UpdateAudioLevels(3);
    SendToLayer(MainCommand::kPlayStop);
}

// The stop lets the tool hear of the frame it shows, and the tool's script
// may take the flip book away or put another document in front: the frame
// is then not deleted, neither from freed layers nor through the other
// document's undo.
TEST_F(MainLayerSoundtrackTest, AFlipBookTheToolTakesAwayAsThePlayStopsLosesNoFrame)
{
    Write(At("scripts/factory/Tool/a.lua"), "ScriptName = \"Taker\"\n"
                                            "Taker = {}\n"
                                            "function Taker:OnMouseDown(si, mouseEvent) end\n"
                                            "function Taker:UpdateWidgets(si)\n"
                                            "  if armed == 'delete' then armed = nil si:DeleteLayer(si.layer)\n"
                                            "  elseif armed == 'new' then armed = nil si:FileNew() end\n"
                                            "end\n");
    LoadScripts();
    for (const char* taking : {"delete", "new"}) {
        SCOPED_TRACE(taking);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        fDoc = doc;
        auto* book = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
        book->SetDoc(doc);
        book->SetFBFLayer(true);
        doc->AddLayer(book);
        ZavoLayer* first = ZavoLayer::CreateLayer(LT_VECTOR);
        first->SetDoc(doc);
        first->SetName("Layer 1");
        book->AddLayer(first);
        auto* drawing = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        drawing->SetDoc(doc);
        drawing->SetName("Layer 2");
        book->AddLayer(drawing);
        AddSound(drawing);
        book->SwitchValues()->SetValue(0, "Layer 1");
        book->SwitchValues()->SetValue(14, "Layer 2");
        doc->SetSelLayer(book, false, true);
        doc->SetEndFrame(240);
        doc->SetCurFrame(14, true, kMuteHonoured);
        Layer()->UpdateRelevantTools();
        ASSERT_FALSE(Layer()->RelevantTools().empty());
        Layer()->ActivateTool(Layer()->RelevantTools()[0]);
        const int layersBefore = doc->CountLayers();
        SendToLayer(MainCommand::kPlayOrStop);
        ASSERT_TRUE(Layer()->fPlaying);
        ASSERT_EQ(Tracks(), 1);
        ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), (std::string("armed = '") + taking + "'").c_str()),
                  LUA_OK);
        SendToLayer(MainCommand::kDeleteFrame);
        EXPECT_EQ(Global("armed"), "") << "the tool heard of the stop";
        EXPECT_FALSE(Layer()->fPlaying);
        if (std::string(taking) == "delete") {
            EXPECT_FALSE(doc->IsLayerValid(book));
            EXPECT_EQ(doc->CountLayers(), layersBefore - 1);
        } else {
            EXPECT_NE(Window()->CurrentDocument(), doc);
            EXPECT_EQ(book->CountLayers(), 2);
            EXPECT_EQ(book->SwitchValues()->CountKeys(), 2);
            EXPECT_FALSE(Window()->CurrentDocument()->IsUndoable());
        }
    }
}

// The stop's refresh runs with the mixer set aside, so that it sounds nothing;
// a sound the tool deletes then is let go by that mixer too, or the frames
// scrubbed afterwards would read the deleted layer.
TEST_F(MainLayerSoundtrackTest, ASoundTheToolDeletesAsThePlayStopsLeavesNoTrack)
{
    Write(At("scripts/factory/Tool/a.lua"), "ScriptName = \"Taker\"\n"
                                            "Taker = {}\n"
                                            "function Taker:OnMouseDown(si, mouseEvent) end\n"
                                            "function Taker:UpdateWidgets(si)\n"
                                            "  if armed then armed = nil si:DeleteLayer(si.layer) end\n"
                                            "end\n");
    LoadScripts();
    AudioLayer* kept = AddSound();
    AudioLayer* gone = AddSound();
    const void* goneAddress = gone;
    fDoc->SetSelLayer(gone, false, true);
    fDoc->SetEndFrame(240);
    Layer()->UpdateRelevantTools();
    ASSERT_FALSE(Layer()->RelevantTools().empty());
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_TRUE(Layer()->fPlaying);
    ASSERT_EQ(Tracks(), 2);
    ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "armed = true"), LUA_OK);
    SendToLayer(MainCommand::kPlayStop);
    EXPECT_EQ(Global("armed"), "") << "the tool heard of the stop";
    ASSERT_FALSE(fDoc->IsLayerValid(gone));
    ASSERT_NE(Layer()->fAudioMixer, nullptr);
    for (int i = 0; i < Tracks(); ++i)
        EXPECT_NE(Layer()->fAudioMixer->StagedTrack(i).owner, goneAddress);
    SendToLayer(MainCommand::kPlayStepForward);
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_EQ(Tracks(), 1);
    EXPECT_EQ(Layer()->fAudioMixer->StagedTrack(0).owner, kept);
    SendToLayer(MainCommand::kPlayStop);
}

// A frame whose drawing has no sound goes without stopping the play.
TEST_F(MainLayerSoundtrackTest, DeletingAFrameWithoutSoundKeepsPlaying)
{
    AddSound();
    auto* book = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    book->SetDoc(fDoc);
    book->SetFBFLayer(true);
    fDoc->AddLayer(book);
    for (const char* name : {"Layer 1", "Layer 2"}) {
        ZavoLayer* drawing = ZavoLayer::CreateLayer(LT_VECTOR);
        drawing->SetDoc(fDoc);
        drawing->SetName(name);
        book->AddLayer(drawing);
    }
    book->SwitchValues()->SetValue(0, "Layer 1");
    book->SwitchValues()->SetValue(14, "Layer 2");
    fDoc->SetSelLayer(book, false, true);
    fDoc->SetEndFrame(240);
    fDoc->SetCurFrame(14, true, kMuteHonoured);
    SendToLayer(MainCommand::kPlayOrStop);
    SendToLayer(MainCommand::kDeleteFrame);
    EXPECT_EQ(book->CountLayers(), 1);
    EXPECT_TRUE(Layer()->fPlaying);
    EXPECT_EQ(Tracks(), 1);
    SendToLayer(MainCommand::kPlayStop);
}

// With "Sync with timeline playback" on, a take being recorded sets the pace:
// the soundtrack does not take the mixer from the take, and each tick shows
// the frame the take has reached from the frame the recording began at.
TEST_F(MainLayerSoundtrackTest, ASyncedRecordingSetsThePaceOfPlayback)
{
    const auto savedStart = AudioRecordingWnd::sStartInput;
    const auto savedList = AudioRecordingWnd::sListDevices;
    AudioRecordingWnd::sStartInput = [](PF_AudioRecorder& recorder) {
        recorder.fSampleRate = 48000;
        recorder.BeginCapture();
        return true;
    };
    AudioRecordingWnd::sListDevices = [](int* defaultDevice) {
        *defaultDevice = 0;
        return std::vector<std::pair<int, PF_String>>{{0, PF_String("Input")}};
    };
    AudioRecordingWnd::fCurrentInputDevice = -1;
    fDoc->SetFps(24.0f);
    fDoc->SetEndFrame(24);
    AddSound();
    fDoc->SetCurFrame(5, true, kMuteHonoured);
    ZavoGlobals::FrameSkipping = false;
    Send(MainCommand::kWindowAudioRecording);
    auto* recording = dynamic_cast<AudioRecordingWnd*>(Window()->fAudioRecordingWnd);
    ASSERT_NE(recording, nullptr);
    recording->Layer()->fSyncBox->SetValue(true, false, false);
    PF_Message record(AudioRecordingWnd::kRecord);
    recording->HandleMessage(&record);
    ASSERT_TRUE(Layer()->fPlaying);
    EXPECT_LE(Tracks(), 0);  // the document's sound stays out of the take's mixer

    std::vector<float> take(72000, 0.25f);  // 1.5 s at 48000 Hz, mono
    PF_AudioRecorder::AudioCallback(take.data(), nullptr, take.size(), nullptr, 0, recording->Recorder());
    Advance(1.0 / 24.0 + 1e-4);
    EXPECT_EQ(fDoc->CurrentFrame(), 5 + 36);  // past the play range: the take's time holds

    recording->HandleMessage(&record);
    EXPECT_FALSE(Layer()->fPlaying);
    recording->CloseWhenIdle();
    ProcessEvents();
    AudioRecordingWnd::sStartInput = savedStart;
    AudioRecordingWnd::sListDevices = savedList;
    AudioRecordingWnd::fCurrentInputDevice = -1;
}

// A take the recording window plays on its own keeps the mixer while the
// panels refresh; the timeline's own Play stops the take and plays the
// document's sound instead.
TEST_F(MainLayerSoundtrackTest, ATakePlayingAloneKeepsTheMixerUntilTheTimelinePlays)
{
    const StandInRecordingInput input;
    AddSound();
    Send(MainCommand::kWindowAudioRecording);
    auto* recording = dynamic_cast<AudioRecordingWnd*>(Window()->fAudioRecordingWnd);
    ASSERT_NE(recording, nullptr);
    StandInRecordingInput::RecordAndPlay(recording);
    ASSERT_TRUE(recording->IsPlaying());

    Window()->PaletteRedraw(true);
    ASSERT_EQ(Tracks(), 1);
    EXPECT_EQ(Layer()->fAudioMixer->StagedTrack(0).source, &recording->PlaybackClip());

    SendToLayer(MainCommand::kPlayOrStop);
    EXPECT_TRUE(Layer()->fPlaying);
    EXPECT_FALSE(recording->IsPlaying());
    ASSERT_EQ(Tracks(), 1);
    EXPECT_NE(Layer()->fAudioMixer->StagedTrack(0).source, &recording->PlaybackClip());
    SendToLayer(MainCommand::kPlayStop);
    recording->CloseWhenIdle();
    ProcessEvents();
}

// An undo stops the shared mixer under a take playing on its own: the take
// shows stopped, and the frames stepped to afterwards do not sound it.
TEST_F(MainLayerSoundtrackTest, ATakeStoppedByAnUndoIsNotSoundedByTheFramesSteppedToAfterwards)
{
    const StandInRecordingInput input;
    AddSound();
    Send(MainCommand::kWindowAudioRecording);
    auto* recording = dynamic_cast<AudioRecordingWnd*>(Window()->fAudioRecordingWnd);
    ASSERT_NE(recording, nullptr);
    StandInRecordingInput::RecordAndPlay(recording);
    ASSERT_TRUE(recording->IsPlaying());

    SendToLayer(ZavoMessageId::kUndoAboutToApply);
    PF_Message tick(AudioRecordingWnd::kTick);
    recording->HandleMessage(&tick);
    EXPECT_FALSE(recording->IsPlaying());
    fDoc->SetCurFrame(3, true, kMuteHonoured);
    SendToLayer(AppMessage::kCurrentFrameChanged);
    for (int i = 0; i < Tracks(); ++i)
        EXPECT_NE(Layer()->fAudioMixer->StagedTrack(i).source, &recording->PlaybackClip()) << "track " << i;
    recording->CloseWhenIdle();
    ProcessEvents();
}

// The sound an import names, or the sound of a movie it names, is decoded on
// a worker while a modal progress dialog with Cancel keeps the window waiting,
// the main loop served: a long one takes seconds. A cancelled import adds no
// layer, leaves the current one current and reports nothing.
TEST_F(MainLayerSoundtrackTest, ImportingASoundOrAMovieDecodesTheSoundBehindAProgressDialogWithCancel)
{
    const ShippedResources resources;
    Send(MainCommand::kWindowLayers);
    ASSERT_NE(Window()->fLayerWnd, nullptr);
    ProcessEvents();
    static int alerts = 0;
    alerts = 0;
    const PF_AlertHook previousHook = PF_SetAlertHook([](PF_AlertInfo&) { return ++alerts, 0; });
    const std::string movie = MovieWithSound(At("clip.mp4"));
    const struct {
        int command;
        const std::string& path;
        bool cancel;
        int layersAdded;
    } kCases[] = {{MainCommand::kImportAudioFile, fTone, false, 1},
                  {MainCommand::kImportAudioFile, fTone, true, 0},
                  {MainCommand::kImportMovie, movie, false, 1},
                  {MainCommand::kImportMovie, movie, true, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path + (c.cancel ? " cancelled" : " decoded"));
        if (c.path.empty())
            continue;  // no movie without ffmpeg
        const int before = fDoc->Root()->CountLayers();
        ZavoLayer* current = fDoc->SelLayer();
        bool returned = false, served = false, cancellable = false, windowWaits = false;
        QTimer::singleShot(0, [&] {  // the dialog's first pass of the loop
            served = !returned;
            PF_ProgressDialog* progress = ShownProgressDialog();
            cancellable = progress && progress->fCancellable;
            windowWaits = !PFi_ModalFilter::Allows(static_cast<QWidget*>(Window()->fSystemWindow));
            if (progress && c.cancel) {
                PF_Message cancel(PF_ProgressDialog::kCancelRequested);  // what its Cancel button sends
                progress->HandleMessage(&cancel);
            }
        });
        PF_Message import(c.command);
        import.Set("path", c.path.c_str());
        Window()->HandleMessage(&import);
        returned = true;
        EXPECT_TRUE(served) << "the main loop waited for the decode";
        EXPECT_TRUE(cancellable);
        EXPECT_TRUE(windowWaits);
        EXPECT_EQ(fDoc->Root()->CountLayers(), before + c.layersAdded);
        if (c.cancel) {
            EXPECT_EQ(fDoc->SelLayer(), current);
        } else {
            const auto* added = dynamic_cast<const AudioLayer*>(fDoc->SelLayer());
            EXPECT_TRUE(added && added->Extractor() && added->Extractor()->fSampleCount > 0);
        }
        ProcessEvents();
    }
    EXPECT_EQ(alerts, 0);
    PF_SetAlertHook(previousHook);
}
