#include "gvavfoundationreader.h"

#include "bsoundcoreaudio.h"
#include "codecnamefortrack.h"
#include "gvavfoundationaudiostream.h"
#include "gvavfoundationserialvideoreader.h"
#include "gvavfoundationvideostream.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

// The track's length in seconds; negative when it has none that is definite.
double DurationOf(const AVFormatContext* movie, const AVStream* stream)
{
    if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0 && stream->time_base.num > 0 &&
        stream->time_base.den > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (movie->duration != AV_NOPTS_VALUE && movie->duration >= 0)
        return double(movie->duration) / AV_TIME_BASE;
    return -1.0;
}

// The presentation size: the stored size with the pixel aspect ratio applied.
void PresentationSize(const AVStream* stream, uint64_t* width, uint64_t* height)
{
    const AVCodecParameters* parameters = stream->codecpar;
    AVRational aspect = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                            : parameters->sample_aspect_ratio;
    double w = parameters->width;
    if (aspect.num > 0 && aspect.den > 0)
        w = w * aspect.num / aspect.den;
    *width = w > 0 && w < 1e9 ? static_cast<uint64_t>(w) : 0;
    *height = parameters->height > 0 ? static_cast<uint64_t>(parameters->height) : 0;
}

double NominalFrameRate(const AVStream* stream)
{
    const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                              : stream->r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

// The whole frames of the track. Every frame takes at least a byte of the file,
// so a damaged header's length past the file's size is held there.
uint64_t FrameCount(AVFormatContext* movie, double duration, double rate)
{
    const double frames = duration * rate;
    if (!(frames > 0))
        return 0;
    const int64_t fileBytes = movie->pb ? avio_size(movie->pb) : -1;
    const double bound = fileBytes > 0 ? double(fileBytes) : 0x1p63;
    return static_cast<uint64_t>(std::min(frames, bound));
}

bool FileExists(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

}  // namespace

GVAVFoundationReader::GVAVFoundationReader(const char* path, const char* options)
    : GVAVFoundationFile(path, options, true)
{
}

bool GVAVFoundationReader::ReadTracks()
{
    AVFormatContext* movie = Movie();
    if (!FileExists(Path()) || !movie)
        return false;
    bool anyValid = false;
    // Every audio track opens the sound of the file, which decodes the same each
    // time: it is decoded once, and a file of many tracks holds it once.
    const BSoundCoreAudio* decoded = nullptr;
    bool decodeFailed = false;
    for (unsigned i = 0; i < movie->nb_streams; ++i) {
        const AVStream* track = movie->streams[i];
        const double duration = DurationOf(movie, track);
        if (duration < 0 || track->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        if (track->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            std::fprintf(stderr, "Video Codec: %s\n", CodecNameForTrack(track->codecpar));
            auto stream = std::make_unique<GVAVFoundationVideoStream>(this, track->index, duration);
            BMediaVideoStreamInfo& info = stream->MutableInfo();
            PresentationSize(track, &info.fWidth, &info.fHeight);
            info.fFrameRate = NominalFrameRate(track);
            info.fFrameCount = FrameCount(movie, duration, info.fFrameRate);
            info.fDepth = 32;
            info.fHasSize = info.fHasTiming = true;
            // A size that would need a bitmap beyond the limit is no picture we show.
            const bool sized = info.fWidth > 0 && info.fHeight > 0 &&
                               info.fHeight <= kMaxBitmapBytes / 4 / info.fWidth;
            if (sized) {
                stream->SetReader(
                    std::make_unique<GVAVFoundationSerialVideoReader>(movie, static_cast<float>(info.fFrameRate)));
                stream->Reader()->SetShownSize(static_cast<int>(info.fWidth), static_cast<int>(info.fHeight));
                stream->SetValid(stream->Reader()->IsValid());
            }
            anyValid = anyValid || stream->Valid();
            AddVideoStream(stream.release());
        } else if (track->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            std::fprintf(stderr, "Audio Codec: %s\n", CodecNameForTrack(track->codecpar));
            auto stream = std::make_unique<GVAVFoundationAudioStream>(this, track->index, duration);
            std::unique_ptr<BSoundCoreAudio> sound;
            if (decoded)
                sound = BSoundCoreAudio::SharingSamplesOf(*decoded);
            else if (!decodeFailed)
                sound = std::make_unique<BSoundCoreAudio>(FileName());
            decodeFailed = !sound || !sound->IsValid();
            if (!decodeFailed) {
                decoded = sound.get();
                sound->SetLength(sound->LengthInFrames());
                sound->SetTimeCodes();
                const int prepared = sound->PrepareSamples(0, sound->LengthInFrames());
                if (prepared > 0 && prepared != sound->TotalSampleFrames()) {
                    sound->SetTotalSampleFrames(prepared);
                    sound->SetLength(sound->LengthInFrames());
                }
                sound->SetLength(sound->LengthInFrames());
                sound->SetTimeCodes();
                BMediaAudioStreamInfo& info = stream->MutableInfo();
                info.fSampleFrameCount = sound->TotalSampleFrames();
                info.fSampleRate = static_cast<uint64_t>(sound->SampleRate());
                info.fChannelCount = sound->Channels();
                info.fBytesPerSample = sound->BytesPerSample();
                info.fBytesPerSecond =
                    static_cast<uint64_t>(double(sound->BytesPerSample()) * sound->SampleRate() * sound->Channels());
                info.fInterleavedChannelCount = sound->Channels();
                info.fSigned = sound->IsSigned();
                stream->SetSound(std::move(sound));
                stream->SetValid(true);
            }
            anyValid = anyValid || stream->Valid();
            AddAudioStream(stream.release());
        }
    }
    SetValid(anyValid);
    return anyValid;
}

void GVAVFoundationReader::Play(unsigned long firstFrame, unsigned long lastFrame)
{
    if (auto* stream = dynamic_cast<GVAVFoundationAudioStream*>(AudioStream(-1)))
        stream->Play(firstFrame, lastFrame);
}

void GVAVFoundationReader::Stop()
{
    if (auto* stream = dynamic_cast<GVAVFoundationAudioStream*>(AudioStream(-1)))
        stream->Stop();
}

long GVAVFoundationReader::ReadAudioSamples(long firstFrame, long lastFrame, void* buffer)
{
    auto* stream = dynamic_cast<GVAVFoundationAudioStream*>(AudioStream(-1));
    return stream ? stream->ReadAudioSamples(firstFrame, lastFrame, buffer) : 0;
}

bool GVAVFoundationReader::GotoFrame(int frame)
{
    auto* stream = dynamic_cast<GVAVFoundationVideoStream*>(VideoStream(-1));
    return stream && stream->GotoFrame(frame);
}

bool GVAVFoundationReader::CopyFrame()
{
    auto* stream = dynamic_cast<GVAVFoundationVideoStream*>(VideoStream(-1));
    return stream && stream->CopyFrame(nullptr);
}
