// The audio recording window on a stand-in input: no sound card is needed.
// The take is fed through the recorder's own callback; saved takes are read
// back with libsndfile's sndfile-info equivalent, ffprobe.
#include "audiorecordingwnd.h"

#include "../../Shared/PF/pf_media/media_test_support.h"
#include "audiolevelview.h"
#include "audiorecordinglayer.h"
#include "filesizelimit.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_audiorecorder.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_qtapplication_fixture.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Keeps the messages the window sends to the main layer or the main window.
class MessageLog : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        fWhats.push_back(message->fWhat);
        if (message->HasKey("path"))
            fPath = message->GetString("path").Buffer();
    }
    std::vector<int> fWhats;
    std::string fPath;
};

// "message | explanation" of each alert, answered with its default button.
std::vector<std::string> gAlerts;
int RecordAlert(PF_AlertInfo& info)
{
    gAlerts.push_back(std::string(info.fMessage.Buffer()) + " | " + info.fExplanation.Buffer());
    return info.fDefaultButton;
}

class AudioRecordingWndTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fSavedStart = AudioRecordingWnd::sStartInput;
        fSavedList = AudioRecordingWnd::sListDevices;
        fSavedLost = AudioRecordingWnd::sInputLost;
        AudioRecordingWnd::sInputLost = [](const PF_AudioRecorder&) { return false; };
        AudioRecordingWnd::fCurrentInputDevice = -1;
        AudioRecordingWnd::sListDevices = [](int* defaultDevice) {
            std::vector<std::pair<int, PF_String>> devices;
            for (int i = 0; i < 35; ++i)
                devices.emplace_back(i, PF_String::StringWithFormat("Input %d", i));
            *defaultDevice = 2;
            return devices;
        };
        AudioRecordingWnd::sStartInput = [](PF_AudioRecorder& recorder) {
            recorder.fSampleRate = 48000;
            recorder.BeginCapture();
            return true;
        };
    }
    void TearDown() override
    {
        AudioRecordingWnd::sStartInput = fSavedStart;
        AudioRecordingWnd::sListDevices = fSavedList;
        AudioRecordingWnd::sInputLost = fSavedLost;
        AudioRecordingWnd::fCurrentInputDevice = -1;
        PF_QtApplicationTest::TearDown();
    }

    AudioRecordingWnd* Open(ZavoDoc* doc)
    {
        return Open([doc] { return doc; });
    }
    // The window over whatever document `current` answers at the time.
    AudioRecordingWnd* Open(std::function<ZavoDoc*()> current)
    {
        auto* window = new AudioRecordingWnd(PF_Point(40, 40), &fOwner, &fMainLayer, &fMixer, std::move(current));
        window->Show();
        ProcessEvents();
        return window;
    }
    static void Send(AudioRecordingWnd* window, int what)
    {
        PF_Message message(what);
        window->HandleMessage(&message);
    }
    // A sine of 440 Hz at half scale, fed to the recorder as the sound card would.
    static void Feed(AudioRecordingWnd* window, int samples)
    {
        std::vector<float> block(static_cast<size_t>(samples));
        for (int i = 0; i < samples; ++i)
            block[static_cast<size_t>(i)] = 0.5f * std::sin(2 * 3.14159265f * 440 * i / 48000.0f);
        PF_AudioRecorder::AudioCallback(block.data(), nullptr, static_cast<unsigned long>(samples), nullptr, 0,
                                        window->Recorder());
    }

    // Record and stop: the take holds `samples` of the sine.
    static void RecordATake(AudioRecordingWnd* window, int samples)
    {
        Send(window, AudioRecordingWnd::kRecord);
        Feed(window, samples);
        Send(window, AudioRecordingWnd::kRecord);
    }
    // Add To Project with the save panel's answer `path`.
    static void AddTakeAt(AudioRecordingWnd* window, const std::string& path)
    {
        PF_Message add(AudioRecordingWnd::kAdd);
        add.Set("path", path.c_str());
        window->HandleMessage(&add);
    }

    MessageLog fOwner;
    MessageLog fMainLayer;
    PF_AudioMixer fMixer;
    std::function<bool(PF_AudioRecorder&)> fSavedStart;
    std::function<std::vector<std::pair<int, PF_String>>(int*)> fSavedList;
    std::function<bool(const PF_AudioRecorder&)> fSavedLost;
};

}  // namespace

