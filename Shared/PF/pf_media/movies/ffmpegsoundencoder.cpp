#include "ffmpegsoundencoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <system_error>

namespace {

// How far the sound may run ahead of the frames: far enough never to hold them
// up, near enough to keep few packets waiting.
constexpr int64_t kLeadSeconds = 10;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

FFMPEGSoundEncoder::FFMPEGSoundEncoder(AVCodecContext* encoder, int frameSamples, const Sound& sound)
    : fEncoder(encoder), fFrameSamples(frameSamples), fSound(sound), fSoundFrames(sound.frames)
{
}

FFMPEGSoundEncoder::~FFMPEGSoundEncoder()
{
    {
        const std::lock_guard lock(fLock);
        fStopping = true;
    }
    fChanged.notify_all();
    if (fThread.joinable())
        fThread.join();
    for (AVPacket* packet : fPackets)
        av_packet_free(&packet);
    av_frame_free(&fFrame);
    swr_free(&fResampler);
    if (fFifo)
        av_audio_fifo_free(fFifo);
}

// The soundtrack is resampled to the encoder's rate, layout and sample format,
// whatever rate and channels it was mixed at.
bool FFMPEGSoundEncoder::Start()
{
    AVChannelLayout input;
    av_channel_layout_default(&input, fSound.channels);
    const int made = swr_alloc_set_opts2(&fResampler, &fEncoder->ch_layout, fEncoder->sample_fmt,
                                         fEncoder->sample_rate, &input, AV_SAMPLE_FMT_FLT, fSound.rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    if (made < 0 || !fResampler) {
        Fail("could not allocate resampler context", "Could not allocate resampler context\n");
        return false;
    }
    if (swr_init(fResampler) < 0) {
        Fail("failed to initialize the resampling context", "Failed to initialize the resampling context\n");
        return false;
    }
    fFifo = av_audio_fifo_alloc(fEncoder->sample_fmt, fEncoder->ch_layout.nb_channels, fFrameSamples);
    fFrame = fFifo ? NewFrame(fFrameSamples) : nullptr;
    if (!fFifo || !fFrame) {
        Fail("Error allocating an audio buffer", "Error allocating an audio buffer\n");
        return false;
    }
    try {
        fThread = sThreadStarter([this] { Run(); });
    } catch (const std::system_error&) {
        Fail("could not start the sound encoding", "Could not start the sound encoding: no thread\n");
        return false;
    }
    return true;
}

std::thread FFMPEGSoundEncoder::StartStdThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

FFMPEGSoundEncoder::ThreadStarter FFMPEGSoundEncoder::sThreadStarter = &FFMPEGSoundEncoder::StartStdThread;

void FFMPEGSoundEncoder::SetThreadStarter(ThreadStarter starter)
{
    sThreadStarter = starter ? starter : &StartStdThread;
}

std::vector<AVPacket*> FFMPEGSoundEncoder::PacketsBefore(int64_t time, AVRational timeBase)
{
    std::unique_lock lock(fLock);
    if (!fThread.joinable())
        return {};
    if (av_compare_ts(time, timeBase, fWantedTime, fWantedBase) > 0) {
        fWantedTime = time;
        fWantedBase = timeBase;
        fChanged.notify_all();
    }
    fChanged.wait(lock, [&] { return Settled(time, timeBase); });
    return TakeBefore(time, timeBase);
}

std::vector<AVPacket*> FFMPEGSoundEncoder::RemainingPackets()
{
    std::unique_lock lock(fLock);
    if (!fThread.joinable())
        return {};
    fFinishing = true;
    fChanged.notify_all();
    fChanged.wait(lock, [this] { return fDone; });
    std::vector<AVPacket*> rest(fPackets.begin(), fPackets.end());
    fPackets.clear();
    return rest;
}

const FFMPEGSoundEncoder::Failure* FFMPEGSoundEncoder::Failed()
{
    const std::lock_guard lock(fLock);
    return fFailed ? &fFailure : nullptr;
}

// Which packets start before `time` is settled once one starts at or after
// it (an encoder hands its packets out in time order), or the thread has
// nothing left to do until more sound is wanted: the answer then depends on
// neither thread's speed.
bool FFMPEGSoundEncoder::Settled(int64_t time, AVRational timeBase) const
{
    const AVRational samples{1, fEncoder->sample_rate};
    const bool packetAfter =
        fLastPacketTime != INT64_MIN && av_compare_ts(fLastPacketTime, samples, time, timeBase) >= 0;
    return fDone || fFailed || packetAfter || Idle();
}

std::vector<AVPacket*> FFMPEGSoundEncoder::TakeBefore(int64_t time, AVRational timeBase)
{
    std::vector<AVPacket*> taken;
    if (fFailed)
        return taken;
    const AVRational samples{1, fEncoder->sample_rate};
    while (!fPackets.empty()) {
        AVPacket* packet = fPackets.front();
        if (packet->pts != AV_NOPTS_VALUE && av_compare_ts(packet->pts, samples, time, timeBase) >= 0)
            break;
        taken.push_back(packet);
        fPackets.pop_front();
    }
    return taken;
}

void FFMPEGSoundEncoder::Run()
{
    std::unique_lock lock(fLock);
    for (;;) {
        fChanged.wait(lock, [this] { return fStopping || NextStep() != Step::kWait; });
        if (fStopping)
            break;
        const Step step = NextStep();
        fBusy = true;
        lock.unlock();
        const bool encoded = Perform(step);
        lock.lock();
        fBusy = false;
        fChanged.notify_all();
        if (!encoded || step == Step::kFinish)
            break;
    }
    fDone = true;
    fChanged.notify_all();
}

// The sound goes in in chunks of an encoder frame's samples, no more than the
// lead ahead of the frames unless it is finishing. While the frames run past
// it, its last samples go in, then silence as far as the frames go; at the end
// its last samples go in as they are.
FFMPEGSoundEncoder::Step FFMPEGSoundEncoder::NextStep() const
{
    if (fFailed)
        return Step::kWait;
    const AVRational samples{1, fEncoder->sample_rate};
    const bool behind = !fPaddingEnded && SoundFramesWanted() > 0;
    const int64_t lead = av_rescale_q(fWantedTime, fWantedBase, samples) + kLeadSeconds * fEncoder->sample_rate;
    const int64_t rest = fSoundFrames - fPosition;
    if (rest >= fFrameSamples && (behind || fFinishing || fNextTimestamp < lead))
        return Step::kSound;
    if (behind)
        return rest > 0 ? Step::kSound : Step::kPadding;
    if (fFinishing)
        return rest > 0 ? Step::kSound : Step::kFinish;
    return Step::kWait;
}

// Sound frames the frames want beyond those handed to the resampler.
int64_t FFMPEGSoundEncoder::SoundFramesWanted() const
{
    return av_rescale_q_rnd(fWantedTime, fWantedBase, AVRational{1, fSound.rate}, AV_ROUND_UP) - fPosition;
}

bool FFMPEGSoundEncoder::Idle() const
{
    return !fBusy && NextStep() == Step::kWait;
}

bool FFMPEGSoundEncoder::Perform(Step step)
{
    switch (step) {
    case Step::kSound:
        return Feed(static_cast<int>(std::min<int64_t>(fFrameSamples, fSoundFrames - fPosition))) &&
               EncodeFrames(false);
    case Step::kPadding: return Pad();
    case Step::kFinish: return Finish();
    case Step::kWait: break;
    }
    return true;
}

bool FFMPEGSoundEncoder::Pad()
{
    int frames = fFrameSamples;
    {
        const std::lock_guard lock(fLock);
        frames = static_cast<int>(std::clamp<int64_t>(SoundFramesWanted(), 1, fFrameSamples));
    }
    const int waiting = av_audio_fifo_size(fFifo);
    if (!Feed(frames))
        return false;
    if (frames == fFrameSamples && av_audio_fifo_size(fFifo) <= waiting) {
        // The resampler gives nothing: stop padding rather than spin.
        const std::lock_guard lock(fLock);
        fPaddingEnded = true;
        return true;
    }
    return EncodeFrames(false);
}

// The resampler's and the encoder's last samples.
bool FFMPEGSoundEncoder::Finish()
{
    return Feed(0) && EncodeFrames(true) && Send(nullptr);
}

// Resamples the next `frames` frames of the soundtrack into the fifo; past its
// end (or what of it could be read) the soundtrack is silence. Zero frames
// flushes the resampler.
bool FFMPEGSoundEncoder::Feed(int frames)
{
    const uint8_t* input = nullptr;
    if (frames > 0) {
        const int64_t available = std::clamp<int64_t>(fSoundFrames - fPosition, 0, frames);
        fPiece.assign(static_cast<size_t>(frames) * fSound.channels, 0.0f);
        const int64_t got =
            available > 0 && fSound.read ? std::max<int64_t>(fSound.read(fPiece.data(), available), 0) : 0;
        input = reinterpret_cast<const uint8_t*>(fPiece.data());
        const std::lock_guard lock(fLock);
        if (got < available)
            fSoundFrames = fPosition + got;  // the file ends short of what it claimed
        fPosition += frames;
    }
    const int capacity = swr_get_out_samples(fResampler, frames);
    if (capacity <= 0)
        return true;
    AVFrame* converted = NewFrame(capacity);
    if (!converted)
        return false;
    const uint8_t* inputs[] = {input};
    const int got = swr_convert(fResampler, converted->data, capacity, frames > 0 ? inputs : nullptr, frames);
    if (got > 0)
        av_audio_fifo_write(fFifo, reinterpret_cast<void**>(converted->data), got);
    av_frame_free(&converted);
    if (got < 0)
        Fail("Error while converting", "Error while converting\n");
    return got >= 0;
}

// Encodes whole encoder frames from the fifo; `final` also sends what is left,
// padded with silence for encoders that take only full frames (an encoder of
// any frame size, such as PCM, takes a short last one).
bool FFMPEGSoundEncoder::EncodeFrames(bool final)
{
    const bool smallLast =
        fEncoder->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    for (;;) {
        const int waiting = av_audio_fifo_size(fFifo);
        if (waiting <= 0 || (waiting < fFrameSamples && !final))
            return true;
        if (av_frame_make_writable(fFrame) < 0) {
            Fail("Error allocating an audio buffer", "Error allocating an audio buffer\n");
            return false;
        }
        const int count = std::min(waiting, fFrameSamples);
        av_samples_set_silence(fFrame->data, 0, fFrameSamples, fEncoder->ch_layout.nb_channels, fEncoder->sample_fmt);
        av_audio_fifo_read(fFifo, reinterpret_cast<void**>(fFrame->data), count);
        fFrame->nb_samples = count < fFrameSamples && smallLast ? count : fFrameSamples;
        fFrame->pts = fNextTimestamp;
        const int64_t next = fNextTimestamp + fFrame->nb_samples;
        const bool sent = Send(fFrame);
        fFrame->nb_samples = fFrameSamples;
        if (!sent)
            return false;
        const std::lock_guard lock(fLock);
        fNextTimestamp = next;
        fChanged.notify_all();
    }
}

// Sends one frame (null: the end) and keeps the packets the encoder gives back.
bool FFMPEGSoundEncoder::Send(AVFrame* frame)
{
    if (const int sent = avcodec_send_frame(fEncoder, frame); sent < 0) {
        Fail("Error sending a frame to the encoder", "Error sending a frame to the encoder: %s\n", ErrorText(sent));
        return false;
    }
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) {
            Fail("Error encoding a frame", "Error encoding a frame: %s\n", ErrorText(AVERROR(ENOMEM)));
            return false;
        }
        const int received = avcodec_receive_packet(fEncoder, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            av_packet_free(&packet);
            return true;
        }
        if (received < 0) {
            av_packet_free(&packet);
            Fail("Error encoding a frame", "Error encoding a frame: %s\n", ErrorText(received));
            return false;
        }
        const std::lock_guard lock(fLock);
        if (packet->pts != AV_NOPTS_VALUE)
            fLastPacketTime = packet->pts;
        fPackets.push_back(packet);
    }
}

AVFrame* FFMPEGSoundEncoder::NewFrame(int samples)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        Fail("Error allocating an audio frame", "Error allocating an audio frame\n");
        return nullptr;
    }
    frame->format = fEncoder->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &fEncoder->ch_layout);
    frame->sample_rate = fEncoder->sample_rate;
    frame->nb_samples = samples;
    if (samples > 0 && av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        Fail("Error allocating an audio buffer", "Error allocating an audio buffer\n");
    }
    return frame;
}

void FFMPEGSoundEncoder::Fail(const char* reason, const char* printed, std::string detail)
{
    const std::lock_guard lock(fLock);
    if (!fFailed)
        fFailure = Failure{reason, printed, std::move(detail)};
    fFailed = true;
    fChanged.notify_all();
}
