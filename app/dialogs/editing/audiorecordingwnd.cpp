#include "audiorecordingwnd.h"
#include "dialogtext.h"

#include "audiolevelview.h"
#include "audiorecordinglayer.h"
#include "pf_alert.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_audiorecorder.h"
#include "pf_audiosession.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <portaudio.h>
extern "C" {
#include <SoundTouchDLL.h>  // its declarations carry no C linkage of their own
}

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kScratchSamples = 8192;

int Nearest(double t)
{
    return t > 0 ? static_cast<int>(t + 0.5) : -static_cast<int>(0.5 - t);
}

bool StartDeviceInput(PF_AudioRecorder& recorder)
{
    return recorder.StartRecording();
}

// The devices with inputs, by PortAudio index; the default one, or -1.
struct InputDevices {
    std::vector<std::pair<int, PF_String>> devices;
    int defaultDevice = -1;
};

InputDevices ListInputDevices()
{
    InputDevices found;
    if (!PF_AudioSession::Start())
        return found;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info && info->maxInputChannels > 0)
            found.devices.emplace_back(i, PF_String(info->name));
    }
    const PaHostApiInfo* host = Pa_GetHostApiInfo(Pa_GetDefaultHostApi());
    found.defaultDevice = host ? host->defaultInputDevice : -1;
    return found;
}

// The take's samples lent to the clip, with the take's format.
void Lend(PF_AudioExtractor& clip, const PF_AudioExtractor& take, float* samples, uint32_t count)
{
    clip.fSampleRate = take.fSampleRate;
    clip.fChannels = take.fChannels;
    const int channels = std::max(1, take.fChannels);
    clip.fFrames = clip.fFramesRead = count / static_cast<uint32_t>(channels);
    clip.LendSamples(count > 0 ? samples : nullptr, count);
}

// A picture button takes the picture of its new state, a text button the text.
void ShowButtonFace(PF_Button* button, const char* image, const char* text)
{
    const PF_image* picture = button->Image() ? PF_Button::ShippedImage(image) : nullptr;
    if (picture)
        button->SetImage(picture, 0, 0, false);
    else
        button->SetLabel(text, false);
    button->RedrawWidget();
}

// A floating panel over its owner's window: it stays in front of the canvas
// and answers while a dialog runs.
constexpr unsigned int kFloatingPanelKind = 6;

}  // namespace

int AudioRecordingWnd::fCurrentInputDevice = -1;
std::function<bool(PF_AudioRecorder&)> AudioRecordingWnd::sStartInput = StartDeviceInput;
std::function<bool(const PF_AudioRecorder&)> AudioRecordingWnd::sInputLost = [](const PF_AudioRecorder& recorder) {
    return recorder.IsInputLost();
};
std::function<std::vector<std::pair<int, PF_String>>(int* defaultDevice)> AudioRecordingWnd::sListDevices =
    [](int* defaultDevice) {
        InputDevices found = ListInputDevices();
        *defaultDevice = found.defaultDevice;
        return found.devices;
    };

AudioRecordingWnd::AudioRecordingWnd(PF_Point topLeft, PF_Handler* owner, PF_Handler* mainLayer, PF_AudioMixer* mixer,
                                     std::function<ZavoDoc*()> document)
    : PF_Wnd(DialogText("/Windows/AudioRecording/Title=Audio Recording"),
             PF_Rect(topLeft.x, topLeft.y, topLeft.x + 299, topLeft.y + 299), false, kFloatingPanelKind,
             dynamic_cast<PF_Wnd*>(owner)),
      fOwner(owner),
      fMainLayer(mainLayer),
      fMixer(mixer),
      fDocument(std::move(document)),
      fClip(std::make_unique<PF_AudioExtractor>(nullptr, false))
{
    fLocationKey = "AudioRecordingWnd";
}

AudioRecordingWnd::~AudioRecordingWnd()
{
    // A take another player stopped is still the mixer's track, of a clip
    // that goes with the window.
    if (fPlaying || (fMixer && MixerHoldsTake()))
        HaltMixer();
    fRecorder.reset();
    fClip->LendSamples(nullptr, 0);
}

void AudioRecordingWnd::OnCreate()
{
    PF_AudioSession::RequestAudioInputAccess();
    BuildLayout();
}