TEST(AudioRecordingPitch, SeventeenStepsFromOneOctaveDownToOneUp)
{
    const struct {
        int step;
        float factor;
    } kCases[] = {{-8, 0.5f}, {-1, 0.9375f}, {0, 1.0f}, {1, 1.125f}, {4, 1.5f}, {8, 2.0f}};
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(AudioRecordingWnd::PitchFactor(c.step), c.factor) << c.step;
}

TEST(AudioRecordingTime, WithoutADocumentSecondsShowWithTwoDecimals)
{
    EXPECT_STREQ(AudioRecordingWnd::TimeText(1.5, nullptr).Buffer(), "1.50");
    EXPECT_STREQ(AudioRecordingWnd::TimeText(0, nullptr).Buffer(), "0.00");
    EXPECT_STREQ(AudioRecordingWnd::TimeText(61.234, nullptr).Buffer(), "61.23");
}

TEST(AudioLevelMeter, BarsFollowTheLevelOnALogarithmicScale)
{
    const struct {
        float level;
        int end;
    } kCases[] = {{1.0f, 200}, {2.0f, 200}, {0.1f, 50}, {0.0464f, 0}, {0.04f, -1}, {0.0f, -1},
                   {INFINITY, 200}, {NAN, -1}, {-1.0f, -1}, {1e-40f, -1}};
    for (const auto& c : kCases)
        EXPECT_EQ(std::max(AudioLevelView::BarEnd(c.level, 200), -1), c.end) << c.level;
}

