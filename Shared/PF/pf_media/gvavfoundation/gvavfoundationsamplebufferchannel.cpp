/*
 * Wraps a pump callback in a channel that moves one sample per PumpOnce; running out, failing and
 * cancelling all end in the same completion step.
 */
#include "gvavfoundationsamplebufferchannel.h"

#include <utility>

GVAVFoundationSampleBufferChannel::GVAVFoundationSampleBufferChannel(std::string mediaType, Pump pump)
    : fMediaType(std::move(mediaType)), fPump(std::move(pump))
{
}

void GVAVFoundationSampleBufferChannel::StartWithDelegate(GVAVFoundationSampleBufferChannelDelegate* delegate,
                                                          std::function<void()> completion)
{
    fDelegate = delegate;
    fCompletionHandler = std::move(completion);
}

bool GVAVFoundationSampleBufferChannel::PumpOnce()
{
    if (fFinished)
        return false;
    const Step step = fPump([this] {
        if (fDelegate)
            fDelegate->SampleBufferChannelDidReadSampleBuffer(this);
    });
    if (step == Step::kAppended)
        return true;
    // Set before the completion handler runs, so a handler that asks Failed() already sees the
    // outcome.
    fFailed = step == Step::kFailed;
    CallCompletionHandlerIfNecessary();
    return false;
}

void GVAVFoundationSampleBufferChannel::Cancel()
{
    CallCompletionHandlerIfNecessary();
}

void GVAVFoundationSampleBufferChannel::CallCompletionHandlerIfNecessary()
{
    const bool first = !fFinished;
    fFinished = true;
    if (!first)
        return;
    // The member is emptied before the call, so what the handler captured is released when this
    // returns, not with the channel.
    std::function<void()> handler = std::move(fCompletionHandler);
    fCompletionHandler = nullptr;
    if (handler)
        handler();
}
