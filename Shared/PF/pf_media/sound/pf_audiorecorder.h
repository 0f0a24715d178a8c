#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

class PF_AudioExtractor;

// Captures the default (or a chosen) input device, mono, into a buffer that holds
// 320 seconds and is allocated and mapped before recording starts: the callback only writes
// samples and publishes their count, which the recording window reads at any
// time.
class PF_AudioRecorder {
public:
    static constexpr int kMaxSeconds = 320;
    static constexpr int kDefaultSampleRate = 44100;

    explicit PF_AudioRecorder(int inputDevice = -1);  // -1: the default input device
    ~PF_AudioRecorder();  // stops and closes the stream, detaches the extractor
    PF_AudioRecorder(const PF_AudioRecorder&) = delete;
    PF_AudioRecorder& operator=(const PF_AudioRecorder&) = delete;

    // Opens the input once and starts a new recording; false without a device.
    bool StartRecording();
    // Empties the recording and lets the callback capture (StartRecording does
    // this once the input is open).
    void BeginCapture();
    // Ends the take and stops the input, which stays open for the next take.
    void StopRecording();
    bool IsRecording() const { return fRecording.load(std::memory_order_acquire); }
    // Whether the input stream runs: the system shows the microphone in use while it does.
    bool IsInputRunning() const;
    // The input was started and has ended on its own: the device was
    // unplugged or the sound system went away.
    bool IsInputLost() const;

    // Samples captured since the recording started; those below it may be read.
    int RecordedCount() const { return fRecordedCount.load(std::memory_order_acquire); }
    const float* Samples() const { return fBuffer.get(); }
    int Capacity() const { return fCapacity; }
    // No room is left: the callback drops what the input still delivers.
    bool IsFull() const { return RecordedCount() >= fCapacity; }
    // Points the extractor at the recording so far, to draw and play it.
    PF_AudioExtractor* ShowRecording();

    int fSampleRate = kDefaultSampleRate;
    int fChannels = 1;
    int fInputDevice = -1;

    // The stream callback (user data: the recorder); 0 = go on.
    static int AudioCallback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                             unsigned long statusFlags, void* userData);

private:
    bool Allocate(int sampleRate);
    void Capture(const float* input, unsigned long frames);
    void CloseInput();

    std::unique_ptr<float[]> fBuffer;
    int fCapacity = 0;  // samples
    std::atomic<int> fRecordedCount{0};
    std::atomic<bool> fRecording{false};
    bool fStreamStarted = false;
    void* fStream = nullptr;  // PaStream
    std::unique_ptr<PF_AudioExtractor> fExtractor;
};
