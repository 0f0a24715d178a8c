#pragma once
#include <functional>
#include <string>

class GVAVFoundationSampleBufferChannel;

// Told of every sample a channel reads, before it is written.
class GVAVFoundationSampleBufferChannelDelegate {
public:
    virtual ~GVAVFoundationSampleBufferChannelDelegate() = default;
    virtual void SampleBufferChannelDidReadSampleBuffer(GVAVFoundationSampleBufferChannel*) {}
};

// Carries the samples of one track from a reader to a writer, one at a time, and
// finishes exactly once: when the reader runs out, a write fails, or it is cancelled.
class GVAVFoundationSampleBufferChannel {
public:
    enum class Step { kAppended, kEnd, kFailed };
    // Reads the next sample and writes it; `readHook` runs between the two.
    using Pump = std::function<Step(const std::function<void()>& readHook)>;

    GVAVFoundationSampleBufferChannel(std::string mediaType, Pump pump);

    void StartWithDelegate(GVAVFoundationSampleBufferChannelDelegate* delegate, std::function<void()> completion);
    // Moves one sample; false once the channel has finished.
    bool PumpOnce();
    void Cancel();
    void CallCompletionHandlerIfNecessary();

    bool Finished() const { return fFinished; }
    bool Failed() const { return fFailed; }
    const std::string& MediaType() const { return fMediaType; }
    // Seconds of the last sample written; the merge writes the channel that lags.
    double Time() const { return fTime; }
    void SetTime(double seconds) { fTime = seconds; }

private:
    std::string fMediaType;
    Pump fPump;
    GVAVFoundationSampleBufferChannelDelegate* fDelegate = nullptr;
    std::function<void()> fCompletionHandler;
    double fTime = 0.0;
    bool fFinished = false;
    bool fFailed = false;
};