void AudioRecordingWnd::BuildLayout()
{
    fLayer = new AudioRecordingLayer();
    AudioRecordingLayer& l = *fLayer;
    auto* outer = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    const auto box = [&](const char* title) {
        auto* made = new PF_Box(DialogText(title), kFollow);
        auto* inner = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
        made->AddChild(inner);
        outer->AddChildWithOptions(made, ALIGN_FILL, 0);
        return inner;
    };
    PF_LayoutView* recording = box("/Windows/AudioRecording/AudioRecording=Audio Recording");
    recording->PushH(ALIGN_LEFT, 8);
    l.fRecordButton = PF_Button::WithShippedImage("record", DialogText("/Windows/AudioRecording/RecordStop=Record/Stop"),
                                                  DialogText("/Windows/AudioRecording/Record=Record"), kRecord, kFollow);
    recording->AddChild(l.fRecordButton);
    l.fRecordTime = new PF_DynamicText("00:00:00:00", 0, TEXT_LEFT, kFollow);
    recording->AddChild(l.fRecordTime);
    recording->Pop();
    recording->PushH(ALIGN_LEFT, 8);
    l.fPlayButton = PF_Button::WithShippedImage("play", DialogText("/Windows/AudioRecording/PlayStop=Play/Stop"),
                                                DialogText("/Windows/AudioRecording/Play=Play"),
                                                MainCommand::kPlayOrStop, kFollow);
    l.fPlayButton->Enable(false);
    recording->AddChild(l.fPlayButton);
    l.fPlayTime = new PF_DynamicText("00:00:00:00", 0, TEXT_LEFT, kFollow);
    recording->AddChild(l.fPlayTime);
    recording->Pop();
    l.fSyncBox = new PF_CheckBox(
        DialogText("/Windows/AudioRecording/SyncWithTimelinePlayback=Sync with timeline playback"), 0, kFollow);
    recording->AddChild(l.fSyncBox);
    l.fMeter = new AudioLevelView(256, Nearest(PF_BaseWidget::RegularFontHeight() / 11.0 * 20), kFollow);
    recording->AddChild(l.fMeter);
    l.fDevicePopup = new PF_PopupMenu(256, true, kFollow, nullptr);
    recording->AddChild(l.fDevicePopup);
    PF_LayoutView* pitch = box("/Windows/AudioRecording/PitchShiftingBox=Pitch Shifting");
    pitch->AddChild(
        new PF_StaticText(DialogText("/Windows/AudioRecording/PitchShiftingLabel=Pitch shifting:"), TEXT_LEFT, kFollow));
    l.fPitchSlider = new PF_Slider(256, false, true, kPitch, kFollow);
    l.fPitchSlider->SetRange(-8, 8);
    l.fPitchSlider->SetValue(0, false, false);
    l.fPitchSlider->Enable(false);
    pitch->AddChild(l.fPitchSlider);
    l.fResetButton = new PF_ShortButton(DialogText("/Windows/AudioRecording/Reset=Reset"), kReset, 0, kFollow);
    l.fResetButton->Enable(false);
    pitch->AddChild(l.fResetButton);
    l.fAddButton =
        new PF_ShortButton(DialogText("/Windows/AudioRecording/AddToProject=Add To Project..."), kAdd, 0, kFollow);
    l.fAddButton->Enable(false);
    outer->AddChild(l.fAddButton);
    FillDeviceMenu();
    l.AddChild(outer);
    AddLayer(fLayer, false, false, false);
    DoLayout();
}

// Every device with inputs, numbered in menu order whatever its own index;
// the entries past the last command are shown disabled.
void AudioRecordingWnd::FillDeviceMenu()
{
    int defaultDevice = -1;
    const std::vector<std::pair<int, PF_String>> devices = sListDevices(&defaultDevice);
    if (fCurrentInputDevice < 0)
        fCurrentInputDevice = defaultDevice;
    auto* menu = new PF_Menu("Recording Device");
    if (devices.empty()) {
        menu->AddItem(DialogText("/Windows/AudioRecording/NoRecordingDevice=No Recording Device"), 0, kFirstDevice, 0,
                      nullptr);
        menu->SetChecked(kFirstDevice, true);
    }
    fDeviceIndexes.clear();
    for (const auto& [index, name] : devices) {
        const int command = kFirstDevice + static_cast<int>(fDeviceIndexes.size());
        menu->AddItem(name.Buffer(), 0, command, 0, nullptr)->fEnabled = command <= kLastDevice;
        fDeviceIndexes.push_back(index);
        if (index == fCurrentInputDevice)
            menu->SetChecked(command, true);
    }
    fLayer->fDevicePopup->SetMenu(menu);
    fLayer->fDevicePopup->Enable(!devices.empty());
    fLayer->fRecordButton->Enable(!devices.empty() && fCurrentInputDevice >= 0);
}