TEST_F(AudioRecordingWndTest, EveryInputIsListedAndTheDefaultOneIsChosen)
{
    AudioRecordingWnd* window = Open(nullptr);
    const PF_Menu* devices = window->Layer()->fDevicePopup->Menu();
    EXPECT_EQ(devices->CountItems(), 35);
    EXPECT_EQ(AudioRecordingWnd::fCurrentInputDevice, 2);
    EXPECT_TRUE(window->Layer()->fRecordButton->IsEnabled());
    EXPECT_FALSE(window->Layer()->fPlayButton->IsEnabled());
    Send(window, AudioRecordingWnd::kFirstDevice + 33);  // beyond the ids acted on
    EXPECT_EQ(AudioRecordingWnd::fCurrentInputDevice, 2);
    Send(window, AudioRecordingWnd::kFirstDevice + 5);
    EXPECT_EQ(AudioRecordingWnd::fCurrentInputDevice, 5);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Devices are numbered by the sound system, outputs among them: an input of a
// high number is chosen from the menu as well as the first one, and an entry
// past the menu's last command cannot be chosen at all.
TEST_F(AudioRecordingWndTest, EveryEnabledDeviceEntryChoosesItsOwnInput)
{
    AudioRecordingWnd::sListDevices = [](int* defaultDevice) {
        std::vector<std::pair<int, PF_String>> devices;
        for (int i = 40; i < 120; i += 2)
            devices.emplace_back(i, PF_String::StringWithFormat("Input %d", i));
        *defaultDevice = 40;
        return devices;
    };
    AudioRecordingWnd* window = Open(nullptr);
    PF_PopupMenu* popup = window->Layer()->fDevicePopup;
    for (int i = 0; i < popup->Menu()->CountItems(); ++i) {
        const PF_MenuItem* item = popup->Menu()->ItemAt(i);
        SCOPED_TRACE(item->fText.Buffer());
        if (!item->fEnabled)
            continue;
        PF_Message chosen(item->fCommand);
        popup->HandleMessage(&chosen);
        EXPECT_STREQ(PF_String::StringWithFormat("Input %d", AudioRecordingWnd::fCurrentInputDevice).Buffer(),
                     item->fText.Buffer());
    }
    EXPECT_EQ(AudioRecordingWnd::fCurrentInputDevice, 100);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Inputs without a default one: Record waits for the user to choose one.
TEST_F(AudioRecordingWndTest, ChoosingAnInputWhenThereIsNoDefaultOneEnablesRecord)
{
    AudioRecordingWnd::sListDevices = [](int* defaultDevice) {
        *defaultDevice = -1;
        return std::vector<std::pair<int, PF_String>>{{0, PF_String("Input 0")}, {1, PF_String("Input 1")}};
    };
    AudioRecordingWnd* window = Open(nullptr);
    EXPECT_FALSE(window->Layer()->fRecordButton->IsEnabled());
    EXPECT_TRUE(window->Layer()->fDevicePopup->IsEnabled());
    Send(window, AudioRecordingWnd::kFirstDevice + 1);
    EXPECT_EQ(AudioRecordingWnd::fCurrentInputDevice, 1);
    EXPECT_TRUE(window->Layer()->fRecordButton->IsEnabled());
    Send(window, AudioRecordingWnd::kRecord);
    EXPECT_TRUE(window->IsRecording());
    Send(window, AudioRecordingWnd::kRecord);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Record and Play show their pictures, which turn into the stop picture while
// they run.
TEST_F(AudioRecordingWndTest, RecordAndPlayShowTheStopPictureWhileTheyRun)
{
    const char* saved = std::getenv("ZAVO_RESOURCES");
    const std::string previous = saved ? saved : "";
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    {
        PF_App app("Zavo", nullptr, false);
        const PF_image* record = PF_Button::ShippedImage("record");
        const PF_image* play = PF_Button::ShippedImage("play");
        const PF_image* stop = PF_Button::ShippedImage("stop");
        ASSERT_TRUE(record && play && stop);
        AudioRecordingWnd* window = Open(nullptr);
        PF_Button* recordButton = window->Layer()->fRecordButton;
        PF_Button* playButton = window->Layer()->fPlayButton;
        EXPECT_EQ(recordButton->Image(), record);
        EXPECT_EQ(playButton->Image(), play);
        Send(window, AudioRecordingWnd::kRecord);
        EXPECT_EQ(recordButton->Image(), stop);
        Feed(window, 4800);
        Send(window, AudioRecordingWnd::kRecord);
        EXPECT_EQ(recordButton->Image(), record);
        Send(window, MainCommand::kPlayOrStop);
        EXPECT_EQ(playButton->Image(), stop);
        Send(window, MainCommand::kPlayOrStop);
        EXPECT_EQ(playButton->Image(), play);
        window->CloseWhenIdle();
        ProcessEvents();
    }
    if (saved)
        setenv("ZAVO_RESOURCES", previous.c_str(), 1);
    else
        unsetenv("ZAVO_RESOURCES");
}

TEST_F(AudioRecordingWndTest, ATakeIsTimedPlayedAtItsOwnRateAndShiftedOnce)
{
    AudioRecordingWnd* window = Open(nullptr);
    Send(window, AudioRecordingWnd::kRecord);
    ASSERT_TRUE(window->IsRecording());
    EXPECT_FALSE(window->Layer()->fPlayButton->IsEnabled());
    Feed(window, 72000);
    Send(window, AudioRecordingWnd::kTick);
    EXPECT_STREQ(window->Layer()->fRecordTime->Value().Buffer(), "1.50");
    EXPECT_GT(window->Layer()->fMeter->fRMSLevel, 0.3f);
    Send(window, AudioRecordingWnd::kRecord);
    EXPECT_FALSE(window->IsRecording());
    EXPECT_TRUE(window->Layer()->fPlayButton->IsEnabled());
    EXPECT_TRUE(window->Layer()->fAddButton->IsEnabled());
    EXPECT_STREQ(window->Layer()->fRecordTime->Value().Buffer(), "00:00:00:00");

    Send(window, MainCommand::kPlayOrStop);
    ASSERT_TRUE(window->IsPlaying());
    ASSERT_EQ(fMixer.TrackCount(), 1);
    EXPECT_DOUBLE_EQ(fMixer.StagedTrack(0).rateRatio, 48000.0 / 44100.0);
    EXPECT_EQ(fMixer.StagedTrack(0).owner, nullptr);  // the soundtrack's level updates read owners as layers
    EXPECT_FALSE(window->Layer()->fRecordButton->IsEnabled());
    EXPECT_TRUE(window->Layer()->fPitchSlider->IsEnabled());
    Send(window, MainCommand::kPlayOrStop);
    Send(window, MainCommand::kPlayOrStop);
    EXPECT_EQ(window->ShiftCount(), 1);  // the slider did not move
    // Reset while playing stops and does not start again.
    window->Layer()->fPitchSlider->SetValue(3, false, false);
    Send(window, AudioRecordingWnd::kReset);
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_EQ(window->Layer()->fPitchSlider->Value(), 0);
    // Moving the slider while idle plays the take at the new pitch.
    window->Layer()->fPitchSlider->SetValue(8, false, false);
    Send(window, AudioRecordingWnd::kPitch);
    EXPECT_TRUE(window->IsPlaying());
    EXPECT_EQ(window->AppliedPitch(), 8);
    EXPECT_EQ(window->ShiftCount(), 2);
    // A pitch shift keeps the length: the whole take comes out, its last sample too.
    const double frames = static_cast<double>(window->PlaybackClip().fFrames);
    EXPECT_NEAR(frames, 72000, 72000 * 0.05);
    window->CloseWhenIdle();
    ProcessEvents();
    EXPECT_EQ(fMixer.TrackCount(), 0);
}

// The play time follows the sound output, and playback ends at the first tick
// past the take's end, its last text kept.
TEST_F(AudioRecordingWndTest, PlaybackShowsItsTimeAndStopsOnceItPassesTheTakesEnd)
{
    AudioRecordingWnd* window = Open(nullptr);
    RecordATake(window, 4800);  // a tenth of a second
    Send(window, MainCommand::kPlayOrStop);
    ASSERT_TRUE(window->IsPlaying());
    const auto output = [&](int frames) {  // as the sound card asks for it
        std::vector<float> out(static_cast<size_t>(frames) * PF_AudioMixer::kChannels);
        PF_AudioMixer::AudioCallback(nullptr, out.data(), static_cast<unsigned long>(frames), nullptr, 0, &fMixer);
    };
    output(2205);
    Send(window, AudioRecordingWnd::kTick);
    EXPECT_STREQ(window->Layer()->fPlayTime->Value().Buffer(), "0.05");
    EXPECT_TRUE(window->IsPlaying());
    EXPECT_GT(window->Layer()->fMeter->fRMSLevel, 0.3f);
    output(4410);
    Send(window, AudioRecordingWnd::kTick);
    EXPECT_STREQ(window->Layer()->fPlayTime->Value().Buffer(), "0.15");
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_TRUE(window->Layer()->fRecordButton->IsEnabled());
    EXPECT_EQ(fMixer.TrackCount(), 0);
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(AudioRecordingWndTest, TheTakeIsSavedAsMono16BitWAVAtItsRateAndJoinsTheDocument)
{
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 24000);
    const std::string path = At("take.wav");
    AddTakeAt(window, path);
    EXPECT_EQ(fOwner.fPath, path);
    ASSERT_FALSE(fOwner.fWhats.empty());
    EXPECT_EQ(fOwner.fWhats.back(), MainCommand::kImportAudioFile);
    bool ok = false;
    const std::string probe = media_test::RunProgram(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate", "-of", "csv=p=0", path},
        &ok);
    EXPECT_EQ(probe, "pcm_s16le,48000,1\n");
    window->CloseWhenIdle();
    ProcessEvents();
}

namespace {

// The saved take as Python hears it: its pitch (upward zero crossings of the
// 16-bit samples a second) and its length in seconds.
std::pair<double, double> PitchAndLength(const std::string& path)
{
    bool ok = false;
    const std::string out = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import wave, struct, sys\nw = wave.open(sys.argv[1])\nn = w.getnframes()\n"
         "s = struct.unpack('<%dh' % n, w.readframes(n))\nup = sum(1 for a, b in zip(s, s[1:]) if a < 0 <= b)\n"
         "print(up * w.getframerate() / n, n / w.getframerate())",
         path},
        &ok);
    double pitch = 0, length = 0;
    if (ok) {
        const char* end = out.data() + out.size();
        const char* next = std::from_chars(out.data(), end, pitch).ptr;
        if (next < end)
            (void)std::from_chars(next + 1, end, length);
    }
    return {pitch, length};
}

}  // namespace

// Seventeen steps from an octave down to an octave up, the length kept. A
// time stretch splices the sound, so crossings are counted within 3 percent:
// neighbouring steps lie 6 percent and more apart.
TEST_F(AudioRecordingWndTest, TheSavedTakeIsShiftedByTheSlidersInterval)
{
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 48000);  // one second of 440 Hz
    const struct {
        int step;
        double pitch;
    } kCases[] = {{0, 440}, {8, 880}, {-8, 220}, {4, 660}, {-1, 412.5}, {1, 495}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.step);
        window->Layer()->fPitchSlider->SetValue(c.step, false, false);
        const std::string path = At("pitch" + std::to_string(c.step + 8) + ".wav");
        AddTakeAt(window, path);
        const auto [pitch, length] = PitchAndLength(path);
        EXPECT_NEAR(pitch, c.pitch, c.pitch * 0.03);
        EXPECT_NEAR(length, 1.0, 0.05);
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// Add To Project answered after another document came forward, or after the
// first closed: the take was for the first, so nothing is written or added.
TEST_F(AudioRecordingWndTest, ATakeAddedAfterAnotherDocumentCameForwardJoinsNone)
{
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "the first closed" : "another brought forward");
        fOwner.fWhats.clear();
        ZavoDoc first, second;
        ZavoDoc* current = &first;
        AudioRecordingWnd* window = Open([&current] { return current; });
        RecordATake(window, 24000);
        const std::string path = At(closeFirst ? "closed.wav" : "behind.wav");
        Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
            current = closeFirst ? nullptr : &second;
            run.fChoosePath(path.c_str());
        }));
        Send(window, AudioRecordingWnd::kAdd);
        EXPECT_TRUE(fOwner.fWhats.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

// The window stays usable while its save panel is up: a take recorded
// meanwhile, still running or done, replaced the one the panel was for, so
// the answer writes and adds nothing, not a part of the new take.
TEST_F(AudioRecordingWndTest, ATakeRecordedWhileTheSavePanelIsUpIsNotSavedInPlaceOfTheFirst)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "new take stopped" : "new take running");
        fOwner.fWhats.clear();
        ZavoDoc doc;
        AudioRecordingWnd* window = Open(&doc);
        RecordATake(window, 24000);
        const std::string path = At(stopped ? "stopped.wav" : "running.wav");
        Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
            Send(window, AudioRecordingWnd::kRecord);
            Feed(window, 4800);
            if (stopped)
                Send(window, AudioRecordingWnd::kRecord);
            run.fChoosePath(path.c_str());
        }));
        Send(window, AudioRecordingWnd::kAdd);
        EXPECT_TRUE(fOwner.fWhats.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(window->IsRecording(), !stopped);
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

// A take that cannot be written says so and joins nothing; the file it was
// to replace stays whole.
TEST_F(AudioRecordingWndTest, ATakeThatCannotBeWrittenIsReportedAndNotAdded)
{
    gAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(&RecordAlert);
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 24000);
    const std::string path = At("take.wav");
    std::fclose(std::fopen(path.c_str(), "w"));
    {
        FileSizeLimit full(4096);
        AddTakeAt(window, path);
    }
    PF_SetAlertHook(previous);
    EXPECT_TRUE(fOwner.fWhats.empty());
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"The sound could not be written. | " + path}));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    window->CloseWhenIdle();
    ProcessEvents();
}

