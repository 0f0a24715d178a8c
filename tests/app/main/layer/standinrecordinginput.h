#pragma once
// One stand-in input for the audio recording window while it lives: Record
// captures from it at once, and the take is fed through the recorder's own
// callback. No sound card is needed.
#include "audiorecordingwnd.h"
#include "pf_audiorecorder.h"
#include "pf_message.h"
#include "zavocommands.h"

#include <utility>
#include <vector>

class StandInRecordingInput {
public:
    StandInRecordingInput() : fSavedStart(AudioRecordingWnd::sStartInput), fSavedList(AudioRecordingWnd::sListDevices)
    {
        AudioRecordingWnd::sStartInput = [](PF_AudioRecorder& recorder) {
            recorder.BeginCapture();
            return true;
        };
        AudioRecordingWnd::sListDevices = [](int* defaultDevice) {
            *defaultDevice = 0;
            return std::vector<std::pair<int, PF_String>>{{0, PF_String("Input")}};
        };
        AudioRecordingWnd::fCurrentInputDevice = -1;
    }
    ~StandInRecordingInput()
    {
        AudioRecordingWnd::sStartInput = fSavedStart;
        AudioRecordingWnd::sListDevices = fSavedList;
        AudioRecordingWnd::fCurrentInputDevice = -1;
    }
    StandInRecordingInput(const StandInRecordingInput&) = delete;
    StandInRecordingInput& operator=(const StandInRecordingInput&) = delete;

    // Records a tenth of a second at a quarter scale, then plays it on its own.
    static void RecordAndPlay(AudioRecordingWnd* window)
    {
        PF_Message record(AudioRecordingWnd::kRecord);
        window->HandleMessage(&record);
        std::vector<float> take(4410, 0.25f);
        PF_AudioRecorder::AudioCallback(take.data(), nullptr, take.size(), nullptr, 0, window->Recorder());
        window->HandleMessage(&record);
        PF_Message play(MainCommand::kPlayOrStop);
        window->HandleMessage(&play);
    }

private:
    decltype(AudioRecordingWnd::sStartInput) fSavedStart;
    decltype(AudioRecordingWnd::sListDevices) fSavedList;
};