float AudioRecordingWnd::PitchFactor(int step)
{
    return step > 0 ? 1.0f + step / 8.0f : 1.0f + step / 16.0f;
}

PF_String AudioRecordingWnd::TimeText(double seconds, ZavoDoc* doc)
{
    if (doc) {
        PF_String text;
        doc->FrameToSMPTE(Nearest(seconds * doc->Fps()), text);
        return text;
    }
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof(digits), seconds, std::chars_format::fixed, 2).ptr;
    return PF_String(std::string(digits, end).c_str());
}

double AudioRecordingWnd::FrameSeconds() const
{
    ZavoDoc* doc = Document();
    return doc && doc->Fps() > 0 ? 1.0 / doc->Fps() : 1.0 / 24;
}

// --- Messages ---

void AudioRecordingWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    switch (what) {
    case kRecord:
        StartOrStopRecording();
        return;
    case MainCommand::kPlayOrStop:
        StartOrStopPlayback();
        return;
    case kPitch:
        if (fPlaying)
            StopPlayback();
        StartPlayback();
        return;
    case kReset:
        if (fPlaying)
            StopPlayback();
        fLayer->fPitchSlider->SetValue(0, true, false);
        return;
    case kAdd:
        AddToProject(message);
        return;
    case kTick:
        Tick();
        return;
    case AppMessage::kRefreshPanels:
    case PF_MessageId::kDroppedMessage:
        return;
    default:
        break;
    }
    if (what >= kFirstDevice && what <= kLastDevice) {
        const size_t entry = static_cast<size_t>(what - kFirstDevice);
        if (entry >= fDeviceIndexes.size())
            return;
        // The take and the recorder go: neither may still be played or fed.
        if (fMixer && fPlaying)
            StopPlayback();
        if (fRecording)
            StopRecording();
        DiscardTake();
        fCurrentInputDevice = fDeviceIndexes[entry];
        // Without a default input, Record waited for this choice; the popup
        // is only offered while idle.
        fLayer->fRecordButton->Enable(true);
        return;
    }
    if (fOwner)
        fOwner->HandleMessage(message);
    else
        PF_Wnd::HandleMessage(message);
}

void AudioRecordingWnd::EnableWhileIdle(bool idle, bool forRecording)
{
    AudioRecordingLayer& l = *fLayer;
    l.fSyncBox->Enable(idle);
    l.fDevicePopup->Enable(idle && l.fDevicePopup->Menu() && l.fDevicePopup->Menu()->CountItems() > 0 &&
                           l.fDevicePopup->Menu()->ItemAt(0)->fEnabled);
    l.fAddButton->Enable(idle);
    if (forRecording) {
        l.fPlayButton->Enable(idle);
        l.fPitchSlider->Enable(idle);
        l.fResetButton->Enable(idle);
    } else {
        l.fRecordButton->Enable(idle);
    }
}

void AudioRecordingWnd::StartTimer()
{
    if (!fTimer)
        fTimer = SetTimer(1.0f / 30, this, kTick, nullptr);
}

void AudioRecordingWnd::StopTimer()
{
    if (fTimer)
        KillTimer(fTimer);
    fTimer = 0;
}

void AudioRecordingWnd::ClearMeter(bool recordingLook)
{
    AudioLevelView* meter = fLayer->fMeter;
    meter->fRMSLevel = meter->fPeakLevel = 0;
    meter->fRecordingLook = recordingLook;
    meter->RedrawWidget();
}

// The mixer plays nothing and no longer reads the playback clip.
void AudioRecordingWnd::HaltMixer()
{
    if (!fMixer)
        return;
    fMixer->Stop();
    fMixer->ReleaseTracks();
}

// The take goes with its recorder, and so does its shifted copy in the
// playback clip: a Record that fails on the next input must not bring it back.
void AudioRecordingWnd::DiscardTake()
{
    fRecorder.reset();
    fClip->LendSamples(nullptr, 0);
    fShifted.clear();
    fAppliedPitch = kNoPitch;
    ++fTakeNumber;
}