// A take that captured nothing (no sound reached the input) has nothing to
// save: no file, no layer and no word of a failure.
TEST_F(AudioRecordingWndTest, AnEmptyTakeWritesNothingAndSaysNothing)
{
    gAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(&RecordAlert);
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 0);
    ASSERT_TRUE(window->Layer()->fAddButton->IsEnabled());
    const std::string path = At("empty.wav");
    AddTakeAt(window, path);
    PF_SetAlertHook(previous);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_TRUE(fOwner.fWhats.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    window->CloseWhenIdle();
    ProcessEvents();
}

// A saved take is a file like any other: a new one takes the mode the umask
// leaves, one saved over keeps its own.
TEST_F(AudioRecordingWndTest, ASavedTakeGetsTheModeOfANewFileOrOfTheOneItReplaces)
{
    const mode_t umaskBefore = umask(022);
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 4800);
    const struct {
        const char* name;
        int existingMode;  // 0: no file there yet
        int mode;
    } kCases[] = {{"new.wav", 0, 0644}, {"shared.wav", 0664, 0664}, {"private.wav", 0600, 0600}};
    for (const auto& c : kCases) {
        const std::string path = At(c.name);
        if (c.existingMode) {
            std::fclose(std::fopen(path.c_str(), "w"));
            ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.existingMode)), 0);
        }
        AddTakeAt(window, path);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 0777, static_cast<mode_t>(c.mode)) << c.name;
        EXPECT_GT(info.st_size, 9600) << c.name;
    }
    umask(umaskBefore);
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(AudioRecordingWndTest, SyncPutsTheDocumentBackAtTheStartFrameAfterRecording)
{
    ZavoDoc doc;
    doc.SetEndFrame(100);
    doc.SetCurFrame(5, false, kMuteHonoured);
    AudioRecordingWnd* window = Open(&doc);
    window->Layer()->fSyncBox->SetValue(true, false, false);
    Send(window, AudioRecordingWnd::kRecord);
    EXPECT_EQ(fMainLayer.fWhats, (std::vector<int>{MainCommand::kPlayStop, MainCommand::kPlayOrStop}));
    doc.SetCurFrame(30, false, kMuteHonoured);
    Send(window, AudioRecordingWnd::kRecord);
    EXPECT_EQ(doc.CurrentFrame(), 5);
    EXPECT_EQ(fMainLayer.fWhats.back(), AppMessage::kCurrentFrameChanged);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Closing the window during a synced take ends it as Stop would: the
// timeline it drives stops and goes back to where the take began.
TEST_F(AudioRecordingWndTest, ClosingDuringASyncedTakeStopsTheTimelineItDrives)
{
    ZavoDoc doc;
    doc.SetEndFrame(100);
    doc.SetCurFrame(5, false, kMuteHonoured);
    AudioRecordingWnd* window = Open(&doc);
    window->Layer()->fSyncBox->SetValue(true, false, false);
    Send(window, AudioRecordingWnd::kRecord);
    Feed(window, 4800);
    doc.SetCurFrame(30, false, kMuteHonoured);
    fMainLayer.fWhats.clear();
    window->CloseWhenIdle();
    ProcessEvents();
    EXPECT_EQ(fMainLayer.fWhats, (std::vector<int>{MainCommand::kPlayStop, AppMessage::kCurrentFrameChanged}));
    EXPECT_EQ(doc.CurrentFrame(), 5);
}

// Another document brought forward while a synced take is recorded stays at
// its own frame when the take stops: the start frame was the first one's.
TEST_F(AudioRecordingWndTest, SyncLeavesADocumentBroughtForwardMeanwhileAtItsFrame)
{
    ZavoDoc first, second;
    for (ZavoDoc* doc : {&first, &second})
        doc->SetEndFrame(100);
    first.SetCurFrame(5, false, kMuteHonoured);
    ZavoDoc* current = &first;
    AudioRecordingWnd* window = Open([&current] { return current; });
    window->Layer()->fSyncBox->SetValue(true, false, false);
    Send(window, AudioRecordingWnd::kRecord);
    first.SetCurFrame(30, false, kMuteHonoured);
    current = &second;
    second.SetCurFrame(40, false, kMuteHonoured);
    Send(window, AudioRecordingWnd::kRecord);
    EXPECT_EQ(second.CurrentFrame(), 40);
    EXPECT_EQ(fMainLayer.fWhats.back(), MainCommand::kPlayStop);
    window->CloseWhenIdle();
    ProcessEvents();
}

// An input that cannot be opened says so; the window stays idle with the take
// it had, which still plays and saves.
TEST_F(AudioRecordingWndTest, AnInputThatCannotBeOpenedIsReportedAndKeepsTheTake)
{
    gAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(&RecordAlert);
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 4800);
    AudioRecordingWnd::sStartInput = [](PF_AudioRecorder&) { return false; };
    const size_t timelineMessages = fMainLayer.fWhats.size();
    Send(window, AudioRecordingWnd::kRecord);
    PF_SetAlertHook(previous);
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"The recording device could not be opened. | Check that it is "
                                                 "connected and not in use by another program, or choose another "
                                                 "device."}));
    EXPECT_FALSE(window->IsRecording());
    EXPECT_EQ(window->Recorder()->RecordedCount(), 4800);
    const AudioRecordingLayer& l = *window->Layer();
    for (const PF_View* control : {static_cast<const PF_View*>(l.fRecordButton), static_cast<const PF_View*>(l.fPlayButton),
                                   static_cast<const PF_View*>(l.fAddButton), static_cast<const PF_View*>(l.fDevicePopup)})
        EXPECT_TRUE(control->IsEnabled());
    EXPECT_EQ(fMainLayer.fWhats.size(), timelineMessages);  // the timeline was left alone
    window->CloseWhenIdle();
    ProcessEvents();
}

