#pragma once
#include "pf_wnd.h"
#include "zavopanel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AudioRecordingLayer;
class PF_AudioExtractor;
class PF_AudioMixer;
class PF_AudioRecorder;
class ZavoDoc;

// Records a take from an audio input device, shows its level and times,
// plays it back through the shared mixer (optionally with the timeline),
// shifts its pitch in seventeen steps and saves it as a WAV file that joins
// the document as an audio layer. One window at most; the document window
// opens and closes it.
class AudioRecordingWnd : public PF_Wnd, public ZavoPanel {
public:
    enum : int {
        kRecord = 9401,
        kPitch = 9402,
        kReset = 9403,
        kAdd = 9404,
        kFirstDevice = 9420,  // entry i of the device menu
        kLastDevice = 9450,
        kTick = -1004,
    };
    static constexpr int kNoPitch = -1000;

    // `mainLayer` takes the timeline messages, `owner` the new audio layer and
    // what the window does not handle; `mixer` (may be null) plays the take;
    // `document` answers the current document. None owned.
    AudioRecordingWnd(PF_Point topLeft, PF_Handler* owner, PF_Handler* mainLayer, PF_AudioMixer* mixer,
                      std::function<ZavoDoc*()> document);
    ~AudioRecordingWnd() override;

    void OnCreate() override;
    void OnClose() override;
    void HandleMessage(PF_Message* message) override;

    // The panel side, for the document window.
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    void Close() override { CloseWhenIdle(); }

    // The playback clip brought up to date with the take and the slider.
    void ApplyPitchShift();
    // 1 + s/8 above 0, 1 + s/16 otherwise: one octave down to one up.
    static float PitchFactor(int step);
    // The samples (interleaved, `channels` per frame) with their pitch
    // times `factor` and their length kept, limited to -1..1.
    static void ShiftPitch(const float* samples, uint32_t count, int channels, float factor, std::vector<float>& shifted);
    // A time as the window shows it: SMPTE of the document, else seconds.
    static PF_String TimeText(double seconds, ZavoDoc* doc);

    AudioRecordingLayer* Layer() const { return fLayer; }
    PF_AudioRecorder* Recorder() const { return fRecorder.get(); }
    const PF_AudioExtractor& PlaybackClip() const { return *fClip; }
    bool IsRecording() const { return fRecording; }
    bool IsPlaying() const { return fPlaying; }
    int AppliedPitch() const { return fAppliedPitch; }
    int ShiftCount() const { return fShifts; }
    // With "Sync with timeline playback" on, a take that records or plays sets
    // the timeline's pace: the main layer then shows the frame the take has
    // reached, counted from the frame the last recording started at.
    bool DrivesTimeline() const;
    int StartFrame() const { return fStartFrame; }
    // Seconds of the take recorded so far while recording, else played so far.
    double TakeSeconds() const;

    // The chosen input device for the rest of the run; -1: none yet.
    static int fCurrentInputDevice;
    // Starts capturing on the recorder's device; false without one. Tests
    // replace it with a stand-in that feeds the callback.
    static std::function<bool(PF_AudioRecorder&)> sStartInput;
    // Whether the recorder's running input has ended on its own; tests
    // replace it to pull the device out mid-take.
    static std::function<bool(const PF_AudioRecorder&)> sInputLost;
    // The input devices (index and name) and, through the pointer, the
    // default one; tests replace it.
    static std::function<std::vector<std::pair<int, PF_String>>(int* defaultDevice)> sListDevices;
    // Called when the window has closed.
    std::function<void(AudioRecordingWnd*)> fOnClosed;

private:
    void BuildLayout();
    void FillDeviceMenu();
    void StartOrStopRecording();
    void StartRecording();
    void StopRecording();
    void StartOrStopPlayback();
    void StartPlayback();
    void StopPlayback();
    void ShowIdleAfterPlayback();
    bool MixerHoldsTake() const;
    void Tick();
    void EndTakeSaying(const char* message, const char* explanation);
    void AddToProject(PF_Message* message);
    void DiscardTake();
    void EnableWhileIdle(bool idle, bool forRecording);
    void StartTimer();
    void StopTimer();
    void ClearMeter(bool recordingLook);
    void HaltMixer();
    double FrameSeconds() const;
    double RecordedSeconds() const;
    double PlayedSeconds() const;
    ZavoDoc* Document() const { return fDocument ? fDocument() : nullptr; }

    AudioRecordingLayer* fLayer = nullptr;  // the window owns its layers
    PF_Handler* fOwner;
    PF_Handler* fMainLayer;
    PF_AudioMixer* fMixer;
    std::function<ZavoDoc*()> fDocument;
    std::unique_ptr<PF_AudioRecorder> fRecorder;
    unsigned int fTimer = 0;
    int fStartFrame = 0;
    ZavoDoc* fStartDocument = nullptr;  // whose frame fStartFrame is; compared only, never followed
    ZavoDoc* fAddingTo = nullptr;       // whose save panel is up for the take; compared only
    unsigned fTakeNumber = 0;           // counts the takes begun or discarded
    unsigned fAddingTake = 0;           // the take the save panel is up for
    bool fRecording = false;
    bool fPlaying = false;
    int fAppliedPitch = kNoPitch;
    int fShifts = 0;  // pitch shifts made, for the tests
    std::vector<float> fShifted;
    std::vector<int> fDeviceIndexes;  // the device of each entry of the device menu
    std::unique_ptr<PF_AudioExtractor> fClip;  // lends its samples, never owns them
};