// --- Recording ---

void AudioRecordingWnd::StartOrStopRecording()
{
    if (fCurrentInputDevice < 0)
        return;
    if (fMixer && fPlaying)
        StopPlayback();
    if (!fRecorder)
        fRecorder = std::make_unique<PF_AudioRecorder>(fCurrentInputDevice);
    if (fRecording)
        StopRecording();
    else
        StartRecording();
}

// An input that cannot be opened (unplugged, busy, no sound system) is
// reported, and the window stays idle with the take it had.
void AudioRecordingWnd::StartRecording()
{
    if (!sStartInput(*fRecorder)) {
        PF_DoAlert(this, 1,
                   DialogText("/Windows/AudioRecording/DeviceUnavailable=The recording device could not be opened."),
                   DialogText("/Windows/AudioRecording/DeviceUnavailableHint=Check that it is connected and not in use "
                              "by another program, or choose another device."),
                   nullptr, DialogText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    ZavoDoc* doc = Document();
    fStartFrame = doc ? doc->CurrentFrame() : 0;
    fStartDocument = doc;
    fAppliedPitch = kNoPitch;
    ++fTakeNumber;
    if (fMainLayer)
        fMainLayer->SendMessage(MainCommand::kPlayStop);
    ShowButtonFace(fLayer->fRecordButton, "stop", DialogText("/Windows/AudioRecording/Stop=Stop"));
    fRecording = true;
    if (fLayer->fSyncBox->Value() && fMainLayer)
        fMainLayer->SendMessage(MainCommand::kPlayOrStop);
    EnableWhileIdle(false, true);
    StartTimer();
}

void AudioRecordingWnd::StopRecording()
{
    ShowButtonFace(fLayer->fRecordButton, "record", DialogText("/Windows/AudioRecording/Record=Record"));
    fRecorder->StopRecording();
    fRecording = false;
    ClearMeter(true);
    if (fMainLayer)
        fMainLayer->SendMessage(MainCommand::kPlayStop);
    // Another document brought forward meanwhile keeps its own frame.
    if (fLayer->fSyncBox->Value()) {
        if (ZavoDoc* doc = Document(); doc && doc == fStartDocument) {
            doc->SetCurFrame(fStartFrame, true, kMuteHonoured);
            if (fMainLayer)
                fMainLayer->SendMessage(AppMessage::kCurrentFrameChanged);
        }
    }
    EnableWhileIdle(true, true);
    StopTimer();
    fLayer->fRecordTime->SetValue("00:00:00:00", true, false);
}

// --- Playback ---

void AudioRecordingWnd::StartOrStopPlayback()
{
    if (!fMixer)
        return;
    if (fPlaying)
        StopPlayback();
    else
        StartPlayback();
}

void AudioRecordingWnd::StartPlayback()
{
    if (!fMixer || !fRecorder)
        return;
    if (fMainLayer)
        fMainLayer->SendMessage(MainCommand::kPlayStop);
    ShowButtonFace(fLayer->fPlayButton, "stop", DialogText("/Windows/AudioRecording/Stop=Stop"));
    HaltMixer();
    ClearMeter(false);
    ApplyPitchShift();
    // No layer owns the take: the soundtrack's level updates pass its track by.
    fMixer->AddTrack(fClip.get(), 0, 1.0f, 0, 1.0f, nullptr);
    fMixer->Play();
    fPlaying = true;
    if (fLayer->fSyncBox->Value() && fMainLayer)
        fMainLayer->SendMessage(MainCommand::kPlayOrStop);
    EnableWhileIdle(false, false);
    StartTimer();
}

void AudioRecordingWnd::StopPlayback()
{
    HaltMixer();
    if (fMainLayer)
        fMainLayer->SendMessage(MainCommand::kPlayStop);
    ShowIdleAfterPlayback();
}

void AudioRecordingWnd::ShowIdleAfterPlayback()
{
    ShowButtonFace(fLayer->fPlayButton, "play", DialogText("/Windows/AudioRecording/Play=Play"));
    fPlaying = false;
    ClearMeter(false);
    EnableWhileIdle(true, false);
    StopTimer();
}

bool AudioRecordingWnd::MixerHoldsTake() const
{
    return fMixer->TrackCount() > 0 && fMixer->StagedTrack(0).source == fClip.get();
}

// --- The timer ---

void AudioRecordingWnd::Tick()
{
    if (fRecorder && fRecording && sInputLost(*fRecorder)) {
        EndTakeSaying(DialogText("/Windows/AudioRecording/DeviceLost=The recording device stopped."),
                      DialogText("/Windows/AudioRecording/DeviceLostHint=The take keeps what was recorded until then. "
                                 "Check that the device is connected, or choose another device."));
        return;
    }
    if (fRecorder && fRecording && fRecorder->IsFull()) {
        EndTakeSaying(DialogText("/Windows/AudioRecording/TakeFull=The take is full."),
                      DialogText("/Windows/AudioRecording/TakeFullHint=A take holds at most 320 seconds. It keeps "
                                 "what was recorded until then; record again for more."));
        return;
    }
    AudioLevelView* meter = fLayer->fMeter;
    const double frame = FrameSeconds();
    if (fRecorder && fRecording) {
        const PF_AudioExtractor* take = fRecorder->ShowRecording();
        const double t = RecordedSeconds();
        fLayer->fRecordTime->SetValue(TimeText(t, Document()).Buffer(), true, false);
        meter->fRMSLevel = take->GetRMSAmplitude(static_cast<float>(t - frame), static_cast<float>(frame));
        meter->fPeakLevel = take->GetMaxAmplitude(static_cast<float>(t - frame), static_cast<float>(frame));
        meter->fRecordingLook = true;
        meter->RedrawWidget();
    }
    // Another player (the library's sound preview, say) has put its own sound
    // in the shared mixer, or stopped it (a document closing, Stop in the
    // document window): the take no longer plays, and the mixer and the
    // timeline are left to that player.
    if (fMixer && fPlaying && (!MixerHoldsTake() || !fMixer->PlayIsAsked())) {
        // Stopped, the take would still be the mixer's track, sounded by
        // every frame stepped to until the timeline plays again.
        if (MixerHoldsTake())
            fMixer->ReleaseTracks();
        ShowIdleAfterPlayback();
        return;
    }
    if (fMixer && fPlaying) {
        const double p = PlayedSeconds();
        fLayer->fPlayTime->SetValue(TimeText(p, Document()).Buffer(), true, false);
        meter->fRMSLevel = fClip->GetRMSAmplitude(static_cast<float>(p), static_cast<float>(frame));
        meter->fPeakLevel = fClip->GetMaxAmplitude(static_cast<float>(p), static_cast<float>(frame));
        meter->fRecordingLook = false;
        meter->RedrawWidget();
        const double duration = fClip->fSamples && fClip->fSampleRate > 0 ? double(fClip->fFrames) / fClip->fSampleRate : 0;
        if (p > duration)
            SendMessage(MainCommand::kPlayOrStop);
    }
}

// A device pulled out mid-take, or a take that has no room left, ends the
// take with what it captured, instead of a recording state that goes on
// showing a frozen time while the input is dropped.
void AudioRecordingWnd::EndTakeSaying(const char* message, const char* explanation)
{
    StopRecording();
    PF_DoAlert(this, 1, message, explanation, nullptr, DialogText("/Strings/OK=OK"), nullptr, nullptr);
}

double AudioRecordingWnd::RecordedSeconds() const
{
    if (!fRecorder || !fRecorder->IsRecording())
        return 0;
    const int channels = std::max(1, fRecorder->fChannels);
    return double(fRecorder->RecordedCount()) / (channels * double(fRecorder->fSampleRate));
}

double AudioRecordingWnd::PlayedSeconds() const
{
    if (!fMixer || fMixer->TrackCount() == 0 || !fMixer->IsPlaying())
        return 0;
    return double(fMixer->Position()) / (PF_AudioMixer::kChannels * double(PF_AudioMixer::kSampleRate));
}

bool AudioRecordingWnd::DrivesTimeline() const
{
    return fLayer && fLayer->fSyncBox->Value() && (fRecording || (fPlaying && fMixer));
}

double AudioRecordingWnd::TakeSeconds() const
{
    return fRecording ? RecordedSeconds() : PlayedSeconds();
}

// --- Pitch ---

void AudioRecordingWnd::ApplyPitchShift()
{
    const int step = fLayer->fPitchSlider->Value();
    if (!fRecorder || fAppliedPitch == step)
        return;
    PF_AudioExtractor* take = fRecorder->ShowRecording();
    Lend(*fClip, *take, take->fSamples, take->fSampleCount);
    fAppliedPitch = step;
    const float factor = PitchFactor(step);
    if (std::fabs(factor) < 0.000001f)
        return;
    const int channels = std::max(1, fClip->fChannels);
    ShiftPitch(fClip->fSamples, fClip->fSampleCount, channels, factor, fShifted);
    const auto count = static_cast<uint32_t>(fShifted.size());
    fClip->fFrames = fClip->fFramesRead = count / static_cast<uint32_t>(channels);
    fClip->LendSamples(count > 0 ? fShifted.data() : nullptr, count);
    ++fShifts;
}

void AudioRecordingWnd::ShiftPitch(const float* samples, uint32_t n, int channels, float factor,
                                   std::vector<float>& shifted)
{
    const unsigned chunk = static_cast<unsigned>(kScratchSamples / channels);
    // The output of the shift is not bounded by the input: the array grows.
    shifted.clear();
    shifted.reserve(static_cast<size_t>(n) * 2);
    float scratch[kScratchSamples];
    HANDLE shifter = soundtouch_createInstance();
    soundtouch_setPitch(shifter, factor);
    soundtouch_setChannels(shifter, static_cast<unsigned>(channels));
    soundtouch_setSampleRate(shifter, 44100);
    soundtouch_setSetting(shifter, 3, 40);
    soundtouch_setSetting(shifter, 4, 15);
    soundtouch_setSetting(shifter, 5, 8);
    const auto collect = [&] {
        for (unsigned got; (got = soundtouch_receiveSamples(shifter, scratch, chunk)) > 0;)
            shifted.insert(shifted.end(), scratch, scratch + got * static_cast<unsigned>(channels));
    };
    // Every sample is fed, the last one too.
    for (uint32_t position = 0; position < n;) {
        const uint32_t k = std::min<uint32_t>(chunk * static_cast<unsigned>(channels), n - position);
        std::copy_n(samples + position, k, scratch);
        position += k;
        soundtouch_putSamples(shifter, scratch, k / static_cast<unsigned>(channels));
        collect();
    }
    soundtouch_flush(shifter);
    collect();
    soundtouch_destroyInstance(shifter);
    for (float& sample : shifted)
        sample = std::clamp(sample, -1.0f, 1.0f);
}

// --- Saving ---

void AudioRecordingWnd::AddToProject(PF_Message* message)
{
    ZavoDoc* doc = Document();
    if (!doc || !fRecorder)
        return;
    if (!message->HasKey("path")) {
        // The panel answers through this same message, before it returns.
        fAddingTo = doc;
        fAddingTake = fTakeNumber;
        PF_App::SaveFileDialog(this, DialogText("/Windows/Main/SaveAs=Save As"), this, kAdd, "Untitled.wav",
                               PF_Path(doc->Path()).Parent().Buffer());
        fAddingTo = nullptr;
        return;
    }
    // Another document brought forward while the panel was up takes nothing;
    // nor is a take recorded meanwhile (the window stays usable) saved in
    // place of the one the panel was for, which it replaced.
    if (fAddingTo && (doc != fAddingTo || fTakeNumber != fAddingTake))
        return;
    const PF_String path = message->GetString("path");
    ApplyPitchShift();
    if (!fClip->fSamples || fClip->fSampleCount == 0)
        return;  // a take that captured nothing has nothing to save
    if (!fClip->ExportWAVFile(path.Buffer(), false)) {
        PF_DoAlert(this, 1, DialogText("/Windows/Layers/ExportAudioFailed=The sound could not be written."),
                   path.Buffer(), nullptr, DialogText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    PF_Message add(MainCommand::kImportAudioFile);
    add.Set("path", path.Buffer());
    if (fOwner)
        fOwner->HandleMessage(&add);
}

// --- Closing ---

void AudioRecordingWnd::OnClose()
{
    if (fMixer && fPlaying)
        StopPlayback();
    // A take closed mid-way ends as its Stop would, so a timeline it drives
    // stops too instead of playing on alone.
    if (fRecording)
        StopRecording();
    StopTimer();
    Hide();
    PF_Wnd::OnClose();
    if (fOnClosed)
        fOnClosed(this);
}