// A device pulled out mid-take ends the take at the next tick with what it
// captured, says so, and leaves the window idle with that take to play and save.
TEST_F(AudioRecordingWndTest, AnInputLostMidTakeEndsTheTakeAndKeepsWhatItCaptured)
{
    gAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(&RecordAlert);
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    Send(window, AudioRecordingWnd::kRecord);
    Feed(window, 4800);
    AudioRecordingWnd::sInputLost = [](const PF_AudioRecorder&) { return true; };
    Send(window, AudioRecordingWnd::kTick);
    PF_SetAlertHook(previous);
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"The recording device stopped. | The take keeps what was recorded "
                                                 "until then. Check that the device is connected, or choose another "
                                                 "device."}));
    EXPECT_FALSE(window->IsRecording());
    EXPECT_EQ(fMainLayer.fWhats.back(), MainCommand::kPlayStop);
    EXPECT_EQ(window->Recorder()->RecordedCount(), 4800);
    const AudioRecordingLayer& l = *window->Layer();
    EXPECT_EQ(std::string(l.fRecordTime->Value().Buffer()), "00:00:00:00");
    for (const PF_View* control : {static_cast<const PF_View*>(l.fRecordButton), static_cast<const PF_View*>(l.fPlayButton),
                                   static_cast<const PF_View*>(l.fAddButton), static_cast<const PF_View*>(l.fDevicePopup)})
        EXPECT_TRUE(control->IsEnabled());
    const std::string path = testing::TempDir() + "lost_take.wav";
    AddTakeAt(window, path);
    EXPECT_EQ(fOwner.fPath, path);
    std::filesystem::remove(path);
    window->CloseWhenIdle();
    ProcessEvents();
}

