/*
 * Converts between video frames and sample positions for a sound whose samples a derived class
 * holds. Loop positions count sample frames from 1, prepared ranges from 0. PrepareSamples copies
 * nothing: it points into the derived class's samples and remembers the range, so a later request
 * inside it needs no new read. SetTimeCodes must follow SetLength, because the end code is made
 * from that length and PlayScrubBlip refuses frames past it.
 */
#include "bsound.h"

#include <algorithm>
#include <cmath>
#include <climits>

namespace {

// Frames and rates come from files and callers and can be anything: a position
// outside the int range stops at its end instead of wrapping. NaN gives 0.
int SaturateToInt(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

// At the default 30 frames a second, frame 1835 becomes 1 minute, 1 second and 5 frames, with a
// time of about 61.17 seconds.
void BSound::TimeCode::SetFrame(int64_t frame)
{
    frameNumber = frame;
    const int64_t perHour = std::max(framesPerHour, 1);
    const int64_t perMinute = std::max(framesPerMinute, 1);
    const int64_t rate = std::max(frameRate, 1);
    hours = static_cast<int32_t>(frame / perHour);
    const int64_t inHour = frame % perHour;
    minutes = static_cast<int32_t>(inHour / perMinute);
    const int64_t inMinute = inHour % perMinute;
    seconds = static_cast<int32_t>(inMinute / rate);
    frames = static_cast<int32_t>(inMinute % rate);
    time = static_cast<double>(frame) / static_cast<double>(rate);
}

BSound::BSound() = default;

BSound::~BSound() = default;

// A begun video frame counts as a whole one: 44101 samples at 44100 Hz and 30 frames a second make
// 31.
int BSound::LengthInFrames() const
{
    if (fSampleRate == 0.0f)
        return 0;
    return SaturateToInt(std::ceil(double(fTotalSampleFrames) * fFrameRate / fSampleRate));
}

void BSound::SetTimeCodes()
{
    fStartCode = TimeCode();
    fStartOffset = 0;
    // A length of 0 gives -1 here, and PlayScrubBlip then finds no frame to play.
    const int64_t last = std::min<int64_t>(fStartCode.frameNumber + fLengthInFrames - 1, fLengthInFrames - 1);
    fEndCode = TimeCode();
    fEndCode.frameRate = fStartCode.frameRate;
    fEndCode.framesPerMinute = fStartCode.framesPerMinute;
    fEndCode.framesPerHour = fStartCode.framesPerHour;
    fEndCode.secondsPerFrame = fStartCode.secondsPerFrame;
    fEndCode.SetFrame(last);
    fTimeCodesSet = true;
}

void BSound::ChangeLoop(int firstFrame, int lastFrame)
{
    const float rate = fSampleRate;
    const float fps = static_cast<float>(fFrameRate);
    const float fromStart = float(int64_t(firstFrame) - fStartOffset - 1);
    const float toEnd = float(int64_t(lastFrame) - fStartOffset);
    // At 44100 Hz, 30 frames a second and no offset, frames 1 to 2 give a loop from 1 to 2941.
    fLoopStart = ClampToInt(std::max<int64_t>(int64_t(SaturateToInt(fromStart / fps * rate)) + 1, 1));
    fLoopEnd = ClampToInt(std::min<int64_t>(int64_t(SaturateToInt(toEnd * rate / fps)) + 1, fTotalSampleFrames));
    // Only the end is capped at the total, so a range past the sound arrives here with its start
    // beyond its end and becomes the first video frame instead.
    if (fLoopStart >= fLoopEnd) {
        fLoopStart = 1;
        fLoopEnd = SaturateToInt(rate / fps);
    }
}

int BSound::PlayScrubBlip(int frame, float seconds)
{
    const int64_t start = fStartCode.frameNumber;
    const int64_t last = std::min<int64_t>(start + fLengthInFrames - 1, fEndCode.frameNumber);
    if (fSilenced || frame < start || frame > last)
        return 0;
    // The frame is already counted from the start code, so the start offset is set aside for this
    // loop and then put back.
    const int offset = fStartOffset;
    fStartOffset = 0;
    ChangeLoop(static_cast<int>(frame - start + 1), static_cast<int>(frame - start + 2));
    fStartOffset = offset;
    const int oneFrame = SaturateToInt(fSampleRate / static_cast<float>(fFrameRate));
    Play(seconds != 0.0f ? SaturateToInt(fSampleRate * seconds) : oneFrame);
    return frame;
}

void BSound::DropPrepared()
{
    fPreparedFirst = 0;
    fPreparedLast = -1;
    fPreparedCount = 0;
    fPreparedPointer = nullptr;
    fPreparedPointerFrame = 0;
}

int BSound::PrepareSamples(int firstFrame, int lastFrame)
{
    // In double: a float holds sample positions past a few minutes only to some
    // frames, and a range then began or ended a frame off its video frame.
    const double rate = fSampleRate;
    const double fps = fFrameRate;
    if (fps <= 0.0 || BytesPerFrame() <= 0) {
        DropPrepared();
        return 0;
    }
    const int first = SaturateToInt(double(firstFrame) * rate / fps);
    if (first >= fTotalSampleFrames || first < 0) {
        DropPrepared();
        return 0;
    }
    // The last sample is the one before the next video frame begins: frames 1 to 2 at 1470 samples
    // each cover 1470 to 4409.
    const int last = ClampToInt(
        std::min<int64_t>(int64_t(SaturateToInt(double(int64_t(lastFrame) + 1) * rate / fps)) - 1, fTotalSampleFrames - 1));
    if (last < first) {
        DropPrepared();
        return 0;
    }
    int held = 0;
    const uint8_t* all = SampleFrames(&held);
    const int count = last - first + 1;
    // Only the pointer moves here, while the remembered range stays the wider one. The pointer
    // therefore goes with PreparedSamplesFrame(), not with PreparedFirstFrame().
    if (fPreparedPointer && fPreparedFirst <= first && last <= fPreparedLast) {
        fPreparedPointer = all + size_t(first) * size_t(BytesPerFrame());
        fPreparedPointerFrame = first;
        return count;
    }
    DropPrepared();
    ++fSampleReads;
    // SetTotalSampleFrames can put the total past what is held, so the read is cut to the samples
    // that exist.
    const int read = std::min(count, held - first);
    if (!all || read <= 0)
        return 0;
    fPreparedFirst = first;
    fPreparedLast = first + read - 1;
    fPreparedCount = read;
    fPreparedPointer = all + size_t(first) * size_t(BytesPerFrame());
    fPreparedPointerFrame = first;
    return read;
}