// A take with no room left ends at the next tick and says so, instead of
// showing a recording whose time stands still while the input is dropped.
TEST_F(AudioRecordingWndTest, AFullTakeEndsAndKeepsWhatItCaptured)
{
    gAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(&RecordAlert);
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    Send(window, AudioRecordingWnd::kRecord);
    const std::vector<float> silence(1 << 16, 0.0f);
    while (window->Recorder()->RecordedCount() < window->Recorder()->Capacity())
        PF_AudioRecorder::AudioCallback(silence.data(), nullptr, silence.size(), nullptr, 0, window->Recorder());
    Send(window, AudioRecordingWnd::kTick);
    PF_SetAlertHook(previous);
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"The take is full. | A take holds at most 320 seconds. It keeps what "
                                                 "was recorded until then; record again for more."}));
    EXPECT_FALSE(window->IsRecording());
    EXPECT_EQ(window->Recorder()->RecordedCount(), window->Recorder()->Capacity());
    EXPECT_TRUE(window->Layer()->fPlayButton->IsEnabled());
    EXPECT_TRUE(window->Layer()->fAddButton->IsEnabled());
    window->CloseWhenIdle();
    ProcessEvents();
}

// Another player that puts its own sound in the shared mixer ends the take's
// playback at the next tick; its sound, and the timeline, are left playing.
TEST_F(AudioRecordingWndTest, ATakeWhoseMixerAnotherPlayerTookShowsItStoppedAndLeavesThatPlayer)
{
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 48000);
    Send(window, MainCommand::kPlayOrStop);
    ASSERT_TRUE(window->IsPlaying());
    PF_AudioExtractor other(nullptr, false);
    fMixer.ReleaseTracks();
    fMixer.AddTrack(&other, 0, 1.0f, 0, 1.0f, nullptr);
    const size_t timelineMessages = fMainLayer.fWhats.size();
    Send(window, AudioRecordingWnd::kTick);
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_TRUE(window->Layer()->fRecordButton->IsEnabled());
    ASSERT_EQ(fMixer.TrackCount(), 1);
    EXPECT_EQ(fMixer.StagedTrack(0).source, &other);
    EXPECT_EQ(fMainLayer.fWhats.size(), timelineMessages);
    fMixer.ReleaseTracks();
    window->CloseWhenIdle();
    ProcessEvents();
}

// A player that stops the shared mixer (a document closing, Stop in the
// document window) ends the take's playback too: it shows Play again.
TEST_F(AudioRecordingWndTest, ATakeWhoseMixerAnotherPlayerStoppedShowsItStopped)
{
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 48000);
    Send(window, MainCommand::kPlayOrStop);
    ASSERT_TRUE(window->IsPlaying());
    fMixer.Stop();
    Send(window, AudioRecordingWnd::kTick);
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_TRUE(window->Layer()->fRecordButton->IsEnabled());
    Send(window, MainCommand::kPlayOrStop);
    EXPECT_TRUE(window->IsPlaying());
    EXPECT_TRUE(fMixer.PlayIsAsked());
    window->CloseWhenIdle();
    ProcessEvents();
}

// A take another player stopped stays in the shared mixer as its track; the
// window takes it out when it closes, so that the next scrub does not play
// the closed window's clip.
TEST_F(AudioRecordingWndTest, ClosingTheWindowTakesItsStoppedTakeOutOfTheMixer)
{
    AudioRecordingWnd* window = Open(nullptr);
    RecordATake(window, 48000);
    Send(window, MainCommand::kPlayOrStop);
    ASSERT_EQ(fMixer.TrackCount(), 1);
    fMixer.Stop();
    Send(window, AudioRecordingWnd::kTick);
    ASSERT_FALSE(window->IsPlaying());
    window->CloseWhenIdle();
    ProcessEvents();
    EXPECT_EQ(fMixer.TrackCount(), 0);
}

// An input chosen while a take records or plays ends that first: the recorder
// it fed and the clip the mixer read go with the take.
TEST_F(AudioRecordingWndTest, ChoosingAnotherInputMidTakeEndsTheTakeFirst)
{
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    Send(window, AudioRecordingWnd::kRecord);
    Feed(window, 4800);
    ASSERT_TRUE(window->IsRecording());
    Send(window, AudioRecordingWnd::kFirstDevice + 3);
    EXPECT_FALSE(window->IsRecording());
    EXPECT_EQ(window->Recorder(), nullptr);
    RecordATake(window, 4800);
    Send(window, MainCommand::kPlayOrStop);
    ASSERT_TRUE(window->IsPlaying());
    Send(window, AudioRecordingWnd::kFirstDevice + 4);
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_EQ(fMixer.TrackCount(), 0);
    EXPECT_EQ(window->PlaybackClip().fSampleCount, 0u);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Choosing another input discards the take: a Record that then cannot open
// the new input leaves nothing to play or save, not the discarded take.
TEST_F(AudioRecordingWndTest, ATakeDiscardedByChoosingAnotherInputStaysDiscarded)
{
    const PF_AlertHook previous = PF_SetAlertHook(&RecordAlert);
    ZavoDoc doc;
    AudioRecordingWnd* window = Open(&doc);
    RecordATake(window, 4800);
    const std::string kept = At("kept.wav"), discarded = At("discarded.wav");
    AddTakeAt(window, kept);
    ASSERT_EQ(fOwner.fPath, kept);
    Send(window, AudioRecordingWnd::kFirstDevice + 3);
    AudioRecordingWnd::sStartInput = [](PF_AudioRecorder&) { return false; };
    Send(window, AudioRecordingWnd::kRecord);
    PF_SetAlertHook(previous);
    Send(window, MainCommand::kPlayOrStop);
    EXPECT_EQ(window->PlaybackClip().fSampleCount, 0u);
    Send(window, MainCommand::kPlayOrStop);
    AddTakeAt(window, discarded);
    EXPECT_FALSE(std::filesystem::exists(discarded));
    EXPECT_EQ(fOwner.fPath, kept);
    window->CloseWhenIdle();
    ProcessEvents();
}
